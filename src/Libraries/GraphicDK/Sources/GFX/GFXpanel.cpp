// The screen panel effect (type 23): a flat shape on the screen drawn with the
// sub-materials of its owner's visual material: a picture, a vertical gauge,
// a horizontal level, a light band or a bordered frame.

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"

namespace {

// The quad, gauge, level and frame give all their points this grey; the band brings its own row
// colours.
constexpr uint32_t kPlainRgb = 0x808080u;
// Size of the save buffer in GFX_RenderScreenPanel. Once four layers have been faded, further ones
// keep their own alpha.
constexpr int32_t kMaxFadedLayers = 4;

// Null when the owner, its visual flag, its base or its visual is missing. GFX_RenderScreenPanel
// tests the result before building, so the builders and the fade code rely on a material being
// there.
GraphicObject* OwnerMaterial(const ScreenPanelEffect* p) {
    const OBJ_tdst_GameObject* o = p->pst_Owner;
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual) || !o->pst_Base || !o->pst_Base->pst_Visual) return nullptr;
    return o->pst_Base->pst_Visual->pst_Material;
}

// Points, UVs and colours of the temporary mesh for a shape of n points with
// one UV per point; the object draws with the owner's material.
MeshRecord* Begin(ScreenPanelEffect* p, int32_t points, int32_t uvs, int32_t elements, int32_t triangles) {
    // The counts must cover every index the builder writes afterwards. The gauge sizes its second
    // element with a separate GFX_SetTempElement call.
    GFX_EnsureTempMesh(points, uvs, elements, triangles, 1);
    // With the owner's material on the temporary object, the l_MaterialId set by each builder
    // selects among the owner's sub-materials.
    GFX_gpst_TempObject->pst_Base->pst_Visual->pst_Material = OwnerMaterial(p);
    return GFX_gpst_TempMesh;
}

// Builders store screen coordinates here; GFX_RenderScreenPanel turns them into world positions
// after the build.
void Point(MeshRecord* m, int32_t i, float x, float y, float depth) { m->dst_Point[i] = {x, y, depth}; }
void UV(MeshRecord* m, int32_t i, float u, float v) {
    m->dst_UV[i][0] = u;
    m->dst_UV[i][1] = v;
}
// Reuses the point indices as UV indices, so the builder must write one UV for each point, in the
// same order.
void Tri(MeshTriangle* t, uint16_t a, uint16_t b, uint16_t c) { *t = {{a, b, c}, {a, b, c}, 0}; }
void TriUV(MeshTriangle* t, uint16_t a, uint16_t b, uint16_t c, uint16_t ua, uint16_t ub, uint16_t uc) {
    *t = {{a, b, c}, {ua, ub, uc}, 0};
}

void FillColors(int32_t n, uint32_t color) {
    uint32_t* c = GFX_TempColors();
    for (int32_t i = 0; i < n; ++i) c[i] = color;
}

// Alpha goes in the top byte: an alpha byte of 0x40 gives 0x40808080.
uint32_t PlainColor(const ScreenPanelEffect* p) { return (GFX_AlphaByte(p->f_Alpha) << 24) | kPlainRgb; }

}  // namespace

void* GFX_CreateScreenPanel(OBJ_tdst_GameObject* owner) {
    auto* p = OBJ_New<ScreenPanelEffect>();
    // Opaque, but with both numbers at -1 the render function builds no shape, so nothing shows
    // until i_Material or i_Mode is set.
    p->f_Alpha = 1.0f;
    p->i_Material = -1;
    p->i_Mode = -1;
    p->pst_Owner = owner;
    return p;
}

// Points run top left, bottom left, top right, bottom right, so the two triangles share the edge
// 1-2. V is 1 at y and 0 at y + h.
int32_t GFX_BuildPanelQuad(ScreenPanelEffect* p, float x, float y, float w, float h, float depth) {
    MeshRecord* m = Begin(p, 4, 4, 1, 2);
    Point(m, 0, x, y, depth);
    Point(m, 1, x, y + h, depth);
    Point(m, 2, x + w, y, depth);
    Point(m, 3, x + w, y + h, depth);
    UV(m, 0, 0, 1);
    UV(m, 1, 0, 0);
    UV(m, 2, 1, 1);
    UV(m, 3, 1, 0);
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    Tri(&t[0], 0, 1, 2);
    Tri(&t[1], 1, 2, 3);
    m->dst_Element[0].l_MaterialId = p->i_Material;
    FillColors(4, PlainColor(p));
    return 4;
}

