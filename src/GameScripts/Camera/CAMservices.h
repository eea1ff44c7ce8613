#pragma once
// The camera's services track, next to the mode on track 2 every frame:
// it holds the camera still during a rewind, keeps the field-of-view
// copies, keeps the camera off the player's head and aims it in Freecam
// zones, bounds the distance offset while the player steers, plays the
// camera shake and offers a debug switch that cycles the manager's
// requested state. With it, its helpers. Procedures take the camera
// object first; an object without the camera's variables gets 0. Main
// thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t Camera_C_Key_trk_Services = 0x5500001au;

int32_t Camera_trk_Services();

// The height above the aim point for a horizontal distance from the
// followed actor to `point` (to the camera for (0, 0, 0)): from the height
// at the largest offset to the one at the smallest, as the distance
// offset shrinks. A table without room between its offsets gives the
// height at the smallest.
void Camera_fn_fGetDistanceHeight(OBJ_tdst_GameObject* camera, float* height, const MATH_tdst_Vector* point);
// Lifts the camera clear of the actor's head when it is within 2 of it;
// *moved 1 when it did.
void Camera_fn_bLiftAboveAnchor(OBJ_tdst_GameObject* camera, int32_t* moved);
// Turns the camera towards the actor's head when it is within 2 of it;
// *turned 1 when it did.
void Camera_fn_bLookAtHeadWhenNear(OBJ_tdst_GameObject* camera, int32_t* turned);
// *crossed 1 when the camera passed through a solid element since it was
// last placed (or touched a wall before).
void Camera_fn_bCrossedWall(OBJ_tdst_GameObject* camera, int32_t* crossed);
