/*
 * Runs event channels from a layout of offsets and hooks, so that one body of code serves many
 * channels. The main track drains the channel's messages and turns each accepted one into a hook
 * call followed by a change of the event's bits; the trigger track then polls bits that hooks have
 * set. State lives in the current instance's block and is kept in a factory entry selected by the
 * owner word, written on a save message, the save track or the end. Functions handed a channel
 * make it current first, since offsets are read against the current instance.
 */
#include "GameScripts/EventChannels/EventChannel.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Platform/Kernel/VirtualMemory.h"

// Called with the same arguments just before a voice line is played; null means nobody watches.
void (*EventChannel_gpfn_VoiceWatch)(OBJ_tdst_GameObject*, int32_t, int32_t, int32_t, float) = nullptr;

namespace {

// These number the rows of kRefs and the cached values alike, so a new key goes at the same place
// in both.
enum : int { kGameState, kSectorManager, kRegistry, kGlobal, kActorManager, kCamera, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, EventChannel_C_Key_GameState},    {AI_REF_GameObject, EventChannel_C_Key_SectorManager},
    {AI_REF_GameObject, EventChannel_C_Key_Registry},     {AI_REF_GameObject, EventChannel_C_Key_Global},
    {AI_REF_GameObject, EventChannel_C_Key_ActorManager}, {AI_REF_GameObject, EventChannel_C_Key_Camera},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

void Refresh() { AI_ProcedureRefresh(g_refs, g_stamp); }
OBJ_tdst_GameObject* Cached(int which) {
    // Refreshing before the read keeps a value from an earlier world from being used.
    Refresh();
    return AI_pst_LiveObject(g_refs.aul_Values[which]);
}

// The game state's words: the block may be the global instance or an
// object's, and must reach the word.
int32_t* GameStateWord(int32_t offset) {
    Refresh();
    const uint32_t cached = g_refs.aul_Values[kGameState];
    // Zero means the key resolved to nothing.
    if (cached == 0) return nullptr;
    AI_Instance* instance = nullptr;
    // Cached values are engine addresses, so the global instance's pointer is converted before the
    // two are compared.
    if (AI_gpst_GlobalInstance && cached == plat::ToEngineAddress(AI_gpst_GlobalInstance)) {
        instance = AI_gpst_GlobalInstance;
    } else if (AI_pst_LiveObject(cached)) {
        instance = AI_MainActorInstanceResolve(cached);
    }
    // The whole word must fit: offset 8 needs a block of at least 12 bytes.
    if (!AI_b_InstanceHasBlock(instance, static_cast<uint32_t>(offset) + 4u)) return nullptr;
    return &aivars::Int(instance, offset);
}

// The current instance holds the channel's whole block.
bool HasBlock(const EventChannel_tdst_Layout& layout) {
    return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, layout.ul_BufferSize);
}

// The word of a mask that holds bit n, and the bit; null when none.
uint32_t* MaskWord(const EventChannel_tdst_Mask& mask, int32_t n, uint32_t* bit) {
    // A negative offset marks a word the layout does not have.
    if (n < 0 || mask.i_Low < 0) return nullptr;
    int32_t offset = mask.i_Low;
    // Events 32 to 63 live in the high word: 37 becomes bit 5 there.
    if (n >= 32) {
        if (mask.i_High < 0 || n >= 64) return nullptr;
        offset = mask.i_High;
        n -= 32;
    }
    *bit = 1u << static_cast<uint32_t>(n);
    return &aivars::Var<uint32_t>(offset);
}

const EventChannel_tdst_Event* FindEvent(const EventChannel_tdst_Layout& layout, int32_t n) {
    // The first row with the number wins, so a second row for the same event would not be reached.
    for (const EventChannel_tdst_Event& e : layout.st_Events)
        if (e.i_Event == n) return &e;
    return nullptr;
}

void Run(EventChannel_tdpfn_Hook hook, OBJ_tdst_GameObject* channel) {
    if (hook) hook(channel);
}

// n of a parameter, when the channel takes it: in base to base + 99, not
// -1, and below the count.
bool EventOf(const EventChannel_tdst_Layout& layout, int32_t param, int32_t count, int32_t* n) {
    // For base 7400 and a count of 6, parameter 7405 gives event 5, while 7406 is refused by the
    // count below and 7500 by the range here.
    if (param == -1 || param < layout.i_Base || param > layout.i_Base + 99) return false;
    const int32_t event = param - layout.i_Base;
    if (event < 0 || event >= count) return false;
    *n = event;
    return true;
}

