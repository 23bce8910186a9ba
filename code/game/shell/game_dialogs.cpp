// The GUI wiring of the main layout, the queue of named message boxes with
// their follow-up actions, the options dialog, the in-game menu with its
// save-and-leave confirmation, the game help and the title-screen buttons.

#include "game/shell/game_app.h"

#include "game/bonus/bonus_room.h"
#include "game/room.h"
#include "game/scenes/card_popup.h"
#include "game/scenes/card_room.h"
#include "game/scenes/evidence_room.h"
#include "game/tip_manager.h"
#include "game/widgets/hint_button.h"
#include "game/widgets/panel_button.h"
#include "game/widgets/room_button.h"
#include "mirel/base/a_log.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gfx/a_imagemanager.h"
#include "mirel/gui/gui_draw.h"
#include "mirel/gui/gui_server.h"
#include "mirel/gui/gui_slider.h"
#include "mirel/gui/gui_staticimage.h"
#include "mirel/gui/gui_statictext.h"
#include "mirel/gui/gui_widget.h"
#include "mirel/locale/a_localeserver.h"
#include "mirel/platform/system/a_openurl.h"
#include "mirel/sound/a_sound.h"

#include <memory>

namespace {

// The message boxes of the layout; each closes by its child "close".
constexpr const char* kMessageBoxes[] = {
    "msgbox_container_error", "msgbox_cheater_warning", "msgbox_clue",     "msgbox_clue_large",
    "msgbox_comment",         "msgbox_comment_large",   "msgbox_text",     "msgbox_image",
    "msgbox_roomclear",       "msgbox_completed",       "msgbox_timeover", "msgbox_suspect_bio",
    "msgbox_Quillby",         "msgbox_clue_card",
};
// The one message box that closes through OnClueCardBoxClose rather than OnMessageBoxClose;
// InitGui also makes it the card popup window, and ShowPendingClueCard queues it by this name.
constexpr const char* kClueCardBox = "msgbox_clue_card";

// Every hint button of the layout counts the game's hints.
void giveHintButtons(GUI::Widget* widget, GameServices* game) {
    if (!widget)
        return;
    // The walk goes depth first over the whole tree, and a hint button's own children are still
    // visited.
    if (auto* hint = dynamic_cast<HintButton*>(widget))
        hint->SetGame(game);
    for (GUI::Widget* child : widget->GetChildren())
        giveHintButtons(child, game);
}

// A queued box with an action whose low byte is this or more refuses others.
constexpr uint32_t kBlockingAction = 128;
// The veil over the map while a message box shows.
constexpr uint32_t kMapVeilColour = 0x90000000u;
// ShowHelpPage touches at most this many children of "pages" and of "buttons"; any later children
// keep their visibility.
constexpr size_t kHelpPageCount = 3;

// Returns null when the arguments are not widget arguments, so every handler that uses it checks
// the result.
GUI::Widget* widgetOf(const GUI::EventArgs& args) {
    const auto* e = dynamic_cast<const GUI::WidgetEventArgs*>(&args);
    return e ? e->widget : nullptr;
}

// A null parent gives null, so lookups on widgets that may be absent from the layout stay null
// instead of dereferencing.
GUI::Widget* childOf(GUI::Widget* parent, const std::string& name) {
    return parent ? parent->FindChild(name) : nullptr;
}

void setVisible(GUI::Widget* widget, bool visible) {
    if (widget)
        widget->SetVisible(visible);
}

// The widget is moved to the front before it is shown, so it appears above its siblings.
void raiseAndShow(GUI::Widget* widget) {
    if (!widget)
        return;
    widget->MoveToFront();
    widget->SetVisible(true);
}

// The tag is written as a decimal string inside a property fill. The game help keeps its position
// in m_helpPages here.
void setTag(GUI::Widget* widget, int32_t tag) {
    widget->BeginFillProperties();
    widget->Set("Tag", std::to_string(tag));
    widget->EndFillProperties();
}

// InitGui sets this on a widget before subscribing to its begin-render or end-render event.
void setNotifyRender(GUI::Widget* widget) {
    widget->BeginFillProperties();
    widget->Set("NotifyRender", "1");
    widget->EndFillProperties();
}

// Gives 0 for a null or non-slider widget, so a missing volume slider is read as volume 0 when the
// options are applied.
float sliderPosition(GUI::Widget* widget) {
    auto* slider = dynamic_cast<GUI::Slider*>(widget);
    return slider ? slider->m_position : 0.0f;
}

// Does nothing for a null or non-slider widget.
void setSliderPosition(GUI::Widget* widget, float value) {
    if (auto* slider = dynamic_cast<GUI::Slider*>(widget))
        slider->SetSliderPosition(value);
}

// The rendered height of a text widget (its own height for other widgets).
float textHeightOf(GUI::Widget* widget) {
    if (auto* text = dynamic_cast<GUI::StaticText*>(widget))
        return text->GetTextHeight();
    // The fallback dereferences the widget; DisplayMessageBox calls this only after it has found
    // its "text" child.
    return float(widget->GetHeight());
}

} // namespace

