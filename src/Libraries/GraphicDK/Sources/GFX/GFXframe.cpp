// Screen frame (type 14): four bands cover the viewport outside an inner
// rectangle, with optional corner brackets, sliding in after a delay and out
// before the end. Laid out in screen pixels and turned into world space.

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "PCShell/PCtimer.h"

namespace {

// Bands and brackets share this depth, so the bracket points lie in the same plane as the bands.
constexpr float kDepth = 0.1f;

void SetQuadUVs(MeshRecord* m) {
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        m->dst_UV[k][0] = kUV[k][0];
        m->dst_UV[k][1] = kUV[k][1];
    }
}

// Takes the corners in order around the quad and splits it along the diagonal from a to c. The UV
// corners follow the same order.
void Quad(MeshTriangle* t, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    t[0] = {{a, b, c}, {0, 1, 2}, 0};
    t[1] = {{c, d, a}, {2, 3, 0}, 0};
}

void ToWorld(const DisplayCamera& cam, MeshRecord* m, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // The point is copied first because the conversion writes its result into the same place
        // it was read from.
        const MATH_tdst_Vector screen = m->dst_Point[i];
        DSP_CameraScreenToWorld(&cam, &m->dst_Point[i], &screen);
    }
}

}  // namespace

void* GFX_CreateScreenFrame() { return OBJ_New<ScreenFrameEffect>(); }

