// Commits and releases of runs in the engine's arena: released runs are kept
// committed and reused for any commit that fits, within the keep budget;
// zero-filled commits read as zeros whichever way the range came back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "Platform/Kernel/VirtualMemory.h"

namespace {

// A small arena keeps the filling test quick; set before anything reserves it.
const bool g_arenaSet = plat::VmSetArenaSize(uint64_t{128} << 20);

constexpr uint64_t kK = 1024;

bool AllZero(const void* p, uint64_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::all_of(b, b + n, [](uint8_t v) { return v == 0; });
}

bool Inside(const void* p, const void* run, uint64_t size) {
    auto* a = static_cast<const uint8_t*>(p);
    auto* r = static_cast<const uint8_t*>(run);
    return a >= r && a < r + size;
}

// Starts from no kept range, and puts the default budget back afterwards.
class VirtualMemory : public ::testing::Test {
protected:
    void SetUp() override {
        (void)g_arenaSet;
        ASSERT_TRUE(plat::VmReserveArena());
        saved_ = plat::VmKeepBudget();
        plat::VmSetKeepBudget(0);
        ASSERT_EQ(plat::VmCommittedFreeBytes(), 0u);
    }
    void TearDown() override { plat::VmSetKeepBudget(saved_); }

private:
    uint64_t saved_ = 0;
};

TEST(VirtualMemoryDefaults, KeepBudgetIsAnEighthOfASmallArena) {
    // The tests below put back the budget they change.
    ASSERT_TRUE(plat::VmReserveArena());
    ASSERT_EQ(plat::VmArenaSize(), uint64_t{128} << 20);
    EXPECT_EQ(plat::VmKeepBudget(), uint64_t{16} << 20);
}

TEST_F(VirtualMemory, AReleasedRunServesSmallerCommitsAndZeroFillsThem) {
    plat::VmSetKeepBudget(uint64_t{16} << 20);
    auto* run = static_cast<uint8_t*>(plat::VmAlloc(512 * kK, plat::VmFill::Any));
    ASSERT_NE(run, nullptr);
    std::memset(run, 0xAB, 512 * kK);
    ASSERT_TRUE(plat::VmFree(run));
    EXPECT_EQ(plat::VmCommittedFreeBytes(), 512 * kK);

    struct Case {
        uint64_t bytes;
        plat::VmFill fill;
    } cases[] = {{64 * kK, plat::VmFill::Zero}, {100 * kK, plat::VmFill::Zero}, {128 * kK, plat::VmFill::Any}};
    std::vector<void*> taken;
    uint64_t kept = 512 * kK;
    for (const Case& c : cases) {
        void* p = plat::VmAlloc(c.bytes, c.fill);
        ASSERT_NE(p, nullptr) << c.bytes;
        EXPECT_TRUE(Inside(p, run, 512 * kK)) << c.bytes;
        uint64_t rounded = (c.bytes + plat::kVmGranularity - 1) / plat::kVmGranularity * plat::kVmGranularity;
        if (c.fill == plat::VmFill::Zero) {
            EXPECT_TRUE(AllZero(p, rounded)) << c.bytes;
        }
        kept -= rounded;
        EXPECT_EQ(plat::VmCommittedFreeBytes(), kept) << c.bytes;
        taken.push_back(p);
    }
    for (void* p : taken) EXPECT_TRUE(plat::VmFree(p));
    // Given back as pieces, kept as one range again: the whole run fits.
    void* again = plat::VmAlloc(512 * kK, plat::VmFill::Zero);
    EXPECT_EQ(again, run);
    EXPECT_TRUE(AllZero(again, 512 * kK));
    plat::VmFree(again);
}

TEST_F(VirtualMemory, ARunReleasedBeyondTheBudgetReadsZeroWhenCommittedAgain) {
    // With no budget every release goes back to the system at once, so even a
    // commit that accepts any contents gets zeros.
    std::vector<void*> runs;
    for (uint64_t size : {64 * kK, 192 * kK, 64 * kK, 320 * kK}) {
        void* p = plat::VmAlloc(size, plat::VmFill::Any);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5C, size);
        runs.push_back(p);
    }
    for (void* p : runs) ASSERT_TRUE(plat::VmFree(p));
    EXPECT_EQ(plat::VmCommittedFreeBytes(), 0u);
    for (uint64_t size : {320 * kK, 64 * kK, 192 * kK, 64 * kK}) {
        void* p = plat::VmAlloc(size, plat::VmFill::Any);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(AllZero(p, size)) << size;
        runs.push_back(p);
    }
    for (size_t i = 4; i < runs.size(); ++i) plat::VmFree(runs[i]);
}

