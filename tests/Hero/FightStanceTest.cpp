// The fight stance track, run frame by frame on the fight fixture with the
// track on the hero's track 2: the guard moves after the draw, the chained
// back dodge, the way out of the fight, the time strike and its refusal,
// and the strafe's blend weights.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "GameScripts/Hero/TarvoFightStance.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

class FightStance : public herofight::FightTest {
protected:
    void SetUp() override {
        FightTest::SetUp();
        BindRecorder(Tarvo_C_Key_trk_TimeStrikeMode);
    }
    void Load() {
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_FightStance, Tarvo_C_Key_trk_TimeStrikeMode,
                                           Tarvo_C_Key_trk_Movement, Tarvo_C_Key_trk_Airborne,
                                           Tarvo_C_Key_trk_JumpTakeOff}));
    }
    // Into the stance with the sword drawn `since` seconds ago; the ground
    // test is kept out of the way unless `ground_test`.
    void Enter(float since, bool ground_test = false) {
        SetTrack(2, Tarvo_C_Key_trk_FightStance);
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        V<int32_t>(Tarvo_mi_MoveId) = 0;
        V<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
        V<float>(Tarvo_mf_WeaponToggleTime) = Now() - since;
        V<float>(Tarvo_mf_StanceEntryTime) = ground_test ? Now() - since : Now() + 1000.0f;
    }
    // Actor A the only actor, kept as the target by the line-of-sight test
    // (its model is on another side than the hero's).
    void TargetA() { ListActors({actor_a}); }
    void RunUntil(float seconds) {
        const float start = Now();
        while (Now() - start < seconds) RunFrames(1);
    }
    // Frames until the stance hands track 2 over (at most `seconds`); the
    // seconds that took, the stance put back on track 2 at once so that
    // the next track never runs here.
    float SecondsUntilLeft(float seconds) {
        const float start = Now();
        AI_Function* stance = Function(Tarvo_C_Key_trk_FightStance);
        while (Now() - start < seconds) {
            RunFrames(1);
            if (TrackOf(2) != stance) {
                left_to = TrackOf(2);
                const float took = Now() - start;
                SetTrack(2, Tarvo_C_Key_trk_FightStance);
                return took;
            }
        }
        left_to = nullptr;
        return -1.0f;
    }
    AI_Function* left_to = nullptr;
    std::vector<std::pair<int32_t, int32_t>> TimeEffects() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (EffectRecord* e = WOR_gpst_CurrentWorld->pst_SceneEffects; e; e = e->pst_Next)
            if (e->uc_Type == 26)
                out.emplace_back(AI_EvalFunc_GFXIntParamGet_C(hero, e->uw_Id, 26100),
                                 AI_EvalFunc_GFXIntParamGet_C(hero, e->uw_Id, 26101));
        return out;
    }
};

TEST_F(FightStance, TheBlockMovesWaitHalfASecondAfterTheDraw) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        float stick;
        int32_t early_move, early_action, late_move, late_action;
    } const cases[] = {
        {"at rest", 0.0f, 1106, 450, 1107, 451},
        {"stick pushed", 1.0f, 1102, 452, 1103, 453},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetA();
        SetStick(0, c.stick, 0.0f);
        HoldButton(5, true);
        RunFrames(2);
        Enter(0.0f);
        RunFrames(1);
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), plat::ToEngineAddress(actor_a));
        EXPECT_EQ(V<int32_t>(Tarvo_mb_Guarding), 1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.early_move);
        EXPECT_EQ(Action(), c.early_action);
        RunUntil(0.45f);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.early_move) << "still within 0.5 s";
        RunUntil(0.1f);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.late_move);
        EXPECT_EQ(Action(), c.late_action);
        HoldButton(5, false);
        SetStick(0, 0.0f, 0.0f);
        RunFrames(2);
    }
}

TEST_F(FightStance, ABackDodgeEndingOnTheGroundWithJumpHeldChainsAnotherFlip) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_NO_FATAL_FAILURE(Gravity());
    ListActors({});
    RunFrames(10);  // on the ground
    struct Case {
        bool jump;
        bool chained;
    } const cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jump);
        Enter(0.0f);
        V<int32_t>(Tarvo_mi_MoveId) = 1112;
        AI_EvalFunc_ACTActionSet_C(hero, 464);
        HoldButton(0, c.jump);
        EndLayer();
        RunFrames(1);
        const int32_t a = Action();
        if (c.chained) {
            EXPECT_TRUE(a == 465 || a == 466) << a << " move " << V<int32_t>(Tarvo_mi_MoveId) << " ground " << AI_EvalFunc_COLReportTest_C(hero, 0x40);
        } else {
            EXPECT_NE(a, 465);
            EXPECT_NE(a, 466);
        }
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_FightStance));
        HoldButton(0, false);
        RunFrames(1);
    }
}

TEST_F(FightStance, WithoutATargetTheIdleGuardEndsAfterFourSecondsAndTheStrafeAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ListActors({});
    // The idle guard, entered 4.0 s before it ends the fight.
    Enter(1.0f);
    RunFrames(1);
    ASSERT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1106);
    const float idle = SecondsUntilLeft(5.0f);
    EXPECT_NEAR(idle, 4.0f, 0.1f);
    EXPECT_EQ(left_to, Function(Tarvo_C_Key_trk_Movement));
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), 0u);
    // The strafe ends the fight in the frame it starts once 0.5 s have
    // passed since the draw, and not before.
    SetStick(0, 1.0f, 0.0f);
    V<int32_t>(Tarvo_mi_MoveId) = 0;
    Enter(0.0f);
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1102);
    const float strafe = SecondsUntilLeft(1.0f);
    EXPECT_NEAR(strafe, 0.5f, 0.1f);
    EXPECT_EQ(left_to, Function(Tarvo_C_Key_trk_Movement));
    // With a target the strafe goes on.
    TargetA();
    Enter(1.0f);
    EXPECT_LT(SecondsUntilLeft(1.0f), 0.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1102);
}

