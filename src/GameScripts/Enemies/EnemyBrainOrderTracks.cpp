/*
 * Holds the three tracks that turn an order or a watched actor into a running behaviour: entering
 * combat, following a navigation order and re-engaging. A track first waits at a gate until the
 * current action may be left, then prepares weapons, target and path, puts the next behaviour into
 * slot 2 and normally clears slot 4. The navigation and re-engage tracks also wait while the
 * director is busy. Nothing is held in locals between runs: a waiting track starts again from its
 * top and reads the enemy's variables afresh.
 */
#include "GameScripts/Enemies/EnemyBrainOrderTracks.h"

#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainChoice.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDestination.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainShortTracks.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/EnemyBrainPerceptionTrack.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"

using ebd::Float;
using ebd::Int;
using ebd::Ref;
using ebd::Vec;

namespace {

enum : int { kRefEngage, kRefCombat, kRefApproach, kRefNavOrder, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, EnemyBrain_C_Key_trk_Engage},
    {AI_REF_Function, EnemyBrain_C_Key_trk_Combat},
    {AI_REF_Function, EnemyBrain_C_Key_trk_Approach},
    {AI_REF_Function, EnemyBrain_C_Key_trk_FollowNavOrder},
};
// One cache for the three tracks, renewed by the first to run after a load.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

OBJ_tdst_GameObject* Enter() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    // The variables are checked before anything else, and a null return tells the track to end
    // without touching them.
    if (!o || !ebd::HasVars()) return nullptr;
    AI_TrackRefresh(g_refs);
    return o;
}

int32_t EndPass() {
    // The holder may be null, so it is written only when there is one. The slots are left alone,
    // which is how a track stays in place while it waits.
    if (AI_gpul_CurrentNodeHolder) *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}

void SetTrack(int32_t track, int32_t ref) {
    AI_gpst_TargetInstance = AI_gpst_CurrentInstance;
    // A key that finds no function empties the slot rather than leaving the former track running
    // in it.
    if (AI_Function* f = enemybrain::ModelFunction(g_refs.aul_Values[ref]))
        AI_EvalFunc_AITrackSet_C(track, f);
    else
        AI_EvalFunc_AITrackClear_C(track);
}

void ClearTrack(int32_t track) {
    AI_gpst_TargetInstance = AI_gpst_CurrentInstance;
    AI_EvalFunc_AITrackClear_C(track);
}

OBJ_tdst_GameObject* Me() { return ebd::Live(Ref(EnemyBrain_mo_Me)); }

int32_t KitAction(OBJ_tdst_GameObject* o) {
    const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(o);
    // With the alternate set on, actions from 150 up are brought back to their base codes: 154
    // becomes 4, while 94 stays 94. The tests on 4, 5, 94 and 98 then hold for both sets.
    return Int(EnemyBrain_mi_AltActionSet) && a >= 150 ? a - 150 : a;
}

AI_Message& CurrentOrder() { return enemybrain::Msg(EnemyBrain_mm_CurrentOrder); }

bool HasCurrentOrder(OBJ_tdst_GameObject* o) {
    int32_t has = 0;
    EnemyBrain_fn_bHasCurrentOrder(o, &has);
    return has != 0;
}

// The running action may be left: after the first layer's end for an
// action that plays through, else once decisions are allowed.
bool ActionMayBeLeft(OBJ_tdst_GameObject* o) {
    if (Int(EnemyBrain_mi_ActionStatus) & ebd::kStatusPlay) return ebd::LayerEnded(o);
    return Int(EnemyBrain_mb_DecisionAllowed) != 0;
}

