#pragma once
// What every event channel shares. A channel sits on one level object and
// owns a numbered range of events; scripts enable (350), disable (351) and
// play (352) event n by a type-2 message whose parameter is the channel's
// base plus n, and the type-7 id-1 broadcast asks it to write its progress
// into the factory entry of its owner key. A channel's unit describes itself
// by one layout record (offsets of its mask words, times, owner key, main
// actors, restore flag; its event counts, gate, saved slots, event table
// and trigger list) and hands it to the procedures here, which run the
// message loop, the trigger list, save and load, start and end.
//
// Procedures take the channel object first and keep the four context
// globals (AI_ProcedureContext); the track helpers run on the current
// object. Main thread only.

#include <cstdint>
#include <span>

struct OBJ_tdst_GameObject;
struct AI_Message;

// Message ids and types a channel reads.
constexpr int32_t EventChannel_C_Event_Enable = 350;
constexpr int32_t EventChannel_C_Event_Disable = 351;
constexpr int32_t EventChannel_C_Event_Play = 352;
constexpr int32_t EventChannel_C_MsgType_Event = 2;
constexpr int32_t EventChannel_C_MsgType_SaveState = 7;
constexpr int32_t EventChannel_C_Msg_SaveState = 1;

// The owner key of a channel that keeps no state.
constexpr uint32_t EventChannel_C_NoOwner = 0xFFFFFFFFu;
// The slots of a factory entry.
constexpr int32_t EventChannel_C_SlotCount = 7;

// Objects the channels name by key.
constexpr uint32_t EventChannel_C_Key_GameState = 0xCC00008Eu;
constexpr uint32_t EventChannel_C_Key_SectorManager = 0x080003E2u;
constexpr uint32_t EventChannel_C_Key_Registry = 0xB60024A9u;
constexpr uint32_t EventChannel_C_Key_Global = 0x4E000254u;
constexpr uint32_t EventChannel_C_Key_ActorManager = 0x080003B6u;
constexpr uint32_t EventChannel_C_Key_Camera = 0xCC000403u;

// Game-state words the channels read and write.
constexpr int32_t EventChannel_GameState_mi_OnceFlags = 148;
constexpr int32_t EventChannel_GameState_mi_ChannelNumber = 232;
constexpr int32_t EventChannel_GameState_mi_HintCount = 236;
constexpr int32_t EventChannel_GameState_mi_SectorListen = 260;
constexpr int32_t EventChannel_GameState_mi_RegistryListen = 280;
// The talk stage of the 1100 channel's hero lines and the gate that picks
// how they go on (-1: both lines in turn, 0: the second only after the
// first).
constexpr int32_t EventChannel_GameState_mi_TalkStage = 224;
constexpr int32_t EventChannel_GameState_mi_StageGate = 228;

// A mask of one word (events 0-31) or of two (the second word holds events
// 32-63, bit n - 32); the words need not lie side by side.
struct EventChannel_tdst_Mask {
    int32_t i_Low = -1;   // offset of the word of events 0-31; -1: the channel has no such mask
    int32_t i_High = -1;  // offset of the word of events 32-63; -1: a one-word mask
};

// One slot of the factory entry: a mask word as an integer, a time as a
// float stored relative to the script clock (0 stays 0), or a plain float
// stored as it is (a count kept in a float).
enum class EventChannel_SlotKind : uint8_t { Int, Time, Float };
struct EventChannel_tdst_Slot {
    int32_t i_Slot;
    EventChannel_SlotKind e_Kind;
    int32_t i_Offset;  // the variable's offset in the channel's block
};
// The slots of a layout are checked when the table is built: a slot outside
// the entry does not compile.
consteval EventChannel_tdst_Slot EventChannel_IntSlot(int32_t slot, int32_t offset) {
    if (slot < 0 || slot >= EventChannel_C_SlotCount) throw "a factory entry has slots 0 to 6";
    return {slot, EventChannel_SlotKind::Int, offset};
}
consteval EventChannel_tdst_Slot EventChannel_TimeSlot(int32_t slot, int32_t offset) {
    if (slot < 0 || slot >= EventChannel_C_SlotCount) throw "a factory entry has slots 0 to 6";
    return {slot, EventChannel_SlotKind::Time, offset};
}
consteval EventChannel_tdst_Slot EventChannel_FloatSlot(int32_t slot, int32_t offset) {
    if (slot < 0 || slot >= EventChannel_C_SlotCount) throw "a factory entry has slots 0 to 6";
    return {slot, EventChannel_SlotKind::Float, offset};
}

// An event procedure: runs on the channel object (the context is set).
using EventChannel_tdpfn_Hook = void (*)(OBJ_tdst_GameObject* channel);

