// The channel of base 7400: the companion sent on and her two reminders
// 30 s apart, their end by event 5, her answers to the hero's action, the
// count kept through a save, and the messages it drops.

#include <gtest/gtest.h>

#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/EventChannels/Channel7400.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Follow;
using channeltest::GoTo;
using channeltest::Order;
using channeltest::VoiceLine;

// The first argument of every line expected from this channel; the other two tell the lines apart.
constexpr int32_t kBank = 740101;

// Holds the one scenario two tests share: a watch started by event 2 and ended early in different
// ways. The watch lives in steps bit 2, its start in mf_EventTimeA and the number of reminders in
// mf_ReminderCount.
class Channel7400 : public channeltest::CompanionChannelTest {
protected:
    // The last value the other channels pass as true is left to its default here.
    void Build7400(bool companion = true) {
        Build({"EventChannel7400", Channel7400_C_Key_trk_Main, Channel7400_C_Key_trk_Trigger, Channel7400_trk_Start,
               1},
              companion);
    }
    // Event 2 sent her on; 10 s later `end` ends the watch: no reminder comes.
    template <class F>
    void EndWatchAfter10s(F end) {
        Frame(350, 7402);
        Wait(10.0);
        // The caller's way of ending the watch runs 10 s in, 20 s before the first reminder. The
        // frame after it lets the channel notice a word that was merely written, as in the state
        // bit test.
        end();
        RunFrames(1);
        EXPECT_EQ(GetInt(channel, "mi_EventSteps"), 0);
        TakeLines();
        // Reaches 60 s after the start, well beyond the first 30 s, so a watch still running would
        // have spoken.
        Wait(50.0);
        EXPECT_TRUE(TakeLines().empty());
        // Still 0: the reminder was not counted silently either.
        EXPECT_FLOAT_EQ(GetFloat(channel, "mf_ReminderCount"), 0.0f);
    }
};

TEST_F(Channel7400, SentToThePlaceSheRemindsTwiceThirtySecondsApartThenKeepsSilent) {
    ASSERT_NO_FATAL_FAILURE(Build7400());
    Frame(350, 7402);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[0])}));
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(kBank, 2, 3.0f)}));
    EXPECT_EQ(GetInt(channel, "mi_EventSteps"), 1 << 2);
    // 29.8 s stays under the 30 s, and 0.4 s more makes 30.2 s.
    Wait(29.8);
    EXPECT_TRUE(TakeLines().empty()) << "before 30 s";
    Wait(0.4);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(kBank, 3, 0.1f)}));
    EXPECT_FLOAT_EQ(GetFloat(channel, "mf_ReminderCount"), 1.0f);
    // The first reminder came at about 30 s. This wait reaches 59.8 s and the next 60.2 s, on
    // either side of the second one at about 60 s.
    Wait(29.6);
    EXPECT_TRUE(TakeLines().empty()) << "the second waits 30 s after the first";
    Wait(0.4);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(kBank, 3, 0.1f)}));
    // Over two more periods of 30 s, so a third reminder would show.
    Wait(65.0);
    EXPECT_TRUE(TakeLines().empty()) << "two reminders at most";
    EXPECT_FLOAT_EQ(GetFloat(channel, "mf_ReminderCount"), 2.0f);
    // The watch runs on, silent, until event 5 ends it.
    EXPECT_EQ(GetInt(channel, "mi_EventSteps"), 1 << 2);
    Frame(350, 7405);
    EXPECT_EQ(GetInt(channel, "mi_EventSteps"), 0);
    EXPECT_TRUE(TakeOrders().empty());
}

TEST_F(Channel7400, EventFiveBeforeTheFirstReminderSilencesIt) {
    ASSERT_NO_FATAL_FAILURE(Build7400());
    ASSERT_NO_FATAL_FAILURE(EndWatchAfter10s([this] { Frame(350, 7405); }));
}

TEST_F(Channel7400, StateBitOneEndsTheWatchToo) {
    ASSERT_NO_FATAL_FAILURE(Build7400());
    ASSERT_NO_FATAL_FAILURE(EndWatchAfter10s([this] { SetInt(channel, "mi_EventState", 1 << 1); }));
}

