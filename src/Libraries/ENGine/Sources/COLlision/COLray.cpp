/*
 * Casts rays, and tests a sphere, against the volumes, collision shapes and triangles of a world's
 * objects. A ray cast walks an object table or list, drops objects by status, filter and a cheap
 * bounding-volume test, then tries the exact shapes in the object's own frame. The range left to
 * search starts at the full length and shrinks with each accepted hit, so the last one accepted is
 * the nearest. The three casts that take a world write that hit to its ray result and reset its
 * pass-through list, so the next such cast replaces what a caller has not yet read. The ray result
 * is not cleared at the start, so after a miss it still describes an earlier hit and the return
 * value has to be checked first.
 */
#include "Libraries/ENGine/Sources/COLlision/COLray.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"

namespace {

// Status bit read by Crossable. Depending on the query's arguments such an object is left out,
// noted in the pass-through list, or hit like other objects.
constexpr uint32_t kCrossable = 0x1000000;
// Bit that a visual's draw mask must carry before COL_RayCastVisuals tests its mesh.
constexpr uint32_t kVisualRayCast = 0x08;
const MATH_tdst_Vector kUp = {0.0f, 0.0f, 1.0f};

// True only when the object has every bit asked for: asking for Live and Active together fails on
// an object that is merely Live.
bool Has(const OBJ_tdst_GameObject* o, uint32_t status) { return (o->ul_StatusFlags & status) == status; }
bool Crossable(const OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & kCrossable) != 0; }

// Valid for sphere and cylinder volumes only, whose first three floats are a centre in the
// object's frame. A box volume keeps a minimum corner there instead.
MATH_tdst_Vector BVCentre(const OBJ_tdst_GameObject* o) {
    const MATH_tdst_Vector local = {o->pst_BV[0], o->pst_BV[1], o->pst_BV[2]};
    MATH_tdst_Vector c;
    MATH_TransformVertex(&c, &o->pst_Matrices[0], &local);
    return c;
}

// Cheap rejection before the exact tests, limited to the range still open. An object without a
// bounding volume returns 0, so the casts that call this cannot hit it. The distances found here
// are thrown away, because only the exact shapes may shorten the ray.
int PreTest(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, const OBJ_tdst_GameObject* o,
            float best) {
    if (!o->pst_BV) return 0;
    float d = 0.0f;
    switch (OBJ_BV_GetType(o->pst_BV)) {
    case OBJ_C_BV_Sphere: return COL_RaySpherePreTest(origin, dir, o, &d, best);
    case OBJ_C_BV_Cylinder: return COL_RayCylinderPreTest(origin, dir, o, best);
    default: return COL_RayBoxPreTest(origin, dir, o, &d, best);
    }
}

// A copy of the matrix that keeps turn and position but drops scale. Triangle cobs are tested
// through it, so their points count at their stored size and a distance measured in the object's
// frame can be compared with the world range directly.
MATH_tdst_Matrix Unscaled(const MATH_tdst_Matrix& m) {
    MATH_tdst_Matrix u = m;
    if (u.ul_Type & MATH_Ci_TypeScale) {
        u.ul_Type &= ~MATH_Ci_TypeScale;
        u.Sx = u.Sy = u.Sz = 0.0f;
    }
    return u;
}

// The ray in an object's frame: through the inverse matrix when it turns or
// scales, else only moved.
void IntoFrame(const MATH_tdst_Matrix& m, const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir,
               MATH_tdst_Vector* lo, MATH_tdst_Vector* ld) {
    // The direction is made unit length again because the inverse of a scaled matrix changes its
    // length. Distances along it are then in the object's units; MeshTest turns them back into
    // world units when the matrix scales.
    if (m.ul_Type & MATH_Ci_Type33Mask) {
        MATH_tdst_Matrix inv;
        MATH_InvertMatrix(&inv, &m);
        MATH_TransformVertex(lo, &inv, origin);
        MATH_TransformVector(ld, &inv, dir);
        if (!MATH_IsNullVector(ld)) MATH_NormalizeInPlace(ld);
    } else {
        MATH_SubVector(lo, origin, &m.T);
        *ld = *dir;
    }
}

// Whether the segment from the origin over the distance lies wholly on one
// side of the triangle's bounds on some axis.
bool SegmentMisses(const MATH_tdst_Vector& o, const MATH_tdst_Vector& d, float len, const MATH_tdst_Vector& a,
                   const MATH_tdst_Vector& b, const MATH_tdst_Vector& c) {
    // Quick reject only, so false does not mean a hit. With a triangle spanning x from 2 to 4, a
    // segment from x = 0 to x = 1 is below on both ends and misses, while one from 0 to 5 goes on
    // to the exact test.
    const MATH_tdst_Vector e = {o.x + d.x * len, o.y + d.y * len, o.z + d.z * len};
    const float so[3] = {o.x, o.y, o.z}, se[3] = {e.x, e.y, e.z};
    const float va[3] = {a.x, a.y, a.z}, vb[3] = {b.x, b.y, b.z}, vc[3] = {c.x, c.y, c.z};
    for (int i = 0; i < 3; ++i) {
        const float lo = MATH_fMin3(va[i], vb[i], vc[i]), hi = MATH_fMax3(va[i], vb[i], vc[i]);
        if ((so[i] < lo && se[i] < lo) || (so[i] > hi && se[i] > hi)) return true;
    }
    return false;
}

