#pragma once
// The rings of attack slots the director keeps around the protagonists
// (the hero and the companion): which protagonist owns which of the two
// rings, the per-frame rebuild of a ring (slot points found by two rays and
// the navigation grid, unusable slots reserved by the director, slots held
// too long freed), the slot an enemy is given, and the grid cell each
// protagonist marks. Procedures run on the director's object; actor
// arguments are objects (null for none); main thread only.

#include <cstdint>

struct AI_Message;
struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Gives the protagonist a ring, built at once: *out its target index (0 or
// 1), the one it has when it owns one already; -1 when both are taken.
void MatrixLayout_AddActor(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// Takes the protagonist's ring away: its holders are told (type 2, id 557,
// the protagonist in the message's second object); they keep their slots.
void MatrixLayout_RemoveActor(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor);

// Rebuilds ring `target_index` (layout 0 only) with `slots` slots at
// `angle`: each slot's direction, its marker's point and who may hold it.
// A slot count outside 1-4 is reported and taken as the nearest of them.
void MatrixLayout_BuildSegments(OBJ_tdst_GameObject* director, int32_t target_index, int32_t layout, int32_t slots,
                                float base_radius, float segment_length, float angle);
// Moves the marker along the grid from the origin toward it, short of the
// first cell the enemies may not cross; 0 when the point is not usable
// (no grid, off the grid, on the origin, from a restricted cell, or ending
// on a wall cell).
int32_t MatrixLayout_bPlaceMarker(OBJ_tdst_GameObject* director, const MATH_tdst_Vector* origin,
                                  OBJ_tdst_GameObject* marker);
// The holders of ring `target_index` let go: the director's reservations
// 1 s after their claim, an enemy's 5 s after.
void MatrixLayout_ExpireSlots(OBJ_tdst_GameObject* director, int32_t target_index);
// Gives the asker the free slot of the target's ring nearest its bearing
// (or the one it took less than 5 s ago) and fills the results `flags`
// asks for: 2 or 4 the slot's point, 4 the slot and the next, 8 the
// angular fraction and distance ratio, 0x20 the angular offset, 0x10 the
// layout index (-1 when the target has no ring or it is full).
void MatrixLayout_ComputeLayout(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target,
                                OBJ_tdst_GameObject* asker, int32_t flags);
// *out 0 when ring `target_index` is usable and has a slot free or held by
// the actor, else -1.
void GetBestLayoutFromActor(OBJ_tdst_GameObject* director, int32_t* out, int32_t target_index,
                            OBJ_tdst_GameObject* actor);
// *out 0 when a slot of the ring is free or held by the actor, else 1 (also
// for a target index or layout that does not exist).
void LayoutMatrix_IsFull(OBJ_tdst_GameObject* director, int32_t* out, int32_t target_index, int32_t layout,
                         OBJ_tdst_GameObject* actor);
// *out the slots of the target's ring held by someone other than the
// director and the actor; 0 without a ring.
void MatrixLayout_iCountOtherHolders(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target,
                                     OBJ_tdst_GameObject* actor);
// Sends the message to every actor that holds a slot of the ring.
void MatrixLayout_SendToSlotHolders(OBJ_tdst_GameObject* director, int32_t target_index, const AI_Message* message);

// The grid cell under target `target_index` (set and active): its value
// kept, the cell marked 8 and the one it left cleared.
void ActorDirector_fn_TrackTargetCell(OBJ_tdst_GameObject* director, int32_t target_index, int32_t unused);
// List type 1: every enemy brain of the enemy list lifts (phase 0) or puts
// back (phase 1) its grid mark.
void ActorDirector_fn_MarkEnemyGridCells(OBJ_tdst_GameObject* director, int32_t list_type, int32_t phase);
// *out the value of the cell under the target; 0 without a ring.
void ActorDirector_fn_iGetTargetCellValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target);

// The results of the last slot request.
void ActorDirector_fn_iGetLayoutCount(OBJ_tdst_GameObject* director, int32_t* out);
void ActorDirector_fn_fGetLayoutAngleOffset(OBJ_tdst_GameObject* director, float* out);
void ActorDirector_fn_fGetLayoutAngleFraction(OBJ_tdst_GameObject* director, float* out);
void ActorDirector_fn_fGetLayoutDistanceRatio(OBJ_tdst_GameObject* director, float* out);
void ActorDirector_fn_vGetLayoutOrigin(OBJ_tdst_GameObject* director, MATH_tdst_Vector* out);
void ActorDirector_fn_vGetLayoutTargetPos(OBJ_tdst_GameObject* director, MATH_tdst_Vector* out);
// The layout the last request gave (0, the attack ring), -1 when it failed.
void ActorDirector_fn_iGetLayoutSlot(OBJ_tdst_GameObject* director, int32_t* out);

// The names the enemy model reads the results by.
inline void ActorDirector_fn_fGetLayoutLateralRatio(OBJ_tdst_GameObject* director, float* out) {
    ActorDirector_fn_fGetLayoutAngleFraction(director, out);
}
inline void ActorDirector_fn_fGetLayoutDepthRatio(OBJ_tdst_GameObject* director, float* out) {
    ActorDirector_fn_fGetLayoutDistanceRatio(director, out);
}
inline void ActorDirector_fn_fGetLayoutExtra(OBJ_tdst_GameObject* director, float* out) {
    ActorDirector_fn_fGetLayoutAngleOffset(director, out);
}
