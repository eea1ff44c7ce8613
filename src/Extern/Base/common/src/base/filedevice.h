#pragma once
// File devices, the files they open and the block requests their request
// threads carry out. A device serves the file operations of a mount of the
// file manager; reads and writes move whole blocks of the disk cache on the
// device's own thread and report through a completion callback.

#include <atomic>
#include <cstdint>

#include "Extern/Base/common/src/base/heapobject.h"
#include "Extern/Base/common/src/base/refptr.h"
#include "Platform/Kernel/Kernel.h"

struct ResolvedPath;
class DeviceFile;
class FileDevice;

namespace zun {
struct CacheBlock;
}

// Open mode flags of FileManager::OpenFile and FileDevice::Open.
enum : uint32_t {
    FILE_MODE_READ = 0x001,            // read access; without it, write access
    FILE_MODE_CREATE_FOLDERS = 0x002,  // make the missing folders of the path
    FILE_MODE_CREATE_ALWAYS = 0x020,   // write: create or truncate
    FILE_MODE_OPEN_EXISTING = 0x040,   // read: the file must exist
    FILE_MODE_OPEN_ALWAYS = 0x080,     // open, or create when missing
    FILE_MODE_TRUNCATE_EXISTING = 0x100,  // read: the file must exist and is emptied
    FILE_MODE_APPEND = 0x200,          // the file position starts at the end
};

// Request states.
class FileRequest;

enum : int32_t {
    FILE_REQUEST_DONE = 0,
    FILE_REQUEST_CANCELLED = 1,  // cancelled while pending: never ran
    FILE_REQUEST_PENDING = 2,
    FILE_REQUEST_RUNNING = 3,
    FILE_REQUEST_FAILED = 4,     // no free cache block, or the transfer failed
};

// Runs on the request thread when a request completes, with its argument and
// the request itself, so that a callee can tell whether the request is still
// one it waits for.
using FileRequestCallback = int32_t (*)(void* argument, FileRequest* request);

// A read of a run of blocks. Made by DeviceFile::ReadAsync, run once on the
// device's request thread. Its owner deletes it after use, or hands it to
// FileDevice::CancelRequest for the request thread to delete.
class FileRequest : public zun::HeapObject {
public:
    FileRequest(DeviceFile* file, uint32_t first_block, uint32_t count);
    // Waits until the request has finished, then releases its blocks.
    ~FileRequest() override;
    FileRequest(const FileRequest&) = delete;
    FileRequest& operator=(const FileRequest&) = delete;

    // True once done, cancelled or failed; false once a non-zero time limit
    // (milliseconds) has passed. Polls every millisecond. Thread safe.
    virtual bool Wait(uint32_t time_limit_ms);
    virtual void ClearCallback();
    virtual void SetCallback(FileRequestCallback callback, void* argument);
    // The callback's result, 0 without one.
    virtual int32_t CallCallback();
    // Carries the request out; request thread only.
    virtual void Execute();

    int32_t GetState() const { return m_iState.load(std::memory_order_acquire); }
    void SetState(int32_t state) { m_iState.store(state, std::memory_order_release); }
    DeviceFile* GetFile() const { return m_pFile; }
    uint32_t GetFirstBlock() const { return m_uiFirstBlock; }
    uint32_t GetCount() const { return m_uiCount; }
    // The blocks a finished request holds, in block order. A reader that is
    // through with a block may take it out (TakeBlock) and release it itself.
    uint32_t GetBlockCount() const { return m_uiBlockCount; }
    zun::CacheBlock* GetBlock(uint32_t i) const { return m_ppBlocks[i]; }
    zun::CacheBlock* TakeBlock(uint32_t i);

    // Links of the lists a request sits in: a device's pending or cancel
    // list, and the list of the stream that issued it.
    FileRequest* m_pNextQueued = nullptr;
    FileRequest* m_pNextInStream = nullptr;

protected:
    void Complete();
    void ReleaseBlocks();

