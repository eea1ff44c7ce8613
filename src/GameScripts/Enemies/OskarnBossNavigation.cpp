// The boss drone's way to the player over the navigation grid: the search,
// the thinning of its cells into waypoints that see each other, the walk
// along them and the two watchdogs that make it search again.

#include <algorithm>

#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"

using namespace oskarnboss;

namespace {

constexpr int32_t kN = Oskarn_Boss_C_PathSize;
constexpr int32_t kWallCell = 32;
constexpr int32_t kOwnCellMark = 254;
constexpr float kFar = 1.0e9f;

// Bits of mi_PathFlags. The search sets the first two, which may be set together; the walk sets
// kFaceWaypoint when it moves on to the next waypoint.
enum : int32_t { kStraight = 1, kTargetOnWall = 2, kFaceWaypoint = 4 };

bool HasGrids() { return AI_EvalFunc_GRIDCountGet_C() > 0; }
int32_t Clamped(int32_t i) { return std::clamp(i, 0, kN - 1); }
// The index is clamped, so Point(-1) is Point(0) and Point(60) is Point(49). A wrong index stays
// inside the array but silently reads or changes another element.
MATH_tdst_Vector& Point(int32_t i) { return Elem<MATH_tdst_Vector>(Oskarn_Boss_mav_Path_Data, Clamped(i)); }
int32_t& Keep(int32_t i) { return Elem<int32_t>(Oskarn_Boss_mai_PathKeep_Data, Clamped(i)); }

// The points with a keep flag move to the front, in order; all flags are
// cleared. The answer is how many were kept.
int32_t Compact(int32_t n) {
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        // m never exceeds i, so the copy within the same array can't overwrite a point that is
        // still to be read. Keep flags 1, 0, 1 put point 2 into place 1 and return 2.
        if (Keep(i)) Point(m++) = Point(i);
        Keep(i) = 0;
    }
    return m;
}

// Turns the procedure's answer into a bool. A hit on the ignored object counts as clear; with
// null, no hit is excused.
bool LineClear(OBJ_tdst_GameObject* d, const MATH_tdst_Vector& a, const MATH_tdst_Vector& b,
               OBJ_tdst_GameObject* ignored) {
    int32_t clear = 0;
    Oskarn_Boss_fn_bLineClear(d, &clear, &a, &b, ignored);
    return clear != 0;
}

}  // namespace

// Runs one phase per call and keeps its place in the variable block: 1 and 2 prepare, 3 searches,
// 4 walks, 5 turns the drone, and 6 reports the end to the drone itself. Even a direct line passes
// through phase 4, with a single waypoint.
int32_t Oskarn_Boss_trk_NavToTarget() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    int32_t& phase = Phase();
    switch (phase) {
        case 1:
            Oskarn_Boss_fn_EnableReactions(o);
            Int(Oskarn_Boss_mi_ActionKind) = 32;
            phase = 2;
            break;
        case 2: {
            MATH_tdst_Vector destination{};
            Oskarn_Boss_fn_vGetNavDestination(o, &destination);
            Vec(Oskarn_Boss_mv_NavDestination) = destination;
            phase = 3;
            break;
        }
        case 3: {
            const MATH_tdst_Vector destination = Vec(Oskarn_Boss_mv_NavDestination);
            int32_t r = 0;
            Oskarn_Boss_fn_iFindPath(o, &r, &destination);
            Int(Oskarn_Boss_mi_PathResult) = r;
            if (r == -100) {
                // No way: next frame, a point 1.5 short of the target on the straight line.
                const MATH_tdst_Vector pos = Vec(Oskarn_Boss_mv_Pos);
                const MATH_tdst_Vector to = Sub(Vec(Oskarn_Boss_mv_TargetPos), pos);
                Vec(Oskarn_Boss_mv_NavDestination) = Add(pos, ScaledTo(to, Length(to) - 1.5f));
            } else if (r < 1) {
                phase = 5;
            } else {
                // The path is stored with its target end at 0, so the walk begins at the highest
                // index: three waypoints start it at 2.
                Int(Oskarn_Boss_mi_WaypointIndex) = Clamped(r - 1);
                Int(Oskarn_Boss_mb_PathActive) = 1;
                Oskarn_Boss_fn_StartLeg(o);
                phase = 4;
            }
            break;
        }
        case 4: {
            int32_t& flags = Int(Oskarn_Boss_mi_PathFlags);
            int32_t done = 0;
            // Turning comes first: until the drone faces the new waypoint, no distance is
            // measured. Then all flags are dropped, and the next call picks the kind of walk by
            // index.
            if (flags & kFaceWaypoint) {
                const MATH_tdst_Vector p = Point(Int(Oskarn_Boss_mi_WaypointIndex));
                int32_t faced = 0;
                Oskarn_Boss_fn_bFaceNow(o, &faced, &p);
                if (faced) flags = 0;
            } else if (flags & kTargetOnWall) {
                Oskarn_Boss_fn_bFollowPath(o, &done);
            } else if ((flags & kStraight) ||
                       (Int(Oskarn_Boss_mb_PathActive) && Int(Oskarn_Boss_mi_WaypointIndex) == 0)) {
                // The last leg steers by the target itself rather than the stored point, and ends
                // closer than 4 units, 16 being a squared distance.
                Oskarn_Boss_fn_bApproachTarget(o, &done, 16.0f);
            } else {
                Oskarn_Boss_fn_bFollowPath(o, &done);
            }
            if (done) {
                Int(Oskarn_Boss_mb_PathActive) = 0;
                phase = 5;
            }
            break;
        }
        case 5: {
            const MATH_tdst_Vector target = Vec(Oskarn_Boss_mv_TargetPos);
            const MATH_tdst_Vector pos = Vec(Oskarn_Boss_mv_Pos);
            Oskarn_Boss_fn_FaceFromTo(o, o, &target, &pos);
            phase = 6;
            break;
        }
        case 6: SendSelf(o, Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone); break;
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}

