/*
 * Draws the overlay elements held in the slots of a host effect and gives scripts access to them
 * by host id and slot index. A render first advances the flash of each element, then draws the
 * shown ones in slot order. Object elements move and fade a game object for one draw, while panel
 * elements build a small mesh in the shared temporary mesh and redraw it with other colours and
 * materials for the flash, second and highlight passes. Those passes rely on what Build left in
 * the mesh, so their order matters. A slot owns its element, and replacing it destroys the old
 * one.
 */
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Extern/Base/common/src/base/clock.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"

namespace {

// Mid grey that the plain passes use as vertex colour, so that only the alpha byte carries the
// host's fade.
constexpr uint32_t kPlainRgb = 0x808080u;
constexpr float kTwoPi = 6.2831853f;

// The owner of the host being drawn: panel elements draw with its material.
OBJ_tdst_GameObject* g_host_owner = nullptr;

// Storage comes from OBJ_p_Alloc, so an element has to be released through Destroy, which runs the
// destructor and then OBJ_Free. A plain delete would not match this allocation.
template <class T, class... A>
T* Make(A... args) {
    return new (OBJ_p_Alloc(sizeof(T))) T(args...);
}

// Flash colours scale their grey with the alpha: alpha 200 gives 200 / 2 = 100 per channel, so
// 0xC8646464. An alpha of 0 therefore yields an all-zero word.
uint32_t Rgb(uint32_t alpha) { return (alpha << 24) | ((alpha / 2) * 0x010101u); }
uint32_t PlainColor(const OverlayHostEffect* host) { return (GFX_AlphaByte(host->f_Alpha) << 24) | kPlainRgb; }
uint32_t FlashColor(const OverlayHostEffect* host, const OverlayElement* e) {
    return Rgb(GFX_OverlayPassColor(host->f_Alpha, e->uc_Flash, e->uc_Level) >> 24);
}
// Expects a value above 0, which both callers check first, since converting a negative float to an
// unsigned integer is undefined. Values of 1 and up become 255, and 0.5 becomes 127.
uint32_t OpacityColor(float value) {
    const uint32_t a = value >= 1.0f ? 255u : static_cast<uint32_t>(value * 255.0f);
    return (a << 24) | kPlainRgb;
}

GraphicObject* MaterialOf(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    return v ? v->pst_Material : nullptr;
}

void Point(MeshRecord* m, int32_t i, float x, float y, float depth) { m->dst_Point[i] = {x, y, depth}; }
void UV(MeshRecord* m, int32_t i, float u, float v) {
    m->dst_UV[i][0] = u;
    m->dst_UV[i][1] = v;
}
void Tri(MeshTriangle* t, int a, int b, int c) {
    *t = {{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)},
          {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)},
          0};
}
void TriUV(MeshTriangle* t, int a, int b, int c, int ua, int ub, int uc) {
    *t = {{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)},
          {static_cast<uint16_t>(ua), static_cast<uint16_t>(ub), static_cast<uint16_t>(uc)},
          0};
}

// Fills just the first n entries. Callers that want a transparent edge zero their points
// afterwards, because this overwrites them.
void SetColors(int32_t n, uint32_t c) {
    uint32_t* colors = GFX_TempColors();
    for (int32_t i = 0; i < n; ++i) colors[i] = c;
}

// The temporary mesh with room for the shape and its passes; the temporary
// object draws with the host owner's material.
MeshRecord* Begin(int32_t points, int32_t uvs, int32_t elements, int32_t triangles) {
    GFX_EnsureTempMesh(points, uvs, elements, triangles, 1);
    GFX_gpst_TempObject->pst_Base->pst_Visual->pst_Material = MaterialOf(g_host_owner);
    return GFX_gpst_TempMesh;
}

// Changes the element count and the first element's material, then draws whatever triangles,
// points and colours the mesh holds at that moment. A pass must set its triangles and colours
// before calling it.
void DrawElements(int32_t elements, int32_t material0) {
    MeshRecord* m = GFX_gpst_TempMesh;
    m->l_NbElements = elements;
    m->dst_Element[0].l_MaterialId = material0;
    GFX_DrawTempMesh();
}

// A caller without a world falls back to the current one, so the result can still be null when
// there is no current world.
WOR_tdst_World* WorldOf(const OBJ_tdst_GameObject* caller) {
    return caller && caller->pst_World ? caller->pst_World : WOR_gpst_CurrentWorld;
}

OverlayHostEffect* FindHost(OBJ_tdst_GameObject* caller, int32_t id) {
    WOR_tdst_World* w = WorldOf(caller);
    if (!w) return nullptr;
    // The id decides which of the world's three effect lists is searched; the record is then
    // looked up in that list alone.
    EffectRecord** list = GFX_ListOfId(&w->pst_SceneEffects, &w->pst_ScreenEffects, &w->pst_LateEffects, id);
    EffectRecord* e = GFX_SelectById(list, id);
    // Only an overlay host has slots.
    return e && e->uc_Type == 24 ? static_cast<OverlayHostEffect*>(e->p_Data) : nullptr;
}

// The index is checked before the host is looked up. Null stands for a bad index, an unknown or
// non-overlay id and an empty slot alike, so the script functions below treat these cases the same
// way.
OverlayElement* Slot(OBJ_tdst_GameObject* caller, int32_t id, int32_t index) {
    if (index < 0 || index >= GFX_C_OverlaySlots) return nullptr;
    OverlayHostEffect* host = FindHost(caller, id);
    return host ? host->apst_Elements[index] : nullptr;
}

}  // namespace

