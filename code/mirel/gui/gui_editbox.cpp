/*
 * Implements a single-line text field. m_text holds UTF-16 units, m_caret is an index into it,
 * [m_selStart, m_selEnd) is the selection, and m_offset scrolls the drawn text horizontally. Typed
 * characters go from OnKeyDown into InsertChar, which passes them through FilterChar and a length
 * or width limit before they replace the selection. Each edit then runs TextEdited, whose
 * OnTextChanged clamps the caret and selection before the base widget is told. Handlers run inside
 * these calls may end the widget's life token, so every later step checks it first. Draw paints
 * from the same state, with the caret blink timed by UpdateFade.
 */
#include "mirel/gui/gui_editbox.h"

#include "mirel/gui/gui_draw.h"

#include "mirel/base/a_log.h"
#include "mirel/base/a_string.h"
#include "mirel/gfx/a_font.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gfx/a_linedrawer.h"
#include "mirel/gui/gui_widgethost.h"
#include "mirel/platform/window/a_clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace GUI {

// Names under which the three editbox events are added in the constructor and raised by the
// matching On methods.
const std::string Editbox::EventPositionChanged = "PositionChanged";
const std::string Editbox::EventEditboxFull = "EditboxFull";
const std::string Editbox::EventCharRefused = "CharRefused";

namespace {

// The colour with its alpha scaled by the widget's.
uint32_t floatsToArgb(const float c[4], float alphaFactor) {
    const float scaled[4] = {c[0], c[1], c[2], c[3] * alphaFactor};
    return ColorToArgb(scaled);
}

// Event arguments pointing at this widget, with handled left false; every event the editbox raises
// is built this way.
WidgetEventArgs recordOf(Widget* widget) {
    WidgetEventArgs e;
    e.widget = widget;
    return e;
}

// Overlap of two rectangles, summed in 32 bits so that x plus width cannot wrap in int16. For a =
// (0,0,100,50) and b = (80,10,40,20): left 80, top 10, right min(100,120) = 100, bottom min(50,30)
// = 30, giving (80,10,20,20). With no overlap the size is zero, which Draw treats as nothing to
// paint.
aRect intersect(const aRect& a, const aRect& b) {
    const int32_t left = std::max<int32_t>(a.x, b.x);
    const int32_t top = std::max<int32_t>(a.y, b.y);
    const int32_t right = std::min<int32_t>(int32_t(a.x) + a.width, int32_t(b.x) + b.width);
    const int32_t bottom = std::min<int32_t>(int32_t(a.y) + a.height, int32_t(b.y) + b.height);
    if (right <= left || bottom <= top)
        return aRect(int16_t(left), int16_t(top), 0, 0);
    return aRect(int16_t(left), int16_t(top), int16_t(right - left), int16_t(bottom - top));
}

} // namespace

Editbox::Editbox(const std::string& name) : Widget(name) {
    // By default only codes 32 to 127 pass below 256. Characters above 255 all pass until
    // SetAllowedChars limits them.
    for (int i = 0; i < 256; ++i)
        m_allowed[i] = i >= 32 && i <= 127;
    // Each property is bound by pointer so the loader can fill it; EndFillProperties turns the
    // filled strings into the working fields.
    AddProperty("Centered", &m_propCentered);
    AddProperty("MaxLength", &m_propMaxLength);
    AddProperty("Charset", &m_propCharset);
    AddProperty("CharCase", &m_propCharCase);
    AddProperty("NormalTextColor", &m_propNormalTextColor);
    AddProperty("DisabledTextColor", &m_propDisabledTextColor);
    AddProperty("CursorOnTime", &m_propCursorOnTime);
    AddProperty("CursorOffTime", &m_propCursorOffTime);
    AddProperty("CursorChar", &m_propCursorChar);
    AddProperty("CursorColor", &m_propCursorColor);
    AddProperty("SelectionColor", &m_propSelectionColor);
    AddProperty("AllowCopyPaste", &m_propAllowCopyPaste);
    AddEvent(EventPositionChanged);
    AddEvent(EventEditboxFull);
    AddEvent(EventCharRefused);
}

Editbox::~Editbox() = default;

bool Editbox::IsKindOf(const std::string& type) const {
    return type == "Editbox";
}

