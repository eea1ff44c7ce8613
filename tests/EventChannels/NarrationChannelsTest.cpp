// The narration channels of bases 1400 and 200: their lines by message,
// their once-per-game lines, their start and end steps and their progress
// through a save and a new start.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ChannelFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/Channel1400.h"
#include "GameScripts/EventChannels/Channel200.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"

namespace {

using channeltest::VoiceLine;

// The owner key that Build writes into the channel's data as mk_owner. The save test uses the same
// key to find the channel's factory entry.
constexpr uint32_t kOwner = 0x0B1E9001u;

// The tests run a channel's start step by hand, send it messages through Frame and compare the
// voice lines collected in Lines(). Progress is read from the channel's own mi_Event fields and
// from the game state, which holds the once-flags apart from the channel.
class Narration : public channeltest::ChannelTest {
protected:
    // Build sets the main actor globally, outside this fixture, so it is reset here; otherwise the
    // next test would begin with this test's hero.
    void TearDown() override {
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        ChannelTest::TearDown();
    }
    // The shared objects, the hero, the camera and one channel, started
    // with the registry switch on.
    void Build(const char* layout, uint32_t main) {
        AddGameState();
        AddGlobal();
        AddRegistry();
        AddCamera();
        AddPlain("Hero", {1.0f, 0.0f, 0.0f});
        AddChannel("Channel", layout, main, 0, {"mk_owner " + std::to_string(kOwner)});
        Load();
        // Objects can be looked up by name or key after Load has built them, so the pointers are
        // taken here and not while adding.
        channel = Object("Channel");
        hero = Object("Hero");
        camera = Object(EventChannel_C_Key_Camera);
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        // The switch has to be on before the start step runs, because the tests expect that step
        // to enter the channel in the registry.
        SetGameStateWord(EventChannel_GameState_mi_RegistryListen, 1);
        RunAs(channel, EventChannel_trk_Idle);
    }
    void Build1400() {
        Build("EventChannel1400", Channel1400_C_Key_trk_Main);
        RunAs(channel, Channel1400_trk_Start);
    }
    void Build200() {
        Build("EventChannel200", Channel200_C_Key_trk_Main);
        RunAs(channel, Channel200_trk_Start);
    }
    // Sends a type 2 message and gives the channel one frame to handle it. The param is the
    // channel's base plus the event's index: 1401 means event 1 of base 1400.
    void Frame(int32_t id, int32_t param) {
        Send(channel, 2, id, param);
        RunFrames(1);
    }
    // The registry stores its listeners as 32-bit engine addresses, so the channel's pointer is
    // converted before comparing. Every slot is searched, as the channel may stand in any of them.
    bool Listening() const {
        const uint32_t word = plat::ToEngineAddress(channel);
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        for (int i = 0; i < ObjectRegistry_C_ListenerCount; ++i)
            if (aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_Listeners_Data, i) == word) return true;
        return false;
    }

    OBJ_tdst_GameObject* channel = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* camera = nullptr;
};

// All cases run on one channel in table order, so progress carries over from case to case. The
// third case depends on this: its first message uses up event 1's first enable at count 1, and the
// second stays silent although the count is then 0.
TEST_F(Narration, Channel1400SaysItsLinesByEventAndHintCount) {
    struct Step {
        int32_t id, param, hint_count;
        std::vector<VoiceLine> lines;  // speaker: 'h' hero, 'c' camera, by index below
    };
    // An ASSERT that fails inside a helper leaves just that helper; this macro makes the test stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(Build1400());
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"event 0: the hero's pair on the first enable only",
         {{350, 1400, 0, {{hero, 140102, 0, 0, 0.1f}, {hero, 140102, 1, 0, 2.0f}}}, {350, 1400, 0, {}}}},
        {"event 0 played: the narrator once per game",
         {{352, 1400, 0, {{camera, 140101, 0, 0, 0.1f}}}, {352, 1400, 0, {}}}},
        {"event 1 first enabled with the count at 1 says nothing, and is not asked again",
         {{350, 1401, 1, {}}, {350, 1401, 0, {}}}},
        {"event 1 played by the count",
         {{352, 1401, 0, {{hero, 450101, 1, 0, 0.1f}}},
          {352, 1401, 1, {{hero, 450101, 2, 0, 0.1f}}},
          {352, 1401, 2, {}},
          {352, 1401, -1, {}}}},
        {"disabling says nothing", {{351, 1400, 0, {}}, {351, 1401, 0, {}}}},
        {"past the events", {{350, 1402, 0, {}}, {352, 1402, 0, {}}, {352, 1300, 0, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Step& s : c.steps) {
            // Emptied before each step, so that a step expecting silence is not judged by the
            // lines of the one before.
            Lines().clear();
            SetGameStateWord(EventChannel_GameState_mi_HintCount, s.hint_count);
            Frame(s.id, s.param);
            EXPECT_EQ(Lines(), s.lines) << s.id << " " << s.param << " count " << s.hint_count;
        }
    }
    EXPECT_NE(GameStateWord(EventChannel_GameState_mi_OnceFlags) & (1 << 9), 0);
    // Bit masks by event index: event 0 gives 1 and event 1 gives 2, together 3. Param 1402 would
    // have added 4, so this also shows that params past the events leave no trace. The enabled
    // mask is back at 0 because both events were disabled.
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 3);
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 3);
    EXPECT_EQ(GetInt(channel, "mi_EventEnabled"), 0);
}

