// The map display effect (type 16): a quad drawn with a layered material whose
// second layer is the map and whose further layers are marker icons. The map
// follows its first marker, turns with the camera (or stays in a fixed screen
// rectangle), opens and closes with a short zoom, and colours the regions of
// its palettised texture by a region mask, one region able to pulse.

#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCtimer.h"

namespace {

// Bounds both the marker list and the saved icon textures. The `& 15` masks used on marker values
// rely on it being 16.
constexpr int32_t kMaxMarkers = 16;
constexpr uint16_t kPaletteRequired = 0x8;  // the colours were read
constexpr uint16_t kPaletteRefused = 0x1;   // 16 colours: no room for 31 groups
constexpr uint32_t kPaletteUpload = 22;

// Index 0 is the first layer, so index 1 is the map. A null material or a chain that ends early
// gives null.
MaterialLayer* LayerAt(SingleMaterial* m, int32_t index) {
    MaterialLayer* l = m ? m->pst_FirstLayer : nullptr;
    for (int32_t i = 0; l && i < index; ++i) l = l->pst_Next;
    return l;
}

// The layer UV setters are given floats as raw bit patterns; copying the bytes avoids an aliasing
// cast.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Replaces a three-bit field and leaves the other flags alone. The source is not masked, so it
// must stay within 0-7.
void SetColorSource(MaterialLayer* l, uint32_t source) {
    l->ul_Flags = (l->ul_Flags & ~(7u << MTL_C_Layer_ColorSourceShift)) | (source << MTL_C_Layer_ColorSourceShift);
}

// The palette of a palettised texture that the map may write, or null.
PaletteListEntry* MapPalette(int32_t texture) {
    const TextureListEntry* t = TEX_GetTexture(texture);
    if (!t || !(t->uw_Flags & TEX_C_Paletted)) return nullptr;
    PaletteListEntry* p = TEX_GetPalette(t->w_Palette);
    return p && p->pul_Colors ? p : nullptr;
}

// Does nothing when the map is already open or opening, so a repeated request does not restart the
// zoom.
void Open(MapDisplayEffect* m) {
    if (m->ul_MapFlags & GFX_C_Map_Hidden) {
        m->ul_MapFlags = (m->ul_MapFlags & ~GFX_C_Map_Hidden) | GFX_C_Map_Opening;
        m->f_OpenLeft = m->f_OpenTime;
    } else if (m->ul_MapFlags & GFX_C_Map_Closing) {
        m->ul_MapFlags = (m->ul_MapFlags & ~GFX_C_Map_Closing) | GFX_C_Map_Opening;
        // Mirroring the time left keeps the size continuous when the zoom reverses. With an open
        // time of 0.2 and 0.05 left to close, the map is at a quarter of its size; 0.15 left to
        // open gives 1 - 0.75, again a quarter.
        m->f_OpenLeft = m->f_OpenTime - m->f_OpenLeft;
    }
}

// The counterpart of Open: a half-finished opening is turned round at its present size, and a map
// already hidden or closing is left alone.
void Close(MapDisplayEffect* m) {
    if (m->ul_MapFlags & GFX_C_Map_Hidden) return;
    if (m->ul_MapFlags & GFX_C_Map_Opening) {
        m->ul_MapFlags = (m->ul_MapFlags & ~GFX_C_Map_Opening) | GFX_C_Map_Closing;
        m->f_OpenLeft = m->f_OpenTime - m->f_OpenLeft;
    } else if (!(m->ul_MapFlags & GFX_C_Map_Closing)) {
        m->ul_MapFlags |= GFX_C_Map_Closing;
        m->f_OpenLeft = m->f_OpenTime;
    }
}

// The camera heading on the ground; false when it has no length.
bool Heading(float* hx, float* hy) {
    float x = 0.0f, y = 0.0f;
    const WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // The first view of the current world takes precedence; the display camera serves only when
    // there is none.
    if (w && w->pst_View && w->ul_NbViews) {
        // The view looks along its matrix's J axis negated; the heading is that negated.
        const MATH_tdst_Vector j = MATH_GetRowJ(&w->pst_View[0].st_CameraMatrix);
        x = j.x;
        y = j.y;
    } else if (CurrentDisplay) {
        const MATH_tdst_Vector k = MATH_GetRowK(&CurrentDisplay->st_Camera.st_Matrix);
        x = k.x;
        y = k.y;
    }
    const float len = std::sqrt(x * x + y * y);
    // A camera looking straight up or down has no ground direction, and dividing by its length
    // would fail. The outputs stay unwritten, so callers must test the result.
    if (len == 0.0f) return false;
    *hx = x / len;
    *hy = y / len;
    return true;
}

}  // namespace

