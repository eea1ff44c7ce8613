/*
 * Scripts the talk and the companion's moves for the events of base 5100. The five tracks hand one
 * channel description to the shared EventChannel code, which reaches the handlers through kEvents
 * and kTriggers. Handlers read the played and ever-enabled masks to see how far the level has got,
 * and use state bits for things to be done once. When something has to follow later, they set a
 * bit and stamp one shared time, and a trigger handler finishes the job. For a save, FixUp marks
 * an unfinished companion sequence, and Restore later gives that order again.
 */
#include "GameScripts/EventChannels/Channel5100.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using T = AI_LayoutType;

// Offsets come from the header. mo_Targets is entered at its dimension word, 48, while its
// elements start at 52. Only mk_owner is given a start value, -1.
const AI_tdst_LayoutVar kVars[] = {
    {"mf_EventTimeA", Channel5100_mf_EventTimeA, T::Float},
    {"mi_EventPlayed", Channel5100_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel5100_mi_EventEnabled, T::Int},
    {"mi_EventArmed", Channel5100_mi_EventArmed, T::Int},
    {"mi_EventSteps", Channel5100_mi_EventSteps, T::Int},
    {"mi_EventState", Channel5100_mi_EventState, T::Int},
    {"mi_EventEverEnabled", Channel5100_mi_EventEverEnabled, T::Int},
    {"mo_Checkpoint", Channel5100_mo_Checkpoint, T::Object},
    {"mo_Checkpoint2", Channel5100_mo_Checkpoint2, T::Object},
    {"mo_Checkpoint3", Channel5100_mo_Checkpoint3, T::Object},
    {"mk_owner", Channel5100_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_RestorePending", Channel5100_mi_RestorePending, T::Int},
    {"mo_Targets", Channel5100_mo_Targets, T::Object, Channel5100_C_Targets},
    {"mo_Tarvo", Channel5100_mo_Tarvo, T::Object},
    {"mo_Checkpoint4", Channel5100_mo_Checkpoint4, T::Object},
    {"mo_Nalith", Channel5100_mo_Nalith, T::Object},
    {"mo_Checkpoint5", Channel5100_mo_Checkpoint5, T::Object},
};

constexpr EventChannel_tdst_Mask kPlayed{Channel5100_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kEnabled{Channel5100_mi_EventEnabled};
constexpr EventChannel_tdst_Mask kEver{Channel5100_mi_EventEverEnabled};
constexpr EventChannel_tdst_Mask kSteps{Channel5100_mi_EventSteps};
constexpr EventChannel_tdst_Mask kArmed{Channel5100_mi_EventArmed};
// Bit numbers here are not event numbers: bit 0 guards a line of event 2, bit 14 says she was sent
// to 5103 and bit 15 that she was sent to 5111.
constexpr EventChannel_tdst_Mask kState{Channel5100_mi_EventState};

bool Played(int32_t n) { return EventChannel_bTestBit(kPlayed, n); }
bool Ever(int32_t n) { return EventChannel_bTestBit(kEver, n); }
bool State(int32_t n) { return EventChannel_bTestBit(kState, n); }
void SetState(int32_t n, bool on) { EventChannel_SetBit(kState, n, on); }
void SetArmed(int32_t n, bool on) { EventChannel_SetBit(kArmed, n, on); }

// Events 11, 14, 16 and 24 share this one stamp, so stamping it for one of them also restarts the
// wait of any other still pending.
void StampA() { aivars::Float(Channel5100_mf_EventTimeA) = AI_EvalFunc_TIMEGet_C(); }
bool AfterA(float seconds) {
    return AI_EvalFunc_TIMEElapsed_C(aivars::Float(Channel5100_mf_EventTimeA), seconds) != 0;
}

OBJ_tdst_GameObject* N() { return EventChannel_pst_Ref(Channel5100_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel5100_mo_Tarvo); }
OBJ_tdst_GameObject* Cam() { return EventChannel_pst_Camera(); }
// k counts elements of four bytes: Target(3) reads offset 52 + 12 = 64.
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel5100_mo_Targets_Data + 4 * k); }