// Searches the whole tree under the root, and gives null until InitGui has stored a root.
GUI::Widget* GameApp::FindWidget(const std::string& name) const {
    return m_root ? m_root->FindChild(name, true) : nullptr;
}

// A null widget is skipped without a log, so absent children do not stop the wiring. The binder is
// handed to the widget as a unique_ptr.
void GameApp::Subscribe(GUI::Widget* widget, const std::string& event,
                        bool (GameApp::*handler)(const GUI::EventArgs&)) {
    if (widget)
        widget->SubscribeEvent(event, std::make_unique<GUI::_memberBinder<GameApp>>(this, handler));
}

// Must run after the GUI server has a root widget. It stores the widgets used every frame, wires
// all handlers, and calls InitializeWidgets only after every subscription is in place.
void GameApp::InitGui() {
    m_root = m_guiServer->GetRootWidget();
    if (!m_root)
        return;
    // Only lookups made through this lambda log a missing widget; message boxes and children found
    // with FindChild or childOf are skipped without a log.
    auto find = [this](const std::string& name) {
        GUI::Widget* w = FindWidget(name);
        if (!w)
            a_log("GameApp::InitGui - widget '%s' not found", name.c_str());
        return w;
    };
    m_titleScreenWidget = find("title_screen");
    m_panel = find("panel");
    m_gameMap = find("game_map");
    m_infoMap = find("info_map");
    m_creditsBack = find("credits_back");

    Subscribe(m_creditsBack, GUI::Widget::EventClick, &GameApp::OnCreditsBack);
    Subscribe(m_panel, GUI::Widget::EventShow, &GameApp::OnPanelShow);
    Subscribe(childOf(m_panel, "clock"), GUI::Widget::EventClick, &GameApp::OnClockClick);
    // The clock face is drawn by DrawClock when this text begins to render, and UpdateLevelClock
    // writes its digits.
    m_clockText = childOf(m_panel, "clock_text");
    if (m_clockText) {
        setNotifyRender(m_clockText);
        Subscribe(m_clockText, GUI::Widget::EventBeginRender, &GameApp::DrawClock);
    }

    for (const char* name : kMessageBoxes) {
        GUI::Widget* box = FindWidget(name);
        if (!box)
            continue;
        // Compared by contents, so the box's name in the array only has to match kClueCardBox as
        // text.
        const bool clueCard = std::string(name) == kClueCardBox;
        Subscribe(box->FindChild("close", true), GUI::Widget::EventClick,
                  clueCard ? &GameApp::OnClueCardBoxClose : &GameApp::OnMessageBoxClose);
        if (clueCard) {
            SetCardPopupWindow(box);
            Subscribe(box, GUI::Widget::EventShow, &GameApp::OnClueCardBoxShow);
        }
    }

    if (m_titleScreenWidget) {
        GUI::Widget* t = m_titleScreenWidget;
        Subscribe(t->FindChild("change_profile"), GUI::Widget::EventClick, &GameApp::OnChangeProfile);
        Subscribe(t->FindChild("btn_start"), GUI::Widget::EventClick, &GameApp::OnStart);
        Subscribe(t->FindChild("btn_help"), GUI::Widget::EventClick, &GameApp::OnHelp);
        Subscribe(t->FindChild("btn_options"), GUI::Widget::EventClick, &GameApp::OnOptions);
        Subscribe(t->FindChild("btn_quit"), GUI::Widget::EventClick, &GameApp::OnQuit);
        Subscribe(t->FindChild("btn_credits"), GUI::Widget::EventClick, &GameApp::OnCredits);
        Subscribe(t->FindChild("survey"), GUI::Widget::EventClick, &GameApp::OnSurvey);
    }

    // Rebuilt on every call from the map's direct children that are RoomButtons.
    // ACTION_FIRST_MAP_VISIT later flashes the enabled ones.
    m_mapButtons.clear();
    if (m_gameMap) {
        for (GUI::Widget* child : m_gameMap->GetChildren()) {
            auto* button = dynamic_cast<RoomButton*>(child);
            if (!button)
                continue;
            // OnHandled only returns true, so these mouse events are marked handled with no other
            // effect.
            Subscribe(button, GUI::Widget::EventMouseEnter, &GameApp::OnHandled);
            Subscribe(button, GUI::Widget::EventMouseLeave, &GameApp::OnHandled);
            Subscribe(button, GUI::Widget::EventClick, &GameApp::OnMapButtonClick);
            m_mapButtons.push_back(button);
        }
        // OnMapEndRender draws the veil over the map after the map has rendered.
        setNotifyRender(m_gameMap);
        Subscribe(m_gameMap, GUI::Widget::EventEndRender, &GameApp::OnMapEndRender);
        Subscribe(m_gameMap, GUI::Widget::EventShow, &GameApp::OnHandled);
    }

    if (m_panel) {
        Subscribe(m_panel->FindChild("btn_cardroom"), GUI::Widget::EventClick, &GameApp::OnCardRoomButton);
        Subscribe(m_panel->FindChild("btn_evidroom"), GUI::Widget::EventClick,
                  &GameApp::OnEvidenceRoomButton);
        // Both back variants share one handler, which goes to m_returnRoom or to the map.
        Subscribe(m_panel->FindChild("btn_cardroom_b"), GUI::Widget::EventClick, &GameApp::OnBackButton);
        Subscribe(m_panel->FindChild("btn_evidroom_b"), GUI::Widget::EventClick, &GameApp::OnBackButton);
        Subscribe(m_panel->FindChild("btn_map"), GUI::Widget::EventClick, &GameApp::OnMapButton);
        Subscribe(m_panel->FindChild("btn_menu"), GUI::Widget::EventClick, &GameApp::OnMenuButton);
        Subscribe(m_panel->FindChild("btn_hint"), GUI::Widget::EventClick, &GameApp::OnHintButton);
    }
    // Runs over the whole tree, so hint buttons outside the panel also get the game.
    giveHintButtons(m_root, this);

    if (GUI::Widget* options = find("options")) {
        Subscribe(options, GUI::Widget::EventShow, &GameApp::OnOptionsShow);
        Subscribe(options->FindChild("btn_apply", true), GUI::Widget::EventClick, &GameApp::OnOptionsApply);
        Subscribe(options->FindChild("btn_cancel", true), GUI::Widget::EventClick, &GameApp::OnOptionsCancel);
        Subscribe(options->FindChild("fullscreen", true), GUI::Widget::EventClick,
                  &GameApp::OnToggleFullscreen);
        Subscribe(options->FindChild("show_tips", true), GUI::Widget::EventClick, &GameApp::OnToggleShowTips);
        // The music slider reacts to position changes only. The sound slider also plays a sample
        // when the thumb is released, so the new level can be heard.
        Subscribe(options->FindChild("music_vol", true), GUI::Slider::EventPositionChanged,
                  &GameApp::OnMusicVolume);
        GUI::Widget* sound = options->FindChild("sound_vol", true);
        Subscribe(sound, GUI::Slider::EventPositionChanged, &GameApp::OnSoundVolume);
        Subscribe(sound, GUI::Slider::EventThumbTrackFinished, &GameApp::OnSoundVolumeDone);
    }

    if (GUI::Widget* menu = find("ingame_menu")) {
        Subscribe(menu->FindChild("options", true), GUI::Widget::EventClick, &GameApp::OnOptions);
        Subscribe(menu->FindChild("exit", true), GUI::Widget::EventClick, &GameApp::OnMenuExit);
        Subscribe(menu->FindChild("help", true), GUI::Widget::EventClick, &GameApp::OnHelp);
        Subscribe(menu->FindChild("map", true), GUI::Widget::EventClick, &GameApp::OnMenuMap);
        Subscribe(menu->FindChild("resume", true), GUI::Widget::EventClick, &GameApp::OnMenuResume);
    }

    if (GUI::Widget* confirm = find("confirm_save_exit")) {
        Subscribe(confirm->FindChild("btn_yes", true), GUI::Widget::EventClick, &GameApp::OnConfirmSaveExit);
        // Both answers go to one handler, which tells them apart by the button's Tag: 0 only
        // closes the dialog.
        Subscribe(confirm->FindChild("btn_no", true), GUI::Widget::EventClick, &GameApp::OnConfirmSaveExit);
    }

    m_gameHelp = find("gamehelp");
    if (m_gameHelp) {
        Subscribe(m_gameHelp->FindChild("ok"), GUI::Widget::EventClick, &GameApp::OnHelpOk);
        if (GUI::Widget* buttons = m_gameHelp->FindChild("buttons")) {
            // Every page button advances by one position, whichever button is clicked.
            for (GUI::Widget* button : buttons->GetChildren())
                Subscribe(button, GUI::Widget::EventClick, &GameApp::OnHelpTurn);
        }
    }

    m_guiServer->InitializeWidgets();
}

