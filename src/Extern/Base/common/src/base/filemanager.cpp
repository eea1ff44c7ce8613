/*
 * Maps virtual paths such as "/c/data/a.txt" to a device and the path that device understands, and
 * passes file operations on to it. Mounts sit in a list sorted by name; a device mount owns a
 * device, while an alias holds a ready-made device path prefix and a reference to the device mount
 * behind it. Operations resolve the path first and then call the device, all under the manager's
 * lock, which is entered again by nested calls and so has to be recursive.
 */
#include "Extern/Base/common/src/base/filemanager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Extern/Base/common/src/base/diskcache.h"
#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/instancemanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/strutil.h"
#include "Extern/Base/common/src/base/win32filedevice.h"
#include "Platform/Kernel/Files.h"

namespace {

// Copies at most 255 characters and terminates, as every path copy does.
void CopyPath(char* to, const char* from) { StrCopyBounded(to, from, kVirtualPathRoom - 1, kVirtualPathRoom); }

// Appends within the 256-character room.
void AppendPath(char* to, const char* more) {
    // The terminator needs a place too: with 250 characters used, 6 places are left and at most 5
    // characters are added.
    auto used = static_cast<uint32_t>(std::strlen(to));
    StrCopyBounded(to + used, more, kVirtualPathRoom - 1, kVirtualPathRoom - used);
}

// The same within a device path's room.
void CopyDevicePath(char* to, const char* from) {
    StrCopyBounded(to, from, kDevicePathRoom - 1, kDevicePathRoom);
}

void AppendDevicePath(char* to, const char* more) {
    auto used = static_cast<uint32_t>(std::strlen(to));
    StrCopyBounded(to + used, more, kDevicePathRoom - 1, kDevicePathRoom - used);
}

// Mount names compare over the mount name's length, signed characters: a
// mount matches any path that begins with its name.
int CompareMount(const char* name, const char* path) {
    // The path may be longer than the name but not shorter: "/c/" matches "/c/data", while against
    // "/c" the last '/' meets the terminator and the result is 1. That mismatch also keeps the
    // loop from reading past the path's end.
    size_t n = std::strlen(name);
    for (size_t i = 0; i < n; ++i) {
        auto a = static_cast<signed char>(name[i]);
        auto b = static_cast<signed char>(path[i]);
        if (a != b) return a < b ? -1 : 1;
        if (!b) break;
    }
    return 0;
}

[[noreturn]] void ThrowVirtualPathNotFound(const char* path, int32_t code) {
    throw zun::FileNotFoundException("Virtual path not found", path, "", nullptr, code, 0);
}

}  // namespace

// ---------------------------------------------------------------- ResolvedPath

ResolvedPath::ResolvedPath(const ResolvedPath& other) {
    std::memcpy(m_szVirtualPath, other.m_szVirtualPath, kVirtualPathRoom);
    std::memcpy(m_szDevicePath, other.m_szDevicePath, kDevicePathRoom);
    DeviceRef_Assign(m_pDevice, other.m_pDevice);
}

ResolvedPath& ResolvedPath::operator=(const ResolvedPath& other) {
    if (this != &other) {
        std::memcpy(m_szVirtualPath, other.m_szVirtualPath, kVirtualPathRoom);
        std::memcpy(m_szDevicePath, other.m_szDevicePath, kDevicePathRoom);
        DeviceRef_Assign(m_pDevice, other.m_pDevice);
    }
    return *this;
}

ResolvedPath::~ResolvedPath() { DeviceRef_Release(m_pDevice); }

void ResolvedPath::SetDevice(FileDevice* device) { DeviceRef_Assign(m_pDevice, device); }

// An alias holds a counted reference to its device mount, so it goes on working after that mount
// has been taken out of the list.
MountPoint::~MountPoint() {
    DeviceRef_Release(m_pDevice);
    RefPtr_Release(m_pTargetMount);
}

// ---------------------------------------------------------------- singleton

std::atomic<FileManager*> FileManager::s_pInstance{nullptr};

namespace {
zun_detail::StaticSlot<FileManager> g_storage;
bool g_initialised = false;
void FileManagerHolder_Destroy() {
    zun_detail::SingletonDestroy(FileManager::s_pInstance, [](FileManager* m) { m->~FileManager(); });
}
}  // namespace

FileManager* FileManager::GetInstance() {
    if (FileManager* m = s_pInstance.load(std::memory_order_acquire)) return m;
    return zun_detail::SingletonGetInstance(
        s_pInstance, g_initialised, "FileManager", [] { return new (g_storage.get()) FileManager; },
        FileManagerHolder_Destroy);
}

