/*
 * Finds contacts between A's sphere zones and B's cobs by carrying each sphere into B's axes and
 * testing it against every enabled shape or triangle there. All state travels in the shared
 * context: the pair loop sets zone and cob, the sphere preparation derives centres, radius and
 * path from them, and the cob step picks a shape test or walks the triangles. Order matters: B's
 * inverse matrix must exist before the sphere is prepared, and the sphere before a cob is tested.
 * Triangles pass cheap rejections first, then the exact sphere test.
 */
#include "Libraries/ENGine/Sources/COLlision/COLnarrow.h"

#include <cmath>

#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "PCShell/PCtimer.h"

namespace {

// Components below this are snapped to zero, so a nearly null normal is caught by the exact null
// test that follows.
constexpr float kTiny = 0.00001f;
// B counts as upright when its matrix's Kz lies within this of 1.
constexpr float kUprightTolerance = 0.001f;
// The player's zones below this radius slide off edges horizontally.
constexpr float kSmallZone = 0.4f;
// Material bit: such faces are met only by zones that carry COL_C_Zone_MeetsFlagged.
constexpr uint32_t kMaterialZoneOnly = 0x200000;
// Cob bit: its faces are tested whichever way A moves through them.
constexpr uint8_t kCobNoCulling = 0x04;
const MATH_tdst_Vector kUp = {0.0f, 0.0f, 1.0f};

bool HasScale(const MATH_tdst_Matrix* m) { return (m->ul_Type & MATH_Ci_TypeScale) != 0; }

void ZeroTiny(MATH_tdst_Vector* v) {
    if (std::fabs(v->x) < kTiny) v->x = 0.0f;
    if (std::fabs(v->y) < kTiny) v->y = 0.0f;
    if (std::fabs(v->z) < kTiny) v->z = 0.0f;
}

// Null covers both an object without dynamics and one whose dynamics are inactive, so callers need
// one test for both.
DYN_tdst_Dynamics* ActiveDynamics(const OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* d = OBJ_GetDynamics(o);
    return d && (d->ul_DynFlags & DYN_C_Flag_Active) ? d : nullptr;
}

// Builds and writes one contact found against a shape cob.
int ReportShapeContact(COL_tdst_Context* ctx, const MATH_tdst_Vector* point, const MATH_tdst_Vector* normal,
                       uint32_t flags) {
    MATH_tdst_Vector wp, wn, push;
    // The flags go in by pointer so that COL_BuildContact can change them before they are
    // reported. A shape cob has no face, hence -1 for both indices and a null face normal.
    if (COL_BuildContact(point, normal, &wp, &wn, &push, &flags, -1, ctx, nullptr))
        COL_AddReport(&wp, &wn, &push, 0, flags, -1, -1, ctx);
    // 1 means the shapes touch, even when COL_BuildContact refused the contact and nothing was
    // reported.
    return 1;
}

const void* ShapeOf(const COL_tdst_Cob* cob) {
    const auto* s = static_cast<const COL_tdst_CobShape*>(cob->p_Data);
    return s ? s->p_Shape : nullptr;
}

// The zone reaches B's axes through no-scale transforms, so shape cobs are multiplied by B's scale
// here to be in the same units.
MATH_tdst_Vector ScaleOf(const MATH_tdst_Matrix* m) { return {m->Sx, m->Sy, m->Sz}; }

void ScalePoint(MATH_tdst_Vector* p, const MATH_tdst_Vector& s) {
    p->x *= s.x;
    p->y *= s.y;
    p->z *= s.z;
}


}  // namespace

// Returns 1 to ignore. Either rule is enough: a flagged material met by a zone without
// MeetsFlagged, or a flagged cob met by a zone that ignores such cobs. With no zone in the context
// the zone flags count as 0, so a flagged material is ignored.
int COL_IsFaceIgnored(const COL_tdst_GameMaterial* material, const COL_tdst_Context* ctx) {
    const uint8_t zone = ctx->pst_Zone ? ctx->pst_Zone->uc_Flags : 0;
    if (material && (material->ul_Flags & kMaterialZoneOnly) && !(zone & COL_C_Zone_MeetsFlagged)) return 1;
    return (zone & COL_C_Zone_IgnoresFlaggedCobs) && ctx->pst_Cob &&
                   (ctx->pst_Cob->uc_Flags & COL_C_CobFlag_IgnoredByFlaggedZones)
               ? 1
               : 0;
}

