// The channel of base 2500: its two-word masks, what plays and enables do
// to the companion, the voice lines and the masks, the steps that wait on a
// registry object, the hero's action watch of event 20, and its state kept
// in two factory entries with the busy answer across a reload.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChannelFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/EventChannels/Channel2500.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using channeltest::VoiceLine;

// Two keys because the state fills two factory entries: the channel's own key holds the low words,
// the store's key the high words and the times C and D.
constexpr uint32_t kOwner = 0x0B1E9A01u;
constexpr uint32_t kStoreOwner = 0x0B1E9A02u;

// The hero as the watch reads him: his action id at its offset.
const AI_tdst_LayoutVar kHeroVars[] = {{"mi_ActionId", Tarvo_mi_ActionId, AI_LayoutType::Int}};
// The size is the offset plus 4, just enough for the one integer to lie where the hero's real
// layout has it.
const AI_tdst_ModelLayout kHeroLayout = {"HeroProbe2500", 0, static_cast<uint32_t>(Tarvo_mi_ActionId) + 4u, kHeroVars};
// The state store: its owner key in its first word.
const AI_tdst_LayoutVar kStoreVars[] = {{"mk_owner", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kStoreLayout = {"StoreProbe2500", 0, 4, kStoreVars};
const AI_tdst_ModelLayout* const kLayouts[] = {&kHeroLayout, &kStoreLayout, nullptr};

// The same plan as any channel scene, with two additions: a store object whose key names the
// second factory entry, and a listener that receives the channel's message.
class Channel2500Test : public channeltest::ChannelTest {
protected:
    // The two main actor slots are emptied before the base class tears down, so they do not go on
    // naming this test's hero and companion.
    void TearDown() override {
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        ChannelTest::TearDown();
    }

    // With with_store false the store object is still loaded, but the channel's mo_StateStore is
    // left unset; only the link is missing.
    void Build(bool with_store = true) {
        AI_gppst_TestModelLayouts = kLayouts;
        AddGameState();
        AddGlobal();
        AddRegistry();
        AddActorManager();
        AddCamera();
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "HeroProbe2500";
        Add(h);
        scriptmodel::ModelObject n;
        n.name = "Companion";
        n.layout = "Nalith";
        Add(n);
        scriptmodel::ModelObject store;
        store.name = "Store";
        store.layout = "StoreProbe2500";
        store.values = {"mk_owner " + std::to_string(kStoreOwner)};
        Add(store);
        // The index in mo_Targets and the number in the name are the same, and places not listed
        // here stay unset.
        for (int k : {1, 2, 4, 12, 19, 20, 24}) AddPlain("T" + std::to_string(k), {float(k), 3.0f, 0.0f});
        // Loaded without an entry in the registry, so a lookup under 2506, 2508 or 2519 finds
        // nothing until a test registers the object.
        for (int id : {2506, 2508, 2519}) AddPlain("R" + std::to_string(id), {0.0f, float(id - 2500), 0.0f});
        AddPlain("Listener", {0.0f, -3.0f, 0.0f});
        AddChannel("Channel", "EventChannel2500", Channel2500_C_Key_trk_Main, Channel2500_C_Key_trk_Trigger,
                   {"mk_owner " + std::to_string(kOwner)});
        Load();
        channel = Object("Channel");
        hero = Object("Hero");
        companion = Object("Companion");
        camera = Object(EventChannel_C_Key_Camera);
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        AI_EvalFunc_AIMainActorSet_C(companion, 1);
        for (int k : {1, 2, 4, 12, 19, 20, 24})
            SetObject(channel, "mo_Targets", Object("T" + std::to_string(k)), k);
        if (with_store) SetObject(channel, "mo_StateStore", Object("Store"));
        SetObject(channel, "mo_MessageTarget", Object("Listener"));
        // Bits 7, 8 and 9 are set. Event 1 later clears bit 9, which turns 0x380 into 0x180.
        SetInt(Object(Actor_Manager_C_ObjectKey), "mi_GroupFlags", 0x380);
        RunAs(channel, EventChannel_trk_Idle);
        // Must follow the store link above: the start track reads the high words back through the
        // store's key.
        RunAs(channel, Channel2500_trk_Start);
    }
    // Registers o under id in the registry's id table.
    void Register(int32_t slot, int32_t id, OBJ_tdst_GameObject* o) {
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        aivars::Elem<int32_t>(registry, ObjectRegistry_mi_Ids_Data, slot) = id;
        aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_IdObjects_Data, slot) = plat::ToEngineAddress(o);
    }
    // Message ids are 350 for enable, 351 for disable and 352 for play, with the event number
    // added to 2500. The frame after the send is the one in which the channel takes it.
    void Frame(int32_t id, int32_t param) {
        Send(channel, 2, id, param);
        RunFrames(1);
    }
    // Frames until the script clock has gone on by `seconds`.
    void Wait(float seconds) {
        // The end is fixed once, before the loop, so the overrun is less than one frame however
        // long the wait.
        const float end = AI_EvalFunc_TIMEGet_C() + seconds;
        while (AI_EvalFunc_TIMEGet_C() < end) RunFrames(1);
    }
    uint32_t Word(const char* name) { return static_cast<uint32_t>(GetInt(channel, name)); }
    OBJ_tdst_GameObject* Destination() { return GetObject(companion, "mk_Destination"); }
        // Sends the channel back to a fresh state between the cases of a table.
    void Reset() {
        // Both halves of each mask are cleared; a forgotten high word would carry events 32 and up
        // into the next case.
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_EventSteps",
                              "mi_EventArmed", "mi_EventState", "mi_EventPlayedHigh", "mi_EventEnabledHigh",
                              "mi_EventEverEnabledHigh", "mi_EventStepsHigh", "mi_EventArmedHigh",
                              "mi_EventStateHigh"})
            SetInt(channel, w, 0);
        // Zero means that no time was stamped, which the action watch test relies on when it
        // checks mf_EventTimeD.
        for (const char* t : {"mf_EventTimeA", "mf_EventTimeB", "mf_EventTimeC", "mf_EventTimeD"})
            SetFloat(channel, t, 0.0f);
        SetObject(companion, "mk_Destination", nullptr);
        Lines().clear();
    }

    OBJ_tdst_GameObject* channel = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* companion = nullptr;
    OBJ_tdst_GameObject* camera = nullptr;
};

