#pragma once
// The channel of base 2400: 31 events that lead the companion through one
// stretch of a level and count the places she has reached (events 2-7). It
// takes messages only while Actor_Manager flag 9 is set, and its event-24
// watch clears flag 8, the gate of the 2200 channel. After a reload it
// gives again the orders of events 17 and 14 that a save caught pending,
// and answers busy until it has.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;
struct OBJ_tdst_GameObject;

constexpr uint32_t Channel2400_C_Model = 0x64000818u;
constexpr uint32_t Channel2400_C_Key_trk_Main = 0x640007F2u;
constexpr uint32_t Channel2400_C_Key_trk_Trigger = 0x640007F3u;
constexpr uint32_t Channel2400_C_Key_trk_End = 0x640007F4u;
constexpr uint32_t Channel2400_C_Key_trk_Start = 0x640007F5u;
constexpr uint32_t Channel2400_C_Key_trk_Idle = 0x640007F6u;
constexpr uint32_t Channel2400_C_Key_trk_Save = 0x64008E67u;

constexpr int32_t Channel2400_mi_Event26Count = 0;
constexpr int32_t Channel2400_mi_EventPlayed = 4;
constexpr int32_t Channel2400_mi_EventEnabled = 8;
constexpr int32_t Channel2400_mi_Event2Count = 12;
constexpr int32_t Channel2400_mi_EventSteps = 16;
constexpr int32_t Channel2400_mi_EventArmed = 20;
constexpr int32_t Channel2400_mi_EventState = 24;
constexpr int32_t Channel2400_mf_EventTimeA = 28;
constexpr int32_t Channel2400_mi_EventEverEnabled = 32;
constexpr int32_t Channel2400_mf_EventTimeB = 36;
// A word the level's data leaves to the code: event 24's watch notes there
// that it has said its lines, so that a missing interaction object does not
// make it say them every frame. Not saved.
constexpr int32_t Channel2400_mi_Event24Spoken = 40;
constexpr int32_t Channel2400_mk_owner = 44;
constexpr int32_t Channel2400_mi_RestorePending = 48;
constexpr int32_t Channel2400_mo_Targets = 56;
constexpr int32_t Channel2400_C_TargetCount = 20;
constexpr int32_t Channel2400_mo_Tarvo = 136;
constexpr int32_t Channel2400_mo_Nalith = 140;
constexpr uint32_t Channel2400_C_BufferSize = 144;

constexpr int32_t Channel2400_C_GateFlag = 9;
constexpr int32_t Channel2400_C_NextGateFlag = 8;
// The player's actions the watches of events 2 and 26 count.
constexpr int32_t Channel2400_C_Action_Event2 = 88;
constexpr int32_t Channel2400_C_Action_Event26 = 593;
// The bank of event 8's first line, as the level's data names it.
constexpr int32_t Channel2400_C_BankEvent8 = 2;

extern const AI_tdst_ModelLayout Channel2400_gst_Layout;
extern const EventChannel_tdst_Layout Channel2400_gst_Channel;

int32_t Channel2400_trk_Main();
int32_t Channel2400_trk_Trigger();
int32_t Channel2400_trk_End();
int32_t Channel2400_trk_Start();
int32_t Channel2400_trk_Save();

// *busy := 1 while state 22 (event 17's order pending) is set, else 0.
void Channel2400_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy);
// *out := how many of the place flags (state bits 13-15) are set.
void Channel2400_fn_iCountStateBits13to15(OBJ_tdst_GameObject* channel, int32_t* out);
