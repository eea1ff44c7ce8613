// The renderer's sample buffers (loading into buffer pairs, the DS3D cache)
// and its hardware voices.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "RDSound3D.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "../../../snddata.h"
#include "../../../sndmaths.h"
#include "../../../sndmicro.h"
#include "../../../sndpc.h"
#include "../../../sndreal.h"
#include "../../../sndvect.h"

namespace audio = plat::audio;

namespace {

// A step copies at most this much, so loading a big sample is spread over several calls. 150000
// bytes go as 66688, 66688 and 16624, which takes three steps.
constexpr uint32_t kWriteStep = 66688;  // bytes copied into a buffer per step
constexpr int32_t kErrorRange = 29;

// Turns the device result into a plain yes or no. The call text goes along so that the report can
// name the call that failed.
bool Failed(audio::HResult r, const char* call) { return SND_fn_bCheckDirectSound(r, call) == 0; }

// Memory from here is zero-filled and no constructor runs, so T must be usable with all bytes
// zero. The loaders, jobs and voices rely on it: their state 0, null pointers and zero counters
// come from this fill and are not set again.
template <class T>
T* Alloc() {
    auto* p = static_cast<T*>(SND_fn_pvMallocSnd(sizeof(T)));
    if (p) std::memset(static_cast<void*>(p), 0, sizeof(T));
    return p;
}

// ---------------------------------------------------------------- buffer wrapper

bool InitBufferEx(DSBufferEx* b, audio::SoundBuffer* buffer, bool is3d) {
    *b = {};
    if (Failed(buffer->QueryBuffer(&b->m_lpDSBuffer8),
               "pDSBuffer->QueryInterface(IID_IDirectSoundBuffer8, (LPVOID*)&m_lpDSBuffer8)"))
        return false;
    // A 2D buffer keeps its 3D pointer null and both 3D flags at 0. The other functions test those
    // flags before they touch the 3D interface.
    if (!is3d) return true;
    if (Failed(buffer->QueryBuffer3D(&b->m_lpDSBuffer3D8),
               "pDSBuffer->QueryInterface(IID_IDirectSound3DBuffer8, (LPVOID*)&m_lpDSBuffer3D8)") ||
        Failed(b->m_lpDSBuffer3D8->SetMode(audio::kMode3DNormal, audio::kApplyDeferred),
               "m_lpDSBuffer3D8->SetMode(DS3DMODE_NORMAL, DS3D_DEFERRED)")) {
        // Either call may have failed, so the 3D interface can still be null here, while the plain
        // one was obtained above.
        if (b->m_lpDSBuffer3D8) b->m_lpDSBuffer3D8->Release();
        b->m_lpDSBuffer8->Release();
        *b = {};
        return false;
    }
    b->ul3DCapable = b->ul3DOn = 1;
    return true;
}

// Releases the interfaces and the wrapper itself, so the pointer is dead afterwards. Null is
// accepted, which lets callers pass a missing attack or loop part without a test.
void ReleaseBufferEx(DSBufferEx* b) {
    if (!b) return;
    if (b->m_lpEAXBuffer) b->m_lpEAXBuffer->Release();
    if (b->m_lpDSBuffer3D8) b->m_lpDSBuffer3D8->Release();
    if (b->m_lpDSBuffer8) b->m_lpDSBuffer8->Release();
    *b = {};
    SND_fn_vFreeSnd(b);
}

// Switches a buffer between positioned and plain playing. ul3DOn mirrors the mode last asked of
// the device, and SetParam, SetDistances and PlayBuffer choose their path by it, so the mode must
// not be changed elsewhere without updating the flag.
void Set3DMode(DSBufferEx* b, bool on) {
    if (!b || !b->ul3DCapable || b->ul3DOn == (on ? 1u : 0u)) return;
    b->ul3DOn = on ? 1 : 0;
    b->m_lpDSBuffer3D8->SetMode(on ? audio::kMode3DNormal : audio::kMode3DDisable, audio::kApplyDeferred);
}

// ---------------------------------------------------------------- asynchronous writes

struct DSBufferWrite {
    // Not owned: the sample bytes must stay in memory until the write has finished.
    const uint8_t* pSource;
    uint32_t m_dwNbBytes, m_dwBytes1, m_dwBytes2;
    // The locked region comes back in up to two parts, each with its own size and its own copy
    // counter.
    void *m_lpvPtr1, *m_lpvPtr2;
    uint32_t ulCopied1, ulCopied2;
    uint32_t ulState;  // 0 not locked, 1 copying, 2 copied, 3 failed, 4 done
    audio::SoundBuffer* pBuffer;
};

// 1 failed, 2 pending, 3 done.
int32_t StepWriteJob(DSBufferWrite* w) {
    if (w->ulState == 0) {
        if (Failed(w->pBuffer->Lock(0, w->m_dwNbBytes, &w->m_lpvPtr1, &w->m_dwBytes1, &w->m_lpvPtr2, &w->m_dwBytes2, 0),
                   "m_lpDSBuffer8->Lock(0, m_dwNbBytes, &m_lpvPtr1, &m_dwBytes1, &m_lpvPtr2, &m_dwBytes2, 0)")) {
            w->ulState = 3;
        } else {
            w->ulState = 1;
        }
    }
    // Not an else branch: the call that takes the lock also copies the first portion.
    if (w->ulState == 1) {
        uint32_t budget = kWriteStep;
        // One call works on one part. When the first part is finished with budget to spare, the
        // second still waits for the next call.
        if (w->ulCopied1 < w->m_dwBytes1) {
            uint32_t n = std::min(budget, w->m_dwBytes1 - w->ulCopied1);
            std::memcpy(static_cast<uint8_t*>(w->m_lpvPtr1) + w->ulCopied1, w->pSource + w->ulCopied1, n);
            w->ulCopied1 += n;
        } else if (w->ulCopied2 < w->m_dwBytes2) {
            uint32_t n = std::min(budget, w->m_dwBytes2 - w->ulCopied2);
            // The second part continues the source where the first ended, hence the offset of
            // m_dwBytes1. With 1000 bytes in the first part, its first byte is source byte 1000.
            std::memcpy(static_cast<uint8_t*>(w->m_lpvPtr2) + w->ulCopied2, w->pSource + w->m_dwBytes1 + w->ulCopied2, n);
            w->ulCopied2 += n;
        }
        if (w->ulCopied1 >= w->m_dwBytes1 && w->ulCopied2 >= w->m_dwBytes2) {
            w->ulState = 2;
            w->ulState = Failed(w->pBuffer->Unlock(w->m_lpvPtr1, w->m_dwBytes1, w->m_lpvPtr2, w->m_dwBytes2),
                                "m_lpDSBuffer8->Unlock(m_lpvPtr1, m_dwBytes1, m_lpvPtr2, m_dwBytes2)")
                             ? 3
                             : 4;
        }
    }
    return w->ulState == 3 ? 1 : w->ulState == 4 ? 3 : 2;
}

// Only records the job. The lock and the copying start with the first StepWrite.
DSBufferWrite* CreateWrite(DSBufferEx* b, const uint8_t* data, uint32_t bytes) {
    auto* w = Alloc<DSBufferWrite>();
    if (!w) {
        SND_fn_vDisplayErrorEx(SND_ERR_MEMORY, "Problem while Allocating memory.", 3);
        return nullptr;
    }
    w->pSource = data;
    w->m_dwNbBytes = bytes;
    w->pBuffer = b->m_lpDSBuffer8;
    return w;
}

// Steps a write and frees it once it is no longer pending.
int32_t StepWrite(DSBufferWrite*& w) {
    if (!w) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "Invalid async DirectSound buffer write data handle.");
        return 0;
    }
    int32_t r = StepWriteJob(w);
    if (r != 2) {
        SND_fn_vFreeSnd(w);
        w = nullptr;
    }
    return r;
}

// ---------------------------------------------------------------- pair creation

