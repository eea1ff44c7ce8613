#pragma once
// Where the CAM_Manager model's variables lie in its instance's buffer, in
// declaration order, packed: 4-byte scalars and references, one dimension
// word before an array's elements.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t CAM_Manager_C_BufferSize = 1272;

// Offsets (an array's is that of its dimension word).
constexpr int32_t CAM_Manager_mi_State = 0;
constexpr int32_t CAM_Manager_mf_StateTime = 4;
constexpr int32_t CAM_Manager_mf_StateDelay = 8;
constexpr int32_t CAM_Manager_mi_RequestedState = 12;
constexpr int32_t CAM_Manager_mi_ZoneForced = 16;
constexpr int32_t CAM_Manager_mi_SelectedZone = 20;
constexpr int32_t CAM_Manager_mi_ShowZones = 24;
constexpr int32_t CAM_Manager_mk_Cinematic = 28;
constexpr int32_t CAM_Manager_mi_DebugTrace = 32;
constexpr int32_t CAM_Manager_mk_PreviousActor = 36;
constexpr int32_t CAM_Manager_mi_Hold = 40;
constexpr int32_t CAM_Manager_mk_FollowedActor = 44;
constexpr int32_t CAM_Manager_mk_Zones = 48;
constexpr int32_t CAM_Manager_mi_ZoneCount = 1252;
constexpr int32_t CAM_Manager_mi_ZoneCursor = 1256;
constexpr int32_t CAM_Manager_mi_CinematicFovDone = 1260;
constexpr int32_t CAM_Manager_mk_PreviousZone = 1264;
constexpr int32_t CAM_Manager_mk_Camera = 1268;

// Element counts of the arrays.
constexpr int32_t CAM_Manager_mk_Zones_Count = 300;

extern const AI_tdst_ModelLayout CAM_Manager_gst_Layout;
