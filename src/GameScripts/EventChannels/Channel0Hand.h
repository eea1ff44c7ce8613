#pragma once
// A channel of base 0 with six events that send the companion to her
// places and an interaction object, hide the object in her hand and play
// the narrator's and the hero's lines; two of them run short timed watches.
// It saves its enabled mask too, and its time as the clock value itself,
// so that a watch running at a save measures across the gap. It has no
// save function of its own: it saves on the save request and at its end.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel0Hand_C_Key_trk_Main = 0x64000AFBu;
constexpr uint32_t Channel0Hand_C_Key_trk_End = 0x64000AFCu;
constexpr uint32_t Channel0Hand_C_Key_trk_Start = 0x64000AFEu;
constexpr uint32_t Channel0Hand_C_Key_trk_Trigger = 0x8A000446u;

// clang-format off
constexpr int32_t Channel0Hand_mi_EventPlayed = 0;
constexpr int32_t Channel0Hand_mi_EventEnabled = 4;
constexpr int32_t Channel0Hand_mi_EventArmed = 8;
constexpr int32_t Channel0Hand_mi_EventEverEnabled = 12;
constexpr int32_t Channel0Hand_mf_EventTimeA = 16;
constexpr int32_t Channel0Hand_mk_owner = 20;
constexpr int32_t Channel0Hand_mo_Targets = 24;          // object[5], its dimension word here
constexpr int32_t Channel0Hand_mo_Targets_Data = 28;
constexpr int32_t Channel0Hand_C_Targets = 5;
constexpr int32_t Channel0Hand_mo_Tarvo = 48;
constexpr int32_t Channel0Hand_mo_Nalith = 52;
constexpr uint32_t Channel0Hand_C_BufferSize = 56;
// clang-format on

// The registry id of her interaction object.
constexpr int32_t Channel0Hand_C_InteractionId = 0;

extern const AI_tdst_ModelLayout Channel0Hand_gst_Layout;
extern const EventChannel_tdst_Layout Channel0Hand_gst_Channel;

int32_t Channel0Hand_trk_Main();
int32_t Channel0Hand_trk_Trigger();
int32_t Channel0Hand_trk_End();
int32_t Channel0Hand_trk_Start();
