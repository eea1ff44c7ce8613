// Rewind-recorder script functions: the states each one moves the recorder
// between, the recorded ratio, spending time, the speed, the players, and
// the extended flags 2 test.
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "PCShell/PCtimer.h"
#include "ScriptLibrary/LibraryFixture.h"

namespace vcrtest {
namespace {

using Mgr = EventTrackPlayerManager;

// Each test gets a manager created afresh and a clock set to 1000000, because both are globals
// that one test could otherwise hand on to the next.
class RecorderFunctions : public libtest::LibraryTest {
protected:
    // Destroy comes before Create so that players, state and stored time of an earlier manager do
    // not carry over. The clock values are saved before the fixed time overwrites them.
    void SetUp() override {
        libtest::LibraryTest::SetUp();
        Mgr::Destroy();
        Mgr::Create();
        saved_now_ = TIM_gull_CurrentTime;
        saved_delta_ = TIM_gull_FrameDelta;
        TIM_gull_CurrentTime = 1000000;
    }
    void TearDown() override {
        Mgr::Destroy();
        RUXA_gb_PlayGate = 1;  // a rewind the test left closes it
        TIM_gull_CurrentTime = saved_now_;
        TIM_gull_FrameDelta = saved_delta_;
        libtest::LibraryTest::TearDown();
    }
    static Mgr& R() { return *EventTrackPlayerManager_gpst; }
    // The object needs its extended block, since the recorder flags live there. They are set
    // before AddObject, which gives the object its player.
    OBJ_tdst_GameObject* Tracked() {
        OBJ_tdst_GameObject* o = Make(objtest::kBase | objtest::kExt);
        o->pst_Extended->uw_RecorderFlags = 0x100;
        Mgr::AddObject(o);
        return o;
    }
    // Clock and frame delta move by the same dt ahead of Update, so the manager sees a consistent
    // frame. Times are in microseconds: 50 frames of 20000 make one second.
    void Record(int frames, uint64_t dt = 20000) {
        for (int i = 0; i < frames; ++i) {
            TIM_gull_CurrentTime += dt;
            TIM_gull_FrameDelta = dt;
            Mgr::Update();
        }
    }
    void Call(int id) { Run(object, "func " + std::to_string(id) + "\n"); }
    int32_t Ask(int id) { return RunInt("func " + std::to_string(id) + "\n"); }
    // The function leaves a float on the value stack, so it is read from there and not through
    // Ask, which returns an integer.
    float Ratio() {
        Call(15757);
        return objtest::TopFloat();
    }

