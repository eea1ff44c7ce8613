// The gate: activated it opens (sliding up 3 in 1 s here), holds, shuts and
// tells its activators; reversals continue from where it stands; the first
// of two plates gets the acknowledgement; a lever drives it by ratio; it
// marks the grid line under it and comes back open or shut from its record.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_Gate.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "fixtures/GlobalFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

// Activators of the plate model.
const AI_tdst_LayoutVar kPlateVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kPlateLayout = {"GatePlate", IO_Gate_C_Model_Plate, 4, kPlateVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kPlateLayout, nullptr};

constexpr uint32_t kOwner = 0x0B1D0E00u;
constexpr uint32_t kGateCob = 0x0B1D0E10u;

class Gate : public leveltest::LevelTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        LevelTest::SetUp();
    }

    // The gate at (1, 1, 0) slides up 3 (local offset) in 1 s, shuts in 2 s,
    // holds 2 s; collision on only while shut; it marks a grid line along
    // its local x of half length 1 (value 5 opening, 1 closing). A and B are
    // plain activators, P and Q plates.
    void Build(std::vector<std::string> values) {
        SetWorldGrid(
            "origin = -4 -4\nheight = 0\nblocks = 1 1\nblock_size = "
            "8\nwindow = 1 1");
        // The dust source, a particle generator.
        AddManifest("[particles 0x0B1D0E20]\ncount = 4\nflags = 0x40\n\n[object 0x870053E8]\nworld = 0x0B100003\n"
                    "name = \"Dust\"\nidentity = BaseObject Visual\nposition = 0 0 0\ngraphic = 0x0B1D0E20\n");
        AddGameState();
        AddRegistry();
        for (const char* n : {"A", "B", "Z"}) AddPlain(n, {0.0f, 0.0f, 0.0f});
        for (const char* n : {"P", "Q"}) {
            scriptmodel::ModelObject plate;
            plate.name = n;
            plate.layout = "GatePlate";
            Add(plate);
        }
        scriptmodel::ModelObject gate;
        gate.name = "Gate";
        gate.layout = "IO_Gate";
        gate.position = {1.0f, 1.0f, 0.0f};
        gate.functions = {IO_Gate_C_Key_trk_Messages, IO_Gate_C_Key_trk_Main,  IO_Gate_C_Key_trk_Remove,
                          IO_Gate_C_Key_trk_Refresh,  IO_Gate_C_Key_trk_Setup, IO_Gate_C_Key_trk_Init,
                          IO_Gate_C_Key_trk_Save};
        gate.fields = AddCob(kGateCob, {-1.0f, -0.2f, 0.0f}, {1.0f, 0.2f, 3.0f}, {}) + "rewind = 0x1100\n";
        values.insert(values.begin(), {"mv_LocalOffset 0 0 3", "mf_OpenDuration 1", "mf_CloseDuration 2", "mf_Hold 2",
                                       "mi_SwitchCollision 1", "mi_ColShut 1", "mi_GridMode 1",
                                       "mv_GridDirection 1 0 0", "mf_GridHalfLength 1", "mi_GridOpening 5",
                                       "mi_GridClosing 1", "mk_owner " + std::to_string(static_cast<int32_t>(kOwner))});
        gate.values = std::move(values);
        Add(gate);
        Load();
        gate_ = Named("Gate");
        for (const char* n : {"A", "B", "Z", "P", "Q"}) AI_EvalFunc_MSGBoxEnable_C(Named(n));
        RunFrames(1);
        RunAs(gate_, IO_Gate_trk_Setup);
        RunAs(gate_, IO_Gate_trk_Init);
    }
    OBJ_tdst_GameObject* Named(const char* n) const { return Object(std::string_view(n)); }
    std::vector<std::string> Got(const char* name) {
        std::vector<std::string> out;
        OBJ_tdst_GameObject* o = Named(name);
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
            out.push_back(std::to_string(m->i_Type) + "/" + std::to_string(m->i_Id));
        }
        AI_EvalFunc_MSGBoxEmpty_C(o);
        return out;
    }
    void From(const char* sender, int32_t type, int32_t id, float value = 0.0f) {
        AI_Message m = LevelObj_Message(type, id, Named(sender));
        m.f_Value1 = value;
        AI_EvalFunc_MSGSend_C(gate_, &m);
    }
    float Height() {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(gate_, &p);
        return p.z;
    }
    int State() { return GetInt(gate_, "mi_State"); }
    // Runs frames until the gate is in the state (at most `limit`).
    void RunUntil(int state, int limit = 400) {
        for (int i = 0; i < limit && State() != state; ++i) RunFrames(1);
        ASSERT_EQ(State(), state);
    }
    bool Solid() { return AI_EvalFunc_COLCobFlagsGet_C(gate_) != 0; }
    int Cell(float x, float y) {
        const MATH_tdst_Vector p{x, y, 0.0f};
        return AI_EvalFunc_GRIDCellGet_C(&p);
    }

    OBJ_tdst_GameObject* gate_ = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(Gate, ActivatedItOpensHoldsShutsAndTellsItsActivator) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    EXPECT_EQ(State(), 0);
    EXPECT_TRUE(Solid());
    EXPECT_EQ(Cell(0.1f, 1.0f), 1);
    EXPECT_FLOAT_EQ(GetVector(gate_, "mv_Open").z, 3.0f);
    From("A", 2, 206);
    RunFrames(1);
    EXPECT_EQ(GetObject(gate_, "mo_Activators_0"), Named("A"));
    // 0 -> 4 (collision as opening: off) -> 5, the grid line marked every 0.2.
    RunFrames(2);
    EXPECT_EQ(State(), 5);
    EXPECT_FALSE(Solid());
    for (float x : {0.05f, 0.5f, 1.0f, 1.5f, 1.95f}) EXPECT_EQ(Cell(x, 1.0f), 5) << x;
    EXPECT_EQ(Cell(3.5f, 1.0f), 0);
    RunFrames(30);
    EXPECT_NEAR(Height(), 1.5f, 0.15f);
    RunFrames(32);
    EXPECT_EQ(State(), 6);
    EXPECT_FLOAT_EQ(Height(), 3.0f);
    // Held 2 s, then closing over 2 s, then shut: the activator hears 207.
    RunFrames(110);
    EXPECT_EQ(State(), 6);
    RunFrames(15);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Cell(1.0f, 1.0f), 1);
    RunFrames(125);
    EXPECT_EQ(State(), 0);
    EXPECT_FLOAT_EQ(Height(), 0.0f);
    EXPECT_TRUE(Solid());
    EXPECT_EQ(Got("A"), Strings{"2/207"});
    EXPECT_EQ(InstanceOf(gate_)->apst_Tracks[2], nullptr);
    EXPECT_TRUE(globalfix::EmissionsSinceLoad(Object(0x870053E8u)).empty());
}