bool GateOpen(const EventChannel_tdst_Layout& layout) {
    // A negative flag number means the channel has no gate.
    if (layout.i_GateFlag < 0) return true;
    OBJ_tdst_GameObject* manager = Cached(kActorManager);
    // A gate that cannot be asked counts as closed.
    if (!manager) return false;
    int32_t open = 0;
    Actor_Manager_fn_bGetGroupFlag(manager, &open, layout.i_GateFlag);
    return open != 0;
}

void HandleMessage(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, const AI_Message& m) {
    // Handled ahead of the gate, so a closed channel still saves its state.
    if (m.i_Type == EventChannel_C_MsgType_SaveState && m.i_Id == EventChannel_C_Msg_SaveState) {
        EventChannel_fn_SaveState(channel, layout);
        return;
    }
    if (m.i_Type != EventChannel_C_MsgType_Event) return;
    const bool enable = m.i_Id == EventChannel_C_Event_Enable;
    // A layout that does not take disabling lets the message fall through to the return below.
    const bool disable = m.i_Id == EventChannel_C_Event_Disable && layout.b_DisableTaken;
    const bool play = m.i_Id == EventChannel_C_Event_Play;
    if (!enable && !disable && !play) return;
    int32_t n = 0;
    // Playing has a count of its own, so an event may be enabled and yet not be playable.
    if (!EventOf(layout, m.i_Param, play ? layout.i_PlayCount : layout.i_EnableCount, &n)) return;
    // A closed gate drops the message; it is not kept for later.
    if (!GateOpen(layout) && !(layout.pfn_OpensGate && layout.pfn_OpensGate(channel, m.i_Id, m.i_Param))) return;
    if (play) {
        // Sees the whole message before the play hook runs, since that hook gets just the channel.
        if (layout.pfn_PlayMessage) layout.pfn_PlayMessage(channel, &m);
        EventChannel_fn_DispatchPlay(channel, layout, n);
        // Records that the event was played but blocks nothing: a second play message runs the
        // hook again.
        EventChannel_SetBit(layout.st_Played, n, true);
    } else if (enable) {
        // The hook must run before the bits are set: the dispatch reads the ever-enabled bit to
        // tell a first enabling from a later one, and would otherwise miss the first.
        EventChannel_fn_DispatchEnable(channel, layout, n, 1);
        EventChannel_SetBit(layout.st_Enabled, n, true);
        EventChannel_SetBit(layout.st_EverEnabled, n, true);
    } else {
        EventChannel_fn_DispatchEnable(channel, layout, n, 0);
        // The ever-enabled bit stays set, so the next enabling takes the re-enable hook.
        EventChannel_SetBit(layout.st_Enabled, n, false);
    }
}

// The factory entry of the channel's owner: selected (created when `create`)
// and true, or false with the owner -1 or no entry.
bool SelectEntry(const EventChannel_tdst_Layout& layout, bool create) {
    // A channel without an owner word keeps no state at all.
    if (!HasBlock(layout) || layout.i_Owner < 0) return false;
    const uint32_t owner = aivars::Var<uint32_t>(layout.i_Owner);
    if (owner == EventChannel_C_NoOwner) return false;
    // The selection is shared state: the value calls that follow work on whichever entry was
    // selected last.
    if (AI_EvalFunc_FACTSelect_C(owner)) return true;
    if (!create) return false;
    AI_EvalFunc_FACTSelectOrCreate_C(owner);
    return true;
}

bool SlotValid(int32_t slot) { return slot >= 0 && slot < EventChannel_C_SlotCount; }

void SetRef(int32_t offset, OBJ_tdst_GameObject* o) {
    // A negative offset means the layout has no such variable; a null object is stored as 0.
    if (offset >= 0) aivars::Ref(offset) = o ? plat::ToEngineAddress(o) : 0u;
}

}  // namespace

// ------------------------------------------------------------------ masks
void EventChannel_SetBit(const EventChannel_tdst_Mask& mask, int32_t n, bool on) {
    uint32_t bit = 0;
    // A bit outside the mask changes nothing.
    if (uint32_t* word = MaskWord(mask, n, &bit)) *word = on ? (*word | bit) : (*word & ~bit);
}