TEST_F(Channel7400, TheHerosActionDecidesEventsThreeAndFourOnEveryEnable) {
    ASSERT_NO_FATAL_FAILURE(Build7400());
    // Event 3 is answered for action 59 only, event 4 for 59, 159 and 162. Actions 58 and 160 sit
    // next to accepted numbers to catch a range test in place of exact ones. Repeated rows show
    // that the answer comes on each enable and not just the first.
    const struct {
        int32_t action, param;
        bool speaks;
    } rows[] = {
        {59, 7403, true},   {59, 7403, true},   {162, 7403, false}, {159, 7403, false}, {58, 7403, false},
        {59, 7404, true},   {162, 7404, true},  {159, 7404, true},  {162, 7404, true},  {160, 7404, false},
        {0, 7404, false},
    };
    for (const auto& r : rows) {
        ASSERT_GE(AI_EvalFunc_ACTActionSet_C(hero, r.action), 0);
        // Reads the action back: if it had not taken, the silent rows would pass for the wrong
        // reason.
        ASSERT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), r.action);
        Frame(350, r.param);
        const std::vector<VoiceLine> expected =
            r.speaks ? std::vector<VoiceLine>{Her(kBank, 4, 0.5f)} : std::vector<VoiceLine>{};
        EXPECT_EQ(TakeLines(), expected) << "action " << r.action << " event " << r.param - 7400;
    }
    EXPECT_TRUE(TakeOrders().empty());
    // Disabling either says nothing.
    AI_EvalFunc_ACTActionSet_C(hero, 59);
    Frame(351, 7403);
    Frame(351, 7404);
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(Channel7400, FollowOrdersLinesAndDroppedMessages) {
    ASSERT_NO_FATAL_FAILURE(Build7400());
    // The rows share one channel, so a repeated enable finds its bit already set. Event 0's play
    // speaks each time, with no once-only guard. 7406 lies above the events taken, 7399 and -1
    // below the base, and none of the three may set a bit.
    const struct {
        int32_t id, param;
        std::vector<Order> orders;
        std::vector<VoiceLine> lines;
    } rows[] = {
        {350, 7400, {ClearOrders(), Follow()}, {}},
        {350, 7400, {}, {}},  // not the first enable
        {352, 7400, {}, {Her(kBank, 0, 0.1f)}},
        {352, 7400, {}, {Her(kBank, 0, 0.1f)}},
        {350, 7401, {ClearOrders(), Follow()}, {His(kBank, 1, 0.1f)}},
        {351, 7401, {}, {}},
        {350, 7401, {}, {}},
        {352, 7401, {}, {}},  // 352 takes event 0 only
        {352, 7402, {}, {}},
        {350, 7406, {}, {}},
        {350, -1, {}, {}},
        {350, 7399, {}, {}},
    };
    for (const auto& r : rows) {
        Frame(r.id, r.param);
        EXPECT_EQ(TakeOrders(), r.orders) << r.id << " " << r.param;
        EXPECT_EQ(TakeLines(), r.lines) << r.id << " " << r.param;
    }
    // Only event 0 has a played bit, although 7401 and 7402 were sent with 352 too.
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 1);
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 0x3);
    // Event 1 was disabled and enabled again, so its bit is back in the enabled word as well.
    EXPECT_EQ(GetInt(channel, "mi_EventEnabled"), 0x3);
}

