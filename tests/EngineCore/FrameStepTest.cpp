#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/MenuProbe.h"
#include "fixtures/RecordingDriver.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "fixtures/CallTrace.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCtimer.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "PCShell/PCinput.h"
#include "PCShell/PCwindow.h"
#include "PCShell/PCvideo.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCdatapack.h"
#include "DataPackWriter.h"
#include "SampleGame.h"
#include "fixtures/TestSupport.h"

using Names = std::vector<std::string>;

namespace {

struct FrameStep : testing::Test {
    testsupport::TestDisplay display;
    void SetUp() override {
        ENG_gpst_MainDisplay = display.get();
        ENG_pfn_Display = ENG_DisplayCallback;
        ENG_pfn_Input = ENG_CallInputManager;
        ENG_pfn_EngineUpdate = ENG_UpdateWorlds;
        ENG_gb_Paused = 0;
        ENG_gb_PauseEntered = 0;
        AI_ResetScriptClock();
        ENG_gb_Quit = 0;
        VIDEO_gb_MoviePlaying = 0;
        LOA_gb_DynamicLoading = 0;
        // A shown menu page traces its update and its drawing.
        menu = std::make_unique<menuprobe::Probe>();
        menu->Show();
        ScriptMenuManager::Create();
        ArmScriptMenu();
        TestTrace_Enable(true);
    }
    // A script menu just opened, which the script menus' step makes active.
    void ArmScriptMenu() {
        g_pScriptMenuManager->PurgeOwner(0);
        script_menu = g_pScriptMenuManager->CreateMenu(1);
        g_pScriptMenuManager->GetMenu(script_menu)->Open(0, 0, nullptr);
        ASSERT_EQ(g_pScriptMenuManager->GetMenu(script_menu)->m_State, ScriptMenu::kOpening);
    }
    int32_t script_menu = -1;
    std::unique_ptr<menuprobe::Probe> menu;
    void TearDown() override {
        menu.reset();
        ScriptMenuManager::Destroy();
        TestTrace_Enable(false);
        ENG_gpst_MainDisplay = nullptr;
        ENG_SetFrameLimit(0);
    }
    // The trace, and "script menus" last when the script menus were stepped.
    Names Take() {
        Names n = TestTrace_Log();
        TestTrace_Log().clear();
        const ScriptMenu* m = g_pScriptMenuManager ? g_pScriptMenuManager->GetMenu(script_menu) : nullptr;
        if (m && m->m_State == ScriptMenu::kActive) {
            n.push_back("script menus");
            ArmScriptMenu();
        }
        return n;
    }
};

const Names kRunningFrame = {
    "menu page update",
    "script menus",
    // The display's frame brackets (clear, fog request, camera; flip) go to
    // the renderer, which traces nothing; sound is off, and the bank manager
    // is the sound engine's own.
};

}  // namespace

TEST_F(FrameStep, RunsItsStepsInOrder) {
    AI_gul_NbDestroyed = 3;
    ENG_OneFrame();
    EXPECT_EQ(Take(), kRunningFrame);
    // The engine update emptied the frame's destroyed list.
    EXPECT_EQ(AI_gul_NbDestroyed, 0u);
}

TEST_F(FrameStep, PauseEntersAtTheNextFrameAndLeavesWhenCleared) {
    ENG_gb_Paused = 1;
    AI_gul_NbDestroyed = 1;
    ENG_OneFrame();
    // The engine update is skipped (the destroyed list stays); display,
    // sound and textures go on.
    Names paused = kRunningFrame;
    EXPECT_EQ(Take(), paused);
    EXPECT_EQ(AI_gul_NbDestroyed, 1u);
    EXPECT_EQ(TIM_gi_PauseDepth, 1);  // the script clock stopped

    ENG_OneFrame();  // still paused: no second entry
    Names second = Take();
    EXPECT_EQ(TIM_gi_PauseDepth, 1);
    EXPECT_EQ(second, kRunningFrame);  // the same steps, no second pause entry
    EXPECT_EQ(AI_gul_NbDestroyed, 1u);

    ENG_gb_Paused = 0;
    ENG_OneFrame();
    EXPECT_EQ(Take(), kRunningFrame);
    EXPECT_EQ(TIM_gi_PauseDepth, 0);
    EXPECT_EQ(ENG_gb_PauseEntered, 0);
}

TEST_F(FrameStep, MovieUnderTheFrameReplacesMenusUpdateAndDisplay) {
    // A movie that plays, though without a file: the movie driver runs
    // instead of the menus and the update, and ends it at once, so that the
    // rest of the frame (the sound updates) runs as without a movie.
    VIDEO_gb_MoviePlaying = 1;
    ENG_OneFrame();
    // Its screen fade goes to the effects (no current world here): no hook runs.
    EXPECT_EQ(Take(), Names{});
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
}

TEST_F(FrameStep, NoDisplaySkipsDisplaySoundAndTextures) {
    ENG_gpst_MainDisplay = nullptr;
    ENG_OneFrame();
    EXPECT_EQ(Take(), kRunningFrame);
}