// Multiplies the host alpha by two byte factors and returns the result in the top byte with the
// colour bits zero. A factor of 255 counts as 256 so that full strength loses nothing: 255 * 256 *
// 256 >> 16 is 255 again. With factors 128 and 255 the alpha 255 becomes 255 * 128 * 256 >> 16 =
// 127.
uint32_t GFX_OverlayPassColor(float host_alpha, uint32_t f1, uint32_t f2) {
    const uint32_t a = GFX_AlphaByte(host_alpha);
    const uint32_t m1 = f1 >= 255 ? 256 : f1, m2 = f2 >= 255 ? 256 : f2;
    return ((a * m1 * m2) >> 16) << 24;
}

// ------------------------------------------------------------------ base element

void OverlayElement::Destroy() {
    this->~OverlayElement();
    OBJ_Free(this);
}

// Moves uc_Flash up during the first half second after the timer started and down again
// afterwards. Once the flash is over, the FlashPass and Glow flags are cleared, so they have to be
// set again for each flash. Setting them while the timer is not running has no lasting effect, as
// the next step removes them.
void OverlayElement::StepFlash() {
    if (!st_FlashTimer.b_Running) {
        uc_Flash = 0;
        ul_Flags &= ~(GFX_C_Overlay_FlashPass | GFX_C_Overlay_Glow);
        return;
    }
    // The step is scaled so that the full range of 255 takes half a second, rounded to nearest: a
    // frame of 0.02 s gives 10.2 + 0.5, cut to 10.
    const auto step = static_cast<uint32_t>(TIM_gf_FrameTime * 255.0f / 0.5f + 0.5f);
    const uint64_t half = zun::Clock::GetInstance()->GetCyclesPerSecond() / 2;
    if (st_FlashTimer.GetElapsedTicks() < half) {
        // The sum is capped before it is narrowed to a byte; without the cap a level near 255
        // would wrap round to a small one.
        uc_Flash = static_cast<uint8_t>(std::min<uint32_t>(uc_Flash + step, 255));
    } else if (step < uc_Flash) {
        // This branch is taken while the step is smaller than the level, so the subtraction cannot
        // go below zero. A step that would reach or pass zero ends the flash in the next branch.
        uc_Flash = static_cast<uint8_t>(uc_Flash - step);
    } else {
        st_FlashTimer = PCStopwatch{};
        uc_Flash = 0;
        ul_Flags &= ~(GFX_C_Overlay_FlashPass | GFX_C_Overlay_Glow);
    }
}

// ------------------------------------------------------------------ object elements

void OverlayObjectOffsetElement::PrepareLayer(MaterialLayer* layer) {
    const float u = f_From + (f_To - f_From) * f_Value;
    uint32_t bits;
    std::memcpy(&bits, &u, sizeof bits);
    MTL_SetLayerUVOffset(&layer->ul_UVScaleOffsetU, bits);
    layer->ul_Flags &= ~MTL_C_Layer_ScrollU;
}

namespace {

// Writes the opacity into each layer of a single material; other material types are left
// untouched. The last layer, or each one when AllLayers is set, also goes through the element's
// PrepareLayer and LayerFactor hooks. The alpha is replaced, not scaled, so a submaterial shared
// by several mesh elements is not faded twice. The changes are made in the material itself, and
// Draw does not undo them.
void FadeLayers(OverlayObjectElement* e, GraphicObject* single, float opacity) {
    if (GOBJ_GetTypeNumber(single) != GOBJ_C_Type_SingleMaterial) return;
    auto* s = reinterpret_cast<SingleMaterial*>(single);
    for (MaterialLayer* l = s->pst_FirstLayer; l; l = l->pst_Next) {
        float o = opacity;
        if (!l->pst_Next || (e->ul_Flags & GFX_C_Overlay_AllLayers)) {
            e->PrepareLayer(l);
            o *= e->LayerFactor();
        }
        // Alpha sits in the top five bits of uw_Alpha and the low eleven bits are kept. An opacity
        // of 0.5 gives 15.5, cut to 15. The opacity is expected to lie within 0 to 1, since only
        // five bits survive the mask.
        const auto five = static_cast<uint32_t>(o * 31.0f) & 0x1Fu;
        l->uw_Alpha = static_cast<uint16_t>((l->uw_Alpha & 0x07FFu) | (five << 11));
    }
}

}  // namespace

