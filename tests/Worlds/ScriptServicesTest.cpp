/*
 * Checks that script calls store two grid globals, that setting the music clock leaves it alone
 * while sound is off, and that resetting it clears both the clock and its previous value.
 */
#include <gtest/gtest.h>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "PCShell/PCtimer.h"

namespace {

TEST(ScriptServices, GridGlobalsAndMusicClockKeepTheirValues) {
    AI_EvalFunc_GRIDGlobalASet_C(7);
    AI_EvalFunc_GRIDGlobalBSet_C(9);
    EXPECT_EQ(AI_gul_GridGlobalA, 7u);
    EXPECT_EQ(AI_gul_GridGlobalB, 9u);
    // Sound off: the clock keeps its value.
    const uint8_t sound = RUXA_gb_SoundOn;
    RUXA_gb_SoundOn = 0;
    TIM_gf_MusicClock = 12.5f;
    AI_EvalFunc_SNDMusicClockSet_C();
    EXPECT_FLOAT_EQ(TIM_gf_MusicClock, 12.5f);
    RUXA_gb_SoundOn = sound;
    TIM_gf_MusicClockPrev = 3.0f;
    AI_EvalFunc_SNDMusicClockReset_C();
    EXPECT_FLOAT_EQ(TIM_gf_MusicClock, 0.0f);
    EXPECT_FLOAT_EQ(TIM_gf_MusicClockPrev, 0.0f);
    // These globals outlive the test, so both are set to 0 for whatever runs next in the same
    // process.
    AI_EvalFunc_GRIDGlobalASet_C(0);
    AI_EvalFunc_GRIDGlobalBSet_C(0);
}

}  // namespace
