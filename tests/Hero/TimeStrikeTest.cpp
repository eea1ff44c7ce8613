// The time-strike mode and its strike on the fight fixture: the target the
// strike takes, the statuses that refuse or change it, the ground it needs,
// and the ways the mode ends.

#include <cmath>
#include <utility>

#include "GameScripts/Hero/TarvoTimeStrike.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

namespace {

class TimeStrike : public herofight::FightTest {
protected:
    void Load() {
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_TimeStrikeMode, Tarvo_C_Key_trk_FightStance}));
        SetTrack(0, 0);
        V<int32_t>(Tarvo_mi_PadInputEnabled) = 1;
        AI_ProcedureContext context(hero);
        effect = AI_EvalFunc_GFXCreate2_C(hero, 26);
        ASSERT_GE(effect, 0);
        V<int32_t>(Tarvo_mi_PlayerEffectId) = effect;
    }
    // Actor A at `at`, the hero at the origin facing it, the stick at rest.
    void Arrange(MATH_tdst_Vector hero_at, MATH_tdst_Vector at, int32_t status) {
        TestRecorder_Reset();
        Place(hero, hero_at);
        Face({0.0f, 1.0f, 0.0f});
        Place(actor_a, at);
        V<uint32_t>(Tarvo_mo_TargetActor) = plat::ToEngineAddress(actor_a);
        V<float>(Tarvo_mf_StickMagnitude) = 0.0f;
        V<float>(Tarvo_mf_StickAngle) = 0.0f;
        V<float>(Tarvo_mf_MoveClassTime) = -5.0f;
        // The director reads actor A's status word.
        SetInt(actor_a, "mi_ActionKind", status);
        // Actor A is a drone with points to spare: a blow shows in them.
        SetInt(actor_a, "mi_HitPoints", 1000);
        SetInt(actor_a, "mi_Behaviour", 13);
    }
    int32_t Strike() {
        int32_t result = -1;
        Tarvo_fn_bTimeStrike(hero, &result);
        return result;
    }
    int32_t EffectParam() { return AI_EvalFunc_GFXIntParamGet_C(hero, effect, 26100); }
    int32_t effect = -1;
};

TEST_F(TimeStrike, TheStrikeTakesANearTargetAndLandsBesideIt) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        float distance;
        int32_t status;
        int32_t result, param, action;
        bool keeps_target;
    } const cases[] = {
        {"1.9 away", 1.9f, 0, 1, 3, 531, true},
        {"2.1 away: out of reach at rest", 2.1f, 0, 0, 0, 0, true},
        {"stunned (0x100)", 1.9f, 0x100, 1, 4, 532, false},
        {"status 0x40 refuses", 1.9f, 0x40, 0, 0, 0, true},
        {"status 0x80 refuses", 1.9f, 0x80, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrange({0.0f, 0.0f, 0.0f}, {0.0f, c.distance, 0.0f}, c.status);
        AI_EvalFunc_GFXIntParamSet_C(hero, effect, 26100, 1);
        AI_EvalFunc_ACTActionSet_C(hero, 528);
        EXPECT_EQ(Strike(), c.result);
        const MATH_tdst_Vector p = Pos(hero);
        if (c.result) {
            // Beside the target on his side of it, 0.2 above the ground.
            EXPECT_NEAR(p.y, c.distance - 1.25f, 1e-3);
            EXPECT_NEAR(p.z, 0.2f, 1e-3);
            EXPECT_NEAR(SightOf(hero).y, 1.0f, 1e-3) << "facing the target";
            // The drone took a melee blow of 20.
            EXPECT_EQ(GetInt(actor_a, "mi_HitPoints"), 980);
            EXPECT_EQ(GetInt(actor_a, "mi_Behaviour"), 9);
            EXPECT_EQ(EffectParam(), c.param);
            EXPECT_EQ(Action(), c.action);
            EXPECT_EQ(V<float>(Tarvo_mf_MoveClassTime), Now());
            EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_TimeFxNoise), 1.0f);
        } else {
            EXPECT_EQ(GetInt(actor_a, "mi_HitPoints"), 1000) << "not struck";
            EXPECT_NEAR(p.y, 0.0f, 1e-6) << "not moved";
            EXPECT_EQ(V<float>(Tarvo_mf_MoveClassTime), -5.0f) << "the wait is not restarted";
            EXPECT_EQ(Action(), 528);
        }
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), c.keeps_target ? plat::ToEngineAddress(actor_a) : 0u);
    }
}

