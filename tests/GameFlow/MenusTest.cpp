// The in-game menus: the page procedures and the pages they build, the
// pause road (pause, resume, restart, quit), the options word and volumes,
// the save road and the vision checkpoint.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/clock.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/DrellVision.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "GameScripts/GameFlow/MenusOptions.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "PCShell/PCsaves.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

// The map Build() uses unless told otherwise. It differs from Menus_C_MainMenuMap, on which the
// options page gets one more item.
constexpr int32_t kHarbour = 0x0B1E7101;
constexpr uint32_t kSuspendedFlag = 0x4000000u;

// The menus' fades run on the stopwatch: it follows the test's clock.
uint64_t g_cycles = 0;
// The stopwatch takes a plain function, so the count it returns is kept at namespace scope.
// Frames() moves it on; without that the fades would stand still.
uint64_t FakeCycles() { return g_cycles; }

std::vector<std::string> g_reports;
// Stores a copy, so a report can be compared after the buffer it was written in has been reused.
void Watch(const char* text) { g_reports.emplace_back(text); }

// Fixture for the menus. Build() has to come first in a test: it loads the world and fills the
// object pointers below, which are null until then. After it, Frames() drives scripts, clock and
// menu manager together, and Press() and Send() give the menus their input.
class MenusModel : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The manager is a single global object. One that already exists is used as it is, and
        // own_manager_ makes TearDown destroy it only if it was created here.
        if (!ScriptMenuManager::Exists()) {
            ScriptMenuManager::Create();
            own_manager_ = true;
        }
        g_reports.clear();
        AI_gpfn_DiagErrorWatch = &Watch;
        g_cycles = 1000;
        PC_SetStopwatchClock(FakeCycles);
    }
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        // Gives the stopwatch back its own clock, so that later tests do not run on a count that
        // has stopped moving.
        PC_SetStopwatchClock(nullptr);
        if (own_manager_) ScriptMenuManager::Destroy();
        FlowTest::TearDown();
    }
    // The game state, Global, the interface manager (variables only), the
    // box owner, a bystander and the menus' object with its two start-up
    // tracks; the first frame builds and wires the pages.
    void Build(int32_t map = kHarbour) {
        // Objects that tests or scripts find by key are added with that fixed key, the others are
        // looked up by name. A test that needs further objects has to add them before calling
        // Build(), since the loading happens inside it.
        AddGameState(map);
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
        ModelObject director;
        director.name = "Director";
        director.layout = "ActorDirector";
        director.key = 0x08002717u;
        director.position = {1.0f, 2.0f, 0.0f};
        Add(director);
        AddPlain("Bystander", {2.0f, 2.0f, 0.0f});
        ModelObject menus;
        menus.name = "Menus";
        menus.layout = "Menus";
        menus.key = Menus_C_ObjectKey;
        menus.tracks[0] = Menus_C_Key_trk_BuildPages;
        menus.tracks[2] = Menus_C_Key_trk_WireMenus;
        menus.functions = {Menus_C_Key_trk_WatchPause,        Menus_C_Key_trk_Messages,
                           Menus_C_Key_trk_Suspended,         Menus_C_Key_trk_WaitSaveResult,
                           Menus_C_Key_trk_FadeOutAndResume,  Menus_C_Key_trk_FadeInPauseMenu,
                           Menus_C_Key_trk_FadeInRestartMenu, Menus_C_Key_trk_OpenSaveSlots,
                           Menus_C_Key_trk_WatchSaveSlots,    Menus_C_Key_trk_CycleMessageBoxes};
        Add(menus);
        // A fatal failure leaves just the function it occurs in. The macro ends Build() when
        // loading fails, and the tests wrap Build() in the same macro so that they stop as well
        // and do not use null pointers.
        ASSERT_NO_FATAL_FAILURE(Load());
        me = Object(Menus_C_ObjectKey);
        gs = Object(GameState_C_ObjectKey);
        global_ = Object(Global_C_ObjectKey);
        ui_ = Object(GameInterfaceManager_C_ObjectKey);
        // The wiring's half-second wait: the pause watch runs after it.
        Frames(40);
    }
    // Frames with the script menus stepped as the engine's frame does.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            RunFrames(1);
            // One frame is a sixtieth of a second in stopwatch cycles. The clock moves after the
            // scripts and before the manager's update, so the update sees this frame's time and a
            // half-second fade takes about 30 calls.
            g_cycles += zun::Clock::GetInstance()->GetCyclesPerSecond() / 60;
            g_pScriptMenuManager->Update();
        }
        // Between frames the world whose scripts run stays the current one,
        // as it is for the models that call in during a frame.
        WOR_gpst_CurrentWorld = WOR_gpst_DefaultWorld;
    }
    // The function running in a slot of the menus' object, null once the track has ended. Compare
    // it with Function(key).
    AI_Function* TrackOf(int track) { return InstanceOf(me)->apst_Tracks[track]; }
    // A resolved key is an engine address, which has to be converted to a host pointer before it
    // can be compared with a track slot.
    static AI_Function* Function(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    // Sends the menus' object a message of type 50 from itself, the way the tests stand in for a
    // chosen item: id 6 is restart, id 0 quit and id 20 a save slot, with the slot number as
    // parameter.
    void Send(int32_t id, int32_t param) {
        AI_Message m{};
        m.pst_Sender = me;
        m.i_Type = 50;
        m.i_Id = id;
        m.i_Param = param;
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    // The script variables hold slot numbers of the manager and not pointers, so the menu is
    // looked up anew at each call and can be null.
    ScriptMenu* Menu(const char* name) { return g_pScriptMenuManager->GetMenu(GetInt(me, name)); }
    // List 0 of a page holds the items that can be selected; the title is in list 1. A missing
    // page counts as 0, so a test fails on the number and does not crash.
    size_t Toggles(const char* page) {
        ScriptMenu* m = Menu(page);
        return m ? m->m_ItemLists[0].size() : 0u;
    }
    float Backdrop() { return AI_EvalFunc_GFXFloatParamGet_C(me, GetInt(me, "mi_BackdropEffect"), 23005); }
    bool Suspended(OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & kSuspendedFlag) != 0; }
    // The button is down for exactly one frame. It is released after that frame, so the scripts
    // see the release from the next frame on.
    void Press(int button) {
        HoldButton(button, true);
        Frames(1);
        HoldButton(button, false);
    }

    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* gs = nullptr;
    OBJ_tdst_GameObject* global_ = nullptr;
    OBJ_tdst_GameObject* ui_ = nullptr;
    bool own_manager_ = false;
};

