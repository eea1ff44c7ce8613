// The director's variable table, its short list, the fight count and the
// per-frame pass's clock shift during cinematics.

#include <gtest/gtest.h>

#include "Director/DirectorFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using directortest::DirectorTest;

TEST(DirectorLayout, TableIsSoundAndKeepsTheSharedWordsWhereOtherModelsReadThem) {
    EXPECT_TRUE(AI_LayoutFaults(ActorDirector_gst_Layout).empty());
    ASSERT_EQ(AI_pst_FindModelLayout("ActorDirector"), &ActorDirector_gst_Layout);
    struct Case {
        const char* name;
        int32_t offset;
    };
    const Case cases[] = {
        {"mi_WaveState", 0x008},     {"mi_FightCount", 0x12c},   {"mk_Short9", 0x164},
        {"mi_WaveSlot", 0x168},      {"mk_Protagonist4", 0x2a8}, {"mi_Busy", 0x2ac},
        {"mi_ActionBlock", 0x2b0},   {"mk_Enemy19", 0x380},      {"mi_SlotsPerRing", 0x388},
        {"mk_Target1", 0x398},       {"mi_TimerLimit1", 0x3c4},  {"mak_SlotHolder", 0x3c8},
        {"mi_MusicRunning", 0x4ac},  {"mi_Refresh", 0x6f4},      {"mi_IdleCounter", 0x70c},
    };
    for (const Case& c : cases) {
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(ActorDirector_gst_Layout, c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->i_Offset, c.offset) << c.name;
    }
}

TEST_F(DirectorTest, ShortListTakesAnActorOnceAndLetsItGoEverywhere) {
    Build();
    ActorDirector_fn_AddToList10(director, actors[0]);
    ActorDirector_fn_AddToList10(director, actors[1]);
    ActorDirector_fn_AddToList10(director, actors[0]);
    EXPECT_EQ(GetObject(director, "mk_Short0"), actors[0]);
    EXPECT_EQ(GetObject(director, "mk_Short1"), actors[1]);
    EXPECT_EQ(GetReference(director, "mk_Short2"), 0u) << "an actor listed already is not added again";
    // A place stored twice (as level data may) is cleared at both.
    SetObject(director, "mk_Short5", actors[1]);
    ActorDirector_fn_RemoveFromList10(director, actors[1]);
    EXPECT_EQ(GetReference(director, "mk_Short1"), 0u);
    EXPECT_EQ(GetReference(director, "mk_Short5"), 0u);
    ActorDirector_fn_AddToList10(director, actors[2]);
    EXPECT_EQ(GetObject(director, "mk_Short1"), actors[2]) << "the first empty place";
}

TEST_F(DirectorTest, RemovingFightersKeepsANegativeCountAndRefreshesOnlyAtZero) {
    Build();
    struct Case {
        int32_t count, n, after, refresh;
        bool reported;
    };
    const Case cases[] = {
        {3, 1, 2, 0, false},
        {3, 3, 0, 1, false},
        {1, 2, -1, 0, true},
        {-1, -1, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " less " << c.n);
        SetInt(director, "mi_FightCount", c.count);
        SetInt(director, "mi_Refresh", 0);
        TakeReports();
        ActorDirector_fn_RemoveCombatEnemies(director, c.n);
        EXPECT_EQ(GetInt(director, "mi_FightCount"), c.after);
        EXPECT_EQ(GetInt(director, "mi_Refresh"), c.refresh);
        const auto reports = TakeReports();
        EXPECT_EQ(!reports.empty(), c.reported);
        if (c.reported) {
            EXPECT_EQ(reports[0], "AI Error: Too many to remove. Count mismatch");
        }
    }
}

