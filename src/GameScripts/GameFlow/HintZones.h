#pragma once
// Hint zones: level objects with a bounding volume that teach one thing.
// While the hero is inside (and, for most, while he does or does not do a
// certain move) a zone posts one or a few tutorial hints to the hint
// manager. The zones share one variable layout and three tracks (arming,
// messages, message box); each zone's data names its active track, one of
// the 54 below: the simple zones post one hint under one condition and fall
// back to arming when the hero leaves; the scripted zones run small
// lessons with timers, counters and voice lines. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// clang-format off
constexpr int32_t HintZone_mb_Seq0 = 0x00;
constexpr int32_t HintZone_mi_Seq1 = 0x04;
constexpr int32_t HintZone_mf_CountTime = 0x08;
constexpr int32_t HintZone_mi_State = 0x0c;       // timer started / sequence state
constexpr int32_t HintZone_mb_On = 0x10;          // switched on by message 110
constexpr int32_t HintZone_mi_FlagA = 0x14;
constexpr int32_t HintZone_mi_FlagB = 0x1c;
constexpr int32_t HintZone_mi_FlagC = 0x20;
constexpr int32_t HintZone_mk_Track = 0x24;       // the zone's active track
constexpr int32_t HintZone_mt_Text1 = 0x28;
constexpr int32_t HintZone_mt_Text2 = 0x30;
constexpr int32_t HintZone_mt_Text3 = 0x38;
constexpr int32_t HintZone_mt_Text4 = 0x40;
constexpr int32_t HintZone_mb_InsideOnly = 0x48;  // arm only while the hero is inside
constexpr int32_t HintZone_mf_Timer = 0x4c;
constexpr int32_t HintZone_mf_Timer2 = 0x50;
constexpr uint32_t HintZone_C_BufferSize = 0x54;
// clang-format on

constexpr int32_t HintZone_C_SwitchOnMessage = 110;

constexpr uint32_t HintZone_C_Key_trk_Messages = 0x0B00462Fu;
constexpr uint32_t HintZone_C_Key_trk_EnableMessages = 0x0B004632u;
constexpr uint32_t HintZone_C_Key_trk_Arm = 0x0B004640u;

extern const AI_tdst_ModelLayout HintZone_gst_Layout;

// Every message of type 110 switches the zone on.
int32_t HintZone_trk_Messages();
// Waits to start the zone's active track.
int32_t HintZone_trk_Arm();

// The active tracks, by key-table entry.
constexpr uint32_t HintZone_C_Key_trk_Zone17 = 0x0B00463Eu;
constexpr uint32_t HintZone_C_Key_trk_Zone19 = 0x0B004649u;
constexpr uint32_t HintZone_C_Key_trk_Zone20 = 0x0B004657u;
constexpr uint32_t HintZone_C_Key_trk_Zone21 = 0x0B004659u;
constexpr uint32_t HintZone_C_Key_trk_Zone22 = 0x0B00465Eu;
constexpr uint32_t HintZone_C_Key_trk_Zone23 = 0x0B004663u;
constexpr uint32_t HintZone_C_Key_trk_Zone24 = 0x0B004670u;
constexpr uint32_t HintZone_C_Key_trk_Zone25 = 0x0B004675u;
constexpr uint32_t HintZone_C_Key_trk_Zone26 = 0x0B00467Au;
constexpr uint32_t HintZone_C_Key_trk_Zone27 = 0x0B00467Du;
constexpr uint32_t HintZone_C_Key_trk_Zone28 = 0x0B004685u;
constexpr uint32_t HintZone_C_Key_trk_Zone29 = 0x0B00468Cu;
constexpr uint32_t HintZone_C_Key_trk_Zone30 = 0x0B00468Fu;
constexpr uint32_t HintZone_C_Key_trk_Zone31 = 0x0B004690u;
constexpr uint32_t HintZone_C_Key_trk_Zone32 = 0x0B00469Au;
constexpr uint32_t HintZone_C_Key_trk_Zone33 = 0x0B00469Bu;
constexpr uint32_t HintZone_C_Key_trk_Zone34 = 0x0B00469Cu;
constexpr uint32_t HintZone_C_Key_trk_Zone35 = 0x0B0046C8u;
constexpr uint32_t HintZone_C_Key_trk_Zone36 = 0x0B0046CAu;
constexpr uint32_t HintZone_C_Key_trk_Zone37 = 0x0B00477Bu;
constexpr uint32_t HintZone_C_Key_trk_Zone38 = 0x0B00478Bu;
constexpr uint32_t HintZone_C_Key_trk_Zone39 = 0x0B004794u;
constexpr uint32_t HintZone_C_Key_trk_Zone40 = 0x0B004796u;
constexpr uint32_t HintZone_C_Key_trk_Zone41 = 0x0B0047A8u;
constexpr uint32_t HintZone_C_Key_trk_Zone42 = 0x0B0047B1u;
constexpr uint32_t HintZone_C_Key_trk_Zone43 = 0x0B0047B6u;
constexpr uint32_t HintZone_C_Key_trk_Zone44 = 0x0B0047BBu;
constexpr uint32_t HintZone_C_Key_trk_Zone45 = 0x0B0047BDu;
constexpr uint32_t HintZone_C_Key_trk_Zone46 = 0x0B0047CAu;
constexpr uint32_t HintZone_C_Key_trk_Zone47 = 0x0B0047CFu;
constexpr uint32_t HintZone_C_Key_trk_Zone48 = 0x0B0047D4u;
constexpr uint32_t HintZone_C_Key_trk_Zone49 = 0x0B0047D9u;
constexpr uint32_t HintZone_C_Key_trk_Zone50 = 0x0B0047E1u;
constexpr uint32_t HintZone_C_Key_trk_Zone51 = 0x0B0047E6u;
constexpr uint32_t HintZone_C_Key_trk_Zone52 = 0x0B0047EBu;
constexpr uint32_t HintZone_C_Key_trk_Zone53 = 0x0B0047F4u;
constexpr uint32_t HintZone_C_Key_trk_Zone54 = 0x0B0047F5u;
constexpr uint32_t HintZone_C_Key_trk_Zone55 = 0x8A000368u;
constexpr uint32_t HintZone_C_Key_trk_Zone56 = 0x8A0003B8u;
constexpr uint32_t HintZone_C_Key_trk_Zone57 = 0x8A0005B2u;
constexpr uint32_t HintZone_C_Key_trk_Zone58 = 0x8A0003BAu;
constexpr uint32_t HintZone_C_Key_trk_Zone59 = 0x8A0005B3u;
constexpr uint32_t HintZone_C_Key_trk_Zone60 = 0x8A0005B4u;
constexpr uint32_t HintZone_C_Key_trk_Zone61 = 0x8A0005B5u;
constexpr uint32_t HintZone_C_Key_trk_Zone62 = 0x8A0005B6u;
constexpr uint32_t HintZone_C_Key_trk_Zone63 = 0x8A00060Eu;
constexpr uint32_t HintZone_C_Key_trk_Zone64 = 0x8A0005B8u;
constexpr uint32_t HintZone_C_Key_trk_Zone65 = 0x8A000620u;
constexpr uint32_t HintZone_C_Key_trk_Zone66 = 0x8A000602u;
constexpr uint32_t HintZone_C_Key_trk_Zone67 = 0x8A0018B6u;
constexpr uint32_t HintZone_C_Key_trk_Zone68 = 0x8A000621u;
constexpr uint32_t HintZone_C_Key_trk_Zone69 = 0x8A0006D4u;
constexpr uint32_t HintZone_C_Key_trk_Zone70 = 0x8A0006F3u;
constexpr uint32_t HintZone_C_Key_trk_Zone71 = 0x8A001875u;

