/*
 * Speaks lines of the hero and a narrator in answer to enable and play messages. It reads the
 * messages in a loop of its own: EventOf turns a parameter into an event number, the matching hook
 * in kEvents is dispatched, and only then are the mask bits set, so a hook sees the state from
 * before its message. A save message in the same loop writes the slots listed in kSlots.
 */
#include "GameScripts/EventChannels/Channel6200.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_Word0", Channel6200_mi_Word0, T::Int},
    {"mi_EventPlayed", Channel6200_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel6200_mi_EventEnabled, T::Int},
    {"mf_Time", Channel6200_mf_Time, T::Float},
    {"mi_EventEverEnabled", Channel6200_mi_EventEverEnabled, T::Int},
    {"mk_owner", Channel6200_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Tarvo", Channel6200_mo_Tarvo, T::Object},
};

constexpr EventChannel_tdst_Mask kPlayed{Channel6200_mi_EventPlayed};

// Each play speaks only while its played bit is still clear: once per load.
void Play0(OBJ_tdst_GameObject*) {
    // The main track sets the bit after this returns: of two plays of 6200 in one run, the first
    // speaks and the second is silent.
    if (!EventChannel_bTestBit(kPlayed, 0))
        EventChannel_Voice(EventChannel_pst_Ref(Channel6200_mo_Tarvo), Channel6200_C_BankHero, 0, 0, 1.0f);
}

// Has no check of its own. It relies on the dispatcher telling a first enable from a later one,
// which is why the ever-enabled bit may be set only after the dispatch.
void FirstEnable1(OBJ_tdst_GameObject*) {
    EventChannel_Voice(EventChannel_pst_Camera(), Channel6200_C_BankNarratorFirst, 0, 0, 3.0f);
}

void Play1(OBJ_tdst_GameObject*) {
    if (!EventChannel_bTestBit(kPlayed, 1))
        EventChannel_Voice(EventChannel_pst_Camera(), Channel6200_C_BankNarrator, 0, 0, 0.0f);
}

// Events 2 to 4 can be enabled but have no entry, so their enables show only in the masks.
const EventChannel_tdst_Event kEvents[] = {
    {0, nullptr, nullptr, nullptr, nullptr, Play0},
    {1, FirstEnable1, nullptr, nullptr, nullptr, Play1},
};

// Keeping the ever-enabled mask stops event 1's first-enable line from coming again after a
// reload.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel6200_mi_EventEverEnabled),
    EventChannel_IntSlot(1, Channel6200_mi_Word0),
    EventChannel_TimeSlot(2, Channel6200_mf_Time),
};

// No channel number; both listeners.
constexpr EventChannel_tdst_StartSteps kSteps{-1, true, true};

constexpr int32_t kEnableCount = 5;
constexpr int32_t kPlayCount = 2;

// n of a parameter below the count, else -1.
int32_t EventOf(int32_t param, int32_t count) {
    // For example, 6202 gives 2 under the enable count of 5 but -1 under the play count of 2, and
    // 6199 gives -1 because the difference is negative.
    const int32_t n = param - Channel6200_gst_Channel.i_Base;
    return param != -1 && n >= 0 && n < count ? n : -1;
}

}  // namespace

const AI_tdst_ModelLayout Channel6200_gst_Layout = {"EventChannel6200", 0, Channel6200_C_BufferSize, kVars};

// The main track has no branch for a disable either, in step with b_DisableTaken.
const EventChannel_tdst_Layout Channel6200_gst_Channel = {
    .i_Base = 6200,
    .i_EnableCount = kEnableCount,
    .i_PlayCount = kPlayCount,
    .b_DisableTaken = false,
    .ul_BufferSize = Channel6200_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = {Channel6200_mi_EventEnabled},
    .st_EverEnabled = {Channel6200_mi_EventEverEnabled},
    .i_Owner = Channel6200_mk_owner,
    .i_Tarvo = Channel6200_mo_Tarvo,
    .st_Slots = kSlots,
    .st_Events = kEvents,
};

// The messages go by id before type: a 350 or 352 of any type counts.
int32_t Channel6200_trk_Main() {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    const EventChannel_tdst_Layout& layout = Channel6200_gst_Channel;
    // Without the object or a fitting block the masks cannot be reached, so the track ends before
    // it takes a message.
    if (!channel || !AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, layout.ul_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(channel, &m)) {
        if (m.i_Id == EventChannel_C_Event_Enable) {
            const int32_t n = EventOf(m.i_Param, kEnableCount);
            // The message is already taken, so an event out of range is dropped and the loop goes
            // on.
            if (n < 0) continue;
            // Has to run before the two bits are set, or the first enable would look like a
            // repeat.
            EventChannel_fn_DispatchEnable(channel, layout, n, 1);
            EventChannel_SetBit(layout.st_Enabled, n, true);
            EventChannel_SetBit(layout.st_EverEnabled, n, true);
        } else if (m.i_Id == EventChannel_C_Event_Play) {
            const int32_t n = EventOf(m.i_Param, kPlayCount);
            if (n < 0) continue;
            EventChannel_fn_DispatchPlay(channel, layout, n);
            EventChannel_SetBit(layout.st_Played, n, true);
        } else if (m.i_Type == EventChannel_C_MsgType_SaveState && m.i_Id == EventChannel_C_Msg_SaveState) {
            // Unlike enable and play, the save message must match by type as well as by id.
            EventChannel_fn_SaveState(channel, layout);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Start and end are given the same kSteps, so a change there reaches both.
int32_t Channel6200_trk_Start() { return EventChannel_StartTrack(Channel6200_gst_Channel, kSteps, false); }

int32_t Channel6200_trk_End() { return EventChannel_EndTrack(Channel6200_gst_Channel, kSteps); }

int32_t Channel6200_trk_Save() { return EventChannel_SaveTrack(Channel6200_gst_Channel); }

int32_t Channel6200_trk_Nothing() { return AI_C_CodeCompiledEnd; }
