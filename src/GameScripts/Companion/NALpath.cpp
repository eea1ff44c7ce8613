/*
 * Plans her route over the navigation grid, walks it point by point and starts the jump across a
 * gap. The search writes the points destination first, so the step index counts down towards 0,
 * and -1 means there is no point to walk to. Planning leaves the points, the step, the waypoint
 * and the arrival distance in her script variables, and the per-frame step reads them there, so a
 * path must be planned before it is followed. That step then ends the walk, plans again or moves
 * the index down.
 */
#include "GameScripts/Companion/NALpath.h"

#include <algorithm>

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALclimb.h"
#include "GameScripts/Companion/NALtransition.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"

using namespace nalith;

namespace {

constexpr int32_t kLadderA = 2;
constexpr int32_t kLadderB = 4;
constexpr int32_t kNearGap = 0x10;
constexpr int32_t kGapCell = 16;
constexpr int32_t kObjectContact = 128;

bool LadderPair(int32_t a, int32_t b) { return ((a & kLadderA) && (b & kLadderB)) || ((a & kLadderB) && (b & kLadderA)); }

// Points the search wrote, as far as the path holds them.
int32_t Planned() { return std::clamp(Int(Nalith_mi_PathLength), 0, Nalith_C_PathSize); }

// Compares the cell of the current step with the one after it on the way, which is s - 1 because
// the index counts down; step 0 has no next point and fails.
bool LadderStep() {
    const int32_t s = Int(Nalith_mi_PathStep);
    if (s <= 0 || s >= Nalith_C_PathSize) return false;
    return LadderPair(CellAt(PathPoint(s)), CellAt(PathPoint(s - 1)));
}

void PlanToGoal(OBJ_tdst_GameObject* goal) {
    const MATH_tdst_Vector p = Position(goal);
    Nalith_fn_PlanPathTo(Me(), &p);
}

// The step of -1 makes later calls of FollowPathStep just raise the arrived flag again, and the
// cleared NoPath keeps a finished walk apart from a failed search.
void EndWalk() {
    Int(Nalith_mi_Flags) |= Nalith_C_Flag_Arrived;
    Int(Nalith_mi_PathStep) = -1;
    Int(Nalith_mi_NoPath) = 0;
}

}  // namespace

void Nalith_fn_PlanPathTo(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* destination) {
    AI_ProcedureContext context(companion);
    if (!Mine() || !destination) return;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_GRIDGlobalASet_C(0);
    AI_EvalFunc_GRIDGlobalBSet_C(0);
    const MATH_tdst_Vector here = Position(me);
    Vec(Nalith_mv_PathStart) = CellCentre(here);
    Vec(Nalith_mv_Waypoint) = CellCentre(*destination);
    // The search stops the game when either end lies on no grid: without
    // both, there is simply no path.
    int32_t n = 0;
    if (OnGrid(here) && OnGrid(*destination)) {
        n = AI_EvalFunc_GRIDShortWay_C(me, &PathPoint(0), &Vec(Nalith_mv_PathStart), &Vec(Nalith_mv_Waypoint), 0, 2,
                                       99.0f, 99, Nalith_C_PathSize);
        n = std::min(n, Nalith_C_PathSize);
    }
    Int(Nalith_mi_PathLength) = n;
    // Must come before the waypoint is replaced by the first step below. The 2.0 is a squared
    // horizontal distance, about 1.41 units: while following, a path ending (1, 0.9) away from the
    // destination's cell centre gives 1.81, and she may stop 2.5 units short instead of 0.5.
    const MATH_tdst_Vector end = Sub(Vec(Nalith_mv_Waypoint), PathPoint(0));
    const bool near = (Int(Nalith_mi_Flags) & Nalith_C_Flag_Following) && end.x * end.x + end.y * end.y < 2.0f;
    Float(Nalith_mf_ArrivalDistance) = near ? 2.5f : 0.5f;
    if (n > 0) {
        Int(Nalith_mi_NoPath) = 0;
        if (n > 1) {
            // LadderStep reads the step variable, so it first holds the start cell for the test
            // and then the first point to walk to: with 5 points, cells 4 and 3 are tested and the
            // walk begins at 3.
            Int(Nalith_mi_PathStep) = n - 1;
            Int(Nalith_mi_LadderOnPath) = LadderStep() ? 1 : 0;
            Int(Nalith_mi_PathStep) = std::max(n - 2, 0);
            Vec(Nalith_mv_Waypoint) = PathPoint(Int(Nalith_mi_PathStep));
        }
    } else {
        Int(Nalith_mi_PathStep) = -1;
        Int(Nalith_mi_NoPath) = 1;
    }
}

