#include "Interim/Hooks.h"
#include "Interim/MenuHooks.h"

#include <memory>

#include "Interim/Trace.h"
#include "Platform/Kernel/Kernel.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ engine core
float COL_gf_ScriptValue = 0.0f;


// ------------------------------------------------ sound

// ------------------------------------------------ menus
static bool g_menu_root = false, g_pc_menu = false;
void MNU_CMenuSystem_Create() {
    HOOK(MNU_CMenuSystem_Create);
    g_menu_root = true;
}
void MNU_CMenuSystem_Destroy() {
    HOOK(MNU_CMenuSystem_Destroy);
    g_menu_root = false;
}
bool MNU_CMenuSystem_Exists() { return g_menu_root; }
void MNU_CPageStack_Update(float) { HOOK(MNU_CPageStack_Update); }
void MNU_CPageStack_Draw() { HOOK(MNU_CPageStack_Draw); }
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
bool PCMenuManager_HasPendingTextures() { return false; }
void PCMenuManager_ReleaseTextures() { HOOK(PCMenuManager_ReleaseTextures); }
void ScriptMenuManager_Create() { HOOK(ScriptMenuManager_Create); }
void ScriptMenuManager_Destroy() { HOOK(ScriptMenuManager_Destroy); }
void ScriptMenuManager_Update() { HOOK(ScriptMenuManager_Update); }

// ------------------------------------------------ shell
