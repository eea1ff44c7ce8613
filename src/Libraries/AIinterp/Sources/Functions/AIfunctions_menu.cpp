// The script-menu functions: creating and linking menu elements, opening and
// closing menus, focus, message boxes, list and grid menus.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"

#include <cstring>

#include "Interim/MenuHooks.h"
#include "Menus/FrontEnd/PCScriptBridge.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using aiargs::TakeAddress;
using aiargs::TakeTarget;
using aiargs::TakeVector;

namespace {

uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// The creating object of a table handler: the target, reset with its pair.
uint32_t TakeOwner() { return Word(TakeTarget()); }

ScriptMenu* Menu(int32_t slot) { return ScriptMenuManager_GetMenu(slot); }
ScriptMenuItem* Item(int32_t slot) { return ScriptMenuManager_GetItem(slot); }

ScriptMenu* MenuOfKind(int32_t slot, int32_t kind) {
    ScriptMenu* m = Menu(slot);
    return m && ScriptMenu_GetKind(m) == kind ? m : nullptr;
}

// Item -1 stands for the menu's focus item.
ScriptMenuItem* ItemOf(ScriptMenu* m, int32_t item) { return item == -1 ? ScriptMenu_GetFocusedItem(m) : Item(item); }

bool BoxType(int32_t type) { return type >= 0 && type < ScriptMenu_C_BoxTypes; }

// A text reference held in the first two words of a value.
void TextRef(const MATH_tdst_Vector* v, uint32_t* key, uint32_t* index) {
    uint32_t w[2];
    std::memcpy(w, v, sizeof w);
    *key = w[0];
    *index = w[1];
}

AI_Node* PushSlot(AI_Node* node, int32_t slot) {
    AI_PushInt(slot);
    return node + 1;
}

}  // namespace

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_SEQPurge_C(OBJ_tdst_GameObject* o) {
    // Owner 0 would purge every owner's elements.
    if (o) ScriptMenuManager_PurgeOwner(Word(o));
}

int32_t AI_EvalFunc_SEQIsAnyActive_C() { return ScriptMenuManager_GetTopMenu() ? 1 : 0; }

int32_t AI_EvalFunc_SEQSlotCreateA_C(OBJ_tdst_GameObject* o, const char* text) {
    const int32_t slot = ScriptMenuManager_CreateMenu(Word(o));
    PCMenu_ClassifyScriptText(text, slot);
    return slot;
}

int32_t AI_EvalFunc_SEQSlotCreateB_C(OBJ_tdst_GameObject* o, int32_t a, int32_t b) {
    return ScriptMenuManager_CreateButtonPressedCondition(Word(o), a, b);
}

int32_t AI_EvalFunc_SEQSlotCreateC_C(OBJ_tdst_GameObject* o, int32_t a, int32_t b, int32_t c) {
    return ScriptMenuManager_CreateStickCondition(Word(o), a, b, c);
}

void AI_EvalFunc_SEQLinkAdd_C(int32_t menu, int32_t item, int32_t list, int32_t is_default) {
    ScriptMenu* m = Menu(menu);
    if (m && Item(item)) ScriptMenu_AddItem(m, item, list, is_default);
}

void AI_EvalFunc_SEQLinkAddC_C(int32_t menu, int32_t action) {
    ScriptMenu* m = Menu(menu);
    if (m && ScriptMenuManager_GetAction(action)) ScriptMenu_AddAction(m, action);
}

void AI_EvalFunc_SEQLinkAddSub_C(int32_t menu, int32_t fade, int32_t transition) {
    ScriptMenu* m = Menu(menu);
    if (m && ScriptMenuManager_GetFade(fade) && transition >= 0 && transition < 4) {
        ScriptMenu_AddFade(m, fade, transition);
    }
}

