// The way on through every chapter of the sample game: over the built
// program folder, its level files and the game's own rooms, through the
// headless game harness. A player plays each chapter to its puzzle in many
// ways: every room of the chapter in turn is the one where the goal is
// reached, its clues found first (the goal comes with items still to find
// there, as many as "RandomLeft" forgives) or last; another room may be left
// with the items the goal forgives. With restarts, the program is closed and
// started again at every point that matters: right after the find that
// reaches the goal, once its boxes are closed, when the hidden rooms have
// just opened and halfway through a room that was hidden.
//
// Whatever the play, every hidden room opens before the bonus room, and the
// bonus room is reached; the player is never left in a room with nothing to
// find, no box coming and the map greyed.
//
// The rooms are the game's own (SpyRoom over the chapter's sections): their
// items, clues and hidden flags are the level file's. A find marks the next
// listed item found the way the room does when its last object has
// vanished, so that the game's frame counts it.

#include "game/scenes/sample_rooms.h"

#include "game/bonus/bonus_room.h"
#include "game/screens/scene_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace scenetest;
namespace fs = std::filesystem;

namespace {

// A room of the chapter whose finds the test makes.
class WayRoom : public SpyRoom {
public:
    using SpyRoom::SpyRoom;

    // The next frame's update finds one listed item: a clue when asked and
    // one is left, else a plain item (or a clue when none is left).
    void FindNext(bool clue) { m_pending = clue ? FIND_CLUE : FIND_PLAIN; }
    uint32_t Left() const { return GetItemsTotal() - GetItemsFound(); }
    bool ClueLeft() const { return GetCluesFound() < GetCluesTotal(); }

    void Update(float dt) override {
        SpyRoom::Update(dt);
        if (m_pending == FIND_NONE)
            return;
        const bool clue = m_pending == FIND_CLUE;
        m_pending = FIND_NONE;
        SpyItem* pick = nullptr;
        for (SpyItem& item : m_activeItems) {
            if (item.bonus || item.remaining == 0)
                continue;
            if (!pick || (item.clue == clue && pick->clue != clue))
                pick = &item;
        }
        if (!pick)
            return;
        pick->remaining = 0;
        pick->objects.clear();
        pick->containers.clear();
        ++m_itemsFound;
        if (pick->clue)
            ++m_cluesFound;
        m_foundItem = pick;
        if (m_app)
            m_app->UpdateProgressCounters();
    }

private:
    enum { FIND_NONE, FIND_CLUE, FIND_PLAIN } m_pending = FIND_NONE;
};

// One way through a chapter.
struct Play {
    int chapter = 0;
    std::string goalRoom; // played last: the goal is reached there
    bool cluesFirst = false;
    std::string leftRoom;  // left with "RandomLeft" plain items, or none
    bool restarts = false; // the program closed and started at every point that matters

    std::string Name() const {
        return "chapter " + std::to_string(chapter) + ", goal in " + goalRoom +
               (cluesFirst ? " (clues first)" : " (clues last)") +
               (leftRoom.empty() ? std::string() : ", " + leftRoom + " left unfinished") +
               (restarts ? ", with restarts" : "");
    }
};

class WayOn : public ::testing::Test {
protected:
    void SetUp() override {
        if (BuiltData().empty() || !fs::exists(BuiltData() + "gui/main.agui"))
            GTEST_SKIP() << "the built program folder is not there";
        root = gametest::Scratch();
    }
    void TearDown() override { harness.reset(); }

    gametest::SteppedGame& Game() { return harness->Game(); }
    WayRoom* Spy(const std::string& name) { return dynamic_cast<WayRoom*>(Game().FindRoom(name)); }
    WayRoom* Current() { return dynamic_cast<WayRoom*>(Game().GetCurrentRoom()); }

    bool StepUntil(const std::function<bool()>& done, int limit = 200) {
        for (int i = 0; i < limit && !done(); ++i)
            harness->Step(0.1f);
        return done();
    }

    // The program started over the built folder and the play's user
    // folders, its splash screens and the title's intro over.
    void Launch() {
        harness = std::make_unique<gametest::GameHarness>(BuiltProgram(), users);
        harness->Game().makeHiddenObjectRoom = [this](const std::string& name) -> Room* {
            return new WayRoom(name, Game().GetImageManager(), Game().GetSoundManager(), &Game());
        };
        ASSERT_TRUE(harness->StartToTitle(0.1f));
    }
    // Closed (the game saved as at any close) and started again; Play.
    void Restart() {
        ++restartCount;
        harness->Stop();
        harness.reset();
        Launch();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(harness->Visible("title_screen"));
        ASSERT_TRUE(harness->Click("btn_start"));
        harness->Step();
        ASSERT_EQ(g_currentSettings.level, uint32_t(play.chapter)) << "the saved chapter goes on";
    }

    // ---- boxes, scenes, help and tips, as a player deals with them ----

