/*
 * Sends the companion to fixed places or after the hero as events are enabled, disabled and
 * played. The main track calls the hooks in kEvents, and these choose her next order from the
 * played mask and from the hero's direction; the hooks that order her do nothing when she is
 * absent. OpensGate links the channel to the actor manager, whose group flags are shared with
 * Channel7300. The played and ever-enabled masks are saved, so choices made from them hold after a
 * reload.
 */
#include "GameScripts/EventChannels/Channel7200.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

namespace {

using T = AI_LayoutType;

// The target array has its dimension word at 20 and three elements from 24, so it ends at 24 + 12
// = 36, where the hero's reference begins.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", Channel7200_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel7200_mi_EventEnabled, T::Int},
    {"mi_Event1Mark", Channel7200_mi_Event1Mark, T::Int},
    {"mi_EventEverEnabled", Channel7200_mi_EventEverEnabled, T::Int},
    {"mk_owner", Channel7200_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Targets", Channel7200_mo_Targets, T::Object, Channel7200_C_Targets},
    {"mo_Tarvo", Channel7200_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel7200_mo_Nalith, T::Object},
};

constexpr EventChannel_tdst_Mask kPlayed{Channel7200_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kEver{Channel7200_mi_EventEverEnabled};
constexpr EventChannel_tdst_Mask kMark{Channel7200_mi_Event1Mark};
constexpr int32_t kBank = 720101;

constexpr uint32_t kActorManagerKey = 0x080003B6u;
enum : int { kActorManager, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {{AI_REF_GameObject, kActorManagerKey}};
// The cache and its stamp are file-wide, not per instance. Read the manager through
// ActorManager(), which refreshes the cache first.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

OBJ_tdst_GameObject* ActorManager() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_pst_LiveObject(g_refs.aul_Values[kActorManager]);
}

OBJ_tdst_GameObject* Nalith() { return EventChannel_pst_Ref(Channel7200_mo_Nalith); }
// k runs from 0 to 2: Target(2) reads 24 + 8 = 32, while 3 would land on the hero's reference at
// 36.
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel7200_mo_Targets_Data + 4 * k); }

// Her place: target 1 once event 2 was played, target 0 before.
void GoOn(OBJ_tdst_GameObject* n) {
    EventChannel_ClearOrders(n);
    EventChannel_GoTo(n, Target(EventChannel_bTestBit(kPlayed, 2) ? 1 : 0));
}

// The hero heads forward while his speed points along +x.
bool HeadingForward() {
    OBJ_tdst_GameObject* tarvo = EventChannel_pst_Ref(Channel7200_mo_Tarvo);
    // Without a hero the answer is false, the same as for one who stands still or moves back, so
    // the disable hooks then let her follow.
    if (!tarvo) return false;
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(tarvo, &speed);
    return speed.x > 0.0f;
}

void FirstEnable0(OBJ_tdst_GameObject*) {
    if (OBJ_tdst_GameObject* n = Nalith()) EventChannel_Voice(n, kBank, 0, 0, 0.1f);
}

void Play0(OBJ_tdst_GameObject*) {
    if (OBJ_tdst_GameObject* n = Nalith()) GoOn(n);
}

void EachEnable1(OBJ_tdst_GameObject*) {
    if (EventChannel_bTestBit(kPlayed, 0)) EventChannel_SetBit(kMark, 0, true);
}

// Waits for event 3: before it was played, event 1 leaves her orders alone. Afterwards she goes to
// target 0, or to target 1 if event 2 was played too.
void Play1(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (n && EventChannel_bTestBit(kPlayed, 3)) GoOn(n);
}

void Disable2(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    EventChannel_ClearOrders(n);
    // She goes ahead to target 1 only if the hero moves along +x; a speed of exactly 0 makes her
    // follow.
    if (HeadingForward()) EventChannel_GoTo(n, Target(1));
    else EventChannel_Follow(n);
}

// The played bit is set after this runs: only the first play speaks.
void Play2(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n || EventChannel_bTestBit(kPlayed, 2)) return;
    EventChannel_Voice(n, kBank, 2, 0, 1.5f);
    EventChannel_ClearOrders(n);
    // GoOn would not do here: bit 2 is still clear while this hook runs, so it would pick target
    // 0.
    EventChannel_GoTo(n, Target(1));
}

