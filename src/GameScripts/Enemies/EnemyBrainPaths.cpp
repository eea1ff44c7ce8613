/*
 * Moves an enemy across the navigation grids. A plan searches from the enemy's position to the
 * destination, reduces the result to its corners and starts the walk, which counts mi_PathIndex
 * down to the destination at index 0; -1 means there is no path to walk. The enemy also marks the
 * cell it stands in and keeps that cell's former value, and a plan lifts this mark for the length
 * of its search. Where walking fails during the engagement, a teleport is requested instead.
 */
#include "GameScripts/Enemies/EnemyBrainPaths.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"

using namespace enemybrain;

namespace {

// The procedures below leave early unless the variables have the expected size, as they index the
// path array and fields inside that buffer.
bool BrainVars() { return HasVarsOfSize(EnemyBrain_C_VarBufferSize); }

enum : int { kEngage, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Function, EnemyBrain_C_Key_trk_Engage},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The mark is the same bit as kWall (32 is 0x20), so a cell held by an enemy passes the wall tests
// as a wall.
constexpr int32_t kMarked = 32;
constexpr int32_t kWall = 0x20;
// Tests must compare with the full mask: a cell of 0x08 has one of the two bits and does not
// count.
constexpr int32_t kSpecial = 0x18;  // both cost bits: cells the enemy may not cross
// Bounds the search result, the simplification and the kept index, so it must not exceed the
// length of the path array in the variables.
constexpr int32_t kPathSize = 100;

bool HasGrids() { return AI_EvalFunc_GRIDCountGet_C() > 0; }

// Grid questions only where a grid is loaded: without one the grid
// functions stop the game.
int32_t CellAt(const MATH_tdst_Vector& p) { return HasGrids() ? AI_EvalFunc_GRIDCellGet_C(&p) : 0; }
// Without grids a place is its own cell: positions are compared as they are.
MATH_tdst_Vector CellCentre(const MATH_tdst_Vector& p) {
    MATH_tdst_Vector c = p;
    if (HasGrids()) AI_EvalFunc_GRIDCellCenterSnap_C(&p, &c);
    return c;
}
bool OnGrid(const MATH_tdst_Vector& p) { return HasGrids() && AI_EvalFunc_GRIDIsInGrid_C(&p) != 0; }

MATH_tdst_Vector& PathPoint(int32_t i) { return Elem<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, i); }

bool Equal(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return AI_VecEqual(&a, &b) != 0; }

// The engagement track runs on track 2.
bool Engaging() {
    // Refreshes the cache itself, so callers need no step before it. It does read the current
    // instance, so the enemy's context must be open.
    AI_ProcedureRefresh(g_refs, g_stamp);
    AI_Function* engage = ModelFunction(g_refs.aul_Values[kEngage]);
    return engage && AI_gpst_CurrentInstance->apst_Tracks[2] == engage;
}

}  // namespace

// Writes the mark without saving what was there, so mi_SavedCell must already hold the cell's
// former value.
void EnemyBrain_fn_MarkGridCell(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    if (Int(EnemyBrain_mi_HoldsGridCell) && Int(EnemyBrain_mi_GridMarking) && HasGrids())
        AI_EvalFunc_GRIDCellSet_C(&Vec(EnemyBrain_mv_HeldCell), kMarked);
}

void EnemyBrain_fn_ReleaseGridCell(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    if (Int(EnemyBrain_mi_HoldsGridCell) && Int(EnemyBrain_mi_GridMarking) && HasGrids())
        AI_EvalFunc_GRIDCellSet_C(&Vec(EnemyBrain_mv_HeldCell), Int(EnemyBrain_mi_SavedCell));
}

