// The world animation pass against a plain blend loop.
// - AnimationPass: ANI_UpdateWorld over 100 objects, each blending eight
//   channels (equal weights) of animations with a root track and 30 bone
//   tracks of rotation and position keys, on a 30-bone skeleton; 1000 frames
//   of 1/60 s an iteration.
// - PlainBlend: the same bone poses blended with glm for 1000 frames
//   (quaternion slerp and vector lerp per bone and channel, running weights).
// Prints both times and their ratio after the runs.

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
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr int kObjects = 100;
constexpr int kChannels = 8;
constexpr int kBones = 30;
constexpr int kKeys = 4;
// PlainBlend turns this key length into a span of 15 / 60 = 0.25 s, so its four keys repeat after
// one second.
constexpr uint16_t kFrames = 15;
constexpr int kFramesPerRun = 1000;
constexpr uint16_t kKeyType = 0x0001 | 0x0010;  // a position and a quaternion

struct Pose {
    glm::vec3 p;
    glm::quat q;
};

struct Scene {
    // A null world also means that nothing is built yet. Both benchmarks test it before their
    // timed loops, so whichever runs first calls Build, even when a filter leaves the other out.
    WOR_tdst_World* world = nullptr;
    // Plain side: per channel, per bone, its keys; per object, per bone, the result.
    std::vector<std::vector<std::vector<Pose>>> keys;
    std::vector<std::vector<Pose>> out;
};
Scene g_scene;

// Both sides take their keys from here, so they blend the same poses. The rotation is about x by
// the angle a, which grows with key and channel: channel 1, bone 10, key 3 gives 0.1 * 2 * 3 +
// 0.01 * 10 = 0.7 rad. At key 0 the channels agree, and they drift apart with later keys.
Pose KeyPose(int channel, int bone, int key) {
    const float a = 0.1f * static_cast<float>(channel + 1) * static_cast<float>(key) + 0.01f * static_cast<float>(bone);
    return {glm::vec3(0.1f * static_cast<float>(bone), 0.05f * std::sin(a), 0.0f),
            glm::normalize(glm::quat(std::cos(a / 2), std::sin(a / 2), 0.0f, 0.0f))};
}

EVE_TrackData* Animation(int channel) {
    std::vector<eventtest::Tr> tracks;
    eventtest::Tr root;
    // The root track stays at the origin but gets as many keys of the same length as the bone
    // tracks, so all tracks of an animation are equally long.
    for (int k = 0; k < kKeys; ++k) root.events.push_back(eventtest::Key(kFrames, 0x0001, {0, 0, 0}));
    tracks.push_back(root);
    for (int b = 0; b < kBones; ++b) {
        eventtest::Tr t;
        t.bone = static_cast<uint16_t>(b);
        for (int k = 0; k < kKeys; ++k) {
            const Pose p = KeyPose(channel, b, k);
            // The key stores the quaternion as x, y, z, w, while the glm constructor in KeyPose
            // takes w first. Keep the two orders apart when changing either.
            t.events.push_back(eventtest::Key(kFrames, kKeyType, {p.p.x, p.p.y, p.p.z, p.q.x, p.q.y, p.q.z, p.q.w}));
        }
        tracks.push_back(t);
    }
    return eventtest::Build(tracks);
}

// Sets up the modules, then fills g_scene for both sides: the engine objects with their
// animations, and the plain key and result arrays. It runs before the timed loop of its caller, so
// its cost is not measured.
void Build() {
    MATH_InitModule();
    AI_InitTables();
    LOA_InitTables();
    TAB_InitRegistry();
    WOR_InitModule();
    Scene& s = g_scene;
    s.world = WOR_World_Create();
    // The size is 100 * (30 + 1) + 16 = 3116, counted as one entry for a character and one for
    // each of its bones, plus a few spare. The loop below calls OBJ_AddToWorld for the characters
    // alone.
    WOR_InitObjectTables(s.world, kObjects * (kBones + 1) + 16, 1);
    // This one action kit, with its eight animations, and the bone table below are shared by all
    // 100 objects through plain pointers, so a change to either affects every character.
    ACT_tdst_ActionKit* kit = OBJ_New<ACT_tdst_ActionKit>();
    kit->uw_NbActions = 1;
    kit->dpst_Actions = OBJ_NewArray<ACT_tdst_Action*>(1);
    ACT_tdst_Action* action = kit->dpst_Actions[0] = OBJ_New<ACT_tdst_Action>();
    action->uc_NbItems = 1;
    action->dst_Items = OBJ_NewArray<ACT_tdst_ActionItem>(1);
    action->dst_Items[0].f_Frequency = 60.0f;
    action->dst_Items[0].uc_Repeats = 1;
    for (int c = 0; c < kChannels; ++c) action->dst_Items[0].apst_Animations[c] = Animation(c);
    auto* table = OBJ_New<ANI_tdst_BoneTable>();
    // Filling with 255 first leaves that value in the entries that the next loop does not set. Ids
    // 0 to 29 then map to the bone of the same index, in the order in which bones join the group.
    std::memset(table->auc_Ids, 255, sizeof table->auc_Ids);
    for (int b = 0; b < kBones; ++b) table->auc_Ids[b] = static_cast<uint8_t>(b);
    for (int o = 0; o < kObjects; ++o) {
        OBJ_tdst_GameObject* obj = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject |
                                                         OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_BlendedAnims);
        obj->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        GRP_tdst_Group* g = GRP_CreateGroup();
        for (int b = 0; b < kBones; ++b) {
            OBJ_tdst_GameObject* bone = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy |
                                                              OBJ_C_IdentityFlag_Bone);
            // The current and the initial father are set to the same character, so every bone
            // hangs directly below it and there are no chains of bones.
            OBJ_pst_GetLink(bone)->pst_Father = OBJ_pst_GetLink(bone)->pst_FatherInit = obj;
            GRP_AddObject(g, bone);
        }
        OBJ_SetRecordFlags(obj, kBones, 0);
        ANI_tdst_Data* d = OBJ_pst_GetAnimData(obj);
        d->pst_Group = g;
        d->pst_ActionKit = kit;
        d->pst_CurrentBoneTable = table;
        d->uw_Flags |= ANI_C_Flag_HandedOver;
        ACT_SetAction(obj, 0, 0, nullptr);
        // Starts at channel 1 and gives the other seven channels 1 / 8 = 0.125. Channel 0 gets no
        // call here; on the plain side the first channel likewise starts the blend and the rest
        // are mixed into it.
        for (int c = 1; c < kChannels; ++c) ANI_SetChannelWeight(ANI_Layer(d, 0), c, 1.0f / kChannels);
        OBJ_AddToWorld(s.world, obj, 0);
    }
    s.keys.resize(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        s.keys[c].resize(kBones);
        for (int b = 0; b < kBones; ++b) {
            for (int k = 0; k < kKeys; ++k) s.keys[c][b].push_back(KeyPose(c, b, k));
        }
    }
    // The result arrays get their full size here, so the timed loop writes in place and does not
    // allocate.
    s.out.assign(kObjects, std::vector<Pose>(kBones));
}

