// Hardware.INI through the profile-string reader, then the display-mode and
// option choices that rest on it.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCgamesettings.h"

// Each input is written as Hardware.INI, loaded into a fresh settings object, then run through the
// mode search, validation and the mode queries.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteFile("Hardware.INI", data, size);
    GameSettingsMgr settings;
    settings.LoadHardwareIniFrom("Hardware.INI");
    GameSettingsVideo block = settings.m.st_Video;
    settings.FindAvailableDisplayMode(block);
    settings.ValidateVideo(block);
    for (uint32_t t = 0; t < 2; ++t) {
        for (uint32_t i = 0; i < settings.GetModeCount(t); ++i) {
            uint32_t w, h;
            settings.GetDisplayMode(i, t, w, h);
        }
    }
    // This global outlives the input, so it is zeroed to keep one run's exit code from reaching
    // the next.
    PC_gi_ExitCode = 0;
    return 0;
}
