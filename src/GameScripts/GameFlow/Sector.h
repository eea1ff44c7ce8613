#pragma once
// Trigger sectors (model key 0x080003F0): invisible volumes watched by the
// sector manager that do one configured thing when a main actor walks in
// (the enter action, track 4) and optionally another when the last one
// walks out (the leave action). By mode: send up to 25 configured messages
// (1, 10, 11), one message kind under a condition (4), a checkpoint save
// (5), an activation to the trigger object and the targets (6), or a text
// to the diagnostic hook (7). Checkpoint sectors store the checkpoint in the
// game state, have every object save its state and, after a reload, put the
// hero (and the companion) back at the checkpoint. A sector keeps its own
// state (active, registered, used up, fired) across a reload under its
// owner key as one integer. Procedures take the sector first; an object
// without the sector's variables is left alone. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t Sector_C_ModelKey = 0x080003F0u;

constexpr uint32_t Sector_C_Key_trk_Messages = 0x080003EBu;
constexpr uint32_t Sector_C_Key_trk_Enter = 0x080003F6u;
constexpr uint32_t Sector_C_Key_trk_Leave = 0x080003F7u;
constexpr uint32_t Sector_C_Key_trk_SyncRegistration = 0x6400782Bu;
constexpr uint32_t Sector_C_Key_trk_Create = 0x08002823u;
constexpr uint32_t Sector_C_Key_trk_Start = 0x08002824u;
constexpr uint32_t Sector_C_Key_trk_OnRemove = 0x32000F9Cu;
constexpr uint32_t Sector_C_Key_trk_Save = 0x32041F0Fu;

// Flag bits (+0x010) and the bits of the saved integer.
constexpr int32_t Sector_C_Flag_Fired = 0x8;
constexpr int32_t Sector_C_Flag_UsedUp = 0x2000;
constexpr int32_t Sector_C_Saved_Active = 0x4;
constexpr int32_t Sector_C_Saved_Registered = 0x1000;

// Modes (+0x0d0).
constexpr int32_t Sector_C_Mode_Messages = 1;
constexpr int32_t Sector_C_Mode_Conditional = 4;
constexpr int32_t Sector_C_Mode_Checkpoint = 5;
constexpr int32_t Sector_C_Mode_Activate = 6;
constexpr int32_t Sector_C_Mode_Text = 7;
constexpr int32_t Sector_C_Mode_On = 10;
constexpr int32_t Sector_C_Mode_Off = 11;

constexpr int32_t Sector_C_Targets = 25;
constexpr int32_t Sector_C_Sounds = 5;
// The trigger-object search looks at no more gathered objects than this.
constexpr int32_t Sector_C_Gathered = 5;

// clang-format off
constexpr int32_t Sector_mf_ActiveTime = 0x000;       // the enter action repeats while above 0
constexpr int32_t Sector_mi_Condition = 0x004;        // mode 4 condition value
constexpr int32_t Sector_mo_Trigger = 0x008;          // second object of the sent messages
constexpr int32_t Sector_mb_Registered = 0x00c;
constexpr int32_t Sector_mi_Flags = 0x010;
constexpr int32_t Sector_mk_Map = 0x014;              // world list the checkpoint belongs to
constexpr int32_t Sector_mi_Direction = 0x01c;        // mode 4: 1 the enter action sends, 0 the leave action
constexpr int32_t Sector_mb_FindTrigger = 0x020;
constexpr int32_t Sector_mo_CompanionSpot = 0x024;
constexpr int32_t Sector_mo_Equipment = 0x044;        // equipment source given to the hero
constexpr int32_t Sector_mi_Number = 0x048;           // told to the manager's listeners; -1 none
constexpr int32_t Sector_mb_Active = 0x04c;
constexpr int32_t Sector_mi_EnterKinds_Data = 0x058;  // int[25]
constexpr int32_t Sector_mo_HeroSpot = 0x0bc;         // the sector itself when empty
constexpr int32_t Sector_mb_DiscardRecords = 0x0c0;
constexpr int32_t Sector_mi_CheckpointValue = 0x0c4;  // 1-10, handed to the hero
constexpr int32_t Sector_mb_NoCompanionFight = 0x0cc;
constexpr int32_t Sector_mi_Mode = 0x0d0;
constexpr int32_t Sector_mf_Delays = 0x0d4;           // float[25], dimension word here
constexpr int32_t Sector_mf_Delays_Data = 0x0d8;
constexpr int32_t Sector_mi_ConditionMode = 0x13c;    // mode 4: 0 always, 1 while +0x004 is 0
constexpr int32_t Sector_mb_OneShot = 0x140;
constexpr int32_t Sector_mi_CheckpointId = 0x144;
constexpr int32_t Sector_mi_LeaveKinds_Data = 0x14c;  // int[25]
constexpr int32_t Sector_ms_Sounds = 0x1b0;           // sound event[5], dimension word here
constexpr int32_t Sector_ms_Sounds_Data = 0x1b4;
constexpr int32_t Sector_mk_Owner = 0x1c8;            // -1: nothing saved
constexpr int32_t Sector_mi_Excluded = 0x1cc;         // 1 the hero, 2 the companion, 3 both
constexpr int32_t Sector_mb_StartPoint = 0x1d0;
constexpr int32_t Sector_mi_Equipment2 = 0x1d4;
constexpr int32_t Sector_mb_FireAtStart = 0x1d8;
constexpr int32_t Sector_mb_LastRegistration = 0x1e0;
constexpr int32_t Sector_mb_LeaveEnabled = 0x1e4;
constexpr int32_t Sector_mk_HeroWorld = 0x1e8;        // -1: the sector's world
constexpr int32_t Sector_mi_SoundKinds_Data = 0x1f0;  // int[5]
constexpr int32_t Sector_mi_RestoreValue = 0x204;     // copied into the game state at a restore
constexpr int32_t Sector_mo_Targets_Data = 0x20c;     // object[25]
constexpr uint32_t Sector_C_BufferSize = 0x270;
// clang-format on

extern const AI_tdst_ModelLayout Sector_gst_Layout;

int32_t Sector_trk_Messages();
int32_t Sector_trk_Enter();
int32_t Sector_trk_Leave();
int32_t Sector_trk_SyncRegistration();
int32_t Sector_trk_Create();
int32_t Sector_trk_Start();
int32_t Sector_trk_OnRemove();
int32_t Sector_trk_Save();

// Stores 4 (active) | 0x1000 (registered) | the used-up and fired flags
// under the owner key; nothing with the key -1.
void Sector_fn_SaveState(OBJ_tdst_GameObject* sector);
// Reads that integer back (registering again when it says so).
void Sector_fn_RestoreState(OBJ_tdst_GameObject* sector);
void Sector_fn_iGetNumber(OBJ_tdst_GameObject* sector, int32_t* out);
void Sector_fn_bIsActive(OBJ_tdst_GameObject* sector, int32_t* out);
// 1, 2 or 3 when the excluded word holds that value, else 0.
void Sector_fn_iGetExcludedActors(OBJ_tdst_GameObject* sector, int32_t* out);
// Clears the used-up and fired flags and runs the enter action at once.
void Sector_fn_Fire(OBJ_tdst_GameObject* sector);
// The first object in the volume whose zone 2 carries a user word other
// than 4 and 8; null none.
void Sector_fn_oFindTriggerObject(OBJ_tdst_GameObject* sector, OBJ_tdst_GameObject** out);
// The checkpoint restore at start-up of a checkpoint sector.
void Sector_fn_RestoreAtCheckpoint(OBJ_tdst_GameObject* sector);