FileManager::FileManager() {
    std::strcpy(m_szCurrentDirectory, "/");
    // Built before the manager's own destroyer is registered, so that the
    // allocator and the cache outlive it at exit.
    (void)GetMainGameAllocator();
    zun::DiskCache::GetInstance()->Configure(zun::DiskCache::kDefaultTotalSize, zun::DiskCache::kDefaultBlockSize);
    // The order matters: the folder alias needs the "/disks/" mount, and the current directory may
    // become "/exedir/", which has to be mounted by then.
    MountDrives();
    MountExeDir();
    SetCurrentDirectoryFromProcess();
}

FileManager::~FileManager() {
    plat::ScopedLock lock(m_Lock);
    // At exit files may still hold the devices: their threads stop now, while
    // engine memory is still there.
    for (MountPoint* m : m_Mounts) {
        if (m->m_pDevice) m->m_pDevice->Shutdown();
    }
    for (MountPoint* m : m_Mounts) RefPtr_Release(m);
    m_Mounts.clear();
}

void FileManager::MountDrives() {
    plat::ScopedLock lock(m_Lock);
    RefPtr<MountPoint> found;
    for (const char* name : {"/cdroms/", "/disks/"}) {
        if (FindMount(name, found) != 0) Mount(name, new (GetMainGameAllocator()) Win32FileDevice);
    }
    // Bit 0 stands for drive a:, so bit 2 gives the alias "/c/" with the target "/disks/c:/".
    // Calling this again brings the aliases up to date: new drives are added, vanished ones
    // unmounted, and the rest stay as they are.
    uint32_t mask = plat::LogicalDriveMask();
    for (uint32_t bit = 0; bit < 32; ++bit) {
        char letter = static_cast<char>('a' + bit);
        char alias[8] = {'/', letter, '/', 0};
        if ((mask >> bit) & 1) {
            char target[16] = "/disks/x:/";
            target[7] = letter;
            if (FindMount(alias, found) != 0) MountAlias(alias, target);
        } else if (FindMount(alias, found) == 0) {
            Unmount(alias);
        }
    }
}

namespace {

// The real path of a folder of this system as a virtual path: its root is
// drive c:, and its case is kept (a sibling whose name differs only in case
// is another folder). Paths from data still go through NativeToVirtual.
void RealFolderToVirtual(const std::string& folder, char* out) {
    std::string path = "/c" + folder;
    CopyPath(out, path.c_str());
}

}  // namespace

void FileManager::MountExeDir() {
    MountFolderAlias("/exedir/", plat::ProgramFolder());
}

void FileManager::MountFolderAlias(const char* name, const std::string& folder) {
    plat::ScopedLock lock(m_Lock);
    MountPoint* disks = FindMatch("/disks/");
    // Leaves the mounts unchanged when the name is already covered by a mount, or when "/disks/"
    // is not there as a device mount.
    if (FindMatch(name) || !disks || disks->m_eKind != MountPoint::DEVICE) return;
    auto* mount = new (GetMainGameAllocator()) MountPoint;
    mount->m_eKind = MountPoint::ALIAS;
    CopyPath(mount->m_szName, name);
    RealFolderToVirtual(folder + "/", mount->m_szTarget);
    // Built from the folder itself, not from m_szTarget, so that the virtual path's shorter cut
    // and its rules do not touch it. The folder "/opt/game" gives the prefix "c:/opt/game/"; the
    // root "/" already ends in a slash and gives "c:/".
    const std::string prefix = "c:" + folder + (folder.ends_with('/') ? "" : "/");
    CopyDevicePath(mount->m_szDevicePrefix, prefix.c_str());
    RefPtr_Assign(mount->m_pTargetMount, disks);
    Insert(mount);
}

void FileManager::SetCurrentDirectoryFromProcess() {
    // Started in its own folder (as the game is), the manager works from
    // "/exedir/", which no folder's length can overflow.
    const std::string folder = plat::CurrentFolder();
    if (folder == plat::ProgramFolder()) {
        plat::ScopedLock lock(m_Lock);
        CopyPath(m_szCurrentDirectory, "/exedir/");
        return;
    }
    char path[kVirtualPathRoom];
    RealFolderToVirtual(folder, path);
    // ResolvePath joins the current directory and a relative name without adding a separator, so
    // the slash has to be stored here.
    if (!*path || path[std::strlen(path) - 1] != '/') AppendPath(path, "/");
    // The process's folder exists: taken as it is, since a backslash in its
    // name would read as a separator in a lookup.
    plat::ScopedLock lock(m_Lock);
    CopyPath(m_szCurrentDirectory, path);
}

