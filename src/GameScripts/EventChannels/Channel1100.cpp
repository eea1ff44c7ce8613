/*
 * Runs a stretch of level dialogue in which the companion is led from target to target while the
 * hero and a narrator at the camera speak. The shared EventChannel code picks handlers from the
 * event table; they give her orders, queue lines and arm watches for whatever must wait for time
 * or for the hero to be available. Progress is kept in bit masks in the instance buffer, and
 * handlers test the bits of later events so that an earlier one does not pull her back. Talk
 * stage, hint count and once-flags lie outside that buffer, in the game state or the global
 * object.
 */
#include "GameScripts/EventChannels/Channel1100.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

// The event channel code has its own copies of these two offsets. If they drifted from the game
// state layout, Play3 would read and write other variables.
static_assert(EventChannel_GameState_mi_TalkStage == GameState_mi_TalkStage);
static_assert(EventChannel_GameState_mi_StageGate == GameState_mi_StageGate);

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", Channel1100_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel1100_mi_EventEnabled, T::Int},
    {"mi_EventArmed", Channel1100_mi_EventArmed, T::Int},
    {"mi_EventSteps", Channel1100_mi_EventSteps, T::Int},
    {"mf_EventTimeA", Channel1100_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel1100_mi_EventEverEnabled, T::Int},
    {"mf_EventTimeB", Channel1100_mf_EventTimeB, T::Float},
    {"mk_owner", Channel1100_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Targets", Channel1100_mo_Targets, T::Object, Channel1100_C_Targets},
    {"mo_Tarvo", Channel1100_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel1100_mo_Nalith, T::Object},
};

constexpr EventChannel_tdst_Mask kPlayed{Channel1100_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kEnabled{Channel1100_mi_EventEnabled};
constexpr EventChannel_tdst_Mask kEver{Channel1100_mi_EventEverEnabled};
constexpr EventChannel_tdst_Mask kSteps{Channel1100_mi_EventSteps};
constexpr EventChannel_tdst_Mask kArmed{Channel1100_mi_EventArmed};

bool Played(int32_t n) { return EventChannel_bTestBit(kPlayed, n); }
bool Ever(int32_t n) { return EventChannel_bTestBit(kEver, n); }
bool Step(int32_t n) { return EventChannel_bTestBit(kSteps, n); }
void SetStep(int32_t n) { EventChannel_SetBit(kSteps, n, true); }
void SetArmed(int32_t n, bool on) { EventChannel_SetBit(kArmed, n, on); }

// Time A serves events 0 and 11, time B the disable of event 1. With separate stamps, the waits of
// events 0 and 1 can run side by side.
void Stamp(int32_t offset) { aivars::Float(offset) = AI_EvalFunc_TIMEGet_C(); }
bool After(int32_t offset, float seconds) { return AI_EvalFunc_TIMEElapsed_C(aivars::Float(offset), seconds) != 0; }

OBJ_tdst_GameObject* N() { return EventChannel_pst_Ref(Channel1100_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel1100_mo_Tarvo); }
OBJ_tdst_GameObject* Cam() { return EventChannel_pst_Camera(); }
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel1100_mo_Targets_Data + 4 * k); }

void Says(OBJ_tdst_GameObject* who, int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(who, bank, line, 0, delay);
}
// Clears her orders first, so a second call replaces the first target instead of adding to it.
void Go(int32_t t) {
    ChannelActs_Clear(N());
    ChannelActs_GoTo(N(), Target(t));
}
void Face(int32_t t) {
    ChannelActs_Clear(N());
    ChannelActs_GoToAndFace(N(), Target(t));
}
void NoFight() { ChannelActs_Combat(N(), 0); }
bool QueueEmpty() { return AI_EvalFunc_SNDVoiceQueueIsEmpty_C() == 1; }
int32_t HintCount() { return EventChannel_iGameState(EventChannel_GameState_mi_HintCount); }

// A missing hero counts as unavailable, because the result starts at 0 and is filled in only when
// he exists.
bool HeroAvailable() {
    OBJ_tdst_GameObject* p = P();
    int32_t available = 0;
    if (p) Tarvo_fn_bIsAvailable(p, &available);
    return available == 1;
}

// Whether once-flag k is set, without setting it.
bool OnceSet(int32_t k) {
    // The global object answers if there is one; otherwise the bit is read from the game state.
    // The index wraps at 32 there, so flag 10 is bit 10 and 42 would be the same bit.
    if (OBJ_tdst_GameObject* global = EventChannel_pst_Global()) {
        int32_t set = 0;
        Global_fn_bTestStateBit(global, &set, k);
        return set != 0;
    }
    const uint32_t flags = static_cast<uint32_t>(EventChannel_iGameState(EventChannel_GameState_mi_OnceFlags));
    return (flags >> (static_cast<uint32_t>(k) & 31u)) & 1u;
}

