#pragma once
// The channel of base 7400: a short exchange in which the companion follows
// the hero or walks to one place, and, once sent there, reminds him twice,
// 30 s apart, until event 5 comes. Two events have her answer what the hero
// is doing at the moment they are enabled.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;

constexpr uint32_t Channel7400_C_Key_trk_Main = 0x8A000256u;
constexpr uint32_t Channel7400_C_Key_trk_Trigger = 0x8A000257u;
constexpr uint32_t Channel7400_C_Key_trk_End = 0x8A000258u;
constexpr uint32_t Channel7400_C_Key_trk_Start = 0x8A00025Au;
constexpr uint32_t Channel7400_C_Key_trk_Save = 0x64008E88u;

// clang-format off
constexpr int32_t Channel7400_mf_ReminderCount = 0;
constexpr int32_t Channel7400_mi_EventPlayed = 4;
constexpr int32_t Channel7400_mi_EventEnabled = 8;
constexpr int32_t Channel7400_mi_SavedWord = 12;        // kept in the entry, never changed here
constexpr int32_t Channel7400_mi_EventSteps = 16;       // bit 2: the reminder watch
constexpr int32_t Channel7400_mi_EventState = 20;       // bit 1 ends the watch
constexpr int32_t Channel7400_mf_EventTimeA = 24;
constexpr int32_t Channel7400_mi_EventEverEnabled = 28;
constexpr int32_t Channel7400_mk_owner = 32;
constexpr int32_t Channel7400_mo_Targets = 40;          // target 0
constexpr int32_t Channel7400_mo_Tarvo = 44;
constexpr int32_t Channel7400_mo_Nalith = 48;
constexpr uint32_t Channel7400_C_BufferSize = 52;
// clang-format on

constexpr int32_t Channel7400_C_Bank = 740101;
// Seconds between the reminders, and how many she gives.
constexpr float Channel7400_C_ReminderEvery = 30.0f;
constexpr float Channel7400_C_Reminders = 2.0f;

extern const AI_tdst_ModelLayout Channel7400_gst_Layout;
extern const EventChannel_tdst_Layout Channel7400_gst_Channel;

int32_t Channel7400_trk_Main();
int32_t Channel7400_trk_Trigger();
int32_t Channel7400_trk_End();
int32_t Channel7400_trk_Start();
int32_t Channel7400_trk_Save();
