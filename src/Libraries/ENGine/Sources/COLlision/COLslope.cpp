/*
 * Walks a contact point up or down a triangle cob, one triangle per step, and holds two helpers
 * that change the motion of rigid bodies in contact. The walk starts from a stored report or the
 * world's last ray hit, moves to an edge at the triangle's highest or lowest corner and goes on in
 * the triangle sharing that edge. The helpers read reports already in the current world, so
 * detection must have run before them; they write momentum, torque and flags but no position.
 */
#include "Libraries/ENGine/Sources/COLlision/COLslope.h"

#include <cmath>

#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// Bounds the walk, since triangles could otherwise hand the point back and forth across a shared
// edge for ever.
constexpr int kMaxSteps = 15;
const MATH_tdst_Vector kUp = {0.0f, 0.0f, 1.0f};

MATH_tdst_Matrix Unscaled(const MATH_tdst_Matrix& m) {
    MATH_tdst_Matrix u = m;
    if (u.ul_Type & MATH_Ci_TypeScale) {
        u.ul_Type &= ~MATH_Ci_TypeScale;
        u.Sx = u.Sy = u.Sz = 0.0f;
    }
    return u;
}

void Unit(MATH_tdst_Vector* v) {
    if (!MATH_IsNullVector(v)) MATH_NormalizeInPlace(v);
}

// Of the three rows, the one whose z has the largest magnitude (later rows win ties).
int MostVertical(const MATH_tdst_Matrix& m) {
    const float z[3] = {std::fabs(m.Iz), std::fabs(m.Jz), std::fabs(m.Kz)};
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (z[i] >= z[best]) best = i;
    return best;
}

MATH_tdst_Vector Row(const MATH_tdst_Matrix& m, int i) {
    return i == 0 ? MATH_GetRowI(&m) : i == 1 ? MATH_GetRowJ(&m) : MATH_GetRowK(&m);
}

}  // namespace

// w is the horizontal direction along the triangle's contour line. The edge returned always has
// the extreme corner e at one end; the side of the steepest line through p on which e lies picks
// the other end. For corners (0,0,0), (2,0,0), (1,2,2) going uphill, w points along +x and e is
// the third corner: p at (0.5,0,0) gives the edge first to third, p at (1.5,0,0) the edge third to
// second.
void COL_ChooseSlopeEdge(const MATH_tdst_Vector* p, const MATH_tdst_Vector** first, const MATH_tdst_Vector** second,
                         const MATH_tdst_Vector* third, const MATH_tdst_Vector* w, const MATH_tdst_Vector*,
                         int direction) {
    const MATH_tdst_Vector *a = *first, *b = *second, *c = third;
    const bool up = direction == 0;
    const MATH_tdst_Vector* e = a;
    if (up ? b->z > e->z : b->z < e->z) e = b;
    if (up ? c->z > e->z : c->z < e->z) e = c;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, e, p);
    // Downhill reads the uphill table with the sign turned round.
    const bool key = (MATH_fDotProduct(w, &d) > 0.0f) == up;
    if (e == a) {
        *first = a;
        *second = key ? b : c;
    } else if (e == b) {
        *first = key ? c : a;
        *second = b;
    } else {
        *first = key ? a : c;
        *second = key ? c : b;
    }
}

// Compares point indices, not positions, so triangles that touch but use separate copies of a
// point are no neighbours and the walk ends there. The order of a and b does not matter.
COL_tdst_CobTriangle* COL_FindTriangleOnEdge(uint16_t a, uint16_t b, COL_tdst_CobGeometry*, COL_tdst_CobElement* el,
                                             const COL_tdst_CobTriangle* skip) {
    for (uint32_t t = 0; el && el->dst_Triangle && t < el->uw_NbTriangles; ++t) {
        COL_tdst_CobTriangle* tri = &el->dst_Triangle[t];
        if (tri == skip) continue;
        bool has_a = false, has_b = false;
        for (uint16_t k : tri->auw_Point) {
            has_a |= k == a;
            has_b |= k == b;
        }
        if (has_a && has_b) return tri;
    }
    return nullptr;
}