// Draws the real object at the host's position by changing its matrix and status flags for one
// draw and putting both back afterwards. All the checks come before the first change, so an early
// return leaves the object as it was. Making it visible here lets an object that is otherwise
// hidden appear through the overlay.
void OverlayObjectElement::Draw(OverlayHostEffect* host) {
    DisplayRecord* d = CurrentDisplay;
    OBJ_tdst_GameObject* o = pst_Object;
    const OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    if (!d || !v || GOBJ_GetTypeNumber(v->pst_GO) != GOBJ_C_Type_Mesh || !v->pst_Material) return;
    const uint32_t saved_status = o->ul_StatusFlags;
    const MATH_tdst_Matrix saved_matrix = o->pst_Matrices[0];
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Visible;

    // Without flag 0x0100 on the current effect the host position is used directly as a world
    // offset. With it, x and y are fractions of the screen, and z is a depth that the two depth
    // flags multiply by 1, 1.4142135, 2 or 4 before the point is converted to world space.
    MATH_tdst_Vector offset = host->st_Position;
    if (GFX_gpst_CurrentEffect && (GFX_gpst_CurrentEffect->uw_Flags & 0x0100)) {
        const GFX_tdst_Screen s = GFX_GetScreen();
        float factor = 1.0f;
        switch (ul_Flags & (GFX_C_Overlay_Depth1 | GFX_C_Overlay_Depth2)) {
            case GFX_C_Overlay_Depth1: factor = 1.4142135f; break;
            case GFX_C_Overlay_Depth2: factor = 2.0f; break;
            case GFX_C_Overlay_Depth1 | GFX_C_Overlay_Depth2: factor = 4.0f; break;
            default: break;
        }
        MATH_tdst_Vector screen = {host->st_Position.x * s.sx + s.ox, host->st_Position.y * s.sy + s.oy,
                                   host->st_Position.z * factor};
        // f_Value2 has two uses: a sideways shift in fractions of the screen width here, or an
        // angle about the local Y axis when Turn is set. A world-space host without Turn ignores
        // it.
        if (f_Value2 != 0.0f && !(ul_Flags & GFX_C_Overlay_Turn)) screen.x += f_Value2 * s.sx;
        DSP_CameraScreenToWorld(&d->st_Camera, &offset, &screen);
    }
    MATH_tdst_Matrix& m = o->pst_Matrices[0];
    m.T.x += offset.x;
    m.T.y = offset.y;
    m.T.z += offset.z;
    if ((ul_Flags & GFX_C_Overlay_Turn) && f_Value2 != 0.0f) MATH_RotateMatrixLocalY(&m, f_Value2);

    GraphicObject* material = v->pst_Material;
    const float opacity = host->f_Alpha;
    if (GOBJ_GetTypeNumber(material) == GOBJ_C_Type_MultiMaterial) {
        const auto* multi = reinterpret_cast<const MultiMaterial*>(material);
        const auto* mesh = reinterpret_cast<const MeshRecord*>(v->pst_GO);
        const int32_t count = multi->l_NumberOfSubMaterials;
        auto sub = [&](int32_t index) {
            if (count <= 0) return;
            // Wraps the index into the list of submaterials, negative ones included: with 4
            // entries, 5 becomes 1 and -1 becomes 3. The second modulo is needed because % keeps
            // the sign of the left operand in C++.
            const int32_t k = ((index % count) + count) % count;
            FadeLayers(this, MTL_GetMultiEntry(material, static_cast<uint32_t>(k)), opacity);
        };
        // Sprite lists carry material ids of their own, so both loops are needed to fade all the
        // submaterials the mesh refers to.
        for (int32_t i = 0; i < mesh->l_NbElements; ++i) sub(mesh->dst_Element[i].l_MaterialId);
        for (int32_t i = 0; i < mesh->l_NbSpriteLists; ++i) sub(mesh->dst_SpriteList[i].l_MaterialId);
    } else {
        FadeLayers(this, material, opacity);
    }
    DSP_DrawObject(o);
    o->pst_Matrices[0] = saved_matrix;
    o->ul_StatusFlags = saved_status;
}

// ------------------------------------------------------------------ panel elements

OverlayPanelElement::OverlayPanelElement(uint32_t flags, float x, float y, float w, float h, int32_t material,
                                         int32_t second)
    : OverlayElement(flags),
      f_X(x),
      f_Y(y),
      f_W(w),
      f_H(h),
      c_Material(static_cast<int8_t>(material)),
      c_SecondMaterial(static_cast<int8_t>(second)) {}

// Replaces the same six values the constructor takes. Material ids are stored in a signed byte,
// where -1 means that the pass using that material is skipped.
void OverlayPanelElement::SetSix(float x, float y, float w, float h, int32_t material, int32_t second) {
    f_X = x;
    f_Y = y;
    f_W = w;
    f_H = h;
    c_Material = static_cast<int8_t>(material);
    c_SecondMaterial = static_cast<int8_t>(second);
}

// Turns the panel's screen fractions into screen coordinates, lets Build fill the temporary mesh
// there, converts the points to world space and then runs the main, flash, second and highlight
// passes over them. Build returns the number of points; 0 means nothing to draw, and no pass runs.
// Camera flags, display flags and draw flags are put back because the following elements share
// them.
void OverlayPanelElement::Draw(OverlayHostEffect* host) {
    DisplayRecord* d = CurrentDisplay;
    if (!d) return;
    const GFX_tdst_Screen s = GFX_GetScreen();
    const float x = (f_X + host->st_Position.x) * s.sx + s.ox, y = (f_Y + host->st_Position.y) * s.sy + s.oy;
    const int32_t n = Build(host, x, y, s.sx * f_W, s.sy * f_H, 1.0f);
    if (n <= 0) return;
    MeshRecord* m = GFX_gpst_TempMesh;
    DisplayCamera& cam = d->st_Camera;
    const uint32_t camera_flags = cam.ul_Flags;
    // The panel is flat on the screen, so the points are converted with perspective off. The
    // camera flag is restored right after the loop, which is why a pass that places points later
    // has to clear it again itself.
    cam.ul_Flags &= ~DSP_C_CameraFlag_Perspective;
    for (int32_t i = 0; i < n; ++i) {
        // The point is copied first because the conversion writes its result into the same mesh
        // entry.
        const MATH_tdst_Vector screen = m->dst_Point[i];
        DSP_CameraScreenToWorld(&cam, &m->dst_Point[i], &screen);
    }
    cam.ul_Flags = camera_flags;

    OBJ_tdst_Visual* v = GFX_gpst_TempObject->pst_Base->pst_Visual;
    v->pul_Words = m->dul_PointColors;
    const uint32_t state = d->ul_DisplayFlags, draw = d->ul_CurrentDrawFlags;
    d->ul_DisplayFlags |= 0x8u | 0x4u;
    d->ul_CurrentDrawFlags = (draw & ~(0x20u | 0x100u | 0x4000u | 0x1000000u)) | 0x800u;
    // An element without a main material still runs its other passes, since Build has already
    // prepared the points and triangles.
    if (c_Material != -1) GFX_DrawTempMesh();
    FlashPass(host);
    SecondPass(host);
    HighlightPass(host);
    d->ul_CurrentDrawFlags = draw;
    d->ul_DisplayFlags = state;
    // The temporary object is shared, so its visual must not keep pointing at this panel's
    // colours.
    v->pul_Words = nullptr;
}

