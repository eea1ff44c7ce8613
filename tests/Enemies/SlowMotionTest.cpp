// The enemy's slow-motion stack, frame by frame at 1/60 s: the frozen
// state's glide in, hold and glide out, the renewal of the entries below a
// running one, entries of no duration, and the stack's bounds.

#include <cmath>
#include <string>
#include <vector>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using enemydecide::DecisionTest;

class SlowMotion : public DecisionTest {
public:
    void Start() {
        ASSERT_NO_FATAL_FAILURE(LoadEnemy());
        TestRecorder_Reset();
    }
    // One frame: the clock moves on 1/60 s, then the stack's upkeep runs.
    float Frame() {
        RunFrames(1);
        EnemyBrain_fn_UpdateTimeFactor(enemy);
        return AI_EvalFunc_OBJTimeFactorGet_C(enemy);
    }
    int32_t Count() { return I(EnemyBrain_mi_TimeSegmentCount); }
    float Duration(int i) { return E<float>(EnemyBrain_mf_TimeFactorDuration_Data, i); }
    float Started(int i) { return E<float>(EnemyBrain_mf_TimeFactorStart_Data, i); }
    float Factor(int i) { return E<float>(EnemyBrain_mf_TimeFactorValue_Data, i); }
    bool Reported(const std::string& text) {
        for (const std::string& r : Reports())
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(SlowMotion, TheFrozenStateGlidesInHoldsAndGlidesOut) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The director holds the slowing until it says otherwise.
    SetDirectorInt("mi_ActionBlock", 1);
    EnemyBrain_fn_StartFrozen(enemy, 1e8f);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(I(EnemyBrain_mi_ActionBlockHeld), 1);
    // The glide in: each frame a tenth of the way to 0.1 (the weight never
    // passes the entry's factor), then exactly 0.1 when the glide entry
    // goes after 0.1 s.
    std::vector<float> trace;
    for (int i = 0; i < 9; ++i) trace.push_back(Frame());
    const float in[9] = {0.91f, 0.829f, 0.7561f, 0.69049f, 0.631441f, 0.1f, 0.1f, 0.1f, 0.1f};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(trace[i], in[i], 1e-5f) << "frame " << i + 1;
    EXPECT_EQ(trace[5], 0.1f) << "the jump is exact";
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(I(EnemyBrain_mi_ActionBlockHeld), 1);
    // Released: the held entry goes and the glide back to 1 takes 0.1 s,
    // its weight the time it ran over its duration.
    SetDirectorInt("mi_ActionBlock", 0);
    trace.clear();
    for (int i = 0; i < 8; ++i) trace.push_back(Frame());
    const float out[8] = {0.25f, 0.5f, 0.75f, 0.916667f, 0.986111f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(trace[i], out[i], 1e-4f) << "frame " << i + 1;
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(I(EnemyBrain_mi_ActionBlockHeld), 0);
}

TEST_F(SlowMotion, EntriesCountFromTheFrameTheyReachTheTop) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EnemyBrain_fn_PushTimeFactor(enemy, 0.5f, 1.0f);
    EnemyBrain_fn_PushTimeFactor(enemy, 0.2f, 0.5f);
    int frames = 0;
    while (Count() == 2 && frames < 100) {
        Frame();
        ++frames;
        if (Count() == 2) {
            EXPECT_EQ(Started(0), Now()) << "renewed in frame " << frames;
        }
    }
    EXPECT_EQ(frames, 12) << "0.2 s";
    const float reached = Started(0);
    while (Count() == 1 && frames < 200) {
        Frame();
        ++frames;
    }
    // Entry 0 ran its 0.5 s from the last frame the upper entry ran.
    EXPECT_EQ(frames, 11 + 30);
    EXPECT_GE(Now() - reached, 0.5f);
    EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(enemy), 1.0f);
}

