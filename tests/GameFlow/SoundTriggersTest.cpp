// The sound switch's two filters and its saved on state, the sound burst,
// and the music trigger's moves between two pieces of music and silence,
// heard through the engine's sound layer: every play leaves an instance of
// its event on its family's object type.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/SoundTriggers.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Modifiers/SoundOn.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

// Keys of the events the tests listen for: the 0x61 group belongs to the sound switch, 0x62 to the
// music trigger, 0x63 to elements 0, 2 and 4 of the burst. StartSound lists the same nine, so a
// key added here has to be added there as well.
enum : uint32_t {
    kSoundA = 0x6101,
    kSoundB = 0x6102,
    kStartA = 0x6201,
    kStopA = 0x6202,
    kStartB = 0x6203,
    kStopB = 0x6204,
    kBurst0 = 0x6301,
    kBurst2 = 0x6302,
    kBurst4 = 0x6303,
};
// Key under which a switch's saved state is filed. The state test counts up from it to get a fresh
// key per case.
constexpr uint32_t kOwner = 0x0B0C5501u;

// Writes the key in decimal, whatever the name says: 0x6101 becomes "24833". Going through int64_t
// keeps keys with the top bit set from turning negative.
std::string Hex(uint32_t v) { return std::to_string(static_cast<int64_t>(v)); }

// Instances of the event playing on the family's object type.
int Plays(uint32_t event, int32_t family) {
    // An event that does not resolve gives -1, which sets it apart from a known event with no
    // plays.
    const SND_tdst_BinEvent* e = RUXA_ResolveEvent(event);
    if (!e) return -1;
    int n = 0;
    // The list holds instances of every event and family, so an instance counts only if its event,
    // its family's object type and its playing state all match. The same event heard in another
    // family is not counted.
    for (SND_tdst_Instance* i = SND_fn_pFirstInstance(); i; i = i->pNext)
        if (i->pEvent == e && i->lType == RUXA_GetFamilyType(family) && SND_fn_bIsInstancePlaying(i->hHandle)) ++n;
    return n;
}

// Shared fixture for the tests. The usual order is AddSwitch, Load, StartSound, some frames, then
// messages or direct track calls. Tests that only look at saved state leave StartSound out.
class SoundTriggers : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Saved facts are looked up by key alone, so leftovers from an earlier test would be found
        // by this one. They are cleared on both sides of each test.
        AI_EvalFunc_FACTClearAll_C();
    }
    void TearDown() override {
        // The sound layer goes first, while the world it was started on still exists; the base
        // class tears that world down next.
        sound_.reset();
        FlowTest::TearDown();
        AI_EvalFunc_FACTClearAll_C();
    }
    // The world is loaded; sound starts with every event of the tests.
    void StartSound() {
        sound_ = std::make_unique<mdftest::SoundOn>(std::vector<uint32_t>{
            kSoundA, kSoundB, kStartA, kStopA, kStartB, kStopB, kBurst0, kBurst2, kBurst4});
        // A failed ASSERT only returns from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test itself.
        ASSERT_TRUE(sound_->Started());
    }
    // A sound switch that starts on track 0 and enables its box on track 1.
    void AddSwitch(const std::string& name, std::vector<std::string> values) {
        ModelObject o;
        o.name = name;
        o.layout = "SoundSwitch";
        o.tracks[0] = SoundSwitch_C_Key_trk_Start;
        o.tracks[1] = SoundSwitch_C_Key_EnableMessages;
        o.functions = {SoundSwitch_C_Key_trk_Messages, SoundSwitch_C_Key_trk_Save};
        o.values = std::move(values);
        Add(o);
    }
    // Posts a message to the object. The tests run a frame afterwards before they look at the
    // outcome.
    static void Send(OBJ_tdst_GameObject* to, int32_t type, int32_t id) {
        AI_Message m{};
        // Clearing comes before the type and id are filled in, since it would wipe them otherwise.
        AI_EvalFunc_MSGClear_C(&m);
        m.i_Type = type;
        m.i_Id = id;
        AI_EvalFunc_MSGSend_C(to, &m);
    }
    // Looks a fact up without creating it, so a test can ask whether anything was saved and not
    // change the answer by asking.
    static AI_FactoryData* Entry(uint32_t key) {
        AI_FactoryData* e = nullptr;
        return AI_FactoryFind(key, &e) ? e : nullptr;
    }

    std::unique_ptr<mdftest::SoundOn> sound_;
};

