/*
 * Supplies the events of one channel as tables and handlers, and leaves running them to the shared
 * EventChannel code that the track functions call. Events 0 to 2 speak a line directly when first
 * enabled. Event 3 only sets its armed bit then, and the trigger entry for that bit speaks once
 * the hero is available. Event 4 acts when it is disabled, by writing a word into the hint
 * manager's variables.
 */
#include "GameScripts/EventChannels/Channel0.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventEnabled", Channel0_mi_EventEnabled, T::Int},
    {"mi_EventArmed", Channel0_mi_EventArmed, T::Int},
    {"mi_EventEverEnabled", Channel0_mi_EventEverEnabled, T::Int},
    {"mk_owner", Channel0_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Tarvo", Channel0_mo_Tarvo, T::Object},
};

// Doubles as the index into kRefs and into the resolved values, so both must keep the same order.
enum : int { kHintManager, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, HintManager_C_ObjectKey},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// One bit per event; only bit 3 is used, set by FirstEnable3 and cleared by Wait3.
constexpr EventChannel_tdst_Mask kArmed{Channel0_mi_EventArmed};

OBJ_tdst_GameObject* Tarvo() { return EventChannel_pst_Ref(Channel0_mo_Tarvo); }

// The voice is attached to the camera object, not to a character.
void Narrate(int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(EventChannel_pst_Camera(), bank, line, 0, delay);
}

// Each line once while its Global state bit stays set, whatever the
// channel itself remembers.
void FirstEnable0(OBJ_tdst_GameObject*) {
    if (EventChannel_bOnce(0)) Narrate(10202, 0, 8.0f);
}
void FirstEnable1(OBJ_tdst_GameObject*) {
    if (EventChannel_bOnce(1)) Narrate(10202, 1, 0.1f);
}
void FirstEnable2(OBJ_tdst_GameObject*) {
    if (EventChannel_bOnce(2)) Narrate(10301, 0, 0.1f);
}
void FirstEnable3(OBJ_tdst_GameObject*) { EventChannel_SetBit(kArmed, 3, true); }

// The hint manager's word: 1 when the hero's speed has nothing along -Y.
void Disable4(OBJ_tdst_GameObject*) {
    // Starts as zero, so without a hero the word written below is 1, the same as for one standing
    // still.
    MATH_tdst_Vector speed{};
    if (OBJ_tdst_GameObject* tarvo = Tarvo()) AI_EvalFunc_DYNSpeedGet_C(tarvo, &speed);
    // With speed.y = -3 this is 3 and the word becomes 0; with speed.y = 2 it is -2 and the word
    // becomes 1.
    const float along = -speed.y;
    AI_ProcedureRefresh(g_refs, g_stamp);
    const uint32_t word = g_refs.aul_Values[kHintManager];
    // The reference is resolved to an instance only if its object is live; otherwise the null
    // instance goes to the block check.
    AI_Instance* manager = AI_pst_LiveObject(word) ? AI_MainActorInstanceResolve(word) : nullptr;
    // The block must reach past the four bytes of the word written below.
    if (!AI_b_InstanceHasBlock(manager, static_cast<uint32_t>(HintManager_mb_Alternate) + 4u)) return;
    aivars::Int(manager, HintManager_mb_Alternate) = along <= 0.0f ? 1 : 0;
}

// Armed and enabled: the line comes once the hero is free, unless its bit
// is already set, which keeps the event armed and silent.
void Wait3(OBJ_tdst_GameObject*) {
    int32_t available = 0;
    if (OBJ_tdst_GameObject* tarvo = Tarvo()) Tarvo_fn_bIsAvailable(tarvo, &available);
    // Availability is tested first, so the once-only check is not used up while the hero is busy.
    if (available != 1 || !EventChannel_bOnce(3)) return;
    Narrate(10301, 1, 2.0f);
    // Disarming comes after the line, so every earlier exit leaves the event waiting.
    EventChannel_SetBit(kArmed, 3, false);
}

// The place in a row decides when a handler runs: the first is for the first enabling, the fourth
// for disabling.
const EventChannel_tdst_Event kEvents[] = {
    {0, FirstEnable0},
    {1, FirstEnable1},
    {2, FirstEnable2},
    {3, FirstEnable3},
    {4, nullptr, nullptr, nullptr, Disable4},
};

const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 3, Wait3, nullptr},
};

// The armed word is listed too, next to the ever-enabled word; the currently enabled word is not.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel0_mi_EventEverEnabled),
    EventChannel_IntSlot(1, Channel0_mi_EventArmed),
};

constexpr EventChannel_tdst_StartSteps kSteps{1, true, true};

}  // namespace

const AI_tdst_ModelLayout Channel0_gst_Layout = {"EventChannel0", 0, Channel0_C_BufferSize, kVars};

// The play count is 0 and no played word is named, as none of these events has a play handler.
const EventChannel_tdst_Layout Channel0_gst_Channel = {
    .i_Base = 0,
    .i_EnableCount = 5,
    .i_PlayCount = 0,
    .ul_BufferSize = Channel0_C_BufferSize,
    .st_Enabled = {Channel0_mi_EventEnabled},
    .st_EverEnabled = {Channel0_mi_EventEverEnabled},
    .i_Owner = Channel0_mk_owner,
    .i_Tarvo = Channel0_mo_Tarvo,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
};

int32_t Channel0_trk_Main() { return EventChannel_MainTrack(Channel0_gst_Channel); }
int32_t Channel0_trk_Trigger() { return EventChannel_TriggerTrack(Channel0_gst_Channel); }

int32_t Channel0_trk_Start() {
    // Uses the same steps as Channel0_trk_End, so a change to kSteps affects both ends of the
    // channel.
    EventChannel_StartCommon(Channel0_gst_Channel, kSteps);
    EventChannel_fn_LoadState(AI_gpst_CurrentGameObject, Channel0_gst_Channel);
    return AI_C_CodeCompiledEnd;
}

int32_t Channel0_trk_End() { return EventChannel_EndTrack(Channel0_gst_Channel, kSteps); }

int32_t Channel0_trk_Save() { return EventChannel_SaveTrack(Channel0_gst_Channel); }
