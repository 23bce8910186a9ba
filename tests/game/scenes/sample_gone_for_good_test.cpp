// The sample game's things found for good, as a player meets them in the
// next chapter: the first chapter's lifebelt is found on the quay, the
// chapter ends, and the quay of the second chapter never draws it, not even
// in the first frame on entering.

#include "game/scenes/sample_rooms.h"

#include "game/bonus/bonus_room.h"
#include "game/screens/scene_player.h"
#include "mirel/platform/window/headless/a_headless_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace scenetest;
namespace fs = std::filesystem;

namespace {

class SampleGoneForGood : public ::testing::Test {
protected:
    void SetUp() override {
        if (BuiltData().empty() || !fs::exists(BuiltData() + "gui/main.agui"))
            GTEST_SKIP() << "the built program folder is not there";
        program = BuiltProgram();
        root = gametest::Scratch();
    }
    void TearDown() override { harness.reset(); }

    gametest::SteppedGame& Game() { return harness->Game(); }

    void Launch() {
        harness = std::make_unique<gametest::GameHarness>(program, root + "user/");
        ASSERT_TRUE(harness->StartToTitle());
    }
    // Story scenes, boxes and tips dealt with as a player would.
    void Settle() {
        for (int i = 0; i < 40; ++i) {
            if (Game().GetScenePlayer()->IsPlaying()) {
                harness->RunFor(1.2f, 0.1f);
                if (!harness->Click("next") && !harness->Click("finish"))
                    harness->Step();
                harness->Steps(3);
            } else if (!Game().GetMessageBoxes().empty()) {
                auto* box = static_cast<GUI::Widget*>(Game().GetMessageBoxes().front().box);
                GUI::Widget* close = box->FindChild("close", true);
                ASSERT_NE(close, nullptr);
                harness->ClickAt(close->GetAbsoluteX() + close->GetWidth() / 2,
                                 close->GetAbsoluteY() + close->GetHeight() / 2);
                harness->Steps(3);
            } else if (harness->Visible("gamehelp")) {
                harness->RunFor(1.6f);
                harness->Click("ok");
                harness->Steps(3);
            } else if (Game().GetTipManager() && Game().GetTipManager()->IsTipShown()) {
                harness->RunFor(1.6f, 0.1f);
                harness->ClickAt(1000, 10);
                harness->Steps(3);
            } else {
                return;
            }
        }
    }
    using Frame = std::vector<uint32_t>;
    Frame Grab() const {
        aHeadlessWindow* window = harness->Window();
        return window ? window->lastFrame() : Frame();
    }
    // The share of the rectangle's pixels (logical coordinates) that differ between two frames.
    double Changed(const Frame& a, const Frame& b, int32_t x, int32_t y, int32_t w, int32_t h) const {
        return gametest::ChangedShare(*harness, a, b, x, y, w, h, 1.0);
    }
    // The quay entered from the map: the frames from the one the entering
    // click's release makes on, the pointer kept off the lifebelt, then a
    // click on the open water (a miss) and a few more frames. The lifebelt
    // is taken in every one of them, and its place looks the same in the
    // first frame as after the click.
    void EnterQuayAndLook(const std::string& shot) {
        SCOPED_TRACE(shot);
        ASSERT_EQ(Game().GetMode(), GameApp::MODE_MAP);
        SpyRoom* quay = Spy("harbour");
        ASSERT_NE(quay, nullptr);
        SpyObject* lifebelt = quay->FindObjectByName("lifebelt", false);
        ASSERT_NE(lifebelt, nullptr);
        GUI::Widget* button = harness->Find("harbour");
        ASSERT_NE(button, nullptr);
        harness->ClickAt(button->GetAbsoluteX() + button->GetWidth() / 2,
                         button->GetAbsoluteY() + button->GetHeight() / 2);
        ASSERT_EQ(Game().GetCurrentRoom(), quay);
        const Frame first = Grab();
        gametest::SaveFrame(*harness, root + "shots/" + shot + "_first.png");
        EXPECT_EQ(lifebelt->GetState(), SpyObject::STATE_TAKEN) << "on entering";
        const int32_t x = int32_t(lifebelt->GetX()), y = int32_t(lifebelt->GetY());
        const int32_t w = int32_t(lifebelt->GetWidth()), h = int32_t(lifebelt->GetHeight());
        harness->ClickAt(560, 20); // the sky: no object there
        harness->Steps(4);
        Settle();
        EXPECT_EQ(lifebelt->GetState(), SpyObject::STATE_TAKEN) << "after a click";
        gametest::SaveFrame(*harness, root + "shots/" + shot + "_clicked.png");
        EXPECT_LT(Changed(first, Grab(), x, y, w, h), 0.02)
            << "the lifebelt's place is drawn the same before and after the first click";
    }
    SpyRoom* Spy(const std::string& name) { return dynamic_cast<SpyRoom*>(Game().FindRoom(name)); }

