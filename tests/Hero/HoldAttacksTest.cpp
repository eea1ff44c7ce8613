// The attacks from holds, the crouch and the charged secondary strike, run
// frame by frame on the fight fixture with each track on the hero's track
// 2. The stick-and-powers track is taken off track 0 so that a test sets
// the stick's quarters and magnitude itself; the buttons come from the pad.

#include <cmath>

#include "GameScripts/Hero/TarvoHoldAttacks.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

class HoldAttacks : public herofight::FightTest {
protected:
    void SetUp() override {
        FightTest::SetUp();
        for (uint32_t k : {Tarvo_C_Key_trk_Hold, Tarvo_C_Key_trk_BeamWalk, Tarvo_C_Key_trk_LedgeShimmy,
                           Tarvo_C_Key_trk_FinishingStrike})
            BindRecorder(k);
    }
    void Load() {
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_Hold, Tarvo_C_Key_trk_BeamWalk,
                                           Tarvo_C_Key_trk_LedgeShimmy, Tarvo_C_Key_trk_FinishingStrike,
                                           Tarvo_C_Key_trk_Hang, Tarvo_C_Key_trk_FightStance,
                                           Tarvo_C_Key_trk_Movement, Tarvo_C_Key_trk_Airborne,
                                           Tarvo_C_Key_trk_Crouch, Tarvo_C_Key_trk_HoldAttack,
                                           Tarvo_C_Key_trk_HangAttack, Tarvo_C_Key_trk_BeamAttack,
                                           Tarvo_C_Key_trk_LedgeAttack, Tarvo_C_Key_trk_SecondaryCharge}));
        SetTrack(0, 0);
        V<int32_t>(Tarvo_mi_PadInputEnabled) = 1;
        // The time one frame adds to the clock.
        const float before = Now();
        RunFrames(1);
        step = Now() - before;
    }
    // The track on track 2 with the move, its action played to its end so
    // that the next frame may leave it.
    void Start(uint32_t key, int32_t move, int32_t action) {
        SetTrack(2, key);
        V<int32_t>(Tarvo_mi_MoveId) = move;
        AI_EvalFunc_ACTActionSet_C(hero, action);
        EndLayer();
    }
    void Stick(int32_t quarter, float magnitude) {
        V<int32_t>(Tarvo_mi_StickQuarter) = quarter;
        V<float>(Tarvo_mf_StickMagnitude) = magnitude;
    }
    // The kit frees each item's animations: the shared ones are taken back
    // first.
    void TearDown() override {
        if (shared_) ShareBlockAnimation(false);
        FightTest::TearDown();
    }
    // The crouch block's item plays its animation on channels 1 and 2 too.
    void ShareBlockAnimation(bool share) {
        ACT_tdst_ActionItem& item = ACT_GetAction(OBJ_pst_GetAnimData(hero)->pst_ActionKit, 423)->dst_Items[0];
        item.apst_Animations[1] = item.apst_Animations[2] = share ? item.apst_Animations[0] : nullptr;
        shared_ = share;
    }
    float step = 0.0f;
    bool shared_ = false;
};

TEST_F(HoldAttacks, TheChargedStrikeNeedsSevenTenthsOfASecond) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        float held;  // seconds from the charge start to the release frame
        int32_t units, action, move, units_after;
        bool to_stance;
    } const cases[] = {
        {0.69f, 5, 450, 1106, 5, true},   // dropped: the idle guard
        {0.70f, 5, 458, 1142, 3, false},  // the strike, two units
        {0.70f, 1, 458, 1142, 1, false},  // the strike without its cost
        {1.50f, 2, 458, 1142, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        Start(Tarvo_C_Key_trk_SecondaryCharge, 1141, 457);
        V<int32_t>(Tarvo_mb_BlockAttackArmed) = 0;
        V<int32_t>(Tarvo_mi_TimeUnits) = c.units;
        HoldButton(3, false);
        V<float>(Tarvo_mf_ChargeStartTime) = Now() + step - c.held;
        RunFrames(1);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.move);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), c.units_after);
        EXPECT_EQ(TrackOf(2) == Function(Tarvo_C_Key_trk_FightStance), c.to_stance);
    }
}

