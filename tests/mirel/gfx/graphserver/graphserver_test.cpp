/*
 * Tests the graphics server, first through its pure helpers and then as a whole. Window placement,
 * fullscreen mode choice, present parameters and screenshot names are checked against worked
 * tables. Whole aGraphServer instances then run on a headless window while LogCapture records what
 * they log. Fault hooks on aDevice (a static create fault, per-call faults and a settable
 * cooperative state) drive the creation-failure, lost-device, reset and frame-failure paths. The
 * screenshot tests fill scratch folders with links, pipes and differently cased names, then check
 * which number a shot takes, what is logged and the bitmap's bytes.
 */
#include "mirel/gfx/a_graphserver.h"
#include "support/fifo_watch.h"
#include "support/log_capture.h"

#include "mirel/base/a_log.h"
#include "mirel/file/a_fileserver.h"
#include "mirel/platform/window/headless/a_headless_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Gives each test its own empty folder under MIREL_TEST_TMP, or under /tmp/mirel-test when that is
// unset.
std::string scratch(const std::string& sub) {
    const char* base = std::getenv("MIREL_TEST_TMP");
    std::filesystem::path p = std::filesystem::path(base ? base : "/tmp/mirel-test") / sub;
    // Wiping first matters because create_symlink throws if a link from an earlier run is still
    // there.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

class GraphServer : public ::testing::Test {
protected:
    // Runs before every TEST_F, so each aGraphServer built in a fixture test gets the headless
    // window; the plain TEST cases never build a server.
    void SetUp() override { setenv("MIREL_HEADLESS", "1", 1); }
    // The static_cast relies on getWindow() returning the headless window, which holds only
    // because SetUp set MIREL_HEADLESS.
    aHeadlessWindow* window(aGraphServer& gs) { return static_cast<aHeadlessWindow*>(gs.getWindow()); }
};

} // namespace

// The work rect is left, top, right, bottom with right and bottom exclusive, while the result's
// right and bottom are inclusive. In the first row, (1920-1024)/2 = 448 and (1080-768)/2 = 156, so
// right = 448+1024-1 = 1471.
TEST(WindowRect, FitsOrShrinksCentredInTheWorkArea) {
    struct Case {
        aPlatformRect work, frame;
        aWindowRect expected;
    } cases[] = {
        // Large desktop: the client keeps 1024 x 768, the frame goes around it, centred.
        {{0, 0, 1920, 1080}, {0, 0, 0, 0}, {448, 156, 1471, 923, 448, 156, 1024, 768}},
        {{0, 0, 1920, 1080}, {4, 30, 4, 4}, {444, 139, 1475, 940, 448, 169, 1024, 768}},
        // Work area with panels at the left and top: offset by its corner.
        {{100, 50, 1920, 1080}, {0, 0, 0, 0}, {498, 181, 1521, 948, 498, 181, 1024, 768}},
        // Too small: same aspect ratio, scale from the tighter side (height here).
        {{0, 0, 1024, 600}, {0, 0, 0, 0}, {112, 0, 911, 599, 112, 0, 800, 600}},
        // Frame counted: 1024 wide minus 8 leaves 1016 of width (scale 0.9921875).
        {{0, 0, 1024, 800}, {4, 20, 4, 4}, {0, 7, 1023, 792, 4, 27, 1016, 762}},
    };
    for (const Case& c : cases) {
        // With frame {4,30,4,4} the outer size is 1032 x 802, giving left (1920-1032)/2 = 444 and
        // client top 139+30 = 169. In the last row 1016/1024 scales 768 to 762, the outer height
        // is 786 and top is (800-786)/2 = 7.
        aWindowRect r = a_calcWindowRect(1024, 768, c.work, c.frame);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(r.clientX, c.expected.clientX);
        EXPECT_EQ(r.clientY, c.expected.clientY);
        EXPECT_EQ(r.clientWidth, c.expected.clientWidth);
        EXPECT_EQ(r.clientHeight, c.expected.clientHeight);
    }
}

