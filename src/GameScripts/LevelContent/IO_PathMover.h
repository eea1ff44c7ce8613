#pragma once
// The path mover: an interactive object (registry type 14) that travels by
// itself along a chain of waypoints from its network's root, following each
// waypoint's first link, on a run of quadratic curves (each from a
// waypoint, pulled towards the next, to the one after it), one unit of chord
// a second while its travel flag is set. When the chain ends it notifies its
// two end targets and stops for good. Nothing is kept across a reload.
// Procedures take the mover's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Function keys (entries 904-907).
constexpr uint32_t IO_PathMover_C_Key_trk_Reset = 0x320028EFu;
constexpr uint32_t IO_PathMover_C_Key_trk_Init = 0x320028F0u;
constexpr uint32_t IO_PathMover_C_Key_trk_Main = 0x320028F1u;  // track 0
constexpr uint32_t IO_PathMover_C_Key_trk_BoneAngles = 0x32002BDFu;
// Its interactive-object type in the registry.
constexpr int32_t IO_PathMover_C_RegistryType = 14;

// clang-format off
constexpr int32_t IO_PathMover_mo_Current = 0x00;     // start of the current curve
constexpr int32_t IO_PathMover_mo_Next = 0x10;        // its control point
constexpr int32_t IO_PathMover_mo_PrevStart = 0x14;
constexpr int32_t IO_PathMover_mv_P2 = 0x18;
constexpr int32_t IO_PathMover_mo_End = 0x24;
constexpr int32_t IO_PathMover_mv_P0 = 0x28;
constexpr int32_t IO_PathMover_mi_Ended = 0x34;
constexpr int32_t IO_PathMover_mo_PrevEnd = 0x38;
constexpr int32_t IO_PathMover_mv_PrevStart = 0x3C;
constexpr int32_t IO_PathMover_mv_PrevEnd = 0x48;
constexpr int32_t IO_PathMover_mv_P1 = 0x54;
constexpr int32_t IO_PathMover_mo_Bone2 = 0x60;
constexpr int32_t IO_PathMover_mo_Target0 = 0x68;
constexpr int32_t IO_PathMover_mo_Target1 = 0x6C;
constexpr int32_t IO_PathMover_mi_Notify104 = 0x70;
constexpr int32_t IO_PathMover_mi_Travel = 0x74;
constexpr int32_t IO_PathMover_mv_BoneVector = 0x78;
constexpr int32_t IO_PathMover_mi_Restart = 0x84;
constexpr int32_t IO_PathMover_mf_T = 0x88;
constexpr int32_t IO_PathMover_mk_owner = 0x8C;
constexpr int32_t IO_PathMover_mn_Network = 0x94;     // the network's engine address
constexpr int32_t IO_PathMover_mo_Bone1 = 0x98;
constexpr uint32_t IO_PathMover_C_BufferSize = 0x9C;
// clang-format on

// A push more than 30 degrees off the sight line moves nothing.
constexpr float IO_PathMover_C_SightCosine = 0.866025f;

extern const AI_tdst_ModelLayout IO_PathMover_gst_Layout;

// Moves the mover along its path by a push; *moved 1 when it moved or the
// push is null, 0 when it did not.
void IO_PathMover_fn_Advance(OBJ_tdst_GameObject* mover, int32_t* moved, const MATH_tdst_Vector& push);
// P0 + 2t (P1 - P0) + t^2 (P0 - 2 P1 + P2).
void IO_PathMover_fn_CurvePoint(OBJ_tdst_GameObject* mover, MATH_tdst_Vector* out, float t, const MATH_tdst_Vector& p0,
                                const MATH_tdst_Vector& p1, const MATH_tdst_Vector& p2);
void IO_PathMover_fn_NotifyEnd(OBJ_tdst_GameObject* mover);

int32_t IO_PathMover_trk_Reset();
int32_t IO_PathMover_trk_Init();
int32_t IO_PathMover_trk_Main();
int32_t IO_PathMover_trk_BoneAngles();
