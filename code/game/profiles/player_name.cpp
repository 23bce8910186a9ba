/*
 * Formats profile names for the log, escaping bytes that could break a line or be misread, and
 * fits a name onto one line of a static text by lowering its font size. ShowOnOneLine first tries
 * the given size, then estimates a size from the measured width and refines it in small steps.
 */
#include "game/profiles/player_name.h"

#include "mirel/base/a_format.h"
#include "mirel/base/a_utf.h"
#include "mirel/gfx/a_font.h"
#include "mirel/gui/gui_statictext.h"

#include <algorithm>

namespace {

// The character ansiToWide yields for the code page's unassigned byte.
constexpr char16_t kUnassigned = u'\ufffd';

// The static text's lines at its current size: one, no wider than the widget.
bool fitsOneLine(GUI::StaticText& text) {
    return text.GetLayout().size() <= 1 && text.GetTextWidth() <= float(text.GetWidth());
}

} // namespace

std::string NameForLog(const std::string& name) {
    std::string out;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const std::u16string shown =
            byte < 0x80 ? std::u16string(1, char16_t(byte)) : ansiToWide(std::string(1, c));
        // E.g. a newline byte 0x0A is written as \x0a.
        if (byte < 0x20 || byte == 0x7F || shown[0] == kUnassigned)
            out += a_format("\\x%02x", {uint32_t(byte)});
        else if (c == '\\')
            out += "\\\\";
        else
            out += wideToUtf8(shown);
    }
    return out;
}

void ShowOnOneLine(GUI::Widget* line, const std::u16string& text, float fontSize) {
    if (!line)
        return;
    line->SetFontSize(fontSize);
    line->SetText(text);
    auto* shown = dynamic_cast<GUI::StaticText*>(line);
    const float full = line->GetFontSize();
    if (!shown || !line->GetFont() || full <= 0.0f || fitsOneLine(*shown))
        return;
    // The width shrinks with the size; a few steps settle the rounding of
    // the line's layout.
    aFont* font = line->GetFont();
    float width = 0.0f, height = 0.0f;
    font->setSize(full);
    font->getTextExtentW(text, width, height);
    // Width scales with size: at size 20 a text 250 wide in a widget 200 wide gives size 16.
    float size = full * float(line->GetWidth()) / std::max(width, 1.0f);
    // At most eight tries, each 3% smaller; if none fits, the last size tried stays set.
    for (int step = 0; step < 8; ++step) {
        line->SetFontSize(size);
        if (fitsOneLine(*shown))
            return;
        size *= 0.97f;
    }
}