// ------------------------------------------------------------------ bar

OverlayBarElement::OverlayBarElement(uint32_t flags, float x, float y, float w, float h, int32_t material,
                                     int32_t second)
    : OverlayPanelElement(flags, x, y, w, h, material, second), f_P0(0.8125f), f_P1(0.09375f), f_P2(3.0f), f_P3(0.4f) {
    f_Value3 = 1.0f;
}

// Lays out six columns of two points, top and bottom. Columns 0, 4, 5 and 1 form the frame: a left
// cap, a stretched middle and a right cap. Columns 3 and 2 mark the inner and outer edge of the
// fill. f_Value3 sets the length: with the default parameters and a value of 1, shift is w * 3 *
// 0.6 = 1.8 w, so the frame is 2.8 w long.
int32_t OverlayBarElement::Build(OverlayHostEffect* host, float x, float y, float w, float h, float depth) {
    const bool glow = ul_Flags & GFX_C_Overlay_Glow;
    const int32_t n = glow ? 16 : 12;
    MeshRecord* m = Begin(n, n, glow ? 2 : 1, 6);
    const float shift = w * f_P2 * (f_Value3 - f_P3);
    // The fill value at which its edge reaches the end of the left cap; the defaults give -0.06375
    // / 3 + 0.4 = 0.37875. Both branches place the inner edge at x + 0.8125 w there, so the edge
    // does not jump. Above it the edge moves through the stretched part and meets the right cap
    // when f_Value equals f_Value3.
    const float t = (f_P1 + f_P0 + 0.03f - 1.0f) / f_P2 + f_P3;
    float inner, outer, u_inner, u_outer;
    if (f_Value <= t) {
        inner = x + w * f_Value / t * f_P0;
        outer = x + w * (f_Value / t * f_P0 + 0.03f);
        u_inner = f_P0 * f_Value / t;
        u_outer = u_inner + 0.03f;
    } else {
        const float s = f_P2 * (f_Value - f_P3);
        inner = x + w * (1.0f - f_P1 + s - 0.03f);
        outer = x + w * (1.0f - f_P1 + s);
        u_inner = 1.0f - f_P1 - 0.03f;
        u_outer = 1.0f - f_P1;
    }
    const float cols[6] = {x, x + w + shift, outer, inner, x + w * f_P0, x + shift + w * (1.0f - f_P1)};
    const float us[6] = {0.0f, 1.0f, u_outer, u_inner, f_P0, 1.0f - f_P1};
    for (int32_t c = 0; c < 6; ++c) {
        Point(m, 2 * c, cols[c], y, depth);
        Point(m, 2 * c + 1, cols[c], y + h, depth);
        UV(m, 2 * c, us[c], 0.0f);
        UV(m, 2 * c + 1, us[c], 1.0f);
    }
    // Kept in screen coordinates for the highlight pass, which runs after Draw has converted the
    // mesh points to world space.
    mf_X = x;
    mf_Y = y;
    mf_H = h;
    mf_Inner = inner;
    SetColors(n, PlainColor(host));
    // Points 4 and 5 are the outer edge of the fill. Zero colour there makes the fill fade out
    // over the last 0.03 w instead of ending in a hard line.
    GFX_TempColors()[4] = GFX_TempColors()[5] = 0;
    if (glow) {
        // The glow quad's points are placed by the highlight pass.
        for (int32_t i = 12; i < 16; ++i) Point(m, i, inner, y, depth);
        UV(m, 12, 0, 0);
        UV(m, 13, 1, 0);
        UV(m, 14, 1, 1);
        UV(m, 15, 0, 1);
    }
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    m->dst_Element[0].l_NbTriangles = 6;
    // The frame's triangles stay in element 0 until FillTriangles replaces them. The flash pass
    // counts on this and therefore has to run before the second pass.
    Tri(&tri[0], 0, 1, 8);
    Tri(&tri[1], 1, 8, 9);
    Tri(&tri[2], 8, 9, 10);
    Tri(&tri[3], 9, 10, 11);
    Tri(&tri[4], 10, 11, 2);
    Tri(&tri[5], 11, 2, 3);
    m->l_NbElements = 1;
    m->dst_Element[0].l_MaterialId = c_Material;
    return n;
}

// Overwrites element 0 with the fill: from the left end to the inner edge, then the fading strip
// to the outer edge. Past the left cap it adds a section at column 4, so that the cap keeps its
// texture proportions. That gives 4 or 6 triangles, within the 6 reserved by Build.
int32_t OverlayBarElement::FillTriangles() {
    MeshRecord* m = GFX_gpst_TempMesh;
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    const float t = (f_P1 + f_P0 + 0.03f - 1.0f) / f_P2 + f_P3;
    int32_t k = 0;
    if (f_Value <= t) {
        Tri(&tri[k++], 0, 1, 6);
        Tri(&tri[k++], 1, 6, 7);
    } else {
        Tri(&tri[k++], 0, 1, 8);
        Tri(&tri[k++], 1, 8, 9);
        Tri(&tri[k++], 8, 9, 6);
        Tri(&tri[k++], 9, 6, 7);
    }
    Tri(&tri[k++], 6, 7, 4);
    Tri(&tri[k++], 7, 4, 5);
    m->dst_Element[0].l_NbTriangles = k;
    return k;
}

void OverlayBarElement::FlashPass(OverlayHostEffect* host) {
    if (uc_Flash == 0 || c_FlashMaterial == -1 || !(ul_Flags & GFX_C_Overlay_FlashPass)) return;
    SetColors(12, FlashColor(host, this));
    GFX_TempColors()[4] = GFX_TempColors()[5] = 0;
    DrawElements(1, c_FlashMaterial);
}

