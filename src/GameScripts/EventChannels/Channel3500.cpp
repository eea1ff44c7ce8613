/*
 * Moves the companion through a stretch of fights and talk, driven by hooks in an event table and
 * watches in a trigger table. Hooks give orders, queue lines, stamp a clock and arm a watch; the
 * watch acts when its delay is over and then disarms itself. Step bits carry the progress between
 * events: bit 3 says that event 7's exchange has begun, and from then on events 5 and 6 behave
 * differently. Bit 2 is written when the game is saved and makes the restore hook send her to her
 * last place again.
 */
#include "GameScripts/EventChannels/Channel3500.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", Channel3500_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel3500_mi_EventEnabled, T::Int},
    {"mi_EventChatter", Channel3500_mi_EventChatter, T::Int},
    {"mi_EventArmed", Channel3500_mi_EventArmed, T::Int},
    {"mi_EventSteps", Channel3500_mi_EventSteps, T::Int},
    {"mf_EventTimeA", Channel3500_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel3500_mi_EventEverEnabled, T::Int},
    {"mf_EventTimeB", Channel3500_mf_EventTimeB, T::Float},
    {"mf_LastDraw", Channel3500_mf_LastDraw, T::Float},
    {"mo_Checkpoint", Channel3500_mo_Checkpoint, T::Object},
    {"mf_ChatterInterval", Channel3500_mf_ChatterInterval, T::Float},
    {"mk_owner", Channel3500_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_RestorePending", Channel3500_mi_RestorePending, T::Int},
    {"mo_Targets", Channel3500_mo_Targets, T::Object, Channel3500_C_Targets},
    {"mo_Tarvo", Channel3500_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel3500_mo_Nalith, T::Object},
    {"mo_Checkpoint2", Channel3500_mo_Checkpoint2, T::Object},
};

// Played, enabled and ever-enabled bits belong to events by number. The armed and chatter masks
// switch the watches, and the steps mask holds one-time marks whose bit numbers are not event
// numbers: step 3 belongs to event 7.
constexpr EventChannel_tdst_Mask kPlayed{Channel3500_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kEnabled{Channel3500_mi_EventEnabled};
constexpr EventChannel_tdst_Mask kEver{Channel3500_mi_EventEverEnabled};
constexpr EventChannel_tdst_Mask kChatter{Channel3500_mi_EventChatter};
constexpr EventChannel_tdst_Mask kSteps{Channel3500_mi_EventSteps};
constexpr EventChannel_tdst_Mask kArmed{Channel3500_mi_EventArmed};

bool Played(int32_t n) { return EventChannel_bTestBit(kPlayed, n); }
bool Enabled(int32_t n) { return EventChannel_bTestBit(kEnabled, n); }
bool Ever(int32_t n) { return EventChannel_bTestBit(kEver, n); }
bool Step(int32_t n) { return EventChannel_bTestBit(kSteps, n); }
void SetStep(int32_t n, bool on) { EventChannel_SetBit(kSteps, n, on); }
void SetArmed(int32_t n, bool on) { EventChannel_SetBit(kArmed, n, on); }

float Now() { return AI_EvalFunc_TIMEGet_C(); }
// EventTimeA is one clock with several users: events 3 and 4, the play of event 6 and the remarks.
// A new stamp restarts the delay for all of them. If event 3 stamps it at 0 s and event 4 at 5 s,
// the 7 s watch of event 3 fires at 12 s.
void Stamp(int32_t offset) { aivars::Float(offset) = Now(); }
bool After(int32_t offset, float seconds) { return AI_EvalFunc_TIMEElapsed_C(aivars::Float(offset), seconds) != 0; }

OBJ_tdst_GameObject* N() { return EventChannel_pst_Ref(Channel3500_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel3500_mo_Tarvo); }
OBJ_tdst_GameObject* Cam() { return EventChannel_pst_Camera(); }
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel3500_mo_Targets_Data + 4 * k); }

void Says(OBJ_tdst_GameObject* who, int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(who, bank, line, 0, delay);
}
void Clear() { ChannelActs_Clear(N()); }
// Clears her orders before giving the new one, as Face does; code that calls ChannelActs_GoTo
// directly has to clear for itself where that is wanted.
void Go(int32_t t) {
    Clear();
    ChannelActs_GoTo(N(), Target(t));
}
void Face(int32_t t) {
    Clear();
    ChannelActs_GoToAndFace(N(), Target(t));
}
void Combat(int32_t on) { ChannelActs_Combat(N(), on); }
OBJ_tdst_GameObject* Reg(int32_t id) { return ChannelActs_pst_Registered(id); }
void Checkpoint(OBJ_tdst_GameObject* channel, int32_t offset) {
    ChannelActs_SendFromChannel(channel, aivars::Ref(offset), Channel3500_C_MsgType_Checkpoint);
}

