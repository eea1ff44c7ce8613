// The title scene: the settings kept across the reset of the global script
// state, the map table and its load-map pages, the main pages, the fade-in
// and idle watch, the menu messages, the button code and the option mend.

#include <string>
#include <vector>

#include "Extern/Base/common/src/base/clock.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/FrontEnd.h"
#include "GameScripts/GameFlow/FrontEndLayout.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "GameScripts/GameFlow/MenusOptions.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "PCShell/PCsaves.h"
#include "PCShell/PCtimer.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

// Builds the title scene with the objects its script talks to, runs the script's start functions
// directly and then checks pages, tracks, messages and requested maps. Time is under the test's
// control: Frames steps the flow, moves two fake clocks on by a sixtieth of a second and updates
// the menu manager, so fades and waits last an exact number of frames. Messages reach the script
// either by a direct call, which acts at once, or through the message queue, which needs frames to
// run. Most results are read from variables of the front end and of the game state.
uint64_t g_cycles = 0;
uint64_t FakeCycles() { return g_cycles; }
float g_engine_seconds = 0.0f;
float EngineSeconds() { return g_engine_seconds; }

// Collects the diagnostic reports. Tests clear it before a call and then count the entries to see
// that a bad request was reported exactly once.
std::vector<std::string> g_reports;
void Watch(const char* text) { g_reports.emplace_back(text); }

constexpr uint32_t kSuspendedFlag = 0x4000000u;
// Build writes this sequence into the front end's ai_CodeButtons, so the script and the test that
// enters the code work from the same values.
constexpr uint32_t kCode[8] = {12, 12, 14, 14, 13, 15, 13, 15};

