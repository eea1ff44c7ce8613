/*
 * Steers an enemy through the actions it is playing, from attacks, blocks and steps to knockdown,
 * death and removal. Each track enters through Enter, which yields the running enemy or ends the
 * pass, and then works on that instance's variables. The tracks share the decision flag: many
 * forbid decisions while an action plays and allow them once its layer has ended. At that end a
 * track either clears itself, starts a follow-up action or stays in place for the next run. The
 * director is told of attacks and claims, and the enrolment track registers the removal callback
 * that later tidies up.
 */
#include "GameScripts/Enemies/EnemyBrainActionTracks.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "GameScripts/Enemies/EnemyBrainReadiness.h"
#include "GameScripts/Enemies/EnemyBrainShortTracks.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"

#include <algorithm>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainDestination.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainHurt.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainKnockDown.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using ebd::Float;
using ebd::Int;
using ebd::Ref;
using ebd::Vec;

namespace {

// These values index both kRefs and the cached words in g_refs, so a new entry goes before
// kRefCount and its row takes the same place in kRefs.
enum : int { kRefVcr, kRefPlayer, kRefCorpse, kRefRegistry, kRefOnRemoved, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_VcrManager},
    {AI_REF_GameObject, EnemyBrain_C_Obj_Player},
    {AI_REF_Function, EnemyBrain_C_Key_trk_Corpse},
    {AI_REF_GameObject, Actor_Manager_C_ObjectKey},
    {AI_REF_Function, EnemyBrain_C_Key_trk_OnRemoved},
};
// The tracks share one cache: each refreshes it through its own record's
// stamp, so a world load renews it on the first track that runs.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

// The enemy of the running track, null when it has no variables.
OBJ_tdst_GameObject* Enter() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    // Int, Float and Ref reach straight into the running instance's buffer, so no track may use
    // them before this test has passed.
    if (!o || !ebd::HasVars()) return nullptr;
    // The refresh fills the cached words, so a track has to call Enter before it reads
    // g_refs.aul_Values.
    AI_TrackRefresh(g_refs);
    return o;
}

// The flag outlives the track's run. A path that returns after Forbid without a later Allow keeps
// decisions forbidden until something else writes it.
void Allow() { Int(EnemyBrain_mb_DecisionAllowed) = 1; }
void Forbid() { Int(EnemyBrain_mb_DecisionAllowed) = 0; }
bool Ended(OBJ_tdst_GameObject* o) { return ebd::LayerEnded(o); }

// Clears track 3 (the running one) and ends the pass.
int32_t Clear() {
    // The clear call names no object, so the target instance is pointed at the running enemy
    // first.
    AI_gpst_TargetInstance = AI_gpst_CurrentInstance;
    AI_EvalFunc_AITrackClear_C(3);
    // The same word is written by trk_KnockdownPlay when it switches action without clearing its
    // track. The holder may be null, hence the test.
    if (AI_gpul_CurrentNodeHolder) *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}

// The kit's action, read as an action number (less 150 while engaged).
int32_t KitAction(OBJ_tdst_GameObject* o) {
    const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(o);
    // While engaged, 166 reads as 16 and 149 stays 149; otherwise 166 stays 166. The tracks can
    // thus compare with one set of numbers in both cases.
    return Int(EnemyBrain_mb_Engaged) && a >= 150 ? a - 150 : a;
}

// The kept reference may no longer lead to a live object, so the result can be null; trk_Register
// then falls back on the running object.
OBJ_tdst_GameObject* Me() { return ebd::Live(Ref(EnemyBrain_mo_Me)); }

