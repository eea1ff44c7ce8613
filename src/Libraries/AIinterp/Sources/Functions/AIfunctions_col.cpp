// The collision script functions: zones and cob sets, collision reports and
// ray casts, over the current world.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"
#include "Libraries/ENGine/Sources/COLlision/COLray.h"
#include "Libraries/ENGine/Sources/COLlision/COLslope.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/ENGine/Sources/COLlision/COLzone.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// Result of the vector getters when there is no object, zone or report to read, so a script gets a
// defined value in those cases.
constexpr MATH_tdst_Vector kNull = {0.0f, 0.0f, 0.0f};
// Byte in the ZDE table that marks a number with no slot; SlotOf turns it into -1.
constexpr uint8_t kUnmapped = 0xFF;

// ------------------------------------------------------------------ zones
COL_tdst_ZoneSet* ZoneSetOf(const OBJ_tdst_GameObject* o) {
    // The identity flag is tested before the set is fetched, so an object without the flag gives
    // null here. Callers still test the result.
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones) ? COL_pst_ZoneSet(o) : nullptr;
}

// The ZDE number's slot, or -1 for an object without zones, a number
// outside 0-15 or a number mapped to no slot below the zone count.
int32_t SlotOf(const OBJ_tdst_GameObject* o, int32_t zde) {
    const COL_tdst_ZoneSet* set = ZoneSetOf(o);
    // The range test has to come before the table is indexed below. It also covers the slot array,
    // so a caller holding a slot of 0 or more can use the set and dpst_Slot without testing them
    // again.
    if (!set || zde < 0 || zde >= static_cast<int32_t>(COL_C_NbZde) || !set->pst_Definition ||
        !set->pst_Definition->puc_ZdeToZone || !set->dpst_Slot)
        return -1;
    const uint8_t slot = set->pst_Definition->puc_ZdeToZone[zde];
    // With three zones, a table byte of 2 gives slot 2, while a byte of 3 or 0xFF gives -1.
    return slot == kUnmapped || slot >= set->uc_NbZones ? -1 : slot;
}

// The zone behind a ZDE number, or null when SlotOf finds no slot. The slot's own pointer is
// returned untested, so callers must handle null even for a number that is mapped.
COL_tdst_Zone* ZoneOf(const OBJ_tdst_GameObject* o, int32_t zde) {
    const int32_t slot = SlotOf(o, zde);
    return slot < 0 ? nullptr : COL_pst_ZoneSet(o)->dpst_Slot[slot].pst_Zone;
}

// The shape is held behind an untyped pointer, and only the shape byte tells what it points to.
// The cast is therefore made for boxes alone, and another shape gives null just as a missing zone
// does.
const COL_tdst_Box* BoxOf(const OBJ_tdst_GameObject* o, int32_t zde) {
    const COL_tdst_Zone* z = ZoneOf(o, zde);
    return z && z->uc_Shape == COL_C_Shape_Box ? static_cast<const COL_tdst_Box*>(z->p_Shape) : nullptr;
}

// The engine's zone tests name ZDE numbers unsigned: a negative number is
// out of range there too.
uint32_t Zde(int32_t n) { return static_cast<uint32_t>(n); }

// The counterpart of ZoneSetOf for cobs: null for no object, no ColMap flag or no collision data.
COL_tdst_CobSet* CobSetOf(const OBJ_tdst_GameObject* o) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return nullptr;
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    return col ? col->pst_CobSet : nullptr;
}

// The clear bits go first and the set bits are added after, so a bit named in both ends up set.
// With old 0x0F, set 0x10 and clear 0x03 the result is 0x0C | 0x10 = 0x1C. Callers cut the result
// to the width of their field.
uint32_t Changed(uint32_t old, int32_t set, int32_t clear) {
    return static_cast<uint32_t>(set) | (old & ~static_cast<uint32_t>(clear));
}

// ------------------------------------------------------------------ reports and rays
WOR_tdst_World* World() { return WOR_gpst_CurrentWorld; }

// A negative selector reaches the report functions as a large unsigned value: -1 becomes
// 0xFFFFFFFF.
uint32_t Sel(int32_t selector) { return static_cast<uint32_t>(selector); }

// Copying bytes makes no demand on the alignment or the declared type of the script address. The
// address must have room for four bytes.
void WriteInt(void* at, int32_t v) { std::memcpy(at, &v, sizeof v); }
int32_t ReadInt(const void* at) {
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Object pointers as the 32-bit values script arrays hold.
void StoreObjects(uint32_t* words, OBJ_tdst_GameObject* const* objects, uint32_t n) {
    // Both arrays must hold at least n entries; words past n keep what the script had there.
    for (uint32_t i = 0; i < n; ++i) words[i] = plat::ToEngineAddress(objects[i]);
}

// One row of the variant table below. Cast passes the three values to the cob casts in this order.
struct CastSkips {
    int ignore_mask, skip_1000, skip_200000;
};
// The face skips of cob variants 1-5; variant 0 casts at the visuals.
constexpr CastSkips kVariants[6] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}};

// One cast of a script: visual (variant 0) or cob geometry, over the world's
// objects or, with `list`, over the caster's partners.
OBJ_tdst_GameObject* Cast(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir,
                          float length, int32_t include, int32_t exclude, int32_t kind, int32_t variant, bool list,
                          int32_t mask, OBJ_tdst_GameObject* skip) {
    WOR_tdst_World* w = World();
    // The variant comes straight from the script and indexes kVariants, which has six rows, so a
    // value outside 0-5 counts as no hit. The same goes for a missing world.
    if (!w || variant < 0 || variant > 5) return nullptr;
    // This test comes before the one on list, so with variant 0 a list cast is the same as a plain
    // one: mask and skip are not used and the caster's partners play no part.
    if (variant == 0) return COL_RayCastVisuals(w, caster, origin, dir, length, include, exclude, kind, nullptr, 1);
    const CastSkips& s = kVariants[variant];
    if (list) {
        // Casting over a partner list needs the caster.
        if (!caster) return nullptr;
        // The one branch in which mask and skip have an effect.
        return COL_RayCastObjectList(w, caster, origin, dir, length, include, exclude, kind,
                                     static_cast<uint32_t>(mask), skip, nullptr, 1, s.ignore_mask, s.skip_1000,
                                     s.skip_200000);
    }
    // Unlike the partner-list branch, this one passes the caster on even when it is null.
    return COL_RayCastCobs(w, caster, origin, dir, length, include, exclude, kind, nullptr, 1, s.ignore_mask,
                           s.skip_1000, s.skip_200000);
}