int32_t HintZone_trk_Zone17();
int32_t HintZone_trk_Zone19();
int32_t HintZone_trk_Zone20();
int32_t HintZone_trk_Zone21();
int32_t HintZone_trk_Zone22();
int32_t HintZone_trk_Zone23();
int32_t HintZone_trk_Zone24();
int32_t HintZone_trk_Zone25();
int32_t HintZone_trk_Zone26();
int32_t HintZone_trk_Zone27();
int32_t HintZone_trk_Zone28();
int32_t HintZone_trk_Zone29();
int32_t HintZone_trk_Zone30();
int32_t HintZone_trk_Zone31();
int32_t HintZone_trk_Zone32();
int32_t HintZone_trk_Zone33();
int32_t HintZone_trk_Zone34();
int32_t HintZone_trk_Zone35();
int32_t HintZone_trk_Zone36();
int32_t HintZone_trk_Zone37();
int32_t HintZone_trk_Zone38();
int32_t HintZone_trk_Zone39();
int32_t HintZone_trk_Zone40();
int32_t HintZone_trk_Zone41();
int32_t HintZone_trk_Zone42();
int32_t HintZone_trk_Zone43();
int32_t HintZone_trk_Zone44();
int32_t HintZone_trk_Zone45();
int32_t HintZone_trk_Zone46();
int32_t HintZone_trk_Zone47();
int32_t HintZone_trk_Zone48();
int32_t HintZone_trk_Zone49();
int32_t HintZone_trk_Zone50();
int32_t HintZone_trk_Zone51();
int32_t HintZone_trk_Zone52();
int32_t HintZone_trk_Zone53();
int32_t HintZone_trk_Zone54();
int32_t HintZone_trk_Zone55();
int32_t HintZone_trk_Zone56();
int32_t HintZone_trk_Zone57();
int32_t HintZone_trk_Zone58();
int32_t HintZone_trk_Zone59();
int32_t HintZone_trk_Zone60();
int32_t HintZone_trk_Zone61();
int32_t HintZone_trk_Zone62();
int32_t HintZone_trk_Zone63();
int32_t HintZone_trk_Zone64();
int32_t HintZone_trk_Zone65();
int32_t HintZone_trk_Zone66();
int32_t HintZone_trk_Zone67();
int32_t HintZone_trk_Zone68();
int32_t HintZone_trk_Zone69();
int32_t HintZone_trk_Zone70();
int32_t HintZone_trk_Zone71();

// Every active track's key, in entry order (tests and tools walk them).
extern const uint32_t HintZone_gaul_TrackKeys[54];
