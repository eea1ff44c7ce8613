/*
 * Sets up the menu library with the engine's factories and keeps the list of loaded packages.
 * Loading builds a package, fills it through a load visitor, then resolves it against the packages
 * already listed. Packages hold raw links into one another, so each removal first clears the links
 * that point at the one going away. The page size globals follow the latest successful load and
 * drive the screen scaling.
 */
#include "Menus/Engine/MNU_MenuSystem.h"

#include <algorithm>
#include <memory>

#include "Menus/Common/MNU_Interpolator.h"
#include "Menus/Common/MNU_LinkSolverVisitor.h"
#include "Menus/Engine/FNT_PixmapFontVorl.h"
#include "Menus/Engine/MNU_MaterialVorl.h"
#include "Menus/Engine/MNU_VorlLoadVisitor.h"

MNU_CMenuSystem* g_pMenuSystem = nullptr;
// These sizes apply until the first package is loaded.
int16_t g_MenuPageWidth = 640;
int16_t g_MenuPageHeight = 480;

MNU_CWidget* MNU_CWidgetFactoryVorl::CreateImage() { return new MNU_CImageVorl; }
MNU_CWidget* MNU_CWidgetFactoryVorl::CreateText() { return new MNU_CText; }
MNU_CWidget* MNU_CWidgetFactoryVorl::CreatePlaceholder() { return new MNU_CPlaceholder; }
MNU_CMaterial* MNU_CWidgetFactoryVorl::CreateMaterial() { return new MNU_CMaterialVorl; }

MNU_CLoadVisitor* MNU_CVisitorFactoryVorl::CreateLoadVisitor(MNU_CPackage* pPackage, const char* root_path,
                                                            const std::list<MNU_CPackage*>& loaded) {
    return new MNU_CVorlLoadVisitor(pPackage, root_path, loaded);
}

// An unknown kind gives null, so callers must check the result.
FNT_CFont* FNT_CFontFactoryVorl::CreateFont(int kind) {
    switch (kind) {
        case FNT_PIXMAP: return new FNT_CPixmapFontVorl;
        case FNT_EXTERNAL: return new FNT_CExternalFont;
        default: return nullptr;
    }
}

MNU_CMenuSystem::MNU_CMenuSystem() {
    auto* visitors = new MNU_CVisitorFactoryVorl;
    auto* widgets = new MNU_CWidgetFactoryVorl;
    MNU_CFactory::Create(widgets, visitors);
    MNU_CInterpolator::CreateInstance(new MNU_CInterpolator(MNU_CInterpolator::DEFAULT_SAMPLES));
    FNT_CFontServer::Create(new FNT_CFontFactoryVorl);
}

MNU_CMenuSystem::~MNU_CMenuSystem() {
    FNT_CFontServer::Destroy();
    MNU_CInterpolator::DestroyInstance();
    MNU_CFactory::Destroy();
    // Load order; each package's links into the next are cleared first.
    while (!m_Packages.empty()) {
        MNU_CPackage* p = m_Packages.front();
        // Taken off the list before it is deleted, so DestroyPackage visits only packages that are
        // still alive.
        m_Packages.pop_front();
        DestroyPackage(p);
    }
    // The front end closed its pages before: no page is told anything here.
    m_PageStack.Clear();
}

MNU_CPackage* MNU_CMenuSystem::LoadPackage(const char* root_path, const char* file_name) {
    auto package = std::make_unique<MNU_CPackageVorl>(file_name);
    MNU_CFactory* factory = MNU_CFactory::GetInstance();
    if (!factory) return nullptr;
    // The visitor is declared after the package it points to, so it is destroyed first when a load
    // fails. The new package is not in m_Packages yet, so the visitor receives only earlier ones.
    std::unique_ptr<MNU_CLoadVisitor> visitor(factory->CreateLoadVisitor(package.get(), root_path, m_Packages));
    if (!visitor || !visitor->LoadFile(file_name)) return nullptr;
    package->Accept(visitor.get());
    // Set only on success; a failed load keeps the earlier count, page size and list.
    m_nLastUnresolved = visitor->GetUnresolvedCount();
    MNU_CPackage* result = package.release();
    m_Packages.push_back(result);
    g_MenuPageWidth = result->m_PageWidth;
    g_MenuPageHeight = result->m_PageHeight;
    return result;
}

void MNU_CMenuSystem::DestroyPackage(MNU_CPackage* pPackage) {
    // Links are raw pointers into other packages: none may outlive its target.
    for (MNU_CPackage* other : m_Packages) {
        if (other == pPackage) continue;
        MNU_CLinkClearVisitor clear(pPackage);
        other->Accept(&clear);
    }
    delete pPackage;
}

// A null pointer is accepted and changes nothing, since the list holds no null entries.
void MNU_CMenuSystem::ReleaseObject(MNU_CPackage*& pPackage) {
    m_Packages.remove(pPackage);
    if (pPackage) DestroyPackage(pPackage);
    pPackage = nullptr;
}

// Searches in load order, so the first of several packages with the same name wins. A null name
// finds nothing.
MNU_CPackage* MNU_CMenuSystem::FindPackage(const char* name) const {
    for (MNU_CPackage* p : m_Packages) {
        if (name && std::string_view(p->GetName()) == name) return p;
    }
    return nullptr;
}
