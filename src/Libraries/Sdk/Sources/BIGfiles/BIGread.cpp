/*
 * Turns an archive position into file data: seek, read a length word, check it against the archive
 * size, then read that many bytes and add a closing zero. One path fills the shared buffer, the
 * other a block that the caller owns, and both start again at a new position when the length word
 * flags a redirect table that names a file. Bytes arrive through BIG_fread, which picks the stream
 * in speed mode and the C file otherwise. BIG_Open has to set the handle and the file size first,
 * as direct reads and the length check depend on them.
 */
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"

int32_t LOA_gi_RedirectIndex = 1;
uint8_t* BIG_gpc_ReadBuffer = nullptr;
uint32_t BIG_gul_ReadBufferSize = 0;

namespace {

// Real archives redirect once; a chain this long has come back on itself.
constexpr int kMaxRedirectDepth = 16;

constexpr const char* kSeekExpr = "BIG_fseek((BIG_gst.h_CLibFileHandle), _ul_Pos, 0) == 0";
constexpr const char* kReadLengthExpr =
    "BIG_fread((UCHAR *) &ul_Length, sizeof(ULONG), (BIG_gst.h_CLibFileHandle)) == 1";
constexpr const char* kReadDataExpr =
    "BIG_fread((UCHAR *) p_Buffer, ul_Length, (BIG_gst.h_CLibFileHandle)) == 1";

// Copied bytewise because a table or stream pointer need not be aligned for a 32-bit load.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The line is the caller's, so that a failure report names the step that asked for the seek and
// not this helper.
void SeekOrFail(uint32_t position, int line) {
    if (BIG_fseek(position) != 0) BIG_Fail(BIG_C_SrcRead, line, kSeekExpr, "fseek error");
}

[[noreturn]] void ReadError(int line, const char* expression) {
    BIG_Fail(BIG_C_SrcRead, line, expression, "Error while reading file");
}

void ReadOrFail(void* buffer, uint32_t n, int line, const char* expression) {
    if (BIG_fread(buffer, n) != 1) ReadError(line, expression);
}

// A length word must describe data that the file holds behind it; checked
// before anything is allocated for it.
void CheckFits(uint32_t position, uint32_t length, int line) {
    // Summed in 64 bits so that a high position cannot wrap around. Position 100 with length 50
    // needs a file of at least 100 + 4 + 50 = 154 bytes.
    if (uint64_t{position} + sizeof(uint32_t) + length > BIG_gst.ull_FileSize) {
        ReadError(line, kReadDataExpr);
    }
}

// Where a redirect table leads: false when it names no file of the archive.
bool RedirectTarget(const uint8_t* table, uint32_t length, int depth, uint32_t* position) {
    BIG_KEY key = BIG_GetRedirectKey(table, length);
    if (key == BIG_C_InvalidKey || !BIG_b_FindKey(key, position)) return false;
    // The first file has depth 0, so 16 hops are allowed and the 17th fails. A chain that ends in
    // a table without a target has already returned above.
    if (depth >= kMaxRedirectDepth) {
        BIG_Fail(BIG_C_SrcRead, __LINE__, "depth < kMaxRedirectDepth", "Big file corrupt");
    }
    return true;
}

uint8_t* ReadInGlobalBuffer(uint32_t position, uint32_t* out_length, int follow, int depth) {
    SeekOrFail(position, __LINE__);
    uint8_t* buffer = BIG_pc_GetGlobalBuffer(sizeof(uint32_t));
    ReadOrFail(buffer, sizeof(uint32_t), __LINE__, kReadLengthExpr);
    uint32_t word = Load32(buffer);
    uint32_t length = word & BIG_C_LengthMask;
    if (out_length) *out_length = length;
    CheckFits(position, length, __LINE__);

    // Growing may move the buffer, so the pointer is fetched again. The length word is already in
    // a local, since the data now overwrites it.
    buffer = BIG_pc_GetGlobalBuffer(length + 1);
    if (length) ReadOrFail(buffer, length, __LINE__, kReadDataExpr);
    buffer[length] = 0;

    if ((word & BIG_C_RedirectFlag) && follow) {
        uint32_t target;
        if (RedirectTarget(buffer, length, depth, &target)) {
            // The target replaces the table in the same buffer; only its position is still needed.
            // *out_length is overwritten with the target's length.
            return ReadInGlobalBuffer(target, out_length, 1, depth + 1);
        }
        if (out_length) *out_length = 0;
    }
    return buffer;
}

// Frees the block whenever ReadAlloc is left without release(), by an exception too.
struct OwnerFree {
    void operator()(uint8_t* p) const { FreeToOwner(p); }
};
using Block = std::unique_ptr<uint8_t, OwnerFree>;

uint8_t* ReadAlloc(uint32_t position, uint32_t* out_length, int follow, int depth) {
    SeekOrFail(position, __LINE__);
    uint8_t word_bytes[sizeof(uint32_t)];
    ReadOrFail(word_bytes, sizeof word_bytes, __LINE__, kReadLengthExpr);
    uint32_t word = Load32(word_bytes);
    uint32_t length = word & BIG_C_LengthMask;
    if (out_length) *out_length = length;
    CheckFits(position, length, __LINE__);

    Block buffer;
    if (length) {
        buffer.reset(static_cast<uint8_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), length + 1)));
        ReadOrFail(buffer.get(), length, __LINE__, kReadDataExpr);
        buffer.get()[length] = 0;
    }

    if ((word & BIG_C_RedirectFlag) && follow) {
        uint32_t target;
        // An empty file leaves the buffer null, which yields no key and therefore no target.
        if (RedirectTarget(buffer.get(), length, depth, &target)) {
            // The table goes before the target is read, so a chain holds one block at a time.
            buffer.reset();
            return ReadAlloc(target, out_length, 1, depth + 1);
        }
        // The table block is still returned although the length now reads 0, so the caller has it
        // to free.
        if (out_length) *out_length = 0;
    }
    return buffer.release();
}

}  // namespace

