/*
 * Refreshes an enemy's place, facing and surrounding grid cells, pushes it out of wall cells,
 * turns its sight and eases its animation frequency. The steps share the brain variables instead
 * of passing results: UpdateSelf stores position, sight and cell values, the near-blocked test
 * judges those stored cells, and both turn functions pick their factor from that test.
 * SetTurnRates stores the speed limit and acceleration that UpdateSightTurn scales and applies
 * frame by frame. The enemy's own cell is released before the grid is read and marked again
 * afterwards, so it does not take itself for an obstacle.
 */
#include "GameScripts/Enemies/EnemyBrainPerception.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace enemybrain;

namespace {

// The public functions here test this right after opening their context and leave without touching
// a variable when it fails.
bool BrainVars() { return HasVarsOfSize(EnemyBrain_C_VarBufferSize); }
bool HasGrids() { return AI_EvalFunc_GRIDCountGet_C() > 0; }

// The same number as kMarked, but used as a bit: a cell of 0x28 is a wall under this mask, yet it
// is not equal to kMarked, which is compared with the whole cell value.
constexpr int32_t kWall = 0x20;
constexpr int32_t kMarked = 32;
// Just past half a cell: a point this far from a cell's centre along its
// larger axis lies in the next cell.
constexpr float kOutside = 0.50005f;

int32_t CellAt(const MATH_tdst_Vector& p) { return AI_EvalFunc_GRIDCellGet_C(&p); }
MATH_tdst_Vector CellCentre(const MATH_tdst_Vector& p) {
    MATH_tdst_Vector c = p;
    AI_EvalFunc_GRIDCellCenterSnap_C(&p, &c);
    return c;
}

// The height comes apart from the point because the pushed-out points are computed flat, with z
// zero; callers pass the enemy's old height so the push stays level.
void Place(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector p, float z) {
    p.z = z;
    AI_EvalFunc_OBJPosSet_C(enemy, &p);
}

// The point a fraction of the cell beyond `from` away from `centre`, on
// the line through both; none when `from` is the centre itself (nothing to
// push out of in that axis).
bool Outside(const MATH_tdst_Vector& centre, const MATH_tdst_Vector& from, MATH_tdst_Vector* out) {
    // d runs from the point to the centre, so subtracting k * d from the centre lands on the
    // point's own side. With centre (10.5, 4.5) and from (10.7, 4.6), d is (-0.2, -0.1), m is 0.2,
    // k is 2.50025 and the result is (11.00005, 4.750025), just inside the next cell in x.
    const MATH_tdst_Vector d{centre.x - from.x, centre.y - from.y, 0.0f};
    const float m = std::max(std::fabs(d.x), std::fabs(d.y));
    if (!(m > 0.0f)) return false;
    const float k = kOutside / m;
    *out = {centre.x - k * d.x, centre.y - k * d.y, 0.0f};
    return true;
}

// The low 16 bits of the request hold the action; the upper bits must be masked off before the
// comparison.
bool IsAttackAction() { return ebd::IsAttack(Int(EnemyBrain_mi_ActionRequest) & 0xffff); }

bool CanEngage(OBJ_tdst_GameObject* enemy) {
    int32_t can = 0;
    EnemyBrain_fn_bCanEngage(enemy, &can, AI_pst_LiveObject(Ref(EnemyBrain_mo_Target)), Int(EnemyBrain_mi_LayoutSlot));
    return can != 0;
}

bool LinkWaitSpecial() { return Int(EnemyBrain_mb_LinkWait) && (Int(EnemyBrain_mi_AbilityFlags) & 0x1000000); }

// a turned toward b by the fraction f of the angle between them. A null
// start gives b; a null b or the same direction gives a. Opposite
// directions have no cross product to turn about: they turn about the
// vertical, the only axis an upright body turns about.
MATH_tdst_Vector TurnToward(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float f) {
    if (IsNull(a)) return b;
    const MATH_tdst_Vector ua = Normalised(a), ub = Normalised(b);
    if (IsNull(ub)) return a;
    MATH_tdst_Vector axis{};
    MATH_CrossProduct(&axis, &ua, &ub);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN.
    const float c = std::clamp(Dot(ua, ub), -1.0f, 1.0f);
    if (IsNull(axis)) {
        if (c > 0.0f) return a;
        axis = {0.0f, 0.0f, 1.0f};
    }
    axis = Normalised(axis);
    const float angle = std::acos(c) * f;
    const float cs = std::cos(angle), sn = std::sin(angle);
    MATH_tdst_Vector across{};
    MATH_CrossProduct(&across, &axis, &ua);
    const float along = Dot(axis, ua);
    // Rotates ua about the axis by Rodrigues' formula. Turning (1, 0, 0) toward (0, 1, 0) with f =
    // 0.5 gives the axis (0, 0, 1), an angle of 45 degrees and r = (0.707, 0.707, 0). The length
    // of a is put back afterwards.
    const MATH_tdst_Vector r{ua.x * cs + across.x * sn + axis.x * along * (1.0f - cs),
                             ua.y * cs + across.y * sn + axis.y * along * (1.0f - cs),
                             ua.z * cs + across.z * sn + axis.z * along * (1.0f - cs)};
    return Scale(r, Length(a));
}

}  // namespace