TEST_F(Gate, ShutItRaisesDustAtItsFoot) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Dust 1", "mf_Hold 0", "mf_CloseDuration 0.5"}));
    From("A", 2, 206);
    ASSERT_NO_FATAL_FAILURE(RunUntil(2));
    EXPECT_TRUE(globalfix::EmissionsSinceLoad(Object(0x870053E8u)).empty());
    ASSERT_NO_FATAL_FAILURE(RunUntil(0));
    const std::vector<MATH_tdst_Vector> dust = globalfix::EmissionsSinceLoad(Object(0x870053E8u));
    ASSERT_EQ(dust.size(), 1u);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(gate_, &sight);
    EXPECT_NEAR(dust[0].x, 1.0f + 0.1f * sight.x, 1e-5f);
    EXPECT_NEAR(dust[0].y, 1.0f + 0.1f * sight.y, 1e-5f);
    EXPECT_NEAR(dust[0].z, 0.1f * sight.z, 1e-5f);
}

TEST_F(Gate, ToldToOpenWhileClosingItContinuesFromWhereItStands) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_Hold 0"}));
    From("A", 2, 206);
    // Closing at 2 s for 3: after 1 s it stands halfway.
    ASSERT_NO_FATAL_FAILURE(RunUntil(2));
    RunFrames(60);
    const float halfway = Height();
    EXPECT_NEAR(halfway, 1.5f, 0.15f);
    From("A", 110, 0);
    RunFrames(1);
    EXPECT_EQ(State(), 5);
    SetFloat(gate_, "mf_Hold", 5.0f);
    // The way up from there takes the matching half of the 1 s opening.
    RunFrames(1);
    EXPECT_NEAR(Height(), halfway + 3.0f / 60.0f, 0.03f);
    RunFrames(35);
    EXPECT_EQ(State(), 6);
    // And 111 while opening turns it back with the matching closing time.
    From("A", 2, 207);
    RunFrames(3);
    ASSERT_EQ(State(), 2);
    RunFrames(30);
    From("A", 110, 0);
    RunFrames(15);
    ASSERT_EQ(State(), 5);
    const float rising = Height();
    From("A", 111, 0);
    RunFrames(1);
    EXPECT_EQ(State(), 2);
    RunFrames(1);
    EXPECT_NEAR(Height(), rising - 1.5f / 60.0f, 0.05f);
}

TEST_F(Gate, OfTwoPlatesOnlyTheFirstIsAcknowledgedAndAThirdActivatorIsDropped) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_Hold 0.5"}));
    From("P", 2, 206);
    RunFrames(1);
    From("Q", 2, 206);
    RunFrames(1);
    From("A", 2, 206);
    RunFrames(1);
    EXPECT_EQ(ReportsOf("IO Gate: a third activator is not kept"), 1);
    EXPECT_EQ(GetObject(gate_, "mo_Activators_0"), Named("P"));
    EXPECT_EQ(GetObject(gate_, "mo_Activators_1"), Named("Q"));
    EXPECT_EQ(GetInt(gate_, "mi_PlateActivated"), 1);
    RunFrames(120);
    EXPECT_EQ(State(), 6);
    EXPECT_EQ(Got("P"), Strings{"2/252"});
    EXPECT_TRUE(Got("Q").empty());
    // It stays open until the plate's "all in" and then shuts, telling both.
    RunFrames(60);
    EXPECT_EQ(State(), 6);
    From("P", 2, 251);
    RunFrames(130);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Got("P"), Strings{"2/207"});
    EXPECT_EQ(Got("Q"), Strings{"2/207"});
}

