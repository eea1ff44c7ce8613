#pragma once
// The enemy brain's short tracks: the wait behaviour (track 2) that follows
// the next order once its wait is over and the enemy stands, and the action
// tracks (track 3) of the fall with its landing, the get-up, the looping,
// committed and free actions. An action track mainly says when the running
// action may be replaced (mb_DecisionAllowed). Also the entry into and out
// of the director's action block near the player.

#include <cstdint>

struct OBJ_tdst_GameObject;

int32_t EnemyBrain_trk_LoopAction();       // 583, actions 34 and 35
int32_t EnemyBrain_trk_GetUp();            // 586, action 44
int32_t EnemyBrain_trk_Wait();             // 590, track 2
// The fall of action 4 with its landing action 5 (the fall of action 7 is
// another track).
int32_t EnemyBrain_trk_FallAndLand();      // 593, actions 4 and 5
int32_t EnemyBrain_trk_CommittedAction();  // 594, action 3
int32_t EnemyBrain_trk_FreeAction();       // 596, actions 1 and 51
// Stops an attack's run where it meets its target.
int32_t EnemyBrain_trk_StopAtTargetContact();  // 614
// The behaviour of action 130 while a cinematic holds the enemy: at the
// hold's end the scripted action plays in place, and a release or the end
// of the cinematic gives the enemy back to its actions.
int32_t EnemyBrain_trk_CinematicAction();      // 615

// Enters the director's action block while it lasts and the player is near,
// leaves it when the player is no longer near.
void EnemyBrain_fn_UpdateActionBlock(OBJ_tdst_GameObject* enemy);
// The name the decision code knows it by.
inline void EnemyBrain_fn_CheckTimeEffect(OBJ_tdst_GameObject* enemy) { EnemyBrain_fn_UpdateActionBlock(enemy); }
