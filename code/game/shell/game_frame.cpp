// The game frame: update and render, the pause, the level clock, the
// current room's step with the miss penalty and the room-clear messages, the
// level-complete sequence, the panel buttons and the progress counters.

#include "game/shell/game_app.h"

#include "game/bonus/bonus_room.h"
#include "game/room.h"
#include "game/scenes/card_popup.h"
#include "game/scenes/card_room.h"
#include "game/scenes/evidence_room.h"
#include "game/scenes/spy_room.h"
#include "game/tip_manager.h"
#include "game/widgets/panel_button.h"
#include "game/widgets/room_button.h"
#include "mirel/base/a_format.h"
#include "mirel/base/a_math.h"
#include "mirel/base/a_utf.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gfx/a_imagemanager.h"
#include "mirel/gfx/a_particle.h"
#include "mirel/gui/gui_draw.h"
#include "mirel/gui/gui_server.h"
#include "mirel/gui/gui_widget.h"
#include "mirel/input/a_inputserver.h"
#include "mirel/locale/a_localeserver.h"
#include "mirel/sound/a_ambientsound.h"
#include "mirel/sound/a_sound.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
// The clock hands' accumulator wraps after the hour hand's turn.
constexpr float kClockCycle = 720.0f;
// Cap in UTF-16 code units on the first-map-visit text after the player name has been inserted.
constexpr size_t kMapHintLength = 500;
// Cap in UTF-16 code units on the formatted goal text.
constexpr size_t kGoalTextLength = 1000;

GUI::Widget* childOf(GUI::Widget* parent, const std::string& name) {
    return parent ? parent->FindChild(name) : nullptr;
}

void setVisible(GUI::Widget* widget, bool visible) {
    if (widget)
        widget->SetVisible(visible);
}

// A null widget is skipped, like setVisible.
void setEnabled(GUI::Widget* widget, bool enabled) {
    if (widget)
        widget->SetEnabled(enabled);
}

// The centre of a widget on the screen.
void centreOf(const GUI::Widget* widget, float& x, float& y) {
    // Uses integer halves of the size, so odd sizes round the centre down.
    x = float(widget->GetAbsoluteX() + widget->GetWidth() / 2);
    y = float(widget->GetAbsoluteY() + widget->GetHeight() / 2);
}

// Nothing is drawn for a missing image or one without a texture. The offset is half the scaled
// size: a 64-wide image at scale 0.9 is drawn from x - 28.8.
void drawCentred(const aImage* image, float x, float y, uint32_t colour, float scale = 1.0f) {
    if (!image || !image->hasTexture())
        return;
    const float s[2] = {scale, scale};
    image->drawAt(x - float(image->getWidth()) * scale * 0.5f, y - float(image->getHeight()) * scale * 0.5f,
                  colour, s);
}

// Cuts by UTF-16 code units, not by characters.
std::u16string truncated(std::u16string text, size_t length) {
    if (text.size() > length)
        text.resize(length);
    return text;
}

} // namespace

void GameApp::UpdatePointer() {
    if (!m_inputServer)
        return;
    // The system cursor is hidden only while the bonus room's puzzle draws its own pointer and
    // nothing covers the room: no pause, menu, box, help or scene.
    const bool puzzleHolds = m_mode == MODE_ROOM && m_bonusRoom && m_currentRoom == m_bonusRoom &&
                             !m_paused && !m_menuOpen && !IsPopupActive() && !IsScenePlaying() &&
                             m_bonusRoom->PuzzleDrawsPointer();
    m_inputServer->setCursorHidden(puzzleHolds);
}

