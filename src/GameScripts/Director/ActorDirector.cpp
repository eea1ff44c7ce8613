/*
 * Keeps the shared state of a fight on one level object: the fighters' lists, the slots held
 * around the targets, the timers and counters that pace attacks, and some flags other models ask
 * for. Init zeroes that state, Start makes the markers and can hand its track over to Main, and
 * Main then advances the fight frame by frame until the removal track clears up. The state lives
 * in the director's own variables, reached through a Vars view; when the view is not valid, the
 * director's procedures change nothing there or answer a neutral value. Models register fighters
 * and ask questions between passes, and Main's last step, EndFrame, opens the next round of idle
 * turns.
 */
#include "GameScripts/Director/ActorDirector.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Director/ActorDirectorAccess.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Director/CombatMusic.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace actordirector;

namespace {

// The names index both kRefs and g_tracks.aul_Values, so a new entry must take the same position
// in the enum and in the table, before kCount.
enum : int { kSelf, kGameState, kGlobal, kMain, kOnRemoved, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, ActorDirector_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_Function, ActorDirector_C_Key_trk_Main},
    {AI_REF_Function, ActorDirector_C_Key_trk_OnRemoved},
};
// Shared by the tracks, each of which refreshes it on entry before reading aul_Values. The helpers
// below get the reference as an argument instead, so they rely on the caller's refresh.
AI_tdst_RefCache<kCount> g_tracks{kRefs, {}};

constexpr float kTwoPi = 6.2831855f;

// Init writes 1 and OnRemoved writes 0. Without an instance for the game state the write is
// skipped silently.
void SetPresent(uint32_t game_state, int32_t value) {
    if (AI_Instance* gs = enemybrain::CachedInstance(game_state))
        enemybrain::Var<int32_t>(gs, GameState_mb_DirectorBusy) = value;
}

// A missing global object counts as no cinematic, so the fight's stamps are then left alone.
bool CinematicRuns(uint32_t global_ref) {
    OBJ_tdst_GameObject* global = Live(global_ref);
    if (!global) return false;
    int32_t running = 0;
    Global_fn_bIsCinematicRunning(global, &running);
    return running != 0;
}

// Place of the actor (compared as stored against the resolved actor) in a
// list; -1 none.
int32_t FindStored(uint32_t& (Vars::*place)(int32_t) const, const Vars& d, int32_t count, uint32_t actor) {
    // The comparison is on raw values, so callers pass a resolved reference; passing 0 finds the
    // first free place, which is how bAddActor uses it.
    for (int32_t i = 0; i < count; ++i)
        if ((d.*place)(i) == actor) return i;
    return -1;
}

// Gives 0 to 2. Main takes it as the bound of its target loops, so with one of the two present
// only target 0 is visited.
int32_t MainActorCount() {
    int32_t n = 0;
    if (Hero()) ++n;
    if (Companion()) ++n;
    return n;
}

// Undoes the copies made by Start. A place whose object is already gone is zeroed too, so no stale
// reference stays behind.
void DestroyMarkers(const Vars& d) {
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        for (int32_t m = 0; m < ActorDirector_C_Markers; ++m) {
            uint32_t& marker = d.R(ActorDirector_MarkerOffset(m, t));
            if (OBJ_tdst_GameObject* o = Live(marker)) {
                // Any other result leaves the whole function, not just this marker: this reference
                // and the ones after it keep their values.
                if (AI_EvalFunc_OBJDestroy_C(o) != AI_C_CodeCompiledEnd) return;
            }
            marker = 0;
        }
    }
}

}  // namespace

