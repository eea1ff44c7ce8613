/*
 * Declares the script-facing collision calls in two layers. The direct bodies, whose names end in
 * _C, take typed arguments and can be called from C++, while the table handlers share one
 * signature, node in and node out, so that the interpreter can call them through a table. Most
 * queries that look for other objects narrow the result with an include mask, an exclude mask and
 * a kind. Ray casts hand results on through the world: the hit point and hit normal getters take
 * no cast as an argument, so they must run after the cast they belong to and before the next one.
 */
#pragma once
// Collision script functions: zones (ZDE numbers 0-15) and the cob set's
// enable mask, zone tests between objects, the current world's collision
// reports, and ray casts with the world's ray result. They forward to the
// collision engine; an object without the record a function needs gives the
// function's "none" value and changes nothing. Main thread only.
//
// A report selector is a flag mask, or 0x80000000 + a report number, or
// 0xFFFF for the material of the world's last ray hit (material readers).
// Table handlers bound every array write by the script array's size as well
// as by their count; the direct bodies trust their caller's counts.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// A forward declaration is enough because this header handles objects by pointer alone. Code that
// reads an object's fields needs the full structure header as well.
struct OBJ_tdst_GameObject;

// out = v turned by the angle about the axis, which is normalised in place.
void VEC_RotateAroundAxis(MATH_tdst_Vector* out, MATH_tdst_Vector* axis, const MATH_tdst_Vector* v, float angle);

// Flags of the free-direction search (11023).
enum : int32_t {
    // The two flags are separate bits and can be combined with OR. With this bit alone, a
    // direction must be both free from the origin and reachable from the caster.
    AI_C_FreeDir_Reachable = 0x10,  // free from the origin and reachable from the caster
    // This bit relaxes the other one, so it is passed together with it: 0x10 | 0x20 = 0x30 drops
    // the condition that the caster can reach the direction.
    AI_C_FreeDir_FromOrigin = 0x20,  // with 0x10: free from the origin only
};