TEST_F(SlowMotion, StackEdgeCases) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // An entry of no duration goes in the frame it reaches the top and its
    // factor is applied at once (no division by its duration).
    EnemyBrain_fn_PushTimeFactor(enemy, 1.0f, 0.5f);
    EnemyBrain_fn_PushTimeFactor(enemy, 0.0f, 0.3f);
    EnemyBrain_fn_UpdateTimeFactor(enemy);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(enemy), 0.3f);
    EXPECT_EQ(F(EnemyBrain_mf_TimeFactor), 0.3f);
    EXPECT_FALSE(std::isnan(Frame()));

    // A seventh push is refused.
    EnemyBrain_fn_ClearTimeFactor(enemy);
    EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(enemy), 1.0f);
    for (int i = 0; i < 7; ++i) EnemyBrain_fn_PushTimeFactor(enemy, 1.0f + float(i), 0.5f);
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(Duration(5), 6.0f);
    int32_t has = 0;
    EnemyBrain_fn_bHasTimeFactor(enemy, &has);
    EXPECT_EQ(has, 1);

    // Entries outside 0-5 are never written.
    const struct {
        int32_t index;
        bool reported;
    } outside[] = {{6, true}, {-1, true}, {100, true}};
    for (const auto& c : outside) {
        SCOPED_TRACE(c.index);
        Reports().clear();
        const std::vector<float> before{Duration(0), Duration(5), F(EnemyBrain_mf_TimeFactorStart + 4 * 7)};
        EnemyBrain_fn_SetTimeFactorEntry(enemy, c.index, 9.0f, 9.0f);
        EnemyBrain_fn_ShortenTimeFactor(enemy, c.index, 1.0f);
        EXPECT_EQ(Duration(0), before[0]);
        EXPECT_EQ(Duration(5), before[1]);
        EXPECT_EQ(F(EnemyBrain_mf_TimeFactorStart + 4 * 7), before[2]) << "the word past the table";
        EXPECT_EQ(Reported("Array Out of bound"), c.reported);
        EXPECT_EQ(Count(), 6);
    }
}

TEST_F(SlowMotion, ShorteningAnEntry) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        int32_t count, index;
        float duration, ran, amount, want;
    } cases[] = {
        {"the top entry loses the time it ran and the amount", 2, 1, 1.0f, 0.25f, 0.5f, 0.25f},
        {"an entry below loses the amount only", 3, 1, 1.0f, 0.25f, 0.5f, 0.5f},
        {"never below 0", 2, 1, 1.0f, 0.25f, 5.0f, 0.0f},
        {"a held entry keeps its hold", 2, 1, 1e8f, 0.25f, 0.5f, 1e8f},
        {"an index above the count is left", 1, 1, 1.0f, 0.25f, 0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        I(EnemyBrain_mi_TimeSegmentCount) = c.count;
        E<float>(EnemyBrain_mf_TimeFactorDuration_Data, c.index) = c.duration;
        E<float>(EnemyBrain_mf_TimeFactorStart_Data, c.index) = Now() - c.ran;
        EnemyBrain_fn_ShortenTimeFactor(enemy, c.index, c.amount);
        EXPECT_NEAR(Duration(c.index), c.want, 1e-4f);
    }
}

TEST_F(SlowMotion, RemainingTimeAndTheEmptyStack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EnemyBrain_fn_PushTimeFactor(enemy, 1.0f, 0.5f);
    EnemyBrain_fn_PushTimeFactor(enemy, 0.5f, 0.2f);
    RunFrames(6);
    float left = 0.0f;
    EnemyBrain_fn_fGetSlowMotionRemaining(enemy, &left);
    EXPECT_NEAR(left, 1.5f - 0.1f, 1e-4f);
    EXPECT_FALSE(Reported("Remaining time"));
    RunFrames(120);
    EnemyBrain_fn_fGetSlowMotionRemaining(enemy, &left);
    EXPECT_LT(left, 0.0f) << "returned as it is";
    EXPECT_TRUE(Reported("AI Error: Remaining time is lower than 0.0 sec"));

    // An empty stack puts a slowed object back to 1 and ends the hold.
    EnemyBrain_fn_ClearTimeFactor(enemy);
    AI_EvalFunc_OBJTimeFactorSet_C(enemy, 0.5f);
    I(EnemyBrain_mi_ActionBlockHeld) = 1;
    EXPECT_EQ(Frame(), 1.0f);
    EXPECT_EQ(I(EnemyBrain_mi_ActionBlockHeld), 0);
    int32_t has = 1;
    EnemyBrain_fn_bHasTimeFactor(enemy, &has);
    EXPECT_EQ(has, 0);
}

TEST_F(SlowMotion, TheProximityCountdownFreezesAtZero) {
    ASSERT_NO_FATAL_FAILURE(Start());
    F(EnemyBrain_mf_ProximityFactor) = 0.05f;
    int frames = 0;
    while (Count() == 0 && frames < 10) {
        RunFrames(1);
        EnemyBrain_fn_UpdateProximitySlowMotion(enemy);
        ++frames;
    }
    EXPECT_EQ(frames, 3) << "0.05 s";
    EXPECT_EQ(F(EnemyBrain_mf_ProximityFactor), 0.0f);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Duration(1), 1e8f) << "held";
    // Already at 0: nothing more.
    EnemyBrain_fn_ClearTimeFactor(enemy);
    RunFrames(1);
    EnemyBrain_fn_UpdateProximitySlowMotion(enemy);
    EXPECT_EQ(Count(), 0);
}

}  // namespace