bool EventChannel_bTestBit(const EventChannel_tdst_Mask& mask, int32_t n) {
    uint32_t bit = 0;
    const uint32_t* word = MaskWord(mask, n, &bit);
    // A bit outside the mask reads as clear.
    return word && (*word & bit) != 0;
}

void EventChannel_fn_SetBit(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout,
                            const EventChannel_tdst_Mask& mask, int32_t n, int32_t flag) {
    // The context has to come before HasBlock, which looks at the current instance.
    AI_ProcedureContext context(channel);
    if (HasBlock(layout)) EventChannel_SetBit(mask, n, flag != 0);
}

void EventChannel_fn_bTestBit(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t* out,
                              const EventChannel_tdst_Mask& mask, int32_t n) {
    AI_ProcedureContext context(channel);
    *out = 0;
    uint32_t bit = 0;
    if (!HasBlock(layout)) return;
    // Gives the bit itself, not 1: event 5 yields 32, and bit 31 comes out negative. Compare the
    // result with 0.
    if (const uint32_t* word = MaskWord(mask, n, &bit)) *out = static_cast<int32_t>(*word & bit);
}

// ------------------------------------------------------------------ dispatch
void EventChannel_fn_DispatchEnable(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t n,
                                    int32_t flag) {
    AI_ProcedureContext context(channel);
    const EventChannel_tdst_Event* e = FindEvent(layout, n);
    // An event without a row is fine: no hook runs, but HandleMessage still changes its bits.
    if (!e || !HasBlock(layout)) return;
    if (flag == 0) {
        Run(e->pfn_Disable, channel);
        return;
    }
    // Reads the bit without setting it; a caller that dispatches directly must set the bits
    // itself, afterwards.
    Run(EventChannel_bTestBit(layout.st_EverEnabled, n) ? e->pfn_ReEnable : e->pfn_FirstEnable, channel);
    Run(e->pfn_EachEnable, channel);
}

void EventChannel_fn_DispatchPlay(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t n) {
    AI_ProcedureContext context(channel);
    const EventChannel_tdst_Event* e = FindEvent(layout, n);
    // Does not look at whether the event is enabled.
    if (e && HasBlock(layout)) Run(e->pfn_Play, channel);
}

// ------------------------------------------------------------------ tracks
int32_t EventChannel_MainTrack(const EventChannel_tdst_Layout& layout) {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    Refresh();
    if (!channel || !HasBlock(layout)) return AI_C_CodeCompiledEnd;
    // Renewed on each pass and ahead of the messages, so that their hooks give orders to the
    // present companion.
    if (layout.b_MainKeepsNalith) SetRef(layout.i_Nalith, AI_EvalFunc_AIMainActorGet_C(1));
    // A pending restore runs before messages are handled, so that hooks find the restored state.
    if (layout.i_RestorePending >= 0 && aivars::Int(layout.i_RestorePending) != 0) {
        if (layout.pfn_Restore) {
            AI_ProcedureContext context(channel);
            layout.pfn_Restore(channel);
        }
        // Cleared even when there is no hook, so the restore is tried once.
        aivars::Int(layout.i_RestorePending) = 0;
    }
    AI_Message m{};
    while (AI_TakeNewestMessage(channel, &m)) HandleMessage(channel, layout, m);
    return AI_C_CodeCompiledEnd;
}

