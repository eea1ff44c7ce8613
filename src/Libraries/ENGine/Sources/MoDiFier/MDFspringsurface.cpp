// The spring surface: a line of points along the owner's X (or Y) axis with
// fixed ends, sagging under the objects in contact with it and carrying them
// with its motion; the drawn mesh, the collision mesh and the movable line
// events follow the line's displacement. All positions are in the owner's
// local space. Applied in the mesh pass, main thread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/COLlision/COLcob.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace {

using V = MATH_tdst_Vector;
using Surface = MDF_tdst_SpringSurface;

constexpr uint32_t kAlongY = 0x2;
// Set on each Apply during a rewind and taken down by the first Apply after it, which then
// reverses the line's motion.
constexpr uint32_t kReverse = 0x4;
constexpr float kNominalStep = 0.033333335f;
// Correcting one segment disturbs its neighbours, so the walk over the line is repeated to bring
// all of them closer to their length.
constexpr int kLengthPasses = 3;
constexpr int32_t kEffects = 2;  // sound family
// Reports of a resting contact, less those superseded, ignored or discarded.
constexpr uint32_t kContactReport = COL_C_Report_Ground;
constexpr uint32_t kSkippedReports = 0x80043000u;

// The coordinate that Locate searches by. ClearAxis removes the same one from a vector, which
// leaves sag and sideways motion.
float Along(const Surface* d, const V& p) { return (d->ul_Flags & kAlongY) ? p.y : p.x; }
void ClearAxis(const Surface* d, V* v) {
    if (d->ul_Flags & kAlongY)
        v->y = 0.0f;
    else
        v->x = 0.0f;
}
V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The displacement between points k and k + 1 at t; zero past the line.
V Blended(const Surface* d, uint32_t k, float t) {
    // The last point has no successor and gives zero too, as does the point count that Locate
    // returns for a place off the line.
    if (k + 1 >= d->ul_PointCount) return {};
    const V& a = d->dst_Displacements[k];
    const V& b = d->dst_Displacements[k + 1];
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// Reinit and Apply test this first. Step and SolveLengths index the arrays without checks of their
// own, so call them with data that has passed.
bool HasLine(const Surface* d) {
    return d->ul_PointCount && d->dst_Rest && d->dst_Positions && d->dst_Previous && d->dst_Displacements &&
           d->dst_Accelerations;
}

// Correction e of a pair, 0 for a pair of zero length.
float Excess(const V& delta, float length, float* L) {
    *L = MATH_fNormVector(&delta);
    // The stretch as a fraction of the present distance, ready to multiply delta. For a length of
    // 1 and a distance of 1.25 it is 0.2, and 0.2 of 1.25 is the 0.25 in excess. It is negative
    // for a pair that is too close.
    return *L > 0.0f ? (*L - length) / *L : 0.0f;
}

}  // namespace

// Returns the data of the first spring surface in the object's modifier chain, which may itself be
// null.
MDF_tdst_SpringSurface* MDF_SpringSurface_FindData(OBJ_tdst_GameObject* o) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return nullptr;
    for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next) {
        if (m->pst_Type && m->pst_Type->ul_Type == MDF_C_Type_SpringSurface) return static_cast<Surface*>(m->p_Data);
    }
    return nullptr;
}

// Holds five objects at most; a sixth is dropped. Duplicates are dropped as well, because an
// object can appear in several reports and its weight must count once. The list fills up until
// Contacts uses and empties it.
void MDF_SpringSurface_AddContact(MDF_tdst_SpringSurface* d, OBJ_tdst_GameObject* o) {
    if (!d || !o || d->ul_ContactCount >= 5) return;
    for (uint32_t i = 0; i < d->ul_ContactCount; ++i) {
        if (d->apst_Contacts[i] == o) return;
    }
    d->apst_Contacts[d->ul_ContactCount++] = o;
}

