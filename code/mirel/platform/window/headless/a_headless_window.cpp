/*
 * Implements a window with no display for tests. Events wait in a queue that tests fill and
 * peekEvent empties, and waitEvent answers Activate instead of blocking. Geometry lives in plain
 * fields, with a fixed 1920x1080 desktop as the default. Frames are copied into m_frameData so a
 * test can read them back. Input devices made by createInputDevice read the key latch, the button
 * array and the mouse totals through the private aRawInputSource base. The constructor registers
 * the window, and the destructor detaches devices and then unregisters it.
 */
#include "mirel/platform/window/headless/a_headless_window.h"

#include "mirel/base/a_log.h"

#include <algorithm>
#include <cstring>

// A picture size of zero or less falls back to 1024x768. The display modes list the picture size
// at 16 and 32 bits, followed by the desktop mode.
aHeadlessWindow::aHeadlessWindow(const aWindowDesc& desc)
    : m_title(desc.title), m_pictureWidth(desc.pictureWidth > 0 ? desc.pictureWidth : 1024),
      m_pictureHeight(desc.pictureHeight > 0 ? desc.pictureHeight : 768), m_fullscreen(desc.fullscreen),
      m_vsync(desc.vsync) {
    m_desktop = aDisplayMode{1920, 1080, 60, 32};
    m_workArea = aPlatformRect{0, 0, 1920, 1080};
    m_modes = {aDisplayMode{m_pictureWidth, m_pictureHeight, 60, 16},
               aDisplayMode{m_pictureWidth, m_pictureHeight, 60, 32}, m_desktop};
    // This must come after m_workArea is set, because centring reads it. For example, with picture
    // 1024x768 and clientX INT32_MIN, x = 0 + (1920 - 1024) / 2 = 448 and y = (1080 - 768) / 2 =
    // 156.
    setWindowedPlacement(desc.clientX, desc.clientY, desc.clientWidth, desc.clientHeight);
    a_registerPlatformWindow(this);
    a_log("aPlatformWindow. Headless window \"%s\" %ix%i%s", m_title.c_str(), m_pictureWidth, m_pictureHeight,
          m_fullscreen ? " full screen" : "");
}

// Undoes the constructor in the same order as the SDL window's destructor: devices first, then the
// registration.
aHeadlessWindow::~aHeadlessWindow() {
    detachDevices();
    a_unregisterPlatformWindow(this);
}

bool aHeadlessWindow::peekEvent(aWindowEvent& event) {
    // Events come out in the order they were queued.
    if (m_events.empty())
        return false;
    event = m_events.front();
    m_events.pop_front();
    return true;
}

void aHeadlessWindow::waitEvent(aWindowEvent& event) {
    if (peekEvent(event))
        return;
    // The focus is set here directly rather than through setFocus. That way no Activate is queued
    // as well as returned, and the key latch is left as it is.
    m_focus = true;
    m_minimized = false;
    event = aWindowEvent{aWindowEventType::Activate, 0, 0, 0};
}

void aHeadlessWindow::postQuit(int32_t exitCode) {
    // Quit goes behind everything already queued, with exitCode in the event's code field.
    m_events.push_back(aWindowEvent{aWindowEventType::Quit, exitCode, 0, 0});
}

void aHeadlessWindow::setFullscreen(bool on) {
    // Only the flag changes. The size, picture area and origin getters switch to the desktop and
    // letterboxing on their next call.
    m_fullscreen = on;
}

void aHeadlessWindow::setWindowedPlacement(int32_t clientX, int32_t clientY, int32_t clientWidth,
                                           int32_t clientHeight) {
    // A size of zero or less means the picture size. INT32_MIN for a coordinate centres the window
    // in the work area; the result is negative when the window is larger than the work area.
    m_windowedWidth = clientWidth > 0 ? clientWidth : m_pictureWidth;
    m_windowedHeight = clientHeight > 0 ? clientHeight : m_pictureHeight;
    m_clientX = clientX != INT32_MIN ? clientX : m_workArea.left + (m_workArea.width() - m_windowedWidth) / 2;
    m_clientY =
        clientY != INT32_MIN ? clientY : m_workArea.top + (m_workArea.height() - m_windowedHeight) / 2;
}

