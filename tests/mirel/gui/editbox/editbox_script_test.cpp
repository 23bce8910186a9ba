// An edit box from a GUI script, focused by a click and typed into through
// the server's key dispatch.

#include "mirel/gui/gui_editbox.h"
#include "mirel/gui/gui_widgetfactory.h"
#include "mirel/platform/window/a_clipboard.h"
#include "mirel/platform/window/headless/a_headless_clipboard.h"
#include "support/gui_harness.h"

#include <string>
#include <vector>

namespace {

constexpr uint8_t SHIFT = 0x2A, CTRL = 0x1D, KEY_A = 0x1E, KEY_B = 0x30, KEY_C = 0x2E, KEY_V = 0x2F,
                  HOME = 0xC7, LEFT = 0xCB;

class EditboxScriptTest : public guitest::GuiFixture {
protected:
    void SetUp() override {
        // Already there once the factory lists the type itself.
        GUI::WidgetFactory::Instance().Register("editbox", &GUI::WidgetFactory::Create<GUI::Editbox>);
        a_setClipboard(&clipboard);
    }
    void TearDown() override { a_setClipboard(nullptr); }
    // Presses the keys together for one frame and lets them go in the next.
    void chord(std::initializer_list<uint8_t> keys) {
        for (uint8_t k : keys)
            h.SetKey(k, true);
        h.Frame();
        for (uint8_t k : keys)
            h.SetKey(k, false);
        h.Frame();
    }
    aHeadlessClipboard clipboard;
};

TEST_F(EditboxScriptTest, ClickTypeRepeatSelectCopyPaste) {
    h.LoadScript("editbox name\n{\n AreaRect 10 10 200 20\n MaxLength 8\n AllowCopyPaste 1\n"
                 " Text start\n}\n");
    auto* box = h.FindAs<GUI::Editbox>("name");
    ASSERT_TRUE(box);
    h.SetCursor(15, 15);
    h.Frame();
    h.SetButton(0, true);
    h.Frame();
    h.SetButton(0, false);
    h.Frame();
    ASSERT_TRUE(box->IsFocused());
    EXPECT_EQ(box->GetSelectionEnd() - box->GetSelectionStart(), 5); // everything selected

    chord({SHIFT, KEY_A}); // replaces the selection
    chord({KEY_A});
    // Held: one at once, the next after the repeat delay, then at the rate,
    // until the box is full.
    h.SetKey(KEY_B, true);
    for (int i = 0; i < 50; ++i)
        h.Frame();
    h.SetKey(KEY_B, false);
    h.Frame();
    EXPECT_EQ(box->GetText(), u"Aabbbbbb");

    chord({LEFT});
    h.SetKey(SHIFT, true);
    chord({HOME});
    h.SetKey(SHIFT, false);
    EXPECT_EQ(box->GetSelectionStart(), 0);
    EXPECT_EQ(box->GetSelectionEnd(), 7);
    h.SetKey(CTRL, true);
    chord({KEY_C});
    EXPECT_EQ(a_readClipboardText(clipboard), u"Aabbbbb");
    clipboard.setUnicodeText(u"xy");
    chord({KEY_V});
    h.SetKey(CTRL, false);
    h.Frame();
    EXPECT_EQ(box->GetText(), u"xyb");
    EXPECT_EQ(box->GetCaretPosition(), 2);
}

// Fast typing: several keys go down (and some up again) between two frames.
// The box gets the letters in the order they were pressed, each with the
// shift of its own moment, and a key pressed and let go types once.
TEST_F(EditboxScriptTest, LettersTypedWithinOneFrameKeepTheirOrder) {
    constexpr uint8_t L = 0x26, I = 0x17, E = 0x12, H = 0x23, O = 0x18, N = 0x31;
    struct Step {
        uint8_t key;
        bool down;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps; // all before one frame
        std::u16string expected;
    };
    const Case cases[] = {
        {"shifted first letter",
         {{SHIFT, true}, {KEY_A, true}, {SHIFT, false}, {L, true}, {I, true}, {KEY_C, true}, {E, true}},
         u"Alice"},
        {"codes falling", {{N, true}, {KEY_B, true}, {KEY_A, true}}, u"nba"},
        {"a key twice", {{H, true}, {E, true}, {L, true}, {L, false}, {L, true}, {O, true}}, u"hello"},
        {"pressed and let go", {{KEY_A, true}, {KEY_A, false}}, u"a"},
        {"let go in any order", {{KEY_B, true}, {E, true}, {KEY_B, false}, {E, false}}, u"be"},
    };
    h.LoadScript("editbox name\n{\n AreaRect 10 10 200 20\n MaxLength 20\n}\n");
    auto* box = h.FindAs<GUI::Editbox>("name");
    ASSERT_TRUE(box);
    for (const Case& c : cases) {
        h.server->SetFocus(box);
        box->SetText(u"");
        for (const Step& step : c.steps)
            h.SetKey(step.key, step.down);
        h.Frame();
        h.Frame(); // keys still held do not type again
        h.window->releaseAllKeys();
        h.Frame();
        h.Frame();
        EXPECT_EQ(box->GetText(), c.expected) << c.what;
    }
}

// On a window system that types text the box takes what the player's
// keyboard layout typed for each key, not what the key's place means on a US
// keyboard; the table stands in only where the system says nothing.
TEST_F(EditboxScriptTest, TakesWhatTheKeyboardLayoutTyped) {
    constexpr uint8_t Q = 0x10, W = 0x11, E = 0x12, ONE = 0x02, LBRACKET = 0x1A, OEM_102 = 0x56;
    h.LoadScript("editbox name\n{\n AreaRect 10 10 300 20\n MaxLength 40\n AllowCopyPaste 1\n}\n");
    auto* box = h.FindAs<GUI::Editbox>("name");
    ASSERT_TRUE(box);
    static int refused;
    refused = 0;
    GUI::_freeBinder onRefused([](const GUI::EventArgs&) {
        ++refused;
        return true;
    });
    GUI::ScopedConnection connection = box->SubscribeEvent(GUI::Editbox::EventCharRefused, &onRefused);
    std::u16string allowed = u"\u00ea\u00eb\u4e00";
    for (char16_t c = 32; c < 127; ++c)
        allowed += c;
    box->SetAllowedChars(allowed);
    h.server->SetFocus(box);
    // Each key typed alone: down with its text, a frame, up, a frame.
    const auto tap = [&](uint8_t key, char32_t typed, bool shift = false) {
        if (shift)
            h.SetKey(SHIFT, true);
        h.TypeKey(key, typed);
        h.Frame();
        h.SetKey(key, false);
        if (shift)
            h.SetKey(SHIFT, false);
        h.Frame();
    };
    // An AZERTY layout: Q types a, A types q, W types z, shift with 1 types
    // 1 (and 1 alone &), the key beside left shift <.
    tap(Q, U'a');
    tap(KEY_A, U'q');
    tap(W, U'z');
    tap(Q, U'A', true);
    tap(ONE, U'&');
    tap(ONE, U'1', true);
    tap(OEM_102, U'<');
    // A dead key types nothing; the next key types the letter it made.
    tap(LBRACKET, 0);
    tap(E, U'\u00ea');
    // Text with no key (an input method's).
    h.window->typeText(U"\u00eb\u4e00");
    h.Frame();
    EXPECT_EQ(box->GetText(), u"aqzA&1<\u00ea\u00eb\u4e00");
    EXPECT_EQ(refused, 0);
    // A character beyond what one UTF-16 unit holds is refused, and said so.
    h.window->typeText(U"\U0001F600");
    h.Frame();
    EXPECT_EQ(box->GetText(), u"aqzA&1<\u00ea\u00eb\u4e00");
    EXPECT_EQ(refused, 1);

    // Held, the key repeats what it typed.
    box->SetText(u"");
    h.TypeKey(Q, U'a');
    for (int i = 0; i < 30; ++i)
        h.Frame();
    h.SetKey(Q, false);
    h.Frame();
    EXPECT_GT(box->GetText().size(), 3u);
    EXPECT_EQ(box->GetText(), std::u16string(box->GetText().size(), u'a'));

    // A key that goes down while a mouse button is held is reported once the
    // button is let go, with what it typed.
    box->SetText(u"");
    h.SetButton(0, true);
    h.Frame();
    h.TypeKey(W, U'z');
    h.Frame();
    h.SetButton(0, false);
    h.Frame();
    h.SetKey(W, false);
    h.Frame();
    EXPECT_EQ(box->GetText(), u"z");

    // Shortcuts keep their keys: Ctrl with V pastes, though the layout typed nothing.
    clipboard.setUnicodeText(u"xy");
    h.SetKey(CTRL, true);
    tap(KEY_V, 0);
    h.SetKey(CTRL, false);
    h.Frame();
    EXPECT_EQ(box->GetText(), u"zxy");
}

} // namespace
