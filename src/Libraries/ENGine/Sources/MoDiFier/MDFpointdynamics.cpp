// Point dynamics: points joined by springs in the owner's local space, moved
// by gravity and a noise-driven wind, held above planes and pushed out of the
// collision objects of the owner's partners. Each point drives a position
// kept elsewhere (an attached matrix's translation or a group object's
// position); a point whose position names nothing stays out of the step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

using Point = MDF_tdst_PointDynamicsPoint;
using V = MATH_tdst_Vector;

// The flag word matters here: kPinned is tested against a point's ul_Flags, while the next three
// are tested against the flags of the whole point set. The values 0x1 and 0x2 therefore mean
// different things depending on which word is read.
constexpr uint32_t kPinned = 0x1;
constexpr uint32_t kFromRest = MDF_C_PointDynamicsLinked;
constexpr uint32_t kKeepFather = 0x2;
constexpr uint32_t kNoObjects = 0x4;
constexpr uint16_t kCollidable = 0x8000;  // first flag word of the other's extended record
// Upper bound in seconds on the smoothed step, one thirtieth of a second. The integration
// multiplies by the step squared, so a long frame would otherwise throw the points far.
constexpr float kMaxStep = 0.033333335f;

float Dot(const V& a, const V& b) { return MATH_fDotProduct(&a, &b); }
V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Add(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Scale(const V& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
// Normalised; a zero vector stays zero.
V Unit(const V& v) {
    const float n2 = Dot(v, v);
    return n2 > 0.0f ? Scale(v, 1.0f / std::sqrt(n2)) : v;
}

// The steps below use this test before moving a point by forces or contacts. It also guards the
// dereference of pst_Source, so it has to come first in each loop.
bool Free(const Point& p) { return p.pst_Source && !(p.ul_Flags & kPinned); }
// A partner slot counts as free when it is null or when its two lowest bits are 01. An aligned
// object pointer has those bits clear, so a value ending in 5 is skipped while one ending in 8 is
// followed.
bool FreeEntry(const OBJ_tdst_GameObject* o) { return !o || (reinterpret_cast<uintptr_t>(o) & 3) == 1; }

// Turn is used for directions such as gravity, wind and normals, Place for positions. Swapping
// them would mix the matrix translation into a direction or lose it from a position.
V Turn(const MATH_tdst_Matrix& M, const V& v) {
    V out;
    MATH_TransformVector(&out, &M, &v);
    return out;
}
V Place(const MATH_tdst_Matrix& M, const V& v) {
    V out;
    MATH_TransformVertex(&out, &M, &v);
    return out;
}

// Brings noise from the range -1 to 1 into 0 to 1, to be used as a blend weight: noise of 0 gives
// 0.5. The offsets are added unscaled, which is what lets them wrap without a visible jump.
float NoiseAt(const MDF_tdst_PointDynamics* d, const Point& p) {
    const float u = d->f_NoiseOffsetU + d->f_NoiseScaleU * p.f_NoiseU;
    const float v = d->f_NoiseScaleV * p.f_NoiseV + d->f_NoiseOffsetV;
    return (MDF_PerlinNoise2D(u, v) + 1.0f) / 2.0f;
}

// The object's bounding sphere in world space.
bool BoundingSphere(const OBJ_tdst_GameObject* o, V* centre, float* radius) {
    const float* bv = o->pst_BV;
    // On failure neither output is written, so a caller must test the result before reading centre
    // or radius.
    if (!bv || !o->pst_Matrices) return false;
    const MATH_tdst_Matrix& M = o->pst_Matrices[0];
    switch (OBJ_BV_GetType(bv)) {
        case OBJ_C_BV_Sphere:
        case OBJ_C_BV_Cylinder: {
            const V c{bv[0], bv[1], bv[2]};
            *centre = Place(M, c);
            // For both round shapes the first three floats are the centre and the fourth the
            // radius. A cylinder adds its half height as the fifth, so radius 3 and half height 4
            // give a sphere of radius 5.
            float r = bv[3];
            // A cylinder's sphere reaches its rims.
            if (OBJ_BV_GetType(bv) == OBJ_C_BV_Cylinder) r = std::sqrt(bv[3] * bv[3] + bv[4] * bv[4]);
            *radius = r * MATH_fGetMaxScale(&M);
            return true;
        }
        default: {
            // A box relative to the position: its middle and half diagonal.
            const V lo{bv[0], bv[1], bv[2]}, hi{bv[3], bv[4], bv[5]};
            *centre = Add(M.T, Scale(Add(lo, hi), 0.5f));
            // The box is offset by the translation alone, without rotation or scale. Corners at -1
            // and 1 on each axis give a half diagonal of about 1.73.
            const V half = Scale(Sub(hi, lo), 0.5f);
            *radius = std::sqrt(Dot(half, half));
            return true;
        }
    }
}

// A cheap test in world space made before any point is looked at. The owner is always reduced to a
// sphere, and a missing volume or matrix on either side counts as no meeting.
bool VolumesMeet(const OBJ_tdst_GameObject* owner, const OBJ_tdst_GameObject* other) {
    V c;
    float r;
    if (!BoundingSphere(owner, &c, &r)) return false;
    const float* bv = other->pst_BV;
    if (!bv || !other->pst_Matrices) return false;
    const MATH_tdst_Matrix& M = other->pst_Matrices[0];
    if (OBJ_BV_GetType(bv) == OBJ_C_BV_Sphere) {
        const V oc = Place(M, V{bv[0], bv[1], bv[2]});
        return INT_SphereSphere(&c, r, &oc, bv[3] * MATH_fGetMaxScale(&M)) != 0;
    }
    const V lo = Add(M.T, V{bv[0], bv[1], bv[2]}), hi = Add(M.T, V{bv[3], bv[4], bv[5]});
    return INT_SphereAABBoxOverlap(&c, r, &lo, &hi) != 0;
}

}  // namespace

// ------------------------------------------------------------------ noise

float MDF_PerlinNoise2D(float x, float y) {
    // The shift makes truncation act as floor for inputs down to -4096: -0.25 becomes 4095.75,
    // giving cell 4095 and fraction 0.75. As 4096 is a multiple of 256, the pattern itself does
    // not move.
    const float sx = x + 4096.0f, sy = y + 4096.0f;
    const int32_t i = static_cast<int32_t>(sx), j = static_cast<int32_t>(sy);
    const float fx = sx - static_cast<float>(i), fy = sy - static_cast<float>(j);
    // The lattice repeats every 256 cells through the masks. The sums a + j0 and the like are not
    // masked again, so the permutation table must reach at least its largest value plus 255.
    const int32_t a = MATH_gal_NoisePerm[i & 255], b = MATH_gal_NoisePerm[(i + 1) & 255];
    const int32_t j0 = j & 255, j1 = (j + 1) & 255;
    auto g = [](int32_t k, float u, float v) {
        const float* grad = MATH_gaf_NoiseGrad2[MATH_gal_NoisePerm[k]];
        return grad[0] * u + grad[1] * v;
    };
    const float q00 = g(a + j0, fx, fy), q10 = g(b + j0, fx - 1.0f, fy);
    const float q01 = g(a + j1, fx, fy - 1.0f), q11 = g(b + j1, fx - 1.0f, fy - 1.0f);
    // Smoothstep weights have zero slope at both cell borders, so neighbouring cells join without
    // a crease. A fraction of 0.25 becomes 0.15625, and 0.5 stays 0.5.
    const float sfx = fx * fx * (3.0f - 2.0f * fx), sfy = fy * fy * (3.0f - 2.0f * fy);
    const float u = q00 + (q10 - q00) * sfx, w = q01 + (q11 - q01) * sfx;
    return u + (w - u) * sfy;
}

// ------------------------------------------------------------------ steps

void MDF_PointDynamics_Wind(MDF_tdst_PointDynamics* d, float h) {
    OBJ_tdst_GameObject* o = d->pst_Owner;
    V w;
    // A wind reported by the list replaces the set's own low-to-high wind. In this branch
    // st_WindLow serves as a multiplier for each axis in the owner's space, and the noise scales
    // the result for each point.
    if (WindList_GetWind(WindList_Get(), o, OBJ_GetWindReceiver(o), &w) == 1) {
        V local = Turn(d->st_OwnerInverse, w);
        local = {local.x * d->st_WindLow.x, local.y * d->st_WindLow.y, local.z * d->st_WindLow.z};
        for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
            Point& p = d->dst_Points[i];
            // The push is added to st_Wind rather than stored, and it stays there until the forces
            // are gathered. This step must therefore run before MDF_PointDynamics_GatherForces to
            // count in the same frame.
            if (Free(p)) MATH_AddScaleVector(&p.st_Wind, &p.st_Wind, &local, NoiseAt(d, p));
        }
    } else {
        // Here both vectors are already in the owner's space and are not turned. Each point gets
        // low plus span times its noise: low 2 and high 6 with noise 0.5 give 4.
        const V span = Sub(d->st_WindHigh, d->st_WindLow);
        if (MATH_IsNullVector(&span)) return;  // a still day: the noise does not run
        for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
            Point& p = d->dst_Points[i];
            if (!Free(p)) continue;
            MATH_AddEqualVector(&p.st_Wind, &d->st_WindLow);
            MATH_AddScaleVector(&p.st_Wind, &p.st_Wind, &span, NoiseAt(d, p));
        }
    }
    // The noise field slides under the points at a rate set by the time step. Taking off 512, two
    // whole lattice periods, leaves the noise unchanged at the wrap while keeping the offset small
    // enough for float precision.
    d->f_NoiseOffsetU += h * d->f_NoiseSpeedU;
    if (d->f_NoiseOffsetU > 512.0f) d->f_NoiseOffsetU -= 512.0f;
    d->f_NoiseOffsetV += h * d->f_NoiseSpeedV;
    if (d->f_NoiseOffsetV > 512.0f) d->f_NoiseOffsetV -= 512.0f;
}

