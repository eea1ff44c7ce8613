/*
 * Decides whether objects, their bounding volumes, zones and points meet, and gathers the objects
 * of a world that pass such a test. A pair test first brings both sides into one space, either the
 * world or the space of one box so that this box stays axis-aligned, then hands them to an INT
 * routine for that pair of shapes or compares coordinates directly. Zone tests look up their zone
 * by ZDE number first and answer 0 when none qualifies. The collectors at the end walk a world's
 * tables or list, filter each candidate by its flag bits and then run one of these tests on it.
 * Nothing here changes the objects or the world; results go into arrays and boxes supplied by the
 * caller.
 */
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLsap.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// A bounding volume in world space.
struct WorldBV {
    // The kind decides which fields count: min and max for a box, centre and radius for a sphere,
    // and half, the half height along z, for a cylinder as well.
    int kind;
    MATH_tdst_Vector min, max;  // box
    MATH_tdst_Vector centre;    // sphere, cylinder
    float radius, half;
};

// Only the object's translation is added to the stored offsets, so rotation and scale have no
// effect here. With x at 10 and stored x bounds -1 and 2, the world box spans 9 to 12. The object
// must have a bounding volume, as the pointer is read unchecked.
WorldBV World(const OBJ_tdst_GameObject* o) {
    const float* v = o->pst_BV;
    const MATH_tdst_Vector& p = o->pst_Matrices[0].T;
    WorldBV w{};
    w.kind = OBJ_BV_GetType(v);
    if (w.kind == OBJ_C_BV_AABBox) {
        w.min = {p.x + v[0], p.y + v[1], p.z + v[2]};
        w.max = {p.x + v[3], p.y + v[4], p.z + v[5]};
    } else {
        w.centre = {p.x + v[0], p.y + v[1], p.z + v[2]};
        w.radius = v[3];
        w.half = v[4];
    }
    return w;
}

// True only when every bit of the mask is set, not just one of them.
bool Has(const OBJ_tdst_GameObject* o, uint32_t status) { return (o->ul_StatusFlags & status) == status; }

int PointInBV(const WorldBV& w, const MATH_tdst_Vector& q) {
    switch (w.kind) {
    case OBJ_C_BV_Sphere: {
        // A volume without extent contains nothing, not even a point at its centre. The cylinder
        // and box cases keep the same rule.
        if (w.radius == 0.0f) return 0;
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &q, &w.centre);
        return MATH_fSqrNorm(&d) < w.radius * w.radius;
    }
    case OBJ_C_BV_Cylinder: {
        if (w.radius == 0.0f) return 0;
        const float dx = q.x - w.centre.x, dy = q.y - w.centre.y;
        // The round side belongs to the cylinder but its end caps do not: at radius 2 a point 2
        // away from the axis is inside, while one exactly half above the centre is outside.
        return dx * dx + dy * dy <= w.radius * w.radius && std::fabs(q.z - w.centre.z) < w.half;
    }
    default:
        // One flat axis is enough to make the box empty. The comparison below is strict, so a
        // point on a face counts as outside.
        if (w.min.x == w.max.x || w.min.y == w.max.y || w.min.z == w.max.z) return 0;
        return w.min.x < q.x && q.x < w.max.x && w.min.y < q.y && q.y < w.max.y && w.min.z < q.z && q.z < w.max.z;
    }
}

// The matrix without its scale factors.
MATH_tdst_Matrix Unscaled(const MATH_tdst_Matrix& m) {
    MATH_tdst_Matrix u = m;
    if (u.ul_Type & MATH_Ci_TypeScale) {
        // The type bit has to go together with the factors, because HasScale looks at the bit
        // alone.
        u.ul_Type &= ~MATH_Ci_TypeScale;
        u.Sx = u.Sy = u.Sz = 0.0f;
    }
    return u;
}

bool HasScale(const MATH_tdst_Matrix& m) { return (m.ul_Type & MATH_Ci_TypeScale) != 0; }