    std::string FrontBox() {
        const auto& boxes = Game().GetMessageBoxes();
        return boxes.empty() ? std::string() : static_cast<GUI::Widget*>(boxes.front().box)->GetName();
    }
    bool TipShown() { return Game().GetTipManager() && Game().GetTipManager()->IsTipShown(); }
    void ClickMiddle(GUI::Widget* w) {
        harness->ClickAt(w->GetAbsoluteX() + w->GetWidth() / 2, w->GetAbsoluteY() + w->GetHeight() / 2);
    }
    // True when something was dealt with.
    bool SettleOne() {
        ScenePlayer* scenes = Game().GetScenePlayer();
        if (scenes && scenes->IsPlaying()) {
            harness->RunFor(1.2f, 0.1f);
            for (const char* button : {"skip", "next", "finish"}) {
                if (harness->Visible(button)) {
                    harness->Click(button);
                    break;
                }
            }
            harness->Steps(2, 0.1f);
            return true;
        }
        if (!Game().GetMessageBoxes().empty()) {
            auto* box = static_cast<GUI::Widget*>(Game().GetMessageBoxes().front().box);
            GUI::Widget* close = box->FindChild("close", true);
            if (!close || !close->IsVisible(true)) {
                harness->Step(0.1f); // a box waiting for a scene, or still coming in
                return true;
            }
            ClickMiddle(close);
            harness->Steps(2, 0.1f);
            return true;
        }
        if (harness->Visible("gamehelp")) {
            harness->RunFor(1.6f, 0.1f);
            harness->Click("ok");
            harness->Steps(2, 0.1f);
            return true;
        }
        if (TipShown()) {
            harness->RunFor(1.9f, 0.1f);
            harness->ClickAt(1000, 10);
            harness->Steps(5, 0.1f);
            return true;
        }
        return false;
    }
    void Settle() {
        for (int i = 0; i < 60 && SettleOne(); ++i) {
        }
    }

    // ---- the chapter ----

    // A new game, then straight to the play's chapter as the level's end
    // leads into it: the map of its first start.
    void BeginChapter() {
        Launch();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(harness->NewPlayerPlays("Mara"));
        Settle();
        ASSERT_EQ(Game().GetMode(), GameApp::MODE_MAP);
        g_currentSettings.level = uint32_t(play.chapter);
        Game().LoadLevel(true, false, std::string());
        Game().SaveGame();
        Settle();
        for (const std::string& name : chapterRooms.visible)
            ASSERT_FALSE(Spy(name)->IsHidden()) << name;
        for (const std::string& name : chapterRooms.hidden)
            ASSERT_TRUE(Spy(name)->IsHidden()) << name;
    }

    // The rooms to play, in order: the visible ones with the goal's room
    // last, then those that were hidden.
    std::vector<std::string> Order() {
        std::vector<std::string> order;
        for (const std::string& name : chapterRooms.visible)
            if (name != play.goalRoom)
                order.push_back(name);
        order.push_back(play.goalRoom);
        order.insert(order.end(), chapterRooms.hidden.begin(), chapterRooms.hidden.end());
        return order;
    }
    // How many items the play leaves in the room.
    uint32_t ToLeave(const std::string& name) { return name == play.leftRoom ? chapterRooms.randomLeft : 0; }

    // Every hidden room of the chapter is open.
    bool AllOpen() {
        for (const std::string& name : chapterRooms.hidden)
            if (Spy(name)->IsHidden())
                return false;
        return true;
    }

    // From the map: the first room of the order with something left for
    // the play to find.
    void EnterNext() {
        for (const std::string& name : Order()) {
            WayRoom* room = Spy(name);
            if (room->IsHidden() || room->Left() <= ToLeave(name))
                continue;
            GUI::Widget* button = harness->Find(name);
            ASSERT_NE(button, nullptr) << name;
            ASSERT_TRUE(button->IsVisible(true) && button->IsEnabled(true)) << name << " can be entered";
            // A tip that comes up as the map shows holds the click: it is read first.
            for (int attempt = 0; attempt < 3 && Game().GetCurrentRoom() != room; ++attempt) {
                Settle();
                ClickMiddle(button);
                StepUntil([&] { return Game().GetCurrentRoom() == room; }, 10);
            }
            ASSERT_EQ(Game().GetCurrentRoom(), room)
                << "into " << name << "; box '" << FrontBox() << "', tip " << TipShown() << ", mode "
                << Game().GetMode();
            return;
        }
        FAIL() << "on the map with no room left to enter; the goal "
               << (Game().IsLevelGoalReached() ? "reached" : "not reached");
    }