// ------------------------------------------------------------------ tracks
int32_t ActorDirector_trk_Init() {
    AI_TrackRefresh(g_tracks);
    // The flag is set before the variables are checked, so it holds even when the rest of Init is
    // skipped.
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // Messages sent to the director after this are dropped.
    AI_EvalFunc_OBJIdentityFlagsSet_C(me, 0, 0x8000);
    const Vars d(me);
    if (!d) return AI_C_CodeCompiledEnd;
    d.R(ActorDirector_mk_Self) = RefOf(me);
    // A wrong key is only reported; the set-up goes on with the object that runs the track.
    if (me != Live(g_tracks.aul_Values[kSelf])) AI_DiagError("ActorDirector : the director runs on an object of another key.");
    SetPresent(g_tracks.aul_Values[kGameState], 1);
    // Makes the first fight frame do its periodic work at once instead of waiting for its frame
    // slots. Main clears it at the end of that frame.
    d.I(ActorDirector_mi_Refresh) = 1;
    for (int32_t i = 0; i < ActorDirector_C_Protagonists; ++i) d.Protagonist(i) = 0;
    for (int32_t i = 0; i < ActorDirector_C_Enemies; ++i) d.Enemy(i) = 0;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        d.Target(t) = 0;
        // Offsets are in bytes, so 4 * t steps over one float per target: target 1 lies 4 bytes
        // after target 0.
        d.F(ActorDirector_mf_RadiusBuilt + 4 * t) = 0.0f;
        d.F(ActorDirector_mf_SegmentBuilt + 4 * t) = 0.0f;
        d.SlotCount(t) = 0;
        d.F(ActorDirector_mf_RingAngle + 4 * t) = 0.0f;
        for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
            // The last argument is the element size in bytes, 12 for a vector of three floats and
            // 4 for a reference; it must match the accessor used, V or R.
            d.V(ActorDirector_SlotOffset(ActorDirector_mav_SlotDirection, s, t, 12)) = {0.0f, 0.0f, 0.0f};
            d.Holder(s, t) = 0;
            d.ClaimTime(s, t) = 0.0f;
        }
        for (int32_t r = 0; r < ActorDirector_C_Rays; ++r) {
            d.R(ActorDirector_RayOffset(ActorDirector_mak_RayHitObject, r, 0, t, 4)) = 0;
            d.V(ActorDirector_RayOffset(ActorDirector_mav_RayPoint, r, 0, t, 12)) = {0.0f, 0.0f, 0.0f};
            d.V(ActorDirector_RayOffset(ActorDirector_mav_RayNormal, r, 0, t, 12)) = {0.0f, 0.0f, 0.0f};
        }
        for (int32_t i = 0; i < ActorDirector_C_Timers; ++i) d.Timer(i, t) = 0.0f;
        d.Allowed(t) = 0;
        d.Countdown(t) = 0.0f;
        // Unlike its neighbours this does not start at zero but at the limit given in the
        // director's data, the same for each target.
        d.Limit(t) = d.I(ActorDirector_mi_TimerLimitData);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ActorDirector_trk_Start() {
    AI_TrackRefresh(g_tracks);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const Vars d(me);
    if (!d) return AI_C_CodeCompiledEnd;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) d.F(ActorDirector_mf_RingAngle + 4 * t) = 0.0f;
    // Without a live template no markers are made, and the track still goes on to start Main.
    if (OBJ_tdst_GameObject* marker_template = Live(d.R(ActorDirector_mo_MarkerTemplate))) {
        const MATH_tdst_Vector origin{0.0f, 0.0f, 0.0f};
        for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
            for (int32_t m = 0; m < ActorDirector_C_Markers; ++m) {
                // One copy per marker and target, created at the origin. The references are kept
                // because DestroyMarkers finds the copies only through them.
                OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(marker_template, &origin, me);
                if (copy) AI_EvalFunc_OBJWorldReset_C(copy);
                d.R(ActorDirector_MarkerOffset(m, t)) = RefOf(copy);
            }
        }
    }
    AI_Function* main = enemybrain::ModelFunction(g_tracks.aul_Values[kMain]);
    // Changing the current track means Start does not run again on it. With the run flag at 0, or
    // no Main function found, the track is cleared and the director stays still until something
    // else starts Main.
    if (d.I(ActorDirector_mi_Run) != 0 && main) {
        AI_EvalFunc_AITrackCurChange_C(main);
    } else {
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ActorDirector_trk_Messages() {
    AI_TrackRefresh(g_tracks);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Message m{};
    // Takes messages until none is left, so those of other types are used up and dropped here.
    // Several of type 110 in one pass just set the same function again.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type != 110) continue;
        // Main goes on track 2 here, whereas Start puts it on whichever track Start itself runs
        // on.
        if (AI_Function* main = enemybrain::ModelFunction(g_tracks.aul_Values[kMain])) AI_EvalFunc_AITrackSet_C(2, main);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ActorDirector_trk_WatchRemoval() {
    AI_TrackRefresh(g_tracks);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // The director listens to its own event 6, with OnRemoved as the callback. If the function is
    // not found nothing is registered, and the clean-up is then not called this way.
    if (AI_Function* removed = enemybrain::ModelFunction(g_tracks.aul_Values[kOnRemoved]))
        AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, removed);
    return AI_C_CodeCompiledEnd;
}

int32_t ActorDirector_trk_OnRemoved() {
    AI_TrackRefresh(g_tracks);
    // Done before the variables are checked, so the game state's word is cleared even if the
    // director's own variables can no longer be reached.
    SetPresent(g_tracks.aul_Values[kGameState], 0);
    const Vars d(AI_gpst_CurrentGameObject);
    if (d) DestroyMarkers(d);
    return AI_C_CodeCompiledEnd;
}

// One pass per frame: stamps are corrected for cinematics first, then either the idle or the fight
// branch runs, and the ray frame, the music and EndFrame follow in both cases.
int32_t ActorDirector_trk_Main() {
    AI_TrackRefresh(g_tracks);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const Vars d(me);
    if (!d) return AI_C_CodeCompiledEnd;
    const int32_t n = MainActorCount();
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    // Read once here, so a request made while the pass runs does not change which steps this frame
    // takes.
    const bool refresh = d.I(ActorDirector_mi_Refresh) != 0;
    const bool slot11 = AI_EvalFunc_AIFrameSlot11_C(me) != 0;

    // A cinematic stops the clock of the fight: the stamps move on with it.
    if (CinematicRuns(g_tracks.aul_Values[kGlobal])) {
        // Moving a stamp by the frame time keeps its age the same. A stamp of 10.0 read at 12.0 is
        // 2.0 old; after a cinematic frame of 0.04 it is 10.04 read at 12.04, still 2.0.
        d.F(ActorDirector_mf_LastCountedAttack) += dt;
        d.F(ActorDirector_mf_ActorDataTime) += dt;
        d.F(ActorDirector_mf_CombatStamp) += dt;
        // Zero means no stamp here and in Engaged below; adding to it would turn an unset value
        // into a very old time.
        if (d.F(ActorDirector_mf_FirstAttackTime) != 0.0f) d.F(ActorDirector_mf_FirstAttackTime) += dt;
        for (int32_t t = 0; t < n; ++t)
            if (d.Engaged(t) != 0.0f) d.Engaged(t) += dt;
    }

    // A pending refresh stands in for the frame slot, so the work behind slot5 is done at once.
    const bool slot5 = refresh || AI_EvalFunc_AIFrameSlot5_C(me) != 0;
    // With no fight the attack counts and attack state are reset on each pass, but the targets'
    // cells are still followed, so they are up to date when a fight begins.
    if (d.I(ActorDirector_mi_FightCount) == 0) {
        ActorDirector_fn_ResetAttackCounts(me);
        if (slot11) ActorDirector_fn_ReleaseStaleSlots(me);
        ActorDirector_fn_ResetAttackState(me);
        for (int32_t t = 0; t < n; ++t)
            if (slot5 && d.Target(t) != 0 && IsActiveRef(d.Target(t))) ActorDirector_fn_TrackTargetCell(me, t, 0);
    } else {
        if (refresh || slot11) {
            // Five seconds without a counted attack start the counts afresh. The test is made only
            // on slot or refresh frames, so the reset can come somewhat later; cinematic time does
            // not count because the stamp was moved above.
            if (AI_EvalFunc_TIMEElapsed_C(d.F(ActorDirector_mf_LastCountedAttack), 5.0f))
                ActorDirector_fn_ResetAttackCounts(me);
            ActorDirector_fn_ShuffleSlotScores(me);
        }
        // The rings' ground checks must not see the enemies' own marks.
        ActorDirector_fn_MarkEnemyGridCells(me, 1, 0);
        for (int32_t t = 0; t < n; ++t) {
            // Skipped targets keep their ring angle, so a ring goes on from where it stood once
            // its target is active again.
            if (d.Target(t) == 0 || !IsActiveRef(d.Target(t))) continue;
            if (slot5) ActorDirector_fn_TrackTargetCell(me, t, 0);
            float& angle = d.F(ActorDirector_mf_RingAngle + 4 * t);
            // The speed is in turns per unit of time. With speed 0.25 and dt 0.04 the angle grows
            // by about 0.063, so 6.25 becomes 6.313 and wraps to about 0.030. std::fmod keeps the
            // sign, so a negative speed gives angles between minus a full turn and 0.
            angle = std::fmod(d.F(ActorDirector_mf_RingSpeed + 4 * t) * kTwoPi * dt + angle, kTwoPi);
            // Runs each frame, not only on slot frames, because the angle has just moved. Slots
            // are expired after it, against the ring as now laid out.
            MatrixLayout_BuildSegments(me, t, 0, d.I(ActorDirector_mi_SlotsPerRing),
                                       d.F(ActorDirector_Data1(ActorDirector_maf_BaseRadius)),
                                       d.F(ActorDirector_Data1(ActorDirector_maf_SegmentLength)), angle);
            if (slot5) MatrixLayout_ExpireSlots(me, t);
        }
        // Puts back the marks lifted before the loop. The loop skips targets with continue, not
        // return, so this call is always reached; a return added in between would leave the
        // enemies unmarked.
        ActorDirector_fn_MarkEnemyGridCells(me, 1, 1);
        ActorDirector_fn_UpdateAttackTimers(me);
        ActorDirector_fn_UpdateTargetCountdowns(me);
        ActorDirector_fn_UpdateWaveAttack(me);
        // Cleared only in the fight branch: a refresh asked for when the last enemy leaves stays
        // pending through the idle frames until the next fight's first pass.
        d.I(ActorDirector_mi_Refresh) = 0;
    }
    // The mask wraps the counter from 15 to 0, and it advances outside fights as well.
    d.I(ActorDirector_mi_RayFrame) = (d.I(ActorDirector_mi_RayFrame) + 1) & 15;
    ActorDirector_fn_UpdateCombatMusic(me);
    ActorDirector_fn_EndFrame(me);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ register
void ActorDirector_fn_RemoveActor(OBJ_tdst_GameObject* director, int32_t type, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    // This comes before the tests on type and list, so the hero and the companion forget the actor
    // even when it is of another type or not listed.
    if (OBJ_tdst_GameObject* hero = Hero()) Tarvo_fn_ForgetActor(hero, actor);
    if (OBJ_tdst_GameObject* companion = Companion()) Nalith_fn_ForgetActor(companion, actor);
    const uint32_t ref = Resolved(RefOf(actor));
    if (type != 1 && type != 2) {
        ActorDirector_fn_ResetAttackState(director);
        return;
    }
    // The member pointer picks the list's accessor, so one search and one clearing line serve both
    // lists; the count must be chosen with the same test or the index could leave the list.
    uint32_t& (Vars::*place)(int32_t) const = type == 2 ? &Vars::Protagonist : &Vars::Enemy;
    const int32_t count = type == 2 ? ActorDirector_C_Protagonists : ActorDirector_C_Enemies;
    const int32_t at = FindStored(place, d, count, ref);
    if (at < 0) {
        AI_DiagError("The actor was not found inside the available actor");
        return;
    }
    // The layout drops the ring while the actor is still listed; the place is zeroed just after.
    if (type == 2) MatrixLayout_RemoveActor(director, actor);
    (d.*place)(at) = 0;
    ActorDirector_fn_ResetAttackState(director);
}

void ActorDirector_fn_AddToList10(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const uint32_t ref = RefOf(actor);
    // The test against 0 keeps an empty place from passing as a match.
    for (int32_t i = 0; i < ActorDirector_C_ShortList; ++i)
        if (Same(d.ShortList(i), ref) && d.ShortList(i) != 0) return;
    for (int32_t i = 0; i < ActorDirector_C_ShortList; ++i) {
        // The stored reference is resolved first, so a place whose reference no longer resolves is
        // taken again like an empty one. When no place is free the actor is left out without a
        // report.
        if (Resolved(d.ShortList(i)) == 0) {
            d.ShortList(i) = ref;
            return;
        }
    }
}

void ActorDirector_fn_RemoveFromList10(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const uint32_t ref = RefOf(actor);
    // Goes through the whole list without stopping at the first match.
    for (int32_t i = 0; i < ActorDirector_C_ShortList; ++i)
        if (Same(d.ShortList(i), ref)) d.ShortList(i) = 0;
}

void ActorDirector_fn_iFindAttacker(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = -1;
    const Vars d(director);
    if (d) *out = TargetIndex(d, RefOf(actor));
}

void ActorDirector_fn_RemoveCombatEnemies(OBJ_tdst_GameObject* director, int32_t n) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    int32_t& count = d.I(ActorDirector_mi_FightCount);
    count -= n;
    if (count < 0) AI_DiagError("AI Error: Too many to remove. Count mismatch");
    // With a count of 3, removing 3 gives 0 and asks for a refresh; a count of 2 gives -1, which
    // is reported but asks for none.
    if (count == 0) d.I(ActorDirector_mi_Refresh) = 1;
}

void ActorDirector_fn_EndFrame(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    int32_t& idle = d.I(ActorDirector_mi_IdleCounter);
    // The second +8 and modulo bring a negative value back into 0 to 7: 7 goes to 0, and -5 goes
    // to -4 and then to 4.
    idle = ((idle + 1) % 8 + 8) % 8;
    d.I(ActorDirector_mi_Busy) = 0;
}

void ActorDirector_fn_bIsHeroNearDuringBlock(OBJ_tdst_GameObject* director, int32_t* out,
                                             const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    OBJ_tdst_GameObject* hero = Hero();
    if (!d || !hero || d.I(ActorDirector_mi_ActionBlock) == 0) return;
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(hero, &at);
    // The distance is taken in three dimensions and the limit is exclusive: an offset of (9, 12,
    // 0) is exactly 15 and answers 0.
    const float dx = at.x - point->x, dy = at.y - point->y, dz = at.z - point->z;
    *out = std::sqrt(dx * dx + dy * dy + dz * dz) < 15.0f ? 1 : 0;
}

void ActorDirector_fn_SetTimeEffect(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* owner, int32_t level) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    d.R(ActorDirector_mk_TimeEffectOwner) = RefOf(owner);
    d.F(ActorDirector_mf_TimeEffectLevel) = float(level);
}

