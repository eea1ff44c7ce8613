/*
 * Turns single hits between a zone of a moving object and a cob into classified contacts with a
 * push, and keeps the world's array of them. A hit goes through two steps that read the same
 * global context: one sorts it into ground, wall or ceiling and measures the push, the other
 * stores it and marks the weaker of two like walls. The pair, zone set, cob, element, triangle,
 * zone centres and B's inverse matrix must stand in the context beforehand. A contact may also
 * queue A for another pass.
 */
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"

#include <cmath>
#include <initializer_list>

#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

COL_tdst_Context COL_gst_Context;
uint32_t COL_gb_LastPass = 0;
float COL_gf_ScriptValue = 0.0f;

namespace {

// Depths below this are touching contacts.
constexpr float kTouchDepth = 0.001f;
// Added to the push so that the zone ends just clear of the surface instead of exactly on it.
constexpr float kPushMargin = 0.00001f;
// Edge formula: a zone whose centre lies within this of its radius touches.
constexpr float kTouchSquare = 0.0001f;
// How far B's Kz may differ from 1 while B counts as upright, a tilt of about 2.6 degrees for a
// unit axis.
constexpr float kUprightTolerance = 0.001f;
constexpr float kWallFlatten = 0.001f;
// A ground face steeper than this is checked for a point beyond its edges.
constexpr float kSteepGround = 0.95f;
// Cosines between unit normals: 0.99 is about 8 degrees, 0.95 about 18 and 0.98 about 11.
constexpr float kNeighbourFacing = 0.99f;
constexpr float kNeighbourDiffers = 0.95f;
constexpr float kSameWall = 0.98f;

const MATH_tdst_Vector kUp = {0.0f, 0.0f, 1.0f};

// The neighbour's face normal across the named edge (0x2, 0x4, 0x8), or null.
const MATH_tdst_Vector* NeighbourNormal(const COL_tdst_Context* ctx, uint32_t edge_bit) {
    const COL_tdst_CobGeometry* g = COL_pst_Geometry(ctx->pst_Cob);
    if (!g || !ctx->pst_Triangle || !g->dst_FaceNormal) return nullptr;
    // The slots follow the order of the edge bits, not of the corner numbers: 0x2 reads slot 0,
    // 0x4 slot 1 and 0x8 slot 2.
    const int slot = edge_bit == COL_C_Report_Edge01 ? 0 : edge_bit == COL_C_Report_Edge20 ? 1 : 2;
    const uint16_t n = ctx->pst_Triangle->auw_Neighbour[slot];
    if (n == COL_C_NoNeighbour || n >= g->l_NbFaces) return nullptr;
    return &g->dst_FaceNormal[n];
}

// The material of the touched face, or of the cob itself.
COL_tdst_GameMaterial* FaceMaterial(const COL_tdst_Context* ctx, uint32_t flags) {
    if (flags & (COL_C_Report_Face | COL_C_Report_Edges)) return COL_GetElementMaterial(ctx->pst_Cob, ctx->pst_Element);
    return COL_GetElementMaterial(ctx->pst_Cob, nullptr);
}

bool Ignored(const COL_tdst_Context* ctx, const COL_tdst_GameMaterial* m) {
    // One shared flag bit is enough; without a material or a zone set nothing is ignored.
    return m && ctx->pst_ZoneSet && (m->ul_Flags & ctx->pst_ZoneSet->uw_IgnoreMask);
}

void TurnIntoB(const COL_tdst_Context* ctx, MATH_tdst_Vector* out, const MATH_tdst_Vector* v) {
    MATH_TransformVectorNoScale(out, &ctx->st_InvMatrixB, v);
}

void NormaliseSafe(MATH_tdst_Vector* v) {
    if (!MATH_IsNullVector(v)) MATH_NormalizeInPlace(v);
}

}  // namespace

void COL_InitContext() {
    COL_gst_Context = COL_tdst_Context{};
    // The z of a unit world normal is the cosine of the face's tilt, so 0.5 lets faces up to 60
    // degrees count as ground.
    COL_gst_Context.f_SlopeLimit = 0.5f;
    COL_gst_Context.pst_Up = &kUp;
    COL_gb_LastPass = 0;
}

COL_tdst_ZoneSet* COL_pst_ZoneSet(const OBJ_tdst_GameObject* o) {
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    return col ? col->pst_ZoneSet : nullptr;
}