// The gate of the combat entry and the navigation order: false while the
// track must wait.
bool OrderGate(OBJ_tdst_GameObject* o) {
    const int32_t c = KitAction(o);
    // Actions 94 and 98 are not interrupted to enter combat mode. The mode is read again below, so
    // the track goes on waiting if it is still not 2.
    if (Int(EnemyBrain_mi_Mode) != 2 && c != 94 && c != 98) EnemyBrain_fn_EnterCombatMode(o);
    // The fall and its landing: the decision door alone counts.
    if (c == 4 || c == 5) return Int(EnemyBrain_mb_DecisionAllowed) != 0;
    if (Int(EnemyBrain_mi_Mode) != 2 || ebd::CinematicRuns()) return false;
    return ActionMayBeLeft(o);
}

// Weapons are drawn once, by the first order track past its gate.
void DrawWeaponsOnce(OBJ_tdst_GameObject* o) {
    if (Int(EnemyBrain_mb_Started)) return;
    EnemyBrain_fn_DrawWeapons(o);
    Int(EnemyBrain_mb_Started) = 1;
}

void FightReady(OBJ_tdst_GameObject* o) {
    // The gravity is the same -25 that the message track restores after a cinematic; changing one
    // alone would make the enemy fall differently after the other.
    AI_EvalFunc_COLZDEActiveSet_C(o, 4, 0);
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    AI_EvalFunc_DYNGravitySet_C(o, &gravity);
}

// While the director is busy the enemy plays a wait action, a new one each
// time the last has ended.
void WaitForDirector(OBJ_tdst_GameObject* o) {
    if (!ebd::LayerEnded(o)) return;
    int32_t code = -1;
    EnemyBrain_fn_iChooseWaitAction(o, &code);
    // A code of -1 means no wait action was chosen: nothing is started, and the choice is made
    // again on the next pass.
    if (code != -1) EnemyBrain_fn_StartAction(o, code, 1, 0);
}

float DistanceTo(OBJ_tdst_GameObject* actor) {
    // Measured from the position kept in the enemy's variables. The callers pass only actors they
    // have found to be live.
    const MATH_tdst_Vector d = ebd::Sub(ebd::Position(actor), Vec(EnemyBrain_mv_Position));
    return std::sqrt(ebd::Dot(d, d));
}

MATH_tdst_Vector CellCentre(const MATH_tdst_Vector& p) {
    MATH_tdst_Vector c = p;
    // Without a grid, or with a point outside it, the point itself comes back unchanged.
    if (AI_EvalFunc_GRIDCountGet_C() > 0 && AI_EvalFunc_GRIDIsInGrid_C(&p)) AI_EvalFunc_GRIDCellCenterSnap_C(&p, &c);
    return c;
}

MATH_tdst_Vector SpeedOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector v{};
    AI_EvalFunc_DYNSpeedGet_C(o, &v);
    return v;
}

// Which actor the fight is against: the order's object or the next target
// already chosen.
void ChooseNextTarget(OBJ_tdst_GameObject* o) {
    const uint32_t order_object = CurrentOrder().pst_Object2.address();
    OBJ_tdst_GameObject* object = ebd::Live(order_object);
    OBJ_tdst_GameObject* target = ebd::Target();
    OBJ_tdst_GameObject* next = ebd::Live(Ref(EnemyBrain_mo_NextTarget));
    if (!next && !object) AI_DiagError("EnemyBrain->trk_EnterCombat : the order names no actor");
    // With neither a target nor a next one, the order's object becomes the next target, or none if
    // it is no longer live.
    if (!target && !next) {
        Ref(EnemyBrain_mo_NextTarget) = object ? order_object : 0u;
    } else if (target) {
        if (next == target) AI_DiagError("EnemyBrain->trk_EnterCombat : the next target is the target");
        // A next target already chosen is kept while the enemy has a target; the order's object
        // only fills an empty place.
        if (!next) Ref(EnemyBrain_mo_NextTarget) = object ? order_object : 0u;
    } else if (object && object != next) {
        // Two candidates compete here. The order's object wins if it was the previous target,
        // whatever its distance, or if it is nearer: at 8 against 12 it replaces the one chosen
        // before.
        if (ebd::Live(Ref(EnemyBrain_mo_PreviousTarget)) == object || DistanceTo(object) < DistanceTo(next))
            Ref(EnemyBrain_mo_NextTarget) = order_object;
    }
    EnemyBrain_fn_ClearReevaluateDelay(o);
}

