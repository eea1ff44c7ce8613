/*
 * A single wait carried by one armed bit. The first enable sets the bit, the trigger table calls
 * Wait0 for it, and Wait0 clears it once the hero has been given his line. The start track runs
 * the common steps and then loads the saved masks itself; the other tracks pass straight on to the
 * shared EventChannel code.
 */
#include "GameScripts/EventChannels/Channel1300.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/Hero/TarvoState.h"

namespace {

using T = AI_LayoutType;

// Five variables in a 32-byte buffer, since mo_Tarvo sits at 28 and not right behind mk_owner at
// 12.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventEnabled", Channel1300_mi_EventEnabled, T::Int},
    {"mi_EventArmed", Channel1300_mi_EventArmed, T::Int},
    {"mi_EventEverEnabled", Channel1300_mi_EventEverEnabled, T::Int},
    {"mk_owner", Channel1300_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Tarvo", Channel1300_mo_Tarvo, T::Object},
};

constexpr EventChannel_tdst_Mask kArmed{Channel1300_mi_EventArmed};

// Only arms the wait, as the hero may not be free to talk at this moment.
void FirstEnable0(OBJ_tdst_GameObject*) { EventChannel_SetBit(kArmed, 0, true); }

void Wait0(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* tarvo = EventChannel_pst_Ref(Channel1300_mo_Tarvo);
    int32_t available = 0;
    if (tarvo) Tarvo_fn_bIsAvailable(tarvo, &available);
    // A missing hero leaves the value at 0 and so ends up here too; the bit stays set and the wait
    // goes on.
    if (available != 1) return;
    EventChannel_Voice(tarvo, Channel1300_C_Bank, 0, 0, 0.1f);
    EventChannel_SetBit(kArmed, 0, false);
}

const EventChannel_tdst_Event kEvents[] = {
    {0, FirstEnable0},
};

const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 0, Wait0, nullptr},
};

// The armed mask is kept beside the ever-enabled one because FirstEnable0 is the only place that
// arms the wait: a first enable already past would not arm it again.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel1300_mi_EventEverEnabled),
    EventChannel_IntSlot(1, Channel1300_mi_EventArmed),
};

// Channel number 5; the sector manager's listener only.
constexpr EventChannel_tdst_StartSteps kSteps{5, true, false};

}  // namespace

const AI_tdst_ModelLayout Channel1300_gst_Layout = {"EventChannel1300", 0, Channel1300_C_BufferSize, kVars};

// No played mask and a play count of 0, as the one event has no play handler.
const EventChannel_tdst_Layout Channel1300_gst_Channel = {
    .i_Base = 1300,
    .i_EnableCount = 1,
    .i_PlayCount = 0,
    .ul_BufferSize = Channel1300_C_BufferSize,
    .st_Enabled = {Channel1300_mi_EventEnabled},
    .st_EverEnabled = {Channel1300_mi_EventEverEnabled},
    .i_Owner = Channel1300_mk_owner,
    .i_Tarvo = Channel1300_mo_Tarvo,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
};

int32_t Channel1300_trk_Main() { return EventChannel_MainTrack(Channel1300_gst_Channel); }
int32_t Channel1300_trk_Trigger() { return EventChannel_TriggerTrack(Channel1300_gst_Channel); }

int32_t Channel1300_trk_Start() {
    EventChannel_StartCommon(Channel1300_gst_Channel, kSteps);
    EventChannel_fn_LoadState(AI_gpst_CurrentGameObject, Channel1300_gst_Channel);
    return AI_C_CodeCompiledEnd;
}

int32_t Channel1300_trk_End() { return EventChannel_EndTrack(Channel1300_gst_Channel, kSteps); }
