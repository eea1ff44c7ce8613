/*
 * Looks up and edits an object's zones by ZDE number, and runs the pass that snaps probing objects
 * onto nearby geometry. For an object that qualifies, the pass lays out a start and an end
 * placement along the probe, sweeps the colliding sphere zones through the partners' triangle cobs
 * and files the contacts as world reports. The sweep runs in the partner's local space and keeps
 * its state in the shared COL_gst_Context, so a step relies on fields that earlier steps filled.
 * When the partners are done, Place keeps the earliest contact of the expected kind and moves the
 * object there.
 */
#include "Libraries/ENGine/Sources/COLlision/COLzone.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// The sweep starts this far behind the object along its probe.
constexpr float kProbeBack = 0.075f;
// Normal components smaller than this are flushed to exact zero before the triangle is tested.
constexpr float kTinyNormal = 0.00001f;
// The face test needs the path to drop at least this much against the normal, which also keeps its
// division by that drop away from zero.
constexpr float kFacing = 0.0001f;
// An edge component this close to zero is not used as the divisor when solving for the position
// inside the triangle.
constexpr float kFlatEdge = 0.0001f;
// Map entry of a ZDE number that has no zone slot.
constexpr uint8_t kNoSlot = 0xFF;

// The zone a ZDE number names, with its slot index; null when none.
COL_tdst_Zone* ZoneOf(OBJ_tdst_GameObject* o, uint32_t zde, uint32_t* slot = nullptr) {
    // A ZDE number is not a slot index: the map turns one into the other, so ZDE 5 may name slot
    // 2. Each link on the way is checked, and a gap gives null.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones) || zde >= COL_C_NbZde) return nullptr;
    COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
    if (!set || !set->pst_Definition || !set->pst_Definition->puc_ZdeToZone || !set->dpst_Slot) return nullptr;
    const uint8_t i = set->pst_Definition->puc_ZdeToZone[zde];
    if (i == kNoSlot || i >= set->uc_NbZones) return nullptr;
    if (slot) *slot = i;
    return set->dpst_Slot[i].pst_Zone;
}

// The setters look zones up here: the zone counts as the object's own only when the bit of its
// slot, not of its ZDE number, is set in uw_OwnMask. The getters use ZoneOf and so accept zones
// without that bit.
COL_tdst_Zone* OwnZoneOf(OBJ_tdst_GameObject* o, uint32_t zde) {
    uint32_t slot = 0;
    COL_tdst_Zone* z = ZoneOf(o, zde, &slot);
    return z && (COL_pst_ZoneSet(o)->uw_OwnMask & (1u << slot)) ? z : nullptr;
}

// For two equal points the length is 0 and the direction stays null, so callers must check the
// length before using the direction.
void Edge(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, MATH_tdst_Vector* unit, float* length) {
    MATH_SubVector(unit, b, a);
    *length = MATH_fNormVector(unit);
    if (*length > 0.0f) MATH_ScaleEqualVector(unit, 1.0f / *length);
}

// Sorts a world-space normal by its z. With a limit of 0.7, a z of 0.8 is ground, 0 and exactly
// -0.7 are wall, and -0.8 is ceiling.
uint32_t Class(float z, float limit) {
    if (z >= limit) return COL_C_Report_Ground;
    if (z >= -limit) return COL_C_Report_Wall;
    return COL_C_Report_Ceiling;
}

