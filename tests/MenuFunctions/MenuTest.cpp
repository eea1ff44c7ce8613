// Script-menu functions over the script menu manager: creation and owners,
// slots checked against the tables, opening and closing, focus, message
// boxes, list and grid menus.

#include <functional>
#include <string>

#include "Menus/FrontEnd/PCMenuManager.h"
#include "Menus/FrontEnd/PCScriptBridge.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "PCShell/PCgamesettings.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "VisualFunctions/VisualFixture.h"

namespace menutest {
namespace {

using objtest::kBase;
using objtest::kExt;

// Runs script-menu functions by id, as a script would, and checks the effect on the tables of the
// script menu manager. Arguments are pushed on the interpreter stack in order, the function runs
// on an object, and an int result, if there is one, is popped. New objects come back as slot
// numbers, which the tests turn into pointers through the manager. Stack, manager, front-end
// bridge and pending text are global state, so the fixture sets the menu side up for each test and
// clears it afterwards. Some tests call the compiled entry points directly, which take plain
// arguments in place of the stack.
class Menus : public vistest::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        ScriptMenuManager::Create();
        // The bridge remembers the last menu asked for. The reset makes that -1, which the tests
        // rely on when they check that no page was requested.
        PCMenu_ResetScriptBridge();
        PCMenuManager_Create();
        owner = Make(kBase | kExt);
        other = Make(kBase | kExt);
    }
    void TearDown() override {
        ScriptMenuManager::Destroy();
        PCMenuManager_Destroy();
        PCMenu_ResetScriptBridge();
        // A test may end with appended text that no list entry has used up, as the list test does
        // with "x". It is global, so it would run into the next test's appends.
        AI_PendingTextFree();
        VisualTest::TearDown();
    }

    // Runs the id on the owner and gives its int result.
    int32_t Result(uint32_t id, OBJ_tdst_GameObject* on = nullptr) {
        // A null `on` means the owner, so this helper cannot run an id without an object.
        // ListCount and SelectedText use Call(nullptr, ...) for that.
        Call(on ? on : owner, id);
        // A level of exactly 1 means that the function took all its arguments and pushed one
        // result. A wrong argument count shows here, with the id, and not as an odd value later.
        EXPECT_EQ(AI_gi_StackLevel, 1) << id;
        return PopInt();
    }
    int32_t NewMenu(const char* name = "menu", OBJ_tdst_GameObject* on = nullptr) {
        // The name goes on the stack before any numbers, and the creation functions here that take
        // a name share that order.
        String(name);
        return Result(16102, on);
    }
    int32_t NewItem() {
        String("item");
        return Result(16103);
    }
    int32_t NewVisual() {
        String("visual");
        return Result(16105);
    }
    int32_t NewListMenu() {
        String("list");
        return Result(16221);
    }
    int32_t NewAnswerAction(int32_t answer = 1) {
        String("answer");
        Int(answer);
        return Result(16116);
    }
    void Ints(std::initializer_list<int32_t> values) {
        for (int32_t v : values) Int(v);
    }
    // Calls an id taking ints only and pushing nothing.
    void Do(uint32_t id, std::initializer_list<int32_t> values) {
        Ints(values);
        Call(owner, id);
        // An id that pushes a value must go through Result. Here it would fail this check and
        // leave its value on the stack for the next call.
        EXPECT_EQ(AI_gi_StackLevel, 0) << id;
    }
    static ScriptMenuManager& M() { return *g_pScriptMenuManager; }
    static ScriptMenu* MenuAt(int32_t slot) { return M().GetMenu(slot); }
    // What the tables hold, in a few words per object: a call that must do
    // nothing leaves it as it was.
    static std::string Summary() {
        // The string is only good for comparing before and after within one test, because it holds
        // pointer values. It covers 64 slots of each table, so slot 50 is in view. Texts, colours,
        // and the fade and condition tables themselves are not in it; fades and conditions count
        // only where they are linked to something.
        std::string s;
        auto n = [&s](size_t v) { s += std::to_string(v) + ","; };
        for (int32_t i = 0; i < 64; ++i) {
            if (const ScriptMenu* m = M().GetMenu(i)) {
                s += "m" + std::to_string(i) + ":";
                for (const auto& l : m->m_ItemLists) n(l.size());
                for (const auto& l : m->m_TransitionFades) n(l.size());
                n(m->m_Actions.size());
                // The address stands for the item, so a focus that moves between two items changes
                // the summary even though no list size does.
                n(reinterpret_cast<uintptr_t>(m->m_FocusedItem));
                n(static_cast<size_t>(m->m_State));
            }
            if (const ScriptMenuItem* it = M().GetItem(i)) {
                s += "i" + std::to_string(i) + ":";
                n(it->m_Actions.size());
                for (const auto& l : it->m_StateFades) n(l.size());
                n(reinterpret_cast<uintptr_t>(it->m_Visual));
                n(reinterpret_cast<uintptr_t>(it->m_SecondVisual));
                n(static_cast<size_t>(it->IsHighlighted()));
            }
            if (const ScriptMenuAction* a = M().GetAction(i)) {
                s += "a" + std::to_string(i) + ":";
                n(a->m_SubActions.size());
                n(a->m_Conditions.size());
            }
            if (const ScriptMenuVisual* v = M().GetVisual(i)) {
                s += "v" + std::to_string(i) + ":";
                n(v->m_EffectIds.size());
                n(v->m_Elements.size());
            }
        }
        // Box menus are kept by type and not by slot, so they need their own loop. A refused 16182
        // must leave these pointers alone.
        for (int32_t t = 0; t < ScriptMenuManager::kBoxTypes; ++t) {
            n(reinterpret_cast<uintptr_t>(M().m_BoxMenus[static_cast<size_t>(t)]));
        }
        return s;
    }
    static int32_t ListCount(int32_t menu) {
        Int(menu);
        Call(nullptr, 16214);
        return PopInt();
    }
    static std::string SelectedText(int32_t menu) {
        Int(menu);
        Call(nullptr, 16231);
        const char* s = AI_TakeString();
        // "<null>" keeps a missing selection apart from an entry whose text is empty.
        return s ? s : "<null>";
    }

