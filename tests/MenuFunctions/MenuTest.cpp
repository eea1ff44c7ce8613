// Script-menu functions against the menu manager's stand-in: creation and
// owners, slots checked against the tables, opening and closing, focus,
// message boxes, list and grid menus.

#include <string>

#include "Interim/MenuHooks.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "Menus/FrontEnd/PCScriptBridge.h"
#include "PCShell/PCgamesettings.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "VisualFunctions/VisualFixture.h"

namespace menutest {
namespace {

using objtest::kBase;
using objtest::kExt;

class Menus : public vistest::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        Interim_ScriptMenuReset();
        PCMenu_ResetScriptBridge();
        PCMenuManager_Create();
        owner = Make(kBase | kExt);
        other = Make(kBase | kExt);
    }
    void TearDown() override {
        ScriptMenuManager_PurgeOwner(0);
        Interim_ScriptMenuReset();
        PCMenuManager_Destroy();
        PCMenu_ResetScriptBridge();
        AI_PendingTextFree();
        VisualTest::TearDown();
    }

    // Runs the id on the owner and gives its int result.
    int32_t Result(uint32_t id, OBJ_tdst_GameObject* on = nullptr) {
        Call(on ? on : owner, id);
        EXPECT_EQ(AI_gi_StackLevel, 1) << id;
        return PopInt();
    }
    int32_t NewMenu(const char* name = "menu", OBJ_tdst_GameObject* on = nullptr) {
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
        EXPECT_EQ(AI_gi_StackLevel, 0) << id;
    }
    static size_t Calls(const std::string& name) {
        size_t n = 0;
        for (const Interim_MenuCall& c : Interim_MenuCalls()) n += c.name == name;
        return n;
    }
    static const Interim_MenuCall* Last(const std::string& name) {
        const Interim_MenuCall* found = nullptr;
        for (const Interim_MenuCall& c : Interim_MenuCalls()) {
            if (c.name == name) found = &c;
        }
        return found;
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
        return s ? s : "<null>";
    }

    OBJ_tdst_GameObject* owner = nullptr;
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
    ASSERT_NE(ScriptMenuManager_GetMenu(theirs), nullptr);
    EXPECT_EQ(ScriptMenu_GetOwner(ScriptMenuManager_GetMenu(a)), plat::ToEngineAddress(owner));
    const int32_t item = NewItem();
    Do(16130, {theirs, 0, 0});
    Do(16130, {a, 0, 0});

    Call(owner, 16100);
    EXPECT_EQ(ScriptMenuManager_GetMenu(a), nullptr);
    EXPECT_EQ(ScriptMenuManager_GetMenu(b), nullptr);
    EXPECT_EQ(ScriptMenuManager_GetItem(item), nullptr);
    ASSERT_NE(ScriptMenuManager_GetMenu(theirs), nullptr);
    // Only the owner's menu left the stack.
    EXPECT_EQ(ScriptMenuManager_GetTopMenu(), ScriptMenuManager_GetMenu(theirs));
    // Freed slots are reused lowest first.
    EXPECT_EQ(NewMenu(), std::min(a, b));

    // A purge without a target object touches nobody's menus.
    AI_EvalFunc_SEQPurge_C(nullptr);
    EXPECT_NE(ScriptMenuManager_GetMenu(theirs), nullptr);
    AI_EvalFunc_SEQPurge_C(other);
    EXPECT_EQ(ScriptMenuManager_GetMenu(theirs), nullptr);
    EXPECT_EQ(ScriptMenuManager_GetTopMenu(), nullptr);
}

