#include "Libraries/Sdk/Sources/BIGfiles/BIGcomp.h"

#include <lzo/lzo1x.h>

#include <cstring>
#include <memory>

#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"

uint32_t BIG_gb_StreamCompressed = 1;

namespace {

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr uint32_t kFillerSize = 4;

[[noreturn]] void DecodeError(int line) {
    BIG_Fail(BIG_C_SrcComp, line, "0", "Decode error");
}

// 0 when the data is damaged: the caller then sees a length that is not U.
// Bytes left behind the end marker are no damage: the caller's length test
// decides.
lzo_uint Decompress(const uint8_t* source, uint32_t packed, uint8_t* destination, lzo_uint room) {
    static const bool initialised = lzo_init() == LZO_E_OK;
    if (!initialised) return 0;
    lzo_uint length = room;
    int result = lzo1x_decompress_safe(source, packed, destination, &length, nullptr);
    return result == LZO_E_OK || result == LZO_E_INPUT_NOT_CONSUMED ? length : 0;
}

struct OwnerFree {
    void operator()(uint8_t* p) const { FreeToOwner(p); }
};

}  // namespace

void BIGcomp_DecodeBlock(uint32_t packed_word, const uint8_t* source, uint8_t* destination,
                         uint32_t* io_length) {
    uint32_t packed = packed_word & ~BIG_C_DoublePacked;
    if (packed_word & BIG_C_DoublePacked) {
        std::unique_ptr<uint8_t, OwnerFree> once(
            static_cast<uint8_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), BIG_C_BlockSize)));
        lzo_uint middle = Decompress(source, packed, once.get(), BIG_C_BlockSize);
        *io_length = middle ? static_cast<uint32_t>(
                                  Decompress(once.get(), static_cast<uint32_t>(middle),
                                             destination, *io_length))
                            : 0;
        return;
    }
    *io_length = static_cast<uint32_t>(Decompress(source, packed, destination, *io_length));
}

uint32_t BIGcomp_GetUnpackedBlockSize(const uint8_t* block) {
    return BIG_gb_StreamCompressed ? Load32(block) : BIG_C_BlockSize;
}

uint32_t BIGcomp_GetPackedBlockSize(const uint8_t* block) {
    if (!BIG_gb_StreamCompressed) return BIG_C_BlockSize;
    return (Load32(block + 4) & ~BIG_C_DoublePacked) + 8;
}

bool BIGcomp_IsUnpackedSizeAvailable(const uint8_t* block, uint32_t room) {
    return room >= BIGcomp_GetUnpackedBlockSize(block);
}

bool BIGcomp_IsBlockComplete(const uint8_t* block, uint32_t available) {
    if (!BIG_gb_StreamCompressed) return available >= BIG_C_BlockSize;
    if (available < 8) return false;
    uint32_t unpacked = Load32(block);
    // A filler has no packed size of its own: the word behind it is the next
    // block's unpacked size, which says nothing about how many bytes follow.
    // It counts as complete once the next block's header is there too, so
    // that the pass that skips it can go on behind it.
    if (unpacked == 0) return available >= kFillerSize + 8;
    // Blocks are checked before their sizes are trusted: a block larger than
    // the read buffer could never become complete, and one larger than its
    // decoded size is not a block the archive writes.
    uint32_t packed = Load32(block + 4) & ~BIG_C_DoublePacked;
    if (unpacked > BIG_C_BlockSize || packed > unpacked) DecodeError(__LINE__);
    return available >= packed + 8;
}

const uint8_t* BIGcomp_DecodeAllAvailableBlocks(BIGcomp_tdst_DecodeState* state,
                                                const uint8_t* end, uint32_t room) {
    if (!BIG_gb_StreamCompressed) {
        BIG_Fail(BIG_C_SrcComp, __LINE__, "0", "Code not done yet!!!!");
    }
    state->ul_Decoded = 0;
    while (state->puc_Source < end) {
        const uint8_t* block = state->puc_Source;
        if (!BIGcomp_IsBlockComplete(block, static_cast<uint32_t>(end - block))) break;
        uint32_t unpacked = Load32(block);
        if (unpacked == 0) {
            state->puc_Source += kFillerSize;
            break;
        }
        if (unpacked > room) break;
        uint32_t packed_word = Load32(block + 4);
        uint32_t packed = packed_word & ~BIG_C_DoublePacked;
        if (packed < unpacked) {
            uint32_t length = unpacked;
            BIGcomp_DecodeBlock(packed_word, block + 8, state->puc_Dest, &length);
            if (length != unpacked) DecodeError(__LINE__);
        } else {
            std::memcpy(state->puc_Dest, block + 8, unpacked);
        }
        state->ul_Decoded += unpacked;
        cLoader_Yield("BIGcomp_DecodeAllAvailableBlocks", 0, 0);
        state->puc_Dest += unpacked;
        state->puc_Source += packed + 8;
        room -= unpacked;
    }
    return state->puc_Source;
}
