#include "Platform/Debug/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace plat {

void DebugOutput(std::string_view text) {
    static std::mutex lock;
    static FILE* file = nullptr;
    static std::string file_path;
    std::lock_guard guard(lock);
    // Read at every call, so that a developer (or a test) can switch it on
    // while the program runs.
    const char* setting = std::getenv("QAR_DEBUG_LOG");
    if (!setting || !*setting) return;
    FILE* out = stderr;
    if (std::string_view(setting) != "-") {
        if (!file || file_path != setting) {
            if (file) std::fclose(file);
            file = std::fopen(setting, "a");
            file_path = setting;
        }
        if (!file) return;
        out = file;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

}  // namespace plat
