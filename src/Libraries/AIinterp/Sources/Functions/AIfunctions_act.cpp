// The action functions 13150-13158 and 13200-13221.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"

#include <algorithm>
#include <cmath>

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"

namespace {

// Gives scripts and compiled code access to an object's animation actions: which one plays, its
// items, durations and flags, the secondary action, and the kit that lists the actions. A table
// handler takes its arguments off the value stack last first, takes and resets the target object,
// does the work through a _C body or a local helper, and returns the next node. Lookups run from
// object to animation data to kit to action to item, and a missing link becomes a neutral result,
// 0 or -1, or no change. Kit slots are rewritten through one helper so that use counts stay right.
ANI_tdst_Data* Anim(const OBJ_tdst_GameObject* o) { return o ? OBJ_pst_GetAnimData(o) : nullptr; }

ACT_tdst_ActionKit* Kit(const OBJ_tdst_GameObject* o) {
    const ANI_tdst_Data* d = Anim(o);
    return d ? d->pst_ActionKit : nullptr;
}

// The sign is tested before the cast: -1, used for no action, would otherwise become slot
// 4294967295. The upper limit is not checked here but left to ACT_GetAction.
ACT_tdst_Action* ActionOf(const ACT_tdst_ActionKit* kit, int32_t n) {
    return kit && n >= 0 ? ACT_GetAction(kit, static_cast<uint32_t>(n)) : nullptr;
}

// The item number lives in the animation data and the item count in the action, so they are
// compared on each call: number 2 in an action of 2 items gives null instead of a read past the
// array.
const ACT_tdst_ActionItem* CurrentItem(const OBJ_tdst_GameObject* o) {
    const ANI_tdst_Data* d = Anim(o);
    const ACT_tdst_Action* a = d ? d->pst_CurrentAction : nullptr;
    if (!a || !a->dst_Items || d->uc_CurrentItem >= a->uc_NbItems) return nullptr;
    return &a->dst_Items[d->uc_CurrentItem];
}

// Length of one pass, without repeats. Only the animation in slot 0 is measured, and the item's
// own frequency divides it: a track of 3.0 at frequency 2 lasts 1.5.
float ItemDuration(const ACT_tdst_ActionItem& it) {
    return static_cast<float>(EVE_TrackDurationGet(it.apst_Animations[0], 0)) / it.f_Frequency;
}

// The secondary record can exist while nothing plays in it, so the flag decides, not the pointer.
ANI_tdst_SecondaryState* ActiveSecondary(const OBJ_tdst_GameObject* o) {
    const ANI_tdst_Data* d = Anim(o);
    return d && (d->uw_Flags & ANI_C_Flag_SecondaryActive) ? d->pst_Secondary : nullptr;
}

// Item 0 of the kit's action that the active secondary action plays.
const ACT_tdst_ActionItem* SecondaryItem(const OBJ_tdst_GameObject* o) {
    const ANI_tdst_SecondaryState* s = ActiveSecondary(o);
    // The action number is looked up in the kit each time, so after a slot is replaced the new
    // action's item is the one read.
    const ACT_tdst_Action* a = s ? ActionOf(Kit(o), s->uw_BlendAction) : nullptr;
    return a && a->dst_Items && a->uc_NbItems ? &a->dst_Items[0] : nullptr;
}

// Puts the action in a slot: releases what the slot held, takes a use of
// the new one.
void Store(ACT_tdst_Action** slot, ACT_tdst_Action* action) {
    // Releasing first could free the very action that is stored again.
    if (*slot == action) return;
    if (*slot) ACT_FreeAction(slot, 0);
    *slot = action;
    // One use is counted per slot, so an action stored in both the working and the saved list
    // holds two. A null action just leaves the slot empty.
    if (action) AI_EvalFunc_ACTKitUseCount_C(action);
}

}  // namespace

// ================================================================== main actions
int32_t AI_EvalFunc_ACTCurrentActionGet_C(OBJ_tdst_GameObject* o) {
    const ANI_tdst_Data* d = Anim(o);
    return d && d->pst_CurrentAction ? d->uw_CurrentAction : -1;
}

