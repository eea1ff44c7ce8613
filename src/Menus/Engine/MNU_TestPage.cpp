/*
 * Looks for one page by the name an environment variable gives, hooks a logging handler onto its
 * focusable elements and pushes it on the page stack. The handler goes on before the push and the
 * default focus is set after it, so the handler is already in place when the first focus lands.
 */
#include "Menus/Engine/MNU_TestPage.h"

#include <cstdlib>

#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PClog.h"
#include "Platform/Window/MessageBox.h"

namespace {

class FocusLog : public MNU_CFocusHandler {
public:
    bool OnFocusGained(MNU_CElement* pElement) override {
        PC_LogPrintf("[Info] Menu test page '%s' - focus on '%s'\n", m_szPage, pElement->GetName());
        return false;
    }
    bool OnPointerEnter(MNU_CElement* pElement) override {
        PC_LogPrintf("[Info] Menu test page '%s' - pointer on '%s'\n", m_szPage, pElement->GetName());
        return false;
    }
    char m_szPage[32] = {};
};

// Outlives the packages: the elements keep a pointer to it.
FocusLog g_FocusLog;

}  // namespace

void MNU_ShowTestPage() {
    const char* name = std::getenv("QAR_MENU_PAGE");
    if (!name || !*name || !g_pMenuSystem || !g_pPCMenuManager || !plat::IsHeadless()) return;
    MNU_CPage* page = nullptr;
    // Stops at the first package that yields a page. A match of another type casts to null, so the
    // search goes on to the next package.
    for (int32_t i = 0; i < PCMenu_C_PackageCount && !page; ++i) {
        MNU_CPackage* package = g_pPCMenuManager->GetPackage(i);
        if (package) page = dynamic_cast<MNU_CPage*>(MNU_CUtil::FindPage(package, name));
    }
    if (!page) {
        PC_LogPrintf("[Error] Menu test page '%s' was not found\n", name);
        return;
    }
    // The handler keeps its own copy, because getenv's string may change with later environment
    // calls.
    MNU_CopyName(g_FocusLog.m_szPage, sizeof g_FocusLog.m_szPage, name);
    for (MNU_CElement* e : page->GetElements()) {
        if (auto* f = dynamic_cast<MNU_CFocusable*>(e)) f->AddHandler(&g_FocusLog);
    }
    PC_LogPrintf("[Info] Menu test page '%s' shown\n", name);
    g_pMenuSystem->m_PageStack.Push(page, true);
    MNU_CUtil::SetDefaultFocus(page);
}
