// The channel of base 7200: its gate (the actor manager's flag 18) opened
// by the first play of event 3, her places by event 2's play, and her
// orders by the way the hero heads when events 2 and 4 are disabled.

#include <gtest/gtest.h>

#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/EventChannels/Channel7200.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Combat;
using channeltest::Face;
using channeltest::Follow;
using channeltest::GoTo;
using channeltest::Order;
using channeltest::VoiceLine;

// Works the actor manager's group flags beside the channel, since flag 18 decides whether this
// channel listens at all. Tests that are not about the gate set the flag themselves right after
// building.
class Channel7200 : public channeltest::CompanionChannelTest {
protected:
    // Must run before Flag and SetFlag, which use the manager fetched here. This channel is built
    // with 0 where the 6100, 7300 and 7400 channels pass a trigger key.
    void Build7200(bool companion = true) {
        Build({"EventChannel7200", Channel7200_C_Key_trk_Main, 0, Channel7200_trk_Start, 3, true}, companion);
        manager = Object(Actor_Manager_C_ObjectKey);
    }
    bool Flag(int32_t n) {
        int32_t set = 0;
        Actor_Manager_fn_bGetGroupFlag(manager, &set, n);
        return set != 0;
    }
    void SetFlag(int32_t n, bool on) { Actor_Manager_fn_SetGroupFlag(manager, n, on ? 1 : 0); }
    // Only x differs between cases. The fixed 0.5 in y keeps the hero moving when x is 0, so that
    // row tests a sideways heading and not a standing hero.
    void Heading(float x) {
        const MATH_tdst_Vector speed{x, 0.5f, 0.0f};
        AI_EvalFunc_DYNSpeedSet_C(hero, &speed);
    }
    // One number for four words: the OR is 0 only if all of them are 0.
    int32_t Masks() {
        return GetInt(channel, "mi_EventPlayed") | GetInt(channel, "mi_EventEnabled") |
               GetInt(channel, "mi_EventEverEnabled") | GetInt(channel, "mi_Event1Mark");
    }
    OBJ_tdst_GameObject* manager = nullptr;
};

TEST_F(Channel7200, BeforeTheGateMessagesLeaveNoTraceAndEventThreesPlayOpensIt) {
    ASSERT_NO_FATAL_FAILURE(Build7200());
    // Raised beforehand so that the opening can be seen to clear it.
    SetFlag(25, true);
    // Enables, a disable and the plays of events 0 and 2: none of them may open the gate, change a
    // word or be kept for later.
    const struct {
        int32_t id, param;
    } closed[] = {{350, 7200}, {351, 7202}, {350, 7203}, {352, 7200}, {352, 7202}};
    for (const auto& m : closed) Frame(m.id, m.param);
    EXPECT_EQ(Masks(), 0);
    EXPECT_TRUE(TakeOrders().empty());
    EXPECT_TRUE(TakeLines().empty());
    // The first 352 with 7203 opens it and is played.
    Frame(352, 7203);
    EXPECT_TRUE(Flag(18));
    EXPECT_FALSE(Flag(25));
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 1 << 3);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[0])}));
    // Closed again from outside: a later 7203 is dropped.
    SetFlag(18, false);
    SetFlag(25, true);
    Frame(352, 7203);
    EXPECT_FALSE(Flag(18));
    EXPECT_TRUE(Flag(25));
    EXPECT_TRUE(TakeOrders().empty());
}

