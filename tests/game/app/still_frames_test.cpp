// A still screen costs next to nothing to draw: the graphics device draws
// only what changed since the frame before. Every frame the player sees is
// the one drawing all of it would give.

#include "app_test_support.h"

#include "mirel/gfx/a_graphserver.h"
#include "mirel/platform/graphics/a_device.h"

#include <cstdint>
#include <vector>

using namespace gametest;

namespace {

class StillFramesTest : public GameTest {
protected:
    // The frames of one play: the title, a new game's map, the pause menu
    // held still and then under a wandering mouse, and the map again. Each
    // frame is kept as its digest.
    std::vector<uint64_t> Play(bool check, uint32_t* repeats) {
        std::vector<uint64_t> frames;
        Begin();
        aDevice* device = Game().getGraphServer()->getDevice();
        device->setRepeatCheck(check);
        const uint32_t before = device->repeatCount();
        harness->KeepDigests(&frames);
        harness->Steps(5);
        harness->TypeText("Mara");
        harness->Click("btn_ok");
        harness->Steps(5);
        harness->Click("btn_start");
        harness->Steps(3);
        CloseBox();
        CloseTip();
        harness->Steps(5);
        for (int i = 0; i < 5 && CloseBox(); ++i) {
        }
        harness->Click("btn_menu");
        harness->Steps(20);
        for (int i = 0; i < 20; ++i) {
            harness->MoveTo(300 + 17 * i, 200 + 11 * i);
            harness->Step();
        }
        harness->TapKey(1); // Escape: back to the game
        harness->Steps(10);
        *repeats = device->repeatCount() - before;
        harness->KeepDigests(nullptr);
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
    EXPECT_EQ(DifferingFrames(checked, plain), std::vector<size_t>{});
    // The still menu came again without being drawn; drawing all of every
    // frame never does.
    EXPECT_GE(checkedRepeats, 10u);
    EXPECT_EQ(plainRepeats, 0u);
}

} // namespace