// Indices count from 0. The 16-bit 1024x768 modes are 0 (60 Hz), 1 (75 Hz) and 6 (75 Hz), so 6
// wins the tie at 75. The 32-bit ones are 3 and 4, both at 60 Hz, so 4 wins.
TEST(ModeChoice, HighestRefreshOfTheBackBufferSizeLaterWinsTies) {
    std::vector<aDisplayMode> modes = {
        {1024, 768, 60, 16}, {1024, 768, 75, 16},  {800, 600, 120, 32}, {1024, 768, 60, 32},
        {1024, 768, 60, 32}, {1280, 1024, 85, 32}, {1024, 768, 75, 16},
    };
    int32_t m16 = 0, m32 = 0;
    a_chooseFullscreenModes(modes, 1024, 768, &m16, &m32);
    EXPECT_EQ(m16, 6);
    EXPECT_EQ(m32, 4);
    // No mode of 640x480 exists at either depth, so both outputs become -1.
    a_chooseFullscreenModes(modes, 640, 480, &m16, &m32);
    EXPECT_EQ(m16, -1);
    EXPECT_EQ(m32, -1);
}

// Windowed rows take the desktop's 16-bit format whatever use32 says, with the default interval.
// With vsync on the swap effect is COPY and with it off it is COPY_VSYNC, the names used as they
// stand.
TEST(PresentParams, WindowAndFullScreenWithAndWithoutVSync) {
    aDisplayMode m16{1024, 768, 75, 16}, m32{1024, 768, 60, 32};
    struct Case {
        bool fullscreen, use32, vsync, haveModes;
        int swap;
        uint32_t interval;
        int format;
    } cases[] = {
        {false, true, true, true, A_SWAPEFFECT_COPY, A_PRESENT_INTERVAL_DEFAULT, A_FMT_R5G6B5},
        {false, true, false, true, A_SWAPEFFECT_COPY_VSYNC, A_PRESENT_INTERVAL_DEFAULT, A_FMT_R5G6B5},
        {true, true, true, true, A_SWAPEFFECT_FLIP, A_PRESENT_INTERVAL_ONE, A_FMT_X8R8G8B8},
        {true, true, false, true, A_SWAPEFFECT_FLIP, A_PRESENT_INTERVAL_IMMEDIATE, A_FMT_X8R8G8B8},
        {true, false, true, true, A_SWAPEFFECT_FLIP, A_PRESENT_INTERVAL_ONE, A_FMT_R5G6B5},
        // No mode of the picture's size: the back buffer keeps it.
        {true, true, true, false, A_SWAPEFFECT_FLIP, A_PRESENT_INTERVAL_ONE, A_FMT_X8R8G8B8},
    };
    for (const Case& c : cases) {
        aPresentChoice choice;
        choice.fullscreen = c.fullscreen;
        choice.use32Bit = c.use32;
        choice.vsync = c.vsync;
        choice.mode16 = c.haveModes ? &m16 : nullptr;
        choice.mode32 = c.haveModes ? &m32 : nullptr;
        // The desktop is 16 bit, which is where the windowed rows get R5G6B5.
        choice.desktop = aDisplayMode{1920, 1080, 60, 16};
        aPresentParams p = a_fillPresentParams(choice);
        EXPECT_EQ(p.swapEffect, c.swap);
        EXPECT_EQ(p.presentationInterval, c.interval);
        EXPECT_EQ(p.backBufferFormat, c.format);
        EXPECT_EQ(p.windowed, !c.fullscreen);
        // Even the row with no matching modes expects a 1024x768 back buffer, so the size does not
        // come from mode16 or mode32.
        EXPECT_EQ(p.backBufferWidth, 1024u);
        EXPECT_EQ(p.backBufferHeight, 768u);
        EXPECT_EQ(p.backBufferCount, c.fullscreen ? 1u : 0u);
        EXPECT_EQ(p.flags, A_PRESENTFLAG_LOCKABLE_BACKBUFFER);
        EXPECT_FALSE(p.enableAutoDepthStencil);
    }
}