void ActorDirector_fn_fGetTimeEffect(OBJ_tdst_GameObject* director, float* level) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *level = d ? d.F(ActorDirector_mf_TimeEffectLevel) : 0.0f;
}

// Goes by the stored reference alone and does not look at the level, unlike bIsTimeEffectOwner,
// which also wants a level other than 0.
void ActorDirector_fn_oGetTimeEffectOwner(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** owner) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *owner = d ? Live(d.R(ActorDirector_mk_TimeEffectOwner)) : nullptr;
}

OBJ_tdst_GameObject* ActorDirector_fn_oGetTimeEffectSource(OBJ_tdst_GameObject* director) {
    OBJ_tdst_GameObject* owner = nullptr;
    ActorDirector_fn_oGetTimeEffectOwner(director, &owner);
    return owner;
}

void ActorDirector_fn_bIsTimeEffectOwner(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject*) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    OBJ_tdst_GameObject* hero = Hero();
    *out = d && hero && d.F(ActorDirector_mf_TimeEffectLevel) != 0.0f &&
                   Resolved(d.R(ActorDirector_mk_TimeEffectOwner)) == RefOf(hero)
               ? 1
               : 0;
}

void ActorDirector_fn_SetActorData(OBJ_tdst_GameObject* director, int32_t kind, float value) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    // Bit 1 wins: kind 3 stores only the integer. The conversion cuts toward zero, so 2.9 is kept
    // as 2.
    if (kind & 1) {
        d.I(ActorDirector_mi_ActorDataValue) = int32_t(value);
    } else if (kind & 2) {
        // This is one of the stamps Main moves on during cinematics, so its age stands still while
        // one runs.
        d.F(ActorDirector_mf_ActorDataTime) = value;
    } else {
        AI_DiagError("AI Error: NO DATA Type to Set. Not Supported");
    }
}

