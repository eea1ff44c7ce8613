#include "GameScripts/Enemies/EnemyBrainShortTracks.h"

#include <cmath>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

using ebd::Float;
using ebd::Int;
using ebd::Ref;
using ebd::Vec;

namespace {

enum : int { kRefVcr, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_VcrManager},
};
// The tracks share one cache, renewed by the first of them to run after a
// world load (each through its own function record's stamp).
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

// Tracks get no argument, so the enemy is the interpreter's current object. A null result means
// there is no object or no brain variables, and the caller ends its step without touching
// anything.
OBJ_tdst_GameObject* Enter() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!o || !ebd::HasVars()) return nullptr;
    AI_TrackRefresh(g_refs);
    return o;
}

OBJ_tdst_GameObject* Me() { return ebd::Live(Ref(EnemyBrain_mo_Me)); }

// The kit's action as an action number (less 150 in the alternative set).
int32_t KitAction(OBJ_tdst_GameObject* o) {
    const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(o);
    // Lets a track test one number for both sets: with the alternative set on, 154 becomes 4 and
    // 155 becomes 5. Numbers below 150 pass unchanged.
    return Int(EnemyBrain_mi_AltActionSet) && a >= 150 ? a - 150 : a;
}

// Seven seconds without ground: the rewind lock for 0.3 s, the fall-death
// action and death.
bool DiesWithoutGround(OBJ_tdst_GameObject* o) {
    // EnemyBrain_mf_GroundTime is the time of the last ground contact, so this measures the time
    // spent in the air. The result is true just on the step that kills the enemy, and a caller
    // with more to do must stop then.
    if (!AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_GroundTime), 7.0f)) return false;
    if (OBJ_tdst_GameObject* vcr = ebd::Live(g_refs.aul_Values[kRefVcr])) VCR_Manager_fn_RaiseRewindLock(vcr, 0.3f);
    if (Float(EnemyBrain_mf_AltBodyEffects) > 0.0f) {
        EnemyBrain_fn_SetAction(o, 95);
        EnemyBrain_fn_KillPaletteEffectsSoft(o);
        EnemyBrain_fn_KillPaletteEffects(o);
    } else {
        EnemyBrain_fn_SetAction(o, 87);
    }
    EnemyBrain_fn_Die(o, 0);
    return true;
}

void Land(OBJ_tdst_GameObject* o) {
    EnemyBrain_fn_GroundImpactParticles(o, 2.0f, 1.0f);
    // Action 5 brings the next step of the fall track into its landing branch.
    EnemyBrain_fn_SetAction(o, 5);
}

// While the target is within reach (with margin), the enemy is not held by
// the action block and sees its target, it takes an attacker slot.
void ClaimAttackerSlot(OBJ_tdst_GameObject* o) {
    OBJ_tdst_GameObject* target = ebd::Target();
    if (!target) return;
    int32_t reach = 0;
    EnemyBrain_fn_bTargetInReach(o, &reach, 1);
    if (!reach || Int(EnemyBrain_mi_ActionBlockHeld) || !(Int(EnemyBrain_mi_SenseFlags) & 0x1000)) return;
    // A missing director just skips the claim; since the claim is repeated on later steps, it is
    // made up when the conditions hold.
    if (OBJ_tdst_GameObject* director = ebd::Director()) ActorDirector_fn_SetAttackerFlag(director, Me(), target, 1);
}

}  // namespace

// Acts just while the director reports a block. Once the block has ended this returns early and
// leaves a held enemy as it is, so that release has to come from elsewhere.
void EnemyBrain_fn_UpdateActionBlock(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!ebd::HasVars()) return;
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director) return;
    int32_t blocked = 0;
    ActorDirector_fn_bIsActionBlocked(director, &blocked);
    if (!blocked) return;
    int32_t near = 0;
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    ActorDirector_fn_bIsNearPlayerInBlock(director, &near, &here, 0.0f);
    if (near) {
        // The held test makes entry happen once and not on each step near the player. Special mode
        // 4 keeps the enemy out, but does not stop an enemy already held from leaving below.
        if (!Int(EnemyBrain_mi_ActionBlockHeld) && Int(EnemyBrain_mi_SpecialMode) != 4)
            EnemyBrain_fn_EnterSlowedState(enemy);
    } else if (Int(EnemyBrain_mi_ActionBlockHeld)) {
        EnemyBrain_fn_LeaveSlowedState(enemy);
    }
}