struct DSBufferPairLoader {
    DSBufferWrite* pWrite;
    uint32_t ulAttackBytes, ulLoopBytes;
    uint32_t ul3D;
    audio::SoundDevice* pDevice;
    audio::BufferDesc m_dsBufferDesc;
    DSBufferEx *pAttack, *pLoop;
    audio::WaveFormat stFormat;
    uint32_t ulState;  // 0 describe, 1 attack, 2 attack write, 3 loop, 4 loop write, 6 failed, 7 done
    // Start of the sample data: the bytes before the loop, directly followed by the loop.
    const uint8_t* pData;
    SND_tdst_BinRes* pSample;
    // Points at the renderer's count of created buffers, so the renderer must outlive the loader.
    uint32_t* pCreated;
};

// Attack and loop buffer share one descriptor, in which only the byte count changes between the
// two calls. Null means that nothing is left over from the attempt.
DSBufferEx* CreateBuffer(DSBufferPairLoader* l, uint32_t bytes, const char* call) {
    l->m_dsBufferDesc.dwBufferBytes = bytes;
    audio::SoundBuffer* raw = nullptr;
    if (Failed(l->pDevice->CreateSoundBuffer(&l->m_dsBufferDesc, &raw, nullptr), call)) return nullptr;
    // Counted as soon as the device has made the buffer, even if wrapping it fails below.
    ++*l->pCreated;
    auto* b = Alloc<DSBufferEx>();
    if (!b || !InitBufferEx(b, raw, l->ul3D != 0)) {
        SND_fn_vFreeSnd(b);
        raw->Release();
        return nullptr;
    }
    raw->Release();  // the wrapper keeps its own interfaces
    if (b->ul3DCapable) b->ulEaxRoom = l->pSample->stSample.ulReverb;
    return b;
}

// Gives back all that the loader holds and parks it in state 6, where each further step answers
// failed. Pointers are cleared because the loader itself lives on until EndPairJob.
void FailLoader(DSBufferPairLoader* l) {
    if (l->pWrite) {
        SND_fn_vFreeSnd(l->pWrite);
        l->pWrite = nullptr;
    }
    ReleaseBufferEx(l->pAttack);
    ReleaseBufferEx(l->pLoop);
    l->pAttack = l->pLoop = nullptr;
    l->ulState = 6;
}

// 1 failed, 2 pending, 3 done.
int32_t StepPairLoader(DSBufferPairLoader* l) {
    const SND_tdst_SampleRes& s = l->pSample->stSample;
    switch (l->ulState) {
    case 0: {
        audio::WaveFormat& f = l->stFormat;
        f = {};
        f.wFormatTag = 1;
        f.nChannels = s.uwChannels;
        f.nSamplesPerSec = s.ulRate;
        f.wBitsPerSample = s.uwBits;
        // Bytes per frame: mono 16-bit gives 1 * 16 / 8 = 2, stereo 4.
        f.nBlockAlign = static_cast<uint16_t>(s.uwChannels * s.uwBits / 8);
        f.nAvgBytesPerSec = s.ulRate * f.nBlockAlign;
        l->m_dsBufferDesc = {};
        l->m_dsBufferDesc.dwSize = 36;
        // A DirectSound 3D buffer takes one channel, so a stereo sample gets a plain buffer even
        // when it is marked 3D. AdjustParams turns its position into level and pan instead.
        l->ul3D = s.uwChannels == 1 && s.ul3D ? 1 : 0;
        l->m_dsBufferDesc.dwFlags = (l->ul3D ? 0x400B0u : 0x400E0u) | audio::kCapsGlobalFocus;
        if (l->ul3D) RDSound3D::GetAlgorithmGuid(&l->m_dsBufferDesc.guid3DAlgorithm);
        // The descriptor points into the loader itself, so the loader must not be moved or copied
        // between steps.
        l->m_dsBufferDesc.lpwfxFormat = &l->stFormat;
        SND_fn_vPairSizes(l->pSample, &l->ulAttackBytes, &l->ulLoopBytes);
        l->ulState = 1;
        return 2;
    }
    case 1:
        // Without bytes before the loop there is no attack buffer. pAttack stays null, and playing
        // starts directly with the loop buffer.
        if (l->ulAttackBytes == 0) {
            l->ulState = 3;
            return 2;
        }
        l->pAttack = CreateBuffer(l, l->ulAttackBytes,
                                  "m_lpDSObject8->CreateSoundBuffer(&m_dsBufferDesc, &lpAttackDSBuffer, NULL)");
        // The attack write begins at the first sample byte and runs on into the loop's data for
        // the extra part that SND_fn_vPairSizes added.
        if (!l->pAttack || !(l->pWrite = CreateWrite(l->pAttack, l->pData, l->ulAttackBytes))) {
            FailLoader(l);
            return 1;
        }
        l->ulState = 2;
        [[fallthrough]];
    case 2:
    case 4: {
        // Both writes share this step, and the state tells which one ended: 2 moves on to the loop
        // buffer, 4 finishes the loader.
        int32_t r = StepWrite(l->pWrite);
        if (r == 2) return 2;
        if (r != 3) {
            FailLoader(l);
            return 1;
        }
        l->ulState = l->ulState == 2 ? 3 : 7;
        return l->ulState == 7 ? 3 : 2;
    }
    case 3: {
        if (l->ulLoopBytes == 0) {
            l->ulState = 7;
            return 3;
        }
        l->pLoop = CreateBuffer(l, l->ulLoopBytes,
                                "m_lpDSObject8->CreateSoundBuffer(&m_dsBufferDesc, &lpLoopDSBuffer, NULL)");
        // The loop buffer begins at the loop's own first byte. The piece of loop at the end of the
        // attack buffer is thus held twice, which SwitchToLoop relies on.
        uint32_t attack = s.ulLoop ? s.ulLoopStartBytes : s.stDesc.ulSize;
        if (!l->pLoop || !(l->pWrite = CreateWrite(l->pLoop, l->pData + attack, l->ulLoopBytes))) {
            FailLoader(l);
            return 1;
        }
        l->ulState = 4;
        int32_t r = StepWrite(l->pWrite);
        if (r == 2) return 2;
        if (r != 3) {
            FailLoader(l);
            return 1;
        }
        l->ulState = 7;
        return 3;
    }
    case 6: return 1;
    default: return 3;
    }
}

// A pair creation job: 0 loading, 1 make the pair, 2 failed, 3 done.
struct PairJob {
    DSBufferPair* pPair;
    DSBufferPairLoader* pLoader;
    SND_tdst_BinRes* pSample;
    uint32_t ulPreallocated;
    uint32_t ulState;
};

// The data pointer is read once here, so pHardData must be set before the job starts and its bytes
// must stay until the job ends.
PairJob* StartPairJob(audio::SoundDevice* device, SND_tdst_BinRes* sample, uint32_t preallocated, uint32_t* created) {
    auto* j = Alloc<PairJob>();
    auto* l = Alloc<DSBufferPairLoader>();
    if (!j || !l) {
        SND_fn_vFreeSnd(j);
        SND_fn_vFreeSnd(l);
        return nullptr;
    }
    l->pDevice = device;
    l->pSample = sample;
    l->pData = sample->stSample.pHardData;
    l->pCreated = created;
    j->pLoader = l;
    j->pSample = sample;
    j->ulPreallocated = preallocated;
    return j;
}

// Frees the loader but not its buffers, which by then belong to the pair or have been released by
// FailLoader. StepPairJob calls it on ending and callers call it again, and the cleared pointer
// makes the second call do nothing.
void EndPairJob(PairJob* j) {
    if (j->pLoader) {
        if (j->pLoader->pWrite) SND_fn_vFreeSnd(j->pLoader->pWrite);
        SND_fn_vFreeSnd(j->pLoader);
        j->pLoader = nullptr;
    }
}

