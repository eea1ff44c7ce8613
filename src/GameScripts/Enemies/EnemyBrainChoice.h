#pragma once
// What an enemy does next: the best action of the combat and approach
// loops, the decision category that the target's own action gives, the
// distance-based attack choice, the positioning choice around the layout
// destination, the move choice along the path and the wait choice with its
// random variants. Each answers a registered action code or -1.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

void EnemyBrain_fn_iGetBestCombatAction(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetBestApproachAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current);
// The engagement track's choice: the current code while it is an attack, a
// hurt or a locked action whose animation runs (never with `fresh` set),
// else the approach loop's tests in turn; a registered code or -1.
void EnemyBrain_fn_iChooseNextAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t fresh);
void EnemyBrain_fn_iChooseMoveAction(OBJ_tdst_GameObject* o, int32_t* out);
// 50 attack, 51 special attack, 70 block, 90 reposition, 210 wait, 0 none.
void EnemyBrain_fn_iChooseCategory(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, float roll);
void EnemyBrain_fn_iChooseAttackAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t depth,
                                       int32_t mask);
void EnemyBrain_fn_iChooseRepositionAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current);
void EnemyBrain_fn_iChooseWaitAction(OBJ_tdst_GameObject* o, int32_t* out);
// 3 ahead, 1 to one side (z of reference x direction below 0), 2 the other.
void EnemyBrain_fn_iClassifyDirection(OBJ_tdst_GameObject* o, int32_t* out, const MATH_tdst_Vector* reference,
                                      const MATH_tdst_Vector* direction, int32_t mode);
