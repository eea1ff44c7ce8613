#pragma once
// Grid blockers: on a block message the navigation-grid cells under the
// blocker's box are raised (by 24 or 32, by its kind) so that path
// searches go round; on an unblock message they are lowered again; either
// may also come by itself after a delay. Track functions run on the blocker
// and return 1000. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Function keys (entries 767-769).
constexpr uint32_t GridBlocker_C_Key_trk_Messages = 0x3200366Eu;  // 767
constexpr uint32_t GridBlocker_C_Key_trk_Init = 0x32003671u;      // 768
constexpr uint32_t GridBlocker_C_Key_trk_Start = 0x32003672u;     // 769

// The data's value of a block (unblock) message that means type 110 (111)
// with the automatic change after its delay.
constexpr int32_t GridBlocker_C_AutoMessage = 999999;

// clang-format off
constexpr int32_t GridBlocker_mf_LastChange = 0;
constexpr int32_t GridBlocker_mf_AutoBlockDelay = 4;
constexpr int32_t GridBlocker_mf_AutoUnblockDelay = 8;
constexpr int32_t GridBlocker_mi_BlockMessage = 12;
constexpr int32_t GridBlocker_mi_AutoBlock = 16;
constexpr int32_t GridBlocker_mi_UnblockMessage = 20;
constexpr int32_t GridBlocker_mi_StartBlocked = 24;
constexpr int32_t GridBlocker_mv_BoxMin = 28;
constexpr int32_t GridBlocker_mi_AutoUnblock = 40;
constexpr int32_t GridBlocker_mv_BoxMax = 44;
constexpr int32_t GridBlocker_mi_Blocked = 56;
constexpr int32_t GridBlocker_mi_BlockKind = 60;
constexpr uint32_t GridBlocker_C_BufferSize = 64;
// clang-format on

extern const AI_tdst_ModelLayout GridBlocker_gst_Layout;

extern const char* const GridBlocker_sz_Refused;

// The change a kind makes to the cells: 24 for kind 1, 32 for kind 2, else 0.
int32_t GridBlocker_iKindDelta(int32_t kind);

int32_t GridBlocker_trk_Init();
int32_t GridBlocker_trk_Start();
int32_t GridBlocker_trk_Messages();