// Answers with the number of waypoints in mav_Path, or a value below 1. It tries the direct line
// first and turns to the grid when that is blocked; -100 also stands for a missing variable block
// or destination.
void Oskarn_Boss_fn_iFindPath(OBJ_tdst_GameObject* drone, int32_t* out, const MATH_tdst_Vector* destination) {
    AI_ProcedureContext context(drone);
    *out = -100;
    if (!DroneVars() || !destination) return;
    const MATH_tdst_Vector p = *destination;
    const MATH_tdst_Vector target = Vec(Oskarn_Boss_mv_TargetPos);
    const MATH_tdst_Vector pos = Vec(Oskarn_Boss_mv_Pos);
    int32_t& flags = Int(Oskarn_Boss_mi_PathFlags);
    flags = 0;
    OBJ_tdst_GameObject* ignored = nullptr;
    // When the destination is the target's own place, within 0.5, the target would block the line
    // to itself, so hits on it are ignored.
    if (AI_EvalFunc_MATHVecEqual_C(&p, &target, 0.5f)) {
        ignored = Resolved(Ref(Oskarn_Boss_mo_Target));
        if (ignored && HasGrids() && AI_EvalFunc_GRIDCellGet_C(&p) == kWallCell) flags |= kTargetOnWall;
    }
    if (LineClear(drone, pos, p, ignored)) {
        Point(0) = p;
        flags |= kStraight;
        *out = 1;
        return;
    }
    AI_EvalFunc_GRIDGlobalASet_C(0);
    AI_EvalFunc_GRIDGlobalBSet_C(0);
    // Without a grid there is no way to search: nothing is found.
    if (!HasGrids()) return;
    Oskarn_Boss_fn_ClearPath(drone);
    Oskarn_Boss_fn_MarkOwnCell(drone);
    const int32_t n = AI_EvalFunc_GRIDShortWay_C(drone, &Point(0), &pos, &target, 0, 2, 30.0f, kN, kN);
    // Restores the cell before the result is looked at, so no branch below can leave the mark
    // behind. mv_Pos must not change between the two calls, or another cell would be written.
    Oskarn_Boss_fn_UnmarkOwnCell(drone);
    if (n == 0) {
        *out = -100;
    } else if (n == 1) {
        *out = -1;
    } else if (n >= 2) {
        int32_t kept = 0;
        Oskarn_Boss_fn_iSmoothPath(drone, &kept, std::min(n, kN), ignored);
        *out = kept;
    } else {
        AI_DiagError("AI Error: GRID_ShortWay returned a NEGATIVE value!!!   WTF!");
        // Taken as a search that found only the start cell: never a waypoint index.
        *out = -1;
    }
}

