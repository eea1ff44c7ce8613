// The DrellBird's flight and reactions: steering, the charge, the approach
// and its arrival, the strike, following the hero, perching, stun and
// recovery, repulsion, the falls and fades that end it, its remains and the
// hero's interactions.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "DrellBirdFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/CreatureDouble.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using birdtest::BirdTest;

// Compares component by component, so the tolerance bounds a cube around the point and not a
// sphere.
bool Near(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float tolerance = 1e-3f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
bool IsNullVector(const MATH_tdst_Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
std::string Text(const MATH_tdst_Vector& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

class BirdFlight : public BirdTest {
protected:
    // Asks the bird's own code for the point, so a test stays right wherever the hero stands, and
    // can place the bird at a known distance from it.
    MATH_tdst_Vector AttackPoint() {
        MATH_tdst_Vector p{};
        DrellBird_fn_vGetAttackPoint(bird, &p);
        return p;
    }
    // The game time that the scripts compare their start times with. Tests stamp it into a start
    // variable when they put the bird straight into a timed track.
    float Now() const { return AI_EvalFunc_TIMEGet_C(); }
};

// Arrival steering: the capped speed far out, slower in proportion inside
// the slowing distance, never below the least speed, nothing at the point.
TEST_F(BirdFlight, SteeringSlowsInsideTheSlowingDistanceAndKeepsTheLeastSpeed) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f},
                                  {"mf_SteerMaxSpeed 10", "mf_SteerSlowDistance 5", "mf_SteerMinSpeed 2"}));
    RunFrames(1);
    // The steering adds this much speed toward the point in one frame, 0.25 at a sixtieth of a
    // second. It is taken from the real frame time, so the expectation holds at other frame rates
    // too.
    const float push = 0.25f * 60.0f * AI_EvalFunc_TIMEFrameGet_C();
    struct Case {
        const char* what;
        float point_x, speed_x, slow;
        float expected;
    };
    // Two units from the point with a slowing distance of 5, the limit is 10 * 2 / 5 = 4, which
    // cuts the speed of 8. The slow row reaches only 0.75 with the push and is raised to 2. Only
    // the row without a slowing distance stays between the limits, so only there does the push
    // show. That row also covers the zero that must not be divided by.
    const Case cases[] = {
        {"far out: the capped speed", 100.0f, 20.0f, 5.0f, 10.0f},
        {"inside the slowing distance", 2.0f, 8.0f, 5.0f, 4.0f},
        {"slow: the least speed", 100.0f, 0.5f, 5.0f, 2.0f},
        {"no slowing distance: no slowing", 2.0f, 8.0f, 0.0f, 8.0f + push},
        {"at the point: stopped", 0.0f, 8.0f, 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFloat(bird, "mf_SteerSlowDistance", c.slow);
        const MATH_tdst_Vector point{c.point_x, 0.0f, 0.0f};
        const MATH_tdst_Vector v{c.speed_x, 0.0f, 0.0f};
        // The result starts at -1 in all components, so a component the steering leaves unwritten
        // is noticed even when 0 is expected.
        MATH_tdst_Vector out{-1.0f, -1.0f, -1.0f};
        DrellBird_fn_vSteer(bird, &out, &point, &v);
        EXPECT_NEAR(out.x, c.expected, 1e-3);
        EXPECT_EQ(out.y, 0.0f);
        EXPECT_EQ(out.z, 0.0f);
    }
}

TEST_F(BirdFlight, TheChargeSpeedGrowsTwentyASecondFromItsLastValue) {
    // The hero is 15 units away, while half a second of charge from speed 5 covers about 5 * 0.5 +
    // 10 * 0.25 = 5 units. The dive therefore cannot hit anything while its speed is measured.
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}, {"mf_ChargeSpeed 5"}, {0.0f, -15.0f, 0.0f}));
    SetTrack(bird, 2, DrellBird_C_Key_trk_Charge);
    const double start = Seconds();
    for (int i = 0; i < 30; ++i) RunFrames(1);
    const float grown = GetFloat(bird, "mf_ChargeSpeed");
    // Thirty frames at 60 a second last 0.5 s, so the speed should go from 5 to about 15. The
    // elapsed time is measured instead of assumed.
    EXPECT_NEAR(grown, 5.0f + 20.0f * float(Seconds() - start), 0.05f);
    const MATH_tdst_Vector v = GetVector(bird, "mv_Velocity");
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), grown, 1e-3);
    EXPECT_LT(v.y, 0.0f) << "toward the hero";
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Charge) << "nothing hit yet";
}

