/*
 * Runs a creature through a cycle of actions, with one function at a time on track 2. Each of
 * these tracks starts its action at step 0, waits at step 1 for the animation or a clock, then
 * hands over to the next. Walking leads to action 4 when a kept object is near, and from there to
 * idling, or through action 2 to the timed wait, a hold and the rise, which comes back to action
 * 4. The branch flag picks between the two ways, and the message track can send the creature back
 * to walking at any point.
 */
#include "GameScripts/Enemies/CreatureCycle.h"

#include <limits>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_State", CreatureCycle_mi_State, T::Int},
    {"mi_TimerPending", CreatureCycle_mi_TimerPending, T::Int},
    {"mb_Branch", CreatureCycle_mb_Branch, T::Int},
    {"mi_Step", CreatureCycle_mi_Step, T::Int},
    {"mf_WaitDuration", CreatureCycle_mf_WaitDuration, T::Float},
    {"mf_WaitStart", CreatureCycle_mf_WaitStart, T::Float},
    {"mf_HoldStart", CreatureCycle_mf_HoldStart, T::Float},
    {"mf_Hold6Duration", CreatureCycle_mf_Hold6Duration, T::Float},
    {"mf_Hold4Duration", CreatureCycle_mf_Hold4Duration, T::Float},
    {"mi_Alert", CreatureCycle_mi_Alert, T::Int},
    {"mo_Player", CreatureCycle_mo_Player, T::Object},
    {"mk_FirstObject", CreatureCycle_mk_FirstObject, T::Object},
    {"mk_SecondObject", CreatureCycle_mk_SecondObject, T::Object},
};
// clang-format on

enum : int { kPlayA4, kPlayA2, kTimer, kRise, kWalk, kIdle, kHoldA6, kCount };
// The order must match the enum above, whose values index this table when a track is set.
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Function, CreatureCycle_C_Key_trk_PlayA4}, {AI_REF_Function, CreatureCycle_C_Key_trk_PlayA2},
    {AI_REF_Function, CreatureCycle_C_Key_trk_Timer},  {AI_REF_Function, CreatureCycle_C_Key_trk_Rise},
    {AI_REF_Function, CreatureCycle_C_Key_trk_Walk},   {AI_REF_Function, CreatureCycle_C_Key_trk_Idle},
    {AI_REF_Function, CreatureCycle_C_Key_trk_HoldA6},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Restarts an action that is already the current one.
constexpr uint32_t kRestart = 0x80000000u;

// The tracks address variables by fixed offset, so they go on only when the running object has a
// buffer of this model's size.
bool Enter() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return HasVarsOfSize(CreatureCycle_C_VarBufferSize);
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
int32_t& Step() { return Int(CreatureCycle_mi_Step); }
int32_t& Mode() { return Int(CreatureCycle_mi_State); }
bool AnimEnded() { return AI_EvalFunc_ANILayerEndFlagGet_C(Me()) != 0; }
void SetAction(int32_t action) { AI_EvalFunc_ACTActionSet_C(Me(), action); }
// Both arguments are offsets of variables, not times. A start of 10 and a length of 3 give true
// from time 13 on.
bool Elapsed(int32_t since, int32_t length) { return Now() - Float(since) >= Float(length); }

// Track 2 takes the function (cleared when the model lacks it).
void SetTrack2(int ref) {
    if (AI_Function* f = ModelFunction(g_refs.aul_Values[ref])) {
        AI_EvalFunc_AITrackSet_C(2, f);
    } else {
        AI_EvalFunc_AITrackClear_C(2);
    }
}

// The next mode and its track, started from its first step.
void HandOver(int32_t mode, int ref) {
    // Each mode number goes with one track: 0 walk, 1 idle, 2 the hold of action 6, 3 action 4, 4
    // action 2, 5 the timer, 6 the rise. Keep the pairs together when adding a hand-over.
    Mode() = mode;
    // All the tracks share this one step, so a track handed over without the reset would skip the
    // start of its action.
    Step() = 0;
    SetTrack2(ref);
}

// Squared horizontal distance to a kept object; an object it does not have
// is never near.
float DistanceSquaredTo(int32_t variable) {
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(Ref(variable));
    if (!o) return std::numeric_limits<float>::max();
    return AI_EvalFunc_OBJDistanceSquaredXY_C(Me(), o);
}
bool HasSecond() { return Ref(CreatureCycle_mk_SecondObject) != 0; }

// An action played to its end: step 0 starts it; true once it has ended.
bool Played(int32_t action) {
    if (Step() == 0) {
        SetAction(action);
        Step() = 1;
        // The end flag is not read in the frame that starts the action, so the end of the previous
        // animation is not taken for this one's.
        return false;
    }
    return AnimEnded();
}

// An action held for a time: step 0 starts it and the clock.
int32_t Hold(int32_t action, int32_t duration) {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    if (Step() == 0) {
        SetAction(action);
        Float(CreatureCycle_mf_HoldStart) = Now();
        Step() = 1;
        return AI_C_CodeCompiledEnd;
    }
    // Only the clock ends a hold; the animation's end is not looked at. Both holds continue with
    // the rise.
    if (Elapsed(CreatureCycle_mf_HoldStart, duration)) HandOver(6, kRise);
    return AI_C_CodeCompiledEnd;
}

}  // namespace