// The zone that a ZDE number names for the tests: active and flagged 0x04.
const COL_tdst_Zone* TestedZone(const OBJ_tdst_GameObject* o, uint32_t zde) {
    // Any failed step gives null, which the callers turn into no contact. The range check comes
    // before the table read because the ZDE number is the caller's and indexes that table
    // directly.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones) || zde >= COL_C_NbZde) return nullptr;
    const COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
    if (!set || !set->pst_Definition || !set->pst_Definition->puc_ZdeToZone || !set->dpst_Slot) return nullptr;
    // The table gives a slot index, which is checked against the zone count before it is used for
    // the active test or the slot array.
    const uint8_t i = set->pst_Definition->puc_ZdeToZone[zde];
    if (i >= set->uc_NbZones || !COL_IsZoneActive(set, i)) return nullptr;
    const COL_tdst_Zone* z = set->dpst_Slot[i].pst_Zone;
    return z && z->p_Shape && (z->uc_Flags & COL_C_Zone_Tested) ? z : nullptr;
}

int PointInZone(const COL_tdst_Zone* z, const OBJ_tdst_GameObject* owner, const MATH_tdst_Vector& q) {
    const MATH_tdst_Matrix& m = owner->pst_Matrices[0];
    if (z->uc_Shape == COL_C_Shape_Box) {
        const auto* b = static_cast<const COL_tdst_Box*>(z->p_Shape);
        if (b->st_Min.x == b->st_Max.x || b->st_Min.y == b->st_Max.y || b->st_Min.z == b->st_Max.z) return 0;
        // The owner's scale counts for box zones only with flag 0x08.
        const MATH_tdst_Matrix frame = !HasScale(m) || (z->uc_Flags & COL_C_Zone_KeepSize) ? m : Unscaled(m);
        // The point is taken into the box's space instead of turning the box into the world, so a
        // rotated box still needs only six comparisons.
        MATH_tdst_Matrix inv;
        MATH_InvertMatrix(&inv, &frame);
        MATH_tdst_Vector l;
        MATH_TransformVertex(&l, &inv, &q);
        return b->st_Min.x < l.x && l.x < b->st_Max.x && b->st_Min.y < l.y && l.y < b->st_Max.y && b->st_Min.z < l.z &&
               l.z < b->st_Max.z;
    }
    if (z->uc_Shape == COL_C_Shape_Sphere) {
        if (static_cast<const COL_tdst_Sphere*>(z->p_Shape)->f_Radius == 0.0f) return 0;
        MATH_tdst_Vector c, d;
        float r = 0.0f;
        COL_GetZoneWorldSphere(z, owner, &c, &r);
        MATH_SubVector(&d, &q, &c);
        return MATH_fSqrNorm(&d) < r * r;
    }
    return 0;
}

// The zone's and the other object's roles by the reverse switch.
bool Roles(OBJ_tdst_GameObject*& a, OBJ_tdst_GameObject*& b, int reverse) {
    // Both objects must be active whichever way round they are used. The parameters are
    // references, so the swap changes the caller's own variables: afterwards a is the zone's owner
    // and b the object tested against it.
    if (!Has(a, OBJ_C_StatusFlag_Active) || !Has(b, OBJ_C_StatusFlag_Active)) return false;
    if (reverse) std::swap(a, b);
    return true;
}

void Corners(const COL_tdst_Box* b, MATH_tdst_Vector* min, MATH_tdst_Vector* max) {
    *min = b->st_Min;
    *max = b->st_Max;
}

}  // namespace

// Grows the box in place. It holds the minimum x, y, z and then the maximum x, y, z, and must be
// seeded by the caller. For example, the transformed vector (2, -1, 0.5) turns 0,0,0,1,1,1 into
// 0,-1,0,2,1,1.
void OBJ_BV_ExtendBox(float* box, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* v, int without_scale) {
    MATH_tdst_Vector q;
    if (without_scale)
        MATH_TransformVectorNoScale(&q, m, v);
    else
        MATH_TransformVector(&q, m, v);
    const float c[3] = {q.x, q.y, q.z};
    for (int i = 0; i < 3; ++i) {
        // The two checks are independent, so with an inverted seed, such as a huge minimum and a
        // hugely negative maximum, the first vector sets both ends.
        if (c[i] < box[i]) box[i] = c[i];
        if (c[i] > box[3 + i]) box[3 + i] = c[i];
    }
}

