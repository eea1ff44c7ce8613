/*
 * Finds the line events (segments attached to cobs) that a sphere, box or rectangle meets, and
 * answers questions about the hits. A query resets one of the world's result records, walks the
 * collision map, rejects objects by bounding volume, then tests the segments of those left in the
 * object's local space. The hits stay in the record until the next query with the same number, and
 * the reading methods convert them to world space. A flag on each hit says whether its segment is
 * read backwards; the chaining methods set it, so their results depend on earlier calls. The last
 * functions reset, free or turn the line events of an object's first cob.
 */
#include "Libraries/ENGine/Sources/COLlision/COLline.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// Set in a hit's flags when its segment is read from st_End to st_Start. The line event itself is
// not changed.
constexpr uint32_t kReversed = 0x1;
// The bit pattern of the float 0.1, because the epsilon is handed to VEC_IsEqualEpsilon as an
// integer.
constexpr uint32_t kTouch = 0x3DCCCCCDu;  // 0.1
constexpr float kLargest = std::bit_cast<float>(0x7f7ffff8u);
constexpr float kQuarter = 1.5707964f;
constexpr float kHalf = 3.1415927f;
// Movement on one axis up to this distance still counts as standing still.
constexpr float kMoved = 0.0001f;

// A kind of 0 asks for no particular shape and a mask of 0 for no flags, but only shape 1 gets
// through in either case. With a mask, one shared bit is enough.
bool Passes(const LineEvt* e, int kind, uint32_t mask) {
    if (kind && e->GetShape() != kind) return false;
    if (e->GetShape() != 1) return false;
    return !mask || (e->GetFlags() & mask);
}

const MATH_tdst_Matrix* MatrixOf(const COL_tdst_QueryHit& h) {
    return h.pst_Object ? &h.pst_Object->pst_Matrices[0] : nullptr;
}

void ToWorld(const COL_tdst_QueryHit& h, const MATH_tdst_Vector* p, MATH_tdst_Vector* out) {
    if (const MATH_tdst_Matrix* m = MatrixOf(h))
        MATH_TransformVertex(out, m, p);
    else
        *out = *p;
}

// The stored ends of a hit in world space (no reading order).
void StoredEnds(const COL_tdst_QueryHit& h, MATH_tdst_Vector* s, MATH_tdst_Vector* e) {
    ToWorld(h, &h.pst_LineEvt->st_Start, s);
    ToWorld(h, &h.pst_LineEvt->st_End, e);
}

const COL_tdst_CobSet* CobSetOf(const OBJ_tdst_GameObject* o) {
    const COL_tdst_CollisionData* col = o ? OBJ_pst_GetCollision(o) : nullptr;
    return col ? col->pst_CobSet : nullptr;
}

// The object's line events through the test, every enabled cob; 1 when one passed.
template <typename F>
int EachLineEvent(COL_QueryResult* q, OBJ_tdst_GameObject* o, F test) {
    const COL_tdst_CobSet* set = CobSetOf(o);
    int any = 0;
    for (uint32_t i = 0; set && set->dpst_Cob && i < set->uc_NbCobs; ++i) {
        const COL_tdst_Cob* cob = set->dpst_Cob[i];
        // Bit i of the enable mask belongs to cob i, so a disabled cob keeps its events but is not
        // searched.
        if (!cob || !(set->uc_EnableMask & (1u << i)) || !cob->pst_LineEvents) continue;
        const auto* list = static_cast<const LineEvt_tdst_List*>(cob->pst_LineEvents);
        for (uint32_t k = 0; list->dpst_Events && k < list->ul_Count; ++k) {
            LineEvt* e = list->dpst_Events[k];
            if (e && test(e)) {
                any = 1;
                COL_AddQueryHit(q, o, e);
            }
        }
    }
    return any;
}

