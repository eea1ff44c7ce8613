/*
 * Turns the world's contact reports into speed changes of dynamic bodies. COL_ResolveContacts
 * sorts the reports before any speed is changed, then walks them from the given index and sends
 * each one that counts to the pair impulse, to the one-body response, or to both. These work on
 * speeds, and StoreSpeed writes the result back as momentum. Each response starts from the speed
 * the body has at that moment, so the order of the reports affects the result.
 */
#include "Libraries/ENGine/Sources/COLlision/COLcontact.h"

#include <cmath>
#include <utility>

#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNrigid.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// Two reports of one pair are duplicates only when these bits match, so a pair met both as wall
// and as ground is resolved once for each.
constexpr uint32_t kClassBits = COL_C_Report_Wall | COL_C_Report_Ceiling | COL_C_Report_Ground;
constexpr uint32_t kNotResolved = COL_C_Report_Discarded | COL_C_Report_ZonePass | COL_C_Report_Touching |
                                  COL_C_Report_Ignored | COL_C_Report_Superseded | 0x800;
// Discarded is absent here, so a discarded later report still makes an earlier one of the same
// pair and class give way.
constexpr uint32_t kNotLater = COL_C_Report_ZonePass | COL_C_Report_Touching | COL_C_Report_Ignored |
                               COL_C_Report_Superseded | 0x800;
// Touching is absent here: such reports take part in the sorting although they are not resolved.
constexpr uint32_t kNotSorted =
    COL_C_Report_Discarded | COL_C_Report_ZonePass | COL_C_Report_Ignored | COL_C_Report_Superseded;
constexpr float kStill = 0.0000001f;
constexpr float kSmallestBounce = 0.01f;
constexpr float kSortMargin = 0.001f;

// A body without mass to divide by keeps its momentum.
void StoreSpeed(DYN_tdst_Dynamics* d, const MATH_tdst_Vector* speed) {
    if (d->f_InvMass == 0.0f) return;
    // Momentum is speed divided by the inverse mass: with an inverse mass of 0.5, a speed of 3 is
    // stored as 6.
    MATH_ScaleVector(&d->st_Momentum, speed, 1.0f / d->f_InvMass);
    DYN_LimitSpeed(d);
}

void SpeedOf(const DYN_tdst_Dynamics* d, MATH_tdst_Vector* out) {
    if (d) DYN_GetSpeed(d, out);
    else *out = MATH_gst_NulVector;
}

// A null vector has no direction to scale to length 1 and stays null.
void NormaliseSafe(MATH_tdst_Vector* v) {
    if (!MATH_IsNullVector(v)) MATH_NormalizeInPlace(v);
}

}  // namespace

// Picks the direction a contact pushes in. With unit vectors, s is 1 for level ground and 0 for a
// vertical wall. From f_Floor up the push is straight against gravity, so a body does not creep
// down a walkable slope; on steep surfaces it is the normal itself, and in between a blend of the
// two.
void COL_SlideDirection(const DYN_tdst_Dynamics* d, const MATH_tdst_Vector* n, const MATH_tdst_Vector* g,
                        MATH_tdst_Vector* out) {
    const float s = -MATH_fDotProduct(n, g);
    const float c = d->pst_Param ? d->pst_Param->f_Floor : 0.0f;
    if (s >= c) {
        MATH_NegVector(out, g);
        return;
    }
    // The blend band lies below f_Floor and is half as wide as the distance from f_Floor to 1.
    // With c = 0.7, f is 0.55, and s = 0.625 gives t = 0.5, an equal mix of normal and up.
    const float f = (3.0f * c - 1.0f) / 2.0f;
    if (s < f) {
        *out = *n;
        return;
    }
    float t = (c - f) != 0.0f ? (s - f) / (c - f) : 1.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    MATH_tdst_Vector up;
    MATH_NegVector(&up, g);
    MATH_ScaleVector(out, n, 1.0f - t);
    MATH_AddScaleVector(out, out, &up, t);
}

