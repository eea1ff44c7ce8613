/*
 * One play handler gives the narrator a line, and the played mask is the only state the channel
 * keeps. With no enable handlers and no triggers, the tracks do little more than pass the tables
 * to the shared EventChannel code.
 */
#include "GameScripts/EventChannels/Channel200.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/EventChannels/EventChannel.h"

namespace {

using T = AI_LayoutType;

// Three four-byte variables fill the 12-byte buffer; there are no enabled or armed masks, as
// nothing here uses them.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", Channel200_mi_EventPlayed, T::Int},
    {"mk_owner", Channel200_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Tarvo", Channel200_mo_Tarvo, T::Object},
};

void Play0(OBJ_tdst_GameObject*) {
    // The camera object serves as the narrator's speaker. Flag 4 guards the line apart from the
    // played mask, so a repeated play stays silent.
    if (EventChannel_bOnce(4)) EventChannel_Voice(EventChannel_pst_Camera(), Channel200_C_BankNarrator, 2, 0, 1.5f);
}

const EventChannel_tdst_Event kEvents[] = {
    {0, nullptr, nullptr, nullptr, nullptr, Play0},
};

constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel200_mi_EventPlayed),
};

// Channel number 2; only the registry listener.
constexpr EventChannel_tdst_StartSteps kSteps{2, false, true};

}  // namespace

const AI_tdst_ModelLayout Channel200_gst_Layout = {"EventChannel200", 0, Channel200_C_BufferSize, kVars};

// An enable count of 0 and a play count of 1: only the play of event 0 is taken.
const EventChannel_tdst_Layout Channel200_gst_Channel = {
    .i_Base = 200,
    .i_EnableCount = 0,
    .i_PlayCount = 1,
    .ul_BufferSize = Channel200_C_BufferSize,
    .st_Played = {Channel200_mi_EventPlayed},
    .i_Owner = Channel200_mk_owner,
    .i_Tarvo = Channel200_mo_Tarvo,
    .st_Slots = kSlots,
    .st_Events = kEvents,
};

int32_t Channel200_trk_Main() { return EventChannel_MainTrack(Channel200_gst_Channel); }

int32_t Channel200_trk_Start() {
    EventChannel_StartCommon(Channel200_gst_Channel, kSteps);
    // The saved played mask is loaded after the common start steps.
    EventChannel_fn_LoadState(AI_gpst_CurrentGameObject, Channel200_gst_Channel);
    return AI_C_CodeCompiledEnd;
}

int32_t Channel200_trk_End() { return EventChannel_EndTrack(Channel200_gst_Channel, kSteps); }

int32_t Channel200_trk_Save() { return EventChannel_SaveTrack(Channel200_gst_Channel); }