// The coarse pass shared by the three query shapes: volume_test compares the query with an
// object's bounding volume, and step runs the exact test only on objects that pass. The record
// must have been reset before, since hits are added to whatever it holds.
template <typename Bounds, typename Step>
int Query(uint32_t n, Bounds volume_test, Step step) {
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    COL_QueryResult* q = COL_GetQueryResult(w, n);
    if (!q) return 0;
    int any = 0;
    TAB_tdst_PFTable& t = w->ast_FlagTables[WOR_Table_ColMap];
    for (std::ptrdiff_t i = 0; t.p_Table && i < t.p_NextElem - t.p_Table; ++i) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(t.p_Table[i].p_Pointer);
        // The table can hold freed slots between live ones, so the walk skips them instead of
        // stopping.
        if (TAB_IsFreeSlot(o) || !o->pst_BV) continue;
        const COL_tdst_CobSet* set = CobSetOf(o);
        if (!set || !set->dpst_Cob || !set->uc_NbCobs || !set->dpst_Cob[0]) continue;
        // Only the first cob decides whether an object is looked at; events on later cobs are
        // found only when the first has some too.
        const auto* first = static_cast<const LineEvt_tdst_List*>(set->dpst_Cob[0]->pst_LineEvents);
        if (!first || !first->ul_Count) continue;
        const float* v = o->pst_BV;
        const MATH_tdst_Matrix& m = o->pst_Matrices[0];
        bool hit;
        if (OBJ_BV_GetType(v) == OBJ_C_BV_AABBox) {
            // An axis-aligned box is only moved by the object's position; rotation and scale are
            // not applied to it.
            const MATH_tdst_Vector lo = {m.T.x + v[0], m.T.y + v[1], m.T.z + v[2]};
            const MATH_tdst_Vector hi = {m.T.x + v[3], m.T.y + v[4], m.T.z + v[5]};
            hit = volume_test(true, lo, hi, MATH_tdst_Vector{}, 0.0f);
        } else {
            // Otherwise the volume is a sphere, centre in v[0] to v[2] and radius in v[3]. The
            // largest scale is used, so the sphere still covers an object stretched on one axis.
            const MATH_tdst_Vector local = {v[0], v[1], v[2]};
            MATH_tdst_Vector c;
            MATH_TransformVertex(&c, &m, &local);
            hit = volume_test(false, MATH_tdst_Vector{}, MATH_tdst_Vector{}, c, v[3] * MATH_fGetMaxScale(&m));
        }
        if (hit && step(q, o)) any = 1;
    }
    return any;
}

}  // namespace

// ------------------------------------------------------------------ the record

void COL_QueryResult::ResetSphere(OBJ_tdst_GameObject* o, const INT_tdst_Sphere* s) {
    // Only the used entries are cleared, so this must come before the count is set to 0.
    std::memset(ast_Hit, 0, sizeof(COL_tdst_QueryHit) * ul_NbHits);
    ul_NbHits = 0;
    pst_Object = o;
    ul_Shape = Shape_Sphere;
    st_Sphere = *s;
}
void COL_QueryResult::ResetB(OBJ_tdst_GameObject* o, const INT_tdst_OrientedBox* b) {
    std::memset(ast_Hit, 0, sizeof(COL_tdst_QueryHit) * ul_NbHits);
    ul_NbHits = 0;
    pst_Object = o;
    ul_Shape = Shape_Box;
    st_Box = *b;
}
void COL_QueryResult::ResetC(OBJ_tdst_GameObject* o, const INT_tdst_Rectangle* r) {
    std::memset(ast_Hit, 0, sizeof(COL_tdst_QueryHit) * ul_NbHits);
    ul_NbHits = 0;
    pst_Object = o;
    ul_Shape = Shape_Rectangle;
    st_Rectangle = *r;
}

// A full record drops further hits and returns 0. A new hit starts unreversed.
int COL_AddQueryHit(COL_QueryResult* q, OBJ_tdst_GameObject* o, LineEvt* e) {
    if (q->ul_NbHits >= COL_C_MaxQueryHits) return 0;
    q->ast_Hit[q->ul_NbHits++] = {0, o, e};
    return 1;
}

// A world has two records, 0 and 1, so the hits of one query can be kept while another runs. Any
// other number gives null, which the queries answer with 0.
COL_QueryResult* COL_GetQueryResult(WOR_tdst_World* world, uint32_t n) {
    return world && n < 2 ? &world->ast_QueryResults[n] : nullptr;
}