// ------------------------------------------------------------------ page procedures
TEST_F(MenusModel, APageOfNItemsEndsOnTheTextSlotAfterThem) {
    ASSERT_NO_FATAL_FAILURE(Build());
    for (int n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        int32_t page = -1, item = -1;
        const AI_TextRef title{0xFFFFFFFFu, 0};
        // The title takes the first text slot, here 30, and each toggle the one after it. With
        // three toggles the next free slot is 30 + 1 + 3 = 34. Creating a page also starts the
        // toggle count again, as the loop shows by building several in a row.
        Menus_fn_PageCreate(me, &page, me, &title, 30, 0.4f, 0.4f, 0.05f, 0);
        ASSERT_NE(page, -1);
        for (int i = 0; i < n; ++i) Menus_fn_PageAddTogglableItem(me, &item, me, &title);
        EXPECT_EQ(GetInt(me, "mi_TextSlot"), 30 + 1 + n);
        EXPECT_EQ(GetInt(me, "mi_ToggleCount"), n);
    }
}

// The focus target of the list of an item's actions whose conditions are
// the two given ones; -1 when none.
int32_t FocusOn(ScriptMenuItem* item, ScriptMenuCondition* a, ScriptMenuCondition* b) {
    // An action list counts when it has exactly these two conditions in this order. The result is
    // the slot number of the item that gets the focus, so it can be compared with the numbers the
    // page procedures hand out. A matching list without a focus action does not end the search.
    for (ScriptMenuAction* list : item->m_Actions) {
        if (list->m_Conditions.size() != 2 || list->m_Conditions[0] != a || list->m_Conditions[1] != b) continue;
        for (ScriptMenuAction* sub : list->m_SubActions) {
            if (sub->m_Kind == ScriptMenuAction::kFocus) return g_pScriptMenuManager->SlotOf(sub->m_Item);
        }
    }
    return -1;
}

