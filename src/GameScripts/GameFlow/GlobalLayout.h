#pragma once
// The variables of the Global object (key 0x4E000254) that the hero reads at
// fixed places: its pad tables and its per-frame flag. The game flow's own
// code adds the rest of the block.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Script time of the last press of each button of each pad: element
// [button][pad], 16 x 2 floats (the button varies fastest) after two
// dimension words.
constexpr int32_t Global_maf_ButtonPressTimes = 284;
constexpr int32_t Global_maf_ButtonPressTimes_Data = Global_maf_ButtonPressTimes + 8;
constexpr int32_t Global_C_PadCount = 2;
constexpr int32_t Global_C_ButtonCount = 16;
// Cleared at the start of every frame of the Global's main track; other
// models set it during the frame.
constexpr int32_t Global_mi_FrameFlag = 480;
// Movement-stick magnitude (at most 1) of each pad: 2 floats after one
// dimension word.
constexpr int32_t Global_maf_StickMagnitude = 656;
constexpr int32_t Global_maf_StickMagnitude_Data = Global_maf_StickMagnitude + 4;

// cam57mgr: per pad, the camera stick and the movement stick as the
// per-frame track stores them: each component negated, the movement stick's
// length limited to 1 (z unused). One dimension word, then 2 vectors.
constexpr int32_t Global_mv_MoveStick = 484;
constexpr int32_t Global_mv_CamStick = 600;

constexpr uint32_t Global_C_ObjectKey = 0x4E000254u;

extern const AI_tdst_ModelLayout Global_gst_Layout;
