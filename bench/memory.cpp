// Engine-like allocation churn through the main game allocator, the C
// library's malloc and free, and mimalloc, at three sizes of the live set (1x,
// 4x and 16x). Each benchmark fills the live set (not timed), then frees a
// random live block and allocates a new one, over and over (timed after one
// untimed pass), then frees everything (not timed). Prints the cost per
// operation of each at each size, engine : C library : mimalloc, and the
// growth from 1x to 16x; then the same churn with small blocks only (up to
// 256 bytes), which the pool serves, and with large blocks only (1 to 64 KB),
// which the packed allocator serves. On a busy machine, run it with
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true: the
// figures printed are then the medians.
//
// mimalloc is loaded privately at run time: linked in, it would replace the C
// library's malloc for the whole program and the comparison would compare it
// with itself.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"

namespace {

// One step of the pattern: allocate `size` bytes into slot `slot` (through the
// main allocator, or straight from the pool or packed allocator when
// `foreign`), or free the block in `slot`.
struct Op {
    bool alloc;
    bool foreign;
    uint32_t slot;
    uint32_t size;
};

struct Pattern {
    std::vector<Op> fill, churn, drain;
    uint32_t slots;
};

constexpr uint32_t kBaseLive = 4096;
// Large blocks only: an eighth of the live set, so that 16x (about 270 MB
// live) stays well inside the engine's arena.
constexpr uint32_t kBaseLiveLarge = 512;
constexpr int kChurnPairs = 100000;
constexpr int kScales[] = {1, 4, 16};

enum class Mix { Mixed, Small, Large };

// One block in ten is large (1 to 64 KB) in the mixed churn, none in the small
// one, all in the large one.
Op NewBlock(std::mt19937& rng, uint32_t slot, Mix mix) {
    bool large = mix == Mix::Large || (mix == Mix::Mixed && rng() % 10 == 0);
    uint32_t size = large ? 1024 + rng() % (64 * 1024 - 1024) : 16 + rng() % 241;
    return {true, rng() % 8 == 0, slot, size};
}

Pattern MakePattern(int scale, Mix mix) {
    Pattern p;
    p.slots = (mix == Mix::Large ? kBaseLiveLarge : kBaseLive) * static_cast<uint32_t>(scale);
    std::mt19937 rng(1234);
    for (uint32_t slot = 0; slot < p.slots; ++slot) p.fill.push_back(NewBlock(rng, slot, mix));
    for (int i = 0; i < kChurnPairs; ++i) {
        uint32_t slot = rng() % p.slots;  // out of order
        p.churn.push_back({false, false, slot, 0});
        p.churn.push_back(NewBlock(rng, slot, mix));
    }
    for (uint32_t slot = 0; slot < p.slots; ++slot) p.drain.push_back({false, false, slot, 0});
    return p;
}

const Pattern& PatternOf(int scale, Mix mix) {
    static std::map<std::pair<int, Mix>, Pattern> patterns;
    auto it = patterns.find({scale, mix});
    if (it == patterns.end()) it = patterns.emplace(std::make_pair(scale, mix), MakePattern(scale, mix)).first;
    return it->second;
}

// An allocator under test: malloc and free, and the engine's direct routes.
struct Heap {
    void* (*alloc)(const Op&);
    void (*release)(void*);
};

zun::Allocator* g_main;
zun::Allocator* g_pool;
zun::Allocator* g_packed;

void* EngineAlloc(const Op& op) {
    zun::Allocator* from = op.foreign ? (op.size <= 256 ? g_pool : g_packed) : g_main;
    return from->Malloc(op.size);
}

void* CLibraryAlloc(const Op& op) { return std::malloc(op.size); }

void* (*g_miMalloc)(size_t);
void (*g_miFree)(void*);
void* MimallocAlloc(const Op& op) { return g_miMalloc(op.size); }

bool LoadMimalloc() {
#if defined(QAR_MIMALLOC_LIBRARY)
    void* lib = dlopen(QAR_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
#else
    void* lib = nullptr;
#endif
    if (!lib) return false;
    g_miMalloc = reinterpret_cast<void* (*)(size_t)>(dlsym(lib, "mi_malloc"));
    g_miFree = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mi_free"));
    return g_miMalloc && g_miFree;
}

void Run(const std::vector<Op>& ops, const Heap& heap, std::vector<void*>& slots) {
    for (const Op& op : ops) {
        if (op.alloc) {
            void* p = heap.alloc(op);
            std::memset(p, 1, 16);
            slots[op.slot] = p;
        } else {
            heap.release(slots[op.slot]);
        }
    }
}

void Churn(benchmark::State& state, Heap heap, int scale, Mix mix) {
    const Pattern& p = PatternOf(scale, mix);
    std::vector<void*> slots(p.slots);
    // Every churn step frees a live block and fills its slot again, so the
    // churn can run again and again on the same live set.
    Run(p.fill, heap, slots);
    // One untimed pass first: every heap is then timed in its steady state.
    // The first pass after the fill grows each heap to the churn's working
    // set, and it would weigh more on a slower heap, which runs fewer passes.
    Run(p.churn, heap, slots);
    for (auto _ : state) {
        Run(p.churn, heap, slots);
        benchmark::ClobberMemory();
    }
    Run(p.drain, heap, slots);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.churn.size()));
}

