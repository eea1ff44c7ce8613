/*
 * Draws two effects that depend on their owner: a second image of the object at another place, and
 * a caption made from one entry of a text object. The redraw moves the real object, draws it and
 * puts its state back, so it needs no copy. The caption is laid out once by
 * GFX_SetTextCaptionEntry, as corners in screen fractions, and the render function turns them into
 * world points on each call. Until an entry has been set, the caption draws nothing.
 */
#include "Libraries/GraphicDK/Sources/GFX/GFXredraw.h"

#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJanimdraw.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXquad.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "PCShell/PCtimer.h"

namespace {

// Says how st_Offset is read: added to the object's position with this flag, a screen point with
// the next one, a plain world position with neither. This flag wins if both are set.
constexpr uint16_t kFlagOffset = 0x0100;
constexpr uint16_t kFlagScreenPoint = 0x0200;
// The temporary mesh's point indices are 16-bit: four corners a character.
constexpr int32_t kMaxCaptionChars = 0x10000 / 4;

// Takes x and y as fractions of the screen. Without a current display the result is the zero
// vector.
MATH_tdst_Vector ScreenToWorld(float x, float y, float depth) {
    const GFX_tdst_Screen s = GFX_GetScreen();
    const MATH_tdst_Vector screen{x * s.sx + s.ox, y * s.sy + s.oy, depth};
    MATH_tdst_Vector out{};
    if (CurrentDisplay) DSP_CameraScreenToWorld(&CurrentDisplay->st_Camera, &out, &screen);
    return out;
}

void FreeArrays(TextCaptionEffect* c) {
    OBJ_Free(c->ast_Corners);
    OBJ_Free(c->ast_UVs);
    c->ast_Corners = nullptr;
    c->ast_UVs = nullptr;
    // A zero count makes GFX_RenderTextCaption return before it touches the arrays.
    c->l_CharCount = 0;
}

}  // namespace

// ------------------------------------------------------------------ object redraw (type 17)

void* GFX_CreateObjectRedraw(OBJ_tdst_GameObject* owner) {
    // The base record's first word: the visual, or the animation data of an
    // animated object (drawn through its pose).
    if (!owner || !owner->pst_Base || !owner->pst_Base->pst_Visual) return nullptr;
    auto* r = OBJ_New<ObjectRedrawEffect>();
    r->pst_Object = owner;
    r->f_Param = 0.0f;
    // The meaning follows the effect flags: a shift by 1 on each axis, a screen point, or the
    // world position (1, 1, 1).
    r->st_Offset = {1.0f, 1.0f, 1.0f};
    return r;
}

void GFX_RenderObjectRedraw(ObjectRedrawEffect* r) {
    OBJ_tdst_GameObject* o = r->pst_Object;
    if (!o || !o->pst_Matrices) return;
    // Position, detail level and status belong to the real object, so they are saved before the
    // draw changes them.
    const uint32_t status = o->ul_StatusFlags;
    const uint8_t lod = o->uc_LOD;
    const MATH_tdst_Vector position = o->pst_Matrices[0].T;
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Visible;
    // Level 0 is raised to 1 for this draw; other levels are kept.
    if (lod == 0) o->uc_LOD = 1;

    const uint16_t flags = GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->uw_Flags : 0;
    if (flags & kFlagOffset) {
        MATH_tdst_Vector& t = o->pst_Matrices[0].T;
        t = {t.x + r->st_Offset.x, t.y + r->st_Offset.y, t.z + r->st_Offset.z};
    } else if (flags & kFlagScreenPoint) {
        const MATH_tdst_Vector w = ScreenToWorld(r->st_Offset.x, r->st_Offset.y, r->st_Offset.z);
        o->pst_Matrices[0].T = w;
    } else {
        OBJ_SetPosition(o, &r->st_Offset);
    }

    if (OBJ_pst_GetAnimData(o)) {
        OBJ_ResetAnimation(o);
        OBJ_RegisterGraphicObjects(o);
    } else {
        DSP_DrawObject(o);
    }

    // Undoes the move whichever branch made it. The status word is written back whole, so a bit
    // changed during the draw is lost as well.
    o->pst_Matrices[0].T = position;
    o->uc_LOD = lod;
    o->ul_StatusFlags = status;
}