TEST_F(TimeStrike, NoGroundBesideTheTargetRefusesWithoutMoving) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // 1.1 above the ground: the ray from 1.5 above the landing point, 2.5
    // long, stops short of it.
    Arrange({0.0f, 0.0f, 1.1f}, {0.0f, 1.5f, 1.1f}, 0);
    EXPECT_EQ(Strike(), 0);
    EXPECT_NEAR(Pos(hero).z, 1.1f, 1e-6);
    EXPECT_NEAR(Pos(hero).y, 0.0f, 1e-6);
    EXPECT_EQ(GetInt(actor_a, "mi_HitPoints"), 1000) << "not struck";
    // 0.9 above the ground the ray still meets it.
    Arrange({0.0f, 0.0f, 0.9f}, {0.0f, 1.5f, 0.9f}, 0);
    EXPECT_EQ(Strike(), 1);
    EXPECT_NEAR(Pos(hero).z, 0.2f, 1e-3);
}

TEST_F(TimeStrike, TheTargetOnHisOwnSpotIsStruckFromBehindHisBack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Arrange({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0);
    EXPECT_EQ(Strike(), 1);
    const MATH_tdst_Vector p = Pos(hero);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_NEAR(p.y, -1.25f, 1e-3);
    EXPECT_NEAR(SightOf(hero).y, 1.0f, 1e-3);
}

TEST_F(TimeStrike, TheModeEndsOnButtonOneOrAfterFifteenWholeSeconds) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        int32_t seconds_ago;  // start in whole seconds before now
        int button;           // -1 none
        bool ends;
    } const cases[] = {
        {"14 s: still on", 14, -1, false},
        {"15 s: over", 15, -1, true},
        {"button 1 at once", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        SetTrack(2, Tarvo_C_Key_trk_TimeStrikeMode);
        V<int32_t>(Tarvo_mi_BehaviourState) = 23;
        V<int32_t>(Tarvo_mi_MoveId) = 2301;
        V<int32_t>(Tarvo_mi_StrikeTally) = 0;
        AI_EvalFunc_ACTActionSet_C(hero, 526);
        V<int32_t>(Tarvo_mf_TimeStrikeStart) = int32_t(std::floor(Now())) - c.seconds_ago;
        // The director holds the actions still while the mode runs.
        SetInt(Object("ActorDirector"), "mi_ActionBlock", 1);
        if (c.button >= 0) HoldButton(c.button, true);
        RunFrames(1);
        if (c.button >= 0) HoldButton(c.button, false);
        if (c.ends) {
            EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 10);
            EXPECT_EQ(EffectParam(), 2);
            EXPECT_EQ(GetInt(Object("ActorDirector"), "mi_ActionBlock"), 0) << "the director lets actions go on";
        } else {
            EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 23);
            EXPECT_EQ(Action(), 528);
            EXPECT_EQ(GetInt(Object("ActorDirector"), "mi_ActionBlock"), 1);
        }
        RunFrames(20);
    }
}

// Three strikes or more taken in the mode are told to the companion (345)
// when the mode ends; two are not.
TEST_F(TimeStrike, ThreeStrikesAreToldToTheCompanionAtTheEnd) {
    scriptmodel::ModelObject c;
    c.name = "Companion";
    c.layout = "Nalith";
    c.key = 0x0B1E0F30u;
    c.position = {-10.0f, -10.0f, 0.0f};
    Add(c);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* companion = Object(0x0B1E0F30u);
    ASSERT_NE(companion, nullptr);
    AI_EvalFunc_AIMainActorSet_C(companion, 1);
    for (const auto& [tally, told] : {std::pair{3, 1}, {2, 0}}) {
        SCOPED_TRACE(tally);
        AI_EvalFunc_MSGBoxEmpty_C(companion);
        SetTrack(2, Tarvo_C_Key_trk_TimeStrikeMode);
        V<int32_t>(Tarvo_mi_BehaviourState) = 23;
        V<int32_t>(Tarvo_mi_MoveId) = 2301;
        V<int32_t>(Tarvo_mi_StrikeTally) = tally;
        AI_EvalFunc_ACTActionSet_C(hero, 526);
        V<int32_t>(Tarvo_mf_TimeStrikeStart) = int32_t(std::floor(Now()));
        HoldButton(1, true);
        RunFrames(1);
        HoldButton(1, false);
        ASSERT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 10);
        int said = 0;
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(companion); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(companion, i);
            said += m && m->i_Type == 2 && m->i_Id == 345;
        }
        EXPECT_EQ(said, told);
        RunFrames(20);
    }
}

}  // namespace
