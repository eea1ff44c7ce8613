/*
 * Serves the far end of the pull chains with bytes copied from memory, bytes read from
 * asynchronous streams, or counted silence that writes no samples. The factory hands out a source
 * only once its first part is in place. A streamed source keeps two handles, one pending and one
 * active: Queue opens the pending one, Restart only checks that it exists, and GetDataByte
 * promotes it and later closes it at the end of the part. A shared count of starting streams goes
 * up in Queue and down at promotion or destruction, and it decides whether another stream may
 * start.
 */
#include "SoundSource.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Managers/sndmanager.h"
#include "../snddata.h"
#include "../sndldbin.h"
#include "../sndpc.h"

namespace {

// The registry of the streams that are starting (counted toward the cap).
constexpr uint32_t kRegistrySize = 16;
// Raised by SStream::Queue and lowered when a pending stream becomes active or its source is
// destroyed, so streams already playing take no place.
uint32_t g_ulStreamCount = 0;
int32_t g_alStreamIds[kRegistrySize] = {};
char g_szStatus[256] = {};

// Positions are 16.16: byte positions beyond 32767 wrap, as the records do.
SndReal AsReal(uint32_t bytes) { return static_cast<SndReal>(bytes); }

void Report(int32_t code, const char* format, const char* a) {
    char text[512];
    std::snprintf(text, sizeof text, format, a);
    SND_fn_vDisplayErrorEx(code, text, 0);
}

void Report(int32_t code, const char* format, int32_t a, const char* b) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b);
    SND_fn_vDisplayErrorEx(code, text, 0);
}

}  // namespace

// The owner pointer is untyped but must point at a SND_tdst_BinRes; null gives id 0.
int32_t SND_fn_lOwnerResId(const void* owner) {
    return owner ? static_cast<const SND_tdst_BinRes*>(owner)->lId : 0;
}

// Only sample and multitrack resources carry a descriptor, and only a streamed one has a file to
// name; the rest answer "unknown", so the result is never null.
const char* SND_fn_szOwnerFileName(const void* owner) {
    if (!owner) return "unknown";
    const auto* r = static_cast<const SND_tdst_BinRes*>(owner);
    const SND_tdst_SampleDescriptor* d = nullptr;
    if (r->ulType == SND_C_TYPE_SAMPLE) d = &r->stSample.stDesc;
    if (r->ulType == SND_C_TYPE_MULTITRACK) d = &r->stMulti.stDesc;
    if (!d || !d->ulStreamed || d->szFileName[0] == 0) return "unknown";
    return d->szFileName;
}

// ---------------------------------------------------------------- SMemory

int32_t SMemory::Restart(const SND_tdst_SampleDescriptor* descriptor, void* owner) {
    // A null descriptor is refused before anything changes, so the source keeps its current part.
    if (!descriptor) return 0;
    Reset();
    if (owner) m_pOwner = owner;
    // The descriptor is copied, but its pData still points at the resource's memory, which must
    // outlive the reading.
    m_stDesc = *descriptor;
    m_stFormat.ulKind = 2;
    m_ulPosition = 0;
    m_bNotified = false;
    // Half the buffer size is the point of early notice: with a buffer of 8192 bytes, C_PREFETCH
    // comes once 4096 bytes or fewer remain.
    m_ulThreshold = m_stDesc.ulBufferSize / 2;
    return 1;
}

int32_t SMemory::GetDataByte(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    // States 1 and 2 are handed back as the result with nothing delivered; 2 is set below once the
    // data runs out.
    if (m_lState == 1 || m_lState == 2) return m_lState;
    uint32_t n = request->ulCount, size = m_stDesc.ulSize;
    // Takes the smaller of the request and what remains, without adding position and count, which
    // could overflow. With size 1000, position 900 and a request of 200, 900 is not below 800, so
    // k is 100.
    uint32_t k = (n < size && m_ulPosition < size - n) ? n : size - m_ulPosition;
    if (k) std::memcpy(request->pBuffer, m_stDesc.pData + m_ulPosition, k);
    m_ulPosition += k;
    *delivered = k;
    // The end is told together with the last bytes: 400 asked at position 600 of 1000 gives 400
    // bytes and C_END_OF_STREAM. A caller must use the delivered count even with that code.
    if (k == n && m_ulPosition < size) {
        // The notice is given once per Restart; seeking back does not arm it again.
        if (!m_bNotified && size - m_ulPosition <= m_ulThreshold) {
            m_bNotified = true;
            return C_PREFETCH;
        }
        return C_OK;
    }
    m_lState = 2;
    return C_END_OF_STREAM;
}