// A new map starts hidden. Both masks start equal and no region pulses, so rendering leaves the
// palette alone until one of these changes.
void* GFX_CreateMapDisplay() {
    auto* m = OBJ_New<MapDisplayEffect>();
    m->f_OpenTime = 0.2f;
    m->c_PulseRegion = -1;
    m->ul_RegionMask = 0xFFFFFFFFu;
    m->ul_WrittenMask = 0xFFFFFFFFu;
    m->f_PulseTimer = 2.0f;
    m->ul_MapFlags = GFX_C_Map_Hidden | GFX_C_Map_PairAC;
    return m;
}

void GFX_SetMapDisplayInt(void* data, int32_t index, int32_t value) {
    auto* m = static_cast<MapDisplayEffect*>(data);
    switch (index) {
        case 16100:
            if (value == 1) Open(m);
            else if (value == 0) Close(m);
            break;
        case 16101:
            if (value == 1 && (m->ul_MapFlags & GFX_C_Map_PairAC)) {
                m->ul_MapFlags &= ~GFX_C_Map_PairAC;
                // Switching the base set has to trigger a palette rewrite. Resetting the written
                // mask to all ones makes it differ from a mask that has any region on the base
                // set; with a full mask no region uses that set.
                m->ul_WrittenMask = 0xFFFFFFFFu;
            } else if (value == 0 && !(m->ul_MapFlags & GFX_C_Map_PairAC)) {
                m->ul_MapFlags |= GFX_C_Map_PairAC;
                m->ul_WrittenMask = 0xFFFFFFFFu;
            }
            break;
        case 16102:
            if (value == 1 && (m->ul_MapFlags & GFX_C_Map_Fixed)) {
                // Leaving the fixed rectangle hides the map at once, without the closing zoom; it
                // takes a 16100 request with value 1 to show it again.
                m->ul_MapFlags = (m->ul_MapFlags & ~GFX_C_Map_Fixed) | GFX_C_Map_Hidden;
            } else if (value == 0 && !(m->ul_MapFlags & GFX_C_Map_Fixed)) {
                m->ul_MapFlags |= GFX_C_Map_Fixed;
                // Starts the zoom only if the map was hidden or closing; a map already open just
                // moves to its fixed rectangle.
                Open(m);
            }
            break;
        default: break;
    }
}

