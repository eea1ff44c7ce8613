#include "Interim/DirectorHooks.h"

// ---- heropad54
void ActorDirector_fn_fGetTimeEffect(OBJ_tdst_GameObject* director, float* level) {
    Interim_StandInRecord("ActorDirector_fn_fGetTimeEffect", {Interim_StandInObject(director)});
    *level = Interim_StandInAnswerFloat("ActorDirector_fn_fGetTimeEffect", 0);
}

void ActorDirector_fn_SetTimeEffect(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* owner, int32_t level) {
    Interim_StandInRecord("ActorDirector_fn_SetTimeEffect",
                          {Interim_StandInObject(director), Interim_StandInObject(owner), double(level)});
}

// ------------------------------------------------------------------ enemy59a
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

void ActorDirector_fn_RemoveAttackerOf(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target,
                                       OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord(
        "ActorDirector_fn_RemoveAttackerOf",
        {Interim_StandInObject(director), Interim_StandInObject(target), Interim_StandInObject(actor)});
}

void Spawner_fn_ForgetChild(OBJ_tdst_GameObject* spawner, uint32_t actor) {
    Interim_StandInRecord("Spawner_fn_ForgetChild", {Interim_StandInObject(spawner), double(actor)});
}

void fn_bHoldsActor(OBJ_tdst_GameObject* spawner, int32_t* out) {
    Interim_StandInRecord("fn_bHoldsActor", {Interim_StandInObject(spawner)});
    *out = Interim_StandInAnswerInt("fn_bHoldsActor", 0, 0);
}

void fn_bIsPathFree(OBJ_tdst_GameObject* spawner, int32_t* out) {
    Interim_StandInRecord("fn_bIsPathFree", {Interim_StandInObject(spawner)});
    *out = Interim_StandInAnswerInt("fn_bIsPathFree", 0, 1);
}

void fn_oGetNextNavigationNode(NET_tdst_Network* network, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* node) {
    Interim_StandInRecord("fn_oGetNextNavigationNode",
                          {double(reinterpret_cast<uintptr_t>(network) != 0), Interim_StandInObject(node)});
    *out = Interim_StandInAnswerObject("fn_oGetNextNavigationNode", 0);
}

void ActorDirector_fn_iGetMode(OBJ_tdst_GameObject* object, int32_t* out) {
    Interim_StandInRecord("ActorDirector_fn_iGetMode", {Interim_StandInObject(object)});
    *out = Interim_StandInAnswerInt("ActorDirector_fn_iGetMode", 0, 0);
}

// ------------------------------------------------------------------ cam57mgr
void ActorDirector_fn_bIsPlayerHanging(OBJ_tdst_GameObject* player, int32_t* hanging) {
    Interim_StandInRecord("ActorDirector_fn_bIsPlayerHanging", {Interim_StandInObject(player)});
    *hanging = Interim_StandInAnswerInt("ActorDirector_fn_bIsPlayerHanging", 0);
}

// ------------------------------------------------------------------ hero55air, hero55loco
void ActorDirector_fn_NotePlayerDeath(OBJ_tdst_GameObject* director) {
    Interim_StandInRecord("ActorDirector_fn_NotePlayerDeath", {Interim_StandInObject(director)});
}

void ActorDirector_fn_iGetActorStatus(OBJ_tdst_GameObject* director, int32_t* status, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("ActorDirector_fn_iGetActorStatus", {Interim_StandInObject(director), Interim_StandInObject(actor)});
    *status = Interim_StandInAnswerIntFor("ActorDirector_fn_iGetActorStatus", actor, 0);
}

void ActorDirector_fn_iActorInteraction(OBJ_tdst_GameObject* director, int32_t* result, OBJ_tdst_GameObject* a,
                                        OBJ_tdst_GameObject* b, int32_t kind) {
    Interim_StandInRecord("ActorDirector_fn_iActorInteraction",
                          {Interim_StandInObject(director), Interim_StandInObject(a), Interim_StandInObject(b), double(kind)});
    *result = Interim_StandInAnswerInt("ActorDirector_fn_iActorInteraction", 0);
}

// ------------------------------------------------------------------ enemy59b
void ActorDirector_fn_StartAttack(OBJ_tdst_GameObject* director,
                                  OBJ_tdst_GameObject* attacker,
                                  OBJ_tdst_GameObject* target) {
    Interim_StandInRecord("ActorDirector_fn_StartAttack",
                          {Interim_StandInObject(director), Interim_StandInObject(attacker),
                           Interim_StandInObject(target)});
}

void ActorDirector_fn_EndAttack(OBJ_tdst_GameObject* director,
                                OBJ_tdst_GameObject* attacker,
                                OBJ_tdst_GameObject* target) {
    Interim_StandInRecord("ActorDirector_fn_EndAttack",
                          {Interim_StandInObject(director), Interim_StandInObject(attacker),
                           Interim_StandInObject(target)});
}

