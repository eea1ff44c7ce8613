/*
 * Moves the companion and has her or the hero speak as events of base 7400 arrive, and runs a
 * timed reminder while a watch bit is set. The tables describe the channel to the shared tracks: a
 * message taken on the main track picks a hook from kEvents, and the hook for event 2 sets the bit
 * that lets the trigger track run ReminderWatch on later passes. Hooks and watch share state
 * through the variable block of the current instance. The start track fills the references and
 * then loads the saved words; the end track saves them.
 */
#include "GameScripts/EventChannels/Channel7400.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using T = AI_LayoutType;

// The owner starts at -1, which stands for no owner: until it is set, nothing is saved to or
// loaded from a factory entry.
const AI_tdst_LayoutVar kVars[] = {
    {"mf_ReminderCount", Channel7400_mf_ReminderCount, T::Float},
    {"mi_EventPlayed", Channel7400_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel7400_mi_EventEnabled, T::Int},
    {"mi_SavedWord", Channel7400_mi_SavedWord, T::Int},
    {"mi_EventSteps", Channel7400_mi_EventSteps, T::Int},
    {"mi_EventState", Channel7400_mi_EventState, T::Int},
    {"mf_EventTimeA", Channel7400_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel7400_mi_EventEverEnabled, T::Int},
    {"mk_owner", Channel7400_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Targets", Channel7400_mo_Targets, T::Object},
    {"mo_Tarvo", Channel7400_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel7400_mo_Nalith, T::Object},
};

constexpr EventChannel_tdst_Mask kSteps{Channel7400_mi_EventSteps};
constexpr EventChannel_tdst_Mask kState{Channel7400_mi_EventState};
// A bit of mi_EventSteps, not an event's enabled bit, though event 2 happens to set it.
constexpr int32_t kWatchBit = 2;

OBJ_tdst_GameObject* Tarvo() { return EventChannel_pst_Ref(Channel7400_mo_Tarvo); }
OBJ_tdst_GameObject* Nalith() { return EventChannel_pst_Ref(Channel7400_mo_Nalith); }

void Say(OBJ_tdst_GameObject* speaker, int32_t line, float delay) {
    EventChannel_Voice(speaker, Channel7400_C_Bank, line, 0, delay);
}

// The hero's current action; -1 without him or his actions.
int32_t HeroAction() {
    OBJ_tdst_GameObject* tarvo = Tarvo();
    return tarvo ? AI_EvalFunc_ACTCurrentActionGet_C(tarvo) : -1;
}

void FirstEnable0(OBJ_tdst_GameObject*) {
    // Clearing comes first; done after the follow order it would wipe that order too.
    EventChannel_ClearOrders(Nalith());
    EventChannel_Follow(Nalith());
}

void Play0(OBJ_tdst_GameObject*) { Say(Nalith(), 0, 0.1f); }

void FirstEnable1(OBJ_tdst_GameObject*) {
    EventChannel_ClearOrders(Nalith());
    EventChannel_Follow(Nalith());
    Say(Tarvo(), 1, 0.1f);
}

// Sends her to the place and arms the reminders, counted from now.
void FirstEnable2(OBJ_tdst_GameObject*) {
    EventChannel_ClearOrders(Nalith());
    EventChannel_GoTo(Nalith(), EventChannel_pst_Ref(Channel7400_mo_Targets));
    Say(Nalith(), 2, 3.0f);
    // kTriggers tests this bit. Its word is among the saved slots, so an armed watch goes on after
    // a load.
    EventChannel_SetBit(kSteps, kWatchBit, true);
    // Without a fresh time the first reminder would be measured from whatever the variable held
    // before.
    aivars::Float(Channel7400_mf_EventTimeA) = AI_EvalFunc_TIMEGet_C();
}

void EachEnable3(OBJ_tdst_GameObject*) {
    // The action is looked at once, on enabling; if it does not match then, the line is not said
    // later unless the event is enabled again.
    if (HeroAction() == 59) Say(Nalith(), 4, 0.5f);
}

void EachEnable4(OBJ_tdst_GameObject*) {
    // Without a hero this is -1, which matches none of the three actions, so nothing is said.
    const int32_t action = HeroAction();
    if (action == 59 || action == 162 || action == 159) Say(Nalith(), 4, 0.5f);
}

void FirstEnable5(OBJ_tdst_GameObject*) { EventChannel_SetBit(kSteps, kWatchBit, false); }

// The reminders: one each 30 s, two at most; the watch keeps running
// silent after them until it is ended.
void ReminderWatch(OBJ_tdst_GameObject*) {
    // Both are references into the channel's block, so the changes below last between passes and
    // reach the saved slots.
    float& count = aivars::Float(Channel7400_mf_ReminderCount);
    float& last = aivars::Float(Channel7400_mf_EventTimeA);
    // Armed at 100 s, the reminders come at about 130 s and 160 s; the count is then 2, and 2 < 2
    // fails from there on.
    if (AI_EvalFunc_TIMEElapsed_C(last, Channel7400_C_ReminderEvery) && count < Channel7400_C_Reminders) {
        count += 1.0f;
        Say(Nalith(), 3, 0.1f);
        last = AI_EvalFunc_TIMEGet_C();
    }
    // Tested after the reminder, so one that falls due in this same pass is still spoken.
    if (EventChannel_bTestBit(kState, 1)) EventChannel_SetBit(kSteps, kWatchBit, false);
}

// A null hook is skipped. Events 0, 1, 2 and 5 act on their first enabling, 3 and 4 on each one.
const EventChannel_tdst_Event kEvents[] = {
    {0, FirstEnable0, nullptr, nullptr, nullptr, Play0},
    {1, FirstEnable1},
    {2, FirstEnable2},
    {3, nullptr, nullptr, EachEnable3},
    {4, nullptr, nullptr, EachEnable4},
    {5, FirstEnable5},
};

const EventChannel_tdst_Trigger kTriggers[] = {
    {kSteps, kWatchBit, nullptr, ReminderWatch},
};

// Saving and loading both walk this list, so a slot number must keep its variable. The enabled
// word is not in it, while the ever-enabled word is: after a load, first-enable hooks that already
// ran do not run again.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel7400_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel7400_mi_EventSteps),
    EventChannel_IntSlot(2, Channel7400_mi_SavedWord),        EventChannel_IntSlot(3, Channel7400_mi_EventPlayed),
    EventChannel_IntSlot(4, Channel7400_mi_EventState),       EventChannel_TimeSlot(5, Channel7400_mf_EventTimeA),
    EventChannel_FloatSlot(6, Channel7400_mf_ReminderCount),
};

