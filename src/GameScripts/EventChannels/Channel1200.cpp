/*
 * Two waits that end in spoken lines. The first enable of an event sets its bit in the armed mask;
 * the trigger table ties that bit to a handler, which speaks when its condition holds and clears
 * the bit to end its own wait. Event 0 depends on the hero being available, event 1 on the time
 * passed since the stamp that its first enable puts in mf_EventTimeA. The play handlers stand
 * apart from the waits. The track functions hand these tables to the shared EventChannel code,
 * which does the rest.
 */
#include "GameScripts/EventChannels/Channel1200.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;

// Seven four-byte variables at offsets 0 to 24, which fill the 28-byte buffer exactly; one more
// variable means a larger Channel1200_C_BufferSize as well.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", Channel1200_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel1200_mi_EventEnabled, T::Int},
    {"mi_EventArmed", Channel1200_mi_EventArmed, T::Int},
    {"mf_EventTimeA", Channel1200_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel1200_mi_EventEverEnabled, T::Int},
    {"mk_owner", Channel1200_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Tarvo", Channel1200_mo_Tarvo, T::Object},
};

constexpr EventChannel_tdst_Mask kPlayed{Channel1200_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kArmed{Channel1200_mi_EventArmed};

OBJ_tdst_GameObject* Tarvo() { return EventChannel_pst_Ref(Channel1200_mo_Tarvo); }

// The result starts at 0, so a missing hero counts as not available.
bool Available(OBJ_tdst_GameObject* tarvo) {
    int32_t available = 0;
    if (tarvo) Tarvo_fn_bIsAvailable(tarvo, &available);
    return available == 1;
}

// The hero's action id; -1 without his block.
int32_t ActionId(OBJ_tdst_GameObject* tarvo) {
    AI_Instance* hero = tarvo ? AI_MainActorInstanceResolve(plat::ToEngineAddress(tarvo)) : nullptr;
    // The id is four bytes long, so the block has to reach four bytes past its offset before it is
    // read. The -1 given otherwise cannot match the watched action 1700.
    if (!AI_b_InstanceHasBlock(hero, static_cast<uint32_t>(Tarvo_mi_ActionId) + 4u)) return -1;
    return aivars::Int(hero, Tarvo_mi_ActionId);
}

void FirstEnable0(OBJ_tdst_GameObject*) { EventChannel_SetBit(kArmed, 0, true); }

void Play0(OBJ_tdst_GameObject*) {
    // The order of the tests matters: once event 1 has been played, flag 6 is not even asked for.
    if (!EventChannel_bTestBit(kPlayed, 1) && EventChannel_bOnce(6))
        EventChannel_Voice(EventChannel_pst_Camera(), Channel1200_C_BankHero, 1, 0, 0.6f);
}

void FirstEnable1(OBJ_tdst_GameObject*) {
    EventChannel_SetBit(kArmed, 1, true);
    aivars::Float(Channel1200_mf_EventTimeA) = AI_EvalFunc_TIMEGet_C();
}

void Play1(OBJ_tdst_GameObject*) { EventChannel_SetGameState(GameState_mi_Played1201, 1); }

// Event 0 waits, armed and enabled, for the hero to be free to speak.
void Wait0(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* tarvo = Tarvo();
    // Leaving here keeps the bit set, so the wait goes on; it ends only after the line has been
    // given out.
    if (!Available(tarvo)) return;
    EventChannel_Voice(tarvo, Channel1200_C_BankHero, 0, 0, 1.0f);
    EventChannel_SetBit(kArmed, 0, false);
}

// Event 1 looks once, 8.5 s after its first enable, and is done whatever
// it said.
void Watch1(OBJ_tdst_GameObject*) {
    if (!AI_EvalFunc_TIMEElapsed_C(aivars::Float(Channel1200_mf_EventTimeA), Channel1200_C_Watch)) return;
    OBJ_tdst_GameObject* tarvo = Tarvo();
    OBJ_tdst_GameObject* camera = EventChannel_pst_Camera();
    if (ActionId(tarvo) == Channel1200_C_WatchedAction)
        EventChannel_Voice(camera, Channel1200_C_BankNarrator, 0, 0, 0.1f);
    if (Available(tarvo) && EventChannel_bOnce(7)) EventChannel_Voice(camera, Channel1200_C_BankNarrator, 1, 0, 5.0f);
    EventChannel_SetBit(kArmed, 1, false);
}

const EventChannel_tdst_Event kEvents[] = {
    {0, FirstEnable0, nullptr, nullptr, nullptr, Play0},
    {1, FirstEnable1, nullptr, nullptr, nullptr, Play1},
};

const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 0, Wait0, nullptr},
    {kArmed, 1, nullptr, Watch1},
};

constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel1200_mi_EventEverEnabled),
    EventChannel_IntSlot(1, Channel1200_mi_EventPlayed),
    EventChannel_IntSlot(2, Channel1200_mi_EventArmed),
};

// Channel number 4, with both the sector manager's and the registry's listener. Start and end are
// given the same steps.
constexpr EventChannel_tdst_StartSteps kSteps{4, true, true};

}  // namespace

const AI_tdst_ModelLayout Channel1200_gst_Layout = {"EventChannel1200", 0, Channel1200_C_BufferSize, kVars};

const EventChannel_tdst_Layout Channel1200_gst_Channel = {
    .i_Base = 1200,
    .i_EnableCount = 2,
    .i_PlayCount = 2,
    .ul_BufferSize = Channel1200_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = {Channel1200_mi_EventEnabled},
    .st_EverEnabled = {Channel1200_mi_EventEverEnabled},
    .i_Owner = Channel1200_mk_owner,
    .i_Tarvo = Channel1200_mo_Tarvo,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
};

int32_t Channel1200_trk_Main() { return EventChannel_MainTrack(Channel1200_gst_Channel); }
int32_t Channel1200_trk_Trigger() { return EventChannel_TriggerTrack(Channel1200_gst_Channel); }

int32_t Channel1200_trk_Start() { return EventChannel_StartTrack(Channel1200_gst_Channel, kSteps, false); }

int32_t Channel1200_trk_End() { return EventChannel_EndTrack(Channel1200_gst_Channel, kSteps); }

int32_t Channel1200_trk_Save() { return EventChannel_SaveTrack(Channel1200_gst_Channel); }
