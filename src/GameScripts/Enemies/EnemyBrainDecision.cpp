/*
 * Runs the enemy's fight as two loops, one for close quarters and one for the way there. A pass
 * carries out a pending order, follows the path and settles whether the target still counts, and
 * may end there with a new order. Otherwise it does its upkeep, chooses an action code and weighs
 * it against the running action before dispatching it. The loops share the instance's variables,
 * above all the next target, the action request and the decision flag, which the combat pass
 * writes and both read.
 */
#include "GameScripts/Enemies/EnemyBrainDecision.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"

#include <cmath>

#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/ActorDirectorTargetState.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDestination.h"
#include "GameScripts/Enemies/EnemyBrainChoice.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "GameScripts/Director/ActorDirectorTargetChoice.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Director/ActorDirectorOrders.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

using ebd::Elem;
using ebd::Float;
using ebd::Int;
using ebd::Ref;
using ebd::Vec;

namespace {

// Indexes into kCombatRefs and the cached values, so both lists must keep the same order.
enum : int { kRefGlobal, kRefDirector, kRefNewTargetTrack, kRefCount };
const AI_tdst_KeyRef kCombatRefs[kRefCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_Global},
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
    {AI_REF_Function, EnemyBrain_C_Key_trk_EnterCombat},
};
// The values are read after AI_TrackRefresh at the start of the track.
AI_tdst_RefCache<kRefCount> g_combat{kCombatRefs, {}};
const AI_tdst_KeyRef kApproachRefs[2] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_Global},
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
};
AI_tdst_RefCache<2> g_approach{kApproachRefs, {}};

// Turns a cached word into a function, or null when it still equals its key, is all ones or lies
// below the engine's address base. Callers must test the result before setting a track.
AI_Function* FunctionOf(uint32_t word, uint32_t key) {
    if (word == key || word == 0xFFFFFFFFu || word < plat::kEngineAddressBase) return nullptr;
    return static_cast<AI_Function*>(plat::FromEngineAddress(word));
}

// The answer starts at 0, so a query that writes nothing counts as no.
bool Ask(void (*test)(OBJ_tdst_GameObject*, int32_t*), OBJ_tdst_GameObject* o) {
    int32_t r = 0;
    test(o, &r);
    return r != 0;
}

OBJ_tdst_GameObject* Me() { return ebd::Live(Ref(EnemyBrain_mo_Me)); }

bool CanEngage(OBJ_tdst_GameObject* o) {
    int32_t r = 0;
    EnemyBrain_fn_bCanEngage(o, &r, ebd::Target(), Int(EnemyBrain_mi_LayoutSlot));
    return r != 0;
}

// Whether the approach loop may go on toward its actor: its target with its
// layout slot; without a target, the actor its attack order sent it for,
// tested as the engagement track tested it before giving that order (with
// the director's layout count about that actor), so that it can join the
// fight against him instead of turning back to its node at once.
bool ApproachMayEngage(OBJ_tdst_GameObject* o) {
    if (ebd::Target()) return CanEngage(o);
    OBJ_tdst_GameObject* actor = ebd::Live(Ref(EnemyBrain_mo_NextTarget));
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!actor || !director) return false;
    // The layout about this actor must be computed before the count is read, because the count
    // query takes the director alone and no actor.
    MatrixLayout_ComputeLayout(director, actor, Me(), 63);
    int32_t count = -1;
    ActorDirector_fn_iGetLayoutCount(director, &count);
    int32_t r = 0;
    EnemyBrain_fn_bCanEngage(o, &r, actor, count);
    return r != 0;
}

// Queues an order, takes the next one and applies it.
void FollowOrder(OBJ_tdst_GameObject* o, const AI_Message& m, int32_t force, int32_t above) {
    EnemyBrain_fn_QueueOrder(o, &m);
    EnemyBrain_fn_TakeNextOrder(o, force, above);
    EnemyBrain_fn_PromotePendingOrder(o);
}

// Builds the order from the enemy's own brain instead of through the director, and follows it
// without force.
void DefaultOrder(OBJ_tdst_GameObject* o) {
    AI_Message m{};
    EnemyBrain_fn_BuildOrderMessage(o, &m, 1);
    FollowOrder(o, m, 0, 0);
}

