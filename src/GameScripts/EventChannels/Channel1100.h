#pragma once
// The channel of base 1100: it takes the companion from place to place
// through one level area and plays the hero's and the narrator's lines
// there; three of its events run timed watches. It publishes channel
// number 3.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel1100_C_Key_trk_Main = 0x8A000137u;
constexpr uint32_t Channel1100_C_Key_trk_Trigger = 0x8A000138u;
constexpr uint32_t Channel1100_C_Key_trk_End = 0x8A000139u;
constexpr uint32_t Channel1100_C_Key_trk_Start = 0x8A00013Au;
constexpr uint32_t Channel1100_C_Key_trk_Save = 0x64008E73u;

// clang-format off
constexpr int32_t Channel1100_mi_EventPlayed = 4;
constexpr int32_t Channel1100_mi_EventEnabled = 8;
constexpr int32_t Channel1100_mi_EventArmed = 12;
constexpr int32_t Channel1100_mi_EventSteps = 16;       // bit 0: event 0's second order; bit 2: event 11's second line
constexpr int32_t Channel1100_mf_EventTimeA = 20;
constexpr int32_t Channel1100_mi_EventEverEnabled = 24;
constexpr int32_t Channel1100_mf_EventTimeB = 28;
constexpr int32_t Channel1100_mk_owner = 36;
constexpr int32_t Channel1100_mo_Targets = 40;          // object[10], its dimension word here
constexpr int32_t Channel1100_mo_Targets_Data = 44;
constexpr int32_t Channel1100_C_Targets = 10;
constexpr int32_t Channel1100_mo_Tarvo = 84;
constexpr int32_t Channel1100_mo_Nalith = 88;
constexpr uint32_t Channel1100_C_BufferSize = 92;
// clang-format on

constexpr int32_t Channel1100_C_ChannelNumber = 3;

extern const AI_tdst_ModelLayout Channel1100_gst_Layout;
extern const EventChannel_tdst_Layout Channel1100_gst_Channel;

int32_t Channel1100_trk_Main();
int32_t Channel1100_trk_Trigger();
int32_t Channel1100_trk_End();
int32_t Channel1100_trk_Start();
int32_t Channel1100_trk_Save();
