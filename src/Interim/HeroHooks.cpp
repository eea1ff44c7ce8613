#include "Interim/HeroHooks.h"

// ---- heropad54
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

void Tarvo_fn_ResetMovementState(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ResetMovementState", {Interim_StandInObject(o)});
}

void Tarvo_fn_ResetZdeCentres(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ResetZdeCentres", {Interim_StandInObject(o)});
}

void Tarvo_fn_TransitionToMovement(OBJ_tdst_GameObject* o, int32_t move_class, int32_t transition_action, int32_t flags, int32_t blend) {
    Interim_StandInRecord("Tarvo_fn_TransitionToMovement", {Interim_StandInObject(o), double(move_class), double(transition_action), double(flags), double(blend)});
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

void Tarvo_fn_EnterFight(OBJ_tdst_GameObject* o, int32_t action) {
    Interim_StandInRecord("Tarvo_fn_EnterFight", {Interim_StandInObject(o), double(action)});
}

void Tarvo_fn_PlayAccessoryActionA(OBJ_tdst_GameObject* o, int32_t column, int32_t play, float value) {
    Interim_StandInRecord("Tarvo_fn_PlayAccessoryActionA", {Interim_StandInObject(o), double(column), double(play), value});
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

void Tarvo_fn_SetClimbSubtype(OBJ_tdst_GameObject* o, int32_t subtype) {
    Interim_StandInRecord("Tarvo_fn_SetClimbSubtype", {Interim_StandInObject(o), double(subtype)});
}

void Tarvo_fn_SetHangType(OBJ_tdst_GameObject* o, int32_t type) {
    Interim_StandInRecord("Tarvo_fn_SetHangType", {Interim_StandInObject(o), double(type)});
}

void Tarvo_fn_ResetOverlay(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ResetOverlay", {Interim_StandInObject(o)});
}

void Tarvo_fn_bNotifyTouchedObjects(OBJ_tdst_GameObject* o, int32_t* sent, int32_t selector, int32_t single) {
    Interim_StandInRecord("Tarvo_fn_bNotifyTouchedObjects", {Interim_StandInObject(o), double(selector), double(single)});
    *sent = Interim_StandInAnswerInt("Tarvo_fn_bNotifyTouchedObjects", 0);
}
