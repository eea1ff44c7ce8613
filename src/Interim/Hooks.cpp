#include "Interim/Hooks.h"
#include "Interim/MenuHooks.h"

#include <memory>

#include "Interim/Trace.h"
#include "Platform/Kernel/Kernel.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ menus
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
void ScriptMenuManager_Update() { HOOK(ScriptMenuManager_Update); }
