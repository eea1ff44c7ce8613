#pragma once
// The channel of base 7300: a six-event exchange between the hero and the
// companion that gives her fighting back, sends her to three places or
// behind him, switches her action reactions off and keeps one reminder 20 s
// away. Whenever its main track finds the actor manager's flag 25 clear, it
// forgets that events 0 and 5 were ever enabled and sets the flag.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel7300_C_Key_trk_Main = 0x8A000218u;
constexpr uint32_t Channel7300_C_Key_trk_Trigger = 0x8A000219u;
constexpr uint32_t Channel7300_C_Key_trk_End = 0x8A00021Au;
constexpr uint32_t Channel7300_C_Key_trk_Start = 0x8A00021Bu;
constexpr uint32_t Channel7300_C_Key_trk_Save = 0x64008E86u;

// clang-format off
constexpr int32_t Channel7300_mi_EventPlayed = 0;
constexpr int32_t Channel7300_mi_EventEnabled = 4;
constexpr int32_t Channel7300_mi_EventArmed = 12;       // bit 3: event 3's reminder
constexpr int32_t Channel7300_mi_EventSteps = 16;       // bit 0: event 5's pair said; bit 1: event 4's
constexpr int32_t Channel7300_mf_EventTimeA = 20;
constexpr int32_t Channel7300_mi_EventEverEnabled = 24;
constexpr int32_t Channel7300_mk_owner = 28;
constexpr int32_t Channel7300_mo_Targets = 32;          // object[5], its dimension word here
constexpr int32_t Channel7300_mo_Targets_Data = 36;
constexpr int32_t Channel7300_C_Targets = 5;
constexpr int32_t Channel7300_mo_Tarvo = 56;
constexpr int32_t Channel7300_mo_Nalith = 60;
constexpr uint32_t Channel7300_C_BufferSize = 64;
// clang-format on

// The actor manager's flags the channel reads and writes.
constexpr int32_t Channel7300_C_ResetFlag = 25;
constexpr int32_t Channel7300_C_GateFlag = 18;

extern const AI_tdst_ModelLayout Channel7300_gst_Layout;
extern const EventChannel_tdst_Layout Channel7300_gst_Channel;

int32_t Channel7300_trk_Main();
int32_t Channel7300_trk_Trigger();
int32_t Channel7300_trk_End();
int32_t Channel7300_trk_Start();
int32_t Channel7300_trk_Save();