TEST_F(FrameStep, SoundStepsRunOnlyWhileSoundIsOn) {
    // Sound on without a started sound engine: the layer's own steps run, the
    // sound engine's find nothing to do.
    RUXA_gb_SoundOn = 1;
    RUXA_StartPitchBlend(0.0f, 1000.0f);
    ENG_OneFrame();
    EXPECT_EQ(Take(), kRunningFrame);
    // The pitch blend advanced by the frame's time.
    ASSERT_GT(TIM_gf_FrameTime, 0.0f);
    EXPECT_FLOAT_EQ(RUXA_GetPitchBlend(), 1.0f - TIM_gf_FrameTime / 1000.0f);
    // Switched off, nothing of it runs.
    RUXA_gb_SoundDisabled = 1;
    const float blend = RUXA_GetPitchBlend();
    ENG_OneFrame();
    EXPECT_EQ(Take(), kRunningFrame);
    EXPECT_EQ(RUXA_GetPitchBlend(), blend);
    ruxa::ResetForTests();
}

TEST_F(FrameStep, PendingWorldChangeIsServedOnceThenCleared) {
    // 254 loads the universe; without an archive it has no global instance
    // to run in the frame.
    // Any other value but 255 puts the shown world back, with the value as
    // reason; the world is then attached and drawn.
    // The display pass over view 0 of a world without objects or effects.
    const Names with_world = {"menu page update", "menu page draw", "script menus"};
    WOR_tdst_World* shown = WOR_World_Create();
    WOR_InitObjectTables(shown, 2, 1);
    // Sound is off: the reinitialisation's sound steps trace nothing.
    const Names reinit = {};
    struct Case {
        uint8_t change;
        WOR_tdst_World* shown;
        Names before_frame;
        Names frame;
    } cases[] = {
        {254, nullptr, {}, kRunningFrame},
        {20, shown, reinit, with_world},
        {255, nullptr, {}, kRunningFrame},
    };
    for (const auto& c : cases) {
        Take();
        WOR_gpst_DisplayWorld = c.shown;
        WOR_guc_PendingWorldChange = c.change;
        ENG_SetFrameLimit(1);
        ENG_MainLoop();
        Names got = Take();
        Names expected = c.before_frame;
        expected.insert(expected.end(), c.frame.begin(), c.frame.end());
        EXPECT_EQ(got, expected) << int(c.change);
        EXPECT_EQ(WOR_guc_PendingWorldChange, 255);
        EXPECT_EQ(ENG_gb_InMainLoop, 0u);
        if (c.change == 254) {
            EXPECT_NE(WOR_gpst_SuperWorld, nullptr);
            WOR_CloseUniverse();
        }
    }
    EXPECT_EQ(shown->pst_View[0].uc_Flags & WOR_C_ViewFlag_Reset, WOR_C_ViewFlag_Reset);
    WOR_gpst_DisplayWorld = nullptr;
    WOR_World_Destroy(shown);
}