void LOA_SetRedirectIndex(int32_t index) {
    LOA_gi_RedirectIndex = index;
}

int BIG_fseek(uint32_t position) {
    if (!BIG_gst.h_CLibFileHandle) return -1;
    return std::fseek(BIG_gst.h_CLibFileHandle, static_cast<long>(position), SEEK_SET);
}

uint32_t BIG_fread(void* buffer, uint32_t n) {
    if (n == 0) return 1;
    if (LOA_IsSpeedModeReading()) {
        uint8_t* data;
        BIG_SpeedMode_freadStream(&data, n);
        std::memcpy(buffer, data, n);
        return 1;
    }
    if (!BIG_gst.h_CLibFileHandle) return 0;
    // With an element size of 1 the result counts bytes; a short read gives 0, not a partial
    // count.
    return std::fread(buffer, 1, n, BIG_gst.h_CLibFileHandle) == n ? 1 : 0;
}

void BIG_ReadAt(uint32_t position, void* buffer, uint32_t n) {
    if (n == 0) return;
    SeekOrFail(position, __LINE__);
    ReadOrFail(buffer, n, __LINE__, kReadDataExpr);
}

uint32_t BIG_ul_GetLengthFile(uint32_t position) {
    uint32_t word;
    if (LOA_IsSpeedModeReading()) {
        word = Load32(BIG_SpeedMode_pReadData(sizeof(uint32_t)));
    } else {
        // Leaves the file standing at the first data byte, just behind the length word.
        SeekOrFail(position, __LINE__);
        ReadOrFail(&word, sizeof word, __LINE__, kReadLengthExpr);
    }
    return word & BIG_C_LengthMask;
}

uint8_t* BIG_pc_GetGlobalBuffer(uint32_t size) {
    if (BIG_gul_ReadBufferSize >= size) return BIG_gpc_ReadBuffer;
    BIG_gpc_ReadBuffer = static_cast<uint8_t*>(
        BIG_gpc_ReadBuffer ? zun::Allocator::ReallocOrThrow(GetMainGameAllocator(), BIG_gpc_ReadBuffer, size)
                           : zun::Allocator::MallocOrThrow(GetMainGameAllocator(), size));
    // Recorded only after the allocation succeeded, so that a throw leaves pointer and size as
    // they were.
    BIG_gul_ReadBufferSize = size;
    return BIG_gpc_ReadBuffer;
}

uint8_t* BIG_pc_ReadFileInGlobalBuffer(uint32_t position, uint32_t* out_length, int follow) {
    if (LOA_IsSpeedModeReading()) return LOA_FetchFile(out_length);
    return ReadInGlobalBuffer(position, out_length, follow, 0);
}

uint8_t* BIG_pc_ReadFileAlloc(uint32_t position, uint32_t* out_length, int follow) {
    return ReadAlloc(position, out_length, follow, 0);
}

BIG_KEY BIG_GetRedirectKey(const uint8_t* table, uint32_t length) {
    // Fewer than four bytes hold no whole key.
    if (!table || length < sizeof(uint32_t)) return BIG_C_InvalidKey;
    uint32_t i = static_cast<uint32_t>(LOA_gi_RedirectIndex);
    // Entries are 8 bytes with the key first. With length 20 there are 20 / 8 = 2 entries, so
    // index 4 falls back to entry 0, as does a negative index, which is huge once unsigned. The
    // range test comes first to keep the load inside the table.
    if (i >= length / 8 || Load32(table + 8 * i) == 0) i = 0;
    BIG_KEY key = Load32(table + 8 * i);
    return key ? key : BIG_C_InvalidKey;
}

void BIG_FreeGlobalBuffers() {
    // LOA_Resolve comes here after each run, so the buffer has to survive until the program quits.
    if (!ENG_gb_Quit) return;
    FreeToOwner(BIG_gpc_ReadBuffer);
    BIG_gpc_ReadBuffer = nullptr;
    BIG_gul_ReadBufferSize = 0;
}