// Tests one triangle in the partner's space, cheapest rejections first, and files a report on
// contact. The normal points into the cob's own array, so the flush to zero below changes the
// stored normal.
void TestTriangle(COL_tdst_Context* ctx, COL_tdst_CobGeometry* g, int32_t element, int32_t index,
                  MATH_tdst_Vector* normal, const MATH_tdst_Vector& box_min, const MATH_tdst_Vector& box_max) {
    for (float* c : {&normal->x, &normal->y, &normal->z})
        if (std::fabs(*c) < kTinyNormal) *c = 0.0f;
    if (MATH_IsNullVector(normal)) return;
    // Only a triangle facing against the move can be met. A zone that does not move has a null
    // direction, the product is 0, and nothing is reported.
    if (MATH_fDotProduct(&ctx->st_MoveDir, normal) >= 0.0f) return;
    const COL_tdst_CobTriangle* t = ctx->pst_Triangle;
    const MATH_tdst_Vector* v[3];
    for (int k = 0; k < 3; ++k) {
        if (t->auw_Point[k] >= g->l_NbPoints) return;
        v[k] = &g->dst_Point[t->auw_Point[k]];
    }
    const float lo[3] = {MATH_fMin3(v[0]->x, v[1]->x, v[2]->x), MATH_fMin3(v[0]->y, v[1]->y, v[2]->y),
                         MATH_fMin3(v[0]->z, v[1]->z, v[2]->z)};
    const float hi[3] = {MATH_fMax3(v[0]->x, v[1]->x, v[2]->x), MATH_fMax3(v[0]->y, v[1]->y, v[2]->y),
                         MATH_fMax3(v[0]->z, v[1]->z, v[2]->z)};
    const float bmin[3] = {box_min.x, box_min.y, box_min.z}, bmax[3] = {box_max.x, box_max.y, box_max.z};
    // The box encloses the whole sweep in the partner's space, so a triangle clear of it on one
    // axis is dropped before the costly sweep.
    for (int a = 0; a < 3; ++a)
        if (lo[a] > bmax[a] || hi[a] < bmin[a]) return;

    float f = 0.0f;
    MATH_tdst_Vector point, contact_normal;
    uint32_t kind = 0;
    if (!COL_SweepSphereTriangle(&ctx->st_ZonePrev, &ctx->st_ZoneNow, ctx->f_ZoneRadius, v[0], v[1], v[2], normal,
                                 &f, &point, &contact_normal, &kind))
        return;
    // The material is read from the context's element, which ElementPasses must have set for this
    // triangle's element.
    const uint32_t id = ctx->pst_Element->ul_MaterialId;
    if (id == 11 || id == 12) return;
    // An edge contact brings its own normal, which can differ from the face normal checked above,
    // so the facing test is repeated on it.
    if (MATH_fDotProduct(&ctx->st_MoveDir, &contact_normal) >= 0.0f) return;
    MATH_tdst_Vector wp, wn;
    // Ground, wall and ceiling are judged in world space, so the contact leaves the partner's
    // space before it is classified.
    MATH_TransformVertexNoScale(&wp, ctx->pst_MatrixB, &point);
    MATH_TransformVectorNoScale(&wn, ctx->pst_MatrixB, &contact_normal);
    const uint32_t flags =
        kind | COL_C_Report_Swept | COL_C_Report_ZonePass | Class(wn.z, ctx->f_SlopeLimit);
    // The fraction travels as raw float bits in the report's integer value; Place converts it back
    // the same way to order the contacts.
    COL_AddReport(&wp, &wn, &MATH_gst_NulVector, std::bit_cast<uint32_t>(f), flags, index, element, ctx);
}

// A material with the tested flag bit is met only by zones that ask for it, and a flagged cob is
// skipped by zones that ignore such cobs. Passing also stores the element in the context, so this
// has to run before the element's triangles are tested.
bool ElementPasses(COL_tdst_Context* ctx, COL_tdst_Cob* cob, COL_tdst_CobElement* el) {
    const COL_tdst_GameMaterial* m = COL_GetElementMaterial(cob, el);
    const uint8_t zf = ctx->pst_Zone->uc_Flags;
    if (m && (m->ul_Flags & 0x200000) && !(zf & COL_C_Zone_MeetsFlagged)) return false;
    if ((zf & COL_C_Zone_IgnoresFlaggedCobs) && (cob->uc_Flags & COL_C_CobFlag_IgnoredByFlaggedZones)) return false;
    ctx->pst_Element = el;
    return true;
}

