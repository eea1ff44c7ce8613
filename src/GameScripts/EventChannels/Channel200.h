#pragma once
// The channel of base 200: one event, whose play has the narrator say one
// line, once per game. It takes only the play of event 0 and the save
// request.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel200_C_Key_trk_Main = 0x8A0003F5u;
constexpr uint32_t Channel200_C_Key_trk_End = 0x8A0003F6u;
constexpr uint32_t Channel200_C_Key_trk_Start = 0x8A0003F7u;
constexpr uint32_t Channel200_C_Key_trk_Idle = 0x8A0003F8u;
constexpr uint32_t Channel200_C_Key_trk_Save = 0x64008E70u;

constexpr int32_t Channel200_mi_EventPlayed = 0;
constexpr int32_t Channel200_mk_owner = 4;
constexpr int32_t Channel200_mo_Tarvo = 8;
constexpr uint32_t Channel200_C_BufferSize = 12;

constexpr int32_t Channel200_C_BankNarrator = 20101;

extern const AI_tdst_ModelLayout Channel200_gst_Layout;
extern const EventChannel_tdst_Layout Channel200_gst_Channel;

int32_t Channel200_trk_Main();
int32_t Channel200_trk_End();
int32_t Channel200_trk_Start();
int32_t Channel200_trk_Save();