TEST_F(DirectorTest, TargetsAreFoundByTheirRingAndAThirdProtagonistGetsNone) {
    Build();
    int32_t index = 7;
    MatrixLayout_AddActor(director, &index, first);
    EXPECT_EQ(index, 0);
    MatrixLayout_AddActor(director, &index, second);
    EXPECT_EQ(index, 1);
    MatrixLayout_AddActor(director, &index, first);
    EXPECT_EQ(index, 0) << "a target keeps its ring";
    TakeReports();
    MatrixLayout_AddActor(director, &index, actors[0]);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"No more place in array"});
    ActorDirector_fn_iFindAttacker(director, &index, second);
    EXPECT_EQ(index, 1);
    ActorDirector_fn_iFindAttacker(director, &index, actors[0]);
    EXPECT_EQ(index, -1);
    ActorDirector_fn_iFindAttacker(director, &index, nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(DirectorTest, RemovingARingTellsItsHoldersAndFreesTheEntry) {
    Build();
    int32_t index = -1;
    MatrixLayout_AddActor(director, &index, first);
    SetHolder(0, 0, actors[0]);
    SetHolder(2, 0, actors[1]);
    MatrixLayout_RemoveActor(director, first);
    EXPECT_EQ(GetReference(director, "mk_Target0"), 0u);
    EXPECT_EQ(Holder(0, 0), actors[0]) << "the holders keep their slots";
    for (OBJ_tdst_GameObject* holder : {actors[0], actors[1]}) {
        AI_Message m{};
        ASSERT_TRUE(AI_TakeNewestMessage(holder, &m));
        EXPECT_EQ(m.i_Type, 2);
        EXPECT_EQ(m.i_Id, 557);
        EXPECT_EQ(m.pst_Object2.get(), first);
        EXPECT_EQ(m.pst_Sender.get(), director);
    }
    AI_Message none{};
    EXPECT_FALSE(AI_TakeNewestMessage(actors[2], &none));
}

TEST_F(DirectorTest, EventCountersAndActorDataGoWhereTheirKindSays) {
    Build();
    ActorDirector_fn_IncrementEventCounters(director);
    ActorDirector_fn_IncrementEventCounters(director);
    int32_t counter = 0;
    ActorDirector_fn_iGetEventCounter(director, &counter);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(GetInt(director, "mi_EventCounterA"), 2);
    struct Case {
        int32_t kind;
        int32_t value_word;
        float time_word;
        bool reported;
    };
    const Case cases[] = {{1, 7, 0.0f, false}, {3, 7, 0.0f, false}, {2, 0, 7.0f, false}, {4, 0, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetInt(director, "mi_ActorDataValue", 0);
        SetFloat(director, "mf_ActorDataTime", 0.0f);
        TakeReports();
        ActorDirector_fn_SetActorData(director, c.kind, 7.0f);
        EXPECT_EQ(GetInt(director, "mi_ActorDataValue"), c.value_word);
        EXPECT_EQ(GetFloat(director, "mf_ActorDataTime"), c.time_word);
        EXPECT_EQ(TakeReports().size(), c.reported ? 1u : 0u);
    }
}

TEST_F(DirectorTest, ACinematicShiftsTheStampsButLeavesAnUnsetFirstAttackTimeAtZero) {
    Build(true, {"mi_FightCount 1"});
    RunFrames(2);
    for (const float first_attack : {0.0f, 3.0f}) {
        SCOPED_TRACE(first_attack);
        const float now = AI_EvalFunc_TIMEGet_C();
        SetFloat(director, "mf_FirstAttackTime", first_attack);
        SetFloat(director, "mf_CombatStamp", 5.0f);
        SetFloat(director, "mf_LastCountedAttack", now);
        SetInt(Object(Global_C_ObjectKey), "mi_CinematicCount", 1);
        RunFrames(1);
        const float dt = GetFloat(director, "mf_CombatStamp") - 5.0f;
        EXPECT_GT(dt, 0.0f);
        EXPECT_NEAR(GetFloat(director, "mf_LastCountedAttack"), now + dt, 1e-5);
        if (first_attack == 0.0f) {
            EXPECT_EQ(GetFloat(director, "mf_FirstAttackTime"), 0.0f);
        } else {
            EXPECT_NEAR(GetFloat(director, "mf_FirstAttackTime"), first_attack + dt, 1e-5);
        }
        SetInt(Object(Global_C_ObjectKey), "mi_CinematicCount", 0);
        RunFrames(1);
        EXPECT_FLOAT_EQ(GetFloat(director, "mf_CombatStamp"), 5.0f + dt) << "no shift without a cinematic";
    }
}

TEST_F(DirectorTest, TheIdleCounterTurnsOncePerMainTrackFrameAndTheBusyWordIsCleared) {
    Build(true);
    RunFrames(1);
    const int32_t start = GetInt(director, "mi_IdleCounter");
    SetInt(director, "mi_Busy", 1);
    RunFrames(3);
    EXPECT_EQ(GetInt(director, "mi_IdleCounter"), (start + 3) % 8);
    EXPECT_EQ(GetInt(director, "mi_Busy"), 0);
    RunFrames(5);
    EXPECT_EQ(GetInt(director, "mi_IdleCounter"), start);
}

}  // namespace
