// Ribbon trail (type 12): every frame a cross-section of points is laid at a
// moving frame of reference and joined to the previous one by strips. The
// sections live in a ring; the slot after the newest is always off, which
// cuts the oldest section from the ribbon.

#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

float Random01() { return static_cast<float>(MATH_rand()) / 32767.0f; }

int32_t Next(const RibbonTrailEffect* r, int32_t slot) { return slot + 1 < r->l_Ring ? slot + 1 : 0; }

// Points are stored section after section, l_Sources to a slot, so with 3 sources slot 2 starts at
// point 6. The slot is not checked here; callers must keep it within the ring.
RibbonPoint* SlotPoints(RibbonTrailEffect* r, int32_t slot) {
    return r->dst_Point + static_cast<size_t>(slot) * static_cast<size_t>(r->l_Sources);
}

// Returns x * AxisX + y * AxisY + z * AxisZ. The axes are used as set, so one longer than 1 also
// stretches the result. st_Base is left out, which lets velocities use this as well as offsets.
MATH_tdst_Vector InFrame(const RibbonTrailEffect* r, const MATH_tdst_Vector& h) {
    MATH_tdst_Vector out{};
    MATH_AddScaleVector(&out, &out, &r->st_AxisX, h.x);
    MATH_AddScaleVector(&out, &out, &r->st_AxisY, h.y);
    MATH_AddScaleVector(&out, &out, &r->st_AxisZ, h.z);
    return out;
}

// The random share is added on one side only: with a share of 0 to 1, an x of 1 and a spread of
// 0.5 land between 1 and 1.5, not around 1.
MATH_tdst_Vector Spread(const MATH_tdst_Vector& v, const MATH_tdst_Vector& spread) {
    const float rx = Random01();
    const float ry = Random01();
    const float rz = Random01();
    return {v.x + rx * spread.x, v.y + ry * spread.y, v.z + rz * spread.z};
}

// The middle between the first and last source stands for the whole section; sources in between do
// not count.
MATH_tdst_Vector EndMidpoint(RibbonTrailEffect* r, int32_t slot) {
    const RibbonPoint* p = SlotPoints(r, slot);
    const MATH_tdst_Vector& a = p[0].st_Pos;
    const MATH_tdst_Vector& b = p[r->l_Sources - 1].st_Pos;
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

// A strip whose point indices lie outside a section joins nothing.
bool StripValid(const RibbonTrailEffect* r, const RibbonStrip& s) {
    return s.uw_PointA < r->l_Sources && s.uw_PointB < r->l_Sources;
}

// Null until the arrays exist and for a selection out of range, so the setters silently drop such
// a write. GFX_SetRibbonInt stores the index unchecked; it is tested here at each use.
RibbonSource* SelectedSource(RibbonTrailEffect* r) {
    if (!r->dst_Source || r->l_SourceSel < 0 || r->l_SourceSel >= r->l_Sources) return nullptr;
    return &r->dst_Source[r->l_SourceSel];
}

RibbonStrip* SelectedStrip(RibbonTrailEffect* r) {
    if (!r->dst_Strip || r->l_StripSel < 0 || r->l_StripSel >= r->l_Strips) return nullptr;
    return &r->dst_Strip[r->l_StripSel];
}

// The UV rows used for the layout: a row count below 1 maps as one row, so
// the UV offsets stay inside the UVs counted for the draw.
int32_t LayoutRows(const RibbonTrailEffect* r) { return r->l_UVRows >= 1 ? r->l_UVRows : 1; }

}  // namespace

void* GFX_CreateRibbonTrail() { return OBJ_New<RibbonTrailEffect>(); }

// Clearing l_Ready and the pointers makes the render, the slot setter and the selections do
// nothing, and lets GFX_AllocRibbon build new arrays from the counts still stored. The effect
// record itself is not freed here.
void GFX_FreeRibbonTrail(RibbonTrailEffect* r) {
    OBJ_Free(r->dst_Strip);
    OBJ_Free(r->dst_Source);
    OBJ_Free(r->dl_Slot);
    OBJ_Free(r->dst_Point);
    r->dst_Strip = nullptr;
    r->dst_Source = nullptr;
    r->dl_Slot = nullptr;
    r->dst_Point = nullptr;
    r->l_Ready = 0;
}