void Editbox::EndFillProperties() {
    // Only properties marked set are applied; the others keep the values they already had.
    Widget::EndFillProperties();
    if (m_propCentered.set)
        m_centered = PropertyToBool(m_propCentered.value);
    if (m_propMaxLength.set) {
        m_maxLength = PropertyToInt(m_propMaxLength.value);
        // A negative MaxLength is logged and becomes 0, which switches InsertChar to the
        // pixel-width limit.
        if (m_maxLength < 0) {
            a_log("Editbox::EndFillProperties - invalid MaxLength '%s' in '%s'",
                  m_propMaxLength.value.c_str(), m_name.c_str());
            m_maxLength = 0;
        }
    }
    if (m_propCharset.set) {
        // A Charset string rebuilds the table below 256 byte by byte and lifts any limit above
        // 255. After it, every character above 255 passes FilterChar again.
        std::fill(std::begin(m_allowed), std::end(m_allowed), false);
        for (char c : m_propCharset.value)
            m_allowed[static_cast<uint8_t>(c)] = true;
        m_limitAbove255 = false;
        m_allowedAbove255.clear();
    }
    if (m_propCharCase.set) {
        const std::string& v = m_propCharCase.value;
        // Matched without regard to case; any other value leaves typed letters unchanged.
        m_charCase = a_stricmp(v.c_str(), "upper") == 0   ? EC_UPPER
                     : a_stricmp(v.c_str(), "lower") == 0 ? EC_LOWER
                                                          : EC_UNCHANGED;
    }
    if (m_propNormalTextColor.set)
        ArgbToColor(PropertyToHex(m_propNormalTextColor.value), m_normalColor);
    if (m_propDisabledTextColor.set)
        ArgbToColor(PropertyToHex(m_propDisabledTextColor.value), m_disabledColor);
    if (m_propCursorOnTime.set)
        m_caretOnTime = std::max(0.0f, PropertyToFloat(m_propCursorOnTime.value));
    if (m_propCursorOffTime.set)
        m_caretOffTime = std::max(0.0f, PropertyToFloat(m_propCursorOffTime.value));
    // Only the first byte of CursorChar is used; an empty value keeps the previous caret
    // character.
    if (m_propCursorChar.set && !m_propCursorChar.value.empty())
        m_caretChar = m_propCursorChar.value[0];
    if (m_propCursorColor.set)
        ArgbToColor(PropertyToHex(m_propCursorColor.value), m_caretColor);
    if (m_propSelectionColor.set)
        ArgbToColor(PropertyToHex(m_propSelectionColor.value), m_selectionColor);
    if (m_propAllowCopyPaste.set)
        m_copyPaste = PropertyToBool(m_propAllowCopyPaste.value);
}

char16_t Editbox::FilterChar(char16_t c) const {
    // Case folding touches ASCII letters only, through the 0x20 bit: 'a' (0x61) with the bit
    // cleared becomes 'A' (0x41), and 'A' with it set becomes 'a'. Folding happens before the
    // allow test, so under upper case a Charset of capitals also accepts lower-case typing.
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
        if (m_charCase == EC_UPPER)
            c = char16_t(c & ~0x20);
        else if (m_charCase == EC_LOWER)
            c = char16_t(c | 0x20);
    }
    // The sorted list above 255 decides only while m_limitAbove255 is on. A return of 0 means the
    // character is refused.
    if (c > 255) {
        const bool listed = std::binary_search(m_allowedAbove255.begin(), m_allowedAbove255.end(), c);
        return !m_limitAbove255 || listed ? c : 0;
    }
    return m_allowed[c] ? c : 0;
}

void Editbox::SetAllowedChars(std::u16string_view chars) {
    // Replaces both the table and the list and switches the limit above 255 on, so an empty view
    // refuses every character.
    std::fill(std::begin(m_allowed), std::end(m_allowed), false);
    m_allowedAbove255.clear();
    for (char16_t c : chars) {
        if (c <= 255)
            m_allowed[c] = true;
        else
            m_allowedAbove255.push_back(c);
    }
    // Sorted so that FilterChar can binary-search it.
    std::sort(m_allowedAbove255.begin(), m_allowedAbove255.end());
    m_limitAbove255 = true;
}