int32_t EnemyBrain_trk_LoopAction() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    if (ebd::LayerEnded(o)) {
        Int(EnemyBrain_mi_ActionDone) = 1;
        // The loop request is cleared together with the permission to replace the action, so
        // neither outlives the end of the animation layer.
        Int(EnemyBrain_mi_LoopAction) = 0;
    } else {
        Int(EnemyBrain_mi_ActionDone) = 0;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_GetUp() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Int(EnemyBrain_mi_ActionDone) = 0;
    if (!ebd::LayerEnded(o)) {
        // While the animation runs the enemy turns to its target, but just on steps that the frame
        // slot test lets through.
        if (Ref(EnemyBrain_mk_Target) && AI_EvalFunc_AIFrameSlot5_C(o)) {
            const MATH_tdst_Vector at = Vec(EnemyBrain_mv_TargetPosition);
            EnemyBrain_fn_FacePoint(o, &at);
        }
        return AI_C_CodeCompiledEnd;
    }
    Int(EnemyBrain_mi_ActionDone) = 1;
    // These are cleared before the orders and action 16 below, so the new action does not start
    // with counts from the hit that put the enemy down.
    for (int32_t v : {EnemyBrain_mi_HitState, EnemyBrain_mi_IgnoreFrontWall, EnemyBrain_mi_EvadeCount,
                      EnemyBrain_mi_ReactionCounter, EnemyBrain_mi_HurtLatch, EnemyBrain_mi_HurtCounter})
        Int(v) = 0;
    // This get-up gives half the full life (the knock-down's gives a third).
    Int(EnemyBrain_mi_Life) = Int(EnemyBrain_mi_LifeMax) / 2;
    Int(EnemyBrain_mi_LifeReserve) = Int(EnemyBrain_mi_LifeReserveInit);
    EnemyBrain_fn_UpdateActionBlock(o);
    // With a target the former order track is resumed; without one the enemy moves on to its next
    // order.
    if (Ref(EnemyBrain_mk_Target))
        EnemyBrain_fn_RestoreOrderTrack(o);
    else
        EnemyBrain_fn_TakeNextOrder(o, 1, 0);
    EnemyBrain_fn_ResetEndingNoiseSlots(o);
    EnemyBrain_fn_StartAction(o, 16, 0, 1);
    return AI_C_CodeCompiledEnd;
}

