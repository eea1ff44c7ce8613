#pragma once
// The sound engine's platform layer: error hooks and assertions, memory from
// the main game allocator, files and asynchronous streams over the two sound
// packs, the sound-driver box and the processor and system tests. Nothing here
// takes a lock: callers hold the sound or the tool lock, and the packs and
// allocators guard themselves.

#include <cstddef>
#include <cstdint>

#include "sndtypes.h"

// ---------------------------------------------------------------- errors

// The error hooks of the whole engine. They show nothing: the code and the
// text are all that an error carries.
void SND_fn_vDisplayErrorEx(int32_t code, const char* text, int32_t level);
void SND_fn_vDisplayError(int32_t code, const char* text);

namespace snd {
// Sees every report of the two hooks (tests and the debugger trace); null by
// default. Called on the reporting thread.
using ErrorObserver = void (*)(int32_t code, const char* text);
extern ErrorObserver g_pfnErrorObserver;
}  // namespace snd

// Formats the assertion text into a local buffer and returns: nothing stops.
void _snd_assert(const char* text, const char* path, uint32_t line);
void _snd_assert_message(const char* text, const char* path, uint32_t line, const char* message);
// Formats into the 2048-byte trace buffer and gives it.
const char* SND_fn_pFormatTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Asks Retry or Cancel in the driver-busy box: 2 for Retry, 3 for Cancel.
int32_t SND_fn_iSoundDriverBusy(int32_t ignored);

// ---------------------------------------------------------------- memory

// A block of the main game allocator; its exhaustion throws the base
// library's memory exception.
void* SND_fn_pvMallocSnd_Real(uint32_t size, uint32_t ignored);
#define SND_fn_pvMallocSnd(size) SND_fn_pvMallocSnd_Real((size), 0)
void* SND_fn_pvReAllocSnd(void* block, uint32_t size);
void SND_fn_vFreeSnd(void* block);
// Aligned blocks keep the block's address and the size in the two words in
// front of the address given out (pointer-sized here).
void* SND_fn_pvMallocSndAligned(uint32_t size, uint32_t alignment);
void SND_fn_vFreeSndAligned(void* p, uint32_t ignored);
void* SND_fn_pvReAllocSndAligned(void* p, uint32_t size, uint32_t alignment);
void SND_fn_vDeleteObject(void* object);
uint32_t SND_fn_vMemCopySnd(void* destination, const void* source, uint32_t count);
void SND_fn_vMemMoveSnd(void* destination, const void* source, uint32_t count);
void SND_fn_vMemsetSnd(void* destination, uint8_t value, uint32_t count);

// ---------------------------------------------------------------- files

// Opens an entry of the main pack and reads it ahead whole; the name is
// lower-cased in place. -1 when the pack has no such entry.
intptr_t SND_fn_hOpenFileReadSnd(char* name);
uint32_t SND_fn_ulReadFileSnd(intptr_t file, uint32_t count, void* destination);
// Origin 0 from the start, 2 back from the end; 1 is not supported (reported,
// then taken from the start). -1 for a null handle or another origin.
uint32_t SND_fn_ulSeekFileSnd(intptr_t file, uint32_t offset, int32_t origin);
void SND_fn_vCloseFileSnd(intptr_t file);
// '\' becomes '/' and the name is lower-cased in place; true when the main
// pack holds it.
bool SND_fn_bTestFileExistSnd(char* name);
char SND_fn_cGetDirectorySeparator();

// ---------------------------------------------------------------- streams

struct SND_tdst_AsyncStream;

bool SND_fn_bInitStreamAsyncSnd(uint32_t cap, float setting);
// A buffer size of -2 asks for 102400 bytes with partial reads; any other size
// reads all or nothing. -1 when neither pack has the entry.
intptr_t SND_fn_hCreateStreamAsyncSnd(char* name, int32_t buffer_size);
void SND_fn_vStartStreamAsyncSnd(intptr_t stream, uint32_t position, uint32_t count);
void SND_fn_vAbortLastStreamAsyncSnd(intptr_t stream);
// Results: 0 all copied, more to come; 1 all copied, read complete; 2 fewer
// copied, more to come; 3 fewer copied, the entry ended; 4 not all there yet
// (all-or-nothing streams).
int32_t SND_fn_eSynchStreamAsyncSnd(intptr_t stream, uint32_t count, void* destination,
                                    uint32_t* received);
bool SND_fn_bIsLastStreamAsyncDoneSnd(intptr_t stream);
void SND_fn_vDestroyStreamAsyncSnd(intptr_t stream);

// ---------------------------------------------------------------- tests

bool SND_Is_SSE_Supported();
bool SND_fn_bTestSnd_Pentium();
bool SND_fn_bTestSnd_MMX();
// `format` is a wave format record (channels u16 at 2, rate u32 at 4, bits u16
// at 14); true when the output device opens.
bool SND_fn_bTestSnd_WinMM(const void* format);
bool SND_fn_bTestSnd_Win32();
bool SND_fn_bTestSnd_WinNT4();

namespace snd {
// Closes both packs (sound shutdown and tests); the next file operation opens
// them again.
void ClosePacks();
// The size of the entry a stream reads (0 for no stream): readers check the
// sizes a file gives against it before they allocate.
uint32_t StreamEntrySize(intptr_t stream);
// Waits until no block read of the streams is in flight on the request
// thread, at most `timeout_ms`; false when one still is. Tests that step the
// audio clock call it between steps, so that a stream's data arrives before
// the next tick asks for it however loaded the machine is. Thread safe.
bool WaitForStreamReads(uint32_t timeout_ms);
// The capability bit the wave-out test checks for a format.
int32_t WaveOutFormatBit(uint16_t channels, uint32_t rate, uint16_t bits);
}  // namespace snd
