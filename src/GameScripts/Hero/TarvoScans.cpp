/*
 * Collects the line events around the hero with a collision query and picks one point or direction
 * from them. Each scan has the same shape: a query fills hit list 0, a loop drops hits by kind,
 * value bits and facing, and the best of the rest by distance or angle wins. Marker objects are
 * moved to points along the way. The two searches called with the hero as argument share one
 * reference cache, while the two track functions are one scan with a switch and use a cache of
 * their own. Answers go out through a pointer, into his variables, or both.
 */
#include "GameScripts/Hero/TarvoScans.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoEdgeGrab.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"

using namespace tarvoedge;

namespace {

// The orient scan's and the grab search's cache.
const AI_tdst_KeyRef kScanRefs[] = {
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_Model, Tarvo_C_Obj_GrabModelA},
    {AI_REF_Model, Tarvo_C_Obj_GrabModelB},
};
AI_tdst_RefCache<3> g_scan{kScanRefs, {}};
// The two searches refresh the same cache but each passes its own stamp.
uint32_t g_orient_stamp = 0xFFFFFFFFu;
uint32_t g_grab_stamp = 0xFFFFFFFFu;

// The jump target scans' cache (a track function's).
const AI_tdst_KeyRef kTargetRefs[] = {
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerD9},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDA},
};
AI_tdst_RefCache<3> g_target{kTargetRefs, {}};

constexpr int32_t kColumn = 0x10;

// The grab kind of an edge value.
int32_t GrabKind(int32_t v) {
    // The first match wins, so the order of the tests ranks the bits: a value of 0x1400 gives 4,
    // because 0x400 is tested before 0x1000.
    if (v & 0x3C00C) return 2;
    if (v & 0x400) return 4;
    if (v & 0x80000) return 8;
    if (v & 0x1000) return 16;
    return 1;
}

// Nothing solid in the 1.5 below the point half a unit past the edge.
bool OpenBelow(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& p, const MATH_tdst_Vector& d) {
    // The ray starts 0.5 above the edge point and is 1.5 long, so for an edge at height 4 it
    // covers 4.5 down to 3.
    const MATH_tdst_Vector from = Add(Add(p, Scale(d, 0.5f)), V(0.0f, 0.0f, 0.5f));
    const MATH_tdst_Vector ray{0.0f, 0.0f, -1.5f};
    return AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1) == nullptr;
}

