#pragma once
// How an enemy takes a hit: the hurt message decoded into the hit
// variables, the event-flag tree of the attacker's sequences, the block,
// counter and stagger decisions, the damage to the life, the reaction
// chosen and dispatched, and the small helpers of the blocking tests.
// Compiled-procedure form: answers through pointers.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_Message;

// Result of fn_iProcessHurtMessage.
enum : int32_t {
    EnemyBrain_C_HurtIgnored = 0,
    EnemyBrain_C_HurtTaken = 1,
    EnemyBrain_C_HurtBlocked = 2,
    EnemyBrain_C_HurtStaggered = 3,
    EnemyBrain_C_HurtCountered = 4,
};

// Decides and carries out the enemy's answer to a hurt message; *out one of
// the results above.
void EnemyBrain_fn_iProcessHurtMessage(OBJ_tdst_GameObject* o, int32_t* out, const AI_Message* message);
// Decodes the message into the hit variables (nothing when the enemy sent it).
void EnemyBrain_fn_ReadHurtMessage(OBJ_tdst_GameObject* o, const AI_Message* message);
// Stamps the event time and applies the first rule of the tree that
// matches the flags and the event.
void EnemyBrain_fn_AdvanceEventFlags(OBJ_tdst_GameObject* o, int32_t event);
// Applies the decoded hit to the life and the knock-down hits.
void EnemyBrain_fn_ApplyHitDamage(OBJ_tdst_GameObject* o);
inline void EnemyBrain_fn_ApplyHurtToLife(OBJ_tdst_GameObject* o) { EnemyBrain_fn_ApplyHitDamage(o); }
// 1 when the decoded hit is blocked.
void EnemyBrain_fn_bBlocksHit(OBJ_tdst_GameObject* o, int32_t* out);
// The reaction code of a hit that was taken (-1 none).
void EnemyBrain_fn_iChooseHurtAction(OBJ_tdst_GameObject* o, int32_t* out);
// The actor the enemy should answer when hit by `candidate` (a reference).
void EnemyBrain_fn_oChooseAttacker(OBJ_tdst_GameObject* o, uint32_t* out, uint32_t candidate);
// The order a hit gives an enemy without a target (type 0 for none).
void EnemyBrain_fn_BuildHurtOrder(OBJ_tdst_GameObject* o, AI_Message* out, const AI_Message* hurt);
// Puts the act meter's next tick one period later.
void EnemyBrain_fn_DelayActMeter(OBJ_tdst_GameObject* o);
// Only reports a trail message that should have come with the hurt.
void EnemyBrain_fn_CheckHurtMessage(OBJ_tdst_GameObject* o, const AI_Message* message);
// The message track's check of the trail messages 558 and 559 is this one.
inline void EnemyBrain_fn_CheckTrailMessages(OBJ_tdst_GameObject* o, const AI_Message* message) {
    EnemyBrain_fn_CheckHurtMessage(o, message);
}

// The tests of the blocking decisions.
void EnemyBrain_fn_bShouldBlock(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bBlockLimitReached(OBJ_tdst_GameObject* o, int32_t* out);
inline void EnemyBrain_fn_bWantsAnswer(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bShouldBlock(o, out); }
inline void EnemyBrain_fn_bMustStagger(OBJ_tdst_GameObject* o, int32_t* out) {
    EnemyBrain_fn_bBlockLimitReached(o, out);
}
// 1 when the enemy may parry: right after an evade (model flag 0x1000000),
// or, with model flag 0x40000 or director flag 0x20000, while it blocks
// standing idle or stepping (actions 19-21).
void EnemyBrain_fn_bCanCounter(OBJ_tdst_GameObject* o, int32_t* out);
inline void EnemyBrain_fn_bShouldCounterBlock(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bCanCounter(o, out); }

// Small steps of the hurt handling.
void EnemyBrain_fn_MarkWeakHit(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_DelayAfterStagger(OBJ_tdst_GameObject* o, float pause);
void EnemyBrain_fn_SetDeathFlags(OBJ_tdst_GameObject* o);
// The slowing palette's strength by the distance of the point: 0.35 - d²/50,
// at least 0.
void EnemyBrain_fn_SetProximityFactor(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point);
inline void EnemyBrain_fn_SetSlowFxByDistance(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point) {
    EnemyBrain_fn_SetProximityFactor(o, point);
}

// Defence help flags.
void EnemyBrain_fn_SetDefenseReady(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_MarkDefenseHelpDone(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_ResetDefenseHelp(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_bIsDefenseReady(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bIsDefenseHelpActive(OBJ_tdst_GameObject* o, int32_t* out);
// The director's names of the same flags.
inline void EnemyBrain_fn_bIsEngaged(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bIsDefenseReady(o, out); }
inline void EnemyBrain_fn_bIsAttacking(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bIsDefenseHelpActive(o, out); }
inline void EnemyBrain_fn_ClearAttackFlags(OBJ_tdst_GameObject* o) { EnemyBrain_fn_ResetDefenseHelp(o); }
// The attack tracks' names: a help attack still running is the pending
// contact, and closing it marks the help done.
inline void EnemyBrain_fn_bIsFlag24Set(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bIsDefenseHelpActive(o, out); }
inline void EnemyBrain_fn_ClosePendingContact(OBJ_tdst_GameObject* o) { EnemyBrain_fn_MarkDefenseHelpDone(o); }

// The nearest integer, halves to the even neighbour.
int32_t EnemyBrain_RoundHalfEven(float x);
