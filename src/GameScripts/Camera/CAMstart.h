#pragma once
// The camera's start-up, its message track (track 0) and its small tracks:
// clearing the mode tracks, the hold mode of cinematics (mode 4), the view
// during a rewind, taking world view 0, and the frustum display; and the
// procedures other models call on the camera: the shake, the camera level,
// the attack-sequence and ledge requests and the time effect. Track
// functions run on the camera object and return 1000; procedures take the
// camera object first and give results through pointers; an object
// without the camera's variables is left alone. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Keys of the track functions.
enum : uint32_t {
    Camera_C_Key_Start = 0x3200043eu,
    Camera_C_Key_Messages = 0xb60024e0u,
    Camera_C_Key_ClearModeTracks = 0xb60024dfu,
    Camera_C_Key_FrustumDebug = 0x33004aa4u,
    Camera_C_Key_FrustumCheck = 0xb60024ddu,
    Camera_C_Key_RewindView = 0x5500004eu,
    Camera_C_Key_TakeView = 0x3200043du,
    Camera_C_Key_OnRemoved = 0x5500003cu,
};

// ------------------------------------------------------------------ tracks
int32_t Camera_trk_Start();
int32_t Camera_trk_Messages();
int32_t Camera_trk_ClearModeTracks();
int32_t Camera_trk_Hold();
int32_t Camera_trk_RewindView();
int32_t Camera_trk_TakeView();
int32_t Camera_trk_FrustumDebug();
int32_t Camera_trk_FrustumCheck();

// ------------------------------------------------------------------ procedures
// Starts a shake while the manager asks for the zone state (1): a running
// shake is replaced only when `force` is non-zero.
void CAM_Manager_fn_RegisterCombatTarget(OBJ_tdst_GameObject* camera, float duration, float roll, float jitter,
                                         int32_t force, float ramp_in, float ramp_out);
// Stores the camera level in GameState and sets the camera's two level
// thresholds for levels 0-3 (other levels leave them).
void CAM_Manager_fn_SetShakeLevel(OBJ_tdst_GameObject* camera, int32_t level);
// 1 while no attack sequence is asked for and the hold mode does not run.
void Camera_fn_bCanStartSequence(OBJ_tdst_GameObject* camera, int32_t* result);
// The hanging-player attack sequence (kind 8); switches the pad off.
void Camera_fn_StartLedgeSequence(OBJ_tdst_GameObject* camera);
// A spawned fight is over: the same sequence (kind 8) when the player looks
// about with his sword drawn; switches the pad off.
void fn_FightEndCue(OBJ_tdst_GameObject* camera);
// Takes a time effect of that scale when the camera holds none.
void Camera_fn_StartTimeEffect(OBJ_tdst_GameObject* camera, float scale, int32_t flag);
void Camera_fn_bGetFrustumFault(OBJ_tdst_GameObject* camera, int32_t* fault);
// Hands the view's four corner directions to the diagnostic hook.
void Camera_fn_DrawFrustumDebug(OBJ_tdst_GameObject* camera);