// State of one ray cast, shared by the helpers below. `best` is the range still open: it starts at
// `length`, falls with each accepted hit and limits later tests. `blocked`, when not null, asks
// only whether anything is in the way; `stop` then tells the loops to end.
struct Cast {
    WOR_tdst_World* world;
    const MATH_tdst_Vector* origin;
    const MATH_tdst_Vector* dir;
    float length;
    float best;
    int* blocked;
    OBJ_tdst_GameObject* result = nullptr;
    bool stop = false;

    // An accepted hit: the blocked mode ends the cast.
    bool Accept(OBJ_tdst_GameObject* o, float dist, const MATH_tdst_Vector& point, const MATH_tdst_Vector& normal,
                COL_tdst_GameMaterial* material, int32_t element, int32_t triangle) {
        // The caller has preset *blocked to 1, so 0 means something was hit. The world's ray
        // result is left alone in this mode, and no object is returned.
        if (blocked) {
            *blocked = 0;
            stop = true;
            result = nullptr;
            return true;
        }
        // There is no distance check here: a caller must already know that the hit is nearer than
        // `best`, or a farther hit would replace a nearer one.
        COL_tdst_RayResult& r = world->st_RayResult;
        r.pst_HitObject = o;
        r.st_HitPoint = point;
        r.st_HitNormal = normal;
        r.pst_HitMaterial = material;
        r.l_HitElement = element;
        r.l_HitTriangle = triangle;
        best = dist;
        result = o;
        return true;
    }
};

// Shape cobs (kinds 1-3) of an object whose first cob is not a triangle cob.
// The mask filter applies when `mask_on`; `own_material` gives the hit the
// cob's material (the cob casts), else none (the visual cast).
void CastShapeCobs(Cast& c, OBJ_tdst_GameObject* o, bool mask_on, uint32_t mask, bool own_material) {
    // A hit can come from any enabled cob of the set, in list order. Null cobs, cobs without data
    // and triangle cobs are passed over, and bit i of the enable mask governs cob i.
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    const COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    for (uint32_t i = 0; set && set->dpst_Cob && i < set->uc_NbCobs && !c.stop; ++i) {
        COL_tdst_Cob* cob = set->dpst_Cob[i];
        if (!cob || !(set->uc_EnableMask & (1u << i)) || !cob->p_Data || cob->uc_Kind == COL_C_Cob_Triangles) continue;
        COL_tdst_GameMaterial* own = COL_GetElementMaterial(cob, nullptr);
        // The mask is compared with the low 16 bits of the material flags only. Flags 0x10004
        // against mask 0x0004 skip the cob, while flags 0x40000 can never match. A cob without
        // materials is always tested.
        if (mask_on && cob->pst_GameMaterials && own && (own->ul_Flags & 0xFFFF & mask)) continue;
        const auto* shape = static_cast<const COL_tdst_CobShape*>(cob->p_Data);
        if (!shape->p_Shape) continue;
        MATH_tdst_Vector point, normal;
        float dist = -1.0f;
        if (cob->uc_Kind == COL_C_Cob_Box) {
            // The box is aligned to the object's axes, so the ray is brought into the object's
            // frame instead of turning the box into the world.
            MATH_tdst_Vector lo, ld, hit;
            MATH_tdst_Matrix inv;
            MATH_InvertMatrix(&inv, &m);
            MATH_TransformVertex(&lo, &inv, c.origin);
            MATH_TransformVector(&ld, &inv, c.dir);
            if (!MATH_IsNullVector(&ld)) MATH_NormalizeInPlace(&ld);
            const auto* b = static_cast<const COL_tdst_Box*>(shape->p_Shape);
            const INT_tdst_Box box = {b->st_Min, b->st_Max};
            const int face = INT_RayAABBox(&lo, &ld, &box, &hit, c.best, &dist);
            if (!face) continue;
            MATH_TransformVertex(&point, &m, &hit);
            // The result of the box test picks the axis of the normal: 2 is x, 3 is y, 4 is z, and
            // 1 leaves the normal zero. The sign opposes the ray: face 2 with ld.x = 0.8 gives
            // (-1, 0, 0). The normal is turned into the world afterwards, and the null check
            // avoids normalizing a zero vector.
            MATH_tdst_Vector local = {0, 0, 0};
            if (face > 1) {
                float* axis = face == 2 ? &local.x : face == 3 ? &local.y : &local.z;
                const float comp = face == 2 ? ld.x : face == 3 ? ld.y : ld.z;
                *axis = comp > 0.0f ? -1.0f : comp < 0.0f ? 1.0f : 1.0f;
            }
            MATH_TransformVector(&normal, &m, &local);
            if (!MATH_IsNullVector(&normal)) MATH_NormalizeInPlace(&normal);
        } else if (cob->uc_Kind == COL_C_Cob_Sphere) {
            const auto* s = static_cast<const COL_tdst_Sphere*>(shape->p_Shape);
            // Tested in world space: the centre goes through the object's matrix while the radius
            // is used as stored. The normal reported for a sphere is the up vector wherever the
            // ray meets it.
            INT_tdst_Sphere sphere;
            MATH_TransformVertex(&sphere.st_Center, &m, &s->st_Centre);
            sphere.f_Radius = s->f_Radius;
            // A ray starting inside hits at its origin.
            point = *c.origin;
            if (!INT_RaySphere(c.origin, c.dir, &sphere, &point, c.best, &dist)) continue;
            normal = kUp;
        } else if (cob->uc_Kind == COL_C_Cob_Cylinder) {
            // Tested in the object's frame, where the cylinder's axis is the z axis. The normal
            // reported is the reversed ray direction, not the direction of the surface.
            MATH_tdst_Vector lo, ld, hit;
            MATH_tdst_Matrix inv;
            MATH_InvertMatrix(&inv, &m);
            MATH_TransformVertex(&lo, &inv, c.origin);
            MATH_TransformVector(&ld, &inv, c.dir);
            if (!MATH_IsNullVector(&ld)) MATH_NormalizeInPlace(&ld);
            const auto* cy = static_cast<const COL_tdst_Cylinder*>(shape->p_Shape);
            if (!INT_RayCylinder(&lo, &ld, &cy->st_Centre, &kUp, cy->f_Radius, cy->f_Height, c.best, &dist, &hit,
                                 nullptr))
                continue;
            MATH_TransformVertex(&point, &m, &hit);
            MATH_ScaleVector(&normal, c.dir, -1.0f);
        } else {
            continue;
        }
        // Shape cobs have no elements or triangles, hence the two -1 indices. The range limit was
        // applied by the intersection calls, which were given `c.best`.
        c.Accept(o, dist, point, normal, own_material ? own : nullptr, -1, -1);
    }
}