// An index past the last hit gives null here, and 0 from the getters below, so callers may pass
// one without checking.
OBJ_tdst_GameObject* COL_QueryResult::GetHitObject(uint32_t i) const {
    return i < ul_NbHits ? ast_Hit[i].pst_Object : nullptr;
}
int COL_QueryResult::GetHitKind(uint32_t i) const { return i < ul_NbHits ? ast_Hit[i].pst_LineEvt->GetShape() : 0; }
uint32_t COL_QueryResult::GetHitValue(uint32_t i) const {
    return i < ul_NbHits ? ast_Hit[i].pst_LineEvt->GetFlags() : 0;
}
float COL_QueryResult::GetHitRadius(uint32_t i) const {
    if (GetHitKind(i) != 1) return 0.0f;
    // ul_Value holds the bits of a float in local units, so it is reinterpreted, not converted,
    // and then scaled to the world.
    const float r = std::bit_cast<float>(ast_Hit[i].pst_LineEvt->ul_Value);
    const MATH_tdst_Matrix* m = MatrixOf(ast_Hit[i]);
    return m ? r * MATH_fGetMaxScale(m) : r;
}
uint32_t COL_QueryResult::GetHitData(uint32_t i) const {
    return GetHitKind(i) == 1 ? ast_Hit[i].pst_LineEvt->ul_Extra : 0;
}
// For a sphere or box query, this is the point of the segment closest to the centre of the query
// shape.
int COL_QueryResult::GetHitPoint(uint32_t i, MATH_tdst_Vector* out) const {
    if (GetHitKind(i) != 1) return 0;
    if (ul_Shape == Shape_Sphere) return GetHitClosestPoint(i, &st_Sphere.st_Center, out);
    if (ul_Shape == Shape_Box) return GetHitClosestPoint(i, &st_Box.st_Center, out);
    return 1;
}
int COL_QueryResult::GetHitClosestPoint(uint32_t i, const MATH_tdst_Vector* point, MATH_tdst_Vector* out) const {
    if (GetHitKind(i) != 1) return 0;
    MATH_tdst_Vector s, e;
    StoredEnds(ast_Hit[i], &s, &e);
    MATH_ClosestPointOnSegment(out, point, &s, &e);
    return 1;
}
int COL_QueryResult::GetHitEnd(uint32_t i, int which, MATH_tdst_Vector* out) const {
    if (GetHitKind(i) != 1) return 0;
    const bool reversed = ast_Hit[i].ul_Flags & kReversed;
    // A reversed hit swaps its ends: for which = 0 on a reversed hit, end becomes true and st_End
    // is returned as the start.
    const bool end = (which != 0) != reversed;
    ToWorld(ast_Hit[i], end ? &ast_Hit[i].pst_LineEvt->st_End : &ast_Hit[i].pst_LineEvt->st_Start, out);
    return 1;
}
int COL_QueryResult::GetHitEnds(uint32_t i, MATH_tdst_Vector* start, MATH_tdst_Vector* end) const {
    return GetHitEnd(i, 0, start) && GetHitEnd(i, 1, end);
}
// The result runs in reading order and keeps the segment's world length; callers that need a unit
// vector must normalise it.
int COL_QueryResult::GetHitDirection(uint32_t i, MATH_tdst_Vector* out) const {
    if (GetHitKind(i) != 1) return 0;
    const LineEvt* e = ast_Hit[i].pst_LineEvt;
    MATH_tdst_Vector d;
    if (ast_Hit[i].ul_Flags & kReversed)
        MATH_SubVector(&d, &e->st_Start, &e->st_End);
    else
        MATH_SubVector(&d, &e->st_End, &e->st_Start);
    if (const MATH_tdst_Matrix* m = MatrixOf(ast_Hit[i]))
        MATH_TransformVector(out, m, &d);
    else
        *out = d;
    return 1;
}
// The reversed flag has no influence here: turning the reading order leaves the normal as it is.
int COL_QueryResult::GetHitOrientation(uint32_t i, MATH_tdst_Vector* out) const {
    if (GetHitKind(i) != 1) return 0;
    const MATH_tdst_Vector& o = ast_Hit[i].pst_LineEvt->st_Normal;
    if (const MATH_tdst_Matrix* m = MatrixOf(ast_Hit[i]))
        MATH_TransformVectorNoScale(out, m, &o);
    else
        *out = o;
    return 1;
}
// On equal distances the hit with the lower index wins. The result is -1 when no hit passes the
// filter.
int32_t COL_QueryResult::FindNearestHit(const MATH_tdst_Vector* point, int kind, uint32_t mask) const {
    float best = kLargest;
    int32_t result = -1;
    for (uint32_t i = 0; i < ul_NbHits; ++i) {
        const LineEvt* e = ast_Hit[i].pst_LineEvt;
        if (!Passes(e, kind, mask)) continue;
        const MATH_tdst_Matrix* m = MatrixOf(ast_Hit[i]);
        const float d = m ? e->DistanceInMatrix(point, m) : e->Distance(point);
        if (d < best) {
            best = d;
            result = static_cast<int32_t>(i);
        }
    }
    return result;
}
// Makes the hit read along the given world direction. A segment at a right angle to it reads from
// start to end.
void COL_QueryResult::OrientHit(uint32_t i, const MATH_tdst_Vector* direction) {
    if (GetHitKind(i) != 1) return;
    const LineEvt* e = ast_Hit[i].pst_LineEvt;
    MATH_tdst_Vector d, w;
    MATH_SubVector(&d, &e->st_End, &e->st_Start);
    if (const MATH_tdst_Matrix* m = MatrixOf(ast_Hit[i]))
        MATH_TransformVector(&w, m, &d);
    else
        w = d;
    if (MATH_fDotProduct(&w, direction) < 0.0f)
        ast_Hit[i].ul_Flags |= kReversed;
    else
        ast_Hit[i].ul_Flags &= ~kReversed;
}
// Sets the reading order of hit i so that it and hit j form one continuous path. Hit j keeps its
// order, and hit i stays as it was when no ends touch.
void COL_QueryResult::ChainHit(uint32_t i, uint32_t j) {
    if (i >= ul_NbHits || j >= ul_NbHits || GetHitKind(i) != 1) return;
    COL_tdst_QueryHit &a = ast_Hit[i], &b = ast_Hit[j];
    MATH_tdst_Vector si, ei, sj, ej;
    // Segments of one object share a local space and are compared there without transforms, so the
    // 0.1 tolerance is then in local units; across objects both go to world space.
    if (a.pst_Object != b.pst_Object) {
        StoredEnds(a, &si, &ei);
        StoredEnds(b, &sj, &ej);
    } else {
        si = a.pst_LineEvt->st_Start, ei = a.pst_LineEvt->st_End;
        sj = b.pst_LineEvt->st_Start, ej = b.pst_LineEvt->st_End;
    }
    const uint32_t rj = b.ul_Flags & kReversed;
    // Two starts or two ends meeting means the stored directions oppose each other, so i takes the
    // opposite of j's flag. If j reads forwards and both starts touch, i is read from end to start
    // and arrives where j begins.
    if (VEC_IsEqualEpsilon(&si, &sj, kTouch) || VEC_IsEqualEpsilon(&ei, &ej, kTouch))
        a.ul_Flags = (a.ul_Flags & ~kReversed) | (rj ^ kReversed);
    else if (VEC_IsEqualEpsilon(&ei, &sj, kTouch) || VEC_IsEqualEpsilon(&si, &ej, kTouch))
        a.ul_Flags = (a.ul_Flags & ~kReversed) | rj;
}
// Tests whether hit j touches the reference segment r0 to r1 on the given side. It also turns j so
// that the path reads on through it, so even a test whose result is ignored can change the hit. A
// side other than 0 or 1 matches nothing.
int COL_QueryResult::IsHitConnected(const MATH_tdst_Vector* r0, const MATH_tdst_Vector* r1, uint32_t j, int kind,
                                    uint32_t mask, int side) {
    if (j >= ul_NbHits) return 0;
    COL_tdst_QueryHit& h = ast_Hit[j];
    if (h.pst_LineEvt->GetShape() != kind || kind != 1 || (mask && !(h.pst_LineEvt->GetFlags() & mask))) return 0;
    MATH_tdst_Vector s, e;
    StoredEnds(h, &s, &e);
    const MATH_tdst_Vector* ref = side == 0 ? r1 : side == 1 ? r0 : nullptr;
    if (!ref) return 0;
    // Side 0 continues from the reference's end; side 1 comes before its start.
    if (VEC_IsEqualEpsilon(&s, ref, kTouch)) {
        h.ul_Flags = side == 0 ? h.ul_Flags & ~kReversed : h.ul_Flags | kReversed;
        return 1;
    }
    if (VEC_IsEqualEpsilon(&e, ref, kTouch)) {
        h.ul_Flags = side == 0 ? h.ul_Flags | kReversed : h.ul_Flags & ~kReversed;
        return 1;
    }
    return 0;
}
// Returns the lowest-numbered hit that joins hit i, or -1. The ends of i are taken in reading
// order, so i should be oriented first: reversing it swaps what sides 0 and 1 mean.
int32_t COL_QueryResult::FindConnectedHit(uint32_t i, int kind, uint32_t mask, int side) {
    MATH_tdst_Vector r0, r1;
    if (ul_NbHits < 2 || !GetHitEnds(i, &r0, &r1)) return -1;
    for (uint32_t j = 0; j < ul_NbHits; ++j)
        if (j != i && IsHitConnected(&r0, &r1, j, kind, mask, side)) return static_cast<int32_t>(j);
    return -1;
}
// Where several segments meet, picks the one that runs most nearly along the direction. Every
// connected candidate gets its reading order set, not only the one returned.
int32_t COL_QueryResult::FindConnectedHitAlong(uint32_t i, int kind, uint32_t mask, const MATH_tdst_Vector* direction,
                                               int side) {
    MATH_tdst_Vector r0, r1;
    if (ul_NbHits < 2 || !GetHitEnds(i, &r0, &r1)) return -1;
    float best = -kLargest;
    int32_t result = -1;
    for (uint32_t j = 0; j < ul_NbHits; ++j) {
        if (j == i || !IsHitConnected(&r0, &r1, j, kind, mask, side)) continue;
        MATH_tdst_Vector d;
        // This relies on IsHitConnected having just turned the hit, so the direction is the one in
        // which the path would continue.
        GetHitDirection(j, &d);
        // Made unit length so that a long segment does not win over a better aligned short one.
        if (!MATH_IsNullVector(&d)) MATH_NormalizeInPlace(&d);
        const float dot = MATH_fDotProduct(&d, direction);
        if (dot > best) {
            best = dot;
            result = static_cast<int32_t>(j);
        }
    }
    return result;
}
// Collects the points where the hit segments cut the sphere's surface. A segment can cut it twice,
// so an index may appear twice, and indices[k] always belongs to points[k].
uint32_t COL_QueryResult::SphereCrossings(const MATH_tdst_Vector* centre, float radius, int kind, uint32_t mask,
                                          uint32_t* indices, MATH_tdst_Vector* points, uint32_t capacity) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < ul_NbHits && n < capacity; ++i) {
        if (!Passes(ast_Hit[i].pst_LineEvt, kind, mask)) continue;
        MATH_tdst_Vector s, e, p1, p2;
        StoredEnds(ast_Hit[i], &s, &e);
        float t1 = 0.0f, t2 = 0.0f;
        const int k = INT_SegmentSphere(&s, &e, centre, radius, &t1, &t2, &p1, &p2);
        if (k >= 1) {
            indices[n] = i;
            points[n++] = p1;
        }
        // The first point may have filled the last place. With a capacity of 3 and two segments
        // cut twice each, the fourth point is dropped.
        if (k == 2 && n < capacity) {
            indices[n] = i;
            points[n++] = p2;
        }
    }
    return n;
}
// Takes the sphere in the local space of the object the query was made for. Without such an
// object, centre and radius are taken as world values.
uint32_t COL_QueryResult::LocalSphereCrossings(const MATH_tdst_Vector* centre, float radius, int kind, uint32_t mask,
                                               uint32_t* indices, MATH_tdst_Vector* points, uint32_t capacity) const {
    if (!pst_Object) return SphereCrossings(centre, radius, kind, mask, indices, points, capacity);
    const MATH_tdst_Matrix& m = pst_Object->pst_Matrices[0];
    MATH_tdst_Vector c;
    MATH_TransformVertex(&c, &m, centre);
    return SphereCrossings(&c, radius * MATH_fGetMaxScale(&m), kind, mask, indices, points, capacity);
}

