/*
 * Opens host files and runs their block reads and writes one after another on a single request
 * thread. A file builds a request and queues it on the pending list; the thread is woken by the
 * event, takes the request, executes it and tells the file that it ended. Requests given back by
 * their owners are deleted by that thread, not by the caller. One lock guards both lists and the
 * setting and resetting of the event while requests are queued. Failed file operations end in
 * RaiseError, which turns the last file error into an exception.
 */
#include "Extern/Base/common/src/base/win32filedevice.h"

#include <algorithm>
#include <cstring>

#include "Extern/Base/common/src/base/diskcache.h"
#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"

namespace {

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "x:" or "x:/" at the start of a device path.
bool StartsWithDrive(const char* p) { return IsDriveLetter(p[0]) && p[1] == ':' && (p[2] == '/' || p[2] == 0); }

bool Finished(int32_t state) {
    return state == FILE_REQUEST_DONE || state == FILE_REQUEST_CANCELLED || state == FILE_REQUEST_FAILED;
}

}  // namespace

// ---------------------------------------------------------------- Win32FileDevice

void Win32FileDevice::RequestList::Append(FileRequest* r) {
    // A request has a single link, so it can stand in one list at a time. The link is cleared
    // because the new tail must end the walk in Contains.
    r->m_pNextQueued = nullptr;
    (tail ? tail->m_pNextQueued : head) = r;
    tail = r;
}

FileRequest* Win32FileDevice::RequestList::PopFront() {
    FileRequest* r = head;
    if (!r) return nullptr;
    head = r->m_pNextQueued;
    // Without this an Append to the emptied list would link the new request behind one that has
    // left, and head would stay null.
    if (!head) tail = nullptr;
    r->m_pNextQueued = nullptr;
    return r;
}

bool Win32FileDevice::RequestList::Contains(const FileRequest* r) const {
    for (FileRequest* q = head; q; q = q->m_pNextQueued) {
        if (q == r) return true;
    }
    return false;
}

Win32FileDevice::Win32FileDevice() {
    m_uiBlockSize = zun::DiskCache::GetBlockSize();
    // The event has to exist before the thread starts, because ThreadProc waits on it at once.
    m_pRequestsEvent = new plat::Event(true, false);
    m_pThread = new plat::Thread;
    m_pThread->Start(ThreadProc, this, 0, plat::ThreadPriority::Highest);
}

Win32FileDevice::~Win32FileDevice() { Shutdown(); }

void Win32FileDevice::Shutdown() {
    // A null thread marks a device that has stopped: a second call, such as the destructor's after
    // an explicit shutdown, does nothing, and QueueRequest and CancelRequest test the same
    // pointer.
    if (!m_pThread) return;
    // A process that leaves from the request thread itself (an exit in a
    // request's callback) cannot wait for it: the thread and its event are
    // left to the process's end, since destroying an event a thread may
    // still wait on never returns.
    if (m_pThread->IsCurrent()) {
        m_bQuit.store(true);
        return;
    }
    {
        // Under the lock, so that the thread's reset of the event (also under
        // it) cannot swallow this wake-up.
        plat::ScopedLock lock(m_Lock);
        m_bQuit.store(true);
        m_pRequestsEvent->Set();
    }
    // Joined without the lock, which the thread needs in TakeNextRequest to finish. A thread in
    // the middle of its queue runs the pending requests to the end before it looks at the quit
    // flag, so this can take as long as they do.
    m_pThread->Join();
    delete m_pThread;
    m_pThread = nullptr;
    plat::ScopedLock lock(m_Lock);
    // Requests still listed are not deleted; their owners may still wait.
    for (FileRequest* r; (r = m_Pending.PopFront());) {
        // A request already marked cancelled keeps that state; one still pending becomes failed,
        // since nothing will run it now. RequestEnded pairs with the RequestStarted of
        // QueueRequest in both cases.
        if (r->GetState() == FILE_REQUEST_PENDING) r->SetState(FILE_REQUEST_FAILED);
        r->GetFile()->RequestEnded();
    }
    while (m_Cancelled.PopFront()) {
    }
    delete m_pRequestsEvent;
    m_pRequestsEvent = nullptr;
}