// A filter holds the message type in its low 16 bits and the id in its high 16: 0x00050002 accepts
// type 2 with id 5. The type picks the rule, the first filter winning a tie, and only then does
// that rule check id and state. So with 0x00050002 and 0x00060002, type 2 id 6 goes to the first
// rule, misses its id and never reaches the second. High half 0xFFFF is read as id -1.
TEST_F(SoundTriggers, FiltersPickTheRuleByTypeAndPlayByIdAndState) {
    const struct {
        const char* what;
        uint32_t filter_a, filter_b;
        int32_t on;
        uint32_t sound_a;
        int32_t type, id;
        int a, b;  // plays of sound A, of sound B
    } kCases[] = {
        {"id 5 of type 2", 0x00050002u, 0x00000003u, 0, kSoundA, 2, 5, 1, 0},
        {"id 6 misses an id-5 filter", 0x00050002u, 0x00000003u, 0, kSoundA, 2, 6, 0, 0},
        {"type 3 id 5 misses a type-2 filter", 0x00050002u, 0x00000009u, 0, kSoundA, 3, 5, 0, 0},
        {"id 0 matches every id", 0x00000002u, 0x00000003u, 0, kSoundA, 2, 77, 1, 0},
        {"sound A only while off", 0x00000002u, 0x00000003u, 1, kSoundA, 2, 5, 0, 0},
        {"sound B on the second filter while on", 0x00000002u, 0x00050003u, 1, kSoundA, 3, 5, 0, 1},
        {"sound B not while off", 0x00000002u, 0x00050003u, 0, kSoundA, 3, 5, 0, 0},
        {"sound B needs a sound A", 0x00000002u, 0x00050003u, 1, 0, 3, 5, 0, 0},
        {"the second filter's id", 0x00000002u, 0x00050003u, 1, kSoundA, 3, 4, 0, 0},
        {"same type: the first rule, id 6 misses it", 0x00050002u, 0x00060002u, 1, kSoundA, 2, 6, 0, 0},
        {"same type: the first rule while off", 0x00050002u, 0x00060002u, 0, kSoundA, 2, 5, 1, 0},
        {"an id read as signed", 0xFFFF0002u, 0x00000003u, 0, kSoundA, 2, -1, 1, 0},
        {"a checkpoint message plays nothing", 0x00000002u, 0x00000003u, 0, kSoundA, 7, 1, 0, 0},
    };
    // Sound A is left out here because each case sets its own, including the one with none.
    AddSwitch("Switch", {"ms_SoundB " + Hex(kSoundB), "mi_Family 2"});
    Load();
    ASSERT_NO_FATAL_FAILURE(StartSound());
    OBJ_tdst_GameObject* me = Object("Switch");
    // Frames pass before the first message so that the start track and the one enabling the
    // message box have run.
    RunFrames(2);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        SetInt(me, "mi_FilterA", static_cast<int32_t>(c.filter_a));
        SetInt(me, "mi_FilterB", static_cast<int32_t>(c.filter_b));
        SetInt(me, "ms_SoundA", static_cast<int32_t>(c.sound_a));
        // The state is forced per case, as the rule for sound A needs it off and the rule for
        // sound B needs it on.
        SetInt(me, "mb_On", c.on);
        // Instances from earlier cases may still be playing, so only the difference across the
        // message is compared.
        const int a0 = Plays(kSoundA, 2), b0 = Plays(kSoundB, 2);
        Send(me, c.type, c.id);
        RunFrames(1);
        EXPECT_EQ(Plays(kSoundA, 2) - a0, c.a);
        EXPECT_EQ(Plays(kSoundB, 2) - b0, c.b);
        EXPECT_EQ(GetInt(me, "mb_On"), c.on) << "the messages never switch the state";
    }
}

