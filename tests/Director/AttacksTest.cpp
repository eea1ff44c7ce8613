// Attack permission: the timers per target and their limit, the slot
// scores and ready flags, the slot release, counting and crowding.

#include <gtest/gtest.h>

#include "Director/DirectorFixture.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using directortest::DirectorTest;

// Each test puts the director into a known state by writing its variables by name, calls one or
// more attack functions and reads the variables back. SetUp gives the targets first and second a
// ring each, with five emptied slots, so slot s of target t is addressed as Slot(s, t) throughout.
// Ready prepares a holder that could strike, and May asks whether it does. Tests that depend on
// elapsed time step the clock with RunFrames and then call Update or the function under test, in
// that order.
class Attacks : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Build(false, {"mi_TimerLimitData 2"});
        RunFrames(1);
        int32_t index = -1;
        // The order matters: first gets ring 0 and second ring 1, and the tests rely on this for
        // the ring argument of Slot and for the variables ending in 0 or 1.
        MatrixLayout_AddActor(director, &index, first);
        MatrixLayout_AddActor(director, &index, second);
        // Built without a grid the rings are all reserved; the tests say who holds what.
        for (int t = 0; t < 2; ++t)
            for (int s = 0; s < 5; ++s) SetHolder(s, t, nullptr);
        // Both targets start out attackable with room for two timers. Tests that need another
        // limit or a blocked target overwrite these values themselves.
        SetInt(director, "mi_TimerLimit0", 2);
        SetInt(director, "mi_TimerLimit1", 2);
        SetInt(director, "mi_AttackAllowed0", 1);
        SetInt(director, "mi_AttackAllowed1", 1);
        for (OBJ_tdst_GameObject* a : actors) AI_EvalFunc_OBJStatusFlagsSet_C(a, 0x40000, 0);
    }
    // The answer starts at -1, so a call that writes nothing matches neither an expected 0 nor an
    // expected 1. Asking is not a pure query: an answer of 1 also changes the scores of the ring.
    int32_t May(OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* actor) {
        int32_t out = -1;
        MatrixLayout_FindActor(director, &out, target, actor);
        return out;
    }
    // Gives the slot a holder, a ready flag and a score, but writes no maf_SlotReadyTime itself.
    // Tests about the lapse of the flag therefore go through the director's own functions instead.
    void Ready(int s, int t, OBJ_tdst_GameObject* holder, int32_t score) {
        SetHolder(s, t, holder);
        SetInt(director, "mai_SlotReady", 1, Slot(s, t));
        SetInt(director, "mai_SlotScore", score, Slot(s, t));
    }
    // The director's per-frame timer pass.
    void Update() { ActorDirector_fn_UpdateAttackTimers(director); }
};

TEST_F(Attacks, TwoRunningTimersOfLimitTwoBlockEveryoneUntilOneIsOlderThanItsLengthPlusRecovery) {
    Ready(0, 0, actors[0], 1);
    MatrixLayout_StartAttackTimer(director, first, 0.5f);
    // The allowance is checked without an Update in between, so starting a timer has to refresh it
    // by itself.
    EXPECT_EQ(GetInt(director, "mi_AttackAllowed0"), 1) << "one timer of two";
    MatrixLayout_StartAttackTimer(director, first, 0.5f);
    EXPECT_EQ(GetInt(director, "mi_AttackAllowed0"), 0);
    const double start = Seconds();
    int frames = 0;
    // The cap of 400 frames, over 6 s at 60 frames a second, makes the test fail instead of
    // hanging if the allowance never returns.
    for (; frames < 400 && GetInt(director, "mi_AttackAllowed0") == 0; ++frames) {
        EXPECT_EQ(May(first, actors[0]), 0);
        RunFrames(1);
        Update();
    }
    const double waited = Seconds() - start;
    // The wait is 0.5 s of length plus 1.75 s of recovery, 2.25 s in all. It may end one frame
    // early or two frames late, since the allowance only changes on whole frames.
    EXPECT_GE(waited, 0.5 + 1.75 - 1.0 / 60.0);
    EXPECT_LE(waited, 0.5 + 1.75 + 2.0 / 60.0);
    EXPECT_EQ(May(first, actors[0]), 1);
}

