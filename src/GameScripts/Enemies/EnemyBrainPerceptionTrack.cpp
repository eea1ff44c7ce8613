/*
 * Runs an enemy's perception once per call: it settles the body first, then looks at contacts and
 * the target. Blocked cells are resolved and the stored position refreshed before the upkeep
 * steps, which also run for a dead or not yet started enemy; the decisions after them are reached
 * only by a started, living one outside cinematics. With a target set, its distances and averages
 * are renewed and a strafe or a new path may be asked for. Results pass through the brain
 * variables, so the order of the calls decides whether a step sees this frame's values or older
 * ones.
 */
#include "GameScripts/Enemies/EnemyBrainPerceptionTrack.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainDestination.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainIdentity.h"
#include "GameScripts/Enemies/EnemyBrainKnockDown.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainMeasures.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainPerception.h"
#include "GameScripts/Enemies/EnemyBrainReadiness.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "GameScripts/Enemies/EnemyBrainUpkeep.h"
#include "GameScripts/Director/ActorDirectorOrders.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using namespace enemybrain;

namespace {

bool BrainVars() { return HasVarsOfSize(EnemyBrain_C_VarBufferSize); }
bool HasGrids() { return AI_EvalFunc_GRIDCountGet_C() > 0; }
// Without grids this gives 0, which is neither wall nor marked, so the callers need no test of
// their own.
int32_t CellAt(const MATH_tdst_Vector& p) { return HasGrids() ? AI_EvalFunc_GRIDCellGet_C(&p) : 0; }

constexpr int32_t kMarked = 32;
constexpr int32_t kWall = 0x20;
constexpr int32_t kGroundReports = 64;
constexpr int32_t kBodyReports = 128;

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The sight's cross product's z with a vector.
float SideOf(const MATH_tdst_Vector& sight, const MATH_tdst_Vector& v) { return sight.x * v.y - sight.y * v.x; }

void AvoidMove(OBJ_tdst_GameObject* me, float duration, float speed) {
    // Mostly forward, bent away from the contact: with sight (1, 0, 0) and a contact straight to
    // the left, away is (0, -1, 0) and the direction (2.5, -1, 0). Even a contact dead ahead
    // leaves (1.5, 0, 0), still forward.
    const MATH_tdst_Vector away = Normalised(Sub(Vec(EnemyBrain_mv_Position), Vec(EnemyBrain_mv_BrainContactPoint)));
    const MATH_tdst_Vector direction = Add(away, Scale(Vec(EnemyBrain_mv_Sight), 2.5f));
    EnemyBrain_fn_StartPush(me, &direction, duration, speed);
}

// Bodily contact with characters asks for small avoid moves.
void ContactReactions(OBJ_tdst_GameObject* me) {
    // Cleared before the early exits, so the flag holds only when this very call finds the
    // contact.
    Int(EnemyBrain_mb_TouchingTarget) = 0;
    // While a move request is pending no contact is handled, so avoid moves do not disturb it.
    if (!AI_EvalFunc_COLReportTest_C(me, kBodyReports) || Int(EnemyBrain_mb_RequestPending)) return;
    OBJ_tdst_GameObject* w = AI_EvalFunc_COLReportOtherObjectGet_C(me, kBodyReports);
    if (!w) return;
    MATH_tdst_Vector point{}, normal{};
    AI_EvalFunc_COLReportPointGet_C(me, kBodyReports, &point);
    AI_EvalFunc_COLReportNormalGet_C(me, kBodyReports, &normal);
    const int32_t bits = AI_EvalFunc_OBJCustomBitsGet_C(w);
    // Neither of the two low bits means the contact is not a character: its time, point and normal
    // are kept and no avoid move follows. A character contact clears that point and normal
    // instead.
    if (!(bits & 3)) {
        Float(EnemyBrain_mf_ObjectContactTime) = Now();
        Vec(EnemyBrain_mv_ContactPoint) = point;
        Vec(EnemyBrain_mv_ContactNormal) = normal;
        return;
    }
    Vec(EnemyBrain_mv_ContactPoint) = {0.0f, 0.0f, 0.0f};
    Vec(EnemyBrain_mv_ContactNormal) = {0.0f, 0.0f, 0.0f};
    Int(EnemyBrain_mb_RequestPending) = 0;
    if (w == AI_pst_LiveObject(Ref(EnemyBrain_mo_Target))) {
        Int(EnemyBrain_mb_TouchingTarget) = 1;
    } else if (EnemyBrain_IsBrainObject(w)) {
        // The time is set only when the other enemy changes, so it marks the start of a lasting
        // contact with the same one.
        if (RefOf(w) != Ref(EnemyBrain_mo_LastBrainContact)) {
            Ref(EnemyBrain_mo_LastBrainContact) = RefOf(w);
            Float(EnemyBrain_mf_BrainContactTime) = Now();
        }
        Vec(EnemyBrain_mv_BrainContactNormal) = normal;
        // Must be stored before AvoidMove, which computes its direction from this point.
        Vec(EnemyBrain_mv_BrainContactPoint) = point;
        AvoidMove(me, 0.2f, 15.0f);
    } else if (bits & 2) {
        int32_t value = 0;
        ActorDirector_fn_iGetActorAttackValue(ebd::Director(), &value, w);
        if (value == 8192) return;
        const MATH_tdst_Vector sight = Vec(EnemyBrain_mv_Sight);
        // Negative when the other character is in front: with the enemy at the origin looking
        // along x and the character at (2, 0, 0), the result is -2.
        const float ahead = Dot(Sub(Vec(EnemyBrain_mv_Position), Position(w)), sight);
        const float facing = Dot(Sight(w), sight);
        if (ahead < 0.0f) {
            // The cosine of 115 degrees: the character in front faces back toward the enemy.
            // Otherwise only the time of contact is noted.
            if (facing < -0.422618f) {
                AvoidMove(me, 0.2f, 10.0f);
            } else {
                Float(EnemyBrain_mf_CharContactTime) = Now();
            }
        } else if (facing > 0.707107f) {
            // The character is behind or level and looks within 45 degrees of the enemy's own
            // direction, as when running up from behind.
            AvoidMove(me, 0.2f, 10.0f);
        }
    } else {
        // Only the lowest bit is set here; this gets the shortest and slowest push.
        AvoidMove(me, 0.15f, 1.0f);
    }
}

void TargetMeasures(OBJ_tdst_GameObject* me, bool first) {
    EnemyBrain_fn_UpdateTargetData(me, Ref(EnemyBrain_mo_Target));
    OBJ_tdst_GameObject* target = AI_pst_LiveObject(Ref(EnemyBrain_mo_Target));
    // The caller only checks that a reference is set; it may name an object that is no longer
    // live, and the measures below need one.
    if (!target) return;
    EnemyBrain_fn_RequestSideStep(me);
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(target, &speed);
    // The averages and the layout slot are renewed only on chosen frames to spread the work; the
    // first update forces them so that later steps do not start from unset values.
    if (first || AI_EvalFunc_AIFrameSlot11_C(me)) EnemyBrain_fn_AverageTargetSpeed(me, &speed);
    const MATH_tdst_Vector at = Vec(EnemyBrain_mv_TargetPosition);
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    // The enemy is lifted to the target's height, which leaves the level distance: a target at (3,
    // 4, 2) seen from the origin is 5 away, with a height difference of 2.
    Float(EnemyBrain_mf_TargetDistanceXY) = Length(Sub(at, {here.x, here.y, at.z}));
    Float(EnemyBrain_mf_TargetHeightDiff) = std::fabs(at.z - here.z);
    Float(EnemyBrain_mf_TargetSpeed) = Length(speed);
    if (first || AI_EvalFunc_AIFrameSlot5_C(me)) EnemyBrain_fn_AverageTargetOffset(me, &Vec(EnemyBrain_mv_TargetOffset));
    if ((first || AI_EvalFunc_AIFrameParity_C(me)) && Int(EnemyBrain_mi_SpecialState) == 0 &&
        !AI_EvalFunc_ACTNextItemFlagsTest_C(me, 4))
        EnemyBrain_fn_UpdateLayoutSlot(me);
    // The level direction from the layout destination to the target. Its dot product with the
    // target direction is positive while both point roughly the same way.
    const MATH_tdst_Vector d =
        Normalised(Horizontal(Sub(Vec(EnemyBrain_mv_TargetPosition), Vec(EnemyBrain_mv_LayoutDestination))));
    Float(EnemyBrain_mf_SlotApproachDot) = Dot(d, Vec(EnemyBrain_mv_TargetDirection));
    MATH_CrossProduct(&Vec(EnemyBrain_mv_SlotApproachCross), &d, &Vec(EnemyBrain_mv_TargetDirection));
}

}  // namespace

