// The antagonist's timed effects: each sequence by its starter, their
// lengths, the drone's call to fight one frame after the materialising
// peak, the dead drone's fade and hiding, and the sequences that lack a
// drone.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Enemies/OskarnFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using oskarntest::OskarnTest;

struct Seq {
    int number;
    void (*start)(OBJ_tdst_GameObject*);
    const char* enable;
    const char* phase;
};
const Seq kSeqs[] = {
    {1, Oskarn_fn_StartEffect1, "mb_Effect1", "mi_Effect1Phase"},
    {2, Oskarn_fn_StartEffect2, "mb_Effect2", "mi_Effect2Phase"},
    {3, Oskarn_fn_StartEffect3, "mb_Effect3", "mi_Effect3Phase"},
    {4, Oskarn_fn_StartEffect4, "mb_Effect4", "mi_Effect4Phase"},
    {5, Oskarn_fn_StartEffect5, "mb_Effect5", "mi_Effect5Phase"},
    {6, Oskarn_fn_StartEffect6, "mb_Effect6", "mi_Effect6Phase"},
    {7, Oskarn_fn_StartEffect7, "mb_Effect7", "mi_Effect7Phase"},
    {9, Oskarn_fn_StartEffect9, "mb_Effect9", "mi_Effect9Phase"},
    {10, Oskarn_fn_StartEffect10, "mb_Effect10", "mi_Effect10Phase"},
    {11, Oskarn_fn_StartEffect11, "mb_Effect11", "mi_Effect11Phase"},
    {12, Oskarn_fn_StartEffect12, "mb_Effect12", "mi_Effect12Phase"},
};

class OskarnEffects : public OskarnTest {
protected:
    void SetUp() override {
        OskarnTest::SetUp();
        Build();
        layer_ends = false;
    }
    // Frames until the sequence's flag drops (-1: not within the limit).
    int RunOut(const Seq& s, int limit = 600) {
        return RunUntil([&] { return GetInt(oskarn, s.enable) == 0; }, limit);
    }
    OBJ_tdst_GameObject* Spawn() {
        Send(2, 1, 4);
        RunFrames(1);
        return GetObject(oskarn, "mo_Drone");
    }
};

TEST_F(OskarnEffects, EachSequenceRunsOnceFromItsStarterAndDropsItsFlag) {
    // Frames from the start to the dropped flag, at 60 frames a second.
    struct Case {
        int number;
        int least, most;
    };
    const Case cases[] = {
        // Sequence 1 over a bone span of 0: up, the flash, 0.4 s, back down.
        {1, 26, 30},
        // Up over 1.5 s, the peak, the call, down over 1.5 s.
        {2, 183, 188},
        {3, 3, 3},
        {4, 2, 2},
        {5, 2, 2},
        // The fade over one second, then the drone is hidden.
        {6, 62, 65},
        {7, 2, 2},
        {9, 2, 2},
        {10, 2, 2},
        {11, 2, 2},
        // 0.2 s up, 0.1 s held, 0.1 s down.
        {12, 25, 28},
    };
    for (const Case& c : cases) {
        const Seq& s = *std::find_if(std::begin(kSeqs), std::end(kSeqs), [&](const Seq& q) { return q.number == c.number; });
        SCOPED_TRACE(c.number);
        s.start(oskarn);
        EXPECT_EQ(GetInt(oskarn, s.enable), 1);
        EXPECT_EQ(GetInt(oskarn, s.phase), 0);
        const int frames = RunOut(s);
        EXPECT_GE(frames, c.least);
        EXPECT_LE(frames, c.most);
        EXPECT_EQ(GetInt(oskarn, s.phase), 100);
        for (const Seq& other : kSeqs) {
            if (other.number == c.number) continue;
            EXPECT_EQ(GetInt(oskarn, other.enable), 0) << "sequence " << other.number;
        }
    }
}

