// The multimedia timer's service thread on the real clock.
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Platform/Kernel/Kernel.h"

namespace {

void Count(uint32_t, void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }

// Killing the event the service thread is waiting for must leave it waiting
// safely for the next one (it once waited on the killed event's own time).
TEST(MmTimer, KillingTheAwaitedEventLeavesTheServiceWorking) {
    ASSERT_FALSE(plat::audio::SteppedClockOn());
    std::atomic<int> killed{0}, fired{0};
    for (int round = 0; round < 3; ++round) {
        uint32_t far = plat::audio::TimeSetEvent(60000, 1, Count, &killed);
        ASSERT_NE(far, 0u);
        plat::SleepMs(20);  // the service now sleeps until the far event
        EXPECT_TRUE(plat::audio::TimeKillEvent(far));
        EXPECT_FALSE(plat::audio::TimeKillEvent(far));
        ASSERT_NE(plat::audio::TimeSetEvent(1, 1, Count, &fired), 0u);
        for (int i = 0; i < 5000 && fired.load() == round; ++i) plat::SleepMs(1);
        EXPECT_EQ(fired.load(), round + 1);
    }
    EXPECT_EQ(killed.load(), 0);
    EXPECT_EQ(plat::audio::PendingTimerEvents(), 0u);
}

}  // namespace