// No code found: the timer starts, and restarts every 0.5 s.
void NoActionTimer() {
    // Zero means the timer is stopped. Started at 12.0, it is cleared by the first call after 0.5
    // s have passed, and the call after that stores a new start.
    float& t = Float(EnemyBrain_mf_NoActionTime);
    if (t == 0.0f)
        t = ebd::Now();
    else if (AI_EvalFunc_TIMEElapsed_C(t, 0.5f))
        t = 0.0f;
}

// 20 is the level both loops treat as no right to interrupt. It is preset, so a query that writes
// nothing leaves the action without that right.
int32_t Level(OBJ_tdst_GameObject* o, int32_t c) {
    int32_t level = 20;
    EnemyBrain_fn_iGetInterruptLevel(o, &level, c);
    return level;
}

// Asks for the best position about `near` and plans the path there, replacing the need for a
// separate order.
void PlanTo(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* near) {
    MATH_tdst_Vector best{};
    EnemyBrain_fn_vGetBestPosition(o, &best, near);
    EnemyBrain_fn_PlanPath(o, &best);
}

// Both loops stop here during a cinematic, with no life left or in a mode other than 2.
bool Fighting(OBJ_tdst_GameObject* o) {
    return !ebd::CinematicRuns() && Int(EnemyBrain_mi_Life) != 0 && Int(EnemyBrain_mi_Mode) == 2 && o;
}

}  // namespace

