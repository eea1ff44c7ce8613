// The bounding-volume, object-test and object-search functions: 11000-11004,
// 11018, 11039, 11044, 11100-11117, 11132, 11136, 11185-11187, 11201-11207.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/COLlision/COLray.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLsap.h"
#include "Libraries/ENGine/Sources/COLlision/COLslope.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

using aiargs::PushObject;
using aiargs::PushVector;
using aiargs::TakeObject;
using aiargs::TakeTarget;
using aiargs::TakeVector;

namespace {

// Returned as the answer when an object has no bounding volume. A caller can't tell it from a real
// result that happens to lie at the origin.
constexpr MATH_tdst_Vector kNull = {0.0f, 0.0f, 0.0f};
// A direct body's count: its caller sized the array.
constexpr uint32_t kTrusted = std::numeric_limits<uint32_t>::max();

// Decides how the floats of a volume are read. A box keeps its low corner in 0-2 and its high
// corner in 3-5, with a second copy in 6-11; the other types keep a centre in 0-2 and a radius in
// 3. Float 3 thus means two different things, so test the type before reading it.
bool IsBox(const float* bv) { return OBJ_BV_GetType(bv) == OBJ_C_BV_AABBox; }

// Half the largest (or smallest) side of a box; a sphere's or cylinder's radius.
float Radius(const OBJ_tdst_GameObject* o, bool largest) {
    const float* bv = o ? o->pst_BV : nullptr;
    if (!bv) return 0.0f;
    // A round volume has one radius, so largest makes no difference here.
    if (!IsBox(bv)) return bv[3];
    // A box from (-1, -2, 0) to (1, 2, 3) has sides 2, 4 and 3, which gives 2.0 for the largest
    // and 1.0 for the smallest. The differences are signed, so the low corner must not exceed the
    // high one.
    const float x = bv[3] - bv[0], y = bv[4] - bv[1], z = bv[5] - bv[2];
    return 0.5f * (largest ? std::max({x, y, z}) : std::min({x, y, z}));
}

// Words 6-8 (first 0) or 9-11 (first 3) of a box; (-r, -r, -r) or (r, r, r)
// for a sphere or cylinder.
MATH_tdst_Vector LocalCorner(const OBJ_tdst_GameObject* o, int first) {
    const float* bv = o ? o->pst_BV : nullptr;
    if (!bv) return kNull;
    if (!IsBox(bv)) {
        // The stored centre is not added, so the corner of a round volume is relative to that
        // centre: radius 2 gives (-2, -2, -2) for first 0 and (2, 2, 2) for first 3.
        const float r = first ? bv[3] : -bv[3];
        return {r, r, r};
    }
    // first is an offset in floats and must be 0 or 3; 3 reads words 9, 10 and 11, the end of the
    // box data.
    return {bv[6 + first], bv[7 + first], bv[8 + first]};
}

// Writes one corner into both copies of the box: first 3 fills words 3-5 and 9-11. Radius reads
// the first copy and LocalCorner the second, so writing just one would make them disagree. Round
// volumes are left unchanged, and the new corner is not compared with the opposite one.
void SetBoxCorner(OBJ_tdst_GameObject* o, int first, const MATH_tdst_Vector& v) {
    float* bv = o ? o->pst_BV : nullptr;
    if (!bv || !IsBox(bv)) return;
    const float c[3] = {v.x, v.y, v.z};
    std::memcpy(bv + first, c, sizeof c);
    std::memcpy(bv + 6 + first, c, sizeof c);
}

// The list belongs to the object's collision data and is only borrowed here. Fetch it after
// entering the broad phase, not before, since entering may change it.
COL_tdst_PartnerList* Partners(const OBJ_tdst_GameObject* o) {
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    return col ? col->pst_Partners : nullptr;
}

// Puts the object into the current world's broad phase once; the number of
// its partners.
int32_t EnterBroadPhase(OBJ_tdst_GameObject* o) {
    if (!o) return 0;
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    // The status flag records that the object has been entered and stops a second add. Without a
    // current world the flag stays clear, so a later call can still enter the object.
    if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_HasCobs) && world) {
        o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
        COL_SAP_AddObject(o, world->pst_BroadPhase);
        // The update runs before the partner list is read below, so that an object entered just
        // now can already have its partners counted.
        COL_SAP_Update(world->pst_BroadPhase, 0);
    }
    const COL_tdst_PartnerList* list = Partners(o);
    // Counts the partners without any include, exclude or kind filter, so the number can be higher
    // than what ListPartners returns for the same object.
    return list ? static_cast<int32_t>(list->ul_NbObjects) : 0;
}

