#pragma once
// The combat orbit camera's action shots: special moves of the player cut
// to a short view near him that looks at what the move aims at (a wider
// field of view, and slow motion when a level asked for it); when the move
// ends the camera returns through the transition camera to a place behind
// or beside him. How often shots happen follows the camera level's two
// chance thresholds. With it, the choice of the shot among up to four
// candidates per move. Procedures take the camera object first and give
// results through pointers. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Real seconds between the end of a shot and the next trigger.
constexpr float Camera_C_ShotCooldown = 2.0f;
// Seconds a move of triggers 1 and 4 is held before it shoots.
constexpr float Camera_C_ShotHold = 0.5f;

// Once per frame of the combat orbit camera: *switched 1 when it handed
// the camera to the transition camera this frame.
void Camera_fn_bUpdateActionShot(OBJ_tdst_GameObject* camera, int32_t* switched);
// The place to return to (type 0 a plain re-placement, else the shot's
// type): mv_ReturnPosition, mv_ReturnSight, mv_Position, mv_GoalPosition.
void Camera_fn_ComputeReturnPlacement(OBJ_tdst_GameObject* camera, int32_t type);
// *near 1 when a target of director status 16 stands within 3 of the player.
void Camera_fn_bIsAttackerNear(OBJ_tdst_GameObject* camera, int32_t* near);
// The shot of a trigger type (1, 2, 3, 4, 6): *found 1 with mv_ShotPosition
// and mv_ShotSight set; 0 when no candidate is free or the player aims at
// nothing.
void Camera_fn_bChooseActionShot(OBJ_tdst_GameObject* camera, int32_t type, int32_t* found);