// At the attack point, once the animation ends, the hero's behaviour picks
// what follows: a dive, hovering in front of him, or going on flying.
TEST_F(BirdFlight, ArrivalAtTheAttackPointByTheHerosBehaviour) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}, {"mi_Alerted 1", "mf_SteerMaxSpeed 5", "mf_SteerSlowDistance 2"}));
    struct Case {
        int32_t behaviour;
        float off;  // distance from the attack point
        uint32_t track;
        int32_t action, code;
    };
    // Behaviour 15 leads to the close attack only near the point: 1.5 away it starts, 2.5 away the
    // bird goes on approaching. Behaviour 0 has no such limit here and gives a dive from 2.5 away
    // as well. Behaviours 7 and 9 both make it follow the hero, but with different actions.
    const Case cases[] = {
        {0, 0.0f, DrellBird_C_Key_trk_Charge, 12, 301},        {21, 0.0f, DrellBird_C_Key_trk_Approach, 11, 300},
        {15, 1.5f, DrellBird_C_Key_trk_CloseAttack, 9, 302},   {15, 2.5f, DrellBird_C_Key_trk_Approach, 11, 300},
        {0, 2.5f, DrellBird_C_Key_trk_Charge, 12, 301},        {7, 1.0f, DrellBird_C_Key_trk_FollowPlayer, 9, 302},
        {9, 1.0f, DrellBird_C_Key_trk_FollowPlayer, 31, 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "behaviour " << c.behaviour << ", " << c.off << " away");
        Behaviour(c.behaviour);
        DrellBird_fn_StartApproach(bird);  // as the running track 2 would
        SetTrack(bird, 2, DrellBird_C_Key_trk_Approach);
        EXPECT_EQ(GetInt(bird, "mi_StateCode"), 300);
        const MATH_tdst_Vector point = AttackPoint();
        // The track refreshes its target only on some frames, so the current attack point is
        // stored by hand. A single run would otherwise measure the distance to an old target.
        SetVector(bird, "mv_Target", point);
        Place(bird, {point.x + c.off, point.y, point.z});
        SetAction(1);
        // The end mark sits on the layer that plays the current animation, so it is set after the
        // action has been chosen, not before.
        EndAnimation();
        Run(DrellBird_trk_Approach);
        EXPECT_EQ(TrackKey(bird, 2), c.track);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(GetInt(bird, "mi_StateCode"), c.code);
    }
}

TEST_F(BirdFlight, ABirdReachingTheHoverPointFliesOnUntilItsAnimationEnds) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}, {"mf_SteerMaxSpeed 5", "mf_SteerSlowDistance 2",
                                                       "mf_SteerMinSpeed 1"}));
    Behaviour(0);
    const MATH_tdst_Vector point = AttackPoint();
    // From this distance the chase is ready to hand over, and the unfinished animation is all that
    // holds it. The first run keeps the track and a velocity, and the second, with the animation
    // ended, switches to the approach.
    Place(bird, {point.x + 3.0f, point.y, point.z});
    SetTrack(bird, 2, DrellBird_C_Key_trk_Chase);
    SetAction(2);
    Run(DrellBird_trk_Chase);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Chase);
    EXPECT_FALSE(IsNullVector(GetVector(bird, "mv_Velocity"))) << "still flying";
    EndAnimation();
    Run(DrellBird_trk_Chase);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Approach);
    EXPECT_EQ(Action(), 11);
    // Both durations are drawn at random when the approach starts, so the test can only check
    // their ranges.
    const float interval = GetFloat(bird, "mf_AttackInterval");
    const float hover = GetFloat(bird, "mf_HoverDuration");
    EXPECT_TRUE(interval >= 3.0f && interval <= 6.0f) << interval;
    EXPECT_TRUE(hover >= 15.0f && hover <= 30.0f) << hover;
}

TEST_F(BirdFlight, TheMessageTrackHandsHurtsAndOrdersOnAndConsumesFreezes) {
    // The order to hold back is seen through the registry flag and the spawner, and the hurt
    // through life falling from 20 to 15. The freeze leaves no trace except that the box is empty
    // at the end.
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {"mf_Life 20", "mi_State 3"}, {0.0f, 3.0f, 0.0f}));
    AI_Message hurt = Hurt(4, 1, 1, 5.0f);
    AI_EvalFunc_MSGSend_C(bird, &hurt);
    AI_Message freeze{};
    freeze.i_Type = 7;
    freeze.i_Id = 2;
    AI_EvalFunc_MSGSend_C(bird, &freeze);
    AI_Message hold{};
    hold.i_Type = 2;
    hold.i_Id = 550;
    hold.f_Value1 = 3.0f;
    hold.pst_Sender = target;
    AI_EvalFunc_MSGSend_C(bird, &hold);
    // Set by hand so that the order to hold back has something to clear.
    SetInt(bird, "mb_InActorManager", 1);
    Run(DrellBird_trk_Messages);
    EXPECT_EQ(GetFloat(bird, "mf_Life"), 15.0f);
    EXPECT_EQ(GetInt(bird, "mb_InActorManager"), 0);
    EXPECT_EQ(GetObject(bird, "mo_Spawner"), target);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(bird), 0);
}

