#include "Interim/FlowHooks.h"

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

void Global_fn_OpenInterfaceMenu(OBJ_tdst_GameObject* global) {
    Interim_StandInRecord("Global_fn_OpenInterfaceMenu", {Interim_StandInObject(global)});
}

void VCR_Manager_fn_StartRewind(OBJ_tdst_GameObject* manager, int32_t* started, float max_seconds, int32_t value1,
                                int32_t value2) {
    Interim_StandInRecord("VCR_Manager_fn_StartRewind", {Interim_StandInObject(manager), max_seconds, double(value1),
                                                          double(value2)});
    *started = Interim_StandInAnswerInt("VCR_Manager_fn_StartRewind", 0);
}

// ---- heropad54
void Global_fn_bIsCinematicRunning(OBJ_tdst_GameObject* global, int32_t* running) {
    Interim_StandInRecord("Global_fn_bIsCinematicRunning", {Interim_StandInObject(global)});
    *running = Interim_StandInAnswerInt("Global_fn_bIsCinematicRunning", 0);
}

void VCR_Manager_fn_RaiseRewindLock(OBJ_tdst_GameObject* manager, float seconds) {
    Interim_StandInRecord("VCR_Manager_fn_RaiseRewindLock", {Interim_StandInObject(manager), seconds});
}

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

// ---------------------------------------------------------------- herotrans54
void Global_fn_GenerateFootStepParticles(OBJ_tdst_GameObject* global, int32_t kind, int32_t material,
                                         const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction) {
    Interim_StandInRecord("Global_fn_GenerateFootStepParticles",
                          {Interim_StandInObject(global), double(kind), double(material), position->x, position->y,
                           position->z, direction->x, direction->y, direction->z});
}

// ------------------------------------------------------------------ heromove54
void Sector_Manager_fn_AddObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object) {
    Interim_StandInRecord("Sector_Manager_fn_AddObject", {Interim_StandInObject(manager), Interim_StandInObject(object)});
}
