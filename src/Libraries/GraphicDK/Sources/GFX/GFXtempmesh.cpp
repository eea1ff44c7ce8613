// The one mesh through which effects, texts and particles draw their
// triangles. Its arrays grow to the largest size asked for and are never
// shrunk; each caller sets the counts it needs.

#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"

OBJ_tdst_GameObject* GFX_gpst_TempObject = nullptr;
MeshRecord* GFX_gpst_TempMesh = nullptr;
// What is allocated, as opposed to the counts in the mesh, which say what the current caller uses.
GFX_tdst_TempCapacity GFX_gst_TempCapacity = {};

namespace {

// {3 reserved words, count, colours, 1 reserved word}; the mesh points at the count.
uint32_t* g_color_block = nullptr;
// Index of the count word. The colours begin one word later.
constexpr size_t kColorHead = 3;

// Makes room in one element. With a capacity of 10, asking for 6 keeps the array and asking for 12
// replaces it, losing its contents, so callers size first and write afterwards.
void SetTriangles(MeshElement& e, int32_t triangles, int32_t* capacity) {
    if (*capacity < triangles) {
        OBJ_Free(e.dst_Triangle);
        e.dst_Triangle = nullptr;
        // Set ahead of the call because MESH_InitElements is given nothing but the element.
        e.l_NbTriangles = triangles;
        MESH_InitElements(&e);
        *capacity = triangles;
    }
    e.l_NbTriangles = triangles;
}

}  // namespace

// Creates the mesh on first use, later grows whichever arrays are too small, then sets the counts.
// Old points and UVs are not carried over on growth. A request without points leaves everything as
// it was.
void GFX_EnsureTempMesh(int32_t points, int32_t uvs, int32_t elements, int32_t triangles, int32_t with_colors) {
    if (points <= 0) return;
    if (uvs < 0) uvs = 0;
    if (triangles < 0) triangles = 0;
    // The capacity table holds 64 elements.
    if (elements < 1) elements = 1;
    if (elements > GFX_C_MaxTempElements) elements = GFX_C_MaxTempElements;
    GFX_tdst_TempCapacity& cap = GFX_gst_TempCapacity;

    if (with_colors && cap.l_Colors < points) {
        // Ten points take 3 + 1 + 10 + 1 = 15 words.
        const size_t words = kColorHead + 1 + static_cast<size_t>(points) + 1;
        g_color_block = static_cast<uint32_t*>(g_color_block ? OBJ_p_Realloc(g_color_block, words * 4) : OBJ_p_AllocZero(words * 4));
        cap.l_Colors = points;
    }
    // Written on every call with colours, as the count may change without the block growing.
    if (with_colors) g_color_block[kColorHead] = static_cast<uint32_t>(points);

    if (!GFX_gpst_TempObject) {
        std::memset(cap.al_Triangles, 0, sizeof cap.al_Triangles);
        MeshRecord* m = MESH_Create(points, uvs, elements, 0);
        m->dst_Element[0].l_NbTriangles = triangles;
        MESH_InitElements(&m->dst_Element[0]);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        // The visual holds a counted reference to the mesh.
        o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&m->st_Header);
        if (CurrentDisplay) CurrentDisplay->pst_CurrentGO = o;
        GFX_gpst_TempObject = o;
        GFX_gpst_TempMesh = m;
        cap.l_Points = points;
        cap.l_UVs = uvs;
        cap.l_Elements = elements;
        cap.al_Triangles[0] = triangles;
    } else {
        MeshRecord* m = GFX_gpst_TempMesh;
        // Points and normals share one capacity, so they are always replaced together.
        if (cap.l_Points < points) {
            OBJ_Free(m->dst_Point);
            OBJ_Free(m->dst_PointNormal);
            m->dst_Point = OBJ_NewArray<MATH_tdst_Vector>(static_cast<size_t>(points));
            m->dst_PointNormal = OBJ_NewArray<MATH_tdst_Vector>(static_cast<size_t>(points));
            cap.l_Points = points;
        }
        if (cap.l_UVs < uvs) {
            OBJ_Free(m->dst_UV);
            m->dst_UV = reinterpret_cast<float(*)[2]>(OBJ_NewArray<float>(static_cast<size_t>(uvs) * 2));
            cap.l_UVs = uvs;
        }
        SetTriangles(m->dst_Element[0], triangles, &cap.al_Triangles[0]);
        if (cap.l_Elements < elements) {
            // Reallocation keeps the existing elements and their triangle arrays.
            m->dst_Element = static_cast<MeshElement*>(
                OBJ_p_Realloc(m->dst_Element, static_cast<size_t>(elements) * sizeof(MeshElement)));
            // The new elements start empty, agreeing with their zero triangle capacities, so
            // SetTriangles finds no stale pointer to free.
            std::memset(m->dst_Element + cap.l_Elements, 0,
                        static_cast<size_t>(elements - cap.l_Elements) * sizeof(MeshElement));
            cap.l_Elements = elements;
        }
    }
    MeshRecord* m = GFX_gpst_TempMesh;
    m->l_NbPoints = points;
    m->l_NbUVs = uvs;
    m->l_NbElements = elements;
    m->dst_Element[0].l_NbTriangles = triangles;
    m->l_NbSpriteLists = 0;
    // Set afresh each time, since growth may move the block and a caller without colours must not
    // inherit the last one's.
    m->dul_PointColors = with_colors ? g_color_block + kColorHead : nullptr;
}

