/*
 * Turns channel messages into orders and spoken lines for the companion and the hero. The main
 * track empties the message queue, and for each message the handler runs the event's hook before
 * it sets the event's flag, so a hook still sees the flags as they stood before the message. The
 * play of event 1 stamps a clock and raises a watch flag; the trigger track does work only while
 * that flag is up, and the watch lowers it when it ends. Start and end go through the shared
 * channel code with one layout record.
 */
#include "GameScripts/EventChannels/Channel2600.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using T = AI_LayoutType;

// An array's row gives the offset of its dimension word. The elements begin 4 bytes later, at the
// matching _Data offset, which is the one the accessors below use.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventEnabledArr", Channel2600_mi_EventEnabledArr, T::Int, Channel2600_C_Events},
    {"mi_Watch1", Channel2600_mi_Watch1, T::Int},
    {"mi_EventPlayedArr", Channel2600_mi_EventPlayedArr, T::Int, Channel2600_C_Events},
    {"mi_EventEverArr", Channel2600_mi_EventEverArr, T::Int, Channel2600_C_Events},
    {"mi_Event2Done", Channel2600_mi_Event2Done, T::Int},
    {"mf_EventTimeA", Channel2600_mf_EventTimeA, T::Float},
    {"mo_Targets", Channel2600_mo_Targets, T::Object, Channel2600_C_Targets},
    {"mo_Tarvo", Channel2600_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel2600_mo_Nalith, T::Object},
    {"mi_Watch1Moved", Channel2600_mi_Watch1Moved, T::Int},
};

// Plain byte arithmetic with no range check: Played(2) is 36 + 8 = offset 44. Played(6) would be
// offset 60, the dimension word of the next array, so Handle lets only 0 to 5 through.
int32_t& Elem(int32_t data, int32_t n) { return aivars::Int(data + 4 * n); }
int32_t& Played(int32_t n) { return Elem(Channel2600_mi_EventPlayedArr_Data, n); }
int32_t& Ever(int32_t n) { return Elem(Channel2600_mi_EventEverArr_Data, n); }
int32_t& Enabled(int32_t n) { return Elem(Channel2600_mi_EventEnabledArr_Data, n); }

bool AfterA(float seconds) {
    return AI_EvalFunc_TIMEElapsed_C(aivars::Float(Channel2600_mf_EventTimeA), seconds) != 0;
}

OBJ_tdst_GameObject* N() { return EventChannel_pst_Ref(Channel2600_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel2600_mo_Tarvo); }
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel2600_mo_Targets_Data + 4 * k); }

// Without a companion her orders and lines do nothing; the arrays still
// change.
void Says(OBJ_tdst_GameObject* who, int32_t line, float delay) { EventChannel_Voice(who, 260101, line, 0, delay); }
// The clear comes first so that her earlier orders do not compete with the new destination.
void Go(int32_t t) {
    ChannelActs_Clear(N());
    ChannelActs_GoTo(N(), Target(t));
}

void First0() {
    Go(1);
    ChannelActs_Combat(N(), 0);
    Says(P(), 0, 0.1f);
}
void First1() { Says(N(), 1, 0.1f); }
// The watch counts its 3 and 15 s from this stamp, not from the end of the lines. A second play
// restarts the clock, but Watch1Moved stays set, so that run has only the return at 15 s.
void Play1() {
    Go(2);
    aivars::Float(Channel2600_mf_EventTimeA) = AI_EvalFunc_TIMEGet_C();
    Says(N(), 3, 3.0f);
    Says(P(), 4, 0.1f);
    Says(N(), 5, 0.1f);
    Says(P(), 6, 5.0f);
    Says(N(), 7, 0.1f);
    aivars::Int(Channel2600_mi_Watch1) = 1;
}
// Without the object 2601 nothing happens, and a later enable tries again.
void Each2() {
    // This hook runs on each enable of event 2, not just the first, and the done flag limits it to
    // one success. An enable that comes before event 0 was played changes nothing here, so a later
    // one can still work.
    if (Played(0) != 1 || aivars::Int(Channel2600_mi_Event2Done) != 0) return;
    OBJ_tdst_GameObject* x = ChannelActs_pst_Registered(Channel2600_C_InteractionId);
    if (!x) return;
    ChannelActs_Interact(N(), x);
    Says(N(), 2, 0.1f);
    aivars::Int(Channel2600_mi_Event2Done) = 1;
}
void First4() { Go(0); }
void First5() { ChannelActs_Combat(N(), 1); }

