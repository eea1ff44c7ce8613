// The script-menu functions: creating and linking menu elements, opening and
// closing menus, focus, message boxes, list and grid menus.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"

#include <cstring>

#include "Menus/FrontEnd/PCScriptBridge.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using aiargs::TakeAddress;
using aiargs::TakeTarget;
using aiargs::TakeVector;

namespace {

// Objects are known to the menu manager by this 32-bit engine address, not by pointer. The same
// conversion serves creating and purging, so an owner's elements are found again under the word
// they were made with.
uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// The creating object of a table handler: the target, reset with its pair.
uint32_t TakeOwner() { return Word(TakeTarget()); }

// Absent before engine start and after engine close: then nothing is made.
ScriptMenuManager* Mgr() { return g_pScriptMenuManager; }

// These lookups turn a script's slot number into an element and give null while there is no
// manager. The number itself is not range-checked here; it goes to the manager as it came, and
// callers test the result before using it.
ScriptMenu* Menu(int32_t slot) { return Mgr() ? Mgr()->GetMenu(slot) : nullptr; }
ScriptMenuItem* Item(int32_t slot) { return Mgr() ? Mgr()->GetItem(slot) : nullptr; }
ScriptMenuAction* Action(int32_t slot) { return Mgr() ? Mgr()->GetAction(slot) : nullptr; }
ScriptMenuFade* Fade(int32_t slot) { return Mgr() ? Mgr()->GetFade(slot) : nullptr; }
ScriptMenuVisual* Visual(int32_t slot) { return Mgr() ? Mgr()->GetVisual(slot) : nullptr; }
ScriptMenu* TopMenu() { return Mgr() ? Mgr()->GetTopMenu() : nullptr; }

// The kind is tested before the downcast, so a slot that holds a plain or grid menu gives null and
// the list functions leave it alone. Without the test the cast would treat another class as a
// list.
ScriptListMenu* ListMenu(int32_t slot) {
    ScriptMenu* m = Menu(slot);
    return m && m->GetKind() == ScriptMenu::kList ? static_cast<ScriptListMenu*>(m) : nullptr;
}
// Same rule as ListMenu: a menu of another kind counts as no menu.
ScriptGridMenu* GridMenu(int32_t slot) {
    ScriptMenu* m = Menu(slot);
    return m && m->GetKind() == ScriptMenu::kGrid ? static_cast<ScriptGridMenu*>(m) : nullptr;
}

// Item -1 stands for the menu's focus item.
ScriptMenuItem* ItemOf(ScriptMenu* m, int32_t item) { return item == -1 ? m->m_FocusedItem : Item(item); }

// Runs a factory when the manager exists; -1 otherwise.
template <typename F>
int32_t Make(F f) {
    // The callable runs at once, before Make returns, which is why callers may capture their
    // locals by reference. The -1 is what the script receives in place of a slot number.
    return Mgr() ? f(*Mgr()) : -1;
}

// Accepts 0 up to kBoxTypes - 1. Handlers that pass a box type to the manager check it here first.
bool BoxType(int32_t type) { return type >= 0 && type < ScriptMenuManager::kBoxTypes; }

// A text reference held in the first two words of a value.
void TextRef(const MATH_tdst_Vector* v, uint32_t* key, uint32_t* index) {
    // The bits are copied as they stand, with no conversion from float. If the first two words
    // hold the integers 5 and 2, key becomes 5 and index 2, whatever numbers those bits would
    // spell as floats.
    uint32_t w[2];
    std::memcpy(w, v, sizeof w);
    *key = w[0];
    *index = w[1];
}

// Pushes one integer result and steps past the current node. Despite the name it also serves for
// counts, states and yes/no answers.
AI_Node* PushSlot(AI_Node* node, int32_t slot) {
    AI_PushInt(slot);
    return node + 1;
}

}  // namespace

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_SEQPurge_C(OBJ_tdst_GameObject* o) {
    // Owner 0 would purge every owner's elements.
    if (o && Mgr()) Mgr()->PurgeOwner(Word(o));
}

int32_t AI_EvalFunc_SEQIsAnyActive_C() { return TopMenu() ? 1 : 0; }

