#pragma once
// The variables of the title scene's object: its pages and items (script
// menu slots, -1 when absent), the map table of the load-map pages, the
// hidden button code, the idle watch, the save-slot selector and the text
// bank of its pages. An array's constant names its first element (its
// header word is just before).

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr int32_t FrontEnd_mi_ExtrasPage = 0x00;
constexpr int32_t FrontEnd_mi_PlatformValueA = 0x08;
constexpr int32_t FrontEnd_mi_StartItem = 0x0c;
constexpr int32_t FrontEnd_mi_MainPage = 0x10;
constexpr int32_t FrontEnd_mi_SlotSelector = 0x14;
constexpr int32_t FrontEnd_mf_FadeStart = 0x18;
constexpr int32_t FrontEnd_mi_SecondPage = 0x1c;
constexpr int32_t FrontEnd_mi_CinematicsPage = 0x20;
constexpr int32_t FrontEnd_mi_Cinematic = 0x24;
constexpr int32_t FrontEnd_ai_MapNames = 0x2c;  // 126 offsets into the map names
constexpr int32_t FrontEnd_mf_CodeTime = 0x224;
constexpr int32_t FrontEnd_ai_CodeButtons = 0x230;  // 8
constexpr int32_t FrontEnd_mi_CodePosition = 0x250;
constexpr int32_t FrontEnd_mo_NewGameA = 0x254;
constexpr int32_t FrontEnd_mo_CameraSpot = 0x258;
constexpr int32_t FrontEnd_mf_LastInput = 0x25c;
constexpr int32_t FrontEnd_mi_LoadMapItem = 0x264;
constexpr int32_t FrontEnd_mi_FirstLoadMapPage = 0x268;
constexpr int32_t FrontEnd_ai_MapStarts = 0x270;  // 126
constexpr int32_t FrontEnd_mi_SecondPageItem = 0x468;
constexpr int32_t FrontEnd_mi_SlotPage = 0x46c;
constexpr int32_t FrontEnd_mi_SlotVisual = 0x470;
constexpr int32_t FrontEnd_mi_SelectedSlot = 0x478;
constexpr int32_t FrontEnd_mi_ExtrasOpenItem = 0x47c;
constexpr int32_t FrontEnd_mi_ExtrasItem = 0x480;
constexpr int32_t FrontEnd_mi_PlatformPage = 0x484;
constexpr int32_t FrontEnd_ai_CinematicItems = 0x48c;  // 6, k = 1 unused
constexpr int32_t FrontEnd_mi_PlatformItem = 0x4a8;
constexpr int32_t FrontEnd_mi_InterfacePageItem = 0x4ac;
constexpr int32_t FrontEnd_mi_BlackPage = 0x4b4;
constexpr int32_t FrontEnd_ai_MapKeys = 0x4bc;  // 126
constexpr int32_t FrontEnd_mi_Effect = 0x6b4;
constexpr int32_t FrontEnd_mb_Input = 0x6b8;
constexpr int32_t FrontEnd_mi_LoadInfo = 0x6bc;
constexpr int32_t FrontEnd_mt_Texts = 0x6c4;
constexpr int32_t FrontEnd_mo_NewGameB = 0x6cc;
constexpr int32_t FrontEnd_mi_NewGameItem = 0x6d0;
constexpr int32_t FrontEnd_mi_CreditsItem = 0x6d4;
constexpr int32_t FrontEnd_ai_MapItems = 0x6dc;  // 126
constexpr int32_t FrontEnd_mi_StartPage = 0x8d8;
constexpr int32_t FrontEnd_mi_LoadGameItem = 0x8dc;
constexpr int32_t FrontEnd_mi_OptionsItem = 0x8e0;
constexpr int32_t FrontEnd_mi_PlatformValueB = 0x8e4;
constexpr uint32_t FrontEnd_C_BufferSize = 0x8e8;

constexpr int32_t FrontEnd_C_MapCount = 126;

extern const AI_tdst_ModelLayout FrontEnd_gst_Layout;