// True when any switched-on filter matches the element's material. An element with no material is
// never skipped, and the material lookup is avoided when no filter is on.
bool ElementSkipped(COL_tdst_Cob* cob, COL_tdst_CobElement* el, bool mask_on, uint32_t mask, bool skip_1000,
                    bool skip_200000) {
    if (!(mask_on || skip_1000 || skip_200000) || !cob->pst_GameMaterials) return false;
    const COL_tdst_GameMaterial* m = COL_GetElementMaterial(cob, el);
    if (!m) return false;
    return (mask_on && (m->ul_Flags & 0xFFFF & mask)) || (skip_1000 && (m->ul_Flags & 0x1000)) ||
           (skip_200000 && (m->ul_Flags & 0x200000));
}

// Tests the ray against the triangles of one cob and hands each nearer hit to Accept with its
// element and triangle index. Points, elements and face normals must all be present, otherwise the
// cob counts as a miss.
void CastTriangleCob(Cast& c, OBJ_tdst_GameObject* o, COL_tdst_Cob* cob, bool mask_on, uint32_t mask,
                     bool skip_1000, bool skip_200000) {
    COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    if (!g || !g->dst_Element || !g->dst_Point || !g->dst_FaceNormal) return;
    const MATH_tdst_Matrix m = Unscaled(o->pst_Matrices[0]);
    MATH_tdst_Vector lo, ld;
    IntoFrame(m, c.origin, c.dir, &lo, &ld);
    // Face normals lie in one array across all elements, so this holds each element's starting
    // index. Elements of 3, 5 and 2 triangles give 0, 3, 8, 10, and triangle 2 of element 1 uses
    // normal 3 + 2 = 5. The extra entry lets the loop write e + 1 for the last element.
    std::vector<uint32_t> first(g->l_NbElements + 1, 0);
    for (uint32_t e = 0; e < g->l_NbElements; ++e) first[e + 1] = first[e] + g->dst_Element[e].uw_NbTriangles;
    auto triangle = [&](uint32_t e, uint32_t t) {
        COL_tdst_CobElement* el = &g->dst_Element[e];
        const uint32_t n = first[e] + t;
        // Guards against a face array shorter than the triangle counts add up to, and against an
        // element without triangles. The point indices get the same check below before they are
        // used.
        if (n >= g->l_NbFaces || !el->dst_Triangle) return;
        const MATH_tdst_Vector& normal = g->dst_FaceNormal[n];
        // Triangles facing away from the ray are ignored, so a ray leaving a closed shape does not
        // hit it from inside. An edge-on triangle, with a product of exactly 0, still goes on.
        if (MATH_fDotProduct(&normal, &ld) > 0.0f) return;
        const COL_tdst_CobTriangle& tri = el->dst_Triangle[t];
        for (uint16_t k : tri.auw_Point)
            if (k >= g->l_NbPoints) return;
        const MATH_tdst_Vector &a = g->dst_Point[tri.auw_Point[0]], &b = g->dst_Point[tri.auw_Point[1]],
                               &cc = g->dst_Point[tri.auw_Point[2]];
        if (SegmentMisses(lo, ld, c.best, a, b, cc)) return;
        float dist = 0.0f;
        MATH_tdst_Vector hit;
        // The triangle test takes no range, so the limit is applied here. The comparison is
        // strict: of two hits at the same distance the first one found stays, and a triangle met
        // again through a second cell changes nothing.
        if (!INT_RayTriangle(&lo, &ld, &a, &b, &cc, &dist, &hit, 0) || !(dist < c.best)) return;
        MATH_tdst_Vector wp, wn;
        MATH_TransformVertex(&wp, &m, &hit);
        MATH_TransformVector(&wn, &o->pst_Matrices[0], &normal);
        if (!MATH_IsNullVector(&wn)) MATH_NormalizeInPlace(&wn);
        c.Accept(o, dist, wp, wn, COL_GetElementMaterial(cob, el), static_cast<int32_t>(e), static_cast<int32_t>(t));
    };
    // The cells are used only when they exist and the geometry has no dst_RestPoint; otherwise
    // each element is scanned in full.
    if (g->dst_RestPoint || !g->pst_Cells) {
        for (uint32_t e = 0; e < g->l_NbElements && !c.stop; ++e) {
            COL_tdst_CobElement* el = &g->dst_Element[e];
            if (ElementSkipped(cob, el, mask_on, mask, skip_1000, skip_200000)) continue;
            for (uint32_t t = 0; t < el->uw_NbTriangles && !c.stop; ++t) triangle(e, t);
        }
        return;
    }
    const COL_tdst_CellSet* cells = g->pst_Cells;
    for (int32_t k = 0; k < cells->l_NbCells && !c.stop; ++k) {
        const COL_tdst_Cell& cell = cells->dst_Cell[k];
        const MATH_tdst_Vector box[2] = {cell.st_Min, cell.st_Max};
        float d = 0.0f;
        // Cells are tested against the full cast length, not the shortened range. A cell beyond
        // the nearest hit so far may still be entered, and its triangles are then refused by
        // distance.
        if (!COL_RayBoxPreTestB(&lo, &ld, box, &d, c.length)) continue;
        for (int32_t l = 0; l < cell.l_NbLists && !c.stop; ++l) {
            const COL_tdst_CellList& list = cell.dst_List[l];
            if (list.uw_Element >= g->l_NbElements || !list.puw_Triangle) continue;
            COL_tdst_CobElement* el = &g->dst_Element[list.uw_Element];
            if (ElementSkipped(cob, el, mask_on, mask, skip_1000, skip_200000)) continue;
            // Cell lists hold triangle numbers within their element, so each one is checked
            // against that element's count before use.
            for (uint16_t t = 0; t < list.uw_NbTriangles && !c.stop; ++t)
                if (list.puw_Triangle[t] < el->uw_NbTriangles) triangle(list.uw_Element, list.puw_Triangle[t]);
        }
    }
}