TEST_F(MenusModel, TogglesFormARingAndALoneToggleHasNoMoves) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ScriptMenuManager& m = *g_pScriptMenuManager;
    ScriptMenuCondition* up_a = m.GetCondition(GetInt(me, "mi_UpButton"));
    ScriptMenuCondition* up_b = m.GetCondition(GetInt(me, "mi_UpStick"));
    ScriptMenuCondition* down_a = m.GetCondition(GetInt(me, "mi_DownButton"));
    ScriptMenuCondition* down_b = m.GetCondition(GetInt(me, "mi_DownStick"));
    // FocusOn() compares condition pointers, so a null here would turn its answers into nonsense;
    // the test stops first.
    ASSERT_TRUE(up_a && up_b && down_a && down_b);
    const AI_TextRef text{0xFFFFFFFFu, 0};
    int32_t page = -1;
    int32_t t[3];
    Menus_fn_PageCreate(me, &page, me, &text, 0, 0.4f, 0.4f, 0.05f, 0);
    for (int32_t& item : t) Menus_fn_PageAddTogglableItem(me, &item, me, &text);
    Menus_fn_PageLinkToggles(me, me);
    // With three toggles, down leads from the first to the second and from the third back to the
    // first, and up leads from the first to the third.
    EXPECT_EQ(FocusOn(m.GetItem(t[2]), down_a, down_b), t[0]) << "down on the third";
    EXPECT_EQ(FocusOn(m.GetItem(t[0]), up_a, up_b), t[2]) << "up on the first";
    EXPECT_EQ(FocusOn(m.GetItem(t[0]), down_a, down_b), t[1]);
    EXPECT_EQ(GetInt(me, "mi_TitleStyle"), 4);

    // With one toggle the ring would lead back to itself, so linking must add no action at all.
    int32_t lone = -1;
    Menus_fn_PageCreate(me, &page, me, &text, 0, 0.4f, 0.4f, 0.05f, 0);
    Menus_fn_PageAddTogglableItem(me, &lone, me, &text);
    Menus_fn_PageLinkToggles(me, me);
    EXPECT_TRUE(m.GetItem(lone)->m_Actions.empty());
}

TEST_F(MenusModel, AnEleventhToggleAndALinePastSlot63AreReportedAndLeftOut) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const AI_TextRef text{0xFFFFFFFFu, 0};
    int32_t page = -1, item = -1;
    // The page starts at slot 50 to reach both limits in one go: the title takes 50 and the ten
    // toggles 51 to 60. Nothing may be reported until the eleventh toggle.
    Menus_fn_PageCreate(me, &page, me, &text, 50, 0.4f, 0.4f, 0.05f, 0);
    for (int i = 0; i < 10; ++i) Menus_fn_PageAddTogglableItem(me, &item, me, &text);
    const int32_t tenth = item;
    EXPECT_TRUE(g_reports.empty());
    Menus_fn_PageAddTogglableItem(me, &item, me, &text);
    EXPECT_EQ(g_reports.front(), "Menus fn_PageAddTogglableItem: Too much items used in page");
    EXPECT_EQ(GetInt(me, "mi_ToggleCount"), 10);
    EXPECT_EQ(GetInt(me, "ai_Toggles", 9), tenth) << "the tenth stays the last toggle";
    EXPECT_NE(GetInt(me, "mi_ToggleCount") + 1, GetInt(me, "ai_Toggles", 9));
    // The refused toggle still uses up a text slot: 50 for the title, 51 to 60 for the ten toggles
    // and 61 for the eleventh leave 62 as the next one.
    EXPECT_EQ(GetInt(me, "mi_TextSlot"), 62);
    // These two plain items take slots 62 and 63, the last ones there are, and leave the counter
    // at 64. The next item is the first without a slot.
    Menus_fn_PageAddPlainItem(me, &item, me, 0);
    Menus_fn_PageAddPlainItem(me, &item, me, 0);
    EXPECT_EQ(GetInt(me, "mi_TextSlot"), 64);
    g_reports.clear();
    Menus_fn_PageAddPlainItem(me, &item, me, 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "Menus fn_PageAddFadableItem: Index of string too high");
    // The item past the end is still created and has a visual, so its number remains usable. Just
    // the text line is left out.
    ScriptMenuItem* past = g_pScriptMenuManager->GetItem(item);
    ASSERT_NE(past, nullptr);
    ASSERT_NE(past->m_Visual, nullptr);
    EXPECT_TRUE(past->m_Visual->m_Elements.empty()) << "no line past slot 63";
}