void DispatchEnable(int32_t n, bool enable) {
    if (!enable) return;  // no event has a disable hook
    // Ever is still 0 during the first enable because Handle sets it after this call. Setting it
    // earlier would silence all the first-enable hooks.
    if (Ever(n) == 0) {
        switch (n) {
            case 0: First0(); break;
            case 1: First1(); break;
            case 4: First4(); break;
            case 5: First5(); break;
            default: break;
        }
    }
    if (n == 2) Each2();
}

void DispatchPlay(int32_t n) {
    if (n == 1) Play1();
}

// Messages 350, 351 and 352 for events 0-5, newest first; everything else,
// the save request too, is dropped.
void Handle(OBJ_tdst_GameObject* channel, const AI_Message& m) {
    if (m.i_Type != EventChannel_C_MsgType_Event) return;
    // An enable with parameter 2604 gives n = 4: First4 sends her to target 0, then Enabled(4) and
    // Ever(4) become 1. A parameter below 2600 or above 2605 returns before an array is touched.
    const int32_t n = m.i_Param - 2600;
    if (m.i_Param == -1 || n < 0 || n >= Channel2600_C_Events) return;
    AI_ProcedureContext context(channel);
    if (m.i_Id == EventChannel_C_Event_Enable) {
        DispatchEnable(n, true);
        Enabled(n) = 1;
        Ever(n) = 1;
    } else if (m.i_Id == EventChannel_C_Event_Disable) {
        DispatchEnable(n, false);
        Enabled(n) = 0;
    } else if (m.i_Id == EventChannel_C_Event_Play) {
        DispatchPlay(n);
        Played(n) = 1;
    }
}

// Event 1's watch: on to target 3 after 3 s (once for good), back to
// target 1 after 15 s.
void Watch1() {
    // The two tests are independent. If the first run after the play comes at 16 s, both blocks
    // run, and the clear inside Go(1) drops the order to target 3.
    if (AfterA(3.0f) && aivars::Int(Channel2600_mi_Watch1Moved) == 0) {
        Go(3);
        aivars::Int(Channel2600_mi_Watch1Moved) = 1;
    }
    if (AfterA(15.0f)) {
        Go(1);
        aivars::Int(Channel2600_mi_Watch1) = 0;
    }
}

constexpr int32_t kTargets[] = {100, 104, 108, 112, 116, 120};
static_assert(sizeof kTargets / sizeof kTargets[0] == Channel2600_C_Targets);

constexpr EventChannel_tdst_StartSteps kStart{-1, true, true};

// The variable offsets make sense only in a block of this channel's size, so the code asks this
// before it touches them.
bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel2600_C_BufferSize); }

}  // namespace

const AI_tdst_ModelLayout Channel2600_gst_Layout = {"EventChannel2600", 0, Channel2600_C_BufferSize, kVars};

// The record the shared start and end read: references and targets; no
// owner, so the end saves nothing.
const EventChannel_tdst_Layout Channel2600_gst_Channel = {
    .i_Base = 2600,
    .i_EnableCount = Channel2600_C_Events,
    .i_PlayCount = Channel2600_C_Events,
    .ul_BufferSize = Channel2600_C_BufferSize,
    .i_Owner = -1,
    .i_Tarvo = Channel2600_mo_Tarvo,
    .i_Nalith = Channel2600_mo_Nalith,
    .st_Targets = kTargets,
};

int32_t Channel2600_trk_Main() {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    if (!channel || !Mine()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(channel, &m)) Handle(channel, m);
    return AI_C_CodeCompiledEnd;
}

int32_t Channel2600_trk_Trigger() {
    // The order of the tests matters: the watch flag may be read only once the block check has
    // passed.
    if (AI_gpst_CurrentGameObject && Mine() && aivars::Int(Channel2600_mi_Watch1) != 0) Watch1();
    return AI_C_CodeCompiledEnd;
}

int32_t Channel2600_trk_Start() {
    EventChannel_StartCommon(Channel2600_gst_Channel, kStart);
    if (!AI_gpst_CurrentGameObject || !Mine()) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* global = EventChannel_pst_Global()) Global_fn_ChangeGameFlags(global, 1, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t Channel2600_trk_End() { return EventChannel_EndTrack(Channel2600_gst_Channel, kStart); }
