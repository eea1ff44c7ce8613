// The hero holding a pole whose object stands at its top (3, -8, 6), 6 long,
// radius 0.1: climbing at the stick's pace, stopping and pinned at its top,
// jumping off, letting go, drawing the sword and moving round it.

#include <cmath>

#include "GameScripts/Hero/TarvoHangColumnRope.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Hero/AirFixture.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

constexpr uint32_t kPole = 0x0B3F0040u;
constexpr float kTop = 6.0f;
constexpr int32_t kIdle = 228, kClimb = 232, kSlide = 231, kTurnRight = 229, kDrawSword = 238;

class HeroHold : public heroair::HeroTest {
protected:
    // On the pole, his feet `z` high, 0.6 from its axis facing it, idle.
    void Load(float z) {
        AddCob(kPole + 1, {-0.1f, -0.1f, -6.0f}, {0.1f, 0.1f, 0.0f}, {"0 0 -6 0 0 0 0x20 0 0 1 0 0.1"});
        AddManifest("[object 0x0B3F0040]\nworld = 0x0B100003\nname = \"Pole\"\n"
                    "identity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\nposition = 3 -8 6\n"
                    "box = -0.1 -0.1 -6 0.1 0.1 0\ncobs = 0x0B3F0042\n");
        ASSERT_NO_FATAL_FAILURE(LoadHero(0, {3.0f, -8.6f, z},
                                         {Tarvo_C_Key_trk_Airborne, Tarvo_C_Key_trk_Movement,
                                          Tarvo_C_Key_trk_ColumnJumpTurn, Tarvo_C_Key_trk_HangArmed,
                                          Tarvo_C_Key_trk_HangColumnRope}));
        pole = Object(kPole);
        ASSERT_NE(pole, nullptr);
        At(z);
        V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(pole);
        V<int32_t>(Tarvo_mi_BhvState) = 9;
        V<int32_t>(Tarvo_mi_ActionId) = 1091;
        V<int32_t>(Tarvo_mi_ClimbLoopSound) = -2;
        Tarvo_fn_SetClimbSubtype(hero, 32);
        AI_EvalFunc_ACTActionSet_C(hero, kIdle);
    }
    void At(float z) {
        const MATH_tdst_Vector p{3.0f, -8.6f, z}, sight{0, 1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJPosSet_C(hero, &p);
        AI_EvalFunc_OBJBankingSightSet_C(hero, &up, &sight);
    }
    void Stick(float x, float y) {
        V<MATH_tdst_Vector>(Tarvo_mv_StickLocal) = {x, y, 0.0f};
        V<float>(Tarvo_mf_StickMagnitude) = std::sqrt(x * x + y * y);
    }
    // Button `b` goes down: a frame reads the pad before the track runs.
    void Press(int b) {
        HoldButton(b, true);
        RunFrames(1);
    }
    // One run of the hold as track 2 runs it.
    int32_t Run() {
        SetTrack(2, Tarvo_C_Key_trk_HangColumnRope);
        uintptr_t node = 0;
        uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
        AI_gpul_CurrentNodeHolder = &node;
        const int32_t code = RunAs(hero, Tarvo_trk_HangColumnRope, 2);
        AI_gpul_CurrentNodeHolder = previous;
        return code;
    }
    MATH_tdst_Vector Where() const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(hero, &p);
        return p;
    }
    bool StillHolding() { return TrackOf(2) == Function(Tarvo_C_Key_trk_HangColumnRope); }
    OBJ_tdst_GameObject* pole = nullptr;
};

TEST_F(HeroHold, HeIsGluedToThePoleFacingIt) {
    ASSERT_NO_FATAL_FAILURE(Load(2.0f));
    const MATH_tdst_Vector off{3.3f, -8.2f, 2.0f}, sight{0.6f, 0.8f, 0.0f}, up{0, 0, 1};
    AI_EvalFunc_OBJPosSet_C(hero, &off);
    AI_EvalFunc_OBJBankingSightSet_C(hero, &up, &sight);
    Run();
    const MATH_tdst_Vector p = Where();
    EXPECT_NEAR(p.x, 3.0f - 0.6f * 0.6f, 1e-3f);
    EXPECT_NEAR(p.y, -8.0f - 0.6f * 0.8f, 1e-3f);
    EXPECT_NEAR(p.z, 2.0f, 1e-3f) << "his own height";
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(hero, &s);
    EXPECT_NEAR(s.x, 0.6f, 1e-3f);
    EXPECT_NEAR(s.y, 0.8f, 1e-3f);
}

