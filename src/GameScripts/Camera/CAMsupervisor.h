#pragma once
// The camera's supervisor: the track (track 1) that every frame refreshes
// the camera's view of the player and of the enemies near him, keeps the
// camera's collision sphere and elements, runs its time effect, reads the
// player's camera buttons and decides which behaviour takes track 2; and
// the tests and small procedures it is built from. The camera's sub-mode:
// 0 normal, 1 close view, 2 aim view, 3 no zone. Procedures take the camera
// object first and give results through the last pointer; an object
// without the camera's variables is left alone and gets 0. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

constexpr uint32_t Camera_C_Key_trk_Supervisor = 0x32000eb1u;

// Sub-modes (mi_SubMode).
enum : int32_t {
    Camera_C_SubNormal = 0,
    Camera_C_SubCloseView = 1,
    Camera_C_SubAimView = 2,
    Camera_C_SubNoZone = 3,
};

// Enemies nearer than this horizontally are the camera's targets.
constexpr float Camera_C_TargetRange = 6.0f;

int32_t Camera_trk_Supervisor();

// Rebuilds mk_Targets and mi_TargetCount from the registry's enemies (at
// most eight) and keeps the camera's combat values in step with the zone.
void Camera_fnv_UpdateTargetList(OBJ_tdst_GameObject* camera);
// Gives collision element 0 the default radius.
void Camera_fn_ApplyDefaultRadius(OBJ_tdst_GameObject* camera);
// *pressed 1 when button 0, 2, 4 or 5 of pad 0 went down this frame, or
// button 1 or 3 while the player is in his combat view.
void Camera_fn_bCloseViewExitPressed(OBJ_tdst_GameObject* camera, int32_t* pressed);
// Turns GameState's slow-motion requests into time-effect messages to the
// camera; *held 1 when the first request found the effect held or started.
void Camera_fn_CheckTimeEffectFlags(OBJ_tdst_GameObject* camera, int32_t* result);
// *over 1 once a time effect with a duration has lasted it (real time), or
// whenever the effect is free to end.
void Camera_fn_bTimeEffectOver(OBJ_tdst_GameObject* camera, int32_t* over);
// *wanted 1 when the combat orbit camera should take track 2.
void Camera_fn_bWantsCombatOrbit(OBJ_tdst_GameObject* camera, int32_t* wanted);
// *blocked 1 when something stands between the player and the camera in a
// Freecam zone, or the camera touched a wall.
void Camera_fn_bIsViewBlocked(OBJ_tdst_GameObject* camera, int32_t* blocked);
void Camera_fn_ToggleBlockedSide(OBJ_tdst_GameObject* camera);