const AI_tdst_ModelLayout CreatureCycle_gst_Layout = {"CreatureCycle", 0, CreatureCycle_C_VarBufferSize, kVars};

int32_t CreatureCycle_trk_Messages() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // The box is emptied each time. Only type 7 with id 3 acts, restarting the walk whatever track
    // was running; other messages are dropped.
    while (AI_TakeNewestMessage(Me(), &m)) {
        if (m.i_Type == 7 && m.i_Id == 3) HandOver(0, kWalk);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CreatureCycle_trk_PlayA4() {
    if (!Enter() || !Played(4)) return AI_C_CodeCompiledEnd;
    // With the branch flag set the way leads on through action 2 to the timer; the timer clears
    // the flag, so the next pass through here ends in idling.
    if (Int(CreatureCycle_mb_Branch)) {
        HandOver(4, kPlayA2);
    } else {
        HandOver(1, kIdle);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CreatureCycle_trk_PlayA2() {
    if (!Enter() || !Played(2)) return AI_C_CodeCompiledEnd;
    // Reached from idling with the flag clear, action 2 leads back to the walk.
    if (Int(CreatureCycle_mb_Branch)) {
        HandOver(5, kTimer);
    } else {
        HandOver(0, kWalk);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CreatureCycle_trk_Timer() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    if (Step() == 0) {
        // The wait counts from a start time this track does not set itself, so it may already be
        // over on the first run.
        if (!Elapsed(CreatureCycle_mf_WaitStart, CreatureCycle_mf_WaitDuration)) return AI_C_CodeCompiledEnd;
        SetAction(8);
        Int(CreatureCycle_mb_Branch) = 0;
        Step() = 1;
        return AI_C_CodeCompiledEnd;
    }
    if (AnimEnded()) HandOver(2, kHoldA6);
    return AI_C_CodeCompiledEnd;
}

int32_t CreatureCycle_trk_HoldA6() { return Hold(6, CreatureCycle_mf_Hold6Duration); }
int32_t CreatureCycle_trk_HoldA4() { return Hold(4, CreatureCycle_mf_Hold4Duration); }

int32_t CreatureCycle_trk_SetPlayer() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    Ref(CreatureCycle_mo_Player) = RefOf(AI_EvalFunc_AIMainActorGet_C(0));
    return AI_C_CodeCompiledEnd;
}

int32_t CreatureCycle_trk_Rise() {
    if (!Enter() || !Played(7)) return AI_C_CodeCompiledEnd;
    // Makes the idle track that follows wait for its timer before it looks at the alert or the
    // distances.
    Int(CreatureCycle_mi_TimerPending) = 1;
    HandOver(3, kPlayA4);
    return AI_C_CodeCompiledEnd;
}

int32_t CreatureCycle_trk_Walk() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    if (Step() == 0) {
        SetAction(5);
        Step() = 1;
        return AI_C_CodeCompiledEnd;
    }
    const float d1 = DistanceSquaredTo(CreatureCycle_mk_FirstObject);
    const float d2 = DistanceSquaredTo(CreatureCycle_mk_SecondObject);
    if (!AnimEnded()) {
        // Squared distances: during the walk an object closer than 2 breaks it off at once,
        // without waiting for the animation.
        if (d1 < 4.0f || (HasSecond() && d2 < 4.0f)) HandOver(3, kPlayA4);
        return AI_C_CodeCompiledEnd;
    }
    // At the end of a walk cycle the alert comes before the distances. Without it the near limit
    // widens to 5: an object 3 away gives 9, which does not stop the walk midway but does here.
    if (Int(CreatureCycle_mi_Alert)) {
        HandOver(5, kTimer);
    } else if (d1 >= 25.0f && (!HasSecond() || d2 >= 25.0f)) {
        // Another walk cycle.
        SetAction(int32_t(kRestart | 5u));
    } else {
        HandOver(3, kPlayA4);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CreatureCycle_trk_Idle() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    if (Step() == 0) {
        SetAction(3);
        Step() = 1;
        return AI_C_CodeCompiledEnd;
    }
    if (!AnimEnded()) {
        // Asked for without the restart bit, so the running animation is not started over.
        SetAction(3);
        return AI_C_CodeCompiledEnd;
    }
    if (Int(CreatureCycle_mi_TimerPending)) {
        if (Elapsed(CreatureCycle_mf_TimerStart, CreatureCycle_mf_TimerLength)) {
            Int(CreatureCycle_mi_TimerPending) = 0;
            // Idling starts again from step 0 with the timer no longer pending, so one more idle
            // animation plays before the alert and distances are tested.
            HandOver(1, kIdle);
        } else {
            SetAction(3);
        }
        return AI_C_CodeCompiledEnd;
    }
    // Both objects must be more than 8 away: at 9 and 10 the squares 81 and 100 pass, at 9 and 7
    // the 49 does not. Without a second object this stays false, and only the alert ends the
    // idling.
    const bool far = DistanceSquaredTo(CreatureCycle_mk_FirstObject) > 64.0f && HasSecond() &&
                     DistanceSquaredTo(CreatureCycle_mk_SecondObject) > 64.0f;
    if (Int(CreatureCycle_mi_Alert) || far) HandOver(4, kPlayA2);
    return AI_C_CodeCompiledEnd;
}

// It uses none of the model's variables and so needs no size check; it clears the track it runs
// on.
int32_t Creature_trk_EndOwnTrack() {
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}