// Called after each of the three count setters; the call that finds all counts above 0 makes the
// arrays, so the counts may arrive in any order.
void GFX_AllocRibbon(RibbonTrailEffect* r) {
    if (r->l_Ready || r->l_Sources <= 0 || r->l_Strips <= 0 || r->l_Ring <= 0) return;
    r->dst_Strip = OBJ_NewArray<RibbonStrip>(static_cast<size_t>(r->l_Strips));
    r->dst_Source = OBJ_NewArray<RibbonSource>(static_cast<size_t>(r->l_Sources));
    r->dl_Slot = OBJ_NewArray<int32_t>(static_cast<size_t>(r->l_Ring));
    r->dst_Point = OBJ_NewArray<RibbonPoint>(static_cast<size_t>(r->l_Ring) * static_cast<size_t>(r->l_Sources));
    r->l_Ready = 1;
    // Set together with the arrays, so a row count given before the last of the three counts is
    // overwritten.
    r->l_UVRows = 4;
}

// A non-zero value switches the current slot on, which lets GFX_EmitRibbonSection lay sections.
// Zero switches it off and moves on, so laying stops while the older sections stay and keep
// moving. Which non-zero value is given does not matter, as GFX_CountRibbon overwrites it.
void GFX_SetRibbonSlot(RibbonTrailEffect* r, int32_t value) {
    if (!r->l_Ready) return;
    r->dl_Slot[r->l_Current] = value;
    if (value == 0) r->l_Current = Next(r, r->l_Current);
}

void GFX_StepRibbon(RibbonTrailEffect* r, float dt) {
    for (int32_t slot = 0; slot < r->l_Ring; ++slot) {
        if (!r->dl_Slot[slot]) continue;
        RibbonPoint* p = SlotPoints(r, slot);
        for (int32_t j = 0; j < r->l_Sources; ++j) {
            const RibbonSource& s = r->dst_Source[j];
            MATH_tdst_Vector& v = p[j].st_Velocity;
            v.z += dt * r->f_Gravity;
            v.x += dt * s.af_Accel[0];
            v.y += dt * s.af_Accel[1];
            v.z += dt * s.af_Accel[2];
            MATH_AddScaleVector(&p[j].st_Pos, &p[j].st_Pos, &v, dt);
            // Only the height is held at the floor; the velocity is kept, so the point can go on
            // sliding in x and y.
            if (p[j].st_Pos.z < p[j].f_Floor) p[j].st_Pos.z = p[j].f_Floor;
            // Drag is taken once per call, whatever dt is: 0.1 leaves 0.9 of the velocity after
            // one step and 0.81 after two. The steps chosen in GFX_RenderRibbonTrail therefore
            // shape the motion.
            v.x *= 1.0f - r->st_Drag.x;
            v.y *= 1.0f - r->st_Drag.y;
            v.z *= 1.0f - r->st_Drag.z;
        }
    }
}

void GFX_EmitRibbonSection(RibbonTrailEffect* r) {
    if (!r->l_Ready || !r->dl_Slot[r->l_Current]) return;
    const int32_t next = Next(r, r->l_Current);
    // The on value is handed to the next slot before moving there. With l_MergeNext set the
    // current section is overwritten instead, and the slot switched on here is cleared again at
    // the end.
    r->dl_Slot[next] = r->dl_Slot[r->l_Current];
    if (!r->l_MergeNext) r->l_Current = next;

    RibbonPoint* p = SlotPoints(r, r->l_Current);
    for (int32_t j = 0; j < r->l_Sources; ++j) {
        const RibbonSource& s = r->dst_Source[j];
        const MATH_tdst_Vector h = Spread(s.st_Offset, s.st_OffsetSpread);
        const MATH_tdst_Vector at = InFrame(r, h);
        MATH_AddVector(&p[j].st_Pos, &r->st_Base, &at);
        const MATH_tdst_Vector v = Spread(s.st_Velocity, s.st_VelocitySpread);
        p[j].st_Velocity = InFrame(r, v);
        p[j].st_Normal = {0.0f, 0.0f, 1.0f};
        // Makes the top byte a multiple of 0x20, so the fade below ends at exactly 0: 0xFF becomes
        // 0xE0, which is gone after seven subtractions.
        p[j].ul_Color = s.ul_Color & 0xE0FFFFFFu;
        p[j].f_Floor = s.f_Floor;
    }

    r->l_MergeNext = 0;
    if (r->l_Current > 0 && r->dl_Slot[r->l_Current - 1]) {
        const MATH_tdst_Vector a = EndMidpoint(r, r->l_Current);
        const MATH_tdst_Vector b = EndMidpoint(r, r->l_Current - 1);
        // A section too close to the one before it is shown, but the next emission replaces it, so
        // a slow ribbon does not use up the ring.
        if (MATH_fDistance(&a, &b) < r->f_MinDist) {
            r->l_MergeNext = 1;
        } else {
            int32_t slot = r->l_Current;
            // The slots ahead of the newest hold the oldest sections, so these fade one step each
            // time the ribbon has moved far enough. A ring of nine or fewer slots comes round and
            // reaches the newest section too.
            for (int k = 0; k < 9; ++k) {
                slot = Next(r, slot);
                RibbonPoint* q = SlotPoints(r, slot);
                for (int32_t j = 0; j < r->l_Sources; ++j) {
                    if (q[j].ul_Color >= 0x20000000u) q[j].ul_Color -= 0x20000000u;
                }
            }
        }
    }
    r->dl_Slot[Next(r, r->l_Current)] = 0;
}

