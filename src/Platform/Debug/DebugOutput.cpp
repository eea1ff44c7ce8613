#include "Platform/Debug/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat {

void DebugOutput(std::string_view text) {
    static std::mutex lock;
    static FILE* out = [] {
        const char* path = std::getenv("QAR_DEBUG_LOG");
        FILE* f = (path && *path) ? std::fopen(path, "a") : nullptr;
        return f ? f : stderr;
    }();
    std::lock_guard guard(lock);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

}  // namespace plat