// Runs the frame's logic in a fixed order: pointer, frame time, splash screens, a one-time
// resource load, music and GUI, the pause, then the title or the level. A non-zero result asks the
// application to stop.
int GameApp::update() {
    // The pointer of the frame drawn last: a puzzle's tool in hand, or the arrow.
    UpdatePointer();
    m_frameTime = m_gameTimer.getDelta();
    // An oversized delta skips the whole frame and is zeroed, so DrawClock, which adds
    // m_frameTime, does not jump.
    if (m_frameTime > kMaxFrameTime) {
        m_frameTime = 0.0f;
        return 0;
    }
    const float dt = m_frameTime;
    if (UpdateSplashScreens(dt))
        return 0;
    // Resources are loaded once, on the first frame after the splash screens.
    if (!m_resourcesLoaded) {
        LoadResources();
        m_resourcesLoaded = 1;
    }
    m_musicPlayer.update(dt);

    // While the title intro is pending, the GUI is neither updated nor rendered; it ends when the
    // intro is done or a button is pressed.
    if (m_titleIntroPending && (IsTitleIntroDone() || (m_inputServer && m_inputServer->anyButtonPressed())))
        m_titleIntroPending = 0;
    if (!m_titleIntroPending && m_guiServer)
        m_guiServer->Update(dt);
    m_profiles.Update(dt);

    if (m_paused) {
        bool resume = m_inputServer && m_inputServer->anyKeyPressed();
        // A mouse button resumes only when the pointer is inside the 1024×768 screen area; any key
        // resumes.
        if (!resume && m_inputServer && m_inputServer->anyButtonPressed()) {
            int32_t x = 0, y = 0;
            m_inputServer->getMousePos(x, y);
            resume = x >= 0 && y >= 0 && x < 1024 && y < 768;
        }
        if (resume) {
            m_paused = 0;
            SetInputBlocked(false);
        } else {
            // The fade grows up to kPauseFadeTime, and render uses it for the pause veil and
            // picture. The early return keeps the rest of the game frozen while paused.
            m_pauseFade = std::min(m_pauseFade + dt, kPauseFadeTime);
        }
        return 0;
    }

    m_widgetMover.Update(dt);
    UpdateCardPopup(dt);

    // Consumes the flag that OnChangeProfile sets, once the profile dialog has closed.
    if (m_profileRefreshPending && !m_profiles.IsDialogOpen()) {
        m_profileRefreshPending = 0;
        ShowPlayerName();
        ApplySettings();
        if (m_mode == MODE_TITLE)
            setVisible(m_titleScreenWidget, true);
    }
    if (m_mode != MODE_MAP && m_mapAmbience && m_mapAmbience->isRunning())
        m_mapAmbience->stop();
    UpdateScenePlayer(dt);
    // Comes after the scene player's update, so a held-back box appears on the frame its scene
    // ends.
    ShowWaitingBox();

    if (m_mode == MODE_TITLE)
        UpdateTitle();
    else
        UpdateLevel();

    if (m_particlesManager)
        m_particlesManager->update(dt, 0, 1);
    // The particles are updated with the groups 0 and 1 here; UpdateLevel updates groups 2 and 3
    // only in room mode.
    return m_quitRequested ? kAbortCode : 0;
}

void GameApp::UpdateTitle() {
    // The play time and the completion flag are reset on every title frame.
    m_playTime = 0.0;
    m_levelCompleted = 0;
    if (IsScenePlaying())
        return;
    m_musicPlayer.playMusic("menu_theme.ogg", g_currentSettings.musicVolume, true, true);
    if (m_creditsShowing) {
        UpdateCredits(m_frameTime);
        if (m_titleAmbience && m_titleAmbience->isRunning())
            m_titleAmbience->stop();
        return;
    }
    UpdateTitleScreen(m_frameTime);
    if (m_titleAmbience) {
        if (!m_titleAmbience->isRunning())
            m_titleAmbience->start();
        m_titleAmbience->update(m_frameTime);
    }
}

