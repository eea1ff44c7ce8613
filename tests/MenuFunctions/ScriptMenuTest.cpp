// The script menu manager beneath the script functions: tables and owners,
// the stack, message boxes and their layout, menu transitions and modes,
// list and grid menus, actions, fades and what visuals write into 2D texts.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/clock.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "Menus/FrontEnd/PCScriptBridge.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"
#include "TextParticleWriter.h"
#include "VisualFunctions/VisualFixture.h"
#include "fixtures/MeshFiles.h"
#include "fixtures/TestSupport.h"

namespace menutest {
namespace {

using objtest::kBase;
using objtest::kExt;

uint64_t g_cycles = 0;
uint64_t FakeCycles() { return g_cycles; }
uint64_t PerSecond() { return zun::Clock::GetInstance()->GetCyclesPerSecond(); }

class ScriptMenus : public vistest::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        g_cycles = 1000;
        PC_SetStopwatchClock(FakeCycles);
        ScriptMenuManager::Create();
        PCMenu_ResetScriptBridge();
        owner = Make(kBase | kExt | OBJ_C_IdentityFlag_Msg | OBJ_C_IdentityFlag_Visual);
        other = Make(kBase | kExt | OBJ_C_IdentityFlag_Msg);
        text = reinterpret_cast<TextObject2D*>(
            testsupport::LoadGraphicObjectFile(gobjtools::BuildTextObjectFile(256)));
        owner->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&text->st_Header);
        me = plat::ToEngineAddress(owner);
        them = plat::ToEngineAddress(other);
    }
    void TearDown() override {
        ScriptMenuManager::Destroy();
        PC_SetStopwatchClock(nullptr);
        PCMenu_ResetScriptBridge();
        VisualTest::TearDown();
    }

    static ScriptMenuManager& M() { return *g_pScriptMenuManager; }
    // Moves the stopwatch by s seconds and runs one manager frame.
    static void Frame(double s = 0.0) {
        g_cycles += static_cast<uint64_t>(s * static_cast<double>(PerSecond()));
        M().Update();
    }
    ScriptMenu* Menu(uint32_t by = 0) { return M().GetMenu(M().CreateMenu(by ? by : me)); }
    ScriptMenuItem* Item() { return M().GetItem(M().CreateItem(me)); }
    ScriptMenuFade* Fade(int32_t kind, int32_t from, int32_t to, float duration, float delay = 0.0f,
                         float end = 0.0f) {
        return M().GetFade(M().CreateFade(me, kind, from, to, duration, delay, end));
    }
    // An item whose visual has one text element on the owner's entry `entry`.
    ScriptMenuItem* TextItem(int32_t entry, const char* s = "") {
        ScriptMenuItem* i = Item();
        ScriptMenuVisual* v = M().GetVisual(M().CreateVisual(me));
        v->AddTextElement(me, s, entry, -1, 0, 0xFF102030u, 0xFFFFFFFFu, {0.1f, 0.2f, 0.0f}, {1.0f, 1.0f, 0.0f});
        i->SetVisual(v);
        return i;
    }
    ScriptMenu* MenuWith(int32_t items, uint32_t by = 0) {
        ScriptMenu* m = Menu(by);
        for (int32_t k = 0; k < items; ++k) m->AddItem(Item(), 0, false);
        return m;
    }
    // The menus on the stack, bottom first.
    std::vector<ScriptMenu*> Stack() const {
        std::vector<ScriptMenu*> s;
        for (int32_t i = 0; i < M().GetStackCount(); ++i) s.push_back(M().GetStackEntry(i));
        return s;
    }
    std::string EntryText(int32_t index) const {
        std::string s;
        const TextEntry* e = TXO_GetEntry(text, index);
        if (!e) return "<none>";
        for (uint32_t i = 0; i < e->uw_Count; ++i) s += static_cast<char>(text->dst_Char[e->uw_First + i].ul_Word & 0xFF);
        return s;
    }

    OBJ_tdst_GameObject* owner = nullptr;
    OBJ_tdst_GameObject* other = nullptr;
    TextObject2D* text = nullptr;
    uint32_t me = 0, them = 0;
};

// ------------------------------------------------------------------ manager
TEST_F(ScriptMenus, SlotsAreReusedLowestFirstAndPurgesKeepTheOthersStackOrder) {
    const int32_t a = M().CreateItem(me);
    const int32_t b = M().CreateItem(them);
    const int32_t c = M().CreateItem(me);
    EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{0, 1, 2}));
    // Four menus of two owners, interleaved on the stack (mode 2 stacks).
    std::vector<ScriptMenu*> menus;
    for (uint32_t by : {me, them, me, them}) {
        ScriptMenu* m = MenuWith(1, by);
        m->Open(0, 2, nullptr);
        Frame();
        menus.push_back(m);
    }
    ASSERT_EQ(Stack(), menus);
    M().PurgeOwner(me);
    EXPECT_EQ(Stack(), (std::vector<ScriptMenu*>{menus[1], menus[3]}));
    EXPECT_EQ(M().GetItem(a), nullptr);
    EXPECT_NE(M().GetItem(b), nullptr);
    // Freed slots first, then a new one at the end.
    EXPECT_EQ(M().CreateItem(them), a);
    EXPECT_EQ(M().CreateItem(them), c);
    EXPECT_EQ(M().CreateItem(them), 3);  // the menus' items (mine) took 3-6
    M().PurgeOwner(0);
    EXPECT_EQ(M().GetStackCount(), 0);
    EXPECT_EQ(M().GetItem(b), nullptr);
    // The tables start again empty; with no free slot a new one is added.
    EXPECT_EQ(M().CreateItem(me), 0);
    EXPECT_EQ(M().CreateItem(me), 1);
}