// ------------------------------------------------------------------ pages
TEST_F(MenusModel, TheOptionsPageHasTheLanguageOnlyOnTheMainMenuMap) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(Toggles("mi_OptionsPage"), 4u);
    EXPECT_EQ(GetInt(me, "mi_LanguageItem"), -1);
    EXPECT_EQ(Toggles("mi_PausePage"), 4u);
    EXPECT_EQ(Toggles("mi_RestartPage"), 2u);
    // One toggle for each save slot from 0 to 9, which is also as many as a page accepts.
    EXPECT_EQ(Toggles("mi_SlotPage"), 10u);
    EXPECT_EQ(Toggles("mi_LanguagePage"), size_t(TEXT_GetLanguageCount()));
}

TEST_F(MenusModel, TheOptionsPageOfTheMainMenuMapHasFiveItems) {
    ASSERT_NO_FATAL_FAILURE(Build(Menus_C_MainMenuMap));
    EXPECT_EQ(Toggles("mi_OptionsPage"), 5u);
    EXPECT_NE(GetInt(me, "mi_LanguageItem"), -1);
}

TEST_F(MenusModel, MessageBoxMenusTakeTextSlotsFromFourAndBuildingTwiceLeavesOneSet) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ScriptMenuManager& m = *g_pScriptMenuManager;
    // Counts the occupied slots among the first 4096. Comparing two such counts shows whether a
    // second build left old menus behind.
    auto count_menus = [&] {
        int n = 0;
        for (int32_t slot = 0; slot < 4096; ++slot) n += m.GetMenu(slot) != nullptr;
        return n;
    };
    const int before = count_menus();
    EXPECT_GE(before, 11);
    // The first box menu's title line is on text slot 4.
    OBJ_tdst_GameObject* owner = Object(Menus_C_BoxOwnerKey);
    int32_t box = -1;
    for (int32_t slot = 0; slot < 4096 && box < 0; ++slot) {
        // m_Owner holds an engine address, so the owner's pointer is converted before the
        // comparison. The search stops at the lowest slot, the first menu built for the box owner.
        if (ScriptMenu* menu = m.GetMenu(slot); menu && menu->m_Owner == plat::ToEngineAddress(owner)) box = slot;
    }
    ASSERT_GE(box, 0);
    ScriptMenuItem* title = m.GetMenu(box)->m_ItemLists[1].front();
    ASSERT_FALSE(title->m_Visual->m_Elements.empty());
    EXPECT_EQ(title->m_Visual->m_Elements.front()->m_EntryIndex, 4);
    // Build again: the purge leaves one set.
    InstanceOf(me)->apst_Tracks[0] = Function(Menus_C_Key_trk_BuildPages);
    Frames(1);
    EXPECT_EQ(count_menus(), before);
}

// ------------------------------------------------------------------ pause road
TEST_F(MenusModel, ThePauseButtonPausesTheWorldAndTheBackdropFadesInOverSixFrames) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frames(1);
    ASSERT_EQ(TrackOf(2), Function(Menus_C_Key_trk_WatchPause));
    // A scale other than 1 shows both halves of the pause: the game is set to 1 while the menu is
    // open, and the old value waits in mf_TimeScaleKept until the resume restores it.
    AI_EvalFunc_TIMEScaleSet_C(0.5f);
    OBJ_tdst_GameObject* bystander = Object("Bystander");
    Press(9);
    EXPECT_EQ(GetInt(me, "mb_MenuOpen"), 1);
    EXPECT_EQ(GetInt(me, "mi_InputLock"), 15);
    // The pause suspends the world's other objects but not the menus' own, whose tracks have to go
    // on running to fade, open the menu and resume.
    EXPECT_TRUE(Suspended(bystander));
    EXPECT_FALSE(Suspended(me));
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 1.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_TimeScaleKept"), 0.5f);
    EXPECT_EQ(GetInt(ui_, "mi_DeactivateCount"), 1);
    EXPECT_EQ(TrackOf(3), Function(Menus_C_Key_trk_FadeInPauseMenu));
    int frames = 0;
    // Press() has already run the frame with the first step, so five more complete the fade. The
    // limit of 20 keeps a fade that never ends from hanging the test.
    while (Backdrop() < 1.0f && frames < 20) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 5) << "with the opening frame's step, six";
    // The menu must not be open while the fade track still occupies slot 3. It opens when the
    // backdrop is complete, at the latest one frame later.
    EXPECT_FALSE(AI_EvalFunc_SEQIsAnyActive_C() && TrackOf(3) != nullptr);
    Frames(1);
    EXPECT_TRUE(AI_EvalFunc_SEQIsAnyActive_C());
    EXPECT_EQ(g_pScriptMenuManager->GetTopMenu(), Menu("mi_PausePage"));
    // A second press within the lock does nothing.
    Press(9);
    EXPECT_EQ(GetInt(me, "mb_MenuOpen"), 1);

    // The resume item only closes the (opened) menu: the watch resumes the game.
    Frames(30);
    ASSERT_EQ(AI_EvalFunc_SEQClose_C(-1, 1), 1);
    frames = 0;
    // Closing the menu does not resume the game by itself. The watch in slot 2 has to notice that
    // no menu is left, and it does so after the closing fade, so the test waits with a limit.
    while (GetInt(me, "mb_MenuOpen") && frames < 30) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(GetInt(me, "mb_MenuOpen"), 0) << "once the menu's closing fade is over";
    EXPECT_EQ(TrackOf(3), Function(Menus_C_Key_trk_FadeOutAndResume));
    Frames(10);
    EXPECT_FALSE(Suspended(bystander));
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 0.5f);
    // Pause and resume have to balance: the count went from 0 to 1 and must return to 0 for the
    // interface to come back.
    EXPECT_EQ(GetInt(ui_, "mi_DeactivateCount"), 0);
    EXPECT_EQ(TrackOf(3), nullptr);
}

