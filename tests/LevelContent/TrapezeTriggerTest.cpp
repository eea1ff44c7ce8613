// The trapeze bar: the hero or the companion hanging from it takes it down
// in 0.3 s, plays the next stage's messages (by slot kind and delay) and
// tells the registry's listeners; only a release message brings it up, in
// 0.6 s. After its last stage it is finished and ignores hangers until it is
// re-armed, and a re-armed take plays nothing. A start-down bar plays its
// current stage. Its finished state and place are kept under its owner key.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/LevelContent/IO_TrapezeTrigger.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

constexpr uint32_t kOwner = 0x0B1D2500u;
using Strings = std::vector<std::string>;

// Slot i of stage s is element i + 10 s of a stage table.
std::string Slot(const char* table, int slot, int stage, const std::string& value) {
    return std::string(table) + "[" + std::to_string(slot + 10 * stage) + "] " + value;
}

class Trapeze : public leveltest::LevelTest {
protected:
    void TearDown() override {
        // The main-actor slots outlive the world.
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        LevelTest::TearDown();
    }

    // The bar at (0, 0, 3), drop 1, three stages (last index 2) with events
    // 40, 41, 42: stage 0 tells A (kind 0), B (kind 1) and, 0.5 s later, C
    // (kind 2); stage 1 tells B; stage 2 tells A (kind 1) 0.25 s later. The
    // hero H and the companion N hang nowhere; L listens to the registry.
    void Build(std::vector<std::string> values = {}) {
        AddGameState();
        AddRegistry();
        scriptmodel::ModelObject vcr;
        vcr.name = "VCR";
        vcr.layout = "VCR_Manager";
        vcr.key = VCR_Manager_C_ObjectKey;
        Add(vcr);
        scriptmodel::ModelObject hero;
        hero.name = "H";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        hero.position = {2.0f, 0.0f, 0.0f};
        Add(hero);
        for (const char* n : {"N", "A", "B", "C", "L"}) AddPlain(n, {-2.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject bar;
        bar.name = "Bar";
        bar.layout = "IO_TrapezeTrigger";
        bar.position = {0.0f, 0.0f, 3.0f};
        bar.tracks[0] = IO_TrapezeTrigger_C_Key_trk_Init;
        bar.functions = {IO_TrapezeTrigger_C_Key_trk_Init, IO_TrapezeTrigger_C_Key_trk_Remove,
                         IO_TrapezeTrigger_C_Key_trk_Main, IO_TrapezeTrigger_C_Key_trk_Messages};
        values.insert(values.begin(), {"mf_Drop 1", "mi_LastStage 2", "mi_Stage -1", "mi_Events[0] 40",
                                       "mi_Events[1] 41", "mi_Events[2] 42", Slot("mi_Kinds", 3, 0, "1"),
                                       Slot("mi_Kinds", 9, 0, "2"), Slot("mf_Delays", 9, 0, "0.5"),
                                       Slot("mi_Kinds", 5, 2, "1"), Slot("mf_Delays", 5, 2, "0.25"),
                                       "mk_owner " + std::to_string(static_cast<int32_t>(kOwner))});
        bar.values = std::move(values);
        Add(bar);
        Load();
        bar_ = Named("Bar");
        for (const char* n : {"A", "B", "C", "L"}) AI_EvalFunc_MSGBoxEnable_C(Named(n));
        AI_EvalFunc_AIMainActorSet_C(Named("H"), 0);
        AI_EvalFunc_AIMainActorSet_C(Named("N"), 1);
        SetObject(bar_, "mo_Targets", Named("A"), 0);
        SetObject(bar_, "mo_Targets", Named("B"), 3);
        SetObject(bar_, "mo_Targets", Named("C"), 9);
        SetObject(bar_, "mo_Targets", Named("B"), 10);
        SetObject(bar_, "mo_Targets", Named("A"), 25);
        RunFrames(2);
        ObjectRegistry_fn_AddListener(Object(ObjectRegistry_C_ObjectKey), Named("L"));
    }
    OBJ_tdst_GameObject* Named(const char* n) const { return Object(std::string_view(n)); }
    // What an object holds as "type/id" ("/param" for 352), oldest first;
    // the box is emptied. Every message must come from the bar.
    Strings Got(const char* name) {
        Strings out;
        OBJ_tdst_GameObject* o = Named(name);
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
            std::string text = std::to_string(m->i_Type) + "/" + std::to_string(m->i_Id);
            if (m->i_Id == 352) text += "/" + std::to_string(m->i_Param);
            if (m->pst_Sender != bar_) text += " from another";
            if (m->pst_Object2 != nullptr) text += " with a second object";
            out.push_back(text);
        }
        AI_EvalFunc_MSGBoxEmpty_C(o);
        return out;
    }
    float Height() {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(bar_, &p);
        return p.z;
    }
    int State() { return GetInt(bar_, "mi_State"); }
    int Stage() { return GetInt(bar_, "mi_Stage"); }
    void Tell(int32_t type, int32_t id = 0) { AI_EvalFunc_MSGSendId_C(bar_, type, id); }
    void Hang(const char* who) { AI_EvalFunc_OBJFatherSet_C(Named(who), bar_); }
    void Drop(const char* who) { AI_EvalFunc_OBJFatherDetach_C(Named(who)); }
    // The take, the 0.3 s down and the release's 0.6 s up, the actor letting
    // go once the bar is down.
    void TakeAndRelease(const char* who) {
        Hang(who);
        RunFrames(20);
        Drop(who);
        Tell(111);
        RunFrames(40);
    }
    Strings GotAll() {
        Strings all;
        for (const char* n : {"A", "B", "C", "L"})
            for (const std::string& m : Got(n)) all.push_back(std::string(n) + ":" + m);
        return all;
    }

    OBJ_tdst_GameObject* bar_ = nullptr;
};

TEST_F(Trapeze, RegistersAsAHangingObjectWithItsFirstEvent) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* registry = Object(ObjectRegistry_C_ObjectKey);
    int32_t type = 0;
    ObjectRegistry_fn_iGetTypeOfObject(registry, bar_, &type);
    EXPECT_EQ(type, IO_TrapezeTrigger_C_RegistryType);
    OBJ_tdst_GameObject* by_id = nullptr;
    ObjectRegistry_fn_oGetById(registry, 40, &by_id);
    EXPECT_EQ(by_id, bar_);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(ReportsOf(LevelObj_sz_NoOwnerTrapeze), 0);
    // The removal leaves both tables.
    RunAs(bar_, IO_TrapezeTrigger_trk_Remove);
    type = 0;
    ObjectRegistry_fn_iGetTypeOfObject(registry, bar_, &type);
    EXPECT_NE(type, IO_TrapezeTrigger_C_RegistryType);
    by_id = nullptr;
    ObjectRegistry_fn_oGetById(registry, 40, &by_id);
    EXPECT_EQ(by_id, nullptr);
}