TEST_F(HoldAttacks, TheChargeWaitsWhileHeldAndTheStrikeEndsInTheStance) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Start(Tarvo_C_Key_trk_SecondaryCharge, 1141, 457);
    V<int32_t>(Tarvo_mi_TimeUnits) = 4;
    V<float>(Tarvo_mf_ChargeStartTime) = Now() - 2.0f;
    HoldButton(3, true);
    RunFrames(3);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1141);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), 4);
    HoldButton(3, false);
    RunFrames(1);
    ASSERT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1142);
    const float released = Now();
    AI_Function* charge = Function(Tarvo_C_Key_trk_SecondaryCharge);
    while (TrackOf(2) == charge && Now() - released < 1.0f) RunFrames(1);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_FightStance));
    EXPECT_GE(Now() - released, 0.35f - 1e-4f);
    EXPECT_LT(Now() - released, 0.35f + step + 1e-4f);
}

TEST_F(HoldAttacks, TheCrouchWithoutTheMainWeaponNeitherBlocksNorAttacks) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        int32_t allowed, drawn, button;
        int32_t move, action;
        uint32_t track;  // 0: the crouch stays
    } const cases[] = {
        {"weapon, attack: the draw", 1, 0, 2, 1804, 441, 0},
        {"no weapon, block held", 0, 0, 5, 1804, 422, 0},
        {"no weapon, attack: out to movement", 0, 0, 2, 1031, 421, Tarvo_C_Key_trk_Movement},
        {"weapon, block held", 1, 0, 5, 1806, 441, 0},
        {"drawn, attack: into the stance", 1, 1, 2, 1808, 551, Tarvo_C_Key_trk_FightStance},
        {"drawn, jump: the fight", 1, 1, 0, 1106, 450, Tarvo_C_Key_trk_FightStance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListActors({});
        Place(hero, {0.0f, 0.0f, 0.0f});
        // Pressed a frame before, so that the press times know it.
        SetTrack(2, 0);
        HoldButton(c.button, true);
        RunFrames(1);
        Start(Tarvo_C_Key_trk_Crouch, 1804, 422);
        V<int32_t>(Tarvo_mi_BehaviourState) = 18;
        V<int32_t>(Tarvo_mb_SwordButtonAllowed) = c.allowed;
        V<int32_t>(Tarvo_mb_SwordDrawAllowed) = 0;
        V<int32_t>(Tarvo_mb_WeaponDrawn) = c.drawn;
        RunFrames(1);
        HoldButton(c.button, false);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.move);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(TrackOf(2), Function(c.track ? c.track : Tarvo_C_Key_trk_Crouch));
        SetTrack(2, 0);
        RunFrames(40);  // past the press window
    }
}

TEST_F(HoldAttacks, TheCrouchBlockLastsWhileTheBlockButtonIsHeld) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Start(Tarvo_C_Key_trk_Crouch, 1806, 423);
    HoldButton(5, true);
    RunFrames(5);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1806);
    EXPECT_EQ(Action(), 423);
    HoldButton(5, false);
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1804);
    EXPECT_EQ(Action(), 422);
}

TEST_F(HoldAttacks, TheLandingCrouchesOnItsSecondItemOrJumpsWithoutGround) {
    // The landing of two items: the touch-down, then the crouch's start.
    hero_action_items[419] = {0, 0};
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_NO_FATAL_FAILURE(Gravity());
    // The stick-and-powers track back: his zones meet the ground only with it.
    SetTrack(0, Tarvo_C_Key_trk_InputAndTimePowers);
    struct Case {
        const char* what;
        float height;
        float frame;
        int32_t item;
        int32_t move, action;
        uint32_t track;
    } const cases[] = {
        {"on the ground, first item: he lands on", 0.05f, 0.0f, 0, 1803, 419, Tarvo_C_Key_trk_Crouch},
        {"on the ground, second item: the crouch", 0.05f, 0.0f, 1, 1804, 419, Tarvo_C_Key_trk_Crouch},
        {"in the air, early frames: he lands on", 3.0f, 2.0f, 0, 1803, 419, Tarvo_C_Key_trk_Crouch},
        {"in the air past frame 4: a fall", 3.0f, 5.0f, 0, -1, 399, Tarvo_C_Key_trk_Airborne},
        {"in the air, second item: a fall", 3.0f, 0.0f, 1, -1, 399, Tarvo_C_Key_trk_Airborne},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTrack(2, 0);
        Place(hero, {0.0f, 0.0f, c.height});
        RunFrames(c.height > 1.0f ? 2 : 10);
        ASSERT_EQ(AI_EvalFunc_COLReportTest_C(hero, 0x40) != 0, c.height < 1.0f);
        SetTrack(2, Tarvo_C_Key_trk_Crouch);
        V<int32_t>(Tarvo_mi_MoveId) = 1803;
        V<float>(Tarvo_mf_CrouchStartTime) = -1.0f;
        V<MATH_tdst_Vector>(Tarvo_mv_DesiredDir) = {1.0f, 0.0f, 0.0f};
        AI_EvalFunc_ACTActionSet_C(hero, 419);
        OBJ_pst_GetAnimData(hero)->uc_CurrentItem = uint8_t(c.item);
        AI_EvalFunc_ANIFrameSet_C(hero, 0, c.frame, 1);
        ASSERT_EQ(AI_EvalFunc_ACTCurrentItemGet_C(hero), c.item);
        const float before = Now();
        RunFrames(1);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(TrackOf(2), Function(c.track));
        if (c.move > 0) {
            EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.move);
        }
        if (c.move == 1804) {
            EXPECT_GT(V<float>(Tarvo_mf_CrouchStartTime), before);
        } else {
            EXPECT_EQ(V<float>(Tarvo_mf_CrouchStartTime), -1.0f) << "no crouch started";
        }
        if (c.action == 399) {
            const MATH_tdst_Vector dir = V<MATH_tdst_Vector>(Tarvo_mv_DesiredDir);
            EXPECT_EQ(dir.x, 0.0f);
            EXPECT_EQ(dir.y, 0.0f);
        }
    }
}

