// The script pass against plain calls, and the node walk against C++.
// - ScriptPass: AI_MainCall over a world of 2,000 scripted objects whose five
//   tracks are compiled functions; PlainCalls calls the same functions on the
//   same objects in a loop (current object set, as the pass does).
// - NodeLoop: a node-walked loop adding to a local 1,000 times; CppLoop does
//   the same arithmetic in C++.
// Prints both ratios after the runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "script/NodeAssembler.h"

namespace {

// Objects built by Build, and the item count of ScriptPass and PlainCalls: an item is an object,
// not a track call, so with five tracks one pass makes 10,000 calls.
constexpr int kObjects = 2000;
// Turns of the loop. It is written into the node program's text and tested by CppLoop, so the two
// always run the same number of turns.
constexpr int kLoop = 1000;

// Volatile, so the compiler has to keep the read and the write in Track and cannot drop the call's
// work.
volatile uint32_t g_sink = 0;

// Stands for a compiled script function. It reads the current object, so whoever calls it must
// have set AI_gpst_CurrentGameObject first.
int32_t Track() {
    g_sink = g_sink + (reinterpret_cast<uintptr_t>(AI_gpst_CurrentGameObject) & 0xFF);
    return 1000;
}

// Filled once by Build and then shared by the benchmarks, which only run against it.
struct Scene {
    WOR_tdst_World* world = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
    AI_Function* track = nullptr;
    AI_Function* loop = nullptr;
};
Scene g_scene;

// Must run before the benchmarks start, since they use g_scene unchecked. The tables and the world
// module are initialised before the first world or object is made.
void Build() {
    AI_InitTables();
    LOA_InitTables();
    TAB_InitRegistry();
    WOR_InitModule();
    Scene& s = g_scene;
    s.world = WOR_World_Create();
    WOR_InitObjectTables(s.world, kObjects, 1);
    s.track = OBJ_New<AI_Function>();
    s.track->uw_NbRefs = 1;
    s.track->pfn_NativeCode = Track;
    AI_VarSet* set = OBJ_New<AI_VarSet>();
    // All the track slots share one function, so the passes measure the dispatch and not
    // differences between tracks.
    for (AI_Function*& t : set->apst_Tracks) t = s.track;
    AI_Model* model = OBJ_New<AI_Model>();
    model->pst_VarSet = set;
    // One model serves all 2,000 instances. Its reference count is set by hand, well above that
    // number.
    model->uw_NbRefs = 60000;
    for (int i = 0; i < kObjects; ++i) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_ExtendedObject);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        AI_Instance* instance = OBJ_New<AI_Instance>();
        // The model has to be in place before the instance is reinitialised. Build writes no
        // tracks into the instance itself, yet PlainCalls reads them there.
        instance->pst_Model = model;
        o->pst_Extended->pst_Ai = instance;
        AI_ReinitInstance(instance, 0);
        OBJ_AddToWorld(s.world, o, 0);
        s.objects.push_back(o);
    }

    // Postfix node program: operands come before their operator. Local 0 counts from 0 and local 4
    // gains 3 a turn; the test sits at the bottom, so 1,000 turns add 3,000.
    const std::vector<scripttools::AsmNode> nodes = scripttools::Assemble(
        "local int 0\nconst int 0\nkw assign\n"
        "top:\nlocal int 4\nconst int 3\nkw addassign\nlocal int 0\nkw inc\n"
        "local int 0\nconst int " + std::to_string(kLoop) + "\nkw lt\nkw jt @top\n");
    s.loop = OBJ_New<AI_Function>();
    s.loop->uw_NbRefs = 1;
    s.loop->ul_NbNodes = static_cast<uint32_t>(nodes.size());
    // The assembled nodes die with this function, so they are copied to memory that outlasts it.
    // The byte copy needs AsmNode and AI_Node to have the same layout.
    s.loop->pst_Nodes = static_cast<AI_Node*>(OBJ_p_Alloc(nodes.size() * sizeof(AI_Node)));
    std::memcpy(s.loop->pst_Nodes, nodes.data(), nodes.size() * sizeof(AI_Node));
    // A throwaway model whose function list holds just the loop, there to give the resolver
    // something to resolve against. The nodes must be resolved before NodeLoop walks them.
    AI_Model one{};
    one.ppst_Functions = &s.loop;
    one.ul_NbFunctions = 1;
    AI_ResolveNodeList(s.loop->pst_Nodes, &one, 0);
}

void ScriptPass(benchmark::State& state) {
    for (auto _ : state) AI_MainCall(g_scene.world);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(ScriptPass);

void PlainCalls(benchmark::State& state) {
    for (auto _ : state) {
        for (OBJ_tdst_GameObject* o : g_scene.objects) {
            AI_gpst_CurrentGameObject = o;
            // Taken from the object's own instance, so this side also pays for the pointer chase
            // from object to tracks.
            AI_Function* const* tracks = o->pst_Extended->pst_Ai->apst_Tracks;
            for (int t = 0; t < AI_C_MaxTracks; ++t) benchmark::DoNotOptimize(tracks[t]->pfn_NativeCode());
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(PlainCalls);

void NodeLoop(benchmark::State& state) {
    AI_Instance instance{};
    for (auto _ : state) {
        // Passed by address to the interpreter, so it is pointed back at the first node for every
        // iteration.
        uintptr_t word = reinterpret_cast<uintptr_t>(g_scene.loop->pst_Nodes);
        AI_gpst_CurrentInstance = AI_gpst_TargetInstance = &instance;
        benchmark::DoNotOptimize(AI_RunFunction(g_scene.loop, &word, 0, 0));
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(NodeLoop);

void CppLoop(benchmark::State& state) {
    for (auto _ : state) {
        // Volatile forces a load and a store per step; otherwise the loop could fold into the
        // constant 3,000. The do-while mirrors the node program's test at the bottom.
        volatile int32_t i = 0, sum = 0;
        do {
            sum = sum + 3;
            i = i + 1;
        } while (i < kLoop);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(CppLoop);

// Collects each run's time per iteration to print the two ratios.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Time per iteration, keyed by benchmark name. The four benchmarks use the same default
        // unit, so the ratios need no conversion.
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Print() {
        // A name that did not run, for instance because of a filter, reads as 0 here, and the
        // check then avoids dividing by it.
        if (times_["PlainCalls"] > 0)
            std::printf("script pass / plain calls: %.2f\n", times_["ScriptPass"] / times_["PlainCalls"]);
        if (times_["CppLoop"] > 0)
            std::printf("node loop / C++ loop: %.2f\n", times_["NodeLoop"] / times_["CppLoop"]);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Build();
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Print();
    benchmark::Shutdown();
    return 0;
}