// Marks this enemy as an attacker of its target with the director. It needs the target in attack
// range, time not slowed and state bit 0x1000 set. The stance and rest tracks call it on their
// runs, so the claim is renewed while these hold; when they fail it simply returns and does not
// withdraw an earlier claim.
void SlotClaim(OBJ_tdst_GameObject* o) {
    // Results come back through pointers here and below. The preset value is what counts if the
    // call leaves it alone, or is skipped for want of a director.
    int32_t in_range = 0;
    EnemyBrain_fn_bIsInAttackRange(o, &in_range, 1);
    if (!in_range || Int(EnemyBrain_mb_TimeSlowed) || !(Int(EnemyBrain_mi_StateFlags) & 0x1000)) return;
    OBJ_tdst_GameObject* director = ebd::Director();
    OBJ_tdst_GameObject* target = ebd::Target();
    if (director && target) ActorDirector_fn_SetAttackerFlag(director, Me(), target, 1);
}

void StartAction(OBJ_tdst_GameObject* o, int32_t n) { EnemyBrain_fn_StartAction(o, n, 0, 1); }

// Fraction of layer 0 already played: frame 15 of 40 gives 0.375. Without frames it returns 0,
// which avoids the division and reads as not yet begun.
float LayerProgress(OBJ_tdst_GameObject* o) {
    const int32_t frames = AI_EvalFunc_ANIFrameCountGet_C(o, 0);
    return frames > 0 ? AI_EvalFunc_ANIFrameGet_C(o, 0) / float(frames) : 0.0f;
}

// The rest action: 16 while the director's state value is set or the link
// wait runs, else 0.
int32_t RestAction(OBJ_tdst_GameObject* o) {
    // Without a director the value stays 0, so the link wait alone decides.
    int32_t state = 0;
    if (OBJ_tdst_GameObject* director = ebd::Director()) ActorDirector_fn_iGetStateValue(director, &state);
    int32_t waiting = 0;
    EnemyBrain_fn_bIsLinkWaiting(o, &waiting);
    return state != 0 || waiting ? 16 : 0;
}

void ZonesAndCob(OBJ_tdst_GameObject* o, bool on) {
    // -1 has all bits set, so the whole mask is switched in one call: on passes it as the first
    // argument, off as the second.
    AI_EvalFunc_COLZDEActiveSet_C(o, on ? -1 : 0, on ? 0 : -1);
    AI_EvalFunc_COLCobFlagsSet_C(o, on ? -1 : 0, on ? 0 : -1);
}

}  // namespace

// While the attack plays, this only forbids decisions and refreshes the attack bits. The run that
// finds the layer ended does the closing work once and clears the track.
int32_t EnemyBrain_trk_AttackPlay() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Forbid();
    if (!Ended(o)) {
        // Both values are read afresh on each run, since they belong to the current point of the
        // action. The ending run does not touch them, so the last ones read remain.
        Int(EnemyBrain_mi_AttackDirBits) = AI_EvalFunc_ACTItemFlagsGet_C(o);
        Int(EnemyBrain_mi_AttackBits) = AI_EvalFunc_ACTNextItemFlagsTest_C(o, 0xffff);
        return AI_C_CodeCompiledEnd;
    }
    Allow();
    EnemyBrain_fn_ClearHitHistory(o);
    int32_t pending = 0;
    // A contact still open is closed before the director hears that the attack is over.
    EnemyBrain_fn_bIsFlag24Set(o, &pending);
    if (pending) EnemyBrain_fn_ClosePendingContact(o);
    OBJ_tdst_GameObject* target = ebd::Target();
    OBJ_tdst_GameObject* director = ebd::Director();
    // When the target or the director is gone, the reports are skipped but the track still ends
    // normally.
    if (target && director) {
        if (Int(EnemyBrain_mi_StateFlags) & 0x1000) ActorDirector_fn_SetAttackerFlag(director, Me(), target, 1);
        const MATH_tdst_Vector p = Vec(EnemyBrain_mv_Position);
        ActorDirector_fn_CountAttackNear(director, target, &p);
        // EndAttack comes last, after the attacker flag has been renewed and the attack counted
        // near the target.
        ActorDirector_fn_EndAttack(director, Me(), target);
    }
    // The end of an attack is when defence help may be given again.
    EnemyBrain_fn_SetDefenseReady(o);
    // Clearing the track keeps the next run from finding the layer still ended and counting the
    // same attack again.
    return Clear();
}