TEST_F(BirdFlight, TheAttackPointIsRefreshedOnOneFrameInEleven) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 10.0f, 3.0f}, {"mi_Alerted 1", "mf_SteerMaxSpeed 5", "mf_SteerSlowDistance 2"}));
    SetTrack(bird, 2, DrellBird_C_Key_trk_Approach);
    // A place the attack point never takes in this world. It is written again before each frame,
    // so a different target afterwards proves that this very frame refreshed it.
    const MATH_tdst_Vector away{50.0f, 50.0f, 50.0f};
    int refreshed = 0;
    // With one refresh in 11 frames, any run of 33 contains exactly 3, whatever frame the count
    // starts on.
    for (int i = 0; i < 33; ++i) {
        SetVector(bird, "mv_Target", away);
        RunFrames(1);
        if (!Near(GetVector(bird, "mv_Target"), away)) {
            ++refreshed;
            EXPECT_TRUE(Near(GetVector(bird, "mv_Target"), AttackPoint())) << Text(GetVector(bird, "mv_Target"));
        }
    }
    EXPECT_EQ(refreshed, 3);
}

TEST_F(BirdFlight, WithTheHeroBusyAStrikingBirdHoversAgainAndStillStrikesPastFrameThirty) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {"mb_InActorManager 1", "mf_SteerMaxSpeed 5",
                                                       "mf_SteerSlowDistance 2", "mf_SteerMinSpeed 1"},
                                  {0.0f, -1.0f, 0.0f}));
    AI_EvalFunc_MSGBoxEmpty_C(hero);
    // One bird goes through all four behaviours, and each round expects a hit count of 1 again.
    // The hits therefore have to be reset when a new strike or approach begins.
    for (int32_t busy : {7, 8, 9, 15}) {
        SCOPED_TRACE(testing::Message() << "behaviour " << busy);
        Behaviour(busy);
        DrellBird_fn_StartStrike(bird);
        SetTrack(bird, 2, DrellBird_C_Key_trk_Strike);
        EXPECT_EQ(GetInt(bird, "mi_StateCode"), 302);
        // Still flying in, past frame 30 of its animation.
        SetVector(bird, "mv_Target", {0.0f, 20.0f, 5.0f});
        // The hero stands within the weapon sphere, so with zone 3 on and the animation past frame
        // 30 the check must find him. That it does shows the strike still runs its weapon check in
        // the frame in which it gives way to the approach.
        AI_EvalFunc_COLZDEActiveSet_C(bird, 8, 0);
        AI_EvalFunc_ANIFrameSet_C(bird, 0, 35.0f, 0);
        Run(DrellBird_trk_Strike);
        EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Approach);
        EXPECT_EQ(GetInt(bird, "mi_StateCode"), 300);
        EXPECT_EQ(GetInt(bird, "mi_HitCount"), 1) << "the weapon check ran";
        AI_Message m{};
        ASSERT_TRUE(AI_TakeNewestMessage(hero, &m));
        EXPECT_EQ(m.i_Type, 1);
        AI_EvalFunc_MSGBoxEmpty_C(hero);
    }
}

TEST_F(BirdFlight, AFollowingBirdWhoseHeroLeavesStartsANewApproachInTheSameFrame) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, -6.0f, 2.0f}, {"mi_Alerted 1", "mf_SteerMaxSpeed 5", "mf_SteerSlowDistance 2"},
                                  {0.0f, 0.0f, 0.0f}));
    Behaviour(7);
    DrellBird_fn_StartFollowPlayer(bird);
    SetTrack(bird, 2, DrellBird_C_Key_trk_FollowPlayer);
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(hero, &s);
    Run(DrellBird_trk_FollowPlayer);
    // The hero is at the origin, so the point is simply his sight reversed and raised by 0.5. With
    // a sight of (0, -1, 0) it would be (0, 1, 0.5).
    EXPECT_TRUE(Near(GetVector(bird, "mv_Target"), {-s.x, -s.y, 0.5f - s.z})) << "behind the hero";
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_FollowPlayer);
    // The hero's new behaviour is read by the next run, which must switch tracks at once and not
    // leave a frame without an approach.
    Behaviour(0);
    Run(DrellBird_trk_FollowPlayer);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Approach);
    EXPECT_EQ(GetInt(bird, "mi_StateCode"), 300);
}

