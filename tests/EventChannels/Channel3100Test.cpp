// The channel of base 3100: event 0's stop and checkpoint message, the four
// step watches (her moves at 7 and 10 s, the reminder at 30 s, step 2's
// lines at 5 s and closing at 20 s, step 3's lines only when event 1 began
// it), and the messages it drops.

#include <gtest/gtest.h>

#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/EventChannels/Channel3100.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Combat;
using channeltest::Face;
using channeltest::GoTo;
using channeltest::Order;
using channeltest::VoiceLine;

constexpr int32_t kBank = 310101;

class Channel3100 : public channeltest::CompanionChannelTest {
protected:
    void Build3100(bool companion = true) {
        Build({"EventChannel3100", Channel3100_C_Key_trk_Main, Channel3100_C_Key_trk_Trigger, Channel3100_trk_Start,
               6, true},
              companion);
    }
    int32_t Steps() { return GetInt(channel, "mi_EventSteps"); }
    int32_t State() { return GetInt(channel, "mi_EventState"); }
};

TEST_F(Channel3100, EventZeroStopsHerSendsTheCheckpointMessageAndMovesHerAtSevenAndTenSeconds) {
    ASSERT_NO_FATAL_FAILURE(Build3100());
    // Any scripted object with a box stands for the checkpoint trigger.
    OBJ_tdst_GameObject* checkpoint = Object(Global_C_ObjectKey);
    AI_EvalFunc_MSGBoxEnable_C(checkpoint);
    SetObject(channel, "mo_Checkpoint", checkpoint);
    Frame(350, 3100);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Face(targets[3]), GoTo(targets[0]), Combat(0)}));
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(kBank, 0, 2.0f), Her(kBank, 2, 2.5f), His(kBank, 3, 1.0f)}));
    const AI_Message* m = AI_EvalFunc_MSGTakeLast_C(checkpoint);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->i_Type, Channel3100_C_MsgType_Checkpoint);
    EXPECT_EQ(m->i_Id, 0);
    EXPECT_EQ(m->i_Param, 0);
    EXPECT_EQ(static_cast<OBJ_tdst_GameObject*>(m->pst_Sender), channel);
    EXPECT_EQ(static_cast<OBJ_tdst_GameObject*>(m->pst_Object2), channel);
    EXPECT_EQ(Steps(), 1 << 0);
    Wait(6.8);
    EXPECT_TRUE(TakeOrders().empty());
    Wait(0.4);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[3]), Combat(0)}));
    Wait(3.0);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Face(targets[2]), GoTo(targets[1])}));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(State(), 0x3);
    Wait(5.0);
    EXPECT_TRUE(TakeOrders().empty());
    // Played: the hero's line of the other bank, every time.
    Frame(352, 3100);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(310201, 0, 1.0f)}));
}

TEST_F(Channel3100, EventOnesReminderAtThirtySecondsStartsStepTwoWhichClosesTwentySecondsLater) {
    ASSERT_NO_FATAL_FAILURE(Build3100());
    Frame(350, 3101);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(kBank, 4, 3.0f), His(kBank, 5, 1.0f)}));
    EXPECT_EQ(Steps(), (1 << 1) | (1 << 3));
    RunFrames(1);
    EXPECT_EQ(Steps(), (1 << 1) | (1 << 3)) << "step 3 waits while mi_Started is 0";
    Wait(29.7);
    EXPECT_TRUE(TakeLines().empty());
    Wait(0.5);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(kBank, 10, 0.1f), His(kBank, 11, 1.0f)}));
    EXPECT_EQ(Steps(), (1 << 2) | (1 << 3));
    Wait(5.2);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(kBank, 12, 2.0f), His(kBank, 13, 0.1f), Her(kBank, 14, 0.1f)}));
    Wait(14.2);
    EXPECT_TRUE(TakeOrders().empty());
    Wait(0.8);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[2])}));
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(kBank, 15, 5.0f), His(kBank, 16, 3.0f)}));
    EXPECT_EQ(Steps(), 1 << 3);
}

TEST_F(Channel3100, EventTwoStartsStepTwoFirstAndTheReminderDoesNotRestartIt) {
    ASSERT_NO_FATAL_FAILURE(Build3100());
    Frame(350, 3101);
    Wait(10.0);
    Frame(350, 3102);  // step 2 now; step 1 ended without its reminder
    EXPECT_EQ(Steps() & ((1 << 1) | (1 << 2)), 1 << 2);
    TakeLines();
    Wait(19.7);
    EXPECT_TRUE(TakeOrders().empty());
    Wait(0.5);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[2])}));
    Wait(15.0);
    std::vector<VoiceLine> lines = TakeLines();
    for (const VoiceLine& l : lines) EXPECT_NE(l.line, 10) << "no reminder after event 2";
    EXPECT_EQ(Steps(), 1 << 3);
}

TEST_F(Channel3100, StepThreeSpeaksOnlyWhenEventOneBeganItAfterEventThreeSetStarted) {
    ASSERT_NO_FATAL_FAILURE(Build3100());
    // Event 3 alone: its bit is set, and cleared silently on the next frame
    // because its ever bit is set by then.
    Frame(350, 3103);
    EXPECT_EQ(GetInt(channel, "mi_Started"), 1);
    RunFrames(1);
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(TakeLines().empty());
    // With event 3's ever bit cleared (as a fresh start with mi_Started
    // kept), event 1 sets step 3 and its three lines come.
    SetInt(channel, "mi_EventEverEnabled", 0);
    Frame(350, 3101);  // the steps run in the frame of the message
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(kBank, 4, 3.0f), His(kBank, 5, 1.0f), Her(kBank, 6, 0.1f),
                                                   His(kBank, 8, 0.1f), Her(kBank, 9, 0.1f)}));
    EXPECT_EQ(Steps(), 1 << 1);
    EXPECT_EQ(State() & (1 << 5), 1 << 5);
}

TEST_F(Channel3100, DroppedMessagesAndNoCompanion) {
    ASSERT_NO_FATAL_FAILURE(Build3100(false));
    Frame(352, 3102);
    Frame(352, 3101);
    Frame(350, 3106);
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 1 << 1) << "352 takes events 0 and 1";
    Frame(350, 3100);
    Frame(350, 3101);
    EXPECT_TRUE(TakeOrders().empty());
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_EQ(Steps(), 0) << "events 0 and 1 need her";
    Frame(350, 3102);
    EXPECT_EQ(Steps(), 1 << 2) << "event 2 does not";
    Wait(21.0);
    EXPECT_EQ(Steps(), 1 << 2) << "the steps need her";
}

}  // namespace