TEST_F(Gate, ToldToOpenAsItStartsClosingItHoldsAgain) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_Hold 0.5"}));
    From("A", 2, 206);
    ASSERT_NO_FATAL_FAILURE(RunUntil(6));
    // Both in one frame: the newest (207) is taken first and starts the
    // closing (state 1), then 110 finds it there.
    From("A", 110, 0);
    From("A", 2, 207);
    RunFrames(1);
    EXPECT_EQ(State(), 6);
    EXPECT_FLOAT_EQ(Height(), 3.0f);
    RunFrames(25);
    EXPECT_EQ(State(), 6);
    RunFrames(10);
    EXPECT_EQ(State(), 2);
}

TEST_F(Gate, HeldOpenItWaitsForTheRelease) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_HeldOpen 1", "mf_Hold 0.5"}));
    From("A", 2, 206);
    RunFrames(300);
    EXPECT_EQ(State(), 6);
    From("A", 2, 250);
    RunFrames(20);
    EXPECT_EQ(State(), 6);
    RunFrames(20);
    EXPECT_EQ(State(), 2);
}

TEST_F(Gate, TheLeverDrivesItByRatio) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    for (float r : {0.25f, 1.0f, 0.5f, 0.0f}) {
        From("Z", 213, 1, r);
        RunFrames(1);
        EXPECT_FLOAT_EQ(Height(), 3.0f * r) << r;
    }
}

TEST_F(Gate, ItsRecordKeepsOpeningAsOpenAndClosingAsShut) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    struct Case {
        int state, plate, saved;
    };
    for (const Case c : {Case{1, 0, 3}, Case{2, 0, 3}, Case{4, 0, 6}, Case{5, 0, 6}, Case{6, 0, 6}, Case{0, 0, 0},
                         Case{6, 1, 3 | 0x100}}) {
        SetInt(gate_, "mi_State", c.state);
        SetInt(gate_, "mi_PlateActivated", c.plate);
        IO_Gate_fn_SaveState(gate_);
        ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
        EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), c.saved) << c.state;
    }
    // Restored open it stands at its open position; unknown states are shut.
    for (const auto& [packed, state, z] :
         {std::tuple{6, 6, 3.0f}, std::tuple{9, 0, 0.0f}, std::tuple{0x205, 0, 0.0f}}) {
        SetInt(gate_, "mi_State", 0);
        const MATH_tdst_Vector shut{1.0f, 1.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(gate_, &shut);
        ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
        AI_EvalFunc_FACTIntSet_C(packed);
        IO_Gate_fn_RestoreState(gate_);
        EXPECT_EQ(State(), state) << packed;
        EXPECT_FLOAT_EQ(Height(), z) << packed;
    }
    EXPECT_EQ(GetInt(gate_, "mi_HeldOpen"), 1);
}

TEST_F(Gate, ATurningGateWithoutAngleCountsAsAllTheWay) {
    ASSERT_NO_FATAL_FAILURE(Build({"mv_LocalOffset 0 0 0", "mv_Axis 0 0 1", "mf_Angle 0"}));
    From("A", 2, 206);
    RunFrames(70);
    ASSERT_EQ(State(), 6);
    // A new activation while open restarts from its (complete) placement.
    From("B", 2, 206);
    RunFrames(2);
    EXPECT_EQ(State(), 6);
}

TEST_F(Gate, ATurningGateTurnsItsSightByTheAngle) {
    ASSERT_NO_FATAL_FAILURE(Build({"mv_LocalOffset 0 0 0", "mv_Axis 0 0 1", "mf_Angle 1.5707964"}));
    const MATH_tdst_Vector shut = GetVector(gate_, "mv_Shut");
    const MATH_tdst_Vector open = GetVector(gate_, "mv_Open");
    EXPECT_NEAR(shut.x * open.x + shut.y * open.y, 0.0f, 1e-5f);
    From("A", 2, 206);
    RunFrames(70);
    ASSERT_EQ(State(), 6);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(gate_, &sight);
    EXPECT_NEAR(sight.x, open.x, 1e-4f);
    EXPECT_NEAR(sight.y, open.y, 1e-4f);
    // Reversing a turning gate reports and only changes state.
    SetFloat(gate_, "mf_Hold", 0.0f);
    RunFrames(5);
    ASSERT_EQ(State(), 2);
    From("A", 110, 0);
    RunFrames(1);
    EXPECT_EQ(ReportsOf("IO Gate: a turning gate cannot turn back while it moves"), 1);
}

}  // namespace
