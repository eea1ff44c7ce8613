// The gated channel of base 0: events 32-34 on the bits of 0-2, the play
// range, the gate that loses what it drops, the save request behind a
// closed gate, event 9's silent watch, step 13's remark by the hero's life,
// both enable hooks of event 8, event 27's watch while disabled, and the
// saved slots across a reload.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/EventChannels/Channel0Gated.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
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

// Each number names both a target object and the channel field it goes into: 72 gives object T72
// and field mo_Target72. The two loops in Build0 share this list, so an added target gets both.
constexpr int32_t kTargetOffsets[] = {72, 76, 80, 84, 88, 96, 104, 108, 120, 132, 136};

// In these tests Frame(350, n) enables event n, Frame(351, n) disables it and Frame(352, n) plays
// it. The effects are read from the channel's bit masks and from the recorded voice lines and
// orders. Build0 is wrapped in ASSERT_NO_FATAL_FAILURE because a fatal failure in a helper ends
// only the helper, and the test would go on with null objects.
class Channel0Gated : public channeltest::CompanionChannelTest {
protected:
    // The hero is a full hero at the key the sequence object asks for, so
    // that his life and his action can be read.
    void Build0() {
        AddGameState();
        AddGlobal();
        AddRegistry();
        AddActorManager();
        AddCamera();
        AddPlain("Sequence", {0.0f, 0.0f, 5.0f}, Channel0Gated_C_Key_SequenceMachine);
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "Tarvo";
        h.key = Nalith_C_Obj_Player;
        h.actions = 400;
        h.body = true;
        Add(h);
        scriptmodel::ModelObject n;
        n.name = "Companion";
        n.layout = "Nalith";
        Add(n);
        // The targets stand at different places along x, T72 at 7.2 and T136 at 13.6.
        for (int32_t t : kTargetOffsets) AddPlain("T" + std::to_string(t), {float(t) / 10.0f, 3.0f, 0.0f});
        // These objects are only placed here. A test that needs one in the registry enters it with
        // Register.
        for (int id : {2, 4, 18}) AddPlain("R" + std::to_string(id), {0.0f, float(id), 0.0f});
        AddPlain("Listener", {0.0f, -3.0f, 0.0f});
        AddChannel("Channel", "EventChannel0Gated", Channel0Gated_C_Key_trk_Main, Channel0Gated_C_Key_trk_Trigger,
                   {"mk_owner " + std::to_string(channeltest::kChannelOwner)});
        Load();
        channel = Object("Channel");
        hero = Object("Hero");
        nalith = Object("Companion");
        manager = Object(Actor_Manager_C_ObjectKey);
        for (int32_t t : kTargetOffsets) {
            const std::string name = "T" + std::to_string(t);
            SetObject(channel, "mo_Target" + std::to_string(t), Object(name));
        }
        SetObject(channel, "mo_MessageTarget", Object("Listener"));
        // The listener's message box is switched on so that a test can count and read what the
        // channel sends it.
        AI_EvalFunc_MSGBoxEnable_C(Object("Listener"));
        // Main actor 0 is the hero and 1 the companion. A test takes the companion away by setting
        // actor 1 to null.
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        AI_EvalFunc_AIMainActorSet_C(nalith, 1);
        SetGameStateWord(EventChannel_GameState_mi_RegistryListen, 1);
        SetGameStateWord(EventChannel_GameState_mi_SectorListen, 1);
        // The gate is opened before the channel starts, since a closed gate would drop the events
        // the tests send.
        SetFlag7(true);
        RunAs(channel, EventChannel_trk_Idle);
        RunAs(channel, Channel0Gated_trk_Start);
        // Whatever the start said or ordered is thrown away, so that a test sees only the results
        // of its own events.
        TakeLines();
        TakeOrders();
    }
    // Writes the whole flag word, so closing the gate also clears every other group flag.
    void SetFlag7(bool on) { SetInt(manager, "mi_GroupFlags", on ? 1 << Channel0Gated_C_GateFlag : 0); }
    // The registry keeps ids and objects in two parallel arrays, so both are written at the same
    // slot. The object is stored as a 32-bit engine address, not as a native pointer.
    void Register(int32_t slot, int32_t id, OBJ_tdst_GameObject* o) {
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        aivars::Elem<int32_t>(registry, ObjectRegistry_mi_Ids_Data, slot) = id;
        aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_IdObjects_Data, slot) = plat::ToEngineAddress(o);
    }
    OBJ_tdst_GameObject* T(int32_t offset) { return Object("T" + std::to_string(offset)); }
    uint32_t Word(const char* name) { return static_cast<uint32_t>(GetInt(channel, name)); }
    // Clears the six bit masks and the recorded output, but not the event times. A test that
    // depends on a time has to set it itself.
    void Reset() {
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_EventSteps",
                              "mi_EventArmed", "mi_EventState"})
            SetInt(channel, w, 0);
        TakeLines();
        TakeOrders();
    }

    OBJ_tdst_GameObject* manager = nullptr;
};

