/*
 * Answers questions about one object's contacts by scanning the world's report array in order,
 * without changing it. Most queries select reports through the same flag rules and stop at the
 * first match, while others sum, list or rank them. The search functions that yield an index set
 * its top bit, and the queries built on Pick accept that value in place of a mask, so a caller can
 * find a report once and then read its normal, point or material.
 */
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"

#include <cmath>
#include <span>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// Largest difference per component for two normals to count as the same.
constexpr float kSameNormal = 0.001f;
// Reports with one of these bits are passed over. Compared with the set below, this one adds
// 0x1000 and 0x800 and lacks 0x20000.
constexpr uint32_t kNearestExcluded = 0x80000000 | 0x40000 | 0x10000 | 0x2000 | 0x1000 | 0x800;
constexpr uint32_t kAgainstExcluded = 0x80000000 | 0x40000 | 0x20000 | 0x10000 | 0x2000;

// An empty span stands for a missing world or array, so the loops need no null tests. The count is
// held to the array's capacity.
std::span<COL_tdst_Report> Reports(WOR_tdst_World* w) {
    if (!w || !w->pst_Reports) return {};
    return {w->pst_Reports, w->ul_NbReports < COL_C_NbReports ? w->ul_NbReports : COL_C_NbReports};
}

bool Involves(const COL_tdst_Report& r, const OBJ_tdst_GameObject* o) { return r.pst_A == o || r.pst_B == o; }

// Expects that the object is in the report: whenever it isn't pst_A, pst_A is returned.
OBJ_tdst_GameObject* Other(const COL_tdst_Report& r, const OBJ_tdst_GameObject* o) {
    return r.pst_A == o ? r.pst_B : r.pst_A;
}

// The top bit turns a mask argument into the index of one report.
bool IsIndex(uint32_t mask) { return (mask & 0x80000000u) != 0; }

// The named report, or the first involving the object that the all-of rule
// selects and the extra test accepts.
template <class Accept>
COL_tdst_Report* Pick(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask, Accept accept) {
    // A named report skips the object, flag and acceptance tests. It is null when its index is
    // past the last report.
    if (IsIndex(mask)) return COL_pst_NamedReport(w, mask);
    for (COL_tdst_Report& r : Reports(w))
        if (Involves(r, o) && COL_b_AllOf(r.ul_Flags, mask) && accept(r)) return &r;
    return nullptr;
}

bool Near(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return std::fabs(a.x - b.x) < kSameNormal && std::fabs(a.y - b.y) < kSameNormal && std::fabs(a.z - b.z) < kSameNormal;
}

const COL_tdst_GameMaterial* MaterialOf(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask) {
    if (!w) return nullptr;
    // The ray hit lives in the world's ray result and not among the reports, so no report is
    // searched.
    if (mask == COL_C_Query_RayHit) return w->st_RayResult.pst_HitMaterial;
    // Reports without a material are passed over, so a later one can still answer.
    const COL_tdst_Report* r = Pick(o, w, mask, [](const COL_tdst_Report& x) { return x.pst_Material != nullptr; });
    return r ? r->pst_Material : nullptr;
}

// Finds the wall report whose normal points most strongly against the direction. Only reports with
// the object as pst_A count.
OBJ_tdst_GameObject* FindByDirection(OBJ_tdst_GameObject* o, WOR_tdst_World* w, const MATH_tdst_Vector* dir,
                                     float limit, int32_t* out_index, uint32_t excluded) {
    // The limit is how strongly the normal must oppose the direction: 0.5 gives -0.499, so a
    // product of exactly -0.5 still passes. A limit of 0 accepts any negative product.
    const float below = limit == 0.0f ? 0.0f : 0.001f - limit;
    OBJ_tdst_GameObject* best = nullptr;
    float best_dot = below;
    int32_t index = -1;
    std::span<COL_tdst_Report> all = Reports(w);
    for (size_t i = 0; i < all.size(); ++i) {
        const COL_tdst_Report& r = all[i];
        if (r.pst_A != o || !(r.ul_Flags & COL_C_Report_Wall) || (r.ul_Flags & excluded) || !r.pst_B) continue;
        const float d = MATH_fDotProduct(&r.st_Normal, dir);
        // The strict comparison starts from the threshold and keeps the earlier report on a tie.
        if (d < best_dot) {
            best_dot = d;
            best = r.pst_B;
            index = static_cast<int32_t>(i);
        }
    }
    // Slot 3 is returned as 0x80000003, ready to be used as a mask, and -1 means none.
    if (out_index) *out_index = index >= 0 ? static_cast<int32_t>(static_cast<uint32_t>(index) | 0x80000000u) : -1;
    return best;
}

}  // namespace

