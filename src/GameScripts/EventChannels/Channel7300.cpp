/*
 * Runs dialogue between the hero and the companion, and moves her between places as events are
 * enabled and played. Before it hands over to the shared main track, its own main track checks a
 * group flag of the actor manager and may make events 0 and 5 count as never enabled. Event 3 also
 * arms a timed reminder, which the trigger track polls. Separate bits in the steps mask remember
 * lines already given, so a repeated first enable moves her again without repeating them.
 */
#include "GameScripts/EventChannels/Channel7300.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", Channel7300_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel7300_mi_EventEnabled, T::Int},
    {"mi_EventArmed", Channel7300_mi_EventArmed, T::Int},
    {"mi_EventSteps", Channel7300_mi_EventSteps, T::Int},
    {"mf_EventTimeA", Channel7300_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel7300_mi_EventEverEnabled, T::Int},
    {"mk_owner", Channel7300_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Targets", Channel7300_mo_Targets, T::Object, Channel7300_C_Targets},
    {"mo_Tarvo", Channel7300_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel7300_mo_Nalith, T::Object},
};

constexpr EventChannel_tdst_Mask kPlayed{Channel7300_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kArmed{Channel7300_mi_EventArmed};
// The bits are not event numbers: bit 0 marks event 5's enable lines as given, bit 1 those of
// event 4.
constexpr EventChannel_tdst_Mask kSteps{Channel7300_mi_EventSteps};
constexpr EventChannel_tdst_Mask kEver{Channel7300_mi_EventEverEnabled};

constexpr uint32_t kActorManagerKey = 0x080003B6u;
enum : int { kActorManager, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {{AI_REF_GameObject, kActorManagerKey}};
// Shared by the whole file, not held per instance. ActorManager() refreshes it before each read
// and may still return null, so callers test the result.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

OBJ_tdst_GameObject* ActorManager() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_pst_LiveObject(g_refs.aul_Values[kActorManager]);
}

OBJ_tdst_GameObject* Tarvo() { return EventChannel_pst_Ref(Channel7300_mo_Tarvo); }
OBJ_tdst_GameObject* Nalith() { return EventChannel_pst_Ref(Channel7300_mo_Nalith); }
// Elements are 4 bytes apart: Target(2) reads the array's data offset plus 8.
OBJ_tdst_GameObject* Target(int32_t k) {
    return EventChannel_pst_Ref(Channel7300_mo_Targets_Data + 4 * k);
}
void Say(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(speaker, bank, line, 0, delay);
}
// Writes 0 to the gate flag, while Channel7200 writes 1 to flag 18 when it opens its own gate.
// Without the manager nothing happens.
void OpenGate18() {
    if (OBJ_tdst_GameObject* manager = ActorManager())
        Actor_Manager_fn_SetGroupFlag(manager, Channel7300_C_GateFlag, 0);
}
float Now() { return AI_EvalFunc_TIMEGet_C(); }

// Hooks marked "with her" do nothing at all without the companion, the
// hero's lines included.
void FirstEnable0(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    OpenGate18();
    // Event 5 sends her to target 0. If it was already enabled, this hook stops here so as not to
    // call her back to target 2; the flag above is written either way.
    if (EventChannel_bTestBit(kEver, 5)) return;
    EventChannel_ClearOrders(n);
    EventChannel_GoTo(n, Target(2));
    EventChannel_Combat(n, 1);
}

// Needs no companion, unlike the first-enable hook, so the flag is written even in a level without
// her.
void EachEnable0(OBJ_tdst_GameObject*) { OpenGate18(); }

void FirstEnable1(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    EventChannel_Combat(n, 1);
    Say(n, 730102, 2, 5.0f);
    Say(Tarvo(), 730102, 3, 0.1f);
}

void Play1(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    Say(n, 730101, 0, 0.1f);
    Say(Tarvo(), 730101, 1, 1.0f);
    Say(n, 730101, 2, 0.1f);
}

void FirstEnable2(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    EventChannel_Combat(n, 1);
    Say(Tarvo(), 730103, 3, 0.1f);
    Say(n, 730103, 4, 0.5f);
    Say(Tarvo(), 730103, 5, 0.5f);
}

// Has no check of the played bit, so each play sends her and speaks again. The bit it leaves
// behind silences Reminder3.
void Play2(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    EventChannel_ClearOrders(n);
    EventChannel_GoTo(n, Target(1));
    Say(n, 730103, 2, 4.5f);
}

void FirstEnable3(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    EventChannel_ClearOrders(n);
    EventChannel_Follow(n);
    Say(n, 730102, 7, 5.5f);
    // Arms Reminder3 and starts its 20 s. The bit and the time are both saved, so a reload in
    // between does not lose the wait.
    EventChannel_SetBit(kArmed, 3, true);
    aivars::Float(Channel7300_mf_EventTimeA) = Now();
}

// The played bit is set after this runs: the line comes with the first 352.
void Play3(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (n && !EventChannel_bTestBit(kPlayed, 3)) Say(n, 730102, 6, 0.1f);
}

void FirstEnable4(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    EventChannel_Combat(n, 1);
    // Fighting is switched on before this test, so only the lines depend on the bit.
    if (EventChannel_bTestBit(kSteps, 1)) return;
    Say(Tarvo(), 730102, 5, 4.5f);
    Say(n, 730102, 4, 0.1f);
    EventChannel_SetBit(kSteps, 1, true);
}

void FirstEnable5(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    EventChannel_ClearOrders(n);
    EventChannel_GoTo(n, Target(0));
    EventChannel_Reactions(n, 0);
    // The main track can clear event 5's ever-enabled bit, so this first enable may run more than
    // once. Her move and reactions are then set again, but the lines stay silent.
    if (EventChannel_bTestBit(kSteps, 0)) return;
    Say(Tarvo(), 730102, 1, 1.0f);
    Say(n, 730102, 0, 0.5f);
    EventChannel_SetBit(kSteps, 0, true);
}

// Not guarded by her presence: the order goes to whoever main actor 1 is.
void Play5(OBJ_tdst_GameObject*) {
    EventChannel_Combat(Nalith(), 1);
    // Only the lines are limited to the first play; the fighting order above goes out with each
    // one.
    if (EventChannel_bTestBit(kPlayed, 5)) return;
    Say(Tarvo(), 730101, 3, 2.0f);
    Say(Nalith(), 730101, 4, 1.0f);
    Say(Tarvo(), 730101, 5, 0.1f);
}

// Event 3's reminder: 20 s after its first enable, unless event 2 was
// played, in which case the watch stays armed and silent.
void Reminder3(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    // Stamped at 100 s, the reminder is due from 120 s on. If she is absent then, the bit stays
    // set and the line comes on the first run that finds her.
    if (!n || !AI_EvalFunc_TIMEElapsed_C(aivars::Float(Channel7300_mf_EventTimeA), 20.0f)) return;
    if (EventChannel_bTestBit(kPlayed, 2)) return;
    Say(n, 730102, 8, 0.1f);
    EventChannel_SetBit(kArmed, 3, false);
}

// Event 0 fills both the first-enable and the each-enable column, so its later enables still write
// the gate flag but do not move her.
const EventChannel_tdst_Event kEvents[] = {
    {0, FirstEnable0, nullptr, EachEnable0},
    {1, FirstEnable1, nullptr, nullptr, nullptr, Play1},
    {2, FirstEnable2, nullptr, nullptr, nullptr, Play2},
    {3, FirstEnable3, nullptr, nullptr, nullptr, Play3},
    {4, FirstEnable4},
    {5, FirstEnable5, nullptr, nullptr, nullptr, Play5},
};

// Polled while armed bit 3 is set; Reminder3 clears the bit itself once it has spoken.
const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 3, nullptr, Reminder3},
};

