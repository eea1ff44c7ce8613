#pragma once
// Rumble emitters: level objects that ask the rumble manager for a
// continuous vibration while the hero is within 3 of them, a waving strength
// (mode 1) or a strength by distance while the hero moves (mode 2), started
// and stopped by messages of their codes. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t RumbleEmitter_C_Key_trk_Messages = 0x32003649u;
constexpr uint32_t RumbleEmitter_C_Key_trk_Init = 0x3200364Cu;
constexpr uint32_t RumbleEmitter_C_Key_trk_Start = 0x3200364Du;
constexpr uint32_t RumbleEmitter_C_Key_trk_Emit = 0x32003653u;

// clang-format off
constexpr int32_t RumbleEmitter_mi_LastHold = 0x00;
constexpr int32_t RumbleEmitter_mi_StrengthFar = 0x04;   // 64 after the start-up
constexpr int32_t RumbleEmitter_mv_HeroSeen = 0x08;      // the hero's position when last looked at
constexpr int32_t RumbleEmitter_mi_StartCode = 0x14;     // type in the low half, id in the high half (0: any)
constexpr int32_t RumbleEmitter_mf_Phase = 0x18;
constexpr int32_t RumbleEmitter_mi_StopCode = 0x1c;
constexpr int32_t RumbleEmitter_mb_EmitAtStart = 0x24;
constexpr int32_t RumbleEmitter_mf_Radius = 0x28;        // 3.0 after the start-up
constexpr int32_t RumbleEmitter_mi_LastStrength = 0x2c;
constexpr int32_t RumbleEmitter_mi_Mode = 0x30;          // 1 waving, 2 by distance while the hero moves
constexpr int32_t RumbleEmitter_mi_Output = 0x34;        // 0 hold only, 1 strength only, 2 both
constexpr int32_t RumbleEmitter_mi_StrengthNear = 0x3c;  // 32 after the start-up
constexpr uint32_t RumbleEmitter_C_BufferSize = 0x40;
// clang-format on

extern const AI_tdst_ModelLayout RumbleEmitter_gst_Layout;

// Track 0: the start code puts the emission on track 2, the stop code takes
// it off.
int32_t RumbleEmitter_trk_Messages();
int32_t RumbleEmitter_trk_Init();
int32_t RumbleEmitter_trk_Start();
// Track 2: this frame's hold and strength to the rumble manager.
int32_t RumbleEmitter_trk_Emit();
