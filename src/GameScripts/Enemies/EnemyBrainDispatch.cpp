/*
 * Turns an action code into a running behaviour and judges whether a candidate code may replace
 * it. DispatchBehavior hands the code's action number to Choose, which picks a track, state and
 * kind and applies the side effects; it then stores them, sets track 3 and shifts the request
 * history. DispatchAndSet adds the status byte and calls SetAction, which sets the kit action.
 * iGetInterruptLevel reads what these steps left behind: request, state, kind and status. The work
 * is done on the variables of the current instance, so the four EnemyBrain_fn_ functions open an
 * AI_ProcedureContext and test HasVars before touching them.
 */
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "GameScripts/Enemies/EnemyBrainPerception.h"
#include "GameScripts/Enemies/EnemyBrainReadiness.h"

#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainKnockDown.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Enemies/EnemyBrainPerceptionTrack.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Platform/Kernel/VirtualMemory.h"

using ebd::Float;
using ebd::Int;
using ebd::Ref;
using ebd::Vec;

namespace {

// Cache of the dispatcher and the shared objects of the decision code.
enum Ref_ : int {
    // The entries and the rows of kRefs must stay in the same order: one index reads the key from
    // kRefs and the resolved word from g_cache. Inserting an entry in one list alone shifts the
    // later tracks onto wrong keys.
    kGlobal,
    kDirector,
    kSndTeleport,
    kTrkWait,       // 595
    kTrk596,        // 596
    kTrk594,        // 594
    kTrkTeleport,   // 613
    kTrkRest,       // 584
    kTrkAttack,     // 577
    kTrkStep,       // 581
    kTrkStagger,    // 580
    kTrkBlock,      // 578
    kTrk606,        // 606
    kTrk593,        // 593
    kTrkFall,       // 592
    kTrk583,        // 583
    kTrkPlayOnce,   // 602
    kTrkDeath,      // 608
    kTrk586,        // 586
    kTrk611,        // 611
    kTrkDownEnd,    // 607
    kTrk605,        // 605
    kTrk88,         // 610
    kTrkParry,      // 582
    kTrk615,        // 615
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_Global},
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
    {AI_REF_SoundEvent, EnemyBrain_C_Snd_Teleport},
    {AI_REF_Function, EnemyBrain_C_Key_trk_RestWait},
    {AI_REF_Function, EnemyBrain_C_Key_Track596},
    {AI_REF_Function, EnemyBrain_C_Key_Track594},
    {AI_REF_Function, EnemyBrain_C_Key_trk_TeleportAttack},
    {AI_REF_Function, EnemyBrain_C_Key_trk_RestPlay},
    {AI_REF_Function, EnemyBrain_C_Key_trk_AttackPlay},
    {AI_REF_Function, EnemyBrain_C_Key_trk_StepPlay},
    {AI_REF_Function, EnemyBrain_C_Key_trk_StaggerPlay},
    {AI_REF_Function, EnemyBrain_C_Key_trk_BlockStance},
    {AI_REF_Function, EnemyBrain_C_Key_Track606},
    {AI_REF_Function, EnemyBrain_C_Key_Track593},
    {AI_REF_Function, EnemyBrain_C_Key_trk_Fall},
    {AI_REF_Function, EnemyBrain_C_Key_Track583},
    {AI_REF_Function, EnemyBrain_C_Key_trk_PlayOnce},
    {AI_REF_Function, EnemyBrain_C_Key_trk_DeathPlay},
    {AI_REF_Function, EnemyBrain_C_Key_Track586},
    {AI_REF_Function, EnemyBrain_C_Key_Track611},
    {AI_REF_Function, EnemyBrain_C_Key_trk_DownEnd},
    {AI_REF_Function, EnemyBrain_C_Key_trk_KnockdownPlay},
    {AI_REF_Function, EnemyBrain_C_Key_trk_PlayThenAction88},
    {AI_REF_Function, EnemyBrain_C_Key_trk_ParryWatch},
    {AI_REF_Function, EnemyBrain_C_Key_Track615},
};
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Must run before g_cache is read. Director, GlobalObject and DispatchBehavior call it first;
// Track and Choose rely on their caller having done so.
void Refresh() { AI_ProcedureRefresh(g_cache, g_stamp); }

