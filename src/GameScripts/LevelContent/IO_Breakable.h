#pragma once
// The breakable object: a small object (a pot, a crate) that breaks in one
// go on the crush hit (hurt type 4, subtype 1), on message 110 or when the
// hero's sweep reaches it through the object registry. Breaking switches its
// collision off, plays its palette effect and break sound, shakes the pad
// when the hero is near and hides it 3 seconds later. While intact it is
// registered as type 10 and blocks its navigation-grid cell; whether it is
// broken survives checkpoint reloads under its owner key. Procedures take
// the breakable's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Function keys of the tracks (entries 848-853).
constexpr uint32_t IO_Breakable_C_Key_trk_Messages = 0x0800146Au;
constexpr uint32_t IO_Breakable_C_Key_trk_Init = 0x0800146Bu;
constexpr uint32_t IO_Breakable_C_Key_trk_Sync = 0x3200C22Cu;
constexpr uint32_t IO_Breakable_C_Key_trk_Vanish = 0x3300015Fu;
constexpr uint32_t IO_Breakable_C_Key_trk_Remove = 0x32001165u;
constexpr uint32_t IO_Breakable_C_Key_trk_Save = 0x32034339u;

// Break sounds by class.
constexpr uint32_t IO_Breakable_C_Sound_Heavy = 0xF006001Du;  // classes 4-7
constexpr uint32_t IO_Breakable_C_Sound_Light = 0xF006001Eu;  // the others

// clang-format off
constexpr int32_t IO_Breakable_mf_BreakTime = 0x00;    // 0 while intact
constexpr int32_t IO_Breakable_mf_Four = 0x04;
constexpr int32_t IO_Breakable_mf_ClassValue = 0x08;   // 10, 50, 200 or 1000 by the class
constexpr int32_t IO_Breakable_mi_Class = 0x14;        // 0-11
constexpr int32_t IO_Breakable_mf_Twenty = 0x18;
constexpr int32_t IO_Breakable_mi_GridMarked = 0x1C;
constexpr int32_t IO_Breakable_mk_owner = 0x2C;
constexpr int32_t IO_Breakable_ms_BreakSound = 0x3C;
constexpr uint32_t IO_Breakable_C_BufferSize = 0x40;
// clang-format on

// The value a breakable writes into its grid cell.
constexpr int32_t IO_Breakable_C_GridValue = 32;

extern const AI_tdst_ModelLayout IO_Breakable_gst_Layout;

// *out 1 when broken.
void IO_Breakable_fn_bIsBroken(OBJ_tdst_GameObject* breakable, int32_t* out);
// Leaves the registry's type table, collision off, break time now.
void IO_Breakable_fn_Break(OBJ_tdst_GameObject* breakable);
// The registry's sweep reached it: breaks it when intact, with its effects.
void IO_Breakable_fn_BreakFromSweep(OBJ_tdst_GameObject* breakable);
void IO_Breakable_fn_MarkGridCell(OBJ_tdst_GameObject* breakable);
void IO_Breakable_fn_ClearGridCell(OBJ_tdst_GameObject* breakable);
void IO_Breakable_fn_SaveState(OBJ_tdst_GameObject* breakable);
void IO_Breakable_fn_RestoreState(OBJ_tdst_GameObject* breakable);

int32_t IO_Breakable_trk_Messages();
int32_t IO_Breakable_trk_Init();
int32_t IO_Breakable_trk_Sync();
int32_t IO_Breakable_trk_Vanish();
int32_t IO_Breakable_trk_Remove();
int32_t IO_Breakable_trk_Save();