// 1 failed, 2 pending, 3 done (the pair in the job).
int32_t StepPairJob(PairJob* j) {
    if (j->ulState == 0) {
        int32_t r = StepPairLoader(j->pLoader);
        if (r == 2) return 2;
        j->ulState = r == 3 ? 1 : 2;
    }
    if (j->ulState == 1) {
        DSBufferPairLoader* l = j->pLoader;
        auto* p = Alloc<DSBufferPair>();
        // The buffers exist but have no owner yet, so they are released here, before the loader
        // that points to them goes.
        if (!p) {
            FailLoader(l);
            j->ulState = 2;
        } else {
            p->pAttack = l->pAttack;
            p->pLoop = l->pLoop;
            p->stCache.ulPreallocated = j->ulPreallocated;
            // What the cache charges for the pair: both buffers together, including the piece of
            // loop that is stored twice.
            p->stCache.ulSize = l->ulAttackBytes + l->ulLoopBytes;
            // The sample's address is the key under which AcquirePair finds a cached pair again,
            // so the sample must not move while pairs of it exist.
            p->stCache.ulKey = reinterpret_cast<uintptr_t>(j->pSample);
            p->stCache.apObjects[0] = p->pAttack ? p->pAttack->m_lpDSBuffer8 : nullptr;
            p->stCache.apObjects[1] = p->pLoop ? p->pLoop->m_lpDSBuffer8 : nullptr;
            j->pPair = p;
            j->ulState = 3;
        }
        EndPairJob(j);
    }
    if (j->ulState == 2) EndPairJob(j);
    return j->ulState == 3 ? 3 : 1;
}

// ---------------------------------------------------------------- resource loader

struct ResLoader {
    PairJob* pJob;
    const SND_tdst_StoredRes* pStored;
    SND_tdst_BinRes* pSample;
    SND_tdst_DataSpan stData;
    audio::SoundDevice* pDevice;
    uint32_t ulState;  // 0 copy, 1 next pair, 2 wait for pair, 3 failed, 4 done
    uint32_t ulNext;
};

// The stored sample record into the memory record. False when the data it
// names does not lie inside the block it comes with.
bool CopyDescriptor(const SND_tdst_StoredRes* st, SND_tdst_BinRes* r, SND_tdst_DataSpan data) {
    auto w = [st](uint32_t at) { return SND_fn_ulStoredWord(st, at); };
    SND_tdst_SampleRes& s = r->stSample;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    r->lId = static_cast<int32_t>(w(0));
    r->ulType = SND_C_TYPE_SAMPLE;
    r->rVolume = static_cast<SndReal>(w(20));
    s.ulPanAllowed = w(24);
    s.ulReverb = w(28);
    s.ul3D = w(32);
    s.ulLoop = w(40);
    s.ulSoftware = w(44);
    s.ulLoopStartFrames = w(48);
    s.ulLoopStartBytes = w(52);
    s.ulRate = w(68);
    // One stored word carries two values: the low half the bits per sample, the high half the
    // channel count.
    s.uwBits = static_cast<uint16_t>(w(72) & 0xFFFF);
    s.uwChannels = static_cast<uint16_t>(w(72) >> 16);
    s.ulDecoderType = w(76);
    s.lInstanceLimit = -1;
    SND_tdst_SampleDescriptor& d = s.stDesc;
    d.ulStreamed = w(36);
    d.ulOffset = w(16);
    d.ulBufferSize = w(64);
    // Summed in 64 bits so that a damaged record is noticed: 0xFFFFFFF0 + 0x20 would wrap to 0x10
    // in 32 bits and pass the checks below as a tiny sample.
    uint64_t total = uint64_t{w(52)} + (s.ulLoop ? w(60) : 0);
    uint64_t frames = uint64_t{w(48)} + (s.ulLoop ? w(56) : 0);
    if (total > 0xFFFFFFFFu || frames > 0xFFFFFFFFu) return false;
    d.ulSize = static_cast<uint32_t>(total);
    d.ulLength = static_cast<uint32_t>(frames);
    if (s.ulLoopStartBytes > d.ulSize) s.ulLoopStartBytes = d.ulSize;
    if (!SND_fn_bIsPlayableLayout(s.ulRate, s.uwChannels) || s.uwBits != 16) return false;
    if (d.ulStreamed) {
        // The stored name takes 37 bytes and may lack an end mark, so one is added.
        std::memcpy(d.szFileName, st->aucBytes + 80, 37);
        d.szFileName[37] = 0;
        // Keeps a streamed sample off the hardware path whatever its record says, so no buffer
        // pairs are made for it.
        s.ulSoftware = 1;
        return true;
    }
    // The sum is formed in 64 bits, so a large offset cannot wrap round and seem to lie inside the
    // block.
    if (!data.pData || uint64_t{d.ulOffset} + d.ulSize > data.ulSize) return false;
    d.pData = data.pData + d.ulOffset;
    if (!s.ulSoftware) {
        // Hardware buffers hold 16-bit frames: their counts follow the bytes.
        s.pHardData = d.pData;
        // The channel count serves as shift because a 16-bit frame is 2 bytes in mono (shift 1)
        // and 4 in stereo (shift 2): 5000 stereo bytes are 1250 frames. It holds for one and two
        // channels only, as three would need a division by 6.
        uint32_t shift = s.uwChannels;
        s.ulLoopStartFrames = s.ulLoopStartBytes >> shift;
        d.ulLength = d.ulSize >> shift;
    }
    return true;
}

}  // namespace

// Attenuates the far side on a logarithmic scale, with 64 as the centre. Pan 32 gives 2000 *
// log10(0.5), which is -602, and pan 96 mirrors it to +602. The ends are fixed values because the
// logarithm has none at 0.
int32_t SND_fn_lPanTable(uint32_t pan) {
    if (pan == 0) return audio::kPanLeft;
    if (pan >= 128) return audio::kPanRight;
    if (pan == 64) return 0;
    if (pan < 64) return static_cast<int32_t>(std::lround(2000.0 * std::log10(pan / 64.0)));
    return -SND_fn_lPanTable(128 - pan);
}

// Splits a sample into its two buffers. With 10000 bytes before the loop, 100000 in total and
// 88200 bytes per second, the extra is 17640, so the attack gets 27640 bytes and the loop 90000.
void SND_fn_vPairSizes(const SND_tdst_BinRes* sample, uint32_t* attack, uint32_t* loop) {
    const SND_tdst_SampleRes& s = sample->stSample;
    uint32_t total = s.stDesc.ulSize;
    if (!s.ulLoop) {
        *attack = total;
        *loop = 0;
        return;
    }
    uint32_t a = s.ulLoopStartBytes;
    *loop = total - a;
    if (a == 0) {
        *attack = 0;
        return;
    }
    // The attack buffer carries 0.2 s of the loop, so that the switch has
    // slack; a shorter loop is carried whole.
    int64_t extra = -static_cast<int64_t>(static_cast<double>(s.stDesc.ulBufferSize) * -0.2);
    // Cuts the extra to whole 16-bit frames so that the attack does not end inside one. At 44096
    // bytes per second in stereo, 8819 becomes 8816. The lower bound of 1 avoids a division by
    // zero without channels.
    extra -= extra % std::max<uint32_t>(1, s.uwChannels * 2u);
    *attack = static_cast<uint32_t>(std::min<int64_t>(int64_t{a} + extra, total));
}

// Nothing is read yet: the work is done by StepResourceLoader. The record, the sample and the
// bytes behind the span are kept by pointer and must stay until the load ends. Answers -1 without
// memory.
intptr_t RDSound3D::CreateResourceLoader(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* sample, uintptr_t,
                                         SND_tdst_DataSpan data) {
    auto* l = Alloc<ResLoader>();
    if (!l) return -1;
    l->pStored = stored;
    l->pSample = sample;
    l->stData = data;
    l->pDevice = m_lpDSObject8;
    return reinterpret_cast<intptr_t>(l);
}