void OverlayBarElement::SecondPass(OverlayHostEffect* host) {
    if (c_SecondMaterial == -1) return;
    FillTriangles();
    SetColors(12, PlainColor(host));
    GFX_TempColors()[4] = GFX_TempColors()[5] = 0;
    DrawElements(1, c_SecondMaterial);
}

// Redraws the fill in the flash colour and may add a glowing quad at its edge. It sets the fill
// triangles itself because the second pass returns without doing so when there is no second
// material.
void OverlayBarElement::HighlightPass(OverlayHostEffect* host) {
    if (uc_Flash == 0 || c_HighlightMaterial == -1) return;
    FillTriangles();
    const uint32_t flash = FlashColor(host, this);
    SetColors(12, flash);
    GFX_TempColors()[4] = GFX_TempColors()[5] = 0;
    int32_t elements = 1;
    // Build reserves points 12 to 15 only when Glow is set, hence the check on the point count
    // before they are written.
    if ((ul_Flags & GFX_C_Overlay_Glow) && f_Value > 0.35f && GFX_gpst_TempMesh->l_NbPoints >= 16) {
        MeshRecord* m = GFX_gpst_TempMesh;
        // Fades the glow in between fill values 0.35 and 0.4: 0.375 gives a factor of 0.5. The
        // factor scales both the size of the quad and its colour.
        const float k = f_Value < 0.4f ? (f_Value - 0.35f) / 0.05f : 1.0f;
        const float e = static_cast<float>(uc_Flash) * host->f_Alpha / 255.0f;
        const float hw = 0.4f * mf_H * e * k, hh = 0.453125f * mf_H * e * k;
        const float cy = mf_Y + 0.453125f * mf_H;
        const MATH_tdst_Vector screen[4] = {
            {mf_Inner - hw, cy - hh, 1.0f}, {mf_Inner + hw, cy - hh, 1.0f}, {mf_Inner + hw, cy + hh, 1.0f}, {mf_Inner - hw, cy + hh, 1.0f}};
        DisplayCamera& cam = CurrentDisplay->st_Camera;
        const uint32_t camera_flags = cam.ul_Flags;
        cam.ul_Flags &= ~DSP_C_CameraFlag_Perspective;
        for (int32_t i = 0; i < 4; ++i) DSP_CameraScreenToWorld(&cam, &m->dst_Point[12 + i], &screen[i]);
        cam.ul_Flags = camera_flags;
        const uint32_t alpha = flash >> 24;
        const auto a = static_cast<uint32_t>(static_cast<float>(alpha) * k);
        // The grey is capped at 128 while the alpha is not: a flash alpha of 200 with factor 1
        // gives 0xC8808080.
        const auto g = static_cast<uint32_t>(static_cast<float>(std::min<uint32_t>(alpha, 128)) * k);
        for (int32_t i = 12; i < 16; ++i) GFX_TempColors()[i] = (a << 24) | (g * 0x010101u);
        m->l_NbElements = 2;
        GFX_SetTempElement(1, 2);
        MeshTriangle* tri = m->dst_Element[1].dst_Triangle;
        Tri(&tri[0], 12, 13, 14);
        Tri(&tri[1], 14, 15, 12);
        m->dst_Element[1].l_MaterialId = 31;
        elements = 2;
    }
    DrawElements(elements, c_HighlightMaterial);
}

// ------------------------------------------------------------------ counter

int32_t OverlayCounterElement::Count() const {
    const auto n = static_cast<int32_t>(f_Value3 + 0.3f);
    return n < 0 || n > 15 ? 0 : n;
}

// Build uses this to reserve three more points and HighlightPass to decide whether to draw. Both
// see the same answer within a frame, since flashes are stepped before any drawing. With the
// FlashPass flag set, the flash pass takes the place of this one.
bool OverlayCounterElement::HighlightPossible() const {
    return uc_Flash > 0 && c_HighlightMaterial != -1 && !(ul_Flags & GFX_C_Overlay_FlashPass);
}

// Builds the upper half of the panel, and for a count of 0 also the lower half. The lower half
// reuses the same four UVs mirrored about the middle line, so v is 0 at the middle and 1 at both
// outer edges.
void OverlayCounterElement::MainElement(int32_t n) {
    MeshRecord* m = GFX_gpst_TempMesh;
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    TriUV(&tri[0], 2, 1, 3, 2, 1, 3);
    TriUV(&tri[1], 1, 3, 0, 1, 3, 0);
    int32_t k = 2;
    if (n < 1) {
        TriUV(&tri[k++], 3, 0, 4, 3, 0, 2);
        TriUV(&tri[k++], 0, 4, 5, 0, 2, 1);
    }
    m->dst_Element[0].l_NbTriangles = k;
    m->l_NbElements = 1;
}