TEST_F(MenusModel, TheRestartMenuOverAnOpenPauseMenuOpensWithoutANewFade) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frames(1);
    Press(9);
    Frames(8);
    ASSERT_EQ(g_pScriptMenuManager->GetTopMenu(), Menu("mi_PausePage"));
    // Fight music that is running and held is what a pause would end, as the next test shows. If
    // it is still running after the restart menu opens, no second pause took place; the
    // interface's count staying at 1 and not going to 2 says the same.
    SetInt(Object("Director"), "mi_MusicRunning", 1);
    SetInt(Object("Director"), "mi_MusicHold", 1);
    Menus_fn_OpenInGameMenu(me);
    EXPECT_EQ(g_pScriptMenuManager->GetTopMenu(), Menu("mi_RestartPage"));
    EXPECT_EQ(GetInt(me, "mb_RestartMenu"), 1);
    EXPECT_EQ(GetInt(ui_, "mi_DeactivateCount"), 1) << "no second pause";
    EXPECT_EQ(GetInt(Object("Director"), "mi_MusicRunning"), 1) << "the fight music is left as the pause left it";
}

TEST_F(MenusModel, TheRestartMenuPausesFirstAndBlocksThePauseButton) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frames(1);
    OBJ_tdst_GameObject* director = Object("Director");
    SetInt(director, "mi_MusicRunning", 1);
    SetInt(director, "mi_MusicHold", 1);
    // No menu is open here, so the call has to pause the game itself before the page can fade in.
    Menus_fn_OpenInGameMenu(me);
    EXPECT_EQ(GetInt(me, "mb_MenuOpen"), 1);
    EXPECT_TRUE(Suspended(Object("Bystander")));
    EXPECT_EQ(GetInt(director, "mi_MusicRunning"), 0) << "the held fight music ended for the menu";
    EXPECT_EQ(GetInt(director, "mi_MusicHold"), 0);
    Frames(8);
    EXPECT_EQ(g_pScriptMenuManager->GetTopMenu(), Menu("mi_RestartPage"));
    // With the 8 frames above, 28 have passed, more than the input lock of 15. The press below is
    // therefore ignored because the restart menu is open and not because of the lock.
    Frames(20);
    Press(9);
    EXPECT_EQ(g_pScriptMenuManager->GetTopMenu(), Menu("mi_RestartPage")) << "the pause button is blocked";
}

TEST_F(MenusModel, TheRestartItemLeavesTheMenuForGlobalsRestart) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Menus_fn_OpenInGameMenu(me);
    Frames(40);
    // A known checkpoint map, so that the check below can tell a restart, which keeps it, from a
    // quit, which replaces it with the main menu's map.
    SetInt(gs, "mk_CheckpointMap", kHarbour);
    Send(6, 0);
    Frames(1);
    EXPECT_EQ(GetInt(me, "mb_MenuOpen"), 0);
    // Zero or more means that a restart is under way. Quitting takes the same path through Global,
    // with mi_QuitToMenu set and another map.
    EXPECT_GE(GetFloat(global_, "mf_RestartWait"), 0.0f) << "Global restarts";
    EXPECT_EQ(GetInt(gs, "mi_QuitToMenu"), 0);
    EXPECT_EQ(GetInt(gs, "mk_CheckpointMap"), kHarbour);
    Frames(20);
    EXPECT_FALSE(AI_EvalFunc_SEQIsAnyActive_C()) << "the menu closed";
}

