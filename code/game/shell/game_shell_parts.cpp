// The game's calls into its splash screens, title screen, story-scene player
// and credits roll.

#include "game/credits/credits_roll.h"
#include "game/profiles/player_name.h"
#include "game/profiles/profile_record.h"
#include "game/screens/scene_player.h"
#include "game/screens/splash_manager.h"
#include "game/screens/title_screen.h"
#include "game/shell/game_app.h"
#include "mirel/base/a_utf.h"
#include "mirel/gui/gui_staticimage.h"
#include "mirel/gui/gui_widget.h"

// Creates, drives and tears down the app's splash manager, title screen, scene player and credits
// roll. Each is held as a raw pointer that its Create call sets with new and its Destroy call
// deletes and sets to null. Between those, every Update, Draw and query call checks the pointer
// first, so calling one before creation or after destruction does nothing. In that case the
// boolean queries answer false, except IsTitleIntroDone, which answers true. The title overlay and
// PlayScene both read the scene player's state, and PlayScene also hides the front message box
// while a scene runs.
void GameApp::CreateSplashScreens(const std::string& settingsFile) {
    m_splashManager = new SplashManager(settingsFile, m_inputServer);
    m_splashManager->Start(true);
}

void GameApp::DestroySplashScreens() {
    delete m_splashManager;
    m_splashManager = nullptr;
}

bool GameApp::UpdateSplashScreens(float dt) {
    // False when there is no splash manager; otherwise whatever the manager's own Update reports
    // for this frame.
    return m_splashManager && m_splashManager->Update(dt);
}

bool GameApp::IsSplashRunning() const {
    return m_splashManager && m_splashManager->IsRunning();
}

void GameApp::DrawSplashScreens() {
    if (m_splashManager)
        m_splashManager->Draw();
}

void GameApp::CreateTitleScreen() {
    m_titleScreen = new TitleScreen(m_imageManager);
}

void GameApp::DestroyTitleScreen() {
    delete m_titleScreen;
    m_titleScreen = nullptr;
}

void GameApp::UpdateTitleScreen(float dt) {
    if (m_titleScreen)
        m_titleScreen->Update(dt);
}

void GameApp::DrawTitleScreen() {
    if (m_titleScreen)
        m_titleScreen->Draw();
}

void GameApp::DrawTitleOverlay() {
    // The title's clock stands while the credits or a story scene show, so
    // its masks would stand over them: they belong to the title alone.
    if (m_titleScreen && !m_creditsShowing && !IsScenePlaying())
        m_titleScreen->DrawMasks();
}

bool GameApp::IsTitleIntroDone() const {
    // True without a title screen, so a caller waiting for the intro is never held up by a missing
    // one.
    return !m_titleScreen || m_titleScreen->IsIntroDone();
}

void GameApp::RestartTitleScreen() {
    if (m_titleScreen)
        m_titleScreen->Restart(true);
}

// Reads the separate title widget tree, not m_titleScreen, and writes the settings name converted
// to wide text into its "user_name" child.
void GameApp::ShowPlayerName() {
    if (m_titleScreenWidget)
        ShowOnOneLine(m_titleScreenWidget->FindChild("user_name"), ansiToWide(g_currentSettings.name),
                      m_playerNameSize);
}

void GameApp::CreateScenePlayer() {
    m_scenePlayer = new ScenePlayer(m_musicPlayer);
    // Without a GUI server the player is still created and can play, but never gets InitGui.
    if (m_guiServer)
        m_scenePlayer->InitGui(*m_guiServer);
}

void GameApp::DestroyScenePlayer() {
    delete m_scenePlayer;
    m_scenePlayer = nullptr;
}

void GameApp::UpdateScenePlayer(float dt) {
    if (m_scenePlayer)
        m_scenePlayer->Update(dt);
}

bool GameApp::IsScenePlaying() const {
    return m_scenePlayer && m_scenePlayer->IsPlaying();
}

void GameApp::PlayScene(const std::string& name, bool allowSkip) {
    // The name is stored even when there is no scene player to play it.
    m_sceneName = name;
    if (m_scenePlayer)
        m_scenePlayer->PlayScene(name, allowSkip);
    // A box on show waits for the scene's end, hidden under nothing.
    if (IsScenePlaying() && !m_messageBoxes.empty() && !m_boxWaitsForScene) {
        // Only the front box is hidden; the flag keeps a second PlayScene during the same scene
        // from hiding it again.
        m_messageBoxes.front().box->SetVisible(false);
        m_boxWaitsForScene = true;
    }
}

void GameApp::CreateCreditsRoll(const std::string& group, const std::string& file) {
    m_credits = new CreditsRoll(m_localeServer);
    // The roll loads its images at creation; StartCredits begins it later.
    m_credits->Load(m_imageManager, group, file);
}

void GameApp::DestroyCreditsRoll() {
    delete m_credits;
    m_credits = nullptr;
}

void GameApp::StartCredits() {
    if (m_credits)
        m_credits->Start();
}

void GameApp::UpdateCredits(float dt) {
    if (m_credits)
        m_credits->Update(dt);
}

void GameApp::DrawCredits() {
    if (m_credits)
        m_credits->Draw();
}