int32_t OverlayCounterElement::Build(OverlayHostEffect* host, float x, float y, float w, float h, float depth) {
    const bool highlight = HighlightPossible();
    const int32_t points = highlight ? 9 : 6;
    MeshRecord* m = Begin(points, 4, 2, 4);
    Point(m, 0, x, y + h / 2, depth);
    Point(m, 1, x, y, depth);
    Point(m, 2, x + w, y, depth);
    Point(m, 3, x + w, y + h / 2, depth);
    Point(m, 4, x + w, y + h, depth);
    Point(m, 5, x, y + h, depth);
    if (highlight) {
        Point(m, 6, x + 2 * w, y, depth);
        Point(m, 7, x + 2 * w, y + h / 2, depth);
        Point(m, 8, x + 2 * w, y + h, depth);
    }
    UV(m, 0, 0, 0);
    UV(m, 1, 0, 1);
    UV(m, 2, 1, 1);
    UV(m, 3, 1, 0);
    SetColors(points, PlainColor(host));
    const int32_t n = Count();
    MainElement(n);
    m->dst_Element[0].l_MaterialId = c_Material;
    // Without a second material the count selects the picture. With c_Material 10, a count of 3
    // draws the upper half with material 13, and a count of 9 draws the upper half with 10 and the
    // lower half with 19. This lower half is not mirrored, unlike the one from MainElement.
    if (c_SecondMaterial == -1 && n >= 1) {
        if (n <= 8) {
            m->dst_Element[0].l_MaterialId = c_Material + n;
        } else {
            m->l_NbElements = 2;
            GFX_SetTempElement(1, 2);
            MeshTriangle* tri = m->dst_Element[1].dst_Triangle;
            TriUV(&tri[0], 3, 0, 4, 2, 1, 3);
            TriUV(&tri[1], 0, 4, 5, 1, 3, 0);
            m->dst_Element[1].l_MaterialId = c_Material + n;
            m->l_NbElements = 2;
        }
    }
    return points;
}

void OverlayCounterElement::FlashPass(OverlayHostEffect* host) {
    if (uc_Flash == 0 || c_FlashMaterial == -1 || !(ul_Flags & GFX_C_Overlay_FlashPass)) return;
    // Build may have left two elements or chosen a numbered material, so the plain shape is set up
    // again before the flash is drawn over it.
    MainElement(Count());
    SetColors(GFX_gpst_TempMesh->l_NbPoints, FlashColor(host, this));
    DrawElements(1, c_FlashMaterial);
}

// Shown just for a count of 0. Its opacity comes from f_Value alone; the host's alpha is not
// applied.
void OverlayCounterElement::SecondPass(OverlayHostEffect*) {
    if (Count() != 0 || f_Value <= 0.0f || c_SecondMaterial == -1) return;
    MainElement(0);
    SetColors(GFX_gpst_TempMesh->l_NbPoints, OpacityColor(f_Value));
    DrawElements(1, c_SecondMaterial);
}

// Covers twice the panel's width using the extra points 6 to 8, with the lower half mirrored as in
// MainElement. A count of 8 draws the upper half alone.
void OverlayCounterElement::HighlightPass(OverlayHostEffect* host) {
    if (!HighlightPossible() || GFX_gpst_TempMesh->l_NbPoints < 9) return;
    MeshRecord* m = GFX_gpst_TempMesh;
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    TriUV(&tri[0], 6, 1, 7, 2, 1, 3);
    TriUV(&tri[1], 1, 7, 0, 1, 3, 0);
    TriUV(&tri[2], 7, 0, 8, 3, 0, 2);
    TriUV(&tri[3], 0, 8, 5, 0, 2, 1);
    m->dst_Element[0].l_NbTriangles = Count() == 8 ? 2 : 4;
    SetColors(m->l_NbPoints, FlashColor(host, this));
    DrawElements(1, c_HighlightMaterial);
}

// ------------------------------------------------------------------ dial

namespace {

// The point of the w x h rectangle's edge at a fraction of a clockwise turn
// from the top centre (y grows downward).
void DialEdge(float a, float cx, float cy, float hw, float hh, float* x, float* y) {
    // Reducing the turn to the range from 0 to 1 allows negative input such as -0.025. The nearest
    // quarter turn then picks the side of the rectangle, and the tangent of the remaining angle,
    // at most an eighth of a turn, gives the distance along it. For 0.125 the axis is 0.25, the
    // tangent is 1, and the point is the top right corner. The mask maps axis 1.0 back to the top
    // side.
    a -= std::floor(a);
    const float axis = std::round(a * 4.0f) / 4.0f;
    const float t = std::tan(kTwoPi * std::fabs(a - axis));
    const float side = a - axis;  // positive: clockwise past the axis
    const int q = static_cast<int>(axis * 4.0f) & 3;
    switch (q) {
        case 0: *x = cx + hw * (side >= 0 ? t : -t); *y = cy - hh; break;
        case 1: *x = cx + hw; *y = cy + hh * (side >= 0 ? t : -t); break;
        case 2: *x = cx - hw * (side >= 0 ? t : -t); *y = cy + hh; break;
        default: *x = cx - hw; *y = cy - hh * (side >= 0 ? t : -t); break;
    }
}

}  // namespace

