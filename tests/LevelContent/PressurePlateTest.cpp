// The pressure plate: the hero or the companion on it sinks it and tells its
// targets (each after its delay), acknowledgements are counted down to the
// "all in" message, leaving it tells the targets, and only a reset raises it
// again (no reset to targets of the gate-like model). Its state is kept
// packed under its owner key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/IO_PressurePlate.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

// A target of the model that gets no reset message.
const AI_tdst_LayoutVar kTargetVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kNoResetLayout = {"PlateNoReset", IO_PressurePlate_C_Model_NoReset, 4, kTargetVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kNoResetLayout, nullptr};

constexpr uint32_t kHeroKey = 0xCC000431u;
constexpr uint32_t kPlateZones = 0x0B1D0200u;  // zonedef, set at + 1
constexpr uint32_t kBodyZones = 0x0B1D0202u;   // zonedefs, sets at + 1 and + 3
constexpr uint32_t kOwner = 0x0B1D0F00u;

class Plate : public leveltest::LevelTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        LevelTest::SetUp();
    }
    void TearDown() override {
        // The companion's main-actor slot outlives the world.
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        LevelTest::TearDown();
    }

    // The plate at the origin (duration 0.5, press event 7, reset event 8)
    // with the targets T (at once), U (0.5 s later, its reset as late) and
    // the no-reset target N; the hero H and the companion C far away; L
    // listens to the registry. Zone 2 is what the plate and the bodies test.
    void Build(std::vector<std::string> values, bool targets = true) {
        AddManifest("[zonedef " + leveltest::Hex(kPlateZones) +
                    "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.5 -0.5 0 0.5 0.5 0.3 tested\n\n"
                    "[zoneset " + leveltest::Hex(kPlateZones + 1) + "]\ndefinition = " + leveltest::Hex(kPlateZones) +
                    "\n");
        // Each body its own set: a set is owned by one object.
        for (uint32_t key : {kBodyZones, kBodyZones + 2}) {
            AddManifest("[zonedef " + leveltest::Hex(key) +
                        "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\n"
                        "zone = box -0.3 -0.3 0 0.3 0.3 1.7 tested\n\n"
                        "[zoneset " + leveltest::Hex(key + 1) + "]\ndefinition = " + leveltest::Hex(key) + "\n");
        }
        AddGameState();
        AddRegistry();
        for (const char* n : {"T", "U", "L"}) AddPlain(n, {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject hero;
        hero.name = "H";
        hero.layout = "Tarvo";
        hero.key = kHeroKey;
        hero.position = {20.0f, 0.0f, 0.0f};
        hero.fields = "identity+ = ZDE\nzones = " + leveltest::Hex(kBodyZones + 1) + "\n";
        Add(hero);
        scriptmodel::ModelObject companion = hero;
        companion.name = "C";
        companion.layout = "PlateNoReset";
        companion.key = 0;
        companion.position = {-20.0f, 0.0f, 0.0f};
        companion.fields = "identity+ = ZDE\nzones = " + leveltest::Hex(kBodyZones + 3) + "\n";
        Add(companion);
        scriptmodel::ModelObject gate;
        gate.name = "N";
        gate.layout = "PlateNoReset";
        Add(gate);
        scriptmodel::ModelObject plate;
        plate.name = "Plate";
        plate.layout = "IO_PressurePlate";
        plate.tracks[2] = IO_PressurePlate_C_Key_trk_Init;
        plate.functions = {IO_PressurePlate_C_Key_trk_Messages, IO_PressurePlate_C_Key_trk_Init,
                           IO_PressurePlate_C_Key_trk_Remove, IO_PressurePlate_C_Key_trk_Main,
                           IO_PressurePlate_C_Key_trk_Save};
        plate.fields = "identity+ = ZDE\nzones = " + leveltest::Hex(kPlateZones + 1) + "\nrewind = 0x1100\n";
        values.insert(values.begin(), {"mf_Duration 0.5", "mi_PressEvent 7", "mi_ResetEvent 8", "mi_ActiveAtStart 1",
                                       "mk_owner " + std::to_string(static_cast<int32_t>(kOwner))});
        plate.values = std::move(values);
        Add(plate);
        Load();
        plate_ = Object(std::string_view("Plate"));
        for (const char* n : {"T", "U", "L", "N"}) AI_EvalFunc_MSGBoxEnable_C(Named(n));
        for (const char* n : {"H", "C"}) Named(n)->uc_CustomBits = 0x81;
        AI_EvalFunc_AIMainActorSet_C(Named("C"), 1);
        if (targets) {
            SetObject(plate_, "mo_Targets_0", Named("T"));
            SetObject(plate_, "mo_Targets_1", Named("U"));
            SetObject(plate_, "mo_Targets_2", Named("N"));
            SetFloat(plate_, "mf_Delays_1", 0.5f);
            SetFloat(plate_, "mf_ResetDelayed_1", 1.0f);
        }
        RunFrames(2);
        ObjectRegistry_fn_AddListener(Object(ObjectRegistry_C_ObjectKey), Named("L"));
    }
    OBJ_tdst_GameObject* Named(const char* n) const { return Object(std::string_view(n)); }
    // The messages an object holds as "type/id" (with "/param" for 352),
    // oldest first; the box is emptied.
    std::vector<std::string> Got(const char* name) {
        std::vector<std::string> out;
        OBJ_tdst_GameObject* o = Named(name);
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
            std::string text = std::to_string(m->i_Type) + "/" + std::to_string(m->i_Id);
            if (m->i_Id == 352) text += "/" + std::to_string(m->i_Param);
            out.push_back(text);
        }
        AI_EvalFunc_MSGBoxEmpty_C(o);
        return out;
    }
    void Put(const char* name, MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(Named(name), &p); }
    float Height() {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(plate_, &p);
        return p.z;
    }
    int State() { return GetInt(plate_, "mi_State"); }
    void Tell(int32_t type) {
        AI_Message m = LevelObj_Message(type, 0, Named("T"));
        AI_EvalFunc_MSGSend_C(plate_, &m);
    }

    OBJ_tdst_GameObject* plate_ = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(Plate, PressAcknowledgeLeaveAndResetWalkTheStates) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    ASSERT_EQ(State(), 0);
    EXPECT_EQ(ReportsOf("IO Pressure Plate: The owner key is not set for this object"), 0);
    Put("H", {0.2f, 0.0f, 0.0f});
    RunFrames(3);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(GetObject(plate_, "mo_Presser"), Named("H"));
    EXPECT_EQ(GetInt(plate_, "mi_Pending"), 3);
    EXPECT_EQ(Got("T"), Strings{"2/206"});
    EXPECT_TRUE(Got("U").empty());
    EXPECT_EQ(Got("L"), Strings{"2/352/7"});
    // It sinks 0.15 over its duration; the late target hears of it then.
    RunFrames(15);
    EXPECT_LT(Height(), -0.03f);
    EXPECT_GT(Height(), -0.12f);
    RunFrames(20);
    EXPECT_EQ(State(), 3);
    EXPECT_FLOAT_EQ(Height(), -0.15f);
    EXPECT_EQ(Got("U"), Strings{"2/206"});
    // The third acknowledgement tells every target that all are in; a
    // further one drives the counter on without telling again.
    for (int i = 0; i < 2; ++i) Tell(252);
    RunFrames(1);
    EXPECT_TRUE(Got("T").empty());
    Tell(252);
    RunFrames(1);
    EXPECT_EQ(Got("T"), Strings{"2/251"});
    EXPECT_EQ(Got("U"), Strings{"2/251"});
    Tell(252);
    RunFrames(1);
    EXPECT_TRUE(Got("T").empty());
    EXPECT_EQ(GetInt(plate_, "mi_Pending"), -1);
    // Stepping off (still close by) tells the targets; it stays down.
    Put("H", {3.0f, 0.0f, 0.0f});
    RunFrames(3);
    EXPECT_EQ(State(), 4);
    EXPECT_EQ(Got("T"), Strings{"2/250"});
    EXPECT_EQ(Got("U"), Strings{"2/250"});
    RunFrames(30);
    EXPECT_EQ(State(), 4);
    EXPECT_FLOAT_EQ(Height(), -0.15f);
    // The reset raises it; the no-reset target never hears it.
    Tell(207);
    RunFrames(2);
    EXPECT_EQ(State(), 5);
    EXPECT_EQ(Got("T"), Strings{"2/207"});
    EXPECT_TRUE(Got("U").empty());
    EXPECT_EQ(Got("L"), Strings{"2/352/8"});
    RunFrames(35);
    EXPECT_EQ(State(), 0);
    EXPECT_FLOAT_EQ(Height(), 0.0f);
    EXPECT_EQ(GetInt(plate_, "mi_ResetAsked"), 0);
    EXPECT_EQ(Got("U"), Strings{"2/207"});
    const int32_t n_messages = AI_EvalFunc_MSGCount_C(Named("N"));
    int resets = 0;
    for (int32_t i = 0; i < n_messages; ++i) resets += AI_EvalFunc_MSGGet_C(Named("N"), i)->i_Id == 207;
    EXPECT_EQ(resets, 0);
    EXPECT_GT(n_messages, 0);  // it did hear the press
}