// Returns what ACT_SetAction reports, or 0 without animation data. The start offset is cleared
// after the switch, so one left by ACTActionForce does not remain for later.
int32_t AI_EvalFunc_ACTActionSet_C(OBJ_tdst_GameObject* o, int32_t action) {
    ANI_tdst_Data* d = Anim(o);
    if (!d) return 0;
    const int32_t r = ACT_SetAction(o, action, 0, nullptr);
    d->uw_StartOffset = 0;
    return r;
}

int32_t AI_EvalFunc_ACTItemFlagsGet_C(OBJ_tdst_GameObject* o) {
    const ACT_tdst_ActionItem* it = CurrentItem(o);
    return it ? it->uc_ScriptFlags : 0;
}

// Returns the matching bits themselves, not 1: flags 6 with mask 4 give 4.
int32_t AI_EvalFunc_ACTItemFlagsTest_C(OBJ_tdst_GameObject* o, int32_t mask) {
    return AI_EvalFunc_ACTItemFlagsGet_C(o) & mask;
}

int32_t AI_EvalFunc_ANILayerEndFlagGet_C(OBJ_tdst_GameObject* o) {
    const ANI_tdst_Layer* l0 = ANI_Layer(Anim(o), 0);
    return l0 && (l0->uw_Flags & ANI_C_LayerEnded) ? 1 : 0;
}

int32_t AI_EvalFunc_ACTIsInTransition_C(OBJ_tdst_GameObject* o) {
    const ANI_tdst_Data* d = Anim(o);
    // The target is in the low 16 bits and 0xFFFF there means none, whatever the upper bits hold:
    // 0x0102FFFF is no transition, 0x01020005 is one towards 5.
    return d && (d->ul_PendingTransition & 0xFFFF) != 0xFFFF ? 1 : 0;
}

int32_t AI_EvalFunc_ACTCurrentItemGet_C(OBJ_tdst_GameObject* o) {
    const ANI_tdst_Data* d = Anim(o);
    return d && d->pst_CurrentAction ? d->uc_CurrentItem : -1;
}

// Here -1 means only that there is no animation data; otherwise the field is passed on as it
// stands.
int32_t AI_EvalFunc_ACTBlendActionGet_C(OBJ_tdst_GameObject* o) {
    const ANI_tdst_Data* d = Anim(o);
    return d ? d->uw_NextAction : -1;
}

// The kits share the copied actions: only pointers are stored, each with a use counted. The saved
// list is not touched, unlike in ACTKitCopy.
void AI_ACTCopyActionRange(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source, int32_t first, int32_t last,
                           int copy_empty) {
    ACT_tdst_ActionKit* kit = Kit(o);
    const ACT_tdst_ActionKit* from = Kit(source);
    if (!kit || !from) return;
    // Done before the target's count and slot array are read, so the limit and the addresses used
    // below are those after the expansion.
    ACT_ExpandActionList(kit);
    // Slots outside either kit are not there to copy.
    const int32_t end = std::min<int32_t>({last, kit->uw_NbActions - 1, from->uw_NbActions - 1});
    // With first -2, last 50 and kits of 40 and 30 actions, slots 0 to 29 are visited. An empty
    // kit makes the end -1 and the loop does not run.
    for (int32_t n = std::max(first, 0); n <= end; ++n) {
        ACT_tdst_Action* a = from->dpst_Actions[n];
        // An empty source slot leaves the target's action in place, unless copy_empty is set; then
        // the null is stored and the target's action released.
        if (a || copy_empty) Store(&kit->dpst_Actions[n], a);
    }
}

void AI_EvalFunc_ACTKitRangeCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source, int32_t first, int32_t last) {
    AI_ACTCopyActionRange(o, source, first, last, 0);
}

void AI_EvalFunc_ACTKitRestoreInit_C(OBJ_tdst_GameObject* o) { ACT_ActionRestoreInit(Kit(o), 0); }

