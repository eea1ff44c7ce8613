/*
 * Builds collision data for a game object, as a sphere or a triangle copy of a mesh, and can
 * divide the triangles among boxes. COL_CreateCob fills the new cob, links neighbouring triangles
 * and appends it to the object's set. COL_BuildCobCells then works on the first cob of that set
 * alone: it starts from one cell around all points, has COL_BuildCellFaceLists split cells in
 * place, and finally drops what is empty. Cells name triangles by element number and index within
 * the element, so the element arrays must keep their order while cells exist.
 */
#include "Libraries/ENGine/Sources/COLlision/COLcob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "PCShell/PClog.h"

namespace {

// The mesh of a graphic object, null for anything that is not a mesh.
const MeshRecord* AsMesh(const GraphicObject* go) {
    uint32_t count = 0;
    // A non-null result from MESH_GetPoints is what permits the cast; the count is not used.
    return go && MESH_GetPoints(go, &count) ? reinterpret_cast<const MeshRecord*>(go) : nullptr;
}

// A geometry without an element array counts as zero triangles.
uint32_t TriangleTotal(const COL_tdst_CobGeometry* g) {
    uint32_t total = 0;
    for (uint32_t e = 0; g->dst_Element && e < g->l_NbElements; ++e) total += g->dst_Element[e].uw_NbTriangles;
    return total;
}

// Compares point indices, not positions: two points at the same place under different indices do
// not match.
bool Contains(const COL_tdst_CobTriangle& t, uint16_t p) {
    return t.auw_Point[0] == p || t.auw_Point[1] == p || t.auw_Point[2] == p;
}

// Reserves room only; the caller raises l_NbCells itself. The array may move, so pointers and
// references into dst_Cell must be taken again afterwards.
void AddCells(COL_tdst_CellSet* cells, int32_t extra) {
    const int32_t need = cells->l_NbCells + extra;
    if (need <= cells->l_Capacity) return;
    int32_t capacity = cells->l_Capacity;
    while (capacity < need) capacity += COL_C_CellGrowth;
    cells->dst_Cell = static_cast<COL_tdst_Cell*>(OBJ_p_Realloc(cells->dst_Cell, capacity * sizeof(COL_tdst_Cell)));
    cells->l_Capacity = capacity;
}

// Clears only the cell it is given. Another copy of that cell still holds the freed pointer and
// must not be used for its lists.
void FreeLists(COL_tdst_Cell& cell) {
    for (int32_t l = 0; cell.dst_List && l < cell.l_NbLists; ++l) OBJ_Free(cell.dst_List[l].puw_Triangle);
    OBJ_Free(cell.dst_List);
    cell.dst_List = nullptr;
    cell.l_NbLists = 0;
}

// Which axis each bit of a child index halves, by pattern (0 x, 1 y, 2 z).
int AxisOfBit(int pattern, int bit) {
    // Pattern bits are 1 for z, 2 for y and 4 for x. Pattern 5 therefore splits x and z: bit 0 of
    // the child index picks the half along x, bit 1 the half along z.
    switch (pattern) {
    case 1: return 2;
    case 2: return 1;
    case 4: return 0;
    case 3: return bit == 0 ? 2 : 1;
    case 5: return bit == 0 ? 0 : 2;
    case 6: return bit == 0 ? 1 : 0;
    default: return bit;  // 7: x, y, z
    }
}

// Picks an axis when it exceeds 1.5 times at least one other side and a minimum length. Sides 10,
// 4, 3 give pattern 4, so only x is halved; a flat 8, 8, 0 gives 6, for x and y. Zero means the
// cell stays whole. As no axis of 1.0 or less is ever picked, repeated splitting comes to an end.
int ChoosePattern(float sx, float sy, float sz) {
    int pattern = 0;
    if ((sz > 1.5f * sx || sz > 1.5f * sy) && sz > 2.0f) pattern |= 1;
    if ((sy > 1.5f * sx || sy > 1.5f * sz) && sy > 1.0f) pattern |= 2;
    if ((sx > 1.5f * sy || sx > 1.5f * sz) && sx > 1.0f) pattern |= 4;
    // A cell of even sides halves every axis longer than 2.0, so that a
    // cube below that size stays whole.
    if (!pattern) {
        if (sz > 2.0f) pattern |= 1;
        if (sy > 2.0f) pattern |= 2;
        if (sx > 2.0f) pattern |= 4;
    }
    return pattern;
}

}  // namespace