// Sends her to the object 3502, facing it: the end of event 7's sequence.
bool ToFinalPlace() {
    OBJ_tdst_GameObject* o = Reg(Channel3500_C_Id_FinalPlace);
    // The object is looked up before anything changes. On false, her orders and the bits are as
    // they were, so the caller can try again later.
    if (!o) return false;
    Clear();
    ChannelActs_GoToAndFace(N(), o);
    SetStep(3, true);
    // Played bit 1 doubles as the mark that she has been sent here. Each5 and FixUp test it, so it
    // is set even though event 1 itself may not have been played.
    EventChannel_SetBit(kPlayed, 1, true);
    return true;
}

void First0(OBJ_tdst_GameObject*) {
    Says(Cam(), 350101, 0, 0.1f);
    Says(Cam(), 350101, 1, 0.1f);
}

void First1(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Go(1);
    Says(P(), 350102, 1, 1.0f);
    Says(N(), 350102, 2, 2.0f);
    Says(N(), 350102, 3, 1.0f);
    Says(P(), 350102, 4, 1.0f);
}
// Goes to the same object as ToFinalPlace, but without facing it and without touching the step
// bits.
void Play1(OBJ_tdst_GameObject*) {
    if (!N()) return;
    OBJ_tdst_GameObject* o = Reg(Channel3500_C_Id_FinalPlace);
    if (!o) return;
    Clear();
    ChannelActs_GoTo(N(), o);
}

void Play2(OBJ_tdst_GameObject* channel) {
    // The played bit of event 2 must still be clear when this hook runs. It keeps a repeated play
    // from saying the lines and sending the checkpoint message a second time.
    if (!N() || Played(2)) return;
    Says(N(), 350105, 9, 1.0f);
    Says(P(), 350105, 11, 3.0f);
    Checkpoint(channel, Channel3500_mo_Checkpoint2);
}

void First3(OBJ_tdst_GameObject*) {
    if (!N()) return;
    const float x = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    Says(P(), 350103, x < 0.5f ? 0 : 1, 0.5f);
    Says(N(), 350103, 2, 1.0f);
    Face(2);
    Combat(0);
}
void Re3(OBJ_tdst_GameObject*) {
    // Runs only after event 4 was played, and step 1 limits it to one time. Fights are switched
    // off here and come back through Watch3, 7 s after the stamp.
    if (!N() || Step(1) || !Played(4)) return;
    Clear();
    Combat(0);
    ChannelActs_GoTo(N(), Target(2));
    SetStep(1, true);
    Says(P(), 350103, 3, 2.5f);
    SetArmed(3, true);
    Stamp(Channel3500_mf_EventTimeA);
}
void Watch3(OBJ_tdst_GameObject*) {
    if (!N() || !After(Channel3500_mf_EventTimeA, 7.0f)) return;
    Combat(1);
    SetArmed(3, false);
}
void Play3(OBJ_tdst_GameObject*) {
    if (N()) Says(N(), 350105, 12, 5.0f);
}

void First4(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Face(2);
    Combat(0);
    Says(P(), 350104, 0, 4.0f);
    Says(P(), 350104, 2, 2.0f);
    SetArmed(4, true);
    Stamp(Channel3500_mf_EventTimeA);
}
void Watch4(OBJ_tdst_GameObject*) {
    if (!N()) return;
    // The order is given before the time test and without a clear, so it is repeated on each run
    // until 10 s have passed. Only then does she fight again.
    ChannelActs_GoTo(N(), Target(3));
    if (!After(Channel3500_mf_EventTimeA, 10.0f)) return;
    Combat(1);
    SetArmed(4, false);
}
void Play4(OBJ_tdst_GameObject*) {
    if (N()) Face(3);
}

void Each5(OBJ_tdst_GameObject*) {
    // Needs the exchange of event 7 to have begun and her final order not to have been given yet.
    if (!Step(3) || Played(1)) return;
    if (!ToFinalPlace()) return;
    SetStep(4, true);
    // Disarming watch 7 matters when this comes before its 16 s are over: the watch would
    // otherwise send her to the interaction object and away from the final place.
    SetArmed(7, false);
}