// A ray vector as a unit direction and a length; false for the null vector.
bool Split(const MATH_tdst_Vector* ray, MATH_tdst_Vector* dir, float* length) {
    // Must come before the division by the length below. On false, dir and length are left unset,
    // so callers have to return at once.
    if (MATH_IsNullVector(ray)) return false;
    *length = MATH_fNormVector(ray);
    // A ray of (0, 3, 4) gives length 5 and direction (0, 0.6, 0.8).
    MATH_ScaleVector(dir, ray, 1.0f / *length);
    return true;
}

// In the default rounding mode a half goes to the even neighbour: 0.26 becomes 0.3, but 0.25 gives
// 2.5, then 2, then 0.2. A component smaller than 0.05 in size becomes 0.
float RoundTenth(float x) { return std::nearbyint(x * 10.0f) * 0.1f; }
void RoundTenths(MATH_tdst_Vector* v) { *v = {RoundTenth(v->x), RoundTenth(v->y), RoundTenth(v->z)}; }

}  // namespace

// Turns v about an axis by an angle in radians. The axis is normalised in place, so the caller's
// vector changes: pass a copy if the original is needed. The output is written last, from local
// values, so out may be the same vector as v.
void VEC_RotateAroundAxis(MATH_tdst_Vector* out, MATH_tdst_Vector* axis, const MATH_tdst_Vector* v, float angle) {
    MATH_NormalizeVector(axis, axis);
    MATH_tdst_Vector p, w, across;
    // The part of v along the axis does not change in the turn. Only the rest, w, is turned,
    // within the plane that w and the cross product span.
    MATH_ScaleVector(&p, axis, MATH_fDotProduct(v, axis));
    MATH_SubVector(&w, v, &p);
    MATH_CrossProduct(&across, axis, &w);
    // With axis (0, 0, 1), v (1, 0, 0) and a quarter turn, p is null, w is (1, 0, 0) and across is
    // (0, 1, 0). The cosine is about 0 and the sine 1, so the result is (0, 1, 0).
    const float c = std::cos(angle), s = std::sin(angle);
    *out = {p.x + w.x * c + across.x * s, p.y + w.y * c + across.y * s, p.z + w.z * c + across.z * s};
}

// ------------------------------------------------------------------ zones and cob sets
int32_t AI_EvalFunc_COLZDEExists_C(OBJ_tdst_GameObject* o, int32_t zde) { return SlotOf(o, zde) >= 0 ? 1 : 0; }

// The number is not checked here; the engine call gets it as unsigned and does the range test
// itself. No object gives 0.
float AI_EvalFunc_COLZDESizeGet_C(OBJ_tdst_GameObject* o, int32_t zde) {
    return o ? COL_GetZoneExtent(o, Zde(zde)) : 0.0f;
}

void AI_EvalFunc_COLZDECenterGet_C(OBJ_tdst_GameObject* o, int32_t zde, MATH_tdst_Vector* out) {
    *out = kNull;
    // The null vector written before this call is the answer for no object, and also for a zone
    // the engine finds nothing for and leaves the output alone.
    if (o) COL_GetZoneCentre(o, Zde(zde), out);
}

void AI_EvalFunc_COLZDEBoxMinGet_C(OBJ_tdst_GameObject* o, int32_t zde, MATH_tdst_Vector* out) {
    // A zone of another shape has no corners to give, so it yields the null vector, as a missing
    // zone does.
    const COL_tdst_Box* b = BoxOf(o, zde);
    *out = b ? b->st_Min : kNull;
}

void AI_EvalFunc_COLZDEBoxMaxGet_C(OBJ_tdst_GameObject* o, int32_t zde, MATH_tdst_Vector* out) {
    const COL_tdst_Box* b = BoxOf(o, zde);
    *out = b ? b->st_Max : kNull;
}

void AI_EvalFunc_COLZDESizeSet_C(OBJ_tdst_GameObject* o, int32_t zde, const MATH_tdst_Vector* size) {
    if (o) COL_SetZoneSize(o, Zde(zde), size);
}

void AI_EvalFunc_COLZDECenterSet_C(OBJ_tdst_GameObject* o, int32_t zde, const MATH_tdst_Vector* centre) {
    if (o) COL_SetZoneCentre(o, Zde(zde), centre);
}

int32_t AI_EvalFunc_COLZDEValueGet_C(OBJ_tdst_GameObject* o, int32_t zde) {
    // Three kinds of answer have to stay apart: 0 for an object without zones or a number outside
    // the range, -1 for a number in range with no zone behind it, and otherwise the zone's byte.
    if (!ZoneSetOf(o) || zde < 0 || zde >= static_cast<int32_t>(COL_C_NbZde)) return 0;
    const COL_tdst_Zone* z = ZoneOf(o, zde);
    return z ? z->uc_Byte3 : -1;
}

void AI_EvalFunc_COLZDEValueSet_C(OBJ_tdst_GameObject* o, int32_t zde, int32_t value) {
    // Only the low eight bits are kept: 300 is stored as 44 and -1 as 255. Without a zone nothing
    // happens.
    if (COL_tdst_Zone* z = ZoneOf(o, zde)) z->uc_Byte3 = static_cast<uint8_t>(value);
}

void AI_EvalFunc_COLZDEActiveSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear) {
    COL_tdst_ZoneSet* s = ZoneSetOf(o);
    // The mask has 16 bits, so higher bits in set are dropped by the cast. A bit in both set and
    // clear ends up on.
    if (s) s->uw_ActiveMask = static_cast<uint16_t>(Changed(s->uw_ActiveMask, set, clear));
}

int32_t AI_EvalFunc_COLZDEActiveGet_C(OBJ_tdst_GameObject* o) {
    const COL_tdst_ZoneSet* s = ZoneSetOf(o);
    return s ? s->uw_ActiveMask : 0;
}

void AI_EvalFunc_COLZDEFlagsSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear) {
    COL_tdst_ZoneSet* s = ZoneSetOf(o);
    // The same set and clear rule as for the active mask, applied to the ignore mask.
    if (s) s->uw_IgnoreMask = static_cast<uint16_t>(Changed(s->uw_IgnoreMask, set, clear));
}

void AI_EvalFunc_COLZDEFlagsWordSet_C(OBJ_tdst_GameObject* o, int32_t value) {
    // Replaces the whole mask, where the set and clear form keeps the bits it is not given.
    if (COL_tdst_ZoneSet* s = ZoneSetOf(o)) s->uw_IgnoreMask = static_cast<uint16_t>(value);
}

int32_t AI_EvalFunc_COLZDEFlagsGet_C(OBJ_tdst_GameObject* o) {
    const COL_tdst_ZoneSet* s = ZoneSetOf(o);
    return s ? s->uw_IgnoreMask : 0;
}

