#include "Interim/HeroHooks.h"

// ---- heropad54
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

void Tarvo_fn_ResetZdeCentres(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ResetZdeCentres", {Interim_StandInObject(o)});
}

void Tarvo_fn_StopAuraEffect(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_StopAuraEffect", {Interim_StandInObject(o)});
}

void Tarvo_fn_SetGlowLevel(OBJ_tdst_GameObject* o, float level) {
    Interim_StandInRecord("Tarvo_fn_SetGlowLevel", {Interim_StandInObject(o), level});
}

void Tarvo_fn_StopNoiseEffect(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_StopNoiseEffect", {Interim_StandInObject(o)});
}

void Tarvo_fn_bRefill(OBJ_tdst_GameObject* o, int32_t* refilled, int32_t type) {
    Interim_StandInRecord("Tarvo_fn_bRefill", {Interim_StandInObject(o), double(type)});
    *refilled = Interim_StandInAnswerInt("Tarvo_fn_bRefill", 0);
}

void Tarvo_fn_SetWeaponActivation(OBJ_tdst_GameObject* o, int32_t slot, int32_t on) {
    Interim_StandInRecord("Tarvo_fn_SetWeaponActivation", {Interim_StandInObject(o), double(slot), double(on)});
}

void Tarvo_fn_SetWeaponTrailActivation(OBJ_tdst_GameObject* o, int32_t slot, int32_t on) {
    Interim_StandInRecord("Tarvo_fn_SetWeaponTrailActivation", {Interim_StandInObject(o), double(slot), double(on)});
}

void Tarvo_fn_SnapSword(OBJ_tdst_GameObject* o, int32_t position, int32_t flags) {
    Interim_StandInRecord("Tarvo_fn_SnapSword", {Interim_StandInObject(o), double(position), double(flags)});
}

void Tarvo_fn_SetLookOffset(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* offset) {
    Interim_StandInRecord("Tarvo_fn_SetLookOffset", {Interim_StandInObject(o), offset->x, offset->y, offset->z});
}

void Tarvo_SetupZde(OBJ_tdst_GameObject* o, int32_t mode) {
    Interim_StandInRecord("Tarvo_SetupZde", {Interim_StandInObject(o), double(mode)});
}

void Tarvo_fn_SetFootIKMode(OBJ_tdst_GameObject* o, int32_t mode, float rate, float delay) {
    Interim_StandInRecord("Tarvo_fn_SetFootIKMode", {Interim_StandInObject(o), double(mode), rate, delay});
}

void Tarvo_fn_SetHandTargetMode(OBJ_tdst_GameObject* o, int32_t mode, float rate) {
    Interim_StandInRecord("Tarvo_fn_SetHandTargetMode", {Interim_StandInObject(o), double(mode), rate});
}

void Tarvo_fn_ApplyZdeBlend(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ApplyZdeBlend", {Interim_StandInObject(o)});
}

void Tarvo_fn_ResetOverlay(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ResetOverlay", {Interim_StandInObject(o)});
}

void Tarvo_fn_bNotifyTouchedObjects(OBJ_tdst_GameObject* o, int32_t* sent, int32_t selector, int32_t single) {
    Interim_StandInRecord("Tarvo_fn_bNotifyTouchedObjects", {Interim_StandInObject(o), double(selector), double(single)});
    *sent = Interim_StandInAnswerInt("Tarvo_fn_bNotifyTouchedObjects", 0);
}

// ---------------------------------------------------------------- herotrans54
void Tarvo_fn_vScanForNearbyAutoOrientObject(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out,
                                             const MATH_tdst_Vector* direction, float width, float range,
                                             float angle, int32_t mask) {
    Interim_StandInRecord("Tarvo_fn_vScanForNearbyAutoOrientObject",
                          {Interim_StandInObject(hero), direction->x, direction->y, direction->z, width, range,
                           angle, double(mask)});
    *out = {Interim_StandInAnswerFloat("Tarvo_fn_vScanForNearbyAutoOrientObject", 0),
            Interim_StandInAnswerFloat("Tarvo_fn_vScanForNearbyAutoOrientObject", 1),
            Interim_StandInAnswerFloat("Tarvo_fn_vScanForNearbyAutoOrientObject", 2)};
}

void Tarvo_fn_ResetAttackChain(OBJ_tdst_GameObject* hero) {
    Interim_StandInRecord("Tarvo_fn_ResetAttackChain", {Interim_StandInObject(hero)});
}

void Tarvo_fn_ClearHitList(OBJ_tdst_GameObject* hero) {
    Interim_StandInRecord("Tarvo_fn_ClearHitList", {Interim_StandInObject(hero)});
}

// ------------------------------------------------------------------ camplace56

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

void Tarvo_fn_GetCameraPoint(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    Interim_StandInRecord("Tarvo_fn_GetCameraPoint", {Interim_StandInObject(o)});
    const char* name = "Tarvo_fn_GetCameraPoint";
    *out = {Interim_StandInAnswerFloat(name, 0), Interim_StandInAnswerFloat(name, 1),
            Interim_StandInAnswerFloat(name, 2)};
}

void Tarvo_fn_SetVisible(OBJ_tdst_GameObject* o, int32_t show) {
    Interim_StandInRecord("Tarvo_fn_SetVisible", {Interim_StandInObject(o), double(show)});
}

void Tarvo_fn_CancelTimeEffects(OBJ_tdst_GameObject* o, int32_t keep_volume) {
    Interim_StandInRecord("Tarvo_fn_CancelTimeEffects", {Interim_StandInObject(o), double(keep_volume)});
    AI_EvalFunc_TIMEScaleSet_C(1.0f);
}