void TestCob(COL_tdst_Context* ctx, COL_tdst_Cob* cob) {
    COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    if (!g || !g->dst_Element || !g->dst_Point || !g->dst_FaceNormal) return;
    ctx->pst_Cob = cob;
    ctx->ul_CobFirstReport = ctx->pst_World ? ctx->pst_World->ul_NbReports : 0;
    const float r = ctx->f_MoveRadius;
    const MATH_tdst_Vector lo = {ctx->st_MoveMiddle.x - r, ctx->st_MoveMiddle.y - r, ctx->st_MoveMiddle.z - r};
    const MATH_tdst_Vector hi = {ctx->st_MoveMiddle.x + r, ctx->st_MoveMiddle.y + r, ctx->st_MoveMiddle.z + r};
    // Cob-wide index of each element's first triangle.
    auto first_of = [g](uint32_t e) {
        uint32_t n = 0;
        for (uint32_t k = 0; k < e; ++k) n += g->dst_Element[k].uw_NbTriangles;
        return n;
    };
    // Face normals are stored for the whole cob in element order: with elements of 10, 4 and 7
    // triangles, triangle 2 of element 2 uses normal 10 + 4 + 2 = 16. A triangle without a stored
    // normal is skipped.
    auto face = [&](uint32_t e, uint32_t t) {
        const uint32_t n = first_of(e) + t;
        if (n >= g->l_NbFaces) return;
        COL_tdst_CobElement* el = &g->dst_Element[e];
        ctx->pst_Triangle = &el->dst_Triangle[t];
        TestTriangle(ctx, g, static_cast<int32_t>(e), static_cast<int32_t>(t), &g->dst_FaceNormal[n], lo, hi);
    };
    // Cells are used only for a cob without rest points; otherwise the elements are walked in full
    // below. A triangle listed by several overlapped cells is tested once for each of them.
    if (g->pst_Cells && !g->dst_RestPoint) {
        const COL_tdst_CellSet* cells = g->pst_Cells;
        for (int32_t c = 0; c < cells->l_NbCells; ++c) {
            const COL_tdst_Cell& cell = cells->dst_Cell[c];
            if (!INT_SphereAABBoxOverlap(&ctx->st_MoveMiddle, r, &cell.st_Min, &cell.st_Max)) continue;
            for (int32_t l = 0; l < cell.l_NbLists; ++l) {
                const COL_tdst_CellList& list = cell.dst_List[l];
                // Both the element and the triangle indices of a cell list are checked against the
                // geometry's counts before they are used.
                if (list.uw_Element >= g->l_NbElements) continue;
                COL_tdst_CobElement* el = &g->dst_Element[list.uw_Element];
                if (!el->dst_Triangle || !ElementPasses(ctx, cob, el)) continue;
                for (uint16_t k = 0; k < list.uw_NbTriangles && list.puw_Triangle; ++k)
                    if (list.puw_Triangle[k] < el->uw_NbTriangles) face(list.uw_Element, list.puw_Triangle[k]);
            }
        }
        return;
    }
    for (uint32_t e = 0; e < g->l_NbElements; ++e) {
        COL_tdst_CobElement* el = &g->dst_Element[e];
        if (!el->dst_Triangle || !ElementPasses(ctx, cob, el)) continue;
        for (uint16_t t = 0; t < el->uw_NbTriangles; ++t) face(e, t);
    }
}