void AI_EvalFunc_COLCobFlagsSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear) {
    COL_tdst_CobSet* s = CobSetOf(o);
    // This mask has eight bits, so a set bit above 0x80 has no effect.
    if (s) s->uc_EnableMask = static_cast<uint8_t>(Changed(s->uc_EnableMask, set, clear));
}

int32_t AI_EvalFunc_COLCobFlagsGet_C(OBJ_tdst_GameObject* o) {
    const COL_tdst_CobSet* s = CobSetOf(o);
    return s ? s->uc_EnableMask : 0;
}

int32_t AI_EvalFunc_COLCobElementFlagsGet_C(OBJ_tdst_GameObject* o) {
    const COL_tdst_CobSet* s = CobSetOf(o);
    // Reads the first cob only. The tests run from the set down to the cob, so an empty or partly
    // filled set gives 0, which a script cannot tell from a cob whose flags are all clear.
    return s && s->uc_NbCobs && s->dpst_Cob && s->dpst_Cob[0] ? s->dpst_Cob[0]->uc_Flags : 0;
}

int32_t AI_EvalFunc_COLZDETouch_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other, int32_t a, int32_t b) {
    // The engine takes both zone numbers ahead of the other object, while this function takes the
    // object first. Neither object is tested here.
    return COL_ZonesTouch(o, Zde(a), Zde(b), other);
}

void AI_EvalFunc_COLLineEventsPlace_C(OBJ_tdst_GameObject* o) {
    const DYN_tdst_Dynamics* d = o ? OBJ_GetDynamics(o) : nullptr;
    // The events are placed with the rigid body's centre of mass, so an object without dynamics or
    // without a rigid body is left as it is.
    if (!d || !d->pst_Rigid) return;
    COL_PlaceLineEvents(o, OBJ_GetGlobalMatrixRef(o), &d->pst_Rigid->st_CentreOfMass);
}

// ------------------------------------------------------------------ collision reports
int32_t AI_EvalFunc_COLReportTest_C(OBJ_tdst_GameObject* o, int32_t selector) {
    return o ? static_cast<int32_t>(COL_ObjectHasReport(o, World(), Sel(selector))) : 0;
}

void AI_EvalFunc_COLReportNormalGet_C(OBJ_tdst_GameObject* o, int32_t selector, MATH_tdst_Vector* out) {
    *out = kNull;
    if (o) COL_GetReportNormal(o, World(), out, Sel(selector));
}

void AI_EvalFunc_COLReportPointGet_C(OBJ_tdst_GameObject* o, int32_t selector, MATH_tdst_Vector* out) {
    *out = kNull;
    // The output is cleared a second time on failure, so a failed lookup gives the null vector
    // even if the call has already written to it.
    if (o && !COL_GetReportPoint(o, World(), Sel(selector), out)) *out = kNull;
}

OBJ_tdst_GameObject* AI_EvalFunc_COLReportOtherObjectGet_C(OBJ_tdst_GameObject* o, int32_t selector) {
    return o ? COL_GetReportOtherObject(o, World(), Sel(selector)) : nullptr;
}

int32_t AI_EvalFunc_COLReportElementWordGet_C(OBJ_tdst_GameObject* o, int32_t selector) {
    return o ? static_cast<int32_t>(COL_GetReportMaterialFlags(o, World(), Sel(selector))) : 0;
}

int32_t AI_EvalFunc_COLReportElementByteGet_C(OBJ_tdst_GameObject* o, int32_t selector) {
    return o ? static_cast<int32_t>(COL_GetReportMaterialExtra(o, World(), Sel(selector))) : 0;
}

int32_t AI_EvalFunc_COLReportElementShortGet_C(OBJ_tdst_GameObject* o, int32_t selector) {
    const int32_t id = o ? COL_GetReportMaterialId(o, World(), Sel(selector)) : -1;
    // The id is a signed 16-bit value: 0xFFFF is the "none" id.
    return id == 0xFFFF ? -1 : id;
}

int32_t AI_EvalFunc_COLReportIndexFind_C(OBJ_tdst_GameObject* o, int32_t selector, int32_t material_bits) {
    // No object gives -1 and not 0, since the result is an index and 0 could name a report.
    return o ? COL_FindReportByMaterialFlags(o, World(), Sel(selector), static_cast<uint32_t>(material_bits)) : -1;
}

OBJ_tdst_GameObject* AI_EvalFunc_COLReportNearestObjectGet_C(OBJ_tdst_GameObject* o,
                                                              const MATH_tdst_Vector* direction, float limit,
                                                              int32_t* number) {
    // The number is written on this path too, so the caller's variable is never left unset.
    if (!o) {
        *number = -1;
        return nullptr;
    }
    return COL_FindNearestReportObject(o, World(), direction, limit, number);
}

int32_t AI_EvalFunc_COLReportNormalNearGet_C(OBJ_tdst_GameObject* o, int32_t selector,
                                             const MATH_tdst_Vector* direction, float limit,
                                             MATH_tdst_Vector* normal) {
    *normal = kNull;
    // The normal is cleared first, so with no object the caller reads 0 together with a null
    // vector.
    return o ? COL_GetReportNormalAlong(o, World(), Sel(selector), direction, limit, normal) : 0;
}

int32_t AI_EvalFunc_COLReportNormalSumGet_C(OBJ_tdst_GameObject* o, int32_t selector, MATH_tdst_Vector* out) {
    *out = kNull;
    return o ? COL_SumReportNormals(o, World(), Sel(selector), out) : 0;
}

int32_t AI_EvalFunc_COLReportPointsList_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* points, int32_t count,
                                          int32_t selector) {
    // The count is turned into an unsigned value below, where -1 would become 4294967295, so zero
    // and negative counts have to leave here.
    if (!o || count <= 0) return 0;
    return static_cast<int32_t>(
        COL_ListReportPoints(World(), o, points, static_cast<uint32_t>(count), Sel(selector)));
}

int32_t AI_EvalFunc_COLReportObjectsList_C(OBJ_tdst_GameObject* o, uint32_t* objects, int32_t count,
                                           int32_t selector) {
    if (!o || count <= 0) return 0;
    // The reports hold at most this many other objects.
    std::vector<OBJ_tdst_GameObject*> found(std::min<uint32_t>(static_cast<uint32_t>(count), COL_C_NbReports));
    // The engine fills a list of real pointers, which cannot go straight into the script's array
    // because that holds 32-bit words. The capacity passed is the size of the temporary list,
    // already limited by the script's count.
    const uint32_t n = COL_ListCollidingObjects(World(), o, Sel(selector), found.data(),
                                                static_cast<uint32_t>(found.size()));
    StoreObjects(objects, found.data(), n);
    return static_cast<int32_t>(n);
}

