#include "Interim/ScriptFunctionHooks.h"

#include "Interim/Trace.h"
#include "PCShell/PCtimer.h"

uint32_t AI_gul_GridGlobalA = 0;
uint32_t AI_gul_GridGlobalB = 0;

void AI_EvalFunc_GRIDGlobalASet_C(uint32_t value) { AI_gul_GridGlobalA = value; }
void AI_EvalFunc_GRIDGlobalBSet_C(uint32_t value) { AI_gul_GridGlobalB = value; }

void AI_EvalFunc_GFXType25Create_C(float, float, float, float) { Interim_Trace("AI_EvalFunc_GFXType25Create_C"); }

void AI_EvalFunc_SNDMusicClockSet_C(float seconds) { TIM_gf_MusicClock = seconds; }

void AI_EvalFunc_SNDMusicClockReset_C() {
    TIM_gf_MusicClock = 0.0f;
    TIM_gf_MusicClockPrev = 0.0f;
}
