/*
 * Matches the text a script gives a menu or a box with entries of the loaded text files, and keeps
 * the outcome on the PCMenuManager as a menu kind or a box state. Showing a menu reads that kind
 * back to choose a page, so a menu must be classified before it is shown. The load and save
 * reports are polled: a call raises a message box, and a later call finds the player's answer in
 * m_MessageBoxResult and finishes.
 */
#include "Menus/FrontEnd/PCScriptBridge.h"

#include <cstring>

#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCprofiles.h"

namespace {

// Entries of the game's text files the scripts name their menus and boxes with.
constexpr uint32_t kFrontEndTexts = 0x0B0041D2;
constexpr uint32_t kGameTexts = 0x0B00411F;
constexpr uint32_t kInGameEntry = 0;
constexpr uint32_t kGameOverEntry = 4;
constexpr uint32_t kSaveConfirmEntry = 8;
constexpr uint32_t kSaveEntry = 10;
constexpr uint32_t kAlternatingEntry = 17;
constexpr uint32_t kAnsweredEntry = 19;

// Kept in m_ScriptBoxState when a box opens; it decides how PCMenu_GetScriptBoxAnswer finds its
// answer.
enum BoxState : uint32_t { kNoBox, kSaveConfirmation, kAnsweredAtOnce, kAlternating };

int32_t g_iLastMenu = -1;
// Opening a box does not reset this, so the alternating answers run on from one box to the next.
int32_t g_iAlternate = 0;

bool IsEntry(const char* text, uint32_t key, uint32_t index) {
    if (!text) return false;
    AI_TextRef ref{};
    AI_TEXTRefMake(key, index, &ref);
    // A text file not loaded names nothing (its reference reads as "").
    if (ref.ul_Key == 0xFFFFFFFFu) return false;
    const char* entry = AI_TEXTGet(ref.ul_Key, ref.ul_Index);
    return entry && std::strcmp(entry, text) == 0;
}

// Reading also clears the result, so each answer is used once. A result left behind would make the
// next load or save report finish without showing its box.
uint32_t TakeResult(PCMenuManager& m) {
    const uint32_t r = m.m_MessageBoxResult;
    m.m_MessageBoxResult = PCMenu_MR_None;
    return r;
}

}  // namespace

void PCMenu_ClassifyScriptText(const char* text, int32_t id) {
    if (!g_pPCMenuManager) return;
    // The save menu first: its name may equal another entry.
    int32_t kind = PCMenu_SK_None;
    if (IsEntry(text, kGameTexts, kSaveEntry)) {
        kind = PCMenu_SK_Save;
    } else if (IsEntry(text, kGameTexts, kGameOverEntry)) {
        kind = PCMenu_SK_GameOver;
    } else if (IsEntry(text, kFrontEndTexts, 0)) {
        kind = PCMenu_SK_FrontEnd;
    } else if (IsEntry(text, kGameTexts, kInGameEntry)) {
        kind = PCMenu_SK_InGame;
    }
    // Text that matches no entry is passed on too, as PCMenu_SK_None, for which
    // PCMenu_ShowScriptMenu shows nothing.
    g_pPCMenuManager->SetScriptMenuState(id, kind);
}

void PCMenu_ShowScriptMenu(int32_t id) {
    // Recorded before the checks, so PCMenu_GetLastScriptMenu names this menu even when no page is
    // shown for it.
    g_iLastMenu = id;
    PCMenuManager* m = g_pPCMenuManager;
    if (!m || !m->IsClosed()) return;
    int32_t page = -1;
    switch (m->GetScriptMenuState(id)) {
        case PCMenu_SK_FrontEnd:
            m->CloseAllPages();
            // With no profile selected, the profile list comes up if at least one profile exists,
            // otherwise the page that creates one.
            page = m->m_bProfileSelected     ? PCMenu_P_MainMenu
                   : PCHD_GetProfileCount() > 0 ? PCMenu_P_ProfileMenu
                                               : PCMenu_P_CreateProfile;
            break;
        case PCMenu_SK_InGame:
            m->CloseAllPages();
            page = PCMenu_P_PreInGameMenu;
            break;
        case PCMenu_SK_GameOver: page = PCMenu_P_GameOver; break;
        case PCMenu_SK_Save: page = PCMenu_P_SaveGame; break;
        default: return;
    }
    m->ShowPage(page, true, true);
}