// One row of a channel's event table; a null hook does nothing.
struct EventChannel_tdst_Event {
    int32_t i_Event;
    EventChannel_tdpfn_Hook pfn_FirstEnable = nullptr;  // 350 while the ever-enabled bit is clear
    EventChannel_tdpfn_Hook pfn_ReEnable = nullptr;     // 350 while it is set
    EventChannel_tdpfn_Hook pfn_EachEnable = nullptr;   // 350, after one of the two
    EventChannel_tdpfn_Hook pfn_Disable = nullptr;      // 351
    EventChannel_tdpfn_Hook pfn_Play = nullptr;         // 352
};

// One entry of the trigger list, in running order: while bit n of `test`
// is set, `pfn_WhenEnabled` runs first when bit n of the enabled mask is set
// too, then `pfn_Always`. An event's entry tests the armed mask; an entry of
// a step mask has only `pfn_Always`.
struct EventChannel_tdst_Trigger {
    EventChannel_tdst_Mask st_Test;
    int32_t i_Event;
    EventChannel_tdpfn_Hook pfn_WhenEnabled = nullptr;
    EventChannel_tdpfn_Hook pfn_Always = nullptr;
};

// The layout record of a channel model.
struct EventChannel_tdst_Layout {
    int32_t i_Base;
    int32_t i_EnableCount;  // E: 350 and 351 take n below it (0: none)
    int32_t i_PlayCount;    // P: 352 takes n below it (0: none)
    bool b_DisableTaken = true;  // false: 351 is dropped (the channel takes 350 only)
    int32_t i_GateFlag = -1;     // Actor_Manager flag that must be set; -1: no gate
    uint32_t ul_BufferSize;      // bytes the block needs
    EventChannel_tdst_Mask st_Played{};
    EventChannel_tdst_Mask st_Enabled{};
    EventChannel_tdst_Mask st_EverEnabled{};
    int32_t i_Owner;                 // mk_owner; -1: the channel has none and keeps no state
    int32_t i_Tarvo = -1;            // mo_Tarvo, stored by the start
    int32_t i_Nalith = -1;           // mo_Nalith, stored by the start
    bool b_MainKeepsNalith = false;  // the main track stores main actor 1 every frame
    int32_t i_RestorePending = -1;   // mi_RestorePending
    std::span<const EventChannel_tdst_Slot> st_Slots{};
    std::span<const EventChannel_tdst_Event> st_Events{};
    std::span<const EventChannel_tdst_Trigger> st_Triggers{};
    std::span<const int32_t> st_Targets{};  // mo_Targets, forgotten by Nalith at the end
    EventChannel_tdpfn_Hook pfn_Restore = nullptr;
    EventChannel_tdpfn_Hook pfn_SaveFixUp = nullptr;
    // A gated channel that one of its own messages opens: asked with an
    // event message (id, parameter) that the closed gate would drop; true
    // lets it through (the hook opens the gate itself).
    bool (*pfn_OpensGate)(OBJ_tdst_GameObject* channel, int32_t id, int32_t param) = nullptr;
    // A store of the channel's own beside its entry (the other half of its
    // masks, kept under another object's key): written after the entry by
    // every save and read after it by every load, with or without an owner.
    EventChannel_tdpfn_Hook pfn_SaveSecond = nullptr;
    EventChannel_tdpfn_Hook pfn_LoadSecond = nullptr;
    // Reads what an accepted play message carries besides its event, before
    // the event's play procedure runs.
    void (*pfn_PlayMessage)(OBJ_tdst_GameObject* channel, const AI_Message* message) = nullptr;
};

// ------------------------------------------------------------------ masks
// Set (flag non-zero) or clear bit n of a mask; n outside the mask's words
// (or a channel without the mask) changes nothing.
void EventChannel_fn_SetBit(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout,
                            const EventChannel_tdst_Mask& mask, int32_t n, int32_t flag);
// The mask word ANDed with the bit of n (non-zero when set: the bit's
// value, not 1); 0 for an n outside the mask.
void EventChannel_fn_bTestBit(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout,
                              int32_t* out, const EventChannel_tdst_Mask& mask, int32_t n);
// The same on the current instance, for event procedures.
void EventChannel_SetBit(const EventChannel_tdst_Mask& mask, int32_t n, bool on);
bool EventChannel_bTestBit(const EventChannel_tdst_Mask& mask, int32_t n);

// ------------------------------------------------------------------ dispatch
// Event n's enable hooks (flag non-zero: first-enable or re-enable by the
// ever-enabled bit, then each-enable) or its disable hook (flag 0).
void EventChannel_fn_DispatchEnable(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t n,
                                    int32_t flag);
void EventChannel_fn_DispatchPlay(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t n);