TEST_F(MenusModel, TheQuitItemGoesToTheMainMenuMap) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Menus_fn_OpenInGameMenu(me);
    Frames(8);
    // The number is an arbitrary one that would show up in mk_CheckpointMap if the script took the
    // map from the message.
    Send(0, 12345);
    Frames(1);
    EXPECT_EQ(GetInt(gs, "mi_QuitToMenu"), 1);
    EXPECT_EQ(GetInt(gs, "mk_CheckpointMap"), Menus_C_MainMenuMap) << "the parameter is not used";
    EXPECT_GE(GetFloat(global_, "mf_RestartWait"), 0.0f);
    EXPECT_EQ(GetInt(me, "mb_MenuOpen"), 0);
}

// ------------------------------------------------------------------ options
TEST(MenusVolumeScale, LevelsRoundTripAndStopAtTheirEnds) {
    // The steps are levels 0 to 9. Level 0 is -96 dB; the others follow 20 * log10(level / 9), so
    // level 3 gives about -9.54 and level 9 exactly 0. Each volume must lead back to its own
    // level.
    for (int32_t b = 0; b <= 9; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(Menus_LevelOfVolume(Menus_VolumeOfLevel(b)), b);
    }
    EXPECT_EQ(Menus_VolumeOfLevel(0), -96.0f);
    EXPECT_EQ(Menus_VolumeOfLevel(9), 0.0f);
    // One step past either end sets the end again.
    EXPECT_EQ(Menus_VolumeOfLevel(10), 0.0f);
    EXPECT_EQ(Menus_VolumeOfLevel(-1), -96.0f);
    EXPECT_NEAR(Menus_VolumeOfLevel(3), 20.0f * std::log10(3.0f / 9.0f), 1e-3f);
    // Volumes beyond the scale are held to its ends, so a value set elsewhere still gives a level
    // the page can show.
    EXPECT_EQ(Menus_LevelOfVolume(-200.0f), 0);
    EXPECT_EQ(Menus_LevelOfVolume(20.0f), 9);
}

TEST_F(MenusModel, TheOptionsWordCarriesEverySettingThereAndBack) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The word is packed as follows: camera level in bits 0 and 1, look inversion in bit 2,
    // navigation inversion in bit 3, language in bits 4 to 7, pad setting in bit 8, and tutorials
    // in bit 9, where a set bit means off. With language 3 the values here give 0x336.
    SetInt(gs, "mi_CameraLevel", 2);
    SetInt(gs, "mb_LookInversion", 1);
    SetInt(gs, "mb_NavInversion", 0);
    SetInt(gs, "mb_TutorialsOn", 0);
    SetInt(gs, "mi_Options", 0);
    AI_EvalFunc_INOScriptPadValueSet_C(1);
    // Language 3 sets two bits of its field, but it exists only when more than three languages are
    // loaded. Otherwise 0 is used.
    const int32_t language = TEXT_GetLanguageCount() > 3 ? 3 : 0;
    TEXT_SetLanguage(language);
    Menus_fn_StoreOptions(me);
    const uint32_t word = uint32_t(GetInt(gs, "mi_Options"));
    EXPECT_EQ(word & 3u, 2u);
    EXPECT_EQ(word & 4u, 4u);
    EXPECT_EQ(word & 8u, 0u);
    EXPECT_EQ((word >> 4) & 15u, uint32_t(language));
    EXPECT_EQ(word & 0x100u, 0x100u);
    EXPECT_EQ(word & 0x200u, 0x200u) << "tutorials off";
    // Change everything, then apply the word back.
    SetInt(gs, "mb_LookInversion", 0);
    SetInt(gs, "mb_TutorialsOn", 1);
    SetInt(gs, "mi_CameraLevel", 0);
    AI_EvalFunc_INOScriptPadValueSet_C(0);
    Menus_fn_ApplyCameraOptions(me);
    Menus_fn_ApplyTutorials(me);
    Menus_fn_ApplyPadSetting(me);
    EXPECT_EQ(GetInt(gs, "mb_LookInversion"), 1);
    EXPECT_EQ(GetInt(gs, "mb_TutorialsOn"), 0);
    EXPECT_NE(AI_EvalFunc_INOScriptPadValueGet_C(), 0);
}

