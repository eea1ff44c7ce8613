// The wall attack track: the flight, the moment on the wall and the three
// ways off it, run frame by frame on the fight fixture with the track on
// the hero's track 2.

#include <cmath>

#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoWallAttack.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"

namespace {

class WallAttack : public herofight::FightTest {
protected:
    void SetUp() override {
        FightTest::SetUp();
        BindRecorder(Tarvo_C_Key_trk_WallingAttack);
    }
    void Load() {
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_WallingAttack, Tarvo_C_Key_trk_WallAttack,
                                           Tarvo_C_Key_trk_Airborne, Tarvo_C_Key_trk_JumpTakeOff}));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) E<int32_t>(Tarvo_ai_WallAttackActions_Data, r + 2 * c) = 512 + 4 * r + c;
    }
    // On the wall (id 2202) with the climb animation over; the hero lifted
    // so that no ground is met.
    void OnTheWall(bool jump) {
        SetTrack(2, Tarvo_C_Key_trk_WallAttack);
        V<int32_t>(Tarvo_mi_BehaviourState) = 22;
        V<int32_t>(Tarvo_mi_MoveId) = 2202;
        V<int32_t>(Tarvo_mb_WallAttackJump) = jump;
        AI_EvalFunc_ACTActionSet_C(hero, 516);
        EndLayer();
    }
    // The only actor the registry lists, the best one for the track's searches.
    void Best(OBJ_tdst_GameObject* actor) {
        if (actor) {
            ListActors({actor});
        } else {
            ListActors({});
        }
    }
};

TEST(WallAttackBlend, FollowsTheTargetsDistance) {
    struct Case {
        float distance, blend;
    } const cases[] = {{5.2f, 1.0f}, {9.0f, 1.0f}, {1.7f, 0.0f}, {0.0f, 0.0f}, {3.47f, 0.5f}, {2.62f, 0.25f}};
    for (const Case& c : cases) EXPECT_NEAR(Tarvo_WallAttackVaultBlend(c.distance), c.blend, 1e-3) << c.distance;
}

TEST_F(WallAttack, TheVaultTakesTheBestActorUnlessEngagedElsewhere) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        float distance;  // horizontal; 0: no target
        bool engaged;    // the bird C (engaged elsewhere, 3) instead of A (0)
    };
    const Case cases[] = {
        {"no target", 0.0f, false},
        {"5.2 away", 5.2f, false},
        {"1.7 away", 1.7f, false},
        {"engaged elsewhere (3): dropped", 5.2f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        OBJ_tdst_GameObject* actor = c.engaged ? actor_c : actor_a;
        Place(hero, {0.0f, 0.0f, 0.0f});
        Face({0.0f, 1.0f, 0.0f});
        Place(actor, {0.0f, c.distance, 1.0f});
        Best(c.distance > 0.0f ? actor : nullptr);
        OnTheWall(true);
        SetInt(actor_a, "mi_PlayerAttackClass", 0);
        RunFrames(1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 2203);
        EXPECT_EQ(Action(), 521);
        EXPECT_EQ(E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0), -1);
        const bool target = c.distance > 0.0f && !c.engaged;
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), target ? plat::ToEngineAddress(actor) : 0u);
        EXPECT_NEAR(V<float>(Tarvo_mf_WallAttackRise), target ? 1.5f : 0.0f, 1e-4);
        // The walling-attack interaction (9) reaches A, a drone, which keeps
        // it as an attack of class 3.
        EXPECT_EQ(GetInt(actor_a, "mi_PlayerAttackClass"), target ? 3 : 0);
        Place(actor, {0.0f, c.engaged ? -30.0f : 2.0f, 0.0f});
    }
}