// A word still equal to its key, all ones, or below the engine address base is not a usable
// address, so the result is null. DispatchBehavior then leaves track 3 as it was but still records
// the new state and request.
AI_Function* Track(int ref) {
    const uint32_t word = g_cache.aul_Values[ref];
    if (word == kRefs[ref].ul_Key || word == 0xFFFFFFFFu || word < plat::kEngineAddressBase) return nullptr;
    return static_cast<AI_Function*>(plat::FromEngineAddress(word));
}

void ClearEvents() {
    Float(EnemyBrain_mf_EventFlagsTime) = ebd::Now();
    Int(EnemyBrain_mi_EventFlags) = 0;
}

OBJ_tdst_GameObject* Me() { return ebd::Live(Ref(EnemyBrain_mo_Me)); }

// The last argument 0 marks the slot as not ready, and it takes both a live target and a director.
// Many actions call this without testing either, so the null test has to stay here.
void FlagAttacker() {
    OBJ_tdst_GameObject* target = ebd::Target();
    OBJ_tdst_GameObject* director = ebd::Director();
    if (target && director) ActorDirector_fn_SetAttackerFlag(director, Me(), target, 0);
}

// The spawner's engagement mode goes to 1 when it is 0 and the target is
// the player.
void SpawnerEngaged() {
    OBJ_tdst_GameObject* spawner = ebd::Live(Ref(EnemyBrain_mo_Spawner));
    if (!spawner || !ebd::TargetIsPlayer()) return;
    int32_t mode = 0;
    ActorDirector_fn_iGetMode(spawner, &mode);
    if (mode == 0) ActorDirector_fn_SetMode(spawner, 1);
}

// The count is read once, before anything is changed, and decides how segments 2 and 3 get their
// values. With 4 segments both are overwritten; with 3, segment 2 is overwritten and one is
// pushed; with any other count both are pushed. With 2 segments, for example, segment 1 is
// shortened and two new ones follow.
void HitStop(OBJ_tdst_GameObject* o) {
    const int32_t count = Int(EnemyBrain_mi_TimeSegmentCount);
    if (count >= 1) EnemyBrain_fn_ShortenTimeSegment(o, 1, 0.15f);
    if (count == 4) {
        EnemyBrain_fn_SetTimeSegment(o, 2, 0.05f, 0.1f);
        EnemyBrain_fn_SetTimeSegment(o, 3, 0.1f, 2.0f);
    } else if (count == 3) {
        EnemyBrain_fn_SetTimeSegment(o, 2, 0.05f, 0.1f);
        EnemyBrain_fn_PushTimeSegment(o, 0.1f, 2.0f);
    } else {
        EnemyBrain_fn_PushTimeSegment(o, 0.05f, 0.1f);
        EnemyBrain_fn_PushTimeSegment(o, 0.1f, 2.0f);
    }
}

void ResetSegments(OBJ_tdst_GameObject* o) {
    if (Int(EnemyBrain_mi_TimeSegmentCount) > 0) EnemyBrain_fn_ResetTimeSegments(o);
}

void SnapToTarget(OBJ_tdst_GameObject* o, float factor, int32_t flip) {
    if (ebd::Target()) EnemyBrain_fn_SnapSightToActor(o, Ref(EnemyBrain_mo_Target), factor, flip);
}

// A waiting enemy must not have life 0, because the engagement track ends at once in that case.
// The mismatch is reported and life is set to 10 so that the brain keeps running.
void WaitLife() {
    if (Int(EnemyBrain_mi_Life) == 0) {
        AI_DiagError("Trying to go in wait when actor is dead");
        Int(EnemyBrain_mi_Life) = 10;
    }
}