void MDF_PointDynamics_GatherForces(MDF_tdst_PointDynamics* d) {
    // Gravity is kept in world space while the points live in the owner's, so it is turned once
    // for the whole set. This relies on st_OwnerInverse having been refreshed for the current
    // frame.
    const V g = Turn(d->st_OwnerInverse, d->st_Gravity);
    for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
        Point& p = d->dst_Points[i];
        if (!Free(p)) continue;
        p.st_Acceleration = Add(Add(g, p.st_Wind), p.st_Extra);
        // Wind and extra push are spent here, so each contribution acts for one step. Without the
        // reset they would pile up from frame to frame.
        p.st_Wind = p.st_Extra = V{};
    }
}

void MDF_PointDynamics_Integrate(MDF_tdst_PointDynamics* d, float h) {
    OBJ_tdst_GameObject* o = d->pst_Owner;
    OBJ_tdst_HierarchyLink* link = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && o->pst_Base
                                       ? OBJ_pst_GetLink(o)
                                       : nullptr;
    // Read once before the loops, because both of them depend on it and the flag is cleared only
    // at the end.
    const bool from_rest = (d->ul_Flags & kFromRest) != 0;
    if (!(d->ul_Flags & kKeepFather) && link && link->pst_FatherInit && link->pst_FatherInit->pst_Matrices) {
        // Pinned points ride with the first father; the owner no longer does.
        MATH_tdst_Matrix world, F;
        MATH_MulMatrixMatrix(&world, &link->st_LocalMatrix, &link->pst_FatherInit->pst_Matrices[0]);
        // The local matrix under the first father gives a world placement, and the owner's inverse
        // brings that into the owner's present space. F is thus the movement the pinned points
        // must follow relative to the owner.
        MATH_MulMatrixMatrix(&F, &world, &d->st_OwnerInverse);
        // Leaves F a rigid frame, so scale in the fathers or the owner does not stretch the pinned
        // points apart.
        MATH_Orthonormalize(&F);
        link->pst_Father = nullptr;
        for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
            Point& p = d->dst_Points[i];
            if (!p.pst_Source || !(p.ul_Flags & kPinned)) continue;
            // For a pinned point st_Previous is a fixed reference, not the last position. It is
            // captured on the first step and every later placement starts from it, so errors do
            // not build up.
            if (from_rest) p.st_Previous = *p.pst_Source;
            *p.pst_Source = Place(F, p.st_Previous);
        }
    }
    for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
        Point& p = d->dst_Points[i];
        if (!Free(p)) continue;
        // Previous equal to current means zero velocity, so a freshly linked point starts still,
        // whatever st_Previous held before.
        if (from_rest) p.st_Previous = *p.pst_Source;
        const V s = *p.pst_Source;
        // Verlet integration: velocity is not stored but implied by the gap between current and
        // previous position. With s 1.0, previous 0.9, acceleration -10 and h 0.02 the next
        // position is 1.1 - 0.004 = 1.096. Any later code that moves either position also changes
        // the speed.
        V next = Sub(Scale(s, 2.0f), p.st_Previous);
        MATH_AddScaleVector(&next, &next, &p.st_Acceleration, h * h);
        p.st_Previous = s;
        *p.pst_Source = next;
    }
    // From the next step on, st_Previous carries real motion and must not be overwritten.
    d->ul_Flags &= ~kFromRest;
}