// Keeps the held cell in step with the enemy's position and does nothing while the enemy stays
// within one cell.
void EnemyBrain_fn_UpdateHeldGridCell(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !Int(EnemyBrain_mi_GridMarking) || !HasGrids()) return;
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    const MATH_tdst_Vector centre = CellCentre(here);
    if (Equal(centre, Vec(EnemyBrain_mv_HeldCell))) return;
    // The old cell is restored before the new one is read and marked, while mv_HeldCell and
    // mi_SavedCell still describe it.
    if (Int(EnemyBrain_mi_HoldsGridCell))
        AI_EvalFunc_GRIDCellSet_C(&Vec(EnemyBrain_mv_HeldCell), Int(EnemyBrain_mi_SavedCell));
    // A cell that is already a wall (or another enemy's) is not taken: its
    // value would come back as ours.
    const int32_t c = AI_EvalFunc_GRIDCellGet_C(&here);
    if (c & kWall) {
        Int(EnemyBrain_mi_HoldsGridCell) = 0;
    } else {
        AI_EvalFunc_GRIDCellSet_C(&here, kMarked);
        Int(EnemyBrain_mi_SavedCell) = c;
        Int(EnemyBrain_mi_HoldsGridCell) = 1;
    }
    // Stored even when the cell was not taken. The comparison above then ends the later calls
    // until the enemy changes cell, and with mi_HoldsGridCell at 0 neither marking nor releasing
    // writes to the wall.
    Vec(EnemyBrain_mv_HeldCell) = CellCentre(here);
}

// Fills the path and points the enemy at its first waypoint. There are three results: a simplified
// grid path, a single point straight at the destination, or no path with the index at -1.
void EnemyBrain_fn_PlanPath(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* destination) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !destination) return;
    const MATH_tdst_Vector to = *destination;
    if (IsNull(to)) AI_DiagError("Not a Valid Position to check");
    // An airborne enemy needs no grid: its path is the one point of the destination.
    if (Int(EnemyBrain_mi_Airborne)) {
        if (IsNull(to)) AI_DiagError("AI Error: Bad Path Destination");
        PathPoint(0) = to;
        Int(EnemyBrain_mi_PathIndex) = 0;
        return;
    }
    const MATH_tdst_Vector from = Vec(EnemyBrain_mv_Position);
    // The search needs a grid under both ends; without one the path stays.
    if (!OnGrid(to) || !OnGrid(from)) return;
    const MATH_tdst_Vector a = CellCentre(from);
    const MATH_tdst_Vector b = CellCentre(to);
    if (Equal(a, b)) return;

    // One search at a time: the others plan only while the director is idle.
    ActorDirector_fn_SetBusy(ebd::Director());
    AI_EvalFunc_GRIDGlobalASet_C(0);
    AI_EvalFunc_GRIDGlobalBSet_C(0);
    // The enemy's own mark would read as a wall at the start of the search. From here on the
    // function must not return early, or the cell would stay unmarked; MarkGridCell at the end
    // puts the mark back.
    EnemyBrain_fn_ReleaseGridCell(enemy);
    MATH_tdst_Vector* path = &PathPoint(0);
    const int32_t n = AI_EvalFunc_GRIDShortWay_C(enemy, path, &from, &to, 0, 1, 30.0f, 50, kPathSize);

    int32_t& index = Int(EnemyBrain_mi_PathIndex);
    int32_t e = 0;
    bool short_path = true;
    // A null first point means the search left no position, so the destination's cell centre
    // becomes a path of one point.
    if (IsNull(path[0])) {
        path[0] = b;
        e = 1;
    } else if (n >= 2) {
        int32_t k = 0;
        EnemyBrain_fn_SimplifyPath(enemy, &k, std::min(n, kPathSize));
        if (IsNull(path[0])) AI_DiagError("AI Error: Bad Path");
        // k is the index of the last kept point, the one at the enemy's end, so the walk starts
        // one before it: with k = 3 it starts at point 2, with k = 1 it goes straight to the
        // destination at 0.
        index = k > 0 ? std::min(k - 1, kPathSize - 1) : k == 0 ? 0 : -1;
        short_path = false;
    } else {
        // A negative count is a failed search like one of fewer than 2.
        e = n;
    }
    if (short_path) {
        index = -1;
        // Within 2.0 between cell centres only the one-point path is walked; other results give up
        // with -1. Written as "not greater", the test also counts a NaN distance as near.
        if (!(Length(Sub(a, b)) > 2.0f)) {
            index = e == 1 ? 0 : -1;
        } else {
            // Too far to give up: go straight, and from the engagement ask
            // to be taken there.
            index = 0;
            path[0] = b;
            if (Engaging()) {
                if (IsNull(b)) AI_DiagError("AI Error: Bad Path Destination. We Can be Out of Range of the search");
                EnemyBrain_fn_RequestTeleport(enemy);
            }
            if (CellAt(path[0]) == kMarked) AI_DiagError("AI Error: No Path Available to destination");
        }
    }
    // The first waypoint's cell value is recorded and the enemy turned to it at once, without
    // waiting for the next update.
    if (index != -1) {
        if (CellAt(path[0]) == kMarked) AI_DiagError("AI Error: No Path Available to destination");
        Int(EnemyBrain_mi_WaypointCell) = CellAt(path[index]);
        EnemyBrain_fn_FollowPath(enemy);
    }
    EnemyBrain_fn_MarkGridCell(enemy);
}

