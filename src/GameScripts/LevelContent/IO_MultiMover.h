#pragma once
// The multi-object mover: switched on, it slides up to five objects along
// one of their local axes or turns them about one, each over its own
// duration with its start and end sounds, and can mark the navigation grid
// under an object at the start and the end. A repeatable mover moves its
// objects on by the same amount from where they stand each time it is
// switched again. Which objects have moved, the repeat count (up to 2) and
// "done" are kept under the owner key. Object references are 32-bit engine
// words. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

constexpr uint32_t IO_MultiMover_C_Key_trk_Messages = 0x3200111Eu;
constexpr uint32_t IO_MultiMover_C_Key_trk_Move = 0x32001125u;
constexpr uint32_t IO_MultiMover_C_Key_trk_Init = 0x32001126u;
constexpr uint32_t IO_MultiMover_C_Key_trk_Start = 0x32001127u;
constexpr uint32_t IO_MultiMover_C_Key_trk_Save = 0x32001128u;

constexpr int32_t IO_MultiMover_C_Slots = 5;

// clang-format off
// "Table" variables carry a dimension word first (their _Data offset is
// element 0); the others are plain words, slot i at offset + 4 i.
constexpr int32_t IO_MultiMover_mf_Progress = 0x000;        // table of 5 floats
constexpr int32_t IO_MultiMover_mf_Progress_Data = 0x004;
constexpr int32_t IO_MultiMover_mf_StartTime = 0x018;
constexpr int32_t IO_MultiMover_mi_Done = 0x01C;
constexpr int32_t IO_MultiMover_mi_State = 0x024;           // 2 to start, 16 moving, 8 arrived
constexpr int32_t IO_MultiMover_mi_MoveCount = 0x038;
constexpr int32_t IO_MultiMover_mi_Mode = 0x040;            // 0 slide, 1 turn
constexpr int32_t IO_MultiMover_mi_GridFlagA = 0x058;
constexpr int32_t IO_MultiMover_mi_GridValueB = 0x070;
constexpr int32_t IO_MultiMover_mf_Duration = 0x084;        // table
constexpr int32_t IO_MultiMover_mf_Duration_Data = 0x088;
constexpr int32_t IO_MultiMover_mi_EndFamily = 0x0A0;
constexpr int32_t IO_MultiMover_mi_Axis = 0x0B8;            // +-1 X, +-2 Y, +-3 Z
constexpr int32_t IO_MultiMover_mf_Distance = 0x0CC;        // table
constexpr int32_t IO_MultiMover_mf_Distance_Data = 0x0D0;
constexpr int32_t IO_MultiMover_mo_Objects = 0x0E8;
constexpr int32_t IO_MultiMover_mi_GridFlagB = 0x100;
constexpr int32_t IO_MultiMover_mi_Repeatable = 0x114;
constexpr int32_t IO_MultiMover_mf_Angle = 0x118;           // table, degrees in the data
constexpr int32_t IO_MultiMover_mf_Angle_Data = 0x11C;
constexpr int32_t IO_MultiMover_ms_Start2 = 0x130;          // table
constexpr int32_t IO_MultiMover_ms_Start2_Data = 0x134;
constexpr int32_t IO_MultiMover_ms_End = 0x148;             // table
constexpr int32_t IO_MultiMover_ms_End_Data = 0x14C;
constexpr int32_t IO_MultiMover_mk_owner = 0x160;
constexpr int32_t IO_MultiMover_mi_StartFamily = 0x168;
constexpr int32_t IO_MultiMover_mi_GridValueA = 0x180;
constexpr int32_t IO_MultiMover_ms_Start = 0x194;           // table
constexpr int32_t IO_MultiMover_ms_Start_Data = 0x198;
constexpr int32_t IO_MultiMover_mv_Origin = 0x1AC;          // table of vectors
constexpr int32_t IO_MultiMover_mv_Origin_Data = 0x1B0;
constexpr int32_t IO_MultiMover_mi_Start2Family = 0x1F0;
constexpr int32_t IO_MultiMover_mi_CollideWhileMoving = 0x208;
constexpr int32_t IO_MultiMover_mv_Direction = 0x21C;       // table of vectors
constexpr int32_t IO_MultiMover_mv_Direction_Data = 0x220;
constexpr int32_t IO_MultiMover_mi_KeepPlacementOnLoad = 0x25C;
constexpr uint32_t IO_MultiMover_C_BufferSize = 0x260;
// clang-format on

extern const AI_tdst_ModelLayout IO_MultiMover_gst_Layout;

// The unit vector of an axis code; false (and *out untouched) for another code.
bool IO_MultiMover_bAxisVector(int32_t code, MATH_tdst_Vector* out);

// Tests may watch the sounds the mover plays (object, family, event).
extern void (*IO_MultiMover_gpfn_SoundWatch)(OBJ_tdst_GameObject* o, int32_t family, uint32_t event);

void IO_MultiMover_fn_Save(OBJ_tdst_GameObject* mover);
void IO_MultiMover_fn_Load(OBJ_tdst_GameObject* mover);

int32_t IO_MultiMover_trk_Messages();
int32_t IO_MultiMover_trk_Move();
int32_t IO_MultiMover_trk_Init();
int32_t IO_MultiMover_trk_Start();
int32_t IO_MultiMover_trk_Save();
