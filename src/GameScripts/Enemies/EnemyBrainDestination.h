#pragma once
// Where the enemy goes and whom it watches: the place about its target (the
// director's layout place, else the target's position) or about a goal
// object, moved off a wall cell to a free neighbour; the destination it
// follows by path; the nearest main actor within its sight, which it then
// engages; and two small getters. Each takes the enemy's object first and
// runs on it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// *out the position to go to: about the target when there is one, else
// about the object (null for none). A null result is reported and kept.
void EnemyBrain_fn_GetBestTargetPosition(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out,
                                         OBJ_tdst_GameObject* object);
// The name the order and decision code knows it by.
inline void EnemyBrain_fn_vGetBestPosition(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out,
                                           OBJ_tdst_GameObject* object) {
    EnemyBrain_fn_GetBestTargetPosition(enemy, out, object);
}
// Follows the layout place by path (replanning while the director is idle)
// and turns the enemy; without a target the director's default order gives
// the destination.
void EnemyBrain_fn_UpdateDestination(OBJ_tdst_GameObject* enemy);
// *out 1 when the nearest main actor (not `skip`) within the sight distance
// was taken as the watched actor; the enemy then joins the director and,
// when it is let in, the combat entry runs on track 4.
void EnemyBrain_fn_bFindNearbyActor(OBJ_tdst_GameObject* enemy, int32_t* out, OBJ_tdst_GameObject* skip);
// *out 1 when the target is there and its life is not 0.
void EnemyBrain_fn_bIsTargetAlive(OBJ_tdst_GameObject* enemy, int32_t* out);
// *out the position of the head bone (null without one).
void EnemyBrain_fn_GetHeadPosition(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out);