int COL_IntersectBV(const OBJ_tdst_GameObject* oa, const OBJ_tdst_GameObject* ob) {
    if (!oa || !ob || !oa->pst_BV || !ob->pst_BV) return 0;
    const WorldBV a = World(oa), b = World(ob);
    // Joins the two kinds into one number, with box 0, sphere 1 and cylinder 2: a cylinder against
    // a sphere is 2 * 3 + 1 = 7. Changing the values of the kinds would send pairs to the wrong
    // case.
    switch (a.kind * 3 + b.kind) {
    case 0:
        // Looks for a gap on each axis. The comparisons are strict, so boxes that just touch count
        // as overlapping.
        return !(a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y ||
                 a.max.z < b.min.z || b.max.z < a.min.z);
    case 1: return INT_SphereAABBoxOverlap(&b.centre, b.radius, &a.min, &a.max);
    case 2: return INT_CylinderAABBox(&b.centre, b.radius, b.half, &a.min, &a.max);
    // The mirrored pairs call the same routine with a and b exchanged, since each routine expects
    // its shapes in a fixed order.
    case 3: return INT_SphereAABBoxOverlap(&a.centre, a.radius, &b.min, &b.max);
    case 4: return INT_SphereSphere(&a.centre, a.radius, &b.centre, b.radius);
    case 5: return INT_CylinderSphere(&b.centre, b.radius, b.half, &a.centre, a.radius);
    case 6: return INT_CylinderAABBox(&a.centre, a.radius, a.half, &b.min, &b.max);
    case 7: return INT_CylinderSphere(&a.centre, a.radius, a.half, &b.centre, b.radius);
    default: return INT_CylinderCylinder(&a.centre, a.radius, a.half, &b.centre, b.radius, b.half);
    }
}

// Runs a coarse test first and refines it with oriented boxes on request. oa and ob ask for the
// oriented box of a and of b, and bp asks for the broad phase's stored axes in place of comparing
// the bounding volumes.
int COL_TestObjectsBV(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, int oa, int ob, int bp) {
    if (!a || !b) return 0;
    const auto in_bp = [](const OBJ_tdst_GameObject* o) {
        return Has(o, OBJ_C_StatusFlag_HasCobs) && o->w_SAPIndex >= 0 &&
               static_cast<uint32_t>(o->w_SAPIndex) < COL_C_SAPMaxSlots;
    };
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // The broad phase is used only if both objects have a valid slot, at least one carries the
    // overlap flag and the current world has axes to ask. Otherwise the request is dropped and the
    // bounding volumes are compared.
    if (!(bp && in_bp(a) && in_bp(b) && (Has(a, OBJ_C_StatusFlag_Overlap) || Has(b, OBJ_C_StatusFlag_Overlap)) && w &&
          w->pst_BroadPhase))
        bp = 0;
    // Besides dropping the request for an object without the large volume, the && reduces any
    // nonzero value to 1. The comparison of oa with ob below relies on that: 2 and 1 would
    // otherwise pass for a mixed pair.
    oa = oa && (a->ul_IdentityFlags & OBJ_C_IdentityFlag_LargeVolume);
    ob = ob && (b->ul_IdentityFlags & OBJ_C_IdentityFlag_LargeVolume);
    // Puts an object with the overlap flag first if there is one, which fixes the order of the
    // slots given to COL_SAP_TestPair. The oriented-box requests have to move along with their
    // objects.
    if (!Has(a, OBJ_C_StatusFlag_Overlap)) {
        std::swap(a, b);
        std::swap(oa, ob);
    }
    if (bp) {
        const auto i = static_cast<uint32_t>(a->w_SAPIndex), j = static_cast<uint32_t>(b->w_SAPIndex);
        // The pair must overlap on all three axes, so the first axis that is absent or separates
        // them settles the answer.
        for (int axis = 0; axis < 3; ++axis) {
            const COL_tdst_SAPAxis* ax = w->pst_BroadPhase->apst_Axis[axis];
            if (!ax || !COL_SAP_TestPair(ax, i, j)) return 0;
        }
    } else if (!COL_IntersectBV(a, b)) {
        return 0;
    }
    if (!oa && !ob) return 1;
    if (oa != ob) {
        // One oriented box (on `ori`) against the other's world box.
        OBJ_tdst_GameObject* ori = ob ? b : a;
        OBJ_tdst_GameObject* other = ob ? a : b;
        const MATH_tdst_Matrix m = Unscaled(ori->pst_Matrices[0]);
        const float* v = other->pst_BV;
        const MATH_tdst_Vector& p = other->pst_Matrices[0].T;
        const MATH_tdst_Vector lo = {p.x + v[0], p.y + v[1], p.z + v[2]}, hi = {p.x + v[3], p.y + v[4], p.z + v[5]};
        // From the 13th float on, the volume data holds the oriented box's two corners in the
        // object's own space. They become a centre and half sizes: x from -1 to 3 gives centre 1
        // and half size 2.
        const float* o = ori->pst_BV + 12;
        const MATH_tdst_Vector local = {(o[0] + o[3]) * 0.5f, (o[1] + o[4]) * 0.5f, (o[2] + o[5]) * 0.5f};
        const MATH_tdst_Vector half = {(o[3] - o[0]) * 0.5f, (o[4] - o[1]) * 0.5f, (o[5] - o[2]) * 0.5f};
        MATH_tdst_Vector centre;
        MATH_TransformVertex(&centre, &m, &local);
        const MATH_tdst_Vector I = MATH_GetRowI(&m), J = MATH_GetRowJ(&m), K = MATH_GetRowK(&m);
        return INT_AABBoxOrientedBox(&lo, &hi, &centre, &I, &J, &K, &half);
    }
    // Both boxes are oriented, so b's is moved into a's space: b's matrix takes it to the world
    // and the inverse of a's brings it back. There a's box is axis-aligned and its stored corners
    // can be used as they are.
    const MATH_tdst_Matrix ma = Unscaled(a->pst_Matrices[0]), mb = Unscaled(b->pst_Matrices[0]);
    MATH_tdst_Matrix inv, rel;
    MATH_InvertMatrix(&inv, &ma);
    MATH_MulMatrixMatrix(&rel, &mb, &inv);
    const float* va = a->pst_BV + 12;
    const float* vb = b->pst_BV + 12;
    const MATH_tdst_Vector lo = {va[0], va[1], va[2]}, hi = {va[3], va[4], va[5]};
    const MATH_tdst_Vector local = {(vb[0] + vb[3]) * 0.5f, (vb[1] + vb[4]) * 0.5f, (vb[2] + vb[5]) * 0.5f};
    const MATH_tdst_Vector half = {(vb[3] - vb[0]) * 0.5f, (vb[4] - vb[1]) * 0.5f, (vb[5] - vb[2]) * 0.5f};
    MATH_tdst_Vector centre;
    MATH_TransformVertex(&centre, &rel, &local);
    const MATH_tdst_Vector I = MATH_GetRowI(&rel), J = MATH_GetRowJ(&rel), K = MATH_GetRowK(&rel);
    return INT_AABBoxOrientedBox(&lo, &hi, &centre, &I, &J, &K, &half);
}

