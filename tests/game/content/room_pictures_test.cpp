// The hidden-object rooms' built pictures, read as the game reads them: what
// a player puts into a heap container (the market's apple crate) stays in
// sight, most of each thing showing where it lands, in front of the
// container or above its rim.

#include "support/screen_bench.h"

#include "mirel/file/a_fileserver.h"
#include "mirel/gfx/a_image.h"

#include "content/content_ini.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace screentest;

namespace {

namespace fs = std::filesystem;

const std::string kGameres = MIREL_GAME_DIR "/gameres/";

// A pixel of the picture counts as drawn from this alpha up.
constexpr uint32_t kDrawn = 128;
// The marker of a heap position: alpha, red and blue each at least 0x80.
constexpr uint32_t kMarker = 0x80800080u;

content::IniFile ReadIni(const fs::path& path) {
    content::IniFile ini;
    std::string error;
    EXPECT_TRUE(content::readIni(path.string(), ini, error)) << error;
    return ini;
}

class RoomPictures : public ::testing::Test {
protected:
    void SetUp() override {
        b.files->setAssign("data", kGameres);
        ASSERT_TRUE(fs::is_directory(kGameres + "rooms")) << kGameres;
    }
    const aImage* Picture(const std::string& room, const std::string& name) {
        if (!loaded.count(room)) {
            b.h.images->loadList("data:rooms/" + room + "/images/ImageList.txt", room);
            loaded[room] = true;
        }
        return b.h.images->getImage(name, room);
    }

    ScreenBench b;
    std::map<std::string, bool> loaded;
};

} // namespace

TEST_F(RoomPictures, WhatIsPutIntoAHeapStaysInSight) {
    int heaps = 0;
    for (const auto& entry : fs::directory_iterator(kGameres + "rooms")) {
        if (!fs::exists(entry.path() / "objects.ini") || !fs::exists(entry.path() / "items.ini"))
            continue;
        const std::string room = entry.path().filename().string();
        const content::IniFile objects = ReadIni(entry.path() / "objects.ini");
        const content::IniFile items = ReadIni(entry.path() / "items.ini");
        for (const content::IniSection& heap : objects.sections) {
            if (heap.get("Class") != "HeapContainer")
                continue;
            ++heaps;
            SCOPED_TRACE(room + ": " + heap.name);
            // The objects carried into it, each with the frame it shows there.
            std::vector<std::pair<std::string, int>> putIn;
            for (const content::IniSection& item : items.sections) {
                const std::vector<std::string> things = content::splitList(item.get("Object"));
                const std::vector<std::string> into = content::splitList(item.get("Container"));
                for (size_t n = 0; n < things.size(); ++n) {
                    const std::string& target = into.size() == 1 ? into[0] : n < into.size() ? into[n] : "";
                    const content::IniSection* thing = objects.find(things[n]);
                    if (target == heap.name && thing)
                        putIn.emplace_back(things[n], std::stoi(thing->get("PosInContainer", "0")));
                }
            }
            ASSERT_FALSE(putIn.empty());
            const aImage* picture = Picture(room, heap.get("Image"));
            ASSERT_NE(picture, nullptr);
            const int frames = std::stoi(heap.get("FramesCount", "1"));
            const int width = int(picture->getWidth()) / frames;
            const int height = int(picture->getHeight());
            const bool inFront = heap.get("HeapInFront", "0") != "0";
            std::vector<std::pair<int, int>> places;
            for (int y = height - 1; y >= 0; --y) {
                for (int x = 0; x < width; ++x) {
                    if ((picture->getPixel((frames - 1) * width + x, y) & kMarker) == kMarker)
                        places.emplace_back(x, y);
                }
            }
            ASSERT_GE(places.size(), putIn.size());
            auto drawn = [&](int frame, int x, int y) {
                return x >= 0 && y >= 0 && x < width && y < height &&
                       (picture->getPixel(frame * width + x, y) >> 24) >= kDrawn;
            };
            // Any of the objects may arrive at any of the places they fill.
            for (size_t place = 0; place < putIn.size(); ++place) {
                const auto [px, py] = places[place];
                for (const auto& [name, frame] : putIn) {
                    int shown = 0;
                    int hidden = 0;
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            if (!drawn(frame, x, y))
                                continue;
                            (!inFront && drawn(0, px + x, py + y) ? hidden : shown) += 1;
                        }
                    }
                    EXPECT_GE(shown * 4, (shown + hidden) * 3)
                        << name << " put in at " << px << "," << py << " shows " << shown << " of its "
                        << shown + hidden << " pixels";
                }
            }
        }
    }
    EXPECT_GE(heaps, 1);
}
