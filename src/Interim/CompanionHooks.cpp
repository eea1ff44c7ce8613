#include "Interim/CompanionHooks.h"

// ------------------------------------------------------------------ director66
void Nalith_fn_ForgetActor(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("Nalith_fn_ForgetActor", {Interim_StandInObject(companion), Interim_StandInObject(actor)});
}

// ------------------------------------------------------------------ flow64d
void Nalith_fn_SetFreeToAct(OBJ_tdst_GameObject* companion, int32_t free) {
    Interim_StandInRecord("Nalith_fn_SetFreeToAct", {Interim_StandInObject(companion), double(free)});
}

void Nalith_fn_SetCombatAllowed(OBJ_tdst_GameObject* companion, int32_t allowed) {
    Interim_StandInRecord("Nalith_fn_SetCombatAllowed", {Interim_StandInObject(companion), double(allowed)});
}

void Nalith_fn_bIsPlaceKept(OBJ_tdst_GameObject* companion, int32_t* out) {
    Interim_StandInRecord("Nalith_fn_bIsPlaceKept", {Interim_StandInObject(companion)});
    *out = Interim_StandInAnswerInt("Nalith_fn_bIsPlaceKept", 0);
}
