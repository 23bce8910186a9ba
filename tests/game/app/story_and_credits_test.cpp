// Story scenes and the credits roll in the running game: the level's start
// scene turned forward and back, skipped and finished with the music coming
// back, a scene without pages, and the credits opened from the title with
// their screens in order, tiles shared between screens, and a fresh start.

#include "app_test_support.h"

#include "game/credits/credits_roll.h"
#include "game/screens/scene_player.h"

#include <filesystem>
#include <functional>

using namespace gametest;

namespace {

// Each page is a single opaque colour with one channel at full strength (red, then green, then
// blue), so a single pixel inside the picture area tells which page is on screen through R, G or
// B.
const uint32_t kPages[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
constexpr uint32_t kCreditsBackground = 0xFF2E4057u;

// Channel helpers: bits 16 to 23 give red, 8 to 15 green and 0 to 7 blue, and alpha is ignored.
// For example, 0xFF00FF00u gives R 0, G 255 and B 0.
int R(uint32_t rgb) {
    return int((rgb >> 16) & 0xFF);
}
int G(uint32_t rgb) {
    return int((rgb >> 8) & 0xFF);
}
int B(uint32_t rgb) {
    return int(rgb & 0xFF);
}

// The story window starts hidden (Visible 0), and its picture fades in and out over 0.25 s. All
// four buttons sit in one row at y 720, below the 700-high picture, so pixel probes at y 600 never
// hit a button. The fontlist entry supplies CreditsFont.
const char* const kStoryLayout = R"(widget story_scene
{
 AreaRect 0 0 1024 768
 Visible 0
 staticimage picture
 {
  AreaRect 0 0 1024 700
  FadeInTime 0.25
  FadeOutTime 0.25
 }
 imagebutton prev
 {
  AreaRect 20 720 120 30
  Image button
  ImageRect 0 0 120 120
  Tag -1
 }
 imagebutton next
 {
  AreaRect 160 720 120 30
  Image button
  ImageRect 0 0 120 120
  Tag 1
 }
 imagebutton skip
 {
  AreaRect 740 720 120 30
  Image button
  ImageRect 0 0 120 120
 }
 imagebutton finish
 {
  AreaRect 880 720 120 30
  Image button
  ImageRect 0 0 120 120
 }
}
fontlist
{
 CreditsFont data:fonts/main.fnt
}
)";

class StoryAndCreditsTest : public GameTest {
protected:
    // The shell's data with the story window, three pages of "arrival", the
    // story music and the level's start scene.
    void Write(const std::string& startScene) {
        // The layout is set before WriteShell so that the written shell data can carry the story
        // window.
        data->extraLayout = kStoryLayout;
        data->WriteShell();
        std::vector<std::string> names;
        for (const FixtureRoom& room : data->rooms)
            names.push_back(room.name);
        // The level lists every fixture room, and its StartScene key names the scene that
        // StartGame plays.
        data->WriteLevel(1, 600, 3, 2, names, "StartScene=" + startScene + "\n");
        std::filesystem::create_directories(data->Data("scenes"));
        // The pages are named <scene>_p1 to _p3. The player's page count of 3 comes from these
        // three files; a scene name with no such files, such as "nowhere", ends up with 0 pages.
        for (int i = 0; i < 3; ++i) {
            const std::string path = data->Data("scenes/arrival_p" + std::to_string(i + 1) + ".jpg");
            content::saveFile(path, content::writeJpeg(content::Picture(128, 96, kPages[i])));
        }
        // The story track. While a scene plays, the music player reports "storyline.ogg" as its
        // current track.
        data->Tone("music/storyline.ogg", 0.5, 262.0);
    }
    ScenePlayer& Player() { return *Game().GetScenePlayer(); }
    // Checks done before each step, so an already true condition costs no frame. After limit
    // frames it returns whatever done reports last.
    bool StepUntil(const std::function<bool()>& done, int limit = 40) {
        for (int i = 0; i < limit && !done(); ++i)
            harness->Step();
        return done();
    }
    // A page counts as settled only when the shown page has caught up with the target and its
    // fade-in has reached full alpha. Pixel checks made earlier could still see a blend of two
    // pages.
    bool Settled() {
        return StepUntil([&] {
            return Player().GetShownPage() == Player().GetTargetPage() && Player().GetPictureAlpha() == 1.0f;
        });
    }
    // Joins the visible buttons with single spaces in a fixed order. For example, the middle page
    // gives "prev next skip".
    std::string Buttons() {
        std::string s;
        for (const char* name : {"prev", "next", "skip", "finish"}) {
            if (harness->Visible(name))
                s += std::string(s.empty() ? "" : " ") + name;
        }
        return s;
    }
    // The credits: two screens whose titles share every letter, and their texts.
    void WriteCredits() {
        data->Text("credits.ini",
                   "[Global]\nCenterTitleCoord = 512 120\nCenterTextCoord = 512 380\n"
                   "HeapRect = 200 600 620 120\nLineSpacingAfterSpeciality = 20\nLineSpacing = 6\n"
                   "IntervalMoveLetterFromHeap = 0.05\nIntervalMoveLetterToHeap = 0.05\n"
                   "SpeedMoveLetterFromHeap = 3000\nSpeedMoveLetterToHeap = 3000\n"
                   "TimeReposLetter = 0.4\nPauseTime = 0.5\nLightAlpha = 0 0\n"
                   "LightSpeed = 0.1 0.2\nLightDelay = 0 0\n"
                   "[Screen1]\nTitle = cr.tide\nSpeciality = cr.code\nText = cr.name\n"
                   "[Screen2]\nTitle = cr.edit\nText = cr.name\n");
        data->Text("loc/credits.txt", "cr.tide = \"TIDE\"\ncr.edit = \"EDIT\"\ncr.code = \"Code\"\n"
                                      "cr.name = \"Corvalen\"\n");
        // The tile colour reappears at the end as 0xEFE3C8 in the drawn frame, because the pixel
        // reads come back without alpha.
        content::Picture tiles(108, 112, 0xFFEFE3C8u);
        data->Picture("images/credits/background.png", content::Picture(16, 12, kCreditsBackground));
        data->Picture("images/credits/light.png", content::Picture(16, 12, 0xFFFFFFFFu));
        data->Picture("images/credits/tiles.png", tiles);
        data->Picture("images/credits/tile_shadow.png", content::Picture(25, 26, 0xFF101010u));
        data->Text("images/credits/ImageList.txt", "background.png 8888 8888\nlight.png 8888 8888\ntiles.png "
                                                   "8888 8888\ntile_shadow.png 8888 8888\n");
    }
    CreditsRoll& Roll() { return *Game().GetCreditsRoll(); }
};

TEST_F(StoryAndCreditsTest, StartSceneTurnedForwardBackAndFinished) {
    Write("arrival");
    BeginWithProfile("Mara", false);
    StartGame();
    ASSERT_TRUE(Game().IsScenePlaying());
    EXPECT_EQ(Game().GetSceneName(), "arrival");
    EXPECT_EQ(Player().GetPageCount(), 3);
    EXPECT_TRUE(harness->Visible("story_scene"));
    EXPECT_EQ(Game().GetMusicPlayer().getCurrentTrack(), "storyline.ogg");
    // Captured while the scene plays, so the finish check below proves the track from before the
    // scene comes back.
    const std::string previous = Player().GetPreviousMusic();
    EXPECT_FALSE(previous.empty());
    EXPECT_NE(previous, "storyline.ogg");

    ASSERT_TRUE(Settled());
    EXPECT_EQ(Player().GetShownPage(), 0);
    EXPECT_EQ(Buttons(), "next skip");
    // (200, 600) lies inside the picture and above the buttons; page 0 is red.
    EXPECT_GT(R(harness->Pixel(200, 600)), 240);

    ASSERT_TRUE(harness->Click("next"));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Player().GetShownPage(), 1);
    EXPECT_EQ(Buttons(), "prev next skip");
    EXPECT_GT(G(harness->Pixel(200, 600)), 240);
    // Red nearly gone means the cross-fade from page 0 finished, not just that green arrived.
    EXPECT_LT(R(harness->Pixel(200, 600)), 16);

