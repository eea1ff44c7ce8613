#pragma once
// The narration channel of base 1400: two events, each a pair of the hero's
// lines on its first enable and a narrator's or hero's line when played. No
// trigger track, no orders to the companion.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel1400_C_Key_trk_Main = 0x64000B25u;
constexpr uint32_t Channel1400_C_Key_trk_End = 0x64000B26u;
constexpr uint32_t Channel1400_C_Key_trk_Start = 0x64000B27u;
constexpr uint32_t Channel1400_C_Key_trk_Idle = 0x64000B28u;
constexpr uint32_t Channel1400_C_Key_trk_Save = 0x64008E89u;

constexpr int32_t Channel1400_mi_EventPlayed = 0;
constexpr int32_t Channel1400_mi_EventEnabled = 4;
constexpr int32_t Channel1400_mi_EventEverEnabled = 8;
constexpr int32_t Channel1400_mk_owner = 12;
constexpr int32_t Channel1400_mo_Tarvo = 16;
constexpr uint32_t Channel1400_C_BufferSize = 20;

// Voice banks of its lines.
constexpr int32_t Channel1400_C_BankNarrator = 140101;
constexpr int32_t Channel1400_C_BankHero = 140102;
constexpr int32_t Channel1400_C_BankHint = 450101;

extern const AI_tdst_ModelLayout Channel1400_gst_Layout;
extern const EventChannel_tdst_Layout Channel1400_gst_Channel;

int32_t Channel1400_trk_Main();
int32_t Channel1400_trk_End();
int32_t Channel1400_trk_Start();
int32_t Channel1400_trk_Save();