// Changes speed by moving st_Previous towards the current position, which stays put. It must run
// after the contact has corrected that position, and n should be of unit length for the split into
// normal and sliding parts to hold.
void MDF_PointDynamics_Friction(MDF_tdst_PointDynamics* d, MDF_tdst_PointDynamicsPoint* p, const V* n) {
    const V v = Sub(*p->pst_Source, p->st_Previous);
    V along;
    MATH_ScaleVector(&along, n, Dot(*n, v));
    const V t = Sub(v, along);
    // The choice rests on sliding movement alone: more than 0.01 units in this step takes the
    // sliding coefficient, less the resting one.
    const float k = Dot(t, t) > 0.0001f ? d->f_SlidingFriction : d->f_RestingFriction;
    // The coefficient is the share of movement that is kept, so 1 means no friction and 0 a full
    // stop. With the point at 5, previous at 4.9 and k 0.5, previous becomes 4.95 and the step
    // halves, its normal part included.
    p->st_Previous = Add(Scale(*p->pst_Source, 1.0f - k), Scale(p->st_Previous, k));
}

void MDF_PointDynamics_CollidePlanes(MDF_tdst_PointDynamics* d) {
    for (uint32_t k = 0; d->dst_Planes && k < d->ul_PlaneCount; ++k) {
        const MDF_tdst_PointDynamicsPlane& plane = d->dst_Planes[k];
        for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
            Point& p = d->dst_Points[i];
            if (!Free(p)) continue;
            // The signed distance is negative below the plane. With normal (0, 0, 1) and D of 1, a
            // point at height 0.8 gives -0.2 and is lifted by 0.2 to lie on the plane, which needs
            // a unit normal. Planes are in the owner's space, like the points.
            const float m = Dot(plane.st_Normal, *p.pst_Source) - plane.f_D;
            if (!(m < 0.0f)) continue;
            MATH_AddScaleVector(p.pst_Source, p.pst_Source, &plane.st_Normal, -m);
            MDF_PointDynamics_Friction(d, &p, &plane.st_Normal);
        }
    }
}

