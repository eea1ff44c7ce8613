/*
 * Keeps a ring of slots around each registered target and lends them to actors that want a place
 * near it. Adding a target builds its ring; a build moves one marker per slot to ground the grid
 * allows and takes unusable slots in the director's own name. A request picks a slot by the
 * asker's bearing, claims it and leaves its results in the director's variables, where the getters
 * read them, so a caller must read before the next request. A holder word is 0 for a free slot,
 * the director's reference for a blocked one, otherwise the actor's; the claim time beside it
 * drives every expiry. Target cell tracking supplies the cell value that a build tests.
 */
#include "GameScripts/Director/MatrixLayout.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Director/ActorDirectorAccess.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

using namespace actordirector;

namespace {

constexpr float kTwoPi = 6.2831855f;
// A collision zone flag, unrelated to bit 0x20 of a grid cell value, which the code below writes
// as a literal.
constexpr int32_t kCollisionZoneFlag = 0x20;

// Null gives (0, 0, 0), so a slot without a marker still yields a point, though one with no tie to
// the ring.
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    if (o) AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Height counts here; the walk in PlacePoint and the bearing in ComputeLayout measure flat
// distances of their own.
float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const MATH_tdst_Vector v = Sub(a, b);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// An exact (0, 0, 0) stands for "no cell marked" in the stored target cell.
bool IsZero(const MATH_tdst_Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
// Exact comparison with no tolerance: it suits snapped cell centres, which repeat exactly while
// the target stays in one cell.
bool Equal(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// (length, 0, 0) turned about the vertical axis.
MATH_tdst_Vector Turned(float length, float angle) {
    return {length * std::cos(angle), length * std::sin(angle), 0.0f};
}

// A cell value whose ground the ring treats as closed to a fight: both cost
// bits, or the lone 0x10.
bool Restricted(int32_t cell) { return (cell & 0x18) == 0x18 || cell == 0x10; }

// The slot count a ring is built and read with: 4 markers exist, so 1 to 4.
int32_t ClampSlots(int32_t n) { return n < 1 ? 1 : n > ActorDirector_C_Markers ? ActorDirector_C_Markers : n; }

// The number of slots of ring t as last built, within the markers.
int32_t BuiltSlots(const Vars& d, int32_t t) {
    // A count of 0, as on a ring not yet built, reads as 1, so callers can divide by the result
    // and always have slot 0 to look at.
    const int32_t n = d.SlotCount(t);
    if (n > ActorDirector_C_Markers) AI_DiagError("Were busting the array");
    return ClampSlots(n);
}

OBJ_tdst_GameObject* Marker(const Vars& d, int32_t s, int32_t t) { return Live(d.R(ActorDirector_MarkerOffset(s, t))); }

// References take 4 bytes per entry and the two vector arrays below take 12; the offsets go wrong
// if these sizes are mixed up.
uint32_t& RayObject(const Vars& d, int32_t r, int32_t s, int32_t t) {
    return d.R(ActorDirector_RayOffset(ActorDirector_mak_RayHitObject, r, s, t, 4));
}
MATH_tdst_Vector& RayPoint(const Vars& d, int32_t r, int32_t s, int32_t t) {
    return d.V(ActorDirector_RayOffset(ActorDirector_mav_RayPoint, r, s, t, 12));
}
MATH_tdst_Vector& RayNormal(const Vars& d, int32_t r, int32_t s, int32_t t) {
    return d.V(ActorDirector_RayOffset(ActorDirector_mav_RayNormal, r, s, t, 12));
}

// Casts ray r of slot s and keeps what it met; a ray that meets nothing
// keeps its end as its point, so the slot still has a point to use.
void CastRay(const Vars& d, OBJ_tdst_GameObject* target, int32_t r, int32_t s, int32_t t, const MATH_tdst_Vector& from,
             const MATH_tdst_Vector& ray) {
    // The ray is an offset from its start, not an end point. The point and normal getters name
    // only the target, so both are read before another cast is made.
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(target, &from, &ray, -1, 0, 0, 1);
    RayObject(d, r, s, t) = RefOf(hit);
    if (hit) {
        AI_EvalFunc_COLRayHitPointGet_C(target, &RayPoint(d, r, s, t));
        AI_EvalFunc_COLRayHitNormalGet_C(target, &RayNormal(d, r, s, t));
    } else {
        RayPoint(d, r, s, t) = Add(from, ray);
        RayNormal(d, r, s, t) = {0.0f, 0.0f, 0.0f};
    }
}

// Walks the grid from the origin toward the point; the point moves to where
// the walk allows. 0 when it is not usable.
int32_t PlacePoint(const MATH_tdst_Vector& origin, MATH_tdst_Vector& point) {
    // The refusals ahead of the final cell test leave the point untouched.
    if (AI_EvalFunc_GRIDCountGet_C() <= 0 || !AI_EvalFunc_GRIDIsInGrid_C(&point)) return 0;
    const MATH_tdst_Vector flat{point.x - origin.x, point.y - origin.y, 0.0f};
    const float reach = std::sqrt(flat.x * flat.x + flat.y * flat.y);
    // A point straight above or on the origin gives no way to walk.
    if (reach == 0.0f) return 0;
    if ((AI_EvalFunc_GRIDCellGet_C(&origin) & 0x18) == 0x18) return 0;
    const MATH_tdst_Vector unit{flat.x / reach, flat.y / reach, 0.0f};
    // Samples start 1.415 out and go on by 0.5. With a reach of 3 they fall at 1.415, 1.915, 2.415
    // and 2.915; the next, 3.415, passes the reach and the point ends at 2.5. With a reach of 5
    // the last sample is 4.415 and the point ends at 3.915.
    float at = 1.415f;
    if (reach > 1.415f) {
        bool passable = false;
        for (;;) {
            const MATH_tdst_Vector sample{origin.x + unit.x * at, origin.y + unit.y * at, origin.z};
            if (!AI_EvalFunc_GRIDIsInGrid_C(&sample)) {
                // Leaving the grid is accepted only after a passable sample and from 2.25 out: an
                // exit at 1.915 refuses the point, one at 2.415 puts it at 1.915.
                if (!passable || at < 2.25f) return 0;
                break;
            }
            const int32_t cell = AI_EvalFunc_GRIDCellGet_C(&sample);
            // Value 8 has to pass because TrackTargetCell writes it into the target's own cell,
            // which the walk may cross. A blocked first sample refuses the point; a later one just
            // ends the walk half a unit short of it.
            if (cell != 0 && cell != 8 && cell != 14) {
                if (!passable) return 0;
                break;
            }
            passable = true;
            if (at >= 4.0f) break;
            at += 0.5f;
            if (at >= reach) break;
        }
    }
    // The walk is flat: the marker keeps its height.
    const float place = at >= reach ? reach - 0.5f : std::max(at - 0.5f, 1.25f);
    point = {origin.x + unit.x * place, origin.y + unit.y * place, point.z};
    // The point has already moved when this test refuses it, so a caller that gets 0 may hold a
    // changed point.
    return (AI_EvalFunc_GRIDCellGet_C(&point) & 0x20) ? 0 : 1;
}

}  // namespace

// Gives the target's index, or -1 when no place is left. A new target takes the first place whose
// reference resolves to nothing, and its ring is built before the return, so a request can follow
// at once.
void MatrixLayout_AddActor(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = -1;
    const Vars d(director);
    if (!d) return;
    const uint32_t ref = RefOf(actor);
    if (ref == 0) AI_DiagError("Invalid Actor");
    // Adding a listed target again returns its index and leaves its ring as it is.
    if (const int32_t t = TargetIndex(d, ref); t >= 0) {
        *out = t;
        return;
    }
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        if (Resolved(d.Target(t)) != 0) continue;
        d.Target(t) = ref;
        float& angle = d.F(ActorDirector_mf_RingAngle + 4 * t);
        // The speed counts turns per unit of time: 0.25 with a frame time of 0.04 adds 0.01 of a
        // turn, about 0.063 radians. The angle left by an earlier target in this place is carried
        // on, and fmod keeps it within one turn.
        angle = std::fmod(d.F(ActorDirector_mf_RingSpeed + 4 * t) * kTwoPi * AI_EvalFunc_TIMEFrameGet_C() + angle,
                          kTwoPi);
        MatrixLayout_BuildSegments(director, t, 0, d.I(ActorDirector_mi_SlotsPerRing),
                                   d.F(ActorDirector_Data1(ActorDirector_maf_BaseRadius)),
                                   d.F(ActorDirector_Data1(ActorDirector_maf_SegmentLength)), angle);
        *out = t;
        return;
    }
    AI_DiagError("No more place in array");
}

// Tells the holders of the target's slots that it is going, then frees its place. An unlisted
// target changes nothing.
void MatrixLayout_RemoveActor(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const uint32_t ref = RefOf(actor);
    if (ref == 0) {
        AI_DiagError("AI Error: Invalid Actor to search for");
        return;
    }
    const int32_t t = TargetIndex(d, ref);
    if (t < 0) return;
    // Goes over all the slots rather than the built count, so a holder left from a larger ring
    // hears of it too.
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
        OBJ_tdst_GameObject* holder = Live(d.Holder(s, t));
        if (!holder) continue;
        AI_Message m{};
        m.pst_Sender = director;
        m.pst_Object2 = actor;
        m.i_Type = 2;
        m.i_Id = 557;
        AI_EvalFunc_MSGSend_C(holder, &m);
    }
    // Cleared after the sends, so the target is still listed while they are made. A zero reference
    // is what lets AddActor reuse the place.
    d.Target(t) = 0;
}