// The mask of the object's zone set, or the fallback when the object is null, lacks the zones flag
// or has no set. A mask of 0 matches no material, so it turns the mask filter off in effect.
uint32_t IgnoreMask(const OBJ_tdst_GameObject* o, uint32_t fallback) {
    const COL_tdst_ZoneSet* z = o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones) ? COL_pst_ZoneSet(o) : nullptr;
    return z ? z->uw_IgnoreMask : fallback;
}

// One object of a cob cast, past its filters.
void CastObjectCobs(Cast& c, OBJ_tdst_GameObject* o, int record_crossables, bool mask_on, uint32_t mask,
                    bool skip_1000, bool skip_200000) {
    if (!PreTest(c.origin, c.dir, o, c.best)) return;
    // Passing the bounding-volume test is enough to be recorded; the cobs are not looked at. The
    // object neither shortens nor ends the ray, so the cast goes on past it.
    if (record_crossables && Crossable(o)) {
        WOR_tdst_World* w = c.world;
        // When the list is full the last entry is overwritten and the count stays at the maximum,
        // so the array is never overrun and the final slot holds the latest object.
        if (w->ul_NbPassThrough < WOR_C_MaxPassThrough)
            w->apst_PassThrough[w->ul_NbPassThrough++] = o;
        else
            w->apst_PassThrough[WOR_C_MaxPassThrough - 1] = o;
        return;
    }
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    const COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
    if (!set || !set->dpst_Cob || !set->uc_NbCobs || !set->dpst_Cob[0]) return;
    // The first cob decides how the whole object is treated. If it is a triangle cob, only that
    // cob is tested, and only when bit 0 of the enable mask is set; otherwise the shape cobs are
    // tried.
    if (set->dpst_Cob[0]->uc_Kind != COL_C_Cob_Triangles) {
        CastShapeCobs(c, o, mask_on, mask, true);
    } else if (set->uc_EnableMask & 1u) {
        CastTriangleCob(c, o, set->dpst_Cob[0], mask_on, mask, skip_1000, skip_200000);
    }
}

// Calls f on each occupied slot until f returns false. In the callbacks below, returning true
// therefore means "go on to the next object", also for one that was filtered out.
template <typename F>
void ForEach(TAB_tdst_PFTable& t, F f) {
    for (std::ptrdiff_t i = 0; t.p_Table && i < t.p_NextElem - t.p_Table; ++i) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(t.p_Table[i].p_Pointer);
        if (!TAB_IsFreeSlot(o) && !f(o)) return;
    }
}

