// The swing on a bar: the chain of swing actions with and without the pump
// of button 3, the jump off, and the return to the plain hang.

#include <cmath>

#include "GameScripts/Hero/TarvoPad.h"
#include "Hero/AirFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"

namespace {

// Each test puts the hero straight into the swing track, picks a starting action by number,
// changes an input and runs a single frame, then reads back the resulting action, track and script
// variables. Swing has to come first, since it sets the state, action id and track that later
// checks compare with. Leaving the swing shows as another function in track 2.
constexpr uint32_t kBarSwing = Tarvo_C_Key_trk_BarSwing;

class HeroBarSwing : public heroair::HeroTest {
protected:
    void Swing() {
        ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 3.0f}, {kBarSwing, Tarvo_C_Key_trk_Hang}));
        V<int32_t>(Tarvo_mi_BhvState) = 7;
        V<int32_t>(Tarvo_mi_ActionId) = 1073;
        SetTrack(2, kBarSwing);
    }
    // The Global's movement-stick magnitude of pad 0.
    void GlobalStick(float g) {
        tarvo::Elem<float>(AI_pst_GetInstance(global), Global_maf_StickMagnitude_Data, 0) = g;
    }
};

TEST_F(HeroBarSwing, TheChainFollowsTheSwingAndThePump) {
    // For example, 351 goes on to 352 without the pump but to 350 with it. The flag survives until
    // a step into 348 uses it up.
    const struct {
        int32_t from;
        bool pump;
        int32_t to;
        bool pump_after;
    } cases[] = {
        {348, false, 351, false}, {349, false, 350, false}, {351, false, 352, false}, {352, false, 152, false},
        {354, false, 152, false}, {350, false, 348, false}, {355, false, 348, false}, {152, true, 349, true},
        {352, true, 349, true},   {353, true, 349, true},   {349, true, 350, true},   {351, true, 350, true},
        {350, true, 348, false},  {348, true, 348, false},  {355, true, 348, false},  {353, false, 353, false},
    };
    ASSERT_NO_FATAL_FAILURE(Swing());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        SCOPED_TRACE(c.pump);
        AI_EvalFunc_ACTActionSet_C(hero, c.from);
        // Written for every row, so a flag left by the row before cannot decide this one.
        V<int32_t>(Tarvo_mb_BarPump) = c.pump;
        RunFrames(1);
        EXPECT_EQ(Action(), c.to);
        EXPECT_EQ(V<int32_t>(Tarvo_mb_BarPump), c.pump_after ? 1 : 0);
        EXPECT_EQ(TrackOf(2), Function(kBarSwing));
    }
}

TEST_F(HeroBarSwing, ButtonThreeHeldPumps) {
    ASSERT_NO_FATAL_FAILURE(Swing());
    AI_EvalFunc_ACTActionSet_C(hero, 351);
    HoldButton(3, true);
    RunFrames(1);
    // Without the pump 351 leads to 352, so 350 shows that the held button counted.
    EXPECT_EQ(Action(), 350);
}

TEST_F(HeroBarSwing, AJumpPressLeavesTheBarAtOnceOrAtTheSwingsMoment) {
    ASSERT_NO_FATAL_FAILURE(Swing());
    // At a moment that allows a later jump, the jump waits for it.
    AI_EvalFunc_ACTActionSet_C(hero, 348);
    ASSERT_NE(CurrentItem(), nullptr);
    CurrentItem()->uc_ScriptFlags = 4;
    PressedAgo(0, 0.1f);
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BarPending), 1);
    EXPECT_EQ(TrackOf(2), Function(kBarSwing));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1073);
    // Elsewhere in the swing he lets go at once and falls.
    CurrentItem()->uc_ScriptFlags = 0;
    // The first press left this at 1; once cleared, the departure below must come from the new
    // press.
    V<int32_t>(Tarvo_mi_BarPending) = 0;
    AI_EvalFunc_ACTActionSet_C(hero, 351);
    PressedAgo(0, 0.1f);
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1042);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 4);
    EXPECT_EQ(Action(), 59);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Airborne));
}

TEST_F(HeroBarSwing, APressTooOldIsNoJump) {
    ASSERT_NO_FATAL_FAILURE(Swing());
    AI_EvalFunc_ACTActionSet_C(hero, 351);
    PressedAgo(0, 0.35f);
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1073);
    // The chain goes on as from 351 without a pump. A press 0.1 s old did count above, so the
    // limit lies between 0.1 and 0.35 s.
    EXPECT_EQ(Action(), 352);
}

TEST_F(HeroBarSwing, TheStickToTheSideReturnsToTheHang) {
    ASSERT_NO_FATAL_FAILURE(Swing());
    AI_EvalFunc_ACTActionSet_C(hero, 152);
    GlobalStick(0.8f);
    // The stick a quarter turn off his facing.
    const MATH_tdst_Vector sight{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(hero, &sight, &up);
    V<MATH_tdst_Vector>(Tarvo_mv_StickRaw) = {1.0f, 0.0f, 0.0f};
    V<float>(Tarvo_mf_StickMagnitude) = 1.0f;
    float a = 0.0f;
    Tarvo_fn_fGetStickAngle(hero, &a, 0);
    // Sideways means 45 to 135 degrees off his facing; the angle is checked first so that a wrong
    // set-up is not mistaken for a wrong reaction.
    ASSERT_GT(std::fabs(a), 0.785398f);
    ASSERT_LT(std::fabs(a), 2.356194f);
    V<int32_t>(Tarvo_mi_HangFlagA) = 1;
    RunFrames(1);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Hang));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1073);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_HangFlagA), 0);
    // The stick behind him turns on the bar instead.
    AI_EvalFunc_ACTActionSet_C(hero, 353);
    // The first half left the Hang function in this track.
    SetTrack(2, kBarSwing);
    V<MATH_tdst_Vector>(Tarvo_mv_StickRaw) = {0.0f, -1.0f, 0.0f};
    Tarvo_fn_fGetStickAngle(hero, &a, 0);
    ASSERT_GT(std::fabs(a), 2.356194f);
    RunFrames(1);
    // Without pump or stick 353 would stay 353, so this step is the stick's doing.
    EXPECT_EQ(Action(), 354);
    EXPECT_EQ(TrackOf(2), Function(kBarSwing));
}

}  // namespace