void ActorDirector_fn_IncrementEventCounters(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    // The two counters rise together; iGetEventCounter answers with the second.
    d.I(ActorDirector_mi_EventCounterA) += 1;
    d.I(ActorDirector_mi_EventCounterB) += 1;
}

void ActorDirector_fn_iGetEventCounter(OBJ_tdst_GameObject* director, int32_t* out) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *out = d ? d.I(ActorDirector_mi_EventCounterB) : 0;
}

void ActorDirector_fn_bAddActor(OBJ_tdst_GameObject* director, int32_t* added, int32_t type,
                                OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *added = 0;
    const Vars d(director);
    if (!d) return;
    // The list holds the resolved value, which lets FindStored compare raw values here and in
    // RemoveActor.
    const uint32_t ref = Resolved(RefOf(actor));
    if (type != 1 && type != 2) {
        AI_DiagError("Unknown type of actor");
        *added = 1;
        return;
    }
    uint32_t& (Vars::*place)(int32_t) const = type == 2 ? &Vars::Protagonist : &Vars::Enemy;
    const int32_t count = type == 2 ? ActorDirector_C_Protagonists : ActorDirector_C_Enemies;
    if (FindStored(place, d, count, ref) >= 0) {
        *added = 1;
        return;
    }
    // Searching for 0 gives the lowest free place, so gaps left by removed actors are filled
    // first. With 20 enemies listed, a further one finds none and *added stays 0.
    const int32_t free = FindStored(place, d, count, 0);
    if (free < 0) return;
    (d.*place)(free) = ref;
    if (type == 2) {
        // The index that comes back is not looked at, so *added speaks for the list alone and not
        // for the ring.
        int32_t index = -1;
        MatrixLayout_AddActor(director, &index, actor);
    }
    *added = 1;
}

