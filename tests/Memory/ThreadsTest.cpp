// Allocation and release from two threads at once, and use-after-free
// detection of engine blocks under the sanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "MemoryTestSupport.h"

namespace {

// Puts the main allocator under load from two threads and checks that no block is lost or
// overwritten. Each block is filled with one byte value, which is compared again before the block
// is freed or after it has moved, and mismatches go into an atomic counter that the main thread
// reads after joining. One test mixes allocation, release and handing blocks over; the other moves
// blocks between two size ranges with Realloc. In sanitizer builds, further tests check that freed
// blocks are poisoned and that their live neighbours are not.
struct Block {
    uint8_t* p;
    uint32_t size;
    uint8_t fill;
};

bool Intact(const Block& b) {
    for (uint32_t i = 0; i < b.size; ++i)
        if (b.p[i] != b.fill) return false;
    return true;
}

TEST(Threads, TwoThreadsAllocateAndFreeAtOnce) {
    zun::Allocator* main = GetMainGameAllocator();
    std::mutex handoff_lock;
    std::vector<Block> handoff;  // blocks one thread made and the other frees
    std::atomic<int> damaged{0};

    // The seeds fix what each thread asks for, but not how the steps of both interleave.
    auto worker = [&](uint32_t seed) {
        std::mt19937 rng(seed);
        std::vector<Block> mine;
        for (int step = 0; step < 20000; ++step) {
            uint32_t r = rng() % 100;
            // About 55 steps in 100 allocate, 35 free and 10 hand over. An empty list leads here
            // too, which keeps the modulo by mine.size() below from dividing by zero.
            if (r < 55 || mine.empty()) {
                // One request in eight is for 1024 to 21023 bytes, the others are for 1 to 256, so
                // small and large blocks are mixed.
                uint32_t size = rng() % 8 == 0 ? 1024 + rng() % 20000 : 1 + rng() % 256;
                auto* p = static_cast<uint8_t*>(main->Malloc(size));
                if (!p) {
                    ++damaged;
                    continue;
                }
                auto fill = static_cast<uint8_t>(rng());
                std::memset(p, fill, size);
                mine.push_back({p, size, fill});
            } else if (r < 90) {
                size_t i = rng() % mine.size();
                if (!Intact(mine[i])) ++damaged;
                FreeToOwner(mine[i].p);
                // The last entry fills the gap; the order of the list does not matter.
                mine[i] = mine.back();
                mine.pop_back();
            } else {
                size_t i = rng() % mine.size();
                // Held to the end of the branch, so it covers the push, the removal and the free
                // of the oldest block.
                std::lock_guard guard(handoff_lock);
                handoff.push_back(mine[i]);
                mine[i] = mine.back();
                mine.pop_back();
                // The oldest block may come from either thread, so some are freed by the thread
                // that did not make them.
                if (handoff.size() > 8) {
                    Block b = handoff.front();
                    handoff.erase(handoff.begin());
                    if (!Intact(b)) ++damaged;
                    main->Free(b.p);
                }
            }
        }
        for (Block& b : mine) {
            if (!Intact(b)) ++damaged;
            FreeToOwner(b.p);
        }
    };
    std::thread t1(worker, 1), t2(worker, 2);
    t1.join();
    t2.join();
    // Both threads have been joined, so the list needs no lock here.
    for (Block& b : handoff) {
        if (!Intact(b)) ++damaged;
        FreeToOwner(b.p);
    }
    EXPECT_EQ(damaged.load(), 0);
}

TEST(Threads, TwoThreadsReallocAcrossPoolAndPackedAtOnce) {
    // Each thread moves its blocks back and forth between the pool and the
    // packed allocator, one starting on either side, so that both directions
    // of the move run at the same time. A lock taken in both orders deadlocks
    // here (and ThreadSanitizer names the inversion).
    struct Case {
        const char* name;
        uint32_t small, large;
    } cases[] = {
        {"pool 16 / packed 257", 16, 257},
        {"pool 100 / packed 1000", 100, 1000},
        {"pool 256 / packed 40000", 256, 40000},
    };
    zun::Allocator* main = GetMainGameAllocator();
    for (const Case& c : cases) {
        std::atomic<int> done{0}, damaged{0};
        auto worker = [&](bool start_large, uint8_t fill) {
            const uint32_t sizes[2] = {c.small, c.large};
            int which = start_large ? 1 : 0;
            std::vector<uint8_t*> blocks;
            for (int i = 0; i < 8; ++i) {
                auto* p = static_cast<uint8_t*>(main->Malloc(sizes[which]));
                std::memset(p, fill, sizes[which]);
                blocks.push_back(p);
            }
            for (int round = 0; round < 400; ++round) {
                int next = 1 - which;
                // What survives a move: the smaller of both sizes.
                uint32_t kept = c.small;
                for (uint8_t*& p : blocks) {
                    auto* q = static_cast<uint8_t*>(main->Realloc(p, sizes[next]));
                    if (!q) {
                        ++damaged;
                        continue;
                    }
                    // Compares only the bytes that both sizes share, since the rest of a grown
                    // block has no defined content.
                    for (uint32_t k = 0; k < kept; ++k)
                        if (q[k] != fill) {
                            ++damaged;
                            break;
                        }
                    // Refills the block at its new size, so that the next move starts from known
                    // bytes.
                    std::memset(q, fill, sizes[next]);
                    p = q;
                }
                which = next;
            }
            for (uint8_t* p : blocks) main->Free(p);
            // Raised after the last free, so a count of 2 means that both threads are past their
            // allocator calls.
            ++done;
        };
        std::thread a(worker, false, 0x5A), b(worker, true, 0xA5);
        // A deadlock must fail the test, not hang the suite.
        for (int i = 0; i < 6000 && done.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Reached after at most about a minute: 6000 waits of 10 ms.
        if (done.load() < 2) {
            std::fprintf(stderr, "%s: the two threads are deadlocked\n", c.name);
            // Leaves without destructors, because destroying a thread that is still joinable ends
            // in std::terminate, and joining it would hang.
            std::_Exit(1);
        }
        a.join();
        b.join();
        EXPECT_EQ(damaged.load(), 0) << c.name;
    }
}

#if defined(QAR_ASAN)
TEST(Sanitizer, UseAfterFreeOfEngineBlocksIsCaught) {
    // A second block keeps the page or group alive, so the freed block is
    // poisoned memory rather than pages without access.
    const struct {
        // offset is where the read lands in the freed block, at its start or well inside it.
        uint32_t size, offset, keeper;
    } cases[] = {{16, 0, 16}, {64, 40, 64}, {1000, 0, 1000}, {1000, 900, 1000}, {40000, 20000, 700}};
    for (auto c : cases) {
        EXPECT_DEATH(
            {
                zun::Allocator* main = GetMainGameAllocator();
                auto* p = static_cast<volatile uint8_t*>(main->Malloc(c.size));
                void* keeper = main->Malloc(c.keeper);
                FreeToOwner(const_cast<uint8_t*>(p));
                (void)p[c.offset];
                FreeToOwner(keeper);
            },
            "AddressSanitizer: use-after-poison")
            << c.size << "+" << c.offset;
    }
}

// Sizes run from 24 to 2544 bytes, across the 256-byte limit of the pool. The odd blocks are
// written in full after the even ones are freed, so poison that reached into a neighbour would be
// reported.
TEST(Sanitizer, LiveBlocksStayUsableAfterNeighboursAreFreed) {
    zun::Allocator* main = GetMainGameAllocator();
    std::vector<uint8_t*> blocks;
    for (uint32_t i = 0; i < 64; ++i) blocks.push_back(static_cast<uint8_t*>(main->Malloc(24 + 40 * i)));
    for (size_t i = 0; i < blocks.size(); i += 2) main->Free(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2) std::memset(blocks[i], 7, 24 + 40 * i);
    for (size_t i = 1; i < blocks.size(); i += 2) main->Free(blocks[i]);
}
#endif

}  // namespace
