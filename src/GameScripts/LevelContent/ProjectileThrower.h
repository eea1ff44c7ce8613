#pragma once
// The projectile thrower and the lever relay. The thrower keeps a pool of at
// most five copies of a template and, while it runs, launches one copy per
// interval from a point near its target actor (the hero by default), aimed
// at a randomly offset point beside him, and takes back the copies that have
// come to rest; the flight itself belongs to the projectiles' own model. The
// relay turns the movement messages of two levers into on and off messages
// for two targets. Objects given as 1 or 2 stand for the main actors. Main
// thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Function keys (entries 919-925).
constexpr uint32_t ProjectileThrower_C_Key_trk_Messages = 0x32002BC2u;  // track 0
constexpr uint32_t ProjectileThrower_C_Key_EnableMessages = 0x32002BC5u;  // the shared body
constexpr uint32_t ProjectileThrower_C_Key_trk_Init = 0x32002BC6u;
constexpr uint32_t ProjectileThrower_C_Key_trk_Remove = 0x32002BC7u;
constexpr uint32_t ProjectileThrower_C_Key_trk_Main = 0x32002BCBu;      // track 2 while running
constexpr uint32_t LeverRelay_C_Key_trk_Messages = 0x700003D7u;
constexpr uint32_t LeverRelay_C_Key_EnableMessages = 0x700003DAu;       // the shared body

// clang-format off
constexpr int32_t ProjectileThrower_mo_Pool = 0x04;        // 5 objects, element 0
constexpr int32_t ProjectileThrower_mi_Created = 0x18;
constexpr int32_t ProjectileThrower_mi_Running = 0x1C;
constexpr int32_t ProjectileThrower_mf_LastLaunch = 0x20;
constexpr int32_t ProjectileThrower_mi_StopRequest = 0x24;
constexpr int32_t ProjectileThrower_mo_Flying = 0x2C;      // 5 objects, element 0
constexpr int32_t ProjectileThrower_mi_FinalStop = 0x40;
constexpr int32_t ProjectileThrower_mf_Rate = 0x44;        // launches a second
constexpr int32_t ProjectileThrower_mo_Origin = 0x48;
constexpr int32_t ProjectileThrower_mi_StartAtOnce = 0x4C;
constexpr int32_t ProjectileThrower_mo_Target = 0x50;
constexpr int32_t ProjectileThrower_mf_Distance = 0x54;
constexpr int32_t ProjectileThrower_mo_Template = 0x58;
constexpr int32_t ProjectileThrower_mf_LaunchX = 0x6C;
constexpr int32_t ProjectileThrower_mf_AimScale = 0x70;
constexpr int32_t ProjectileThrower_mf_LaunchY = 0x74;
constexpr uint32_t ProjectileThrower_C_BufferSize = 0x78;
constexpr int32_t ProjectileThrower_C_Copies = 5;

constexpr int32_t LeverRelay_mo_Target0 = 0x04;
constexpr int32_t LeverRelay_mo_Target1 = 0x08;
constexpr int32_t LeverRelay_mo_Source0 = 0x10;
constexpr int32_t LeverRelay_mo_Source1 = 0x14;
constexpr uint32_t LeverRelay_C_BufferSize = 0x18;
// clang-format on

// The launch message a copy gets: type 2, id 502, parameter 3.
constexpr int32_t ProjectileThrower_C_LaunchId = 502;

extern const AI_tdst_ModelLayout ProjectileThrower_gst_Layout;
extern const AI_tdst_ModelLayout LeverRelay_gst_Layout;

// Sends the copy the launch message: values 10.0 and 4.5, the first vector
// (+0x6c, +0x74, 0), the aim point, the thrower as sender.
void ProjectileThrower_fn_SendLaunch(OBJ_tdst_GameObject* thrower, OBJ_tdst_GameObject* copy,
                                     const MATH_tdst_Vector& aim);

int32_t ProjectileThrower_trk_Messages();
int32_t ProjectileThrower_trk_Init();
int32_t ProjectileThrower_trk_Remove();
int32_t ProjectileThrower_trk_Main();
int32_t LeverRelay_trk_Messages();