// A missing target is reported but does not stop the attack: the counters, times and last attack
// are still updated, and the steps that need a target or the director are skipped one by one.
void AttackEffects(OBJ_tdst_GameObject* o, int32_t n) {
    OBJ_tdst_GameObject* target = ebd::Target();
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!target) AI_DiagError("AI Error: No Target to attack. Why did I lose'it?");
    Int(EnemyBrain_mb_RequestPending) = 0;
    Int(EnemyBrain_mi_UnansweredHits) = 0;
    Int(EnemyBrain_mi_BlockCount) = 0;
    ClearEvents();
    if (target && director) {
        MatrixLayout_SetSlotTimes(director, target, ebd::AttackLayoutValue(n));
        // The slot is not ready while its holder strikes; the end of the
        // attack makes it ready again.
        ActorDirector_fn_SetAttackerFlag(director, Me(), target, 0);
    }
    FlagAttacker();
    EnemyBrain_fn_CountBehaviorKinds(o, 2);
    EnemyBrain_fn_ClearHitHistory(o);
    EnemyBrain_fn_ClearContactTimes(o);
    // The mode is read before SpawnerEngaged can raise it, so the first attack on the player still
    // sees 0 and is counted with the director, while later ones see 1 and are not. Without a live
    // spawner the mode is taken as 0, so each attack is counted.
    int32_t mode = 1;
    if (OBJ_tdst_GameObject* spawner = ebd::Live(Ref(EnemyBrain_mo_Spawner)))
        ActorDirector_fn_iGetMode(spawner, &mode);
    else
        mode = 0;
    if (mode == 0) {
        SpawnerEngaged();
        if (target && director) {
            const MATH_tdst_Vector p = Vec(EnemyBrain_mv_Position);
            ActorDirector_fn_CountAttackNear(director, target, &p);
            ActorDirector_fn_MarkAttackTime(director, target);
        }
    }
    // Only an attack on the player with facing class 3 sends message 336 to main actor 1, and only
    // when that actor exists.
    if (ebd::TargetIsPlayer() && Int(EnemyBrain_mi_FacingClass) == 3) {
        if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1)) AI_EvalFunc_MSGSendId_C(companion, 2,
            336);
    }
    // An attack with flag 8 stamps the director's data entry 2 and leaves mi_LastAttack on the
    // earlier number. The last attack time below is stamped in both cases.
    if (ebd::AttackFlags(n) & 8) {
        if (director) ActorDirector_fn_SetActorData(director, 2, ebd::Now());
    } else {
        Int(EnemyBrain_mi_LastAttack) = n;
    }
    Float(EnemyBrain_mf_LastAttackTime) = ebd::Now();
    if (Int(EnemyBrain_mb_Slot0OnAttack)) EnemyBrain_fn_SetTrailMode(o, 0, 1);
}

void HurtEffects(OBJ_tdst_GameObject* o, int32_t n) {
    SpawnerEngaged();
    FlagAttacker();
    if (n == 126) Int(EnemyBrain_mi_UnansweredHits) = 0;
    // 24 and 122 leave just a hit mark, while 23, 27 and 28 also get a turn boost of 0.25. The two
    // groups do not overlap, so no hit is marked twice.
    if (n == 24 || n == 122) EnemyBrain_fn_AddHitMark(o, Int(EnemyBrain_mi_HitDirection));
    if (n == 23 || n == 27 || n == 28) {
        EnemyBrain_fn_SetTurnBoost(o, 0.25f);
        EnemyBrain_fn_AddHitMark(o, Int(EnemyBrain_mi_HitDirection));
    }
    // Taken before HitStop, which pushes segments of its own; a later reading could not tell
    // whether a segment was already there when the hit came.
    const bool segments = Int(EnemyBrain_mi_TimeSegmentCount) >= 1;
    HitStop(o);
    // The sight is snapped only for a hit that lands while a segment already exists, and not for
    // 24 or 122. The target comes first with factor 0.75; without one the next target is used with
    // factor 1.
    if (segments && n != 24 && n != 122) {
        if (ebd::Target())
            SnapToTarget(o, 0.75f, 0);
        else if (ebd::Live(Ref(EnemyBrain_mo_NextTarget)))
            EnemyBrain_fn_SnapSightToActor(o, Ref(EnemyBrain_mo_NextTarget), 1.0f, 0);
    }
    Float(EnemyBrain_mf_KnockStartTime) = ebd::Now();
    Int(EnemyBrain_mi_BlockCount) = 0;
}

