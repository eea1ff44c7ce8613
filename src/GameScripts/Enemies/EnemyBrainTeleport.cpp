/*
 * Runs the enemy's teleport attack and its fall as action tracks, together with the placement
 * helpers they rely on. The teleport keeps its progress in mi_Mode and in the current action, so
 * each call of the track picks up where the last one stopped: the enemy vanishes in action 94,
 * waits hidden, is moved near its target, and comes back in action 98, perhaps with a hit. The
 * move picks an offset beside the target, searches the grid for a free cell, and drops the enemy
 * on the ground there. Both tracks hold back decisions while they run and allow them again at
 * their end.
 */
#include "GameScripts/Enemies/EnemyBrainTeleport.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/ActorDirectorTargetChoice.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "GameScripts/Enemies/EnemyBrainChoice.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDestination.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainMeasures.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainPerception.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainShortTracks.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

// Steps of the teleport in mi_Mode.
constexpr int32_t kIdle = 2;
// A full teleport passes through 6, 8, 10 and 12 in that order and then returns to 2.
constexpr int32_t kVanishing = 6;
constexpr int32_t kHidden = 8;
constexpr int32_t kWaiting = 10;
constexpr int32_t kReappeared = 12;

// These are the base numbers; IsAction also recognises 244 and 248 when the alternative action set
// is on.
constexpr int32_t kVanish = 94;
constexpr int32_t kReappear = 98;
constexpr int32_t kFallFlag = 0x40000000;

bool BrainVars() { return HasVarsOfSize(EnemyBrain_C_VarBufferSize); }

// Gives null when no object is running or its variables are smaller than the enemy block; the
// tracks then end at once without touching an offset.
OBJ_tdst_GameObject* EnterTrack() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    return o && BrainVars() ? o : nullptr;
}

// The reference is resolved anew on each call, so an object that went in the meantime comes back
// as null.
OBJ_tdst_GameObject* Me() { return AI_pst_LiveObject(Ref(EnemyBrain_mo_Me)); }
OBJ_tdst_GameObject* Target() { return AI_pst_LiveObject(Ref(EnemyBrain_mo_Target)); }

bool IsAction(OBJ_tdst_GameObject* o, int32_t current, int32_t wanted) {
    int32_t is = 0;
    EnemyBrain_fn_bIsAction(o, &is, current, wanted);
    return is != 0;
}

// The screen point of the body, through view 0.
void ProjectBody() {
    OBJ_tdst_GameObject* body = AI_pst_LiveObject(Ref(EnemyBrain_mo_Body));
    if (!body) return;
    const MATH_tdst_Vector at = Position(body);
    MATH_tdst_Vector screen{};
    AI_EvalFunc_VIEWScreenProject_C(0, &at, &screen);
    Vec(EnemyBrain_mv_ScreenPoint) = screen;
}

void Flash(OBJ_tdst_GameObject* o) {
    // No distortion starts without a live target or during a cinematic.
    if (Target() && !ebd::CinematicRuns()) EnemyBrain_fn_StartDistortion(o);
}

// The vanish starts: the item's length (or the given one) is kept.
void BeginVanish(float duration) {
    Int(EnemyBrain_mi_VisibilityStep) = 1;
    Float(EnemyBrain_mf_ReappearDelay) = 0.0f;
    Float(EnemyBrain_mf_TeleportTime) = Now();
    // Leaving the idle step is what keeps a later call during the same item from starting the
    // vanish again.
    Int(EnemyBrain_mi_Mode) = kVanishing;
    Float(EnemyBrain_mf_TeleportDuration) = duration;
}

// The wait before the reappearance grows with the distance to the target:
// 0 within half a unit, 0.75 s from 15.5 units on.
float ReappearWait() {
    // A distance of 8 leaves 7.5 after the subtraction, and so waits 0.75 * 7.5 / 15 = 0.375 s.
    const float d = std::clamp(Float(EnemyBrain_mf_TargetDistanceXY) - 0.5f, 0.0f, 15.0f);
    return 0.75f * d / 15.0f;
}

