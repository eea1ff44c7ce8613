/*
 * Plays a scripted scene by answering event messages with voice lines and orders to the companion.
 * The main track picks a hook from kEvents; a hook acts at once, or sets a bit in the armed or
 * steps mask and stamps a time, and the trigger track then polls the matching kTriggers callback
 * until its wait is over and it clears the bit. Masks and times live in the instance's block at
 * fixed offsets, and kSlots lists what a save keeps. FixUp and Restore carry an unplayed event 5
 * over a reload.
 */
#include "GameScripts/EventChannels/Channel6100.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

namespace {

using T = AI_LayoutType;

// Offsets into the instance's block. The object array has its dimension word at 48 and 11 elements
// of 4 bytes from 52, so it ends at 52 + 44 = 96, where the hero's reference begins.
const AI_tdst_LayoutVar kVars[] = {
    {"mf_EventTimeC", Channel6100_mf_EventTimeC, T::Float},
    {"mi_EventPlayed", Channel6100_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel6100_mi_EventEnabled, T::Int},
    {"mi_EventSteps", Channel6100_mi_EventSteps, T::Int},
    {"mi_EventArmed", Channel6100_mi_EventArmed, T::Int},
    {"mi_EventState", Channel6100_mi_EventState, T::Int},
    {"mf_EventTimeA", Channel6100_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel6100_mi_EventEverEnabled, T::Int},
    {"mf_EventTimeB", Channel6100_mf_EventTimeB, T::Float},
    {"mk_owner", Channel6100_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_RestorePending", Channel6100_mi_RestorePending, T::Int},
    {"mo_Targets", Channel6100_mo_Targets, T::Object, Channel6100_C_Targets},
    {"mo_Tarvo", Channel6100_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel6100_mo_Nalith, T::Object},
};

constexpr EventChannel_tdst_Mask kPlayed{Channel6100_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kEnabled{Channel6100_mi_EventEnabled};
constexpr EventChannel_tdst_Mask kEver{Channel6100_mi_EventEverEnabled};
constexpr EventChannel_tdst_Mask kSteps{Channel6100_mi_EventSteps};
constexpr EventChannel_tdst_Mask kArmed{Channel6100_mi_EventArmed};
constexpr EventChannel_tdst_Mask kState{Channel6100_mi_EventState};

bool Played(int32_t n) { return EventChannel_bTestBit(kPlayed, n); }
bool Ever(int32_t n) { return EventChannel_bTestBit(kEver, n); }
bool State(int32_t n) { return EventChannel_bTestBit(kState, n); }
void SetArmed(int32_t n, bool on) { EventChannel_SetBit(kArmed, n, on); }
void SetState(int32_t n, bool on) { EventChannel_SetBit(kState, n, on); }

float Now() { return AI_EvalFunc_TIMEGet_C(); }
void Stamp(int32_t offset) { aivars::Float(offset) = Now(); }
// Measures from the time Stamp left at the same offset. The stamp is not cleared, so each caller
// has to drop its own mask bit to stop firing.
bool After(int32_t offset, float seconds) { return AI_EvalFunc_TIMEElapsed_C(aivars::Float(offset), seconds) != 0; }

OBJ_tdst_GameObject* N() { return EventChannel_pst_Ref(Channel6100_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel6100_mo_Tarvo); }
OBJ_tdst_GameObject* Cam() { return EventChannel_pst_Camera(); }
// k runs from 0 to 10: Target(9) reads 52 + 36 = 88, while 11 would land on 96, the hero's own
// reference.
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel6100_mo_Targets_Data + 4 * k); }

// Without a companion her orders and lines do nothing, and the masks still
// change: a level without her runs on and keeps its progress.
void Says(OBJ_tdst_GameObject* who, int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(who, bank, line, 0, delay);
}
void Clear() { ChannelActs_Clear(N()); }
void GoTo(OBJ_tdst_GameObject* o) { ChannelActs_GoTo(N(), o); }
void Face(OBJ_tdst_GameObject* o) { ChannelActs_GoToAndFace(N(), o); }
void Follow() { ChannelActs_Follow(N()); }
void Combat(int32_t on) { ChannelActs_Combat(N(), on); }
// The hero's speed along an axis is above 0.
bool Leaving(float x, float y, float z) { return ChannelActs_fHeading(P(), x, y, z) > 0.0f; }

// The play of event 5, given again by the restore step.
void Event5(OBJ_tdst_GameObject*) {
    if (Ever(7)) {
        GoTo(Target(9));
        if (!State(2)) {
            Says(N(), 610202, 3, 0.7f);
            SetState(2, true);
        }
        // Once event 12 was enabled, bit 3 stays clear here, and Watch7, if still armed, gives the
        // hero's line after its 2 s.
        if (!Ever(12) && !State(3)) {
            Says(P(), 610202, 4, 0.1f);
            SetState(3, true);
        }
        return;
    }
    Clear();
    GoTo(Target(5));
    // Step5 is polled while this bit is set and counts its 6.5 s from time B.
    EventChannel_SetBit(kSteps, 5, true);
    Stamp(Channel6100_mf_EventTimeB);
}

void First0(OBJ_tdst_GameObject*) { Says(N(), 610101, 1, 1.0f); }

void First1(OBJ_tdst_GameObject*) {
    Says(N(), 610101, 2, 5.0f);
    Says(P(), 610101, 3, 1.0f);
}
void Play1(OBJ_tdst_GameObject*) {
    Clear();
    GoTo(Target(6));
    Says(N(), 610101, 4, 1.0f);
    Combat(0);
}

void First2(OBJ_tdst_GameObject*) {
    Clear();
    Combat(1);
    GoTo(Target(6));
    // Event 13 has no hook of its own; it must be enabled before event 2's first enable for these
    // two lines to be heard.
    if (Ever(13)) {
        Says(N(), 610102, 0, 3.0f);
        Says(P(), 610102, 1, 1.0f);
    }
    Follow();
}
void Disable2(OBJ_tdst_GameObject*) {
    // Event 6 orders her to the interaction object, and a Clear after that would cancel the order,
    // so this hook leaves first. The hooks of events 11 and 14 keep the same rule.
    if (Ever(6)) return;
    // A hero who stands still has speed 0 and does not count as leaving, so she is then sent to
    // target 6 instead of following.
    const bool leaving = Leaving(1.0f, 0.0f, 0.0f);
    Clear();
    if (leaving) {
        Follow();
        Combat(1);
    } else {
        Combat(1);
        GoTo(Target(6));
    }
}
void Play2(OBJ_tdst_GameObject*) {
    Combat(1);
    Says(P(), 610101, 5, 5.0f);
}

void First3(OBJ_tdst_GameObject*) {
    Combat(1);
    Says(P(), 610103, 0, 1.0f);
}
void First4(OBJ_tdst_GameObject*) { Says(P(), 610103, 1, 0.1f); }
void First5(OBJ_tdst_GameObject*) { Says(Cam(), 610201, 0, 5.0f); }

void First6(OBJ_tdst_GameObject*) {
    Clear();
    Combat(0);
    OBJ_tdst_GameObject* x = ChannelActs_pst_Registered(Channel6100_C_InteractionId);
    // With nothing registered under 6105 she is left without orders and with fighting off, and the
    // line below is not given.
    if (!x) return;
    Clear();
    ChannelActs_Interact(N(), x);
    // Event 6 has no play hook, but its played bit counts here: only a play that came before this
    // first enable adds the line.
    if (Played(6)) Says(N(), 610202, 0, 6.0f);
}

void First7(OBJ_tdst_GameObject*) {
    AI_EvalFunc_SNDVoiceStop_C();
    SetArmed(7, true);
    Stamp(Channel6100_mf_EventTimeA);
}
void First8(OBJ_tdst_GameObject*) {
    // Time A is shared with event 7, so whichever of the two is first enabled later stamps over
    // the other's start.
    SetArmed(8, true);
    Stamp(Channel6100_mf_EventTimeA);
}
void First9(OBJ_tdst_GameObject*) { Face(Target(8)); }
void First10(OBJ_tdst_GameObject*) {
    SetArmed(10, true);
    Stamp(Channel6100_mf_EventTimeC);
}

void Disable11(OBJ_tdst_GameObject*) {
    // Before event 2 was enabled or event 1 played, a disable leaves her orders alone.
    if (Ever(6) || !(Ever(2) || Played(1))) return;
    // The axis is -y: a speed of -2 along y counts as +2, which is leaving.
    const bool leaving = Leaving(0.0f, -1.0f, 0.0f);
    Clear();
    Combat(1);
    if (leaving) {
        Follow();
    } else {
        GoTo(Target(8));
    }
}

void Each14(OBJ_tdst_GameObject*) {
    if (Ever(6)) return;
    Clear();
    GoTo(Target(10));
}
void Disable14(OBJ_tdst_GameObject*) {
    if (Ever(6)) return;
    Clear();
    Follow();
}

// Waits, restarting its 2 s, until event 5 was played.
void Watch7(OBJ_tdst_GameObject*) {
    if (!Played(5)) {
        Stamp(Channel6100_mf_EventTimeA);
        return;
    }
    if (!After(Channel6100_mf_EventTimeA, 2.0f)) return;
    // If Event5 has given both lines already, only the walk to target 9 is ordered again and the
    // watch ends.
    if (!State(2)) {
        Says(N(), 610202, 3, 0.1f);
        SetState(2, true);
    }
    if (!State(3)) {
        Says(P(), 610202, 4, 0.1f);
        SetState(3, true);
    }
    GoTo(Target(9));
    SetArmed(7, false);
}
void Watch8(OBJ_tdst_GameObject*) {
    if (!After(Channel6100_mf_EventTimeA, 7.0f)) return;
    Clear();
    Says(Cam(), 610101, 0, 2.0f);
    Face(Target(0));
    GoTo(Target(2));
    SetArmed(8, false);
}
void Watch10(OBJ_tdst_GameObject*) {
    if (!After(Channel6100_mf_EventTimeC, 1.0f)) return;
    AI_EvalFunc_SNDVoiceStop_C();
    SetArmed(10, false);
}
// Event 5's lines, 6.5 s on; held back for good once event 7 was enabled.
void Step5(OBJ_tdst_GameObject*) {
    if (!After(Channel6100_mf_EventTimeB, 6.5f) || Ever(7)) return;
    Says(N(), 610202, 1, 0.1f);
    if (!Ever(12)) Says(P(), 610202, 2, 0.1f);
    EventChannel_SetBit(kSteps, 5, false);
}

// Events 12 and 13 have no entry: their enables leave just the mask bits that other hooks read.
const EventChannel_tdst_Event kEvents[] = {
    {0, First0},
    {1, First1, nullptr, nullptr, nullptr, Play1},
    {2, First2, nullptr, nullptr, Disable2, Play2},
    {3, First3},
    {4, First4},
    {5, First5, nullptr, nullptr, nullptr, Event5},
    {6, First6},
    {7, First7},
    {8, First8},
    {9, First9},
    {10, First10},
    {11, nullptr, nullptr, nullptr, Disable11},
    {14, nullptr, nullptr, Each14, Disable14},
};

const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 7, nullptr, Watch7},
    {kArmed, 8, nullptr, Watch8},
    {kArmed, 10, nullptr, Watch10},
    {kSteps, 5, nullptr, Step5},
};