// Sets neither the context's zone set nor the inverse matrix of B, which the contact builder also
// reads. The up vector goes back to the world's, so an override has to be applied after this call.
void COL_SetCurrentPair(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    COL_tdst_Context& c = COL_gst_Context;
    c.pst_A = a;
    const COL_tdst_ZoneSet* set = COL_pst_ZoneSet(a);
    c.pst_Matrix = &a->pst_Matrices[0];
    // Without a stored previous matrix the current one stands in, and A then shows no movement.
    c.pst_PrevMatrix = set && set->pst_PreviousMatrix ? set->pst_PreviousMatrix : c.pst_Matrix;
    c.pst_B = b;
    c.pst_MatrixB = &b->pst_Matrices[0];
    c.pst_Up = &kUp;
}

uint32_t COL_IsZoneActive(const COL_tdst_ZoneSet* set, uint8_t index) {
    const uint8_t* map = set && set->pst_Definition ? set->pst_Definition->puc_ZdeToZone : nullptr;
    if (!map) return 0;
    for (uint32_t j = 0; j < COL_C_NbZde; ++j) {
        // The result is the bit itself, not 1: a slot first named by ZDE number 3 gives 8 when
        // active. Later numbers naming the same slot are not looked at.
        if (map[j] == index) return set->uw_ActiveMask & (1u << j);
    }
    return 0;
}

// Answers 0 only when the face across the touched edge looks almost the same way as v. The first
// edge bit found decides alone, and an edge without a neighbour answers 1.
int COL_FaceNormalFacing(COL_tdst_Context* ctx, const MATH_tdst_Vector* v, uint32_t flags) {
    if (!(flags & COL_C_Report_Edges)) return 1;
    for (uint32_t bit : {COL_C_Report_Edge01, COL_C_Report_Edge20, COL_C_Report_Edge12}) {
        if (!(flags & bit)) continue;
        const MATH_tdst_Vector* n = NeighbourNormal(ctx, bit);
        if (!n) return 1;
        return MATH_fDotProduct(n, v) > kNeighbourFacing ? 0 : 1;
    }
    return 1;
}

int COL_RequeueObject(COL_tdst_Context* ctx, OBJ_tdst_GameObject* o, uint16_t reason) {
    // A full queue returns before the state word is touched, whereas an object already queued
    // still gets the new reason.
    if (ctx->uc_NbRequeue >= COL_C_MaxRequeue) return 0;
    COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
    if (set) set->uw_State |= reason;
    for (uint32_t i = 0; i < ctx->uc_NbRequeue; ++i) {
        if (ctx->apst_Requeue[i] == o) return 0;
    }
    ctx->apst_Requeue[ctx->uc_NbRequeue++] = o;
    return 1;
}

