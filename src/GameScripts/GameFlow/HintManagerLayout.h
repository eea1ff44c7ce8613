#pragma once
// The variables of the tutorial hint manager (object key 0x0B004619): the
// shown and the posted hint with their texts, the fade, the per-frame
// combat answers, the hint timers and their flags, the texts of the hints it
// posts itself and the priority table. The hint zones and the event
// channels read and write some of them at these places.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// clang-format off
constexpr int32_t HintManager_mf_ShowStart = 0x00;        // -1 none
constexpr int32_t HintManager_mb_Timer18 = 0x04;
constexpr int32_t HintManager_mt_Hint0 = 0x08;
constexpr int32_t HintManager_mb_Action523Last = 0x18;    // kept by a hint zone
constexpr int32_t HintManager_mt_Hint9 = 0x1c;
constexpr int32_t HintManager_mt_Hint26 = 0x24;
constexpr int32_t HintManager_mi_HitEdges = 0x2c;         // player +0x5e8 became positive, this fight
constexpr int32_t HintManager_mi_Shown = 0x30;            // on screen or fading; -1 none
constexpr int32_t HintManager_mt_Hint84 = 0x34;
constexpr int32_t HintManager_mt_Hint23 = 0x3c;
constexpr int32_t HintManager_ma_Priority = 0x44;         // int[91]
constexpr int32_t HintManager_mb_Timer16 = 0x1b4;
constexpr int32_t HintManager_mi_Hint17StateC = 0x1b8;
constexpr int32_t HintManager_mi_DodgeEdges = 0x1bc;      // moves 1120/1121 entered, this fight
constexpr int32_t HintManager_mt_Hint85 = 0x1c0;
constexpr int32_t HintManager_mb_BlockHints = 0x1cc;
constexpr int32_t HintManager_mt_Hint24 = 0x1d0;
constexpr int32_t HintManager_mt_Hint6 = 0x1d8;
constexpr int32_t HintManager_mb_FightBegun = 0x1e0;
constexpr int32_t HintManager_mf_TimerStart = 0x1e4;      // shared by the timed hints
constexpr int32_t HintManager_mi_Hint7State = 0x1e8;      // 1 armed, 2 timer running
constexpr int32_t HintManager_mb_Hint85Done = 0x1ec;
// Word 124 of the block: written by an event channel, read by a hint zone
// (with it the zone alternates hints 5 and 2).
constexpr int32_t HintManager_mb_Alternate = 0x1f0;
constexpr int32_t HintManager_mt_Shown = 0x1f4;
constexpr int32_t HintManager_mi_AlertAnswer = 0x1fc;     // -1 not yet computed
constexpr int32_t HintManager_mf_AlertLevel = 0x200;
constexpr int32_t HintManager_mb_DodgeLast = 0x204;
constexpr int32_t HintManager_mi_Action521Count = 0x208;  // kept by a hint zone
constexpr int32_t HintManager_mt_Hint8 = 0x20c;
constexpr int32_t HintManager_mb_Hint84Posted = 0x214;
constexpr int32_t HintManager_mi_Posted = 0x218;          // this frame; -1 none
constexpr int32_t HintManager_mt_Hint25 = 0x21c;
constexpr int32_t HintManager_mt_Hint16 = 0x22c;
constexpr int32_t HintManager_mi_CombatAnswer = 0x234;    // -1 not yet computed
constexpr int32_t HintManager_mf_AlertStart = 0x238;      // -1 none
constexpr int32_t HintManager_mb_Timer24 = 0x23c;
constexpr int32_t HintManager_mb_Timer25 = 0x240;
constexpr int32_t HintManager_mb_Hint17Posted = 0x244;
constexpr int32_t HintManager_mi_Action523Count = 0x248;  // kept by a hint zone
constexpr int32_t HintManager_mi_LastAlert = 0x24c;
constexpr int32_t HintManager_mt_Hint17 = 0x250;
constexpr int32_t HintManager_mt_Hint15 = 0x258;
constexpr int32_t HintManager_mf_SecondLimit = 0x260;     // -1 none
constexpr int32_t HintManager_mb_Timer23 = 0x264;
constexpr int32_t HintManager_mb_Timer85 = 0x268;
constexpr int32_t HintManager_mt_Posted = 0x26c;
constexpr int32_t HintManager_mf_FadeLevel = 0x274;       // 0 to 1
constexpr int32_t HintManager_mt_Hint7 = 0x278;
constexpr int32_t HintManager_mf_Duration = 0x280;        // seconds; -1 unlimited
constexpr int32_t HintManager_mi_LastCombat = 0x284;
constexpr int32_t HintManager_mb_HitLast = 0x288;
constexpr int32_t HintManager_mb_Action521Last = 0x28c;   // kept by a hint zone
constexpr int32_t HintManager_mt_Hint4 = 0x290;
constexpr int32_t HintManager_mt_Hint18 = 0x298;
constexpr int32_t HintManager_mi_Requested = 0x2a0;       // last frame's request; -1 none
constexpr int32_t HintManager_mb_Hint84Done = 0x2a4;
constexpr int32_t HintManager_mb_Hint15Armed = 0x2a8;
constexpr int32_t HintManager_mb_GlobalHints = 0x2ac;
constexpr uint32_t HintManager_C_BufferSize = 0x2b0;
// clang-format on

constexpr int32_t HintManager_C_NbHints = 91;
constexpr int32_t HintManager_ma_Priority_Data = HintManager_ma_Priority + 4;
// Hints 0 to 27 are limited by their counts in the game state.
constexpr int32_t HintManager_C_NbCountedHints = 28;

// The game state's remaining show counts of hints 0 to 27: an int[28]
// whose element n lies at +0x20 + 4n.
constexpr int32_t GameState_ma_HintCounts = 0x1c;
constexpr int32_t GameState_ma_HintCounts_Data = 0x20;

constexpr uint32_t HintManager_C_ObjectKey = 0x0B004619u;

extern const AI_tdst_ModelLayout HintManager_gst_Layout;
