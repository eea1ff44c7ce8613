#pragma once
// The stream reader reads files ahead as streams: for each stream it keeps
// block reads in flight on the device's request thread, up to the stream's
// buffer size and within one byte budget shared by all streams, and hands the
// bytes that arrived to the reader in order.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Extern/Base/common/src/base/filedevice.h"
#include "Extern/Base/common/src/base/heapobject.h"
#include "Platform/Kernel/Kernel.h"

namespace zun {

class StreamReader;

// One read-ahead stream over a file. Idle after creation; active from
// StreamReader::RequestRead until its remaining count reaches 0, it is
// cancelled, its data ran out or a block read failed.
class ReadStream : public HeapObject {
public:
    ReadStream(StreamReader* reader, DeviceFile* file, uint32_t buffer_size);
    // Cancels the stream if it is still active.
    ~ReadStream() override;

    // At least n bytes have arrived and wait to be taken. Reads a counter
    // only; thread safe.
    bool HasData(uint32_t n) const { return static_cast<int64_t>(m_iReady.load()) >= static_cast<int64_t>(n); }
    // A block read of the stream failed: it hands out nothing more until it
    // is restarted.
    bool HasFailed() const { return m_bFailed.load(); }
    // Every byte of the range up to the end position (or the end of the
    // file) has been handed out, though the remaining count was larger.
    bool HasEnded() const { return m_bEnded.load(); }

    // Bytes delivered by finished block reads and not yet taken; starts at
    // minus the offset into the first block.
    std::atomic<int32_t> m_iReady{0};
    // Bytes of block reads in flight.
    std::atomic<int32_t> m_iRequested{0};
    uint32_t m_uiBufferSize;
    uint32_t m_uiNextBlock = 0;
    // File position where the requested range ends (its owner may move it).
    uint32_t m_uiEnd = 0;
    uint32_t m_uiRemaining = 0;
    DeviceFile* m_pFile;
    // The reader's place inside the first request: block within it, bytes
    // already taken from that block.
    uint32_t m_uiBlockCursor = 0;
    uint32_t m_uiSkip = 0;
    // The stream's read requests in order, linked through
    // FileRequest::m_pNextInStream.
    FileRequest* m_pFirstRequest = nullptr;
    FileRequest* m_pLastRequest = nullptr;
    uint32_t m_uiRequestCount = 0;

    uint32_t GetRequestCount() const { return m_uiRequestCount; }
    // The i-th request of the list, null past its end.
    FileRequest* GetRequest(uint32_t i) const;

    StreamReader* m_pReader;
    bool m_bListed = false;
    std::atomic<bool> m_bFailed{false};
    std::atomic<bool> m_bEnded{false};
};

// Every operation below is thread safe: streams, counters and the budget
// change under the reader's lock, which the request threads' completions
// take too. A single stream is read by one thread at a time.
class StreamReader : public HeapObject {
public:
    static constexpr uint32_t kRequestLimitDivisor = 4;

    // Reads through the device's files with a budget of the disk cache's
    // total size.
    explicit StreamReader(FileDevice* device);
    ~StreamReader() override;

    // A new idle stream (main allocator); its owner deletes it.
    ReadStream* CreateStream(DeviceFile* file, uint32_t buffer_size);
    // Restarts the stream on length bytes from offset, cut at the file's
    // end; a length of 0xFFFFFFFF reads to the end of the file.
    void RequestRead(ReadStream* stream, uint32_t offset, uint32_t length);
    // Issues further block reads for every stream.
    void Update();
    // Copies up to maximum bytes that have arrived, in order, without
    // waiting; returns the count.
    uint32_t Read(ReadStream* stream, uint32_t maximum, void* destination);
    // A read of exactly n bytes or none: copies them when every one can be
    // taken now, and also when fewer lie before the end of the stream's data
    // or a failed block (those are copied as Read does). Copies nothing and
    // returns false while a block read they need has not finished: a block's
    // bytes are counted as ready (HasData) a moment before its request is
    // marked done and they can be taken.
    bool ReadAllReady(ReadStream* stream, uint32_t n, void* destination, uint32_t& copied);
    // Stops the stream and takes it off the list.
    void CancelStream(ReadStream* stream);
    // The stream has requested its last block and nothing is in flight.
    bool IsDone(ReadStream* stream);
    // A block read of some stream has not finished yet: its bytes are neither
    // counted nor ready to be taken.
    bool HasReadsInFlight();
    // With the fixed clock of a headless run, waits until no block read is in
    // flight, so that what has arrived (and what Update asks for next)
    // depends on the reads made, never on the disk's or the request
    // thread's speed. Nothing otherwise. Every operation above settles
    // first; callers that test HasData settle before they test.
    void Settle();

    int32_t GetBudget() const { return m_iBudget; }
    float GetShareFactor() const { return m_fShareFactor; }
    uint32_t GetRequestLimit() const { return m_uiRequestLimit; }
    uint32_t GetBlockSize() const { return m_uiBlockSize; }
    uint32_t GetStreamCount() const { return m_uiStreamCount; }
    FileDevice* GetDevice() const { return m_pDevice; }

    // The request thread's completion of one block read: counts it for the
    // stream whose list holds the request. A request its stream gave up
    // (cancelled, restarted or deleted) counts for nothing.
    static int32_t OnBlockRead(void* reader, FileRequest* request);

private:
    void CancelLocked(ReadStream* stream);
    uint32_t ReadLocked(ReadStream* stream, uint32_t maximum, void* destination);

    std::vector<ReadStream*> m_Streams;
    uint32_t m_uiStreamCount = 0;
    FileDevice* m_pDevice = nullptr;  // one reference
    int32_t m_iBudget;
    uint32_t m_uiTotalSize;
    uint32_t m_uiBlockSize;
    float m_fShareFactor = 0.0f;
    uint32_t m_uiRequestLimit;
    plat::CriticalSection m_Lock;
};

}  // namespace zun

// The one stream reader of the program, made by BIG_CreateStreamReader on the
// device behind "/exedir/" (the "/disks/" device); null before.
extern zun::StreamReader* BIG_gpst_StreamReader;
// Creates the stream reader unless it exists. Main thread, at engine start.
void BIG_CreateStreamReader();
