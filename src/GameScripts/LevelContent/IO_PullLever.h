#pragma once
// The pull lever: a handle the hero takes hold of and drags away from home.
// Held, it follows him (he is its father) and the model measures how far it
// is from home; at the full distance it fires, switching its targets on and
// telling the objects it drives. Let go, it slides home at its speed,
// reporting its pull ratio to the driven objects every frame while fired,
// and at home it switches its targets off. A lever may lock at full pull
// instead. It registers in the object registry as type 9 and keeps its
// state under its owner key. Procedures take the lever's object first.
// Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Keys of the functions.
constexpr uint32_t IO_PullLever_C_Key_trk_Messages = 0x08001410u;  // track 0
constexpr uint32_t IO_PullLever_C_Key_trk_Motion = 0x08001412u;    // track 2
constexpr uint32_t IO_PullLever_C_Key_trk_Remove = 0x32001169u;    // event 6
constexpr uint32_t IO_PullLever_C_Key_trk_InitVars = 0x3201685Cu;
constexpr uint32_t IO_PullLever_C_Key_trk_Init = 0x3201685Du;

// clang-format off
// Variables. The lists are words in a row (element i at the offset + 4 i).
constexpr int32_t IO_PullLever_mf_ReturnSpeed = 0x00;
constexpr int32_t IO_PullLever_mi_ReturnEnabled = 0x04;
constexpr int32_t IO_PullLever_mi_Active = 0x08;
constexpr int32_t IO_PullLever_mv_Cleared0 = 0x0C;
constexpr int32_t IO_PullLever_mi_SwitchedOff = 0x18;
constexpr int32_t IO_PullLever_mf_PreviousRatio = 0x1C;
constexpr int32_t IO_PullLever_mi_Fired = 0x20;
constexpr int32_t IO_PullLever_mv_Cleared1 = 0x24;
constexpr int32_t IO_PullLever_mi_State = 0x30;        // 0 idle, 7 locked at full pull, 8 home after firing
constexpr int32_t IO_PullLever_mi_Six = 0x34;
constexpr int32_t IO_PullLever_mf_ReturnDelayStart = 0x38;
constexpr int32_t IO_PullLever_mf_LastHeld = 0x3C;
constexpr int32_t IO_PullLever_mo_Grabber = 0x40;
constexpr int32_t IO_PullLever_mi_Actions = 0x48;      // 6 words
constexpr int32_t IO_PullLever_mi_NoLock = 0x60;
constexpr int32_t IO_PullLever_ms_RatioLoop = 0x64;    // 5 words
constexpr int32_t IO_PullLever_mo_Targets = 0x80;      // 25 words
constexpr int32_t IO_PullLever_mi_EventNumber = 0xE8;  // also the registry id
constexpr int32_t IO_PullLever_mi_LoopFamily = 0xF0;   // 5 words
constexpr int32_t IO_PullLever_mi_RestrictActions = 0x104;
constexpr int32_t IO_PullLever_ms_StartMove = 0x10C;
constexpr int32_t IO_PullLever_mi_RestartDelay = 0x110;
constexpr int32_t IO_PullLever_mf_ReturnDelay = 0x114;
constexpr int32_t IO_PullLever_ms_StopAtFull = 0x118;
constexpr int32_t IO_PullLever_mi_GrabValue = 0x11C;
constexpr int32_t IO_PullLever_mk_owner = 0x12C;
constexpr int32_t IO_PullLever_mf_FullDistance = 0x130;
constexpr int32_t IO_PullLever_mi_FullFamily = 0x138;  // 5 words
constexpr int32_t IO_PullLever_mo_Driven = 0x150;      // 5 words
constexpr int32_t IO_PullLever_ms_LeverLoop = 0x164;
constexpr int32_t IO_PullLever_ms_HomeSound = 0x168;   // 5 words
constexpr int32_t IO_PullLever_mf_ReturnDuration = 0x180;
constexpr int32_t IO_PullLever_mv_Home = 0x184;
constexpr int32_t IO_PullLever_mi_HomeFamily = 0x194;  // 5 words
constexpr int32_t IO_PullLever_mi_LoopHandles = 0x1AC; // 5 words, -2 none
constexpr int32_t IO_PullLever_mi_LeverLoopHandle = 0x1C0;
constexpr int32_t IO_PullLever_mf_FullRatio = 0x1C8;
constexpr int32_t IO_PullLever_ms_FullSound = 0x1CC;   // 5 words
constexpr uint32_t IO_PullLever_C_BufferSize = 0x1E0;
constexpr int32_t IO_PullLever_C_TargetCount = 25;
constexpr int32_t IO_PullLever_C_DrivenCount = 5;
// clang-format on

extern const AI_tdst_ModelLayout IO_PullLever_gst_Layout;

// *out the value handed to the hero's model when he grabs the lever.
void IO_PullLever_fn_iGetGrabValue(OBJ_tdst_GameObject* lever, int32_t* out);
// *out the action the hero may play: the fallback once the lever has been
// pulled fully or is home after firing, else the wanted one when allowed.
void IO_PullLever_fn_iFilterAction(OBJ_tdst_GameObject* lever, int32_t* out, int32_t wanted, int32_t fallback);
void IO_PullLever_fn_SaveState(OBJ_tdst_GameObject* lever);
void IO_PullLever_fn_RestoreState(OBJ_tdst_GameObject* lever);

int32_t IO_PullLever_trk_Messages();
int32_t IO_PullLever_trk_Motion();
int32_t IO_PullLever_trk_Remove();
int32_t IO_PullLever_trk_InitVars();
int32_t IO_PullLever_trk_Init();