// Two elements over shared points: the whole rectangle with sub-material i_Material, then the fill
// with i_Mode on top of the same area. U runs along the height from 0 at the bottom, so the fill
// uncovers its texture instead of squeezing it.
int32_t GFX_BuildPanelGauge(ScreenPanelEffect* p, float x, float y, float w, float h, float depth) {
    MeshRecord* m = Begin(p, 8, 8, 2, 2);
    GFX_SetTempElement(1, 4);
    const float l = p->f_Level;
    // The fill grows upwards from y + h. With y 100, h 200 and level 0.5, its top is at 200 and
    // the soft row at 220, with U values 0.5 and 0.4.
    const float fill = y + h * (1.0f - l), soft = y + h * (1.0f - l + 0.1f);
    Point(m, 0, x, y + h, depth);
    Point(m, 1, x + w, y + h, depth);
    Point(m, 2, x, y, depth);
    Point(m, 3, x + w, y, depth);
    Point(m, 4, x, fill, depth);
    Point(m, 5, x + w, fill, depth);
    Point(m, 6, x, soft, depth);
    Point(m, 7, x + w, soft, depth);
    UV(m, 0, 0, 1);
    UV(m, 1, 0, 0);
    UV(m, 2, 1, 1);
    UV(m, 3, 1, 0);
    UV(m, 4, l, 1);
    UV(m, 5, l, 0);
    UV(m, 6, l - 0.1f, 1);
    UV(m, 7, l - 0.1f, 0);
    MeshTriangle* t0 = m->dst_Element[0].dst_Triangle;
    Tri(&t0[0], 0, 1, 2);
    Tri(&t0[1], 1, 2, 3);
    MeshTriangle* t1 = m->dst_Element[1].dst_Triangle;
    // The first two triangles are the solid part from the bottom to the soft row, the last two the
    // strip from there to the top of the fill.
    Tri(&t1[0], 0, 1, 6);
    Tri(&t1[1], 1, 6, 7);
    Tri(&t1[2], 6, 7, 4);
    Tri(&t1[3], 7, 4, 5);
    m->dst_Element[0].l_MaterialId = p->i_Material;
    m->dst_Element[1].l_MaterialId = p->i_Mode;
    FillColors(8, PlainColor(p));
    // The top tenth of the fill fades out.
    GFX_TempColors()[4] &= 0x00FFFFFFu;
    GFX_TempColors()[5] &= 0x00FFFFFFu;
    return 8;
}

int32_t GFX_BuildPanelLevel(ScreenPanelEffect* p, float x, float y, float w, float h, float depth) {
    MeshRecord* m = Begin(p, 4, 4, 1, 2);
    const float l = p->f_Level;
    Point(m, 0, x, y, depth);
    Point(m, 1, x, y + h, depth);
    Point(m, 2, x + w * l, y, depth);
    Point(m, 3, x + w * l, y + h, depth);
    UV(m, 0, 0, 1);
    UV(m, 1, 0, 0);
    UV(m, 2, l, 1);
    UV(m, 3, l, 0);
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    Tri(&t[0], 0, 1, 2);
    Tri(&t[1], 1, 2, 3);
    // The sub-material comes from i_Mode, because this shape is built when i_Material is -1.
    m->dst_Element[0].l_MaterialId = p->i_Mode;
    FillColors(4, PlainColor(p));
    return 4;
}

// Six rows of two points make five strips. Brightness goes from black at the outer rows to white
// between 0.3 and 0.7 of the height, while alpha is the same on all rows. With y 100 and h 200 the
// rows lie at 100, 110, 160, 240, 290 and 300.
int32_t GFX_BuildPanelBand(ScreenPanelEffect* p, float x, float y, float w, float h, float depth) {
    static const float kRowY[6] = {0.0f, 0.05f, 0.3f, 0.7f, 0.95f, 1.0f};
    static const float kRowV[6] = {0.8f, 0.77f, 0.62f, 0.38f, 0.23f, 0.2f};
    static const uint32_t kRowRgb[6] = {0x000000u, 0x3E3E3Eu, 0xFFFFFFu, 0xFFFFFFu, 0x3E3E3Eu, 0x000000u};
    MeshRecord* m = Begin(p, 12, 12, 1, 10);
    uint32_t* c = GFX_TempColors();
    const uint32_t alpha = GFX_AlphaByte(p->f_Alpha) << 24;
    for (int32_t r = 0; r < 6; ++r) {
        const float ry = y + h * kRowY[r];
        Point(m, 2 * r, x, ry, depth);
        Point(m, 2 * r + 1, x + w, ry, depth);
        UV(m, 2 * r, 0.2f, kRowV[r]);
        UV(m, 2 * r + 1, 0.8f, kRowV[r]);
        c[2 * r] = c[2 * r + 1] = alpha | kRowRgb[r];
    }
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    for (uint16_t r = 0; r < 5; ++r) {
        const auto a = static_cast<uint16_t>(2 * r);
        Tri(&t[2 * r], a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2));
        Tri(&t[2 * r + 1], static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3));
    }
    m->dst_Element[0].l_MaterialId = p->i_Material;
    return 12;
}

