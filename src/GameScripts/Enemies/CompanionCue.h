#pragma once
// The companion cue: a level object that takes cue messages and, after its
// delay, passes one message of its kind to the companion; a limit caps the
// cues it starts. It also makes the companion forget it as an order object.
// Tracks run as the cue object; main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// clang-format off
constexpr int32_t CompanionCue_mf_Delay = 8;
constexpr int32_t CompanionCue_mi_CueCount = 32;
constexpr int32_t CompanionCue_mi_CueLimit = 56;    // -1: no limit
constexpr int32_t CompanionCue_mi_CueKind = 60;     // 0-5, the message it passes
constexpr int32_t CompanionCue_mo_CueObject = 64;
constexpr int32_t CompanionCue_mf_CueTime = 72;
constexpr int32_t CompanionCue_mo_CueSender = 80;
constexpr uint32_t CompanionCue_C_VarBufferSize = 84;
// clang-format on

// Function keys of its tracks.
constexpr uint32_t CompanionCue_C_Key_trk_Messages = 0x0A000552u;  // entry 682
constexpr uint32_t CompanionCue_C_Key_trk_Notify = 0x0A000554u;    // entry 683
constexpr uint32_t CompanionCue_C_Key_trk_Init = 0x0A000555u;      // entry 684
constexpr uint32_t CompanionCue_C_Key_trk_Release = 0x0A000557u;   // entry 685
// The level data's own track for the end of a cue (not compiled here).
constexpr uint32_t CompanionCue_C_Key_LevelEndCue = 0x0A000559u;

int32_t CompanionCue_trk_Messages();
int32_t CompanionCue_trk_Notify();
int32_t CompanionCue_trk_Init();
int32_t CompanionCue_trk_Release();

extern const AI_tdst_ModelLayout CompanionCue_gst_Layout;