void Says(OBJ_tdst_GameObject* who, int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(who, bank, line, 0, delay);
}
void Clear() { ChannelActs_Clear(N()); }
void Go(int32_t t) {
    Clear();
    ChannelActs_GoTo(N(), Target(t));
}
void Face(int32_t t) {
    Clear();
    ChannelActs_GoToAndFace(N(), Target(t));
}
void Fight(int32_t on) { ChannelActs_Combat(N(), on); }
void NoReactions() { ChannelActs_Reactions(N(), 0); }
OBJ_tdst_GameObject* Reg(int32_t id) { return ChannelActs_pst_Registered(id); }
void Interact(OBJ_tdst_GameObject* o) {
    Clear();
    ChannelActs_Interact(N(), o);
}
// Takes the offset of a checkpoint variable, not the object; the reference is read when the
// message is sent.
void Checkpoint(OBJ_tdst_GameObject* channel, int32_t offset) {
    ChannelActs_SendFromChannel(channel, aivars::Ref(offset), Channel5100_C_MsgType_Checkpoint);
}

void First0(OBJ_tdst_GameObject*) {
    // Without a companion the whole exchange is dropped, the hero's line included.
    if (!N()) return;
    Clear();
    ChannelActs_Follow(N());
    Fight(0);
    Says(N(), 510201, 0, 0.1f);
    Says(P(), 510201, 1, 0.1f);
}

void First1(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Says(Cam(), 510202, 0, 0.1f);
    Says(Cam(), 510202, 1, 5.0f);
    Says(Cam(), 510202, 2, 0.1f);
    Fight(1);
}
// Sends her to the object 5111, the start of the sequence event 11 goes on.
void To5111() {
    OBJ_tdst_GameObject* o = Reg(5111);
    if (!o) return;
    Interact(o);
    SetState(15, true);
}
void Play1(OBJ_tdst_GameObject*) {
    // Pairs with First15: 5111 needs both the play of 1 and an enable of 15, and whichever comes
    // second sends her. Bit 15 keeps the other from sending her again.
    if (!N() || State(15) || !Ever(15)) return;
    Says(P(), 510401, 2, 3.5f);
    Says(N(), 510401, 3, 0.1f);
    To5111();
}

void Each2(OBJ_tdst_GameObject*) {
    // Spoken once, and only between the play of 0 and the play of 2.
    if (!N() || !Played(0) || Played(2) || State(0)) return;
    Says(N(), 510202, 3, 0.1f);
    Says(P(), 510202, 4, 0.1f);
    SetState(0, true);
}
// Sends her to the object 5103, the sequence that the play of 3 ends.
void To5103() {
    OBJ_tdst_GameObject* o = Reg(5103);
    // Leaving before the lines and the state bit means that an unregistered object changes
    // nothing, so a later call can still send her.
    if (!o) return;
    Says(N(), 510202, 6, 0.1f);
    Says(P(), 510202, 13, 6.5f);
    Interact(o);
    SetState(14, true);
}
void Play2(OBJ_tdst_GameObject*) {
    if (!N() || !Played(0) || State(14)) return;
    To5103();
}

void Each3(OBJ_tdst_GameObject*) {
    // Event 17 closes this line's window as well as event 2, since either play means the hero has
    // moved past it.
    if (!N() || !Played(0) || Played(2) || Played(17) || State(2)) return;
    Says(N(), 510202, 5, 0.1f);
    SetState(2, true);
}
void Play3(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Says(N(), 510202, 14, 0.1f);
    Go(0);
}

void Each4(OBJ_tdst_GameObject*) {
    if (!N() || !Played(0) || Played(2) || Played(4) || State(3)) return;
    Says(N(), 510202, 7, 0.1f);
    SetState(3, true);
}
void Play4(OBJ_tdst_GameObject*) {
    if (N() && !Played(4)) Says(N(), 510202, 10, 5.0f);
}

void Play5(OBJ_tdst_GameObject*) {
    // Needs no companion. Played bit 5 silences a repeat here and also the plays of 9 and 18.
    if (!Played(5)) Says(P(), 510202, 22, 2.5f);
}

