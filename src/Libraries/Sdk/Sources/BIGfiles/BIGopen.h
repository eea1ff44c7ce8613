#pragma once
// The engine archive: its reader state, opening and closing. The archive is
// opened once, on the main thread, before the loader thread exists, and
// closed at shutdown; in between its key table is only read.

#include <cstdint>
#include <cstdio>

#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABkey.h"

class DeviceFile;
namespace zun {
class ReadStream;
}

struct BIG_tdst_BigFile {
    BIG_tdst_ToSave st_ToSave;          // the header as read
    FILE* h_CLibFileHandle;             // every read outside speed mode
    DeviceFile* p_File;                 // the same file through the file manager
    zun::ReadStream* p_Stream;          // read-ahead stream on it, for speed mode
    TAB_tdst_KeyArray st_KeyTable;      // (key, position), sorted by key
    BIG_tdst_File* dst_FileTable;       // batch buffer, alive only while the FAT is read
    BIG_tdst_FatDes* dst_FatTable;      // word-9 descriptors, kept until the close
    uint64_t ull_FileSize;              // every position and length is checked against it
};

extern BIG_tdst_BigFile BIG_gst;

// Opens the archive at a native path (relative to the current folder).
// Failures are fatal (BIG_Fail): "Unable to open file" with the path,
// "Error while reading file", "fseek error", "Big file corrupt"; the file
// manager's own failures throw its exceptions. Speed mode needs the stream
// reader (BIG_CreateStreamReader) to exist before the open.
void BIG_Open(const char* path);
// Frees the key table and the descriptors, then closes the file. Safe after
// an open that failed half way.
void BIG_Close();