// ------------------------------------------------------------------ per-object steps

int COL_QueryObjectLineEventsSphere(COL_QueryResult* q, const INT_tdst_Sphere* s, OBJ_tdst_GameObject* o) {
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, &o->pst_Matrices[0]);
    MATH_tdst_Vector c;
    MATH_TransformVertex(&c, &inv, &s->st_Center);
    const float r = s->f_Radius * MATH_fGetMaxScale(&inv);
    return EachLineEvent(q, o, [&](LineEvt* e) { return e->Distance(&c) < r; });
}

int COL_QueryObjectLineEventsBox(COL_QueryResult* q, const INT_tdst_OrientedBox* b, OBJ_tdst_GameObject* o) {
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, &o->pst_Matrices[0]);
    // Centre and axes are transformed but the half extents are copied as they are, so the object's
    // scale shows only in the lengths of the axes.
    INT_tdst_OrientedBox l = *b;
    MATH_TransformVertex(&l.st_Center, &inv, &b->st_Center);
    MATH_TransformVector(&l.st_Axis1, &inv, &b->st_Axis1);
    MATH_TransformVector(&l.st_Axis2, &inv, &b->st_Axis2);
    MATH_TransformVector(&l.st_Axis3, &inv, &b->st_Axis3);
    return EachLineEvent(q, o, [&](LineEvt* e) { return e->IntersectBox(&l) != 0; });
}