// The text does not go to the manager: it is given to the front end together with the new slot, so
// the menu has to be created first. A failed creation returns the negative slot and the front end
// is not told.
int32_t AI_EvalFunc_SEQSlotCreateA_C(OBJ_tdst_GameObject* o, const char* text) {
    const int32_t slot = Make([o](ScriptMenuManager& m) { return m.CreateMenu(Word(o)); });
    if (slot >= 0) PCMenu_ClassifyScriptText(text, slot);
    return slot;
}

int32_t AI_EvalFunc_SEQSlotCreateB_C(OBJ_tdst_GameObject* o, int32_t a, int32_t b) {
    return Make([&](ScriptMenuManager& m) { return m.CreateButtonPressedCondition(Word(o), a, b); });
}

int32_t AI_EvalFunc_SEQSlotCreateC_C(OBJ_tdst_GameObject* o, int32_t a, int32_t b, int32_t c) {
    return Make([&](ScriptMenuManager& m) { return m.CreateStickCondition(Word(o), a, b, c); });
}

// Only the menu is tested here. AddItem receives whatever the item lookup gives, null included,
// and any non-zero is_default counts as true.
void AI_EvalFunc_SEQLinkAdd_C(int32_t menu, int32_t item, int32_t list, int32_t is_default) {
    ScriptMenu* m = Menu(menu);
    if (m) m->AddItem(Item(item), list, is_default != 0);
}

// Both slots must resolve; if either is empty nothing is linked.
void AI_EvalFunc_SEQLinkAddC_C(int32_t menu, int32_t action) {
    ScriptMenu* m = Menu(menu);
    if (ScriptMenuAction* a = Action(action); m && a) m->AddAction(a);
}

// As with items, the fade is passed on as looked up, without a test of its own.
void AI_EvalFunc_SEQLinkAddSub_C(int32_t menu, int32_t fade, int32_t transition) {
    if (ScriptMenu* m = Menu(menu)) m->AddFade(Fade(fade), transition);
}

void AI_EvalFunc_SEQElemLinkC_C(int32_t item, int32_t action) {
    ScriptMenuItem* i = Item(item);
    if (ScriptMenuAction* a = Action(action); i && a) i->AddAction(a);
}

void AI_EvalFunc_SEQElemLinkC2_C(int32_t item, int32_t fade, int32_t state) {
    if (ScriptMenuItem* i = Item(item)) i->AddFade(Fade(fade), state);
}

void AI_EvalFunc_SEQElemSetE_C(int32_t item, int32_t visual) {
    ScriptMenuItem* i = Item(item);
    if (ScriptMenuVisual* v = Visual(visual); i && v) i->SetVisual(v);
}

// The receiving list is itself an action and is found through the same lookup as the action put
// into it, so both numbers come from the action slots.
void AI_EvalFunc_SEQElemCall_C(int32_t list, int32_t action) {
    ScriptMenuAction* l = Action(list);
    if (ScriptMenuAction* a = Action(action); l && a) l->Add(a);
}

// Conditions have no lookup helper of their own, so the test for an absent manager is written out
// here.
void AI_EvalFunc_SEQElemLinkB_C(int32_t action, int32_t condition) {
    ScriptMenuAction* a = Action(action);
    ScriptMenuCondition* c = Mgr() ? Mgr()->GetCondition(condition) : nullptr;
    if (a && c) a->AddCondition(c);
}

// The vectors p and q are dereferenced and must not be null. The values c, d and e keep their bits
// when made unsigned, so a script's -1 arrives as 0xFFFFFFFF.
void AI_EvalFunc_SEQVisualEffectAdd_C(OBJ_tdst_GameObject* owner, int32_t visual, const char* name, int32_t a,
                                      int32_t b, int32_t c, int32_t d, int32_t e, const MATH_tdst_Vector* p,
                                      const MATH_tdst_Vector* q) {
    ScriptMenuVisual* v = Visual(visual);
    if (!v) return;
    v->AddTextElement(Word(owner), name, a, b, static_cast<uint32_t>(c), static_cast<uint32_t>(d),
                      static_cast<uint32_t>(e), *p, *q);
}

// Works like SEQVisualEffectAdd_C, except that the text is given by reference: o is not a position
// but carries a key and an index in its first two words.
void AI_EvalFunc_SEQVisualKeyframeAdd_C(OBJ_tdst_GameObject* owner, int32_t visual, const MATH_tdst_Vector* o,
                                        int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                        const MATH_tdst_Vector* p, const MATH_tdst_Vector* q) {
    ScriptMenuVisual* v = Visual(visual);
    if (!v) return;
    uint32_t key, index;
    TextRef(o, &key, &index);
    v->AddTextRefElement(Word(owner), key, index, a, b, static_cast<uint32_t>(c), static_cast<uint32_t>(d),
                         static_cast<uint32_t>(e), *p, *q);
}

