/*
 * Feeds sequential read streams through the shared disk cache, within a common budget of cache
 * bytes. RequestRead sets a stream's range and lists it; Update queues one-block asynchronous
 * reads for listed streams; OnBlockRead moves a finished block's bytes from requested to ready;
 * Read copies them out in order and gives the blocks back. A stream leaves the list when its bytes
 * are out, the end is reached, a block fails or it is cancelled. The reader's lock guards the list
 * and the budget.
 */
#include "Extern/Base/common/src/base/streamreader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Extern/Base/common/src/base/diskcache.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Platform/Kernel/FixedClock.h"

namespace zun {

// ---------------------------------------------------------------- ReadStream

ReadStream::ReadStream(StreamReader* reader, DeviceFile* file, uint32_t buffer_size)
    : m_uiBufferSize(buffer_size), m_pFile(file), m_pReader(reader) {}

ReadStream::~ReadStream() {
    // A stream left in the reader's list would be scheduled after its death.
    if (m_pReader) m_pReader->CancelStream(this);
}

FileRequest* ReadStream::GetRequest(uint32_t i) const {
    FileRequest* r = m_pFirstRequest;
    while (r && i--) r = r->m_pNextInStream;
    return r;
}

namespace {

void AppendRequest(ReadStream* s, FileRequest* r) {
    r->m_pNextInStream = nullptr;
    (s->m_pLastRequest ? s->m_pLastRequest->m_pNextInStream : s->m_pFirstRequest) = r;
    s->m_pLastRequest = r;
    ++s->m_uiRequestCount;
}

FileRequest* PopRequest(ReadStream* s) {
    FileRequest* r = s->m_pFirstRequest;
    if (!r) return nullptr;
    s->m_pFirstRequest = r->m_pNextInStream;
    // AppendRequest tests the last pointer to learn whether the list is empty, so a stale one
    // would link the next request behind a removed one.
    if (!s->m_pFirstRequest) s->m_pLastRequest = nullptr;
    r->m_pNextInStream = nullptr;
    --s->m_uiRequestCount;
    return r;
}

}  // namespace

// ---------------------------------------------------------------- StreamReader

StreamReader::StreamReader(FileDevice* device) {
    DeviceRef_Assign(m_pDevice, device);
    m_uiTotalSize = DiskCache::GetTotalSize();
    m_uiBlockSize = device->GetBlockSize();
    m_iBudget = static_cast<int32_t>(m_uiTotalSize);
    m_uiRequestLimit = m_uiBlockSize ? static_cast<uint32_t>(static_cast<uint64_t>(m_uiTotalSize) * 3 /
                                                             (static_cast<uint64_t>(m_uiBlockSize) * kRequestLimitDivisor))
                                     : 0;
}

StreamReader::~StreamReader() {
    plat::ScopedLock lock(m_Lock);
    while (!m_Streams.empty()) CancelLocked(m_Streams.back());
    DeviceRef_Release(m_pDevice);
}

ReadStream* StreamReader::CreateStream(DeviceFile* file, uint32_t buffer_size) {
    return new (GetMainGameAllocator()) ReadStream(this, file, buffer_size);
}

void StreamReader::RequestRead(ReadStream* stream, uint32_t offset, uint32_t length) {
    plat::ScopedLock lock(m_Lock);
    if (stream->m_bListed) CancelLocked(stream);
    stream->m_uiNextBlock = offset / m_uiBlockSize;
    uint64_t end = static_cast<uint64_t>(offset) + length;  // no wrap-around
    end = std::min<uint64_t>(end, stream->m_pFile->GetSize());
    stream->m_uiEnd = static_cast<uint32_t>(std::min<uint64_t>(end, 0xFFFFFFFFu));
    stream->m_uiRemaining = length;
    stream->m_uiSkip = offset % m_uiBlockSize;
    // Starts below zero because the first block arrives whole, with bytes before the offset that
    // are never handed out. With 1000-byte blocks and offset 2500, block 2 is read, the skip is
    // 500, and ready goes from -500 to 500 when it arrives.
    stream->m_iReady.store(-static_cast<int32_t>(stream->m_uiSkip));
    stream->m_iRequested.store(0);
    stream->m_uiBlockCursor = 0;
    stream->m_bFailed.store(false);
    stream->m_bEnded.store(false);
    stream->m_bListed = true;
    m_Streams.push_back(stream);
    m_uiStreamCount = static_cast<uint32_t>(m_Streams.size());
}

void StreamReader::Settle() {
    // Under the fixed clock, waits until no queued read is pending or running, so what the caller
    // finds does not depend on disk speed. Callers run it before taking the lock, and each poll
    // lets the lock go, because OnBlockRead needs it to finish.
    if (!plat::FixedClockOn()) return;
    while (HasReadsInFlight()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void StreamReader::Update() {
    Settle();
    plat::ScopedLock lock(m_Lock);
    m_fShareFactor = std::min(static_cast<float>(m_uiStreamCount), 2.0f);
    for (ReadStream* s : m_Streams) {
        float fill = static_cast<float>(s->m_iReady.load() + s->m_iRequested.load()) /
                     static_cast<float>(s->m_uiBufferSize);
        // A stream with a full buffer's worth ready or on its way is left alone.
        if (!(fill < 1.0f)) continue;
        // Alone, a stream is filled up to one buffer; with others listed, each aims at two. A
        // 64000-byte buffer a quarter full asks for 48000 bytes alone and 112000 otherwise.
        auto want = static_cast<uint64_t>(static_cast<double>(s->m_uiBufferSize) * (m_fShareFactor - fill));
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(want, s->m_uiRemaining) / m_uiBlockSize);
        // Covers a tail shorter than a block: 300 bytes left with 1000-byte blocks divide to 0,
        // yet one block must be read.
        if (n < 1) n = 1;
        if (m_uiStreamCount > 1) {
            uint32_t in_flight = static_cast<uint32_t>(std::max(s->m_iRequested.load(), 0)) / m_uiBlockSize;
            // The comparison comes first because the subtraction is unsigned: at a limit of 6, 4
            // blocks in flight allow 2 more, while 7 would wrap around.
            n = in_flight >= m_uiRequestLimit ? 0 : std::min(n, m_uiRequestLimit - in_flight);
        }
        for (uint32_t i = 0; i < n; ++i) {
            if (static_cast<uint64_t>(s->m_uiNextBlock) * m_uiBlockSize >= s->m_uiEnd) break;
            m_iBudget -= static_cast<int32_t>(m_uiBlockSize);
            if (m_iBudget < 0) {
                m_iBudget += static_cast<int32_t>(m_uiBlockSize);
                break;
            }
            // Should the callback fire on another thread before this call returns, it waits for
            // the lock held here, and so finds the request already listed and counted.
            FileRequest* r = s->m_pFile->ReadAsyncWithCallback(s->m_uiNextBlock, 1, OnBlockRead, this);
            if (r) {
                AppendRequest(s, r);
                s->m_uiNextBlock += 1;
                s->m_iRequested.fetch_add(static_cast<int32_t>(m_uiBlockSize));
            } else {
                m_iBudget += static_cast<int32_t>(m_uiBlockSize);
            }
        }
    }
}

int32_t StreamReader::OnBlockRead(void* argument, FileRequest* request) {
    auto* reader = static_cast<StreamReader*>(argument);
    plat::ScopedLock lock(reader->m_Lock);
    // Only listed streams are alive, and a request sits in one list at most:
    // the stream is found through the request, never through a pointer it
    // may have outlived.
    for (ReadStream* s : reader->m_Streams) {
        for (FileRequest* r = s->m_pFirstRequest; r; r = r->m_pNextInStream) {
            if (r != request) continue;
            s->m_iReady.fetch_add(static_cast<int32_t>(reader->m_uiBlockSize));
            s->m_iRequested.fetch_sub(static_cast<int32_t>(reader->m_uiBlockSize));
            return 0;
        }
    }
    return 0;
}

uint32_t StreamReader::Read(ReadStream* stream, uint32_t maximum, void* destination) {
    Settle();
    plat::ScopedLock lock(m_Lock);
    return ReadLocked(stream, maximum, destination);
}

// Hands out bytes in file order and returns how many, which may be fewer than the maximum or 0.
// The block cursor and the skip keep the place inside the first request, so a later call resumes
// mid-block. The caller holds the lock.
uint32_t StreamReader::ReadLocked(ReadStream* stream, uint32_t maximum, void* destination) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    DiskCache* cache = DiskCache::GetInstance();
    while (stream->m_pFirstRequest) {
        FileRequest* r = stream->m_pFirstRequest;
        int32_t state = r->GetState();
        if (state == FILE_REQUEST_FAILED) {
            // The bytes behind a failed block never come: the stream stops
            // here rather than wait for them forever.
            stream->m_bFailed.store(true);
            CancelLocked(stream);
            return copied;
        }
        if (state != FILE_REQUEST_DONE) break;
        uint32_t blocks = r->GetBlockCount();
        while (stream->m_uiBlockCursor < blocks) {
            if (copied == maximum) return copied;
            CacheBlock* b = r->GetBlock(stream->m_uiBlockCursor);
            // An offset past the end of the file is caught here: with 1000-byte blocks, a file of
            // 2200 bytes and offset 2500, block 2 holds 200 bytes and the skip is 500, so the
            // result is 0 rather than a wrapped difference.
            uint32_t left = b->m_uiSize > stream->m_uiSkip ? b->m_uiSize - stream->m_uiSkip : 0;
            uint32_t n = std::min({left, stream->m_uiRemaining, maximum - copied});
            if (n) std::memcpy(out + copied, b->m_pData + stream->m_uiSkip, n);
            copied += n;
            stream->m_uiRemaining -= n;
            stream->m_iReady.fetch_sub(static_cast<int32_t>(n));
            stream->m_uiSkip += n;
            if (stream->m_uiRemaining == 0) {
                CancelLocked(stream);
                return copied;
            }
            if (stream->m_uiSkip < b->m_uiSize) continue;  // the destination is full
            bool short_block = b->m_uiSize < m_uiBlockSize;
            cache->Release(r->TakeBlock(stream->m_uiBlockCursor));
            m_iBudget += static_cast<int32_t>(m_uiBlockSize);
            stream->m_uiBlockCursor += 1;
            stream->m_uiSkip = 0;
            if (short_block) {
                // The end of the file: nothing lies behind this block. Its
                // request is through, and its block is back in the budget.
                PopRequest(stream);
                r->GetFile()->GetDevice()->CancelRequest(r);
                stream->m_bEnded.store(true);
                CancelLocked(stream);
                return copied;
            }
        }
        PopRequest(stream);
        r->GetFile()->GetDevice()->CancelRequest(r);
        stream->m_uiBlockCursor = 0;
    }
    // Catches files whose size is a multiple of the block size, where no block is short: 2000
    // bytes in 1000-byte blocks end once the next block is 2. The listed test matters because
    // cancelling zeroes both positions, and 0 >= 0 would mark a cancelled stream as ended.
    if (!stream->m_pFirstRequest && stream->m_bListed &&
        static_cast<uint64_t>(stream->m_uiNextBlock) * m_uiBlockSize >= stream->m_uiEnd) {
        // Every block up to the end position has been handed out.
        stream->m_bEnded.store(true);
        CancelLocked(stream);
    }
    return copied;
}

// All or nothing while reads are under way: false, with nothing copied, if a block needed for the
// wanted bytes has not arrived. It returns true with fewer bytes when the stream fails, ends or
// has no more requests queued.
bool StreamReader::ReadAllReady(ReadStream* stream, uint32_t n, void* destination, uint32_t& copied) {
    Settle();
    plat::ScopedLock lock(m_Lock);
    copied = 0;
    const uint64_t wanted = std::min(n, stream->m_uiRemaining);
    // The bytes Read would take now, counted as it takes them.
    uint64_t takeable = 0;
    uint32_t cursor = stream->m_uiBlockCursor;
    uint32_t skip = stream->m_uiSkip;
    for (FileRequest* r = stream->m_pFirstRequest; r && takeable < wanted; r = r->m_pNextInStream) {
        const int32_t state = r->GetState();
        if (state == FILE_REQUEST_PENDING || state == FILE_REQUEST_RUNNING) return false;
        if (state != FILE_REQUEST_DONE) break;  // a failed block: Read stops there
        bool short_block = false;
        for (uint32_t i = cursor; i < r->GetBlockCount() && !short_block; ++i) {
            const CacheBlock* b = r->GetBlock(i);
            takeable += b->m_uiSize > skip ? b->m_uiSize - skip : 0;
            skip = 0;
            short_block = b->m_uiSize < m_uiBlockSize;
        }
        if (short_block) break;  // the end of the file
        cursor = 0;
    }
    copied = ReadLocked(stream, n, destination);
    return true;
}

void StreamReader::CancelStream(ReadStream* stream) {
    plat::ScopedLock lock(m_Lock);
    CancelLocked(stream);
}

// Drops the queued requests and resets the position, which is reset also for a stream that is not
// listed. The failed and ended flags stay, so a caller can still read them until the next
// RequestRead. The caller holds the lock.
void StreamReader::CancelLocked(ReadStream* stream) {
    auto it = std::find(m_Streams.begin(), m_Streams.end(), stream);
    if (it != m_Streams.end()) {
        while (FileRequest* r = PopRequest(stream)) {
            // One block per request: Update queues single blocks, and ReadLocked pops a request
            // once its block is back in the budget.
            m_iBudget += static_cast<int32_t>(m_uiBlockSize);
            r->GetFile()->GetDevice()->CancelRequest(r);
        }
        m_Streams.erase(it);
        m_uiStreamCount = static_cast<uint32_t>(m_Streams.size());
    }
    stream->m_bListed = false;
    stream->m_uiNextBlock = 0;
    stream->m_uiEnd = 0;
    stream->m_uiBlockCursor = 0;
    stream->m_uiSkip = 0;
    stream->m_uiRemaining = 0;
    stream->m_iReady.store(0);
    stream->m_iRequested.store(0);
}

// True once no more blocks are due, even if Read has not handed them all out. A cancelled or
// finished stream has its positions and counters at zero and so counts as done.
bool StreamReader::IsDone(ReadStream* stream) {
    Settle();
    plat::ScopedLock lock(m_Lock);
    return static_cast<uint64_t>(stream->m_uiNextBlock) * m_uiBlockSize >= stream->m_uiEnd &&
           stream->m_iRequested.load() <= 0;
}

bool StreamReader::HasReadsInFlight() {
    plat::ScopedLock lock(m_Lock);
    // A request counts its bytes before it is marked done, so its state, not
    // the stream's counters, tells when Read can take them.
    for (const ReadStream* s : m_Streams) {
        for (const FileRequest* r = s->m_pFirstRequest; r; r = r->m_pNextInStream) {
            const int32_t state = r->GetState();
            if (state == FILE_REQUEST_PENDING || state == FILE_REQUEST_RUNNING) return true;
        }
    }
    return false;
}

}  // namespace zun

// ---------------------------------------------------------------- the program's reader

zun::StreamReader* BIG_gpst_StreamReader = nullptr;

namespace {
// Registered after the allocators and the file manager exist, so it runs
// before their own destroyers: the reader lets go of its device while engine
// memory is still there, and the device can stop its thread.
void DeleteStreamReader() {
    zun::StreamReader* reader = BIG_gpst_StreamReader;
    BIG_gpst_StreamReader = nullptr;
    delete reader;
}
}  // namespace

void BIG_CreateStreamReader() {
    if (BIG_gpst_StreamReader) return;
    ResolvedPath resolved;
    // On failure the pointer stays null and no exit handler is registered; a later call tries
    // again.
    if (FileManager::GetInstance()->ResolvePath("/exedir/", resolved) != 0) return;
    BIG_gpst_StreamReader = new (GetMainGameAllocator()) zun::StreamReader(resolved.m_pDevice);
    std::atexit(DeleteStreamReader);
}