// The stick up climbs; the animation runs at least at frequency 5 and at
// 15 with the stick full.
TEST_F(HeroHold, TheStickUpClimbsAtItsPace) {
    ASSERT_NO_FATAL_FAILURE(Load(2.0f));
    const struct {
        float y, frequency;
    } cases[] = {{0.6f, 5.0f}, {0.8f, 7.5f}, {1.0f, 15.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        Stick(0.0f, c.y);
        Run();
        EXPECT_TRUE(StillHolding());
        EXPECT_EQ(Action(), kClimb);
        EXPECT_NEAR(AI_EvalFunc_ANILayerFrequencyGet_C(hero, 0), c.frequency, 1e-3f);
    }
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
    EXPECT_GT(speed.z, 1.0f) << "he rises along the pole";
}

// The hand (half a unit above his feet) reaching within 0.5 of the top
// stops him; within 0.4 he is pinned 0.05 below it.
struct TopCase {
    float gap;
    int32_t action;
    bool pinned;
};
class HeroHoldTop : public HeroHold, public testing::WithParamInterface<TopCase> {};

TEST_P(HeroHoldTop, AtTheTopHeStopsAndCloseToItIsPinned) {
    const TopCase& c = GetParam();
    const float z = kTop - 0.5f - c.gap;
    ASSERT_NO_FATAL_FAILURE(Load(z));
    Stick(0.0f, 1.0f);
    Run();
    EXPECT_EQ(Action(), c.action);
    EXPECT_NEAR(Where().z, c.pinned ? kTop - 0.55f : z, 1e-3f);
    if (c.pinned) {
        MATH_tdst_Vector speed{};
        AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
        EXPECT_EQ(speed.z, 0.0f);
        EXPECT_EQ(AI_EvalFunc_ANILayerModeGet_C(hero, 0), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, HeroHoldTop,
                         testing::Values(TopCase{0.6f, kClimb, false}, TopCase{0.45f, kIdle, false},
                                         TopCase{0.3f, kIdle, true}));

TEST_F(HeroHold, OnlyAFreshJumpPressTurnsHimOff) {
    ASSERT_NO_FATAL_FAILURE(Load(2.0f));
    PressedAgo(0, 0.15f);
    Run();
    EXPECT_TRUE(StillHolding()) << "a press 0.15 s old is too old";
    PressedAgo(0, 0.1f);
    Run();
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_ColumnJumpTurn));
    EXPECT_EQ(Action(), 249);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 4);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1043);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), 0u);
    // Without the stick he jumps the way he faced, so nothing is left to
    // turn: the whole turn is done at once.
    const MATH_tdst_Vector target = E<MATH_tdst_Vector>(Tarvo_mv_TurnTargetSight_Data, 0);
    EXPECT_NEAR(target.y, 1.0f, 1e-3f);
    EXPECT_NEAR(E<float>(Tarvo_maf_TurnDurations_Data, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(V<MATH_tdst_Vector>(Tarvo_mv_TurnPivot).y, -8.0f, 1e-3f);
}

// The pole giving way (extended flag 8) or button 1 lets him drop.
class HeroHoldLetGo : public HeroHold, public testing::WithParamInterface<bool> {};

TEST_P(HeroHoldLetGo, ThePoleGivingWayOrButtonOneLetsHimGo) {
    ASSERT_NO_FATAL_FAILURE(Load(2.0f));
    if (GetParam())
        AI_EvalFunc_OBJExtFlagsSet_C(pole, 8, 0);
    else
        Press(1);
    Run();
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Airborne));
    EXPECT_EQ(Action(), 237) << "the pole's let-go before the fall";
}

INSTANTIATE_TEST_SUITE_P(Ways, HeroHoldLetGo, testing::Values(true, false));

TEST_F(HeroHold, ButtonTwoDrawsTheSword) {
    ASSERT_NO_FATAL_FAILURE(Load(2.0f));
    Press(2);
    Run();
    EXPECT_EQ(Action(), kDrawSword);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_SwordDrawn), 1);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_HangArmed));
}

TEST_F(HeroHold, TheStickAsideMovesRoundAndDownSlidesToTheFoot) {
    ASSERT_NO_FATAL_FAILURE(Load(3.0f));
    Stick(1.0f, 0.0f);
    Run();
    EXPECT_EQ(Action(), kTurnRight);
    AI_EvalFunc_ACTActionSet_C(hero, kIdle);
    Stick(0.0f, -1.0f);
    Run();
    EXPECT_EQ(Action(), kSlide);
    // Near the foot (its end within 1.1 of his chest, 0.6 off the pole's
    // axis) he stops.
    At(-0.1f);
    Run();
    EXPECT_EQ(Action(), kIdle);
    AI_EvalFunc_ACTActionSet_C(hero, kSlide);
    At(0.3f);
    Run();
    EXPECT_EQ(Action(), kSlide) << "1.3 above the foot he slides on";
}

}  // namespace