int32_t EventChannel_TriggerTrack(const EventChannel_tdst_Layout& layout) {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    if (!channel || !HasBlock(layout)) return AI_C_CodeCompiledEnd;
    // Rows run in table order: a bit set by one row's hook is seen by the rows after it in the
    // same pass.
    for (const EventChannel_tdst_Trigger& t : layout.st_Triggers) {
        if (!EventChannel_bTestBit(t.st_Test, t.i_Event)) continue;
        // The same number is used in both masks: it is the bit of the row's test word and the
        // event whose enabled bit is asked.
        if (t.pfn_WhenEnabled && EventChannel_bTestBit(layout.st_Enabled, t.i_Event)) {
            AI_ProcedureContext context(channel);
            t.pfn_WhenEnabled(channel);
        }
        // The test is not repeated, so this hook still runs in this pass if the one above has just
        // cleared the bit.
        if (t.pfn_Always) {
            AI_ProcedureContext context(channel);
            t.pfn_Always(channel);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ save and load
void EventChannel_fn_SaveState(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout) {
    AI_ProcedureContext context(channel);
    // Creates the entry when there is none yet, unlike loading.
    if (SelectEntry(layout, true)) {
        // Runs before the variables are read, so what it changes in them is what gets saved.
        if (layout.pfn_SaveFixUp) layout.pfn_SaveFixUp(channel);
        for (const EventChannel_tdst_Slot& s : layout.st_Slots) {
            if (s.e_Kind == EventChannel_SlotKind::Int) {
                AI_EvalFunc_FACTValueSet_C(s.i_Slot, aivars::Int(s.i_Offset));
                continue;
            }
            if (s.e_Kind == EventChannel_SlotKind::Float) {
                AI_EvalFunc_FACTFloatSet_C(s.i_Slot, aivars::Float(s.i_Offset));
                continue;
            }
            // Times go relative to the clock, so that they keep their distance
            // from "now" however long the save lies unused.
            const float t = aivars::Float(s.i_Offset);
            // A time of 100 saved at 130 is stored as -30; loaded when the clock reads 500 it
            // becomes 470, again 30 s ago. Zero is kept as 0, so an unset time does not turn into
            // a real one.
            AI_EvalFunc_FACTFloatSet_C(s.i_Slot, t != 0.0f ? t - AI_EvalFunc_TIMEGet_C() : t);
        }
    }
    // Outside the entry check, so it also runs for a channel without an owner.
    if (layout.pfn_SaveSecond && HasBlock(layout)) layout.pfn_SaveSecond(channel);
}

void EventChannel_fn_LoadState(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout) {
    AI_ProcedureContext context(channel);
    // Without an entry, as on a first visit, the variables keep the values they have.
    if (SelectEntry(layout, false)) {
        for (const EventChannel_tdst_Slot& s : layout.st_Slots) {
            if (s.e_Kind == EventChannel_SlotKind::Int) {
                aivars::Int(s.i_Offset) = AI_EvalFunc_FACTValueGet_C(s.i_Slot);
                continue;
            }
            if (s.e_Kind == EventChannel_SlotKind::Float) {
                aivars::Float(s.i_Offset) = AI_EvalFunc_FACTFloatGet_C(s.i_Slot);
                continue;
            }
            const float t = AI_EvalFunc_FACTFloatGet_C(s.i_Slot);
            // The reverse of saving: the stored distance is added to the present clock.
            aivars::Float(s.i_Offset) = t != 0.0f ? t + AI_EvalFunc_TIMEGet_C() : t;
        }
    }
    if (layout.pfn_LoadSecond && HasBlock(layout)) layout.pfn_LoadSecond(channel);
}

void EventChannel_fn_SaveValue(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t slot,
                               int32_t value) {
    AI_ProcedureContext context(channel);
    // The slot is checked first, so a bad number does not create an entry.
    if (SlotValid(slot) && SelectEntry(layout, true)) AI_EvalFunc_FACTValueSet_C(slot, value);
}

void EventChannel_fn_SaveFloat(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t slot,
                               float value) {
    AI_ProcedureContext context(channel);
    if (SlotValid(slot) && SelectEntry(layout, true)) AI_EvalFunc_FACTFloatSet_C(slot, value);
}

void EventChannel_fn_LoadValue(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t* out,
                               int32_t slot) {
    AI_ProcedureContext context(channel);
    *out = SlotValid(slot) && SelectEntry(layout, false) ? AI_EvalFunc_FACTValueGet_C(slot) : 0;
}

void EventChannel_fn_LoadFloat(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, float* out,
                               int32_t slot) {
    AI_ProcedureContext context(channel);
    *out = SlotValid(slot) && SelectEntry(layout, false) ? AI_EvalFunc_FACTFloatGet_C(slot) : 0.0f;
}

// ------------------------------------------------------------------ start and end
void EventChannel_StartCommon(const EventChannel_tdst_Layout& layout, const EventChannel_tdst_StartSteps& steps) {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    Refresh();
    if (!channel || !HasBlock(layout)) return;
    // A negative number leaves the game state's channel number as it is.
    if (steps.i_ChannelNumber >= 0) EventChannel_SetGameState(EventChannel_GameState_mi_ChannelNumber, steps.i_ChannelNumber);
    // Main actor 0 is the hero and 1 the companion; without the actor the reference becomes 0.
    SetRef(layout.i_Tarvo, AI_EvalFunc_AIMainActorGet_C(0));
    SetRef(layout.i_Nalith, AI_EvalFunc_AIMainActorGet_C(1));
    // Both must agree: the channel asks for the listener and the game state's switch is on. A game
    // state that cannot be reached reads as 0, so no listener is added.
    if (steps.b_SectorListener && EventChannel_iGameState(EventChannel_GameState_mi_SectorListen) != 0) {
        if (OBJ_tdst_GameObject* manager = Cached(kSectorManager)) Sector_Manager_fn_AddListener(manager, channel);
    }
    if (steps.b_RegistryListener && EventChannel_iGameState(EventChannel_GameState_mi_RegistryListen) != 0) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) ObjectRegistry_fn_AddListener(registry, channel);
    }
}

void EventChannel_EndCommon(const EventChannel_tdst_Layout& layout, const EventChannel_tdst_StartSteps& steps) {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    Refresh();
    if (!channel || !HasBlock(layout)) return;
    // The switches as they are now decide, not as they were at the start.
    if (steps.b_SectorListener && EventChannel_iGameState(EventChannel_GameState_mi_SectorListen) != 0) {
        if (OBJ_tdst_GameObject* manager = Cached(kSectorManager)) Sector_Manager_fn_RemoveListener(manager, channel);
    }
    if (steps.b_RegistryListener && EventChannel_iGameState(EventChannel_GameState_mi_RegistryListen) != 0) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) ObjectRegistry_fn_RemoveListener(registry, channel);
    }
    // Saved before the companion is dealt with, because the returns below would skip it.
    EventChannel_fn_SaveState(channel, layout);
    if (layout.i_Nalith < 0 || layout.st_Targets.empty()) return;
    // Read anew, since the reference from the start may no longer be right.
    SetRef(layout.i_Nalith, AI_EvalFunc_AIMainActorGet_C(1));
    OBJ_tdst_GameObject* nalith = EventChannel_pst_Ref(layout.i_Nalith);
    if (!nalith) return;
    for (int32_t offset : layout.st_Targets) {
        // A target that is no longer live comes back as null and is passed over.
        if (OBJ_tdst_GameObject* target = EventChannel_pst_Ref(offset)) Nalith_fn_ForgetActorAll(nalith, target);
    }
}