    // Left by the menu with the game saved, and continued in a new program.
    void LeaveAndContinue() {
        if (Game().GetMode() != GameApp::MODE_MAP) {
            ASSERT_TRUE(harness->Click("btn_map"));
            harness->Steps(3);
        }
        Settle();
        ASSERT_TRUE(harness->Click("btn_menu"));
        harness->Steps(3);
        ASSERT_TRUE(harness->Click("exit"));
        ASSERT_TRUE(harness->Click("btn_yes"));
        harness->Steps(3);
        harness->Stop();
        harness.reset();
        Launch();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(harness->Click("btn_start"));
        harness->Steps(3);
        Settle();
        ASSERT_EQ(Game().GetMode(), GameApp::MODE_MAP);
    }

    std::string program;
    std::string root;
    std::unique_ptr<gametest::GameHarness> harness;
};

} // namespace

TEST_F(SampleGoneForGood, TheFirstChaptersLifebeltIsNeverDrawnOnTheSecondChaptersQuay) {
    Launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(harness->NewPlayerPlays("Mara"));
    Settle();
    ASSERT_EQ(Game().GetMode(), GameApp::MODE_MAP);

    // The first chapter: the lifebelt found on the quay, the game left and
    // continued, the chapter ended through its puzzle.
    GUI::Widget* button = harness->Find("harbour");
    ASSERT_NE(button, nullptr);
    harness->ClickAt(button->GetAbsoluteX() + button->GetWidth() / 2,
                     button->GetAbsoluteY() + button->GetHeight() / 2);
    ASSERT_EQ(Game().GetCurrentRoom(), Game().FindRoom("harbour"));
    Settle();
    SpyRoom* quay = Spy("harbour");
    SpyObject* lifebelt = quay->FindObjectByName("lifebelt", false);
    ASSERT_NE(lifebelt, nullptr);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(gametest::ClickablePoint(*quay, lifebelt, x, y));
    harness->ClickAt(x, y);
    harness->RunFor(1.6f, 0.1f);
    ASSERT_EQ(lifebelt->GetState(), SpyObject::STATE_TAKEN);
    Settle();
    LeaveAndContinue();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(g_currentSettings.level, 1u);
    // The chapter's puzzle, skipped, and the chapter finished by its button.
    Game().GetBonusRoom()->SetShowTitle(true);
    Game().GotoRoom(Game().GetBonusRoom()->GetName());
    harness->RunFor(4.0f);
    Settle();
    ASSERT_TRUE(harness->Click("skip_bonus_round"));
    harness->Steps(2);
    ASSERT_TRUE(harness->Click("yes"));
    harness->RunFor(3.0f);
    Settle();
    harness->RunFor(1.0f);
    ASSERT_TRUE(harness->Click("finalize_bonus_round"));
    for (int i = 0; i < 400 && g_currentSettings.level != 2; ++i)
        harness->Step();
    ASSERT_EQ(g_currentSettings.level, 2u);
    Settle();
    ASSERT_EQ(Spy("harbour")->FindItem("lifebelt", true), nullptr) << "the second chapter lists no lifebelt";

    // The second chapter's quay: entered in the same program, again from
    // the notebook's way back, after the time ran out, and continued.
    EnterQuayAndLook("same_program");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(harness->Click("btn_evidroom"));
    harness->Steps(3);
    Settle();
    ASSERT_TRUE(harness->Click("btn_evidroom_b"));
    ASSERT_EQ(Game().GetCurrentRoom(), Game().FindRoom("harbour"));
    EXPECT_EQ(Spy("harbour")->FindObjectByName("lifebelt", false)->GetState(), SpyObject::STATE_TAKEN)
        << "back from the notebook";
    ASSERT_TRUE(harness->Click("btn_map"));
    harness->Steps(3);
    Settle();
    Game().RestartLevel();
    harness->Steps(3);
    Settle();
    EnterQuayAndLook("time_ran_out");
    ASSERT_FALSE(HasFatalFailure());
    LeaveAndContinue();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(g_currentSettings.level, 2u);
    EnterQuayAndLook("continued");
}