TEST_F(Menus, CreationArgumentsReachTheManagerInItsOrder) {
    const int32_t menu = NewMenu();
    const int32_t item = NewItem();
    const int32_t answer = NewAnswerAction(3);
    struct Case {
        uint32_t id;
        std::vector<int32_t> ints;  // after the name, when has_name
        bool has_name;
        const char* op;
        std::vector<int64_t> args;  // after the slot
    } cases[] = {
        {16110, {answer, answer}, true, "ScriptMenuManager_CreateActionList", {answer, answer}},
        {16111, {item}, true, "ScriptMenuManager_CreateFocusAction", {item}},
        {16112, {1, menu, 7}, true, "ScriptMenuManager_CreateCloseMenuAction", {1, menu, 7}},
        {16112, {0, -1, 1}, true, "ScriptMenuManager_CreateCloseMenuAction", {0, -1, 1}},
        {16113, {menu, 1, 3}, true, "ScriptMenuManager_CreateOpenMenuAction", {menu, 1, 3}},
        {16116, {2}, true, "ScriptMenuManager_CreateSetAnswerAction", {2}},
        {16224, {}, true, "ScriptMenuManager_CreateNavigateAction", {}},
        {16151, {1, 9}, false, "ScriptMenuManager_CreateButtonPressedCondition", {1, 9}},
        {16166, {0, 4}, false, "ScriptMenuManager_CreateButtonReleasedCondition", {0, 4}},
        {16152, {1, 0, 3}, false, "ScriptMenuManager_CreateStickCondition", {1, 0, 3}},
        // Columns then rows from the script, rows then columns to the manager.
        {16220, {3, 2}, true, "ScriptMenuManager_CreateGridMenu", {2, 3}},
    };
    for (const Case& c : cases) {
        if (c.has_name) String("name");
        for (int32_t v : c.ints) Int(v);
        const int32_t slot = Result(c.id);
        const Interim_MenuCall* call = Last(c.op);
        ASSERT_NE(call, nullptr) << c.id;
        std::vector<int64_t> expected{slot};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(call->args, expected) << c.id;
        EXPECT_GE(slot, 0) << c.id;
    }
}

