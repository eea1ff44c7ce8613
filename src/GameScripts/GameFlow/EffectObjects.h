#pragma once
// Short-lived effect objects: a generated effect that rises, fades and
// removes itself, and a set of sixteen frame counters. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t ShortLivedEffect_C_Key_trk_Start = 0x330008B1u;
constexpr uint32_t ShortLivedEffect_C_Key_trk_Rise = 0x330008B3u;
constexpr uint32_t ShortLivedEffect_C_Key_trk_Fade = 0x330008B7u;
constexpr uint32_t FrameCounters_C_Key_trk_Count = 0x32000F52u;

constexpr int32_t ShortLivedEffect_mf_Life = 0x00;
constexpr int32_t ShortLivedEffect_mf_Level = 0x04;
constexpr uint32_t ShortLivedEffect_C_BufferSize = 0x08;

constexpr int32_t FrameCounters_C_Count = 16;
constexpr uint32_t FrameCounters_C_BufferSize = 4 * FrameCounters_C_Count;

extern const AI_tdst_ModelLayout ShortLivedEffect_gst_Layout;
extern const AI_tdst_ModelLayout FrameCounters_gst_Layout;

// A generated object rises on track 2; any other is switched off.
int32_t ShortLivedEffect_trk_Start();
// The level grows by 4 a second; above 1 the fade follows.
int32_t ShortLivedEffect_trk_Rise();
// The level grows by 3 and the life falls by 5 a second; at 0 life the
// object removes itself.
int32_t ShortLivedEffect_trk_Fade();
// Every run adds 1 to each counter.
int32_t FrameCounters_trk_Count();