void GameApp::UpdateLevel() {
    const float dt = m_frameTime;
    if (m_titleAmbience && m_titleAmbience->isRunning())
        m_titleAmbience->stop();
    if (m_mode == MODE_MAP && m_mapAmbience) {
        if (!m_mapAmbience->isRunning())
            m_mapAmbience->start();
        m_mapAmbience->update(dt);
    }
    if (m_currentRoom && m_currentRoom->GetAmbientSounds())
        m_currentRoom->GetAmbientSounds()->update(dt);
    // An open menu or a playing scene also freezes the clock, the panel buttons, the room and the
    // completion timer.
    if (m_menuOpen || IsScenePlaying())
        return;

    UpdateLevelClock();
    UpdatePanelButtons();

    const bool helpShown = m_gameHelp && m_gameHelp->IsVisible(true);
    if (m_mode == MODE_ROOM) {
        UpdateCurrentRoom();
        if (m_particlesManager)
            m_particlesManager->update(dt, 2, 3);
    } else {
        // Any mode other than room forgets the room to return to, so the back buttons lead to the
        // map.
        m_returnRoom.clear();
        if (m_messageBoxes.empty() && !helpShown) {
            // The first quiet moment on the map greets the player by name. Closing that box runs
            // ACTION_FIRST_MAP_VISIT, which flashes the enabled rooms.
            if (!m_mapHintShown) {
                m_mapHintShown = 1;
                const std::u16string format =
                    m_localeServer ? m_localeServer->getString("map_first_time") : u"";
                const std::u16string name = ansiToWide(g_currentSettings.name);
                ShowMessageBoxText("msgbox_text", ACTION_FIRST_MAP_VISIT,
                                   truncated(a_format(format, {name}), kMapHintLength), nullptr, nullptr);
            } else if (m_tipManager && !m_tipManager->IsTipShown() && m_clockText) {
                m_tipManager->ShowTip(m_clockText->GetAbsoluteX() + m_clockText->GetWidth() / 2,
                                      m_clockText->GetAbsoluteY() + m_clockText->GetHeight() / 3, "clock");
            }
            GUI::Widget* evidence = childOf(m_panel, "btn_evidroom");
            // The evidence button flashes while its intro tip is on show and stops on a later
            // frame once no tip is shown.
            if (m_tipManager && evidence && evidence->IsVisible(true)) {
                auto* flashing = dynamic_cast<PanelButton*>(evidence);
                if (!m_tipManager->IsTipShown()) {
                    const bool shown = m_tipManager->ShowTip(
                        evidence->GetAbsoluteX() + evidence->GetWidth() / 2,
                        evidence->GetAbsoluteY() + 2 * (evidence->GetHeight() / 3), "evidence_room_intro");
                    if (shown && flashing)
                        flashing->SetFlashing(true);
                }
                if (flashing && flashing->IsFlashing() && !m_tipManager->IsTipShown())
                    flashing->SetFlashing(false);
            }
        }
    }

    // The completion timer runs only while no box or help is up. It is held at kLevelCompleteTime,
    // and EndLevel waits for the completion sound to finish.
    if (m_messageBoxes.empty() && !helpShown && m_levelCompleted) {
        m_levelCompleteTimer += dt;
        if (m_levelCompleteTimer > kLevelCompleteTime) {
            m_levelCompleteTimer = kLevelCompleteTime;
            if (!m_soundLevelCompleted || !m_soundLevelCompleted->isPlaying())
                EndLevel();
        }
    }
    if (m_tipManager)
        m_tipManager->Update(dt);
}

