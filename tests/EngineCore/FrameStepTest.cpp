#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Extern/Base/common/src/base/filemanager.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "Interim/Hooks.h"
#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCinput.h"
#include "PCShell/PCwindow.h"

using Names = std::vector<std::string>;

namespace {

struct FrameStep : testing::Test {
    DisplayRecord display;
    void SetUp() override {
        ENG_gpst_MainDisplay = &display;
        ENG_pfn_Display = ENG_DisplayCallback;
        ENG_pfn_Input = ENG_CallInputManager;
        ENG_pfn_EngineUpdate = ENG_UpdateWorlds;
        ENG_gb_Paused = 0;
        ENG_gb_PauseEntered = 0;
        ENG_gb_Quit = 0;
        VIDEO_gb_MoviePlaying = 0;
        LOA_gb_DynamicLoading = 0;
        Interim_TraceEnable(true);
    }
    void TearDown() override {
        Interim_TraceEnable(false);
        ENG_gpst_MainDisplay = nullptr;
        ENG_SetFrameLimit(0);
    }
    Names Take() {
        Names n = Interim_TraceLog();
        Interim_TraceLog().clear();
        return n;
    }
};

const Names kRunningFrame = {
    "MNU_CPageStack_Update",
    "ScriptMenuManager_Update", "ENG_UpdateWorlds", "DSP_BeginFrame", "DSP_EndFrame",
    "MusicManager_Update", "CVoiceManager_Update", "RUXA_UpdateMasterVolumeFade", "SynchroSound",
    "RUXA_TrimEffectLog", "TEX_ProcUpdateAll", "TEX_AnimatedUpdateAll", "SND_fn_vUpdateBankManager",
};

}  // namespace

TEST_F(FrameStep, RunsItsStepsInOrder) {
    ENG_OneFrame();
    EXPECT_EQ(Take(), kRunningFrame);
}

TEST_F(FrameStep, PauseEntersAtTheNextFrameAndLeavesWhenCleared) {
    ENG_gb_Paused = 1;
    ENG_OneFrame();
    Names paused = {"RUXA_PauseAllSounds", "SynchroSound", "AI_EvalFunc_TIMEPause_C",
                    "AI_EvalFunc_WORObjectsSuspend_C"};
    // The engine update is skipped; display, sound and textures go on.
    for (const auto& n : kRunningFrame) {
        if (n != "ENG_UpdateWorlds") paused.push_back(n);
    }
    EXPECT_EQ(Take(), paused);

    ENG_OneFrame();  // still paused: no second entry
    Names second = Take();
    EXPECT_EQ(std::count(second.begin(), second.end(), "AI_EvalFunc_TIMEPause_C"), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), "ENG_UpdateWorlds"), 0);

    ENG_gb_Paused = 0;
    ENG_OneFrame();
    Names resumed = kRunningFrame;
    for (const char* n : {"AI_EvalFunc_TIMEResume_C", "AI_EvalFunc_WORObjectsResume_C",
                          "SynchroSound", "RUXA_ResumeAllSounds"}) {
        resumed.push_back(n);
    }
    EXPECT_EQ(Take(), resumed);
    EXPECT_EQ(ENG_gb_PauseEntered, 0);
}

TEST_F(FrameStep, MovieUnderTheFrameReplacesMenusUpdateAndDisplay) {
    VIDEO_gb_MoviePlaying = 1;
    ENG_OneFrame();
    EXPECT_EQ(Take(), (Names{"VIDEO_Update",
                             "SND_fn_vUpdateBankManager"}));
}

TEST_F(FrameStep, NoDisplaySkipsDisplaySoundAndTextures) {
    ENG_gpst_MainDisplay = nullptr;
    ENG_OneFrame();
    EXPECT_EQ(Take(), (Names{"MNU_CPageStack_Update",
                             "ScriptMenuManager_Update", "ENG_UpdateWorlds",
                             "SND_fn_vUpdateBankManager"}));
}