// Keeps each benchmark's time per churn operation: the median when the run
// repeats (--benchmark_repetitions), else the one measurement.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto items = r.counters.find("items_per_second");
            if (items == r.counters.end() || items->second.value <= 0) continue;
            std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median_ns_per_op[name] = 1e9 / items->second.value;
            else if (r.run_type == Run::RT_Iteration)
                ns_per_op[name] = 1e9 / items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Get(const std::string& churn, const std::string& heap, int scale) const {
        std::string name = churn + "/" + heap + "/" + std::to_string(scale) + "x";
        if (auto m = median_ns_per_op.find(name); m != median_ns_per_op.end()) return m->second;
        auto it = ns_per_op.find(name);
        return it == ns_per_op.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> ns_per_op, median_ns_per_op;
};

}  // namespace

int main(int argc, char** argv) {
    g_main = GetMainGameAllocator();
    g_pool = GetAllocatorByKind(0);
    g_packed = GetAllocatorByKind(1);
    bool mimalloc = LoadMimalloc();
    if (!mimalloc) std::printf("mimalloc not found (libmimalloc-dev): mimalloc skipped\n");

    struct Named {
        const char* name;
        Heap heap;
    };
    std::vector<Named> heaps = {{"engine", {EngineAlloc, FreeToOwner}}, {"glibc", {CLibraryAlloc, std::free}}};
    if (mimalloc) heaps.push_back({"mimalloc", {MimallocAlloc, [](void* p) { g_miFree(p); }}});
    const char* churns[] = {"churn", "churn-small", "churn-large"};
    const Mix mixes[] = {Mix::Mixed, Mix::Small, Mix::Large};
    for (int c = 0; c < 3; ++c)
        for (int scale : kScales)
            for (const Named& h : heaps) {
                std::string name = std::string(churns[c]) + "/" + h.name + "/" + std::to_string(scale) + "x";
                benchmark::RegisterBenchmark(name.c_str(), Churn, h.heap, scale, mixes[c])
                    ->Unit(benchmark::kMillisecond);
            }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    for (const char* churn : churns) {
        uint32_t base = churn == churns[2] ? kBaseLiveLarge : kBaseLive;
        std::printf("\n%s: ns per operation (engine : glibc : mimalloc, each over glibc):\n", churn);
        for (int scale : kScales) {
            double e = reporter.Get(churn, "engine", scale), g = reporter.Get(churn, "glibc", scale),
                   m = reporter.Get(churn, "mimalloc", scale);
            if (e <= 0 || g <= 0) continue;
            std::printf("%2dx (%6u live): engine %7.1f  glibc %7.1f  mimalloc %7.1f   ratio %.2f : 1 : %.2f\n",
                        scale, base * scale, e, g, m, e / g, m / g);
        }
        for (const char* heap : {"engine", "glibc", "mimalloc"}) {
            double one = reporter.Get(churn, heap, 1), sixteen = reporter.Get(churn, heap, 16);
            if (one > 0 && sixteen > 0) std::printf("growth 16x / 1x, %-8s %.2f\n", heap, sixteen / one);
        }
    }
    benchmark::Shutdown();
    return 0;
}
