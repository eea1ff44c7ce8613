#pragma once
// The five collision files and their loader callbacks, the world-load
// resolution that ties an object's zones and cobs together, and the lookup
// of a face's game material.
//
// Files carry no magic and no version. Fields marked archive-only in the
// readers are absent from speed-mode streams. Every count, length and index
// is checked against the file: a damaged file is reported on the debugger
// output with its key and what was wrong, the references it queued are
// withdrawn, and its loader returns null.
//
// Loaders run on whichever thread loads (the main thread or the loader
// thread, never both at once); the resolution and the lookup run on the main
// thread. Nothing is locked.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"

// Load callbacks (the locator of the reference being resolved).
void* COL_ul_CallbackLoadZoneSet(uint32_t locator);
void* COL_ul_CallbackLoadZoneDefinition(uint32_t locator);
void* COL_ul_CallbackLoadCobSet(uint32_t locator);
void* COL_ul_CallbackLoadCob(uint32_t locator);
void* COL_ul_CallbackLoadGameMaterials(uint32_t locator);

// The same from bytes in memory (tests, fuzzing); references they meet are
// queued as the callbacks queue them.
COL_tdst_ZoneSet* COL_LoadZoneSetFromBuffer(const uint8_t* data, uint32_t length);
COL_tdst_ZoneDefinition* COL_LoadZoneDefinitionFromBuffer(const uint8_t* data, uint32_t length);
COL_tdst_CobSet* COL_LoadCobSetFromBuffer(const uint8_t* data, uint32_t length);
COL_tdst_Cob* COL_LoadCobFromBuffer(const uint8_t* data, uint32_t length);
COL_tdst_GameMaterialList* COL_LoadGameMaterialsFromBuffer(const uint8_t* data, uint32_t length);

// The marker that opens the neighbour section of a triangle cob in its
// archive form.
constexpr uint32_t COL_C_NeighbourMarker = 0xFFFEDCBAu;

// The world-load resolution of an object whose identity holds any of 0x700,
// once every reference has resolved: cob references counted, neighbours and
// cells of triangle cobs, a triangle cob from the visual for an empty cob
// set, zone-set slots turned into zone pointers. Returns 0.
int COL_CreateObjectCobs(OBJ_tdst_GameObject* o);

// The game material of a triangle-cob element, or of a kind 1-3 cob when the
// element is null; null when there is none. Writes the id's low 16 bits into
// the material's uw_Id.
COL_tdst_GameMaterial* COL_GetElementMaterial(COL_tdst_Cob* cob, COL_tdst_CobElement* element);