// Lowers the case, turns backslashes into slashes and folds the drive into the path:
// "C:\Game\A.txt" becomes "/c/game/a.txt", "/opt/x" becomes "/c/opt/x", and the relative "data\a"
// becomes "data/a". A size of 0 has to return early, since size - 1 would wrap round in the last
// copy.
void FileManager::NativeToVirtual(const char* native, char* out, uint32_t size) {
    if (!size) return;
    char buffer[kVirtualPathRoom];
    CopyPath(buffer, native);
    StrCopyLower(buffer, buffer, kVirtualPathRoom);
    for (char* p = buffer; *p; ++p) {
        if (*p == '\\') *p = '/';
    }
    // Two places more than a path, because the branch for rooted paths puts "/c" before up to 255
    // characters.
    char converted[kVirtualPathRoom + 2];
    if (buffer[0] && buffer[1] == ':') {
        // x:rest -> /xrest; with the separator that follows, x:/a -> /x/a.
        converted[0] = '/';
        converted[1] = buffer[0];
        std::strcpy(converted + 2, buffer + 2);
    } else if (buffer[0] == '/') {
        // This system's roots have no letter; the root is presented as drive
        // c:, whose alias leads there.
        converted[0] = '/';
        converted[1] = 'c';
        std::strcpy(converted + 2, buffer);
    } else {
        std::strcpy(converted, buffer);
    }
    StrCopyBounded(out, converted, std::min(size, kVirtualPathRoom) - 1, size);
}

// Binary search by prefix, which relies on the name order kept by Insert. When one mount name
// begins another, the shorter sorts first and wins: with "/a/" and "/a/b/" mounted, "/a/b/c" finds
// "/a/". The pointer carries no reference of its own, so callers use it under the lock.
MountPoint* FileManager::FindMatch(const char* path) {
    auto it = std::lower_bound(m_Mounts.begin(), m_Mounts.end(), path,
                               [](MountPoint* m, const char* p) { return CompareMount(m->m_szName, p) < 0; });
    if (it == m_Mounts.end() || CompareMount((*it)->m_szName, path) != 0) return nullptr;
    return *it;
}

void FileManager::Insert(MountPoint* mount) {
    auto it = std::lower_bound(m_Mounts.begin(), m_Mounts.end(), mount, [](MountPoint* a, MountPoint* b) {
        return std::strcmp(a->m_szName, b->m_szName) < 0;
    });
    // The list's own reference, given back by Unmount or the manager's destructor.
    ++mount->m_iRefCount;
    m_Mounts.insert(it, mount);
}

// Returns 0, or 5 when no mount matches; the virtual path is filled in either way, so that callers
// can report it. With "/exedir/" as current directory and the program in "/opt/game", "a.txt"
// becomes "/exedir/a.txt" and, through the alias, "c:/opt/game/a.txt". A device mount only loses
// its name: "/disks/c:/a.txt" gives "c:/a.txt".
int32_t FileManager::ResolvePath(const char* path, ResolvedPath& out) {
    plat::ScopedLock lock(m_Lock);
    // The caller's text stays as it is: it may be a constant.
    char given[kVirtualPathRoom];
    CopyPath(given, path);
    for (char* p = given; *p; ++p) {
        if (*p == '\\') *p = '/';
    }
    CopyPath(out.m_szVirtualPath, given);
    out.m_szDevicePath[0] = 0;
    DeviceRef_Release(out.m_pDevice);
    char full[kVirtualPathRoom];
    if (given[0] == '/') {
        CopyPath(full, given);
    } else {
        CopyPath(full, m_szCurrentDirectory);
        AppendPath(full, given);
    }
    MountPoint* mount = FindMatch(full);
    if (!mount) return 5;
    const char* rest = full + std::strlen(mount->m_szName);
    if (mount->m_eKind == MountPoint::DEVICE) {
        CopyDevicePath(out.m_szDevicePath, rest);
        out.SetDevice(mount->m_pDevice);
    } else {
        CopyDevicePath(out.m_szDevicePath, mount->m_szDevicePrefix);
        AppendDevicePath(out.m_szDevicePath, rest);
        // One step is enough, because an alias is made to point at a device mount and not at
        // another alias.
        out.SetDevice(mount->m_pTargetMount->m_pDevice);
    }
    return 0;
}

DeviceFile* FileManager::OpenFile(const char* path, uint32_t flags) {
    plat::ScopedLock lock(m_Lock);
    ResolvedPath resolved;
    if (ResolvePath(path, resolved) != 0) ThrowVirtualPathNotFound(resolved.m_szVirtualPath, 2);
    return resolved.m_pDevice->Open(resolved, flags);
}

bool FileManager::FileExists(const char* path) {
    plat::ScopedLock lock(m_Lock);
    ResolvedPath resolved;
    if (ResolvePath(path, resolved) != 0) return false;
    return resolved.m_pDevice->FileExists(resolved);
}

bool FileManager::DirectoryExists(const char* path) {
    plat::ScopedLock lock(m_Lock);
    ResolvedPath resolved;
    if (ResolvePath(path, resolved) != 0) return false;
    return resolved.m_pDevice->DirectoryExists(resolved);
}

