// The fixed clock of headless runs: time moves only when the main thread
// advances it, and a follower thread does its timed work inside each
// advance, never beside the main thread's.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Kernel/FixedClock.h"
#include "Platform/Kernel/Kernel.h"

namespace {

struct ClockOn {
    explicit ClockOn(void (*on_advance)(uint32_t) = nullptr) { plat::StartFixedClock(on_advance); }
    ~ClockOn() { plat::StopFixedClock(); }
};

std::vector<std::pair<uint32_t, uint64_t>> g_advances;
void Record(uint32_t frames) { g_advances.emplace_back(frames, plat::FixedClockFrames()); }

TEST(FixedClock, MovesOnlyWhenAdvancedInFramesOfTheSound) {
    plat::AdvanceFixedClock(735);  // off: nothing
    EXPECT_FALSE(plat::FixedClockOn());
    g_advances.clear();
    ClockOn on(Record);
    EXPECT_TRUE(plat::FixedClockOn());
    EXPECT_EQ(plat::FixedClockFrames(), 0u);
    for (int i = 0; i < 60; ++i) plat::AdvanceFixedClock(735);
    EXPECT_EQ(plat::FixedClockFrames(), 44100u);
    EXPECT_EQ(plat::FixedClockTicks(), plat::PerformanceFrequency());
    // The listener hears each step before the time moves by it.
    ASSERT_EQ(g_advances.size(), 60u);
    EXPECT_EQ(g_advances[0], (std::pair<uint32_t, uint64_t>{735, 0}));
    EXPECT_EQ(g_advances[59], (std::pair<uint32_t, uint64_t>{735, 59u * 735}));
    // A new start is time 0 again.
    plat::StartFixedClock(nullptr);
    EXPECT_EQ(plat::FixedClockFrames(), 0u);
}

// A follower made on the main thread has its first turn with the next
// advance, and every advance returns only after the follower has worked at
// the new time: what it saw is known the moment the advance returns.
TEST(FixedClock, AFollowerWorksInsideEachAdvanceAndLeavesInItsTurn) {
    ClockOn on;
    constexpr int kTurns = 200;
    std::atomic<int> turns{0};
    std::atomic<uint64_t> seen{~0ull};
    auto follower = std::make_unique<plat::FixedClockFollower>();
    ASSERT_TRUE(follower->Active());
    std::thread worker([&] {
        while (follower->Idle()) {
            seen = plat::FixedClockFrames();
            if (++turns == kTurns) break;
        }
        follower.reset();  // leaves during its last turn
    });
    for (int i = 1; i <= kTurns; ++i) {
        plat::AdvanceFixedClock(441);
        ASSERT_EQ(turns.load(), i);
        ASSERT_EQ(seen.load(), uint64_t{441} * i);
    }
    worker.join();
    // Nobody follows now: an advance does not wait.
    plat::AdvanceFixedClock(441);
    EXPECT_EQ(plat::FixedClockFrames(), uint64_t{441} * (kTurns + 1));
}

TEST(FixedClock, AFollowerPacesItselfWhenTheClockIsOffOrStops) {
    {
        plat::FixedClockFollower off;
        EXPECT_FALSE(off.Active());
        EXPECT_FALSE(off.Idle());
    }
    ClockOn on;
    auto follower = std::make_unique<plat::FixedClockFollower>();
    std::atomic<bool> released{false};
    std::thread worker([&] {
        while (follower->Idle()) {
        }
        released = true;
    });
    plat::AdvanceFixedClock(1);
    plat::StopFixedClock();  // the waiting follower is let go
    worker.join();
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(follower->Idle());
}

}  // namespace
