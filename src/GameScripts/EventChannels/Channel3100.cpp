/*
 * Runs a timed talk as a set of step bits. The first enable of an event switches steps on or off,
 * in some cases with lines and a clock stamp. The shared trigger code then runs the steps whose
 * bits are set, and a step compares its clock with fixed delays and clears its own bit when it is
 * done. State bits remember the one-time parts that have already happened, and bit 6 keeps step 2
 * from starting twice. The tracks at the end just hand the tables to the shared channel code.
 */
#include "GameScripts/EventChannels/Channel3100.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mf_EventTimeC", Channel3100_mf_EventTimeC, T::Float},
    {"mi_EventPlayed", Channel3100_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel3100_mi_EventEnabled, T::Int},
    {"mi_EventSteps", Channel3100_mi_EventSteps, T::Int},
    {"mi_EventState", Channel3100_mi_EventState, T::Int},
    {"mf_EventTimeA", Channel3100_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel3100_mi_EventEverEnabled, T::Int},
    {"mf_EventTimeB", Channel3100_mf_EventTimeB, T::Float},
    {"mi_Started", Channel3100_mi_Started, T::Int},
    {"mo_Checkpoint", Channel3100_mo_Checkpoint, T::Object},
    {"mk_owner", Channel3100_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Targets", Channel3100_mo_Targets, T::Object, Channel3100_C_Targets},
    {"mo_Tarvo", Channel3100_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel3100_mo_Nalith, T::Object},
};

// The steps mask says what still has to run, the state mask what has already happened. Step bits
// go on and off; the code here sets state bits but does not clear them.
constexpr EventChannel_tdst_Mask kSteps{Channel3100_mi_EventSteps};
constexpr EventChannel_tdst_Mask kState{Channel3100_mi_EventState};
constexpr EventChannel_tdst_Mask kEver{Channel3100_mi_EventEverEnabled};
constexpr int32_t kBank = 310101;

OBJ_tdst_GameObject* Tarvo() { return EventChannel_pst_Ref(Channel3100_mo_Tarvo); }
OBJ_tdst_GameObject* Nalith() { return EventChannel_pst_Ref(Channel3100_mo_Nalith); }
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel3100_mo_Targets_Data + 4 * k); }
void Say(OBJ_tdst_GameObject* speaker, int32_t line, float delay) {
    EventChannel_Voice(speaker, kBank, line, 0, delay);
}
float Now() { return AI_EvalFunc_TIMEGet_C(); }
bool Elapsed(int32_t time, float seconds) { return AI_EvalFunc_TIMEElapsed_C(aivars::Float(time), seconds) != 0; }
bool State(int32_t n) { return EventChannel_bTestBit(kState, n); }

void FirstEnable0(OBJ_tdst_GameObject* channel) {
    OBJ_tdst_GameObject* n = Nalith();
    // Without the companion the whole opening is left out, the clock stamp and the step bit
    // included, so step 0 is not switched on with a clock that was never set.
    if (!n) return;
    EventChannel_ClearOrders(n);
    EventChannel_GoToAndFace(n, Target(3));
    EventChannel_GoTo(n, Target(0));
    EventChannel_Combat(n, 0);
    if (OBJ_tdst_GameObject* checkpoint = EventChannel_pst_Ref(Channel3100_mo_Checkpoint)) {
        AI_Message m{};
        // The message is cleared before its fields are filled, since a clear afterwards would wipe
        // them. The channel goes in both as sender and as second object.
        AI_EvalFunc_MSGClear_C(&m);
        m.pst_Sender = channel;
        m.pst_Object2 = channel;
        m.i_Type = Channel3100_C_MsgType_Checkpoint;
        AI_EvalFunc_MSGSend_C(checkpoint, &m);
    }
    aivars::Float(Channel3100_mf_EventTimeC) = Now();
    EventChannel_SetBit(kSteps, 0, true);
    // Step 3 stays off during the opening; event 1 switches its bit on.
    EventChannel_SetBit(kSteps, 3, false);
    Say(n, 0, 2.0f);
    Say(n, 2, 2.5f);
    Say(Tarvo(), 3, 1.0f);
}

