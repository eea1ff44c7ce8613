#pragma once
// The channel of base 1300: one event that, once enabled, waits until the
// hero is free to talk and then has him say one line.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel1300_C_Key_trk_End = 0x8A000642u;
constexpr uint32_t Channel1300_C_Key_trk_Start = 0x8A000643u;
constexpr uint32_t Channel1300_C_Key_trk_Idle = 0x8A000644u;
constexpr uint32_t Channel1300_C_Key_trk_Main = 0x8A000714u;
constexpr uint32_t Channel1300_C_Key_trk_Trigger = 0x8A000C39u;

constexpr int32_t Channel1300_mi_EventEnabled = 0;
constexpr int32_t Channel1300_mi_EventArmed = 4;
constexpr int32_t Channel1300_mi_EventEverEnabled = 8;
constexpr int32_t Channel1300_mk_owner = 12;
constexpr int32_t Channel1300_mo_Tarvo = 28;  // three words unused before it
constexpr uint32_t Channel1300_C_BufferSize = 32;

constexpr int32_t Channel1300_C_Bank = 130102;

extern const AI_tdst_ModelLayout Channel1300_gst_Layout;
extern const EventChannel_tdst_Layout Channel1300_gst_Channel;

int32_t Channel1300_trk_Main();
int32_t Channel1300_trk_Trigger();
int32_t Channel1300_trk_End();
int32_t Channel1300_trk_Start();
