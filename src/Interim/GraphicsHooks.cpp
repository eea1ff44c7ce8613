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
    uint32_t ul_MaterialFlags;
    uint32_t ul_NbPoints;
    MATH_tdst_Vector* dst_Points;
    uint32_t ul_NbElements;
    float* pst_LastVolume;
    GraphicObject* pst_FirstLevel;
    uint32_t ul_NbEntries;
    GraphicObject** dpst_Entries;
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
    return go && t != 0 && t != 3 && t != 9 && t != GOBJ_C_Type_Surface;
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
    OBJ_Free(k->dst_Points);
    OBJ_Free(k->dpst_Entries);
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

uint32_t MaterialFlags(GraphicObject* go, int32_t) { return Kind(go)->ul_MaterialFlags; }

void Register(uint32_t type, bool drawn) {
    GraphicObjectType& t = GraphicObjectTypeTable[type];
    t.pfn_Create = Create;
    t.pfn_Release = Release;
    t.pfn_Prepare = Prepare;
    t.pfn_MarkUsedTextures = MarkTextures;
    t.pfn_Render = drawn ? Render : nullptr;
    t.pfn_MaterialFlags = MaterialFlags;
}

}  // namespace

// ------------------------------------------------------------------ module starts

void MTL_InitModule() {
    HOOK(MTL_InitModule);
    Register(GOBJ_C_Type_MultiMaterial, false);
    Register(GOBJ_C_Type_SingleMaterial, false);
}
void LGT_InitModule() {
    HOOK(LGT_InitModule);
    Register(GOBJ_C_Type_Light, false);
}
void MESH_InitModule() {
    HOOK(MESH_InitModule);
    Register(GOBJ_C_Type_Mesh, true);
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

void* GOBJ_AddSharedTexture(uint32_t, int, int, int) {
    HOOK(GOBJ_AddSharedTexture);
    return nullptr;
}
void GOBJ_ReleaseSharedTexture(void*) { HOOK(GOBJ_ReleaseSharedTexture); }
void GOBJ_ReleaseSharedRecord(void*) { HOOK(GOBJ_ReleaseSharedRecord); }
static std::vector<int16_t>& SharedTextures() {
    static std::vector<int16_t> textures;
    return textures;
}

void GOBJ_MarkSharedTextures(uint8_t* table) {
    HOOK(GOBJ_MarkSharedTextures);
    for (int16_t t : SharedTextures()) {
        if (t >= 0) table[t] = 1;
    }
}

void Interim_GOBJ_SetSharedTextures(std::vector<int16_t> textures) { SharedTextures() = std::move(textures); }

void MESH_LoadExtraData(OBJ_tdst_Visual*, const uint8_t**, const uint8_t*, uint32_t) { HOOK(MESH_LoadExtraData); }

// ------------------------------------------------------------------ kinds

uint32_t MTL_GetElementFlags(GraphicObject* material, int, GraphicObject*) {
    return IsInterim(material) ? Kind(material)->ul_MaterialFlags : 17;
}

GraphicObject* MTL_GetMultiEntry(GraphicObject* multi, uint32_t index) {
    if (!IsInterim(multi) || index >= Kind(multi)->ul_NbEntries) return nullptr;
    return Kind(multi)->dpst_Entries[index];
}

uint32_t MESH_GetElementCount(const GraphicObject* mesh) { return IsInterim(mesh) ? Kind(mesh)->ul_NbElements : 0; }

const MATH_tdst_Vector* MESH_GetPoints(const GraphicObject* mesh, uint32_t* count) {
    *count = IsInterim(mesh) ? Kind(mesh)->ul_NbPoints : 0;
    return IsInterim(mesh) ? Kind(mesh)->dst_Points : nullptr;
}

void MESH_SetLastVolume(GraphicObject* mesh, float* volume) {
    if (IsInterim(mesh)) Kind(mesh)->pst_LastVolume = volume;
}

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

uint32_t MATH_BlendColor(uint32_t a, uint32_t b, float factor) {
    if (factor <= 0.02f) return a;
    if (factor >= 0.98f) return b;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        out |= (static_cast<uint32_t>(ca + (cb - ca) * factor) & 0xFF) << shift;
    }
    return out;
}

