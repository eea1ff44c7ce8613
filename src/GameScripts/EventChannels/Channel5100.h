#pragma once
// The channel of base 5100: a long stretch of level where the hero and the
// companion talk while she is sent from place to place and through
// interaction objects, with checkpoint messages. Two of its companion
// sequences can be caught by a save (she was sent to the object 5103, or to
// 5111); after the reload the main track gives her order again, one
// sequence per run, and until then the channel answers busy.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;
struct OBJ_tdst_GameObject;

constexpr uint32_t Channel5100_C_Model = 0x640014DAu;
constexpr uint32_t Channel5100_C_Key_trk_Main = 0x640014B4u;
constexpr uint32_t Channel5100_C_Key_trk_Trigger = 0x640014B5u;
constexpr uint32_t Channel5100_C_Key_trk_End = 0x640014B6u;
constexpr uint32_t Channel5100_C_Key_trk_Start = 0x640014B7u;
constexpr uint32_t Channel5100_C_Key_trk_Save = 0x64008E7Eu;

// clang-format off
constexpr int32_t Channel5100_mf_EventTimeA = 0;
constexpr int32_t Channel5100_mi_EventPlayed = 4;
constexpr int32_t Channel5100_mi_EventEnabled = 8;
constexpr int32_t Channel5100_mi_EventArmed = 12;
constexpr int32_t Channel5100_mi_EventSteps = 16;       // bit 24: event 24's follow-up due
constexpr int32_t Channel5100_mi_EventState = 20;       // bits 12 and 13: an order to give again (busy)
constexpr int32_t Channel5100_mi_EventEverEnabled = 24;
constexpr int32_t Channel5100_mo_Checkpoint = 28;
constexpr int32_t Channel5100_mo_Checkpoint2 = 32;
constexpr int32_t Channel5100_mo_Checkpoint3 = 36;
constexpr int32_t Channel5100_mk_owner = 40;
constexpr int32_t Channel5100_mi_RestorePending = 44;
constexpr int32_t Channel5100_mo_Targets = 48;          // object[30], its dimension word here
constexpr int32_t Channel5100_mo_Targets_Data = 52;
constexpr int32_t Channel5100_C_Targets = 30;
constexpr int32_t Channel5100_mo_Tarvo = 172;
constexpr int32_t Channel5100_mo_Checkpoint4 = 176;
constexpr int32_t Channel5100_mo_Nalith = 180;
constexpr int32_t Channel5100_mo_Checkpoint5 = 184;
constexpr uint32_t Channel5100_C_BufferSize = 188;
// clang-format on

constexpr int32_t Channel5100_C_MsgType_Checkpoint = 110;

extern const AI_tdst_ModelLayout Channel5100_gst_Layout;
extern const EventChannel_tdst_Layout Channel5100_gst_Channel;

int32_t Channel5100_trk_Main();
int32_t Channel5100_trk_Trigger();
int32_t Channel5100_trk_End();
int32_t Channel5100_trk_Start();
int32_t Channel5100_trk_Save();

// *busy := 1 while state bit 12 or 13 (an order to give again) is set.
void Channel5100_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy);
