#pragma once
// The channel of base 4000: seven events that are only enabled and
// disabled, kept in integer arrays rather than masks and never saved. The
// hero's lines in bank 400101 depend on the game state's hint count, which
// event 0 raises at each of its first enables (one per start of the
// channel object).

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t Channel4000_C_Key_trk_Main = 0x8A000480u;
constexpr uint32_t Channel4000_C_Key_trk_End = 0x8A000481u;
constexpr uint32_t Channel4000_C_Key_trk_Idle = 0x8A000482u;
constexpr uint32_t Channel4000_C_Key_trk_Start = 0x8A000483u;

constexpr int32_t Channel4000_C_Events = 7;
constexpr int32_t Channel4000_mi_EventEnabledArr = 0;  // int[7]
constexpr int32_t Channel4000_mi_EventEnabledArr_Data = Channel4000_mi_EventEnabledArr + 4;
constexpr int32_t Channel4000_mi_EventEverArr = Channel4000_mi_EventEnabledArr_Data + 4 * Channel4000_C_Events;
constexpr int32_t Channel4000_mi_EventEverArr_Data = Channel4000_mi_EventEverArr + 4;
constexpr int32_t Channel4000_mo_Tarvo = Channel4000_mi_EventEverArr_Data + 4 * Channel4000_C_Events;
constexpr uint32_t Channel4000_C_BufferSize = Channel4000_mo_Tarvo + 4;

constexpr int32_t Channel4000_C_Base = 4000;
constexpr int32_t Channel4000_C_Bank = 400101;

extern const AI_tdst_ModelLayout Channel4000_gst_Layout;

int32_t Channel4000_trk_Main();
int32_t Channel4000_trk_End();
int32_t Channel4000_trk_Start();