// ------------------------------------------------------------------ ray casts
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastDir_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                                 const MATH_tdst_Vector* direction, float length, int32_t include,
                                                 int32_t exclude, int32_t kind, int32_t variant) {
    // The direction is passed on as given and is not normalised here; the length is a separate
    // argument. The last three values switch off the partner list.
    return Cast(o, origin, direction, length, include, exclude, kind, variant, false, 0, nullptr);
}

OBJ_tdst_GameObject* AI_EvalFunc_COLRayCast_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                              const MATH_tdst_Vector* ray, int32_t include, int32_t exclude,
                                              int32_t kind, int32_t variant) {
    MATH_tdst_Vector dir;
    float length;
    // A null ray has no direction, so it counts as no hit and no cast is made.
    if (!Split(ray, &dir, &length)) return nullptr;
    return Cast(o, origin, &dir, length, include, exclude, kind, variant, false, 0, nullptr);
}

OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastEx_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                                const MATH_tdst_Vector* direction, float length, int32_t include,
                                                int32_t exclude, int32_t kind, int32_t variant, int32_t mask,
                                                OBJ_tdst_GameObject* skip) {
    // Passing true for the list means that a cob variant without a caster finds nothing.
    return Cast(o, origin, direction, length, include, exclude, kind, variant, true, mask, skip);
}

OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastList_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                                  const MATH_tdst_Vector* ray, int32_t include, int32_t exclude,
                                                  int32_t kind, int32_t variant, int32_t mask,
                                                  OBJ_tdst_GameObject* skip) {
    MATH_tdst_Vector dir;
    float length;
    if (!Split(ray, &dir, &length)) return nullptr;
    return Cast(o, origin, &dir, length, include, exclude, kind, variant, true, mask, skip);
}

// The object argument is unused. The hit is kept in the world, so whichever object asks gets the
// same point.
void AI_EvalFunc_COLRayHitPointGet_C(OBJ_tdst_GameObject*, MATH_tdst_Vector* out) {
    *out = World() ? World()->st_RayResult.st_HitPoint : kNull;
}

void AI_EvalFunc_COLRayHitNormalGet_C(OBJ_tdst_GameObject*, MATH_tdst_Vector* out) {
    *out = World() ? World()->st_RayResult.st_HitNormal : kNull;
}

OBJ_tdst_GameObject* AI_EvalFunc_COLRayFirstHit_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* origin,
                                                  const MATH_tdst_Vector* ray, int32_t include, int32_t exclude,
                                                  int32_t kind) {
    MATH_tdst_Vector dir;
    float length;
    // The world is tested first because its object list is read below. A null ray gives no hit, as
    // in the other ray forms.
    if (!World() || !Split(ray, &dir, &length)) return nullptr;
    // Searches the world's active objects directly and does not go through Cast, so there is no
    // variant to choose. The script's object is not used.
    return COL_RayFirstHit(&World()->st_ActivObjects, origin, &dir, length, include, exclude, kind, 1);
}

// Looks for a free way near the wanted direction. It builds 17 candidates in order of preference
// and casts each at the visuals, first from the origin and then from the caster to the candidate's
// end. The first to pass both casts wins; failing that, the first that was clear from the origin;
// failing that, the last candidate. The output vector has the length of the direction passed in.
void AI_EvalFunc_COLRayCastRotated_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* origin,
                                     const MATH_tdst_Vector* direction, int32_t include, int32_t exclude,
                                     int32_t kind, int32_t option, int32_t* flags, MATH_tdst_Vector* out) {
    // One direction as given, seven turns of it, one flattened, seven turns of that and one
    // tilted: 1 + 7 + 1 + 7 + 1 = 17. The indices below and the final fallback rely on this
    // layout.
    constexpr int kCandidates = 17;
    // +45, -45, +90, -90, +135, -135 and 180 degrees.
    constexpr float kTurns[7] = {0.7853982f, -0.7853982f, 1.5707964f, -1.5707964f,
                                 2.3561945f, -2.3561945f, 3.1415927f};
    // In radians, 0.1 short of a quarter turn, or about 84.3 degrees.
    constexpr float kTilt = 1.4707963f;
    WOR_tdst_World* w = World();
    const float length = MATH_fNormVector(direction);
    MATH_tdst_Vector d = kNull;
    // The test keeps a null direction from being divided by zero; d then stays null.
    if (length > 0.0f) MATH_ScaleVector(&d, direction, 1.0f / length);

    MATH_tdst_Vector c[kCandidates];
    c[0] = d;
    MATH_tdst_Vector up = {0.0f, 0.0f, 1.0f};
    // Turning about the vertical keeps the height of d. For d = (1, 0, 0) the first two turns are
    // about (0.707, 0.707, 0) and (0.707, -0.707, 0). The order of kTurns is the order of
    // preference, with small turns before large ones.
    for (int i = 0; i < 7; ++i) VEC_RotateAroundAxis(&c[1 + i], &up, &d, kTurns[i]);
    // The same direction without its height, for when the sloping ones are blocked. It is shorter
    // than a unit vector if d slopes: (0.6, 0, 0.8) becomes (0.6, 0, 0). The loop below normalises
    // it and its turns before use.
    c[8] = {d.x, d.y, 0.0f};
    for (int i = 0; i < 7; ++i) VEC_RotateAroundAxis(&c[9 + i], &up, &c[8], kTurns[i]);
    // A copy, because the rotation normalises its axis in place.
    MATH_tdst_Vector about = d;
    const MATH_tdst_Vector x_axis = {1.0f, 0.0f, 0.0f};
    // This candidate starts from the fixed x axis and not from d, which serves only as the axis of
    // the turn.
    VEC_RotateAroundAxis(&c[16], &about, &x_axis, kTilt);

    MATH_tdst_Vector from = *origin;
    // Rounds the local copy, so the caller's origin stays exact.
    RoundTenths(&from);
    // Without an object the second cast starts at the rounded origin, the same place as the first.
    // With one it starts at the object's exact position, which is not rounded.
    const MATH_tdst_Vector caster_at = o ? OBJ_GetGlobalMatrixRef(o)->T : from;
    const int skip = option != 0 ? 1 : 0;
    MATH_tdst_Vector results[kCandidates];
    // Index of the earliest candidate clear from the origin, or -1 while there is none.
    int first_open = -1;
    for (int i = 0; i < kCandidates; ++i) {
        MATH_NormalizeVector(&c[i], &c[i]);
        // The result is taken before the direction is rounded, so the script gets the exact vector
        // while the cast uses the rounded one. With c = (0.7071, 0.7071, 0) and length 10 the
        // result is (7.071, 7.071, 0) and the cast goes along (0.7, 0.7, 0).
        MATH_ScaleVector(&results[i], &c[i], length);
        RoundTenths(&c[i]);
        // A hit means the way is blocked. With no world, every candidate counts as blocked and the
        // loop runs to its end, so results[16] has been filled when the fallback reads it.
        if (!w || COL_RayCastVisuals(w, o, &from, &c[i], length, include, exclude, kind, nullptr, skip)) continue;
        if (first_open < 0) first_open = i;
        // Free from the origin: is the end reachable from the caster?
        MATH_tdst_Vector end, way, way_dir;
        MATH_AddVector(&end, &from, &results[i]);
        // From the caster's position to the end of the candidate, so the second cast covers
        // exactly the way the caster would have to go.
        MATH_SubVector(&way, &end, &caster_at);
        // The length is measured on the unnormalised vector; the unit direction goes to a separate
        // variable.
        const float reach = MATH_fNormVector(&way);
        MATH_NormalizeVector(&way_dir, &way);
        if (!COL_RayCastVisuals(w, o, &caster_at, &way_dir, reach, include, exclude, kind, nullptr, skip)) {
            *flags = (*flags & ~AI_C_FreeDir_FromOrigin) | AI_C_FreeDir_Reachable;
            *out = results[i];
            // Leaving here makes the earliest candidate in the list win, even if a later one would
            // also pass both casts.
            return;
        }
    }
    // The two flags tell the script which case it got: Reachable alone for a candidate that passed
    // both casts, both flags for one clear only from the origin, and neither when all were
    // blocked. Other bits in the caller's word are kept.
    if (first_open >= 0) {
        *out = results[first_open];
        *flags |= AI_C_FreeDir_Reachable | AI_C_FreeDir_FromOrigin;
    } else {
        *out = results[16];
        *flags &= ~(AI_C_FreeDir_Reachable | AI_C_FreeDir_FromOrigin);
    }
}

