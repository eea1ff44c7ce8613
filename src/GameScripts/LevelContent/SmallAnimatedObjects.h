#pragma once
// Small script models that give level objects simple behaviour: the
// position copier glues objects to other objects, the hover follower keeps
// its object above another one. Objects given as 1 or 2 stand for the main
// actors. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Function keys.
constexpr uint32_t PositionCopier_C_Key_trk_Copy = 0x330011F3u;      // entry 895
constexpr uint32_t HoverFollower_C_Key_trk_Messages = 0x700000F9u;   // entry 943
constexpr uint32_t HoverFollower_C_Key_trk_Init = 0x700000FAu;       // entry 944
constexpr uint32_t HoverFollower_C_Key_trk_Follow = 0x700000FBu;     // entry 945, track 4

// clang-format off
// The position copier. Each list's element 0 (its dimension word just before).
constexpr int32_t PositionCopier_mo_Sources = 0x04;        // 10 objects
constexpr int32_t PositionCopier_mo_MoreSources = 0x30;    // 24 objects
constexpr int32_t PositionCopier_mo_Targets = 0x94;        // 10 objects
constexpr int32_t PositionCopier_mo_MoreTargets = 0xC0;    // 24 objects
constexpr uint32_t PositionCopier_C_BufferSize = 0x120;
constexpr int32_t PositionCopier_C_First = 10;
constexpr int32_t PositionCopier_C_More = 24;

// The hover follower. Each list's element 0 (its dimension word just before).
constexpr int32_t HoverFollower_mo_Objects = 0x08;       // 5 objects
constexpr int32_t HoverFollower_mi_Values = 0x20;        // 5 integers, at least 0
constexpr int32_t HoverFollower_mi_Count = 0x34;
constexpr int32_t HoverFollower_mi_Percents = 0x3C;      // 5 integers, 0 to 100
constexpr int32_t HoverFollower_mi_Value = 0x50;         // at least 0
constexpr int32_t HoverFollower_mo_Followed = 0x54;
constexpr uint32_t HoverFollower_C_BufferSize = 0x58;
constexpr int32_t HoverFollower_C_Slots = 5;
// clang-format on

// How far above the followed object the follower keeps.
constexpr float HoverFollower_C_Height = 5.0f;

extern const AI_tdst_ModelLayout PositionCopier_gst_Layout;
extern const AI_tdst_ModelLayout HoverFollower_gst_Layout;

int32_t PositionCopier_trk_Copy();
int32_t HoverFollower_trk_Messages();
int32_t HoverFollower_trk_Init();
int32_t HoverFollower_trk_Follow();
