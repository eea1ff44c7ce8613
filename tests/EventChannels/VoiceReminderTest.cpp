// The reminder: its start sound once per start, a reminder after each 5 s
// the hero stands idle, movement restarting the wait, and stop.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ChannelFixture.h"
#include "GameScripts/EventChannels/VoiceObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

constexpr uint32_t kStartSound = 0x2B000010u, kReminderSound = 0x2B000011u;

std::vector<uint32_t>& Sounds() {
    static std::vector<uint32_t> sounds;
    return sounds;
}

class Reminder : public channeltest::ChannelTest {
protected:
    void SetUp() override {
        Sounds().clear();
        VoiceReminder_gpfn_SoundWatch = [](OBJ_tdst_GameObject*, uint32_t event) { Sounds().push_back(event); };
        ChannelTest::SetUp();
    }
    void TearDown() override {
        VoiceReminder_gpfn_SoundWatch = nullptr;
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        ChannelTest::TearDown();
    }
    void Build() {
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "Tarvo";
        Add(h);
        scriptmodel::ModelObject o;
        o.name = "Reminder";
        o.layout = "VoiceReminder";
        o.tracks[0] = VoiceReminder_C_Key_trk_Init;
        o.functions = {VoiceReminder_C_Key_trk_Messages, VoiceReminder_C_Key_trk_Remind};
        o.values = {"mi_ReminderEvent " + std::to_string(kReminderSound),
                    "mi_StartEvent " + std::to_string(kStartSound)};
        Add(o);
        Load();
        hero = Object("Hero");
        reminder = Object("Reminder");
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        RunFrames(1);
        RunAs(reminder, VoiceReminder_trk_KeepPlayer);
        ASSERT_EQ(GetObject(reminder, "mo_Speaker"), hero);
    }
    void Message(int32_t type, int32_t id) {
        Send(reminder, type, id, 0);
        RunFrames(1);
    }
    // Frames until the clock lies `seconds` past `since`.
    void RunUntil(float since, float seconds) {
        while (AI_EvalFunc_TIMEGet_C() < since + seconds) RunFrames(1);
    }
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* reminder = nullptr;
};

TEST_F(Reminder, StartsOnceRemindsAfterFiveIdleSecondsAndStops) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunFrames(10);
    EXPECT_TRUE(Sounds().empty()) << "idle until a start";
    Message(110, 0);
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{kStartSound});
    EXPECT_EQ(GetInt(reminder, "mi_Running"), 1);
    // The first idle moment only starts the wait.
    const float waiting = GetFloat(reminder, "mf_LastReminder");
    EXPECT_NE(waiting, 0.0f);
    // A second start neither replays the sound nor resets the wait.
    Message(2, 206);
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{kStartSound});
    EXPECT_EQ(GetFloat(reminder, "mf_LastReminder"), waiting);
    RunUntil(waiting, 4.9f);
    EXPECT_EQ(Sounds().size(), 1u);
    RunUntil(waiting, 5.1f);
    EXPECT_EQ(Sounds(), (std::vector<uint32_t>{kStartSound, kReminderSound}));
    const float reminded = GetFloat(reminder, "mf_LastReminder");
    EXPECT_GT(reminded, waiting + 5.0f);
    // He moves: the wait starts again once he stands still.
    SetInt(hero, "mi_MoveClass", 1);
    RunFrames(1);
    EXPECT_EQ(GetFloat(reminder, "mf_LastReminder"), 0.0f);
    RunUntil(reminded, 4.0f);
    SetInt(hero, "mi_MoveClass", 0);
    RunFrames(1);
    const float again = GetFloat(reminder, "mf_LastReminder");
    EXPECT_GT(again, reminded + 3.9f);
    RunUntil(reminded, 5.5f);
    EXPECT_EQ(Sounds().size(), 2u) << "the wait counts from when he stopped";
    // Stop, then start: the start sound plays again. The stop keeps the
    // time of the wait, which has run out by then: the reminder follows in
    // the same frame.
    Message(111, 0);
    EXPECT_EQ(GetInt(reminder, "mi_Running"), 0);
    RunUntil(again, 6.0f);
    EXPECT_EQ(Sounds().size(), 2u) << "no reminder once stopped";
    Message(2, 207);
    EXPECT_EQ(Sounds().size(), 2u);
    Message(2, 206);
    EXPECT_EQ(Sounds(), (std::vector<uint32_t>{kStartSound, kReminderSound, kStartSound, kReminderSound}));
}

}  // namespace