// The layout place around the target, recomputed for the end of the
// reappearance.
void RefreshLayout(OBJ_tdst_GameObject* target) {
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director) return;
    // The director has to compute the layout before the place and the slot are read back from it.
    MatrixLayout_ComputeLayout(director, target, Me(), 0x3f);
    ReadLayoutPlace(director);
    int32_t slot = -1;
    ActorDirector_fn_iGetLayoutSlot(director, &slot);
    Int(EnemyBrain_mi_LayoutSlot) = slot;
}

// Action 98 has ended: back to idle, a wait action next.
void EndReappearance(OBJ_tdst_GameObject* o) {
    Int(EnemyBrain_mb_RequestPending) = 0;
    Int(EnemyBrain_mb_DecisionAllowed) = 1;
    Float(EnemyBrain_mf_TeleportTime) = 0.0f;
    // The action ended while the step still says vanishing, so no reappearance took place: the
    // step goes back to idle and action 94 is played from there.
    if (Int(EnemyBrain_mi_Mode) == kVanishing) {
        Int(EnemyBrain_mi_Mode) = kIdle;
        AI_EvalFunc_ACTActionSet_C(o, kVanish);
        return;
    }
    // A wrong step is only reported; the clean-up below runs all the same, so the enemy still gets
    // back to idle and a new action.
    if (Int(EnemyBrain_mi_Mode) != kReappeared) AI_DiagError("AI Error: Teleport reappearance ended in a wrong step");
    Int(EnemyBrain_mi_Mode) = kIdle;
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    // Both histories start again from zero, so that samples taken before the jump do not carry
    // over.
    EnemyBrain_fn_ResetTargetSpeedHistory(o, &zero);
    EnemyBrain_fn_ResetTargetOffsetHistory(o, &zero);
    if (OBJ_tdst_GameObject* target = Target(); target && !IsNull(Vec(EnemyBrain_mv_LayoutDestination)))
        RefreshLayout(target);
    EnemyBrain_fn_CheckTimeEffect(o);
    int32_t wait = -1;
    EnemyBrain_fn_iChooseWaitAction(o, &wait);
    EnemyBrain_fn_StartAction(o, wait, 1, 0);
}

// The hit of the reappearance: the enemy strikes and stands right at its
// target, when the director lets it.
void ReappearanceHit(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* target) {
    if (!Int(EnemyBrain_mb_TeleportHits)) return;
    OBJ_tdst_GameObject* spawner = AI_pst_LiveObject(Ref(EnemyBrain_mo_Spawner));
    // Without a live spawner the mode stays 0, and there is no hit.
    int32_t mode = 0;
    if (spawner) ActorDirector_fn_iGetMode(spawner, &mode);
    if (mode == 0) return;
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director) return;
    int32_t allowed = 0;
    ActorDirector_fn_bMayTeleportAttack(director, &allowed, target, Me());
    if (!allowed) return;
    ActorDirector_fn_StampCombatTimes(director);
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    EnemyBrain_fn_SendAttackMessage(o, target, Int(EnemyBrain_mi_TeleportHitClass), 2, 5, 4, 2,
                                    Int(EnemyBrain_mi_AttackParam), 0.0f, &zero, 0.0f);
    // The enemy is put almost on the target but a trace short of it: from 10 units away, 0.001
    // units remain. The two positions thus stay distinct, and a direction between them still
    // exists.
    const MATH_tdst_Vector from = Vec(EnemyBrain_mv_Position), to = Vec(EnemyBrain_mv_TargetPosition);
    MATH_tdst_Vector at{};
    AI_EvalFunc_MATHVecBlend_C(&from, &to, 0.9999f, &at);
    AI_EvalFunc_OBJPosSet_C(o, &at);
    // The previous collision position is set along with the object's position, so that the two
    // agree after the jump.
    AI_EvalFunc_COLPrevMatrixPosSet_C(o, &at);
    // Setting the same target again measures the distance from the new place; the range test below
    // needs those fresh values.
    EnemyBrain_fn_SetTarget(o, Ref(EnemyBrain_mo_Target));
    int32_t in_range = 0;
    EnemyBrain_fn_bIsInAttackRange(o, &in_range, 1);
    if (in_range && !Int(EnemyBrain_mb_TimeSlowed)) ActorDirector_fn_SetAttackerFlag(director, Me(), target, 1);
}

