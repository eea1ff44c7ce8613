/*
 * Builds, converts, merges and reads an object's bounding volume, an array of floats with three
 * readings. A box keeps its minimum in words 0 to 2 and maximum in 3 to 5, turned with the object
 * but relative to its position, and a copy in 6 to 11. A sphere or cylinder keeps its centre in 0
 * to 2, radius in 3, a cylinder's half height in 4, and a marker in 5. Large volumes add a box in
 * the object's own axes in 12 to 17. OBJ_UpdateBoundingVolume chooses between converting the
 * volume and rebuilding it from one of the sources.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PClog.h"

namespace {

constexpr const char* kSource = "Libraries\\ENGine\\Sources\\OBJects\\OBJBoundingvolume";
// As floats both markers are NaNs, so an ordinary box maximum in word 5 cannot be mistaken for
// one.
constexpr uint32_t kSphereMarker = 0xFFFFFFFFu;
constexpr uint32_t kCylinderMarker = 0xFFFFFFFEu;

[[noreturn]] void Fail(int line, const char* message, const char* detail = nullptr) {
    ERR_AssertFailed(0, kSource, line, nullptr, message, detail, 1);
}

MATH_tdst_Vector Get(const float* v, int i) { return {v[i], v[i + 1], v[i + 2]}; }
void Put(float* v, int i, const MATH_tdst_Vector& p) {
    v[i] = p.x;
    v[i + 1] = p.y;
    v[i + 2] = p.z;
}

// A null scale means the point is used unscaled.
MATH_tdst_Vector Scaled(const MATH_tdst_Vector* p, const MATH_tdst_Vector* scale) {
    if (!scale) return *p;
    return {p->x * scale->x, p->y * scale->y, p->z * scale->z};
}

// The box starts at word `at`: 0 for the working box, 12 for the large box.
void ExtendBoxAt(float* v, int at, const MATH_tdst_Vector& p) {
    v[at] = std::min(v[at], p.x);
    v[at + 1] = std::min(v[at + 1], p.y);
    v[at + 2] = std::min(v[at + 2], p.z);
    v[at + 3] = std::max(v[at + 3], p.x);
    v[at + 4] = std::max(v[at + 4], p.y);
    v[at + 5] = std::max(v[at + 5], p.z);
}

// On each axis where the box is flat, its minimum is lowered by 0.01.
void FlatAxisRule(float* v, int at) {
    // The test is exact equality, so an axis that is merely thin is left alone. A floor lying at z
    // = 0 gets a minimum z of -0.01.
    for (int i = 0; i < 3; ++i) {
        if (v[at + i] == v[at + 3 + i]) v[at + i] -= 0.01f;
    }
}

bool IsLarge(const OBJ_tdst_GameObject* o) { return o->ul_IdentityFlags & OBJ_C_IdentityFlag_LargeVolume; }

// Calls f(point) for every point of every face cob of the object.
template <class F>
void ForEachFacePoint(const OBJ_tdst_GameObject* o, F f) {
    // Without the flag, a collision set or face geometry, f is simply not called; callers that
    // need a first point must track whether one came.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return;
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    const COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
    if (!set || !set->dpst_Cob) return;
    for (uint32_t i = 0; i < set->uc_NbCobs; ++i) {
        const COL_tdst_Cob* cob = set->dpst_Cob[i];
        const COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
        if (!g) continue;
        for (uint32_t p = 0; g->dst_Point && p < g->l_NbPoints; ++p) f(g->dst_Point[p]);
    }
}

// Mode 0 always recomputes; other modes only fill a volume that is still null.
bool NeedsCompute(const OBJ_tdst_GameObject* o, int mode) { return mode == 0 || OBJ_BV_IsNull(o); }

}  // namespace

// The large-volume flag decides the size here and later whether words 12 to 17 are touched, so it
// must not be switched on for an object whose volume was allocated without it.
float* OBJ_BV_Alloc(uint32_t identity) {
    const uint32_t words = (identity & OBJ_C_IdentityFlag_LargeVolume) ? OBJ_C_BV_LargeWords : OBJ_C_BV_Words;
    return OBJ_NewArray<float>(words);
}

uint32_t OBJ_BV_WordCount(const OBJ_tdst_GameObject* o) {
    return IsLarge(o) ? OBJ_C_BV_LargeWords : OBJ_C_BV_Words;
}

int OBJ_BV_GetType(const float* volume) {
    const uint32_t marker = std::bit_cast<uint32_t>(volume[5]);
    if (marker == kSphereMarker) return OBJ_C_BV_Sphere;
    if (marker == kCylinderMarker) return OBJ_C_BV_Cylinder;
    return OBJ_C_BV_AABBox;
}

void OBJ_BV_SetMarker(float* volume, int kind) {
    volume[5] = std::bit_cast<float>(kind == OBJ_C_BV_Sphere ? kSphereMarker : kCylinderMarker);
}

// Rewrites the volume in place as another kind and returns 1, or returns 0 when asked to keep the
// kind. Asking for the kind it already has is an assertion failure, so callers compare kinds
// first.
int OBJBoundingvolume_ConvertBV(float* v, int kind) {
    if (kind == OBJ_C_BV_KeepKind) return 0;
    if (kind < OBJ_C_BV_AABBox || kind > OBJ_C_BV_KeepKind) Fail(195, "Unknown BV type");
    switch (OBJ_BV_GetType(v)) {
    case OBJ_C_BV_AABBox: {
        if (kind == OBJ_C_BV_AABBox) Fail(177, "Cannot convert AABBox BV to that type.");
        // Read from the copy in words 6 to 11, not from the working box, so whoever builds a box
        // has to refresh that copy.
        const MATH_tdst_Vector mn = Get(v, 6), mx = Get(v, 9);
        const MATH_tdst_Vector c = {(mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f, (mn.z + mx.z) * 0.5f};
        // The radius is half the diagonal: a box from (0,0,0) to (2,4,4) has its centre at (1,2,2)
        // and a radius of sqrt(1 + 4 + 4) = 3.
        const float r = MATH_fDistance(&c, &mx);
        Put(v, 0, c);
        v[3] = r;
        OBJ_BV_SetMarker(v, kind);
        return 1;
    }
    case OBJ_C_BV_Sphere: {
        if (kind == OBJ_C_BV_Sphere) Fail(163, "Cannot convert spherical BV to that type.");
        if (kind == OBJ_C_BV_Cylinder) {
            // The half height equals the radius, so the cylinder encloses the sphere; the centre
            // and radius words are shared by both kinds.
            v[4] = v[3];
            OBJ_BV_SetMarker(v, OBJ_C_BV_Cylinder);
            return 1;
        }
        // Centre and radius are taken out first because the box is written over the same words.
        // Writing the maximum also replaces the marker in word 5, which is what makes the volume a
        // box.
        const MATH_tdst_Vector c = Get(v, 0);
        const float r = v[3];
        const MATH_tdst_Vector mn = {c.x - r, c.y - r, c.z - r}, mx = {c.x + r, c.y + r, c.z + r};
        Put(v, 0, mn);
        Put(v, 3, mx);
        Put(v, 6, mn);
        Put(v, 9, mx);
        return 1;
    }
    default: {
        if (kind == OBJ_C_BV_Cylinder) Fail(191, "Cannot convert cylinder BV to that type.");
        const MATH_tdst_Vector c = Get(v, 0);
        const float r = v[3], h = v[4];
        if (kind == OBJ_C_BV_Sphere) {
            // The distance from the centre to the cylinder's rim: radius 3 and half height 4 give
            // a sphere of radius 5.
            v[3] = MATH_fFastSqrt(r * r + h * h);
            OBJ_BV_SetMarker(v, OBJ_C_BV_Sphere);
            return 1;
        }
        // The radius spans x and y and the half height spans z, as the cylinder stands along z.
        const MATH_tdst_Vector mn = {c.x - r, c.y - r, c.z - h}, mx = {c.x + r, c.y + r, c.z + h};
        Put(v, 0, mn);
        Put(v, 3, mx);
        Put(v, 6, mn);
        Put(v, 9, mx);
        return 1;
    }
    }
}

// A sphere or cylinder is null when its radius is zero, a box when its maximum corner is exactly
// zero. A zero-filled array therefore reads as a null box, which NeedsCompute takes as not yet
// built.
int OBJ_BV_IsNull(const OBJ_tdst_GameObject* o) {
    const float* v = o->pst_BV;
    if (OBJ_BV_GetType(v) != OBJ_C_BV_AABBox) return v[3] == 0.0f ? 1 : 0;
    return v[3] == 0.0f && v[4] == 0.0f && v[5] == 0.0f ? 1 : 0;
}

// A box is already turned with the object, so only the position is added. A sphere or cylinder
// centre is in the object's axes and has to go through the matrix, without scale because the scale
// was applied when the centre was stored.
void OBJ_GetBVCenter(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    const float* v = o->pst_BV;
    const MATH_tdst_Matrix* m = &o->pst_Matrices[0];
    if (OBJ_BV_GetType(v) == OBJ_C_BV_AABBox) {
        *out = {(v[0] + v[3]) * 0.5f + m->T.x, (v[1] + v[4]) * 0.5f + m->T.y, (v[2] + v[5]) * 0.5f + m->T.z};
    } else {
        const MATH_tdst_Vector c = Get(v, 0);
        MATH_TransformVertexNoScale(out, m, &c);
    }
}

void OBJ_BV_Copy(const OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* destination) {
    // The smaller size wins, so copying between a plain and a large object neither reads nor
    // writes past either array. A plain source leaves the large box of the destination as it was.
    const uint32_t n = std::min(OBJ_BV_WordCount(source), OBJ_BV_WordCount(destination));
    std::memcpy(destination->pst_BV, source->pst_BV, n * sizeof(float));
}

// Grows the box of the first object to hold that of the second. A sphere in the second is ignored,
// and the remaining combinations stop with an assertion failure. Only words 0 to 5 change, so the
// caller must refresh the copy in 6 to 11.
void OBJ_MergeBVs(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    float* a = o->pst_BV;
    const float* b = other->pst_BV;
    const int ta = OBJ_BV_GetType(a), tb = OBJ_BV_GetType(b);
    if (ta == OBJ_C_BV_AABBox) {
        if (tb == OBJ_C_BV_Sphere) return;
        if (tb == OBJ_C_BV_Cylinder) Fail(576, "Operation not supported", "Modify OBJ_MergeBVs");
        MATH_tdst_Vector shift;
        // Each box is relative to its own object's position, so the second is moved by the
        // difference. With the objects at x = 10 and x = 12, a box from -1 to 1 becomes 1 to 3.
        MATH_SubVector(&shift, &other->pst_Matrices[0].T, &o->pst_Matrices[0].T);
        MATH_tdst_Vector mn = Get(b, 0), mx = Get(b, 3);
        MATH_AddEqualVector(&mn, &shift);
        MATH_AddEqualVector(&mx, &shift);
        ExtendBoxAt(a, 0, mn);
        ExtendBoxAt(a, 0, mx);
        return;
    }
    // The row is the first volume's kind, sphere or cylinder, and the column the second's, which
    // relies on the three kinds being numbered 0 to 2.
    static constexpr int kLines[2][3] = {{610, 613, 616}, {628, 631, 634}};
    Fail(kLines[ta == OBJ_C_BV_Sphere ? 0 : 1][tb], "Operation not supported", "Modify OBJ_MergeBVs");
}

// The scale applies to the centre only; the radius is stored as given.
void OBJ_BV_InitSphere(float* v, const MATH_tdst_Vector* centre, float radius, const MATH_tdst_Vector* scale) {
    Put(v, 0, Scaled(centre, scale));
    v[3] = radius;
    OBJ_BV_SetMarker(v, OBJ_C_BV_Sphere);
}

// Enlarges the sphere just enough to hold both the old sphere and the point. The result depends on
// the order of the points and is not necessarily the smallest sphere around them all.
void OBJ_BV_GrowSphere(float* v, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale) {
    const MATH_tdst_Vector p = Scaled(point, scale);
    MATH_tdst_Vector c = Get(v, 0);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &p, &c);
    const float dist = MATH_fNormVector(&d);
    const float r = v[3];
    // Also keeps the division below from meeting a zero distance, since the radius is not
    // negative.
    if (dist <= r) return;
    // The centre moves (dist - r) / 2 towards the point. With centre 0, radius 1 and a point at x
    // = 3, k is 1/3, the centre goes to x = 1 and the radius to 2, spanning -1 to 3.
    const float k = (1.0f - r / dist) * 0.5f;
    MATH_AddScaleVector(&c, &c, &d, k);
    Put(v, 0, c);
    v[3] = (r + dist) * 0.5f;
}

void OBJ_BV_InitBoxFromPoint(float* v, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* point) {
    MATH_tdst_Vector p;
    MATH_TransformVector(&p, m, point);
    // Minimum and maximum both start at the point, so later points can only widen the box. Writing
    // word 5 also removes a sphere or cylinder marker.
    Put(v, 0, p);
    Put(v, 3, p);
}

// The large box takes the scale but not the rotation, so the working box can be derived again
// after the object turns without going back to the points.
void OBJ_BV_InitLargeBox(float* v, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale) {
    const MATH_tdst_Vector p = Scaled(point, scale);
    Put(v, 12, p);
    Put(v, 15, p);
}

void OBJ_BV_ExtendLargeBox(float* v, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale) {
    ExtendBoxAt(v, 12, Scaled(point, scale));
}

// Rebuilds the working box from the eight turned corners of the large box. The copy in words 6 to
// 11 is left to the caller.
void OBJ_BV_BoxFromLargeBox(OBJ_tdst_GameObject* o) {
    float* v = o->pst_BV;
    const MATH_tdst_Matrix* m = &o->pst_Matrices[0];
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 choose the maximum on x, y and z: corner 5 takes maximum x, minimum y
        // and maximum z.
        const MATH_tdst_Vector c = {v[(corner & 1) ? 15 : 12], v[(corner & 2) ? 16 : 13], v[(corner & 4) ? 17 : 14]};
        MATH_tdst_Vector p;
        // The large box is already scaled, so scaling here would apply it twice.
        MATH_TransformVectorNoScale(&p, m, &c);
        if (corner == 0) {
            Put(v, 0, p);
            Put(v, 3, p);
        } else {
            ExtendBoxAt(v, 0, p);
        }
    }
}

// The sphere passes through the corners of the large box, with its centre in the object's own
// axes.
void OBJ_BV_SphereFromLargeBox(OBJ_tdst_GameObject* o) {
    float* v = o->pst_BV;
    const MATH_tdst_Vector mn = Get(v, 12), mx = Get(v, 15);
    const MATH_tdst_Vector c = {(mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f, (mn.z + mx.z) * 0.5f};
    Put(v, 0, c);
    v[3] = MATH_fDistance(&mn, &mx) * 0.5f;
    OBJ_BV_SetMarker(v, OBJ_C_BV_Sphere);
}

// Needs a visual whose graphic object is a mesh. Without points the volume stays as it was. For a
// large volume the large box is built first and the requested kind derived from it; otherwise the
// points are used directly.
void OBJ_BV_FromMesh(OBJ_tdst_GameObject* o, int kind) {
    GraphicObject* mesh = OBJ_pst_GetVisual(o)->pst_GO;
    uint32_t n = 0;
    const MATH_tdst_Vector* points = MESH_GetPoints(mesh, &n);
    if (!points || !n) return;
    float* v = o->pst_BV;
    const MATH_tdst_Matrix* m = &o->pst_Matrices[0];
    MATH_tdst_Vector scale_value;
    const MATH_tdst_Vector* scale = nullptr;
    // The scale is read only when the matrix says it has one; otherwise the null pointer means
    // unscaled.
    if (m->ul_Type & MATH_Ci_TypeScale) {
        MATH_GetScale(&scale_value, m);
        scale = &scale_value;
    }
    const bool large = IsLarge(o);
    if (large) {
        OBJ_BV_InitLargeBox(v, &points[0], scale);
        for (uint32_t i = 1; i < n; ++i) OBJ_BV_ExtendLargeBox(v, &points[i], scale);
        // Collision points go in without the object's scale, unlike the mesh points.
        ForEachFacePoint(o, [v](const MATH_tdst_Vector& p) { OBJ_BV_ExtendLargeBox(v, &p, nullptr); });
        // Done in the object's own axes, before the box is turned.
        FlatAxisRule(v, 12);
    }
    if (kind == OBJ_C_BV_Sphere) {
        if (large) {
            OBJ_BV_SphereFromLargeBox(o);
        } else {
            // Starts as a zero-radius sphere on the first point, and the loop grows it from the
            // second on.
            OBJ_BV_InitSphere(v, &points[0], 0.0f, scale);
            for (uint32_t i = 1; i < n; ++i) OBJ_BV_GrowSphere(v, &points[i], scale);
        }
    } else {
        if (large) {
            OBJ_BV_BoxFromLargeBox(o);
        } else {
            OBJ_BV_InitBoxFromPoint(v, m, &points[0]);
            for (uint32_t i = 1; i < n; ++i) {
                MATH_tdst_Vector p;
                MATH_TransformVector(&p, m, &points[i]);
                ExtendBoxAt(v, 0, p);
            }
            ForEachFacePoint(o, [v, m](const MATH_tdst_Vector& q) {
                MATH_tdst_Vector p;
                // The matrix turns these points without scaling them, in keeping with the large
                // box above.
                MATH_TransformVectorNoScale(&p, m, &q);
                ExtendBoxAt(v, 0, p);
            });
            FlatAxisRule(v, 0);
        }
        // Refreshes the copy that a later conversion to a sphere or cylinder reads.
        std::memcpy(v + 6, v, 6 * sizeof(float));
    }
    // Comes last so that the mesh is given the finished volume.
    MESH_SetLastVolume(mesh, v);
}

void OBJ_BV_FromLODFirst(OBJ_tdst_GameObject* o, int kind) {
    OBJ_tdst_Visual* visual = OBJ_pst_GetVisual(o);
    GraphicObject* lod = visual->pst_GO;
    GraphicObject* first = LOD_GetFirstLevel(lod);
    if (!first) return;
    // OBJ_BV_FromMesh takes its mesh from the object's visual, so the first level stands in for
    // the LOD during the call. The LOD must be put back afterwards, or the object would keep
    // showing a single level.
    visual->pst_GO = first;
    OBJ_BV_FromMesh(o, kind);
    visual->pst_GO = lod;
}

// Builds the volume from collision face points alone, unscaled. If there are none, the volume is
// left untouched.
void OBJ_BV_FromCobs(OBJ_tdst_GameObject* o, int kind) {
    float* v = o->pst_BV;
    const MATH_tdst_Matrix* m = &o->pst_Matrices[0];
    bool any = false;
    if (IsLarge(o)) {
        ForEachFacePoint(o, [&](const MATH_tdst_Vector& p) {
            if (!any)
                OBJ_BV_InitLargeBox(v, &p, nullptr);
            else
                OBJ_BV_ExtendLargeBox(v, &p, nullptr);
            any = true;
        });
        if (!any) return;
        FlatAxisRule(v, 12);
    }
    if (kind == OBJ_C_BV_Sphere) {
        if (IsLarge(o)) {
            OBJ_BV_SphereFromLargeBox(o);
            return;
        }
        any = false;
        ForEachFacePoint(o, [&](const MATH_tdst_Vector& p) {
            if (!any)
                OBJ_BV_InitSphere(v, &p, 0.0f, nullptr);
            else
                OBJ_BV_GrowSphere(v, &p, nullptr);
            any = true;
        });
    } else if (kind == OBJ_C_BV_AABBox) {
        // The large-box pass leaves this true, and without the reset the first point would extend
        // the old box instead of starting a new one.
        any = false;
        ForEachFacePoint(o, [&](const MATH_tdst_Vector& p) {
            if (!any)
                OBJ_BV_InitBoxFromPoint(v, m, &p);
            else
                OBJ_BV_ExtendBox(v, m, &p, 1);
            any = true;
        });
        if (!any) return;
        FlatAxisRule(v, 0);
        std::memcpy(v + 6, v, 6 * sizeof(float));
    }
}

void OBJ_BV_FromBones(OBJ_tdst_GameObject* o) {
    float* v = o->pst_BV;
    // Clears any marker, so that OBJ_MergeBVs sees a box, and starts from a point at the object's
    // own position, which the result therefore always contains.
    std::memset(v, 0, 6 * sizeof(float));
    for (uint32_t i = 0; i < OBJ_C_MaxBones; ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(OBJ_pst_GetAnimData(o) ? OBJ_pst_GetAnimData(o)->pst_Group : nullptr, i);
        // Bones are taken by index from 0, and the first missing one ends the loop.
        if (!bone) break;
        // A large bone's working box is derived again from its large box, since the bone may have
        // turned since it was last built.
        if (IsLarge(bone)) OBJ_BV_BoxFromLargeBox(bone);
        OBJ_ComputeGlobalWithLocal(bone);
        OBJ_MergeBVs(o, bone);
    }
    std::memcpy(v + 6, v, 6 * sizeof(float));
}

// The result is a sphere around the object's position whatever kind was asked for. Lights other
// than omni get radius 0, so the volume still counts as null.
void OBJ_BV_FromLight(OBJ_tdst_GameObject* o) {
    const LightRecord* light = LGT_GetLight(o);
    const float radius = light && LGT_Kind(light) == LGT_C_Kind_Omni ? light->f_Far : 0.0f;
    OBJ_BV_InitSphere(o->pst_BV, &MATH_gst_NulVector, radius, nullptr);
}

// A cube of side 1 centred on the object, or a sphere of radius 0.5. The box form fills the copy
// as well, and the large box when there is one.
void OBJ_BV_SetHalfUnit(OBJ_tdst_GameObject* o, int kind) {
    float* v = o->pst_BV;
    if (kind == OBJ_C_BV_Sphere) {
        OBJ_BV_InitSphere(v, &MATH_gst_NulVector, 0.5f, nullptr);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        v[i] = v[6 + i] = -0.5f;
        v[3 + i] = v[9 + i] = 0.5f;
    }
    if (IsLarge(o)) {
        for (int i = 0; i < 3; ++i) {
            v[12 + i] = -0.5f;
            v[15 + i] = 0.5f;
        }
    }
}

// Twice the size of OBJ_BV_SetHalfUnit: from -1 to 1 on each axis, or a sphere of radius 1. A
// large volume gets only its large box set.
void OBJ_BV_SetUnit(OBJ_tdst_GameObject* o, int kind) {
    float* v = o->pst_BV;
    if (IsLarge(o)) {
        for (int i = 0; i < 3; ++i) {
            v[12 + i] = -1.0f;
            v[15 + i] = 1.0f;
        }
        return;
    }
    if (kind == OBJ_C_BV_Sphere) {
        OBJ_BV_InitSphere(v, &MATH_gst_NulVector, 1.0f, nullptr);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        v[i] = v[6 + i] = -1.0f;
        v[3 + i] = v[9 + i] = 1.0f;
    }
}

// Returns 1 when a conversion or a builder ran, even if the builder found no points, and 0
// otherwise. The first source that applies is used: light, then bones, then the visual or
// collision points.
int OBJ_UpdateBoundingVolume(OBJ_tdst_GameObject* o, int mode, int kind) {
    float* v = o->pst_BV;
    if (!v) return 0;
    const int current = OBJ_BV_GetType(v);
    if (kind == OBJ_C_BV_KeepKind) {
        kind = current;
    } else if (!OBJ_BV_IsNull(o) && kind != current) {
        // A volume that holds something is converted without being recomputed, even if it is
        // fixed. A null one has nothing to convert and goes on to be built in the requested kind.
        return OBJBoundingvolume_ConvertBV(v, kind);
    }
    // Mode 1 passes the fixed flag but still fills only null volumes, so a fixed object can get
    // its first volume without having a finished one replaced.
    if (mode != 1 && (o->ul_StatusFlags & OBJ_C_StatusFlag_FixedVolume)) return 0;
    const uint32_t id = o->ul_IdentityFlags;
    const OBJ_tdst_Extended* ext = (id & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
    if (ext && ext->pst_Light) {
        if (!NeedsCompute(o, mode)) return 0;
        OBJ_BV_FromLight(o);
        return 1;
    }
    if (id & OBJ_C_IdentityFlag_Anims) {
        if (!NeedsCompute(o, mode)) return 0;
        OBJ_BV_FromBones(o);
        return 1;
    }
    int computed = 0;
    if (const OBJ_tdst_Visual* visual = OBJ_pst_GetVisual(o)) {
        if (!visual->pst_GO) {
            // A visual without a graphic object falls back on the collision points, like an object
            // with no visual.
            if ((id & OBJ_C_IdentityFlag_ColMap) && NeedsCompute(o, mode)) {
                OBJ_BV_FromCobs(o, kind);
                computed = 1;
            }
        } else if (NeedsCompute(o, mode)) {
            switch (GOBJ_GetTypeNumber(visual->pst_GO)) {
            case GOBJ_C_Type_Mesh:
                OBJ_BV_FromMesh(o, kind);
                computed = 1;
                break;
            case GOBJ_C_Type_6:
                OBJ_BV_SetHalfUnit(o, kind);
                computed = 1;
                break;
            case GOBJ_C_Type_LOD:
                OBJ_BV_FromLODFirst(o, kind);
                computed = 1;
                break;
            default: break;
            }
        }
    } else if ((id & OBJ_C_IdentityFlag_ColMap) && NeedsCompute(o, mode)) {
        OBJ_BV_FromCobs(o, kind);
        computed = 1;
    }
    // Runs after the other sources: in mode 0 it overrides what they built, while in other modes
    // it applies only if the volume is still null.
    if ((id & OBJ_C_IdentityFlag_UnitVolume) && NeedsCompute(o, mode)) {
        OBJ_BV_SetUnit(o, kind);
        computed = 1;
    }
    return computed;
}
