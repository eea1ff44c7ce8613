/*
 * Supplies the visitor dispatch of the fonts, their bounded name and the width lookups over the
 * glyph table. A text's width is the sum of its glyph advances, each found through the same range
 * check.
 */
#include "Menus/Common/FNT_Font.h"

#include <algorithm>
#include <cstring>

#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Visitor.h"

namespace {
constexpr const char* kFile = ".\\Common\\FNT_Font.cpp";
}

void FNT_CFont::Accept(MNU_CVisitor* pVisitor) {
    if (m_eKind == FNT_PIXMAP) {
        pVisitor->VisitPixmapFont(this);
    } else {
        pVisitor->VisitFont(this);
    }
}

void FNT_CExternalFont::Accept(MNU_CVisitor* pVisitor) { pVisitor->VisitExternalFont(this); }

void FNT_CFont::SetName(const char* name) {
    MNU_ASSERT(name, kFile);
    if (!name) return;
    MNU_ASSERT_TEXT(std::strlen(name) <= MAX_NAME_STRLEN, "strlen(szName) <= MAX_NAME_STRLEN", kFile);
    MNU_CopyName(m_szName, sizeof m_szName, name);
}

const FNT_SGlyph* FNT_CGlyphFont::FindGlyph(char16_t c) const {
    if (c < FIRST_CODE || c >= FIRST_CODE + NB_GLYPHS) return nullptr;
    // Codes 32 to 255 map to indexes 0 to 223, so 'A' (65) is entry 33.
    return &m_Glyphs[c - FIRST_CODE];
}

int FNT_CGlyphFont::GlyphWidth(char16_t c) const {
    const FNT_SGlyph* g = FindGlyph(c);
    return g ? g->advance : 0;
}

int FNT_CGlyphFont::TextWidth(const char16_t* text) const {
    int width = 0;
    // A null text measures 0, and in "AB\nC" only A and B count, as the line feed is below 32.
    for (; text && *text >= 32; ++text) width += GlyphWidth(*text);
    return width;
}
