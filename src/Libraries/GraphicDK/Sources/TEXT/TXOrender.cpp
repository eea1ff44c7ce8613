// Drawing of screen texts: the shown characters of every entry become quads of
// the effects' temporary mesh, one element per font, then the per-text
// effects move and colour those quads before the mesh is drawn.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Menus/FrontEnd/PCMenuManager.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCvideo.h"

namespace {

// Turns the shown characters of a text into quads of one temporary mesh and draws them through the
// module display object. TXO_Render first counts quads per font, since the mesh is sized from
// those counts, then fills it, runs the effects on the finished vertices and draws. A map from
// character index to quad, rebuilt for each drawing, tells the effects which vertices to change.
// Effects sit unordered in each text's fixed array, and one file-wide current-effect pointer,
// shared by all texts, has to be dropped when the array is rearranged.
constexpr int32_t kMaxFonts = 64;
// Horizontal positions are pulled toward the screen centre and sizes scaled.
constexpr float kScreenScale = 0.65f;
constexpr uint32_t kFixedState = 0x8;
constexpr uint32_t kDrawCleared = 0x20u | 0x100u | 0x10000u | 0x1000000u | 0x4000u;

// Points into the effect array of some text, or is null. It spares a search when the same effect
// is addressed repeatedly.
TextEffect* g_current = nullptr;
// Ids count up across all texts and are independent of the array position, which changes when
// effects are removed.
int32_t g_effect_counter = 0;

// Copies the representation without converting: 1.0f becomes 0x3F800000. This lets reals share the
// parameter words with colours.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

uint32_t FontOf(const TextChar& c) { return (c.ul_Word >> TXO_C_Char_FontShift) & 0xFFu; }
const float* Glyph(const FontDescriptor* f, uint32_t code) {
    // Codes below the first glyph fall back to glyph 0 instead of giving a negative index.
    return f->af_Glyph[code < static_cast<uint32_t>(TEX_C_FirstGlyph) ? 0 : code - TEX_C_FirstGlyph];
}

// The quads the text put into the temporary mesh this frame.
struct Builder {
    MeshRecord* m;
    uint32_t* colors;
    int32_t quads = 0;
    // Triangles written so far for each font, which is also the next free position in that font's
    // element.
    int32_t fill[kMaxFonts] = {};
    // Meaningful just for fonts that have a descriptor; callers test that before adding a quad.
    int32_t element_of_font[kMaxFonts];
    float depth;
    DisplayCamera* camera;

    // Coordinates run upward from the bottom of the screen. Characters come in pixels with a scale
    // of 1, boxes in screen fractions with the screen size as scale. Corners are stored top left,
    // bottom left, bottom right, top right, an order the effects rely on. Returns the quad's
    // number.
    int32_t Add(int32_t font, float x0, float top, float x1, float y1, const float* g, uint32_t color, float sx,
                float sy) {
        const int32_t q = quads++;
        const MATH_tdst_Vector screen[4] = {{x0 * sx, top * sy, depth}, {x0 * sx, y1 * sy, depth},
                                            {x1 * sx, y1 * sy, depth}, {x1 * sx, top * sy, depth}};
        for (int k = 0; k < 4; ++k) {
            // Screen corners are turned back into points in front of the camera, so the ordinary
            // mesh path can draw them.
            DSP_CameraUnproject(camera, &m->dst_Point[4 * q + k], &screen[k]);
            colors[4 * q + k] = color;
        }
        const float uv[4][2] = {{g[0], g[3]}, {g[0], g[2]}, {g[1], g[2]}, {g[1], g[3]}};
        std::memcpy(m->dst_UV[4 * q], uv, sizeof uv);
        MeshElement& e = m->dst_Element[element_of_font[font]];
        const auto b = static_cast<uint16_t>(4 * q);
        MeshTriangle* t = &e.dst_Triangle[fill[font]];
        // Both triangles share the diagonal from corner 0 to corner 2: quad 3 gives 12, 13, 14 and
        // 12, 14, 15. Points and UVs use the same indices because each quad has four of both.
        t[0] = {{b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)},
                {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)}, 0};
        t[1] = {{b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)},
                {b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)}, 0};
        fill[font] += 2;
        return q;
    }
};

