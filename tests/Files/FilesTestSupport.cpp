/*
 * Converts paths, makes repeatable test bytes and reads files back without going through the file
 * manager.
 */
#include "FilesTestSupport.h"

#include "Platform/Kernel/Files.h"

namespace filestest {

std::string Virtual(const std::string& native) {
    char out[kVirtualPathRoom];
    FileManager::NativeToVirtual(native.c_str(), out, sizeof out);
    return out;
}

// Steps a 32-bit state that wraps on overflow, mixing in the index, and keeps bits 16 to 23 of it.
// Equal size and seed give equal bytes.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u + static_cast<uint32_t>(i);
        bytes[i] = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

std::string PatternText(size_t size, uint32_t seed) {
    std::vector<uint8_t> b = Pattern(size, seed);
    return std::string(b.begin(), b.end());
}

std::vector<uint8_t> ReadNative(const std::string& native) {
    std::vector<uint8_t> out;
    plat::ReadWholeFile(native, out, UINT64_MAX);
    return out;
}

}  // namespace filestest
