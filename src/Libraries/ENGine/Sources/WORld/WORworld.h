#pragma once
// The world record: creation, table set-up, views, the visible-list order,
// close and destruction. Allocation failures throw the memory exception
// ("There is not enough memory!"); nothing is rolled back.

#include <cstdint>

#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

// A zeroed world record from the main game allocator.
WOR_tdst_World* WOR_World_Create();
// The table of all objects (at least 2 entries) and view 0; with full, every
// other table, the report buffer and the broad phase.
void WOR_InitObjectTables(WOR_tdst_World* world, uint32_t count, int full);
// Takes a free view record or appends one; returns its index.
uint32_t WOR_AddView(WOR_tdst_World* world);
void WOR_SetViewRect(WOR_tdst_View* view, float x, float y, float width, float height);
// The standard view callback: the camera takes the followed object's matrix.
void WOR_ViewFollowObject(WOR_tdst_View* view);
// Visible-list order: negative when a is drawn before b.
int WOR_CompareVisible(LST_tdst_Node* a, LST_tdst_Node* b);
void WOR_AllocBroadPhase(WOR_tdst_World* world);
void WOR_InitFlagTables(TAB_tdst_PFTable* first);
void WOR_FreeFlagTables(TAB_tdst_PFTable* first);
// Empties and frees everything the world holds but the record, its sectors
// and its key list; returns 0 (also for a null world).
int WOR_World_Close(WOR_tdst_World* world);
// Closes the world and frees the record; returns 0 (also for a null world).
int WOR_World_Destroy(WOR_tdst_World* world);
void WOR_FreeSectors(WOR_tdst_World* world);
// Resets the object of every type-16 effect of the three effect pools.
void WOR_ClearEffectObjects(WOR_tdst_World* world);

const char* WOR_GetWorldName(WOR_tdst_World* world);
// Gives a view its display (view 0 gets the main display every frame).
void WOR_SetViewDisplay(WOR_tdst_World* world, int view, DisplayRecord* display);