// Answers 1 when the id was handed to the visual and 0 when the visual is missing or the id is out
// of range.
int32_t AI_EvalFunc_SEQVisualObjectAdd_C(int32_t visual, int32_t id) {
    ScriptMenuVisual* v = Visual(visual);
    // Effect ids are 16-bit: a wider one would name another effect.
    if (!v || id < 0 || id > 0xFFFF) return 0;
    // The range test above keeps this cast lossless: 65535 passes unchanged, while 65537 would
    // have been cut to 1.
    v->AddEffectId(static_cast<uint16_t>(id));
    return 1;
}

// The index is not checked here; it goes to the visual as given.
void AI_EvalFunc_SEQItemCall_C(int32_t visual, int32_t index, const char* text) {
    if (ScriptMenuVisual* v = Visual(visual)) v->SetElementText(index, text);
}

void AI_EvalFunc_SEQStart_C(int32_t menu, int32_t a, int32_t b) {
    ScriptMenu* m = Menu(menu);
    if (!m) return;
    // A menu that is already open is not opened again, so a repeated start does not apply its new
    // a and b.
    if (!m->IsOpen()) m->Open(a, b, nullptr);
    // Runs on each start of an existing menu, even when the opening above was skipped.
    PCMenu_ShowScriptMenu(menu);
}

// Menu -1 stands for the top menu. The answer is 1 only when Close was really called; a missing or
// inactive menu gives 0.
int32_t AI_EvalFunc_SEQClose_C(int32_t menu, int32_t x) {
    ScriptMenu* m = menu == -1 ? TopMenu() : Menu(menu);
    if (!m || !m->IsActive(false)) return 0;
    m->Close(x, nullptr, 1);
    return 1;
}

// With item -1 the menu's present focus item is focused again; if it has none, nothing happens.
void AI_EvalFunc_SEQLinkSet_C(int32_t menu, int32_t item) {
    ScriptMenu* m = Menu(menu);
    if (!m) return;
    if (ScriptMenuItem* i = ItemOf(m, item)) m->SetFocus(i);
}

// Acts on the item directly, without going through a menu's SetFocus as SEQLinkSet_C does.
void AI_EvalFunc_SEQElemEnable_C(int32_t item, int32_t on) {
    ScriptMenuItem* i = Item(item);
    if (!i) return;
    // Scripts drive the highlight directly: no focus fades.
    if (on) {
        i->Focus(true);
    } else {
        i->Unfocus(true);
    }
}

void AI_EvalFunc_SEQListEntryAdd_C(int32_t menu, const char* text) {
    ScriptListMenu* m = ListMenu(menu);
    if (!m) return;
    // A non-empty text is added as it is and leaves any pending text waiting for a later call.
    if (text && *text) {
        m->AddEntry(text);
        return;
    }
    // The list takes the pending text; nothing appended yet is the empty text.
    char* pending = AI_PendingTextTake();
    // The pending buffer belongs to this function once taken, so it may be freed only after
    // AddEntry has read it. With nothing pending the pointer is null, which delete[] accepts.
    m->AddEntry(pending ? pending : "");
    delete[] pending;
}

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_SEQPurgeOwner(AI_Node* node) {
    AI_EvalFunc_SEQPurge_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQMenuOpenIs(AI_Node* node) { return PushSlot(node, AI_EvalFunc_SEQIsAnyActive_C()); }

// Answers -1 when no menu is on top, since there is no state to read.
AI_Node* AI_EvalFunc_SEQTopMenuStateGet(AI_Node* node) {
    const ScriptMenu* top = TopMenu();
    return PushSlot(node, top ? top->m_State : -1);
}

// Arguments come off the script stack last one first, so handlers take them in the reverse of the
// script's order. Changing the order of the takes would hand values to the wrong parameters.
AI_Node* AI_EvalFunc_SEQMenuCreate(AI_Node* node) {
    const char* name = AI_TakeString();
    return PushSlot(node, AI_EvalFunc_SEQSlotCreateA_C(TakeTarget(), name));
}

AI_Node* AI_EvalFunc_SEQItemCreate(AI_Node* node) {
    // The string is not used, but it must still be taken or it would stay on the stack and shift
    // what later takes read. Other creating handlers drop theirs for the same reason.
    AI_TakeString();
    // Taken outside the lambda because Make skips the lambda when there is no manager, and the
    // target would then not be reset.
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([owner](ScriptMenuManager& m) { return m.CreateItem(owner); }));
}

