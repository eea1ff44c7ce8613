#pragma once
// The swing pole's axis (model key 0x33000F88), along which the hero's focus
// point is projected while he holds the pole. The pole's own code adds the
// rest of its block.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Direction of the pole's axis from its position.
constexpr int32_t SwingPole_mv_Axis = 24;

constexpr uint32_t SwingPole_C_ModelKey = 0x33000F88u;

extern const AI_tdst_ModelLayout SwingPole_gst_Layout;
