#pragma once
// The enemy brain's shared state, written through these procedures only:
// the target and what derives from it, the wanted sight and the instant
// snap, the cinematic request and its start and end, combat mode, death,
// the slowed state, the stored side-step request, the spawner link, the
// target histories, the behaviour-kind counters, the re-evaluation delay,
// the pad rumble message and the attack checks. Each takes the enemy's
// object first and runs on it; object references are words as the script
// keeps them (1 and 2 the main actors). Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;
struct AI_Message;

// Sets mo_Target and refreshes the target data (0 clears it; a reference
// whose object went counts as 0).
void EnemyBrain_fn_SetTarget(OBJ_tdst_GameObject* enemy, uint32_t target);
// The target data of an actor (0 none), measured as SetTarget measures
// them, and besides: the distance to it, the height between them, its
// facing, and the dot of the way to it with the way from the layout place to
// it (all 0 without one). The target, the layout place and its slot stay.
void EnemyBrain_fn_UpdateTargetData(OBJ_tdst_GameObject* enemy, uint32_t target);
void EnemyBrain_fn_SetWantedSight(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* direction,
                                  int32_t only_if_changed);
void EnemyBrain_fn_FacePoint(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* point);
// The decision loops' upkeep of the facing: toward the path point being
// walked, else toward the target (asked only when that way changed).
void EnemyBrain_fn_CombatUpkeep(OBJ_tdst_GameObject* enemy);
// Turns the body at once toward the actor (factor 1.0 fully; f less turns
// the fraction f back toward the current sight); flip faces the nearer way.
void EnemyBrain_fn_SnapSightToActor(OBJ_tdst_GameObject* enemy, uint32_t actor, float factor, int32_t flip);
void EnemyBrain_fn_SetTurnBoost(OBJ_tdst_GameObject* enemy, float seconds);
inline void EnemyBrain_fn_SetTurnTime(OBJ_tdst_GameObject* enemy, float seconds) {
    EnemyBrain_fn_SetTurnBoost(enemy, seconds);
}
void EnemyBrain_fn_SetTurnSpeed(OBJ_tdst_GameObject* enemy, float speed);

void EnemyBrain_fn_StoreCinematicRequest(OBJ_tdst_GameObject* enemy, const AI_Message* message);
void EnemyBrain_fn_bIsNotInTimedCinematic(OBJ_tdst_GameObject* enemy, int32_t* out);
void EnemyBrain_fn_StartCinematic(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_StartTimedCinematic(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_EndCinematic(OBJ_tdst_GameObject* enemy);

void EnemyBrain_fn_EnterCombatMode(OBJ_tdst_GameObject* enemy);
// The normal body state back, under the name the message and order tracks use.
inline void EnemyBrain_fn_RestoreNormalBody(OBJ_tdst_GameObject* enemy) { EnemyBrain_fn_EnterCombatMode(enemy); }
// Death; instant (1) keeps the body shown and dates the death 15 s back.
void EnemyBrain_fn_Die(OBJ_tdst_GameObject* enemy, int32_t instant);
// Dispatches the code and plays its action with no life left and no weapon
// active.
void EnemyBrain_fn_StartDeathAction(OBJ_tdst_GameObject* enemy, int32_t code);
void EnemyBrain_fn_EnterSlowedState(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_LeaveSlowedState(OBJ_tdst_GameObject* enemy);

void EnemyBrain_fn_StoreSideStepRequest(OBJ_tdst_GameObject* enemy, const AI_Message* message);
void EnemyBrain_fn_bReachedLookAtPoint(OBJ_tdst_GameObject* enemy, int32_t* out);
void EnemyBrain_fn_UpdateSideStepRequest(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_ClearSideStepRequest(OBJ_tdst_GameObject* enemy);

void EnemyBrain_fn_LeaveSpawner(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_bIsSpawnerBusy(OBJ_tdst_GameObject* enemy, int32_t* out);
// The same test under the name the engagement track uses.
inline void EnemyBrain_fn_bDirectorHolds(OBJ_tdst_GameObject* enemy, int32_t* out) {
    EnemyBrain_fn_bIsSpawnerBusy(enemy, out);
}
void EnemyBrain_fn_ClearSpawner(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_SetHeightBand(OBJ_tdst_GameObject* enemy, float low, float high);

void EnemyBrain_fn_ResetTargetSpeedHistory(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* v);
void EnemyBrain_fn_ResetTargetOffsetHistory(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* v);
void EnemyBrain_fn_vGetMeanTargetSpeed(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out);
void EnemyBrain_fn_CountBehaviorKinds(OBJ_tdst_GameObject* enemy, int32_t kind);
void EnemyBrain_fn_fGetReevaluateDelay(OBJ_tdst_GameObject* enemy, float* out);
void EnemyBrain_fn_ClearReevaluateDelay(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_SendRumbleMessage(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_CheckAttackHasTarget(OBJ_tdst_GameObject* enemy, int32_t code);
void EnemyBrain_fn_CheckNotAttack(OBJ_tdst_GameObject* enemy, int32_t code);