AI_Node* AI_EvalFunc_SEQVisualCreate(AI_Node* node) {
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([owner](ScriptMenuManager& m) { return m.CreateVisual(owner); }));
}

AI_Node* AI_EvalFunc_SEQActionListCreate(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([&](ScriptMenuManager& m) { return m.CreateActionList(owner, a, b); }));
}

// The item is passed on as a slot number and is not looked up here, unlike in the linking
// functions.
AI_Node* AI_EvalFunc_SEQFocusActionCreate(AI_Node* node) {
    const int32_t item = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([&](ScriptMenuManager& m) { return m.CreateFocusAction(owner, item); }));
}

// The script gives chain, next and value in that order; they are taken backwards and passed to the
// manager in script order.
AI_Node* AI_EvalFunc_SEQCloseActionCreate(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t next = AI_TakeInt();
    const int32_t chain = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([&](ScriptMenuManager& m) { return m.CreateCloseMenuAction(owner, chain, next, value); }));
}

AI_Node* AI_EvalFunc_SEQOpenActionCreate(AI_Node* node) {
    const int32_t mode = AI_TakeInt();
    const int32_t reset_focus = AI_TakeInt();
    const int32_t menu = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node,
                    Make([&](ScriptMenuManager& m) { return m.CreateOpenMenuAction(owner, menu, reset_focus, mode); }));
}

// The message arrives as a bare address and is only given its type here; this handler does not
// read it.
AI_Node* AI_EvalFunc_SEQMessageActionCreate(AI_Node* node) {
    const auto* message = static_cast<const AI_Message*>(TakeAddress());
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([&](ScriptMenuManager& m) { return m.CreateSendMessageAction(owner, message); }));
}

AI_Node* AI_EvalFunc_SEQSoundActionCreate(AI_Node* node) {
    const uint32_t event = aiargs::TakeWord();
    const int32_t family = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    // With sound off the action is still made, with event 0, so the script gets a slot it can link
    // as usual. The check happens at creation, so switching sound on later does not bring this
    // action's event back.
    const uint32_t sound = RUXA_IsSoundOn() ? event : 0;
    return PushSlot(node, Make([&](ScriptMenuManager& m) { return m.CreatePlaySoundAction(owner, family, sound); }));
}

AI_Node* AI_EvalFunc_SEQAnswerActionCreate(AI_Node* node) {
    const int32_t answer = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([&](ScriptMenuManager& m) { return m.CreateSetAnswerAction(owner, answer); }));
}

AI_Node* AI_EvalFunc_SEQCallActionCreate(AI_Node* node) {
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([owner](ScriptMenuManager& m) { return m.CreateNavigateAction(owner); }));
}

// No string is taken here, in contrast to the item, visual and action creators. An added take
// would remove a value that belongs to something else.
AI_Node* AI_EvalFunc_SEQConditionCreate(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    return PushSlot(node, AI_EvalFunc_SEQSlotCreateB_C(TakeTarget(), a, b));
}

// Twin of SEQConditionCreate with the same arguments, but for the release of a button instead of
// the press.
AI_Node* AI_EvalFunc_SEQConditionCreateB(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([&](ScriptMenuManager& m) { return m.CreateButtonReleasedCondition(owner, a, b); }));
}

AI_Node* AI_EvalFunc_SEQTriggerCreate(AI_Node* node) {
    const int32_t c = AI_TakeInt();
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    return PushSlot(node, AI_EvalFunc_SEQSlotCreateC_C(TakeTarget(), a, b, c));
}

// The script's order is kind, start, end, duration, delay, end_time. A call ending in 1.0, 0.5,
// 3.0 therefore gives end_time 3.0 first, then delay 0.5 and duration 1.0.
AI_Node* AI_EvalFunc_SEQFadeCreate(AI_Node* node) {
    const float end_time = AI_TakeFloat();
    const float delay = AI_TakeFloat();
    const float duration = AI_TakeFloat();
    const int32_t end = AI_TakeInt();
    const int32_t start = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([&](ScriptMenuManager& m) {
                        return m.CreateFade(owner, kind, start, end, duration, delay, end_time);
                    }));
}