// The order matters: the enemy is moved first, then its own data are refreshed, and only then does
// it become visible and measure its target. The hit comes before the final turn, since it may move
// the enemy once more.
void Reappear(OBJ_tdst_GameObject* o) {
    EnemyBrain_fn_TeleportToTarget(o);
    EnemyBrain_fn_UpdateSelf(o);
    EnemyBrain_fn_SetAction(o, kReappear | ebd::kRestart);
    // Undoes the status flag that FullVanish set when it hid the enemy.
    AI_EvalFunc_OBJStatusFlag200000Set_C(o, 0);
    ProjectBody();
    Flash(o);
    Int(EnemyBrain_mi_VisibilityStep) = 4;
    Float(EnemyBrain_mf_ReappearAnimTime) = AI_EvalFunc_ACTActionDurationGet_C(o, kReappear);
    if (Target()) {
        // The target data still date from the old place and are measured again here.
        EnemyBrain_fn_SetTarget(o, Ref(EnemyBrain_mo_Target));
        // The refresh drops a target that went.
        if (OBJ_tdst_GameObject* target = Target()) ReappearanceHit(o, target);
    }
    const MATH_tdst_Vector at = Vec(EnemyBrain_mv_TargetPosition);
    EnemyBrain_fn_FacePoint(o, &at);
    Int(EnemyBrain_mi_Mode) = kReappeared;
}

// Item 2 of the vanish: the steps that follow each other in one frame.
void FullVanish(OBJ_tdst_GameObject* o) {
    // Each test below sees the step the previous one has just set, so a single call can go from
    // idle all the way to waiting. Idle is still possible here when item 1 was never seen; the
    // vanish then gets a token duration of 0.0001 s.
    if (Int(EnemyBrain_mi_Mode) == kIdle) {
        BeginVanish(0.0001f);
        ProjectBody();
    }
    if (Int(EnemyBrain_mi_Mode) == kVanishing) {
        AI_EvalFunc_OBJStatusFlag200000Set_C(o, 1);
        Flash(o);
        Float(EnemyBrain_mf_HideTime) = Now();
        Float(EnemyBrain_mf_TeleportTime) = Now();
        if (OBJ_tdst_GameObject* body = AI_pst_LiveObject(Ref(EnemyBrain_mo_Body))) AI_EvalFunc_MDFFlagSet_C(body, 23, 8, 1);
        Int(EnemyBrain_mi_Mode) = kHidden;
    }
    if (Int(EnemyBrain_mi_Mode) == kHidden) {
        Float(EnemyBrain_mf_ReappearDelay) += ReappearWait();
        // The wait counts from this moment, not from the start of the vanish.
        Float(EnemyBrain_mf_TeleportTime) = Now();
        Int(EnemyBrain_mi_Mode) = kWaiting;
    }
    if (Int(EnemyBrain_mi_Mode) == kWaiting) {
        // The wait is computed again from the current target distance on each call, not taken from
        // the stored delay. Until it has passed and the director test below holds, the enemy stays
        // hidden and the next call asks again.
        if (!AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_TeleportTime), ReappearWait())) return;
        if (!ebd::DirectorIdle()) return;
        Reappear(o);
        return;
    }
    // Action 94 is still playing although the reappearance was already done, so the step goes back
    // to waiting and a later call does it again.
    if (Int(EnemyBrain_mi_Mode) == kReappeared) Int(EnemyBrain_mi_Mode) = kWaiting;
}

// Fall heights: at most this is no landing, above the other it kills.
constexpr float kNoLanding = 0.2f;
constexpr float kDeadly = 5.0f;

// Both parts of the life are cleared because EnemyBrain_fn_iGetLife adds them; one left over would
// still count as life.
void FatalFall(OBJ_tdst_GameObject* o) {
    Int(EnemyBrain_mi_KnockHits) = 0;
    Int(EnemyBrain_mi_Life) = 0;
    Int(EnemyBrain_mb_DecisionAllowed) = 0;
    EnemyBrain_fn_GroundImpactParticles(o, 4.0f, 1.0f);
    EnemyBrain_fn_StartAction(o, 43, 0, 1);
}