void AI_EvalFunc_ACTActionForce_C(OBJ_tdst_GameObject* o, int32_t action, int32_t start_frame) {
    ANI_tdst_Data* d = Anim(o);
    if (!d) return;
    // Set before the switch so that ACT_SetAction already finds it. Only 16 bits are kept: 65537
    // becomes 1.
    d->uw_StartOffset = static_cast<uint16_t>(start_frame);
    ACT_SetAction(o, action, 1, nullptr);
    // Written again so that the requested frame stands whatever the switch left in the field.
    d->uw_StartOffset = static_cast<uint16_t>(start_frame);
}

void AI_EvalFunc_ACTActionSetWithFrequency_C(OBJ_tdst_GameObject* o, int32_t action, float frequency) {
    ANI_tdst_Data* d = Anim(o);
    if (!d) return;
    ACT_SetAction(o, action, 1, nullptr);
    if (ENG_gb_EventTracksRunning) {
        // The deferred switch takes the frequency from this byte; a value
        // no byte holds is kept at its nearest end.
        const float f = std::isnan(frequency) ? 0.0f : std::clamp(frequency, 0.0f, 255.0f);
        // The fraction is dropped, so 1.5 is kept as 1 and 300 as 255. NaN was replaced beforehand
        // because clamping lets it through and converting it to an integer is undefined. Layer 0
        // is left alone on this path.
        d->uc_DeferredAction = static_cast<uint8_t>(f);
        return;
    }
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    if (l0 && l0->f_Frequency != frequency) AI_EvalFunc_ANIParamSet_C(l0, frequency);
}

int32_t AI_EvalFunc_ACTItemValueGet_C(OBJ_tdst_GameObject* o) {
    const ACT_tdst_ActionItem* it = CurrentItem(o);
    return it ? it->uw_Value : 0;
}

int32_t AI_EvalFunc_ACTItemValueTest_C(OBJ_tdst_GameObject* o, int32_t mask) {
    return AI_EvalFunc_ACTItemValueGet_C(o) & mask;
}

// Writes into the action itself, so every kit sharing it after a copy sees the new value. Only the
// low 16 bits are kept.
void AI_EvalFunc_ACTItemValueSet_C(OBJ_tdst_GameObject* o, int32_t action, int32_t item, int32_t value) {
    ACT_tdst_Action* a = ActionOf(Kit(o), action);
    if (!a || !a->dst_Items || item < 0 || item >= a->uc_NbItems) return;
    a->dst_Items[item].uw_Value = static_cast<uint16_t>(value);
}

// Masks uw_Value, as ACTItemValueTest does, for the item next in order; repeats left on the
// current item are not considered. With 3 items and loop item 1, item 0 looks at 1 and item 2 at 1
// again; with loop item 255, item 2 gives 0.
int32_t AI_EvalFunc_ACTNextItemFlagsTest_C(OBJ_tdst_GameObject* o, int32_t mask) {
    const ANI_tdst_Data* d = Anim(o);
    const ACT_tdst_Action* a = d ? d->pst_CurrentAction : nullptr;
    if (!a || !a->dst_Items || d->uc_CurrentItem >= a->uc_NbItems) return 0;
    uint32_t next = d->uc_CurrentItem + 1u;
    if (next >= a->uc_NbItems) next = a->uc_LoopItem;  // 255: it holds its last item
    return next < a->uc_NbItems ? a->dst_Items[next].uw_Value & mask : 0;
}

// Stricter than the other functions here, which go by the kit alone: the identity flag and the
// base must be present too.
int32_t AI_EvalFunc_ACTHasKit_C(OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && o->pst_Base && Kit(o) ? 1 : 0;
}

// Sums each item's pass times its repeats: 2.0 at frequency 1 played 3 times plus 1.0 at frequency
// 2 played once gives 6.5. A missing action gives 0, and a frequency set on the layer is not
// considered.
float AI_EvalFunc_ACTActionDurationGet_C(OBJ_tdst_GameObject* o, int32_t action) {
    const ACT_tdst_Action* a = ActionOf(Kit(o), action);
    float sum = 0.0f;
    for (uint32_t i = 0; a && a->dst_Items && i < a->uc_NbItems; ++i) {
        sum += ItemDuration(a->dst_Items[i]) * static_cast<float>(a->dst_Items[i].uc_Repeats);
    }
    return sum;
}