class FrontEndModel : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The manager is shared by the whole program. It is created only when absent, and
        // own_manager_ remembers this so that TearDown destroys only a manager made here.
        if (!ScriptMenuManager::Exists()) {
            ScriptMenuManager::Create();
            own_manager_ = true;
        }
        g_reports.clear();
        AI_gpfn_DiagErrorWatch = &Watch;
        g_cycles = 1000;
        g_engine_seconds = 10.0f;
        // Both clocks are replaced because the code under test may measure time by either. Frames
        // must keep them in step.
        PC_SetStopwatchClock(FakeCycles);
        PC_SetTimeSource(EngineSeconds);
    }
    void TearDown() override {
        // The hooks are global and point at functions of these tests, so they are taken out before
        // the next fixture runs.
        AI_gpfn_DiagErrorWatch = nullptr;
        PC_SetStopwatchClock(nullptr);
        PC_SetTimeSource(nullptr);
        if (own_manager_) ScriptMenuManager::Destroy();
        FlowTest::TearDown();
    }
    // The game state, Global, the interface manager, the interface object
    // (which builds its pages in the first frames), the camera, a title spot
    // and the front end's object; `values` are the front end's own.
    void Build(std::vector<std::string> state = {}, std::vector<std::string> values = {}) {
        ModelObject gs;
        gs.name = "GameState";
        gs.layout = "GameState";
        gs.key = GameState_C_ObjectKey;
        gs.values = std::move(state);
        Add(gs);
        ModelObject global;
        global.name = "Global";
        global.layout = "Global";
        global.key = Global_C_ObjectKey;
        global.functions = {Global_C_Key_trk_Restart, Global_C_Key_trk_Main};
        Add(global);
        AddRewindManager({0.0f, 13.0f, 0.0f});
        AddPlayer({0.0f, -10.0f, 0.0f});
        ModelObject ui;
        ui.name = "Interface";
        ui.layout = "GameInterfaceManager";
        ui.key = GameInterfaceManager_C_ObjectKey;
        ui.functions = {GameInterfaceManager_C_Key_trk_Off, GameInterfaceManager_C_Key_trk_Reactivate,
                        GameInterfaceManager_C_Key_trk_Main};
        Add(ui);
        AddPlain("BoxOwner", {1.0f, 1.0f, 0.0f}, Menus_C_BoxOwnerKey);
        AddPlain("Camera", {0.0f, 0.0f, 2.0f}, 0xCC000403u);
        spot_key_ = AddPlain("TitleSpot", {3.0f, -4.0f, 1.5f});
        ModelObject menus;
        menus.name = "Menus";
        menus.layout = "Menus";
        menus.key = Menus_C_ObjectKey;
        menus.tracks[0] = Menus_C_Key_trk_BuildPages;
        menus.tracks[2] = Menus_C_Key_trk_WireMenus;
        menus.functions = {Menus_C_Key_trk_WatchPause, Menus_C_Key_trk_Messages, Menus_C_Key_trk_Suspended};
        Add(menus);
        ModelObject fe;
        fe.name = "FrontEnd";
        fe.layout = "FrontEnd";
        fe.functions = {FrontEnd_C_Key_trk_Messages,  FrontEnd_C_Key_trk_FadeIn,           FrontEnd_C_Key_trk_WatchIdle,
                        FrontEnd_C_Key_trk_WaitLoad, FrontEnd_C_Key_trk_RefreshSaveSlots, FrontEnd_C_Key_trk_NoStorage};
        fe.values = std::move(values);
        // The code is appended after the caller's own values, as entries such as
        // "ai_CodeButtons[0] 12".
        for (int i = 0; i < 8; ++i) fe.values.push_back("ai_CodeButtons[" + std::to_string(i) + "] " + std::to_string(kCode[i]));
        Add(fe);
        ASSERT_NO_FATAL_FAILURE(Load());
        me = Object("FrontEnd");
        ui_ = Object(Menus_C_ObjectKey);
        gs_ = Object(GameState_C_ObjectKey);
        camera_ = Object(0xCC000403u);
        // The spot's object exists only once the world is loaded, so it is looked up by the key
        // kept from AddPlain and set here.
        SetObject(me, "mo_CameraSpot", Object(spot_key_));
        hero_ = Object("Player");
        AI_EvalFunc_AIMainActorSet_C(hero_, 0);
        // Gives the interface object time to build and wire its pages. The front end's own pages
        // are built afterwards, by Construct.
        Frames(40);
    }
    // The start-up functions in order, then the first current track on
    // track 2 (the idle watch's, which leaving the start page clears).
    void Construct() {
        RunAs(me, FrontEnd_trk_InitTables);
        RunAs(me, FrontEnd_trk_BuildPages);
        RunAs(me, FrontEnd_trk_BuildMainMenu, 2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            RunFrames(1);
            // The clock counts cycles, so a sixtieth of a second is the cycle rate divided by 60.
            // It moves after the frame, which means a frame sees the time reached by the ones
            // before it.
            g_cycles += zun::Clock::GetInstance()->GetCyclesPerSecond() / 60;
            g_engine_seconds += 1.0f / 60.0f;
            g_pScriptMenuManager->Update();
        }
        // Calls a test makes between frames, such as Message or RunAs, thus find the default world
        // as the current one.
        WOR_gpst_CurrentWorld = WOR_gpst_DefaultWorld;
    }
    void Message(int32_t id, int32_t param) {
        // The script function is called directly and not through the queue, so it needs a
        // procedure context for the object set up by hand.
        AI_ProcedureContext context(me);
        FrontEnd_Message(me, id, param);
    }
    AI_Function* TrackOf(int track) { return InstanceOf(me)->apst_Tracks[track]; }
    // Turns a function key into the pointer a track holds, so that it can be compared with
    // TrackOf.
    static AI_Function* Function(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    int32_t State(const char* name) { return GetInt(gs_, name); }
    // The restart Global was asked for: (map, start).
    std::pair<int32_t, int32_t> Restart() {
        return {GetInt(gs_, "mk_CheckpointMap"), GetInt(gs_, "mi_StartPoint")};
    }

    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* ui_ = nullptr;
    OBJ_tdst_GameObject* gs_ = nullptr;
    OBJ_tdst_GameObject* camera_ = nullptr;
    OBJ_tdst_GameObject* hero_ = nullptr;
    uint32_t spot_key_ = 0;
    bool own_manager_ = false;
};