// Splits the speed into a part into the surface and a part along it, scales the second by f_Slide
// and turns the first into a bounce by f_Bounce. Without the Param flag both factors are 0, so a
// body moving into the surface stops dead.
void COL_ContactSpeed(const DYN_tdst_Dynamics* d, const MATH_tdst_Vector* n, MATH_tdst_Vector* out) {
    MATH_tdst_Vector v;
    DYN_GetSpeed(d, &v);
    MATH_tdst_Vector m = *n;
    float e = 0.0f, k = 0.0f;
    if (d->ul_DynFlags & DYN_C_Flag_Param) {
        // Straight down stands in when the body has no forces or its gravity is null.
        MATH_tdst_Vector g = {0.0f, 0.0f, -1.0f};
        if (d->pst_Forces && !MATH_IsNullVector(&d->pst_Forces->st_Gravity))
            MATH_NormalizeVector(&g, &d->pst_Forces->st_Gravity);
        COL_SlideDirection(d, n, &g, &m);
        // A body with the flag but no parameter record slides without loss and does not bounce.
        e = d->pst_Param ? d->pst_Param->f_Slide : 1.0f;
        k = d->pst_Param ? d->pst_Param->f_Bounce : 0.0f;
    }
    if (std::fabs(v.x) <= kStill && std::fabs(v.y) <= kStill && std::fabs(v.z) <= kStill) {
        *out = MATH_gst_NulVector;
        return;
    }
    const float into = MATH_fDotProduct(&v, &m);
    // The body already leaves the surface or moves along it, so its speed stays whole, without
    // slide loss.
    if (into >= 0.0f) {
        *out = v;
        return;
    }
    // For v = (3, 0, -4), m = (0, 0, 1), e = 0.5 and k = 0.25, into is -4, the sliding part
    // becomes (1.5, 0, 0), the bounce (0, 0, 1) and the result (1.5, 0, 1).
    MATH_tdst_Vector t;
    MATH_AddScaleVector(&t, &v, &m, -into);
    MATH_ScaleEqualVector(&t, e);
    MATH_tdst_Vector b;
    MATH_ScaleVector(&b, &m, k * -into);
    // Bounces of 0.01 or less are dropped, so a resting body settles instead of hopping on.
    if (MATH_fNormVector(&b) > kSmallestBounce) MATH_AddVector(&t, &t, &b);
    *out = t;
}

void COL_ContactResponse(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject*, const MATH_tdst_Vector* normal, int wall) {
    DYN_tdst_Dynamics* d = OBJ_GetDynamics(a);
    if (!d || d->f_InvMass == 0.0f) return;
    MATH_tdst_Vector n = *normal;
    if (wall) {
        // A leaning wall is treated as an upright one, so its normal has no vertical part.
        n.z = 0.0f;
        NormaliseSafe(&n);
    }
    MATH_tdst_Vector v;
    COL_ContactSpeed(d, &n, &v);
    StoreSpeed(d, &v);
}

// Computes the impulse along the normal that stops two bodies closing in at the contact point. The
// new speeds are only handed back, for the caller to store, but the angular momentum of rigid
// bodies is changed here directly. Either dynamics may be null and then counts as standing still.
void COL_ComputePairImpulse(MATH_tdst_Vector* out_a, MATH_tdst_Vector* out_b, DYN_tdst_Dynamics* da,
                            DYN_tdst_Dynamics* db, const MATH_tdst_Matrix* ma, const MATH_tdst_Matrix* mb,
                            const MATH_tdst_Vector* normal, const MATH_tdst_Vector* point, int flatten) {
    MATH_tdst_Vector va, vb;
    SpeedOf(da, &va);
    SpeedOf(db, &vb);
    MATH_tdst_Vector n = *normal;
    if (flatten) n.z = 0.0f;
    NormaliseSafe(&n);

    MATH_tdst_Vector dv;
    MATH_SubVector(&dv, &va, &vb);
    float u = MATH_fDotProduct(&dv, &n);
    DYN_tdst_Rigid* ra = da ? da->pst_Rigid : nullptr;
    DYN_tdst_Rigid* rb = db ? db->pst_Rigid : nullptr;
    MATH_tdst_Matrix wa, wb;
    MATH_tdst_Vector arm_a{}, arm_b{};
    if (ra) {
        DYN_WorldInvInertia(&wa, ra, ma);
        MATH_tdst_Vector c;
        MATH_TransformVertex(&c, ma, &ra->st_CentreOfMass);
        MATH_SubVector(&arm_a, point, &c);
        MATH_tdst_Vector w;
        MATH_CrossProduct(&w, &ra->st_AngularMomentum, &arm_a);
        u += MATH_fDotProduct(&w, &n);
    }
    if (rb) {
        DYN_WorldInvInertia(&wb, rb, mb);
        MATH_tdst_Vector c;
        MATH_TransformVertex(&c, mb, &rb->st_CentreOfMass);
        arm_b = {point->x - c.x, point->y - c.y, 0.0f};
        MATH_tdst_Vector w;
        MATH_CrossProduct(&w, &rb->st_AngularMomentum, &arm_b);
        u -= MATH_fDotProduct(&w, &n);
    }
    *out_a = va;
    *out_b = vb;
    // The outputs already hold the unchanged speeds, so bodies that are not closing in leave
    // without an impulse.
    if (u >= 0.0f) return;

    // A body without mass takes no share of the impulse.
    const float inv_a = da ? da->f_InvMass : 0.0f;
    const float inv_b = db ? db->f_InvMass : 0.0f;
    float den = 0.0f;
    // How much the contact point gives way along n by turning. When the arm is parallel to n the
    // cross product is null and turning adds nothing.
    auto angular = [&](const MATH_tdst_Matrix* w, const MATH_tdst_Vector* arm) {
        MATH_tdst_Vector rn, wrn, x;
        MATH_CrossProduct(&rn, arm, &n);
        MATH_TransformVector(&wrn, w, &rn);
        MATH_CrossProduct(&x, &wrn, arm);
        return MATH_fDotProduct(&n, &x);
    };
    if (ra) den += inv_a + angular(&wa, &arm_a);
    if (rb) den += inv_b + angular(&wb, &arm_b);
    // Without a rigid body on either side den stays 0 and the impulse is -u: with u = -2 and
    // inverse masses of 0.5, a gains 1 along n, b loses 1, and the closing speed is gone.
    const float j = den != 0.0f ? -u / den : -u;
    MATH_tdst_Vector impulse;
    MATH_ScaleVector(&impulse, &n, j);
    MATH_AddScaleVector(out_a, &va, &impulse, inv_a);
    MATH_AddScaleVector(out_b, &vb, &impulse, -inv_b);
    if (ra) {
        MATH_tdst_Vector l;
        MATH_CrossProduct(&l, &arm_a, &impulse);
        MATH_AddEqualVector(&ra->st_AngularMomentum, &l);
    }
    if (rb) {
        MATH_tdst_Vector l;
        MATH_CrossProduct(&l, &arm_b, &impulse);
        MATH_SubEqualVector(&rb->st_AngularMomentum, &l);
    }
}

