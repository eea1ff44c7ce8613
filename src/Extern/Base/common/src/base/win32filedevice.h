#pragma once
// The device over the host's file system, with its request thread, and the
// files it opens.
//
// Device paths are native paths with '/' separators. There are no drive
// letters here: a device path that begins with one ("c:/games/x") names the
// file-system root ("/games/x") whatever the letter; a path that begins with
// '/' is absolute; any other path is relative to the process's current folder.

#include <atomic>
#include <cstdint>
#include <string>

#include "Extern/Base/common/src/base/filedevice.h"
#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"

class Win32FileDevice : public FileDevice {
public:
    // Takes the disk cache's block size and starts the request thread at the
    // highest priority the system grants.
    Win32FileDevice();
    // Stops the request thread. Requests still listed are not deleted.
    ~Win32FileDevice() override;

    void QueueRequest(FileRequest* request) override;
    void CancelRequest(FileRequest* request) override;
    DeviceFile* Open(ResolvedPath& path, uint32_t flags) override;
    void DeleteFile(ResolvedPath& path) override;
    bool FileExists(ResolvedPath& path) override;
    bool DirectoryExists(ResolvedPath& path) override;
    int32_t CreateDirectory(ResolvedPath& path) override;
    int32_t RemoveDirectory(ResolvedPath& path) override;

    // Throws the file exception of the calling thread's last file error.
    [[noreturn]] void RaiseError(ResolvedPath& path);

    bool IsCancelled(FileRequest* request) override;
    void Shutdown() override;

    // The native path a device path names.
    static std::string NativePath(const char* device_path);

private:
    static void ThreadProc(void* self);
    FileRequest* TakeNextRequest();

    // A singly linked list through FileRequest::m_pNextQueued.
    struct RequestList {
        FileRequest* head = nullptr;
        FileRequest* tail = nullptr;
        void Append(FileRequest* r);
        FileRequest* PopFront();
        bool Contains(const FileRequest* r) const;
    };

    plat::CriticalSection m_Lock;
    // Set while requests may wait; the quit flag rides on the same event, so
    // that one wait serves both. Made and deleted with the thread.
    plat::Event* m_pRequestsEvent = nullptr;
    std::atomic<bool> m_bQuit{false};
    plat::Thread* m_pThread = nullptr;
    RequestList m_Pending;
    RequestList m_Cancelled;
};

class Win32File : public DeviceFile {
public:
    Win32File(FileDevice* device, plat::File&& file);
    // Waits for the file's requests, then closes it.
    ~Win32File() override;

    FileRequest* ReadAsync(uint32_t first_block, uint32_t count) override;
    FileRequest* ReadAsyncWithCallback(uint32_t first_block, uint32_t count, FileRequestCallback callback,
                                       void* argument) override;
    FileRequest* WriteBlocks(zun::CacheBlock* const* blocks, uint32_t count) override;
    uint64_t GetSize() override;
    bool SetSize(uint64_t size) override;
    int64_t ReadBlock(zun::CacheBlock* block) override;
    bool WriteBlock(zun::CacheBlock* block) override;

    // The position after the last transfer or size change.
    uint64_t GetPosition() const { return m_ullPosition; }
    void SetPosition(uint64_t position) { m_ullPosition = position; }

private:
    plat::File m_File;
    uint64_t m_ullPosition = 0;
};