// With a size of 1000, position 1400 lands on 1000, while 1501 is reported and changes nothing.
// Only a position inside the range also reopens an ended source.
void SMemory::SetPosByte(uint32_t position) {
    uint32_t size = m_stDesc.ulSize;
    if (position <= size) {
        m_ulPosition = position;
        m_lState = 0;
    } else if (position - size <= 500) {
        m_ulPosition = size;
    } else {
        SND_fn_vDisplayErrorEx(
            SND_ERR_MISUSE,
            "SMemory::SetPosByte() -> A position is requested that is out of memory resource range.", 0);
    }
}

SndReal SMemory::GetPosByte() { return m_lState == 2 ? C_ENDED_POSITION : AsReal(m_ulPosition); }

// ---------------------------------------------------------------- SStream

SStream::SStream() { m_stFormat.ulKind = 2; }

// Both handles are aborted before either is destroyed. A stream that never became active still
// holds its place in the count and gives it back here; the test for zero keeps the count from
// wrapping after ResetStreamsForTests.
SStream::~SStream() {
    if (m_hActive != -1) SND_fn_vAbortLastStreamAsyncSnd(m_hActive);
    if (m_hPending != -1) SND_fn_vAbortLastStreamAsyncSnd(m_hPending);
    if (m_hActive != -1) SND_fn_vDestroyStreamAsyncSnd(m_hActive);
    if (m_hPending != -1) SND_fn_vDestroyStreamAsyncSnd(m_hPending);
    if (m_bCounted && g_ulStreamCount) --g_ulStreamCount;
}

// Opens the next part as the pending stream and counts it. Returns 0 for a null descriptor, a full
// count or a stream that cannot be created; a part already active plays on in each case.
int32_t SStream::Queue(const SND_tdst_SampleDescriptor* descriptor) {
    if (!descriptor) return 0;
    uint32_t cap = SND_fn_ulGetStreamCap();
    int32_t id = SND_fn_lOwnerResId(m_pOwner);
    if (!(g_ulStreamCount < cap)) {
        char message[1024];
        int used = std::snprintf(message, sizeof message,
                                 "There are currently more than %d Streaming Source playing at the same time "
                                 "!\n->Res 0x%x cannot be started because ",
                                 static_cast<int32_t>(cap), static_cast<uint32_t>(id));
        int status = std::snprintf(g_szStatus, sizeof g_szStatus, ">%d streams, 0x%08X not started, playing: ",
                                   static_cast<int32_t>(cap), static_cast<uint32_t>(id));
        // The count may exceed the registry when the cap is above 16, so the list stops at its
        // size. Three ids read as "0x1, 0x2 and 0x3".
        uint32_t listed = g_ulStreamCount < kRegistrySize ? g_ulStreamCount : kRegistrySize;
        for (uint32_t i = 0; i < listed; ++i) {
            const char* format = i == 0 ? "0x%x" : (i + 1 == listed ? " and 0x%x" : ", 0x%x");
            char item[32];
            int len = std::snprintf(item, sizeof item, format, static_cast<uint32_t>(g_alStreamIds[i]));
            // Strictly below the size leaves a byte for the terminator that is copied too. The two
            // texts are bounded apart, so an id may fit one and not the other.
            if (used + len < 1024) {
                std::memcpy(message + used, item, static_cast<size_t>(len) + 1);
                used += len;
            }
            if (status + len < 256) {
                std::memcpy(g_szStatus + status, item, static_cast<size_t>(len) + 1);
                status += len;
            }
        }
        const char tail[] = " are already being streamed.\n";
        // Here sizeof already includes the terminator, hence the comparison with equality.
        if (used + static_cast<int>(sizeof tail) <= 1024) std::memcpy(message + used, tail, sizeof tail);
        SND_fn_vDisplayErrorEx(SND_ERR_WARNING, message, 0);
        return 0;
    }
    char path[256];
    char name[41];
    // A name that fills all 40 bytes may have no terminator, so it gets one in a longer buffer
    // before it is resolved.
    std::memcpy(name, descriptor->szFileName, 40);
    name[40] = 0;
    SND_fn_vResolveFileName(name, path, 256);
    intptr_t handle = SND_fn_hCreateStreamAsyncSnd(path, static_cast<int32_t>(descriptor->ulBufferSize));
    if (handle == -1) return 0;
    std::memcpy(m_szFileName, descriptor->szFileName, sizeof m_szFileName);
    m_szFileName[sizeof m_szFileName - 1] = 0;
    m_hPending = handle;
    SND_fn_vStartStreamAsyncSnd(handle, descriptor->ulOffset, descriptor->ulSize);
    m_ulPendingLength = m_ulPendingToRead = descriptor->ulSize;
    // Beyond 16 entries a stream is still counted, only not listed.
    if (g_ulStreamCount < kRegistrySize) g_alStreamIds[g_ulStreamCount] = id;
    ++g_ulStreamCount;
    m_bCounted = true;
    return 1;
}