TEST_F(VirtualMemory, RunsGivenBackWholeOrInPartsReadZeroAndNeighboursKeepTheirBytes) {
    // Large runs go back to the system partly as whole large-page spans and
    // partly as pieces; a small run beside them stays live throughout.
    constexpr uint64_t kM = 1024 * kK;
    for (uint64_t size : {6 * kM, 2 * kM + 64 * kK, 4 * kM, 192 * kK}) {
        plat::VmSetKeepBudget(64 * kM);
        auto* live = static_cast<uint8_t*>(plat::VmAlloc(64 * kK, plat::VmFill::Any));
        auto* run = static_cast<uint8_t*>(plat::VmAlloc(size, plat::VmFill::Any));
        ASSERT_NE(live, nullptr);
        ASSERT_NE(run, nullptr);
        std::memset(live, 0x3E, 64 * kK);
        std::memset(run, 0x5C, size);
        ASSERT_TRUE(plat::VmFree(run));
        plat::VmSetKeepBudget(0);
        ASSERT_EQ(plat::VmCommittedFreeBytes(), 0u) << size;

        // Committed again, in pieces and whole: writable, and zero.
        auto* piece = static_cast<uint8_t*>(plat::VmAlloc(64 * kK, plat::VmFill::Any));
        auto* again = static_cast<uint8_t*>(plat::VmAlloc(size, plat::VmFill::Any));
        ASSERT_NE(piece, nullptr);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(AllZero(piece, 64 * kK)) << size;
        EXPECT_TRUE(AllZero(again, size)) << size;
        std::memset(again, 0x11, size);
        std::memset(piece, 0x22, 64 * kK);
        EXPECT_TRUE(std::all_of(live, live + 64 * kK, [](uint8_t v) { return v == 0x3E; })) << size;
        for (void* p : {static_cast<void*>(live), static_cast<void*>(piece), static_cast<void*>(again)})
            EXPECT_TRUE(plat::VmFree(p));
    }
}

TEST_F(VirtualMemory, KeptBytesNeverExceedTheBudgetAfterAReleaseBurst) {
    for (uint64_t budget : {uint64_t{0}, 256 * kK, 1024 * kK, 4096 * kK}) {
        plat::VmSetKeepBudget(budget);
        std::mt19937 rng(static_cast<unsigned>(budget / kK) + 1);
        std::vector<void*> runs;
        for (int i = 0; i < 48; ++i) {
            void* p = plat::VmAlloc((1 + rng() % 6) * 64 * kK, plat::VmFill::Any);
            ASSERT_NE(p, nullptr);
            runs.push_back(p);
        }
        std::shuffle(runs.begin(), runs.end(), rng);
        uint64_t most = 0;
        for (void* p : runs) {
            ASSERT_TRUE(plat::VmFree(p));
            most = std::max(most, plat::VmCommittedFreeBytes());
        }
        EXPECT_LE(most, budget);
        if (budget) {
            EXPECT_GT(most, 0u) << "nothing was kept under a budget of " << budget;
        }
        // Lowering the budget gives memory back at once.
        plat::VmSetKeepBudget(0);
        EXPECT_EQ(plat::VmCommittedFreeBytes(), 0u);
    }
}

TEST_F(VirtualMemory, AFullArenaStillFailsWithNull) {
    constexpr uint64_t kG = plat::kVmGranularity;
    plat::VmSetKeepBudget(plat::VmArenaSize());
    std::vector<std::pair<void*, uint64_t>> runs;
    for (uint64_t size = plat::VmArenaSize(); size >= kG; size /= 2)
        while (void* p = plat::VmAlloc(size, plat::VmFill::Any)) runs.emplace_back(p, size);
    EXPECT_EQ(plat::VmAlloc(kG, plat::VmFill::Any), nullptr);
    EXPECT_EQ(plat::VmAlloc(plat::VmArenaSize() + 1), nullptr);

    // A released run is kept and cut into single granules, one after another.
    auto big = std::find_if(runs.begin(), runs.end(), [&](auto& r) { return r.second >= 2 * kG; });
    ASSERT_NE(big, runs.end());
    auto [start, size] = *big;
    runs.erase(big);
    ASSERT_TRUE(plat::VmFree(start));
    std::vector<void*> granules;
    for (uint64_t i = 0; i < size / kG; ++i) {
        void* p = plat::VmAlloc(kG, plat::VmFill::Any);
        EXPECT_EQ(p, static_cast<uint8_t*>(start) + i * kG) << i;
        if (p) runs.emplace_back(p, kG);
    }
    EXPECT_EQ(plat::VmAlloc(kG, plat::VmFill::Any), nullptr);

    // Two neighbours released are kept as one range: what fits in both is
    // served there, anything larger is refused as before.
    for (void* p : {static_cast<void*>(start), static_cast<void*>(static_cast<uint8_t*>(start) + kG)}) {
        ASSERT_TRUE(plat::VmFree(p));
        runs.erase(std::find(runs.begin(), runs.end(), std::pair<void*, uint64_t>{p, kG}));
    }
    EXPECT_EQ(plat::VmAlloc(3 * kG, plat::VmFill::Zero), nullptr);
    void* both = plat::VmAlloc(2 * kG, plat::VmFill::Zero);
    EXPECT_EQ(both, start);
    if (both) {
        EXPECT_TRUE(AllZero(both, 2 * kG));
        runs.emplace_back(both, 2 * kG);
    }
    EXPECT_EQ(plat::VmAlloc(kG, plat::VmFill::Any), nullptr);
    for (auto& [p, n] : runs) EXPECT_TRUE(plat::VmFree(p));
}

TEST_F(VirtualMemory, OnlyWholeRunsAreReleased) {
    auto* run = static_cast<uint8_t*>(plat::VmAlloc(128 * kK));
    ASSERT_NE(run, nullptr);
    int outside = 0;
    EXPECT_FALSE(plat::VmFree(run + 64 * kK));
    EXPECT_FALSE(plat::VmFree(&outside));
    EXPECT_FALSE(plat::VmFree(nullptr));
    EXPECT_TRUE(plat::VmFree(run));
    EXPECT_FALSE(plat::VmFree(run));
}

}  // namespace
