// The small narration channels of bases 6200, 1200, 4000, 0, 1300 and 1500:
// which messages each takes, the lines and orders of its events, its
// watches, and what a save and a new start keep.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChannelFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/Channel0.h"
#include "GameScripts/EventChannels/Channel1200.h"
#include "GameScripts/EventChannels/Channel1300.h"
#include "GameScripts/EventChannels/Channel1500.h"
#include "GameScripts/EventChannels/Channel4000.h"
#include "GameScripts/EventChannels/Channel6200.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using channeltest::VoiceLine;

// Build() writes this key into the channel's mk_owner value, and Entry() looks up the saved data
// under the same key. The two must agree, or Entry() finds nothing.
constexpr uint32_t kOwner = 0x0B1E9002u;
// Names the Spawner object that the 1500 fight sound tests point mk_ActorGroup at.
constexpr uint32_t kGroupKey = 0x0B1E9010u;
constexpr uint32_t kPlayerKey = 0xCC000431u;

// One call of the order watch. The target object is dropped, so tests compare which orders were
// given, in what sequence and with which value. The defaulted comparison lets EXPECT_EQ take whole
// vectors.
struct Order {
    EventChannel_Order order;
    int32_t value;
    bool operator==(const Order&) const = default;
};
// The watch is a plain function pointer, so its lambda can capture nothing and reaches the list
// through this function instead. The static list outlives a test, which is why SetUp() clears it.
std::vector<Order>& Orders() {
    static std::vector<Order> orders;
    return orders;
}
struct Sound {
    int32_t family;
    uint32_t event;
    bool operator==(const Sound&) const = default;
};
std::vector<Sound>& Sounds() {
    static std::vector<Sound> sounds;
    return sounds;
}

// Shared by the tests of all six channels: it builds a small world round one channel, sends it
// messages and reads back its variables, the global state words and its saved entry. A test calls
// Build() first, since the object pointers are null until then.
class SmallChannels : public channeltest::ChannelTest {
protected:
    void SetUp() override {
        Orders().clear();
        Sounds().clear();
        // Both watches are set before the base SetUp(), after the lists were emptied, so a test
        // sees only its own calls.
        EventChannel_gpfn_OrderWatch = [](OBJ_tdst_GameObject*, EventChannel_Order order, OBJ_tdst_GameObject*,
                                          int32_t value) { Orders().push_back({order, value}); };
        Channel1500_gpfn_SoundWatch = [](OBJ_tdst_GameObject*, int32_t family, uint32_t event) {
            Sounds().push_back({family, event});
        };
        ChannelTest::SetUp();
    }
    void TearDown() override {
        // Build() put this test's objects into main actor slots 0 and 1. They are emptied before
        // the base tears the world down, so that no slot keeps pointing at an object that is gone.
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        ChannelTest::TearDown();
        // Removed only after the base TearDown(), so an order or sound given during it still finds
        // its watch.
        EventChannel_gpfn_OrderWatch = nullptr;
        Channel1500_gpfn_SoundWatch = nullptr;
    }

