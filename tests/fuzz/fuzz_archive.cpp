// Opens arbitrary bytes as the engine archive, reads every key both ways
// (following redirects) and reads every key as a speed-mode stream. The
// archive's fatal errors throw here; anything else (a crash, an overrun, a
// leak, a hang) is a finding.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"

namespace {

struct Fatal {};

void Throw(const char*, int, const char*, const char*, const char*) {
    throw Fatal{};
}

constexpr const char* kArchive = "input.bf";

template <class F>
void Guarded(F f) {
    try {
        f();
    } catch (const Fatal&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        // The file manager takes its current folder when it is made: the
        // work folder first, so that both opens of the archive find it.
        fuzzsupport::EnterWorkFolder();
        BIG_SetFailureHandler(Throw);
        BIG_CreateStreamReader();
        LOA_SetRedirectIndex(4);
        return true;
    }();
    (void)once;
    fuzzsupport::WriteFile(kArchive, data, size);

    Guarded([] {
        BIG_Open(kArchive);
        std::vector<TAB_tdst_KeyArrayElem> keys(
            BIG_gst.st_KeyTable.p_Pairs, BIG_gst.st_KeyTable.p_Pairs + BIG_gst.st_KeyTable.i_Count);
        for (const TAB_tdst_KeyArrayElem& k : keys) {
            Guarded([&] {
                uint32_t length = 0;
                BIG_pc_ReadFileInGlobalBuffer(k.ul_Value, &length, 1);
            });
            Guarded([&] {
                uint32_t length = 0;
                FreeToOwner(BIG_pc_ReadFileAlloc(k.ul_Value, &length, 1));
            });
            Guarded([&] {
                LOA_gb_DynamicLoading = 1;
                LOA_SetAcceptAnyStreamKey(1);
                BIG_SpeedMode_OpenStream(k.ul_Key, (k.ul_Key & 0xFFF00000u) != 0xFF400000u);
                while (!BIG_SpeedMode_AtEnd()) {
                    uint32_t length = 0;
                    LOA_FetchFile(&length);
                }
            });
            LOA_EndSpeedMode();
            LOA_gb_DynamicLoading = 0;
        }
    });
    LOA_gb_DynamicLoading = 1;
    LOA_EndSpeedMode();
    LOA_gb_DynamicLoading = 0;
    LOA_SetAcceptAnyStreamKey(0);
    BIG_Close();
    LOA_InitKeyIndexTable(0);
    return 0;
}