void PCMenu_OpenScriptBox(uint16_t, const char* text, int32_t choices) {
    PCMenuManager* m = g_pPCMenuManager;
    if (!m) return;
    // Cleared before the text is looked at, so the save confirmation reads as 0 until
    // PCMenu_SetScriptBoxAnswer is called.
    m->m_ScriptBoxAnswer = 0;
    if (IsEntry(text, kGameTexts, kSaveConfirmEntry)) {
        m->m_ScriptBoxState = kSaveConfirmation;
        m->m_bScriptBoxThreeChoices = choices == 3;
        m->ShowPage(PCMenu_P_SaveConfirmation, true, true);
    } else if (IsEntry(text, kGameTexts, kAnsweredEntry)) {
        m->m_ScriptBoxState = kAnsweredAtOnce;
        m->m_ScriptBoxAnswer = 1;
    } else {
        m->m_ScriptBoxState = IsEntry(text, kGameTexts, kAlternatingEntry) ? kAlternating : kNoBox;
    }
}

int32_t PCMenu_GetScriptBoxAnswer() {
    const PCMenuManager* m = g_pPCMenuManager;
    if (!m) return 0;
    switch (m->m_ScriptBoxState) {
        case kSaveConfirmation:
        case kAnsweredAtOnce: return static_cast<int32_t>(m->m_ScriptBoxAnswer);
        case kAlternating:
            // 0, 1, 0, 1, ... whatever box asks.
            if (g_iAlternate++ == 0) return 0;
            g_iAlternate = 0;
            return 1;
        default: return 0;
    }
}

void PCMenu_SetScriptBoxAnswer(uint32_t answer) {
    if (!g_pPCMenuManager) return;
    g_pPCMenuManager->m_ScriptBoxAnswer = answer;
    ScriptMenuManager* s = g_pScriptMenuManager;
    // The script menu on top, if there is one, receives the same answer, so both sides agree on
    // it.
    if (ScriptMenu* top = s ? s->GetTopMenu() : nullptr) s->SetMessageBoxAnswer(top, static_cast<int32_t>(answer));
}

int32_t PCMenu_OnLoadResult() {
    PCMenuManager* m = g_pPCMenuManager;
    if (!m) return 1;
    const uint32_t result = TakeResult(*m);
    if (result == PCMenu_MR_None) {
        // No result while the box is still open means the player has not answered; returning here
        // keeps repeated polls from raising a second box.
        if (m->m_bMessageBoxOpen) return 0;
        m->ShowMessageBox(PCMenu_MB_OK,
                          PCHD_GetLastIOStatus() == PCHD_IO_INVALID_DATA ? "LoadFailed_InvalidData"
                                                                          : "LoadFailed_ReadFailed",
                          1);
        return 0;
    }
    m->ShowPage(PCMenu_P_MainMenu, false, true);
    m->ShowPage(PCMenu_P_LoadSavedGame, false, true);
    return 1;
}

int32_t PCMenu_OnSaveResult(bool success) {
    PCMenuManager* m = g_pPCMenuManager;
    if (!m) return 1;
    const uint32_t result = TakeResult(*m);
    if (result == PCMenu_MR_None) {
        if (m->m_bMessageBoxOpen) return 0;
        if (!success) {
            m->ShowMessageBox(PCMenu_MB_OK,
                              PCHD_GetLastIOStatus() == PCHD_IO_READ_ONLY ? "SaveFailed_ReadOnly"
                                                                          : "SaveFailed_WriteFailed",
                              1);
            return 0;
        }
        PCMenu_PlaySound(4);
        m->m_fInfoBoxDuration = 1.0f;
        m->ShowMessageBox(PCMenu_MB_Info, "SaveSucceded", 1);
        return 0;
    }
    // Reached only after the box has given a result. The pause ends whether or not the save
    // worked, but m_bReleaseInGame is set only after a successful one.
    ENG_gb_Paused = 0;
    m->m_bInGameMenuOpen = false;
    if (success) m->m_bReleaseInGame = true;
    return 1;
}

void PCMenu_SetVoiceHandle(int32_t handle) { PCMenu_gl_VoiceHandle = handle; }

int32_t PCMenu_GetLastScriptMenu() { return g_iLastMenu; }

void PCMenu_ResetScriptBridge() {
    g_iLastMenu = -1;
    g_iAlternate = 0;
}