// out is written in stages: null until a start is found, then the start point, then each new
// crossing. An early return leaves the latest of these.
void COL_FollowSlope(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out, float margin, int direction, int mode) {
    *out = MATH_gst_NulVector;
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!world) return;
    MATH_tdst_Vector p;
    OBJ_tdst_GameObject* b = nullptr;
    int32_t element = -1, triangle = -1;
    if (mode == 0) {
        const COL_tdst_Report* found = nullptr;
        for (uint32_t i = 0; world->pst_Reports && i < world->ul_NbReports && !found; ++i) {
            const COL_tdst_Report& r = world->pst_Reports[i];
            if (r.pst_A == o && (r.ul_Flags & (COL_C_Report_Wall | COL_C_Report_Ceiling)) && (r.ul_Flags & 0xF))
                found = &r;
        }
        if (!found) return;
        p = found->st_Point;
        b = found->pst_B;
        element = found->l_Element;
        triangle = found->l_Triangle;
    } else {
        p = world->st_RayResult.st_HitPoint;
        b = world->st_RayResult.pst_HitObject;
        element = world->st_RayResult.l_HitElement;
        triangle = world->st_RayResult.l_HitTriangle;
    }
    *out = p;
    if (!b || !(b->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return;
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(b);
    const COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
    if (!set || !set->dpst_Cob || !set->uc_NbCobs || !set->dpst_Cob[0]) return;
    COL_tdst_CobGeometry* g = COL_pst_Geometry(set->dpst_Cob[0]);
    if (!g || !g->dst_Element || !g->dst_Point || element < 0 || triangle < 0 ||
        static_cast<uint32_t>(element) >= g->l_NbElements)
        return;
    COL_tdst_CobElement* el = &g->dst_Element[element];
    if (!el->dst_Triangle || static_cast<uint32_t>(triangle) >= el->uw_NbTriangles) return;
    const COL_tdst_CobTriangle* tri = &el->dst_Triangle[triangle];
    const MATH_tdst_Matrix& m = b->pst_Matrices[0];
    const MATH_tdst_Matrix u = Unscaled(m);

    for (int step = 0; step < kMaxSteps; ++step) {
        for (uint16_t k : tri->auw_Point)
            if (k >= g->l_NbPoints) return;
        MATH_tdst_Vector v[3];
        for (int k = 0; k < 3; ++k) MATH_TransformVertex(&v[k], &u, &g->dst_Point[tri->auw_Point[k]]);
        MATH_tdst_Vector e1, e2, n, w;
        MATH_SubVector(&e1, &v[1], &v[0]);
        MATH_SubVector(&e2, &v[2], &v[0]);
        MATH_CrossProduct(&n, &e1, &e2);
        Unit(&n);
        // Horizontal and at right angles to the steepest line, so points with the same dot product
        // with w share one such line. Null for a level triangle and for one without area.
        MATH_CrossProduct(&w, &kUp, &n);
        const COL_tdst_CobTriangle* next = nullptr;
        // A level triangle has no slope to follow: the walk ends on it.
        if (!MATH_IsNullVector(&w)) {
            const MATH_tdst_Vector* f = &v[0];
            const MATH_tdst_Vector* s = &v[1];
            COL_ChooseSlopeEdge(&p, &f, &s, &v[2], &w, &n, direction);
            MATH_tdst_Vector e, fp;
            MATH_SubVector(&e, s, f);
            const float len = MATH_fNormVector(&e);
            MATH_SubVector(&fp, f, &p);
            // Solves w.(f + t e - p) = 0. With w along +x, f (0,0,0), e (1,2,2) and p (0.5,0,0), t
            // is 0.5 and the point moves to (0.5,1,1). An edge running along the steepest line has
            // no single crossing and gets its middle.
            const float we = MATH_fDotProduct(&w, &e);
            float t = we != 0.0f ? -MATH_fDotProduct(&w, &fp) / we : 0.5f;
            // Keeps the point at least margin away from both ends, which also brings back a t
            // outside 0 to 1. For length 4 and margin 0.5, t = 0.05 becomes 0.125.
            if (len <= 2.0f * margin) {
                t = 0.5f;
            } else if (t * len < margin || (1.0f - t) * len < margin) {
                t = t < 0.5f ? margin / len : 1.0f - margin / len;
            }
            MATH_AddScaleVector(&p, f, &e, t);
            *out = p;
            // f and s still point into v, so the subtraction gives corner numbers;
            // COL_ChooseSlopeEdge must keep returning pointers it was given.
            next = COL_FindTriangleOnEdge(tri->auw_Point[f - v], tri->auw_Point[s - v], g, el, tri);
        }
        if (!next) {
            const MATH_tdst_Vector &p0 = g->dst_Point[tri->auw_Point[0]], &p1 = g->dst_Point[tri->auw_Point[1]],
                                   &p2 = g->dst_Point[tri->auw_Point[2]];
            MATH_tdst_Vector a, c, local, world_n;
            MATH_SubVector(&a, &p1, &p0);
            MATH_SubVector(&c, &p2, &p0);
            MATH_CrossProduct(&local, &a, &c);
            Unit(&local);
            MATH_TransformVector(&world_n, &m, &local);
            if (mode) world->st_RayResult.st_HitNormal = world_n;
            return;
        }
        tri = next;
    }
    // Reached when every step found a neighbour: out keeps the last crossing, and the normal is
    // nulled because no end was met.
    if (mode) world->st_RayResult.st_HitNormal = MATH_gst_NulVector;
}

// Looks near the averaged contact for a hit whose orientation agrees with the level direction from
// contact to centre of mass, then adds torque and speed along it. The first hit passing all tests
// is used and gives 1; otherwise the body is unchanged.
int COL_SegmentSearch(OBJ_tdst_GameObject* o, float push, float turn) {
    DYN_tdst_Dynamics* d = o ? OBJ_GetDynamics(o) : nullptr;
    DYN_tdst_Rigid* rigid = d ? d->pst_Rigid : nullptr;
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!rigid || !world) return 0;
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    const float ixx = rigid->st_Inertia.Ix, iyy = rigid->st_Inertia.Jy, izz = rigid->st_Inertia.Kz;
    const float inv = d->f_InvMass;
    // For a uniform box each sum cancels the other two sizes and leaves the one along its own
    // axis. Moments of 2, 2, 2 with inverse mass 1/3 give 0.5 * sqrt(2 * 1/3 * 1.5) = 0.5.
    const float ext[3] = {0.5f * std::sqrt((izz - ixx + iyy) * inv * 1.5f),
                          0.5f * std::sqrt((izz - iyy + ixx) * inv * 1.5f),
                          0.5f * std::sqrt((ixx - izz + iyy) * inv * 1.5f)};
    // The lowest face: a slab 0.4 thick on the most vertical axis, placed
    // about the centre of mass (x and y about -C, z about +C).
    const int down = MostVertical(m);
    const float row_z = down == 0 ? m.Iz : down == 1 ? m.Jz : m.Kz;
    const MATH_tdst_Vector& cm = rigid->st_CentreOfMass;
    const float centre[3] = {-cm.x, -cm.y, cm.z};
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        if (i == down) {
            const float face = row_z >= 0.0f ? -ext[i] : ext[i];
            lo[i] = centre[i] + face - 0.2f;
            hi[i] = centre[i] + face + 0.2f;
        } else {
            lo[i] = centre[i] - ext[i];
            hi[i] = centre[i] + ext[i];
        }
    }
    uint32_t mask = COL_C_Report_Ground;
    if (!COL_ObjectHasReport(o, world, mask)) {
        mask = COL_C_Report_Wall;
        if (!COL_ObjectHasReport(o, world, mask)) return 0;
    }
    MATH_tdst_Vector wc, contact, u;
    MATH_TransformVertex(&wc, &m, &cm);
    if (!COL_AverageReportPoints(o, world, mask, &contact)) return 0;
    MATH_SubVector(&u, &wc, &contact);
    // With the centre straight above the contact u becomes null, each dot product below is 0 and
    // no hit passes.
    u.z = 0.0f;
    Unit(&u);
    const MATH_tdst_Vector a = {lo[0], lo[1], lo[2]}, b = {hi[0], hi[1], hi[2]};
    if (!COL_QueryAroundObjectB(0, o, &a, &b)) return 0;
    COL_QueryResult* q = COL_GetQueryResult(world, 0);
    for (uint32_t i = 0; q && i < q->GetCount(); ++i) {
        if (q->GetHitObject(i) == o) continue;
        MATH_tdst_Vector near, orient, off;
        if (!q->GetHitClosestPoint(i, &contact, &near)) continue;
        MATH_SubVector(&off, &near, &contact);
        if (MATH_fSqrNorm(&off) > 0.05f || !q->GetHitOrientation(i, &orient)) continue;
        // For unit vectors 0.98 allows about 11 degrees between the two.
        if (MATH_fDotProduct(&orient, &u) < 0.98f) continue;
        const MATH_tdst_Vector g = d->pst_Forces ? d->pst_Forces->st_Gravity : MATH_tdst_Vector{0.0f, 0.0f, -1.0f};
        MATH_tdst_Vector axis;
        // For orient +x and gravity straight down the axis is +y, so a positive turn tips the top
        // of the body towards orient.
        MATH_CrossProduct(&axis, &orient, &g);
        Unit(&axis);
        MATH_AddScaleVector(&rigid->st_Torque, &rigid->st_Torque, &axis, turn);
        MATH_tdst_Vector speed;
        DYN_GetSpeed(d, &speed);
        MATH_AddScaleVector(&speed, &speed, &orient, push);
        if (inv != 0.0f) MATH_ScaleVector(&d->st_Momentum, &speed, 1.0f / inv);
        return 1;
    }
    return 0;
}

// Keeps the strength of the spin but turns its axis, so that the body's most vertical axis is
// brought upright.
int COL_UpAxisTest(OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* d = o ? OBJ_GetDynamics(o) : nullptr;
    DYN_tdst_Rigid* rigid = d ? d->pst_Rigid : nullptr;
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!rigid || !world || !COL_ObjectHasReport(o, world, COL_C_Report_Ground)) return 0;
    const float l = MATH_fNormVector(&rigid->st_AngularMomentum);
    if (!(l > 0.0f)) return 0;
    rigid->ul_Flags |= DYN_C_Rigid_RestTest;
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    const MATH_tdst_Vector row = Row(m, MostVertical(m));
    MATH_tdst_Vector v;
    MATH_CrossProduct(&v, &row, &kUp);
    // A downward axis is handled as its opposite. Row (0.6,0,0.8) gives (0,-0.6,0), a turn that
    // raises the row. An exactly vertical row gives null, which stops the spin.
    if (row.z < 0.0f) MATH_NegVector(&v, &v);
    Unit(&v);
    MATH_ScaleVector(&rigid->st_AngularMomentum, &v, l);
    return 1;
}
