#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"

#include <cstring>

#include "Interim/ArchiveStream.h"
#include "Interim/Hooks.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/Files.h"

BIG_tdst_BigFile BIG_gst = {};

namespace {

BIG_tdpfnv_Failure g_failure_handler = nullptr;

}  // namespace

void BIG_SetFailureHandler(BIG_tdpfnv_Failure handler) {
    g_failure_handler = handler;
}

void BIG_Fail(const char* file, int line, const char* expression, const char* message,
              const char* detail) {
    if (g_failure_handler) g_failure_handler(file, line, expression, message, detail);
    ERR_AssertFailed(0, file, line, expression, message, detail, 1);
}

void BIG_Open(const char* path) {
    std::memset(&BIG_gst, 0, sizeof BIG_gst);

    // The archive is only ever read: a file that cannot be opened for reading
    // is an error, and its permissions are left as they are.
    std::string native = plat::ResolvePath(path);
    BIG_gst.h_CLibFileHandle = std::fopen(native.c_str(), "rb");
    if (!BIG_gst.h_CLibFileHandle) {
        BIG_Fail(BIG_C_SrcOpen, __LINE__, "(BIG_gst.h_CLibFileHandle != 0L)",
                 "Unable to open file", path);
    }
    if (std::fseek(BIG_gst.h_CLibFileHandle, 0, SEEK_END) != 0) {
        BIG_Fail(BIG_C_SrcOpen, __LINE__, "fseek(BIG_gst.h_CLibFileHandle, 0, SEEK_END) == 0",
                 "fseek error");
    }
    long size = std::ftell(BIG_gst.h_CLibFileHandle);
    BIG_gst.ull_FileSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    std::rewind(BIG_gst.h_CLibFileHandle);

    BIG_gst.p_Stream = Interim_OpenArchiveStream(native.c_str());
    if (!BIG_gst.p_Stream) {
        BIG_Fail(BIG_C_SrcOpen, __LINE__, "(BIG_gst.p_Stream != 0L)", "Unable to open file", path);
    }

    BIG_ReadHeader();
    BIG_ReadFat();
    BIG_LoadKeyIndexTable();
    WOR_LoadWorldListIndex();
}

void BIG_Close() {
    BIG_FreeKeyPosTable();
    if (BIG_gst.dst_FileTable) {
        FreeToOwner(BIG_gst.dst_FileTable);
        BIG_gst.dst_FileTable = nullptr;
    }
    if (BIG_gst.p_Stream) {
        Interim_CloseArchiveStream(BIG_gst.p_Stream);
        BIG_gst.p_Stream = nullptr;
    }
    if (BIG_gst.h_CLibFileHandle) {
        FILE* handle = BIG_gst.h_CLibFileHandle;
        // A closed handle left behind would turn a later read into a use
        // after close; without a handle reads fail with the seek error.
        BIG_gst.h_CLibFileHandle = nullptr;
        if (std::fclose(handle) != 0) {
            BIG_Fail(BIG_C_SrcOpen, __LINE__, "fclose(BIG_gst.h_CLibFileHandle) == 0",
                     "fclose error");
        }
    }
}