// Ray against the triangles of a drawn mesh. It works like the triangle cob test, but the object's
// scale counts, there are no stored face normals, and the hit carries no material or indices.
void MeshTest(Cast& c, OBJ_tdst_GameObject* o, const MeshRecord* mesh) {
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    MATH_tdst_Vector lo, ld;
    IntoFrame(m, c.origin, c.dir, &lo, &ld);
    const bool scaled = (m.ul_Type & MATH_Ci_TypeScale) != 0;
    auto triangle = [&](const MeshTriangle& t) {
        for (uint16_t k : t.auw_Index)
            if (static_cast<int32_t>(k) >= mesh->l_NbPoints) return;
        const MATH_tdst_Vector &a = mesh->dst_Point[t.auw_Index[0]], &b = mesh->dst_Point[t.auw_Index[1]],
                               &cc = mesh->dst_Point[t.auw_Index[2]];
        if (SegmentMisses(lo, ld, c.best, a, b, cc)) return;
        // The normal comes from the winding of the three points. Its length does not matter for
        // the facing test, which reads only the sign, and it is made unit length before being
        // reported.
        MATH_tdst_Vector e1, e2, n;
        MATH_SubVector(&e1, &b, &a);
        MATH_SubVector(&e2, &cc, &a);
        MATH_CrossProduct(&n, &e1, &e2);
        if (MATH_fDotProduct(&n, &ld) > 0.0f) return;
        float dist = 0.0f;
        MATH_tdst_Vector hit;
        if (!INT_RayTriangle(&lo, &ld, &a, &b, &cc, &dist, &hit, 0)) return;
        // Turns a distance in the object's units into a world distance by transforming the vector
        // from ray origin to hit. At a uniform scale of 2, a local distance of 3 becomes 6.
        // Without this, hits on objects of different scale could not be ranked against each other.
        if (scaled) {
            MATH_tdst_Vector d, w;
            MATH_SubVector(&d, &hit, &lo);
            MATH_TransformVector(&w, &m, &d);
            dist = MATH_fNormVector(&w);
        }
        if (!(dist < c.best)) return;
        MATH_tdst_Vector wp, wn;
        MATH_TransformVertex(&wp, &m, &hit);
        MATH_TransformVector(&wn, &m, &n);
        if (!MATH_IsNullVector(&wn)) MATH_NormalizeInPlace(&wn);
        c.Accept(o, dist, wp, wn, nullptr, -1, -1);
    };
    for (int32_t e = 0; e < mesh->l_NbElements && mesh->dst_Element && !c.stop; ++e) {
        const MeshElement& el = mesh->dst_Element[e];
        for (int32_t t = 0; el.dst_Triangle && t < el.l_NbTriangles && !c.stop; ++t) triangle(el.dst_Triangle[t]);
    }
}

}  // namespace

// Tests the ray against a sphere volume, with its radius taken as stored and only its centre moved
// by the matrix.
int COL_RaySpherePreTest(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, const OBJ_tdst_GameObject* o,
                         float* dist, float max_dist) {
    const MATH_tdst_Vector c = BVCentre(o);
    const float r = o->pst_BV[3];
    // The corner of the sphere's bounding cube that lies farthest along the ray. If even that is
    // behind the origin, the sphere is too. For a unit sphere at zero and a ray from x = 5 along
    // +x, the corner has x = 1, the product is -4 and the test fails early.
    const MATH_tdst_Vector e = {c.x + (dir->x > 0 ? r : -r), c.y + (dir->y > 0 ? r : -r), c.z + (dir->z > 0 ? r : -r)};
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &e, origin);
    if (MATH_fDotProduct(&d, dir) < 0.0f) return 0;
    const INT_tdst_Sphere s = {c, r};
    return INT_RaySphere(origin, dir, &s, nullptr, max_dist, dist);
}

// Ray against an axis-aligned box given as minimum and maximum corner, both in the same frame as
// the ray. CastTriangleCob uses it for cells in the object's frame, COL_RayBoxPreTest for volumes
// in the world.
int COL_RayBoxPreTestB(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, const MATH_tdst_Vector* box,
                       float* dist, float max_dist) {
    const float o[3] = {origin->x, origin->y, origin->z}, d[3] = {dir->x, dir->y, dir->z};
    const float lo[3] = {box[0].x, box[0].y, box[0].z}, hi[3] = {box[1].x, box[1].y, box[1].z};
    for (int i = 0; i < 3; ++i) {
        // Compares the segment's span with the box on each axis before the full test. For a
        // negative direction `end` is the low end: from 5 along -1 over 3 it is 2, which is above
        // a box reaching only to 1, so the ray misses. A zero direction falls in the same branch
        // and asks whether the origin lies between the two planes.
        const float end = o[i] + max_dist * d[i];
        if (d[i] > 0.0f) {
            if (o[i] > hi[i] || lo[i] > end) return 0;
        } else if (lo[i] > o[i] || end > hi[i]) {
            return 0;
        }
    }
    const INT_tdst_Box b = {box[0], box[1]};
    return INT_RayAABBox(origin, dir, &b, nullptr, max_dist, dist) != 0;
}

// The six floats of a box volume are corners relative to the object's position. The object's turn
// and scale are not applied to them, so the volume stays aligned to the world axes.
int COL_RayBoxPreTest(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, const OBJ_tdst_GameObject* o,
                      float* dist, float max_dist) {
    const float* v = o->pst_BV;
    const MATH_tdst_Vector& p = o->pst_Matrices[0].T;
    const MATH_tdst_Vector box[2] = {{p.x + v[0], p.y + v[1], p.z + v[2]}, {p.x + v[3], p.y + v[4], p.z + v[5]}};
    return COL_RayBoxPreTestB(origin, dir, box, dist, max_dist);
}