// Needs a fresh channel, since the first enable happens once and the table above spends it at
// count 1. The line's index is 0 here, while playing the event gives 1 or 2 for the counts 0 and
// 1.
TEST_F(Narration, Channel1400EventOneFirstEnabledWithTheCountAtZero) {
    ASSERT_NO_FATAL_FAILURE(Build1400());
    Frame(350, 1401);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 450101, 0, 0, 0.1f}}));
}

TEST_F(Narration, Channel1400StartPublishesListensAndRaisesTheFlag) {
    ASSERT_NO_FATAL_FAILURE(Build1400());
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), 6);
    EXPECT_EQ(GetObject(channel, "mo_Tarvo"), hero);
    EXPECT_TRUE(Listening());
    EXPECT_EQ(GetInt(Object(Global_C_ObjectKey), "mi_GameFlags") & 1, 1);
    // The end reads the switch as it is then: turned off, the channel stays.
    SetGameStateWord(EventChannel_GameState_mi_RegistryListen, 0);
    RunAs(channel, Channel1400_trk_End);
    EXPECT_TRUE(Listening());
    SetGameStateWord(EventChannel_GameState_mi_RegistryListen, 1);
    RunAs(channel, Channel1400_trk_End);
    EXPECT_FALSE(Listening());
}

// Progress goes out through the end step into the factory entry and comes back through the next
// start.
TEST_F(Narration, Channel1400KeepsItsFirstEnableAcrossASaveAndANewStart) {
    ASSERT_NO_FATAL_FAILURE(Build1400());
    Frame(350, 1400);
    Frame(352, 1400);
    RunAs(channel, Channel1400_trk_End);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(kOwner, &entry), 1);
    EXPECT_EQ(AI_FACTValueGet(entry, 0), 1);
    EXPECT_EQ(AI_FACTValueGet(entry, 1), 1);
    // A new start from the data's values: the entry brings the progress back.
    SetInt(channel, "mi_EventEverEnabled", 0);
    SetInt(channel, "mi_EventPlayed", 0);
    SetInt(channel, "mi_EventEnabled", 0);
    // The fields were zeroed above, so the ones read below can have come from nowhere but the
    // entry.
    RunAs(channel, Channel1400_trk_Start);
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 1);
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 1);
    Lines().clear();
    Frame(350, 1400);
    EXPECT_TRUE(Lines().empty());
}

// Calls Build and not Build1400, because the main actor must be cleared after Build sets it and
// before the start step reads it. The camera's line still comes, and the first enable is still
// recorded although nobody spoke.
TEST_F(Narration, Channel1400WithoutAHeroSaysNoHeroLines) {
    ASSERT_NO_FATAL_FAILURE(Build("EventChannel1400", Channel1400_C_Key_trk_Main));
    AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
    RunAs(channel, Channel1400_trk_Start);
    Frame(350, 1400);
    Frame(352, 1400);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{camera, 140101, 0, 0, 0.1f}}));
    EXPECT_EQ(GetInt(channel, "mi_EventEverEnabled"), 1);
}

// Enabling and disabling are silent on this channel, and 201 lies past its single event, so the
// played mask stays 0 until the message 352 with 200.
TEST_F(Narration, Channel200PlaysTheNarratorOncePerGame) {
    ASSERT_NO_FATAL_FAILURE(Build200());
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), 2);
    EXPECT_TRUE(Listening());
    const struct {
        int32_t id, param;
        std::vector<VoiceLine> lines;
        int32_t played;
    } steps[] = {
        {350, 200, {}, 0},
        {351, 200, {}, 0},
        {352, 201, {}, 0},
        {352, 200, {{camera, 20101, 2, 0, 1.5f}}, 1},
        {352, 200, {}, 1},
    };
    for (const auto& s : steps) {
        Lines().clear();
        Frame(s.id, s.param);
        EXPECT_EQ(Lines(), s.lines) << s.id << " " << s.param;
        EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), s.played) << s.id << " " << s.param;
    }
    // This channel uses bit 4 where channel 1400 uses bit 9, so neither line holds back the other.
    EXPECT_NE(GameStateWord(EventChannel_GameState_mi_OnceFlags) & (1 << 4), 0);
}

TEST_F(Narration, Channel200KeepsItsPlayedBitThroughTheEntry) {
    ASSERT_NO_FATAL_FAILURE(Build200());
    Frame(352, 200);
    // The end step is not called directly here: a message of type 7 makes the channel store its
    // progress, and the frame lets it be handled before the field is wiped.
    Send(channel, 7, 1, 0);
    RunFrames(1);
    SetInt(channel, "mi_EventPlayed", 0);
    RunAs(channel, Channel200_trk_Start);
    EXPECT_EQ(GetInt(channel, "mi_EventPlayed"), 1);
    // A new game clears the once-flags: the line may be said again.
    SetGameStateWord(EventChannel_GameState_mi_OnceFlags, 0);
    Lines().clear();
    Frame(352, 200);
    // The line comes although the played bit was just restored to 1, so the once-flag alone
    // decides whether it is said.
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{camera, 20101, 2, 0, 1.5f}}));
}

}  // namespace