// Drops points along straight runs, in place. The points (0,0), (1,0), (2,0), (2,1), (2,2) become
// (0,0), (2,0), (2,2), and *out is 2. Writing over the array while reading it works because k
// stays below i.
void EnemyBrain_fn_SimplifyPath(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t count) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!BrainVars() || count <= 1) return;
    const int32_t n = std::min(count, kPathSize);
    MATH_tdst_Vector* p = &PathPoint(0);
    // A zero-length step keeps the previous direction: no NaN reaches the
    // corner test.
    auto step = [&](int32_t i, const MATH_tdst_Vector& previous) {
        const MATH_tdst_Vector d = Sub(p[i], p[i - 1]);
        return IsNull(d) ? previous : Normalised(d);
    };
    MATH_tdst_Vector d = step(1, {0.0f, 0.0f, 0.0f});
    MATH_tdst_Vector c{0.0f, 0.0f, 0.0f};
    int32_t k = 1;
    const int32_t last = n - 1;
    // With two or three points the loop has nothing to do and just the two ends are kept.
    if (last > 2) {
        for (int32_t i = 2; i <= last - 1; ++i) {
            const MATH_tdst_Vector e = step(i, d);
            MATH_tdst_Vector x{};
            MATH_CrossProduct(&x, &d, &e);
            // Compares the cross product of neighbouring steps with the one before. It is zero on
            // a straight run and changes at a corner; it changes back on the next straight step,
            // so the point after a corner is kept too.
            const bool turned = x.x != c.x || x.y != c.y || x.z != c.z;
            // A cell with both cost bits also keeps the point before it, even on a straight run.
            if (turned || (CellAt(p[i]) & kSpecial) == kSpecial) p[k++] = p[i - 1];
            d = e;
            c = x;
        }
    }
    p[k] = p[last];
    *out = k;
}

// Advances at most one waypoint per call, then faces the enemy to the waypoint at the index. Once
// point 0 is reached the index becomes -1 and the movement flag is cleared.
void EnemyBrain_fn_FollowPath(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    int32_t& index = Int(EnemyBrain_mi_PathIndex);
    if (index == -1) {
        Int(EnemyBrain_mi_Moving) = 0;
        return;
    }
    // A kept index is never walked past the path's positions.
    index = std::clamp(index, -1, kPathSize - 1);
    if (index < 0) {
        Int(EnemyBrain_mi_Moving) = 0;
        return;
    }
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(enemy, &speed);
    // The distance at which a waypoint counts as reached: 0.35 for a slow enemy, 0.5 for a faster
    // one.
    float tolerance = Length(speed) < 0.75f ? 0.35f : 0.5f;
    int32_t blocked = 0;
    EnemyBrain_fn_bIsCellBlocked(enemy, &blocked);
    if (blocked) {
        tolerance = 0.35f;
        const MATH_tdst_Vector into = Scale(Vec(EnemyBrain_mv_ContactNormal), -1.0f);
        // 0.965926 is the cosine of 15 degrees. If the enemy touched something at this very time
        // and faces it within that angle, the waypoint counts as reached from 1.5 away, so the
        // enemy does not keep pushing against the obstacle.
        if (Float(EnemyBrain_mf_ContactTime) == Now() && Dot(into, Vec(EnemyBrain_mv_Facing)) > 0.965926f)
            tolerance = 1.5f;
        int32_t busy = 0;
        EnemyBrain_fn_bIsTeleportBusy(enemy, &busy);
        if (Engaging() && !busy) {
            const int32_t i = index;
            // Looks at the current waypoint and the two after it; indices below 0 give 0. Two
            // neighbours in a row with both cost bits mean the way leads through cells the enemy
            // may not cross. At index 1, points 0 and 1 must both have them.
            auto masked = [&](int32_t j) { return j < 0 ? 0 : CellAt(PathPoint(j)) & kSpecial; };
            const int32_t c0 = masked(i - 2), c1 = masked(i - 1), c2 = masked(i);
            if ((c0 == kSpecial && c1 == kSpecial) || (c1 == kSpecial && c2 == kSpecial)) {
                AI_DiagError("AI DEBUG: Request a Teleport since we are going to our original spot, but cant");
                EnemyBrain_fn_RequestTeleport(enemy);
            }
        }
    }
    const MATH_tdst_Vector& point = PathPoint(index);
    // Takes the waypoint's own height, so a difference in z does not keep it from being reached.
    const MATH_tdst_Vector at{Vec(EnemyBrain_mv_Position).x, Vec(EnemyBrain_mv_Position).y, point.z};
    if (AI_EvalFunc_MATHVecEqual_C(&at, &point, tolerance)) {
        --index;
        if (index < 0) {
            Int(EnemyBrain_mi_Moving) = 0;
            return;
        }
        // Recorded again because the index now names another waypoint.
        Int(EnemyBrain_mi_WaypointCell) = CellAt(PathPoint(index));
    }
    const MATH_tdst_Vector next = PathPoint(index);
    EnemyBrain_fn_FacePoint(enemy, &next);
}