void AI_EvalFunc_SEQElemLinkC_C(int32_t item, int32_t action) {
    ScriptMenuItem* i = Item(item);
    if (i && ScriptMenuManager_GetAction(action)) ScriptMenuItem_AddAction(i, action);
}

void AI_EvalFunc_SEQElemLinkC2_C(int32_t item, int32_t fade, int32_t state) {
    ScriptMenuItem* i = Item(item);
    if (i && ScriptMenuManager_GetFade(fade) && state >= 0 && state < 8) ScriptMenuItem_AddFade(i, fade, state);
}

void AI_EvalFunc_SEQElemSetE_C(int32_t item, int32_t visual) {
    ScriptMenuItem* i = Item(item);
    if (i && ScriptMenuManager_GetVisual(visual)) ScriptMenuItem_SetVisual(i, visual);
}

void AI_EvalFunc_SEQElemCall_C(int32_t list, int32_t action) {
    ScriptMenuAction* l = ScriptMenuManager_GetAction(list);
    if (l && ScriptMenuManager_GetAction(action)) ScriptMenuAction_Add(l, action);
}

void AI_EvalFunc_SEQElemLinkB_C(int32_t action, int32_t condition) {
    ScriptMenuAction* a = ScriptMenuManager_GetAction(action);
    if (a && ScriptMenuManager_GetCondition(condition)) ScriptMenuAction_AddCondition(a, condition);
}

void AI_EvalFunc_SEQVisualEffectAdd_C(OBJ_tdst_GameObject* owner, int32_t visual, const char* name, int32_t a,
                                      int32_t b, int32_t c, int32_t d, int32_t e, const MATH_tdst_Vector* p,
                                      const MATH_tdst_Vector* q) {
    ScriptMenuVisual* v = ScriptMenuManager_GetVisual(visual);
    if (!v) return;
    ScriptMenuVisual_AddTextElement(v, Word(owner), name, a, b, static_cast<uint32_t>(c), static_cast<uint32_t>(d),
                                    static_cast<uint32_t>(e), p, q);
}

void AI_EvalFunc_SEQVisualKeyframeAdd_C(OBJ_tdst_GameObject* owner, int32_t visual, const MATH_tdst_Vector* o,
                                        int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                        const MATH_tdst_Vector* p, const MATH_tdst_Vector* q) {
    ScriptMenuVisual* v = ScriptMenuManager_GetVisual(visual);
    if (!v) return;
    uint32_t key, index;
    TextRef(o, &key, &index);
    ScriptMenuVisual_AddTextRefElement(v, Word(owner), key, index, a, b, static_cast<uint32_t>(c),
                                       static_cast<uint32_t>(d), static_cast<uint32_t>(e), p, q);
}

int32_t AI_EvalFunc_SEQVisualObjectAdd_C(int32_t visual, int32_t id) {
    ScriptMenuVisual* v = ScriptMenuManager_GetVisual(visual);
    // Effect ids are 16-bit: a wider one would name another effect.
    if (!v || id < 0 || id > 0xFFFF) return 0;
    ScriptMenuVisual_AddEffectId(v, static_cast<uint16_t>(id));
    return 1;
}

void AI_EvalFunc_SEQItemCall_C(int32_t visual, int32_t index, const char* text) {
    ScriptMenuVisual* v = ScriptMenuManager_GetVisual(visual);
    if (v && index >= 0 && index < ScriptMenuVisual_GetElementCount(v)) ScriptMenuVisual_SetElementText(v, index, text);
}

void AI_EvalFunc_SEQStart_C(int32_t menu, int32_t a, int32_t b) {
    ScriptMenu* m = Menu(menu);
    if (!m) return;
    if (!ScriptMenu_IsOpen(m)) ScriptMenu_Open(m, a, b, nullptr);
    PCMenu_ShowScriptMenu(menu);
}

