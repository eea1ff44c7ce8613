// The channel of base 6100: event 14's orders while event 6 was never
// enabled, the deferred lines of event 5 and what holds them back, event 7's
// wait for the play of event 5, the resume a save marks and the restore
// that gives it, the busy answer, and a level without the companion.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/Channel6100.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Combat;
using channeltest::Face;
using channeltest::Follow;
using channeltest::GoTo;
using channeltest::Interact;
using channeltest::Order;
using channeltest::VoiceLine;

// Adds to the shared companion fixture the parts only this channel's tests need: putting objects
// in the registry by hand, clearing the event words between cases, and asking the busy question.
// The event words are bit masks in which bit n stands for event n, so message parameter 6114 is
// bit 14.
class Channel6100 : public channeltest::CompanionChannelTest {
protected:
    void Build6100(bool companion = true) {
        Build({"EventChannel6100", Channel6100_C_Key_trk_Main, Channel6100_C_Key_trk_Trigger, Channel6100_trk_Start,
               11, true},
              companion);
    }
    // Fills one slot of the registry's two parallel arrays, so the id and the object must go to
    // the same index. The object is stored as a 32-bit engine address, not as a host pointer,
    // hence the conversion.
    void Register(int32_t slot, int32_t id, OBJ_tdst_GameObject* o) {
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        aivars::Elem<int32_t>(registry, ObjectRegistry_mi_Ids_Data, slot) = id;
        aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_IdObjects_Data, slot) = plat::ToEngineAddress(o);
    }
    // Unsigned, so that the words compare with masks such as 1u << 14 without mixing signs.
    uint32_t Word(const char* name) { return static_cast<uint32_t>(GetInt(channel, name)); }
    // Lets several cases share one built channel: the event words go to zero and the recorded
    // lines and orders are drained. The clock is not set back and mi_RestorePending is not
    // touched.
    void Reset() {
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_EventSteps",
                              "mi_EventArmed", "mi_EventState"})
            SetInt(channel, w, 0);
        TakeLines();
        TakeOrders();
    }
    // Starts from -1, so an answer that is never written fails a check for 0 as well as one for 1.
    int32_t Busy() {
        int32_t busy = -1;
        Channel6100_fn_bIsBusy(channel, &busy);
        return busy;
    }
};

TEST_F(Channel6100, EventFourteenOrdersHerOnlyWhileEventSixWasNeverEnabled) {
    ASSERT_NO_FATAL_FAILURE(Build6100());
    Frame(350, 6114);
    Frame(350, 6114);
    Frame(351, 6114);
    // The second 350 repeats the order, so event 14 does not depend on being a first enable. The
    // 351 then swaps the place for following.
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[10]), ClearOrders(), GoTo(targets[10]),
                                                ClearOrders(), Follow()}));
    // Event 6's own orders are thrown away; what matters is its bit in the ever-enabled word,
    // which silences both the enable and the disable of event 14 below.
    Frame(350, 6106);
    TakeOrders();
    Frame(350, 6114);
    Frame(351, 6114);
    EXPECT_TRUE(TakeOrders().empty());
    // The 351 messages did not clear bit 14: this word only gathers bits here, which is why one
    // enable of event 6 is enough to hold the orders back.
    EXPECT_EQ(Word("mi_EventEverEnabled"), (1u << 14) | (1u << 6));
}

TEST_F(Channel6100, EventFivesDeferredLinesComeAfterSixAndAHalfSecondsUnlessSevenIsEnabled) {
    const struct {
        bool seven_between;
    } cases[] = {{false}, {true}};
    ASSERT_NO_FATAL_FAILURE(Build6100());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seven_between);
        Reset();
        Frame(352, 6105);
        EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[5])}));
        // Bit 5 of the steps word stands for the lines still owed by the play of event 5.
        EXPECT_EQ(Word("mi_EventSteps"), 1u << 5);
        // Drops what was said in the first 3 s, so the checks below see later lines only.
        Wait(3.0);
        TakeLines();
        if (c.seven_between) {
            // Its own watch speaks 2 s on; event 5's lines never come.
            Frame(350, 6107);
            Wait(2.1);
            EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(610202, 3, 0.1f), His(610202, 4, 0.1f)}));
            Wait(10.0);
            EXPECT_TRUE(TakeLines().empty());
        } else {
            // Brackets the 6.5 s: 3.0 + 3.3 = 6.3 s is still silent, and 0.4 s more makes 6.7 s,
            // when both lines must be there.
            Wait(3.3);
            EXPECT_TRUE(TakeLines().empty());
            Wait(0.4);
            EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(610202, 1, 0.1f), His(610202, 2, 0.1f)}));
            Wait(10.0);
            EXPECT_TRUE(TakeLines().empty());
        }
        // With event 7 enabled the lines are held back rather than cancelled: the bit stays set, 1
        // << 5 = 32. It falls to 0 only in the case where they were said.
        EXPECT_EQ(Word("mi_EventSteps"), c.seven_between ? 1u << 5 : 0u);
    }
}

