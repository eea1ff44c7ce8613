// Profile files: the validity check, then the loader with every chunk owner.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCprofiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    PC_CreateGameSettings();
    PC_GetGameSettings()->LoadHardwareIni();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteFile("Profile.DAT", data, size);
    PCHD_CheckProfileFile("Profile.DAT", PCHD_CHUNKS_ALL);
    PCHD_LoadProfileFile("Profile.DAT", PCHD_CHUNKS_ALL);
    return 0;
}