std::u16string Editbox::CaretText() const {
    // The caret byte goes through uint8_t, so a byte above 127 maps to 128..255 rather than
    // through a negative char.
    return std::u16string(1, char16_t(static_cast<uint8_t>(m_caretChar)));
}

// Returns the width only, measured at whatever size the font was last set to, so callers set the
// font size first. Returns 0 without a font.
float Editbox::MeasureText(const std::u16string& text) const {
    aFont* font = GetFont();
    if (!font)
        return 0.0f;
    float width = 0.0f, height = 0.0f;
    font->getTextExtentW(text, width, height);
    return width;
}

bool Editbox::InsertChar(char16_t c) {
    // Returns false only when the box is full. A paste loop therefore stops there but carries on
    // past refused characters.
    const char16_t typed = c;
    c = FilterChar(c);
    if (c == 0) {
        // A zero character, as from a key that typed nothing, is dropped without a refusal event.
        if (typed != 0) {
            WidgetEventArgs refused = recordOf(this);
            OnCharRefused(refused);
        }
        return true;
    }
    // The selection gives way to the character, so it does not count
    // against the limit.
    std::u16string kept = m_text;
    // kept is a copy, so m_text is untouched if the limit rejects the character.
    kept.erase(size_t(m_selStart), size_t(m_selEnd - m_selStart));
    // MaxLength 0 makes the widget width the limit: the remaining text plus the caret plus the new
    // character must fit. For width 100, with kept measuring 90, caret 6 and character 8, the
    // total of 104 exceeds 100 and EditboxFull is raised. Without a font there is no limit.
    if (m_maxLength == 0) {
        if (aFont* font = GetFont()) {
            font->setSize(GetFontSize());
            const std::u16string probe = kept + CaretText() + c;
            if (float(GetWidth()) < MeasureText(probe)) {
                WidgetEventArgs full = recordOf(this);
                OnEditboxFull(full);
                return false;
            }
        }
    } else if (int32_t(kept.size()) >= m_maxLength) {
        WidgetEventArgs full = recordOf(this);
        OnEditboxFull(full);
        return false;
    }
    // Deleting the selection runs text-change handlers that may end the life token; once it has
    // expired, no member may be touched.
    std::weak_ptr<const bool> life = GetLifeToken();
    if (m_selStart != m_selEnd)
        DeleteSelection();
    if (life.expired())
        return true;
    // After DeleteSelection the caret sits at the old selection start, so the character takes the
    // selection's place.
    m_text.insert(size_t(m_caret), 1, c);
    ++m_caret;
    m_selStart = m_selEnd = m_caret;
    TextEdited();
    if (life.expired())
        return true;
    WidgetEventArgs e = recordOf(this);
    OnPositionChanged(e);
    return true;
}

void Editbox::DeleteSelection() {
    // Moves the caret to the selection start. PositionChanged is raised only when that actually
    // moved the caret and the token still lives.
    if (m_selStart == m_selEnd)
        return;
    m_text.erase(size_t(m_selStart), size_t(m_selEnd - m_selStart));
    const int32_t oldCaret = m_caret;
    m_caret = m_selEnd = m_selStart;
    std::weak_ptr<const bool> life = GetLifeToken();
    TextEdited();
    if (!life.expired() && m_caret != oldCaret) {
        WidgetEventArgs e = recordOf(this);
        OnPositionChanged(e);
    }
}

// Clamps both ends into the text and orders them. The caret is not moved and no event is raised.
void Editbox::SetSelection(int32_t a, int32_t b) {
    const int32_t length = int32_t(m_text.size());
    a = std::clamp(a, 0, length);
    b = std::clamp(b, 0, length);
    m_selStart = std::min(a, b);
    m_selEnd = std::max(a, b);
}

std::u16string Editbox::GetSelectedText() const {
    return m_text.substr(size_t(m_selStart), size_t(m_selEnd - m_selStart));
}

void Editbox::SetCaretPosition(int32_t position) {
    // Out-of-range positions are clamped: Left at 0 asks for -1, lands on 0 and raises nothing.
    // The selection is left as is; OnKeyDown adjusts it through ExtendSelection.
    position = std::clamp(position, 0, int32_t(m_text.size()));
    if (position == m_caret)
        return;
    m_caret = position;
    WidgetEventArgs e = recordOf(this);
    OnPositionChanged(e);
}

