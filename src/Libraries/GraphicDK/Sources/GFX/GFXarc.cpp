// Lightning arc (type 2): a jagged camera-facing band between two points.
// Its 2^k - 1 intermediate points are displaced around the straight line by
// midpoint displacement, each level blended towards a new random target every
// frame (coarse levels slowly, the finest at once), so it flickers without
// jumping. It can grow from its start, shrink towards its end, and end.

#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

// As a float this is finite and just under the largest value. GFX_CreateArc stores it as fade and
// end time, so neither comes until a real time is set.
constexpr uint32_t kNeverBits = 0x7F7FFFF8;
constexpr float kTwoPi = 6.2831855f;

float Random01() { return static_cast<float>(MATH_rand()) / 32767.0f; }

// The nearest count of the form 2^k - 1 (ties go to the larger).
int32_t RoundToLevels(int32_t n) {
    // b becomes the bit length of n, which makes c and d the counts on either side. For 10 these
    // are 7 and 15, and 7 is nearer; 11 is 4 away from both and gives 15. n must be at least 1, as
    // 0 would shift by -1.
    int32_t b = 0;
    while (b < 31 && (n >> b)) ++b;
    const int32_t c = (1 << (b - 1)) - 1;
    const int32_t d = static_cast<int32_t>((1u << b) - 1u);
    return d - n <= n - c ? d : c;
}

// t of point i, with the start before the first point and the end at n.
float PointT(const ArcEffect* a, int32_t i) {
    if (i < 0) return 0.0f;
    if (i >= a->l_Allocated) return 1.0f;
    return a->dst_Point[i].f_T;
}

// The first point whose t reaches u (n when none), and the fraction of u
// between that point and the one before.
int32_t FindSegment(const ArcEffect* a, float u, float* w) {
    // The scan relies on t rising with the index. With t at 0.25, 0.5 and 0.75, u = 0.6 stops at b
    // = 2 with w = (0.6 - 0.5) / 0.25 = 0.4.
    int32_t b = 0;
    while (b < a->l_Allocated && a->dst_Point[b].f_T < u) ++b;
    const float t0 = PointT(a, b - 1), t1 = PointT(a, b);
    *w = t1 != t0 ? (u - t0) / (t1 - t0) : 0.0f;
    return b;
}

bool OutsideSameSide(const DisplayCamera& cam, const MATH_tdst_Vector& p, const MATH_tdst_Vector& q) {
    // The points are in camera space, so these planes need no offset. Ends that lie outside
    // different planes are not rejected, as the line between them may cross the view.
    for (int k = 2; k < 4; ++k) {
        const MATH_tdst_Vector& n = cam.ast_Planes[k];
        if (MATH_fDotProduct(&p, &n) < 0.0f && MATH_fDotProduct(&q, &n) < 0.0f) return true;
    }
    return false;
}

}  // namespace

void* GFX_CreateArc() {
    auto* a = OBJ_New<ArcEffect>();
    a->st_Start = {-10.0f, -10.0f, 3.0f};
    a->st_End = {10.0f, 10.0f, 3.0f};
    a->st_Ref = {0.0f, 0.0f, 1.0f};
    a->f_Width = 0.1f;
    a->f_Amplitude = 2.0f;
    std::memcpy(&a->f_FadeStart, &kNeverBits, sizeof kNeverBits);
    std::memcpy(&a->f_EndTime, &kNeverBits, sizeof kNeverBits);
    a->l_Points = 15;
    a->ul_Color = 0xFFFFFFFFu;
    return a;
}

void GFX_FreeArc(ArcEffect* a) {
    OBJ_Free(a->dst_Point);
    a->dst_Point = nullptr;
    a->l_Allocated = 0;
}

// Angle and radius 0 put each point on the straight line. The two ends are not stored, so 3 points
// get t = 0.25, 0.5 and 0.75.
void GFX_ResetArcPoints(ArcEffect* a) {
    const int32_t n = a->l_Allocated;
    for (int32_t j = 0; j < n; ++j) {
        a->dst_Point[j] = {0.0f, 0.0f, static_cast<float>(j + 1) / static_cast<float>(n + 1)};
    }
}