// Finds the segment k that holds p along the line's axis and how far p is along it, t from 0 to 1.
// Returns the point count, with t untouched, when p is at or beyond either end, so callers test k
// + 1 against the count. The positions must ascend along the axis. With points at 0, 1, 2, 3, 4
// and p at 2.5, the search goes to lo = 2, then hi = 3, and gives k = 2, t = 0.5.
uint32_t MDF_SpringSurface_Locate(const MDF_tdst_SpringSurface* d, const MATH_tdst_Vector* p, float* t) {
    const uint32_t n = d->ul_PointCount;
    if (n < 2 || !d->dst_Positions) return n;
    const float a = Along(d, *p);
    if (a <= Along(d, d->dst_Positions[0]) || a >= Along(d, d->dst_Positions[n - 1])) return n;
    uint32_t lo = 0, hi = n - 1;
    // Point lo stays at or before p and hi after it. The loop ends with hi = lo + 1, so the
    // segment's second point exists.
    while (hi - lo > 1) {
        const uint32_t mid = (lo + hi) / 2;
        if (Along(d, d->dst_Positions[mid]) <= a)
            lo = mid;
        else
            hi = mid;
    }
    const float x0 = Along(d, d->dst_Positions[lo]), x1 = Along(d, d->dst_Positions[lo + 1]);
    *t = x1 > x0 ? (a - x0) / (x1 - x0) : 0.0f;
    return lo;
}

// Verlet integration: a point's speed is not stored but is the difference between its position and
// its previous one. With no force, a point at -1.0 that was at -0.9 goes to -1.1. Whatever moves a
// position without its previous one therefore also changes its speed.
void MDF_SpringSurface_Step(MDF_tdst_SpringSurface* d, OBJ_tdst_GameObject* owner, float h) {
    V force = d->st_Gravity;
    V w;
    // w is not initialised, so it may be read just when the call returns 1.
    if (WindList_GetWind(WindList_Get(), owner, OBJ_GetWindReceiver(owner), &w) == 1)
        MATH_AddScaleVector(&force, &force, &w, d->f_WindFactor);
    // Starts at 1 and stops before the last point, which keeps both ends fixed. Adding to i rather
    // than subtracting from the count avoids unsigned wrap on an empty line.
    for (uint32_t i = 1; i + 1 < d->ul_PointCount; ++i) {
        V a;
        MATH_AddVector(&a, &d->dst_Accelerations[i], &force);
        MATH_ScaleEqualVector(&a, h * h);
        V& p = d->dst_Positions[i];
        V next;
        MATH_ScaleVector(&next, &p, 2.0f);
        MATH_SubVector(&next, &next, &d->dst_Previous[i]);
        MATH_AddEqualVector(&next, &a);
        d->dst_Previous[i] = p;
        p = next;
        // The load that Contacts left has been used; without the reset it would pile up from step
        // to step.
        d->dst_Accelerations[i] = {};
    }
}

void MDF_SpringSurface_SolveLengths(MDF_tdst_SpringSurface* d) {
    const uint32_t n = d->ul_PointCount;
    // Under three points there is none free to move.
    if (n < 3) return;
    V* p = d->dst_Positions;
    const float length = d->f_SegmentLength;
    float L;
    for (int pass = 0; pass < kLengthPasses; ++pass) {
        V delta = Sub(p[1], p[0]);
        // The first point is fixed, so its neighbour takes the whole correction: with length 1, a
        // point 1.25 away moves back by 0.25.
        MATH_AddScaleVector(&p[1], &p[1], &delta, -Excess(delta, length, &L));
        // Inner segments share the correction, half to each point. With three points this loop
        // does not run, and the two end corrections both act on the middle one.
        for (uint32_t i = 1; i + 2 < n; ++i) {
            delta = Sub(p[i + 1], p[i]);
            const float e = Excess(delta, length, &L) * 0.5f;
            MATH_AddScaleVector(&p[i], &p[i], &delta, e);
            MATH_AddScaleVector(&p[i + 1], &p[i + 1], &delta, -e);
        }
        delta = Sub(p[n - 1], p[n - 2]);
        MATH_AddScaleVector(&p[n - 2], &p[n - 2], &delta, Excess(delta, length, &L));
    }
}