// ---- message boxes ----

bool GameApp::ShowMessageBoxText(const std::string& name, uint32_t action, const std::u16string& text,
                                 aImage* picture, aSound* sound) {
    // The box must be a StaticImage, because DisplayMessageBox crops and resizes its background
    // image. On failure nothing is queued and false is returned.
    auto* box = dynamic_cast<GUI::StaticImage*>(FindWidget(name));
    if (!box) {
        a_log("ERROR! Message box '%s' not found or must be StaticImage", name.c_str());
        return false;
    }
    // m_messageBoxAction belongs to the last box queued. If its low byte is 128 or more, no other
    // box can join a non-empty queue: 0x85 (133) and 0x180 (0x80) block, while 0x17F (127) does
    // not.
    if (!m_messageBoxes.empty() && (m_messageBoxAction & 0xFFu) >= kBlockingAction)
        return false;
    // Each accepted box overwrites the action, so only the action of the last box queued runs when
    // the queue drains.
    m_messageBoxAction = action;
    m_messageBoxes.push_back(MessageBoxEntry{box, text, sound, picture});
    // Only the first box of the queue is displayed here; the others wait until CloseMessageBox
    // pops the one before them.
    if (m_messageBoxes.size() == 1)
        DisplayMessageBox(m_messageBoxes.front());
    return true;
}