int32_t EnemyBrain_trk_BlockStance() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    EnemyBrain_fn_CheckTimeEffect(o);
    Allow();
    // Action 30 is set only when another action has ended, so a stance already playing is not
    // started over.
    if (Ended(o) && KitAction(o) != 30) EnemyBrain_fn_SetAction(o, 30);
    const float now = ebd::Now();
    const bool recovering = now - Float(EnemyBrain_mf_HurtTime) < Float(EnemyBrain_mf_HurtRecovery);
    // True once the pause has run out, not while it lasts. With a hurt at 10.0 and recovery 2.0,
    // and a pause from 10.0 of 0.5, decisions are forbidden from 10.5 until just before 12.0.
    const bool paused = now - Float(EnemyBrain_mf_ActPauseTime) >= Float(EnemyBrain_mf_ActPause);
    if (recovering && paused) {
        Forbid();
    } else if (KitAction(o) == 30) {
        Int(EnemyBrain_mi_ActionStatus) = 0x08010000;
        EnemyBrain_fn_RestartReevaluation(o);
        SlotClaim(o);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_StaggerPlay() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    const int32_t action = KitAction(o);
    if (Ended(o)) {
        // Action 121 leads on into a death action, so this branch leaves the decision flag alone;
        // any other ended action frees decisions. 0x58 is 88, the number trk_PlayThenAction88 also
        // starts, here with the top bit set.
        if (action == 121)
            EnemyBrain_fn_StartDeathAction(o, int32_t(0x80000058u));
        else
            Allow();
        return AI_C_CodeCompiledEnd;
    }
    Forbid();
    EnemyBrain_fn_SetTurnBoost(o, 0.0f);
    const float since = ebd::Now() - Float(EnemyBrain_mf_StaggerTime);
    if (action == 39 && since < 0.5f) {
        if (ebd::Target())
            EnemyBrain_fn_SnapSightToActor(o, Ref(EnemyBrain_mo_Target), std::clamp(since / 0.5f, 0.0f, 1.0f), 0);
    }
    // Action 128 frees decisions before its layer ends. Zeroing the stamp makes the elapsed time
    // equal to the clock itself, so on later runs this test keeps passing and undoes the Forbid
    // above each time.
    if (action == 128 && since >= 1.25f) {
        Float(EnemyBrain_mf_StaggerTime) = 0.0f;
        Allow();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_StepPlay() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Forbid();
    EnemyBrain_fn_CheckTimeEffect(o);
    if (Ended(o)) {
        if (Int(EnemyBrain_mi_SightMode)) EnemyBrain_fn_ClearSideStepRequest(o);
        Allow();
        return Clear();
    }
    // Only action 19 blends its turn. Layer 1 follows the angle still to turn while layer 2 fades
    // out.
    if (KitAction(o) == 19 && Int(EnemyBrain_mb_StepTurnBlend)) {
        const float dt = ebd::FrameTime();
        // Scales the remaining angle to a weight of at most 1: 0.353553 gives 0.5, and 0.707107 or
        // more gives 1.
        const float e = std::min(Float(EnemyBrain_mf_TurnAngleLeft), 0.707107f) / 0.707107f;
        float w2 = AI_EvalFunc_ANIBlendWeightGet_C(o, 2);
        // Layer 2 loses weight at one unit per second and goes first, because the cap on layer 1
        // below uses its new value.
        if (w2 > 0.0f) {
            w2 = std::max(0.0f, w2 - dt);
            AI_EvalFunc_ANIBlendWeightSet_C(o, 2, w2);
        }
        float w1 = AI_EvalFunc_ANIBlendWeightGet_C(o, 1);
        // The weight moves toward its goal by no more than dt, so it cannot jump. From 0.2 toward
        // 0.5 with dt 0.02 it becomes 0.22.
        w1 += std::clamp(e - w1, -dt, dt);
        w1 = std::clamp(w1, 0.0f, 1.0f);
        // The two weights together may not pass 1; with layer 2 at 0.9, layer 1 gets 0.1 at most.
        if (w1 + w2 > 1.0f) w1 = 1.0f - w2;
        AI_EvalFunc_ANIBlendWeightSet_C(o, 1, w1);
    }
    return AI_C_CodeCompiledEnd;
}

// Watches a playing action for the moment to answer the target's attack with a block. Each test
// that fails returns and leaves the next run to try again; the counters are reset when the layer
// has ended.
int32_t EnemyBrain_trk_ParryWatch() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Forbid();
    if (Ended(o)) {
        Int(EnemyBrain_mi_BlockCount) = 0;
        Int(EnemyBrain_mi_UnansweredHits) = 0;
        Allow();
        Int(EnemyBrain_mi_StateFlags) &= ~0x2000;
        EnemyBrain_fn_StampReevaluation(o);
        return AI_C_CodeCompiledEnd;
    }
    int32_t fall = 0;
    // The roll is new on each run, so the chance applies per run and not once per action.
    EnemyBrain_fn_bWantsFall(o, &fall, AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f));
    if (fall) {
        Allow();
        return AI_C_CodeCompiledEnd;
    }
    OBJ_tdst_GameObject* target = ebd::Target();
    // Nothing is answered in the first 35 percent of the action; frame 14 of 40 is still too
    // early, frame 15 is not.
    if (!target || LayerProgress(o) <= 0.35f) return AI_C_CodeCompiledEnd;
    int32_t value = 0;
    if (OBJ_tdst_GameObject* director = ebd::Director()) ActorDirector_fn_iGetActorAttackValue(director, &value,
        target);
    // Stored before the comparison, so the variable also shows values other than 50. Without a
    // director it becomes 0 and no block follows.
    Int(EnemyBrain_mi_TargetAttackValue) = value;
    if (value != 50) return AI_C_CodeCompiledEnd;
    int32_t counter = 0;
    EnemyBrain_fn_bShouldCounterBlock(o, &counter);
    if (!counter) return AI_C_CodeCompiledEnd;
    // The object the target's model keeps at +4612 (its weapon).
    const AI_Instance* ti = AI_pst_GetInstance(target);
    // The target may be of another model, so its variable block must reach 4616 bytes, the offset
    // 4612 plus one word, before the word is read.
    const AI_VarSet* vs = ti && ti->pst_Model ? ti->pst_Model->pst_VarSet : nullptr;
    if (!ti || !ti->pc_VarsBuffer || !vs || vs->ul_SizeBufferInit < 4616u) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* weapon = ebd::Live(*reinterpret_cast<const uint32_t*>(ti->pc_VarsBuffer + 4612));
    // The enemy's position must lie inside the weapon's bounding volume, so a swing that is out of
    // reach draws no block.
    if (!weapon || !AI_EvalFunc_COLPosInBVTest_C(o, weapon)) return AI_C_CodeCompiledEnd;
    const int32_t code = ebd::CodeOf(30);
    if (code == -1) {
        AI_DiagError("Action was not registered as a valid action");
        return AI_C_CodeCompiledEnd;
    }
    // The dispatch gets a pointer to current and may replace the code, so the status is taken from
    // what comes back and not from the code asked for.
    int32_t current = code;
    EnemyBrain_fn_DispatchBehavior(o, &current, code);
    Int(EnemyBrain_mi_ActionStatus) = ebd::StatusByte(current);
    // -1 means no block direction was found. The action then stays as it is, but the enemy still
    // turns fully to the target.
    int32_t block = -1;
    EnemyBrain_fn_iGetBlockDirectionAction(o, &block);
    if (block != -1) EnemyBrain_fn_SetAction(o, ebd::ActionNumber(block) | ebd::kRestart);
    EnemyBrain_fn_SnapSightToActor(o, Ref(EnemyBrain_mo_Target), 1.0f, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_RestPlay() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    if (AI_EvalFunc_AIFrameSlot11_C(o) && AI_EvalFunc_AIFrameSlot5_C(o)) EnemyBrain_fn_StopNoiseSlots(o);
    EnemyBrain_fn_CheckTimeEffect(o);
    const int32_t action = KitAction(o);
    // Actions 113 and 114 are played to their end before action 16 follows, and the decision flag
    // is left alone meanwhile. Other actions allow decisions, except while they still play and the
    // next item carries flag 2.
    if (action != 113 && action != 114) {
        Allow();
        if (!Ended(o) && AI_EvalFunc_ACTNextItemFlagsTest_C(o, 2)) Forbid();
    } else if (Ended(o)) {
        EnemyBrain_fn_SetAction(o, 16);
    }
    SlotClaim(o);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_PlayThenRestart() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Forbid();
    if (!Ended(o)) return AI_C_CodeCompiledEnd;
    Allow();
    EnemyBrain_fn_RestartReevaluation(o);
    return Clear();
}

