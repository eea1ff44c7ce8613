/*
 * Moves blocks between device files and the disk cache, and counts the references that keep
 * devices alive. A request starts out pending; the device's request thread calls Execute, which
 * holds the request's lock through the whole transfer, runs the callback on success and only then
 * stores the final state. Wait and the destructor poll that state and then pass through the same
 * lock.
 */
#include "Extern/Base/common/src/base/filedevice.h"

#include <algorithm>

#include "Extern/Base/common/src/base/diskcache.h"
#include "Extern/Base/common/src/base/memory/allocator.h"

namespace {

bool Finished(int32_t state) {
    return state == FILE_REQUEST_DONE || state == FILE_REQUEST_CANCELLED || state == FILE_REQUEST_FAILED;
}

// The cache may already be gone when the last requests and files die at exit.
zun::DiskCache* CacheIfAlive() { return zun::DiskCache::s_pInstance.load(std::memory_order_acquire); }

}  // namespace

// ---------------------------------------------------------------- FileRequest

FileRequest::FileRequest(DeviceFile* file, uint32_t first_block, uint32_t count)
    : m_uiCount(count), m_pFile(file), m_uiFirstBlock(first_block) {
    if (count) {
        m_ppBlocks = static_cast<zun::CacheBlock**>(
            zun::Allocator::MallocOrThrow(GetMainGameAllocator(), count * static_cast<uint32_t>(sizeof(void*))));
    }
}

FileRequest::~FileRequest() {
    while (!Finished(GetState())) plat::SleepMs(1);
    // Execute leaves the lock after its last store; passing through it here
    // makes sure it has, before the lock dies with the object.
    m_Lock.Enter();
    m_Lock.Leave();
    ReleaseBlocks();
    FreeToOwner(m_ppBlocks);
}

void FileRequest::ReleaseBlocks() {
    zun::DiskCache* cache = CacheIfAlive();
    for (uint32_t i = 0; i < m_uiBlockCount; ++i) {
        if (m_ppBlocks[i] && cache) cache->Release(m_ppBlocks[i]);
        m_ppBlocks[i] = nullptr;
    }
    m_uiBlockCount = 0;
}

bool FileRequest::Wait(uint32_t time_limit_ms) {
    uint64_t freq = plat::PerformanceFrequency();
    uint64_t start = plat::PerformanceCounter();
    while (!Finished(GetState())) {
        // A limit of 0 waits without end. Ticks become milliseconds here: at 10,000,000 ticks per
        // second, 50,000 elapsed ticks give 50,000 * 1000 / 10,000,000 = 5, so a limit of 5 ends
        // with false.
        if (time_limit_ms && (plat::PerformanceCounter() - start) * 1000 / freq >= time_limit_ms) return false;
        plat::SleepMs(1);
    }
    // Completion stores the state under the request's lock; entering it once
    // makes the request's blocks visible to the waiter.
    plat::ScopedLock lock(m_Lock);
    return true;
}

// Execute holds this lock until the request has finished, so on another thread this returns either
// before the transfer begins or after the callback has run. From then on the old argument is no
// longer used.
void FileRequest::ClearCallback() {
    plat::ScopedLock lock(m_Lock);
    m_pfnCallback = nullptr;
    m_pCallbackArgument = nullptr;
}

void FileRequest::SetCallback(FileRequestCallback callback, void* argument) {
    plat::ScopedLock lock(m_Lock);
    m_pfnCallback = callback;
    m_pCallbackArgument = argument;
}

int32_t FileRequest::CallCallback() {
    plat::ScopedLock lock(m_Lock);
    return m_pfnCallback ? m_pfnCallback(m_pCallbackArgument, this) : 0;
}

zun::CacheBlock* FileRequest::TakeBlock(uint32_t i) {
    zun::CacheBlock* b = m_ppBlocks[i];
    m_ppBlocks[i] = nullptr;
    return b;
}

// The callback runs before the state becomes done. It must therefore not delete the request or
// wait on it without a limit: both poll for a finished state that is stored only after the
// callback returns.
void FileRequest::Complete() {
    if (!m_bSorted) {
        std::sort(m_ppBlocks, m_ppBlocks + m_uiBlockCount,
                  [](const zun::CacheBlock* a, const zun::CacheBlock* b) { return a->m_uiIndex < b->m_uiIndex; });
        m_bSorted = true;
    }
    CallCallback();
    SetState(FILE_REQUEST_DONE);
}

