// The line-event query functions 11161-11182 and 11184.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"

#include <algorithm>
#include <cmath>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

using aiargs::PushVector;
using aiargs::TakeTarget;
using aiargs::TakeVector;

namespace {

// Getters copy this into their output before looking up the record, so the output is defined even
// when there is no record to read.
constexpr MATH_tdst_Vector kNull = {0.0f, 0.0f, 0.0f};
// Below this |u . v| the two axes of an oriented box count as perpendicular.
constexpr float kPerpendicular = 0.0001f;

// Record n of the current world; null for any other number.
COL_QueryResult* Record(int32_t n) {
    // The sign test has to come before the cast: -1 converted to uint32_t would become 4294967295.
    // Upper numbers are left to COL_GetQueryResult, and callers here test the returned pointer
    // before using it. The record is looked up afresh in the current world on each call, so no
    // pointer is kept between script operations.
    return n < 0 ? nullptr : COL_GetQueryResult(WOR_gpst_CurrentWorld, static_cast<uint32_t>(n));
}

// A hit number as the record's readers take it: negatives fall outside.
uint32_t Hit(int32_t i) { return i < 0 ? COL_C_MaxQueryHits : static_cast<uint32_t>(i); }

// Turns a signed limit into an unsigned one without wrapping: -3 gives 0, so nothing may be
// written, whereas a bare cast would give a limit of over four billion.
uint32_t Count(int32_t max) { return max <= 0 ? 0u : static_cast<uint32_t>(max); }

// Common ending of the handlers with an integer result: the value goes on the script stack and
// node + 1 resumes evaluation at the following node.
AI_Node* PushIntResult(AI_Node* node, int32_t v) {
    AI_PushInt(v);
    return node + 1;
}

// Vector counterpart of PushIntResult. It takes a finished vector, so the handlers fill a local
// through the direct body first and push afterwards.
AI_Node* PushVectorResult(AI_Node* node, const MATH_tdst_Vector& v) {
    PushVector(v);
    return node + 1;
}

using Reader = int32_t (*)(int32_t, int32_t);
// Shared by readers that take a record number and a hit number and return an integer. The script
// supplies n, then i, so i comes off the stack first. The two pops are separate statements because
// C++ does not fix the order in which call arguments are evaluated; writing them inside the call
// to read could swap the numbers.
AI_Node* ReadHit(AI_Node* node, Reader read) {
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, read(n, i));
}

// Both sphere cuts share this argument unpacking and differ only in the body passed as cut. That
// body must accept the record number, centre, radius, kind, mask, the two output arrays and the
// limit, in that order.
template <class Cut>
AI_Node* CutOp(AI_Node* node, Cut cut) {
    // Arguments come off in reverse of the body's parameters: max first and the record number
    // last. Reordering these lines would read values as the wrong type.
    const int32_t max = AI_TakeInt();
    const AI_tdst_ArrayArg points = AI_TakeArray(sizeof(MATH_tdst_Vector));
    const AI_tdst_ArrayArg hits = AI_TakeArray(sizeof(int32_t));
    const int32_t mask = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    const float radius = AI_TakeFloat();
    const MATH_tdst_Vector centre = TakeVector();
    const int32_t n = AI_TakeInt();
    // Never past either script array.
    const uint32_t room = AI_BoundCount(max, std::min(points.ul_Capacity, hits.ul_Capacity));
    // The limit passed on is already bounded by the smaller array, since one limit governs both
    // outputs. With room for 8 points and 4 hit numbers, the capacity used for the bound is 4,
    // even if the script asked for 10.
    return PushIntResult(node, cut(n, &centre, radius, kind, mask, static_cast<int32_t*>(hits.p_First),
                                   static_cast<MATH_tdst_Vector*>(points.p_First), static_cast<int32_t>(room)));
}

}  // namespace

// ------------------------------------------------------------------ direct bodies
int32_t AI_EvalFunc_COLQuerySphere_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* centre, float radius) {
    // The lookup serves as a range check on n before it is cast for the engine call. A number
    // without a record returns 0 and starts no query.
    if (!Record(n)) return 0;
    const INT_tdst_Sphere s = {*centre, radius};
    return COL_QueryLineEventsSphere(static_cast<uint32_t>(n), o, &s);
}

