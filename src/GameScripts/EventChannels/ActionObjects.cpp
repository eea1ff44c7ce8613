/*
 * Drives two kinds of animated object whose state number is also the number of the action being
 * shown, so a stored state alone brings back the pose. Init sets action 0, loads the state from
 * the owner's factory entry and then puts the message track on track 0. That track empties the
 * message queue: a matching message starts the sequence on track 2 or flips the toggle, and a save
 * request writes the state back. Variables are reached by fixed offsets into the current instance,
 * so the block size is checked before they are used.
 */
#include "GameScripts/EventChannels/ActionObjects.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;
// Read back as unsigned, this -1 is the 0xFFFFFFFF that Load and Save take for an unset owner.
constexpr AI_tdst_LayoutInit kNoOwner{-1, {0.0f, 0.0f, 0.0f}};

const AI_tdst_LayoutVar kSequenceVars[] = {
    {"mi_State", ActionSequenceObject_mi_State, T::Int},
    {"mi_TriggerMsg", ActionSequenceObject_mi_TriggerMsg, T::Int},
    {"mk_owner", ActionSequenceObject_mk_owner, T::Int, 0, 0, kNoOwner},
};
const AI_tdst_LayoutVar kToggleVars[] = {
    {"mi_State", ActionToggleObject_mi_State, T::Int},
    {"mi_BackMsg", ActionToggleObject_mi_BackMsg, T::Int},
    {"mi_ForthMsg", ActionToggleObject_mi_ForthMsg, T::Int},
    {"mk_owner", ActionToggleObject_mk_owner, T::Int, 0, 0, kNoOwner},
};

// Load reports an object that still has this key, while Save skips it silently.
constexpr uint32_t kNoOwnerKey = 0xFFFFFFFFu;
constexpr int32_t kFactInt = 0x20;
constexpr const char* kNoOwnerText = "The owner key is not set for this object";

// The order must match kRefs, because ModelFunction uses these values as indexes into the resolved
// references.
enum : int { kSequenceMessages, kSequenceTrack, kToggleMessages, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, ActionSequenceObject_C_Key_trk_Messages},
    {AI_REF_Function, ActionSequenceObject_C_Key_trk_Sequence},
    {AI_REF_Function, ActionToggleObject_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// A function constant when it is one of the running model's functions.
AI_Function* ModelFunction(int which) {
    // The refresh has to come before the read below, which takes whatever value the cache holds.
    AI_ProcedureRefresh(g_refs, g_stamp);
    const uint32_t cached = g_refs.aul_Values[which];
    const AI_Model* model = AI_gpst_CurrentInstance ? AI_gpst_CurrentInstance->pst_Model : nullptr;
    // A value below the engine address base is no engine address and must not be converted into a
    // pointer.
    if (!model || cached < plat::kEngineAddressBase) return nullptr;
    void* wanted = plat::FromEngineAddress(cached);
    // The address must be found in the model's own function list. Otherwise the result is null and
    // the callers leave their tracks as they are.
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
        if (model->ppst_Functions[i] == wanted) return model->ppst_Functions[i];
    return nullptr;
}

bool HasBlock(uint32_t bytes) { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, bytes); }

void SetAction(int32_t action) { AI_EvalFunc_ACTActionSet_C(AI_gpst_CurrentGameObject, action); }

// Load: the state from the entry's integer, and the pose with it.
void Load(int32_t owner_offset, int32_t state_offset) {
    const uint32_t owner = aivars::Var<uint32_t>(owner_offset);
    if (owner == kNoOwnerKey) {
        AI_DiagError(kNoOwnerText);
        return;
    }
    // Without an entry, or with one that holds no integer, state and pose stay as they are: on a
    // first run that is the action 0 set by Init.
    if (!AI_EvalFunc_FACTSelect_C(owner) || !AI_EvalFunc_FACTFlagTest_C(kFactInt)) return;
    aivars::Int(state_offset) = AI_EvalFunc_FACTIntGet_C();
    // State and action share their numbers, so a stored 2 shows action 2 again, and the next
    // trigger of a sequence object goes on from there to 3.
    SetAction(aivars::Int(state_offset));
}

// Save: a running state settles on the pose it runs to.
void Save(int32_t owner_offset, int32_t state_offset, int32_t (*settle)(int32_t)) {
    const uint32_t owner = aivars::Var<uint32_t>(owner_offset);
    if (owner == kNoOwnerKey) return;
    // The first save of an owner finds nothing to select and creates the entry; later saves reuse
    // it.
    if (!AI_EvalFunc_FACTSelect_C(owner)) AI_EvalFunc_FACTSelectOrCreate_C(owner);
    int32_t& state = aivars::Int(state_offset);
    state = settle(state);
    AI_EvalFunc_FACTIntSet_C(state);
}

// The moving states 1 and 3 become the rests 2 and 4 after them; 0, 2 and 4 are stored unchanged.
// A save taken during action 1 therefore loads as action 2.
int32_t SettleSequence(int32_t state) { return state == 1 ? 2 : state == 3 ? 4 : state; }
// A move forth (1) is stored as its rest 3 and a move back (2) as its rest 0. The message track
// never writes 3 itself.
int32_t SettleToggle(int32_t state) { return state == 1 ? 3 : state == 2 ? 0 : state; }

// The message tracks ask this after their own selectors, so an object whose selector is 0x00010007
// takes type 7, id 1 as its trigger and not as a save.
bool IsSaveRequest(const AI_Message& m) { return m.i_Type == 7 && m.i_Id == 1; }

}  // namespace