// Returns 1 on every path, including when there is nothing to test, so the result says nothing
// about contact. Contacts are found in the reports.
int COL_CollideZonesWithCobs(COL_tdst_Context* ctx) {
    const COL_tdst_CollisionData* col_b = OBJ_pst_GetCollision(ctx->pst_B);
    COL_tdst_ZoneSet* set = COL_pst_ZoneSet(ctx->pst_A);
    if (!col_b || !col_b->pst_CobSet || !set || !set->dpst_Slot) return 1;
    ctx->pst_ZoneSet = set;
    ctx->dpst_Zones = set->dpst_Slot;
    ctx->pst_CobSet = col_b->pst_CobSet;
    const COL_tdst_CobSet* cobs = col_b->pst_CobSet;
    bool inverted = false;
    for (uint32_t i = 0; i < set->uc_NbZones; ++i) {
        COL_tdst_Zone* z = set->dpst_Slot[i].pst_Zone;
        if (!z || !(z->uc_Flags & COL_C_Zone_Collides) || !COL_IsZoneActive(set, static_cast<uint8_t>(i))) continue;
        // B's matrix is the same for every zone of the pair, so it is inverted once, and only when
        // a zone really needs it.
        if (!inverted) {
            MATH_InvertMatrix(&ctx->st_InvMatrixB, ctx->pst_MatrixB);
            inverted = true;
        }
        ctx->pst_Zone = z;
        COL_PrepareZoneSphere(ctx);
        // COL_PrepareZoneSphere returns early for these zones and leaves the previous zone's
        // sphere in the context, so they must not go on to the cobs.
        if (z->uc_Shape != COL_C_Shape_Sphere || !z->p_Shape) continue;
        // Bit k of the mask enables cob k, so only the first eight cobs are looked at.
        for (uint32_t k = 0; cobs->dpst_Cob && k < cobs->uc_NbCobs && k < 8; ++k) {
            if (!(cobs->uc_EnableMask & (1u << k)) || !cobs->dpst_Cob[k]) continue;
            ctx->pst_Cob = cobs->dpst_Cob[k];
            COL_CollideZoneWithCob(ctx);
        }
    }
    return 1;
}

// Takes the zone's centre from A's present and previous matrices to the world, then into B's axes,
// and derives the move, its direction and a sphere around the whole path.
void COL_PrepareZoneSphere(COL_tdst_Context* ctx) {
    const COL_tdst_Zone* z = ctx->pst_Zone;
    if (!z || z->uc_Shape != COL_C_Shape_Sphere || !z->p_Shape) return;
    const auto* s = static_cast<const COL_tdst_Sphere*>(z->p_Shape);
    const MATH_tdst_Matrix* m = ctx->pst_Matrix;
    const bool keep = z->uc_Flags & COL_C_Zone_KeepSize;
    const bool scaled = HasScale(m);
    MATH_tdst_Vector now, prev;
    // A KeepSize zone ignores A's scale for both the offset of its centre and its radius.
    if (keep) {
        MATH_TransformVertexNoScale(&now, m, &s->st_Centre);
        MATH_TransformVertexNoScale(&prev, ctx->pst_PrevMatrix, &s->st_Centre);
        ctx->f_ZoneRadius = s->f_Radius;
    } else {
        MATH_TransformVertex(&now, m, &s->st_Centre);
        MATH_TransformVertex(&prev, ctx->pst_PrevMatrix, &s->st_Centre);
        // A sphere can't stretch unevenly, so the largest axis scale is used: radius 0.5 under
        // scale (1, 1, 2) becomes 1.
        ctx->f_ZoneRadius = scaled ? s->f_Radius * MATH_fGetMaxScale(m) : s->f_Radius;
    }
    // Both centres go through the same inverse, so the move holds A's motion only and not B's.
    MATH_TransformVertexNoScale(&ctx->st_ZoneNow, &ctx->st_InvMatrixB, &now);
    MATH_TransformVertexNoScale(&ctx->st_ZonePrev, &ctx->st_InvMatrixB, &prev);
    MATH_SubVector(&ctx->st_Move, &ctx->st_ZoneNow, &ctx->st_ZonePrev);
    // A zone that stood still has no direction. It gets a zero vector instead of a division by a
    // zero length.
    if (MATH_IsNullVector(&ctx->st_Move))
        ctx->st_MoveDir = {0.0f, 0.0f, 0.0f};
    else
        MATH_NormalizeVector(&ctx->st_MoveDir, &ctx->st_Move);
    // The sphere around the path sits halfway and reaches both ends. Unscaled, with radius 1 and a
    // move from x = 0 to x = 4, the middle is 2 and the radius 2 + 1 = 3, covering -1 to 5.
    MATH_AddScaleVector(&ctx->st_MoveMiddle, &ctx->st_ZonePrev, &ctx->st_Move, 0.5f);
    ctx->f_MoveRadius = MATH_fDistance(&ctx->st_ZonePrev, &ctx->st_MoveMiddle) + s->f_Radius;
    if (scaled) ctx->f_MoveRadius *= MATH_fGetMaxScale(m);
}

