#pragma once
// The enemy brain on the navigation grids: the cell it holds (marked 32 so
// that the other enemies' searches go around it), its grid paths (at most
// 100 positions, the destination first, walked from the end toward index
// 0) and the teleport requests made when no way can be walked. Each takes
// the enemy's object first and runs on it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Writes 32 into the held cell (while the enemy holds one and marks cells).
void EnemyBrain_fn_MarkGridCell(OBJ_tdst_GameObject* enemy);
// Writes the held cell's former value back; the enemy still holds it.
void EnemyBrain_fn_ReleaseGridCell(OBJ_tdst_GameObject* enemy);
// Moves the held cell to the cell under mv_Position when that changed: the
// old cell gets its value back, a free new one is marked; a new cell that
// is a wall is not taken.
void EnemyBrain_fn_UpdateHeldGridCell(OBJ_tdst_GameObject* enemy);

// Plans mv_Path toward the destination over the grids and walks its first
// step; leaves the path as it was when there is no grid under both ends or
// the destination lies in the own cell.
void EnemyBrain_fn_PlanPath(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* destination);
// Keeps the corners of the first `count` path points; *out the index of the
// last point kept.
void EnemyBrain_fn_SimplifyPath(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t count);
// Counts the path point as reached within the enemy's tolerance and turns
// the enemy to the next one.
void EnemyBrain_fn_FollowPath(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_bReachedDestination(OBJ_tdst_GameObject* enemy, int32_t* out);
void EnemyBrain_fn_bHasUsablePath(OBJ_tdst_GameObject* enemy, int32_t* out);
// The decision loops' name of the destination test: 1 without a path or
// standing in the cell of its destination.
inline void EnemyBrain_fn_bAtPathPoint(OBJ_tdst_GameObject* enemy, int32_t* out) {
    EnemyBrain_fn_bReachedDestination(enemy, out);
}
// *out 0 while the approach asks for a path (bit 1 of its flags) and none
// is walked, else 1.
void EnemyBrain_fn_bHasPath(OBJ_tdst_GameObject* enemy, int32_t* out);
// 1 when a cell around the enemy is not free.
void EnemyBrain_fn_bIsCellBlocked(OBJ_tdst_GameObject* enemy, int32_t* out);

void EnemyBrain_fn_RequestTeleport(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_ClearTeleportRequest(OBJ_tdst_GameObject* enemy);
// 1 while a teleport is asked for or under way.
void EnemyBrain_fn_bIsTeleportBusy(OBJ_tdst_GameObject* enemy, int32_t* out);