// The bit in the high word is the event number minus 32: event 40 sets bit 8, and the low words
// stay 0.
TEST_F(Channel2500Test, EventsAboveThirtyOneLiveInTheHighWords) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frame(350, 2540);
    EXPECT_EQ(Word("mi_EventEnabledHigh"), 1u << 8);
    EXPECT_EQ(Word("mi_EventEverEnabledHigh"), 1u << 8);
    EXPECT_EQ(Word("mi_EventEnabled"), 0u);
    EXPECT_EQ(Word("mi_EventEverEnabled"), 0u);
    Frame(351, 2540);
    EXPECT_EQ(Word("mi_EventEnabledHigh"), 0u);
    // Disabling takes the bit out of the enabled mask only; the ever-enabled mask keeps it as a
    // record of the first enable.
    EXPECT_EQ(Word("mi_EventEverEnabledHigh"), 1u << 8);
    // Armed bits 40-44 have no frame work: set, they stay and nothing runs.
    SetInt(channel, "mi_EventArmedHigh", 0x1F00);
    Lines().clear();
    RunFrames(3);
    EXPECT_EQ(Word("mi_EventArmedHigh"), 0x1F00u);
    EXPECT_TRUE(Lines().empty());
    // Past event 44 nothing is taken.
    Frame(350, 2545);
    // Event 45 would be bit 13 of the high words. The enabled word stays 0 and the ever-enabled
    // word keeps just event 40's bit.
    EXPECT_EQ(Word("mi_EventEnabledHigh"), 0u);
    EXPECT_EQ(Word("mi_EventEverEnabledHigh"), 1u << 8);
}