int COL_QueryObjectLineEventsRect(COL_QueryResult* q, const INT_tdst_Rectangle* r, OBJ_tdst_GameObject* o) {
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, &o->pst_Matrices[0]);
    INT_tdst_Rectangle l;
    // The corner is a position and takes the translation; the normal and edges are directions and
    // must not.
    MATH_TransformVertex(&l.st_Corner, &inv, &r->st_Corner);
    MATH_TransformVector(&l.st_Normal, &inv, &r->st_Normal);
    MATH_TransformVector(&l.st_Edge1, &inv, &r->st_Edge1);
    MATH_TransformVector(&l.st_Edge2, &inv, &r->st_Edge2);
    return EachLineEvent(q, o, [&](LineEvt* e) {
        MATH_tdst_Vector d;
        // The rectangle test takes the segment as a start and an offset, not as two end points.
        MATH_SubVector(&d, &e->st_End, &e->st_Start);
        return INT_SegmentRectangle(&e->st_Start, &d, &l) != 0;
    });
}

// ------------------------------------------------------------------ queries

int COL_QueryLineEventsSphere(uint32_t n, OBJ_tdst_GameObject* o, const INT_tdst_Sphere* s) {
    COL_QueryResult* q = COL_GetQueryResult(WOR_gpst_CurrentWorld, n);
    if (!q) return 0;
    q->ResetSphere(o, s);
    return Query(
        n,
        [&](bool box, const MATH_tdst_Vector& lo, const MATH_tdst_Vector& hi, const MATH_tdst_Vector& c, float r) {
            return box ? INT_SphereAABBoxOverlap(&s->st_Center, s->f_Radius, &lo, &hi) != 0
                       : INT_SphereSphere(&s->st_Center, s->f_Radius, &c, r) != 0;
        },
        [&](COL_QueryResult* rec, OBJ_tdst_GameObject* obj) { return COL_QueryObjectLineEventsSphere(rec, s, obj); });
}