void First0(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Go(0);
    NoFight();
    SetArmed(0, true);
    Stamp(Channel1100_mf_EventTimeA);
}
// Hands her on to target 1 half a second after the first enable, unless
// event 1 took over or the stretch moved on.
void Watch0(OBJ_tdst_GameObject*) {
    if (!N()) return;
    // The event's play, or the first enable of event 2, makes the hand-over pointless, so the
    // watch ends without moving her.
    if (Played(0) || Ever(2)) {
        SetArmed(0, false);
        return;
    }
    // These cases leave the bit set. Once event 1 has been enabled, the watch idles until the test
    // above disarms it.
    if (!After(Channel1100_mf_EventTimeA, 0.5f) || Step(0) || Ever(1)) return;
    Go(1);
    NoFight();
    SetStep(0);
    SetArmed(0, false);
}

void Each1(OBJ_tdst_GameObject*) {
    if (!N() || Played(0)) return;
    Go(0);
    NoFight();
}
// Each disable stamps time B anew, so Watch1 counts from the latest one: disables at 0 s and 3 s
// send her to target 1 at 8 s, not 5 s.
void Disable1(OBJ_tdst_GameObject*) {
    if (Played(0) || Ever(2)) return;
    SetArmed(1, true);
    Stamp(Channel1100_mf_EventTimeB);
}
void Watch1(OBJ_tdst_GameObject*) {
    if (!N()) return;
    if (Played(0)) {
        SetArmed(1, false);
        return;
    }
    if (!After(Channel1100_mf_EventTimeB, 5.0f)) return;
    Go(1);
    SetArmed(1, false);
}
void Play1(OBJ_tdst_GameObject*) {
    if (!N()) return;
    if (EventChannel_bOnce(14)) Says(Cam(), 110101, 14, 1.5f);
    // The narrator's line is limited by its once-flag, but the walk to target 2 repeats on each
    // play until event 2 has been enabled.
    if (!Ever(2)) Face(2);
}

void First2(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Face(3);
    NoFight();
    // Stage 3 silences the hero's lines in Play3, which returns at 3 and above.
    EventChannel_SetGameState(EventChannel_GameState_mi_TalkStage, 3);
}
void Play2(OBJ_tdst_GameObject*) {
    if (EventChannel_bOnce(8)) Says(Cam(), 110202, 0, 1.0f);
}

void First3(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Go(5);
    // If another voice is still queued, this line is dropped, not postponed; her walk goes ahead
    // either way.
    if (QueueEmpty()) Says(P(), 110201, 0, 1.0f);
}
void Re3(OBJ_tdst_GameObject*) {
    if (N() && !Ever(4)) Face(5);
}
// The hero's two lines by stage; stage 3 and up says nothing.
void Play3(OBJ_tdst_GameObject*) {
    const int32_t stage = EventChannel_iGameState(EventChannel_GameState_mi_TalkStage);
    const int32_t gate = EventChannel_iGameState(EventChannel_GameState_mi_StageGate);
    if (stage >= 3) return;
    int32_t next = stage;
    if (gate == -1 && stage == 0) {
        Says(P(), 110101, 8, 0.1f);
        next = 1;
    } else if ((gate == -1 || gate == 0) && stage == 1) {
        Says(P(), 110101, 9, 0.1f);
        next = 2;
    }
    if (next != stage) EventChannel_SetGameState(EventChannel_GameState_mi_TalkStage, next);
}

void First4(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Go(5);
    if (QueueEmpty()) Says(P(), 110201, 1, 2.0f);
}
// Only hint counts 0 and 1 have a line. The count is read but not advanced here, so another play
// at the same count repeats the line.
void Play4(OBJ_tdst_GameObject*) {
    const int32_t hints = HintCount();
    if (hints == 0) {
        Says(P(), 450101, 1, 0.1f);
    } else if (hints == 1) {
        Says(P(), 450101, 2, 0.1f);
    }
}

void Each5(OBJ_tdst_GameObject*) {
    if (N() && !Ever(6)) Face(6);
}

void First6(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Face(6);
    // Calls GoTo directly because Go would clear the order to target 6 that Face has just given.
    ChannelActs_GoTo(N(), Target(7));
    Says(P(), 110204, 1, 1.5f);
    SetArmed(6, true);
}
void Watch6(OBJ_tdst_GameObject*) {
    // Availability is tested first so that the once-flag is not spent while the hero cannot be
    // spoken over. No time is stamped for this watch.
    if (!HeroAvailable() || !EventChannel_bOnce(5)) return;
    Says(Cam(), 110204, 0, 3.5f);
    SetArmed(6, false);
}

void First7(OBJ_tdst_GameObject*) { SetArmed(7, true); }
void Watch7(OBJ_tdst_GameObject*) {
    if (!HeroAvailable()) return;
    Says(P(), 110205, 0, 10.0f);
    Says(P(), 110205, 1, 13.0f);
    SetArmed(7, false);
}

void First8(OBJ_tdst_GameObject*) {
    if (N()) Face(4);
}

