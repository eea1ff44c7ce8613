#pragma once
// The collapsing floor: one object runs a floor of up to 25 groups of up to
// 10 pieces (other objects it lists). A group trembles when the hero (or,
// if asked, the companion) steps onto one of its pieces or when the whole
// floor is triggered, shakes for a set time while somebody stands on it,
// then its pieces fall under their own gravity onto landing points found at
// set-up, where they may be hidden. Which groups went survives a checkpoint
// reload under the owner key. Procedures run on the floor object. Main
// thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Keys of the functions.
constexpr uint32_t IO_CollapsingFloor_C_Key_trk_Init = 0x080013E7u;      // entry 871
constexpr uint32_t IO_CollapsingFloor_C_Key_trk_Messages = 0x080013E8u;  // entry 872, track 0
constexpr uint32_t IO_CollapsingFloor_C_Key_trk_Main = 0x080013E9u;      // entry 873, track 2
constexpr uint32_t IO_CollapsingFloor_C_Key_trk_Save = 0x320017A0u;      // entry 874
constexpr uint32_t IO_CollapsingFloor_C_Key_trk_Refresh = 0x32003475u;   // entry 875
constexpr uint32_t IO_CollapsingFloor_C_Key_trk_Save2 = 0x32034337u;     // entry 876, the same body
// The default particle sources.
constexpr uint32_t IO_CollapsingFloor_C_Obj_ShakeSource = 0x25000443u;
constexpr uint32_t IO_CollapsingFloor_C_Obj_FallSource = 0x0800148Bu;

constexpr int32_t IO_CollapsingFloor_C_Groups = 25;
constexpr int32_t IO_CollapsingFloor_C_Pieces = 10;

// Group states (the low 10 bits of a group's word).
constexpr int32_t IO_CollapsingFloor_C_Armed = 1;
constexpr int32_t IO_CollapsingFloor_C_Triggered = 2;
constexpr int32_t IO_CollapsingFloor_C_Shaking = 4;
constexpr int32_t IO_CollapsingFloor_C_FallStart = 8;
constexpr int32_t IO_CollapsingFloor_C_Falling = 16;
constexpr int32_t IO_CollapsingFloor_C_Landed = 32;
constexpr int32_t IO_CollapsingFloor_C_ToHide = 64;
constexpr int32_t IO_CollapsingFloor_C_Done = 128;
constexpr int32_t IO_CollapsingFloor_C_LoopBit = 0x2000;

