#pragma once
// Interim stand-ins for the graphics subsystems (graphic object header and
// type table, meshes, materials, lights, particles, effects) as the world and
// object code uses them. Graphic objects here are a bare header with the few
// values those callers read; the graphics issues replace this file.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct GraphicObject;
struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct WOR_tdst_World;
struct DisplayRecord;

enum : uint32_t {
    GOBJ_C_Type_Mesh = 1,
    GOBJ_C_Type_Light = 2,
    GOBJ_C_Type_MultiMaterial = 4,
    GOBJ_C_Type_SingleMaterial = 5,
    GOBJ_C_Type_6 = 6,
    GOBJ_C_Type_LOD = 8,
    GOBJ_C_Type_Particles = 11,
};

// ------------------------------------------------------------------ type table
uint32_t GOBJ_GetTypeNumber(const GraphicObject* go);
// The type's create slot.
GraphicObject* GOBJ_CallCreate(uint32_t type);
// The type's add-reference and release slots; release frees at zero.
GraphicObject* GOBJ_CallAddRef(GraphicObject* go);
void GOBJ_CallRelease(GraphicObject* go);
// First word of the kind's own record (the visible-list order compares it).
uint32_t GOBJ_GetKindFirstWord(const GraphicObject* go);

// ------------------------------------------------------------------ visual parts
// Frees the visual's word array, shared texture reference and shared record.
void GOBJ_FreeVisualParts(OBJ_tdst_Visual* visual);
// The shared record of a visual gains one use (its eighth word).
void GOBJ_SharedRecordAddUse(void* record);
void* GOBJ_AddSharedTexture(uint32_t key, int a, int b, int c);
// Loads the mesh's extra data for the visual from the key; may advance the
// cursor, never past `end`.
void MESH_LoadExtraData(OBJ_tdst_Visual* visual, const uint8_t** cursor, const uint8_t* end,
                        uint32_t key);

// ------------------------------------------------------------------ kinds
uint32_t MTL_GetElementFlags(GraphicObject* material, int element, GraphicObject* mesh);
// Sub-material `index` of a multi-material, null when there is no such entry.
GraphicObject* MTL_GetMultiEntry(GraphicObject* multi, uint32_t index);
uint32_t MESH_GetElementCount(const GraphicObject* mesh);
const MATH_tdst_Vector* MESH_GetPoints(const GraphicObject* mesh, uint32_t* count);
// The mesh remembers the volume last computed from it.
void MESH_SetLastVolume(GraphicObject* mesh, float* volume);
GraphicObject* LOD_GetFirstLevel(const GraphicObject* lod);
// Light kind: the low nibble of the light's flags.
uint32_t LGT_GetKind(const GraphicObject* light);
float LGT_GetRadius(const GraphicObject* light);
// The object itself when it is a light (identity 0x10) of that kind, else null.
OBJ_tdst_GameObject* LGT_FindOfKind(WOR_tdst_World* world, OBJ_tdst_GameObject* o, uint32_t kind);
void PART_CreateInstance(OBJ_tdst_Visual* visual);
void PART_FreeInstanceSystems(void* instance);

// ------------------------------------------------------------------ loading
// Loader callback of a graphic object file (a visual's graphic object and
// material, an object's light); null while graphic objects cannot be loaded.
void* GOBJ_LoadFromKey(uint32_t locator);


// ------------------------------------------------------------------ effects and display
void GFX_RemoveAll(void* effect_list, uint32_t reason);
void GFX_ClearType16Refs(void* effect_list);
void DSP_LoadWorldTextures(DisplayRecord* display);

// ------------------------------------------------------------------ test support
// Interim graphic objects that tests build: a header of a type with a
// reference count of 0 and the values the callers above read.
GraphicObject* Interim_GOBJ_Create(uint32_t type);
int32_t Interim_GOBJ_RefCount(const GraphicObject* go);
void Interim_GOBJ_SetKindFirstWord(GraphicObject* go, uint32_t word);
void Interim_MTL_SetFlags(GraphicObject* material, uint32_t flags);
void Interim_MTL_SetEntries(GraphicObject* multi, GraphicObject* const* entries, uint32_t count);
void Interim_MESH_SetPoints(GraphicObject* mesh, const MATH_tdst_Vector* points, uint32_t count);
void Interim_MESH_SetElementCount(GraphicObject* mesh, uint32_t count);
const float* Interim_MESH_LastVolume(const GraphicObject* mesh);
void Interim_LGT_Set(GraphicObject* light, uint32_t kind, float radius);
void Interim_LOD_SetFirstLevel(GraphicObject* lod, GraphicObject* level);