// Whatever integer was saved comes back as exactly 0 or 1, and the object's own value stays if
// there is no record or the record holds no integer.
TEST_F(SoundTriggers, TheStateComesBackFromItsRecordAsOnOrOff) {
    const struct {
        const char* what;
        int32_t initial;
        bool record, with_int;
        int32_t saved;
        int32_t state;
    } kCases[] = {
        {"a saved 5 is on", 0, true, true, 5, 1},
        {"a saved -3 is on", 0, true, true, -3, 1},
        {"a saved 0 is off", 1, true, true, 0, 0},
        {"a record without its integer keeps the data's", 1, true, false, 0, 1},
        {"no record keeps the data's", 1, false, false, 0, 1},
    };
    AddSwitch("Switch", {"ms_SoundA " + Hex(kSoundA), "mi_Family 1", "mi_FilterA 2", "mi_FilterB 3"});
    Load();
    ASSERT_NO_FATAL_FAILURE(StartSound());
    OBJ_tdst_GameObject* me = Object("Switch");
    RunFrames(1);
    uint32_t owner = kOwner;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Every case gets a key of its own, from 0x0B0C5502 on. Without that the last case, which
        // needs no record at all, would find the one left by the case before.
        ++owner;
        SetInt(me, "mk_Owner", static_cast<int32_t>(owner));
        SetInt(me, "mb_On", c.initial);
        if (c.record) {
            AI_FactoryData* e = nullptr;
            AI_FactoryGetOrCreate(owner, &e);
            ASSERT_NE(e, nullptr);
            // Skipping this leaves a record that exists but has no integer, which must not be read
            // as a saved 0.
            if (c.with_int) AI_FACTIntSet(e, c.saved);
        }
        const int a0 = Plays(kSoundA, 1);
        // The start function is called directly, so each case can repeat the load without building
        // a new object.
        EXPECT_EQ(RunAs(me, SoundSwitch_trk_Start, 0), AI_C_CodeCompiledEnd);
        EXPECT_EQ(GetInt(me, "mb_On"), c.state);
        // The state is 0 or 1 after loading, so it doubles as the expected number of plays.
        EXPECT_EQ(Plays(kSoundA, 1) - a0, c.state) << "sound A at the start of a switch that is on";
    }
}