// Measures in B's space but classifies by the world normal. A 0 drops the hit; a 1 may still come
// with a zero push, when the contact is discarded or merely touching.
int COL_BuildContact(const MATH_tdst_Vector* hit, const MATH_tdst_Vector* normal, MATH_tdst_Vector* out_point,
                     MATH_tdst_Vector* out_normal, MATH_tdst_Vector* out_push, uint32_t* flags, int32_t,
                     COL_tdst_Context* ctx, const MATH_tdst_Vector* world_normal) {
    const MATH_tdst_Matrix* mb = ctx->pst_MatrixB;
    const float slope = ctx->f_SlopeLimit;
    COL_tdst_ZoneSet* set = ctx->pst_ZoneSet;
    const MATH_tdst_Vector& n = *normal;
    MATH_tdst_Vector e, e0;
    MATH_SubVector(&e, &ctx->st_ZoneNow, hit);
    MATH_SubVector(&e0, &ctx->st_ZonePrev, hit);
    const float r = ctx->f_ZoneRadius;

    // An edge shared with a face that looks the same way is that face's.
    MATH_tdst_Vector v;
    if (world_normal)
        v = *world_normal;
    else
        MATH_TransformVectorNoScale(&v, mb, &n);
    // Only hits too steep for ground are dropped here; a ground hit on such an edge is kept.
    if (!COL_FaceNormalFacing(ctx, &v, *flags) && v.z < slope) return 0;

    MATH_TransformVertexNoScale(out_point, mb, hit);
    MATH_tdst_Vector w;
    MATH_TransformVectorNoScale(&w, mb, &n);
    *out_normal = w;
    *out_push = {0.0f, 0.0f, 0.0f};
    COL_tdst_GameMaterial* material = FaceMaterial(ctx, *flags);

    bool ground = false;
    MATH_tdst_Vector g = *ctx->pst_Up;
    // With a limit of 0.5, a normal z of 0.6 is ground, 0.3 a wall and -0.7 a ceiling. Cylinder
    // cobs never become ground, whatever their normal.
    if (w.z < slope || (*flags & COL_C_Report_CylinderCob)) {
        *flags |= w.z < -slope ? COL_C_Report_Ceiling : COL_C_Report_Wall;
        // Once the zone set stands on ground in this state word, a wall or ceiling is not
        // resolved: the report is written as discarded, and A is queued to meet it in another
        // pass.
        if (set && (set->uw_State & COL_C_State_Ground) && !Ignored(ctx, material)) {
            COL_RequeueObject(ctx, ctx->pst_A, COL_C_State_WallDropped);
            *flags |= COL_C_Report_Discarded | COL_C_Report_Superseded;
            return 1;
        }
    } else {
        ground = true;
        *flags |= COL_C_Report_Ground;
        // Reached only with a slope limit below zero; A is then pushed down instead of up.
        if (w.z < 0.0f) {
            MATH_NegVector(&g, &g);
            if (set) set->uw_State |= COL_C_State_NotGround;
        }
    }

    // Behind the zone's previous centre.
    if (MATH_fDotProduct(&e0, &n) <= 0.0f) {
        *flags |= COL_C_Report_Discarded | COL_C_Report_Superseded;
        return 1;
    }

    const bool wall = *flags & COL_C_Report_Wall;
    MATH_tdst_Vector push_dir;
    // Ground pushes along the up axis rather than the normal, so a slope lifts A without shifting
    // it sideways.
    if (ground) {
        TurnIntoB(ctx, &push_dir, &g);
        NormaliseSafe(&push_dir);
    } else if (std::fabs(mb->Kz - 1.0f) <= kUprightTolerance) {
        // With B upright, z means the same in B's space as in the world, so a wall can be
        // flattened here directly. A pure edge hit pushes from the edge towards the zone centre.
        push_dir = n;
        if ((*flags & COL_C_Report_Edges) && !MATH_IsNullVector(&e) && !(*flags & COL_C_Report_Face))
            MATH_NormalizeVector(&push_dir, &e);
        if (wall && std::fabs(push_dir.z) >= kWallFlatten) {
            push_dir.z = 0.0f;
            NormaliseSafe(&push_dir);
        }
    } else {
        // A tilted B has another z, so the flattening must happen in world space before the turn
        // into B's.
        MATH_tdst_Vector ww = w;
        if (wall && std::fabs(ww.z) >= kWallFlatten) {
            ww.z = 0.0f;
            NormaliseSafe(&ww);
        }
        TurnIntoB(ctx, &push_dir, &ww);
    }

    const float ne = MATH_fDotProduct(&push_dir, &e);
    const float ee = MATH_fDotProduct(&e, &e);
    bool touching = false;
    float c = 0.0f;
    // Finds the c at which the centre, moved along the unit push direction, lies exactly r from
    // the hit. With r 1 and the centre 0.6 to the side of it, ne is 0 and c is the root of 1 -
    // 0.36, so 0.8.
    auto edge_depth = [&] {
        if (std::fabs(r * r - ee) < kTouchSquare)
            touching = true;
        else
            c = std::sqrt(std::fmax(0.0f, ne * ne + r * r - ee)) - ne;
    };
    if (!(*flags & COL_C_Report_Overlap)) {
        // Without an overlap, the centre is brought back level with the hit: 0.3 behind it along
        // the push gives 0.3.
        c = -ne;
    } else if (!(*flags & (COL_C_Report_Face | COL_C_Report_ShapeCobs))) {
        edge_depth();
    } else {
        const float l = std::sqrt(ee);
        // Dividing by this cosine turns a depth along the normal into a length along the push.
        // With r 1, l 0.6 and a cosine of 0.8, a centre in front gives 0.5 and one behind gives 2.
        const float nn = MATH_fDotProduct(&push_dir, &n);
        if (MATH_fDotProduct(&e, &n) >= 0.0f) {
            c = (r - l) / nn;
        } else {
            if (!ground && (*flags & COL_C_Report_Edges) && (*flags & COL_C_Report_Face)) return 0;
            c = (l + r) / nn;
        }
        const COL_tdst_CobGeometry* geo = COL_pst_Geometry(ctx->pst_Cob);
        if (ground && (*flags & COL_C_Report_Face) && w.z < kSteepGround && geo && ctx->pst_Triangle) {
            // The sphere's deepest point is moved by the push; if it leaves the triangle, the
            // face's plane no longer holds there and the edge formula takes over.
            MATH_tdst_Vector p = ctx->st_ZoneNow;
            MATH_AddScaleVector(&p, &p, &n, -r);
            MATH_AddScaleVector(&p, &p, &push_dir, c);
            const uint16_t* t = ctx->pst_Triangle->auw_Point;
            uint8_t failing = 0;
            if (!INT_PointInTriangle(&p, &geo->dst_Point[t[0]], &geo->dst_Point[t[1]], &geo->dst_Point[t[2]], &n,
                                     &failing))
                edge_depth();
        }
    }
    // Negative depths end here too, before the ground state is set, so a mere touch never marks A
    // as grounded.
    if (touching || c < kTouchDepth) {
        *flags |= COL_C_Report_Touching;
        return 1;
    }
    MATH_tdst_Vector push;
    MATH_ScaleVector(&push, &push_dir, c + kPushMargin);

    if (ground && !Ignored(ctx, material)) {
        if (set) set->uw_State |= COL_C_State_Ground;
        uint32_t last = 0;
        // The last edge bit set wins, so 0x2 with 0x8 uses the neighbour across 0x8. A neighbour
        // turned by more than about 18 degrees queues A again.
        for (uint32_t bit : {COL_C_Report_Edge01, COL_C_Report_Edge20, COL_C_Report_Edge12})
            if (*flags & bit) last = bit;
        if (last) {
            const MATH_tdst_Vector* nb = NeighbourNormal(ctx, last);
            if (nb && MATH_fDotProduct(nb, &n) < kNeighbourDiffers)
                COL_RequeueObject(ctx, ctx->pst_A, COL_C_State_GroundEdge);
        }
    }
    MATH_TransformVectorNoScale(out_push, mb, &push);
    return 1;
}