// Unlike the other builders it takes the centre, not the top left corner, and reads the size from
// f_W and f_H. The borders e and f are fractions of the screen size, so they do not grow with the
// panel.
int32_t GFX_BuildPanelFrame(ScreenPanelEffect* p, float cx, float cy, float sx, float sy, float depth, float e,
                            float f) {
    MeshRecord* m = Begin(p, 16, 4, 1, 18);
    const float hw = p->f_W * sx / 2.0f, hh = p->f_H * sy / 2.0f;
    // With cx 500, sx 1000, f_W 0.5 and e 0.05 the columns lie at 250, 300, 700 and 750.
    const float xs[4] = {cx - hw, cx - hw + e * sx, cx + hw - e * sx, cx + hw};
    const float ys[4] = {cy - hh, cy - hh + f * sy, cy + hh - f * sy, cy + hh};
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t k = 0; k < 4; ++k) Point(m, 4 * r + k, xs[k], ys[r], depth);
    }
    // Every cell shows the whole texture: corners keep it, edges stretch it.
    UV(m, 0, 0, 1);
    UV(m, 1, 1, 1);
    UV(m, 2, 0, 0);
    UV(m, 3, 1, 0);
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    int32_t n = 0;
    for (uint16_t r = 0; r < 3; ++r) {
        for (uint16_t k = 0; k < 3; ++k) {
            // Points are numbered row by row, four to a row: the last cell, r 2 and k 2, has
            // corners 10, 11, 14 and 15.
            const auto tl = static_cast<uint16_t>(4 * r + k), tr = static_cast<uint16_t>(tl + 1);
            const auto bl = static_cast<uint16_t>(tl + 4), br = static_cast<uint16_t>(tl + 5);
            TriUV(&t[n++], tl, tr, bl, 0, 1, 2);
            TriUV(&t[n++], tr, bl, br, 1, 2, 3);
        }
    }
    m->dst_Element[0].l_MaterialId = p->i_Material;
    FillColors(16, PlainColor(p));
    return 16;
}

// Scales the alpha of the qualifying layers of one single material in place, or puts it back.
// Position counts the layers handled so far and is returned, so several materials can share one
// save buffer. The choice of layers depends on ul_Flags, which is not changed here, so a restore
// walk meets the same layers in the same order as the fade.
int32_t GFX_FadeMaterialLayers(GraphicObject* single, float opacity, uint16_t* saved, int32_t capacity,
                               int32_t position, bool restore) {
    if (GOBJ_GetTypeNumber(single) != GOBJ_C_Type_SingleMaterial) return position;
    for (MaterialLayer* l = reinterpret_cast<SingleMaterial*>(single)->pst_FirstLayer; l && position < capacity;
         l = l->pst_Next) {
        const uint32_t source = (l->ul_Flags >> MTL_C_Layer_ColorSourceShift) & 7u;
        if (source != 2 || !(l->ul_Flags & MTL_C_Layer_ConstantAlpha)) continue;
        const uint32_t old = (l->uw_Alpha >> 11) & 0x1Fu;
        uint32_t now;
        if (restore) {
            now = saved[position];
        } else {
            saved[position] = static_cast<uint16_t>(old);
            // Alpha is a 5-bit number in the top bits of uw_Alpha: 20 at opacity 0.5 becomes 10.
            // The lower 11 bits are kept.
            now = static_cast<uint32_t>(opacity * static_cast<float>(old)) & 0x1Fu;
        }
        l->uw_Alpha = static_cast<uint16_t>((l->uw_Alpha & 0x07FFu) | (now << 11));
        ++position;
    }
    return position;
}

// Fading and restoring must run with the same i_Material and i_Mode, as these decide which
// sub-materials are visited and thus which saved value belongs to which layer.
int32_t GFX_FadePanelLayers(ScreenPanelEffect* p, uint16_t* saved, int32_t capacity, bool restore) {
    GraphicObject* material = OwnerMaterial(p);
    if (GOBJ_GetTypeNumber(material) != GOBJ_C_Type_MultiMaterial)
        return GFX_FadeMaterialLayers(material, p->f_Alpha, saved, capacity, 0, restore);
    const auto* multi = reinterpret_cast<const MultiMaterial*>(material);
    const int32_t count = multi->l_NumberOfSubMaterials;
    if (count <= 0) return 0;
    int32_t position = 0;
    // Numbers wrap around the sub-material count, so 4 of 3 means entry 1. Negative values, such
    // as the shape codes in i_Mode, select no entry.
    const int32_t first = p->i_Material >= 0 ? p->i_Material % count : -1;
    const int32_t second = p->i_Mode >= 0 ? p->i_Mode % count : -1;
    if (first >= 0)
        position = GFX_FadeMaterialLayers(MTL_GetMultiEntry(material, static_cast<uint32_t>(first)), p->f_Alpha, saved,
                                          capacity, position, restore);
    // An entry used for both roles is handled once. A second pass would save the already faded
    // alpha, and the restore would then end on that value.
    if (second >= 0 && second != first)
        position = GFX_FadeMaterialLayers(MTL_GetMultiEntry(material, static_cast<uint32_t>(second)), p->f_Alpha, saved,
                                          capacity, position, restore);
    return position;
}