void GameApp::UpdateLevelClock() {
    // The clock stops outside a room, in rooms that pause it, and while a box, the help or a tip
    // is up.
    const bool stop = !m_currentRoom || m_currentRoom->PausesTimer() || !m_messageBoxes.empty() ||
                      (m_gameHelp && m_gameHelp->IsVisible(true)) ||
                      (m_tipManager && m_tipManager->IsTipShown());
    // A change in the wanted state flips m_clockToggle, and the stored state follows only when the
    // toggle turns 1. Example: running with toggle 0, the first stopping frame sets toggle 1 and
    // stops at once. Starting again then first flips toggle to 0 and waits one more frame.
    if (stop != (m_clockStopped != 0)) {
        m_clockToggle ^= 1;
        if (m_clockToggle)
            m_clockStopped = stop ? 1 : 0;
    }
    if (m_clockStopped) {
        if (m_clockText && m_localeServer)
            m_clockText->SetText(m_localeServer->getString("time_paused"));
        return;
    }
    m_playTime += m_frameTime;
    m_timeLeft = std::max(m_timeLeft - m_frameTime, 0.0f);
    // Truncates toward zero: 59.7 seconds left shows "00:59", and 0 is reached while less than a
    // second remains.
    const int32_t seconds = int32_t(m_timeLeft);
    if (m_clockText)
        m_clockText->SetTextFormatted(u"%02d:%02d", {seconds / 60, seconds % 60});
    // The warning sound plays once per level. The early return skips the time-over check on that
    // frame only.
    if (!m_lowTimeWarned && seconds < kLowTimeSeconds) {
        if (m_soundLowTime)
            m_soundLowTime->play(false, -1.0f, -2.0f);
        m_lowTimeWarned = 1;
        return;
    }
    if (seconds == 0)
        ShowMessageBoxText("msgbox_timeover", ACTION_RESTART_LEVEL, std::u16string(), nullptr,
                           m_soundLevelFailed);
}

// Only hidden-object rooms go further, after the room's own update.
void GameApp::UpdateCurrentRoom() {
    m_currentRoom->Update(m_frameTime);
    if (!m_currentRoom || !m_currentRoom->IsKind(Room::KIND_HIDDEN_OBJECT))
        return;
    auto* room = static_cast<SpyRoom*>(m_currentRoom);
    const bool complete = room->IsComplete();
    // The miss penalty is taken from the clock, clamped at 0, and the found-item handling waits
    // for a later frame.
    if (!complete && room->TestAndClearCheaterFlag()) {
        m_timeLeft = std::max(m_timeLeft - kMissPenalty, 0.0f);
        ShowMessageBoxText("msgbox_cheater_warning", ACTION_NONE, std::u16string(), nullptr,
                           m_soundMultiClick);
        return;
    }
    const SpyItem* found = room->GetFoundItem();
    if (!found)
        return;
    const std::string& name = room->GetName();
    // Evidence is keyed "room.item". m_evidenceAdded is set only when the evidence room accepts
    // the key.
    if (m_evidenceRoom && m_evidenceRoom->AddEvidence(name + "." + found->name))
        m_evidenceAdded = 1;
    if (GUI::Widget* button = childOf(m_gameMap, name)) {
        // The map button's second child is the room's solved sign and its third the count of items
        // left. Example: 12 items with 5 found shows "7".
        GUI::Widget* sign = button->GetChildCount() > 1 ? button->GetChildren()[1] : nullptr;
        GUI::Widget* count = button->GetChildCount() > 2 ? button->GetChildren()[2] : nullptr;
        if (complete) {
            setVisible(count, false);
            setVisible(sign, true);
        } else if (count) {
            count->SetTextFormatted(u"%d", {int64_t(room->GetItemsTotal()) - int64_t(room->GetItemsFound())});
        }
    }
    // The card stays pending until its box closes or a default action shows it.
    if (complete && m_cardRoom)
        m_pendingClueCard = m_cardRoom->UnlockNextCard(name);

    // The goal is announced only once, and never while a loaded room is still hidden. The level's
    // "completed" text, filled with the clue count, replaces the plain room-clear box when it
    // exists.
    if (!m_hiddenRoomsPending && !m_goalAnnounced && IsLevelGoalReached()) {
        m_timeAtGoal = m_timeLeft;
        m_goalAnnounced = 1;
        const std::u16string* text =
            m_localeServer ? m_localeServer->findString(MakeLevelKey("completed")) : nullptr;
        if (!text)
            ShowMessageBoxText("msgbox_roomclear", ACTION_GOAL_REACHED, std::u16string(), nullptr,
                               m_soundRoomClear);
        else
            ShowMessageBoxText("msgbox_Quillby", ACTION_GOAL_REACHED,
                               truncated(a_format(*text, {m_cluesFound}), kGoalTextLength), nullptr,
                               m_soundRoomClear);
    } else if (complete) {
        ShowMessageBoxText("msgbox_roomclear", ACTION_ROOM_COMPLETED, std::u16string(), nullptr,
                           m_soundRoomClear);
    }
}

