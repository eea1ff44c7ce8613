/*
 * Feeds a load from one archive stream, turning compressed blocks into a run of bytes handed out
 * by pointer. LOA_BeginSpeedMode derives the stream key and BIG_SpeedMode_OpenStream asks the
 * read-ahead reader for the data; the first read then fills both buffers. After that
 * BIG_SpeedMode_freadStream moves bytes from the reader through the read buffer and the block
 * decoder into the decode buffer, and LOA_FetchFile picks files by key on top of it. All of them
 * share BIG_gst_SpeedStream and the static buffers, so a returned pointer holds only until the
 * next read. The stream runs forward only: what was skipped can't be fetched again without opening
 * it anew.
 */
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Extern/Base/common/src/base/streamreader.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGcomp.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

uint32_t LOA_gb_DynamicLoading = 0;
int32_t BIG_gi_SpeedModeState = 0;
uint32_t BIG_si_BinFileSize = 0;
// Survives LOA_EndSpeedMode, because a later 0xFF400000 or 0xFF800000 load builds its stream key
// from the low 20 bits.
BIG_KEY LOA_gul_CurrentStreamKey = 0;
BIG_KEY LOA_gul_ExpectedStreamKey = BIG_C_InvalidKey;
uint8_t LOA_gb_AcceptAnyStreamKey = 0;
TAB_tdst_KeyArray LOA_gst_StreamSizeTable = {};
BIG_tdst_SpeedStream BIG_gst_SpeedStream = {};

namespace {

// Static storage: nothing is allocated per stream.
alignas(16) uint8_t g_decode_buffer[BIG_gi_ReadSize];
// Twice the block size, so a whole block with its 8-byte header (at most 131,080 bytes) fits once
// Refill has moved it to the front.
alignas(16) uint8_t g_read_buffer[BIG_C_ReadBufferSize];

// Copies the bytes because a word behind a packed block can start at any address.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[noreturn]] void ReadError(int line, const char* expression) {
    BIG_Fail(BIG_C_SrcIo, line, expression, "Error while reading file");
}

// The first read of a stream: its length word (or the size table's T') says
// how much to read; the first 128 KB are read and decoded.
void FirstFill() {
    BIG_tdst_SpeedStream& s = BIG_gst_SpeedStream;
    s.puc_DecodeBuffer = g_decode_buffer;
    s.puc_ReadBuffer = g_read_buffer;
    s.ul_Decoded = 0;
    s.ul_Consumed = 0;
    s.ul_NextBlock = 0;

    // Four bytes are enough to go on, as they hold the length word; whatever else has arrived, up
    // to 128 KB, is taken along.
    uint32_t got = GetDataFromStreamingBuffer(4, s.puc_ReadBuffer, BIG_C_BlockSize);
    BIG_si_BinFileSize = Load32(s.puc_ReadBuffer);
    if (s.ul_TableSize != BIG_C_InvalidKey) BIG_si_BinFileSize = s.ul_TableSize;
    // A size past the end of the archive would have the reader wait for
    // bytes that never arrive.
    if (uint64_t{s.ul_StreamPos} + BIG_si_BinFileSize > BIG_gst.ull_FileSize) {
        ReadError(__LINE__, "BIG_gst_SpeedStream.ul_StreamPos + BIG_si_BinFileSize <= file size");
    }
    // The read was requested before the length was certain, so the stream's end is set here from
    // the size now known.
    BIG_gst.p_Stream->m_uiEnd = s.ul_StreamPos + BIG_si_BinFileSize;

    uint32_t first = std::min(BIG_si_BinFileSize, BIG_C_BlockSize);
    // Fetches exactly the rest of the first portion. For a stream of 300,000 bytes the portion is
    // 131,072, and 168,928 remain for Refill.
    if (first > got) GetDataFromStreamingBuffer(first - got, s.puc_ReadBuffer + got, first - got);
    s.ul_ReadCount = first;
    BIG_si_BinFileSize -= first;

    cLoader_Yield("BIG_SpeedMode_freadStream", 0, 0);
    // Blocks start behind the 4-byte length word; the minimum keeps the offset inside a stream
    // shorter than that.
    s.ul_NextBlock = std::min<uint32_t>(4, first);
    if (first > 4) {
        BIGcomp_tdst_DecodeState state = {s.puc_ReadBuffer + 4, s.puc_DecodeBuffer, 0};
        const uint8_t* next =
            BIGcomp_DecodeAllAvailableBlocks(&state, s.puc_ReadBuffer + first, BIG_gi_ReadSize);
        s.ul_NextBlock = static_cast<uint32_t>(next - s.puc_ReadBuffer);
        s.ul_Decoded = state.ul_Decoded;
    }
    cLoader_Yield("BIG_SpeedMode_freadStream", 1, 0);
}

