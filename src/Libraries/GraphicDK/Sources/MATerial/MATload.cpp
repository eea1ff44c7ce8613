/*
 * Loads, copies, counts, queries and releases materials, which are either single, with a chain of
 * layers, or multi, with an array of references to other materials. MTL_InitModule puts these
 * functions in the graphic object type table and must run before materials are loaded or queried
 * through it. Loading corrects older layer formats and then sums up the layers in render flags,
 * which the flag and transparency queries read later. Layers own a reference on their texture,
 * taken on load or copy and given back when the chain is freed. Lookups that find no usable single
 * material can fall back to one shared default.
 */
#include <algorithm>

#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAread.h"
#include "PCShell/PClog.h"

// Lives for the whole run and is shared by everything without a usable material, so
// MTL_ReleaseSingle leaves it alone.
SingleMaterial MTL_gst_DefaultMaterial;

namespace {

constexpr uint32_t kAbsent = LOA_C_SpeedModeAbsent;
// A count above this is treated as 0, not cut down to 255.
constexpr uint32_t kMaxSubMaterials = 255;
// A version-1 file of exactly this length carries the ninth header word.
constexpr uint32_t kVersion1LongLength = 64;
// A layer record: 24 bytes, 20 before version 3 (no animation word).
constexpr uint64_t kLayerBytes = 24;

SingleMaterial* AsSingle(GraphicObject* go) {
    return GOBJ_GetTypeNumber(go) == GOBJ_C_Type_SingleMaterial ? reinterpret_cast<SingleMaterial*>(go) : nullptr;
}
MultiMaterial* AsMulti(GraphicObject* go) {
    return GOBJ_GetTypeNumber(go) == GOBJ_C_Type_MultiMaterial ? reinterpret_cast<MultiMaterial*>(go) : nullptr;
}

// The mask removes the bit that each byte's shift pushes into its neighbour: 0xFF804020 becomes
// 0x7F402010.
uint32_t HalveBytes(uint32_t c) { return (c >> 1) & 0x7F7F7F7F; }

uint32_t CallFlags(GraphicObject* go, int32_t element) {
    return go ? go->pst_Type->pfn_MaterialFlags(go, element) : 0;
}

// Finds the texture by key or adds an entry for it, then takes the reference that FreeLayers gives
// back. A negative index takes no reference and leaves the layer without a texture.
int16_t TakeTexture(uint32_t key) {
    int16_t index;
    if (TextureListEntry* e = TEX_FindByKey(key))
        index = e->w_Index;
    else
        index = TEX_AddTexture(key, 0, 0);
    if (index >= 0) TEX_AddRef(index);
    return index;
}

void FreeLayers(SingleMaterial* s) {
    for (MaterialLayer* l = s->pst_FirstLayer; l;) {
        // The next pointer is read before the layer is freed.
        MaterialLayer* next = l->pst_Next;
        if (l->w_Texture >= 0) TEX_Release(l->w_Texture);
        OBJ_Free(l);
        l = next;
    }
    s->pst_FirstLayer = nullptr;
}

// The layer corrections of older files, in order.
void CorrectLayer(MaterialLayer* l, uint32_t version, uint32_t material_flags) {
    // Up to version 4, blend values from 3 up were one higher and the colour source took four bits
    // from bit 12. It now takes three from bit 13. Flags 0x59000 hold blend 5 and source 9, and
    // become blend 4 and source 7, or 0x4E000.
    if (version <= 4) {
        uint32_t blend = (l->ul_Flags >> 16) & 0xF;
        if (blend >= 3) --blend;
        uint32_t source = (l->ul_Flags >> 12) & 0xF;
        if (source == 9) source = 7;
        l->ul_Flags = (l->ul_Flags & ~0xFF000u) | (blend << 16) | ((source & 7) << 13);
    }
    if (version <= 5) {
        // Up to version 5 a six-bit value sat in bits 24 to 29 of the flags. It is widened to a
        // byte and moved to the top of ul_Anim: 32 gives 128, then 129.5, stored as 129.
        const auto ref = static_cast<uint32_t>(static_cast<float>((l->ul_Flags >> 22) & 0xFC) * 1.0119047f);
        l->ul_Anim = (l->ul_Anim & 0x00FFFFFFu) | (ref << 24);
    }
    if (material_flags & MTL_C_Flag_DepthBiased) l->ul_Flags |= MTL_C_Layer_DepthBiased;
}

void Damaged(const char* what, const OBJ_tdst_Reader& r) {
    PC_DebugPrintf("GOBJ_LoadFromKey: file 0x%08X is damaged: %s (byte %u)\n", LOA_GetCurrentRefKey(), what,
                   r.Failed() ? r.ErrorOffset() : r.Offset());
}

}  // namespace

