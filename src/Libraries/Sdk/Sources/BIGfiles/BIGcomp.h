#pragma once
// Blocks of the speed-mode stream. A compressed stream is a run of blocks
// {u32 unpacked size U, u32 packed word, P bytes}: P (bits 0-30 of the packed
// word) below U means LZO1X data, packed twice when bit 31 is set; P = U means
// stored bytes; U = 0 is a 4-byte filler. U is at most 131,072. A stored
// stream (BIG_gb_StreamCompressed 0) is plain 131,072-byte blocks.
// Runs on the thread that loads; one stream at a time.

#include <cstdint>

constexpr uint32_t BIG_C_BlockSize = 131072;
constexpr uint32_t BIG_C_DoublePacked = 0x80000000u;

// 1 for compressed blocks, 0 for the stored blocks of 0xFF400000 streams.
extern uint32_t BIG_gb_StreamCompressed;

struct BIGcomp_tdst_DecodeState {
    const uint8_t* puc_Source;
    uint8_t* puc_Dest;
    uint32_t ul_Decoded;
};

// Decodes every complete block between the state's source and end whose
// output fits in room bytes; stops after a filler. Returns the next source.
const uint8_t* BIGcomp_DecodeAllAvailableBlocks(BIGcomp_tdst_DecodeState* state,
                                                const uint8_t* end, uint32_t room);
// One LZO1X block of P bytes (twice when bit 31 of the packed word is set).
// *io_length holds the room of the destination on entry and the decoded
// length on return; a decoder error gives 0.
void BIGcomp_DecodeBlock(uint32_t packed_word, const uint8_t* source, uint8_t* destination,
                         uint32_t* io_length);

// Tests on the block at a pointer, with `available` bytes of it in memory. A
// header that no block can have (U above 131,072, P above U) is the fatal
// "Decode error". A filler is complete once the header behind it is there.
bool BIGcomp_IsBlockComplete(const uint8_t* block, uint32_t available);
uint32_t BIGcomp_GetPackedBlockSize(const uint8_t* block);
uint32_t BIGcomp_GetUnpackedBlockSize(const uint8_t* block);
bool BIGcomp_IsUnpackedSizeAvailable(const uint8_t* block, uint32_t room);