// Trailing slashes collapse to one, the number is zero-padded to three digits, and 1000 keeps its
// four digits.
TEST(ScreenshotName, ThreeDigitsAtLeast) {
    EXPECT_EQ(a_screenshotName("/a/Shots/", "ScreenShot", 0), "/a/Shots/ScreenShot000.bmp");
    EXPECT_EQ(a_screenshotName("/a/Shots", "ScreenShot", 42), "/a/Shots/ScreenShot042.bmp");
    EXPECT_EQ(a_screenshotName("/a/Shots//", "S", 1000), "/a/Shots/S1000.bmp");
}

TEST_F(GraphServer, CreatesWindowDeviceAndSystemFontAndLogsTheAdapter) {
    LogCapture log;
    // The server is windowed here, as the client width of 1024 and the COPY swap effect show.
    aGraphServer gs(1024, 768, false, true, "Test", 0, true);
    ASSERT_NE(gs.getDevice(), nullptr);
    ASSERT_NE(gs.getSprite(), nullptr);
    EXPECT_NE(gs.getSystemFont(), nullptr);
    EXPECT_EQ(gs.getSystemFont()->getDesc().faceName, "Arial");
    EXPECT_EQ(gs.getRefreshRate(), 60u);
    EXPECT_EQ(gs.getClientWidth(), 1024);
    EXPECT_EQ(gs.getPresentParams().swapEffect, A_SWAPEFFECT_COPY);
    // No aApplication exists in this test, so this error line is expected alongside the adapter
    // report.
    EXPECT_TRUE(log.has("aGraphServer. Error, aApplication object not created!"));
    EXPECT_TRUE(log.has("aGraphServer. Detected  windowed  mode: 1920x1080  60Hz 22"));
    EXPECT_TRUE(log.has("aGraphServer. Selected fullscreen 16 bit mode: 1024x 768  60Hz 23"));
    EXPECT_TRUE(log.has("aGraphServer. Selected fullscreen 32 bit mode: 1024x 768  60Hz 22"));
    EXPECT_TRUE(log.has("     Presentation intervals: imm 1 "));
    EXPECT_TRUE(log.has("aGraphServer: SOFTWARE_VERTEXPROCESSING"));
}

TEST_F(GraphServer, DeviceCreationFailuresThrowTheirCodes) {
    // Each pair is the fault injected into device creation and the code the constructor throws. A
    // driver-internal fault keeps its own code, and the other faults map to A_ERROR_DEVICE_CREATE.
    const std::pair<int32_t, int32_t> cases[] = {
        {A_ERR_DRIVERINTERNALERROR, A_ERROR_DRIVER_INTERNAL},
        {A_ERR_OUTOFVIDEOMEMORY, A_ERROR_DEVICE_CREATE},
        {A_ERR_NOTAVAILABLE, A_ERROR_DEVICE_CREATE},
    };
    for (const auto& [fault, thrown] : cases) {
        LogCapture log;
        aDevice::setCreateFault(fault);
        int32_t caught = 0;
        try {
            aGraphServer gs(1024, 768, false, true);
        } catch (int32_t code) {
            caught = code;
        }
        // The fault is static and would outlive the test, so it is cleared right after the attempt
        // and before any expectation.
        aDevice::setCreateFault(A_OK);
        EXPECT_EQ(caught, thrown);
        EXPECT_TRUE(log.has(std::string("aGraphServer. Error create device object (") +
                            a_deviceErrorText(fault) + ")"));
    }
}

