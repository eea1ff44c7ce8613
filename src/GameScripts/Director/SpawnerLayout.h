#pragma once
// Byte offsets of the spawner's variables. The enemies it makes read its
// activity word (+0x24). Arrays are one-dimension: element i lies 4 bytes
// after the array's header, 4 x i further on.
//
// The spawner's own scalars that would share a word with the last element
// of a 40-place array (the start-at-once flag, the path, the spawn-point
// count, the fight-end cue, the parent, the late-first flag and the
// alternates' count) sit after
// the arrays instead; nobody but the spawner and its level data reads them.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr int32_t Spawner_C_Templates = 40;
constexpr int32_t Spawner_C_Alternates = 10;
constexpr int32_t Spawner_C_Notices = 2;
constexpr int32_t Spawner_C_PathEntrances = 6;

// clang-format off
constexpr int32_t Spawner_mi_PathBusy = 0x000;
constexpr int32_t Spawner_mi_Alive = 0x004;
constexpr int32_t Spawner_mi_SavedActivity = 0x008;
constexpr int32_t Spawner_mi_Running = 0x00c;
constexpr int32_t Spawner_mi_Restart = 0x010;
constexpr int32_t Spawner_mi_PathState = 0x014;
constexpr int32_t Spawner_mf_DelayStart = 0x018;
constexpr int32_t Spawner_mi_Killed = 0x01c;
constexpr int32_t Spawner_mi_Next = 0x020;
constexpr int32_t Spawner_mi_Activity = 0x024;
constexpr int32_t Spawner_mf_ChildValue = 0x028;
constexpr int32_t Spawner_maf_Delays = 0x02c;          // float[40]
constexpr int32_t Spawner_mak_Alternates = 0x0d4;      // reference[10]
constexpr int32_t Spawner_mak_Notices = 0x100;         // reference[2]
constexpr int32_t Spawner_mi_Total = 0x10c;
constexpr int32_t Spawner_maf_PathFrequency = 0x110;   // float[6]
constexpr int32_t Spawner_maf_AlternateUse = 0x12c;    // float[10]
constexpr int32_t Spawner_mi_EndEvent = 0x158;
constexpr int32_t Spawner_mi_TwoThirdsEvent = 0x15c;
constexpr int32_t Spawner_mak_Children = 0x164;        // reference[40]
constexpr int32_t Spawner_mi_MostAlive = 0x208;
constexpr int32_t Spawner_mak_SecondRefs = 0x210;      // reference[40]
constexpr int32_t Spawner_mai_Rules = 0x2b8;           // int[40]
constexpr int32_t Spawner_mf_BrainValueA = 0x35c;
constexpr int32_t Spawner_mai_PathParam = 0x364;       // int[6]
constexpr int32_t Spawner_maf_ChildLife = 0x380;       // float[40]
constexpr int32_t Spawner_mak_SpawnPoints = 0x428;     // reference[40]
constexpr int32_t Spawner_mi_Id = 0x4cc;
constexpr int32_t Spawner_mf_BrainValueB = 0x4d0;
constexpr int32_t Spawner_mak_Templates = 0x4d8;       // object[40]
constexpr int32_t Spawner_mi_Stopped = 0x57c;
constexpr int32_t Spawner_mf_StartTime = 0x580;
constexpr int32_t Spawner_mai_PathValue = 0x584;       // int[6]
constexpr int32_t Spawner_maf_NoticeDelay = 0x5a0;     // float[2]
constexpr int32_t Spawner_mai_PathMessageParam = 0x5b0; // int[6]
constexpr int32_t Spawner_mai_NoticeKind = 0x5d0;      // int[2]
constexpr int32_t Spawner_mai_PathPoint = 0x5e0;       // int[6]
constexpr int32_t Spawner_mi_StartAtOnce = 0x600;
constexpr int32_t Spawner_mk_Path = 0x604;
constexpr int32_t Spawner_mi_SpawnPointCount = 0x608;
constexpr int32_t Spawner_mi_FightEndCue = 0x60c;
constexpr int32_t Spawner_mk_Parent = 0x610;
constexpr int32_t Spawner_mi_LateFirst = 0x614;
constexpr int32_t Spawner_mi_AlternateCount = 0x618;
constexpr uint32_t Spawner_C_VarBufferSize = 0x61c;
// clang-format on

// Element i of a one-dimension array.
constexpr int32_t Spawner_Elem(int32_t array, int32_t i) { return array + 4 + 4 * i; }

extern const AI_tdst_ModelLayout Spawner_gst_Layout;