    OBJ_tdst_GameObject* owner = nullptr;
    // Its objects must outlive a purge of the owner, and the reverse. Tests of ownership need
    // both.
    OBJ_tdst_GameObject* other = nullptr;
};

TEST_F(Menus, CreationGivesSlotsAndPurgeFreesOnlyTheOwners) {
    const int32_t a = NewMenu("pause");
    const int32_t b = NewMenu("options");
    EXPECT_NE(a, b);
    // The front end records each menu's kind (none it knows here).
    EXPECT_EQ(g_pPCMenuManager->m_ScriptMenuKinds.count(b), 1u);
    EXPECT_EQ(g_pPCMenuManager->GetScriptMenuState(b), PCMenu_SK_None);
    const int32_t theirs = NewMenu("theirs", other);
    ASSERT_NE(MenuAt(theirs), nullptr);
    EXPECT_EQ(MenuAt(a)->m_Owner, plat::ToEngineAddress(owner));
    const int32_t item = NewItem();
    // The other object's menu goes on the stack first and the owner's above it, so the purge has
    // to take out the top entry and leave the one below.
    Do(16130, {theirs, 0, 0});
    Do(16130, {a, 0, 0});

    // 16100 purges what the calling object owns: both menus, open or not, and the item.
    Call(owner, 16100);
    EXPECT_EQ(MenuAt(a), nullptr);
    EXPECT_EQ(MenuAt(b), nullptr);
    EXPECT_EQ(M().GetItem(item), nullptr);
    ASSERT_NE(MenuAt(theirs), nullptr);
    // Only the owner's menu left the stack.
    EXPECT_EQ(M().GetTopMenu(), MenuAt(theirs));
    EXPECT_EQ(M().GetStackCount(), 1);
    // Freed slots are reused lowest first.
    EXPECT_EQ(NewMenu(), std::min(a, b));

    // A purge without a target object touches nobody's menus.
    AI_EvalFunc_SEQPurge_C(nullptr);
    // The manager's own PurgeOwner(0) empties everything, so the script function must not hand a
    // null object on as owner 0. This menu would be gone if it did.
    EXPECT_NE(MenuAt(theirs), nullptr);
    AI_EvalFunc_SEQPurge_C(other);
    EXPECT_EQ(MenuAt(theirs), nullptr);
    EXPECT_EQ(M().GetTopMenu(), nullptr);
}

