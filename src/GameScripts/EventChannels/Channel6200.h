#pragma once
// The narration channel of base 6200: five events that may be enabled (never
// disabled) and two that may be played; event 1 says a narrator's line on
// its first enable, events 0 and 1 one line each when played. Its messages
// count by id whatever their type. The played mask is not kept, so after a
// reload the plays speak again.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel6200_C_Key_trk_Main = 0x6400094Au;
constexpr uint32_t Channel6200_C_Key_trk_End = 0x6400094Bu;
constexpr uint32_t Channel6200_C_Key_trk_Start = 0x6400094Cu;
constexpr uint32_t Channel6200_C_Key_trk_Idle = 0x6400094Du;
constexpr uint32_t Channel6200_C_Key_trk_Nothing = 0x64000960u;
constexpr uint32_t Channel6200_C_Key_trk_Save = 0x64008E82u;

constexpr int32_t Channel6200_mi_Word0 = 0;
constexpr int32_t Channel6200_mi_EventPlayed = 4;
constexpr int32_t Channel6200_mi_EventEnabled = 8;
constexpr int32_t Channel6200_mf_Time = 12;
constexpr int32_t Channel6200_mi_EventEverEnabled = 16;
constexpr int32_t Channel6200_mk_owner = 20;
constexpr int32_t Channel6200_mo_Tarvo = 24;
constexpr uint32_t Channel6200_C_BufferSize = 28;

constexpr int32_t Channel6200_C_BankNarrator = 620101;
constexpr int32_t Channel6200_C_BankHero = 620102;
constexpr int32_t Channel6200_C_BankNarratorFirst = 620201;

extern const AI_tdst_ModelLayout Channel6200_gst_Layout;
extern const EventChannel_tdst_Layout Channel6200_gst_Channel;

int32_t Channel6200_trk_Main();
int32_t Channel6200_trk_End();
int32_t Channel6200_trk_Start();
int32_t Channel6200_trk_Save();
// A track that only returns 1000.
int32_t Channel6200_trk_Nothing();