// Cells the walk and the ring search cannot stand on.
bool Blocked(int32_t cell) { return (cell & 0x20) || (cell & 0x18) == 0x18 || cell == 16; }
// A point outside the grid is not free, and its cell is not read. Among cell values, 8 and 17
// pass, while 16, 24 and anything with bit 0x20 are refused.
bool Free(const MATH_tdst_Vector& p) { return AI_EvalFunc_GRIDIsInGrid_C(&p) && !Blocked(AI_EvalFunc_GRIDCellGet_C(&p)); }
int32_t CellAt(const MATH_tdst_Vector& p) { return AI_EvalFunc_GRIDCellGet_C(&p); }
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// The horizontal cross product with the up axis.
MATH_tdst_Vector CrossUp(const MATH_tdst_Vector& v) { return {v.y, -v.x, 0.0f}; }
MATH_tdst_Vector Rescaled(const MATH_tdst_Vector& v, float length) { return Scale(Normalised(v), length); }

// The offset from the target to the place it reappears at: about the
// reach from the target, to a side when that cell is taken.
MATH_tdst_Vector OffsetFromTarget(const MATH_tdst_Vector& target_at) {
    // Without a layout position, the first path point serves as the anchor.
    const MATH_tdst_Vector layout = Vec(EnemyBrain_mv_LayoutPosition);
    const MATH_tdst_Vector anchor = IsNull(layout) ? Elem<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0) : layout;
    // Adding the target's velocity shifts the place in the direction the target is moving.
    MATH_tdst_Vector candidate = Add(anchor, Vec(EnemyBrain_mv_TargetVelocity));
    candidate.z = target_at.z;
    const float reach = Float(EnemyBrain_mf_ReachBonus) + Float(EnemyBrain_mf_AttackReach);
    MATH_tdst_Vector offset = Horizontal(Sub(candidate, target_at));
    // The distance is set anew either way and only the direction is kept. With a reach of 3, a
    // candidate 1 unit away ends up at 2.5, and one 8 units away at 2.
    offset = Length(offset) < reach ? Rescaled(offset, reach - 0.5f) : Rescaled(offset, 2.0f);
    // Only a cell value of exactly 0 is accepted here, which is stricter than Free.
    if (CellAt(Add(target_at, offset)) != 0) {
        // For an offset of (2, 0, 0) the side is (0, -2, 0): the tries are 1.5 units to (0, -1.5,
        // 0), then to (0, 1.5, 0), and last the full length to (0, 2, 0). If all are taken, the
        // original offset stays and the later grid search has to cope with it.
        const MATH_tdst_Vector side = CrossUp(offset);
        const MATH_tdst_Vector right = Rescaled(side, 1.5f), left = Rescaled(side, -1.5f);
        if (CellAt(Add(target_at, right)) == 0)
            offset = right;
        else if (CellAt(Add(target_at, left)) == 0)
            offset = left;
        else if (CellAt(Sub(target_at, side)) == 0)
            offset = Scale(side, -1.0f);
    }
    return offset;
}