int32_t EnemyBrain_trk_Perception() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me || !BrainVars()) return AI_C_CodeCompiledEnd;
    // The band about the goal is checked before anything moves.
    EnemyBrain_fn_CheckHeightZone(me);
    EnemyBrain_fn_ResolveBlockedCell(me);
    // Without grids no cell is taken: every place is free.
    if (CellAt(Position(me)) != kMarked) Vec(EnemyBrain_mv_LastFreePosition) = Vec(EnemyBrain_mv_Position);
    // Must follow the copy above, which took the position stored before this refresh. The two then
    // differ by the latest movement, and the movement watch below relies on that difference.
    EnemyBrain_fn_UpdateSelf(me);

    // Movement watch: an enemy that stood still 20 s gives up its way.
    const bool moving = !AI_VecEqual(&Vec(EnemyBrain_mv_LastFreePosition), &Vec(EnemyBrain_mv_Position)) ||
                        Int(EnemyBrain_mi_BehaviorKind) == 8192 || Int(EnemyBrain_mi_BehaviorKind) == 4096 ||
                        Int(EnemyBrain_mb_Dead) || ebd::CinematicRuns();
    if (moving) {
        Float(EnemyBrain_mf_LastMoveTime) = Now();
    } else if (Int(EnemyBrain_mi_SpecialState) == 0 && AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_LastMoveTime), 20.0f)) {
        // Dropping both the path and the pending flag lets RequestSideStep plan again; with the
        // flag left set it would hold back new requests.
        Int(EnemyBrain_mi_PathIndex) = -1;
        Int(EnemyBrain_mb_RequestPending) = 0;
        // Restarts the wait, otherwise the way would be given up again on each following frame.
        Float(EnemyBrain_mf_LastMoveTime) = Now();
        EnemyBrain_fn_ClearSideStepRequest(me);
    }

    // The body steps.
    EnemyBrain_fn_UpdateSenseFlags(me);
    EnemyBrain_fn_UpdateTeleportRequest(me);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x800000, 0);
    EnemyBrain_fn_UpdateProximitySlowMotion(me);
    EnemyBrain_fn_UpdateTimeFactor(me);
    EnemyBrain_fn_UpdatePelvisPulse(me);
    EnemyBrain_fn_UpdateDistortion(me);
    EnemyBrain_fn_UpdateRiseEffect(me);
    EnemyBrain_fn_UpdateSliceBeam(me);
    EnemyBrain_fn_UpdateTrailFades(me);
    EnemyBrain_fn_UpdatePush(me);
    EnemyBrain_fn_UpdateHitMarks(me);
    EnemyBrain_fn_UpdateAnimFrequency(me);

    // Placed after the upkeep, so effects, pushes and the animation still run on for a dead enemy,
    // while the fall check and the decisions are skipped.
    if (Int(EnemyBrain_mb_Dead)) return AI_C_CodeCompiledEnd;
    if (ebd::CinematicRuns()) {
        Float(EnemyBrain_mf_AirDuration) = Now() - Float(EnemyBrain_mf_GroundTime);
        // Moves the fall clock along during a cinematic, so that time does not count toward the
        // ten seconds below.
        Float(EnemyBrain_mf_GroundTime) = Now();
        return AI_C_CodeCompiledEnd;
    }
    // The fall clock starts with the start-up (which names the enemy itself):
    // an enemy copied from a template that never ran meets this track before
    // its start-up, its clock unset, and would fall dead in its first frame.
    if (Ref(EnemyBrain_mk_Self) != 0 && !AI_EvalFunc_COLReportTest_C(me, kGroundReports) &&
        AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_GroundTime), 10.0f)) {
        EnemyBrain_fn_DieFromFall(me);
        return AI_C_CodeCompiledEnd;
    }
    if (!Int(EnemyBrain_mb_Started)) return AI_C_CodeCompiledEnd;

    // Read once here and cleared only at the end. The exits above leave it set, so the first call
    // that gets this far is the one treated as first.
    const bool first = Int(EnemyBrain_mb_FirstUpdate) != 0;
    // UpdateAnimFrequency has already used the factor in this call; a value written after this
    // line takes effect in the next one.
    Float(EnemyBrain_mf_AnimSpeedFactor) = 1.0f;
    EnemyBrain_fn_ClearHurtResult(me);
    EnemyBrain_fn_UpdateSideStepRequest(me);
    if (AI_EvalFunc_AIFrameSlot5_C(me)) {
        EnemyBrain_fn_UpdateActReadiness(me);
        EnemyBrain_fn_UpdateAttackReadiness(me);
    }
    EnemyBrain_fn_UpdateSightTurn(me);
    EnemyBrain_fn_Reevaluate(me, 1, 2);
    // Compares the current request with the previous one, so it follows the re-evaluation. The
    // sight has already turned in this call, so new rates first count in the next.
    EnemyBrain_fn_SetTurnRates(me, AI_EvalFunc_ACTItemFlagsTest_C(me, 1) ? 1 : 0);
    EnemyBrain_fn_UpdateEventFlags(me);
    EnemyBrain_fn_UpdateHeldGridCell(me);

    // A forget message stays in the box for its other readers.
    if (AI_EvalFunc_MSGFind_C(me, 2, 557) >= 0) EnemyBrain_fn_SetTarget(me, 0);
    if (first || AI_EvalFunc_AIFrameSlot5_C(me)) EnemyBrain_fn_CollectAllies(me);

    ContactReactions(me);
    // Comes after the forget message, so a target dropped above is not measured any more.
    if (Ref(EnemyBrain_mo_Target) != 0) TargetMeasures(me, first);
    Int(EnemyBrain_mb_FirstUpdate) = 0;
    return AI_C_CodeCompiledEnd;
}

