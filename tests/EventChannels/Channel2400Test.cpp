// The channel of base 2400: its gate, the plays that only mark, the place
// count of events 2-7, the hero's action watch of event 2, the shared timer
// of events 3, 8 and 13, event 4's random remark, the busy answer across a
// reload, and event 24's watch that closes the next channel's gate.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChannelFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/EventChannels/Channel2400.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using channeltest::VoiceLine;

// The key reaches the channel as its mk_owner value in Build, and the reload test finds the saved
// factory entry under the same key, so both must use this constant.
constexpr uint32_t kOwner = 0x0B1E9B01u;

// A scripted hero of no model of the game: the channel reads only his
// current action and speed.
const AI_tdst_LayoutVar kHeroVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kHeroLayout = {"HeroProbe2400", 0, 4, kHeroVars};
// The table ends with a null pointer, and an added layout has to stand before it.
const AI_tdst_ModelLayout* const kLayouts[] = {&kHeroLayout, nullptr};

// Build makes the whole scene and each test calls it first, inside ASSERT_NO_FATAL_FAILURE, so
// that a failed build ends the test instead of running on with null objects.
class Channel2400Test : public channeltest::ChannelTest {
protected:
    // Build points main actor slots 0 and 1 at the hero and the companion. Both are emptied before
    // the base class tears down, so neither slot still names an object of this test.
    void TearDown() override {
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        ChannelTest::TearDown();
    }

    // hero_actions: the hero gets an action kit of that many actions (the
    // watches read his current action).
    void Build(int hero_actions = 0) {
        // The probe layouts are put in place before the scene is described, because the hero's
        // model below refers to one of them by name.
        AI_gppst_TestModelLayouts = kLayouts;
        AddGameState();
        AddGlobal();
        AddRegistry();
        AddActorManager();
        AddCamera();
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "HeroProbe2400";
        h.actions = hero_actions;
        Add(h);
        scriptmodel::ModelObject n;
        n.name = "Companion";
        n.layout = "Nalith";
        Add(n);
        // Only places 0, 2, 3, 6 and 11 get a target. Each stands at x equal to its index and goes
        // into the same index of mo_Targets below, so T2 is always target 2.
        for (int k : {0, 2, 3, 6, 11}) AddPlain("T" + std::to_string(k), {float(k), 3.0f, 0.0f});
        // These are loaded but not registered, so the registry knows nothing under 2417 or 2425
        // until a test calls Register. That lets a test choose the frame in which the object
        // appears.
        for (int id : {2417, 2425}) AddPlain("R" + std::to_string(id), {0.0f, float(id - 2400), 0.0f});
        AddChannel("Channel", "EventChannel2400", Channel2400_C_Key_trk_Main, Channel2400_C_Key_trk_Trigger,
                   {"mk_owner " + std::to_string(kOwner)});
        Load();
        channel = Object("Channel");
        hero = Object("Hero");
        companion = Object("Companion");
        manager = Object(Actor_Manager_C_ObjectKey);
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        AI_EvalFunc_AIMainActorSet_C(companion, 1);
        for (int k : {0, 2, 3, 6, 11}) SetObject(channel, "mo_Targets", Object("T" + std::to_string(k)), k);
        // 0x380 is bits 7, 8 and 9. The gate test clears bit 9 (0x180) to shut this channel, and
        // event 24 clears bit 8 (0x280).
        SetInt(manager, "mi_GroupFlags", 0x380);
        // The start track comes last, after the actors, targets and group flags are set. It also
        // reads back saved state, which is why the reload tests run it again.
        RunAs(channel, EventChannel_trk_Idle);
        RunAs(channel, Channel2400_trk_Start);
    }
    // Writes the id and the object into the registry's two parallel tables at the same slot, as a
    // pair. The object goes in as a 32-bit engine address, not as a host pointer.
    void Register(int32_t slot, int32_t id, OBJ_tdst_GameObject* o) {
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        aivars::Elem<int32_t>(registry, ObjectRegistry_mi_Ids_Data, slot) = id;
        aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_IdObjects_Data, slot) = plat::ToEngineAddress(o);
    }
    // Sends one message of type 2 and runs the frame that handles it. In these tests id 350
    // enables an event, 351 disables it and 352 plays it; param is the base plus the event number,
    // so 2413 is event 13.
    void Frame(int32_t id, int32_t param) {
        Send(channel, 2, id, param);
        RunFrames(1);
    }
    // Counts on the script clock, not on a number of frames, and stops at the first frame at or
    // past the end. It can overrun by part of a frame, so the tests keep a margin around each
    // limit.
    void Wait(float seconds) {
        const float end = AI_EvalFunc_TIMEGet_C() + seconds;
        while (AI_EvalFunc_TIMEGet_C() < end) RunFrames(1);
    }
    // The masks are stored as signed integers; reading them unsigned keeps comparisons and shifts
    // plain, bit 31 included.
    uint32_t Word(const char* name) { return static_cast<uint32_t>(GetInt(channel, name)); }
    bool StateBit(int n) { return (Word("mi_EventState") >> n) & 1u; }
    void SetBits(const char* name, uint32_t bits) { SetInt(channel, name, static_cast<int32_t>(bits)); }
    // Sends the channel back to a fresh state between the cases of a table.
    void Reset() {
        // Only the masks, the two counters and the recorded lines go back. Shared times, group
        // flags and the companion's destination stay as the last case left them, so a case that
        // depends on those must set them itself.
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_EventSteps",
                              "mi_EventArmed", "mi_EventState", "mi_Event2Count", "mi_Event26Count"})
            SetInt(channel, w, 0);
        Lines().clear();
    }

    OBJ_tdst_GameObject* channel = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* companion = nullptr;
    OBJ_tdst_GameObject* manager = nullptr;
};