// Chooses the track, state, kind and effects of an action number; false
// when the number is not supported.
bool Choose(OBJ_tdst_GameObject* o, int32_t n, int& track, int32_t& state, int32_t& kind) {
    // Tests run from single numbers to groups: 0, 50, 1, 3 and 94 first, then waits and attacks,
    // then the switch, then hurts. A number is taken by the first test that accepts it, so moving
    // a block can change its behaviour. The side effects run before DispatchBehavior stores the
    // new state and request, so whatever they call still sees the previous ones.
    const float now = ebd::Now();
    auto set = [&](int t, int32_t s, int32_t k) {
        track = t;
        state = s;
        kind = k;
    };
    if (n == 0 || n == 50) {
        set(kTrkWait, 10, 8192);
        WaitLife();
        return true;
    }
    // The two numbers differ only in track and state: 1 gives track 596 with state 12, 3 gives
    // track 594 with state 11.
    if (n == 1 || n == 3) {
        set(n == 1 ? kTrk596 : kTrk594, n == 1 ? 12 : 11, 32);
        Int(EnemyBrain_mb_FastAnim) = 1;
        return true;
    }
    // State 80 set here is the one iGetInterruptLevel never lets go, so this behaviour has to end
    // by its own track. The sound is left out while a cinematic runs.
    if (n == 94) {
        set(kTrkTeleport, 80, 32);
        Int(EnemyBrain_mb_RequestPending) = 0;
        ResetSegments(o);
        OBJ_tdst_GameObject* director = ebd::Director();
        if (OBJ_tdst_GameObject* target = ebd::Target(); target && director)
            ActorDirector_fn_MarkAttackerTime(director, target);
        if (!ebd::CinematicRuns())
            AI_EvalFunc_SNDEventPlay_C(o, 0, g_cache.aul_Values[kSndTeleport]);
        return true;
    }
    if (ebd::IsWait(n)) {
        set(kTrkRest, 120, 8192);
        Int(EnemyBrain_mb_RequestPending) = 0;
        WaitLife();
        return true;
    }
    // Attacks get state 50 and kind 16; everything that depends on the target, spawner or director
    // is in AttackEffects.
    if (ebd::IsAttack(n)) {
        set(kTrkAttack, 50, 16);
        AttackEffects(o, n);
        return true;
    }
    switch (n) {
        case 18: case 19: case 20: case 21:
            set(kTrkStep, 90, 32);
            ClearEvents();
            EnemyBrain_fn_CountBehaviorKinds(o, 0);
            FlagAttacker();
            Float(EnemyBrain_mf_GuardTime) = now;
            Int(EnemyBrain_mi_UnansweredHits) = 0;
            Int(EnemyBrain_mi_BlockCount) = 0;
            Int(EnemyBrain_mb_FastAnim) = 1;
            return true;
        // The four share the stagger track, but only 39 also restarts the reevaluation.
        // StaggerTime is stamped for each of them.
        case 25: case 39: case 46: case 120:
            set(kTrkStagger, 150, 16);
            Float(EnemyBrain_mf_StaggerTime) = now;
            Int(EnemyBrain_mb_RequestPending) = 0;
            if (n == 39) EnemyBrain_fn_RestartReevaluation(o);
            HitStop(o);
            SnapToTarget(o, 1.0f, 1);
            FlagAttacker();
            return true;
        // Besides the counters, bit 17 of the ability flags (0x20000) is cleared on entry; the
        // other ability bits are kept.
        case 30: case 58: case 59: case 60:
            set(kTrkBlock, 70, 512);
            Int(EnemyBrain_mi_UnansweredHits) = 0;
            Int(EnemyBrain_mi_AbilityFlags) &= ~0x20000;
            ClearEvents();
            EnemyBrain_fn_ClearContactTimes(o);
            FlagAttacker();
            return true;
        // Shares track 606, state 155 and special state 2 with 87 and 88, but does not call
        // StartKnockDown; it clears the knock hits and goes through HitStop instead.
        case 121:
            set(kTrk606, 155, 2);
            FlagAttacker();
            Float(EnemyBrain_mf_StaggerTime) = now;
            EnemyBrain_fn_RestartReevaluation(o);
            HitStop(o);
            SnapToTarget(o, 1.0f, 1);
            Int(EnemyBrain_mi_KnockHits) = 0;
            Int(EnemyBrain_mi_SpecialState) = 2;
            return true;
        // The position is saved before the move begins. State 13, like state 14 of action 7, is
        // exempt from the off-ground rule in iGetInterruptLevel and keeps the engagement track
        // from searching for a target.
        case 4:
            set(kTrk593, 13, 32);
            Vec(EnemyBrain_mv_StartPosition) = Vec(EnemyBrain_mv_Position);
            AI_EvalFunc_DYNFlagsSet_C(o, 0, 0x40000000);
            ClearEvents();
            return true;
        case 7:
            set(kTrkFall, 14, 32);
            Vec(EnemyBrain_mv_StartPosition) = Vec(EnemyBrain_mv_Position);
            ClearEvents();
            Int(EnemyBrain_mb_FastAnim) = 1;
            return true;
        case 34: case 35:
            set(kTrk583, 15, 32);
            Int(EnemyBrain_mb_FastAnim) = 1;
            return true;
        case 41:
            set(kTrkPlayOnce, 131, 32);
            return true;
        // Same track, state and kind as 91, but with special state 13 and without raising the
        // spawner's mode.
        case 42: case 43:
            set(kTrkDeath, 34, 64);
            Int(EnemyBrain_mi_SpecialState) = 13;
            ClearEvents();
            return true;
        // The palette effect needs both the disintegration check and a live body object; the rest
        // of the behaviour runs without them.
        case 44:
            set(kTrk586, 128, 128);
            ResetSegments(o);
            SpawnerEngaged();
            ClearEvents();
            if (Int(EnemyBrain_mb_DisintegrationCheck)) {
                if (OBJ_tdst_GameObject* body = ebd::Live(Ref(EnemyBrain_mo_Body)))
                    AI_EvalFunc_MDFPaletteFxTrigger_C(body, 0, 3);
            }
            Int(EnemyBrain_mi_SpecialState) = 3;
            return true;
        // Borrows the track of action 1 and the state number of action 41, so neither alone
        // identifies it; mb_Action51Started records that it has begun. The engagement track plays
        // it when the enemy wants a newly found target.
        case 51:
            set(kTrk596, 131, 32);
            Int(EnemyBrain_mb_FastAnim) = 1;
            Int(EnemyBrain_mb_Action51Started) = 1;
            ClearEvents();
            EnemyBrain_fn_SetTurnRates(o, 0);
            return true;
        // Life goes to 0, which also ends the engagement track's passes. Stopping the brain tracks
        // here cannot undo the new behaviour, because DispatchBehavior sets track 3 after Choose
        // has returned.
        case 74: case 76:
            set(kTrk611, 160, 2048);
            SpawnerEngaged();
            Int(EnemyBrain_mi_SpecialState) = 10;
            Int(EnemyBrain_mi_Life) = 0;
            Int(EnemyBrain_mi_KnockHits) = 0;
            EnemyBrain_fn_StopBrainTracks(o);
            return true;
        case 84:
            set(kTrkDownEnd, 151, 4);
            ResetSegments(o);
            SpawnerEngaged();
            Float(EnemyBrain_mf_SpecialTime) = now;
            EnemyBrain_fn_SkipRiseEffectToEnd(o);
            EnemyBrain_fn_RestartReevaluation(o);
            Int(EnemyBrain_mi_UnansweredHits) = 0;
            Int(EnemyBrain_mi_SpecialState) = 8;
            return true;
        // 87 starts the knock-down with 0 and snaps the sight to the target; 88 starts it with 1
        // and leaves the sight alone.
        case 87: case 88:
            set(kTrk606, 155, 2);
            EnemyBrain_fn_StartKnockDown(o, n == 87 ? 0 : 1);
            if (n == 87) SnapToTarget(o, 1.0f, 0);
            Int(EnemyBrain_mi_UnansweredHits) = 0;
            Int(EnemyBrain_mi_SpecialState) = 2;
            return true;
        // Both KnockStartTime and KnockTime are stamped, whereas HurtEffects stamps just the
        // first. The snap uses flip 1, as the staggers do.
        case 89: case 124: case 125:
            set(kTrk605, 154, 1);
            SpawnerEngaged();
            FlagAttacker();
            Float(EnemyBrain_mf_KnockStartTime) = now;
            Int(EnemyBrain_mi_UnansweredHits) = 0;
            Float(EnemyBrain_mf_KnockTime) = now;
            EnemyBrain_fn_AddHitMark(o, Int(EnemyBrain_mi_HitDirection));
            EnemyBrain_fn_SetTurnBoost(o, 0.25f);
            SnapToTarget(o, 1.0f, 1);
            Int(EnemyBrain_mi_SpecialState) = 1;
            return true;
        // The states are 33 for 90, 34 for 91 and 35 for 97. Special state becomes 4 for 90 and 12
        // for 97; 91 keeps the value it finds.
        case 90: case 91: case 97:
            set(kTrkDeath, n == 90 ? 33 : n == 91 ? 34 : 35, 64);
            SpawnerEngaged();
            ClearEvents();
            if (n == 90) Int(EnemyBrain_mi_SpecialState) = 4;
            if (n == 97) Int(EnemyBrain_mi_SpecialState) = 12;
            return true;
        // Uses its own segment values instead of HitStop, and only when a segment already exists;
        // with none, no segment is added. The hit mark takes the fixed direction 5, not the stored
        // hit direction, and life drops to 0.
        case 95:
            set(kTrk88, 157, 256);
            ClearEvents();
            SpawnerEngaged();
            if (Int(EnemyBrain_mi_TimeSegmentCount) >= 1) {
                EnemyBrain_fn_ShortenTimeSegment(o, 1, 0.2f);
                EnemyBrain_fn_PushTimeSegment(o, 0.1f, 0.1f);
                EnemyBrain_fn_PushTimeSegment(o, 0.1f, 0.75f);
            }
            Float(EnemyBrain_mf_KnockStartTime) = now;
            Int(EnemyBrain_mi_UnansweredHits) = 0;
            SnapToTarget(o, 1.0f, 0);
            EnemyBrain_fn_AddHitMark(o, 5);
            Int(EnemyBrain_mi_Life) = 0;
            Int(EnemyBrain_mi_KnockHits) = 0;
            Int(EnemyBrain_mi_SpecialState) = 9;
            return true;
        // Close to 84 and on the same track, but with state 158 and special state 11; it also
        // snaps to the target and leaves the unanswered hits as they are.
        case 96:
            set(kTrkDownEnd, 158, 4);
            ResetSegments(o);
            SpawnerEngaged();
            Float(EnemyBrain_mf_SpecialTime) = now;
            SnapToTarget(o, 1.0f, 0);
            EnemyBrain_fn_SkipRiseEffectToEnd(o);
            EnemyBrain_fn_RestartReevaluation(o);
            Int(EnemyBrain_mi_SpecialState) = 11;
            return true;
        // Runs on the stagger track but with kind 32 instead of 16, so code that reads the kind
        // treats it differently. Turn boost and turn speed are both set to 0.
        case 128:
            set(kTrkStagger, 159, 32);
            EnemyBrain_fn_SetTurnBoost(o, 0.0f);
            EnemyBrain_fn_SetTurnSpeed(o, 0.0f);
            Float(EnemyBrain_mf_StaggerTime) = now;
            return true;
        case 130:
            set(kTrk615, 5, 4096);
            EnemyBrain_fn_RestartReevaluation(o);
            return true;
        default:
            break;
    }
    // Tested after the switch, so a number with a case of its own does not get here. 122 and 126
    // are named because they must be taken whatever IsHurt says.
    if (n == 122 || n == 126 || ebd::IsHurt(n)) {
        set(kTrkParry, 150, 16);
        HurtEffects(o, n);
        return true;
    }
    // No side effect has been applied when this is reached, since each branch that applies one
    // returns true.
    return false;
}

}  // namespace