TEST_F(BirdFlight, ARepulsionDuringADivePlaysTwentyFourOtherwiseSeventeen) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // 301 is the code of the dive, and the other three stand for approach, strike and patrol. The
    // track is cleared each time so that the Repulsed track found afterwards was set by this call.
    for (int32_t code : {301, 300, 302, 200}) {
        SCOPED_TRACE(code);
        SetInt(bird, "mi_StateCode", code);
        SetTrack(bird, 2, 0);
        DrellBird_fn_Repulse(bird);
        EXPECT_EQ(Action(), code == 301 ? 24 : 17);
        EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Repulsed);
    }
    // When that animation ends the bird lands.
    EndAnimation();
    Run(DrellBird_trk_Repulsed);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Strike);
    EXPECT_EQ(GetInt(bird, "mi_StateCode"), 302);
    EXPECT_EQ(Action(), 11);
}

TEST_F(BirdFlight, ABirdFallingWithoutGroundIsRemovedAfterThreeSeconds) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 12.0f}, {"mi_State 4"}));
    // The fall is timed from this stamp. It has to be set by hand because the test enters the
    // track directly, without the blow that normally starts the fall.
    SetFloat(bird, "mf_FallStartTime", Now());
    SetTrack(bird, 2, DrellBird_C_Key_trk_Fall);
    const double start = Seconds();
    // The 4 second limit ends the loop if the removal never comes, and the time check below then
    // fails. The tolerance of 0.05 s there is three frames.
    while (TrackKey(bird, 2) == DrellBird_C_Key_trk_Fall && Seconds() - start < 4.0) {
        EXPECT_FALSE(Hidden());
        RunFrames(1);
    }
    EXPECT_NEAR(Seconds() - start, 3.0, 0.05);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Destroy);
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(GetInt(bird, "mi_State"), 6);
    EXPECT_EQ(GetInt(bird, "mi_StateCode"), 600);
    // The removal of a bird that found no ground is reported once. Build has emptied the list, so
    // nothing older is counted.
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(BirdFlight, ABirdHitByTheDescentLeavesTenSecondsLaterWithoutAnAnimationEnd) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 6.0f}, {"mi_State 4", "mi_Alerted 1"}));
    // The fade takes its ten seconds from the start of the slowing, which the descent would have
    // stamped.
    SetFloat(bird, "mf_SlowStartTime", Now());
    SetTrack(bird, 2, DrellBird_C_Key_trk_Fading);
    const double start = Seconds();
    while (!Hidden() && Seconds() - start < 11.0) RunFrames(1);
    EXPECT_NEAR(Seconds() - start, 10.0, 0.05);
    EXPECT_EQ(GetInt(bird, "mi_Alerted"), 0);
    EXPECT_EQ(GetInt(bird, "mi_State"), 6);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Destroy);
}

TEST_F(BirdFlight, TheSlowedBirdSinksToItsLeastTimeFactorAndComesBackAfterTenSeconds) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}, {"mi_Flags 2"}));
    SetFloat(bird, "mf_SlowStartTime", Now());
    SetTrack(bird, 1, DrellBird_C_Key_trk_Frame);
    // Its own frame time is slowed with it, so it sinks (and rises) by a
    // fraction of itself each frame.
    RunFrames(480);
    EXPECT_NEAR(GetFloat(bird, "mf_TimeFactor"), 0.05f, 1e-6);
    EXPECT_NEAR(AI_EvalFunc_OBJTimeFactorGet_C(bird), 0.05f, 1e-6);
    EXPECT_NE(GetInt(bird, "mi_Flags") & 2, 0);
    // Brings the total to 610 frames, a little over 10 s, which is just past the end of the
    // slowing. The rise back to 1 is slow at first for the same reason as the sinking, hence the
    // 600 frames that follow.
    RunFrames(130);
    EXPECT_EQ(GetInt(bird, "mi_Flags") & 2, 0) << "ten seconds after the hit";
    RunFrames(600);
    EXPECT_EQ(GetFloat(bird, "mf_TimeFactor"), 1.0f);
    EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(bird), 1.0f) << "the object's factor is restored as well";
}

