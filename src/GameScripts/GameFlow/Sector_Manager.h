#pragma once
// The sector manager (one level object, key 0x080003E2): every frame it
// decides which watched sectors a registered main actor stands in, sends a
// sector 110 when the first actor enters and 111 when the last one leaves,
// and tells up to three listeners the sector's number (350 entered, 351
// left). It also keeps the save lock through which checkpoint sectors take
// turns. Every object slot holds the object's 32-bit engine word. The lists
// are bounded by 75 zones, 5 actors and 3 listeners whatever the counts
// say. Procedures take the manager first; an object without the manager's
// variables is left alone. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t Sector_Manager_C_ObjectKey = 0x080003E2u;

constexpr uint32_t Sector_Manager_C_Key_trk_IgnoreMessages = 0x080003CDu;
constexpr uint32_t Sector_Manager_C_Key_trk_Start = 0x080003D0u;
constexpr uint32_t Sector_Manager_C_Key_trk_WatchZones = 0x080003D1u;
constexpr uint32_t Sector_Manager_C_Key_trk_Init = 0x08002827u;
constexpr uint32_t Sector_Manager_C_Key_trk_InitTracks = 0x08002828u;
constexpr uint32_t Sector_Manager_C_Key_trk_OnRemove = 0x32002F98u;

constexpr int32_t Sector_Manager_C_Zones = 75;
constexpr int32_t Sector_Manager_C_Actors = 5;
constexpr int32_t Sector_Manager_C_Listeners = 3;

// Listener ids: a sector entered, a sector left.
constexpr int32_t Sector_Manager_C_IdEntered = 350;
constexpr int32_t Sector_Manager_C_IdLeft = 351;

// clang-format off
// Variables; an array's elements start at its _Data offset, its dimension
// word just before them.
constexpr int32_t Sector_Manager_mi_ZoneStates_Data = 0x004;   // int[75]: 1 while an actor is inside
constexpr int32_t Sector_Manager_mi_SaveLock = 0x130;           // 0 free, 1 saving, 2 waiting for the hero
constexpr int32_t Sector_Manager_mb_Enabled = 0x138;            // level data: the watch runs only when set
constexpr int32_t Sector_Manager_mi_ActorCount = 0x13c;
constexpr int32_t Sector_Manager_mi_ZoneCount = 0x140;
constexpr int32_t Sector_Manager_mo_Zones_Data = 0x148;        // object[75], packed
constexpr int32_t Sector_Manager_mo_Actors_Data = 0x278;       // object[5]
constexpr int32_t Sector_Manager_mi_SaveLockCopy = 0x28c;
constexpr int32_t Sector_Manager_mo_Listeners_Data = 0x298;    // object[3]
constexpr uint32_t Sector_Manager_C_BufferSize = 0x2a4;
// clang-format on

extern const AI_tdst_ModelLayout Sector_Manager_gst_Layout;

// Track 0: drops every message.
int32_t Sector_Manager_trk_IgnoreMessages();
// Runs the watch when enabled, else ends its track.
int32_t Sector_Manager_trk_Start();
// The per-frame watch of the zones.
int32_t Sector_Manager_trk_WatchZones();
// Start-up: message box, script order 0, lists cleared (counts kept), the
// game state told that a manager exists.
int32_t Sector_Manager_trk_Init();
// Track 0 and the removal callback.
int32_t Sector_Manager_trk_InitTracks();
// Removal: the game state hears that no manager exists.
int32_t Sector_Manager_trk_OnRemove();

// Actors (the main actors' objects): into the first empty of the five
// slots unless listed or full; out of the list with the last counted entry
// moved into the hole.
void Sector_Manager_fn_AddObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);
void Sector_Manager_fn_RemoveObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);
// Zones (sectors): appended with state 0 unless listed or full; removed with
// the last entry and its state moved into the hole. An unlisted zone changes
// nothing.
void Sector_Manager_fn_AddZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone);
void Sector_Manager_fn_RemoveZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone);
void Sector_Manager_fn_AddListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);
void Sector_Manager_fn_RemoveListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);
// Type 2 with the id and the zone's sector number to every listener, unless
// the number is -1.
void Sector_Manager_fn_NotifyListeners(OBJ_tdst_GameObject* manager, int32_t zone_index, int32_t id);
void Sector_Manager_fn_iGetSaveLock(OBJ_tdst_GameObject* manager, int32_t* out);
void Sector_Manager_fn_iGetSaveLockCopy(OBJ_tdst_GameObject* manager, int32_t* out);
// Writes both lock values.
void Sector_Manager_fn_SetSaveLock(OBJ_tdst_GameObject* manager, int32_t value);
