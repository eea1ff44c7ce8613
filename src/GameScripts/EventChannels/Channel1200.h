#pragma once
// The channel of base 1200: event 0 has the hero speak as soon as he is free
// to, event 1 waits 8.5 s and comments on what he is doing; playing event 1
// marks it in the game state.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel1200_C_Key_trk_Main = 0x6400092Eu;
constexpr uint32_t Channel1200_C_Key_trk_End = 0x6400092Fu;
constexpr uint32_t Channel1200_C_Key_trk_Start = 0x64000930u;
constexpr uint32_t Channel1200_C_Key_trk_Idle = 0x64000931u;
constexpr uint32_t Channel1200_C_Key_trk_Trigger = 0x8A000C37u;
constexpr uint32_t Channel1200_C_Key_trk_Save = 0x64008E6Eu;

constexpr int32_t Channel1200_mi_EventPlayed = 0;
constexpr int32_t Channel1200_mi_EventEnabled = 4;
constexpr int32_t Channel1200_mi_EventArmed = 8;
constexpr int32_t Channel1200_mf_EventTimeA = 12;
constexpr int32_t Channel1200_mi_EventEverEnabled = 16;
constexpr int32_t Channel1200_mk_owner = 20;
constexpr int32_t Channel1200_mo_Tarvo = 24;
constexpr uint32_t Channel1200_C_BufferSize = 28;

constexpr int32_t Channel1200_C_BankHero = 120101;
constexpr int32_t Channel1200_C_BankNarrator = 120102;
// The hero's action that event 1's comment is about.
constexpr int32_t Channel1200_C_WatchedAction = 1700;
// Seconds event 1 waits before it comments.
constexpr float Channel1200_C_Watch = 8.5f;

extern const AI_tdst_ModelLayout Channel1200_gst_Layout;
extern const EventChannel_tdst_Layout Channel1200_gst_Channel;

int32_t Channel1200_trk_Main();
int32_t Channel1200_trk_Trigger();
int32_t Channel1200_trk_End();
int32_t Channel1200_trk_Start();
int32_t Channel1200_trk_Save();