bool SameVector(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

// Advances the teleport by one call, led by the current action and, within action 94, by its
// current item.
int32_t EnemyBrain_trk_TeleportAttack() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    if (!Int(EnemyBrain_mb_Started)) {
        EnemyBrain_fn_DrawWeapons(o);
        Int(EnemyBrain_mb_Started) = 1;
    }
    // Set on every call; EndReappearance is where decisions are allowed again.
    Int(EnemyBrain_mb_DecisionAllowed) = 0;
    const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(o);
    const int32_t item = AI_EvalFunc_ACTCurrentItemGet_C(o);
    if (IsAction(o, a, kReappear)) {
        if (ebd::LayerEnded(o)) EndReappearance(o);
        return AI_C_CodeCompiledEnd;
    }
    if (!IsAction(o, a, kVanish)) {
        // Some other action is playing. If the enemy has already reappeared, only action 98 is
        // missing; otherwise the teleport starts over from idle.
        if (Int(EnemyBrain_mi_Mode) == kReappeared) {
            AI_EvalFunc_ACTActionSet_C(o, kReappear);
        } else {
            Int(EnemyBrain_mi_Mode) = kIdle;
            AI_EvalFunc_ACTActionSet_C(o, kVanish);
        }
        return AI_C_CodeCompiledEnd;
    }
    if (item == 0) {
        const MATH_tdst_Vector at = Vec(EnemyBrain_mv_LayoutDestination);
        EnemyBrain_fn_FacePoint(o, &at);
    } else if (item == 1) {
        // The vanish lasts as long as item 1 of the action. It begins once, because the step is no
        // longer idle afterwards, while the screen point is updated on every call.
        if (Int(EnemyBrain_mi_Mode) == kIdle) BeginVanish(AI_EvalFunc_ACTItemDurationGet_C(o, a, 1));
        ProjectBody();
    } else if (item == 2) {
        FullVanish(o);
    }
    return AI_C_CodeCompiledEnd;
}

// Plays the fall in three stages: action 7 in the air, 43 for the impact, and 6 to get up, after
// which decisions are allowed again.
int32_t EnemyBrain_trk_Fall() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    Int(EnemyBrain_mb_DecisionAllowed) = 0;
    AI_EvalFunc_DYNFlagsSet_C(o, 0, kFallFlag);
    const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(o);
    if (IsAction(o, a, 7)) {
        const float since_ground = Now() - Float(EnemyBrain_mf_LastGroundTime);
        // Ground contact within the last 0.02 s counts as having landed.
        if (since_ground <= 0.02f) {
            // The height is measured from where the fall started, up or down alike. A difference
            // of 6 kills, 3 plays the landing, and 0.1 changes nothing, so action 7 goes on.
            const float h = std::fabs(Vec(EnemyBrain_mv_StartPosition).z - Position(o).z);
            if (h > kDeadly) {
                FatalFall(o);
            } else if (h > kNoLanding) {
                EnemyBrain_fn_GroundImpactParticles(o, 4.0f, 1.0f);
                EnemyBrain_fn_SetAction(o, 43);
            }
        } else if (since_ground >= 10.0f) {
            // Ten seconds without ground contact end the fall as deadly, so an enemy that finds no
            // floor does not fall forever.
            FatalFall(o);
        }
        return AI_C_CodeCompiledEnd;
    }
    if (IsAction(o, a, 43)) {
        if (ebd::LayerEnded(o)) {
            EnemyBrain_fn_GroundImpactParticles(o, 4.0f, 1.0f);
            EnemyBrain_fn_SetAction(o, 6);
        }
        return AI_C_CodeCompiledEnd;
    }
    if (IsAction(o, a, 6) && ebd::LayerEnded(o)) {
        AI_EvalFunc_DYNFlagsSet_C(o, 0, kFallFlag);
        Int(EnemyBrain_mb_RequestPending) = 0;
        // Stamping the ground time here keeps the time since the last contact from counting the
        // landing actions.
        Float(EnemyBrain_mf_LastGroundTime) = Now();
        Int(EnemyBrain_mb_DecisionAllowed) = 1;
    }
    return AI_C_CodeCompiledEnd;
}

