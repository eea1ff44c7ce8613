// Cob ray casts against a 20,000-triangle rolling ground with cells, and the
// same rays tested against every triangle with the ray-triangle test alone.
// Both answer the nearest hit of each ray; their times per ray give the gain
// of the cells and the early rejections.

#include <benchmark/benchmark.h>

#include <cmath>
#include <array>
#include <cstring>
#include <vector>

#include "Libraries/ENGine/Sources/COLlision/COLcob.h"
#include "Libraries/ENGine/Sources/COLlision/COLray.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"

namespace {

constexpr int kSide = 100;  // 100 x 100 quads: 20,000 triangles
constexpr float kSize = 200.0f;
constexpr int kRays = 256;

using V = MATH_tdst_Vector;

struct Scene {
    WOR_tdst_World* world = nullptr;
    OBJ_tdst_GameObject* ground = nullptr;
    COL_tdst_CobGeometry* g = nullptr;
    std::vector<V> origins;

    Scene() {
        static bool started = [] {
            MATH_InitModule();
            TAB_InitRegistry();
            return true;
        }();
        (void)started;
        world = WOR_World_Create();
        WOR_InitObjectTables(world, 64, 1);
        WOR_gpst_CurrentWorld = world;
        const uint32_t identity =
            OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;
        ground = OBJ_GameObject_Create(identity);
        MATH_SetIdentityMatrix(&ground->pst_Matrices[0]);
        const float half = kSize / 2;
        const float box[6] = {-half, -half, -3, half, half, 3};
        std::memcpy(ground->pst_BV, box, sizeof(box));
        std::memcpy(ground->pst_BV + 6, box, sizeof(box));
        ground->ul_StatusFlags |= OBJ_C_StatusFlag_Live | OBJ_C_StatusFlag_HasCobs;
        OBJ_AddToWorld(world, ground, identity);

        g = OBJ_New<COL_tdst_CobGeometry>();
        g->l_NbPoints = (kSide + 1) * (kSide + 1);
        g->l_NbFaces = 2 * kSide * kSide;
        g->l_NbElements = 1;
        g->dst_Point = OBJ_NewArray<V>(g->l_NbPoints);
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x) {
                const float px = -half + kSize * x / kSide, py = -half + kSize * y / kSide;
                g->dst_Point[y * (kSide + 1) + x] = {px, py, 2.0f * std::sin(px * 0.1f) * std::cos(py * 0.07f)};
            }
        g->dst_FaceNormal = OBJ_NewArray<V>(g->l_NbFaces);
        g->dst_Element = OBJ_NewArray<COL_tdst_CobElement>(1);
        g->dst_Element[0].uw_NbTriangles = static_cast<uint16_t>(g->l_NbFaces);
        g->dst_Element[0].dst_Triangle = OBJ_NewArray<COL_tdst_CobTriangle>(g->l_NbFaces);
        uint32_t t = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const auto a = static_cast<uint16_t>(y * (kSide + 1) + x), b = static_cast<uint16_t>(a + 1),
                           c = static_cast<uint16_t>(a + kSide + 2), d = static_cast<uint16_t>(a + kSide + 1);
                for (const auto& tri : {std::array<uint16_t, 3>{a, b, c}, std::array<uint16_t, 3>{a, c, d}}) {
                    g->dst_Element[0].dst_Triangle[t] = {{tri[0], tri[1], tri[2]}, {0xFFFF, 0xFFFF, 0xFFFF}};
                    V e1, e2, n;
                    MATH_SubVector(&e1, &g->dst_Point[tri[1]], &g->dst_Point[tri[0]]);
                    MATH_SubVector(&e2, &g->dst_Point[tri[2]], &g->dst_Point[tri[0]]);
                    MATH_CrossProduct(&n, &e1, &e2);
                    MATH_NormalizeVector(&g->dst_FaceNormal[t++], &n);
                }
            }
        auto* cob = OBJ_New<COL_tdst_Cob>();
        cob->uc_Kind = COL_C_Cob_Triangles;
        cob->p_Data = g;
        cob->uw_NbRefs = 1;
        COL_tdst_CobSet* set = COL_CreateCobSet(ground);
        set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(1);
        set->dpst_Cob[0] = cob;
        set->uc_NbCobs = 1;
        COL_PrepareCobElements(cob);
        COL_BuildCobCells(ground, 1, 1);

        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 214013u + 2531011u;
            return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f;
        };
        for (int i = 0; i < kRays; ++i) origins.push_back({(next() - 0.5f) * 180.0f, (next() - 0.5f) * 180.0f, 20.0f});
    }
    ~Scene() {
        WOR_gpst_DefaultWorld = world;
        OBJ_RemoveFromWorld(world, ground);
        OBJ_GameObject_Remove(ground, 0);
        WOR_World_Destroy(world);
        WOR_gpst_DefaultWorld = nullptr;
        WOR_gpst_CurrentWorld = nullptr;
    }
};

const V kDown = {0.0f, 0.0f, -1.0f};

void BM_RayCastCobs(benchmark::State& state) {
    Scene s;
    size_t i = 0;
    for (const V& o : s.origins) {
        if (!COL_RayCastCobs(s.world, nullptr, &o, &kDown, 40.0f, 0x1000, 0, 0, nullptr, 0, 0, 0, 0)) {
            state.SkipWithError("a ray missed the ground");
            return;
        }
    }
    for (auto _ : state) {
        const V& o = s.origins[i++ % s.origins.size()];
        benchmark::DoNotOptimize(
            COL_RayCastCobs(s.world, nullptr, &o, &kDown, 40.0f, 0x1000, 0, 0, nullptr, 0, 0, 0, 0));
    }
}
BENCHMARK(BM_RayCastCobs);

void BM_EveryTriangle(benchmark::State& state) {
    Scene s;
    size_t i = 0;
    const COL_tdst_CobElement& el = s.g->dst_Element[0];
    for (auto _ : state) {
        const V& o = s.origins[i++ % s.origins.size()];
        float best = 40.0f;
        for (uint32_t t = 0; t < el.uw_NbTriangles; ++t) {
            const COL_tdst_CobTriangle& tri = el.dst_Triangle[t];
            float d = 0.0f;
            V hit;
            if (INT_RayTriangle(&o, &kDown, &s.g->dst_Point[tri.auw_Point[0]], &s.g->dst_Point[tri.auw_Point[1]],
                                &s.g->dst_Point[tri.auw_Point[2]], &d, &hit, 0) &&
                d < best)
                best = d;
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_EveryTriangle);

}  // namespace

BENCHMARK_MAIN();