class TrapezeTaker : public Trapeze, public testing::WithParamInterface<const char*> {};

TEST_P(TrapezeTaker, TakesItDownAndOnlyAReleaseBringsItUp) {
    const char* who = GetParam();
    {
        ASSERT_NO_FATAL_FAILURE(Build({"mi_RewindLock 1", "mi_PadOff 1"}));
        SetInt(Named("H"), "mb_PadInputEnabled", 1);
        RunFrames(5);
        EXPECT_EQ(State(), 0) << "nobody hangs yet";
        Hang(who);
        RunFrames(1);
        EXPECT_EQ(State(), 2);
        EXPECT_EQ(Stage(), 0);
        EXPECT_EQ(GetInt(Named("H"), "mb_PadInputEnabled"), 0);
        EXPECT_FLOAT_EQ(GetFloat(Named("VCR"), "mf_RewindLock"), 1.0f);
        EXPECT_EQ(Got("A"), Strings{"2/206"});
        EXPECT_EQ(Got("B"), Strings{"2/207"});
        EXPECT_TRUE(Got("C").empty()) << "C's message waits its 0.5 s";
        EXPECT_EQ(Got("L"), Strings{"2/352/40"});
        // Down by 1 over 0.3 s.
        RunFrames(8);
        EXPECT_GT(Height(), 2.0f);
        EXPECT_LT(Height(), 3.0f);
        RunFrames(12);
        EXPECT_EQ(State(), 3);
        EXPECT_FLOAT_EQ(Height(), 2.0f);
        RunFrames(15);
        EXPECT_EQ(Got("C"), Strings{"2/206"});
        // Letting go does not raise it.
        Drop(who);
        RunFrames(60);
        EXPECT_EQ(State(), 3);
        EXPECT_FLOAT_EQ(Height(), 2.0f);
        Tell(2, 207);
        RunFrames(2);
        EXPECT_EQ(State(), 5);
        EXPECT_EQ(GetInt(bar_, "mi_Released"), 1);
        RunFrames(25);
        EXPECT_GT(Height(), 2.0f);
        EXPECT_LT(Height(), 3.0f);
        RunFrames(15);
        EXPECT_EQ(State(), 0);
        EXPECT_FLOAT_EQ(Height(), 3.0f);
        EXPECT_EQ(GetInt(bar_, "mi_Finished"), 0);
        EXPECT_TRUE(GotAll().empty());
    }
}