// Answers 1 failed, 2 pending, 3 done, and 0 for a handle that names no loader. With 1 or 3 the
// loader has been freed, so the handle must not be stepped again.
int32_t RDSound3D::StepResourceLoader(intptr_t handle) {
    if (handle == 0 || handle == -1) return 0;
    auto* l = reinterpret_cast<ResLoader*>(handle);
    SND_tdst_BinRes* r = l->pSample;
    SND_tdst_SampleRes& s = r->stSample;
    if (l->ulState == 0) {
        if (!CopyDescriptor(l->pStored, r, l->stData)) {
            // Streamed and software samples need no device buffers and are ready with the record
            // alone.
            l->ulState = 3;
        } else if (s.stDesc.ulStreamed || s.ulSoftware) {
            l->ulState = 4;
        } else {
            uint32_t count = SND_fn_ulStoredWord(l->pStored, 120);
            s.lInstanceLimit = static_cast<int32_t>(SND_fn_ulStoredWord(l->pStored, 124));
            // Bounds the number of pairs taken from the record before it sizes an allocation.
            // Without a device no pair could be made either.
            if (count > 64 || !l->pDevice) {
                l->ulState = 3;
            } else {
                s.ulPairCount = 0;
                s.ppPairs = count ? static_cast<DSBufferPair**>(SND_fn_pvMallocSnd(count * sizeof(DSBufferPair*)))
                                  : nullptr;
                if (count && !s.ppPairs) l->ulState = 3;
                else {
                    // The entries are cleared before the count is set, because a load that fails
                    // halfway is undone by walking the whole list, and ReleasePair skips null.
                    for (uint32_t i = 0; i < count; ++i) s.ppPairs[i] = nullptr;
                    s.ulPairCount = count;
                    // A sample with a positive limit gets a voice manager of its own, which
                    // SND_fn_lHardPlay then uses instead of calling PlayVoice directly. Other
                    // values leave the sample without one.
                    if (s.lInstanceLimit > 0) {
                        s.pOwnManager = Alloc<SND_tdst_VoicePriorityManager>();
                        SND_tdst_VoiceOperations ops{};
                        // The operations are plain function pointers and cannot carry a renderer,
                        // so each looks up the global instance and answers as for a failed or dead
                        // voice when there is none.
                        ops.pfn_lStart = [](SND_tdst_BinRes* res, const SND_tdst_SoundParams* p, int32_t pr) {
                            return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->PlayVoice(res, p, pr) : -1;
                        };
                        ops.pfn_bUpdate = [](int32_t v, const SND_tdst_SoundParams* p) {
                            return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->UpdateVoice(v, p) : 0;
                        };
                        ops.pfn_vPause = [](int32_t v) {
                            if (RDSound3D_gpoInstance) RDSound3D_gpoInstance->PauseVoice(v);
                        };
                        ops.pfn_lResume = [](int32_t v) {
                            return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->ResumeVoice(v) : 0;
                        };
                        ops.pfn_vStop = [](int32_t v) {
                            if (RDSound3D_gpoInstance) RDSound3D_gpoInstance->StopVoice(v);
                        };
                        ops.pfn_rValue = [](int32_t v) {
                            return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->GetVoicePosition(v) : SND_C_MINUS_ONE;
                        };
                        ops.pfn_bStillPlaying = [](int32_t v) {
                            return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->IsVoicePlaying(v) : 0;
                        };
                        if (!s.pOwnManager ||
                            !SND_fn_bInitVoicePriorityManagerOneGroup(s.pOwnManager, &ops,
                                                                      static_cast<uint32_t>(s.lInstanceLimit)))
                            l->ulState = 3;
                    }
                    // Stays untouched when the voice manager could not be set up, since the state
                    // is then already 3.
                    if (l->ulState == 0) l->ulState = 1;
                }
            }
        }
    }
    while (l->ulState == 1 || l->ulState == 2) {
        if (l->ulState == 1) {
            if (l->ulNext >= s.ulPairCount) {
                l->ulState = 4;
                break;
            }
            // These pairs are marked preallocated: RecyclePair leaves them with the sample instead
            // of moving them to the cache.
            l->pJob = StartPairJob(l->pDevice, r, 1, &m_ulBuffersCreated);
            if (!l->pJob) {
                l->ulState = 3;
                break;
            }
            l->ulState = 2;
        }
        int32_t j = StepPairJob(l->pJob);
        if (j == 2) return 2;
        if (j == 3) {
            // The pair now belongs to the sample. StepPairJob has already freed the loader inside,
            // so the job alone remains to be freed.
            s.ppPairs[l->ulNext++] = l->pJob->pPair;
            SND_fn_vFreeSnd(l->pJob);
            l->pJob = nullptr;
            l->ulState = 1;
            return 2;
        }
        l->ulState = 3;
    }
    // Reached with a job only when its step failed, since a finished job is freed and cleared
    // above.
    if (l->pJob) {
        EndPairJob(l->pJob);
        SND_fn_vFreeSnd(l->pJob);
    }
    int32_t answer = l->ulState == 4 ? 3 : 1;
    if (answer == 1) {
        // What the failed load made is given back.
        r->ulLoaded = 1;
        // UnloadResource passes over a sample that is not marked loaded, hence the flag set just
        // before. The data block is not freed, as it still belongs to the caller, and the type
        // cleared by the unload is put back after it.
        UnloadResource(r, 0);
        r->ulType = SND_C_TYPE_SAMPLE;
    }
    SND_fn_vFreeSnd(l);
    return answer;
}

void RDSound3D::ReleasePair(DSBufferPair* p) {
    if (!p) return;
    ReleaseBufferEx(p->pAttack);
    ReleaseBufferEx(p->pLoop);
    SND_fn_vFreeSnd(p);
}

// Frees what the load made, by kind of sample. The streamed test has to come first, because a
// streamed sample is also marked software but owns no data block. The flag ulLoaded is left as it
// is.
int32_t RDSound3D::UnloadResource(SND_tdst_BinRes* r, int32_t free_data) {
    if (!r || !r->ulLoaded) {
        if (r) r->ulType = 0;
        return 0;
    }
    SND_tdst_SampleRes& s = r->stSample;
    int32_t answer = 0;
    if (s.stDesc.ulStreamed) {
        answer = static_cast<int32_t>(s.stDesc.ulStreamed);
    } else if (s.ulSoftware) {
        answer = static_cast<int32_t>(s.ulSoftware);
        // A software sample plays straight from its data: the block read for
        // it goes as a hardware sample's does.
        if (free_data) {
            SND_fn_vFreeSnd(const_cast<uint8_t*>(s.stDesc.pData));
            s.stDesc.pData = nullptr;
        }
    } else {
        if (s.pOwnManager) {
            SND_fn_vFreeVoiceGroups(s.pOwnManager);
            SND_fn_vFreeSnd(s.pOwnManager);
            s.pOwnManager = nullptr;
        }
        for (uint32_t i = 0; i < s.ulPairCount; ++i) ReleasePair(s.ppPairs[i]);
        SND_fn_vFreeSnd(s.ppPairs);
        s.ppPairs = nullptr;
        s.ulPairCount = 0;
        if (free_data) SND_fn_vFreeSnd(const_cast<uint8_t*>(s.pHardData));
        s.pHardData = nullptr;
        // Pairs of this sample waiting in the cache must go too: a later sample at the same
        // address would have the same key and would play the old sound.
        while (SND_tdst_CachedBuffer* b = SND_fn_pCacheTakeByKey(&m_stCache, reinterpret_cast<uintptr_t>(r)))
            ReleasePair(reinterpret_cast<DSBufferPair*>(b));
    }
    r->ulType = 0;
    return answer;
}

