#pragma once
// World reset and restart: a running game is put back into the state it had
// right after loading, without reloading anything. Objects made at run time
// by duplication (identity flag 0x20000) are removed instead of reset.
//
// Reason codes of world and object resets: 13 keeps the object's matrices
// and graphic state; 15 is the restart of the whole game; 20 resets only the
// objects that cannot be activated (status 0x4000000); any other value is a
// full reset. Main thread; no yield points.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

constexpr uint32_t WOR_C_Reset_KeepMatrices = 13;
constexpr uint32_t WOR_C_Reset_Restart = 15;
constexpr uint32_t WOR_C_Reset_Partial = 20;

// 1 while WOR_ReinitWorld runs (effects of the palette modifier then keep
// the objects they made).
extern uint32_t WOR_gb_ReinitInProgress;
// The object OBJ_Reinit is putting back, null outside it.
extern OBJ_tdst_GameObject* OBJ_gpst_ReinitObject;

// Restarts the running game: every world of the world table with reason 15.
void ENG_ReinitAllWorlds();
// Puts one world and its objects back; nothing for a null world.
void WOR_ReinitWorld(WOR_tdst_World* world, uint32_t reason);
// Puts one object back into its initial state in WOR_gpst_CurrentWorld.
void OBJ_ResetInWorld(OBJ_tdst_GameObject* o, uint32_t reason);
// Puts an object back to its initial matrices and graphic state, its
// fathers first (from the root of its chain down).
void OBJ_Reinit(OBJ_tdst_GameObject* o);
// Removes and frees every generated object of the world.
void WOR_RemoveGeneratedObjects(WOR_tdst_World* world);
