#pragma once
// The gate: moves its object between a shut and an open placement, sliding
// or turning about an axis. An activator (a pressure plate, or any object
// sending the trigger messages) opens it; it stays open for its hold time or
// while held, then shuts, telling its activators. A lever may drive it by a
// ratio instead. It plays start, loop, open, closing and shut sounds, switches
// its collision per phase, marks the navigation grid, and keeps its state
// under its owner key. Procedures take the gate's object first. Main thread
// only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Keys of the functions.
constexpr uint32_t IO_Gate_C_Key_trk_Messages = 0x080013D8u;  // track 0
constexpr uint32_t IO_Gate_C_Key_trk_Main = 0x080013DAu;      // track 2
constexpr uint32_t IO_Gate_C_Key_trk_Remove = 0x3200115Eu;
constexpr uint32_t IO_Gate_C_Key_trk_Refresh = 0x7B000A07u;
constexpr uint32_t IO_Gate_C_Key_trk_Setup = 0x3200E618u;
constexpr uint32_t IO_Gate_C_Key_trk_Init = 0x3200E619u;
constexpr uint32_t IO_Gate_C_Key_trk_Save = 0x32040AA2u;
// Activators of this model are pressure plates.
constexpr uint32_t IO_Gate_C_Model_Plate = 0x08001415u;

// clang-format off
constexpr int32_t IO_Gate_mi_AckSent = 0x00;
constexpr int32_t IO_Gate_mi_Released = 0x04;
constexpr int32_t IO_Gate_mi_Disabled = 0x08;
constexpr int32_t IO_Gate_mi_State = 0x0C;        // 0 shut, 4/5 opening, 6 open, 1/2 closing, 3 shut (notify)
constexpr int32_t IO_Gate_mf_Start = 0x10;
constexpr int32_t IO_Gate_mi_Restart = 0x14;
constexpr int32_t IO_Gate_mv_GridDirection = 0x18;
constexpr int32_t IO_Gate_mi_ColOpen = 0x28;
constexpr int32_t IO_Gate_mi_ColOpening = 0x2C;
constexpr int32_t IO_Gate_mf_Hold = 0x30;
constexpr int32_t IO_Gate_ms_Open = 0x34;
constexpr int32_t IO_Gate_mi_SwitchCollision = 0x38;
constexpr int32_t IO_Gate_mi_GridClosing = 0x3C;
constexpr int32_t IO_Gate_ms_Loop = 0x40;
constexpr int32_t IO_Gate_mh_ClosingStart = 0x44;
constexpr int32_t IO_Gate_ms_Start = 0x48;
constexpr int32_t IO_Gate_mi_Event = 0x4C;        // also the registry id
constexpr int32_t IO_Gate_mi_TakesPart = 0x50;
constexpr int32_t IO_Gate_mh_Shut = 0x54;
constexpr int32_t IO_Gate_mi_OpenAtStart = 0x58;
constexpr int32_t IO_Gate_mi_PlateActivated = 0x5C;
constexpr int32_t IO_Gate_mi_ColShut = 0x60;
constexpr int32_t IO_Gate_mv_Axis = 0x64;
constexpr int32_t IO_Gate_ms_ClosingStart = 0x70;
constexpr int32_t IO_Gate_mi_ShutMode = 0x74;
constexpr int32_t IO_Gate_mv_Open = 0x78;
constexpr int32_t IO_Gate_mv_WorldOffset = 0x84;
constexpr int32_t IO_Gate_mi_OpenMode = 0x90;
constexpr int32_t IO_Gate_mf_Angle = 0x94;
constexpr int32_t IO_Gate_mi_GridMode = 0x98;     // 1 line, 2 rectangle
constexpr int32_t IO_Gate_mh_ClosingLoop = 0x9C;
constexpr int32_t IO_Gate_mi_AckAfterHold = 0xA0;
constexpr int32_t IO_Gate_mv_LocalOffset = 0xA4;
constexpr int32_t IO_Gate_mf_GridHalfLength = 0xB0;
constexpr int32_t IO_Gate_mi_GridOpening = 0xB4;
constexpr int32_t IO_Gate_mo_Activators = 0xBC;   // 2 words
constexpr int32_t IO_Gate_mk_owner = 0xC4;
constexpr int32_t IO_Gate_mi_HeldOpen = 0xC8;
constexpr int32_t IO_Gate_mf_CloseDuration = 0xCC;
constexpr int32_t IO_Gate_mv_Shut = 0xD0;
constexpr int32_t IO_Gate_mi_Dust = 0xDC;
constexpr int32_t IO_Gate_mi_ColClosing = 0xE0;
constexpr int32_t IO_Gate_mi_ClosingStartMode = 0xE4;
constexpr int32_t IO_Gate_mf_OpenDuration = 0xE8;
constexpr int32_t IO_Gate_mv_GridMin = 0xEC;
constexpr int32_t IO_Gate_mh_Open = 0xF8;
constexpr int32_t IO_Gate_mv_GridMax = 0xFC;
constexpr int32_t IO_Gate_mi_LoopMode = 0x108;
constexpr int32_t IO_Gate_mh_OpeningLoop = 0x10C;
constexpr int32_t IO_Gate_ms_Shut = 0x110;
constexpr int32_t IO_Gate_mi_StartMode = 0x114;
constexpr int32_t IO_Gate_mh_Start = 0x118;
constexpr uint32_t IO_Gate_C_BufferSize = 0x11C;
// clang-format on

extern const AI_tdst_ModelLayout IO_Gate_gst_Layout;

void IO_Gate_fn_SetCollision(OBJ_tdst_GameObject* gate, int32_t on);
void IO_Gate_fn_MarkGridOpening(OBJ_tdst_GameObject* gate);
void IO_Gate_fn_MarkGridClosing(OBJ_tdst_GameObject* gate);
void IO_Gate_fn_MarkGridLine(OBJ_tdst_GameObject* gate, const MATH_tdst_Vector* start, const MATH_tdst_Vector* vector,
                             int32_t value);
void IO_Gate_fn_SaveState(OBJ_tdst_GameObject* gate);
void IO_Gate_fn_RestoreState(OBJ_tdst_GameObject* gate);

int32_t IO_Gate_trk_Messages();
int32_t IO_Gate_trk_Main();
int32_t IO_Gate_trk_Remove();
int32_t IO_Gate_trk_Refresh();
int32_t IO_Gate_trk_Setup();
int32_t IO_Gate_trk_Init();
int32_t IO_Gate_trk_Save();