    // The tests fill this by position, so the order of the fields matters: a new field belongs at
    // the end, or existing calls would silently set the wrong one.
    struct Setup {
        const char* layout;
        uint32_t main = 0, trigger = 0;
        int32_t (*start)() = nullptr;
        // When false the channel gets no mk_owner value. The 4000 tests use this, as that channel
        // is expected to save nothing.
        bool owner = true;
        bool companion = false;
        bool hint_manager = false;
        bool group = false;
        std::vector<std::string> values{};
        // Goes to the third track slot, which is index 2 in apst_Tracks. Only the test of the dead
        // hero fills it, to see the fight sound end its own track.
        uint32_t track2 = 0;
    };
    // The shared objects, a hero (the Tarvo layout: his availability is
    // read from it; a body for his speed), the camera and one channel,
    // started with both listener switches on.
    void Build(const Setup& s) {
        // All objects are added to the model first and only exist after Load(), so the lookups by
        // name or key must stay below it.
        AddGameState();
        AddGlobal();
        AddRegistry();
        AddCamera();
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "Tarvo";
        h.body = true;
        h.key = kPlayerKey;
        Add(h);
        if (s.companion) AddPlain("Companion", {2.0f, 0.0f, 0.0f});
        if (s.hint_manager) {
            scriptmodel::ModelObject m;
            m.name = "HintManager";
            m.layout = "HintManager";
            m.key = HintManager_C_ObjectKey;
            Add(m);
        }
        if (s.group) {
            scriptmodel::ModelObject g;
            g.name = "Group";
            g.layout = "Spawner";
            g.key = kGroupKey;
            Add(g);
        }
        // Copied because the setup is const and the owner value may have to be appended.
        std::vector<std::string> values = s.values;
        if (s.owner) values.push_back("mk_owner " + std::to_string(kOwner));
        scriptmodel::ModelObject c;
        c.name = "Channel";
        c.layout = s.layout;
        // Slot 0 is the main track, slot 1 the trigger track and slot 2 the optional extra one. A
        // key of 0 leaves its slot without a track.
        c.tracks = {s.main, s.trigger, s.track2, 0, 0};
        c.values = values;
        Add(c);
        Load();
        channel = Object("Channel");
        hero = Object("Hero");
        camera = Object(EventChannel_C_Key_Camera);
        // Slot 0 is the hero and slot 1 the companion. Without a companion slot 1 is left alone,
        // which the 1500 test without orders depends on.
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        if (s.companion) AI_EvalFunc_AIMainActorSet_C(Object("Companion"), 1);
        // Both switches are set before the start body runs, so a channel that enters itself in the
        // registry while starting finds them on.
        SetGameStateWord(EventChannel_GameState_mi_RegistryListen, 1);
        SetGameStateWord(EventChannel_GameState_mi_SectorListen, 1);
        // The idle body gives the channel its message box, without which the messages of Frame()
        // would have nowhere to go. It therefore runs before the start body and before any Send().
        RunAs(channel, EventChannel_trk_Idle);
        if (s.start) RunAs(channel, s.start);
        start_ = s.start;
    }
    // Sends one message and runs one frame, so the channel's tracks have handled it on return.
    // Note the argument order: the type comes last here but first in Send(). In these tests id 350
    // enables, 351 disables and 352 plays an event, and param is the channel's base plus the event
    // number.
    void Frame(int32_t id, int32_t param, int32_t type = 2) {
        Send(channel, type, id, param);
        RunFrames(1);
    }
    // Whether the hero is free: life, behaviour state and action as his
    // availability reads them.
    void HeroFree(bool free) { SetInt(hero, "mi_Life", free ? 100 : 0); }
    // Type 7 with id 1 asks a channel to write its state away; Entry() can read the words
    // afterwards.
    void Save() { Frame(1, 0, 7); }
    // A new start from the data's values, as a reload gives.
    void Restart(std::initializer_list<const char*> masks) {
        // The named masks are zeroed before the start body runs, so whatever they hold afterwards
        // came from the saved entry. Variables not named keep their running values.
        for (const char* m : masks) SetInt(channel, m, 0);
        RunAs(channel, start_);
    }
    // The once-flags of all channels share one global word. Clearing it lets a line be said again
    // that a flag had silenced.
    void ClearOnceFlags() { SetGameStateWord(EventChannel_GameState_mi_OnceFlags, 0); }
    // Shifts bit k down to the lowest place: with the word at 8, k = 3 gives 8 >> 3 = 1, so true,
    // and k = 2 gives 2, whose lowest bit is 0, so false.
    bool OnceFlag(int k) const { return (GameStateWord(EventChannel_GameState_mi_OnceFlags) >> k) & 1; }
    bool Listening() const {
        // The registry keeps its listeners as 32-bit engine addresses, so the pointer is converted
        // once and compared in that form.
        const uint32_t word = plat::ToEngineAddress(channel);
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        for (int i = 0; i < ObjectRegistry_C_ListenerCount; ++i)
            if (aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_Listeners_Data, i) == word) return true;
        return false;
    }
    // Reads one word of the entry saved under kOwner. What a slot means is up to each channel, so
    // slot numbers can't be carried from one test to another.
    int32_t Entry(int32_t slot) const {
        AI_FactoryData* entry = nullptr;
        // An odd number rather than 0 for a missing entry, so that a test fails visibly instead of
        // taking it for a saved zero.
        if (AI_FactoryFind(kOwner, &entry) != 1) return -12345;
        return AI_FACTValueGet(entry, slot);
    }

    OBJ_tdst_GameObject* channel = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* camera = nullptr;

private:
    // The start body given to Build(), kept so that Restart() can run the same one again.
    int32_t (*start_)() = nullptr;
};

// One message and the line expected from it. With speaker 0 silence is expected and bank, line and
// delay are ignored, so silent rows stop early.
struct Step {
    int32_t type, id, param;
    char speaker = 0;  // 'h' hero, 'c' camera, 0 none
    int32_t bank = 0, line = 0;
    float delay = 0.0f;
};

