#pragma once
// The channel of base 6100: fifteen events of lines between the hero and the
// companion and of narration, that send her from place to place or behind
// him, switch her fighting and send her to the interaction object 6105. The
// play of event 5 leaves two lines for 6.5 s later. A save taken after event
// 6 was enabled and before event 5 was played marks a resume of event 5;
// after the reload the main track gives it, and until then the channel
// answers busy.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;
struct OBJ_tdst_GameObject;

constexpr uint32_t Channel6100_C_Model = 0x8A000292u;
constexpr uint32_t Channel6100_C_Key_trk_Main = 0x8A000280u;
constexpr uint32_t Channel6100_C_Key_trk_Trigger = 0x8A000281u;
constexpr uint32_t Channel6100_C_Key_trk_End = 0x8A000282u;
constexpr uint32_t Channel6100_C_Key_trk_Start = 0x8A000284u;
constexpr uint32_t Channel6100_C_Key_trk_Save = 0x64008E80u;

// clang-format off
constexpr int32_t Channel6100_mf_EventTimeC = 4;        // event 10's first enable; not saved
constexpr int32_t Channel6100_mi_EventPlayed = 8;
constexpr int32_t Channel6100_mi_EventEnabled = 12;
constexpr int32_t Channel6100_mi_EventSteps = 16;       // bit 5: event 5's lines pending
constexpr int32_t Channel6100_mi_EventArmed = 20;
constexpr int32_t Channel6100_mi_EventState = 24;       // bit 1: resume of event 5 pending
constexpr int32_t Channel6100_mf_EventTimeA = 28;
constexpr int32_t Channel6100_mi_EventEverEnabled = 32;
constexpr int32_t Channel6100_mf_EventTimeB = 36;
constexpr int32_t Channel6100_mk_owner = 40;
constexpr int32_t Channel6100_mi_RestorePending = 44;
constexpr int32_t Channel6100_mo_Targets = 48;          // object[11], its dimension word here
constexpr int32_t Channel6100_mo_Targets_Data = 52;
constexpr int32_t Channel6100_C_Targets = 11;
constexpr int32_t Channel6100_mo_Tarvo = 96;
constexpr int32_t Channel6100_mo_Nalith = 100;
constexpr uint32_t Channel6100_C_BufferSize = 104;
// clang-format on

constexpr int32_t Channel6100_C_InteractionId = 6105;

extern const AI_tdst_ModelLayout Channel6100_gst_Layout;
extern const EventChannel_tdst_Layout Channel6100_gst_Channel;

int32_t Channel6100_trk_Main();
int32_t Channel6100_trk_Trigger();
int32_t Channel6100_trk_End();
int32_t Channel6100_trk_Start();
int32_t Channel6100_trk_Save();

// *busy := 1 while state bit 1 (a resume of event 5 pending) is set, else 0.
void Channel6100_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy);