// Moves the enemy beside its target, or to the goal object's best position when there is no
// target. Its grid cell is released at the start and marked again at the end, also when no move
// takes place.
void EnemyBrain_fn_TeleportToTarget(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    EnemyBrain_fn_ReleaseGridCell(enemy);
    // This is a reference into the variables, so assigning to it changes the stored path itself.
    MATH_tdst_Vector& first = Elem<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0);
    // An index of -1 means there is no path; the layout position then becomes its first point.
    if (Int(EnemyBrain_mi_PathIndex) == -1 && !IsNull(Vec(EnemyBrain_mv_LayoutPosition))) {
        Int(EnemyBrain_mi_PathIndex) = 0;
        first = Add(Vec(EnemyBrain_mv_LayoutPosition), {0.0f, 0.00001f, 0.0f});
    }
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    // Nothing is moved without a path, or when the enemy already stands at its first point within
    // a tolerance of 1.5.
    if (Int(EnemyBrain_mi_PathIndex) != -1 && !AI_EvalFunc_MATHVecEqual_C(&first, &here, 1.5f)) {
        MATH_tdst_Vector destination{0.0f, 0.0f, 0.0f};
        OBJ_tdst_GameObject* target = Target();
        OBJ_tdst_GameObject* goal = AI_pst_LiveObject(Ref(EnemyBrain_mk_GoalObject));
        if (target) {
            if (OBJ_tdst_GameObject* director = ebd::Director()) ActorDirector_fn_RemoveAttackerOf(director, target, Me());
            EnemyBrain_fn_UpdateLayoutSlot(enemy);
            const MATH_tdst_Vector target_at = Vec(EnemyBrain_mv_TargetPosition);
            destination = Add(target_at, OffsetFromTarget(target_at));
            if (SameVector(destination, target_at))
                AI_DiagError("AI Error: The Teleport Target position is ON the target");
            // The search walks from the target out to the wanted place. The destination is both
            // input and output here, which works because the function copies its points before it
            // writes.
            EnemyBrain_fn_FindTeleportSpot(enemy, &destination, 25.0f, &target_at, &destination);
            if (SameVector(destination, target_at))
                AI_DiagError("AI Error: The Teleport Target position is ON the target");
        } else if (goal) {
            EnemyBrain_fn_GetBestTargetPosition(enemy, &destination, goal);
        }
        if (IsNull(destination)) {
            // No spot: the enemy reappears where it vanished rather than
            // near the world's origin.
            AI_DiagError("AI Error: Bad Path Destination");
        } else {
            Int(EnemyBrain_mi_PathIndex) = 0;
            first = destination;
            int32_t dropped = 0;
            // The ray starts 3 units above the destination and is 15 long, so ground down to 12
            // units below it is found. If there is none, the enemy is not moved and does not turn.
            EnemyBrain_fn_bDropOnGround(enemy, &dropped, Ref(EnemyBrain_mk_Self), &destination, 15.0f);
            if (dropped) {
                const uint32_t face = target ? Ref(EnemyBrain_mk_Target) : Ref(EnemyBrain_mk_GoalObject);
                EnemyBrain_fn_SnapSightToActor(enemy, face, 1.0f, 0);
            }
        }
    }
    EnemyBrain_fn_MarkGridCell(enemy);
}

// Looks for a standing place on the way from one point to another: first along the straight line,
// then, if that is blocked, in widening rows back from the far end. The result is the zero vector
// when nothing is found or both points are the same.
void EnemyBrain_fn_FindTeleportSpot(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out, float radius,
                                    const MATH_tdst_Vector* from, const MATH_tdst_Vector* to) {
    AI_ProcedureContext context(enemy);
    // Copied first, because the caller may pass the same vector as output and as end point, and
    // the output is cleared next.
    const MATH_tdst_Vector f = *from, p = *to;
    *out = {0.0f, 0.0f, 0.0f};
    if (!BrainVars()) return;
    EnemyBrain_fn_ReleaseGridCell(enemy);
    const MATH_tdst_Vector way = Sub(p, f);
    const float length = Length(way);
    // The same point twice gives neither a step to walk by nor a direction
    // to search about.
    if (length > 0.0f) {
        // The line is sampled every 0.9 units, expressed as a fraction of its length.
        const float step = 0.9f / length;
        bool reached = false;
        for (float t = 0.0f;;) {
            MATH_tdst_Vector q{};
            AI_EvalFunc_MATHVecBlend_C(&f, &p, t, &q);
            if (!Free(q)) break;
            t += step;
            // The result is the last point tested as free, not the end itself. For a length of 2
            // the step is 0.45, the points at 0, 0.45 and 0.9 are tested, and the result lies 1.8
            // units along. A way of 0.9 or less gives the starting point.
            if (t >= 1.0f) {
                *out = Add(f, Scale(way, std::max(t - step, 0.0f)));
                reached = true;
                break;
            }
        }
        if (!reached) {
            const MATH_tdst_Vector s = Normalised(Horizontal(Normalised(way)));
            const MATH_tdst_Vector side = CrossUp(s);
            float best_distance = 0.0f;
            bool found = false;
            // Row h lies h units back from the end point and spans h units to either side; the
            // first row with a free point ends the search. Row 0 is the end point itself, whose
            // distance of 0 can never win. With a radius of 25 the last row is 24.
            for (int32_t h = 0; float(h) < radius && !found; ++h) {
                for (int32_t k = -h; k <= h; ++k) {
                    const MATH_tdst_Vector c = Sub(p, Add(Scale(s, float(h)), Scale(side, float(k))));
                    if (!Free(c)) continue;
                    const float d = Length(Sub(c, p));
                    // Within a row the farthest free point wins and the first one keeps a tie, so
                    // in row 1 a corner is preferred to the middle.
                    if (d > best_distance) {
                        best_distance = d;
                        *out = c;
                        found = true;
                    }
                }
            }
        }
    }
    EnemyBrain_fn_MarkGridCell(enemy);
}