namespace {
// For the box and the rectangle the coarse test uses their axis-aligned bounds, which are larger
// than the shape; the step sorts out the objects let through for nothing.
template <typename Step>
int BoundsQuery(uint32_t n, const MATH_tdst_Vector* bounds, Step step) {
    // The helpers write the maximum corner first.
    const MATH_tdst_Vector qmax = bounds[0], qmin = bounds[1];
    return Query(
        n,
        [&](bool box, const MATH_tdst_Vector& lo, const MATH_tdst_Vector& hi, const MATH_tdst_Vector& c, float r) {
            return box ? INT_AABBoxesOverlap(&qmin, &qmax, &lo, &hi) != 0
                       : INT_SphereAABBoxOverlap(&c, r, &qmin, &qmax) != 0;
        },
        step);
}
}  // namespace

int COL_QueryLineEventsB(uint32_t n, OBJ_tdst_GameObject* o, const INT_tdst_OrientedBox* b) {
    COL_QueryResult* q = COL_GetQueryResult(WOR_gpst_CurrentWorld, n);
    if (!q) return 0;
    q->ResetB(o, b);
    MATH_tdst_Vector bounds[2];
    INT_OrientedBoxBounds(bounds, b);
    return BoundsQuery(n, bounds, [&](COL_QueryResult* rec, OBJ_tdst_GameObject* obj) {
        return COL_QueryObjectLineEventsBox(rec, b, obj);
    });
}

