// The channel procedures every channel shares, run on a small channel of the
// tests' own whose masks of played, enabled and ever-enabled events take two
// words (events 0-31 and 32-63).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChannelFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Byte offsets of the test channel's variables. Each is one 4-byte word, so the last, at 44, ends
// exactly at kSize, 48. The low and high words of a mask need not be neighbours: played uses 0 and
// 24.
constexpr int32_t kPlayed = 0, kEnabled = 4, kEver = 8, kOwner = 12, kTimeA = 16, kTimeB = 20;
constexpr int32_t kPlayedHigh = 24, kEnabledHigh = 28, kEverHigh = 32, kArmed = 36, kRestore = 40, kTarvo = 44;
constexpr uint32_t kSize = 48;

// Ties the variable names to the offsets above. The owner defaults to -1, meaning no owner, so a
// test that wants saving must give mk_owner a value.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", kPlayed, AI_LayoutType::Int},
    {"mi_EventEnabled", kEnabled, AI_LayoutType::Int},
    {"mi_EventEverEnabled", kEver, AI_LayoutType::Int},
    {"mk_owner", kOwner, AI_LayoutType::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mf_EventTimeA", kTimeA, AI_LayoutType::Float},
    {"mf_EventTimeB", kTimeB, AI_LayoutType::Float},
    {"mi_EventPlayedHigh", kPlayedHigh, AI_LayoutType::Int},
    {"mi_EventEnabledHigh", kEnabledHigh, AI_LayoutType::Int},
    {"mi_EventEverEnabledHigh", kEverHigh, AI_LayoutType::Int},
    {"mi_EventArmed", kArmed, AI_LayoutType::Int},
    {"mi_RestorePending", kRestore, AI_LayoutType::Int},
    {"mo_Tarvo", kTarvo, AI_LayoutType::Object},
};
const AI_tdst_ModelLayout kModelLayout = {"TestChannel", 0x0B1E8000u, kSize, kVars};
// The list ends with a null pointer.
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kModelLayout, nullptr};

constexpr uint32_t kMainKey = 0x0B1E8001u, kTriggerKey = 0x0B1E8002u, kGatedMainKey = 0x0B1E8003u;
// Message parameters are this base plus the event number: 503 means event 3.
constexpr int32_t kBase = 500;
constexpr int32_t kGateFlag = 9;

// The hooks are plain functions with no fixture at hand, so they share this static list. Its order
// is the order in which the hooks ran.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

constexpr EventChannel_tdst_Mask kPlayedMask{kPlayed, kPlayedHigh};
constexpr EventChannel_tdst_Mask kEnabledMask{kEnabled, kEnabledHigh};
constexpr EventChannel_tdst_Mask kEverMask{kEver, kEverHigh};
// One word only, so this mask can hold events 0 to 31.
constexpr EventChannel_tdst_Mask kArmedMask{kArmed};

// Reads the mask directly while a hook runs, which lets a log entry show whether the channel had
// changed the bit yet.
std::string Bit(const EventChannel_tdst_Mask& m, int n) { return EventChannel_bTestBit(m, n) ? "1" : "0"; }

// Each hook logs its name, its event and the bit it may see changed after it.
template <int N>
void First(OBJ_tdst_GameObject*) {
    // An entry such as first3:ever0 proves that the first-enable hook ran before the ever-enabled
    // bit was set.
    Log().push_back("first" + std::to_string(N) + ":ever" + Bit(kEverMask, N));
}
template <int N>
void Again(OBJ_tdst_GameObject*) {
    Log().push_back("again" + std::to_string(N));
}
template <int N>
void Each(OBJ_tdst_GameObject*) {
    // Shows 0 on a first enable and 1 when the event was enabled already.
    Log().push_back("each" + std::to_string(N) + ":enabled" + Bit(kEnabledMask, N));
}
template <int N>
void Disable(OBJ_tdst_GameObject*) {
    Log().push_back("disable" + std::to_string(N));
}
template <int N>
void Play(OBJ_tdst_GameObject*) {
    // Shows 0 on the first play and 1 on a repeat, since the played bit is set after the hook.
    Log().push_back("play" + std::to_string(N) + ":played" + Bit(kPlayedMask, N));
}
void ArmedEnabled(OBJ_tdst_GameObject*) { Log().push_back("armedEnabled3"); }
void Armed(OBJ_tdst_GameObject*) { Log().push_back("armed3"); }
void Restore(OBJ_tdst_GameObject*) { Log().push_back("restore"); }