// createFont is given &font, so the server holds the owner's pointer and can renew it across a
// reset.
TEST_F(GraphServer, LostDeviceSkipsFramesUntilResetAndFontsComeBack) {
    aGraphServer gs(1024, 768, false, true);
    aDeviceFont* font = nullptr;
    aFontDesc desc;
    desc.faceName = "Sans";
    desc.height = 20;
    gs.createFont("menu", desc, &font);
    ASSERT_NE(font, nullptr);

    LogCapture log;
    gs.getDevice()->setCooperativeState(A_ERR_DEVICELOST);
    // A lost device only skips the frame, and the font pointer is left as it is.
    EXPECT_FALSE(gs.beginScene());
    EXPECT_TRUE(log.has("aGraphServer::beginScene() - D3DERR_DEVICELOST"));
    EXPECT_NE(font, nullptr);

    gs.getDevice()->setCooperativeState(A_ERR_DEVICENOTRESET);
    // Answering DEVICENOTRESET, beginScene performs the reset but still returns false for that
    // frame. The font is rebuilt from its stored description, so its height of 20 survives.
    EXPECT_FALSE(gs.beginScene());
    EXPECT_TRUE(log.has("aGraphServer::beginScene() - D3DERR_DEVICENOTRESET"));
    // After the reset the owner's pointer holds a fresh font of the same description.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getDesc().height, 20);
    EXPECT_EQ(gs.getDevice()->testCooperativeLevel(), A_OK);
    ASSERT_TRUE(gs.beginScene());
    EXPECT_TRUE(gs.isInScene());
    // A second beginScene inside an open scene is refused and logged, and a second endScene is
    // logged the same way.
    EXPECT_FALSE(gs.beginScene());
    EXPECT_TRUE(log.has("aGraphServer::beginScene() - previous scene not finished"));
    gs.endScene();
    gs.endScene();
    EXPECT_TRUE(log.has("aGraphServer::endScene() - scene not started"));

    // The window's presenter losing its targets leads to a reset on the next frame.
    gs.onRenderReset();
    // The first frame after onRenderReset is spent on the reset, and the frame after it begins
    // normally.
    EXPECT_FALSE(gs.beginScene());
    EXPECT_TRUE(gs.beginScene());
    gs.endScene();

    gs.getDevice()->setCooperativeState(A_ERR_DRIVERINTERNALERROR);
    int32_t caught = 0;
    try {
        gs.beginScene();
    } catch (int32_t code) {
        caught = code;
    }
    // A driver-internal error is not a skippable state: beginScene throws it as an int32_t code.
    EXPECT_EQ(caught, A_ERROR_DRIVER_INTERNAL);
    EXPECT_TRUE(log.has("aGraphServer::beginScene() - D3DERR_DRIVERINTERNALERROR"));
    // The cooperative state is restored before gs is destroyed.
    gs.getDevice()->setCooperativeState(A_OK);
}

TEST_F(GraphServer, FrameFailuresAreLoggedAndTheFrameCountsAsDone) {
    aGraphServer gs(64, 48, false, true);
    LogCapture log;
    gs.getDevice()->setFault(aDeviceCall::Clear, A_ERR_INVALIDCALL);
    gs.getDevice()->setFault(aDeviceCall::Present, A_ERR_DEVICELOST);
    // An injected Clear fault does not stop the scene from beginning. A lost device on Present is
    // only logged, and endScene still closes the scene.
    ASSERT_TRUE(gs.beginScene());
    gs.endScene();
    EXPECT_FALSE(gs.isInScene());
    EXPECT_TRUE(log.has("aGraphServer. Clear failed (D3DERR_INVALIDCALL)"));
    EXPECT_TRUE(log.has("aGraphServer. Present failed (D3DERR_DEVICELOST)"));
}