int COL_QueryLineEventsC(uint32_t n, OBJ_tdst_GameObject* o, const INT_tdst_Rectangle* r) {
    COL_QueryResult* q = COL_GetQueryResult(WOR_gpst_CurrentWorld, n);
    if (!q) return 0;
    q->ResetC(o, r);
    MATH_tdst_Vector bounds[2];
    INT_RectangleBounds(bounds, r);
    return BoundsQuery(n, bounds, [&](COL_QueryResult* rec, OBJ_tdst_GameObject* obj) {
        return COL_QueryObjectLineEventsRect(rec, r, obj);
    });
}

// The sphere is given in the object's local space and searched for in the world, with its radius
// grown by the object's largest scale.
int COL_QueryAroundObject(uint32_t n, OBJ_tdst_GameObject* o, const INT_tdst_Sphere* local) {
    if (!o) return 0;
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    INT_tdst_Sphere s;
    MATH_TransformVertex(&s.st_Center, &m, &local->st_Center);
    s.f_Radius = local->f_Radius * MATH_fGetMaxScale(&m);
    return COL_QueryLineEventsSphere(n, o, &s);
}

// The box is given by two opposite local corners, a the minimum and b the maximum; swapped corners
// would give negative half extents. For a = (-1, -1, 0) and b = (1, 1, 2) the local centre is (0,
// 0, 1) and each half extent 1.
int COL_QueryAroundObjectB(uint32_t n, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    if (!o) return 0;
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    INT_tdst_OrientedBox box;
    MATH_tdst_Vector mid;
    MATH_AddVector(&mid, a, b);
    MATH_ScaleEqualVector(&mid, 0.5f);
    MATH_TransformVertex(&box.st_Center, &m, &mid);
    box.st_Axis1 = MATH_GetRowI(&m);
    box.st_Axis2 = MATH_GetRowJ(&m);
    box.st_Axis3 = MATH_GetRowK(&m);
    MATH_SubVector(&box.st_HalfExtents, b, a);
    MATH_ScaleEqualVector(&box.st_HalfExtents, 0.5f);
    // The extents were measured in local units, so a scaled object needs them multiplied axis by
    // axis: a half extent of 1 under a scale of 2 becomes 2.
    if (m.ul_Type & MATH_Ci_TypeScale) {
        MATH_tdst_Vector sc;
        MATH_GetScale(&sc, &m);
        box.st_HalfExtents = {box.st_HalfExtents.x * sc.x, box.st_HalfExtents.y * sc.y, box.st_HalfExtents.z * sc.z};
    }
    return COL_QueryLineEventsB(n, o, &box);
}

// The rectangle lies in the object's J-K plane with its normal against I. From the corner it runs
// b along minus J and c along K.
int COL_QueryAroundObjectC(uint32_t n, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* corner, float b, float c) {
    if (!o) return 0;
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    INT_tdst_Rectangle r;
    MATH_TransformVertex(&r.st_Corner, &m, corner);
    const MATH_tdst_Vector I = MATH_GetRowI(&m), J = MATH_GetRowJ(&m), K = MATH_GetRowK(&m);
    MATH_ScaleVector(&r.st_Normal, &I, -1.0f);
    MATH_ScaleVector(&r.st_Edge1, &J, -b);
    MATH_ScaleVector(&r.st_Edge2, &K, c);
    return COL_QueryLineEventsC(n, o, &r);
}