// ------------------------------------------------------------------ save road
TEST_F(MenusModel, AnOrdinarySavePointFadesToWhiteThenOpensTheTwoChoiceBox) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frames(1);
    SaveGameMessageBox(me, 2, 4);
    // The save point number is group * 10 + number, so group 2 and number 4 give 24.
    EXPECT_EQ(GetInt(me, "mi_SavePoint"), 24);
    EXPECT_EQ(GetInt(me, "mi_SavePointState"), 1);
    // mi_SaveBox is also the state of the opening: -7 right after the request, -3 one frame later
    // while the screen fades, and above 0 once a box is open. The loop below waits for that
    // change.
    EXPECT_EQ(GetInt(me, "mi_SaveBox"), -7);
    EXPECT_TRUE(Suspended(Object("Bystander")));
    EXPECT_NE(GetInt(me, "mi_HintHandle"), -2);
    Frames(1);
    EXPECT_EQ(GetInt(me, "mi_SaveBox"), -3);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, 14, 25000), 0.5f) << "fade to white";
    int frames = 0;
    while (GetInt(me, "mi_SaveBox") <= 0 && frames < 120) {
        Frames(1);
        ++frames;
    }
    EXPECT_GT(GetInt(me, "mi_SaveBox"), 0) << "the box is open";
    // Two steps of half a second are 60 frames at the rate Frames() uses. The margin of 4 allows
    // for frames spent between the steps.
    EXPECT_NEAR(frames, 60, 4) << "two half-second steps";
    EXPECT_EQ(GetInt(me, "mb_MenuOpen"), 1);
    // The pause button does nothing while the box is up.
    Frames(20);
    Press(9);
    EXPECT_GT(GetInt(me, "mi_SaveBox"), 0);
    // A second save request is refused: a menu is open.
    g_reports.clear();
    // Group 5 with number 0 would give save point 50, so a value that is still 24 proves that the
    // refused request changed nothing.
    SaveGameMessageBox(me, 5, 0);
    EXPECT_EQ(GetInt(me, "mi_SavePoint"), 24);
    ASSERT_FALSE(g_reports.empty());
    EXPECT_EQ(g_reports.back(), "SaveGameMessageBox cannot open if menu is already on");
}

TEST_F(MenusModel, AVisionSavePointIsWhiteAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frames(1);
    // Group 15 gives 15 * 10 + 0 = 150. For this group the road starts at -3 without passing
    // through -7, and parameter 25000 is 0 where an ordinary save point has 0.5, so there is no
    // time spent fading.
    SaveGameMessageBox(me, 15, 0);
    EXPECT_EQ(GetInt(me, "mi_SavePoint"), 150);
    EXPECT_EQ(GetInt(me, "mi_SaveBox"), -3);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, 14, 25000), 0.0f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, 14, 25001), 10000000.0f);
    EXPECT_EQ(GetInt(me, "mi_HintHandle"), -1) << "groups of 10 and more play no voice";
}

TEST_F(MenusModel, ASlotOutsideZeroToNineIsRefusedAndTheBoxComesBack) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frames(1);
    // Puts the menus into the state a save request leaves, with the slot page open, without going
    // through the fades and the box first.
    SetInt(me, "mi_SavePoint", 24);
    SetInt(me, "mi_SavePointState", 1);
    AI_EvalFunc_SEQStart_C(GetInt(me, "mi_SlotPage"), 1, 1);
    Send(20, 12);
    Frames(1);
    EXPECT_EQ(g_reports.back(), "Menus : no such save slot");
    EXPECT_GT(GetInt(me, "mi_SaveBox"), 0) << "the save box again";
    EXPECT_EQ(TrackOf(3), nullptr) << "no save was written";
}

