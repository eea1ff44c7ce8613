#pragma once
// The channel of base 2600: six events that keep their flags in integer
// arrays (element n for event n) and keep nothing across a reload: no owner
// key, no save, and the save request is dropped like any other message.
// They send the companion between four places and to the interaction
// object 2601, switch her fighting and play a five-line exchange followed
// by a 15 s movement watch.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel2600_C_Key_trk_Main = 0x64001452u;
constexpr uint32_t Channel2600_C_Key_trk_Trigger = 0x64001453u;
constexpr uint32_t Channel2600_C_Key_trk_End = 0x64001454u;
constexpr uint32_t Channel2600_C_Key_trk_Start = 0x64001455u;

constexpr int32_t Channel2600_C_Events = 6;
// clang-format off
constexpr int32_t Channel2600_mi_EventEnabledArr = 0;   // int[6], its dimension word here
constexpr int32_t Channel2600_mi_EventEnabledArr_Data = 4;
constexpr int32_t Channel2600_mi_Watch1 = 28;
constexpr int32_t Channel2600_mi_EventPlayedArr = 32;   // int[6]
constexpr int32_t Channel2600_mi_EventPlayedArr_Data = 36;
constexpr int32_t Channel2600_mi_EventEverArr = 60;     // int[6]
constexpr int32_t Channel2600_mi_EventEverArr_Data = 64;
constexpr int32_t Channel2600_mi_Event2Done = 88;
constexpr int32_t Channel2600_mf_EventTimeA = 92;
constexpr int32_t Channel2600_mo_Targets = 96;          // object[6]
constexpr int32_t Channel2600_mo_Targets_Data = 100;
constexpr int32_t Channel2600_C_Targets = 6;
constexpr int32_t Channel2600_mo_Tarvo = 124;
constexpr int32_t Channel2600_mo_Nalith = 128;
constexpr int32_t Channel2600_mi_Watch1Moved = 132;
constexpr uint32_t Channel2600_C_BufferSize = 136;
// clang-format on

constexpr int32_t Channel2600_C_InteractionId = 2601;

extern const AI_tdst_ModelLayout Channel2600_gst_Layout;
extern const EventChannel_tdst_Layout Channel2600_gst_Channel;

int32_t Channel2600_trk_Main();
int32_t Channel2600_trk_Trigger();
int32_t Channel2600_trk_End();
int32_t Channel2600_trk_Start();