// ------------------------------------------------------------------ 6200

TEST_F(SmallChannels, Channel6200TakesItsIdsOfAnyTypeAndNoDisable) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel6200", Channel6200_C_Key_trk_Main, 0, Channel6200_trk_Start}));
    EXPECT_EQ(GetInt(Object(Global_C_ObjectKey), "mi_GameFlags") & 1, 1);
    EXPECT_TRUE(Listening());
    // The rows run in sequence on one channel, and each relies on the state left by those before
    // it. Param minus 6200 is the event: 6201 is event 1, and 6205 is event 5, the first one out
    // of range.
    const Step steps[] = {
        {2, 350, 6201, 'c', 620201, 0, 3.0f},  // first enable of event 1
        {2, 350, 6201, 0},                     // enabled again: nothing
        {5, 350, 6204, 0},                     // another type counts: enabled bit 4
        {2, 351, 6204, 0},                     // no disable: the bit stays
        {2, 350, 6205, 0},                     // past the five events
        {2, 350, -1, 0},
        {9, 352, 6200, 'h', 620102, 0, 1.0f},  // play 0 of another type
        {2, 352, 6200, 0},                     // played already
        {2, 352, 6201, 'c', 620101, 0, 0.0f},
        {2, 352, 6201, 0},
        {2, 352, 6202, 0},  // two plays only
    };
    // The recorded lines are emptied before each message, so every row is checked for exactly its
    // own line or for none at all.
    for (const Step& s : steps) {
        Lines().clear();
        Frame(s.id, s.param, s.type);
        std::vector<VoiceLine> want;
        if (s.speaker) want.push_back({s.speaker == 'h' ? hero : camera, s.bank, s.line, 0, s.delay});
        EXPECT_EQ(Lines(), want) << s.type << " " << s.id << " " << s.param;
    }
    // 0x12 is bits 1 and 4, from the enables of 6201 and 6204. Bit 4 is still there although 351
    // was sent for it.
    EXPECT_EQ(GetInt(channel, "mi_EventEnabled"), 0x12);
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 0x12);
    // 3 is bits 0 and 1. Playing 6202 left no bit, as there is no third play.
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 3);
}

TEST_F(SmallChannels, Channel6200PlaysAgainAfterAReloadButKeepsItsFirstEnable) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel6200", Channel6200_C_Key_trk_Main, 0, Channel6200_trk_Start}));
    Frame(350, 6201);
    Frame(352, 6200);
    // A value picked only to be recognised: if 77 is back after the restart, the word was saved.
    SetInt(channel, "mi_Word0", 77);
    // Four seconds ago by the clock at the moment of saving. After 120 more frames the restored
    // time must again lie four seconds before the new present, so what is kept is the age and not
    // the clock time.
    SetFloat(channel, "mf_Time", AI_EvalFunc_TIMEGet_C() - 4.0f);
    RunAs(channel, Channel6200_trk_Save);
    RunFrames(120);
    Restart({"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_Word0"});
    // Restart() has already run the start body once. The time is zeroed afterwards and the body
    // run again, so the value checked below can only come from the save.
    SetFloat(channel, "mf_Time", 0.0f);
    RunAs(channel, Channel6200_trk_Start);
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 2);
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 0);
    EXPECT_EQ(GetInt(channel, "mi_Word0"), 77);
    EXPECT_NEAR(GetFloat(channel, "mf_Time"), AI_EvalFunc_TIMEGet_C() - 4.0f, 1e-3f);
    Lines().clear();
    Frame(350, 6201);
    Frame(352, 6200);
    // The enable stays silent because its first time was kept, while the play speaks again because
    // the played mask was not.
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 620102, 0, 0, 1.0f}}));
}

// ------------------------------------------------------------------ 1200

TEST_F(SmallChannels, Channel1200EventZeroWaitsForTheHeroOnlyWhileEnabled) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel1200", Channel1200_C_Key_trk_Main, Channel1200_C_Key_trk_Trigger,
                                   Channel1200_trk_Start}));
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), 4);
    // With the hero not free, the enable can only arm event 0, which shows as bit 0 in
    // mi_EventArmed. The line then depends on two things, the enabled bit and the hero, and the
    // test removes each in turn.
    HeroFree(false);
    Frame(350, 1200);
    RunFrames(10);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 1);
    // Disabled: the wait stops, armed still.
    Frame(351, 1200);
    // The hero is free now but the event is disabled, so ten silent frames prove that the wait
    // looks at the enabled bit too.
    HeroFree(true);
    RunFrames(10);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 1);
    // Enabled again (no first enable): the line on the first free frame.
    Frame(350, 1200);
    RunFrames(1);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 120101, 0, 0, 1.0f}}));
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 0);
    RunFrames(10);
    EXPECT_EQ(Lines().size(), 1u);
}