TEST_F(SoundTriggers, TheCheckpointAndTheSaveTrackStoreTheState) {
    AddSwitch("Switch", {"mk_Owner " + Hex(kOwner), "mb_On 1", "mi_FilterA 2", "mi_FilterB 3"});
    Load();
    RunFrames(2);
    OBJ_tdst_GameObject* me = Object("Switch");
    EXPECT_EQ(Entry(kOwner), nullptr) << "nothing saved before a checkpoint";
    Send(me, 7, 2);
    RunFrames(1);
    EXPECT_EQ(Entry(kOwner), nullptr) << "only id 1 is the checkpoint";
    Send(me, 7, 1);
    RunFrames(1);
    AI_FactoryData* e = Entry(kOwner);
    ASSERT_NE(e, nullptr);
    // The flag shows that an integer was really stored, which the value alone would not.
    EXPECT_TRUE(e->uc_Flag & AI_C_FactInt);
    EXPECT_EQ(AI_FACTIntGet(e), 1);
    // The state is flipped first, so the 0 read below can only come from the save track and not
    // from the checkpoint's 1.
    SetInt(me, "mb_On", 0);
    EXPECT_EQ(RunAs(me, SoundSwitch_trk_Save, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(AI_FACTIntGet(Entry(kOwner)), 0);
}

TEST_F(SoundTriggers, WithoutAnOwnerKeyNothingIsLoadedOrSaved) {
    AddSwitch("Switch", {"mb_On 1", "mi_FilterA 2", "mi_FilterB 3"});
    Load();
    RunFrames(2);
    OBJ_tdst_GameObject* me = Object("Switch");
    // The test rests on the key defaulting to -1. With a real key the counts below would be
    // expected to change.
    ASSERT_EQ(GetInt(me, "mk_Owner"), -1);
    // Both counts are taken before the three ways of saving: the checkpoint message, the save
    // track and the direct call.
    const uint32_t entries = AI_FactoryEntryCount(), records = AI_FactoryRecordCount();
    Send(me, 7, 1);
    RunFrames(1);
    RunAs(me, SoundSwitch_trk_Save, 2);
    SoundSwitch_fn_Save(me);
    EXPECT_EQ(AI_FactoryEntryCount(), entries);
    EXPECT_EQ(AI_FactoryRecordCount(), records);
    // Differs from the 1 in the object's data, so a load that touched the state would have a
    // chance to show.
    SetInt(me, "mb_On", 0);
    SoundSwitch_fn_Load(me);
    EXPECT_EQ(GetInt(me, "mb_On"), 0);
}

TEST_F(SoundTriggers, ABurstPlaysItsSetSoundsInTheirFamiliesAndClearsTrack2) {
    const struct {
        const char* what;
        uint32_t sounds[5];
        int plays0, plays2, plays4;
    } kCases[] = {
        {"three of five set", {kBurst0, 0, kBurst2, 0, kBurst4}, 1, 1, 1},
        {"five empty", {0, 0, 0, 0, 0}, 0, 0, 0},
    };
    // Names a recorder placed on track 2, so that there is something for the burst to clear.
    constexpr uint32_t kOther = 0x0B0C5510u;
    ModelObject o;
    o.name = "Burst";
    o.layout = "SoundBurst";
    o.tracks[2] = kOther;
    o.functions = {SoundBurst_C_Key_trk_Play};
    o.values = {"mi_Family0 0", "mi_Family2 1", "mi_Family4 2"};
    BindRecorder(kOther);
    Add(o);
    Load();
    ASSERT_NO_FATAL_FAILURE(StartSound());
    OBJ_tdst_GameObject* me = Object("Burst");
    RunFrames(1);
    AI_Instance* i = InstanceOf(me);
    AI_Function* other = i->apst_Tracks[2];
    // If the track were already empty, the check that the burst empties it would pass without
    // proving anything.
    ASSERT_NE(other, nullptr);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        for (int e = 0; e < 5; ++e) SetInt(me, "mas_Sounds", static_cast<int32_t>(c.sounds[e]), e);
        // The previous case cleared the track, so it is filled again. The case with five empty
        // sounds thus shows that the clearing does not depend on a sound being played.
        i->apst_Tracks[2] = other;
        const int p0 = Plays(kBurst0, 0), p2 = Plays(kBurst2, 1), p4 = Plays(kBurst4, 2);
        // It runs on track 0 and still clears track 2.
        EXPECT_EQ(RunAs(me, SoundBurst_trk_Play, 0), AI_C_CodeCompiledEnd);
        EXPECT_EQ(i->apst_Tracks[2], nullptr);
        EXPECT_EQ(Plays(kBurst0, 0) - p0, c.plays0) << "element 0 in family 0";
        EXPECT_EQ(Plays(kBurst2, 1) - p2, c.plays2) << "element 2 in family 1";
        EXPECT_EQ(Plays(kBurst4, 2) - p4, c.plays4) << "element 4 in family 2";
    }
}

// Adds a music trigger to the sound fixture, keeping its sound start, message sending and fact
// clearing.
class MusicTriggers : public SoundTriggers {
protected:
    // Builds the whole scene and leaves the object in me. It can fail fatally inside StartSound,
    // so it needs the same wrapper at the call.
    void Build(std::vector<std::string> values) {
        ModelObject o;
        o.name = "Music";
        o.layout = "MusicTrigger";
        o.tracks[0] = MusicTrigger_C_Key_trk_Messages;
        // The trigger uses the sound switch's function to enable its box.
        o.tracks[1] = SoundSwitch_C_Key_EnableMessages;
        o.functions = {MusicTrigger_C_Key_trk_Disable, MusicTrigger_C_Key_AwaitMessage, MusicTrigger_C_Key_trk_Idle};
        o.values = std::move(values);
        Add(o);
        Load();
        ASSERT_NO_FATAL_FAILURE(StartSound());
        me = Object("Music");
        RunFrames(1);
    }
    // The order is start A, stop A, start B, stop B, and the plays column of the table relies on
    // it. All four are counted in family 0.
    std::vector<int> Counts() const {
        return {Plays(kStartA, 0), Plays(kStopA, 0), Plays(kStartB, 0), Plays(kStopB, 0)};
    }
    OBJ_tdst_GameObject* me = nullptr;
};

const std::vector<std::string> kAllEvents = {"ms_StartA " + Hex(kStartA), "ms_StopA " + Hex(kStopA),
                                             "ms_StartB " + Hex(kStartB), "ms_StopB " + Hex(kStopB)};

// 220 moves to A, 221 to B and 222 to silence. A piece that is on is stopped, and its flag drops
// only if it has a stop event; the target's flag rises only if it has a start event. With A on and
// no stop event, 221 plays start B alone and leaves both flags at 1.
TEST_F(MusicTriggers, ThreeMessagesMoveBetweenTwoMusicsAndSilence) {
    const struct {
        const char* what;
        const char* missing;  // an event left out (0), or null
        int32_t a, b;         // on flags before
        int32_t id;
        std::vector<int> plays;  // start A, stop A, start B, stop B
        int32_t a_after, b_after;
    } kCases[] = {
        {"220 from silence", nullptr, 0, 0, 220, {1, 0, 0, 0}, 1, 0},
        {"220 while A is on plays A's start again", nullptr, 1, 0, 220, {1, 0, 0, 0}, 1, 0},
        {"220 while B is on", nullptr, 0, 1, 220, {1, 0, 0, 1}, 1, 0},
        {"221 while A is on", nullptr, 1, 0, 221, {0, 1, 1, 0}, 0, 1},
        {"222 while A is on", nullptr, 1, 0, 222, {0, 1, 0, 0}, 0, 0},
        {"222 with both on", nullptr, 1, 1, 222, {0, 1, 0, 1}, 0, 0},
        {"222 in silence plays nothing", nullptr, 0, 0, 222, {0, 0, 0, 0}, 0, 0},
        {"no stop event leaves A marked on", "ms_StopA", 1, 0, 221, {0, 0, 1, 0}, 1, 1},
        {"no start event leaves B off", "ms_StartB", 1, 0, 221, {0, 1, 0, 0}, 0, 0},
        {"another id is dropped", nullptr, 1, 0, 223, {0, 0, 0, 0}, 1, 0},
    };
    ASSERT_NO_FATAL_FAILURE(Build({}));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // All four events are restored each time, because the case before may have zeroed one.
        SetInt(me, "ms_StartA", kStartA);
        SetInt(me, "ms_StopA", kStopA);
        SetInt(me, "ms_StartB", kStartB);
        SetInt(me, "ms_StopB", kStopB);
        if (c.missing) SetInt(me, c.missing, 0);
        SetInt(me, "mb_AOn", c.a);
        SetInt(me, "mb_BOn", c.b);
        const std::vector<int> before = Counts();
        Send(me, 2, c.id);
        RunFrames(1);
        std::vector<int> plays = Counts();
        // Turns the totals into the plays caused by this message alone.
        for (size_t k = 0; k < plays.size(); ++k) plays[k] -= before[k];
        EXPECT_EQ(plays, c.plays);
        EXPECT_EQ(GetInt(me, "mb_AOn"), c.a_after);
        EXPECT_EQ(GetInt(me, "mb_BOn"), c.b_after);
    }
}