void COL_PairImpulse(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, const MATH_tdst_Vector* normal,
                     const MATH_tdst_Vector* point) {
    DYN_tdst_Dynamics* da = OBJ_GetDynamics(a);
    DYN_tdst_Dynamics* db = OBJ_GetDynamics(b);
    MATH_tdst_Vector va, vb;
    COL_ComputePairImpulse(&va, &vb, da, db, &a->pst_Matrices[0], &b->pst_Matrices[0], normal, point, 1);
    // Only pushable bodies take the new speed; the other side is left to the caller.
    if (da && (da->ul_DynFlags & DYN_C_Flag_Pushable)) StoreSpeed(da, &va);
    if (db && (db->ul_DynFlags & DYN_C_Flag_Pushable)) StoreSpeed(db, &vb);
}

void COL_SortContactReports(WOR_tdst_World* world) {
    COL_tdst_Report* r = world->pst_Reports;
    const uint32_t count = world->ul_NbReports;
    for (uint32_t i = 0; i < count; ++i) {
        if (r[i].ul_Flags & kNotSorted) continue;
        DYN_tdst_Dynamics* d = r[i].pst_A ? OBJ_GetDynamics(r[i].pst_A) : nullptr;
        if (!d) continue;
        MATH_tdst_Vector v;
        DYN_GetSpeed(d, &v);
        // A rival must be lower by more than the margin, so nearly equal reports keep their order.
        // A dot of -1 here gives -1.001, which a later -1.0005 does not beat.
        float best = MATH_fDotProduct(&v, &r[i].st_Normal) - kSortMargin;
        uint32_t chosen = i;
        for (uint32_t j = i + 1; j < count; ++j) {
            if (r[j].pst_A != r[i].pst_A || (r[j].ul_Flags & kNotSorted)) continue;
            const float dot = MATH_fDotProduct(&v, &r[j].st_Normal);
            if (dot < best) {
                chosen = j;
                best = dot - kSortMargin;
            }
        }
        // Both entries belong to the same object, so a swap never changes which object a slot
        // reports on.
        if (chosen != i) std::swap(r[i], r[chosen]);
    }
}

void COL_ResolveContacts(WOR_tdst_World* world, int index) {
    if (!world || !world->pst_Reports || index < 0) return;
    COL_SortContactReports(world);
    COL_tdst_Report* r = world->pst_Reports;
    const uint32_t count = world->ul_NbReports;
    for (uint32_t i = static_cast<uint32_t>(index); i < count; ++i) {
        const COL_tdst_Report& R = r[i];
        if (R.ul_Flags & kNotResolved) continue;
        const uint32_t cls = R.ul_Flags & kClassBits;
        bool later = false;
        // Only the last report of a pair and class is resolved, whichever way round the pair is
        // stored; otherwise one contact would slow or bounce the body several times.
        for (uint32_t j = i + 1; j < count && !later; ++j) {
            const COL_tdst_Report& L = r[j];
            if (L.ul_Flags & kNotLater) continue;
            const bool same = (L.pst_A == R.pst_A && L.pst_B == R.pst_B) || (L.pst_A == R.pst_B && L.pst_B == R.pst_A);
            later = same && (L.ul_Flags & kClassBits) == cls;
        }
        if (later) continue;
        DYN_tdst_Dynamics* da = R.pst_A ? OBJ_GetDynamics(R.pst_A) : nullptr;
        if (!da) continue;
        const bool wall = (R.ul_Flags & COL_C_Report_Wall) != 0;
        DYN_tdst_Dynamics* db = R.pst_B ? OBJ_GetDynamics(R.pst_B) : nullptr;
        if (wall && db && (db->ul_DynFlags & DYN_C_Flag_Pushable)) {
            db->ul_DynFlags |= DYN_C_Flag_Active;
            COL_PairImpulse(R.pst_A, R.pst_B, &R.st_Normal, &R.st_Point);
            // When both are pushable the impulse has dealt with both. Otherwise a's speed was not
            // stored, and it still needs the one-body response below.
            if (da->ul_DynFlags & DYN_C_Flag_Pushable) {
                da->ul_DynFlags |= DYN_C_Flag_Active;
                continue;
            }
        }
        COL_ContactResponse(R.pst_A, R.pst_B, &R.st_Normal, wall);
    }
}