TEST_F(Menus, SlotsThatNameNothingDoNothing) {
    const int32_t menu = NewMenu();
    const int32_t item = NewItem();
    const int32_t visual = NewVisual();
    const int32_t action = NewAnswerAction();
    const int32_t list_menu = NewListMenu();
    // Slot 50 names nothing in any table; -1 is not a slot.
    struct Case {
        uint32_t id;
        std::vector<int32_t> ints;
        const char* op;
    } linking[] = {
        {16132, {menu, 50, 0, 0}, "ScriptMenu_AddItem"},
        {16132, {50, item, 0, 0}, "ScriptMenu_AddItem"},
        {16134, {menu, 50}, "ScriptMenu_AddAction"},
        {16134, {menu, item + 40}, "ScriptMenu_AddAction"},
        {16135, {menu, 50, 0}, "ScriptMenu_AddFade"},
        {16140, {item, 50}, "ScriptMenuItem_AddAction"},
        {16140, {-1, action}, "ScriptMenuItem_AddAction"},
        {16141, {item, 50, 0}, "ScriptMenuItem_AddFade"},
        {16142, {item, 50}, "ScriptMenuItem_SetVisual"},
        {16143, {50, visual}, "ScriptMenuItem_SetSecondVisual"},
        {16149, {action, 50}, "ScriptMenuAction_Add"},
        {16150, {action, 50}, "ScriptMenuAction_AddCondition"},
        {16162, {50, 12}, "ScriptMenuVisual_AddEffectId"},
        {16162, {visual, 0x10000}, "ScriptMenuVisual_AddEffectId"},
        {16180, {50, item}, "ScriptMenu_SetFocus"},
        {16181, {50, 1}, "ScriptMenuItem_Focus"},
        {16181, {50, 0}, "ScriptMenuItem_Unfocus"},
        {16182, {6, menu}, "ScriptMenuManager_SetMessageBoxMenu"},
        {16182, {-1, menu}, "ScriptMenuManager_SetMessageBoxMenu"},
        {16182, {0, 50}, "ScriptMenuManager_SetMessageBoxMenu"},
        {16216, {menu}, "ScriptListMenu_RefreshRows"},
        {16230, {menu}, "ScriptListMenu_Clear"},
        {16222, {list_menu, item, 0, 0, 0}, "ScriptGridMenu_SetCell"},
    };
    for (const Case& c : linking) {
        Interim_MenuCalls().clear();
        for (int32_t v : c.ints) Int(v);
        Call(owner, c.id);
        EXPECT_EQ(AI_gi_StackLevel, 0) << c.id;
        EXPECT_EQ(Calls(c.op), 0u) << c.id << " " << c.op;
    }
    // Creation naming a missing element gives -1 and makes nothing.
    struct Made {
        uint32_t id;
        std::vector<int32_t> ints;
    } making[] = {{16110, {action, 50}}, {16111, {50}}, {16112, {0, 50, 1}}, {16113, {50, 0, 0}}, {16220, {-1, 2}}};
    for (const Made& c : making) {
        Interim_MenuCalls().clear();
        String("name");
        for (int32_t v : c.ints) Int(v);
        EXPECT_EQ(Result(c.id), -1) << c.id;
        EXPECT_TRUE(Interim_MenuCalls().empty()) << c.id;
    }
    // Queries on a slot of the wrong kind give 0.
    for (uint32_t id : {16214u, 16219u, 16217u, 16169u}) {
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
    g_pPCMenuManager->m_ScriptBoxAnswer = 5;
    EXPECT_EQ(Result(16183), 0);
    EXPECT_EQ(g_pPCMenuManager->m_ScriptBoxAnswer, 5u) << "the front end was not told";
    // Opening a slot that names nothing asks the front end for no page.
    Do(16130, {50, 0, 0});
    EXPECT_EQ(PCMenu_GetLastScriptMenu(), -1);
}

TEST_F(Menus, OpeningAndClosingThroughTheStack) {
    // An empty stack: no menu, state -1, and closing the top closes nothing.
    EXPECT_EQ(Result(16101), 0);
    EXPECT_EQ(Result(16106), -1);
    EXPECT_EQ(AI_EvalFunc_SEQIsAnyActive_C(), 0);
    EXPECT_EQ(AI_EvalFunc_SEQClose_C(-1, 0), 0);
    Do(16131, {-1, 0});
    EXPECT_EQ(Calls("ScriptMenu_Close"), 0u);

    const int32_t menu = NewMenu();
    const int32_t first = NewItem();
    const int32_t second = NewItem();
    Do(16132, {menu, first, 0, 0});
    Do(16132, {menu, second, 0, 0});
    Do(16130, {menu, 1, 2});
    const Interim_MenuCall* open = Last("ScriptMenu_Open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->args, (std::vector<int64_t>{menu, 1, 2, -1}));
    EXPECT_EQ(Result(16101), 1);
    EXPECT_EQ(Result(16106), 2);
    EXPECT_EQ(AI_EvalFunc_SEQIsAnyActive_C(), 1);
    // The first item of list 0 is the default focus.
    Int(menu);
    EXPECT_EQ(Result(16169), first);

    EXPECT_EQ(PCMenu_GetLastScriptMenu(), menu);
    // Open again: not reopened, but the front end is asked again.
    PCMenu_ResetScriptBridge();
    Do(16130, {menu, 1, 2});
    EXPECT_EQ(Calls("ScriptMenu_Open"), 1u);
    EXPECT_EQ(PCMenu_GetLastScriptMenu(), menu);

    // Closing a closed menu does nothing; the top (-1) closes with its flag.
    const int32_t closed = NewMenu();
    EXPECT_EQ(AI_EvalFunc_SEQClose_C(closed, 0), 0);
    Do(16131, {-1, 1});
    const Interim_MenuCall* close = Last("ScriptMenu_Close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->args, (std::vector<int64_t>{menu, 1, -1, 1}));
    EXPECT_EQ(Result(16101), 0);
    EXPECT_EQ(AI_EvalFunc_SEQClose_C(menu, 0), 0);
}

TEST_F(Menus, FocusAndHighlight) {
    const int32_t menu = NewMenu();
    const int32_t first = NewItem();
    const int32_t second = NewItem();
    Do(16132, {menu, first, 0, 0});
    Do(16132, {menu, second, 0, 0});
    Do(16130, {menu, 0, 0});
    Do(16180, {menu, second});
    Int(menu);
    EXPECT_EQ(Result(16169), second);
    // -1 keeps the focus on the focus item.
    Do(16180, {menu, -1});
    Int(menu);
    EXPECT_EQ(Result(16169), second);
    // The colour goes to the focus item for -1.
    Do(16170, {menu, -1, 0x7F00FF00});
    const Interim_MenuCall* colour = Last("ScriptMenuItem_SetColour");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->args, (std::vector<int64_t>{second, 0x7F00FF00}));
    // Highlight on and off, with the box flag that skips the fades.
    Do(16181, {first, 1});
    EXPECT_TRUE(ScriptMenuItem_IsHighlighted(ScriptMenuManager_GetItem(first)));
    EXPECT_EQ(Last("ScriptMenuItem_Focus")->args, (std::vector<int64_t>{first, 1}));
    Do(16181, {first, 0});
    EXPECT_FALSE(ScriptMenuItem_IsHighlighted(ScriptMenuManager_GetItem(first)));
    EXPECT_EQ(Last("ScriptMenuItem_Unfocus")->args, (std::vector<int64_t>{first, 1}));
}

TEST_F(Menus, VisualsTakeTextsAndReferences) {
    const int32_t item = NewItem();
    const int32_t visual = NewVisual();
    Do(16142, {item, visual});
    // 16160: visual, name, five ints, two vectors.
    Int(visual);
    String("Resume");
    Ints({3, -1, 0x400, static_cast<int32_t>(0xFFFFFFFF), static_cast<int32_t>(0xFF00FF00)});
    Vector(0.25f, 0.5f, 0.0f);
    Vector(2.0f, 1.0f, 1.0f);
    Call(owner, 16160);
    const Interim_MenuCall* text = Last("ScriptMenuVisual_AddTextElement");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Resume");
    EXPECT_EQ(text->args, (std::vector<int64_t>{visual, plat::ToEngineAddress(owner), 3, -1, 0x400, 0xFFFFFFFF,
                                                0xFF00FF00, 250, 2000}));
    // 16164 renames element 0; element 1 does not exist.
    Int(visual);
    Int(0);
    String("Continue");
    Call(owner, 16164);
    EXPECT_STREQ(ScriptMenuVisual_GetElementText(ScriptMenuManager_GetVisual(visual), 0), "Continue");
    Interim_MenuCalls().clear();
    Int(visual);
    Int(1);
    String("none");
    Call(owner, 16164);
    EXPECT_EQ(Calls("ScriptMenuVisual_SetElementText"), 0u);
    // 16161 and 16165: the text reference travels in a vector's first two words.
    Int(visual);
    const uint32_t ref[3] = {0x05000031u, 4u, 0u};
    AI_PushVector(reinterpret_cast<const float*>(ref));
    Ints({1, -1, 0, 0, 0});
    Vector(0, 0, 0);
    Vector(1, 1, 1);
    Call(owner, 16161);
    const Interim_MenuCall* keyframe = Last("ScriptMenuVisual_AddTextRefElement");
    ASSERT_NE(keyframe, nullptr);
    EXPECT_EQ(keyframe->args[2], 0x05000031);
    EXPECT_EQ(keyframe->args[3], 4);
    const uint32_t next[3] = {0x05000031u, 9u, 0u};
    Int(item);
    AI_PushVector(reinterpret_cast<const float*>(next));
    Call(owner, 16165);
    const Interim_MenuCall* last = Last("ScriptMenuVisual_SetLastTextRef");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->args, (std::vector<int64_t>{visual, 0x05000031, 9}));
    // Effect ids are 16-bit.
    EXPECT_EQ(AI_EvalFunc_SEQVisualObjectAdd_C(visual, 2048), 1);
    EXPECT_EQ(AI_EvalFunc_SEQVisualObjectAdd_C(visual, -1), 0);
}

TEST_F(Menus, MessageBoxAnsweredThroughTheManager) {
    const int32_t box = NewMenu("box");
    const int32_t modal = NewMenu("modal");
    Do(16182, {0, box});
    Do(16182, {4, modal});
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
    EXPECT_EQ(ScriptMenuManager_GetTopMenu(), ScriptMenuManager_GetMenu(box));
    // The answer is the front end's: none for a box it does not know.
    Int(0);
    EXPECT_EQ(Result(16185), 0);
    g_pPCMenuManager->m_ScriptBoxState = 2;  // as a box answered at once
    g_pPCMenuManager->m_ScriptBoxAnswer = 2;
    Int(0);
    EXPECT_EQ(Result(16185), 2);

    // A modal box interrupts it; closing the modal box shows it again.
    EXPECT_EQ(open(4, "Cancel"), 2);
    EXPECT_EQ(ScriptMenuManager_GetTopMenu(), ScriptMenuManager_GetMenu(modal));
    EXPECT_EQ(ScriptMenu_GetState(ScriptMenuManager_GetMenu(box)), 0);
    Int(0);
    EXPECT_EQ(Result(16184), 0);
    EXPECT_EQ(ScriptMenuManager_GetTopMenu(), ScriptMenuManager_GetMenu(box));
    EXPECT_EQ(ScriptMenu_GetState(ScriptMenuManager_GetMenu(box)), 2);
    // Closing the plain box leaves no menu.
    Int(99);
    EXPECT_EQ(Result(16184), 0);
    EXPECT_EQ(ScriptMenuManager_GetTopMenu(), nullptr);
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
        String(t);
        Call(owner, 16218);
    }
    Int(list);
    String("");
    Call(owner, 16223);
    EXPECT_EQ(AI_PendingText(), nullptr);
    String("x");
    Call(owner, 16218);
    EXPECT_STREQ(AI_PendingText(), "x");
    EXPECT_EQ(ListCount(list), 3);
    EXPECT_EQ(Last("ScriptListMenu_AddEntry")->text, "Harbour 12:30");

    Do(16130, {list, 0, 0});
    EXPECT_EQ(SelectedText(list), "Slot A");
    Int(list);
    EXPECT_EQ(Result(16219), 0);
    Int(list);
    EXPECT_EQ(Result(16217), 0);
    // Removing an entry by its text; an unknown text removes nothing.
    Int(list);
    String("Slot B");
    Call(owner, 16215);
    Int(list);
    String("Slot Z");
    Call(owner, 16215);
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
    Do(16222, {grid, a, 0, 2, 1});
    Do(16222, {grid, b, 1, 0, 0});
    const ScriptMenu* m = ScriptMenuManager_GetMenu(grid);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ScriptGridMenu_GetCell(m, 2, 1), a);
    EXPECT_EQ(ScriptGridMenu_GetCell(m, 0, 0), b);
    EXPECT_EQ(ScriptGridMenu_GetCell(m, 1, 0), -1);
    // Outside the grid: the item joins the menu, no cell is written.
    Do(16222, {grid, a, 0, 9, 9});
    EXPECT_EQ(ScriptGridMenu_GetCell(m, 9, 9), -1);
    // b came with the default flag: it is the focus once open.
    Do(16130, {grid, 1, 0});
    Int(grid);
    EXPECT_EQ(Result(16169), b);
}

