#pragma once
// The attack-sequence view: for the length of a scripted move (a finishing
// blow, an attack, a ledge move, a trap) the camera takes a view of its
// own, holds it while the move lasts and then gives the camera back to the
// mode that ran before. Kinds: 1 and 2 a blow on a point from a direction
// (2 cuts to a view from above after 1.5 s), 7 a view of a point from
// above, 8 the ledge move, 10 a trap (held until a cinematic takes the
// camera). The track runs on track 2 while mi_SequenceRequest is set;
// procedures take the camera object first and give results through
// pointers. Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t Camera_C_Key_trk_AttackSequence = 0x9000114bu;

// Results of the phase procedures.
enum : int32_t {
    Camera_C_SequenceGoOn = 0,
    Camera_C_SequenceDone = 1,
    Camera_C_SequenceGivenUp = 2,
};

int32_t Camera_trk_AttackSequence();

// Phase 1: keeps the view to return to and places the kind's view.
void Camera_fn_iSequenceStart(OBJ_tdst_GameObject* camera, int32_t* result);
// Phase 2: the view held while the move lasts.
void Camera_fn_iSequenceHold(OBJ_tdst_GameObject* camera, int32_t* result);
// Phase 3: the view given back; always done.
void Camera_fn_iSequenceEnd(OBJ_tdst_GameObject* camera, int32_t* result);
// The view of kind 7: *placed 0 when every point above mv_SequenceB is hidden.
void Camera_fn_bPlaceSequenceView(OBJ_tdst_GameObject* camera, int32_t* placed);
// The view of kind 8 beside the hanging player: *placed 0 when blocked.
void Camera_fn_bPlaceLedgeView(OBJ_tdst_GameObject* camera, int32_t* placed);
// The object the camera ray from one point to another meets (ray slot
// `slot`, -1 uncached); null when the way is free.
void Camera_fn_oCastRayFromTo(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject** hit, int32_t slot,
                              const MATH_tdst_Vector* from, const MATH_tdst_Vector* to);