// One pass of the close fight. The order of the steps matters: orders come before decisions, the
// target is checked before upkeep, and range is settled before an action is chosen. Each early
// return leaves the rest to a later pass.
int32_t EnemyBrain_trk_Combat() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!o || !ebd::HasVars()) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_combat);
    if (!Fighting(o)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* director = ebd::Director();
    // A pending order takes the whole pass, so no action is chosen on top of it. Unlike the
    // approach loop, this does not wait for the director to be idle.
    if (Ask(EnemyBrain_fn_bHasPendingOrder, o)) {
        EnemyBrain_fn_ClearHitHistory(o);
        EnemyBrain_fn_PromotePendingOrder(o);
        return AI_C_CodeCompiledEnd;
    }
    EnemyBrain_fn_FollowPath(o);
    const int32_t flags = Int(EnemyBrain_mi_StateFlags);
    // Needs a bit from both groups: flags of 0x104 clear the history, 0x100 alone does not.
    if ((flags & 0x1c) && (flags & 0xf00)) EnemyBrain_fn_ClearHitHistory(o);
    // Waiting on its link, the enemy follows orders and its path only.
    if (ebd::CinematicRuns() || Int(EnemyBrain_mb_LinkWait) == 1) return AI_C_CodeCompiledEnd;

    OBJ_tdst_GameObject* target = ebd::Target();
    if (target && Int(EnemyBrain_mb_InZone) != 1) {
        // Preset to 1, so without a director the target counts as living.
        int32_t life = 1;
        if (director) ActorDirector_fn_iGetActorLife(director, &life, target);
        if (life == 0) {
            // The target is dropped before the search for another, together with both remembered
            // cells, so nothing below works from the dead actor's place.
            EnemyBrain_fn_SetTarget(o, 0);
            Vec(EnemyBrain_mv_TargetCell) = {0.0f, 0.0f, 0.0f};
            Vec(EnemyBrain_mv_PrevTargetCell) = {0.0f, 0.0f, 0.0f};
            OBJ_tdst_GameObject* node = ebd::Live(Ref(EnemyBrain_mo_NavNode));
            // Position gives the null vector for a missing node, so the height band then lies
            // about 0. With a node at 4 and a band of -1 to 2, actors are sought between heights 3
            // and 6.
            const float node_z = ebd::Position(node).z;
            MATH_tdst_Vector move{};
            EnemyBrain_fn_vGetMoveVector(o, &move);
            int32_t select = 0;
            EnemyBrain_fn_GetSelectFlags(o, &select);
            OBJ_tdst_GameObject* next = nullptr;
            const MATH_tdst_Vector position = Vec(EnemyBrain_mv_Position);
            if (director)
                fn_oSelectAttackTarget(director, &next, Int(EnemyBrain_mi_Team), Me(), &position, &move, 3.141593f,
                                       node_z + Float(EnemyBrain_mf_NodeBandLow),
                                       node_z + Float(EnemyBrain_mf_NodeBandHigh), select);
            // Kept as an engine address, 0 for none. The approach loop tests this actor while it
            // has no target.
            Ref(EnemyBrain_mo_NextTarget) = next ? plat::ToEngineAddress(next) : 0;
            if (next) {
                AI_Function* f = FunctionOf(g_combat.aul_Values[kRefNewTargetTrack], EnemyBrain_C_Key_trk_EnterCombat);
                if (f) {
                    // The track call takes no object, so the running instance is named as its
                    // target first.
                    AI_gpst_TargetInstance = AI_gpst_CurrentInstance;
                    AI_EvalFunc_AITrackSet_C(4, f);
                }
                return AI_C_CodeCompiledEnd;
            }
            // The compare is strict: with a chance of 30, a roll of 12 asks for action 41 and a
            // roll of 30 does not. A code of -1 goes on to the default order.
            const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f);
            const int32_t victory = r < Float(EnemyBrain_mf_VictoryChance) ? ebd::CodeOf(41) : -1;
            if (victory != -1) {
                ebd::DispatchAndSet(o, victory, false);
                return AI_C_CodeCompiledEnd;
            }
            // With the director busy no order is given, and the pass goes on below without a
            // target.
            if (ebd::DirectorIdle()) {
                DefaultOrder(o);
                return AI_C_CodeCompiledEnd;
            }
        }
    } else {
        // Tests the raw reference, not the live object, so the slots are given back even when the
        // target object is gone. This has to come before SetTarget drops the reference.
        if (Ref(EnemyBrain_mo_Target) != 0 && director) ActorDirector_fn_ClearAttackerSlots(director, Me());
        EnemyBrain_fn_SetTarget(o, 0);
        if (ebd::DirectorIdle()) DefaultOrder(o);
        return AI_C_CodeCompiledEnd;
    }

    EnemyBrain_fn_CombatUpkeep(o);
    // Read again, since the branch for a dead target may have dropped it and still come this far.
    target = ebd::Target();
    int32_t in_range = 0;
    EnemyBrain_fn_bIsInAttackRange(o, &in_range, 0);
    if (!in_range) {
        if (target) {
            const MATH_tdst_Vector offset = Vec(EnemyBrain_mv_TargetOffset);
            EnemyBrain_fn_ResetTargetOffsetHistory(o, &offset);
        }
        int32_t near_range = 0;
        EnemyBrain_fn_bIsNearAttackRange(o, &near_range);
        const int32_t current = Int(EnemyBrain_mi_ActionRequest);
        // An attack whose layer is still running is left to finish, even out of range. Other
        // actions, and attacks that have ended, let the enemy be sent off.
        if (!near_range && (!ebd::IsAttack(ebd::ActionNumber(current)) || ebd::LayerEnded(o))) {
            const int32_t slot = Int(EnemyBrain_mi_LayoutSlot);
            const float d = Float(EnemyBrain_mf_TargetDistanceXY);
            // Slot -1 allows 10 units, any other slot 6. At a distance of 8 the enemy is close
            // with slot -1 but not with slot 2.
            const bool close = (slot == -1 && d <= 10.0f) || (slot != -1 && d <= 6.0f);
            int32_t reserved = 0;
            if (close && director && target) ActorDirector_fn_bIsTargetReserved(director, &reserved, target);
            const bool engage = close && !reserved && CanEngage(o);
            // Engaging needs closeness, an unreserved target and CanEngage together. If one fails
            // the director's order ends the pass, but while the director is busy the enemy goes on
            // to choose an action where it stands.
            if (!engage && ebd::DirectorIdle()) {
                Int(EnemyBrain_mi_StateFlags) |= 0x40;
                AI_Message m{};
                fn_MakeOrderMessage2(director, &m, target);
                FollowOrder(o, m, 0, 0);
                return AI_C_CodeCompiledEnd;
            }
        }
    }

    if (OBJ_tdst_GameObject* spawner = ebd::Live(Ref(EnemyBrain_mo_Spawner))) {
        // Preset to 1, so a mode that cannot be read leaves the spawner alone. Mode 0 is moved to
        // 1 for a player target only, while the attack time is marked for other targets too.
        int32_t mode = 1;
        ActorDirector_fn_iGetMode(spawner, &mode);
        if (mode == 0) {
            if (ebd::TargetIsPlayer()) ActorDirector_fn_SetMode(spawner, 1);
            if (director && target) ActorDirector_fn_MarkAttackTime(director, target);
        }
    }
    if (target && director) ActorDirector_fn_CountAttack(director, Me());

    // From here the chosen code and its level are weighed against the running action's status. The
    // cases below may lower the level from 20 to 5, which opens the gate at the end, or clear
    // `allow`, which shuts it.
    int32_t c = -1;
    EnemyBrain_fn_iGetBestCombatAction(o, &c);
    int32_t level = Level(o, c);
    bool allow = true;
    const int32_t status = Int(EnemyBrain_mi_ActionStatus);
    const int32_t current = Int(EnemyBrain_mi_ActionRequest);
    // A reference into the instance: what is written here lasts beyond this pass and also steers
    // the approach loop.
    int32_t& decide = Int(EnemyBrain_mb_DecisionAllowed);
    // During an attack, a choice without the right to interrupt waits until the layer has ended.
    // One with that right opens the decision flag at once.
    if (status & ebd::kStatusAttack) {
        if (level == 20) {
            level = 5;
            if (current != -1 && !ebd::LayerEnded(o)) allow = false;
        } else {
            decide = 1;
            if (Int(EnemyBrain_mi_SightMode)) EnemyBrain_fn_ClearSideStepRequest(o);
        }
    } else if (status & ebd::kStatusPlay) {
        // A running play action gives way to levels of 2 or less: level 2 breaks in, level 3 waits
        // for the layer to end.
        if (!ebd::LayerEnded(o) && level > 2) {
            allow = false;
        } else {
            EnemyBrain_fn_ClearHitHistory(o);
            if (level == 20) level = 5;
        }
    } else if (status & ebd::kStatusHold) {
        // A held action that is chosen again needs no new level. A different code at level 20 gets
        // through only if an earlier decision left the flag set.
        if (c == current) {
            if (level != 20) decide = 1;
        } else if (level == 20) {
            if (decide) level = 5;
        } else {
            decide = 1;
        }
    } else {
        // With none of the three status bits set there is nothing to interrupt, so a found code is
        // dispatched without the gate.
        if (c == -1)
            NoActionTimer();
        else
            ebd::DispatchAndSet(o, c, false);
        return AI_C_CodeCompiledEnd;
    }

    const int32_t path = Int(EnemyBrain_mi_PathIndex);
    // The index is checked against the 100 path points before the array is read, as -1 stands for
    // no path.
    if ((Int(EnemyBrain_mb_RequestPending) || !target) && path >= 0 && path < 100) {
        const MATH_tdst_Vector p = Elem<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, path);
        EnemyBrain_fn_FacePoint(o, &p);
    }
    // The mask joins the attack and play bits, so such a code may be dispatched again while equal
    // to the current one, but a plain held code may not. For example, an attack chosen again at
    // level 20 after its layer ended has level 5 by now and passes if the decision flag is set.
    if (c != -1 && level != 20 && (c != current || (c & 0x6000000)) && allow && decide) {
        // A restart is asked for only when the same code comes again and the action's next item
        // has flag 1.
        const bool restart = c == current && AI_EvalFunc_ACTNextItemFlagsTest_C(o, 1);
        ebd::DispatchAndSet(o, c, restart);
    }
    return AI_C_CodeCompiledEnd;
}