TEST_F(BirdFlight, AStunnedBirdRecoversToFullLifeAndApproachesAgain) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {"mf_HoverTime 1", "mf_Life 3", "mf_LifeMax 70",
                                                       "mi_HurtMode 2"}));
    SetFloat(bird, "mf_ArrivalTime", Now());
    SetTrack(bird, 2, DrellBird_C_Key_trk_Stunned);
    SetInt(bird, "mi_RetrieveRequested", 1);
    // 90 frames are 1.5 s, longer than the hover time of 1 s, so by the end only the pending
    // retrieve holds the bird in its stun. Once that is cleared, a single frame is enough to
    // leave.
    for (int i = 0; i < 90; ++i) RunFrames(1);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Stunned) << "a retrieve is asked";
    SetInt(bird, "mi_RetrieveRequested", 0);
    RunFrames(1);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Recover);
    EXPECT_EQ(Action(), 14);
    Run(DrellBird_trk_Recover);
    EXPECT_EQ(GetFloat(bird, "mf_Life"), 3.0f) << "only once the animation ends";
    EndAnimation();
    // The recovery has two animations. The end of action 14 restores life to its maximum, sets
    // mode 128 and starts action 25, and the end of that one starts the approach. Each needs its
    // own end mark.
    Run(DrellBird_trk_Recover);
    EXPECT_EQ(GetInt(bird, "mi_HurtMode"), 128);
    EXPECT_EQ(GetFloat(bird, "mf_Life"), 70.0f);
    EXPECT_EQ(Action(), 25);
    EndAnimation();
    Run(DrellBird_trk_Recover);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Approach);
    EXPECT_EQ(Action(), 11);
}

TEST_F(BirdFlight, APerchedBirdWithoutASideNeverLooksForANeighbour) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {"mi_PerchSide 0", "mi_State 1"}));
    SetTrack(bird, 2, DrellBird_C_Key_trk_PerchIdle);
    std::set<int32_t> seen;
    for (int i = 0; i < 80; ++i) {
        // A duration of 0 lets the idle period run out at once, so each frame makes a new random
        // choice. Eighty choices make it very unlikely that one of the possible actions is missed.
        SetFloat(bird, "mf_IdleDuration", 0.0f);
        RunFrames(1);
        seen.insert(Action());
        ASSERT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_PerchIdle);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 28, 29, 36}));
    // With a side it does look (action A, then the look track).
    SetInt(bird, "mi_PerchSide", 1);
    SetInt(bird, "mi_PerchActionA", 32);
    // The look is one random choice among several, so the loop goes on until it comes up and stops
    // there, which keeps its action and track for the checks.
    for (int i = 0; i < 80 && TrackKey(bird, 2) == DrellBird_C_Key_trk_PerchIdle; ++i) {
        SetFloat(bird, "mf_IdleDuration", 0.0f);
        RunFrames(1);
    }
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_PerchLook);
    EXPECT_EQ(Action(), 32);
}

TEST_F(BirdFlight, ANudgedNeighbourTakesTheOppositeLookWhenTheyFaceApart) {
    // Has to come before Build, which decides from it whether the second bird is created.
    WithSecondBird({1.5f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {"mi_PerchActionA 32", "mi_PerchSide 1"}));
    ASSERT_NE(bird2, nullptr);
    struct Case {
        float other_sight_y;
        int32_t theirs;
    };
    // The first bird has action A 32. A neighbour facing the opposite way gets 33, and one facing
    // the same way gets 32 too, so that both look toward the same side.
    for (const Case& c : {Case{-1.0f, 33}, Case{1.0f, 32}}) {
        SCOPED_TRACE(c.other_sight_y);
        const MATH_tdst_Vector mine{0.0f, 1.0f, 0.0f}, theirs{0.0f, c.other_sight_y, 0.0f};
        AI_EvalFunc_OBJSightSet_C(bird, &mine);
        AI_EvalFunc_OBJSightSet_C(bird2, &theirs);
        SetInt(bird2, "mi_PerchActionA", 0);
        // The nudge clears this reference when it is done, so it is set again in each round.
        SetObject(bird, "mo_PerchNeighbour", bird2);
        // The nudge waits for time to pass since the idle start, so the start is put one second
        // back.
        SetFloat(bird, "mf_IdleStartTime", Now() - 1.0f);
        SetTrack(bird, 2, DrellBird_C_Key_trk_PerchNudge);
        Run(DrellBird_trk_PerchNudge);
        EXPECT_EQ(GetInt(bird2, "mi_PerchActionA"), c.theirs);
        EXPECT_EQ(Action(bird2), 37);
        EXPECT_EQ(GetFloat(bird2, "mf_IdleDuration"), 2.0f);
        EXPECT_EQ(GetReference(bird, "mo_PerchNeighbour"), 0u);
    }
}