bool GFX_RenderScreenFrame(ScreenFrameEffect* f) {
    const DisplayRecord* disp = CurrentDisplay;
    if (!disp) return true;
    const DisplayCamera& cam = disp->st_Camera;
    const float vl = static_cast<float>(cam.l_ViewportX), vt = static_cast<float>(cam.l_ViewportY);
    const float vr = vl + cam.f_Width, vb = vt + cam.f_Height;

    // Turns fractions into pixels in place. In a viewport 640 wide starting at 0, a left of 0.1
    // becomes 64.
    if (f->ul_Mode & GFX_C_Frame_Fractions) {
        f->f_Left = vl + (vr - vl) * f->f_Left;
        f->f_Right = vl + (vr - vl) * f->f_Right;
        f->f_Top = vt + (vb - vt) * f->f_Top;
        f->f_Bottom = vt + (vb - vt) * f->f_Bottom;
    }
    if (f->ul_Mode & GFX_C_Frame_Centred) {
        // In this mode left and top hold a width and a height, and all four edges are computed
        // from them. A width of 200 in a viewport from 0 to 640 gives 220 to 420.
        const float w = f->f_Left, h = f->f_Top;
        f->f_Left = (vl + vr - w) / 2.0f;
        f->f_Right = (vl + vr + w) / 2.0f;
        f->f_Top = (vt + vb - h) / 2.0f;
        f->f_Bottom = (vt + vb + h) / 2.0f;
    }
    // The edges now hold pixels, so both flags must go; otherwise the next frame would convert the
    // converted values again.
    f->ul_Mode &= ~(GFX_C_Frame_Centred | GFX_C_Frame_Fractions);

    // k is how far the frame has slid in: at 1 the edges are in place, at 0 they lie on the
    // viewport's edges and the bands have no width.
    float k = 1.0f;
    // Closing is tested first and so wins if opening is still set. A close time of 0 leaves at the
    // next test, before the division.
    if (f->ul_Mode & GFX_C_Frame_Closing) {
        f->f_Timer += TIM_gf_FrameTime;
        if (f->f_Timer >= f->f_CloseTime) return false;
        k = 1.0f - f->f_Timer / f->f_CloseTime;
    } else if (f->ul_Mode & GFX_C_Frame_Opening) {
        f->f_Timer += TIM_gf_FrameTime;
        // During the delay nothing is drawn, but the effect stays alive.
        if (f->f_Timer < f->f_OpenDelay) return true;
        // With an open time of 0 this test fails as soon as the delay is over, so the frame
        // appears in place without a division by zero.
        if (f->f_Timer < f->f_OpenDelay + f->f_OpenTime) {
            k = (f->f_Timer - f->f_OpenDelay) / f->f_OpenTime;
        } else {
            f->ul_Mode &= ~GFX_C_Frame_Opening;
            f->f_Timer = 0.0f;
        }
    } else {
        // Holding the timer at 0 while the frame stands still makes a later close count from its
        // start.
        f->f_Timer = 0.0f;
    }
    float L = f->f_Left, R = f->f_Right, T = f->f_Top, B = f->f_Bottom;
    if (k != 1.0f) {
        // Each edge slides from its own side of the viewport. With k at 0.5, a left of 64 in a
        // viewport from 0 stands at 32, and a right of 576 in one ending at 640 stands at 608.
        L = vl + k * (f->f_Left - vl);
        R = vr + k * (f->f_Right - vr);
        T = vt + k * (f->f_Top - vt);
        B = vb + k * (f->f_Bottom - vb);
    }

    GFX_InitTempMesh(12, 4, 8, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return true;
    SetQuadUVs(m);
    // Points 0 to 3 are the viewport's corners and 4 to 7 the inner rectangle's. Points 8 to 11
    // continue the inner left and right edges to the viewport's top and bottom.
    const float xy[12][2] = {{vl, vt}, {vr, vt}, {vr, vb}, {vl, vb}, {L, T},  {R, T},
                             {R, B},   {L, B},   {L, vt}, {R, vt}, {R, vb}, {L, vb}};
    uint32_t* colors = GFX_TempColors();
    for (int i = 0; i < 12; ++i) {
        m->dst_Point[i] = {xy[i][0], xy[i][1], kDepth};
        colors[i] = f->ul_BandColor;
    }
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    // The left and right bands run the full height, while top and bottom fill just the width
    // between them. The bands meet without overlapping, so a translucent colour isn't laid down
    // twice.
    Quad(t, 0, 8, 11, 3);
    Quad(t + 2, 8, 9, 5, 4);
    Quad(t + 4, 9, 1, 2, 10);
    Quad(t + 6, 7, 6, 10, 11);
    ToWorld(cam, m, 12);
    GFX_DrawTempMeshFlat();

    if (f->ul_Mode & GFX_C_Frame_Brackets) {
        // The bands have been submitted by now, so the shared temporary mesh can be set up again.
        // Its pointers are fetched anew rather than reused.
        GFX_InitTempMesh(24, 4, 16, 1);
        m = GFX_gpst_TempMesh;
        SetQuadUVs(m);
        colors = GFX_TempColors();
        // The corners below start from the slid L, R, T and B, so the brackets move with the
        // bands.
        const float ix = f->f_BracketInsetX, iy = f->f_BracketInsetY;
        const float ax = f->f_BracketArmX, ay = f->f_BracketArmY, th = f->f_BracketThick;
        // Corner, and the directions the arms run in x and y: top-left,
        // top-right, bottom-right, bottom-left.
        const float corner[4][4] = {{L + ix, T + iy, 1, 1}, {R - ix, T + iy, -1, 1}, {R - ix, B - iy, -1, -1},
                                    {L + ix, B - iy, 1, -1}};
        t = m->dst_Element[0].dst_Triangle;
        for (int b = 0; b < 4; ++b) {
            const float X = corner[b][0], Y = corner[b][1], sx = corner[b][2], sy = corner[b][3];
            // Outlines an L from its outer corner; sx and sy mirror it for the other three. A
            // top-left corner at (10, 10) with arms of 20 and a thickness of 2 gives (10, 10),
            // (30, 10), (30, 12), (12, 12), (12, 30) and (10, 30).
            const float pts[6][2] = {{X, Y},
                                     {X + sx * ax, Y},
                                     {X + sx * ax, Y + sy * th},
                                     {X + sx * th, Y + sy * th},
                                     {X + sx * th, Y + sy * ay},
                                     {X, Y + sy * ay}};
            for (int i = 0; i < 6; ++i) {
                m->dst_Point[6 * b + i] = {pts[i][0], pts[i][1], kDepth};
                colors[6 * b + i] = f->ul_BracketColor;
            }
            const auto o = static_cast<uint16_t>(6 * b);
            // The first pair of triangles is the horizontal arm, the second the vertical one. They
            // meet along the line from point 0 to point 3, so the corner isn't covered twice.
            static const uint16_t kTris[4][3] = {{0, 1, 3}, {1, 2, 3}, {0, 3, 5}, {3, 4, 5}};
            // The band quads' UV indices, pair by pair.
            static const uint16_t kUVs[2][3] = {{0, 1, 2}, {2, 3, 0}};
            for (int i = 0; i < 4; ++i) {
                t[4 * b + i] = {{static_cast<uint16_t>(o + kTris[i][0]), static_cast<uint16_t>(o + kTris[i][1]),
                                 static_cast<uint16_t>(o + kTris[i][2])},
                                {kUVs[i % 2][0], kUVs[i % 2][1], kUVs[i % 2][2]},
                                0};
            }
        }
        // The layout above is in pixels, so the points have to be converted before the mesh is
        // drawn.
        ToWorld(cam, m, 24);
        GFX_DrawTempMeshFlat();
    }
    return true;
}