// Event 24 is the last play that marks; from 25 on a play changes nothing, although enables are
// taken up to 44. So every row expects the high played word to be 0.
TEST_F(Channel2500Test, PlaysWithoutProcedureOnlyMarkAndLatePlaysAreDropped) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        int32_t event;
        uint32_t played_low, played_high;
    } cases[] = {
        {2, 1u << 2, 0},   {11, 1u << 11, 0}, {15, 1u << 15, 0}, {16, 1u << 16, 0}, {18, 1u << 18, 0},
        {21, 1u << 21, 0}, {22, 1u << 22, 0}, {23, 1u << 23, 0}, {24, 1u << 24, 0}, {25, 0, 0},
        {31, 0, 0},        {32, 0, 0},        {40, 0, 0},        {44, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Cleared for each row because the expected values are whole words, not single bits.
        for (const char* w : {"mi_EventPlayed", "mi_EventPlayedHigh", "mi_EventSteps", "mi_EventArmed",
                              "mi_EventState", "mi_EventEverEnabled"})
            SetInt(channel, w, 0);
        SetObject(companion, "mk_Destination", nullptr);
        Lines().clear();
        Frame(352, 2500 + c.event);
        EXPECT_EQ(Word("mi_EventPlayed"), c.played_low);
        EXPECT_EQ(Word("mi_EventPlayedHigh"), c.played_high);
        EXPECT_EQ(Word("mi_EventSteps"), 0u);
        EXPECT_EQ(Word("mi_EventArmed"), 0u);
        EXPECT_EQ(Word("mi_EventState"), 0u);
        EXPECT_TRUE(Lines().empty());
        EXPECT_EQ(Destination(), nullptr);
    }
}

// One running story: each part builds on the masks, flags and clock left by the part before, so
// the order of the messages matters.
TEST_F(Channel2500Test, EnablesAndPlaysOrderTheCompanionAndSpeak) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* manager = Object(Actor_Manager_C_ObjectKey);
    // Event 1's first enable clears the next channel's gate, and only the
    // first does.
    Frame(350, 2501);
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x180);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 250102, 0, 0, 0.1f}}));
    EXPECT_EQ(Destination(), Object("T1"));
    EXPECT_EQ(GetInt(companion, "mi_ReactionsEnabled"), 0);
    // Put back by hand, so that a second clearing by the repeated enable would show as 0x180.
    SetInt(manager, "mi_GroupFlags", 0x380);
    // Event 1 is disabled first, so the next message is a true new enable; the ever-enabled bit is
    // still set and keeps it from counting as the first.
    Frame(351, 2501);
    Lines().clear();
    Frame(350, 2501);
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x380);
    EXPECT_TRUE(Lines().empty());
    // Its first play sends her on, says the pair and starts step 1; a second
    // play only marks.
    Frame(352, 2501);
    EXPECT_EQ(Destination(), Object("T2"));
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 250201, 1, 0, 0.1f}, {hero, 250201, 2, 0, 0.1f}}));
    EXPECT_EQ(GetInt(companion, "mi_CombatAllowed"), 0);
    EXPECT_EQ(Word("mi_EventSteps"), 1u << 1);
    Lines().clear();
    Frame(352, 2501);
    EXPECT_TRUE(Lines().empty());
    // Brackets the length of step 1: still pending after 5 s, over by 5.6 s. Combat is off from
    // the play until the step ends.
    Wait(5.0f);
    EXPECT_EQ(Word("mi_EventSteps"), 1u << 1);
    Wait(0.6f);
    EXPECT_EQ(Word("mi_EventSteps"), 0u);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 250102, 1, 0, 0.1f}}));
    EXPECT_EQ(GetInt(companion, "mi_CombatAllowed"), 1);
    // Event 35 speaks through the camera once per game.
    Lines().clear();
    Frame(350, 2535);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{camera, 250103, 0, 0, 2.0f}}));
    EXPECT_EQ(GetInt(companion, "mi_ReactionsEnabled"), 1);
    // With the ever-enabled bits gone, event 35 looks as if it had never been enabled. It still
    // stays silent, so the once-only mark is kept apart from that mask.
    SetInt(channel, "mi_EventEverEnabledHigh", 0);
    Lines().clear();
    Frame(350, 2535);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Channel2500Test, AStepWaitsForItsRegistryObject) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frame(352, 2514);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 250302, 5, 0, 3.5f}, {companion, 250302, 6, 0, 15.0f}}));
    // Long enough for the step's own delay to be over, so from here on only the missing object
    // holds it back.
    Wait(6.0f);
    // Nothing under 2508: the step stays and asks again every frame.
    EXPECT_EQ(Word("mi_EventSteps"), 1u << 14);
    EXPECT_EQ(Destination(), nullptr);
    Register(0, 2508, Object("R2508"));
    // No new message is needed: the pending step asks again in this frame, finds the object,
    // orders the companion there and clears its bit.
    RunFrames(1);
    EXPECT_EQ(Word("mi_EventSteps"), 0u);
    EXPECT_EQ(Destination(), Object("R2508"));
}

