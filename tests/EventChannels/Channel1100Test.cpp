// The channel of base 1100: event 0's hand-over to target 1 and what stops
// it, event 1 after the play of event 0, event 11's three-line watch with
// the narrator's line already said, event 3's lines by talk stage, and the
// play range.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/EventChannels/Channel1100.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Combat;
using channeltest::GoTo;
using channeltest::Order;
using channeltest::VoiceLine;

// Adds a hero of its own layout to the shared companion setup; the tests then work through
// messages, the channel's masks and the game state words.
class Channel1100 : public channeltest::CompanionChannelTest {
protected:
    void Build1100() {
        Channel c{"EventChannel1100", Channel1100_C_Key_trk_Main, Channel1100_C_Key_trk_Trigger, Channel1100_trk_Start,
                  8, true};
        c.hero_layout = "Tarvo";
        Build(c);
    }
    uint32_t Word(const char* name) { return static_cast<uint32_t>(GetInt(channel, name)); }
    // An expected line whose speaker is the camera object, which is how the narrator's lines
    // appear in the log.
    VoiceLine Cam(int32_t bank, int32_t line, float delay) {
        return {Object(EventChannel_C_Key_Camera), bank, line, 0, delay};
    }
};

TEST_F(Channel1100, StartPublishesThree) {
    ASSERT_NO_FATAL_FAILURE(Build1100());
    // No message has been sent yet, so the number must have been written while the channel was
    // built and started.
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), Channel1100_C_ChannelNumber);
}

TEST_F(Channel1100, EventZeroHandsHerOnToTargetOneUnlessEventOneOrTwoCameFirst) {
    ASSERT_NO_FATAL_FAILURE(Build1100());
    // GoTo(nullptr) holds the place of target 1, which is filled in for each case further down. An
    // empty list means that the watch must order nothing more.
    const struct {
        int32_t before;  // a message after the enable of 0, or 0 for none
        std::vector<Order> later;
    } cases[] = {
        {0, {ClearOrders(), GoTo(nullptr), Combat(0)}},
        {1101, {}},
        {1102, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // All the masks are cleared, so each case sees event 0 as enabled for the first time.
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_EventSteps",
                              "mi_EventArmed"})
            SetInt(channel, w, 0);
        Frame(350, 1100);
        EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[0]), Combat(0)}));
        if (c.before) Frame(350, c.before);
        // Drops whatever the message in between ordered, leaving only the watch's own orders for
        // the comparison after the wait.
        TakeOrders();
        Wait(1.0);
        std::vector<Order> later = c.later;
        // Index 1 is the GoTo entry, as ClearOrders comes first; the copy is needed because the
        // table is const.
        if (!later.empty()) later[1].target = targets[1];
        EXPECT_EQ(TakeOrders(), later);
        // Event 2 ends the watch at once; event 1 leaves it waiting.
        EXPECT_EQ(Word("mi_EventArmed"), c.before == 1101 ? 1u : 0u);
    }
}

TEST_F(Channel1100, AfterThePlayOfEventZeroEventOneOrdersNothingAndItsDisableArmsNothing) {
    ASSERT_NO_FATAL_FAILURE(Build1100());
    // Here event 0 is played first, which must silence both the enable (350) and the disable (351)
    // of event 1.
    Frame(352, 1100);
    Frame(350, 1101);
    Frame(351, 1101);
    EXPECT_TRUE(TakeOrders().empty());
    EXPECT_EQ(Word("mi_EventArmed"), 0u);
    // Before it: back to target 0, and 5 s after the disable on to target 1.
    SetInt(channel, "mi_EventPlayed", 0);
    // Only the played mask was cleared, so the different outcome from here on hangs on that mask
    // alone.
    Frame(350, 1101);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[0]), Combat(0)}));
    Frame(351, 1101);
    // 4.9 s and then 0.2 s more bracket the five-second delay from both sides.
    Wait(4.9);
    EXPECT_TRUE(TakeOrders().empty());
    Wait(0.2);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[1])}));
}

TEST_F(Channel1100, EventElevensWatchWithTheNarratorsLineSaidWaitsForThirtyThreeSeconds) {
    ASSERT_NO_FATAL_FAILURE(Build1100());
    Global_fn_SetStateBit(Object(Global_C_ObjectKey), 10, 1);
    Frame(350, 1111);
    Wait(32.8);
    EXPECT_TRUE(TakeLines().empty());
    // 32.8 + 0.4 = 33.2 s, so the line has to fall in a window around 33 s.
    Wait(0.4);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(110203, 1, 1.0f)}));
    // The last line follows about eight seconds later: still silent at 40.8 s in all, said by 41.1
    // s, after which the watch disarms itself.
    Wait(7.6);
    EXPECT_TRUE(TakeLines().empty());
    Wait(0.3);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(110203, 2, 1.0f)}));
    EXPECT_EQ(Word("mi_EventArmed"), 0u);
    // A first pass says the narrator's line at once, once per game.
    SetInt(channel, "mi_EventEverEnabled", 0);
    // The steps are cleared along with the ever-enabled mask, so the second pass does not resume
    // where the first one ended.
    SetInt(channel, "mi_EventSteps", 0);
    Global_fn_SetStateBit(Object(Global_C_ObjectKey), 10, 0);
    Frame(350, 1111);
    RunFrames(1);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Cam(110203, 0, 1.0f)}));
}

TEST_F(Channel1100, EventThreesPlaySpeaksByTalkStageAndGate) {
    ASSERT_NO_FATAL_FAILURE(Build1100());
    const struct {
        int32_t gate, stage;
        int32_t line;  // -1: none
        int32_t next;
    } cases[] = {
        {-1, 0, 8, 1}, {-1, 1, 9, 2}, {-1, 2, -1, 2}, {-1, 3, -1, 3},
        {0, 0, -1, 0}, {0, 1, 9, 2},  {0, 2, -1, 2},  {5, 1, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.gate) + " " + std::to_string(c.stage));
        SetGameStateWord(EventChannel_GameState_mi_StageGate, c.gate);
        SetGameStateWord(EventChannel_GameState_mi_TalkStage, c.stage);
        // The played mask is not reset between rows, so a repeated play must still run its
        // procedure.
        Frame(352, 1103);
        EXPECT_EQ(TakeLines(), c.line < 0 ? std::vector<VoiceLine>{} : std::vector<VoiceLine>{His(110101, c.line, 0.1f)});
        EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_TalkStage), c.next);
    }
}

TEST_F(Channel1100, PlaysBeyondEventFourAreDropped) {
    ASSERT_NO_FATAL_FAILURE(Build1100());
    // These are events 5, 6 and 12. None may leave a bit, while event 4 just below must set 1 << 4
    // and speak.
    for (int32_t param : {1105, 1106, 1112}) Frame(352, param);
    EXPECT_EQ(Word("mi_EventPlayed"), 0u);
    Frame(352, 1104);
    EXPECT_EQ(Word("mi_EventPlayed"), 1u << 4);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(450101, 1, 0.1f)}));
}

}  // namespace
