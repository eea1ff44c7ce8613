/*
 * Gives five graphic object types their entries in GraphicObjectTypeTable, so the engine reaches
 * most of this code through table pointers once the init functions have run. The loaders read
 * through a bounded reader, reject damaged data with a report and a null result, and move the
 * caller's cursor only when they succeed. Prepare runs before render: for a selector it stores the
 * detail value that render later uses to pick the level. The selector and triangle list draw by
 * borrowing another object's render, swapping pointers in the visual or mesh for the call and
 * putting them back afterwards. Releases share one reference-count rule.
 */
#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"

#include <algorithm>
#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

DisplayCamera DSP_gst_DefaultCamera;
GraphicObject GOBJ_gst_Type7Object;

namespace {

// Passed to reads of fields that not every file form contains; the values read this way are thrown
// away.
constexpr uint32_t kAbsent = LOA_C_SpeedModeAbsent;
constexpr uint32_t kDrawn = 0x8;
constexpr uint32_t kGlobalType6 = 0x4;
// Bytes a triangle takes at least in a file (stream form): six u16 and the
// smoothing group.
constexpr uint64_t kTriangleBytes = 16;
// The least an element takes is its triangle count. From version 1 a material id of 4 more bytes
// precedes it, so 100 elements then need at least 800 bytes.
constexpr uint64_t kElementBytes = 4;

// Reports the offset where reading failed or, when the data was readable but rejected, the
// reader's present position.
void Report(const char* caller, const char* what, const OBJ_tdst_Reader& r) {
    PC_DebugPrintf("%s: file 0x%08X is damaged: %s (byte %u)\n", caller, LOA_GetCurrentRefKey(), what,
                   r.Failed() ? r.ErrorOffset() : r.Offset());
}

// Checked downcast: the type number is compared before the pointer is reinterpreted. It relies on
// st_Header being the first member of every record, so that header and record share one address.
template <class T>
T* As(GraphicObject* go, uint32_t type) {
    return GOBJ_GetTypeNumber(go) == type ? reinterpret_cast<T*>(go) : nullptr;
}

// The rule of these types' releases: the last reference forgets and frees.
bool Drop(GraphicObject* go) {
    // The count is lowered even when the object stays, so callers can return l_RefCount as what
    // remains. A count of 2 becomes 1 and the object is kept; a count of 1 becomes 0 and the
    // caller must free it.
    if (go->l_RefCount-- > 1) return false;
    // Must come before the caller frees the memory, or the loader would still know an address that
    // is no longer valid.
    OBJ_ForgetLoadedAddress(go);
    return true;
}

// The release of a record that owns nothing but itself.
template <class T>
int32_t ReleaseFlat(GraphicObject* go, uint32_t type) {
    // Returns the references left, and 0 both when the record was freed and when the object is of
    // another type.
    T* t = As<T>(go, type);
    if (!t) return 0;
    if (!Drop(go)) return go->l_RefCount;
    OBJ_Free(t);
    return 0;
}

// A null or reversed range becomes an empty reader, so the loaders handle it on the same path as a
// truncated file and never reach their write to *cursor.
OBJ_tdst_Reader ReaderOf(const uint8_t** cursor, const uint8_t* end) {
    const bool ok = cursor && *cursor && end && end >= *cursor;
    return OBJ_tdst_Reader(ok ? *cursor : nullptr, ok ? static_cast<uint32_t>(end - *cursor) : 0);
}

}  // namespace

// ------------------------------------------------------------------ level of detail

uint32_t LOD_ChooseLevel(const LodRecord* lod, uint8_t value) {
    // Thresholds are tried in order and the last level needs none. With three levels and
    // thresholds 200 and 100, a value of 201 gives level 0, 200 gives level 1 because the
    // comparison is strict, and 100 or less gives level 2.
    const uint32_t n = lod->uc_NbLevels;
    if (!n) return 0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (lod->auc_Threshold[i] < value) return i;
    }
    return n - 1;
}

GraphicObject* LOD_GetFirstLevel(const GraphicObject* go) {
    // The const_cast only satisfies the helper's signature; nothing is written through the
    // pointer.
    const auto* lod = As<const LodRecord>(const_cast<GraphicObject*>(go), GOBJ_C_Type_LOD);
    return lod && lod->uc_NbLevels ? lod->apst_Level[0] : nullptr;
}

