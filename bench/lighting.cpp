// Software vertex lighting of 15,000 points by three omni lights and an
// ambient colour: the engine's packed-colour path (MESH_ApplyLights, then
// MESH_FinishColors) against the same lighting computed per channel in
// floats.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTvertex.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "MeshWriter.h"

namespace {

constexpr int kPoints = 15000;

// Holds what both lighting benchmarks share. selected.dpst_Light points into this same object's
// table, so a copied Scene would still point at the old one; use it by reference through TheScene.
struct Scene {
    DisplayRecord* display = nullptr;
    MeshRecord* mesh = nullptr;
    OBJ_tdst_GameObject* object = nullptr;
    std::vector<OBJ_tdst_GameObject*> lights;
    DSP_tdst_SelectedLights selected{};

    Scene() {
        MATH_InitModule();
        DSP_InitModules();
        display = DSP_CreateDisplayData();
        CurrentDisplay = display;
        meshtools::MeshDesc d;
        for (int i = 0; i < kPoints; ++i) {
            // Spreads the points evenly over a unit sphere: equal steps in the cosine of the polar
            // angle, and a turn by the golden angle (2.399963 radians) from point to point. With
            // radius 1, each position is also its own unit normal.
            const float t = std::acos(1.0f - 2.0f * (i + 0.5f) / kPoints), p = 2.399963f * i;
            const std::array<float, 3> v = {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
            d.points.push_back(v);
            d.normals.push_back(v);
        }
        d.elements.resize(1);
        // The only triangle uses the first three points; the other 14,997 belong to no face.
        d.elements[0].triangles.push_back({{0, 1, 2}, {0, 0, 0}, 0});
        const meshtools::Bytes file = meshtools::BuildMesh(d);
        GraphicObject header{};
        uint32_t version = 0;
        // The header's length is returned, and the type's loader continues from there with the
        // buffer's end as its limit.
        const uint32_t used = GOBJ_ReadHeader(&header, file.data(), file.size(), &version);
        const uint8_t* cursor = file.data() + used;
        mesh = reinterpret_cast<MeshRecord*>(header.pst_Type->pfn_Load(&header, &cursor, file.data() + file.size(), 0, version));
        object = OBJ_GameObject_Create(0x5000);
        // All three lights lie outside the unit sphere, between 2 and about 2.45 from its centre.
        // Every point is therefore between 1 and about 3.45 from each light, inside the far radius
        // of 4.
        const MATH_tdst_Vector at[3] = {{2, 0, 0}, {0, 2, 0.5f}, {-1, -1, 2}};
        const uint32_t colours[3] = {0x00FF8040, 0x004080FF, 0x00808080};
        selected.dpst_Light = selected.apst_Table;
        for (int i = 0; i < 3; ++i) {
            OBJ_tdst_GameObject* l = OBJ_GameObject_Create(0x2010);
            auto* record = reinterpret_cast<LightRecord*>(LGT_Create(GOBJ_C_Type_Light));
            record->ul_Flags = 0x00200200;
            record->f_Near = 1.0f;
            record->f_Far = 4.0f;
            record->ul_Color = colours[i];
            l->pst_Extended->pst_Light = GOBJ_CallAddRef(&record->st_Header);
            l->pst_Matrices[0].T = at[i];
            // T is written directly, so the matrix's type bits are updated by hand to say that it
            // holds a translation.
            l->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
            lights.push_back(l);
            selected.apst_Table[selected.l_Count++] = l;
        }
        // The lighting calls are given no mesh, so the current object, its points and the draw
        // flags are set on the display beforehand.
        display->pst_CurrentGraphicObject = &mesh->st_Header;
        display->pst_CurrentPoints = mesh->dst_Point;
        display->ul_CurrentDrawFlags = 0x120;
        display->ul_DefaultDrawFlags = 0x120;
        display->ul_AmbientColor = 0x00202020;
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so the set-up is
// not measured.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_PackedLighting(benchmark::State& state) {
    Scene& s = TheScene();
    uint32_t* lit = s.display->pst_WorkBuffer->aul_Colors;
    for (auto _ : state) {
        // Zeroed each time so that no iteration starts from the colours of the last one. The fill
        // is timed too, and the work buffer must have room for kPoints entries.
        std::fill_n(lit, kPoints, 0u);
        MESH_ApplyLights(&s.selected, s.object);
        MESH_FinishColors(kPoints);
        benchmark::DoNotOptimize(lit[kPoints / 2]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PackedLighting);

void BM_FloatLighting(benchmark::State& state) {
    Scene& s = TheScene();
    std::vector<uint32_t> out(kPoints);
    struct L {
        float x, y, z, near_radius, far_radius, r, g, b;
    };
    std::vector<L> ls;
    for (OBJ_tdst_GameObject* o : s.lights) {
        const LightRecord* l = LGT_GetLight(o);
        const MATH_tdst_Vector& p = o->pst_Matrices[0].T;
        // Red is in the low byte: 0x00FF8040 gives red 64, green 128, blue 255. Positions are used
        // as they are, in the mesh's own space, with no object transform.
        ls.push_back({p.x, p.y, p.z, l->f_Near, l->f_Far, float(l->ul_Color & 0xFF), float((l->ul_Color >> 8) & 0xFF),
                      float((l->ul_Color >> 16) & 0xFF)});
    }
    // Must match the display's ambient colour, 0x00202020, for both benchmarks to compute the same
    // lighting.
    const float ar = 0x20, ag = 0x20, ab = 0x20;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            const MATH_tdst_Vector& p = s.mesh->dst_Point[i];
            const MATH_tdst_Vector& n = s.mesh->dst_PointNormal[i];
            float r = ar, g = ag, b = ab;
            for (const L& l : ls) {
                const float vx = p.x - l.x, vy = p.y - l.y, vz = p.z - l.z;
                const float d2 = vx * vx + vy * vy + vz * vz;
                // Comparing squares skips the square root for points out of range.
                if (d2 > l.far_radius * l.far_radius) continue;
                const float d = std::sqrt(d2);
                // Full strength up to the near radius, then linear down to zero at the far one:
                // with radii 1 and 4, a distance of 2.5 gives 0.5.
                const float falloff = d <= l.near_radius ? 1.0f : (l.far_radius - d) / (l.far_radius - l.near_radius);
                // The vector runs from light to point, hence the minus sign; dividing by d
                // normalises it, which needs d above zero. Points facing away are cut to 0.
                const float f = falloff * std::max(0.0f, -(n.x * vx + n.y * vy + n.z * vz) / d);
                r += l.r * f;
                g += l.g * f;
                b += l.b * f;
            }
            // Nothing subtracts light, so only the upper end is clamped. Point (1, 0, 0) is lit by
            // the first light alone, at full strength: 32 + 64, 32 + 128 and 32 + 255 give 96, 160
            // and 287, the last clamped to 255, packed as 0xFFFFA060.
            out[i] = 0xFF000000u | uint32_t(std::min(r, 255.0f)) | uint32_t(std::min(g, 255.0f)) << 8 |
                     uint32_t(std::min(b, 255.0f)) << 16;
        }
        benchmark::DoNotOptimize(out[kPoints / 2]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FloatLighting);

}  // namespace

BENCHMARK_MAIN();