// Tests b's position, not its volume, against a's bounding volume, and the other way round with
// reverse. The volume is checked after the swap because only the object in the first role needs
// one.
int COL_IsPositionInBV(const OBJ_tdst_GameObject* a, const OBJ_tdst_GameObject* b, int reverse) {
    if (!a || !b || !Has(a, OBJ_C_StatusFlag_Active) || !Has(b, OBJ_C_StatusFlag_Active)) return 0;
    if (reverse) std::swap(a, b);
    if (!a->pst_BV) return 0;
    return PointInBV(World(a), b->pst_Matrices[0].T);
}

int COL_IsPointInObjectBV(const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point) {
    if (!o || !o->pst_BV) return 0;
    const WorldBV w = World(o);
    // A box object with a large volume is tested against its oriented box, with the point taken
    // into the object's space. Other objects use the plain world volume. Unlike
    // COL_IsPositionInBV, this does not ask for the object to be active.
    if (w.kind == OBJ_C_BV_AABBox && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_LargeVolume)) {
        const float* v = o->pst_BV + 12;
        if (v[0] == v[3] || v[1] == v[4] || v[2] == v[5]) return 0;
        MATH_tdst_Matrix inv;
        MATH_InvertMatrix(&inv, &o->pst_Matrices[0]);
        MATH_tdst_Vector l;
        MATH_TransformVertex(&l, &inv, point);
        return v[0] < l.x && l.x < v[3] && v[1] < l.y && l.y < v[4] && v[2] < l.z && l.z < v[5];
    }
    return PointInBV(w, *point);
}

// The zone must be a sphere: its shape is cast without a check, so callers look at uc_Shape first.
void COL_GetZoneWorldSphere(const COL_tdst_Zone* zone, const OBJ_tdst_GameObject* owner, MATH_tdst_Vector* centre,
                            float* radius) {
    const auto* s = static_cast<const COL_tdst_Sphere*>(zone->p_Shape);
    const MATH_tdst_Matrix& m = owner->pst_Matrices[0];
    if (!HasScale(m) || (zone->uc_Flags & COL_C_Zone_KeepSize)) {
        MATH_TransformVertexNoScale(centre, &m, &s->st_Centre);
        *radius = s->f_Radius;
    } else {
        // The radius follows the largest scale factor, because the result has to remain a sphere
        // even when the axes are scaled unevenly. Radius 2 with factors 1, 3 and 2 becomes 6.
        MATH_TransformVertex(centre, &m, &s->st_Centre);
        *radius = s->f_Radius * MATH_fGetMaxScale(&m);
    }
}