// ------------------------------------------------------------------ creation

GraphicObject* MTL_CreateSingle(uint32_t) {
    auto* s = OBJ_New<SingleMaterial>();
    GOBJ_InitHeader(&s->st_Header, GOBJ_C_Type_SingleMaterial);
    // The value that MTL_ComputeRenderFlags gives a material without layers.
    s->ul_RenderFlags = 0x10;
    return &s->st_Header;
}

MultiMaterial* MTL_NewMulti() {
    auto* m = OBJ_New<MultiMaterial>();
    GOBJ_InitHeader(&m->st_Header, GOBJ_C_Type_MultiMaterial);
    return m;
}

GraphicObject* MTL_CreateMulti(uint32_t) {
    MultiMaterial* m = MTL_NewMulti();
    MTL_SetSubCount(m, 1);
    m->dpst_SubMaterial[0] = nullptr;
    return &m->st_Header;
}

void MTL_SetSubCount(MultiMaterial* m, int32_t count) {
    // Meant for a multi-material that has no array yet, because the pointer is replaced without
    // freeing or copying an old one. A count of 0 leaves it null, which MTL_ReleaseMulti relies
    // on.
    if (!m || GOBJ_GetTypeNumber(&m->st_Header) != GOBJ_C_Type_MultiMaterial) return;
    if (count < 0 || static_cast<uint32_t>(count) > kMaxSubMaterials) count = 0;
    m->l_NumberOfSubMaterials = count;
    m->dpst_SubMaterial = count ? OBJ_NewArray<GraphicObject*>(static_cast<size_t>(count)) : nullptr;
}

// The layers are copied one by one, in order, with their current animation state. The textures
// stay shared, so each copied layer takes a reference of its own.
SingleMaterial* MTL_CopySingle(const SingleMaterial* src) {
    auto* s = OBJ_New<SingleMaterial>();
    GOBJ_InitHeader(&s->st_Header, GOBJ_C_Type_SingleMaterial);
    s->ul_Color = src->ul_Color;
    s->ul_Flags = src->ul_Flags;
    s->ul_RenderFlags = src->ul_RenderFlags;
    MaterialLayer** link = &s->pst_FirstLayer;
    for (const MaterialLayer* l = src->pst_FirstLayer; l; l = l->pst_Next) {
        auto* c = OBJ_New<MaterialLayer>();
        *c = *l;
        // The struct copy also took over the source's next pointer. Without this reset the copy
        // would run on into the source's chain.
        c->pst_Next = nullptr;
        if (c->w_Texture >= 0) TEX_AddRef(c->w_Texture);
        *link = c;
        link = &c->pst_Next;
    }
    return s;
}

// A deep copy: the sub-materials of a multi-material are duplicated as well, and empty slots stay
// empty. The duplicate flag goes on the single materials.
GraphicObject* MTL_Duplicate(GraphicObject* material) {
    if (!material) return nullptr;
    if (MultiMaterial* m = AsMulti(material)) {
        MultiMaterial* copy = MTL_NewMulti();
        MTL_SetSubCount(copy, m->l_NumberOfSubMaterials);
        copy->ul_Flags = m->ul_Flags;
        for (int32_t i = 0; i < copy->l_NumberOfSubMaterials; ++i) copy->dpst_SubMaterial[i] = MTL_Duplicate(m->dpst_SubMaterial[i]);
        return &copy->st_Header;
    }
    SingleMaterial* s = AsSingle(material);
    if (!s) return nullptr;
    SingleMaterial* copy = MTL_CopySingle(s);
    copy->ul_Flags |= MTL_C_Flag_Duplicate;
    return &copy->st_Header;
}

