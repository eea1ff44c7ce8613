// The data pack in both forms: the index, then reads of its entries. The first
// byte picks the form; in the pair form the rest is split into .FAT and .BIG.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCexit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool single = (data[0] & 1) == 0;
    ++data;
    --size;
    if (single) {
        fuzzsupport::WriteFile("Pack.BF", data, size);
    } else {
        size_t fat = size / 2;
        fuzzsupport::WriteFile("Pack.FAT", data, fat);
        fuzzsupport::WriteFile("Pack.BIG", data + fat, size - fat);
    }
    PC_gi_ExitCode = 0;
    PCDataPack pack("Pack", single);
    for (const char* name : {"qar4pclocal.dat", "gamepads.dat", "a", "QAR4Common.ZLK"}) {
        if (auto f = pack.OpenFile(name)) {
            uint8_t byte;
            while (f->Read(1, &byte)) {
            }
        }
    }
    return 0;
}