// Only U+0020 separates words. The scan skips spaces leftward, then the word, and returns the
// index after the space it stopped at. In 'ab cd' from 5 it stops at the space at 2 and returns 3;
// from 3 it skips that space and 'ab' and returns 0.
int32_t Editbox::PreviousWordStart(int32_t position) const {
    int32_t i = std::min(position, int32_t(m_text.size())) - 1;
    while (i >= 0 && m_text[size_t(i)] == u' ')
        --i;
    while (i >= 0 && m_text[size_t(i)] != u' ')
        --i;
    return i + 1;
}

// Moves past the rest of the current word and then its spaces. In 'ab cd' from 0 it returns 3, and
// from 3 it returns the length 5.
int32_t Editbox::NextWordStart(int32_t position) const {
    const int32_t length = int32_t(m_text.size());
    int32_t i = std::max(position, 0);
    while (i < length && m_text[size_t(i)] != u' ')
        ++i;
    while (i < length && m_text[size_t(i)] == u' ')
        ++i;
    return i;
}

void Editbox::TextEdited() {
    WidgetEventArgs e = recordOf(this);
    std::weak_ptr<const bool> life = GetLifeToken();
    // m_editing tells OnTextChanged that the change came from an edit in the box, so the scroll
    // offset is not reset. The flag is cleared only while the token lives.
    m_editing = true;
    OnTextChanged(e);
    if (!life.expired())
        m_editing = false;
}

void Editbox::OnTextChanged(WidgetEventArgs& e) {
    // Text set from outside may be shorter than the caret or the selection.
    const int32_t length = int32_t(m_text.size());
    // The end is clamped to at least the start, which keeps start <= end for the erase and substr
    // calls.
    m_selStart = std::clamp(m_selStart, 0, length);
    m_selEnd = std::clamp(m_selEnd, m_selStart, length);
    // A caret clamped back to the new end counts as a move. PositionChanged is raised only after
    // the base handlers have run, and only if the token still lives.
    const bool caretMoved = m_caret > length;
    m_caret = std::min(m_caret, length);
    if (!m_editing) {
        // Text from outside: shown from its start when it fits, else scrolled
        // to the caret.
        aFont* font = GetFont();
        if (font) {
            font->setSize(GetFontSize());
            // Text that fits together with the caret is drawn from its start. Longer text keeps
            // its offset, and KeepCaretInView scrolls it.
            if (MeasureText(m_text + CaretText()) <= float(GetWidth()))
                m_offset = 0.0f;
        }
        KeepCaretInView();
    }
    std::weak_ptr<const bool> life = GetLifeToken();
    Widget::OnTextChanged(e);
    if (caretMoved && !life.expired()) {
        WidgetEventArgs moved = recordOf(this);
        OnPositionChanged(moved);
    }
}

int32_t Editbox::SelectionAnchor() const {
    // The end of the selection opposite the caret, or the caret itself when nothing is selected.
    // OnKeyDown reads it before the caret moves, so Shift extends from a fixed end.
    if (m_selStart == m_selEnd)
        return m_caret;
    return m_caret == m_selStart ? m_selEnd : m_selStart;
}

// With Shift, the selection spans from the anchor to the new caret; without it, the selection
// collapses onto the caret.
void Editbox::ExtendSelection(int32_t anchor, bool shift) {
    if (shift)
        SetSelection(anchor, m_caret);
    else
        m_selStart = m_selEnd = m_caret;
}

// m_offset is the horizontal shift of the text; b is the text width before the caret and c is the
// caret's width. If the caret's right edge passes the widget's right side, the text shifts so the
// caret ends there: width 100, b 150, c 6 and offset 0 give 156 > 100, so the offset becomes -56.
// If the caret lies left of the box, an offset of -b puts it at the left edge.
void Editbox::KeepCaretInView() {
    aFont* font = GetFont();
    if (!font)
        return;
    font->setSize(GetFontSize());
    const float c = MeasureText(CaretText());
    const float b = MeasureText(m_text.substr(0, size_t(m_caret)));
    const float x = m_offset + b;
    const float width = float(GetWidth());
    if (x + c <= width) {
        if (x < 0.0f)
            m_offset = -b;
    } else {
        m_offset = width - b - c;
    }
}