void aHeadlessWindow::show() {
    m_minimized = false;
}

void aHeadlessWindow::minimize() {
    m_minimized = true;
    setFocus(false);
}

void aHeadlessWindow::raise() {
    m_minimized = false;
    setFocus(true);
}

void aHeadlessWindow::setFocus(bool focus) {
    // An unchanged focus returns at once, so repeated calls queue no duplicate Activate or
    // Deactivate.
    if (focus == m_focus)
        return;
    m_focus = focus;
    if (!focus) {
        m_keyLatch.clear();
        loseForegroundDevices();
    }
    queueEvent(focus ? aWindowEventType::Activate : aWindowEventType::Deactivate);
}

void aHeadlessWindow::getClientSize(int32_t& width, int32_t& height) const {
    if (m_fullscreen) {
        width = m_desktop.width;
        height = m_desktop.height;
    } else {
        width = m_windowedWidth;
        height = m_windowedHeight;
    }
}

aPlatformRect aHeadlessWindow::getPictureArea() const {
    int32_t width, height;
    getClientSize(width, height);
    // In a window the picture fills the client area from 0,0. In full screen it is letterboxed
    // inside the desktop size.
    if (!m_fullscreen)
        return aPlatformRect{0, 0, width, height};
    return a_letterbox(width, height, m_pictureWidth, m_pictureHeight);
}

void aHeadlessWindow::getClientOrigin(int32_t& x, int32_t& y) const {
    if (m_fullscreen) {
        x = 0;
        y = 0;
    } else {
        x = m_clientX;
        y = m_clientY;
    }
}

void aHeadlessWindow::present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes) {
    // The pitch may exceed a row (padding), but only width * 4 bytes per row are copied, so
    // m_frameData is packed tightly. For example, 640x480 with pitch 2600: source row r starts at
    // byte r * 2600, and 2560 bytes land at element r * 640.
    if (!pixels || width <= 0 || height <= 0 || pitchBytes < width * 4) {
        a_log("aPlatformWindow::present - bad frame %ix%i, pitch %i", width, height, pitchBytes);
        return;
    }
    m_frameData.resize(static_cast<size_t>(width) * height);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(&m_frameData[static_cast<size_t>(row) * width],
                    reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(row) * pitchBytes,
                    static_cast<size_t>(width) * 4);
    m_frameWidth = width;
    m_frameHeight = height;
    ++m_presents;
}

void aHeadlessWindow::presentChanged(const uint32_t* pixels, int32_t width, int32_t height,
                                     int32_t pitchBytes, const uint8_t* changedRows,
                                     const aRowSpan* changedSpans) {
    // Without row flags, or with a size other than the frame kept (as on the first present, when
    // it is 0x0), the whole frame is copied. Rows not flagged keep their old pixels.
    if (!changedRows || !pixels || width != m_frameWidth || height != m_frameHeight ||
        pitchBytes < width * 4) {
        present(pixels, width, height, pitchBytes);
        return;
    }
    for (int32_t row = 0; row < height; ++row) {
        if (!changedRows[row])
            continue;
        // Spans are clamped into the row, and x1 is never below x0. With width 640, {-5, 700}
        // copies 0..640, and {300, 200} copies nothing.
        const int32_t x0 = changedSpans ? std::clamp(changedSpans[row].x0, 0, width) : 0;
        const int32_t x1 = changedSpans ? std::clamp(changedSpans[row].x1, x0, width) : width;
        std::memcpy(&m_frameData[static_cast<size_t>(row) * width + x0],
                    reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(row) * pitchBytes +
                        static_cast<size_t>(x0) * 4,
                    static_cast<size_t>(x1 - x0) * 4);
    }
    ++m_presents;
}

void aHeadlessWindow::getCursorPos(int32_t& x, int32_t& y) const {
    const aPlatformRect area = getPictureArea();
    // m_cursorX/Y are client pixels. The result is relative to the picture's top-left, so with a
    // bar 240 wide on the left, client x 300 reads as 60.
    x = m_cursorX - area.left;
    y = m_cursorY - area.top;
}