// The crouch block leans by the stick on a hero whose layer blends, the
// block's item playing on its side channels.
TEST_F(HoldAttacks, TheCrouchBlockLeansAwayFromTheStickSevenTimesTheFrameTime) {
    hero_fields = "identity+ = BlendedAnims\n";
    ASSERT_NO_FATAL_FAILURE(Load());
    ShareBlockAnimation(true);
    Start(Tarvo_C_Key_trk_Crouch, 1806, 423);
    ASSERT_TRUE(AI_EvalFunc_ANIBlendChannelIsSet_C(hero, 1));
    HoldButton(5, true);
    struct Case {
        const char* what;
        float angle, magnitude;
        float start;      // the lean before the frame
        int frames;
        float lean;       // after them
    } const cases[] = {
        {"stick to the right: one step left", 1.0f, 0.5f, 0.0f, 1, -7.0f * step},
        {"held: all the way and no further", 1.0f, 0.5f, 0.0f, 30, -1.0f},
        {"stick to the left", -2.0f, 0.9f, 0.0f, 30, 1.0f},
        {"stick at rest: back toward the middle", 1.0f, 0.2f, 1.0f, 1, 1.0f - 7.0f * step},
        {"a light push counts as rest", -1.0f, 0.25f, -0.5f, 30, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        V<float>(Tarvo_mf_StickAngle) = c.angle;
        V<float>(Tarvo_mf_StickMagnitude) = c.magnitude;
        V<float>(Tarvo_mf_CrouchBlockLean) = c.start;
        RunFrames(c.frames);
        ASSERT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1806) << "the block holds";
        const float lean = V<float>(Tarvo_mf_CrouchBlockLean);
        EXPECT_NEAR(lean, c.lean, 1e-4f);
        // A lean to the left weighs channel 2, to the right channel 1.
        EXPECT_NEAR(AI_EvalFunc_ANIBlendWeightGet_C(hero, 1), lean > 0.0f ? lean : 0.0f, 1e-4f);
        EXPECT_NEAR(AI_EvalFunc_ANIBlendWeightGet_C(hero, 2), lean < 0.0f ? -lean : 0.0f, 1e-4f);
    }
}

TEST_F(HoldAttacks, OnABeamTheStickEndsTheAttackAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t quarter;
        int32_t action;
    } const cases[] = {{0, 340}, {2, 341}, {3, 342}, {4, 343}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quarter);
        Start(Tarvo_C_Key_trk_BeamAttack, 1502, 339);
        Stick(c.quarter, 0.0f);
        V<int32_t>(Tarvo_mb_DrawOnHang) = 1;
        RunFrames(1);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(V<int32_t>(Tarvo_mb_DrawOnHang), 0);
        // The attack plays on while the stick rests; pushed beyond 0.25 he
        // walks the beam again even though the attack has not ended.
        AI_EvalFunc_ANIFrameSet_C(hero, 0, 0.0f, 1);
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        ASSERT_NE(l0, nullptr);
        l0->uw_Flags &= ~ANI_C_LayerEnded;
        Stick(0, 0.2f);
        RunFrames(1);
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_BeamAttack));
        Stick(1, 0.3f);
        RunFrames(1);
        EXPECT_EQ(Action(), 339);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1501);
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_BeamWalk));
    }
}