// Rebuilds the region colours from the saved sets, applies the pulse on top and requests the
// upload. If the palette cannot be written it returns before touching the written mask, so the
// renderer tries again next frame while the masks differ.
void GFX_WriteMapPalette(MapDisplayEffect* m, int32_t map_texture) {
    const TextureListEntry* t = TEX_GetTexture(map_texture);
    PaletteListEntry* p = MapPalette(map_texture);
    if (!p || !(p->uw_Flags & kPaletteRequired) || (p->uw_Flags & kPaletteRefused)) return;
    m->ul_WrittenMask = m->ul_RegionMask;
    const uint32_t* base = m->aul_PaletteSets[(m->ul_MapFlags & GFX_C_Map_PairAC) ? 0 : 1];
    // Group i holds colours 8i to 8i+7 and belongs to region i-1: region 0 owns colours 8-15 and
    // region 30 owns 248-255. Group 0 belongs to no region and is not written here. A set mask bit
    // selects the third set, a clear bit the base set.
    for (uint32_t i = 1; i <= 31; ++i) {
        const uint32_t* set = (m->ul_RegionMask >> (i - 1)) & 1u ? m->aul_PaletteSets[2] : base;
        std::memcpy(p->pul_Colors + 8 * i, set, 8 * sizeof(uint32_t));
    }
    // A region outside 0-30 names no group of the 256-colour palette.
    if (m->c_PulseRegion < 0 || m->c_PulseRegion > 30) {
        m->c_PulseRegion = -1;
    } else {
        m->f_PulseTimer -= TIM_gf_FrameTime;
        if (m->f_PulseTimer < 0.0f) {
            m->f_PulseTimer = 2.0f;
            // The loop above has just restored the region's plain colours, so ending the pulse
            // here also uploads the group without any flash in it.
            m->c_PulseRegion = -1;
        } else {
            const float f = std::fabs(MATH_fFastSin(4.0f * 3.14159265f * m->f_PulseTimer));
            // The threshold climbs from 0 to 1 as the timer falls from 2, while the sine gives
            // eight humps over that span, so the stretches with k at 1 grow shorter. At 1.9 left,
            // 0.05 is below 0.95 and k is 1; at 0.2 left, 0.9 is above 0.59 and k is 0.
            const float k = 1.0f - m->f_PulseTimer / 2.0f < f ? 1.0f : 0.0f;
            uint32_t* group = p->pul_Colors + 8 * (m->c_PulseRegion + 1);
            // The group was freshly copied above, so blending starts from clean colours each frame
            // and does not accumulate.
            for (int i = 0; i < 8; ++i) group[i] = MATH_BlendColor(group[i], base[i], k);
        }
    }
    // The texture entry needs no test here, since a palette was found only through a valid entry.
    // The cast to 16 bits stops a negative index from being sign-extended.
    if (CurrentDisplay && CurrentDisplay->st_Driver.pfn_Request)
        CurrentDisplay->st_Driver.pfn_Request(kPaletteUpload, static_cast<uintptr_t>(static_cast<uint16_t>(t->w_Palette)));
}