// Looks for a free pair in order of cost: the sample's own preallocated ones, then the cache, then
// a newly made one. Null means that none could be had. The caller hands the pair back through
// RecyclePair.
DSBufferPair* RDSound3D::AcquirePair(SND_tdst_BinRes* r, const SND_tdst_SoundParams* params) {
    SND_tdst_SampleRes& s = r->stSample;
    DSBufferPair* pair = nullptr;
    for (uint32_t i = 0; i < s.ulPairCount && !pair; ++i) {
        if (s.ppPairs[i] && !s.ppPairs[i]->stCache.ulInUse) pair = s.ppPairs[i];
    }
    if (!pair) {
        if (SND_tdst_CachedBuffer* b = SND_fn_pCacheTakeByKey(&m_stCache, reinterpret_cast<uintptr_t>(r)))
            pair = reinterpret_cast<DSBufferPair*>(b);
    }
    if (!pair && m_lpDSObject8 && s.pHardData) {
        PairJob* j = StartPairJob(m_lpDSObject8, r, 0, &m_ulBuffersCreated);
        if (j) {
            int32_t answer;
            // Runs the whole creation in one go, since the voice needs its buffers now. Playing a
            // large sample without a free pair therefore takes as long as copying all of it.
            while ((answer = StepPairJob(j)) == 2) {
            }
            if (answer == 3) pair = j->pPair;
            EndPairJob(j);
            SND_fn_vFreeSnd(j);
        }
    }
    if (!pair) return nullptr;
    pair->stCache.ulInUse = 1;
    // A reused pair may come from a voice of the other kind, so the 3D mode is set anew each time.
    // On buffers without 3D ability this does nothing.
    bool positioned = params && !(params->ulFlags & SND_C_PARAM_2D);
    Set3DMode(pair->pAttack, positioned);
    Set3DMode(pair->pLoop, positioned);
    return pair;
}

// Takes a pair back from a voice. Preallocated pairs just become free again, and others go to the
// cache, or are released if the cache cannot hold them at all.
void RDSound3D::RecyclePair(DSBufferPair* p) {
    if (!p) return;
    for (DSBufferEx* b : {p->pAttack, p->pLoop}) {
        if (b) b->m_lpDSBuffer8->SetCurrentPosition(0);
    }
    p->stCache.ulInUse = 0;
    if (p->stCache.ulPreallocated) return;
    if (!SND_fn_bBufferFitsCache(&m_stCache, &p->stCache)) {
        ReleasePair(p);
        return;
    }
    // Drops the oldest pairs until this one fits. With 100 bytes free and 300 needed, dropping a
    // pair of 250 leaves 350 and ends the loop.
    while (m_stCache.ulCapacity - m_stCache.ulUsed < p->stCache.ulSize) {
        SND_tdst_CachedBuffer* old = SND_fn_pCacheTakeOldest(&m_stCache);
        if (!old) break;
        ReleasePair(reinterpret_cast<DSBufferPair*>(old));
    }
    // The tag must be set before the insertion, which sorts by it. A pair used recently is thus
    // dropped later than one from an earlier frame.
    p->stCache.ulTag = m_ulFrameCounter;
    SND_fn_vCacheInsertByTag(&m_stCache, &p->stCache);
}

// ---------------------------------------------------------------- hardware voices

namespace {

// The voices in the order they were started, linked through the voices themselves. PlayVoice
// appends and RemoveVoice unlinks.
struct VoiceList {
    SND_tdst_HardVoice* first = nullptr;
    SND_tdst_HardVoice* last = nullptr;
    uint32_t count = 0;
};
VoiceList g_Voices;

// Both 0 and -1 stand for no voice. Any other handle is turned back into a pointer unchecked, so
// it must not be used once StopVoice has run or IsVoicePlaying has answered 0, as both free the
// voice.
SND_tdst_HardVoice* AsVoice(int32_t handle) {
    if (handle == -1 || handle == 0) return nullptr;
    return static_cast<SND_tdst_HardVoice*>(plat::FromEngineAddress(static_cast<uint32_t>(handle)));
}

// Unlinks and frees the voice alone. Its pair has to go through RecyclePair first, or the last
// pointer to it is lost.
void RemoveVoice(SND_tdst_HardVoice* v) {
    if (v->pPrevious) v->pPrevious->pNext = v->pNext;
    else g_Voices.first = v->pNext;
    if (v->pNext) v->pNext->pPrevious = v->pPrevious;
    else g_Voices.last = v->pPrevious;
    --g_Voices.count;
    SND_fn_vFreeSnd(v);
}

SndReal Clamp96(SndReal v) { return v < SND_C_MIN_DB ? SND_C_MIN_DB : v; }

// The buffer that is heard: the attack until the switch, then the loop. A pair without attack uses
// its loop from the start. The result can be null, so callers test it.
DSBufferEx* CurrentBuffer(SND_tdst_HardVoice* v) {
    if (!v->pPair) return nullptr;
    if (v->ulSwitched || !v->pPair->pAttack) return v->pPair->pLoop;
    return v->pPair->pAttack;
}

// Sets the device's own fading range from the roll-off, or from the defaults if the sound carries
// none. The 16.16 values become floats, 0x28000 giving 2.5. Without a linear end the maximum is so
// large that it has no practical effect.
void SetDistances(DSBufferEx* b, const SND_tdst_SoundParams* p, float min_default, float max_default) {
    if (!b || !b->ul3DOn) return;
    float mn = min_default, mx = max_default;
    if (p->ulFlags & SND_C_PARAM_ROLL_OFF) {
        mn = static_cast<float>(p->stRollOff.rDistSatur) / 65536.0f;
        mx = p->stRollOff.rTransitLinear == SND_C_MINUS_ONE
                 ? 1.0e9f
                 : static_cast<float>(p->stRollOff.rDistInaudible) / 65536.0f;
    }
    b->m_lpDSBuffer3D8->SetMinDistance(mn, audio::kApplyDeferred);
    b->m_lpDSBuffer3D8->SetMaxDistance(mx, audio::kApplyDeferred);
}

}  // namespace

// Changes the record it is given, adding the sample's own volume. Callers therefore pass a copy
// and keep the original in stParams: adjusting an adjusted record would add that volume again.
void RDSound3D::AdjustParams(const SND_tdst_BinRes* r, SND_tdst_SoundParams* p) {
    // A positioned sound with several channels has no 3D buffer, so its position is worked out
    // here into pitch, level and pan. Where the sample does not allow pan it stays at the centre,
    // 64.
    if (!(p->ulFlags & SND_C_PARAM_2D) && r->ulType == SND_C_TYPE_SAMPLE && r->stSample.uwChannels > 1) {
        SND_tdst_PrivSndPar priv{};
        SND_fn_vSndParToPrivSndPar(p, &priv, SND_C_MODE_PAN);
        p->rPitch = priv.rPitch;
        p->rVolume = priv.rLevel;
        p->ulPan = r->stSample.ulPanAllowed ? priv.ucPan : 64;
    }
    p->rVolume = Clamp96(p->rVolume + r->rVolume);
}