TEST_F(ScriptMenus, PurgingOneOwnerLeavesNoReferenceInTheOthersObjects) {
    // Their menu holds my item, my fades and my actions; my visual is the
    // target of their fade and the text of their box.
    ScriptMenu* theirs = Menu(them);
    ScriptMenuItem* mine = TextItem(0, "mine");
    ScriptMenuItem* kept = M().GetItem(M().CreateItem(them));
    theirs->AddItem(mine, 0, false);
    theirs->AddItem(kept, 0, true);
    ScriptMenuFade* my_fade = Fade(0, 0, 255, 1.0f);
    theirs->AddFade(my_fade, ScriptMenu::kOpenFades);
    const int32_t close = M().CreateCloseMenuAction(me, 0, -1, 1);
    const int32_t list = M().CreateActionList(them, close, close);
    theirs->AddAction(M().GetAction(close));
    M().GetAction(list)->AddCondition(M().GetCondition(M().CreateStickCondition(me, 0, 0, 1)));
    ScriptMenuFade* their_fade = M().GetFade(M().CreateFade(them, 1, 0, 255, 1.0f, 0.0f, 0.0f));
    their_fade->m_Targets.push_back(mine->m_Visual);
    M().SetMessageBoxMenu(2, M().CreateMenu(them));
    M().m_BoxTexts[2][0] = mine->m_Visual->GetElement(0);
    theirs->Open(1, 0, nullptr);
    ASSERT_TRUE(my_fade->IsRunning());

    M().PurgeOwner(me);
    EXPECT_EQ(theirs->m_ItemLists[0], std::vector<ScriptMenuItem*>{kept});
    EXPECT_EQ(theirs->m_FocusedItem, kept);
    EXPECT_TRUE(theirs->m_TransitionFades[0].empty());
    EXPECT_TRUE(theirs->m_Actions.empty());
    EXPECT_TRUE(M().GetAction(list)->m_SubActions.empty());
    EXPECT_TRUE(M().GetAction(list)->m_Conditions.empty());
    EXPECT_TRUE(their_fade->m_Targets.empty());
    EXPECT_EQ(M().m_BoxTexts[2][0], nullptr);
    EXPECT_TRUE(M().m_RunningFades.empty());
    // Their menu goes on without them.
    for (int i = 0; i < 3; ++i) Frame(0.5);
    EXPECT_EQ(theirs->m_State, ScriptMenu::kActive);
}

TEST_F(ScriptMenus, BoxIdsCountFromOneAndSkipZeroWhenTheyWrap) {
    M().SetMessageBoxMenu(0, M().CreateMenu(me));
    EXPECT_EQ(M().OpenMessageBox("a", 0, 0, "", "", ""), 1);
    EXPECT_EQ(M().OpenMessageBox("b", 0, 0, "", "", ""), 2);
    M().m_BoxIdCounter = 65534;
    EXPECT_EQ(M().OpenMessageBox("c", 0, 0, "", "", ""), 65535);
    EXPECT_EQ(M().OpenMessageBox("d", 0, 0, "", "", ""), 1);
    EXPECT_EQ(M().m_CurrentBoxId, 1);
    // Types outside 0-5 show nothing and take no id.
    EXPECT_EQ(M().OpenMessageBox("e", 6, 0, "", "", ""), 0);
    EXPECT_EQ(M().OpenMessageBox("e", -1, 0, "", "", ""), 0);
    EXPECT_EQ(M().m_BoxIdCounter, 1);
}