    ASSERT_TRUE(harness->Click("prev"));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Player().GetShownPage(), 0);

    ASSERT_TRUE(harness->Click("next"));
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(harness->Click("next"));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Player().GetShownPage(), 2);
    EXPECT_EQ(Buttons(), "prev finish");
    EXPECT_GT(B(harness->Pixel(200, 600)), 240);

    ASSERT_TRUE(harness->Click("finish"));
    // Finishing is not instant: the scene stays in play until its fade-out runs over later frames.
    ASSERT_TRUE(StepUntil([&] { return !Game().IsScenePlaying(); }));
    EXPECT_FALSE(harness->Visible("story_scene"));
    EXPECT_EQ(Game().GetMusicPlayer().getCurrentTrack(), previous);
    EXPECT_EQ(Game().GetMode(), GameApp::MODE_MAP);
}

TEST_F(StoryAndCreditsTest, SkippingAScene) {
    Write("arrival");
    BeginWithProfile("Mara", false);
    StartGame();
    ASSERT_TRUE(Game().IsScenePlaying());
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(harness->Click("skip"));
    // Skip sets the target page to -1 at once, and the scene then winds down over the following
    // steps.
    EXPECT_EQ(Player().GetTargetPage(), -1);
    ASSERT_TRUE(StepUntil([&] { return !Game().IsScenePlaying(); }));
    EXPECT_FALSE(harness->Visible("story_scene"));
    EXPECT_NE(Game().GetMusicPlayer().getCurrentTrack(), "storyline.ogg");
}

