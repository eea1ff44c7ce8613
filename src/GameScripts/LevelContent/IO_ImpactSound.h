#pragma once
// The impact sound: gives a sound to an object swung or dangled by a
// point-dynamics modifier. Each new contact of the modifier whose
// accumulated value passes the threshold plays the impact sound once, and
// none starts while that sound still plays. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Function keys of the tracks (entries 864-865).
constexpr uint32_t IO_ImpactSound_C_Key_trk_Main = 0x060015DCu;  // track 2
constexpr uint32_t IO_ImpactSound_C_Key_trk_Init = 0x060015DDu;

// clang-format off
constexpr int32_t IO_ImpactSound_mi_Sounded = 0x00;     // the contact that last sounded (0 none)
constexpr int32_t IO_ImpactSound_mi_Handle = 0x04;      // the playing sound (-2 none yet)
constexpr int32_t IO_ImpactSound_ms_Impact = 0x08;
constexpr int32_t IO_ImpactSound_mf_Threshold = 0x0C;
constexpr uint32_t IO_ImpactSound_C_BufferSize = 0x10;
// clang-format on

constexpr int32_t IO_ImpactSound_C_NoHandle = -2;

extern const AI_tdst_ModelLayout IO_ImpactSound_gst_Layout;

int32_t IO_ImpactSound_trk_Main();
int32_t IO_ImpactSound_trk_Init();