// The state mask has to be among the slots, or the resume mark that FixUp sets would be lost on
// the reload.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel6100_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel6100_mi_EventArmed),
    EventChannel_IntSlot(2, Channel6100_mi_EventSteps),       EventChannel_IntSlot(3, Channel6100_mi_EventPlayed),
    EventChannel_IntSlot(4, Channel6100_mi_EventState),       EventChannel_TimeSlot(5, Channel6100_mf_EventTimeA),
    EventChannel_TimeSlot(6, Channel6100_mf_EventTimeB),
};

// A save between event 6's first enable and event 5's play marks a resume.
void FixUp(OBJ_tdst_GameObject*) { SetState(1, Ever(6) && !Played(5)); }

void Restore(OBJ_tdst_GameObject* channel) {
    if (!State(1)) return;
    Clear();
    Face(Target(7));
    Event5(channel);
    // This run of event 5 comes from no play message, so its played bit is set by hand. Without it
    // Watch7 would keep waiting and the next FixUp would mark the resume again.
    EventChannel_SetBit(kPlayed, 5, true);
    SetState(1, false);
}

// Byte offsets of the elements, 52 + 4k. The assert stops the build when their number and the
// array's dimension differ.
constexpr int32_t kTargets[] = {52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92};
static_assert(sizeof kTargets / sizeof kTargets[0] == Channel6100_C_Targets);

