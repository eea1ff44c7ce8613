/*
 * Breaks, measures and draws a text in a scaled font. Draw takes a copy of the string, lets Layout
 * shorten it or put line breaks into it, then draws it line by line with alignment, clipping and
 * shadow, and records whether the text overflowed its box. GetRect and GetExtent measure the text
 * without wrapping, for texts that size themselves. Both paths take the string from GetTextUsed
 * and the factor from GetScale, so an override or a new height affects both.
 */
#include <algorithm>
#include <cmath>

#include "Menus/Common/FNT_Font.h"
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_Widget.h"

// The menu space height: the page height of the last package loaded.
extern int16_t g_MenuPageHeight;

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Text.cpp";
constexpr size_t npos = std::u16string::npos;

size_t LineEnd(const std::u16string& text, size_t from) {
    size_t end = text.find(u'\n', from);
    return end == npos ? text.size() : end;
}
}  // namespace

const std::u16string& MNU_CText::GetTextUsed() const {
    // A set override replaces the own string for every text drawn or measured until it is taken
    // away.
    return MNU_CDisplayStack::m_pTextOverride ? *MNU_CDisplayStack::m_pTextOverride : m_String;
}

float MNU_CText::GetScale(const MNU_CTextData& data) const {
    // A font of size 0 would scale without bound: it is taken as unscaled.
    if (!m_pFont || !m_pFont->IsScalable() || m_pFont->GetFontSize() == 0) return 1.0f;
    // A height of 24 with a font of size 16 gives 1.5.
    return data.m_fHeight / static_cast<float>(m_pFont->GetFontSize());
}

int MNU_CText::CountLines(const std::u16string& text) {
    // An empty text is one line, and a trailing line break adds an empty one, as the loop in Draw
    // also counts them.
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), u'\n'));
}

int MNU_CText::Wrap(std::u16string& text, const MNU_CTextData& data) const {
    const float w = static_cast<float>(data.m_Rect.right - data.m_Rect.left);
    const float s = GetScale(data);
    int count = 1;
    size_t line_start = 0, last_space = npos, i = 0;
    int width = 0;
    auto new_line = [&](size_t start) {
        ++count;
        line_start = start;
        last_space = npos;
        width = 0;
    };
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'\n') {
            new_line(i + 1);
            i = line_start;
            continue;
        }
        width += m_pFont ? m_pFont->GlyphWidth(c) : 0;
        if (w >= static_cast<float>(width) * s) {
            if (c == u' ') last_space = i;
            ++i;
            continue;
        }
        // A space that overflows becomes the break itself, so it does not start the next line.
        if (c == u' ') {
            text[i] = u'\n';
            new_line(i + 1);
            i = line_start;
        } else if (last_space != npos && last_space > line_start) {
            // The characters after the space are measured again on the new line.
            text[last_space] = u'\n';
            new_line(last_space + 1);
            i = line_start;
        } else if (i != line_start) {
            // A word longer than the box is split before the glyph that overflowed, which moves to
            // i + 1 and is measured again there.
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(i), u'\n');
            new_line(i + 1);
            i = line_start;
        } else {
            ++i;  // one glyph wider than the box stays alone on its line
        }
    }
    return count;
}

int MNU_CText::Ellipsize(std::u16string& text, const MNU_CTextData& data) const {
    if (!m_pFont) return 1;
    const float s = GetScale(data);
    // The width left once the dots are reserved. A box of 100 with dots of 12 leaves 88; with
    // glyphs of 10 the ninth reaches 90, so eight stay, followed by the dots.
    const float a = static_cast<float>(data.m_Rect.right - data.m_Rect.left) -
                    static_cast<float>(m_pFont->TextWidth(u"...")) * s;
    int width = 0;
    for (size_t i = 0; i < text.size() && text[i] != u'\n'; ++i) {
        width += m_pFont->GlyphWidth(text[i]);
        if (a < static_cast<float>(width) * s) {
            text.replace(i, npos, u"...");
            break;
        }
    }
    return 1;
}

int MNU_CText::AlignOffset(const char16_t* line, const MNU_CTextData& data) const {
    if (!m_pFont || m_eAlignment == MNU_ALIGN_LEFT) return 0;
    const bool known = m_eAlignment == MNU_ALIGN_RIGHT || m_eAlignment == MNU_ALIGN_CENTER;
    MNU_ASSERT_TEXT(known, "m_eAlignment == E_RIGHT || m_eAlignment == E_CENTER", kFile);
    if (!known) return 0;
    const int t = static_cast<int>(static_cast<float>(m_pFont->TextWidth(line)) * GetScale(data));
    // An autosized text has no box, so its left edge is an anchor: a line of 40 is shifted by -20
    // when centred and -40 when right-aligned. In a box of 100 the offsets are 30 and 60.
    if (m_bAutosized) return m_eAlignment == MNU_ALIGN_CENTER ? -(t / 2) : -t;
    const int w = data.m_Rect.right - data.m_Rect.left;
    return m_eAlignment == MNU_ALIGN_CENTER ? (w - t) / 2 : w - t;
}