void ActorDirector_fn_iGetCombatEnemyCount(OBJ_tdst_GameObject* director, int32_t* count) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *count = d ? d.I(ActorDirector_mi_FightCount) : 0;
}

void ActorDirector_fn_bIsIdle(OBJ_tdst_GameObject* director, int32_t* out) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *out = d && d.I(ActorDirector_mi_Busy) == 0 && d.I(ActorDirector_mi_IdleCounter) == 0 ? 1 : 0;
}

// Lasts until the next EndFrame, so later askers in the same frame get 0 from bIsIdle even when
// the idle counter is 0.
void ActorDirector_fn_SetBusy(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    if (const Vars d(director); d) d.I(ActorDirector_mi_Busy) = 1;
}

void ActorDirector_fn_bIsActionBlocked(OBJ_tdst_GameObject* director, int32_t* blocked) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *blocked = d ? d.I(ActorDirector_mi_ActionBlock) : 0;
}

void ActorDirector_fn_SetFastForwardTurnOff(OBJ_tdst_GameObject* director, int32_t value) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    // Stored before any brain is woken, so a brain that asks for the flag while resuming already
    // reads 0.
    d.I(ActorDirector_mi_ActionBlock) = value;
    if (value != 0) return;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
            const uint32_t holder = d.Holder(s, t);
            // Empty slots and those the director holds in its own name have no brain to resume.
            if (holder == 0 || Same(holder, d.SelfRef())) continue;
            OBJ_tdst_GameObject* o = Live(holder);
            // Holders that are gone or inactive are passed over without a report. An enemy found
            // in several slots is resumed once for each.
            if (!IsActive(o)) continue;
            if (IsBrain(o)) {
                EnemyBrain_fn_ResumeAfterFastForward(o);
            } else {
                AI_DiagError("AI Error: Object does not supoorted the Fast Foward Turn Off");
            }
        }
    }
}

