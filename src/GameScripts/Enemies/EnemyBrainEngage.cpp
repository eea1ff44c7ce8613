/*
 * Runs one pass of the enemy's engagement: it follows orders and path, looks for a target, asks
 * for a place about it, chooses the next action and turns the enemy. The steps are in order of
 * precedence, and one that takes an order or starts the reaction to a new target ends the pass, so
 * later steps see no half-changed state. They share the enemy's variables, above all the target,
 * the next target and the current request. A replacement action is only noted when chosen and is
 * played last, after the facing.
 */
#include "GameScripts/Enemies/EnemyBrainEngage.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"

#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Director/ActorDirectorTargetChoice.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Director/ActorDirectorOrders.h"
#include "GameScripts/Enemies/EnemyBrainChoice.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

using ebd::Elem;
using ebd::Float;
using ebd::Int;
using ebd::Ref;
using ebd::Vec;

namespace {

const AI_tdst_KeyRef kRefs[2] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_Global},
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
};
AI_tdst_RefCache<2> g_refs{kRefs, {}};

// The category of an action that continues the current one.
constexpr int32_t kContinues = 20;

// Turns a test with an out parameter into a condition; a test that writes nothing counts as no.
bool Ask(void (*test)(OBJ_tdst_GameObject*, int32_t*), OBJ_tdst_GameObject* o) {
    int32_t r = 0;
    test(o, &r);
    return r != 0;
}

// Only reports: the attack code is still played by the caller. -1 is passed over because it stands
// for no action.
void ReportIfAttack(int32_t code) {
    if (code != -1 && ebd::IsAttack(ebd::ActionNumber(code)))
        AI_DiagError("EnemyBrain->trk_Engage : an attack action where none was expected");
}

// Sets the code's behaviour, keeps its status byte and plays its action.
void Play(OBJ_tdst_GameObject* o, int32_t code) {
    ReportIfAttack(code);
    ebd::DispatchAndSet(o, code, false);
}

// Mode 0 is used while an attack or held action is current, mode 1 when it has ended or none
// applies. The result stays -1 when nothing is found, so callers must test it.
int32_t Choose(OBJ_tdst_GameObject* o, int32_t mode) {
    int32_t next = -1;
    EnemyBrain_fn_iChooseNextAction(o, &next, Int(EnemyBrain_mi_ActionRequest), mode);
    return next;
}

int32_t CategoryOf(OBJ_tdst_GameObject* o, int32_t code) {
    int32_t category = 0;
    EnemyBrain_fn_iGetActionCategory(o, &category, code);
    return category;
}

// The message goes through queue, take and promote in one pass, so the order does not wait for the
// next one. The order of the three calls matters, as each works on what the one before left.
void FollowOrder(OBJ_tdst_GameObject* o, const AI_Message& m) {
    EnemyBrain_fn_QueueOrder(o, &m);
    EnemyBrain_fn_TakeNextOrder(o, 0, 0);
    EnemyBrain_fn_PromotePendingOrder(o);
}

}  // namespace