int COL_RayCylinderPreTest(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, const OBJ_tdst_GameObject* o,
                           float max_dist) {
    const MATH_tdst_Vector c = BVCentre(o);
    const float r = o->pst_BV[3], half = o->pst_BV[4];
    const float dx = origin->x - c.x, dy = origin->y - c.y;
    // An origin within the radius seen from above passes at any height, even far over the
    // cylinder. That is enough for a pre-test, since the exact shapes decide afterwards, but no
    // distance is known.
    if (dx * dx + dy * dy < r * r) return 1;
    return INT_RayCylinder(origin, dir, &c, &kUp, r, half, max_dist, nullptr, nullptr, nullptr);
}

// The sphere counterpart of PreTest, with the same three volume layouts. An object without a
// volume is never touched.
int COL_SphereBVPreTest(const MATH_tdst_Vector* centre, float radius, const OBJ_tdst_GameObject* o) {
    if (!o->pst_BV) return 0;
    const float* v = o->pst_BV;
    switch (OBJ_BV_GetType(v)) {
    case OBJ_C_BV_Sphere: {
        const MATH_tdst_Vector c = BVCentre(o);
        return INT_SphereSphere(&c, v[3], centre, radius);
    }
    case OBJ_C_BV_Cylinder: {
        const MATH_tdst_Vector c = BVCentre(o);
        return INT_CylinderSphere(&c, v[3], v[4], centre, radius);
    }
    default: {
        const MATH_tdst_Vector& p = o->pst_Matrices[0].T;
        const MATH_tdst_Vector lo = {p.x + v[0], p.y + v[1], p.z + v[2]}, hi = {p.x + v[3], p.y + v[4], p.z + v[5]};
        return INT_SphereAABBox(centre, radius, &lo, &hi);
    }
    }
}

// Nearest object by bounding volume alone: no cobs or meshes are tested and the world's ray result
// is not written. No caster is passed in, so the object the ray starts from can be returned unless
// the filters or the table leave it out.
OBJ_tdst_GameObject* COL_RayFirstHit(TAB_tdst_PFTable* table, const MATH_tdst_Vector* origin,
                                     const MATH_tdst_Vector* dir, float length, int32_t include, int32_t exclude,
                                     int32_t type, int skip_crossable) {
    if (!table) return nullptr;
    float best = length;
    OBJ_tdst_GameObject* result = nullptr;
    ForEach(*table, [&](OBJ_tdst_GameObject* o) {
        if (!Has(o, OBJ_C_StatusFlag_Live) || (skip_crossable && Crossable(o)) || !o->pst_BV ||
            !AI_ObjectFilterMatch(o, include, exclude, type))
            return true;
        float d = -1.0f;
        int hit;
        switch (OBJ_BV_GetType(o->pst_BV)) {
        case OBJ_C_BV_Sphere: hit = COL_RaySpherePreTest(origin, dir, o, &d, best); break;
        case OBJ_C_BV_Cylinder: {
            // A cylinder volume is met as a cylinder, from its entry distance.
            const MATH_tdst_Vector c = BVCentre(o);
            // COL_RayCylinderPreTest is not used here because it gives no distance, which this
            // query needs to rank the hits.
            hit = INT_RayCylinder(origin, dir, &c, &kUp, o->pst_BV[3], o->pst_BV[4], best, &d, nullptr, nullptr);
            break;
        }
        default: hit = COL_RayBoxPreTest(origin, dir, o, &d, best); break;
        }
        // The -1 preset marks a distance that was never written. Such a hit is ignored, since
        // taking -1 as the new range would shut out the objects that follow.
        if (hit && d != -1.0f) {
            best = d;
            result = o;
        }
        return true;
    });
    return result;
}

// Nearest hit on what is drawn, over the world's active objects. An object with a visual is tested
// by its mesh only. Shape cobs stand in when it has none, and an object whose first cob is a
// triangle cob is then not tested at all. With `blocked` set the return value is null either way
// and the answer is in *blocked: 1 for a clear path, 0 for a hit.
OBJ_tdst_GameObject* COL_RayCastVisuals(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                        const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, float length,
                                        int32_t include, int32_t exclude, int32_t type, int* blocked,
                                        int skip_crossable) {
    // Without a world *blocked is not written, so the caller's own value stays.
    if (!world) return nullptr;
    world->ul_NbPassThrough = 0;
    if (blocked) *blocked = 1;
    Cast c{world, origin, dir, length, length, blocked};
    const uint32_t mask = IgnoreMask(caster, 0);
    ForEach(world->st_ActivObjects, [&](OBJ_tdst_GameObject* o) {
        if (!Has(o, OBJ_C_StatusFlag_Live) || !AI_ObjectFilterMatch(o, include, exclude, type) || o == caster ||
            !(o->ul_IdentityFlags & (OBJ_C_IdentityFlag_Visual | OBJ_C_IdentityFlag_Anims)) ||
            (skip_crossable && Crossable(o)) || !PreTest(origin, dir, o, c.best))
            return true;
        // The draw-mask bit and the mesh type are both checked before the cast to a mesh record,
        // which would be wrong for any other kind of graphic object.
        if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o)) {
            GraphicObject* go = v->pst_GO;
            if ((v->ul_DrawMask & kVisualRayCast) && go && go->pst_Type && go->pst_Type->ul_Type == GOBJ_C_Type_Mesh)
                MeshTest(c, o, reinterpret_cast<const MeshRecord*>(go));
        } else if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) {
            const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
            const COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
            if (set && set->dpst_Cob && set->uc_NbCobs && set->dpst_Cob[0] &&
                set->dpst_Cob[0]->uc_Kind != COL_C_Cob_Triangles)
                CastShapeCobs(c, o, caster && IgnoreMask(caster, 0) != 0, mask, false);
        }
        return !c.stop;
    });
    return c.stop ? nullptr : c.result;
}