// Stores 2 * first point + 1 in each live slot, which stays non-zero even for point 0. With 3
// sources the live slots get 1, 7, 13, and the render turns them back into points 0, 3, 6. It must
// run after the last slot change and before the mesh is filled.
void GFX_CountRibbon(RibbonTrailEffect* r) {
    int32_t points = 0;
    int32_t joined = 0;
    int32_t prev = r->l_Ring - 1;
    for (int32_t slot = 0; slot < r->l_Ring; prev = slot++) {
        if (!r->dl_Slot[slot]) continue;
        if (r->dl_Slot[prev]) ++joined;
        r->dl_Slot[slot] = 2 * points + 1;
        points += r->l_Sources;
    }
    int32_t strips = 0;
    for (int32_t k = 0; k < r->l_Strips; ++k) strips += StripValid(r, r->dst_Strip[k]) ? 1 : 0;
    r->l_Triangles = 2 * strips * joined;
    r->l_PointCount = points;
    // Invalid strips are counted here, unlike in the triangles, because the UV layout reserves a
    // place for every strip.
    r->l_UVCount = 2 * r->l_Strips * (LayoutRows(r) + 1);
}

void GFX_SetRibbonFloat(void* data, int32_t index, uint32_t bits) {
    auto* r = static_cast<RibbonTrailEffect*>(data);
    float f;
    // The value arrives as raw bits and is reinterpreted, not converted: 0x3F800000 gives 1.0.
    std::memcpy(&f, &bits, sizeof f);
    switch (index) {
        case 12000: r->f_Gravity = f; break;
        case 12001:
            if (RibbonStrip* s = SelectedStrip(r)) s->f_VA = f;
            break;
        case 12002:
            if (RibbonStrip* s = SelectedStrip(r)) s->f_VB = f;
            break;
        case 12003:
            if (RibbonSource* s = SelectedSource(r)) s->f_Floor = f;
            break;
        case 12004: r->f_MinDist = f; break;
        default: break;
    }
}

void GFX_SetRibbonInt(void* data, int32_t index, int32_t value) {
    auto* r = static_cast<RibbonTrailEffect*>(data);
    RibbonSource* src = SelectedSource(r);
    RibbonStrip* strip = SelectedStrip(r);
    switch (index) {
        // The counts the arrays were made with stay: later changes are ignored.
        case 12100:
            if (!r->l_Ready) r->l_Sources = value;
            GFX_AllocRibbon(r);
            break;
        case 12101:
            if (!r->l_Ready) r->l_Strips = value;
            GFX_AllocRibbon(r);
            break;
        case 12102:
            if (!r->l_Ready) r->l_Ring = value;
            GFX_AllocRibbon(r);
            break;
        case 12103: GFX_SetRibbonSlot(r, value); break;
        case 12104: r->l_SourceSel = value; break;
        case 12105: r->l_StripSel = value; break;
        case 12106:
            // The cut to 16 bits turns -1 into 65535, which StripValid rejects for any source
            // count up to 65535.
            if (strip) strip->uw_PointA = static_cast<uint16_t>(value);
            break;
        case 12107:
            if (strip) strip->uw_PointB = static_cast<uint16_t>(value);
            break;
        case 12108:
            if (strip) strip->uw_Spare = static_cast<uint16_t>(value);
            break;
        case 12109:
            if (src) src->ul_Color = static_cast<uint32_t>(value);
            break;
        case 12110:
            if (src) src->ul_Spare = static_cast<uint32_t>(value);
            break;
        case 12111: r->l_UVRows = value; break;
        default: break;
    }
}

// The base and axes shape only sections laid after the call, since those in the ring hold finished
// positions. Drag acts on all live sections.
void GFX_SetRibbonVector(void* data, int32_t index, const MATH_tdst_Vector* v) {
    auto* r = static_cast<RibbonTrailEffect*>(data);
    RibbonSource* src = SelectedSource(r);
    switch (index) {
        case 12200:
            if (src) src->st_Offset = *v;
            break;
        case 12201:
            if (src) src->st_Velocity = *v;
            break;
        case 12202: r->st_Drag = *v; break;
        case 12203: r->st_AxisX = *v; break;
        case 12204: r->st_AxisY = *v; break;
        case 12205: r->st_AxisZ = *v; break;
        case 12206: r->st_Base = *v; break;
        case 12207:
            if (src) src->st_OffsetSpread = *v;
            break;
        case 12208:
            if (src) src->st_VelocitySpread = *v;
            break;
        default: break;
    }
}

