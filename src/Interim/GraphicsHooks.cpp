#include "Interim/GraphicsHooks.h"

#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"

#define HOOK(name) Interim_Trace(#name)

namespace {

// The interim object of every kind: the light's fields first (the word after
// the header is the kind's first word), then what the other kinds answer.
struct InterimObject {
    LGT_tdst_Light st_Light;
    float f_LightRadius;
    GraphicObject* pst_FirstLevel;
    uint32_t ul_Prepare;
    uint32_t b_Deferred;
    uint32_t ul_NbTextures;
    int16_t* dw_Textures;
};

InterimObject* Kind(const GraphicObject* go) {
    return reinterpret_cast<InterimObject*>(const_cast<GraphicObject*>(go));
}

bool IsInterim(const GraphicObject* go) {
    const uint32_t t = GOBJ_GetTypeNumber(go);
    return go && t != 0 && t != 1 && t != 3 && t != 4 && t != 5 && t != 9 && t != GOBJ_C_Type_Surface;
}

GraphicObject* Create(uint32_t type) {
    auto* k = OBJ_New<InterimObject>();
    GOBJ_InitHeader(&k->st_Light.st_Header, type);
    k->ul_Prepare = 1;
    return &k->st_Light.st_Header;
}

int32_t Release(GraphicObject* go) {
    if (--go->l_RefCount > 0) return go->l_RefCount;
    HOOK(GOBJ_Release);
    InterimObject* k = Kind(go);
    OBJ_Free(k->dw_Textures);
    OBJ_Free(k->st_Light.dst_Links);
    OBJ_Free(k->st_Light.dst_SubBoxes);
    OBJ_ForgetLoadedAddress(go);
    OBJ_Free(k);
    return 0;
}

uint32_t Prepare(OBJ_tdst_Visual* visual, uint32_t* out) {
    if (out) *out = 0;
    return visual && visual->pst_GO ? Kind(visual->pst_GO)->ul_Prepare : 0;
}

void MarkTextures(GraphicObject* go, uint8_t* table, GraphicObject*) {
    const InterimObject* k = Kind(go);
    for (uint32_t i = 0; i < k->ul_NbTextures; ++i) {
        if (k->dw_Textures[i] >= 0) table[static_cast<uint16_t>(k->dw_Textures[i])] = 1;
    }
}

void Render(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    const OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    if (!d || !v || !v->pst_GO) return;
    d->ul_DisplayFlags &= ~DSP_C_DisplayFlag_Deferred;
    if (Kind(v->pst_GO)->b_Deferred && !(d->ul_DisplayFlags & DSP_C_DisplayFlag_DrawAtOnce)) {
        RLIST_AddCurrentObject(d, o);
        return;
    }
    HOOK(GOBJ_Render);
    Interim_DrawnObjects().push_back({o, (d->ul_DisplayFlags & DSP_C_DisplayFlag_FromFlush) != 0});
}

void Register(uint32_t type, bool drawn) {
    GraphicObjectType& t = GraphicObjectTypeTable[type];
    t.pfn_Create = Create;
    t.pfn_Release = Release;
    t.pfn_Prepare = Prepare;
    t.pfn_MarkUsedTextures = MarkTextures;
    t.pfn_Render = drawn ? Render : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ module starts

void LGT_InitModule() {
    HOOK(LGT_InitModule);
    Register(GOBJ_C_Type_Light, false);
}
void LOD_InitModule() {
    HOOK(LOD_InitModule);
    Register(GOBJ_C_Type_LOD, true);
}
void GOBJ_InitType6() {
    HOOK(GOBJ_InitType6);
    Register(GOBJ_C_Type_6, true);
}
void GOBJ_InitType7() {
    HOOK(GOBJ_InitType7);
    Register(GOBJ_C_Type_7, true);
}
void TXO_InitModule() {
    HOOK(TXO_InitModule);
    Register(GOBJ_C_Type_Text, true);
}
void PART_InitModule() {
    HOOK(PART_InitModule);
    Register(GOBJ_C_Type_Particles, true);
}
void GOBJ_InitType12() {
    HOOK(GOBJ_InitType12);
    Register(GOBJ_C_Type_Geometry, true);
}
void TXO_CloseModule() { HOOK(TXO_CloseModule); }

// ------------------------------------------------------------------ visual parts

void GOBJ_ReleaseSharedRecord(void*) { HOOK(GOBJ_ReleaseSharedRecord); }

// ------------------------------------------------------------------ kinds

GraphicObject* LOD_GetFirstLevel(const GraphicObject* lod) { return IsInterim(lod) ? Kind(lod)->pst_FirstLevel : nullptr; }

uint32_t LGT_GetKind(const GraphicObject* light) {
    return IsInterim(light) ? (Kind(light)->st_Light.ul_Flags & 0xF) : 0;
}
float LGT_GetRadius(const GraphicObject* light) { return IsInterim(light) ? Kind(light)->f_LightRadius : 0.0f; }

OBJ_tdst_GameObject* LGT_FindOfKind(WOR_tdst_World*, OBJ_tdst_GameObject* o, uint32_t kind) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights)) return nullptr;
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return nullptr;
    GraphicObject* light = o->pst_Extended->pst_Light;
    return light && LGT_GetKind(light) == kind ? o : nullptr;
}