// Every plain bit asked for must be set. A special bit works the other way: a report that carries
// one is refused unless the mask names it, but naming it doesn't require it. A mask of 0 therefore
// accepts any report without special bits.
bool COL_b_AllOf(uint32_t flags, uint32_t mask) {
    const uint32_t need = mask & COL_C_Query_Plain;
    return (flags & need) == need && !(flags & (~mask & COL_C_Query_Special));
}

bool COL_b_AnyOf(uint32_t flags, uint32_t mask) {
    if (flags & (~mask & COL_C_Query_Special)) return false;
    const uint32_t any = mask & COL_C_Query_Plain;
    // With no plain bit asked for, the special bits alone decide.
    return !any || (flags & any);
}

COL_tdst_Report* COL_pst_NamedReport(WOR_tdst_World* world, uint32_t index) {
    std::span<COL_tdst_Report> all = Reports(world);
    // Only the low 16 bits are the slot, which drops the top-bit mark: 0x80000003 gives slot 3.
    const uint32_t i = index & 0xFFFF;
    return i < all.size() ? &all[i] : nullptr;
}

void VEC_Normalize(MATH_tdst_Vector* v) {
    // A null vector is left as it is, since its length can't be divided by.
    if (v->x == 0.0f && v->y == 0.0f && v->z == 0.0f) return;
    const float k = 1.0f / MATH_fNormVector(v);
    v->x *= k, v->y *= k, v->z *= k;
}

uint32_t COL_ObjectHasReport(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask) {
    // This state belongs to the object's zone set, not to a report. The rest of the mask is
    // ignored, and the result is the state bit itself, not 1.
    if (mask & COL_C_Query_SentBack) {
        const COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
        return set ? (set->uw_State & COL_C_State_SentBack) : 0;
    }
    for (const COL_tdst_Report& r : Reports(world))
        if (Involves(r, o) && COL_b_AllOf(r.ul_Flags, mask)) return 1;
    return 0;
}

void COL_GetReportNormal(OBJ_tdst_GameObject* o, WOR_tdst_World* world, MATH_tdst_Vector* out, uint32_t mask) {
    const COL_tdst_Report* r = Pick(o, world, mask, [](const COL_tdst_Report&) { return true; });
    *out = r ? r->st_Normal : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    // The stored normal is seen from pst_A, so it is turned round for the object on the other
    // side. Without a report the result stays zero.
    if (r && r->pst_B == o) MATH_NegVector(out, out);
}

int COL_GetReportPoint(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask, MATH_tdst_Vector* out) {
    const COL_tdst_Report* r =
        Pick(o, world, mask, [](const COL_tdst_Report& x) { return !MATH_IsNullVector(&x.st_Point); });
    if (!r) return 0;
    *out = r->st_Point;
    return 1;
}

OBJ_tdst_GameObject* COL_GetReportOtherObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask) {
    const COL_tdst_Report* r = Pick(o, world, mask, [o](const COL_tdst_Report& x) { return Other(x, o) != nullptr; });
    return r ? Other(*r, o) : nullptr;
}

int COL_GetReportNormalAlong(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask,
                             const MATH_tdst_Vector* direction, float limit, MATH_tdst_Vector* out) {
    const COL_tdst_Report* r = Pick(o, world, mask, [&](const COL_tdst_Report& x) {
        // The absolute value accepts normals along the direction or against it, so turning the
        // normal for pst_B later can't undo the match.
        return std::fabs(MATH_fDotProduct(&x.st_Normal, direction)) > limit;
    });
    *out = {0.0f, 0.0f, 0.0f};
    if (!r) return 0;
    *out = r->st_Normal;
    if (r->pst_B == o) MATH_NegVector(out, out);
    return 1;
}

// Adds the matching normals and normalises the sum: (1, 0, 0) and (0, 1, 0) give about (0.707,
// 0.707, 0).
int COL_SumReportNormals(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask, MATH_tdst_Vector* out) {
    MATH_tdst_Vector sum = {0.0f, 0.0f, 0.0f};
    int found = 0;
    for (const COL_tdst_Report& r : Reports(world)) {
        if (!Involves(r, o) || !COL_b_AllOf(r.ul_Flags, mask)) continue;
        MATH_AddEqualVector(&sum, &r.st_Normal);
        found = 1;
    }
    // Opposite normals can cancel out, as between two facing walls. The first matching report's
    // normal then serves, searched with the plain bits only.
    if (MATH_IsNullVector(&sum)) {
        COL_GetReportNormal(o, world, out, mask & COL_C_Query_Plain);
    } else {
        VEC_Normalize(&sum);
        *out = sum;
    }
    // Tells whether a report matched the full mask, whichever way the vector was obtained.
    return found;
}

