#include "Interim/HeroHooks.h"

// ---- heropad54
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

void Tarvo_fn_SetWeaponActivation(OBJ_tdst_GameObject* o, int32_t slot, int32_t on) {
    Interim_StandInRecord("Tarvo_fn_SetWeaponActivation", {Interim_StandInObject(o), double(slot), double(on)});
}

void Tarvo_fn_SetWeaponTrailActivation(OBJ_tdst_GameObject* o, int32_t slot, int32_t on) {
    Interim_StandInRecord("Tarvo_fn_SetWeaponTrailActivation", {Interim_StandInObject(o), double(slot), double(on)});
}

void Tarvo_fn_ResetOverlay(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ResetOverlay", {Interim_StandInObject(o)});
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


// ------------------------------------------------------------------ herozones54
void Tarvo_fn_bStartHealInteraction(OBJ_tdst_GameObject* hero, int32_t* started) {
    Interim_StandInRecord("Tarvo_fn_bStartHealInteraction", {Interim_StandInObject(hero)});
    *started = Interim_StandInAnswerInt("Tarvo_fn_bStartHealInteraction", 0);
}