// Thins the cells in two passes, moving those kept to the front of the array after each. The first
// keeps the start of each straight run: (0,0), (1,0), (2,0), (2,1), (2,2) gives (0,0) and (2,0).
// It never marks the last cell, on the drone's side, and relies on ClearPath having zeroed the
// flags. The second pass drops corners that can be skipped by sight.
void Oskarn_Boss_fn_iSmoothPath(OBJ_tdst_GameObject* drone, int32_t* out, int32_t count,
                                OBJ_tdst_GameObject* ignored) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars()) return;
    const int32_t n = std::clamp(count, 0, kN);
    auto code = [&](int32_t a, int32_t b) {
        int32_t c = 0;
        Oskarn_Boss_fn_iStepDirection(drone, &c, a, b);
        return c;
    };
    // Straight runs keep only their first point.
    int32_t i = 0;
    bool ended = false;
    while (!ended && i < n - 1) {
        const int32_t run = code(i, i + 1);
        Keep(i) = 1;
        bool moved = false;
        for (int32_t j = i + 2; j <= n - 1; ++j) {
            if (code(j - 1, j) == run) {
                Keep(j - 1) = 0;
                if (j == n - 1) {
                    ended = true;
                    break;
                }
            } else {
                i = j - 1;
                moved = true;
                break;
            }
        }
        if (!ended && !moved) ++i;
    }
    const int32_t m = Compact(n);
    if (m < 3) {
        *out = m;
        return;
    }
    // Of the corners, only those that see the next kept one stay.
    int32_t l = 0;
    // Jumps from each kept corner to the one the visibility search gives for it. At the last
    // corner the search answers -1, and the step by one ends the loop.
    while (l < m) {
        int32_t v = -1;
        Oskarn_Boss_fn_iFurthestVisible(drone, &v, l, m, ignored);
        if (v > l) {
            Keep(v) = 1;
            l = v;
        } else {
            ++l;
        }
    }
    // The loop marks only corners after the first, so the target end has to be kept here.
    Keep(0) = 1;
    *out = Compact(m);
}

void Oskarn_Boss_fn_iFurthestVisible(OBJ_tdst_GameObject* drone, int32_t* out, int32_t from, int32_t count,
                                     OBJ_tdst_GameObject* ignored) {
    Oskarn_Boss_fn_iSearchVisible(drone, out, from, std::min(count, kN), ignored, -1, from);
}

// Halves the range by recursion: a clear line moves it past e with e as the best so far, a blocked
// one moves it below e. With from 0 and five points it tests 2, then 4 if 2 was clear, then 3 if 4
// was blocked. Points beyond a blocked middle are left untested.
void Oskarn_Boss_fn_iSearchVisible(OBJ_tdst_GameObject* drone, int32_t* out, int32_t low, int32_t high,
                                   OBJ_tdst_GameObject* ignored, int32_t best, int32_t from) {
    AI_ProcedureContext context(drone);
    *out = -1;
    if (!DroneVars()) return;
    high = std::min(high, kN);
    const int32_t e = (low + high) / 2;
    if (e == from) return;
    if (e >= high || e < 0 || from < 0 || from >= kN) {
        *out = best;
        return;
    }
    if (LineClear(drone, Point(from), Point(e), ignored)) {
        Oskarn_Boss_fn_iSearchVisible(drone, out, e + 1, high, ignored, e, from);
    } else if (e == from + 1) {
        *out = e;  // a neighbouring point always counts as reachable
    } else if (e > low) {
        Oskarn_Boss_fn_iSearchVisible(drone, out, low, e, ignored, best, from);
    } else {
        *out = best;
    }
}

// Gives steps that run the same way the same code: 1 for equal x, 0 for equal y, 2 to 5 for the
// diagonals. It holds no slope, so (1,1) and (2,1) both give 3; for neighbouring cells that is
// enough.
void Oskarn_Boss_fn_iStepDirection(OBJ_tdst_GameObject* drone, int32_t* out, int32_t a, int32_t b) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars()) return;
    const MATH_tdst_Vector pa = Point(a), pb = Point(b);
    if (AI_EvalFunc_MATHIsZero_C(pa.x - pb.x)) {
        *out = 1;
    } else if (AI_EvalFunc_MATHIsZero_C(pa.y - pb.y)) {
        *out = 0;
    } else if (pa.x < pb.x) {
        *out = pa.y < pb.y ? 3 : 2;
    } else {
        *out = pa.y < pb.y ? 5 : 4;
    }
}

void Oskarn_Boss_fn_bLineClear(OBJ_tdst_GameObject* drone, int32_t* out, const MATH_tdst_Vector* a,
                               const MATH_tdst_Vector* b, OBJ_tdst_GameObject* ignored) {
    AI_ProcedureContext context(drone);
    const MATH_tdst_Vector ab = Sub(*b, *a);
    // (B - A) x (0, 0, 1): the side offset of the two parallel rays.
    const MATH_tdst_Vector s = ScaledTo({ab.y, -ab.x, 0.0f}, 0.5f);
    OBJ_tdst_GameObject* hit1 = nullptr;
    OBJ_tdst_GameObject* hit2 = nullptr;
    const MATH_tdst_Vector a1 = Add(*a, s), b1 = Add(*b, s);
    // The second ray runs back from b to a on the other side. From (0,0) to (4,0) the rays lie at
    // y = -0.5 and y = 0.5, the edges of a strip one unit wide.
    const MATH_tdst_Vector a2 = Sub(*b, s), b2 = Sub(*a, s);
    Oskarn_Boss_fn_oRayHitBetween(drone, &hit1, &a1, &b1, 0.25f);
    Oskarn_Boss_fn_oRayHitBetween(drone, &hit2, &a2, &b2, 0.25f);
    *out = (!hit1 || hit1 == ignored) && (!hit2 || hit2 == ignored) ? 1 : 0;
}