bool GameApp::ShowMessageBox(const std::string& name, uint32_t action, const std::string& localeKey,
                             aImage* picture, aSound* sound) {
    // An empty key or a missing locale server gives empty text, and DisplayMessageBox then leaves
    // the box's text widget untouched.
    const std::u16string text =
        localeKey.empty() || !m_localeServer ? std::u16string() : m_localeServer->getString(localeKey);
    return ShowMessageBoxText(name, action, text, picture, sound);
}

void GameApp::DisplayMessageBox(const MessageBoxEntry& entry) {
    GUI::StaticImage* box = entry.box;
    // One box at a time, over its own screen: not over a story page.
    if (IsScenePlaying()) {
        box->SetVisible(false);
        m_boxWaitsForScene = true;
        return;
    }
    m_boxWaitsForScene = false;
    GUI::Widget* image = box->FindChild("image");
    GUI::Widget* text = box->FindChild("text");
    if (image && entry.picture) {
        if (auto* picture = dynamic_cast<GUI::StaticImage*>(image))
            picture->SetImage(entry.picture);
        // A non-zero box tag centres the picture at its natural size and places the text below it,
        // spaced by the text's own tag. Example: a box 400 wide and a picture 120 wide put the
        // image at x = 140.
        if (box->GetTag() != 0) {
            const int32_t w = int32_t(entry.picture->getWidth());
            const int32_t h = int32_t(entry.picture->getHeight());
            image->SetAreaRect(int16_t((box->GetWidth() - w) / 2), image->GetAreaRect().y, int16_t(w),
                               int16_t(h));
            if (text)
                text->SetPosition(text->GetAreaRect().x,
                                  int16_t(image->GetAreaRect().y + image->GetHeight() + text->GetTag()));
        }
    }
    if (text && !entry.text.empty()) {
        // The height is set to 10000 first, giving the text room for any length before
        // textHeightOf measures it below.
        text->SetHeight(10000);
        text->SetText(entry.text);
    }
    GUI::Widget* bottom = box->FindChild("bottom");
    if (bottom && text) {
        // c is the bottom edge of the laid-out text.
        const int32_t c = text->GetAreaRect().y + int32_t(textHeightOf(text));
        const int32_t backgroundHeight = int32_t(box->GetImage().getHeight());
        // Example: background 500, bottom 60 and c 300 give difference 140; with a bottom tag of
        // 32 the remainder is 12, so the bottom goes to y 312.
        const uint32_t difference = uint32_t(backgroundHeight - bottom->GetHeight() - c);
        // A tile step of 0 places the bottom as if the remainder were 0.
        const uint32_t step = uint32_t(bottom->GetTag());
        const uint32_t remainder = step == 0 ? 0u : difference % step;
        bottom->SetY(int16_t(c + int32_t(remainder)));
        const int32_t bottomY = bottom->GetAreaRect().y;
        // Continuing the example, the box gets height 312 + 30 = 342, the background is cropped to
        // that height at its full width, and the box's Y becomes -(312 + 60) / 2 = -186.
        box->SetHeight(int16_t(bottomY + bottom->GetHeight() / 2));
        const aImage background = box->GetImage();
        const aRect source(0, 0, int16_t(background.getWidth()), box->GetHeight());
        box->SetImage(&background, &source);
        box->SetY(int16_t(-((bottomY + bottom->GetHeight()) / 2)));
    }
    if (entry.sound)
        entry.sound->play(false, -1.0f, -2.0f);
    // One box at a time: a tip on show would stay above the box.
    if (m_tipManager)
        m_tipManager->HideTip();
    raiseAndShow(box);
    // The cursor is reset to the default arrow while the box is up.
    m_guiServer->SetMouseCursor("default");
}