// This line comes from a different bank, so the voice call is made directly: Say is tied to kBank.
void Play0(OBJ_tdst_GameObject*) { EventChannel_Voice(Tarvo(), 310201, 0, 0, 1.0f); }

void FirstEnable1(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    aivars::Float(Channel3100_mf_EventTimeA) = Now();
    EventChannel_SetBit(kSteps, 1, true);
    // The bit alone does not let step 3 act. It returns without a change while mi_Started is 0,
    // and only the first enable of event 3 sets that.
    EventChannel_SetBit(kSteps, 3, true);
    Say(n, 4, 3.0f);
    Say(Tarvo(), 5, 1.0f);
}

// Step 2 starts once, from here or from the end of step 1.
void StartStep2() {
    EventChannel_SetBit(kSteps, 2, true);
    // Both callers test state bit 6 before they call. Without that test a second start would stamp
    // the clock again and push the 5 s and 20 s marks back.
    EventChannel_SetBit(kState, 6, true);
    aivars::Float(Channel3100_mf_EventTimeB) = Now();
}

void FirstEnable2(OBJ_tdst_GameObject*) {
    if (State(6)) return;
    StartStep2();
    EventChannel_SetBit(kSteps, 1, false);
}

// Its own ever bit is set right after this hook, so step 3 then clears the
// bit on the next frame without a line.
void FirstEnable3(OBJ_tdst_GameObject*) {
    // The result is written to the step bit both ways, so a false one also removes the bit that
    // event 1 may have left on.
    const bool start = !State(5) && !EventChannel_bTestBit(kEver, 2);
    if (start) aivars::Int(Channel3100_mi_Started) = 1;
    EventChannel_SetBit(kSteps, 3, start);
}

void Step0(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    // Both moves use the same clock, and the state bits stop them from being ordered again on
    // later runs. At 8 s only the first happens. If the step first runs at 11 s, both blocks run
    // in one pass, and the second clear drops the order to target 3.
    if (Elapsed(Channel3100_mf_EventTimeC, 7.0f) && !State(0)) {
        EventChannel_ClearOrders(n);
        EventChannel_GoTo(n, Target(3));
        EventChannel_Combat(n, 0);
        EventChannel_SetBit(kState, 0, true);
    }
    if (Elapsed(Channel3100_mf_EventTimeC, 10.0f) && !State(1)) {
        EventChannel_ClearOrders(n);
        EventChannel_GoToAndFace(n, Target(2));
        EventChannel_GoTo(n, Target(1));
        EventChannel_SetBit(kState, 1, true);
        // The step ends only with the second move; clearing the bit at 7 s would lose the one at
        // 10 s.
        EventChannel_SetBit(kSteps, 0, false);
    }
}

void Step1(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n || !Elapsed(Channel3100_mf_EventTimeA, 30.0f)) return;
    Say(n, 10, 0.1f);
    Say(Tarvo(), 11, 1.0f);
    EventChannel_SetBit(kSteps, 1, false);
    // Event 2 may have been enabled before event 1. Bit 6 is then already set, so the reminder
    // lines are still said but step 2 keeps its earlier start time.
    if (!State(6)) StartStep2();
}

// The closing comes 20 s after step 2 began, whether or not its 5 s lines
// were said.
void Step2(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    // The step stays on until 20 s, so without state bit 3 these lines would be said again on each
    // run after 5 s.
    if (Elapsed(Channel3100_mf_EventTimeB, 5.0f) && !State(3)) {
        Say(n, 12, 2.0f);
        Say(Tarvo(), 13, 0.1f);
        Say(n, 14, 0.1f);
        EventChannel_SetBit(kState, 3, true);
    }
    // This part needs no state bit of its own, because it clears the step bit and so ends the
    // step.
    if (Elapsed(Channel3100_mf_EventTimeB, 20.0f)) {
        EventChannel_ClearOrders(n);
        EventChannel_GoTo(n, Target(2));
        Say(Tarvo(), 15, 5.0f);
        Say(Tarvo(), 16, 3.0f);
        EventChannel_SetBit(kSteps, 2, false);
    }
}