AI_Node* AI_EvalFunc_SEQStart(AI_Node* node) {
    // Each of these takes needs its own statement, because C++ does not fix the order in which
    // call arguments are evaluated. The last one may sit inside the call, being the only take left
    // there.
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    AI_EvalFunc_SEQStart_C(AI_TakeInt(), a, b);
    return node + 1;
}

// The 0 or 1 from the direct body is dropped: nothing is pushed, so the script gets no answer from
// this call.
AI_Node* AI_EvalFunc_SEQClose(AI_Node* node) {
    const int32_t x = AI_TakeInt();
    AI_EvalFunc_SEQClose_C(AI_TakeInt(), x);
    return node + 1;
}

// The last script argument, x, becomes is_default.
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

// What is called state here arrives as the transition parameter of the direct body.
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
    // Taken before the test so that the stack is cleared even when the visual does not exist.
    ScriptMenuItem* i = Item(AI_TakeInt());
    if (ScriptMenuVisual* v = Visual(visual); i && v) i->SetSecondVisual(v);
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

// The two vectors are local copies, and their addresses hold only until this handler returns.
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
    // The text reference sits where SEQVisualEffectAdd takes its name string; it travels as a
    // vector and is unpacked in the direct body.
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

// The slot names an item, not a visual: the text reference goes to the visual attached to that
// item. An empty slot or an item without a visual changes nothing, but both arguments are taken
// first.
AI_Node* AI_EvalFunc_SEQVisualEffectParamsSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    const ScriptMenuItem* i = Item(AI_TakeInt());
    if (ScriptMenuVisual* visual = i ? i->m_Visual : nullptr) {
        uint32_t key, index;
        TextRef(&v, &key, &index);
        visual->SetLastTextRef(key, index);
    }
    return node + 1;
}

// The menu slot goes to the manager unresolved. Without a manager the answer is 0, not the -1 of
// the creating handlers.
AI_Node* AI_EvalFunc_SEQFocusedItemGet(AI_Node* node) {
    const int32_t menu = AI_TakeInt();
    return PushSlot(node, Mgr() ? Mgr()->GetFocusedItemSlot(menu) : 0);
}

