// The channel of base 5100: the busy answer from a save that caught one of
// its two companion sequences until the restore, one sequence per restore
// run, event 11's reminders and what ends them, and the disables of events
// 14 and 26 by the hero's heading.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/Channel5100.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Face;
using channeltest::Follow;
using channeltest::GoTo;
using channeltest::Interact;
using channeltest::Order;
using channeltest::VoiceLine;

// The tests run several cases on one built channel and call Reset between them. They set the state
// words directly where the way there does not matter, and send messages where the timing does.
class Channel5100 : public channeltest::CompanionChannelTest {
protected:
    void Build5100() {
        Build({"EventChannel5100", Channel5100_C_Key_trk_Main, Channel5100_C_Key_trk_Trigger, Channel5100_trk_Start, 13,
               true, {}, 3});
    }
    // Slots are filled by index and Reset leaves them alone, so a registration made once holds for
    // all later cases of the same test. Registering a second object in a used slot replaces the
    // first.
    void Register(int32_t slot, int32_t id, OBJ_tdst_GameObject* o) {
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        aivars::Elem<int32_t>(registry, ObjectRegistry_mi_Ids_Data, slot) = id;
        aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_IdObjects_Data, slot) = plat::ToEngineAddress(o);
    }
    uint32_t Word(const char* name) { return static_cast<uint32_t>(GetInt(channel, name)); }
    // The -1 shows up as a failure if the function leaves its output unwritten.
    int32_t Busy() {
        int32_t busy = -1;
        Channel5100_fn_bIsBusy(channel, &busy);
        return busy;
    }
    // Clears the channel's words and the facts, then empties the recorded lines and orders, so a
    // case does not inherit what the one before it left. The stored save, the registry slots and
    // the hero's speed are not touched.
    void Reset() {
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_EventSteps",
                              "mi_EventArmed", "mi_EventState"})
            SetInt(channel, w, 0);
        AI_EvalFunc_FACTClearAll_C();
        TakeLines();
        TakeOrders();
    }
    static constexpr uint32_t Bit(int n) { return 1u << n; }
};

TEST_F(Channel5100, ASaveInsideASequenceAnswersBusyUntilTheRestore) {
    ASSERT_NO_FATAL_FAILURE(Build5100());
    Register(0, 5111, extras[0]);
    Register(1, 5112, extras[1]);
    // State bits 14 and 15 mean that a sequence has begun, and played bits 3 and 11 that it is
    // over. A save turns a begun but unfinished one into busy bit 12 or 13: state bit 14 with
    // nothing played gives bit 12, with event 3 played it gives none.
    const struct {
        uint32_t state, played;
        uint32_t saved_busy_bits;
    } cases[] = {
        {Bit(14), 0, Bit(12)},           // sent to 5103, event 3 not played
        {Bit(14), Bit(3), 0},            // brought back
        {Bit(15), 0, Bit(13)},           // sent to 5111, event 11 not played
        {Bit(15), Bit(11), 0},           // sent on
        {Bit(14) | Bit(15), 0, Bit(12) | Bit(13)},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.played));
        Reset();
        SetInt(channel, "mi_EventState", static_cast<int32_t>(c.state));
        SetInt(channel, "mi_EventPlayed", static_cast<int32_t>(c.played));
        Send(channel, 7, 1, 0);
        RunFrames(1);
        EXPECT_EQ(Word("mi_EventState") & (Bit(12) | Bit(13)), c.saved_busy_bits);
        // Wiped before the start, so that the busy bits can only return from the save.
        SetInt(channel, "mi_EventState", 0);
        RunAs(channel, Channel5100_trk_Start);
        EXPECT_EQ(Busy(), c.saved_busy_bits ? 1 : 0);
        int32_t busy = -1;
        ObjectRegistry_fn_bAnyListenerBusy(Object(ObjectRegistry_C_ObjectKey), &busy);
        EXPECT_EQ(busy, c.saved_busy_bits ? 1 : 0);
        // One sequence per run.
        for (int run = 0; run < 2 && Busy(); ++run) {
            const uint32_t before = Word("mi_EventState");
            // Set again for each run, because one restore finishes only one sequence.
            SetInt(channel, "mi_RestorePending", 1);
            TakeOrders();
            RunFrames(1);
            if (before & Bit(12)) {
                EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Face(targets[0])}));
                EXPECT_NE(Word("mi_EventPlayed") & Bit(3), 0u);
                EXPECT_EQ(Word("mi_EventState") & (Bit(12) | Bit(13)), before & Bit(13));
            } else {
                EXPECT_EQ(TakeOrders(),
                          (std::vector<Order>{ClearOrders(), Face(targets[4]), ClearOrders(), GoTo(extras[1])}));
                EXPECT_NE(Word("mi_EventPlayed") & Bit(11), 0u);
                // The second sequence is taken up, not just closed: event 11 counts as played and
                // its watch is armed, with her on the way to 5112, which is extras[1].
                EXPECT_NE(Word("mi_EventArmed") & Bit(11), 0u);
                EXPECT_EQ(Word("mi_EventState") & (Bit(12) | Bit(13)), 0u);
            }
        }
        EXPECT_EQ(Busy(), 0);
    }
}