// ------------------------------------------------------------------ building
int32_t MatrixLayout_bPlaceMarker(OBJ_tdst_GameObject* director, const MATH_tdst_Vector* origin,
                                  OBJ_tdst_GameObject* marker) {
    AI_ProcedureContext context(director);
    if (!marker) return 0;
    MATH_tdst_Vector point = PositionOf(marker);
    // With marker and origin at one point there is no direction to walk in; the marker stays and
    // counts as unusable.
    if (Equal(point, *origin)) return 0;
    const int32_t usable = PlacePoint(*origin, point);
    // The marker is moved even when the result is 0, since the walk may have shifted the point
    // before the last cell test refused it.
    AI_EvalFunc_OBJPosSet_C(marker, &point);
    return usable;
}

// Lays out ring t: for each slot it stores a direction, chooses a point from the stored ray
// results or a fixed height, lets PlacePoint pull that point onto usable ground and moves the
// marker there. A slot with no usable point is reserved for the director, which keeps actors from
// claiming it.
void MatrixLayout_BuildSegments(OBJ_tdst_GameObject* director, int32_t t, int32_t layout, int32_t slots,
                                float base_radius, float segment_length, float angle) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    if (t < 0 || t >= ActorDirector_C_Targets) {
        AI_DiagError("Invalid Actor index");
        return;
    }
    if (layout != 0) {
        AI_DiagError("Invalid Layout index");
        return;
    }
    // The level data gives the slot count: more than the 4 markers would
    // write past them, none would divide by zero.
    if (slots > ActorDirector_C_Markers) AI_DiagError("Were busting the array");
    if (slots < 1) AI_DiagError("Invalid slot count");
    const int32_t n = ClampSlots(slots);
    OBJ_tdst_GameObject* target = Live(d.Target(t));
    if (target) {
        const float step = kTwoPi / float(n);
        // The markers stand a quarter of the way into the segment: a base radius of 3 and a length
        // of 4 give 4.
        const float radius = base_radius + segment_length / 4.0f;
        // One unit above the target's place; the rays and the grid walk both start from this
        // point.
        const MATH_tdst_Vector origin = Add(PositionOf(target), {0.0f, 0.0f, 1.0f});
        // The rays must not stop on the target itself.
        const int32_t zone_flags = AI_EvalFunc_COLZDEFlagsGet_C(target);
        AI_EvalFunc_COLZDEFlagsSet_C(target, 0, kCollisionZoneFlag);
        // The value comes from TrackTargetCell, so the build sees the cell as of the last
        // tracking.
        const bool restricted = Restricted(d.CellValue(t));
        int32_t targets_set = 0;
        for (int32_t i = 0; i < ActorDirector_C_Targets; ++i)
            if (d.Target(i) != 0) ++targets_set;
        const int32_t frame = d.I(ActorDirector_mi_RayFrame);
        const uint32_t self = d.SelfRef();
        const float now = AI_EvalFunc_TIMEGet_C();
        for (int32_t j = 0; j < n; ++j) {
            // The stored direction is the slot's starting edge, while the marker stands in its
            // middle. With 4 slots and angle 0, slot 0 has its edge at 0 degrees and its marker at
            // 45.
            d.V(ActorDirector_SlotOffset(ActorDirector_mav_SlotDirection, j, t, 12)) =
                Turned(1.0f, std::fmod(angle + float(j) * step, kTwoPi));
            const MATH_tdst_Vector mid = Turned(radius, std::fmod(angle + (float(j) + 0.5f) * step, kTwoPi));
            const MATH_tdst_Vector free = Add(origin, mid);
            const MATH_tdst_Vector raised = Add(free, {0.0f, 0.0f, 3.0f});
            uint32_t& holder = d.Holder(j, t);
            float& claim = d.ClaimTime(j, t);
            // The holder as it was on entry: held_by_self keeps that answer even when reserve()
            // below changes the holder.
            const uint32_t h = holder;
            const bool held_by_self = h != 0 && h == self;
            OBJ_tdst_GameObject* marker = Marker(d, j, t);
            MATH_tdst_Vector point = PositionOf(marker);
            // Blocks the slot for the director, restarts its claim time and lifts the point 3
            // units above the ring's height.
            auto reserve = [&] {
                holder = self;
                claim = now;
                point = raised;
            };
            // On restricted ground the director takes free slots at once, renews its own, and
            // takes an actor's once the claim is 1.0 old.
            if (restricted) {
                if (h == 0) {
                    reserve();
                } else if (held_by_self) {
                    claim = now;
                    point = raised;
                } else if (AI_EvalFunc_TIMEElapsed_C(claim, 1.0f)) {
                    reserve();
                }
            } else {
                // Each ray has its frame of the 16, so a ring costs one ray a frame.
                const int32_t ray = targets_set * t + n * j;
                if (frame == ray) CastRay(d, target, 0, j, t, origin, mid);
                if (RayObject(d, 0, j, t) == 0) {
                    // The way out is clear, so this ray looks for ground under the slot. For a
                    // target at height 10 it runs from 11 down to 9.
                    if (frame == ray + 1) CastRay(d, target, 1, j, t, free, {0.0f, 0.0f, -2.0f});
                    if (RayObject(d, 1, j, t) != 0) {
                        point = RayPoint(d, 1, j, t);
                    } else if (held_by_self) {
                        if (AI_EvalFunc_TIMEElapsed_C(claim, 1.0f)) {
                            claim = now;
                            point = RayPoint(d, 1, j, t);
                        }
                    } else if (AI_EvalFunc_TIMEElapsed_C(claim, 5.0f)) {
                        holder = self;
                        claim = now;
                        point = Add(RayPoint(d, 1, j, t), {0.0f, 0.0f, 2.0f});
                    }
                } else {
                    // Lowering the hit by 1 brings it to the target's own level, so the distance
                    // to the raised origin includes that unit. A wall 1.5 out gives about 1.80 and
                    // blocks the slot; one 3 out gives about 3.16 and stays usable.
                    const MATH_tdst_Vector lowered = Sub(RayPoint(d, 0, j, t), {0.0f, 0.0f, 1.0f});
                    const float away = Distance(lowered, origin);
                    if (away < 2.0f) {
                        reserve();
                    } else if (!(held_by_self && !AI_EvalFunc_TIMEElapsed_C(claim, 1.0f))) {
                        const MATH_tdst_Vector back = Sub(origin, lowered);
                        // Steps one unit back from the wall toward the origin. The check for less
                        // than 2 above also keeps this division away from zero.
                        point = Add(lowered, {back.x / away, back.y / away, back.z / away});
                    }
                }
                // Overrides the ray results for a slot the director held on entry, so its marker
                // stays raised while the slot is blocked.
                if (held_by_self) point = raised;
            }
            // The last word on each slot: without a usable point it is reserved, whoever held it.
            // Otherwise a claim 10.0 old is dropped, which also frees slots whose holder never
            // came back.
            if (Equal(point, origin) || !PlacePoint(origin, point)) {
                reserve();
            } else if (AI_EvalFunc_TIMEElapsed_C(claim, 10.0f)) {
                holder = 0;
            }
            if (marker) AI_EvalFunc_OBJPosSet_C(marker, &point);
        }
        // Puts back the flags read before the loop. A return added in between would leave the
        // target with its changed flags.
        AI_EvalFunc_COLZDEFlagsWordSet_C(target, zone_flags);
    }
    if (segment_length <= 0.0f) AI_DiagError("Invalid Segment length");
    // Stored even when the target is not live. GetBestLayoutFromActor takes a segment length of 0
    // to mean there is no ring to offer.
    d.F(ActorDirector_mf_RadiusBuilt + 4 * t) = base_radius;
    d.F(ActorDirector_mf_SegmentBuilt + 4 * t) = segment_length;
    d.SlotCount(t) = n;
}