// Moves the bytes behind the next block to the front of the read buffer and
// reads as many further bytes as fit and the stream still holds.
void Refill() {
    // Called when the next block is incomplete. With 262,144 bytes read and the next block at
    // 200,000, the last 62,144 bytes move to the front and up to 200,000 new ones follow. The
    // ranges can overlap, hence memmove. Pointers into the read buffer are stale afterwards.
    BIG_tdst_SpeedStream& s = BIG_gst_SpeedStream;
    uint32_t leftover = s.ul_ReadCount - s.ul_NextBlock;
    std::memmove(s.puc_ReadBuffer, s.puc_ReadBuffer + s.ul_NextBlock, leftover);
    uint32_t r = std::min(BIG_C_ReadBufferSize - leftover, BIG_si_BinFileSize);
    GetDataFromStreamingBuffer(r, s.puc_ReadBuffer + leftover, r);
    BIG_si_BinFileSize -= r;
    s.ul_ReadCount = leftover + r;
    s.ul_NextBlock = 0;
}

}  // namespace

// Bits 24-27 of the key land in bits 16-19 above the low 16 bits: 0x12345678 gives 0x25678. The
// other bits are dropped, so keys that differ only there share an index.
uint32_t LOA_GetBinKeyIndex(BIG_KEY key) {
    return ((key >> 8) & 0xF0000u) | (key & 0xFFFFu);
}

void LOA_SetExpectedStreamKey(BIG_KEY key) {
    LOA_gul_ExpectedStreamKey = key;
}

void LOA_SetAcceptAnyStreamKey(uint8_t flag) {
    LOA_gb_AcceptAnyStreamKey = flag;
}

bool LOA_IsSpeedModeReading() {
    return LOA_gb_DynamicLoading && BIG_gi_SpeedModeState == BIG_C_SpeedModeReading;
}

void LOA_BeginSpeedMode(BIG_KEY key, uint32_t) {
    if (!LOA_gb_DynamicLoading) return;
    const uint32_t top = key >> 24;
    const bool follows_last = key == 0xFF400000u || key == 0xFF800000u;
    // These keys do nothing before a first stream has been opened; the two that follow the last
    // stream would have no index to take over.
    if (LOA_gul_CurrentStreamKey == 0 && (follows_last || top == 0xFE)) return;

    BIG_KEY stream_key;
    bool compressed = true;
    if (follows_last) {
        // After stream 0xFF025678, key 0xFF800000 opens 0xFF825678 and 0xFF400000 opens
        // 0xFF425678, the latter as stored blocks.
        stream_key = key | (LOA_gul_CurrentStreamKey & 0xFFFFFu);
        compressed = key == 0xFF800000u;
    } else if (top == 0xFE || top == 0xFD) {
        stream_key = key;
    } else {
        // An ordinary key such as 0x12345678 opens stream 0xFF025678.
        stream_key = 0xFF000000u | LOA_GetBinKeyIndex(key);
    }
    LOA_gul_CurrentStreamKey = stream_key;
    BIG_SpeedMode_OpenStream(stream_key, compressed);
}

