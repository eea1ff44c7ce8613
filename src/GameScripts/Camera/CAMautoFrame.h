#pragma once
// The combat orbit camera's automatic framing: one step per frame while
// the camera stick rests. It turns the camera round the orbit point in
// steps of at most 0.1 rad and changes its distance so that it backs away
// from walls next to the actor, keeps the actor's view of it clear, keeps
// a single target at a comfortable angle, keeps several on one side,
// brings back targets that left the screen and comes closer when all are
// well inside. Every turn goes through Camera_fn_ApplyOrbit, which takes
// it back when the new place is blocked. Procedures take the camera object
// first and give results through pointers. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Collision-report flags of the camera (Camera_fn_iGetCollisionFlags).
enum : int32_t {
    Camera_C_Collide_Other = 1,  // a report (0x400) that names another object
    Camera_C_Collide_Wall = 2,   // a report with 0x80 (only without 1)
    Camera_C_Collide_Side = 4,   // a report with 0x40
    Camera_C_Collide_Low = 8,    // a report with 0x100000
};

// Side codes of mi_TargetSide.
enum : int32_t {
    Camera_C_OffLeft = 1,
    Camera_C_OffRight = 2,
    Camera_C_OffTopBottom = 3,
};

void Camera_fn_AutoFrame(OBJ_tdst_GameObject* camera);
// Applies mf_YawStep and the distance to mv_Position and mv_GoalPosition;
// with `check` the side test runs first and a change starts a blend. A
// refused place leaves both vectors exactly as they were.
void Camera_fn_ApplyOrbit(OBJ_tdst_GameObject* camera, int32_t check);
// *clear 0 when the goal position lies on a side whose wall flag is set.
void Camera_fn_bIsSideClear(OBJ_tdst_GameObject* camera, int32_t* clear);
// *turn -1, 0 or +1: the way to turn away from the flagged walls.
void Camera_fn_iGetTurnAwayFromWalls(OBJ_tdst_GameObject* camera, int32_t* turn);
void Camera_fn_iGetCollisionFlags(OBJ_tdst_GameObject* camera, int32_t* flags);
// *side 0 all targets in the left half, 1 all in the right half (x 0.5
// counts right) or outside, -1 mixed or none.
void Camera_fn_iGetTargetsSide(OBJ_tdst_GameObject* camera, int32_t* side);
// *inside 1 when every target lies within 0.1-0.9 on both screen axes.
void Camera_fn_bTargetsWellInside(OBJ_tdst_GameObject* camera, int32_t* inside);
// Writes mi_TargetSide for targets off screen; *none 1 when none is.
void Camera_fn_bMarkTargetsOffScreen(OBJ_tdst_GameObject* camera, int32_t* none);

// The bearing of a point from the actor anchor: 0 on +x, growing
// counter-clockwise, in [0, 2 pi].
float Camera_BearingFromAnchor(OBJ_tdst_GameObject* camera, float x, float y);