// Each row pushes distinct values where it can, so that two swapped arguments end up in the wrong
// fields and fail the row.
TEST_F(Menus, CreationArgumentsReachTheManagerInItsOrder) {
    const int32_t menu = NewMenu();
    const int32_t item = NewItem();
    const int32_t answer = NewAnswerAction(3);
    EXPECT_EQ(M().GetAction(answer)->m_Answer, 3);
    using Check = std::function<bool(int32_t slot)>;
    // The slot is looked up when the check runs, after the creation. An empty slot gives null,
    // which is why the checks test the pointer before its fields.
    auto action = [](int32_t slot) { return M().GetAction(slot); };
    auto condition = [](int32_t slot) { return M().GetCondition(slot); };
    struct Case {
        uint32_t id;
        std::vector<int32_t> ints;  // after the name, when has_name
        bool has_name;
        Check made;
    } cases[] = {
        {16110, {answer, answer}, true,
         [&](int32_t s) {
             const auto* a = action(s);
             // The same action is given twice and both places are kept, so the list has size 2 and
             // not 1.
             return a && a->m_Kind == ScriptMenuAction::kList && a->m_SubActions.size() == 2 &&
                    a->m_SubActions[0] == action(answer);
         }},
        {16111, {item}, true,
         [&](int32_t s) { return action(s) && action(s)->m_Item == M().GetItem(item); }},
        {16112, {1, menu, 7}, true,
         [&](int32_t s) {
             // The chain flag comes before the menu here: {1, menu, 7} gives chain 1, that menu
             // and value 7. The open action below takes its menu first. The next row passes -1 as
             // the menu, which is allowed and leaves the pointer null.
             const auto* a = action(s);
             return a && a->m_Kind == ScriptMenuAction::kClose && a->m_Chain == 1 && a->m_Menu == MenuAt(menu) &&
                    a->m_Value == 7;
         }},
        {16112, {0, -1, 1}, true,
         [&](int32_t s) { return action(s) && action(s)->m_Menu == nullptr && action(s)->m_Chain == 0; }},
        {16113, {menu, 1, 3}, true,
         [&](int32_t s) {
             const auto* a = action(s);
             return a && a->m_Kind == ScriptMenuAction::kOpen && a->m_Menu == MenuAt(menu) &&
                    a->m_ResetFocus == 1 && a->m_Mode == 3;
         }},
        {16116, {2}, true, [&](int32_t s) { return action(s) && action(s)->m_Answer == 2; }},
        {16224, {}, true, [&](int32_t s) { return action(s) && action(s)->GetKind() == 2; }},
        {16151, {1, 9}, false,
         [&](int32_t s) {
             // From {1, 9} the first number is the input-off flag and the second the button index.
             const auto* c = condition(s);
             return c && c->GetKind() == ScriptMenuCondition::kButtonPressed && c->m_InputOff == 1 &&
                    c->m_Index == 9;
         }},
        {16166, {0, 4}, false,
         [&](int32_t s) {
             const auto* c = condition(s);
             return c && c->GetKind() == ScriptMenuCondition::kButtonReleased && c->m_Index == 4;
         }},
        {16152, {1, 0, 3}, false,
         [&](int32_t s) {
             // Of {1, 0, 3} this row checks the last two: index 0 and direction 3.
             const auto* c = condition(s);
             return c && c->GetKind() == ScriptMenuCondition::kStick && c->m_Index == 0 && c->m_Direction == 3;
         }},
        // Columns then rows from the script, rows then columns to the manager.
        {16220, {3, 2}, true,
         [&](int32_t s) {
             // The cast gives null for a plain menu, so the row also proves that a grid was made.
             // {3, 2} must come out as 2 rows and 3 columns.
             const auto* g = dynamic_cast<const ScriptGridMenu*>(MenuAt(s));
             return g && g->m_Rows == 2 && g->m_Columns == 3;
         }},
    };
    for (const Case& c : cases) {
        // The condition rows take no name. A string pushed for them would stay on the stack and
        // fail the level check in Result.
        if (c.has_name) String("name");
        for (int32_t v : c.ints) Int(v);
        const int32_t slot = Result(c.id);
        EXPECT_GE(slot, 0) << c.id;
        EXPECT_TRUE(c.made(slot)) << c.id;
    }
}

