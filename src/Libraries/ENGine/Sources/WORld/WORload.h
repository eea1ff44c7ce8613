#pragma once
// The world file (.wow), its object list and key list, the loading of one
// world by key, and the per-object set-up that the world and world-list
// loaders share. Loads run on the main thread or on the loader thread, never
// both at once.

#include <cstdint>

#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

struct OBJ_tdst_GameObject;
struct GraphicObject;

constexpr uint32_t WOR_C_WowVersion = 3;
constexpr uint32_t WOR_C_WowFileSize = 228;    // archive form
constexpr uint32_t WOR_C_WowStreamSize = 176;  // speed-mode streams leave 52 bytes out

// Loader callbacks (LOA_MakeFileRef).
void* WOR_ul_CallbackLoadWorld(uint32_t locator);
void* WOR_ul_CallbackLoadObjectList(uint32_t locator);
void* WOR_ul_CallbackLoadKeyList(uint32_t locator);

void WOR_FreeKeyList(WOR_tdst_KeyList** field);
// 0 when the key is in the key list of the world that the main actor stands
// on, 1 otherwise (also when no such list is known).
int WOR_KeyNotInGroundWorld(uint32_t key);
// 0 when the key is in the list (bisection), 1 otherwise.
int WOR_KeyNotInList(const WOR_tdst_KeyList* list, uint32_t key);

// Loads one world by key as a world of its own; null for key -1 or a bad file.
WOR_tdst_World* WOR_World_Load(uint32_t key, int reinit);
// Loads one world of a world list inside an open speed-mode stream.
WOR_tdst_World* WOR_LoadWorldForList(uint32_t key);

void OBJ_ActivateLoadedObject(WOR_tdst_World* world, OBJ_tdst_GameObject* o, int reinit, int set_up);
void WOR_SetUpObject(WOR_tdst_World* world, OBJ_tdst_GameObject* o, int add);
void WOR_ResolveLoadedObjects(WOR_tdst_World* world);
void WOR_ReleaseVisualHandles(TAB_tdst_PFTable* table);
// Sub-material `index` of a multi-material when it is a single material,
// else null; any other graphic object unchanged.
GraphicObject* MTL_GetSubMaterial(GraphicObject* go, uint32_t index);