// No event is sent here: the values checked were left by the two tracks that Build0 runs.
TEST_F(Channel0Gated, StartPublishesEightAndRaisesTheLowestGameFlag) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), Channel0Gated_C_ChannelNumber);
    EXPECT_EQ(GetInt(Object("Global"), "mi_GameFlags") & 1, 1);
    EXPECT_EQ(GetObject(channel, "mo_Tarvo"), hero);
    EXPECT_EQ(GetObject(channel, "mo_Nalith"), nalith);
}

// The masks have 32 bits, so events 32 to 34 land on bits 0 to 2. Enabling stops at 34: without
// that limit 35 would fall on bit 3 and -1 on bit 31. Playing accepts 29 but not 30.
TEST_F(Channel0Gated, HighEventsShareTheLowBitsAndTheRangesHold) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    const struct {
        int32_t id, event;
        uint32_t played, enabled, ever;
    } cases[] = {
        // No hooks for 32-34, but the bits of 0-2.
        {350, 32, 0, 1u << 0, 1u << 0},
        {350, 33, 0, 1u << 1, 1u << 1},
        {350, 34, 0, 1u << 2, 1u << 2},
        {350, 35, 0, 0, 0},
        {350, -1, 0, 0, 0},
        {352, 29, 1u << 29, 0, 0},
        {352, 26, 1u << 26, 0, 0},
        {352, 30, 0, 0, 0},
        {351, 34, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.event));
        Reset();
        Frame(c.id, c.event);
        EXPECT_EQ(Word("mi_EventPlayed"), c.played);
        EXPECT_EQ(Word("mi_EventEnabled"), c.enabled);
        EXPECT_EQ(Word("mi_EventEverEnabled"), c.ever);
        EXPECT_TRUE(TakeLines().empty());
        EXPECT_TRUE(TakeOrders().empty());
    }
    // After 32, an enable of 0 is a re-enable: event 0 has no hook for it.
    Reset();
    Frame(350, 32);
    Frame(350, 0);
    EXPECT_TRUE(TakeOrders().empty());
    Reset();
    // With the masks cleared this is a first enable of event 0, so its orders appear. That shows
    // the silence above came from the bit event 32 had set.
    Frame(350, 0);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(T(72)), Combat(0)}));
}