int32_t EnemyBrain_trk_AllowDecisions() {
    if (Enter()) Allow();
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_RestWait() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    EnemyBrain_fn_CheckTimeEffect(o);
    // Forbidding first is what differs from trk_RestPlay: during 113 and 114 decisions are really
    // closed here, while other actions open them again below.
    Forbid();
    const int32_t action = KitAction(o);
    if (action != 113 && action != 114) {
        Allow();
    } else if (Ended(o)) {
        // The rest action is started here too; else decisions would stay
        // forbidden for good once 113 or 114 ended.
        const int32_t code = ebd::CodeOf(RestAction(o));
        // With -1 nothing is started, and a later run that still finds the layer ended tries
        // again.
        if (code != -1) ebd::DispatchAndSet(o, code, false);
    }
    if (ebd::Target()) SlotClaim(o);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_PlayOnce() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Forbid();
    if (!Ended(o)) return AI_C_CodeCompiledEnd;
    Allow();
    return Clear();
}

int32_t EnemyBrain_trk_EngagedSway() {
    if (OBJ_tdst_GameObject* o = Enter()) EnemyBrain_fn_UpdateBoneWiggle(o);
    return AI_C_CodeCompiledEnd;
}

// Runs as the callback that trk_Register adds for event 6. The notified flag is tested so that a
// spawner already told is not told again.
int32_t EnemyBrain_trk_OnRemoved() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    EnemyBrain_fn_Die(o, 1);
    if (!Int(EnemyBrain_mb_SpawnerNotified)) EnemyBrain_fn_LeaveSpawner(o);
    if (Int(EnemyBrain_mb_EffectFadeOn) && Float(EnemyBrain_mf_EffectFadeTime) != 0.5f) EnemyBrain_fn_EndEffectFade(o);
    return AI_C_CodeCompiledEnd;
}

