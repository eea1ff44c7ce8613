/*
 * Platform layer of the sound engine: it routes errors to an observer, allocates from the main
 * game allocator, and reads sounds out of two pack files either as plain files or as asynchronous
 * streams. The first lookup of a name opens the packs, which then stay in shared state until
 * ClosePacks. File and stream handles are object addresses cast to integers, and the two kinds
 * point to different types, so a handle must go back only to the functions of the family that made
 * it. A stream is created, started, synchronised until its data has arrived, then destroyed.
 */
#include "sndpc.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "Libraries/Sdk/Sources/PackFiles/bigfile.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Debug/DebugOutput.h"
#include "Platform/Window/MessageBox.h"

namespace snd {
// While this is null, reported errors are dropped without a trace.
ErrorObserver g_pfnErrorObserver = nullptr;
}

// ---------------------------------------------------------------- errors

void SND_fn_vDisplayErrorEx(int32_t code, const char* text, int32_t) {
    // A null text becomes an empty string, so the observer can use it without a test. The third
    // argument is ignored.
    if (snd::g_pfnErrorObserver) snd::g_pfnErrorObserver(code, text ? text : "");
}

void SND_fn_vDisplayError(int32_t code, const char* text) {
    if (snd::g_pfnErrorObserver) snd::g_pfnErrorObserver(code, text ? text : "");
}

void _snd_assert(const char* text, const char* path, uint32_t line) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "Sound Error : \"%s\"\nFile : %s\nLine : %u", text ? text : "",
                  path ? path : "", line);
}

void _snd_assert_message(const char* text, const char* path, uint32_t line, const char*) {
    _snd_assert(text, path, line);
}

namespace {
char g_szTrace[2048];
}

// The result points into one shared buffer, so it holds only until the next call. Text beyond 2047
// characters is cut off.
const char* SND_fn_pFormatTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_szTrace, sizeof g_szTrace, format, args);
    va_end(args);
    return g_szTrace;
}

int32_t SND_fn_iSoundDriverBusy(int32_t) {
    plat::MbResult r = plat::MessageBox(
        "Your Sound-Driver is currently used by an other application.\nClose any application using your "
        "Sound-Driver and try again ...\nelse you'll not be able to hear any sounds or musics.",
        "Cannot initialize Sound Driver", plat::MbButtons::RetryCancel, plat::MbIcon::None);
    // The caller gets 2 to try again and 4 for an abort; Cancel and whatever else the box returns
    // give 3.
    if (r == plat::MbResult::Retry) return 2;
    if (r == plat::MbResult::Abort) return 4;
    return 3;
}

// ---------------------------------------------------------------- memory

void* SND_fn_pvMallocSnd_Real(uint32_t size, uint32_t) {
    void* p = zun::Allocator::MallocOrThrow(GetMainGameAllocator(), size);
    if (!p) SND_fn_vDisplayError(SND_ERR_MEMORY, "SND_fn_pvMallocSnd: Alloc Failed");
    return p;
}

void* SND_fn_pvReAllocSnd(void* block, uint32_t size) {
    void* p = zun::Allocator::ReallocOrThrow(GetMainGameAllocator(), block, size);
    if (!p) SND_fn_vDisplayError(SND_ERR_MEMORY, "SND_fn_pvReAllocSnd: ReAlloc Failed");
    return p;
}

void SND_fn_vFreeSnd(void* block) {
    if (block) FreeToOwner(block);
}

namespace {
// In front of an aligned address: the size word, then the block's address.
constexpr uint32_t kAlignedHeader = 2 * sizeof(uintptr_t);
}