// The ranges differ by message: a play of event 30 leaves every mask at 0, while an enable of
// event 30 sets bit 30. Event 31 is past the end for an enable too.
TEST_F(Channel2400Test, PlaysWithoutProcedureOnlyMarkAndOutOfRangeIsDropped) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        int32_t id, event;
        uint32_t played, enabled;
    } cases[] = {
        {352, 0, 1u << 0, 0},   {352, 13, 1u << 13, 0}, {352, 18, 1u << 18, 0}, {352, 20, 1u << 20, 0},
        {352, 26, 1u << 26, 0}, {352, 28, 1u << 28, 0}, {352, 29, 1u << 29, 0}, {352, 30, 0, 0},
        {350, 31, 0, 0},        {350, 30, 0, 1u << 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.event));
        // Mask bits add up from message to message, so each row starts from zero; otherwise the
        // row for event 13 would still show bit 0 of the row before.
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventSteps", "mi_EventArmed", "mi_EventState",
                              "mi_EventEverEnabled"})
            SetInt(channel, w, 0);
        // Emptied so that an order given in an earlier row cannot pass for one given by this
        // message.
        SetObject(companion, "mk_Destination", nullptr);
        Lines().clear();
        Frame(c.id, 2400 + c.event);
        EXPECT_EQ(Word("mi_EventPlayed"), c.played);
        EXPECT_EQ(Word("mi_EventEnabled"), c.enabled);
        EXPECT_EQ(Word("mi_EventSteps"), 0u);
        EXPECT_EQ(Word("mi_EventArmed"), 0u);
        EXPECT_EQ(Word("mi_EventState"), 0u);
        EXPECT_TRUE(Lines().empty());
        EXPECT_EQ(GetObject(companion, "mk_Destination"), nullptr);
    }
}

TEST_F(Channel2400Test, MessagesWhileFlagNineIsClearAreLost) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // 0x180 is 0x380 without 0x200, so only bit 9 differs from the open state.
    SetInt(manager, "mi_GroupFlags", 0x180);
    Frame(352, 2401);
    Frame(350, 2402);
    EXPECT_EQ(Word("mi_EventPlayed"), 0u);
    EXPECT_EQ(Word("mi_EventEnabled"), 0u);
    SetInt(manager, "mi_GroupFlags", 0x380);
    // A frame with the gate open and no new message: had the earlier play been kept in a queue, it
    // would be marked here.
    RunFrames(1);
    EXPECT_EQ(Word("mi_EventPlayed"), 0u);
    Frame(352, 2401);
    EXPECT_EQ(Word("mi_EventPlayed"), 1u << 1);
}

