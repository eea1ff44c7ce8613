// Sun rays (type 18): thin triangles radiating from a centre in the camera
// plane, long and short in turn, their brightness held per 45-degree sector.
// An occlusion test samples the centre and an octagon around it; each sector
// moves towards the brightness its sample and neighbours give, by time while
// the centre stands still, by the distance moved while it travels half
// hidden.

#include <algorithm>
#include <cmath>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXquad.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// A quarter of pi: eight sectors make the full turn.
constexpr float kSectorAngle = 0.7853982f;
constexpr uint32_t kDepthRequest = 27;
// Sits just above bits 0 to 7, which hold the octagon samples.
constexpr uint32_t kCentreBit = 0x100;
// The centre bit and all eight octagon bits together, meaning wholly hidden.
constexpr uint32_t kAllBits = 511;
constexpr uint32_t kDrawDynamicLights = 0x20;
constexpr uint32_t kDrawAmbient = 0x100;
constexpr uint32_t kDrawNoFog = 0x1000000;
constexpr uint32_t kDrawFlat = 0x800;

// Steps from one octagon sample to the next, from the right towards up.
constexpr float kSampleStep[8][2] = {{1.0f, 0.0f},   {-0.3f, 0.7f},  {-0.7f, 0.3f}, {-0.7f, -0.3f},
                                     {-0.3f, -0.7f}, {0.3f, -0.7f},  {0.7f, -0.3f}, {0.7f, 0.3f}};

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// The rays the record can hold: an even count of at most 128.
int32_t RayCount(int32_t n) { return std::clamp(n & ~1, 0, GFX_C_MaxSunRays); }

// Fills one ray with a jittered direction, its place between two sectors, and a random length and
// width. A base of 0 with a jitter of -0.1 wraps to about 6.183, which is 7.87 sectors: sector 7,
// next sector 0, fraction 0.87.
void MakeRay(SunRay& r, float base, float jitter, float len_min, float len_max, float width_min, float width_max) {
    float angle = base + MATH_fRandomRange(-jitter, jitter);
    // Wrapped before the cast below, which truncates towards zero and would put a small negative
    // angle in the wrong sector.
    if (angle < 0.0f) angle += kTwoPi;
    const float s = angle / kSectorAngle;
    const auto whole = static_cast<int32_t>(s);
    r.uc_Sector = static_cast<uint8_t>(whole & 7);
    r.uc_Next = static_cast<uint8_t>((whole + 1) & 7);
    r.f_Frac = s - static_cast<float>(r.uc_Sector);
    r.f_Cos = MATH_fFastCos(angle);
    r.f_Sin = MATH_fFastSin(angle);
    r.f_Length = MATH_fRandomRange(len_min, len_max);
    r.f_Width = MATH_fRandomRange(width_min, width_max);
}

}  // namespace

void* GFX_CreateSunRays() {
    auto* s = OBJ_New<SunRaysEffect>();
    s->f_LongJitter = 0.2f;
    s->f_LongLenMin = 10.0f;
    s->f_LongLenMax = 15.0f;
    s->f_LongWidthMin = 1.0f;
    s->f_LongWidthMax = 2.0f;
    s->f_ShortJitter = 0.2f;
    s->f_ShortLenMin = 2.0f;
    s->f_ShortLenMax = 4.0f;
    s->f_ShortWidthMin = 2.0f;
    s->f_ShortWidthMax = 3.0f;
    s->f_Reach = 3.0f;
    s->f_SampleRadius = 1.0f;
    s->f_AdaptTime = 0.1f;
    s->f_Distance = 10.0f;
    s->l_Rays = 32;
    s->ul_Mode = GFX_C_SunRays_AtPos | GFX_C_SunRays_Occlusion;
    // Needs the ranges and the count set above, since it draws the random rays from them.
    GFX_MakeSunRays(s);
    // With the occlusion test on, the sectors start dark and brighten over the first frames.
    const float start = (s->ul_Mode & GFX_C_SunRays_Occlusion) ? 0.0f : 1.0f;
    std::fill(std::begin(s->af_Sector), std::end(s->af_Sector), start);
    return s;
}

// Rerolls the table in pairs, one long and one short ray around the same base angle. An odd count
// is rounded down: 33 becomes 32, giving 16 directions about 0.39 radians apart. A count below 1
// leaves the table as it was.
void GFX_MakeSunRays(SunRaysEffect* s) {
    s->l_Rays &= ~1;
    if (s->l_Rays > GFX_C_MaxSunRays) s->l_Rays = GFX_C_MaxSunRays;
    if (s->l_Rays < 1) return;
    const float step = kTwoPi / static_cast<float>(s->l_Rays / 2);
    float base = 0.0f;
    for (int32_t i = 0; i + 1 < s->l_Rays; i += 2) {
        MakeRay(s->ast_Ray[i], base, s->f_LongJitter, s->f_LongLenMin, s->f_LongLenMax, s->f_LongWidthMin,
                s->f_LongWidthMax);
        MakeRay(s->ast_Ray[i + 1], base, s->f_ShortJitter, s->f_ShortLenMin, s->f_ShortLenMax, s->f_ShortWidthMin,
                s->f_ShortWidthMax);
        base += step;
    }
}