// Draws the map for one frame and advances its zoom, blink and pulse timers. It returns true on
// every path, including those that draw nothing, so the result does not tell whether the map was
// visible.
bool GFX_RenderMapDisplay(MapDisplayEffect* m, GraphicObject* material, OBJ_tdst_GameObject* owner) {
    DisplayRecord* d = CurrentDisplay;
    if (!d || GOBJ_GetTypeNumber(material) != GOBJ_C_Type_SingleMaterial || !owner || m->l_MarkerCount < 1 ||
        !m->apst_Markers[0])
        return true;
    auto* single = reinterpret_cast<SingleMaterial*>(material);
    MaterialLayer* map = LayerAt(single, 1);
    if (!map) return true;
    // Runs once, before anything below overwrites the palette or the layer textures, and even
    // while the map is hidden. The palette's leading colours supply the three sets; they overlap
    // groups that the palette writer replaces, so they must be read from this copy afterwards.
    if (!(m->ul_MapFlags & GFX_C_Map_Saved)) {
        if (const PaletteListEntry* p = MapPalette(map->w_Texture))
            std::memcpy(m->aul_PaletteSets, p->pul_Colors, sizeof m->aul_PaletteSets);
        int32_t i = 0;
        for (MaterialLayer* l = map->pst_Next; l && i < kMaxMarkers; l = l->pst_Next) m->al_IconTextures[i++] = l->w_Texture;
        m->ul_MapFlags |= GFX_C_Map_Saved;
    }
    if (m->ul_MapFlags & GFX_C_Map_Hidden) return true;

    GFX_InitTempMesh(4, 4, 2, 0);
    MeshRecord* mesh = GFX_gpst_TempMesh;
    static const float kUV[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        mesh->dst_UV[i][0] = kUV[i][0];
        mesh->dst_UV[i][1] = kUV[i][1];
    }
    MeshTriangle* tri = mesh->dst_Element[0].dst_Triangle;
    // Two triangles share the diagonal from corner 0 to corner 2. The UVs stay tied to the corner
    // numbers, so placing the corners differently is what turns the picture.
    tri[0] = {{0, 1, 2}, {0, 1, 2}, 0};
    tri[1] = {{2, 3, 0}, {2, 3, 0}, 0};

    const GFX_tdst_Screen s = GFX_GetScreen();
    const float z = m->st_Corner0.z;
    MATH_tdst_Vector c[4];
    float mx, my;
    if (m->ul_MapFlags & GFX_C_Map_Fixed) {
        const float l = s.ox + s.sx * m->st_FixedCorner0.x, h = s.ox + s.sx * m->st_FixedCorner1.x;
        const float top = s.oy + s.sy * m->st_FixedCorner0.y, bottom = s.oy + s.sy * m->st_FixedCorner1.y;
        // Brings any quarter-turn count, negative ones included, into 0-3: -1 becomes 3. With r at
        // 1, corner 1 takes the top left and corner 0 ends up at the bottom left.
        const int r = ((m->c_FixedTurn % 4) + 4) % 4;
        c[r] = {l, top, z};
        c[(r + 1) & 3] = {h, top, z};
        c[(r + 2) & 3] = {h, bottom, z};
        c[(r + 3) & 3] = {l, bottom, z};
        mx = (l + h) / 2;
        my = (top + bottom) / 2;
    } else {
        float hx, hy;
        // Without a heading nothing is drawn, and the zoom, blink and pulse timers below stand
        // still for this frame.
        if (!Heading(&hx, &hy)) return true;
        const float x0 = s.ox + s.sx * m->st_Corner0.x, x1 = s.ox + s.sx * m->st_Corner1.x;
        const float y0 = s.oy + s.sy * m->st_Corner0.y, y1 = s.oy + s.sy * m->st_Corner1.y;
        mx = (x0 + x1) / 2;
        my = (y0 + y1) / 2;
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i) {
            const float dx = xs[i] - mx, dy = ys[i] - my;
            // Rotates the corner about the centre; the heading has unit length, so the size is
            // kept. Heading (0, 1) leaves the quad unturned, while heading (1, 0) takes the offset
            // (10, 0) to (0, -10).
            c[i] = {mx + dx * hy + dy * hx, my + dy * hy - dx * hx, z};
        }
    }
    if (m->ul_MapFlags & (GFX_C_Map_Opening | GFX_C_Map_Closing)) {
        m->f_OpenLeft -= TIM_gf_FrameTime;
        // A zero open time yields -1, which finishes the zoom on this frame instead of dividing by
        // zero.
        float e = m->f_OpenTime != 0.0f ? m->f_OpenLeft / m->f_OpenTime : -1.0f;
        if (m->ul_MapFlags & GFX_C_Map_Opening) {
            if (e < 0.0f) {
                m->ul_MapFlags &= ~GFX_C_Map_Opening;
                e = 1.0f;
            } else {
                // The fraction is time left, so opening needs its complement: 0.15 left of 0.2
                // gives a quarter of full size. Closing uses the fraction directly.
                e = 1.0f - e;
            }
        } else if (e < 0.0f) {
            // Hiding takes effect from the next frame; this one still draws, with the quad shrunk
            // to its centre.
            m->ul_MapFlags = (m->ul_MapFlags & ~GFX_C_Map_Closing) | GFX_C_Map_Hidden;
            e = 0.0f;
        }
        for (MATH_tdst_Vector& p : c) {
            p.x = mx + (p.x - mx) * e;
            p.y = my + (p.y - my) * e;
        }
    }
    for (int i = 0; i < 4; ++i) DSP_CameraScreenToWorld(&d->st_Camera, &mesh->dst_Point[i], &c[i]);

    m->f_BlinkTimer -= TIM_gf_FrameTime;
    if (m->f_BlinkTimer < 0.0f) {
        // The blink phase flips each time the timer runs out. It affects only markers with bit
        // 0x10 in their value, and only in the turning mode.
        m->f_BlinkTimer = m->f_BlinkPeriod;
        m->ul_MapFlags ^= GFX_C_Map_Blink;
    }

    // The palette is written only while the masks differ or a region pulses. Refilling the timer
    // when idle lets the next pulse run its full length.
    if (m->ul_RegionMask == m->ul_WrittenMask && m->c_PulseRegion == -1) {
        m->f_PulseTimer = 2.0f;
    } else {
        GFX_WriteMapPalette(m, map->w_Texture);
        // A successful write has just made the masks equal, so they still differ here only if the
        // palette was refused.
        const bool pair = (m->ul_MapFlags & GFX_C_Map_PairAC) && m->ul_RegionMask != m->ul_WrittenMask;
        SetColorSource(map, pair ? 7u : 4u);
    }

    const bool fixed = m->ul_MapFlags & GFX_C_Map_Fixed;
    if (fixed) {
        map->ul_Flags = (map->ul_Flags & ~0xB0000u) | 0x40000u;
        MTL_SetLayerUVScale(&map->ul_UVScaleOffsetU, Bits(1.0f));
        MTL_SetLayerUVScale(&map->ul_UVScaleOffsetV, Bits(1.0f));
    }
    // The first marker's position drives the offsets in both modes. The world size, and the zoom
    // in the turning mode, are divisors and must not be zero.
    const MATH_tdst_Vector& m0 = m->apst_Markers[0]->pst_Matrices[0].T;
    const MATH_tdst_Vector& o = m->st_WorldOrigin;
    const float wx = m->st_WorldSize.x, wy = m->st_WorldSize.y;
    const float iu = m->st_IconOffset.x, iv = m->st_IconOffset.y, zoom = m->f_Zoom;
    MaterialLayer* layer = map->pst_Next;
    if (fixed) {
        MTL_SetLayerUVOffset(&map->ul_UVScaleOffsetU, Bits(0.0f));
        MTL_SetLayerUVOffset(&map->ul_UVScaleOffsetV, Bits(0.0f));
        if (layer) {
            layer->w_Texture = static_cast<int16_t>(m->al_IconTextures[m->al_MarkerValues[0] & 15]);
            // A marker a quarter of the way across the world gets -(1 - 0.25), or -0.75, plus the
            // icon offset. The fixed mode places only this first marker; the closing loop disables
            // the other icon layers.
            MTL_SetLayerUVOffset(&layer->ul_UVScaleOffsetU, Bits(-(1.0f - (m0.x - o.x) / wx) + iu));
            MTL_SetLayerUVOffset(&layer->ul_UVScaleOffsetV, Bits(-(1.0f - (m0.y - o.y) / wy) + iv));
            layer->ul_Flags &= ~MTL_C_Layer_Disabled;
            layer = layer->pst_Next;
        }
    } else {
        // Shifts the map so that the first marker sits at the centre of the quad. With origin 0,
        // size 100, zoom 0.5 and the marker at x = 25, u is 0.75 / 0.5 - 0.5 = 1.
        const float u = (1.0f - (m0.x - o.x) / wx) / zoom - 0.5f, v = (1.0f - (m0.y - o.y) / wy) / zoom - 0.5f;
        MTL_SetLayerUVOffset(&map->ul_UVScaleOffsetU, Bits(u));
        MTL_SetLayerUVOffset(&map->ul_UVScaleOffsetV, Bits(v));
        if (layer) {
            layer->w_Texture = static_cast<int16_t>(m->al_IconTextures[m->al_MarkerValues[0] & 15]);
            // This is the formula for the other markers with the first marker's own position put
            // in: the position terms cancel and leave -0.5 plus the icon offset.
            MTL_SetLayerUVOffset(&layer->ul_UVScaleOffsetU, Bits(iu - 0.5f));
            MTL_SetLayerUVOffset(&layer->ul_UVScaleOffsetV, Bits(iv - 0.5f));
            layer->ul_Flags &= ~MTL_C_Layer_Disabled;
            layer = layer->pst_Next;
        }
        // Markers and icon layers advance together, so markers beyond the last layer are not
        // shown, and a null entry ends the list early.
        for (int32_t k = 1; k < m->l_MarkerCount && layer && m->apst_Markers[k]; ++k, layer = layer->pst_Next) {
            const int32_t value = m->al_MarkerValues[k];
            if ((m->ul_MapFlags & GFX_C_Map_Blink) || !(value & 0x10)) {
                const MATH_tdst_Vector& p = m->apst_Markers[k]->pst_Matrices[0].T;
                layer->w_Texture = static_cast<int16_t>(m->al_IconTextures[value & 15]);
                // Places the icon relative to the first marker. Continuing the example at line u =
                // 1, a marker at x = 35 gets 1 - 0.65 / 0.5 = -0.3 plus the icon offset.
                MTL_SetLayerUVOffset(&layer->ul_UVScaleOffsetU, Bits(u - (1.0f - (p.x - o.x) / wx) / zoom + iu));
                MTL_SetLayerUVOffset(&layer->ul_UVScaleOffsetV, Bits(v - (1.0f - (p.y - o.y) / wy) / zoom + iv));
                layer->ul_Flags &= ~MTL_C_Layer_Disabled;
            } else {
                // In the blink's off phase the layer is disabled but still used up, so later
                // markers keep their layers.
                layer->ul_Flags |= MTL_C_Layer_Disabled;
            }
        }
    }
    // The disabled flag persists in the material between frames, so layers left over from a longer
    // marker list must be switched off explicitly.
    for (; layer; layer = layer->pst_Next) layer->ul_Flags |= MTL_C_Layer_Disabled;

    const uint32_t draw = d->ul_CurrentDrawFlags;
    d->ul_CurrentDrawFlags = (draw & ~(0x20u | 0x100u)) | 0x800u;
    mesh->dst_Element[0].l_MaterialId = 0;
    GFX_DrawTempMesh();
    // The draw flags belong to the shared display record, so the changes made for this quad must
    // not reach later drawing.
    d->ul_CurrentDrawFlags = draw;
    return true;
}