TEST_F(Channel2400Test, ThePlaceCountRemarksOncePerPlaceInAnyOrder) {
    const std::vector<std::vector<int32_t>> orders = {{2, 3, 4}, {4, 2, 3}, {3, 4, 2}, {4, 3, 2}};
    ASSERT_NO_FATAL_FAILURE(Build());
    for (const auto& order : orders) {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        Reset();
        const int32_t lines[] = {4, 5, 7};
        for (int i = 0; i < 3; ++i) {
            Lines().clear();
            Frame(352, 2400 + order[i]);
            EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 240202, lines[i], 0, 4.0f}}));
        }
        // The count comes back through the pointer. Starting from -1 shows a call that never wrote
        // its result.
        int32_t count = -1;
        Channel2400_fn_iCountStateBits13to15(channel, &count);
        EXPECT_EQ(count, 3);
        Lines().clear();
        // The second event of the order is played again while its place is already counted, and a
        // repeat brings no remark.
        Frame(352, 2400 + order[1]);
        EXPECT_TRUE(Lines().empty());
        // Leaving down to one place: one remark, once.
        Frame(352, 2406);
        EXPECT_TRUE(Lines().empty());
        // The first leave, event 6, was silent. This second one takes the count from 3 down to 1
        // in all, and only now is the remark due.
        Frame(352, 2407);
        EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 240202, 6, 0, 0.1f}}));
        Channel2400_fn_iCountStateBits13to15(channel, &count);
        EXPECT_EQ(count, 1);
    }
}

// An end is a frame without action 88 right after one with it. For 88, 1, 88, 88, 2 the ends fall
// on the second and fifth frames, which makes 2 and starts the exchange. For 88, 1, 88 the second
// run has not ended, so the count stays at 1.
TEST_F(Channel2400Test, EventTwoCountsTwoEndsOfActionEightyEightSeenRunning) {
    const struct {
        const char* what;
        std::vector<int32_t> actions;  // one a frame
        int32_t count;
        bool exchange;
    } cases[] = {
        {"never running", {1, 2, 1}, 0, false},
        {"one end", {88, 1, 1}, 1, false},
        {"two ends", {88, 1, 88, 88, 2}, 2, true},
        {"running at the last frame", {88, 1, 88}, 1, false},
    };
    // The kit has to be larger than 88, or the hero could not be given that action.
    ASSERT_NO_FATAL_FAILURE(Build(100));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // The hero begins each case in another action, so a run of 88 left from the case before
        // cannot count as an end here.
        AI_EvalFunc_ACTActionSet_C(hero, 1);
        SetBits("mi_EventPlayed", 1u << 18);
        Frame(350, 2402);
        Lines().clear();
        for (int32_t a : c.actions) {
            AI_EvalFunc_ACTActionSet_C(hero, a);
            // A refused action would silently turn the case into a different sequence, so the test
            // stops at once if it did not take.
            ASSERT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), a);
            RunFrames(1);
        }
        EXPECT_EQ(GetInt(channel, "mi_Event2Count"), c.count);
        EXPECT_EQ(Lines(), c.exchange ? (std::vector<VoiceLine>{{companion, 240102, 0, 0, 0.1f},
                                                                {hero, 240102, 1, 0, 0.1f}})
                                      : std::vector<VoiceLine>{});
        // Bit 2 is the watch itself: it stays armed below two ends and is dropped once the
        // exchange has been said.
        EXPECT_EQ((Word("mi_EventArmed") >> 2) & 1u, c.exchange ? 0u : 1u);
    }
}