// Takes no notice of the value: the new count is read from the record, so it must already be
// stored there.
void GFX_SetSunRaysInt(void* data, int32_t index, int32_t) {
    if (index == 18100) GFX_MakeSunRays(static_cast<SunRaysEffect*>(data));
}

// Writes this frame's nine hidden bits. It does nothing when the mode lacks the test or the rays
// are forced hidden; the renderer handles the latter itself.
void GFX_TestSunRays(SunRaysEffect* s) {
    if (!(s->ul_Mode & GFX_C_SunRays_Occlusion) || s->uc_ForceHidden) return;
    // The previous result moves to the upper half, leaving the lower 16 bits clear for the new
    // one.
    s->ul_Occlusion <<= 16;
    DisplayRecord* d = CurrentDisplay;
    if (!d) {
        s->ul_Occlusion += kAllBits;
        return;
    }
    const DisplayCamera& cam = d->st_Camera;
    MATH_tdst_Vector screen;
    MTL_ProjectPoints(&screen, &s->st_Pos, 1, &cam);
    // A centre at or behind the camera plane cannot be sampled. All bits are set, and the flag
    // makes the renderer leave early until a later test clears it.
    if (screen.z <= 0.0f) {
        s->ul_Mode |= GFX_C_SunRays_Behind;
        s->ul_Occlusion += kAllBits;
        return;
    }
    s->ul_Mode &= ~GFX_C_SunRays_Behind;
    MATH_tdst_Vector depth;
    MATH_TransformVertex(&depth, &cam.st_ViewMatrix, &s->st_Pos);
    // The centre's depth decides for all nine samples; only the viewport check differs from one to
    // the next.
    const bool behind_scene = depth.z > GFX_gf_OcclusionDepth;
    // Each sample asks the driver for the scene depth there; the answer is
    // what GFX_gf_OcclusionDepth holds.
    auto occluded = [&](MATH_tdst_Vector& p) {
        // A sample outside the viewport counts as hidden without asking the driver.
        if (!GFX_ScreenRectHolds(d, p)) return true;
        if (d->st_Driver.pfn_Request) d->st_Driver.pfn_Request(kDepthRequest, reinterpret_cast<uintptr_t>(&p));
        return behind_scene;
    };
    if (occluded(screen)) s->ul_Occlusion |= kCentreBit;
    // The walk starts at the centre in camera space and adds up the steps: with radius 1 it visits
    // (1, 0), (0.7, 0.7), (0, 1) and so on around to (0.7, -0.7).
    MATH_tdst_Vector c = depth;
    for (int k = 0; k < 8; ++k) {
        c.x += kSampleStep[k][0] * s->f_SampleRadius;
        c.y += kSampleStep[k][1] * s->f_SampleRadius;
        MATH_tdst_Vector p;
        MTL_ProjectCameraPoints(&p, &c, 1, &cam);
        if (occluded(p)) s->ul_Occlusion |= 1u << k;
    }
}