void FileManager::DeleteFile(const char* path) {
    plat::ScopedLock lock(m_Lock);
    ResolvedPath resolved;
    if (ResolvePath(path, resolved) != 0) ThrowVirtualPathNotFound(resolved.m_szVirtualPath, 2);
    resolved.m_pDevice->DeleteFile(resolved);
}

int32_t FileManager::ChangeDirectory(const char* path) {
    plat::ScopedLock lock(m_Lock);
    if (!DirectoryExists(path)) return 5;
    // The text is stored as given and later put straight before relative names, so it has to be an
    // absolute path that ends in '/'.
    CopyPath(m_szCurrentDirectory, path);
    return 0;
}

// With walk set, each prefix that ends in '/' is created in turn, parents first: "/c/a/b/f.txt"
// tries "/c/", "/c/a/" and "/c/a/b/", and leaves the last part alone as a file name. Without it,
// only the named folder is created, and its parent has to exist already.
void FileManager::CreateDirectories(const char* path, bool walk) {
    plat::ScopedLock lock(m_Lock);
    auto create = [this](const char* folder) {
        if (DirectoryExists(folder)) return;
        ResolvedPath resolved;
        if (ResolvePath(folder, resolved) != 0) ThrowVirtualPathNotFound(resolved.m_szVirtualPath, 3);
        resolved.m_pDevice->CreateDirectory(resolved);
    };
    if (!walk) {
        create(path);
        return;
    }
    char prefix[kVirtualPathRoom];
    CopyPath(prefix, path);
    for (size_t i = 1; prefix[i]; ++i) {
        if (prefix[i] != '/') continue;
        // The cut comes after the slash, not on it, because "/c" without its slash would match no
        // mount called "/c/".
        char kept = prefix[i + 1];
        prefix[i + 1] = 0;
        create(prefix);
        prefix[i + 1] = kept;
    }
}

// Compares whole names, unlike FindMatch. The reference in out keeps the mount alive even if it is
// unmounted afterwards; on 3, out is left as it was.
int32_t FileManager::FindMount(const char* name, RefPtr<MountPoint>& out) {
    plat::ScopedLock lock(m_Lock);
    for (MountPoint* m : m_Mounts) {
        if (std::strcmp(m->m_szName, name) == 0) {
            out = m;
            return 0;
        }
    }
    return 3;
}

int32_t FileManager::Mount(const char* name, FileDevice* device) {
    plat::ScopedLock lock(m_Lock);
    RefPtr<MountPoint> existing;
    // On 2 the device has not been given a reference, so it still belongs to the caller.
    if (FindMount(name, existing) == 0) return 2;
    auto* mount = new (GetMainGameAllocator()) MountPoint;
    mount->m_eKind = MountPoint::DEVICE;
    CopyPath(mount->m_szName, name);
    DeviceRef_Assign(mount->m_pDevice, device);
    Insert(mount);
    return 0;
}

// Returns 2 when the name is already covered and 4 when the target lies under no mount. An alias
// of an alias is flattened here: if "/c/" has the prefix "c:/", the target "/c/save/" gives the
// prefix "c:/save/" and the device mount behind "/c/". Unmounting "/c/" later therefore does not
// break the new alias.
int32_t FileManager::MountAlias(const char* name, const char* target) {
    plat::ScopedLock lock(m_Lock);
    if (FindMatch(name)) return 2;
    MountPoint* via = FindMatch(target);
    if (!via) return 4;
    auto* mount = new (GetMainGameAllocator()) MountPoint;
    mount->m_eKind = MountPoint::ALIAS;
    CopyPath(mount->m_szName, name);
    CopyPath(mount->m_szTarget, target);
    const char* rest = target + std::strlen(via->m_szName);
    if (via->m_eKind == MountPoint::DEVICE) {
        CopyDevicePath(mount->m_szDevicePrefix, rest);
        RefPtr_Assign(mount->m_pTargetMount, via);
    } else {
        CopyDevicePath(mount->m_szDevicePrefix, via->m_szDevicePrefix);
        AppendDevicePath(mount->m_szDevicePrefix, rest);
        RefPtr_Assign(mount->m_pTargetMount, via->m_pTargetMount);
    }
    Insert(mount);
    return 0;
}

int32_t FileManager::Unmount(const char* name) {
    plat::ScopedLock lock(m_Lock);
    for (auto it = m_Mounts.begin(); it != m_Mounts.end(); ++it) {
        if (std::strcmp((*it)->m_szName, name) == 0) {
            // Kept aside because erasing makes the iterator invalid. The release comes last, as it
            // may destroy the mount.
            MountPoint* m = *it;
            m_Mounts.erase(it);
            RefPtr_Release(m);
            return 0;
        }
    }
    return 3;
}
