// The start-up scene: the message-box menus, the wait for the save system,
// the profile step's way back, the opening movies and the map request, and
// the options word applied to the game.

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/FrontEnd.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusOptions.h"
#include "GameScripts/GameFlow/StartUp.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "PCShell/PCsaves.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

// Runs the start-up script's functions on a small model world and reads the resulting variables,
// tracks, menus and text back. Build comes first in each test: it loads the game state, the box
// owner and the start-up object, then runs the box building and the black screen on that object.
// After that a test lets frames run the chain on track 1, starts one track function by hand, or
// calls an options function directly. The menu manager, the save slot states, the diagnostic hook
// and this list of reports outlive a test, so SetUp and TearDown create, clear or restore them.
std::vector<std::string> g_reports;
void Watch(const char* text) { g_reports.emplace_back(text); }

class StartUpModel : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The manager is a singleton that may already exist. It is created here only when missing,
        // and own_manager_ makes TearDown destroy only what this fixture created.
        if (!ScriptMenuManager::Exists()) {
            ScriptMenuManager::Create();
            own_manager_ = true;
        }
        g_reports.clear();
        AI_gpfn_DiagErrorWatch = &Watch;
    }
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        // Both slots go back to true because the profile test leaves slot 2 false, and an early
        // exit from its loop could leave slot 1 false too.
        PCHD_SetSaveSlotState(1, true);
        PCHD_SetSaveSlotState(2, true);
        if (own_manager_) ScriptMenuManager::Destroy();
        FlowTest::TearDown();
    }
    // The game state, the box owner and the start-up object, whose chain
    // starts on track 1 when `chain` is set.
    void Build(bool chain, std::vector<std::string> state = {}) {
        ModelObject gs;
        gs.name = "GameState";
        gs.layout = "GameState";
        gs.key = GameState_C_ObjectKey;
        // Each entry is a variable name and its first value in one string, such as
        // "mi_StartUpState 0x40".
        gs.values = std::move(state);
        Add(gs);
        AddPlain("BoxOwner", {1.0f, 1.0f, 0.0f}, Menus_C_BoxOwnerKey);
        ModelObject su;
        su.name = "StartUp";
        su.layout = "StartUp";
        if (chain) su.tracks[1] = StartUp_C_Key_trk_WaitStorage;
        su.functions = {StartUp_C_Key_trk_WaitStorage, StartUp_C_Key_trk_CheckSaveState,
                        StartUp_C_Key_trk_CheckProfile, StartUp_C_Key_trk_PlayMovies};
        Add(su);
        // A fatal failure here leaves Build but not the test that called it, which is why the
        // tests wrap Build in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NO_FATAL_FAILURE(Load());
        me = Object("StartUp");
        gs_ = Object(GameState_C_ObjectKey);
        RunAs(me, StartUp_trk_BuildMessageBoxes);
        RunAs(me, StartUp_trk_BlackScreen);
    }
    // Null means that no function is left on the track; the movie test uses this as the end of the
    // chain.
    AI_Function* Track(int t) { return InstanceOf(me)->apst_Tracks[t]; }
    // The key resolves to an engine address. It must become a host pointer before it can be
    // compared with an entry of apst_Tracks.
    static AI_Function* Function(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    int32_t State(const char* name) { return GetInt(gs_, name); }

    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* gs_ = nullptr;
    bool own_manager_ = false;
};

TEST_F(StartUpModel, TheFiveBoxesTakeTextSlotsFourToNineteen) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    ScriptMenuManager& m = *g_pScriptMenuManager;
    // The counter ends one past the last slot used: 19 is on the item of box 4, checked below.
    EXPECT_EQ(GetInt(me, "mi_TextSlot"), 20);
    const size_t items[] = {1, 1, 2, 3, 1};
    const int32_t answers[] = {0, 1, 2, 3, 0};
    for (int type = 0; type < 5; ++type) {
        SCOPED_TRACE(type);
        ScriptMenu* box = m.m_BoxMenus[size_t(type)];
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->m_ItemLists[0].size(), items[type]);
        // The answers of the items, one each from 1 on.
        int32_t found = 0;
        for (ScriptMenuItem* item : box->m_ItemLists[0]) {
            for (ScriptMenuAction* list : item->m_Actions) {
                for (ScriptMenuAction* sub : list->m_SubActions) {
                    // Keeping the highest answer is enough: boxes 1 to 3 end at their item count,
                    // while boxes 0 and 4 stay at 0 although each has one item.
                    if (sub->m_Kind == ScriptMenuAction::kAnswer) found = std::max(found, sub->m_Answer);
                }
            }
        }
        EXPECT_EQ(found, answers[type]);
    }
    ScriptMenuItem* last = m.m_BoxMenus[4]->m_ItemLists[0][0];
    EXPECT_EQ(last->m_Visual->GetElement(0)->m_EntryIndex, 19);
    // The first box's title is on slot 4; box 1's message line follows its item.
    EXPECT_EQ(m.m_BoxMenus[0]->m_ItemLists[1][0]->m_Visual->GetElement(0)->m_EntryIndex, 4);
    ScriptMenuVisual* title1 = m.m_BoxMenus[1]->m_ItemLists[1][0]->m_Visual;
    ASSERT_EQ(title1->GetElementCount(), 2);
    EXPECT_EQ(title1->GetElement(1)->m_EntryIndex, 8);
    EXPECT_EQ(title1->GetElement(1)->m_RefIndex, 8u);
}