TEST_F(Menus, SlotsThatNameNothingDoNothing) {
    // One real object of each kind is made first, so that a row with one bad argument can only be
    // refused for that argument.
    const int32_t menu = NewMenu();
    const int32_t item = NewItem();
    const int32_t visual = NewVisual();
    const int32_t action = NewAnswerAction();
    const int32_t list_menu = NewListMenu();
    String("fade");
    // Kind 0, from 0 to 255, then duration, delay and end time. The fade has to be valid, because
    // the rows with index 4, 8 or -1 test the index alone.
    Ints({0, 0, 255});
    Float(0.5f);
    Float(0.0f);
    Float(0.0f);
    const int32_t fade = Result(16120);
    // Slot 50 names nothing in any table; -1 is not a slot.
    struct Case {
        uint32_t id;
        // Pushed left to right. Some rows name real slots and go wrong elsewhere: item list 2,
        // transition 4, item state 8, an effect id of 0x10000 (one more than 16 bits hold), box
        // type 6, or a list or grid call on a menu of another kind.
        std::vector<int32_t> ints;
    } linking[] = {
        {16132, {menu, 50, 0, 0}}, {16132, {50, item, 0, 0}}, {16132, {menu, item, 2, 0}},
        {16134, {menu, 50}},       {16134, {menu, item + 40}}, {16135, {menu, 50, 0}},
        {16135, {menu, fade, 4}},  {16135, {menu, fade, -1}},  {16141, {item, fade, 8}},
        {16141, {item, fade, -1}},
        {16140, {item, 50}},       {16140, {-1, action}},      {16141, {item, 50, 0}},
        {16142, {item, 50}},       {16143, {50, visual}},      {16149, {action, 50}},
        {16150, {action, 50}},     {16162, {50, 12}},          {16162, {visual, 0x10000}},
        {16180, {50, item}},       {16181, {50, 1}},           {16181, {50, 0}},
        {16182, {6, menu}},        {16182, {-1, menu}},        {16182, {0, 50}},
        {16216, {menu}},           {16230, {menu}},            {16222, {list_menu, item, 0, 0, 0}},
    };
    for (const Case& c : linking) {
        // Taken again for every row, so a row that does change something is reported once and does
        // not fail the rows after it.
        const std::string before = Summary();
        for (int32_t v : c.ints) Int(v);
        Call(owner, c.id);
        EXPECT_EQ(AI_gi_StackLevel, 0) << c.id;
        EXPECT_EQ(Summary(), before) << c.id;
    }
    // Creation naming a missing element gives -1 and makes nothing.
    struct Made {
        uint32_t id;
        std::vector<int32_t> ints;
    } making[] = {{16110, {action, 50}}, {16111, {50}}, {16112, {0, 50, 1}}, {16113, {50, 0, 0}}, {16220, {-1, 2}}};
    for (const Made& c : making) {
        const std::string before = Summary();
        String("name");
        for (int32_t v : c.ints) Int(v);
        EXPECT_EQ(Result(c.id), -1) << c.id;
        // The return value alone would not show an object that was made and then left in its
        // table. These rows make actions and menus, and the summary covers both.
        EXPECT_EQ(Summary(), before) << c.id;
    }
    // Queries on a slot of the wrong kind give 0.
    for (uint32_t id : {16214u, 16219u, 16217u, 16169u}) {
        // 16169 works on any kind of menu, so it needs a slot that names none. The other ids are
        // list queries, and a plain menu is enough to be the wrong kind.
        Int(id == 16169u ? 50 : menu);
        EXPECT_EQ(Result(id), 0) << id;
    }
    EXPECT_EQ(SelectedText(menu), "<null>");
    // A message box of no type shows nothing.
    String("message");
    Ints({7, 0});
    String("a");
    String("b");
    String("c");
    // 5 is a marker. An accepted box sets the answer to 0, so a 5 that is still there shows that
    // the refusal came before the front end was involved.
    g_pPCMenuManager->m_ScriptBoxAnswer = 5;
    EXPECT_EQ(Result(16183), 0);
    EXPECT_EQ(g_pPCMenuManager->m_ScriptBoxAnswer, 5u) << "the front end was not told";
    // A refused box must not use up an id, or the next real box would not get 1.
    EXPECT_EQ(M().m_BoxIdCounter, 0);
    // Opening a slot that names nothing asks the front end for no page.
    Do(16130, {50, 0, 0});
    EXPECT_EQ(PCMenu_GetLastScriptMenu(), -1);
}