// Same steps as the plain sphere fill, but the query goes through COL_QueryAroundObject. The
// centre is handed over exactly as given, with no transform applied here.
int32_t AI_EvalFunc_COLQueryLocalSphere_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* centre,
                                          float radius) {
    if (!Record(n)) return 0;
    const INT_tdst_Sphere s = {*centre, radius};
    return COL_QueryAroundObject(static_cast<uint32_t>(n), o, &s);
}

// Converts two opposite corners into the centre and half extents that the engine's box holds. For
// p = (0, 0, 0) and q = (4, 2, 6), both the centre and the half extents are (2, 1, 3).
int32_t AI_EvalFunc_COLQueryPointsBox_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* p,
                                        const MATH_tdst_Vector* q) {
    if (!Record(n)) return 0;
    INT_tdst_OrientedBox box;
    MATH_AddVector(&box.st_Center, p, q);
    MATH_ScaleEqualVector(&box.st_Center, 0.5f);
    // Unit axes along the coordinate directions leave the box unrotated, so its size is carried by
    // the half extents alone.
    box.st_Axis1 = {1.0f, 0.0f, 0.0f};
    box.st_Axis2 = {0.0f, 1.0f, 0.0f};
    box.st_Axis3 = {0.0f, 0.0f, 1.0f};
    // The subtraction keeps its sign, so the half extents are non-negative only when p is the
    // lower corner on each axis.
    MATH_SubVector(&box.st_HalfExtents, q, p);
    MATH_ScaleEqualVector(&box.st_HalfExtents, 0.5f);
    return COL_QueryLineEventsB(static_cast<uint32_t>(n), o, &box);
}

// Unlike the points box, the two vectors are forwarded as they are; no centre or half extents are
// computed on this side.
int32_t AI_EvalFunc_COLQueryBox_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* p,
                                  const MATH_tdst_Vector* q) {
    if (!Record(n)) return 0;
    return COL_QueryAroundObjectB(static_cast<uint32_t>(n), o, p, q);
}

// The two floats are passed on in the same order and without a range check, so the caller answers
// for their values.
int32_t AI_EvalFunc_COLQueryObjectBox_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* centre, float b,
                                        float c) {
    if (!Record(n)) return 0;
    return COL_QueryAroundObjectC(static_cast<uint32_t>(n), o, centre, b, c);
}

// Builds the third axis from the two given ones and straightens the second if needed. u and v must
// be non-zero and not parallel, because the direction of w comes from their cross product. The
// caller's vectors are not modified; corrections go into the local copy side.
int32_t AI_EvalFunc_COLQueryOrientedBox_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* centre,
                                          const MATH_tdst_Vector* u, const MATH_tdst_Vector* v) {
    if (!Record(n)) return 0;
    MATH_tdst_Vector w, side = *v;
    MATH_CrossProduct(&w, u, v);
    // Only w is reduced to unit length. u and side keep their lengths, so the box's extent along
    // those two axes is still present in the rectangle.
    MATH_NormalizeVector(&w, &w);
    // The dot product is taken on unnormalised vectors, so the tolerance is absolute: longer axes
    // reach it at a smaller deviation from a right angle.
    if (std::fabs(MATH_fDotProduct(u, v)) > kPerpendicular) {
        // The second axis made perpendicular to the first, keeping its length.
        const float length = MATH_fNormVector(v);
        // w x u lies in the plane of u and v, at a right angle to u and on the same side as v.
        // With u = (2, 0, 0) and v = (1, 1, 0), w is (0, 0, 1), the product is (0, 2, 0), and
        // after rescaling to the length of v, side is about (0, 1.414, 0).
        MATH_CrossProduct(&side, &w, u);
        MATH_NormalizeVector(&side, &side);
        MATH_ScaleEqualVector(&side, length);
    }
    // The box's centre and axes {u, v, w}, as the engine's rectangle holds them.
    const INT_tdst_Rectangle r = {*centre, *u, side, w};
    return COL_QueryLineEventsC(static_cast<uint32_t>(n), o, &r);
}

// Gives the number of hits held by the record. A result of 0 does not tell an empty record from a
// number that has none.
int32_t AI_EvalFunc_COLQueryCountGet_C(int32_t n) {
    const COL_QueryResult* q = Record(n);
    return q ? static_cast<int32_t>(q->GetCount()) : 0;
}

