#pragma once
// The channel of base 0: five events whose parameter is the event itself.
// Three of them have the narrator say a line once while a state bit of the
// Global object stays set; event 3 waits for the hero to be free; disabling
// event 4 tells the hint manager whether the hero stood still or went
// anywhere but along -Y.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel0_C_Key_trk_Main = 0x8A0001ADu;
constexpr uint32_t Channel0_C_Key_trk_End = 0x8A0001AEu;
constexpr uint32_t Channel0_C_Key_trk_Idle = 0x8A0001AFu;
constexpr uint32_t Channel0_C_Key_trk_Start = 0x8A0001B0u;
constexpr uint32_t Channel0_C_Key_trk_Trigger = 0x8A000C35u;
constexpr uint32_t Channel0_C_Key_trk_Save = 0x64008E6Fu;

constexpr int32_t Channel0_mi_EventEnabled = 0;
constexpr int32_t Channel0_mi_EventArmed = 4;
constexpr int32_t Channel0_mi_EventEverEnabled = 8;
constexpr int32_t Channel0_mk_owner = 12;
constexpr int32_t Channel0_mo_Tarvo = 16;
constexpr uint32_t Channel0_C_BufferSize = 20;

extern const AI_tdst_ModelLayout Channel0_gst_Layout;
extern const EventChannel_tdst_Layout Channel0_gst_Channel;

int32_t Channel0_trk_Main();
int32_t Channel0_trk_Trigger();
int32_t Channel0_trk_End();
int32_t Channel0_trk_Start();
int32_t Channel0_trk_Save();