// Picks and builds the shape in screen coordinates, converts it to world space, fades the material
// layers, draws, and undoes the temporary changes. It returns true on every path; the panel has no
// time limit of its own.
bool GFX_RenderScreenPanel(ScreenPanelEffect* p) {
    DisplayRecord* d = CurrentDisplay;
    // An owner without a visual material has nothing to draw the panel with.
    if (!d || !OwnerMaterial(p)) return true;
    const GFX_tdst_Screen s = GFX_GetScreen();
    const float x = p->f_X * s.sx + s.ox, y = p->f_Y * s.sy + s.oy, w = p->f_W * s.sx, h = p->f_H * s.sy;
    const float depth = 1.0f;
    int32_t points = 0;
    // With a material set, i_Mode from -1 to -5 is a shape code, and other values give a gauge
    // with i_Mode as the fill sub-material. Without one, i_Mode is the sub-material of the level.
    if (p->i_Material != -1) {
        switch (p->i_Mode) {
            case -1: points = GFX_BuildPanelQuad(p, x, y, w, h, depth); break;
            case -2: points = GFX_BuildPanelBand(p, x, y, w, h, depth); break;
            case -3:
            case -4:
                // Centred on the screen, ignoring f_X and f_Y. The border fractions give equal
                // thickness on a 4:3 screen: 0.05 of 640 and 0.0666667 of 480 are both 32.
                points = GFX_BuildPanelFrame(p, s.ox + 0.5f * s.sx, s.oy + 0.5f * s.sy, s.sx, s.sy, depth, 0.05f,
                                             0.0666667f);
                break;
            case -5: points = GFX_BuildPanelFrame(p, x, y, s.sx, s.sy, depth, 0.015f, 0.03f); break;
            default: points = GFX_BuildPanelGauge(p, x, y, w, h, depth); break;
        }
    } else if (p->i_Mode != -1) {
        points = GFX_BuildPanelLevel(p, x, y, w, h, depth);
    }
    if (points == 0) return true;
    // Mode -3 differs from -4 only here: a black rectangle at half the panel's alpha is drawn
    // before the frame, so the frame lies on top.
    if (p->i_Material != -1 && p->i_Mode == -3) {
        const uint32_t half = GFX_AlphaByte(p->f_Alpha) / 2;
        d->st_Driver.pfn_DrawRect2D(0.0f, 0.0f, 1.0f, 1.0f, half << 24, 1);
    }

    DisplayCamera& cam = d->st_Camera;
    const uint32_t camera_flags = cam.ul_Flags;
    // The perspective flag is off just for the conversion below; the saved flags go back before
    // the draw.
    cam.ul_Flags &= ~DSP_C_CameraFlag_Perspective;
    MeshRecord* m = GFX_gpst_TempMesh;
    for (int32_t i = 0; i < points; ++i) {
        // Copied first, because the conversion writes its result over the same point.
        const MATH_tdst_Vector screen = m->dst_Point[i];
        DSP_CameraScreenToWorld(&cam, &m->dst_Point[i], &screen);
    }
    cam.ul_Flags = camera_flags;

    OBJ_tdst_Visual* v = GFX_gpst_TempObject->pst_Base->pst_Visual;
    v->pul_Words = m->dul_PointColors;
    uint16_t saved[kMaxFadedLayers];
    int32_t faded = 0;
    // The point colours already carry f_Alpha; this scales the constant alpha held in the material
    // layers as well. It edits the owner's material itself, so the restore after the draw must not
    // be skipped.
    if (p->f_Alpha < 1.0f) faded = GFX_FadePanelLayers(p, saved, kMaxFadedLayers, false);

    d->ul_DisplayFlags |= 0x8u | 0x4u;
    const uint32_t draw = d->ul_CurrentDrawFlags;
    d->ul_CurrentDrawFlags = (draw & ~(0x20u | 0x100u | 0x4000u | 0x1000000u)) | 0x800u;
    GFX_DrawTempMesh();
    d->ul_CurrentDrawFlags = draw;
    // Passing the number of faded layers as capacity stops the walk at the last value that was
    // saved.
    if (faded) GFX_FadePanelLayers(p, saved, faded, true);
    // The temporary object is global, so the colour pointer is removed before another user draws
    // with it.
    v->pul_Words = nullptr;
    return true;
}