// The descriptor is ignored because Queue has already opened the part; without a pending stream
// the restart fails.
int32_t SStream::Restart(const SND_tdst_SampleDescriptor*, void* owner) {
    m_pOwner = owner;
    return m_hPending != -1;
}

// Closes the active part so that the next read turns to the pending one. The delivered count is
// cleared only at that read, so until then GetPosByte still gives the position reached in the
// finished part.
int32_t SStream::EndPart() {
    SND_fn_vDestroyStreamAsyncSnd(m_hActive);
    m_hActive = -1;
    m_bRestartPosition = true;
    m_ulActiveLength = 0;
    return C_END_OF_STREAM;
}

int32_t SStream::GetDataByte(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    if (m_bRestartPosition) {
        m_bRestartPosition = false;
        m_ulDelivered = 0;
    }
    *delivered = 0;
    if (m_lState == 1 || m_lState == 2) return m_lState;
    uint32_t n = request->ulCount;
    uint32_t got = 0;
    if (m_hActive == -1) {
        if (m_hPending == -1) return C_END_OF_STREAM;
        // The pending stream is promoted once its last request is done. C_PREFETCH then tells the
        // caller that the pending slot is free for the following part.
        if (SND_fn_bIsLastStreamAsyncDoneSnd(m_hPending)) {
            SND_fn_eSynchStreamAsyncSnd(m_hPending, n, request->pBuffer, &got);
            *delivered = got;
            m_ulDelivered += got;
            m_hActive = m_hPending;
            // The remainder is carried over before the pending figures are cleared: 10000 bytes
            // pending with 2048 just read leave 7936 minus nothing more than that read, so later
            // reads stay inside the part.
            m_ulActiveToRead = m_ulPendingToRead - got;
            m_ulActiveLength = m_ulPendingLength;
            m_hPending = -1;
            m_ulPendingLength = m_ulPendingToRead = 0;
            if (m_bCounted) {
                if (g_ulStreamCount) --g_ulStreamCount;
                m_bCounted = false;
            }
            return C_PREFETCH;
        }
        // Data can be delivered before promotion; the stream stays pending and counted meanwhile.
        uint32_t k = n < m_ulPendingToRead ? n : m_ulPendingToRead;
        int32_t r = SND_fn_eSynchStreamAsyncSnd(m_hPending, k, request->pBuffer, &got);
        m_ulPendingToRead -= got;
        *delivered = got;
        m_ulDelivered += got;
        // Codes 1 and 3 mean the file ended while the part was still starting, which is reported
        // as damage; code 4 only asks the caller to come back.
        switch (r) {
        case 0: return C_OK;
        case 1:
        case 3:
            Report(SND_ERR_DAMAGED_FILE, "End of file %s occured too soon (file is probably not big enough).",
                   m_szFileName);
            return C_END_OF_STREAM;
        case 4: return C_NOT_READY;
        default:
            Report(SND_ERR_DAMAGED_FILE, "Unexpected error %d while streaming %s.", r, m_szFileName);
            return C_END_OF_STREAM;
        }
    }
    // Never asks for more than the part has left, since the request may be larger.
    uint32_t k = n < m_ulActiveToRead ? n : m_ulActiveToRead;
    int32_t r = SND_fn_eSynchStreamAsyncSnd(m_hActive, k, request->pBuffer, &got);
    m_ulActiveToRead -= got;
    *delivered = got;
    m_ulDelivered += got;
    switch (r) {
    case 0: return C_OK;
    case 4:
        // Code 4 is a plain wait only if bytes are missing; with the whole request served it is
        // reported and the part is ended.
        if (got < k) return C_NOT_READY;
        Report(SND_ERR_DAMAGED_FILE, "GetData requested too many data while streaming %s.", m_szFileName);
        return EndPart();
    case 3:
        // Code 3 is a normal end when all the requested bytes came; a shortage is reported first,
        // and the part ends either way.
        if (got != k) Report(SND_ERR_DAMAGED_FILE, "Size of file %s size was lower than expected.", m_szFileName);
        return EndPart();
    case 1: return EndPart();
    default: {
        char text[128];
        std::snprintf(text, sizeof text, "Unexpected return value %d for SND_fn_eSynchStreamAsyncSnd.", r);
        SND_fn_vDisplayErrorEx(SND_ERR_DAMAGED_FILE, text, 0);
        // An unknown code leaves the active handle open; the destructor closes it.
        return C_ERROR;
    }
    }
}