// One look of event 1's watch: what the hero does and whether he is free when it comes, and the
// lines that follow.
struct WatchCase {
    const char* what;
    int32_t action;
    bool free, flag7;
    std::vector<int> lines;  // 120102's lines said, in order
};
const WatchCase kWatchCases[] = {
    {"doing it, free", Channel1200_C_WatchedAction, true, false, {0, 1}},
    {"doing something else, free", 3, true, false, {1}},
    {"doing it, not free", Channel1200_C_WatchedAction, false, false, {0}},
    {"free, once-flag 7 set", 3, true, true, {}},
};
// The parameter is an index into kWatchCases, which keeps the table readable and lets SCOPED_TRACE
// name the failing row.
class Channel1200Watch : public SmallChannels, public testing::WithParamInterface<int> {};

TEST_P(Channel1200Watch, LooksOnceAtEightAndAHalfSeconds) {
    const WatchCase& c = kWatchCases[GetParam()];
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel1200", Channel1200_C_Key_trk_Main, Channel1200_C_Key_trk_Trigger,
                                   Channel1200_trk_Start}));
    if (c.flag7) SetGameStateWord(EventChannel_GameState_mi_OnceFlags, 1 << 7);
    Frame(350, 1201);
    // The enable stamps the time the watch counts from. The limits below are measured from this
    // stamp and not from the test's own start.
    const float since = GetFloat(channel, "mf_EventTimeA");
    EXPECT_NEAR(since, AI_EvalFunc_TIMEGet_C(), 0.05f);
    // Set only after the enable, so the result depends on the hero at the look and not on how he
    // was when the event was armed.
    SetInt(hero, "mi_MoveId", c.action);
    HeroFree(c.free);
    while (AI_EvalFunc_TIMEGet_C() < since + 8.4f) RunFrames(1);
    // At 8.4 seconds nothing may have been said and bit 1, event 1's, must still be armed; by 8.55
    // the look has happened. The two limits enclose the 8.5 seconds.
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 2);
    while (AI_EvalFunc_TIMEGet_C() < since + 8.55f) RunFrames(1);
    std::vector<VoiceLine> want;
    for (int line : c.lines) want.push_back({camera, 120102, line, 0, line == 0 ? 0.1f : 5.0f});
    EXPECT_EQ(Lines(), want);
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 0) << "the watch ends whatever was said";
    EXPECT_EQ(OnceFlag(7), c.flag7 || c.free);
    Lines().clear();
    RunFrames(30);
    EXPECT_TRUE(Lines().empty());
}
// Range() leaves out its end, so 0 to 4 runs rows 0 to 3. A row added to the table needs a higher
// end here or it never runs.
INSTANTIATE_TEST_SUITE_P(SmallChannels, Channel1200Watch, testing::Range(0, 4));

TEST_F(SmallChannels, Channel1200PlaysAndKeepsItsWatchesAcrossAReload) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel1200", Channel1200_C_Key_trk_Main, Channel1200_C_Key_trk_Trigger,
                                   Channel1200_trk_Start}));
    // Play 0: the narrator once per game, never once event 1 was played.
    Frame(352, 1200);
    Frame(352, 1200);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{camera, 120101, 1, 0, 0.6f}}));
    Lines().clear();
    // With the once-flags empty, the silence of the next play 0 can only come from event 1 having
    // been played.
    ClearOnceFlags();
    Frame(352, 1201);
    EXPECT_EQ(GameStateWord(GameState_mi_Played1201), 1);
    Frame(352, 1200);
    EXPECT_TRUE(Lines().empty());
    // Both watches armed, saved, the channel started again: they resume;
    // event 1's time is not kept and comes from the data (0).
    HeroFree(false);
    Frame(350, 1200);
    Frame(350, 1201);
    Save();
    // 3 is bits 0 and 1, one for each of the two events.
    EXPECT_EQ(Entry(2), 3);
    Restart({"mi_EventArmed", "mi_EventEverEnabled", "mi_EventPlayed"});
    // With the stamp at 0, event 1's look falls due when the clock itself reads 8.5, which is why
    // the waits below use the plain clock.
    SetFloat(channel, "mf_EventTimeA", 0.0f);
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 3);
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 3);
    ClearOnceFlags();
    Lines().clear();
    HeroFree(true);
    SetInt(hero, "mi_MoveId", 3);
    // If the clock had already passed 8.5, both watches would speak in the same frame and the
    // check of event 0's line alone would fail. This stops the test early with a clear reason.
    ASSERT_LT(AI_EvalFunc_TIMEGet_C(), 8.0f);
    RunFrames(1);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 120101, 0, 0, 1.0f}}));
    while (AI_EvalFunc_TIMEGet_C() < 8.55f) RunFrames(1);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 120101, 0, 0, 1.0f}, {camera, 120102, 1, 0, 5.0f}}));
}