// Speed is zeroed before any exit, so the enemy is held still on each step, also while the wait
// time is still running.
int32_t EnemyBrain_trk_Wait() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNSpeedSet_C(o, &still);
    if (DiesWithoutGround(o)) return AI_C_CodeCompiledEnd;
    if (Float(EnemyBrain_mf_WaitUntil) > ebd::Now()) return AI_C_CodeCompiledEnd;
    // Zero stands for no wait. If the enemy is not standing yet, later steps pass the time test at
    // once and try the promotion again.
    Float(EnemyBrain_mf_WaitUntil) = 0.0f;
    if (Int(EnemyBrain_mi_SenseFlags) & 2) EnemyBrain_fn_PromotePendingOrder(o);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_FallAndLand() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Int(EnemyBrain_mi_ActionDone) = 0;
    // The stored positions give the distance covered since the previous one; it serves the last
    // landing test below.
    const MATH_tdst_Vector moved = ebd::Sub(Vec(EnemyBrain_mv_Position), Vec(EnemyBrain_mv_PreviousPosition));
    const float d = std::sqrt(ebd::Dot(moved, moved));
    const int32_t c = KitAction(o);
    if (c == 5) {
        AI_EvalFunc_DYNFlagsSet_C(o, 0x40000000, 0);
        if (ebd::LayerEnded(o)) {
            // Bit 2 is what the wait track asks for before it promotes a pending order, so orders
            // stay pending until the landing animation has ended.
            Int(EnemyBrain_mi_SenseFlags) = (Int(EnemyBrain_mi_SenseFlags) & ~0x400000) | 2;
            Int(EnemyBrain_mi_ActionDone) = 1;
            Int(EnemyBrain_mi_IgnoreFrontWall) = 0;
        }
        return AI_C_CodeCompiledEnd;
    }
    if (c != 4) return AI_C_CodeCompiledEnd;
    const float now = ebd::Now();
    // Exact equality is meant: the ground time equals the clock just when contact was stamped at
    // this very time.
    const bool ground_now = Float(EnemyBrain_mf_GroundTime) == now;
    // The item count needs the real action number, not the reduced one from KitAction, because the
    // query is about the action the object is playing.
    if (AI_EvalFunc_ACTItemCountGet_C(o, AI_EvalFunc_ACTCurrentActionGet_C(o)) == 2) {
        const int32_t item = AI_EvalFunc_ACTCurrentItemGet_C(o);
        if (item == 0) {
            // The start animation's first half never lands: the take-off
            // still touches the ground.
            const int32_t frames = AI_EvalFunc_ANIFrameCountGet_C(o, 0);
            // A frame count of 0 gives progress 0, which avoids the division and cannot land.
            // Frame 12 of 20 gives 0.6 and may land; frame 10 gives 0.5 and may not.
            const float progress = frames > 0 ? AI_EvalFunc_ANIFrameGet_C(o, 0) / float(frames) : 0.0f;
            if (progress > 0.5f && ground_now) {
                Land(o);
                return AI_C_CodeCompiledEnd;
            }
        } else if (item == 1 && ground_now) {
            Land(o);
            return AI_C_CodeCompiledEnd;
        }
        // The result is not needed, as the step ends either way.
        DiesWithoutGround(o);
        return AI_C_CodeCompiledEnd;
    }
    // Without a two-item action there is no animation progress to go by, so landing needs a move
    // of more than 0.8 and ground contact less than 0.05 s old. The distance keeps an enemy that
    // has barely left the ground from landing at once.
    if (d > 0.8f && now - Float(EnemyBrain_mf_GroundTime) < 0.05f) Land(o);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_CommittedAction() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    // Attack and play bits hold the action until its layer ends; without them it may be replaced
    // from the first step.
    Int(EnemyBrain_mi_ActionDone) = (Int(EnemyBrain_mi_ActionFlags) & (ebd::kStatusAttack | ebd::kStatusPlay)) ? 0 : 1;
    EnemyBrain_fn_UpdateActionBlock(o);
    if (ebd::LayerEnded(o)) {
        Int(EnemyBrain_mi_ActionDone) = 1;
        return AI_C_CodeCompiledEnd;
    }
    // Not reached on the step where the layer ends, so a finished action makes no new claim.
    ClaimAttackerSlot(o);
    return AI_C_CodeCompiledEnd;
}

// Differs from the committed action in that it may be replaced on each step, and its claim does
// not depend on the end of the layer.
int32_t EnemyBrain_trk_FreeAction() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Int(EnemyBrain_mi_ActionDone) = 1;
    EnemyBrain_fn_UpdateActionBlock(o);
    ClaimAttackerSlot(o);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_StopAtTargetContact() {
    OBJ_tdst_GameObject* o = Enter();
    // Contact alone does not stop the enemy; the running action must also be an attack. The
    // contact flag is not cleared here, so the stop is repeated on each step while it stays set.
    if (!o || !Int(EnemyBrain_mi_TargetContact)) return AI_C_CodeCompiledEnd;
    int32_t attack = 0;
    EnemyBrain_fn_bIsAttackAction(o, &attack, AI_EvalFunc_ACTCurrentActionGet_C(o));
    if (!attack) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNSpeedSet_C(o, &still);
    AI_EvalFunc_ANILayerModeSet_C(o, 0, 3);
    return AI_C_CodeCompiledEnd;
}