// Nearest hit on collision cobs, over the world's collision table. Objects must be both live and
// active, unlike in the visual cast, which asks only for live. `blocked` answers as in
// COL_RayCastVisuals. The mask filter is switched by `ignore_mask`, but its bits come from the
// caster, so without a caster it excludes nothing.
OBJ_tdst_GameObject* COL_RayCastCobs(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                     const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, float length,
                                     int32_t include, int32_t exclude, int32_t type, int* blocked,
                                     int record_crossables, int ignore_mask, int skip_1000, int skip_200000) {
    if (!world) return nullptr;
    world->ul_NbPassThrough = 0;
    if (blocked) *blocked = 1;
    Cast c{world, origin, dir, length, length, blocked};
    const uint32_t mask = IgnoreMask(caster, 0);
    ForEach(world->ast_FlagTables[WOR_Table_ColMap], [&](OBJ_tdst_GameObject* o) {
        if (!Has(o, OBJ_C_StatusFlag_Live | OBJ_C_StatusFlag_Active) || o == caster ||
            !AI_ObjectFilterMatch(o, include, exclude, type))
            return true;
        CastObjectCobs(c, o, record_crossables, ignore_mask != 0, mask, skip_1000 != 0, skip_200000 != 0);
        return !c.stop;
    });
    return c.stop ? nullptr : c.result;
}

// The same cob cast limited to the owner's partner list, for when the candidates are already
// known. The owner and `skip` are left out, and `default_mask` serves when the owner has no zone
// set. An owner without a list gives a miss.
OBJ_tdst_GameObject* COL_RayCastObjectList(WOR_tdst_World* world, OBJ_tdst_GameObject* owner,
                                           const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, float length,
                                           int32_t include, int32_t exclude, int32_t type, uint32_t default_mask,
                                           OBJ_tdst_GameObject* skip, int* blocked, int record_crossables,
                                           int ignore_mask, int skip_1000, int skip_200000) {
    if (!world || !owner) return nullptr;
    world->ul_NbPassThrough = 0;
    if (blocked) *blocked = 1;
    Cast c{world, origin, dir, length, length, blocked};
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(owner);
    const COL_tdst_PartnerList* list = col ? col->pst_Partners : nullptr;
    const uint32_t mask = IgnoreMask(owner, default_mask);
    for (uint32_t i = 0; list && i < list->ul_NbObjects && !c.stop; ++i) {
        OBJ_tdst_GameObject* o = list->dpst_Object[i];
        // The list may hold objects that have no collision data, so the ColMap flag is checked
        // here.
        if (!o || !Has(o, OBJ_C_StatusFlag_Live | OBJ_C_StatusFlag_Active) || o == owner || o == skip ||
            !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !AI_ObjectFilterMatch(o, include, exclude, type))
            continue;
        CastObjectCobs(c, o, record_crossables, ignore_mask != 0, mask, skip_1000 != 0, skip_200000 != 0);
    }
    return c.stop ? nullptr : c.result;
}