int COL_AverageReportPoints(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask, MATH_tdst_Vector* out) {
    MATH_tdst_Vector sum = {0.0f, 0.0f, 0.0f};
    uint32_t n = 0;
    for (const COL_tdst_Report& r : Reports(world)) {
        if (!Involves(r, o) || !COL_b_AllOf(r.ul_Flags, mask)) continue;
        MATH_AddEqualVector(&sum, &r.st_Point);
        ++n;
    }
    // A single point needs no division, and with none the sum is still zero, which is what the
    // caller gets along with 0.
    if (n > 1) MATH_ScaleEqualVector(&sum, 1.0f / static_cast<float>(n));
    *out = sum;
    return n ? 1 : 0;
}

uint32_t COL_CopyDistinctNormals(OBJ_tdst_GameObject* o, WOR_tdst_World* world, MATH_tdst_Vector* out,
                                 uint32_t capacity, uint32_t mask) {
    uint32_t n = 0;
    for (const COL_tdst_Report& r : Reports(world)) {
        // Tested before anything is written, so the array can't overrun and a capacity of 0 writes
        // nothing.
        if (n >= capacity) break;
        if (!Involves(r, o) || !COL_b_AllOf(r.ul_Flags, mask)) continue;
        bool seen = false;
        // Each normal is compared with those already kept, so the first of a group of near-equal
        // normals represents it.
        for (uint32_t i = 0; i < n && !seen; ++i) seen = Near(out[i], r.st_Normal);
        if (!seen) out[n++] = r.st_Normal;
    }
    return n;
}

uint32_t COL_CountDistinctNormals(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask) {
    // Room for every possible report, so the count is never cut short by the capacity.
    MATH_tdst_Vector taken[COL_C_NbReports];
    return COL_CopyDistinctNormals(o, world, taken, COL_C_NbReports, mask);
}

uint32_t COL_ListReportPoints(WOR_tdst_World* world, OBJ_tdst_GameObject* o, MATH_tdst_Vector* out, uint32_t count,
                              uint32_t mask) {
    uint32_t n = 0;
    for (const COL_tdst_Report& r : Reports(world)) {
        if (n >= count) break;
        // One of the plain bits is enough here, unlike in the queries that need them all. Equal
        // points are listed again.
        if (Involves(r, o) && COL_b_AnyOf(r.ul_Flags, mask)) out[n++] = r.st_Point;
    }
    return n;
}

uint32_t COL_ListCollidingObjects(WOR_tdst_World* world, OBJ_tdst_GameObject* o, uint32_t mask,
                                  OBJ_tdst_GameObject** out, uint32_t count) {
    uint32_t n = 0;
    for (const COL_tdst_Report& r : Reports(world)) {
        if (n >= count) break;
        if (!Involves(r, o) || !COL_b_AnyOf(r.ul_Flags, mask)) continue;
        OBJ_tdst_GameObject* other = Other(r, o);
        bool listed = false;
        // An object in several matching reports is listed once, at the place of its first report.
        for (uint32_t i = 0; i < n && !listed; ++i) listed = out[i] == other;
        if (!listed) out[n++] = other;
    }
    return n;
}

uint32_t COL_ListZoneReports(OBJ_tdst_GameObject* o, WOR_tdst_World* world, OBJ_tdst_GameObject** out,
                             uint32_t capacity, const MATH_tdst_Vector* direction, uint32_t mask) {
    // Serves only objects with this identity flag, and below only reports where the object is
    // pst_B.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return 0;
    const bool any = !direction || MATH_IsNullVector(direction);
    uint32_t n = 0;
    for (const COL_tdst_Report& r : Reports(world)) {
        if (n >= capacity) break;
        // A plain test of all the bits, without the special-bit rule. A mask of 0 takes every
        // report, and an object that touches twice is listed twice.
        if (r.pst_B != o || (r.ul_Flags & mask) != mask) continue;
        if (any || MATH_fDotProduct(&r.st_Normal, direction) > 0.0f) out[n++] = r.pst_A;
    }
    return n;
}

OBJ_tdst_GameObject* COL_FindNearestReportObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world,
                                                 const MATH_tdst_Vector* direction, float limit, int32_t* out_index) {
    return FindByDirection(o, world, direction, limit, out_index, kNearestExcluded);
}