// Returns false on an empty queue. Closing a box that is not the last one only shows the next box.
// The stored action runs only when the last box closes, followed by any help that was asked for
// meanwhile.
bool GameApp::CloseMessageBox() {
    if (m_messageBoxes.empty())
        return false;
    m_messageBoxes.front().box->SetVisible(false);
    m_messageBoxes.pop_front();
    if (!m_messageBoxes.empty()) {
        DisplayMessageBox(m_messageBoxes.front());
        return true;
    }
    // Nothing is left to wait for a scene once the queue is empty.
    m_boxWaitsForScene = false;
    RunMessageBoxAction(m_messageBoxAction);
    OpenWaitingHelp();
    return true;
}

// Called every frame from update. It acts only after DisplayMessageBox held the front box back and
// the scene has finished.
void GameApp::ShowWaitingBox() {
    if (!m_boxWaitsForScene || IsScenePlaying())
        return;
    m_boxWaitsForScene = false;
    if (!m_messageBoxes.empty())
        DisplayMessageBox(m_messageBoxes.front());
}

// The flag is cleared whether or not the help opens. An action that has just queued a new box
// keeps the queue non-empty, so the help does not open in that case.
void GameApp::OpenWaitingHelp() {
    if (m_helpWaits && m_messageBoxes.empty() && m_mode != MODE_TITLE)
        ShowGameHelp();
    m_helpWaits = false;
}

// The clue card box is queued with the caller's action, so closing it runs the same action again.
// OnClueCardBoxClose clears m_pendingClueCard first, so a room-completed action runs with a card
// as popup plus box, then on close runs again and reaches ShowMap.
void GameApp::ShowPendingClueCard(uint32_t action) {
    ShowCardPopup(m_pendingClueCard);
    ShowMessageBoxText(kClueCardBox, action, std::u16string(), nullptr, m_soundGotClueCard);
}

// Runs when the last box of the queue closes, with the action of the last box queued.
void GameApp::RunMessageBoxAction(uint32_t action) {
    switch (action) {
    case ACTION_ROOM_COMPLETED:
        if (m_pendingClueCard)
            ShowPendingClueCard(ACTION_ROOM_COMPLETED);
        else
            ShowMap();
        break;
    case ACTION_GOAL_REACHED:
        if (m_pendingClueCard) {
            ShowPendingClueCard(ACTION_GOAL_REACHED);
        } else if (m_bonusRoom) {
            m_bonusRoom->SetShowTitle(true);
            GotoRoom(m_bonusRoom->GetName());
        }
        break;
    case ACTION_FIRST_MAP_VISIT:
        // Only enabled room buttons flash, which are the ones UpdateProgressCounters enabled.
        for (RoomButton* button : m_mapButtons) {
            if (button->IsEnabled())
                button->SetFlashing(true);
        }
        break;
    case ACTION_COMPLETE_LEVEL:
        CompleteLevel();
        break;
    case ACTION_RESTART_LEVEL:
        RestartLevel();
        break;
    default:
        // Any other action shows a pending card as a popup without a box and forgets it right
        // away.
        if (m_pendingClueCard) {
            ShowCardPopup(m_pendingClueCard);
            m_pendingClueCard = nullptr;
        }
        break;
    }
}

bool GameApp::OnMessageBoxClose(const GUI::EventArgs&) {
    CloseMessageBox();
    return true;
}

// The card is forgotten before CloseMessageBox, so the action that runs again on close does not
// queue the clue card box a second time.
bool GameApp::OnClueCardBoxClose(const GUI::EventArgs&) {
    m_musicPlayer.play(m_musicPlayer.getCurrentTrack(), true);
    CloseCardPopup();
    m_pendingClueCard = nullptr;
    CloseMessageBox();
    return true;
}

bool GameApp::OnClueCardBoxShow(const GUI::EventArgs&) {
    // Music is paused for as long as the clue card box is up; OnClueCardBoxClose starts the
    // current track again.
    m_musicPlayer.pause(true);
    return true;
}

// A box waiting for a scene counts as active, because it stays in the queue.
bool GameApp::IsPopupActive() const {
    return !m_messageBoxes.empty() || (m_gameHelp && m_gameHelp->IsVisible(true));
}

uint32_t GameApp::GetHintState() const {
    // With no current room this reports that no hints are available.
    return m_currentRoom ? m_currentRoom->GetHintState() : uint32_t(Room::HINT_NO_HINTS);
}

// ---- title screen ----

bool GameApp::OnHandled(const GUI::EventArgs&) {
    // Used to swallow events without any other effect.
    return true;
}