TEST_F(ScriptMenus, ASecondBoxClosesTheFirstAndEmptiesEveryBoxText) {
    // Box menus: the message in list 1, choices in list 0.
    ScriptMenu* first = Menu();
    first->AddItem(TextItem(0), 1, false);
    first->AddItem(TextItem(1), 0, false);
    first->AddItem(TextItem(2), 0, false);
    ScriptMenu* second = Menu();
    second->AddItem(TextItem(3), 1, false);
    M().SetMessageBoxMenu(0, M().CreateMenu(me));  // reassigned below
    M().SetMessageBoxMenu(0, 0);
    M().SetMessageBoxMenu(1, 1);
    ASSERT_EQ(M().m_BoxMenus[0], first);
    ASSERT_NE(M().m_BoxTexts[0][ScriptMenuManager::kChoice2], nullptr);
    EXPECT_EQ(M().m_BoxTexts[0][ScriptMenuManager::kChoice3], nullptr);

    M().OpenMessageBox("Quit?", 0, 1, "Yes", "No", "");
    EXPECT_EQ(first->m_State, ScriptMenu::kActive);
    EXPECT_STREQ(M().m_BoxTexts[0][ScriptMenuManager::kMessage]->GetText(), "Quit?");
    EXPECT_STREQ(M().m_BoxTexts[0][ScriptMenuManager::kChoice2]->GetText(), "No");
    // Default 1 focuses the second choice.
    EXPECT_EQ(first->m_FocusedItem, first->m_ItemLists[0][1]);
    EXPECT_EQ(M().m_BoxFlags & ScriptMenuManager::kBoxShown, ScriptMenuManager::kBoxShown);

    M().OpenMessageBox("Saved", 1, 0, "", "", "");
    EXPECT_EQ(first->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(first->m_BoxId, 0);
    EXPECT_STREQ(M().m_BoxTexts[0][ScriptMenuManager::kMessage]->GetText(), "");
    EXPECT_STREQ(M().m_BoxTexts[0][ScriptMenuManager::kChoice1]->GetText(), "");
    EXPECT_EQ(Stack(), std::vector<ScriptMenu*>{second});
    EXPECT_EQ(M().m_CurrentBoxType, 1);
    EXPECT_EQ(second->m_BoxId, 2);
    // The answer closes it: the menu is given, its value is not kept.
    M().SetMessageBoxAnswer(second, 3);
    EXPECT_EQ(second->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(M().m_CurrentBoxType, ScriptMenuManager::kNoBox);
    EXPECT_EQ(M().GetMessageBoxAnswer(), 0) << "the answer is the front end's";
}

TEST_F(ScriptMenus, AModalBoxOverAShownBoxShowsItAgainWithItsIdWhenClosed) {
    ScriptMenu* page = MenuWith(1);
    page->Open(1, 0, nullptr);
    Frame();
    ScriptMenu* box = MenuWith(2);
    ScriptMenu* modal = MenuWith(1);
    M().SetMessageBoxMenu(0, 1);
    M().SetMessageBoxMenu(4, 2);
    const uint16_t id = M().OpenMessageBox("Overwrite?", 0, 0, "Yes", "No", "");
    // The box stacks over the active page and suspends it.
    EXPECT_EQ(Stack(), (std::vector<ScriptMenu*>{page, box}));
    EXPECT_EQ(page->m_State, ScriptMenu::kSuspending);
    EXPECT_EQ(M().OpenMessageBox("Disc removed", 4, 0, "OK", "", ""), id + 1);
    EXPECT_TRUE(M().IsModalBoxShown());
    EXPECT_EQ(box->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(M().GetTopMenu(), modal);
    EXPECT_EQ(M().m_CurrentBoxId, id);

    M().CloseMessageBox(12345);  // whatever the id
    EXPECT_FALSE(M().IsModalBoxShown());
    EXPECT_EQ(modal->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(box->m_State, ScriptMenu::kActive);
    EXPECT_EQ(box->m_BoxId, id);
    EXPECT_EQ(M().GetTopMenu(), box);
    // A modal box with no box shown: nothing comes back after it.
    M().CloseMessageBox(0);
    M().OpenMessageBox("Disc removed", 4, 0, "OK", "", "");
    M().CloseMessageBox(0);
    EXPECT_EQ(box->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(M().m_BoxFlags, 0u);
}

TEST_F(ScriptMenus, TheLayoutCentresTheTextsAndSizesTheBoxEffect) {
    WOR_tdst_World* world = OBJ_New<WOR_tdst_World>();
    WOR_tdst_World* saved = WOR_gpst_CurrentWorld;
    WOR_gpst_CurrentWorld = world;
    constexpr int32_t kPanel = 30;
    ASSERT_EQ(GFX_CreateWithId(&world->pst_ScreenEffects, 23, kPanel, owner), kPanel);
    // A box menu whose message item carries the frame as its second element
    // and the panel as its effect.
    ScriptMenu* box = Menu();
    ScriptMenuItem* message = TextItem(0);
    message->m_Visual->AddTextElement(me, "#", 1, -1, 0, 0, 0, {0.0f, 0.0f, 0.0f}, {1, 1, 0});
    message->m_Visual->AddEffectId(kPanel);
    box->AddItem(message, 1, false);
    TXO_SetEntryText(owner, 1, "#");
    M().SetMessageBoxMenu(3, 0);
    M().m_BoxTexts[3][ScriptMenuManager::kMessage] = nullptr;  // no text present
    M().Layout(3);
    EXPECT_FLOAT_EQ(GFX_GetFloatParam(&world->pst_ScreenEffects, kPanel, 23002), 0.5f);
    EXPECT_FLOAT_EQ(GFX_GetFloatParam(&world->pst_ScreenEffects, kPanel, 23003), 0.133334f);
    const float* frame = TXO_GetEntryPositionPtr(text, 1);
    ASSERT_NE(frame, nullptr);
    EXPECT_NEAR(frame[0], 0.7f, 1e-6f);
    EXPECT_NEAR(frame[1], 0.5f, 1e-6f);

    // With the message present: moved by the same dy as its bounds' centre
    // is off 0.5, and the box grows with it.
    M().SetMessageBoxMenu(3, 0);
    TXO_SetEntryText(owner, 0, "A long message line");
    ScriptMenuElement* e = M().m_BoxTexts[3][ScriptMenuManager::kMessage];
    e->SetPosition({0.3f, 0.2f, 0.0f});
    MATH_tdst_Vector lo, hi;
    TXO_GetRangeMin(owner, 0, 0, -1, &lo);
    TXO_GetRangeMax(owner, 0, 0, -1, &hi);
    M().Layout(3);
    const float y0 = 0.2f + lo.y, y1 = 0.2f + hi.y;
    const float top = std::min(0.5f, y0), bottom = std::max(0.5f, y1);
    EXPECT_NEAR(e->m_Offset.y, 0.5f - (top + bottom) * 0.5f, 1e-5f);
    EXPECT_NEAR(TXO_GetEntryPositionPtr(text, 0)[1], 0.2f + e->m_Offset.y, 1e-5f);
    EXPECT_NEAR(GFX_GetFloatParam(&world->pst_ScreenEffects, kPanel, 23003),
                std::min(bottom - top + 0.133334f, 0.85f), 1e-5f);
    // Setting the text puts the offset back; the next layout moves it again.
    e->SetText("x");
    EXPECT_EQ(e->m_Offset.y, 0.0f);

    GFX_RemoveAll(&world->pst_ScreenEffects, 0);
    OBJ_Free(world);
    WOR_gpst_CurrentWorld = saved;
}

TEST_F(ScriptMenus, TheThirtyThirdOpenIsRefusedAndABoxNeverWaitsForever) {
    std::vector<ScriptMenu*> open;
    for (int i = 0; i < ScriptMenuManager::kStackSize; ++i) {
        ScriptMenu* m = MenuWith(1);
        m->Open(0, 2, nullptr);
        Frame();
        open.push_back(m);
    }
    // Refused, and said once in the log however often it happens.
    testsupport::TempDir dir;
    const std::string cwd = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    PC_OpenLog();
    ScriptMenu* extra = MenuWith(1);
    extra->Open(0, 2, nullptr);
    MenuWith(1)->Open(0, 0, nullptr);
    PC_CloseLog();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(extra->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(extra->m_Parent, nullptr);
    EXPECT_EQ(M().GetStackCount(), ScriptMenuManager::kStackSize);
    EXPECT_EQ(M().GetTopMenu(), open.back());
    EXPECT_EQ(open.back()->m_State, ScriptMenu::kActive) << "the menu below is left as it was";
    const std::string log = dir.Read("QAR.LOG");
    const std::string line = "[Error] ScriptMenuManager - The menu stack is full (32 menus): a menu stays closed";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    M().PurgeOwner(0);

    // A suspended menu left on top by a purge of its child never becomes
    // active: a box opened now stops settling and shows.
    ScriptMenu* page = MenuWith(1);
    page->Open(0, 0, nullptr);
    Frame();
    ScriptMenu* child = MenuWith(1, them);
    child->Open(0, 0, nullptr);
    Frame();
    ASSERT_EQ(page->m_State, ScriptMenu::kSuspended);
    M().PurgeOwner(them);
    ASSERT_EQ(M().GetTopMenu(), page);
    M().SetMessageBoxMenu(0, M().CreateMenu(me));
    EXPECT_EQ(M().OpenMessageBox("still here", 0, 0, "", "", ""), 1);
    EXPECT_EQ(M().m_BoxFlags & ScriptMenuManager::kBoxShown, ScriptMenuManager::kBoxShown);
}

// ------------------------------------------------------------------ menus
TEST_F(ScriptMenus, OpenModesTreatTheMenuBelowEachTheirWay) {
    struct Case {
        int32_t mode;
        ScriptMenu::State below_after;  // once the frames ran
        size_t stack;
    } cases[] = {
        {0, ScriptMenu::kSuspended, 2},
        // Closed beneath it: it opens again when this one closes.
        {1, ScriptMenu::kClosed, 2},
        {2, ScriptMenu::kActive, 2},
        {3, ScriptMenu::kClosed, 1},
    };
    for (const Case& c : cases) {
        M().PurgeOwner(0);
        ScriptMenu* below = MenuWith(1);
        below->Open(1, 0, nullptr);
        Frame();
        ScriptMenu* m = MenuWith(2);
        m->Open(1, c.mode, nullptr);
        for (int i = 0; i < 4; ++i) Frame();
        EXPECT_EQ(below->m_State, c.below_after) << c.mode;
        EXPECT_EQ(m->m_State, ScriptMenu::kActive) << c.mode;
        EXPECT_EQ(M().GetTopMenu(), m) << c.mode;
        EXPECT_EQ(static_cast<size_t>(M().GetStackCount()), c.stack) << c.mode;
        EXPECT_EQ(m->m_FocusedItem, m->m_ItemLists[0][0]) << c.mode;
    }
    // A child of mode 0 that closes hands the activity back to its parent.
    ScriptMenu* parent = M().GetStackEntry(0);
    M().PurgeOwner(0);
    parent = MenuWith(1);
    parent->Open(1, 0, nullptr);
    Frame();
    ScriptMenu* child = MenuWith(1);
    child->Open(1, 0, nullptr);
    Frame();
    Frame();
    child->Close(0, nullptr, 1);
    EXPECT_EQ(parent->m_State, ScriptMenu::kResuming);
    Frame();
    EXPECT_EQ(parent->m_State, ScriptMenu::kActive);
    Frame();
    EXPECT_EQ(child->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(Stack(), std::vector<ScriptMenu*>{parent});
}

TEST_F(ScriptMenus, AChainOfThreeClosesToItsRootAndOpensTheNextMenu) {
    std::vector<ScriptMenu*> chain;
    for (int i = 0; i < 3; ++i) {
        ScriptMenu* m = MenuWith(1);
        m->Open(1, 0, nullptr);
        for (int f = 0; f < 3; ++f) Frame();
        chain.push_back(m);
    }
    ScriptMenu* next = MenuWith(1);
    ASSERT_EQ(Stack(), chain);
    chain[2]->Close(1, next, 1);
    for (int f = 0; f < 12 && next->m_State != ScriptMenu::kActive; ++f) Frame();
    for (ScriptMenu* m : chain) EXPECT_EQ(m->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(next->m_State, ScriptMenu::kActive);
    EXPECT_EQ(Stack(), std::vector<ScriptMenu*>{next});
    EXPECT_EQ(next->m_Parent, nullptr);
}

TEST_F(ScriptMenus, AMenuWithoutFadesIsActiveNextFrameOrTwoUnderASuspendingParent) {
    ScriptMenu* m = MenuWith(1);
    m->Open(0, 0, nullptr);
    EXPECT_EQ(m->m_State, ScriptMenu::kOpening);
    Frame();
    EXPECT_EQ(m->m_State, ScriptMenu::kActive);
    // Its child waits one frame more, while it suspends.
    ScriptMenu* child = MenuWith(1);
    child->Open(0, 0, nullptr);
    EXPECT_EQ(m->m_State, ScriptMenu::kSuspending);
    Frame();
    EXPECT_EQ(m->m_State, ScriptMenu::kSuspended);
    EXPECT_EQ(child->m_State, ScriptMenu::kOpening);
    Frame();
    EXPECT_EQ(child->m_State, ScriptMenu::kActive);
    // A suspend fade holds the child back until it ends.
    child->Close(0, nullptr, 1);
    Frame();
    Frame();
    ASSERT_EQ(m->m_State, ScriptMenu::kActive);
    m->AddFade(Fade(0, 255, 0, 1.0f), ScriptMenu::kSuspendFades);
    child->Open(0, 0, nullptr);
    for (int f = 0; f < 3; ++f) Frame(0.3);
    EXPECT_EQ(child->m_State, ScriptMenu::kOpening);
    Frame(0.2);
    Frame();
    Frame();
    EXPECT_EQ(child->m_State, ScriptMenu::kActive);
}

TEST_F(ScriptMenus, TheDefaultItemIsTheFirstOfListZeroUnlessOneIsFlagged) {
    ScriptMenu* m = Menu();
    ScriptMenuItem* a = Item();
    ScriptMenuItem* b = Item();
    ScriptMenuItem* c = Item();
    m->AddItem(c, 1, true);  // list 1 never gives the default
    EXPECT_EQ(m->m_DefaultItem, nullptr);
    m->AddItem(a, 0, false);
    m->AddItem(b, 0, false);
    EXPECT_EQ(m->m_DefaultItem, a);
    m->AddItem(c, 0, true);
    EXPECT_EQ(m->m_DefaultItem, c);
    m->SelectDefault(1);
    EXPECT_EQ(m->m_DefaultItem, b);
    m->SelectDefault(0xFFFFFFFFu);
    EXPECT_EQ(m->m_DefaultItem, a);
    // A menu with nothing in list 0 opens without a focus, and closes.
    ScriptMenu* empty = Menu();
    empty->AddItem(Item(), 1, false);
    empty->Open(1, 0, nullptr);
    Frame();
    EXPECT_EQ(empty->m_State, ScriptMenu::kActive);
    EXPECT_EQ(empty->m_FocusedItem, nullptr);
    empty->Close(0, nullptr, 1);
    Frame();
    EXPECT_EQ(empty->m_State, ScriptMenu::kClosed);
}

TEST_F(ScriptMenus, AListOfFiveRowsScrollsTenEntriesBothWays) {
    auto* list = static_cast<ScriptListMenu*>(M().GetMenu(M().CreateListMenu(me)));
    for (int32_t r = 0; r < 5; ++r) list->AddItem(TextItem(r), 0, false);
    for (int32_t e = 0; e < 10; ++e) list->AddEntry(("Entry " + std::to_string(e)).c_str());
    list->Open(1, 0, nullptr);
    Frame();
    EXPECT_EQ(EntryText(0), "Entry 0");
    EXPECT_EQ(EntryText(4), "Entry 4");
    // Down: the focus row goes to rows 1 and 2, then the window scrolls.
    struct Step {
        int32_t selected, row, top;
    };
    const Step down[] = {{1, 1, 0}, {2, 2, 0}, {3, 2, 1}, {4, 2, 2}, {5, 2, 3}, {6, 2, 4},
                         {7, 2, 5}, {8, 2, 6}, {9, 2, 7}, {9, 2, 7}};
    for (const Step& s : down) {
        list->Navigate(1);
        EXPECT_EQ(list->GetSelectedIndex(), s.selected);
        EXPECT_EQ(list->m_FocusRow, s.row) << s.selected;
        EXPECT_EQ(list->GetTopIndex(), s.top) << s.selected;
    }
    EXPECT_EQ(list->m_FocusedItem, list->m_ItemLists[0][2]);
    EXPECT_STREQ(list->GetSelectedText(), "Entry 9");
    EXPECT_EQ(EntryText(0), "Entry 7");
    // Rows past the last entry show a single space.
    EXPECT_EQ(EntryText(3), " ");
    EXPECT_EQ(EntryText(4), " ");
    // Up: the window scrolls back until the selection reaches 2.
    const Step up[] = {{8, 2, 6}, {7, 2, 5}, {6, 2, 4}, {5, 2, 3}, {4, 2, 2},
                       {3, 2, 1}, {2, 2, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    for (const Step& s : up) {
        list->Navigate(0);
        EXPECT_EQ(list->GetSelectedIndex(), s.selected);
        EXPECT_EQ(list->m_FocusRow, s.row) << s.selected;
        EXPECT_EQ(list->GetTopIndex(), s.top) << s.selected;
    }
    EXPECT_EQ(list->m_FocusedItem, list->m_ItemLists[0][0]);
    EXPECT_EQ(EntryText(0), "Entry 0");
}

TEST_F(ScriptMenus, RemovingEntriesKeepsTheSelectionOnAnEntry) {
    auto* list = static_cast<ScriptListMenu*>(M().GetMenu(M().CreateListMenu(me)));
    for (int32_t r = 0; r < 3; ++r) list->AddItem(TextItem(r), 0, false);
    for (const char* e : {"A", "B", "C", "D", "E"}) list->AddEntry(e);
    list->Open(1, 0, nullptr);
    Frame();
    for (int i = 0; i < 3; ++i) list->Navigate(1);
    ASSERT_STREQ(list->GetSelectedText(), "D");
    // The selected entry goes: the one before it is selected.
    list->RemoveEntry("D");
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_STREQ(list->GetSelectedText(), "C");
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    // An entry after the selection: the index names the selected entry.
    list->RemoveEntry("E");
    EXPECT_STREQ(list->GetSelectedText(), "C");
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    // One before it, the first: the index follows the entries.
    list->RemoveEntry("A");
    EXPECT_STREQ(list->GetSelectedText(), "B");
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_GE(list->GetTopIndex(), 0);
    EXPECT_EQ(EntryText(0), "B");
    EXPECT_EQ(EntryText(1), "C");
    EXPECT_EQ(EntryText(2), " ");
    list->RemoveEntry("nothing");
    EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(ScriptMenus, GridFocusFallsBackToAnEarlierCellAndStaysInTheArray) {
    // Three rows of five columns, cells filled but for row 1's last three.
    auto* grid = static_cast<ScriptGridMenu*>(M().GetMenu(M().CreateGridMenu(me, 3, 5)));
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            if (y == 1 && x >= 2) continue;
            grid->SetCell(Item(), false, x, y);
        }
    }
    grid->Open(1, 0, nullptr);
    Frame();
    EXPECT_EQ(grid->m_GridRow, 2);
    EXPECT_EQ(grid->m_GridColumn, 0);
    // Up into row 1 at column 4: empty, so the nearest earlier cell (1, 1).
    for (int i = 0; i < 4; ++i) grid->Navigate(3);
    grid->Navigate(0);
    EXPECT_EQ(grid->m_GridRow, 1);
    EXPECT_EQ(grid->m_GridColumn, 4);
    EXPECT_EQ(grid->m_FocusedItem, grid->GetCell(1, 1));
    // Every direction many times over: never outside the cells.
    for (int32_t d : {0, 1, 2, 3}) {
        for (int i = 0; i < 11; ++i) {
            grid->Navigate(d);
            EXPECT_GE(grid->m_GridRow, 0);
            EXPECT_LT(grid->m_GridRow, 3);
            EXPECT_GE(grid->m_GridColumn, 0);
            EXPECT_LT(grid->m_GridColumn, 5);
            EXPECT_NE(grid->m_FocusedItem, nullptr);
        }
    }
    // Wrapping: up from row 0 to row 2, right from column 4 to 0.
    grid->m_GridRow = 0;
    grid->Navigate(0);
    EXPECT_EQ(grid->m_GridRow, 2);
    grid->m_GridColumn = 4;
    grid->Navigate(3);
    EXPECT_EQ(grid->m_GridColumn, 0);
    grid->Navigate(2);
    EXPECT_EQ(grid->m_GridColumn, 4);
    EXPECT_EQ(grid->m_FocusedItem, grid->GetCell(4, 2));
}

// ------------------------------------------------------------------ actions
TEST_F(ScriptMenus, ActionsWithoutConditionsFireEveryActiveFrame) {
    AI_MessageBox* box = AI_pst_GetMessageBox(owner);
    ASSERT_NE(box, nullptr);
    AI_Message message{};
    message.i_Type = 50;
    message.i_Id = 999;
    ScriptMenu* m = MenuWith(1);
    m->AddAction(M().GetAction(M().CreateSendMessageAction(me, &message)));
    // With a condition (never evaluated here) an action never fires.
    const int32_t guarded = M().CreateSendMessageAction(me, &message);
    M().GetAction(guarded)->AddCondition(M().GetCondition(M().CreateButtonPressedCondition(me, 0, 1)));
    m->AddAction(M().GetAction(guarded));
    m->Open(0, 0, nullptr);
    Frame();  // the opening completes
    EXPECT_EQ(box->ul_Count, 0u);
    for (uint32_t f = 1; f <= 3; ++f) {
        Frame();
        EXPECT_EQ(box->ul_Count, f);
    }
    EXPECT_EQ(box->ast_Messages[0].i_Id, 999);
    // A full box drops them.
    for (int f = 0; f < 4; ++f) Frame();
    EXPECT_EQ(box->ul_Count, static_cast<uint32_t>(AI_C_MessageBoxSlots));

    // A child stacked over an active menu runs nothing.
    ScriptMenu* closing = MenuWith(1);
    closing->AddAction(M().GetAction(M().CreateCloseMenuAction(me, 0, -1, 1)));
    closing->Open(0, 2, nullptr);
    Frame();
    Frame();
    EXPECT_EQ(closing->m_State, ScriptMenu::kActive);
    // Alone, a close action closes the menu on its first active frame.
    M().PurgeOwner(0);
    closing = MenuWith(1);
    closing->AddAction(M().GetAction(M().CreateCloseMenuAction(me, 0, -1, 1)));
    closing->Open(0, 0, nullptr);
    Frame();
    EXPECT_EQ(closing->m_State, ScriptMenu::kActive);
    Frame();
    EXPECT_EQ(closing->m_State, ScriptMenu::kClosing);
    Frame();
    EXPECT_EQ(closing->m_State, ScriptMenu::kClosed);
    EXPECT_EQ(M().GetTopMenu(), nullptr);
}

TEST_F(ScriptMenus, ActionListsRunTheirActionsOnceEvenWhenTheyHoldThemselves) {
    ScriptMenu* m = MenuWith(2);
    ScriptMenuItem* second = m->m_ItemLists[0][1];
    const int32_t focus = M().CreateFocusAction(me, M().SlotOf(second));
    const int32_t open_other = M().CreateOpenMenuAction(me, M().CreateMenu(me), 1, 2);
    const int32_t list = M().CreateActionList(me, focus, open_other);
    M().GetAction(list)->Add(M().GetAction(list));
    m->m_ItemLists[0][0]->AddAction(M().GetAction(list));
    m->Open(1, 0, nullptr);
    Frame();
    Frame();  // the focused item runs its list
    EXPECT_EQ(m->m_FocusedItem, second);
    EXPECT_EQ(M().GetStackCount(), 2);
    // A focus action on a plain action: Add does nothing.
    M().GetAction(focus)->Add(M().GetAction(list));
    EXPECT_TRUE(M().GetAction(focus)->m_SubActions.empty());
}

// ------------------------------------------------------------------ fades
TEST_F(ScriptMenus, AFadeRampsAfterItsFirstUpdateAndEndsByItsTimes) {
    ScriptMenuVisual* v = M().GetVisual(M().CreateVisual(me));
    struct Case {
        float duration, delay, end;
        std::vector<std::pair<double, int>> frames;  // seconds after start, alpha (-1: stopped at end)
    } cases[] = {
        // Shorter end time: stops as the ramp ends.
        {1.0f, 0.0f, 0.5f, {{0.0, 0}, {0.5, 127}, {0.75, 191}, {1.0, -1}}},
        // Longer end time: holds just short of the end value until then.
        {1.0f, 0.0f, 2.0f, {{0.0, 0}, {0.5, 127}, {1.0, 254}, {1.9, 254}, {2.0, -1}}},
        // A delay holds the start value first; no duration skips the ramp.
        {0.0f, 0.5f, 0.0f, {{0.0, 0}, {0.25, 0}, {0.6, -1}}},
    };
    for (const Case& c : cases) {
        ScriptMenuFade* f = Fade(0, 0, 255, c.duration, c.delay, c.end);
        f->m_Targets = {v};
        Frame();
        const uint64_t start = g_cycles;
        v->SetAlpha(77);
        f->Start();
        EXPECT_EQ(v->m_Alpha, 0) << "the start value at once";
        v->SetAlpha(77);
        Frame();
        EXPECT_EQ(v->m_Alpha, 77) << "nothing on the first update";
        for (const auto& [t, alpha] : c.frames) {
            g_cycles = start + static_cast<uint64_t>(t * static_cast<double>(PerSecond()));
            Frame();
            if (alpha < 0) {
                EXPECT_FALSE(f->IsRunning()) << t;
                EXPECT_EQ(v->m_Alpha, 255) << t;
            } else {
                EXPECT_TRUE(f->IsRamping()) << t;
                EXPECT_NEAR(v->m_Alpha, alpha, 1) << t;
            }
        }
    }
}

TEST_F(ScriptMenus, AFiveSecondFadeLastsFiveSecondsAndARunningFadeIsNotRestarted) {
    ScriptMenuVisual* v = M().GetVisual(M().CreateVisual(me));
    ScriptMenuFade* f = Fade(1, 0, 200, 5.0f, 0.0f, 0.0f);
    f->m_Targets = {v};
    Frame();
    f->Start();
    Frame();
    Frame(2.5);
    EXPECT_NEAR(v->m_HighlightLevel, 100, 1);
    // Starting again changes nothing: the ramp goes on from its start.
    f->Start();
    EXPECT_NEAR(v->m_HighlightLevel, 100, 1);
    Frame(2.4);
    EXPECT_TRUE(f->IsRunning());
    EXPECT_NEAR(v->m_HighlightLevel, 196, 1);
    Frame(0.1);
    EXPECT_FALSE(f->IsRunning());
    EXPECT_EQ(v->m_HighlightLevel, 200);
    EXPECT_TRUE(M().m_RunningFades.empty());
    // Cancel stops without the end value.
    v->SetHighlightLevel(5);
    f->Start();
    f->Cancel();
    EXPECT_EQ(v->m_HighlightLevel, 0);
    EXPECT_FALSE(f->IsRunning());
}

TEST_F(ScriptMenus, ItemFadesTimeTheTransitionsAndBoxMenusSkipThem) {
    ScriptMenu* m = Menu();
    ScriptMenuItem* item = TextItem(0);
    m->AddItem(item, 0, false);
    item->AddFade(Fade(0, 0, 255, 1.0f), ScriptMenuItem::kOpen);
    item->AddFade(Fade(1, 0, 255, 0.2f), ScriptMenuItem::kFocusGained);
    m->Open(1, 0, nullptr);
    Frame();
    EXPECT_EQ(m->m_State, ScriptMenu::kOpening);
    Frame(0.5);
    EXPECT_EQ(m->m_State, ScriptMenu::kOpening);
    Frame(0.6);
    Frame();
    EXPECT_EQ(m->m_State, ScriptMenu::kActive);
    EXPECT_EQ(item->m_Visual->m_Alpha, 255);
    EXPECT_TRUE(item->m_StateFades[ScriptMenuItem::kFocusGained][0]->IsRunning());
    m->Close(0, nullptr, 1);
    Frame();
    EXPECT_EQ(m->m_State, ScriptMenu::kClosed);

    // As a box: open and active in the same call, alpha full, no fade.
    M().SetMessageBoxMenu(5, 0);
    item->m_Visual->SetAlpha(0);
    M().OpenMessageBox("now", 5, 0, "", "", "");
    EXPECT_EQ(m->m_State, ScriptMenu::kActive);
    EXPECT_FALSE(item->m_StateFades[ScriptMenuItem::kOpen][0]->IsRunning());
    EXPECT_EQ(item->m_Visual->m_Alpha, 255);
}

// ------------------------------------------------------------------ visuals
TEST_F(ScriptMenus, VisualsWriteTheirEntriesHiddenWithTheirColourAndPlace) {
    ScriptMenuVisual* v = M().GetVisual(M().CreateVisual(me));
    v->AddTextElement(me, "label", 2, -1, 0x800, 0xFF000000u, 0xFFFFFFFFu, {0.25f, 0.5f, 0.0f}, {1, 1, 0});
    // Adding an element writes nothing: the visual is never shown.
    EXPECT_EQ(EntryText(2), "");
    // Nothing to set: no text-reference element.
    v->SetLastTextRef(0x0B000001u, 3);
    EXPECT_EQ(EntryText(2), "");
    EXPECT_EQ(TXO_GetEntry(text, 2)->uw_Flags, 0);
    v->SetAlpha(128);
    v->SetHighlightLevel(255);
    v->SetLastElementText("Resume");
    EXPECT_EQ(EntryText(2), "Resume");
    const TextEntry* e = TXO_GetEntry(text, 2);
    ASSERT_NE(e, nullptr);
    // Hidden, and with a highlight the 0x800 bit goes.
    EXPECT_EQ(e->uw_Flags, TXO_C_Entry_Hidden);
    EXPECT_EQ(text->dst_Char[e->uw_First].ul_Color, 0x7FFFFFFFu);
    EXPECT_FLOAT_EQ(e->f_X, 0.25f);
    EXPECT_FLOAT_EQ(e->f_Y, 0.5f);
    // Half-way to the highlight colour, each channel blended.
    v->SetHighlightLevel(128);
    v->SetAlpha(255);
    v->SetLastElementText("Resume");
    const uint32_t c = text->dst_Char[e->uw_First].ul_Color;
    EXPECT_EQ(c & 0x00FFFFFFu, 0x00808080u);
    EXPECT_EQ(c >> 24, 0xFEu);
    // Moving a text element moves its entry by its offset.
    v->GetElement(0)->MoveBy({0.0f, 0.1f, 0.0f});
    EXPECT_FLOAT_EQ(e->f_Y, 0.6f);
}

}  // namespace
}  // namespace menutest