// Returns an address aligned to `alignment`, which must be 0 or a power of two because it is
// turned into a bit mask. Release the block with SND_fn_vFreeSndAligned, since the returned
// address is not the one the allocator gave. A size of 0 yields null without an error report.
void* SND_fn_pvMallocSndAligned(uint32_t size, uint32_t alignment) {
    if (size == 0) return nullptr;
    // Rounds the alignment up to a multiple of 4, with 0 counting as 4. With 8-byte pointers,
    // alignment 4 gives r = 4, mask = 7 and step = 8; alignment 16 gives r = 16, mask = 15 and
    // step = 16.
    uint32_t r = ((alignment == 0 ? 0 : (alignment - 1) / 4) + 1) * 4;
    // The words in front must themselves be aligned, so the mask also takes
    // the pointer's alignment and the step r is rounded to it.
    uintptr_t mask = (alignment == 0 ? 0 : alignment - 1) | (sizeof(uintptr_t) - 1);
    uint64_t step = (uint64_t{r} + mask) & ~uint64_t{mask};
    // Summed in 64 bits because the allocator is handed a 32-bit size. With 8-byte pointers and
    // alignment 16, a size of 0xFFFFFFF0 makes 0x100000010, which would wrap to a tiny block and
    // is refused instead.
    uint64_t total = uint64_t{size} + step + kAlignedHeader;
    if (total > UINT32_MAX) {
        SND_fn_vDisplayError(SND_ERR_MEMORY, "SND_fn_pvMallocSnd: Alloc Failed");
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(
        zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(total)));
    if (!block) {
        SND_fn_vDisplayError(SND_ERR_MEMORY, "SND_fn_pvMallocSnd: Alloc Failed");
        return nullptr;
    }
    uintptr_t p = reinterpret_cast<uintptr_t>(block) + kAlignedHeader;
    // Moves up to the next boundary, at most `step` bytes, which the total has reserved. With
    // 8-byte pointers and alignment 16, a block at 0x1008 gives p = 0x1018, moved to 0x1020; the
    // two words then sit at 0x1010 and 0x1018, still inside the block.
    if (p & mask) p = (p & ~mask) + step;
    auto* words = reinterpret_cast<uintptr_t*>(p);
    words[-1] = reinterpret_cast<uintptr_t>(block);
    words[-2] = size;
    return reinterpret_cast<void*>(p);
}

void SND_fn_vFreeSndAligned(void* p, uint32_t) {
    if (!p) return;
    // The word just in front of p holds the real block address, so p must come from the aligned
    // allocator. The second argument is ignored.
    SND_fn_vFreeSnd(reinterpret_cast<void*>(static_cast<uintptr_t*>(p)[-1]));
}

// Always allocates anew and copies, so the address changes even when shrinking. A null p acts as a
// plain allocation and a size of 0 as a free.
void* SND_fn_pvReAllocSndAligned(void* p, uint32_t size, uint32_t alignment) {
    if (size == 0) {
        SND_fn_vFreeSndAligned(p, 0);
        return nullptr;
    }
    void* q = SND_fn_pvMallocSndAligned(size, alignment);
    // When the new allocation fails, the old block is neither freed nor changed, and the caller
    // still owns it.
    if (q && p) {
        uintptr_t old = static_cast<uintptr_t*>(p)[-2];
        // Copies the smaller of the two sizes, using the size word stored in front of the old
        // block; bytes gained by growing are left uninitialised.
        std::memcpy(q, p, old < size ? old : size);
        SND_fn_vFreeSndAligned(p, 0);
    }
    return q;
}

void SND_fn_vDeleteObject(void* object) { SND_fn_vFreeSnd(object); }

uint32_t SND_fn_vMemCopySnd(void* destination, const void* source, uint32_t count) {
    // The move form lets the two ranges overlap, despite the function's name.
    std::memmove(destination, source, count);
    return count;
}

void SND_fn_vMemMoveSnd(void* destination, const void* source, uint32_t count) {
    std::memmove(destination, source, count);
}

void SND_fn_vMemsetSnd(void* destination, uint8_t value, uint32_t count) {
    std::memset(destination, value, count);
}

// ---------------------------------------------------------------- packs

namespace {

constexpr uint32_t kFileCacheSize = 0x900000;
// Buffer size for streams created with a buffer_size of -2.
constexpr uint32_t kPartialStreamBuffer = 102400;

struct Packs {
    std::mutex lock;
    // Tells that opening was attempted, not that it succeeded: either pointer can be null while
    // this is true.
    bool opened = false;
    PackFile* main = nullptr;
    PackFile* local = nullptr;
};
Packs g_Packs;

PackFile* OpenPack(const char* name) {
    auto* pack = new PackFile;
    try {
        pack->Open(name);
    } catch (const zun::Exception&) {
        // A pack that cannot be opened is reported as null rather than as an exception, so callers
        // test the pointer.
        delete pack;
        return nullptr;
    }
    return pack;
}

// Both packs open on the first file operation; a missing localised pack stays
// absent.
void EnsurePacks() {
    std::lock_guard<std::mutex> guard(g_Packs.lock);
    if (g_Packs.opened) return;
    // Set before the attempts, so a pack that failed to open is not tried again on each lookup,
    // only after ClosePacks.
    g_Packs.opened = true;
    g_Packs.main = OpenPack("sound/sound");
    g_Packs.local = OpenPack("sound/soundlocal");
}

void LowerInPlace(char* s) {
    for (; *s; ++s) {
        // Folds ASCII letters only, which keeps the result independent of the locale.
        if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
    }
}

void NormaliseInPlace(char* s) {
    for (char* c = s; *c; ++c) {
        if (*c == '\\') *c = '/';
    }
    LowerInPlace(s);
}

// Both 0 and the invalid constant count as no handle, so the functions below accept the result of
// a failed open.
bool IsHandle(intptr_t h) { return h != 0 && h != SND_C_INVALID_HANDLE; }

}  // namespace

