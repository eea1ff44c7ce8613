/*
 * Shares fonts by name. A request takes a reference on a registered font of that name, or else
 * makes, loads and registers a new one that starts with one reference. The server owns the
 * registered fonts and deletes each at its last release, or in its own destructor whatever the
 * count.
 */
#include <algorithm>
#include <cstring>

#include "Menus/Common/FNT_Font.h"
#include "Menus/Common/MNU_Assert.h"

namespace {
constexpr const char* kFile = ".\\Common\\FNT_FontServer.cpp";
}

FNT_CFontServer::~FNT_CFontServer() {
    for (FNT_CFont* f : m_Fonts) {
        MNU_ASSERT_TEXT(f->m_nRefs == 0, "(*it).m_iRefCount == 0", kFile);
        delete f;
    }
}

void FNT_CFontServer::SetFontPath(const std::string& path) {
    MNU_ASSERT_TEXT(!path.empty(), "strFontPath.size()", kFile);
    MNU_ASSERT_TEXT(!path.empty() && path.back() == '\\', "strFontPath[strFontPath.size() - 1] == '\\\\'", kFile);
    m_FontPath = path;
}

FNT_CFont* FNT_CFontServer::FindFont(const char* name) {
    for (FNT_CFont* f : m_Fonts) {
        if (std::strcmp(f->GetName(), name) == 0) {
            MNU_ASSERT_TEXT(f->m_nRefs >= 0, "(*it).m_iRefCount >= 0", kFile);
            // The lookup itself takes a reference, so each successful call needs its own
            // ReleaseFont.
            ++f->m_nRefs;
            return f;
        }
    }
    return nullptr;
}

FNT_CFont* FNT_CFontServer::CreateFont(const char* name, int kind) {
    FNT_CFont* font = MakeFont(kind);
    if (!font) return nullptr;
    if (!font->Load(m_FontPath, name)) {
        // The font is not in m_Fonts yet, so nothing else would delete it.
        delete font;
        return nullptr;
    }
    font->m_nRefs = 1;
    m_Fonts.push_back(font);
    return font;
}

FNT_CFont* FNT_CFontServer::GetFont(const char* name, int kind) {
    MNU_ASSERT_TEXT(name, "szFontName", kFile);
    if (!name) return nullptr;
    const bool fits = std::strlen(name) <= FNT_CFont::MAX_NAME_STRLEN;
    MNU_ASSERT_TEXT(fits, "strlen(szFontName) <= FNT_CFont::MAX_NAME_STRLEN", kFile);
    // A longer name would be stored cut and never match again, so every request would load another
    // copy.
    if (!fits) return nullptr;
    if (FNT_CFont* f = FindFont(name)) return f;
    return CreateFont(name, kind);
}

void FNT_CFontServer::ReleaseFont(FNT_CFont* pFont) {
    MNU_ASSERT(pFont, kFile);
    auto it = std::find(m_Fonts.begin(), m_Fonts.end(), pFont);
    // The pointer is looked up by address before it is dereferenced, so a font the server does not
    // hold is ignored.
    if (!pFont || it == m_Fonts.end()) return;
    if (pFont->m_nRefs < 0) return;
    if (pFont->m_nRefs > 0) --pFont->m_nRefs;
    if (pFont->m_nRefs == 0) {
        delete pFont;
        m_Fonts.erase(it);
    }
}
