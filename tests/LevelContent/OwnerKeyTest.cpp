// The save record under an owner key and the other steps every level
// object shares: the registry-alive flag, the sending of messages and the
// match of message codes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// A level object of the tests' own: an owner key, an integer and a spot
// that its save and load steps keep.
const AI_tdst_LayoutVar kProbeVars[] = {
    {"mk_owner", 0, AI_LayoutType::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_State", 4, AI_LayoutType::Int, 0, 0, {3, {0.0f, 0.0f, 0.0f}}},
    {"mv_Spot", 8, AI_LayoutType::Vector},
};
const AI_tdst_ModelLayout kProbeLayout = {"OwnerProbe", 0x0B1E5000u, 20, kProbeVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kProbeLayout, nullptr};

constexpr const char* kProbeText = "Probe: no owner key";

class OwnerKey : public leveltest::LevelTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        LevelTest::SetUp();
    }
    void TearDown() override {
        LevelTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    void Build(int32_t owner) {
        AddGameState();
        scriptmodel::ModelObject o;
        o.name = "Probe";
        o.layout = "OwnerProbe";
        o.values = {"mk_owner " + std::to_string(owner)};
        Add(o);
        Load();
        probe = Object("Probe");
    }
    // The probe's save and load steps, as a model's procedures run them.
    void Save(int32_t state, MATH_tdst_Vector spot) {
        SetInt(probe, "mi_State", state);
        SetVector(probe, "mv_Spot", spot);
        AI_ProcedureContext context(probe);
        if (!LevelObj_bSaveSelect(static_cast<uint32_t>(GetInt(probe, "mk_owner")), kProbeText)) return;
        LevelObj_StoreInt(state);
        LevelObj_StorePosition(spot);
    }
    void Restore() {
        AI_ProcedureContext context(probe);
        if (!LevelObj_bLoadSelect(static_cast<uint32_t>(GetInt(probe, "mk_owner")), kProbeText)) return;
        int32_t value = 0;
        if (LevelObj_bReadInt(&value)) SetInt(probe, "mi_State", value);
        MATH_tdst_Vector spot{};
        if (LevelObj_bReadPosition(&spot)) SetVector(probe, "mv_Spot", spot);
    }

    OBJ_tdst_GameObject* probe = nullptr;
};

TEST_F(OwnerKey, SavesCountOnlyOnceCommittedAndTheLastCommittedWins) {
    const struct {
        const char* what;
        std::vector<char> steps;  // 's' save (state = 10 + index), 'c' commit
        int32_t state;            // after reinit and restore (3: the initial)
        float spot_x;             // 0: the initial
    } cases[] = {
        {"saved then committed", {'s', 'c'}, 10, 11.0f},
        {"saved, never committed", {'s'}, 3, 0.0f},
        {"two saves before the commit", {'s', 's', 'c'}, 11, 12.0f},
        {"a save after the commit", {'s', 'c', 's'}, 10, 11.0f},
        {"nothing saved", {}, 3, 0.0f},
    };
    ASSERT_NO_FATAL_FAILURE(Build(0x0B1E7001));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AI_EvalFunc_FACTClearAll_C();
        int n = 0;
        for (char step : c.steps) {
            if (step == 'c') {
                AI_EvalFunc_FACTCommitAll_C();
                continue;
            }
            Save(10 + n, {11.0f + float(n), 2.0f, -3.0f});
            ++n;
        }
        ENG_ReinitAllWorlds();
        probe = Object("Probe");
        ASSERT_EQ(GetInt(probe, "mi_State"), 3) << "reinit puts the initial values back";
        Restore();
        EXPECT_EQ(GetInt(probe, "mi_State"), c.state);
        EXPECT_FLOAT_EQ(GetVector(probe, "mv_Spot").x, c.spot_x);
        if (c.spot_x != 0.0f) {
            EXPECT_FLOAT_EQ(GetVector(probe, "mv_Spot").z, -3.0f);
        }
    }
    EXPECT_EQ(ReportsOf(kProbeText), 0);
}