namespace snd {
void ClosePacks() {
    std::lock_guard<std::mutex> guard(g_Packs.lock);
    delete g_Packs.main;
    delete g_Packs.local;
    g_Packs.main = g_Packs.local = nullptr;
    // Lets the next lookup open both packs again.
    g_Packs.opened = false;
}
}  // namespace snd

// ---------------------------------------------------------------- files

intptr_t SND_fn_hOpenFileReadSnd(char* name) {
    if (!name) return SND_C_INVALID_HANDLE;
    // Rewrites the caller's buffer, so the name must be writable. Only the case is folded here;
    // backslashes stay as they are.
    LowerInPlace(name);
    EnsurePacks();
    if (!g_Packs.main) return SND_C_INVALID_HANDLE;
    PackStream* s = g_Packs.main->OpenEntry(name, kFileCacheSize);
    if (!s) return SND_C_INVALID_HANDLE;
    // Requests the entire entry at once, before the caller's first read.
    s->StartRead(0, s->GetEntrySize());
    return reinterpret_cast<intptr_t>(s);
}

uint32_t SND_fn_ulReadFileSnd(intptr_t file, uint32_t count, void* destination) {
    if (!IsHandle(file)) return 0;
    return reinterpret_cast<PackStream*>(file)->Read(count, destination);
}

uint32_t SND_fn_ulSeekFileSnd(intptr_t file, uint32_t offset, int32_t origin) {
    // A bad handle or origin answers 0xFFFFFFFF.
    if (!IsHandle(file) || origin < 0 || origin > 2) return 0xFFFFFFFFu;
    if (origin == 1) {
        plat::DebugOutput("SeekFile_Current not supported\n");
        origin = 0;
    }
    return reinterpret_cast<PackStream*>(file)->Seek(offset, origin);
}

void SND_fn_vCloseFileSnd(intptr_t file) {
    if (!IsHandle(file)) return;
    auto* s = reinterpret_cast<PackStream*>(file);
    s->Close();
    delete s;
}

bool SND_fn_bTestFileExistSnd(char* name) {
    if (!name) return false;
    // The caller's buffer is changed: "Music\A.WAV" becomes "music/a.wav". The answer concerns the
    // main pack alone, not the localised one.
    NormaliseInPlace(name);
    EnsurePacks();
    return g_Packs.main && g_Packs.main->EntryExists(name);
}

char SND_fn_cGetDirectorySeparator() { return '/'; }

// ---------------------------------------------------------------- streams

struct SND_tdst_AsyncStream {
    // Owned by the handle and never null in one that was handed out, which is why the stream
    // functions use it untested.
    PackStream* stream = nullptr;
    bool all_or_nothing = false;
};

// Nothing needs preparing, since creating a stream opens the packs on demand; both arguments are
// ignored.
bool SND_fn_bInitStreamAsyncSnd(uint32_t, float) { return true; }

intptr_t SND_fn_hCreateStreamAsyncSnd(char* name, int32_t buffer_size) {
    if (!name) return SND_C_INVALID_HANDLE;
    auto* h = new SND_tdst_AsyncStream;
    NormaliseInPlace(name);
    uint32_t size = static_cast<uint32_t>(buffer_size);
    // The value -2 asks for partial delivery and the fixed buffer; another value is taken as the
    // buffer size itself. So 65536 gives a 65536-byte buffer with all_or_nothing set, while -2
    // gives 102400 bytes with it clear.
    h->all_or_nothing = buffer_size != -2;
    if (!h->all_or_nothing) size = kPartialStreamBuffer;
    EnsurePacks();
    if (g_Packs.main) h->stream = g_Packs.main->OpenEntry(name, size);
    // The localised pack is searched only when the main one has no such entry, so a name present
    // in both comes from the main pack.
    if (!h->stream && g_Packs.local) h->stream = g_Packs.local->OpenEntry(name, size);
    if (!h->stream) {
        delete h;
        return SND_C_INVALID_HANDLE;
    }
    return reinterpret_cast<intptr_t>(h);
}