void EnemyBrain_fn_SpecialEndStep(OBJ_tdst_GameObject* o) {
    // Int works on the running instance, so the context for this object must be in place before
    // HasVars and the flags are used.
    AI_ProcedureContext context(o);
    if (ebd::HasVars()) Int(EnemyBrain_mi_StateFlags) &= ~(0x40000 | 0x8000);
}

int32_t EnemyBrain_trk_DownEnd() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Forbid();
    if (Int(EnemyBrain_mi_StateFlags) & 0x40000) {
        // For 25 seconds from the stamp, each run renews the slot times on the player and returns
        // before any removal work, even if the layer has ended. After that, bit 0x40000 is cleared
        // so that later runs skip this block.
        if (ebd::Now() - Float(EnemyBrain_mf_SpecialTime) < 25.0f) {
            OBJ_tdst_GameObject* director = ebd::Director();
            OBJ_tdst_GameObject* player = ebd::Live(g_refs.aul_Values[kRefPlayer]);
            if (director && player) MatrixLayout_SetSlotTimes(director, player, 2.5f);
            return AI_C_CodeCompiledEnd;
        }
        EnemyBrain_fn_SpecialEndStep(o);
    }
    if (!Ended(o) && (Int(EnemyBrain_mi_StateFlags) & 0x40000)) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* vcr = ebd::Live(g_refs.aul_Values[kRefVcr])) VCR_Manager_fn_RaiseRewindLock(vcr, 2.0f);
    AI_EvalFunc_VCRPlayerRemove_C(o);
    Int(EnemyBrain_mb_Removed) = 1;
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    // The speed is zeroed before the dynamics are switched off, so no old motion is kept for a
    // later activation.
    AI_EvalFunc_DYNSpeedSet_C(o, &zero);
    AI_EvalFunc_DYNDeactivate_C(o);
    ZonesAndCob(o, false);
    const int32_t special = Int(EnemyBrain_mi_SpecialState);
    if (special == 8) {
        // If either of these bits is set, this run only clears them; action 90 waits for a run
        // that finds both clear.
        if (Int(EnemyBrain_mi_StateFlags) & 0x30000) {
            Int(EnemyBrain_mi_StateFlags) &= ~0x30000;
        } else {
            Allow();
            StartAction(o, 90);
        }
    } else if (special == 11) {
        StartAction(o, 97);
        Int(EnemyBrain_mi_StateFlags) &= ~0x80000;
        // Repeated after StartAction, so decisions are forbidden on leaving whatever starting the
        // action did to the flag.
        Forbid();
    }
    return AI_C_CodeCompiledEnd;
}

