#pragma once
// Byte offsets of the actor registry's variables (the Actor_Manager object,
// key 0x080003B6) and of the spawner's activity word. Other models read
// the registry's active counts and rows at these places.
//
// The rows are two-dimension arrays of 50 slots by 3 groups: slot s of group
// g lies at _Data + (s + g x 50) x 4, so each group's row is contiguous.
// Slots hold object references as the script runtime stores them (main
// actors 1 and 2, else a 32-bit engine address), 0 for an empty slot.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// clang-format off
constexpr int32_t Actor_Manager_mf_DelayStart = 208;
constexpr int32_t Actor_Manager_mi_GroupFlags = 212;       // kept across loads in a factory entry
constexpr int32_t Actor_Manager_mi_ActiveCount = 216;      // int[3], one count per group
constexpr int32_t Actor_Manager_mk_InactiveActors = 232;   // object[50][3]
constexpr int32_t Actor_Manager_mi_GroupFlagsKey = 848;    // factory key of mi_GroupFlags, -1 none
constexpr int32_t Actor_Manager_mk_ActiveActors = 852;     // object[50][3]
constexpr int32_t Actor_Manager_mi_InactiveCount = 1460;   // int[3]

constexpr int32_t Actor_Manager_mi_ActiveCount_Data = Actor_Manager_mi_ActiveCount + 4;
constexpr int32_t Actor_Manager_mk_InactiveActors_Data = Actor_Manager_mk_InactiveActors + 8;
constexpr int32_t Actor_Manager_mk_ActiveActors_Data = Actor_Manager_mk_ActiveActors + 8;
constexpr int32_t Actor_Manager_mi_InactiveCount_Data = Actor_Manager_mi_InactiveCount + 4;

// Other names of the same words.
constexpr int32_t Actor_Manager_mi_SavedValue = Actor_Manager_mi_GroupFlags;
constexpr int32_t Actor_Manager_mk_SaveKey = Actor_Manager_mi_GroupFlagsKey;

constexpr int32_t Actor_Manager_C_GroupCount = 3;
constexpr int32_t Actor_Manager_C_SlotCount = 50;
constexpr uint32_t Actor_Manager_C_VarBufferSize = Actor_Manager_mi_InactiveCount + 16;
// clang-format on

constexpr uint32_t Actor_Manager_C_ObjectKey = 0x080003B6u;

// Place of slot s of group g in a row array whose first element is at data.
constexpr int32_t Actor_Manager_SlotOffset(int32_t data, int32_t group, int32_t slot) {
    return data + (slot + group * Actor_Manager_C_SlotCount) * 4;
}

extern const AI_tdst_ModelLayout Actor_Manager_gst_Layout;

// The spawner's activity word (Spawner_mi_Activity) is in its own layout.
#include "GameScripts/Director/SpawnerLayout.h"