AI_Node* AI_EvalFunc_SEQItemStateSet(AI_Node* node) {
    const auto colour = static_cast<uint32_t>(AI_TakeInt());
    const int32_t item = AI_TakeInt();
    // The menu must exist even when the item is named by its own slot, because ItemOf needs it for
    // item -1. With no such menu the colour is not set.
    if (ScriptMenu* m = Menu(AI_TakeInt())) {
        if (ScriptMenuItem* i = ItemOf(m, item)) i->SetColour(colour);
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
    // A menu that was found also proves that the manager exists, so Mgr() needs no test of its own
    // here.
    if (BoxType(type) && Menu(menu)) Mgr()->SetMessageBoxMenu(type, menu);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQMessageBoxOpen(AI_Node* node) {
    const char* choice3 = AI_TakeString();
    const char* choice2 = AI_TakeString();
    const char* choice1 = AI_TakeString();
    const int32_t x = AI_TakeInt();
    const int32_t type = AI_TakeInt();
    const char* message = AI_TakeString();
    // Refusal comes only after all six arguments have been taken, so the stack is left the same
    // whether a box opens or not. The answer for a refused box is 0.
    if (!BoxType(type) || !Mgr()) return PushSlot(node, 0);
    return PushSlot(node, Mgr()->OpenMessageBox(message, type, x, choice1, choice2, choice3));
}

AI_Node* AI_EvalFunc_SEQMessageBoxClose(AI_Node* node) {
    const int32_t id = AI_TakeInt();
    return PushSlot(node, Mgr() ? Mgr()->CloseMessageBox(id) : 0);
}

AI_Node* AI_EvalFunc_SEQMessageBoxAnswerGet(AI_Node* node) {
    // The number is taken only to clear the stack. The manager is asked for its answer without it,
    // so the result is the same whatever number the script gives.
    AI_TakeInt();
    return PushSlot(node, Mgr() ? Mgr()->GetMessageBoxAnswer() : 0);
}

// The script gives columns before rows, but the manager wants rows first: a script's 4, 3 becomes
// CreateGridMenu(owner, 3, 4). Zero passes the size test; only negative sizes are refused.
AI_Node* AI_EvalFunc_SEQGridMenuCreate(AI_Node* node) {
    const int32_t rows = AI_TakeInt();
    const int32_t columns = AI_TakeInt();
    AI_TakeString();
    // Read before the size test so that the target is reset even when the grid is refused.
    const uint32_t owner = TakeOwner();
    // A negative size would make a cell table of negative size.
    if (rows < 0 || columns < 0) return PushSlot(node, -1);
    return PushSlot(node, Make([&](ScriptMenuManager& m) { return m.CreateGridMenu(owner, rows, columns); }));
}

AI_Node* AI_EvalFunc_SEQListMenuCreate(AI_Node* node) {
    AI_TakeString();
    const uint32_t owner = TakeOwner();
    return PushSlot(node, Make([owner](ScriptMenuManager& m) { return m.CreateListMenu(owner); }));
}

// The script's order is menu, item, x, column, row. SetCell takes the column before the row, the
// reverse of CreateGridMenu. The ranges of both are left to the grid.
AI_Node* AI_EvalFunc_SEQGridCellSet(AI_Node* node) {
    const int32_t row = AI_TakeInt();
    const int32_t column = AI_TakeInt();
    const int32_t x = AI_TakeInt();
    const int32_t item = AI_TakeInt();
    ScriptGridMenu* m = GridMenu(AI_TakeInt());
    if (ScriptMenuItem* i = Item(item); m && i) m->SetCell(i, x != 0, column, row);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQListEntryAdd(AI_Node* node) {
    const char* text = AI_TakeString();
    AI_EvalFunc_SEQListEntryAdd_C(AI_TakeInt(), text);
    return node + 1;
}

// The text is passed on as taken; unlike SEQListEntryAdd, an empty one does not draw on the
// pending text.
AI_Node* AI_EvalFunc_SEQListEntryRemove(AI_Node* node) {
    const char* text = AI_TakeString();
    if (ScriptListMenu* m = ListMenu(AI_TakeInt())) m->RemoveEntry(text);
    return node + 1;
}

// A count of 0 can mean an empty list or a slot that holds no list menu.
AI_Node* AI_EvalFunc_SEQListCountGet(AI_Node* node) {
    const ScriptListMenu* m = ListMenu(AI_TakeInt());
    return PushSlot(node, m ? m->GetCount() : 0);
}

// The answer is also 0 when the slot holds no list menu, so 0 alone does not prove a selection.
AI_Node* AI_EvalFunc_SEQListSelectedGet(AI_Node* node) {
    const ScriptListMenu* m = ListMenu(AI_TakeInt());
    return PushSlot(node, m ? m->GetSelectedIndex() : 0);
}

// Reads the list's top index, not the selected index that SEQListSelectedGet answers.
AI_Node* AI_EvalFunc_SEQListSelectedRowGet(AI_Node* node) {
    const ScriptListMenu* m = ListMenu(AI_TakeInt());
    return PushSlot(node, m ? m->GetTopIndex() : 0);
}

AI_Node* AI_EvalFunc_SEQListSelectedTextGet(AI_Node* node) {
    const ScriptListMenu* m = ListMenu(AI_TakeInt());
    const char* text = m ? m->GetSelectedText() : nullptr;
    // The value must carry the string type, so PushSlot, which pushes an integer, will not do.
    // Only the address is pushed and no copy is made here; without a list menu it is the address
    // of null.
    AI_PushWord(plat::ToEngineAddress(text), AI_C_TypeIndex_String);
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQListRefresh(AI_Node* node) {
    if (ScriptListMenu* m = ListMenu(AI_TakeInt())) m->RefreshRows();
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQListReset(AI_Node* node) {
    if (ScriptListMenu* m = ListMenu(AI_TakeInt())) m->Clear();
    return node + 1;
}

// This one does not go through the menu manager; it pushes what the direct body returns.
AI_Node* AI_EvalFunc_GAMEOptionFlagsGet(AI_Node* node) { return PushSlot(node, AI_EvalFunc_GAMEOptionFlagsGet_C()); }
