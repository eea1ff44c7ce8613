#pragma once
// The rumble manager's pulse table (object key 0x320031FA), which the hero's
// air update fills directly. The manager's own code adds the rest of its
// block.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr int32_t PadRumbleManager_C_MaxPulses = 10;
// Pulses queued, at most 10.
constexpr int32_t PadRumbleManager_mi_PulseCount = 0;
// Per pulse: the strength, the second strength value (the hero's right
// strength; the manager subtracts it when the pulse stacks on others) and the
// seconds left. Each is 10 floats after one dimension word.
constexpr int32_t PadRumbleManager_maf_PulseStrength = 4;
constexpr int32_t PadRumbleManager_maf_PulseStrength_Data = PadRumbleManager_maf_PulseStrength + 4;
constexpr int32_t PadRumbleManager_maf_PulseDiscount = 52;
constexpr int32_t PadRumbleManager_maf_PulseDiscount_Data = PadRumbleManager_maf_PulseDiscount + 4;
constexpr int32_t PadRumbleManager_maf_PulseTime = 120;
constexpr int32_t PadRumbleManager_maf_PulseTime_Data = PadRumbleManager_maf_PulseTime + 4;

constexpr uint32_t PadRumbleManager_C_ObjectKey = 0x320031FAu;

extern const AI_tdst_ModelLayout PadRumbleManager_gst_Layout;