// Springs are length constraints rather than forces. Each correction is written at once and seen
// by the next spring, so the order of springs affects the result and more passes bring the lengths
// closer to rest.
void MDF_PointDynamics_SolveSprings(MDF_tdst_PointDynamics* d) {
    for (uint32_t pass = 0; pass < d->ul_Passes; ++pass) {
        for (uint32_t k = 0; d->dst_Springs && k < d->ul_SpringCount; ++k) {
            const MDF_tdst_PointDynamicsSpring& s = d->dst_Springs[k];
            if (s.ul_A >= d->ul_PointCount || s.ul_B >= d->ul_PointCount) continue;
            Point& a = d->dst_Points[s.ul_A];
            Point& b = d->dst_Points[s.ul_B];
            if (!a.pst_Source || !b.pst_Source) continue;
            const V delta = Sub(*b.pst_Source, *a.pst_Source);
            const float L = std::sqrt(Dot(delta, delta));
            // Coinciding ends give no direction to push along, and the division below would fail.
            if (L == 0.0f) continue;
            // The stretch as a share of the present length, positive when too long. Length 2 with
            // rest 1 gives 0.5; two free ends each move a quarter of delta, 0.5 units, and the
            // length becomes 1.
            const float e = (L - s.f_Rest) / L;
            if (a.ul_Flags & kPinned) {
                // With this end pinned the other takes the whole correction instead of half, so
                // one visit still restores the rest length.
                MATH_AddScaleVector(b.pst_Source, b.pst_Source, &delta, -e);
            } else if (b.ul_Flags & kPinned) {
                MATH_AddScaleVector(a.pst_Source, a.pst_Source, &delta, e);
            } else {
                MATH_AddScaleVector(a.pst_Source, a.pst_Source, &delta, e * 0.5f);
                MATH_AddScaleVector(b.pst_Source, b.pst_Source, &delta, -e * 0.5f);
            }
        }
    }
}

