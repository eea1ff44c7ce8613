#pragma once
// The camera's smooth moves: the accelerating position blend towards the
// mode's goal, the field of view easing towards the current zone's, the
// display transition value, the starts of the transition mode towards an
// object, a zone or a fixed shot, and the small tests the camera triggers
// ask. Procedures of the Camera model: the camera object first, results
// through the last pointer; an object without the camera's variables is
// left alone and gets 0. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// The display transition value cuts and cinematics hold while they drive
// the camera.
constexpr float Camera_C_DisplayTransitionHeld = 0.13964f;

// Starts a position blend from where the camera stands with the progress
// `start` (a running blend only starts again from here after a zone change).
void Camera_fn_StartBlend(OBJ_tdst_GameObject* camera, float start);
// One frame of the blend towards mv_GoalPosition; *at_goal 1 once the
// camera stands exactly there.
void Camera_fn_bStepBlend(OBJ_tdst_GameObject* camera, int32_t* at_goal);
void Camera_fn_EndBlend(OBJ_tdst_GameObject* camera);
// Eases the field of view of world view 0 towards the current zone's.
void Camera_fn_UpdateFov(OBJ_tdst_GameObject* camera);
void Camera_fn_SetDisplayTransition(OBJ_tdst_GameObject* camera, float value);
// Hands the view to the transition mode towards an object (a zone, or a
// cinematic object whose view the camera takes); `target` a reference.
void Camera_fn_StartTransitionToObject(OBJ_tdst_GameObject* camera, uint32_t target, float time, int32_t effect,
                                       int32_t up_in_camera_space);
// Hands the view to the transition mode towards a shot of the given type.
void Camera_fn_StartTransitionToShot(OBJ_tdst_GameObject* camera, float time, int32_t effect, int32_t type,
                                     int32_t up_in_camera_space);
// Shows the player and gives track 2 to the data's own camera function.
void Camera_fn_StartExternalTrack(OBJ_tdst_GameObject* camera);
void Camera_fn_bIsInCombat(OBJ_tdst_GameObject* camera, int32_t* result);
void Camera_fn_bHasTargets(OBJ_tdst_GameObject* camera, int32_t* result);
// 0 while a hanging attack sequence (kind 8) is asked for or runs.
void Camera_fn_bHangSequenceOver(OBJ_tdst_GameObject* camera, int32_t* result);