void BIG_SpeedMode_OpenStream(BIG_KEY stream_key, bool compressed) {
    BIG_gb_StreamCompressed = compressed ? 1 : 0;
    BIG_tdst_SpeedStream& s = BIG_gst_SpeedStream;
    // The cleared decode buffer pointer is what makes the first read call FirstFill. State 0 stays
    // in force if a return below is taken, so the loads then find speed mode closed.
    s = {};
    BIG_gi_SpeedModeState = 0;

    uint32_t position = BIG_ul_SearchKeyToPos(stream_key);
    // The search gives the key itself back when the archive lacks the stream.
    if (position == BIG_C_InvalidKey || position == stream_key) return;
    // Without the read-ahead stream the loads read the archive file.
    if (!BIG_gst.p_Stream || !BIG_gpst_StreamReader) return;

    s.ul_StreamPos = position;
    BIG_gi_SpeedModeState = BIG_C_SpeedModeReading;
    s.ul_Capacity = BIG_gi_ReadSize;
    s.ul_Consumed = 0;
    // Without a table entry this is BIG_C_InvalidKey, and FirstFill goes by the stream's length
    // word instead.
    s.ul_TableSize = TAB_KeyArraySearch(stream_key, &LOA_gst_StreamSizeTable);

    BIG_gpst_StreamReader->RequestRead(BIG_gst.p_Stream, position, s.ul_TableSize);
    BIG_gpst_StreamReader->Update();
    RUXA_gb_UseEditorIds = 1;
}

void LOA_EndSpeedMode() {
    if (!LOA_gb_DynamicLoading) return;
    BIG_tdst_SpeedStream& s = BIG_gst_SpeedStream;
    if (s.puc_DecodeBuffer && BIG_gi_SpeedModeState == BIG_C_SpeedModeReading) {
        // The buffers are static, so only the pointers are dropped and nothing is freed.
        s.puc_DecodeBuffer = nullptr;
        s.puc_ReadBuffer = nullptr;
        s.ul_Decoded = 0;
        s.ul_Consumed = 0;
        s.ul_ReadCount = 0;
        s.ul_NextBlock = 0;
        if (BIG_gst.p_Stream) BIG_gpst_StreamReader->CancelStream(BIG_gst.p_Stream);
    }
    BIG_gi_SpeedModeState = 0;
}

// Loops until minimum bytes are there but offers the reader all the room up to maximum, so the
// result may be larger than minimum. A minimum of 0 returns 0 without reading; minimum must not
// exceed maximum.
uint32_t GetDataFromStreamingBuffer(uint32_t minimum, uint8_t* destination, uint32_t maximum) {
    uint32_t count = 0;
    while (count < minimum) {
        if (LOA_gb_DynamicLoading) cLoader_Yield("GetDataFromStreamingBuffer", 0, 0);
        zun::StreamReader* reader = BIG_gpst_StreamReader;
        zun::ReadStream* stream = BIG_gst.p_Stream;
        uint32_t n = reader->Read(stream, maximum - count, destination + count);
        count += n;
        reader->Update();
        // A stream whose range has been handed out, that reached the end of
        // the file or whose block read failed gives nothing more: waiting on
        // would never end. Only this thread reads the stream, so these hold.
        bool over = stream->HasFailed() || stream->HasEnded() || stream->m_uiRemaining == 0;
        // Fails only on a round that brought nothing, so the last bytes of a stream that has just
        // ended still count.
        if (n == 0 && over && count < minimum) {
            ReadError(__LINE__, "zun::StreamReader::Read(stream) > 0");
        }
    }
    return count;
}

