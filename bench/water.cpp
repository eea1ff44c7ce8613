// The water surface: a 16 x 16 grid of tiles of 46 x 46 samples stepped for
// 600 frames (drops keep every tile awake; the border exchange runs each
// frame), against the same spring-and-damping update written as a plain
// scalar loop over one array of the same number of samples. After the runs
// the time ratio is printed.

#include <benchmark/benchmark.h>

#include "RateReporter.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwater.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr int kTiles = 16;
constexpr int kFrames = 600;
constexpr int kSamples = 46;

struct Surface {
    OBJ_tdst_GameObject* owner = nullptr;
    MeshRecord* mesh = nullptr;
    MDF_tdst_Modifier* water = nullptr;
    Surface() {
        MATH_InitModule();
        MDF_InitTypeTable();
        owner = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
        owner->ul_StatusFlags |= OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Visible;
        // Cells of 100 at a resolution of 300: 46 samples each way.
        mesh = MESH_Create((kTiles + 1) * (kTiles + 1), 0, 1, 0);
        for (int r = 0; r <= kTiles; ++r)
            for (int c = 0; c <= kTiles; ++c) mesh->dst_Point[r * (kTiles + 1) + c] = {c * 100.0f, r * 100.0f, 0.0f};
        water = MDF_Create(owner, MDF_C_Type_WaterRipples, nullptr);
        auto* d = static_cast<MDF_tdst_WaterRipples*>(water->p_Data);
        d->l_Resolution = 300;
        d->l_Drops = 8;
        d->f_DropStrength = -0.2f;
        d->f_Near = d->f_Far = 0.0f;
        water->pst_Type->pfn_Apply(water, &mesh->st_Header);
        TIM_gull_FrameDelta = 16667;
    }
    void Frames() {
        for (int f = 0; f < kFrames; ++f) {
            MDF_WaterRipples_BeginFrame();
            water->pst_Type->pfn_Apply(water, &mesh->st_Header);
        }
    }
};

Surface& TheSurface() {
    static Surface s;
    return s;
}

void BM_WaterTiles(benchmark::State& state) {
    Surface& s = TheSurface();
    for (auto _ : state) s.Frames();
    auto* d = static_cast<MDF_tdst_WaterRipples*>(s.water->p_Data);
    benchmark::DoNotOptimize(MDF_WaterRipples_GetTile(d, 0, 0)->pf_Height[kSamples + 1]);
}
BENCHMARK(BM_WaterTiles)->Unit(benchmark::kMillisecond);

// The same update over one array holding every tile's samples: the eight
// neighbours' springs, velocity, height and damping, no tiles, no borders.
void BM_ScalarLoop(benchmark::State& state) {
    const int n = kTiles * kSamples;
    std::vector<float> h(n * n), v(n * n), f(n * n);
    h[(n / 2) * n + n / 2] = 1.0f;
    const float k = 0.016667f * 3.5f, damping = 0.97f;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int y = 1; y < n - 1; ++y) {
                for (int x = 1; x < n - 1; ++x) {
                    const float c = h[y * n + x];
                    float sum = 0.0f;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) sum += h[(y + dy) * n + x + dx] - c;
                    f[y * n + x] = sum;
                }
            }
            for (int i = 0; i < n * n; ++i) {
                v[i] = (v[i] + k * f[i]);
                h[i] += k * v[i];
                v[i] *= damping;
            }
        }
        benchmark::DoNotOptimize(h.data());
    }
}
BENCHMARK(BM_ScalarLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double tiles = reporter.Time("BM_WaterTiles"), scalar = reporter.Time("BM_ScalarLoop");
    if (tiles > 0 && scalar > 0)
        std::printf("\nwater tiles over the scalar loop (below 1: the tiles are faster): %.2f\n", tiles / scalar);
    benchmark::Shutdown();
    return 0;
}