TEST_F(StartUpModel, TheChainPlaysFourMoviesAndRequestsTheTitleMap) {
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_StartUpState 0x40"}));
    std::vector<int32_t> steps;
    // Twelve frames are a limit, so a chain that never ends fails the checks below and does not
    // hang the test.
    for (int i = 0; i < 12 && Track(1); ++i) {
        RunFrames(1);
        // Steps are noted from the moment the movie function is on the track, and once more when
        // the track has become empty.
        if (Track(1) == Function(StartUp_C_Key_trk_PlayMovies) || !Track(1)) {
            const int32_t s = GetInt(me, "mi_MovieStep");
            // Repeated values are dropped, so a step that lasts several frames appears once.
            if (steps.empty() || steps.back() != s) steps.push_back(s);
        }
    }
    // Save state 5 is 0 here: no profile step. One idle run, then the
    // movies of steps 1, 5, 6 and 3, and the request at the sixth run.
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 5, 6, 3, 4, 0}));
    EXPECT_EQ(Track(1), nullptr);
    EXPECT_EQ(State("mk_CheckpointMap"), FrontEnd_C_Map);
    EXPECT_EQ(State("mk_MapToLoad"), FrontEnd_C_Map);
    EXPECT_EQ(State("mi_StartPoint"), -1);
    EXPECT_EQ(State("mi_MapChangeCounter"), 3);
    // The 0x40 given at the start is kept and 0x02 is added to it.
    EXPECT_EQ(State("mi_StartUpState"), 0x42);
}

TEST_F(StartUpModel, AFailedStorageDuringTheProfileStepStartsOver) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        PCHD_SetSaveSlotState(1, ok);
        // The function replaces itself on its own track, so what Track(1) holds afterwards is the
        // step it chose.
        RunAs(me, StartUp_trk_CheckProfile, 1);
        EXPECT_EQ(Track(1), Function(ok ? StartUp_C_Key_trk_PlayMovies : StartUp_C_Key_trk_WaitStorage));
    }
    // A failed storage state 2 still moves on from the wait (1 or 2 both do).
    PCHD_SetSaveSlotState(2, false);
    // Track 2 keeps this run apart from the function the loop left on track 1.
    RunAs(me, StartUp_trk_WaitStorage, 2);
    EXPECT_EQ(Track(2), Function(StartUp_C_Key_trk_CheckSaveState));
}

TEST_F(StartUpModel, ALanguageBeyondTheCountChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    const int32_t before = TEXT_GetCurrentLanguage();
    for (int32_t language = 5; language < 16; ++language) {
        SCOPED_TRACE(language);
        // The marker shows that a refused language leaves the global strings alone as well as the
        // current language.
        TXO_SetGlobalString(0, "mark");
        // The language sits in bits 4 to 7 of the word, so 5 to 15 are the values beyond the count
        // that fit there.
        SetInt(gs_, "mi_Options", language << 4);
        g_reports.clear();
        AI_ProcedureContext context(me);
        StartUp_fn_ApplyLanguage(me);
        EXPECT_EQ(TEXT_GetCurrentLanguage(), before);
        EXPECT_EQ(std::string(TXO_GetGlobalString(0)), "mark");
        EXPECT_EQ(g_reports, (std::vector<std::string>{"Language not valid"}));
    }
}

TEST_F(StartUpModel, TheWordSetsCameraAndTutorials) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    // Camera level 3, look inversion, tutorials off.
    SetInt(gs_, "mi_Options", int32_t(0x07520207u));
    StartUp_fn_ApplyAllOptions(me);
    EXPECT_EQ(State("mi_CameraLevel"), 3);
    EXPECT_NE(State("mb_LookInversion"), 0);
    EXPECT_EQ(State("mb_NavInversion"), 0);
    EXPECT_EQ(State("mb_TutorialsOn"), 0);
    SetInt(gs_, "mi_Options", 0);
    // With the whole word at 0 the tutorials are on, so it takes a set bit to turn them off.
    StartUp_fn_ApplyAllOptions(me);
    EXPECT_EQ(State("mi_CameraLevel"), 0);
    EXPECT_EQ(State("mb_TutorialsOn"), 1);
}

}  // namespace