// Sends pitch, volume and place to one buffer. A buffer in 3D mode gets a position and velocity
// and leaves the placing to the device. Others get the level and pan worked out from the
// parameters.
void RDSound3D::SetParam(DSBufferEx* b, const SND_tdst_SoundParams* p, uint32_t rate) {
    auto set_frequency = [&](SndReal pitch) {
        // The pitch is a 16.16 factor on the sample rate: 0x18000 is 1.5 and makes 22050 Hz into
        // 33075. A value out of range is reported but still passed on, with negatives held at 0.
        double f = std::trunc(static_cast<double>(pitch) / 65536.0 * rate);
        if (f < 100.0 || f > 100000.0) {
            char text[96];
            std::snprintf(text, sizeof text, "frequency: %.0f out of range for Direct Sound", f);
            SND_fn_vDisplayErrorEx(kErrorRange, text, 3);
        }
        b->m_lpDSBuffer8->SetFrequency(static_cast<uint32_t>(std::max(0.0, f)));
    };
    if (b->ul3DOn) {
        set_frequency(p->rPitch);
        // From 16.16 decibels to the device's hundredths: -6 dB becomes -600.
        int32_t v = static_cast<int32_t>(static_cast<double>(p->rVolume) / 65536.0 * 100.0);
        // A component beyond 8192 units says only "very far": held there, the
        // distance below stays representable whatever the two positions.
        auto apart = [](SndReal a, SndReal b) {
            constexpr int64_t kFar = int64_t{1} << 29;
            const int64_t d = int64_t{a} - b;
            return static_cast<SndReal>(d > kFar ? kFar : d < -kFar ? -kFar : d);
        };
        SND_tdst_Vector d{apart(p->stPosition.x, m_stListener.stPosition.x),
                          apart(p->stPosition.y, m_stListener.stPosition.y),
                          apart(p->stPosition.z, m_stListener.stPosition.z)};
        SndReal dist = SND_fn_rPseudoNormeVectorSnd(&d);
        SND_tdst_RollOff roll = p->stRollOff;
        if (!(p->ulFlags & SND_C_PARAM_ROLL_OFF)) SND_fn_vGetDefaultRollOff(&roll);
        SndReal a = SND_fn_rDistanceToVolumeEx(dist, &roll);
        // The same roll-off without its far end. The device fades with distance by itself, so only
        // what the full curve takes away beyond this one is added to the volume.
        SND_tdst_RollOff near = roll;
        near.rTransitLinear = near.rDistInaudible = SND_C_MINUS_ONE;
        SndReal bvol = SND_fn_rDistanceToVolumeEx(dist, &near);
        // With -20 dB on the full curve and -14 dB on the near one, another -600 is added. A
        // positive difference is ignored, so this step cannot make a sound louder.
        if (a - bvol < 0) v += static_cast<int32_t>(static_cast<double>(a - bvol) / 65536.0 * 100.0);
        v = std::max(v, audio::kVolumeMin);
        b->m_lpDSBuffer8->SetVolume(std::min(v, 0));
        // Pitch and volume have been set by now. The position and velocity keep their former
        // values.
        if (p->ulFlags & SND_C_PARAM_2D) {
            SND_fn_vDisplayErrorEx(kErrorRange,
                                   "\nSetParam : No position specified for a 3D buffer.  Position requested for 3D "
                                   "buffers.\n)",
                                   3);
            return;
        }
        auto f = [](SndReal r) { return static_cast<float>(r) / 65536.0f; };
        // The z axis of the tool layer runs opposite to the device's, so z changes sign here and
        // in the velocity below.
        b->m_lpDSBuffer3D8->SetPosition(f(p->stPosition.x), f(p->stPosition.y), -f(p->stPosition.z),
                                        audio::kApplyDeferred);
        // A source that moves exactly like the listener has no relative speed and so no Doppler
        // shift. The listener's velocity comes from the device's own listener record and needs no
        // change of sign.
        if (p->ulFlags & SND_C_PARAM_NO_DOPPLER)
            b->m_lpDSBuffer3D8->SetVelocity(m_stListener3D.vVelocity.x, m_stListener3D.vVelocity.y,
                                            m_stListener3D.vVelocity.z, audio::kApplyDeferred);
        else
            b->m_lpDSBuffer3D8->SetVelocity(f(p->stVelocity.x), f(p->stVelocity.y), -f(p->stVelocity.z),
                                            audio::kApplyDeferred);
        return;
    }
    SND_tdst_PrivSndPar priv{};
    SND_fn_vSndParToPrivSndPar(p, &priv, SND_C_MODE_PAN);
    set_frequency(priv.rPitch);
    // DirectSound gives a 3D buffer no pan control, so a mono 3D sample played in 2D has its level
    // set but not its pan.
    if (!b->ul3DCapable) b->m_lpDSBuffer8->SetPan(SND_fn_lPanTable(priv.ucPan));
    int32_t v = static_cast<int32_t>(static_cast<double>(priv.rLevel) / 65536.0 * 100.0);
    b->m_lpDSBuffer8->SetVolume(std::clamp(v, audio::kVolumeMin, 0));
}

// Prepares both buffers, although only one is started, and fails only if there is none. Distances
// are set when the buffer that plays first is in 3D mode.
bool RDSound3D::SetupVoiceBuffers(DSBufferEx* attack, DSBufferEx* loop, const SND_tdst_SoundParams* p, int32_t,
                                  uint32_t rate) {
    if (!attack && !loop) return false;
    for (DSBufferEx* b : {attack, loop}) {
        if (!b) continue;
        b->m_lpDSBuffer8->SetVolume(audio::kVolumeMin);
        b->m_lpDSBuffer8->SetVolume(0);
        SetParam(b, p, rate);
    }
    DSBufferEx* first = attack ? attack : loop;
    if (first->ul3DOn) {
        SetDistances(attack, p, m_fMinDistance, m_fMaxDistance);
        SetDistances(loop, p, m_fMinDistance, m_fMaxDistance);
    }
    return true;
}

// Starts the attack if there is one, otherwise the loop. Passing a null attack is how SwitchToLoop
// and ResumeVoice ask for the loop buffer.
bool RDSound3D::PlayBuffer(DSBufferEx* attack, DSBufferEx* loop, int32_t priority) {
    DSBufferEx* b = attack ? attack : loop;
    if (!b) return false;
    uint32_t flags = (!b->ul3DOn || RDSound3D_gl3DAudioOff.load()) ? audio::kPlayLocSoftware : 0u;
    b->m_lpDSBuffer8->AcquireResources(flags, 0, nullptr);
    uint32_t status = 0;
    SND_fn_bCheckDirectSound(b->m_lpDSBuffer8->GetStatus(&status), "lpDSBufferEx->GetStatus(&dwStatus)");
    // Added after AcquireResources, which takes just the placement. The attack must play once, so
    // only the loop buffer gets this flag.
    if (b == loop) flags |= audio::kPlayLooping;
    return !Failed(b->m_lpDSBuffer8->Play(0, static_cast<uint32_t>(priority), flags),
                   "lpDSBufferEx->Play(0, lPrio, dwFlags)");
}

// Prepares a voice but does not start it: it waits in state 2 until StartWaitingVoices. Answers
// the handle, or -1 with nothing left behind.
int32_t RDSound3D::PlayVoice(SND_tdst_BinRes* r, const SND_tdst_SoundParams* params, int32_t priority) {
    if (!r || !params) return -1;
    auto* v = Alloc<SND_tdst_HardVoice>();
    if (!v) {
        SND_fn_vDisplayError(SND_ERR_MEMORY, "Out of Memory!");
        return -1;
    }
    v->ulState = 1;
    v->lPriority = priority;
    v->pPrevious = g_Voices.last;
    v->pList = &g_Voices;
    if (g_Voices.last) g_Voices.last->pNext = v;
    else g_Voices.first = v;
    g_Voices.last = v;
    ++g_Voices.count;
    v->pPair = AcquirePair(r, params);
    // The voice is already in the list at this point, so each failure from here on has to unlink
    // it.
    if (!v->pPair) {
        RemoveVoice(v);
        return -1;
    }
    v->stParams = *params;
    v->pResource = r;
    // Without an attack buffer the voice counts as switched from the start, so resuming picks the
    // loop at once.
    v->ulSwitched = v->pPair->pAttack ? 0 : 1;
    SND_tdst_SoundParams p = *params;
    AdjustParams(r, &p);
    if (!SetupVoiceBuffers(v->pPair->pAttack, v->pPair->pLoop, &p, priority, r->stSample.ulRate)) {
        RecyclePair(v->pPair);
        RemoveVoice(v);
        return -1;
    }
    v->ulState = 2;
    return static_cast<int32_t>(plat::ToEngineAddress(v));
}

// A paused voice keeps waiting and starts in a later call after it is resumed. One that cannot be
// played falls to state 1, and the next IsVoicePlaying then clears it away.
void RDSound3D::StartWaitingVoices() {
    for (SND_tdst_HardVoice* v = g_Voices.first; v; v = v->pNext) {
        if (v->ulState != 2 || v->ulPaused) continue;
        v->ulState = PlayBuffer(v->pPair->pAttack, v->pPair->pLoop, v->lPriority) ? 3 : 1;
    }
}