void EnemyBrain_fn_UpdateSelf(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    Vec(EnemyBrain_mv_Position) = Position(enemy);
    Vec(EnemyBrain_mv_Sight) = Sight(enemy);
    if (!HasGrids()) return;
    // From here to the mark at the end there must be no early return, or the enemy's cell would
    // stay unmarked.
    EnemyBrain_fn_ReleaseGridCell(enemy);
    const MATH_tdst_Vector p = Vec(EnemyBrain_mv_Position);
    const MATH_tdst_Vector s = Vec(EnemyBrain_mv_Sight);
    MATH_tdst_Vector right{};
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    // Sight cross up points right: a sight of (1, 0, 0) gives (0, -1, 0). With a level unit sight
    // the four neighbour samples lie one unit away.
    MATH_CrossProduct(&right, &s, &up);
    Int(EnemyBrain_mi_CellHere) = CellAt(p);
    Int(EnemyBrain_mi_CellRight) = CellAt({p.x + right.x, p.y + right.y, p.z + right.z});
    Int(EnemyBrain_mi_CellLeft) = CellAt({p.x - right.x, p.y - right.y, p.z - right.z});
    Int(EnemyBrain_mi_CellFront) = CellAt({p.x + s.x, p.y + s.y, p.z + s.z});
    Int(EnemyBrain_mi_CellBack) = CellAt({p.x - s.x, p.y - s.y, p.z - s.z});
    EnemyBrain_fn_MarkGridCell(enemy);
}