void SND_fn_vStartStreamAsyncSnd(intptr_t stream, uint32_t position, uint32_t count) {
    if (!IsHandle(stream)) return;
    reinterpret_cast<SND_tdst_AsyncStream*>(stream)->stream->StartRead(position, count);
}

void SND_fn_vAbortLastStreamAsyncSnd(intptr_t stream) {
    if (!IsHandle(stream)) return;
    reinterpret_cast<SND_tdst_AsyncStream*>(stream)->stream->Abort();
}

int32_t SND_fn_eSynchStreamAsyncSnd(intptr_t stream, uint32_t count, void* destination,
                                    uint32_t* received) {
    uint32_t got = 0;
    // An invalid handle reports 3 with zero bytes received, the same code as a stream that ended
    // short.
    int32_t result = 3;
    if (IsHandle(stream)) {
        auto* h = reinterpret_cast<SND_tdst_AsyncStream*>(stream);
        switch (h->stream->Sync(count, destination, &got, h->all_or_nothing)) {
        case PackStream::SYNC_PARTIAL: result = 0; break;
        case PackStream::SYNC_COMPLETE: result = 1; break;
        case PackStream::SYNC_END_SHORT: result = 3; break;
        case PackStream::SYNC_NOT_READY: result = 4; break;
        case PackStream::SYNC_SHORT: result = 2; break;
        default: result = 3; break;
        }
    }
    if (received) *received = got;
    return result;
}

bool SND_fn_bIsLastStreamAsyncDoneSnd(intptr_t stream) {
    // No stream counts as done, so a caller polling for completion does not wait forever.
    if (!IsHandle(stream)) return true;
    return reinterpret_cast<SND_tdst_AsyncStream*>(stream)->stream->IsDone();
}

void SND_fn_vDestroyStreamAsyncSnd(intptr_t stream) {
    if (!IsHandle(stream)) return;
    auto* h = reinterpret_cast<SND_tdst_AsyncStream*>(stream);
    // The stream is closed before it is deleted, and the wrapper goes last because it holds the
    // pointer. The handle is dead afterwards.
    h->stream->Close();
    delete h->stream;
    delete h;
}

namespace snd {
uint32_t StreamEntrySize(intptr_t stream) {
    if (!IsHandle(stream)) return 0;
    return reinterpret_cast<SND_tdst_AsyncStream*>(stream)->stream->GetEntrySize();
}

// Polls until no read is in flight and returns false if some still are at the deadline. The time
// is looked at only after a busy answer, so a timeout of 0 makes a single check. Without a reader
// there is nothing to wait for.
bool WaitForStreamReads(uint32_t timeout_ms) {
    zun::StreamReader* reader = BIG_gpst_StreamReader;
    if (!reader) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (reader->HasReadsInFlight()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}
}  // namespace snd

// ---------------------------------------------------------------- tests

// The three processor tests answer from the compiler's feature tests; no code
// depends on them.
bool SND_Is_SSE_Supported() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("sse");
#else
    return false;
#endif
}

bool SND_fn_bTestSnd_Pentium() {
#if defined(__x86_64__) || defined(__i386__)
    return true;
#else
    return false;
#endif
}

bool SND_fn_bTestSnd_MMX() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("mmx");
#else
    return false;
#endif
}

namespace snd {
// Gives the bit number of a wave-out format flag, four per rate step. 8-bit mono at 11025 Hz is 2
// + 1 - 3 + 0 = 0; 16-bit stereo at 44100 Hz is 4 + 2 - 3 + 8 = 11. Rates between steps count as
// the higher one, and those above 22050 share the last.
int32_t WaveOutFormatBit(uint16_t channels, uint32_t rate, uint16_t bits) {
    int32_t r = rate <= 11025 ? 0 : rate <= 22050 ? 1 : 2;
    return (bits / 8) * 2 + channels - 3 + 4 * r;
}
}  // namespace snd

bool SND_fn_bTestSnd_WinMM(const void* format) {
    if (!format) return false;
    // Every format the wave-out flags name is one the mixer plays: the test
    // comes down to whether an output sink opens at all.
    return plat::audio::OutputAvailable();
}

bool SND_fn_bTestSnd_Win32() { return true; }
bool SND_fn_bTestSnd_WinNT4() { return false; }
