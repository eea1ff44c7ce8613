#include "Interim/Hooks.h"
#include "Interim/MenuHooks.h"

#include <memory>

#include "Interim/Trace.h"
#include "Platform/Kernel/Kernel.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ menus
static bool g_pc_menu = false;
void PCMenuManager_Create() {
    HOOK(PCMenuManager_Create);
    g_pc_menu = true;
}
void PCMenuManager_Init() { HOOK(PCMenuManager_Init); }
void PCMenuManager_Destroy() {
    HOOK(PCMenuManager_Destroy);
    g_pc_menu = false;
}
bool PCMenuManager_Exists() { return g_pc_menu; }
bool Interim_gb_MenuPageShown = false;
bool PCMenuManager_IsClosed() { return !Interim_gb_MenuPageShown; }
int32_t Interim_gi_SaveResultStatus = -1;
int32_t Interim_gi_SaveResultAnswer = 0;
int32_t Interim_gi_LoadResultAnswer = 0;
int32_t PCMenu_OnSaveResult(int32_t status) {
    Interim_Trace("PCMenu_OnSaveResult");
    Interim_gi_SaveResultStatus = status;
    return Interim_gi_SaveResultAnswer;
}
int32_t PCMenu_OnLoadResult() {
    Interim_Trace("PCMenu_OnLoadResult");
    return Interim_gi_LoadResultAnswer;
}
bool PCMenuManager_HasPendingTextures() { return false; }
void PCMenuManager_ReleaseTextures() { HOOK(PCMenuManager_ReleaseTextures); }
void ScriptMenuManager_Update() { HOOK(ScriptMenuManager_Update); }