// Frees slots whose claim has run out. The director's reservations last 1.0 and so must be renewed
// by builds to hold, while an actor's claim lasts 5.0.
void MatrixLayout_ExpireSlots(OBJ_tdst_GameObject* director, int32_t t) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || t < 0 || t >= ActorDirector_C_Targets) return;
    const int32_t n = BuiltSlots(d, t);
    const uint32_t self = d.SelfRef();
    for (int32_t j = 0; j < n; ++j) {
        uint32_t& holder = d.Holder(j, t);
        if (holder == 0) continue;
        if (AI_EvalFunc_TIMEElapsed_C(d.ClaimTime(j, t), holder == self ? 1.0f : 5.0f)) holder = 0;
    }
}

// ------------------------------------------------------------------ requests
void LayoutMatrix_IsFull(OBJ_tdst_GameObject* director, int32_t* out, int32_t t, int32_t layout,
                         OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 1;
    const Vars d(director);
    if (!d) return;
    if (!actor) AI_DiagError("LayoutMatrix_IsFull: Invalid Actor");
    if (t > 1) AI_DiagError("Invalid Actor index");
    if (layout > 0) AI_DiagError("Invalid Layout index");
    // A ring that does not exist has no free slot to give.
    if (t < 0 || t >= ActorDirector_C_Targets || layout != 0) return;
    const int32_t n = BuiltSlots(d, t);
    const uint32_t ref = RefOf(actor);
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t h = d.Holder(j, t);
        // The actor's own slot counts as room, so a holder that asks again is not turned away by a
        // full ring. The director's reservations count as taken.
        if (h == 0 || (ref != 0 && Same(h, ref))) {
            *out = 0;
            return;
        }
    }
}