void First6(OBJ_tdst_GameObject*) {
    if (!N() || Played(2) || !Played(0)) return;
    Says(N(), 510202, 11, 3.0f);
    Says(P(), 510202, 12, 0.1f);
    Go(1);
}
void Play6(OBJ_tdst_GameObject*) {
    if (!N()) return;
    // The walk and the line belong to the first play, but reactions are switched off at every
    // play.
    if (!Played(6)) {
        Face(2);
        Says(N(), 510301, 8, 12.0f);
    }
    NoReactions();
}

void Each7(OBJ_tdst_GameObject* channel) {
    // Waits for the play of 3, which Restore also marks as done. Bit 4 is set last, so an enable
    // that finds no 5108 can be followed by another try.
    if (!N() || !Played(3) || State(4)) return;
    OBJ_tdst_GameObject* o = Reg(5108);
    if (!o) return;
    Says(N(), 510202, 15, 0.1f);
    Interact(o);
    Checkpoint(channel, Channel5100_mo_Checkpoint3);
    SetState(4, true);
}

void Each8(OBJ_tdst_GameObject*) {
    // A second chance for the order of Play2: if 2 was played before 0, or 5103 was not registered
    // then, enabling 8 sends her now.
    if (State(14) || !Played(2) || !Played(0)) return;
    To5103();
}
void Play8(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Says(N(), 510202, 16, 2.5f);
    Says(P(), 510202, 22, 0.1f);
    Go(0);
}

void First9(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Says(N(), 510301, 2, 1.0f);
    Says(P(), 510301, 3, 0.5f);
    Says(N(), 510301, 4, 0.5f);
    Says(P(), 510301, 5, 0.5f);
    Says(N(), 510301, 6, 0.5f);
    Says(P(), 510301, 7, 1.0f);
}
void Play9(OBJ_tdst_GameObject*) {
    // A play of 5 or 7 makes this exchange out of place, and bit 9 keeps it from being repeated.
    if (!N() || Played(5) || Played(7) || Played(9)) return;
    Says(N(), 510202, 18, 1.0f);
    Says(P(), 510202, 19, 0.1f);
}

void First10(OBJ_tdst_GameObject*) {
    if (N()) Says(P(), 510301, 1, 2.0f);
}
void Play10(OBJ_tdst_GameObject*) {
    // Testing the event's own bit works only as long as it is set after this handler has run.
    if (!N() || Played(10)) return;
    Says(N(), 510203, 0, 5.0f);
    Go(3);
    NoReactions();
}

void First11(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Says(N(), 510202, 27, 1.5f);
    Says(N(), 510202, 32, 2.0f);
    Says(P(), 510202, 33, 0.1f);
}
void Play11(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Says(N(), 510401, 4, 1.0f);
    OBJ_tdst_GameObject* o = Reg(5112);
    // Without 5112 the line above is still spoken, but no time is stamped and Watch11 is not
    // armed.
    if (!o) return;
    Clear();
    ChannelActs_GoTo(N(), o);
    StampA();
    SetArmed(11, true);
}
// Two reminders, at once and 15 s on, until event 16 is enabled; then on
// to the interaction 5112.
void Watch11(OBJ_tdst_GameObject* channel) {
    if (!N()) return;
    // Tested ahead of the reminders, so enabling 16 ten seconds in drops the 15 s one. If 5112 is
    // not registered the armed bit stays, and the next run tries again.
    if (EventChannel_bTestBit(kEnabled, 16)) {
        OBJ_tdst_GameObject* o = Reg(5112);
        if (!o) return;
        Interact(o);
        SetArmed(11, false);
        Says(P(), 510401, 5, 0.1f);
        Checkpoint(channel, Channel5100_mo_Checkpoint4);
        return;
    }
    if (AfterA(0.0f) && !State(6)) {
        Says(P(), 510401, 6, 0.1f);
        SetState(6, true);
    }
    // Bit 7 is needed because the elapsed time stays above 15 s on every later run while 11 is
    // armed.
    if (AfterA(15.0f) && !State(7)) {
        Says(N(), 510401, 7, 0.1f);
        Says(N(), 510401, 6, 0.1f);
        SetState(7, true);
    }
}

