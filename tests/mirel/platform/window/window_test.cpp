#include "mirel/platform/window/a_framescale.h"
#include "mirel/platform/window/a_platform_window.h"
#include "mirel/platform/window/a_window_input_device.h"
#include "mirel/platform/window/headless/a_headless_window.h"
#include "support/simd_levels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

aWindowDesc desc(bool fullscreen = false) {
    aWindowDesc d;
    d.title = "Test";
    d.fullscreen = fullscreen;
    return d;
}

std::vector<aWindowEventType> drain(aPlatformWindow& window) {
    std::vector<aWindowEventType> types;
    aWindowEvent event;
    while (window.peekEvent(event))
        types.push_back(event.type);
    return types;
}

} // namespace

TEST(Letterbox, FitsAndCentresThePicture) {
    struct Case {
        int32_t w, h;
        aPlatformRect expected;
    } cases[] = {
        {1024, 768, {0, 0, 1024, 768}},   {1920, 1080, {240, 0, 1680, 1080}}, // pillarbox
        {1280, 1024, {0, 32, 1280, 992}},                                     // letterbox
        {512, 384, {0, 0, 512, 384}},                                         // scaled window
        {1025, 768, {0, 0, 1025, 768}},                                       // less than a pixel off: no bar
        {0, 768, {0, 0, 0, 0}},           {-5, -5, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const aPlatformRect r = a_letterbox(c.w, c.h, 1024, 768);
        EXPECT_EQ(r.left, c.expected.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.expected.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.expected.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.w << "x" << c.h;
    }
}

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

uint32_t grey(uint32_t v) {
    return 0xFF000000u | v << 16 | v << 8 | v;
}

struct Target {
    int32_t width, height;
    std::vector<uint32_t> pixels;
    Target(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0x12345678u) {}
    aPixels view() { return aPixels{pixels.data(), width, height, width}; }
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

} // namespace

TEST(FrameScaler, CopiesScalesAndBlackensTheBars) {
    // A frame of two columns, black and white, two rows alike.
    const std::vector<uint32_t> frame = {grey(0), grey(255), grey(0), grey(255)};
    const aConstPixels source{frame.data(), 2, 2, 2};
    struct Case {
        const char* what;
        int32_t width, height;
        aPlatformRect area;
        std::vector<uint32_t> row; // the middle row of the target
    } cases[] = {
        {"the same size: a copy", 2, 2, {0, 0, 2, 2}, {grey(0), grey(255)}},
        {"the same size cut by the target's edge", 2, 2, {-1, 0, 1, 2}, {grey(255), kBlack}},
        // Each pixel samples the frame at its centre: 1/4 and 3/4 of the way.
        {"twice as wide", 4, 2, {0, 0, 4, 2}, {grey(0), grey(63), grey(191), grey(255)}},
        {"bars left and right",
         6,
         2,
         {1, 0, 5, 2},
         {kBlack, grey(0), grey(63), grey(191), grey(255), kBlack}},
        {"narrower: one pixel between both", 1, 1, {0, 0, 1, 1}, {grey(127)}},
        {"an area reaching out of the target", 3, 2, {-1, 0, 3, 2}, {grey(63), grey(191), grey(255)}},
    };
    for (const Case& c : cases) {
        Target target(c.width, c.height + 2); // and a bar above and below
        aPlatformRect area = c.area;
        area.top += 1;
        area.bottom += 1;
        aFrameScaler scaler;
        const aPlatformRect changed = scaler.put(source, target.view(), area);
        EXPECT_EQ(changed.height(), target.height) << c.what;
        for (int32_t x = 0; x < c.width; ++x) {
            EXPECT_EQ(target.at(x, 0), kBlack) << c.what << " " << x;
            EXPECT_EQ(target.at(x, 1), c.row[size_t(x)]) << c.what << " " << x;
            EXPECT_EQ(target.at(x, target.height - 1), kBlack) << c.what << " " << x;
        }
    }
    // An empty frame leaves all of the target black.
    Target target(3, 3);
    aFrameScaler scaler;
    scaler.put(aConstPixels{}, target.view(), aPlatformRect{0, 0, 3, 3});
    EXPECT_EQ(target.pixels, std::vector<uint32_t>(9, kBlack));
}

TEST(FrameScaler, MakesOnlyTheRowsOfWhatChanged) {
    // A 5 x 4 frame scaled to 7 x 6 (an odd width: the last column alone).
    std::vector<uint32_t> frame(20, grey(100));
    const aConstPixels source{frame.data(), 5, 4, 5};
    Target target(7, 6);
    const aPlatformRect area{0, 0, 7, 6};
    aFrameScaler scaler;
    EXPECT_EQ(scaler.put(source, target.view(), area).height(), 6);
    EXPECT_EQ(target.pixels, std::vector<uint32_t>(42, grey(100)));

    // The same frame: nothing is made, a mark in the target stays.
    target.pixels[0] = grey(1);
    EXPECT_EQ(scaler.put(source, target.view(), area).height(), 0);
    EXPECT_EQ(target.at(0, 0), grey(1));

    // The last frame row changes: the target rows that sample it.
    for (int x = 0; x < 5; ++x)
        frame[15 + size_t(x)] = grey(200);
    const aPlatformRect changed = scaler.put(source, target.view(), area);
    EXPECT_EQ(changed.top, 4);
    EXPECT_EQ(changed.bottom, 6);
    EXPECT_EQ(target.at(0, 0), grey(1));
    EXPECT_EQ(target.at(6, 5), grey(200));

    // A target that is no longer what the scaler left is made anew.
    scaler.forget();
    EXPECT_EQ(scaler.put(source, target.view(), area).height(), 6);
    EXPECT_EQ(target.at(0, 0), grey(100));

    // At the frame's own size the target itself is what the frame is
    // compared with: the same frame makes nothing, a changed pixel its row,
    // and only the picture's columns, not the bars beside it.
    Target same(7, 4);
    const aPlatformRect middle{1, 0, 6, 4};
    aFrameScaler copier;
    EXPECT_EQ(copier.put(source, same.view(), middle).height(), 4);
    EXPECT_EQ(copier.put(source, same.view(), middle).height(), 0);
    frame[7] = grey(50);
    const aPlatformRect row = copier.put(source, same.view(), middle);
    EXPECT_EQ(row.top, 1);
    EXPECT_EQ(row.bottom, 2);
    EXPECT_EQ(row.left, 1);
    EXPECT_EQ(row.right, 6);
    EXPECT_EQ(same.at(3, 1), grey(50));
    EXPECT_EQ(same.at(0, 1), kBlack);

    // Rows the caller knows unchanged are not looked at: of two changed
    // rows, the flagged one alone is made, at the own size and scaled.
    frame[2] = grey(60);
    frame[17] = grey(70);
    const uint8_t flags[4] = {0, 0, 0, 1};
    const aPlatformRect flagged = copier.put(source, same.view(), middle, flags);
    EXPECT_EQ(flagged.top, 3);
    EXPECT_EQ(flagged.bottom, 4);
    EXPECT_EQ(same.at(3, 0), grey(100));
    EXPECT_EQ(same.at(3, 3), grey(70));
    const aPlatformRect scaled = scaler.put(source, target.view(), area, flags);
    EXPECT_EQ(scaled.top, 4);
    EXPECT_EQ(scaled.bottom, 6);
    EXPECT_EQ(target.at(3, 0), grey(100));
}

// Every vector level scales to the plain loops' bytes: frames enlarged (the
// grouped columns, and the last ones on their own), kept, made smaller and
// cut by the target's edge, a first frame and then one with a few rows new.
TEST(FrameScaler, EveryVectorLevelGivesThePlainPixels) {
    struct Case {
        int32_t frameWidth, frameHeight, targetWidth, targetHeight;
        aPlatformRect area;
    } cases[] = {
        {37, 23, 80, 50, {0, 0, 80, 50}},      {64, 48, 90, 68, {3, 1, 88, 65}},
        {9, 7, 64, 40, {0, 0, 64, 40}},        {17, 12, 17, 12, {0, 0, 17, 12}},
        {40, 30, 31, 25, {0, 0, 31, 25}},      {33, 20, 70, 40, {-5, -3, 75, 44}},
        {102, 77, 144, 108, {0, 0, 144, 108}},
    };
    std::mt19937 rng(7);
    SimdLevels levels;
    for (const Case& c : cases) {
        std::vector<uint32_t> frame(size_t(c.frameWidth) * size_t(c.frameHeight));
        for (uint32_t& p : frame)
            p = uint32_t(rng());
        std::vector<std::vector<uint32_t>> made;
        for (int level : levels.all()) {
            a_setSimdLevel(level);
            std::vector<uint32_t> picture = frame;
            const aConstPixels changing{picture.data(), c.frameWidth, c.frameHeight, c.frameWidth};
            std::vector<uint32_t> target(size_t(c.targetWidth) * size_t(c.targetHeight));
            const aPixels view{target.data(), c.targetWidth, c.targetHeight, c.targetWidth};
            aFrameScaler scaler;
            scaler.put(changing, view, c.area);
            std::vector<uint32_t> shots = target;
            for (int32_t y = 1; y < c.frameHeight; y += 5)
                picture[size_t(y) * size_t(c.frameWidth) + size_t(y) % size_t(c.frameWidth)] ^= 0x00FF00FFu;
            scaler.put(changing, view, c.area);
            shots.insert(shots.end(), target.begin(), target.end());
            made.push_back(shots);
        }
        for (size_t i = 1; i < made.size(); ++i)
            EXPECT_EQ(made[i], made[0])
                << c.frameWidth << "x" << c.frameHeight << " to " << c.targetWidth << "x" << c.targetHeight
                << " at level " << a_simdName(levels.all()[i]);
    }
}

// Given the rows and columns that changed, the scaler makes those alone and
// leaves the target as a whole new put of the frame would: enlarged (by
// five fourths, as 1024 x 768 to 1280 x 960, and oddly), at the own size,
// and cut by the target's edge; then a put told nothing still sees every
// change (its kept copy fell behind). At every vector level.
TEST(FrameScaler, MakesOnlyTheColumnsOfWhatChanged) {
    struct Case {
        int32_t frameWidth, frameHeight, targetWidth, targetHeight;
        aPlatformRect area;
    } cases[] = {
        {64, 48, 80, 60, {0, 0, 80, 60}},
        {37, 23, 80, 50, {0, 0, 80, 50}},
        {40, 30, 40, 30, {0, 0, 40, 30}},
        {64, 48, 70, 60, {-5, 0, 75, 60}},
    };
    std::mt19937 rng(11);
    SimdLevels levels;
    for (int level : levels.all()) {
        a_setSimdLevel(level);
        for (const Case& c : cases) {
            const std::string what = std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight) +
                                     " to " + std::to_string(c.targetWidth) + " at level " +
                                     std::to_string(level);
            std::vector<uint32_t> frame(size_t(c.frameWidth) * size_t(c.frameHeight));
            for (uint32_t& p : frame)
                p = uint32_t(rng()) | kBlack;
            const aConstPixels source{frame.data(), c.frameWidth, c.frameHeight, c.frameWidth};
            std::vector<uint32_t> target(size_t(c.targetWidth) * size_t(c.targetHeight));
            const aPixels view{target.data(), c.targetWidth, c.targetHeight, c.targetWidth};
            aFrameScaler scaler;
            scaler.put(source, view, c.area);
            // A block of pixels changes in a few rows.
            std::vector<uint8_t> rows(size_t(c.frameHeight), 0);
            std::vector<aRowSpan> spans(size_t(c.frameHeight));
            for (int32_t y = 5; y < 9; ++y) {
                rows[size_t(y)] = 1;
                spans[size_t(y)] = aRowSpan{11, 17};
                for (int32_t x = 11; x < 17; ++x)
                    frame[size_t(y) * size_t(c.frameWidth) + size_t(x)] ^= 0x00FFFFFFu;
            }
            const aPlatformRect made = scaler.put(source, view, c.area, rows.data(), spans.data());
            std::vector<uint32_t> whole(target.size());
            aFrameScaler fresh;
            fresh.put(source, aPixels{whole.data(), c.targetWidth, c.targetHeight, c.targetWidth}, c.area);
            EXPECT_EQ(target, whole) << what;
            EXPECT_GT(made.width(), 0) << what;
            EXPECT_LT(made.width(), std::min(c.area.width(), c.targetWidth))
                << what << ": only the block's columns";
            EXPECT_LT(made.height(), c.targetHeight) << what;
            // A change the next put is not told of row by row.
            frame[size_t(20) * size_t(c.frameWidth) + 30] ^= 0x00FFFFFFu;
            scaler.put(source, view, c.area);
            fresh.put(source, aPixels{whole.data(), c.targetWidth, c.targetHeight, c.targetWidth}, c.area);
            EXPECT_EQ(target, whole) << what << ": told nothing";
        }
    }
}

TEST(HeadlessWindow, EventsComeOutInOrderAndQuitLast) {
    aHeadlessWindow window(desc());
    window.queueEvent(aWindowEventType::Paint);
    window.queueEvent(aWindowEventType::Close);
    window.postQuit(3);
    aWindowEvent event;
    ASSERT_TRUE(window.peekEvent(event));
    EXPECT_EQ(event.type, aWindowEventType::Paint);
    ASSERT_TRUE(window.peekEvent(event));
    EXPECT_EQ(event.type, aWindowEventType::Close);
    ASSERT_TRUE(window.peekEvent(event));
    EXPECT_EQ(event.type, aWindowEventType::Quit);
    EXPECT_EQ(event.code, 3);
    EXPECT_FALSE(window.peekEvent(event));
}

TEST(HeadlessWindow, FocusChangesQueueActivationAndWaitingNeverBlocks) {
    aHeadlessWindow window(desc());
    window.setFocus(true); // unchanged: nothing
    EXPECT_TRUE(drain(window).empty());
    window.minimize();
    EXPECT_FALSE(window.hasFocus());
    EXPECT_EQ(drain(window), std::vector<aWindowEventType>{aWindowEventType::Deactivate});

    // Nothing queued: waiting takes the focus back instead of hanging.
    aWindowEvent event;
    window.waitEvent(event);
    EXPECT_EQ(event.type, aWindowEventType::Activate);
    EXPECT_TRUE(window.hasFocus());

    window.setFocus(false);
    window.queueEvent(aWindowEventType::Paint);
    window.waitEvent(event);
    EXPECT_EQ(event.type, aWindowEventType::Deactivate);
    EXPECT_EQ(a_currentPlatformWindow(), &window);
}

TEST(HeadlessWindow, CursorIsReportedRelativeToThePicture) {
    aHeadlessWindow window(desc(true)); // desktop 1920 x 1080: picture 1440 x 1080 at 240
    const aPlatformRect area = window.getPictureArea();
    EXPECT_EQ(area.left, 240);
    EXPECT_EQ(area.width(), 1440);
    EXPECT_EQ(area.height(), 1080);
    int32_t x, y;
    window.setCursorClient(240, 0);
    window.getCursorPos(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    window.setCursorClient(100, 50); // on the left bar
    window.getCursorPos(x, y);
    EXPECT_EQ(x, -140);
    window.setCursorPos(720, 540);
    window.getCursorClient(x, y);
    EXPECT_EQ(x, 960);
    EXPECT_EQ(y, 540);

    window.setFullscreen(false);
    window.setCursorClient(10, 20);
    window.getCursorPos(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

TEST(ScanCodes, SdlScancodesMapToClassicScanCodes) {
    // SDL scancodes are the USB HID keyboard usages.
    struct Case {
        int sdl;
        uint8_t code;
    } cases[] = {
        {41, A_KEY_ESCAPE},
        {40, A_KEY_RETURN},
        {44, A_KEY_SPACE},
        {4, A_KEY_A},
        {29, A_KEY_Z},
        {30, A_KEY_1},
        {39, A_KEY_0},
        {58, A_KEY_F1},
        {69, A_KEY_F12},
        {70, A_KEY_SYSRQ},
        {79, A_KEY_RIGHT},
        {82, A_KEY_UP},
        {224, A_KEY_LCONTROL},
        {226, A_KEY_LMENU},
        {230, A_KEY_RMENU},
        {229, A_KEY_RSHIFT},
        {88, A_KEY_NUMPADENTER},
        {98, A_KEY_NUMPAD0},
        {83, A_KEY_NUMLOCK},
        {57, A_KEY_CAPITAL},
        {76, A_KEY_DELETE},
        {0, 0},
        {-1, 0},
        {100000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a_scanCodeFromSdl(c.sdl), c.code) << c.sdl;
    EXPECT_EQ(A_KEY_ESCAPE, 1);
    EXPECT_EQ(A_KEY_RETURN, 28);
    EXPECT_EQ(A_KEY_SPACE, 57);
    EXPECT_EQ(A_KEY_SYSRQ, 0xB7);
    EXPECT_EQ(A_KEY_LMENU, 0x38);
    EXPECT_EQ(A_KEY_RMENU, 0xB8);
}

// The window system reports a key going down and the text it typed as two
// events: each press carries exactly the one character typed for it, text
// with no press awaiting it is a press of its own (scan code 0), and the text
// of shortcuts and of the system's key repeat is dropped.
TEST(KeyLatch, PairsEachPressWithTheTextTypedForIt) {
    using Text = aKeyLatch::Text;
    struct Step {
        char op; // 'p' press, 'r' repeat, 's' shortcut press, 't' table press, 'u' unknown key, 'x' text,
                 // 'R' read, 'l' release
        uint8_t code;
        std::u32string text;
    };
    const struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<aKeyPress> read; // the presses of the last read
    } cases[] = {
        {"a key and its text", {{'p', A_KEY_Q, U"a"}, {'R', 0, U""}}, {{A_KEY_Q, 0, true, U'a'}}},
        {"a key that types nothing (a dead key)",
         {{'p', A_KEY_LBRACKET, U""}, {'p', A_KEY_E, U"ê"}, {'R', 0, U""}},
         {{A_KEY_LBRACKET, 0, true, 0}, {A_KEY_E, 0, true, U'ê'}}},
        {"a table key",
         {{'t', A_KEY_Q, U""}, {'x', 0, U"z"}, {'R', 0, U""}},
         {{A_KEY_Q, 0, false, 0}, {0, 0, true, U'z'}}},
        {"text of several characters",
         {{'p', A_KEY_A, U"àb"}, {'R', 0, U""}},
         {{A_KEY_A, 0, true, U'à'}, {0, 0, true, U'b'}}},
        {"text with no key", {{'x', 0, U"ë"}, {'R', 0, U""}}, {{0, 0, true, U'ë'}}},
        {"an unknown key's text is not given to the key before it",
         {{'p', A_KEY_F1, U""}, {'u', 0, U"ë"}, {'R', 0, U""}},
         {{A_KEY_F1, 0, true, 0}, {0, 0, true, U'ë'}}},
        {"the system's repeat",
         {{'p', A_KEY_A, U"a"}, {'r', A_KEY_A, U"a"}, {'r', A_KEY_A, U"a"}, {'R', 0, U""}},
         {{A_KEY_A, 0, true, U'a'}}},
        {"a shortcut", {{'s', A_KEY_S, U"s"}, {'R', 0, U""}}, {{A_KEY_S, A_KEYMOD_ALT, true, 0}}},
        {"a shortcut's text read late",
         {{'s', A_KEY_S, U""}, {'R', 0, U""}, {'x', 0, U"s"}, {'R', 0, U""}},
         {}},
        {"text read after its press",
         {{'p', A_KEY_A, U""}, {'R', 0, U""}, {'x', 0, U"a"}, {'R', 0, U""}},
         {{0, 0, true, U'a'}}},
        {"after a release text stands alone",
         {{'p', A_KEY_A, U""}, {'l', A_KEY_A, U""}, {'x', 0, U"a"}, {'R', 0, U""}},
         {{A_KEY_A, 0, true, 0}, {0, 0, true, U'a'}}},
    };
    for (const Case& c : cases) {
        aKeyLatch latch;
        uint8_t keys[256];
        std::vector<aKeyPress> presses;
        for (const Step& step : c.steps) {
            switch (step.op) {
            case 'p':
            case 'r':
            case 's':
            case 't':
                latch.press(step.code, step.op == 's' ? A_KEYMOD_ALT : 0, step.op == 'r',
                            step.op == 's'   ? Text::Nothing
                            : step.op == 't' ? Text::Table
                                             : Text::Follows);
                if (!step.text.empty())
                    latch.type(step.text);
                break;
            case 'u':
                latch.pressUnknown();
                latch.type(step.text);
                break;
            case 'x':
                latch.type(step.text);
                break;
            case 'l':
                latch.release(step.code);
                break;
            default:
                latch.read(keys, presses);
                break;
            }
        }
        EXPECT_EQ(presses, c.read) << c.name;
    }
}

TEST(InputDevices, AcquisitionFollowsTheFocus) {
    aHeadlessWindow window(desc());
    int32_t result = -1;
    std::unique_ptr<aInputDevice> keyboard = window.createInputDevice(aInputDeviceKind::Keyboard, &result);
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(result, A_INPUT_OK);
    uint8_t keys[256] = {};
    EXPECT_EQ(keyboard->acquire(), A_INPUTERR_INVALIDPARAM); // no data format yet
    EXPECT_EQ(keyboard->setDataFormat(aInputDeviceKind::Mouse), A_INPUTERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->setDataFormat(aInputDeviceKind::Keyboard), A_INPUT_OK);
    EXPECT_EQ(keyboard->setCooperativeLevel(A_INPUT_EXCLUSIVE | A_INPUT_NONEXCLUSIVE),
              A_INPUTERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->setCooperativeLevel(A_INPUT_NONEXCLUSIVE | A_INPUT_FOREGROUND), A_INPUT_OK);
    EXPECT_EQ(keyboard->getState(keys, 256), A_INPUTERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->acquire(), A_INPUT_OK);
    window.setKey(A_KEY_SPACE, true);
    EXPECT_EQ(keyboard->getState(keys, 255), A_INPUTERR_INVALIDPARAM);
    ASSERT_EQ(keyboard->getState(keys, 256), A_INPUT_OK);
    EXPECT_EQ(keys[A_KEY_SPACE], 0x80);

    window.setFocus(false);
    keys[A_KEY_SPACE] = 7;
    EXPECT_EQ(keyboard->getState(keys, 256), A_INPUTERR_INPUTLOST);
    EXPECT_EQ(keys[A_KEY_SPACE], 7); // untouched on failure
    EXPECT_EQ(keyboard->acquire(), A_INPUTERR_OTHERAPPHASPRIO);
    window.setFocus(true);
    EXPECT_EQ(keyboard->acquire(), A_INPUT_OK);
    EXPECT_EQ(keyboard->getState(keys, 256), A_INPUT_OK);
}

TEST(InputDevices, MouseReportsMovementSinceTheLastReadAndExclusiveHolds) {
    auto window = std::make_unique<aHeadlessWindow>(desc());
    int32_t result;
    std::unique_ptr<aInputDevice> mouse = window->createInputDevice(aInputDeviceKind::Mouse, &result);
    ASSERT_EQ(mouse->setDataFormat(aInputDeviceKind::Mouse), A_INPUT_OK);
    ASSERT_EQ(mouse->setCooperativeLevel(A_INPUT_EXCLUSIVE | A_INPUT_FOREGROUND), A_INPUT_OK);
    window->moveMouse(100, 100); // before acquisition: not reported
    ASSERT_EQ(mouse->acquire(), A_INPUT_OK);
    EXPECT_TRUE(window->isMouseExclusive());
    window->moveMouse(5, -3);
    window->turnWheel(-240);
    window->setButton(1, true);
    aRawMouseState state;
    ASSERT_EQ(mouse->getState(&state, sizeof(state)), A_INPUT_OK);
    EXPECT_EQ(state.x, 5);
    EXPECT_EQ(state.y, -3);
    EXPECT_EQ(state.z, -240);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], 0x80);
    ASSERT_EQ(mouse->getState(&state, sizeof(state)), A_INPUT_OK);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.z, 0);
    window->setFocus(false);
    EXPECT_FALSE(window->isMouseExclusive());

    // A device that outlives its window stops working instead of crashing.
    window.reset();
    EXPECT_EQ(mouse->getState(&state, sizeof(state)), A_INPUTERR_NOTINITIALIZED);
    EXPECT_EQ(mouse->acquire(), A_INPUTERR_NOTINITIALIZED);
    EXPECT_EQ(a_currentPlatformWindow(), nullptr);
}

TEST(HeadlessWindow, KeepsThePresentedFrameAndTheDesktopFacts) {
    aHeadlessWindow window(desc());
    std::vector<uint32_t> pixels(4 * 3, 0xff000000u);
    pixels[4 + 2] = 0xff112233u; // row 1, column 2 of a 3-wide frame with pitch 4
    window.present(pixels.data(), 3, 3, 16);
    window.present(pixels.data(), 3, 3, 8); // pitch too small: refused
    window.present(nullptr, 3, 3, 16);
    EXPECT_EQ(window.presentCount(), 1u);
    ASSERT_EQ(window.lastFrame().size(), 9u);
    EXPECT_EQ(window.lastFrame()[3 + 2], 0xff112233u);

    const std::vector<aDisplayMode> modes = window.getDisplayModes();
    int pictureModes = 0;
    for (const aDisplayMode& m : modes)
        pictureModes += (m.width == 1024 && m.height == 768) ? 1 : 0;
    EXPECT_EQ(pictureModes, 2); // 16 and 32 bits
    EXPECT_EQ(window.getCursorShape(), A_CURSOR_ARROW);
    window.setCursorShape(A_CURSOR_HAND);
    EXPECT_EQ(window.getCursorShape(), A_CURSOR_HAND);
    EXPECT_FALSE(window.hasClipboardText());
    EXPECT_TRUE(window.setClipboardText("caf\xc3\xa9"));
    EXPECT_EQ(window.getClipboardText(), "caf\xc3\xa9");
    window.setToggled(aToggleKey::CapsLock, true);
    EXPECT_TRUE(window.isToggled(aToggleKey::CapsLock));
    EXPECT_FALSE(window.isToggled(aToggleKey::NumLock));
}

// As a desktop window's screen, the frame shown keeps what a present says
// did not change: only the flagged rows, within their columns, are taken.
TEST(HeadlessWindow, TakesOnlyTheRowsAndColumnsAPresentSaysChanged) {
    aHeadlessWindow window(desc());
    std::vector<uint32_t> first(4 * 3, 0xff000000u), second(4 * 3, 0xff445566u);
    window.present(first.data(), 4, 3, 16);
    const uint8_t rows[3] = {0, 1, 1};
    const aRowSpan spans[3] = {{0, 4}, {1, 3}, {0, 4}};
    window.presentChanged(second.data(), 4, 3, 16, rows, spans);
    EXPECT_EQ(window.presentCount(), 2u);
    EXPECT_EQ(window.lastFrame(),
              (std::vector<uint32_t>{0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u,
                                     0xff445566u, 0xff445566u, 0xff000000u, 0xff445566u, 0xff445566u,
                                     0xff445566u, 0xff445566u}));
    // Without flags, or at another size, all of it is taken.
    window.presentChanged(first.data(), 4, 3, 16, nullptr, nullptr);
    EXPECT_EQ(window.lastFrame(), first);
    window.presentChanged(second.data(), 2, 2, 16, rows, spans);
    EXPECT_EQ(window.lastFrame(), (std::vector<uint32_t>(4, 0xff445566u)));
}

TEST(MessageBox, GoesToTheObserver) {
    struct Seen {
        std::string title, text;
    } seen;
    a_setMessageBoxObserver(
        [](const char* title, const char* text, void* user) {
            static_cast<Seen*>(user)->title = title;
            static_cast<Seen*>(user)->text = text;
        },
        &seen);
    a_showMessageBox("Error!", "Game error. Please reinstall.");
    a_setMessageBoxObserver(nullptr, nullptr);
    EXPECT_EQ(seen.title, "Error!");
    EXPECT_EQ(seen.text, "Game error. Please reinstall.");
}

TEST(Factory, HeadlessWhenAsked) {
    setenv("MIREL_HEADLESS", "1", 1);
    EXPECT_TRUE(a_platformHeadless());
    std::unique_ptr<aPlatformWindow> window = a_createPlatformWindow(desc());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isHeadless());
    unsetenv("MIREL_HEADLESS");
}

TEST(SdlWindow, OpensPresentsAndSwitchesUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run not installed";
    // The X and GL driver modules that SDL loads and unloads keep small blocks the leak
    // checker can no longer attribute; leaks of our own code are covered by the other tests.
    const std::string command = std::string("env -u MIREL_HEADLESS -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "
                                            "ASAN_OPTIONS=detect_leaks=0 "
                                            "xvfb-run -a -s '-screen 0 1280x1024x24' ") +
                                MIREL_SDL_HELPER;
    int status = std::system(command.c_str());
    if (!WIFEXITED(status) ||
        WEXITSTATUS(status) == 1) // the virtual server itself failed to start: once more
        status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