TEST_F(Channel5100, EventElevensWatchRemindsAtOnceAndAfterFifteenSecondsUntilSixteenIsEnabled) {
    const bool cases[] = {false, true};
    ASSERT_NO_FATAL_FAILURE(Build5100());
    OBJ_tdst_GameObject* checkpoint = extras[2];
    AI_EvalFunc_MSGBoxEnable_C(checkpoint);
    SetObject(channel, "mo_Checkpoint4", checkpoint);
    Register(0, 5112, extras[1]);
    for (const bool sixteen_early : cases) {
        SCOPED_TRACE(sixteen_early);
        // The first case ends with event 11 still armed, so without this its watch would run on
        // into the second.
        Reset();
        Frame(352, 5111);
        EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(510401, 4, 1.0f), His(510401, 6, 0.1f)}));
        Wait(10.0);
        std::vector<Order> orders = {ClearOrders(), GoTo(extras[1])};
        std::vector<VoiceLine> later = {Her(510401, 7, 0.1f), Her(510401, 6, 0.1f)};
        // Enabled 10 s in, before the reminder at 15 s, event 16 adds the interaction to the
        // orders, replaces her two reminder lines with one of his, sends the checkpoint message
        // and disarms the watch.
        if (sixteen_early) {
            Frame(350, 5116);
            orders.push_back(ClearOrders());
            orders.push_back(Interact(extras[1]));
            later = {His(510401, 5, 0.1f)};
        }
        EXPECT_EQ(TakeOrders(), orders);
        // Brings the time since the play to 15.1 s, just past the reminder.
        Wait(5.1);
        EXPECT_EQ(TakeLines(), later);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(checkpoint), sixteen_early ? 1 : 0);
        EXPECT_EQ((Word("mi_EventArmed") & Bit(11)) != 0, !sixteen_early);
        // Keeps the message count of each case its own.
        AI_EvalFunc_MSGBoxEmpty_C(checkpoint);
        // In both cases the reminder does not come again, even where the watch is still armed.
        Wait(20.0);
        EXPECT_TRUE(TakeLines().empty());
    }
}

TEST_F(Channel5100, DisablingFourteenAndTwentySixFollowsTheHerosHeading) {
    ASSERT_NO_FATAL_FAILURE(Build5100());
    // Each event has one heading that sends her to a place: negative x for 14, positive y for 26.
    // The other headings tried make her follow. Event 26's GoTo comes without clearing her orders
    // first. The nullptr stands for targets[3] or targets[12], filled in below.
    const struct {
        int32_t event;
        float x, y;
        std::vector<Order> orders;
    } cases[] = {
        {14, -1.0f, 0.0f, {ClearOrders(), GoTo(nullptr)}},
        {14, 1.0f, 0.0f, {ClearOrders(), Follow()}},
        {14, 0.0f, -1.0f, {ClearOrders(), Follow()}},
        {26, 0.0f, 1.0f, {GoTo(nullptr)}},
        {26, 0.0f, -1.0f, {ClearOrders(), Follow()}},
        {26, 1.0f, 0.0f, {ClearOrders(), Follow()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.event) + " " + std::to_string(c.x) + " " + std::to_string(c.y));
        Reset();
        // Event 26 needs the play of 13; it is set for event 14 as well, which keeps the cases
        // alike.
        SetInt(channel, "mi_EventPlayed", static_cast<int32_t>(Bit(13)));
        std::vector<Order> expected = c.orders;
        for (Order& o : expected)
            if (o.order == EventChannel_Order::GoTo) o.target = targets[c.event == 14 ? 3 : 12];
        // The hook runs at once after the speed is given, before a frame's
        // dynamics change it.
        const MATH_tdst_Vector speed{c.x, c.y, 0.0f};
        AI_EvalFunc_DYNSpeedSet_C(hero, &speed);
        // The last argument 0 means disable. Calling the dispatcher directly skips the message and
        // its frame.
        EventChannel_fn_DispatchEnable(channel, Channel5100_gst_Channel, c.event, 0);
        EXPECT_EQ(TakeOrders(), expected);
    }
    // Event 26 acts only after the play of 13 and while 22 was never enabled.
    const uint32_t blocked[][2] = {{0, 0}, {Bit(13), Bit(22)}};
    // The hero keeps the speed of the last case above, (1, 0), for which event 26 gave Follow. The
    // empty orders therefore come from the two flags and not from the heading.
    for (const auto& b : blocked) {
        Reset();
        SetInt(channel, "mi_EventPlayed", static_cast<int32_t>(b[0]));
        SetInt(channel, "mi_EventEverEnabled", static_cast<int32_t>(b[1]));
        EventChannel_fn_DispatchEnable(channel, Channel5100_gst_Channel, 26, 0);
        EXPECT_TRUE(TakeOrders().empty());
    }
}

TEST_F(Channel5100, RepeatedEnablesStaySilentThroughTheirStateBits) {
    ASSERT_NO_FATAL_FAILURE(Build5100());
    SetInt(channel, "mi_EventPlayed", static_cast<int32_t>(Bit(0)));
    const struct {
        int32_t param;
        std::vector<VoiceLine> first;
    } cases[] = {
        {5102, {Her(510202, 3, 0.1f), His(510202, 4, 0.1f)}},
        {5103, {Her(510202, 5, 0.1f)}},
        {5104, {Her(510202, 7, 0.1f)}},
    };
    // There is no reset between the cases: 5103 still speaks after 5102 has gone silent, so the
    // silence belongs to the single event. The repeat follows without a disable in between.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        Frame(350, c.param);
        EXPECT_EQ(TakeLines(), c.first);
        Frame(350, c.param);
        EXPECT_TRUE(TakeLines().empty());
    }
    // Event 3's line not at all once event 17 was played.
    Reset();
    // The reset before this is needed, since 5103 has already spoken in the loop and would be
    // silent anyway. Bit 0 is set as before, so the play of event 17 is what makes the difference.
    SetInt(channel, "mi_EventPlayed", static_cast<int32_t>(Bit(0) | Bit(17)));
    Frame(350, 5103);
    EXPECT_TRUE(TakeLines().empty());
}

}  // namespace
