#pragma once
// The driven turner: an object that turns about the vertical by an angle
// other objects drive through the drive message (type 213), relative steps
// (id 3) or absolute ratios (id 1), kept between a minimum and a maximum.
// Three flags say whether it moves and whether it sits at a limit; flags and
// angle survive reloads and its removal under its owner key. Procedures take
// the turner's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Function keys of the tracks (entries 845-847).
constexpr uint32_t IO_DrivenTurner_C_Key_trk_Messages = 0x330009ECu;
constexpr uint32_t IO_DrivenTurner_C_Key_trk_Init = 0x330009F1u;
constexpr uint32_t IO_DrivenTurner_C_Key_trk_Remove = 0x330009F2u;

// clang-format off
constexpr int32_t IO_DrivenTurner_mv_ZeroSight = 0x00;
constexpr int32_t IO_DrivenTurner_mi_Flags = 0x0C;
constexpr int32_t IO_DrivenTurner_mf_Angle = 0x10;      // radians
constexpr int32_t IO_DrivenTurner_mf_Maximum = 0x14;    // degrees in the data, radians after set-up
constexpr int32_t IO_DrivenTurner_mi_Gain = 0x18;
constexpr int32_t IO_DrivenTurner_mf_Minimum = 0x1C;    // degrees in the data, radians after set-up
constexpr int32_t IO_DrivenTurner_mk_owner = 0x20;
constexpr uint32_t IO_DrivenTurner_C_BufferSize = 0x24;
// clang-format on

// The flags.
constexpr int32_t IO_DrivenTurner_C_Moving = 1;
constexpr int32_t IO_DrivenTurner_C_AtMaximum = 2;
constexpr int32_t IO_DrivenTurner_C_AtMinimum = 4;

extern const AI_tdst_ModelLayout IO_DrivenTurner_gst_Layout;

// Applies one drive message (type 213) and turns the object to the angle.
void IO_DrivenTurner_fn_Drive(OBJ_tdst_GameObject* turner, int32_t id, float value);
void IO_DrivenTurner_fn_SaveState(OBJ_tdst_GameObject* turner);
void IO_DrivenTurner_fn_RestoreState(OBJ_tdst_GameObject* turner);

int32_t IO_DrivenTurner_trk_Messages();
int32_t IO_DrivenTurner_trk_Init();
int32_t IO_DrivenTurner_trk_Remove();