// The hero and the companion alike.
INSTANTIATE_TEST_SUITE_P(Actors, TrapezeTaker, testing::Values("H", "N"));

TEST_F(Trapeze, EachTakePlaysTheNextStageAndTheLastFinishesIt) {
    ASSERT_NO_FATAL_FAILURE(Build());
    TakeAndRelease("H");
    EXPECT_EQ((Strings{"A:2/206", "B:2/207", "C:2/206", "L:2/352/40"}), GotAll());
    TakeAndRelease("N");
    EXPECT_EQ(Stage(), 1);
    EXPECT_EQ((Strings{"B:2/206", "L:2/352/41"}), GotAll());
    Hang("H");
    RunFrames(1);
    EXPECT_EQ(Got("L"), Strings{"2/352/42"});
    EXPECT_TRUE(Got("A").empty());
    RunFrames(15);
    EXPECT_EQ(Got("A"), Strings{"2/207"}) << "the last stage's slot after 0.25 s";
    RunFrames(5);
    Drop("H");
    Tell(111);
    RunFrames(40);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(GetInt(bar_, "mi_Finished"), 1);
    EXPECT_EQ(InstanceOf(bar_)->apst_Tracks[2], nullptr) << "its main track ends";
    // Finished: hangers are ignored.
    Hang("H");
    RunFrames(30);
    EXPECT_EQ(State(), 0);
    EXPECT_FLOAT_EQ(Height(), 3.0f);
    // Re-armed, it moves for a hanger but plays nothing and keeps its stage.
    Tell(110);
    RunFrames(20);
    EXPECT_NE(InstanceOf(bar_)->apst_Tracks[2], nullptr);
    EXPECT_EQ(State(), 3);
    EXPECT_FLOAT_EQ(Height(), 2.0f);
    EXPECT_EQ(Stage(), 2);
    Drop("H");
    Tell(111);
    RunFrames(40);
    EXPECT_FLOAT_EQ(Height(), 3.0f);
    EXPECT_TRUE(GotAll().empty());
}

