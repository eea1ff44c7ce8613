// Opens arbitrary bytes as the engine archive, reads every key both ways
// (following redirects) and reads every key as a speed-mode stream. The
// archive's fatal errors throw here; anything else (a crash, an overrun, a
// leak, a hang) is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

// A private folder, made once and removed at exit.
const std::string& ArchivePath() {
    static const std::string path = [] {
        std::random_device rd;
        auto dir = std::filesystem::temp_directory_path() /
                   ("qar-fuzz-archive-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        static const std::filesystem::path keep = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(keep, ec);
        });
        return (dir / "input.bf").string();
    }();
    return path;
}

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
        BIG_SetFailureHandler(Throw);
        BIG_CreateStreamReader();
        LOA_SetRedirectIndex(4);
        return true;
    }();
    (void)once;
    {
        std::ofstream out(ArchivePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    Guarded([] {
        BIG_Open(ArchivePath().c_str());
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
