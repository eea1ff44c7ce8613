// The harbour's dialogue: the narrator's opening line 1.5 s after the
// harbour starts, and the lever's presses under the sample's input script
// (harbour-voice.input): the first has the hero say his two lines, the
// second has the narrator say his, the third says nothing. In the game run
// headless, the capture holds each line's tone after its press.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameScripts/EventChannels/EventChannel.h"
#include "ScriptedHarbour.h"
#include "SampleFolder.h"
#include "fixtures/TestSupport.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

struct Line {
    OBJ_tdst_GameObject* speaker;
    int32_t bank, line, mode;
    float delay;
    int frame;  // the step that asked for it (step n shows picture n + 1)
};

std::vector<Line>& Lines() {
    static std::vector<Line> lines;
    return lines;
}
int g_frame = 0;

class SampleDialogue : public ScriptedHarbour {
protected:
    void SetUp() override {
        Lines().clear();
        EventChannel_gpfn_VoiceWatch = [](OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, int32_t mode,
                                          float delay) { Lines().push_back({speaker, bank, line, mode, delay, g_frame}); };
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        EventChannel_gpfn_VoiceWatch = nullptr;
    }
    void StepNoting(int last) {
        while (frame_ < last) {
            g_frame = frame_;
            Step();
        }
    }
};

TEST_F(SampleDialogue, TheLeverHasTheHeroThenTheNarratorSpeakAndTheOpeningLineComesOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* camera = Loaded("HarbourCamera");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("harbour-voice.input"));

    // The opening: Global's track plays the opening channel's event once.
    StepNoting(290);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].speaker, camera);
    EXPECT_EQ(Lines()[0].bank, 20101);
    EXPECT_EQ(Lines()[0].line, 2);
    EXPECT_FLOAT_EQ(Lines()[0].delay, 1.5f);
    Lines().clear();

    // First press: the hero's two lines, in order.
    StepNoting(590);
    ASSERT_EQ(Lines().size(), 2u);
    const struct {
        OBJ_tdst_GameObject* speaker;
        int32_t bank, line;
        float delay;
    } expected[] = {{hero, 140102, 0, 0.1f}, {hero, 140102, 1, 2.0f}, {camera, 140101, 0, 0.1f}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Lines()[i].speaker, expected[i].speaker) << i;
        EXPECT_EQ(Lines()[i].bank, expected[i].bank) << i;
        EXPECT_EQ(Lines()[i].line, expected[i].line) << i;
        EXPECT_EQ(Lines()[i].mode, 0) << i;
        EXPECT_FLOAT_EQ(Lines()[i].delay, expected[i].delay) << i;
        EXPECT_GE(Lines()[i].frame, 299) << "not before the press";
    }
    Lines().clear();

    // Second press: the narrator's line on the camera object.
    StepNoting(740);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].speaker, expected[2].speaker);
    EXPECT_EQ(Lines()[0].bank, expected[2].bank);
    EXPECT_EQ(Lines()[0].line, expected[2].line);
    EXPECT_FLOAT_EQ(Lines()[0].delay, expected[2].delay);
    EXPECT_GE(Lines()[0].frame, 599) << "not before the press";
    Lines().clear();

    // Third press: nothing more.
    StepNoting(850);
    EXPECT_TRUE(Lines().empty());
}

// The run headless, its sound captured: the opening line's tone some 1.5 s
// after the harbour starts, the hero's two tones after the first press
// (frame 300), the narrator's after the second (frame 600), each once (the
// third press, at frame 750, says nothing).
TEST(SampleDialogueRun, TheCaptureHoldsEachLineAfterItsPress) {
    const CapturedRun run = RunWithCapture("harbour-voice.input", 900);
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    ASSERT_FALSE(run.sound.empty()) << "no capture";
    const std::vector<int16_t>& sound = run.sound;
    const size_t frames = sound.size() / 2, window = 4410, first = run.first;
    const double tones[] = {qartools::kVoiceNarratorIntroHz, qartools::kVoiceHeroFirstHz,
                            qartools::kVoiceHeroSecondHz, qartools::kVoiceNarratorQuayHz};
    std::vector<size_t> heard[4];
    for (size_t at = first; at + window <= frames; at += window)
        for (int k = 0; k < 4; ++k)
            if (Tone(sound, at, at + window, 0, tones[k]) > 1000.0) heard[k].push_back(at);
    for (int k = 0; k < 4; ++k) {
        ASSERT_FALSE(heard[k].empty()) << tones[k] << " Hz never heard in " << (frames - first) / 44100.0 << " s";
        // Said once: its windows lie within one line's length.
        EXPECT_LE(heard[k].back() - heard[k].front(), 13 * window) << tones[k];
    }
    // In order: the opening, the hero's first and second lines, the narrator.
    EXPECT_LT(heard[0].front(), heard[1].front());
    EXPECT_LT(heard[1].front(), heard[2].front());
    EXPECT_LT(heard[2].front(), heard[3].front());
    // The presses lie 300 frames (5 s) apart: so do the hero's first line and
    // the narrator's.
    const double apart = double(heard[3].front() - heard[1].front()) / 44100.0;
    EXPECT_GT(apart, 4.5);
    EXPECT_LT(apart, 5.6);
    // The first press comes at frame 300 of the run, well after the opening.
    EXPECT_GT(double(heard[1].front() - heard[0].front()) / 44100.0, 1.0);
}

}  // namespace
}  // namespace sampletest