void Each12(OBJ_tdst_GameObject*) {
    if (!N() || State(16) || !Ever(11)) return;
    Says(N(), 510202, 31, 0.1f);
    SetState(16, true);
}
void Play12(OBJ_tdst_GameObject*) {
    if (N()) Go(4);
}

void Play13(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Says(N(), 510401, 9, 7.5f);
    Go(5);
}

void Disable14(OBJ_tdst_GameObject*) {
    if (!N()) return;
    // A heading of exactly zero does not count as west, so she then follows the hero.
    const bool west = ChannelActs_fHeading(P(), -1.0f, 0.0f, 0.0f) > 0.0f;
    Clear();
    if (west) {
        ChannelActs_GoTo(N(), Target(3));
    } else {
        ChannelActs_Follow(N());
    }
}
void Watch14(OBJ_tdst_GameObject*) {
    if (!N()) return;
    // Stamped at 100 s, the line comes at 104.5 s and the interaction at 106.5 s. Bit 9 is not
    // cleared, so playing 14 again repeats the order but not this line.
    if (AfterA(4.5f) && !State(9)) {
        Says(P(), 510501, 5, 0.1f);
        SetState(9, true);
    }
    if (!AfterA(6.5f)) return;
    OBJ_tdst_GameObject* o = Reg(5115);
    if (!o) return;
    Interact(o);
    SetArmed(14, false);
}
void Play14(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Face(6);
    OBJ_tdst_GameObject* o = Reg(5115);
    // If 5115 is missing she keeps the order to target 6 and Watch14 is not armed.
    if (!o) return;
    Clear();
    ChannelActs_GoTo(N(), o);
    Says(N(), 510501, 4, 3.0f);
    StampA();
    SetArmed(14, true);
}

void First15(OBJ_tdst_GameObject*) {
    // The other half of Play1: these lines are used when 1 was played before 15 was first enabled.
    if (!N() || !Played(1) || State(15)) return;
    Says(P(), 510401, 2, 0.1f);
    Says(N(), 510401, 3, 0.1f);
    To5111();
}
void Play15(OBJ_tdst_GameObject*) {
    if (N()) Go(7);
}

void Watch16(OBJ_tdst_GameObject*) {
    // Three seconds at target 10 and then on to 11; disarming afterwards keeps the order from
    // being given on every run.
    if (!N() || !AfterA(3.0f)) return;
    Go(11);
    SetArmed(16, false);
}
void Play16(OBJ_tdst_GameObject* channel) {
    // A repeat would restart the shared stamp and send the checkpoint message again, so only the
    // first play gets through.
    if (!N() || Played(16)) return;
    Face(10);
    Says(P(), 510502, 3, 2.0f);
    Says(N(), 510502, 4, 0.1f);
    Says(P(), 510502, 5, 0.1f);
    StampA();
    SetArmed(16, true);
    Checkpoint(channel, Channel5100_mo_Checkpoint2);
}

void First17(OBJ_tdst_GameObject*) {
    if (N()) Says(P(), 510401, 12, 0.1f);
}

void Disable18(OBJ_tdst_GameObject*) {
    // Matters only once 13 has been played; bit 8 limits it to one disable.
    if (!N() || State(8) || !Played(13)) return;
    Says(N(), 510401, 13, 1.5f);
    SetState(8, true);
}
void Play18(OBJ_tdst_GameObject*) {
    if (!N() || Played(18) || Played(5)) return;
    Says(N(), 510202, 20, 1.5f);
    Says(P(), 510202, 21, 0.1f);
}