// Places the zone's sphere at both ends of the probe and brings that path into the partner's
// space, so st_InvMatrixB must be ready. For another shape it leaves the previous path in the
// context, which is why the caller checks the shape again before testing cobs.
void SetUpSweep(COL_tdst_Context* ctx, const MATH_tdst_Matrix* start, const MATH_tdst_Matrix* end) {
    const COL_tdst_Zone* z = ctx->pst_Zone;
    if (z->uc_Shape != COL_C_Shape_Sphere || !z->p_Shape) return;
    const auto* s = static_cast<const COL_tdst_Sphere*>(z->p_Shape);
    MATH_tdst_Vector a, b;
    // A KeepSize zone ignores the object's scale in both offset and radius. Otherwise the radius
    // grows by the largest axis scale, since a sphere cannot stretch unevenly.
    if (z->uc_Flags & COL_C_Zone_KeepSize) {
        MATH_TransformVertexNoScale(&a, start, &s->st_Centre);
        MATH_TransformVertexNoScale(&b, end, &s->st_Centre);
        ctx->f_ZoneRadius = s->f_Radius;
    } else {
        MATH_TransformVertex(&a, start, &s->st_Centre);
        MATH_TransformVertex(&b, end, &s->st_Centre);
        ctx->f_ZoneRadius = s->f_Radius * MATH_fGetMaxScale(ctx->pst_Matrix);
    }
    MATH_TransformVertex(&ctx->st_ZonePrev, &ctx->st_InvMatrixB, &a);
    MATH_TransformVertex(&ctx->st_ZoneNow, &ctx->st_InvMatrixB, &b);
    MATH_SubVector(&ctx->st_Move, &ctx->st_ZoneNow, &ctx->st_ZonePrev);
    if (MATH_IsNullVector(&ctx->st_Move))
        ctx->st_MoveDir = MATH_gst_NulVector;
    else
        MATH_NormalizeVector(&ctx->st_MoveDir, &ctx->st_Move);
    // Bounding sphere of the whole sweep: half the path plus the zone's radius around the path's
    // middle, grown by the object's scale. A path of length 2 with radius 0.5 at scale 1 gives 1 +
    // 0.5 = 1.5.
    MATH_AddVector(&ctx->st_MoveMiddle, &ctx->st_ZonePrev, &ctx->st_ZoneNow);
    MATH_ScaleEqualVector(&ctx->st_MoveMiddle, 0.5f);
    ctx->f_MoveRadius =
        (MATH_fDistance(&ctx->st_MoveMiddle, &ctx->st_ZonePrev) + s->f_Radius) * MATH_fGetMaxScale(start);
}

void ZonesAgainstCobs(COL_tdst_Context* ctx, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b,
                      const MATH_tdst_Matrix* start, const MATH_tdst_Matrix* end) {
    COL_tdst_CollisionData* cb = OBJ_pst_GetCollision(b);
    COL_tdst_CobSet* cobs = cb ? cb->pst_CobSet : nullptr;
    if (!cobs || !cobs->dpst_Cob) return;
    COL_tdst_ZoneSet* set = COL_pst_ZoneSet(a);
    ctx->pst_ZoneSet = set;
    ctx->dpst_Zones = set->dpst_Slot;
    ctx->pst_CobSet = cobs;
    const uint8_t* map = set->pst_Definition ? set->pst_Definition->puc_ZdeToZone : nullptr;
    bool inverted = false;
    // uw_ActiveMask is indexed by ZDE number, so the slot is traced back to the first number
    // mapped to it: slot 2 reached through map[5] is active when bit 5 is set. A slot without a
    // number is skipped.
    for (uint32_t i = 0; i < set->uc_NbZones && map; ++i) {
        uint32_t n = 0;
        while (n < COL_C_NbZde && map[n] != i) ++n;
        if (n == COL_C_NbZde || !(set->uw_ActiveMask & (1u << n))) continue;
        COL_tdst_Zone* z = set->dpst_Slot[i].pst_Zone;
        if (!z || !(z->uc_Flags & COL_C_Zone_Collides)) continue;
        // The partner's inverse matrix is worked out once, and only when a zone is going to need
        // it.
        if (!inverted) {
            MATH_InvertMatrix(&ctx->st_InvMatrixB, &b->pst_Matrices[0]);
            inverted = true;
        }
        ctx->pst_Zone = z;
        SetUpSweep(ctx, start, end);
        if (z->uc_Shape != COL_C_Shape_Sphere || !z->p_Shape) continue;
        for (uint32_t c = 0; c < cobs->uc_NbCobs; ++c) {
            COL_tdst_Cob* cob = cobs->dpst_Cob[c];
            if (cob && (cobs->uc_EnableMask & (1u << c)) && cob->uc_Kind == COL_C_Cob_Triangles) TestCob(ctx, cob);
        }
    }
}

