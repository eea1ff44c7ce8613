#pragma once
// The trapeze bar: a switch the hero or the companion hangs from (the actor
// becomes the bar's child). Each take pulls the bar down, advances it to its
// next stage, sends that stage's messages to up to ten targets and tells the
// registry's listeners; the bar stays down until a release message brings it
// up. After the last stage it is finished and keeps that under its owner key.
// Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Keys of the functions.
constexpr uint32_t IO_TrapezeTrigger_C_Key_trk_Init = 0x3200256Du;  // track 0 at start
constexpr uint32_t IO_TrapezeTrigger_C_Key_trk_Remove = 0x3200256Eu;
constexpr uint32_t IO_TrapezeTrigger_C_Key_trk_Main = 0x3200256Fu;      // track 2
constexpr uint32_t IO_TrapezeTrigger_C_Key_trk_Messages = 0x32002570u;  // track 0
constexpr uint32_t IO_TrapezeTrigger_C_Sound_Take = 0xF0060094u;
// Its kind in the registry's type table.
constexpr int32_t IO_TrapezeTrigger_C_RegistryType = 11;

// clang-format off
// Variables. The stage tables are two-dimension arrays (slot, stage): the
// offset is the header's, the elements follow at _Data.
constexpr int32_t IO_TrapezeTrigger_mi_Released = 0x00;
constexpr int32_t IO_TrapezeTrigger_mi_Second = 0x04;       // second object of the stage messages
constexpr int32_t IO_TrapezeTrigger_mi_Finished = 0x08;
constexpr int32_t IO_TrapezeTrigger_mi_State = 0x0C;        // 0 armed ... 6 up again
constexpr int32_t IO_TrapezeTrigger_mf_MoveStart = 0x10;
constexpr int32_t IO_TrapezeTrigger_mi_Stage = 0x14;
constexpr int32_t IO_TrapezeTrigger_mi_Silent = 0x18;       // this take has no stage to play
constexpr int32_t IO_TrapezeTrigger_mo_Targets = 0x1C;
constexpr int32_t IO_TrapezeTrigger_mo_Targets_Data = 0x24;
constexpr int32_t IO_TrapezeTrigger_mi_Events = 0x170;
constexpr int32_t IO_TrapezeTrigger_mi_Events_Data = 0x174;  // element 0 is also the registry id
constexpr int32_t IO_TrapezeTrigger_mi_StartDown = 0x18C;
constexpr int32_t IO_TrapezeTrigger_mv_Down = 0x190;
constexpr int32_t IO_TrapezeTrigger_mi_Kinds = 0x19C;
constexpr int32_t IO_TrapezeTrigger_mi_Kinds_Data = 0x1A4;
constexpr int32_t IO_TrapezeTrigger_mk_owner = 0x278;
constexpr int32_t IO_TrapezeTrigger_mf_Delays = 0x27C;
constexpr int32_t IO_TrapezeTrigger_mf_Delays_Data = 0x284;
constexpr int32_t IO_TrapezeTrigger_mv_Home = 0x34C;
constexpr int32_t IO_TrapezeTrigger_mi_RewindLock = 0x358;
constexpr int32_t IO_TrapezeTrigger_mi_PadOff = 0x35C;
constexpr int32_t IO_TrapezeTrigger_mf_Drop = 0x360;
constexpr int32_t IO_TrapezeTrigger_mi_LastStage = 0x364;
constexpr uint32_t IO_TrapezeTrigger_C_BufferSize = 0x368;
constexpr int32_t IO_TrapezeTrigger_C_Slots = 10;
constexpr int32_t IO_TrapezeTrigger_C_Stages = 5;
// clang-format on

extern const AI_tdst_ModelLayout IO_TrapezeTrigger_gst_Layout;

int32_t IO_TrapezeTrigger_trk_Init();
int32_t IO_TrapezeTrigger_trk_Remove();
int32_t IO_TrapezeTrigger_trk_Main();
int32_t IO_TrapezeTrigger_trk_Messages();