bool GameApp::OnCreditsBack(const GUI::EventArgs&) {
    setVisible(m_titleScreenWidget, true);
    // m_creditsShowing decides, in UpdateTitle and render, whether the credits or the title screen
    // run.
    m_creditsShowing = 0;
    setVisible(m_creditsBack, false);
    return true;
}

bool GameApp::OnPanelShow(const GUI::EventArgs& args) {
    if (GUI::Widget* shown = widgetOf(args))
        shown->MoveToFront();
    return true;
}

bool GameApp::OnChangeProfile(const GUI::EventArgs&) {
    // The flag is read in update, which refreshes the player name and settings once the profile
    // dialog has closed.
    m_profileRefreshPending = m_profiles.Open(false) ? 1 : 0;
    return true;
}

bool GameApp::OnStart(const GUI::EventArgs&) {
    LoadGame();
    return true;
}

bool GameApp::OnHelp(const GUI::EventArgs&) {
    ShowGameHelp();
    return true;
}

bool GameApp::OnOptions(const GUI::EventArgs&) {
    OpenOptions();
    return true;
}

bool GameApp::OnQuit(const GUI::EventArgs&) {
    // update returns kAbortCode from the next frame on.
    m_quitRequested = 1;
    return true;
}

bool GameApp::OnCredits(const GUI::EventArgs&) {
    setVisible(m_titleScreenWidget, false);
    StartCredits();
    m_creditsShowing = 1;
    setVisible(m_creditsBack, true);
    return true;
}

bool GameApp::OnSurvey(const GUI::EventArgs&) {
    // Only addresses that a_isWebAddress accepts are opened. Every other address, and a failure to
    // open, is only logged, and the click still counts as handled.
    if (!a_isWebAddress(m_surveyUrl)) {
        a_log("GameApp::OnSurvey - survey address '%s' is not an http:// or https:// address, not opened",
              m_surveyUrl.c_str());
        return true;
    }
    if (!a_openWebPage(m_surveyUrl))
        a_log("GameApp::OnSurvey - cannot start the desktop's opener for '%s'", m_surveyUrl.c_str());
    return true;
}

// ---- map and panel ----

bool GameApp::OnMapButtonClick(const GUI::EventArgs& args) {
    // Map buttons are named after their rooms; UpdateProgressCounters and UpdateCurrentRoom find
    // them the same way, by room name.
    if (GUI::Widget* button = widgetOf(args))
        GotoRoom(button->GetName());
    return true;
}

bool GameApp::OnMapEndRender(const GUI::EventArgs&) {
    // The veil is drawn only while a message box is queued.
    if (m_messageBoxes.empty() || !m_gameMap || !m_imageManager)
        return true;
    // The overlay images are fetched once; render checks the same flag, so whichever runs first
    // fetches them.
    if (!m_overlayImagesFetched) {
        m_overlayImagesFetched = true;
        GetImages(m_imageManager, "",
                  {{"level_completed", nullptr, &m_imageLevelCompleted},
                   {"white_dot", nullptr, &m_imageWhiteDot},
                   {"pause", nullptr, &m_imagePause}});
    }
    if (m_imageWhiteDot && m_imageWhiteDot->hasTexture()) {
        const aRect source(0, 0, int16_t(m_imageWhiteDot->getWidth()), int16_t(m_imageWhiteDot->getHeight()));
        const aRect dest(int16_t(m_gameMap->GetAbsoluteX()), int16_t(m_gameMap->GetAbsoluteY()),
                         m_gameMap->GetWidth(), m_gameMap->GetHeight());
        // The white dot is stretched over the map's screen rectangle and drawn in the
        // semi-transparent black veil colour.
        GUI::DrawImageStretched(m_imageWhiteDot, source, dest, kMapVeilColour);
    }
    return true;
}

bool GameApp::OnCardRoomButton(const GUI::EventArgs&) {
    if (m_cardRoom)
        GotoRoom(m_cardRoom->GetName());
    return true;
}

bool GameApp::OnEvidenceRoomButton(const GUI::EventArgs&) {
    if (m_evidenceRoom)
        GotoRoom(m_evidenceRoom->GetName());
    return true;
}

bool GameApp::OnBackButton(const GUI::EventArgs&) {
    // The back buttons return to the room that was left for the card or evidence room; in map mode
    // UpdateLevel clears m_returnRoom, so they lead to the map.
    if (!m_returnRoom.empty())
        GotoRoom(m_returnRoom);
    else
        ShowMap();
    return true;
}

bool GameApp::OnMapButton(const GUI::EventArgs&) {
    ShowMap();
    return true;
}

bool GameApp::OnMenuButton(const GUI::EventArgs&) {
    OpenIngameMenu();
    return true;
}