int COL_TestZone238(OBJ_tdst_GameObject* a, uint32_t zde, OBJ_tdst_GameObject* b, int reverse) {
    // Roles has to run before the volume check, since it may swap the objects and the volume
    // needed is that of the tested one, whose centre is the point used below.
    if (!a || !b || !Roles(a, b, reverse) || !b->pst_BV) return 0;
    const COL_tdst_Zone* z = TestedZone(a, zde);
    if (!z) return 0;
    MATH_tdst_Vector c;
    OBJ_GetBVCenter(b, &c);
    return PointInZone(z, a, c);
}

// Works like COL_TestZone238 but tests the object's position, so the tested object needs no
// bounding volume.
int COL_TestZone250(OBJ_tdst_GameObject* a, uint32_t zde, OBJ_tdst_GameObject* b, int reverse) {
    if (!a || !b || !Roles(a, b, reverse)) return 0;
    const COL_tdst_Zone* z = TestedZone(a, zde);
    return z ? PointInZone(z, a, b->pst_Matrices[0].T) : 0;
}

// Sets the zone of one object against the whole bounding volume of the other, not just a point of
// it. With reverse, the zone is b's and the volume a's.
int COL_ObjectBVsOverlap(OBJ_tdst_GameObject* a, uint32_t zde, OBJ_tdst_GameObject* b, int reverse) {
    if (!a || !b || !Roles(a, b, reverse) || !b->pst_BV) return 0;
    const COL_tdst_Zone* z = TestedZone(a, zde);
    if (!z || (z->uc_Shape != COL_C_Shape_Box && z->uc_Shape != COL_C_Shape_Sphere)) return 0;
    const WorldBV v = World(b);
    const MATH_tdst_Matrix& m = a->pst_Matrices[0];
    if (z->uc_Shape == COL_C_Shape_Box) {
        MATH_tdst_Vector zmin, zmax;
        Corners(static_cast<const COL_tdst_Box*>(z->p_Shape), &zmin, &zmax);
        if (v.kind == OBJ_C_BV_AABBox) return INT_AABBoxTransformedBox(&v.min, &v.max, &zmin, &zmax, &m);
        if (v.kind == OBJ_C_BV_Sphere) {
            MATH_tdst_Vector lo, hi;
            MATH_TransformVertex(&lo, &m, &zmin);
            MATH_TransformVertex(&hi, &m, &zmax);
            return INT_SphereAABBoxClosest(&v.centre, v.radius, &lo, &hi, nullptr);
        }
        // A cylinder is replaced by the box around it, so contact can be reported slightly outside
        // its round side. With centre (0, 0, 5), radius 2 and half 3 the box runs from (-2, -2, 2)
        // to (2, 2, 8).
        const MATH_tdst_Vector lo = {v.centre.x - v.radius, v.centre.y - v.radius, v.centre.z - v.half};
        const MATH_tdst_Vector hi = {v.centre.x + v.radius, v.centre.y + v.radius, v.centre.z + v.half};
        return INT_AABBoxTransformedBox(&lo, &hi, &zmin, &zmax, &m);
    }
    MATH_tdst_Vector c;
    float r = 0.0f;
    COL_GetZoneWorldSphere(z, a, &c, &r);
    if (v.kind == OBJ_C_BV_AABBox) return INT_SphereAABBoxOverlap(&c, r, &v.min, &v.max);
    if (v.kind == OBJ_C_BV_Sphere) return INT_SphereSphere(&c, r, &v.centre, v.radius);
    return INT_CylinderSphere(&v.centre, v.radius, v.half, &c, r);
}