TEST_F(Channel7200, EventTwosPlayMovesHerPlaceOnceAndForAll) {
    ASSERT_NO_FATAL_FAILURE(Build7200());
    SetFlag(18, true);
    // The rows build on each other and must keep this order. Until event 2 is played she is sent
    // to target 0, afterwards to target 1, whichever of events 0, 1 and 3 is played. Event 2
    // itself reacts once, while event 0 gives its order again on a repeat.
    const struct {
        int32_t id, param;
        std::vector<Order> orders;
        std::vector<VoiceLine> lines;
    } rows[] = {
        {350, 7200, {}, {Her(720101, 0, 0.1f)}},
        {350, 7200, {}, {}},
        {352, 7200, {ClearOrders(), GoTo(targets[0])}, {}},
        {352, 7201, {}, {}},  // event 3 not played yet
        {352, 7203, {ClearOrders(), GoTo(targets[0])}, {}},
        {352, 7201, {ClearOrders(), GoTo(targets[0])}, {}},
        {352, 7202, {ClearOrders(), GoTo(targets[1])}, {Her(720101, 2, 1.5f)}},
        {352, 7202, {}, {}},
        {352, 7200, {ClearOrders(), GoTo(targets[1])}, {}},
        {352, 7203, {ClearOrders(), GoTo(targets[1])}, {}},
        {352, 7201, {ClearOrders(), GoTo(targets[1])}, {}},
        {352, 7204, {}, {}},  // 352 takes events 0-3
        {350, 7205, {}, {}},
    };
    for (const auto& r : rows) {
        Frame(r.id, r.param);
        EXPECT_EQ(TakeOrders(), r.orders) << r.id << " " << r.param;
        EXPECT_EQ(TakeLines(), r.lines) << r.id << " " << r.param;
    }
    // 0xF is bits 0 to 3, so the 352 with 7204 left no played bit.
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 0xF);
}

TEST_F(Channel7200, DisablingEventsTwoAndFourFollowsTheHerosHeading) {
    ASSERT_NO_FATAL_FAILURE(Build7200());
    SetFlag(18, true);
    // The test is x above 0: exactly 0 takes the same branch as a negative x. Going forward, event
    // 2 gives a place and event 4 combat; otherwise both end in following, event 4 after switching
    // combat off.
    const struct {
        float x;
        int32_t param;
        std::vector<Order> orders;
    } rows[] = {
        {1.0f, 7202, {ClearOrders(), GoTo(targets[1])}},
        {-1.0f, 7202, {ClearOrders(), Follow()}},
        {0.0f, 7202, {ClearOrders(), Follow()}},
        {1.0f, 7204, {ClearOrders(), Combat(1)}},
        {-0.5f, 7204, {ClearOrders(), Combat(0), Follow()}},
    };
    for (const auto& r : rows) {
        // The hook runs at once after the speed is given, before a frame's
        // dynamics change it.
        Heading(r.x);
        // Takes the event's index, not the message parameter: 7204 - 7200 = 4. The final 0 selects
        // the disable.
        EventChannel_fn_DispatchEnable(channel, Channel7200_gst_Channel, r.param - 7200, 0);
        EXPECT_EQ(TakeOrders(), r.orders) << r.x << " " << r.param;
    }
}

TEST_F(Channel7200, EventThreesFirstEnableFacesTargetTwoUnlessEventZeroWasEnabled) {
    ASSERT_NO_FATAL_FAILURE(Build7200());
    SetFlag(18, true);
    Frame(350, 7203);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Face(targets[2]), Combat(1)}));
    // A second enable finds the ever-enabled bit set and gives no order.
    Frame(350, 7203);
    EXPECT_TRUE(TakeOrders().empty());
    // Event 1 marks a word once event 0 was played; the entry keeps it.
    Frame(350, 7201);
    EXPECT_EQ(GetInt(channel, "mi_Event1Mark"), 0);
    // The mark needs event 0 played first: the 7201 before this left it at 0, the one after it
    // sets it to 1.
    Frame(352, 7200);
    Frame(350, 7201);
    EXPECT_EQ(GetInt(channel, "mi_Event1Mark"), 1);
    // The message makes the channel save, and a frame must run before the entry can be read.
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(channeltest::kChannelOwner, &entry), 1);
    // Bits 1 and 3 were enabled, 2 + 8 = 10. Event 0 was only played, so it appears in value 1 and
    // not here.
    EXPECT_EQ(AI_FACTValueGet(entry, 0), (1 << 1) | (1 << 3));
    EXPECT_EQ(AI_FACTValueGet(entry, 1), 1 << 0);
    EXPECT_EQ(AI_FACTValueGet(entry, 2), 1);
}

TEST_F(Channel7200, WithoutHerTheGateStillOpensAndTheMasksMove) {
    ASSERT_NO_FATAL_FAILURE(Build7200(false));
    Frame(352, 7203);
    Frame(350, 7200);
    // Disabling an event that was never enabled leaves no bit behind, so the ever-enabled word
    // below holds event 0 alone.
    Frame(351, 7204);
    EXPECT_TRUE(Flag(18));
    EXPECT_TRUE(TakeOrders().empty());
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 1 << 3);
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 1 << 0);
}

}  // namespace
