#pragma once
// Object status and the world tables: hidden objects leave the visible list,
// deactivated objects leave the active tables. The tables cache each object's
// identity flags at insertion. A world without active tables (a world loaded
// from its file, not yet merged) has nothing but its table of all objects:
// the table moves below leave such a world alone.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

// Keeps the low 16 status bits, takes the high 16 from flags, and moves the
// object in or out of the current world's tables accordingly.
void OBJ_SetStatusFlags(OBJ_tdst_GameObject* o, uint32_t flags);
void OBJ_AddToActiveTables(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
void OBJ_RemoveFromActiveTables(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
void OBJ_AddToVisibleList(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
void OBJ_RemoveFromVisibleList(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
int OBJ_HasDisplayable(const OBJ_tdst_GameObject* o);
void OBJ_AddToWorld(WOR_tdst_World* world, OBJ_tdst_GameObject* o, uint32_t flags);
// A world other than the default world only loses the object from its table
// of all objects; the default world (or none: then the default world) also
// detaches its children and takes it out of every table.
void OBJ_RemoveFromWorld(WOR_tdst_World* world, OBJ_tdst_GameObject* o);
// The active, not deactivated hierarchy children of a father, in table order.
int32_t OBJ_CollectChildren(TAB_tdst_PFTable* table, OBJ_tdst_GameObject* father, OBJ_tdst_GameObject** out,
                            int32_t max);
void WOR_MarkObjectsLive(WOR_tdst_World* world);
void WOR_UnmarkObjectsLive(WOR_tdst_World* world);
void MDF_RegisterWorldPasses(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
void TAB_RefreshCachedFlags(TAB_tdst_PFTable* table);
void TAB_DropStaleFlags(TAB_tdst_PFTable* table, uint32_t bits);
// Gives the object the other object's world.
void OBJ_SetGroupWorld(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);

// The world's table for an identity flag (0x2, 0x4, 0x20, 0x100, 0x200,
// 0x400, 0x2000000, 0x400000), null for any other.
TAB_tdst_PFTable* WOR_TableOfFlag(WOR_tdst_World* world, uint32_t flag);