// The hit number is passed through Hit, so a negative i reaches the record as COL_C_MaxQueryHits
// and not as a huge wrapped index.
int32_t AI_EvalFunc_COLQueryHitKindGet_C(int32_t n, int32_t i) {
    const COL_QueryResult* q = Record(n);
    return q ? q->GetHitKind(Hit(i)) : 0;
}

int32_t AI_EvalFunc_COLQueryHitValueGet_C(int32_t n, int32_t i) {
    const COL_QueryResult* q = Record(n);
    return q ? static_cast<int32_t>(q->GetHitValue(Hit(i))) : 0;
}

// The stored data is converted to a signed integer because that is what the script stack receives.
int32_t AI_EvalFunc_COLQueryHitDataGet_C(int32_t n, int32_t i) {
    const COL_QueryResult* q = Record(n);
    return q ? static_cast<int32_t>(q->GetHitData(Hit(i))) : 0;
}

OBJ_tdst_GameObject* AI_EvalFunc_COLQueryObjectGet_C(int32_t n, int32_t i) {
    const COL_QueryResult* q = Record(n);
    return q ? q->GetHitObject(Hit(i)) : nullptr;
}

// Any non-zero e selects end 1, so 5 and -1 both pick the same end and the record is asked for end
// 0 or 1 only.
void AI_EvalFunc_COLQueryEndPointGet_C(int32_t n, int32_t i, int32_t e, MATH_tdst_Vector* out) {
    *out = kNull;
    if (const COL_QueryResult* q = Record(n)) q->GetHitEnd(Hit(i), e != 0 ? 1 : 0, out);
}

void AI_EvalFunc_COLQueryDirectionGet_C(int32_t n, int32_t i, MATH_tdst_Vector* out) {
    *out = kNull;
    if (const COL_QueryResult* q = Record(n)) q->GetHitOrientation(Hit(i), out);
}

float AI_EvalFunc_COLQueryRadiusGet_C(int32_t n, int32_t i) {
    const COL_QueryResult* q = Record(n);
    return q ? q->GetHitRadius(Hit(i)) : 0.0f;
}

void AI_EvalFunc_COLQueryClosestToCenterGet_C(int32_t n, int32_t i, MATH_tdst_Vector* out) {
    *out = kNull;
    if (const COL_QueryResult* q = Record(n)) q->GetHitPoint(Hit(i), out);
}

void AI_EvalFunc_COLQueryClosestPointGet_C(int32_t n, int32_t i, const MATH_tdst_Vector* p, MATH_tdst_Vector* out) {
    *out = kNull;
    if (const COL_QueryResult* q = Record(n)) q->GetHitClosestPoint(Hit(i), p, out);
}

// Failure is -1 and not 0, because 0 is itself a valid hit number. The mask keeps its bit pattern
// through the cast: a script value of -1 becomes a mask with all 32 bits set.
int32_t AI_EvalFunc_COLQueryNearestGet_C(int32_t n, const MATH_tdst_Vector* p, int32_t kind, int32_t mask) {
    const COL_QueryResult* q = Record(n);
    return q ? q->FindNearestHit(p, kind, static_cast<uint32_t>(mask)) : -1;
}

// Works on a non-const record, so the stored hit itself can change and later reads of that hit can
// differ. Without a record it does nothing and reports nothing.
void AI_EvalFunc_COLQueryHitOrient_C(int32_t n, int32_t i, const MATH_tdst_Vector* v) {
    if (COL_QueryResult* q = Record(n)) q->OrientHit(Hit(i), v);
}

// Both hit numbers refer to the same record n. The order matters to ChainHit: i is passed first
// and j second.
void AI_EvalFunc_COLQueryHitOrientAfter_C(int32_t n, int32_t i, int32_t j) {
    if (COL_QueryResult* q = Record(n)) q->ChainHit(Hit(i), Hit(j));
}

// The record is fetched as non-const here, unlike in the nearest-hit search, so this lookup should
// not be assumed to leave it unchanged.
int32_t AI_EvalFunc_COLQueryNextHitFind_C(int32_t n, int32_t i, int32_t kind, int32_t mask, int32_t mode) {
    COL_QueryResult* q = Record(n);
    return q ? q->FindConnectedHit(Hit(i), kind, static_cast<uint32_t>(mask), mode) : -1;
}

