/*
 * Translates between record pointers and the 32-bit addresses of the loader tables, and on top of
 * that looks up, forgets and reads what the loader knows by key.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"

#include "Platform/Kernel/VirtualMemory.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

// The loader tables take their engine addresses from the same converter as
// the loader itself.
uint32_t OBJ_ul_LoaderAddress(const void* p) { return plat::ToEngineAddress(p); }

void* OBJ_p_FromLoaderAddress(uint32_t address) { return plat::FromEngineAddress(address); }

void OBJ_ForgetLoadedAddress(const void* p) {
    if (p) LOA_DeleteAddress(OBJ_ul_LoaderAddress(p));
}

void OBJ_ForgetInHandles(void* p) {
    if (p) LOA_ForgetAddressInHandles(p);
}

void* OBJ_p_LoadedForKey(uint32_t key) {
    const uint32_t address = LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(key));
    // The tables answer an unknown position with the invalid key, not with 0, so it must be caught
    // before conversion.
    return address == BIG_C_InvalidKey ? nullptr : OBJ_p_FromLoaderAddress(address);
}

uint8_t* OBJ_pc_ReadReferencedFile(uint32_t locator, uint32_t* length, const char* caller) {
    *length = 0;
    // Outside speed mode the current key must lead back to the very locator asked for; a key found
    // elsewhere counts as missing, and the length stays 0.
    if (!LOA_IsSpeedModeReading()) {
        const uint32_t key = LOA_GetCurrentRefKey();
        uint32_t position;
        if (!BIG_b_FindKey(key, &position) || position != locator) {
            PC_DebugPrintf("%s: file 0x%08X is not in the archive\n", caller, key);
            return nullptr;
        }
    }
    return BIG_pc_ReadFileInGlobalBuffer(locator, length, 1);
}