// clang-format off
// Variables. A name ending in _Data is an array's element 0 (its dimension
// words lie before it); tables of pieces are [piece][group], the piece
// index varying fastest.
constexpr int32_t IO_CollapsingFloor_mi_Running = 0x000;
constexpr int32_t IO_CollapsingFloor_mi_Stopped = 0x004;
constexpr int32_t IO_CollapsingFloor_mi_GroupState_Data = 0x00C;   // i[25]
constexpr int32_t IO_CollapsingFloor_mf_GroupTime = 0x070;         // f[25]
constexpr int32_t IO_CollapsingFloor_mi_DropCollision = 0x0D8;
constexpr int32_t IO_CollapsingFloor_mv_PiecePos = 0x0DC;          // v[10][25]
constexpr int32_t IO_CollapsingFloor_mf_ShakeTime = 0xC9C;
constexpr int32_t IO_CollapsingFloor_mi_ShakeStartMode = 0xCA0;
constexpr int32_t IO_CollapsingFloor_mf_Drift = 0xCA8;             // f[10][25]
constexpr int32_t IO_CollapsingFloor_mi_PieceCount_Data = 0x109C;  // i[25]
constexpr int32_t IO_CollapsingFloor_mi_StartTriggered = 0x1100;
constexpr int32_t IO_CollapsingFloor_mi_ShakeFull = 0x1108;
constexpr int32_t IO_CollapsingFloor_mi_FallMode = 0x110C;
constexpr int32_t IO_CollapsingFloor_mv_GroupBox = 0x1110;         // v[2][25]
constexpr int32_t IO_CollapsingFloor_mi_LoopMode = 0x1370;
constexpr int32_t IO_CollapsingFloor_mo_Pieces = 0x1374;           // o[10][25]
constexpr int32_t IO_CollapsingFloor_mi_HideLanded = 0x1764;
constexpr int32_t IO_CollapsingFloor_mo_ShakeSource = 0x1768;
constexpr int32_t IO_CollapsingFloor_mi_MarkGrid = 0x176C;
constexpr int32_t IO_CollapsingFloor_mi_Still_Data = 0x1774;       // i[25]
constexpr int32_t IO_CollapsingFloor_mv_ShakeA = 0x17D8;
constexpr int32_t IO_CollapsingFloor_mi_FallSoundMode = 0x17E4;
constexpr int32_t IO_CollapsingFloor_mi_RayHeight = 0x17E8;
constexpr int32_t IO_CollapsingFloor_mf_FallFactor = 0x17EC;
constexpr int32_t IO_CollapsingFloor_mv_ShakeB = 0x17F0;
constexpr int32_t IO_CollapsingFloor_ms_Fall = 0x17FC;
constexpr int32_t IO_CollapsingFloor_ms_Loop = 0x1800;
constexpr int32_t IO_CollapsingFloor_mk_owner = 0x1804;
constexpr int32_t IO_CollapsingFloor_mi_RandomStart = 0x1808;
constexpr int32_t IO_CollapsingFloor_mv_ShakeC = 0x180C;
constexpr int32_t IO_CollapsingFloor_mo_FallSource = 0x1818;
constexpr int32_t IO_CollapsingFloor_mi_LandSoundMode = 0x181C;
constexpr int32_t IO_CollapsingFloor_mi_AppliedLoop_Data = 0x1824; // i[25]
constexpr int32_t IO_CollapsingFloor_mv_LandA = 0x1888;
constexpr int32_t IO_CollapsingFloor_mv_GridMin = 0x1894;
constexpr int32_t IO_CollapsingFloor_mv_DriftDir = 0x18A0;         // v[10][25]
constexpr int32_t IO_CollapsingFloor_mi_GroupCount = 0x2460;
constexpr int32_t IO_CollapsingFloor_mf_FallAccel = 0x2464;        // f[10][25]
constexpr int32_t IO_CollapsingFloor_mv_FallA = 0x2854;
constexpr int32_t IO_CollapsingFloor_mo_LandSource = 0x2860;
constexpr int32_t IO_CollapsingFloor_mv_LandB = 0x2864;
constexpr int32_t IO_CollapsingFloor_mv_GridMax = 0x2870;
constexpr int32_t IO_CollapsingFloor_ms_ShakeStart = 0x287C;
constexpr int32_t IO_CollapsingFloor_ms_ShakeEnd = 0x2880;
constexpr int32_t IO_CollapsingFloor_ms_Land = 0x2884;
constexpr int32_t IO_CollapsingFloor_mf_RayLength = 0x2888;
constexpr int32_t IO_CollapsingFloor_mv_Landing = 0x288C;          // v[10][25]
constexpr int32_t IO_CollapsingFloor_mv_LandNormal = 0x344C;       // v[10][25]
constexpr int32_t IO_CollapsingFloor_mv_FallB = 0x400C;
constexpr int32_t IO_CollapsingFloor_mv_LandC = 0x4018;
constexpr int32_t IO_CollapsingFloor_mi_CompanionToo = 0x4024;
constexpr int32_t IO_CollapsingFloor_mv_FallC = 0x4028;
constexpr int32_t IO_CollapsingFloor_mi_NoLandParticles = 0x4034;
constexpr uint32_t IO_CollapsingFloor_C_BufferSize = 0x4038;
// clang-format on

extern const AI_tdst_ModelLayout IO_CollapsingFloor_gst_Layout;

// Puts a shaking piece at its kept position raised by its tremble.
void IO_CollapsingFloor_fn_ShakePiece(OBJ_tdst_GameObject* floor, int32_t group, int32_t piece);
// Extended flag 8 of the group's pieces: set for 1, cleared for 0.
void IO_CollapsingFloor_fn_SetGroupFalling(OBJ_tdst_GameObject* floor, int32_t group, int32_t flag);
void IO_CollapsingFloor_fn_SaveGroups(OBJ_tdst_GameObject* floor);
void IO_CollapsingFloor_fn_RestoreGroups(OBJ_tdst_GameObject* floor);

int32_t IO_CollapsingFloor_trk_Init();
int32_t IO_CollapsingFloor_trk_Messages();
int32_t IO_CollapsingFloor_trk_Main();
int32_t IO_CollapsingFloor_trk_Save();
int32_t IO_CollapsingFloor_trk_Refresh();
