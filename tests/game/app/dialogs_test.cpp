/*
 * End-to-end tests of the game's dialogs, run through the GameTest harness. Each test creates a
 * profile, then clicks named widgets and steps frames. The tests cover the options dialog (slider
 * volumes previewed, cancelled or applied, and saved into the profiles record), help pages chosen
 * by level and room, and the message box queue. They also check a box's computed layout, how
 * survey addresses are checked and handed to the desktop opener, and the card flip's width and
 * side. DialogsTest adds helpers that read live volumes, drag slider thumbs, and load a
 * chapter-two game.
 */
#include "app_test_support.h"

#include "game/scenes/card_room.h"
#include "game/scenes/evidence_room.h"
#include "mirel/gui/gui_slider.h"
#include "mirel/gui/gui_staticimage.h"
#include "mirel/gui/gui_statictext.h"
#include "mirel/gui/gui_widget.h"
#include "mirel/platform/system/a_openurl.h"
#include "mirel/sound/a_sound.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace gametest;

namespace {

class DialogsTest : public GameTest {
protected:
    // The sound volume as the game applies it, read as the master volume of the "room_clear"
    // sound.
    float SoundVolume() { return Game().GetSoundManager()->getSound("room_clear")->getMasterVolume(); }
    float MusicVolume() {
        // The music volume as the player applies it, read as the volume of the menu_theme.ogg
        // track.
        aMusicPlayer& music = Game().GetMusicPlayer();
        return music.getTrackVolume(music.findTrack("menu_theme.ogg"));
    }
    // Drags the slider's thumb by dx pixels.
    void DragThumb(const std::string& slider, int32_t dx) {
        // The slider's thumb is its "_auto_thumb" child. The drag starts at the thumb's centre and
        // moves only sideways, so a negative dx lowers the value. From 0.75, -140 ends below 0.5.
        GUI::Widget* thumb = harness->Find(slider + "_auto_thumb");
        ASSERT_NE(thumb, nullptr);
        const int32_t x = thumb->GetAbsoluteX() + thumb->GetWidth() / 2;
        const int32_t y = thumb->GetAbsoluteY() + thumb->GetHeight() / 2;
        harness->Drag(x, y, x + dx, y);
    }
    // A new game in chapter 2 (one room, the notebook open), its greeting closed.
    void StartChapterTwo() {
        // Level two's data is written before the new game starts. The globals then force level 2
        // of 2, and LoadLevel reloads with them. The Steps around CloseBox let the greeting show,
        // then let its closing take effect.
        data->WriteLevel(2, 600, 3, 2, {"harbour"});
        StartGame();
        g_currentSettings.level = 2;
        g_levelCount = 2;
        Game().LoadLevel(true, false, std::string());
        harness->Step();
        CloseBox();
        harness->Step();
    }
    float Position(const std::string& slider) {
        // The slider's value, which the tests compare directly with the volumes (0.75 for sound
        // and 0.5 for music at first).
        return static_cast<GUI::Slider*>(harness->Find(slider))->m_position;
    }
    // The visible help page and next-page button, by index (-1: none).
    int VisibleChild(const std::string& parent) {
        // Returns the index of the one visible child, or -1. A second visible child fails the test
        // but is still returned.
        GUI::Widget* w = harness->Find(parent);
        int shown = -1;
        for (size_t i = 0; i < w->GetChildCount(); ++i) {
            if (w->GetChildren()[i]->IsVisible(true)) {
                EXPECT_EQ(shown, -1) << "two visible in " << parent;
                shown = int(i);
            }
        }
        return shown;
    }
};

} // namespace

