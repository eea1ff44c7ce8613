#pragma once
// The credits scene, on a map of its own: its object switches the game's
// interface off, freezes the world and the script clock, parks the camera
// and plays the credits music; its track scrolls the texts of the credits
// file upward in sixteen lines, one text every half second, until the last
// text has risen far enough or the player skips, and then restarts at the
// title scene's map. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t Credits_C_Key_trk_Init = 0x0B00A855u;
constexpr uint32_t Credits_C_Key_trk_Start = 0x0B00A856u;
constexpr uint32_t Credits_C_Key_fn_ScrollStep = 0x0B00A863u;
constexpr uint32_t Credits_C_Key_trk_Scroll = 0x0B00A865u;

constexpr uint32_t Credits_C_TextFile = 0x0B00A85Fu;
constexpr uint32_t Credits_C_Music = 0xF00701D4u;
constexpr uint32_t Credits_C_EndMusic = 0xF00701D5u;
constexpr int32_t Credits_C_Lines = 16;

// Variables.
constexpr int32_t Credits_mf_LastStep = 0x00;
constexpr int32_t Credits_mi_Counter = 0x04;
constexpr int32_t Credits_mb_End = 0x08;
constexpr int32_t Credits_mt_Texts = 0x0c;
constexpr uint32_t Credits_C_BufferSize = 0x14;
extern const AI_tdst_ModelLayout Credits_gst_Layout;

int32_t Credits_trk_Init();
int32_t Credits_trk_Start();
// One scroll step and the end test (run through the script's execute).
int32_t Credits_fn_ScrollStep();
int32_t Credits_trk_Scroll();
