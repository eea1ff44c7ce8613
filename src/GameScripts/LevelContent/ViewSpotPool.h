#pragma once
// The view spot pool makes a few objects look like many: up to five groups,
// each of up to five pooled objects and up to twenty spots (marker objects).
// Every frame the pooled objects whose spot has left the camera's view are
// hidden and freed, and each spot the camera sees gets a pooled object: a
// free one, else the group's object farthest from the camera when the spot
// is nearer than it. Nothing is saved. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Function keys (entries 930-932).
constexpr uint32_t ViewSpotPool_C_Key_trk_Messages = 0x70000151u;
constexpr uint32_t ViewSpotPool_C_Key_trk_Init = 0x70000152u;
constexpr uint32_t ViewSpotPool_C_Key_trk_Update = 0x70000153u;  // track 4 while running
constexpr uint32_t ViewSpotPool_C_CameraKey = 0xCC000403u;

// clang-format off
// Two-dimension arrays: the group index varies fastest (element (i, j) at
// i + 5 j).
constexpr int32_t ViewSpotPool_mf_Distances = 0x04;   // 5 floats, element 0
constexpr int32_t ViewSpotPool_mi_SpotOf = 0x20;      // [group][object], element 0; -1 none
constexpr int32_t ViewSpotPool_mi_SpotCount = 0x88;   // 5 ints, element 0
constexpr int32_t ViewSpotPool_mi_Groups = 0x9C;
constexpr int32_t ViewSpotPool_mi_Started = 0xA0;
constexpr int32_t ViewSpotPool_mi_ObjectCount = 0xA8; // 5 ints, element 0
constexpr int32_t ViewSpotPool_mi_ObjectAt = 0xC4;    // [group][spot], element 0; -1 none
constexpr int32_t ViewSpotPool_mo_Objects = 0x25C;    // [group][object], element 0
constexpr int32_t ViewSpotPool_mo_Spots = 0x2C8;      // [group][spot], element 0
constexpr int32_t ViewSpotPool_mi_StartAtSetUp = 0x458;
constexpr uint32_t ViewSpotPool_C_BufferSize = 0x45C;
constexpr int32_t ViewSpotPool_C_Groups = 5;
constexpr int32_t ViewSpotPool_C_Objects = 5;
constexpr int32_t ViewSpotPool_C_Spots = 20;
// clang-format on

// A place is in view within this horizontal distance of the camera and
// with a cosine to its horizontal sight above this.
constexpr float ViewSpotPool_C_Range = 100.0f;
constexpr float ViewSpotPool_C_Cosine = 0.7f;

extern const AI_tdst_ModelLayout ViewSpotPool_gst_Layout;

int32_t ViewSpotPool_trk_Messages();
int32_t ViewSpotPool_trk_Init();
int32_t ViewSpotPool_trk_Update();
