/*
 * Checks the script clock and the path of saved variables through the save buffer. The clock tests
 * set the engine time by hand and compare script time across pauses, rewinds and timed waits. The
 * save tests use a global instance with five described variables: storing packs the flagged ones
 * into the buffer, and restoring unpacks them. The last test adds the shell's file between the
 * two, so the order is store, save, load, restore. Clock, recorder and shell state are global, and
 * several tests put back what they change.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"
#include "ServicesFixture.h"
#include "fixtures/TestSupport.h"

namespace services {
namespace {

class Clock : public ServicesTest {};

enum class T { Pause, Resume };
struct ClockStep {
    uint64_t at_us;       // the engine clock when the step runs
    T op;
    int32_t depth;        // the depth it returns
    uint64_t script_us;   // the script clock afterwards
};

TEST_F(Clock, PausesNestAndStopScriptTimeUntilTheOutermostResume) {
    // Script time stops on the step from depth 0 to 1 and runs again on the step from 1 to 0. The
    // first pause spans 1 s to 5 s, so at 6 s the script clock reads 6 - 4 = 2 s.
    const ClockStep steps[] = {
        {1000000, T::Pause, 1, 1000000},
        {3000000, T::Pause, 2, 1000000},   // nested: still stopped
        {4000000, T::Resume, 1, 1000000},
        {5000000, T::Resume, 0, 1000000},  // four seconds paused
        {6000000, T::Resume, -1, 2000000}, // from 0 to -1: time runs on
        {7000000, T::Pause, 0, 3000000},   // back to 0 without stopping time
        {8000000, T::Pause, 1, 4000000},
        {9500000, T::Resume, 0, 4000000},
    };
    for (const ClockStep& s : steps) {
        SCOPED_TRACE(s.at_us);
        SetClockUs(s.at_us);
        EXPECT_EQ(s.op == T::Pause ? AI_EvalFunc_TIMEPause_C() : AI_EvalFunc_TIMEResume_C(), s.depth);
        EXPECT_EQ(TIM_gi_PauseDepth, s.depth);
        EXPECT_EQ(AI_TimeGetMicroseconds(), s.script_us);
        EXPECT_NEAR(AI_EvalFunc_TIMEGet_C(), s.script_us * 1e-6, 1e-5);
    }
    // The game time excludes the paused spans too.
    EXPECT_EQ(TIM_gll_GameTimeStart, 5500000);
    EXPECT_EQ(TIM_gll_PauseStart, -1);
}

// A pause that ends while the recorder rewinds moves the rewind's last ring
// time on by the paused span; while it records, the recorder is left alone.
TEST_F(Clock, APauseDuringARewindMovesTheRewindsRingTimeOn) {
    using Mgr = EventTrackPlayerManager;
    // The manager may already exist, so the test creates one only if needed, destroys only its
    // own, and otherwise puts the changed fields back.
    const bool existed = Mgr::Exists();
    if (!existed) Mgr::Create();
    Mgr& r = *EventTrackPlayerManager_gpst;
    const uint32_t saved_state = r.ul_State;
    const uint64_t saved_ring = r.ull_LastRingTime;
    for (const auto& [state, moved] : {std::pair{3u, true}, std::pair{1u, false}}) {
        SCOPED_TRACE(state);
        r.ul_State = state;
        r.ull_LastRingTime = 700000;
        SetClockUs(1000000);
        AI_EvalFunc_TIMEPause_C();
        SetClockUs(3500000);
        AI_EvalFunc_TIMEResume_C();
        // The pause lasts 3.5 - 1.0 = 2.5 s, so a moved ring time is 700000 + 2500000 = 3200000.
        EXPECT_EQ(r.ull_LastRingTime, moved ? 3200000u : 700000u);
    }
    r.ul_State = saved_state;
    r.ull_LastRingTime = saved_ring;
    if (!existed) Mgr::Destroy();
}

TEST_F(Clock, ScriptTimeFunctions) {
    SetClockUs(10000000);
    TIM_gf_FrameTime = 0.02f;
    // Nothing takes the results off the stack, so eight stay there in call order and are read by
    // index. func 7105 pauses the clock, which is why func 7099 gives 0 before it and 1 after it.
    // func 7102 is given its span once as an integer and once as a float.
    Walk(Function("func 7099\nfunc 7105\nfunc 7099\nfunc 7101\nconst float 4\nconst int 6\nfunc 7102\n"
                  "const float 4\nconst float 7\nfunc 7102\nfunc 7103\nfunc 7107\n"));
    ASSERT_EQ(AI_gi_StackLevel, 8);
    const auto at = [](int i) {
        int32_t v;
        std::memcpy(&v, AI_gast_StackTypes[i].p_Value, 4);
        return v;
    };
    const auto atf = [](int i) {
        float v;
        std::memcpy(&v, AI_gast_StackTypes[i].p_Value, 4);
        return v;
    };
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(1), 1);
    EXPECT_EQ(at(2), 1);
    EXPECT_EQ(atf(3), 10.0f);
    EXPECT_EQ(at(4), 1);  // 10 - 4 >= 6
    EXPECT_EQ(at(5), 0);  // 10 - 4 < 7
    EXPECT_EQ(atf(6), 0.02f);
    EXPECT_EQ(AI_gast_StackTypes[7].w_Type, AI_C_TypeIndex_Function);  // a plain number under type 39
    EXPECT_EQ(static_cast<uint32_t>(at(7)), 10000000u);
    // Undoes the pause the script made, bringing the depth back to 0.
    AI_EvalFunc_TIMEResume_C();
    // The global time scale is the timer's.
    Walk(Function("const float 0.5\nfunc 7104\nfunc 7109\n"));
    EXPECT_EQ(TopFloat(), 0.5f);
    EXPECT_EQ(TIM_gf_TimeFactor, 0.5f);
    TIM_gf_TimeFactor = 1.0f;
}

TEST_F(Clock, TheTimedWaitResumesItsTrackAfterTheDelay) {
    // The wait sits between two counters: the first shows a restart from the top, the second shows
    // that the track got past the wait.
    AI_Function* f = Function("var int 0\nkw inc\nconst float 0.25\nfunc 7100\nvar int 4\nkw inc\n");
    instance->apst_Tracks[0] = f;
    instance->aul_NodeWords[0] = reinterpret_cast<uintptr_t>(f->pst_Nodes);
    TIM_gf_FrameTime = 0.1f;
    // The first turn starts the 0.25 s wait. At 0.1 s a frame, 0.15 s and then 0.05 s remain, so
    // the fourth turn continues behind the wait without counting variable 0 again. The fifth turn
    // starts from the top and waits once more.
    const int32_t after[][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 1}, {2, 1}};
    for (const auto& a : after) {
        SetCurrent(object);
        AI_RunInstance(instance);
        EXPECT_EQ(VarInt(instance, 0), a[0]);
        EXPECT_EQ(VarInt(instance, 4), a[1]);
    }
}

// ------------------------------------------------------------------ save buffer
class SaveBuffer : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        global_model = scriptrun::NewModel();
        AI_VarSet* set = global_model->pst_VarSet;
        // int (saved), float (not saved), int[3] (saved, one dimension),
        // object (saved), function (saved).
        const AI_VarDes des[] = {
            {0, 1, AI_C_TypeIndex_Int, AI_C_VarFlag_Saved},
            {4, 1, AI_C_TypeIndex_Float, 0},
            {8, (1u << 30) | 3, AI_C_TypeIndex_Int, AI_C_VarFlag_Saved},
            {24, 1, AI_C_TypeIndex_GameObject, AI_C_VarFlag_Saved},
            {28, 1, AI_C_TypeIndex_Function, AI_C_VarFlag_Saved},
        };
        // The variables fill 32 bytes. The array at offset 8 takes four words: its dimension word
        // first, then the three elements at 12, 16 and 20.
        set->ul_NbVars = 5;
        // TearDown releases the descriptions with OBJ_Free, so they are copied from the local
        // array into an engine allocation.
        set->pst_VarsDes = static_cast<AI_VarDes*>(OBJ_p_Alloc(sizeof des));
        std::memcpy(set->pst_VarsDes, des, sizeof des);
        global = scriptrun::NewInstance(global_model);
        AI_gpst_GlobalInstance = global;
    }
    void TearDown() override {
        // The global pointer is cleared before its instance is freed, so it never dangles. The
        // descriptions are reached through the model and so must be freed before it.
        AI_gpst_GlobalInstance = nullptr;
        scriptrun::FreeInstance(global);
        OBJ_Free(global_model->pst_VarSet->pst_VarsDes);
        scriptrun::FreeModel(global_model);
        ServicesTest::TearDown();
    }

    void SetVar(uint32_t offset, uint32_t v) { std::memcpy(global->pc_VarsBuffer + offset, &v, 4); }
    uint32_t GetVar(uint32_t offset) const {
        uint32_t v;
        std::memcpy(&v, global->pc_VarsBuffer + offset, 4);
        return v;
    }
    // Offsets here count from the start of the save buffer. Its first 16 bytes hold the header
    // words that saving fills in, and the packed variables follow from byte 16.
    static uint32_t Word(uint32_t offset) {
        uint32_t v;
        std::memcpy(&v, AI_gac_SaveBuffer + offset, 4);
        return v;
    }
    static void SetWord(uint32_t offset, uint32_t v) { std::memcpy(AI_gac_SaveBuffer + offset, &v, 4); }

    AI_Model* global_model = nullptr;
    AI_Instance* global = nullptr;
};

TEST_F(SaveBuffer, SavedVariablesArePackedWithTheirDimensionWords) {
    SetVar(0, 11);
    SetVar(4, 0x3F800000);
    SetVar(8, 3);
    SetVar(12, 7), SetVar(16, 8), SetVar(20, 9);
    SetVar(24, 1);  // the player's code stays a code
    SetVar(28, 0);
    AI_EvalFunc_SAVVarsStore_C();
    // The float at offset 4 carries no saved flag and is skipped, so seven words remain, or 28
    // bytes. The array's dimension word 3 is stored ahead of its elements.
    const uint32_t expected[] = {11, 3, 7, 8, 9, 1, 0};
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(Word(16 + 4 * i), expected[i]) << i;
    EXPECT_EQ(Word(44), 0u);  // nothing past them
    EXPECT_EQ(AI_SavedVarsSize(global_model->pst_VarSet), 28u);

    // Restore writes them back, and leaves the unsaved variable alone.
    std::memset(global->pc_VarsBuffer, 0, 32);
    SetVar(4, 5);
    AI_EvalFunc_SAVRestoreVars_C();
    EXPECT_EQ(GetVar(0), 11u);
    EXPECT_EQ(GetVar(4), 5u);
    EXPECT_EQ(GetVar(8), 3u);
    EXPECT_EQ(GetVar(20), 9u);
    EXPECT_EQ(GetVar(24), 1u);
}

TEST_F(SaveBuffer, AnObjectReferenceSurvivesUnloadingAndReloadingItsWorld) {
    constexpr uint32_t kKey = 0x04000777;
    OBJ_tdst_GameObject* first = Boxed();
    LOA_AddAddress(kKey, plat::ToEngineAddress(first));
    SetVar(24, plat::ToEngineAddress(first));
    AI_EvalFunc_SAVVarsStore_C();
    // The object's word is at 16 + 4 for the integer + 16 for the array = 36, and the function's
    // follows at 40.
    EXPECT_EQ(Word(36), kKey);  // saved as its key, not its address

    // The world goes and comes back: the object has another address.
    LOA_DeleteAddress(plat::ToEngineAddress(first));
    OBJ_tdst_GameObject* again = Boxed();
    LOA_AddAddress(kKey, plat::ToEngineAddress(again));
    SetVar(24, 0);
    AI_EvalFunc_SAVRestoreVars_C();
    EXPECT_EQ(GetVar(24), plat::ToEngineAddress(again));

    // A value the loader does not know never becomes an address.
    SetWord(36, 0x00123456);
    // Even the address of a live object is refused in the function's word, because a saved value
    // is looked up as a loader key.
    SetWord(40, plat::ToEngineAddress(again));
    AI_EvalFunc_SAVRestoreVars_C();
    EXPECT_EQ(GetVar(24), 0u);
    EXPECT_EQ(GetVar(28), 0u);
}

TEST_F(SaveBuffer, TheFactorySizeFieldGivesTheRecordCount) {
    const struct {
        uint32_t size, records;
    } cases[] = {{72, 2}, {70, 0}, {36000, 1000}, {36036, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SetWord(216, c.size);
        AI_EvalFunc_SAVRestoreVars_C();
        EXPECT_EQ(AI_FactoryRecordCount(), c.records);
    }
    // Storing writes 36 per record in use.
    SetWord(216, 72);
    AI_EvalFunc_SAVRestoreVars_C();
    AI_FactoryData* e = nullptr;
    // Restoring gave two records and the new key adds a third, so storing writes 3 * 36 = 108.
    AI_FactoryGetOrCreate(0x1234, &e);
    AI_EvalFunc_SAVVarsStore_C();
    EXPECT_EQ(Word(216), 108u);
}

TEST_F(SaveBuffer, LevelCodesGiveTheirTablePositions) {
    const struct {
        int32_t code, index;
    } cases[] = {{0, 0}, {11, 1}, {0x1000 | 111, 3}, {112, 4}, {821, 42}, {999, 0}, {221, 12}};
    for (const auto& c : cases) EXPECT_EQ(AI_SaveLevelIndex(c.code), c.index) << c.code;
}

TEST_F(SaveBuffer, StorageStatesFourAndFiveSayStorageIsThereAndTheShellKeepsTheOthers) {
    PCHD_SetSaveSlotState(0, false);
    PCHD_SetSaveSlotState(1, true);
    PCHD_SetSaveSlotState(2, false);
    PCHD_SetSaveSlotState(3, true);
    const struct {
        int32_t state;
        int32_t value;
    } cases[] = {{0, 2}, {1, 1}, {2, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(AI_EvalFunc_SAVSlotStateGet_C(c.state), c.value) << c.state;
    PCHD_SetSaveSlotState(2, true);
}

TEST_F(SaveBuffer, ARoundTripThroughTheShellsSaveFile) {
    testsupport::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    // The shell's files are to land in the temporary directory, so it becomes the working
    // directory. The old one is put back at the end, before `dir` goes out of scope.
    std::filesystem::current_path(dir.path());
    PCHD_FreeProfiles();
    ASSERT_EQ(PCHD_AddProfile(u"Saver"), 0);
    ASSERT_TRUE(PCHD_SelectProfile(u"Saver"));

    PCTimer_SetGameTimeSeconds(125);
    SetVar(0, 42);
    AI_EvalFunc_SAVVarsStore_C();
    AI_EvalFunc_SAVSave_C(-1, 0x1000 | 111, 77);
    // 111 is 0x6F, so the level word with its 0x1000 bit reads 0x106F. The save list below reports
    // the same level as its table position, 3.
    EXPECT_EQ(Word(0), 0x106Fu);
    EXPECT_EQ(Word(4), 125u);
    EXPECT_EQ(Word(8), 77u);
    EXPECT_EQ(Word(12), 327880u);
    EXPECT_EQ(AI_EvalFunc_SAVSlotStateGet_C(0), 1);
    PCHD_ListSaves();
    ASSERT_EQ(PCHD_GetSaveCount(), 1u);
    uint32_t point = 0, seconds = 0;
    plat::LocalTime date{};
    ASSERT_TRUE(PCHD_GetSaveInfo(0, point, seconds, date));
    EXPECT_EQ(point, 3u);
    EXPECT_EQ(seconds, 125u);

    // Buffer and variable are both wiped, so the 42 checked below can come only from the file.
    AI_ClearSaveBuffer();
    SetVar(0, 0);
    AI_EvalFunc_SAVLoad_C(0);
    EXPECT_EQ(AI_EvalFunc_SAVSlotStateGet_C(3), 1);
    // Zeroing the time after the load shows that restoring the variables, not loading the slot, is
    // what brings back the 125 seconds.
    PCTimer_SetGameTimeSeconds(0);
    AI_EvalFunc_SAVRestoreVars_C();
    EXPECT_EQ(GetVar(0), 42u);
    EXPECT_EQ(PCTimer_GetGameTimeSeconds(), 125u);
    // A slot that is not there fails into slot state 3.
    AI_EvalFunc_SAVLoad_C(5);
    EXPECT_EQ(AI_EvalFunc_SAVSlotStateGet_C(3), 2);

    PCHD_FreeSaveList();
    PCHD_FreeProfiles();
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace services
