#pragma once
// The Freecam-zone camera of open areas (mode 1 in zones of type 4): it
// orbits the player at 8 plus the distance offset, follows his height,
// turns and zooms with the camera stick, keeps him in view by turning or
// coming closer, slides along walls, keeps the companion on screen, orbits
// by itself when the pad stays idle, and hands larger moves to the
// transition camera. With it, the procedures it shares with the combat
// orbit camera. Procedures take the camera object first and give results
// through pointers; an object without the camera's variables gets 0. Main
// thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t Camera_C_Key_trk_FreecamZone = 0x55000018u;

// The nominal horizontal distance from the target is this plus the offset.
constexpr float Camera_C_FreecamBaseDistance = 8.0f;
// Screen x at and beyond which a projected point lies behind the camera.
constexpr float Camera_C_ScreenBehind = 2147399936.0f;

int32_t Camera_trk_FreecamZone();

// *input 1 when pad 0 has a button other than 7 just pressed, or any stick
// axis of the camera's pad is at 0.3 or beyond.
void Camera_fn_bHasPadInput(OBJ_tdst_GameObject* camera, int32_t* input);
// The element word of ray slot n's last hit (0-19); the last ray's for
// any other n.
void Camera_fn_iGetRayFlags(OBJ_tdst_GameObject* camera, int32_t* flags, int32_t slot);
// The companion's head on screen (view 0) when she is behind the camera or
// near a side (x below 0.15 or above 0.85); (0, 0, 0) in the middle band
// or without a companion.
void Camera_fn_GetCompanionScreenPos(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* screen);
// Turns the sight from the one at the blend's start towards the aim point
// by the sight blend, and orients the camera by it.
void Camera_fn_AimAt(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* point);
// The zone's distance-height curve drawn through the diagnostic hook.
void Camera_fn_DrawZShiftCurve(OBJ_tdst_GameObject* camera);
// The collision radius for a Z shift: the default radius below the lower
// bound, the raised one above the upper bound, linear between; *radius
// the radius set.
void Camera_fn_fUpdateRadius(OBJ_tdst_GameObject* camera, float shift, float* radius);
// Aims the camera at the current zone's aim point above the height
// reference (raised while the player fights or climbs and leaves the
// screen's top).
void Camera_fn_AimAtTarget(OBJ_tdst_GameObject* camera);
// The camera's place after this frame's turn about the target.
void Camera_fn_GetTurnedPosition(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* position);
void CameraZone_fn_GetFollowSpeeds(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* speeds);

// The signed angle (radians) from a to b about the vertical, both taken
// flat.
float Camera_SignedAngleXY(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
