#pragma once
// Sector tracking. A level is cut into sectors at portals: game objects with
// a bounding volume placed in a doorway, registered by the scripts in their
// world with the world list needed beyond the portal, the world the player
// enters there and the objects to tell. Each frame the player (main actor 1)
// is tracked: within a portal's sphere the loader thread starts loading that
// list; through the portal the engine switches to it. The same step gives the
// loader thread its turn of the frame. Main thread.

#include <cstdint>

#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

struct OBJ_tdst_GameObject;

// The sector whose sphere the player is in without having passed it.
extern WOR_tdst_Sector* WOR_gpst_CurrentSector;

// Registers a portal in its owning world; nothing when it has a record there.
// The index of the portal's record in its world; -1 when it has no world.
int32_t WOR_AddSectorObject(OBJ_tdst_GameObject* portal, uint32_t world_key, uint32_t list_key,
                            OBJ_tdst_GameObject* const* objects, int32_t count, uint32_t removal_yields);
void WOR_RemoveSectorObject(OBJ_tdst_GameObject* portal);
// The per-frame step (the frame step calls it with main actor 1 and 1).
void WOR_TrackSector(OBJ_tdst_GameObject* actor, int switch_allowed);
// 1 when the actor is within the sector's sphere; the squared distance to its
// centre through out_distance when given.
int WOR_Sector_InRange(const WOR_tdst_Sector* sector, const OBJ_tdst_GameObject* actor, float* out_distance);
// 1 when the actor has passed through the portal to its far side.
int WOR_Sector_Crossed(const WOR_tdst_Sector* sector, const OBJ_tdst_GameObject* actor);
void WOR_Sector_NotifyObjects(const WOR_tdst_Sector* sector);
// Forgets the tracked sector (list requests, restarts, moves by scripts).
void WOR_ForgetCurrentSector();