// Old sections are moved before the new one is laid, so the new one is drawn exactly where it was
// placed.
bool GFX_RenderRibbonTrail(RibbonTrailEffect* r) {
    if (!r->l_Ready) return true;
    float d = TIM_gf_FrameTime;
    // Long frames are cut up: 0.05 s runs as 0.02, 0.02 and about 0.01. The remainder step runs
    // even at 0, where it still applies drag.
    while (d > 0.02f) {
        GFX_StepRibbon(r, 0.02f);
        d -= 0.02f;
    }
    GFX_StepRibbon(r, d);
    GFX_EmitRibbonSection(r);
    GFX_CountRibbon(r);
    if (!r->l_PointCount || !r->l_Triangles) return true;

    GFX_InitTempMesh(r->l_PointCount, r->l_UVCount, r->l_Triangles, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return true;
    uint32_t* colors = GFX_TempColors();
    int32_t out = 0;
    // The slot order must match GFX_CountRibbon, or the point numbers kept in dl_Slot would lead
    // to other sections.
    for (int32_t slot = 0; slot < r->l_Ring; ++slot) {
        if (!r->dl_Slot[slot]) continue;
        const RibbonPoint* p = SlotPoints(r, slot);
        for (int32_t j = 0; j < r->l_Sources; ++j, ++out) {
            m->dst_Point[out] = p[j].st_Pos;
            m->dst_PointNormal[out] = p[j].st_Normal;
            colors[out] = p[j].ul_Color;
        }
    }

    const int32_t S = r->l_Strips;
    const int32_t rows = LayoutRows(r);
    // With 4 rows u runs 1, 0.75, 0.5, 0.25, 0: one line more than rows, as a quad needs the line
    // at each end. A row count of -1 leaves the UVs unwritten.
    if (r->l_UVRows != -1) {
        for (int32_t i = 0; i <= rows; ++i) {
            const float u = 1.0f - static_cast<float>(i) / static_cast<float>(rows);
            for (int32_t k = 0; k < S; ++k) {
                float(*uv)[2] = m->dst_UV + (i * S + k) * 2;
                uv[0][0] = u;
                uv[0][1] = r->dst_Strip[k].f_VA;
                uv[1][0] = u;
                uv[1][1] = r->dst_Strip[k].f_VB;
            }
        }
    }

    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    int32_t t = 0;
    int32_t n = 0;
    int32_t prev = r->l_Ring - 1;
    for (int32_t slot = 0; slot < r->l_Ring; prev = slot++) {
        // These tests must stay the same as in GFX_CountRibbon, because the mesh was sized for
        // exactly that many triangles.
        if (r->dl_Slot[slot] && r->dl_Slot[prev]) {
            const int32_t mp = (r->dl_Slot[slot] - 1) / 2;
            const int32_t op = (r->dl_Slot[prev] - 1) / 2;
            for (int32_t k = 0; k < S; ++k, n += 2) {
                const RibbonStrip& s = r->dst_Strip[k];
                if (!StripValid(r, s)) continue;
                const auto a = static_cast<uint16_t>(mp + s.uw_PointA), b = static_cast<uint16_t>(mp + s.uw_PointB);
                const auto ob = static_cast<uint16_t>(op + s.uw_PointB), oa = static_cast<uint16_t>(op + s.uw_PointA);
                const auto un = static_cast<uint16_t>(n), un1 = static_cast<uint16_t>(n + 1);
                const auto ur = static_cast<uint16_t>(n + 2 * S), ur1 = static_cast<uint16_t>(n + 2 * S + 1);
                tri[t++] = {{a, b, ob}, {ur, ur1, un1}, 0};
                tri[t++] = {{ob, oa, a}, {un1, un, ur}, 0};
            }
        } else {
            n += 2 * S;
        }
        if (n >= 2 * S * rows) n = 0;
    }

    DisplayRecord* disp = CurrentDisplay;
    const OBJ_tdst_GameObject* owner = GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->pst_Owner : nullptr;
    // Tested only after the motion, so the ribbon goes on developing while its owner has uc_LOD 0.
    // Without an owner it is drawn.
    if (disp && (!owner || owner->uc_LOD)) {
        m->dst_Element[0].l_MaterialId = 0;
        const uint32_t saved = disp->ul_CurrentDrawFlags;
        disp->ul_CurrentDrawFlags = (saved & ~0x100u) | 0x800u;
        GFX_DrawTempMesh();
        disp->ul_CurrentDrawFlags = saved;
    }
    return true;
}
