#pragma once
// The pressure plate: a floor plate that sinks when the hero or the companion
// stands on it, tells up to five targets (gates mostly) to open, counts
// their acknowledgements and tells them when all are in, and rises again
// only when a reset is asked for. Its press and reset go to the registry's
// listeners; its state is kept under its owner key. Procedures take the
// plate's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Keys of the functions.
constexpr uint32_t IO_PressurePlate_C_Key_trk_Messages = 0x08001388u;  // track 0
constexpr uint32_t IO_PressurePlate_C_Key_trk_Init = 0x08001389u;
constexpr uint32_t IO_PressurePlate_C_Key_trk_Remove = 0x640006E1u;
constexpr uint32_t IO_PressurePlate_C_Key_trk_Main = 0x080013CDu;  // track 2
constexpr uint32_t IO_PressurePlate_C_Key_trk_Save = 0x320476D0u;
// Targets of this model get no reset message.
constexpr uint32_t IO_PressurePlate_C_Model_NoReset = 0x080013DCu;
constexpr uint32_t IO_PressurePlate_C_Sound_Press = 0xF0040007u;

// clang-format off
// Variables. The lists are words in a row (element i at the offset + 4 i).
constexpr int32_t IO_PressurePlate_mi_Pending = 0x00;       // acknowledgements still awaited
constexpr int32_t IO_PressurePlate_mi_OnPlate = 0x04;       // objects found at the last look (0-2)
constexpr int32_t IO_PressurePlate_mi_Disabled = 0x08;
constexpr int32_t IO_PressurePlate_mi_ResetAsked = 0x0C;
constexpr int32_t IO_PressurePlate_mi_TakeHereAtPress = 0x10;
constexpr int32_t IO_PressurePlate_mo_Presser = 0x14;
constexpr int32_t IO_PressurePlate_mi_State = 0x18;         // 0 up ... 6 up again
constexpr int32_t IO_PressurePlate_mf_MoveStart = 0x1C;
constexpr int32_t IO_PressurePlate_mf_ResetDelayed = 0x3C;  // 5 floats
constexpr int32_t IO_PressurePlate_mi_PressEvent = 0x54;    // also the registry id
constexpr int32_t IO_PressurePlate_mi_ActiveAtStart = 0x58;
constexpr int32_t IO_PressurePlate_mv_Pressed = 0x74;
constexpr int32_t IO_PressurePlate_mo_Targets = 0x84;       // 5 words
constexpr int32_t IO_PressurePlate_mk_owner = 0x98;
constexpr int32_t IO_PressurePlate_mi_ResetEvent = 0x9C;
constexpr int32_t IO_PressurePlate_mv_Rest = 0xA0;
constexpr int32_t IO_PressurePlate_mf_Delays = 0xAC;        // 5 floats
constexpr int32_t IO_PressurePlate_mv_Top = 0xC4;
constexpr int32_t IO_PressurePlate_mf_Duration = 0xDC;
constexpr uint32_t IO_PressurePlate_C_BufferSize = 0xE0;
constexpr int32_t IO_PressurePlate_C_TargetCount = 5;
// clang-format on

extern const AI_tdst_ModelLayout IO_PressurePlate_gst_Layout;

void IO_PressurePlate_fn_SaveState(OBJ_tdst_GameObject* plate);
void IO_PressurePlate_fn_RestoreState(OBJ_tdst_GameObject* plate);

int32_t IO_PressurePlate_trk_Messages();
int32_t IO_PressurePlate_trk_Init();
int32_t IO_PressurePlate_trk_Remove();
int32_t IO_PressurePlate_trk_Main();
int32_t IO_PressurePlate_trk_Save();