TEST_F(MenusModel, OnlyTheTenSlotsAndTheShellsNewSaveReachTheSave) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frames(1);
    // The values lie on both sides of each limit: -2 and 10 are just outside, 0 and 9 are the
    // first and last slot, and -1 asks the shell for a new save.
    const struct {
        int32_t slot;
        bool saved;
    } cases[] = {{-2, false}, {10, false}, {-1, true}, {0, true}, {9, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        g_reports.clear();
        // This resets the state to 1. A write that was tried and failed turns it into 2, so the
        // state tells afterwards whether the request reached the shell.
        PCHD_SetSaveSlotState(0, true);
        // Set to 0 so that a value above 0 later on means that the box was opened again in this
        // case.
        SetInt(me, "mi_SaveBox", 0);
        SetInt(me, "mi_SavePoint", 24);
        SetInt(me, "mi_SavePointState", 1);
        AI_EvalFunc_SEQStart_C(GetInt(me, "mi_SlotPage"), 1, 1);
        Send(20, c.slot);
        Frames(40);
        // The whole list is searched and not just its last entry, since other reports can follow
        // during the 40 frames.
        const bool refused =
            std::find(g_reports.begin(), g_reports.end(), "Menus : no such save slot") != g_reports.end();
        EXPECT_EQ(refused, !c.saved);
        // Without a profile the shell fails the write: the state says it
        // was asked; a refused slot leaves the last state as it was.
        EXPECT_EQ(PCHD_GetSaveSlotState(0), c.saved ? 2u : 1u);
        EXPECT_EQ(GetInt(me, "mi_SaveBox") > 0, !c.saved) << "the save box again only when refused";
        // The box closed, the road (a resume after the failure) runs out.
        AI_EvalFunc_SEQClose_C(-1, 0);
        SetInt(me, "mi_SaveBox", 0);
        Frames(90);
    }
}

// ------------------------------------------------------------------ vision checkpoint
TEST_F(MenusModel, AVisionCheckpointRunsItsStatesAndWaitsForTheCommit) {
    AddPlain("Sector", {3.0f, 3.0f, 0.0f});
    ModelObject vision;
    vision.name = "Vision";
    vision.layout = "DrellVisionCheckpoint";
    vision.tracks[1] = DrellVisionCheckpoint_C_Key_trk_Sleep;
    vision.tracks[3] = DrellVisionCheckpoint_C_Key_trk_Start;
    vision.functions = {DrellVisionCheckpoint_C_Key_trk_WaitTrigger, DrellVisionCheckpoint_C_Key_trk_Run};
    // The trigger is packed like the toggle codes, id above type: 0x0005006f is type 0x6f with id
    // 5. Group 2 and number 4 make save point 24.
    vision.values = {"mi_Trigger 0x0005006f", "mi_Group 2", "mi_Number 4"};
    Add(vision);
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* v = Object("Vision");
    Frames(2);
    // Stands for a commit under way in Global. The checkpoint must not ask for a save until the
    // value is -1.
    SetInt(global_, "mi_CommitDelay", 3);
    AI_Message wrong{};
    wrong.i_Type = 0x6f;
    wrong.i_Id = 4;
    AI_EvalFunc_MSGSend_C(v, &wrong);
    Frames(2);
    EXPECT_EQ(GetInt(v, "mi_State"), 1) << "another id";
    AI_Message m{};
    m.i_Type = 0x6f;
    m.i_Id = 5;
    AI_EvalFunc_MSGSend_C(v, &m);
    std::vector<int32_t> states;
    // The state is recorded after each frame, so the path can be checked as well as its end: 2 in
    // the first frame after the trigger, 8 in the fourth, and still 8 in the sixth because of the
    // commit.
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        states.push_back(GetInt(v, "mi_State"));
    }
    EXPECT_EQ(states[0], 2);
    EXPECT_EQ(states[3], 8);
    EXPECT_EQ(GetInt(v, "mi_State"), 8) << "waits while the commit runs";
    // No save has been requested while the commit runs. The request comes with the step to state
    // 9.
    EXPECT_EQ(GetInt(me, "mi_SavePointState"), 0);
    SetInt(global_, "mi_CommitDelay", -1);
    Frames(2);
    EXPECT_EQ(GetInt(v, "mi_State"), 9);
    EXPECT_EQ(GetInt(me, "mi_SavePoint"), 24);
    EXPECT_EQ(GetInt(me, "mi_SavePointState"), 1);
    // The result comes back through the out parameter, which starts at 0 so that a procedure that
    // writes nothing fails the check.
    int32_t done = 0;
    DrellVisionCheckpoint_fn_bIsDone(v, &done);
    EXPECT_EQ(done, 1);
    // Rearming returns the checkpoint to state 1, where it waits for its trigger again.
    DrellVisionCheckpoint_fn_Rearm(v);
    EXPECT_EQ(GetInt(v, "mi_State"), 1);
}

}  // namespace