TEST_F(Plate, AGatesAcknowledgementAndShutNoticeCountLikeItsOwnMessages) {
    // The gate answers with type 2, ids 252 and 207; other type-2 ids do
    // nothing.
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Put("H", {0.2f, 0.0f, 0.0f});
    RunFrames(40);
    ASSERT_EQ(State(), 3);
    Got("T");
    const auto from_gate = [&](int32_t id) {
        AI_Message m = LevelObj_Message(2, id, Named("T"));
        AI_EvalFunc_MSGSend_C(plate_, &m);
        RunFrames(1);
    };
    from_gate(250);
    from_gate(251);
    EXPECT_EQ(GetInt(plate_, "mi_Pending"), 3);
    for (int i = 0; i < 3; ++i) from_gate(252);
    EXPECT_EQ(Got("T"), Strings{"2/251"});
    Put("H", {3.0f, 0.0f, 0.0f});
    RunFrames(3);
    ASSERT_EQ(State(), 4);
    from_gate(207);
    RunFrames(1);
    EXPECT_EQ(State(), 5);
}

TEST_F(Plate, OnlyAHeroNotFarBelowTheTopAndFreeToPressCounts) {
    struct Case {
        float z;
        int32_t action;
        int expected_state;
    };
    ASSERT_NO_FATAL_FAILURE(Build({}));
    for (const Case c : {Case{-1.1f, 0, 2}, Case{-1.3f, 0, 0}, Case{0.0f, 89, 0}, Case{0.0f, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " action " << c.action);
        // Each case starts from an empty plate at rest.
        Put("H", {3.0f, 0.0f, 0.0f});
        RunFrames(2);
        SetInt(plate_, "mi_State", 0);
        Put("Plate", {0.0f, 0.0f, 0.0f});
        SetInt(Named("H"), "mi_CurrentAction", c.action);
        Put("H", {0.0f, 0.0f, c.z});
        RunFrames(3);
        EXPECT_EQ(State(), c.expected_state);
    }
}

TEST_F(Plate, TheZoneIsLookedAtOnlyWithTheHeroOrTheCompanionClose) {
    // The hero counts from a squared distance of 25, the companion from 5.
    struct Case {
        const char* who;
        float x;
        bool looks;
    };
    ASSERT_NO_FATAL_FAILURE(Build({}));
    for (const Case c : {Case{"H", 4.9f, true}, Case{"H", 5.1f, false}, Case{"C", 2.2f, true},
                         Case{"C", 2.3f, false}}) {
        SCOPED_TRACE(testing::Message() << c.who << " at " << c.x);
        Put("H", {20.0f, 0.0f, 0.0f});
        Put("C", {-20.0f, 0.0f, 0.0f});
        RunFrames(2);
        ASSERT_EQ(AI_EvalFunc_COLZDEActiveGet_C(plate_), 1);
        Put(c.who, {c.x, 0.0f, 0.0f});
        RunFrames(2);
        EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(plate_), c.looks ? 0xFFFF : 1);
    }
}