bool GameApp::OnHintButton(const GUI::EventArgs&) {
    // Without a room or with no hints left, the click is swallowed and the count stays at 0.
    if (!m_currentRoom || m_hintsLeft == 0)
        return true;
    --m_hintsLeft;
    m_currentRoom->UseHint();
    if (m_soundShowHint)
        m_soundShowHint->play(false, -1.0f, -2.0f);
    return true;
}

// ---- options ----

void GameApp::OpenOptions() {
    GUI::Widget* options = FindWidget("options");
    if (!options)
        return;
    // The dialog is raised and shown, then handed to m_widgetMover, which update drives each
    // frame.
    raiseAndShow(options);
    m_widgetMover.Add(options);
}

bool GameApp::OnOptionsShow(const GUI::EventArgs& args) {
    GUI::Widget* options = widgetOf(args);
    if (!options)
        return true;
    // The controls are reloaded from g_currentSettings on every show, so changes abandoned with
    // Cancel are gone when the dialog opens again.
    setSliderPosition(options->FindChild("sound_vol", true), g_currentSettings.soundVolume);
    setSliderPosition(options->FindChild("music_vol", true), g_currentSettings.musicVolume);
    if (GUI::Widget* fullscreen = options->FindChild("fullscreen", true))
        fullscreen->SetEnabled(allowFullscreenToggle());
    // The visibility of each tick widget is the checkbox value that OnOptionsApply reads back.
    setVisible(options->FindChild("fullscreen_auto_check", true), g_currentSettings.fullscreen != 0);
    setVisible(options->FindChild("show_tips_auto_check", true), g_currentSettings.showTips != 0);
    return true;
}

bool GameApp::OnToggleFullscreen(const GUI::EventArgs&) {
    // Flips the tick only; nothing reaches g_currentSettings until Apply.
    if (GUI::Widget* tick = FindWidget("fullscreen_auto_check"))
        tick->SetVisible(!tick->IsVisible(true));
    return true;
}

bool GameApp::OnToggleShowTips(const GUI::EventArgs&) {
    if (GUI::Widget* tick = FindWidget("show_tips_auto_check"))
        tick->SetVisible(!tick->IsVisible(true));
    return true;
}

bool GameApp::OnSoundVolume(const GUI::EventArgs& args) {
    if (m_soundManager)
        m_soundManager->setMasterVolume(sliderPosition(widgetOf(args)));
    return true;
}

bool GameApp::OnSoundVolumeDone(const GUI::EventArgs&) {
    if (m_soundRoomClear)
        m_soundRoomClear->play(false, -1.0f, -2.0f);
    return true;
}

bool GameApp::OnMusicVolume(const GUI::EventArgs& args) {
    m_musicPlayer.setVolume(sliderPosition(widgetOf(args)));
    return true;
}

bool GameApp::OnOptionsApply(const GUI::EventArgs&) {
    GUI::Widget* options = FindWidget("options");
    if (!options)
        return true;
    // Settings are read from the controls, the dialog is hidden, then the settings are applied and
    // the profiles saved, in that order.
    g_currentSettings.soundVolume = sliderPosition(options->FindChild("sound_vol", true));
    g_currentSettings.musicVolume = sliderPosition(options->FindChild("music_vol", true));
    GUI::Widget* fullscreen = options->FindChild("fullscreen_auto_check", true);
    GUI::Widget* tips = options->FindChild("show_tips_auto_check", true);
    g_currentSettings.fullscreen = fullscreen && fullscreen->IsVisible(true) ? 1 : 0;
    g_currentSettings.showTips = tips && tips->IsVisible(true) ? 1 : 0;
    options->SetVisible(false);
    ApplySettings();
    m_profiles.SaveProfiles();
    return true;
}

bool GameApp::OnOptionsCancel(const GUI::EventArgs&) {
    setVisible(FindWidget("options"), false);
    ApplySettings();
    return true;
}

void GameApp::onDisplayModeChanged() {
    // The setting follows the mode the graphics server reports, whoever changed it.
    if (m_graphServer)
        g_currentSettings.fullscreen = m_graphServer->isFullscreen() ? 1 : 0;
    // The options controls are synchronised only once the GUI has been built.
    if (!m_guiServer || !m_root)
        return;
    GUI::Widget* options = FindWidget("options");
    GUI::Widget* fullscreen = options ? options->FindChild("fullscreen", true) : nullptr;
    if (!fullscreen)
        return;
    fullscreen->SetEnabled(allowFullscreenToggle());
    setVisible(fullscreen->FindChild("fullscreen_auto_check", true), g_currentSettings.fullscreen != 0);
}

// ---- in-game menu ----