TEST_F(StoryAndCreditsTest, ASceneWithoutPagesIsLoggedAndTheGameGoesOn) {
    Write("nowhere");
    BeginWithProfile("Mara", false);
    StartGame();
    EXPECT_EQ(Game().GetSceneName(), "nowhere");
    EXPECT_FALSE(Game().IsScenePlaying());
    EXPECT_TRUE(harness->Log().has("ScenePlayer::PlayScene - scene 'nowhere' has 0 pages!"));
    EXPECT_FALSE(harness->Visible("story_scene"));
    EXPECT_EQ(Game().GetMode(), GameApp::MODE_MAP);
    EXPECT_TRUE(harness->Visible("game_map"));
}

// The credits from the title: screen 1, then screen 2 built from the very
// same tiles (its title is an anagram, its name line the same), then screen
// 1 again; leaving and coming back starts from the first screen.
TEST_F(StoryAndCreditsTest, CreditsRollFromTheTitle) {
    Write("");
    WriteCredits();
    BeginWithProfile("Mara", false);
    ASSERT_TRUE(harness->Click("btn_credits"));
    EXPECT_TRUE(Game().IsCreditsShowing());
    EXPECT_FALSE(harness->Visible("title_screen"));
    EXPECT_TRUE(harness->Visible("credits_back"));
    ASSERT_EQ(Roll().GetScreens().size(), 2u);
    EXPECT_EQ(Roll().GetScreens()[0].specialities, std::vector<std::u16string>{u"Code"});

    std::vector<size_t> order;
    size_t heapDuringSecond = 0;
    bool wasPaused = false;
    // Records the screen index each time the roll enters PAUSE, stopping after three entries or
    // 2000 frames.
    for (int i = 0; i < 2000 && order.size() < 3; ++i) {
        harness->Step();
        const bool paused = Roll().GetRollState() == CreditsRoll::PAUSE;
        if (paused && !wasPaused)
            order.push_back(Roll().GetScreenIndex());
        // With exactly one pause recorded and the roll not paused, the move from screen 0 to
        // screen 1 is under way. The largest count of T tiles on the heap is tracked during that
        // move.
        if (order.size() == 1 && !paused)
            heapDuringSecond = std::max(heapDuringSecond, Roll().GetHeap().CountOf(u'T'));
        wasPaused = paused;
    }
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 0}));
    EXPECT_EQ(heapDuringSecond, 0u); // the T went straight from TIDE into EDIT

    // As drawn: the background, a tile of the title with its black letter.
    EXPECT_EQ(harness->Pixel(60, 560), kCreditsBackground & 0xFFFFFFu);
    // The first letter slot of the first line; its destination is where its tile is drawn, and
    // (x+3, y+24) is a point inside that tile.
    const CLetter& first = Roll().GetLines()[0]->GetSlots().front().letter;
    int32_t x, y;
    first.GetDestination(x, y);
    EXPECT_EQ(harness->Pixel(x + 3, y + 24), 0xEFE3C8u);

    ASSERT_TRUE(harness->Click("credits_back"));
    EXPECT_FALSE(Game().IsCreditsShowing());
    EXPECT_TRUE(harness->Visible("title_screen"));
    harness->Steps(10);
    ASSERT_TRUE(harness->Click("btn_credits"));
    // Opening the credits again starts over: screen 0, the BUILD state, and no lines kept from the
    // last run.
    EXPECT_EQ(Roll().GetScreenIndex(), 0u);
    EXPECT_EQ(Roll().GetRollState(), CreditsRoll::BUILD);
    EXPECT_TRUE(Roll().GetPreviousLines().empty());
}

} // namespace

// One box at a time, over its own screen: a message put up while a story
// scene plays waits for its end.
TEST_F(StoryAndCreditsTest, AMessageBoxWaitsForTheStorySceneOnShow) {
    Write("arrival");
    BeginWithProfile("Mara", false);
    StartGame();
    ASSERT_TRUE(Game().IsScenePlaying());
    ASSERT_TRUE(Settled());
    // ShowMessageBox succeeds and queues the box as front even though the scene keeps it off
    // screen.
    ASSERT_TRUE(Game().ShowMessageBox("msgbox_text", GameApp::ACTION_NONE, "", nullptr, nullptr));
    harness->Step();
    EXPECT_EQ(FrontBox(), "msgbox_text");
    EXPECT_FALSE(harness->Visible("msgbox_text")) << "not over the story page";
    ASSERT_TRUE(harness->Click("skip"));
    ASSERT_TRUE(StepUntil([&] { return !Game().IsScenePlaying(); }));
    // One more frame after the scene ends is needed before the waiting box is drawn.
    harness->Step();
    EXPECT_TRUE(harness->Visible("msgbox_text")) << "on the screen it belongs to";

    ASSERT_TRUE(CloseBox());
}
