// The channel of base 7300: the flag-25 reset of events 0 and 5, its orders
// and lines by event, event 3's 20 s reminder, and what it does without the
// companion.

#include <gtest/gtest.h>

#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/EventChannels/Channel7300.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Combat;
using channeltest::Follow;
using channeltest::GoTo;
using channeltest::Order;
using channeltest::Reactions;
using channeltest::VoiceLine;

// Gives the tests access to the actor manager's flags 18 and 25, which this channel both reads and
// writes. Flag 25 works as a memory of whether events 0 and 5 have had their first enable; flag 18
// is lowered by event 0.
class Channel7300 : public channeltest::CompanionChannelTest {
protected:
    // Fetches the manager once the scene is built; the flag helpers are usable only after this.
    void Build7300(bool companion = true) {
        Build({"EventChannel7300", Channel7300_C_Key_trk_Main, Channel7300_C_Key_trk_Trigger, Channel7300_trk_Start,
               5, true},
              companion);
        manager = Object(Actor_Manager_C_ObjectKey);
    }
    bool Flag(int32_t n) {
        int32_t set = 0;
        Actor_Manager_fn_bGetGroupFlag(manager, &set, n);
        return set != 0;
    }
    void SetFlag(int32_t n, bool on) { Actor_Manager_fn_SetGroupFlag(manager, n, on ? 1 : 0); }
    OBJ_tdst_GameObject* manager = nullptr;
};

TEST_F(Channel7300, FlagTwentyFiveClearGivesEventsZeroAndFiveTheirFirstEnableOnceMore) {
    ASSERT_NO_FATAL_FAILURE(Build7300());
    // Flag 25 starts clear, so the first run performs the reset and raises the flag. Doing it
    // here, before any event is enabled, keeps it apart from the enable that follows.
    RunFrames(1);
    EXPECT_TRUE(Flag(25)) << "the first run sets it";
    Frame(350, 7305);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[0]), Reactions(0)}));
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(730102, 1, 1.0f), Her(730102, 0, 0.5f)}));
    Frame(350, 7305);
    EXPECT_TRUE(TakeOrders().empty()) << "flag 25 still set: a re-enable";
    // Cleared from outside: the next run forgets bits 0 and 5 and sets it.
    SetInt(channel, "mi_EventEverEnabled", (1 << 0) | (1 << 5) | (1 << 2));
    SetFlag(25, false);
    Frame(350, 7305);
    EXPECT_TRUE(Flag(25));
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), (1 << 5) | (1 << 2));
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[0]), Reactions(0)}))
        << "the first-enable hook again";
    EXPECT_TRUE(TakeLines().empty()) << "its pair stays said (steps bit 0)";
}

TEST_F(Channel7300, EventZeroSendsHerToTargetTwoOnlyWhileEventFiveWasNeverEnabled) {
    ASSERT_NO_FATAL_FAILURE(Build7300());
    // Raised first, since otherwise the check that event 0 lowers it would prove nothing.
    SetFlag(18, true);
    Frame(350, 7300);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[2]), Combat(1)}));
    EXPECT_FALSE(Flag(18));
    // Each enable clears flag 18 again.
    SetFlag(18, true);
    Frame(350, 7300);
    EXPECT_FALSE(Flag(18));
    EXPECT_TRUE(TakeOrders().empty());
    // After event 5 was enabled, a new first enable of event 0 gives no order.
    Frame(350, 7305);
    TakeOrders();
    SetInt(channel, "mi_EventEverEnabled", 1 << 5);  // bit 0 cleared by hand, bit 5 kept
    SetFlag(18, true);
    Frame(350, 7300);
    EXPECT_TRUE(TakeOrders().empty());
    // Lowering the flag is separate from the order: it happens even when event 5's bit holds the
    // order back.
    EXPECT_FALSE(Flag(18));
}