// Returns 1 when at least one point was pushed out, otherwise 0. It works directly on the point
// positions, so shapes handled later see what earlier ones corrected.
int MDF_PointDynamics_CollideObject(MDF_tdst_PointDynamics* d, OBJ_tdst_GameObject* other) {
    if (!(other->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !other->pst_Matrices) return 0;
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(other);
    const COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
    if (!set || !set->dpst_Cob || !(other->pst_Extended->uw_CustomFlags & kCollidable)) return 0;
    // Rejects distant partners before the matrix inversion and the loops over shapes and points,
    // which are the costly part.
    if (!VolumesMeet(d->pst_Owner, other)) return 0;
    const MATH_tdst_Matrix& O = other->pst_Matrices[0];
    // The other's space into the owner's, and back.
    MATH_tdst_Matrix T, Tinv;
    // Boxes and triangles are tested in the other's space through Tinv and the result is sent back
    // through T. Spheres and cylinders are instead brought into the owner's space.
    MATH_MulMatrixMatrix(&T, &O, &d->st_OwnerInverse);
    MATH_InvertMatrix(&Tinv, &T);
    int contact = 0;
    const uint32_t n = std::min<uint32_t>(set->uc_NbCobs, COL_C_MaxCobs);
    for (uint32_t c = 0; c < n; ++c) {
        const COL_tdst_Cob* cob = set->dpst_Cob[c];
        // Each shape has its own bit in the enable mask, so shape 2 is tested only when bit 0x4 is
        // set.
        if (!cob || !(set->uc_EnableMask & (1u << c)) || !cob->p_Data) continue;
        const auto* shape = static_cast<const COL_tdst_CobShape*>(cob->p_Data);
        switch (cob->uc_Kind) {
            case COL_C_Cob_Box: {
                const auto* box = static_cast<const COL_tdst_Box*>(shape->p_Shape);
                if (!box) break;
                for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
                    Point& p = d->dst_Points[i];
                    if (!Free(p)) continue;
                    // In the box's own space its faces line up with the axes, so plain comparisons
                    // suffice even when the object is rotated.
                    V q = Place(Tinv, *p.pst_Source);
                    const V& lo = box->st_Min;
                    const V& hi = box->st_Max;
                    // The comparisons are strict, so a point lying exactly on a face is not in
                    // contact and is left alone.
                    if (!(q.x > lo.x && q.x < hi.x && q.y > lo.y && q.y < hi.y && q.z > lo.z && q.z < hi.z)) continue;
                    // The nearest face, ties to the face met first.
                    V axis{1, 0, 0};
                    // The search begins with the +x face and the table holds the other five. In a
                    // box from -1 to 1, a point at (0.9, 0, 0) is 0.1 from that face and is moved
                    // to x = 1.
                    float best = hi.x - q.x;
                    float* coord = &q.x;
                    float to = hi.x;
                    const struct {
                        float distance;
                        V axis;
                        float* coord;
                        float to;
                    } faces[] = {{q.x - lo.x, {-1, 0, 0}, &q.x, lo.x}, {q.y - lo.y, {0, -1, 0}, &q.y, lo.y},
                                 {hi.y - q.y, {0, 1, 0}, &q.y, hi.y},  {q.z - lo.z, {0, 0, -1}, &q.z, lo.z},
                                 {hi.z - q.z, {0, 0, 1}, &q.z, hi.z}};
                    for (const auto& f : faces) {
                        if (f.distance < best) {
                            best = f.distance;
                            axis = f.axis;
                            coord = f.coord;
                            to = f.to;
                        }
                    }
                    *coord = to;
                    *p.pst_Source = Place(T, q);
                    // T may contain scale, so the turned axis is brought back to unit length
                    // before the friction splits movement along it.
                    const V normal = Unit(Turn(T, axis));
                    MDF_PointDynamics_Friction(d, &p, &normal);
                    contact = 1;
                }
                break;
            }
            case COL_C_Cob_Sphere: {
                const auto* sphere = static_cast<const COL_tdst_Sphere*>(shape->p_Shape);
                if (!sphere) break;
                const V centre = Place(T, sphere->st_Centre);
                float radius = sphere->f_Radius;
                if (O.ul_Type & MATH_Ci_TypeScale) radius *= MATH_fGetMaxScale(&O);
                for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
                    Point& p = d->dst_Points[i];
                    if (!Free(p)) continue;
                    const V out = Sub(*p.pst_Source, centre);
                    const float r = std::sqrt(Dot(out, out));
                    // A point exactly at the centre has no outward direction and would divide by
                    // zero, so it is left where it is. Otherwise the offset is stretched to the
                    // radius: 0.5 inside a radius of 2 is multiplied by 4.
                    if (!(r > 0.0f && r < radius)) continue;
                    *p.pst_Source = Add(centre, Scale(out, radius / r));
                    p.st_Previous = *p.pst_Source;  // it stops there
                    contact = 1;
                }
                break;
            }
            case COL_C_Cob_Cylinder: {
                const auto* cyl = static_cast<const COL_tdst_Cylinder*>(shape->p_Shape);
                if (!cyl) break;
                V centre = Place(T, cyl->st_Centre);
                float radius = cyl->f_Radius;
                if (const DYN_tdst_Dynamics* dyn = OBJ_GetDynamics(other)) {
                    // A moving cylinder reaches back along its last step.
                    V speed;
                    DYN_GetSpeed(dyn, &speed);
                    // The centre steps back by the last movement and the radius grows by its
                    // length, so a fast cylinder still catches points it passed over. A step of
                    // 0.3 turns a radius of 1 into 1.3.
                    const V step = Turn(d->st_OwnerInverse, Scale(speed, TIM_gf_FrameTime));
                    centre = Sub(centre, step);
                    radius += std::sqrt(Dot(step, step));
                }
                // f_Height is applied both ways from the centre, so it acts as a half height. The
                // cylinder is taken as upright along the owner's z axis.
                const float bottom = centre.z - cyl->f_Height, top = centre.z + cyl->f_Height;
                for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
                    Point& p = d->dst_Points[i];
                    if (!Free(p)) continue;
                    V& s = *p.pst_Source;
                    if (!(s.z > bottom && s.z < top)) continue;
                    V flat{s.x - centre.x, s.y - centre.y, 0.0f};
                    const float r = std::sqrt(Dot(flat, flat));
                    if (!(r < radius)) continue;
                    // Three ways out compete: the side, the top and the bottom. The shortest
                    // normally wins: pen 0.5, up 0.1, down 1.9 leaves by the top, pen 0.2, up 0.4,
                    // down 0.3 by the side, and pen 0.5, up 1.7, down 0.3 by the bottom.
                    const float pen = radius - r, up = top - s.z, down = s.z - bottom;
                    V normal;
                    if (up < pen && up < down) {
                        s.z = top;
                        normal = {0, 0, 1};
                    } else if (pen <= down || !(up > down)) {
                        // On the axis itself flat is zero and is not normalised, which avoids a
                        // division by zero; the push then moves nothing.
                        if (r > 0.0f) MATH_ScaleEqualVector(&flat, 1.0f / r);
                        MATH_AddScaleVector(&s, &s, &flat, pen);
                        normal = flat;
                    } else {
                        s.z = bottom;
                        normal = {0, 0, -1};
                    }
                    MDF_PointDynamics_Friction(d, &p, &normal);
                    contact = 1;
                }
                break;
            }
            case COL_C_Cob_Triangles: {
                const COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
                if (!g || !g->dst_Element || !g->dst_Point || !g->dst_FaceNormal) break;
                // Face normals sit in one array across all elements, so each element needs the
                // index of its first face. Triangle counts of 3, 5 and 2 give starts of 0, 3 and
                // 8.
                std::vector<uint32_t> first(g->l_NbElements, 0);
                for (uint32_t e = 1; e < g->l_NbElements; ++e)
                    first[e] = first[e - 1] + g->dst_Element[e - 1].uw_NbTriangles;
                for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
                    Point& p = d->dst_Points[i];
                    if (!Free(p)) continue;
                    const V q = Place(Tinv, *p.pst_Source);
                    // Bounds how far along the face normal a hit may lie, in the other's space. A
                    // point deeper than that is not pulled out, which keeps it from being drawn to
                    // a far wall of the mesh.
                    float best = 0.2f;
                    int32_t hit_face = -1;
                    V hit{};
                    auto test = [&](uint32_t e, uint32_t f) {
                        const COL_tdst_CobElement& el = g->dst_Element[e];
                        // Element, face and point indices come from the collision data, so they
                        // are checked before use, and a triangle with a bad index is skipped.
                        if (f >= el.uw_NbTriangles || !el.dst_Triangle || first[e] + f >= g->l_NbFaces) return;
                        const COL_tdst_CobTriangle& tri = el.dst_Triangle[f];
                        for (uint16_t k : tri.auw_Point) {
                            if (k >= g->l_NbPoints) return;
                        }
                        float t = 0.0f;
                        V at;
                        const V& normal = g->dst_FaceNormal[first[e] + f];
                        // The ray starts at the point and runs along the face normal. A hit ahead
                        // of it means the point is behind the face, and the hit is where it would
                        // surface. Keeping the smallest t selects the nearest such face.
                        if (INT_RayTriangle(&q, &normal, &g->dst_Point[tri.auw_Point[0]], &g->dst_Point[tri.auw_Point[1]],
                                            &g->dst_Point[tri.auw_Point[2]], &t, &at, 0) &&
                            t > 0.0f && t < best) {
                            best = t;
                            hit = at;
                            hit_face = static_cast<int32_t>(first[e] + f);
                        }
                    };
                    // When cells exist only the triangles they list are tested, otherwise all of
                    // them. A triangle listed in several cells is tested again without effect,
                    // because a new hit must be strictly nearer.
                    const COL_tdst_CellSet* cells = g->pst_Cells;
                    if (cells && cells->dst_Cell) {
                        for (int32_t ci = 0; ci < cells->l_NbCells; ++ci) {
                            const COL_tdst_Cell& cell = cells->dst_Cell[ci];
                            for (int32_t l = 0; cell.dst_List && l < cell.l_NbLists; ++l) {
                                const COL_tdst_CellList& list = cell.dst_List[l];
                                if (list.uw_Element >= g->l_NbElements || !list.puw_Triangle) continue;
                                for (uint32_t k = 0; k < list.uw_NbTriangles; ++k) test(list.uw_Element, list.puw_Triangle[k]);
                            }
                        }
                    } else {
                        for (uint32_t e = 0; e < g->l_NbElements; ++e) {
                            for (uint32_t f = 0; f < g->dst_Element[e].uw_NbTriangles; ++f) test(e, f);
                        }
                    }
                    if (hit_face < 0) continue;
                    *p.pst_Source = Place(T, hit);
                    const V normal = Unit(Turn(T, g->dst_FaceNormal[hit_face]));
                    MDF_PointDynamics_Friction(d, &p, &normal);
                    contact = 1;
                }
                break;
            }
            default:
                break;
        }
    }
    return contact;
}