// Sums up the layers in one word, so that queries need not walk the chain. It also changes the
// layers by reducing identity UV words to 0. Run it again after changing layers or material flags.
void MTL_ComputeRenderFlags(SingleMaterial* s) {
    MaterialLayer* first = s->pst_FirstLayer;
    if (!first) {
        s->ul_RenderFlags = 0x10;
        return;
    }
    uint32_t f = (s->ul_Flags & MTL_C_Flag_DepthBiased) ? 0x600 : 0;
    // The first layer alone decides on transparency. A blend value or the transparent flag gives
    // both bits 0xC0, while receiving shadows gives just 0x80, and MTL_IsTransparent tells the two
    // apart.
    if (((first->ul_Flags >> 16) & 0xF) || (first->ul_Flags & MTL_C_Layer_Transparent)) f |= 0xC0;
    else if (s->ul_Flags & MTL_C_Flag_ReceivesShadows) f |= 0x80;
    for (MaterialLayer* l = first; l; l = l->pst_Next) {
        if ((l->ul_UVScaleOffsetU == 0x3F800000 && l->ul_UVScaleOffsetU == l->ul_UVScaleOffsetV) ||
            l->ul_UVScaleOffsetU == 0 || l->ul_UVScaleOffsetV == 0) {
            // A zero U word is the sign by which SetLayerUVs skips the transform, so layers that
            // change nothing cost nothing there.
            l->ul_UVScaleOffsetU = 0;
        }
        switch ((l->ul_Flags >> MTL_C_Layer_ColorSourceShift) & 7) {
            case 1: f |= 0x22; break;
            case 2: f |= 0x04; break;
            case 3: f |= 0x10; break;
            case 4: f |= 0x08; break;
            case 7: break;
            default: f |= 0x01; break;
        }
        const uint32_t blend = (l->ul_Flags >> 16) & 0xF;
        const bool constant_alpha = l->ul_Flags & MTL_C_Layer_ConstantAlpha;
        // Blend values 0 and 1 add 0x10 unless the layer has constant alpha. A lone layer with all
        // flags clear thus ends up with 0x11.
        if (blend <= 1 && !constant_alpha) f |= 0x10;
        if ((l->ul_Flags & 0x10) && !constant_alpha) f |= 0x10;
        const uint32_t mode = (l->ul_Flags >> 20) & 0xF;
        if (mode == 3 || mode == 4) f |= 0x20;
        if (l->ul_Flags & 0x8) f |= 0x100;
    }
    s->ul_RenderFlags = f;
}

// ------------------------------------------------------------------ files

GraphicObject* MTL_LoadSingle(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t version) {
    const uint8_t* start = cursor ? *cursor : nullptr;
    // A null cursor, or an end that is not past the start, gives the reader an empty range, so the
    // unsigned size cannot wrap round.
    OBJ_tdst_Reader r(start, start && end > start ? static_cast<uint32_t>(end - start) : 0);
    auto* s = reinterpret_cast<SingleMaterial*>(MTL_CreateSingle());
    const uint32_t v = version;
    r.Skip(8, kAbsent);
    s->ul_Color = r.Long();
    if (v <= 3) s->ul_Color = HalveBytes(s->ul_Color);
    r.Skip(8, kAbsent);
    s->ul_Flags = r.Long();
    // Up to version 1 the stored flags are read to keep the position, then replaced by a fixed
    // set.
    if (v <= 1) s->ul_Flags = 26;
    uint32_t follows = r.Long();
    s->ul_RenderFlags = r.Long();
    if (v >= 2 || (v == 1 && GOBJ_gul_LastFileLength == kVersion1LongLength)) r.Skip(4, kAbsent);
    MaterialLayer** link = &s->pst_FirstLayer;
    while (follows && !r.Failed()) {
        // Bounded by the file: every layer takes bytes, so a looping chain ends.
        if (!r.CheckCount(1, v >= 3 ? kLayerBytes : kLayerBytes - 4, "layer chain longer than the file")) break;
        auto* l = OBJ_New<MaterialLayer>();
        // Each record starts by telling whether another one follows, as the header did for the
        // first.
        follows = r.Short();
        l->uw_Alpha = r.Short();
        l->ul_Flags = r.Long();
        l->ul_UVScaleOffsetU = r.Long();
        l->ul_UVScaleOffsetV = r.Long();
        // The frame stamp bits belong to the running program, so what the file holds there is
        // dropped. Files before version 3 have no such word and get 0, which means no spin.
        l->ul_Anim = v >= 3 ? (r.Long() & ~0x000F0000u) : 0;
        const uint32_t key = r.Long();
        CorrectLayer(l, v, s->ul_Flags);
        l->w_Texture = -1;
        // A failed read could leave a meaningless key, so no texture is looked up then. The layer
        // is still linked below, which lets the error path free it with the rest.
        if (!r.Failed() && key != BIG_C_InvalidKey && key != 0) l->w_Texture = TakeTexture(key);
        *link = l;
        link = &l->pst_Next;
    }
    // On failure the caller's cursor stays where it was, and the layers built so far are freed
    // together with their texture references.
    if (r.Failed()) {
        Damaged(r.Error(), r);
        FreeLayers(s);
        OBJ_Free(s);
        return nullptr;
    }
    // Needs the complete chain with corrected flags, so it comes after the loop.
    MTL_ComputeRenderFlags(s);
    if (cursor) *cursor = r.Position();
    return &s->st_Header;
}