void Nalith_fn_bIsLadderStep(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = Mine() && LadderStep() ? 1 : 0;
}

void Nalith_fn_bIsNearGapStep(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine()) return;
    const int32_t s = Int(Nalith_mi_PathStep);
    if (s <= 0 || s >= Nalith_C_PathSize) return;
    *out = (CellAt(PathPoint(s)) & kNearGap) || (CellAt(PathPoint(s - 1)) & kNearGap) ? 1 : 0;
}

// Goes down from n - 1 to the first cell whose value is not exactly 16, so a cell with that bit
// among others ends the gap too. With points 5 and 4 in the gap and 3 outside it, n = 6 gives 3;
// if all are gap cells the result is 0.
void Nalith_fn_iSkipGapSteps(OBJ_tdst_GameObject* companion, int32_t* out, int32_t n) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine()) return;
    for (int32_t i = std::min(n, Nalith_C_PathSize) - 1; i >= 0; --i) {
        if (CellAt(PathPoint(i)) != kGapCell) {
            *out = i;
            return;
        }
    }
}

void Nalith_fn_FollowPathStep(OBJ_tdst_GameObject* companion, int32_t replan) {
    AI_ProcedureContext context(companion);
    if (!Mine() || Int(Nalith_mi_NoPath)) return;
    OBJ_tdst_GameObject* me = Me();
    int32_t i = Int(Nalith_mi_PathStep);
    if (i == -1) {
        Int(Nalith_mi_Flags) |= Nalith_C_Flag_Arrived;
        return;
    }
    OBJ_tdst_GameObject* goal = AI_pst_KeptObject(&Ref(Nalith_mk_Destination));
    // An index past the planned points names nothing to walk to: the walk
    // ends as it does for a goal that has gone.
    if (!goal || i < 0 || i >= Planned()) {
        EndWalk();
        return;
    }
    const MATH_tdst_Vector& kept = Vec(Nalith_mv_Position);
    // Her height is replaced by that of the point she walks to, so the distance to that point is
    // purely horizontal. The distance to the goal still counts the height between the two points,
    // which keeps a goal on another level from passing as reached.
    const MATH_tdst_Vector p{kept.x, kept.y, PathPoint(i).z};
    if (Length(Sub(p, PathPoint(0))) < Float(Nalith_mf_ArrivalDistance)) {
        EndWalk();
        return;
    }
    const bool spread = AI_EvalFunc_AIFrameSlot11_C(me) && AI_EvalFunc_AIFrameSlot5_C(me);
    if ((replan && spread) || AI_EvalFunc_COLReportTest_C(me, kObjectContact)) {
        PlanToGoal(goal);
        return;
    }
    const float d = Length(Sub(p, PathPoint(i)));
    if (!((d < 1.0f && i > 0) || (d < 0.5f && i == 0))) return;
    bool ahead = false;
    if (i > 1) {
        const int32_t c0 = CellAt(PathPoint(i)), c1 = CellAt(PathPoint(i - 1)), c2 = CellAt(PathPoint(i - 2));
        int32_t started = 0;
        if ((c0 & kLadderA) && (c1 & kLadderB)) {
            Int(Nalith_mi_LadderOnPath) = 1;
            Nalith_fn_bUseLadder(me, &started);
        } else if (!(c0 & kLadderB)) {
            Int(Nalith_mi_LadderOnPath) = 0;
        } else if (c1 & kLadderA) {
            Int(Nalith_mi_LadderOnPath) = 1;
            Nalith_fn_bUseLadder(me, &started);
        } else {
            Int(Nalith_mi_LadderOnPath) = 0;
        }
        // Looks one pair further: when a ladder comes next the present path is kept, so that
        // following does not plan it anew just before she gets there.
        ahead = LadderPair(c1, c2);
    }
    if ((Int(Nalith_mi_Flags) & Nalith_C_Flag_Following) && !ahead) {
        PlanToGoal(goal);
        return;
    }
    --i;
    if (i < 0) {
        Int(Nalith_mi_PathStep) = -1;
        Int(Nalith_mi_NoPath) = 0;
    } else {
        Int(Nalith_mi_PathStep) = i;
        Vec(Nalith_mv_Waypoint) = PathPoint(i);
    }
}