// Script arrays hold 32-bit object values and not host pointers. Null becomes 0, the same value
// that ends the list in ListPartners.
uint32_t Word(const OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

// Copies the found objects into a script array as object values.
int32_t Store(uint32_t* array, const std::vector<OBJ_tdst_GameObject*>& found, uint32_t n) {
    // n must not exceed the size of found or the room in array; neither is checked here. No
    // closing 0 is written, so the caller must use the returned count.
    for (uint32_t i = 0; i < n; ++i) array[i] = Word(found[i]);
    return static_cast<int32_t>(n);
}

int32_t Collect(OBJ_tdst_GameObject* o, uint32_t* array, uint32_t room, int32_t n, uint8_t test, int32_t include,
                int32_t exclude, int32_t kind) {
    // The cap matters for direct bodies, which pass kTrusted as room: without it the vector below
    // would be sized for 4294967295 entries. It also means that a larger script array still
    // receives at most AI_C_MaxCollected objects.
    const uint32_t capacity = std::min(room, AI_C_MaxCollected);
    std::vector<OBJ_tdst_GameObject*> found(capacity);
    // This engine call takes kind before include and exclude, the reverse of the order used in
    // this file's own functions. All three are int32_t, so a mix-up would compile. The results go
    // to a temporary vector because the engine writes full pointers.
    const uint32_t got = COL_CollectObjects(o, kind, include, exclude, static_cast<uint32_t>(n), WOR_gpst_CurrentWorld,
                                            found.data(), test, capacity);
    return Store(array, found, got);
}

int32_t ListPartners(OBJ_tdst_GameObject* o, uint32_t* array, uint32_t room, int32_t include, int32_t exclude,
                     int32_t kind) {
    // Called for its effect and not for its count: an object that was never entered has to be in
    // the broad phase before its partners can be listed.
    EnterBroadPhase(o);
    const COL_tdst_PartnerList* list = Partners(o);
    // With no room, not even the closing 0 may be written. The object has already been entered by
    // then.
    if (!room) return 0;
    // The empty entry behind the partners takes the last place.
    uint32_t n = 0;
    // The test on n + 1 keeps one place free for the closing 0. A room of 4 takes three partners
    // and the 0 at index 3; a room of 1 takes just the 0. Filtered-out partners use no place.
    for (uint32_t i = 0; list && i < list->ul_NbObjects && n + 1 < room; ++i) {
        OBJ_tdst_GameObject* p = list->dpst_Object[i];
        if (AI_ObjectFilterMatch(p, include, exclude, kind)) array[n++] = Word(p);
    }
    // The closing 0 is not included in the returned count.
    array[n] = 0;
    return static_cast<int32_t>(n);
}

int32_t OnSegment(OBJ_tdst_GameObject* o, uint32_t* array, uint32_t count, const MATH_tdst_Vector* p,
                  const MATH_tdst_Vector* q, int32_t n, int32_t include, int32_t exclude, int32_t kind) {
    // Leaves before the engine is given an empty buffer. Unlike Collect, this function does not
    // cap count at AI_C_MaxCollected, so the vector is allocated for the full count.
    if (!count) return 0;
    std::vector<OBJ_tdst_GameObject*> found(count);
    const uint32_t got = COL_CollectObjectsByZones(WOR_gpst_CurrentWorld, o, p, q, static_cast<uint32_t>(n), kind,
                                                   include, exclude, found.data(), count);
    return Store(array, found, got);
}

int32_t Search(OBJ_tdst_GameObject* o, uint32_t* array, uint32_t count, const MATH_tdst_Vector* centre, float radius,
               int32_t include, int32_t exclude, int32_t kind, int32_t flags) {
    if (!count) return 0;
    std::vector<OBJ_tdst_GameObject*> found(count);
    const uint32_t touches = COL_SphereVsObjectCobs(WOR_gpst_CurrentWorld, o, centre, radius, include, exclude, kind,
                                                    static_cast<uint32_t>(flags), found.data(), count);
    // The engine's number is limited to count because Store would otherwise read past found: 10
    // touches with a count of 4 store and return 4.
    return Store(array, found, std::min(touches, count));
}

// Treats the array as 32-bit words, so it must be used with an array taken by AI_TakeArray(4),
// whose elements are four bytes.
uint32_t* Words(const AI_tdst_ArrayArg& a) { return static_cast<uint32_t*>(a.p_First); }

// 11101, 11105, 11107, 11108, 11113, 11114: array, n, include, exclude, kind.
AI_Node* CollectWithZde(AI_Node* node, uint8_t test) {
    // Arguments come off the stack last first, so these lines run in the reverse of the script's
    // order and the target is taken at the end. Swapping two of them would silently exchange
    // values of the same type.
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    AI_PushInt(Collect(TakeTarget(), Words(a), a.ul_Capacity, n, test, include, exclude, kind));
    return node + 1;
}

// 11106, 11109: array, include, exclude, kind.
AI_Node* CollectByPosition(AI_Node* node, uint8_t test) {
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    // The script passes no n for these tests, so 0 is handed on in its place.
    AI_PushInt(Collect(TakeTarget(), Words(a), a.ul_Capacity, 0, test, include, exclude, kind));
    return node + 1;
}

AI_Node* TestOther(AI_Node* node, int32_t (*test)(OBJ_tdst_GameObject*, OBJ_tdst_GameObject*)) {
    // The other object is taken in its own statement before the target. C++ does not fix the order
    // in which call arguments are evaluated, so putting both takes inside the call could exchange
    // the two objects.
    OBJ_tdst_GameObject* other = TakeObject();
    AI_PushInt(test(TakeTarget(), other));
    return node + 1;
}

AI_Node* PushCorner(AI_Node* node, int first) {
    PushVector(LocalCorner(TakeTarget(), first));
    return node + 1;
}

// Takes the vector first and then the target, and pushes no result. The set has no effect on an
// object without a box, but its argument is still removed from the stack.
AI_Node* SetCorner(AI_Node* node, int first) {
    const MATH_tdst_Vector v = TakeVector();
    SetBoxCorner(TakeTarget(), first, v);
    return node + 1;
}

}  // namespace