GraphicObject* MTL_LoadMulti(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t) {
    const uint8_t* start = cursor ? *cursor : nullptr;
    OBJ_tdst_Reader r(start, start && end > start ? static_cast<uint32_t>(end - start) : 0);
    const uint32_t count = r.Long();
    // Too large a count gives a material without entries, and its keys are not read.
    const uint32_t kept = count > kMaxSubMaterials ? 0 : count;
    if (r.Failed() || !r.CheckCount(kept, 4, "sub-material count larger than the file")) {
        Damaged(r.Error(), r);
        return nullptr;
    }
    MultiMaterial* m = MTL_NewMulti();
    MTL_SetSubCount(m, static_cast<int32_t>(kept));
    for (uint32_t i = 0; i < kept; ++i) {
        // The slot's own address is handed over below, so it must hold null until the loader fills
        // it. An invalid key leaves it null.
        m->dpst_SubMaterial[i] = nullptr;
        const uint32_t key = r.Long();
        if (key != BIG_C_InvalidKey) {
            LOA_MakeFileRef(key, reinterpret_cast<void**>(&m->dpst_SubMaterial[i]), GOBJ_LoadFromKey, LOA_C_MustExist);
        }
    }
    if (cursor) *cursor = r.Position();
    return &m->st_Header;
}

// ------------------------------------------------------------------ references

int32_t MTL_ReleaseSingle(GraphicObject* go) {
    SingleMaterial* s = AsSingle(go);
    if (!s || s == &MTL_gst_DefaultMaterial) return 0;
    // Returns the references that remain: a count of 2 gives 1 and keeps the material, while 1 or
    // less frees it and gives 0.
    const int32_t before = go->l_RefCount--;
    if (before > 1) return go->l_RefCount;
    FreeLayers(s);
    // The address is forgotten before the memory is freed, so the record of loaded objects does
    // not keep a dead pointer.
    OBJ_ForgetLoadedAddress(s);
    OBJ_Free(s);
    return 0;
}

int32_t MTL_ReleaseMulti(GraphicObject* go) {
    MultiMaterial* m = AsMulti(go);
    if (!m) return 0;
    // The sub-materials lose a reference on every release, not just on the last, to match
    // MTL_AddRefMulti, which adds one to each of them every time.
    for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i) GOBJ_CallRelease(m->dpst_SubMaterial[i]);
    const int32_t before = go->l_RefCount--;
    if (before > 1) return go->l_RefCount;
    if (m->l_NumberOfSubMaterials) OBJ_Free(m->dpst_SubMaterial);
    m->l_NumberOfSubMaterials = 0;
    OBJ_ForgetLoadedAddress(m);
    OBJ_Free(m);
    return 0;
}

GraphicObject* MTL_AddRefMulti(GraphicObject* go) {
    MultiMaterial* m = AsMulti(go);
    if (!m) return go;
    // Each reference on the whole is also one on every part. MTL_ReleaseMulti must undo both in
    // the same way.
    for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i) GOBJ_CallAddRef(m->dpst_SubMaterial[i]);
    ++go->l_RefCount;
    return go;
}