TEST_F(MusicTriggers, OnlyType2CarriesTheActivationsAnd111MarksARestart) {
    std::vector<std::string> values = kAllEvents;
    ASSERT_NO_FATAL_FAILURE(Build(values));
    Send(me, 3, 220);
    RunFrames(1);
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(GetInt(me, "mb_Restarting"), 0);
    Send(me, 111, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mb_Restarting"), 1);
    EXPECT_EQ(GetInt(me, "mb_AOn"), 0);
    // Messages in one frame are taken newest first: silence, then A.
    Send(me, 2, 220);
    Send(me, 2, 222);
    RunFrames(1);
    // The result proves the order. 222 is taken first and finds nothing to stop, then 220 starts
    // A. Taken oldest first, A would start and stop again, giving {1, 1, 0, 0} and a flag of 0.
    EXPECT_EQ(Counts(), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(GetInt(me, "mb_AOn"), 1);
}

TEST_F(MusicTriggers, DisablingDropsTheBoxAndTheSharedWaitMarksTheObject) {
    ASSERT_NO_FATAL_FAILURE(Build(kAllEvents));
    // The bit has to be set beforehand, or finding it clear after the disable track would say
    // nothing.
    ASSERT_TRUE(me->ul_IdentityFlags & 0x8000u);
    EXPECT_EQ(RunAs(me, MusicTrigger_trk_Disable, 2), AI_C_CodeCompiledEnd);
    EXPECT_FALSE(me->ul_IdentityFlags & 0x8000u);
    EXPECT_EQ(me->pst_Extended->uc_ScriptOrder, 30);
    // Clears the low sixteen flags, so the exact comparison with 0x4000 shows that the wait sets
    // that one and no other.
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0, 0xFFFF);
    EXPECT_EQ(RunAs(me, MusicTrigger_trk_AwaitMessage, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(AI_EvalFunc_OBJExtFlagsTest_C(me, 0xFFFF), 0x4000);
    EXPECT_EQ(RunAs(me, MusicTrigger_trk_Idle, 2), AI_C_CodeCompiledEnd);
}

}  // namespace