// ------------------------------------------------------------------ direct bodies
float AI_EvalFunc_COLBVRadiusGet_C(OBJ_tdst_GameObject* o) { return Radius(o, true); }

void AI_EvalFunc_COLBVLocalMinGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) { *out = LocalCorner(o, 0); }

void AI_EvalFunc_COLBVLocalMaxGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) { *out = LocalCorner(o, 3); }

// Draws from the axis-aligned box around the volume in world space. For a sphere the point can
// therefore lie outside the sphere itself: with radius 1 a corner of the box is about 1.73 from
// the centre.
void AI_EvalFunc_COLBVRandomPointGet_C(OBJ_tdst_GameObject* o, int32_t mid_height, MATH_tdst_Vector* out) {
    *out = kNull;
    const float* bv = o ? o->pst_BV : nullptr;
    if (!bv) return;
    const MATH_tdst_Matrix* m = OBJ_GetGlobalMatrixRef(o);
    MATH_tdst_Vector lo, hi;
    if (IsBox(bv)) {
        // The matrix moves the box but neither turns nor scales it, so it stays aligned to the
        // world axes. With T.x = 10 and x sides at -1 and 1, the draw runs from 9 to 11.
        lo = {m->T.x + bv[0], m->T.y + bv[1], m->T.z + bv[2]};
        hi = {m->T.x + bv[3], m->T.y + bv[4], m->T.z + bv[5]};
    } else {
        const MATH_tdst_Vector local = {bv[0], bv[1], bv[2]};
        MATH_tdst_Vector c;
        // A round volume's centre can be off the object's origin, so it goes through the matrix
        // and turns with the object. Scale is left out here, and the radius is used unscaled too.
        MATH_TransformVertexNoScale(&c, m, &local);
        const float r = bv[3];
        lo = {c.x - r, c.y - r, c.z - r};
        hi = {c.x + r, c.y + r, c.z + r};
    }
    // The draws keep their order: x, y, then z unless at mid-height.
    out->x = MATH_fRandomRange(lo.x, hi.x);
    out->y = MATH_fRandomRange(lo.y, hi.y);
    // Mid-height makes no random call, so such a call draws two numbers instead of three. With
    // lo.z = 2 and hi.z = 6 it gives 4.
    out->z = mid_height ? lo.z + (hi.z - lo.z) * 0.5f : MATH_fRandomRange(lo.z, hi.z);
}