// ------------------------------------------------------------------ accessors

uint32_t MTL_GetRenderFlags(GraphicObject* go, int32_t) {
    SingleMaterial* s = AsSingle(go);
    return s ? s->ul_RenderFlags : 0;
}

// Element -1 asks for the multi-material's own flags. Elements past the end use the last
// sub-material: with three entries, element 7 reads entry 2.
uint32_t MTL_GetMultiFlags(GraphicObject* go, int32_t element) {
    MultiMaterial* m = AsMulti(go);
    if (!m) return 0;
    if (element == -1) return m->ul_Flags;
    if (m->l_NumberOfSubMaterials <= 0) return 0;
    return CallFlags(m->dpst_SubMaterial[std::min(element, m->l_NumberOfSubMaterials - 1)], element);
}

uint32_t MTL_GetElementFlags(GraphicObject* material, int element, GraphicObject* mesh) {
    // The same flags as for one plain layer with no bits set.
    if (!material) return 0x11;
    MultiMaterial* m = AsMulti(material);
    const auto* geo = GOBJ_GetTypeNumber(mesh) == GOBJ_C_Type_Mesh ? reinterpret_cast<const MeshRecord*>(mesh) : nullptr;
    if (m && element == -1 && geo) {
        // For a whole mesh, bits 0x200 and 0x40 survive if every element has them, while the
        // others need just one element. Flags 0x241 and 0x0C0 combine to 0x0C1: 0x40 is in both,
        // 0x200 is not.
        uint32_t and_bits = 0x240, or_bits = 0;
        for (int32_t i = 0; i < geo->l_NbElements; ++i) {
            const uint32_t f = MTL_GetMultiFlags(material, geo->dst_Element[i].l_MaterialId);
            and_bits &= f;
            or_bits |= f;
        }
        return (or_bits & ~0x240u) | and_bits;
    }
    return CallFlags(material, element);
}

bool MTL_IsTransparent(GraphicObject* material, int32_t element, uint32_t, GraphicObject* mesh) {
    if (!material) return false;
    MultiMaterial* m = AsMulti(material);
    if (!m) return (CallFlags(material, element) & 0xC0) != 0;
    const uint32_t b = CallFlags(material, element);
    // Bit 0x40 settles the matter. Bit 0x80 alone does too for a single element or without a mesh,
    // but for a whole mesh the sub-materials that its elements use are asked.
    if (b & 0x40) return true;
    if (!(b & 0x80)) return false;
    const auto* geo = GOBJ_GetTypeNumber(mesh) == GOBJ_C_Type_Mesh ? reinterpret_cast<const MeshRecord*>(mesh) : nullptr;
    if (!geo || element != -1) return true;
    uint32_t any = 0;
    for (int32_t i = 0; i < geo->l_NbElements; ++i) any |= MTL_GetMultiFlags(material, geo->dst_Element[i].l_MaterialId);
    return (any & 0xC0) != 0;
}

// Sets one byte per texture index, so the table must have room for every index in use.
// Multi-materials nested inside another are skipped, which keeps the recursion one level deep.
void MTL_MarkUsedTextures(GraphicObject* material, uint8_t* table) {
    if (!material || !table) return;
    if (MultiMaterial* m = AsMulti(material)) {
        for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i) {
            GraphicObject* sub = m->dpst_SubMaterial[i];
            if (sub && !AsMulti(sub)) MTL_MarkUsedTextures(sub, table);
        }
        return;
    }
    SingleMaterial* s = AsSingle(material);
    if (!s) return;
    for (const MaterialLayer* l = s->pst_FirstLayer; l; l = l->pst_Next) {
        if (l->w_Texture == -1) continue;
        table[static_cast<uint16_t>(l->w_Texture)] = 1;
        const TextureListEntry* e = TEX_GetTexture(l->w_Texture);
        if (e && (e->uw_Flags & TEX_C_Description)) {
            // A description refers to a base texture, which is in use as well and must be marked
            // even if no layer names it.
            const TextureDescription* d = TEX_EntryDescription(e);
            if (d && static_cast<uint16_t>(d->w_BaseIndex) != 0xFFFF) table[static_cast<uint16_t>(d->w_BaseIndex)] = 1;
        }
    }
}

