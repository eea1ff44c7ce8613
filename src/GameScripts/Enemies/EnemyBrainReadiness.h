#pragma once
// The enemy brain's readiness meters and re-evaluation: the act and attack
// meters that fill on their periods and set the two readiness flags, the
// facing class of the enemy about its target's sight with its bonuses and
// damage, the staleness of the perceived-event flags, and the periodic
// switch in and out of the engaged stance. Each takes the enemy's object
// first and runs on it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

void EnemyBrain_fn_UpdateActReadiness(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_AddActMeter(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_UpdateAttackReadiness(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_AddAttackMeter(OBJ_tdst_GameObject* enemy);
// *out the new facing class (1 front, 2 side, 3 back) with its parameters
// applied, or 0 when it is the kept class or none applies. `away` is the
// horizontal unit direction from the target to the enemy.
void EnemyBrain_fn_ClassifyFacing(OBJ_tdst_GameObject* enemy, int32_t* out, const MATH_tdst_Vector* target_sight,
                                  const MATH_tdst_Vector* away);
void EnemyBrain_fn_UpdateActMeterRate(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_UpdateAttackMeterRate(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_UpdateEventFlags(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_bTestEventFlags(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t mask);
// Mode 0 enters the engaged stance, 1 leaves it, 2 decides by the enemy's
// state and range; with `choose` a new behaviour starts with the stance's
// action (114 in, 113 out).
void EnemyBrain_fn_Reevaluate(OBJ_tdst_GameObject* enemy, int32_t choose, int32_t mode);
void EnemyBrain_fn_RestartReevaluation(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_StampReevaluation(OBJ_tdst_GameObject* enemy);