void COL_AddReport(const MATH_tdst_Vector* point, const MATH_tdst_Vector* normal, const MATH_tdst_Vector* push,
                   uint32_t value, uint32_t flags, int32_t triangle, int32_t element, COL_tdst_Context* ctx) {
    WOR_tdst_World* world = ctx->pst_World;
    // A full array drops the contact silently.
    if (!world || !world->pst_Reports || ctx->ul_NbReports >= COL_C_NbReports) return;
    COL_tdst_Report& r = world->pst_Reports[ctx->ul_NbReports];
    r.pst_A = ctx->pst_A;
    r.pst_B = ctx->pst_B;
    r.st_Point = *point;
    r.st_Push = *push;
    r.st_Normal = *normal;
    r.ul_Flags = flags;
    r.l_Triangle = triangle;
    r.l_Element = element;
    r.ul_Value = value;
    r.pst_Material = FaceMaterial(ctx, flags);
    if (Ignored(ctx, r.pst_Material)) r.ul_Flags |= COL_C_Report_Ignored;

    // Two overlap walls of one object along the same face: the longer push wins.
    constexpr uint32_t kOverlapWall = COL_C_Report_Overlap | COL_C_Report_Wall;
    if ((r.ul_Flags & kOverlapWall) == kOverlapWall) {
        const uint32_t first = ctx->b_FromFirst ? static_cast<uint32_t>(ctx->l_FirstReport) : 0;
        // The new report is not counted yet, so the loop meets only older ones. It compares A but
        // not B, so walls of two different objects can match as well.
        for (uint32_t i = first; i < ctx->ul_NbReports; ++i) {
            COL_tdst_Report& q = world->pst_Reports[i];
            if (q.pst_A != r.pst_A || (q.ul_Flags & kOverlapWall) != kOverlapWall) continue;
            const bool same = q.pst_Material == r.pst_Material ||
                              (q.pst_Material && r.pst_Material && q.pst_Material->ul_Flags == r.pst_Material->ul_Flags);
            if (!same || MATH_fDotProduct(&q.st_Normal, &r.st_Normal) <= kSameWall) continue;
            if (MATH_fSqrNorm(&r.st_Push) < MATH_fSqrNorm(&q.st_Push))
                r.ul_Flags |= COL_C_Report_Superseded;
            else
                q.ul_Flags |= COL_C_Report_Superseded;
            // Only the first match is compared; at equal lengths the older report is superseded.
            break;
        }
    }
    world->ul_NbReports = ++ctx->ul_NbReports;
}

void COL_RemoveObjectReports(OBJ_tdst_GameObject* o, WOR_tdst_World* world) {
    if (!o || !world || !world->pst_Reports || !(o->ul_IdentityFlags & (OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_ZDM)))
        return;
    uint32_t n = world->ul_NbReports < COL_C_NbReports ? world->ul_NbReports : COL_C_NbReports;
    for (uint32_t i = 0; i < n;) {
        COL_tdst_Report& r = world->pst_Reports[i];
        // The last report fills the hole and the index stays, so that the moved one is tested too.
        if (r.pst_A == o || r.pst_B == o)
            r = world->pst_Reports[--n];
        else
            ++i;
    }
    world->ul_NbReports = n;
    // The writer appends at the context's count and copies it to the world, so a stale count would
    // bring removed entries back.
    if (COL_gst_Context.pst_World == world) COL_gst_Context.ul_NbReports = n;
}