void First19(OBJ_tdst_GameObject*) {
    if (N() && !Played(13)) Says(P(), 510401, 14, 0.1f);
}
void First20(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Says(P(), 510401, 10, 0.1f);
    if (!Played(13)) Says(N(), 510401, 11, 0.1f);
}
void First21(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Says(N(), 510501, 0, 0.1f);
    Says(P(), 510501, 1, 0.1f);
    NoReactions();
}
void First22(OBJ_tdst_GameObject* channel) {
    if (!N()) return;
    // Undoes the switch-off of event 21. It comes before the lookup, so she reacts again even if
    // 5114 is not registered.
    ChannelActs_Reactions(N(), 1);
    OBJ_tdst_GameObject* o = Reg(5114);
    if (!o) return;
    Says(P(), 510501, 2, 1.0f);
    Says(N(), 510501, 3, 2.0f);
    Interact(o);
    Checkpoint(channel, Channel5100_mo_Checkpoint5);
}

void First24(OBJ_tdst_GameObject* channel) {
    if (!N()) return;
    Face(9);
    Says(N(), 510502, 0, 0.1f);
    Says(P(), 510502, 1, 0.1f);
    Checkpoint(channel, Channel5100_mo_Checkpoint);
    // The stamp and step bit 24 go together: Step24 measures its four seconds from here.
    StampA();
    EventChannel_SetBit(kSteps, 24, true);
}
void Step24(OBJ_tdst_GameObject*) {
    if (!N() || !AfterA(4.0f)) return;
    Go(8);
    Says(P(), 510502, 2, 1.5f);
    // Clearing the bit ends the follow-up; left set, she would be sent to target 8 again and
    // again.
    EventChannel_SetBit(kSteps, 24, false);
}

// Heading +y sends her on without clearing what she was doing.
void Disable26(OBJ_tdst_GameObject*) {
    // Applies only after the play of 13 and before 22 is first enabled, where the sequence of 5114
    // takes over.
    if (!N() || !Played(13) || Ever(22)) return;
    if (ChannelActs_fHeading(P(), 0.0f, 1.0f, 0.0f) > 0.0f) {
        ChannelActs_GoTo(N(), Target(12));
        return;
    }
    Clear();
    ChannelActs_Follow(N());
}

// After the event number come the handlers for the first enable, each enable, the disable and the
// play, with a null slot between the first two. A handler in the wrong position still compiles, as
// all share one signature.
const EventChannel_tdst_Event kEvents[] = {
    {0, First0},
    {1, First1, nullptr, nullptr, nullptr, Play1},
    {2, nullptr, nullptr, Each2, nullptr, Play2},
    {3, nullptr, nullptr, Each3, nullptr, Play3},
    {4, nullptr, nullptr, Each4, nullptr, Play4},
    {5, nullptr, nullptr, nullptr, nullptr, Play5},
    {6, First6, nullptr, nullptr, nullptr, Play6},
    {7, nullptr, nullptr, Each7},
    {8, nullptr, nullptr, Each8, nullptr, Play8},
    {9, First9, nullptr, nullptr, nullptr, Play9},
    {10, First10, nullptr, nullptr, nullptr, Play10},
    {11, First11, nullptr, nullptr, nullptr, Play11},
    {12, nullptr, nullptr, Each12, nullptr, Play12},
    {13, nullptr, nullptr, nullptr, nullptr, Play13},
    {14, nullptr, nullptr, nullptr, Disable14, Play14},
    {15, First15, nullptr, nullptr, nullptr, Play15},
    {16, nullptr, nullptr, nullptr, nullptr, Play16},
    {17, First17},
    {18, nullptr, nullptr, nullptr, Disable18, Play18},
    {19, First19},
    {20, First20},
    {21, First21},
    {22, First22},
    {24, First24},
    {26, nullptr, nullptr, nullptr, Disable26},
};

// Each row ties a bit to the handler that watches it, and each handler clears its own bit when its
// last order is given.
const EventChannel_tdst_Trigger kTriggers[] = {
    {kSteps, 24, nullptr, Step24},
    {kArmed, 11, nullptr, Watch11},
    {kArmed, 14, nullptr, Watch14},
    {kArmed, 16, nullptr, Watch16},
};