int32_t AI_EvalFunc_COLQueryNextHitDirFind_C(int32_t n, int32_t i, int32_t kind, int32_t mask,
                                             const MATH_tdst_Vector* v, int32_t mode) {
    COL_QueryResult* q = Record(n);
    return q ? q->FindConnectedHitAlong(Hit(i), kind, static_cast<uint32_t>(mask), v, mode) : -1;
}

// Returns the count reported by the record, or 0 without touching either array when there is no
// record. The arrays must each hold max entries; the script path ensures this in CutOp, while a
// direct caller has to do it alone.
int32_t AI_EvalFunc_COLQuerySphereCut_C(int32_t n, const MATH_tdst_Vector* centre, float radius, int32_t kind,
                                        int32_t mask, int32_t* hits, MATH_tdst_Vector* points, int32_t max) {
    const COL_QueryResult* q = Record(n);
    if (!q) return 0;
    // Viewing the int32_t array as uint32_t is permitted by C++ aliasing rules, as the two are the
    // signed and unsigned forms of one type. The hit numbers therefore land directly in the
    // script's array without a copy.
    return static_cast<int32_t>(q->SphereCrossings(centre, radius, kind, static_cast<uint32_t>(mask),
                                                   reinterpret_cast<uint32_t*>(hits), points, Count(max)));
}

int32_t AI_EvalFunc_COLQueryLocalSphereCut_C(int32_t n, const MATH_tdst_Vector* centre, float radius, int32_t kind,
                                             int32_t mask, int32_t* hits, MATH_tdst_Vector* points, int32_t max) {
    const COL_QueryResult* q = Record(n);
    if (!q) return 0;
    return static_cast<int32_t>(q->LocalSphereCrossings(centre, radius, kind, static_cast<uint32_t>(mask),
                                                        reinterpret_cast<uint32_t*>(hits), points, Count(max)));
}

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_COLQuerySphere(AI_Node* node) {
    // As in the other handlers, the last script argument is taken first. The target object is
    // fetched once the explicit arguments are held in locals.
    const float radius = AI_TakeFloat();
    const MATH_tdst_Vector centre = TakeVector();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, AI_EvalFunc_COLQuerySphere_C(TakeTarget(), n, &centre, radius));
}

AI_Node* AI_EvalFunc_COLQueryLocalSphere(AI_Node* node) {
    const float radius = AI_TakeFloat();
    const MATH_tdst_Vector centre = TakeVector();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, AI_EvalFunc_COLQueryLocalSphere_C(TakeTarget(), n, &centre, radius));
}

// q is popped before p because p was supplied first. Swapping them would negate the half extents
// while leaving the centre the same.
AI_Node* AI_EvalFunc_COLQueryPointsBox(AI_Node* node) {
    const MATH_tdst_Vector q = TakeVector();
    const MATH_tdst_Vector p = TakeVector();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, AI_EvalFunc_COLQueryPointsBox_C(TakeTarget(), n, &p, &q));
}

AI_Node* AI_EvalFunc_COLQueryBox(AI_Node* node) {
    const MATH_tdst_Vector q = TakeVector();
    const MATH_tdst_Vector p = TakeVector();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, AI_EvalFunc_COLQueryBox_C(TakeTarget(), n, &p, &q));
}

AI_Node* AI_EvalFunc_COLQueryObjectBox(AI_Node* node) {
    // c leaves the stack before b; since both are floats, an accidental swap would compile without
    // any warning.
    const float c = AI_TakeFloat();
    const float b = AI_TakeFloat();
    const MATH_tdst_Vector centre = TakeVector();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, AI_EvalFunc_COLQueryObjectBox_C(TakeTarget(), n, &centre, b, c));
}

AI_Node* AI_EvalFunc_COLQueryOrientedBox(AI_Node* node) {
    // Three vectors in a row have identical types, so only this order keeps them apart: second
    // axis, first axis, then centre.
    const MATH_tdst_Vector v = TakeVector();
    const MATH_tdst_Vector u = TakeVector();
    const MATH_tdst_Vector centre = TakeVector();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, AI_EvalFunc_COLQueryOrientedBox_C(TakeTarget(), n, &centre, &u, &v));
}

AI_Node* AI_EvalFunc_COLQueryCountGet(AI_Node* node) {
    return PushIntResult(node, AI_EvalFunc_COLQueryCountGet_C(AI_TakeInt()));
}