// Carries on in the loop buffer at the place the attack buffer has reached. The attack is stopped
// after the loop has started, so that no gap opens between them.
void RDSound3D::SwitchToLoop(SND_tdst_HardVoice* v) {
    DSBufferEx* attack = v->pPair->pAttack;
    DSBufferEx* loop = v->pPair->pLoop;
    uint32_t play = 0, write = 0;
    SND_fn_bCheckDirectSound(attack->m_lpDSBuffer8->GetCurrentPosition(&play, &write),
                             "lpDSAttackBufferEx->GetCurrentPosition(&dwCurPos, &dwWriteCurPos)");
    uint32_t length = v->pResource->stSample.ulLoopStartBytes;
    // The attack buffer runs on into the loop, so the distance past the loop start is the place in
    // the loop buffer. With the loop at 10000 and the cursor at 10480, the loop starts at 480.
    uint32_t pos = play > length ? play - length : 0;
    SND_tdst_SoundParams p = v->stParams;
    AdjustParams(v->pResource, &p);
    // Stopped until the loop really plays: if starting it fails, the voice stays in state 1 and is
    // cleared later.
    v->ulState = 1;
    v->ulSwitched = 1;
    SND_fn_bCheckDirectSound(loop->m_lpDSBuffer8->SetCurrentPosition(pos), "lpDSLoopBufferEx->SetCurrentPosition(dwPos)");
    loop->m_lpDSBuffer8->SetVolume(audio::kVolumeMin);
    loop->m_lpDSBuffer8->SetVolume(0);
    SetParam(loop, &p, v->pResource->stSample.ulRate);
    SetDistances(loop, &p, m_fMinDistance, m_fMaxDistance);
    if (PlayBuffer(nullptr, loop, v->lPriority)) v->ulState = 3;
    SND_fn_bCheckDirectSound(attack->m_lpDSBuffer8->Stop(), "lpDSAttackBufferEx->Stop()");
    SND_fn_bCheckDirectSound(attack->m_lpDSBuffer8->SetCurrentPosition(0), "lpDSAttackBufferEx->SetCurrentPosition(0)");
}

// Moves voices to their loop once the play cursor passes the loop start. The attack buffer holds
// at most 0.2 s of loop beyond it, so this must run again within that time or the attack ends
// before the switch.
void RDSound3D::UpdateVoices() {
    for (SND_tdst_HardVoice* v = g_Voices.first; v; v = v->pNext) {
        if (!v->pPair || !v->pPair->pAttack || !v->pPair->pLoop || v->ulSwitched || v->ulState != 3 || v->ulPaused)
            continue;
        uint32_t play = 0, write = 0;
        if (v->pPair->pAttack->m_lpDSBuffer8->GetCurrentPosition(&play, &write) != audio::kOk) continue;
        if (play >= v->pResource->stSample.ulLoopStartBytes) SwitchToLoop(v);
    }
}

int32_t RDSound3D::UpdateVoice(int32_t handle, const SND_tdst_SoundParams* params) {
    SND_tdst_HardVoice* v = AsVoice(handle);
    // IsVoicePlaying frees a voice that has ended, so after an answer of 0 the pointer v is dead
    // and must not be touched.
    if (!v || !IsVoicePlaying(handle)) return 0;
    v->stParams = *params;
    SND_tdst_SoundParams p = *params;
    AdjustParams(v->pResource, &p);
    for (DSBufferEx* b : {v->pPair->pAttack, v->pPair->pLoop}) {
        if (b) SetParam(b, &p, v->pResource->stSample.ulRate);
    }
    return 1;
}

// Stops the buffer without rewinding it, so that resuming goes on from the same place. A voice
// that is still waiting is just marked, and StartWaitingVoices passes over it.
void RDSound3D::PauseVoice(int32_t handle) {
    SND_tdst_HardVoice* v = AsVoice(handle);
    if (!v) return;
    if (v->ulState == 3 && !v->ulPaused) {
        // Must be read before ulPaused is set, because a paused voice answers with this stored
        // value. A second pause does not overwrite it.
        v->rPausePosition = GetVoicePosition(handle);
        if (DSBufferEx* b = CurrentBuffer(v)) SND_fn_bCheckDirectSound(b->m_lpDSBuffer8->Stop(), "lpDSBufferEx->Stop()");
    }
    v->ulPaused = 1;
}

int32_t RDSound3D::ResumeVoice(int32_t handle) {
    SND_tdst_HardVoice* v = AsVoice(handle);
    if (!v) return 0;
    v->ulPaused = 0;
    // A waiting voice needs no more than the cleared flag, as StartWaitingVoices will start it.
    if (v->ulState != 3) return 1;
    SND_tdst_SoundParams p = v->stParams;
    AdjustParams(v->pResource, &p);
    // After the switch the attack is left out, otherwise PlayBuffer would start the sound's
    // beginning again.
    DSBufferEx* attack = v->ulSwitched ? nullptr : v->pPair->pAttack;
    SetupVoiceBuffers(attack, v->pPair->pLoop, &p, v->lPriority, v->pResource->stSample.ulRate);
    // The answer is 1 even if playing fails. The state left here lets the next IsVoicePlaying end
    // the voice.
    v->ulState = 1;
    if (PlayBuffer(attack, v->pPair->pLoop, v->lPriority)) v->ulState = 3;
    return 1;
}

// Ends a voice in any state and hands its pair back. The handle is dead afterwards.
void RDSound3D::StopVoice(int32_t handle) {
    SND_tdst_HardVoice* v = AsVoice(handle);
    if (!v) return;
    if (DSBufferEx* b = CurrentBuffer(v); b && v->ulState == 3) {
        SND_fn_bCheckDirectSound(b->m_lpDSBuffer8->Stop(), "lpDSBufferEx->Stop()");
        SND_fn_bCheckDirectSound(b->m_lpDSBuffer8->SetCurrentPosition(0), "lpDSBufferEx->SetCurrentPosition(0)");
    }
    RecyclePair(v->pPair);
    RemoveVoice(v);
}

// The position in seconds as a 16.16 value. While looping it falls back to the loop start on each
// pass. A voice still waiting answers 0.
SndReal RDSound3D::GetVoicePosition(int32_t handle) {
    SND_tdst_HardVoice* v = AsVoice(handle);
    if (!v) return 0;
    if (v->ulPaused) return v->rPausePosition;
    uint64_t bytes = 0;
    if (v->ulState == 3) {
        if (DSBufferEx* b = CurrentBuffer(v)) {
            uint32_t play = 0, write = 0;
            SND_fn_bCheckDirectSound(b->m_lpDSBuffer8->GetCurrentPosition(&play, &write),
                                     "lpDSBufferEx->GetCurrentPosition(&dwCurPos, &dwWriteCurPos)");
            bytes = play;
            // The loop buffer counts from its own start, so the bytes before the loop are added.
            if (b == v->pPair->pLoop && v->pPair->pAttack) bytes += v->pResource->stSample.ulLoopStartBytes;
        }
    }
    uint32_t bps = v->pResource->stSample.stDesc.ulBufferSize;
    if (bps == 0) return 0;
    // At 88200 bytes per second, 44100 bytes give 32768, which is half a second. The 64-bit count
    // is needed because the shift would overflow 32 bits from 65536 bytes on.
    return static_cast<SndReal>((bytes << 16) / bps);
}

// More than a query: a voice found to have ended has its pair recycled and is freed before the 0
// is answered. Callers must drop the handle then.
int32_t RDSound3D::IsVoicePlaying(int32_t handle) {
    SND_tdst_HardVoice* v = AsVoice(handle);
    if (!v) return 0;
    if (v->ulState == 2) return 1;
    if (v->ulState == 3) {
        // The device buffer of a paused voice is stopped, so asking its status would wrongly end
        // the voice.
        if (v->ulPaused) return 1;
        uint32_t status = 0;
        DSBufferEx* b = CurrentBuffer(v);
        if (b) SND_fn_bCheckDirectSound(b->m_lpDSBuffer8->GetStatus(&status), "lpDSBufferEx->GetStatus(&dwStatus)");
        if ((status & (audio::kStatusPlaying | audio::kStatusLooping)) && !(status & audio::kStatusTerminated)) return 1;
    }
    RecyclePair(v->pPair);
    RemoveVoice(v);
    return 0;
}