void EnemyBrain_fn_ResolveBlockedCell(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !HasGrids()) return;
    const MATH_tdst_Vector p = Position(enemy);
    // In behaviour states 13 and 14, or during a link wait, the enemy may stand in a wall cell;
    // its own cell is then only released and marked again.
    const bool allowed = Int(EnemyBrain_mi_BehaviorState) != 13 && Int(EnemyBrain_mi_BehaviorState) != 14 &&
                         Int(EnemyBrain_mb_LinkWait) == 0;
    EnemyBrain_fn_ReleaseGridCell(enemy);
    const MATH_tdst_Vector c = CellCentre(p);
    if (allowed && (CellAt(p) & kWall)) {
        MATH_tdst_Vector placed{};
        // Stays false when the enemy stands exactly on the cell's centre: there is no side to push
        // toward, step 2 is skipped, and step 3 has no direction either, so the last free position
        // is used.
        bool free_at_last = false;
        // 1. Out of the cell on the side it came from.
        bool moved = Outside(c, p, &placed);
        if (moved) {
            Place(enemy, placed, p.z);
            free_at_last = !(CellAt(Position(enemy)) & kWall);
        }
        // 2. That cell is a wall too: out toward the middle of both cells.
        if (moved && !free_at_last) {
            const MATH_tdst_Vector p2 = Position(enemy);
            // Leaves the first cell across its other axis. Continuing with c = (10.5, 4.5) and p2
            // = (11.00005, 4.750025), c2 is (11.5, 4.5), the midpoint (11.0, 4.5), d2 (-0.00005,
            // -0.250025) and k2 2. The enemy lands at (10.5001, 5.00005), in the next cell in y
            // instead of x.
            const MATH_tdst_Vector c2 = CellCentre(p2);
            const MATH_tdst_Vector m{(c.x + c2.x) * 0.5f, (c.y + c2.y) * 0.5f, 0.0f};
            const MATH_tdst_Vector d2{m.x - p2.x, m.y - p2.y, 0.0f};
            const float m2 = std::max(std::fabs(d2.x), std::fabs(d2.y));
            if (m2 > 0.0f) {
                const float k2 = kOutside / m2;
                Place(enemy, {c.x - k2 * d2.x, c.y - k2 * d2.y, 0.0f}, p.z);
                free_at_last = !(CellAt(Position(enemy)) & kWall);
            }
        }
        // 3. Still inside: the nearest point round about that no enemy
        // holds, else the last free position.
        if (!free_at_last) {
            const MATH_tdst_Vector p3 = Position(enemy);
            // The search runs from where the earlier steps left the enemy, straight away from the
            // centre of the cell it first stood in.
            const MATH_tdst_Vector u = Normalised({p3.x - c.x, p3.y - c.y, 0.0f});
            bool found = false;
            if (!IsNull(u)) {
                // Tries distances of 0.01 to 0.70 and takes the first that fits, so the enemy is
                // moved as little as possible.
                for (int32_t i = 1; i <= 70 && !found; ++i) {
                    const float r = 0.01f * float(i);
                    const MATH_tdst_Vector candidate{p3.x + u.x * r, p3.y + u.y * r, p3.z};
                    if (CellAt(candidate) != kMarked) {
                        AI_EvalFunc_OBJPosSet_C(enemy, &candidate);
                        found = true;
                    }
                }
            }
            if (!found) {
                const MATH_tdst_Vector last = Vec(EnemyBrain_mv_LastFreePosition);
                AI_EvalFunc_OBJPosSet_C(enemy, &last);
            }
        } else {
            // Recorded only when one of the two pushes reached a cell without the wall bit; a
            // place found by the search in step 3 is not stored here.
            Vec(EnemyBrain_mv_LastFreePosition) = Position(enemy);
        }
        // The object has moved, so the stored position and the five cell values still describe the
        // old place until they are read again.
        EnemyBrain_fn_UpdateSelf(enemy);
    }
    EnemyBrain_fn_MarkGridCell(enemy);
}

void EnemyBrain_fn_bIsNearBlockedCell(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!BrainVars()) return;
    // Judges the cells UpdateSelf stored last and does not read the grid itself. In the own cell
    // both bits of 0x18 must be set: 0x10 alone does not count, 0x18 does. In a neighbour cell any
    // non-zero value counts.
    const int32_t here = Int(EnemyBrain_mi_CellHere);
    *out = (here & kWall) || (here & 0x18) == 0x18 || Int(EnemyBrain_mi_CellFront) || Int(EnemyBrain_mi_CellBack) ||
                   Int(EnemyBrain_mi_CellLeft) || Int(EnemyBrain_mi_CellRight)
               ? 1
               : 0;
}

void EnemyBrain_fn_SetTurnRates(OBJ_tdst_GameObject* enemy, int32_t fast) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    int32_t near = 0;
    EnemyBrain_fn_bIsNearBlockedCell(enemy, &near);
    const float factor = near ? 1.5f : 1.0f;
    Float(EnemyBrain_mf_TurnFactor) = factor;
    // The factor is refreshed on each call, but the rates are chosen only when the request
    // changes, and they keep the factor of that moment until the next change.
    if (Int(EnemyBrain_mi_ActionRequest) == Int(EnemyBrain_mi_PrevActionRequest)) return;
    Int(EnemyBrain_mb_FastTurn) = fast;
    // These hold which variables to read, not rates; the values are fetched through Float at the
    // end. An attack wins over being able to engage, and that over the special link wait.
    int32_t speed = EnemyBrain_mf_TurnSpeedNormal, accel = EnemyBrain_mf_TurnAccelNormal;
    if (IsAttackAction()) {
        speed = EnemyBrain_mf_TurnSpeedAttack;
        accel = EnemyBrain_mf_TurnAccelAttack;
    } else if (CanEngage(enemy)) {
        speed = EnemyBrain_mf_TurnSpeedEngage;
        accel = EnemyBrain_mf_TurnAccelEngage;
    } else if (LinkWaitSpecial()) {
        speed = EnemyBrain_mf_TurnSpeedSpecial;
        accel = EnemyBrain_mf_TurnAccelSpecial;
    }
    Float(EnemyBrain_mf_MaxTurnSpeed) = Float(speed) * factor;
    Float(EnemyBrain_mf_TurnAcceleration) = Float(accel) * factor;
}