// One pass of the way to the fight. It checks that the approach still makes sense, renews the path
// when it is missing or used up, hands over to the director near attack range, and otherwise picks
// an action for the walk.
int32_t EnemyBrain_trk_Approach() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!o || !ebd::HasVars()) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_approach);
    if (!Fighting(o)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* director = ebd::Director();
    if (ebd::Target() && director) ActorDirector_fn_CountAttack(director, Me());
    // Asked once and used for the whole pass, so the steps below agree on whether orders may be
    // given.
    const bool idle = ebd::DirectorIdle();
    if (Ask(EnemyBrain_fn_bHasPendingOrder, o) && idle) {
        EnemyBrain_fn_PromotePendingOrder(o);
        return AI_C_CodeCompiledEnd;
    }
    EnemyBrain_fn_FollowPath(o);
    // An enemy that may not engage takes its next order by force, unless it can charge. With the
    // director busy it carries on with the approach.
    if (!ApproachMayEngage(o)) {
        if (!Ask(EnemyBrain_fn_bCanCharge, o) && idle) {
            EnemyBrain_fn_TakeNextOrder(o, 1, 1);
            EnemyBrain_fn_PromotePendingOrder(o);
            return AI_C_CodeCompiledEnd;
        }
    } else if (!Ask(EnemyBrain_fn_bIsTargetAlive, o)) {
        int32_t joined = 0;
        // Another actor near it, passing over the dead target.
        EnemyBrain_fn_bFindNearbyActor(o, &joined, ebd::Target());
        if (joined) {
            if (idle) {
                // The next target becomes the target before its reference is cleared. The path is
                // then planned and followed in the same pass, so the enemy does not lose a pass
                // standing still.
                EnemyBrain_fn_SetTarget(o, Ref(EnemyBrain_mo_NextTarget));
                Ref(EnemyBrain_mo_NextTarget) = 0;
                PlanTo(o, ebd::Live(Ref(EnemyBrain_mo_NavNode)));
                EnemyBrain_fn_FollowPath(o);
            }
        } else if (idle) {
            EnemyBrain_fn_TakeNextOrder(o, 1, 0);
            EnemyBrain_fn_PromotePendingOrder(o);
            return AI_C_CodeCompiledEnd;
        }
    }

    EnemyBrain_fn_CombatUpkeep(o);
    int32_t near_range = 0;
    EnemyBrain_fn_bIsNearAttackRange(o, &near_range);
    // Near enough to attack, the enemy stops deciding here and follows the director's order
    // instead.
    if (near_range && idle) {
        AI_Message m{};
        fn_MakeOrderMessage3(director, &m, ebd::Target());
        FollowOrder(o, m, 0, 1);
        return AI_C_CodeCompiledEnd;
    }
    // Having reached a path point, the enemy plans toward its target; having no path, toward its
    // node. Engagement is asked again because the target may have changed above.
    if (!Ask(EnemyBrain_fn_bHasPath, o) || Ask(EnemyBrain_fn_bAtPathPoint, o)) {
        if (Ask(EnemyBrain_fn_bAtPathPoint, o)) {
            if (idle) PlanTo(o, ebd::Target());
        } else if (ApproachMayEngage(o)) {
            if (idle) PlanTo(o, ebd::Live(Ref(EnemyBrain_mo_NavNode)));
        } else if (idle) {
            EnemyBrain_fn_TakeNextOrder(o, 1, 0);
            EnemyBrain_fn_PromotePendingOrder(o);
            return AI_C_CodeCompiledEnd;
        }
    }

    const int32_t current = Int(EnemyBrain_mi_ActionRequest);
    const int32_t status = Int(EnemyBrain_mi_ActionStatus);
    int32_t c = -1;
    int32_t level = 5;
    if (status & (ebd::kStatusAttack | ebd::kStatusHold)) {
        EnemyBrain_fn_iGetBestApproachAction(o, &c, current);
        level = Level(o, c);
    } else if (status & ebd::kStatusPlay) {
        // A new choice is made only once the layer has ended. Until then the current code goes on
        // to the gate with level 5.
        if (ebd::LayerEnded(o)) {
            EnemyBrain_fn_iGetBestApproachAction(o, &c, current);
            level = Level(o, c);
        } else {
            c = current;
        }
    } else {
        // No action runs, so 1 is passed in place of the current code and a found code skips the
        // gate.
        EnemyBrain_fn_iGetBestApproachAction(o, &c, 1);
        if (c == -1)
            NoActionTimer();
        else
            ebd::DispatchAndSet(o, c, false);
        return AI_C_CodeCompiledEnd;
    }
    // Unlike in the combat loop, 20 becomes 5 without conditions, so the gate rests on the code
    // and the decision flag.
    if (level == 20) level = 5;
    // Off the path, the enemy faces its layout place, or the target's position when that place is
    // null.
    if (Int(EnemyBrain_mi_PathIndex) == -1 || Ask(EnemyBrain_fn_bAtPathPoint, o)) {
        const MATH_tdst_Vector layout = Vec(EnemyBrain_mv_LayoutDestination);
        const MATH_tdst_Vector target = Vec(EnemyBrain_mv_TargetPosition);
        if (!ebd::IsZero(layout))
            EnemyBrain_fn_FacePoint(o, &layout);
        else if (!ebd::IsZero(target))
            EnemyBrain_fn_FacePoint(o, &target);
    }
    if (c != -1 && level != 20 && (c != current || (c & 0x6000000)) && Int(EnemyBrain_mb_DecisionAllowed))
        ebd::DispatchAndSet(o, c, false);
    return AI_C_CodeCompiledEnd;
}
