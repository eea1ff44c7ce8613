// The allocators' recursive lock: exclusion between threads, re-entry by the
// holder, and the hand-over to a waiting thread only at the last leave, also
// when the lock was taken while the process had one thread alone.

#include <gtest/gtest.h>

#include <sys/single_threaded.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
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

// Taken while the process is alone (plain stores), then a second thread is
// started inside the held lock: it must wait for the leave and be woken by it.
// Runs in a process of its own, where no thread has been started yet.
void TakeAloneThenHandOver() {
    if (!__libc_single_threaded) {
        std::fprintf(stderr, "the process was not alone\n");
        _exit(3);
    }
    static AllocatorLock lock;
    static std::atomic<bool> entered{false};
    lock.Enter();
    std::thread other([] {
        AllocatorLockGuard guard(lock);
        entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (entered) _exit(4);  // entered a held lock
    lock.Leave();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!entered) {
        if (std::chrono::steady_clock::now() > until) _exit(5);  // never woken
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    other.join();
    std::fprintf(stderr, "handed over\n");
    _exit(0);
}

TEST(AllocatorLockDeathTest, AThreadStartedInsideALockTakenAloneWaitsAndIsWoken) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, one thread
    EXPECT_EXIT(TakeAloneThenHandOver(), testing::ExitedWithCode(0), "handed over");
}

}  // namespace