// ------------------------------------------------------------------ construction
TEST_F(FrontEndModel, TheKeptGameStateValuesSurviveTheResetAndTheTableIsFilled) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The game state as the universe's global instance, with values that
    // are not its initial ones: the reset takes every variable back to
    // those but the kept ones.
    struct Set {
        const char* name;
        int32_t value;
    };
    for (const Set& v : {Set{"mi_ProfileBits", 0x5000}, Set{"mk_MapToLoad", 77}, Set{"mk_CurrentMap", 78},
                         Set{"mi_StartPoint", 79}, Set{"mk_CheckpointMap", 80}, Set{"mi_StartUpState", 6},
                         Set{"mi_QuitToMenu", 1}, Set{"mb_DebugKeys", 1}, Set{"mi_DebugOption2", 1},
                         Set{"mi_DebugOption3", 1}, Set{"mi_Options", 0x0F0}, Set{"mi_EquipmentWord", 3},
                         Set{"mi_HintCount", 5}}) {
        SetInt(gs_, v.name, v.value);
    }
    // The real global instance is put back straight after the one call that needs the swap, before
    // anything is checked.
    AI_Instance* const global = AI_gpst_GlobalInstance;
    AI_gpst_GlobalInstance = InstanceOf(gs_);
    RunAs(me, FrontEnd_trk_InitTables);
    AI_gpst_GlobalInstance = global;
    // These two are the counter-check: they were set to 3 and 5 and are not among the kept values,
    // so the reset must bring them to 0.
    EXPECT_EQ(State("mi_EquipmentWord"), 0);
    EXPECT_EQ(State("mi_HintCount"), 0);
    EXPECT_EQ(State("mi_ProfileBits"), 0x5000);
    EXPECT_EQ(State("mk_MapToLoad"), 77);
    EXPECT_EQ(State("mk_CurrentMap"), 78);
    EXPECT_EQ(State("mi_StartPoint"), 79);
    EXPECT_EQ(State("mk_CheckpointMap"), 80);
    EXPECT_EQ(State("mi_StartUpState"), 6);
    EXPECT_EQ(State("mi_QuitToMenu"), 1);
    EXPECT_EQ(State("mb_DebugKeys"), 1);
    EXPECT_EQ(State("mi_DebugOption2"), 1);
    EXPECT_EQ(State("mi_DebugOption3"), 1);
    // The word takes the current language and the profile's bits, and keeps
    // them through the apply.
    EXPECT_EQ(State("mi_Options") & 0xF000, 0x5000);
    EXPECT_EQ((State("mi_Options") >> 4) & 0xF, TEXT_GetCurrentLanguage());
    struct Row {
        int i;
        int32_t map, start;
        bool named;
    };
    // The rows cover both ends of the table and its gaps. An entry without a map has -1 for map
    // and start and an empty name, while entry 125 has a map and a name but no start.
    for (const Row& r : {Row{0, 0x2200B526, 0x2200B794, true}, Row{1, 0x2200B528, 0x2200CB57, true},
                         Row{2, -1, -1, false}, Row{122, -1, -1, false}, Row{123, 0x0F004E2C, 0x0F004E87, true},
                         Row{124, 0x2B0066FB, 0x2B0068CF, true}, Row{125, 0x0B00A848, -1, true}}) {
        SCOPED_TRACE(r.i);
        EXPECT_EQ(GetInt(me, "ai_MapKeys", r.i), r.map);
        EXPECT_EQ(GetInt(me, "ai_MapStarts", r.i), r.start);
        EXPECT_EQ(std::string(FrontEnd_MapName(me, r.i)).empty(), !r.named);
    }
}

// The open-menu target of a page's list on the cancel condition.
ScriptMenu* NextPage(ScriptMenu* page) {
    // The first open action in list order wins, and conditions are not looked at. Null means that
    // no list of the page opens another one, which ends the walk over the pages.
    for (ScriptMenuAction* list : page->m_Actions) {
        for (ScriptMenuAction* sub : list->m_SubActions) {
            if (sub->m_Kind == ScriptMenuAction::kOpen) return sub->m_Menu;
        }
    }
    return nullptr;
}