TEST_F(Channel6100, EventSevenWaitsTwoSecondsFromThePlayOfFive) {
    ASSERT_NO_FATAL_FAILURE(Build6100());
    Frame(350, 6107);
    // Longer than event 7's 2 s wait, so silence with the armed bit still set shows that the wait
    // does not count from the enable of event 7.
    Wait(5.0);
    EXPECT_EQ(Word("mi_EventArmed"), 1u << 7);
    EXPECT_TRUE(TakeLines().empty());
    // Event 7 ever enabled: the play goes to target 9 with its two lines.
    Frame(352, 6105);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(610202, 3, 0.7f), His(610202, 4, 0.1f)}));
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{GoTo(targets[9])}));
    // 1.9 s falls short of the 2 s and the next 0.2 s passes it, at 2.1 s after the play of event
    // 5.
    Wait(1.9);
    EXPECT_TRUE(TakeOrders().empty());
    Wait(0.2);
    // The lines were said: only the order remains.
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{GoTo(targets[9])}));
    // Giving the order also disarms event 7, so the wait fires once per arming.
    EXPECT_EQ(Word("mi_EventArmed"), 0u);
}

TEST_F(Channel6100, ASaveBetweenSixAndFiveMarksAResumeThatTheRestoreGives) {
    // A resume is due only when event 6 was enabled at some time and event 5 not yet played. The
    // second row has both bits and the third has neither, and both must save no mark.
    const struct {
        uint32_t ever, played;
        bool resume;
    } cases[] = {
        {1u << 6, 0, true},
        {1u << 6, 1u << 5, false},
        {0, 0, false},
    };
    ASSERT_NO_FATAL_FAILURE(Build6100());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ever) + " " + std::to_string(c.played));
        Reset();
        SetInt(channel, "mi_EventEverEnabled", static_cast<int32_t>(c.ever));
        SetInt(channel, "mi_EventPlayed", static_cast<int32_t>(c.played));
        RunAs(channel, Channel6100_trk_Save);
        AI_FactoryData* entry = nullptr;
        ASSERT_EQ(AI_FactoryFind(channeltest::kChannelOwner, &entry), 1);
        // Value 4 of the entry carries the state word, and 2 is 1 << 1, the bit the busy answer
        // reads.
        EXPECT_EQ(AI_FACTValueGet(entry, 4), c.resume ? 2 : 0);
        // The reload: the state comes back, the busy answer with it.
        SetInt(channel, "mi_EventState", 0);
        RunAs(channel, Channel6100_trk_Start);
        EXPECT_EQ(Busy(), c.resume ? 1 : 0);
        // Set by hand in place of a real restore; the next frame acts on it and clears it.
        SetInt(channel, "mi_RestorePending", 1);
        TakeOrders();
        RunFrames(1);
        // She is turned to target 7 first, then gets the same two orders a normal play of event 5
        // gives.
        const std::vector<Order> expected =
            c.resume ? std::vector<Order>{ClearOrders(), Face(targets[7]), ClearOrders(), GoTo(targets[5])}
                     : std::vector<Order>{};
        EXPECT_EQ(TakeOrders(), expected);
        // The condition groups as (resume || played): the bit is set either because the resume
        // counts as the play of event 5 or because the case began with it.
        EXPECT_EQ(Word("mi_EventPlayed") & (1u << 5), c.resume || c.played ? 1u << 5 : 0u);
        // The busy bit lasts only until the restore is handled, so nothing that waits on the
        // channel is held any longer than that.
        EXPECT_EQ(Busy(), 0);
        EXPECT_EQ(GetInt(channel, "mi_RestorePending"), 0);
    }
}

TEST_F(Channel6100, TheRegistryAsksItWhileTheResumeIsPending) {
    ASSERT_NO_FATAL_FAILURE(Build6100());
    OBJ_tdst_GameObject* registry = Object(ObjectRegistry_C_ObjectKey);
    int32_t busy = -1;
    // Started with the switch on, the channel is one of its listeners.
    SetInt(channel, "mi_EventState", 1 << 1);
    ObjectRegistry_fn_bAnyListenerBusy(registry, &busy);
    EXPECT_EQ(busy, 1);
    // Every state bit except bit 1 is set, which shows that the answer looks at this one bit and
    // not at the word being nonzero.
    SetInt(channel, "mi_EventState", ~(1 << 1));
    ObjectRegistry_fn_bAnyListenerBusy(registry, &busy);
    EXPECT_EQ(busy, 0);
}

TEST_F(Channel6100, EventSixGoesToTheInteractionWhenItIsRegistered) {
    ASSERT_NO_FATAL_FAILURE(Build6100());
    Frame(350, 6106);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Combat(0)}));
    // From here the id resolves to target 3. The same enable without it, above, ended at the
    // combat order.
    Register(0, Channel6100_C_InteractionId, targets[3]);
    // Forgets the earlier enable, so the next 350 counts as a first one again.
    SetInt(channel, "mi_EventEverEnabled", 0);
    SetInt(channel, "mi_EventPlayed", 1 << 6);
    Frame(350, 6106);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Combat(0), ClearOrders(), Interact(targets[3])}));
    // The lines were not taken after the first enable, so this list covers both: the line comes
    // once between them.
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(610202, 0, 6.0f)}));
}

TEST_F(Channel6100, WithoutTheCompanionTheMasksStillChange) {
    ASSERT_NO_FATAL_FAILURE(Build6100(false));
    Frame(352, 6101);
    Frame(350, 6106);
    Frame(352, 6105);
    // Past the 6.5 s of event 5's deferred lines.
    Wait(7.0);
    EXPECT_TRUE(TakeOrders().empty());
    // Only the hero's deferred line is said.
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(610202, 2, 0.1f)}));
    EXPECT_EQ(Word("mi_EventPlayed"), (1u << 1) | (1u << 5));
    EXPECT_EQ(Word("mi_EventEverEnabled"), 1u << 6);
    // The step is finished and its bit cleared although only half of the pair could be said.
    EXPECT_EQ(Word("mi_EventSteps"), 0u);
}

}  // namespace