bool GameApp::IsLevelGoalReached() const {
    // Signed: a "RandomLeft" below 0, or counters that do not add up, must
    // not wrap into a reached goal.
    const int64_t cluesTotal = int32_t(m_cluesTotal);
    const int64_t cluesFound = int32_t(m_cluesFound);
    const int64_t itemsTotal = int32_t(m_itemsTotal);
    const int64_t itemsFound = int32_t(m_itemsFound);
    // Example: 20 items, 17 found and 3 random left give 20 ≥ 20, so with all clues found the goal
    // is reached.
    return cluesFound == cluesTotal && itemsFound + m_randomLeft >= itemsTotal;
}

// Sums only hidden-object rooms that are loaded and not hidden, and enables their map buttons. A
// room that is loaded but hidden disables its button and sets m_hiddenRoomsPending, which holds
// back the goal announcement.
void GameApp::UpdateProgressCounters() {
    m_hiddenRoomsPending = 0;
    m_cluesTotal = m_cluesFound = m_itemsTotal = m_itemsFound = 0;
    for (const auto& entry : m_rooms) {
        Room* room = entry.second;
        if (!room->IsKind(Room::KIND_HIDDEN_OBJECT))
            continue;
        auto* spy = static_cast<SpyRoom*>(room);
        GUI::Widget* button = childOf(m_gameMap, entry.first);
        if (spy->IsResourcesLoaded() && !spy->IsHidden()) {
            m_cluesTotal += spy->GetCluesTotal();
            m_cluesFound += spy->GetCluesFound();
            m_itemsTotal += spy->GetItemsTotal();
            m_itemsFound += spy->GetItemsFound();
            setEnabled(button, true);
        } else {
            if (spy->IsResourcesLoaded())
                m_hiddenRoomsPending = 1;
            setEnabled(button, false);
        }
    }
    // Remaining counts are signed differences, so a counter mismatch shows as a negative number,
    // not a wrap.
    const int64_t items = int64_t(m_itemsTotal) - int64_t(m_itemsFound);
    const int64_t clues = int64_t(m_cluesTotal) - int64_t(m_cluesFound);
    auto format = [&](GUI::Widget* parent, const char* widget, const char* key,
                      std::initializer_list<aFormatArg> args) {
        GUI::Widget* w = childOf(parent, widget);
        if (w && m_localeServer)
            w->SetTextFormatted(m_localeServer->getString(key), args);
    };
    format(m_panel, "items_remain", "fmt_items_remain", {items});
    format(m_panel, "clues_remain", "fmt_clues_remain", {clues});
    format(m_infoMap, "n_items", "fmt_n_items", {m_itemsFound, m_itemsTotal});
    format(m_infoMap, "n_clues", "fmt_n_clues", {m_cluesFound, m_cluesTotal});
}

void GameApp::UpdatePanelButtons() {
    const bool inRoom = m_mode == MODE_ROOM && m_currentRoom;
    const bool inCards = inRoom && m_currentRoom->IsKind(Room::KIND_CARD);
    const bool inEvidence = inRoom && m_currentRoom->IsKind(Room::KIND_EVIDENCE);
    // The evidence room buttons appear only from level 2, matching the extra help page.
    const bool evidenceOpen = g_currentSettings.level >= 2;
    setVisible(childOf(m_panel, "btn_cardroom"), !inCards);
    setVisible(childOf(m_panel, "btn_cardroom_b"), inCards);
    setVisible(childOf(m_panel, "btn_evidroom"), evidenceOpen && !inEvidence);
    setVisible(childOf(m_panel, "btn_evidroom_b"), evidenceOpen && inEvidence);
    // Once the goal is reached, the map can no longer be opened from the panel or the menu.
    const bool mapAllowed = !IsLevelGoalReached();
    setEnabled(childOf(m_panel, "btn_map"), mapAllowed);
    setEnabled(childOf(FindWidget("ingame_menu"), "map"), mapAllowed);
}