// ------------------------------------------------------------------ text caption (type 19)

void* GFX_CreateTextCaption(OBJ_tdst_GameObject* owner) {
    // Only an owner whose visual holds a text object gets a caption; otherwise the result is null.
    const OBJ_tdst_Visual* v = owner ? OBJ_pst_GetVisual(owner) : nullptr;
    if (!v || !v->pst_GO || GOBJ_GetTypeNumber(v->pst_GO) != GOBJ_C_Type_Text) return nullptr;
    auto* c = OBJ_New<TextCaptionEffect>();
    c->ul_TopColor = 0xFFFFFFFFu;
    c->ul_BottomColor = 0xFFFFFF00u;
    // Set here only. Choosing another entry later does not restart the countdown.
    c->f_ShowTime = GFX_C_CaptionShowTime;
    c->pst_Owner = owner;
    return c;
}

// Releases the two arrays, not the effect record itself.
void GFX_FreeTextCaption(TextCaptionEffect* c) { FreeArrays(c); }

void GFX_SetTextCaptionEntry(void* data, int32_t index, int32_t entry) {
    if (index != 19100) return;
    auto* c = static_cast<TextCaptionEffect*>(data);
    TextObject2D* t = TXO_GetFromObject(c->pst_Owner);
    if (!t) return;
    // The old layout goes before the new entry is checked, so an invalid or empty entry leaves the
    // caption blank.
    FreeArrays(c);
    int32_t n = TXO_GetEntryCharCount(t, entry);
    const TextEntry* e = TXO_GetEntry(t, entry);
    if (n <= 0 || !e || !t->dst_Char) return;
    // Never past the text's characters, nor past what 16-bit indices reach.
    if (static_cast<uint32_t>(e->uw_First) + static_cast<uint32_t>(n) > t->ul_NbChars)
        n = t->ul_NbChars > e->uw_First ? static_cast<int32_t>(t->ul_NbChars - e->uw_First) : 0;
    // At the limit of 16384 characters the last corner has index 65535, the highest a 16-bit index
    // can hold.
    if (n > kMaxCaptionChars) n = kMaxCaptionChars;
    if (n <= 0) return;
    c->ast_Corners = OBJ_NewArray<MATH_tdst_Vector>(static_cast<size_t>(n) * 4);
    c->ast_UVs = reinterpret_cast<float(*)[2]>(OBJ_NewArray<float>(static_cast<size_t>(n) * 8));
    c->l_CharCount = n;

    // Pixel positions are divided by these; a size of 0 is replaced by 1 to avoid a division by
    // zero.
    const float w = t->uw_ScreenWidth ? static_cast<float>(t->uw_ScreenWidth) : 1.0f;
    const float h = t->uw_ScreenHeight ? static_cast<float>(t->uw_ScreenHeight) : 1.0f;
    float x = e->f_X, y = e->f_Y;
    // Shifts the origin by the pixel bounds of the text, as screen fractions. For x 0.5 and bounds
    // 0 to 128 on a width of 640, bit 0x1 gives 0.4, which centres the text on 0.5, and bit 0x2
    // gives 0.3, so it ends there. Bits 0x4 and 0x8 do the same for y.
    if (e->uw_Flags & (TXO_C_Entry_HAlignMask | TXO_C_Entry_VAlignMask)) {
        int32_t lo[2], hi[2];
        TXO_GetRangeBounds(t, entry, 0, n, lo, hi);
        const float min_x = static_cast<float>(lo[0]) / w, max_x = static_cast<float>(hi[0]) / w;
        const float min_y = static_cast<float>(lo[1]) / h, max_y = static_cast<float>(hi[1]) / h;
        if (e->uw_Flags & 0x1)
            x -= (max_x + min_x) / 2.0f;
        else if (e->uw_Flags & 0x2)
            x -= max_x - min_x;
        if (e->uw_Flags & 0x4)
            y -= (max_y + min_y) / 2.0f;
        else if (e->uw_Flags & 0x8)
            y -= max_y - min_y;
    }

    // No character has font -1, so the first one always looks up its descriptor; later ones do so
    // only when the font changes.
    int32_t font = -1;
    const FontDescriptor* desc = nullptr;
    for (int32_t k = 0; k < n; ++k) {
        const TextChar& ch = t->dst_Char[e->uw_First + k];
        const int32_t f = static_cast<int32_t>((ch.ul_Word >> TXO_C_Char_FontShift) & 0xFFu);
        if (f != font) {
            font = f;
            desc = TXO_GetFontDesc(t, f);
        }
        const float left = static_cast<float>(ch.w_X) / w + x;
        const float top = static_cast<float>(ch.w_Y) / h + y;
        const float right = left + static_cast<float>(ch.w_W) / w;
        const float bottom = top + static_cast<float>(ch.w_H) / h;
        MATH_tdst_Vector* p = &c->ast_Corners[4 * k];
        // Corner order is top left, bottom left, bottom right, top right. The UVs below and the
        // triangles and colours in GFX_RenderTextCaption depend on it.
        p[0] = {left, top, GFX_C_CaptionDepth};
        p[1] = {left, bottom, GFX_C_CaptionDepth};
        p[2] = {right, bottom, GFX_C_CaptionDepth};
        p[3] = {right, top, GFX_C_CaptionDepth};
        float(*uv)[2] = &c->ast_UVs[4 * k];
        if (desc) {
            const uint32_t code = ch.ul_Word & TXO_C_Char_CodeMask;
            // Codes below the first glyph fall back to glyph 0, which keeps the subtraction from
            // wrapping.
            const float* g = desc->af_Glyph[code < static_cast<uint32_t>(TEX_C_FirstGlyph) ? 0 : code - TEX_C_FirstGlyph];
            // left u, right u, bottom v, top v
            uv[0][0] = g[0], uv[0][1] = g[3];
            uv[1][0] = g[0], uv[1][1] = g[2];
            uv[2][0] = g[1], uv[2][1] = g[2];
            uv[3][0] = g[1], uv[3][1] = g[3];
        }
    }
}