int COL_ZonesTouch(OBJ_tdst_GameObject* a, uint32_t zde_a, uint32_t zde_b, OBJ_tdst_GameObject* b) {
    if (!a || !b || !Has(a, OBJ_C_StatusFlag_Active) || !Has(b, OBJ_C_StatusFlag_Active)) return 0;
    const COL_tdst_Zone* za = TestedZone(a, zde_a);
    const COL_tdst_Zone* zb = TestedZone(b, zde_b);
    if (!za || !zb) return 0;
    const bool box_a = za->uc_Shape == COL_C_Shape_Box, box_b = zb->uc_Shape == COL_C_Shape_Box;
    const bool sph_a = za->uc_Shape == COL_C_Shape_Sphere, sph_b = zb->uc_Shape == COL_C_Shape_Sphere;
    // Only boxes and spheres are handled; any other shape on either side means no contact.
    if ((!box_a && !sph_a) || (!box_b && !sph_b)) return 0;
    if (box_a && box_b) {
        // As in the two-box case of COL_TestObjectsBV, b's box is brought into a's space, but here
        // the matrices keep their scale.
        MATH_tdst_Matrix inv, rel;
        MATH_InvertMatrix(&inv, &a->pst_Matrices[0]);
        MATH_MulMatrixMatrix(&rel, &b->pst_Matrices[0], &inv);
        MATH_tdst_Vector amin, amax, bmin, bmax;
        Corners(static_cast<const COL_tdst_Box*>(za->p_Shape), &amin, &amax);
        Corners(static_cast<const COL_tdst_Box*>(zb->p_Shape), &bmin, &bmax);
        return INT_AABBoxTransformedBox(&amin, &amax, &bmin, &bmax, &rel);
    }
    if (sph_a && sph_b) {
        MATH_tdst_Vector ca, cb;
        float ra = 0.0f, rb = 0.0f;
        COL_GetZoneWorldSphere(za, a, &ca, &ra);
        COL_GetZoneWorldSphere(zb, b, &cb, &rb);
        return INT_SphereSphere(&ca, ra, &cb, rb);
    }
    // One box, one sphere.
    const COL_tdst_Zone* zbox = box_a ? za : zb;
    const COL_tdst_Zone* zsph = box_a ? zb : za;
    const OBJ_tdst_GameObject* obox = box_a ? a : b;
    const OBJ_tdst_GameObject* osph = box_a ? b : a;
    const MATH_tdst_Matrix& mb = obox->pst_Matrices[0];
    const MATH_tdst_Matrix& ms = osph->pst_Matrices[0];
    const auto* s = static_cast<const COL_tdst_Sphere*>(zsph->p_Shape);
    MATH_tdst_Vector lo, hi, world, local;
    Corners(static_cast<const COL_tdst_Box*>(zbox->p_Shape), &lo, &hi);
    float r = s->f_Radius;
    MATH_tdst_Matrix inv;
    if (HasScale(mb)) {
        // The inverse taken below leaves the scale out, so the corners have to carry it
        // themselves: a corner at x 2 with factor 3 moves to 6. With the keep-size flag they stay
        // as stored.
        if (!(zbox->uc_Flags & COL_C_Zone_KeepSize)) {
            MATH_tdst_Vector sc;
            MATH_GetScale(&sc, &mb);
            lo = {lo.x * sc.x, lo.y * sc.y, lo.z * sc.z};
            hi = {hi.x * sc.x, hi.y * sc.y, hi.z * sc.z};
        }
        if (zsph->uc_Flags & COL_C_Zone_KeepSize) {
            MATH_TransformVertexNoScale(&world, &ms, &s->st_Centre);
        } else {
            MATH_TransformVertex(&world, &ms, &s->st_Centre);
            r *= MATH_fGetMaxScale(&ms);
        }
        const MATH_tdst_Matrix rot = Unscaled(mb);
        MATH_InvertMatrix(&inv, &rot);
    } else {
        MATH_TransformVertex(&world, &ms, &s->st_Centre);
        MATH_InvertMatrix(&inv, &mb);
    }
    // The sphere's centre goes from the world into the box's space, where the box is axis-aligned.
    MATH_TransformVertex(&local, &inv, &world);
    return INT_SphereAABBoxClosest(&local, r, &lo, &hi, nullptr);
}

