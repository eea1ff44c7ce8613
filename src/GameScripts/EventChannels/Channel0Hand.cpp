/*
 * Moves the companion, hides the object in her hand and starts voice lines in answer to events.
 * The handlers sit in a table keyed by event number, which the shared EventChannel code reaches
 * through the channel layout; the tracks at the end only pass that layout on. A handler that must
 * wait sets its bit in the armed mask and stamps the clock; the watch listed for that bit acts
 * once the time is up and clears the bit. This state lives in the script instance's buffer at
 * fixed offsets, not in C++ variables.
 */
#include "GameScripts/EventChannels/Channel0Hand.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using T = AI_LayoutType;

// mo_Targets is registered at its dimension word, offset 24, so its five objects fill bytes 28 to
// 47 and mo_Tarvo follows at 48. A new variable has to keep clear of that range and fit within the
// buffer size.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", Channel0Hand_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel0Hand_mi_EventEnabled, T::Int},
    {"mi_EventArmed", Channel0Hand_mi_EventArmed, T::Int},
    {"mi_EventEverEnabled", Channel0Hand_mi_EventEverEnabled, T::Int},
    {"mf_EventTimeA", Channel0Hand_mf_EventTimeA, T::Float},
    {"mk_owner", Channel0Hand_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Targets", Channel0Hand_mo_Targets, T::Object, Channel0Hand_C_Targets},
    {"mo_Tarvo", Channel0Hand_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel0Hand_mo_Nalith, T::Object},
};

constexpr EventChannel_tdst_Mask kPlayed{Channel0Hand_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kEnabled{Channel0Hand_mi_EventEnabled};
constexpr EventChannel_tdst_Mask kEver{Channel0Hand_mi_EventEverEnabled};
constexpr EventChannel_tdst_Mask kArmed{Channel0Hand_mi_EventArmed};

void SetArmed(int32_t n, bool on) { EventChannel_SetBit(kArmed, n, on); }
// Events 2 and 3 share this one stamp. If event 2 is first enabled at 0 s and event 3 at 2 s, the
// second stamp restarts both waits: Watch2 acts at 5.5 s and Watch3 at 7.5 s.
void StampA() { aivars::Float(Channel0Hand_mf_EventTimeA) = AI_EvalFunc_TIMEGet_C(); }
bool AfterA(float seconds) {
    return AI_EvalFunc_TIMEElapsed_C(aivars::Float(Channel0Hand_mf_EventTimeA), seconds) != 0;
}

OBJ_tdst_GameObject* N() { return EventChannel_pst_Ref(Channel0Hand_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel0Hand_mo_Tarvo); }
OBJ_tdst_GameObject* Cam() { return EventChannel_pst_Camera(); }
// Skips the dimension word and steps four bytes per object: Target(2) reads offset 28 + 8 = 36.
// The index is not checked, so k must stay within 0 to 4.
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel0Hand_mo_Targets_Data + 4 * k); }

void Says(OBJ_tdst_GameObject* who, int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(who, bank, line, 0, delay);
}
// Clears her earlier orders before giving the new one. Like Hide, it does not test N(), so callers
// do that first.
void Face(int32_t t) {
    ChannelActs_Clear(N());
    ChannelActs_GoToAndFace(N(), Target(t));
}
void Hide() {
    Nalith_fn_SetFlags7_2_9(N(), 0);
    Nalith_fn_SetHandObjectHidden(N(), 1);
}

void First0(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Face(0);
    ChannelActs_Combat(N(), 0);
}

// Her hand object is hidden before the registry lookup, so that happens even if no object is
// registered. The hero's three lines come after the lookup and are skipped in that case.
void First1(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Hide();
    OBJ_tdst_GameObject* o = ChannelActs_pst_Registered(Channel0Hand_C_InteractionId);
    if (!o) return;
    ChannelActs_Clear(N());
    ChannelActs_Interact(N(), o);
    Says(P(), 810201, 0, 0.1f);
    Says(P(), 810201, 1, 3.0f);
    Says(P(), 810201, 2, 1.0f);
}
void Play1(OBJ_tdst_GameObject*) {
    if (N()) Face(0);
}