void ActorDirector_fn_iGetActorAttackValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("ActorDirector_fn_iGetActorAttackValue",
                          {Interim_StandInObject(director), Interim_StandInObject(actor)});
    *out = Interim_StandInAnswerInt("ActorDirector_fn_iGetActorAttackValue", 0);
}

void ActorDirector_fn_bIsActorUnavailable(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("ActorDirector_fn_bIsActorUnavailable",
                          {Interim_StandInObject(director), Interim_StandInObject(actor)});
    *out = Interim_StandInAnswerInt("ActorDirector_fn_bIsActorUnavailable", 0);
}

// ------------------------------------------------------------------ enemy60
void ActorDirector_fn_iGetActorEngagement(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("ActorDirector_fn_iGetActorEngagement",
                          {Interim_StandInObject(director), Interim_StandInObject(actor)});
    *out = Interim_StandInAnswerIntFor("ActorDirector_fn_iGetActorEngagement", actor, 0);
}

void ActorDirector_fn_iGetEnemyLife(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("ActorDirector_fn_iGetEnemyLife", {Interim_StandInObject(director), Interim_StandInObject(actor)});
    *out = Interim_StandInAnswerIntFor("ActorDirector_fn_iGetEnemyLife", actor, 0);
}

// ------------------------------------------------------------------ hero61
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

void ActorDirector_fn_iDeliverAttack(OBJ_tdst_GameObject* director, int32_t* answer, OBJ_tdst_GameObject* actor,
                                     const AI_Message* message) {
    Interim_StandInRecord("ActorDirector_fn_iDeliverAttack",
                          {Interim_StandInObject(director), Interim_StandInObject(actor),
                           Interim_StandInObject(message->pst_Sender), double(message->i_Id),
                           double(message->i_Param), double(message->f_Value1), double(message->i_Type)});
    // An actor of a model the director knows nothing of is handed the
    // message in its box, as the director does for such models: a scripted
    // target (the harbour's practice post) counts its blows from there.
    if (actor && ActorDirector_ModelOf(actor) == ActorModel::Unknown) {
        AI_Message copy = *message;
        AI_EvalFunc_MSGSend_C(actor, &copy);
    }
    *answer = Interim_StandInAnswerInt("ActorDirector_fn_iDeliverAttack", 0, 1);
}

// ------------------------------------------------------------------ enemy60 (continued)
void ActorDirector_fn_fGetAttackPressure(OBJ_tdst_GameObject* director, float* out, OBJ_tdst_GameObject* target,
                                         int32_t attack_value) {
    Interim_StandInRecord("ActorDirector_fn_fGetAttackPressure",
                          {Interim_StandInObject(director), Interim_StandInObject(target), double(attack_value)});
    *out = Interim_StandInAnswerFloat("ActorDirector_fn_fGetAttackPressure", 0);
}

// ------------------------------------------------------------------ hero61b
void ActorDirector_fn_bActorStateDiffers(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor,
                                         int32_t state) {
    Interim_StandInRecord("ActorDirector_fn_bActorStateDiffers",
                          {Interim_StandInObject(director), Interim_StandInObject(actor), double(state)});
    *out = Interim_StandInAnswerIntFor("ActorDirector_fn_bActorStateDiffers", actor, 0);
}

// ------------------------------------------------------------------ enemy60c
void ActorDirector_fn_bIsNearPlayerInBlock(OBJ_tdst_GameObject* director, int32_t* out,
                                          const MATH_tdst_Vector* position, float unused) {
    Interim_StandInRecord("ActorDirector_fn_bIsNearPlayerInBlock",
                          {Interim_StandInObject(director), position->x, position->y, position->z, unused});
    *out = Interim_StandInAnswerInt("ActorDirector_fn_bIsNearPlayerInBlock", 0);
}

// ------------------------------------------------------------------ enemy62
void ActorDirector_fn_oGetPartner(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("ActorDirector_fn_oGetPartner", {Interim_StandInObject(director), Interim_StandInObject(actor)});
    *out = Interim_StandInAnswerObject("ActorDirector_fn_oGetPartner", 0);
}

void ActorDirector_fn_iGetRemainingCount(OBJ_tdst_GameObject* director, int32_t* out) {
    Interim_StandInRecord("ActorDirector_fn_iGetRemainingCount", {Interim_StandInObject(director)});
    *out = Interim_StandInAnswerInt("ActorDirector_fn_iGetRemainingCount", 0);
}

// ------------------------------------------------------------------ enemy62b
void Spawner_ChildActorKilled(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child) {
    Interim_StandInRecord("Spawner_ChildActorKilled", {Interim_StandInObject(spawner), Interim_StandInObject(child)});
}
