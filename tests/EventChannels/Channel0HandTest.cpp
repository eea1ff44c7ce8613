// The channel of base 0 that hides the object in the companion's hand: its
// parameter range, masks that come back exactly after a reload, a time
// kept as the clock value, and event 2's watch after the play of event 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/Channel0Hand.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Face;
using channeltest::GoTo;
using channeltest::Interact;
using channeltest::Order;
using channeltest::VoiceLine;

// Tests drive the loaded channel from outside: they write its variables by name, send a message,
// let frames run, then compare the orders and voice lines that came out of it.
class Channel0Hand : public channeltest::CompanionChannelTest {
protected:
    void Build0() {
        Build({"EventChannel0Hand", Channel0Hand_C_Key_trk_Main, Channel0Hand_C_Key_trk_Trigger, Channel0Hand_trk_Start,
               3, true, {}, 1});
    }
    // The script variable is a signed integer; the cast lets the tests compare it with unsigned
    // bit masks.
    uint32_t Word(const char* name) { return static_cast<uint32_t>(GetInt(channel, name)); }
    VoiceLine Cam(int32_t bank, int32_t line, float delay) {
        return {Object(EventChannel_C_Key_Camera), bank, line, 0, delay};
    }
};

TEST_F(Channel0Hand, ParametersOutsideTheRangesAreDropped) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    // Enable takes 0 to 9 and play takes 0 to 4. The last two rows are the upper ends and set one
    // bit, so 350 with 9 gives 1 << 9 = 0x200, while one step further (350 with 10, 352 with 5)
    // leaves both masks at 0.
    const struct {
        int32_t id, param;
        uint32_t played, enabled;
    } cases[] = {
        {350, 10, 0, 0}, {350, -1, 0, 0}, {350, -5, 0, 0}, {351, 10, 0, 0}, {352, 5, 0, 0},
        {352, -1, 0, 0}, {350, 9, 0, 1u << 9}, {352, 4, 1u << 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.param));
        // Both masks start at zero in each case, so a bit left by an earlier row cannot hide a
        // dropped or wrongly accepted message.
        SetInt(channel, "mi_EventPlayed", 0);
        SetInt(channel, "mi_EventEnabled", 0);
        Frame(c.id, c.param);
        EXPECT_EQ(Word("mi_EventPlayed"), c.played);
        EXPECT_EQ(Word("mi_EventEnabled"), c.enabled);
    }
}

TEST_F(Channel0Hand, MasksComeBackExactlyAndTheTimeAsTheClockValue) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    // Four different values, so two masks swapped between saving and loading would show up.
    const struct {
        const char* name;
        int32_t value;
    } words[] = {{"mi_EventPlayed", 0x11}, {"mi_EventEnabled", 0x2A4}, {"mi_EventArmed", 0x0C}, {"mi_EventEverEnabled", 0x3FF}};
    for (const auto& w : words) SetInt(channel, w.name, w.value);
    // One second behind the clock, so the stamp can be told apart from a time taken at the moment
    // of saving.
    const float stamped = AI_EvalFunc_TIMEGet_C() - 1.0f;
    SetFloat(channel, "mf_EventTimeA", stamped);
    // A message of type 7 with id 1 asks the channel to save; the frame after it lets the channel
    // handle it.
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(channeltest::kChannelOwner, &entry), 1);
    EXPECT_EQ(AI_FACTFloatGet(entry, 3), stamped);
    // Wiping the live variables means that whatever is read after the start below can only have
    // come from the stored entry.
    for (const auto& w : words) SetInt(channel, w.name, 0);
    SetFloat(channel, "mf_EventTimeA", 0.0f);
    // The clock moves on three seconds between save and start. A stamp shifted by that gap would
    // fail the exact comparison at the end.
    Wait(3.0);
    RunAs(channel, Channel0Hand_trk_Start);
    for (const auto& w : words) EXPECT_EQ(GetInt(channel, w.name), w.value) << w.name;
    // Not moved by the clock: the gap counts.
    EXPECT_EQ(GetFloat(channel, "mf_EventTimeA"), stamped);
}

TEST_F(Channel0Hand, EventTwosWatchOnlyDisarmsAfterThePlayOfEventZero) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    const struct {
        bool zero_played;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zero_played);
        // The second pass runs on the same channel, so the marks of the first are removed before
        // it.
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_EventArmed"})
            SetInt(channel, w, 0);
        if (c.zero_played) Frame(352, 0);
        Frame(350, 2);
        EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Face(targets[1])}));
        // The two waits bracket the watch: nothing at 3.4 s, the result by about 3.6 s.
        Wait(3.4);
        EXPECT_TRUE(TakeOrders().empty());
        Wait(0.2);
        const std::vector<Order> orders =
            c.zero_played ? std::vector<Order>{} : std::vector<Order>{ClearOrders(), GoTo(targets[2])};
        const std::vector<VoiceLine> lines =
            c.zero_played ? std::vector<VoiceLine>{} : std::vector<VoiceLine>{Cam(810102, 0, 2.3f)};
        EXPECT_EQ(TakeOrders(), orders);
        // Lines are first taken here, so the comparison also covers those of the messages sent
        // earlier in the case.
        EXPECT_EQ(TakeLines(), lines);
        EXPECT_EQ(Word("mi_EventArmed"), 0u);
    }
}

TEST_F(Channel0Hand, EventOneSendsHerToTheInteractionOnlyWhenItIsRegistered) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    // With the id not yet registered, the enable must give neither orders nor lines.
    Frame(350, 1);
    EXPECT_TRUE(TakeOrders().empty());
    EXPECT_TRUE(TakeLines().empty());
    AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
    // Ids and objects are parallel arrays, so both entries go to the same index, and the object is
    // stored as a 32-bit engine address.
    aivars::Elem<int32_t>(registry, ObjectRegistry_mi_Ids_Data, 0) = Channel0Hand_C_InteractionId;
    aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_IdObjects_Data, 0) = plat::ToEngineAddress(extras[0]);
    // Removes the mark of the first attempt, so that the registration is what decides the second
    // one.
    SetInt(channel, "mi_EventEverEnabled", 0);
    Frame(350, 1);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Interact(extras[0])}));
    EXPECT_EQ(TakeLines(),
              (std::vector<VoiceLine>{His(810201, 0, 0.1f), His(810201, 1, 3.0f), His(810201, 2, 1.0f)}));
}

}  // namespace
