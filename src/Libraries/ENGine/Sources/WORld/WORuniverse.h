#pragma once
// The universe, world lists and the merged world. The universe is the global
// script instance, loaded from the key in word 10 of the archive header; its
// scripts choose the world lists. A world list (.wol) names the worlds (.wow)
// of one stretch of the game and may name further lists. The worlds of the
// loaded lists are merged into one full world, the "SuperWorld", which the
// engine updates and displays; changing lists removes the worlds the new list
// no longer names, loads and merges the new ones and keeps the rest.
//
// The first list, and every list without dynamic loading, is loaded here on
// the main thread; later lists go through the loader thread (cLoader.h).
// Everything here runs on the main thread unless a function says otherwise.

#include <cstdint>
#include <vector>

#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABkey.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

struct WOR_tdst_World;
struct OBJ_tdst_GameObject;

// Entry types of a .wol file (two little-endian words: key, type).
constexpr uint32_t WOR_C_TypeWol = 0x6C6F772Eu;  // ".wol"
constexpr uint32_t WOR_C_TypeWow = 0x776F772Eu;  // ".wow"
constexpr uint32_t WOR_C_WolEntrySize = 8;
constexpr uint32_t WOR_C_WorldTableSize = 4;
constexpr uint32_t WOR_C_SuperWorldObjects = 4000;
constexpr uint32_t WOR_C_LoadedKeysRoom = 30;
// World-table entry flag: the world is updated every frame.
constexpr uint32_t WOR_C_WorldTableActive = 0x1;

// A list of the world-list index: its worlds, the last being the main world.
struct WOR_tdst_ListIndexRecord {
    uint32_t ul_NbWorlds;
    BIG_KEY* pul_Keys;
};

extern TAB_tdst_PFTable WOR_gst_WorldTable;
extern WOR_tdst_World* WOR_gpst_SuperWorld;
extern int32_t WOR_gi_SuperWorldCounter;
// Keys of the worlds merged by the main-thread list loads, sorted after each.
extern std::vector<BIG_KEY>* WOR_gpst_LoadedWorldKeys;
extern BIG_KEY WOR_gul_MainWorldKey;
// List key -> engine address of a WOR_tdst_ListIndexRecord.
extern TAB_tdst_KeyArray WOR_gst_WorldListIndex;
extern uint32_t WOR_gb_FirstList;
extern uint32_t WOR_gb_ResetScripts;
extern BIG_KEY WOR_gul_ListBankSetKey;
// Moved on by every world load and restart; compiled script code rebuilds
// its cached key references when it changes.
extern uint32_t WOR_gul_LoadCounter;
// A world list was loaded or switched; the next engine update runs the
// post-load script events.
extern uint32_t WOR_gb_ListChanged;
// Main actor 1 (the player character) and main actor 2 (the companion).
extern OBJ_tdst_GameObject* AI_gpst_MainActors[2];

// Module start and close (engine start and close).
void WOR_InitModule();
void WOR_CloseModule();

void WOR_LoadUniverse(BIG_KEY key);
void WOR_CloseUniverse();

WOR_tdst_World* WOR_CreateSuperWorld();
void WOR_SetSuperWorld(WOR_tdst_World* world);
WOR_tdst_World* WOR_GetSuperWorld();

// Adds the keys of every world of a list, and of the lists it names, to the
// set; returns the list's main world, 0 for a list the archive lacks. A list
// that names a list being expanded (a cycle) is refused with an error and
// not expanded again. Either thread (the loader thread expands too).
BIG_KEY WOR_ExpandWorldList(BIG_KEY list_key, WOR_tdst_KeySet* set);
// The main-thread list load (the first list, or every list without dynamic
// loading); later lists go to WOR_RequestWorldList. Returns the SuperWorld.
WOR_tdst_World* WOR_LoadWorldList(BIG_KEY list_key, int stream_open);
// What scripts and sector tracking call to change lists: the loaded main
// world, or null.
WOR_tdst_World* WOR_RequestWorldList(BIG_KEY list_key);

// Either thread (the loader merges and removes too).
void MergeWorld(WOR_tdst_World* super_world, WOR_tdst_World* world);
// The SuperWorld takes a world's matrix, background colour and fade
// threshold: each merge gives the merged world's, and a finished list load
// its main world's.
void WOR_TakeWorldLook(WOR_tdst_World* super_world, const WOR_tdst_World* world);
void WOR_RemoveWorld(WOR_tdst_World* super_world, WOR_tdst_World* world);
void WOR_PrepareWorld(WOR_tdst_World* world);

// Frees the loaded keys, stops and frees the loader, destroys the SuperWorld.
void WOR_CloseDynamicLoading();

// Reads the world-list index (key 0x0D0A899F) at the archive's open.
void WOR_LoadWorldListIndex();
void WOR_FreeWorldListIndex();
// The list's record, or null when the index does not hold it.
const WOR_tdst_ListIndexRecord* WOR_FindListInIndex(BIG_KEY list_key);

// Loads a world as a world of its own, prepares it and adds it to the world
// table (not active) unless it is there.
WOR_tdst_World* WOR_ActivateWorld(BIG_KEY world_key, int reinit);
int32_t WOR_GetWorldTableIndex(WOR_tdst_World* world);
// The first active world at or after the index, null when none.
WOR_tdst_World* WOR_GetNextActiveWorld(int32_t index);

// The world loaded for a key (its address in the loader tables), or null.
// Either thread.
WOR_tdst_World* WOR_pst_GetLoadedWorld(BIG_KEY world_key);