// ------------------------------------------------------------------ 4000

struct CountCase {
    const char* what;
    // The hint count before the first message; h_after is what it must be when all messages were
    // handled.
    int32_t h;
    std::vector<int32_t> order;                // events enabled, in order
    std::vector<std::pair<int, float>> lines;  // 400101's lines
    int32_t h_after;
};
const CountCase kCountCases[] = {
    {"H -1: line 0, then the four", -1, {0, 1, 2, 3, 4}, {{0, 0.7f}, {1, 0.1f}, {8, 0.1f}, {2, 0.1f}, {3, 1.0f}}, 0},
    {"H 0: line 6, the four silent", 0, {0, 1, 2, 3, 4}, {{6, 3.0f}}, 1},
    {"H 1: only counted", 1, {0, 1, 2, 3, 4}, {}, 2},
    {"the four before event 0 stay silent, and used up", -1, {1, 2, 3, 4, 0, 1, 2, 3, 4}, {{0, 0.7f}}, 0},
    {"events 5 and 6 say nothing", -1, {5, 6}, {}, -1},
};
class Channel4000Count : public SmallChannels, public testing::WithParamInterface<int> {};

TEST_P(Channel4000Count, SpeaksByTheHintCount) {
    const CountCase& c = kCountCases[GetParam()];
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel4000", Channel4000_C_Key_trk_Main, 0, Channel4000_trk_Start, false}));
    // Written after Build(), so the start body can't change the count the case begins with.
    SetGameStateWord(EventChannel_GameState_mi_HintCount, c.h);
    for (int32_t n : c.order) {
        Frame(350, 4000 + n);
        if (n >= 1 && n <= 4) Frame(351, 4000 + n);  // disabled between: enables again are not first
    }
    std::vector<VoiceLine> want;
    for (const auto& [line, delay] : c.lines) want.push_back({hero, 400101, line, 0, delay});
    EXPECT_EQ(Lines(), want);
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_HintCount), c.h_after);
}
// Five rows, 0 to 4; the end has to grow with kCountCases.
INSTANTIATE_TEST_SUITE_P(SmallChannels, Channel4000Count, testing::Range(0, 5));

TEST_F(SmallChannels, Channel4000KeepsItsArraysInRangeAndCountsAgainAfterAStart) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel4000", Channel4000_C_Key_trk_Main, 0, Channel4000_trk_Start, false}));
    // From 5 on event 0 says nothing and only counts, so the count alone shows whether an enable
    // was taken as a first one.
    SetGameStateWord(EventChannel_GameState_mi_HintCount, 5);
    EXPECT_EQ(GetObject(channel, "mo_Tarvo"), hero);
    // One message for each reason to be dropped: events just past and just below the range, a
    // negative param, an id that is no enable or disable, and two wrong types.
    const struct {
        int32_t type, id, param;
    } dropped[] = {{2, 350, 4007}, {2, 350, 3999}, {2, 350, -1}, {2, 352, 4000}, {7, 1, 4000}, {3, 350, 4000}};
    for (const auto& d : dropped) Frame(d.id, d.param, d.type);
    for (int n = 0; n < Channel4000_C_Events; ++n) {
        EXPECT_EQ(GetInt(channel, "mi_EventEnabledArr", n), 0) << n;
        EXPECT_EQ(GetInt(channel, "mi_EventEverArr", n), 0) << n;
    }
    EXPECT_EQ(GetObject(channel, "mo_Tarvo"), hero) << "the word past the arrays";
    Frame(350, 4006);
    Frame(350, 4000);
    Frame(351, 4006);
    // A disable clears the enabled element but not the ever element, so a later enable of event 6
    // would not be a first one.
    EXPECT_EQ(GetInt(channel, "mi_EventEnabledArr", 6), 0);
    EXPECT_EQ(GetInt(channel, "mi_EventEverArr", 6), 1);
    EXPECT_EQ(GetInt(channel, "mi_EventEnabledArr", 0), 1);
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_HintCount), 6);
    // Event 0 was enabled before, so the count stays at 6.
    Frame(350, 4000);
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_HintCount), 6);
    // Nothing is saved: the object started again from its data counts again.
    RunAs(channel, Channel4000_trk_End);
    // Zeroing both arrays by hand gives the channel the state its data would load. The next enable
    // is then a first one again and takes the count from 6 to 7.
    for (int n = 0; n < Channel4000_C_Events; ++n) {
        SetInt(channel, "mi_EventEnabledArr", 0, n);
        SetInt(channel, "mi_EventEverArr", 0, n);
    }
    RunAs(channel, Channel4000_trk_Start);
    Frame(350, 4000);
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_HintCount), 7);
    EXPECT_TRUE(Lines().empty());
}