TEST_F(Menus, OpeningAndClosingThroughTheStack) {
    // An empty stack: no menu, state -1, and closing the top closes nothing.
    EXPECT_EQ(Result(16101), 0);
    EXPECT_EQ(Result(16106), -1);
    EXPECT_EQ(AI_EvalFunc_SEQIsAnyActive_C(), 0);
    // The return value tells whether a menu was closed. The script form, 16131, pushes nothing, so
    // the compiled form is used where that matters.
    EXPECT_EQ(AI_EvalFunc_SEQClose_C(-1, 0), 0);
    Do(16131, {-1, 0});

    const int32_t menu = NewMenu();
    const int32_t first = NewItem();
    const int32_t second = NewItem();
    Do(16132, {menu, first, 0, 0});
    Do(16132, {menu, second, 0, 0});
    // The arguments are the menu, the focus reset and the open mode.
    Do(16130, {menu, 1, 2});
    EXPECT_EQ(Result(16101), 1);
    EXPECT_EQ(Result(16106), ScriptMenu::kOpening);
    EXPECT_EQ(AI_EvalFunc_SEQIsAnyActive_C(), 1);
    // No fades: active on the next frame.
    EXPECT_TRUE(M().Update());
    EXPECT_EQ(Result(16106), ScriptMenu::kActive);
    // The first item of list 0 is the default focus.
    Int(menu);
    EXPECT_EQ(Result(16169), first);

    EXPECT_EQ(PCMenu_GetLastScriptMenu(), menu);
    // Open again: not reopened, but the front end is asked again.
    PCMenu_ResetScriptBridge();
    // Focus is moved off the default first. If the second open reset it, the query would give the
    // first item again and not the second.
    Do(16180, {menu, second});
    Do(16130, {menu, 1, 2});
    Int(menu);
    EXPECT_EQ(Result(16169), second) << "an open menu keeps its focus";
    EXPECT_EQ(M().GetStackCount(), 1);
    // The bridge was reset after the first open, so this slot number can only come from the second
    // one.
    EXPECT_EQ(PCMenu_GetLastScriptMenu(), menu);

    // Closing a closed menu does nothing; the top (-1) closes with its flag.
    const int32_t closed = NewMenu();
    EXPECT_EQ(AI_EvalFunc_SEQClose_C(closed, 0), 0);
    Do(16131, {-1, 1});
    // Closing only starts here. The menu reaches kClosed and leaves the stack in the next Update,
    // which returns false because no menu is left.
    EXPECT_EQ(MenuAt(menu)->m_State, ScriptMenu::kClosing);
    EXPECT_EQ(MenuAt(menu)->m_Chain, 1);
    EXPECT_EQ(MenuAt(menu)->m_NextMenu, nullptr);
    EXPECT_FALSE(M().Update());
    EXPECT_EQ(Result(16101), 0);
    EXPECT_EQ(MenuAt(menu)->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(AI_EvalFunc_SEQClose_C(menu, 0), 0);
}

TEST_F(Menus, FocusAndHighlight) {
    const int32_t menu = NewMenu();
    const int32_t first = NewItem();
    const int32_t second = NewItem();
    for (int32_t item : {first, second}) {
        const int32_t v = NewVisual();
        Do(16142, {item, v});
        // Each item gets its own visual and element, so a highlight or colour given to one item
        // can be told from a change to both.
        M().GetVisual(v)->AddTextElement(0, "x", 0, -1, 0, 0xFF000000u, 0xFFFFFFFFu, {}, {});
        Do(16132, {menu, item, 0, 0});
    }
    Do(16130, {menu, 0, 0});
    // The menu becomes active in this frame, and only then is its focused item highlighted.
    M().Update();
    ScriptMenuItem* a = M().GetItem(first);
    ScriptMenuItem* b = M().GetItem(second);
    EXPECT_TRUE(a->IsHighlighted());
    Do(16180, {menu, second});
    Int(menu);
    EXPECT_EQ(Result(16169), second);
    EXPECT_FALSE(a->IsHighlighted());
    EXPECT_TRUE(b->IsHighlighted());
    // With no focus fades on the item, the highlight level goes straight to its full value.
    EXPECT_EQ(b->m_Visual->m_HighlightLevel, 255);
    // -1 keeps the focus on the focus item.
    Do(16180, {menu, -1});
    Int(menu);
    EXPECT_EQ(Result(16169), second);
    // The colour goes to the focus item's elements for -1.
    Do(16170, {menu, -1, 0x7F00FF00});
    EXPECT_EQ(b->m_Visual->GetElement(0)->m_Colour, 0x7F00FF00u);
    EXPECT_EQ(a->m_Visual->GetElement(0)->m_Colour, 0xFF000000u);
    // Highlight on and off by script.
    Do(16181, {first, 1});
    // The script highlight does not depend on the focus: the second item still has it while the
    // first lights up.
    EXPECT_TRUE(a->IsHighlighted());
    Do(16181, {first, 0});
    EXPECT_FALSE(a->IsHighlighted());
    EXPECT_EQ(a->m_Visual->m_HighlightLevel, 0);
}

TEST_F(Menus, VisualsTakeTextsAndReferences) {
    const int32_t item = NewItem();
    const int32_t visual = NewVisual();
    Do(16142, {item, visual});
    ScriptMenuVisual* v = M().GetVisual(visual);
    ASSERT_EQ(M().GetItem(item)->m_Visual, v);
    // 16160: visual, name, five ints, two vectors.
    Int(visual);
    String("Resume");
    // In order: entry 3, style -1, flags 0x400, colour and highlight colour. The colours use the
    // top bit, so they need the cast to pass as signed ints.
    Ints({3, -1, 0x400, static_cast<int32_t>(0xFFFFFFFF), static_cast<int32_t>(0xFF00FF00)});
    Vector(0.25f, 0.5f, 0.0f);
    Vector(2.0f, 1.0f, 1.0f);
    Call(owner, 16160);
    ASSERT_EQ(v->GetElementCount(), 1);
    const ScriptMenuElement* text = v->GetElement(0);
    EXPECT_STREQ(text->GetText(), "Resume");
    // The element is tied to the object that ran the call; the script passes no object of its own.
    EXPECT_EQ(text->m_Object, plat::ToEngineAddress(owner));
    EXPECT_EQ(text->m_EntryIndex, 3);
    EXPECT_EQ(text->m_Style, -1);
    EXPECT_EQ(text->m_EntryFlags, 0x400u);
    EXPECT_EQ(text->m_Colour, 0xFFFFFFFFu);
    EXPECT_EQ(text->m_HighlightColour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(text->m_Position.x, 0.25f);
    EXPECT_FLOAT_EQ(text->m_Size.x, 2.0f);
    // 16164 renames element 0; element 1 does not exist.
    Int(visual);
    Int(0);
    String("Continue");
    Call(owner, 16164);
    EXPECT_STREQ(v->GetElement(0)->GetText(), "Continue");
    Int(visual);
    Int(1);
    String("none");
    Call(owner, 16164);
    // A rename past the last element is dropped. It must not add one.
    EXPECT_EQ(v->GetElementCount(), 1);
    // 16161 and 16165: the text reference travels in a vector's first two words.
    Int(visual);
    // These are integer bits carried in float storage. They must be copied unchanged all the way,
    // since any conversion or arithmetic on them as floats would spoil the key and the index.
    const uint32_t ref[3] = {0x05000031u, 4u, 0u};
    AI_PushVector(reinterpret_cast<const float*>(ref));
    Ints({1, -1, 0, 0, 0});
    Vector(0, 0, 0);
    Vector(1, 1, 1);
    Call(owner, 16161);
    ASSERT_EQ(v->GetElementCount(), 2);
    const ScriptMenuElement* keyed = v->GetElement(1);
    EXPECT_EQ(keyed->GetKind(), ScriptMenuElement::kTextRef);
    EXPECT_EQ(keyed->m_RefKey, 0x05000031u);
    EXPECT_EQ(keyed->m_RefIndex, 4u);
    const uint32_t next[3] = {0x05000031u, 9u, 0u};
    Int(item);
    AI_PushVector(reinterpret_cast<const float*>(next));
    Call(owner, 16165);
    // 16165 takes the item, not the visual, and finds the element through the item's visual. It
    // changes the element in place, so the pointer taken earlier sees index 9.
    EXPECT_EQ(keyed->m_RefIndex, 9u);
    // Effect ids are 16-bit.
    EXPECT_EQ(AI_EvalFunc_SEQVisualObjectAdd_C(visual, 2048), 1);
    EXPECT_EQ(AI_EvalFunc_SEQVisualObjectAdd_C(visual, -1), 0);
    EXPECT_EQ(v->m_EffectIds, std::vector<uint16_t>{2048});
}

TEST_F(Menus, MessageBoxAnsweredThroughTheManager) {
    const int32_t box = NewMenu("box");
    const int32_t modal = NewMenu("modal");
    Do(16182, {0, box});
    Do(16182, {4, modal});
    // Pushes the message, then type and default choice, then three choices. An unused choice is
    // still pushed as "", because the function takes a fixed number of arguments.
    auto open = [&](int32_t type, const char* c3) {
        String("Save the game?");
        Ints({type, 1});
        String("Yes");
        String("No");
        String(c3);
        return Result(16183);
    };
    g_pPCMenuManager->m_ScriptBoxAnswer = 5;
    const int32_t id = open(0, "");
    EXPECT_EQ(id, 1);
    EXPECT_EQ(g_pPCMenuManager->m_ScriptBoxAnswer, 0u) << "a new box starts unanswered";
    EXPECT_EQ(M().GetTopMenu(), MenuAt(box));
    // A box menu opens at once.
    EXPECT_EQ(MenuAt(box)->m_State, ScriptMenu::kActive);
    // The answer is the front end's: none for a box it does not know.
    Int(0);
    EXPECT_EQ(Result(16185), 0);
    // Sets the front end's state by hand, as no player answers here. The query then gives the
    // front end's answer, 2.
    g_pPCMenuManager->m_ScriptBoxState = 2;  // as a box answered at once
    g_pPCMenuManager->m_ScriptBoxAnswer = 2;
    Int(0);
    EXPECT_EQ(Result(16185), 2);

    // A modal box interrupts it; closing the modal box shows it again.
    EXPECT_EQ(open(4, "Cancel"), 2);
    EXPECT_EQ(M().GetTopMenu(), MenuAt(modal));
    EXPECT_EQ(MenuAt(box)->m_State, ScriptMenu::kClosed);
    Int(0);
    EXPECT_EQ(Result(16184), 0);
    EXPECT_EQ(M().GetTopMenu(), MenuAt(box));
    EXPECT_EQ(MenuAt(box)->m_State, ScriptMenu::kActive);
    // The first box comes back with its own id 1, although the modal box took 2 in between. A
    // script that holds the id can go on using it.
    EXPECT_EQ(MenuAt(box)->m_BoxId, 1);
    // Closing the plain box leaves no menu.
    Int(99);
    // No box has id 99, yet the shown one closes: the id passed in does not choose the box.
    EXPECT_EQ(Result(16184), 0);
    EXPECT_EQ(M().GetTopMenu(), nullptr);
    EXPECT_EQ(M().m_CurrentBoxType, ScriptMenuManager::kNoBox);
}

TEST_F(Menus, ListEntriesAndThePendingText) {
    const int32_t list = NewListMenu();
    for (const char* t : {"Slot A", "Slot B"}) {
        Int(list);
        String(t);
        Call(owner, 16223);
    }
    // "" adds the text the appends joined, as one entry; appends then start anew.
    for (const char* t : {"Harbour ", "12:30"}) {
        // The two pieces join to "Harbour 12:30", space included. That whole text is one entry, so
        // the list counts 3 and not 4.
        String(t);
        Call(owner, 16218);
    }
    Int(list);
    String("");
    Call(owner, 16223);
    // Adding the entry used the pending text up. Without that, the "x" below would be joined to
    // the old text.
    EXPECT_EQ(AI_PendingText(), nullptr);
    String("x");
    Call(owner, 16218);
    EXPECT_STREQ(AI_PendingText(), "x");
    EXPECT_EQ(ListCount(list), 3);

    Do(16130, {list, 0, 0});
    EXPECT_EQ(SelectedText(list), "Slot A");
    Int(list);
    EXPECT_EQ(Result(16219), 0);
    Int(list);
    EXPECT_EQ(Result(16217), 0);
    // Removing an entry by its text; an unknown text removes nothing.
    for (const char* t : {"Harbour 12:30", "Slot Z"}) {
        // The first text matches the joined entry and takes the count from 3 to 2; "Slot Z"
        // matches nothing and leaves it there.
        Int(list);
        String(t);
        Call(owner, 16215);
    }
    EXPECT_EQ(ListCount(list), 2);
    Do(16230, {list});
    EXPECT_EQ(ListCount(list), 0);
    EXPECT_EQ(SelectedText(list), "<null>");
}

TEST_F(Menus, GridCellsByColumnAndRow) {
    String("grid");
    Ints({3, 2});  // three columns, two rows
    const int32_t grid = Result(16220);
    const int32_t a = NewItem();
    const int32_t b = NewItem();
    // After the item come the default flag, column and row: a goes to column 2, row 1.
    Do(16222, {grid, a, 0, 2, 1});
    Do(16222, {grid, b, 1, 0, 0});
    const auto* m = dynamic_cast<const ScriptGridMenu*>(MenuAt(grid));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetCell(2, 1), M().GetItem(a));
    EXPECT_EQ(m->GetCell(0, 0), M().GetItem(b));
    EXPECT_EQ(m->GetCell(1, 0), nullptr);
    // Outside the grid: the item joins the menu, no cell is written.
    const std::vector<ScriptMenuItem*> cells = m->m_Cells;
    Do(16222, {grid, a, 0, 9, 9});
    EXPECT_EQ(m->m_Cells, cells);
    // The items are a, b and a again: the list does not filter duplicates.
    EXPECT_EQ(m->m_ItemLists[0].size(), 3u);
    // b came with the default flag: it is the focus once open.
    Do(16130, {grid, 1, 0});
    Int(grid);
    // a was added first and would be the default by order, so this shows that the flag on b wins.
    EXPECT_EQ(Result(16169), b);
}

TEST_F(Menus, CompiledCodeCreatesMenusAndConditions) {
    const int32_t menu = AI_EvalFunc_SEQSlotCreateA_C(owner, "inventory");
    EXPECT_EQ(g_pPCMenuManager->m_ScriptMenuKinds.count(menu), 1u);
    const int32_t pressed = AI_EvalFunc_SEQSlotCreateB_C(owner, 1, 6);
    const ScriptMenuCondition* c = M().GetCondition(pressed);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetKind(), ScriptMenuCondition::kButtonPressed);
    EXPECT_EQ(c->m_InputOff, 1);
    EXPECT_EQ(c->m_Index, 6);
    const int32_t stick = AI_EvalFunc_SEQSlotCreateC_C(other, 0, 1, 2);
    ASSERT_NE(M().GetCondition(stick), nullptr);
    EXPECT_EQ(M().GetCondition(stick)->m_Direction, 2);
    // Button and stick conditions share one table, so two live ones cannot have the same slot,
    // even with different owners.
    EXPECT_NE(pressed, stick);
    AI_EvalFunc_SEQPurge_C(owner);
    EXPECT_EQ(M().GetCondition(pressed), nullptr);
    EXPECT_NE(M().GetCondition(stick), nullptr);
}