// ---------------------------------------------------------------- the manager's callbacks

namespace {
// What the sound manager holds for a hardware sound. The flag is fixed when the sound starts and
// tells whether the handle belongs to the sample's own voice manager or directly to a renderer
// voice.
struct HardVoiceRef {
    uint32_t ulLimited;
    intptr_t hHandle;
    SND_tdst_BinRes* pResource;
};
HardVoiceRef* Ref(int32_t record) {
    if (record == -1 || record == 0) return nullptr;
    return static_cast<HardVoiceRef*>(plat::FromEngineAddress(static_cast<uint32_t>(record)));
}
}  // namespace

// Starts a sound by way of the sample's own manager if it has one, which enforces the instance
// limit, or directly. For a limited sound the later callbacks reach the manager through the
// sample, so the sample must stay loaded while the record is in use.
int32_t SND_fn_lHardPlay(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params, int32_t priority) {
    RDSound3D* r = RDSound3D_gpoInstance;
    auto* ref = Alloc<HardVoiceRef>();
    if (!ref || !r || !resource) {
        SND_fn_vFreeSnd(ref);
        return -1;
    }
    ref->pResource = resource;
    SND_tdst_VoicePriorityManager* own = resource->stSample.pOwnManager;
    if (resource->ulType == SND_C_TYPE_SAMPLE && own) {
        ref->ulLimited = 1;
        ref->hHandle = SND_fn_hAddManagedVoice(own, resource, params, priority);
    } else {
        ref->hHandle = r->PlayVoice(resource, params, priority);
    }
    // PlayVoice's 32-bit -1 keeps its value in the wider handle, so one test covers both ways of
    // starting.
    if (ref->hHandle == -1) {
        SND_fn_vFreeSnd(ref);
        return -1;
    }
    return static_cast<int32_t>(plat::ToEngineAddress(ref));
}

// An answer of 0 means that the sound is over and the record has been freed, so the manager must
// not use it again. This also happens when there is no renderer any more.
int32_t SND_fn_bHardUpdate(int32_t record, const SND_tdst_SoundParams* params) {
    HardVoiceRef* ref = Ref(record);
    RDSound3D* r = RDSound3D_gpoInstance;
    if (!ref) return 0;
    int32_t answer = 0;
    if (ref->ulLimited) answer = SND_fn_bUpdateManagedVoice(ref->pResource->stSample.pOwnManager, ref->hHandle, params);
    else if (r) answer = r->UpdateVoice(static_cast<int32_t>(ref->hHandle), params);
    if (!answer) SND_fn_vFreeSnd(ref);
    return answer;
}

void SND_fn_vHardPause(int32_t record) {
    HardVoiceRef* ref = Ref(record);
    if (!ref) return;
    if (ref->ulLimited) SND_fn_vPauseManagedVoice(ref->pResource->stSample.pOwnManager, ref->hHandle);
    else if (RDSound3D_gpoInstance) RDSound3D_gpoInstance->PauseVoice(static_cast<int32_t>(ref->hHandle));
}

// Unlike the update, an answer of 0 here leaves the record allocated.
int32_t SND_fn_lHardResume(int32_t record) {
    HardVoiceRef* ref = Ref(record);
    if (!ref) return 0;
    if (ref->ulLimited) return SND_fn_lResumeManagedVoice(ref->pResource->stSample.pOwnManager, ref->hHandle);
    return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->ResumeVoice(static_cast<int32_t>(ref->hHandle)) : 0;
}

// Frees the record whether or not a voice was still there to stop.
void SND_fn_vHardStop(int32_t record) {
    HardVoiceRef* ref = Ref(record);
    if (!ref) return;
    if (ref->ulLimited) SND_fn_vRemoveManagedVoice(ref->pResource->stSample.pOwnManager, ref->hHandle);
    else if (RDSound3D_gpoInstance) RDSound3D_gpoInstance->StopVoice(static_cast<int32_t>(ref->hHandle));
    SND_fn_vFreeSnd(ref);
}

SndReal SND_fn_lHardGetPosition(int32_t record) {
    HardVoiceRef* ref = Ref(record);
    if (!ref) return SND_C_MINUS_ONE;
    if (ref->ulLimited) return SND_fn_lGetManagedVoiceValue(ref->pResource->stSample.pOwnManager, ref->hHandle);
    return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->GetVoicePosition(static_cast<int32_t>(ref->hHandle))
                                 : SND_C_MINUS_ONE;
}

// Like the update, this frees the record when the answer is 0, so a sound that ended by itself
// needs no stop afterwards.
int32_t SND_fn_bHardIsPlaying(int32_t record) {
    HardVoiceRef* ref = Ref(record);
    if (!ref) return 0;
    int32_t answer = 0;
    if (ref->ulLimited) answer = SND_fn_bIsManagedVoiceAlive(ref->pResource->stSample.pOwnManager, ref->hHandle);
    else if (RDSound3D_gpoInstance) answer = RDSound3D_gpoInstance->IsVoicePlaying(static_cast<int32_t>(ref->hHandle));
    if (!answer) SND_fn_vFreeSnd(ref);
    return answer;
}

uint32_t SND_fn_ulHardGroup(SND_tdst_BinRes*) { return 0; }

// Runs a load to its end in one call. Only a hardware sample with preallocated pairs takes more
// than one step.
int32_t RDSound3D::PrepareResource(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* sample, SND_tdst_DataSpan data) {
    if (!stored || !sample) return 0;
    const intptr_t loader = CreateResourceLoader(stored, sample, 0, data);
    if (loader == -1) return 0;
    int32_t answer;
    while ((answer = StepResourceLoader(loader)) == 2) {
    }
    // Written in both cases, because a failed load marks the sample loaded for its own clean-up
    // and leaves the mark set.
    sample->ulLoaded = answer == 3 ? 1 : 0;
    return answer == 3 ? 1 : 0;
}

// On success the block belongs to the sample, and UnloadResource frees it if asked to. On failure
// it is freed here, since the loader's clean-up leaves the data alone.
int32_t RDSound3D::LoadResource(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* sample) {
    if (!stored || !sample) return 0;
    // A streamed sample keeps its data in the file, so it is prepared without a block.
    if (SND_fn_ulStoredWord(stored, 36) != 0) return PrepareResource(stored, sample, {nullptr, 0});
    const uint32_t size = SND_fn_ulStoredWord(stored, 8);
    // At least one byte is asked for, so that null can only mean a lack of memory.
    auto* block = static_cast<uint8_t*>(SND_fn_pvMallocSnd(size ? size : 1));
    if (!block) return 0;
    char name[38];
    std::memcpy(name, stored->aucBytes + 80, 37);
    name[37] = 0;
    char path[256];
    SND_fn_vResolveFileName(name, path, sizeof path);
    if (!SND_fn_bLoadDataInMem(block, size, path, SND_fn_ulStoredWord(stored, 16))) {
        SND_fn_vDisplayError(SND_ERR_DAMAGED_FILE, path);
        SND_fn_vFreeSnd(block);
        return 0;
    }
    // The bytes read from the file's offset start the block: the record
    // prepared from it names offset 0.
    SND_tdst_StoredRes local = *stored;
    // The offset also has to be 0 because the sample's data pointer is what UnloadResource later
    // frees, so it must be the start of the block. The local copy may go at the end of this
    // function, as the load has finished with it by then.
    std::memset(local.aucBytes + 16, 0, 4);
    if (!PrepareResource(&local, sample, {block, size})) {
        SND_fn_vFreeSnd(block);
        return 0;
    }
    return 1;
}