TEST_F(DialogsTest, OptionsApplyKeepsTheNewVolumesAndCancelRestoresTheOldOnes) {
    BeginWithProfile();
    ASSERT_TRUE(harness->Click("btn_options"));
    ASSERT_TRUE(harness->Visible("options"));
    // The starting values are 0.75 for sound and 0.5 for music, and both check marks are on.
    EXPECT_FLOAT_EQ(Position("sound_vol"), 0.75f);
    EXPECT_FLOAT_EQ(Position("music_vol"), 0.5f);
    EXPECT_TRUE(harness->Find("fullscreen_auto_check")->IsVisible(true));
    EXPECT_TRUE(harness->Find("show_tips_auto_check")->IsVisible(true));

    // Moving the sliders previews the volumes; cancel undoes them.
    DragThumb("sound_vol", -140);
    DragThumb("music_vol", 100);
    EXPECT_LT(Position("sound_vol"), 0.5f);
    EXPECT_NEAR(SoundVolume(), Position("sound_vol"), 1e-6f);
    EXPECT_NEAR(MusicVolume(), Position("music_vol"), 1e-6f);
    ASSERT_TRUE(harness->Click("show_tips"));
    EXPECT_FALSE(harness->Find("show_tips_auto_check")->IsVisible(true));
    ASSERT_TRUE(harness->Click("btn_cancel"));
    EXPECT_FALSE(harness->Visible("options"));
    EXPECT_FLOAT_EQ(SoundVolume(), 0.75f);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.5f);
    // The show_tips click was cancelled too, so the setting stays 1.
    EXPECT_EQ(g_currentSettings.showTips, 1);

    // Again, and apply: the settings take the new values and are saved.
    ASSERT_TRUE(harness->Click("btn_options"));
    EXPECT_FLOAT_EQ(Position("sound_vol"), 0.75f) << "the dialog shows the settings again";
    DragThumb("sound_vol", -140);
    const float chosen = Position("sound_vol");
    ASSERT_TRUE(harness->Click("show_tips"));
    ASSERT_TRUE(harness->Click("btn_apply"));
    EXPECT_FLOAT_EQ(g_currentSettings.soundVolume, chosen);
    EXPECT_FLOAT_EQ(SoundVolume(), chosen);
    EXPECT_EQ(g_currentSettings.showTips, 0);
    RecordProbe profiles("<profiles>");
    profiles.bytes = ReadRecord(harness->UserDir() + "en_profiles.dat", "<profiles>");
    ASSERT_GE(profiles.bytes.size(), 9u);
    float saved = 0.0f;
    // The record is little-endian. "Mara" takes bytes 0–3 and its 0 byte is byte 4, so the
    // volume's float bits are bytes 5–8. The size check above ensures those bytes exist.
    const uint32_t bits = profiles.U32(5); // after "Mara" and its 0 byte
    std::memcpy(&saved, &bits, sizeof saved);
    EXPECT_FLOAT_EQ(saved, chosen);
}

