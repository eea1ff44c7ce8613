#pragma once
// The channel of base 2200: 31 events that lead the companion through one
// stretch of a level. A play message may carry a value (a measure the level
// scripts give, 0 to 1) that some events compare with thresholds. It takes
// messages only while Actor_Manager flag 8 is set; its event 9 clears flag
// 7, the gate of the next channel. It sends activation messages of types
// 110, 116 and 119, and after a reload gives again the order of event 14
// that a save caught pending, answering busy until it has.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;
struct OBJ_tdst_GameObject;

constexpr uint32_t Channel2200_C_Model = 0x640005EEu;
constexpr uint32_t Channel2200_C_Key_trk_Idle = 0x640005EBu;
constexpr uint32_t Channel2200_C_Key_trk_Start = 0x640005ECu;
constexpr uint32_t Channel2200_C_Key_trk_End = 0x640005EDu;
constexpr uint32_t Channel2200_C_Key_trk_Main = 0x640005F5u;
constexpr uint32_t Channel2200_C_Key_trk_Trigger = 0x640005F6u;
constexpr uint32_t Channel2200_C_Key_trk_Save = 0x64008E71u;

constexpr int32_t Channel2200_mi_Event2Count = 0;
constexpr int32_t Channel2200_mf_EventTimeC = 4;
constexpr int32_t Channel2200_mi_Event25Count = 8;
constexpr int32_t Channel2200_mi_EventPlayed = 12;
constexpr int32_t Channel2200_mf_PlayValue = 16;
constexpr int32_t Channel2200_mi_EventEnabled = 20;
constexpr int32_t Channel2200_mi_PlayValue2 = 24;
constexpr int32_t Channel2200_mi_EventSteps = 28;
constexpr int32_t Channel2200_mi_EventArmed = 32;
constexpr int32_t Channel2200_mi_EventState = 36;
constexpr int32_t Channel2200_mf_EventTimeA = 40;
constexpr int32_t Channel2200_mi_EventEverEnabled = 44;
constexpr int32_t Channel2200_mf_EventTimeB = 48;
constexpr int32_t Channel2200_mo_MessageTarget = 52;
constexpr int32_t Channel2200_mk_owner = 56;
constexpr int32_t Channel2200_mi_RestorePending = 60;
constexpr int32_t Channel2200_mo_Targets = 68;
constexpr int32_t Channel2200_C_TargetCount = 15;
constexpr int32_t Channel2200_mo_Tarvo = 128;
constexpr int32_t Channel2200_mo_Nalith = 132;
constexpr uint32_t Channel2200_C_BufferSize = 136;

constexpr int32_t Channel2200_C_GateFlag = 8;
constexpr int32_t Channel2200_C_NextGateFlag = 7;
constexpr int32_t Channel2200_C_ChannelNumber = 9;
// Messages it sends.
constexpr int32_t Channel2200_C_MsgType_Activate = 110;
constexpr int32_t Channel2200_C_MsgType_Camera = 116;
constexpr int32_t Channel2200_C_MsgType_LevelObject = 119;

extern const AI_tdst_ModelLayout Channel2200_gst_Layout;
extern const EventChannel_tdst_Layout Channel2200_gst_Channel;

int32_t Channel2200_trk_Main();
int32_t Channel2200_trk_Trigger();
int32_t Channel2200_trk_End();
int32_t Channel2200_trk_Start();
int32_t Channel2200_trk_Save();

// *busy := 1 while state 27 (event 14's order pending) is set, else 0.
void Channel2200_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy);
