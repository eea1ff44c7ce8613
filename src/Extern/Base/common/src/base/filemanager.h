#pragma once
// The file manager: virtual paths and the mount table.
//
// A virtual path such as /disks/c:/games/data.big names a mount ("/disks/")
// and a path on the device behind it. Virtual paths use '/', are lower-case by
// convention and hold at most 255 characters. Two devices are mounted,
// "/cdroms/" and "/disks/"; the aliases /a/ to /z/ lead to /disks/a:/ to
// /disks/z:/ (every drive letter names the file-system root here), and
// "/exedir/" to the program's folder. A relative path resolves against the
// manager's current folder, which starts as the process's.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/filedevice.h"
#include "Extern/Base/common/src/base/heapobject.h"
#include "Extern/Base/common/src/base/refptr.h"
#include "Platform/Kernel/Kernel.h"

constexpr uint32_t kVirtualPathRoom = 256;
// Device paths hold the native folders behind the mounts, which no 256
// characters bound: the game's own folder may be deep.
constexpr uint32_t kDevicePathRoom = 4096;

// The result of a resolution. Holds a reference to the device.
struct ResolvedPath {
    ResolvedPath() = default;
    ResolvedPath(const ResolvedPath& other);
    ResolvedPath& operator=(const ResolvedPath& other);
    ~ResolvedPath();
    void SetDevice(FileDevice* device);

    char m_szVirtualPath[kVirtualPathRoom] = {};
    char m_szDevicePath[kDevicePathRoom] = {};
    FileDevice* m_pDevice = nullptr;
};

// A mount of the table. Reference counted: it lives on while a resolution or
// an alias refers to it after it left the table.
class MountPoint : public zun::HeapObject, public zun::RefCountedObject {
public:
    enum Kind : int32_t { ALIAS = 0, DEVICE = 1 };
    ~MountPoint() override;

    Kind m_eKind = DEVICE;
    char m_szName[kVirtualPathRoom] = {};
    // Device mount: the device.
    FileDevice* m_pDevice = nullptr;
    // Alias mount: the target as mounted, the device path it resolved to and
    // the device mount it resolved through.
    char m_szTarget[kVirtualPathRoom] = {};
    char m_szDevicePrefix[kDevicePathRoom] = {};
    MountPoint* m_pTargetMount = nullptr;
};

class FileManager {
public:
    // Singleton, built on first use and destroyed at exit; asked for after
    // that it reports "FATAL SINGLETON ERROR" and returns null. Thread safe.
    static FileManager* GetInstance();
    static std::atomic<FileManager*> s_pInstance;

    // Configures the disk cache, mounts the devices, the drive aliases and
    // "/exedir/", and takes the process's current folder.
    FileManager();
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // Every operation below runs under the manager's lock and is thread safe.

    // 0, or 5 when no mount matches the path.
    int32_t ResolvePath(const char* path, ResolvedPath& out);
    // Opens a file (mode flags of filedevice.h). Throws
    // zun::FileNotFoundException "Virtual path not found" (code 2) when the
    // path does not resolve, and the device's exceptions for its failures.
    // The caller deletes the file.
    DeviceFile* OpenFile(const char* path, uint32_t flags);
    // False when the path does not resolve.
    bool FileExists(const char* path);
    bool DirectoryExists(const char* path);
    // Deletes a file; throws like OpenFile.
    void DeleteFile(const char* path);
    // 0 and the current folder becomes the path when it is an existing
    // folder; 5 otherwise.
    int32_t ChangeDirectory(const char* path);
    const char* GetCurrentDirectory() const { return m_szCurrentDirectory; }
    // Makes the folder, or with walk every missing folder along it. Throws
    // zun::FileNotFoundException "Virtual path not found" (code 3) when a
    // prefix does not resolve, and the device's exceptions.
    void CreateDirectories(const char* path, bool walk);
    // 0 and a reference to the mount, or 3.
    int32_t FindMount(const char* name, RefPtr<MountPoint>& out);
    // 0, or 2 when the name is mounted already.
    int32_t Mount(const char* name, FileDevice* device);
    // 0, 2 when the name is mounted already, 4 when the target does not resolve.
    int32_t MountAlias(const char* name, const char* target);
    // 0, or 3 when not mounted.
    int32_t Unmount(const char* name);

    // Lower-cases a native path, turns '\' into '/' and a drive x: into /x; an
    // absolute path of this system (/p) becomes /c/p, the root being a drive
    // here. A relative path stays relative. At most size - 1 characters.
    static void NativeToVirtual(const char* native, char* out, uint32_t size);

private:
    void MountDrives();
    void MountExeDir();
    // An alias whose device path is a real folder of the disks, whatever its
    // length.
    void MountFolderAlias(const char* name, const std::string& folder);
    void SetCurrentDirectoryFromProcess();
    // The mount whose name begins the path, or null.
    MountPoint* FindMatch(const char* path);
    void Insert(MountPoint* mount);

    char m_szCurrentDirectory[kVirtualPathRoom];
    std::vector<MountPoint*> m_Mounts;  // sorted by name, one reference each
    plat::CriticalSection m_Lock;
};
