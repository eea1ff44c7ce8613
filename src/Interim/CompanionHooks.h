#pragma once
// Interim stand-ins for the companion's procedures (and the handling of
// the messages she is sent) that compiled code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// ------------------------------------------------------------------ companion65
// Her skills: ladders, ledges, interactions, reactions to the player,
// combat, face and saved state. The tests set "started" answers.
// *out 1 when a ladder climb started.
void Nalith_fn_bUseLadder(OBJ_tdst_GameObject* companion, int32_t* out);
// *out 1 when a ledge descent started.
void Nalith_fn_bDescendLedge(OBJ_tdst_GameObject* companion, int32_t* out);
// *out 1 when she caught a ledge.
void Nalith_fn_bGrabLedge(OBJ_tdst_GameObject* companion, int32_t* out);
// *out 1 when an interaction started.
void Nalith_fn_bStartInteraction(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_UpdatePlayerProximity(OBJ_tdst_GameObject* companion);
void Nalith_fn_StepAside(OBJ_tdst_GameObject* companion);
// *out 1 when she may talk to the player within the distance (with line of
// sight from the eye height).
void Nalith_fn_bCanTalkToTarvo(OBJ_tdst_GameObject* companion, int32_t* out, float distance, float eye_height);
void Nalith_fn_JoinCombat(OBJ_tdst_GameObject* companion, int32_t action);
// *out the aim offset for the target (answers x, y, z; 0 by default).
void Nalith_fn_GetAimOffset(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, OBJ_tdst_GameObject* target);
void Nalith_fn_SetFaceAction(OBJ_tdst_GameObject* companion, int32_t action);
void Nalith_fn_StartTalkFace(OBJ_tdst_GameObject* companion, float seconds);
void Nalith_fn_SaveState(OBJ_tdst_GameObject* companion);
void Nalith_fn_RestoreState(OBJ_tdst_GameObject* companion);

// ------------------------------------------------------------------ flow64d
// Nalith->fn_bIsPlaceKept: *out 1 while she keeps her own place (answer).
void Nalith_fn_bIsPlaceKept(OBJ_tdst_GameObject* companion, int32_t* out);