struct Saved {
    // The display flags and draw flags as they were before Begin2D changed them.
    uint32_t state, draw;
};

// Must be matched by End2D on every way out, as it changes display flags and suspends the matrix
// stack.
Saved Begin2D(DisplayRecord* d, TextObject2D* t, const OBJ_tdst_GameObject* o) {
    static MATH_tdst_Matrix identity;
    // The quad points are already unprojected, so no object transform may be applied on top.
    MATH_SetIdentityMatrix(&identity);
    if (d->st_Driver.pfn_SetWorldMatrix) d->st_Driver.pfn_SetWorldMatrix(&identity);
    const Saved s{d->ul_DisplayFlags, d->ul_CurrentDrawFlags};
    d->ul_DisplayFlags |= kFixedState;
    d->ul_CurrentDrawFlags = (d->ul_CurrentDrawFlags & ~kDrawCleared) | 0x800u;
    TXO_UseMaterialOf(t, o);
    DSP_MatrixStack_Suspend(&d->st_MatrixStack);
    if (!(d->ul_DisplayFlags & 0x800u)) d->ul_DisplayFlags |= 0x200u;
    return s;
}

void End2D(DisplayRecord* d, const Saved& s) {
    d->ul_DisplayFlags = s.state;
    d->ul_CurrentDrawFlags = s.draw;
    DSP_MatrixStack_Resume(&d->st_MatrixStack);
}

int32_t FontCount(const OBJ_tdst_GameObject* o) {
    const GraphicObject* material = o->pst_Base->pst_Visual->pst_Material;
    if (material && GOBJ_GetTypeNumber(material) == GOBJ_C_Type_MultiMaterial) {
        // Clamped to 1..64: zero would break the modulo by the font count, and more would overrun
        // the per-font arrays.
        const int32_t n = reinterpret_cast<const MultiMaterial*>(material)->l_NumberOfSubMaterials;
        return std::clamp(n, 1, kMaxFonts);
    }
    return 1;
}

// A start equal to the character count is empty too; with 5 characters, the last valid start is 4.
bool ShownEmpty(const TextEntry& e) { return e.w_ShownCount <= 0 || e.w_ShownStart < 0 || e.w_ShownStart >= e.uw_Count; }

// Horizontal alignment of the line that begins at the character.
int32_t AlignLine(TextObject2D* t, int32_t index, const TextEntry& e, int32_t character) {
    int32_t min, max;
    TXO_GetLineExtent(t, index, 0, 0, &min, &max, character);
    // For a line spanning 10 to 110, centring returns -60 and right alignment returns -100.
    switch (e.uw_Flags & TXO_C_Entry_HAlignMask) {
        case 1: return -(min + max) / 2;
        case 2: return min - max;
        default: return 0;
    }
}

}  // namespace

void TXO_ForgetCurrentEffectOf(const TextObject2D* t) {
    // Tests against the full array rather than the live count, because TXO_Reset has already set
    // that count to 0.
    if (g_current && g_current >= t->ast_Effect && g_current < t->ast_Effect + TXO_C_MaxEffects) g_current = nullptr;
}