int32_t EventChannel_StartTrack(const EventChannel_tdst_Layout& layout, const EventChannel_tdst_StartSteps& steps,
                                bool guarded) {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    EventChannel_StartCommon(layout, steps);
    // With the guard, a missing channel or block ends the track before the game flag is raised;
    // without it, the flag is raised even though the common start did nothing.
    if (guarded && (!channel || !HasBlock(layout))) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* global = EventChannel_pst_Global()) Global_fn_ChangeGameFlags(global, 1, 0);
    // Comes after the common start, so saved values replace what was set up there if a slot covers
    // the same variable.
    EventChannel_fn_LoadState(channel, layout);
    return AI_C_CodeCompiledEnd;
}

int32_t EventChannel_EndTrack(const EventChannel_tdst_Layout& layout, const EventChannel_tdst_StartSteps& steps) {
    EventChannel_EndCommon(layout, steps);
    return AI_C_CodeCompiledEnd;
}

int32_t EventChannel_SaveTrack(const EventChannel_tdst_Layout& layout) {
    // The same path a save message takes, so both write the same entry.
    EventChannel_fn_SaveState(AI_gpst_CurrentGameObject, layout);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ what events do
OBJ_tdst_GameObject* EventChannel_pst_Global() { return Cached(kGlobal); }
OBJ_tdst_GameObject* EventChannel_pst_Camera() { return Cached(kCamera); }

int32_t EventChannel_iGameState(int32_t offset) {
    const int32_t* word = GameStateWord(offset);
    // A word that cannot be reached looks the same as one holding 0.
    return word ? *word : 0;
}

void EventChannel_SetGameState(int32_t offset, int32_t value) {
    // Dropped without notice when the word cannot be reached.
    if (int32_t* word = GameStateWord(offset)) *word = value;
}

void EventChannel_Voice(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, int32_t mode, float delay) {
    if (!speaker) return;
    // Placed after the null check, so the watch hears of no line without a speaker.
    if (EventChannel_gpfn_VoiceWatch) EventChannel_gpfn_VoiceWatch(speaker, bank, line, mode, delay);
    AI_EvalFunc_SNDVoicePlay_C(speaker, bank, line, mode, delay);
}

bool EventChannel_bOnce(int32_t k) {
    // Asks and marks in one step: the first call for k gives true, later ones false while the bit
    // stays set. Call it just when the act will really follow.
    OBJ_tdst_GameObject* global = EventChannel_pst_Global();
    if (global) {
        int32_t set = 0;
        Global_fn_bTestStateBit(global, &set, k);
        if (set) return false;
        Global_fn_SetStateBit(global, k, 1);
        return true;
    }
    // Without the Global object the flag word is the game state's own.
    const uint32_t bit = 1u << (static_cast<uint32_t>(k) & 31u);
    // The number wraps at 32 here: k of 33 uses the same bit as 1.
    const uint32_t flags = static_cast<uint32_t>(EventChannel_iGameState(EventChannel_GameState_mi_OnceFlags));
    if (flags & bit) return false;
    EventChannel_SetGameState(EventChannel_GameState_mi_OnceFlags, static_cast<int32_t>(flags | bit));
    return true;
}

OBJ_tdst_GameObject* EventChannel_pst_Ref(int32_t offset) {
    // The instance and its buffer are checked before the offset is used; the live-object lookup
    // then screens the stored word.
    if (offset < 0 || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return nullptr;
    return AI_pst_LiveObject(aivars::Ref(offset));
}

// ------------------------------------------------------------------ orders to the companion
void (*EventChannel_gpfn_OrderWatch)(OBJ_tdst_GameObject*, EventChannel_Order, OBJ_tdst_GameObject*,
                                     int32_t) = nullptr;

namespace {
bool Ordered(OBJ_tdst_GameObject* nalith, EventChannel_Order order, OBJ_tdst_GameObject* target, int32_t value) {
    // Without a companion the order is neither shown to the watch nor carried out.
    if (!nalith) return false;
    // The watch is told before the order is carried out, and cannot stop it.
    if (EventChannel_gpfn_OrderWatch) EventChannel_gpfn_OrderWatch(nalith, order, target, value);
    return true;
}
}  // namespace

void EventChannel_ClearOrders(OBJ_tdst_GameObject* nalith) {
    if (Ordered(nalith, EventChannel_Order::ClearOrders, nullptr, 0)) Nalith_fn_ClearOrders(nalith, 0);
}

void EventChannel_GoTo(OBJ_tdst_GameObject* nalith, OBJ_tdst_GameObject* target) {
    // Just the companion is checked; the target is handed on as it came, null included.
    if (Ordered(nalith, EventChannel_Order::GoTo, target, 0)) Nalith_fn_GoToObject(nalith, target);
}

void EventChannel_Follow(OBJ_tdst_GameObject* nalith) {
    if (Ordered(nalith, EventChannel_Order::Follow, nullptr, 0)) Nalith_fn_FollowTarvo(nalith);
}

void EventChannel_Combat(OBJ_tdst_GameObject* nalith, int32_t allowed) {
    // The value goes to the watch as well, so it can tell allowing from forbidding.
    if (Ordered(nalith, EventChannel_Order::Combat, nullptr, allowed)) Nalith_fn_SetCombatAllowed(nalith, allowed);
}

void EventChannel_Interact(OBJ_tdst_GameObject* nalith, OBJ_tdst_GameObject* target) {
    if (Ordered(nalith, EventChannel_Order::Interact, target, 0)) Nalith_fn_GoToInteraction(nalith, target);
}

void EventChannel_Reactions(OBJ_tdst_GameObject* nalith, int32_t enabled) {
    if (Ordered(nalith, EventChannel_Order::Reactions, nullptr, enabled))
        Nalith_fn_SetActionReactionsEnabled(nalith, enabled);
}

void EventChannel_GoToAndFace(OBJ_tdst_GameObject* nalith, OBJ_tdst_GameObject* target) {
    // Reported to the watch as Face, which sets it apart from a plain GoTo with the same target.
    if (Ordered(nalith, EventChannel_Order::Face, target, 0)) Nalith_fn_GoToObjectAndFace(nalith, target);
}