// Event 3's step measures from the shared time, so a later stamp by event 13 puts its end off.
// Without sharing, the step would be over 35 s after event 3; here it is still pending.
TEST_F(Channel2400Test, EventsThreeEightAndThirteenShareOneTimer) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frame(350, 2403);
    EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("T0"));
    EXPECT_EQ(Word("mi_EventSteps"), 1u << 3);
    Wait(10.0f);
    Frame(350, 2413);  // stamps the shared time again
    Lines().clear();
    Wait(25.0f);  // 35 s after event 3, 25 s after 13
    EXPECT_EQ(Word("mi_EventSteps"), 1u << 3);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 240302, 3, 0, 0.1f}}));  // event 13's 20 s line
    Lines().clear();
    // 25 + 5.5 makes 30.5 s since event 13's stamp, and only now does event 3's step end with the
    // hero's line.
    Wait(5.5f);
    EXPECT_EQ(Word("mi_EventSteps"), 0u);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 240102, 3, 0, 0.1f}}));
    // A re-enable sends her to T[0] again and starts no timer.
    Frame(351, 2403);
    // Emptied so that finding T0 again proves a new order and not the one from the first enable.
    SetObject(companion, "mk_Destination", nullptr);
    Frame(350, 2403);
    EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("T0"));
    EXPECT_EQ(Word("mi_EventSteps"), 0u);
}

TEST_F(Channel2400Test, EventFourSaysItsRandomRemarkOnceEitherLineAboutHalfTheTime) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // A fixed seed makes the draw the same on every run, so the bounds below cannot fail by chance
    // on one run and pass on the next.
    MATH_srand(2400);
    int said[2] = {0, 0};
    for (int i = 0; i < 1000; ++i) {
        // With event 0 played, the enable leads to the random remark. Clearing the state word
        // below takes away the mark that it was said, so each round can draw again.
        SetBits("mi_EventPlayed", 1u << 0);
        SetBits("mi_EventState", 0);
        Lines().clear();
        Frame(350, 2404);
        ASSERT_EQ(Lines().size(), 1u);
        ASSERT_EQ(Lines()[0].bank, 240201);
        ASSERT_TRUE(Lines()[0].line == 3 || Lines()[0].line == 4) << Lines()[0].line;
        ++said[Lines()[0].line - 3];
        Lines().clear();
        Frame(350, 2404);
        ASSERT_TRUE(Lines().empty());
    }
    // With even odds, 1000 draws give about 500 each with a spread near 16, so 430 lies more than
    // four spreads below. As the two add up to 1000, neither can pass 569.
    EXPECT_GT(said[0], 430);
    EXPECT_GT(said[1], 430);
    // Before event 0 the first exchange instead; state 24 holds the remark back.
    SetBits("mi_EventPlayed", 0);
    SetBits("mi_EventState", 0);
    Lines().clear();
    Frame(350, 2404);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 240201, 0, 0, 1.0f}, {hero, 240201, 1, 0, 0.1f}}));
    // What this play says itself is dropped on the next line, so the empty list afterwards speaks
    // of event 4 alone.
    Frame(352, 2401);
    Lines().clear();
    Frame(350, 2404);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Channel2400Test, AReloadWithEventSeventeenPendingAnswersBusyUntilTheRestore) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Bit 27 is the state event 24 sets when it sends the companion to object 2417; it is written
    // directly here to skip that path.
    SetBits("mi_EventState", 1u << 27);
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(kOwner, &entry), 1);
    // Value 4 of the entry is the state word. The save adds bit 22 to it, and that bit is what
    // makes the channel answer busy after the load.
    EXPECT_EQ(static_cast<uint32_t>(AI_FACTValueGet(entry, 4)), (1u << 27) | (1u << 22));
    // Stands in for a fresh load: the word is empty, and the start track has to fetch it from the
    // factory entry.
    SetBits("mi_EventState", 0);
    RunAs(channel, Channel2400_trk_Start);
    int32_t busy = -1;
    Channel2400_fn_bIsBusy(channel, &busy);
    EXPECT_EQ(busy, 1);
    // The registry asks only the objects in its listener table, so the channel is entered there
    // before the registry's own answer is checked.
    aivars::Elem<uint32_t>(InstanceOf(Object(ObjectRegistry_C_ObjectKey)), ObjectRegistry_mo_Listeners_Data, 1) =
        plat::ToEngineAddress(channel);
    RunFrames(5);
    ObjectRegistry_fn_bAnyListenerBusy(Object(ObjectRegistry_C_ObjectKey), &busy);
    EXPECT_EQ(busy, 1);
    // Set to 0 first, so that the 1 found after the restore must have been written by it.
    SetInt(companion, "mi_CombatAllowed", 0);
    SetInt(channel, "mi_RestorePending", 1);
    RunFrames(1);
    EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("T2"));
    EXPECT_EQ(GetInt(companion, "mi_CombatAllowed"), 1);
    EXPECT_NE(Word("mi_EventPlayed") & (1u << 17), 0u);
    ObjectRegistry_fn_bAnyListenerBusy(Object(ObjectRegistry_C_ObjectKey), &busy);
    EXPECT_EQ(busy, 0);
}