// Puts the moved object on the ground under a position and steps it off a cell with bit 0x20. The
// cells and the facing come from the enemy's own variables, so the step fits only when the moved
// object is the enemy itself.
void EnemyBrain_fn_bDropOnGround(OBJ_tdst_GameObject* enemy, int32_t* out, uint32_t moved,
                                 const MATH_tdst_Vector* position, float length) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!BrainVars()) return;
    OBJ_tdst_GameObject* m = AI_pst_LiveObject(moved);
    if (!m) return;
    // Starting above the position lets the ray find ground that lies slightly higher than the
    // point given.
    const MATH_tdst_Vector from = Add(*position, {0.0f, 0.0f, 3.0f});
    const MATH_tdst_Vector ray{0.0f, 0.0f, -length};
    // Without a hit nothing has been moved, and the result stays 0.
    if (!AI_EvalFunc_COLRayCast_C(enemy, &from, &ray, -1, 0, 0, 1)) return;
    MATH_tdst_Vector hit{};
    AI_EvalFunc_COLRayHitPointGet_C(enemy, &hit);
    AI_EvalFunc_OBJPosSet_C(m, &hit);
    AI_EvalFunc_COLPrevMatrixPosSet_C(m, &hit);
    // The cell values and the position read below must belong to the new place.
    EnemyBrain_fn_UpdateSelf(enemy);
    // The first neighbour without the bit is taken, in the order right, left, front, back. If all
    // four have it, the object stays where it landed, and the result is still 1.
    if (Int(EnemyBrain_mi_CellHere) & 0x20) {
        const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position), facing = Vec(EnemyBrain_mv_Facing);
        MATH_tdst_Vector right{}, left{};
        const MATH_tdst_Vector minus_x{-1.0f, 0.0f, 0.0f}, plus_x{1.0f, 0.0f, 0.0f};
        AI_EvalFunc_MATHVecLocalToGlobal_C(m, &minus_x, &right);
        AI_EvalFunc_MATHVecLocalToGlobal_C(m, &plus_x, &left);
        bool move = true;
        MATH_tdst_Vector to{};
        if (!(Int(EnemyBrain_mi_CellRight) & 0x20))
            to = Add(here, right);
        else if (!(Int(EnemyBrain_mi_CellLeft) & 0x20))
            to = Add(here, left);
        else if (!(Int(EnemyBrain_mi_CellFront) & 0x20))
            to = Add(here, facing);
        else if (!(Int(EnemyBrain_mi_CellBack) & 0x20))
            to = Sub(here, facing);
        else
            move = false;
        if (move) {
            AI_EvalFunc_OBJPosSet_C(m, &to);
            AI_EvalFunc_COLPrevMatrixPosSet_C(m, &to);
            // Refreshed once more, since the step has changed the position and the cells around
            // it.
            EnemyBrain_fn_UpdateSelf(enemy);
        }
    }
    *out = 1;
}
