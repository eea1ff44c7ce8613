#pragma once
// Speed mode: while a load runs, archive reads take the next bytes of one
// compressed stream, a file of the archive whose decoded bytes are the loaded
// files one after another, each behind a 12-byte header {length, unused, key}.
// The stream is read ahead through the archive's read-ahead stream and
// decoded 128 KB block by block into a 1 MB buffer that hands out pointers.
// One stream is open at a time, used by whichever thread loads (mostly the
// world-list loader thread); the main thread must not read the archive then.

#include <cstdint>

#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABkey.h"

// Speed-mode streams and the loader's yield points are on (set at start-up).
extern uint32_t LOA_gb_DynamicLoading;

constexpr uint32_t BIG_gi_ReadSize = 1048576;     // decode buffer
constexpr uint32_t BIG_C_ReadBufferSize = 262144; // read buffer
constexpr int32_t BIG_C_SpeedModeReading = 2;

extern int32_t BIG_gi_SpeedModeState;  // 0 closed, 2 reading
// Bytes of the stream not yet taken from the read-ahead stream.
extern uint32_t BIG_si_BinFileSize;
// S of the last stream opened, 0 before the first.
extern BIG_KEY LOA_gul_CurrentStreamKey;
// The key LOA_FetchFile waits for; BIG_C_InvalidKey: the reference being resolved.
extern BIG_KEY LOA_gul_ExpectedStreamKey;
extern uint8_t LOA_gb_AcceptAnyStreamKey;
// {stream key, total size from the stream file's length word on}.
extern TAB_tdst_KeyArray LOA_gst_StreamSizeTable;

struct BIG_tdst_SpeedStream {
    uint8_t* puc_DecodeBuffer;  // null until the first read of the stream
    uint32_t ul_Decoded;        // decoded bytes in the decode buffer
    uint32_t ul_Consumed;       // read offset in the decode buffer
    uint32_t ul_Capacity;
    uint8_t* puc_ReadBuffer;
    uint32_t ul_ReadCount;      // bytes of stream data in the read buffer
    uint32_t ul_NextBlock;      // offset of the next undecoded block in it
    uint32_t ul_StreamPos;      // archive position of the stream file
    uint32_t ul_TableSize;      // T' from the size table, BIG_C_InvalidKey when none
};
extern BIG_tdst_SpeedStream BIG_gst_SpeedStream;

struct LOA_tdst_StreamFileHeader {
    uint32_t ul_Length;
    uint32_t ul_Unused;
    BIG_KEY ul_Key;
};

// Opens the stream of a load's key; nothing unless dynamic loading is on.
// The second argument is accepted for the callers' form and has no effect.
void LOA_BeginSpeedMode(BIG_KEY key, uint32_t unused = 0);
// Opens a stream by its own key S (compressed or stored blocks); the archive
// tool uses it to read any stream, as LOA_BeginSpeedMode does for loads.
void BIG_SpeedMode_OpenStream(BIG_KEY stream_key, bool compressed);
void LOA_EndSpeedMode();
bool LOA_IsSpeedModeReading();
// ((key >> 8) & 0xF0000) | (key & 0xFFFF)
uint32_t LOA_GetBinKeyIndex(BIG_KEY key);
void LOA_SetExpectedStreamKey(BIG_KEY key);
void LOA_SetAcceptAnyStreamKey(uint8_t flag);

// The data of the next stream file with the expected key (or any key while
// accept-any is set), skipping others; valid until the next read of the
// stream. Null outside speed mode.
uint8_t* LOA_FetchFile(uint32_t* out_length);
void LOA_ReadStreamFileHeader(LOA_tdst_StreamFileHeader* header);
// True once every byte of the stream has been handed out (only fillers or
// nothing left); the archive tool stops there.
bool BIG_SpeedMode_AtEnd();

// Makes size bytes available at the read offset, stores their address in the
// decode buffer and advances; returns 1.
uint32_t BIG_SpeedMode_freadStream(uint8_t** out, uint32_t size);
uint32_t BIG_SpeedMode_fread(uint8_t** out, uint32_t size);
// The same, null outside speed mode.
uint8_t* BIG_SpeedMode_pReadData(uint32_t size);
// Copies between minimum and maximum bytes of the read-ahead stream, waiting
// as long as needed.
uint32_t GetDataFromStreamingBuffer(uint32_t minimum, uint8_t* destination, uint32_t maximum);

// Empties the stream size table with room for capacity pairs (engine start).
void LOA_InitKeyIndexTable(int32_t capacity);
// Reads the stream size table from the archive (at the open).
void BIG_LoadKeyIndexTable();