// Gives 0, the one layout, when the ring is built and has room for the actor, otherwise -1.
void GetBestLayoutFromActor(OBJ_tdst_GameObject* director, int32_t* out, int32_t t, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = -1;
    const Vars d(director);
    if (!d) return;
    if (!actor) {
        AI_DiagError("GetBestLayoutFromActor: Invalid Actor");
        return;
    }
    if (t < 0 || t >= ActorDirector_C_Targets || d.F(ActorDirector_mf_SegmentBuilt + 4 * t) == 0.0f) return;
    // Starts as full, so a check that gives no answer of its own leads to a refusal.
    int32_t full = 1;
    LayoutMatrix_IsFull(director, &full, t, 0, actor);
    if (!full) *out = 0;
}

// Counts actors other than the asker on the target's ring. Slots held by the director, the asker
// and another actor plus one free slot give 1.
void MatrixLayout_iCountOtherHolders(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target,
                                     OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) return;
    const int32_t n = BuiltSlots(d, t);
    const uint32_t self = d.SelfRef(), ref = RefOf(actor);
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t h = d.Holder(j, t);
        if (h != 0 && h != self && !(ref != 0 && Same(h, ref))) ++*out;
    }
}

void MatrixLayout_SendToSlotHolders(OBJ_tdst_GameObject* director, int32_t t, const AI_Message* message) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || !message || t < 0 || t >= ActorDirector_C_Targets) return;
    const int32_t n = BuiltSlots(d, t);
    for (int32_t j = 0; j < n; ++j) {
        // The director's reservations are not actors to tell.
        if (d.Holder(j, t) == d.SelfRef()) continue;
        if (OBJ_tdst_GameObject* holder = Live(d.Holder(j, t))) {
            // The send takes a message it could write to, so each holder gets a fresh copy and the
            // caller's stays as it was.
            AI_Message m = *message;
            AI_EvalFunc_MSGSend_C(holder, &m);
        }
    }
}