// Gathers the objects touching the owner, puts their weight on the line and moves them with it. It
// must follow Step and SolveLengths, because the ride is the difference between positions and
// previous positions that they leave. The weight goes into the accelerations and so acts in the
// next Step.
void MDF_SpringSurface_Contacts(MDF_tdst_SpringSurface* d, OBJ_tdst_GameObject* owner) {
    if (const WOR_tdst_World* world = WOR_gpst_CurrentWorld; world && world->pst_Reports) {
        for (uint32_t i = 0; i < world->ul_NbReports; ++i) {
            const COL_tdst_Report& r = world->pst_Reports[i];
            if (!(r.ul_Flags & kContactReport) || (r.ul_Flags & kSkippedReports)) continue;
            if (r.pst_A == owner)
                MDF_SpringSurface_AddContact(d, r.pst_B);
            else if (r.pst_B == owner)
                MDF_SpringSurface_AddContact(d, r.pst_A);
        }
    }
    const MATH_tdst_Matrix& M = owner->pst_Matrices[0];
    MATH_tdst_Matrix inverse;
    MATH_InvertMatrix(&inverse, &M);
    for (uint32_t c = 0; c < d->ul_ContactCount; ++c) {
        OBJ_tdst_GameObject* o = d->apst_Contacts[c];
        if (!o || !o->pst_Matrices) continue;
        V local;
        MATH_TransformVertex(&local, &inverse, &o->pst_Matrices[0].T);
        float t = 0.0f;
        const uint32_t k = MDF_SpringSurface_Locate(d, &local, &t);
        // An object beyond the ends is neither loaded nor carried, and starts no sound.
        if (k + 1 >= d->ul_PointCount) continue;
        // The weight is split by nearness: at t = 0.25, point k takes 0.75 of it and k + 1 takes
        // 0.25.
        d->dst_Accelerations[k].z -= (1.0f - t) * d->f_Weight;
        d->dst_Accelerations[k + 1].z -= t * d->f_Weight;
        // The rider goes with the line under it.
        const V va = Sub(d->dst_Positions[k], d->dst_Previous[k]);
        const V vb = Sub(d->dst_Positions[k + 1], d->dst_Previous[k + 1]);
        V ride{va.x + t * (vb.x - va.x), va.y + t * (vb.y - va.y), va.z + t * (vb.z - va.z)};
        // Without this, length corrections along the line would make riders creep along it.
        ClearAxis(d, &ride);
        V world_ride;
        MATH_TransformVector(&world_ride, &M, &ride);
        MATH_AddEqualVector(&o->pst_Matrices[0].T, &world_ride);
        o->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
        // Makes the previous position equal to the new one, so a motion taken from their
        // difference does not include the ride.
        if (const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
            col && col->pst_ZoneSet && col->pst_ZoneSet->pst_PreviousMatrix)
            col->pst_ZoneSet->pst_PreviousMatrix->T = o->pst_Matrices[0].T;
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims))
            ANI_TranslateObject(o, &world_ride, 3);
        bool before = false;
        for (uint32_t p = 0; p < d->ul_PreviousCount && p < 5; ++p) before = before || d->apst_Previous[p] == o;
        // Sounds for an object that was not in the last call's list, so a resting one stays
        // silent.
        if (!before) RUXA_PlaySoundById(owner, kEffects, MDF_C_SpringSurfaceSoundContact, 0);
    }
    // This call's list becomes the one to compare with next time. The new list starts empty, so a
    // contact has to be reported again to keep its weight.
    d->ul_PreviousCount = d->ul_ContactCount;
    std::copy(d->apst_Contacts, d->apst_Contacts + 5, d->apst_Previous);
    d->ul_ContactCount = 0;
}

void MDF_SpringSurface_Reinit(MDF_tdst_Modifier* m) {
    auto* d = static_cast<Surface*>(m->p_Data);
    if (!d) return;
    if (HasLine(d)) {
        std::copy(d->dst_Rest, d->dst_Rest + d->ul_PointCount, d->dst_Positions);
        // Equal positions and previous positions mean the line starts at rest.
        std::copy(d->dst_Rest, d->dst_Rest + d->ul_PointCount, d->dst_Previous);
    }
    d->ul_ContactCount = 0;
    d->f_Smoothing = 0.05f;
    d->f_SmoothedStep = kNominalStep;
    d->ul_Flags &= ~kReverse;
    OBJ_tdst_GameObject* o = m->pst_GO;
    if (o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended) {
        o->pst_Extended->uw_CustomFlags |= 0x4;
        o->pst_Extended->uw_CustomFlagsLoaded |= 0x4;
    }
}