float AI_EvalFunc_ACTItemDurationGet_C(OBJ_tdst_GameObject* o, int32_t action, int32_t item) {
    const ACT_tdst_Action* a = ActionOf(Kit(o), action);
    if (!a || !a->dst_Items || item < 0 || item >= a->uc_NbItems) return 0.0f;
    return ItemDuration(a->dst_Items[item]);
}

void AI_EvalFunc_ACTActionSetWithTransition_C(OBJ_tdst_GameObject* o, int32_t action, int32_t transition,
                                              int32_t flags, int32_t blend) {
    ANI_tdst_Data* d = Anim(o);
    if (!d) return;
    // The casts keep 16, 8 and 8 bits, so a blend of 300 becomes 44. The record is local and lives
    // only until this function returns.
    const ACT_tdst_Transition t{static_cast<uint16_t>(transition), static_cast<uint8_t>(flags),
                                static_cast<uint8_t>(blend)};
    ACT_SetAction(o, action, 0, &t);
    d->uw_StartOffset = 0;
}

int32_t AI_EvalFunc_ACTItemCountGet_C(OBJ_tdst_GameObject* o, int32_t action) {
    const ACT_tdst_Action* a = ActionOf(Kit(o), action);
    return a ? a->uc_NbItems : 0;
}

void AI_EvalFunc_ACTItemFlagSet_C(OBJ_tdst_GameObject* o, int32_t action, int32_t item, int32_t on) {
    ACT_tdst_Action* a = ActionOf(Kit(o), action);
    if (!a || !a->dst_Items || item < 0 || item >= a->uc_NbItems) return;
    uint16_t& value = a->dst_Items[item].uw_Value;
    // Only bit 0x800 changes: 0x0803 switched off becomes 0x0003. ACTItemValueTest sees this bit,
    // and so does every kit sharing the action.
    value = on ? uint16_t(value | 0x800u) : uint16_t(value & ~0x800u);
}

// The source serves as a list of slots: wherever it has an action, the target's slot is emptied,
// even if it holds a different one.
void AI_EvalFunc_ACTKitActionsRemove_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source) {
    ACT_tdst_ActionKit* kit = Kit(o);
    const ACT_tdst_ActionKit* from = Kit(source);
    if (!kit || !from) return;
    const uint32_t n = std::min(kit->uw_NbActions, from->uw_NbActions);
    for (uint32_t i = 0; i < n; ++i) {
        if (!from->dpst_Actions[i]) continue;
        if (kit->dpst_Actions[i]) Store(&kit->dpst_Actions[i], nullptr);
        // Tested apart from the working slot, since the saved list may be absent or may hold an
        // action where the working slot is empty.
        if (kit->dpst_InitActions && kit->dpst_InitActions[i]) Store(&kit->dpst_InitActions[i], nullptr);
    }
}

// Lays the source over the target: slots empty in the source keep the target's action, and those
// past the shorter kit are untouched.
void AI_EvalFunc_ACTKitCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source) {
    ACT_tdst_ActionKit* kit = Kit(o);
    const ACT_tdst_ActionKit* from = Kit(source);
    if (!kit || !from) return;
    const uint32_t n = std::min(kit->uw_NbActions, from->uw_NbActions);
    for (uint32_t i = 0; i < n; ++i) {
        ACT_tdst_Action* a = from->dpst_Actions[i];
        if (!a) continue;
        Store(&kit->dpst_Actions[i], a);
        // The saved list gets it too, so that a restore keeps the copy.
        if (kit->dpst_InitActions) Store(&kit->dpst_InitActions[i], a);
    }
}

// ================================================================== secondary action
int32_t AI_EvalFunc_ACTSecondaryActionGet_C(OBJ_tdst_GameObject* o) {
    const ANI_tdst_SecondaryState* s = ActiveSecondary(o);
    return s ? s->uw_BlendAction : -1;
}

void AI_EvalFunc_ACTSecondaryActionSet_C(OBJ_tdst_GameObject* o, int32_t action) {
    ANI_tdst_Data* d = Anim(o);
    // Uses the record directly instead of ActiveSecondary, because an action must also be able to
    // start when none is active.
    if (d && d->pst_Secondary) ACT_SetSecondaryAction(d->pst_Secondary, o, action, 0);
}

