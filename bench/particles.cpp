// Twenty generators of 500 particles (nearly the whole pool of 10,240) step
// and emit for 300 frames at 60 frames per second, against a plain loop doing
// the same ballistic update on the same number of particles.
#include <benchmark/benchmark.h>

#include <vector>

#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"

namespace {

constexpr int kSystems = 20;
constexpr uint32_t kParticles = 500;
constexpr int kFrames = 300;
constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
    std::vector<OBJ_tdst_GameObject*> owners;
    std::vector<ParticleGenerator*> generators;
    Scene() {
        MATH_InitModule();
        DSP_InitModules();
        for (int i = 0; i < kSystems; ++i) {
            ParticleGenerator* g = PART_Create();
            g->ul_NbParticles = kParticles;
            g->ul_NbSystems = 1;
            g->ul_Flags = PART_C_Active;
            // A steady state: 100 per second living five seconds fills the 500.
            g->f_EmitRate = 100.0f;
            g->af_Param[4] = 1.0f;
            g->af_Param[5] = 2.0f;
            g->af_Param[8] = g->af_Param[9] = 0.1f;
            g->af_Param[10] = g->af_Param[11] = 0.1f;
            g->af_Param[12] = g->af_Param[13] = 5.0f;
            g->af_Param[21] = -9.8f;
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
            MATH_SetIdentityMatrix(&o->pst_Matrices[0]);
            o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&g->st_Header);
            PART_CreateInstance(o->pst_Base->pst_Visual);
            owners.push_back(o);
            generators.push_back(g);
        }
    }
    ~Scene() {
        for (OBJ_tdst_GameObject* o : owners) OBJ_GameObject_Remove(o, 0);
    }
};

void BM_ParticleSystems(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            for (int i = 0; i < kSystems; ++i) {
                OBJ_tdst_GameObject* o = scene.owners[i];
                ParticleGenerator* g = scene.generators[i];
                ParticleInstance* inst = PART_GetInstance(o);
                PART_Step(o, g, inst, kFrame, false);
                PART_EmitSystems(o, g, inst, kFrame, 0, false);
            }
        }
        benchmark::DoNotOptimize(PART_GetInstance(scene.owners[0])->dst_System[0].uw_NbParticles);
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kSystems * kParticles);
}
BENCHMARK(BM_ParticleSystems)->Unit(benchmark::kMillisecond);

// The same update with nothing else: position, then gravity, per step.
void BM_PlainBallisticLoop(benchmark::State& state) {
    struct P {
        float x, y, z, vx, vy, vz, remaining;
    };
    std::vector<P> particles(kSystems * kParticles, P{0, 0, 0, 0, -1.5f, 0, 5.0f});
    const float a = -9.8f / 60.0f;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            for (P& p : particles) {
                p.remaining -= kFrame;
                p.x += p.vx / 60.0f;
                p.y += p.vy / 60.0f;
                p.z += a / 120.0f + p.vz / 60.0f;
                p.vz += a;
            }
        }
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kSystems * kParticles);
}
BENCHMARK(BM_PlainBallisticLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