OBJ_tdst_GameObject* COL_FindReportAgainstDirection(OBJ_tdst_GameObject* o, WOR_tdst_World* world,
                                                    const MATH_tdst_Vector* direction, float limit,
                                                    int32_t* out_index) {
    return FindByDirection(o, world, direction, limit, out_index, kAgainstExcluded);
}

// A report matching mask1 wins at once, while mask2 is a fallback whose last match is kept. If
// reports 0 and 2 match mask2 and report 4 matches mask1, the answer comes from 4; without it,
// from 2.
OBJ_tdst_GameObject* COL_FindCollidingObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask1,
                                             uint32_t mask2) {
    uint32_t excluded = COL_C_Report_Discarded | COL_C_Report_Touching;
    // Superseded and ignored reports are let in together, and only when mask1 asks for ignored
    // ones.
    if (!(mask1 & COL_C_Report_Ignored)) excluded |= COL_C_Report_Superseded | COL_C_Report_Ignored;
    OBJ_tdst_GameObject* last = nullptr;
    for (const COL_tdst_Report& r : Reports(world)) {
        if ((r.ul_Flags & excluded) || !Involves(r, o)) continue;
        if ((r.ul_Flags & mask1) == mask1) return Other(r, o);
        if ((r.ul_Flags & mask2) == mask2) last = Other(r, o);
    }
    return last;
}

int32_t COL_FindReportByMaterialFlags(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask,
                                      uint32_t material_mask) {
    std::span<COL_tdst_Report> all = Reports(world);
    for (size_t i = 0; i < all.size(); ++i) {
        const COL_tdst_Report& r = all[i];
        // One common material bit is enough, so a material mask of 0 finds nothing.
        if (Involves(r, o) && COL_b_AllOf(r.ul_Flags, mask) && r.pst_Material &&
            (r.pst_Material->ul_Flags & material_mask))
            return static_cast<int32_t>(static_cast<uint32_t>(i) | 0x80000000u);
    }
    return -1;
}

int32_t COL_FindReportByMaterialId(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask, uint32_t id) {
    std::span<COL_tdst_Report> all = Reports(world);
    for (size_t i = 0; i < all.size(); ++i) {
        const COL_tdst_Report& r = all[i];
        // uw_Id holds only the low 16 bits of an id, so a larger id never matches.
        if (Involves(r, o) && COL_b_AllOf(r.ul_Flags, mask) && r.pst_Material && r.pst_Material->uw_Id == id)
            return static_cast<int32_t>(static_cast<uint32_t>(i) | 0x80000000u);
    }
    return -1;
}

void COL_GetReportPointByMaterial(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t material_mask,
                                  MATH_tdst_Vector* out, int32_t* out_index) {
    std::span<COL_tdst_Report> all = Reports(world);
    for (size_t i = 0; i < all.size(); ++i) {
        const COL_tdst_Report& r = all[i];
        // No report mask is taken here: only the reserved bits exclude a report, and the first
        // with a fitting material is used.
        if (!Involves(r, o) || (r.ul_Flags & COL_C_Report_Reserved) || !r.pst_Material ||
            !(r.pst_Material->ul_Flags & material_mask))
            continue;
        *out = r.st_Point;
        if (out_index) *out_index = static_cast<int32_t>(static_cast<uint32_t>(i) | 0x80000000u);
        return;
    }
    *out = {0.0f, 0.0f, 0.0f};
    if (out_index) *out_index = -1;
}

uint32_t COL_GetReportMaterialFlags(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask) {
    const COL_tdst_GameMaterial* m = MaterialOf(o, world, mask);
    // 0 also stands for no material, so it can't be told from a material without flags.
    return m ? m->ul_Flags : 0;
}
float COL_GetReportMaterialFloatA(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask) {
    const COL_tdst_GameMaterial* m = MaterialOf(o, world, mask);
    return m ? m->f_ValueA : 0.0f;
}
float COL_GetReportMaterialFloatB(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask) {
    const COL_tdst_GameMaterial* m = MaterialOf(o, world, mask);
    return m ? m->f_ValueB : 0.0f;
}
uint32_t COL_GetContactMaterial(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask) {
    const COL_tdst_GameMaterial* m = MaterialOf(o, world, mask);
    return m ? m->uc_ContactType : 0;
}
int32_t COL_GetReportMaterialId(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask) {
    const COL_tdst_GameMaterial* m = MaterialOf(o, world, mask);
    // -1 keeps a missing material apart from a real id of 0.
    return m ? m->uw_Id : -1;
}
uint32_t COL_GetReportMaterialExtra(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask) {
    const COL_tdst_GameMaterial* m = MaterialOf(o, world, mask);
    return m ? m->uc_Extra : 0;
}