TEST_F(Channel7300, LinesAndOrdersByEvent) {
    ASSERT_NO_FATAL_FAILURE(Build7300());
    // Order matters, as later rows meet the bits set by earlier ones. Repeating the enable of
    // event 2 gives nothing, while repeating the play of event 5 gives its combat order again
    // without the lines. The last two rows lie outside events 0 to 5 and must be dropped without
    // setting a bit.
    const struct {
        int32_t id, param;
        std::vector<Order> orders;
        std::vector<VoiceLine> lines;
    } rows[] = {
        {350, 7301, {Combat(1)}, {Her(730102, 2, 5.0f), His(730102, 3, 0.1f)}},
        {352, 7301, {}, {Her(730101, 0, 0.1f), His(730101, 1, 1.0f), Her(730101, 2, 0.1f)}},
        {350, 7302, {Combat(1)}, {His(730103, 3, 0.1f), Her(730103, 4, 0.5f), His(730103, 5, 0.5f)}},
        {350, 7302, {}, {}},
        {350, 7304, {Combat(1)}, {His(730102, 5, 4.5f), Her(730102, 4, 0.1f)}},
        {352, 7304, {}, {}},  // only its played bit
        {352, 7305, {Combat(1)}, {His(730101, 3, 2.0f), Her(730101, 4, 1.0f), His(730101, 5, 0.1f)}},
        {352, 7305, {Combat(1)}, {}},
        {352, 7303, {}, {Her(730102, 6, 0.1f)}},
        {352, 7303, {}, {}},
        {352, 7302, {ClearOrders(), GoTo(targets[1])}, {Her(730103, 2, 4.5f)}},
        {351, 7302, {}, {}},
        {350, 7306, {}, {}},
        {352, -1, {}, {}},
    };
    for (const auto& r : rows) {
        Frame(r.id, r.param);
        EXPECT_EQ(TakeOrders(), r.orders) << r.id << " " << r.param;
        EXPECT_EQ(TakeLines(), r.lines) << r.id << " " << r.param;
    }
    // Event 0 is missing because no row plays it.
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5));
    // The enable of event 4 is the one message sent both here and in the save test below, and both
    // end with steps bit 1.
    EXPECT_EQ(GetInt(channel, "mi_EventSteps"), 1 << 1);
}

TEST_F(Channel7300, TheReminderComesTwentySecondsAfterEventThreeUnlessEventTwoWasPlayed) {
    ASSERT_NO_FATAL_FAILURE(Build7300());
    Frame(350, 7303);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Follow()}));
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(730102, 7, 5.5f)}));
    // 19.8 s is just short of the 20 s, and the 0.4 s after it ends at 20.2 s.
    Wait(19.8);
    EXPECT_TRUE(TakeLines().empty());
    Wait(0.4);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(730102, 8, 0.1f)}));
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 0);
    // More than another full 20 s, so a reminder that armed itself again would be heard.
    Wait(25.0);
    EXPECT_TRUE(TakeLines().empty()) << "once";
}

TEST_F(Channel7300, EventTwoPlayedKeepsTheReminderArmedAndSilent) {
    ASSERT_NO_FATAL_FAILURE(Build7300());
    Frame(350, 7303);
    Frame(352, 7302);
    // Clears away the lines of event 3's enable and event 2's play, leaving only a reminder to be
    // caught.
    TakeLines();
    Wait(30.0);
    EXPECT_TRUE(TakeLines().empty());
    // The played bit of event 2 is checked when the reminder falls due and only holds it back;
    // nothing disarms it.
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 1 << 3);
}

TEST_F(Channel7300, WithoutHerTheGuardedHooksDoNothingTheRestRuns) {
    ASSERT_NO_FATAL_FAILURE(Build7300(false));
    SetFlag(18, true);
    // Enables events 0 to 5 in turn, which gives the 0x3F expected below.
    for (int32_t param = 7300; param <= 7305; ++param) Frame(350, param);
    Frame(352, 7301);
    Frame(352, 7305);
    EXPECT_TRUE(TakeOrders().empty());
    // Event 1's hero lines need her too; event 5's play is not guarded by
    // her presence, so the hero's part of it is said.
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(730101, 3, 2.0f), His(730101, 5, 0.1f)}));
    EXPECT_FALSE(Flag(18)) << "the each-enable hook of event 0 needs no companion";
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 0x3F);
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), (1 << 1) | (1 << 5));
    // Event 3 was enabled, yet its reminder is not armed without her: the arming sits behind the
    // same guard as her orders.
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 0);
}

TEST_F(Channel7300, StartRaisesGameFlagOneAndTheEntryKeepsTheSteps) {
    ASSERT_NO_FATAL_FAILURE(Build7300());
    // Only bit 0 is tested, so other game flags may have any value.
    EXPECT_EQ(GetInt(Object(Global_C_ObjectKey), "mi_GameFlags") & 1, 1);
    Frame(350, 7304);
    Frame(350, 7303);
    Send(channel, 7, 1, 0);
    RunFrames(1);
    // Puts the words back to zero, so what Start leaves in them can only have come from the saved
    // entry.
    for (const char* name : {"mi_EventEverEnabled", "mi_EventSteps", "mi_EventArmed"}) SetInt(channel, name, 0);
    RunAs(channel, Channel7300_trk_Start);
    // Events 3 and 4 were enabled: 8 + 16 = 24.
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), (1 << 3) | (1 << 4));
    EXPECT_EQ(GetInt(channel, "mi_EventSteps"), 1 << 1);
    // The reminder is still armed after the reload, so a save during the 20 s does not lose it.
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 1 << 3);
}

}  // namespace