// Only the position is compared with the previous matrix; turning counts through the angular
// momentum of a rigid body. An object without extended data, zone set or dynamics has nothing that
// shows movement and is reported at rest.
int COL_IsObjectAtRest(OBJ_tdst_GameObject* o) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return 1;
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    const COL_tdst_ZoneSet* z = col ? col->pst_ZoneSet : nullptr;
    if (!z) return 1;
    if (z->pst_PreviousMatrix) {
        const MATH_tdst_Vector& p = o->pst_Matrices[0].T;
        const MATH_tdst_Vector& q = z->pst_PreviousMatrix->T;
        if (std::fabs(p.x - q.x) > kMoved || std::fabs(p.y - q.y) > kMoved || std::fabs(p.z - q.z) > kMoved) return 0;
    }
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) || !o->pst_Base || !o->pst_Base->pst_Dyna) return 1;
    const DYN_tdst_Rigid* rigid = o->pst_Base->pst_Dyna->pst_Rigid;
    return rigid && !MATH_IsNullVector(&rigid->st_AngularMomentum) ? 0 : 1;
}

// ------------------------------------------------------------------ lists of cobs

LineEvt_tdst_List* COL_GetCobLineEvents(OBJ_tdst_GameObject* o) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return nullptr;
    const COL_tdst_CobSet* set = CobSetOf(o);
    if (!set || !set->dpst_Cob || !set->uc_NbCobs || !set->dpst_Cob[0]) return nullptr;
    return static_cast<LineEvt_tdst_List*>(set->dpst_Cob[0]->pst_LineEvents);
}

void COL_ResetLineEvents(LineEvt_tdst_List* list) {
    for (uint32_t i = 0; list && list->dpst_Events && i < list->ul_Count; ++i)
        if (list->dpst_Events[i]) list->dpst_Events[i]->Restore();
}

// Frees the events before the array that holds their addresses. The list record itself stays with
// its owner, emptied so that later loops over it do nothing.
void COL_FreeList(LineEvt_tdst_List* list) {
    if (!list) return;
    for (uint32_t i = 0; list->dpst_Events && i < list->ul_Count; ++i)
        if (list->dpst_Events[i]) LineEvt_Delete(list->dpst_Events[i]);
    OBJ_Free(list->dpst_Events);
    list->dpst_Events = nullptr;
    list->ul_Count = 0;
}

// Turns the movable line events by quarter or half turns to the side of the object that is now on
// top, for things such as boxes that can be tipped over. The matrix tells which side that is; the
// turn itself is made in local space around the given centre.
void COL_PlaceLineEvents(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* centre) {
    LineEvt_tdst_List* list = COL_GetCobLineEvents(o);
    // The z parts of the three local axes: the largest magnitude marks the axis nearest to
    // vertical, its sign whether it points up or down. On a tie K wins over both others, and J
    // over I.
    const float a = std::fabs(m->Iz), b = std::fabs(m->Jz), c = std::fabs(m->Kz);
    MATH_tdst_Vector axis = {1.0f, 0.0f, 0.0f};
    float angle;
    // What was authored on the upper face follows the local axis that points up now.
    if (b < a && c < a) {
        axis = {0.0f, 1.0f, 0.0f};
        // For Iz = 0.9, Jz = 0.1 and Kz = 0.3 this branch is taken, with a positive quarter turn
        // about y.
        angle = m->Iz >= 0.0f ? kQuarter : -kQuarter;
    } else if (a <= b && c < b) {
        angle = m->Jz >= 0.0f ? -kQuarter : kQuarter;
    } else if (m->Kz < 0.0f) {
        // K points down, so the object lies upside down; the half turn is about the x axis set
        // above.
        angle = kHalf;
    } else {
        // The object stands upright, so the events go back to their rest state and no rotation is
        // needed.
        COL_ResetLineEvents(list);
        return;
    }
    MATH_tdst_Matrix r;
    MATH_SetIdentityMatrix(&r);
    MATH_MakeRotationMatrixAroundPoint(&r, centre, &axis, angle, nullptr, 1);
    for (uint32_t i = 0; list && list->dpst_Events && i < list->ul_Count; ++i) {
        LineEvt* e = list->dpst_Events[i];
        if (!e || e->GetKind() != static_cast<int>(LineEvt_C_KindMovable)) continue;
        // Rotating from the rest points, not the current ones, keeps repeated calls from adding up
        // turns or rounding errors.
        MATH_TransformVertex(e->GetPoint(0), &r, e->GetRestPoint(0));
        MATH_TransformVertex(e->GetPoint(1), &r, e->GetRestPoint(1));
        // The orientation is a direction, so it is turned without the offset that rotating about
        // the centre brings.
        MATH_TransformVector(e->GetOrientation(), &r, e->GetRestOrientation());
    }
}