int32_t AI_EvalFunc_COLPosInBVTest_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    return o && other ? COL_IsPositionInBV(o, other, 0) : 0;
}

int32_t AI_EvalFunc_COLPosInBVTestReverse_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    // The objects stay in the same order as in the forward test; the final 1 alone selects the
    // reverse.
    return o && other ? COL_IsPositionInBV(o, other, 1) : 0;
}

int32_t AI_EvalFunc_COLPointInBVTest_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point) {
    return o ? COL_IsPointInObjectBV(o, point) : 0;
}

int32_t AI_EvalFunc_COLObjectsTouch_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    return o && other ? COL_TestObjectsBV(o, other, 1, 1, 1) : 0;
}

OBJ_tdst_GameObject* AI_EvalFunc_COLCollidingObjectFind_C(OBJ_tdst_GameObject* o, int32_t include, int32_t exclude,
                                                          int32_t kind) {
    EnterBroadPhase(o);
    const COL_tdst_PartnerList* list = o ? Partners(o) : nullptr;
    for (uint32_t i = 0; list && i < list->ul_NbObjects; ++i) {
        // Returns the first match in list order, which need not be the nearest one.
        if (AI_ObjectFilterMatch(list->dpst_Object[i], include, exclude, kind)) return list->dpst_Object[i];
    }
    return nullptr;
}

int32_t AI_EvalFunc_COLCollidingObjectsList_C(OBJ_tdst_GameObject* o, uint32_t* array, int32_t include,
                                              int32_t exclude, int32_t kind) {
    // The caller's array needs one word more than the number of matching partners: five matches
    // write six words, the last being 0.
    return ListPartners(o, array, kTrusted, include, exclude, kind);
}

int32_t AI_EvalFunc_COLObjectsCollect_C(OBJ_tdst_GameObject* o, uint32_t* array, int32_t n, int32_t test,
                                        int32_t include, int32_t exclude, int32_t kind) {
    // Only the low byte of test survives the cast, so 510 is handled as 254.
    return Collect(o, array, kTrusted, n, static_cast<uint8_t>(test), include, exclude, kind);
}

int32_t AI_EvalFunc_COLObjectsCollectZDE_C(OBJ_tdst_GameObject* o, uint32_t* array, int32_t n, int32_t include,
                                           int32_t exclude, int32_t kind) {
    return Collect(o, array, kTrusted, n, 254, include, exclude, kind);
}

int32_t AI_EvalFunc_COLObjectsOnSegmentCollect_C(OBJ_tdst_GameObject* o, uint32_t* array, int32_t count,
                                                 const MATH_tdst_Vector* p, const MATH_tdst_Vector* q, int32_t n,
                                                 int32_t include, int32_t exclude, int32_t kind) {
    // A negative count becomes 0 and finds nothing. Cast directly, -1 would turn into 4294967295
    // and be used as the buffer size.
    return OnSegment(o, array, count > 0 ? static_cast<uint32_t>(count) : 0u, p, q, n, include, exclude, kind);
}

int32_t AI_EvalFunc_COLObjectsSearch_C(OBJ_tdst_GameObject* o, uint32_t* array, const MATH_tdst_Vector* centre,
                                       float radius, int32_t include, int32_t exclude, int32_t kind, int32_t flags,
                                       int32_t count) {
    return Search(o, array, count > 0 ? static_cast<uint32_t>(count) : 0u, centre, radius, include, exclude, kind,
                  flags);
}

