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

// ------------------------------------------------------------------ heromove54
#include "Platform/Kernel/VirtualMemory.h"

void Tarvo_fn_bPushTouchedObjects(OBJ_tdst_GameObject* o, int32_t* out, int32_t mask) {
    Interim_StandInRecord("Tarvo_fn_bPushTouchedObjects", {Interim_StandInObject(o), double(mask)});
    *out = Interim_StandInAnswerInt("Tarvo_fn_bPushTouchedObjects", 0);
}

void Tarvo_fn_ChangeMarkLevels(OBJ_tdst_GameObject* o, int32_t raise) {
    Interim_StandInRecord("Tarvo_fn_ChangeMarkLevels", {Interim_StandInObject(o), double(raise)});
}

void Tarvo_fn_LowerMarkLevel(OBJ_tdst_GameObject* o, int32_t index, float amount) {
    Interim_StandInRecord("Tarvo_fn_LowerMarkLevel", {Interim_StandInObject(o), double(index), double(amount)});
}

void Tarvo_fn_ClearMarkLevels(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ClearMarkLevels", {Interim_StandInObject(o)});
}

void Tarvo_fn_SetWeapon(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* weapon, int32_t kind) {
    Interim_StandInRecord("Tarvo_fn_SetWeapon", {Interim_StandInObject(o), Interim_StandInObject(weapon), double(kind)});
}

void Tarvo_fn_UpdateFlash(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_UpdateFlash", {Interim_StandInObject(o)});
}

void Tarvo_fn_UpdateFadeValue(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_UpdateFadeValue", {Interim_StandInObject(o)});
}

void Tarvo_fn_RegenerateLife(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_RegenerateLife", {Interim_StandInObject(o)});
}

void Tarvo_fn_UpdateZdeBlend(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_UpdateZdeBlend", {Interim_StandInObject(o)});
}

void Tarvo_fn_SetAccessoryLevel(OBJ_tdst_GameObject* o, int32_t level) {
    Interim_StandInRecord("Tarvo_fn_SetAccessoryLevel", {Interim_StandInObject(o), double(level)});
}

void Tarvo_fn_ProcessWeaponStrikes(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ProcessWeaponStrikes", {Interim_StandInObject(o)});
}

void Tarvo_fn_bCheckFeetEdge(OBJ_tdst_GameObject* o, int32_t* out, int32_t drop) {
    Interim_StandInRecord("Tarvo_fn_bCheckFeetEdge", {Interim_StandInObject(o), double(drop)});
    *out = Interim_StandInAnswerInt("Tarvo_fn_bCheckFeetEdge", 0);
}

void Tarvo_fn_bClimbWallEdge(OBJ_tdst_GameObject* o, int32_t* out, int32_t mask) {
    Interim_StandInRecord("Tarvo_fn_bClimbWallEdge", {Interim_StandInObject(o), double(mask)});
    *out = Interim_StandInAnswerInt("Tarvo_fn_bClimbWallEdge", 0);
}

void Tarvo_fn_bGrabNearbyColumn(OBJ_tdst_GameObject* o, int32_t* out, int32_t mode) {
    Interim_StandInRecord("Tarvo_fn_bGrabNearbyColumn", {Interim_StandInObject(o), double(mode)});
    *out = Interim_StandInAnswerInt("Tarvo_fn_bGrabNearbyColumn", 0);
}

void Tarvo_fn_bGrabColumnOrPole(OBJ_tdst_GameObject* o, int32_t* out, int32_t mode) {
    Interim_StandInRecord("Tarvo_fn_bGrabColumnOrPole", {Interim_StandInObject(o), double(mode)});
    *out = Interim_StandInAnswerInt("Tarvo_fn_bGrabColumnOrPole", 0);
}

void Tarvo_fn_GotoWallingEntry(OBJ_tdst_GameObject* o, int32_t* out) {
    Interim_StandInRecord("Tarvo_fn_GotoWallingEntry", {Interim_StandInObject(o)});
    *out = Interim_StandInAnswerInt("Tarvo_fn_GotoWallingEntry", 0);
}

void Tarvo_fn_bUseObjectUnderfoot(OBJ_tdst_GameObject* o, int32_t* out) {
    Interim_StandInRecord("Tarvo_fn_bUseObjectUnderfoot", {Interim_StandInObject(o)});
    *out = Interim_StandInAnswerInt("Tarvo_fn_bUseObjectUnderfoot", 0);
}

void Tarvo_fn_bUseSpecialObject(OBJ_tdst_GameObject* o, int32_t* out) {
    Interim_StandInRecord("Tarvo_fn_bUseSpecialObject", {Interim_StandInObject(o)});
    *out = Interim_StandInAnswerInt("Tarvo_fn_bUseSpecialObject", 0);
}

void Tarvo_fn_bTryWallAttack(OBJ_tdst_GameObject* o, int32_t* out) {
    Interim_StandInRecord("Tarvo_fn_bTryWallAttack", {Interim_StandInObject(o)});
    *out = Interim_StandInAnswerInt("Tarvo_fn_bTryWallAttack", 0);
}

void Tarvo_fn_vFindJumpGrabPoint(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out, float nearest, float farthest, float lowest, float highest) {
    Interim_StandInRecord("Tarvo_fn_vFindJumpGrabPoint", {Interim_StandInObject(o), double(nearest), double(farthest), double(lowest), double(highest)});
    *out = {Interim_StandInAnswerFloat("Tarvo_fn_vFindJumpGrabPoint", 0, 100000.0f), Interim_StandInAnswerFloat("Tarvo_fn_vFindJumpGrabPoint", 1, 100000.0f),
            Interim_StandInAnswerFloat("Tarvo_fn_vFindJumpGrabPoint", 2, 100000.0f)};
}
