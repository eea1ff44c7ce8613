#pragma once
// The recursive lock of the pool and packed allocators and the page manager.
// Every allocation and free takes it, almost always uncontended and one level
// deep: the entering thread is told by a thread-local address compared with
// the owner word, and the first level takes a lock word with one atomic
// exchange. Only a contended lock waits in the system (a waiter marks the word
// so that the holder wakes one on leaving). While the process has one thread
// alone, as the C library tells, the lock word is set and cleared with plain
// stores, which do not wait for the processor's store buffer to drain: nobody
// can contend for it, and a thread started later sees the word through its
// start. Thread safe.

#include <atomic>
#include <cstdint>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define ZUN_MEM_ALONE() (__libc_single_threaded != 0)
#else
#define ZUN_MEM_ALONE() false
#endif

namespace zun_mem {

class AllocatorLock {
public:
    AllocatorLock() = default;
    AllocatorLock(const AllocatorLock&) = delete;
    AllocatorLock& operator=(const AllocatorLock&) = delete;

    void Enter() {
        const void* me = Self();
        // Only this thread ever stores its own address here, so a stale value
        // read by another thread never equals that thread's address.
        if (m_pOwner.load(std::memory_order_relaxed) == me) {
            ++m_uiDepth;
            return;
        }
        if (ZUN_MEM_ALONE()) {
            m_uiState.store(kHeld, std::memory_order_relaxed);
        } else {
            uint32_t expected = kFree;
            if (!m_uiState.compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) Wait();
        }
        m_pOwner.store(me, std::memory_order_relaxed);
        m_uiDepth = 1;
    }
    void Leave() {
        if (--m_uiDepth != 0) return;
        m_pOwner.store(nullptr, std::memory_order_relaxed);
        // Asked again, not remembered from the entry: a thread started while
        // the lock was held may be waiting for it now.
        if (ZUN_MEM_ALONE()) {
            m_uiState.store(kFree, std::memory_order_relaxed);
            return;
        }
        if (m_uiState.exchange(kFree, std::memory_order_release) == kWaited) m_uiState.notify_one();
    }

private:
    static constexpr uint32_t kFree = 0, kHeld = 1, kWaited = 2;

    void Wait() {
        // A short spin first: allocations hold the lock only briefly.
        for (int i = 0; i < 64; ++i) {
            uint32_t expected = kFree;
            if (m_uiState.load(std::memory_order_relaxed) == kFree &&
                m_uiState.compare_exchange_weak(expected, kHeld, std::memory_order_acquire))
                return;
        }
        // Marked as waited on from now on, even when this thread is the last
        // waiter: at worst one wake-up too many.
        while (m_uiState.exchange(kWaited, std::memory_order_acquire) != kFree) m_uiState.wait(kWaited);
    }

    static const void* Self() {
        static thread_local char t_cTag;
        return &t_cTag;
    }

    std::atomic<const void*> m_pOwner{nullptr};
    uint32_t m_uiDepth = 0;  // written by the owner only
    std::atomic<uint32_t> m_uiState{kFree};
};

class AllocatorLockGuard {
public:
    explicit AllocatorLockGuard(AllocatorLock& lock) : m_Lock(lock) { m_Lock.Enter(); }
    ~AllocatorLockGuard() { m_Lock.Leave(); }
    AllocatorLockGuard(const AllocatorLockGuard&) = delete;
    AllocatorLockGuard& operator=(const AllocatorLockGuard&) = delete;

private:
    AllocatorLock& m_Lock;
};

}  // namespace zun_mem
