#pragma once
// What a hit shows on an enemy: the six hit marks of its pelvis that flash
// and stay marked, the pelvis pulse, the short screen distortion, the slice
// beam of a cutting blow, the fades of its weapon trails, and the wiggle of
// bone 64. Each is a small state machine in the enemy's
// variables that the frame upkeep advances.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Marks a slot for the hit type (1-6) when a mark is pending, and restarts
// the flash of all six.
void EnemyBrain_fn_AddHitMark(OBJ_tdst_GameObject* o, int32_t type);
void EnemyBrain_fn_UpdateHitMarks(OBJ_tdst_GameObject* o);
// Ends the flashing slots (state 5) and zeroes their noise.
void EnemyBrain_fn_StopNoiseSlots(OBJ_tdst_GameObject* o);
// With the noise effects on, the six slots lose their marks; a running
// flash goes on unmarked.
void EnemyBrain_fn_ClearHitMarks(OBJ_tdst_GameObject* o);
// Ended slots go back to idle.
void EnemyBrain_fn_ResetEndingNoiseSlots(OBJ_tdst_GameObject* o);
// The body's effect fade is over: no longer under way, its progress at the
// end (0.5).
void EnemyBrain_fn_EndEffectFade(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_UpdatePelvisPulse(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_StopPelvisPulse(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_StartDistortion(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_UpdateDistortion(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_StopDistortion(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_StartSliceBeam(OBJ_tdst_GameObject* o, int32_t kind);
void EnemyBrain_fn_UpdateSliceBeam(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_StopSliceBeam(OBJ_tdst_GameObject* o);
// Every weapon trail fades out (mode 2).
void EnemyBrain_fn_StartTrailFades(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_UpdateTrailFades(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_UpdateBoneWiggle(OBJ_tdst_GameObject* o);