    // One find in the current room, and whatever follows it settled; the
    // program restarted where the play asks for it.
    void FindOne(WayRoom& room) {
        const bool goalBefore = Game().IsLevelGoalReached();
        const std::vector<std::string>& hidden = chapterRooms.hidden;
        const bool wasHidden = std::find(hidden.begin(), hidden.end(), room.GetName()) != hidden.end();
        // A room left unfinished keeps plain items only: its clues come first.
        room.FindNext(play.cluesFirst || room.GetName() == play.leftRoom);
        harness->Step(0.1f);
        ++finds;
        const bool goalNow = Game().IsLevelGoalReached();
        if (play.restarts && goalNow && !goalBefore) {
            Restart(); // right after the find that reached the goal, its box not yet read
            return;
        }
        if (play.restarts && wasHidden && room.GetItemsFound() * 2 >= room.GetItemsTotal() &&
            (room.GetItemsFound() - 1) * 2 < room.GetItemsTotal()) {
            Restart(); // halfway through a room that was hidden
            return;
        }
        const bool pendingBefore = Game().AreHiddenRoomsPending();
        const bool settled = SettleOne();
        Settle();
        if (play.restarts && pendingBefore && AllOpen() && Game().GetMode() == GameApp::MODE_MAP)
            Restart(); // the hidden rooms just opened
        else if (play.restarts && settled && goalNow && Game().GetCurrentRoom() != Game().GetBonusRoom())
            Restart(); // the goal's boxes read
    }

    // The chapter played the play's way until the bonus room shows.
    void PlayToTheBonusRoom() {
        for (int turn = 0; turn < 400; ++turn) {
            Settle();
            if (HasFatalFailure())
                return;
            if (Game().GetCurrentRoom() == Game().GetBonusRoom()) {
                EXPECT_TRUE(AllOpen()) << "every hidden room opened before the bonus room";
                EXPECT_FALSE(Game().AreHiddenRoomsPending());
                return;
            }
            if (Game().GetMode() == GameApp::MODE_MAP) {
                EnterNext();
                continue;
            }
            WayRoom* room = Current();
            ASSERT_NE(room, nullptr) << "in a hidden-object room";
            const bool mapGreyed = !harness->Find("btn_map")->IsEnabled(true);
            if (room->Left() > ToLeave(room->GetName())) {
                FindOne(*room);
                continue;
            }
            ASSERT_FALSE(mapGreyed) << "in " << room->GetName() << " with the map greyed and " << room->Left()
                                    << " items left, none to find";
            ASSERT_TRUE(harness->Click("btn_map"));
            harness->Step(0.1f);
        }
        FAIL() << "the bonus room was not reached";
    }

    void Run(int chapter) {
        chapterRooms = ReadChapter(chapter);
        for (const bool restarts : {false, true}) {
            for (const std::string& goal : chapterRooms.visible) {
                for (const bool cluesFirst : {true, false}) {
                    std::vector<std::string> lefts{std::string()};
                    if (chapterRooms.randomLeft > 0)
                        for (const std::string& name : chapterRooms.visible)
                            if (name != goal) {
                                lefts.push_back(name);
                                break;
                            }
                    for (const std::string& left : lefts) {
                        play = Play{chapter, goal, cluesFirst, left, restarts};
                        SCOPED_TRACE(play.Name());
                        users = root + "user-" + std::to_string(++runs) + "/";
                        BeginChapter();
                        if (HasFatalFailure())
                            return;
                        PlayToTheBonusRoom();
                        harness.reset();
                        fs::remove_all(users);
                        if (HasFatalFailure())
                            return;
                    }
                }
            }
        }
        std::printf("chapter %d: %d plays, %d finds, %d restarts\n", chapter, runs, finds, restartCount);
    }

    // The chapter's rooms as its level file gives them.
    struct ChapterRooms {
        std::vector<std::string> visible, hidden;
        uint32_t randomLeft = 0;
    };
    static ChapterRooms ReadChapter(int chapter) {
        ChapterRooms rooms;
        const aOptionsFile level(BuiltData() + "levels/0" + std::to_string(chapter) + ".ini");
        for (const std::string& section : level.getSectionNames()) {
            if (section.rfind("Room.", 0) != 0)
                continue;
            const std::string name = section.substr(5);
            const std::string* flag = level.findValue(section, "Hidden");
            (flag && std::atoi(flag->c_str()) != 0 ? rooms.hidden : rooms.visible).push_back(name);
        }
        rooms.randomLeft = uint32_t(std::max(0, std::atoi(level.getValue("General", "RandomLeft").c_str())));
        return rooms;
    }

    ChapterRooms chapterRooms; // the play's chapter, read once at the start of the test
    Play play;
    std::string root; // the test's folder
    std::string users;
    std::unique_ptr<gametest::GameHarness> harness;
    int runs = 0;
    int finds = 0;
    int restartCount = 0;
};

} // namespace

TEST_F(WayOn, Chapter1) {
    Run(1);
}
TEST_F(WayOn, Chapter2) {
    Run(2);
}
TEST_F(WayOn, Chapter3) {
    Run(3);
}
TEST_F(WayOn, Chapter4) {
    Run(4);
}
TEST_F(WayOn, Chapter5) {
    Run(5);
}
TEST_F(WayOn, Chapter6) {
    Run(6);
}
TEST_F(WayOn, Chapter7) {
    Run(7);
}
TEST_F(WayOn, Chapter8) {
    Run(8);
}