// Reduces the object's reports to one and moves the object to that contact. n0 is the index of its
// first report; those before it must stay untouched.
void Place(COL_tdst_Context* ctx, WOR_tdst_World* world, OBJ_tdst_GameObject* a, DYN_tdst_Dynamics* d,
           uint32_t n0, const MATH_tdst_Matrix& start, const MATH_tdst_Matrix& end) {
    // The wanted surface faces the probe, so its class comes from the reversed direction: a probe
    // of (0, 0, -1) gives 1 and expects ground, a level one expects a wall, one straight up a
    // ceiling.
    const float c = -d->st_ProbeDir.z;
    const float limit = ctx->f_SlopeLimit;
    const uint32_t expected =
        c >= limit ? COL_C_Report_Ground : c >= -limit ? COL_C_Report_Wall : COL_C_Report_Ceiling;
    COL_tdst_Report* r = world->pst_Reports;
    int64_t best = -1;
    float best_t = 0.0f;
    for (uint32_t i = n0; r && i < world->ul_NbReports; ++i) {
        if (!(r[i].ul_Flags & expected) || (r[i].ul_Flags & COL_C_Report_Ignored)) continue;
        const float t = std::bit_cast<float>(r[i].ul_Value);
        if (best < 0 || t < best_t) {
            best = i;
            best_t = t;
        }
    }
    // With no matching contact, or with the earliest one at fraction 0, the object stays in place
    // and its reports remain as they are.
    if (best < 0 || !(best_t > 0.0f)) return;
    // The chosen report takes the object's first place and the rest are cut off, so the counts of
    // the world and the context have to change together.
    if (static_cast<uint32_t>(best) != n0) r[n0] = r[best];
    world->ul_NbReports = n0 + 1;
    ctx->ul_NbReports = n0 + 1;
    MATH_tdst_Vector p;
    // Probing 1 down from z = 10, the sweep runs from 10.075 to 9, and a contact at fraction 0.5
    // puts the object at 9.5375.
    MATH_ScaleVector(&p, &start.T, 1.0f - best_t);
    MATH_AddScaleVector(&p, &p, &end.T, best_t);
    MATH_tdst_Vector shift;
    // The shift needs the old position, so it is taken before the matrix is overwritten.
    MATH_SubVector(&shift, &p, &a->pst_Matrices[0].T);
    a->pst_Matrices[0].T = p;
    OBJ_ComputeLocalFromGlobal(a);
    ANI_TranslateObject(a, &shift, 3);
}

}  // namespace