// There is no Allow on this path: decisions stay forbidden when the death action has ended and Die
// has been called.
int32_t EnemyBrain_trk_DeathPlay() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Forbid();
    if (!Ended(o)) return AI_C_CodeCompiledEnd;
    EnemyBrain_fn_RestartReevaluation(o);
    EnemyBrain_fn_Die(o, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_PlayThenAction88() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    Forbid();
    if (!Ended(o)) return AI_C_CodeCompiledEnd;
    EnemyBrain_fn_RestartReevaluation(o);
    StartAction(o, 88);
    return AI_C_CodeCompiledEnd;
}

int32_t EnemyBrain_trk_Corpse() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    // Waits for the body's palette effect to reach 0.75, then resets the time segments. Clearing
    // the flag makes this happen once.
    if (Int(EnemyBrain_mb_DisintegrationCheck)) {
        if (OBJ_tdst_GameObject* body = ebd::Live(Ref(EnemyBrain_mo_Body))) {
            if (AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 12) >= 0.75f) {
                EnemyBrain_fn_ResetTimeSegments(o);
                Int(EnemyBrain_mb_DisintegrationCheck) = 0;
            }
        }
    }
    // The box is emptied on each run, so messages sent to a corpse do not pile up.
    if (AI_EvalFunc_MSGCount_C(o)) AI_EvalFunc_MSGBoxEmpty_C(o);
    int32_t locked = 0;
    if (OBJ_tdst_GameObject* vcr = ebd::Live(g_refs.aul_Values[kRefVcr])) VCR_Manager_fn_bIsRewindLocked(vcr, &locked);
    // There are two ways to go: the layer has ended while rewinding is locked, or 15 seconds have
    // passed since death. mb_KeepCorpse holds back only the second.
    const bool ended_locked = Ended(o) && locked;
    const bool expired = !Int(EnemyBrain_mb_KeepCorpse) && AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_DeathTime),
                              15.0f);
    if (ended_locked || expired) {
        EnemyBrain_fn_PutAwayWeapons(o, 1);
        // Destroying its own object stops the instance's run for this frame.
        const int32_t code = AI_EvalFunc_OBJDestroy_C(o);
        // The hold code has to reach the caller, as it is what stops the run; other results go on
        // to the normal end.
        if (code == AI_C_CodeHold) return code;
    }
    return AI_C_CodeCompiledEnd;
}