namespace ebd {

OBJ_tdst_GameObject* Director() {
    Refresh();
    return Live(g_cache.aul_Values[kDirector]);
}

OBJ_tdst_GameObject* GlobalObject() {
    Refresh();
    return Live(g_cache.aul_Values[kGlobal]);
}

// Without the global object the answer is no, so callers carry on as in normal play.
bool CinematicRuns() {
    OBJ_tdst_GameObject* global = GlobalObject();
    if (!global) return false;
    int32_t running = 0;
    Global_fn_bIsCinematicRunning(global, &running);
    return running != 0;
}

// Without a director the answer is no. The engagement track relies on this: a yes also means there
// is a director to build an order with.
bool DirectorIdle() {
    OBJ_tdst_GameObject* director = Director();
    if (!director) return false;
    int32_t idle = 0;
    ActorDirector_fn_bIsIdle(director, &idle);
    return idle != 0;
}

bool LayerEnded(OBJ_tdst_GameObject* o) { return AI_EvalFunc_ANILayerEndFlagGet_C(o) != 0; }

// Status byte and action both come from `current`, not from `code`. When the dispatcher refuses
// the number, `current` holds the unchanged request, so that request's action is set again.
void DispatchAndSet(OBJ_tdst_GameObject* o, int32_t code, bool restart) {
    int32_t current = code;
    EnemyBrain_fn_DispatchBehavior(o, &current, code);
    Int(EnemyBrain_mi_ActionStatus) = StatusByte(current);
    EnemyBrain_fn_SetAction(o, ActionNumber(current) | (restart ? kRestart : 0));
}

}  // namespace ebd