// Compares cell centres, so standing anywhere in the destination's cell is enough. Without a grid
// the positions themselves must lie within 0.5. A missing path also gives 1, so callers do not
// wait for a walk that is not happening.
void EnemyBrain_fn_bReachedDestination(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 1;
    if (!BrainVars() || Int(EnemyBrain_mi_PathIndex) == -1) return;
    const MATH_tdst_Vector a = CellCentre(Vec(EnemyBrain_mv_Position));
    const MATH_tdst_Vector b = CellCentre(PathPoint(0));
    *out = AI_EvalFunc_MATHVecEqual_C(&a, &b, 0.5f) ? 1 : 0;
}

// Gives 0 only when bit 1 of the move flags asks for a path and the destination point is null or
// the index is -1.
void EnemyBrain_fn_bHasUsablePath(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 1;
    if (!BrainVars()) return;
    if ((Int(EnemyBrain_mi_MoveFlags) & 2) && (IsNull(PathPoint(0)) || Int(EnemyBrain_mi_PathIndex) == -1)) *out = 0;
}

void EnemyBrain_fn_bHasPath(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 1;
    if (!BrainVars()) return;
    if ((Int(EnemyBrain_mi_ApproachFlags) & 2) && Int(EnemyBrain_mi_PathIndex) == -1) *out = 0;
}

// Neighbouring cells count with any value but 0, the enemy's own cell only as a wall or with both
// cost bits: 0x08 in front blocks, 0x08 underfoot does not.
void EnemyBrain_fn_bIsCellBlocked(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!BrainVars()) return;
    const int32_t here = Int(EnemyBrain_mi_CellHere);
    *out = Int(EnemyBrain_mi_CellFront) != 0 || Int(EnemyBrain_mi_CellLeft) != 0 || (here & kWall) ||
                   (here & kSpecial) == kSpecial || Int(EnemyBrain_mi_CellRight) != 0 ||
                   Int(EnemyBrain_mi_CellBack) != 0
               ? 1
               : 0;
}

// Accepted only while the enemy is active, no cinematic runs and the body state is 2. A repeated
// request keeps the time of the first.
void EnemyBrain_fn_RequestTeleport(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    if (Int(EnemyBrain_mi_Active) && !ebd::CinematicRuns() && Int(EnemyBrain_mi_BodyState) == 2 &&
        Int(EnemyBrain_mi_TeleportRequested) == 0) {
        Float(EnemyBrain_mf_TeleportRequestTime) = Now();
        Int(EnemyBrain_mi_TeleportRequested) = 1;
    }
}

// The request is withdrawn in every body state, but its time is reset only in state 2.
void EnemyBrain_fn_ClearTeleportRequest(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    if (Int(EnemyBrain_mi_BodyState) == 2) Float(EnemyBrain_mf_TeleportRequestTime) = 0.0f;
    Int(EnemyBrain_mi_TeleportRequested) = 0;
}

// Any body state other than 2, or an action priority of 80, counts as busy even without a request.
void EnemyBrain_fn_bIsTeleportBusy(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!BrainVars()) return;
    *out = Int(EnemyBrain_mi_TeleportRequested) != 0 || Int(EnemyBrain_mi_BodyState) != 2 ||
                   Int(EnemyBrain_mi_ActionPriority) == 80
               ? 1
               : 0;
}