TEST_F(Trapeze, AStageOutsideTheTablesIsNeverPlayed) {
    // The last index lies beyond the tables' five stages: the take from
    // stage 4 keeps the stage and sends nothing.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_LastStage 7"}));
    SetInt(bar_, "mi_Stage", 4);
    TakeAndRelease("H");
    EXPECT_EQ(Stage(), 4);
    EXPECT_EQ(State(), 0);
    EXPECT_FLOAT_EQ(Height(), 3.0f);
    EXPECT_TRUE(GotAll().empty());
}

struct StartDownCase {
    int stage;
    Strings heard;
};
class TrapezeStartDown : public Trapeze, public testing::WithParamInterface<StartDownCase> {};

TEST_P(TrapezeStartDown, PlaysItsCurrentStageWithoutAdvancing) {
    const StartDownCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build());
    // Set up again as one that starts down, now that the listener is there.
    SetInt(bar_, "mi_StartDown", 1);
    SetInt(bar_, "mi_Stage", c.stage);
    RunAs(bar_, IO_TrapezeTrigger_trk_Init, 0);
    EXPECT_EQ(State(), 1);
    RunFrames(20);
    EXPECT_EQ(State(), 3);
    EXPECT_FLOAT_EQ(Height(), 2.0f);
    EXPECT_EQ(Stage(), c.stage);
    EXPECT_EQ(GotAll(), c.heard);
}

// A stage below 0 sends nothing but the bar still goes down.
INSTANTIATE_TEST_SUITE_P(Stages, TrapezeStartDown,
                         testing::Values(StartDownCase{-1, {}}, StartDownCase{1, {"B:2/206", "L:2/352/41"}}));

TEST_F(Trapeze, AFinishedBarIsSavedWithItsPlaceAndComesBackThere) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Stage 1"}));
    // An unfinished bar keeps only its flag.
    Tell(7, 1);
    RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
    EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 0);
    EXPECT_FALSE(AI_EvalFunc_FACTFlagTest_C(LevelObj_C_FactPosition));
    TakeAndRelease("H");
    ASSERT_EQ(GetInt(bar_, "mi_Finished"), 1);
    const MATH_tdst_Vector moved{1.0f, 2.0f, 3.5f};
    AI_EvalFunc_OBJPosSet_C(bar_, &moved);
    Tell(7, 1);
    RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
    EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 1);
    ASSERT_TRUE(AI_EvalFunc_FACTFlagTest_C(LevelObj_C_FactPosition));
    MATH_tdst_Vector kept{};
    AI_EvalFunc_FACTPositionGet_C(&kept);
    EXPECT_FLOAT_EQ(kept.z, 3.5f);
    // Back at start-up: finished and in its kept place; a place that is not
    // a number leaves the bar where it hangs.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        MATH_tdst_Vector kept;
        float z;
    };
    for (const Case& c : {Case{{1.0f, 2.0f, 3.5f}, 3.5f}, Case{{0.0f, nan, 1.0f}, 3.0f}}) {
        const MATH_tdst_Vector home{0.0f, 0.0f, 3.0f};
        AI_EvalFunc_OBJPosSet_C(bar_, &home);
        SetInt(bar_, "mi_Finished", 0);
        ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
        AI_EvalFunc_FACTPositionSet_C(&c.kept);
        RunAs(bar_, IO_TrapezeTrigger_trk_Init, 0);
        EXPECT_EQ(GetInt(bar_, "mi_Finished"), 1);
        EXPECT_FLOAT_EQ(Height(), c.z);
        EXPECT_FALSE(std::isnan(GetVector(bar_, "mv_Home").y));
    }
}

TEST_F(Trapeze, WithoutAnOwnerKeyNothingIsKeptAndBothWaysSaySo) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner -1"}));
    EXPECT_EQ(ReportsOf(LevelObj_sz_NoOwnerTrapeze), 1);
    Tell(7, 1);
    RunFrames(1);
    EXPECT_EQ(ReportsOf(LevelObj_sz_StackNotSaved), 1);
    EXPECT_FALSE(AI_EvalFunc_FACTSelect_C(kOwner));
}

}  // namespace