// ------------------------------------------------------------------ table handlers
namespace {

// Pushes the result and returns the next node, where the script goes on. Handlers without a result
// return node + 1 themselves.
AI_Node* PushInt(AI_Node* node, int32_t v) {
    AI_PushInt(v);
    return node + 1;
}
AI_Node* PushFloat(AI_Node* node, float v) {
    AI_PushFloat(v);
    return node + 1;
}
AI_Node* PushVector(AI_Node* node, const MATH_tdst_Vector& v) {
    aiargs::PushVector(v);
    return node + 1;
}
AI_Node* PushObject(AI_Node* node, const OBJ_tdst_GameObject* o) {
    aiargs::PushObject(o);
    return node + 1;
}

using ZoneTest = int (*)(OBJ_tdst_GameObject*, uint32_t, OBJ_tdst_GameObject*, int);

// object other, int n -> int; the object's zone against the other object.
AI_Node* TestZone(AI_Node* node, ZoneTest test) {
    // Arguments come off the stack last one first: the number, then the other object, and the
    // target after them. The handlers below keep this order too, and changing it would hand each
    // value to the wrong variable.
    const int32_t n = AI_TakeInt();
    OBJ_tdst_GameObject* other = aiargs::TakeObject();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    return PushInt(node, test(o, Zde(n), other, 0));
}

using IntToVector = void (*)(OBJ_tdst_GameObject*, int32_t, MATH_tdst_Vector*);

AI_Node* VectorOfInt(AI_Node* node, IntToVector get) {
    const int32_t n = AI_TakeInt();
    // Left unset on purpose: a getter passed in here must write the vector on every path, with or
    // without an object.
    MATH_tdst_Vector v;
    get(aiargs::TakeTarget(), n, &v);
    return PushVector(node, v);
}

void ChangeZoneFlag(int32_t zde, bool on) {
    // The zone number has already been taken off the stack by the caller, as the argument of this
    // call, so the target is still taken last.
    COL_tdst_Zone* z = ZoneOf(aiargs::TakeTarget(), zde);
    if (!z) return;
    // Only this one flag changes; the zone's other flags are carried over.
    const uint32_t flags = on ? z->uc_Flags | COL_C_Zone_MeetsFlagged : z->uc_Flags & ~COL_C_Zone_MeetsFlagged;
    z->uc_Flags = static_cast<uint8_t>(flags);
}

// A material reader with a selector.
template <typename T>
AI_Node* Material(AI_Node* node, T (*read)(OBJ_tdst_GameObject*, WOR_tdst_World*, uint32_t)) {
    const int32_t selector = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    // The reader's return type chooses the kind of value pushed, at compile time. A reader
    // returning float pushes a float and others push an integer, so a script must read the result
    // as the matching type. No object gives 0 in either form.
    if constexpr (std::is_same_v<T, float>) return PushFloat(node, o ? read(o, World(), Sel(selector)) : 0.0f);
    else return PushInt(node, o ? static_cast<int32_t>(read(o, World(), Sel(selector))) : 0);
}

using DirectionFind = OBJ_tdst_GameObject* (*)(OBJ_tdst_GameObject*, WOR_tdst_World*, const MATH_tdst_Vector*,
                                                float, int32_t*);

AI_Node* FindByDirection(AI_Node* node, DirectionFind find, bool with_limit) {
    void* number = aiargs::TakeAddress();
    // The limit is on the stack only for the form that has one. Taking it in the other form would
    // use up a value belonging to the next argument.
    const float limit = with_limit ? AI_TakeFloat() : 0.0f;
    const MATH_tdst_Vector direction = aiargs::TakeVector();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    // Stays -1 when there is no object, and it is written to the script's variable in that case
    // too.
    int32_t n = -1;
    OBJ_tdst_GameObject* found = o ? find(o, World(), &direction, limit, &n) : nullptr;
    WriteInt(number, n);
    return PushObject(node, found);
}

// The cast handlers: origin, ray or direction and length, the filter and
// the variant, then for the partner-list casts a mask and an object.
AI_Node* RayCastNode(AI_Node* node, bool with_length, bool list) {
    // Only the partner-list forms push an object and a mask, and these come after the other
    // arguments, so they are taken first and only when list is set.
    OBJ_tdst_GameObject* skip = list ? aiargs::TakeObject() : nullptr;
    const int32_t mask = list ? AI_TakeInt() : 0;
    const int32_t variant = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const float length = with_length ? AI_TakeFloat() : 0.0f;
    const MATH_tdst_Vector ray = aiargs::TakeVector();
    const MATH_tdst_Vector origin = aiargs::TakeVector();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    OBJ_tdst_GameObject* hit;
    // With a length the vector is a direction and goes straight to Cast. Without one it is a ray
    // whose own length is the reach, so it goes through the bodies that split it and reject a null
    // ray.
    if (with_length)
        hit = Cast(o, &origin, &ray, length, include, exclude, kind, variant, list, mask, skip);
    else
        hit = list ? AI_EvalFunc_COLRayCastList_C(o, &origin, &ray, include, exclude, kind, variant, mask, skip)
                   : AI_EvalFunc_COLRayCast_C(o, &origin, &ray, include, exclude, kind, variant);
    return PushObject(node, hit);
}

}  // namespace