void TXO_Render(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    TextObject2D* t = TXO_GetFromObject(o);
    if (!d || !t || !t->dst_Char || !TXO_GetModuleObject()) return;
    if (!PCMenuManager_IsClosed() || VIDEO_IsMovieRequested()) return;
    // The stamp belongs to the text, so a text reached twice in one frame is drawn once and its
    // effects advance once.
    if (t->ul_FrameStamp == d->ul_FrameCounter) return;
    t->ul_FrameStamp = d->ul_FrameCounter;
    t->uw_ScreenWidth = static_cast<uint16_t>(d->st_Camera.f_Width);
    t->uw_ScreenHeight = static_cast<uint16_t>(d->st_Camera.f_Height);
    // From here on, each return has to pass through End2D.
    const Saved saved = Begin2D(d, t, o);

    // Quads per font; fonts without a descriptor leave the total.
    const int32_t n = FontCount(o);
    // This pass skips hidden and empty entries exactly as the filling pass does, so its counts are
    // upper limits for what is written later.
    int32_t per_font[kMaxFonts] = {};
    for (int32_t i = 0; i < t->uc_NbEntries; ++i) {
        const TextEntry& e = t->dst_Entry[i];
        if ((e.uw_Flags & TXO_C_Entry_Hidden) || ShownEmpty(e)) continue;
        const int32_t end = std::min<int32_t>(e.w_ShownStart + e.w_ShownCount, e.uw_Count);
        // Font numbers wrap around the material's fonts: font 5 of 3 becomes font 2.
        for (int32_t c = e.w_ShownStart; c < end; ++c) ++per_font[FontOf(t->dst_Char[e.uw_First + c]) % n];
        if (e.uw_Flags & TXO_C_Entry_Box) ++per_font[e.uc_BoxFont % n];
    }
    // The font table moves its records when it grows: every record is made
    // first, then the pointers are taken.
    for (int32_t j = 0; j < n; ++j) {
        if (per_font[j]) TXO_GetFontDesc(t, j);
    }
    const FontDescriptor* fonts[kMaxFonts] = {};
    Builder b{};
    int32_t total = 0, elements = 0;
    for (int32_t j = 0; j < n; ++j) {
        if (!per_font[j]) continue;
        fonts[j] = TXO_GetFontDesc(t, j);
        if (!fonts[j]) continue;
        // Elements are numbered without gaps over the usable fonts, so an element number generally
        // differs from its font number.
        b.element_of_font[j] = elements++;
        total += per_font[j];
    }
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    // Point indices of the mesh are 16-bit.
    total = std::min<int32_t>(total, 0xFFFF / 4);
    if (total == 0 || !w) {
        End2D(d, saved);
        return;
    }
    GFX_EnsureTempMesh(4 * total, 4 * total, elements, 0, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    for (int32_t j = 0; j < n; ++j) {
        if (!fonts[j]) continue;
        // Two triangles are reserved per counted quad.
        GFX_SetTempElement(b.element_of_font[j], 2 * per_font[j]);
        // The font number doubles as the sub-material number, which gives each element the texture
        // of its font.
        m->dst_Element[b.element_of_font[j]].l_MaterialId = j;
    }
    // The quad map lives in the work buffer; characters beyond its room are
    // not drawn.
    static_assert(sizeof(w->aul_Colors2) / sizeof(int32_t) == DSP_C_WorkVertices);
    t->pl_QuadMap = reinterpret_cast<int32_t*>(w->aul_Colors2);
    const uint32_t room = std::min<uint32_t>(t->ul_NbChars, DSP_C_WorkVertices);
    // -1 marks a character without a quad in this drawing; TXO_RunEffect tests for it.
    std::fill(t->pl_QuadMap, t->pl_QuadMap + room, -1);
    b.m = m;
    b.colors = GFX_TempColors();
    b.camera = &d->st_Camera;
    const int32_t sw = t->uw_ScreenWidth, sh = t->uw_ScreenHeight;
    const float half = static_cast<float>(sw) / 2.0f;

    for (int32_t i = 0; i < t->uc_NbEntries; ++i) {
        TextEntry& e = t->dst_Entry[i];
        if (e.uw_Flags & TXO_C_Entry_Hidden) continue;
        float bx = e.f_X, by = e.f_Y;
        // Depth grows slightly with z: 0 gives 0.06 and 2 gives 0.08.
        b.depth = e.f_Z * 0.01f + 0.06f;
        // The pen counts pixels from the left and from the top; the vertical direction is flipped
        // when the quad is placed.
        int32_t pen_x = static_cast<int32_t>(static_cast<float>(sw) * e.f_X);
        int32_t pen_y = static_cast<int32_t>(static_cast<float>(sh) * e.f_Y);
        if (ShownEmpty(e)) continue;
        const int32_t first = e.w_ShownStart;
        const int32_t end = std::min<int32_t>(e.w_ShownStart + e.w_ShownCount, e.uw_Count);
        const TextChar* chars = t->dst_Char + e.uw_First;
        int32_t min[2], max[2];
        TXO_GetRangeBounds(t, i, 0, 0, min, max);
        if (e.uw_Flags & TXO_C_Entry_FitBox) {
            // Pixel bounds become screen fractions: an edge at 64 on a 640-wide screen is stored
            // as 0.1.
            e.f_BoxLeft = static_cast<float>(min[0]) / static_cast<float>(sw);
            e.f_BoxTop = static_cast<float>(min[1]) / static_cast<float>(sh);
            e.f_BoxRight = static_cast<float>(max[0]) / static_cast<float>(sw);
            e.f_BoxBottom = static_cast<float>(max[1]) / static_cast<float>(sh);
        }
        if (e.uw_Flags & TXO_C_Entry_Box) {
            // The vertical bits are not shifted down, so 4 means centred and 8 means bottom.
            const uint32_t h = e.uw_Flags & TXO_C_Entry_HAlignMask, v = e.uw_Flags & TXO_C_Entry_VAlignMask;
            if (h == 1) bx -= (e.f_BoxLeft + e.f_BoxRight) / 2.0f;
            else if (h == 2) bx -= e.f_BoxRight - e.f_BoxLeft;
            if (v == 4) by -= (e.f_BoxTop + e.f_BoxBottom) / 2.0f;
            else if (v == 8) by -= e.f_BoxBottom - e.f_BoxTop;
        }
        switch (e.uw_Flags & TXO_C_Entry_VAlignMask) {
            // Bounds of 0 to 40 move the pen up by 20 when centred and by 40 for bottom alignment.
            case 4: pen_y += -(min[1] + max[1]) / 2; break;
            case 8: pen_y -= max[1] - min[1]; break;
            default: break;
        }
        // This aligns the first shown line; later lines are realigned inside the character loop.
        pen_x += AlignLine(t, i, e, first);
        if (e.uw_Flags & TXO_C_Entry_Box) {
            const int32_t font = e.uc_BoxFont % n;
            // Without a descriptor for the box font, the entry's characters are skipped along with
            // its box.
            if (!fonts[font]) continue;
            const float* g = Glyph(fonts[font], e.uc_BoxGlyph);
            // The margin widens the box on all sides, and subtracting from 1 flips the vertical
            // axis: position 0.1, top 0 and margin 0.02 give 0.92.
            const float x0 = bx + e.f_BoxLeft - e.f_BoxMargin, y0 = 1.0f - (by + e.f_BoxTop - e.f_BoxMargin);
            const float x1 = bx + e.f_BoxRight + e.f_BoxMargin, y1 = 1.0f - (by + e.f_BoxBottom + e.f_BoxMargin);
            // The box quad gets no entry in the quad map, since it belongs to no character.
            b.Add(font, x0, y0, x1, y1, g, e.aul_BoxColor[0], d->st_Camera.f_Width, d->st_Camera.f_Height);
        }
        // Moves the first shown character to where character 0 would stand. If the shown part
        // begins at y 60 and character 0 is at y 0, the shift is -60.
        const int32_t shift_x = first ? chars[0].w_X - chars[first].w_X : 0;
        const int32_t shift_y = first ? chars[0].w_Y - chars[first].w_Y : 0;
        pen_x += shift_x;
        pen_y += shift_y;
        for (int32_t c = first; c < end; ++c) {
            const TextChar& ch = chars[c];
            const int32_t font = static_cast<int32_t>(FontOf(ch) % static_cast<uint32_t>(n));
            if (!fonts[font]) continue;
            const uint32_t index = e.uw_First + static_cast<uint32_t>(c);
            if (index >= room || b.quads >= total) continue;
            // An x of 0 is taken as the start of a line. Each aligned line has its own width, so
            // the pen is computed afresh from the entry's position.
            if (ch.w_X == 0 && c != first && (e.uw_Flags & TXO_C_Entry_HAlignMask)) {
                pen_x = static_cast<int32_t>(static_cast<float>(sw) * e.f_X) + AlignLine(t, i, e, c) + shift_x;
            }
            const uint8_t flags = static_cast<uint8_t>(ch.ul_Word >> TXO_C_Char_FlagShift);
            // The half shift wins when both the half and full flags are set; the vertical shift
            // below works alike.
            const int32_t xs = (flags & TXO_C_Flag_HalfLeft) ? ch.w_W / 2 : (flags & TXO_C_Flag_Left) ? ch.w_W : 0;
            const int32_t ys = (flags & TXO_C_Flag_HalfUp) ? ch.w_H / 2 : (flags & TXO_C_Flag_Up) ? ch.w_H : 0;
            const int32_t left = pen_x + ch.w_X - xs;
            // Flips to coordinates that run upward: a height of 480, pen at 100 and character y of
            // 20 give 360.
            const int32_t top = sh - pen_y - ch.w_Y + ys;
            // On a 640-wide screen a left edge at 120 lies 200 from the centre; 200 * 0.65 is 130,
            // so it moves to about 190. The vertical position is not pulled in, though the height
            // is scaled.
            const int32_t x0 = static_cast<int32_t>(half - (half - static_cast<float>(left)) * kScreenScale);
            const int32_t x1 = static_cast<int32_t>(static_cast<float>(x0) + ch.w_W * kScreenScale);
            const int32_t y1 = static_cast<int32_t>(static_cast<float>(top) - ch.w_H * kScreenScale);
            // Indexed by the place in the shared character array, not in the entry, as the effects
            // look it up.
            t->pl_QuadMap[index] = b.Add(font, static_cast<float>(x0), static_cast<float>(top),
                                         static_cast<float>(x1), static_cast<float>(y1),
                                         Glyph(fonts[font], ch.ul_Word & 0xFF), ch.ul_Color, 1.0f, 1.0f);
        }
    }
    // Entries skipped for a missing box font leave room unused.
    for (int32_t j = 0; j < n; ++j) {
        // Replaces the reserved triangle count by the number actually written.
        if (fonts[j]) m->dst_Element[b.element_of_font[j]].l_NbTriangles = b.fill[j];
    }
    // The point count must be set before the effects run, since they derive the number of quads
    // from it.
    m->l_NbPoints = 4 * b.quads;
    m->l_NbUVs = 4 * b.quads;
    if (m->dul_PointColors) m->dul_PointColors[0] = static_cast<uint32_t>(4 * b.quads);

    // Effects edit this drawing's vertices, never the stored characters, so their changes do not
    // build up from frame to frame. Their timers stand still on frames where the drawing returned
    // earlier.
    TXO_UpdateEffects(t);

    OBJ_tdst_Visual* v = TXO_GetModuleObject()->pst_Base->pst_Visual;
    // The display object borrows the mesh for this one call; the pointers are cleared afterwards
    // so that it keeps no hold on a shared mesh.
    v->pst_GO = &m->st_Header;
    v->pul_Words = m->dul_PointColors;
    if (m->st_Header.pst_Type && m->st_Header.pst_Type->pfn_Render) m->st_Header.pst_Type->pfn_Render(TXO_GetModuleObject());
    v->pst_GO = nullptr;
    v->pul_Words = nullptr;
    End2D(d, saved);
}

// ------------------------------------------------------------------ effects

int32_t TXO_AddEffect(OBJ_tdst_GameObject* o, uint32_t word, int32_t entry, int32_t start, int32_t length) {
    TextObject2D* t = TXO_GetFromObject(o);
    if (!t || t->uc_NbEffects >= t->uc_MaxEffects) return -1;
    TextEffect& e = t->ast_Effect[t->uc_NbEffects++];
    // The slot may still hold a removed effect, whose timers and parameters must not carry over.
    e = {};
    e.ul_Word = word;
    e.l_Entry = entry;
    e.l_Start = start;
    e.l_Length = length;
    e.l_Id = g_effect_counter++;
    // Making the new effect current lets the parameter calls that usually follow find it at once.
    g_current = &e;
    return e.l_Id;
}

TextEffect* TXO_FindEffect(TextObject2D* t, int32_t id) {
    if (!t) return g_current = nullptr;
    // The pointer must lie among this text's live effects and carry the right id, because a
    // removal can put another effect in the same slot.
    if (g_current && g_current >= t->ast_Effect && g_current < t->ast_Effect + t->uc_NbEffects &&
        g_current->l_Id == id)
        return g_current;
    g_current = nullptr;
    for (int32_t i = 0; i < t->uc_NbEffects; ++i) {
        if (t->ast_Effect[i].l_Id == id) return g_current = &t->ast_Effect[i];
    }
    return nullptr;
}

TextEffect* TXO_GetCurrentEffect() { return g_current; }

namespace {
void RemoveAt(TextObject2D* t, int32_t i) {
    // Fills the hole with the last effect: removing B from A, B, C, D leaves A, D, C. Pointers to
    // the last effect go stale, so callers deal with g_current.
    t->ast_Effect[i] = t->ast_Effect[t->uc_NbEffects - 1];
    --t->uc_NbEffects;
}
}  // namespace

void TXO_RemoveEffect(OBJ_tdst_GameObject* o, int32_t id) {
    TextObject2D* t = TXO_GetFromObject(o);
    if (!t) return;
    // A negative id removes all effects of the text.
    if (id < 0) {
        t->uc_NbEffects = 0;
    } else {
        for (int32_t i = 0; i < t->uc_NbEffects; ++i) {
            if (t->ast_Effect[i].l_Id == id) {
                RemoveAt(t, i);
                break;
            }
        }
    }
    g_current = nullptr;
}

void TXO_RemoveEntryEffects(TextObject2D* t, int32_t entry) {
    if (!t) return;
    // The index stays put after a removal, because the effect moved into that place has not been
    // checked yet.
    for (int32_t i = 0; i < t->uc_NbEffects;) {
        if (t->ast_Effect[i].l_Entry == entry) RemoveAt(t, i);
        else ++i;
    }
    g_current = nullptr;
}

void TXO_SetEffectParam(OBJ_tdst_GameObject* o, int32_t id, int32_t code, uint32_t value) {
    TextObject2D* t = TXO_GetFromObject(o);
    if (!t) return;
    // Code -1 is a command, not a parameter: id 0 removes all effects, id 1 those of the entry
    // given in value.
    if (code == -1) {
        if (id == 0) TXO_RemoveEffect(o, -1);
        else if (id == 1) TXO_RemoveEntryEffects(t, static_cast<int32_t>(value));
        return;
    }
    TextEffect* e = TXO_FindEffect(t, id);
    if (!e) return;
    // The hundreds of a code follow the effect kind that reads the value, but the kind is not
    // compared with the effect's own. Code 0 replaces the option byte and leaves kind and phase
    // alone.
    switch (code) {
        case 0: e->ul_Word = (e->ul_Word & ~0xFF0000u) | ((value & 0xFFu) << 16); break;
        case 300: e->aul_P[0] = value; break;
        case 301: e->aul_P[1] = value; break;
        case 200: case 302: case 400: e->aul_P[2] = value; break;
        case 201: case 303: case 401: e->aul_P[3] = value; break;
        default: break;
    }
}

void TXO_SetEffectReal(OBJ_tdst_GameObject* o, int32_t id, int32_t code, float value) {
    TextObject2D* t = TXO_GetFromObject(o);
    TextEffect* e = t ? TXO_FindEffect(t, id) : nullptr;
    if (!e) return;
    switch (code) {
        case 150: case 250: case 450: case 550: case 650: e->aul_P[0] = Bits(value); break;
        case 551: case 651: e->aul_P[1] = Bits(value); break;
        case 552: case 652: e->aul_P[2] = Bits(value); break;
        case 553: e->aul_P[3] = Bits(value); break;
        default: break;
    }
}

int32_t TXO_RunEffect(TextObject2D* t, TextEffect* e) {
    TextEntry* entry = TXO_GetEntry(t, e->l_Entry);
    // An effect whose entry cannot be reached counts as finished, so TXO_UpdateEffects removes it.
    if (!entry) return 1;
    // Hidden or switched-off entries pause their effects: the timer does not advance and the
    // effect is kept.
    if (entry->uw_Flags & (TXO_C_Entry_Hidden | TXO_C_Entry_EffectsOff)) return 0;
    const int32_t s = TXO_ResolveRangeStart(t, e->l_Entry, e->l_Start);
    // The length is resolved from the already resolved start, so the two calls cannot be swapped.
    const int32_t l = TXO_ResolveRangeLength(t, e->l_Entry, s, e->l_Length);
    MeshRecord* m = GFX_gpst_TempMesh;
    uint32_t* colors = GFX_TempColors();
    if (l <= 0 || !t->pl_QuadMap || !m || !colors) return 0;
    const uint32_t first_char = entry->uw_First + static_cast<uint32_t>(s);
    const uint32_t last_char = first_char + static_cast<uint32_t>(l) - 1;
    const uint32_t room = std::min<uint32_t>(t->ul_NbChars, DSP_C_WorkVertices);
    // A range reaching past the quad map is left alone for this drawing.
    if (last_char >= room) return 0;
    // The first character of the range must have been drawn; otherwise the effect waits without
    // advancing.
    const int32_t q0 = t->pl_QuadMap[first_char];
    const int32_t quads = m->l_NbPoints / 4;
    if (q0 < 0 || q0 >= quads) return 0;
    // Colour kinds act on as many quads as the range has characters; moving
    // kinds on every vertex up to the last character's quad.
    const int32_t colour_end = std::min(quads, q0 + l);
    const int32_t ql = t->pl_QuadMap[last_char];
    const int32_t move_end = ql >= q0 && ql < quads ? ql + 1 : colour_end;
    const uint32_t kind = e->ul_Word & 0xFF;
    // The same five words seen as reals; colour parameters are read through aul_P instead.
    float* p = reinterpret_cast<float*>(e->aul_P);
    const float ft = TIM_gf_FrameTime;
    auto color_range = [&](uint32_t (*f)(uint32_t, const TextEffect&, float), float arg) {
        for (int32_t v = 4 * q0; v < 4 * colour_end; ++v) colors[v] = f(colors[v], *e, arg);
    };
    switch (kind) {
        // Blends each colour with 0 by elapsed time over duration: 0.5 of 2 seconds gives 0.25. A
        // zero duration uses 1 directly, avoiding the division.
        case 1: {
            const float d = p[0], time = p[1];
            color_range([](uint32_t c, const TextEffect&, float f) { return MATH_BlendColor(c, 0, f); },
                        d != 0.0f ? time / d : 1.0f);
            p[1] = time + ft;
            return p[1] >= d;
        }
        // Switches between two colours each time the duration runs out and never finishes. Without
        // the option bit, the factor is 1 in phase 0 and 0 in phase 1.
        case 2: {
            const float d = p[0];
            const bool phase = (e->ul_Word >> 24) & 1;
            float f = phase ? 0.0f : 1.0f;
            if ((e->ul_Word >> 16) & 1) {
                // h runs from -0.5 to 0.5, so the factor goes 0.5, 0, 0.5 in one phase and 0.5, 1,
                // 0.5 in the other. Both meet at 0.5, which keeps the colour from jumping when the
                // phase flips.
                const float h = d != 0.0f ? (p[1] - d * 0.5f) / d : 0.0f;
                f = phase ? 1.0f - 2.0f * h * h : 2.0f * h * h;
            }
            color_range([](uint32_t, const TextEffect& x, float g) { return MATH_BlendColor(x.aul_P[2], x.aul_P[3], g); },
                        f);
            p[1] += ft;
            if (p[1] >= d) {
                p[1] = 0.0f;
                e->ul_Word ^= 1u << 24;
            }
            return 0;
        }
        case 3: {
            const MATH_tdst_Vector a = m->dst_Point[4 * q0], z = m->dst_Point[4 * (move_end - 1) + 2];
            // The range's opposite corners span the gradient; equal x or y would divide by zero
            // below.
            if (z.x == a.x || z.y == a.y) return 0;
            for (int32_t v = 4 * q0; v < 4 * move_end; ++v) {
                const float u = (m->dst_Point[v].x - a.x) / (z.x - a.x);
                const float w = (m->dst_Point[v].y - a.y) / (z.y - a.y);
                // Words 0 and 1 are blended across for the top edge, 3 and 2 for the bottom, then
                // the two results from top to bottom.
                colors[v] = MATH_BlendColor(MATH_BlendColor(e->aul_P[0], e->aul_P[1], u),
                                            MATH_BlendColor(e->aul_P[3], e->aul_P[2], u), w);
            }
            return 0;
        }
        // Like kind 1, but between two given colours, ignoring the characters' own.
        case 4: {
            const float d = p[0], time = p[1];
            color_range([](uint32_t, const TextEffect& x, float f) { return MATH_BlendColor(x.aul_P[2], x.aul_P[3], f); },
                        d != 0.0f ? time / d : 1.0f);
            p[1] = time + ft;
            return p[1] >= d;
        }
        case 5: {
            // Remaining time, which falls to 0 at the end and takes the movement with it.
            const float r = p[3] - p[4];
            for (int32_t q = q0; q < move_end; ++q) {
                MATH_tdst_Vector* v = &m->dst_Point[4 * q];
                const float cx = (v[0].x + v[2].x) * 0.5f;
                // The height shrinks with the square of the remaining time: p[0] of 2 with 0.5
                // left allows at most 0.5. The quad's centre shifts the phase, making a wave along
                // the text, and the absolute value keeps it on one side.
                const float dy = p[0] * r * r * std::fabs(MATH_fFastSin(p[1] * r + cx * p[2]));
                for (int k = 0; k < 4; ++k) v[k].y -= dy;
            }
            p[4] += ft;
            return p[4] >= p[3];
        }
        case 6: {
            // Shaking strength falls with the square of the remaining share: halfway through it is
            // 0.25.
            const float k = p[2] != 0.0f ? (1.0f - p[3] / p[2]) * (1.0f - p[3] / p[2]) : 0.0f;
            for (int32_t q = q0; q < move_end; ++q) {
                // One random offset per quad, applied to all four corners, so characters jump
                // separately but keep their shape.
                const float dx = k * MATH_fRandomRange(-p[0], p[0]);
                const float dy = k * MATH_fRandomRange(-p[1], p[1]);
                for (int v = 0; v < 4; ++v) {
                    m->dst_Point[4 * q + v].x += dx;
                    m->dst_Point[4 * q + v].y += dy;
                }
            }
            p[3] += ft;
            return p[3] >= p[2];
        }
        // An unknown kind does nothing and stays in the array until removed.
        default: return 0;
    }
}

void TXO_UpdateEffects(TextObject2D* t) {
    for (int32_t i = 0; i < t->uc_NbEffects;) {
        if (TXO_RunEffect(t, &t->ast_Effect[i])) {
            // RemoveAt overwrites this slot and moves the last effect, so a current pointer to
            // either one would be wrong afterwards.
            if (g_current == &t->ast_Effect[i] || g_current == &t->ast_Effect[t->uc_NbEffects - 1]) g_current = nullptr;
            RemoveAt(t, i);
        } else {
            ++i;
        }
    }
}
