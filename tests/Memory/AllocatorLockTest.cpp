// The allocators' recursive lock: exclusion between threads, re-entry by the
// holder, and the hand-over to a waiting thread only at the last leave.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocatorlock.h"

namespace {

using zun_mem::AllocatorLock;
using zun_mem::AllocatorLockGuard;

TEST(AllocatorLock, ThreadsIncrementingUnderItNeverLoseAnUpdate) {
    // Contended often enough that waiters go to sleep and are woken; the
    // inner guard re-enters as the allocators do when one call makes another.
    AllocatorLock lock;
    uint64_t counter = 0;  // plain on purpose: only the lock protects it
    constexpr int kThreads = 4, kRounds = 50000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                AllocatorLockGuard outer(lock);
                AllocatorLockGuard inner(lock);
                counter = counter + 1;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, uint64_t{kThreads} * kRounds);
}

TEST(AllocatorLock, AnotherThreadEntersOnlyAfterTheHoldersLastLeave) {
    AllocatorLock lock;
    std::atomic<bool> entered{false};
    lock.Enter();
    lock.Enter();
    std::thread other([&] {
        AllocatorLockGuard guard(lock);
        entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    lock.Leave();  // still held once
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    lock.Leave();
    other.join();
    EXPECT_TRUE(entered);
    // Free again for this thread too.
    lock.Enter();
    lock.Leave();
}

}  // namespace