void GameApp::OpenIngameMenu() {
    // Sounds stay paused until Resume; m_menuOpen stops the level update, the clock and the
    // completion timer.
    if (m_tipManager)
        m_tipManager->HideTip();
    if (m_soundManager)
        m_soundManager->pauseAll(true);
    GUI::Widget* menu = FindWidget("ingame_menu");
    if (menu)
        menu->MoveToFront();
    m_menuOpen = 1;
    setVisible(menu, true);
}

bool GameApp::OnMenuMap(const GUI::EventArgs&) {
    // Leaving the menu for the map does not unpause the sounds here, unlike Resume.
    m_menuOpen = 0;
    setVisible(FindWidget("ingame_menu"), false);
    ShowMap();
    return true;
}

bool GameApp::OnMenuResume(const GUI::EventArgs&) {
    m_menuOpen = 0;
    setVisible(FindWidget("ingame_menu"), false);
    if (m_soundManager)
        m_soundManager->pauseAll(false);
    return true;
}

bool GameApp::OnMenuExit(const GUI::EventArgs&) {
    raiseAndShow(FindWidget("confirm_save_exit"));
    return true;
}

bool GameApp::OnConfirmSaveExit(const GUI::EventArgs& args) {
    setVisible(FindWidget("confirm_save_exit"), false);
    GUI::Widget* button = widgetOf(args);
    // Tag 0, or an event without a widget, only closes the dialog. Any other tag leaves the room,
    // saves, and returns to the title screen.
    if (!button || button->GetTag() == 0)
        return true;
    setVisible(m_infoMap, false);
    setVisible(m_gameMap, false);
    setVisible(m_titleScreenWidget, true);
    setVisible(m_panel, false);
    LeaveCurrentRoom(nullptr);
    SaveGame();
    m_menuOpen = 0;
    setVisible(FindWidget("ingame_menu"), false);
    m_mode = MODE_TITLE;
    RestartTitleScreen();
    return true;
}

// ---- game help ----

void GameApp::ShowGameHelp() {
    // Does nothing when the layout has no "gamehelp" widget.
    if (!m_gameHelp)
        return;
    // One box at a time: the help opens when the message boxes on show are read.
    if (!m_messageBoxes.empty() && m_mode != MODE_TITLE) {
        m_helpWaits = true;
        return;
    }
    // Pages 0 and 2 are always offered; page 1 joins from level 2 outside the title screen. The
    // card room opens at position 1 (page 2) and the evidence room at the last position. Example:
    // level 3 in the evidence room gives {0, 2, 1} at position 2, which is page 1.
    m_helpPages = {0, 2};
    size_t position = 0;
    if (m_currentRoom && m_currentRoom == m_cardRoom)
        position = 1;
    if (m_mode != MODE_TITLE && g_currentSettings.level >= 2) {
        m_helpPages.push_back(1);
        if (m_currentRoom && m_currentRoom == m_evidenceRoom)
            position = m_helpPages.size() - 1;
    }
    setTag(m_gameHelp, int32_t(position));
    if (m_tipManager)
        m_tipManager->HideTip();
    raiseAndShow(m_gameHelp);
    ShowHelpPage();
}

// The position is the help's tag modulo the page count. Only the page child at that index is
// shown, plus the one button whose index equals the next page. Example: pages {0, 2} at tag 0 show
// page 0 and button 2. With a single page, next is -1 and every button is hidden.
void GameApp::ShowHelpPage() {
    if (!m_gameHelp || m_helpPages.empty())
        return;
    const size_t count = m_helpPages.size();
    const size_t position = size_t(m_gameHelp->GetTag()) % count;
    const uint32_t page = m_helpPages[position];
    const int64_t next = count > 1 ? int64_t(m_helpPages[(position + 1) % count]) : -1;
    if (GUI::Widget* pages = m_gameHelp->FindChild("pages")) {
        for (size_t i = 0; i < kHelpPageCount && i < pages->GetChildCount(); ++i)
            pages->GetChildren()[i]->SetVisible(i == page);
    }
    if (GUI::Widget* buttons = m_gameHelp->FindChild("buttons")) {
        for (size_t i = 0; i < kHelpPageCount && i < buttons->GetChildCount(); ++i)
            buttons->GetChildren()[i]->SetVisible(int64_t(i) == next);
    }
}

bool GameApp::OnHelpOk(const GUI::EventArgs&) {
    setVisible(m_gameHelp, false);
    return true;
}

bool GameApp::OnHelpTurn(const GUI::EventArgs&) {
    if (!m_gameHelp || m_helpPages.empty())
        return true;
    // Wraps after the last page, so turning from position 2 of 3 goes back to 0.
    const size_t position = (size_t(m_gameHelp->GetTag()) + 1) % m_helpPages.size();
    setTag(m_gameHelp, int32_t(position));
    ShowHelpPage();
    return true;
}