// Puts the saved colours and icon textures back into the shared material. It needs a material
// still in use and a map that has saved its state; the effect record itself is not released here.
void GFX_FreeMapDisplay(MapDisplayEffect* m, GraphicObject* material) {
    if (GOBJ_GetTypeNumber(material) != GOBJ_C_Type_SingleMaterial || material->l_RefCount <= 0 ||
        !(m->ul_MapFlags & GFX_C_Map_Saved))
        return;
    MaterialLayer* map = LayerAt(reinterpret_cast<SingleMaterial*>(material), 1);
    if (!map) return;
    if (PaletteListEntry* p = MapPalette(map->w_Texture)) std::memcpy(p->pul_Colors, m->aul_PaletteSets, sizeof m->aul_PaletteSets);
    int32_t i = 0;
    for (MaterialLayer* l = map->pst_Next; l && i < kMaxMarkers; l = l->pst_Next)
        l->w_Texture = static_cast<int16_t>(m->al_IconTextures[i++]);
    // Clearing the saved flag too makes a second call do nothing and lets a later render save
    // afresh.
    m->ul_MapFlags = 0;
}

// Mode 0 sets the followed marker, 1 appends one and -1 removes one; other modes do nothing. The
// pointer is stored as given and read on later renders, so an object must stay valid while it is
// listed.
void GFX_SetMapMarker(EffectRecord** list, int32_t id, OBJ_tdst_GameObject* object, int32_t mode, int32_t value) {
    EffectRecord* e = GFX_SelectById(list, id);
    if (!e || e->uc_Type != 16 || !e->p_Data) return;
    auto* m = static_cast<MapDisplayEffect*>(e->p_Data);
    if (mode == 0) {
        m->apst_Markers[0] = object;
        m->al_MarkerValues[0] = value;
        if (m->l_MarkerCount < 1) m->l_MarkerCount = 1;
    } else if (mode == 1) {
        if (m->l_MarkerCount >= kMaxMarkers) return;
        // On an empty list this fills slot 0, so the appended object becomes the one the map
        // follows. Duplicates are not checked for, and a full list ignores the request.
        m->apst_Markers[m->l_MarkerCount] = object;
        m->al_MarkerValues[m->l_MarkerCount] = value;
        ++m->l_MarkerCount;
    } else if (mode == -1) {
        for (int32_t k = 0; k < m->l_MarkerCount; ++k) {
            if (m->apst_Markers[k] != object) continue;
            // The last marker fills the gap, so order is not kept: removing A from A, B, C leaves
            // C, B, and the map then follows C. Only the first match goes. The last slot is
            // cleared after the copy, which also works when the match is itself the last.
            const int32_t last = --m->l_MarkerCount;
            m->apst_Markers[k] = m->apst_Markers[last];
            m->al_MarkerValues[k] = m->al_MarkerValues[last];
            m->apst_Markers[last] = nullptr;
            m->al_MarkerValues[last] = 0;
            return;
        }
    }
}