TEST_F(BirdFlight, TheHerosInteractionsWithTheBird) {
    ASSERT_NO_FATAL_FAILURE(Build());
    struct Case {
        int32_t code, status_before;
        int32_t answer, status, action;  // action -1: unchanged
        uint32_t track;                  // 0: unchanged
    };
    // Code 6 only asks: mode 4 answers 0, mode 8 answers 1, and nothing changes. Codes 3 and 7
    // both set mode 4, with different actions and ending tracks. Codes 1 and 2 leave the mode
    // alone. An unknown code such as 9 answers 0 and starts nothing.
    const Case cases[] = {
        {6, 4, 0, 4, -1, 0}, {6, 8, 1, 8, -1, 0},
        {3, 0, 1, 4, 15, DrellBird_C_Key_trk_DieAtAnimEnd}, {7, 0, 1, 4, 20, DrellBird_C_Key_trk_DieAtAnimEnd2},
        {2, 0, 1, 0, 19, DrellBird_C_Key_trk_AttackEnd},  {1, 0, 1, 0, 17, DrellBird_C_Key_trk_Repulsed},
        {9, 0, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        SetInt(bird, "mi_HurtMode", c.status_before);
        SetTrack(bird, 2, DrellBird_C_Key_trk_Nothing);
        SetAction(1);
        int32_t out = -1;
        DrellBird_fn_iActionInteraction(bird, &out, c.code);
        EXPECT_EQ(out, c.answer);
        EXPECT_EQ(GetInt(bird, "mi_HurtMode"), c.status);
        EXPECT_EQ(Action(), c.action < 0 ? 1 : c.action);
        EXPECT_EQ(TrackKey(bird, 2), c.track ? c.track : DrellBird_C_Key_trk_Nothing);
    }
    int32_t out = -1;
    // Code 4 raises the request that keeps a stunned bird from recovering, and code 5 withdraws
    // it.
    DrellBird_fn_iActionInteraction(bird, &out, 4);
    EXPECT_EQ(GetInt(bird, "mi_RetrieveRequested"), 1);
    DrellBird_fn_iActionInteraction(bird, &out, 5);
    EXPECT_EQ(GetInt(bird, "mi_RetrieveRequested"), 0);
}

TEST_F(BirdFlight, TheRemainsCarryOnAtTheBirdsTimeFactor) {
    // The remains' template: a creature double with its message track.
    scriptmodel::ModelObject remains;
    remains.name = "Remains";
    remains.layout = "CreatureDouble";
    remains.position = {0.0f, 15.0f, 0.0f};
    remains.tracks[0] = CreatureDouble_C_Key_trk_Messages;
    remains.functions = {CreatureDouble_C_Key_trk_Play, CreatureDouble_C_Key_trk_Expire};
    remains.actions = 4;
    // Added before Build, since Build loads the world and the template has to be part of it.
    Add(remains);
    ASSERT_NO_FATAL_FAILURE(Build({2.0f, 2.0f, 0.0f}, {"mf_TimeFactor 0.5", "mi_HurtMode 256"}));
    OBJ_tdst_GameObject* model = Object("Remains");
    AI_EvalFunc_MSGBoxEnable_C(model);
    SetObject(bird, "mo_RemainsTemplate", model);
    SetTrack(bird, 2, DrellBird_C_Key_trk_LeaveRemains);
    AI_EvalFunc_ANIFrameSet_C(bird, 0, 12.0f, 3);
    Run(DrellBird_trk_LeaveRemains);
    // The copy: a double of the world other than its template.
    OBJ_tdst_GameObject* copy = nullptr;
    const TAB_tdst_PFTable& t = WOR_gpst_CurrentWorld->st_AllWorldObjects;
    // The copy has no name to look it up by, so the world's object table is searched for an object
    // with the creature double's layout. Free slots hold no object and are skipped, and the
    // template is left out because it carries the same layout.
    for (TAB_tdst_PFElem* e = t.p_Table; e && e < t.p_NextElem; ++e) {
        if (TAB_IsFreeSlot(e->p_Pointer)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        const AI_Instance* i = o == model ? nullptr : AI_pst_GetInstance(o);
        if (i && AI_b_InstanceCarriesLayout(i, CreatureDouble_gst_Layout)) copy = o;
    }
    ASSERT_NE(copy, nullptr);
    AI_Instance* copy_vars = AI_pst_GetInstance(copy);
    EXPECT_EQ(aivars::Float(copy_vars, CreatureDouble_mf_TimeFactor), 0.5f);
    // The factor of 0.5 must go to the copy alone. Written to the template, it would slow all
    // later remains made from it.
    EXPECT_EQ(GetFloat(model, "mf_TimeFactor"), 1.0f) << "the template keeps its pace";
    // The mode passes from 256, the split, to 64, the mode a fading bird has, so the split cannot
    // run a second time.
    EXPECT_EQ(GetInt(bird, "mi_HurtMode"), 64);
    EXPECT_EQ(Action(), 27);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Dying);
    // The copy takes the bird's message: it runs at the bird's pace from the
    // frame the bird had.
    RunAs(copy, CreatureDouble_trk_Messages, 0);
    EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(copy), 0.5f);
    EXPECT_EQ(aivars::Int(copy_vars, CreatureDouble_mi_Frame), 12);
    EXPECT_NEAR(AI_EvalFunc_ANIFrameGet_C(copy, 0), 12.0f, 1e-4f);
    EXPECT_EQ(ReportsOf("CreatureDouble: the time factor must be above 0"), 0);
    // The dying track ends the bird once that animation ends.
    Run(DrellBird_trk_Dying);
    EXPECT_EQ(GetInt(bird, "mi_State"), 0);
    EndAnimation();
    Run(DrellBird_trk_Dying);
    EXPECT_EQ(GetInt(bird, "mi_State"), 6);
    EXPECT_TRUE(Hidden());
}