// The slot numbers fix where each value goes in a save. The enabled mask has no slot here, while
// the state bits do, so lines already spoken stay marked.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel5100_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel5100_mi_EventSteps),
    EventChannel_IntSlot(2, Channel5100_mi_EventArmed),       EventChannel_IntSlot(3, Channel5100_mi_EventPlayed),
    EventChannel_IntSlot(4, Channel5100_mi_EventState),       EventChannel_TimeSlot(5, Channel5100_mf_EventTimeA),
};

// Bit 12: she was sent to 5103 and event 3 has not brought her back; bit
// 13: she was sent to 5111 and event 11 has not sent her on.
void FixUp(OBJ_tdst_GameObject*) {
    // Both bits are written either way, so a finished sequence also clears an old mark. Sent to
    // 5103 with 3 unplayed gives bit 12; once 3 is played it gives 0.
    SetState(12, State(14) && !Played(3));
    SetState(13, State(15) && !Played(11));
}

// One sequence per run; a level without the companion takes no orders.
void Restore(OBJ_tdst_GameObject* channel) {
    // With both bits set, 5103 is settled in this run and 5111 in the next, and the channel stays
    // busy in between.
    if (State(12)) {
        Face(0);
        // Marking 3 as played keeps the next FixUp from raising bit 12 again.
        EventChannel_SetBit(kPlayed, 3, true);
        SetState(12, false);
    } else if (State(13)) {
        Face(4);
        // Reuses the play of 11, so the line, the walk to 5112 and the armed watch all start
        // afresh.
        Play11(channel);
        EventChannel_SetBit(kPlayed, 11, true);
        SetState(13, false);
    }
}

// Byte offsets of the target elements, four apart from 52 to 168, ending just before mo_Tarvo at
// 172. The assert checks their number only, so moving the array means changing them by hand.
constexpr int32_t kTargets[] = {52,  56,  60,  64,  68,  72,  76,  80,  84,  88,  92,  96,  100, 104, 108,
                                112, 116, 120, 124, 128, 132, 136, 140, 144, 148, 152, 156, 160, 164, 168};
static_assert(sizeof kTargets / sizeof kTargets[0] == Channel5100_C_Targets);

constexpr EventChannel_tdst_StartSteps kStart{-1, true, true};

bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel5100_C_BufferSize); }

}  // namespace

const AI_tdst_ModelLayout Channel5100_gst_Layout = {"EventChannel5100", Channel5100_C_Model, Channel5100_C_BufferSize,
                                                     kVars};

// Designated initialisers have to keep the order in which the struct declares its fields. The play
// count of 19 covers the highest play handler, that of event 18.
const EventChannel_tdst_Layout Channel5100_gst_Channel = {
    .i_Base = 5100,
    .i_EnableCount = 30,
    .i_PlayCount = 19,
    .ul_BufferSize = Channel5100_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = kEnabled,
    .st_EverEnabled = kEver,
    .i_Owner = Channel5100_mk_owner,
    .i_Tarvo = Channel5100_mo_Tarvo,
    .i_Nalith = Channel5100_mo_Nalith,
    .b_MainKeepsNalith = true,
    .i_RestorePending = Channel5100_mi_RestorePending,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
    .pfn_Restore = Restore,
    .pfn_SaveFixUp = FixUp,
};

int32_t Channel5100_trk_Main() { return EventChannel_MainTrack(Channel5100_gst_Channel); }

int32_t Channel5100_trk_Trigger() { return EventChannel_TriggerTrack(Channel5100_gst_Channel); }

int32_t Channel5100_trk_Start() { return EventChannel_StartTrack(Channel5100_gst_Channel, kStart, true); }

int32_t Channel5100_trk_End() { return EventChannel_EndTrack(Channel5100_gst_Channel, kStart); }

int32_t Channel5100_trk_Save() { return EventChannel_SaveTrack(Channel5100_gst_Channel); }

void Channel5100_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy) {
    // Has to come first, because Mine and State read the current instance. Mine is tested before
    // the state bits, so a block that does not fit answers 0 without being read.
    AI_ProcedureContext context(channel);
    *busy = Mine() && (State(12) || State(13)) ? 1 : 0;
}
