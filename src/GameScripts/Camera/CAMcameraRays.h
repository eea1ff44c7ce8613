#pragma once
// The camera's ray tests: one cast through the camera's filter rules, and
// twenty cached ray slots that a mode may ask every frame while the
// collision work is done only once per slot interval and frame count.
// Procedures of the Camera model: the camera object first, results through
// the last pointer. An object that does not carry the camera's variables
// gets the "nothing" answer (no hit). Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Filter flags of a camera ray.
enum : int32_t {
    Camera_C_Ray_SkipActing = 0x1,       // a hit object whose action plays is passed over
    Camera_C_Ray_SkipFollowed = 0x2,     // the followed actor is passed over
    Camera_C_Ray_SkipSecond20 = 0x4,     // second-cast hits on word bit 0x20 are passed over
    Camera_C_Ray_SkipTargets = 0x8,      // first-cast hits on combat targets are passed over
    Camera_C_Ray_NoFirstCast = 0x10,
    Camera_C_Ray_SkipGroupE = 0x20,      // hits whose word has a bit of 0xe are passed over
    Camera_C_Ray_HideOwnVolume = 0x40,   // the camera's own zone volume is off during the casts
};

constexpr int32_t Camera_C_RaySlotCount = 20;

// The object the ray from `origin` along `direction` (its length is the
// ray's) meets under the flags; null for none, and for a null direction
// without casting. include, exclude, kind: the cast's object filter.
void Camera_fn_oCastRay(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* origin,
                        const MATH_tdst_Vector* direction, int32_t include, int32_t exclude, int32_t kind,
                        int32_t flags, OBJ_tdst_GameObject** hit);
// The ray through slot `slot` (0-19): re-cast only when the slot is due,
// else the slot's last answer. Any other slot casts every time and touches
// no slot table. *hit 1 when the answer is a hit.
void Camera_fn_bCastRayCached(OBJ_tdst_GameObject* camera, int32_t slot, const MATH_tdst_Vector* origin,
                              const MATH_tdst_Vector* direction, int32_t include, int32_t exclude, int32_t kind,
                              int32_t flags, int32_t* hit);
// Makes every slot due on its next use and forgets the last ray.
void Camera_fn_ResetRaySlots(OBJ_tdst_GameObject* camera);
// *result 1 when the object (a reference; 1 and 2 the main actors) is one
// of the camera's combat targets.
void Camera_fn_bIsTarget(OBJ_tdst_GameObject* camera, uint32_t object, int32_t* result);