TEST_F(OwnerKey, KeyMinusOneCreatesNothingAndReportsItsText) {
    ASSERT_NO_FATAL_FAILURE(Build(-1));
    const uint32_t entries = AI_FactoryEntryCount();
    const uint32_t records = AI_FactoryRecordCount();
    Save(7, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(AI_FactoryEntryCount(), entries);
    EXPECT_EQ(AI_FactoryRecordCount(), records);
    EXPECT_EQ(ReportsOf(kProbeText), 1);
    // Loading reports too and keeps what the object holds.
    Restore();
    EXPECT_EQ(ReportsOf(kProbeText), 2);
    EXPECT_EQ(GetInt(probe, "mi_State"), 7);
    // A null text reports nothing.
    {
        AI_ProcedureContext context(probe);
        EXPECT_FALSE(LevelObj_bSaveSelect(LevelObj_C_NoOwner, nullptr));
        EXPECT_FALSE(LevelObj_bLoadSelect(LevelObj_C_NoOwner, nullptr));
    }
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(OwnerKey, AnEntryWithoutAValueReadsNothing) {
    ASSERT_NO_FATAL_FAILURE(Build(0x0B1E7002));
    AI_ProcedureContext context(probe);
    // No entry yet: the load step says so and creates none.
    EXPECT_FALSE(LevelObj_bLoadSelect(0x0B1E7002u, kProbeText));
    EXPECT_FALSE(LevelObj_bLoadSelect(0x0B1E7002u, kProbeText));
    // An entry that holds only a position gives no integer (whose read would
    // stop the program), and one that holds only an integer no position.
    ASSERT_TRUE(LevelObj_bSaveSelect(0x0B1E7002u, kProbeText));
    LevelObj_StorePosition({4.0f, 5.0f, 6.0f});
    ASSERT_TRUE(LevelObj_bLoadSelect(0x0B1E7002u, kProbeText));
    int32_t value = 99;
    EXPECT_FALSE(LevelObj_bReadInt(&value));
    EXPECT_EQ(value, 99);
    MATH_tdst_Vector spot{};
    EXPECT_TRUE(LevelObj_bReadPosition(&spot));
    EXPECT_FLOAT_EQ(spot.y, 5.0f);
    ASSERT_TRUE(LevelObj_bSaveSelect(0x0B1E7003u, kProbeText));
    LevelObj_StoreInt(12);
    spot = {};
    EXPECT_FALSE(LevelObj_bReadPosition(&spot));
    EXPECT_TRUE(LevelObj_bReadInt(&value));
    EXPECT_EQ(value, 12);
}

TEST_F(OwnerKey, RegistryAliveFlagLivesInTheGameStateBlock) {
    ASSERT_NO_FATAL_FAILURE(Build(-1));
    OBJ_tdst_GameObject* state = Object(GameState_C_ObjectKey);
    const uint32_t word = plat::ToEngineAddress(state);
    EXPECT_EQ(LevelObj_iRegistryAlive(word), 0);
    LevelObj_SetRegistryAlive(word, 1);
    EXPECT_EQ(GetInt(state, "mi_RegistryAlive"), 1);
    EXPECT_EQ(LevelObj_iRegistryAlive(word), 1);
    // No game state, or an object whose block is too short, reads 0 and
    // takes no write.
    EXPECT_EQ(LevelObj_iRegistryAlive(0), 0);
    const uint32_t probe_word = plat::ToEngineAddress(probe);
    LevelObj_SetRegistryAlive(probe_word, 1);
    EXPECT_EQ(LevelObj_iRegistryAlive(probe_word), 0);
    EXPECT_EQ(GetInt(probe, "mi_State"), 3);
}

TEST_F(OwnerKey, MessagesGoAtOnceOrAfterTheirDelay) {
    ASSERT_NO_FATAL_FAILURE(Build(-1));
    OBJ_tdst_GameObject* state = Object(GameState_C_ObjectKey);
    AI_EvalFunc_MSGBoxEnable_C(probe);
    const AI_Message m = LevelObj_Message(2, 206, state);
    EXPECT_EQ(m.i_Type, 2);
    EXPECT_EQ(m.i_Id, 206);
    EXPECT_EQ(m.pst_Sender.address(), plat::ToEngineAddress(state));
    EXPECT_EQ(m.pst_Object2.address(), 0u);
    EXPECT_EQ(m.f_Value1, 0.0f);
    LevelObj_Send(plat::ToEngineAddress(probe), m);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(probe), 1);
    LevelObj_Send(plat::ToEngineAddress(probe), m, 0.5f);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(probe), 1);
    RunFrames(20);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(probe), 1);
    RunFrames(20);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(probe), 2);
    // A reference that names nothing loaded sends nothing.
    LevelObj_Send(0, m);
    LevelObj_Send(0x00123450u, m);
}

TEST_F(OwnerKey, MessageCodesMatchTypeAndIdOrEveryId) {
    const struct {
        uint32_t code;
        int32_t type, id;
        bool match;
    } cases[] = {
        {110, 110, 0, true},      {110, 110, 52, true},      {110, 111, 0, false},
        {0x00CE0002u, 2, 206, true}, {0x00CE0002u, 2, 207, false}, {0x00CE0002u, 3, 206, false},
    };
    for (const auto& c : cases) {
        AI_Message m{};
        m.i_Type = c.type;
        m.i_Id = c.id;
        EXPECT_EQ(LevelObj_bCodeMatches(c.code, m), c.match) << std::hex << c.code << " " << c.type << " " << c.id;
    }
}

}  // namespace