// Serves size bytes from the decode buffer, decoding more when too few are left. It returns 1 or
// doesn't return at all, as failures go through BIG_Fail.
uint32_t BIG_SpeedMode_freadStream(uint8_t** out, uint32_t size) {
    if (BIG_gi_SpeedModeState != BIG_C_SpeedModeReading || !BIG_gst.p_Stream ||
        !BIG_gpst_StreamReader) {
        ReadError(__LINE__, "BIG_gi_SpeedModeState == 2");
    }
    BIG_tdst_SpeedStream& s = BIG_gst_SpeedStream;
    if (!s.puc_DecodeBuffer) FirstFill();

    // With 1,000,000 bytes decoded and 990,000 consumed, a request for 20,000 exceeds what is
    // left. The remaining 10,000 bytes move to the front to make room for new blocks, which
    // overwrites data handed out earlier. The sum is 64-bit so that a huge size can't wrap past
    // the test.
    if (uint64_t{s.ul_Consumed} + size > s.ul_Decoded) {
        std::memmove(s.puc_DecodeBuffer, s.puc_DecodeBuffer + s.ul_Consumed,
                     s.ul_Decoded - s.ul_Consumed);
        s.ul_Decoded -= s.ul_Consumed;
        s.ul_Consumed = 0;
        if (size > BIG_gi_ReadSize) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "Decompression Buffer not big enough. Need %d bytes to go through "
                          "decompression.",
                          static_cast<int>(size));
            BIG_Fail(BIG_C_SrcIo, __LINE__, "_i_Size <= BIG_gi_ReadSize", text);
        }
        // Each pass decodes at least one block or skips a filler, or ends in a fatal error;
        // without that progress the loop would not end.
        while (s.ul_Decoded < size) {
            const uint8_t* block = s.puc_ReadBuffer + s.ul_NextBlock;
            if (!BIGcomp_IsBlockComplete(block, s.ul_ReadCount - s.ul_NextBlock)) {
                // The usual way here is LOA_FetchFile skipping file after file for a key the
                // stream doesn't hold, which is why the message names a key.
                if (BIG_si_BinFileSize == 0) {
                    char text[128];
                    std::snprintf(
                        text, sizeof text,
                        "\nReached End Of Stream. Looks like a key[%08x] was not found in the "
                        "stream.\n",
                        LOA_GetCurrentRefKey());
                    BIG_Fail(BIG_C_SrcIo, __LINE__, "BIG_si_BinFileSize != 0", text);
                }
                Refill();
                // Refill has moved the block to the start of the buffer, so the old pointer no
                // longer fits.
                block = s.puc_ReadBuffer;
            }
            // The decoder stops without progress at a block larger than the room left. With
            // 1,000,000 bytes waiting and 1,040,000 wanted, 48,576 bytes are free and a full block
            // of 131,072 can't go in. The 4-byte test makes sure its size word is there to read.
            if (s.ul_ReadCount - s.ul_NextBlock >= 4 &&
                !BIGcomp_IsUnpackedSizeAvailable(block, BIG_gi_ReadSize - s.ul_Decoded)) {
                char text[64];
                std::snprintf(text, sizeof text, "Read Buffer not big enough. Need %d bytes..",
                              static_cast<int>(BIGcomp_GetUnpackedBlockSize(block) + s.ul_Decoded));
                BIG_Fail(BIG_C_SrcIo, __LINE__, "0", text);
            }
            cLoader_Yield("BIG_SpeedMode_freadStream", 2, 0);
            BIGcomp_tdst_DecodeState state = {block, s.puc_DecodeBuffer + s.ul_Decoded, 0};
            const uint8_t* next = BIGcomp_DecodeAllAvailableBlocks(
                &state, s.puc_ReadBuffer + s.ul_ReadCount, BIG_gi_ReadSize - s.ul_Decoded);
            s.ul_Decoded += state.ul_Decoded;
            // The decoder may stop early, at a filler or an incomplete block; the next pass goes
            // on from this offset.
            s.ul_NextBlock = static_cast<uint32_t>(next - s.puc_ReadBuffer);
        }
    }
    *out = s.puc_DecodeBuffer + s.ul_Consumed;
    s.ul_Consumed += size;
    return 1;
}

uint32_t BIG_SpeedMode_fread(uint8_t** out, uint32_t size) {
    return BIG_SpeedMode_freadStream(out, size);
}

uint8_t* BIG_SpeedMode_pReadData(uint32_t size) {
    if (!LOA_IsSpeedModeReading()) return nullptr;
    uint8_t* data;
    BIG_SpeedMode_freadStream(&data, size);
    return data;
}

