#pragma once
// The swing pole's variables (model key 0x33000F88). The hero reads its
// rest direction as the pole's axis, along which his focus point is
// projected while he holds the pole.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// clang-format off
constexpr int32_t SwingPole_mf_Bend = 0x00;           // 0..1: how far it leans towards the grip
constexpr int32_t SwingPole_mf_Amplitude = 0x04;      // 0..1: what is left of the wobble
constexpr int32_t SwingPole_mv_ReleaseSight = 0x08;   // its sight when let go
constexpr int32_t SwingPole_mf_Phase = 0x14;          // radians, in [0, 2 pi)
constexpr int32_t SwingPole_mv_Axis = 0x18;           // rest direction: its sight at set-up
constexpr uint32_t SwingPole_C_BufferSize = 0x24;
// clang-format on

constexpr uint32_t SwingPole_C_ModelKey = 0x33000F88u;

extern const AI_tdst_ModelLayout SwingPole_gst_Layout;