// Tests the area swept by a segment fixed to a, from a's previous matrix to its current one,
// against a zone of b. A segment that jumps from one side of the zone to the other within one step
// is therefore still caught.
int COL_TestObjectZones(OBJ_tdst_GameObject* a, const MATH_tdst_Vector* start, const MATH_tdst_Vector* end,
                        OBJ_tdst_GameObject* b, uint32_t zde_b) {
    if (!a || !b || !Has(a, OBJ_C_StatusFlag_Active) || !Has(b, OBJ_C_StatusFlag_Active)) return 0;
    if (!(a->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones) || !(b->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones))
        return 0;
    const COL_tdst_ZoneSet* sa = COL_pst_ZoneSet(a);
    if (!sa || !sa->pst_PreviousMatrix || !COL_pst_ZoneSet(b)) return 0;
    const COL_tdst_Zone* z = TestedZone(b, zde_b);
    if (!z) return 0;
    MATH_tdst_Matrix inv, mp, mc;
    // Both placements of the segment are expressed in b's current space, so the zone's stored
    // shape can be used without moving it.
    MATH_InvertMatrix(&inv, &b->pst_Matrices[0]);
    MATH_MulMatrixMatrix(&mp, sa->pst_PreviousMatrix, &inv);
    MATH_MulMatrixMatrix(&mc, &a->pst_Matrices[0], &inv);
    MATH_tdst_Vector s0, e0, s1, e1;
    MATH_TransformVertex(&s0, &mp, start);
    MATH_TransformVertex(&e0, &mp, end);
    MATH_TransformVertex(&s1, &mc, start);
    MATH_TransformVertex(&e1, &mc, end);
    if (z->uc_Shape == COL_C_Shape_Box) {
        MATH_tdst_Vector lo, hi;
        Corners(static_cast<const COL_tdst_Box*>(z->p_Shape), &lo, &hi);
        // The swept four-sided area is split along the diagonal from s0 to e1 into two triangles,
        // and touching either one is enough.
        return INT_TriangleAABBox(&lo, &hi, &s0, &e0, &e1) || INT_TriangleAABBox(&lo, &hi, &s1, &s0, &e1);
    }
    if (z->uc_Shape == COL_C_Shape_Sphere) {
        const auto* s = static_cast<const COL_tdst_Sphere*>(z->p_Shape);
        return INT_SphereTriangle(&s->st_Centre, s->f_Radius, &s0, &e0, &e1) ||
               INT_SphereTriangle(&s->st_Centre, s->f_Radius, &s1, &s0, &e1);
    }
    return 0;
}

// Types 0 to 5 pick a flag field and need one of the include bits; 10 to 15 pick the same fields
// but need all of them. With flags 0x6 and include 0x3, type 0 matches through bit 0x2 while type
// 10 fails. Types 6 to 9 and anything out of range never match.
int AI_ObjectFilterMatch(const OBJ_tdst_GameObject* o, int32_t include, int32_t exclude, int32_t type) {
    if (!o) return 0;
    const bool all = type >= 10 && type <= 15;
    if (type < 0 || type > 15 || (type > 5 && type < 10)) return 0;
    const int field = type % 10;
    const bool extended = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended;
    const bool design = extended && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_DesignStruct) &&
                        o->pst_Extended->pst_Design;
    uint32_t v = 0;
    switch (field) {
    case 0: v = o->ul_IdentityFlags; break;
    case 1: v = o->uc_CustomBits; break;
    case 2:
    case 4:
        // An object without the structure that holds the field fails at once, even if include is
        // -1.
        if (!design) return 0;
        v = o->pst_Extended->pst_Design->aul_Head[field == 2 ? 0 : 1];
        break;
    case 3:
        if (!extended) return 0;
        v = o->pst_Extended->uw_CustomFlags;
        break;
    default: v = o->ul_StatusFlags; break;
    }
    const uint32_t in = static_cast<uint32_t>(include), out = static_cast<uint32_t>(exclude);
    // An include of -1 on fields 1 to 4 also accepts an object with no bits set, which the bit
    // test at the end would refuse.
    if (v == 0 && include == -1 && field >= 1 && field <= 4) return 1;
    // Exclusion comes first: one excluded bit rejects the object whatever include says.
    if (v & out) return 0;
    return all ? (v & in) == in : (v & in) != 0;
}

namespace {

template <typename F>
void ForEach(TAB_tdst_PFTable& t, F f) {
    // The end is read from the table again on every round, and a table without storage is simply
    // empty. Free slots are skipped, and the callback ends the walk by returning false.
    for (std::ptrdiff_t i = 0; t.p_Table && i < t.p_NextElem - t.p_Table; ++i) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(t.p_Table[i].p_Pointer);
        if (!TAB_IsFreeSlot(o) && !f(o)) return;
    }
}

}  // namespace

