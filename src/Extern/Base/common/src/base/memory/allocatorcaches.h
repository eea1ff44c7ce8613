#pragma once
// Bounds of the freed space the allocators keep for reuse instead of handing
// it back at once: freed small blocks per pool size class, emptied page groups
// of the packed allocator (a byte budget), and emptied metapages of the page
// manager. Which free space serves a request is the allocators' own affair;
// their counters and dumps show kept space as free.
//
// The defaults hold for every allocator made from then on. The environment
// setting QAR_ALLOC_CACHE=0 (or "off") switches all three off, so that a run
// can be compared with the allocators giving everything back at once.

#include <cstdint>

namespace zun_mem {

struct CacheSettings {
    uint32_t uiPoolBlocksPerClass;  // at most kPoolCacheMax
    uint32_t uiPackedKeptBytes;     // emptied groups kept, in bytes of their pages
    uint32_t uiKeptMetaPages;       // emptied metapages kept
};

constexpr uint32_t kPoolCacheMax = 64;
constexpr CacheSettings kDefaultCacheSettings{32, 2u << 20, 4};

// The settings new allocators start with: the defaults, or all zero when the
// environment switches the caches off. Read once.
const CacheSettings& GetCacheSettings();

}  // namespace zun_mem