bool GFX_RenderTextCaption(TextCaptionEffect* c) {
    const int32_t n = c->l_CharCount;
    // Returns before the countdown, so the show time does not run while there is no text.
    if (n <= 0) return true;
    c->f_ShowTime -= TIM_gf_FrameTime;
    if (c->f_ShowTime < 0.0f) return false;
    const float t = c->f_ShowTime;
    // Fades in while the time left falls from 5 to 4.8: at 4.9 the strength is 0.5. After that it
    // stays at 1 until the caption ends, with no fade out.
    const float strength = t > 4.8f ? 5.0f * (5.0f - t) : 1.0f;
    const uint32_t top = MATH_BlendColor(0, c->ul_TopColor, strength);
    const uint32_t bottom = MATH_BlendColor(0, c->ul_BottomColor, strength);

    GFX_InitTempMesh(4 * n, 4 * n, 2 * n, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    uint32_t* colors = GFX_TempColors();
    if (!m || !colors) return true;
    for (int32_t i = 0; i < 4 * n; ++i) {
        m->dst_UV[i][0] = c->ast_UVs[i][0];
        m->dst_UV[i][1] = c->ast_UVs[i][1];
        const MATH_tdst_Vector& p = c->ast_Corners[i];
        // Converted anew on each call, so the caption keeps its place on the screen when the
        // camera moves.
        m->dst_Point[i] = ScreenToWorld(p.x, p.y, p.z);
    }
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    for (int32_t k = 0; k < n; ++k) {
        // Character 1 owns corners 4 to 7 and gets triangles 4-5-6 and 6-7-4.
        GFX_SetTriangle(&tri[2 * k], 4 * k, 4 * k + 1, 4 * k + 2);
        GFX_SetTriangle(&tri[2 * k + 1], 4 * k + 2, 4 * k + 3, 4 * k);
        colors[4 * k] = colors[4 * k + 3] = top;
        colors[4 * k + 1] = colors[4 * k + 2] = bottom;
    }
    GFX_DrawTempMeshFlat();
    return true;
}
