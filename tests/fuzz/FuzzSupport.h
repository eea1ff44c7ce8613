#pragma once
// Shared by the fuzz targets: a private working folder (the readers of the
// shell take their files from the working folder) and whole-file writes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fuzzsupport {

// Where the work folders go: the shared-memory file system when the machine
// has one, else the temporary folder. Targets write a file or two per input;
// on a disk file system each rewrite of a file waits for the old blocks to be
// written back, which made those targets a few times slower.
inline std::filesystem::path WorkRoot() {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory(shm, ec)) {
        auto probe = shm / ("qar-fuzz-probe-" + std::to_string(std::random_device{}()));
        if (std::filesystem::create_directory(probe, ec)) {
            std::filesystem::remove(probe, ec);
            return shm;
        }
    }
    return std::filesystem::temp_directory_path();
}

// Makes a fresh folder under WorkRoot() and enters it; once per process,
// before the first input. The folder goes when the process exits.
inline const std::filesystem::path& EnterWorkFolder() {
    static const std::filesystem::path folder = [] {
        std::random_device rd;
        auto p = WorkRoot() / ("qar-fuzz-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(p);
        std::filesystem::current_path(p);
        return p;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    (void)cleanup;
    return folder;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Whether the bytes hold the word anywhere, aligned or not.
inline bool Mentions(const std::vector<uint8_t>& bytes, uint32_t word) {
    uint8_t pattern[4];
    std::memcpy(pattern, &word, 4);
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], pattern, 4) == 0) return true;
    }
    return false;
}

}  // namespace fuzzsupport