TEST_F(DialogsTest, HelpPagesDependOnTheLevelAndTheRoom) {
    BeginWithProfile();
    // On the title (and in level 1): pages 0 and 2.
    ASSERT_TRUE(harness->Click("btn_help"));
    // On the title the help list is {0, 2}. The first page shows, with next-button index 2.
    EXPECT_EQ(Game().GetHelpPages(), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(VisibleChild("pages"), 0);
    EXPECT_EQ(VisibleChild("buttons"), 2);
    ASSERT_TRUE(harness->Click("help_next2"));
    EXPECT_EQ(VisibleChild("pages"), 2);
    EXPECT_EQ(VisibleChild("buttons"), 0);
    EXPECT_TRUE(Game().IsPopupActive());
    ASSERT_TRUE(harness->Click("ok"));
    EXPECT_FALSE(harness->Visible("gamehelp"));
    EXPECT_FALSE(Game().IsPopupActive());

    // From level 2 on, in the evidence room: page 1 as well, opened on it.
    StartChapterTwo();
    CloseTip(); // the evidence room's introduction
    ASSERT_TRUE(harness->Click("btn_evidroom"));
    ASSERT_EQ(Game().GetCurrentRoom(), Game().GetEvidenceRoom());
    // The first visit opens the help itself, one box at a time: first the
    // empty notebook's message, then, when it is closed, the help.
    EXPECT_EQ(FrontBox(), "msgbox_text");
    EXPECT_FALSE(harness->Visible("gamehelp"));
    ASSERT_TRUE(CloseBox());
    harness->Step();
    EXPECT_TRUE(harness->Visible("gamehelp"));
    harness->Click("ok");
    harness->Step();
    EXPECT_FALSE(Game().IsPopupActive());
    Game().ShowGameHelp();
    EXPECT_EQ(Game().GetHelpPages(), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(VisibleChild("pages"), 1);
    EXPECT_EQ(VisibleChild("buttons"), 0);
    harness->Click("ok");
    // In the clue-card room it opens on the second entry, page 2.
    ASSERT_TRUE(harness->Click("btn_cardroom"));
    // The rooms' own notes ("no cards yet" and the like) are closed first:
    // a box over the menu would take the click meant for its help button.
    for (int i = 0; i < 5 && CloseBox(); ++i) {
    }
    ASSERT_TRUE(harness->Click("btn_menu"));
    ASSERT_TRUE(harness->Click("help"));
    EXPECT_EQ(VisibleChild("pages"), 2);
    EXPECT_EQ(VisibleChild("buttons"), 1);
}

// A note stays until the player closes it, also when the player goes to
// another room under it: the notebook's comment stays over the clue cards,
// whose own note waits behind it.
TEST_F(DialogsTest, ANoteStaysUntilItIsClosed) {
    BeginWithProfile();
    StartChapterTwo();
    CloseTip();
    ASSERT_TRUE(harness->Click("btn_evidroom"));
    ASSERT_EQ(Game().GetCurrentRoom(), Game().GetEvidenceRoom());
    harness->Click("ok");
    harness->Step();
    for (int i = 0; i < 5 && CloseBox(); ++i) {
    }
    // The comment is queued over the evidence room, then the player moves to the card room while
    // it is still open.
    ASSERT_TRUE(Game().ShowMessageBoxText("msgbox_comment", GameApp::ACTION_NONE, u"Crane's own books.",
                                          nullptr, nullptr));
    harness->Step();
    ASSERT_TRUE(harness->Visible("msgbox_comment"));
    ASSERT_TRUE(harness->Click("btn_cardroom"));
    harness->Step();
    ASSERT_EQ(Game().GetCurrentRoom(), Game().GetCardRoom());
    EXPECT_TRUE(harness->Visible("msgbox_comment"));
    EXPECT_EQ(FrontBox(), "msgbox_comment");
    ASSERT_TRUE(CloseBox());
    harness->Step();
    // The card room's note had waited behind the comment and comes forward only when the comment
    // closes.
    EXPECT_EQ(FrontBox(), "msgbox_text") << "the clue-card room's own note";
}

TEST_F(DialogsTest, TheQueueShowsOneBoxAtATimeAndRunsTheLastActionOnce) {
    NewGameOnMap();
    EnterRoom("harbour");
    GameApp& game = Game();
    // Two room-complete boxes: both queued, only the last action runs, once.
    ASSERT_TRUE(
        game.ShowMessageBox("msgbox_roomclear", GameApp::ACTION_ROOM_COMPLETED, "", nullptr, nullptr));
    ASSERT_TRUE(game.ShowMessageBox("msgbox_text", GameApp::ACTION_ROOM_COMPLETED, "card_room_empty", nullptr,
                                    nullptr));
    EXPECT_EQ(game.GetMessageBoxes().size(), 2u);
    EXPECT_TRUE(harness->Visible("msgbox_roomclear"));
    EXPECT_FALSE(harness->Visible("msgbox_text"));
    ASSERT_TRUE(CloseBox());
    EXPECT_EQ(FrontBox(), "msgbox_text");
    // The room-completed action runs once, after the second close empties the queue, which moves
    // the game to the map.
    EXPECT_EQ(game.GetMode(), GameApp::MODE_ROOM) << "no action before the queue is empty";
    ASSERT_TRUE(CloseBox());
    EXPECT_EQ(game.GetMode(), GameApp::MODE_MAP);

    // A time-over box is accepted behind another and its action wins; from
    // then on further boxes are refused.
    EnterRoom("harbour");
    ASSERT_TRUE(
        game.ShowMessageBox("msgbox_text", GameApp::ACTION_NONE, "card_room_empty", nullptr, nullptr));
    ASSERT_TRUE(
        game.ShowMessageBoxText("msgbox_timeover", GameApp::ACTION_RESTART_LEVEL, u"", nullptr, nullptr));
    // The time-over box is accepted behind the open box, and its restart action replaces the
    // queue's action at once.
    EXPECT_EQ(game.GetMessageBoxAction(), uint32_t(GameApp::ACTION_RESTART_LEVEL));
    EXPECT_FALSE(
        game.ShowMessageBox("msgbox_roomclear", GameApp::ACTION_ROOM_COMPLETED, "", nullptr, nullptr));
    EXPECT_EQ(game.GetMessageBoxes().size(), 2u);
    CloseBox();
    CloseBox();
    // The restart ran once for both closes, so the time-over count is 1.
    EXPECT_EQ(g_currentSettings.timeOverCount, 1u);

    // A box the layout lacks, or a widget that is no picture, is refused.
    EXPECT_FALSE(game.ShowMessageBox("msgbox_nowhere", GameApp::ACTION_NONE, "", nullptr, nullptr));
    EXPECT_TRUE(harness->Log().has("ERROR! Message box 'msgbox_nowhere' not found or must be StaticImage"));
    // "user_name" exists in the layout but is not a StaticImage, so it is refused like the missing
    // box. No box is left queued.
    EXPECT_FALSE(game.ShowMessageBox("user_name", GameApp::ACTION_NONE, "", nullptr, nullptr));
    EXPECT_TRUE(game.GetMessageBoxes().empty());
}

TEST_F(DialogsTest, ABoxLaysOutItsPictureTextAndBottom) {
    NewGameOnMap();
    // The clue box is laid out anew on each show from the picture, the text, and the bottom's Tag.
    auto* box = static_cast<GUI::StaticImage*>(harness->Find("msgbox_clue"));
    GUI::Widget* image = box->FindChild("image");
    auto* text = static_cast<GUI::StaticText*>(box->FindChild("text"));
    GUI::Widget* bottom = box->FindChild("bottom");
    aImage picture;
    picture.createEmpty(80, 40);

    struct Case {
        // The bottom's Tag is the step to which the space above the bottom is rounded. A Tag of 0
        // adds no space.
        int32_t step; // the bottom's Tag
    } cases[] = {{8}, {0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The Tag is set between Begin and End of the property fill.
        bottom->BeginFillProperties();
        bottom->Set("Tag", std::to_string(c.step));
        bottom->EndFillProperties();
        ASSERT_TRUE(
            Game().ShowMessageBoxText("msgbox_clue", GameApp::ACTION_NONE, u"A clue!", &picture, nullptr));
        // The picture is 80 wide in the 300-wide box, so it is centred at x = (300 − 80) / 2 =
        // 110.
        EXPECT_EQ(image->GetAreaRect(), aRect(110, 20, 80, 40)) << "centred, sized to the picture";
        EXPECT_EQ(text->GetAreaRect().y, 20 + 40 + 6) << "below the picture by the text's Tag";
        EXPECT_EQ(text->GetText(), u"A clue!");
        const int32_t c0 = text->GetAreaRect().y + int32_t(text->GetTextHeight());
        // The extra space is the remainder of (500 − 60 − c0) divided by the step. For c0 = 90 and
        // step 8: 350 % 8 = 6, so the bottom goes to 96. The box height is then 126 and its y is
        // −78.
        const uint32_t rest = c.step == 0 ? 0u : uint32_t(500 - 60 - c0) % uint32_t(c.step);
        const int32_t bottomY = c0 + int32_t(rest);
        EXPECT_EQ(bottom->GetAreaRect().y, bottomY);
        EXPECT_EQ(box->GetHeight(), bottomY + 30);
        EXPECT_EQ(box->GetImageRect(), aRect(0, 0, 300, int16_t(bottomY + 30)));
        EXPECT_EQ(box->GetAreaRect().y, -((bottomY + 60) / 2));
        EXPECT_TRUE(box->IsVisible(true));
        CloseBox();
    }
}

TEST_F(DialogsTest, TheSurveyOpensOnlyWebAddressesWithoutAShell) {
    // A stand-in for the desktop's opener records what it was given.
    const std::string bin = root + "bin/";
    // A script named after a_webOpenerProgram() goes first on PATH. It writes the one argument it
    // receives into opened.txt.
    std::filesystem::create_directories(bin);
    WriteText(bin + a_webOpenerProgram(), "#!/bin/sh\nprintf '%s' \"$1\" > \"" + root + "opened.txt\"\n");
    std::filesystem::permissions(bin + a_webOpenerProgram(), std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);

    // The address carries $(...) and backquote commands, which would create "pwned" if a shell
    // ever read it.
    const std::string url =
        "https://example.org/survey?a=1&b=$(touch " + root + "pwned)`touch " + root + "pwned`";
    data->WriteShell();
    data->WriteSettings("en", url);
    Begin(false);
    harness->TypeText("Mara");
    harness->Click("btn_ok");
    ASSERT_TRUE(harness->Click("survey"));
    // Waits up to 200 × 10 ms for the opener. After PATH is restored, it waits another 50 ms so
    // that a late-created "pwned" would still be caught.
    for (int i = 0; i < 200 && !std::filesystem::exists(root + "opened.txt"); ++i)
        usleep(10000);
    setenv("PATH", path.c_str(), 1);
    usleep(50000);
    const Bytes opened = ReadBytes(root + "opened.txt");
    EXPECT_EQ(std::string(opened.begin(), opened.end()), url);
    EXPECT_FALSE(std::filesystem::exists(root + "pwned"));

    struct Case {
        const char* url;
        bool web;
    } cases[] = {{"https://example.org/", true}, {"HTTP://example.org", true},   {"http://", false},
                 {"file:///etc/passwd", false},  {"javascript:alert(1)", false}, {"", false},
                 {"-https://x", false},          {"https://a\nb", false}};
    for (const Case& c : cases)
        EXPECT_EQ(a_isWebAddress(c.url), c.web) << c.url;
    EXPECT_FALSE(a_openWebPage("file:///etc/passwd"));
}

TEST_F(DialogsTest, ASurveyAddressThatIsNoWebPageIsRefusedWithALogLine) {
    data->WriteShell();
    data->WriteSettings("en", "file:///etc/passwd");
    Begin(false);
    harness->TypeText("Mara");
    harness->Click("btn_ok");
    ASSERT_TRUE(harness->Click("survey"));
    // The refused address is logged with the address itself and nothing is opened.
    EXPECT_TRUE(harness->Log().has("GameApp::OnSurvey - survey address 'file:///etc/passwd' is not an "
                                   "http:// or https:// address, not opened"));
}

// From the cases: the full width of 100 at angle 0, and 50 at each odd quarter turn. The width is
// near 0 just past a quarter turn. The back faces between one and three quarter turns, and angles
// beyond a full turn wrap around.
TEST(CardFlip, ScalesTheWidthAndTellsWhichSideFaces) {
    constexpr float kPi = 3.14159265f;
    struct Case {
        float angle;
        float width;
        bool back;
    } cases[] = {{0.0f, 100.0f, false},          {kPi / 4, 50.0f, false},
                 {3 * kPi / 4, 50.0f, true},     {5 * kPi / 4, 50.0f, true},
                 {7 * kPi / 4, 50.0f, false},    {2 * kPi + kPi / 4, 50.0f, false},
                 {kPi / 2 + 0.0001f, 0.0f, true}};
    for (const Case& c : cases) {
        float width = 100.0f;
        EXPECT_EQ(CardFlipScale(width, c.angle), c.back) << c.angle;
        // The tolerance of 0.02 covers rounding in the width.
        EXPECT_NEAR(width, c.width, 0.02f) << c.angle;
    }
}