GraphicObject* LOD_Load(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t) {
    OBJ_tdst_Reader r = ReaderOf(cursor, end);
    uint8_t count = r.Char();
    r.Char(kAbsent);
    uint8_t thresholds[LOD_C_MaxLevels];
    // All six thresholds are stored in the file whatever the level count is, so they are read in
    // full to reach the keys behind them.
    r.Bytes(thresholds, LOD_C_MaxLevels);
    // Keeps the count within the record's fixed arrays: a stored 9 becomes 6 and only six keys are
    // read. The check that follows tests for four bytes per remaining level before anything is
    // allocated.
    count = std::min<uint8_t>(count, LOD_C_MaxLevels);
    if (r.Failed() || !r.CheckCount(count, 4, "level count larger than the file")) {
        Report("LOD_Load", r.Failed() ? r.Error() : "selector", r);
        return nullptr;
    }
    auto* lod = OBJ_New<LodRecord>();
    GOBJ_InitHeader(&lod->st_Header, GOBJ_C_Type_LOD);
    lod->uc_NbLevels = count;
    std::memcpy(lod->auc_Threshold, thresholds, LOD_C_MaxLevels);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = r.Long();
        // The loader receives the address of the slot inside the record, so references are made
        // only after the last check that could reject the file.
        LOA_MakeFileRef(key, reinterpret_cast<void**>(&lod->apst_Level[i]), GOBJ_LoadFromKey, LOA_C_MustExist);
    }
    *cursor = r.Position();
    return &lod->st_Header;
}

int32_t LOD_Release(GraphicObject* go) {
    LodRecord* lod = As<LodRecord>(go, GOBJ_C_Type_LOD);
    if (!lod) return 0;
    // Every reference to the selector also stands for one on each level, as LOD_AddRef takes them.
    // The levels are therefore released on each call, not only on the last one.
    for (uint32_t i = 0; i < lod->uc_NbLevels; ++i) GOBJ_CallRelease(lod->apst_Level[i]);
    if (!Drop(go)) return go->l_RefCount;
    OBJ_Free(lod);
    return 0;
}

GraphicObject* LOD_AddRef(GraphicObject* go) {
    LodRecord* lod = As<LodRecord>(go, GOBJ_C_Type_LOD);
    if (!lod) return go;
    ++go->l_RefCount;
    // Must mirror the loop in LOD_Release; changing only one of the two would unbalance the counts
    // of the levels.
    for (uint32_t i = 0; i < lod->uc_NbLevels; ++i) GOBJ_CallAddRef(lod->apst_Level[i]);
    return go;
}

void LOD_MarkUsedTextures(GraphicObject* go, uint8_t* table, GraphicObject* material) {
    LodRecord* lod = As<LodRecord>(go, GOBJ_C_Type_LOD);
    if (!lod) return;
    // Marks the textures of all levels, not just the current one, since the level drawn can change
    // with the object's detail value.
    for (uint32_t i = 0; i < lod->uc_NbLevels; ++i) {
        GraphicObject* level = lod->apst_Level[i];
        if (level && level->pst_Type && level->pst_Type->pfn_MarkUsedTextures)
            level->pst_Type->pfn_MarkUsedTextures(level, table, material);
    }
}

uint32_t LOD_Prepare(OBJ_tdst_Visual* visual, uint32_t* out) {
    DisplayRecord* d = CurrentDisplay;
    LodRecord* lod = visual ? As<LodRecord>(visual->pst_GO, GOBJ_C_Type_LOD) : nullptr;
    if (!d || !lod) return 0;
    d->ul_CurrentDrawFlags = d->ul_DefaultDrawFlags & visual->ul_DrawMask;
    // Without a current object the value is 0. No unsigned threshold lies below that, so the last
    // level is chosen.
    const uint8_t value = d->pst_CurrentGO ? d->pst_CurrentGO->uc_LOD : 0;
    // The value is kept in the selector, not in the object. Where objects share a selector, each
    // must be rendered before the next is prepared, or it is drawn with the other's level.
    lod->uc_LastValue = value;
    const uint32_t level = LOD_ChooseLevel(lod, value);
    if (out) *out = level;
    // An empty selector or an empty level slot reports nothing to draw.
    return level < lod->uc_NbLevels && lod->apst_Level[level] ? kDrawn : 0;
}

