// Texture converters over a 1024 x 1024 image, each beside a memcpy of the
// same output size in the same run: the ratio of the two is the figure to
// watch. Render lists: 512 objects deferred at random depths and flushed
// through the recording driver, beside std::sort of the same 512 keys.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <algorithm>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXconvert.h"
#include "fixtures/RecordingDriver.h"
#include "fixtures/TestKinds.h"

namespace {

constexpr uint32_t kSide = 1024;
constexpr uint32_t kPixels = kSide * kSide;

// Xorshift generator with a fixed non-zero seed, so every call gives the same byte sequence and
// runs can be compared. A zero state would stay zero under the shifts and xors. Only the low byte
// of each 32-bit state is kept.
std::vector<uint8_t> Noise(size_t n) {
    std::vector<uint8_t> b(n);
    uint32_t x = 2463534242u;
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<uint8_t>(x);
    }
    return b;
}

void BM_Palette8To32(benchmark::State& state) {
    const std::vector<uint8_t> src = Noise(kPixels);
    std::vector<uint32_t> colors(256);
    // An opaque grey ramp: entry 128 becomes 0xFF808080. With 256 entries every possible source
    // byte is a valid index.
    for (uint32_t i = 0; i < 256; ++i) colors[i] = 0xFF000000u | i * 0x010101u;
    std::vector<uint8_t> dst(size_t{kPixels} * 4);
    for (auto _ : state) {
        TEX_Palette8To32(dst.data(), src.data(), kPixels, colors.data(), 256);
        // The pointer escapes here and the clobber counts as a read of all memory, so the compiler
        // has to keep the writes to dst in each iteration.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Output bytes are counted, 4,194,304 per iteration, so the rate compares directly with the 4
    // MB memcpy. The cast comes first to keep the product in 64 bits.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixels * 4);
}
BENCHMARK(BM_Palette8To32);

void BM_Expand24To32Swap(benchmark::State& state) {
    // Three bytes are read for each four written; the rate below counts only the written ones.
    const std::vector<uint8_t> src = Noise(size_t{kPixels} * 3);
    std::vector<uint8_t> dst(size_t{kPixels} * 4);
    for (auto _ : state) {
        TEX_Expand24To32Swap(dst.data(), src.data(), kPixels);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixels * 4);
}
BENCHMARK(BM_Expand24To32Swap);

void BM_HalveWidth32(benchmark::State& state) {
    const std::vector<uint8_t> src = Noise(size_t{kPixels} * 4);
    // Half the width at four bytes a pixel: 512 x 1024 x 4 is 2 MB.
    std::vector<uint8_t> dst(size_t{kPixels} * 2);
    for (auto _ : state) {
        TEX_HalveWidth32(dst.data(), src.data(), kSide, kSide);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixels * 2);
}
BENCHMARK(BM_HalveWidth32);

// memcpy of the output sizes above: 4 MB (palette and 24-bit expansion) and
// 2 MB (halving).
void BM_MemcpyOutput(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> src = Noise(n);
    std::vector<uint8_t> dst(n);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_MemcpyOutput)->Arg(kPixels * 4)->Arg(kPixels * 2);

constexpr int kDeferred = 512;

// Joins two noise bytes, low byte first, into 0 to 65535 and scales that to depths from 1 to just
// under 1025. Bytes 0x40 and 0x01 make 320, and 320 / 64 + 1 is 6. The added 1 keeps depths off
// zero, which the reciprocal in BM_SortDepthKeys needs.
std::vector<float> Depths() {
    const std::vector<uint8_t> noise = Noise(kDeferred * 2);
    std::vector<float> depths(kDeferred);
    for (int i = 0; i < kDeferred; ++i) depths[i] = 1.0f + static_cast<float>(noise[2 * i] | noise[2 * i + 1] << 8) / 64.0f;
    return depths;
}

// The library may call this function several times with different iteration counts, so display and
// object are built and removed within each call, outside the timed loop.
void BM_RenderListInsertAndFlush(benchmark::State& state) {
    DSP_InitModules();
    DisplayRecord* display = DSP_CreateDisplayData();
    testsupport::RecordingDriver::Install(display);
    CurrentDisplay = display;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(TestKind_Create(GOBJ_C_Type_Geometry));
    const std::vector<float> depths = Depths();
    RLIST_Reset();
    for (auto _ : state) {
        for (float depth : depths) {
            // Cleared before each add, so all 512 adds start with the flag off whatever the
            // previous one left in it.
            display->ul_DisplayFlags &= ~DSP_C_DisplayFlag_Deferred;
            RLIST_AddObjectWithDepth(display, o, depth);
        }
        RLIST_FlushAll();
        // Both logs are emptied in every iteration, or they could grow with the iteration count.
        // The clearing is part of the measured time.
        testsupport::RecordingDriver::Clear();
        TestKind_DrawnObjects().clear();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDeferred);
    OBJ_GameObject_Remove(o, 0);
    DSP_DestroyDisplayData(display);
}
BENCHMARK(BM_RenderListInsertAndFlush);

void BM_SortDepthKeys(benchmark::State& state) {
    std::vector<float> keys = Depths();
    // Ascending reciprocals put the farthest first: depths 2 and 4 become 0.5 and 0.25, so 4 sorts
    // ahead of 2.
    for (float& k : keys) k = 1.0f / k;
    std::vector<float> work(keys.size());
    for (auto _ : state) {
        // Restores the unsorted order; otherwise every iteration after the first would sort sorted
        // data. The sizes match, so the timed copy allocates nothing.
        work = keys;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDeferred);
}
BENCHMARK(BM_SortDepthKeys);

}  // namespace

BENCHMARK_MAIN();