bool GFX_RenderSunRays(SunRaysEffect* s) {
    DisplayRecord* d = CurrentDisplay;
    if (!d) return true;
    if (s->uc_ForceHidden)
        s->ul_Occlusion = (s->ul_Occlusion << 16) + kAllBits;
    else if (s->ul_Mode & GFX_C_SunRays_Occlusion)
        GFX_TestSunRays(s);
    // Leaves before the sectors are touched, so their brightness stays as it was until the centre
    // is in front again.
    if (s->ul_Mode & GFX_C_SunRays_Behind) return true;

    const MATH_tdst_Matrix& cm = d->st_Camera.st_Matrix;
    MATH_tdst_Vector centre = s->st_Pos;
    // Without this mode bit the position only gives a direction: the rays are centred f_Distance
    // away from the camera along it.
    if (!(s->ul_Mode & GFX_C_SunRays_AtPos)) {
        MATH_tdst_Vector dir = Sub(s->st_Pos, cm.T);
        MATH_NormalizeInPlace(&dir);
        centre = Add(cm.T, Scale(dir, s->f_Distance));
    }
    // A script may change the count without remaking the rays: never draw
    // beyond the table.
    const int32_t rays = RayCount(s->l_Rays);

    const uint32_t b = s->ul_Occlusion;
    // A hidden centre halves the brightness every sector aims for.
    const float scale = (b & kCentreBit) ? 0.5f : 1.0f;
    // 1 for a clear sample, 0 for a hidden one. The mask wraps the index, so -1 reads sample 7 and
    // 8 reads sample 0.
    auto v = [b](int i) { return (b & (1u << ((i + 8) & 7))) ? 0.0f : 1.0f; };
    const MATH_tdst_Vector moved = Sub(s->st_Pos, s->st_PrevPos);
    const float m = std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z);
    s->st_PrevPos = s->st_Pos;
    const uint32_t low = b & 0xFF;
    // Each frame closes 1/k of the gap to the target. By time, 0.1 over a frame of 0.02 gives k =
    // 5, a fifth of the gap. By distance, radius 1 and a move of 0.25 give k = 4. Distance counts
    // only while some octagon samples, but not all, are hidden.
    const float k = (m != 0.0f && low != 0 && low != 0xFF) ? s->f_SampleRadius / m : s->f_AdaptTime / TIM_gf_FrameTime;
    uint32_t sector_color[8];
    bool any = false;
    for (int i = 0; i < 8; ++i) {
        // The sector's own sample weighs twice each neighbour's. Hidden between two clear
        // neighbours it aims for 0.5, or 0.25 when the centre is hidden too.
        const float target = (2.0f * v(i) + v(i - 1) + v(i + 1)) / 4.0f * scale;
        // A time constant of 0 reaches the target at once instead of dividing by it.
        s->af_Sector[i] = k > 0.0f ? s->af_Sector[i] + (target - s->af_Sector[i]) / k : target;
        // A k below 1 overshoots: from 0 towards 1 with k = 0.5 the result is 2, cut back to 1
        // here.
        s->af_Sector[i] = std::clamp(s->af_Sector[i], 0.0f, 1.0f);
        sector_color[i] = MATH_BlendColor(0, s->ul_Color, s->af_Sector[i]);
        any |= sector_color[i] != 0;
    }
    // The sectors have already been updated, so fading goes on while nothing is drawn.
    if (!any || rays == 0) return true;

    GFX_InitTempMesh(3 * rays, 3, rays, 1);
    MeshRecord* mesh = GFX_gpst_TempMesh;
    uint32_t* colors = GFX_TempColors();
    if (!mesh || !colors) return true;
    static constexpr float kUV[3][2] = {{0.5f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        mesh->dst_UV[i][0] = kUV[i][0];
        mesh->dst_UV[i][1] = kUV[i][1];
    }
    const MATH_tdst_Vector r = MATH_GetRowI(&cm), u = MATH_GetRowJ(&cm);
    MeshElement& e = mesh->dst_Element[0];
    int32_t drawn = 0;
    for (int32_t i = 0; i < rays; ++i) {
        const SunRay& ray = s->ast_Ray[i];
        // Blending towards the next sector by the ray's fraction avoids brightness steps at sector
        // borders.
        const uint32_t color = MATH_BlendColor(sector_color[ray.uc_Sector & 7], sector_color[ray.uc_Next & 7], ray.f_Frac);
        // Black rays are left out, so drawn, not i, places the points and triangles.
        if (color == 0) continue;
        const MATH_tdst_Vector dl = Scale(Add(Scale(r, ray.f_Cos), Scale(u, ray.f_Sin)), ray.f_Length);
        // At right angles to the ray within the camera plane, giving the far end a width of twice
        // f_Width.
        const MATH_tdst_Vector w = Scale(Sub(Scale(r, ray.f_Sin), Scale(u, ray.f_Cos)), ray.f_Width);
        const MATH_tdst_Vector tip = Add(centre, Scale(dl, s->f_Reach));
        const int32_t n = 3 * drawn;
        // The point lies on the opposite side of the centre. With length 10 and reach 3 the
        // triangle runs from -10 to +30 along its direction.
        mesh->dst_Point[n] = Sub(centre, dl);
        mesh->dst_Point[n + 1] = Sub(tip, w);
        mesh->dst_Point[n + 2] = Add(tip, w);
        colors[n] = colors[n + 1] = colors[n + 2] = color;
        MeshTriangle& t = e.dst_Triangle[drawn];
        // Cleared because the shared array may still hold another effect's triangle.
        t = {};
        t.auw_Index[0] = static_cast<uint16_t>(n);
        t.auw_Index[1] = static_cast<uint16_t>(n + 1);
        t.auw_Index[2] = static_cast<uint16_t>(n + 2);
        t.auw_UV[0] = 0;
        t.auw_UV[1] = 1;
        t.auw_UV[2] = 2;
        ++drawn;
    }
    // The mesh was sized for all rays; lowering the count keeps the unwritten triangles from being
    // drawn.
    e.l_NbTriangles = drawn;
    if (drawn == 0) return true;
    e.l_MaterialId = 0;
    const uint32_t saved = d->ul_CurrentDrawFlags;
    // Changed for this draw only, as the old flags are put back right after it.
    d->ul_CurrentDrawFlags = (saved & ~(kDrawDynamicLights | kDrawAmbient | kDrawNoFog)) | kDrawFlat;
    RLIST_SetActiveBucket(1);
    GFX_DrawTempMesh();
    d->ul_CurrentDrawFlags = saved;
    return true;
}
