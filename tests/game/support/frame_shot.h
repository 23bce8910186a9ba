#pragma once
// The last frame the harness's window presented, written as an opaque PNG
// file (its folders made), so that a person can look at a screen a test
// reached. False when no frame was presented or the file was not written.

#include "game/support/game_harness.h"

#include "content/content_writers.h"
#include "mirel/platform/window/headless/a_headless_window.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gametest {

inline bool SaveFrame(const GameHarness& harness, const std::string& path) {
    const aHeadlessWindow* window = harness.Window();
    if (!window || window->lastFrameWidth() <= 0 || window->lastFrameHeight() <= 0)
        return false;
    content::Picture picture(uint32_t(window->lastFrameWidth()), uint32_t(window->lastFrameHeight()));
    for (size_t i = 0; i < picture.argb.size() && i < window->lastFrame().size(); ++i)
        picture.argb[i] = 0xFF000000u | window->lastFrame()[i];
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return content::saveFile(path, content::writePng(picture, false));
}

// The share of a rectangle's pixels (logical 1024 x 768 coordinates, clipped
// to the frame) that differ between two frames of the harness's window;
// `unlike` when the two are not both of the window's last frame size.
inline double ChangedShare(const GameHarness& harness, const std::vector<uint32_t>& a,
                           const std::vector<uint32_t>& b, int32_t x, int32_t y, int32_t w, int32_t h,
                           double unlike) {
    const aHeadlessWindow* window = harness.Window();
    if (!window)
        return unlike;
    const int32_t fw = window->lastFrameWidth(), fh = window->lastFrameHeight();
    if (a.size() != size_t(fw) * size_t(fh) || b.size() != a.size())
        return unlike;
    const int32_t x0 = std::max(0, x * fw / 1024), y0 = std::max(0, y * fh / 768);
    const int32_t x1 = std::min(fw, (x + w) * fw / 1024), y1 = std::min(fh, (y + h) * fh / 768);
    size_t all = 0, differ = 0;
    for (int32_t py = y0; py < y1; ++py)
        for (int32_t px = x0; px < x1; ++px) {
            const size_t i = size_t(py) * size_t(fw) + size_t(px);
            ++all;
            differ += ((a[i] ^ b[i]) & 0xFFFFFFu) != 0 ? 1 : 0;
        }
    return all ? double(differ) / double(all) : unlike;
}

} // namespace gametest