TEST_F(FrontEndModel, OneHundredTwentySixMapsMakeFivePagesWithTheirTitles) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    ScriptMenu* page = g_pScriptMenuManager->GetMenu(GetInt(me, "mi_FirstLoadMapPage"));
    ASSERT_NE(page, nullptr);
    std::vector<size_t> sizes;
    std::vector<std::string> titles;
    std::vector<int32_t> slots;
    // The limit of eight pages keeps the walk finite should the pages be linked in a ring.
    for (; page && sizes.size() < 8; page = NextPage(page)) {
        sizes.push_back(page->m_ItemLists[0].size());
        ASSERT_FALSE(page->m_ItemLists[1].empty());
        ScriptMenuElement* title = page->m_ItemLists[1][0]->m_Visual->GetElement(0);
        titles.emplace_back(title->GetText() ? title->GetText() : "");
        slots.push_back(title->m_EntryIndex);
    }
    // 126 maps at 30 to a page fill four pages and leave 126 - 120 = 6 for the fifth.
    EXPECT_EQ(sizes, (std::vector<size_t>{30, 30, 30, 30, 6}));
    ASSERT_EQ(titles.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(titles[size_t(i)], "Load Map - \\p5\\B : more") << i;
    EXPECT_EQ(titles[4], "Load Map - \\p5\\D : back");
    // Each page takes 31 lines from slot 0 on: the text slot wraps at 62.
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 31, 0, 31, 0}));
    // Map 125's item loads it: its select list posts 50/1001 with 125.
    ScriptMenuItem* last = g_pScriptMenuManager->GetItem(GetInt(me, "ai_MapItems", 125));
    ASSERT_NE(last, nullptr);
    bool posts = false;
    for (ScriptMenuAction* list : last->m_Actions) {
        for (ScriptMenuAction* sub : list->m_SubActions) {
            posts |= sub->m_Kind == ScriptMenuAction::kMessage && sub->m_Message.i_Id == 1001 &&
                     sub->m_Message.i_Param == 125;
        }
    }
    EXPECT_TRUE(posts);
}

// The focus target of an item's list on the given condition; -1 none.
int32_t FocusOn(ScriptMenuItem* item, ScriptMenuCondition* c) {
    for (ScriptMenuAction* list : item->m_Actions) {
        // Only the first condition of a list is compared, by pointer, so a list that names the
        // wanted condition later is passed over.
        if (list->m_Conditions.empty() || list->m_Conditions[0] != c) continue;
        for (ScriptMenuAction* sub : list->m_SubActions) {
            if (sub->m_Kind == ScriptMenuAction::kFocus) return g_pScriptMenuManager->SlotOf(sub->m_Item);
        }
    }
    return -1;
}

TEST_F(FrontEndModel, SixteenMapsLeaveOneItemInTheSecondColumn) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Only the tables are filled here. The pages are built by the call below, with 16 maps in
    // place of the full 126.
    RunAs(me, FrontEnd_trk_InitTables);
    int32_t first = -1;
    const AI_TextRef title{0xFFFFFFFFu, 0};
    // The function writes the number of the first page it builds through the pointer. The -1 put
    // there before stands for no page.
    FrontEnd_fn_BuildLoadMapPages(me, &first, 16, &title, 0, 0.2f, 0.045f);
    ScriptMenu* page = g_pScriptMenuManager->GetMenu(first);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_ItemLists[0].size(), 16u);
    ScriptMenuManager& m = *g_pScriptMenuManager;
    ScriptMenuCondition* left = m.GetCondition(GetInt(ui_, "mi_LeftButton"));
    ScriptMenuCondition* right = m.GetCondition(GetInt(ui_, "mi_RightButton"));
    ScriptMenuCondition* up = m.GetCondition(GetInt(ui_, "mi_UpButton"));
    ScriptMenuCondition* down = m.GetCondition(GetInt(ui_, "mi_DownButton"));
    ASSERT_TRUE(left && right && up && down);
    auto item = [&](int i) { return m.GetItem(GetInt(me, "ai_MapItems", i)); };
    // A column has 15 rows, so items 0 to 14 fill the first and item 15 stands alone at the top of
    // the second.
    const int32_t lone = GetInt(me, "ai_MapItems", 15);
    // With two columns, left and right from the first row both lead to the other column, one of
    // them by wrapping round.
    EXPECT_EQ(FocusOn(item(0), left), lone);
    EXPECT_EQ(FocusOn(item(0), right), lone);
    EXPECT_EQ(FocusOn(item(15), left), GetInt(me, "ai_MapItems", 0));
    // Rows 1 to 14 have no neighbour in the second column, so they must have no focus change for
    // left or right at all.
    for (int r = 1; r < 15; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(FocusOn(item(r), left), -1);
        EXPECT_EQ(FocusOn(item(r), right), -1);
    }
    // The columns wrap: up from the first row to the last, down from the
    // lone item back to itself.
    EXPECT_EQ(FocusOn(item(0), up), GetInt(me, "ai_MapItems", 14));
    EXPECT_EQ(FocusOn(item(14), down), GetInt(me, "ai_MapItems", 0));
    EXPECT_EQ(FocusOn(item(15), down), lone);
    EXPECT_EQ(FocusOn(item(15), up), lone);
}