// Finds or keeps a slot for the asker and stores what the flags ask for: 2 or 4 the slot's place,
// 4 also its index and the next one, 8 the angle fraction and distance ratio, 0x10 the layout
// index, 0x20 the angle offset. A new claim is written at the very end.
void MatrixLayout_ComputeLayout(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target,
                                OBJ_tdst_GameObject* asker, int32_t flags) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    // A failed request resets only the layout index, and only under flag 0x10. The other results
    // keep their earlier values, so callers should look at the index first.
    auto fail = [&] {
        if (flags & 0x10) d.I(ActorDirector_mi_LayoutIndex) = -1;
    };
    if (!asker) {
        AI_DiagError("AI Error: Invalid Actor to search for");
        fail();
        return;
    }
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) {
        fail();
        return;
    }
    int32_t others = 0;
    MatrixLayout_iCountOtherHolders(director, &others, target, asker);
    int32_t layout = -1;
    GetBestLayoutFromActor(director, &layout, t, asker);
    if (layout == -1) {
        fail();
        return;
    }
    if (layout > 0) AI_DiagError("MatrixLayout: Invalid Layout Index");

    const MATH_tdst_Vector at = PositionOf(asker), centre = PositionOf(target);
    float dx = at.x - centre.x, dy = at.y - centre.y;
    const float flat = std::sqrt(dx * dx + dy * dy);
    // An asker on the target's own spot takes the ring's zero bearing.
    if (flat > 0.0f) {
        dx /= flat;
        dy /= flat;
    } else {
        dx = 1.0f;
        dy = 0.0f;
    }
    // Rounding can push dx slightly past 1, where acos gives NaN, hence the clamp. As acos covers
    // only half a turn, a negative dy is mirrored: an asker at (0, -1) from the target gets 3/2 pi
    // instead of pi/2.
    float theta = std::acos(std::clamp(dx, -1.0f, 1.0f));
    if (-dy > 0.0f) theta = kTwoPi - theta;
    // Makes the bearing relative to the turning ring: bearing 0.5 with a ring angle of 1.0 gives
    // -0.5, wrapped to about 5.78.
    theta -= d.F(ActorDirector_mf_RingAngle + 4 * t);
    if (theta < 0.0f) theta += kTwoPi;
    const int32_t n = BuiltSlots(d, t);
    const float step = kTwoPi / float(n);
    // How far the asker is past its slot's starting edge. With 4 slots and theta 2.0, the step is
    // about 1.571 and f about 0.429.
    const float f = std::fmod(theta, step);

    const uint32_t me = RefOf(asker);
    int32_t s1 = HeldSlot(d, t, me);
    // A slot beyond the built count belongs to a larger, earlier ring and cannot be kept.
    if (s1 >= n) s1 = -1;
    bool kept = false;
    if (s1 >= 0) {
        // A claim 5.0 old is given up and the search starts afresh; the asker may well get the
        // same slot back, since it is now free.
        if (AI_EvalFunc_TIMEElapsed_C(d.ClaimTime(s1, t), 5.0f)) {
            d.Holder(s1, t) = 0;
            s1 = -1;
        } else {
            kept = true;
        }
    }
    if (!kept) {
        // The slot the asker stands in: (2.0 - 0.429) / 1.571 gives 1. Rounding absorbs float
        // error in the quotient, and the remainder wraps a result of n to 0.
        const int32_t base = int32_t(std::lround((theta - f) / step)) % n;
        int32_t left = -1, right = -1, left_steps = 0, right_steps = 0;
        // Both searches begin at the asker's own slot, so when that is free they agree on it with
        // 0 steps.
        for (int32_t k = 0; k < n && left < 0; ++k) {
            // In C++ the remainder of a negative number is negative, so n is added: base 0, one
            // step back, 4 slots gives -1, then 3.
            const int32_t j = ((base - k) % n + n) % n;
            if (d.Holder(j, t) == 0) {
                left = j;
                left_steps = k;
            }
        }
        for (int32_t k = 0; k < n && right < 0; ++k) {
            const int32_t j = (base + k) % n;
            if (d.Holder(j, t) == 0) {
                right = j;
                right_steps = k;
            }
        }
        if (left < 0) AI_DiagError("MatrixLayout: Invalid Left Slot Index");
        if (right < 0) AI_DiagError("MatrixLayout: Invalid Right Slot Index");
        if (left < 0 || right < 0) {
            fail();
            return;
        }
        // Fewer steps win. Equal steps can still mean one slot, as when 4 slots leave only the
        // opposite one free, 2 steps either way.
        if (left_steps != right_steps) {
            s1 = left_steps < right_steps ? left : right;
        } else if (left == right) {
            s1 = left;
        } else {
            const MATH_tdst_Vector& l = d.V(ActorDirector_SlotOffset(ActorDirector_mav_SlotDirection, left, t, 12));
            const MATH_tdst_Vector& r = d.V(ActorDirector_SlotOffset(ActorDirector_mav_SlotDirection, right, t, 12));
            s1 = Distance(r, at) < Distance(l, at) ? right : left;
        }
    }
    // Wraps past the last slot; on a ring of one slot it is the same slot.
    const int32_t s2 = (s1 + 1) % n;

    if (flags & 6) {
        // The place is where the last build left the marker, which may differ from the slot's
        // ideal spot on the ring.
        const MATH_tdst_Vector slot = PositionOf(Marker(d, s1, t));
        d.V(ActorDirector_mv_ChosenSlot) = slot;
        d.V(ActorDirector_mv_ChosenSlotCopy) = slot;
    }
    if (flags & 4) {
        d.I(ActorDirector_mi_FirstSlot) = s1;
        d.I(ActorDirector_mi_NextSlot) = s2;
    }
    if (flags & 8) {
        const float length = d.F(ActorDirector_mf_SegmentBuilt + 4 * t);
        if (length == 0.0f) AI_DiagError("Bad Layout Len");
        // Measured to the stored slot place, which flags 2 and 4 have just refreshed; with flag 8
        // alone it is the place from an earlier request.
        const float d1 = Distance(at, centre), d2 = Distance(at, d.V(ActorDirector_mv_ChosenSlot));
        // The share of the slot's width already passed: 0.429 of 1.571 gives about 0.27. With
        // fewer than two other holders it is 0.
        const float fraction = others < 2 ? 0.0f : f / step;
        // Distance saved by heading for the slot instead of the target, in half segments: 7 to the
        // target, 3 to the slot and a length of 4 give 2.
        const float ratio = length != 0.0f ? (d1 - d2) / (length * 0.5f) : 0.0f;
        if (fraction == 2147483648.0f) AI_DiagError("Infinite Angle number");
        if (ratio == 2147483648.0f) AI_DiagError("Infinite Dist number");
        d.F(ActorDirector_mf_SlotAngle) = fraction;
        d.F(ActorDirector_mf_SlotDistance) = ratio;
    }
    if (flags & 0x20) d.F(ActorDirector_mf_SlotOffset) = others < 2 ? 0.0f : theta - float(s1) * step - 0.5f;
    if (flags & 0x10) d.I(ActorDirector_mi_LayoutIndex) = layout;
    // Only a new claim sets the time. Asking again does not renew a kept slot, so its claim still
    // runs out 5.0 after it was made.
    if (!kept) {
        // Set by the first claim and left alone by later ones as long as it is not 0.
        if (d.Engaged(t) == 0.0f) d.Engaged(t) = AI_EvalFunc_TIMEGet_C();
        d.Holder(s1, t) = me;
        d.ClaimTime(s1, t) = AI_EvalFunc_TIMEGet_C();
    }
}