// ------------------------------------------------------------------ zones and cob sets
int32_t AI_EvalFunc_COLZDEExists_C(OBJ_tdst_GameObject* o, int32_t zde);
// The size comes back as one float, but the matching setter takes a vector. A value read here
// can't be passed straight back to the setter.
float AI_EvalFunc_COLZDESizeGet_C(OBJ_tdst_GameObject* o, int32_t zde);
void AI_EvalFunc_COLZDECenterGet_C(OBJ_tdst_GameObject* o, int32_t zde, MATH_tdst_Vector* out);
// The result goes through out and nothing is returned, so the caller must supply the vector and
// can't learn from this call whether the zone exists. COLZDEExists_C answers that.
void AI_EvalFunc_COLZDEBoxMinGet_C(OBJ_tdst_GameObject* o, int32_t zde, MATH_tdst_Vector* out);
void AI_EvalFunc_COLZDEBoxMaxGet_C(OBJ_tdst_GameObject* o, int32_t zde, MATH_tdst_Vector* out);
void AI_EvalFunc_COLZDESizeSet_C(OBJ_tdst_GameObject* o, int32_t zde, const MATH_tdst_Vector* size);
void AI_EvalFunc_COLZDECenterSet_C(OBJ_tdst_GameObject* o, int32_t zde, const MATH_tdst_Vector* centre);
int32_t AI_EvalFunc_COLZDEValueGet_C(OBJ_tdst_GameObject* o, int32_t zde);
void AI_EvalFunc_COLZDEValueSet_C(OBJ_tdst_GameObject* o, int32_t zde, int32_t value);
// Takes the bits to turn on and the bits to turn off as two separate masks in one call. Keep them
// in this order: both are int32_t, so the compiler accepts a swapped pair.
void AI_EvalFunc_COLZDEActiveSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear);
int32_t AI_EvalFunc_COLZDEActiveGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_COLZDEFlagsSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear);
// Takes one value instead of a set and clear pair, so a caller that wants to change a single bit
// should use COLZDEFlagsSet_C.
void AI_EvalFunc_COLZDEFlagsWordSet_C(OBJ_tdst_GameObject* o, int32_t value);
int32_t AI_EvalFunc_COLZDEFlagsGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_COLCobFlagsSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear);
int32_t AI_EvalFunc_COLCobFlagsGet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_COLCobElementFlagsGet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_COLZDETouch_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other, int32_t a, int32_t b);
void AI_EvalFunc_COLLineEventsPlace_C(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ collision reports
int32_t AI_EvalFunc_COLReportTest_C(OBJ_tdst_GameObject* o, int32_t selector);
// A selector that names a report by number has its top bit set and is therefore negative as an
// int32_t: report 3 is 0x80000003, or -2147483645. Code that handles selectors must not treat a
// negative value as an error.
void AI_EvalFunc_COLReportNormalGet_C(OBJ_tdst_GameObject* o, int32_t selector, MATH_tdst_Vector* out);
void AI_EvalFunc_COLReportPointGet_C(OBJ_tdst_GameObject* o, int32_t selector, MATH_tdst_Vector* out);
OBJ_tdst_GameObject* AI_EvalFunc_COLReportOtherObjectGet_C(OBJ_tdst_GameObject* o, int32_t selector);
// The word, byte and short readers take the same object and selector, so one selector can be used
// to read several values of a report.
int32_t AI_EvalFunc_COLReportElementWordGet_C(OBJ_tdst_GameObject* o, int32_t selector);
int32_t AI_EvalFunc_COLReportElementByteGet_C(OBJ_tdst_GameObject* o, int32_t selector);
// The material id, -1 for none and for id 0xFFFF.
int32_t AI_EvalFunc_COLReportElementShortGet_C(OBJ_tdst_GameObject* o, int32_t selector);
// Takes a second filter, material_bits, besides the selector. To name a report by its number in
// the other readers, add 0x80000000 to that number: number 2 becomes 0x80000002.
int32_t AI_EvalFunc_COLReportIndexFind_C(OBJ_tdst_GameObject* o, int32_t selector, int32_t material_bits);
// Has two results: the object is returned and a report number goes through the number pointer. The
// caller must supply storage for it.
OBJ_tdst_GameObject* AI_EvalFunc_COLReportNearestObjectGet_C(OBJ_tdst_GameObject* o,
                                                              const MATH_tdst_Vector* direction, float limit,
                                                              int32_t* number);
// Returns an integer and hands the normal back through the last parameter. direction is const and
// is an input, so don't confuse the two vectors when calling.
int32_t AI_EvalFunc_COLReportNormalNearGet_C(OBJ_tdst_GameObject* o, int32_t selector,
                                             const MATH_tdst_Vector* direction, float limit,
                                             MATH_tdst_Vector* normal);
// 1 when a report matched.
int32_t AI_EvalFunc_COLReportNormalSumGet_C(OBJ_tdst_GameObject* o, int32_t selector, MATH_tdst_Vector* out);
// points needs room for count vectors before the call, because this direct form has no capacity
// argument to check the count against.
int32_t AI_EvalFunc_COLReportPointsList_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* points, int32_t count,
                                          int32_t selector);
// Object arrays hold 32-bit object values.
int32_t AI_EvalFunc_COLReportObjectsList_C(OBJ_tdst_GameObject* o, uint32_t* objects, int32_t count,
                                           int32_t selector);

// ------------------------------------------------------------------ ray casts
// Variants: 0 visual geometry; 1-5 cobs with the face skips of each
// (ignore mask, material flag 0x1000, material flag 0x200000); others cast
// nothing.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCast_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                              const MATH_tdst_Vector* ray, int32_t include, int32_t exclude,
                                              int32_t kind, int32_t variant);
// Takes the reach as a separate length, where COLRayCast_C has no length parameter and gets just
// the ray vector. Passing a ray here as the direction mixes up the two conventions.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastDir_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                                 const MATH_tdst_Vector* direction, float length, int32_t include,
                                                 int32_t exclude, int32_t kind, int32_t variant);
// Extends the plain cast with a mask and one object to skip. The vector is a ray as in
// COLRayCast_C, so there is no length to pass.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastList_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                                  const MATH_tdst_Vector* ray, int32_t include, int32_t exclude,
                                                  int32_t kind, int32_t variant, int32_t mask,
                                                  OBJ_tdst_GameObject* skip);