// Rebuilds physics, collision, effects and visibility from one question, whether track 2 is the
// corpse track. Since both answers write their full set of values, it does not matter what state
// the body was in before.
int32_t EnemyBrain_trk_SyncBodyState() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    const uint32_t corpse_word = g_refs.aul_Values[kRefCorpse];
    // The cached word is used as an address only if it lies in the engine's range and is neither
    // all ones nor still the bare key. Otherwise the enemy is treated as living.
    AI_Function* corpse = corpse_word >= plat::kEngineAddressBase && corpse_word != 0xFFFFFFFFu &&
                                  corpse_word != EnemyBrain_C_Key_trk_Corpse
                              ? static_cast<AI_Function*>(plat::FromEngineAddress(corpse_word))
                              : nullptr;
    AI_gpst_TargetInstance = AI_gpst_CurrentInstance;
    const bool dead = corpse && AI_EvalFunc_AITrackIs_C(2, corpse);
    int32_t hide = 0;
    if (dead) {
        const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNSpeedSet_C(o, &zero);
        AI_EvalFunc_DYNGravitySet_C(o, &zero);
        ZonesAndCob(o, false);
        // Hiding applies to the dead alone, and mb_KeepBody prevents it. For the living it stays
        // 0, so the call at the end makes them visible again.
        hide = Int(EnemyBrain_mb_KeepBody) ? 0 : 1;
    } else {
        const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
        AI_EvalFunc_DYNGravitySet_C(o, &gravity);
        ZonesAndCob(o, true);
    }
    EnemyBrain_fn_StopPelvisPulse(o);
    EnemyBrain_fn_StopDistortion(o);
    EnemyBrain_fn_StopRiseEffect(o);
    EnemyBrain_fn_StopSliceBeam(o);
    EnemyBrain_fn_StopNoiseSlots(o);
    EnemyBrain_fn_ClearFlag(o);
    for (int32_t i = 0; i < 3; ++i) {
        // Empty slots and weapons that no longer exist are passed over, and their active marks are
        // left unchanged.
        if (OBJ_tdst_GameObject* weapon = ebd::Live(ebd::Elem<uint32_t>(EnemyBrain_mab_WeaponSlot_Data, i))) {
            ebd::Elem<int32_t>(EnemyBrain_mab_WeaponActive_Data, i) = 0;
            AI_EvalFunc_MDFMotionTrailActivate_C(weapon, 0, 0);
        }
    }
    AI_EvalFunc_OBJStatusFlag200000Set_C(o, hide);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------
int32_t EnemyBrain_trk_Register() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    const uint32_t me = Ref(EnemyBrain_mo_Me);
    if (OBJ_tdst_GameObject* registry = ebd::Live(g_refs.aul_Values[kRefRegistry]))
        Actor_Manager_fn_AddActor(registry, 1, me);
    if (OBJ_tdst_GameObject* director = ebd::Director()) {
        int32_t added = 0;
        ActorDirector_fn_bAddActor(director, &added, Int(EnemyBrain_mi_Team), Me());
        // A refusal is only reported; the effects, the rest action and the removal callback are
        // still set up.
        if (!added) AI_DiagError("EnemyBrain->trk_Register : the director refused the actor");
    }
    EnemyBrain_fn_StartHitPaletteEffect(o, ebd::Live(Ref(EnemyBrain_mo_Body)));
    EnemyBrain_fn_UpdateEngagedModifiers(o);
    EnemyBrain_fn_SetAction(o, RestAction(o));
    // The removal callback runs as the enemy's own actor.
    if (AI_Function* removed = enemybrain::ModelFunction(g_refs.aul_Values[kRefOnRemoved])) {
        OBJ_tdst_GameObject* run_as = Me();
        AI_EvalFunc_AIEventCallbackAdd_C(run_as ? run_as : o, o, 6, removed);
    }
    // Enrolment is once per coming into play: run again, it would pile up
    // removal callbacks and keep setting the rest action.
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