// Events 31 and 32 lie on either side of the word border and 63 is the last bit of the second
// word. Other numbers have no hooks, yet their bits still change.
const EventChannel_tdst_Event kEvents[] = {
    {3, First<3>, Again<3>, Each<3>, Disable<3>, Play<3>},
    {31, First<31>, Again<31>, Each<31>, Disable<31>, Play<31>},
    {32, First<32>, Again<32>, Each<32>, Disable<32>, Play<32>},
    {63, First<63>, Again<63>, Each<63>, Disable<63>, Play<63>},
};
// Event 3 has two trigger steps: the first needs its enabled bit as well as its armed bit, the
// second just the armed bit.
const EventChannel_tdst_Trigger kTriggers[] = {{kArmedMask, 3, ArmedEnabled, Armed}};
// What a save keeps, by slot number. The enabled mask is left out on purpose of the save test, and
// the two times use time slots because they are stored relative to the clock.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, kEver),   EventChannel_IntSlot(1, kEverHigh), EventChannel_IntSlot(2, kPlayed),
    EventChannel_IntSlot(3, kArmed),  EventChannel_TimeSlot(4, kTimeA),   EventChannel_TimeSlot(5, kTimeB),
};

// The enable and play counts differ so that their limits can be told apart: parameter 540, event
// 40, can be enabled but not played. A gate of -1 means the channel has no gate flag.
EventChannel_tdst_Layout MakeLayout(int32_t gate) {
    EventChannel_tdst_Layout l{
        .i_Base = kBase,
        .i_EnableCount = 64,
        .i_PlayCount = 40,
        .i_GateFlag = gate,
        .ul_BufferSize = kSize,
        .st_Played = kPlayedMask,
        .st_Enabled = kEnabledMask,
        .st_EverEnabled = kEverMask,
        .i_Owner = kOwner,
        .i_Tarvo = kTarvo,
        .i_RestorePending = kRestore,
        .st_Slots = kSlots,
        .st_Events = kEvents,
        .st_Triggers = kTriggers,
        .pfn_Restore = Restore,
    };
    return l;
}
const EventChannel_tdst_Layout kChannel = MakeLayout(-1);
const EventChannel_tdst_Layout kGatedChannel = MakeLayout(kGateFlag);

// Track functions take no arguments, so each layout needs its own wrapper to be bound to a key.
int32_t MainTrack() { return EventChannel_MainTrack(kChannel); }
int32_t GatedMainTrack() { return EventChannel_MainTrack(kGatedChannel); }
int32_t TriggerTrack() { return EventChannel_TriggerTrack(kChannel); }

class Framework : public channeltest::ChannelTest {
protected:
    // The layout table is set before the base set-up and reset by the base tear-down. The keys are
    // bound before any test calls Build, whose channel names them as its tracks.
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        Log().clear();
        ChannelTest::SetUp();
        Bind(kMainKey, MainTrack);
        Bind(kTriggerKey, TriggerTrack);
        Bind(kGatedMainKey, GatedMainTrack);
    }
    // One channel (gated or not) beside the shared objects; its box on.
    void Build(bool gated = false, std::vector<std::string> values = {}) {
        AddGameState();
        AddGlobal();
        AddRegistry();
        AddActorManager();
        AddChannel("Channel", "TestChannel", gated ? kGatedMainKey : kMainKey, kTriggerKey, std::move(values));
        Load();
        channel = Object("Channel");
        // Runs the idle body once to give the channel its message box; without it the tests'
        // messages would have nowhere to go.
        RunAs(channel, EventChannel_trk_Idle);
    }
    // Read as unsigned, so that a mask with bit 31 set compares equal to 0x80000000.
    uint32_t Word(int32_t offset) const { return aivars::Var<uint32_t>(InstanceOf(channel), offset); }
    void SetWord(int32_t offset, uint32_t value) { aivars::Var<uint32_t>(InstanceOf(channel), offset) = value; }
    float Time(int32_t offset) const { return aivars::Float(InstanceOf(channel), offset); }
    void SetTime(int32_t offset, float t) { aivars::Float(InstanceOf(channel), offset) = t; }

    OBJ_tdst_GameObject* channel = nullptr;
};

struct Msg {
    int32_t id;
    int32_t n;  // parameter = base + n
};