void First6(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = N();
    if (!n) return;
    // Starts at 0, so the three lines are skipped unless the call reports a mode above 1. She is
    // told to follow in either case.
    int32_t mode = 0;
    Nalith_fn_iGetMode(n, &mode);
    if (mode > 1) {
        Says(n, 350105, 0, 0.1f);
        Says(P(), 350105, 1, 0.1f);
        Says(n, 350105, 2, 0.1f);
    }
    Clear();
    ChannelActs_Follow(n);
}
void Disable6(OBJ_tdst_GameObject*) {
    // Once the exchange has begun her route belongs to event 7, and a disable of event 6 must not
    // clear it.
    if (Step(3)) return;
    // Decides by where the hero is heading, measured against the direction (0, -1, 0). Only a
    // result above 0 sends her ahead to target 3; exactly 0 counts as the other case, and she
    // follows.
    const bool south = ChannelActs_fHeading(P(), 0.0f, -1.0f, 0.0f) > 0.0f;
    Clear();
    if (south) {
        ChannelActs_GoTo(N(), Target(3));
    } else {
        ChannelActs_Follow(N());
    }
}
void Play6(OBJ_tdst_GameObject*) {
    EventChannel_SetBit(kChatter, 6, true);
    Stamp(Channel3500_mf_EventTimeA);
}

void First7(OBJ_tdst_GameObject*) { SetArmed(7, true); }
// The six-line exchange on the way to target 4, once events 0 and 7 were
// played.
void Watch7Enabled(OBJ_tdst_GameObject*) {
    // Step 3, set at the end, keeps the exchange from starting again on the next run.
    if (!Played(0) || !Played(7) || Step(3)) return;
    Clear();
    ChannelActs_GoTo(N(), Target(4));
    Says(P(), 350105, 3, 2.0f);
    Says(N(), 350105, 6, 0.5f);
    Says(P(), 350105, 4, 0.5f);
    Says(N(), 350105, 7, 0.5f);
    Says(P(), 350105, 5, 0.5f);
    Says(N(), 350105, 8, 0.5f);
    Stamp(Channel3500_mf_EventTimeB);
    SetStep(3, true);
}
void Watch7(OBJ_tdst_GameObject*) {
    // Counts 16 s from the start of the exchange. If the interaction object is not found, the
    // watch stays armed and looks again on the next run.
    if (!Step(3) || !After(Channel3500_mf_EventTimeB, 16.0f)) return;
    OBJ_tdst_GameObject* o = Reg(Channel3500_C_Id_Interaction);
    if (!o) return;
    Clear();
    ChannelActs_Interact(N(), o);
    SetStep(4, true);
    SetArmed(7, false);
}

void First8(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Face(0);
    Combat(0);
}
void First9(OBJ_tdst_GameObject*) { Says(P(), 350100, 0, 0.6f); }
void First10(OBJ_tdst_GameObject*) { Says(P(), 350100, 1, 0.6f); }

void First11(OBJ_tdst_GameObject*) {
    if (!N()) return;
    // The remarks stop before the test of event 3, so they end even when the four lines below are
    // skipped.
    EventChannel_SetBit(kChatter, 6, false);
    if (Ever(3)) return;
    Says(P(), 350106, 0, 0.1f);
    Says(N(), 350106, 1, 2.0f);
    Says(N(), 350106, 2, 0.1f);
    Says(P(), 350106, 3, 0.4f);
}

void First12(OBJ_tdst_GameObject* channel) {
    if (!N()) return;
    // Without the interaction object the checkpoint message is not sent either.
    OBJ_tdst_GameObject* o = Reg(Channel3500_C_Id_Interaction2);
    if (!o) return;
    Clear();
    ChannelActs_Interact(N(), o);
    Checkpoint(channel, Channel3500_mo_Checkpoint);
}

// Held by the dispatcher; message 350 never reaches events 13 and 14.
void Each13(OBJ_tdst_GameObject*) {
    // The status the call hands back is not used. Events 13 and 14 differ only in the last
    // argument, 0 or 1, and both do nothing once event 7 was played.
    int32_t status = 0;
    if (N() && !Played(7)) Nalith_fn_SetStatusTimer(N(), &status, 0);
}
void Each14(OBJ_tdst_GameObject*) {
    int32_t status = 0;
    if (N() && !Played(7)) Nalith_fn_SetStatusTimer(N(), &status, 1);
}

// The hero's remarks: the first 13 s after the play of event 6, then checks
// 5 to 15 s apart; a check that stays silent still restarts the interval.
void Remark(OBJ_tdst_GameObject*) {
    float& interval = aivars::Float(Channel3500_mf_ChatterInterval);
    // Step 0 marks that the 13 s wait has been set up. If event 6 is played again, the clock
    // restarts but the interval is the one last drawn.
    if (!Step(0)) {
        interval = 13.0f;
        SetStep(0, true);
    }
    if (!After(Channel3500_mf_EventTimeA, interval)) return;
    if (!Enabled(2) && !Ever(11)) {
        const float x = AI_EvalFunc_MATHRandFloat_C(0.0f, 9.0f);
        aivars::Float(Channel3500_mf_LastDraw) = x;
        static constexpr int32_t kLines[] = {1, 6, 5, 7, 5, 7, 8, 7, 5};
        const int32_t band = x < 0.0f ? 0 : x >= 8.0f ? 8 : static_cast<int32_t>(x);
        Says(P(), 350102, kLines[band], 0.1f);
    }
    Stamp(Channel3500_mf_EventTimeA);
    interval = AI_EvalFunc_MATHRandFloat_C(5.0f, 15.0f);
}

