#include "Interim/GraphicsHooks.h"

#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)

// The interim graphic object: the header (type, count) and the few values of
// the kinds that the world and object code reads.
struct GraphicObject {
    uint32_t ul_Type;
    int32_t l_RefCount;
    uint32_t ul_KindFirstWord;
    uint32_t ul_MaterialFlags;
    uint32_t ul_LightKind;
    float f_LightRadius;
    uint32_t ul_NbPoints;
    MATH_tdst_Vector* dst_Points;
    uint32_t ul_NbElements;
    float* pst_LastVolume;
    GraphicObject* pst_FirstLevel;
    uint32_t ul_NbEntries;
    GraphicObject** dpst_Entries;
};

uint32_t GOBJ_GetTypeNumber(const GraphicObject* go) { return go ? go->ul_Type : 0; }

GraphicObject* GOBJ_CallCreate(uint32_t type) {
    HOOK(GOBJ_CallCreate);
    return Interim_GOBJ_Create(type);
}

GraphicObject* GOBJ_CallAddRef(GraphicObject* go) {
    if (go) ++go->l_RefCount;
    return go;
}

void GOBJ_CallRelease(GraphicObject* go) {
    if (!go) return;
    if (--go->l_RefCount > 0) return;
    HOOK(GOBJ_Release);
    OBJ_Free(go->dst_Points);
    OBJ_Free(go->dpst_Entries);
    OBJ_Free(go);
}

uint32_t GOBJ_GetKindFirstWord(const GraphicObject* go) { return go ? go->ul_KindFirstWord : 0; }

void GOBJ_FreeVisualParts(OBJ_tdst_Visual* visual) {
    // The shared texture references and shared records are the graphics
    // subsystem's; only the word array is ours to give back here.
    OBJ_Free(visual->pul_Words);
    visual->pul_Words = nullptr;
    visual->pst_SharedTexture = nullptr;
    visual->pst_SharedRecord = nullptr;
}

void GOBJ_SharedRecordAddUse(void*) { HOOK(GOBJ_SharedRecordAddUse); }

void* GOBJ_AddSharedTexture(uint32_t, int, int, int) {
    HOOK(GOBJ_AddSharedTexture);
    return nullptr;
}

void MESH_LoadExtraData(OBJ_tdst_Visual*, const uint8_t**, const uint8_t*, uint32_t) {
    HOOK(MESH_LoadExtraData);
}

uint32_t MTL_GetElementFlags(GraphicObject* material, int, GraphicObject*) {
    return material ? material->ul_MaterialFlags : 17;
}

GraphicObject* MTL_GetMultiEntry(GraphicObject* multi, uint32_t index) {
    if (!multi || index >= multi->ul_NbEntries) return nullptr;
    return multi->dpst_Entries[index];
}

uint32_t MESH_GetElementCount(const GraphicObject* mesh) { return mesh ? mesh->ul_NbElements : 0; }

const MATH_tdst_Vector* MESH_GetPoints(const GraphicObject* mesh, uint32_t* count) {
    *count = mesh ? mesh->ul_NbPoints : 0;
    return mesh ? mesh->dst_Points : nullptr;
}

void MESH_SetLastVolume(GraphicObject* mesh, float* volume) {
    if (mesh) mesh->pst_LastVolume = volume;
}

GraphicObject* LOD_GetFirstLevel(const GraphicObject* lod) { return lod ? lod->pst_FirstLevel : nullptr; }

uint32_t LGT_GetKind(const GraphicObject* light) { return light ? (light->ul_LightKind & 0xF) : 0; }
float LGT_GetRadius(const GraphicObject* light) { return light ? light->f_LightRadius : 0.0f; }

OBJ_tdst_GameObject* LGT_FindOfKind(WOR_tdst_World*, OBJ_tdst_GameObject* o, uint32_t kind) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights)) return nullptr;
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return nullptr;
    GraphicObject* light = o->pst_Extended->pst_Light;
    return light && LGT_GetKind(light) == kind ? o : nullptr;
}

void PART_CreateInstance(OBJ_tdst_Visual*) { HOOK(PART_CreateInstance); }
void PART_FreeInstanceSystems(void*) { HOOK(PART_FreeInstanceSystems); }

void* GOBJ_LoadFromKey(uint32_t) {
    HOOK(GOBJ_LoadFromKey);
    return nullptr;
}

void GFX_RemoveAll(void*, uint32_t) { HOOK(GFX_RemoveAll); }
void GFX_ClearType16Refs(void*) { HOOK(GFX_ClearType16Refs); }
void DSP_LoadWorldTextures(DisplayRecord*) { HOOK(DSP_LoadWorldTextures); }

// ------------------------------------------------------------------ test support

GraphicObject* Interim_GOBJ_Create(uint32_t type) {
    auto* go = OBJ_New<GraphicObject>();
    go->ul_Type = type;
    return go;
}

int32_t Interim_GOBJ_RefCount(const GraphicObject* go) { return go->l_RefCount; }
void Interim_GOBJ_SetKindFirstWord(GraphicObject* go, uint32_t word) { go->ul_KindFirstWord = word; }
void Interim_MTL_SetFlags(GraphicObject* material, uint32_t flags) { material->ul_MaterialFlags = flags; }

void Interim_MTL_SetEntries(GraphicObject* multi, GraphicObject* const* entries, uint32_t count) {
    OBJ_Free(multi->dpst_Entries);
    multi->dpst_Entries = OBJ_Duplicate(entries, count);
    multi->ul_NbEntries = count;
}

void Interim_MESH_SetPoints(GraphicObject* mesh, const MATH_tdst_Vector* points, uint32_t count) {
    OBJ_Free(mesh->dst_Points);
    mesh->dst_Points = OBJ_Duplicate(points, count);
    mesh->ul_NbPoints = count;
}

void Interim_MESH_SetElementCount(GraphicObject* mesh, uint32_t count) { mesh->ul_NbElements = count; }
const float* Interim_MESH_LastVolume(const GraphicObject* mesh) { return mesh->pst_LastVolume; }

void Interim_LGT_Set(GraphicObject* light, uint32_t kind, float radius) {
    light->ul_LightKind = kind;
    light->f_LightRadius = radius;
}

void Interim_LOD_SetFirstLevel(GraphicObject* lod, GraphicObject* level) { lod->pst_FirstLevel = level; }
