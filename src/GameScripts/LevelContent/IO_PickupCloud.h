#pragma once
// The pickup cloud: a floating pickup the hero draws into himself. It bobs
// and pulses in the air and stands in the registry's type table (type 12),
// where the hero's model finds it. Modes: 0 holds 50 that the hero drains
// 30 at a time, 1 holds -1, 2 is a single pickup with a look of five copies
// that vanishes in 2.5 s when taken and is removed 2 s later (and stays
// taken across a reload, under its owner key), 3 holds 1. The procedures
// take the cloud first and act only on an object of this model (another
// object answers 0). Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Keys of the functions.
constexpr uint32_t IO_PickupCloud_C_Key_trk_Init = 0x320000D7u;       // load, show or hide, register
constexpr uint32_t IO_PickupCloud_C_Key_trk_FirstInit = 0x320000D8u;  // message box, taken time, copies
constexpr uint32_t IO_PickupCloud_C_Key_trk_Setup = 0x320000D9u;      // base, scales, mode
constexpr uint32_t IO_PickupCloud_C_Key_trk_Messages = 0x320000DAu;   // track 0
constexpr uint32_t IO_PickupCloud_C_Key_trk_Float = 0x3300012Cu;      // bobbing and pulsing
constexpr uint32_t IO_PickupCloud_C_Key_trk_RemovalTimer = 0x3300012Eu;  // track 2 after the vanishing
constexpr uint32_t IO_PickupCloud_C_Key_trk_Remove = 0x32001167u;     // also the event-6 callback
constexpr uint32_t IO_PickupCloud_C_Key_trk_Appear = 0x330007A0u;     // track 2
constexpr uint32_t IO_PickupCloud_C_Key_trk_Vanish = 0x24017AF8u;     // track 2
constexpr uint32_t IO_PickupCloud_C_Key_trk_Save = 0x3203FB35u;
// The camera manager, which selects the zone of the forward target.
constexpr uint32_t IO_PickupCloud_C_Obj_CameraManager = 0xB60024EDu;
// Templates of the five copies of the mode-2 look, in copy order.
constexpr uint32_t IO_PickupCloud_C_Obj_Copy0 = 0x2E00520Bu;
constexpr uint32_t IO_PickupCloud_C_Obj_Copy1 = 0x2E0069AFu;
constexpr uint32_t IO_PickupCloud_C_Obj_Copy2 = 0x2E0069AEu;
constexpr uint32_t IO_PickupCloud_C_Obj_Copy3 = 0x2E004BF6u;
constexpr uint32_t IO_PickupCloud_C_Obj_Copy4 = 0x24017B06u;

// clang-format off
// Variables.
constexpr int32_t IO_PickupCloud_mi_ActionItem = 0x00;   // layer 0..3 shown (modes other than 2)
constexpr int32_t IO_PickupCloud_mi_Claimed = 0x04;      // set by the hero's model when he first aims at it
constexpr int32_t IO_PickupCloud_mf_AppearTime = 0x08;
constexpr int32_t IO_PickupCloud_mi_Removed = 0x0C;      // set by message 111
constexpr int32_t IO_PickupCloud_mf_TakenTime = 0x10;    // 0: not taken
constexpr int32_t IO_PickupCloud_mf_Phase = 0x14;        // bobbing phase
constexpr int32_t IO_PickupCloud_mo_TellAtEnd = 0x18;    // told 2/223 when the vanishing ends
constexpr int32_t IO_PickupCloud_mf_Pulse = 0x1C;        // pulse progress 0..1
constexpr int32_t IO_PickupCloud_mf_ScaleTo = 0x20;      // the pulse runs from ScaleFrom to ScaleTo
constexpr int32_t IO_PickupCloud_mf_ScaleFrom = 0x24;
constexpr int32_t IO_PickupCloud_mo_Forward = 0x28;      // forward target of 206 and 207
constexpr int32_t IO_PickupCloud_mi_Mode = 0x30;         // 0..3
constexpr int32_t IO_PickupCloud_mi_Cleared = 0x34;      // cleared by the set-up of modes 2 and 3
constexpr int32_t IO_PickupCloud_mo_Copies = 0x3C;       // 5 words: the mode-2 copies
constexpr int32_t IO_PickupCloud_mf_HalfPeriod = 0x50;   // pulse half period (s)
constexpr int32_t IO_PickupCloud_mf_Amount = 0x54;
constexpr int32_t IO_PickupCloud_mf_BobDivisor = 0x58;   // larger: less bobbing
constexpr int32_t IO_PickupCloud_mk_owner = 0x5C;
constexpr int32_t IO_PickupCloud_mv_Base = 0x60;
constexpr int32_t IO_PickupCloud_mi_VanishSteps = 0x6C;  // bit 1, bit 2: the once-steps done
constexpr uint32_t IO_PickupCloud_C_BufferSize = 0x70;
constexpr int32_t IO_PickupCloud_C_CopyCount = 5;
// clang-format on

extern const AI_tdst_ModelLayout IO_PickupCloud_gst_Layout;

// For the hero's model: the mode as a float; the claimed word; the amount
// left; and a take: amount := max(amount - wanted, 0), *taken the drop.
void IO_PickupCloud_fn_fGetObjectState(OBJ_tdst_GameObject* cloud, float* state);
void IO_PickupCloud_fn_iGetClaimed(OBJ_tdst_GameObject* cloud, int32_t* claimed);
void IO_PickupCloud_fn_fGetAmount(OBJ_tdst_GameObject* cloud, float* amount);
void IO_PickupCloud_fn_fTakeAmount(OBJ_tdst_GameObject* cloud, float* taken, float wanted);
// The hero wakes a cloud he sets out to take: a cloud that has not been
// claimed yet is claimed now; a claimed one, or another object, is left alone.
void IO_PickupCloud_fn_Wake(OBJ_tdst_GameObject* cloud);

int32_t IO_PickupCloud_trk_Init();
int32_t IO_PickupCloud_trk_FirstInit();
int32_t IO_PickupCloud_trk_Setup();
int32_t IO_PickupCloud_trk_Messages();
int32_t IO_PickupCloud_trk_Float();
int32_t IO_PickupCloud_trk_RemovalTimer();
int32_t IO_PickupCloud_trk_Remove();
int32_t IO_PickupCloud_trk_Appear();
int32_t IO_PickupCloud_trk_Vanish();
int32_t IO_PickupCloud_trk_Save();