void EnemyBrain_fn_DispatchBehavior(OBJ_tdst_GameObject* o, int32_t* out, int32_t code) {
    AI_ProcedureContext context(o);
    Refresh();
    // Nothing can be stored without variables; the code is handed back as if accepted and no track
    // is touched.
    if (!ebd::HasVars()) {
        *out = code;
        return;
    }
    // Cleared before Choose because several cases raise mb_FastAnim themselves; clearing it
    // afterwards would lose their value. A refused number therefore still leaves both fields at 0.
    Int(EnemyBrain_mb_FastAnim) = 0;
    Int(EnemyBrain_mi_BehaviorKind) = 0;
    int track = -1;
    int32_t state = 0, kind = 0;
    if (!Choose(o, ebd::ActionNumber(code), track, state, kind)) {
        AI_DiagError("AI Error: Behavior NOT supported in this actor. Tell An Engineer");
        *out = Int(EnemyBrain_mi_ActionRequest);
        return;
    }
    Int(EnemyBrain_mi_BehaviorState) = state;
    Int(EnemyBrain_mi_BehaviorKind) = kind;
    // The track is set only when track 3 is not already running it, so two actions that share a
    // track do not set it again. The target instance is pointed at this enemy before each of the
    // two calls.
    if (AI_Function* f = Track(track)) {
        AI_gpst_TargetInstance = AI_gpst_CurrentInstance;
        if (!AI_EvalFunc_AITrackIs_C(3, f)) {
            AI_gpst_TargetInstance = AI_gpst_CurrentInstance;
            AI_EvalFunc_AITrackSet_C(3, f);
        }
    }
    // Shifted from the oldest end, or the newest value would overwrite the rest. With previous A,
    // current B and new code C, the three fields become A, B and C.
    Int(EnemyBrain_mi_PrevPrevActionRequest) = Int(EnemyBrain_mi_PrevActionRequest);
    Int(EnemyBrain_mi_PrevActionRequest) = Int(EnemyBrain_mi_ActionRequest);
    Int(EnemyBrain_mi_ActionRequest) = code;
    *out = code;
}

