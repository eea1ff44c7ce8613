/*
 * Turns each light shafts modifier into a mesh of quads and draws the meshes later from a fixed
 * queue. Unapply is the entry point: it builds the rays, makes new buffers when the ray count or
 * the build flag asks for them, lays the quads towards the camera and queues the modifier.
 * DrawQueued then walks the queue, advances the clock and empties the queue. The queue, its count
 * and the clock are shared by all modifiers, while rays and buffers belong to each modifier's own
 * data. The order matters, because the quads are only written when the buffers were made for the
 * current ray count.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFshafts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "PCShell/PCtimer.h"

using mdfload::Data;

namespace {

// A queued draw. The matrix is a copy, because the display's stack top changes between queueing
// and drawing. The modifier pointer becomes null when the modifier is unqueued.
struct QueueEntry {
    MDF_tdst_Modifier* pst_Modifier;
    MATH_tdst_Matrix st_Matrix;
};
QueueEntry g_queue[MDF_C_ShaftsQueue];
// Entries below this index are in use, though some may hold a null modifier.
uint32_t g_queued = 0;
// Time fed to the animated noise, advanced once per DrawQueued.
float g_clock = 0.0f;

constexpr uint32_t kModeGrid = 0, kModeNoise = 1, kModeDisc = 2, kModeListed = 3, kModeSkinned = 4,
                   kModeChecker = 5;

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
MATH_tdst_Vector Normalized(const MATH_tdst_Vector& v) {
    MATH_tdst_Vector out;
    VEC_NormalizeSafe(&out, &v);
    return out;
}

// The modes whose rays come from RayFromTriangles, which reads vertices 0 to 2 and 4 to 6.
bool TriangleMode(uint32_t mode) {
    return mode == kModeGrid || mode == kModeNoise || mode == kModeDisc || mode == kModeChecker;
}

// Allocation, quad building and drawing all ask this one test, so that they agree on whether cap
// vertices and a second element exist.
bool CapsOn(const MDF_tdst_LightShafts* d) { return (d->ul_Flags & MDF_C_ShaftsCaps) && d->ul_Mode != kModeSkinned; }

// The rays the counts ask for, limited to what 16-bit vertex indices reach.
uint32_t Fit(int64_t n) { return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, MDF_C_ShaftsMaxRays)); }

// Keeps the array when the count is unchanged. Otherwise the old rays are lost and the caller must
// fill all n new ones. A count of 0 leaves a null array.
void SetRayCount(MDF_tdst_LightShafts* d, uint32_t n) {
    if (n != d->ul_RayCount || !d->dst_Rays) {
        OBJ_Free(d->dst_Rays);
        d->dst_Rays = n ? OBJ_NewArray<MDF_tdst_LightShaftsRay>(n) : nullptr;
        d->ul_RayCount = n;
    }
}

// Starts at V0 + a(V1-V0) + b(V2-V0) and aims at the matching point of the triangle 4, 5, 6, with
// c and e as its parameters. With a and b each running from 0 to 1 the starts cover the whole
// parallelogram, not just the triangle.
MDF_tdst_LightShaftsRay RayFromTriangles(const MATH_tdst_Vector* V, float a, float b, float c, float e) {
    const MATH_tdst_Vector start = Add(Add(V[0], Scale(Sub(V[1], V[0]), a)), Scale(Sub(V[2], V[0]), b));
    const MATH_tdst_Vector end = Add(Add(V[4], Scale(Sub(V[5], V[4]), c)), Scale(Sub(V[6], V[4]), e));
    // The direction is not normalised, so the length counts in multiples of the distance between
    // the two points: with points 10 apart, a length of 0.5 gives a shaft of 5. The length is 0
    // here and the caller must set it.
    return {start, Sub(end, start), 0.0f};
}

// Shifts the start parameters a and b, then the end parameters c and e, then the length. The
// length noise samples the already shifted a and b, so the order of the blocks affects the result.
// An animation flag multiplies the noise coordinates by t; without it the pattern stands still.
void GridNoise(const MDF_tdst_LightShafts* d, float t, float& a, float& b, float& c, float& e,
               MDF_tdst_LightShaftsRay& ray) {
    if (d->f_PosNoiseAmp != 0.0f) {
        const float k = (d->ul_Flags & MDF_C_ShaftsPositionAnim) ? t : 1.0f;
        const float px = a * d->f_PosNoiseFreq * k, py = d->f_PosNoiseFreq * b * k;
        a += MDF_PerlinNoise2D(px, py) * d->f_PosNoiseAmp;
        b += MDF_PerlinNoise2D(px, px) * d->f_PosNoiseAmp;
    }
    if (d->f_DirNoiseAmp != 0.0f) {
        const float k = (d->ul_Flags & MDF_C_ShaftsDirectionAnim) ? t : 1.0f;
        const float px = c * d->f_DirNoiseFreq * k, py = d->f_DirNoiseFreq * e * k;
        c += MDF_PerlinNoise2D(px, py) * d->f_DirNoiseAmp;
        e += MDF_PerlinNoise2D(px, px) * d->f_DirNoiseAmp;
    }
    if (d->f_LengthNoiseAmp != 0.0f) {
        const bool anim = d->ul_Flags & MDF_C_ShaftsLengthAnim;
        const float k = anim ? t : 1.0f;
        const float change = MDF_PerlinNoise2D(a * d->f_LengthNoiseFreq * k, d->f_LengthNoiseFreq * b * k) *
                             d->f_LengthNoiseAmp;
        // Still noise can only lengthen the ray, animated noise may also shorten it, down to 0.
        // With a length of 2 and a change of -0.5, still noise gives 2.5 and animated noise 1.5.
        ray.f_Length = std::max(0.0f, ray.f_Length + (anim ? change : std::fabs(change)));
    }
}

// The length part of the noise for rays without triangle parameters. A negative index samples by
// position, any other by index alone.
void LengthNoise(const MDF_tdst_LightShafts* d, float t, float x, float y, MDF_tdst_LightShaftsRay& ray,
                 int32_t index) {
    if (d->f_LengthNoiseAmp == 0.0f) return;
    const bool anim = d->ul_Flags & MDF_C_ShaftsLengthAnim;
    const float k = anim ? t : 1.0f, f = d->f_LengthNoiseFreq;
    // Sampling by index keeps a skinned ray's still noise constant while its start moves with the
    // bones. For index 1 and a frequency of 0.5 the sample lies at 2 * 0.82412 = 1.64824.
    const float n = index < 0 ? MDF_PerlinNoise2D(x * f * k, y * f * k)
                              : MDF_PerlinNoise1D(static_cast<float>(index + 1) * (f + 0.32412f) * k);
    const float change = n * d->f_LengthNoiseAmp;
    ray.f_Length = std::max(0.0f, ray.f_Length + (anim ? change : std::fabs(change)));
}

// One grid ray at parameters (a, b), which the noise may move.
void GridRay(const MDF_tdst_LightShafts* d, const MATH_tdst_Vector* V, float t, float& a, float& b,
             MDF_tdst_LightShaftsRay& ray) {
    ray.f_Length = d->f_Length;
    // The end takes the parameters from before the noise, so position noise moves only the start
    // and direction noise only the end.
    float c = a, e = b;
    GridNoise(d, t, a, b, c, e, ray);
    // RayFromTriangles overwrites the whole ray, so the length that the noise produced is saved
    // and put back.
    const float length = ray.f_Length;
    ray = RayFromTriangles(V, a, b, c, e);
    ray.f_Length = length;
}

// Mode 4's source position in the owner's frame; false without a source.
bool SkinSource(const MDF_tdst_LightShafts* d, OBJ_tdst_GameObject* owner, MATH_tdst_Vector* s) {
    // In this mode the V count is a packed field: flags in the low 16 bits, the attached matrix
    // index in the high 16. For example 0x00030001 means flag 1 with index 3.
    const uint32_t flags = static_cast<uint32_t>(d->l_CountV) & 0xFFFF;
    const uint32_t bone = static_cast<uint32_t>(d->l_CountV) >> 16;
    OBJ_tdst_GameObject* current = CurrentDisplay ? CurrentDisplay->pst_CurrentGO : nullptr;
    bool found = false;
    // Flag 1 takes the source from a matrix attached to the object being drawn, provided the index
    // is within its count.
    if ((flags & 1) && current && (current->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) &&
        current->pst_Base && current->pst_Base->pst_AddMatrix) {
        const OBJ_tdst_AttachedMatrices* a = current->pst_Base->pst_AddMatrix;
        if (a->p_Entries && bone < a->ul_Count) {
            // Entries that refer to objects give the position from that object's own matrix. Plain
            // matrix entries are relative to the current object and go through its matrix first.
            if (current->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) {
                const OBJ_tdst_GameObject* b = static_cast<const OBJ_tdst_AttachedObject*>(a->p_Entries)[bone].pst_Object;
                if (b && b->pst_Matrices) *s = b->pst_Matrices[0].T, found = true;
            } else if (current->pst_Matrices) {
                MATH_TransformVertex(s, &current->pst_Matrices[0], &static_cast<const MATH_tdst_Matrix*>(a->p_Entries)[bone].T);
                found = true;
            }
        }
    }
    // With both flags set, the source object is only the fallback for when the attached matrix
    // gave nothing.
    if (!found && (flags & 2) && d->pst_Source && d->pst_Source->pst_Matrices) {
        *s = d->pst_Source->pst_Matrices[0].T;
        found = true;
    }
    if (!found) return false;
    if (!(d->ul_Flags & MDF_C_ShaftsObjectCamera)) {
        const OBJ_tdst_GameObject* frame = owner && owner->pst_Matrices ? owner : current;
        if (frame && frame->pst_Matrices) {
            MATH_tdst_Matrix inverse;
            MATH_InvertMatrix(&inverse, &frame->pst_Matrices[0]);
            // The source position is both input and output of the transform, so the input is
            // copied first.
            const MATH_tdst_Vector world = *s;
            MATH_TransformVertex(s, &inverse, &world);
        }
    }
    return true;
}

// Places each start by blending its point over up to four bones and aims it away from the source.
// If anything needed is absent it returns early and leaves the rays as they were.
void SkinnedRays(MDF_tdst_LightShafts* d, MeshRecord* mesh, float t, OBJ_tdst_GameObject* owner) {
    if (!d->dst_Rays || !d->ul_RayCount || !d->dst_Skin || !mesh || !mesh->pst_Skin || !owner) return;
    if (mesh->st_Header.pst_Type && mesh->st_Header.pst_Type->ul_Type == GOBJ_C_Type_Geometry) return;
    MATH_tdst_Vector s;
    if (!SkinSource(d, owner, &s)) return;
    // One output matrix per bone id the skin names (and per attached matrix).
    uint32_t slots = owner->pst_Base && owner->pst_Base->pst_AddMatrix ? owner->pst_Base->pst_AddMatrix->ul_Count : 0;
    // Bone ids may lie beyond the attached matrices, so the larger range wins: 4 attached matrices
    // and a highest bone id of 9 give 10 slots.
    for (uint32_t b = 0; b < mesh->pst_Skin->uw_NbBones; ++b) {
        if (const MeshBone* bone = mesh->pst_Skin->dpst_Bones[b]) slots = std::max<uint32_t>(slots, bone->uw_BoneId + 1u);
    }
    if (!slots) return;
    std::vector<MATH_tdst_Matrix> bones(slots);
    // A slot that receives no bone matrix then leaves its point unmoved.
    for (MATH_tdst_Matrix& m : bones) MATH_SetIdentityMatrix(&m);
    MESH_ApplyBoneMatrices(owner, mesh, bones.data(), slots);
    for (uint32_t i = 0; i < d->ul_RayCount; ++i) {
        // The skin array must hold at least as many points as there are rays.
        const MDF_tdst_LightShaftsSkinPoint& p = d->dst_Skin[i];
        MATH_tdst_Vector start{};
        for (int k = 0; k < 4; ++k) {
            // A bone slot past the matrices is skipped like an unweighted one.
            if (!p.auc_Weights[k] || p.auc_Bones[k] >= slots) continue;
            MATH_tdst_Vector q;
            MATH_TransformVertex(&q, &bones[p.auc_Bones[k]], &p.st_Point);
            start = Add(start, Scale(q, static_cast<float>(p.auc_Weights[k]) / 255.0f));
        }
        // Weights are shares of 255, so 128 and 127 count as about 0.502 and 0.498. They are not
        // rescaled when a slot is skipped.
        MDF_tdst_LightShaftsRay& ray = d->dst_Rays[i];
        ray.st_Start = start;
        // A unit direction, unlike in the triangle modes, so here the length is a plain distance.
        ray.st_Direction = Normalized(Sub(start, s));
        ray.f_Length = d->f_Length;
        LengthNoise(d, t, start.x, start.y, ray, static_cast<int32_t>(i) + 1);
    }
}

// Writes the four vertices and colours of one cap, starting at vertex `first`. X and Y span its
// plane. A negative ray index centres the cap on the origin of the owner's frame.
void BuildCap(MDF_tdst_LightShafts* d, const MATH_tdst_Vector& view, const MATH_tdst_Vector& X,
              const MATH_tdst_Vector& Y, float wn, int32_t ray, uint32_t first, float alpha) {
    MDF_tdst_LightShaftsBuild* b = d->pst_Build;
    uint32_t colour = MATH_ScaleColor(d->ul_CapColor, alpha);
    // Lit caps scale by the cosine between the direction to the camera and the first triangle's
    // normal.
    if (d->ul_Flags & MDF_C_ShaftsCapsLit) colour = MATH_ScaleColor(colour, Dot(Normalized(view), d->st_Normal));
    // Half the cap's size: a width of 0.5 with noise of 0.1 gives 0.6, so 1.2 from side to side
    // along a unit axis. The fixed size flag leaves the noise out and gives 0.5.
    const float g = (d->ul_Flags & MDF_C_ShaftsCapFixedSize) ? d->f_Width : d->f_Width + wn;
    const MATH_tdst_Vector centre = ray >= 0 ? d->dst_Rays[ray].st_Start : MATH_tdst_Vector{};
    const MATH_tdst_Vector x = Scale(X, g), y = Scale(Y, g);
    MATH_tdst_Vector* P = b->pst_Mesh->dst_Point + first;
    // The corner order must match FillQuadTriangles, whose two triangles share the edge between
    // corners 1 and 2.
    P[0] = Sub(Sub(centre, x), y);
    P[1] = Sub(Add(centre, x), y);
    P[2] = Add(Sub(centre, x), y);
    P[3] = Add(Add(centre, x), y);
    for (int k = 0; k < 4; ++k) b->pul_Colors[first + k] = colour;
}

// Writes the two triangles of the quad whose first vertex is v; with v = 8 they are 8, 9, 10 and
// 9, 10, 11.
void FillQuadTriangles(MeshTriangle* T, uint16_t v) {
    const uint16_t tri[2][3] = {{0, 1, 2}, {1, 2, 3}};
    for (int t = 0; t < 2; ++t) {
        for (int c = 0; c < 3; ++c) {
            T[t].auw_Index[c] = static_cast<uint16_t>(v + tri[t][c]);
            // No offset here, because all quads share the same four texture corners.
            T[t].auw_UV[c] = tri[t][c];
        }
        T[t].ul_SmoothingGroup = 0;
    }
}

}  // namespace

// Fills the rays for the current mode. Depending on the mode they are recomputed at each call,
// kept from the first build, or only given a new length.
void MDF_LightShafts_BuildRays(MDF_tdst_LightShafts* d, MeshRecord* mesh, float t, OBJ_tdst_GameObject* owner) {
    // The display's current points take precedence over the points stored in the mesh.
    const MATH_tdst_Vector* V = mesh ? (CurrentDisplay && CurrentDisplay->pst_CurrentPoints ? CurrentDisplay->pst_CurrentPoints
                                                                                            : mesh->dst_Point)
                                     : nullptr;
    if (TriangleMode(d->ul_Mode) && (!V || !mesh || mesh->l_NbPoints < 7)) {
        // The two triangles need vertices 0 to 6.
        d->ul_RayCount = 0;
        // A count of 0 makes Unapply stop before building quads. The old array stays allocated
        // until SetRayCount next replaces it.
        return;
    }
    if ((d->ul_Flags & MDF_C_ShaftsCaps) && V) {
        if (d->ul_Mode == kModeSkinned) {
            d->ul_Flags &= ~MDF_C_ShaftsCaps;
        } else if (mesh->l_NbPoints >= 3) {
            // Caps lie in the plane of the first triangle unless they face the camera, so its axes
            // are refreshed at each call. The two edges need not be at right angles, and the cap
            // is skewed with them.
            d->st_Normal = Normalized(Cross(Sub(V[1], V[0]), Sub(V[2], V[0])));
            d->st_Edge1 = Normalized(Sub(V[1], V[0]));
            d->st_Edge2 = Normalized(Sub(V[2], V[0]));
        }
    }
    switch (d->ul_Mode) {
        case kModeGrid: {
            const int32_t u = std::max(d->l_CountU, 0), v = std::max(d->l_CountV, 0);
            SetRayCount(d, Fit(int64_t{u} * v));
            // Dividing by the count plus one keeps the rays off the borders: 3 columns give 0.25,
            // 0.5 and 0.75.
            const float su = 1.0f / static_cast<float>(u + 1), sv = 1.0f / static_cast<float>(v + 1);
            uint32_t n = 0;
            float a = su;
            for (int32_t i = 1; i <= u && n < d->ul_RayCount; ++i, a += su) {
                float b = sv;
                // GridRay takes a and b by reference, so a shift from position noise carries over
                // into the parameters of the rays that follow.
                for (int32_t k = 1; k <= v && n < d->ul_RayCount; ++k, b += sv) GridRay(d, V, t, a, b, d->dst_Rays[n++]);
            }
            break;
        }
        case kModeNoise: {
            const int32_t v = std::max(d->l_CountV, 0);
            SetRayCount(d, Fit(v));
            // The U count is no number of rays here but picks the scatter pattern; the V count
            // alone sets how many rays there are.
            const float u = static_cast<float>(d->l_CountU);
            for (uint32_t k = 0; k < d->ul_RayCount; ++k) {
                const float fk = static_cast<float>(k);
                // The samples depend only on the U count and the ray index, so the same scatter
                // returns at every call before GridNoise moves it.
                float a = MDF_PerlinNoise2D(u * 0.031416f, fk * 0.888f + 0.01f) + 0.5f;
                float b = MDF_PerlinNoise2D(fk * 0.12345f + 0.01f, u * 0.00666f) + 0.5f;
                float c = MDF_PerlinNoise2D(u * 0.031416f, fk * 0.0846f + 0.51f) + 0.5f;
                float e = MDF_PerlinNoise2D(fk * 0.21354234f + 0.51f, u * 0.00666f) + 0.5f;
                MDF_tdst_LightShaftsRay& ray = d->dst_Rays[k];
                ray.f_Length = d->f_Length;
                GridNoise(d, t, a, b, c, e, ray);
                const float length = ray.f_Length;
                ray = RayFromTriangles(V, a, b, c, e);
                ray.f_Length = length;
            }
            break;
        }
        case kModeDisc: {
            if (!d->ul_NeedsBuild) break;  // the disc is kept from the first build
            const int32_t u = std::max(d->l_CountU, 0), v = std::max(d->l_CountV, 0);
            // A side of fewer than two points has no parameter step: no ray.
            auto inside = [&](int32_t i, int32_t k) {
                const float a = static_cast<float>(i) / static_cast<float>(u - 1);
                const float b = static_cast<float>(k) / static_cast<float>(v - 1);
                // Keeps grid points within 0.5 of the centre (0.5, 0.5). On a 3 by 3 grid the
                // corners give 0.5 and drop out, while the middles of the sides give exactly 0.25
                // and stay, which leaves 5 rays.
                return (0.5f - a) * (0.5f - a) + (0.5f - b) * (0.5f - b) <= 0.25f;
            };
            // A first pass counts the points, so that the array gets exactly as many rays as the
            // second pass fills.
            int64_t count = 0;
            if (u >= 2 && v >= 2) {
                for (int32_t i = 0; i < u; ++i)
                    for (int32_t k = 0; k < v; ++k) count += inside(i, k);
            }
            SetRayCount(d, Fit(count));
            uint32_t n = 0;
            // With fewer than two points on a side the ray count is 0, so this loop never divides
            // by zero.
            for (int32_t i = 0; i < u && n < d->ul_RayCount; ++i) {
                for (int32_t k = 0; k < v && n < d->ul_RayCount; ++k) {
                    if (!inside(i, k)) continue;
                    float a = static_cast<float>(i) / static_cast<float>(u - 1);
                    float b = static_cast<float>(k) / static_cast<float>(v - 1);
                    GridRay(d, V, t, a, b, d->dst_Rays[n++]);
                }
            }
            break;
        }
        case kModeListed:
            for (uint32_t i = 0; d->dst_Rays && i < d->ul_RayCount; ++i) {
                MDF_tdst_LightShaftsRay& ray = d->dst_Rays[i];
                // Starts again from the base length, otherwise the noise would add up from frame
                // to frame. Start and direction stay as listed.
                ray.f_Length = d->f_Length;
                LengthNoise(d, t, ray.st_Start.x, ray.st_Start.y, ray, -1);
            }
            break;
        case kModeSkinned:
            if (d->ul_NeedsBuild && !d->dst_Rays && d->dst_Skin && d->ul_RayCount) {
                // The count comes with the skin points and not from SetRayCount, so the ray limit
                // is applied here.
                d->dst_Rays = OBJ_NewArray<MDF_tdst_LightShaftsRay>(std::min(d->ul_RayCount, MDF_C_ShaftsMaxRays));
                d->ul_RayCount = std::min(d->ul_RayCount, MDF_C_ShaftsMaxRays);
            }
            SkinnedRays(d, mesh, t, owner);
            break;
        case kModeChecker: {
            const int32_t u = std::max(d->l_CountU, 0), v = std::max(d->l_CountV, 0);
            // Rays sit where i + k is even. The count rounds up when both sides are odd: 3 by 3
            // gives (9 + 1) / 2 = 5, and 3 by 2 gives 3.
            SetRayCount(d, Fit((int64_t{u} * v + (u & v & 1)) / 2));
            uint32_t n = 0;
            for (int32_t i = 0; i < u && n < d->ul_RayCount; ++i) {
                for (int32_t k = 0; k < v && n < d->ul_RayCount; ++k) {
                    if ((i + k) & 1) continue;
                    float a = static_cast<float>(i + 1) / static_cast<float>(u + 1);
                    float b = static_cast<float>(k + 1) / static_cast<float>(v + 1);
                    GridRay(d, V, t, a, b, d->dst_Rays[n++]);
                }
            }
            break;
        }
        default: break;
    }
}

// Frees the mesh and the colours but not the rays. The pointer is cleared, so a second call does
// nothing and a queued draw of this modifier is skipped.
void MDF_LightShafts_FreeBuffers(MDF_tdst_LightShafts* d) {
    if (MDF_tdst_LightShaftsBuild* b = d->pst_Build) {
        if (b->pst_Mesh) MESH_Release(&b->pst_Mesh->st_Header);
        OBJ_Free(b->pul_Colors);
        OBJ_Free(b);
        d->pst_Build = nullptr;
    }
}

// Makes the mesh for the current ray count and writes all triangle indices once; later frames
// change only positions and colours. Shaft vertices come first, cap vertices after them.
void MDF_LightShafts_AllocBuffers(MDF_tdst_LightShafts* d) {
    MDF_LightShafts_FreeBuffers(d);
    const uint32_t n = d->ul_RayCount;
    const bool caps = CapsOn(d), one = caps && (d->ul_Flags & MDF_C_ShaftsOneCap);
    // For 10 rays this gives 40 vertices without caps, 44 with one cap and 80 with a cap each. At
    // the limit of 8191 rays, 8 * 8191 = 65528 still fits a 16-bit index.
    const uint32_t vertices = caps ? (one ? 4 * n + 4 : 8 * n) : 4 * n;
    const uint32_t cap_triangles = caps ? (one ? 2 : 2 * n) : 0;
    auto* b = OBJ_New<MDF_tdst_LightShaftsBuild>();
    b->ul_Rays = n;
    b->pul_Colors = OBJ_NewArray<uint32_t>(vertices);
    MeshRecord* m = MESH_Create(static_cast<int32_t>(vertices), 4, caps ? 2 : 1, 0);
    // The first coordinate runs along the shaft from start to end, the second across it, following
    // the vertex order of BuildQuads.
    static constexpr float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    std::memcpy(m->dst_UV, kCorners, sizeof kCorners);
    // The triangle count must be in place before the element is initialised, as the triangles are
    // written right after.
    m->dst_Element[0].l_NbTriangles = static_cast<int32_t>(2 * n);
    MESH_InitElements(&m->dst_Element[0]);
    if (caps) {
        m->dst_Element[1].l_NbTriangles = static_cast<int32_t>(cap_triangles);
        MESH_InitElements(&m->dst_Element[1]);
    }
    for (uint32_t i = 0; i < n; ++i) FillQuadTriangles(&m->dst_Element[0].dst_Triangle[2 * i], static_cast<uint16_t>(4 * i));
    // Cap vertices begin after the 4 * n shaft vertices: with 10 rays, cap 2 starts at vertex 48.
    for (uint32_t i = 0; i < cap_triangles / 2; ++i)
        FillQuadTriangles(&m->dst_Element[1].dst_Triangle[2 * i], static_cast<uint16_t>(4 * n + 4 * i));
    b->pst_Mesh = m;
    d->pst_Build = b;
}

// Writes positions and colours for the present camera into the existing buffers. It returns
// untouched when they were made for another ray count, as the writes would not match their size.
void MDF_LightShafts_BuildQuads(MDF_tdst_LightShafts* d, float t, OBJ_tdst_GameObject* owner) {
    MDF_tdst_LightShaftsBuild* b = d->pst_Build;
    if (!b || !b->pst_Mesh || b->ul_Rays != d->ul_RayCount || !d->dst_Rays) return;
    // The inverse of the display's current matrix carries the camera into
    // the owner's frame.
    MATH_tdst_Matrix inverse;
    // Without a display matrix the identity stands, which puts the camera at the origin.
    MATH_SetIdentityMatrix(&inverse);
    if (CurrentDisplay && CurrentDisplay->st_MatrixStack.pst_Top)
        MATH_InvertMatrix(&inverse, CurrentDisplay->st_MatrixStack.pst_Top);
    // The camera sits at the origin of its own space, so the translation of the inverse is its
    // position.
    MATH_tdst_Vector E = inverse.T;
    if (d->ul_Flags & MDF_C_ShaftsObjectCamera) {
        const OBJ_tdst_GameObject* o = CurrentDisplay && CurrentDisplay->pst_CurrentGO ? CurrentDisplay->pst_CurrentGO : owner;
        if (o && o->pst_Matrices) MATH_TransformVertex(&E, &o->pst_Matrices[0], &inverse.T);
    }
    const bool caps = CapsOn(d);
    MATH_tdst_Vector X = d->st_Edge1, Y = d->st_Edge2;
    if (d->ul_Flags & MDF_C_ShaftsCapsFaceCamera) {
        X = Normalized(MATH_GetRowI(&inverse));
        Y = Normalized(MATH_GetRowJ(&inverse));
    }
    const uint32_t n = d->ul_RayCount;
    MATH_tdst_Vector* P = b->pst_Mesh->dst_Point;
    // The single cap takes the alpha of the last ray, after noise and fade.
    float last_alpha = d->f_Alpha;
    for (uint32_t i = 0; i < n; ++i) {
        const MDF_tdst_LightShaftsRay& ray = d->dst_Rays[i];
        const MATH_tdst_Vector S = ray.st_Start, D = ray.st_Direction;
        float alpha = d->f_Alpha;
        if (d->f_AlphaNoiseAmp != 0.0f) {
            const float k = (d->ul_Flags & MDF_C_ShaftsAlphaAnim) ? t : 1.0f;
            alpha = MDF_PerlinNoise2D(d->f_AlphaNoiseFreq * S.x * k, d->f_AlphaNoiseFreq * S.y * k) * d->f_AlphaNoiseAmp +
                    d->f_Alpha;
        }
        // An offset from the start, not a position.
        const MATH_tdst_Vector end = Scale(D, ray.f_Length);
        // At right angles to both the shaft and the line to the camera, so the quad turns about
        // its own axis to show its broad side.
        const MATH_tdst_Vector side = Normalized(Cross(Sub(E, S), D));
        // Fades a shaft seen nearly along its axis, where the flat quad would show. For a unit
        // direction, a cosine of 0.998 keeps the full alpha, 0.999 halves it and 1 removes it.
        if (d->ul_Flags & MDF_C_ShaftsAxisFade) {
            const float c = Dot(Normalized(Sub(E, S)), D) - 0.998f;
            if (c > 0.0f) alpha *= 1.0f - c * 500.0f;
        }
        // Noise and fade can both take alpha outside 0 to 1.
        alpha = std::clamp(alpha, 0.0f, 1.0f);
        last_alpha = alpha;
        const uint32_t c0 = MATH_ScaleColor(d->ul_StartColor, alpha), c1 = MATH_ScaleColor(d->ul_EndColor, alpha);
        float wn = 0.0f;
        if (d->f_WidthNoiseAmp != 0.0f) {
            const float k = (d->ul_Flags & MDF_C_ShaftsWidthAnim) ? t : 1.0f;
            wn = MDF_PerlinNoise2D(d->f_WidthNoiseFreq * S.x * k, d->f_WidthNoiseFreq * S.y * k) * d->f_WidthNoiseAmp;
        }
        // Half the shaft's width, as the vertices lie this far to either side of the axis.
        const float h = d->f_Width + wn;
        if (caps && !(d->ul_Flags & MDF_C_ShaftsOneCap))
            BuildCap(d, Sub(E, S), X, Y, wn, static_cast<int32_t>(i), 4 * n + 4 * i, alpha);
        const MATH_tdst_Vector s0 = Scale(side, h);
        const MATH_tdst_Vector s1 = Scale(Normalized(Cross(Sub(E, Add(S, end)), D)), h);
        // Vertices 0 and 1 lie at the start and take the start colour, 2 and 3 at the far end and
        // take the end colour.
        P[4 * i] = Sub(S, s0);
        P[4 * i + 1] = Add(S, s0);
        P[4 * i + 2] = Add(Sub(S, s1), end);
        P[4 * i + 3] = Add(Add(S, s1), end);
        b->pul_Colors[4 * i] = b->pul_Colors[4 * i + 1] = c0;
        b->pul_Colors[4 * i + 2] = b->pul_Colors[4 * i + 3] = c1;
    }
    // One cap serves all rays, so it sits at the origin and takes no width noise.
    if (caps && (d->ul_Flags & MDF_C_ShaftsOneCap)) BuildCap(d, E, X, Y, 0.0f, -1, 4 * n, last_alpha);
}

// Entries are blanked rather than removed, so the others keep their places. A blanked entry still
// counts towards the queue limit until the queue is emptied.
void MDF_LightShafts_Unqueue(const MDF_tdst_Modifier* m) {
    for (uint32_t i = 0; i < g_queued; ++i)
        if (g_queue[i].pst_Modifier == m) g_queue[i].pst_Modifier = nullptr;
}

// Rebuilds this modifier's shafts for the present camera and queues them for drawing.
void MDF_LightShafts_Unapply(MDF_tdst_Modifier* m, void* geometry) {
    auto* d = Data<MDF_tdst_LightShafts>(m);
    // Shafts with practically no length are neither built nor queued.
    if (!d || d->f_Length <= 0.0001f) return;
    // Geometry that is not a mesh becomes null. The triangle modes then give no rays, while listed
    // rays need no mesh.
    auto* mesh = static_cast<GraphicObject*>(geometry) && static_cast<GraphicObject*>(geometry)->pst_Type &&
                         static_cast<GraphicObject*>(geometry)->pst_Type->ul_Type == GOBJ_C_Type_Mesh
                     ? static_cast<MeshRecord*>(geometry)
                     : nullptr;
    MDF_LightShafts_BuildRays(d, mesh, g_clock, m->pst_GO);
    // Leaves before the build flag is cleared, so the first build is tried again at the next call.
    if (!d->ul_RayCount || !d->dst_Rays) return;
    // The buffer layout also depends on the cap flags, so whoever changes them must set
    // ul_NeedsBuild too.
    if (d->ul_NeedsBuild || !d->pst_Build || d->pst_Build->ul_Rays != d->ul_RayCount) MDF_LightShafts_AllocBuffers(d);
    MDF_LightShafts_BuildQuads(d, g_clock, m->pst_GO);
    // A full queue drops what comes later in the frame.
    if (g_queued < MDF_C_ShaftsQueue) {
        // An owner drawn twice in a frame gets two entries with their own matrices, but both share
        // one set of buffers and so show the quads built last.
        g_queue[g_queued].pst_Modifier = m;
        if (CurrentDisplay && CurrentDisplay->st_MatrixStack.pst_Top) g_queue[g_queued].st_Matrix = *CurrentDisplay->st_MatrixStack.pst_Top;
        else MATH_SetIdentityMatrix(&g_queue[g_queued].st_Matrix);
        ++g_queued;
    }
    d->ul_NeedsBuild = 0;
}

// Marks the textures of the shafts' own material, or of the owner's visual when there is none.
void MDF_LightShafts_MarkTextures(MDF_tdst_Modifier* m, uint8_t* table) {
    auto* d = Data<MDF_tdst_LightShafts>(m);
    if (!d) return;
    if (d->pst_Material) {
        MTL_MarkUsedTextures(d->pst_Material, table);
    } else if (const OBJ_tdst_Visual* v = m->pst_GO ? OBJ_pst_GetVisual(m->pst_GO) : nullptr; v && v->pst_Material) {
        MTL_MarkUsedTextures(v->pst_Material, table);
    }
}

// Draws each entry as if its owner were the current object, then puts the display state back
// before the next one.
void MDF_LightShafts_DrawQueued() {
    DisplayRecord* disp = CurrentDisplay;
    for (uint32_t i = 0; disp && i < g_queued; ++i) {
        MDF_tdst_Modifier* m = g_queue[i].pst_Modifier;
        auto* d = m ? Data<MDF_tdst_LightShafts>(m) : nullptr;
        // The modifier may have been unqueued or its buffers freed since it was queued, so all is
        // tested again.
        if (!d || !d->pst_Build || !d->pst_Build->pst_Mesh || !d->pst_Material) continue;
        MeshRecord* mesh = d->pst_Build->pst_Mesh;
        DSP_tdst_MatrixStack* stack = &disp->st_MatrixStack;
        if (!stack->pst_Top) continue;
        // The stack top is overwritten in place below, so its value is saved here along with the
        // other display fields.
        const MATH_tdst_Matrix top = *stack->pst_Top;
        const uint32_t flags = disp->ul_DisplayFlags, draw = disp->ul_CurrentDrawFlags;
        MATH_tdst_Vector* points = disp->pst_CurrentPoints;
        OBJ_tdst_GameObject* current = disp->pst_CurrentGO;
        disp->pst_CurrentGO = m->pst_GO;
        *stack->pst_Top = g_queue[i].st_Matrix;
        // Changing the stack does not by itself reach the driver, so the matrix is passed on here
        // and again after the restore.
        if (disp->st_Driver.pfn_SetWorldMatrix) disp->st_Driver.pfn_SetWorldMatrix(stack->pst_Top);
        disp->ul_DisplayFlags |= 0x8u;
        disp->ul_CurrentDrawFlags |= 0x800u;
        const OBJ_tdst_Visual* v = m->pst_GO ? OBJ_pst_GetVisual(m->pst_GO) : nullptr;
        // This draw flag survives only if the owner's visual has the same bit in its mask; an
        // owner without a visual loses it.
        if (!v || !(v->ul_DrawMask & 0x4000u)) disp->ul_CurrentDrawFlags &= ~0x4000u;
        DSP_tdst_WorkBuffer* w = disp->pst_WorkBuffer;
        const auto count = static_cast<uint32_t>(mesh->l_NbPoints);
        // Vertex colours reach the display through its work buffer. A mesh with more vertices than
        // the buffer holds skips the copy.
        if (w && count <= DSP_C_WorkVertices) {
            std::memcpy(w->aul_Colors, d->pst_Build->pul_Colors, size_t{count} * 4);
            w->pul_Colors = w->aul_Colors;
        }
        disp->pst_CurrentPoints = mesh->dst_Point;
        MTL_SetForElement(mesh, d->pst_Material, &mesh->dst_Element[0]);
        // The caps are the second element and are drawn after the shafts.
        if (CapsOn(d) && mesh->l_NbElements > 1) MTL_SetForElement(mesh, d->pst_Material, &mesh->dst_Element[1]);
        disp->pst_CurrentPoints = points;
        disp->pst_CurrentGO = current;
        disp->ul_DisplayFlags = flags;
        disp->ul_CurrentDrawFlags = draw;
        *stack->pst_Top = top;
        if (disp->st_Driver.pfn_SetWorldMatrix) disp->st_Driver.pfn_SetWorldMatrix(stack->pst_Top);
    }
    // The clock runs only while shafts are being queued; a frame with an empty queue sets it back
    // to 0, so animated noise starts afresh.
    g_clock = g_queued ? g_clock + TIM_gf_FrameTime : 0.0f;
    // Keeps the clock small enough for float precision; the animated noise jumps once at the wrap,
    // for example from 3600.02 to 0.02.
    if (g_clock > 3600.0f) g_clock -= 3600.0f;
    g_queued = 0;
}

// Includes entries blanked by Unqueue.
uint32_t MDF_LightShafts_QueueCount() { return g_queued; }
float MDF_LightShafts_Clock() { return g_clock; }
void MDF_LightShafts_SetClock(float t) { g_clock = t; }

// Sets only these two callbacks and leaves the type's other fields alone. The table must reach as
// far as the light shafts index.
void MDF_FillShaftsTypeEntries(MDF_tdst_ModifierDesc* t) {
    t[MDF_C_Type_LightShafts].pfn_Unapply = MDF_LightShafts_Unapply;
    t[MDF_C_Type_LightShafts].pfn_MarkTextures = MDF_LightShafts_MarkTextures;
}