std::string Win32FileDevice::NativePath(const char* device_path) {
    if (!*device_path) return "/";
    // The three characters "c:/" are skipped. For a bare "c:" the rest is not touched, as
    // device_path + 3 would lie past the terminator; both "c:" and "c:/" give "/".
    if (StartsWithDrive(device_path)) return std::string("/") + (device_path[2] ? device_path + 3 : "");
    return device_path;
}

void Win32FileDevice::ThreadProc(void* self) {
    auto* device = static_cast<Win32FileDevice*>(self);
    for (;;) {
        device->m_pRequestsEvent->Wait();
        if (device->m_bQuit.load()) return;
        while (FileRequest* request = device->TakeNextRequest()) {
            // The owner may delete the request as soon as it has finished.
            DeviceFile* file = request->GetFile();
            request->Execute();
            // Uses the pointer saved before Execute, not the request. The file itself is still
            // there, because its destructor waits for its requests to end.
            file->RequestEnded();
        }
    }
}

// Clears away requests that were given back, then returns the next pending one, or null when the
// queue is empty. Null sends ThreadProc back to wait on the event.
FileRequest* Win32FileDevice::TakeNextRequest() {
    // Requests are deleted outside the device lock: a request's own lock is
    // never taken under it.
    RequestList doomed;
    FileRequest* next = nullptr;
    {
        plat::ScopedLock lock(m_Lock);
        // Requests given back after they ran are deleted once finished; all
        // of them go at once, so that their cache blocks are free for what
        // follows.
        RequestList kept;
        while (FileRequest* r = m_Cancelled.PopFront()) {
            if (Finished(r->GetState())) doomed.Append(r);
            else kept.Append(r);
        }
        // The list was emptied by the loop above, so copying head and tail is enough: the links
        // live in the requests. Those not finished yet are looked at again on the next pass.
        m_Cancelled = kept;
        while (FileRequest* request = m_Pending.PopFront()) {
            if (request->GetState() == FILE_REQUEST_PENDING) {
                next = request;
                break;
            }
            // A request cancelled while it was queued never runs, so its file is told here that it
            // ended, before the request that names the file is deleted.
            if (request->GetState() == FILE_REQUEST_CANCELLED) {
                request->GetFile()->RequestEnded();
                doomed.Append(request);
            }
        }
        // Done under the lock that QueueRequest holds to append and set, so a request queued
        // afterwards sets the event again and is not missed. While quitting the event stays set,
        // which lets ThreadProc's wait return and see the flag.
        if (!next && !m_bQuit.load()) m_pRequestsEvent->Reset();
    }
    while (FileRequest* r = doomed.PopFront()) delete r;
    return next;
}

void Win32FileDevice::QueueRequest(FileRequest* request) {
    plat::ScopedLock lock(m_Lock);
    if (!m_pThread) {
        request->SetState(FILE_REQUEST_FAILED);  // no thread will ever run it
        return;
    }
    // Counted before the lock is released, so that the thread's RequestEnded cannot come before
    // it. The failing branch above skips both the count and the list.
    request->GetFile()->RequestStarted();
    m_Pending.Append(request);
    m_pRequestsEvent->Set();
}

// Hands the request over to the device; the caller must not use it afterwards.
void Win32FileDevice::CancelRequest(FileRequest* request) {
    if (!request) return;
    plat::ScopedLock lock(m_Lock);
    if (!m_pThread) {
        if (Finished(request->GetState())) delete request;  // else its owner still waits on it
        return;
    }
    // Both tests are needed. A request the thread has popped but not yet begun can still read as
    // pending, and marking it would leave it in no list that deletes it; it goes to the cancelled
    // list instead. A queued one is only marked and stays where it is until TakeNextRequest
    // reaches it.
    if (m_Pending.Contains(request) && request->GetState() == FILE_REQUEST_PENDING) {
        request->SetState(FILE_REQUEST_CANCELLED);
    } else {
        m_Cancelled.Append(request);
    }
    // The thread deletes what it was given back at its next pass; waking it
    // now frees their cache blocks sooner.
    m_pRequestsEvent->Set();
}

// True for requests given back after they left the pending state or the pending list. One
// cancelled while it was queued is not found here; its state tells.
bool Win32FileDevice::IsCancelled(FileRequest* request) {
    plat::ScopedLock lock(m_Lock);
    return m_Cancelled.Contains(request);
}