AI_Node* AI_EvalFunc_COLQueryHitKindGet(AI_Node* node) { return ReadHit(node, AI_EvalFunc_COLQueryHitKindGet_C); }
AI_Node* AI_EvalFunc_COLQueryHitValueGet(AI_Node* node) { return ReadHit(node, AI_EvalFunc_COLQueryHitValueGet_C); }
AI_Node* AI_EvalFunc_COLQueryHitDataGet(AI_Node* node) { return ReadHit(node, AI_EvalFunc_COLQueryHitDataGet_C); }

// Does not use ReadHit, whose reader type returns an integer; an object result needs PushObject. A
// null object is pushed as well, so the script gets a result in every case.
AI_Node* AI_EvalFunc_COLQueryObjectGet(AI_Node* node) {
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    aiargs::PushObject(AI_EvalFunc_COLQueryObjectGet_C(n, i));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLQueryEndPointGet(AI_Node* node) {
    const int32_t e = AI_TakeInt();
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    MATH_tdst_Vector v;
    // v is deliberately left unset before this call: the body writes the null vector first, so a
    // defined value is pushed even for a bad record number.
    AI_EvalFunc_COLQueryEndPointGet_C(n, i, e, &v);
    return PushVectorResult(node, v);
}

AI_Node* AI_EvalFunc_COLQueryDirectionGet(AI_Node* node) {
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    MATH_tdst_Vector v;
    AI_EvalFunc_COLQueryDirectionGet_C(n, i, &v);
    return PushVectorResult(node, v);
}

AI_Node* AI_EvalFunc_COLQueryRadiusGet(AI_Node* node) {
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    AI_PushFloat(AI_EvalFunc_COLQueryRadiusGet_C(n, i));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLQueryClosestToCenterGet(AI_Node* node) {
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    MATH_tdst_Vector v;
    AI_EvalFunc_COLQueryClosestToCenterGet_C(n, i, &v);
    return PushVectorResult(node, v);
}

AI_Node* AI_EvalFunc_COLQueryClosestPointGet(AI_Node* node) {
    const MATH_tdst_Vector p = TakeVector();
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    MATH_tdst_Vector v;
    AI_EvalFunc_COLQueryClosestPointGet_C(n, i, &p, &v);
    return PushVectorResult(node, v);
}

AI_Node* AI_EvalFunc_COLQueryNearestGet(AI_Node* node) {
    const int32_t mask = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    const MATH_tdst_Vector p = TakeVector();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, AI_EvalFunc_COLQueryNearestGet_C(n, &p, kind, mask));
}

// Pops its arguments but pushes nothing, as orienting a hit has no result. Adding a push here
// would leave an extra value on the script stack.
AI_Node* AI_EvalFunc_COLQueryHitOrient(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    AI_EvalFunc_COLQueryHitOrient_C(n, i, &v);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLQueryHitOrientAfter(AI_Node* node) {
    const int32_t j = AI_TakeInt();
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    AI_EvalFunc_COLQueryHitOrientAfter_C(n, i, j);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLQueryNextHitFind(AI_Node* node) {
    const int32_t mode = AI_TakeInt();
    const int32_t mask = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, AI_EvalFunc_COLQueryNextHitFind_C(n, i, kind, mask, mode));
}

// The direction sits between mask and mode in the script's argument list, so it has to be taken
// between those two pops.
AI_Node* AI_EvalFunc_COLQueryNextHitDirFind(AI_Node* node) {
    const int32_t mode = AI_TakeInt();
    const MATH_tdst_Vector v = TakeVector();
    const int32_t mask = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    const int32_t i = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    return PushIntResult(node, AI_EvalFunc_COLQueryNextHitDirFind_C(n, i, kind, mask, &v, mode));
}

// The body's address is passed in, so the script path and direct callers run the same cut; only
// the array bounding is added.
AI_Node* AI_EvalFunc_COLQuerySphereCut(AI_Node* node) { return CutOp(node, AI_EvalFunc_COLQuerySphereCut_C); }

AI_Node* AI_EvalFunc_COLQueryLocalSphereCut(AI_Node* node) {
    return CutOp(node, AI_EvalFunc_COLQueryLocalSphereCut_C);
}
