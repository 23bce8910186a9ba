#include "game/support/game_harness.h"

#include "game/profiles/profile_record.h"
#include "game/scenes/card_popup.h"
#include "game/screens/splash_manager.h"
#include "game/screens/title_screen.h"
#include "mirel/base/a_random.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gui/gui_keys.h"
#include "mirel/gui/gui_server.h"
#include "mirel/gui/gui_widget.h"
#include "mirel/platform/audio/a_audiooutput.h"
#include "mirel/platform/graphics/a_device.h"
#include "mirel/platform/window/a_platform_input.h"
#include "mirel/platform/window/headless/a_headless_window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gametest {

// A frame is hashed at every step of a long play: four lanes of two pixels
// each, mixed on their own so that their multiplies overlap, read without
// the sanitizers' checks (with them, hashing took over a quarter of a
// sanitized play's time), then folded with the size. Each step is one-to-one, so two frames
// of one size that differ in one pixel never give the same digest.
__attribute__((no_sanitize("address", "undefined"))) uint64_t
FrameDigest(const std::vector<uint32_t>& pixels) {
    constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t a = 0xCBF29CE484222325ull, b = 0x84222325CBF29CE4ull, c = 0x9E3779B97F4A7C15ull,
             d = 0xC2B2AE3D27D4EB4Full;
    // whole is n rounded down to a multiple of eight pixels; with n = 19, whole = 16 and the last
    // three pixels are folded into h one at a time.
    const size_t n = pixels.size(), whole = n - n % 8;
    const uint32_t* p = pixels.data();
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t words[4];
        // memcpy copies eight 32-bit pixels into four 64-bit words without alignment or aliasing
        // trouble, so each lane takes two neighbouring pixels.
        std::memcpy(words, p + i, sizeof words);
        a = (a ^ words[0]) * kPrime;
        b = (b ^ words[1]) * kPrime;
        c = (c ^ words[2]) * kPrime;
        d = (d ^ words[3]) * kPrime;
    }
    // Seeding h with the pixel count folds the frame's size into the digest.
    uint64_t h = uint64_t(n);
    for (size_t i = whole; i < n; ++i)
        h = (h ^ p[i]) * kPrime;
    // The lanes are folded in a fixed order, and the shift after each multiply brings the high
    // bits down into the low ones.
    for (const uint64_t lane : {a, b, c, d}) {
        h = (h ^ lane) * kPrime;
        h ^= h >> 29;
    }
    return h;
}

// Indices come out ascending; with 5 and 7 digests, 5 and 6 always count as differing, besides any
// earlier mismatches.
std::vector<size_t> DifferingFrames(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    std::vector<size_t> differ;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            differ.push_back(i);
    return differ;
}

// Once a Quit event has set m_closed, every later call returns false at once without running a
// frame.
bool SteppedGame::Turn() {
    if (m_closed || !m_window)
        return false;
    // As the engine's loop: pending events first; while inactive it waits
    // for the next one (the headless window answers at once by taking the
    // focus back); then one frame.
    m_running = true;
    for (;;) {
        aWindowEvent event;
        if (m_active) {
            if (!m_window->peekEvent(event))
                break;
        } else {
            m_window->waitEvent(event);
        }
        if (event.type == aWindowEventType::Quit) {
            m_closed = true;
            m_running = false;
            return false;
        }
        windowProc(event);
    }
    // The frame runs only after the event queue is drained, so input set before this Step is seen
    // in this frame.
    frame();
    return true;
}

// An empty makeHiddenObjectRoom leaves the game's own room making in place.
Room* SteppedGame::NewHiddenObjectRoom(const std::string& name) {
    if (makeHiddenObjectRoom)
        return makeHiddenObjectRoom(name);
    return GameApp::NewHiddenObjectRoom(name);
}

namespace {

// Message boxes are only observed and ignored, so nothing waits for an answer in a headless run.
void boxObserver(const char*, const char*, void*) {}

} // namespace

