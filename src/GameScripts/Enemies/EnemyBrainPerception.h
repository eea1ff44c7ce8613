#pragma once
// The enemy brain's body steps of its perception: its place and the grid
// cells around it, the push out of a blocked cell, the turn of the sight
// with its accelerating speed and its rates, and the animation speed that
// follows a target frequency. Each takes the enemy's object first and runs
// on it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// mv_Position and mv_Sight from the object, and with grids the cell values
// here, ahead, behind, left and right, sampled without the own mark.
void EnemyBrain_fn_UpdateSelf(OBJ_tdst_GameObject* enemy);
// Puts an enemy that stands in a wall cell just outside it, on the side it
// came from; else back at its last free position.
void EnemyBrain_fn_ResolveBlockedCell(OBJ_tdst_GameObject* enemy);
// 1 while the enemy stands in or next to a cell that is not free.
void EnemyBrain_fn_bIsNearBlockedCell(OBJ_tdst_GameObject* enemy, int32_t* out);
// The turn speed and acceleration of the action just set (fast: the item
// asks for an accelerating turn).
void EnemyBrain_fn_SetTurnRates(OBJ_tdst_GameObject* enemy, int32_t fast);
// Turns the sight one frame's worth toward the wanted sight.
void EnemyBrain_fn_UpdateSightTurn(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_UpdateAnimFrequency(OBJ_tdst_GameObject* enemy);
// Takes the new action item's frequency as the base, keeping the ratio.
void EnemyBrain_fn_ResetAnimFrequency(OBJ_tdst_GameObject* enemy);