void MDF_PointDynamics_CollideNearby(MDF_tdst_PointDynamics* d) {
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(d->pst_Owner);
    const COL_tdst_PartnerList* list = col ? col->pst_Partners : nullptr;
    for (uint32_t k = 0; list && list->dpst_Object && k < list->ul_NbObjects; ++k) {
        OBJ_tdst_GameObject* other = list->dpst_Object[k];
        if (FreeEntry(other) || other == d->pst_Owner) continue;
        // A later partner overwrites an earlier one, so after a step this names the last object
        // touched, not the first or the deepest.
        if (MDF_PointDynamics_CollideObject(d, other)) d->pst_Collided = other;
    }
}

// Springs can pull points back into surfaces and contacts can stretch springs, so the two
// alternate. Friction acts on each contact and may therefore damp a point several times in one
// step.
void MDF_PointDynamics_Relax(MDF_tdst_PointDynamics* d) {
    const bool objects = !(d->ul_Flags & kNoObjects);
    for (uint32_t i = 0; i < d->ul_Iterations; ++i) {
        MDF_PointDynamics_CollidePlanes(d);
        if (objects) MDF_PointDynamics_CollideNearby(d);
        MDF_PointDynamics_SolveSprings(d);
    }
    // Contacts run once more because the last spring pass may have moved points inside something.
    // Planes come last and so have the final word over objects. With zero iterations this is all
    // that happens.
    if (objects) MDF_PointDynamics_CollideNearby(d);
    MDF_PointDynamics_CollidePlanes(d);
}