AI_Node* AI_EvalFunc_COLZDEExists(AI_Node* node) {
    // The number is taken in a statement of its own. C++ does not fix the order in which the
    // arguments of a call are evaluated, so taking both inside the call could take the target
    // first.
    const int32_t n = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_COLZDEExists_C(aiargs::TakeTarget(), n));
}

AI_Node* AI_EvalFunc_COLZDEKindGet(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    // A number with no slot gives -1, which passes the bound below; ZoneOf then returns null for
    // it.
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    // Only the first sixteen slots have a shape to read.
    const COL_tdst_Zone* z = SlotOf(o, n) < static_cast<int32_t>(COL_C_NbZde) ? ZoneOf(o, n) : nullptr;
    // 0 is also the answer when there is no zone, so COLZDEExists is the way to tell whether there
    // is one.
    return PushInt(node, z ? z->uc_Shape : 0);
}

AI_Node* AI_EvalFunc_COLZDESizeGet(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    return PushFloat(node, AI_EvalFunc_COLZDESizeGet_C(aiargs::TakeTarget(), n));
}

AI_Node* AI_EvalFunc_COLZDECenterGet(AI_Node* node) { return VectorOfInt(node, AI_EvalFunc_COLZDECenterGet_C); }
AI_Node* AI_EvalFunc_COLZDEBoxMinGet(AI_Node* node) { return VectorOfInt(node, AI_EvalFunc_COLZDEBoxMinGet_C); }
AI_Node* AI_EvalFunc_COLZDEBoxMaxGet(AI_Node* node) { return VectorOfInt(node, AI_EvalFunc_COLZDEBoxMaxGet_C); }