TEST_F(Channel7400, ASaveKeepsTheCountAsItIsAndTheWatchTimeByTheClock) {
    ASSERT_NO_FATAL_FAILURE(Build7400());
    // Any nonzero value would do; it only has to come through the save unchanged.
    SetInt(channel, "mi_SavedWord", 0x5A);
    Frame(350, 7402);
    Wait(31.0);  // one reminder said
    TakeLines();
    Frame(352, 7400);
    TakeLines();
    TakeOrders();
    // The time since the watch last restarted, which is the first reminder and not event 2. It is
    // therefore about 1 s, not 31 s.
    const float since = float(Seconds()) - GetFloat(channel, "mf_EventTimeA");
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(channeltest::kChannelOwner, &entry), 1);
    // This channel orders its entry in its own way: value 0 is the ever-enabled word, value 1 the
    // steps, value 2 the saved word and value 3 the played word.
    EXPECT_EQ(AI_FACTValueGet(entry, 0), 1 << 2);
    EXPECT_EQ(AI_FACTValueGet(entry, 1), 1 << 2);
    EXPECT_EQ(AI_FACTValueGet(entry, 2), 0x5A);
    EXPECT_EQ(AI_FACTValueGet(entry, 3), 1);
    EXPECT_EQ(AI_FACTValueGet(entry, 4), 0);
    EXPECT_FLOAT_EQ(AI_FACTFloatGet(entry, 6), 1.0f) << "the count, not a time";
    // A new start from the data's values, 20 s later.
    for (const char* name : {"mi_EventEverEnabled", "mi_EventSteps", "mi_SavedWord", "mi_EventPlayed"})
        SetInt(channel, name, 0);
    SetFloat(channel, "mf_ReminderCount", 0.0f);
    SetFloat(channel, "mf_EventTimeA", 0.0f);
    // These 20 s pass between save and start and must not count towards the reminder.
    Wait(20.0);
    RunAs(channel, Channel7400_trk_Start);
    EXPECT_EQ(GetInt(channel, "mi_EventSteps"), 1 << 2);
    EXPECT_EQ(GetInt(channel, "mi_SavedWord"), 0x5A);
    EXPECT_FLOAT_EQ(GetFloat(channel, "mf_ReminderCount"), 1.0f);
    // Start moves the stored time forward so that the same time has elapsed as at the save.
    EXPECT_NEAR(float(Seconds()) - GetFloat(channel, "mf_EventTimeA"), since, 0.05f);
    // The second reminder comes 30 s after the first, measured across the
    // reload, and no third.
    Wait(30.0 - since - 0.3);
    EXPECT_TRUE(TakeLines().empty());
    Wait(0.6);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(kBank, 3, 0.1f)}));
    Wait(40.0);
    EXPECT_TRUE(TakeLines().empty());
    // The first enable of event 2 is not repeated.
    Frame(350, 7402);
    EXPECT_TRUE(TakeOrders().empty());
}

TEST_F(Channel7400, WithoutTheCompanionOrdersAndHerLinesAreLeftOutTheWatchStillRuns) {
    ASSERT_NO_FATAL_FAILURE(Build7400(false));
    Frame(350, 7401);
    Frame(350, 7402);
    EXPECT_TRUE(TakeOrders().empty());
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(kBank, 1, 0.1f)}));
    EXPECT_EQ(GetInt(channel, "mi_EventSteps"), 1 << 2);
    Wait(30.5);
    EXPECT_TRUE(TakeLines().empty());
    // The count rises although her line could not be said, so the watch does not depend on her
    // being there.
    EXPECT_FLOAT_EQ(GetFloat(channel, "mf_ReminderCount"), 1.0f);
}

TEST_F(Channel7400, TheEndMakesHerForgetTheTarget) {
    ASSERT_NO_FATAL_FAILURE(Build7400());
    EXPECT_EQ(GetObject(channel, "mo_Nalith"), nalith);
    EXPECT_EQ(GetObject(channel, "mo_Tarvo"), hero);
    Frame(350, 7402);
    // A fatal check, since the null expected after the end would mean nothing had she never had a
    // destination.
    ASSERT_EQ(GetObject(nalith, "mk_Destination"), targets[0]) << "the order reached her";
    // The end script does two things: it clears the destination on her side, not just in the
    // channel, and it writes the entry with no save message sent.
    RunAs(channel, Channel7400_trk_End);
    EXPECT_EQ(GetObject(nalith, "mk_Destination"), nullptr);
    AI_FactoryData* entry = nullptr;
    EXPECT_EQ(AI_FactoryFind(channeltest::kChannelOwner, &entry), 1) << "the end saves";
}

}  // namespace