// Works out A's speed in B's axes and the up direction, then hands shape cobs to their own tests
// and walks the triangles itself. Returns 0 on every path.
int COL_CollideZoneWithCob(COL_tdst_Context* ctx) {
    const COL_tdst_Zone* z = ctx->pst_Zone;
    COL_tdst_Cob* cob = ctx->pst_Cob;
    if ((z->uc_Flags & COL_C_Zone_IgnoresFlaggedCobs) && (cob->uc_Flags & COL_C_CobFlag_IgnoredByFlaggedZones)) return 0;
    OBJ_tdst_GameObject* a = ctx->pst_A;
    DYN_tdst_Dynamics* dyna = ActiveDynamics(a);
    bool forced = false;
    // The context is shared between calls, so an object without active dynamics must not inherit
    // the last speed.
    ctx->st_DynTerm = {0.0f, 0.0f, 0.0f};
    if (dyna) {
        MATH_tdst_Vector speed;
        DYN_GetSpeed(dyna, &speed);
        if ((dyna->ul_DynFlags & DYN_C_Flag_Forces) && dyna->pst_Forces &&
            !MATH_IsNullVector(&dyna->pst_Forces->st_Gravity)) {
            const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(a);
            // An attached A under gravity has its matrix rebuilt from the link and its father's
            // matrix. Its own speed is dropped and the swept test is forced.
            if (link && link->pst_Father) {
                MATH_MulMatrixMatrix(ctx->pst_Matrix, &link->st_LocalMatrix, &link->pst_Father->pst_Matrices[0]);
                speed = {0.0f, 0.0f, 0.0f};
                forced = true;
            }
            if (dyna->ul_DynFlags & DYN_C_Flag_NoGravity) {
                ctx->pst_Up = &kUp;
            } else {
                // Up is the opposite of gravity: gravity (0, 0, -9.81) gives up (0, 0, 1).
                MATH_NormalizeVector(&ctx->st_UpOverride, &dyna->pst_Forces->st_Gravity);
                MATH_NegVector(&ctx->st_UpOverride, &ctx->st_UpOverride);
                ctx->pst_Up = &ctx->st_UpOverride;
            }
        }
        MATH_TransformVectorNoScale(&ctx->st_DynTerm, &ctx->st_InvMatrixB, &speed);
    }
    ZeroTiny(&ctx->st_DynTerm);

    switch (cob->uc_Kind) {
    case COL_C_Cob_Box: COL_BoxCobContact(ctx); return 0;
    case COL_C_Cob_Sphere: COL_SphereCobContact(ctx); return 0;
    case COL_C_Cob_Cylinder: COL_CylinderCobContact(ctx); return 0;
    case COL_C_Cob_Triangles: break;
    default: return 0;
    }

    COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    if (!g || !g->dst_Point || !g->dst_FaceNormal || !g->dst_Element) return 0;
    if ((cob->uc_Flags & kCobNoCulling) && ctx->pst_ZoneSet) ctx->pst_ZoneSet->uw_State &= ~COL_C_State_Resting;
    // Reports from this index on belong to the present triangle cob or to later ones.
    ctx->ul_CobFirstReport = ctx->ul_NbReports;

    // A sphere that travels more than its radius in a frame could pass through a face unseen, so
    // it gets the swept test. Speed 20 over a frame time of 0.02 is 0.4, which exceeds a radius of
    // 0.3. The matrix distance catches moves that the speed doesn't show.
    bool swept = forced;
    if (!swept && dyna) {
        float dt = TIM_gf_FrameTime;
        // With a time factor of 0.5, a frame time of 0.01 counts as 0.02 for these objects.
        if (dyna->ul_DynFlags & DYN_C_Flag_UnscaledTime) dt /= TIM_gf_TimeFactor;
        const MATH_tdst_Vector* prev = &ctx->pst_PrevMatrix->T;
        swept = MATH_fNormVector(&ctx->st_DynTerm) * dt > ctx->f_ZoneRadius ||
                MATH_fDistance(&ctx->pst_Matrix->T, prev) > ctx->f_ZoneRadius;
    }
    // The box must enclose the whole path for a swept test, but only the present sphere otherwise.
    const MATH_tdst_Vector centre = swept ? ctx->st_MoveMiddle : ctx->st_ZoneNow;
    const float radius = swept ? ctx->f_MoveRadius : ctx->f_ZoneRadius;
    const MATH_tdst_Vector lo = {centre.x - radius, centre.y - radius, centre.z - radius};
    const MATH_tdst_Vector hi = {centre.x + radius, centre.y + radius, centre.z + radius};

    // Geometry with rest points takes this full walk even when it has cells.
    if (g->dst_RestPoint || !g->pst_Cells) {
        // Face normals form one flat array across the elements, so this counter must also advance
        // over skipped elements. After an element of 10 triangles, triangle 2 of the next one uses
        // normal 12.
        uint32_t face = 0;
        for (uint32_t e = 0; e < g->l_NbElements; ++e) {
            COL_tdst_CobElement* el = &g->dst_Element[e];
            const COL_tdst_GameMaterial* m = COL_GetElementMaterial(cob, el);
            const bool skip = (m && (m->ul_Flags & kMaterialZoneOnly) && !(z->uc_Flags & COL_C_Zone_MeetsFlagged)) ||
                              ((z->uc_Flags & COL_C_Zone_IgnoresFlaggedCobs) &&
                               (cob->uc_Flags & COL_C_CobFlag_IgnoredByFlaggedZones));
            if (skip || !el->dst_Triangle) {
                face += el->uw_NbTriangles;
                continue;
            }
            ctx->pst_Element = el;
            for (uint32_t t = 0; t < el->uw_NbTriangles && face < g->l_NbFaces; ++t, ++face) {
                ctx->pst_Triangle = &el->dst_Triangle[t];
                COL_CollideZoneWithFace(ctx, &el->dst_Triangle[t], &g->dst_FaceNormal[face], static_cast<int32_t>(e),
                                        static_cast<int32_t>(t), &lo, &hi, swept);
            }
        }
        return 0;
    }

    const COL_tdst_CellSet* cells = g->pst_Cells;
    for (int32_t c = 0; cells->dst_Cell && c < cells->l_NbCells; ++c) {
        const COL_tdst_Cell& cell = cells->dst_Cell[c];
        // Cells are chosen by the sphere around the path even when the test isn't swept. The
        // tighter box then rejects faces one by one.
        if (!INT_SphereAABBoxOverlap(&ctx->st_MoveMiddle, ctx->f_MoveRadius, &cell.st_Min, &cell.st_Max)) continue;
        for (int32_t l = 0; cell.dst_List && l < cell.l_NbLists; ++l) {
            const COL_tdst_CellList& list = cell.dst_List[l];
            if (list.uw_Element >= g->l_NbElements) continue;
            COL_tdst_CobElement* el = &g->dst_Element[list.uw_Element];
            if (COL_IsFaceIgnored(COL_GetElementMaterial(cob, el), ctx) || !el->dst_Triangle) continue;
            ctx->pst_Element = el;
            // Lists number triangles within their element, so the triangles of all earlier
            // elements are added to reach the flat normal array.
            uint32_t first = 0;
            for (uint32_t e = 0; e < list.uw_Element; ++e) first += g->dst_Element[e].uw_NbTriangles;
            for (uint32_t k = 0; list.puw_Triangle && k < list.uw_NbTriangles; ++k) {
                const uint16_t t = list.puw_Triangle[k];
                if (t >= el->uw_NbTriangles || first + t >= g->l_NbFaces) continue;
                ctx->pst_Triangle = &el->dst_Triangle[t];
                COL_CollideZoneWithFace(ctx, &el->dst_Triangle[t], &g->dst_FaceNormal[first + t], list.uw_Element, t,
                                        &lo, &hi, swept);
            }
        }
    }
    return 0;
}

