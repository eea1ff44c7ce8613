#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"

#include <cstring>
#include <string>

#include "Extern/Base/common/src/base/filemanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/Files.h"

BIG_tdst_BigFile BIG_gst = {};

namespace {

constexpr uint32_t BIG_C_StreamBuffer = 3145728;  // read-ahead of speed mode

BIG_tdpfnv_Failure g_failure_handler = nullptr;
// The archive being read, named in the log line of a failure.
std::string g_archive_name;

}  // namespace

void BIG_SetFailureHandler(BIG_tdpfnv_Failure handler) {
    g_failure_handler = handler;
}

void BIG_Fail(const char* file, int line, const char* expression, const char* message,
              const char* detail) {
    // The box shows only the message; the log also names the archive.
    PC_LogPrintf("[Fatal] BIG_Fail() - %s: %s%s%s%s\n", g_archive_name.c_str(), message ? message : "",
                 detail ? " (" : "", detail ? detail : "", detail ? ")" : "");
    if (g_failure_handler) g_failure_handler(file, line, expression, message, detail);
    ERR_AssertFailed(0, file, line, expression, message, detail, 1);
}

void BIG_Open(const char* path) {
    std::memset(&BIG_gst, 0, sizeof BIG_gst);
    g_archive_name = path;

    // The archive is only ever read: a file that cannot be opened for reading
    // is an error, and its permissions are left as they are. Tested before the
    // file manager opens it, so that a missing archive gets this message.
    // Only a regular file is opened: a FIFO in its place would hold the open.
    std::string native = plat::ResolvePath(path);
    if (plat::FileExists(native)) BIG_gst.h_CLibFileHandle = std::fopen(native.c_str(), "rb");
    if (!BIG_gst.h_CLibFileHandle) {
        BIG_Fail(BIG_C_SrcOpen, __LINE__, "(BIG_gst.h_CLibFileHandle != 0L)",
                 "Unable to open file", path);
    }

    char virtual_path[kVirtualPathRoom];
    FileManager::NativeToVirtual(path, virtual_path, sizeof virtual_path);
    BIG_gst.p_File = FileManager::GetInstance()->OpenFile(virtual_path, FILE_MODE_READ);
    if (BIG_gst.p_File && BIG_gpst_StreamReader) {
        BIG_gst.p_Stream = BIG_gpst_StreamReader->CreateStream(BIG_gst.p_File, BIG_C_StreamBuffer);
    }
    if (std::fseek(BIG_gst.h_CLibFileHandle, 0, SEEK_END) != 0) {
        BIG_Fail(BIG_C_SrcOpen, __LINE__, "fseek(BIG_gst.h_CLibFileHandle, 0, SEEK_END) == 0",
                 "fseek error");
    }
    long size = std::ftell(BIG_gst.h_CLibFileHandle);
    BIG_gst.ull_FileSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    std::rewind(BIG_gst.h_CLibFileHandle);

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
    // Both go with the archive, so that another open starts afresh.
    delete BIG_gst.p_Stream;
    BIG_gst.p_Stream = nullptr;
    delete BIG_gst.p_File;
    BIG_gst.p_File = nullptr;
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