// Advances the line, turns it into displacements from the rest shape and applies those to the
// drawn mesh, the collision mesh and the line events. The displacements must be computed before
// the three are touched, since Blended reads them.
void MDF_SpringSurface_Apply(MDF_tdst_Modifier* m, void* geometry) {
    if (m->ul_Flags & MDF_C_Frozen) return;
    auto* d = static_cast<Surface*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_GO;
    if (!d || !o || !o->pst_Matrices || !HasLine(d)) return;
    const uint32_t n = d->ul_PointCount;
    // Moves the step towards the nominal one by the smoothing fraction. After Reinit the two are
    // equal, so the step stays at a thirtieth.
    d->f_SmoothedStep = d->f_Smoothing * kNominalStep + (1.0f - d->f_Smoothing) * d->f_SmoothedStep;
    const bool rewinding = EventTrackPlayerManager::IsRewinding();
    if (rewinding) d->ul_Flags |= kReverse;
    COL_tdst_Cob* cob = nullptr;
    // Of the collision objects, the first one is deformed.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) {
        const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
        if (col && col->pst_CobSet && col->pst_CobSet->uc_NbCobs && col->pst_CobSet->dpst_Cob)
            cob = col->pst_CobSet->dpst_Cob[0];
    }
    auto* go = static_cast<GraphicObject*>(geometry);
    MeshRecord* mesh = go && GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Mesh ? reinterpret_cast<MeshRecord*>(go) : nullptr;
    MATH_tdst_Vector* drawn = MDF_CopyDrawnVertices(mesh);
    // During a rewind the line is not simulated; its positions are taken as they stand and the
    // meshes still follow them.
    if (!rewinding) {
        MDF_SpringSurface_Step(d, o, d->f_SmoothedStep);
        MDF_SpringSurface_SolveLengths(d);
        MDF_SpringSurface_Contacts(d, o);
    }
    for (uint32_t i = 0; i < n; ++i) {
        d->dst_Displacements[i] = Sub(d->dst_Positions[i], d->dst_Rest[i]);
        ClearAxis(d, &d->dst_Displacements[i]);
    }
    // As many weights as both the list and the geometry hold.
    if (drawn && d->dst_MeshWeights) {
        const uint32_t count = std::min(d->ul_MeshWeightCount, static_cast<uint32_t>(mesh->l_NbPoints));
        for (uint32_t i = 0; i < count; ++i) {
            const MDF_tdst_SpringSurfaceWeight& w = d->dst_MeshWeights[i];
            const V v = Blended(d, w.uc_Point, w.f_Blend);
            MATH_AddEqualVector(&drawn[i], &v);
        }
    }
    if (cob && d->dst_CollisionWeights) {
        if (COL_tdst_CobGeometry* g = COL_pst_Geometry(cob)) {
            COL_CobAllocPoints(cob);
            if (g->dst_RestPoint && g->dst_Point) {
                const uint32_t count = std::min(d->ul_CollisionWeightCount, g->l_NbPoints);
                for (uint32_t i = 0; i < count; ++i) {
                    const MDF_tdst_SpringSurfaceWeight& w = d->dst_CollisionWeights[i];
                    // Blended would give zero here, which would write the rest point; skipping
                    // leaves the collision point as it is.
                    if (static_cast<uint32_t>(w.uc_Point) + 1 >= n) continue;
                    const V v = Blended(d, w.uc_Point, w.f_Blend);
                    // Built from the rest point, so displacements do not add up over calls.
                    MATH_AddVector(&g->dst_Point[i], &g->dst_RestPoint[i], &v);
                }
            }
        }
        if (const auto* events = static_cast<const LineEvt_tdst_List*>(cob->pst_LineEvents)) {
            for (uint32_t e = 0; events->dpst_Events && e < events->ul_Count; ++e) {
                LineEvt* l = events->dpst_Events[e];
                if (!l || l->GetKind() != LineEvt_C_KindMovable) continue;
                for (int end = 0; end < 2; ++end) {
                    MATH_tdst_Vector* point = l->GetPoint(end);
                    float t = 0.0f;
                    // Looks up the point where it is now. Displacements have no part along the
                    // line, so earlier moves have not changed the coordinate searched by.
                    const uint32_t k = MDF_SpringSurface_Locate(d, point, &t);
                    if (k + 1 >= n) continue;
                    const V v = Blended(d, k, t);
                    MATH_AddVector(point, l->GetRestPoint(end), &v);
                }
            }
        }
    }
    if (rewinding) {
        // Keeps the line's speed at zero for as long as the rewind lasts.
        std::copy(d->dst_Positions, d->dst_Positions + n, d->dst_Previous);
    } else if (d->ul_Flags & kReverse) {
        // The first draw after a rewind sends the line back the way it came.
        d->ul_Flags &= ~kReverse;
        // Swapping the two reverses the speed in Step: from -0.9 to -1.0 becomes from -1.0 to
        // -0.9, and the next position is -0.8. It comes after the meshes are displaced, so it
        // shows from the next call on.
        for (uint32_t i = 0; i < n; ++i) std::swap(d->dst_Positions[i], d->dst_Previous[i]);
    }
}
