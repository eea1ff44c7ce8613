/*
 * Lines spoken directly from the enable and play handlers, with no waiting in between, so the
 * channel has neither an armed mask nor a trigger table. Event 0 gives the hero two lines on its
 * first enable and the narrator one when played. Event 1 picks the hero's hint from a count in the
 * game state, which these handlers read but do not change.
 */
#include "GameScripts/EventChannels/Channel1400.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", Channel1400_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel1400_mi_EventEnabled, T::Int},
    {"mi_EventEverEnabled", Channel1400_mi_EventEverEnabled, T::Int},
    {"mk_owner", Channel1400_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Tarvo", Channel1400_mo_Tarvo, T::Object},
};

// The hero's line pair as the harbour first asks for it.
void FirstEnable0(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* tarvo = EventChannel_pst_Ref(Channel1400_mo_Tarvo);
    // Both lines are the hero's, told apart by their delays of 0.1 s and 2 s.
    EventChannel_Voice(tarvo, Channel1400_C_BankHero, 0, 0, 0.1f);
    EventChannel_Voice(tarvo, Channel1400_C_BankHero, 1, 0, 2.0f);
}

// The narrator speaks once per game, however often the event plays.
void Play0(OBJ_tdst_GameObject*) {
    // The call gets nothing but the number 9, so another line that is to be said once needs a
    // number of its own.
    if (EventChannel_bOnce(9)) EventChannel_Voice(EventChannel_pst_Camera(), Channel1400_C_BankNarrator, 0, 0, 0.1f);
}

void FirstEnable1(OBJ_tdst_GameObject*) {
    if (EventChannel_iGameState(EventChannel_GameState_mi_HintCount) == 0)
        EventChannel_Voice(EventChannel_pst_Ref(Channel1400_mo_Tarvo), Channel1400_C_BankHint, 0, 0, 0.1f);
}

void Play1(OBJ_tdst_GameObject*) {
    const int32_t count = EventChannel_iGameState(EventChannel_GameState_mi_HintCount);
    if (count == 0 || count == 1)
        EventChannel_Voice(EventChannel_pst_Ref(Channel1400_mo_Tarvo), Channel1400_C_BankHint, count + 1, 0, 0.1f);
}

const EventChannel_tdst_Event kEvents[] = {
    {0, FirstEnable0, nullptr, nullptr, nullptr, Play0},
    {1, FirstEnable1, nullptr, nullptr, nullptr, Play1},
};

constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel1400_mi_EventEverEnabled),
    EventChannel_IntSlot(1, Channel1400_mi_EventPlayed),
};

// Channel number 6, with both the sector manager's and the registry's listener.
constexpr EventChannel_tdst_StartSteps kSteps{6, true, true};

}  // namespace

const AI_tdst_ModelLayout Channel1400_gst_Layout = {"EventChannel1400", 0, Channel1400_C_BufferSize, kVars};

const EventChannel_tdst_Layout Channel1400_gst_Channel = {
    .i_Base = 1400,
    .i_EnableCount = 2,
    .i_PlayCount = 2,
    .ul_BufferSize = Channel1400_C_BufferSize,
    .st_Played = {Channel1400_mi_EventPlayed},
    .st_Enabled = {Channel1400_mi_EventEnabled},
    .st_EverEnabled = {Channel1400_mi_EventEverEnabled},
    .i_Owner = Channel1400_mk_owner,
    .i_Tarvo = Channel1400_mo_Tarvo,
    .st_Slots = kSlots,
    .st_Events = kEvents,
};

int32_t Channel1400_trk_Main() { return EventChannel_MainTrack(Channel1400_gst_Channel); }

int32_t Channel1400_trk_Start() { return EventChannel_StartTrack(Channel1400_gst_Channel, kSteps, false); }

int32_t Channel1400_trk_End() { return EventChannel_EndTrack(Channel1400_gst_Channel, kSteps); }

int32_t Channel1400_trk_Save() { return EventChannel_SaveTrack(Channel1400_gst_Channel); }
