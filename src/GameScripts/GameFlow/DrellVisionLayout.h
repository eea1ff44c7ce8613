#pragma once
// The variables of a vision checkpoint: its trigger message, its vision
// group and number, the state of its sequence and its checkpoint sector.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// The trigger: message type in the low 16 bits, id in the high 16 bits (0:
// any id).
constexpr int32_t DrellVisionCheckpoint_mi_Trigger = 0x00;
constexpr int32_t DrellVisionCheckpoint_mi_Number = 0x04;
constexpr int32_t DrellVisionCheckpoint_mi_Group = 0x08;
// 1 armed, 2, 3, 4, 8 waiting for the checkpoint commit, 9 done.
constexpr int32_t DrellVisionCheckpoint_mi_State = 0x0c;
// 0 none; 1 and 2 stand for the main actors.
constexpr int32_t DrellVisionCheckpoint_mo_Sector = 0x10;
constexpr uint32_t DrellVisionCheckpoint_C_BufferSize = 0x14;

extern const AI_tdst_ModelLayout DrellVisionCheckpoint_gst_Layout;
