// Profile files: the validity check, then the loader with every chunk owner.
// The chunks' checksums are set right before the load, so that mutations get
// past them to the chunk readers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCprofiles.h"

namespace {

uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Walks the chunks as the loader does and writes each body's CRC-32 into its
// header; a body cut by the file's end keeps its checksum.
void FixChecksums(std::vector<uint8_t>& file) {
    size_t at = PCHD_PROFILE_HEADER_SIZE;
    while (file.size() >= at + 12) {
        const uint32_t length = Load32(&file[at + 4]);
        if (length > file.size() - at - 12) break;
        Store32(&file[at + 8], CRC32_Update(CRC32_gaul_Table, &file[at + 12], length));
        at += 12 + size_t{length};
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    PC_CreateGameSettings();
    PC_GetGameSettings()->LoadHardwareIni();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    FixChecksums(file);
    fuzzsupport::WriteFile("Profile.DAT", file.data(), file.size());
    PCHD_CheckProfileFile("Profile.DAT", PCHD_CHUNKS_ALL);
    PCHD_LoadProfileFile("Profile.DAT", PCHD_CHUNKS_ALL);
    return 0;
}