// Starts from 20 and lets each test lower the level to 5 or 2; the checks at the end can still
// refuse by returning while *out is 20. A new early return must therefore leave *out alone to mean
// keep.
void EnemyBrain_fn_iGetInterruptLevel(OBJ_tdst_GameObject* o, int32_t* out, int32_t c) {
    AI_ProcedureContext context(o);
    *out = 20;
    if (!ebd::HasVars()) return;
    const int32_t r = Int(EnemyBrain_mi_ActionRequest);
    const int32_t state = Int(EnemyBrain_mi_BehaviorState);
    const int32_t flags = Int(EnemyBrain_mi_StateFlags);
    if (state == 80 || ebd::CinematicRuns()) return;
    int32_t level = 20;
    const int32_t report = Int(EnemyBrain_mi_ReportInterruptFlags);
    if ((report & 1) && AI_EvalFunc_COLReportTest_C(o, 128)) level = 5;
    if ((report & 2) && AI_EvalFunc_COLReportTest_C(o, 64) && level > 5) level = 5;
    // Off the ground means more than 0.02 s since the last ground contact, or state flag bit 23.
    // It gives level 2 only outside states 13 and 14 and when one of the bits 8 to 11 is set.
    const bool off_ground = ebd::Now() - Float(EnemyBrain_mf_LastGroundTime) > 0.02f || (flags & (1 << 23));
    if (off_ground && state != 13 && state != 14 && (flags & 0xf00)) level = 2;
    const bool ended = ebd::LayerEnded(o);
    if (r != -1 && (Int(EnemyBrain_mi_ActionStatus) & ebd::kStatusAttack) && ended && level > 5) level = 5;
    if (AI_EvalFunc_ACTNextItemFlagsTest_C(o, 0x2000) && c != r && (ebd::IsWait(ebd::ActionNumber(c)) || state == 80))
        level = 5;
    if (ebd::Priority(r) < ebd::Priority(c) && level > 5) level = 5;
    // With approach bit 0 clear, a wait candidate switches at once when the path point is reached
    // and the director is not idle. With the bit set, a kind 32 behaviour can yield at 5, but only
    // to a different action of higher priority.
    if (!(Int(EnemyBrain_mi_ApproachFlags) & 1)) {
        if (ebd::IsWait(ebd::ActionNumber(c))) {
            int32_t reached = 0;
            EnemyBrain_fn_bAtPathPoint(o, &reached);
            if (reached && !ebd::DirectorIdle()) level = 2;
        }
    } else if (Int(EnemyBrain_mi_BehaviorKind) == 32 &&
               (Float(EnemyBrain_mf_LateralBand) == 9999.0f || Float(EnemyBrain_mf_DepthBand) == 9999.0f) &&
               AI_EvalFunc_ACTNextItemFlagsTest_C(o, 1) && ebd::Priority(r) < ebd::Priority(c) &&
               ebd::ActionNumber(r) != ebd::ActionNumber(c) && level > 5) {
        level = 5;
    }
    // A movement yields when bit 5 (0x20) is set in the cell it heads for: front for 1, 3 and 19,
    // left for 20, right for 21. The front test is dropped while a request is pending. These lines
    // assign 5 whatever was found before, so a 2 becomes 5 as well.
    const int32_t rn = ebd::ActionNumber(r);
    if ((rn == 1 || rn == 3 || rn == 19) && (Int(EnemyBrain_mi_CellFront) & 0x20) && !Int(EnemyBrain_mb_RequestPending))
        level = 5;
    else if (rn == 20 && (Int(EnemyBrain_mi_CellLeft) & 0x20))
        level = 5;
    else if (rn == 21 && (Int(EnemyBrain_mi_CellRight) & 0x20))
        level = 5;
    if (level == 20) return;
    // Last refusals, which outrank every reason found above: state flag bits 15 to 17, then 25 or
    // 120 until their layer has ended, then a kit action 5 still playing for a request that is not
    // 5.
    if (flags & 0x38000) return;
    if ((rn == 25 || rn == 120) && !ended) return;
    if (AI_EvalFunc_ACTCurrentActionGet_C(o) == 5 && rn != 5 && !ended) return;
    *out = level;
}

