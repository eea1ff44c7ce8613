#include "Interim/DirectorHooks.h"

void ActorDirector_fn_bAddActor(OBJ_tdst_GameObject* director, int32_t* added, int32_t type,
                                OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("ActorDirector_fn_bAddActor",
                          {Interim_StandInObject(director), double(type), Interim_StandInObject(actor)});
    *added = Interim_StandInAnswerInt("ActorDirector_fn_bAddActor", 0);
}

// ---- heropad54
void ActorDirector_fn_fGetTimeEffect(OBJ_tdst_GameObject* director, float* level) {
    Interim_StandInRecord("ActorDirector_fn_fGetTimeEffect", {Interim_StandInObject(director)});
    *level = Interim_StandInAnswerFloat("ActorDirector_fn_fGetTimeEffect", 0);
}

void ActorDirector_fn_SetTimeEffect(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* owner, int32_t level) {
    Interim_StandInRecord("ActorDirector_fn_SetTimeEffect",
                          {Interim_StandInObject(director), Interim_StandInObject(owner), double(level)});
}

void ActorDirector_fn_SetFastForwardTurnOff(OBJ_tdst_GameObject* director, int32_t value) {
    Interim_StandInRecord("ActorDirector_fn_SetFastForwardTurnOff", {Interim_StandInObject(director), double(value)});
}

void ActorDirector_fn_bIsActionBlocked(OBJ_tdst_GameObject* director, int32_t* blocked) {
    Interim_StandInRecord("ActorDirector_fn_bIsActionBlocked", {Interim_StandInObject(director)});
    *blocked = Interim_StandInAnswerInt("ActorDirector_fn_bIsActionBlocked", 0);
}

// ------------------------------------------------------------------ heromove54
void ActorDirector_fn_iGetCombatEnemyCount(OBJ_tdst_GameObject* director, int32_t* count) {
    Interim_StandInRecord("ActorDirector_fn_iGetCombatEnemyCount", {Interim_StandInObject(director)});
    *count = Interim_StandInAnswerInt("ActorDirector_fn_iGetCombatEnemyCount", 0);
}