// ------------------------------------------------------------------ cells
void ActorDirector_fn_TrackTargetCell(OBJ_tdst_GameObject* director, int32_t t, int32_t) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || t < 0 || t >= ActorDirector_C_Targets) return;
    OBJ_tdst_GameObject* target = Live(d.Target(t));
    // An inactive target keeps its stored cell, mark and value as they were.
    if (!IsActive(target)) return;
    MATH_tdst_Vector& stored = d.V(ActorDirector_mv_TargetCell + 12 * t);
    int32_t& value = d.CellValue(t);
    // Kept from before the update, as it tells whether the stored cell was marked: cells with bit
    // 0x20 are never written, so they must not be cleared either.
    const int32_t old = value;
    const MATH_tdst_Vector at = PositionOf(target);
    if (AI_EvalFunc_GRIDCountGet_C() <= 0 || !AI_EvalFunc_GRIDIsInGrid_C(&at)) {
        // Off the grid, the old mark is taken away if a grid still exists, and the stored cell is
        // forgotten so that it is not cleared twice.
        if (!IsZero(stored)) {
            if (AI_EvalFunc_GRIDCountGet_C() > 0 && !(old & 0x20)) AI_EvalFunc_GRIDCellSet_C(&stored, 0);
            stored = {0.0f, 0.0f, 0.0f};
        }
        value = 0x20;
        return;
    }
    value = AI_EvalFunc_GRIDCellGet_C(&at);
    MATH_tdst_Vector centre{};
    AI_EvalFunc_GRIDCellCenterSnap_C(&at, &centre);
    // Still in the same cell, so its mark stands and the grid needs no writing.
    if (Equal(centre, stored)) return;
    if (!IsZero(stored) && !(old & 0x20)) AI_EvalFunc_GRIDCellSet_C(&stored, 0);
    // PlacePoint lets value 8 through, so this mark does not block the walk out from the target.
    if (!(value & 0x20)) AI_EvalFunc_GRIDCellSet_C(&centre, 8);
    stored = centre;
}