TEST_F(Channel2400Test, EventFourteensOrderComesBackOnceItsObjectIsRegistered) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetBits("mi_EventState", 1u << 28);
    // Runs the save track directly instead of sending message 7; the start track then turns saved
    // bit 28 into waiting bit 0.
    RunAs(channel, Channel2400_trk_Save);
    SetBits("mi_EventState", 0);
    RunAs(channel, Channel2400_trk_Start);
    EXPECT_TRUE(StateBit(0));
    SetInt(channel, "mi_RestorePending", 1);
    RunFrames(1);
    EXPECT_TRUE(StateBit(0));  // nothing under 2425 yet
    Register(0, 2425, Object("R2425"));
    // The restore is asked for again after the registration. The first attempt found no object and
    // left bit 0 set, which is what lets this one finish the order.
    SetInt(channel, "mi_RestorePending", 1);
    Lines().clear();
    RunFrames(1);
    EXPECT_FALSE(StateBit(0));
    EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("R2425"));
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 240303, 6, 0, 1.0f}}));
    EXPECT_NE(Word("mi_EventPlayed") & (1u << 14), 0u);
}

TEST_F(Channel2400Test, EventTwentyFourSpeaksOnceWhileItsObjectIsMissingThenClosesTheNextGate) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Event 0 has to be played before event 24's watch speaks. Its play says nothing itself, so
    // the lines checked below all come from event 24.
    Frame(352, 2400);
    Frame(350, 2424);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 240102, 4, 0, 1.0f}, {companion, 240102, 5, 0, 3.0f}}));
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x280);
    EXPECT_EQ(GetInt(companion, "mi_ReactionsEnabled"), 0);
    // Bit 8 is set again by hand: if a retry cleared it a second time, the value would fall back
    // to 0x280.
    SetInt(manager, "mi_GroupFlags", 0x380);
    Lines().clear();
    RunFrames(10);
    // Retried, but neither said again nor the flag cleared again.
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x380);
    EXPECT_EQ(Word("mi_EventArmed"), 1u << 24);
    EXPECT_FALSE(StateBit(27));
    Register(3, 2417, Object("R2417"));
    // One frame is enough, because the armed watch looks for its object in each frame. Finding it
    // sets bit 27 and ends the watch.
    RunFrames(1);
    EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("R2417"));
    EXPECT_TRUE(StateBit(27));
    EXPECT_EQ(Word("mi_EventArmed"), 0u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Channel2400Test, EventTwentyFourWithItsObjectThereSendsHerAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Register(0, 2417, Object("R2417"));
    // The reverse order of the test before: the event is enabled first and waits armed, and event
    // 0's play sets it off.
    Frame(350, 2424);
    RunFrames(2);
    EXPECT_TRUE(Lines().empty());  // waits for event 0
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x380);
    Frame(352, 2400);
    RunFrames(1);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 240102, 4, 0, 1.0f}, {companion, 240102, 5, 0, 3.0f}}));
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x280);
    EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("R2417"));
    EXPECT_TRUE(StateBit(27));
}

}  // namespace