class FrontEndExtras : public FrontEndModel, public testing::WithParamInterface<bool> {};

TEST_P(FrontEndExtras, WithoutTheExtrasBitTheSecondPageShowsAPlainLine) {
    {
        const bool extras = GetParam();
        // The two values differ in bit 0x1000 alone, which decides whether the extras page and its
        // item are built. Bit 0x4000 is set in both, and the last check expects it cleared either
        // way.
        ASSERT_NO_FATAL_FAILURE(Build({extras ? "mi_ProfileBits 0x5000" : "mi_ProfileBits 0x4000"}));
        Construct();
        ScriptMenu* second = g_pScriptMenuManager->GetMenu(GetInt(me, "mi_SecondPage"));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(GetInt(me, "mi_ExtrasPage") != -1, extras);
        EXPECT_EQ(GetInt(me, "mi_ExtrasOpenItem") != -1, extras);
        // The toggles: the extras item (when built) and the credits item.
        EXPECT_EQ(second->m_ItemLists[0].size(), extras ? 2u : 1u);
        EXPECT_EQ(State("mi_ProfileBits") & 0x4000, 0);
    }
}
INSTANTIATE_TEST_SUITE_P(Bit, FrontEndExtras, testing::Bool());

// ------------------------------------------------------------------ running
class FrontEndFade : public FrontEndModel, public testing::WithParamInterface<int> {};

