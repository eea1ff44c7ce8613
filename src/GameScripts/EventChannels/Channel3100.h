#pragma once
// The channel of base 3100: a timed conversation between the hero and the
// companion. Its first event stops her at a place, keeps her out of fights
// and sends a checkpoint message; four step watches, on bits of the steps
// mask, then move her on after 7 and 10 s, say reminder lines after 30 s
// and close a further exchange 5 and 20 s after it began.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel3100_C_Key_trk_Main = 0x640016E5u;
constexpr uint32_t Channel3100_C_Key_trk_Trigger = 0x640016E6u;
constexpr uint32_t Channel3100_C_Key_trk_End = 0x640016E7u;
constexpr uint32_t Channel3100_C_Key_trk_Start = 0x640016E8u;
constexpr uint32_t Channel3100_C_Key_trk_Save = 0x64008E7Au;

// clang-format off
constexpr int32_t Channel3100_mf_EventTimeC = 0;        // step 0's clock; not saved
constexpr int32_t Channel3100_mi_EventPlayed = 4;
constexpr int32_t Channel3100_mi_EventEnabled = 8;
constexpr int32_t Channel3100_mi_EventSteps = 16;       // bits 0-3: the four steps
constexpr int32_t Channel3100_mi_EventState = 20;       // bits 0, 1, 3, 5, 6: what the steps did
constexpr int32_t Channel3100_mf_EventTimeA = 24;
constexpr int32_t Channel3100_mi_EventEverEnabled = 28;
constexpr int32_t Channel3100_mf_EventTimeB = 32;
constexpr int32_t Channel3100_mi_Started = 36;          // not saved
constexpr int32_t Channel3100_mo_Checkpoint = 40;
constexpr int32_t Channel3100_mk_owner = 44;
constexpr int32_t Channel3100_mo_Targets = 48;          // object[6], its dimension word here
constexpr int32_t Channel3100_mo_Targets_Data = 52;
constexpr int32_t Channel3100_C_Targets = 6;
constexpr int32_t Channel3100_mo_Tarvo = 76;
constexpr int32_t Channel3100_mo_Nalith = 80;
constexpr uint32_t Channel3100_C_BufferSize = 84;
// clang-format on

// The message a checkpoint trigger acts on.
constexpr int32_t Channel3100_C_MsgType_Checkpoint = 110;

extern const AI_tdst_ModelLayout Channel3100_gst_Layout;
extern const EventChannel_tdst_Layout Channel3100_gst_Channel;

int32_t Channel3100_trk_Main();
int32_t Channel3100_trk_Trigger();
int32_t Channel3100_trk_End();
int32_t Channel3100_trk_Start();
int32_t Channel3100_trk_Save();