// Collects the objects that pass the test chosen by kind against x, up to capacity, and returns
// how many were stored. Values 238, 239 and 250 to 255 name fixed tests; any other kind is itself
// the ZDE number of the candidate's zone, tested against x's zone.
uint32_t COL_CollectObjects(OBJ_tdst_GameObject* x, int32_t type, int32_t include, int32_t exclude, uint32_t zde,
                            WOR_tdst_World* world, OBJ_tdst_GameObject** out, uint8_t kind, uint32_t capacity) {
    if (!x || !world || !out || !capacity) return 0;
    TAB_tdst_PFTable* table;
    switch (kind) {
    case 255: case 253: case 252: case 251: case 239: table = &world->st_ActivObjects; break;
    // In these tests the candidate supplies the zone, so only the table of objects with zones is
    // walked. Kind 252 is reversed too, but it needs just a bounding volume and so stays with the
    // active objects.
    case 254: case 250: case 238: table = &world->ast_FlagTables[WOR_Table_ZDE]; break;
    default:
        if (!(x->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDE)) return 0;
        table = &world->ast_FlagTables[WOR_Table_ZDE];
    }
    uint32_t n = 0;
    ForEach(*table, [&](OBJ_tdst_GameObject* c) {
        if (!(c->ul_StatusFlags & OBJ_C_StatusFlag_Live) || !AI_ObjectFilterMatch(c, include, exclude, type) || c == x)
            return true;
        int pass;
        switch (kind) {
        case 255: pass = COL_ObjectBVsOverlap(x, zde, c, 0); break;
        case 254: pass = COL_ObjectBVsOverlap(x, zde, c, 1); break;
        case 253: pass = COL_IsPositionInBV(x, c, 0); break;
        case 252: pass = COL_IsPositionInBV(x, c, 1); break;
        case 251: pass = COL_TestZone250(x, zde, c, 0); break;
        case 250: pass = COL_TestZone250(x, zde, c, 1); break;
        case 239: pass = COL_TestZone238(x, zde, c, 0); break;
        case 238: pass = COL_TestZone238(x, zde, c, 1); break;
        default: pass = COL_ZonesTouch(x, zde, kind, c); break;
        }
        // The object is stored before the count is compared with the capacity, which is why a
        // capacity of 0 has to be refused at the top.
        if (pass) out[n++] = c;
        return n < capacity;
    });
    return n;
}

// Returns the first match in table order, not the nearest one. The distance must be strictly below
// the radius, so radius 0 finds nothing.
OBJ_tdst_GameObject* COL_FindObjectNear(WOR_tdst_World* world, const MATH_tdst_Vector* point, float radius,
                                        int32_t type, int32_t include, int32_t exclude) {
    if (!world) return nullptr;
    OBJ_tdst_GameObject* found = nullptr;
    ForEach(world->st_ActivObjects, [&](OBJ_tdst_GameObject* c) {
        if (!AI_ObjectFilterMatch(c, include, exclude, type)) return true;
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &c->pst_Matrices[0].T, point);
        if (MATH_fSqrNorm(&d) < radius * radius) found = c;
        return !found;
    });
    return found;
}

uint32_t COL_CollectListedObjects(WOR_tdst_World* world, int32_t type, int32_t include, int32_t exclude,
                                  OBJ_tdst_GameObject** out, uint32_t capacity) {
    if (!world || !out) return 0;
    uint32_t n = 0;
    // The capacity is checked before each node, so a capacity of 0 stores nothing and needs no
    // test of its own.
    for (LST_tdst_Node* node = world->st_VisibleList.pst_First; node && n < capacity; node = node->pst_Next) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(node->p_Data);
        if (o && (o->ul_StatusFlags & OBJ_C_StatusFlag_FileByte) && AI_ObjectFilterMatch(o, include, exclude, type))
            out[n++] = o;
    }
    return n;
}

// Sweeps a segment of o against the given zone of each other object in the ZDE table. The flag
// filter runs before the much costlier sweep, and storing stops at count, which must not be 0
// because the store comes before the check.
uint32_t COL_CollectObjectsByZones(WOR_tdst_World* world, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* start,
                                   const MATH_tdst_Vector* end, uint32_t zde, int32_t type, int32_t include,
                                   int32_t exclude, OBJ_tdst_GameObject** out, uint32_t count) {
    if (!world || !o || !out || !count || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDE)) return 0;
    uint32_t n = 0;
    ForEach(world->ast_FlagTables[WOR_Table_ZDE], [&](OBJ_tdst_GameObject* c) {
        if (c != o && AI_ObjectFilterMatch(c, include, exclude, type) && COL_TestObjectZones(o, start, end, c, zde))
            out[n++] = c;
        return n < count;
    });
    return n;
}