// Times of the runs in the benchmarks' unit (milliseconds): wall and CPU.
double g_pass_ms = 0, g_plain_ms = 0, g_pass_cpu = 0, g_plain_cpu = 0;

void AnimationPass(benchmark::State& state) {
    if (!g_scene.world) Build();
    for (auto _ : state) {
        for (int f = 0; f < kFramesPerRun; ++f) {
            // ANI_UpdateWorld is passed the world alone, so the time step is set through this
            // global.
            TIM_gf_FrameTime = 1.0f / 60.0f;
            ANI_UpdateWorld(g_scene.world);
        }
        benchmark::ClobberMemory();
    }
}
// A fixed count of one turns off the library's search for an iteration count. The reported
// milliseconds therefore cover all 1000 frames, and dividing by 1000 gives the time of one frame.
BENCHMARK(AnimationPass)->Unit(benchmark::kMillisecond)->Iterations(1);

void PlainBlend(benchmark::State& state) {
    if (!g_scene.world) Build();
    Scene& s = g_scene;
    float time = 0.0f;
    for (auto _ : state) {
        for (int f = 0; f < kFramesPerRun; ++f) {
            time += 1.0f / 60.0f;
            const float span = kFrames / 60.0f;
            // Finds the key and the fraction within it. At time 0.6 with a span of 0.25, t is 0.6,
            // k is 2 and u is (0.6 - 0.5) / 0.25 = 0.4. The modulo on k keeps the index valid
            // should the division ever round up to 4.
            const float t = std::fmod(time, span * kKeys);
            const int k = static_cast<int>(t / span) % kKeys;
            const float u = (t - static_cast<float>(k) * span) / span;
            for (int o = 0; o < kObjects; ++o) {
                for (int b = 0; b < kBones; ++b) {
                    Pose acc{};
                    float sum = 0.0f;
                    for (int c = 0; c < kChannels; ++c) {
                        const Pose& a = s.keys[c][b][k];
                        // The key after the last one is key 0, so the final span of the loop
                        // blends back to the start.
                        const Pose& z = s.keys[c][b][(k + 1) % kKeys];
                        const Pose p{glm::mix(a.p, z.p, u), glm::slerp(a.q, z.q, u)};
                        sum += 1.0f / kChannels;
                        // Mixing in one channel at a time needs falling weights to end in an equal
                        // share: channel 1 gets 0.125 / 0.25 = 1/2, channel 2 gets 1/3 and channel
                        // 7 gets 1/8. For positions the result is the mean of the eight; for
                        // rotations, chained slerps also depend on the channel order.
                        const float w = c == 0 ? 1.0f : (1.0f / kChannels) / sum;
                        acc = c == 0 ? p : Pose{glm::mix(acc.p, p.p, w), glm::slerp(acc.q, p.q, w)};
                    }
                    s.out[o][b] = acc;
                }
            }
        }
        // Exposes the result pointer and then treats memory as read, so the compiler cannot drop
        // the blend whose results nothing else uses.
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainBlend)->Unit(benchmark::kMillisecond)->Iterations(1);

class Ratio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // A prefix is compared because the reported name carries a suffix for the fixed
            // iteration count after the function name.
            if (r.benchmark_name().rfind("AnimationPass", 0) == 0) {
                g_pass_ms = r.GetAdjustedRealTime();
                g_pass_cpu = r.GetAdjustedCPUTime();
            }
            if (r.benchmark_name().rfind("PlainBlend", 0) == 0) {
                g_plain_ms = r.GetAdjustedRealTime();
                g_plain_cpu = r.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter keeps its times at zero. The line is then not printed,
    // which also avoids dividing by zero.
    if (g_pass_ms > 0 && g_plain_ms > 0 && g_pass_cpu > 0 && g_plain_cpu > 0) {
        std::printf("animation pass: %.0f ms (CPU %.0f ms), glm blend: %.0f ms (CPU %.0f ms), ratio %.2f (CPU %.2f)\n",
                    g_pass_ms, g_pass_cpu, g_plain_ms, g_plain_cpu, g_pass_ms / g_plain_ms, g_pass_cpu / g_plain_cpu);
    }
    benchmark::Shutdown();
    return 0;
}