TEST_F(GraphServer, FontsByName) {
    aGraphServer gs(64, 48, false, true);
    LogCapture log;
    aDeviceFont* first = nullptr;
    aDeviceFont* second = nullptr;
    aFontDesc a, b;
    a.faceName = "A";
    b.faceName = "B";
    gs.createFont("f", a, &first);
    // A duplicate name is refused and logged. The second out-pointer stays null, and the first
    // font keeps face "A".
    gs.createFont("f", b, &second);
    EXPECT_TRUE(log.has("aGraphServer. Font with name 'f' already exists"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getDesc().faceName, "A");
    EXPECT_EQ(second, nullptr);
    // Deleting through the name also nulls the pointer registered by the owner. A second delete of
    // the same name is logged as missing.
    gs.deleteFont("f");
    EXPECT_EQ(first, nullptr);
    EXPECT_FALSE(gs.hasFont("f"));
    gs.deleteFont("f");
    EXPECT_TRUE(log.has("aGraphServer::deleteFont. Font 'f' not exists"));
}

TEST_F(GraphServer, FullScreenAndBackUsesTheCurrentWorkArea) {
    aGraphServer gs(1024, 768, false, true);
    aHeadlessWindow* w = window(gs);
    gs.setFullscreen(true);
    EXPECT_TRUE(gs.isFullscreen());
    EXPECT_TRUE(w->isFullscreen());
    EXPECT_EQ(gs.getPresentParams().swapEffect, A_SWAPEFFECT_FLIP);
    // The work area changes while the server is fullscreen, so leaving fullscreen must read it
    // again. 1024x768 scaled by 800/1024 = 0.78125 gives exactly 800x600.
    w->setWorkArea(aPlatformRect{0, 0, 800, 600});
    gs.setFullscreen(false);
    EXPECT_FALSE(w->isFullscreen());
    EXPECT_EQ(gs.getClientWidth(), 800);
    EXPECT_EQ(gs.getClientHeight(), 600);
    int32_t cw = 0, ch = 0;
    w->getClientSize(cw, ch);
    EXPECT_EQ(cw, 800);
    EXPECT_EQ(ch, 600);
    EXPECT_EQ(gs.getPresentParams().swapEffect, A_SWAPEFFECT_COPY);
    // Turning vsync off while windowed changes the swap effect to COPY_VSYNC, as in the
    // PresentParams table, and passes the setting on to the window.
    gs.setVSync(false);
    EXPECT_EQ(gs.getPresentParams().swapEffect, A_SWAPEFFECT_COPY_VSYNC);
    EXPECT_FALSE(w->getVSync());
}

// A screenshot's name where a link (to a file elsewhere or to nowhere) or a
// pipe lies is passed over, with one line for the shot: the link's target is
// never written nor made, the pipe never waited on; the shot takes the next
// free number.
TEST_F(GraphServer, ScreenshotsNeverGoThroughALinkNorWaitOnAPipe) {
    const std::string root = scratch("shotlinks");
    const std::string dir = root + "/ScreenShots/";
    std::filesystem::create_directories(dir);
    std::ofstream(root + "/victim.txt") << "victim";
    // Shot000 links to a real file, Shot001 is a dangling link and Shot002 is a pipe, so 003 is
    // the first usable number.
    std::filesystem::create_symlink(root + "/victim.txt", dir + "Shot000.bmp");
    std::filesystem::create_symlink(root + "/made.bmp", dir + "Shot001.bmp");
    ASSERT_TRUE(testsupport::MakeFifo(dir + "Shot002.bmp"));
    aFileServer files;
    aGraphServer gs(8, 4, false, true);
    // One finished frame gives saveScreenshot something to save.
    ASSERT_TRUE(gs.beginScene());
    gs.endScene();
    LogCapture log;
    std::string shot;
    {
        // The watch is scoped so it is torn down before the checks. rescued() reports whether the
        // shot blocked on the pipe.
        testsupport::FifoWatch watch({dir + "Shot002.bmp"});
        shot = gs.saveScreenshot(dir, "Shot");
        EXPECT_FALSE(watch.rescued()) << "the shot waited on the pipe";
    }
    EXPECT_EQ(shot, dir + "Shot003.bmp");
    std::ifstream victim(root + "/victim.txt");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>()),
              "victim");
    EXPECT_FALSE(std::filesystem::exists(root + "/made.bmp"));
    // The count of 2, starting at Shot001, shows the dangling link and the pipe are counted.
    // Shot000, whose link reaches a regular file, is passed over without being counted.
    EXPECT_TRUE(
        log.has("Screenshot names taken by something that is not a picture passed over: 2, the first " + dir +
                "Shot001.bmp"));
    EXPECT_TRUE(log.has("Screenshot saved: " + dir + "Shot003.bmp"));
}

