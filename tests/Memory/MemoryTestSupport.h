#pragma once
// Helpers of the memory tests: a stream that captures text, an allocator that
// only owns pages, and a way to take every free page of the arena.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/bytestream.h"
#include "Extern/Base/common/src/base/memory/allocator.h"

namespace memtest {

// Captures everything written through a ByteStreamWriter, lending small
// blocks so that block boundaries are crossed.
class CaptureSource : public zun::ByteBlockSource {
public:
    void* GetBlock(uint32_t, uint8_t*& cursor, uint8_t*& end) override {
        cursor = block_;
        end = block_ + sizeof block_;
        return block_;
    }
    void Flush(void*, uint8_t* end) override { text.append(reinterpret_cast<char*>(block_), end - block_); }
    void ReleaseBlock(void*) override { text.append(reinterpret_cast<char*>(block_), sizeof block_); }

    std::string text;

private:
    uint8_t block_[61];
};

struct Capture {
    CaptureSource source;
    zun::ByteStreamWriter writer{&source};
};

// An allocator that serves nothing; it only owns page runs in tests.
class PageOwner : public zun::Allocator {
public:
    void* Malloc(uint32_t) override { return nullptr; }
    void Free(void*) override {}
    void FreeAll() override {}
    void* Realloc(void*, uint32_t) override { return nullptr; }
    void DumpStatistics(uint32_t, const uint32_t*, const uint32_t*, zun::ByteStreamWriter*, const char*) override {}
    uint32_t GetMaxAllocSize() override { return 0; }
    int GetErrorCategory() override { return 0; }
};

// Takes every page the page manager can still hand out, and gives them back
// on destruction.
class ArenaHog {
public:
    ArenaHog();
    ~ArenaHog();

private:
    PageOwner owner_;
    std::vector<std::pair<void*, uint32_t>> runs_;
};

// Engine address of a pointer, for comparing dump lines.
uint32_t Addr(const void* p);

// Formats like printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs a check in a fresh process (the test binary started again for this
// test only), so that nothing created by earlier tests exists there.
#define IN_FRESH_PROCESS(body)                                                   \
    do {                                                                        \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                         \
        EXPECT_EXIT(                                                            \
            {                                                                   \
                body;                                                           \
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);              \
            },                                                                  \
            ::testing::ExitedWithCode(0), "");                                  \
    } while (0)

}  // namespace memtest
