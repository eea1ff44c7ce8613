// The event-track player against a plain loop.
// - WorldTracks: EVE_PlayWorldTracks over 200 objects, each with a list of
//   20 looping tracks of cubic Bezier positions and 16-bit rotations (the
//   form loaded keys take), one frame of 1/60 s a call.
// - PlainLoop: the same keys stepped and interpolated with glm in a loop
//   (Bezier point, slerp, matrix written to the object).
// Prints the ratio after the runs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "EventTracks/TrackBuilder.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr int kObjects = 200;
constexpr int kTracks = 20;
constexpr int kKeys = 8;
// Ten frames at 60 per second make a key last 1/6 s, so the plain loop's eight keys come round
// after about 1.33 s.
constexpr uint16_t kFrames = 10;
constexpr uint16_t kKeyType = 0x0003 | 0x0010 | 0x1000;

// One key as both sides read it.
struct PlainKey {
    // The control points c1 and c2 belong to the curve from this key to the next one, whose p is
    // the end point.
    glm::vec3 p, c1, c2;
    glm::quat q;
};
struct PlainTrack {
    std::vector<PlainKey> keys;
    // The key index and the time within it are kept between calls, so playback goes on from one
    // benchmark iteration to the next.
    uint32_t index = 0;
    float time = 0;
};

struct Scene {
    // Null until Build has run. Both benchmarks check it, so the first to start builds the scene
    // for the two of them.
    WOR_tdst_World* world = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
    std::vector<std::vector<PlainTrack>> plain;
};
Scene g_scene;

// Appends a value from -1 to 1 as a 16-bit integer, low byte first. For 0.5 the sum is 16383.5 +
// 0.5 = 16384, or 0x4000, stored as 00 40. A value of 1 ends as 32767 because the cast cuts off
// the fraction, so it does not overflow.
void Short(std::vector<uint8_t>& b, float f) {
    const int16_t v = static_cast<int16_t>(static_cast<int32_t>(f * 32767.0f + 0.5f));
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Build() {
    AI_InitTables();
    LOA_InitTables();
    TAB_InitRegistry();
    WOR_InitModule();
    Scene& s = g_scene;
    s.world = WOR_World_Create();
    WOR_InitObjectTables(s.world, kObjects, 1);
    for (int o = 0; o < kObjects; ++o) {
        OBJ_tdst_GameObject* obj = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject |
                                                         OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Events);
        obj->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        std::vector<eventtest::Tr> tracks;
        std::vector<PlainTrack> plain;
        for (int t = 0; t < kTracks; ++t) {
            eventtest::Tr tr;
            tr.flags = EVE_C_Track_RunningInit | EVE_C_Track_Loop;
            PlainTrack pt;
            for (int k = 0; k < kKeys; ++k) {
                // The angle moves on by 0.1 rad per object, track and key, so neighbouring tracks
                // hold different data. The positions lie on a circle of radius 5 and rise by 1
                // with each key.
                const float a = 0.1f * float(o + t + k);
                const glm::vec3 p(std::cos(a) * 5, std::sin(a) * 5, float(k)), c1 = p + glm::vec3(1, 0, 0),
                                c2 = p + glm::vec3(0, 1, 0);
                // A quaternion holds the sine and cosine of half the angle, so this is a turn by a
                // about z, with x and y at zero.
                const float h = 0.5f * a;
                const float qz = std::sin(h), qw = std::cos(h);
                eventtest::Ev e;
                e.frames = kFrames;
                e.flags = EVE_C_EventType_Keys;
                e.key = kKeyType;
                const float v[9] = {p.x, p.y, p.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z};
                // The key starts with nine floats, 36 bytes. The four shorts that follow, in the
                // order x, y, z, w, bring it to 44 bytes.
                e.bytes.resize(36);
                std::memcpy(e.bytes.data(), v, 36);
                Short(e.bytes, 0);
                Short(e.bytes, 0);
                Short(e.bytes, qz);
                Short(e.bytes, qw);
                tr.events.push_back(std::move(e));
                // The plain side reads what the 16-bit form holds.
                auto back = [](float f) {
                    return float(static_cast<int16_t>(static_cast<int32_t>(f * 32767.0f + 0.5f))) / 32767.0f;
                };
                // The glm constructor takes w first, unlike the byte order above. Reading the
                // rotation back from 16 bits turns 0.5 into 16384 / 32767, about 0.500015, so both
                // sides slerp between the same values.
                pt.keys.push_back({p, c1, c2, glm::quat(back(qw), 0, 0, back(qz))});
            }
            tracks.push_back(std::move(tr));
            plain.push_back(std::move(pt));
        }
        // The tracks are built and attached before the object enters the world.
        eventtest::Attach(obj, eventtest::Build(tracks));
        OBJ_AddToWorld(s.world, obj, 0);
        s.objects.push_back(obj);
        s.plain.push_back(std::move(plain));
    }
}