void LOD_Render(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    LodRecord* lod = v ? As<LodRecord>(v->pst_GO, GOBJ_C_Type_LOD) : nullptr;
    if (!d || !lod || !lod->uc_NbLevels) return;
    // The last level, which is also the first when there is only one. It is set before the chosen
    // level is tested, so it is updated even if nothing gets drawn.
    d->pst_CoarseLevel = lod->apst_Level[lod->uc_NbLevels < 2 ? 0 : lod->uc_NbLevels - 1];
    GraphicObject* level = lod->apst_Level[LOD_ChooseLevel(lod, lod->uc_LastValue)];
    if (!level || !level->pst_Type || !level->pst_Type->pfn_Render) return;
    // Render functions find their record through the visual, so the level takes the selector's
    // place during the call. Without the restore afterwards, the next prepare would no longer find
    // a selector here.
    v->pst_GO = level;
    level->pst_Type->pfn_Render(o);
    v->pst_GO = &lod->st_Header;
}

void LOD_InitModule() {
    GraphicObjectType& t = GraphicObjectTypeTable[GOBJ_C_Type_LOD];
    t.pfn_Load = LOD_Load;
    t.pfn_Release = LOD_Release;
    t.pfn_MarkUsedTextures = LOD_MarkUsedTextures;
    t.pfn_Prepare = LOD_Prepare;
    t.pfn_Render = LOD_Render;
    t.pfn_AddRef = LOD_AddRef;
}

// ------------------------------------------------------------------ triangle lists

GraphicObject* TRL_Load(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t version) {
    OBJ_tdst_Reader r = ReaderOf(cursor, end);
    auto* t = OBJ_New<TriangleListRecord>();
    GOBJ_InitHeader(&t->st_Header, GOBJ_C_Type_Geometry);
    t->ul_Value = r.Long();
    const uint32_t key = r.Long();
    const uint32_t elements = r.Long();
    // Counts are checked against the remaining bytes before they size an allocation, so a damaged
    // count cannot request a huge array.
    bool ok = r.CheckCount(elements, kElementBytes + (version >= 1 ? 4 : 0), "element count larger than the file");
    if (ok && elements) {
        t->dst_Element = OBJ_NewArray<MeshElement>(elements);
        for (uint32_t i = 0; i < elements && ok; ++i) {
            MeshElement& e = t->dst_Element[i];
            MESH_InitElements(&e);
            // Raised as soon as an element is initialised, so the failure path below frees exactly
            // the elements that were set up and touches none behind them.
            t->l_NbElements = static_cast<int32_t>(i + 1);
            if (version >= 1) e.l_MaterialId = static_cast<int32_t>(r.Long());
            const uint32_t triangles = r.Long();
            ok = r.CheckCount(triangles, kTriangleBytes, "triangle count larger than the file");
            if (!ok) break;
            e.l_NbTriangles = static_cast<int32_t>(triangles);
            // One terminator behind, as mesh elements have.
            e.dst_Triangle = OBJ_NewArray<MeshTriangle>(size_t{triangles} + 1);
            for (uint32_t k = 0; k < triangles; ++k) {
                MeshTriangle& tri = e.dst_Triangle[k];
                for (uint16_t& p : tri.auw_Index) p = r.Short();
                for (uint16_t& uv : tri.auw_UV) uv = r.Short();
                tri.ul_SmoothingGroup = r.Long();
                // Read only to step over it. It is left out of kTriangleBytes, which counts 6
                // times 2 bytes plus 4, because the stream form lacks it.
                r.Long(kAbsent);
            }
            e.dst_Triangle[triangles].ul_SmoothingGroup = 0xFFFFFFFF;
            ok = !r.Failed();
        }
    }
    ok = ok && !r.Failed();
    if (!ok) {
        Report("TRL_Load", r.Failed() ? r.Error() : "triangle list", r);
        for (int32_t i = 0; i < t->l_NbElements; ++i) MESH_FreeElement(&t->dst_Element[i]);
        OBJ_Free(t->dst_Element);
        OBJ_Free(t);
        return nullptr;
    }
    // Both 0 and 0xFFFFFFFF mean no geometry. The reference is made after the failure path, so the
    // loader is never given a slot in a record that has just been freed.
    if (key != 0 && key != 0xFFFFFFFF)
        LOA_MakeFileRef(key, reinterpret_cast<void**>(&t->pst_Geometry), GOBJ_LoadFromKey, LOA_C_MustExist);
    *cursor = r.Position();
    return &t->st_Header;
}