// ------------------------------------------------------------------ callbacks

void MDF_PointDynamics_Apply(MDF_tdst_Modifier* m, void*) {
    if (m->ul_Flags & MDF_C_Frozen) return;
    auto* d = static_cast<MDF_tdst_PointDynamics*>(m->p_Data);
    if (!d || !d->pst_Owner || !d->pst_Owner->pst_Matrices) return;
    // Cleared on each active step, so the recorded object belongs to the latest step. A frozen
    // modifier returns earlier and keeps the old one.
    d->pst_Collided = nullptr;
    const float dt = std::clamp(TIM_gf_FrameTime, 0.005f, 0.0333333015f);
    // Blends the clamped frame time with the earlier step, because a jumping step would change the
    // speed implied by the stored positions. With smoothing 0.5, an old step of 0.033 and a frame
    // of 0.017 give 0.025.
    d->f_SmoothedStep = (1.0f - d->f_Smoothing) * d->f_SmoothedStep + d->f_Smoothing * dt;
    const float h = std::min(d->f_SmoothedStep, kMaxStep);
    // Has to come before the four calls below, which all work in the owner's space through this
    // inverse. Their order matters too: wind is accumulated, gathered into acceleration,
    // integrated, and only then corrected by contacts and springs.
    MATH_InvertMatrix(&d->st_OwnerInverse, &d->pst_Owner->pst_Matrices[0]);
    MDF_PointDynamics_Wind(d, h);
    MDF_PointDynamics_GatherForces(d);
    MDF_PointDynamics_Integrate(d, h);
    MDF_PointDynamics_Relax(d);
}

