#pragma once
// Helpers of the file tests: virtual paths of temporary folders, patterned
// file contents, a file opened through the file manager and a gate that holds
// a device's request thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/filedevice.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "Platform/Kernel/Kernel.h"

namespace filestest {

constexpr uint32_t kBlock = 262144;

// The virtual path of a native path (as the engine converts it).
std::string Virtual(const std::string& native);

// Bytes whose value depends on their position, so that a byte from the
// wrong place shows.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 1);
std::string PatternText(size_t size, uint32_t seed = 1);

// Owns a file opened through the file manager.
struct OpenedFile {
    OpenedFile(const std::string& virtual_path, uint32_t flags)
        : file(FileManager::GetInstance()->OpenFile(virtual_path.c_str(), flags)) {}
    ~OpenedFile() { delete file; }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    DeviceFile* operator->() const { return file; }
    DeviceFile* file;
};

// A completion callback that holds the request thread until released, so
// that requests queued behind stay pending.
struct Gate {
    plat::Event entered{true, false};
    plat::Event open{true, false};
    static int32_t Hold(void* self, FileRequest*) {
        auto* g = static_cast<Gate*>(self);
        g->entered.Set();
        g->open.Wait();
        return 0;
    }
};

// Reads a whole file with plain platform calls.
std::vector<uint8_t> ReadNative(const std::string& native);

}  // namespace filestest
