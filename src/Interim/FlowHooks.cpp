/*
 * Turns interface and menu calls into records, each holding the procedure's name, the object and,
 * where there is one, the numeric argument widened to double. Only the menu state read gives an
 * answer back; the others end once the call is recorded.
 */
#include "Interim/FlowHooks.h"

// ---- heropad54
void GameInterfaceManager_fn_ShowElements(OBJ_tdst_GameObject* manager, int32_t type) {
    Interim_StandInRecord("GameInterfaceManager_fn_ShowElements", {Interim_StandInObject(manager), double(type)});
}

void GameInterfaceManager_fn_SetEffectMode(OBJ_tdst_GameObject* manager, int32_t mode) {
    Interim_StandInRecord("GameInterfaceManager_fn_SetEffectMode", {Interim_StandInObject(manager), double(mode)});
}

void GameInterfaceManager_fn_ResetDisplay(OBJ_tdst_GameObject* manager, int32_t value) {
    Interim_StandInRecord("GameInterfaceManager_fn_ResetDisplay", {Interim_StandInObject(manager), double(value)});
}

void Menus_fn_OpenInGameMenu(OBJ_tdst_GameObject* menu) {
    Interim_StandInRecord("Menus_fn_OpenInGameMenu", {Interim_StandInObject(menu)});
}

// ------------------------------------------------------------------ cam58
int32_t Menus_mi_MenuActive(OBJ_tdst_GameObject* menu) {
    // A read is recorded like a call, so code that polls the menu state adds one record per poll.
    Interim_StandInRecord("Menus_mi_MenuActive", {Interim_StandInObject(menu)});
    return Interim_StandInAnswerInt("Menus_mi_MenuActive", 0);
}

// ------------------------------------------------------------------ flow64c
void GameInterfaceManager_fn_Deactivate(OBJ_tdst_GameObject* manager) {
    Interim_StandInRecord("GameInterfaceManager_fn_Deactivate", {Interim_StandInObject(manager)});
}


// ------------------------------------------------------------------ hero76
void GameInterfaceManager_fn_StartTimer(OBJ_tdst_GameObject* manager, float seconds) {
    // Widening float to double is exact, so 0.1f is recorded as the float's value, not as the
    // double 0.1.
    Interim_StandInRecord("GameInterfaceManager_fn_StartTimer", {Interim_StandInObject(manager), double(seconds)});
}
