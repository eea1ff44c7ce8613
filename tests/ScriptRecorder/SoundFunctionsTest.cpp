// Sound script functions while sound is off: every one answers its "off"
// value and changes nothing; the music-clock reset works regardless.
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "PCShell/PCtimer.h"
#include "ScriptLibrary/LibraryFixture.h"

namespace sndtest {
namespace {

// Turns sound off for each test and puts the sound flag and both music clocks back afterwards, as
// they are globals shared with other tests.
class SoundFunctions : public libtest::LibraryTest {
protected:
    void SetUp() override {
        libtest::LibraryTest::SetUp();
        saved_on_ = RUXA_gb_SoundOn;
        RUXA_gb_SoundOn = 0;
        saved_clock_ = TIM_gf_MusicClock;
        saved_prev_ = TIM_gf_MusicClockPrev;
    }
    // The globals are restored before the base class tears down its own part, the reverse of the
    // order in SetUp.
    void TearDown() override {
        RUXA_gb_SoundOn = saved_on_;
        TIM_gf_MusicClock = saved_clock_;
        TIM_gf_MusicClockPrev = saved_prev_;
        libtest::LibraryTest::TearDown();
    }
    uint8_t saved_on_ = 0;
    float saved_clock_ = 0, saved_prev_ = 0;
};

TEST_F(SoundFunctions, OffAnswers) {
    ASSERT_FALSE(RUXA_IsSoundOn());
    // The handlers are called directly first, then through script text below, which also checks
    // how arguments are taken and answers pushed.
    EXPECT_EQ(AI_EvalFunc_SNDEventPlay_C(object, 2, 0x00A10002), -1);
    EXPECT_EQ(AI_EvalFunc_SNDEventPlayForced_C(object, 2, 0x00A10002), -1);
    EXPECT_EQ(AI_EvalFunc_SNDMusicStateGet_C(), 7);
    EXPECT_FLOAT_EQ(AI_EvalFunc_SNDMusicTimeGet_C(), 0.0f);
    struct Case {
        std::string text;
        int32_t expected;
    };
    // Arguments are pushed ahead of the function number. The off value depends on the function: 0,
    // -1 or 7, so no common default can be assumed.
    const Case cases[] = {
        {Int(5) + "func 15829\n", 0},
        {Int(2) + "func 15819\n", -1},
        {"func 15855\n", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(RunInt(c.text), c.expected) << c.text;
    // Handlers that answer nothing push nothing.
    for (const std::string& text : {Int(2) + Int(0x00A10002) + "func 15800\n", Int(2) + Int(0x00A10002) + "func 15821\n",
                                    Int(5) + Float(0.5f) + "func 15830\n", Int(1) + "func 15818\n",
                                    std::string("func 15805\n"), std::string("func 15806\n"), Int(1) + "func 15822\n",
                                    Int(1) + "func 15823\n", Int(1) + "func 15824\n", Int(1) + "func 15825\n",
                                    Int(1) + "func 15826\n", Int(1) + "func 15827\n"}) {
        Run(object, text);
        // A stack level of 0 shows that the handler removed its arguments and left no answer. An
        // argument left behind would shift what later script code reads.
        EXPECT_EQ(AI_gi_StackLevel, 0) << text;
    }
    // This one answers with a float, so it is checked apart from the integer table.
    Run(object, "func 15858\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f);
}

TEST_F(SoundFunctions, MusicClockWithSoundOffKeepsItsValueAndResets) {
    // The two clocks start at different non-zero values, so the reset has to clear both. 15856
    // runs first and must leave 4.5 in place; 15857 then zeroes the pair although sound is off.
    TIM_gf_MusicClock = 4.5f;
    TIM_gf_MusicClockPrev = 4.0f;
    Run(object, "func 15856\n");
    EXPECT_FLOAT_EQ(TIM_gf_MusicClock, 4.5f);
    Run(object, "func 15857\n");
    EXPECT_FLOAT_EQ(TIM_gf_MusicClock, 0.0f);
    EXPECT_FLOAT_EQ(TIM_gf_MusicClockPrev, 0.0f);
}

}  // namespace
}  // namespace sndtest
