// The companion's errand at the warehouse under the sample's input script
// (companion-errand.input): the hero walks to the quay's end, where a sector
// tells the channel of base 7400, and she walks to the warehouse door with
// her line; 30 s later she reminds him once; he walks into the doorway
// before the second reminder, which then never comes. Run headless, the
// capture holds her line's tone some 3 s after he reaches the quay's end.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "GameScripts/EventChannels/Channel7400.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "SampleFolder.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "ScriptedHarbour.h"
#include "SoundBankWriter.h"
#include "fixtures/TestSupport.h"

namespace sampletest {
namespace {

struct Line {
    OBJ_tdst_GameObject* speaker;
    int32_t bank, line, mode;
    float delay;
    int frame;  // the step that asked for it
};

std::vector<Line>& Lines() {
    static std::vector<Line> lines;
    return lines;
}
int g_frame = 0;

class SampleErrand : public ScriptedHarbour {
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
    // The errand's lines (bank 740101), taken out of the log.
    std::vector<Line> TakeErrand() {
        std::vector<Line> out, rest;
        for (const Line& l : Lines()) (l.bank == Channel7400_C_Bank ? out : rest).push_back(l);
        Lines().swap(rest);
        return out;
    }
    static int32_t Word(OBJ_tdst_GameObject* o, int32_t offset) {
        const AI_Instance* ai = AI_pst_GetInstance(o);
        return ai && ai->pc_VarsBuffer ? *reinterpret_cast<const int32_t*>(ai->pc_VarsBuffer + offset) : -1;
    }
    static int32_t Steps(OBJ_tdst_GameObject* channel) { return Word(channel, Channel7400_mi_EventSteps); }
};

TEST_F(SampleErrand, SheIsSentToTheDoorRemindsOnceAndStopsWhenTheHeroGoesIn) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* her = Loaded("Companion");
    OBJ_tdst_GameObject* door = Loaded("ErrandWaitPlace");
    OBJ_tdst_GameObject* channel = Loaded("Warehouse errand");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(her, nullptr);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(channel, nullptr);
    OBJ_tdst_GameObject* cinematic = Loaded("WarehouseCinematic");
    ASSERT_NE(cinematic, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("companion-errand.input"));

    // Standing at his start, nothing.
    StepNoting(300);
    EXPECT_TRUE(TakeErrand().empty());

    // He reaches the quay's end: she is sent on with her line.
    StepNoting(900);
    std::vector<Line> lines = TakeErrand();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].speaker, her);
    EXPECT_EQ(lines[0].line, 2);
    EXPECT_EQ(lines[0].mode, 0);
    EXPECT_FLOAT_EQ(lines[0].delay, 3.0f);
    EXPECT_GT(hero->pst_Matrices[0].T.y, 8.2f) << "said at the quay's end";
    EXPECT_GT(hero->pst_Matrices[0].T.x, 1.4f) << "said at the quay's end";
    const int sent = lines[0].frame;
    EXPECT_EQ(Steps(channel), 1 << 2);

    // She walks to the door and waits there; the first reminder comes 30 s
    // of script time after she was sent, the hero still at the quay's end.
    StepNoting(sent + 1750);
    EXPECT_TRUE(TakeErrand().empty()) << "not before 30 s";
    EXPECT_LT(Apart(her, door), 0.7f) << "she waits at the door";
    StepNoting(sent + 1900);
    lines = TakeErrand();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].speaker, her);
    EXPECT_EQ(lines[0].line, 3);
    EXPECT_FLOAT_EQ(lines[0].delay, 0.1f);

    // He walks into the doorway: the watch ends, and 60 s after she was sent
    // (and beyond) no second reminder comes.
    StepNoting(2900);
    EXPECT_GT(hero->pst_Matrices[0].T.x, 3.2f) << "he is in the doorway";
    EXPECT_EQ(Steps(channel), 0);
    StepNoting(sent + 3600 + 300);
    EXPECT_TRUE(TakeErrand().empty());

    // Her walk and his keep clear of the warehouse's front door: its
    // cinematic never began.
    EXPECT_EQ(Word(cinematic, Cinematic_mi_Started), 0);
    EXPECT_EQ(Word(cinematic, Cinematic_mi_Finished), 0);
}

// The game run headless with its sound captured: her line's tone comes once,
// some 12 s after the narrator's opening line (1.5 s after the harbour
// starts): the hero sets out 3 s or so after the opening, walks 7 s up the
// quay and 2 s along its north edge, and she speaks 3 s after he reaches
// its end.
TEST(SampleErrandRun, TheCaptureHoldsHerLineAfterTheQuaysEnd) {
    const CapturedRun run = RunWithCapture("companion-errand.input", 1100);
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    ASSERT_FALSE(run.sound.empty()) << "no capture";
    const size_t frames = run.sound.size() / 2, window = 4410;
    std::vector<size_t> opening, hers;
    for (size_t at = run.first; at + window <= frames; at += window) {
        if (Tone(run.sound, at, at + window, 0, qartools::kVoiceNarratorIntroHz) > 1000.0) opening.push_back(at);
        if (Tone(run.sound, at, at + window, 0, qartools::kVoiceCompanionSentHz) > 1000.0) hers.push_back(at);
    }
    ASSERT_FALSE(opening.empty()) << "the opening line never heard";
    ASSERT_FALSE(hers.empty()) << "her line never heard in " << (frames - run.first) / 44100.0 << " s";
    EXPECT_LE(hers.back() - hers.front(), 13 * window) << "said once";
    const double after = double(hers.front() - opening.front()) / 44100.0;
    EXPECT_GT(after, 9.0);
    EXPECT_LT(after, 15.0);
}

}  // namespace
}  // namespace sampletest
