#pragma once
// Orienting the hero to an object: one or two timed steps that move and
// turn him to a position, sight and banking each (relative to a moving
// father when he has one), with a start and an end action per step, and
// then hand track 2 to a stored track. The steps are filled by
// Tarvo_fn_SetNbBhv_OrientToObjectTransitions and
// Tarvo_fn_TransitionToBhv_OrientToObject and started by
// Tarvo_fn_StartOrientToObject; Tarvo_trk_OrientToObject runs them. Also
// the end of a scripted walk to an object, and two helpers of the steps.
// Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIstruct.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Number of steps, 1 or 2 (another count is run as the nearest of them);
// the current step becomes 0.
void Tarvo_fn_SetNbBhv_OrientToObjectTransitions(OBJ_tdst_GameObject* hero, int32_t count);

// Stores step `index` (0 or 1; another index stores nothing): target
// position (100000 in each coordinate: none; kept relative to the hero's
// father when he has one), sight and banking (100000: none), duration,
// start action (-2 none), whether the action's speed fits the duration,
// the track put on track 2 after the last step, and the end action (-2
// none, -1 the movement action of the stick).
void Tarvo_fn_TransitionToBhv_OrientToObject(OBJ_tdst_GameObject* hero, int32_t index,
                                             const MATH_tdst_Vector* position, const MATH_tdst_Vector* sight,
                                             const MATH_tdst_Vector* banking, float duration, int32_t action,
                                             int32_t fit, AI_Function* end_track, int32_t end_action);

// Starts the current step: stamps its start, keeps where the hero stands
// and faces, plays its start action; stop 1 stops him now, hold keeps his
// speed at zero through the steps. Track 2 runs the orient track.
void Tarvo_fn_StartOrientToObject(OBJ_tdst_GameObject* hero, int32_t stop, int32_t hold);

// Sets animation layer `layer`'s frequency so that the current item of the
// current action lasts the duration; 255 at most (also for a duration at or
// below 0).
void Tarvo_fn_FitActionToDuration(OBJ_tdst_GameObject* hero, int32_t layer, float duration);

// While item 0 of the current action plays: moves the hero towards the
// first step's target at the rate (per second), in x and y, and in z too
// during action 405.
void Tarvo_fn_PullToAnchor(OBJ_tdst_GameObject* hero, float rate);

// Track functions (entries 361 and 414).
int32_t Tarvo_trk_OrientToObject();
int32_t Tarvo_trk_WalkToEnd();