void GameApp::CompleteLevel() {
    // Input stays blocked through the completion sequence; the timer started here drives the fade
    // in render and the EndLevel call in UpdateLevel.
    SetInputBlocked(true);
    if (m_tipManager)
        m_tipManager->EndLevel();
    for (auto& entry : m_rooms)
        entry.second->OnLevelComplete();
    m_musicPlayer.stop(true);
    if (m_soundLevelCompleted)
        m_soundLevelCompleted->play(false, -1.0f, -2.0f);
    m_levelCompleteTimer = 0.0f;
    m_levelCompleted = 1;
}

void GameApp::SetInputBlocked(bool blocked) {
    GUI::Widget* empty = FindWidget("empty");
    if (!empty)
        return;
    // The "empty" widget is raised above everything to catch input; a layout without it blocks
    // nothing.
    if (blocked)
        empty->MoveToFront();
    empty->SetVisible(blocked);
}

bool GameApp::DrawClock(const GUI::EventArgs&) {
    if (!m_menuOpen && !m_paused && !m_clockStopped) {
        // The angle counts seconds of running time and wraps at 720. The hour hand turns at π/360
        // per second (one turn in 720 s) and the minute hand at π/30 (one turn in 60 s); both
        // start at π/2.
        m_clockAngle += m_frameTime;
        if (m_clockAngle >= kClockCycle)
            m_clockAngle -= kClockCycle;
    }
    if (!m_clockText || !m_imageManager)
        return true;
    if (!m_clockImagesFetched) {
        m_clockImagesFetched = true;
        GetImages(m_imageManager, "",
                  {{"clock_hand_h", nullptr, &m_imageClockHour},
                   {"clock_hand_m", nullptr, &m_imageClockMinute},
                   {"clock_overlay", nullptr, &m_imageClockOverlay},
                   {"clock_warning", nullptr, &m_imageClockWarning}});
    }
    float cx = 0.0f, cy = 0.0f;
    centreOf(m_clockText, cx, cy);
    const float pivot[2] = {4.0f, 4.0f};
    // The images are drawn 4 pixels up and left of the centre with pivot (4, 4), so they turn
    // about the clock's centre.
    if (m_imageClockHour)
        m_imageClockHour->drawAt(cx - 4.0f, cy - 4.0f, 0xFFFFFFFFu, nullptr,
                                 kPi / 2 - m_clockAngle * kPi / 360.0f, pivot);
    if (m_imageClockMinute)
        m_imageClockMinute->drawAt(cx - 4.0f, cy - 4.0f, 0xFFFFFFFFu, nullptr,
                                   kPi / 2 - m_clockAngle * kPi / 30.0f, pivot);
    drawCentred(m_imageClockOverlay, cx, cy, 0xFFFFFFFFu);
    if (m_lowTimeWarned) {
        // A base that grows as the time runs down (0.15 at 60 seconds left) plus a sine of
        // amplitude 0.4 that repeats every third of a second.
        const float alpha =
            ((120.0f - m_timeLeft) * 0.3f) / 120.0f + std::sin(m_clockAngle * 6.0f * kPi) * 0.4f;
        drawCentred(m_imageClockWarning, cx, cy, (alphaByte(alpha) << 24) | 0xFFFFFFu);
    }
    return true;
}