TEST_P(FrontEndFade, HalfASecondOfFadeThenTheStartPageOrTheMainPage) {
    {
        // The parameter is the starting value of mi_QuitToMenu: 1 stands for coming back from a
        // game, 0 for a fresh start.
        const int back = GetParam();
        ASSERT_NO_FATAL_FAILURE(Build({"mi_QuitToMenu " + std::to_string(back)}));
        Construct();
        EXPECT_EQ(TrackOf(2), Function(FrontEnd_C_Key_trk_FadeIn));
        EXPECT_EQ(TrackOf(0), Function(FrontEnd_C_Key_trk_Messages));
        EXPECT_TRUE(camera_->ul_StatusFlags & 0x400000u);
        Frames(20);  // a third of a second: still fading
        EXPECT_EQ(TrackOf(2), Function(FrontEnd_C_Key_trk_FadeIn));
        // The start time is zero or more while the fade runs and is set to -1 when it ends.
        EXPECT_GE(GetFloat(me, "mf_FadeStart"), 0.0f);
        // Together with the 20 frames before, this makes 45 frames or 0.75 s, safely past the half
        // second.
        Frames(25);
        EXPECT_EQ(GetFloat(me, "mf_FadeStart"), -1.0f);
        ScriptMenu* start = g_pScriptMenuManager->GetMenu(GetInt(me, "mi_StartPage"));
        ScriptMenu* main = g_pScriptMenuManager->GetMenu(GetInt(me, "mi_MainPage"));
        ASSERT_TRUE(start && main);
        if (back) {
            EXPECT_TRUE(main->IsOpen());
            EXPECT_FALSE(start->IsOpen());
            // The flag is used up by the fade, so that a later visit to the title scene does not
            // skip the start page again.
            EXPECT_EQ(State("mi_QuitToMenu"), 0);
        } else {
            EXPECT_TRUE(start->IsOpen());
            EXPECT_EQ(TrackOf(2), Function(FrontEnd_C_Key_trk_WatchIdle));
            EXPECT_EQ(GetInt(ui_, "mb_InFrontEnd"), 1);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(BackFromAGame, FrontEndFade, testing::Values(0, 1));

TEST_F(FrontEndModel, TheIdleWatchSeesAPressOrAStickPastAQuarter) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    // Lets the half-second fade finish, since it holds track 2 before the idle watch does.
    Frames(45);
    ASSERT_EQ(TrackOf(2), Function(FrontEnd_C_Key_trk_WatchIdle));
    Frames(2);
    EXPECT_EQ(GetInt(me, "mb_Input"), 0);
    // Both axes, and their combined length of about 0.22, lie below a quarter, so the watch must
    // ignore this. The 0.3 further down is above it.
    SetStick(0, 0.2f, 0.1f);
    Frames(2);
    EXPECT_EQ(GetInt(me, "mb_Input"), 0);
    SetStick(0, 0.0f, 0.3f);
    Frames(2);
    EXPECT_EQ(GetInt(me, "mb_Input"), 1);
    SetStick(0, 0.0f, 0.0f);
    // The flag stays set until someone clears it. It is reset with the stick centred, so that the
    // button press is tested by itself.
    SetInt(me, "mb_Input", 0);
    HoldButton(5, true);
    Frames(1);
    HoldButton(5, false);
    Frames(1);
    EXPECT_EQ(GetInt(me, "mb_Input"), 1);
    // Leaving the start page ends the watch; the main page's back starts it again.
    Message(1004, 0);
    EXPECT_EQ(TrackOf(2), nullptr);
    Message(7, GetInt(me, "mi_MainPage"));
    EXPECT_EQ(TrackOf(2), Function(FrontEnd_C_Key_trk_WatchIdle));
    EXPECT_EQ(GetInt(me, "mb_Input"), 0);
}

TEST_F(FrontEndModel, NewGameWakesTheCameraAndTellsTheHero) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    Frames(45);
    // Both queues are emptied first, so that what is found afterwards was sent by the new-game
    // message and not during the frames before.
    flowtest::FlowTest::Drain(ui_);
    flowtest::FlowTest::Drain(hero_);
    Message(999, 0);
    EXPECT_FALSE(camera_->ul_StatusFlags & 0x400000u);
    EXPECT_FALSE(camera_->ul_StatusFlags & kSuspendedFlag);
    EXPECT_EQ(GetInt(ui_, "mb_InFrontEnd"), 0);
    bool told = false;
    for (const flowtest::Seen& s : flowtest::FlowTest::Drain(ui_)) told |= s.type == 110;
    EXPECT_TRUE(told);
    bool hero = false;
    for (const flowtest::Seen& s : flowtest::FlowTest::Drain(hero_)) {
        // Type, id and parameter must match in the same message. Finding them spread over several
        // would not count.
        hero |= s.type == 2 && s.id == 234 && s.param == 1;
    }
    EXPECT_TRUE(hero);
}

TEST_F(FrontEndModel, TheMenuMessagesRequestTheirMaps) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    Message(1001, 1);
    EXPECT_EQ(Restart(), std::make_pair(int32_t(0x2200B528), int32_t(0x2200CB57)));
    Message(32, 0);
    EXPECT_EQ(Restart(), std::make_pair(int32_t(FrontEnd_C_CreditsMap), int32_t(-1)));
    EXPECT_NE(State("mi_StartUpState") & 0x10000000, 0);
    // An entry without a map and an index past the table ask for nothing.
    for (int32_t p : {2, 126, -1}) {
        SCOPED_TRACE(p);
        g_reports.clear();
        Message(1001, p);
        EXPECT_EQ(Restart(), std::make_pair(int32_t(FrontEnd_C_CreditsMap), int32_t(-1)));
        EXPECT_EQ(g_reports.size(), 1u);
    }
    // Asks for another map first, so that the credits map seen after message 2007 is a new request
    // and not the one left from above.
    Message(1001, 0);
    Message(2007, 0);
    EXPECT_EQ(Restart(), std::make_pair(int32_t(FrontEnd_C_CreditsMap), int32_t(-1)));
    EXPECT_EQ(GetInt(gs_, "mi_CreditsFromShell"), 1);
}

