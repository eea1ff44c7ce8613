// The pause menu pauses the game only after a second of the waiting page, so
// that a quick double press of the pause key never freezes a frame; resuming
// hands the scripts one menu key, which closes their pause menu too.
#include "Menus/FrontEnd/PCInGamePages.h"
#include "Menus/FrontEnd/PCMenuFactories.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_Util.h"
#include "PCShell/PClocalsettings.h"

namespace {

// Highest level the first button can stand for; the window then covers levels 111 to 125.
constexpr uint32_t kLastFirstLevel = 111;
// The buttons are named "000" to "014".
constexpr uint32_t kLevelButtons = 15;

PCMenuManager& Manager() { return *g_pPCMenuManager; }
bool Is(const MNU_CElement* e, const char* name) { return e && std::strcmp(e->GetName(), name) == 0; }

// Hands out the message box answer once: a second call without a new box gives PCMenu_MR_None.
uint32_t TakeResult() {
    const uint32_t r = Manager().m_MessageBoxResult;
    Manager().m_MessageBoxResult = PCMenu_MR_None;
    return r;
}

bool g_bQuitAsked = false;
// Seconds left until the quit takes effect. Exactly -1 means that no quit is running, which the
// handlers test for.
float g_fQuitTimer = -1.0f;
bool g_bGameOverQuitAsked = false;
uint32_t g_uFirstLevel = 0;
MNU_CPage* g_pLevelPage = nullptr;

// The release is only requested by a flag, as the caller is still inside a handler of a page being
// closed.
void CloseAndRelease() {
    Manager().CloseAllPages();
    Manager().m_bReleaseInGame = true;
}

// ------------------------------------------------ pause menu
class PreInGameMenuPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage*) override {
        Manager().m_bInGameMenuOpen = true;
        return false;
    }
    bool OnUpdate(MNU_CPage*, float t) override {
        m_fElapsed += t;
        // The time stays above one second from here on, so m_bShown is what keeps the pause menu
        // from being opened again every frame.
        if (m_fElapsed > 1.0f && !m_bShown) {
            ENG_gb_Paused = 1;
            // Cleared so that a request left from an earlier pause cannot make OnHide resume the
            // game.
            Manager().m_bResumeRequested = false;
            Manager().ShowPage(PCMenu_P_InGameMenu, false, true);
            m_bShown = true;
        }
        return false;
    }
    bool OnHide(MNU_CPage*) override {
        // A hide without a resume request changes nothing: the game stays paused and the menu
        // still counts as open.
        if (!Manager().m_bResumeRequested) return false;
        Manager().m_bInGameMenuOpen = false;
        // Timer and flag start over, so that the next pause waits its full second again.
        m_fElapsed = 0.0f;
        m_bShown = false;
        ENG_gb_Paused = 0;
        INO_RequestMenuKey();
        return false;
    }

private:
    float m_fElapsed = 0.0f;
    bool m_bShown = false;
};

class InGameMenuElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        // The quit is on its way: nothing may interleave with it.
        if (g_fQuitTimer != -1.0f) return true;
        if (Is(e, "Options")) {
            Manager().ShowPage(PCMenu_P_Options, false, true);
        } else if (Is(e, "MainMenu")) {
            PCMenu_PlaySound(3);
            g_bQuitAsked = true;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "ConfirmInGameQuit", 3);
        } else if (Is(e, "Continue") || Is(e, "Back")) {
            // Must be set before the pages close, because the waiting page's OnHide reads it to
            // decide whether to unpause.
            Manager().m_bResumeRequested = true;
            CloseAndRelease();
        } else {
            return false;
        }
        return true;
    }
};

class InGameMenuPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage*) override {
        // Acts only on the return from the quit question; a plain opening leaves here.
        if (!g_bQuitAsked) return false;
        const uint32_t result = TakeResult();
        if (result == PCMenu_MR_Yes) {
            // With the pause menu open the quit is delayed by a second, which OnUpdate counts
            // down. Otherwise it happens at once.
            if (Manager().m_bInGameMenuOpen) {
                PCMenu_PlaySound(2);
                Manager().HidePointer();
                g_fQuitTimer = 1.0f;
            } else {
                Manager().CloseAllPages();
                g_bQuitAsked = false;
                PCMenu_ReturnToMainMenu(false);
                Manager().m_bReleaseInGame = true;
            }
        } else {
            // Any answer but Yes forgets the question and leaves the menu open.
            g_bQuitAsked = false;
        }
        return false;
    }
    bool OnUpdate(MNU_CPage*, float t) override {
        if (g_fQuitTimer <= -1.0f) return false;
        // With frames of 0.4 seconds the timer goes 0.6, 0.2, -0.2, and the quit happens on the
        // third.
        g_fQuitTimer -= t;
        if (g_fQuitTimer > 0.0f) return false;
        // Back to idle first, or the element handler would go on swallowing every activation the
        // next time the menu opens.
        g_fQuitTimer = -1.0f;
        // Lets the waiting page's OnHide clear the pause while the pages close.
        if (Manager().m_bInGameMenuOpen) Manager().m_bResumeRequested = true;
        Manager().CloseAllPages();
        g_bQuitAsked = false;
        PCMenu_ReturnToMainMenu(false);
        Manager().m_bReleaseInGame = true;
        return false;
    }
};