// The step asks at its end whether event 10 was ever enabled. Enabled at 5 s, well before the end,
// event 10 keeps the step pending and the line unsaid.
TEST_F(Channel2500Test, StepEightEndsOnlyWhileEventTenWasNeverEnabled) {
    const struct {
        const char* what;
        bool enable10;
        bool line;
    } cases[] = {{"event 10 never enabled", false, true}, {"event 10 enabled at 5 s", true, false}};
    ASSERT_NO_FATAL_FAILURE(Build());
    // Registered before any play, so event 8 can send the companion in the same frame and the test
    // is about the end of the step alone.
    Register(0, 2508, Object("R2508"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Frame(352, 2508);
        EXPECT_EQ(Destination(), Object("R2508"));
        Wait(5.0f);
        if (c.enable10) Frame(350, 2510);
        // Drops what the play and the enable said, so only lines from the next 12 s are compared.
        Lines().clear();
        Wait(12.0f);
        // Both sides are truth values: the step bit must still stand exactly when no line is
        // expected.
        EXPECT_EQ(Word("mi_EventSteps") == (1u << 8), !c.line);
        EXPECT_EQ(Lines(), c.line ? (std::vector<VoiceLine>{{companion, 250302, 7, 0, 0.1f}})
                                  : std::vector<VoiceLine>{});
    }
}

// The watch wants an action outside the band, then one inside, then one outside. 1072, 1080 lacks
// the first outside, so nothing is sent; 1072, 1075, 1071, 1075 has all three after its first
// value. The row 1069, 1074, 1070, 1080 sends nothing, so neither 1070 nor 1074 counts as inside,
// while 1071 and 1072 do.
TEST_F(Channel2500Test, TheActionWatchOfEventTwentyNeedsOutInOut) {
    const struct {
        const char* what;
        std::vector<int32_t> actions;
        uint32_t played;  // besides 7
        bool message;
    } cases[] = {
        {"out, in, out", {1069, 1072, 1080}, 0, true},
        {"out, in at the band's edge, out", {1069, 1074, 1070, 1080}, 0, false},
        {"in first", {1072, 1080}, 0, false},
        {"in, out, in, out", {1072, 1075, 1071, 1075}, 0, true},
        {"with event 14 played", {1069, 1072, 1080}, 1u << 14, false},
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    // The listener's box is switched on once for all cases and emptied before each, so the count
    // below belongs to the current case.
    AI_EvalFunc_MSGBoxEnable_C(Object("Listener"));
    Register(0, 2506, Object("R2506"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        AI_EvalFunc_MSGBoxEmpty_C(Object("Listener"));
        SetInt(hero, "mi_ActionId", 1072);  // inside the band while the watch starts
        // Event 7 is marked played in every case; the last row adds event 14, which alone keeps
        // the same three actions from sending the message.
        SetInt(channel, "mi_EventPlayed", static_cast<int32_t>((1u << 7) | c.played));
        Frame(350, 2520);
        EXPECT_EQ(Word("mi_EventArmed"), 1u << 20);
        for (int32_t v : c.actions) {
            SetInt(hero, "mi_ActionId", v);
            // One frame for each value, because the watch compares the action frame by frame and
            // would miss a value replaced before it ran.
            RunFrames(1);
        }
        OBJ_tdst_GameObject* listener = Object("Listener");
        if (!c.message) {
            EXPECT_EQ(AI_EvalFunc_MSGCount_C(listener), 0);
            // Without the full sequence the time is not stamped either, so the later line and
            // interaction can never come due.
            EXPECT_EQ(GetFloat(channel, "mf_EventTimeD"), 0.0f);
        } else {
            ASSERT_EQ(AI_EvalFunc_MSGCount_C(listener), 1);
            const AI_Message* m = AI_EvalFunc_MSGGet_C(listener, 0);
            EXPECT_EQ(m->i_Type, Channel2500_C_MsgType_Reached);
            EXPECT_EQ(m->pst_Sender.get(), channel);
            EXPECT_EQ(m->pst_Object2.get(), channel);
            EXPECT_NE(GetFloat(channel, "mf_EventTimeD"), 0.0f);
            // The hero's line after 2.5 s; the interaction after 6 s.
            Lines().clear();
            // Both waits count from the same stamp: 2.6 s passes the 2.5 s mark, and another 3.5 s
            // brings it to 6.1 s, just past 6.
            Wait(2.6f);
            EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 250302, 2, 0, 0.1f}}));
            Wait(3.5f);
            EXPECT_EQ(Destination(), Object("R2506"));
            EXPECT_EQ(Word("mi_EventArmed"), 0u);
            // Still one: the watch does not send again while its timed part runs out.
            EXPECT_EQ(AI_EvalFunc_MSGCount_C(listener), 1);
        }
    }
}