    FileRequestCallback m_pfnCallback = nullptr;
    void* m_pCallbackArgument = nullptr;
    plat::CriticalSection m_Lock;
    // Room for one block per block of the request, from the main allocator:
    // requests live in engine memory and may outlive the heap's checks.
    zun::CacheBlock** m_ppBlocks = nullptr;
    uint32_t m_uiBlockCount = 0;
    bool m_bSorted = false;
    std::atomic<int32_t> m_iState{FILE_REQUEST_PENDING};
    uint32_t m_uiCount;
    DeviceFile* m_pFile;
    uint32_t m_uiFirstBlock;
};

// A write of cache blocks the caller filled (their keys name the file and
// place, their sizes the bytes to write). The request releases the blocks.
class FileWriteRequest : public FileRequest {
public:
    FileWriteRequest(DeviceFile* file, zun::CacheBlock* const* blocks, uint32_t count);
    void Execute() override;
};

// A device. Reference counted; it lives as long as a mount, a file, a
// resolved path or an exception refers to it.
class FileDevice : public zun::HeapObject, public zun::RefCountedObject {
public:
    // Queues a request for the request thread. Thread safe.
    virtual void QueueRequest(FileRequest* request) = 0;
    // Gives a request back: a pending one is dropped without running, any
    // other is deleted by the request thread once finished, without its
    // completion callback. Thread safe.
    virtual void CancelRequest(FileRequest* request) = 0;
    // Opens a file (mode flags above); failures throw the file exceptions.
    virtual DeviceFile* Open(ResolvedPath& path, uint32_t flags) = 0;
    virtual void DeleteFile(ResolvedPath& path) = 0;
    virtual bool FileExists(ResolvedPath& path) = 0;
    virtual bool DirectoryExists(ResolvedPath& path) = 0;
    virtual int32_t CreateDirectory(ResolvedPath& path) = 0;
    virtual int32_t RemoveDirectory(ResolvedPath& path) = 0;
    virtual int32_t QueryStatus(uint32_t what) { (void)what; return 0; }
    virtual int32_t GetKind() { return 2; }
    // True while a request given back by CancelRequest waits in the cancel
    // list. Thread safe.
    virtual bool IsCancelled(FileRequest* request) { (void)request; return false; }
    // Stops the device's thread for good (at exit, when files may still
    // refer to it); later requests fail at once.
    virtual void Shutdown() {}

    uint32_t GetBlockSize() const { return m_uiBlockSize; }

protected:
    uint32_t m_uiBlockSize = 0;
};

// Counted references to devices. Devices are shared by the threads that open
// files, so their counts change under one lock of their own.
void DeviceRef_Assign(FileDevice*& ref, FileDevice* device);
void DeviceRef_Release(FileDevice*& ref);

// An open file of a device. Its block reads and writes go through requests;
// deleting it closes it.
class DeviceFile : public zun::HeapObject {
public:
    explicit DeviceFile(FileDevice* device);
    // Forgets the file's cache blocks.
    ~DeviceFile() override;

    // Queues a read of count blocks from first_block.
    virtual FileRequest* ReadAsync(uint32_t first_block, uint32_t count) = 0;
    virtual FileRequest* ReadAsyncWithCallback(uint32_t first_block, uint32_t count,
                                               FileRequestCallback callback, void* argument) = 0;
    // Queues a write of cache blocks of this file.
    virtual FileRequest* WriteBlocks(zun::CacheBlock* const* blocks, uint32_t count) = 0;
    // 0 when the size cannot be had.
    virtual uint64_t GetSize() = 0;
    // Cuts or extends the file; false when the system refuses.
    virtual bool SetSize(uint64_t size) = 0;

    // Block transfers of the request thread: the bytes read (the block's new
    // size), or -1 when the transfer failed.
    virtual int64_t ReadBlock(zun::CacheBlock* block) = 0;
    virtual bool WriteBlock(zun::CacheBlock* block) = 0;

    FileDevice* GetDevice() const { return m_pDevice; }
    // Requests of this file queued or running (not counting dropped ones).
    void RequestStarted() { m_iActiveRequests.fetch_add(1); }
    void RequestEnded() { m_iActiveRequests.fetch_sub(1); }

protected:
    // Waits until no request of the file is queued or running; derived
    // destructors call it before closing.
    void WaitForRequests();

    FileDevice* m_pDevice = nullptr;  // one reference
    std::atomic<int32_t> m_iActiveRequests{0};
};