// The type behind model depends on kind: a COL_tdst_Cob for a sphere, a MeshRecord for triangles.
// It may be null, which gives a sphere of radius 1 or the mesh of the object's own visual. The
// centre matters to spheres only. Returns null when the object has no cob set or no usable mesh is
// found.
COL_tdst_Cob* COL_CreateCob(OBJ_tdst_GameObject* o, uint8_t kind, const void* model, const MATH_tdst_Vector* centre) {
    COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
    if (!set) return nullptr;
    if (set->uc_NbCobs >= COL_C_MaxCobs)
        ERR_AssertFailed(0, "COLcob", 459, "pst_CobSet->uc_NbCobs < 8", "Sorry, Max number of Cobs reached", nullptr,
                         1);
    auto* cob = OBJ_New<COL_tdst_Cob>();
    if (kind == COL_C_Cob_Sphere) {
        cob->p_Data = OBJ_New<COL_tdst_CobShape>();
        COL_InitCobKind2(cob, static_cast<const COL_tdst_Cob*>(model), centre);
    } else if (kind == COL_C_Cob_Triangles) {
        // A triangle cob without geometry would leave the narrow phase and
        // the ray casts nothing to read: it is not added.
        if (!COL_InitCobKind5(cob, static_cast<const MeshRecord*>(model), o)) {
            // Freeing the cob alone is enough, because COL_InitCobKind5 refuses a mesh before it
            // allocates anything.
            OBJ_Free(cob);
            return nullptr;
        }
        // Needs every element's triangles in place, since neighbours are searched across all
        // elements.
        COL_PrepareCobElements(cob);
    }
    // The pointer array is kept at its exact size and replaced on each addition: with 3 cobs, 4
    // slots are allocated, 3 copied, and the new cob goes to index 3. The cobs themselves do not
    // move.
    COL_tdst_Cob** grown = OBJ_NewArray<COL_tdst_Cob*>(set->uc_NbCobs + 1u);
    if (set->dpst_Cob) std::memcpy(grown, set->dpst_Cob, set->uc_NbCobs * sizeof(COL_tdst_Cob*));
    OBJ_Free(set->dpst_Cob);
    set->dpst_Cob = grown;
    set->dpst_Cob[set->uc_NbCobs++] = cob;
    // Counts the reference held by the set.
    ++cob->uw_NbRefs;
    return cob;
}

// Replaces the shape the cob already has, so p_Data must be null or a COL_tdst_CobShape. The old
// shape is freed before the model is read, so the model must be a different cob, and a sphere. A
// given centre wins over the model's; flags are copied only when the model has a sphere.
void COL_InitCobKind2(COL_tdst_Cob* cob, const COL_tdst_Cob* model, const MATH_tdst_Vector* centre) {
    auto* shape = static_cast<COL_tdst_CobShape*>(cob->p_Data);
    if (!shape) cob->p_Data = shape = OBJ_New<COL_tdst_CobShape>();
    OBJ_Free(shape->p_Shape);
    auto* sphere = OBJ_New<COL_tdst_Sphere>();
    shape->p_Shape = sphere;
    const COL_tdst_CobShape* model_shape = model ? static_cast<const COL_tdst_CobShape*>(model->p_Data) : nullptr;
    const auto* model_sphere = model_shape ? static_cast<const COL_tdst_Sphere*>(model_shape->p_Shape) : nullptr;
    if (model_sphere) {
        sphere->f_Radius = model_sphere->f_Radius;
        sphere->st_Centre = centre ? *centre : model_sphere->st_Centre;
        cob->uc_Flags = model->uc_Flags;
    } else {
        sphere->f_Radius = 1.0f;
        sphere->st_Centre = centre ? *centre : MATH_tdst_Vector{0, 0, 0};
    }
    cob->uc_Kind = COL_C_Cob_Sphere;
}