// Each case lists the messages per frame, the expected hook log and the final masks. Event 3 is
// bit value 8, event 5 is 32 and event 6 is 64. Ids 350, 351 and 352 enable, disable and play.
TEST_F(Framework, MessagesRunTheHooksBeforeTheMasksChange) {
    const struct {
        const char* what;
        std::vector<std::vector<Msg>> frames;  // the messages sent before each frame, in sending order
        std::vector<std::string> log;
        uint32_t played, enabled, ever;
    } cases[] = {
        {"a first enable", {{{350, 3}}}, {"first3:ever0", "each3:enabled0"}, 0, 8, 8},
        {"enabling twice runs the re-enable and each-enable hooks again",
         {{{350, 3}}, {{350, 3}}},
         {"first3:ever0", "each3:enabled0", "again3", "each3:enabled1"},
         0, 8, 8},
        {"a disable before any enable keeps the next enable a first one",
         {{{351, 3}}, {{350, 3}}},
         {"disable3", "first3:ever0", "each3:enabled0"},
         0, 8, 8},
        {"a disable after an enable", {{{350, 3}}, {{351, 3}}}, {"first3:ever0", "each3:enabled0", "disable3"}, 0, 0, 8},
        {"enable and play in one frame: the newest, the play, goes first",
         {{{350, 3}, {352, 3}}},
         {"play3:played0", "first3:ever0", "each3:enabled0"},
         8, 8, 8},
        {"playing twice sees its own bit only the second time",
         {{{352, 3}}, {{352, 3}}},
         {"play3:played0", "play3:played1"},
         8, 0, 0},
        {"an event without hooks still changes the masks", {{{350, 5}, {352, 6}}}, {}, 64, 32, 32},
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    // All cases share one channel, so the masks and the log are reset before each. The low words
    // are enough, as no case uses an event above 31.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t offset : {kPlayed, kEnabled, kEver}) SetWord(offset, 0u);
        Log().clear();
        for (const auto& frame : c.frames) {
            // Messages of one frame are all queued before it runs, which is what makes the
            // newest-first order visible.
            for (const Msg& m : frame) Send(channel, 2, m.id, kBase + m.n);
            RunFrames(1);
        }
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(Word(kPlayed), c.played);
        EXPECT_EQ(Word(kEnabled), c.enabled);
        // A disable clears the enabled bit but leaves this one, so a later enable counts as a
        // repeat.
        EXPECT_EQ(Word(kEver), c.ever);
    }
}

// Covers parameters below the base, past the event counts, and unknown types or ids. With base
// 500, 564 is one past the last event that can be enabled and 540 one past the last that can be
// played.
TEST_F(Framework, ParametersOutsideTheChannelAndOtherMessagesAreDropped) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        int32_t type, id, param;
    } dropped[] = {
        {2, 350, -1},         {2, 350, kBase - 1},  {2, 350, kBase + 100}, {2, 350, kBase + 64},
        {2, 351, kBase + 64}, {2, 352, kBase + 40}, {2, 352, kBase + 63},  {3, 350, kBase + 3},
        {2, 353, kBase + 3},  {7, 2, 0},
    };
    // All ten go into the box together and are dealt with in a single frame.
    for (const auto& d : dropped) Send(channel, d.type, d.id, d.param);
    RunFrames(1);
    EXPECT_TRUE(Log().empty());
    for (int32_t offset : {kPlayed, kEnabled, kEver, kPlayedHigh, kEnabledHigh, kEverHigh})
        EXPECT_EQ(Word(offset), 0u) << offset;
    // The box was emptied all the same: a valid message afterwards is the
    // only one handled.
    Send(channel, 2, 352, kBase + 3);
    RunFrames(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"play3:played0"}));
}

