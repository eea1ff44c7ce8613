#pragma once
// The companion on the navigation grid: planning her path (up to 99 cells,
// the destination first), the ladder and gap tests of its steps, the
// per-frame step along it and the jump over a gap. Each takes her object
// first and runs on it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Plans from her cell to the destination's; without a grid under either
// end nothing is searched and she has no path.
void Nalith_fn_PlanPathTo(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* destination);
void Nalith_fn_bIsLadderStep(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_bIsNearGapStep(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_iSkipGapSteps(OBJ_tdst_GameObject* companion, int32_t* out, int32_t n);
// One frame of her walk along the path; `replan` asks for the spread
// re-planning (and makes a reached point plan again rather than advance).
void Nalith_fn_FollowPathStep(OBJ_tdst_GameObject* companion, int32_t replan);
void Nalith_fn_bJumpGap(OBJ_tdst_GameObject* companion, int32_t* out);