TEST_F(FrameStep, ModulesStartAndCloseInOrder) {
    menu.reset();  // the engine makes its own menu root
    script_menu = -1;
    ScriptMenuManager::Destroy();  // and its own script menu manager
    Take();
    TAB_KeyArrayInsert(7, 7, &LOA_gst_StreamSizeTable);
    MATH_gaf_SinTable[256] = 0.0f;
    AI_gaw_IdToIndex[2054] = 0;
    WindList_Free();
    // An earlier frame's render-list flush leaves the effects' temporary mesh;
    // its removal at close would show in the trace.
    GFX_CloseModule();
    Take();
    ENG_InitModules();
    EXPECT_EQ(MATH_gaf_SinTable[256], 1.0f);  // the maths tables were filled
    EXPECT_EQ(AI_gast_Keywords[AI_gaw_IdToIndex[2054]].ul_Id, 2054u);  // and the script id map
    EXPECT_EQ(Take(), Names{});
    EXPECT_TRUE(ScriptMenuManager::Exists());
    EXPECT_NE(TXO_GetModuleObject(), nullptr);  // the text module's display object
    EXPECT_TRUE(EventTrackPlayerManager::Exists());
    // The modifier types are entered and the wind list made.
    EXPECT_EQ(ModifierTypeTable[MDF_C_Type_WindField].ul_Type, MDF_C_Type_WindField);
    EXPECT_NE(ModifierTypeTable[MDF_C_Type_WindField].pfn_Load, nullptr);
    EXPECT_NE(WindList_Get(), nullptr);
    // The waypoint visited set, the text language and the world table exist.
    EXPECT_EQ(NET_gst_Visited.i_Capacity, NET_C_VisitedRoom);
    EXPECT_EQ(TEXT_GetCurrentLanguage(), 0);
    EXPECT_EQ(WOR_gst_WorldTable.p_LastPointer - WOR_gst_WorldTable.p_Table + 1,
              static_cast<ptrdiff_t>(WOR_C_WorldTableSize));
    EXPECT_EQ(WOR_guc_PendingWorldChange, 0);
    // The archive's stream reader reads through the "/disks/" device.
    ASSERT_NE(BIG_gpst_StreamReader, nullptr);
    RefPtr<MountPoint> disks;
    ASSERT_EQ(FileManager::GetInstance()->FindMount("/disks/", disks), 0);
    EXPECT_EQ(BIG_gpst_StreamReader->GetDevice(), disks->m_pDevice);
    EXPECT_FLOAT_EQ(COL_gf_ScriptValue, 0.5f);
    // The dynamics module's orientation factors are set.
    EXPECT_FLOAT_EQ(DYN_gaf_OrientationFactors[0], -10.0f);
    EXPECT_FLOAT_EQ(DYN_gaf_OrientationFactors[1], -3.0f);
    EXPECT_FLOAT_EQ(DYN_gaf_OrientationFactors[2], -1.0f);
    // The loader tables, the registry and an empty stream size table exist.
    EXPECT_EQ(LOA_gast_KeyToAddress[0].i_Capacity, 40);
    EXPECT_EQ(LOA_gst_AddressToKey.i_Capacity, 10000);
    EXPECT_EQ(TAB_gst_Registry.b_Initialised, 1u);
    EXPECT_EQ(LOA_gst_StreamSizeTable.i_Count, 0);

    // The front end loads its two first menu packages from the data pack.
    testsupport::TempDir folder;
    qartools::DataPackWriter pack;
    samplegame::AddMenuFiles(pack, testsupport::SourceDir() + "/data/sample/menu");
    ASSERT_TRUE(pack.WriteSingle(folder / "QARData"));
    PC_CreateDataPack(folder / "QARData");
    PC_CreateMainWindow();  // the input devices need the window
    PC_gi_ExitCode = 0;
    ENG_InitEngine();
    EXPECT_EQ(Take(), Names{});
    EXPECT_NE(g_pMenuSystem, nullptr) << "the menu root is created before the front end";
    ASSERT_TRUE(PCMenuManager_Exists());
    EXPECT_TRUE(g_pPCMenuManager->IsPackageLoaded(0));
    EXPECT_TRUE(g_pPCMenuManager->IsPackageLoaded(1));
    EXPECT_FALSE(g_pPCMenuManager->IsPackageLoaded(2));  // loaded on first use
    EXPECT_TRUE(PCMenuManager_IsClosed());
    EXPECT_EQ(PC_gi_ExitCode, 0);
    // The sound engine started, but without a sound project sound stays off.
    EXPECT_FALSE(RUXA_IsSoundOn());
    EXPECT_TRUE(PC_gst_InputManager.IsInitialised());
    EXPECT_EQ(WOR_guc_PendingWorldChange, 254);
    EXPECT_EQ(COL_gb_RefreshBroadPhase, 1u);
    // A page that leaves the front end flags its package; the next frame
    // releases it.
    g_pPCMenuManager->m_bReleaseMainMenu = true;
    ENG_OneFrame();
    EXPECT_FALSE(g_pPCMenuManager->IsPackageLoaded(1));
    EXPECT_TRUE(g_pPCMenuManager->IsPackageLoaded(0));
    EXPECT_FALSE(g_pPCMenuManager->HasPendingRelease());
    Take();

    ENG_CloseEngine();
    EXPECT_EQ(WindList_Get(), nullptr);
    // The text module's display object leaves with the graphics.
    EXPECT_EQ(Take(), Names{});
    EXPECT_FALSE(ScriptMenuManager::Exists());
    EXPECT_FALSE(SND_fn_bIsSound3DStarted());
    EXPECT_EQ(TXO_GetModuleObject(), nullptr);
    EXPECT_FALSE(EventTrackPlayerManager::Exists());
    EXPECT_EQ(WOR_gst_WorldTable.p_Table, nullptr);
    EXPECT_EQ(NET_gst_Visited.p_Pairs, nullptr);
    EXPECT_EQ(LOA_gast_KeyToAddress[0].i_Capacity, 0);
    EXPECT_EQ(LOA_gst_AddressToKey.p_Pairs, nullptr);
    EXPECT_EQ(TAB_gst_Registry.b_Initialised, 0u);
    ENG_CloseInterface();
    EXPECT_FALSE(PCMenuManager_Exists());
    EXPECT_EQ(g_pMenuSystem, nullptr);
    EXPECT_FALSE(PC_gst_InputManager.IsInitialised());
    // Closing again skips what no longer exists.
    ENG_CloseInterface();
    EXPECT_EQ(Take(), Names{});
    PC_DestroyMainWindow();
    PC_DestroyDataPack();
}

TEST(EngineMode, ComparesTheLowByte) {
    struct Case {
        uint32_t value;
        int expected;
    } cases[] = {{0, 1}, {256, 1}, {512, 1}, {1, 0}, {255, 0}};
    for (const auto& c : cases) EXPECT_EQ(ENG_IsEngineMode(c.value), c.expected) << c.value;
}