int32_t EnemyBrain_trk_Engage() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!o || !ebd::HasVars()) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_refs);
    if (ebd::CinematicRuns() || Int(EnemyBrain_mi_Life) == 0 || Int(EnemyBrain_mi_Mode) != 2)
        return AI_C_CodeCompiledEnd;
    // `idle` serves the order and path steps only. The later steps ask DirectorIdle again, since
    // the calls in between may have changed the answer.
    OBJ_tdst_GameObject* director = ebd::Director();
    const bool idle = ebd::DirectorIdle();
    // A pending order waits while the director is busy; the pass then goes on with the path and
    // the rest.
    if (Ask(EnemyBrain_fn_bHasPendingOrder, o) && idle) {
        EnemyBrain_fn_PromotePendingOrder(o);
        return AI_C_CodeCompiledEnd;
    }
    EnemyBrain_fn_FollowPath(o);
    if (Ask(EnemyBrain_fn_bReachedDestination, o)) {
        if (idle) {
            EnemyBrain_fn_TakeNextOrder(o, 1, 1);
            EnemyBrain_fn_PromotePendingOrder(o);
            // An enemy whose node leads nowhere gets no order here: it
            // searches on this frame, the one that lets it take an order.
            if (Int(EnemyBrain_mb_OrderApplied)) return AI_C_CodeCompiledEnd;
        }
    } else if (!Ask(EnemyBrain_fn_bHasUsablePath, o) && idle) {
        // Planned only when the enemy has not arrived, has no usable path and the director is
        // idle, so a path in use is not replaced.
        const MATH_tdst_Vector destination = Vec(EnemyBrain_mv_Destination);
        EnemyBrain_fn_PlanPath(o, &destination);
    }

    // Target search.
    int32_t see = 0;
    EnemyBrain_fn_bCanSee(o, &see);
    // Any one of these stops the search: a cinematic, a target already held, no sight, being held,
    // the director's hold, or ability bit 0x10 on an enemy not yet hurt.
    const bool skip = ebd::CinematicRuns() || Ref(EnemyBrain_mo_Target) != 0 || !see ||
                      Int(EnemyBrain_mi_HeldByActor) != 0 || Ask(EnemyBrain_fn_bDirectorHolds, o) ||
                      ((Int(EnemyBrain_mi_AbilityFlags) & 0x10) && Int(EnemyBrain_mi_WasHurt) == 0);
    bool layout = false;
    if (skip) {
        if (Ref(EnemyBrain_mo_Target) != 0 && Int(EnemyBrain_mi_Engaged) == 0) Int(EnemyBrain_mi_Engaged) = 1;
    } else {
        bool new_target = false;
        const int32_t state = Int(EnemyBrain_mi_BehaviorState);
        // States 13 and 14, set by actions 4 and 7, do not search, but a next target known from
        // before can still lead to the layout step.
        if (state != 13 && state != 14) {
            Vec(EnemyBrain_mv_TargetAim) = {0.0f, 0.0f, 0.0f};
            Vec(EnemyBrain_mv_TargetAimPrevious) = {0.0f, 0.0f, 0.0f};
            Int(EnemyBrain_mi_Engaged) = 1;
            // The height band is measured from the navigation node, not from the enemy: with the
            // node at 2 and bands of -1 and 3, heights 1 to 5 are passed on. The angle 0.785398 is
            // 45 degrees in radians.
            const float z = ebd::Position(ebd::Live(Ref(EnemyBrain_mo_NavNode))).z;
            MATH_tdst_Vector sight{};
            EnemyBrain_fn_GetSightVector(o, &sight);
            int32_t flags = 0;
            EnemyBrain_fn_GetSelectFlags(o, &flags);
            const MATH_tdst_Vector position = Vec(EnemyBrain_mv_Position);
            OBJ_tdst_GameObject* found = nullptr;
            if (director)
                fn_oSelectAttackTarget(director, &found, Int(EnemyBrain_mi_TargetSelectMode),
                                       ebd::Live(Ref(EnemyBrain_mo_Me)), &position, &sight, 0.785398f,
                                       z + Float(EnemyBrain_mf_NodeBandLow), z + Float(EnemyBrain_mf_NodeBandHigh),
                                       flags);
            if (found) {
                const uint32_t reference = plat::ToEngineAddress(found);
                // Only the first sighting rolls 1 to 100 for the reaction; once a next target is
                // stored, a new find simply replaces it. The reference is stored before the
                // question, so it survives the early return.
                if (Ref(EnemyBrain_mo_NextTarget) != 0) {
                    Ref(EnemyBrain_mo_NextTarget) = reference;
                } else {
                    const float r = float(AI_EvalFunc_MATHRandInt_C(1, 100));
                    Ref(EnemyBrain_mo_NextTarget) = reference;
                    int32_t wants = 0;
                    EnemyBrain_fn_bWantsNewTarget(o, &wants, r);
                    if (wants) {
                        int32_t code = -1;
                        EnemyBrain_fn_iFindAction(o, &code, 51);
                        if (code != -1) Play(o, code);
                        return AI_C_CodeCompiledEnd;
                    }
                    new_target = true;
                }
            }
        }
        int32_t in51 = 0;
        EnemyBrain_fn_bInAction51(o, &in51);
        // While action 51 plays, a next target already known waits; the layout step takes it up on
        // a later pass.
        layout = new_target || (Ref(EnemyBrain_mo_NextTarget) != 0 && !in51);
    }
    if (layout) {
        if (Int(EnemyBrain_mb_LinkWait)) Int(EnemyBrain_mb_LinkWait) = 0;
        OBJ_tdst_GameObject* watched = ebd::Live(Ref(EnemyBrain_mo_NextTarget));
        int32_t count = 0;
        if (director) {
            MatrixLayout_ComputeLayout(director, watched, ebd::Live(Ref(EnemyBrain_mo_Me)), 63);
            ActorDirector_fn_iGetLayoutCount(director, &count);
        }
        int32_t engage = 0;
        EnemyBrain_fn_bCanEngage(o, &engage, watched, count);
        // Idle is yes only when a director exists, so the director can be used here without a null
        // test of its own.
        if (engage && ebd::DirectorIdle()) {
            AI_Message m{};
            fn_MakeOrderMessage2(director, &m, watched);
            FollowOrder(o, m);
            return AI_C_CodeCompiledEnd;
        }
    }

    // Approach.
    int32_t approach = 0;
    EnemyBrain_fn_bShouldApproach(o, &approach);
    if (approach && ebd::DirectorIdle()) {
        AI_Message m{};
        fn_MakeOrderMessage3(director, &m, ebd::Target());
        FollowOrder(o, m);
        return AI_C_CodeCompiledEnd;
    }

    // Next action.
    const int32_t flags = Int(EnemyBrain_mi_ActionStatus);
    const int32_t action = Int(EnemyBrain_mi_ActionRequest);
    bool change = false;
    int32_t next = -1;
    // The status bits are tested in order, so attack wins over play and play over hold. An attack
    // gives way only when the category is not 20, a played action only once its layer has ended,
    // and a held one to any different code.
    if (flags & ebd::kStatusAttack) {
        next = Choose(o, 0);
        change = CategoryOf(o, next) != kContinues;
    } else if (flags & ebd::kStatusPlay) {
        if (ebd::LayerEnded(o)) {
            change = true;
            next = Choose(o, 1);
        }
    } else if (flags & ebd::kStatusHold) {
        next = Choose(o, 0);
        change = CategoryOf(o, next) != kContinues || next != action;
    } else {
        // With no status bit set the choice is played here and `change` stays false, so the block
        // at the end does not play it again.
        next = Choose(o, 1);
        if (next == -1) {
            float& t = Float(EnemyBrain_mf_NoActionTime);
            // 0 means no wait is being timed. A first miss at 10.0 stores that time; a miss once
            // 0.5 s have elapsed reports and clears it, so the next miss starts a new wait.
            if (t == 0.0f) {
                t = ebd::Now();
            } else if (AI_EvalFunc_TIMEElapsed_C(t, 0.5f)) {
                t = 0.0f;
                AI_DiagError("EnemyBrain->trk_Engage : no action found for 0.5 s");
            }
        } else {
            Play(o, next);
        }
    }

    // Facing.
    const int32_t path = Int(EnemyBrain_mi_PathIndex);
    // A negative index means no path point: the enemy faces the destination, or its navigation
    // node when the destination is zero. 0 to 99 index the path points; 100 and above leave the
    // facing alone and must not reach the array.
    if (path < 0) {
        MATH_tdst_Vector point = Vec(EnemyBrain_mv_Destination);
        if (ebd::IsZero(point)) point = ebd::Position(ebd::Live(Ref(EnemyBrain_mo_NavNode)));
        EnemyBrain_fn_FacePoint(o, &point);
    } else if (path < 100) {
        const MATH_tdst_Vector point = Elem<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, path);
        EnemyBrain_fn_FacePoint(o, &point);
    }

    // Catches what the branches above let through: -1 for nothing found, and the code already
    // playing. The switch is also held back unless mb_DecisionAllowed is 1.
    if (change && next != -1 && next != action && Int(EnemyBrain_mb_DecisionAllowed) == 1) {
        ReportIfAttack(next);
        EnemyBrain_fn_CheckNotAttack(o, next);
        Play(o, next);
    }
    return AI_C_CodeCompiledEnd;
}