void EnemyBrain_fn_SetAction(OBJ_tdst_GameObject* o, int32_t action) {
    AI_ProcedureContext context(o);
    if (!ebd::HasVars()) return;
    if (action == -1) {
        AI_DiagError("AI Error: Invalid Action");
        return;
    }
    // Bit 31 is masked off first, as it is the restart request. A full code with its status or
    // priority bits left in comes out far above 500 and is caught here.
    if ((action & 0x7fffffff) > 500) {
        AI_DiagError("AI Error: Invalid Action: The Action mask was probably not called");
        return;
    }
    const bool restart = (action & ebd::kRestart) != 0;
    int32_t n = action & 0x7fffffff;
    // 130 is accepted only while mi_CinematicCode is also 130; otherwise it is reported and action
    // 16 is set in its place.
    if (n == 130 && Int(EnemyBrain_mi_CinematicCode) != n) {
        AI_DiagError("AI Error: trying to setup a cinematic action who's not existing");
        n = 16;
    }
    // An engaged enemy uses a second bank 150 higher: 16 becomes 166. The limit of 500 applies to
    // the number before this shift.
    if (Int(EnemyBrain_mb_Engaged)) n += 150;
    // Read before the new action is set, for the comparison below. Since n already includes the
    // bank shift, going from 16 to 166 counts as a change and resets the animation frequency.
    const int32_t previous = AI_EvalFunc_ACTCurrentActionGet_C(o);
    AI_EvalFunc_ACTActionSet_C(o, n | (restart ? ebd::kRestart : 0));
    // The item flags are those of the action just set, so this must come after the set call.
    EnemyBrain_fn_SetTurnRates(o, AI_EvalFunc_ACTItemFlagsTest_C(o, 1) ? 1 : 0);
    if (n != previous || restart) EnemyBrain_fn_ResetAnimFrequency(o);
}

void EnemyBrain_fn_StartAction(OBJ_tdst_GameObject* o, int32_t action, int32_t restart, int32_t look_up) {
    AI_ProcedureContext context(o);
    if (!ebd::HasVars()) return;
    // Without look_up the action is taken as a complete code. A -1, whether passed in or returned
    // by the lookup, starts nothing.
    const int32_t code = look_up ? ebd::CodeOf(action) : action;
    if (code == -1) return;
    ebd::DispatchAndSet(o, code, restart != 0);
}
