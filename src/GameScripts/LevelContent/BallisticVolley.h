#pragma once
// The ballistic volley: waves of copies of a template set out along a line
// across the volley object, five a frame, fanned out by random turns, then
// flying together on ballistic paths under a scaled gravity for a set
// flight time. Waves follow after random pauses, for a random number of
// waves or without end. The copies (at most 50) are made once and reused.
// Nothing is saved. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Function keys (entries 926-929).
constexpr uint32_t BallisticVolley_C_Key_trk_Init = 0x7000026Au;
constexpr uint32_t BallisticVolley_C_Key_trk_Remove = 0x700013A9u;
constexpr uint32_t BallisticVolley_C_Key_trk_Run = 0x70000270u;           // track 2
constexpr uint32_t BallisticVolley_C_Key_trk_CreateCopies = 0x7000027Cu;  // track 2 after set-up

// clang-format off
constexpr int32_t BallisticVolley_mi_Launching = 0x000;
constexpr int32_t BallisticVolley_mi_NextCopy = 0x004;
constexpr int32_t BallisticVolley_mf_Speeds = 0x010;      // 50 x 2 floats (row 0 horizontal, 1 vertical), element 0
constexpr int32_t BallisticVolley_mv_Directions = 0x1A4;  // 50 vectors, element 0
constexpr int32_t BallisticVolley_mf_FlightStart = 0x3FC;
constexpr int32_t BallisticVolley_mi_Flying = 0x400;
constexpr int32_t BallisticVolley_mi_WavesDone = 0x404;
constexpr int32_t BallisticVolley_mi_WavesToDo = 0x408;   // -1 without end
constexpr int32_t BallisticVolley_mv_Launch = 0x410;      // 50 vectors, element 0
constexpr int32_t BallisticVolley_mi_WavesMax = 0x668;    // exclusive
constexpr int32_t BallisticVolley_mi_Copies = 0x66C;
constexpr int32_t BallisticVolley_ms_FlightOver = 0x670;
constexpr int32_t BallisticVolley_ms_SetOut = 0x674;
constexpr int32_t BallisticVolley_mf_PauseMin = 0x678;
constexpr int32_t BallisticVolley_mf_FlightTime = 0x67C;
constexpr int32_t BallisticVolley_mf_SpeedMin = 0x680;
constexpr int32_t BallisticVolley_mf_SpeedMax = 0x684;
constexpr int32_t BallisticVolley_mo_Template = 0x688;
constexpr int32_t BallisticVolley_mf_PauseMax = 0x68C;
constexpr int32_t BallisticVolley_mf_TiltMax = 0x690;     // degrees
constexpr int32_t BallisticVolley_mf_TurnMin = 0x694;     // degrees
constexpr int32_t BallisticVolley_mf_LineMin = 0x698;
constexpr int32_t BallisticVolley_mf_LineMax = 0x69C;
constexpr int32_t BallisticVolley_mi_WavesMin = 0x6A0;
constexpr int32_t BallisticVolley_mo_Copies = 0x6A8;      // 50 objects, element 0
constexpr int32_t BallisticVolley_mf_TurnMax = 0x770;
constexpr int32_t BallisticVolley_mf_TiltMin = 0x774;
constexpr int32_t BallisticVolley_mf_Gravity = 0x778;     // times 9.81
constexpr int32_t BallisticVolley_mi_Endless = 0x77C;
constexpr uint32_t BallisticVolley_C_BufferSize = 0x780;
constexpr int32_t BallisticVolley_C_MaxCopies = 50;
constexpr int32_t BallisticVolley_C_Batch = 5;
// clang-format on

extern const AI_tdst_ModelLayout BallisticVolley_gst_Layout;

// Sets out the next batch of the wave (the running volley's object).
void BallisticVolley_fn_LaunchBatch(OBJ_tdst_GameObject* volley);
// Puts every copy where its flight has taken it.
void BallisticVolley_fn_Fly(OBJ_tdst_GameObject* volley);

int32_t BallisticVolley_trk_Init();
int32_t BallisticVolley_trk_Remove();
int32_t BallisticVolley_trk_Run();
int32_t BallisticVolley_trk_CreateCopies();