void GameApp::Pause(float fade) {
    // OnClockClick starts the fade at 0, so the veil fades in. onDeactivate starts it at
    // kPauseFadeTime, so the veil is full at once.
    m_pauseFade = fade;
    m_paused = 1;
    SetInputBlocked(true);
    // One box at a time: a tip on show would stay beside the pause's picture.
    if (m_tipManager)
        m_tipManager->HideTip();
}

bool GameApp::OnClockClick(const GUI::EventArgs&) {
    Pause(0.0f);
    return true;
}

void GameApp::onDeactivate() {
    GUI::Widget* finish = FindWidget("finalize_bonus_round");
    // Losing focus pauses only a running level: not on the title, not when already paused, with
    // the menu open, during a scene, or while "finalize_bonus_round" is on show.
    if (m_guiServer && m_mode != MODE_TITLE && !m_paused && !m_menuOpen && !IsScenePlaying() &&
        !(finish && finish->IsVisible(true)))
        Pause(kPauseFadeTime);
    aApplication::onDeactivate();
}

void GameApp::onActivate() {
    // The fullscreen toggle's enabled state is refreshed on focus, since allowFullscreenToggle may
    // give another answer now.
    if (m_guiServer)
        setEnabled(childOf(FindWidget("options"), "fullscreen"), allowFullscreenToggle());
    aApplication::onActivate();
}

int GameApp::render() {
    // Splash screens own the whole frame and skip beginScene and endScene here.
    if (IsSplashRunning()) {
        DrawSplashScreens();
        return 0;
    }
    if (!m_resourcesLoaded || !m_graphServer || !m_graphServer->beginScene())
        return 0;
    const bool scene = IsScenePlaying();
    // While a scene plays, no room, title or credits are drawn under the GUI.
    if (!scene) {
        if (m_mode == MODE_TITLE) {
            if (m_creditsShowing)
                DrawCredits();
            else
                DrawTitleScreen();
        } else if (m_mode == MODE_ROOM && m_currentRoom) {
            m_currentRoom->Draw();
        }
    }
    if (m_particlesManager)
        m_particlesManager->render(2, 0);
    // The GUI stays hidden while the title intro is pending, matching update.
    if (!m_titleIntroPending && m_guiServer)
        m_guiServer->Render();
    if (m_particlesManager)
        m_particlesManager->render(1);
    if (m_mode == MODE_TITLE)
        DrawTitleOverlay();
    if (!scene) {
        // Shares the fetch-once flag with OnMapEndRender.
        if (!m_overlayImagesFetched && m_imageManager) {
            m_overlayImagesFetched = true;
            GetImages(m_imageManager, "",
                      {{"level_completed", nullptr, &m_imageLevelCompleted},
                       {"white_dot", nullptr, &m_imageWhiteDot},
                       {"pause", nullptr, &m_imagePause}});
        }
        if (m_mode == MODE_ROOM && !m_menuOpen && m_levelCompleted) {
            const float t = m_levelCompleteTimer;
            // Fades in over 3 seconds of the completion timer and grows from scale 0.9, reaching
            // 1.0 at 3 seconds.
            drawCentred(m_imageLevelCompleted, 600.0f, 384.0f, (alphaByte(t / 3.0f) << 24) | 0xFFFFFFu,
                        0.9f + t * 0.1f / 3.0f);
        }
        if (m_paused) {
            const float a = 2.0f * m_pauseFade;
            if (m_imageWhiteDot && m_imageWhiteDot->hasTexture()) {
                const float scale[2] = {256.0f, 192.0f};
                // The dot, scaled 256 by 192 and drawn black at up to 0.875 of the doubled fade,
                // darkens the screen behind the pause picture.
                m_imageWhiteDot->drawAt(0.0f, 0.0f, alphaByte(a * 0.875f) << 24, scale);
            }
            // Centred on the 1024×768 area that the resume check in update uses.
            drawCentred(m_imagePause, 512.0f, 384.0f, (alphaByte(a) << 24) | 0xFFFFFFu);
        }
    }
    m_graphServer->endScene();
    return 0;
}
