#pragma once
// The gated channel of base 0: 35 event numbers (events 32-34 share the
// bits of events 0-2) that carry one stretch of level dialogue between the
// hero and the companion, with narration spoken from the camera, and place
// her at the interaction points the object registry holds. It takes event
// messages only while Actor_Manager flag 7 is set; the save request is
// taken always. It publishes channel number 8.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel0Gated_C_Key_trk_Main = 0x64000882u;
constexpr uint32_t Channel0Gated_C_Key_trk_Trigger = 0x64000883u;
constexpr uint32_t Channel0Gated_C_Key_trk_End = 0x64000884u;
constexpr uint32_t Channel0Gated_C_Key_trk_Start = 0x64000885u;
constexpr uint32_t Channel0Gated_C_Key_trk_Save = 0x64008E78u;

constexpr int32_t Channel0Gated_mf_Event13PlayTime = 0;
constexpr int32_t Channel0Gated_mf_Event15PlayTime = 4;
constexpr int32_t Channel0Gated_mi_EventPlayed = 8;
constexpr int32_t Channel0Gated_mf_Event9EnableTime = 12;
constexpr int32_t Channel0Gated_mi_EventEnabled = 16;
constexpr int32_t Channel0Gated_mf_Event13EnableTime = 20;
constexpr int32_t Channel0Gated_mf_Event24EnableTime = 24;
constexpr int32_t Channel0Gated_mi_EventSteps = 28;
constexpr int32_t Channel0Gated_mi_EventArmed = 32;
constexpr int32_t Channel0Gated_mf_EventTimeB = 36;
constexpr int32_t Channel0Gated_mf_EventTimeA = 40;
constexpr int32_t Channel0Gated_mf_Event29EnableTime = 44;
constexpr int32_t Channel0Gated_mi_EventState = 48;
constexpr int32_t Channel0Gated_mi_EventEverEnabled = 52;
constexpr int32_t Channel0Gated_mo_MessageTarget = 56;
constexpr int32_t Channel0Gated_mk_owner = 60;
// The places she is sent to; each is named after its offset.
constexpr int32_t Channel0Gated_mo_Target72 = 72;
constexpr int32_t Channel0Gated_mo_Target76 = 76;
constexpr int32_t Channel0Gated_mo_Target80 = 80;
constexpr int32_t Channel0Gated_mo_Target84 = 84;
constexpr int32_t Channel0Gated_mo_Target88 = 88;
constexpr int32_t Channel0Gated_mo_Target96 = 96;
constexpr int32_t Channel0Gated_mo_Target104 = 104;
constexpr int32_t Channel0Gated_mo_Target108 = 108;
constexpr int32_t Channel0Gated_mo_Target120 = 120;
constexpr int32_t Channel0Gated_mo_Target132 = 132;
constexpr int32_t Channel0Gated_mo_Target136 = 136;
constexpr int32_t Channel0Gated_mo_Tarvo = 148;
constexpr int32_t Channel0Gated_mo_Nalith = 152;
constexpr uint32_t Channel0Gated_C_BufferSize = 156;

constexpr int32_t Channel0Gated_C_GateFlag = 7;
constexpr int32_t Channel0Gated_C_ChannelNumber = 8;
// The object whose procedure tells whether the hero is in action 382 or 383.
constexpr uint32_t Channel0Gated_C_Key_SequenceMachine = 0x0B004619u;
// Messages it sends.
constexpr int32_t Channel0Gated_C_MsgType_Activate = 110;
constexpr int32_t Channel0Gated_C_MsgType_Camera = 116;

extern const AI_tdst_ModelLayout Channel0Gated_gst_Layout;
extern const EventChannel_tdst_Layout Channel0Gated_gst_Channel;

int32_t Channel0Gated_trk_Main();
int32_t Channel0Gated_trk_Trigger();
int32_t Channel0Gated_trk_End();
int32_t Channel0Gated_trk_Start();
int32_t Channel0Gated_trk_Save();
