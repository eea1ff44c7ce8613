#pragma once
// The creature cycle: a creature that keeps near two objects and steps a
// numbered mode through its tracks (track 2): it rises once, stops with a
// timer pending, idles, sets off when alerted or when both objects are far,
// walks until it is near one of them, and plays a timed wait and two holds.
// Each action track runs in two steps (mi_Step 0 starts its action, 1 waits
// for it); a track that hands over resets the step. Tracks run as the
// creature; main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// clang-format off
constexpr int32_t CreatureCycle_mi_State = 0;          // mode 0-6
constexpr int32_t CreatureCycle_mi_TimerPending = 4;
constexpr int32_t CreatureCycle_mb_Branch = 8;
constexpr int32_t CreatureCycle_mi_Step = 12;
constexpr int32_t CreatureCycle_mf_WaitDuration = 16;
constexpr int32_t CreatureCycle_mf_WaitStart = 20;
constexpr int32_t CreatureCycle_mf_HoldStart = 24;
constexpr int32_t CreatureCycle_mf_Hold6Duration = 28;
constexpr int32_t CreatureCycle_mf_Hold4Duration = 32;
constexpr int32_t CreatureCycle_mi_Alert = 36;
constexpr int32_t CreatureCycle_mo_Player = 40;
constexpr int32_t CreatureCycle_mk_FirstObject = 44;
constexpr int32_t CreatureCycle_mk_SecondObject = 48;
constexpr uint32_t CreatureCycle_C_VarBufferSize = 52;
// clang-format on

// Other names of the same words.
constexpr int32_t CreatureCycle_mi_Mode = CreatureCycle_mi_State;
constexpr int32_t CreatureCycle_mf_TimerLength = CreatureCycle_mf_WaitDuration;
constexpr int32_t CreatureCycle_mf_TimerStart = CreatureCycle_mf_WaitStart;

// Function keys of its tracks.
constexpr uint32_t CreatureCycle_C_Key_trk_Messages = 0x70001AE9u;  // entry 669
constexpr uint32_t CreatureCycle_C_Key_trk_PlayA4 = 0x70001AEFu;    // entry 670, the stop
constexpr uint32_t CreatureCycle_C_Key_trk_PlayA2 = 0x70001AF0u;    // entry 671, setting off
constexpr uint32_t CreatureCycle_C_Key_trk_Timer = 0x70001AF1u;     // entry 672, alerted
constexpr uint32_t CreatureCycle_C_Key_trk_Rise = 0x70001AF2u;      // entry 673
constexpr uint32_t CreatureCycle_C_Key_trk_Walk = 0x70001AF7u;      // entry 675
constexpr uint32_t CreatureCycle_C_Key_trk_Idle = 0x70001AF8u;      // entry 676
constexpr uint32_t CreatureCycle_C_Key_trk_HoldA6 = 0x70001AF9u;    // entry 677
constexpr uint32_t CreatureCycle_C_Key_trk_HoldA4 = 0x70001B02u;    // entry 678
constexpr uint32_t CreatureCycle_C_Key_trk_SetPlayer = 0x70001B04u; // entry 679
// Its track that only enables the message box (entry 674, the shared body).
// The data gives this entry no key of its own; the key table records this one.
constexpr uint32_t CreatureCycle_C_Key_EnableMessages = 0x70001AF3u;
// A track of the family that clears itself (entry 564).
constexpr uint32_t Creature_C_Key_trk_EndOwnTrack = 0x70005DA8u;

int32_t CreatureCycle_trk_Messages();
int32_t CreatureCycle_trk_PlayA4();
int32_t CreatureCycle_trk_PlayA2();
int32_t CreatureCycle_trk_Timer();
int32_t CreatureCycle_trk_Rise();
int32_t CreatureCycle_trk_Walk();
int32_t CreatureCycle_trk_Idle();
int32_t CreatureCycle_trk_HoldA6();
int32_t CreatureCycle_trk_HoldA4();
int32_t CreatureCycle_trk_SetPlayer();
// Clears the track that runs it; returns 1000.
int32_t Creature_trk_EndOwnTrack();

extern const AI_tdst_ModelLayout CreatureCycle_gst_Layout;