void PART_CreateInstance(OBJ_tdst_Visual*) { HOOK(PART_CreateInstance); }
void PART_FreeInstanceSystems(void*) { HOOK(PART_FreeInstanceSystems); }
GraphicObject* PART_Duplicate(GraphicObject* generator, int, int) {
    HOOK(PART_Duplicate);
    return generator;
}

// ------------------------------------------------------------------ lights and fog of a frame

float Interim_gf_BoxInfluence = 0.0f;
float Interim_gf_SphereInfluence = 0.0f;

void LGT_ResetList(DisplayRecord* display) {
    HOOK(LGT_ResetList);
    if (display) display->st_LightList.ul_Count = 0;
}

void LGT_AddToList(DisplayRecord* display, OBJ_tdst_GameObject* light) {
    HOOK(LGT_AddToList);
    DSP_tdst_LightList& list = display->st_LightList;
    if (list.dpst_Lights && list.ul_Count < list.ul_Max) list.dpst_Lights[list.ul_Count++] = light;
}

float LGT_TestBoxInfluence(DisplayCamera*, OBJ_tdst_GameObject*) {
    HOOK(LGT_TestBoxInfluence);
    return Interim_gf_BoxInfluence;
}

float LGT_TestSphereInfluence(DisplayCamera*, OBJ_tdst_GameObject*) {
    HOOK(LGT_TestSphereInfluence);
    return Interim_gf_SphereInfluence;
}

// ------------------------------------------------------------------ vertex lighting of a mesh

void* MESH_GetReadyLightSet(OBJ_tdst_GameObject*) { return nullptr; }
uint32_t MESH_ComputeLighting(OBJ_tdst_GameObject*, OBJ_tdst_Visual*, OBJ_tdst_GameObject*, uint32_t,
                              OBJ_tdst_GameObject** lighting_object, OBJ_tdst_GameObject** ambient_source) {
    HOOK(MESH_ComputeLighting);
    if (ambient_source) *ambient_source = nullptr;
    (void)lighting_object;
    return 0;
}
void LGT_SelectForObject(DSP_tdst_LightList*, OBJ_tdst_GameObject*, void*) { HOOK(LGT_SelectForObject); }
void MESH_ApplyLights(void*, OBJ_tdst_GameObject*) { HOOK(MESH_ApplyLights); }

// ------------------------------------------------------------------ effects and drawing

void GFX_FlarePostTest(FlareEffect*) { HOOK(GFX_FlarePostTest); }

// ------------------------------------------------------------------ test support

GraphicObject* Interim_GOBJ_Create(uint32_t type) {
    // Tests that never start the graphics modules still get working kinds.
    // The real kinds' entries (meshes, materials) are left as they are.
    if (GraphicObjectTypeTable[type].pfn_Create != Create) {
        for (uint32_t t : {2u, 6u, 7u, 8u, 10u, 11u, 12u}) Register(t, t != 2);
    }
    return GOBJ_CallCreate(type);
}

int32_t Interim_GOBJ_RefCount(const GraphicObject* go) { return go->l_RefCount; }
void Interim_GOBJ_SetKindFirstWord(GraphicObject* go, uint32_t word) { Kind(go)->st_Light.ul_Flags = word; }
void Interim_GOBJ_SetPrepare(GraphicObject* go, uint32_t answer) { Kind(go)->ul_Prepare = answer; }
void Interim_GOBJ_SetDeferred(GraphicObject* go, bool deferred) { Kind(go)->b_Deferred = deferred; }

void Interim_GOBJ_SetTextures(GraphicObject* go, const int16_t* textures, uint32_t count) {
    OBJ_Free(Kind(go)->dw_Textures);
    Kind(go)->dw_Textures = OBJ_Duplicate(textures, count);
    Kind(go)->ul_NbTextures = count;
}

void Interim_LGT_Set(GraphicObject* light, uint32_t kind, float radius) {
    Kind(light)->st_Light.ul_Flags = kind;
    Kind(light)->f_LightRadius = radius;
}

void Interim_LGT_SetLinks(GraphicObject* light, const LGT_tdst_FogLink* links, uint32_t count) {
    LGT_tdst_Light& l = Kind(light)->st_Light;
    OBJ_Free(l.dst_Links);
    l.dst_Links = OBJ_Duplicate(links, count);
    l.ul_NbLinks = count;
}

void Interim_LGT_SetSubBoxes(GraphicObject* light, const LGT_tdst_SubBox* boxes, uint32_t count) {
    LGT_tdst_Light& l = Kind(light)->st_Light;
    OBJ_Free(l.dst_SubBoxes);
    l.dst_SubBoxes = OBJ_Duplicate(boxes, count);
    l.ul_NbSubBoxes = count;
}

void Interim_LOD_SetFirstLevel(GraphicObject* lod, GraphicObject* level) { Kind(lod)->pst_FirstLevel = level; }

std::vector<Interim_tdst_Drawn>& Interim_DrawnObjects() {
    static std::vector<Interim_tdst_Drawn> drawn;
    return drawn;
}