// At the end of the channel the companion is told to forget the objects listed here.
constexpr int32_t kTargets[] = {Channel7400_mo_Targets};

// No channel number; both listeners.
constexpr EventChannel_tdst_StartSteps kStart{-1, true, true};

}  // namespace

const AI_tdst_ModelLayout Channel7400_gst_Layout = {"EventChannel7400", 0, Channel7400_C_BufferSize, kVars};

// With base 7400 and six events to enable, parameters 7400 to 7405 are taken for enabling, and
// just 7400 for playing.
const EventChannel_tdst_Layout Channel7400_gst_Channel = {
    .i_Base = 7400,
    .i_EnableCount = 6,
    .i_PlayCount = 1,
    .ul_BufferSize = Channel7400_C_BufferSize,
    .st_Played = {Channel7400_mi_EventPlayed},
    .st_Enabled = {Channel7400_mi_EventEnabled},
    .st_EverEnabled = {Channel7400_mi_EventEverEnabled},
    .i_Owner = Channel7400_mk_owner,
    .i_Tarvo = Channel7400_mo_Tarvo,
    .i_Nalith = Channel7400_mo_Nalith,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
};

int32_t Channel7400_trk_Main() { return EventChannel_MainTrack(Channel7400_gst_Channel); }

int32_t Channel7400_trk_Trigger() { return EventChannel_TriggerTrack(Channel7400_gst_Channel); }

int32_t Channel7400_trk_Start() {
    // Unlike EventChannel_StartTrack, this start raises no game flag.
    EventChannel_StartCommon(Channel7400_gst_Channel, kStart);
    EventChannel_fn_LoadState(AI_gpst_CurrentGameObject, Channel7400_gst_Channel);
    return AI_C_CodeCompiledEnd;
}

// Takes the same steps as the start, so that the listeners added there are the ones removed.
int32_t Channel7400_trk_End() { return EventChannel_EndTrack(Channel7400_gst_Channel, kStart); }

int32_t Channel7400_trk_Save() { return EventChannel_SaveTrack(Channel7400_gst_Channel); }