TEST_F(OskarnEffects, TheDroneIsToldToFightOneFrameAfterThePeak) {
    OBJ_tdst_GameObject* drone = Spawn();
    ASSERT_NE(drone, nullptr);
    while (AI_EvalFunc_MSGCount_C(drone) > 0) {
        AI_Message m{};
        AI_TakeNewestMessage(drone, &m);
    }
    Send(2, 1, 5);
    RunFrames(1);
    // The drone stands at the spawn point and the partner keeps it.
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(drone, &at);
    EXPECT_FLOAT_EQ(at.x, 4.0f);
    EXPECT_FLOAT_EQ(at.y, 4.0f);
    EXPECT_EQ(uint32_t(GetInt(partner, "mi_Activity")), plat::ToEngineAddress(drone));
    const int peak = RunUntil([&] { return GetInt(oskarn, "mi_Effect2Phase") == 3; }, 200);
    ASSERT_GE(peak, 85);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(drone), 0) << "not at the peak";
    RunFrames(1);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(drone), 1);
    AI_Message m{};
    AI_TakeNewestMessage(drone, &m);
    EXPECT_EQ(m.i_Type, 110);
    EXPECT_EQ(m.pst_Sender.get(), oskarn);
    ASSERT_GE(RunOut(kSeqs[1]), 85);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(drone), 0) << "once";
}

TEST_F(OskarnEffects, TheDeadDroneFadesAndIsHiddenAndForgotten) {
    OBJ_tdst_GameObject* drone = Spawn();
    ASSERT_NE(drone, nullptr);
    SetInt(partner, "mi_Activity", int32_t(plat::ToEngineAddress(drone)));
    Oskarn_fn_NotifyDroneKilled(oskarn, drone);
    EXPECT_EQ(GetInt(oskarn, "mb_DroneKilled"), 1);
    EXPECT_EQ(GetInt(partner, "mi_Activity"), 0) << "the partner forgets it";
    EXPECT_EQ(GetInt(oskarn, "mb_Effect6"), 1);
    RunFrames(30);
    EXPECT_EQ(AI_EvalFunc_OBJStatusFlagsGet_C(drone) & 0x200000u, 0u) << "still fading";
    EXPECT_EQ(GetObject(oskarn, "mo_Drone"), drone);
    ASSERT_GE(RunOut(kSeqs[5]), 0);
    EXPECT_NE(AI_EvalFunc_OBJStatusFlagsGet_C(drone) & 0x200000u, 0u);
    EXPECT_EQ(GetReference(oskarn, "mo_Drone"), 0u);
}

TEST_F(OskarnEffects, WithoutADroneTheDroneSequencesRunOnNothing) {
    SetObject(oskarn, "mo_Drone", nullptr);
    for (const int number : {2, 6, 7, 12}) {
        SCOPED_TRACE(number);
        const Seq& s = *std::find_if(std::begin(kSeqs), std::end(kSeqs), [&](const Seq& q) { return q.number == number; });
        s.start(oskarn);
        EXPECT_GE(RunOut(s), 0);
    }
    // A drone destroyed after the start is skipped too.
    OBJ_tdst_GameObject* drone = Spawn();
    ASSERT_NE(drone, nullptr);
    Oskarn_fn_StartEffect2(oskarn);
    RunFrames(10);
    AI_EvalFunc_OBJDestroy_C(drone);
    EXPECT_GE(RunOut(kSeqs[1]), 0);
}

TEST_F(OskarnEffects, StartingAgainRestartsAtPhaseZero) {
    Oskarn_fn_StartEffect12(oskarn);
    RunFrames(8);
    ASSERT_GT(GetInt(oskarn, "mi_Effect12Phase"), 0);
    Oskarn_fn_StartEffect12(oskarn);
    EXPECT_EQ(GetInt(oskarn, "mi_Effect12Phase"), 0);
    EXPECT_GE(RunOut(kSeqs[10]), 20) << "the whole sequence again";
}

TEST_F(OskarnEffects, TheSparkOfADeflectedBlowAndTheGlowOfTheStates) {
    // A blow while he is inactive starts sequence 11; the stance flags start
    // the glows' sequences (9 shows them, 10 hides them).
    Blow();
    RunFrames(1);
    EXPECT_EQ(GetInt(oskarn, "mi_Effect11Phase"), 100);
    Oskarn_fn_SetStateFlagsA(oskarn);
    EXPECT_EQ(GetInt(oskarn, "mb_Effect10"), 1);
    EXPECT_EQ(GetInt(oskarn, "mb_Exposed"), 1);
    EXPECT_EQ(GetInt(oskarn, "mb_Guarded"), 0);
    Oskarn_fn_SetStateFlagsB(oskarn);
    EXPECT_EQ(GetInt(oskarn, "mb_Effect9"), 1);
    EXPECT_EQ(GetInt(oskarn, "mb_Exposed"), 0);
    EXPECT_EQ(GetInt(oskarn, "mb_Guarded"), 1);
}

}  // namespace