TEST_F(FightStance, AnActorInTheLineOfSightTakesOverTheTargetOnlyWhenItsStateDiffers) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Actor B stands between the hero and actor A.
    Place(actor_b, {0.0f, 1.0f, 0.0f});
    // The director compares B's side with the hero's (2).
    struct Case {
        const char* what;
        int32_t b_team;
        OBJ_tdst_GameObject* expected;
    } const cases[] = {
        {"B on another side: B", 1, actor_b},
        {"B on the hero's side, no other actor: none", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListActors({actor_a});
        SetInt(actor_b, "mi_Team", c.b_team);
        V<uint32_t>(Tarvo_mo_TargetActor) = plat::ToEngineAddress(actor_a);
        Enter(0.0f);
        RunFrames(1);
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), c.expected ? plat::ToEngineAddress(c.expected) : 0u);
    }
}

// The sight ray meeting the target itself keeps it when the surface it meets
// is an actor's body (game material 54), whatever its state; on another
// surface the target goes unless its state differs.
TEST_F(FightStance, TheTargetMetByTheSightRayOnItsBodyStaysTheTarget) {
    AddManifest(
        "[materials 0x0B1E0F54]\nmaterial = 54 0 body\n\n"
        "[cob 0x0B1E0F51]\nbox = -0.4 -0.4 0 0.4 0.4 2\nmaterials = 0x0B1E0F54\nmaterial = 54\n\n"
        "[cobset 0x0B1E0F52]\ncob = 0x0B1E0F51\n\n[object 0x0B1E0F53]\nworld = 0x0B100003\nname = \"Actor C\"\n"
        "identity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\ncobs = 0x0B1E0F52\n"
        "box = -0.4 -0.4 0 0.4 0.4 2\nposition = 2 2 0\n");
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* body = Object(0x0B1E0F53u);
    ASSERT_NE(body, nullptr);
    struct Case {
        const char* what;
        OBJ_tdst_GameObject* target;
        OBJ_tdst_GameObject* expected;
    } const cases[] = {
        {"met on its body: kept", body, body},
        {"met on plain ground material, on the hero's side: dropped", actor_b, nullptr},
    };
    SetInt(actor_b, "mi_Team", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        ListActors({});
        Actor_Manager_fn_RemoveActor(actor_manager, 1, plat::ToEngineAddress(body));
        Actor_Manager_fn_AddActor(actor_manager, 1, plat::ToEngineAddress(c.target));
        V<uint32_t>(Tarvo_mo_TargetActor) = plat::ToEngineAddress(c.target);
        Enter(0.0f);
        RunFrames(1);
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), c.expected ? plat::ToEngineAddress(c.expected) : 0u);
    }
}

TEST_F(FightStance, FullPowerStartsTheTimeStrikeAndAnyShortfallOnlyFlashes) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t units;
        bool starts;
    } const cases[] = {{8, true}, {7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        TargetA();
        HoldButton(5, true);
        RunFrames(1);
        Enter(1.0f);
        V<int32_t>(Tarvo_mb_SwordDrawAllowed) = 1;
        RunFrames(1);
        ASSERT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1107);
        // The powers of track 0 stay out of the way of the button.
        SetTrack(0, 0);
        V<int32_t>(Tarvo_mi_MaxTimeCharges) = 4;
        V<int32_t>(Tarvo_mi_TimeCharges) = 4;
        V<int32_t>(Tarvo_mi_TimeUnits) = c.units;
        V<int32_t>(Tarvo_mi_StrikeTally) = 5;
        const auto before = TimeEffects();
        Tap(4);
        const auto effects = TimeEffects();
        ASSERT_EQ(effects.size(), before.size() + 1);
        // The one new effect, as its (26100, 26101) pair.
        const auto added = [&](std::pair<int32_t, int32_t> p) {
            return std::count(effects.begin(), effects.end(), p) - std::count(before.begin(), before.end(), p);
        };
        if (c.starts) {
            EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 23);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 2301);
            EXPECT_EQ(Action(), 526);
            EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_TimeStrikeMode));
            EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), 0);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_StrikeTally), 0);
            EXPECT_EQ(GetInt(Object(Tarvo_C_Obj_GameInterfaceManager), "mi_EffectMode"), 3);
            EXPECT_EQ(added({1, 2}), 1);
        } else {
            EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 10);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1107);
            EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_FightStance));
            EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), 7);
            EXPECT_EQ(added({5, 2}), 1);
        }
        HoldButton(5, false);
        SetTrack(0, Tarvo_C_Key_trk_InputAndTimePowers);
        TestRecorder_Reset();
    }
}

TEST(FightStanceStrafe, TheWeightsFollowTheAngleToTheSight) {
    constexpr float h = 1.5707964f;
    struct Case {
        float alpha, m;
        float w[4];
    } const cases[] = {
        {0.0f, 1.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
        {-h / 2.0f, 1.0f, {0.0f, 0.5f, 0.0f, 0.0f}},
        {h / 2.0f, 0.8f, {0.0f, 0.0f, 0.4f, 0.2f}},
        {-1.5f * h, 1.0f, {0.5f, 0.5f, 0.0f, 0.0f}},
        {1.5f * h, 0.5f, {0.25f, 0.0f, 0.25f, 0.5f}},
        {2.0f * h, 1.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        const Tarvo_StrafeWeights w = Tarvo_FightStanceStrafeWeights(c.alpha, c.m);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(w.channel[i], c.w[i], 1e-5f) << "channel " << i + 1;
    }
}

}  // namespace