// Chooses between a strafe sent to the director and a newly planned path when the enemy's own cell
// or the one ahead has the wall bit. At most one of them is started per call, and the pending flag
// then holds back further ones.
void EnemyBrain_fn_RequestSideStep(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    const int32_t action = Int(EnemyBrain_mi_ActionRequest) & 0xffff;
    OBJ_tdst_GameObject* target = AI_pst_LiveObject(Ref(EnemyBrain_mo_Target));
    if (ebd::CinematicRuns() || Int(EnemyBrain_mb_LinkWait) == 1 || Int(EnemyBrain_mi_SpecialState) != 0 || !target ||
        ebd::IsHurt(action) || ebd::IsAttack(action)) {
        Int(EnemyBrain_mb_RequestPending) = 0;
        return;
    }
    // The paths that go on from here must mark the cell again before they leave, including the
    // early return in the jump case.
    EnemyBrain_fn_ReleaseGridCell(enemy);
    bool repath = false;
    int32_t side = 0;
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    const MATH_tdst_Vector sight = Vec(EnemyBrain_mv_Sight);
    if (Int(EnemyBrain_mb_RequestPending)) {
        // A pending request stands while there is a path. Once the index is -1 the flag is
        // dropped, but nothing new is chosen until the next call.
        if (Int(EnemyBrain_mi_PathIndex) == -1) Int(EnemyBrain_mb_RequestPending) = 0;
    } else if ((Int(EnemyBrain_mi_CellFront) & kWall) || (Int(EnemyBrain_mi_CellHere) & kWall)) {
        // Negative when the target is lower than the enemy.
        const float dz = Vec(EnemyBrain_mv_TargetPosition).z - here.z;
        const float away_side = SideOf(sight, Vec(EnemyBrain_mv_AwayFromTarget));
        MATH_tdst_Vector ahead_cell = Add(here, sight);
        // With the centre of the cell ahead, ahead_side tells on which side of the sight that cell
        // lies: positive is left, negative right.
        if (HasGrids()) AI_EvalFunc_GRIDCellCenterSnap_C(&ahead_cell, &ahead_cell);
        const float ahead_side = SideOf(sight, Normalised(Horizontal(Sub(ahead_cell, here))));
        const int32_t cell2 = CellAt(Add(here, Scale(sight, 2.0f)));
        const int32_t cell3 = CellAt(Add(here, Scale(sight, 3.0f)));
        MATH_tdst_Vector best{};
        EnemyBrain_fn_vGetBestPosition(enemy, &best, target);
        if (AI_EvalFunc_AIFrameSlot5_C(enemy)) {
            const MATH_tdst_Vector from = Add(here, {0.0f, 0.0f, 0.2f});
            const MATH_tdst_Vector back = Scale(sight, -4.0f);
            const bool hit = AI_EvalFunc_COLRayCast_C(enemy, &from, &back, -1, 0, 0, 1) != nullptr;
            // The rays are cast only on chosen frames; the stored results serve the frames
            // between. A miss leaves the old distance in place, so the flag has to be tested
            // before the distance is used.
            Int(EnemyBrain_mb_BackRayHit) = hit;
            if (hit) {
                AI_EvalFunc_COLRayHitPointGet_C(enemy, &Vec(EnemyBrain_mv_BackRayHit));
                Float(EnemyBrain_mf_BackRayDistance) = Length(Sub(Vec(EnemyBrain_mv_BackRayHit), here));
            }
            if (AI_EvalFunc_AIFrameParity_C(enemy)) {
                // Looks for ground two units behind the enemy. It needs the parity frame as well,
                // so this result can be older than the back ray's.
                const MATH_tdst_Vector below = Sub(here, Scale(sight, 2.0f));
                const MATH_tdst_Vector down{0.0f, 0.0f, -4.0f};
                const bool ground = AI_EvalFunc_COLRayCast_C(enemy, &below, &down, -1, 0, 0, 1) != nullptr;
                Int(EnemyBrain_mb_GroundRayHit) = ground;
                if (ground) {
                    AI_EvalFunc_COLRayHitPointGet_C(enemy, &Vec(EnemyBrain_mv_GroundRayHit));
                    Float(EnemyBrain_mf_GroundRayDistance) = Length(Sub(Vec(EnemyBrain_mv_GroundRayHit), here));
                }
            }
        }
        int32_t in_reach = 0;
        EnemyBrain_fn_bIsInAttackRange(enemy, &in_reach, 0);
        const int32_t left = Int(EnemyBrain_mi_CellLeft), right = Int(EnemyBrain_mi_CellRight);
        // The cases are tried in order: a best position more than 3 units away calls for a new
        // path whatever the reach or the side cells say.
        if (Length(Sub(best, here)) > 3.0f) {
            repath = true;
        } else if (in_reach && (Int(EnemyBrain_mi_StateFlags) & 0x1000)) {
            if (dz < -0.3f) {
                // With the cell two ahead marked, a back ray hit must be more than 3 units away
                // instead of 2.
                const float clear = cell2 == kMarked ? 3.0f : 2.0f;
                if (Int(EnemyBrain_mb_GroundRayHit) && cell3 != kMarked &&
                    (!Int(EnemyBrain_mb_BackRayHit) || Float(EnemyBrain_mf_BackRayDistance) > clear)) {
                    AI_DiagError("AI Action Request: Jump Foward");
                    // Only reports the jump: no request is set pending and no path planned.
                    EnemyBrain_fn_MarkGridCell(enemy);
                    return;
                }
                repath = true;
            } else if (dz > 0.3f) {
                repath = true;
            }
        } else if (in_reach) {
            if (left != kMarked && right != kMarked) {
                // With both sides open, the direction away from the target decides: with sight (1,
                // 0, 0) and away (0, -1, 0) the value is -1, which picks 2, the left. With one
                // side marked the other is taken.
                side = away_side < 0.0f ? 2 : 3;
            } else if (left == kMarked && right != kMarked) {
                side = 3;
            } else if (left != kMarked && right == kMarked) {
                side = 2;
            } else {
                repath = true;
            }
        } else if (Int(EnemyBrain_mi_PathIndex) == -1) {
            repath = true;
        } else {
            // Keeps the index inside the path's 100 points.
            const int32_t i = std::clamp(Int(EnemyBrain_mi_PathIndex), 0, 99);
            MATH_tdst_Vector v = Sub(Elem<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, i), here);
            // A point straight above or below has no level direction, so it cannot be given a
            // side.
            if (v.x != 0.0f || v.y != 0.0f) {
                v = Normalised(Horizontal(v));
                // The way is planned anew when the next path point and the cell ahead lie on
                // different sides of the sight.
                if (AI_EvalFunc_MATHSign_C(SideOf(sight, v)) != AI_EvalFunc_MATHSign_C(ahead_side)) repath = true;
            }
        }
    }
    if (!Int(EnemyBrain_mb_RequestPending) && side != 0) {
        AI_DiagError(side == 2 ? "AI Action Request: Strafe Left" : "AI Action Request: Strafe Right");
        MATH_tdst_Vector axis{};
        AI_EvalFunc_OBJAxisXGet_C(enemy, &axis);
        // The object's x axis is used as its left: it is added for a strafe left and subtracted
        // for a strafe right.
        const MATH_tdst_Vector point = side == 2 ? Add(here, axis) : Sub(here, axis);
        ActorDirector_fn_SendMoveRequest(ebd::Director(), AI_pst_LiveObject(Ref(EnemyBrain_mo_Me)), &point, &sight);
        Int(EnemyBrain_mb_RequestPending) = 1;
    } else if (repath && AI_EvalFunc_AIFrameSlot5_C(enemy) && ebd::DirectorIdle()) {
        MATH_tdst_Vector best{};
        EnemyBrain_fn_vGetBestPosition(enemy, &best, target);
        EnemyBrain_fn_PlanPath(enemy, &best);
        // When no path was found the flag stays clear, so a later call can try again. A wish for a
        // new path is not stored; it is worked out afresh each time.
        if (Int(EnemyBrain_mi_PathIndex) != -1) Int(EnemyBrain_mb_RequestPending) = 1;
    }
    EnemyBrain_fn_MarkGridCell(enemy);
}

void EnemyBrain_fn_ClearContactTimes(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!HasVars()) return;
    // Clears the two times that ContactReactions sets for characters and objects; the time of
    // contact with another enemy brain is kept.
    Float(EnemyBrain_mf_CharContactTime) = 0.0f;
    Float(EnemyBrain_mf_ObjectContactTime) = 0.0f;
}