// A folder crowded with names that exist but do not open as spelled: links to
// nowhere at 5,000 shots' names and 5,000 shots named in other letters. The
// shot takes the first number none of them bears, overwrites none, and says
// so in two lines (not one line, nor one look through the folder, per name).
TEST_F(GraphServer, AScreenshotInACrowdedFolderTakesTheFirstFreeNumberAtOnce) {
    const std::string dir = scratch("shotcrowd") + "/ScreenShots/";
    std::filesystem::create_directories(dir);
    // Even numbers become dangling links with the exact spelling, and odd numbers become real
    // files spelled "sHOT". Every number from 0 to 9999 is therefore taken in some form, and the
    // shot must land on 10000.
    for (uint32_t n = 0; n < 10000; ++n) {
        if (n % 2 == 0) {
            std::filesystem::create_symlink(dir + "nowhere", a_screenshotName(dir, "Shot", n));
        } else {
            std::ofstream(a_screenshotName(dir, "sHOT", n)) << n;
        }
    }
    aFileServer files;
    aGraphServer gs(8, 4, false, true);
    ASSERT_TRUE(gs.beginScene());
    gs.endScene();
    LogCapture log;
    EXPECT_EQ(gs.saveScreenshot(dir, "Shot"), dir + "Shot10000.bmp");
    // Exactly two lines: the summary of passed-over names and the saved line, with nothing logged
    // per name.
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(log.has("Screenshot names taken by something that is not a picture passed over: 5000, the "
                        "first " +
                        dir + "Shot000.bmp"));
    // Spot checks at both ends and the middle show that no file named in other letters was
    // overwritten.
    for (uint32_t n : {1u, 4999u, 9999u}) {
        std::ifstream shot(a_screenshotName(dir, "sHOT", n));
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(shot)), std::istreambuf_iterator<char>()),
                  std::to_string(n));
    }
    // Nothing was written through the dangling links.
    EXPECT_FALSE(std::filesystem::exists(dir + "nowhere"));
}

TEST_F(GraphServer, ScreenshotsTakeTheFirstFreeNumberAndHoldTheLastFrame) {
    // The ScreenShots folder is not created here, so saveScreenshot must create it on the first
    // save.
    std::string dir = scratch("shots") + "/ScreenShots/";
    aFileServer files;
    aGraphServer gs(8, 4, false, true);
    // In the bitmap, 0xff102030 shows up as blue 0x30, green 0x20, red 0x10.
    gs.setClearColor(0xff102030u);
    ASSERT_TRUE(gs.beginScene());
    gs.endScene();

    EXPECT_EQ(gs.saveScreenshot(dir, "Shot"), dir.substr(0, dir.size() - 1) + "/Shot000.bmp");
    std::string second = gs.saveScreenshot(dir, "Shot");
    EXPECT_NE(second.find("Shot001.bmp"), std::string::npos);
    // Deleting 001 and planting a file at 002 shows that numbering fills the gap and skips taken
    // names: the next two shots take 001 and then 003.
    std::filesystem::remove(second);
    { std::ofstream(dir + "Shot002.bmp") << "x"; }
    // 001 was deleted: the gap is filled; 002 is never overwritten.
    EXPECT_NE(gs.saveScreenshot(dir, "Shot").find("Shot001.bmp"), std::string::npos);
    EXPECT_NE(gs.saveScreenshot(dir, "Shot").find("Shot003.bmp"), std::string::npos);

    std::ifstream in(dir + "Shot000.bmp", std::ios::binary);
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 54-byte header plus 4 rows of 8 pixels at 3 bytes is 24 bytes per row, already a multiple
    // of 4, so no padding is added.
    ASSERT_EQ(bmp.size(), 54u + 4 * 24u);
    EXPECT_EQ(bmp[0], 'B');
    // Bytes 18, 22 and 28 hold the width (8), the height (4) and the bits per pixel (24).
    EXPECT_EQ(bmp[18], 8);
    EXPECT_EQ(bmp[22], 4);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(bmp[54], 0x30); // blue, green, red
    EXPECT_EQ(bmp[55], 0x20);
    EXPECT_EQ(bmp[56], 0x10);
}