TEST_F(Attacks, TheHerosTimersDoNotLowerTheCompanionsAllowance) {
    Ready(0, 1, actors[1], 1);
    MatrixLayout_StartAttackTimer(director, first, 5.0f);
    // Two timers reach the limit of ring 0. Were they counted together for both targets, ring 1
    // would lose its allowance too.
    MatrixLayout_StartAttackTimer(director, first, 5.0f);
    Update();
    EXPECT_EQ(GetInt(director, "mi_AttackAllowed0"), 0);
    EXPECT_EQ(GetInt(director, "mi_AttackAllowed1"), 1);
    EXPECT_EQ(May(second, actors[1]), 1);
}

TEST_F(Attacks, TheReadyHolderOfTheHighestScoreStrikesAndEqualScoresGiveTheLowerSlot) {
    struct Case {
        int32_t scores[3];
        int winner;
    };
    // The first two rows hold ties: 2 and 2 in slots 0 and 1 go to slot 0, and 3 and 3 in slots 1
    // and 2 go to slot 1. The last row shows that a higher score beats a lower slot number.
    const Case cases[] = {{{2, 2, 1}, 0}, {{1, 3, 3}, 1}, {{0, 0, 4}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        // All three scores are written anew for each case, because the strike in the case before
        // has changed them.
        for (int s = 0; s < 3; ++s) Ready(s, 0, actors[s], c.scores[s]);
        // The losers ask first, since the winner's strike rewrites the scores and could change who
        // is next. Their refusals must leave the scores alone, or the gains measured below would
        // be too large.
        for (int s = 0; s < 3; ++s) {
            if (s != c.winner) {
                EXPECT_EQ(May(first, actors[s]), 0);
            }
        }
        EXPECT_EQ(May(first, actors[c.winner]), 1);
        // The striker falls back; every other active holder gains 3 or 4.
        for (int s = 0; s < 3; ++s) {
            // The striker's gain is counted from 0 and the others' from their old score. With
            // scores 1, 3, 3 the striker in slot 1 ends at 3 or 4, slot 0 at 4 or 5 and slot 2 at
            // 6 or 7.
            const int32_t gain = GetInt(director, "mai_SlotScore", Slot(s, 0)) - (s == c.winner ? 0 : c.scores[s]);
            EXPECT_GE(gain, 3) << s;
            EXPECT_LE(gain, 4) << s;
        }
        EXPECT_EQ(GetInt(director, "mai_SlotScore", Slot(4, 0)), 0) << "a free slot's score is 0";
    }
}

TEST_F(Attacks, NobodyStrikesWithoutAllowanceAReadySlotOrARing) {
    Ready(0, 0, actors[0], 1);
    SetInt(director, "mi_AttackAllowed0", 0);
    EXPECT_EQ(May(first, actors[0]), 0);
    // The allowance is restored before the ready flag is taken away, so that just one condition is
    // missing at a time.
    SetInt(director, "mi_AttackAllowed0", 1);
    SetInt(director, "mai_SlotReady", 0, Slot(0, 0));
    EXPECT_EQ(May(first, actors[0]), 0);
    // Earlier reports are taken out first, so the comparison below sees only the one caused by a
    // target that was never added to the layout.
    TakeReports();
    EXPECT_EQ(May(actors[4], actors[0]), 0);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Invalid actor. Not found in MAtrixLayout"});
}

TEST_F(Attacks, AReadyFlagWithATimeLapsesAfterOneSecondAndOneWithoutNever) {
    SetHolder(0, 0, actors[0]);
    SetHolder(1, 0, actors[1]);
    // The two calls differ in the time they leave: SetAttackerReady leaves 0, which means no
    // lapse, while SetAttackerFlag stamps the current time.
    ActorDirector_fn_SetAttackerReady(director, actors[0], first);
    ActorDirector_fn_SetAttackerFlag(director, actors[1], first, 1);
    EXPECT_EQ(GetFloat(director, "maf_SlotReadyTime", Slot(1, 0)), AI_EvalFunc_TIMEGet_C());
    EXPECT_EQ(GetInt(director, "mai_SlotReady", Slot(0, 0)), 1);
    EXPECT_EQ(GetFloat(director, "maf_SlotReadyTime", Slot(0, 0)), 0.0f);
    // At 60 frames a second, 50 frames are about 0.83 s and the 12 that follow make 1.03 s, just
    // either side of the one second limit.
    RunFrames(50);
    Update();
    EXPECT_EQ(GetInt(director, "mai_SlotReady", Slot(1, 0)), 1) << "less than a second";
    RunFrames(12);
    Update();
    EXPECT_EQ(GetInt(director, "mai_SlotReady", Slot(1, 0)), 0);
    RunFrames(600);
    Update();
    EXPECT_EQ(GetInt(director, "mai_SlotReady", Slot(0, 0)), 1);
}

TEST_F(Attacks, TheAttackerFlagIsSetOnlyOnASlotTheActorHoldsAndClearedWithoutATime) {
    SetHolder(2, 1, actors[2]);
    struct Case {
        const char* what;
        OBJ_tdst_GameObject* actor;
        OBJ_tdst_GameObject* target;
        int32_t flag;
        int32_t ready;
        bool timed;
    };
    // The rows run in order on the same slot: the second clears what the first has set, so the
    // last two start from a flag of 0 and would show a wrong write as 1.
    const Case cases[] = {
        {"set", actors[2], second, 1, 1, true},
        {"cleared", actors[2], second, 0, 0, false},
        {"another actor's slot", actors[3], second, 1, 0, false},
        {"the other ring", actors[2], first, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActorDirector_fn_SetAttackerFlag(director, c.actor, c.target, c.flag);
        EXPECT_EQ(GetInt(director, "mai_SlotReady", Slot(2, 1)), c.ready);
        EXPECT_EQ(GetFloat(director, "maf_SlotReadyTime", Slot(2, 1)), c.timed ? AI_EvalFunc_TIMEGet_C() : 0.0f);
        for (int s = 0; s < 5; ++s) EXPECT_EQ(GetInt(director, "mai_SlotReady", Slot(s, 0)), 0);
    }
}

TEST_F(Attacks, SlotTimesOfThreeSecondsBlockAttacksOnTheTargetForExactlyThreeSeconds) {
    Ready(0, 0, actors[0], 1);
    // A limit of 4 leaves room for more timers than the default 2, and the slot times must block
    // the target all the same.
    SetInt(director, "mi_TimerLimit0", 4);
    Update();
    // A strike is granted before the block, so the refusals that follow come from the slot times
    // and not from a slot that was unfit.
    ASSERT_EQ(May(first, actors[0]), 1);
    MatrixLayout_SetSlotTimes(director, first, 3.0f);
    Update();
    EXPECT_EQ(GetInt(director, "mi_AttackAllowed0"), 0);
    EXPECT_EQ(GetInt(director, "mi_AttackAllowed1"), 1) << "the other target is not blocked";
    const double start = Seconds();
    int frames = 0;
    for (; frames < 400 && GetInt(director, "mi_AttackAllowed0") == 0; ++frames) {
        EXPECT_EQ(May(first, actors[0]), 0);
        RunFrames(1);
        Update();
    }
    // The tolerance is one and a half frames, 0.025 s, to either side of 3 s.
    EXPECT_NEAR(Seconds() - start, 3.0, 1.5 / 60.0);
    EXPECT_EQ(May(first, actors[0]), 1);
    // A target without a ring: nothing.
    MatrixLayout_SetSlotTimes(director, actors[4], 3.0f);
    Update();
    EXPECT_EQ(GetInt(director, "mi_AttackAllowed0"), 1);
}

TEST_F(Attacks, MarkedAttacksAndEngagementsAreStampedOnRingTargetsOnly) {
    const float now = AI_EvalFunc_TIMEGet_C();
    ActorDirector_fn_MarkAttackerTime(director, second);
    ActorDirector_fn_MarkAttackerTime(director, actors[0]);
    EXPECT_EQ(GetFloat(director, "mf_MarkedAttack1"), now);
    EXPECT_EQ(GetFloat(director, "mf_MarkedAttack0"), 0.0f);
    int32_t may = -1;
    ActorDirector_fn_bMayAttackTarget(director, &may, second);
    EXPECT_EQ(may, 0) << "2 s must pass";
    // The first target stands at the origin: engaged from a point less
    // than 10 away only.
    struct Case {
        MATH_tdst_Vector point;
        bool engaged;
    };
    // The limit is exclusive: 9.9 counts as engaged and exactly 10 does not. The time is set back
    // to 0 in each round so that the first stamp cannot pass for the second.
    for (const Case& c : {Case{{9.9f, 0.0f, 0.0f}, true}, Case{{0.0f, 10.0f, 0.0f}, false}}) {
        SetFloat(director, "mf_EngagedTime0", 0.0f);
        ActorDirector_fn_CountAttackNear(director, first, &c.point);
        EXPECT_EQ(GetFloat(director, "mf_EngagedTime0"), c.engaged ? now : 0.0f);
    }
    const MATH_tdst_Vector at{1.0f, 1.0f, 0.0f};
    ActorDirector_fn_CountAttackNear(director, actors[0], &at);
    EXPECT_EQ(GetFloat(director, "mf_EngagedTime1"), 0.0f);
}

TEST_F(Attacks, ClearingAnActorFreesItsSlotsOnBothRingsAndResetsTheWave) {
    Ready(1, 0, actors[0], 5);
    Ready(3, 1, actors[0], 2);
    Ready(2, 0, actors[1], 1);
    // The wave gets values other than its reset state of 0 and slot of -1, so that the reset can
    // be seen.
    SetInt(director, "mi_WaveState", 2);
    SetInt(director, "mi_WaveSlot", 1);
    ActorDirector_fn_ClearAttackerSlots(director, actors[0]);
    EXPECT_EQ(Holder(1, 0), nullptr);
    EXPECT_EQ(Holder(3, 1), nullptr);
    EXPECT_EQ(GetInt(director, "mai_SlotScore", Slot(1, 0)), 0);
    EXPECT_EQ(GetInt(director, "mai_SlotReady", Slot(3, 1)), 0);
    EXPECT_EQ(Holder(2, 0), actors[1]);
    EXPECT_EQ(GetInt(director, "mi_WaveState"), 0);
    EXPECT_EQ(GetInt(director, "mi_WaveSlot"), -1);
    // An actor that holds nothing leaves the wave as it is.
    SetInt(director, "mi_WaveState", 2);
    ActorDirector_fn_ClearAttackerSlots(director, actors[4]);
    EXPECT_EQ(GetInt(director, "mi_WaveState"), 2);
}

TEST_F(Attacks, ASaturatedTargetAnswersByItsRingAndABadIndex255) {
    SetInt(director, "mi_SlotsPerRing", 2);
    struct Case {
        int32_t index, layout, answer;
    };
    // Only two targets were added, so index 2 is already out of range. The answer 255 is neither 0
    // nor 1, and a caller that merely tests for non-zero takes it as saturated.
    const Case bad[] = {{2, 0, 255}, {4, 0, 255}, {-1, 0, 255}, {0, -1, 255}};
    for (const Case& c : bad) {
        int32_t out = 0;
        ActorDirector_fn_bIsTargetSaturated(director, &out, c.index, c.layout);
        EXPECT_EQ(out, c.answer) << c.index << " " << c.layout;
    }
    int32_t out = -1;
    SetHolder(0, 0, actors[0]);
    ActorDirector_fn_bIsTargetSaturated(director, &out, 0, 0);
    EXPECT_EQ(out, 0) << "one of two";
    SetHolder(1, 0, actors[1]);
    ActorDirector_fn_bIsTargetSaturated(director, &out, 0, 0);
    EXPECT_EQ(out, 1);
}

TEST_F(Attacks, CountsAndCrowdingOfATarget) {
    // With two slots per ring, filling slots 0 and 1 is enough to saturate a ring that has storage
    // for five.
    SetInt(director, "mi_SlotsPerRing", 2);
    SetHolder(0, 0, actors[0]);  // 1 from the first target
    SetHolder(1, 0, actors[1]);  // 2 from it
    SetHolder(2, 0, actors[4]);  // 5: too far to count
    int32_t n = -1;
    ActorDirector_fn_iCountHoldersNear(director, &n, first);
    EXPECT_EQ(n, 2);
    float crowd = -1.0f;
    ActorDirector_fn_fGetCrowdFactor(director, &crowd, first, 100);
    EXPECT_EQ(crowd, 1.0f);
    ActorDirector_fn_fGetCrowdFactor(director, &crowd, first, 220);
    EXPECT_EQ(crowd, 0.5f);
    // Slot 0 is the actor's own and slot 1 belongs to actors[1], so one of the two is open to it.
    ActorDirector_fn_iCountFreeOrOwnSlots(director, &n, first, actors[0]);
    EXPECT_EQ(n, 1) << "of the two slots of a ring, the actor's own";
    ActorDirector_fn_iCountFreeOrOwnSlots(director, &n, actors[3], actors[0]);
    EXPECT_EQ(n, 0) << "no ring";

    // Counting an attack also stamps the time of the first one, and the reset further down has to
    // clear both.
    ActorDirector_fn_CountAttack(director, first);
    EXPECT_EQ(GetInt(director, "mi_AttackCount0"), 1);
    EXPECT_NE(GetFloat(director, "mf_FirstAttackTime"), 0.0f);
    int32_t attacked = 0;
    ActorDirector_fn_bWasTargetAttacked(director, &attacked, first);
    EXPECT_EQ(attacked, 1);
    ActorDirector_fn_bWasTargetAttacked(director, &attacked, second);
    EXPECT_EQ(attacked, 0);
    ActorDirector_fn_ResetAttackCounts(director);
    EXPECT_EQ(GetInt(director, "mi_AttackCount0"), 0);
    EXPECT_EQ(GetFloat(director, "mf_FirstAttackTime"), 0.0f);
}

TEST_F(Attacks, AStaleSlotOutsideAFightIsFreedAfterFiveSeconds) {
    SetHolder(0, 0, actors[0]);
    SetFloat(director, "maf_SlotClaimTime", AI_EvalFunc_TIMEGet_C(), Slot(0, 0));
    SetHolder(1, 0, director);  // a reservation stays
    // The reservation's claim time is no later than the actor's, so it must survive because the
    // director is the holder, not because of its age.
    SetFloat(director, "maf_SlotClaimTime", 0.0f, Slot(1, 0));
    // 290 frames are about 4.83 s, and 12 more make 5.03 s, so the two calls fall just before and
    // just after the five second limit.
    RunFrames(290);
    ActorDirector_fn_ReleaseStaleSlots(director);
    EXPECT_EQ(Holder(0, 0), actors[0]);
    RunFrames(12);
    ActorDirector_fn_ReleaseStaleSlots(director);
    EXPECT_EQ(Holder(0, 0), nullptr);
    EXPECT_EQ(Holder(1, 0), director);
}

}  // namespace