void Step3(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n || State(5) || aivars::Int(Channel3100_mi_Started) == 0) return;
    if (!EventChannel_bTestBit(kEver, 2) && !EventChannel_bTestBit(kEver, 3)) {
        Say(n, 6, 0.1f);
        Say(Tarvo(), 8, 0.1f);
        Say(n, 9, 0.1f);
        EventChannel_SetBit(kState, 5, true);
    }
    // Once the early return above is passed, the bit is cleared whether or not the lines were
    // said, so the test is made once.
    EventChannel_SetBit(kSteps, 3, false);
}

// The columns after the event number are the first-enable hook, three hooks left empty here, and
// the play hook, which event 0 alone has.
const EventChannel_tdst_Event kEvents[] = {
    {0, FirstEnable0, nullptr, nullptr, nullptr, Play0},
    {1, FirstEnable1},
    {2, FirstEnable2},
    {3, FirstEnable3},
};

const EventChannel_tdst_Trigger kTriggers[] = {
    {kSteps, 0, nullptr, Step0},
    {kSteps, 1, nullptr, Step1},
    {kSteps, 2, nullptr, Step2},
    {kSteps, 3, nullptr, Step3},
};

// Each saved field is paired with its slot number, and the two clocks use the time form of a slot.
// The enabled mask, step 0's clock and mi_Started have no slot.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel3100_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel3100_mi_EventSteps),
    EventChannel_IntSlot(2, Channel3100_mi_EventPlayed),      EventChannel_IntSlot(3, Channel3100_mi_EventState),
    EventChannel_TimeSlot(4, Channel3100_mf_EventTimeA),      EventChannel_TimeSlot(5, Channel3100_mf_EventTimeB),
};

// Byte offsets of the six target elements, 52 to 72 in steps of 4. They have to agree with the
// arithmetic in Target(), where Target(3) is 52 + 12 = 64.
constexpr int32_t kTargets[] = {Channel3100_mo_Targets_Data,      Channel3100_mo_Targets_Data + 4,
                                Channel3100_mo_Targets_Data + 8,  Channel3100_mo_Targets_Data + 12,
                                Channel3100_mo_Targets_Data + 16, Channel3100_mo_Targets_Data + 20};

constexpr EventChannel_tdst_StartSteps kStart{-1, true, true};

}  // namespace

const AI_tdst_ModelLayout Channel3100_gst_Layout = {"EventChannel3100", 0, Channel3100_C_BufferSize, kVars};

// The counts do not follow the event table: six events can be enabled, but 4 and 5 have no row in
// kEvents and therefore no hook.
const EventChannel_tdst_Layout Channel3100_gst_Channel = {
    .i_Base = 3100,
    .i_EnableCount = 6,
    .i_PlayCount = 2,
    .ul_BufferSize = Channel3100_C_BufferSize,
    .st_Played = {Channel3100_mi_EventPlayed},
    .st_Enabled = {Channel3100_mi_EventEnabled},
    .st_EverEnabled = kEver,
    .i_Owner = Channel3100_mk_owner,
    .i_Tarvo = Channel3100_mo_Tarvo,
    .i_Nalith = Channel3100_mo_Nalith,
    .b_MainKeepsNalith = true,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
};

int32_t Channel3100_trk_Main() { return EventChannel_MainTrack(Channel3100_gst_Channel); }

int32_t Channel3100_trk_Trigger() { return EventChannel_TriggerTrack(Channel3100_gst_Channel); }

int32_t Channel3100_trk_Start() { return EventChannel_StartTrack(Channel3100_gst_Channel, kStart, false); }

int32_t Channel3100_trk_End() { return EventChannel_EndTrack(Channel3100_gst_Channel, kStart); }

int32_t Channel3100_trk_Save() { return EventChannel_SaveTrack(Channel3100_gst_Channel); }