TEST_F(Channel0Gated, AClosedGateLosesEventsButTakesTheSaveRequest) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    SetFlag7(false);
    Frame(350, 0);
    Frame(352, 3);
    EXPECT_EQ(Word("mi_EventEnabled"), 0u);
    EXPECT_EQ(Word("mi_EventPlayed"), 0u);
    // Opened a frame later: what was dropped stays lost.
    SetFlag7(true);
    // Two frames give a held-back message time to arrive, which would show up in the masks.
    RunFrames(2);
    EXPECT_EQ(Word("mi_EventEverEnabled"), 0u);
    EXPECT_TRUE(TakeOrders().empty());
    EXPECT_TRUE(TakeLines().empty());
    // The save request passes the closed gate.
    SetFlag7(false);
    SetInt(channel, "mi_EventPlayed", 0x1234);
    SetInt(channel, "mi_EventState", 0x40);
    // Times are saved relative to the moment of saving, so one that lies 4 seconds back is stored
    // as about -4. The tolerance allows for the frame that runs in between.
    SetFloat(channel, "mf_EventTimeA", AI_EvalFunc_TIMEGet_C() - 4.0f);
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(channeltest::kChannelOwner, &entry), 1);
    EXPECT_EQ(AI_FACTValueGet(entry, 3), 0x1234);
    EXPECT_EQ(AI_FACTValueGet(entry, 4), 0x40);
    EXPECT_NEAR(AI_FACTFloatGet(entry, 5), -4.0f, 0.05f);
    // A time of 0 means not set and is saved as 0, not as an offset from now.
    EXPECT_EQ(AI_FACTFloatGet(entry, 6), 0.0f);
}

// Saves, wipes the variables and starts the channel again. The enabled mask must come back as 0,
// while the other five words return unchanged.
TEST_F(Channel0Gated, TheSavedSlotsComeBackButNotTheEnabledMask) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    const struct {
        const char* name;
        int32_t value;
    } words[] = {{"mi_EventEverEnabled", 0x0F0}, {"mi_EventArmed", 0x200}, {"mi_EventSteps", 0x8008},
                 {"mi_EventPlayed", 0x2002},    {"mi_EventState", 0x100020}, {"mi_EventEnabled", 0x77}};
    for (const auto& w : words) SetInt(channel, w.name, w.value);
    const float now = AI_EvalFunc_TIMEGet_C();
    SetFloat(channel, "mf_EventTimeA", now - 3.0f);
    SetFloat(channel, "mf_EventTimeB", 0.0f);
    SetFloat(channel, "mf_Event9EnableTime", now - 1.0f);
    RunAs(channel, Channel0Gated_trk_Save);
    for (const auto& w : words) SetInt(channel, w.name, 0);
    SetFloat(channel, "mf_EventTimeA", 0.0f);
    SetFloat(channel, "mf_Event9EnableTime", 0.0f);
    // Lets the clock move on between saving and loading. The restored time must be 3 seconds
    // before the new now: its age is kept, not its absolute value.
    Wait(2.0);
    RunAs(channel, Channel0Gated_trk_Start);
    for (const auto& w : words)
        EXPECT_EQ(GetInt(channel, w.name), std::string(w.name) == "mi_EventEnabled" ? 0 : w.value) << w.name;
    EXPECT_NEAR(GetFloat(channel, "mf_EventTimeA"), AI_EvalFunc_TIMEGet_C() - 3.0f, 0.05f);
    EXPECT_EQ(GetFloat(channel, "mf_EventTimeB"), 0.0f);
    // The enable time of event 9 is not among the saved values, so it keeps the 0 written above.
    EXPECT_EQ(GetFloat(channel, "mf_Event9EnableTime"), 0.0f);
}