// Copies the header out, since reading the file's data next may move the decode buffer under the
// pointer.
void LOA_ReadStreamFileHeader(LOA_tdst_StreamFileHeader* header) {
    uint8_t* data;
    BIG_SpeedMode_freadStream(&data, sizeof *header);
    std::memcpy(header, data, sizeof *header);
}

// Reads header and data of each file before comparing keys, because reading the data is what moves
// the stream on to the next header. Length and pointer therefore belong to the last file read, the
// one that matched or, with accept-any set, the first one met. Null also leaves out_length unset.
uint8_t* LOA_FetchFile(uint32_t* out_length) {
    if (!LOA_IsSpeedModeReading()) return nullptr;
    // Settled once before the loop, so the yields inside it can't change which key is waited for.
    BIG_KEY expected = LOA_gul_ExpectedStreamKey != BIG_C_InvalidKey ? LOA_gul_ExpectedStreamKey
                                                                     : LOA_GetCurrentRefKey();
    LOA_tdst_StreamFileHeader header;
    uint8_t* data;
    do {
        LOA_ReadStreamFileHeader(&header);
        if (out_length) *out_length = header.ul_Length;
        BIG_SpeedMode_freadStream(&data, header.ul_Length);
        cLoader_Yield("LOA_FetchFile", expected, 0);
    } while (header.ul_Key != expected && !LOA_gb_AcceptAnyStreamKey);
    return data;
}

// May do the stream's first read itself, since nothing is known about its content before that.
// Decoded bytes not handed out, or stream bytes not yet read, mean it isn't over.
bool BIG_SpeedMode_AtEnd() {
    if (!LOA_IsSpeedModeReading()) return true;
    BIG_tdst_SpeedStream& s = BIG_gst_SpeedStream;
    if (!s.puc_DecodeBuffer) FirstFill();
    if (s.ul_Consumed < s.ul_Decoded || BIG_si_BinFileSize != 0) return false;
    if (!BIG_gb_StreamCompressed) return s.ul_NextBlock >= s.ul_ReadCount;
    // Checks the rest of the read buffer word by word. Eight zero bytes are two fillers and count
    // as the end; six leave a piece of two bytes that is no filler, so the answer is false.
    for (uint32_t at = s.ul_NextBlock; at < s.ul_ReadCount; at += 4) {
        if (s.ul_ReadCount - at < 4 || Load32(s.puc_ReadBuffer + at) != 0) return false;
    }
    return true;
}

void LOA_InitKeyIndexTable(int32_t capacity) {
    TAB_KeyArrayFree(&LOA_gst_StreamSizeTable);
    TAB_KeyArrayInit(&LOA_gst_StreamSizeTable, capacity);
}

// Without the size table's file the table stays as it is, and streams opened later rely on their
// length words.
void BIG_LoadKeyIndexTable() {
    uint32_t position;
    if (!BIG_b_FindKey(BIG_C_StreamSizeTableKey, &position)) return;
    uint32_t length = 0;
    const uint8_t* data = BIG_pc_ReadFileInGlobalBuffer(position, &length, 1);
    // Each pair is 8 bytes, key then size; a shorter remainder is ignored.
    uint32_t pairs = length / 8;
    TAB_tdst_KeyArray* table = &LOA_gst_StreamSizeTable;
    // Made with capacity 0 at engine start: give it room for the whole file.
    if (table->i_GrowStep < 1) table->i_GrowStep = static_cast<int32_t>(pairs);
    {
        struct AppendingInserts {
            AppendingInserts() { TAB_gb_SortedInsert = 0; }
            ~AppendingInserts() { TAB_gb_SortedInsert = 1; }
        } appending;
        for (uint32_t i = 0; i < pairs; ++i) {
            TAB_KeyArrayInsert(Load32(data + 8 * i), Load32(data + 8 * i + 4), table);
        }
    }
    // Appended pairs are in file order, so the sort must be done before BIG_SpeedMode_OpenStream
    // searches the table.
    TAB_KeyArraySort(table);
}