void GFX_ResizeArc(ArcEffect* a) {
    // A negative count frees like 0; a count beyond what the mesh indices hold is capped.
    if (a->l_Points <= 0) {
        a->l_Points = 0;
        GFX_FreeArc(a);
        return;
    }
    if (a->l_Points > GFX_C_ArcMaxPoints) a->l_Points = GFX_C_ArcMaxPoints;
    const int32_t n = RoundToLevels(a->l_Points);
    // The rounded count is written back to match l_Allocated; otherwise GFX_RenderArc would resize
    // on every frame.
    a->l_Points = n;
    const int32_t old = a->l_Allocated;
    if (!a->dst_Point) {
        a->dst_Point = OBJ_NewArray<ArcPoint>(static_cast<size_t>(n));
        a->l_Allocated = n;
        GFX_ResetArcPoints(a);
        return;
    }
    if (n == old) return;
    ArcPoint* p = OBJ_NewArray<ArcPoint>(static_cast<size_t>(n));
    if (n < old) {
        // Points of the coarser levels survive, which preserves the shape: from 15 to 7, m = 2 and
        // old points 1, 3 up to 13 are kept. Growing does the reverse, and the next GFX_JitterArc
        // sets t in the gaps.
        const int32_t m = (old + 1) / (n + 1);
        for (int32_t i = 0; i < n; ++i) p[i] = a->dst_Point[(i + 1) * m - 1];
    } else {
        const int32_t m = (n + 1) / (old + 1);
        for (int32_t i = 0; i < old; ++i) p[(i + 1) * m - 1] = a->dst_Point[i];
    }
    OBJ_Free(a->dst_Point);
    a->dst_Point = p;
    a->l_Allocated = n;
}

void GFX_JitterArc(ArcEffect* a) {
    const int32_t n = a->l_Allocated;
    int32_t levels = 0;
    while ((1 << levels) - 1 < n) ++levels;
    const ArcPoint start = {0.0f, 0.0f, 0.0f}, end = {0.0f, 0.0f, 1.0f};
    // Coarse levels go first because each point is placed midway between two neighbours already
    // updated in this pass. With 7 points, e = 4 moves point 3, e = 2 moves 1 and 5, and e = 1
    // moves 0, 2, 4 and 6. The blend is 1/4, 1/2 and 1, while range and reach halve per level.
    for (int32_t i = 0; i < levels; ++i) {
        const int32_t e = 1 << (levels - 1 - i);
        const int32_t g = 1 << i;
        const float blend = 1.0f / static_cast<float>(e);
        const float range = kTwoPi / static_cast<float>(g);
        const float reach = a->f_Amplitude / static_cast<float>(g);
        const ArcPoint* left = &start;
        for (int32_t P = e - 1; P < n; P += 2 * e) {
            const ArcPoint* right = P + e >= n ? &end : &a->dst_Point[P + e];
            ArcPoint& q = a->dst_Point[P];
            q.f_T = (left->f_T + right->f_T) / 2.0f;
            const float angle = (left->f_Angle + right->f_Angle) / 2.0f - range + Random01() * 2.0f * range;
            const float radius = (left->f_Radius + right->f_Radius) / 2.0f + Random01() * reach;
            q.f_Angle = (1.0f - blend) * q.f_Angle + blend * angle;
            q.f_Radius = (1.0f - blend) * q.f_Radius + blend * radius;
            left = right;
        }
    }
}

