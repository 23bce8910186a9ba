// A still screen costs next to nothing to draw: the graphics device draws
// only what changed since the frame before. Every frame the player sees is
// the one drawing all of it would give.

#include "app_test_support.h"

#include "mirel/base/a_random.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/platform/graphics/a_device.h"
#include "mirel/platform/window/headless/a_headless_window.h"

#include <cstdint>
#include <vector>

using namespace gametest;

namespace {

class StillFramesTest : public GameTest {
protected:
    // The frames of one play: the title, a new game's map, the pause menu
    // held still and then under a wandering mouse, and the map again. Each
    // frame is kept as a hash of all its pixels.
    std::vector<uint64_t> Play(bool check, uint32_t* repeats) {
        std::vector<uint64_t> frames;
        a_srand(7);
        Begin();
        aDevice* device = Game().getGraphServer()->getDevice();
        device->setRepeatCheck(check);
        const uint32_t before = device->repeatCount();
        const auto step = [&](int count) {
            for (int i = 0; i < count; ++i) {
                harness->Step();
                const std::vector<uint32_t>& pixels = harness->Window()->lastFrame();
                uint64_t h = 1469598103934665603ull;
                for (uint32_t p : pixels)
                    h = (h ^ p) * 1099511628211ull;
                frames.push_back(h);
            }
        };
        step(5);
        harness->TypeText("Mara");
        harness->Click("btn_ok");
        step(5);
        harness->Click("btn_start");
        step(3);
        CloseBox();
        CloseTip();
        step(5);
        for (int i = 0; i < 5 && CloseBox(); ++i) {
        }
        harness->Click("btn_menu");
        step(20);
        for (int i = 0; i < 20; ++i) {
            harness->MoveTo(300 + 17 * i, 200 + 11 * i);
            step(1);
        }
        harness->TapKey(1); // Escape: back to the game
        step(10);
        *repeats = device->repeatCount() - before;
        harness.reset();
        return frames;
    }
};

TEST_F(StillFramesTest, EveryFrameIsWhatDrawingAllOfItGives) {
    uint32_t checkedRepeats = 0, plainRepeats = 0;
    const std::vector<uint64_t> checked = Play(true, &checkedRepeats);
    root = Scratch();
    data = std::make_unique<FixtureTree>(root + "game/");
    const std::vector<uint64_t> plain = Play(false, &plainRepeats);
    ASSERT_EQ(checked.size(), plain.size());
    for (size_t i = 0; i < checked.size(); ++i)
        EXPECT_EQ(checked[i], plain[i]) << "frame " << i;
    // The still menu came again without being drawn; drawing all of every
    // frame never does.
    EXPECT_GE(checkedRepeats, 10u);
    EXPECT_EQ(plainRepeats, 0u);
}

} // namespace
