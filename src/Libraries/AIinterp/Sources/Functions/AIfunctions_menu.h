#pragma once
// Script-menu functions 16100-16231 and 16311: building menus out of items,
// actions, conditions, fades and visuals, opening and closing them, moving
// the focus, message boxes, list and grid menus, and the packed options.
// They forward to the script menu manager by slot; a slot that names no
// element of the table (or of the menu kind) a function needs does nothing.
// Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ direct bodies
// The owner's menus, items, conditions and actions go; nothing without an object.
void AI_EvalFunc_SEQPurge_C(OBJ_tdst_GameObject* o);
// True when a menu is open on top of the stack.
int32_t AI_EvalFunc_SEQIsAnyActive_C();
// A menu owned by the object, its name handed to the front end; its slot.
int32_t AI_EvalFunc_SEQSlotCreateA_C(OBJ_tdst_GameObject* o, const char* text);
// A button condition (a, b) and a stick condition (a, b, c) owned by the object.
int32_t AI_EvalFunc_SEQSlotCreateB_C(OBJ_tdst_GameObject* o, int32_t a, int32_t b);
int32_t AI_EvalFunc_SEQSlotCreateC_C(OBJ_tdst_GameObject* o, int32_t a, int32_t b, int32_t c);

void AI_EvalFunc_SEQLinkAdd_C(int32_t menu, int32_t item, int32_t list, int32_t is_default);
void AI_EvalFunc_SEQLinkAddC_C(int32_t menu, int32_t action);
void AI_EvalFunc_SEQLinkAddSub_C(int32_t menu, int32_t fade, int32_t transition);
void AI_EvalFunc_SEQElemLinkC_C(int32_t item, int32_t action);
void AI_EvalFunc_SEQElemLinkC2_C(int32_t item, int32_t fade, int32_t state);
void AI_EvalFunc_SEQElemSetE_C(int32_t item, int32_t visual);
void AI_EvalFunc_SEQElemCall_C(int32_t list, int32_t action);
void AI_EvalFunc_SEQElemLinkB_C(int32_t action, int32_t condition);
void AI_EvalFunc_SEQVisualEffectAdd_C(OBJ_tdst_GameObject* owner, int32_t visual, const char* name, int32_t a,
                                      int32_t b, int32_t c, int32_t d, int32_t e, const MATH_tdst_Vector* p,
                                      const MATH_tdst_Vector* q);
// o holds a text reference: file key and entry index, in its first two words.
void AI_EvalFunc_SEQVisualKeyframeAdd_C(OBJ_tdst_GameObject* owner, int32_t visual, const MATH_tdst_Vector* o,
                                        int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                        const MATH_tdst_Vector* p, const MATH_tdst_Vector* q);
// 1 when the visual took the effect id, else 0.
int32_t AI_EvalFunc_SEQVisualObjectAdd_C(int32_t visual, int32_t id);
void AI_EvalFunc_SEQItemCall_C(int32_t visual, int32_t index, const char* text);
void AI_EvalFunc_SEQStart_C(int32_t menu, int32_t a, int32_t b);
// 1 when a menu was closed, else 0.
int32_t AI_EvalFunc_SEQClose_C(int32_t menu, int32_t x);
void AI_EvalFunc_SEQLinkSet_C(int32_t menu, int32_t item);
void AI_EvalFunc_SEQElemEnable_C(int32_t item, int32_t on);
// An empty text adds the pending text (taken over; the next append starts anew).
void AI_EvalFunc_SEQListEntryAdd_C(int32_t menu, const char* text);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_SEQPurgeOwner(AI_Node* node);
AI_Node* AI_EvalFunc_SEQMenuOpenIs(AI_Node* node);
AI_Node* AI_EvalFunc_SEQMenuCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQItemCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQVisualCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQTopMenuStateGet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQActionListCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQFocusActionCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQCloseActionCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQOpenActionCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQMessageActionCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQSoundActionCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQAnswerActionCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQFadeCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQStart(AI_Node* node);
AI_Node* AI_EvalFunc_SEQClose(AI_Node* node);
AI_Node* AI_EvalFunc_SEQLinkAdd(AI_Node* node);
AI_Node* AI_EvalFunc_SEQLinkAddC(AI_Node* node);
AI_Node* AI_EvalFunc_SEQLinkAddSub(AI_Node* node);
AI_Node* AI_EvalFunc_SEQElemLinkC(AI_Node* node);
AI_Node* AI_EvalFunc_SEQElemLinkC2(AI_Node* node);
AI_Node* AI_EvalFunc_SEQElemSetE(AI_Node* node);
AI_Node* AI_EvalFunc_SEQElemSetAltVisual(AI_Node* node);
AI_Node* AI_EvalFunc_SEQElemCall(AI_Node* node);
AI_Node* AI_EvalFunc_SEQElemLinkB(AI_Node* node);
AI_Node* AI_EvalFunc_SEQConditionCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQTriggerCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQVisualEffectAdd(AI_Node* node);
AI_Node* AI_EvalFunc_SEQVisualKeyframeAdd(AI_Node* node);
AI_Node* AI_EvalFunc_SEQVisualObjectAdd(AI_Node* node);
AI_Node* AI_EvalFunc_SEQItemCall(AI_Node* node);
AI_Node* AI_EvalFunc_SEQVisualEffectParamsSet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQConditionCreateB(AI_Node* node);
AI_Node* AI_EvalFunc_SEQFocusedItemGet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQItemStateSet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQLinkSet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQElemEnable(AI_Node* node);
AI_Node* AI_EvalFunc_SEQMessageBoxMenuSet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQMessageBoxOpen(AI_Node* node);
AI_Node* AI_EvalFunc_SEQMessageBoxClose(AI_Node* node);
AI_Node* AI_EvalFunc_SEQMessageBoxAnswerGet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQListCountGet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQListEntryRemove(AI_Node* node);
AI_Node* AI_EvalFunc_SEQListRefresh(AI_Node* node);
AI_Node* AI_EvalFunc_SEQListSelectedRowGet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQListSelectedGet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQGridMenuCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQListMenuCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQGridCellSet(AI_Node* node);
AI_Node* AI_EvalFunc_SEQListEntryAdd(AI_Node* node);
AI_Node* AI_EvalFunc_SEQCallActionCreate(AI_Node* node);
AI_Node* AI_EvalFunc_SEQListReset(AI_Node* node);
AI_Node* AI_EvalFunc_SEQListSelectedTextGet(AI_Node* node);
AI_Node* AI_EvalFunc_GAMEOptionFlagsGet(AI_Node* node);
