/*
 * Lays out the widget's text into lines of positioned words and draws them with the widget's font,
 * optionally scrolled by two scrollbars that are found by name anywhere in the widget tree.
 * Property changes, resizing, new text and a new font only set m_dirty. Layout then runs lazily
 * from UpdateFade, Draw and the Get accessors, rebuilding m_lines, m_textWidth and m_textHeight
 * and passing those sizes to the scrollbars as document sizes. Scrollbar position events copy the
 * positions into the offsets that Draw applies, so scrolling only works after Initialize has found
 * and subscribed to the scrollbars.
 */
#include "mirel/gui/gui_statictext.h"

#include "mirel/base/a_string.h"
#include "mirel/gfx/a_font.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gui/gui_buttonbase.h"
#include "mirel/gui/gui_scrollbar.h"
#include "mirel/gui/gui_widgethost.h"

#include <algorithm>
#include <cmath>

namespace GUI {

namespace {

// Only space and tab count as blanks: they separate words, are where a wrapped line may break, and
// are what justification widens.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}
// Either character ends a line; Layout consumes a "\r\n" pair as a single break.
bool IsBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

} // namespace

StaticText::StaticText(const std::string& name) : Widget(name) {
    AddProperty("TextNormalColor", &m_propTextNormalColor);
    AddProperty("TextDisabledColor", &m_propTextDisabledColor);
    AddProperty("HorzFormatting", &m_propHorzFormatting);
    AddProperty("VertFormatting", &m_propVertFormatting);
    AddProperty("LineSpacing", &m_propLineSpacing);
    AddProperty("WordWrap", &m_propWordWrap);
}

StaticText::~StaticText() = default;

// Each formatting, wrapping or spacing change marks the layout dirty only when the value actually
// differs, so reapplying unchanged properties causes no relayout.
void StaticText::EndFillProperties() {
    Widget::EndFillProperties();
    if (m_propTextNormalColor.set)
        ArgbToColor(PropertyToHex(m_propTextNormalColor.value), m_normalColor);
    if (m_propTextDisabledColor.set)
        ArgbToColor(PropertyToHex(m_propTextDisabledColor.value), m_disabledColor);
    if (m_propHorzFormatting.set) {
        const std::string& v = m_propHorzFormatting.value;
        // Any value other than center, right or width selects HF_LEFT; the vertical case below
        // likewise falls back to VF_TOP.
        const HorzFormatting f = a_stricmp(v, "center") == 0  ? HF_CENTER
                                 : a_stricmp(v, "right") == 0 ? HF_RIGHT
                                 : a_stricmp(v, "width") == 0 ? HF_WIDTH
                                                              : HF_LEFT;
        m_dirty |= f != m_horzFormatting;
        m_horzFormatting = f;
    }
    if (m_propVertFormatting.set) {
        const std::string& v = m_propVertFormatting.value;
        const VertFormatting f = a_stricmp(v, "center") == 0   ? VF_CENTER
                                 : a_stricmp(v, "bottom") == 0 ? VF_BOTTOM
                                                               : VF_TOP;
        m_dirty |= f != m_vertFormatting;
        m_vertFormatting = f;
    }
    if (m_propLineSpacing.set)
        SetLineSpacing(PropertyToFloat(m_propLineSpacing.value));
    if (m_propWordWrap.set) {
        const bool wrap = PropertyToBool(m_propWordWrap.value);
        m_dirty |= wrap != m_wordWrap;
        m_wordWrap = wrap;
    }
}

// The scrollbar counts only while its position subscription is connected, so clipping, sizing and
// offsets ignore a scrollbar whose connection was dropped.
Scrollbar* StaticText::GetHorzScrollbar() const {
    return m_horzConnection.Get().IsConnected() ? m_horzScroll : nullptr;
}

Scrollbar* StaticText::GetVertScrollbar() const {
    return m_vertConnection.Get().IsConnected() ? m_vertScroll : nullptr;
}

void StaticText::Initialize() {
    Widget::Initialize();
    // Earlier subscriptions are dropped first, so a second Initialize leaves no stale pointers or
    // double subscriptions.
    m_horzConnection.Disconnect();
    m_vertConnection.Disconnect();
    m_horzScroll = m_vertScroll = nullptr;

    // The scrollbars are looked for in the whole tree, from its root.
    Widget* root = this;
    while (root->GetParent())
        root = root->GetParent();
    // The scrollbars are named after this widget, e.g. "info_auto_hscroll" for a widget "info"; a
    // found widget that is not a Scrollbar casts to null and is treated as absent.
    m_horzScroll = dynamic_cast<Scrollbar*>(root->FindChild(m_name + "_auto_hscroll", true));
    m_vertScroll = dynamic_cast<Scrollbar*>(root->FindChild(m_name + "_auto_vscroll", true));
    if (m_horzScroll) {
        m_horzConnection = m_horzScroll->SubscribeEvent(Scrollbar::EventPositionChanged, &m_horzBinder);
        // The page is the visible part: the widget's width here and its height below, kept up to
        // date by OnSized.
        m_horzScroll->SetPageSize(float(m_area.width));
    }
    if (m_vertScroll) {
        m_vertConnection = m_vertScroll->SubscribeEvent(Scrollbar::EventPositionChanged, &m_vertBinder);
        m_vertScroll->SetPageSize(float(m_area.height));
    }
    // Forces a layout so the new scrollbars receive their document sizes.
    m_dirty = true;
}

// Returns true whether or not a scrollbar is connected; the offset takes effect on the next Draw.
bool StaticText::OnHorzScrollPositionChanged(const EventArgs&) {
    if (Scrollbar* s = GetHorzScrollbar())
        m_horzOffset = s->m_scrollPosition;
    return true;
}

bool StaticText::OnVertScrollPositionChanged(const EventArgs&) {
    if (Scrollbar* s = GetVertScrollbar())
        m_vertOffset = s->m_scrollPosition;
    return true;
}

void StaticText::SetLineSpacing(float spacing) {
    // An exact comparison: only a real change triggers relayout.
    if (spacing != m_lineSpacing) {
        m_lineSpacing = spacing;
        m_dirty = true;
    }
}

void StaticText::UpdateFade(float dt) {
    // The layout is brought up to date before the base fade step.
    if (m_dirty)
        Layout();
    Widget::UpdateFade(dt);
}

void StaticText::OnTextChanged(WidgetEventArgs& e) {
    m_dirty = true;
    Widget::OnTextChanged(e);
}

void StaticText::OnFontChanged(WidgetEventArgs& e) {
    m_dirty = true;
    Widget::OnFontChanged(e);
}

void StaticText::OnSized(WidgetEventArgs& e) {
    m_dirty = true;
    if (Scrollbar* s = GetHorzScrollbar())
        s->SetPageSize(float(m_area.width));
    if (Scrollbar* s = GetVertScrollbar())
        s->SetPageSize(float(m_area.height));
    Widget::OnSized(e);
}

const std::vector<StaticText::Line>& StaticText::GetLayout() {
    if (m_dirty)
        Layout();
    return m_lines;
}

float StaticText::GetTextWidth() {
    if (m_dirty)
        Layout();
    return m_textWidth;
}

// When a vertical scrollbar is present and the text is taller than the area, the area's height is
// reported. Draw then computes no centring or bottom offset, because height minus this value is
// zero, and scrolling reveals the rest.
float StaticText::GetTextHeight() {
    if (m_dirty)
        Layout();
    if (m_textHeight > float(m_area.height) && GetVertScrollbar())
        return float(m_area.height);
    return m_textHeight;
}

void StaticText::Layout() {
    // The flag is cleared first, and an absent font leaves an empty layout with zero sizes instead
    // of keeping stale lines.
    m_dirty = false;
    m_lines.clear();
    m_textWidth = 0.0f;
    m_textHeight = 0.0f;
    const aFont* font = GetFont();
    if (!font)
        return;
    const float size = GetFontSize();
    const float limit = float(m_area.width);
    // Justified formatting always wraps, since only wrapped lines are stretched.
    const bool wrap = m_wordWrap || m_horzFormatting == HF_WIDTH;
    const std::u16string& text = m_text;
    const size_t n = text.size();

    // Characters are placed as the font draws a text in one go: a glyph's
    // left offset before it unless it starts the line, its right offset and
    // the font's spacing after it. A line's width is its extent: where its
    // last glyph ends. Each word is drawn on its own, so it starts where its
    // first glyph lies (the font adds no left offset to a text's first glyph).
    const float spacing = font->getCharSpacing();
    struct Metrics {
        float lead = 0.0f;  // before the glyph
        float width = 0.0f; // the glyph
        float trail = 0.0f; // after it, up to the next character
    };
    auto measure = [&](char16_t c, bool first) {
        Metrics m;
        if (!font->hasGlyph(c))
            return m; // the font draws nothing and moves on nothing
        const aRect r = font->getCharRect(c);
        m.lead = first ? 0.0f : font->getCharLeftOffset(c) * size;
        m.width = float(r.width) * size;
        m.trail = (font->getCharRightOffset(c) + spacing) * size;
        return m;
    };

    // Each pass of this loop measures and emits one Line, then moves pos to the start of the next
    // line.
    size_t pos = 0;
    while (pos < n) {
        const size_t start = pos;
        size_t i = pos;
        float pen = 0.0f;   // where the next character's placing starts
        float width = 0.0f; // the extent so far
        bool wrapped = false;
        // Breaking at lastBlank drops the whole run of blanks from the end of the line;
        // widthAtBlank is the extent of the line before that run.
        size_t lastBlank = std::u16string::npos; // a blank that follows a non-blank
        float widthAtBlank = 0.0f;
        for (; i < n && !IsBreak(text[i]); ++i) {
            const char16_t c = text[i];
            if (IsBlank(c) && i > start && !IsBlank(text[i - 1])) {
                lastBlank = i;
                widthAtBlank = width;
            }
            const Metrics m = measure(c, i == start);
            const float end = pen + m.lead + m.width;
            // A line always keeps its first character, so the loop moves on
            // even when a single character is wider than the widget.
            if (wrap && i > start && end > limit) {
                wrapped = true;
                break;
            }
            pen = end + m.trail;
            width = std::max(width, end);
        }
        size_t end = i;
        // A break inside a word that follows a blank moves that word to the next line; a single
        // word with no blank before it is split at the glyph that overflowed.
        if (wrapped && lastBlank != std::u16string::npos) {
            end = lastBlank;
            width = widthAtBlank;
        }

        Line line;
        line.width = width;
        float x = 0.0f;
        // Centring truncates to whole pixels; a line wider than the widget gets a negative x under
        // center or right.
        if (m_horzFormatting == HF_CENTER)
            x = std::trunc((limit - width) * 0.5f);
        else if (m_horzFormatting == HF_RIGHT)
            x = limit - width;

        size_t blanks = 0;
        for (size_t j = start; j < end; ++j)
            blanks += IsBlank(text[j]) ? 1 : 0;
        const float spare = limit - width;
        // Lines ended by a hard break or by the end of the text stay flush left (x is 0 under
        // HF_WIDTH), and only wrapped lines that have blanks and room to spare are stretched.
        const bool justify = m_horzFormatting == HF_WIDTH && wrapped && blanks > 0 && spare > 0.0f;

        pen = 0.0f;
        size_t blanksSeen = 0;
        for (size_t j = start; j < end; ++j) {
            // The same metrics as in the measuring pass, so word positions agree with the measured
            // width.
            const Metrics m = measure(text[j], j == start);
            if (IsBlank(text[j])) {
                ++blanksSeen;
            } else {
                if (j == start || IsBlank(text[j - 1])) {
                    Word word;
                    word.x = x + pen + m.lead;
                    if (justify)
                        word.x += std::trunc(float(blanksSeen) * spare / float(blanks));
                    line.words.push_back(std::move(word));
                }
                // A word always exists here, because the first non-blank at the line start or
                // after a blank has just created one.
                line.words.back().text.push_back(text[j]);
            }
            pen += m.lead + m.width + m.trail;
        }
        m_textWidth = std::max(m_textWidth, width);
        m_lines.push_back(std::move(line));

        // A hard break is consumed and a blank-only line after it keeps its blanks. After a wrap,
        // the blanks opening the next line are skipped instead. A trailing "\n" adds no empty last
        // line, while "\n\n" alone gives two empty lines.
        if (i < n && IsBreak(text[i]) && !wrapped) {
            pos = i + 1;
            if (text[i] == u'\r' && pos < n && text[pos] == u'\n')
                ++pos;
        } else {
            pos = end;
            while (pos < n && IsBlank(text[pos]))
                ++pos;
        }
    }

    const float lines = float(m_lines.size());
    if (!m_lines.empty())
        m_textHeight = lines * font->getFontHeight() * size + (lines - 1.0f) * m_lineSpacing;
    if (Scrollbar* s = GetHorzScrollbar())
        s->SetDocumentSize(m_textWidth);
    if (Scrollbar* s = GetVertScrollbar())
        s->SetDocumentSize(m_textHeight);
}

void StaticText::Draw() {
    aFont* font = GetFont();
    if (!font)
        return;
    if (m_dirty)
        Layout();

    WidgetHost* host = GetWidgetHost();
    aGraphServer* gs = host ? host->GetGraphServer() : nullptr;
    const int32_t sx = GetAbsoluteX();
    const int32_t sy = GetAbsoluteY();
    const bool clipX = GetHorzScrollbar() != nullptr;
    const bool clipY = GetVertScrollbar() != nullptr;
    aRect saved;
    // Clipping is narrowed only on the axes that have a scrollbar, to the intersection of the
    // current viewport and the widget's area; the previous viewport is restored at the end.
    if (gs && (clipX || clipY)) {
        saved = gs->getViewport();
        aRect clip = saved;
        if (clipX) {
            const int32_t l = std::max<int32_t>(saved.x, sx);
            const int32_t r = std::min<int32_t>(saved.x + saved.width, sx + m_area.width);
            clip.x = int16_t(l);
            clip.width = int16_t(std::max(r - l, 0));
        }
        if (clipY) {
            const int32_t t = std::max<int32_t>(saved.y, sy);
            const int32_t b = std::min<int32_t>(saved.y + saved.height, sy + m_area.height);
            clip.y = int16_t(t);
            clip.height = int16_t(std::max(b - t, 0));
        }
        gs->setViewport(clip);
    }

    float colour[4];
    const float* base = IsEnabled() ? m_normalColor : m_disabledColor;
    for (int k = 0; k < 4; ++k)
        colour[k] = base[k];
    // GetAlpha includes the ancestors' alpha, so a fading parent fades the text too.
    colour[3] *= GetAlpha();
    const uint32_t argb = ColorToArgb(colour);

    // The same size as the layout: a size of 0 means the parent's.
    const float size = GetFontSize();
    // The step between line tops includes the spacing, matching the step used for m_textHeight.
    const float lineHeight = font->getFontHeight() * size + m_lineSpacing;
    const float height = float(m_area.height);
    const float textHeight = GetTextHeight();
    float top = float(sy);
    if (m_vertFormatting == VF_CENTER)
        top += std::trunc((height - textHeight) * 0.5f);
    else if (m_vertFormatting == VF_BOTTOM)
        top += height - textHeight;

    size_t first = 0;
    // Vertical scrolling moves by whole lines: an offset of 25 with a line height of 12 starts at
    // line lround(2.08) = 2.
    if (lineHeight > 0.0f && m_vertOffset > 0.0f)
        first = size_t(std::lround(m_vertOffset / lineHeight));

    // Nothing is drawn when the top byte of the ARGB value, its alpha, is zero.
    if (argb >> 24) {
        font->setSize(size);
        font->setColor(argb);
        for (size_t k = first; k < m_lines.size(); ++k) {
            const float distance = float(k - first) * lineHeight;
            // Drawing stops at the first line starting at or below the area's bottom; a partly
            // visible last line is drawn and is cut off only when vertical clipping is on.
            if (!(distance < height))
                break;
            for (const Word& w : m_lines[k].words)
                font->drawTextW(float(sx) + w.x - m_horzOffset, top + distance, w.text, A_FONT_SNAP);
        }
    }

    if (gs && (clipX || clipY))
        gs->setViewport(saved);
}

} // namespace GUI