TEST_F(Menus, CompiledCodeCreatesMenusAndConditions) {
    const int32_t menu = AI_EvalFunc_SEQSlotCreateA_C(owner, "inventory");
    EXPECT_EQ(g_pPCMenuManager->m_ScriptMenuKinds.count(menu), 1u);
    const int32_t pressed = AI_EvalFunc_SEQSlotCreateB_C(owner, 1, 6);
    EXPECT_EQ(Last("ScriptMenuManager_CreateButtonPressedCondition")->args, (std::vector<int64_t>{pressed, 1, 6}));
    const int32_t stick = AI_EvalFunc_SEQSlotCreateC_C(other, 0, 1, 2);
    EXPECT_EQ(Last("ScriptMenuManager_CreateStickCondition")->args, (std::vector<int64_t>{stick, 0, 1, 2}));
    EXPECT_NE(pressed, stick);
    AI_EvalFunc_SEQPurge_C(owner);
    EXPECT_EQ(ScriptMenuManager_GetCondition(pressed), nullptr);
    EXPECT_NE(ScriptMenuManager_GetCondition(stick), nullptr);
}

TEST_F(Menus, FadesOfAnotherKindLeaveAnEmptySlot) {
    auto fade = [&](int32_t kind) {
        String("fade");
        Ints({kind, 0, 255});
        Float(0.5f);
        Float(0.0f);
        Float(1.0f);
        return Result(16120);
    };
    const int32_t good = fade(1);
    EXPECT_EQ(Last("ScriptMenuManager_CreateFade")->args, (std::vector<int64_t>{good, 1, 0, 255, 500, 0, 1000}));
    const int32_t empty = fade(2);
    EXPECT_NE(ScriptMenuManager_GetFade(good), nullptr);
    EXPECT_EQ(ScriptMenuManager_GetFade(empty), nullptr);
    // Linking the empty slot does nothing.
    const int32_t menu = NewMenu();
    Interim_MenuCalls().clear();
    Do(16135, {menu, empty, 0});
    EXPECT_EQ(Calls("ScriptMenu_AddFade"), 0u);
    Do(16135, {menu, good, 3});
    EXPECT_EQ(Calls("ScriptMenu_AddFade"), 1u);
}

TEST_F(Menus, OptionFlagsThroughTheTable) {
    PC_CreateGameSettings();
    GameSettingsMgr* g = PC_GetGameSettings();
    ASSERT_NE(g, nullptr);
    g->m.st_Video.l_Frequency = 1;
    g->m.st_Video.l_LookNormal = 1;
    g->m.st_Video.l_NavNormal = 0;
    g->m.st_Video.l_Tutorials = 1;
    for (float& v : g->m.st_Audio.af_Volume) v = 0.0f;
    g->m.st_Audio.af_Volume[1] = 1.0f;  // voices
    EXPECT_EQ(Result(16311), static_cast<int32_t>(1 | 0x8 | (15 << 20)));
    PC_DestroyGameSettings();
}

}  // namespace
}  // namespace menutest