// Builds a fan around the centre point that covers f_Value of a clockwise turn; here the position
// is the centre, not a corner as in the other panels. Returning 0 for an empty dial makes Draw
// skip all passes, so mb_Soft and mi_Points are not read from an earlier build.
int32_t OverlayDialElement::Build(OverlayHostEffect* host, float cx, float cy, float w, float h, float depth) {
    const float value = std::clamp(f_Value, 0.0f, 1.0f);
    if (value <= 0.0f) return 0;
    const float hw = w / 2, hh = h / 2;
    float turns[12];
    int32_t n = 0;
    // Below 0.975 both ends get a fading strip 0.025 of a turn wide. From there on the full turn
    // is drawn with hard edges.
    mb_Soft = value < 0.975f;
    if (!mb_Soft) {
        for (int k = 0; k <= 8; ++k) turns[n++] = static_cast<float>(k) / 8.0f;
    } else {
        turns[n++] = -0.025f;
        turns[n++] = 0.0f;
        // The odd eighths are the corners of the rectangle. Each corner inside the sweep needs a
        // point of its own, or the straight edge between its neighbours would cut it off. For a
        // value of 0.5 the turns are -0.025, 0, 0.125, 0.375, 0.5 and 0.525, which makes 7 points
        // and 5 triangles.
        for (int k = 1; k <= 7; k += 2) {
            if (static_cast<float>(k) / 8.0f < value) turns[n++] = static_cast<float>(k) / 8.0f;
        }
        turns[n++] = value;
        for (int k = 1; k <= 7; k += 2) {
            const float c = static_cast<float>(k) / 8.0f;
            if (c > value && c < value + 0.025f) turns[n++] = c;
        }
        turns[n++] = value + 0.025f;
    }
    const int32_t points = n + 1;
    MeshRecord* m = Begin(points, points, 1, points - 2);
    Point(m, 0, cx, cy, depth);
    UV(m, 0, 0.5f, 0.5f);
    for (int32_t i = 0; i < n; ++i) {
        float x, y;
        DialEdge(turns[i], cx, cy, hw, hh, &x, &y);
        Point(m, i + 1, x, y, depth);
        // UVs follow the position inside the rectangle, so the sweep uncovers a still picture. The
        // zero checks avoid a division by zero on a degenerate size.
        UV(m, i + 1, w != 0.0f ? (x - cx) / w + 0.5f : 0.5f, h != 0.0f ? (y - cy) / h + 0.5f : 0.5f);
    }
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    for (int32_t i = 0; i + 2 <= points - 1; ++i) Tri(&tri[i], 0, i + 1, i + 2);
    const uint32_t rgb = (ul_Flags & GFX_C_Overlay_Depth1) ? 0x608000u : kPlainRgb;
    SetColors(points, (GFX_AlphaByte(host->f_Alpha) << 24) | rgb);
    if (mb_Soft) {
        // The first and last rim points are made transparent, which fades the two outer triangles
        // of the fan.
        GFX_TempColors()[1] &= 0x00FFFFFFu;
        GFX_TempColors()[points - 1] &= 0x00FFFFFFu;
    }
    m->l_NbElements = 1;
    m->dst_Element[0].l_MaterialId = c_Material;
    mi_Points = points;
    return points;
}

// Reuses the fan left by Build and needs its mb_Soft and mi_Points to clear the same two edge
// points. Dials with Depth1, which are drawn in a colour of their own, get no highlight.
void OverlayDialElement::HighlightPass(OverlayHostEffect* host) {
    if (uc_Flash == 0 || c_HighlightMaterial == -1 || (ul_Flags & GFX_C_Overlay_Depth1) || mi_Points == 0) return;
    SetColors(mi_Points, FlashColor(host, this));
    if (mb_Soft) GFX_TempColors()[1] = GFX_TempColors()[mi_Points - 1] = 0;
    DrawElements(1, c_HighlightMaterial);
}

// ------------------------------------------------------------------ picture

OverlayPictureElement::OverlayPictureElement(uint32_t flags, float x, float y, float w, float h, int32_t material,
                                             int32_t second)
    : OverlayPanelElement(flags, x, y, w, h, material, second), f_P0(0.0f), f_P1(0.0f), f_P2(1.0f), f_P3(1.0f) {}

// Sets the texture rectangle: a and c are the left and right u, b and d the v at the bottom and
// top edge.
void OverlayPictureElement::SetFour(float a, float b, float c, float d) {
    f_P0 = a;
    f_P1 = b;
    f_P2 = c;
    f_P3 = d;
}

int32_t OverlayPictureElement::Build(OverlayHostEffect* host, float x, float y, float w, float h, float depth) {
    MeshRecord* m = Begin(4, 4, 1, 2);
    Point(m, 0, x, y, depth);
    Point(m, 1, x, y + h, depth);
    Point(m, 2, x + w, y + h, depth);
    Point(m, 3, x + w, y, depth);
    const float uv[4][2] = {{f_P0, f_P3}, {f_P0, f_P1}, {f_P2, f_P1}, {f_P2, f_P3}};
    const int turn = (ul_Flags & GFX_C_Overlay_Turn) ? 1 : 0;
    // Turn gives each corner the UV of the next one, which rotates the picture a quarter turn
    // clockwise: the top left corner shows what was at the bottom left.
    for (int i = 0; i < 4; ++i) UV(m, i, uv[(i + turn) & 3][0], uv[(i + turn) & 3][1]);
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    Tri(&tri[0], 0, 1, 2);
    Tri(&tri[1], 0, 2, 3);
    m->l_NbElements = 1;
    m->dst_Element[0].l_MaterialId = c_Material;
    SetColors(4, PlainColor(host));
    return 4;
}

// Blends a second material over the picture with f_Value as opacity; the host's alpha does not
// enter into it.
void OverlayPictureElement::SecondPass(OverlayHostEffect*) {
    if (f_Value <= 0.0f || c_SecondMaterial == -1) return;
    SetColors(4, OpacityColor(f_Value));
    DrawElements(1, c_SecondMaterial);
}

void OverlayPictureElement::HighlightPass(OverlayHostEffect* host) {
    if (uc_Flash == 0 || c_HighlightMaterial == -1) return;
    SetColors(4, FlashColor(host, this));
    DrawElements(1, c_HighlightMaterial);
}

// ------------------------------------------------------------------ host type

void* GFX_CreateOverlayHost() { return OBJ_New<OverlayHostEffect>(); }

// Hidden elements are stepped as well, so a flash runs out on time even when its element is not
// shown. All steps finish before the first draw, and later slots are drawn after earlier ones.
bool GFX_RenderOverlayHost(OverlayHostEffect* host) {
    g_host_owner = GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->pst_Owner : nullptr;
    for (OverlayElement* e : host->apst_Elements) {
        if (e) e->StepFlash();
    }
    for (OverlayElement* e : host->apst_Elements) {
        if (e && (e->ul_Flags & GFX_C_Overlay_Shown)) e->Draw(host);
    }
    g_host_owner = nullptr;
    return true;
}

