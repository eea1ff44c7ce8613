#pragma once
// The points the camera aims at and the height it rises by as it backs
// away: the player's point, another actor's point, the current zone's aim
// and target offsets, and the Z shift of the zone's curve or the camera's
// own. Procedures of the Camera model: the camera object first, results
// through the last pointer; an object without the camera's variables gets
// zeros. Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Curves of the Z shift.
enum : int32_t {
    Camera_C_ZShift_Zone = 0,  // the current zone's
    Camera_C_ZShift_Own = 1,   // the camera's own
};

// The vertical shift for the camera's present distance offset on a curve;
// 0 outside the curve's range, without a zone for the zone's curve, for an
// unknown curve, and where the curve would divide by zero or less (the
// last three reported). `height`, the height of the shifted point, does
// not change the result.
void Camera_fnf_ComputeZShift(OBJ_tdst_GameObject* camera, float height, int32_t curve, float* shift);
// The player's point to aim at: his camera point while the camera uses it,
// else his position.
void Camera_fn_GetTargetPoint(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* point);
// An actor's point to aim at: the followed anchor for an actor of the
// player's model, else its position; (0, 0, 0) for none.
void Camera_fn_GetActorPoint(OBJ_tdst_GameObject* camera, uint32_t actor, MATH_tdst_Vector* point);
// The current zone's aim offset when it gives one and an actor is
// followed, else the camera's default.
void Camera_fn_GetAimOffset(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* offset);
// In the zone mode the current zone's target offset (raised for the
// player's climbing state where the zone asks), else `fallback`.
void Camera_fn_GetZoneTargetOffset(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* fallback,
                                   MATH_tdst_Vector* offset);
