// The tutorial hint manager: who wins the slot of the frame, how the
// counts limit hints 0 to 27, the display times, the fades on the real
// clock, the pulsing hints, the tutorials option, the per-frame combat
// answers and the conditions it checks itself.

#include <cmath>
#include <cstring>

#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/HintManager.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "HintWorld.h"

namespace {

using hinttest::HintWorld;

class HintManagerModel : public HintWorld {
protected:
    // No hint zones are added between Describe() and Finish(), so the tests start from the plain
    // world. The ASSERT wrapper is needed because a fatal failure inside Finish() leaves that
    // helper only; without it the test body would run on unset object pointers.
    void SetUp() override {
        HintWorld::SetUp();
        Describe();
        ASSERT_NO_FATAL_FAILURE(Finish());
    }
};

TEST_F(HintManagerModel, TheHigherPriorityTakesTheSlotAndATieKeepsTheFirstPoster) {
    struct Case {
        int32_t first, second, kept;
    };
    const Case cases[] = {
        {78, 77, 78},  // 33 over 32
        {77, 78, 78},
        {5, 62, 5},    // 18 and 18
        {62, 5, 62},
        {28, 30, 28},  // 10 and 10
        {0, 28, 28},   // 9 under 10
        {84, 7, 84},   // 55 over 50
        {25, 18, 25},  // 35 and 35
    };
    for (const Case& c : cases) {
        // No frame runs between the cases, so the slot is emptied by hand. Otherwise the winner of
        // the previous pair would still compete with this one.
        SetInt(hm, "mi_Posted", -1);
        Post(c.first);
        Post(c.second);
        EXPECT_EQ(Posted(), c.kept) << c.first << " then " << c.second;
    }
}

TEST_F(HintManagerModel, HintsOutsideTheTableAreRefusedAndChangeNothing) {
    // 91 is the first number past the table; 90 is still accepted, as the count test checks.
    for (const int32_t n : {-1, 91, 1000, -91}) {
        EXPECT_EQ(CanPost(n), 0) << n;
        SetInt(hm, "mi_Posted", -1);
        Post(n);
        EXPECT_EQ(Posted(), -1) << n;
    }
    // Hint 28 is made the current one first, so the direct ShowHint call with 91 has a request and
    // a shown hint it could wrongly replace.
    PostFor(28, 2);
    ASSERT_EQ(Requested(), 28);
    HintManager_fn_ShowHint(hm, 91);
    EXPECT_EQ(Requested(), 28);
    EXPECT_EQ(Shown(), 28);
}

TEST_F(HintManagerModel, ACountOfZeroForbidsAHintBelow28AndNoCountLimitsTheOthers) {
    SetCount(6, 0);
    EXPECT_EQ(CanPost(6), 0);
    SetCount(6, 1);
    EXPECT_EQ(CanPost(6), 1);
    SetCount(27, 0);
    EXPECT_EQ(CanPost(27), 0);
    // Hint 28 and above have no count: a zero word at +0x20 + 4 x 28 is
    // not theirs.
    for (const int32_t n : {28, 40, 90}) EXPECT_EQ(CanPost(n), 1) << n;
}

TEST_F(HintManagerModel, ACountFallsEachTimeItsHintStopsBeingRequestedButFiveHintsKeepTheirs) {
    struct Case {
        int32_t hint;
        int32_t after;
    };
    const Case cases[] = {{0, 2}, {10, 2}, {27, 2}, {13, 3}, {14, 3}, {19, 3}, {21, 3}, {22, 3}};
    for (const Case& c : cases) {
        SetCount(c.hint, 3);
        // Three posted frames keep the request alive and the count at 3. The next frame has no
        // post, so the request ends and the count drops to 2, or stays 3 for the exempt hints.
        PostFor(c.hint, 3);
        EXPECT_EQ(Requested(), c.hint);
        EXPECT_EQ(Count(c.hint), 3) << c.hint << " while requested";
        RunFrames(1);
        EXPECT_EQ(Requested(), -1);
        EXPECT_EQ(Count(c.hint), c.after) << c.hint;
    }
}

TEST_F(HintManagerModel, AHintWithACountOfTwoAppearsTwiceOnly) {
    SetCount(10, 2);
    int appeared = 0;
    for (int round = 0; round < 4; ++round) {
        // Each round posts for two frames and then leaves two empty, which ends the request. The
        // count goes 2, 1, 0 over the first two rounds, and the last two rounds are refused.
        PostFor(10, 2);
        if (Requested() == 10) ++appeared;
        RunFrames(2);
    }
    EXPECT_EQ(appeared, 2);
    EXPECT_EQ(Count(10), 0);
}

TEST_F(HintManagerModel, ADisplayTimeOf8SecondsKeepsAHintAfterItsLastRequest) {
    PostFor(15, 1);
    ASSERT_EQ(Shown(), 15);
    // With frames of 1/60 s this reaches 421 frames, about 7.02 s, still inside the display time.
    // The 70 frames that follow bring it to 491, about 8.18 s, just past it.
    RunFrames(7 * 60);
    EXPECT_EQ(Shown(), 15);
    EXPECT_EQ(Requested(), 15);
    RunFrames(70);
    EXPECT_EQ(Shown(), -1);
    EXPECT_EQ(Requested(), -1);
}

TEST_F(HintManagerModel, AHintWithoutDisplayTimeLeavesTheFrameAfterItsLastRequestAndFadesOut) {
    // Twenty frames are more than the eight steps of a fade-in, so the fade-out below starts from
    // a full level.
    PostFor(10, 20);
    ASSERT_EQ(Shown(), 10);
    ASSERT_FLOAT_EQ(Level(), 1.0f);
    RunFrames(1);
    EXPECT_EQ(Shown(), -1);
    RunFrames(10);
    EXPECT_FLOAT_EQ(Level(), 0.0f);
    EXPECT_EQ(InstanceOf(hm)->apst_Tracks[4], nullptr) << "the fade-out ends its track";
}

// The fade-in's levels frame by frame from its first step to 1.
class HintFades : public HintManagerModel, public testing::WithParamInterface<float> {};

TEST_P(HintFades, TheFadeLastsAnEighthOfASecondOfRealTime) {
    AI_EvalFunc_TIMEScaleSet_C(GetParam());
    std::vector<float> levels;
    // The cap of 30 frames ends the loop if the fade never reaches 1. Frames still at level 0 are
    // not recorded, so the list begins with the first step whatever frame it falls on.
    for (int i = 0; i < 30 && (levels.empty() || levels.back() < 1.0f); ++i) {
        PostFor(28, 1);
        if (Level() > 0.0f) levels.push_back(Level());
        if (Level() > 0.0f) {
            // The alpha byte is the level times 255, rounded: the first step of 8/60 gives 34, the
            // second 68. Both text entries must carry it.
            EXPECT_EQ(Alpha(1), uint32_t(std::lround(Level() * 255.0f))) << i;
            EXPECT_EQ(Alpha(0), Alpha(1)) << i;
        }
    }
    // 8 x 1/60 s a frame: seven partial steps, then full.
    ASSERT_EQ(levels.size(), 8u);
    // The last level is left out because it is clamped: the eighth step would be 64/60, about
    // 1.07, and is held at 1.
    for (size_t k = 0; k + 1 < levels.size(); ++k)
        EXPECT_NEAR(levels[k], float(k + 1) * 8.0f / 60.0f, 1e-4f) << k;
    EXPECT_FLOAT_EQ(levels.back(), 1.0f);
    EXPECT_EQ(Alpha(1), 255u);
}

// The same eight steps are expected at full and half script speed, which shows that the fade does
// not follow the scaled clock.
INSTANTIATE_TEST_SUITE_P(Scales, HintFades, testing::Values(1.0f, 0.5f));

TEST_F(HintManagerModel, AStoppedScriptClockMakesEachFadeStepComplete) {
    AI_EvalFunc_TIMEScaleSet_C(0.0f);
    // At the normal rate four frames could reach 4 x 8/60, about 0.53, at most, so a level of 1
    // here must come from a completed step.
    PostFor(28, 4);
    EXPECT_FLOAT_EQ(Level(), 1.0f);
    EXPECT_EQ(Alpha(1), 255u);
}

TEST_F(HintManagerModel, APulsingHintGetsItsTextEffectOnceFadedIn) {
    PostFor(11, 15);
    ASSERT_FLOAT_EQ(Level(), 1.0f);
    TextObject2D* t = TXO_GetFromObject(hm);
    ASSERT_EQ(t->uc_NbEffects, 1);
    const TextEffect& e = t->ast_Effect[0];
    EXPECT_EQ(e.ul_Word & 0xFFu, HintManager_C_PulseKind);
    EXPECT_EQ((e.ul_Word >> 16) & 0xFFu, 1u);
    EXPECT_EQ(e.l_Entry, 1);
    EXPECT_EQ(e.l_Start, 0);
    EXPECT_EQ(e.aul_P[2], 0xFF6F787Cu);
    EXPECT_EQ(e.aul_P[3], 0xC04F6C74u);
    float rate = 0.0f;
    // The parameter words are unsigned integers, and this one holds the bits of a float. Copying
    // the bytes recovers 0.1, where a numeric cast would convert the integer value instead.
    std::memcpy(&rate, &e.aul_P[0], 4);
    EXPECT_FLOAT_EQ(rate, 0.1f);
    // The next hint's fade-in removes it; a plain hint gets none.
    RunFrames(20);
    PostFor(28, 15);
    ASSERT_FLOAT_EQ(Level(), 1.0f);
    EXPECT_EQ(t->uc_NbEffects, 0);
}

TEST_F(HintManagerModel, TheTextIsVisibleOnlyWithBothOptionsOnAndTheCountsFallEvenWithout) {
    PostFor(10, 3);
    EXPECT_TRUE(TextVisible());
    // Hint 10 is posted again in the very next frame, so its request does not lapse while the
    // options change; only the visibility flag differs.
    SetInt(state, "mb_TutorialsOn", 0);
    PostFor(10, 1);
    EXPECT_FALSE(TextVisible());
    SetInt(state, "mb_TutorialsOn", 1);
    SetInt(state, "mi_DebugOption2", 0);
    PostFor(10, 1);
    EXPECT_FALSE(TextVisible());
    SetInt(state, "mb_TutorialsOn", 0);
    SetInt(state, "mi_DebugOption2", 1);
    // The count is set afresh so that the 2 expected below can only come from this one ending,
    // with the text hidden throughout.
    SetCount(10, 3);
    PostFor(10, 3);
    EXPECT_EQ(Shown(), 10);
    RunFrames(1);
    EXPECT_EQ(Count(10), 2);
    EXPECT_FALSE(TextVisible());
}

TEST_F(HintManagerModel, TheInCombatAnswerIsMinusOneWhenAttackedWithNoEnemyCounted) {
    SetObject(director, "mk_Target0", player);
    struct Case {
        int32_t attacker, fights, answer, fight_begun;
    };
    const Case cases[] = {{0, 0, 0, 0}, {0, 3, 0, 0}, {1, 0, -1, 0}, {1, 2, 1, 1}};
    for (const Case& c : cases) {
        SetInt(director, "mi_AttackerValue", c.attacker);
        SetInt(director, "mi_FightCount", c.fights);
        // The cases share one frame, and an answer once given is kept within it. Both fields are
        // put back so that each case is worked out anew.
        SetInt(hm, "mi_CombatAnswer", -1);
        SetInt(hm, "mb_FightBegun", 0);
        // -7 is not among the expected answers, so a call that never wrote its result would be
        // noticed. -1 would not do as a start value, since it is a real answer here.
        int32_t answer = -7;
        HintManager_fn_bIsInCombat(hm, &answer);
        EXPECT_EQ(answer, c.answer) << c.attacker << " " << c.fights;
        EXPECT_EQ(GetInt(hm, "mb_FightBegun"), c.fight_begun);
        // Asked again in the frame, the same answer.
        HintManager_fn_bIsInCombat(hm, &answer);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(HintManagerModel, TheCombatAlertNeedsAFightAndTheDrawnWeapon) {
    SetObject(director, "mk_Target0", player);
    SetInt(director, "mi_AttackerValue", 1);
    SetInt(director, "mi_FightCount", 1);
    int32_t alert = -7;
    HintManager_fn_bIsCombatAlert(hm, &alert);
    EXPECT_EQ(alert, 0);
    EXPECT_FLOAT_EQ(GetFloat(hm, "mf_AlertStart"), -1.0f);
    // The next question is put in a new frame because the combat answers are held per frame. The
    // fight values stay as they are, so the drawn weapon is what turns the alert on.
    RunFrames(1);
    Hero("mb_WeaponDrawn", 1);
    HintManager_fn_bIsCombatAlert(hm, &alert);
    EXPECT_EQ(alert, 1);
    // No frame runs between the call and this check, so the stored start must equal the current
    // script time exactly.
    EXPECT_FLOAT_EQ(GetFloat(hm, "mf_AlertStart"), AI_EvalFunc_TIMEGet_C());
    EXPECT_FLOAT_EQ(GetFloat(hm, "mf_AlertLevel"), 5.0f);
}

TEST_F(HintManagerModel, TheActionTestAnswersUnderBothNamesAlike) {
    int32_t a = -7, b = -7;
    HintManager_fn_bIsPlayerInAction382(hm, &a);
    SequenceMachine_fn_bIsPlayerInAction382Or383(hm, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, a);
}

TEST_F(HintManagerModel, TheMoveGroupSevenStateFollowsTheGroupMoveAndShimmy) {
    struct Case {
        int32_t group, move, shimmy, state;
    };
    // Group 7 and move 1072 are both required: the first two cases each miss one of them and give
    // 0 despite the shimmy. With both present, the shimmy direction raises the state from 1 to 2.
    const Case cases[] = {{6, 1072, 1, 0}, {7, 1071, 1, 0}, {7, 1072, 0, 1}, {7, 1072, 1, 2}};
    for (const Case& c : cases) {
        Hero("mi_BehaviourState", c.group);
        Hero("mi_MoveId", c.move);
        Hero("mi_ShimmyDirection", c.shimmy);
        int32_t s = -7;
        HintManager_fn_iGetMoveGroup7State(hm, &s);
        EXPECT_EQ(s, c.state) << c.group << " " << c.move << " " << c.shimmy;
    }
}

TEST_F(HintManagerModel, BlockedHintsLoseTheirCountsEveryFrame) {
    SetInt(hm, "mb_BlockHints", 1);
    for (int n = 0; n < 7; ++n) SetCount(n, 3);
    RunFrames(1);
    for (const int n : {1, 2, 3, 5}) EXPECT_EQ(Count(n), 0) << n;
    for (const int n : {0, 4, 6}) EXPECT_EQ(Count(n), 3) << n;
}

// ------------------------------------------------------------------ the manager's own conditions

TEST_F(HintManagerModel, Hint18RunsItsEightSecondsThenQueuesTheVoiceEventOnce) {
    Hero("mi_TimeUnits", 2);
    RunFrames(1);
    ASSERT_EQ(Requested(), 18);
    // The hint was already requested in the frame run before Until() began measuring, so that
    // frame's 1/60 s is added. Until() also returns at its limit, but ten seconds would then fail
    // the check against 8.
    const double shown = Until(-1, 10 * 60) + 1.0 / 60.0;
    EXPECT_NEAR(shown, 8.0, 0.05);
    // Two more seconds pass the 0.1 s delay and leave time for a second event to show up, which
    // the size of one rules out.
    RunFrames(120);
    ASSERT_EQ(hinttest::g_voices.size(), 1u);
    EXPECT_EQ(hinttest::g_voices[0].event, 0xF00B0002u);
    EXPECT_EQ(hinttest::g_voices[0].speaker, hm);
    EXPECT_EQ(hinttest::g_voices[0].mode, 0);
    EXPECT_FLOAT_EQ(hinttest::g_voices[0].delay, 0.1f);
    int32_t bit = 0;
    Global_fn_bTestStateBit(Object(0x4E000254u), &bit, 18);
    EXPECT_NE(bit, 0);
    EXPECT_EQ(Count(18), 2);
}

TEST_F(HintManagerModel, Hint85FollowsTheBlockedActionFromThreeToElevenSeconds) {
    SetCount(7, 1);
    SetInt(director, "mi_ActionBlock", 1);
    RunFrames(2);
    EXPECT_EQ(Requested(), 84);
    SetInt(director, "mi_ActionBlock", 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(hm, "mb_Hint84Done"), 1);
    // Both times count from the frame that saw the block end: hint 85 appears after 3 s and is
    // gone at 11 s, so it stays up for 8 s.
    const double start = Seconds();
    const double first = Until(85, 5 * 60);
    EXPECT_NEAR(first, 3.0, 0.05);
    Until(-1, 10 * 60);
    EXPECT_NEAR(Seconds() - start, 11.0, 0.05);
    EXPECT_EQ(GetInt(hm, "mb_Hint85Done"), 1);
    RunFrames(300);
    EXPECT_NE(Requested(), 85);
}

TEST_F(HintManagerModel, Hint15IsArmedByStateBTwoAndPostedForEightSecondsWhenItFalls) {
    // With a count of zero, hints 14 and 18 cannot be posted. Hint 18 would otherwise be requested
    // as soon as mi_TimeUnits is 2, and the slot would not stay empty while hint 15 is being
    // armed.
    SetCount(14, 0);
    SetCount(18, 0);
    Hero("mi_TimeUnits", 2);
    RunFrames(30);
    EXPECT_EQ(Requested(), -1);
    EXPECT_EQ(GetInt(hm, "mb_Hint15Armed"), 1);
    Hero("mi_TimeUnits", 1);
    RunFrames(1);
    EXPECT_EQ(Requested(), 15);
    EXPECT_EQ(GetInt(hm, "mb_Hint15Armed"), 0);
    const double shown = Until(-1, 10 * 60) + 1.0 / 60.0;
    EXPECT_NEAR(shown, 8.0, 0.05);
    // mi_TimeUnits stays at 1 for ten more seconds. The hint was disarmed when it was posted, so
    // the unchanged value must not bring it back.
    RunFrames(600);
    EXPECT_EQ(Requested(), -1);
}

}  // namespace
