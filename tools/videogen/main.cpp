// videogen: writes a generated Ogg Theora video.
//   videogen <out.ogg> [bars|waves] [width] [height] [frames] [fps]
//   videogen recipe <recipe.video> <out.ogg>
// A recipe is one [video] section with Pattern (bars or waves), Size (width
// height), Frames, Fps and Quality (0..63), and optionally Moving: pairs of
// columns "x0 x1 ..." (each [x0, x1) within the width) outside which every
// frame keeps the first frame's pixels.
// The title screen's video: videogen waves.ogg waves 1024 192 100 25
#include "videogen.h"

#include "content/content_ini.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Validates every recipe value before drawing anything, prints the first error, and returns 1,
// which main passes on as the exit status.
int fromRecipe(const char* path, const char* out) {
    content::IniFile file;
    std::string error;
    if (!content::readIni(path, file, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    const content::IniSection* s = file.find("video");
    if (!s) {
        std::fprintf(stderr, "error: %s: a video recipe has a [video] section\n", path);
        return 1;
    }
    std::string pattern = s->get("Pattern", "waves");
    videogen::DrawFrame draw =
        pattern == "bars" ? videogen::DrawFrame(videogen::drawBars) : videogen::drawWaves;
    long width = 0, height = 0;
    char extra = 0;
    long frames = std::atol(s->get("Frames", "50").c_str()), fps = std::atol(s->get("Fps", "25").c_str());
    long quality = std::atol(s->get("Quality", "48").c_str());
    // The trailing %c makes sscanf return 2 only for exactly two numbers: "640 480" passes, while
    // "640 480 x" gives 3 and "640" gives 1.
    if ((pattern != "bars" && pattern != "waves") ||
        std::sscanf(s->get("Size").c_str(), "%ld %ld %c", &width, &height, &extra) != 2 || width < 1 ||
        width > 4096 || height < 1 || height > 4096 || frames < 1 || frames > 100000 || fps < 1 ||
        fps > 1000 || quality < 0 || quality > 63) {
        std::fprintf(stderr,
                     "error: %s%sthe video needs Pattern bars or waves, Size width height, Frames, Fps and "
                     "Quality 0..63\n",
                     file.where(s->line).c_str(), "");
        return 1;
    }
    // The columns that move, one flag per column (none given: all of them).
    const content::IniKey* movingKey = s->find("Moving");
    // With no Moving key every column moves; with one, all columns start still and each pair marks
    // its range as moving.
    std::vector<uint8_t> moving(size_t(width), movingKey ? 0 : 1);
    if (movingKey) {
        const std::vector<std::string> ends = content::splitList(movingKey->value);
        for (size_t i = 0; i < ends.size(); i += 2) {
            char* end0 = nullptr;
            char* end1 = nullptr;
            const long x0 = std::strtol(ends[i].c_str(), &end0, 10);
            // An odd count leaves the last x0 without a partner, so end1 stays null and the check
            // below rejects it.
            const long x1 = i + 1 < ends.size() ? std::strtol(ends[i + 1].c_str(), &end1, 10) : 0;
            if (*end0 != '\0' || !end1 || *end1 != '\0' || x0 < 0 || x0 >= x1 || x1 > width) {
                std::fprintf(stderr,
                             "error: %sMoving takes pairs of columns x0 x1 with 0 <= x0 < x1 <= %ld\n",
                             file.where(movingKey->line).c_str(), width);
                return 1;
            }
            // For example, "0 64 128 192" on width 256 marks columns 0–63 and 128–191; overlapping
            // pairs simply mark the same columns again.
            std::fill(moving.begin() + x0, moving.begin() + x1, uint8_t(1));
        }
    }
    videogen::Options options;
    options.width = uint32_t(width);
    options.height = uint32_t(height);
    options.frames = int(frames);
    options.fpsNumerator = uint32_t(fps);
    options.quality = int(quality);
    // Wraps the drawer only when some column stays still, so fully moving videos skip the
    // per-pixel copy.
    if (std::find(moving.begin(), moving.end(), 0) != moving.end()) {
        auto still = std::make_shared<videogen::Picture>(options.width, options.height);
        // Frame 0 is drawn once here, and its pixels are reused for the still columns of every
        // frame.
        draw(0, *still);
        // The original drawer is captured by value as pattern, so the wrapper calls the unwrapped
        // drawer rather than itself; the still picture is shared by pointer across copies of draw,
        // and moving is copied in.
        draw = [pattern = draw, still, moving](int index, videogen::Picture& picture) {
            pattern(index, picture);
            for (uint32_t y = 0; y < picture.height; ++y)
                for (uint32_t x = 0; x < picture.width; ++x)
                    if (!moving[x])
                        picture.at(x, y) = still->at(x, y);
        };
    }
    return videogen::writeFile(out, options, draw) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The recipe form is recognized only with exactly three arguments, and it is checked before
    // argv[1] is treated as the output path.
    if (argc == 4 && std::strcmp(argv[1], "recipe") == 0)
        return fromRecipe(argv[2], argv[3]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: videogen <out.ogg> [bars|waves] [width] [height] [frames] [fps]\n");
        return 2;
    }
    videogen::DrawFrame draw = videogen::drawBars;
    if (argc > 2) {
        if (std::strcmp(argv[2], "waves") == 0)
            draw = videogen::drawWaves;
        else if (std::strcmp(argv[2], "bars") != 0) {
            std::fprintf(stderr, "videogen: unknown pattern '%s'\n", argv[2]);
            return 2;
        }
    }
    videogen::Options options;
    // atol gives 0 for text that is not a number, which the range check below rejects.
    long width = argc > 3 ? std::atol(argv[3]) : 64;
    long height = argc > 4 ? std::atol(argv[4]) : 64;
    long frames = argc > 5 ? std::atol(argv[5]) : 25;
    long fps = argc > 6 ? std::atol(argv[6]) : 25;
    if (width < 1 || width > 4096 || height < 1 || height > 4096 || frames < 1 || frames > 100000 ||
        fps < 1 || fps > 1000) {
        std::fprintf(stderr, "videogen: bad video arguments\n");
        return 2;
    }
    options.width = uint32_t(width);
    options.height = uint32_t(height);
    options.frames = int(frames);
    options.fpsNumerator = uint32_t(fps);
    // The quality is fixed here; it matches the default a recipe gets when it omits Quality.
    options.quality = 48;
    return videogen::writeFile(argv[1], options, draw) ? 0 : 1;
}
