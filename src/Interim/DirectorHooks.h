#pragma once
// Interim stand-ins for the procedures of the actor director that compiled
// code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ---- heropad54: the hero's time powers, button codes and power state
// ActorDirector->fn_fGetTimeEffect: *level of the running time effect (0 none).
void ActorDirector_fn_fGetTimeEffect(OBJ_tdst_GameObject* director, float* level);
// ActorDirector->fn_SetTimeEffect: stores the owner and level of the running time effect.
void ActorDirector_fn_SetTimeEffect(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* owner, int32_t level);

// ------------------------------------------------------------------ enemy59a
struct AI_Message;
struct NET_tdst_Network;
// ActorDirector->fn_RemoveAttackerOf: clears the actor from the target's attacker slots.
void ActorDirector_fn_RemoveAttackerOf(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target,
                                       OBJ_tdst_GameObject* actor);
// Spawner->fn_ForgetChild: the spawner clears the child slot of the actor.
void Spawner_fn_ForgetChild(OBJ_tdst_GameObject* spawner, uint32_t actor);
// fn_bHoldsActor: *out 1 when the spawning object holds an actor.
void fn_bHoldsActor(OBJ_tdst_GameObject* spawner, int32_t* out);
// fn_bIsPathFree: *out 1 unless the spawning object holds an actor on a busy path.
void fn_bIsPathFree(OBJ_tdst_GameObject* spawner, int32_t* out);
// fn_oGetNextNavigationNode: *out the next node toward the network root.
void fn_oGetNextNavigationNode(NET_tdst_Network* network, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* node);
// ActorDirector->fn_iGetMode: *out the object's engagement mode.
void ActorDirector_fn_iGetMode(OBJ_tdst_GameObject* object, int32_t* out);

// ------------------------------------------------------------------ cam57mgr
// ActorDirector->fn_bIsPlayerHanging: *hanging 1 while the player hangs
// from a ledge.
void ActorDirector_fn_bIsPlayerHanging(OBJ_tdst_GameObject* player, int32_t* hanging);

// ------------------------------------------------------------------ hero55air, hero55loco
// ActorDirector->fn_NotePlayerDeath: the player died.
void ActorDirector_fn_NotePlayerDeath(OBJ_tdst_GameObject* director);
// ActorDirector->fn_iGetActorStatus: *status of the actor (0 by default;
// an answer may be set per actor).
void ActorDirector_fn_iGetActorStatus(OBJ_tdst_GameObject* director, int32_t* status, OBJ_tdst_GameObject* actor);
// ActorDirector->fn_iActorInteraction: starts the interaction of the kind
// between two actors; *result non-zero when it did.
void ActorDirector_fn_iActorInteraction(OBJ_tdst_GameObject* director, int32_t* result, OBJ_tdst_GameObject* a,
                                        OBJ_tdst_GameObject* b, int32_t kind);

// ------------------------------------------------------------------ enemy59b
struct MATH_tdst_Vector;
// ActorDirector->fn_StartAttack: the attacker starts an attack on the target.
void ActorDirector_fn_StartAttack(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* attacker,
                                  OBJ_tdst_GameObject* target);
// ActorDirector->fn_EndAttack: the attacker's attack on the target is done.
void ActorDirector_fn_EndAttack(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* attacker,
                                OBJ_tdst_GameObject* target);
// ActorDirector->fn_iGetActorAttackValue: the value of the actor's current action (answer).
void ActorDirector_fn_iGetActorAttackValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// enemy59b: the decision tests' director questions
// ActorDirector->fn_bIsActorUnavailable: 1 when the actor's attack state has
// both bits 0x08 and 0x10, or is 16 (answer).
void ActorDirector_fn_bIsActorUnavailable(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);

// ------------------------------------------------------------------ enemy60
// ActorDirector->fn_iGetActorEngagement: *out the actor's engagement value
// (2 and 3: engaged elsewhere; answer per actor, 0 by default).
void ActorDirector_fn_iGetActorEngagement(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// ActorDirector->fn_iGetEnemyLife: *out the actor's life by its model
// (answer per actor, 0 by default).
void ActorDirector_fn_iGetEnemyLife(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);

// ------------------------------------------------------------------ hero61
// ActorDirector->fn_iDeliverAttack: hands the attack message to the actor;
// *answer its answer (1 taken; 2, 3, 4 defended). Records the actor, the
// sender, the id, the parameter, the damage word as a float and the type;
// an actor of a model the director does not know gets the message in its
// box.
void ActorDirector_fn_iDeliverAttack(OBJ_tdst_GameObject* director, int32_t* answer, OBJ_tdst_GameObject* actor,
                                     const AI_Message* message);

// ------------------------------------------------------------------ enemy60 (continued)
// ActorDirector->fn_fGetAttackPressure: *out the pressure of attacks on the target (answer, 0 by default).
void ActorDirector_fn_fGetAttackPressure(OBJ_tdst_GameObject* director, float* out, OBJ_tdst_GameObject* target,
                                         int32_t attack_value);

// ------------------------------------------------------------------ hero61b
// ActorDirector->fn_bActorStateDiffers: *out non-zero when the actor's
// state is not `state` (answer per actor, 0 by default).
void ActorDirector_fn_bActorStateDiffers(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor,
                                         int32_t state);

// ------------------------------------------------------------------ enemy60c
// ActorDirector->fn_bIsNearPlayerInBlock: *out 1 while the director's block
// flag is set and the player is nearer than 15 to the position (answer).
void ActorDirector_fn_bIsNearPlayerInBlock(OBJ_tdst_GameObject* director, int32_t* out,
                                          const MATH_tdst_Vector* position, float unused);
// ------------------------------------------------------------------ enemy62
// ActorDirector: the partner of an actor (the other main actor's side), 0 for none (answer).
void ActorDirector_fn_oGetPartner(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* actor);

// ActorDirector->fn_iGetRemainingCount: the director's actors still in play (answer).
void ActorDirector_fn_iGetRemainingCount(OBJ_tdst_GameObject* director, int32_t* out);


// ------------------------------------------------------------------ enemy62b
// Spawner->ChildActorKilled: a child the spawner placed died.
void Spawner_ChildActorKilled(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child);
