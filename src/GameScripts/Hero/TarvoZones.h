#pragma once
// The hero's senses: his detection zones and their blends, the modes of his
// foot and hand targets, the probes of ground material and free space, and
// what he does to the objects he touches. Procedures: the object first,
// results through the pointer that follows it. Main thread, script pass.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ zones
// Zone 2 takes the centre and size of the mode (0..5); another mode changes
// nothing.
void Tarvo_SetupZde(OBJ_tdst_GameObject* o, int32_t mode);
// Zones 0, 4 and 1 back at their standing centres.
void Tarvo_fn_ResetZdeCentres(OBJ_tdst_GameObject* o);
// Starts a blend of zones 0, 1 and 4 from where they are towards the point
// (hero-local) over the duration.
void Tarvo_fn_StartZdeBlend(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, float duration);
// Advances the blend and places the three zones.
void Tarvo_fn_UpdateZdeBlend(OBJ_tdst_GameObject* o);
// Places the three zones at the blend's current factor.
void Tarvo_fn_ApplyZdeBlend(OBJ_tdst_GameObject* o);
// The foot zone object on foot 1 or 2 (another value: foot 2).
void Tarvo_fn_SnapFootZDE(OBJ_tdst_GameObject* o, int32_t foot);

inline void Tarvo_fn_ResetZoneCentres(OBJ_tdst_GameObject* o) { Tarvo_fn_ResetZdeCentres(o); }
inline void Tarvo_fn_StoreZoneCentres(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, float duration) {
    Tarvo_fn_StartZdeBlend(o, point, duration);
}
inline void Tarvo_fn_RestoreZoneCentres(OBJ_tdst_GameObject* o) { Tarvo_fn_ApplyZdeBlend(o); }

// ------------------------------------------------------------------ limb target modes
// A new foot mode (with the feet enabled and the mode changed): starts after
// the delay, blending at the rate per second (at or below 0: at once).
void Tarvo_fn_SetFootIKMode(OBJ_tdst_GameObject* o, int32_t mode, float rate, float delay);
// The same for the hands, without a delay.
void Tarvo_fn_SetHandTargetMode(OBJ_tdst_GameObject* o, int32_t mode, float rate);

inline void Tarvo_fn_StartModeBlend(OBJ_tdst_GameObject* o, int32_t mode, float rate, float delay) {
    Tarvo_fn_SetFootIKMode(o, mode, rate, delay);
}
inline void Tarvo_fn_SetHandReachMode(OBJ_tdst_GameObject* o, int32_t mode, float rate) {
    Tarvo_fn_SetHandTargetMode(o, mode, rate);
}

// ------------------------------------------------------------------ probes
// Ground material under the point, at most every 3 s unless forced.
void Tarvo_fn_ProbeGroundMaterial(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, int32_t force);
// Surface material along the ray from the point, at most every 3.5 s unless
// forced.
void Tarvo_fn_ProbeMaterialAlong(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, const MATH_tdst_Vector* ray,
                                 int32_t force);
inline void Tarvo_fn_ProbeWallMaterial(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point,
                                       const MATH_tdst_Vector* ray, int32_t force) {
    Tarvo_fn_ProbeMaterialAlong(o, point, ray, force);
}
// Room to stand up above the point.
void Tarvo_fn_bHasHeadroom(OBJ_tdst_GameObject* o, int32_t* result, const MATH_tdst_Vector* point);
// No object in a small sphere 0.6 along the direction from the point.
void Tarvo_fn_bIsSpaceFree(OBJ_tdst_GameObject* o, int32_t* result, const MATH_tdst_Vector* point,
                           const MATH_tdst_Vector* direction);
// Both shoulders clear when moving back along the direction.
void Tarvo_fn_bHasSideClearance(OBJ_tdst_GameObject* o, int32_t* result, const MATH_tdst_Vector* point,
                                const MATH_tdst_Vector* direction);
// A free direction along or against `direction` (which is rescaled to 1.2,
// and negated when its way is blocked); the null vector when both are.
void Tarvo_fn_vFindFreeDirection(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, const MATH_tdst_Vector* point,
                                 MATH_tdst_Vector* direction, const MATH_tdst_Vector* step);
inline void Tarvo_fn_vGetColumnGrabSide(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result,
                                        const MATH_tdst_Vector* point, MATH_tdst_Vector* direction,
                                        const MATH_tdst_Vector* step) {
    Tarvo_fn_vFindFreeDirection(o, result, point, direction, step);
}

// ------------------------------------------------------------------ touched objects
// Pushes the touched boxes a little away from the hero; 1 when one was.
void Tarvo_fn_bPushTouchedObjects(OBJ_tdst_GameObject* o, int32_t* result, int32_t selector);
// Tells the touched enemy brains that the hero ran into them (message 788);
// 1 when a message was sent.
void Tarvo_fn_bNotifyTouchedObjects(OBJ_tdst_GameObject* o, int32_t* result, int32_t selector, int32_t single);
