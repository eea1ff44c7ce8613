#pragma once
// Where the camera goes: the step that carries it from where a change of
// view began to its destination (position, sight, up vector, field of
// view) while a progress value runs from 0 to 1, the destinations the step
// works out itself, the search for a free place among eight candidates
// around the filmed actor, the placement straight into the current zone,
// and the helpers that put the camera somewhere and keep its distance
// within bounds. Procedures of the Camera model: the camera object first,
// results through the last pointer; an object without the camera's
// variables is left alone and gets 0. Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr int32_t Camera_C_PlacementCandidates = 8;
// The ray slot of the step's blocked-view test.
constexpr int32_t Camera_C_StepRaySlot = 13;

// Moves the transition on by 2 x real frame time x rate (so it lasts
// 1 / (2 x rate) seconds) and places the camera on its way; *done 1 once
// the progress is 1.
void Camera_fn_bStepTransition(OBJ_tdst_GameObject* camera, float rate, int32_t* done);
// Tries candidate k (0-7) around the filmed actor on the zone's curve or
// the camera's own; with `store` the place and distance found are kept.
// *usable 1 when the candidate (moved in front of a blocker if it must) is
// free.
void Camera_fn_bTryPlacement(OBJ_tdst_GameObject* camera, int32_t candidate, int32_t own_curve, int32_t store,
                             int32_t* usable);
// fn_bTryPlacement, and with `force` the candidate that never fails: when
// its ray hits, it is pulled in front of the blocker however near that
// stands (*usable 1 in every case).
void Camera_TryPlacementCandidate(OBJ_tdst_GameObject* camera, int32_t candidate, int32_t own_curve, int32_t store,
                                  bool force, int32_t* usable);
// Places the camera at once at the first free candidate of the current
// zone; leaves it where it is (candidate index -1) when none is free.
void Camera_fn_PlaceInZone(OBJ_tdst_GameObject* camera);
// Sets a destination just behind the player's head; *placed 1 when there
// is a current zone.
void Camera_fn_bPlaceBehindPlayer(OBJ_tdst_GameObject* camera, int32_t* placed);
// Lowers the distance offset to hi; while the mode restarts or re-places,
// also raises it to lo (*clamped 1).
void Camera_fn_bClampDistanceOffset(OBJ_tdst_GameObject* camera, float lo, float hi, int32_t* clamped);
// Puts the camera object at a position (its collision's previous place
// too) and makes every ray slot due.
void Camera_fn_PlaceAt(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* position);