void EnemyBrain_fn_UpdateSightTurn(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    // Any of these early exits leaves the turn speed, the boost time and the remaining angle as
    // they were.
    if (AI_EvalFunc_MSGFind_C(enemy, 7, 10) >= 0 || AI_EvalFunc_MSGFind_C(enemy, 7, 2) >= 0) return;
    if (ebd::CinematicRuns() || Int(EnemyBrain_mi_TimeSegmentCount) >= 1) return;
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    int32_t near = 0;
    EnemyBrain_fn_bIsNearBlockedCell(enemy, &near);
    const bool attack = IsAttackAction();
    float factor;
    if (near) {
        Int(EnemyBrain_mb_NearBlockedCells) = 1;
        // Applied on top of the factor already inside the stored rates: a base speed of 10 stored
        // near a blocked cell becomes 15, and an attack doubles it to a cap of 30.
        factor = attack ? 2.0f : CanEngage(enemy) ? 1.5f : LinkWaitSpecial() ? 1.2f : 1.3f;
    } else {
        Int(EnemyBrain_mb_NearBlockedCells) = 0;
        factor = attack ? 2.0f : CanEngage(enemy) ? 1.1f : 1.0f;
    }
    Float(EnemyBrain_mf_TurnFactor) = factor;
    const float cap = Float(EnemyBrain_mf_MaxTurnSpeed) * factor;
    const float accel = Float(EnemyBrain_mf_TurnAcceleration) * factor;
    float& boost = Float(EnemyBrain_mf_TurnBoostTime);
    if (Int(EnemyBrain_mi_LastCategory) == 110 && Int(EnemyBrain_mi_BehaviorKind) == 16) boost = 0.0f;
    // Must stop at exactly zero, since the test below takes any value other than 0.0f as a boost
    // still running.
    if (boost > 0.0f) boost = std::max(boost - dt, 0.0f);
    float& speed = Float(EnemyBrain_mf_TurnSpeed);
    MATH_tdst_Vector sight = Vec(EnemyBrain_mv_Sight);
    bool turns = true;
    if (Int(EnemyBrain_mb_FastTurn) || boost != 0.0f) {
        speed = std::min(speed + dt * accel, cap);
    } else if (speed > 0.0f) {
        // Without fast turn or boost the speed runs down by 90 per second: from 6, a frame of 0.02
        // s leaves 4.2. The enemy keeps turning until it reaches zero.
        speed = std::max(speed - 90.0f * dt, 0.0f);
    } else if (Int(EnemyBrain_mi_SightMode) != 1) {
        turns = false;
    }
    if (turns) {
        // The speed is a share of the remaining angle per second, not an angle. At speed 5 a frame
        // of 0.02 s closes a tenth of the gap, so the turn eases out; the limit of 1 keeps it from
        // passing the wanted sight.
        Float(EnemyBrain_mf_TurnBlend) = std::min(dt * speed, 1.0f);
        MATH_tdst_Vector wanted = Vec(EnemyBrain_mv_WantedSight);
        if (Int(EnemyBrain_mi_SightMode) == 1) {
            const MATH_tdst_Vector to = Sub(Vec(EnemyBrain_mv_LookAtPoint), Vec(EnemyBrain_mv_Position));
            wanted = Normalised(Horizontal(to));
        }
        sight = TurnToward(sight, wanted, Float(EnemyBrain_mf_TurnBlend));
        if (!IsNull(sight)) {
            // The body keeps moving the same way relative to itself.
            MATH_tdst_Vector world{}, local{};
            AI_EvalFunc_DYNSpeedGet_C(enemy, &world);
            // The speed must be taken into local axes before the sight changes and back to world
            // axes after it. An enemy running forward at 5 then still runs forward at 5 along its
            // new sight.
            AI_EvalFunc_MATHVecGlobalToLocal_C(enemy, &world, &local);
            const MATH_tdst_Vector flat = Normalised(Horizontal(sight));
            if (!(flat.z >= 0.0f)) AI_DiagError("AI Error: Worst Error - The Z Should always be Positive, otherwise we can get a bad sight");
            if (!IsNull(flat)) {
                const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
                AI_EvalFunc_OBJSightBankingSet_C(enemy, &flat, &up);
                AI_EvalFunc_MATHVecLocalToGlobal_C(enemy, &local, &world);
                AI_EvalFunc_DYNSpeedSet_C(enemy, &world);
            }
            // Read back from the object, so the stored sight is the one it really took.
            Vec(EnemyBrain_mv_Sight) = Sight(enemy);
            sight = Vec(EnemyBrain_mv_Sight);
        }
    }
    const MATH_tdst_Vector& wanted = Vec(EnemyBrain_mv_WantedSight);
    // Measured against the wanted sight even in mode 1, where the turn follows the look-at point.
    // The sign is dropped, so left and right look alike.
    Float(EnemyBrain_mf_TurnAngleLeft) =
        IsNull(sight) || IsNull(wanted) ? 0.0f : std::fabs(AngleAboutZ(sight, wanted));
}

