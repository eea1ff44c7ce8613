#pragma once
// Byte offsets of the bird attack zone's variables. The birds, the hero's
// procedures (its attack slots, offset and watched actor) and the spawner
// read them, so the places are fixed. An array's offset is that of its
// header; its elements follow (the _Data constants).

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t DrellBirdZone_C_ModelKey = 0x6c00016du;
constexpr int32_t DrellBirdZone_C_Birds = 10;
constexpr int32_t DrellBirdZone_C_AttackSlots = 4;
constexpr int32_t DrellBirdZone_C_Volumes = 4;

// clang-format off
constexpr int32_t DrellBirdZone_mb_Enabled = 0x000;
constexpr int32_t DrellBirdZone_mo_Spawner = 0x080;
constexpr int32_t DrellBirdZone_mao_Attacking = 0x084;        // object[10]
constexpr int32_t DrellBirdZone_mao_Attacking_Data = 0x088;
constexpr int32_t DrellBirdZone_mi_AttackingCount = 0x0b0;
constexpr int32_t DrellBirdZone_mv_AttackOffset = 0x0b4;
constexpr int32_t DrellBirdZone_mao_AttackSlots = 0x0c0;      // object[4]
constexpr int32_t DrellBirdZone_mao_AttackSlots_Data = 0x0c4;
constexpr int32_t DrellBirdZone_mi_BirdSlots = 0x0d4;
constexpr int32_t DrellBirdZone_mi_AttackLimit = 0x0d8;
constexpr int32_t DrellBirdZone_mi_HandedOver = 0x0dc;
constexpr int32_t DrellBirdZone_mi_BirdValue = 0x0e0;
constexpr int32_t DrellBirdZone_mao_Birds = 0x0e4;            // object[10]
constexpr int32_t DrellBirdZone_mao_Birds_Data = 0x0e8;
constexpr int32_t DrellBirdZone_mai_SlotValues = 0x110;       // int[10]
constexpr int32_t DrellBirdZone_mai_SlotValues_Data = 0x114;
constexpr int32_t DrellBirdZone_mo_Watched = 0x13c;
constexpr int32_t DrellBirdZone_mao_Volumes = 0x140;          // object[4]
constexpr int32_t DrellBirdZone_mao_Volumes_Data = 0x144;
constexpr uint32_t DrellBirdZone_C_VarBufferSize = 0x154;
// clang-format on

extern const AI_tdst_ModelLayout DrellBirdZone_gst_Layout;
