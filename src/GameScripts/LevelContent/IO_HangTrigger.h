#pragma once
// The hang trigger: a bar or handle that fires once when the hero or the
// companion hangs from it (becomes its child), or when message 119 forces
// it: a sound, maybe the rewind lock and the hero's pad input cut, up to
// four of its own event tracks and up to ten targets told to switch, each
// after its delay. A reset message plays its reset tracks, switches the
// targets of kind 2 back and lets it fire again. Its state is kept under its
// owner key. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Keys of the functions.
constexpr uint32_t IO_HangTrigger_C_Key_trk_Messages = 0x080015A8u;  // track 0
constexpr uint32_t IO_HangTrigger_C_Key_trk_Init = 0x080015A9u;      // becomes the main track
constexpr uint32_t IO_HangTrigger_C_Key_trk_Main = 0x080015AAu;
constexpr uint32_t IO_HangTrigger_C_Key_trk_Remove = 0x3200115Cu;
constexpr uint32_t IO_HangTrigger_C_Sound_Fire = 0xF0060094u;
constexpr int32_t IO_HangTrigger_C_RegistryType = 11;

// clang-format off
// Variables. The lists are arrays: the offset is the dimension word's, the
// elements follow at _Data.
constexpr int32_t IO_HangTrigger_mi_Resetting = 0x00;
constexpr int32_t IO_HangTrigger_mi_Forced = 0x04;
constexpr int32_t IO_HangTrigger_mi_ResetAsked = 0x08;
constexpr int32_t IO_HangTrigger_mo_Second = 0x0C;       // second object of the target messages
constexpr int32_t IO_HangTrigger_mi_Fired = 0x10;
constexpr int32_t IO_HangTrigger_mi_Acts = 0x14;         // firing plays the tracks and sends
constexpr int32_t IO_HangTrigger_mi_Kept = 0x18;         // kept with the state
constexpr int32_t IO_HangTrigger_mi_State = 0x1C;        // 0 waiting ... 6 reset messages
constexpr int32_t IO_HangTrigger_mo_Targets = 0x28;
constexpr int32_t IO_HangTrigger_mo_Targets_Data = 0x2C;
constexpr int32_t IO_HangTrigger_mi_Event = 0x54;        // also the registry id
constexpr int32_t IO_HangTrigger_mi_ResetTracks = 0x64;  // numbered from 1, 0 none
constexpr int32_t IO_HangTrigger_mi_ResetTracks_Data = 0x68;
constexpr int32_t IO_HangTrigger_mi_Kinds = 0x78;        // 0 on, 1 off, 2 on now and off at reset
constexpr int32_t IO_HangTrigger_mi_Kinds_Data = 0x7C;
constexpr int32_t IO_HangTrigger_mk_owner = 0xAC;
constexpr int32_t IO_HangTrigger_mf_Delays = 0xB0;
constexpr int32_t IO_HangTrigger_mf_Delays_Data = 0xB4;
constexpr int32_t IO_HangTrigger_mi_RewindLock = 0xDC;
constexpr int32_t IO_HangTrigger_mi_PadOff = 0xE0;
constexpr int32_t IO_HangTrigger_mi_FireTracks = 0xE8;   // numbered from 1, 0 none
constexpr int32_t IO_HangTrigger_mi_FireTracks_Data = 0xEC;
constexpr uint32_t IO_HangTrigger_C_BufferSize = 0xFC;
constexpr int32_t IO_HangTrigger_C_Targets = 10;
constexpr int32_t IO_HangTrigger_C_Tracks = 4;
// clang-format on

extern const AI_tdst_ModelLayout IO_HangTrigger_gst_Layout;

void IO_HangTrigger_fn_SaveState(OBJ_tdst_GameObject* trigger);
void IO_HangTrigger_fn_RestoreState(OBJ_tdst_GameObject* trigger);

int32_t IO_HangTrigger_trk_Messages();
int32_t IO_HangTrigger_trk_Init();
int32_t IO_HangTrigger_trk_Main();
int32_t IO_HangTrigger_trk_Remove();