// Also 1 for an object without animation data, although setting a secondary action does nothing
// there.
int32_t AI_EvalFunc_ACTIsSecondaryActionFree_C(OBJ_tdst_GameObject* o) { return ActiveSecondary(o) ? 0 : 1; }

void AI_EvalFunc_ACTSecondaryActionEnd_C(OBJ_tdst_GameObject* o, int32_t) {
    if (ActiveSecondary(o)) ACT_EndSecondaryAction(o);
}

// ================================================================== table handlers
namespace {

using aiargs::TakeObject;
using aiargs::TakeTarget;

// The value is computed before the push, which matters because a taken stack entry is readable
// only until the next push.
AI_Node* PushInt(AI_Node* node, int32_t v) {
    AI_PushInt(v);
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_ACTCurrentActionGet(AI_Node* node) { return PushInt(node, AI_EvalFunc_ACTCurrentActionGet_C(TakeTarget())); }

AI_Node* AI_EvalFunc_ACTActionSet(AI_Node* node) {
    const int32_t action = AI_TakeInt();
    AI_EvalFunc_ACTActionSet_C(TakeTarget(), action);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTItemFlagsGet(AI_Node* node) { return PushInt(node, AI_EvalFunc_ACTItemFlagsGet_C(TakeTarget())); }

AI_Node* AI_EvalFunc_ACTItemFlagsTest(AI_Node* node) {
    const int32_t mask = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_ACTItemFlagsTest_C(TakeTarget(), mask));
}

AI_Node* AI_EvalFunc_ANILayerEndFlagGet(AI_Node* node) {
    return PushInt(node, AI_EvalFunc_ANILayerEndFlagGet_C(TakeTarget()));
}

AI_Node* AI_EvalFunc_ACTIsInTransition(AI_Node* node) {
    return PushInt(node, AI_EvalFunc_ACTIsInTransition_C(TakeTarget()));
}

AI_Node* AI_EvalFunc_ACTCurrentItemGet(AI_Node* node) { return PushInt(node, AI_EvalFunc_ACTCurrentItemGet_C(TakeTarget())); }

AI_Node* AI_EvalFunc_ACTBlendActionGet(AI_Node* node) { return PushInt(node, AI_EvalFunc_ACTBlendActionGet_C(TakeTarget())); }

AI_Node* AI_EvalFunc_ACTKitRangeCopy(AI_Node* node) {
    // Scripts pass source, first, last. Each is taken in its own statement because C++ does not
    // fix the order in which call arguments are evaluated.
    const int32_t last = AI_TakeInt();
    const int32_t first = AI_TakeInt();
    OBJ_tdst_GameObject* source = TakeObject();
    AI_ACTCopyActionRange(TakeTarget(), source, first, last, 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTKitRangeReplace(AI_Node* node) {
    const int32_t last = AI_TakeInt();
    const int32_t first = AI_TakeInt();
    OBJ_tdst_GameObject* source = TakeObject();
    // The final 1 makes empty source slots clear the target's, the one difference from
    // ACTKitRangeCopy.
    AI_ACTCopyActionRange(TakeTarget(), source, first, last, 1);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTKitRestoreInit(AI_Node* node) {
    AI_EvalFunc_ACTKitRestoreInit_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTActionForce(AI_Node* node) {
    const int32_t frame = AI_TakeInt();
    const int32_t action = AI_TakeInt();
    AI_EvalFunc_ACTActionForce_C(TakeTarget(), action, frame);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTActionSetWithFrequency(AI_Node* node) {
    const float frequency = AI_TakeFloat();
    const int32_t action = AI_TakeInt();
    AI_EvalFunc_ACTActionSetWithFrequency_C(TakeTarget(), action, frequency);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTItemValueGet(AI_Node* node) { return PushInt(node, AI_EvalFunc_ACTItemValueGet_C(TakeTarget())); }

AI_Node* AI_EvalFunc_ACTItemValueTest(AI_Node* node) {
    const int32_t mask = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_ACTItemValueTest_C(TakeTarget(), mask));
}

AI_Node* AI_EvalFunc_ACTHasKit(AI_Node* node) { return PushInt(node, AI_EvalFunc_ACTHasKit_C(TakeTarget())); }

AI_Node* AI_EvalFunc_ACTActionDurationGet(AI_Node* node) {
    const int32_t action = AI_TakeInt();
    AI_PushFloat(AI_EvalFunc_ACTActionDurationGet_C(TakeTarget(), action));
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTItemDurationGet(AI_Node* node) {
    const int32_t item = AI_TakeInt();
    const int32_t action = AI_TakeInt();
    AI_PushFloat(AI_EvalFunc_ACTItemDurationGet_C(TakeTarget(), action, item));
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTActionSetWithTransition(AI_Node* node) {
    const int32_t blend = AI_TakeInt();
    const int32_t flags = AI_TakeInt();
    const int32_t transition = AI_TakeInt();
    const int32_t action = AI_TakeInt();
    AI_EvalFunc_ACTActionSetWithTransition_C(TakeTarget(), action, transition, flags, blend);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTItemCountGet(AI_Node* node) {
    const int32_t action = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_ACTItemCountGet_C(TakeTarget(), action));
}

AI_Node* AI_EvalFunc_ACTKitActionsRemove(AI_Node* node) {
    OBJ_tdst_GameObject* source = TakeObject();
    AI_EvalFunc_ACTKitActionsRemove_C(TakeTarget(), source);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTKitCopy(AI_Node* node) {
    OBJ_tdst_GameObject* source = TakeObject();
    AI_EvalFunc_ACTKitCopy_C(TakeTarget(), source);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTSecondaryActionGet(AI_Node* node) {
    return PushInt(node, AI_EvalFunc_ACTSecondaryActionGet_C(TakeTarget()));
}

AI_Node* AI_EvalFunc_ACTSecondaryActionSet(AI_Node* node) {
    const int32_t action = AI_TakeInt();
    AI_EvalFunc_ACTSecondaryActionSet_C(TakeTarget(), action);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTIsSecondaryActionFree(AI_Node* node) {
    return PushInt(node, AI_EvalFunc_ACTIsSecondaryActionFree_C(TakeTarget()));
}

AI_Node* AI_EvalFunc_ACTSecondaryItemGet(AI_Node* node) {
    const ANI_tdst_SecondaryState* s = ActiveSecondary(TakeTarget());
    // This is the item the secondary state is on, whereas the flag and value handlers below read
    // item 0 of its action.
    return PushInt(node, s ? s->uc_BlendItem : -1);
}

AI_Node* AI_EvalFunc_ACTSecondaryActionEnd(AI_Node* node) {
    // The body ignores this value, but it must still be taken or it would stay on the stack for
    // the next handler.
    const int32_t unused = AI_TakeInt();
    AI_EvalFunc_ACTSecondaryActionEnd_C(TakeTarget(), unused);
    return node + 1;
}

AI_Node* AI_EvalFunc_ACTSecondaryActionFlagsGet(AI_Node* node) {
    const ACT_tdst_ActionItem* it = SecondaryItem(TakeTarget());
    // 0 stands both for no active secondary action and for an item without flags;
    // ACTSecondaryActionGet tells them apart with -1.
    return PushInt(node, it ? it->uc_ScriptFlags : 0);
}

AI_Node* AI_EvalFunc_ACTSecondaryActionFlagsTest(AI_Node* node) {
    const int32_t mask = AI_TakeInt();
    const ACT_tdst_ActionItem* it = SecondaryItem(TakeTarget());
    return PushInt(node, it ? it->uc_ScriptFlags & mask : 0);
}

AI_Node* AI_EvalFunc_ACTSecondaryActionValueGet(AI_Node* node) {
    const ACT_tdst_ActionItem* it = SecondaryItem(TakeTarget());
    return PushInt(node, it ? it->uw_Value : 0);
}

AI_Node* AI_EvalFunc_ACTSecondaryActionValueTest(AI_Node* node) {
    const int32_t mask = AI_TakeInt();
    const ACT_tdst_ActionItem* it = SecondaryItem(TakeTarget());
    return PushInt(node, it ? it->uw_Value & mask : 0);
}