// Returns false only once the age has passed f_EndTime. A frame with nothing to draw still returns
// true, so the arc is not taken as ended.
bool GFX_RenderArc(ArcEffect* a) {
    a->f_Age += TIM_gf_FrameTime;
    if (a->f_Age > a->f_EndTime) return false;
    if (a->l_Allocated != a->l_Points) GFX_ResizeArc(a);
    if (!a->l_Allocated) return true;
    if (!GFX_OwnerShown()) return true;
    const DisplayRecord* disp = CurrentDisplay;
    if (!disp) return true;
    const DisplayCamera& cam = disp->st_Camera;
    MATH_tdst_Vector cs, ce;
    MATH_TransformVertex(&cs, &cam.st_ViewMatrix, &a->st_Start);
    MATH_TransformVertex(&ce, &cam.st_ViewMatrix, &a->st_End);
    if (cs.z < 0.01f && ce.z < 0.01f) return true;
    if (OutsideSameSide(cam, cs, ce)) return true;
    if (ENG_gb_InMainLoop) GFX_JitterArc(a);

    const int32_t n = a->l_Allocated;
    const bool uv_per_section = (a->ul_Flags & 0x2) != 0;
    // Each of the n + 2 sections, ends included, has two mesh points, and each gap two triangles:
    // n = 15 gives 34 points and 32 triangles.
    const int32_t points = 2 * n + 4;
    GFX_InitTempMesh(points, uv_per_section ? points : 4, 2 * n + 2, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return true;

    MATH_tdst_Vector d, f;
    MATH_SubVector(&d, &a->st_End, &a->st_Start);
    MATH_CrossProduct(&f, &a->st_Ref, &d);
    // f is a unit vector square to both the line and st_Ref, and a point is offset by f * cos +
    // st_Ref * sin. d keeps its full length so that t can scale it directly.
    MATH_NormalizeVector(&f, &f);
    const MATH_tdst_Vector side = GFX_BandSide(a->st_Start, a->st_End, a->st_Ref, a->f_Width);
    uint32_t* colors = GFX_TempColors();
    for (int32_t s = 0; s <= n + 1; ++s) {
        MATH_tdst_Vector pos;
        if (s == 0) {
            pos = a->st_Start;
        } else if (s == n + 1) {
            pos = a->st_End;
        } else {
            const ArcPoint& p = a->dst_Point[s - 1];
            const double angle = p.f_Angle;
            MATH_AddScaleVector(&pos, &a->st_Start, &d, p.f_T);
            MATH_AddScaleVector(&pos, &pos, &f, static_cast<float>(std::cos(angle)) * p.f_Radius);
            MATH_AddScaleVector(&pos, &pos, &a->st_Ref, static_cast<float>(std::sin(angle)) * p.f_Radius);
        }
        MATH_AddVector(&m->dst_Point[2 * s], &pos, &side);
        MATH_SubVector(&m->dst_Point[2 * s + 1], &pos, &side);
        const uint32_t c = s == 0 || s == n + 1 ? 0u : a->ul_Color;
        colors[2 * s] = c;
        colors[2 * s + 1] = c;
    }

    a->f_Age += TIM_gf_FrameTime;
    int32_t count = 2 * n + 2;
    if (a->f_Age < a->f_GrowTime) {
        float w;
        // Point b belongs to section b + 1, so the growing tip lies in the gap before that
        // section, whose two mesh points are pulled back to it. With b = 2 and w = 0.4, the tip is
        // 40% into the third gap and 6 triangles remain.
        const int32_t b = FindSegment(a, a->f_Age / a->f_GrowTime, &w);
        for (int k = 0; k < 2; ++k) {
            MATH_tdst_Vector& moved = m->dst_Point[2 * (b + 1) + k];
            MATH_BlendVector(&moved, &m->dst_Point[2 * b + k], &moved, w);
        }
        count = 2 * b + 2;
    }
    int32_t first = 0;
    if (a->f_Age > a->f_FadeStart) {
        float w;
        // The tail mirrors this: section first slides forward and the gaps before it are dropped.
        // It runs after the growth step, so it sees the tip already moved.
        first = FindSegment(a, (a->f_Age - a->f_FadeStart) / (a->f_EndTime - a->f_FadeStart), &w);
        for (int k = 0; k < 2; ++k) {
            MATH_tdst_Vector& moved = m->dst_Point[2 * first + k];
            MATH_BlendVector(&moved, &moved, &m->dst_Point[2 * (first + 1) + k], w);
        }
        count -= 2 * first;
    }
    // A tail that has overtaken the growing tip removes more triangles than were left.
    if (count < 0) count = 0;

    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    // Writing starts at the tail, so the visible triangles come first and l_NbTriangles cuts off
    // the rest.
    for (int32_t s = first, t = 0; s <= n; ++s, t += 2) {
        const auto U = static_cast<uint16_t>(2 * s);
        const uint16_t i0 = U, i1 = static_cast<uint16_t>(U + 1), i2 = static_cast<uint16_t>(U + 2),
                       i3 = static_cast<uint16_t>(U + 3);
        if (uv_per_section) {
            tri[t] = {{i0, i1, i3}, {i0, i1, i3}, 0};
            tri[t + 1] = {{i3, i2, i0}, {i3, i2, i0}, 0};
        } else {
            // Four shared coordinates repeat the whole texture on each gap, whereas flag 0x2
            // stretches it once along the arc by using t as u.
            tri[t] = {{i0, i1, i3}, {2, 0, 1}, 0};
            tri[t + 1] = {{i3, i2, i0}, {1, 3, 2}, 0};
        }
    }
    m->dst_Element[0].l_NbTriangles = count;
    if (uv_per_section) {
        for (int32_t s = 0; s <= n + 1; ++s) {
            const float t = s == 0 ? 0.0f : s == n + 1 ? 1.0f : a->dst_Point[s - 1].f_T;
            m->dst_UV[2 * s][0] = t;
            m->dst_UV[2 * s][1] = 0.0f;
            m->dst_UV[2 * s + 1][0] = t;
            m->dst_UV[2 * s + 1][1] = 1.0f;
        }
    } else {
        static const float kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
            m->dst_UV[k][0] = kUV[k][0];
            m->dst_UV[k][1] = kUV[k][1];
        }
    }
    GFX_DrawTempMeshFlat();
    return true;
}