void First11(OBJ_tdst_GameObject*) {
    SetArmed(11, true);
    Stamp(Channel1100_mf_EventTimeA);
}
// The narrator's line once per game, the hero's second line at 33 s and
// his third at 41 s, which ends the watch.
void Watch11(OBJ_tdst_GameObject*) {
    const bool available = HeroAvailable();
    // Peeks at the flag instead of taking it, so an unavailable hero does not use up the
    // narrator's line. If the flag is already set from before, the watch just waits for 33 s.
    if (!OnceSet(10) && available) {
        Says(Cam(), 110203, 0, 1.0f);
        EventChannel_bOnce(10);
    } else if (After(Channel1100_mf_EventTimeA, 33.0f) && !Step(2) && OnceSet(10)) {
        // While he is unavailable this branch holds the watch, even past 41 s. If he returns at 50
        // s, he says the second line then and the third on the next pass.
        if (available) {
            Says(P(), 110203, 1, 1.0f);
            SetStep(2);
        }
    } else if (After(Channel1100_mf_EventTimeA, 41.0f)) {
        // Reached with flag 10 still unset if the hero was unavailable all along; the watch then
        // ends in silence.
        if (available) Says(P(), 110203, 2, 1.0f);
        SetArmed(11, false);
    }
}

void First12(OBJ_tdst_GameObject*) {
    if (HintCount() == 0) Says(P(), 450101, 0, 0.1f);
}

// Events 8 and 9 share a handler, so both send her to target 4.
const EventChannel_tdst_Event kEvents[] = {
    {0, First0},
    {1, nullptr, nullptr, Each1, Disable1, Play1},
    {2, First2, nullptr, nullptr, nullptr, Play2},
    {3, First3, Re3, nullptr, nullptr, Play3},
    {4, First4, nullptr, nullptr, nullptr, Play4},
    {5, nullptr, nullptr, Each5},
    {6, First6},
    {7, First7},
    {8, First8},
    {9, First8},
    {11, First11},
    {12, First12},
};

const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 0, nullptr, Watch0}, {kArmed, 1, nullptr, Watch1}, {kArmed, 6, Watch6},
    {kArmed, 7, Watch7},          {kArmed, 11, Watch11},
};

// The slot numbers fix where each value sits in a save, so renumbering would load old saves into
// the wrong variables. The enabled mask has no slot, whereas the ever-enabled mask does, so tests
// such as Ever(2) still hold after a load.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel1100_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel1100_mi_EventArmed),
    EventChannel_IntSlot(2, Channel1100_mi_EventPlayed),      EventChannel_IntSlot(3, Channel1100_mi_EventSteps),
    EventChannel_TimeSlot(4, Channel1100_mf_EventTimeA),      EventChannel_TimeSlot(5, Channel1100_mf_EventTimeB),
};

// The assert compares the count only; the offsets must also match those Target computes, four
// bytes apart.
constexpr int32_t kTargets[] = {44, 48, 52, 56, 60, 64, 68, 72, 76, 80};
static_assert(sizeof kTargets / sizeof kTargets[0] == Channel1100_C_Targets);

constexpr EventChannel_tdst_StartSteps kStart{Channel1100_C_ChannelNumber, true, true};

bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel1100_C_BufferSize); }

}  // namespace

const AI_tdst_ModelLayout Channel1100_gst_Layout = {"EventChannel1100", 0, Channel1100_C_BufferSize, kVars};

const EventChannel_tdst_Layout Channel1100_gst_Channel = {
    .i_Base = 1100,
    .i_EnableCount = 13,
    .i_PlayCount = 5,
    .ul_BufferSize = Channel1100_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = kEnabled,
    .st_EverEnabled = kEver,
    .i_Owner = Channel1100_mk_owner,
    .i_Tarvo = Channel1100_mo_Tarvo,
    .i_Nalith = Channel1100_mo_Nalith,
    .b_MainKeepsNalith = true,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
};

int32_t Channel1100_trk_Main() { return EventChannel_MainTrack(Channel1100_gst_Channel); }

int32_t Channel1100_trk_Trigger() { return EventChannel_TriggerTrack(Channel1100_gst_Channel); }

// The common start runs in every case. Loading needs a current object and an instance that passes
// the block test; otherwise it stops there. Her flags are cleared after the load and only if she
// exists.
int32_t Channel1100_trk_Start() {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    EventChannel_StartCommon(Channel1100_gst_Channel, kStart);
    if (!channel || !Mine()) return AI_C_CodeCompiledEnd;
    EventChannel_fn_LoadState(channel, Channel1100_gst_Channel);
    if (OBJ_tdst_GameObject* n = N()) Nalith_fn_SetFlags7_2_9(n, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t Channel1100_trk_End() { return EventChannel_EndTrack(Channel1100_gst_Channel, kStart); }

int32_t Channel1100_trk_Save() { return EventChannel_SaveTrack(Channel1100_gst_Channel); }