// Tries the face, then the edges, then the corners, and stops at the first group that gives a
// contact. The outputs are written only on contact, so they mean nothing after a 0.
int COL_SweepSphereTriangle(const MATH_tdst_Vector* x0, const MATH_tdst_Vector* x1, float radius,
                            const MATH_tdst_Vector* p, const MATH_tdst_Vector* q, const MATH_tdst_Vector* r,
                            const MATH_tdst_Vector* n, float* fraction, MATH_tdst_Vector* point,
                            MATH_tdst_Vector* normal, uint32_t* kind) {
    MATH_tdst_Vector D;
    MATH_SubVector(&D, x1, x0);
    // Face: the sphere's leading point against the plane.
    MATH_tdst_Vector S;
    MATH_AddScaleVector(&S, x0, n, -radius);
    const float d = MATH_fDotProduct(&D, n);
    if (d <= -kFacing) {
        MATH_tdst_Vector ps;
        MATH_SubVector(&ps, p, &S);
        const float e = MATH_fDotProduct(n, &ps);
        // Both values are signed distances along the normal, and d <= e <= 0 means that the
        // leading point crosses the plane within the path. A centre 2 above the plane with radius
        // 0.5 and a drop of 3 gives e = -1.5, d = -3 and t = 0.5.
        if (d <= e && e <= 0.0f) {
            const float t = e / d;
            MATH_tdst_Vector H, h, b, c;
            MATH_AddScaleVector(&H, &S, &D, t);
            MATH_SubVector(&h, &H, p);
            MATH_SubVector(&b, q, p);
            MATH_SubVector(&c, r, p);
            // Dropping the axis where the normal is largest keeps the triangle's projection as
            // wide as possible, so it does not collapse to a line.
            const float ax = std::fabs(n->x), ay = std::fabs(n->y), az = std::fabs(n->z);
            auto pick = [&](const MATH_tdst_Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
            int i0, i1;
            if (ax > ay && ax > az) {
                i0 = 1;
                i1 = 2;
            } else if (ay > az) {
                i0 = 2;
                i1 = 0;
            } else {
                i0 = 0;
                i1 = 1;
            }
            const float b0 = pick(b, i0), b1 = pick(b, i1), c0 = pick(c, i0), c1 = pick(c, i1);
            const float h0 = pick(h, i0), h1 = pick(h, i1);
            float u = -1.0f, w = -1.0f;
            bool ok = false;
            // Solves h = u*b + w*c in the two kept axes. With b = (2, 0), c = (0, 2) and h = (0.5,
            // 1), w = 2 / 4 = 0.5 and u = 0.5 / 2 = 0.25; their sum 0.75 is at most 1, so the
            // point is inside. When b's first component is about 0, h0 depends on w alone and the
            // other branch applies.
            if (b0 < -kFlatEdge || b0 > kFlatEdge) {
                const float den = c1 * b0 - c0 * b1;
                if (den != 0.0f) {
                    w = (h1 * b0 - h0 * b1) / den;
                    if (w >= 0.0f && w <= 1.0f) {
                        u = (h0 - w * c0) / b0;
                        ok = true;
                    }
                }
            } else if (c0 != 0.0f) {
                w = h0 / c0;
                if (w >= 0.0f && w <= 1.0f && b1 != 0.0f) {
                    u = (h1 - w * c1) / b1;
                    ok = true;
                }
            }
            if (ok && u >= 0.0f && u + w <= 1.0f) {
                *fraction = t;
                *point = H;
                *normal = *n;
                *kind = COL_C_Report_Face;
                return 1;
            }
        }
    }
    // Edges: the centre's path against a cylinder around each edge.
    const float L = MATH_fNormVector(&D);
    // Without movement there is no direction to cast along, and L is a divisor below.
    if (L <= 0.0f) return 0;
    MATH_tdst_Vector dir;
    MATH_ScaleVector(&dir, &D, 1.0f / L);
    const MATH_tdst_Vector* ends[3][2] = {{p, q}, {q, r}, {r, p}};
    bool hit = false;
    for (auto& e : ends) {
        MATH_tdst_Vector axis;
        float len = 0.0f;
        Edge(e[0], e[1], &axis, &len);
        if (len <= 0.0f) continue;
        float dist = 0.0f, h = 0.0f;
        MATH_tdst_Vector at;
        if (!INT_RayCylinderFromBase(x0, &dir, e[0], &axis, radius, len, L, &dist, &at, &h)) continue;
        // The ray is cast with a unit direction, so the distance is divided by the path length to
        // become a fraction. Of the edges hit, the one with the smallest fraction wins.
        const float t = dist / L;
        if (hit && !(t < *fraction)) continue;
        hit = true;
        *fraction = t;
        *point = at;
        MATH_tdst_Vector foot, out;
        // The normal points from the place on the edge at height h towards the hit point; it stays
        // null if the two coincide.
        MATH_AddScaleVector(&foot, e[0], &axis, h);
        MATH_SubVector(&out, &at, &foot);
        if (!MATH_IsNullVector(&out)) MATH_NormalizeInPlace(&out);
        *normal = out;
    }
    if (hit) {
        *kind = COL_C_Report_Edges;
        return 1;
    }
    // Corners.
    for (const MATH_tdst_Vector* v : {p, q, r}) {
        float t1 = 0.0f, t2 = 0.0f;
        const int k = INT_SegmentSphere(x0, x1, v, radius, &t1, &t2, nullptr, nullptr);
        if (!k) continue;
        *fraction = k == 2 ? std::fmin(t1, t2) : t1;
        *point = *v;
        // A corner contact takes the reverse of the travel direction as its normal and the corner
        // itself as its point.
        MATH_ScaleVector(normal, &dir, -1.0f);
        *kind = COL_C_Report_Edges;
        return 1;
    }
    return 0;
}

// A box is resized about its centre: from 0 to 4 on an axis, a size of 2 keeps the centre 2 and
// gives 1 to 3.
void COL_SetZoneSize(OBJ_tdst_GameObject* o, uint32_t zde, const MATH_tdst_Vector* size) {
    COL_tdst_Zone* z = OwnZoneOf(o, zde);
    if (!z || !z->p_Shape) return;
    if (z->uc_Shape == COL_C_Shape_Box) {
        auto* b = static_cast<COL_tdst_Box*>(z->p_Shape);
        MATH_tdst_Vector c;
        MATH_AddVector(&c, &b->st_Max, &b->st_Min);
        MATH_ScaleEqualVector(&c, 0.5f);
        MATH_AddScaleVector(&b->st_Max, &c, size, 0.5f);
        MATH_AddScaleVector(&b->st_Min, &c, size, -0.5f);
    } else if (z->uc_Shape == COL_C_Shape_Sphere) {
        static_cast<COL_tdst_Sphere*>(z->p_Shape)->f_Radius = size->x;
    }
}

// Measured in the zone's own space; the object's scale is not applied.
float COL_GetZoneExtent(OBJ_tdst_GameObject* o, uint32_t zde) {
    const COL_tdst_Zone* z = ZoneOf(o, zde);
    if (!z || !z->p_Shape) return 0.0f;
    if (z->uc_Shape == COL_C_Shape_Box) {
        const auto* b = static_cast<const COL_tdst_Box*>(z->p_Shape);
        return MATH_fMax3(b->st_Max.x - b->st_Min.x, b->st_Max.y - b->st_Min.y, b->st_Max.z - b->st_Min.z);
    }
    if (z->uc_Shape == COL_C_Shape_Sphere) return static_cast<const COL_tdst_Sphere*>(z->p_Shape)->f_Radius;
    return 0.0f;
}

void COL_GetZoneCentre(OBJ_tdst_GameObject* o, uint32_t zde, MATH_tdst_Vector* out) {
    const COL_tdst_Zone* z = ZoneOf(o, zde);
    if (!z || !z->p_Shape) return;
    MATH_tdst_Vector c;
    if (z->uc_Shape == COL_C_Shape_Box) {
        const auto* b = static_cast<const COL_tdst_Box*>(z->p_Shape);
        MATH_AddVector(&c, &b->st_Max, &b->st_Min);
        MATH_ScaleEqualVector(&c, 0.5f);
    } else if (z->uc_Shape == COL_C_Shape_Sphere) {
        c = static_cast<const COL_tdst_Sphere*>(z->p_Shape)->st_Centre;
    } else {
        return;
    }
    // The centre is stored in the object's space, and the full matrix, scale included, takes it to
    // the world.
    MATH_TransformVertex(out, &o->pst_Matrices[0], &c);
}

// Takes the new centre in the object's space. Both box corners move by the same shift, so the size
// is kept: 0 to 4 with a new centre of 5 becomes 3 to 7.
void COL_SetZoneCentre(OBJ_tdst_GameObject* o, uint32_t zde, const MATH_tdst_Vector* local) {
    COL_tdst_Zone* z = OwnZoneOf(o, zde);
    if (!z || !z->p_Shape) return;
    if (z->uc_Shape == COL_C_Shape_Box) {
        auto* b = static_cast<COL_tdst_Box*>(z->p_Shape);
        MATH_tdst_Vector c, shift;
        MATH_AddVector(&c, &b->st_Max, &b->st_Min);
        MATH_ScaleEqualVector(&c, 0.5f);
        MATH_SubVector(&shift, local, &c);
        MATH_AddEqualVector(&b->st_Max, &shift);
        MATH_AddEqualVector(&b->st_Min, &shift);
    } else if (z->uc_Shape == COL_C_Shape_Sphere) {
        static_cast<COL_tdst_Sphere*>(z->p_Shape)->st_Centre = *local;
    }
}

void COL_ZonePass(WOR_tdst_World* world) {
    if (!world) return;
    COL_tdst_Context* ctx = &COL_gst_Context;
    ctx->pst_World = world;
    ctx->ul_NbReports = world->ul_NbReports;
    TAB_tdst_PFTable& table = world->ast_FlagTables[WOR_Table_ZDM];
    for (ptrdiff_t i = 0; table.p_Table && i < table.p_NextElem - table.p_Table; ++i) {
        auto* a = static_cast<OBJ_tdst_GameObject*>(table.p_Table[i].p_Pointer);
        if (TAB_IsFreeSlot(a)) continue;
        // Reports from this index on belong to the current object; Place relies on it.
        const uint32_t n0 = world->ul_NbReports;
        constexpr uint32_t kWanted = OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Overlap;
        if ((a->ul_StatusFlags & kWanted) != kWanted || (a->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated)) continue;
        DYN_tdst_Dynamics* d = OBJ_GetDynamics(a);
        if (!d || !(d->ul_DynFlags & DYN_C_Flag_Probe)) continue;
        COL_tdst_ZoneSet* set = COL_pst_ZoneSet(a);
        if (!set || !set->dpst_Slot) continue;
        bool colliding = false;
        // Checked up front, so an object without an active colliding zone costs no matrix work and
        // no partner loop.
        for (uint8_t s = 0; s < set->uc_NbZones && !colliding; ++s) {
            const COL_tdst_Zone* z = set->dpst_Slot[s].pst_Zone;
            colliding = z && (z->uc_Flags & COL_C_Zone_Collides) && COL_IsZoneActive(set, s);
        }
        if (!colliding) continue;
        COL_tdst_CollisionData* col = OBJ_pst_GetCollision(a);
        COL_tdst_PartnerList* partners = col ? col->pst_Partners : nullptr;
        if (!partners || !partners->ul_NbObjects) continue;
        set->uw_State = 0;
        // The placements below are copied from the global matrix, so a child's is rebuilt from its
        // local one first.
        if (a->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) OBJ_ComputeGlobalWithLocal(a);

        // The placements differ only in translation. Starting a little behind gives a surface the
        // zone already touches a fraction above 0, as Place requires: with a probe of 1 that is
        // 0.075 / 1.075, about 0.07.
        MATH_tdst_Matrix start = a->pst_Matrices[0], end = a->pst_Matrices[0];
        MATH_AddScaleVector(&start.T, &start.T, &d->st_ProbeDir, -kProbeBack);
        MATH_AddScaleVector(&end.T, &end.T, &d->st_ProbeDir, d->f_ProbeLength);
        for (uint32_t k = 0; k < partners->ul_NbObjects; ++k) {
            OBJ_tdst_GameObject* b = partners->dpst_Object[k];
            if (!b || !(b->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !(b->ul_StatusFlags & OBJ_C_StatusFlag_Active))
                continue;
            // A direct child is carried along by the object, so its cobs are left out of the
            // sweep.
            if ((b->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && AI_EvalFunc_OBJFatherGet_C(b) == a) continue;
            // The pair has to be set before the sweep, which reads the context's pst_Matrix and
            // pst_MatrixB without filling them itself.
            COL_SetCurrentPair(a, b);
            ZonesAgainstCobs(ctx, a, b, &start, &end);
        }
        // Placing waits until the partners are done, so that their contacts compete for the
        // smallest fraction and the object does not move between sweeps.
        Place(ctx, world, a, d, n0, start, end);
    }
}
