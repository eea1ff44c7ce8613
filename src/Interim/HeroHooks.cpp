/*
 * Records each hero call under its own name, with the hero first and then the inputs. The setters
 * and resets stop there; the queries go on to fetch an answer by the same name and write it
 * through their out pointer. Nothing is worked out from the hero's state, so what a caller does
 * next depends on the stored answer.
 */
#include "Interim/HeroHooks.h"

// ----
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"



void Tarvo_fn_ResetOverlay(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("Tarvo_fn_ResetOverlay", {Interim_StandInObject(o)});
}

// ----------------------------------------------------------------
void Tarvo_fn_ResetAttackChain(OBJ_tdst_GameObject* hero) {
    Interim_StandInRecord("Tarvo_fn_ResetAttackChain", {Interim_StandInObject(hero)});
}


// ------------------------------------------------------------------

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

void Tarvo_fn_GetCameraPoint(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    Interim_StandInRecord("Tarvo_fn_GetCameraPoint", {Interim_StandInObject(o)});
    // Three answers share this name, told apart by the indices 0, 1 and 2, which fill the vector's
    // components in order.
    const char* name = "Tarvo_fn_GetCameraPoint";
    *out = {Interim_StandInAnswerFloat(name, 0), Interim_StandInAnswerFloat(name, 1),
            Interim_StandInAnswerFloat(name, 2)};
}

void Tarvo_fn_SetVisible(OBJ_tdst_GameObject* o, int32_t show) {
    // The value is recorded as passed, with no clamping to 0 or 1.
    Interim_StandInRecord("Tarvo_fn_SetVisible", {Interim_StandInObject(o), double(show)});
}


// ------------------------------------------------------------------
#include "Platform/Kernel/VirtualMemory.h"

void Tarvo_fn_SetAccessoryLevel(OBJ_tdst_GameObject* o, int32_t level) {
    Interim_StandInRecord("Tarvo_fn_SetAccessoryLevel", {Interim_StandInObject(o), double(level)});
}



// ------------------------------------------------------------------ hero55loco
void Tarvo_fn_oFindPoleToGrab(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** pole) {
    Interim_StandInRecord("Tarvo_fn_oFindPoleToGrab", {Interim_StandInObject(o)});
    *pole = Interim_StandInAnswerObject("Tarvo_fn_oFindPoleToGrab", 0);
}

void Tarvo_fn_bBounceOffSurface(OBJ_tdst_GameObject* o, int32_t* acted) {
    // Recorded before the answer is fetched, so the call shows up even when it answers 0.
    Interim_StandInRecord("Tarvo_fn_bBounceOffSurface", {Interim_StandInObject(o)});
    *acted = Interim_StandInAnswerInt("Tarvo_fn_bBounceOffSurface", 0);
}

void Tarvo_fn_bSlipOffOnLanding(OBJ_tdst_GameObject* o, int32_t* acted) {
    Interim_StandInRecord("Tarvo_fn_bSlipOffOnLanding", {Interim_StandInObject(o)});
    *acted = Interim_StandInAnswerInt("Tarvo_fn_bSlipOffOnLanding", 0);
}

void Tarvo_fn_bFallOffUnstableSupport(OBJ_tdst_GameObject* o, int32_t* acted, int32_t mode) {
    // The mode is kept in the record but does not select the answer: modes 0 and 1 get the same
    // one.
    Interim_StandInRecord("Tarvo_fn_bFallOffUnstableSupport", {Interim_StandInObject(o), double(mode)});
    *acted = Interim_StandInAnswerInt("Tarvo_fn_bFallOffUnstableSupport", 0);
}

void Tarvo_fn_bIsOnSlideSurface(OBJ_tdst_GameObject* o, int32_t* acted) {
    Interim_StandInRecord("Tarvo_fn_bIsOnSlideSurface", {Interim_StandInObject(o)});
    *acted = Interim_StandInAnswerInt("Tarvo_fn_bIsOnSlideSurface", 0);
}