int32_t AI_EvalFunc_SEQClose_C(int32_t menu, int32_t x) {
    ScriptMenu* m = menu == -1 ? ScriptMenuManager_GetTopMenu() : Menu(menu);
    if (!m || !ScriptMenu_IsActive(m, false)) return 0;
    ScriptMenu_Close(m, x, nullptr, 1);
    return 1;
}

void AI_EvalFunc_SEQLinkSet_C(int32_t menu, int32_t item) {
    ScriptMenu* m = Menu(menu);
    if (!m) return;
    if (ScriptMenuItem* i = ItemOf(m, item)) ScriptMenu_SetFocus(m, i);
}

void AI_EvalFunc_SEQElemEnable_C(int32_t item, int32_t on) {
    ScriptMenuItem* i = Item(item);
    if (!i) return;
    // Scripts drive the highlight directly: no focus fades.
    if (on) {
        ScriptMenuItem_Focus(i, 1);
    } else {
        ScriptMenuItem_Unfocus(i, 1);
    }
}

void AI_EvalFunc_SEQListEntryAdd_C(int32_t menu, const char* text) {
    ScriptMenu* m = MenuOfKind(menu, ScriptMenu_C_List);
    if (!m) return;
    if (text && *text) {
        ScriptListMenu_AddEntry(m, text);
        return;
    }
    // The list takes the pending text; nothing appended yet is the empty text.
    char* pending = AI_PendingTextTake();
    ScriptListMenu_AddEntry(m, pending ? pending : "");
    delete[] pending;
}

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_SEQPurgeOwner(AI_Node* node) {
    AI_EvalFunc_SEQPurge_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQMenuOpenIs(AI_Node* node) { return PushSlot(node, AI_EvalFunc_SEQIsAnyActive_C()); }

AI_Node* AI_EvalFunc_SEQTopMenuStateGet(AI_Node* node) {
    const ScriptMenu* top = ScriptMenuManager_GetTopMenu();
    return PushSlot(node, top ? ScriptMenu_GetState(top) : -1);
}

AI_Node* AI_EvalFunc_SEQMenuCreate(AI_Node* node) {
    const char* name = AI_TakeString();
    return PushSlot(node, AI_EvalFunc_SEQSlotCreateA_C(TakeTarget(), name));
}

AI_Node* AI_EvalFunc_SEQItemCreate(AI_Node* node) {
    AI_TakeString();
    return PushSlot(node, ScriptMenuManager_CreateItem(TakeOwner()));
}

AI_Node* AI_EvalFunc_SEQVisualCreate(AI_Node* node) {
    AI_TakeString();
    return PushSlot(node, ScriptMenuManager_CreateVisual(TakeOwner()));
}

AI_Node* AI_EvalFunc_SEQActionListCreate(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    const bool ok = ScriptMenuManager_GetAction(a) && ScriptMenuManager_GetAction(b);
    return PushSlot(node, ok ? ScriptMenuManager_CreateActionList(owner, a, b) : -1);
}

AI_Node* AI_EvalFunc_SEQFocusActionCreate(AI_Node* node) {
    const int32_t item = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Item(item) ? ScriptMenuManager_CreateFocusAction(owner, item) : -1);
}

AI_Node* AI_EvalFunc_SEQCloseActionCreate(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t next = AI_TakeInt();
    const int32_t chain = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    const bool ok = next == -1 || Menu(next);
    return PushSlot(node, ok ? ScriptMenuManager_CreateCloseMenuAction(owner, chain, next, value) : -1);
}

AI_Node* AI_EvalFunc_SEQOpenActionCreate(AI_Node* node) {
    const int32_t mode = AI_TakeInt();
    const int32_t reset_focus = AI_TakeInt();
    const int32_t menu = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Menu(menu) ? ScriptMenuManager_CreateOpenMenuAction(owner, menu, reset_focus, mode) : -1);
}