void EnemyBrain_fn_ResetAnimFrequency(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    // Remembered so that UpdateAnimFrequency can notice a new action or item and come back here.
    Int(EnemyBrain_mi_AnimAction) = AI_EvalFunc_ACTCurrentActionGet_C(enemy);
    Int(EnemyBrain_mi_AnimItem) = AI_EvalFunc_ACTCurrentItemGet_C(enemy);
    const float layer = AI_EvalFunc_ANILayerFrequencyGet_C(enemy, 0);
    const float max_ratio = Float(EnemyBrain_mf_MaxAnimRatio);
    float ratio = 1.0f;
    if (Float(EnemyBrain_mf_BaseAnimFrequency) == 0.0f) {
        Float(EnemyBrain_mf_BaseAnimFrequency) = layer;
        Float(EnemyBrain_mf_AnimFrequency) = layer;
    } else {
        // Carries the speed-up over to the new item: with a base of 30 running at 45 the ratio is
        // 1.5, so an item of base 20 starts at 30. A zero base means nothing was taken yet, and
        // the ratio stays 1.
        ratio = Float(EnemyBrain_mf_AnimFrequency) / Float(EnemyBrain_mf_BaseAnimFrequency);
        if (ratio > max_ratio) AI_DiagError("Invalid Anim Ratio");
    }
    const float base = layer;
    Float(EnemyBrain_mf_BaseAnimFrequency) = base;
    Float(EnemyBrain_mf_TargetAnimFrequency) = Int(EnemyBrain_mb_FastAnim) ? base * max_ratio : base;
    Float(EnemyBrain_mf_AnimFrequency) = base * ratio;
    if (Float(EnemyBrain_mf_AnimFrequency) > base * max_ratio + 0.0001f) AI_DiagError("Invalid Anim Frequency");
}

void EnemyBrain_fn_UpdateAnimFrequency(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || ebd::CinematicRuns()) return;
    // Has to come before the base is read, because the reset replaces base, target and current
    // frequency.
    if (AI_EvalFunc_ACTCurrentActionGet_C(enemy) != Int(EnemyBrain_mi_AnimAction) ||
        AI_EvalFunc_ACTCurrentItemGet_C(enemy) != Int(EnemyBrain_mi_AnimItem))
        EnemyBrain_fn_ResetAnimFrequency(enemy);
    const float base = Float(EnemyBrain_mf_BaseAnimFrequency);
    if (base == 0.0f) return;
    const float target = Float(EnemyBrain_mf_TargetAnimFrequency) * Float(EnemyBrain_mf_AnimSpeedFactor);
    const float step = 50.0f * AI_EvalFunc_TIMEFrameGet_C();
    float& f = Float(EnemyBrain_mf_AnimFrequency);
    // Moves by at most 50 per second, one unit in a frame of 0.02 s, and stops on the target from
    // either side.
    f = f < target ? std::min(f + step, target) : std::max(f - step, target);
    const float cap = base * Float(EnemyBrain_mf_MaxAnimRatio);
    if (f > cap) {
        // An excess this small is rounding and is cut to the cap.
        if (f - cap <= 0.0001f) {
            f = cap;
        } else {
            AI_DiagError("Invalid Anim Frequency Processing");
        }
    }
    AI_EvalFunc_ANILayerFrequencySet_C(enemy, 0, f);
}
