#pragma once
// Byte offsets of the drone combat manager's variables. A vector array's
// offset is that of its header, its elements follow (the _Data constants);
// the drone list is five plain object words from +0x44 on.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr int32_t Oskarn_Combat_Manager_C_MaxDrones = 5;

// clang-format off
constexpr int32_t Oskarn_Combat_Manager_mav_DroneGoals = 0x000;          // vector[5]: spot by list index
constexpr int32_t Oskarn_Combat_Manager_mav_DroneGoals_Data = 0x004;
constexpr int32_t Oskarn_Combat_Manager_mao_Drones = 0x044;              // object x 5, packed
constexpr int32_t Oskarn_Combat_Manager_mf_LastRefresh = 0x058;
constexpr int32_t Oskarn_Combat_Manager_mv_FormationCentre = 0x05c;      // target place the spots were made for
constexpr int32_t Oskarn_Combat_Manager_mav_DroneSights = 0x068;         // vector[5]
constexpr int32_t Oskarn_Combat_Manager_mav_DroneSights_Data = 0x06c;
constexpr int32_t Oskarn_Combat_Manager_mv_CombatCentre = 0x0a8;         // the target's place this frame
constexpr int32_t Oskarn_Combat_Manager_mv_TargetSight = 0x0b4;
constexpr int32_t Oskarn_Combat_Manager_mf_RefreshPeriod = 0x0c0;
constexpr int32_t Oskarn_Combat_Manager_mo_Target = 0x0dc;
constexpr int32_t Oskarn_Combat_Manager_mav_DronePositions = 0x0e0;      // vector[5]
constexpr int32_t Oskarn_Combat_Manager_mav_DronePositions_Data = 0x0e4;
constexpr int32_t Oskarn_Combat_Manager_mi_DroneCount = 0x120;
constexpr int32_t Oskarn_Combat_Manager_mb_FormationValid = 0x124;
constexpr uint32_t Oskarn_Combat_Manager_C_BlockSize = 0x128;
// clang-format on

extern const AI_tdst_ModelLayout Oskarn_Combat_Manager_gst_Layout;