TEST_F(Channel2500Test, ASavedBusyFlagComesBackAndTheRestoreResumesTheDialogue) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Register(0, 2519, Object("R2519"));
    Frame(350, 2532);  // sends her to the interaction: state 18
    EXPECT_EQ(Destination(), Object("R2519"));
    EXPECT_EQ(Word("mi_EventState"), 1u << 18);
    int32_t busy = -1;
    Channel2500_fn_bIsBusy(channel, &busy);
    EXPECT_EQ(busy, 0);  // the flag is computed by a save
    // The two values differ, so a save or load that mixed up the words for steps and state would
    // be seen.
    SetInt(channel, "mi_EventStepsHigh", 0x5);
    SetInt(channel, "mi_EventStateHigh", 0x9);
    const float now = AI_EvalFunc_TIMEGet_C();
    // One time is stamped 3 s in the past and the other left at zero, to cover both ways a time is
    // saved.
    SetFloat(channel, "mf_EventTimeC", now - 3.0f);
    SetFloat(channel, "mf_EventTimeD", 0.0f);
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* own = nullptr;
    AI_FactoryData* second = nullptr;
    ASSERT_EQ(AI_FactoryFind(kOwner, &own), 1);
    ASSERT_EQ(AI_FactoryFind(kStoreOwner, &second), 1);
    // The low state word goes into the channel's own entry, with bit 21 added by the save as the
    // busy flag.
    EXPECT_EQ(AI_FACTValueGet(own, 4), static_cast<int32_t>((1u << 18) | (1u << 21)));
    EXPECT_EQ(AI_FACTValueGet(own, 0), 0);  // event 32 is in the high word only
    EXPECT_EQ(AI_FACTValueGet(second, 0), static_cast<int32_t>(1u << 0));  // ever-enabled 32
    EXPECT_EQ(AI_FACTValueGet(second, 2), 0x5);
    EXPECT_EQ(AI_FACTValueGet(second, 4), 0x9);
    // A time is saved as its distance from the clock: about -3 s, less the frame that ran between
    // reading now and the save. The absolute time would mean nothing after a load.
    EXPECT_NEAR(AI_FACTFloatGet(second, 5), -3.0f - (AI_EvalFunc_TIMEGet_C() - now), 1e-3f);
    // A time never stamped stays exactly 0; turned into a distance, it would come back as a real
    // stamp.
    EXPECT_EQ(AI_FACTFloatGet(second, 6), 0.0f);

    // A new start from the data's values brings both halves back.
    for (const char* w : {"mi_EventState", "mi_EventStepsHigh", "mi_EventStateHigh", "mi_EventEverEnabledHigh"})
        SetInt(channel, w, 0);
    SetFloat(channel, "mf_EventTimeC", 0.0f);
    // Moves the clock on before the start, so that a time restored without adding the current
    // clock would be far off.
    Wait(10.0f);
    RunAs(channel, Channel2500_trk_Start);
    EXPECT_EQ(Word("mi_EventState"), (1u << 18) | (1u << 21));
    EXPECT_EQ(Word("mi_EventStepsHigh"), 0x5u);
    EXPECT_EQ(Word("mi_EventStateHigh"), 0x9u);
    EXPECT_EQ(Word("mi_EventEverEnabledHigh"), 1u);
    // The clock now plus the saved distance: 3 s and one frame, taken as 0.02 s, before the
    // present, with some room for the frame length.
    EXPECT_NEAR(GetFloat(channel, "mf_EventTimeC"), AI_EvalFunc_TIMEGet_C() - 3.0f - 0.02f, 0.05f);
    // Busy, to the registry too, until the restore has run.
    aivars::Elem<uint32_t>(InstanceOf(Object(ObjectRegistry_C_ObjectKey)), ObjectRegistry_mo_Listeners_Data, 0) =
        plat::ToEngineAddress(channel);
    // The answer does not wear off with time: after 30 frames the channel is still busy, because
    // only the restore clears the flag.
    RunFrames(30);
    ObjectRegistry_fn_bAnyListenerBusy(Object(ObjectRegistry_C_ObjectKey), &busy);
    EXPECT_EQ(busy, 1);
    Lines().clear();
    SetInt(channel, "mi_RestorePending", 1);
    RunFrames(1);
    EXPECT_EQ(GetInt(channel, "mi_RestorePending"), 0);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 260101, 3, 0, 3.0f},
                                               {hero, 260101, 4, 0, 0.1f},
                                               {companion, 260101, 5, 0, 0.1f},
                                               {hero, 260101, 6, 0, 5.0f},
                                               {companion, 260101, 7, 0, 0.1f}}));
    // State 18 was the pending interaction, so the restore goes on from there: it marks event 19
    // played, sends her to its place and starts step 19.
    EXPECT_EQ(Destination(), Object("T19"));
    EXPECT_NE(Word("mi_EventPlayed") & (1u << 19), 0u);
    EXPECT_EQ(Word("mi_EventSteps"), 1u << 19);
    ObjectRegistry_fn_bAnyListenerBusy(Object(ObjectRegistry_C_ObjectKey), &busy);
    EXPECT_EQ(busy, 0);
    // A restore with the flag clear does nothing.
    Lines().clear();
    SetInt(channel, "mi_RestorePending", 1);
    RunFrames(1);
    EXPECT_TRUE(Lines().empty());
}

// The enable of event 40 lives in a high word only, so it is lost without the store, and no entry
// is made under the store's key either.
TEST_F(Channel2500Test, WithoutAStoreTheHighWordsAreNotKept) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    Frame(350, 2540);
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    EXPECT_EQ(AI_FactoryFind(kStoreOwner, &entry), 0);
    // Cleared by hand before the start, so a bit found afterwards could only have come from saved
    // data.
    SetInt(channel, "mi_EventEverEnabledHigh", 0);
    RunAs(channel, Channel2500_trk_Start);
    EXPECT_EQ(Word("mi_EventEverEnabledHigh"), 0u);
}

TEST_F(Channel2500Test, WithoutTheCompanionTheMasksStillChange) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The slot is emptied after the start track has run, so the channel has to cope with losing
    // her in the middle of play.
    AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
    Frame(352, 2501);
    EXPECT_EQ(Word("mi_EventSteps"), 1u << 1);
    // Of the pair said by event 1 only the hero's half is left; the companion's is skipped and the
    // step starts all the same.
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 250201, 2, 0, 0.1f}}));
    EXPECT_EQ(GetObject(channel, "mo_Nalith"), nullptr);
}

}  // namespace