void FirstEnable3(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    // Target 2 is her place only if event 3 comes before event 0; once event 0 was enabled, this
    // hook changes nothing.
    if (!n || EventChannel_bTestBit(kEver, 0)) return;
    EventChannel_ClearOrders(n);
    EventChannel_GoToAndFace(n, Target(2));
    EventChannel_Combat(n, 1);
}

void Disable4(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* n = Nalith();
    if (!n) return;
    EventChannel_ClearOrders(n);
    // Going forward, she loses her old orders and may fight but gets no new destination. Otherwise
    // fighting is switched off before she follows.
    if (HeadingForward()) {
        EventChannel_Combat(n, 1);
        return;
    }
    EventChannel_Combat(n, 0);
    EventChannel_Follow(n);
}

// The first play of event 3 opens the gate (and lowers flag 25) and goes
// through; a later one while the gate is closed is dropped.
bool OpensGate(OBJ_tdst_GameObject*, int32_t id, int32_t param) {
    // 352 is the play message and 7203 is base 7200 plus event 3. Once event 3 was played this
    // never opens the gate again.
    if (id != 352 || param != 7203 || EventChannel_bTestBit(kPlayed, 3)) return false;
    OBJ_tdst_GameObject* manager = ActorManager();
    // Without the manager no flag can be written, so the answer is false and the gate stays as it
    // was.
    if (!manager) return false;
    Actor_Manager_fn_SetGroupFlag(manager, Channel7200_C_GateFlag, 1);
    // Channel7300's main track looks for flag 25 being clear; it then gives its events 0 and 5
    // their first enables back and raises the flag again.
    Actor_Manager_fn_SetGroupFlag(manager, Channel7200_C_ClearedFlag, 0);
    return true;
}

// Event 3 shares Play0, so playing it sends her on by the same rule as event 0.
const EventChannel_tdst_Event kEvents[] = {
    {0, FirstEnable0, nullptr, nullptr, nullptr, Play0},
    {1, nullptr, nullptr, EachEnable1, nullptr, Play1},
    {2, nullptr, nullptr, nullptr, Disable2, Play2},
    {3, FirstEnable3, nullptr, nullptr, nullptr, Play0},
    {4, nullptr, nullptr, nullptr, Disable4},
};

// With the played mask kept, event 2's line stays silent after a reload and GoOn still picks the
// same target.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel7200_mi_EventEverEnabled),
    EventChannel_IntSlot(1, Channel7200_mi_EventPlayed),
    EventChannel_IntSlot(2, Channel7200_mi_Event1Mark),
};

// Offsets of the elements themselves; the dimension word in front of them is not a target.
constexpr int32_t kTargets[] = {Channel7200_mo_Targets_Data, Channel7200_mo_Targets_Data + 4,
                                Channel7200_mo_Targets_Data + 8};

constexpr EventChannel_tdst_StartSteps kStart{-1, true, true};

}  // namespace

const AI_tdst_ModelLayout Channel7200_gst_Layout = {"EventChannel7200", 0, Channel7200_C_BufferSize, kVars};

// Enables run from 7200 to 7204 and plays from 7200 to 7203, so event 4 can be enabled and
// disabled but not played.
const EventChannel_tdst_Layout Channel7200_gst_Channel = {
    .i_Base = 7200,
    .i_EnableCount = 5,
    .i_PlayCount = 4,
    .i_GateFlag = Channel7200_C_GateFlag,
    .ul_BufferSize = Channel7200_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = {Channel7200_mi_EventEnabled},
    .st_EverEnabled = kEver,
    .i_Owner = Channel7200_mk_owner,
    .i_Tarvo = Channel7200_mo_Tarvo,
    .i_Nalith = Channel7200_mo_Nalith,
    .b_MainKeepsNalith = true,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Targets = kTargets,
    .pfn_OpensGate = OpensGate,
};

int32_t Channel7200_trk_Main() { return EventChannel_MainTrack(Channel7200_gst_Channel); }

// Start and end take the same kStart, so a change to it reaches both.
int32_t Channel7200_trk_Start() { return EventChannel_StartTrack(Channel7200_gst_Channel, kStart, false); }

int32_t Channel7200_trk_End() { return EventChannel_EndTrack(Channel7200_gst_Channel, kStart); }

int32_t Channel7200_trk_Save() { return EventChannel_SaveTrack(Channel7200_gst_Channel); }