void ActorDirector_fn_iGetStateValue(OBJ_tdst_GameObject* director, int32_t* out) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *out = d ? d.I(ActorDirector_mi_MusicRunning) : 0;
}

void ActorDirector_fn_SetMusicHold(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (d) d.I(ActorDirector_mi_MusicHold) = 1;
}

void ActorDirector_fn_bIsPlayerHanging(OBJ_tdst_GameObject* player, int32_t* hanging) {
    // Runs on the player's object, not the director's: the values read below are the player's own
    // variables.
    AI_ProcedureContext context(player);
    *hanging = 0;
    AI_Instance* instance = player ? AI_pst_GetInstance(player) : nullptr;
    // The size asked for reaches the end of the 4-byte CombatView word, so that read stays inside
    // the variable block. If a later variable is read here, the bound must grow with it.
    if (!AI_b_InstanceHasBlock(instance, Tarvo_mi_CombatView + 4)) return;
    const int32_t state = aivars::Var<int32_t>(instance, Tarvo_mi_BehaviourState);
    // Both conditions are needed: state 3 with the combat view at 0 leaves the answer at 0.
    if ((state != 3 && state != 10) || aivars::Var<int32_t>(instance, Tarvo_mi_CombatView) == 0) return;
    if (AI_EvalFunc_ACTCurrentActionGet_C(player) == 243) return;
    const int32_t secondary = AI_EvalFunc_ACTSecondaryActionGet_C(player);
    *hanging = secondary == 437 || secondary == 438 ? 0 : 1;
}
