#pragma once
// The enemy brain's target measures: the smoothed offset to the target and
// its speed over five samples, the enemy's slot in the director's layout
// about the target with its bands, and the list of allies about it. Each
// takes the enemy's object first and runs on it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Flattens the offset in place and keeps the mean of it and the four
// offsets before it.
void EnemyBrain_fn_AverageTargetOffset(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* offset);
// Keeps the speed; the mean is a fifth of the four speeds before it.
void EnemyBrain_fn_AverageTargetSpeed(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* speed);
void EnemyBrain_fn_UpdateLayoutSlot(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_SetLayoutBands(OBJ_tdst_GameObject* enemy);
// The allies whose volumes overlap the enemy's zone 2, the 20 nearest when
// more are there.
void EnemyBrain_fn_CollectAllies(OBJ_tdst_GameObject* enemy);

namespace enemybrain {
// Keeps what the director's last layout gave the running enemy: its
// destination, lateral and depth ratios, signed distance and extra.
void ReadLayoutPlace(OBJ_tdst_GameObject* director);
}  // namespace enemybrain