TEST_F(Channel0Gated, EventNineWatchesOnlyWhenEnabledAfterTenAndBeforeThePlayOfOne) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    // After the play of 1: armed for ever, and silent.
    Frame(352, 1);
    Reset();
    // Reset also cleared the played mask, so the bit of event 1 is put back by hand.
    SetInt(channel, "mi_EventPlayed", 1 << 1);
    Frame(350, 10);
    Frame(350, 9);
    // Only event 10 speaks. Event 9 adds no line once event 1 has been played.
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(210301, 1, 0.1f)}));
    // Longer than the 20 second reminder, so a running watch would have spoken by now.
    Wait(25.0);
    EXPECT_TRUE(TakeLines().empty());
    // The bit stays armed because the watch never reaches the reminder that would clear it.
    EXPECT_NE(Word("mi_EventArmed") & (1u << 9), 0u);
    EXPECT_EQ(Word("mi_EventState") & (1u << 15), 0u);
    // Before it: event 9's line now, the reminder 20 s later; event 10's own
    // reminder stays silent, since enabling 9 cleared its flag.
    Reset();
    Frame(350, 10);
    Frame(350, 9);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(210301, 1, 0.1f), Her(210301, 3, 0.1f)}));
    // 19.5 seconds and then 1 more put the reminder between 19.5 and 20.5 seconds. Its arming bit
    // is cleared with it, so the last 30 seconds stay silent.
    Wait(19.5);
    EXPECT_TRUE(TakeLines().empty());
    Wait(1.0);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(210301, 4, 0.1f)}));
    EXPECT_EQ(Word("mi_EventArmed") & (1u << 9), 0u);
    Wait(30.0);
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(Channel0Gated, StepThirteenPicksItsRemarkByTheHerosLifeAndClearsItself) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    const struct {
        int32_t life, line;
    } cases[] = {{74, 5}, {75, 6}, {100, 6}, {10, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.life);
        Reset();
        SetInt(hero, "mi_Life", c.life);
        Frame(352, 13);
        EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Follow()}));
        EXPECT_EQ(Word("mi_EventSteps"), 1u << 13);
        // The remark is due about 5 seconds after the play: nothing at 4.8, spoken by 5.2. The
        // step's bit stays set while it waits and is cleared once the line is said.
        Wait(4.8);
        EXPECT_TRUE(TakeLines().empty());
        Wait(0.4);
        EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(210102, c.line, 0.1f)}));
        EXPECT_EQ(Word("mi_EventSteps"), 0u);
    }
}

TEST_F(Channel0Gated, EventEightsFirstEnableRunsBothHooksInOrder) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    // Object R2 goes into the registry under id 2, where the hook finds the object the companion
    // is told to interact with.
    Register(0, 2, Object("R2"));
    SetInt(channel, "mi_EventPlayed", 1 << 1);
    // Three watches are armed beforehand, so the empty mask below proves that enabling event 8
    // cancels them.
    SetInt(channel, "mi_EventArmed", (1 << 9) | (1 << 10) | (1 << 12));
    Frame(350, 8);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(210301, 0, 0.1f), Her(210301, 8, 0.1f)}));
    // The two ClearOrders mark the two hooks: each wipes the orders before giving its own, so
    // running them the other way round would leave a different last order.
    EXPECT_EQ(TakeOrders(),
              (std::vector<Order>{ClearOrders(), Face(T(80)), ClearOrders(), Interact(Object("R2"))}));
    EXPECT_EQ(Word("mi_EventArmed"), 0u);
    EXPECT_EQ(Word("mi_EventState"), (1u << 9) | (1u << 10));
    OBJ_tdst_GameObject* listener = Object("Listener");
    // Exactly one message may arrive, naming the channel both as sender and as second object.
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(listener), 1);
    const AI_Message* m = AI_EvalFunc_MSGGet_C(listener, 0);
    EXPECT_EQ(m->i_Type, Channel0Gated_C_MsgType_Activate);
    EXPECT_EQ(m->pst_Sender.get(), channel);
    EXPECT_EQ(m->pst_Object2.get(), channel);
    // A later enable: the each-enable hook has done its work once.
    Frame(350, 8);
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_TRUE(TakeOrders().empty());
}

// Enabling event 27 arms a watch on the hero's action. Disabling holds the watch without disarming
// it, so bit 27 stays set and the exchange can still follow later.
TEST_F(Channel0Gated, EventTwentySevensWatchWaitsWhileDisabledAndResumes) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    Frame(350, 27);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(210001, 0, 0.1f), Her(210001, 1, 0.1f)}));
    EXPECT_EQ(Word("mi_EventArmed"), 1u << 27);
    Frame(351, 27);
    // The hero enters the awaited action while the event is disabled, so the 30 silent frames show
    // the watch being held and not merely missing its condition.
    ASSERT_GE(AI_EvalFunc_ACTActionSet_C(hero, 382), 0);
    RunFrames(30);
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_EQ(Word("mi_EventArmed"), 1u << 27);
    // Enabled again: the re-enable says nothing, the watch goes on.
    Frame(350, 27);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{Her(210001, 2, 0.1f), His(210001, 3, 2.5f)}));
    EXPECT_EQ(Word("mi_EventArmed"), 0u);
    // Bit 20 records that the exchange was spoken, and event 28 checks it.
    EXPECT_NE(Word("mi_EventState") & (1u << 20), 0u);
    // Event 28 then stays silent: the exchange was had.
    Frame(350, 28);
    EXPECT_TRUE(TakeLines().empty());
}

