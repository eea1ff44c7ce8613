/*
 * Logs each director call with its objects in parameter order; two of the three then write an
 * answer through their out pointer, looked up under the name just recorded.
 */
#include "Interim/DirectorHooks.h"

// ------------------------------------------------------------------
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

void fn_bHoldsActor(OBJ_tdst_GameObject* spawner, int32_t* out) {
    Interim_StandInRecord("fn_bHoldsActor", {Interim_StandInObject(spawner)});
    *out = Interim_StandInAnswerInt("fn_bHoldsActor", 0, 0);
}



// ------------------------------------------------------------------
void ActorDirector_fn_StartAttack(OBJ_tdst_GameObject* director,
                                  OBJ_tdst_GameObject* attacker,
                                  OBJ_tdst_GameObject* target) {
    // There is no out pointer, so the record is the whole effect: director first, then attacker,
    // then target.
    Interim_StandInRecord("ActorDirector_fn_StartAttack",
                          {Interim_StandInObject(director), Interim_StandInObject(attacker),
                           Interim_StandInObject(target)});
}

// ------------------------------------------------------------------
void ActorDirector_fn_oGetPartner(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* actor) {
    // Only the director and the actor are recorded; out is a result, so it stays out of the log.
    Interim_StandInRecord("ActorDirector_fn_oGetPartner", {Interim_StandInObject(director), Interim_StandInObject(actor)});
    *out = Interim_StandInAnswerObject("ActorDirector_fn_oGetPartner", 0);
}
