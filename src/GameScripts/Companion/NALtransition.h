#pragma once
// The companion's orient-to-object transitions (steps of a target place,
// sight and banking reached over a time, kept relative to a moving support),
// the start of a fall or a jump, the return to walking and the stretching
// of an action item to a time. Procedures take her object first; the track
// runs on her track 1. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;
struct AI_Function;

void Nalith_fn_SetNbBhv_OrientToObjectTransitions(OBJ_tdst_GameObject* companion, int32_t n);
// `track`: the function put on track 2 after the last step (null for none).
void Nalith_fn_TransitionToBhv_OrientToObject(OBJ_tdst_GameObject* companion, int32_t step,
                                              const MATH_tdst_Vector* position, const MATH_tdst_Vector* sight,
                                              const MATH_tdst_Vector* banking, float time, int32_t start_action,
                                              int32_t fit, AI_Function* track, int32_t end_action);
void Nalith_fn_StartTransition(OBJ_tdst_GameObject* companion, int32_t stop_now, int32_t stop_each_frame);
int32_t Nalith_trk_Transition();
// w = -1: the action is set plainly; else with the transition (w, b1, b2).
void Nalith_fn_StartJumpOrFall(OBJ_tdst_GameObject* companion, int32_t action, int32_t jump, int32_t compute_jump,
                               int32_t w, int32_t b1, int32_t b2);
void Nalith_fn_BackToWalk(OBJ_tdst_GameObject* companion, int32_t action);
void Nalith_fn_SetActionDuration(OBJ_tdst_GameObject* companion, float seconds);