namespace {

// A path to the best position near the current navigation node.
void PlanToNavNode(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector best{};
    EnemyBrain_fn_vGetBestPosition(o, &best, ebd::Live(Ref(EnemyBrain_mo_NavNode)));
    EnemyBrain_fn_PlanPath(o, &best);
}

void GetUp(OBJ_tdst_GameObject* o) {
    // Clears the four bits 0x100 to 0x800 and leaves the other state flags as they are.
    Int(EnemyBrain_mi_StateFlags) &= ~0xf00;
    Allow();
    Int(EnemyBrain_mi_SpecialState) = 0;
    Int(EnemyBrain_mb_RequestPending) = 0;
    OBJ_tdst_GameObject* director = ebd::Director();
    if (OBJ_tdst_GameObject* target = ebd::Target()) {
        // The attack is counted only when the target is main actor 1, unlike in trk_AttackPlay,
        // where any target counts.
        if (director && target == AI_EvalFunc_AIMainActorGet_C(1)) {
            const MATH_tdst_Vector p = Vec(EnemyBrain_mv_Position);
            ActorDirector_fn_CountAttackNear(director, target, &p);
        }
        PlanToNavNode(o);
        EnemyBrain_fn_RestoreOrderTrack(o);
    } else {
        // Without a target, a new order and a path are taken only if the director reports itself
        // idle; otherwise the enemy just stands up.
        int32_t idle = 0;
        if (director) ActorDirector_fn_bIsIdle(director, &idle);
        if (idle) {
            EnemyBrain_fn_TakeNextOrder(o, 1, 0);
            PlanToNavNode(o);
        }
    }
    EnemyBrain_fn_RestartReevaluation(o);
    EnemyBrain_fn_ClearHitMarks(o);
    Int(EnemyBrain_mi_KnockHits) = Int(EnemyBrain_mi_KnockHitsInit);
    // The division drops the remainder: 100 gives 33, while 2 gives 0, which is reported and then
    // stored as it is.
    const int32_t life = Int(EnemyBrain_mi_KnockLife) / 3;
    if (life < 1) AI_DiagError("EnemyBrain->trk_KnockdownPlay : get-up life below 1");
    Int(EnemyBrain_mi_Life) = life;
    StartAction(o, 16);
}

}  // namespace

int32_t EnemyBrain_trk_KnockdownPlay() {
    OBJ_tdst_GameObject* o = Enter();
    if (!o) return AI_C_CodeCompiledEnd;
    EnemyBrain_fn_SetTurnSpeed(o, 0.0f);
    EnemyBrain_fn_SetTurnBoost(o, 0.0f);
    Forbid();
    const int32_t action = KitAction(o);
    const bool lying = action == 124 || action == 125;
    if (Ended(o)) {
        // Getting up takes two steps. When 124 or 125 ends, action 89 is set, and since 89 does
        // not count as lying, its end leads to GetUp.
        if (lying) {
            EnemyBrain_fn_SetAction(o, 89);
            if (AI_gpul_CurrentNodeHolder) *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
            return AI_C_CodeCompiledEnd;
        }
        GetUp(o);
        return AI_C_CodeCompiledEnd;
    }
    int32_t fall = 0;
    EnemyBrain_fn_bWantsFall(o, &fall, AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f));
    if (fall) {
        int32_t code = -1;
        EnemyBrain_fn_iGetFallAction(o, &code);
        EnemyBrain_fn_StartAction(o, code, 0, 0);
        if (AI_gpul_CurrentNodeHolder) *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
        return AI_C_CodeCompiledEnd;
    }
    OBJ_tdst_GameObject* target = ebd::Target();
    if (target && lying) {
        // The target's action is read raw, without KitAction, because that would subtract 150 by
        // this enemy's own engaged flag. While the target plays 450 or 451, the lying enemy is
        // held still.
        const int32_t held = AI_EvalFunc_ACTCurrentActionGet_C(target);
        if (held == 450 || held == 451) {
            const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
            AI_EvalFunc_DYNSpeedSet_C(o, &still);
            AI_EvalFunc_ANILayerModeSet_C(o, 0, 3);
        }
    }
    return AI_C_CodeCompiledEnd;
}