// Event 31 is the top bit of the low word. Events 32 and 63 become bits 0 and 31 of the high word,
// which gives 0x80000001.
TEST_F(Framework, TwoWordMasksKeepEvents32To63InTheSecondWord) {
    ASSERT_NO_FATAL_FAILURE(Build());
    for (int n : {31, 32, 63}) Send(channel, 2, 350, kBase + n);
    RunFrames(1);
    EXPECT_EQ(Word(kEnabled), 0x80000000u);
    EXPECT_EQ(Word(kEnabledHigh), 0x80000001u);
    EXPECT_EQ(Word(kEverHigh), 0x80000001u);
    // Newest first.
    EXPECT_EQ(Log(), (std::vector<std::string>{"first63:ever0", "each63:enabled0", "first32:ever0",
                                               "each32:enabled0", "first31:ever0", "each31:enabled0"}));
    // Starts at -1 so that the 0 expected for event 33 must have been written by the call.
    int32_t out = -1;
    EventChannel_fn_bTestBit(channel, kChannel, &out, kEnabledMask, 63);
    EXPECT_EQ(static_cast<uint32_t>(out), 0x80000000u);  // the bit's value, not 1
    EventChannel_fn_bTestBit(channel, kChannel, &out, kEnabledMask, 33);
    EXPECT_EQ(out, 0);
    // Clearing event 32 removes bit 0 of the high word and leaves event 63 alone.
    EventChannel_fn_SetBit(channel, kChannel, kEnabledMask, 32, 0);
    EXPECT_EQ(Word(kEnabledHigh), 0x80000000u);
    // A one-word mask has no event 32, and no mask has event 64.
    EventChannel_fn_SetBit(channel, kChannel, kArmedMask, 32, 1);
    EventChannel_fn_SetBit(channel, kChannel, kEnabledMask, 64, 1);
    EventChannel_fn_SetBit(channel, kChannel, kEnabledMask, -1, 1);
    // An event number past the mask must be ignored, not wrapped: 32 taken modulo 32 would have
    // set bit 0 here.
    EXPECT_EQ(Word(kArmed), 0u);
    EXPECT_EQ(Word(kEnabled), 0x80000000u);
    EXPECT_EQ(Word(kEnabledHigh), 0x80000000u);
}

TEST_F(Framework, AGatedChannelDropsItsMessagesWhileItsFlagIsClear) {
    ASSERT_NO_FATAL_FAILURE(Build(true));
    OBJ_tdst_GameObject* manager = Object(Actor_Manager_C_ObjectKey);
    // Every flag but the channel's own is set, so the drop can come from flag 9 alone.
    SetInt(manager, "mi_GroupFlags", ~(1 << kGateFlag));
    Send(channel, 2, 350, kBase + 3);
    Send(channel, 2, 351, kBase + 3);
    Send(channel, 2, 352, kBase + 3);
    RunFrames(1);
    // Neither the hooks nor the masks may react, so both are checked.
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Word(kEnabled) | Word(kEver) | Word(kPlayed), 0u);
    // Opening the gate does not bring the dropped messages back.
    SetInt(manager, "mi_GroupFlags", 1 << kGateFlag);
    // A frame with the gate open and nothing new sent shows that the closed channel emptied its
    // box instead of keeping the messages.
    RunFrames(1);
    EXPECT_TRUE(Log().empty());
    Send(channel, 2, 352, kBase + 3);
    RunFrames(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"play3:played0"}));
}

// Saves at clock 50 and loads at clock 150. Time A, 46, lies 4 seconds before the save and must
// come back 4 seconds before the load, at 146.
TEST_F(Framework, SaveKeepsTimesRelativeToTheClockAndLoadBringsThemBack) {
    ASSERT_NO_FATAL_FAILURE(Build(false, {"mk_owner 0x0B1E8F01"}));
    SetWord(kEver, 0x11u);
    SetWord(kEverHigh, 0x80000000u);
    SetWord(kPlayed, 0x4u);
    SetWord(kArmed, 0x2u);
    SetWord(kEnabled, 0x11u);  // not in the layout: not kept
    TIM_gf_CurrentTime = 50.0f;
    SetTime(kTimeA, 46.0f);
    // Zero is kept as zero and not shifted with the clock; it must not come back as 100.
    SetTime(kTimeB, 0.0f);
    EventChannel_fn_SaveState(channel, kChannel);
    // Everything is overwritten after the save, so the values checked below can come only from the
    // stored entry.
    for (int32_t offset : {kEver, kEverHigh, kPlayed, kArmed, kEnabled}) SetWord(offset, 0u);
    SetTime(kTimeA, 1.0f);
    SetTime(kTimeB, 1.0f);
    TIM_gf_CurrentTime = 150.0f;
    EventChannel_fn_LoadState(channel, kChannel);
    EXPECT_EQ(Word(kEver), 0x11u);
    EXPECT_EQ(Word(kEverHigh), 0x80000000u);
    EXPECT_EQ(Word(kPlayed), 0x4u);
    EXPECT_EQ(Word(kArmed), 0x2u);
    // The enabled mask has no slot, so it keeps the 0 written after the save.
    EXPECT_EQ(Word(kEnabled), 0u);
    EXPECT_FLOAT_EQ(Time(kTimeA), 146.0f);
    EXPECT_EQ(Time(kTimeB), 0.0f);
}