// The environment is set before the game object is made, so the folders it derives fall under
// userRoot; setenv overwrites values for the whole test process.
GameHarness::GameHarness(const std::string& home, const std::string& userRoot)
    : m_home(home), m_userRoot(userRoot) {
    for (const char* sub : {"xdg-data", "home", "run", "config"})
        std::filesystem::create_directories(userRoot + sub);
    setenv("MIREL_HEADLESS", "1", 1);
    setenv("XDG_DATA_HOME", (userRoot + "xdg-data").c_str(), 1);
    setenv("HOME", (userRoot + "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (userRoot + "run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (userRoot + "config").c_str(), 1);
    a_setClock(&m_clock);
    // The engine's random numbers start as in a new program.
    a_srand(1);
    aManualAudioOutput::install();
    a_setMessageBoxObserver(&boxObserver, nullptr);
    // Resetting the settings keeps one test's profile from leaking into the next harness.
    g_currentSettings = ProfileRecord();
    m_game = std::make_unique<SteppedGame>(home);
}

// Stop runs first, while the clock, sound output and observer are still installed; the popup is
// closed before the game object is destroyed, and the global hooks are cleared last.
GameHarness::~GameHarness() {
    Stop();
    CloseCardPopup();
    SetCardPopupWindow(nullptr);
    m_game.reset();
    a_setAudioOutputFactory(nullptr);
    a_setMessageBoxObserver(nullptr, nullptr);
    a_setClock(nullptr);
    g_currentSettings = ProfileRecord();
}

bool GameHarness::Start() {
    if (m_game->init(kProduct, nullptr, "", kCompany) != 0)
        return false;
    // m_started is set before the start-up, so Stop still calls shutdown when Start fails after a
    // successful init.
    m_started = true;
    if (m_game->Start() != 0)
        return false;
    // The repeat-check flag is read only here, so SetRepeatCheck must be called before Start to
    // take effect.
    if (aGraphServer* graphics = m_game->getGraphServer(); graphics && graphics->getDevice())
        graphics->getDevice()->setRepeatCheck(m_repeatCheck);
    return true;
}

bool GameHarness::StartToTitle(float dt) {
    if (!Start())
        return false;
    auto ready = [&] {
        return m_game->IsResourcesLoaded() &&
               !(m_game->GetSplashManager() && m_game->GetSplashManager()->IsRunning());
    };
    // At most 2000 frames are waited for; at the default 0.05 s that is 100 s of game time. The
    // title's intro then runs whether or not loading finished.
    for (int i = 0; i < 2000 && !ready(); ++i)
        Step(dt);
    RunFor(TitleScreen::kIntroEnd - TitleScreen::kIntroStart, dt);
    return ready();
}

bool GameHarness::NewPlayerPlays(const std::string& name) {
    if (!Visible("create_new_profile"))
        return false;
    TypeText(name);
    if (!Click("btn_ok"))
        return false;
    Steps(3);
    if (!Click("btn_start"))
        return false;
    Step();
    return true;
}

void GameHarness::Stop() {
    if (!m_started || m_stopped)
        return;
    m_stopped = true;
    SetCardPopupWindow(nullptr);
    m_game->shutdown();
}

// The logical position is converted to window pixels by rounding up, so that truncating back gives
// the same logical point: with m_x = 1 and an 800-pixel-wide picture, cx = (800 + 1023) / 1024 =
// 1, which maps back to 1 * 1024 / 800 = 1. Rounding down would give pixel 0 and logical 0.
void GameHarness::PlaceCursor() {
    aHeadlessWindow* window = Window();
    if (!window)
        return;
    const aPlatformRect area = window->getPictureArea();
    // The input server maps picture pixels to the logical screen by
    // truncation: the first picture pixel of each logical one.
    const int32_t w = area.width(), h = area.height();
    const int32_t cx = w > 0 ? int32_t((int64_t(m_x) * w + 1023) / 1024) : 0;
    const int32_t cy = h > 0 ? int32_t((int64_t(m_y) * h + 767) / 768) : 0;
    window->setCursorPos(cx, cy);
}

// The clock moves before the frame, so the frame sees dt elapsed. The cursor is placed again on
// every step, in case the picture area has changed.
void GameHarness::Step(float dt) {
    m_clock.advance(dt);
    if (aManualAudioOutput* out = aManualAudioOutput::current())
        out->mix(int(double(dt) * out->mixRate()));
    PlaceCursor();
    m_game->Turn();
    if (m_digests) {
        const aHeadlessWindow* window = Window();
        // A digest of 0 stands for a step with no headless window.
        m_digests->push_back(window ? FrameDigest(window->lastFrame()) : 0);
    }
}

void GameHarness::Steps(int count, float dt) {
    for (int i = 0; i < count; ++i)
        Step(dt);
}

void GameHarness::RunFor(float seconds, float dt) {
    // Rounding to the nearest count corrects float error: 1.0 / 0.05 is slightly under 20, and
    // adding 0.5 before truncating gives 20 frames.
    const int count = int(seconds / dt + 0.5f);
    Steps(count, dt);
}

void GameHarness::MoveTo(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
    PlaceCursor();
}

void GameHarness::Press(int button) {
    if (aHeadlessWindow* window = Window())
        window->setButton(button, true);
}

void GameHarness::Release(int button) {
    if (aHeadlessWindow* window = Window())
        window->setButton(button, false);
}

void GameHarness::ClickAt(int32_t x, int32_t y, int button) {
    MoveTo(x, y);
    Step();
    Press(button);
    Step();
    Release(button);
    Step();
}

void GameHarness::Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int button) {
    MoveTo(fromX, fromY);
    Step();
    Press(button);
    Step();
    constexpr int kMoves = 8;
    // The eighth move lands exactly on the target, because i / kMoves reaches 1 there; each move
    // gets its own frame.
    for (int i = 1; i <= kMoves; ++i) {
        MoveTo(fromX + (toX - fromX) * i / kMoves, fromY + (toY - fromY) * i / kMoves);
        Step();
    }
    Release(button);
    Step();
}