// Without the companion it returns before arming, so the watch does not start and its narrator
// line is not spoken either.
void First2(OBJ_tdst_GameObject*) {
    if (!N()) return;
    Face(1);
    Hide();
    SetArmed(2, true);
    StampA();
}
// After the play of event 0 it only disarms.
void Watch2(OBJ_tdst_GameObject*) {
    // While she is missing the bit stays set, so the watch tries again on a later call instead of
    // giving up.
    if (!N() || !AfterA(3.5f)) return;
    if (!EventChannel_bTestBit(kPlayed, 0)) {
        Says(Cam(), 810102, 0, 2.3f);
        ChannelActs_Clear(N());
        ChannelActs_GoTo(N(), Target(2));
    }
    SetArmed(2, false);
}

// Only the camera speaks for this event, so neither this handler nor its watch needs the companion
// to exist.
void First3(OBJ_tdst_GameObject*) {
    SetArmed(3, true);
    StampA();
}
void Watch3(OBJ_tdst_GameObject*) {
    if (!AfterA(5.5f)) return;
    Says(Cam(), 810101, 0, 0.1f);
    SetArmed(3, false);
}

void First4(OBJ_tdst_GameObject*) {
    if (N()) Face(0);
}
void First5(OBJ_tdst_GameObject*) {
    if (N()) Says(N(), 810202, 0, 0.1f);
}

// The columns are event number, first enable, re-enable, each enable, disable and play. Trailing
// columns left out are null, so event 1 needs three nullptr entries to put Play1 in the last one.
const EventChannel_tdst_Event kEvents[] = {
    {0, First0},
    {1, First1, nullptr, nullptr, nullptr, Play1},
    {2, First2},
    {3, First3},
    {4, First4},
    {5, First5},
};

// Arming a bit is not enough by itself: the watch is found through its entry here.
const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 2, nullptr, Watch2},
    {kArmed, 3, nullptr, Watch3},
};

// The time goes in as the clock value itself.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel0Hand_mi_EventEnabled), EventChannel_IntSlot(1, Channel0Hand_mi_EventEverEnabled),
    EventChannel_IntSlot(2, Channel0Hand_mi_EventArmed),   EventChannel_FloatSlot(3, Channel0Hand_mf_EventTimeA),
    EventChannel_IntSlot(4, Channel0Hand_mi_EventPlayed),
};

// Same offsets as Target(0) to Target(4). The assert checks only how many there are, so a moved
// array needs these numbers changed by hand.
constexpr int32_t kTargets[] = {28, 32, 36, 40, 44};
static_assert(sizeof kTargets / sizeof kTargets[0] == Channel0Hand_C_Targets);

// Goes to both the start and the end track, so the two work from the same settings.
constexpr EventChannel_tdst_StartSteps kStart{-1, true, true};


}  // namespace

const AI_tdst_ModelLayout Channel0Hand_gst_Layout = {"EventChannel0Hand", 0, Channel0Hand_C_BufferSize, kVars};

const EventChannel_tdst_Layout Channel0Hand_gst_Channel = {
    .i_Base = 0,
    .i_EnableCount = 10,
    .i_PlayCount = 5,
    .ul_BufferSize = Channel0Hand_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = kEnabled,
    .st_EverEnabled = kEver,
    .i_Owner = Channel0Hand_mk_owner,
    .i_Tarvo = Channel0Hand_mo_Tarvo,
    .i_Nalith = Channel0Hand_mo_Nalith,
    .b_MainKeepsNalith = true,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
};

int32_t Channel0Hand_trk_Main() { return EventChannel_MainTrack(Channel0Hand_gst_Channel); }

int32_t Channel0Hand_trk_Trigger() { return EventChannel_TriggerTrack(Channel0Hand_gst_Channel); }

int32_t Channel0Hand_trk_Start() { return EventChannel_StartTrack(Channel0Hand_gst_Channel, kStart, true); }

int32_t Channel0Hand_trk_End() { return EventChannel_EndTrack(Channel0Hand_gst_Channel, kStart); }