void PlainStep(float dt) {
    Scene& s = g_scene;
    const float d = kFrames / 60.0f;
    for (size_t o = 0; o < s.objects.size(); ++o) {
        MATH_tdst_Matrix* m = OBJ_GetGlobalMatrixRef(s.objects[o]);
        for (PlainTrack& t : s.plain[o]) {
            t.time += dt;
            // A loop rather than a single test, so a step longer than one key still lands on the
            // right one. A time exactly equal to d stays on the current key with x = 1, which is
            // the next key's pose.
            while (t.time > d) {
                t.time -= d;
                t.index = (t.index + 1) % kKeys;
            }
            const PlainKey& a = t.keys[t.index];
            const PlainKey& b = t.keys[(t.index + 1) % kKeys];
            const float x = t.time / d, u = 1 - x;
            // The cubic Bezier weights add up to 1. Halfway through a key, at x = 0.5, they are
            // 1/8, 3/8, 3/8 and 1/8.
            const glm::vec3 p = u * u * u * a.p + 3 * u * u * x * a.c1 + 3 * u * x * x * a.c2 + x * x * x * b.p;
            const glm::mat3 r = glm::mat3_cast(glm::slerp(a.q, b.q, x));
            // glm stores matrices by column, so r[0] is the rotated x axis and goes to I, r[1] to
            // J and r[2] to K.
            m->Ix = r[0][0], m->Iy = r[0][1], m->Iz = r[0][2];
            m->Jx = r[1][0], m->Jy = r[1][1], m->Jz = r[1][2];
            m->Kx = r[2][0], m->Ky = r[2][1], m->Kz = r[2][2];
            // All 20 tracks of an object write the same matrix, so the last one decides the final
            // pose. The writes of the earlier tracks are work to be measured.
            m->T = {p.x, p.y, p.z};
            m->ul_Type |= MATH_Ci_TypeTranslation | MATH_Ci_TypeRotation;
        }
    }
}

double g_world_ns = 0, g_plain_ns = 0;

void WorldTracks(benchmark::State& state) {
    if (!g_scene.world) Build();
    for (auto _ : state) {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        // The flag is raised just for the call that plays the tracks, and the frame time before it
        // gives the step, matching the 1/60 s passed to PlainStep.
        ENG_gb_EventTracksRunning = 1;
        EVE_PlayWorldTracks(g_scene.world);
        ENG_gb_EventTracksRunning = 0;
        benchmark::ClobberMemory();
    }
    // One iteration plays 200 * 20 = 4000 tracks, so the item rate is in tracks per second for
    // both benchmarks.
    state.SetItemsProcessed(state.iterations() * kObjects * kTracks);
}
BENCHMARK(WorldTracks)->Unit(benchmark::kMicrosecond);

void PlainLoop(benchmark::State& state) {
    if (!g_scene.world) Build();
    for (auto _ : state) {
        PlainStep(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects * kTracks);
}
BENCHMARK(PlainLoop)->Unit(benchmark::kMicrosecond);

class Ratio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // The value comes in the benchmark's own unit, which is microseconds here. Both
            // benchmarks are registered with the same unit, so the ratio is right; give them
            // different units and it no longer is.
            const double ns = r.GetAdjustedRealTime();
            if (r.benchmark_name().rfind("WorldTracks", 0) == 0) g_world_ns = ns;
            if (r.benchmark_name().rfind("PlainLoop", 0) == 0) g_plain_ns = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both times must be above zero, so running just one of the benchmarks prints no ratio.
    if (g_world_ns > 0 && g_plain_ns > 0) {
        std::printf("player / plain glm loop: %.2f\n", g_world_ns / g_plain_ns);
    }
    benchmark::Shutdown();
    return 0;
}