int32_t TRL_Release(GraphicObject* go) {
    TriangleListRecord* t = As<TriangleListRecord>(go, GOBJ_C_Type_Geometry);
    if (!t) return 0;
    if (!Drop(go)) return go->l_RefCount;
    for (int32_t i = 0; i < t->l_NbElements; ++i) MESH_FreeElement(&t->dst_Element[i]);
    OBJ_Free(t->dst_Element);
    OBJ_Free(t);
    return 0;
}

uint32_t TRL_Prepare(OBJ_tdst_Visual*, uint32_t* out) {
    if (out) *out = 0;
    return kDrawn;
}

void TRL_Render(OBJ_tdst_GameObject* o) {
    OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    TriangleListRecord* t = v ? As<TriangleListRecord>(v->pst_GO, GOBJ_C_Type_Geometry) : nullptr;
    if (!t || !t->l_NbElements || !t->dst_Element) return;
    MeshRecord* m = t->pst_Geometry;
    // Anything but a mesh is refused here, because the code below writes to its fields.
    if (GOBJ_GetTypeNumber(reinterpret_cast<GraphicObject*>(m)) != GOBJ_C_Type_Mesh) return;
    // The mesh draws the list's elements, counted as a triangle list so that
    // its normals are left alone; never more elements than both hold.
    MeshElement* elements = m->dst_Element;
    const int32_t count = m->l_NbElements;
    // The mesh is shared, so its own elements and count must be back in place before anything else
    // uses it. No early return may be added between here and the restore.
    m->dst_Element = t->dst_Element;
    m->l_NbElements = std::min(count, t->l_NbElements);
    MESH_SetTriangleListDrawing(true);
    v->pst_GO = &m->st_Header;
    MESH_Render(o);
    v->pst_GO = &t->st_Header;
    MESH_SetTriangleListDrawing(false);
    m->dst_Element = elements;
    m->l_NbElements = count;
}

void GOBJ_InitType12() {
    GraphicObjectType& t = GraphicObjectTypeTable[GOBJ_C_Type_Geometry];
    t.pfn_Load = TRL_Load;
    t.pfn_Release = TRL_Release;
    t.pfn_Prepare = TRL_Prepare;
    t.pfn_Render = TRL_Render;
}

// ------------------------------------------------------------------ types 6 and 7

GraphicObject* T6_Load(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t) {
    OBJ_tdst_Reader r = ReaderOf(cursor, end);
    uint32_t values[4];
    for (uint32_t& value : values) value = r.Long();
    if (r.Failed()) {
        Report("T6_Load", r.Error(), r);
        return nullptr;
    }
    auto* t = OBJ_New<Type6Record>();
    GOBJ_InitHeader(&t->st_Header, GOBJ_C_Type_6);
    std::memcpy(t->aul_Value, values, sizeof values);
    *cursor = r.Position();
    return &t->st_Header;
}

int32_t T6_Release(GraphicObject* go) { return ReleaseFlat<Type6Record>(go, GOBJ_C_Type_6); }

uint32_t T6_Prepare(OBJ_tdst_Visual*, uint32_t* out) {
    if (out) *out = 0;
    // The result is the flag bit itself, 4 or 0, so the global flags decide it for all objects of
    // this type.
    return CurrentDisplay ? (CurrentDisplay->ul_GlobalFlags & kGlobalType6) : 0;
}

void GOBJ_InitType6() {
    GraphicObjectType& t = GraphicObjectTypeTable[GOBJ_C_Type_6];
    t.pfn_Load = T6_Load;
    t.pfn_Release = T6_Release;
    t.pfn_Prepare = T6_Prepare;
    t.pfn_Render = nullptr;
    // The camera of screen-space drawing, word by word.
    uint32_t words[sizeof(DisplayCamera) / 4] = {};
    const float one = 1.0f, eighty = 80.0f;
    words[0] = 2;
    std::memcpy(&words[1], &one, 4);
    std::memcpy(&words[4], &one, 4);
    std::memcpy(&words[17], &eighty, 4);
    std::memcpy(&DSP_gst_DefaultCamera, words, sizeof words);
}

namespace {
// Leaves the count untouched and frees nothing, because the type 7 object is a static variable and
// not heap memory.
int32_t KeepForever(GraphicObject* go) { return go ? go->l_RefCount : 0; }
}  // namespace

