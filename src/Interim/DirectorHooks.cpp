#include "Interim/DirectorHooks.h"

// ------------------------------------------------------------------
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

void fn_bHoldsActor(OBJ_tdst_GameObject* spawner, int32_t* out) {
    Interim_StandInRecord("fn_bHoldsActor", {Interim_StandInObject(spawner)});
    *out = Interim_StandInAnswerInt("fn_bHoldsActor", 0, 0);
}

void fn_oGetNextNavigationNode(NET_tdst_Network* network, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* node) {
    Interim_StandInRecord("fn_oGetNextNavigationNode",
                          {double(reinterpret_cast<uintptr_t>(network) != 0), Interim_StandInObject(node)});
    *out = Interim_StandInAnswerObject("fn_oGetNextNavigationNode", 0);
}


// ------------------------------------------------------------------
void ActorDirector_fn_StartAttack(OBJ_tdst_GameObject* director,
                                  OBJ_tdst_GameObject* attacker,
                                  OBJ_tdst_GameObject* target) {
    Interim_StandInRecord("ActorDirector_fn_StartAttack",
                          {Interim_StandInObject(director), Interim_StandInObject(attacker),
                           Interim_StandInObject(target)});
}

// ------------------------------------------------------------------
void ActorDirector_fn_oGetPartner(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("ActorDirector_fn_oGetPartner", {Interim_StandInObject(director), Interim_StandInObject(actor)});
    *out = Interim_StandInAnswerObject("ActorDirector_fn_oGetPartner", 0);
}

void ActorDirector_fn_iGetRemainingCount(OBJ_tdst_GameObject* director, int32_t* out) {
    Interim_StandInRecord("ActorDirector_fn_iGetRemainingCount", {Interim_StandInObject(director)});
    *out = Interim_StandInAnswerInt("ActorDirector_fn_iGetRemainingCount", 0);
}

// ------------------------------------------------------------------ kill counters
void ActorDirector_fn_IncrementKillCounters(OBJ_tdst_GameObject* director) {
    Interim_StandInRecord("ActorDirector_fn_IncrementKillCounters", {Interim_StandInObject(director)});
}