TEST_F(HoldAttacks, TheRopeOrColumnAttackPicksItsSwingAndPutsTheSwordAway) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t return_action, quarter2, action;
    } const cases[] = {{228, 1, 240}, {228, 2, 242}, {228, 3, 241}, {230, 1, 274}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Start(Tarvo_C_Key_trk_HoldAttack, 1092, 230);
        V<int32_t>(Tarvo_mi_HoldReturnAction) = c.return_action;
        V<int32_t>(Tarvo_mi_Stick2QuarterEntered) = c.quarter2;
        V<int32_t>(Tarvo_mi_Event236Value) = 7;
        V<int32_t>(Tarvo_mb_DrawOnHang) = 1;
        RunFrames(1);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Event236Value), 0);
    }
    // Button 1: the sword goes and he holds on as before.
    Start(Tarvo_C_Key_trk_HoldAttack, 1092, 274);
    V<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
    V<int32_t>(Tarvo_mi_HoldReturnAction) = 230;
    Tap(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_WeaponDrawn), 0);
    EXPECT_EQ(Action(), 230);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Hold));
}

TEST_F(HoldAttacks, TheHangAttackStrikesAgainAndPutsTheSwordAwayBackToTheHang) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Place(hero, {0.0f, 0.0f, 5.0f});
    Start(Tarvo_C_Key_trk_HangAttack, 1073, 202);
    V<int32_t>(Tarvo_mi_BehaviourState) = 7;
    V<int32_t>(Tarvo_mi_HangSwordAttackAction) = 201;
    V<int32_t>(Tarvo_mi_HangSwordIdleAction) = 202;
    V<int32_t>(Tarvo_mi_HangIdleAction) = 150;
    V<int32_t>(Tarvo_mi_HangSheathTransition) = 151;
    V<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
    V<float>(Tarvo_mf_FallEdgeTime) = Now();
    V<int32_t>(Tarvo_mb_DrawOnHang) = 1;
    RunFrames(1);
    EXPECT_EQ(Action(), 201);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_DrawOnHang), 0);
    // The attack over and no press: the idle with the sword drawn.
    EndLayer();
    RunFrames(1);
    EXPECT_EQ(Action(), 202);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_HangAttack));
    // Button 1: the sword goes, through the sheath transition to the hang.
    EndLayer();
    HoldButton(1, true);
    RunFrames(1);
    HoldButton(1, false);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_WeaponDrawn), 0);
    EXPECT_EQ(Action(), 151);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Hang));
}

TEST_F(HoldAttacks, TheHangAttackDropsOnGroundHalfASecondAfterTheGrab) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_NO_FATAL_FAILURE(Gravity());
    // The stick-and-powers track back: his zones meet the ground only with it.
    SetTrack(0, Tarvo_C_Key_trk_InputAndTimePowers);
    struct Case {
        const char* what;
        float since;  // seconds since the last fall to an edge
        int32_t current;
        bool drops;
    } const cases[] = {
        {"0.5 s after", 0.6f, 200, true},
        {"too soon", 0.3f, 200, false},
        {"in action 372", 0.6f, 372, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // On the ground first, the track empty.
        SetTrack(2, 0);
        Place(hero, {0.0f, 0.0f, 0.05f});
        RunFrames(10);
        ASSERT_NE(AI_EvalFunc_COLReportTest_C(hero, 0x40), 0) << "on the ground";
        Start(Tarvo_C_Key_trk_HangAttack, 1073, 200);
        V<int32_t>(Tarvo_mi_BehaviourState) = 7;
        V<int32_t>(Tarvo_mi_HangAttackAction) = 201;
        V<int32_t>(Tarvo_mi_HangSwordIdleAction) = 202;
        V<int32_t>(Tarvo_mi_CurrentAction) = c.current;
        V<int32_t>(Tarvo_mb_DrawOnHang) = 0;
        V<float>(Tarvo_mf_FallEdgeTime) = Now() + step - c.since;
        RunFrames(1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState) == 4, c.drops);
        EXPECT_EQ(TrackOf(2) == Function(Tarvo_C_Key_trk_HangAttack), !c.drops);
    }
}

}  // namespace