TEST_F(Plate, WithoutTheCompanionAHeroGoneFarLeavesItPressed) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
    Put("H", {0.0f, 0.0f, 0.0f});
    RunFrames(40);
    ASSERT_EQ(State(), 3);
    Put("H", {20.0f, 0.0f, 0.0f});
    RunFrames(4);
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(GetInt(plate_, "mi_OnPlate"), 1);
}

TEST_F(Plate, TheCompanionWhoPressedItIsLookedForFromAnywhere) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Put("C", {0.0f, 0.0f, 0.0f});
    RunFrames(40);
    ASSERT_EQ(State(), 3);
    EXPECT_EQ(GetObject(plate_, "mo_Presser"), Named("C"));
    Put("C", {20.0f, 0.0f, 0.0f});
    RunFrames(4);
    EXPECT_EQ(State(), 4);
}

TEST_F(Plate, WithoutTargetsItStillTellsTheListenersAndCountsNothing) {
    ASSERT_NO_FATAL_FAILURE(Build({}, false));
    Put("H", {0.0f, 0.0f, 0.0f});
    RunFrames(3);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(GetInt(plate_, "mi_Pending"), 0);
    EXPECT_EQ(Got("L"), Strings{"2/352/7"});
    Tell(252);
    RunFrames(1);
    EXPECT_EQ(GetInt(plate_, "mi_Pending"), -1);
}