// Copies the mesh, so later changes to it do not reach the cob. Returns 0 with the cob untouched
// when there are no points or elements. Neighbours are left unset here; COL_PrepareCobElements
// finds them.
int COL_InitCobKind5(COL_tdst_Cob* cob, const MeshRecord* mesh, const OBJ_tdst_GameObject* o) {
    const bool from_object = !mesh;
    if (!mesh) {
        const OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
        mesh = v ? AsMesh(v->pst_GO) : nullptr;
    }
    if (!mesh || mesh->l_NbPoints <= 0 || !mesh->dst_Point || mesh->l_NbElements <= 0 || !mesh->dst_Element) return 0;

    cob->uc_Kind = COL_C_Cob_Triangles;
    auto* g = OBJ_New<COL_tdst_CobGeometry>();
    cob->p_Data = g;
    g->l_NbPoints = static_cast<uint32_t>(mesh->l_NbPoints);
    g->dst_Point = OBJ_NewArray<MATH_tdst_Vector>(g->l_NbPoints);
    // Scale is applied only to the object's own mesh; a mesh passed in is copied as it is.
    // Rotation and position are not applied. With scale 2, 1, 1 the point 3, 4, 5 becomes 6, 4, 5.
    const MATH_tdst_Matrix* m = from_object ? &o->pst_Matrices[0] : nullptr;
    MATH_tdst_Vector scale{1, 1, 1};
    if (m && (m->ul_Type & MATH_Ci_TypeScale)) MATH_GetScale(&scale, m);
    for (uint32_t i = 0; i < g->l_NbPoints; ++i) {
        const MATH_tdst_Vector& p = mesh->dst_Point[i];
        g->dst_Point[i] = {p.x * scale.x, p.y * scale.y, p.z * scale.z};
    }

    g->l_NbElements = static_cast<uint32_t>(mesh->l_NbElements);
    g->dst_Element = OBJ_NewArray<COL_tdst_CobElement>(g->l_NbElements);
    // This pass sizes the normal array, so it must clamp counts exactly as the filling pass does,
    // or face would run past the end. The upper bound is what uw_NbTriangles can hold.
    uint32_t total = 0;
    for (uint32_t e = 0; e < g->l_NbElements; ++e) {
        const int32_t n = mesh->dst_Element[e].dst_Triangle ? mesh->dst_Element[e].l_NbTriangles : 0;
        total += static_cast<uint32_t>(std::clamp<int32_t>(n, 0, 0xFFFF));
    }
    g->l_NbFaces = total;
    g->dst_FaceNormal = OBJ_NewArray<MATH_tdst_Vector>(total);
    // Runs on across elements: with 3 triangles in the first element, triangle 1 of the second has
    // its normal at index 4.
    uint32_t face = 0;
    for (uint32_t e = 0; e < g->l_NbElements; ++e) {
        const MeshElement& me = mesh->dst_Element[e];
        COL_tdst_CobElement& ce = g->dst_Element[e];
        const int32_t n = me.dst_Triangle ? std::clamp<int32_t>(me.l_NbTriangles, 0, 0xFFFF) : 0;
        ce.uw_NbTriangles = static_cast<uint16_t>(n);
        ce.uw_Reserved = 0;
        ce.ul_MaterialId = static_cast<uint32_t>(me.l_MaterialId);
        // An element without triangles still keeps its slot, so element numbers match those of the
        // mesh.
        if (!n) continue;
        ce.dst_Triangle = OBJ_NewArray<COL_tdst_CobTriangle>(n);
        for (int32_t t = 0; t < n; ++t, ++face) {
            COL_tdst_CobTriangle& ct = ce.dst_Triangle[t];
            for (int k = 0; k < 3; ++k) {
                // Mesh loaders keep indices below the point count; a mesh built in
                // memory is held to it too.
                ct.auw_Point[k] = std::min<uint16_t>(me.dst_Triangle[t].auw_Index[k], static_cast<uint16_t>(std::min<uint32_t>(g->l_NbPoints - 1, 0xFFFF)));
                ct.auw_Neighbour[k] = COL_C_NoNeighbour;
            }
            const MATH_tdst_Vector& p0 = g->dst_Point[ct.auw_Point[0] ];
            const MATH_tdst_Vector& p1 = g->dst_Point[ct.auw_Point[1] ];
            const MATH_tdst_Vector& p2 = g->dst_Point[ct.auw_Point[2] ];
            const MATH_tdst_Vector a{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
            const MATH_tdst_Vector b{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
            // The cross product is taken from the scaled points, and the winding decides its side:
            // points 0,0,0, then 1,0,0, then 0,1,0 give a normal along +z.
            MATH_tdst_Vector nrm{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
            if (nrm.x != 0.0f || nrm.y != 0.0f || nrm.z != 0.0f) {
                const float len = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
                // Very small components can square to zero, so the length is tested again before
                // dividing. A triangle without area keeps a zero normal.
                if (len > 0.0f) nrm = {nrm.x / len, nrm.y / len, nrm.z / len};
            }
            g->dst_FaceNormal[face] = nrm;
        }
    }
    return 1;
}

// Compares each triangle with the others by shared point indices, so the cost grows with the
// square of the triangle count. An edge without a partner keeps COL_C_NoNeighbour. If several
// triangles share an edge, the last one met before all three edges are found wins.
void COL_PrepareCobElements(COL_tdst_Cob* cob) {
    COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    if (!g || !g->dst_Element) return;
    for (uint32_t e = 0; e < g->l_NbElements; ++e) {
        COL_tdst_CobElement& el = g->dst_Element[e];
        for (uint32_t t = 0; el.dst_Triangle && t < el.uw_NbTriangles; ++t) {
            COL_tdst_CobTriangle& T = el.dst_Triangle[t];
            for (uint16_t& n : T.auw_Neighbour) n = COL_C_NoNeighbour;
            uint32_t mask = 0;
            // Counts triangles over all elements, the same numbering as dst_FaceNormal. It
            // advances in the loop header, so skipped triangles are counted too.
            uint32_t index = 0;
            for (uint32_t f = 0; f < g->l_NbElements && mask != 7; ++f) {
                const COL_tdst_CobElement& other = g->dst_Element[f];
                for (uint32_t u = 0; other.dst_Triangle && u < other.uw_NbTriangles && mask != 7; ++u, ++index) {
                    const COL_tdst_CobTriangle& U = other.dst_Triangle[u];
                    if (&U == &T) continue;
                    const bool s0 = Contains(U, T.auw_Point[0]);
                    const bool s1 = Contains(U, T.auw_Point[1]);
                    const bool s2 = Contains(U, T.auw_Point[2]);
                    // Exactly two shared points make a common edge; a triangle on the same three
                    // points is not a neighbour.
                    if (s0 + s1 + s2 != 2) continue;
                    const uint16_t id = static_cast<uint16_t>(index);
                    // The point that is missing tells the edge. For T with points 4, 5, 6, a
                    // triangle 6, 5, 9 lacks point 4 and goes to slot 2, while 4, 5, 9 goes to
                    // slot 0.
                    if (!s0) {
                        T.auw_Neighbour[2] = id;  // edge p1-p2
                        mask |= 4;
                    } else if (s1) {
                        T.auw_Neighbour[0] = id;  // edge p0-p1
                        mask |= 1;
                    } else {
                        T.auw_Neighbour[1] = id;  // edge p2-p0
                        mask |= 2;
                    }
                }
                // The inner walk stops early only at mask 7, which ends both.
            }
        }
    }
}

// Replaces one cell by 2, 4 or 8 children starting at the same index, and returns 1. Returns 0
// with nothing changed when the index is out of range or no axis is to be halved.
int COL_BuildCellFaceLists(COL_tdst_CobGeometry* g, int32_t index, int pattern, int) {
    COL_tdst_CellSet* cells = g->pst_Cells;
    if (!cells || index < 0 || index >= cells->l_NbCells) return 0;
    // Taken by value, because the array may move and the first child overwrites the parent's slot.
    const COL_tdst_Cell parent = cells->dst_Cell[index];
    const float size[3] = {parent.st_Max.x - parent.st_Min.x, parent.st_Max.y - parent.st_Min.y,
                           parent.st_Max.z - parent.st_Min.z};
    if (pattern == COL_C_AutoPattern) pattern = ChoosePattern(size[0], size[1], size[2]);
    pattern &= 7;
    if (!pattern) return 0;
    const int bits = (pattern & 1) + ((pattern >> 1) & 1) + ((pattern >> 2) & 1);
    const int children = 1 << bits;

    // One less than the number of children, as the first takes over the parent's slot.
    AddCells(cells, children - 1);
    COL_tdst_Cell* arr = cells->dst_Cell;
    // The cells after the parent move down to make room for the children.
    std::memmove(&arr[index + children], &arr[index + 1], (cells->l_NbCells - index - 1) * sizeof(COL_tdst_Cell));
    // Raised only after the move, whose length uses the old count. Splitting cell 1 of 5 into 4
    // moves cells 2 to 4 up to 5 to 7 and leaves 8 cells.
    cells->l_NbCells += children - 1;

    std::vector<uint16_t> scratch;
    const float mn[3] = {parent.st_Min.x, parent.st_Min.y, parent.st_Min.z};
    const float mx[3] = {parent.st_Max.x, parent.st_Max.y, parent.st_Max.z};
    for (int j = 0; j < children; ++j) {
        float cmin[3] = {mn[0], mn[1], mn[2]};
        float cmax[3] = {mx[0], mx[1], mx[2]};
        for (int bit = 0; bit < bits; ++bit) {
            const int axis = AxisOfBit(pattern, bit);
            // A set bit takes the lower half, so child 0 is the upper half on every split axis.
            // For x from 0 to 8, child 0 gets 4 to 8 and the child with the x bit set gets 0 to 4.
            if (j & (1 << bit))
                cmax[axis] = mx[axis] - size[axis] / 2;  // lower half
            else
                cmin[axis] = mn[axis] + size[axis] / 2;  // upper half
        }
        COL_tdst_Cell& child = arr[index + j];
        child.st_Min = {cmin[0], cmin[1], cmin[2]};
        child.st_Max = {cmax[0], cmax[1], cmax[2]};
        // Children keep one list per parent list, even when it comes out empty; COL_BuildCobCells
        // removes the empty ones at the end.
        child.l_NbLists = parent.l_NbLists;
        child.dst_List = parent.l_NbLists ? OBJ_NewArray<COL_tdst_CellList>(parent.l_NbLists) : nullptr;
        for (int32_t l = 0; l < parent.l_NbLists; ++l) {
            const COL_tdst_CellList& from = parent.dst_List[l];
            const COL_tdst_CobElement& el = g->dst_Element[from.uw_Element];
            scratch.clear();
            for (uint32_t t = 0; t < from.uw_NbTriangles; ++t) {
                const COL_tdst_CobTriangle& tri = el.dst_Triangle[from.puw_Triangle[t]];
                // Each child tests the parent's triangles on its own, so a triangle may be listed
                // in several children and their counts can add up to more than the parent's.
                if (INT_TriangleBoxClassify(&g->dst_Point[tri.auw_Point[0]], &g->dst_Point[tri.auw_Point[1]],
                                            &g->dst_Point[tri.auw_Point[2]], &child.st_Min, &child.st_Max))
                    scratch.push_back(from.puw_Triangle[t]);
            }
            COL_tdst_CellList& to = child.dst_List[l];
            to.uw_Element = from.uw_Element;
            to.uw_NbTriangles = static_cast<uint16_t>(scratch.size());
            to.puw_Triangle = scratch.empty() ? nullptr : OBJ_Duplicate(scratch.data(), scratch.size());
        }
    }
    COL_tdst_Cell old = parent;
    // Only now, as every child is filtered from the parent's lists.
    FreeLists(old);
    return 1;
}

// Does nothing for mode 0 or an object without the ColMap flag. Unless rebuild is set, existing
// cells are kept as they are, even if the points have changed since.
void COL_BuildCobCells(OBJ_tdst_GameObject* o, int mode, int rebuild) {
    if (!mode) return;
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return;
    COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
    if (!set || !set->dpst_Cob || !set->uc_NbCobs || !set->dpst_Cob[0]) return;
    COL_tdst_Cob* cob = set->dpst_Cob[0];
    COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    if (!g) return;
    // Cleared first, so that each early return below leaves the flag off unless cells exist.
    cob->uc_Flags &= static_cast<uint8_t>(~COL_C_CobFlag_Cells);
    if (rebuild) COL_FreeCells(g);
    if (g->pst_Cells) {
        cob->uc_Flags |= COL_C_CobFlag_Cells;
        return;
    }
    if (TriangleTotal(g) < COL_C_CellTriangles || !g->l_NbPoints) return;
    MATH_tdst_Vector mn = g->dst_Point[0], mx = g->dst_Point[0];
    for (uint32_t i = 1; i < g->l_NbPoints; ++i) {
        const MATH_tdst_Vector& p = g->dst_Point[i];
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
    }
    // One side of sufficient length is enough to go on.
    if (!(mx.x - mn.x >= COL_C_CellMinExtent || mx.y - mn.y >= COL_C_CellMinExtent ||
          mx.z - mn.z >= COL_C_CellMinExtent))
        return;

    auto* cells = OBJ_New<COL_tdst_CellSet>();
    g->pst_Cells = cells;
    // Must match the allocation, as AddCells grows from this value.
    cells->l_Capacity = COL_C_CellGrowth;
    cells->dst_Cell = OBJ_NewArray<COL_tdst_Cell>(COL_C_CellGrowth);
    cells->l_NbCells = 1;
    COL_tdst_Cell& first = cells->dst_Cell[0];
    first.st_Min = mn;
    first.st_Max = mx;
    first.l_NbLists = static_cast<int32_t>(g->l_NbElements);
    first.dst_List = g->l_NbElements ? OBJ_NewArray<COL_tdst_CellList>(g->l_NbElements) : nullptr;
    // The first cell lists every triangle of every element, so each later list is a selection from
    // these.
    for (uint32_t e = 0; e < g->l_NbElements; ++e) {
        COL_tdst_CellList& l = first.dst_List[e];
        l.uw_Element = static_cast<uint16_t>(e);
        l.uw_NbTriangles = g->dst_Element[e].uw_NbTriangles;
        if (l.uw_NbTriangles) {
            l.puw_Triangle = OBJ_NewArray<uint16_t>(l.uw_NbTriangles);
            for (uint16_t t = 0; t < l.uw_NbTriangles; ++t) l.puw_Triangle[t] = t;
        }
    }

    // The first split does not depend on the triangle count, so a geometry exactly at the limit is
    // still divided. The reference first must not be used after this call.
    COL_BuildCellFaceLists(g, 0, COL_C_AutoPattern, mode);
    for (int32_t i = 0; i < cells->l_NbCells;) {
        uint32_t sum = 0;
        const COL_tdst_Cell& c = cells->dst_Cell[i];
        for (int32_t l = 0; l < c.l_NbLists; ++l) sum += c.dst_List[l].uw_NbTriangles;
        // After a split the index stays, so the first child is examined next. Moving on happens
        // when the cell is small enough in triangles or has no axis left to halve; the latter ends
        // the loop even where triangles keep landing in several children.
        if (sum > COL_C_CellTriangles && COL_BuildCellFaceLists(g, i, COL_C_AutoPattern, mode)) continue;
        ++i;
    }
    cob->uc_Flags |= COL_C_CobFlag_Cells;

    // Empty lists and cells without lists go; each box shrinks to what its
    // triangles reach.
    int32_t kept = 0;
    for (int32_t i = 0; i < cells->l_NbCells; ++i) {
        COL_tdst_Cell cell = cells->dst_Cell[i];
        int32_t lists = 0;
        for (int32_t l = 0; l < cell.l_NbLists; ++l) {
            // Filled lists slide down over empty ones: counts 0, 5, 0, 2 become 5, 2. The entries
            // past the new count still hold old pointers, so only l_NbLists tells which are owned.
            if (cell.dst_List[l].uw_NbTriangles)
                cell.dst_List[lists++] = cell.dst_List[l];
            else
                OBJ_Free(cell.dst_List[l].puw_Triangle);
        }
        cell.l_NbLists = lists;
        if (!lists) {
            OBJ_Free(cell.dst_List);
            continue;
        }
        // Infinite starting bounds let the first point set both; a kept cell has at least one
        // triangle.
        MATH_tdst_Vector lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
        for (int32_t l = 0; l < lists; ++l) {
            const COL_tdst_CellList& list = cell.dst_List[l];
            const COL_tdst_CobElement& el = g->dst_Element[list.uw_Element];
            for (uint32_t t = 0; t < list.uw_NbTriangles; ++t) {
                for (uint16_t p : el.dst_Triangle[list.puw_Triangle[t]].auw_Point) {
                    const MATH_tdst_Vector& v = g->dst_Point[p];
                    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
                }
            }
        }
        // Triangles can stick out of their cell, so the result is the overlap of both boxes: a
        // cell from 0 to 4 with triangles reaching from -2 to 3 becomes 0 to 3.
        cell.st_Min = {std::max(cell.st_Min.x, lo.x), std::max(cell.st_Min.y, lo.y), std::max(cell.st_Min.z, lo.z)};
        cell.st_Max = {std::min(cell.st_Max.x, hi.x), std::min(cell.st_Max.y, hi.y), std::min(cell.st_Max.z, hi.z)};
        // The write position never passes the read position, so no unread cell is overwritten.
        cells->dst_Cell[kept++] = cell;
    }
    cells->l_NbCells = kept;
}

// Saves the points as they are at the first call; later calls change nothing. To keep the unmoved
// positions, it has to run before the points are altered.
void COL_CobAllocPoints(COL_tdst_Cob* cob) {
    COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    if (!g || g->dst_RestPoint) return;
    g->dst_RestPoint = OBJ_NewArray<MATH_tdst_Vector>(g->l_NbPoints);
    if (g->dst_Point) std::memcpy(g->dst_RestPoint, g->dst_Point, g->l_NbPoints * sizeof(MATH_tdst_Vector));
}