void SwitchTarget(OBJ_tdst_GameObject* o) {
    OBJ_tdst_GameObject* target = ebd::Target();
    OBJ_tdst_GameObject* next = ebd::Live(Ref(EnemyBrain_mo_NextTarget));
    if (target) {
        // With no other actor to go to, the current target and its speed history stay as they are.
        if (!next || next == target) return;
        // Has to come before SetTarget, while the old target can still be read.
        Ref(EnemyBrain_mo_PreviousTarget) = Ref(EnemyBrain_mo_Target);
        EnemyBrain_fn_SetTarget(o, Ref(EnemyBrain_mo_NextTarget));
        const MATH_tdst_Vector v = SpeedOf(next);
        // The history restarts from the new target's speed; otherwise the mean would mix in
        // samples taken from the old one.
        EnemyBrain_fn_ResetTargetSpeedHistory(o, &v);
        Ref(EnemyBrain_mo_NextTarget) = 0;
        return;
    }
    // With no next target either, this sets the target to none, and the speed history is then left
    // alone.
    EnemyBrain_fn_SetTarget(o, next ? Ref(EnemyBrain_mo_NextTarget) : 0u);
    Ref(EnemyBrain_mo_NextTarget) = 0;
    if (OBJ_tdst_GameObject* now = ebd::Target()) {
        const MATH_tdst_Vector v = SpeedOf(now);
        EnemyBrain_fn_ResetTargetSpeedHistory(o, &v);
    }
}

void StartNewOrder(OBJ_tdst_GameObject* o) {
    // An order with the same id as the previous one keeps its spawn point, cells and offset
    // history.
    if (CurrentOrder().i_Id == enemybrain::Msg(EnemyBrain_mm_PreviousOrder).i_Id) return;
    // Only the two lowest bits change: flags of 7 become 4 for a plain approach, and 4 becomes 7
    // otherwise.
    if (Int(EnemyBrain_mb_PlainApproach))
        Int(EnemyBrain_mi_ApproachFlags) &= ~3;
    else
        Int(EnemyBrain_mi_ApproachFlags) |= 3;
    const MATH_tdst_Vector spawn = Vec(EnemyBrain_mv_TargetPosition);
    if (ebd::IsZero(spawn)) AI_DiagError("EnemyBrain->trk_EnterCombat : null target position");
    Vec(EnemyBrain_mv_SpawnPoint) = spawn;
    const MATH_tdst_Vector cell = CellCentre(spawn);
    Vec(EnemyBrain_mv_TargetCell) = cell;
    // Both cells start equal, so the first comparison of the two shows no move by the target.
    Vec(EnemyBrain_mv_PrevTargetCell) = cell;
    const MATH_tdst_Vector offset = ebd::Sub(spawn, Vec(EnemyBrain_mv_Position));
    EnemyBrain_fn_ResetTargetOffsetHistory(o, &offset);
    // Height is left out so that the enemy turns on the level: an offset of (3, 4, 2) gives the
    // sight (0.6, 0.8, 0).
    const MATH_tdst_Vector sight = ebd::Normalised({offset.x, offset.y, 0.0f});
    EnemyBrain_fn_SetWantedSight(o, &sight, 1);
}

// Plans a way to where the enemy stands best about the object.
void PlanNear(OBJ_tdst_GameObject* o, uint32_t object) {
    // This only plans. ReEngage calls FollowPath afterwards, while FollowNavOrder leaves with the
    // plan alone.
    MATH_tdst_Vector best{};
    EnemyBrain_fn_GetBestTargetPosition(o, &best, ebd::Live(object));
    EnemyBrain_fn_PlanPath(o, &best);
}

}  // namespace

