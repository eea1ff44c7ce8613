// Engine-like allocation churn through the main game allocator and, on the
// same pattern, through the C library's malloc and free. Prints both and the
// ratio (engine time / C library time).

#include <benchmark/benchmark.h>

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

constexpr uint32_t kSlots = 4096;

std::vector<Op> MakePattern() {
    std::mt19937 rng(1234);
    std::vector<Op> ops;
    std::vector<uint32_t> live, free_slots;
    for (uint32_t i = 0; i < kSlots; ++i) free_slots.push_back(kSlots - 1 - i);
    for (int step = 0; step < 200000; ++step) {
        bool grow = live.size() < 64 || (!free_slots.empty() && rng() % 100 < 52);
        if (grow) {
            uint32_t slot = free_slots.back();
            free_slots.pop_back();
            uint32_t size = rng() % 10 == 0 ? 1024 + rng() % (64 * 1024 - 1024) : 16 + rng() % 241;
            ops.push_back({true, rng() % 8 == 0, slot, size});
            live.push_back(slot);
        } else {
            size_t i = rng() % live.size();  // out of order
            ops.push_back({false, false, live[i], 0});
            free_slots.push_back(live[i]);
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (uint32_t slot : live) ops.push_back({false, false, slot, 0});
    return ops;
}

const std::vector<Op>& Pattern() {
    static const std::vector<Op> ops = MakePattern();
    return ops;
}

void EngineChurn(benchmark::State& state) {
    zun::Allocator* main = GetMainGameAllocator();
    zun::Allocator* pool = GetAllocatorByKind(0);
    zun::Allocator* packed = GetAllocatorByKind(1);
    std::vector<void*> slots(kSlots);
    for (auto _ : state) {
        for (const Op& op : Pattern()) {
            if (op.alloc) {
                zun::Allocator* from = op.foreign ? (op.size <= 256 ? pool : packed) : main;
                void* p = from->Malloc(op.size);
                std::memset(p, 1, 16);
                slots[op.slot] = p;
            } else {
                FreeToOwner(slots[op.slot]);
            }
        }
        benchmark::ClobberMemory();
    }
}

void CLibraryChurn(benchmark::State& state) {
    std::vector<void*> slots(kSlots);
    for (auto _ : state) {
        for (const Op& op : Pattern()) {
            if (op.alloc) {
                void* p = std::malloc(op.size);
                std::memset(p, 1, 16);
                slots[op.slot] = p;
            } else {
                std::free(slots[op.slot]);
            }
        }
        benchmark::ClobberMemory();
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(EngineChurn)->Unit(benchmark::kMillisecond);
BENCHMARK(CLibraryChurn)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double engine = reporter.times["EngineChurn"], clib = reporter.times["CLibraryChurn"];
    if (engine > 0 && clib > 0)
        std::printf("engine allocator: %.3f ms, C library: %.3f ms, ratio engine/C library: %.2f\n", engine, clib,
                    engine / clib);
    benchmark::Shutdown();
    return 0;
}