const AI_tdst_ModelLayout ActionSequenceObject_gst_Layout = {"ActionSequenceObject", 0,
                                                             ActionSequenceObject_C_BufferSize, kSequenceVars};
const AI_tdst_ModelLayout ActionToggleObject_gst_Layout = {"ActionToggleObject", 0, ActionToggleObject_C_BufferSize,
                                                           kToggleVars};

// For example, 0x02260002 accepts only type 2 with id 550, while 0x00000002 accepts type 2 with
// any id.
bool ActionObject_bSelectorMatches(uint32_t selector, const AI_Message& message) {
    if (message.i_Type != static_cast<int32_t>(selector & 0xFFFFu)) return false;
    return selector < 0x10000u || message.i_Id == static_cast<int32_t>(selector >> 16);
}

// ------------------------------------------------------------------ sequence
void ActionSequenceObject_fn_SaveState(OBJ_tdst_GameObject* o) {
    // The block check and the variable access use the current instance, so the context of o has to
    // be opened first.
    AI_ProcedureContext context(o);
    if (HasBlock(ActionSequenceObject_C_BufferSize))
        Save(ActionSequenceObject_mk_owner, ActionSequenceObject_mi_State, SettleSequence);
}

void ActionSequenceObject_fn_LoadState(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (HasBlock(ActionSequenceObject_C_BufferSize)) Load(ActionSequenceObject_mk_owner, ActionSequenceObject_mi_State);
}

int32_t ActionSequenceObject_trk_Init() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!HasBlock(ActionSequenceObject_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // The load below may leave early, so the base pose is set beforehand.
    SetAction(0);
    ActionSequenceObject_fn_LoadState(o);
    if (AI_Function* messages = ModelFunction(kSequenceMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t ActionSequenceObject_trk_Messages() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!HasBlock(ActionSequenceObject_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // The loop runs until the queue is empty, so several messages can be handled in one run. A
    // trigger only installs the sequence track; the state moves on there.
    while (AI_TakeNewestMessage(o, &m)) {
        const uint32_t trigger = aivars::Var<uint32_t>(ActionSequenceObject_mi_TriggerMsg);
        if (ActionObject_bSelectorMatches(trigger, m)) {
            if (AI_Function* sequence = ModelFunction(kSequenceTrack)) AI_EvalFunc_AITrackSet_C(2, sequence);
        } else if (IsSaveRequest(m)) {
            ActionSequenceObject_fn_SaveState(o);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ActionSequenceObject_trk_Sequence() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!HasBlock(ActionSequenceObject_C_BufferSize)) return AI_C_CodeCompiledEnd;
    int32_t& state = aivars::Int(ActionSequenceObject_mi_State);
    // Odd states are moving and even ones are resting. The first trigger leads 0, 1, 2 and the
    // second 2, 3, 4. An action's end is first asked for on the run after it was set.
    switch (state) {
        case 0:
            SetAction(1);
            state = 1;
            break;
        case 1:
            if (AI_EvalFunc_ANILayerEndFlagGet_C(o)) {
                SetAction(2);
                state = 2;
                // Removing the track here makes the second stage wait for another trigger.
                AI_EvalFunc_AITrackClear_C(2);
            }
            break;
        case 2:
            SetAction(3);
            state = 3;
            break;
        case 3:
            if (AI_EvalFunc_ANILayerEndFlagGet_C(o)) {
                SetAction(4);
                state = 4;
            }
            break;
        // This is the final state: the track removes itself, and later triggers change nothing.
        case 4:
            AI_EvalFunc_AITrackClear_C(2);
            break;
        default:
            break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ActionSequenceObject_trk_Save() {
    ActionSequenceObject_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ toggle
void ActionToggleObject_fn_SaveState(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (HasBlock(ActionToggleObject_C_BufferSize))
        Save(ActionToggleObject_mk_owner, ActionToggleObject_mi_State, SettleToggle);
}

void ActionToggleObject_fn_LoadState(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (HasBlock(ActionToggleObject_C_BufferSize)) Load(ActionToggleObject_mk_owner, ActionToggleObject_mi_State);
}

int32_t ActionToggleObject_trk_Init() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!HasBlock(ActionToggleObject_C_BufferSize)) return AI_C_CodeCompiledEnd;
    SetAction(0);
    ActionToggleObject_fn_LoadState(o);
    if (AI_Function* messages = ModelFunction(kToggleMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t ActionToggleObject_trk_Messages() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!HasBlock(ActionToggleObject_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(o, &m)) {
        int32_t& state = aivars::Int(ActionToggleObject_mi_State);
        // The back selector is tested first, so it wins if both selectors match the same message.
        if (ActionObject_bSelectorMatches(aivars::Var<uint32_t>(ActionToggleObject_mi_BackMsg), m)) {
            // An object already moving back or resting there ignores the message, so its action is
            // not restarted. From 1 it turns round in mid-move.
            if (state != 2 && state != 0) {
                state = 2;
                SetAction(2);
            }
        } else if (ActionObject_bSelectorMatches(aivars::Var<uint32_t>(ActionToggleObject_mi_ForthMsg), m)) {
            // The mirror case: 1 and 3 ignore the message. The end of the move is not watched, so
            // the state stays 1 until a save settles it to 3.
            if (state != 1 && state != 3) {
                state = 1;
                SetAction(1);
            }
        } else if (IsSaveRequest(m)) {
            ActionToggleObject_fn_SaveState(o);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ActionToggleObject_trk_Save() {
    ActionToggleObject_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