int MNU_CText::Layout(std::u16string& text, const MNU_CTextData& data) const {
    // The ellipsis wins over wrapping, and an autosized text uses neither, as it has no box width
    // to fit.
    if (m_bEllipsis && !m_bAutosized) return Ellipsize(text, data);
    if (m_bWrapping && !m_bAutosized) return Wrap(text, data);
    return CountLines(text);
}

void MNU_CText::Draw() {
    if (!m_pFont) return;
    MNU_CTextData posed;
    MNU_CDisplayStack::Apply(posed, *GetTextData());
    // A copy, since Layout edits the text in place.
    std::u16string text = GetTextUsed();
    const int n = Layout(text, posed);
    const float s = GetScale(posed);
    const float H = static_cast<float>(g_MenuPageHeight);
    const float h = posed.m_fHeight;
    const int top = posed.m_Rect.top, bottom = posed.m_Rect.bottom;
    const bool clip = m_bClipping && !m_bAutosized;
    int L = 1;
    int last_y = 0;
    size_t pos = 0;
    while (true) {
        const size_t end = LineEnd(text, pos);
        const int x = posed.m_Rect.left + AlignOffset(text.c_str() + pos, posed);
        const int y = static_cast<int>(H - static_cast<float>(top) - static_cast<float>(L) * h +
                                       static_cast<float>(n) * posed.m_fOffsetY * h +
                                       static_cast<float>(posed.m_ExtraOffsetY));
        last_y = y;
        bool draw = true;
        if (clip) {
            // Turned back to the downward direction of the rectangle: the line's lower edge. A
            // line starting above the box is skipped and the loop goes on to later ones; one past
            // the bottom ends it.
            const float Y = H - static_cast<float>(y);
            if (Y < static_cast<float>(top) + h) {
                if (Y > static_cast<float>(bottom)) break;
                draw = false;
            } else if (Y == static_cast<float>(bottom)) {
                draw = false;
            } else if (Y > static_cast<float>(bottom)) {
                break;
            }
        }
        if (draw) {
            // The pointer runs on into the following lines, so the length is what ends this one.
            const int length = static_cast<int>(end - pos);
            const char16_t* line = text.c_str() + pos;
            if (posed.m_ShadowOffsetX != 0 || posed.m_ShadowOffsetY != 0) {
                m_pFont->DrawText(line, x + posed.m_ShadowOffsetX, y + posed.m_ShadowOffsetY, s, posed.m_ShadowColor,
                                  m_bBold, m_bItalics, m_bUnderlined, length);
            }
            m_pFont->DrawText(line, x, y, s, posed.m_Color, m_bBold, m_bItalics, m_bUnderlined, length);
            // Written for each line drawn, so the last one drawn decides.
            m_bLastLineDrawn = L == n;
        }
        if (end >= text.size()) break;
        pos = end + 1;
        ++L;
    }
    // Uses the last line reached, drawn or not. With page height 480, bottom 140 and a scaled font
    // size of 20 the limit is 360: a last line at 360 fits, one at 340 overflows, and clipping
    // skips that one too.
    m_bOverflow = static_cast<float>(last_y) <
                  H - static_cast<float>(bottom) + static_cast<float>(m_pFont->GetFontSize()) * s;
}

void MNU_CText::GetExtent(MNU_SRect& rect) const {
    if (!m_pFont) return;
    const float s = GetScale(*GetTextData());
    const std::u16string& text = GetTextUsed();
    int lines = 1, width = 0;
    auto line_end = [&] {
        // The right edge only grows, so the caller must set the rectangle to the starting point
        // first, as GetRect does.
        rect.right = static_cast<int16_t>(
            std::max<int>(rect.right, static_cast<int>(static_cast<float>(width) * s + rect.left)));
    };
    for (char16_t c : text) {
        if (c == u'\n') {
            line_end();
            ++lines;
            width = 0;
        } else {
            width += m_pFont->GlyphWidth(c);
        }
    }
    line_end();
    rect.bottom = static_cast<int16_t>(
        static_cast<int>(static_cast<float>(m_pFont->GetFontSize()) * static_cast<float>(lines) * s + rect.top));
}

void MNU_CText::GetRect(MNU_SRect& rect) const {
    const MNU_SRect& own = GetTextData()->m_Rect;
    if (!m_bAutosized) {
        rect = own;
        return;
    }
    // Mirrors the anchor rule of AlignOffset: with left at 200 and a width of 40, the result is
    // 200 to 240, centred 180 to 220, right-aligned 160 to 200.
    rect.left = rect.right = own.left;
    rect.top = rect.bottom = own.top;
    GetExtent(rect);
    const int width = rect.right - rect.left;
    if (m_eAlignment == MNU_ALIGN_CENTER) {
        rect.left = static_cast<int16_t>(rect.left - width / 2);
        rect.right = static_cast<int16_t>(rect.right - width / 2);
    } else if (m_eAlignment == MNU_ALIGN_RIGHT) {
        rect.right = rect.left;
        rect.left = static_cast<int16_t>(rect.left - width);
    }
}