void Editbox::OnKeyDown(KeybEventArgs& e) {
    // The edits and caret moves below may run handlers that end the life token, so each branch
    // checks it before touching members again.
    std::weak_ptr<const bool> life = GetLifeToken();
    const bool shift = (e.modifiers & MOD_SHIFT) != 0;
    const bool ctrl = (e.modifiers & MOD_CTRL) != 0;
    const int32_t length = int32_t(m_text.size());
    // Taken before any caret move; see SelectionAnchor.
    const int32_t anchor = SelectionAnchor();

    switch (e.key) {
    case KEY_BACKSPACE:
        if (m_selStart != m_selEnd) {
            DeleteSelection();
        } else if (m_caret > 0) {
            // Ctrl+Backspace removes text back to the previous word start. In 'ab cd' with the
            // caret at 5 it removes 'cd' (n = 5 - 3 = 2).
            const int32_t n = ctrl ? m_caret - PreviousWordStart(m_caret) : 1;
            m_text.erase(size_t(m_caret - n), size_t(n));
            m_caret -= n;
            m_selStart = m_selEnd = m_caret;
            TextEdited();
            if (life.expired())
                return;
            WidgetEventArgs moved = recordOf(this);
            OnPositionChanged(moved);
        }
        break;
    case KEY_DELETE:
        if (m_selStart != m_selEnd) {
            DeleteSelection();
        } else if (m_caret < length) {
            // Delete keeps the caret in place, so only the text change is reported. With Ctrl it
            // removes text up to the next word start.
            const int32_t n = ctrl ? NextWordStart(m_caret) - m_caret : 1;
            m_text.erase(size_t(m_caret), size_t(n));
            TextEdited();
        }
        break;
    case KEY_HOME:
        SetCaretPosition(0);
        if (life.expired())
            return;
        ExtendSelection(anchor, shift);
        break;
    case KEY_END:
        SetCaretPosition(length);
        if (life.expired())
            return;
        ExtendSelection(anchor, shift);
        break;
    case KEY_LEFT:
        SetCaretPosition(ctrl ? PreviousWordStart(m_caret) : m_caret - 1);
        if (life.expired())
            return;
        ExtendSelection(anchor, shift);
        break;
    case KEY_RIGHT:
        SetCaretPosition(ctrl ? NextWordStart(m_caret) : m_caret + 1);
        if (life.expired())
            return;
        ExtendSelection(anchor, shift);
        break;
    default:
        // Ctrl+C and Ctrl+V act only when copy and paste are allowed; otherwise these keys fall
        // through to inserting the typed character. With no selection, the copied text is empty.
        if (ctrl && m_copyPaste && e.key == KEY_C) {
            CopyToClipboard(GetSelectedText());
        } else if (ctrl && m_copyPaste && e.key == KEY_V) {
            const std::u16string pasted = PasteFromClipboard();
            // Pasted units go in one at a time through InsertChar, so each is filtered. The loop
            // stops at the first full box or expired token.
            for (char16_t c : pasted) {
                if (!InsertChar(c) || life.expired())
                    break;
            }
        } else if (e.character > 0xFFFF) {
            // Beyond one UTF-16 unit: no font of the engine draws it.
            WidgetEventArgs refused = recordOf(this);
            OnCharRefused(refused);
        } else {
            InsertChar(char16_t(e.character));
        }
        break;
    }
    if (life.expired())
        return;

    // Restarting the blink phase keeps the caret lit straight after each key.
    m_blinkPhase = 0.0f;
    KeepCaretInView();
    Widget::OnKeyDown(e);
}

void Editbox::OnFocusGain(WidgetEventArgs& e) {
    const int32_t length = int32_t(m_text.size());
    // With copy and paste allowed, gaining focus selects the whole text so that typing or pasting
    // replaces it. The caret then moves to the end, which is also the selection's end.
    if (m_copyPaste && !(m_selStart == 0 && m_selEnd == length))
        SetSelection(0, length);
    m_blinkPhase = 0.0f;
    m_caretVisible = true;
    std::weak_ptr<const bool> life = GetLifeToken();
    SetCaretPosition(length);
    if (life.expired())
        return;
    KeepCaretInView();
    Widget::OnFocusGain(e);
}

