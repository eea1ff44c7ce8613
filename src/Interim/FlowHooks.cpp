#include "Interim/FlowHooks.h"

#include <cmath>

#include "GameScripts/GameFlow/GlobalLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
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

// ------------------------------------------------------------------ cam57mgr
int32_t Global_trk_Main() {
    AI_Instance* self = AI_pst_GetInstance(AI_gpst_CurrentGameObject);
    if (!self || !self->pc_VarsBuffer || !self->pst_Model || !self->pst_Model->pst_VarSet ||
        self->pst_Model->pst_VarSet->ul_SizeBufferInit < Global_gst_Layout.ul_BufferSize) {
        return AI_C_CodeCompiledEnd;
    }
    auto element = [&](int32_t array, int32_t pad) {
        return reinterpret_cast<MATH_tdst_Vector*>(self->pc_VarsBuffer + array + 4 + 12 * pad);
    };
    for (int32_t pad = 0; pad < Global_C_PadCount; ++pad) {
        MATH_tdst_Vector move{}, cam{};
        AI_EvalFunc_INOStickGet_C(pad, &move);
        move = {-move.x, -move.y, -move.z};
        const float length = std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z);
        if (length > 1.0f) move = {move.x / length, move.y / length, move.z / length};
        *element(Global_mv_MoveStick, pad) = move;
        AI_EvalFunc_INOCameraStickGet_C(pad, &cam);
        *element(Global_mv_CamStick, pad) = {-cam.x, -cam.y, -cam.z};
    }
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ enemy59b
void Global_fn_bTestGameFlags(OBJ_tdst_GameObject* global, int32_t* out, int32_t mask) {
    Interim_StandInRecord("Global_fn_bTestGameFlags", {Interim_StandInObject(global), double(mask)});
    *out = Interim_StandInAnswerInt("Global_fn_bTestGameFlags", 0);
}

// ------------------------------------------------------------------ cam58
int32_t Menus_mi_MenuActive(OBJ_tdst_GameObject* menu) {
    Interim_StandInRecord("Menus_mi_MenuActive", {Interim_StandInObject(menu)});
    return Interim_StandInAnswerInt("Menus_mi_MenuActive", 0);
}
