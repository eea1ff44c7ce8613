#pragma once
// The channel of base 2500: 45 events that walk the companion between the
// places of a long level stretch and interleave her lines with the hero's.
// Its masks span 64 events in two words each; the low words live in its own
// factory entry, the high words and two of its times in a second store kept
// under the key of a helper object. It is busy while the companion has been
// sent to the interaction of event 32 and event 19 has not played yet.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;
struct OBJ_tdst_GameObject;

constexpr uint32_t Channel2500_C_Model = 0x6400076Du;
constexpr uint32_t Channel2500_C_Key_trk_Main = 0x64000748u;
constexpr uint32_t Channel2500_C_Key_trk_Trigger = 0x64000749u;
constexpr uint32_t Channel2500_C_Key_trk_End = 0x6400074Au;
constexpr uint32_t Channel2500_C_Key_trk_Start = 0x6400074Bu;
constexpr uint32_t Channel2500_C_Key_trk_Idle = 0x6400074Cu;
constexpr uint32_t Channel2500_C_Key_trk_Save = 0x64008E72u;

constexpr int32_t Channel2500_mf_EventTimeC = 0;
constexpr int32_t Channel2500_mf_EventTimeD = 4;
constexpr int32_t Channel2500_mi_EventStepsHigh = 8;
constexpr int32_t Channel2500_mi_EventArmedHigh = 12;
constexpr int32_t Channel2500_mi_EventPlayedHigh = 16;
constexpr int32_t Channel2500_mi_EventPlayed = 20;
constexpr int32_t Channel2500_mi_EventEnabledHigh = 24;
constexpr int32_t Channel2500_mi_EventEnabled = 28;
constexpr int32_t Channel2500_mi_EventSteps = 32;
constexpr int32_t Channel2500_mi_EventArmed = 36;
constexpr int32_t Channel2500_mi_EventEverEnabledHigh = 40;
constexpr int32_t Channel2500_mi_EventStateHigh = 44;
constexpr int32_t Channel2500_mi_EventState = 48;
constexpr int32_t Channel2500_mf_EventTimeA = 52;
constexpr int32_t Channel2500_mi_EventEverEnabled = 56;
constexpr int32_t Channel2500_mf_EventTimeB = 60;
constexpr int32_t Channel2500_mo_StateStore = 64;
constexpr int32_t Channel2500_mo_MessageTarget = 68;
constexpr int32_t Channel2500_mk_owner = 72;
constexpr int32_t Channel2500_mi_RestorePending = 76;
constexpr int32_t Channel2500_mo_Targets = 84;
constexpr int32_t Channel2500_C_TargetCount = 30;
constexpr int32_t Channel2500_mo_Tarvo = 204;
constexpr int32_t Channel2500_mo_Nalith = 208;
constexpr int32_t Channel2500_mo_MessageTarget2 = 212;
constexpr uint32_t Channel2500_C_BufferSize = 216;

// State bits with a meaning outside the events.
constexpr int32_t Channel2500_C_State_SentToInteraction = 18;
constexpr int32_t Channel2500_C_State_Busy = 21;
// The message the event-20 watch and event 12 send.
constexpr int32_t Channel2500_C_MsgType_Reached = 206;
// The Actor_Manager flag that the first enable of event 1 clears.
constexpr int32_t Channel2500_C_NextGateFlag = 9;

extern const AI_tdst_ModelLayout Channel2500_gst_Layout;
extern const EventChannel_tdst_Layout Channel2500_gst_Channel;

int32_t Channel2500_trk_Main();
int32_t Channel2500_trk_Trigger();
int32_t Channel2500_trk_End();
int32_t Channel2500_trk_Start();
int32_t Channel2500_trk_Save();

// *busy := 1 while the busy flag is set, else 0.
void Channel2500_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy);
// The busy flag from the state as it is: sent to the interaction and event
// 19 unplayed.
void Channel2500_fn_UpdateBusyFlag(OBJ_tdst_GameObject* channel);
// Resumes the event-19 dialogue an interrupted game left pending.
void Channel2500_fn_Restore(OBJ_tdst_GameObject* channel);
