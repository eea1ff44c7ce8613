#pragma once
// The channel of base 7200: steers the companion between two places or
// after the hero, by where he is heading, and lets her fight or keeps her
// out of fights. It is gated by the actor manager's flag 18, which the
// first play of its event 3 opens.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel7200_C_Key_trk_Main = 0x6400097Fu;
constexpr uint32_t Channel7200_C_Key_trk_End = 0x64000981u;
constexpr uint32_t Channel7200_C_Key_trk_Start = 0x64000982u;
constexpr uint32_t Channel7200_C_Key_trk_Save = 0x64008E84u;

// clang-format off
constexpr int32_t Channel7200_mi_EventPlayed = 0;
constexpr int32_t Channel7200_mi_EventEnabled = 4;
constexpr int32_t Channel7200_mi_Event1Mark = 8;        // bit 0: event 1 enabled after event 0 was played; saved, unread
constexpr int32_t Channel7200_mi_EventEverEnabled = 12;
constexpr int32_t Channel7200_mk_owner = 16;
constexpr int32_t Channel7200_mo_Targets = 20;          // object[3], its dimension word here
constexpr int32_t Channel7200_mo_Targets_Data = 24;
constexpr int32_t Channel7200_C_Targets = 3;
constexpr int32_t Channel7200_mo_Tarvo = 36;
constexpr int32_t Channel7200_mo_Nalith = 40;
constexpr uint32_t Channel7200_C_BufferSize = 44;
// clang-format on

constexpr int32_t Channel7200_C_GateFlag = 18;
constexpr int32_t Channel7200_C_ClearedFlag = 25;

extern const AI_tdst_ModelLayout Channel7200_gst_Layout;
extern const EventChannel_tdst_Layout Channel7200_gst_Channel;

int32_t Channel7200_trk_Main();
int32_t Channel7200_trk_End();
int32_t Channel7200_trk_Start();
int32_t Channel7200_trk_Save();