// Phase 0 releases the enemies' cells and phase 1 marks them; other phases and list types other
// than 1 do nothing.
void ActorDirector_fn_MarkEnemyGridCells(OBJ_tdst_GameObject* director, int32_t list_type, int32_t phase) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || list_type != 1) return;
    for (int32_t i = 0; i < ActorDirector_C_Enemies; ++i) {
        OBJ_tdst_GameObject* enemy = Live(d.Enemy(i));
        if (!IsBrain(enemy)) continue;
        if (phase == 0) {
            EnemyBrain_fn_ReleaseGridCell(enemy);
        } else if (phase == 1) {
            EnemyBrain_fn_MarkGridCell(enemy);
        }
    }
}

// A target that is not listed gives 0, which a listed target's cell can also hold, so 0 does not
// prove the target is known.
void ActorDirector_fn_iGetTargetCellValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t >= 0) *out = d.CellValue(t);
}

// ------------------------------------------------------------------ results
void ActorDirector_fn_iGetLayoutCount(OBJ_tdst_GameObject* director, int32_t* out) {
    // Despite the name this is the layout index from the last request with flag 0x10, 0 or -1, and
    // not a number of layouts.
    AI_ProcedureContext context(director);
    const Vars d(director);
    *out = d ? d.I(ActorDirector_mi_LayoutIndex) : -1;
}