AI_Node* AI_EvalFunc_SEQMessageActionCreate(AI_Node* node) {
    const auto* message = static_cast<const AI_Message*>(TakeAddress());
    AI_TakeString();
    return PushSlot(node, ScriptMenuManager_CreateSendMessageAction(TakeOwner(), message));
}

AI_Node* AI_EvalFunc_SEQSoundActionCreate(AI_Node* node) {
    const uint32_t event = aiargs::TakeWord();
    const int32_t family = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, ScriptMenuManager_CreatePlaySoundAction(owner, family, RUXA_IsSoundOn() ? event : 0));
}

AI_Node* AI_EvalFunc_SEQAnswerActionCreate(AI_Node* node) {
    const int32_t answer = AI_TakeInt();
    AI_TakeString();
    return PushSlot(node, ScriptMenuManager_CreateSetAnswerAction(TakeOwner(), answer));
}

AI_Node* AI_EvalFunc_SEQCallActionCreate(AI_Node* node) {
    AI_TakeString();
    return PushSlot(node, ScriptMenuManager_CreateNavigateAction(TakeOwner()));
}

AI_Node* AI_EvalFunc_SEQConditionCreate(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    return PushSlot(node, AI_EvalFunc_SEQSlotCreateB_C(TakeTarget(), a, b));
}

AI_Node* AI_EvalFunc_SEQConditionCreateB(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    return PushSlot(node, ScriptMenuManager_CreateButtonReleasedCondition(TakeOwner(), a, b));
}

AI_Node* AI_EvalFunc_SEQTriggerCreate(AI_Node* node) {
    const int32_t c = AI_TakeInt();
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    return PushSlot(node, AI_EvalFunc_SEQSlotCreateC_C(TakeTarget(), a, b, c));
}

AI_Node* AI_EvalFunc_SEQFadeCreate(AI_Node* node) {
    const float end_time = AI_TakeFloat();
    const float delay = AI_TakeFloat();
    const float duration = AI_TakeFloat();
    const int32_t end = AI_TakeInt();
    const int32_t start = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    AI_TakeString();
    return PushSlot(node, ScriptMenuManager_CreateFade(TakeOwner(), kind, start, end, duration, delay, end_time));
}