// ------------------------------------------------ game over
class GameOverElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "Retry")) {
            // No resume request is made from this page, so the pause flag is cleared here
            // directly.
            ENG_gb_Paused = 0;
            Manager().CloseAllPages();
            PCMenu_RetryLevel();
        } else if (Is(e, "Quit")) {
            PCMenu_PlaySound(3);
            g_bGameOverQuitAsked = true;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "ConfirmGameOverQuit", 3);
        } else {
            return false;
        }
        return true;
    }
};

class GameOverPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage*) override {
        if (!g_bGameOverQuitAsked) return false;
        const uint32_t result = TakeResult();
        // Cleared for every answer: after No the page stays open and its next showing does
        // nothing.
        g_bGameOverQuitAsked = false;
        if (result == PCMenu_MR_Yes) {
            ENG_gb_Paused = 0;
            PCMenu_PlaySound(2);
            Manager().CloseAllPages();
            PCMenu_ReturnToMainMenu(false);
        }
        return false;
    }
};

// ------------------------------------------------ level select
void RefreshLevels() {
    const PCLocalSettings* local = PC_GetLocalSettings();
    for (uint32_t i = 0; i < kLevelButtons; ++i) {
        char button[8], key[16];
        std::snprintf(button, sizeof button, "%03u", i);
        // Buttons keep their names while the levels behind them move: with first level 15, button
        // "002" shows the text of "SL_017". A level without a name gets an empty label.
        std::snprintf(key, sizeof key, "SL_%03u", g_uFirstLevel + i);
        const char16_t* name = local ? local->GetWideString("MapNames", key) : nullptr;
        PCMenu_SetButtonLabel(button, name ? std::u16string(name) : std::u16string());
    }
    PCMenu_EnableElement("Prev15", g_uFirstLevel != 0);
    PCMenu_EnableElement("Next15", g_uFirstLevel < kLastFirstLevel);
}

// The level button's index, -1 for any other element.
int32_t LevelButton(const MNU_CElement* e) {
    const char* name = e ? e->GetName() : "";
    // Accepts three characters starting with '0': "007" gives 7 and "014" gives 14, while "015" is
    // past the last button and gives -1.
    if (std::strlen(name) != 3 || name[0] != '0') return -1;
    for (int i = 1; i < 3; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
    }
    const int32_t i = (name[1] - '0') * 10 + (name[2] - '0');
    return i < static_cast<int32_t>(kLevelButtons) ? i : -1;
}

class SpecialLoadElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "Back")) {
            Manager().CloseTopPage();
        } else if (Is(e, "Next15")) {
            // The last step is shortened: from 105 the sum is 120, which is cut to 111.
            g_uFirstLevel = std::min(g_uFirstLevel + kLevelButtons, kLastFirstLevel);
            RefreshLevels();
        } else if (Is(e, "Prev15")) {
            // The comparison keeps the unsigned value from wrapping below zero. Going back from
            // 111 gives 96, 81 and so on down to 6, then 0.
            g_uFirstLevel = g_uFirstLevel > kLevelButtons ? g_uFirstLevel - kLevelButtons : 0;
            RefreshLevels();
        } else if (const int32_t i = LevelButton(e); i >= 0) {
            // Worked out before the next line resets the window it depends on.
            const int32_t level = static_cast<int32_t>(g_uFirstLevel) + i;
            g_uFirstLevel = 0;
            PCMenu_StartLevel(level);
            Manager().CloseAllPages();
            Manager().m_bReleaseMainMenu = true;
        } else {
            return false;
        }
        return true;
    }
};

class SpecialLoadPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage* page) override {
        // Each opening starts at the first level, whatever window was shown last.
        g_uFirstLevel = 0;
        g_pLevelPage = page;
        RefreshLevels();
        return false;
    }
    bool OnHide(MNU_CPage*) override {
        g_pLevelPage = nullptr;
        return false;
    }
};


}  // namespace

uint32_t PCMenu_GetFirstLevel() { return g_uFirstLevel; }
float PCMenu_GetQuitTimer() { return g_fQuitTimer; }

void PCMenu_ResetInGamePages() {
    g_bQuitAsked = false;
    // The idle value is -1, not 0: OnUpdate would take 0 for a countdown about to end and quit to
    // the main menu.
    g_fQuitTimer = -1.0f;
    g_bGameOverQuitAsked = false;
    g_uFirstLevel = 0;
    g_pLevelPage = nullptr;
}

// The waiting page gets a page handler only, as it reacts to time and to being shown or hidden,
// not to its elements.
void PCMenu_RegisterInGamePages(PCMenuManager& m) {
    m.RegisterPageHandler(&PCMenu_MakeFocus<InGameMenuElementHandler>, PCMenu_HK_Focus, PCMenu_P_InGameMenu);
    m.RegisterPageHandler(&PCMenu_MakePage<InGameMenuPageHandler>, PCMenu_HK_Page, PCMenu_P_InGameMenu);
    m.RegisterPageHandler(&PCMenu_MakeFocus<SpecialLoadElementHandler>, PCMenu_HK_Focus, PCMenu_P_SpecialLoad);
    m.RegisterPageHandler(&PCMenu_MakePage<SpecialLoadPageHandler>, PCMenu_HK_Page, PCMenu_P_SpecialLoad);
    m.RegisterPageHandler(&PCMenu_MakePage<PreInGameMenuPageHandler>, PCMenu_HK_Page, PCMenu_P_PreInGameMenu);
    m.RegisterPageHandler(&PCMenu_MakeFocus<GameOverElementHandler>, PCMenu_HK_Focus, PCMenu_P_GameOver);
    m.RegisterPageHandler(&PCMenu_MakePage<GameOverPageHandler>, PCMenu_HK_Page, PCMenu_P_GameOver);
}