// One jump target scan; `down` chooses the second one.
void JumpTargetScan(bool down) {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me) return;
    AI_TrackRefresh(g_target);
    const MATH_tdst_Vector pos = Position(me);
    const MATH_tdst_Vector sight = Sight(me);
    const MATH_tdst_Vector axis_x = AxisX(me);
    const float scan_length = Float(Tarvo_mf_JumpScanLength);
    const float min_dist = Float(Tarvo_mf_JumpBlendMinDist);
    const float max_dist = Float(Tarvo_mf_JumpBlendMaxDist);
    MATH_tdst_Vector& target = Vec(Tarvo_mv_JumpTarget);
    // The plain scan replaces this value at the end, but the down scan may leave it, so the far
    // point there means that no drop was found.
    target = down ? FarPoint() : Sub(pos, V(0.0f, 0.0f, 100.0f));
    // The nearest distances so far: lg for edges he can grab, lo for those turned away from him.
    // Both start at 100, so an edge that far off is not taken.
    float lg = 100.0f, lo = 100.0f;
    MATH_tdst_Vector pg{0.0f, 0.0f, -100000.0f};
    const MATH_tdst_Vector corner{0.0f, 0.0f, 3.2f};
    AI_EvalFunc_COLQueryObjectBox_C(me, 0, &corner, scan_length, -6.4f);
    const bool found = HitCount(0) > 0;
    for (int32_t i = 0; i < HitCount(0); ++i) {
        const Hit h{0, i};
        const int32_t value = h.Value();
        if (h.Kind() != 1 || !(value & kGrabbable)) continue;
        MATH_tdst_Vector d = h.Direction();
        bool grabbable = true;
        // An edge whose direction runs along his sight is turned away from him. A two-sided one is
        // flipped and stays grabbable; a one-sided one can only count toward lo.
        if (Dot(d, sight) > 0.0f) {
            if (value & kTwoSided)
                d = Neg(d);
            else
                grabbable = false;
        }
        const MATH_tdst_Vector e0 = h.End(0), e1 = h.End(1);
        MATH_tdst_Vector p{};
        // The plane passes through him with his sideways axis as normal, so p is where the edge
        // crosses the line straight ahead. A null p counts as no crossing.
        AI_EvalFunc_MATHLinePlaneIntersect_C(&pos, &axis_x, &e0, &e1, &p);
        PlaceMarker(g_target.aul_Values[0], p);
        if (IsNull(p)) continue;
        // Once a grab point is accepted, points more than 1 below it are dropped: after one at
        // height 4, 2.9 is skipped and 3.0 is not. The down scan still lets edges turned away
        // through, since they mark the drop.
        if (p.z < pg.z - 1.0f && (grabbable || !down)) continue;
        const float dist = HorizontalDistance(p, pos);
        if (grabbable) {
            bool best = dist < lg;
            // The plain scan wants edges less than 0.5 above his position; an event of exactly
            // 0x1000 may be higher when it is between 0.5 and 5 away.
            if (best && !down) best = p.z - pos.z < 0.5f || (value == 0x1000 && dist > 0.5f && dist < 5.0f);
            if (best) {
                int32_t room = 0;
                Tarvo_fn_bHasRoomAt(me, &room, &p, &d, 1.5f);
                best = room != 0;
            }
            if (best && down) best = OpenBelow(me, p, d);
            if (best) {
                lg = dist;
                pg = p;
                PlaceMarker(g_target.aul_Values[1], p);
            }
        } else {
            // Down, this looks for the lip of a drop: low enough and open below. Otherwise it
            // notes the nearest edge beyond the minimum distance.
            bool best = down ? dist < lo && p.z - pos.z < 0.5f && OpenBelow(me, p, d) : min_dist < dist && dist < lo;
            if (best) {
                lo = dist;
                PlaceMarker(g_target.aul_Values[2], p);
            }
        }
    }
    const MATH_tdst_Vector ahead = Add(pos, Scale(sight, max_dist));
    if (!down) {
        target = lo > min_dist && lg < scan_length ? pg : ahead;
    } else if (found && lo < 2.0f) {
        // Written only when a lip lies within 2 of him; a grab point inside the scan length is
        // preferred to the point straight ahead.
        target = lg < scan_length ? pg : ahead;
    }
    PlaceMarker(g_target.aul_Values[0], target);
}

}  // namespace

void Tarvo_fn_vScanForNearbyAutoOrientObject(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out,
                                             const MATH_tdst_Vector* direction, float width, float range,
                                             float max_angle, int32_t mask) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_scan, g_orient_stamp);
    *out = {0.0f, 0.0f, 0.0f};
    if (!hero || !AI_gpst_CurrentInstance) return;
    if (std::fabs(Length(*direction) - 1.0f) > 0.0001f)
        AI_DiagError("Tarvo->fn_vScanForNearbyAutoOrientObject : v_ScanDirection is not normalized.");
    // Forward is negative y in his own frame, so the box runs from -range to 0.
    const MATH_tdst_Vector lo{-width, -range, -5.0f}, hi{width, 0.0f, 2.0f};
    AI_EvalFunc_COLQueryBox_C(hero, 0, &lo, &hi);
    const MATH_tdst_Vector pos = Position(hero);
    float best = kPi;
    MATH_tdst_Vector result{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < HitCount(0); ++i) {
        const Hit h{0, i};
        const int32_t value = h.Value();
        if (h.Kind() != 1 || !(value & mask)) continue;
        const MATH_tdst_Vector c = h.ClosestTo(pos);
        PlaceMarker(g_scan.aul_Values[0], c);
        if (value == kColumn) {
            const MATH_tdst_Vector e0 = h.End(0), e1 = h.End(1);
            const float top = e0.z > e1.z ? e0.z : e1.z;
            // A column must rise at least 2 above the point nearest to him: with that point at 3.5
            // and the top at 5, it is skipped.
            if (top - c.z < 2.0f) continue;
        }
        const MATH_tdst_Vector v = Sub(c, pos);
        if (Length(v) > range) continue;
        const float a = Angle(v, *direction);
        // The angle is measured with the height included, while the result is flattened. An equal
        // angle keeps the earlier hit.
        if (a < best && a < max_angle) {
            result = Normalised(Horizontal(v));
            best = a;
        }
    }
    *out = result;
}