void Oskarn_Boss_fn_ClearPath(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    for (int32_t i = 0; i < kN; ++i) {
        Point(i) = {0.0f, 0.0f, 0.0f};
        Keep(i) = 0;
    }
}

// Must be paired with UnmarkOwnCell: a second call in between would save the mark in place of the
// cell's own value.
void Oskarn_Boss_fn_MarkOwnCell(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars() || !HasGrids()) return;
    const MATH_tdst_Vector pos = Vec(Oskarn_Boss_mv_Pos);
    // The cell's value comes back after the search: it may be a wall or a
    // mark that other models read.
    Int(Oskarn_Boss_mi_OwnCellValue) = AI_EvalFunc_GRIDCellGet_C(&pos);
    AI_EvalFunc_GRIDCellWrite_C(&pos, kOwnCellMark);
}

void Oskarn_Boss_fn_UnmarkOwnCell(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars() || !HasGrids()) return;
    const MATH_tdst_Vector pos = Vec(Oskarn_Boss_mv_Pos);
    const int32_t now = AI_EvalFunc_GRIDCellGet_C(&pos);
    const int32_t before = Int(Oskarn_Boss_mi_OwnCellValue);
    if (now != before) AI_EvalFunc_GRIDCellWrite_C(&pos, before - now);
}

void Oskarn_Boss_fn_StartLeg(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    AI_EvalFunc_ACTActionSet_C(drone, 6);
    const MATH_tdst_Vector p = Point(Int(Oskarn_Boss_mi_WaypointIndex));
    int32_t done = 0;
    Oskarn_Boss_fn_bFaceNow(drone, &done, &p);
}

void Oskarn_Boss_fn_bFollowPath(OBJ_tdst_GameObject* drone, int32_t* out) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars()) return;
    Int(Oskarn_Boss_mi_PathFlags) = 0;
    if (Int(Oskarn_Boss_mb_PathActive) && AI_EvalFunc_AIFrameSlot11_C(drone)) Oskarn_Boss_fn_CheckPathEnd(drone);
    int32_t& index = Int(Oskarn_Boss_mi_WaypointIndex);
    index = Clamped(index);
    const float d2 = Dist2XY(Vec(Oskarn_Boss_mv_Pos), Point(index));
    float& last = Float(Oskarn_Boss_mf_WaypointDist2);
    // Farther than last frame: the drone has passed its closest point.
    if (d2 > last) {
        // With squared distances 9, 4, 1, 2 this is reached on the fourth call; index 2 becomes 1,
        // while at index 0 the path is done.
        if (index != 0) {
            --index;
            Int(Oskarn_Boss_mi_PathFlags) |= kFaceWaypoint;
        } else {
            *out = 1;
        }
        last = kFar;
    } else {
        last = d2;
    }
}

void Oskarn_Boss_fn_bApproachTarget(OBJ_tdst_GameObject* drone, int32_t* out, float limit2) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars()) return;
    if (AI_EvalFunc_AIFrameSlot11_C(drone)) Oskarn_Boss_fn_CheckDirectLine(drone);
    if (TargetDist2() < limit2) {
        *out = 1;
        return;
    }
    FaceTarget(drone);
}

// Compares the target's present place with the target end of the stored path. More than 2 units
// apart in the plane, the drone gets a message from itself; the path is not changed here.
void Oskarn_Boss_fn_CheckPathEnd(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    if (Dist2XY(Vec(Oskarn_Boss_mv_TargetPos), Point(0)) > 4.0f)
        SendSelf(drone, Oskarn_Boss_C_EvNav, Oskarn_Boss_C_IdFar);
}

void Oskarn_Boss_fn_CheckDirectLine(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    // The target is ignored as an obstacle, since the line ends in it; anything else in the way
    // sends the message.
    if (!LineClear(drone, Vec(Oskarn_Boss_mv_Pos), Vec(Oskarn_Boss_mv_TargetPos),
                   Resolved(Ref(Oskarn_Boss_mo_Target))))
        SendSelf(drone, Oskarn_Boss_C_EvNav, Oskarn_Boss_C_IdLineLost);
}