TEST_F(Menus, FadesOfAnotherKindAreNotMade) {
    auto fade = [&](int32_t kind) {
        String("fade");
        // The kind varies; the values run from 0 to 255. The floats are a duration of 0.5, no
        // delay and an end time of 1.
        Ints({kind, 0, 255});
        Float(0.5f);
        Float(0.0f);
        Float(1.0f);
        return Result(16120);
    };
    const int32_t good = fade(1);
    const ScriptMenuFade* f = M().GetFade(good);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_Kind, ScriptMenuFade::kHighlight);
    EXPECT_EQ(f->m_EndValue, 255);
    // Times are kept as whole ticks, a million to the second: 0.5 becomes 500000 and the end time
    // of 1.0 becomes 1000000.
    EXPECT_EQ(f->m_DurationTicks, 500000u);
    EXPECT_EQ(f->m_EndTicks, 1000000u);
    EXPECT_EQ(fade(2), -1);
    const int32_t menu = NewMenu();
    // 3 is the highest transition index that is accepted; index 4 is refused in the test of
    // missing slots.
    Do(16135, {menu, good, 3});
    EXPECT_EQ(MenuAt(menu)->m_TransitionFades[3].size(), 1u);
}

TEST_F(Menus, OptionFlagsThroughTheTable) {
    PC_CreateGameSettings();
    GameSettingsMgr* g = PC_GetGameSettings();
    ASSERT_NE(g, nullptr);
    // Every setting the test depends on is written here, so the result does not rest on the
    // defaults of newly created settings.
    g->m.st_Video.l_Frequency = 1;
    g->m.st_Video.l_LookNormal = 1;
    g->m.st_Video.l_NavNormal = 0;
    g->m.st_Video.l_Tutorials = 1;
    for (float& v : g->m.st_Audio.af_Volume) v = 0.0f;
    g->m.st_Audio.af_Volume[1] = 1.0f;  // voices
    // The expected value is 0xF00009: bits 0 and 3, and 15 in bits 20 to 23. With the other
    // volumes at 0, a stray bit from one of them would show.
    EXPECT_EQ(Result(16311), static_cast<int32_t>(1 | 0x8 | (15 << 20)));
    // The settings are global and the fixture does not free them, so the test that created them
    // has to.
    PC_DestroyGameSettings();
}

}  // namespace
}  // namespace menutest