// ------------------------------------------------------------------ 0

TEST_F(SmallChannels, Channel0SaysEachLineOnceWhileItsGlobalBitStaysSet) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel0", Channel0_C_Key_trk_Main, Channel0_C_Key_trk_Trigger,
                                   Channel0_trk_Start, true, false, true}));
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), 1);
    // The base is 0, so param is the event number itself. The last three rows are an event out of
    // range, a negative param and a play, none of which this channel answers.
    const Step steps[] = {
        {2, 350, 0, 'c', 10202, 0, 8.0f}, {2, 350, 1, 'c', 10202, 1, 0.1f}, {2, 350, 2, 'c', 10301, 0, 0.1f},
        {2, 350, 5, 0}, {2, 350, -1, 0}, {2, 352, 1, 0},
    };
    for (const Step& s : steps) {
        Lines().clear();
        Frame(s.id, s.param, s.type);
        std::vector<VoiceLine> want;
        if (s.speaker) want.push_back({camera, s.bank, s.line, 0, s.delay});
        EXPECT_EQ(Lines(), want) << s.id << " " << s.param;
    }
    // 7 is bits 0, 1 and 2; the rows with params 5 and -1 left no bit.
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 7);
    // The channel's own state lost: the first enables come again, the bits
    // keep them silent; only the masks change.
    Lines().clear();
    // No Save() came before, so the masks really start empty and the three enables count as first
    // ones. The global once-flags are what keeps them silent.
    Restart({"mi_EventEverEnabled", "mi_EventEnabled"});
    for (int n = 0; n < 3; ++n) Frame(350, n);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 7);
    // Now both the flags and the masks are gone, and event 1 speaks as in a new game.
    ClearOnceFlags();
    Restart({"mi_EventEverEnabled", "mi_EventEnabled"});
    Frame(350, 1);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{camera, 10202, 1, 0, 0.1f}}));
}

TEST_F(SmallChannels, Channel0EventThreeWaitsForTheHeroAndItsBit) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel0", Channel0_C_Key_trk_Main, Channel0_C_Key_trk_Trigger,
                                   Channel0_trk_Start, true, false, true}));
    HeroFree(false);
    Frame(350, 3);
    RunFrames(5);
    EXPECT_TRUE(Lines().empty());
    // 8 is bit 3, event 3 armed and waiting for the hero.
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 8);
    HeroFree(true);
    RunFrames(1);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{camera, 10301, 1, 0, 2.0f}}));
    EXPECT_TRUE(OnceFlag(3));
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 0);
    // Armed again with the bit set: armed and silent.
    Lines().clear();
    // The masks are lost but once-flag 3 is still set. The event arms again, and since only saying
    // the line disarms it, it stays armed at 8.
    Restart({"mi_EventEverEnabled", "mi_EventEnabled"});
    Frame(350, 3);
    RunFrames(5);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 8);
    // Saved and started again: still armed.
    Save();
    EXPECT_EQ(Entry(0), 8);
    EXPECT_EQ(Entry(1), 8);
    Restart({"mi_EventEverEnabled", "mi_EventArmed"});
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 8);
}