// Three cases are tried in order: no longer held, release requested, and still held. The first two
// return early, so the scripted action is started and ended in the held case alone.
int32_t EnemyBrain_trk_CinematicAction() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Int(EnemyBrain_mi_ActionDone) = 0;
    // The cinematic request keeps the scripted action's frequency and place.
    const float frequency = Float(EnemyBrain_mf_CinematicFrequency);
    const float saved = Float(EnemyBrain_mf_SavedAnimFrequency);
    if (!Int(EnemyBrain_mi_HeldByCinematic)) {
        // After the hold has gone, the enemy still waits until the release request is cleared and
        // no cinematic runs.
        if (Int(EnemyBrain_mi_ReleaseRequested) || ebd::CinematicRuns()) return AI_C_CodeCompiledEnd;
        Int(EnemyBrain_mi_ActionDone) = 1;
        Int(EnemyBrain_mi_ScriptedActionStarted) = 1;
        // A value of -1 means no saved action; writing it back after the start makes sure the
        // action is resumed once.
        if (Int(EnemyBrain_mi_SavedAction) != -1) {
            EnemyBrain_fn_StartAction(o, Int(EnemyBrain_mi_SavedAction), 0, 1);
            Int(EnemyBrain_mi_SavedAction) = -1;
        }
        // Without bit 0x10000 the whole flag word is replaced, not merged, so other bits are lost.
        if (!(Int(EnemyBrain_mi_ActionFlags) & 0x10000)) Int(EnemyBrain_mi_ActionFlags) = 0x8000000;
        Int(EnemyBrain_mi_PathIndex) = -1;
        int32_t reach = 0;
        EnemyBrain_fn_bTargetInReach(o, &reach, 1);
        OBJ_tdst_GameObject* director = ebd::Director();
        // The same conditions as ClaimAttackerSlot, so an enemy coming out of a cinematic beside
        // its target can claim its place on that step.
        if (reach && !Int(EnemyBrain_mi_ActionBlockHeld) && (Int(EnemyBrain_mi_SenseFlags) & 0x1000) && director)
            ActorDirector_fn_SetAttackerFlag(director, o, ebd::Live(Ref(EnemyBrain_mk_Target)), 1);
        return AI_C_CodeCompiledEnd;
    }
    if (Int(EnemyBrain_mi_ReleaseRequested) == 1) {
        EnemyBrain_fn_EndCinematic(o);
        // A saved frequency of 0 means that none was stored, and the layer is left alone.
        if (saved != 0.0f) AI_EvalFunc_ANILayerFrequencySet_C(o, 0, saved);
        Int(EnemyBrain_mi_ScriptedActionStarted) = 1;
        Int(EnemyBrain_mi_CinematicCode) = -1;
        return AI_C_CodeCompiledEnd;
    }
    // The started flag makes this run once per hold; without it the action would restart on each
    // step after the hold's end.
    if (ebd::Now() >= Float(EnemyBrain_mf_HoldEndTime) && !Int(EnemyBrain_mi_ScriptedActionStarted)) {
        const int32_t action = Int(EnemyBrain_mi_CinematicCode);
        if (action == -1) AI_DiagError("AI Error: No cinematic action to play");
        EnemyBrain_fn_SetAction(o, action);
        Int(EnemyBrain_mi_ScriptedActionStarted) = 1;
        const MATH_tdst_Vector at = Vec(EnemyBrain_mv_CinematicPosition);
        if (OBJ_tdst_GameObject* self = ebd::Live(Ref(EnemyBrain_mk_Self))) {
            AI_EvalFunc_OBJPosSet_C(self, &at);
            // The previous collision position is moved along with the object, so the two do not
            // differ by the length of the jump.
            AI_EvalFunc_COLPrevMatrixPosSet_C(self, &at);
        }
        if (frequency != 0.0f) {
            // The old frequency must be read before the new one is set, or the cinematic's own
            // value would be restored later.
            Float(EnemyBrain_mf_SavedAnimFrequency) = AI_EvalFunc_ANILayerFrequencyGet_C(o, 0);
            AI_EvalFunc_ANILayerFrequencySet_C(o, 0, frequency);
        }
    }
    if (ebd::LayerEnded(o)) {
        EnemyBrain_fn_SetAction(o, 16);
        Int(EnemyBrain_mi_ActionFlags) = 0x8000000;
        // Read again rather than taken from saved, because the block above may have stored a new
        // value in this same step.
        const float back = Float(EnemyBrain_mf_SavedAnimFrequency);
        if (back != 0.0f) AI_EvalFunc_ANILayerFrequencySet_C(o, 0, back);
    }
    return AI_C_CodeCompiledEnd;
}
