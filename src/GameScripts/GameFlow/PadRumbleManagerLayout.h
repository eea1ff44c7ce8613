#pragma once
// The rumble manager's variables (object key 0x320031FA); the hero's air
// update fills the pulse table directly.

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

// The emitters' hold request and strength of this frame, the mode of the
// emitter that owns the strength and of a second one, the hold time left,
// and a word stop and reset clear.
constexpr int32_t PadRumbleManager_mi_HoldRequest = 48;
constexpr int32_t PadRumbleManager_mi_OwnerMode = 96;
constexpr int32_t PadRumbleManager_mf_HoldTime = 100;
constexpr int32_t PadRumbleManager_mi_Cleared = 104;
constexpr int32_t PadRumbleManager_mo_Burst = 108;
constexpr int32_t PadRumbleManager_mi_SecondMode = 112;
constexpr int32_t PadRumbleManager_mi_Strength = 116;
constexpr int32_t PadRumbleManager_C_BufferSize = PadRumbleManager_maf_PulseTime_Data + 4 * PadRumbleManager_C_MaxPulses;

constexpr uint32_t PadRumbleManager_C_ObjectKey = 0x320031FAu;

extern const AI_tdst_ModelLayout PadRumbleManager_gst_Layout;
