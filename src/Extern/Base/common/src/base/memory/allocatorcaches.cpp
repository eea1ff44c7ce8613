/*
 * Chooses the cache bounds on the first call and keeps them; the match is exact, so "OFF" or "00"
 * leaves the defaults.
 */
#include "Extern/Base/common/src/base/memory/allocatorcaches.h"

#include <cstdlib>
#include <cstring>

namespace zun_mem {

const CacheSettings& GetCacheSettings() {
    static const CacheSettings settings = [] {
        const char* v = std::getenv("QAR_ALLOC_CACHE");
        bool off = v && (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0);
        return off ? CacheSettings{0, 0, 0} : kDefaultCacheSettings;
    }();
    return settings;
}

}  // namespace zun_mem
