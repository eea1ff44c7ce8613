#pragma once
// The tilting turntable: a platform with four quarter positions that turns
// by quarter or half turns about the vertical, tilts about its own X axis to
// an angle set per quarter, levels itself, and while someone rides it keeps
// wobbling by small random angles that depend on where the rider stands.
// Driven only by messages 208-212. Procedures take the platform's object
// first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Function keys of the tracks (entries 854-859).
constexpr uint32_t IO_TiltPlatform_C_Key_trk_Tilt = 0x057CCA7Eu;
constexpr uint32_t IO_TiltPlatform_C_Key_trk_Level = 0x057CCA7Fu;
constexpr uint32_t IO_TiltPlatform_C_Key_trk_Init = 0x057CCA80u;
constexpr uint32_t IO_TiltPlatform_C_Key_trk_Turn = 0x057CCA81u;
constexpr uint32_t IO_TiltPlatform_C_Key_trk_Messages = 0x057CCA82u;
constexpr uint32_t IO_TiltPlatform_C_Key_trk_Wobble = 0x057CCA9Fu;

// clang-format off
constexpr int32_t IO_TiltPlatform_mf_NextWobble = 0x00;   // seconds until the next wobble target
constexpr int32_t IO_TiltPlatform_mv_TargetSight = 0x04;
constexpr int32_t IO_TiltPlatform_mf_WobbleChange = 0x10; // when the wobble target last changed
constexpr int32_t IO_TiltPlatform_mi_Quarter = 0x14;      // 0-3
constexpr int32_t IO_TiltPlatform_mf_RiderOffset = 0x18;
constexpr int32_t IO_TiltPlatform_mi_Against = 0x1C;      // 1: the rider faces against the sight
constexpr int32_t IO_TiltPlatform_mi_State = 0x20;
constexpr int32_t IO_TiltPlatform_mi_Sign = 0x24;
constexpr int32_t IO_TiltPlatform_mf_Tilts = 0x28;        // float[4], degrees (dimension word first)
constexpr int32_t IO_TiltPlatform_mf_WobbleTarget = 0x3C; // radians
constexpr int32_t IO_TiltPlatform_mv_TurnStart = 0x40;
constexpr uint32_t IO_TiltPlatform_C_BufferSize = 0x4C;
// clang-format on

// The states.
constexpr int32_t IO_TiltPlatform_C_SetUp = 0;
constexpr int32_t IO_TiltPlatform_C_Mounted = 1;
constexpr int32_t IO_TiltPlatform_C_Wobbling = 2;
constexpr int32_t IO_TiltPlatform_C_Turned = 3;
constexpr int32_t IO_TiltPlatform_C_Tilting = 4;

extern const AI_tdst_ModelLayout IO_TiltPlatform_gst_Layout;

// *out = the third component of the rider's offset in the platform's frame.
void IO_TiltPlatform_fn_fGetRiderOffset(OBJ_tdst_GameObject* platform, OBJ_tdst_GameObject* rider, float* out);
// The range the wobble targets are drawn from for a rider offset.
void IO_TiltPlatform_fn_WobbleRange(float rider_offset, float* low, float* high);
// *out = the angle between the platform's Z axis and the vertical.
void IO_TiltPlatform_fn_fGetTilt(OBJ_tdst_GameObject* platform, float* out);

int32_t IO_TiltPlatform_trk_Tilt();
int32_t IO_TiltPlatform_trk_Level();
int32_t IO_TiltPlatform_trk_Init();
int32_t IO_TiltPlatform_trk_Turn();
int32_t IO_TiltPlatform_trk_Messages();
int32_t IO_TiltPlatform_trk_Wobble();
