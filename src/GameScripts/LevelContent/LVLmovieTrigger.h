#pragma once
// The movie trigger: on its configured message it plays a movie (a vision,
// a cinematic or an interstitial), or hands four cinematic numbers to the
// game state or Global to play with the next map change; in the frame after
// it forwards a configured message to up to two objects. Track functions
// run on the trigger and return 1000. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Function keys (entries 708-710; 709, which enables the message box and
// sets the idle flag, is the code of the drell vision checkpoint's sleep
// track, bound once under that key).
constexpr uint32_t MovieTrigger_C_Key_trk_Main = 0x320036C3u;    // 708
constexpr uint32_t MovieTrigger_C_Key_trk_Enable = 0x320036C6u;  // 709
constexpr uint32_t MovieTrigger_C_Key_trk_Init = 0x320036C7u;    // 710

// Highest movie number the names carry: three digits for visions and
// cinematics, two for interstitials.
constexpr int32_t MovieTrigger_C_MaxNumber = 999;
constexpr int32_t MovieTrigger_C_MaxInterstitial = 99;

// clang-format off
constexpr int32_t MovieTrigger_mi_MovieIndex = 0;
constexpr int32_t MovieTrigger_mi_TriggerMessage = 4;
constexpr int32_t MovieTrigger_mi_ForwardMessage = 8;
constexpr int32_t MovieTrigger_mi_SendInitMessage = 12;
constexpr int32_t MovieTrigger_mk_ForwardTarget1 = 16;
constexpr int32_t MovieTrigger_mk_ForwardTarget2 = 20;
constexpr int32_t MovieTrigger_mi_MovieBase = 24;
constexpr int32_t MovieTrigger_mi_Played = 28;
constexpr int32_t MovieTrigger_mi_MovieType = 32;
constexpr uint32_t MovieTrigger_C_BufferSize = 36;
// clang-format on

extern const AI_tdst_ModelLayout MovieTrigger_gst_Layout;

extern const char* const MovieTrigger_sz_BadNumber;

int32_t MovieTrigger_trk_Init();
int32_t MovieTrigger_trk_Main();