// The steps mask is kept together with the ever-enabled mask: lines already given stay silent
// after a reload, even if the main track clears bits 0 and 5 later.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel7300_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel7300_mi_EventArmed),
    EventChannel_IntSlot(2, Channel7300_mi_EventPlayed),      EventChannel_IntSlot(3, Channel7300_mi_EventSteps),
    EventChannel_TimeSlot(4, Channel7300_mf_EventTimeA),
};

constexpr int32_t kTargets[] = {Channel7300_mo_Targets_Data,      Channel7300_mo_Targets_Data + 4,
                                Channel7300_mo_Targets_Data + 8,  Channel7300_mo_Targets_Data + 12,
                                Channel7300_mo_Targets_Data + 16};

constexpr EventChannel_tdst_StartSteps kStart{-1, true, true};

}  // namespace

const AI_tdst_ModelLayout Channel7300_gst_Layout = {"EventChannel7300", 0, Channel7300_C_BufferSize, kVars};

// Both counts are 6, so enables and plays run from 7300 to 7305; event 4 has no play hook, and its
// play leaves only the bit.
const EventChannel_tdst_Layout Channel7300_gst_Channel = {
    .i_Base = 7300,
    .i_EnableCount = 6,
    .i_PlayCount = 6,
    .ul_BufferSize = Channel7300_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = {Channel7300_mi_EventEnabled},
    .st_EverEnabled = kEver,
    .i_Owner = Channel7300_mk_owner,
    .i_Tarvo = Channel7300_mo_Tarvo,
    .i_Nalith = Channel7300_mo_Nalith,
    .b_MainKeepsNalith = true,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
};

int32_t Channel7300_trk_Main() {
    // Whatever cleared flag 25 gives events 0 and 5 their first enables
    // back, once; the messages of this run are read either way.
    if (AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel7300_C_BufferSize)) {
        if (OBJ_tdst_GameObject* manager = ActorManager()) {
            // Starts at 0, so the flag counts as clear unless the call reports it set.
            int32_t set = 0;
            Actor_Manager_fn_bGetGroupFlag(manager, &set, Channel7300_C_ResetFlag);
            if (!set) {
                EventChannel_SetBit(kEver, 0, false);
                // Event 5's bit has to go together with event 0's, or FirstEnable0 would stop at
                // its test of event 5 and not send her to target 2.
                EventChannel_SetBit(kEver, 5, false);
                // Raising the flag makes the reset happen once: the next run finds it set and
                // leaves the bits alone until it is cleared again.
                Actor_Manager_fn_SetGroupFlag(manager, Channel7300_C_ResetFlag, 1);
            }
        }
    }
    // Comes after the reset, so an enable of 7300 or 7305 waiting in this same run already counts
    // as a first one.
    return EventChannel_MainTrack(Channel7300_gst_Channel);
}

int32_t Channel7300_trk_Trigger() { return EventChannel_TriggerTrack(Channel7300_gst_Channel); }

// Start and end share kStart, so a change to it reaches both tracks.
int32_t Channel7300_trk_Start() { return EventChannel_StartTrack(Channel7300_gst_Channel, kStart, false); }

int32_t Channel7300_trk_End() { return EventChannel_EndTrack(Channel7300_gst_Channel, kStart); }

int32_t Channel7300_trk_Save() { return EventChannel_SaveTrack(Channel7300_gst_Channel); }