// Takes each block from the cache if it is there and reads it from the file otherwise. A short
// block marks the end of the file: asking for 4 blocks when the second is short ends done with
// m_uiBlockCount 2. Failure is all or nothing: the blocks gathered so far are released and no
// callback runs, so a waiter has to look at the state.
void FileRequest::Execute() {
    plat::ScopedLock lock(m_Lock);
    SetState(FILE_REQUEST_RUNNING);
    zun::DiskCache* cache = zun::DiskCache::GetInstance();
    uint32_t block_size = zun::DiskCache::GetBlockSize();
    bool failed = false;
    for (uint32_t i = 0; i < m_uiCount; ++i) {
        uint32_t index = m_uiFirstBlock + i;
        zun::CacheBlock* b = cache->Lookup(m_pFile, index);
        if (!b) {
            b = cache->Acquire(m_pFile, index);
            if (!b) {
                failed = true;
                break;
            }
            int64_t got = m_pFile->ReadBlock(b);
            if (got < 0) {
                // A block that could not be read must never be found later
                // as if it held the file's bytes.
                cache->Discard(b);
                cache->Release(b);
                failed = true;
                break;
            }
            b->m_uiSize = static_cast<uint32_t>(got);
        }
        m_ppBlocks[m_uiBlockCount++] = b;
        if (b->m_uiSize < block_size) break;  // the end of the file
    }
    if (failed) {
        ReleaseBlocks();
        SetState(FILE_REQUEST_FAILED);
        return;
    }
    // A request given back while it ran still has to reach a finished state, or its destructor
    // would poll for ever; only its callback is dropped.
    if (m_pFile->GetDevice()->IsCancelled(this)) {
        m_pfnCallback = nullptr;
        m_pCallbackArgument = nullptr;
    }
    m_bSorted = m_uiBlockCount < 2;
    Complete();
}

// ---------------------------------------------------------------- FileWriteRequest

FileWriteRequest::FileWriteRequest(DeviceFile* file, zun::CacheBlock* const* blocks, uint32_t count)
    : FileRequest(file, 0, count) {
    for (uint32_t i = 0; i < count; ++i) m_ppBlocks[i] = blocks[i];
    m_uiBlockCount = count;
}

void FileWriteRequest::Execute() {
    plat::ScopedLock lock(m_Lock);
    SetState(FILE_REQUEST_RUNNING);
    zun::DiskCache* cache = zun::DiskCache::GetInstance();
    bool failed = false;
    for (uint32_t i = 0; i < m_uiBlockCount; ++i) {
        zun::CacheBlock* b = m_ppBlocks[i];
        if (!failed && !m_pFile->WriteBlock(b)) {
            // The cache would otherwise keep claiming bytes the file lacks.
            cache->Discard(b);
            failed = true;
        }
        // Released whether written or not, because the request owns every block it was given. The
        // emptied slot and the zeroed count keep the destructor from releasing it again.
        cache->Release(b);
        m_ppBlocks[i] = nullptr;
    }
    m_uiBlockCount = 0;
    if (failed) {
        SetState(FILE_REQUEST_FAILED);
        return;
    }
    if (m_pFile->GetDevice()->IsCancelled(this)) {
        m_pfnCallback = nullptr;
        m_pCallbackArgument = nullptr;
    }
    m_bSorted = true;
    Complete();
}

// ---------------------------------------------------------------- DeviceFile

DeviceFile::DeviceFile(FileDevice* device) { DeviceRef_Assign(m_pDevice, device); }

DeviceFile::~DeviceFile() {
    // Blocks are looked up by the file's address, so any left behind could be taken for those of a
    // later file at the same address.
    if (zun::DiskCache* cache = CacheIfAlive()) cache->ForgetFile(this);
    DeviceRef_Release(m_pDevice);
}

void DeviceFile::WaitForRequests() {
    while (m_iActiveRequests.load() > 0) plat::SleepMs(1);
}

// ---------------------------------------------------------------- device references

namespace {
// Never destroyed: the last references are dropped late at exit.
plat::CriticalSection& DeviceRefLock() {
    static auto* lock = new plat::CriticalSection;
    return *lock;
}
}  // namespace

void DeviceRef_Assign(FileDevice*& ref, FileDevice* device) {
    // Without this test, reassigning the only reference to a device would delete the device before
    // it is counted again.
    if (ref == device) return;
    DeviceRef_Release(ref);
    plat::ScopedLock lock(DeviceRefLock());
    ref = device;
    if (device) ++device->m_iRefCount;
}

void DeviceRef_Release(FileDevice*& ref) {
    FileDevice* dying = nullptr;
    {
        plat::ScopedLock lock(DeviceRefLock());
        if (!ref) return;
        if (ref->m_iRefCount == 1) {
            dying = ref;
            ref->m_iRefCount = 0;
            ref = nullptr;
        } else {
            --ref->m_iRefCount;
            ref = nullptr;
        }
    }
    // Deleted outside the lock: the device joins its thread.
    delete dying;
}