AI_Node* AI_EvalFunc_COLZDESizeSet(AI_Node* node) {
    // The size is the last argument of the script call, so it comes off ahead of the zone number.
    const MATH_tdst_Vector size = aiargs::TakeVector();
    const int32_t n = AI_TakeInt();
    AI_EvalFunc_COLZDESizeSet_C(aiargs::TakeTarget(), n, &size);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDECenterSet(AI_Node* node) {
    const MATH_tdst_Vector centre = aiargs::TakeVector();
    const int32_t n = AI_TakeInt();
    AI_EvalFunc_COLZDECenterSet_C(aiargs::TakeTarget(), n, &centre);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDEValueGet(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_COLZDEValueGet_C(aiargs::TakeTarget(), n));
}

AI_Node* AI_EvalFunc_COLZDEValueSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    AI_EvalFunc_COLZDEValueSet_C(aiargs::TakeTarget(), n, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDEFlag10Set(AI_Node* node) {
    // The integer is taken before the function body runs, and the body takes the target, so the
    // order on the stack is kept.
    ChangeZoneFlag(AI_TakeInt(), true);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDEFlag10Clear(AI_Node* node) {
    ChangeZoneFlag(AI_TakeInt(), false);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDEActiveSet(AI_Node* node) {
    // A script passes set and then clear, so clear comes off first. The body takes them in the
    // script's order.
    const int32_t clear = AI_TakeInt();
    const int32_t set = AI_TakeInt();
    AI_EvalFunc_COLZDEActiveSet_C(aiargs::TakeTarget(), set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDEActiveGet(AI_Node* node) {
    return PushInt(node, AI_EvalFunc_COLZDEActiveGet_C(aiargs::TakeTarget()));
}

AI_Node* AI_EvalFunc_COLZDEFlagsSet(AI_Node* node) {
    const int32_t clear = AI_TakeInt();
    const int32_t set = AI_TakeInt();
    AI_EvalFunc_COLZDEFlagsSet_C(aiargs::TakeTarget(), set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDEFlagsWordSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    AI_EvalFunc_COLZDEFlagsWordSet_C(aiargs::TakeTarget(), value);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDEFlagsGet(AI_Node* node) {
    return PushInt(node, AI_EvalFunc_COLZDEFlagsGet_C(aiargs::TakeTarget()));
}

AI_Node* AI_EvalFunc_COLZDEHeaderByteGet(AI_Node* node) {
    const COL_tdst_ZoneSet* s = ZoneSetOf(aiargs::TakeTarget());
    return PushInt(node, s ? s->uc_Priority : 0);
}

AI_Node* AI_EvalFunc_COLZDEHeaderByteSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    // Keeps the low eight bits of the value. The target is taken even if the object has no zones.
    if (COL_tdst_ZoneSet* s = ZoneSetOf(aiargs::TakeTarget())) s->uc_Priority = static_cast<uint8_t>(value);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDEBytesSet(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    if (COL_tdst_ZoneSet* s = ZoneSetOf(aiargs::TakeTarget())) {
        s->uc_ScriptByteA = static_cast<uint8_t>(b);
        s->uc_ScriptByteB = static_cast<uint8_t>(a);
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_COLZDEOnSet(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    // Any nonzero value is stored as 1.
    if (COL_tdst_ZoneSet* s = ZoneSetOf(aiargs::TakeTarget())) s->ul_WallNudge = on ? 1u : 0u;
    return node + 1;
}

AI_Node* AI_EvalFunc_COLCobFlagsSet(AI_Node* node) {
    const int32_t clear = AI_TakeInt();
    const int32_t set = AI_TakeInt();
    AI_EvalFunc_COLCobFlagsSet_C(aiargs::TakeTarget(), set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_COLCobFlagsGet(AI_Node* node) {
    return PushInt(node, AI_EvalFunc_COLCobFlagsGet_C(aiargs::TakeTarget()));
}

AI_Node* AI_EvalFunc_COLCobElementFlagsGet(AI_Node* node) {
    return PushInt(node, AI_EvalFunc_COLCobElementFlagsGet_C(aiargs::TakeTarget()));
}

AI_Node* AI_EvalFunc_COLZDETouch(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    // Zone a comes before zone b in the script call, with the other object ahead of both.
    const int32_t a = AI_TakeInt();
    OBJ_tdst_GameObject* other = aiargs::TakeObject();
    return PushInt(node, AI_EvalFunc_COLZDETouch_C(aiargs::TakeTarget(), other, a, b));
}

// The three tests share one signature, so TestZone takes the arguments for each of them and they
// differ only in the engine function called.
AI_Node* AI_EvalFunc_COLZDEBVTouch(AI_Node* node) { return TestZone(node, COL_ObjectBVsOverlap); }
AI_Node* AI_EvalFunc_COLZone250Test(AI_Node* node) { return TestZone(node, COL_TestZone250); }
AI_Node* AI_EvalFunc_COLZone238Test(AI_Node* node) { return TestZone(node, COL_TestZone238); }

AI_Node* AI_EvalFunc_COLObjectZonesTest(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    OBJ_tdst_GameObject* other = aiargs::TakeObject();
    // The second vector comes off first; the call below puts the two back in the script's order.
    const MATH_tdst_Vector b = aiargs::TakeVector();
    const MATH_tdst_Vector a = aiargs::TakeVector();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    return PushInt(node, COL_TestObjectZones(o, &a, &b, other, Zde(n)));
}

AI_Node* AI_EvalFunc_COLLineEventsPlace(AI_Node* node) {
    AI_EvalFunc_COLLineEventsPlace_C(aiargs::TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_COLSurfaceWalk(AI_Node* node) {
    const int32_t flag = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    const float distance = AI_TakeFloat();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    // The answer for a missing object, since the engine call is then skipped.
    MATH_tdst_Vector out = kNull;
    if (o) COL_FollowSlope(o, &out, distance, a, flag);
    return PushVector(node, out);
}

AI_Node* AI_EvalFunc_COLReportTest(AI_Node* node) {
    const int32_t selector = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_COLReportTest_C(aiargs::TakeTarget(), selector));
}

AI_Node* AI_EvalFunc_COLReportNormalGet(AI_Node* node) {
    return VectorOfInt(node, AI_EvalFunc_COLReportNormalGet_C);
}

AI_Node* AI_EvalFunc_COLReportPointGet(AI_Node* node) { return VectorOfInt(node, AI_EvalFunc_COLReportPointGet_C); }

AI_Node* AI_EvalFunc_COLReportOtherObjectGet(AI_Node* node) {
    const int32_t selector = AI_TakeInt();
    return PushObject(node, AI_EvalFunc_COLReportOtherObjectGet_C(aiargs::TakeTarget(), selector));
}

AI_Node* AI_EvalFunc_COLReportElementWordGet(AI_Node* node) { return Material(node, COL_GetReportMaterialFlags); }
AI_Node* AI_EvalFunc_COLReportMaterialFloatAGet(AI_Node* node) { return Material(node, COL_GetReportMaterialFloatA); }
AI_Node* AI_EvalFunc_COLReportMaterialFloatBGet(AI_Node* node) { return Material(node, COL_GetReportMaterialFloatB); }
AI_Node* AI_EvalFunc_COLReportMaterialGet(AI_Node* node) { return Material(node, COL_GetContactMaterial); }
AI_Node* AI_EvalFunc_COLReportElementByteGet(AI_Node* node) { return Material(node, COL_GetReportMaterialExtra); }

AI_Node* AI_EvalFunc_COLReportElementShortGet(AI_Node* node) {
    const int32_t selector = AI_TakeInt();
    // Goes through its own body and not through Material, which would give 0 for a missing object
    // and 65535 for the "none" id. Here both give -1.
    return PushInt(node, AI_EvalFunc_COLReportElementShortGet_C(aiargs::TakeTarget(), selector));
}

AI_Node* AI_EvalFunc_COLReportIndexFind(AI_Node* node) {
    const int32_t bits = AI_TakeInt();
    const int32_t selector = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_COLReportIndexFind_C(aiargs::TakeTarget(), selector, bits));
}

AI_Node* AI_EvalFunc_COLReportByMaterialFind(AI_Node* node) {
    const int32_t id = AI_TakeInt();
    const int32_t selector = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    // -1 for no object, as in the search by material bits.
    return PushInt(node, o ? COL_FindReportByMaterialId(o, World(), Sel(selector), static_cast<uint32_t>(id)) : -1);
}

AI_Node* AI_EvalFunc_COLReportPointByMaterialGet(AI_Node* node) {
    void* number = aiargs::TakeAddress();
    const int32_t bits = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    MATH_tdst_Vector point = kNull;
    // Point and number start as "nothing found", and both reach the script even without an object:
    // the number through its address, the point as the result.
    int32_t n = -1;
    if (o) COL_GetReportPointByMaterial(o, World(), static_cast<uint32_t>(bits), &point, &n);
    WriteInt(number, n);
    return PushVector(node, point);
}

AI_Node* AI_EvalFunc_COLReportNearestObjectGet(AI_Node* node) {
    // This form has no limit argument, so the search gets 0 as its limit.
    return FindByDirection(node, COL_FindNearestReportObject, false);
}

AI_Node* AI_EvalFunc_COLReportNearestObjectGet2(AI_Node* node) {
    return FindByDirection(node, COL_FindNearestReportObject, true);
}

AI_Node* AI_EvalFunc_COLReportAgainstDirectionFind(AI_Node* node) {
    return FindByDirection(node, COL_FindReportAgainstDirection, false);
}

AI_Node* AI_EvalFunc_COLReportNormalNearGet(AI_Node* node) {
    void* normal_at = aiargs::TakeAddress();
    const float limit = AI_TakeFloat();
    const MATH_tdst_Vector direction = aiargs::TakeVector();
    const int32_t selector = AI_TakeInt();
    MATH_tdst_Vector normal;
    const int32_t found =
        AI_EvalFunc_COLReportNormalNearGet_C(aiargs::TakeTarget(), selector, &direction, limit, &normal);
    // The normal goes back through the script's address and the pushed result is the return value
    // of the search. The copy is made in every case, so a search without an object overwrites the
    // script's vector with the null vector.
    std::memcpy(normal_at, &normal, sizeof normal);
    return PushInt(node, found);
}

AI_Node* AI_EvalFunc_COLReportNormalSumGet(AI_Node* node) {
    const int32_t selector = AI_TakeInt();
    MATH_tdst_Vector sum;
    // The body also returns a number, which is dropped: the script gets the sum alone.
    AI_EvalFunc_COLReportNormalSumGet_C(aiargs::TakeTarget(), selector, &sum);
    return PushVector(node, sum);
}

AI_Node* AI_EvalFunc_COLReportPointsList(AI_Node* node) {
    const int32_t selector = AI_TakeInt();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg points = AI_TakeArray(sizeof(MATH_tdst_Vector));
    // The script's count is cut to what the array can hold, in whole vectors. With room for 8, a
    // count of 20 becomes 8 and a count of -1 becomes 0, for which the body returns 0 at once.
    const auto n = static_cast<int32_t>(AI_BoundCount(count, points.ul_Capacity));
    return PushInt(node, AI_EvalFunc_COLReportPointsList_C(aiargs::TakeTarget(),
                                                           static_cast<MATH_tdst_Vector*>(points.p_First), n,
                                                           selector));
}

AI_Node* AI_EvalFunc_COLReportObjectsList(AI_Node* node) {
    const int32_t selector = AI_TakeInt();
    const int32_t count = AI_TakeInt();
    // Four bytes is one object word, so the capacity counts objects.
    const AI_tdst_ArrayArg objects = AI_TakeArray(4);
    const auto n = static_cast<int32_t>(AI_BoundCount(count, objects.ul_Capacity));
    return PushInt(node, AI_EvalFunc_COLReportObjectsList_C(aiargs::TakeTarget(),
                                                            static_cast<uint32_t*>(objects.p_First), n, selector));
}

AI_Node* AI_EvalFunc_COLMatchingReportsCopy(AI_Node* node) {
    const int32_t selector = AI_TakeInt();
    const AI_tdst_ArrayArg normals = AI_TakeArray(sizeof(MATH_tdst_Vector));
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    uint32_t n = 0;
    // The script gives no count here, so the array's capacity is the limit. A capacity of 0, which
    // an address outside script storage also gives, skips the call and the result is 0.
    if (o && normals.ul_Capacity)
        n = COL_CopyDistinctNormals(o, World(), static_cast<MATH_tdst_Vector*>(normals.p_First),
                                    normals.ul_Capacity, Sel(selector));
    return PushInt(node, static_cast<int32_t>(n));
}

AI_Node* AI_EvalFunc_COLReportQuery(AI_Node* node) {
    const int32_t selector = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    // Takes no array: the script gets only the number of normals.
    return PushInt(node, o ? static_cast<int32_t>(COL_CountDistinctNormals(o, World(), Sel(selector))) : 0);
}

AI_Node* AI_EvalFunc_COLCobReportObjectsList(AI_Node* node) {
    const int32_t flags = AI_TakeInt();
    const MATH_tdst_Vector direction = aiargs::TakeVector();
    const AI_tdst_ArrayArg objects = AI_TakeArray(4);
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    uint32_t n = 0;
    if (o && objects.ul_Capacity) {
        // The temporary list is no longer than the script's array, so the words stored from it
        // fit. COL_C_NbReports caps it, so a large array does not lead to a large allocation.
        std::vector<OBJ_tdst_GameObject*> found(std::min<uint32_t>(objects.ul_Capacity, COL_C_NbReports));
        n = COL_ListZoneReports(o, World(), found.data(), static_cast<uint32_t>(found.size()), &direction,
                                static_cast<uint32_t>(flags));
        StoreObjects(static_cast<uint32_t*>(objects.p_First), found.data(), n);
    }
    return PushInt(node, static_cast<int32_t>(n));
}

// The two switches say whether a length follows the direction and whether the cast goes over the
// partner list. They must match the arguments of the script function, because they decide how many
// values are taken off the stack.
AI_Node* AI_EvalFunc_COLRayCast(AI_Node* node) { return RayCastNode(node, false, false); }
AI_Node* AI_EvalFunc_COLRayCastDir(AI_Node* node) { return RayCastNode(node, true, false); }
AI_Node* AI_EvalFunc_COLRayCastList(AI_Node* node) { return RayCastNode(node, false, true); }
AI_Node* AI_EvalFunc_COLRayCastEx(AI_Node* node) { return RayCastNode(node, true, true); }

AI_Node* AI_EvalFunc_COLRayHitPointGet(AI_Node* node) {
    MATH_tdst_Vector v;
    // The body does not use the object, but the target is taken here as in the other handlers.
    AI_EvalFunc_COLRayHitPointGet_C(aiargs::TakeTarget(), &v);
    return PushVector(node, v);
}

AI_Node* AI_EvalFunc_COLRayHitNormalGet(AI_Node* node) {
    MATH_tdst_Vector v;
    AI_EvalFunc_COLRayHitNormalGet_C(aiargs::TakeTarget(), &v);
    return PushVector(node, v);
}

AI_Node* AI_EvalFunc_COLRayPassThroughCountGet(AI_Node* node) {
    // No object is needed, so the target is reset and not taken.
    AI_ResetTarget();
    return PushInt(node, World() ? static_cast<int32_t>(World()->ul_NbPassThrough) : 0);
}

AI_Node* AI_EvalFunc_COLRayPassThroughObjectGet(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    AI_ResetTarget();
    const WOR_tdst_World* w = World();
    // Only the recorded objects: an index at or past the count names none.
    const bool recorded = w && index >= 0 && static_cast<uint32_t>(index) < w->ul_NbPassThrough &&
                          static_cast<uint32_t>(index) < WOR_C_MaxPassThrough;
    // Two upper bounds apply, the recorded count and the fixed limit, so a count above the limit
    // cannot lead to a read past it. An index of -1 is refused before it is turned into an
    // unsigned value.
    return PushObject(node, recorded ? w->apst_PassThrough[index] : nullptr);
}

AI_Node* AI_EvalFunc_COLRayFirstHit(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const MATH_tdst_Vector ray = aiargs::TakeVector();
    const MATH_tdst_Vector origin = aiargs::TakeVector();
    return PushObject(node,
                      AI_EvalFunc_COLRayFirstHit_C(aiargs::TakeTarget(), &origin, &ray, include, exclude, kind));
}

AI_Node* AI_EvalFunc_COLRayFirstHit2(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    // This form has its own length, so the direction is passed on as given, without the split and
    // the null test of the other form.
    const float length = AI_TakeFloat();
    const MATH_tdst_Vector direction = aiargs::TakeVector();
    const MATH_tdst_Vector origin = aiargs::TakeVector();
    AI_ResetTarget();
    WOR_tdst_World* w = World();
    return PushObject(node, w ? COL_RayFirstHit(&w->st_ActivObjects, &origin, &direction, length, include, exclude,
                                                kind, 1)
                              : nullptr);
}

AI_Node* AI_EvalFunc_COLRayCastRotated(AI_Node* node) {
    void* flags_at = aiargs::TakeAddress();
    const int32_t option = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    const int32_t exclude = AI_TakeInt();
    const int32_t include = AI_TakeInt();
    const MATH_tdst_Vector direction = aiargs::TakeVector();
    const MATH_tdst_Vector origin = aiargs::TakeVector();
    // The script's flag word is both input and output. It is read first because the body changes
    // two of its bits and leaves the rest, which would otherwise be lost when the word is written
    // back.
    int32_t flags = ReadInt(flags_at);
    MATH_tdst_Vector out;
    AI_EvalFunc_COLRayCastRotated_C(aiargs::TakeTarget(), &origin, &direction, include, exclude, kind, option, &flags,
                                    &out);
    WriteInt(flags_at, flags);
    return PushVector(node, out);
}
