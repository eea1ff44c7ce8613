/*
 * Owns a package's tags and materials, holds references to its fonts and answers font lookups by
 * name. Substitutes are consulted before the package's own fonts, so a substitute can stand in for
 * a loaded font.
 */
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Package.h"

#include <cstring>

#include "Menus/Common/FNT_Font.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Package.cpp";
}

MNU_CPackage::MNU_CPackage(const char* szName) {
    MNU_ASSERT_TEXT(szName && std::strlen(szName) < MAX_NAME, "strlen(szName) < MAX_NAME", kFile);
    SetName(szName);
}

MNU_CPackage::~MNU_CPackage() {
    for (MNU_CArea* t : m_Tags) delete t;
    for (MNU_CMaterial* m : m_Materials) delete m;
    // Font references go back only while the font server exists, so a package destroyed after the
    // server skips this step.
    if (FNT_CFontServer::Exists()) {
        for (FNT_CFont* f : m_Fonts) FNT_CFontServer::GetInstance()->ReleaseFont(f);
    }
}

void MNU_CPackage::AddSubstitute(const char* name, FNT_CFont* pSubstitute) {
    MNU_ASSERT(pSubstitute, kFile);
    if (!pSubstitute) return;
    std::unique_ptr<FNT_CFont> owned(pSubstitute);
    m_Substitutes.emplace(name ? name : "", std::move(owned));
}

FNT_CFont* MNU_CPackage::FindSubstitute(const char* name) const {
    auto it = m_Substitutes.find(name ? name : "");
    return it == m_Substitutes.end() ? nullptr : it->second.get();
}

FNT_CFont* MNU_CPackage::GetFont(const char* name) const {
    if (FNT_CFont* s = FindSubstitute(name)) return s;
    for (FNT_CFont* f : m_Fonts) {
        if (name && std::strcmp(f->GetName(), name) == 0) return f;
    }
    return nullptr;
}

void MNU_CPackage::SetDefaultMaterial(MNU_CMaterial* pMaterial) {
    // Must run before the assignment below, since ShareTexture needs the former default as its
    // second argument.
    for (MNU_CMaterial* m : m_Materials) m->ShareTexture(pMaterial, m_pDefaultMaterial);
    m_pDefaultMaterial = pMaterial;
}