// Event 28 looks at the hero's action as it is enabled: 5 gives only the two opening lines, 383
// adds the exchange and sets bit 20. Reset clears that bit between the rows; otherwise an earlier
// exchange would silence a later one.
TEST_F(Channel0Gated, EventTwentyEightPlaysTheExchangeWhenTheHeroIsInTheAction) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    const struct {
        int32_t action;
        std::vector<VoiceLine> lines;
        bool done;
    } cases[] = {
        {5, {Her(210001, 0, 0.1f), Her(210001, 1, 1.0f)}, false},
        {383,
         {Her(210001, 0, 0.1f), Her(210001, 1, 1.0f), Her(210001, 2, 0.1f), His(210001, 3, 0.1f),
          His(210001, 4, 3.0f)},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        Reset();
        ASSERT_GE(AI_EvalFunc_ACTActionSet_C(hero, c.action), 0);
        Frame(350, 28);
        EXPECT_EQ(TakeLines(), c.lines);
        EXPECT_EQ((Word("mi_EventState") & (1u << 20)) != 0, c.done);
    }
}

// Without plays she goes to T72, after event 15 to T76. After event 13 the hero's speed along x
// decides: positive sends her to T76, negative makes her follow him.
TEST_F(Channel0Gated, EventTwoSendsHerBackByPlayFifteenAndThirteenAndTheHeading) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    const struct {
        uint32_t played;
        float speed_x;
        std::vector<Order> orders;
    } cases[] = {
        {0, 1.0f, {ClearOrders(), GoTo(nullptr)}},
        {1u << 15, -1.0f, {ClearOrders(), GoTo(nullptr)}},
        {1u << 13, 1.0f, {ClearOrders(), GoTo(nullptr)}},
        {1u << 13, -1.0f, {ClearOrders(), Follow()}},
    };
    OBJ_tdst_GameObject* expected[] = {T(72), T(76), T(76), nullptr};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Reset();
        SetInt(channel, "mi_EventPlayed", static_cast<int32_t>(cases[i].played));
        // The hook runs at once after the speed is given, before a frame's
        // dynamics change it.
        const MATH_tdst_Vector speed{cases[i].speed_x, 0.0f, 0.0f};
        AI_EvalFunc_DYNSpeedSet_C(hero, &speed);
        EventChannel_fn_DispatchEnable(channel, Channel0Gated_gst_Channel, 2, 0);
        std::vector<Order> orders = cases[i].orders;
        // The GoTo rows get their target here. It is always the second order, after ClearOrders;
        // the Follow row has no expected target and stays as written.
        if (expected[i]) orders[1].target = expected[i];
        EXPECT_EQ(TakeOrders(), orders);
    }
}

TEST_F(Channel0Gated, WithoutTheCompanionHooksThatNeedHerDoNothing) {
    ASSERT_NO_FATAL_FAILURE(Build0());
    AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
    // Object 18 is registered, so the silence below cannot come from its absence.
    Register(0, 18, Object("R18"));
    Frame(350, 0);
    Frame(352, 2);
    Frame(350, 14);
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_TRUE(TakeOrders().empty());
    // The masks are updated even though the hooks did nothing: event 2 counts as played, and 0 and
    // 14 as having been enabled.
    EXPECT_EQ(Word("mi_EventPlayed"), 1u << 2);
    EXPECT_EQ(Word("mi_EventEverEnabled"), (1u << 0) | (1u << 14));
    // Hooks without that mark still say the hero's lines.
    Frame(350, 1);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(210101, 5, 4.0f)}));
}

}  // namespace