// Must follow the failed call directly, before another file operation replaces the last error. It
// always throws, so callers need no return path after it.
void Win32FileDevice::RaiseError(ResolvedPath& path) {
    const char* message = "Unknown error";
    int32_t code = zun::FILE_ERROR_OTHER;
    enum { PLAIN, NOT_FOUND, EXISTS } kind = PLAIN;
    switch (plat::LastFileError()) {
        case plat::FileError::FileNotFound:
            message = "File not found", code = zun::FILE_ERROR_NOT_FOUND, kind = NOT_FOUND;
            break;
        case plat::FileError::PathNotFound:
            message = "Path not found", code = zun::FILE_ERROR_PATH_NOT_FOUND, kind = NOT_FOUND;
            break;
        case plat::FileError::TooManyOpenFiles:
            message = "Too many open files", code = zun::FILE_ERROR_TOO_MANY_OPEN_FILES;
            break;
        case plat::FileError::AccessDenied: message = "Access denied", code = zun::FILE_ERROR_ACCESS_DENIED; break;
        case plat::FileError::DeviceNotReady:
            message = "Device not ready", code = zun::FILE_ERROR_DEVICE_NOT_READY;
            break;
        case plat::FileError::DiskFull: message = "Disk is full", code = zun::FILE_ERROR_DISK_FULL; break;
        case plat::FileError::AlreadyExists:
            message = "File already exists", code = zun::FILE_ERROR_EXISTS, kind = EXISTS;
            break;
        default: break;
    }
    auto system_error = static_cast<uint32_t>(plat::LastFileErrorCode());
    if (kind == NOT_FOUND) {
        throw zun::FileNotFoundException(message, path.m_szVirtualPath, path.m_szDevicePath, this, code,
                                         system_error);
    }
    if (kind == EXISTS) {
        throw zun::FileExistsException(message, path.m_szVirtualPath, path.m_szDevicePath, this, code,
                                       system_error);
    }
    throw zun::FileException(message, path.m_szVirtualPath, path.m_szDevicePath, this, code, system_error);
}

DeviceFile* Win32FileDevice::Open(ResolvedPath& path, uint32_t flags) {
    // The read flag decides: with it set, the access is read and only the read dispositions below
    // are considered, whatever other flags say. Within each chain the first matching flag wins.
    plat::FileAccess access = (flags & FILE_MODE_READ) ? plat::FileAccess::Read : plat::FileAccess::Write;
    plat::FileDisposition disposition;
    if (flags & FILE_MODE_READ) {
        disposition = (flags & FILE_MODE_OPEN_EXISTING)       ? plat::FileDisposition::OpenExisting
                      : (flags & FILE_MODE_OPEN_ALWAYS)       ? plat::FileDisposition::OpenAlways
                      : (flags & FILE_MODE_TRUNCATE_EXISTING) ? plat::FileDisposition::TruncateExisting
                                                              : plat::FileDisposition::OpenExisting;
    } else {
        disposition = (flags & FILE_MODE_CREATE_ALWAYS) ? plat::FileDisposition::CreateAlways
                      : (flags & FILE_MODE_OPEN_ALWAYS) ? plat::FileDisposition::OpenAlways
                                                        : plat::FileDisposition::CreateNew;
    }
    plat::File file;
    if (!file.Open(NativePath(path.m_szDevicePath), access, disposition)) {
        if ((flags & FILE_MODE_CREATE_FOLDERS) && plat::LastFileError() == plat::FileError::PathNotFound) {
            char folder[kVirtualPathRoom];
            std::memcpy(folder, path.m_szVirtualPath, kVirtualPathRoom);
            // Keeps the path up to and including its last slash: "/a/b/c.txt" leaves "/a/b/". The
            // virtual path is used, not the device path, because the file manager resolves it anew
            // both for the folders and for the second open.
            char* slash = std::strrchr(folder, '/');
            if (slash) {
                slash[1] = 0;
                FileManager* manager = FileManager::GetInstance();
                manager->CreateDirectories(folder, true);
                // Without the flag the second try cannot come back here.
                return manager->OpenFile(path.m_szVirtualPath, flags & ~FILE_MODE_CREATE_FOLDERS);
            }
        }
        RaiseError(path);
    }
    file.AdviseSequential();
    auto* opened = new (GetMainGameAllocator()) Win32File(this, std::move(file));
    // Moves the stored position only; block transfers work out their own offset from the block's
    // index.
    if (flags & FILE_MODE_APPEND) opened->SetPosition(opened->GetSize());
    return opened;
}