TEST_F(BirdFlight, SetUpOnceWithItsGroundsAmbient) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}));
    // Hides the bird first, so that finding it visible shows that the set-up reveals it.
    AI_EvalFunc_OBJStatusFlagsSet_C(bird, 0x200000, 0);
    Run(DrellBird_trk_Init);
    EXPECT_FALSE(Hidden());
    EXPECT_EQ(GetFloat(bird, "mf_Life"), 70.0f);
    EXPECT_EQ(GetFloat(bird, "mf_LifeMax"), 70.0f);
    EXPECT_EQ(GetFloat(bird, "mf_MaxSpeed"), 8.0f);
    EXPECT_EQ(GetFloat(bird, "mf_RestMin"), 1.0f);
    EXPECT_EQ(GetFloat(bird, "mf_RestMax"), 2.0f);
    // The flag is the top bit, which makes the stored integer negative, so it is compared as
    // unsigned.
    EXPECT_EQ(uint32_t(GetInt(bird, "mi_Flags")), 0x80000000u);
    EXPECT_EQ(AI_EvalFunc_COLZDEValueGet_C(bird, 2), 1);
    EXPECT_NE(AI_EvalFunc_OBJCustomBitsGet_C(bird) & 2, 0);
    EXPECT_EQ(ReportsOf("No Ambient Found"), 0);
    // Set up once: a bird in play keeps its life.
    SetFloat(bird, "mf_Life", 12.0f);
    // State 0 marks a bird not yet set up. With state 3 the set-up must leave the life of 12
    // alone. Back in state 0 it runs in full and restores 70 even where it finds no ground, so the
    // report does not stop it.
    SetInt(bird, "mi_State", 3);
    DrellBird_fn_Setup(bird);
    EXPECT_EQ(GetFloat(bird, "mf_Life"), 12.0f);
    // Nothing under it: reported.
    SetInt(bird, "mi_State", 0);
    Place(bird, {60.0f, 60.0f, 3.0f});
    DrellBird_fn_Setup(bird);
    EXPECT_EQ(ReportsOf("No Ambient Found"), 1);
    EXPECT_EQ(GetFloat(bird, "mf_Life"), 70.0f);
}

TEST_F(BirdFlight, APatrolFliesOnToALinkedWaypointAtItsSpeeds) {
    // The bird is about 1.12 units from its target: 1 across and 0.5 up. That is close enough to
    // count as arrived, and the first run picks the next waypoint.
    ASSERT_NO_FATAL_FAILURE(Build({7.0f, 8.0f, 0.5f}, {"mf_MinSpeed 2", "mf_MaxSpeed 4"}));
    OBJ_tdst_GameObject* w0 = Object("W0");
    OBJ_tdst_GameObject* w1 = Object("W1");
    // The network variable holds an engine address in an integer, so the host pointer is converted
    // before it is stored.
    SetInt(bird, "mo_Network", int32_t(plat::ToEngineAddress(AI_EvalFunc_NETOfWaypointGet_C(w0))));
    SetObject(bird, "mo_SpawnWaypoint", w0);
    SetVector(bird, "mv_Target", {8.0f, 8.0f, 0.0f});
    SetTrack(bird, 2, DrellBird_C_Key_trk_Patrol);
    Run(DrellBird_trk_Patrol);
    EXPECT_EQ(GetInt(bird, "mi_Arrived"), 1);
    EXPECT_EQ(GetObject(bird, "mo_SpawnWaypoint"), w1) << "W0's only link";
    const MATH_tdst_Vector t = GetVector(bird, "mv_Target");
    EXPECT_EQ(t.x, -8.0f);
    EXPECT_EQ(t.y, 8.0f);
    EXPECT_TRUE(Near(GetVector(bird, "mv_Velocity"), {0.0f, 0.0f, 0.1f})) << "a still bird starts rising";
    // The first run left only the small rise of 0.1 as velocity. This one steers from there toward
    // W1, and the result is lifted to the least speed of 2.
    Run(DrellBird_trk_Patrol);
    const MATH_tdst_Vector v = GetVector(bird, "mv_Velocity");
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f, 1e-4) << "at least the least speed";
    EXPECT_LT(v.x, 0.0f) << "toward W1";
    EXPECT_EQ(GetInt(bird, "mi_StateCode"), 200);
    // Alerted, it chases.
    SetInt(bird, "mi_Alerted", 1);
    Run(DrellBird_trk_Patrol);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Chase);
    EXPECT_EQ(GetFloat(bird, "mf_Duration"), 4.0f);
}

