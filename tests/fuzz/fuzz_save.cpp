// Saved games: the listing test of the header, then the full load.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"

// One profile is added and selected at startup; each input then overwrites Save0.SAV and passes
// through listing, info queries and a load of the first entry.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    PC_CreateGameSettings();
    PCHD_AddProfile(u"Fuzz");
    PCHD_SelectProfile(u"Fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteFile("Profiles/Fuzz/Save0.SAV", data, size);
    PCHD_ListSaves();
    // Allocated once and reused, so it can still hold bytes of an earlier load.
    static std::vector<uint8_t> state(PCHD_SAVE_DATA_SIZE);
    for (uint32_t i = 0; i < PCHD_GetSaveCount(); ++i) {
        uint32_t point, seconds;
        plat::LocalTime date;
        PCHD_GetSaveInfo(i, point, seconds, date);
    }
    // The listing may come out empty, and then there is no entry 0 to load.
    if (PCHD_GetSaveCount() > 0) {
        PCHD_LoadGame(0, state.data(), PCHD_SAVE_DATA_SIZE);
    }
    PCHD_FreeSaveList();
    return 0;
}
