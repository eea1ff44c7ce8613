#pragma once
// Short-lived effect objects: a burst that grows through scale keys and
// fades, a half-second screen ripple, a generated effect that rises, fades
// and removes itself, and a set of sixteen frame counters. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

#include "GameScripts/AIlayout.h"

constexpr uint32_t ExpandingBurst_C_Key_trk_InitKeys = 0x33000D3Fu;
constexpr uint32_t ExpandingBurst_C_Key_trk_Start = 0x33000D44u;
constexpr uint32_t ExpandingBurst_C_Key_trk_Animate = 0x33000D4Fu;
constexpr uint32_t ExpandingBurst_C_Key_trk_Remove = 0x33000D46u;
// The object every burst is a copy of.
constexpr uint32_t ExpandingBurst_C_TemplateKey = 0x33000D47u;
// Its two parts' templates: the second stays as made, the first is scaled
// and faded.
constexpr uint32_t ExpandingBurst_C_SecondPartKey = 0x2E004EFDu;
constexpr uint32_t ExpandingBurst_C_FirstPartKey = 0x2E004EFCu;

constexpr uint32_t ScreenRipple_C_Key_trk_Start = 0x33000B93u;
constexpr uint32_t ScreenRipple_C_Key_trk_Animate = 0x33000B9Fu;
constexpr uint32_t ScreenRipple_C_Key_trk_Destroy = 0x33000B9Du;

constexpr uint32_t ShortLivedEffect_C_Key_trk_Start = 0x330008B1u;
constexpr uint32_t ShortLivedEffect_C_Key_trk_Rise = 0x330008B3u;
constexpr uint32_t ShortLivedEffect_C_Key_trk_Fade = 0x330008B7u;
constexpr uint32_t FrameCounters_C_Key_trk_Count = 0x32000F52u;

constexpr int32_t ExpandingBurst_mi_FadeSegment = 0x00;
constexpr int32_t ExpandingBurst_mi_ScaleSegment = 0x04;
constexpr int32_t ExpandingBurst_mb_ScalingDone = 0x08;
constexpr int32_t ExpandingBurst_mf_EndTime = 0x0c;
constexpr int32_t ExpandingBurst_mb_FadingDone = 0x10;
constexpr int32_t ExpandingBurst_mf_Elapsed = 0x14;
constexpr int32_t ExpandingBurst_mo_SecondPart = 0x18;
constexpr int32_t ExpandingBurst_mo_FirstPart = 0x1c;
// Arrays: a dimension word, then the elements.
constexpr int32_t ExpandingBurst_mai_FadeValues = 0x24;
constexpr int32_t ExpandingBurst_mav_ScaleKeys = 0x38;
constexpr int32_t ExpandingBurst_maf_ScaleTimes = 0x78;
constexpr int32_t ExpandingBurst_maf_FadeTimes = 0x90;
constexpr int32_t ExpandingBurst_C_ScaleKeys = 5;
constexpr int32_t ExpandingBurst_C_FadeKeys = 3;
constexpr uint32_t ExpandingBurst_C_BufferSize = ExpandingBurst_maf_FadeTimes + 4 + 4 * ExpandingBurst_C_FadeKeys;

constexpr int32_t ScreenRipple_mf_Elapsed = 0x00;
constexpr int32_t ScreenRipple_mv_ScreenPos = 0x04;
constexpr uint32_t ScreenRipple_C_BufferSize = 0x10;

constexpr int32_t ShortLivedEffect_mf_Life = 0x00;
constexpr int32_t ShortLivedEffect_mf_Level = 0x04;
constexpr uint32_t ShortLivedEffect_C_BufferSize = 0x08;

constexpr int32_t FrameCounters_C_Count = 16;
constexpr uint32_t FrameCounters_C_BufferSize = 4 * FrameCounters_C_Count;

extern const AI_tdst_ModelLayout ExpandingBurst_gst_Layout;
extern const AI_tdst_ModelLayout ScreenRipple_gst_Layout;
extern const AI_tdst_ModelLayout ShortLivedEffect_gst_Layout;
extern const AI_tdst_ModelLayout FrameCounters_gst_Layout;

// Fills the fade values, scale keys and their times.
int32_t ExpandingBurst_trk_InitKeys();
// Makes the two parts at the burst, then animates.
int32_t ExpandingBurst_trk_Start();
// Scales the first part through the keys until 0.9 s and fades it until
// 1.0 s; then waits for removal.
int32_t ExpandingBurst_trk_Animate();
// 16 s after the animation ended, removes both parts and the burst.
int32_t ExpandingBurst_trk_Remove();
// Multiplies the five scale keys by the factor (a burst made bigger or
// smaller than its data).
void ExpandingBurst_fn_ScaleKeys(OBJ_tdst_GameObject* burst, float factor);

// A generated ripple centres the screen distortion on itself; any other
// object only ends its track.
int32_t ScreenRipple_trk_Start();
// The distortion pulses in for 0.1 s, out by 0.15 s; at 0.5 s the ripple
// destroys itself.
int32_t ScreenRipple_trk_Animate();
int32_t ScreenRipple_trk_Destroy();

// A generated object rises on track 2; any other is switched off.
int32_t ShortLivedEffect_trk_Start();
// The level grows by 4 a second; above 1 the fade follows.
int32_t ShortLivedEffect_trk_Rise();
// The level grows by 3 and the life falls by 5 a second; at 0 life the
// object removes itself.
int32_t ShortLivedEffect_trk_Fade();
// Every run adds 1 to each counter.
int32_t FrameCounters_trk_Count();