void GOBJ_InitType7() {
    GraphicObjectTypeTable[GOBJ_C_Type_7].pfn_Release = KeepForever;
    GOBJ_InitHeader(&GOBJ_gst_Type7Object, GOBJ_C_Type_7);
}

// ------------------------------------------------------------------ type 13

GraphicObject* T13_Load(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t version) {
    OBJ_tdst_Reader r = ReaderOf(cursor, end);
    Type13Record rec{};
    // These defaults remain for version 0 files, which hold only aul_Value9_12 and ul_Value17.
    // They match the ones in T13_Create, so change both together.
    for (uint32_t& v : rec.aul_Value2_7) v = 1;
    rec.f_Value18 = 0.5f;
    rec.f_Value19 = rec.f_Value20 = 1.0f;
    rec.f_Value21 = 0.5f;
    rec.w_Texture1 = rec.w_Texture2 = -1;
    if (version >= 1) rec.ul_Value1 = r.Long();
    for (uint32_t& v : rec.aul_Value9_12) v = r.Long();
    // The read order is that of the file, not of the record: values 19 and 20 come before 2 to 7,
    // and 18 comes after them.
    if (version >= 1) {
        for (uint32_t& v : rec.aul_Value13_16) v = r.Long();
        rec.f_Value19 = r.Float();
        rec.f_Value20 = r.Float();
        for (uint32_t& v : rec.aul_Value2_7) v = r.Long();
        rec.f_Value18 = r.Float();
        rec.f_Value21 = r.Float();
    }
    rec.ul_Value17 = r.Long();
    uint32_t keys[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    if (version >= 1) {
        keys[0] = r.Long();
        keys[1] = r.Long();
        rec.ul_Value8 = r.Long();
    }
    if (r.Failed()) {
        Report("T13_Load", r.Error(), r);
        return nullptr;
    }
    // Textures are added only once the whole record has been read, so a damaged file adds none.
    // The key 0xFFFFFFFF means no texture and leaves the index at -1.
    if (keys[0] != 0xFFFFFFFF) rec.w_Texture1 = TEX_AddTexture(keys[0], 0, 0);
    if (keys[1] != 0xFFFFFFFF) rec.w_Texture2 = TEX_AddTexture(keys[1], 0, 0);
    auto* t = OBJ_New<Type13Record>();
    *t = rec;
    // Has to follow the copy of rec, whose blank header would otherwise overwrite the initialised
    // one.
    GOBJ_InitHeader(&t->st_Header, GOBJ_C_Type_Surface);
    *cursor = r.Position();
    return &t->st_Header;
}

int32_t T13_Release(GraphicObject* go) { return ReleaseFlat<Type13Record>(go, GOBJ_C_Type_Surface); }

void T13_MarkUsedTextures(GraphicObject* go, uint8_t* table, GraphicObject*) {
    Type13Record* t = As<Type13Record>(go, GOBJ_C_Type_Surface);
    if (!t || !table) return;
    for (int16_t i : {t->w_Texture1, t->w_Texture2}) {
        // The index is taken as unsigned, so one above 32767, negative in int16_t, still addresses
        // its own entry: -32768 marks entry 32768. Only -1 is reserved for no texture.
        if (i != -1) table[static_cast<uint16_t>(i)] = 1;
    }
}

uint32_t T13_Prepare(OBJ_tdst_Visual*, uint32_t* out) {
    if (out) *out = 0;
    return 1;
}

namespace {
void DrawsNothing(OBJ_tdst_GameObject*) {}
GraphicObject* T13_Create(uint32_t) {
    auto* t = OBJ_New<Type13Record>();
    for (uint32_t& v : t->aul_Value2_7) v = 1;
    t->f_Value18 = t->f_Value21 = 0.5f;
    t->f_Value19 = t->f_Value20 = 1.0f;
    t->w_Texture1 = t->w_Texture2 = -1;
    return GOBJ_InitHeader(&t->st_Header, GOBJ_C_Type_Surface);
}
}  // namespace

void GOBJ_InitType13() {
    GraphicObjectType& t = GraphicObjectTypeTable[GOBJ_C_Type_Surface];
    t.pfn_Create = T13_Create;
    t.pfn_Load = T13_Load;
    t.pfn_Release = T13_Release;
    t.pfn_MarkUsedTextures = T13_MarkUsedTextures;
    t.pfn_Prepare = T13_Prepare;
    t.pfn_Render = DrawsNothing;
}
