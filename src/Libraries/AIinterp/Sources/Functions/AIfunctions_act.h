#pragma once
// Action script functions (13150-13158, 13200-13221): starting, forcing and
// reading the actions of an object's kit, copying actions between kits, and
// the secondary action. Main thread only. Readers answer an object without
// animation data, kit, current action or item with their "none" value
// (-1, 0 or 0.0) and setters then change nothing.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ direct bodies
int32_t AI_EvalFunc_ACTCurrentActionGet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_ACTActionSet_C(OBJ_tdst_GameObject* o, int32_t action);
int32_t AI_EvalFunc_ACTItemFlagsGet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_ACTItemFlagsTest_C(OBJ_tdst_GameObject* o, int32_t mask);
int32_t AI_EvalFunc_ANILayerEndFlagGet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_ACTIsInTransition_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_ACTCurrentItemGet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_ACTBlendActionGet_C(OBJ_tdst_GameObject* o);
void AI_ACTCopyActionRange(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source, int32_t first, int32_t last,
                           int copy_empty);
void AI_EvalFunc_ACTKitRangeCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source, int32_t first, int32_t last);
void AI_EvalFunc_ACTKitRestoreInit_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_ACTActionForce_C(OBJ_tdst_GameObject* o, int32_t action, int32_t start_frame);
void AI_EvalFunc_ACTActionSetWithFrequency_C(OBJ_tdst_GameObject* o, int32_t action, float frequency);
int32_t AI_EvalFunc_ACTItemValueGet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_ACTItemValueTest_C(OBJ_tdst_GameObject* o, int32_t mask);
// Stores the value word of item `item` of action `action` of the object's
// kit (what ACTItemValueGet reads while that item plays); nothing for an
// action or item the kit lacks.
void AI_EvalFunc_ACTItemValueSet_C(OBJ_tdst_GameObject* o, int32_t action, int32_t item, int32_t value);
// The bits of the mask in the value word of the item that plays after the
// current one: the next item, or the action's loop item after its last; 0
// when the action holds its last item or none plays.
int32_t AI_EvalFunc_ACTNextItemFlagsTest_C(OBJ_tdst_GameObject* o, int32_t mask);
int32_t AI_EvalFunc_ACTHasKit_C(OBJ_tdst_GameObject* o);
float AI_EvalFunc_ACTActionDurationGet_C(OBJ_tdst_GameObject* o, int32_t action);
float AI_EvalFunc_ACTItemDurationGet_C(OBJ_tdst_GameObject* o, int32_t action, int32_t item);
void AI_EvalFunc_ACTActionSetWithTransition_C(OBJ_tdst_GameObject* o, int32_t action, int32_t transition,
                                              int32_t flags, int32_t blend);
int32_t AI_EvalFunc_ACTItemCountGet_C(OBJ_tdst_GameObject* o, int32_t action);
// Sets (1) or clears (0) flag 0x800 of the value word of an item of an
// action of the object's kit; nothing for an action or item it lacks.
void AI_EvalFunc_ACTItemFlagSet_C(OBJ_tdst_GameObject* o, int32_t action, int32_t item, int32_t on);
void AI_EvalFunc_ACTKitActionsRemove_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source);
void AI_EvalFunc_ACTKitCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source);

int32_t AI_EvalFunc_ACTSecondaryActionGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_ACTSecondaryActionSet_C(OBJ_tdst_GameObject* o, int32_t action);
int32_t AI_EvalFunc_ACTIsSecondaryActionFree_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_ACTSecondaryActionEnd_C(OBJ_tdst_GameObject* o, int32_t unused);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_ACTCurrentActionGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTActionSet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTItemFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTItemFlagsTest(AI_Node* node);
AI_Node* AI_EvalFunc_ANILayerEndFlagGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTIsInTransition(AI_Node* node);
AI_Node* AI_EvalFunc_ACTCurrentItemGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTBlendActionGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTKitRangeCopy(AI_Node* node);
AI_Node* AI_EvalFunc_ACTKitRangeReplace(AI_Node* node);
AI_Node* AI_EvalFunc_ACTKitRestoreInit(AI_Node* node);
AI_Node* AI_EvalFunc_ACTActionForce(AI_Node* node);
AI_Node* AI_EvalFunc_ACTActionSetWithFrequency(AI_Node* node);
AI_Node* AI_EvalFunc_ACTItemValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTItemValueTest(AI_Node* node);
AI_Node* AI_EvalFunc_ACTHasKit(AI_Node* node);
AI_Node* AI_EvalFunc_ACTActionDurationGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTItemDurationGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTActionSetWithTransition(AI_Node* node);
AI_Node* AI_EvalFunc_ACTItemCountGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTKitActionsRemove(AI_Node* node);
AI_Node* AI_EvalFunc_ACTKitCopy(AI_Node* node);

AI_Node* AI_EvalFunc_ACTSecondaryActionGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTSecondaryActionSet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTIsSecondaryActionFree(AI_Node* node);
AI_Node* AI_EvalFunc_ACTSecondaryItemGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTSecondaryActionEnd(AI_Node* node);
AI_Node* AI_EvalFunc_ACTSecondaryActionFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTSecondaryActionFlagsTest(AI_Node* node);
AI_Node* AI_EvalFunc_ACTSecondaryActionValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_ACTSecondaryActionValueTest(AI_Node* node);
