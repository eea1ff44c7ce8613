#pragma once
// Interim stand-ins for the hero's own procedures and tracks that later issues
// build: a procedure answers "nothing started" (0), a track hands the
// hero back to movement, so that the game never sticks on one.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). Each goes when its procedure is built.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ---- hero procedures, built elsewhere, that the
// pad, state and stick-and-powers units call
struct MATH_tdst_Vector;
void Tarvo_fn_ResetOverlay(OBJ_tdst_GameObject* o);

// ----------------------------------------------------------------
// Hero procedures of later issues that the transitions, orienting and idle
// code calls.
// Tarvo->fn_ResetAttackChain: the attack chain.
void Tarvo_fn_ResetAttackChain(OBJ_tdst_GameObject* hero);

// ------------------------------------------------------------------
// The hero's procedures the camera's shared procedures call.
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
// Tarvo->fn_GetCameraPoint: the point the hero's script keeps for the
// camera; answers the three components a test set, else (0, 0, 0).
void Tarvo_fn_GetCameraPoint(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// Tarvo->fn_SetVisible: the hero's own show (1) or hide (0).
void Tarvo_fn_SetVisible(OBJ_tdst_GameObject* o, int32_t show);

// ------------------------------------------------------------------
// The hero's procedures that the movement, set-up and upkeep tracks call and
// that other units build.
struct AI_Function;

void Tarvo_fn_SetAccessoryLevel(OBJ_tdst_GameObject* o, int32_t level);

// ------------------------------------------------------------------ hero55loco
// Hero procedures of later issues that the air unit calls.
// Tarvo->fn_oFindPoleToGrab: *pole the pole the falling hero can catch (null
// none).
void Tarvo_fn_oFindPoleToGrab(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** pole);
// Landing tests; each *acted 1 when it took the hero over.
void Tarvo_fn_bBounceOffSurface(OBJ_tdst_GameObject* o, int32_t* acted);
void Tarvo_fn_bSlipOffOnLanding(OBJ_tdst_GameObject* o, int32_t* acted);
void Tarvo_fn_bFallOffUnstableSupport(OBJ_tdst_GameObject* o, int32_t* acted, int32_t mode);
void Tarvo_fn_bIsOnSlideSurface(OBJ_tdst_GameObject* o, int32_t* acted);