// The common case of a single element.
void GFX_InitTempMesh(int32_t points, int32_t uvs, int32_t triangles, int32_t with_colors) {
    GFX_EnsureTempMesh(points, uvs, 1, triangles, with_colors);
}

// Elements after the first get their triangles only here, so call it after GFX_EnsureTempMesh has
// set the element count. An index outside that count is ignored.
void GFX_SetTempElement(int32_t element, int32_t triangles) {
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m || element < 0 || element >= m->l_NbElements || triangles < 0) return;
    SetTriangles(m->dst_Element[element], triangles, &GFX_gst_TempCapacity.al_Triangles[element]);
}

// Steps over the count word. Null when the last request was made without colours.
uint32_t* GFX_TempColors() {
    MeshRecord* m = GFX_gpst_TempMesh;
    return m && m->dul_PointColors ? m->dul_PointColors + 1 : nullptr;
}

void GFX_DrawTempMesh() {
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m || !GFX_gpst_TempObject || !m->st_Header.pst_Type || !m->st_Header.pst_Type->pfn_Render) return;
    // A display whose base flags take a visual's own colours as its lit
    // colours never tints them by the mesh's: the colours the effect wrote
    // are lent to the visual for the draw, unless it holds colours already.
    OBJ_tdst_Visual* v = GFX_gpst_TempObject->pst_Base->pst_Visual;
    const bool lend = v && !v->pul_Words && m->dul_PointColors;
    if (lend) v->pul_Words = m->dul_PointColors;
    m->st_Header.pst_Type->pfn_Render(GFX_gpst_TempObject);
    // Taken back at once: the block may move at the next growth, and the visual would keep the old
    // address.
    if (lend) v->pul_Words = nullptr;
}

// Draws with material 0 in the first element and with changed draw flags, which are restored
// afterwards.
void GFX_DrawTempMeshFlat() {
    DisplayRecord* d = CurrentDisplay;
    if (!d || !GFX_gpst_TempMesh) return;
    GFX_gpst_TempMesh->dst_Element[0].l_MaterialId = 0;
    const uint32_t saved = d->ul_CurrentDrawFlags;
    d->ul_CurrentDrawFlags = (saved & ~(0x20u | 0x100u)) | 0x800u;
    GFX_DrawTempMesh();
    d->ul_CurrentDrawFlags = saved;
}

void GFX_CloseModule() {
    if (GFX_gpst_TempObject) {
        OBJ_tdst_Visual* v = GFX_gpst_TempObject->pst_Base->pst_Visual;
        v->pst_Material = nullptr;
        // The colour block is freed separately below, so the visual and the mesh both let go of it
        // before the object is removed.
        v->pul_Words = nullptr;
        MeshRecord* m = GFX_gpst_TempMesh;
        m->dul_PointColors = nullptr;
        m->l_NbElements = GFX_gst_TempCapacity.l_Elements;
        m->l_NbSpriteLists = 0;
        // Every allocated element is released with the mesh, whatever count was asked last.
        for (int32_t i = 0; i < m->l_NbElements; ++i) {
            if (m->dst_Element[i].dst_Triangle) m->dst_Element[i].l_NbTriangles = GFX_gst_TempCapacity.al_Triangles[i];
        }
        // Keeps the display from pointing at the removed object.
        if (CurrentDisplay && CurrentDisplay->pst_CurrentGO == GFX_gpst_TempObject) CurrentDisplay->pst_CurrentGO = nullptr;
        OBJ_GameObject_Remove(GFX_gpst_TempObject, 0);
        GFX_gpst_TempObject = nullptr;
        GFX_gpst_TempMesh = nullptr;
    }
    OBJ_Free(g_color_block);
    g_color_block = nullptr;
    // Must go back to zero along with the pointers. A leftover colour capacity would make the next
    // request skip the allocation and write its count through null.
    GFX_gst_TempCapacity = {};
}
