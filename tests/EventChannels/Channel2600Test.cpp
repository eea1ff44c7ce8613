// The channel of base 2600: flags kept in arrays, event 2's interaction
// only after the play of event 0 and only once, event 1's watch played
// twice, and nothing saved: the save request is dropped and a new start
// loads nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/Channel2600.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Combat;
using channeltest::GoTo;
using channeltest::Interact;
using channeltest::Order;
using channeltest::VoiceLine;

// Each test calls Build2600 itself, since one of them needs the channel without the companion. The
// call sits in ASSERT_NO_FATAL_FAILURE because a fatal failure inside a helper leaves only the
// helper, and the test would otherwise go on with a half-built channel.
class Channel2600 : public channeltest::CompanionChannelTest {
protected:
    // The description is filled in a variable first, because owner has to be turned off before it
    // is handed to Build. The 4 and the last 1 fit the highest indices used below, targets[3] and
    // extras[0].
    void Build2600(bool companion = true) {
        Channel c{"EventChannel2600", Channel2600_C_Key_trk_Main, Channel2600_C_Key_trk_Trigger, Channel2600_trk_Start,
                  4, true, {}, 1};
        c.owner = false;
        Build(c, companion);
    }
    // Reads the elements in index order up to Channel2600_C_Events, so a comparison with a
    // six-value list also fails when the number of events changes.
    std::vector<int32_t> Array(const char* name) {
        std::vector<int32_t> v;
        for (int i = 0; i < Channel2600_C_Events; ++i) v.push_back(GetInt(channel, name, i));
        return v;
    }
    // The id and its object go into two parallel arrays and must share the same slot, or the id
    // would lead to another object. The object is stored as a 32-bit engine address, not as a host
    // pointer.
    void Register2601() {
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        aivars::Elem<int32_t>(registry, ObjectRegistry_mi_Ids_Data, 0) = Channel2600_C_InteractionId;
        aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_IdObjects_Data, 0) = plat::ToEngineAddress(extras[0]);
    }
};

TEST_F(Channel2600, MessagesSetTheArraysAndTheRangeHolds) {
    ASSERT_NO_FATAL_FAILURE(Build2600());
    // 350 enables, 351 disables and 352 marks as played; the event is the param less 2600. {350,
    // 2603} sets element 3 of enabled and ever, while {351, 2600} clears enabled[0] and leaves
    // ever[0] at 1. 2606, 2599 and -1 give 6, -1 and -2601, outside 0 to 5, and must change no
    // element.
    const struct {
        int32_t id, param;
    } messages[] = {{350, 2603}, {352, 2605}, {350, 2600}, {351, 2600}, {350, 2606}, {352, 2606}, {351, 2599},
                    {350, -1}};
    for (const auto& m : messages) Frame(m.id, m.param);
    EXPECT_EQ(Array("mi_EventEnabledArr"), (std::vector<int32_t>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(Array("mi_EventEverArr"), (std::vector<int32_t>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(Array("mi_EventPlayedArr"), (std::vector<int32_t>{0, 0, 0, 0, 0, 1}));
    // Event 0's first enable only once.
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[1]), Combat(0)}));
    Frame(350, 2600);
    EXPECT_TRUE(TakeOrders().empty());
}

TEST_F(Channel2600, EventTwoGoesToTheInteractionOnlyAfterThePlayOfEventZeroAndOnce) {
    ASSERT_NO_FATAL_FAILURE(Build2600());
    Register2601();
    // Enabled before event 0's play this gives no order, and it must not use up the single time
    // either: the first pass of the loop still expects the interaction.
    Frame(350, 2602);
    EXPECT_TRUE(TakeOrders().empty());
    Frame(352, 2600);
    const std::vector<Order> expected[] = {{Interact(extras[0])}, {}};
    for (const auto& e : expected) {
        Frame(350, 2602);
        EXPECT_EQ(TakeOrders(), e);
    }
    EXPECT_EQ(GetInt(channel, "mi_Event2Done"), 1);
}

TEST_F(Channel2600, EventOnePlayedTwiceMovesOnToTargetThreeOnlyTheFirstTime) {
    ASSERT_NO_FATAL_FAILURE(Build2600());
    const std::vector<VoiceLine> exchange = {Her(260101, 3, 3.0f), His(260101, 4, 0.1f), Her(260101, 5, 0.1f),
                                             His(260101, 6, 5.0f), Her(260101, 7, 0.1f)};
    // The second play repeats the lines, the walk to targets[2] and the return to targets[1]; only
    // the step to targets[3] is left out.
    const bool moves[] = {true, false};
    for (const bool moved : moves) {
        SCOPED_TRACE(moved);
        Frame(352, 2601);
        EXPECT_EQ(TakeLines(), exchange);
        EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[2])}));
        Wait(3.1);
        const std::vector<Order> move =
            moved ? std::vector<Order>{ClearOrders(), GoTo(targets[3])} : std::vector<Order>{};
        EXPECT_EQ(TakeOrders(), move);
        // Now 15.1 s after the play: the return order has come and the watch is back at 0, ready
        // for the second pass.
        Wait(12.0);
        EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[1])}));
        EXPECT_EQ(GetInt(channel, "mi_Watch1"), 0);
        Wait(5.0);
        EXPECT_TRUE(TakeOrders().empty());
    }
}

TEST_F(Channel2600, NothingIsSavedAndTheSaveRequestIsDropped) {
    ASSERT_NO_FATAL_FAILURE(Build2600());
    Frame(350, 2603);
    Frame(352, 2605);
    Send(channel, 7, 1, 0);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(channel), 0);
    // The end track runs while the arrays still hold their ones, so a store made there would also
    // show up after the start below.
    RunAs(channel, Channel2600_trk_End);
    // A new start from the data's values loads nothing back.
    for (const char* a : {"mi_EventEnabledArr", "mi_EventEverArr", "mi_EventPlayedArr"})
        for (int i = 0; i < Channel2600_C_Events; ++i) SetInt(channel, a, 0, i);
    RunAs(channel, Channel2600_trk_Start);
    for (const char* a : {"mi_EventEnabledArr", "mi_EventEverArr", "mi_EventPlayedArr"})
        EXPECT_EQ(Array(a), std::vector<int32_t>(Channel2600_C_Events, 0)) << a;
}

TEST_F(Channel2600, WithoutTheCompanionTheArraysStillChange) {
    ASSERT_NO_FATAL_FAILURE(Build2600(false));
    Register2601();
    Frame(350, 2600);
    Frame(352, 2600);
    Frame(350, 2602);
    Frame(352, 2601);
    Wait(16.0);
    EXPECT_TRUE(TakeOrders().empty());
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(260101, 0, 0.1f), His(260101, 4, 0.1f), His(260101, 6, 5.0f)}));
    EXPECT_EQ(Array("mi_EventPlayedArr"), (std::vector<int32_t>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(GetInt(channel, "mi_Event2Done"), 1);
    EXPECT_EQ(GetInt(channel, "mi_Watch1"), 0);
}

}  // namespace