TEST_F(WallAttack, TheVaultRisesThreeUnitsASecondUpToItsRiseThenTheWallingAttack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        float rise;
        int frames;
        float risen;
    };
    const Case cases[] = {
        {1.0f, 10, 0.5f},
        {1.0f, 30, 1.0f},   // stops at the rise
        {-0.3f, 4, -0.2f},  // a lower target: he sinks
        {-0.3f, 30, -0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        SetTrack(2, Tarvo_C_Key_trk_WallAttack);
        V<int32_t>(Tarvo_mi_MoveId) = 2203;
        V<float>(Tarvo_mf_WallAttackRise) = c.rise;
        V<float>(Tarvo_mf_WallAttackRisen) = 0.0f;
        AI_EvalFunc_ACTActionSet_C(hero, 521);
        RunFrames(c.frames);
        EXPECT_NEAR(V<float>(Tarvo_mf_WallAttackRisen), c.risen, 1e-3);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 2203);
    }
    V<int32_t>(Tarvo_mi_WallingQuarterIndex) = 2;
    EndLayer();
    RunFrames(1);
    EXPECT_EQ(Action(), 522);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 16);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1603);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_WallingQuarterIndex), 0);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_WallingAttack));
}

TEST_F(WallAttack, AThirdBufferedPressIsLost) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetTrack(2, Tarvo_C_Key_trk_WallAttack);
    V<int32_t>(Tarvo_mi_MoveId) = 2203;
    V<float>(Tarvo_mf_WallAttackRise) = 0.0f;
    AI_EvalFunc_ACTActionSet_C(hero, 521);
    E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0) = -1;
    E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1) = -1;
    Tap(2);
    const float first = Now();
    RunFrames(2);
    Tap(3);
    const float second = Now();
    RunFrames(2);
    Tap(2);
    RunFrames(2);
    EXPECT_EQ(E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0), 2);
    EXPECT_EQ(E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1), 3);
    EXPECT_FLOAT_EQ(E<float>(Tarvo_maf_BufferedAttackTimes_Data, 0), first);
    EXPECT_FLOAT_EQ(E<float>(Tarvo_maf_BufferedAttackTimes_Data, 1), second);
}

TEST_F(WallAttack, OffTheWallByDropJumpOffOrFall) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // No jump pressed and no attack: he drops with action 520.
    OnTheWall(false);
    RunFrames(1);
    EXPECT_EQ(Action(), 520);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 4);

    // An attack press within 0.3 s: the jump-off attack at the best actor.
    Place(hero, {0.0f, 0.0f, 0.0f});
    Place(actor_b, {3.0f, 0.0f, 0.0f});
    Best(actor_b);
    Tap(2);
    OnTheWall(false);
    RunFrames(1);
    EXPECT_EQ(Action(), 523);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 2204);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), plat::ToEngineAddress(actor_b));
    EXPECT_NEAR(SightOf(hero).x, 1.0f, 1e-4) << "turned to face it";
    // Past frame 6 of its animation it becomes a fall that keeps the action.
    AI_EvalFunc_ANIFrameSet_C(hero, 0, 7.0f, 1);
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 4);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_HitTaken), 1);
    EXPECT_EQ(Action(), 523);

    // In flight to the wall, the ground ends it in a fall (action 59).
    Place(hero, {0.0f, 0.0f, 0.0f});
    SetTrack(2, Tarvo_C_Key_trk_WallAttack);
    V<int32_t>(Tarvo_mi_BehaviourState) = 22;
    V<int32_t>(Tarvo_mi_MoveId) = 2201;
    AI_EvalFunc_ACTActionSet_C(hero, 512);
    // The pull his set-up gives him, so that he comes down on the ground.
    DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(hero);
    ASSERT_NE(dyna, nullptr);
    DYN_ChangeFlags(dyna, dyna->ul_DynFlags | 0x40021004u, dyna->ul_DynFlags);
    ASSERT_NE(dyna->pst_Forces, nullptr);
    dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, -25.0f};
    RunFrames(10);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 4);
    EXPECT_EQ(Action(), 59);
}

}  // namespace
