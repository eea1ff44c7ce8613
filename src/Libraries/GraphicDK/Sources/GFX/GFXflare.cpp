// Light flares (types 4 and 5): a glow square, or nine lens rings, drawn on
// the plane one unit in front of the camera where the line of sight to the
// flare's point crosses it. An optional occlusion test samples the point
// against the scene depth; a hidden flare fades out, a visible one shows at
// full intensity at once, and a point that jumps is hidden for that frame.

#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXquad.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "PCShell/PCtimer.h"

float GFX_gf_OcclusionDepth = 0.0f;

namespace {

// The driver request that reads the scene depth at a screen point.
constexpr uint32_t kDepthRequest = 27;
// A move of more than the square root of this in one frame is a jump.
constexpr float kJumpSquared = 0.2f;
// Each of nine samples counts this much (not 1/9: nine visible samples stay below 1).
constexpr float kNinthSample = 0.1111f;
constexpr uint32_t kDrawDynamicLights = 0x20;
constexpr uint32_t kDrawAmbient = 0x100;
constexpr uint32_t kDrawNoFog = 0x1000000;
constexpr uint32_t kDrawFlat = 0x800;
constexpr uint32_t kGlobalPostPass = 0x20000000;

constexpr float kDefaultSpare[GFX_C_FlareRings] = {-0.15f, 0.0f, 0.25f, 0.4f, 0.5f, 0.625f, 0.7f, 0.8f, 1.0f};
constexpr float kDefaultRingSize[GFX_C_FlareRings] = {0.06f, 0.15f, 0.3f, 0.07f, 0.06f, 0.11f, 0.03f, 0.06f, 0.04f};
constexpr int32_t kDefaultRingMaterial[GFX_C_FlareRings] = {3, 2, 1, 3, 0, 4, 4, 4, 4};
constexpr uint32_t kDefaultRingColor[GFX_C_FlareRings] = {0xFF009999, 0xFF006666, 0xFF005050, 0xFF005050, 0xFF005050,
                                                          0xFF008080, 0xFF009999, 0xFF006666, 0xFF003333};

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

OBJ_tdst_GameObject* Owner() { return GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->pst_Owner : nullptr; }

// The flare's world point: its position, relative to the owner with effect flag 0x100.
MATH_tdst_Vector WorldPoint(const FlareEffect* f) {
    // The position stands as a world point when there is no current effect, no owner or no
    // matrices, even with the flag set.
    MATH_tdst_Vector w = f->st_Pos;
    const OBJ_tdst_GameObject* o = Owner();
    if (GFX_gpst_CurrentEffect && (GFX_gpst_CurrentEffect->uw_Flags & 0x0100) && o && o->pst_Matrices)
        w = Add(w, o->pst_Matrices[0].T);
    return w;
}

// An effect without an owner is never culled.
bool OwnerCulled() {
    const OBJ_tdst_GameObject* o = Owner();
    return o && o->uc_LOD == 0;
}

struct Rect {
    float x0, y0, x1, y1;
    bool Holds(const MATH_tdst_Vector& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

Rect Viewport(const DisplayRecord* d) {
    const DisplayCamera& c = d->st_Camera;
    Rect r{static_cast<float>(c.l_ViewportX), static_cast<float>(c.l_ViewportY), 0.0f, 0.0f};
    // The far edges are worked out before the near ones are clamped, so a viewport partly off the
    // display keeps its true right and bottom. With x at -10 and a width of 100 the result is 0 to
    // 90, not 0 to 100.
    r.x1 = r.x0 + c.f_Width;
    r.y1 = r.y0 + c.f_Height;
    if (r.x0 < 0.0f) r.x0 = 0.0f;
    if (r.y0 < 0.0f) r.y0 = 0.0f;
    if (r.x1 > static_cast<float>(d->l_Width)) r.x1 = static_cast<float>(d->l_Width);
    if (r.y1 > static_cast<float>(d->l_Height)) r.y1 = static_cast<float>(d->l_Height);
    return r;
}

void RequestDepth(DisplayRecord* d, MATH_tdst_Vector* screen) {
    if (d->st_Driver.pfn_Request) d->st_Driver.pfn_Request(kDepthRequest, reinterpret_cast<uintptr_t>(screen));
}

// Sets the flag as well as the zero intensity. RenderFlare then treats the flare as already hidden
// and skips the fade, which would otherwise start from 1. The result 1 lets GFX_TestFlare return
// it directly as "hidden".
int32_t HideAtOnce(FlareEffect* f) {
    f->ul_Mode |= GFX_C_FlareMode_Hidden;
    f->f_Intensity = 0.0f;
    return 1;
}

// At full intensity, or without the mode flag, the target colour is used unblended.
uint32_t FlareColor(const FlareEffect* f, uint32_t from, uint32_t to) {
    if (f->f_Intensity != 1.0f && (f->ul_Mode & GFX_C_FlareMode_ColorByIntensity))
        return MATH_BlendColor(from, to, f->f_Intensity);
    return to;
}

// One square of half side h around c in the camera's plane, in its colour and sub-material.
void DrawSquare(const MATH_tdst_Vector& c, const MATH_tdst_Vector& r, const MATH_tdst_Vector& u, float h,
                uint32_t color, int32_t material) {
    MeshRecord* m = GFX_gpst_TempMesh;
    // The four corners go round the square in the order of the UV corners. With unit axes each
    // side is 2h long.
    const MATH_tdst_Vector rpu = Scale(Add(r, u), h);
    const MATH_tdst_Vector rmu = Scale(Sub(r, u), h);
    m->dst_Point[0] = Sub(c, rpu);
    m->dst_Point[1] = Add(c, rmu);
    m->dst_Point[2] = Add(c, rpu);
    m->dst_Point[3] = Sub(c, rmu);
    uint32_t* colors = GFX_TempColors();
    for (int i = 0; i < 4; ++i) colors[i] = color;
    m->dst_Element[0].l_MaterialId = material;
    // The ring loop uses the same four points for each ring, so a square has to be submitted
    // before the next one overwrites them.
    GFX_DrawTempMesh();
}

}  // namespace

bool GFX_ScreenRectHolds(const DisplayRecord* d, const MATH_tdst_Vector& p) { return Viewport(d).Holds(p); }

void* GFX_CreateFlare(int32_t variant) {
    auto* f = OBJ_New<FlareEffect>();
    f->f_Size = 0.5f;
    f->f_FadeTime = 3.0f;
    // Any variant other than 0 gets the ring tables. The glow takes its single colour pair
    // instead.
    if (variant == 0) {
        f->ul_Mode = 0x0100000E;
        f->ul_Color = 0xFFFFFFFF;
        f->ul_FadeColor = 0;
    } else {
        f->ul_Mode = 0x0300000E;
        std::memcpy(f->af_Spare, kDefaultSpare, sizeof kDefaultSpare);
        std::memcpy(f->af_RingSize, kDefaultRingSize, sizeof kDefaultRingSize);
        std::memcpy(f->al_RingMaterial, kDefaultRingMaterial, sizeof kDefaultRingMaterial);
        std::memcpy(f->aul_RingColor, kDefaultRingColor, sizeof kDefaultRingColor);
    }
    return f;
}

// Returns 1 for hidden and 0 for visible. A missing display, a jump or a point behind the eye goes
// through HideAtOnce and vanishes immediately; the other hidden results leave the intensity alone,
// so RenderFlare can fade it.
int32_t GFX_TestFlare(FlareEffect* f) {
    DisplayRecord* d = CurrentDisplay;
    if (!d) return HideAtOnce(f);
    const DisplayCamera& cam = d->st_Camera;
    const MATH_tdst_Vector w = WorldPoint(f);
    // The limit is a squared distance, so a jump is a move of more than about 0.447 between two
    // tests. The new position is stored before returning, so a point that then stays put passes
    // the next test.
    if (!(f->ul_Mode & GFX_C_FlareMode_NoJumpTest)) {
        const MATH_tdst_Vector step = Sub(w, f->st_LastPos);
        const bool jumped = Dot(step, step) > kJumpSquared;
        f->st_LastPos = w;
        if (jumped) return HideAtOnce(f);
    }
    // Added after the jump test, so changing the offset alone never counts as a jump.
    const MATH_tdst_Vector aim = Add(w, f->st_Offset);
    MATH_tdst_Vector screen;
    MTL_ProjectPoints(&screen, &aim, 1, &cam);
    if (screen.z <= 0.0f) return HideAtOnce(f);
    const Rect rect = Viewport(d);
    MATH_tdst_Vector depth;
    MATH_TransformVertex(&depth, &cam.st_ViewMatrix, &w);
    const bool behind_scene = depth.z > GFX_gf_OcclusionDepth;

    const uint32_t pattern = f->ul_Mode & GFX_C_FlareMode_SampleMask;
    if (pattern == 0) {
        // Leaving the viewport returns a plain 1, so the flare fades out at the edge instead of
        // vanishing.
        if (!rect.Holds(screen)) return 1;
        RequestDepth(d, &screen);
        if (behind_scene) return 1;
        f->f_Visible = 1.0f;
        return 0;
    }
    struct Step {
        float dx, dy;
    };
    // Each step starts from the previous sample, not from the centre. The four samples therefore
    // land on the corners (-0.5, -0.5), (0.5, -0.5), (0.5, 0.5) and (-0.5, 0.5), in units of the
    // sample radius.
    static constexpr Step kFour[] = {{-0.5f, -0.5f}, {1, 0}, {0, 1}, {-1, 0}};
    // Walks a 3 by 3 grid row by row, turning back on the middle row: the running sums go from
    // (-1, -1) to (1, -1), back from (1, 0) to (-1, 0), then from (-1, 1) to (1, 1).
    static constexpr Step kNine[] = {{-1, -1}, {1, 0}, {1, 0}, {0, 1}, {-1, 0}, {-1, 0}, {0, 1}, {1, 0}, {1, 0}};
    // Any other nonzero pattern uses the nine samples.
    const bool four = pattern == 0x100;
    const Step* steps = four ? kFour : kNine;
    const int count = four ? 4 : 9;
    const float weight = four ? 0.25f : kNinthSample;
    MATH_tdst_Vector s;
    // The steps are taken in camera space, so the sample pattern faces the camera whatever way it
    // looks.
    MATH_TransformVertex(&s, &cam.st_ViewMatrix, &aim);
    f->f_Visible = 0.0f;
    for (int i = 0; i < count; ++i) {
        s.x += steps[i].dx * f->f_SampleRadius;
        s.y += steps[i].dy * f->f_SampleRadius;
        MATH_tdst_Vector p;
        MTL_ProjectCameraPoints(&p, &s, 1, &cam);
        // Skipping comes after the step has been added, so a sample outside the viewport doesn't
        // shift the ones that follow.
        if (!rect.Holds(p)) continue;
        RequestDepth(d, &p);
        if (!behind_scene) f->f_Visible += weight;
    }
    // One counted sample is enough for the flare to be visible. With two of four counted,
    // f_Visible is 0.5.
    return f->f_Visible == 0.0f ? 1 : 0;
}

// Runs the test ahead of time and keeps the answer in a mode bit, which RenderFlare reads during
// the post pass instead of testing again.
void GFX_FlarePostTest(FlareEffect* f) {
    if (!(f->ul_Mode & GFX_C_FlareMode_Occlusion)) return;
    const OBJ_tdst_GameObject* o = Owner();
    // A culled owner leaves the stored bit as it was. RenderFlare hides such a flare before it
    // would look at the bit.
    if (o && o->uc_LOD == 0) return;
    if (GFX_TestFlare(f))
        f->ul_Mode |= GFX_C_FlareMode_PostHidden;
    else
        f->ul_Mode &= ~GFX_C_FlareMode_PostHidden;
}

void GFX_RenderFlare(FlareEffect* f) {
    DisplayRecord* d = CurrentDisplay;
    if (!d) return;
    if (OwnerCulled()) {
        HideAtOnce(f);
        return;
    }
    if (f->ul_Mode & GFX_C_FlareMode_Occlusion) {
        // A second test in the post pass would also compare the point with the position the first
        // one had just stored, so the stored answer is used there.
        const bool hidden = (d->ul_GlobalFlags & kGlobalPostPass) ? (f->ul_Mode & GFX_C_FlareMode_PostHidden) != 0
                                                                  : GFX_TestFlare(f) != 0;
        if (hidden) {
            // Each further hidden frame takes off the frame time's share of the fade time. With a
            // fade time of 3 and a frame time of 0.03, the intensity drops by 0.01 per frame.
            if (f->ul_Mode & GFX_C_FlareMode_Hidden) {
                // A fade time of 0 hides at once instead of dividing by it.
                f->f_Intensity = f->f_FadeTime != 0.0f ? f->f_Intensity - TIM_gf_FrameTime / f->f_FadeTime : 0.0f;
            } else {
                // The first hidden frame only marks the flare and still draws it at full
                // intensity; the fall starts with the next one.
                f->ul_Mode |= GFX_C_FlareMode_Hidden;
                f->f_Intensity = f->f_FadeTime != 0.0f ? 1.0f : 0.0f;
            }
            if (f->f_Intensity <= 0.0f) {
                // A requested removal waits until the fade has reached zero, so the flare isn't
                // cut off while it can still be seen.
                if ((f->ul_Mode & GFX_C_FlareMode_RemovalRequested) && GFX_gpst_CurrentEffect)
                    GFX_Unlink(GFX_gppst_RenderList, GFX_gpst_CurrentEffect->uw_Id);
                return;
            }
        } else if (f->ul_Mode & GFX_C_FlareMode_Hidden) {
            // With the flag cleared, the next hidden stretch starts its fade from 1 again.
            f->ul_Mode &= ~GFX_C_FlareMode_Hidden;
            f->f_Intensity = 1.0f;
        }
    } else {
        f->ul_Mode &= ~GFX_C_FlareMode_Hidden;
        f->f_Intensity = 1.0f;
    }

    float s = 0.2f * f->f_Size;
    if (f->ul_Mode & GFX_C_FlareMode_SizeByIntensity) s *= f->f_Intensity;
    const MATH_tdst_Matrix& cm = d->st_Camera.st_Matrix;
    const MATH_tdst_Vector r = MATH_GetRowI(&cm), u = MATH_GetRowJ(&cm), fwd = MATH_GetRowK(&cm);
    // v runs from the eye to the flare and l is its depth along the view direction. Dividing v by
    // l puts c at depth 1: a point 4 to the right and 8 ahead gives 0.5 to the right and 1 ahead.
    const MATH_tdst_Vector v = Sub(Add(WorldPoint(f), f->st_Offset), cm.T);
    const float l = Dot(v, fwd);
    // At or behind the eye the line of sight never crosses the plane in front:
    // dividing by l would mirror the flare in front of the camera.
    if (l <= 0.0f) return;
    const MATH_tdst_Vector c = Add(cm.T, Scale(v, 1.0f / l));
    // The square sits at depth 1 whatever the real distance, so its size on screen is constant by
    // default. Dividing by the depth makes it shrink like a real object: 0.1 at depth 5 becomes
    // 0.02.
    if (f->ul_Mode & GFX_C_FlareMode_WorldSize) s /= l;

    GFX_InitTempMesh(4, 4, 2, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return;
    static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::memcpy(m->dst_UV, kUV, sizeof kUV);
    GFX_SetTriangle(&m->dst_Element[0].dst_Triangle[0], 0, 1, 2);
    GFX_SetTriangle(&m->dst_Element[0].dst_Triangle[1], 2, 3, 0);
    // The flags belong to the display and are shared with other drawing, so they are put back at
    // the end. The early returns all come before this change.
    const uint32_t saved = d->ul_CurrentDrawFlags;
    d->ul_CurrentDrawFlags = (saved & ~(kDrawDynamicLights | kDrawAmbient | kDrawNoFog)) | kDrawFlat;
    if (f->ul_Mode & GFX_C_FlareMode_Rings) {
        for (int k = 0; k < GFX_C_FlareRings; ++k) {
            // All rings are centred on c and differ in size, colour and sub-material. When the
            // colour follows the intensity, they blend from 0.
            DrawSquare(c, r, u, s * f->af_RingSize[k], FlareColor(f, 0, f->aul_RingColor[k]), f->al_RingMaterial[k]);
        }
    } else {
        RLIST_SetActiveBucket(1);
        DrawSquare(c, r, u, s, FlareColor(f, f->ul_FadeColor, f->ul_Color), f->l_Material);
    }
    d->ul_CurrentDrawFlags = saved;
}