TEST_F(SmallChannels, Channel0EventFourTellsTheHintManagerHowTheHeroMoved) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel0", Channel0_C_Key_trk_Main, Channel0_C_Key_trk_Trigger,
                                   Channel0_trk_Start, true, false, true}));
    OBJ_tdst_GameObject* manager = Object(HintManager_C_ObjectKey);
    // In these cases the sign of the Y speed decides: below zero gives 0, zero or above gives 1.
    // The last row shows that a small -0.2 is enough even when the hero mostly moves along X.
    const struct {
        const char* what;
        MATH_tdst_Vector speed;
        int32_t word;
    } cases[] = {
        {"standing still", {0.0f, 0.0f, 0.0f}, 1},
        {"along -Y", {0.0f, -3.0f, 0.0f}, 0},
        {"along +Y", {0.0f, 3.0f, 0.0f}, 1},
        {"along X, a little -Y", {4.0f, -0.2f, 0.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither of the two possible results, so a word that was never written fails the check.
        SetInt(manager, "mb_Alternate", 7);
        Frame(350, 4);
        AI_EvalFunc_DYNSpeedSet_C(hero, &c.speed);
        // The message is sent and the main body run directly instead of through Frame(), so no
        // frame passes between setting the speed and reading it.
        Send(channel, 2, 351, 4);
        RunAs(channel, Channel0_trk_Main);
        EXPECT_EQ(GetInt(manager, "mb_Alternate"), c.word);
        // Reads the same word by its byte offset, 124 * 4 = 496, to pin the place of mb_Alternate
        // in the layout.
        EXPECT_EQ(aivars::Int(InstanceOf(manager), 124 * 4), c.word) << "word 124";
        EXPECT_TRUE(Lines().empty());
    }
}

// ------------------------------------------------------------------ 1300

TEST_F(SmallChannels, Channel1300WaitsUntilTheHeroIsAvailable) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel1300", Channel1300_C_Key_trk_Main, Channel1300_C_Key_trk_Trigger,
                                   Channel1300_trk_Start}));
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), 5);
    EXPECT_FALSE(Listening()) << "the registry's listener is not its";
    // Each row names one hero variable with a value that makes him busy and one that frees him.
    const struct {
        const char* var;
        int32_t busy, free;
    } holds[] = {{"mi_Life", 0, 100}, {"mi_BehaviourState", 4, 3}, {"mi_BehaviourState", 21, 3},
                 {"mi_CurrentAction", 59, 1}};
    // Event 0 is the only one, so 1301 is already past the range and 1299 below it; a play is not
    // taken either.
    const Step dropped[] = {{2, 350, 1301}, {2, 352, 1300}, {2, 350, 1299}};
    for (const Step& d : dropped) Frame(d.id, d.param, d.type);
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 0);
    for (const auto& h : holds) SetInt(hero, h.var, h.busy);
    Frame(350, 1300);
    // Each pass first checks the silence and then lifts one hold. On the last pass only action 59
    // is left, and it must hold the line back by itself.
    for (const auto& h : holds) {
        SCOPED_TRACE(h.var);
        RunFrames(3);
        EXPECT_TRUE(Lines().empty());
        SetInt(hero, h.var, h.free);
    }
    RunFrames(1);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 130102, 0, 0, 0.1f}}));
    RunFrames(5);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(SmallChannels, Channel1300KeepsAnArmedLineArmedAcrossAReload) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel1300", Channel1300_C_Key_trk_Main, Channel1300_C_Key_trk_Trigger,
                                   Channel1300_trk_Start}));
    HeroFree(false);
    Frame(350, 1300);
    // The end body is run directly here instead of sending the save message; it writes the entry
    // as well.
    RunAs(channel, Channel1300_trk_End);
    EXPECT_EQ(Entry(0), 1);
    EXPECT_EQ(Entry(1), 1);
    Restart({"mi_EventArmed", "mi_EventEverEnabled", "mi_EventEnabled"});
    EXPECT_EQ(GetInt(channel, "mi_EventArmed"), 1);
    // A second first enable does not come: the enable only waits on.
    Frame(350, 1300);
    HeroFree(true);
    RunFrames(1);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 130102, 0, 0, 0.1f}}));
}

// ------------------------------------------------------------------ 1500

TEST_F(SmallChannels, Channel1500PlayZeroSendsTheCompanionBackBehindTheHero) {
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel1500", Channel1500_C_Key_trk_Main, 0, Channel1500_trk_Start, true,
                                   true}));
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), 7);
    EXPECT_EQ(GetInt(Object(Global_C_ObjectKey), "mi_GameFlags") & 1, 1);
    EXPECT_TRUE(Listening());
    // Three messages that must give no orders: an enable, play 5, which is out of range, and play
    // 4, which only marks itself as played.
    Frame(350, 1500);
    Frame(352, 1505);
    Frame(352, 1504);
    EXPECT_TRUE(Orders().empty());
    // 0x10 is bit 4, from play 4 alone; neither the enable nor 1505 touched the mask.
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 0x10);
    Frame(352, 1500);
    // The sequence counts as well as the set: old orders are cleared first, then combat and follow
    // are given, so the clearing can't wipe them.
    EXPECT_EQ(Orders(), (std::vector<Order>{{EventChannel_Order::ClearOrders, 0},
                                            {EventChannel_Order::Combat, 1},
                                            {EventChannel_Order::Follow, 0}}));
    Save();
    // 0x11 is bit 0 from play 0 and bit 4 from play 4.
    EXPECT_EQ(Entry(0), 0x11);
}