// The turn on the perch: the action that follows each one when it ends.
TEST_F(BirdFlight, ThePerchTurnStepsThroughItsActions) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {"mi_PerchActionA 33", "mi_State 1"}));
    struct Case {
        int32_t action, next;
        uint32_t track;
    };
    // Action A is 33 here, so the opening action 37 leads to 33, then to 35, then to 32, where the
    // repeat track takes over with a count of 1. Action 28 belongs to no step and simply plays
    // again.
    const Case cases[] = {{37, 33, DrellBird_C_Key_trk_PerchTurn},
                          {33, 35, DrellBird_C_Key_trk_PerchTurn},
                          {35, 32, DrellBird_C_Key_trk_PerchRepeat},
                          {28, 28, DrellBird_C_Key_trk_PerchTurn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        SetTrack(bird, 2, DrellBird_C_Key_trk_PerchTurn);
        SetInt(bird, "mi_PerchCount", 0);
        SetAction(c.action);
        // Run once with the animation unfinished, to show that the step waits for its end.
        Run(DrellBird_trk_PerchTurn);
        EXPECT_EQ(Action(), c.action) << "not before the end";
        EndAnimation();
        Run(DrellBird_trk_PerchTurn);
        EXPECT_EQ(Action(), c.next);
        EXPECT_EQ(TrackKey(bird, 2), c.track);
        EXPECT_EQ(GetInt(bird, "mi_PerchCount"), c.track == DrellBird_C_Key_trk_PerchRepeat ? 1 : 0);
    }
    // The last repetition puts the bird back on its waypoint's ground to idle.
    SetObject(bird, "mo_SpawnWaypoint", Object("W1"));
    SetTrack(bird, 2, DrellBird_C_Key_trk_PerchRepeat);
    // Two repetitions remain. The first end plays action 28 again and lowers the count to 1. The
    // second finds the last one done and returns the bird to idling on W1, away from the origin
    // where it was built.
    SetInt(bird, "mi_PerchCount", 2);
    EndAnimation();
    Run(DrellBird_trk_PerchRepeat);
    EXPECT_EQ(Action(), 28) << "one more time";
    EXPECT_EQ(GetInt(bird, "mi_PerchCount"), 1);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_PerchRepeat);
    EndAnimation();
    Run(DrellBird_trk_PerchRepeat);
    EXPECT_EQ(Action(), 0);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_PerchIdle);
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(bird, &p);
    EXPECT_TRUE(Near(p, {-8.0f, 8.0f, 0.0f})) << Text(p);
}

TEST_F(BirdFlight, AnAlertedPerchedBirdWaitsItsPauseThenFliesToAWaypoint) {
    ASSERT_NO_FATAL_FAILURE(Build({8.0f, 8.0f, 0.0f}, {"mi_State 1", "mi_Alerted 1"}));
    OBJ_tdst_GameObject* w0 = Object("W0");
    SetInt(bird, "mo_Network", int32_t(plat::ToEngineAddress(AI_EvalFunc_NETOfWaypointGet_C(w0))));
    SetObject(bird, "mo_SpawnWaypoint", w0);
    SetTrack(bird, 2, DrellBird_C_Key_trk_PerchRepeat);
    // The repeat track notices the alert without waiting for its animation, which has not been
    // marked as ended here.
    Run(DrellBird_trk_PerchRepeat);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_PerchWait);
    // The pause is drawn at random between 0 and 0.5 s, so the wait is compared with the value
    // actually drawn. The loop's limit of 1 s lies well above the longest pause.
    const float pause = GetFloat(bird, "mf_IdleDuration");
    EXPECT_TRUE(pause >= 0.0f && pause <= 0.5f) << pause;
    const double start = Seconds();
    while (TrackKey(bird, 2) == DrellBird_C_Key_trk_PerchWait && Seconds() - start < 1.0) RunFrames(1);
    EXPECT_NEAR(Seconds() - start, pause, 0.05);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Patrol);
    EXPECT_EQ(GetInt(bird, "mi_State"), 2);
    EXPECT_EQ(GetInt(bird, "mi_StateCode"), 200);
    EXPECT_EQ(Action(), 2);
}

}  // namespace