// ------------------------------------------------------------------ loading

void* GOBJ_LoadFromKey(uint32_t) {
    HOOK(GOBJ_LoadFromKey);
    return nullptr;
}

// ------------------------------------------------------------------ effects and drawing

void GFX_RemoveAll(void*, uint32_t) { HOOK(GFX_RemoveAll); }
void GFX_ClearType16Refs(void*) { HOOK(GFX_ClearType16Refs); }
void GFX_RenderAll(void*, int pass) {
    switch (pass) {
        case 0: HOOK(GFX_RenderAll_0); break;
        case 1: HOOK(GFX_RenderAll_1); break;
        default: HOOK(GFX_RenderAll_2); break;
    }
}
void GFX_InitTempMesh(uint32_t, uint32_t, uint32_t, uint32_t) { HOOK(GFX_InitTempMesh); }
void GFX_PostPass(void*) { HOOK(GFX_PostPass); }
void DSP_DrawQueuedSpecialElements() { HOOK(DSP_DrawQueuedSpecialElements); }

void DSP_DrawObject(OBJ_tdst_GameObject* o) {
    HOOK(DSP_DrawObject);
    DisplayRecord* d = CurrentDisplay;
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    if (!d || !v || !v->pst_GO) return;
    const int32_t level = v->c_Byte19;  // the visual's sort level
    RLIST_SetActiveBucket(level < 4 ? static_cast<uint32_t>(level + 4 < 0 ? 0 : level + 4) : 7);
    constexpr uint32_t kOrMask = 0xF2DDAA00;
    const uint32_t a = d->ul_DefaultDrawFlags, b = v->ul_DrawMask;
    d->ul_CurrentDrawFlags = ((a | b) & kOrMask) | ((a & b) & ~kOrMask);
    d->ul_DisplayFlags &= DSP_C_DisplayFlag_KeptByDraw;
    d->pst_CurrentGO = o;
    d->pst_CurrentGraphicObject = v->pst_GO;
    uint32_t word = 0;
    const GraphicObjectType* type = v->pst_GO->pst_Type;
    if (type->pfn_Prepare(v, &word)) {
        DSP_MatrixStack_Push(&d->st_MatrixStack, &o->pst_Matrices[0]);
        d->st_Driver.pfn_SetWorldMatrix(d->st_MatrixStack.pst_Top);
        if (type->pfn_Render) type->pfn_Render(o);
        DSP_MatrixStack_Drop(&d->st_MatrixStack);
    }
    d->ul_DisplayFlags &= ~DSP_C_DisplayFlag_ClearAfterObject;
    RLIST_SetActiveBucket(4);
}


// ------------------------------------------------------------------ test support

GraphicObject* Interim_GOBJ_Create(uint32_t type) {
    // Tests that never start the graphics modules still get working kinds.
    if (GraphicObjectTypeTable[type].pfn_Create != Create) {
        GOBJ_InitTypeTable();
        for (uint32_t t : {1u, 2u, 4u, 5u, 6u, 7u, 8u, 10u, 11u, 12u}) Register(t, t != 2 && t != 4 && t != 5);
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

void Interim_MTL_SetFlags(GraphicObject* material, uint32_t flags) { Kind(material)->ul_MaterialFlags = flags; }

void Interim_MTL_SetEntries(GraphicObject* multi, GraphicObject* const* entries, uint32_t count) {
    OBJ_Free(Kind(multi)->dpst_Entries);
    Kind(multi)->dpst_Entries = OBJ_Duplicate(entries, count);
    Kind(multi)->ul_NbEntries = count;
}

void Interim_MESH_SetPoints(GraphicObject* mesh, const MATH_tdst_Vector* points, uint32_t count) {
    OBJ_Free(Kind(mesh)->dst_Points);
    Kind(mesh)->dst_Points = OBJ_Duplicate(points, count);
    Kind(mesh)->ul_NbPoints = count;
}

void Interim_MESH_SetElementCount(GraphicObject* mesh, uint32_t count) { Kind(mesh)->ul_NbElements = count; }
const float* Interim_MESH_LastVolume(const GraphicObject* mesh) { return Kind(mesh)->pst_LastVolume; }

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