AI_Node* AI_EvalFunc_SEQStart(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    AI_EvalFunc_SEQStart_C(AI_TakeInt(), a, b);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQClose(AI_Node* node) {
    const int32_t x = AI_TakeInt();
    AI_EvalFunc_SEQClose_C(AI_TakeInt(), x);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQLinkAdd(AI_Node* node) {
    const int32_t x = AI_TakeInt();
    const int32_t list = AI_TakeInt();
    const int32_t item = AI_TakeInt();
    AI_EvalFunc_SEQLinkAdd_C(AI_TakeInt(), item, list, x);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQLinkAddC(AI_Node* node) {
    const int32_t action = AI_TakeInt();
    AI_EvalFunc_SEQLinkAddC_C(AI_TakeInt(), action);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQLinkAddSub(AI_Node* node) {
    const int32_t state = AI_TakeInt();
    const int32_t fade = AI_TakeInt();
    AI_EvalFunc_SEQLinkAddSub_C(AI_TakeInt(), fade, state);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQElemLinkC(AI_Node* node) {
    const int32_t action = AI_TakeInt();
    AI_EvalFunc_SEQElemLinkC_C(AI_TakeInt(), action);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQElemLinkC2(AI_Node* node) {
    const int32_t state = AI_TakeInt();
    const int32_t fade = AI_TakeInt();
    AI_EvalFunc_SEQElemLinkC2_C(AI_TakeInt(), fade, state);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQElemSetE(AI_Node* node) {
    const int32_t visual = AI_TakeInt();
    AI_EvalFunc_SEQElemSetE_C(AI_TakeInt(), visual);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQElemSetAltVisual(AI_Node* node) {
    const int32_t visual = AI_TakeInt();
    ScriptMenuItem* i = Item(AI_TakeInt());
    if (i && ScriptMenuManager_GetVisual(visual)) ScriptMenuItem_SetSecondVisual(i, visual);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQElemCall(AI_Node* node) {
    const int32_t action = AI_TakeInt();
    AI_EvalFunc_SEQElemCall_C(AI_TakeInt(), action);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQElemLinkB(AI_Node* node) {
    const int32_t condition = AI_TakeInt();
    AI_EvalFunc_SEQElemLinkB_C(AI_TakeInt(), condition);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQVisualEffectAdd(AI_Node* node) {
    const MATH_tdst_Vector q = TakeVector();
    const MATH_tdst_Vector p = TakeVector();
    const int32_t e = AI_TakeInt();
    const int32_t d = AI_TakeInt();
    const int32_t c = AI_TakeInt();
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    const char* name = AI_TakeString();
    const int32_t visual = AI_TakeInt();
    AI_EvalFunc_SEQVisualEffectAdd_C(TakeTarget(), visual, name, a, b, c, d, e, &p, &q);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQVisualKeyframeAdd(AI_Node* node) {
    const MATH_tdst_Vector q = TakeVector();
    const MATH_tdst_Vector p = TakeVector();
    const int32_t e = AI_TakeInt();
    const int32_t d = AI_TakeInt();
    const int32_t c = AI_TakeInt();
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    const MATH_tdst_Vector o = TakeVector();
    const int32_t visual = AI_TakeInt();
    AI_EvalFunc_SEQVisualKeyframeAdd_C(TakeTarget(), visual, &o, a, b, c, d, e, &p, &q);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQVisualObjectAdd(AI_Node* node) {
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_SEQVisualObjectAdd_C(AI_TakeInt(), id);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQItemCall(AI_Node* node) {
    const char* text = AI_TakeString();
    const int32_t index = AI_TakeInt();
    AI_EvalFunc_SEQItemCall_C(AI_TakeInt(), index, text);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQVisualEffectParamsSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    const ScriptMenuItem* i = Item(AI_TakeInt());
    if (ScriptMenuVisual* visual = i ? ScriptMenuItem_GetVisual(i) : nullptr) {
        uint32_t key, index;
        TextRef(&v, &key, &index);
        ScriptMenuVisual_SetLastTextRef(visual, key, index);
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQFocusedItemGet(AI_Node* node) {
    const int32_t menu = AI_TakeInt();
    return PushSlot(node, Menu(menu) ? ScriptMenuManager_GetFocusedItemSlot(menu) : 0);
}

AI_Node* AI_EvalFunc_SEQItemStateSet(AI_Node* node) {
    const auto colour = static_cast<uint32_t>(AI_TakeInt());
    const int32_t item = AI_TakeInt();
    if (ScriptMenu* m = Menu(AI_TakeInt())) {
        if (ScriptMenuItem* i = ItemOf(m, item)) ScriptMenuItem_SetColour(i, colour);
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQLinkSet(AI_Node* node) {
    const int32_t item = AI_TakeInt();
    AI_EvalFunc_SEQLinkSet_C(AI_TakeInt(), item);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQElemEnable(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    AI_EvalFunc_SEQElemEnable_C(AI_TakeInt(), on);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQMessageBoxMenuSet(AI_Node* node) {
    const int32_t menu = AI_TakeInt();
    const int32_t type = AI_TakeInt();
    if (BoxType(type) && Menu(menu)) ScriptMenuManager_SetMessageBoxMenu(type, menu);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQMessageBoxOpen(AI_Node* node) {
    const char* choice3 = AI_TakeString();
    const char* choice2 = AI_TakeString();
    const char* choice1 = AI_TakeString();
    const int32_t x = AI_TakeInt();
    const int32_t type = AI_TakeInt();
    const char* message = AI_TakeString();
    if (!BoxType(type)) return PushSlot(node, 0);
    return PushSlot(node, ScriptMenuManager_OpenMessageBox(message, type, x, choice1, choice2, choice3));
}

AI_Node* AI_EvalFunc_SEQMessageBoxClose(AI_Node* node) {
    return PushSlot(node, ScriptMenuManager_CloseMessageBox(AI_TakeInt()));
}

AI_Node* AI_EvalFunc_SEQMessageBoxAnswerGet(AI_Node* node) {
    AI_TakeInt();
    return PushSlot(node, ScriptMenuManager_GetMessageBoxAnswer());
}

AI_Node* AI_EvalFunc_SEQGridMenuCreate(AI_Node* node) {
    const int32_t rows = AI_TakeInt();
    const int32_t columns = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    // A negative size would make a cell table of negative size.
    if (rows < 0 || columns < 0) return PushSlot(node, -1);
    return PushSlot(node, ScriptMenuManager_CreateGridMenu(owner, rows, columns));
}

AI_Node* AI_EvalFunc_SEQListMenuCreate(AI_Node* node) {
    AI_TakeString();
    return PushSlot(node, ScriptMenuManager_CreateListMenu(TakeOwner()));
}

AI_Node* AI_EvalFunc_SEQGridCellSet(AI_Node* node) {
    const int32_t row = AI_TakeInt();
    const int32_t column = AI_TakeInt();
    const int32_t x = AI_TakeInt();
    const int32_t item = AI_TakeInt();
    ScriptMenu* m = MenuOfKind(AI_TakeInt(), ScriptMenu_C_Grid);
    if (m && Item(item)) ScriptGridMenu_SetCell(m, item, x, column, row);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQListEntryAdd(AI_Node* node) {
    const char* text = AI_TakeString();
    AI_EvalFunc_SEQListEntryAdd_C(AI_TakeInt(), text);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQListEntryRemove(AI_Node* node) {
    const char* text = AI_TakeString();
    if (ScriptMenu* m = MenuOfKind(AI_TakeInt(), ScriptMenu_C_List)) ScriptListMenu_RemoveEntry(m, text);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQListCountGet(AI_Node* node) {
    const ScriptMenu* m = MenuOfKind(AI_TakeInt(), ScriptMenu_C_List);
    return PushSlot(node, m ? ScriptListMenu_GetCount(m) : 0);
}

AI_Node* AI_EvalFunc_SEQListSelectedGet(AI_Node* node) {
    const ScriptMenu* m = MenuOfKind(AI_TakeInt(), ScriptMenu_C_List);
    return PushSlot(node, m ? ScriptListMenu_GetSelectedIndex(m) : 0);
}

AI_Node* AI_EvalFunc_SEQListSelectedRowGet(AI_Node* node) {
    const ScriptMenu* m = MenuOfKind(AI_TakeInt(), ScriptMenu_C_List);
    return PushSlot(node, m ? ScriptListMenu_GetTopIndex(m) : 0);
}

AI_Node* AI_EvalFunc_SEQListSelectedTextGet(AI_Node* node) {
    const ScriptMenu* m = MenuOfKind(AI_TakeInt(), ScriptMenu_C_List);
    const char* text = m ? ScriptListMenu_GetSelectedText(m) : nullptr;
    AI_PushWord(plat::ToEngineAddress(text), AI_C_TypeIndex_String);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQListRefresh(AI_Node* node) {
    if (ScriptMenu* m = MenuOfKind(AI_TakeInt(), ScriptMenu_C_List)) ScriptListMenu_RefreshRows(m);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQListReset(AI_Node* node) {
    if (ScriptMenu* m = MenuOfKind(AI_TakeInt(), ScriptMenu_C_List)) ScriptListMenu_Clear(m);
    return node + 1;
}

AI_Node* AI_EvalFunc_GAMEOptionFlagsGet(AI_Node* node) { return PushSlot(node, AI_EvalFunc_GAMEOptionFlagsGet_C()); }
