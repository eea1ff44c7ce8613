#pragma once
// The variables of the start-up scene's object: its page builder's state
// (for the message-box menus), the input conditions and sound actions of
// the boxes, the text bank of their message line and the step of the
// opening movies. Slots are -1 until built.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr int32_t StartUp_mi_Page = 0x00;
constexpr int32_t StartUp_mi_MoveSound = 0x04;
constexpr int32_t StartUp_mi_ToggleCount = 0x08;
constexpr int32_t StartUp_mi_LastItem = 0x0c;
constexpr int32_t StartUp_mi_LastVisual = 0x10;
constexpr int32_t StartUp_mv_TextOffset = 0x14;
constexpr int32_t StartUp_mi_TextSlot = 0x24;
constexpr int32_t StartUp_mi_SelectSound = 0x28;
constexpr int32_t StartUp_mi_TitleStyle = 0x2c;
constexpr int32_t StartUp_mi_MovieStep = 0x30;
constexpr int32_t StartUp_ai_Toggles = 0x3c;  // 10
// Twelve conditions from here, four bytes apart: select, button 3, up (two),
// down (two), right (two), left (two), pause, cancel.
constexpr int32_t StartUp_mi_SelectCondition = 0x6c;
constexpr int32_t StartUp_mi_UpButton = 0x74;
constexpr int32_t StartUp_mi_UpStick = 0x78;
constexpr int32_t StartUp_mi_DownButton = 0x7c;
constexpr int32_t StartUp_mi_DownStick = 0x80;
constexpr int32_t StartUp_mf_Spacing = 0xb4;
constexpr int32_t StartUp_mt_Texts = 0xb8;
constexpr int32_t StartUp_mv_TextPosition = 0xc0;
constexpr int32_t StartUp_mi_TextFlags = 0xcc;
constexpr uint32_t StartUp_C_BufferSize = 0xd0;

extern const AI_tdst_ModelLayout StartUp_gst_Layout;