void Tarvo_fn_vFindJumpGrabPoint(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out, float nearest, float farthest,
                                 float lowest, float highest) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_scan, g_grab_stamp);
    *out = FarPoint();
    if (!hero || !AI_gpst_CurrentInstance) return;
    const MATH_tdst_Vector lo{-0.3f, -farthest, lowest}, hi{0.3f, -nearest, highest};
    AI_EvalFunc_COLQueryBox_C(hero, 0, &lo, &hi);
    const MATH_tdst_Vector pos = Position(hero);
    const MATH_tdst_Vector facing = Sight(hero);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    float best_angle = 2.0f * kPi;
    MATH_tdst_Vector best = FarPoint();
    for (int32_t i = 0; i < HitCount(0); ++i) {
        const Hit h{0, i};
        const int32_t v = h.Value();
        if (h.Kind() != 1 || !(v & kGrabbable)) continue;
        const MATH_tdst_Vector e0 = h.End(0), e1 = h.End(1);
        MATH_tdst_Vector d = h.Direction();
        if ((v & kTwoSided) && Dot(d, facing) > 0.0f) d = Neg(d);
        const float b = Angle(facing, Neg(d));
        // The limit is 60 degrees between his facing and the way into the edge; events with a bit
        // of 0x81000 are exempt.
        if (!(v & 0x81000) && !(b < 1.047198f)) continue;
        MATH_tdst_Vector x1{}, x2{};
        // His position is carried along d into the plane of the edge, then within that plane to
        // the height of e0. Either step failing drops the hit.
        if (!LinePlane(pos, d, e0, d, &x1)) continue;
        if (!LinePlane(x1, Cross(Sub(e1, e0), d), e0, up, &x2)) continue;
        const MATH_tdst_Vector g = NearestWithMargin(x2, e0, e1, 0.5f);
        PlaceMarker(g_scan.aul_Values[0], g);
        // The point was worked out from the edge and not from the query box, so the height band is
        // applied to it again.
        if (g.z < pos.z + lowest || g.z > pos.z + highest) continue;
        const MATH_tdst_Vector to = Horizontal(Sub(g, pos));
        float s = Length(to);
        const MATH_tdst_Vector to_unit = Normalised(to);
        // Points behind him get a negative distance: 0.4 behind is -0.4 and passes only when
        // `nearest` is that low.
        if (!IsNull(to_unit) && Dot(to_unit, Horizontal(facing)) < 0.0f) s = -s;
        const float c = IsNull(to_unit) ? 1.0f : Angle(Horizontal(facing), to_unit);
        OBJ_tdst_GameObject* owner = h.Owner();
        // Edges of these two models, when at most 2.75 above him, must lie between -0.5 and 0.7:
        // one 2 up and 1.2 ahead is skipped.
        if ((ModelIs(owner, g_scan.aul_Values[1]) || ModelIs(owner, g_scan.aul_Values[2])) &&
            g.z - pos.z <= 2.75f && (s < -0.5f || s > 0.7f))
            continue;
        if (nearest <= s && s <= farthest && c < best_angle) {
            // The normal and kind change only with a better point, so after a search that finds
            // nothing they still describe an earlier one. Check the grab point first.
            Vec(Tarvo_mv_GrabNormal) = d;
            best = g;
            best_angle = c;
            Int(Tarvo_mi_GrabKind) = GrabKind(v);
        }
    }
    Vec(Tarvo_mv_GrabPoint) = best;
    *out = best;
}

int32_t Tarvo_trk_JumpTargetScan() {
    JumpTargetScan(false);
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_JumpTargetScanDown() {
    JumpTargetScan(true);
    return AI_C_CodeCompiledEnd;
}