void AI_EvalFunc_COLPrevMatrixPosSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position) {
    COL_tdst_ZoneSet* set = o ? COL_pst_ZoneSet(o) : nullptr;
    // Replaces just the translation of the previous matrix and keeps its rotation. Without a zone
    // set or a previous matrix the call has no effect.
    if (set && set->pst_PreviousMatrix) set->pst_PreviousMatrix->T = *position;
}

int32_t AI_EvalFunc_COLIsAtRest_C(OBJ_tdst_GameObject* o) { return COL_IsObjectAtRest(o); }

int32_t AI_EvalFunc_COLUpAxisTest_C(OBJ_tdst_GameObject* o) { return o ? COL_UpAxisTest(o) : 0; }

int32_t AI_EvalFunc_COLSegmentSearch_C(OBJ_tdst_GameObject* o, float push, float turn) {
    return o ? COL_SegmentSearch(o, push, turn) : 0;
}

// The limit sits in the shared collision context, so it applies beyond the calling object and
// stays until something writes it again.
void AI_EvalFunc_COLSlopeLimitSet_C(float value) { COL_gst_Context.f_SlopeLimit = value; }

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_COLBVRadiusGet(AI_Node* node) {
    AI_PushFloat(Radius(TakeTarget(), true));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLBVRadiusGet2(AI_Node* node) {
    // Uses the smallest side where COLBVRadiusGet uses the largest. For sides 2, 4 and 3 the
    // results are 1.0 and 2.0; for a round volume they are equal.
    AI_PushFloat(Radius(TakeTarget(), false));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLBVLocalMinGet(AI_Node* node) { return PushCorner(node, 0); }
AI_Node* AI_EvalFunc_COLBVLocalMaxGet(AI_Node* node) { return PushCorner(node, 3); }
// The setters work on boxes alone, while the getters above also answer for round volumes. A set
// followed by a get on a sphere still returns the corner made from its radius.
AI_Node* AI_EvalFunc_COLBVLocalMinSet(AI_Node* node) { return SetCorner(node, 0); }
AI_Node* AI_EvalFunc_COLBVLocalMaxSet(AI_Node* node) { return SetCorner(node, 3); }

AI_Node* AI_EvalFunc_COLBVRandomPointGet(AI_Node* node) {
    const int32_t mid = AI_TakeInt();
    MATH_tdst_Vector v;
    // v needs no initial value because the body writes zeros to it before it can return early.
    AI_EvalFunc_COLBVRandomPointGet_C(TakeTarget(), mid, &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLPosInBVTest(AI_Node* node) { return TestOther(node, AI_EvalFunc_COLPosInBVTest_C); }

AI_Node* AI_EvalFunc_COLPosInBVTestReverse(AI_Node* node) {
    return TestOther(node, AI_EvalFunc_COLPosInBVTestReverse_C);
}

AI_Node* AI_EvalFunc_COLObjectsTouch(AI_Node* node) { return TestOther(node, AI_EvalFunc_COLObjectsTouch_C); }

AI_Node* AI_EvalFunc_COLPointInBVTest(AI_Node* node) {
    const MATH_tdst_Vector p = TakeVector();
    AI_PushInt(AI_EvalFunc_COLPointInBVTest_C(TakeTarget(), &p));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLBroadPhaseEnter(AI_Node* node) {
    AI_PushInt(EnterBroadPhase(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLCollidingObjectFind(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    PushObject(AI_EvalFunc_COLCollidingObjectFind_C(TakeTarget(), include, exclude, kind));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLCollidingObjectsList(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    // One place of the array goes to the closing 0, so a capacity of 8 returns at most 7 objects.
    AI_PushInt(ListPartners(TakeTarget(), Words(a), a.ul_Capacity, include, exclude, kind));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLObjectsCollect(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    // Here the script chooses the test itself; the handlers below fix it and so take one argument
    // fewer.
    const int32_t test = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    AI_PushInt(Collect(TakeTarget(), Words(a), a.ul_Capacity, n, static_cast<uint8_t>(test), include, exclude, kind));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLObjectsCollectKind255(AI_Node* node) { return CollectWithZde(node, 255); }
AI_Node* AI_EvalFunc_COLObjectsCollectZDE(AI_Node* node) { return CollectWithZde(node, 254); }
AI_Node* AI_EvalFunc_COLObjectsCollectKind251(AI_Node* node) { return CollectWithZde(node, 251); }
AI_Node* AI_EvalFunc_COLObjectsCollectKind250(AI_Node* node) { return CollectWithZde(node, 250); }
AI_Node* AI_EvalFunc_COLObjectsCollectKind239(AI_Node* node) { return CollectWithZde(node, 239); }
AI_Node* AI_EvalFunc_COLObjectsCollectKind238(AI_Node* node) { return CollectWithZde(node, 238); }
// Tests 253 and 252 go through CollectByPosition because their scripts pass no n. Sending them
// through CollectWithZde would take one value too many from the stack.
AI_Node* AI_EvalFunc_COLObjectsCollectKind253(AI_Node* node) { return CollectByPosition(node, 253); }
AI_Node* AI_EvalFunc_COLObjectsCollectKind252(AI_Node* node) { return CollectByPosition(node, 252); }

AI_Node* AI_EvalFunc_COLObjectsOnSegmentCollect(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    // The script passes p before q, so q comes off the stack first.
    const MATH_tdst_Vector q = TakeVector();
    const MATH_tdst_Vector p = TakeVector();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    // The script's count is bounded by the array's real capacity, since OnSegment sizes its buffer
    // by the count and Store then writes that many words.
    AI_PushInt(OnSegment(TakeTarget(), Words(a), AI_BoundCount(count, a.ul_Capacity), &p, &q, n, include, exclude,
                         kind));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLObjectsSearch(AI_Node* node) {
    const int32_t count = AI_TakeInt();
    const int32_t flags = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const float radius = AI_TakeFloat();
    const MATH_tdst_Vector centre = TakeVector();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    AI_PushInt(Search(TakeTarget(), Words(a), AI_BoundCount(count, a.ul_Capacity), &centre, radius, include, exclude,
                      kind, flags));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLObjectNearFind(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const float radius = AI_TakeFloat();
    const MATH_tdst_Vector p = TakeVector();
    // The search starts from a point and uses no object, so the target is reset instead of taken.
    AI_ResetTarget();
    PushObject(COL_FindObjectNear(WOR_gpst_CurrentWorld, &p, radius, kind, include, exclude));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLListedObjectsCollect(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    AI_ResetTarget();
    std::vector<OBJ_tdst_GameObject*> found(a.ul_Capacity);
    // The buffer and the limit passed to the engine are both the array's capacity, so Store stays
    // inside the script array. The script gives no count of its own.
    const uint32_t got =
        COL_CollectListedObjects(WOR_gpst_CurrentWorld, kind, include, exclude, found.data(), a.ul_Capacity);
    AI_PushInt(Store(Words(a), found, got));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLPrevMatrixPosSet(AI_Node* node) {
    const MATH_tdst_Vector p = TakeVector();
    AI_EvalFunc_COLPrevMatrixPosSet_C(TakeTarget(), &p);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLIsAtRest(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_COLIsAtRest_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLUpAxisTest(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_COLUpAxisTest_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLSegmentSearch(AI_Node* node) {
    // turn is the script's last argument and comes off first, although the body takes push before
    // turn. Both are floats, so the compiler would not notice an exchange.
    const float turn = AI_TakeFloat();
    const float push = AI_TakeFloat();
    AI_PushInt(AI_EvalFunc_COLSegmentSearch_C(TakeTarget(), push, turn));
    return node + 1;
}

// Leaves the target as it is: the limit belongs to no object.
AI_Node* AI_EvalFunc_COLSlopeLimitSet(AI_Node* node) {
    AI_EvalFunc_COLSlopeLimitSet_C(AI_TakeFloat());
    return node + 1;
}

// Takes no argument, pushes no result and leaves the target alone. It just steps to the next node,
// so a script that calls it carries on.
AI_Node* AI_EvalFunc_COLFrameParityReset(AI_Node* node) { return node + 1; }