// First tries the direct save and the save request without an owner, then an owner that has no
// entry.
TEST_F(Framework, WithoutAnOwnerOrAnEntryNothingIsSavedOrLoaded) {
    ASSERT_NO_FATAL_FAILURE(Build());  // mk_owner -1
    SetWord(kPlayed, 0x4u);
    EventChannel_fn_SaveState(channel, kChannel);
    // Type 7 with id 1 is the save request, handled by the main track on the next frame.
    Send(channel, 7, 1, 0);
    RunFrames(1);
    // A value different from the one at the save: had anything been stored, the load would bring
    // back 4 instead of leaving 9.
    SetWord(kPlayed, 0x9u);
    EventChannel_fn_LoadState(channel, kChannel);
    EXPECT_EQ(Word(kPlayed), 0x9u);
    // An owner whose entry was never written: the load leaves the data's values.
    SetWord(kOwner, 0x0B1E8F02u);
    EventChannel_fn_LoadState(channel, kChannel);
    EXPECT_EQ(Word(kPlayed), 0x9u);
    AI_FactoryData* entry = nullptr;
    // Loading must not create an entry as a side effect.
    EXPECT_EQ(AI_FactoryFind(0x0B1E8F02u, &entry), 0);
}

// Goes through the message box instead of calling the save directly. Slot 0 holds the low
// ever-enabled word, so 0x28 is expected there.
TEST_F(Framework, TheSaveRequestWritesTheEntry) {
    ASSERT_NO_FATAL_FAILURE(Build(false, {"mk_owner 0x0B1E8F03"}));
    SetWord(kEver, 0x28u);
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(0x0B1E8F03u, &entry), 1);
    EXPECT_EQ(AI_FACTValueGet(entry, 0), 0x28);
}

// These helpers move one slot at a time without touching the channel's variables. Both results
// start at -1, so a 0 proves that the helper wrote it.
TEST_F(Framework, SlotHelpersWriteAndReadSingleValues) {
    ASSERT_NO_FATAL_FAILURE(Build());
    int32_t value = -1;
    float f = -1.0f;
    // Owner -1: nothing written, zeros read.
    EventChannel_fn_SaveValue(channel, kChannel, 2, 7);
    EventChannel_fn_LoadValue(channel, kChannel, &value, 2);
    EXPECT_EQ(value, 0);
    // The owner is set directly in the instance; the helpers read it at each call, so no reload is
    // needed.
    SetWord(kOwner, 0x0B1E8F04u);
    EventChannel_fn_LoadFloat(channel, kChannel, &f, 3);
    EXPECT_EQ(f, 0.0f);  // no entry yet
    EventChannel_fn_SaveValue(channel, kChannel, 2, 7);
    EventChannel_fn_SaveFloat(channel, kChannel, 3, 2.5f);
    EventChannel_fn_SaveValue(channel, kChannel, 7, 99);  // no such slot
    EventChannel_fn_LoadValue(channel, kChannel, &value, 2);
    EventChannel_fn_LoadFloat(channel, kChannel, &f, 3);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(f, 2.5f);
    // The variable still holds 7 from the read above, so the 0 shows that a slot number below the
    // range yields zero.
    EventChannel_fn_LoadValue(channel, kChannel, &value, -1);
    EXPECT_EQ(value, 0);
}

// Bit value 8 is event 3 in both masks. The first frame, with nothing armed, must run no step.
TEST_F(Framework, TheTriggerRunsArmedEventsAndTheirEnabledStep) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunFrames(1);
    EXPECT_TRUE(Log().empty());
    SetWord(kArmed, 8u);
    RunFrames(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"armed3"}));
    Log().clear();
    // The armed bit is still set from before, as running the step does not clear it. With the
    // enabled bit added, the enabled step comes first and the armed step follows in the same
    // frame.
    SetWord(kEnabled, 8u);
    RunFrames(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"armedEnabled3", "armed3"}));
}

// The request is set in the channel's data before loading. Three frames give one log entry because
// the channel clears the flag when it handles it.
TEST_F(Framework, ARestoreRequestRunsOnce) {
    ASSERT_NO_FATAL_FAILURE(Build(false, {"mi_RestorePending 1"}));
    RunFrames(3);
    EXPECT_EQ(Log(), (std::vector<std::string>{"restore"}));
    EXPECT_EQ(Word(kRestore), 0u);
}

}  // namespace