    uint64_t saved_now_ = 0, saved_delta_ = 0;
};

TEST_F(RecorderFunctions, WithoutPlayersTheRecorderStaysIdle) {
    for (int id : {15786, 15787, 15788, 15751}) {
        SCOPED_TRACE(id);
        // State 1 is forced first, so that finding 0 afterwards proves the call itself put the
        // recorder back to idle.
        R().ul_State = 1;
        Call(id);
        EXPECT_EQ(R().ul_State, 0u);
    }
    EXPECT_EQ(AI_EvalFunc_VCRHoldStart_C(), 0);
    // Nothing to rewind: the start does nothing.
    Call(15750);
    EXPECT_EQ(Ask(15753), 0);
}

TEST_F(RecorderFunctions, StatesThroughARecordingAndARewind) {
    Tracked();
    Call(15786);
    EXPECT_EQ(Ask(15793), 1);
    Record(50);
    // Hold, resume, rewind, last phase, stop.
    Call(15787);
    EXPECT_EQ(R().ul_State, 6u);
    EXPECT_EQ(Ask(15793), 0);
    Call(15788);
    EXPECT_EQ(R().ul_State, 1u);
    Record(5);
    Call(15750);
    EXPECT_EQ(R().ul_State, 3u);
    EXPECT_EQ(Ask(15753), 1);
    EXPECT_EQ(Ask(15794), 1);
    EXPECT_EQ(Ask(15795), 0);
    Call(15752);
    EXPECT_EQ(R().ul_State, 4u);
    // The phase step acts in state 3 only.
    for (uint32_t state : {4u, 5u, 1u}) {
        R().ul_State = state;
        Call(15752);
        EXPECT_EQ(R().ul_State, state);
    }
    // State 5 is set by hand. It still counts as rewinding for 15753 and 15794, and unlike state 3
    // it also makes 15795 answer 1.
    R().ul_State = 5;
    EXPECT_EQ(Ask(15753), 1);
    EXPECT_EQ(Ask(15794), 1);
    EXPECT_EQ(Ask(15795), 1);
    Call(15785);
    EXPECT_EQ(R().ul_State, 0u);
    EXPECT_EQ(R().ull_HoldTime, TIM_gull_CurrentTime);
    EXPECT_EQ(Ask(15753), 0);
}

TEST_F(RecorderFunctions, RecordedRatioAndSpending) {
    Tracked();
    Call(15786);
    Record(100);
    // Two seconds are already recorded here, so a ratio of 0 shows that 15790 discards them. It
    // also restarts the samples at 1 and puts the last ring time 1000 ahead of the clock.
    Call(15790);
    EXPECT_FLOAT_EQ(Ratio(), 0.0f);
    EXPECT_EQ(R().ul_SampleNow, 1u);
    EXPECT_EQ(R().ull_LastRingTime, TIM_gull_CurrentTime + 1000);
    // Ten seconds of recording fill it, never past full.
    Record(500);
    EXPECT_FLOAT_EQ(Ratio(), 1.0f);
    Run(object, Int(2) + "func 15791\n");  // an int becomes seconds
    // Full is nine seconds: ten recorded seconds are capped to nine, and spending two leaves 7/9.
    EXPECT_NEAR(Ratio(), 7.0f / 9.0f, 1e-5f);
    Run(object, Float(30.0f) + "func 15791\n");
    EXPECT_FLOAT_EQ(Ratio(), 0.0f);
    // Spending 30 seconds with seven left stops at zero. The stored time is signed, so a missing
    // clamp would show as a negative value.
    EXPECT_EQ(R().ll_StoredTime, 0);
}

TEST_F(RecorderFunctions, SpeedAndPlayers) {
    Run(object, Float(2.0f) + "func 15756\n");
    Call(15755);
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 2.0f);
    OBJ_tdst_GameObject* o = Tracked();
    ASSERT_NE(Mgr::FindPlayer(o), nullptr);
    // These calls run on the tracked object because they act on the player of whichever object
    // runs the script.
    Run(o, "func 15754\n");
    EXPECT_EQ(Mgr::FindPlayer(o)->ul_SampleNow, 1u);
    Run(o, "func 15792\n");
    EXPECT_EQ(Mgr::FindPlayer(o), nullptr);
}

TEST_F(RecorderFunctions, ExtendedFlags2Test) {
    OBJ_tdst_GameObject* ext = Make(objtest::kBase | objtest::kExt);
    ext->pst_Extended->uw_RecorderFlags = 0x0104;
    OBJ_tdst_GameObject* bare = Make(objtest::kBase);
    struct Case {
        OBJ_tdst_GameObject* o;
        int32_t mask;
        int32_t expected;
    };
    // The answer is 1 when the object has every bit of the mask: 0x0104 against 0x0105 lacks bit 0
    // and gives 0. An empty mask passes even without an extended block.
    for (const Case& c : {Case{ext, 0x0104, 1}, Case{ext, 0x0105, 0}, Case{ext, 0, 1}, Case{bare, 0, 1},
                          Case{bare, 0x4, 0}}) {
        Run(c.o, Int(c.mask) + "func 15789\n");
        EXPECT_EQ(objtest::TopInt(), c.expected) << c.mask;
    }
    // The direct call returns the bits in common instead of a yes or no: 0x0104 & 0x0005 is 4.
    // Without an extended block it gives 0.
    EXPECT_EQ(AI_EvalFunc_OBJExtFlags2Get_C(ext, 0x0005), 4);
    EXPECT_EQ(AI_EvalFunc_OBJExtFlags2Get_C(bare, 0x0005), 0);
}

}  // namespace
}  // namespace vcrtest