// ChooseNextTarget only names a candidate, SwitchTarget makes it the target, and StartNewOrder
// then sets up the approach, so the three must keep this order. Without a current order the choice
// is skipped, but the enemy still goes on into combat.
int32_t EnemyBrain_trk_EnterCombat() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    if (!OrderGate(o)) return EndPass();
    DrawWeaponsOnce(o);
    EnemyBrain_fn_CheckTimeEffect(o);
    if (HasCurrentOrder(o)) {
        FightReady(o);
        Int(EnemyBrain_mb_RequestPending) = 0;
        EnemyBrain_fn_ClearContactTimes(o);
        Int(EnemyBrain_mi_AbilityFlags) &= ~0x10000000;
        ChooseNextTarget(o);
    }
    SwitchTarget(o);
    StartNewOrder(o);
    Ref(EnemyBrain_mo_NextTarget) = 0;
    EnemyBrain_fn_ClearHitHistory(o);
    EnemyBrain_fn_FollowPath(o);
    Int(EnemyBrain_mb_InCombatLoop) = 1;
    // A running attack keeps its own decision state; otherwise decisions are opened at once for
    // the combat track.
    if (!(Int(EnemyBrain_mi_ActionStatus) & ebd::kStatusAttack)) Int(EnemyBrain_mb_DecisionAllowed) = 1;
    SetTrack(2, kRefCombat);
    ClearTrack(4);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_FollowNavOrder() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    if (!OrderGate(o)) return EndPass();
    // Tested before the order is read, so an order that arrives while the director is busy is
    // still whole when the wait ends.
    if (!ebd::DirectorIdle()) {
        WaitForDirector(o);
        return EndPass();
    }
    DrawWeaponsOnce(o);
    EnemyBrain_fn_CheckTimeEffect(o);
    if (HasCurrentOrder(o)) {
        FightReady(o);
        Int(EnemyBrain_mb_RequestPending) = 0;
        const AI_Message& order = CurrentOrder();
        // The navigation node travels as the order's sender. The link is made from the old node to
        // the new one, so it must be set before the old reference is overwritten.
        const uint32_t node = order.pst_Sender.address();
        EnemyBrain_fn_SetNavigationLink(o, Ref(EnemyBrain_mo_NavNode), node);
        if (!node) AI_DiagError("EnemyBrain->trk_FollowNavOrder : null navigation node");
        Ref(EnemyBrain_mo_NavNode) = node;
        const MATH_tdst_Vector spawn = order.st_Vector1;
        if (ebd::IsZero(spawn)) AI_DiagError("EnemyBrain->trk_FollowNavOrder : null order position");
        Vec(EnemyBrain_mv_SpawnPoint) = spawn;
        EnemyBrain_fn_FacePoint(o, &spawn);
        if (Int(EnemyBrain_mb_DecisionAllowed)) Int(EnemyBrain_mi_ActionStatus) = 0;
        Int(EnemyBrain_mi_ApproachFlags) &= ~1;
        SetTrack(2, kRefEngage);
        Int(EnemyBrain_mi_ApproachStep) = 0;
        // The attacker flag is taken back while the target is still known; after SetTarget with 0
        // there would be no actor to name to the director.
        if (OBJ_tdst_GameObject* target = ebd::Target()) {
            if (OBJ_tdst_GameObject* director = ebd::Director())
                ActorDirector_fn_SetAttackerFlag(director, Me(), target, 0);
        }
        Ref(EnemyBrain_mo_NextTarget) = 0;
        EnemyBrain_fn_SetTarget(o, 0);
        Int(EnemyBrain_mb_InCombatLoop) = 0;
        Int(EnemyBrain_mb_DecisionAllowed) = 1;
        // Uses the node stored above, so the way leads to the order's node and not to the target
        // just dropped.
        PlanNear(o, Ref(EnemyBrain_mo_NavNode));
        EnemyBrain_fn_ClearReevaluateDelay(o);
    }
    // Reached without a current order too: the track then leaves slot 4 and slot 2 keeps what it
    // had.
    ClearTrack(4);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_ReEngage() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    const int32_t c = KitAction(o);
    // The body state is tested again below, so a body not yet back to normal makes the track wait.
    if (Int(EnemyBrain_mi_BodyState) != 2 && c != 94 && c != 98) EnemyBrain_fn_RestoreNormalBody(o);
    if (c == 5 || c == 4) {
        // The landing waits for its end even while a cinematic runs.
        if (Int(EnemyBrain_mi_ActionDone) != 1) return AI_C_CodeCompiledEnd;
    } else {
        if (Int(EnemyBrain_mi_BodyState) != 2 || ebd::CinematicRuns()) return AI_C_CodeCompiledEnd;
        // An action that plays through may be left when its layer has ended; another must be
        // marked done.
        const bool may_leave = (Int(EnemyBrain_mi_ActionFlags) & ebd::kStatusPlay) ? ebd::LayerEnded(o)
                                                                                   : Int(EnemyBrain_mi_ActionDone) == 1;
        if (!may_leave) return AI_C_CodeCompiledEnd;
    }
    if (!ebd::DirectorIdle()) {
        WaitForDirector(o);
        return AI_C_CodeCompiledEnd;
    }
    // The weapon trails are made once per life, at the first engagement.
    if (Int(EnemyBrain_mi_InCombat) == 0) {
        EnemyBrain_fn_DrawWeapons(o);
        Int(EnemyBrain_mi_InCombat) = 1;
    }
    EnemyBrain_fn_UpdateActionBlock(o);
    Int(EnemyBrain_mi_MoveFlags) &= ~1;
    FightReady(o);
    Int(EnemyBrain_mi_IgnoreFrontWall) = 0;
    EnemyBrain_fn_ResetWeaponFlag(o);
    EnemyBrain_fn_ClearTeleportRequest(o);
    // Three cases follow: a live target, a watched actor without a target, and neither. The first
    // two plan a way near the goal object and start the approach.
    const uint32_t watched = Ref(EnemyBrain_mk_WatchedActor);
    if (OBJ_tdst_GameObject* target = ebd::Target()) {
        if (Ref(EnemyBrain_mk_Target) != watched) {
            // The target changed since the order: its old place is dropped.
            Vec(EnemyBrain_mv_LayoutPosition) = {0.0f, 0.0f, 0.0f};
            // A slot of -1 stands for no place in the layout, the same value UpdateLayoutSlot
            // tests for.
            Int(EnemyBrain_mi_LayoutSlot) = -1;
        }
        if (watched) EnemyBrain_fn_UpdateTargetData(o, watched);
        const MATH_tdst_Vector v = SpeedOf(target);
        EnemyBrain_fn_ResetTargetSpeedHistory(o, &v);
        if (OBJ_tdst_GameObject* director = ebd::Director())
            ActorDirector_fn_SetAttackerFlag(director, Me(), target, 0);
        PlanNear(o, Ref(EnemyBrain_mk_GoalObject));
        EnemyBrain_fn_FollowPath(o);
        // With a target the action is marked done whatever is running. The branch for a watched
        // actor alone spares an attack and leaves its state as it is.
        Int(EnemyBrain_mi_ActionDone) = 1;
        SetTrack(2, kRefApproach);
        ClearTrack(4);
    } else if (watched) {
        EnemyBrain_fn_UpdateTargetData(o, watched);
        PlanNear(o, Ref(EnemyBrain_mk_GoalObject));
        EnemyBrain_fn_FollowPath(o);
        SetTrack(2, kRefApproach);
        if (!(Int(EnemyBrain_mi_ActionFlags) & ebd::kStatusAttack)) Int(EnemyBrain_mi_ActionDone) = 1;
        ClearTrack(4);
    } else {
        // With nobody to fight, slot 4 is handed to the navigation order instead of being cleared,
        // and slot 2 is left untouched.
        SetTrack(4, kRefNavOrder);
    }
    return AI_C_CodeCompiledEnd;
}