TEST_F(FrontEndModel, OptionMessagesGoIntoTheGameState) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    struct Row {
        int32_t id;
        const char* var;
    };
    for (const Row& r : {Row{2000, "mb_LookInversion"}, Row{2001, "mb_NavInversion"}, Row{2003, "mb_DebugKeys"},
                         Row{2004, "mi_DebugOption2"}, Row{2005, "mi_DebugOption3"}, Row{2006, "mb_TutorialsOn"}}) {
        SCOPED_TRACE(r.id);
        // A value of 5 must arrive as 1: the options are stored as plain on or off, not as the
        // number sent.
        Message(r.id, 5);
        EXPECT_EQ(State(r.var), 1);
        Message(r.id, 0);
        EXPECT_EQ(State(r.var), 0);
    }
    // The tutorials are stored into the word as they change.
    Message(2006, 0);
    EXPECT_NE(State("mi_Options") & 0x200, 0);
}

TEST_F(FrontEndModel, TheSlotSelectorStaysWithinZeroToNine) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    const int32_t selector = GetInt(me, "mi_SlotSelector");
    SetInt(me, "mi_SelectedSlot", 9);
    flowtest::FlowTest::Drain(me);
    // The selector's number comes with a sign that gives the direction. Positive moves up, which
    // at slot 9 changes nothing and starts no refresh. Negative moves down to 8 and starts one.
    Message(2, selector);
    EXPECT_EQ(GetInt(me, "mi_SelectedSlot"), 9);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[3], nullptr);
    Message(2, -selector);
    EXPECT_EQ(GetInt(me, "mi_SelectedSlot"), 8);
    EXPECT_EQ(TrackOf(3), Function(FrontEnd_C_Key_trk_RefreshSaveSlots));
    // A slot outside 0-9 is refused before the load.
    for (int32_t p : {10, -1, 12345}) {
        g_reports.clear();
        Message(21, p);
        EXPECT_EQ(g_reports.size(), 1u) << p;
        EXPECT_EQ(GetInt(me, "mi_SelectedSlot"), 8) << p;
        EXPECT_EQ(TrackOf(3), Function(FrontEnd_C_Key_trk_RefreshSaveSlots)) << p;
    }
    // A valid slot becomes the selected one, and the wait for the load takes track 3 over from the
    // refresh.
    Message(21, 4);
    EXPECT_EQ(GetInt(me, "mi_SelectedSlot"), 4);
    EXPECT_EQ(TrackOf(3), Function(FrontEnd_C_Key_trk_WaitLoad));
}

TEST_F(FrontEndModel, TheLoadPageWithoutSavedGamesShowsTheBox) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    Frames(45);
    // With storage the slots are refreshed, and no saved game is there:
    // the one-choice box says so.
    SetInt(ui_, "mi_StorageState", 1);
    // Cleared first, so that the box type found below can only come from this request.
    g_pScriptMenuManager->m_CurrentBoxType = ScriptMenuManager::kNoBox;
    AI_Message m{};
    m.pst_Sender = me;
    m.i_Type = 50;
    m.i_Id = 3;
    // The parameter names the page being opened. This goes through the queue, so the frames below
    // are needed for the message track to pick it up.
    m.i_Param = GetInt(me, "mi_SlotPage");
    AI_EvalFunc_MSGSend_C(me, &m);
    Frames(3);
    EXPECT_EQ(g_pScriptMenuManager->m_CurrentBoxType, 1);
    EXPECT_EQ(TrackOf(3), nullptr);
}

TEST_F(FrontEndModel, ALoadedGameRestartsAtItsCheckpointHalfASecondLater) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    Frames(45);
    // Starts the load of slot 3 and puts the wait on track 3. The lines below then play the part
    // of the finished load.
    Message(21, 3);
    ASSERT_EQ(TrackOf(3), Function(FrontEnd_C_Key_trk_WaitLoad));
    // These two values stand for what a saved game would bring. The wait must restart with them
    // unchanged.
    SetInt(gs_, "mk_CheckpointMap", 0x0B015CEA);
    SetInt(gs_, "mi_StartPoint", 0x0B100777);
    PCHD_SetSaveSlotState(3, true);
    Frames(1);
    // The wait: nothing requested yet.
    EXPECT_NE(TrackOf(3), nullptr);
    // Forty frames are two thirds of a second, enough to pass the half-second wait that the single
    // frame above did not.
    Frames(40);
    EXPECT_EQ(TrackOf(3), nullptr);
    EXPECT_EQ(Restart(), std::make_pair(int32_t(0x0B015CEA), int32_t(0x0B100777)));
    // The slot states belong to the shell and not to the fixture, so they are reset here for the
    // tests that follow.
    PCHD_ClearSaveFlags();
}

