#pragma once
// Interim stand-ins for engine-core neighbours of the world and object code
// that other issues build: the loader thread's yield points and flags, world
// reset, waypoint networks, sector tracking and text lists.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct NET_tdst_Links;

// ------------------------------------------------ loader thread
bool cLoader_Exists();
// Yield points: cLoader_Yield in Interim/Hooks.h.
// Both removal-yield flags of the loader ("this load" and "allowed now").
bool cLoader_RemovalYieldsAllowed();
// Stores a new "allowed now" removal-yield flag and returns the old one.
uint32_t cLoader_SwapRemovalYieldsNow(uint32_t value);

// ------------------------------------------------ world reset
// Puts an object back to its initial matrices and graphic state, its father
// first.
void OBJ_Reinit(OBJ_tdst_GameObject* o);

// ------------------------------------------------ waypoint networks
NET_tdst_Links* NET_CreateLinkRecord();
void NET_FreeLinkRecord(NET_tdst_Links* links);
void NET_FreeNetworkList(void** networks);
void* NET_ul_CallbackLoadWaypointLinks(uint32_t locator);
void* NET_ul_CallbackLoadNetworkList(uint32_t locator);

// ------------------------------------------------ universe and world lists
struct WOR_tdst_World;
WOR_tdst_World* WOR_GetSuperWorld();
// The set-up common to every freshly loaded or merged world.
void WOR_PrepareWorld(WOR_tdst_World* world);

// ------------------------------------------------ sectors and texts
// Forgets the sector that the main actor is tracked in.
void WOR_ForgetCurrentSector();
extern uint32_t TEXT_gul_CurrentListKey;