void aHeadlessWindow::setCursorPos(int32_t x, int32_t y) {
    const aPlatformRect area = getPictureArea();
    // The inverse of getCursorPos: picture coordinates are shifted by the picture's offset into
    // client pixels.
    m_cursorX = x + area.left;
    m_cursorY = y + area.top;
}

std::unique_ptr<aInputDevice> aHeadlessWindow::createInputDevice(aInputDeviceKind kind, int32_t* result) {
    if (result)
        *result = A_INPUT_OK;
    // The cast selects the private aRawInputSource base, through which the device reads keys and
    // mouse totals.
    return std::make_unique<aWindowInputDevice>(static_cast<aRawInputSource*>(this), kind);
}

bool aHeadlessWindow::isToggled(aToggleKey key) const {
    // Indexed by the enum's value into the three-entry m_toggles.
    return m_toggles[static_cast<int>(key)];
}

void aHeadlessWindow::setToggled(aToggleKey key, bool on) {
    m_toggles[static_cast<int>(key)] = on;
}

bool aHeadlessWindow::setClipboardText(const std::string& utf8) {
    m_clipboard = utf8;
    return true;
}

void aHeadlessWindow::releaseAllKeys() {
    // Unlike losing the focus, this does not call clear() on the latch; it only releases the keys
    // held.
    m_keyLatch.releaseAll();
    std::memset(m_buttons, 0, sizeof(m_buttons));
}

void aHeadlessWindow::setButton(int button, bool down) {
    // Button numbers outside 0..3 are ignored. Down is stored as 0x80, the same value aSdlWindow
    // reports.
    if (button >= 0 && button < 4)
        m_buttons[button] = down ? 0x80 : 0;
}

void aHeadlessWindow::setDesktopMode(const aDisplayMode& mode) {
    m_desktop = mode;
}

void aHeadlessWindow::setKey(uint8_t scanCode, bool down) {
    if (!down) {
        m_keyLatch.release(scanCode);
        return;
    }
    // A key that is already down lists no second press, so there are no auto-repeat presses here.
    // The modifiers are taken before the press, which is why heldModifiers matches the scan code
    // itself.
    if (!m_keyLatch.isDown(scanCode))
        m_keyLatch.press(scanCode, heldModifiers(scanCode));
}

void aHeadlessWindow::typeKey(uint8_t scanCode, char32_t character) {
    // A key that is already down is ignored, text included. Character 0 types nothing.
    if (m_keyLatch.isDown(scanCode))
        return;
    m_keyLatch.press(scanCode, heldModifiers(scanCode), false, aKeyLatch::Text::Follows);
    if (character)
        m_keyLatch.type(std::u32string(1, character));
}

uint8_t aHeadlessWindow::heldModifiers(uint8_t scanCode) const {
    // A shift, ctrl or alt key going down counts itself as held.
    const auto held = [&](uint8_t left, uint8_t right) {
        return scanCode == left || scanCode == right || m_keyLatch.isDown(left) || m_keyLatch.isDown(right);
    };
    // For example, left shift going down while right ctrl is held gives A_KEYMOD_SHIFT |
    // A_KEYMOD_CTRL.
    uint8_t modifiers = 0;
    if (held(A_KEY_LSHIFT, A_KEY_RSHIFT))
        modifiers |= A_KEYMOD_SHIFT;
    if (held(A_KEY_LCONTROL, A_KEY_RCONTROL))
        modifiers |= A_KEYMOD_CTRL;
    if (held(A_KEY_LMENU, A_KEY_RMENU))
        modifiers |= A_KEYMOD_ALT;
    return modifiers;
}

void aHeadlessWindow::readKeys(uint8_t keys[256], std::vector<aKeyPress>& presses) {
    m_keyLatch.read(keys, presses);
}

void aHeadlessWindow::readMouseTotals(int64_t& x, int64_t& y, int64_t& z, uint8_t buttons[4]) {
    // The totals are running sums that are never reset here. The buttons are their current state,
    // without latching, so a press and release made between two reads are not seen.
    x = m_totalX;
    y = m_totalY;
    z = m_totalZ;
    std::memcpy(buttons, m_buttons, sizeof(m_buttons));
}
