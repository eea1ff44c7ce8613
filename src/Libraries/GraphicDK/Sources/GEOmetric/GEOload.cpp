/*
 * Builds mesh records from files, frees them again, and keeps a list of textures shared by key.
 * GOBJ_LoadFromKey reads a file and passes its body to the load function of its type, so
 * MESH_InitModule must have filled the type table before a mesh is loaded. MESH_Load then reads
 * the tables in file order through a reader that remembers a failure, and checks the counts
 * against the bytes left before it allocates. A failed load destroys the partly built mesh, which
 * works because pieces are attached to the record early and MESH_FreeContent accepts a record that
 * is only partly filled.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCDraw.h"

// Set as soon as the bytes are read, so a file whose header or body then proves damaged has
// changed it as well.
uint32_t GOBJ_gul_LastFileLength = 0;

namespace {

// Marks fields that speed-mode files leave out; the reader's skips and reads that carry it consume
// nothing in that form.
constexpr uint32_t kAbsent = LOA_C_SpeedModeAbsent;
// The smallest bytes one entry of each table takes in a file (speed-mode
// form), which bounds every count before anything is allocated.
constexpr uint64_t kPointBytes = 12;
constexpr uint64_t kUVBytes = 8;
// Triangle count and material number, four bytes each; the other header bytes depend on the
// version and the file form.
constexpr uint64_t kElementHeaderBytes = 8;
// Three point and three UV indices of two bytes, then a four-byte smoothing group: 12 + 4 = 16.
constexpr uint64_t kTriangleBytes = 16;
constexpr uint64_t kBoneBytes = 4 + sizeof(MATH_tdst_Matrix);
constexpr uint64_t kSpriteListBytes = 16;
// Smoothing group of the extra triangle that closes an element's triangle array.
constexpr uint32_t kTerminator = 0xFFFFFFFF;

// Head of a singly linked list kept in order of creation, since new records are hung on the last
// link.
SharedTexture* g_shared_textures = nullptr;

// The cast back from the header works only while st_Header is the first member of MeshRecord,
// because MESH_Load hands out the address of that member.
MeshRecord* AsMesh(const GraphicObject* go) {
    return GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Mesh
               ? reinterpret_cast<MeshRecord*>(const_cast<GraphicObject*>(go))
               : nullptr;
}

void Report(const char* what, const OBJ_tdst_Reader& r) {
    PC_DebugPrintf("GOBJ_LoadFromKey: file 0x%08X is damaged: %s (byte %u)\n", LOA_GetCurrentRefKey(), what,
                   r.Failed() ? r.ErrorOffset() : r.Offset());
}

// Each step rewrites the word with the result of the previous ones.
uint32_t NormaliseDisplayFlags(uint32_t f) {
    // The order counts. With bits 5 and 6 set (0x60), bit 4 is first switched on by bit 6, and
    // then holds bit 2 off although bit 5 asks for it, giving 0x70. Computing bit 2 first would
    // leave it on.
    auto bit = [&](int b) { return (f >> b) & 1u; };
    auto set = [&](int b, uint32_t on) { f = (f & ~(1u << b)) | ((on & 1u) << b); };
    set(12, (bit(12) | bit(13)) & ~bit(14));
    set(15, bit(15) | bit(16));
    set(4, bit(4) | bit(6));
    set(2, (bit(2) | bit(5)) & ~bit(4));
    set(7, bit(7) & ~bit(9));
    set(8, bit(8) & ~bit(10));
    return f;
}

// The capacity is a six-bit field, 0 to 63. Without settings it is 0, so a kind-3 mesh with at
// least one bone counts as too large.
uint32_t SkinningCapacity() {
    const GameSettingsMgr* s = PC_GetGameSettings();
    if (!s) return 0;
    return (s->m.ul_Capabilities >> GSM_CAP_VS_CONST_SHIFT) & 63u;
}

uint32_t BoneCount(const MeshRecord* m) { return m->pst_Skin ? m->pst_Skin->uw_NbBones : 0; }

bool ReadSkin(OBJ_tdst_Reader& r, MeshRecord* m, uint32_t points) {
    const uint16_t flags = r.Short();
    const uint16_t bones = r.Short();
    if (!r.CheckCount(bones, kBoneBytes, "bone count larger than the file")) return false;
    auto* skin = OBJ_New<MeshSkin>();
    skin->uw_Flags = flags;
    skin->uw_NbBones = bones;
    skin->dpst_Bones = OBJ_NewArray<MeshBone*>(bones);
    // Attached before the bones are read, so that a failure below leaves the skin where
    // MESH_FreeContent finds it; FreeSkin passes over the slots that are still null.
    m->pst_Skin = skin;
    // Bones are stored last first: in a skin of three, the first bone in the file goes to slot 2.
    for (int i = bones - 1; i >= 0; --i) {
        auto* bone = OBJ_New<MeshBone>();
        skin->dpst_Bones[i] = bone;
        bone->uw_BoneId = r.Short();
        const uint16_t weights = r.Short();
        r.Matrix(&bone->st_Matrix);
        if (!r.CheckCount(weights, 4, "weight count larger than the file")) return false;
        bone->pul_Weights = OBJ_NewArray<uint32_t>(size_t{weights} + 4);
        uint16_t kept = 0;
        for (uint16_t w = 0; w < weights; ++w) {
            // The low half is the point number and the high half is kept as read. An item
            // 0x80000005 names point 5 and is kept if the mesh has at least six points.
            const uint32_t item = r.Long();
            // A weight on a point the mesh lacks would skin outside the
            // destination: it is dropped.
            if ((item & 0xFFFF) < points) bone->pul_Weights[kept++] = item;
        }
        // Counts the weights that were kept, which may be fewer than the file announced.
        bone->uw_NbWeights = kept;
    }
    return !r.Failed();
}

// Brings an index past the end to the last entry: 12 in a table of 10 becomes 9. With an empty
// table the index is returned unchanged.
uint16_t Clamp(uint16_t index, int32_t count) {
    return count > 0 && index >= count ? static_cast<uint16_t>(count - 1) : index;
}

// Strips replace the element's triangle array, but l_NbTriangles is left alone because
// ReadPrebuilt sizes the element's index data from it.
bool ReadStrips(OBJ_tdst_Reader& r, MeshRecord* m, MeshElement* e) {
    OBJ_Free(e->dst_Triangle);
    e->dst_Triangle = nullptr;
    auto* set = OBJ_New<MeshStripSet>();
    e->pst_Strip = set;
    set->ul_Flags = r.Long();
    const uint32_t strips = r.Long();
    if (!r.CheckCount(strips, 4, "strip count larger than the file")) return false;
    std::vector<std::array<uint16_t, 2>> pairs;
    std::vector<int32_t> counts;
    counts.reserve(strips);
    for (uint32_t s = 0; s < strips && !r.Failed(); ++s) {
        uint32_t n = r.Long();
        // The top bit says that no table of words precedes the pairs. 0x80000005 means five pairs
        // at once; a plain 5 means five words to pass over, where the file form has them, and then
        // five pairs. That is why the check below asks for 8 bytes per vertex in the fuller form.
        if (n & 0x80000000u) {
            n &= 0x7FFFFFFFu;
        } else {
            if (!r.CheckCount(n, r.Present(kAbsent) ? 8 : 4, "strip longer than the file")) return false;
            r.Skip(n * 4, kAbsent);
        }
        if (!r.CheckCount(n, 4, "strip longer than the file")) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t point = r.Short();
            const uint16_t uv = r.Short();
            pairs.push_back({Clamp(point, m->l_NbPoints), Clamp(uv, m->l_NbUVs)});
        }
        counts.push_back(static_cast<int32_t>(n));
    }
    if (r.Failed()) return false;
    set->l_NbStrips = static_cast<int32_t>(strips);
    set->dst_Strip = OBJ_NewArray<MeshStrip>(strips);
    // One block holds the pairs of all strips, and each strip points into it, so MESH_FreeElement
    // frees the vertices once. Strips of 4 and 6 vertices start at pairs 0 and 4.
    set->pst_Vertices = reinterpret_cast<uint16_t(*)[2]>(OBJ_NewArray<uint16_t>(pairs.size() * 2));
    if (!pairs.empty()) std::memcpy(set->pst_Vertices, pairs.data(), pairs.size() * 4);
    size_t at = 0;
    for (uint32_t s = 0; s < strips; ++s) {
        set->dst_Strip[s].l_NbVertices = counts[s];
        set->dst_Strip[s].dauw_Pairs = set->pst_Vertices + at;
        at += static_cast<size_t>(counts[s]);
    }
    return true;
}

bool ReadSpriteLists(OBJ_tdst_Reader& r, MeshRecord* m) {
    const uint32_t n = r.Long();
    // A count of zero or above the limit leaves the mesh without sprite lists and is not reported
    // as damage.
    if (n == 0 || n > MESH_C_MaxSpriteLists) return !r.Failed();
    r.Skip(4);
    if (!r.CheckCount(n, kSpriteListBytes, "sprite-list count larger than the file")) return false;
    // The count goes in before the lists are filled; when a later list fails, MESH_FreeContent
    // walks them all to free the sprites already read.
    m->l_NbSpriteLists = static_cast<int32_t>(n);
    m->dst_SpriteList = OBJ_NewArray<MeshSpriteList>(n);
    for (int i = static_cast<int>(n) - 1; i >= 0; --i) {
        MeshSpriteList& l = m->dst_SpriteList[i];
        l.f_Ratio = r.Float();
        l.f_Size = r.Float();
        l.l_MaterialId = static_cast<int32_t>(r.Long());
        const uint32_t sprites = r.Long();
        r.Skip(4, kAbsent);
        if (!r.CheckCount(sprites, 4, "sprite count larger than the file")) return false;
        l.l_NbSprites = static_cast<int32_t>(sprites);
        l.pst_Sprites = OBJ_NewArray<uint32_t>(sprites);
        for (uint32_t s = 0; s < sprites; ++s) {
            const uint16_t point = r.Short();
            const uint16_t high = r.Short();
            // Only the low half is a point index and gets clamped; the high half is put back
            // unchanged.
            l.pst_Sprites[s] = (uint32_t{high} << 16) | Clamp(point, m->l_NbPoints);
        }
    }
    return !r.Failed();
}

// A static vertex buffer of the renderer holding a copy of the data, sent to
// the device by the first draw that binds it. Loader thread too: the
// manager's lists are never used by both threads at once, and the device
// makes the buffer's GL part on the thread that holds its context.
PCVertexBuffer* NewVertexBuffer(uint32_t count, uint32_t stride, const uint8_t* data) {
    // The copy is not bounded here: the caller must have compared count x stride with the bytes it
    // holds, as both callers do.
    PCVertexBuffer* b = g_BufferMgr.CreateVertexBuffer(count, stride, 0);
    std::memcpy(b->mp_Data.get(), data, size_t{count} * stride);
    b->muc_Dirty = 1;
    return b;
}

PCIndexBufferRef* NewIndexBuffer(uint32_t triangles, const uint8_t* data) {
    auto* ref = OBJ_New<PCIndexBufferRef>();
    // The indices go through an aligned copy because file data may start at an odd address. The
    // vector dies on return, so Init must be done with it by then.
    std::vector<uint16_t> indices(size_t{triangles} * 3);
    std::memcpy(indices.data(), data, indices.size() * 2);
    ref->Init(static_cast<int32_t>(triangles), indices.data());
    return ref;
}

// Reads the vertex-data block {S, kind, then S bytes: N, W, N x W bytes};
// `capacity_failed` says whether a kind-3 mesh cannot be skinned here.
bool ReadVertexData(OBJ_tdst_Reader& r, MeshRecord* m, bool* capacity_failed) {
    const uint32_t size = r.Long();
    *capacity_failed = false;
    if (size == 0) {
        m->l_VertexKind = 0;
        m->pst_VertexBuffer = nullptr;
        m->b_NoVertexBuffer = 1;
        return !r.Failed();
    }
    m->b_NoVertexBuffer = 0;
    m->l_VertexKind = static_cast<int32_t>(r.Long());
    // The size covers the count, the stride and the vertices, but not the kind word, which has
    // been read already.
    if (!r.CheckCount(size, 1, "vertex data longer than the file")) return false;
    if (size < 8) {
        r.Fail("vertex data smaller than its header");
        return false;
    }
    const uint8_t* block = r.Position();
    uint32_t count, stride;
    std::memcpy(&count, block, 4);
    std::memcpy(&stride, block + 4, 4);
    // The product is formed in 64 bits so that a huge count cannot wrap round and pass. A block of
    // 248 bytes leaves 240 after its two words, room for ten vertices of 24 bytes.
    if (uint64_t{count} * stride > size - 8) {
        r.Fail("vertex count x size larger than the vertex data");
        return false;
    }
    *capacity_failed = m->l_VertexKind == 3 && SkinningCapacity() < BoneCount(m);
    // Empty data and a skin with too many bones both leave the mesh without a vertex buffer. The
    // block is still stepped over below, so the reader stands at the index data.
    if (count == 0 || stride == 0 || *capacity_failed) {
        m->pst_VertexBuffer = nullptr;
        m->b_NoVertexBuffer = 1;
    } else {
        m->pst_VertexBuffer = NewVertexBuffer(count, stride, block + 8);
    }
    r.Advance(size);
    return !r.Failed();
}

bool ReadPrebuilt(OBJ_tdst_Reader& r, MeshRecord* m, bool with_elements) {
    // The element table exists only in speed-mode data and only when the mesh's load flags
    // announce it.
    if (r.SpeedMode() && with_elements) {
        const uint32_t n = r.Long();
        if (!r.CheckCount(n, 8, "prebuilt element count larger than the file")) return false;
        // A mesh that has no elements yet gets them from this table. Otherwise its own array
        // stays, and table entries beyond its end are read but ignored, which keeps the reader in
        // step.
        if (n && !m->dst_Element) {
            m->l_NbElements = static_cast<int32_t>(n);
            m->dst_Element = OBJ_NewArray<MeshElement>(n);
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t material = r.Long();
            const uint32_t triangles = r.Long();
            if (i < static_cast<uint32_t>(m->l_NbElements)) {
                m->dst_Element[i].l_MaterialId = static_cast<int32_t>(material);
                m->dst_Element[i].l_NbTriangles = static_cast<int32_t>(triangles);
            }
        }
    }
    bool capacity_failed = false;
    if (!ReadVertexData(r, m, &capacity_failed)) return false;
    // A non-zero word announces index data for each element in turn: three two-byte indices per
    // triangle, so 100 triangles take 600 bytes. When the skin is too large the bytes are stepped
    // over without building a buffer.
    if (r.Long()) {
        for (int32_t i = 0; i < m->l_NbElements; ++i) {
            MeshElement& e = m->dst_Element[i];
            const uint32_t triangles = static_cast<uint32_t>(e.l_NbTriangles);
            if (!r.CheckCount(triangles, 6, "index data longer than the file")) return false;
            if (!capacity_failed && triangles) {
                e.pst_IndexBuffer = NewIndexBuffer(triangles, r.Position());
            }
            r.Advance(triangles * 6);
        }
    }
    // Left until the end because the vertex and index blocks had to be passed over first; the mesh
    // then counts as having no prebuilt vertices.
    if (capacity_failed) m->l_VertexKind = 0;
    return !r.Failed();
}

void FreeSkin(MeshSkin* skin) {
    if (!skin) return;
    for (uint16_t i = 0; i < skin->uw_NbBones; ++i) {
        if (!skin->dpst_Bones[i]) continue;
        OBJ_Free(skin->dpst_Bones[i]->pul_Weights);
        OBJ_Free(skin->dpst_Bones[i]);
    }
    OBJ_Free(skin->dpst_Bones);
    OBJ_Free(skin);
}

void FreeElementExtra(MeshElementExtra* extra) {
    if (!extra) return;
    for (uint32_t i = 0; i < extra->ul_Count && extra->dst_Entries; ++i) {
        MeshElementExtraEntry& e = extra->dst_Entries[i];
        // The second word of each pair is the loader address of a separate allocation, so it is
        // turned back into a pointer and freed before the array that holds it.
        for (uint32_t k = 0; k < e.ul_NbPairs && e.dpul_Pairs; ++k) OBJ_Free(OBJ_p_FromLoaderAddress(e.dpul_Pairs[k][1]));
        OBJ_Free(e.dpul_Pairs);
    }
    OBJ_Free(extra->dst_Entries);
    OBJ_Free(extra);
}

// For a mesh that was not handed out yet: unlike MESH_Release, it neither looks at the reference
// count nor forgets a loaded address.
void DestroyMesh(MeshRecord* m) {
    MESH_FreeContent(m);
    OBJ_Free(m);
}

}  // namespace

// ------------------------------------------------------------------ record

MeshRecord* MESH_Create(int32_t points, int32_t uvs, int32_t elements, int32_t colors) {
    auto* m = OBJ_New<MeshRecord>();
    GOBJ_InitHeader(&m->st_Header, GOBJ_C_Type_Mesh);
    m->l_NbPoints = points;
    m->l_NbUVs = uvs;
    m->l_NbElements = elements;
    m->b_NoVertexBuffer = 1;
    m->l_NbColors = colors;
    MESH_AllocArrays(m, 1);
    return m;
}

// Takes its sizes from the counts already in the record and overwrites the pointers without
// freeing them, so it is meant for a record that owns no arrays. MESH_Load can call it after
// MESH_Create because the latter ran with all counts zero.
void MESH_AllocArrays(MeshRecord* m, int with_normals) {
    const auto colors = static_cast<uint32_t>(m->l_NbColors > 0 ? m->l_NbColors : 0);
    m->dul_PointColors = nullptr;
    if (m->l_NbPoints > 0) {
        m->dst_Point = OBJ_NewArray<MATH_tdst_Vector>(static_cast<size_t>(m->l_NbPoints));
        m->dst_PointNormal = with_normals ? OBJ_NewArray<MATH_tdst_Vector>(static_cast<size_t>(m->l_NbPoints)) : nullptr;
        if (colors) {
            // The published pointer is word 3 of the block, which holds the count, and the colours
            // start one word later. For 100 colours the block has 104 words: [3] is 100 and [4] to
            // [103] are the colours. MESH_FreeContent steps back by the same 3.
            uint32_t* block = OBJ_NewArray<uint32_t>(size_t{colors} + 4);
            block[3] = colors;
            m->dul_PointColors = block + 3;
        }
    }
    if (m->l_NbUVs > 0) m->dst_UV = reinterpret_cast<float(*)[2]>(OBJ_NewArray<float>(static_cast<size_t>(m->l_NbUVs) * 2));
    if (m->l_NbElements > 0) m->dst_Element = OBJ_NewArray<MeshElement>(static_cast<size_t>(m->l_NbElements));
}

void MESH_InitElements(MeshElement* e) {
    if (e->l_NbTriangles > 0) {
        // One entry more than the count: an element of two triangles gets three, and the third
        // carries the terminator as its smoothing group.
        e->dst_Triangle = OBJ_NewArray<MeshTriangle>(static_cast<size_t>(e->l_NbTriangles) + 1);
        e->dst_Triangle[e->l_NbTriangles].ul_SmoothingGroup = kTerminator;
    }
    e->pst_Strip = nullptr;
    e->pst_IndexBuffer = nullptr;
}

// Frees what the element owns but not the element itself, which is part of the mesh's array.
// Pointers and count are reset, so a second call finds nothing left to free.
void MESH_FreeElement(MeshElement* e) {
    OBJ_Free(e->dst_Triangle);
    e->dst_Triangle = nullptr;
    e->l_NbTriangles = 0;
    if (e->pst_Strip) {
        OBJ_Free(e->pst_Strip->pst_Vertices);
        OBJ_Free(e->pst_Strip->dst_Strip);
        OBJ_Free(e->pst_Strip);
        e->pst_Strip = nullptr;
    }
    if (e->pst_IndexBuffer) {
        e->pst_IndexBuffer->Release();
        OBJ_Free(e->pst_IndexBuffer);
        e->pst_IndexBuffer = nullptr;
    }
}

// Leaves an empty record that could be filled again; the record itself stays allocated. The loops
// test the array as well as the count, because a count can be set before its array exists.
void MESH_FreeContent(MeshRecord* m) {
    if (!m) return;
    OBJ_Free(m->dst_Point);
    OBJ_Free(m->dst_PointNormal);
    if (m->dul_PointColors) OBJ_Free(m->dul_PointColors - 3);
    m->dst_Point = m->dst_PointNormal = nullptr;
    m->dul_PointColors = nullptr;
    m->l_NbPoints = 0;
    m->l_NbColors = 0;
    FreeSkin(m->pst_Skin);
    m->pst_Skin = nullptr;
    OBJ_Free(m->dst_UV);
    m->dst_UV = nullptr;
    m->l_NbUVs = 0;
    FreeElementExtra(m->pst_ElementExtra);
    m->pst_ElementExtra = nullptr;
    // The elements' contents must go before the array, since their pointers are stored in it.
    for (int32_t i = 0; i < m->l_NbElements && m->dst_Element; ++i) MESH_FreeElement(&m->dst_Element[i]);
    OBJ_Free(m->dst_Element);
    m->dst_Element = nullptr;
    m->l_NbElements = 0;
    if (m->pst_VertexBuffer) m->pst_VertexBuffer->Release();
    m->pst_VertexBuffer = nullptr;
    for (int32_t i = 0; i < m->l_NbSpriteLists && m->dst_SpriteList; ++i) OBJ_Free(m->dst_SpriteList[i].pst_Sprites);
    OBJ_Free(m->dst_SpriteList);
    m->dst_SpriteList = nullptr;
    m->l_NbSpriteLists = 0;
    m->ul_Flags = 0;
}

int32_t MESH_Release(GraphicObject* go) {
    MeshRecord* m = AsMesh(go);
    if (!m) return 0;
    // The test uses the count before the decrement: 3 returns 2 and keeps the mesh, while 1 or
    // less frees it and returns 0.
    const int32_t before = go->l_RefCount--;
    if (before > 1) return go->l_RefCount;
    MESH_FreeContent(m);
    // Done while the mesh still exists, so that its address is no longer registered once the
    // memory can be used again.
    OBJ_ForgetLoadedAddress(m);
    OBJ_Free(m);
    return 0;
}

uint32_t MESH_Prepare(OBJ_tdst_Visual* visual, uint32_t* out) {
    if (out) *out = visual ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(visual->pst_GO)) : 0;
    return 1;
}

void MESH_MarkUsedTextures(GraphicObject* go, uint8_t* table, GraphicObject* material) {
    const MeshRecord* m = AsMesh(go);
    if (!m || !table) return;
    // A material that is not a multi-material serves the whole mesh, so the elements need not be
    // looked at.
    if (GOBJ_GetTypeNumber(material) != GOBJ_C_Type_MultiMaterial) {
        MTL_MarkUsedTextures(material, table);
        return;
    }
    const auto* multi = reinterpret_cast<const MultiMaterial*>(material);
    const int32_t count = multi->l_NumberOfSubMaterials;
    if (count <= 0) return;
    for (int32_t i = 0; i < m->l_NbElements; ++i) {
        const int32_t id = m->dst_Element[i].l_MaterialId;
        // An element whose number is out of range falls back to sub-material 0, whereas a sprite
        // list with such a number marks nothing. With three sub-materials, number 5 marks 0 for an
        // element and none for a sprite list.
        MTL_MarkUsedTextures(multi->dpst_SubMaterial[id >= 0 && id < count ? id : 0], table);
    }
    for (int32_t i = 0; i < m->l_NbSpriteLists; ++i) {
        const int32_t id = m->dst_SpriteList[i].l_MaterialId;
        if (id >= 0 && id < count) MTL_MarkUsedTextures(multi->dpst_SubMaterial[id], table);
    }
}

// ------------------------------------------------------------------ file

GraphicObject* MESH_Load(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t version) {
    const uint8_t* start = cursor ? *cursor : nullptr;
    // A null cursor or an end that is not past the start gives a reader of length zero, so the
    // load fails at its first check instead of reading memory.
    OBJ_tdst_Reader r(start, start && end > start ? static_cast<uint32_t>(end - start) : 0);
    MeshRecord* m = MESH_Create(0, 0, 0, 0);
    // Prefers the reader's own message to the general one, and frees the mesh, so each error path
    // below is a single return. The caller's cursor is not moved.
    auto fail = [&](const char* what) -> GraphicObject* {
        Report(r.Failed() ? r.Error() : what, r);
        DestroyMesh(m);
        return nullptr;
    };
    const uint32_t v = version;
    if (v >= 4) m->ul_DisplayFlags = NormaliseDisplayFlags(r.Long());
    uint32_t load_flags = 0;
    if (v == 6) {
        r.Skip(20, kAbsent);
        r.Skip(4);
    } else if (v >= 7) {
        load_flags = r.Long();
    }
    const uint32_t points = r.Long();
    const uint32_t colors_read = r.Long();
    const uint32_t color_flag = v >= 3 ? r.Long() : 0;
    // Without the flag the mesh gets no colours, but the count read from the file is still needed
    // to pass over the table. With it, the mesh holds one colour per point whatever the file's
    // count.
    uint32_t colors = color_flag ? colors_read : 0;
    if (color_flag && colors) colors = points;
    const uint32_t uvs = r.Long();
    const uint32_t elements = r.Long();
    r.Skip(4, kAbsent);
    if (v <= 1) r.Skip(4);
    if (r.Failed()) return fail("header");
    // Must come before the skin, which uses the point count to drop weights on points that do not
    // exist.
    if (!r.CheckCount(points, kPointBytes, "point count larger than the file")) return fail("points");
    if (r.Long() == MESH_C_SkinMarker && !ReadSkin(r, m, points)) return fail("skin");
    // Versions 1 and 2 store this word but its value is dropped; the word still has to be read to
    // stay in step with the file.
    uint32_t normals = v >= 1 ? r.Long() : 0;
    if (v <= 2) normals = 0;
    // The points are checked again because the skin has used up bytes since the first check.
    if (!r.CheckCount(points, kPointBytes, "point count larger than the file") ||
        !r.CheckCount(uvs, kUVBytes, "UV count larger than the file") ||
        !r.CheckCount(elements, kElementHeaderBytes, "element count larger than the file")) {
        return fail("counts");
    }
    m->l_NbPoints = static_cast<int32_t>(points);
    m->l_NbUVs = static_cast<int32_t>(uvs);
    m->l_NbElements = static_cast<int32_t>(elements);
    m->l_NbColors = static_cast<int32_t>(colors);
    MESH_AllocArrays(m, normals != 0);

    r.Bytes(m->dst_Point, points * 12);
    // Without normals to keep there is no destination, and the block is marked as one that
    // speed-mode files omit.
    r.Bytes(normals ? static_cast<void*>(m->dst_PointNormal) : nullptr, points * 12, normals ? 1 : kAbsent);
    // With 100 points and 80 colours in the file, 80 are read and the last 20 keep the fill value
    // set below.
    const uint32_t stored_colors = std::min(points, colors_read);
    if (color_flag && m->dul_PointColors) {
        // Colours the file does not give leave the vertex colour unchanged.
        std::fill_n(m->dul_PointColors + 1, colors, 0xFFFFFFFFu);
        r.Bytes(m->dul_PointColors + 1, stored_colors * 4);
    } else if (!color_flag) {
        if (!r.CheckCount(stored_colors, r.Present(kAbsent) ? 4 : 0, "colour table longer than the file"))
            return fail("colours");
        r.Skip(stored_colors * 4, kAbsent);
    }
    r.Bytes(m->dst_UV, uvs * 8);
    if (r.Failed()) return fail("arrays");

    // The element headers all come before the first triangle, so the bound applies to the running
    // sum: elements that would fit one by one may not fit together. 64 bits keep the products from
    // wrapping.
    uint64_t triangle_bytes = 0;
    for (uint32_t i = 0; i < elements; ++i) {
        MeshElement& e = m->dst_Element[i];
        const uint32_t triangles = r.Long();
        e.l_MaterialId = static_cast<int32_t>(r.Long());
        if (v <= 1) r.Skip(8);
        r.Skip(24, kAbsent);
        triangle_bytes += uint64_t{triangles} * kTriangleBytes;
        if (r.Failed() || !r.CheckCount(triangle_bytes, 1, "triangle count larger than the file"))
            return fail("element headers");
        e.l_NbTriangles = static_cast<int32_t>(triangles);
        MESH_InitElements(&e);
    }
    for (uint32_t i = 0; i < elements; ++i) {
        MeshElement& e = m->dst_Element[i];
        // Stops before the extra entry, so the terminator written by MESH_InitElements survives.
        for (int32_t t = 0; t < e.l_NbTriangles; ++t) {
            MeshTriangle& tri = e.dst_Triangle[t];
            for (uint16_t& p : tri.auw_Index) p = r.Short();
            for (uint16_t& p : tri.auw_UV) p = r.Short();
            tri.ul_SmoothingGroup = r.Long();
            r.Skip(4, kAbsent);
            // Later code uses these numbers to index the point and UV arrays, so they are brought
            // into range once here. In a mesh without UVs the UV numbers stay as read.
            for (uint16_t& p : tri.auw_Index) p = Clamp(p, m->l_NbPoints);
            if (uvs) {
                for (uint16_t& p : tri.auw_UV) p = Clamp(p, m->l_NbUVs);
            }
        }
    }
    if (r.Failed()) return fail("triangles");

    m->ul_Flags = r.Long();
    // Bit 0 announces one strip block per element, in element order.
    if (m->ul_Flags & 1) {
        for (uint32_t i = 0; i < elements; ++i) {
            if (!ReadStrips(r, m, &m->dst_Element[i])) return fail("strips");
        }
    }
    if (!ReadSpriteLists(r, m)) return fail("sprite lists");

    // Stays invalid below version 7. Speed-mode files omit it too, and do not need it, because
    // their prebuilt data follows in the same file.
    uint32_t key = BIG_C_InvalidKey;
    if (v >= 7) {
        r.Skip(8, kAbsent);
        key = r.Long(kAbsent);
        r.Skip(4, kAbsent);
    }
    if (r.Failed()) return fail("tail");
    const uint8_t* at = r.Position();
    // Bit 2 of the load flags asks for prebuilt data and bit 0 says that its element table is
    // present. The local cursor moves only when the data is read in line.
    if ((load_flags & 4) && !MESH_LoadPrebuiltData(m, &at, r.End(), key, load_flags & 1)) {
        DestroyMesh(m);
        return nullptr;
    }
    if (cursor) *cursor = at;
    return &m->st_Header;
}

bool MESH_LoadPrebuiltData(MeshRecord* m, const uint8_t** cursor, const uint8_t* end, uint32_t key,
                           int with_elements) {
    // In speed mode the data continues at the caller's cursor, which moves past it on success;
    // otherwise it is a file of its own, found by key, and the cursor stays.
    if (LOA_IsSpeedModeReading()) {
        const uint8_t* start = *cursor;
        OBJ_tdst_Reader r(start, end > start ? static_cast<uint32_t>(end - start) : 0);
        if (!ReadPrebuilt(r, m, with_elements != 0)) {
            Report(r.Error() ? r.Error() : "prebuilt data", r);
            return false;
        }
        *cursor = r.Position();
        return true;
    }
    uint32_t position = 0;
    // No key or no such file is not an error: the mesh stays usable without prebuilt buffers. Only
    // damaged data returns false, and MESH_Load then drops the mesh.
    if (key == BIG_C_InvalidKey || !BIG_b_FindKey(key, &position)) return true;
    uint32_t length = 0;
    // The read replaces the mesh file in the shared buffer: the caller reads
    // nothing more through its own cursor afterwards.
    const uint8_t* data = BIG_pc_ReadFileInGlobalBuffer(position, &length, 1);
    if (!data) return true;
    OBJ_tdst_Reader r(data, length);
    if (!ReadPrebuilt(r, m, false)) {
        PC_DebugPrintf("MESH_LoadPrebuiltData: file 0x%08X is damaged: %s (byte %u)\n", key,
                       r.Error() ? r.Error() : "prebuilt data", r.ErrorOffset());
        return false;
    }
    return true;
}

void MESH_LoadExtraData(OBJ_tdst_Visual* visual, const uint8_t** cursor, const uint8_t* end, uint32_t key) {
    if (!visual) return;
    // Cleared first, so that each failure or absence below leaves the visual without a buffer.
    visual->pst_VertexBuffer = nullptr;
    auto read = [&](OBJ_tdst_Reader& r) {
        // A zero first word means that the visual has no vertex data of its own, which counts as
        // success.
        if (!r.Long()) return true;
        const uint32_t size = r.Long();
        if (!size) return !r.Failed();
        if (!r.CheckCount(size, 1, "vertex data longer than the file") || size < 8) {
            r.Fail("vertex data smaller than its header");
            return false;
        }
        const uint8_t* block = r.Position();
        uint32_t count, stride;
        std::memcpy(&count, block, 4);
        std::memcpy(&stride, block + 4, 4);
        if (uint64_t{count} * stride > size - 8) {
            r.Fail("vertex count x size larger than the vertex data");
            return false;
        }
        if (count && stride) visual->pst_VertexBuffer = NewVertexBuffer(count, stride, block + 8);
        r.Advance(size);
        return true;
    };
    if (LOA_IsSpeedModeReading()) {
        const uint8_t* start = *cursor;
        OBJ_tdst_Reader r(start, end > start ? static_cast<uint32_t>(end - start) : 0);
        if (!read(r)) {
            PC_DebugPrintf("MESH_LoadExtraData: vertex data of 0x%08X is damaged: %s\n", key, r.Error());
            // The cursor is left where it was, so the caller does not continue from the middle of
            // damaged data.
            return;
        }
        *cursor = r.Position();
        return;
    }
    uint32_t position = 0;
    if (key == BIG_C_InvalidKey || !BIG_b_FindKey(key, &position)) return;
    uint32_t length = 0;
    // Reads into memory of its own and not into the shared buffer, which MESH_LoadPrebuiltData
    // overwrites. The vertex buffer copies its bytes, so the data can be freed below.
    uint8_t* data = BIG_pc_ReadFileAlloc(position, &length, 1);
    if (!data) return;
    OBJ_tdst_Reader r(data, length);
    if (!read(r)) PC_DebugPrintf("MESH_LoadExtraData: file 0x%08X is damaged: %s\n", key, r.Error());
    OBJ_Free(data);
}

// ------------------------------------------------------------------ graphic object files

void* GOBJ_LoadFromKey(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "GOBJ_LoadFromKey");
    if (!data) return nullptr;
    GOBJ_gul_LastFileLength = length;
    GraphicObject header;
    uint32_t version = 0;
    if (!GOBJ_ReadHeader(&header, data, length, &version)) {
        PC_DebugPrintf("GOBJ_LoadFromKey: file 0x%08X is damaged: shorter than its header\n", LOA_GetCurrentRefKey());
        return nullptr;
    }
    // The body starts after the eight header bytes. The header on the stack serves to pick the
    // type, and MESH_Load builds its own.
    const uint8_t* cursor = data + 8;
    const uint32_t world = OBJ_ul_LoaderAddress(WOR_gpst_WorldBeingLoaded);
    return header.pst_Type->pfn_Load(&header, &cursor, data + length, world, version);
}

// ------------------------------------------------------------------ module

void MESH_InitModule() {
    GraphicObjectType& t = GraphicObjectTypeTable[GOBJ_C_Type_Mesh];
    t.pfn_Load = MESH_Load;
    t.pfn_Release = MESH_Release;
    t.pfn_MarkUsedTextures = MESH_MarkUsedTextures;
    t.pfn_Prepare = MESH_Prepare;
    t.pfn_Render = MESH_Render;
}

uint32_t MESH_GetElementCount(const GraphicObject* go) {
    const MeshRecord* m = AsMesh(go);
    return m ? static_cast<uint32_t>(m->l_NbElements) : 0;
}

const MATH_tdst_Vector* MESH_GetPoints(const GraphicObject* go, uint32_t* count) {
    const MeshRecord* m = AsMesh(go);
    // For an object that is not a mesh the count is set to 0, so a caller that loops over it needs
    // no separate test. The points still belong to the mesh and go with it.
    if (count) *count = m ? static_cast<uint32_t>(m->l_NbPoints) : 0;
    return m ? m->dst_Point : nullptr;
}

void MESH_SetLastVolume(GraphicObject* go, float* volume) {
    // Keeps the caller's pointer and not a copy; MESH_FreeContent does not free it.
    if (MeshRecord* m = AsMesh(go)) m->pst_LastVolume = volume;
}

MATH_tdst_Vector* MESH_GetPointNormals(GraphicObject* go) {
    MeshRecord* m = AsMesh(go);
    return m ? m->dst_PointNormal : nullptr;
}

const float* MESH_GetLastVolume(const GraphicObject* go) {
    const MeshRecord* m = AsMesh(go);
    return m ? m->pst_LastVolume : nullptr;
}

uint32_t GEO_CountElementEntries(const GraphicObject* go) {
    const MeshRecord* m = AsMesh(go);
    if (!m || !m->pst_ElementExtra) return 0;
    uint32_t sum = 0;
    // Adds up the first word of each entry: entries starting with 2, 0 and 3 give 5.
    for (uint32_t i = 0; i < m->pst_ElementExtra->ul_Count; ++i) sum += m->pst_ElementExtra->dst_Entries[i].aul_Words[0];
    return sum;
}

// ------------------------------------------------------------------ shared textures

SharedTexture* GOBJ_AddSharedTexture(uint32_t key, int create, int add_reference, int without_texture) {
    // Follows the last next pointer during the search, so a new record can be appended without
    // walking the list again, also when the list is empty.
    SharedTexture** link = &g_shared_textures;
    for (SharedTexture* s = g_shared_textures; s; s = s->pst_Next) {
        if (s->ul_Key != key) {
            link = &s->pst_Next;
            continue;
        }
        if (add_reference) {
            ++s->uw_RefCount;
            // The texture gains a reference along with the record, which GOBJ_ReleaseSharedTexture
            // gives back.
            if (!without_texture && s->w_Texture >= 0) TEX_AddRef(s->w_Texture);
        }
        return s;
    }
    if (!create) return nullptr;
    auto* s = OBJ_New<SharedTexture>();
    s->ul_Key = key;
    // A record made without a texture starts with no references; one made with a texture starts
    // with the creator's.
    s->uw_RefCount = without_texture ? 0 : 1;
    s->w_Texture = -1;
    if (!without_texture) {
        s->w_Texture = TEX_AddTexture(key, 0, 0);
        // When the texture list gives no index the record is still created and keeps the negative
        // value, which the other functions here test before use.
        if (s->w_Texture >= 0) TEX_AddRef(s->w_Texture);
    }
    *link = s;
    return s;
}

void GOBJ_ReleaseSharedTexture(void* reference) {
    auto* s = static_cast<SharedTexture*>(reference);
    if (!s) return;
    // A count of zero is left alone, as the 16-bit value would otherwise wrap to 65535 and the
    // record would never be freed.
    if (s->uw_RefCount) --s->uw_RefCount;
    if (s->w_Texture >= 0) TEX_Release(s->w_Texture);
    if (s->uw_RefCount) return;
    // Walking the links and not the records removes the head and a middle record in the same way.
    // It must happen before the free, or the list would keep a dangling pointer.
    for (SharedTexture** link = &g_shared_textures; *link; link = &(*link)->pst_Next) {
        if (*link == s) {
            *link = s->pst_Next;
            break;
        }
    }
    OBJ_Free(s);
}

void GOBJ_MarkSharedTextures(uint8_t* table) {
    if (!table) return;
    for (SharedTexture* s = g_shared_textures; s; s = s->pst_Next) {
        // Only sets marks and clears none, so it can add to a table that other marking functions
        // have filled. The table needs an entry for each texture index.
        if (s->w_Texture >= 0) table[static_cast<uint16_t>(s->w_Texture)] = 1;
    }
}

SharedTexture* GOBJ_GetSharedTextures() { return g_shared_textures; }