TEST_F(SmallChannels, Channel1500WithoutTheCompanionPlaysOnWithoutOrders) {
    // No companion is built, so main actor 1 is empty. The play must cope with that and still mark
    // itself as played.
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel1500", Channel1500_C_Key_trk_Main, 0, Channel1500_trk_Start}));
    Frame(352, 1500);
    EXPECT_TRUE(Orders().empty());
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 1);
}

// Remaining holds the group's count for each run of the body, one after the other, and sounds all
// that may be heard over the whole row.
struct FightCase {
    const char* what;
    std::vector<int32_t> remaining;
    std::vector<uint32_t> sounds;
};
// The last-enemy sound comes once, when the count is 1. The all-clear at 0 needs that sound to
// have been played first, so 2 -> 0 stays silent. Repeated counts add nothing.
const FightCase kFightCases[] = {
    {"3 -> 1 -> 0", {3, 1, 1, 0, 0}, {Channel1500_C_Key_LastEnemySound, Channel1500_C_Key_AllClearSound}},
    {"2 -> 0", {2, 0, 0}, {}},
    {"1 -> 2 -> 1: once", {1, 2, 1}, {Channel1500_C_Key_LastEnemySound}},
};
class Channel1500FightSound : public SmallChannels, public testing::WithParamInterface<int> {};

TEST_P(Channel1500FightSound, FollowsTheGroupsRemainingCount) {
    const FightCase& c = kFightCases[GetParam()];
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel1500", Channel1500_C_Key_trk_Main, 0, Channel1500_trk_Start, true,
                                   false, false, true, {"mk_ActorGroup " + std::to_string(kGroupKey)}}));
    OBJ_tdst_GameObject* group = Object(kGroupKey);
    SetInt(group, "mi_Total", 10);
    for (int32_t r : c.remaining) {
        // The group stores its total and its dead, not who is left. With a total of 10 the first
        // row writes 7, 9, 9, 10 and 10 killed.
        SetInt(group, "mi_Killed", 10 - r);
        RunAs(channel, Channel1500_trk_FightSound);
    }
    std::vector<Sound> want;
    // Both sounds are expected under family 3.
    for (uint32_t e : c.sounds) want.push_back({3, e});
    EXPECT_EQ(Sounds(), want);
}
INSTANTIATE_TEST_SUITE_P(SmallChannels, Channel1500FightSound, testing::Range(0, 3));

TEST_F(SmallChannels, Channel1500FightSoundStopsForGoodOnceTheHeroIsDead) {
    // The fight sound body is bound to track 2 here, so it runs with the frames like any other
    // track and can end itself.
    ASSERT_NO_FATAL_FAILURE(Build({"EventChannel1500", Channel1500_C_Key_trk_Main, 0, Channel1500_trk_Start, true,
                                   false, false, true, {"mk_ActorGroup " + std::to_string(kGroupKey)},
                                   Channel1500_C_Key_trk_FightSound}));
    OBJ_tdst_GameObject* group = Object(kGroupKey);
    SetInt(group, "mi_Total", 3);
    SetInt(group, "mi_Killed", 0);
    SetInt(hero, "mi_Life", 0);
    // On track 2, as the data runs it: it clears itself.
    AI_Instance* ai = InstanceOf(channel);
    // Checked before the frame, as a track that was never there would also read null afterwards.
    ASSERT_NE(ai->apst_Tracks[2], nullptr);
    RunFrames(1);
    EXPECT_EQ(ai->apst_Tracks[2], nullptr);
    // Without a group, or with one not loaded, nothing at all.
    SetInt(channel, "mk_ActorGroup", -1);
    // Three in total less two killed leaves one, the count at which the cases above play the
    // last-enemy sound.
    SetInt(group, "mi_Killed", 2);
    RunAs(channel, Channel1500_trk_FightSound);
    // No object in this world has this key, so the group can't be found.
    SetInt(channel, "mk_ActorGroup", 0x0B1E90FF);
    RunAs(channel, Channel1500_trk_FightSound);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(GetInt(channel, "mi_LastEnemySoundPlayed"), 0);
}

}  // namespace
