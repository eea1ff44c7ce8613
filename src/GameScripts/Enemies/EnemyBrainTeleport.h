#pragma once
// The enemy brain's teleport attack and its fall: the vanish and the
// reappearance beside the target (track 3, action 94 and 98), the choice of
// the free spot it reappears on, and the fall of action 7 with its landing,
// its get-up or its death from the height.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

int32_t EnemyBrain_trk_TeleportAttack();  // 613, actions 94 and 98
int32_t EnemyBrain_trk_Fall();            // 592, actions 7, 43 and 6

// Puts the enemy on a free spot near its target (or the goal object's best
// place), on the ground and turned toward it. A spot that cannot be found
// leaves the enemy where it is.
void EnemyBrain_fn_TeleportToTarget(OBJ_tdst_GameObject* enemy);
// *out the last free grid point on the way from `from` to `to`, or the
// widest free point of the first ring behind `to` that has one (rings up to
// `radius`), or the null vector.
void EnemyBrain_fn_FindTeleportSpot(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out, float radius,
                                    const MATH_tdst_Vector* from, const MATH_tdst_Vector* to);
// Drops the object (a reference; 1 and 2 the main actors) onto the ground
// found below the position within `length`, out of a wall cell when it lands
// in one; *out 1 when ground was found (else nothing moves).
void EnemyBrain_fn_bDropOnGround(OBJ_tdst_GameObject* enemy, int32_t* out, uint32_t moved,
                                 const MATH_tdst_Vector* position, float length);