// After the event number come the hooks for the first enable, a repeated enable, each enable, the
// disable and the play. A hook in the wrong column still compiles, as they share one signature.
const EventChannel_tdst_Event kEvents[] = {
    {0, First0},
    {1, First1, nullptr, nullptr, nullptr, Play1},
    {2, nullptr, nullptr, nullptr, nullptr, Play2},
    {3, First3, Re3, nullptr, nullptr, Play3},
    {4, First4, nullptr, nullptr, nullptr, Play4},
    {5, nullptr, nullptr, Each5},
    {6, First6, nullptr, nullptr, Disable6, Play6},
    {7, First7},
    {8, First8},
    {9, First9},
    {10, First10},
    {11, First11},
    {12, First12},
    {13, nullptr, nullptr, Each13},
    {14, nullptr, nullptr, Each14},
};

// Event 7 has two hooks in its row: Watch7Enabled starts the exchange and Watch7 ends it. The
// order of the rows also matters for clock A, since Remark stamps it after the watches of events 3
// and 4 have read it.
const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 3, nullptr, Watch3},
    {kArmed, 4, nullptr, Watch4},
    {kArmed, 7, Watch7Enabled, Watch7},
    {kChatter, 6, nullptr, Remark},
};

// The enabled mask, the last draw and the remark interval have no slot. Step bit 2 travels with
// the steps mask in slot 4, which is how the restore hook gets to see it.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel3500_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel3500_mi_EventArmed),
    EventChannel_IntSlot(2, Channel3500_mi_EventChatter),     EventChannel_IntSlot(3, Channel3500_mi_EventPlayed),
    EventChannel_IntSlot(4, Channel3500_mi_EventSteps),       EventChannel_TimeSlot(5, Channel3500_mf_EventTimeA),
    EventChannel_TimeSlot(6, Channel3500_mf_EventTimeB),
};

// Sent on by event 7 and not yet to the object 3502: her order is given
// again after a reload.
void FixUp(OBJ_tdst_GameObject*) { SetStep(2, Step(3) && !Played(1)); }

// Without the object 3502 the bit stays, and so does the busy answer.
void Restore(OBJ_tdst_GameObject*) {
    if (!N() || !Step(2)) return;
    if (ToFinalPlace()) SetStep(2, false);
}

// Byte offsets of the five targets, 4 apart; the last, 72, is target 4 of event 7's exchange.
constexpr int32_t kTargets[] = {56, 60, 64, 68, 72};
static_assert(sizeof kTargets / sizeof kTargets[0] == Channel3500_C_Targets);

constexpr EventChannel_tdst_StartSteps kStart{-1, true, true};

bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel3500_C_BufferSize); }

}  // namespace

const AI_tdst_ModelLayout Channel3500_gst_Layout = {"EventChannel3500", Channel3500_C_Model, Channel3500_C_BufferSize,
                                                     kVars};

// The play count of 8 covers events 0 to 7. It must reach 7, because the exchange waits for the
// played bit of event 7.
const EventChannel_tdst_Layout Channel3500_gst_Channel = {
    .i_Base = 3500,
    .i_EnableCount = 13,
    .i_PlayCount = 8,
    .ul_BufferSize = Channel3500_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = kEnabled,
    .st_EverEnabled = kEver,
    .i_Owner = Channel3500_mk_owner,
    .i_Tarvo = Channel3500_mo_Tarvo,
    .i_Nalith = Channel3500_mo_Nalith,
    .b_MainKeepsNalith = true,
    .i_RestorePending = Channel3500_mi_RestorePending,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
    .pfn_Restore = Restore,
    .pfn_SaveFixUp = FixUp,
};

int32_t Channel3500_trk_Main() { return EventChannel_MainTrack(Channel3500_gst_Channel); }

int32_t Channel3500_trk_Trigger() { return EventChannel_TriggerTrack(Channel3500_gst_Channel); }

int32_t Channel3500_trk_Start() { return EventChannel_StartTrack(Channel3500_gst_Channel, kStart, true); }

int32_t Channel3500_trk_End() { return EventChannel_EndTrack(Channel3500_gst_Channel, kStart); }

int32_t Channel3500_trk_Save() { return EventChannel_SaveTrack(Channel3500_gst_Channel); }

void Channel3500_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy) {
    // The channel is made current before Mine() and Step() run, since both work on the current
    // instance. The answer is written in either case and is 0 when the block is not this
    // channel's.
    AI_ProcedureContext context(channel);
    *busy = Mine() && Step(2) ? 1 : 0;
}
