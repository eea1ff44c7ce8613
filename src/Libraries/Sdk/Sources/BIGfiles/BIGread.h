#pragma once
// Reading archive files by position: into the shared read buffer, into a new
// block, or raw bytes. While a speed-mode stream is open (BIGio.h) the same
// calls take their data from the stream. The main thread and the world-list
// loader thread call these in turns; nothing here takes a lock.

#include <cstdint>

#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"

// Which entry of a redirect table is followed; 1 at load, 4 in the game.
extern int32_t LOA_gi_RedirectIndex;
// The shared read buffer: it only grows, and its contents last until the next
// read into it.
extern uint8_t* BIG_gpc_ReadBuffer;
extern uint32_t BIG_gul_ReadBufferSize;

void LOA_SetRedirectIndex(int32_t index);

// Seek from the file's start; 0 on success.
int BIG_fseek(uint32_t position);
// 1 when all n bytes arrived, else 0. In speed mode the bytes come from the
// decoded stream.
uint32_t BIG_fread(void* buffer, uint32_t n);
// n raw bytes at a position; n = 0 does nothing.
void BIG_ReadAt(uint32_t position, void* buffer, uint32_t n);
// The data length of the file at a position (redirect flag masked off); in
// speed mode the next length word of the stream.
uint32_t BIG_ul_GetLengthFile(uint32_t position);

// The shared read buffer, grown to at least size bytes.
uint8_t* BIG_pc_GetGlobalBuffer(uint32_t size);
// The file's data in the shared read buffer, zero-terminated; *out_length
// (when given) receives its length. With follow set a redirect table is
// followed; a table that names no file gives length 0 and the table itself.
// In speed mode: the next stream file (LOA_FetchFile).
uint8_t* BIG_pc_ReadFileInGlobalBuffer(uint32_t position, uint32_t* out_length, int follow);
// The same in a new zero-terminated block of the main allocator, which the
// caller frees; null for length 0.
uint8_t* BIG_pc_ReadFileAlloc(uint32_t position, uint32_t* out_length, int follow);
// The key a redirect table names, BIG_C_InvalidKey for none.
BIG_KEY BIG_GetRedirectKey(const uint8_t* table, uint32_t length);
// Frees the shared read buffer once the main loop's quit flag is set.
void BIG_FreeGlobalBuffers();