// Does no clamping, unlike PickSub: an index past the end gives null.
GraphicObject* MTL_GetMultiEntry(GraphicObject* multi, uint32_t index) {
    MultiMaterial* m = AsMulti(multi);
    if (!m || index >= static_cast<uint32_t>(m->l_NumberOfSubMaterials)) return nullptr;
    return m->dpst_SubMaterial[index];
}

namespace {
// Clamps at both ends: with three entries, element -1 gives entry 0 and element 5 gives entry 2. A
// material that is not multi stands for itself.
GraphicObject* PickSub(GraphicObject* material, int32_t element) {
    MultiMaterial* m = AsMulti(material);
    if (!m) return material;
    if (m->l_NumberOfSubMaterials <= 0) return nullptr;
    return m->dpst_SubMaterial[std::clamp(element, 0, m->l_NumberOfSubMaterials - 1)];
}
}  // namespace

void MTL_GetMaterialParams(GraphicObject* material, SingleMaterial** out, int32_t element) {
    *out = nullptr;
    *out = AsSingle(PickSub(material, element));
}

// A layer number of 0 or less gives the first layer, and one past the end of the chain gives null.
void MTL_GetLayer(GraphicObject* material, MaterialLayer** out, int32_t element, int32_t layer) {
    *out = nullptr;
    SingleMaterial* s = AsSingle(PickSub(material, element));
    if (!s) return;
    MaterialLayer* l = s->pst_FirstLayer;
    for (int32_t i = 0; i < layer && l; ++i) l = l->pst_Next;
    *out = l;
}

// Does not look inside a multi-material: it gives -1, as for a material without layers.
int16_t MTL_GetFirstLayerTexture(GraphicObject* material) {
    const SingleMaterial* s = AsSingle(material);
    return s && s->pst_FirstLayer ? s->pst_FirstLayer->w_Texture : int16_t{-1};
}

// Never returns null: a missing material, an empty slot or another type gives the default. The
// drawing code depends on this.
SingleMaterial* MTL_ResolveForElement(GraphicObject* material, int32_t index) {
    if (!material) return &MTL_gst_DefaultMaterial;
    if (AsMulti(material)) {
        SingleMaterial* s = AsSingle(PickSub(material, index));
        return s ? s : &MTL_gst_DefaultMaterial;
    }
    SingleMaterial* s = AsSingle(material);
    return s ? s : &MTL_gst_DefaultMaterial;
}

// ------------------------------------------------------------------ module

void MTL_InitModule() {
    GraphicObjectType& multi = GraphicObjectTypeTable[GOBJ_C_Type_MultiMaterial];
    multi.pfn_Create = MTL_CreateMulti;
    multi.pfn_Load = MTL_LoadMulti;
    multi.pfn_Release = MTL_ReleaseMulti;
    multi.pfn_AddRef = MTL_AddRefMulti;
    multi.pfn_MaterialFlags = MTL_GetMultiFlags;
    GraphicObjectType& single = GraphicObjectTypeTable[GOBJ_C_Type_SingleMaterial];
    single.pfn_Create = MTL_CreateSingle;
    single.pfn_Load = MTL_LoadSingle;
    // Duplicating a single material through the type table gives null. MTL_Duplicate does its
    // copying directly, without this entry.
    single.pfn_Duplicate = [](GraphicObject*) -> GraphicObject* { return nullptr; };
    single.pfn_Release = MTL_ReleaseSingle;
    single.pfn_MaterialFlags = MTL_GetRenderFlags;
    // The header must carry the single type, since AsSingle would otherwise reject the default
    // material. It has no layers, so the last call gives it render flags 0x10.
    GOBJ_InitHeader(&MTL_gst_DefaultMaterial.st_Header, GOBJ_C_Type_SingleMaterial);
    MTL_gst_DefaultMaterial.ul_Color = 0xFFFFFFFF;
    MTL_gst_DefaultMaterial.ul_Flags = 0;
    MTL_gst_DefaultMaterial.pst_FirstLayer = nullptr;
    MTL_ComputeRenderFlags(&MTL_gst_DefaultMaterial);
}
