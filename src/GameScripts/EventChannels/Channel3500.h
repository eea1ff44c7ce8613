#pragma once
// The channel of base 3500: a stretch of level where the hero and the
// companion talk while she is sent ahead through interaction objects, with
// checkpoint messages and the hero's random remarks while a chatter watch
// runs. A save taken after event 7 sent her on and before she was sent to
// the object 3502 marks her order to be given again; after the reload the
// main track gives it, and until then the channel answers busy.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;
struct OBJ_tdst_GameObject;

constexpr uint32_t Channel3500_C_Model = 0x8A000006u;
constexpr uint32_t Channel3500_C_Key_trk_Main = 0x8A00001Cu;
constexpr uint32_t Channel3500_C_Key_trk_Trigger = 0x8A00001Du;
constexpr uint32_t Channel3500_C_Key_trk_Start = 0x8A00001Fu;
constexpr uint32_t Channel3500_C_Key_trk_End = 0x8A000020u;
constexpr uint32_t Channel3500_C_Key_trk_Save = 0x64008E7Cu;

// clang-format off
constexpr int32_t Channel3500_mi_EventPlayed = 0;
constexpr int32_t Channel3500_mi_EventEnabled = 4;
constexpr int32_t Channel3500_mi_EventChatter = 8;      // bit 6: the remarks run
constexpr int32_t Channel3500_mi_EventArmed = 12;
constexpr int32_t Channel3500_mi_EventSteps = 16;       // bit 2: her order to be given again (busy)
constexpr int32_t Channel3500_mf_EventTimeA = 20;
constexpr int32_t Channel3500_mi_EventEverEnabled = 24;
constexpr int32_t Channel3500_mf_EventTimeB = 28;
constexpr int32_t Channel3500_mf_LastDraw = 32;         // written by the remark step, read by none
constexpr int32_t Channel3500_mo_Checkpoint = 36;
constexpr int32_t Channel3500_mf_ChatterInterval = 40;
constexpr int32_t Channel3500_mk_owner = 44;
constexpr int32_t Channel3500_mi_RestorePending = 48;
constexpr int32_t Channel3500_mo_Targets = 52;          // object[5], its dimension word here
constexpr int32_t Channel3500_mo_Targets_Data = 56;
constexpr int32_t Channel3500_C_Targets = 5;
constexpr int32_t Channel3500_mo_Tarvo = 76;
constexpr int32_t Channel3500_mo_Nalith = 80;
constexpr int32_t Channel3500_mo_Checkpoint2 = 84;
constexpr uint32_t Channel3500_C_BufferSize = 88;
// clang-format on

// Objects of the registry it sends her to.
constexpr int32_t Channel3500_C_Id_Interaction = 3501;
constexpr int32_t Channel3500_C_Id_FinalPlace = 3502;
constexpr int32_t Channel3500_C_Id_Interaction2 = 3503;
constexpr int32_t Channel3500_C_MsgType_Checkpoint = 110;

extern const AI_tdst_ModelLayout Channel3500_gst_Layout;
extern const EventChannel_tdst_Layout Channel3500_gst_Channel;

int32_t Channel3500_trk_Main();
int32_t Channel3500_trk_Trigger();
int32_t Channel3500_trk_End();
int32_t Channel3500_trk_Start();
int32_t Channel3500_trk_Save();

// *busy := 1 while step bit 2 (her order to be given again) is set, else 0.
void Channel3500_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy);