// The result is 1 once the jump has begun; the exits further down leave the start, waypoint copy
// and direction already written.
void Nalith_fn_bJumpGap(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    const MATH_tdst_Vector here = Vec(Nalith_mv_Position);
    Vec(Nalith_mv_PathStart) = CellCentre(here);
    Vec(Nalith_mv_WaypointCopy) = Vec(Nalith_mv_Waypoint);
    Vec(Nalith_mv_Direction) = Normalised(Horizontal(Sub(Vec(Nalith_mv_Waypoint), here)));
    const int32_t s = Int(Nalith_mi_PathStep);
    if (s < 0 || s >= Nalith_C_PathSize || CellAt(PathPoint(s)) != kGapCell) return;
    int32_t n = 0;
    Nalith_fn_iSkipGapSteps(me, &n, s);
    const MATH_tdst_Vector beyond = PathPoint(n);
    Float(Nalith_mf_JumpLength) = Length({here.x - beyond.x, here.y - beyond.y, 0.0f - beyond.z});
    // The gap's edge: a line event near her feet.
    const MATH_tdst_Vector lo{-0.3f, -1.0f, -0.5f}, hi{0.3f, 1.0f, 0.5f};
    AI_EvalFunc_COLQueryBox_C(me, 0, &lo, &hi);
    const int32_t hit = AI_EvalFunc_COLQueryNearestGet_C(0, &here, 1, 0x43e00f);
    if (hit < 0) return;
    MATH_tdst_Vector edge{};
    AI_EvalFunc_COLQueryClosestPointGet_C(0, hit, &here, &edge);
    if (Length(Sub(edge, here)) > 0.75f) return;
    MATH_tdst_Vector w = Sub(CellCentre(beyond), here);
    w.z = 0.0f;
    // For w = (4, 3.5) the length is about 5.3, so y is dropped and she faces along x.
    if (Length(w) > 5.0f) {
        // A long jump runs along the grid axis.
        if (std::fabs(w.x) < std::fabs(w.y)) {
            w.x = 0.0f;
        } else {
            w.y = 0.0f;
        }
    }
    SetSightBanking(w, kUp);
    // The jump argument is 0, so she is detached from her support and runs the fall track, with
    // action 18 entered through a transition.
    Nalith_fn_StartJumpOrFall(me, 18, 0, 0, 17, 0, 2);
    float& length = Float(Nalith_mf_JumpLength);
    // The reference stores the clamped length back. Lengths of 3 to 5 units become a blend weight
    // of 0 to 1, so 4.2 gives 0.6.
    length = std::clamp(length, 3.0f, 5.0f);
    Float(Nalith_mf_JumpBlend) = (length - 3.0f) / 2.0f;
    AI_EvalFunc_ANIBlendChannelFlagsSet_C(me, 1, 1, 0);
    AI_EvalFunc_ANIBlendWeightSet_C(me, 1, Float(Nalith_mf_JumpBlend));
    AI_EvalFunc_ANIPoseRefresh_C(me);
    *out = 1;
}