constexpr EventChannel_tdst_StartSteps kStart{-1, true, true};

bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel6100_C_BufferSize); }

}  // namespace

const AI_tdst_ModelLayout Channel6100_gst_Layout = {"EventChannel6100", Channel6100_C_Model, Channel6100_C_BufferSize,
                                                     kVars};

// The counts bound the event number: enables run from 6100 to 6114, plays from 6100 to 6106.
const EventChannel_tdst_Layout Channel6100_gst_Channel = {
    .i_Base = 6100,
    .i_EnableCount = 15,
    .i_PlayCount = 7,
    .ul_BufferSize = Channel6100_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = kEnabled,
    .st_EverEnabled = kEver,
    .i_Owner = Channel6100_mk_owner,
    .i_Tarvo = Channel6100_mo_Tarvo,
    .i_Nalith = Channel6100_mo_Nalith,
    .i_RestorePending = Channel6100_mi_RestorePending,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
    .pfn_Restore = Restore,
    .pfn_SaveFixUp = FixUp,
};

int32_t Channel6100_trk_Main() { return EventChannel_MainTrack(Channel6100_gst_Channel); }

int32_t Channel6100_trk_Trigger() { return EventChannel_TriggerTrack(Channel6100_gst_Channel); }

int32_t Channel6100_trk_Start() { return EventChannel_StartTrack(Channel6100_gst_Channel, kStart, true); }

int32_t Channel6100_trk_End() { return EventChannel_EndTrack(Channel6100_gst_Channel, kStart); }

int32_t Channel6100_trk_Save() { return EventChannel_SaveTrack(Channel6100_gst_Channel); }

void Channel6100_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy) {
    // The context must be in place before Mine() and State(), which work on the current instance.
    // If its block does not fit this channel, the mask is not read and the answer is 0.
    AI_ProcedureContext context(channel);
    *busy = Mine() && State(1) ? 1 : 0;
}