bool GameHarness::Click(const std::string& name) {
    GUI::Widget* widget = Find(name);
    if (!widget || !widget->IsVisible())
        return false;
    // The centre is found by integer division, so an odd width puts the click half a pixel left of
    // the true centre.
    ClickAt(widget->GetAbsoluteX() + widget->GetWidth() / 2,
            widget->GetAbsoluteY() + widget->GetHeight() / 2);
    return true;
}

void GameHarness::KeyDown(uint8_t scanCode) {
    if (aHeadlessWindow* window = Window())
        window->setKey(scanCode, true);
}

void GameHarness::KeyUp(uint8_t scanCode) {
    if (aHeadlessWindow* window = Window())
        window->setKey(scanCode, false);
}

void GameHarness::TapKey(uint8_t scanCode) {
    KeyDown(scanCode);
    Step();
    KeyUp(scanCode);
    Step();
}

namespace {

// Each letter, digit or blank of the text goes down and up (with shift
// around it for capitals), with a frame after each change or all in the
// frame to come.
void TypeKeys(GameHarness& harness, const std::string& text, bool framePerKey) {
    for (char c : text) {
        const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
        // Key names are looked up in lower case; characters with no key, such as punctuation, give
        // 0 and are skipped.
        const uint32_t key =
            c == ' ' ? uint32_t(A_KEY_SPACE)
                     : GUI::KeyFromName(std::string(1, char(std::tolower(static_cast<unsigned char>(c)))));
        if (key == 0)
            continue;
        // Shift is held across both the key's down and up frames, so a capital reads as shifted
        // throughout.
        if (upper)
            harness.KeyDown(A_KEY_LSHIFT);
        harness.KeyDown(uint8_t(key));
        if (framePerKey)
            harness.Step();
        harness.KeyUp(uint8_t(key));
        if (framePerKey)
            harness.Step();
        if (upper)
            harness.KeyUp(A_KEY_LSHIFT);
    }
}

} // namespace

void GameHarness::TypeText(const std::string& text) {
    TypeKeys(*this, text, true);
    Step();
}

void GameHarness::TypeTextInOneFrame(const std::string& text) {
    TypeKeys(*this, text, false);
    // Two frames follow the burst, so every key change is seen before the caller reads the result.
    Step();
    Step();
}

void GameHarness::Deactivate() {
    if (aHeadlessWindow* window = Window())
        window->setFocus(false);
}

void GameHarness::Activate() {
    if (aHeadlessWindow* window = Window())
        window->setFocus(true);
}

aHeadlessWindow* GameHarness::Window() const {
    // The cast gives null when the platform window is not headless, and every input helper then
    // does nothing.
    return dynamic_cast<aHeadlessWindow*>(m_game->getPlatformWindow());
}

GUI::Widget* GameHarness::Find(const std::string& name) const {
    GUI::Widget* root = m_game->GetRootWidget();
    return root ? root->FindChild(name, true) : nullptr;
}

bool GameHarness::Visible(const std::string& name) const {
    GUI::Widget* widget = Find(name);
    return widget && widget->IsVisible();
}

std::u16string GameHarness::Text(const std::string& name) const {
    GUI::Widget* widget = Find(name);
    return widget ? widget->GetText() : std::u16string();
}

uint32_t GameHarness::Pixel(int32_t x, int32_t y) const {
    aHeadlessWindow* window = Window();
    if (!window || x < 0 || y < 0 || x >= window->lastFrameWidth() || y >= window->lastFrameHeight())
        return 0;
    // The index is row-major, and the mask drops the alpha byte, leaving 0xRRGGBB.
    return window->lastFrame()[size_t(y) * size_t(window->lastFrameWidth()) + size_t(x)] & 0xFFFFFFu;
}

uint32_t GameHarness::PresentCount() const {
    aHeadlessWindow* window = Window();
    return window ? window->presentCount() : 0;
}

std::string GameHarness::UserDir() const {
    // The path mirrors the XDG_DATA_HOME the constructor set, followed by the company and product
    // folders.
    return m_userRoot + "xdg-data/" + kCompany + "/" + kProduct + "/";
}

std::string GameHarness::SavesDir() const {
    return UserDir() + "saves/";
}

} // namespace gametest
