// Screen fades and wipes: one colour raised, held and lowered over the screen
// (type 25), a blend between two colours over five phases (type 11), and eight
// squares that turn around the viewport centre to close and reopen the view
// (type 15). Each answers false once its last phase has passed.

#include <cmath>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCtimer.h"

namespace {

// Does nothing without a display or a driver hook. The fades advance their own clocks outside this
// call, so they still run to their end when nothing can be drawn.
void DrawScreenRect(uint32_t color, uint32_t blend) {
    DisplayRecord* d = CurrentDisplay;
    if (d && d->st_Driver.pfn_DrawRect2D) d->st_Driver.pfn_DrawRect2D(0.0f, 0.0f, 1.0f, 1.0f, color, blend);
}

// Sine and cosine from the 1024-entry table, the angle rounded to a step.
void TableSinCos(float angle, float* s, float* c) {
    // Cosine is read a quarter turn, 256 entries, ahead of sine. The unsigned mask wraps any step
    // into the table, so negative angles work too: step -1 becomes entry 1023.
    const int32_t i = MATH_l_RoundToLong(static_cast<double>(angle * MATH_gf_SinScale));
    *s = MATH_gaf_SinTable[static_cast<uint32_t>(i) & 1023u];
    *c = MATH_gaf_SinTable[static_cast<uint32_t>(i + 256) & 1023u];
}

}  // namespace

void* GFX_CreateScreenFade() { return OBJ_New<ScreenFadeEffect>(); }

void* GFX_CreateColourFade() {
    auto* f = OBJ_New<ColourFadeEffect>();
    f->f_Depth = 0.055f;
    return f;
}

void* GFX_CreateShutterWipe() { return OBJ_New<ShutterWipeEffect>(); }

bool GFX_RenderScreenFade(ScreenFadeEffect* f) {
    const float t = f->f_Time;
    uint32_t alpha;
    // The strict test means a fade-in of 0 goes straight to the hold and never divides by zero.
    // With a fade-in of 2, time 0.5 gives 63.75, cut to alpha 63.
    if (t < f->f_FadeIn) {
        alpha = static_cast<uint32_t>(t / f->f_FadeIn * 255.0f);
    } else if (t <= f->f_FadeIn + f->f_Hold) {
        alpha = 255;
    } else if (t < f->f_FadeIn + f->f_Hold + f->f_FadeOut) {
        alpha = static_cast<uint32_t>((1.0f - (t - f->f_FadeIn - f->f_Hold) / f->f_FadeOut) * 255.0f);
    } else {
        return false;
    }
    // Only the top byte is replaced, so the colour's other three channels keep the value they were
    // given.
    f->ul_Color = (f->ul_Color & 0x00FFFFFFu) | (alpha << 24);
    DrawScreenRect(f->ul_Color, 1);
    f->f_Time += TIM_gf_FrameTime;
    return true;
}

bool GFX_RenderColourFade(ColourFadeEffect* f) {
    float t = f->f_Time;
    int i = 0;
    // Takes off each phase already passed, leaving in t the time spent inside phase i. With phases
    // 1 and 2 at the front, time 2.5 gives i = 1 and t = 1.5, so the blend weight is 0.75.
    while (t > f->af_Phase[i]) {
        t -= f->af_Phase[i];
        // Leaves before the loop could read past the fifth phase.
        if (++i == 5) return false;
    }
    // Phases 0 and 4 keep the weight at 0, phase 1 raises it, phase 2 holds it at 1 and phase 3
    // lowers it again.
    float x = 0.0f;
    if (i == 1) x = t / f->af_Phase[1];
    else if (i == 2) x = 1.0f;
    else if (i == 3) x = 1.0f - t / f->af_Phase[3];
    const uint32_t color = MATH_BlendColor(f->ul_ColorA, f->ul_ColorB, x);
    f->f_Time += TIM_gf_FrameTime;
    DrawScreenRect(color, 0);
    return true;
}

bool GFX_RenderShutterWipe(ShutterWipeEffect* f) {
    // The clock moves before the phase test here, unlike in the two fades, so the first frame
    // drawn already counts one frame time.
    f->f_Time += TIM_gf_FrameTime;
    float t = f->f_Time;
    int i = 0;
    while (t > f->af_Phase[i]) {
        t -= f->af_Phase[i];
        if (++i == 4) return false;
    }
    // c is how far the view is closed: 0 is fully open, 1 fully shut.
    float c = 0.0f;
    if (i == 1) c = t / f->af_Phase[1];
    else if (i == 2) c = 1.0f;
    else if (i == 3) c = 1.0f - t / f->af_Phase[3];

    DisplayRecord* d = CurrentDisplay;
    if (!d) return true;
    const DisplayCamera& cam = d->st_Camera;
    const float x0 = static_cast<float>(cam.l_ViewportX), y0 = static_cast<float>(cam.l_ViewportY);
    const float cx = (x0 + x0 + cam.f_Width) / 2.0f, cy = (y0 + y0 + cam.f_Height) / 2.0f;
    // Half the viewport's diagonal, so the circle around the centre passes through the viewport's
    // corners.
    const float r = 0.5f * MATH_fFastSqrt(cam.f_Width * cam.f_Width + cam.f_Height * cam.f_Height);

    GFX_InitTempMesh(32, 4, 16, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        m->dst_UV[k][0] = kUV[k][0];
        m->dst_UV[k][1] = kUV[k][1];
    }
    uint32_t* colors = GFX_TempColors();
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    for (int j = 0; j < 8; ++j) {
        const float a = static_cast<float>(j) * 0.7853982f;
        // Each square hangs on a point of the circle, 45 degrees apart, and turns by up to 90
        // degrees. At c = 0 it lies outside the circle, clear of the view. At c = 1 it reaches the
        // centre: for j = 0 its corners are (cx+r, cy), (cx+r, cy-r), (cx, cy-r) and (cx, cy).
        // Each then covers a quadrant, so the eight overlap and leave no gap.
        const float b = a - c * 1.5707964f;
        float sa, ca, sb, cb;
        TableSinCos(a, &sa, &ca);
        TableSinCos(b, &sb, &cb);
        const float px = cx + r * ca, py = cy + r * sa;
        const MATH_tdst_Vector screen[4] = {{px, py, 0.055f},
                                            {px + r * cb, py + r * sb, 0.055f},
                                            {px + r * (cb + sb), py + r * (sb - cb), 0.055f},
                                            {px + r * sb, py - r * cb, 0.055f}};
        for (int k = 0; k < 4; ++k) {
            DSP_CameraScreenToWorld(&cam, &m->dst_Point[4 * j + k], &screen[k]);
            colors[4 * j + k] = f->ul_Color;
        }
        const auto p = static_cast<uint16_t>(4 * j);
        tri[2 * j] = {{p, static_cast<uint16_t>(p + 1), static_cast<uint16_t>(p + 2)}, {0, 1, 2}, 0};
        tri[2 * j + 1] = {{static_cast<uint16_t>(p + 2), static_cast<uint16_t>(p + 3), p}, {2, 3, 0}, 0};
    }
    GFX_DrawTempMeshFlat();
    return true;
}
