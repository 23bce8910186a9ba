// Arbitrary bytes as an image list over a folder of pictures (a.png 8 x 8,
// big.png 512 x 512, and huge.png 4096 x 4096, written when an input first
// names it): loaded into a group, looked up and unloaded. A list's texture
// memory stays within its budget (kept small here), and the pictures decoded
// ahead of their turn within the read-ahead's bound.
#include "content/content_writers.h"
#include "mirel/base/a_log.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gfx/a_image.h"
#include "mirel/gfx/a_imagemanager.h"
#include "support/fuzz_files.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A PNG of one opaque colour, written row by row (a picture of that size in
// memory, and its bytes converted one by one, would cost the bench seconds).
std::vector<uint8_t> uniformPng(uint32_t width, uint32_t height, uint32_t rgb) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (size_t x = 0; x < width; ++x) {
        row[x * 3] = uint8_t(rgb >> 16);
        row[x * 3 + 1] = uint8_t(rgb >> 8);
        row[x * 3 + 2] = uint8_t(rgb);
    }
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Bench {
    Bench() : files("imagelist") {
        setenv("MIREL_HEADLESS", "1", 1);
        a_setLogObserver([](const char*, void*) {}, nullptr);
        graph = std::make_unique<aGraphServer>(64, 64, false, true, "fuzz", 0, false);
        aImage::setGraphServer(graph.get());
        content::saveFile(files.folder() + "a.png", content::writePng(content::Picture(8, 8, 0x80FF0000)));
        content::saveFile(files.folder() + "big.png",
                          content::writePng(content::Picture(512, 512, 0xFF00FF00)));
    }
    // A picture of 64 MB decoded, made only for the inputs that name it.
    void needHuge(const uint8_t* data, size_t size) {
        static constexpr char kName[] = "huge";
        if (hugeWritten || std::search(data, data + size, kName, kName + 4) == data + size)
            return;
        content::saveFile(files.folder() + "huge.png", uniformPng(4096, 4096, 0x2040C0));
        hugeWritten = true;
    }
    FuzzFiles files;
    std::unique_ptr<aGraphServer> graph;
    bool hugeWritten = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bench bench;
    bench.needHuge(data, size);
    bench.files.write(data, size);
    aImageManager images;
    images.setListTextureBudget(8u << 20);
    images.loadList("fz:0", "g");
    size_t bytes = 0;
    for (const char* name : {"a", "big", "./big", "A"}) {
        if (aImage* image = images.getImage(name, "g"))
            bytes += image->getTextureBytes();
    }
    if (bytes > images.getListTextureBudget())
        __builtin_trap();
    images.unloadList("fz:0", "g");
    return 0;
}