// Combines the direction and length form with the extra mask and skip arguments of the list form.
// Six int32_t values and a float sit side by side, so check the argument order at each call.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastEx_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                                const MATH_tdst_Vector* direction, float length, int32_t include,
                                                int32_t exclude, int32_t kind, int32_t variant, int32_t mask,
                                                OBJ_tdst_GameObject* skip);
// The object parameter is unused because the hit belongs to the world and not to the object that
// cast the ray. A later cast from any object replaces what is read here, so copy the point first
// if it is still needed.
void AI_EvalFunc_COLRayHitPointGet_C(OBJ_tdst_GameObject* unused, MATH_tdst_Vector* out);
// Reads the same shared hit as the point getter. Call both after one cast, with no other cast
// between them, or the point and normal may belong to different hits.
void AI_EvalFunc_COLRayHitNormalGet_C(OBJ_tdst_GameObject* unused, MATH_tdst_Vector* out);
// Has no variant parameter, unlike the other casts that return an object, and the object parameter
// is unused, so the caller is not identified to the cast.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayFirstHit_C(OBJ_tdst_GameObject* unused, const MATH_tdst_Vector* origin,
                                                  const MATH_tdst_Vector* ray, int32_t include, int32_t exclude,
                                                  int32_t kind);
// Returns nothing, so the flags pointer and out are the two places where it can leave results.
// Both must point to storage that the caller owns.
void AI_EvalFunc_COLRayCastRotated_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                     const MATH_tdst_Vector* direction, int32_t include, int32_t exclude,
                                     int32_t kind, int32_t option, int32_t* flags, MATH_tdst_Vector* out);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_COLZDEExists(AI_Node* node);
// Declared as a handler alone, with no typed _C body beside it, as are several others in this
// group. C++ code that needs the value can't call it with plain arguments.
AI_Node* AI_EvalFunc_COLZDEKindGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDESizeGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDECenterGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEBoxMinGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEBoxMaxGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDESizeSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDECenterSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEFlag10Set(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEFlag10Clear(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEActiveSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEActiveGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEFlagsWordSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEHeaderByteGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEHeaderByteSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEBytesSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEOnSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLCobFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLCobFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLCobElementFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDETouch(AI_Node* node);
AI_Node* AI_EvalFunc_COLZDEBVTouch(AI_Node* node);
AI_Node* AI_EvalFunc_COLZone250Test(AI_Node* node);
AI_Node* AI_EvalFunc_COLZone238Test(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectZonesTest(AI_Node* node);
AI_Node* AI_EvalFunc_COLLineEventsPlace(AI_Node* node);
AI_Node* AI_EvalFunc_COLSurfaceWalk(AI_Node* node);

AI_Node* AI_EvalFunc_COLReportTest(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportNormalGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportPointGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportOtherObjectGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportElementWordGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportMaterialFloatAGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportMaterialFloatBGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportMaterialGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportElementByteGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportElementShortGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportIndexFind(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportByMaterialFind(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportPointByMaterialGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportNearestObjectGet(AI_Node* node);
// Shares the typed NearestObjectGet_C declaration with no second _C form, so the two handlers must
// be told apart by their own bodies.
AI_Node* AI_EvalFunc_COLReportNearestObjectGet2(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportAgainstDirectionFind(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportNormalNearGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportNormalSumGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportPointsList(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportObjectsList(AI_Node* node);
AI_Node* AI_EvalFunc_COLMatchingReportsCopy(AI_Node* node);
AI_Node* AI_EvalFunc_COLReportQuery(AI_Node* node);
AI_Node* AI_EvalFunc_COLCobReportObjectsList(AI_Node* node);

AI_Node* AI_EvalFunc_COLRayCast(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayCastDir(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayCastList(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayCastEx(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayHitPointGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayHitNormalGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayPassThroughCountGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayPassThroughObjectGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayFirstHit(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayFirstHit2(AI_Node* node);
AI_Node* AI_EvalFunc_COLRayCastRotated(AI_Node* node);
