#pragma once
// Where the DebugFlyCamera model's variables lie in its instance's buffer,
// in declaration order, packed.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t DebugFlyCamera_C_BufferSize = 20;

constexpr int32_t DebugFlyCamera_mf_FlyMoveSpeed = 0;
constexpr int32_t DebugFlyCamera_mi_FlyPad = 4;
constexpr int32_t DebugFlyCamera_mf_FlyTurnSpeed = 8;
constexpr int32_t DebugFlyCamera_mf_FlyFov = 12;
constexpr int32_t DebugFlyCamera_mi_FlyView = 16;

extern const AI_tdst_ModelLayout DebugFlyCamera_gst_Layout;