// The enemies' name for the layout their last request gave: 0, the ring of
// attack places (the only layout there is), whichever of its slots they
// hold; -1 when the ring had no place for them. Which slot they hold only
// says where they stand: every holder of a place on the ring may attack.
void ActorDirector_fn_iGetLayoutSlot(OBJ_tdst_GameObject* director, int32_t* out) {
    ActorDirector_fn_iGetLayoutCount(director, out);
}

// Written by a successful request with flag 0x20; other requests leave the earlier value in place.
void ActorDirector_fn_fGetLayoutAngleOffset(OBJ_tdst_GameObject* director, float* out) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *out = d ? d.F(ActorDirector_mf_SlotOffset) : 0.0f;
}

// Written under flag 8, as is the distance ratio below. A 0 can mean the slot's starting edge or
// fewer than two other holders.
void ActorDirector_fn_fGetLayoutAngleFraction(OBJ_tdst_GameObject* director, float* out) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *out = d ? d.F(ActorDirector_mf_SlotAngle) : 0.0f;
}

// Positive when the asker is nearer to its slot than to the target, negative when the target is
// nearer.
void ActorDirector_fn_fGetLayoutDistanceRatio(OBJ_tdst_GameObject* director, float* out) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *out = d ? d.F(ActorDirector_mf_SlotDistance) : 0.0f;
}

// Gives the chosen slot's place, not the ring's centre: a request writes this copy and the target
// position below with the same value.
void ActorDirector_fn_vGetLayoutOrigin(OBJ_tdst_GameObject* director, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *out = d ? d.V(ActorDirector_mv_ChosenSlotCopy) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

// Changes only with a successful request carrying flag 2 or 4, so after a refusal it still holds
// an earlier slot's place.
void ActorDirector_fn_vGetLayoutTargetPos(OBJ_tdst_GameObject* director, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    *out = d ? d.V(ActorDirector_mv_ChosenSlot) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}