TEST_F(FrameStep, PendingWorldChangeIsServedOnceThenCleared) {
    struct Case {
        uint8_t change;
        Names before_frame;
    } cases[] = {
        {254, {"AI_ResetContext", "WOR_LoadUniverse"}},
        {20, {"AI_ReinitGlobalInstance", "WOR_ReinitWorld"}},
        {255, {}},
    };
    for (const auto& c : cases) {
        Take();
        WOR_guc_PendingWorldChange = c.change;
        ENG_SetFrameLimit(1);
        ENG_MainLoop();
        Names got = Take();
        Names expected = c.before_frame;
        expected.insert(expected.end(), kRunningFrame.begin(), kRunningFrame.end());
        expected.push_back("RUXA_StopAllSounds");
        expected.push_back("AI_FACTRestoreAll");
        EXPECT_EQ(got, expected) << int(c.change);
        EXPECT_EQ(WOR_guc_PendingWorldChange, 255);
        EXPECT_EQ(ENG_gb_InMainLoop, 0u);
    }
}

TEST_F(FrameStep, ModulesStartAndCloseInOrder) {
    TAB_KeyArrayInsert(7, 7, &LOA_gst_StreamSizeTable);
    MATH_gaf_SinTable[256] = 0.0f;
    ENG_InitModules();
    EXPECT_EQ(MATH_gaf_SinTable[256], 1.0f);  // the maths tables were filled
    EXPECT_EQ(Take(), (Names{"AI_InitTables", "AI_CreateTimedMessageList", "NET_InitModule",
                             "DSP_InitModules", "MDF_InitTypeTable", "DYN_InitModule",
                             "TEXT_InitLanguage", "WOR_InitModule",
                             "EventTrackPlayerManager_Create", "MDF_CreateWindList",
                             "ScriptMenuManager_Create"}));
    // The archive's stream reader reads through the "/disks/" device.
    ASSERT_NE(BIG_gpst_StreamReader, nullptr);
    RefPtr<MountPoint> disks;
    ASSERT_EQ(FileManager::GetInstance()->FindMount("/disks/", disks), 0);
    EXPECT_EQ(BIG_gpst_StreamReader->GetDevice(), disks->m_pDevice);
    EXPECT_FLOAT_EQ(COL_gf_ScriptValue, 0.5f);
    // The loader tables, the registry and an empty stream size table exist.
    EXPECT_EQ(LOA_gast_KeyToAddress[0].i_Capacity, 40);
    EXPECT_EQ(LOA_gst_AddressToKey.i_Capacity, 10000);
    EXPECT_EQ(TAB_gst_Registry.b_Initialised, 1u);
    EXPECT_EQ(LOA_gst_StreamSizeTable.i_Count, 0);

    PC_CreateMainWindow();  // the input devices need the window
    ENG_InitEngine();
    EXPECT_EQ(Take(), (Names{"RUXA_InitSound", "MNU_CMenuSystem_Create", "PCMenuManager_Create",
                             "PCMenuManager_Init"}));
    EXPECT_TRUE(PC_gst_InputManager.IsInitialised());
    EXPECT_EQ(WOR_guc_PendingWorldChange, 254);
    EXPECT_EQ(COL_gb_RefreshBroadPhase, 1u);

    ENG_CloseEngine();
    EXPECT_EQ(Take(), (Names{"WOR_CloseModule", "TEXT_FreeAllBanks", "MDF_FreeWindList",
                             "ScriptMenuManager_Destroy", "AI_ResetDynAIFunctions",
                             "AI_FACTSaveAll", "AI_DestroyTimedMessageList", "DSP_CloseModules",
                             "NET_CloseModule", "RUXA_CloseSound",
                             "EventTrackPlayerManager_Destroy"}));
    EXPECT_EQ(LOA_gast_KeyToAddress[0].i_Capacity, 0);
    EXPECT_EQ(LOA_gst_AddressToKey.p_Pairs, nullptr);
    EXPECT_EQ(TAB_gst_Registry.b_Initialised, 0u);
    ENG_CloseInterface();
    EXPECT_EQ(Take(), (Names{"PCMenuManager_Destroy", "MNU_CMenuSystem_Destroy"}));
    EXPECT_FALSE(PC_gst_InputManager.IsInitialised());
    // Closing again skips what no longer exists.
    ENG_CloseInterface();
    EXPECT_EQ(Take(), Names{});
    PC_DestroyMainWindow();
}

TEST(EngineMode, ComparesTheLowByte) {
    struct Case {
        uint32_t value;
        int expected;
    } cases[] = {{0, 1}, {256, 1}, {512, 1}, {1, 0}, {255, 0}};
    for (const auto& c : cases) EXPECT_EQ(ENG_IsEngineMode(c.value), c.expected) << c.value;
}