void Win32FileDevice::DeleteFile(ResolvedPath& path) {
    if (!plat::DeleteFile(NativePath(path.m_szDevicePath))) RaiseError(path);
}

bool Win32FileDevice::FileExists(ResolvedPath& path) {
    return plat::EntryExists(NativePath(path.m_szDevicePath));
}

bool Win32FileDevice::DirectoryExists(ResolvedPath& path) {
    const char* p = path.m_szDevicePath;
    if (!*p) return true;
    // A drive alone, "c:" or "c:/", would become "/" as a native path, so the drive mask answers
    // instead. Setting bit 0x20 lowers the letter: 'C' becomes 'c', which tests bit 2.
    if (StartsWithDrive(p) && (p[2] == 0 || p[3] == 0)) {
        char letter = static_cast<char>(p[0] | 0x20);
        return (plat::LogicalDriveMask() >> (letter - 'a')) & 1;
    }
    std::string native = NativePath(p);
    // One trailing slash is dropped, but the root "/" is kept, as it would otherwise become an
    // empty path.
    if (native.size() > 1 && native.back() == '/') native.pop_back();
    return plat::FolderExists(native);
}

int32_t Win32FileDevice::CreateDirectory(ResolvedPath& path) {
    if (!plat::CreateNewFolder(NativePath(path.m_szDevicePath))) RaiseError(path);
    return 0;
}

int32_t Win32FileDevice::RemoveDirectory(ResolvedPath& path) {
    if (!plat::RemoveFolder(NativePath(path.m_szDevicePath))) RaiseError(path);
    return 0;
}

// ---------------------------------------------------------------- Win32File

Win32File::Win32File(FileDevice* device, plat::File&& file) : DeviceFile(device), m_File(std::move(file)) {}

// The wait belongs in this destructor: m_File is destroyed right after its body, and a request
// still running on the device's thread may be using it.
Win32File::~Win32File() { WaitForRequests(); }

FileRequest* Win32File::ReadAsync(uint32_t first_block, uint32_t count) {
    return ReadAsyncWithCallback(first_block, count, nullptr, nullptr);
}

// The request is live once it is queued: it may run, and its callback be called, before this
// function has returned the pointer.
FileRequest* Win32File::ReadAsyncWithCallback(uint32_t first_block, uint32_t count, FileRequestCallback callback,
                                              void* argument) {
    auto* request = new (GetMainGameAllocator()) FileRequest(this, first_block, count, callback, argument);
    m_pDevice->QueueRequest(request);
    return request;
}

FileRequest* Win32File::WriteBlocks(zun::CacheBlock* const* blocks, uint32_t count) {
    auto* request = new (GetMainGameAllocator()) FileWriteRequest(this, blocks, count);
    m_pDevice->QueueRequest(request);
    return request;
}

uint64_t Win32File::GetSize() {
    int64_t size = m_File.Size();
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

bool Win32File::SetSize(uint64_t size) {
    if (!m_File.Truncate(size)) return false;
    m_ullPosition = size;
    // Cached blocks may hold bytes the file no longer has.
    if (zun::DiskCache* cache = zun::DiskCache::s_pInstance.load()) cache->ForgetFile(this);
    return true;
}

int64_t Win32File::ReadBlock(zun::CacheBlock* block) {
    uint32_t block_size = m_pDevice->GetBlockSize();
    // Widened before multiplying: block 131072 of 32768 bytes starts at 4 GiB, which no longer
    // fits 32 bits. A read that meets the end of the file returns fewer bytes than a block and is
    // no failure.
    uint64_t position = static_cast<uint64_t>(block->m_uiIndex) * block_size;
    int64_t got = m_File.ReadAt(block->m_pData, block_size, position);
    if (got < 0) return -1;
    m_ullPosition = position + static_cast<uint64_t>(got);
    return got;
}

bool Win32File::WriteBlock(zun::CacheBlock* block) {
    uint64_t position = static_cast<uint64_t>(block->m_uiIndex) * m_pDevice->GetBlockSize();
    int64_t put = m_File.WriteAt(block->m_pData, block->m_uiSize, position);
    // A short write counts as a failure and leaves the position alone. The offset comes from the
    // full block size even when the block holds fewer bytes.
    if (put != static_cast<int64_t>(block->m_uiSize)) return false;
    m_ullPosition = position + block->m_uiSize;
    return true;
}