SndReal SStream::GetPosByte() { return m_lState == 2 ? C_ENDED_POSITION : AsReal(m_ulDelivered); }

// ---------------------------------------------------------------- factory

int32_t SND_fn_bCreateSource(SoundSource** out, const SND_tdst_SampleDescriptor* descriptor, void* owner) {
    *out = nullptr;
    if (!descriptor) return -1;
    if (descriptor->ulStreamed) {
        auto* s = new (std::nothrow) SStream;
        if (!s) {
            SND_fn_vDisplayError(SND_ERR_MISUSE, "SStream Error: Not enough memory to create streaming source.");
            return -1;
        }
        // The owner must be set before Queue, which takes the resource id from it for the registry
        // and the refusal message.
        s->SetOwner(owner);
        if (!s->Queue(descriptor)) {
            delete s;
            return -1;
        }
        *out = s;
        return 0;
    }
    auto* m = new (std::nothrow) SMemory;
    if (!m) return -1;
    m->SetOwner(owner);
    if (!m->Restart(descriptor, owner)) {
        delete m;
        return -1;
    }
    *out = m;
    return 0;
}

// ---------------------------------------------------------------- silence

int32_t SND_fn_bCreateSilenceSource(SilenceSource** out, const SoundFormat* format, uint32_t length, uint32_t rate) {
    *out = nullptr;
    // The rate is a divisor here and in GetData, so zero must not get through.
    if (length == 0 || rate == 0) return -1;
    auto* s = new (std::nothrow) SilenceSource;
    if (!s) return -1;
    if (!s->SetFormat(format)) {
        delete s;
        return -1;
    }
    s->m_ulRate = rate;
    s->m_ulLength = length;
    // Samples become 16.16 seconds: 66150 samples at 44100 give 98304, which is 1.5 s. The shift
    // needs 64 bits, as 66150 shifted by 16 no longer fits in 32.
    s->m_rDuration = static_cast<SndReal>((static_cast<int64_t>(length) << 16) / rate);
    *out = s;
    return 0;
}

