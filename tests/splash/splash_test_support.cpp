/*
 * Supports splash tests by running one shared Xvfb, giving each test a mapped host window, and
 * making scratch files, JPEGs and log captures. StartXvfb sets DISPLAY, which TestHost's
 * XOpenDisplay(nullptr) reads, so a host is built after a successful start. TestHost syncs after
 * each request so that later queries see its effect. ScriptedClock hands a wait loop its scripted
 * actions one call at a time. LogCapture owns the splash log sink from construction to
 * destruction.
 */
#include <gtest/gtest.h>

#include "splash_test_support.h"

#include "jpeg_writer.h"
#include "splash_log.h"
#include "support/xvfb_server.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xutil.h>

namespace splashtest {

namespace {

// One Xvfb for the whole test program, ended with it.
xvfb::XvfbServer s_xvfb;
// Set on the first call so a failed start is not retried; later calls return the stored result.
bool s_xvfbTried = false;
bool s_xvfbStarted = false;

// Returning 0 makes Xlib ignore errors such as BadWindow instead of its default handler ending the
// program.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// user is the LogCapture registered in its constructor; each logged line is appended.
void sinkLine(const char* line, void* user) {
    static_cast<LogCapture*>(user)->lines.push_back(line);
}

} // namespace

bool StartXvfb() {
    if (!s_xvfbTried) {
        s_xvfbTried = true;
        s_xvfbStarted = s_xvfb.Start(1024, 768);
        if (s_xvfbStarted)
            ::setenv("DISPLAY", s_xvfb.Display().c_str(), 1);
    }
    return s_xvfbStarted;
}

TestHost::TestHost(int width, int height) {
    // Windows the library made may be gone by the time the test looks.
    XSetErrorHandler(ignoreXError);
    m_display = XOpenDisplay(nullptr);
    // Without a display the constructor stops here and the destructor skips all cleanup.
    if (!m_display)
        return;
    int screen = DefaultScreen(m_display);
    XSetWindowAttributes attrs;
    attrs.background_pixel = 0x808080;
    attrs.event_mask = StructureNotifyMask;
    m_window = XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attrs);
    XMapWindow(m_display, m_window);
    // Waits for the MapNotify that StructureNotifyMask enables, so the window is viewable before
    // tests read its pixels.
    for (;;) {
        XEvent ev;
        XNextEvent(m_display, &ev);
        if (ev.type == MapNotify && ev.xmap.window == m_window)
            break;
    }
    XSync(m_display, False);
}

TestHost::~TestHost() {
    if (!m_display)
        return;
    destroy();
    XCloseDisplay(m_display);
}

void TestHost::resize(int width, int height) {
    XResizeWindow(m_display, m_window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(m_display, False);
}

void TestHost::destroy() {
    if (m_window)
        XDestroyWindow(m_display, m_window);
    m_window = 0;
    XSync(m_display, False);
}

// Only viewable children are returned; unmapped ones and ones whose attributes cannot be read are
// skipped.
std::vector<Window> TestHost::children() {
    std::vector<Window> out;
    if (!m_window)
        return out;
    Window root, parent, *kids = nullptr;
    unsigned count = 0;
    if (XQueryTree(m_display, m_window, &root, &parent, &kids, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(m_display, kids[i], &a) && a.map_state == IsViewable)
                out.push_back(kids[i]);
        }
        if (kids)
            XFree(kids);
    }
    return out;
}

Rgb TestHost::pixel(int x, int y) {
    XSync(m_display, False);
    XImage* img = XGetImage(m_display, m_window, x, y, 1, 1, AllPlanes, ZPixmap);
    // {-1,-1,-1} marks a pixel that could not be read.
    if (!img)
        return {-1, -1, -1};
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    // Takes bits 16–23, 8–15 and 0–7, so 0x336699 gives {0x33,0x66,0x99}.
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

void TestHost::click(int x, int y) {
    Window target = m_window, child = 0;
    int cx = x, cy = y;
    // Translating a window onto itself reports the child holding the point, which then receives
    // the event; x and y stay in host coordinates.
    XTranslateCoordinates(m_display, m_window, m_window, x, y, &cx, &cy, &child);
    if (child)
        target = child;
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xbutton.type = ButtonRelease;
    ev.xbutton.window = target;
    ev.xbutton.root = DefaultRootWindow(m_display);
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = True;
    XSendEvent(m_display, target, False, ButtonReleaseMask, &ev);
    XSync(m_display, False);
}

// A due wakeAt returns at once. An action taken from the script runs on the next call, without
// moving time. A step after timerDeadline leaves the clock at the deadline and the step queued.
// With no steps, time jumps to the deadline, or 1000 ahead when there is no timer. Example: now 0,
// step at 300, deadline 500: the first call sets now 300, the second runs the action.
void ScriptedClock::wait(int, int64_t wakeAt, int64_t timerDeadline) {
    if (wakeAt <= m_now)
        return;
    if (m_pending) {
        // What the action caused is taken in at the same time.
        auto action = std::move(m_pending);
        m_pending = nullptr;
        action();
        return;
    }
    if (!m_steps.empty()) {
        if (m_steps.front().time > timerDeadline) {
            m_now = timerDeadline;
            return;
        }
        m_now = std::max(m_now, m_steps.front().time);
        m_pending = std::move(m_steps.front().action);
        m_steps.pop_front();
        return;
    }
    m_now = timerDeadline == INT64_MAX ? m_now + 1000 : timerDeadline;
}

std::string ScratchFolder(const std::string& name) {
    const char* root = std::getenv("MIREL_TEST_TMP");
    // An unset or empty MIREL_TEST_TMP falls back to the /tmp folder; the folder is emptied,
    // recreated and returned with a trailing '/'.
    std::filesystem::path p = std::filesystem::path(root && *root ? root : "/tmp/pellucid-tests") / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string() + "/";
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string MakeJpeg(int w, int h, Rgb top, Rgb bottom) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // Rows below h/2 take top: h=5 gives rows 0–1 top and rows 2–4 bottom.
        Rgb c = y < h / 2 ? top : bottom;
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
        }
    }
    std::vector<uint8_t> jpeg;
    EXPECT_TRUE(splashres::WriteJpeg(rgb.data(), w, h, 100, jpeg));
    return std::string(jpeg.begin(), jpeg.end());
}

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code form makes a missing folder yield an empty list instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            out.push_back(name);
    }
    return out;
}

LogCapture::LogCapture() {
    pellucid::setSplashLogSink(sinkLine, this);
}

LogCapture::~LogCapture() {
    // Clears the sink whatever is installed at that moment.
    pellucid::setSplashLogSink(nullptr, nullptr);
}

bool LogCapture::contains(const std::string& part) const {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace splashtest
