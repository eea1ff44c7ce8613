#include <gtest/gtest.h>

#include "Interim/ScriptFunctionHooks.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "PCShell/PCtimer.h"

namespace {

TEST(ScriptServices, GridGlobalsAndMusicClockKeepTheirValues) {
    AI_EvalFunc_GRIDGlobalASet_C(7);
    AI_EvalFunc_GRIDGlobalBSet_C(9);
    EXPECT_EQ(AI_gul_GridGlobalA, 7u);
    EXPECT_EQ(AI_gul_GridGlobalB, 9u);
    AI_EvalFunc_SNDMusicClockSet_C(-1.0f);
    EXPECT_FLOAT_EQ(TIM_gf_MusicClock, -1.0f);
    AI_EvalFunc_SNDMusicClockSet_C(12.5f);
    EXPECT_FLOAT_EQ(TIM_gf_MusicClock, 12.5f);
    TIM_gf_MusicClockPrev = 3.0f;
    AI_EvalFunc_SNDMusicClockReset_C();
    EXPECT_FLOAT_EQ(TIM_gf_MusicClock, 0.0f);
    EXPECT_FLOAT_EQ(TIM_gf_MusicClockPrev, 0.0f);
    AI_EvalFunc_GRIDGlobalASet_C(0);
    AI_EvalFunc_GRIDGlobalBSet_C(0);
}

}  // namespace
