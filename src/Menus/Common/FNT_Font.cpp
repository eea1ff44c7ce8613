#include "Menus/Common/FNT_Font.h"

#include <algorithm>
#include <cstring>

#include "Menus/Common/MNU_Visitor.h"

void FNT_CFont::Accept(MNU_CVisitor* pVisitor) {
    if (m_eKind == FNT_PIXMAP) {
        pVisitor->VisitPixmapFont(this);
    } else {
        pVisitor->VisitFont(this);
    }
}

void FNT_CExternalFont::Accept(MNU_CVisitor* pVisitor) { pVisitor->VisitExternalFont(this); }

FNT_CFontServer::~FNT_CFontServer() {
    for (FNT_CFont* f : m_Fonts) delete f;
}

FNT_CFont* FNT_CFontServer::GetFont(const char* name, int kind) {
    for (FNT_CFont* f : m_Fonts) {
        if (std::strncmp(f->GetName(), name, FNT_CFont::MAX_NAME) == 0) {
            ++f->m_nRefs;
            return f;
        }
    }
    FNT_CFont* font = MakeFont(kind);
    if (!font) return nullptr;
    font->Load(m_FontPath, name);
    font->m_nRefs = 1;
    m_Fonts.push_back(font);
    return font;
}

void FNT_CFontServer::ReleaseFont(FNT_CFont* pFont) {
    auto it = std::find(m_Fonts.begin(), m_Fonts.end(), pFont);
    if (it == m_Fonts.end()) return;
    if (--pFont->m_nRefs <= 0) {
        delete pFont;
        m_Fonts.erase(it);
    }
}