void COL_CollideZoneWithFace(COL_tdst_Context* ctx, COL_tdst_CobTriangle* triangle, MATH_tdst_Vector* normal,
                             int32_t element, int32_t index, const MATH_tdst_Vector* box_min,
                             const MATH_tdst_Vector* box_max, int swept) {
    // The normal lies in the cob's geometry, so the snapped components stay there for later calls.
    ZeroTiny(normal);
    if (MATH_IsNullVector(normal)) return;
    const MATH_tdst_Vector& n = *normal;
    OBJ_tdst_GameObject* a = ctx->pst_A;
    if (ActiveDynamics(a) && !(ctx->pst_Cob->uc_Flags & kCobNoCulling)) {
        // A child in a hierarchy is judged by its speed, other objects by their actual
        // displacement, unless b_FromFirst is set.
        const bool child = (a->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && !ctx->b_FromFirst;
        const MATH_tdst_Vector& v = child ? ctx->st_DynTerm : ctx->st_Move;
        // x and y of B's axes are horizontal only while B stands upright, so the wall rule below
        // applies only then.
        const bool upright = std::fabs(ctx->pst_MatrixB->Kz - 1.0f) < kUprightTolerance;
        const bool wall = upright && std::fabs(MATH_fDotProduct(ctx->pst_Up, &n)) < ctx->f_SlopeLimit;
        // Moving along the normal means leaving the face, so it is dropped. A wall is dropped only
        // if the horizontal move leaves it too: with normal (0.99, 0, 0.14) and move (-0.1, 0, 1)
        // the full product is about 0.04, but the horizontal part is -0.099, so the wall is kept.
        if (MATH_fDotProduct(&v, &n) > 0.0f && (!wall || v.x * n.x + v.y * n.y > 0.0f)) return;
    }
    const COL_tdst_CobGeometry* g = COL_pst_Geometry(ctx->pst_Cob);
    const uint16_t* p = triangle->auw_Point;
    // COL_SphereFaceContact reads these points without a check of its own, so bad indices must
    // stop here.
    if (p[0] >= g->l_NbPoints || p[1] >= g->l_NbPoints || p[2] >= g->l_NbPoints) return;
    const MATH_tdst_Vector& v0 = g->dst_Point[p[0]];
    const MATH_tdst_Vector& v1 = g->dst_Point[p[1]];
    const MATH_tdst_Vector& v2 = g->dst_Point[p[2]];
    if (MATH_fMax3(v0.x, v1.x, v2.x) < box_min->x || MATH_fMin3(v0.x, v1.x, v2.x) > box_max->x) return;
    if (MATH_fMax3(v0.y, v1.y, v2.y) < box_min->y || MATH_fMin3(v0.y, v1.y, v2.y) > box_max->y) return;
    if (MATH_fMax3(v0.z, v1.z, v2.z) < box_min->z || MATH_fMin3(v0.z, v1.z, v2.z) > box_max->z) return;
    // The order of the two indices changes here: this function takes element then triangle, the
    // callee triangle then element.
    COL_SphereFaceContact(ctx, triangle, normal, index, element, swept);
}

// Tries the swept sphere first when asked, then the plain overlap, and picks the contact normal by
// what was touched. Returns 1 for a touch even when COL_BuildContact refuses it.
int COL_SphereFaceContact(COL_tdst_Context* ctx, const COL_tdst_CobTriangle* triangle, const MATH_tdst_Vector* normal,
                          int32_t index, int32_t element, int swept) {
    const COL_tdst_CobGeometry* g = COL_pst_Geometry(ctx->pst_Cob);
    const MATH_tdst_Vector& v0 = g->dst_Point[triangle->auw_Point[0]];
    const MATH_tdst_Vector& v1 = g->dst_Point[triangle->auw_Point[1]];
    const MATH_tdst_Vector& v2 = g->dst_Point[triangle->auw_Point[2]];
    const MATH_tdst_Vector& n = *normal;
    const MATH_tdst_Vector& c = ctx->st_ZoneNow;
    const float r = ctx->f_ZoneRadius;
    const MATH_tdst_Vector& d = ctx->st_MoveDir;
    MATH_tdst_Vector point = {0.0f, 0.0f, 0.0f}, out_n = n;
    uint32_t flags = 0;
    auto edge_only = [](uint32_t f) { return (f & COL_C_Report_Edges) && !(f & COL_C_Report_Face); };
    // Points from the touched point to the sphere's centre. When the two coincide there is no
    // direction, so the face normal serves.
    auto away_from_point = [&](MATH_tdst_Vector* out) {
        MATH_SubVector(out, &c, &point);
        if (MATH_IsNullVector(out)) *out = n;
    };

    bool found = false;
    if (swept) {
        uint32_t sf = 0;
        MATH_tdst_Vector sp;
        if (INT_SweptSphereTriangle(&ctx->st_MoveMiddle, ctx->f_MoveRadius, &c, r, &d, &v0, &v1, &v2, &n, &sp, &sf)) {
            uint32_t tf = 0;
            MATH_tdst_Vector tp;
            // The path touches the face. If the sphere also overlaps it at its present place, that
            // point is preferred to the swept one.
            if (INT_SphereTriangleContact(&c, r, &v0, &v1, &v2, &n, &tp, &tf)) {
                point = tp;
                flags = tf | COL_C_Report_Overlap;
            } else {
                point = sp;
                flags = sf | COL_C_Report_Swept;
            }
            // An edge hit while moving off the face counts only if the centre is on the front side
            // of the touched point.
            if (edge_only(flags) && MATH_fDotProduct(&d, &n) > 0.0f) {
                away_from_point(&out_n);
                if (MATH_fDotProduct(&out_n, &n) <= 0.0f) return 0;
                MATH_NormalizeInPlace(&out_n);
            }
            found = true;
        }
    }
    if (!found) {
        uint32_t tf = 0;
        if (!INT_SphereTriangleContact(&c, r, &v0, &v1, &v2, &n, &point, &tf)) return 0;
        flags = tf | COL_C_Report_Overlap;
        // The height of the normal is removed: (0.6, 0, 0.8) becomes (1, 0, 0). A level face
        // leaves nothing to push along, so it gives no contact.
        if ((flags & COL_C_Report_Edges) && ctx->pst_A == AI_gpst_MainActors[0] && r < kSmallZone) {
            out_n = {n.x, n.y, 0.0f};
            if (MATH_IsNullVector(&out_n)) return 0;
            MATH_NormalizeInPlace(&out_n);
        } else if (edge_only(flags) && !(swept && MATH_fDotProduct(&d, &n) <= 0.0f)) {
            away_from_point(&out_n);
            MATH_tdst_Vector before;
            MATH_SubVector(&before, &ctx->st_ZonePrev, &point);
            // The previous centre must have been in front of the face at that point, or the sphere
            // came from behind and the edge is ignored.
            if (MATH_fDotProduct(&before, &n) <= 0.0f) return 0;
            MATH_NormalizeInPlace(&out_n);
        }
    }
    MATH_tdst_Vector wp, wn, push;
    // Both normals are passed, since the contact normal may differ from the face normal by now.
    if (COL_BuildContact(&point, &out_n, &wp, &wn, &push, &flags, index, ctx, normal))
        COL_AddReport(&wp, &wn, &push, 0, flags, index, element, ctx);
    return 1;
}

int COL_SphereCobContact(COL_tdst_Context* ctx) {
    const auto* s = static_cast<const COL_tdst_Sphere*>(ShapeOf(ctx->pst_Cob));
    if (!s) return 0;
    // Clears what an earlier triangle cob left in the shared context. A null element also makes
    // COL_GetElementMaterial use the cob's own material.
    ctx->pst_Element = nullptr;
    ctx->pst_Triangle = nullptr;
    MATH_tdst_Vector centre = s->st_Centre;
    float radius = s->f_Radius;
    if (HasScale(ctx->pst_MatrixB)) {
        ScalePoint(&centre, ScaleOf(ctx->pst_MatrixB));
        radius *= MATH_fGetMaxScale(ctx->pst_MatrixB);
    }
    MATH_tdst_Vector normal = {0.0f, 0.0f, 0.0f}, point;
    if (!INT_SphereSphereContact(&ctx->st_ZoneNow, ctx->f_ZoneRadius, &centre, radius, &normal, &point)) return 0;
    return ReportShapeContact(ctx, &point, &normal, COL_C_Report_SphereCob | COL_C_Report_Overlap);
}

int COL_BoxCobContact(COL_tdst_Context* ctx) {
    const auto* b = static_cast<const COL_tdst_Box*>(ShapeOf(ctx->pst_Cob));
    if (!b) return 0;
    ctx->pst_Element = nullptr;
    ctx->pst_Triangle = nullptr;
    MATH_tdst_Vector lo = b->st_Min, hi = b->st_Max;
    if (HasScale(ctx->pst_MatrixB)) {
        const MATH_tdst_Vector s = ScaleOf(ctx->pst_MatrixB);
        ScalePoint(&lo, s);
        ScalePoint(&hi, s);
    }
    MATH_tdst_Vector normal = {0.0f, 0.0f, 0.0f}, point = {0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    // The flags come from the test itself, which also gets the previous centre and the direction
    // of the move.
    if (!INT_MovingSphereAABBox(&ctx->st_ZoneNow, ctx->f_ZoneRadius, &lo, &hi, &ctx->st_ZonePrev, &ctx->st_MoveDir,
                                &normal, &point, &flags))
        return 0;
    return ReportShapeContact(ctx, &point, &normal, flags);
}

int COL_CylinderCobContact(COL_tdst_Context* ctx) {
    const auto* cy = static_cast<const COL_tdst_Cylinder*>(ShapeOf(ctx->pst_Cob));
    if (!cy) return 0;
    ctx->pst_Element = nullptr;
    ctx->pst_Triangle = nullptr;
    MATH_tdst_Vector centre = cy->st_Centre;
    // f_Height is used as the half height, measured from the centre along B's z axis.
    float radius = cy->f_Radius, half = cy->f_Height;
    if (HasScale(ctx->pst_MatrixB)) {
        const MATH_tdst_Vector s = ScaleOf(ctx->pst_MatrixB);
        ScalePoint(&centre, s);
        // The round section takes the larger of the two horizontal scales: scale (2, 3, 4)
        // multiplies the radius by 3 and the half height by 4.
        half *= s.z;
        radius *= std::fmax(s.x, s.y);
    }
    MATH_tdst_Vector normal = {0.0f, 0.0f, 0.0f}, point = {0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    if (!INT_MovingSphereCylinder(&ctx->st_ZoneNow, ctx->f_ZoneRadius, &centre, radius, half, &ctx->st_ZonePrev,
                                  &ctx->st_MoveDir, &normal, &point, &flags))
        return 0;
    return ReportShapeContact(ctx, &point, &normal, flags);
}