void Editbox::UpdateFade(float dt) {
    if (m_focused) {
        // One period is the on-time plus the off-time, and the caret shows during the first part.
        // With on 0.5 and off 0.3, a phase of 0.6 hides it, and 0.85 wraps by fmod to 0.05 and
        // shows it.
        const float period = m_caretOnTime + m_caretOffTime;
        // fmod by a zero period gives NaN, so only a positive, finite period blinks.
        if (period > 0.0f && std::isfinite(period)) {
            m_blinkPhase = std::fmod(m_blinkPhase + dt, period);
            m_caretVisible = m_blinkPhase < m_caretOnTime;
        } else {
            // No blink period: a steady caret.
            m_blinkPhase = 0.0f;
            m_caretVisible = true;
        }
    }
    Widget::UpdateFade(dt);
}

void Editbox::Draw() {
    aFont* font = GetFont();
    WidgetHost* host = GetWidgetHost();
    aGraphServer* graph = host ? host->GetGraphServer() : nullptr;
    if (!font || !graph)
        return;

    // The current viewport is saved and restored after painting. Clipping to its overlap with the
    // widget box keeps scrolled text inside both.
    const aRect saved = graph->getViewport();
    const int32_t sx = GetAbsoluteX();
    const int32_t sy = GetAbsoluteY();
    const aRect box(int16_t(sx), int16_t(sy), GetWidth(), GetHeight());
    const aRect clip = intersect(saved, box);
    // Returns before the viewport is changed, so nothing needs restoring.
    if (clip.width <= 0 || clip.height <= 0)
        return;
    graph->setViewport(clip);

    font->setSize(GetFontSize());
    float textWidth = 0.0f, textHeight = 0.0f;
    font->getTextExtentW(m_text, textWidth, textHeight);
    const float width = float(GetWidth());
    // Centring applies only while the text is not scrolled left (offset 0 or more): width 200 with
    // text 120 starts the text 40 in. Otherwise the text starts at the scroll offset.
    const float tx = float(sx) + ((m_centered && m_offset >= 0.0f) ? (width - textWidth) / 2.0f : m_offset);
    const float ty = float(sy) + (float(GetHeight()) - textHeight) / 2.0f;
    const float alpha = GetAlpha();
    const bool enabled = IsEnabled();

    aGDI* gdi = SharedLineDrawer();
    // The selection band is painted before the text so the text lies over it. It is shown only
    // while the box is focused and enabled with copy and paste allowed.
    if (gdi && m_copyPaste && m_selStart != m_selEnd && m_focused && enabled) {
        gdi->setColor(floatsToArgb(m_selectionColor, alpha));
        const float before = MeasureText(m_text.substr(0, size_t(m_selStart)));
        const float selected = MeasureText(GetSelectedText());
        gdi->drawRect(tx + before, ty, selected, font->getFontHeight() * font->getScale(), true);
    }

    font->setColor(floatsToArgb(enabled ? m_normalColor : m_disabledColor, alpha));
    font->drawTextW(tx, ty, m_text, m_fontFlags);

    // The caret is drawn as its character, in its own colour, at the pixel width of the text
    // before it, on top of the text.
    if (m_focused && enabled && m_caretVisible) {
        font->setColor(floatsToArgb(m_caretColor, alpha));
        const float before = MeasureText(m_text.substr(0, size_t(m_caret)));
        font->drawTextW(tx + before, ty, CaretText(), m_fontFlags);
    }
    graph->setViewport(saved);
}

// These three methods raise the editbox events named at the top of the file, so subscribers
// receive them under those names.
void Editbox::OnPositionChanged(WidgetEventArgs& e) {
    Raise(EventPositionChanged, e);
}

void Editbox::OnEditboxFull(WidgetEventArgs& e) {
    Raise(EventEditboxFull, e);
}

void Editbox::OnCharRefused(WidgetEventArgs& e) {
    Raise(EventCharRefused, e);
}

// Clipboard helpers over the platform clipboard; Ctrl+C and Ctrl+V in OnKeyDown go through them.
void CopyToClipboard(const std::u16string& text) {
    a_clipboard().setUnicodeText(text);
}

std::u16string PasteFromClipboard() {
    return a_readClipboardText(a_clipboard());
}

} // namespace GUI