// ------------------------------------------------------------------ tracks
// The main track's body on the current object: refresh, Nalith kept, the
// restore step, then the messages newest first. Returns 1000.
int32_t EventChannel_MainTrack(const EventChannel_tdst_Layout& layout);
// The trigger list on the current object. Returns 1000.
int32_t EventChannel_TriggerTrack(const EventChannel_tdst_Layout& layout);

// ------------------------------------------------------------------ save and load
void EventChannel_fn_SaveState(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout);
void EventChannel_fn_LoadState(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout);
// Single values kept as the events go, in the entry of mk_owner: the saves
// create the entry when missing; the loads give 0 without one. Nothing with
// the owner -1, and nothing for a slot outside 0-6.
void EventChannel_fn_SaveValue(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t slot,
                               int32_t value);
void EventChannel_fn_SaveFloat(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t slot,
                               float value);
void EventChannel_fn_LoadValue(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, int32_t* out,
                               int32_t slot);
void EventChannel_fn_LoadFloat(OBJ_tdst_GameObject* channel, const EventChannel_tdst_Layout& layout, float* out,
                               int32_t slot);

// ------------------------------------------------------------------ start and end
// Which listeners a channel keeps, and the number it publishes.
struct EventChannel_tdst_StartSteps {
    int32_t i_ChannelNumber = -1;  // -1: publishes none
    bool b_SectorListener = false;
    bool b_RegistryListener = false;
};
// The common start on the current object: references, channel number, main
// actors, listeners by the game state's switches. The channel's own steps
// and the load follow in its unit.
void EventChannel_StartCommon(const EventChannel_tdst_Layout& layout, const EventChannel_tdst_StartSteps& steps);
// The end on the current object: listeners removed by the switches as they
// are now, the state saved, Nalith made to forget the targets.
void EventChannel_EndCommon(const EventChannel_tdst_Layout& layout, const EventChannel_tdst_StartSteps& steps);

// The start, end and save tracks most channels bind. The start runs the
// common start, then raises game flag 1 and loads the saved state; with
// `guarded` only on an object whose block holds the channel's variables.
int32_t EventChannel_StartTrack(const EventChannel_tdst_Layout& layout, const EventChannel_tdst_StartSteps& steps,
                                bool guarded);
int32_t EventChannel_EndTrack(const EventChannel_tdst_Layout& layout, const EventChannel_tdst_StartSteps& steps);
int32_t EventChannel_SaveTrack(const EventChannel_tdst_Layout& layout);

// ------------------------------------------------------------------ what events do
// The shared objects, resolved once per world load (null when not loaded).
OBJ_tdst_GameObject* EventChannel_pst_Global();
OBJ_tdst_GameObject* EventChannel_pst_Camera();
// A game-state word; reads give 0 and writes do nothing without the block.
int32_t EventChannel_iGameState(int32_t offset);
void EventChannel_SetGameState(int32_t offset, int32_t value);
// A voice line; a null speaker (no hero, no companion in the level) says
// nothing.
void EventChannel_Voice(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, int32_t mode, float delay);
// Once-flag k: true when bit k of the once flags was clear, which it then
// sets (Global's state bits).
bool EventChannel_bOnce(int32_t k);
// The object a reference variable of the current instance names (null for
// none).
OBJ_tdst_GameObject* EventChannel_pst_Ref(int32_t offset);

// Tests watch the voice lines asked for: while set, each line that reaches
// the voice layer is handed to it as well. Null for none; the game never
// sets it.
extern void (*EventChannel_gpfn_VoiceWatch)(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, int32_t mode,
                                            float delay);

// ------------------------------------------------------------------ orders to the companion
// The orders the channels give her. A null companion (a level without her)
// takes none, so that a channel's step runs on without her.
enum class EventChannel_Order : uint8_t { ClearOrders, GoTo, Follow, Combat, Interact, Reactions, Face };
void EventChannel_ClearOrders(OBJ_tdst_GameObject* nalith);
void EventChannel_GoTo(OBJ_tdst_GameObject* nalith, OBJ_tdst_GameObject* target);
void EventChannel_Follow(OBJ_tdst_GameObject* nalith);
void EventChannel_Combat(OBJ_tdst_GameObject* nalith, int32_t allowed);
void EventChannel_Interact(OBJ_tdst_GameObject* nalith, OBJ_tdst_GameObject* target);
void EventChannel_Reactions(OBJ_tdst_GameObject* nalith, int32_t enabled);
// Goes to the object and turns to face the way it faces.
void EventChannel_GoToAndFace(OBJ_tdst_GameObject* nalith, OBJ_tdst_GameObject* target);

// Tests watch the orders given: each order that reaches her is handed to it
// as well (target null and value 0 where the order has none). The game
// never sets it.
extern void (*EventChannel_gpfn_OrderWatch)(OBJ_tdst_GameObject* nalith, EventChannel_Order order,
                                             OBJ_tdst_GameObject* target, int32_t value);