TEST_F(Plate, TakingHereAtPressSinksFromWhereItStands) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_TakeHereAtPress 1"}));
    Put("Plate", {0.0f, 0.0f, 0.1f});
    Put("H", {0.0f, 0.0f, 0.1f});
    RunFrames(40);
    EXPECT_EQ(State(), 3);
    EXPECT_NEAR(Height(), 0.1f - 0.14695f, 1e-5f);
    EXPECT_FLOAT_EQ(GetVector(plate_, "mv_Rest").z, 0.1f);
}

TEST_F(Plate, DisabledItFreezesAndResumesOnTheEnableMessages) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Tell(111);
    RunFrames(2);
    EXPECT_EQ(InstanceOf(plate_)->apst_Tracks[2], nullptr);
    Put("H", {0.0f, 0.0f, 0.0f});
    RunFrames(4);
    EXPECT_EQ(State(), 0);
    Tell(110);
    RunFrames(3);
    EXPECT_EQ(State(), 2);
}

TEST_F(Plate, SavedPressedItComesBackDownAndOtherwiseUp) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Put("H", {0.0f, 0.0f, 0.0f});
    RunFrames(40);
    ASSERT_EQ(State(), 3);
    AI_EvalFunc_MSGSendId_C(plate_, 7, 1);
    RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
    EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 3 + 16 * 1);
    // The packed fields come back; only a plate with somebody on it comes
    // back pressed, at its pressed position.
    struct Case {
        int32_t packed;
        int state, pending, on, reset, disabled;
        float z;
    };
    for (const Case c : {Case{0x12, 3, 2, 1, 0, 0, -0.15f}, Case{0x301, 0, 1, 0, 1, 1, 0.0f},
                         Case{0x25, 3, 5, 2, 0, 0, -0.15f}}) {
        SCOPED_TRACE(c.packed);
        SetInt(plate_, "mi_State", 5);
        Put("Plate", {0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
        AI_EvalFunc_FACTIntSet_C(c.packed);
        IO_PressurePlate_fn_RestoreState(plate_);
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(GetInt(plate_, "mi_Pending"), c.pending);
        EXPECT_EQ(GetInt(plate_, "mi_OnPlate"), c.on);
        EXPECT_EQ(GetInt(plate_, "mi_ResetAsked"), c.reset);
        EXPECT_EQ(GetInt(plate_, "mi_Disabled"), c.disabled);
        EXPECT_FLOAT_EQ(Height(), c.z);
    }
}

TEST_F(Plate, AMissingOwnerKeyIsReportedAndNothingIsSaved) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner -1"}));
    EXPECT_EQ(ReportsOf("IO Pressure Plate: The owner key is not set for this object"), 1);
    AI_EvalFunc_MSGSendId_C(plate_, 7, 1);
    RunFrames(1);
    EXPECT_FALSE(AI_EvalFunc_FACTSelect_C(kOwner));
}

}  // namespace