void MDF_PointDynamics_Reinit(MDF_tdst_Modifier* m) {
    auto* d = static_cast<MDF_tdst_PointDynamics*>(m->p_Data);
    if (!d) return;
    // Binding the links starts every bound point at rest with no forces.
    MDF_PointDynamics_ResolveLinks(m);
    d->f_NoiseOffsetU = d->f_NoiseOffsetV = 0.0f;
    // Starting at a thirtieth of a second gives the first blend a sensible history instead of
    // zero.
    d->f_SmoothedStep = 0.033333335f;
    d->f_Smoothing = 0.5f;
    OBJ_tdst_GameObject* o = m->pst_GO;
    // The entries are treated below as one array of matrices, so an owner flagged as holding
    // pointers, or without attached matrices, stops here. The dynamics are already reset by then.
    if (!o || (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) ||
        !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) || !o->pst_Base)
        return;
    OBJ_tdst_AttachedMatrices* a = o->pst_Base->pst_AddMatrix;
    GraphicObject* go = OBJ_GetVisualGraphicObject(o);
    const MeshRecord* mesh =
        go && GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Mesh ? reinterpret_cast<const MeshRecord*>(go) : nullptr;
    const MeshSkin* skin = mesh ? mesh->pst_Skin : nullptr;
    if (!a || !a->ul_Count || !a->p_Entries || !skin || !skin->dpst_Bones) return;
    // Each bone names its attached matrix; its reference translation is the
    // rest position turned inside out, hence the negation after.
    auto* matrices = static_cast<MATH_tdst_Matrix*>(a->p_Entries);
    for (uint32_t b = 0; b < skin->uw_NbBones; ++b) {
        const MeshBone* bone = skin->dpst_Bones[b];
        if (!bone || bone->uw_BoneId >= a->ul_Count) continue;
        matrices[bone->uw_BoneId].T = bone->st_Matrix.T;
        // Marks the matrix as carrying a translation, in addition to whatever its type already
        // said.
        matrices[bone->uw_BoneId].ul_Type |= MATH_Ci_TypeTranslation;
    }
    // Negating in a separate pass flips each matrix once, even when two bones name the same one. A
    // translation of (1, 2, 3) becomes (-1, -2, -3).
    for (uint32_t i = 0; i < a->ul_Count; ++i) MATH_NegVector(&matrices[i].T, &matrices[i].T);
}

// ------------------------------------------------------------------ script operations

MDF_tdst_PointDynamics* MDF_PointDynamics_FindData(OBJ_tdst_GameObject* o) {
    // Null comes back for an object without the modifier as well as for a modifier without data,
    // and the script operations treat both as nothing to do. The first matching modifier in the
    // list is used.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return nullptr;
    for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next) {
        if (m->pst_Type && m->pst_Type->ul_Type == MDF_C_Type_PointDynamics)
            return static_cast<MDF_tdst_PointDynamics*>(m->p_Data);
    }
    return nullptr;
}

// Despite the name this returns a mean: the average movement of the free points in the last step,
// divided by the frame time squared. Movements of 0.01 and 0.03 with a frame of 0.02 give 0.02 /
// 0.0004 = 50.
float MDF_PointDynamics_SumValue(OBJ_tdst_GameObject* o) {
    const MDF_tdst_PointDynamics* d = MDF_PointDynamics_FindData(o);
    if (!d) return 0.0f;
    float sum = 0.0f;
    uint32_t n = 0;
    for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
        const Point& p = d->dst_Points[i];
        if (!Free(p)) continue;
        sum += MATH_fDistance(p.pst_Source, &p.st_Previous);
        ++n;
    }
    const float dt = TIM_gf_FrameTime;
    // No free point, or a paused frame, reports no motion.
    if (!n || !(dt > 0.0f)) return 0.0f;
    return sum / static_cast<float>(n) / (dt * dt);
}

// Both vectors are copied, so the caller keeps its own. They must be valid when the object has
// point dynamics; otherwise they are not read. The low one also scales any wind taken from the
// wind list.
void MDF_PointDynamics_SetWindVectors(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* low,
                                      const MATH_tdst_Vector* high) {
    if (MDF_tdst_PointDynamics* d = MDF_PointDynamics_FindData(o)) {
        d->st_WindLow = *low;
        d->st_WindHigh = *high;
    }
}

// Null means either no point dynamics or no contact in the latest step; the caller cannot tell the
// two apart from this result.
OBJ_tdst_GameObject* MDF_PointDynamics_GetCollidedObject(OBJ_tdst_GameObject* o) {
    const MDF_tdst_PointDynamics* d = MDF_PointDynamics_FindData(o);
    return d ? d->pst_Collided : nullptr;
}