// Destroys the elements but leaves the host's own memory alone. Clearing the slots makes a second
// call harmless.
void GFX_FreeOverlayHost(OverlayHostEffect* host) {
    for (OverlayElement*& e : host->apst_Elements) {
        if (e) e->Destroy();
        e = nullptr;
    }
}

// ------------------------------------------------------------------ script-facing operations

OverlayElement* GFX_OverlayElementAt(OBJ_tdst_GameObject* caller, int32_t host, int32_t index) {
    return Slot(caller, host, index);
}

// Takes ownership of the element in every case: if the index or host is not valid, it is destroyed
// here, so the create functions need no cleanup. Passing null empties the slot.
void GFX_OverlayAttach(OBJ_tdst_GameObject* caller, int32_t id, int32_t index, OverlayElement* element) {
    OverlayHostEffect* host = index >= 0 && index < GFX_C_OverlaySlots ? FindHost(caller, id) : nullptr;
    if (!host) {
        if (element) element->Destroy();
        return;
    }
    if (host->apst_Elements[index]) host->apst_Elements[index]->Destroy();
    host->apst_Elements[index] = element;
}

// The caller serves both to find the world that holds the host and as the object the new element
// draws.
void GFX_OverlayCreateObject1(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags) {
    GFX_OverlayAttach(caller, host, index, Make<OverlayObjectElement>(flags, caller));
}
void GFX_OverlayCreateObject2(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags) {
    GFX_OverlayAttach(caller, host, index, Make<OverlayObjectFadeElement>(flags, caller));
}
void GFX_OverlayCreateObject3(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float from,
                              float to) {
    GFX_OverlayAttach(caller, host, index, Make<OverlayObjectOffsetElement>(flags, caller, from, to));
}
void GFX_OverlayCreateKind1(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float x, float y,
                            float w, float h, int32_t material, int32_t second) {
    GFX_OverlayAttach(caller, host, index, Make<OverlayBarElement>(flags, x, y, w, h, material, second));
}
void GFX_OverlayCreateKind2(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float x, float y,
                            float w, float h, int32_t material, int32_t second) {
    GFX_OverlayAttach(caller, host, index, Make<OverlayCounterElement>(flags, x, y, w, h, material, second));
}
void GFX_OverlayCreateKind3(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float x, float y,
                            float w, float h, int32_t material, int32_t second) {
    GFX_OverlayAttach(caller, host, index, Make<OverlayDialElement>(flags, x, y, w, h, material, second));
}
void GFX_OverlayCreateKind4(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float x, float y,
                            float w, float h, int32_t material, int32_t second) {
    GFX_OverlayAttach(caller, host, index, Make<OverlayPictureElement>(flags, x, y, w, h, material, second));
}

uint32_t GFX_OverlayGetFlags(OBJ_tdst_GameObject* caller, int32_t host, int32_t index) {
    const OverlayElement* e = Slot(caller, host, index);
    return e ? e->ul_Flags : 0;
}
// Bits are cleared before others are set, so a bit in both masks ends up set: flags 0x6 with set
// 0x1 and clear 0x3 become 0x5.
void GFX_OverlaySetFlags(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t set, uint32_t clear) {
    if (OverlayElement* e = Slot(caller, host, index)) e->ul_Flags = set | (e->ul_Flags & ~clear);
}
float GFX_OverlayGetFloat(OBJ_tdst_GameObject* caller, int32_t host, int32_t index) {
    const OverlayElement* e = Slot(caller, host, index);
    return e ? e->f_Value : 0.0f;
}
void GFX_OverlaySetFloat(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float value) {
    if (OverlayElement* e = Slot(caller, host, index)) e->f_Value = value;
}
float GFX_OverlayGetFloat2(OBJ_tdst_GameObject* caller, int32_t host, int32_t index) {
    const OverlayElement* e = Slot(caller, host, index);
    return e ? e->f_Value2 : 0.0f;
}
void GFX_OverlaySetFloat2(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float value) {
    if (OverlayElement* e = Slot(caller, host, index)) e->f_Value2 = value;
}
// The level is clamped to a byte and scales the flash strength in GFX_OverlayPassColor. A material
// of -1 switches its pass off.
void GFX_OverlaySetBytes(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, int32_t flash_material,
                         int32_t level, int32_t highlight_material) {
    OverlayElement* e = Slot(caller, host, index);
    if (!e) return;
    e->c_FlashMaterial = static_cast<int8_t>(flash_material);
    e->uc_Level = static_cast<uint8_t>(std::clamp(level, 0, 255));
    e->c_HighlightMaterial = static_cast<int8_t>(highlight_material);
}
// uc_Flash is not reset, so a restart during a flash goes on from the current level instead of
// dropping to zero.
void GFX_OverlayRestart(OBJ_tdst_GameObject* caller, int32_t host, int32_t index) {
    if (OverlayElement* e = Slot(caller, host, index)) e->st_FlashTimer.Reset();
}
float GFX_OverlayGetValue(OBJ_tdst_GameObject* caller, int32_t host, int32_t index) {
    OverlayElement* e = Slot(caller, host, index);
    return e ? e->GetValue() : 0.0f;
}
void GFX_OverlayCall3(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float value) {
    if (OverlayElement* e = Slot(caller, host, index)) e->SetValue(value);
}
void GFX_OverlayCall4(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float a, float b, float c, float d) {
    if (OverlayElement* e = Slot(caller, host, index)) e->SetFour(a, b, c, d);
}
void GFX_OverlayCall5(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float x, float y, float w, float h,
                      int32_t material, int32_t second) {
    if (OverlayElement* e = Slot(caller, host, index)) e->SetSix(x, y, w, h, material, second);
}