// A negative time becomes the start. The state is untouched, so a seek does not revive an ended
// source.
void SilenceSource::SetPos(SndReal seconds) { m_rPosition = seconds < 0 ? 0 : seconds; }

SndReal SilenceSource::GetPos() { return m_lState == 2 ? C_ENDED_POSITION : m_rPosition; }

// Moves the position by the length of the request and leaves the buffer untouched; the return code
// tells the caller that the count stands for silence.
int32_t SilenceSource::GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    if (m_lState == 1 || m_lState == 2) return m_lState;
    uint32_t n = request->ulCount;
    int64_t t = (static_cast<int64_t>(n) << 16) / m_ulRate;
    // The last block is cut to what remains: 4096 (1/16 s) at 48000 gives 3000 samples. Reaching
    // the duration exactly is not yet the end; the next request that lasts any time reports it.
    if (m_rPosition + t > m_rDuration) {
        *delivered = static_cast<uint32_t>((static_cast<int64_t>(m_rDuration - m_rPosition) * m_ulRate) >> 16);
        m_lState = 2;
        m_rPosition = C_ENDED_POSITION;
        m_bNotified = false;
        return C_END_OF_SILENCE;
    }
    m_rPosition += static_cast<SndReal>(t);
    // When the countdown runs out only the flag drops, which CountdownArmed shows; the silence
    // itself goes on.
    if (m_bArmed) {
        m_rCountdown -= static_cast<SndReal>(t);
        if (m_rCountdown <= 0) m_bArmed = false;
    }
    *delivered = n;
    // The lead of 0x8000 is half a second in 16.16, and the notice comes once, when less than that
    // remains.
    if (m_rDuration - m_rPosition >= m_rPrefetchLead || m_bNotified) return C_SILENCE;
    m_bNotified = true;
    return C_PREFETCH_SILENCE;
}

// State 1 makes GetData return at once, so the position and the countdown both stand still until
// ResumeSilence.
int32_t SilenceSource::PauseSilence() {
    if (m_lState == 2) return 0;
    m_lState = 1;
    return 1;
}

int32_t SilenceSource::ResumeSilence() {
    if (m_lState == 2) return 0;
    m_lState = 0;
    return 1;
}

void SilenceSource::ArmCountdown(SndReal seconds) {
    m_rCountdown = seconds;
    m_bArmed = true;
}

void SilenceSource::DisarmCountdown() { m_bArmed = false; }

// ---------------------------------------------------------------- service

bool SND_fn_bInitStreamService() {
    // The allocator comes first, and the stream layer is not started if it fails.
    if (!SND_fn_bInitMallocSnd()) return false;
    // Scales the setting to a fraction: 65535 becomes 1.0 and 32767 becomes 0.5.
    float setting = static_cast<float>(SND_fn_ulGetStreamSetting() + 1) / 65536.0f;
    return SND_fn_bInitStreamAsyncSnd(SND_fn_ulGetStreamCap(), setting);
}

void SND_fn_vEmptyModuleHook() {}

void SND_fn_vDesInitStreamService() { SND_fn_vEmptyModuleHook(); }

uint32_t SND_fn_ulGetEditorIdFromSoundEventName(uint32_t) { return 0xFFFFFFFFu; }
uint32_t SND_fn_hGetSoundEventHandleFromSectionName(uint32_t) { return 0; }
uint32_t SND_fn_ulGetNumberOfSoundEventInGroup(uint32_t) { return 0; }
SndReal SND_fn_rSqrtRealSnd(SndReal) { return 0; }
uint32_t SND_fn_ulGetListOfSoundEventGroupName(uint32_t, uint32_t) { return 0; }

namespace snd {
uint32_t StreamCount() { return g_ulStreamCount; }
// Gives the live array, not a copy, so its content changes as streams are queued.
const int32_t* StreamRegistry() { return g_alStreamIds; }
const char* StreamStatusLine() { return g_szStatus; }
void ResetStreamsForTests() {
    g_ulStreamCount = 0;
    std::memset(g_alStreamIds, 0, sizeof g_alStreamIds);
    g_szStatus[0] = 0;
}
}  // namespace snd