// Counts the touches of a sphere on the cobs of the world's collision objects. In `flags`, 0x1
// leaves out crossable objects, 0x2 applies the mask of `skip`, and 0x4 and 0x8 leave out triangle
// elements whose material has 0x1000 or 0x200000.
uint32_t COL_SphereVsObjectCobs(WOR_tdst_World* world, OBJ_tdst_GameObject* skip, const MATH_tdst_Vector* centre,
                                float radius, int32_t include, int32_t exclude, int32_t type, uint32_t flags,
                                OBJ_tdst_GameObject** out, uint32_t capacity) {
    if (!world) return 0;
    uint32_t count = 0;
    // Counts on past the capacity while writing no more than it holds: 7 touches with room for 4
    // return 7, and only 4 entries are filled. A caller must limit its loop to the smaller number.
    // A null `out` only counts.
    auto touch = [&](OBJ_tdst_GameObject* o) {
        if (out && count < capacity) out[count] = o;
        ++count;
    };
    const bool mask_on = (flags & 0x2) != 0;
    const uint32_t mask = IgnoreMask(skip, 0);
    ForEach(world->ast_FlagTables[WOR_Table_ColMap], [&](OBJ_tdst_GameObject* o) {
        if (!Has(o, OBJ_C_StatusFlag_Live | OBJ_C_StatusFlag_Active) || o == skip ||
            !AI_ObjectFilterMatch(o, include, exclude, type) || !COL_SphereBVPreTest(centre, radius, o) ||
            ((flags & 0x1) && Crossable(o)))
            return true;
        const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
        const COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
        if (!set || !set->dpst_Cob || !set->uc_NbCobs || !set->dpst_Cob[0]) return true;
        const MATH_tdst_Matrix& m = o->pst_Matrices[0];
        if (set->dpst_Cob[0]->uc_Kind != COL_C_Cob_Triangles) {
            // Boxes and cylinders are tested with the sphere's centre brought into the object's
            // frame, while a sphere cob is moved into the world instead. The query radius is used
            // unchanged in both.
            MATH_tdst_Matrix inv;
            MATH_InvertMatrix(&inv, &m);
            MATH_tdst_Vector local;
            MATH_TransformVertex(&local, &inv, centre);
            for (uint32_t i = 0; i < set->uc_NbCobs; ++i) {
                COL_tdst_Cob* cob = set->dpst_Cob[i];
                if (!cob || !(set->uc_EnableMask & (1u << i)) || !cob->p_Data) continue;
                const COL_tdst_GameMaterial* own = COL_GetElementMaterial(cob, nullptr);
                if (mask_on && cob->pst_GameMaterials && own && (own->ul_Flags & 0xFFFF & mask)) continue;
                const void* shape = static_cast<const COL_tdst_CobShape*>(cob->p_Data)->p_Shape;
                if (!shape) continue;
                int hit = 0;
                if (cob->uc_Kind == COL_C_Cob_Box) {
                    const auto* b = static_cast<const COL_tdst_Box*>(shape);
                    hit = INT_SphereAABBox(&local, radius, &b->st_Min, &b->st_Max);
                } else if (cob->uc_Kind == COL_C_Cob_Sphere) {
                    const auto* s = static_cast<const COL_tdst_Sphere*>(shape);
                    MATH_tdst_Vector c;
                    MATH_TransformVertexNoScale(&c, &m, &s->st_Centre);
                    hit = INT_SphereSphere(&c, s->f_Radius, centre, radius);
                } else if (cob->uc_Kind == COL_C_Cob_Cylinder) {
                    const auto* cy = static_cast<const COL_tdst_Cylinder*>(shape);
                    hit = INT_CylinderSphere(&cy->st_Centre, cy->f_Radius, cy->f_Height, &local, radius);
                }
                // The loop does not end at the first touch, so an object with three touched cobs
                // is listed three times.
                if (hit) touch(o);
            }
            return true;
        }
        if (!(set->uc_EnableMask & 1u)) return true;
        COL_tdst_Cob* cob = set->dpst_Cob[0];
        COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
        if (!g || !g->dst_Element || !g->dst_Point) return true;
        // Scale is dropped as in CastTriangleCob, so both queries see a triangle cob at the same
        // size. Face normals are not needed here, because the sphere touches a triangle from
        // either side.
        const MATH_tdst_Matrix u = Unscaled(m);
        MATH_tdst_Matrix inv;
        MATH_InvertMatrix(&inv, &u);
        MATH_tdst_Vector local;
        MATH_TransformVertex(&local, &inv, centre);
        const bool filtered = (flags & 0xE) != 0;
        // Each touched triangle counts as one touch of its object, and a triangle listed in two
        // entered cells counts twice. The result is therefore not a number of distinct objects.
        auto test = [&](COL_tdst_CobElement* el, uint32_t t) {
            const COL_tdst_CobTriangle& tri = el->dst_Triangle[t];
            for (uint16_t k : tri.auw_Point)
                if (k >= g->l_NbPoints) return;
            if (INT_SphereTriangle(&local, radius, &g->dst_Point[tri.auw_Point[0]], &g->dst_Point[tri.auw_Point[1]],
                                   &g->dst_Point[tri.auw_Point[2]]))
                touch(o);
        };
        auto skipped = [&](COL_tdst_CobElement* el) {
            return filtered && ElementSkipped(cob, el, mask_on, mask, flags & 0x4, flags & 0x8);
        };
        if (g->dst_RestPoint || !g->pst_Cells) {
            for (uint32_t e = 0; e < g->l_NbElements; ++e) {
                COL_tdst_CobElement* el = &g->dst_Element[e];
                if (!el->dst_Triangle || skipped(el)) continue;
                for (uint32_t t = 0; t < el->uw_NbTriangles; ++t) test(el, t);
            }
            return true;
        }
        const COL_tdst_CellSet* cells = g->pst_Cells;
        for (int32_t k = 0; k < cells->l_NbCells; ++k) {
            const COL_tdst_Cell& cell = cells->dst_Cell[k];
            // A cell is entered only when the sphere reaches its bounds; the material filter and
            // the index checks then follow the same pattern as in the ray cast.
            if (!INT_SphereAABBox(&local, radius, &cell.st_Min, &cell.st_Max)) continue;
            for (int32_t l = 0; l < cell.l_NbLists; ++l) {
                const COL_tdst_CellList& list = cell.dst_List[l];
                if (list.uw_Element >= g->l_NbElements || !list.puw_Triangle) continue;
                COL_tdst_CobElement* el = &g->dst_Element[list.uw_Element];
                if (!el->dst_Triangle || skipped(el)) continue;
                for (uint16_t t = 0; t < list.uw_NbTriangles; ++t)
                    if (list.puw_Triangle[t] < el->uw_NbTriangles) test(el, list.puw_Triangle[t]);
            }
        }
        return true;
    });
    return count;
}