TEST_F(FrontEndModel, ACinematicNumberTakesTheLanguage) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    const int32_t language = TEXT_GetCurrentLanguage();
    AI_Message m{};
    m.pst_Sender = me;
    m.i_Type = 50;
    m.i_Id = 31;
    m.i_Param = 3;
    AI_EvalFunc_MSGSend_C(me, &m);
    Frames(1);
    // Number 3 has the base 9040, to which the language index is added: language 2 would give
    // 9042.
    EXPECT_EQ(GetInt(me, "mi_Cinematic"), 9040 + language);
    EXPECT_TRUE(g_pScriptMenuManager->GetMenu(GetInt(me, "mi_BlackPage"))->IsOpen());
}

TEST_F(FrontEndModel, EightCodeStepsWithButtonTenHeldRequestTheHiddenMap) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Construct();
    Frames(45);
    g_pScriptMenuManager->ClearStack();
    // The release gets a frame of its own because the code repeats buttons, as in 12, 12. Without
    // it, the second 12 would be one long hold and not a new press.
    auto step = [&](uint32_t button) {
        HoldButton(int(button), true);
        Frames(1);
        HoldButton(int(button), false);
        Frames(1);
    };
    HoldButton(10, true);
    // A pause of more than 1.5 s starts the code over.
    step(kCode[0]);
    step(kCode[1]);
    EXPECT_EQ(GetInt(me, "mi_CodePosition"), 2);
    // 100 frames are about 1.67 s, just over the limit.
    Frames(100);
    EXPECT_EQ(GetInt(me, "mi_CodePosition"), 0);
    // A wrong button does not advance it.
    step(kCode[2]);
    EXPECT_EQ(GetInt(me, "mi_CodePosition"), 0);
    // Enters seven of the eight steps, leaving the last one to be made after button 10 has been
    // let go and pressed again.
    for (int i = 0; i < 7; ++i) step(kCode[i]);
    EXPECT_EQ(GetInt(me, "mi_CodePosition"), 7);
    HoldButton(10, false);
    // Two frames are far below the 1.5 s limit, so a lost position here could only come from the
    // release.
    Frames(2);
    // Letting go of button 10 keeps the position.
    EXPECT_EQ(GetInt(me, "mi_CodePosition"), 7);
    HoldButton(10, true);
    step(kCode[7]);
    // The completed code goes back to position 0 as well, so the requested map is what tells
    // success from a failed entry.
    EXPECT_EQ(GetInt(me, "mi_CodePosition"), 0);
    EXPECT_EQ(Restart(), std::make_pair(int32_t(FrontEnd_C_CodeMap), int32_t(FrontEnd_C_CodeStart)));
    HoldButton(10, false);
}

TEST(FrontEndOptions, ShellVolumesBecomeLevelsOfTheWord) {
    struct Row {
        uint32_t fifteenths, level;
    };
    // 0.6, 1.0 and 0.0 of the shell come as 9, 15 and 0 fifteenths.
    for (const Row& r : {Row{9, 5}, Row{15, 9}, Row{0, 0}, Row{1, 1}, Row{8, 5}}) {
        SCOPED_TRACE(r.fifteenths);
        // The same volume is put into three neighbouring four-bit fields, so each is checked on
        // its own. The low 16 bits hold other options, which the conversion must pass through
        // unchanged.
        const int32_t flags = int32_t((r.fifteenths << 24) | (r.fifteenths << 20) | (r.fifteenths << 16) | 0x20Eu);
        const uint32_t w = uint32_t(Menus_OptionFlagsAsLevels(flags));
        EXPECT_EQ((w >> 24) & 0xF, r.level);
        EXPECT_EQ((w >> 20) & 0xF, r.level);
        EXPECT_EQ((w >> 16) & 0xF, r.level);
        EXPECT_EQ(w & 0xFFFF, 0x20Eu);
    }
}

}  // namespace
