/*
 * Wraps the POSIX file calls behind paths that may use backslashes and any letter case. A path
 * goes through ResolvePath first, which returns an existing one untouched and otherwise matches it
 * against the disk piece by piece. Calls that report a reason hand errno to RecordError, which
 * keeps a kind and the raw number per thread; a later success does not clear them. File owns one
 * descriptor, -1 when closed, and its transfers loop over short counts and interrupted calls.
 * Writes also draw on one process-wide budget, unlimited until InjectWriteFault sets it.
 */
#include "Platform/Kernel/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace plat {

static thread_local FileError t_last_error = FileError::None;
static thread_local int t_last_code = 0;

FileError LastFileError() { return t_last_error; }
int LastFileErrorCode() { return t_last_code; }

static bool PathExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Works on the text alone: "a/b" gives "a", "/a" gives "/" and a bare name gives ".", so the
// result can go straight to stat.
static std::string ParentFolder(const std::string& p) {
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// Records errno for the calling thread. A missing entry is told apart from a
// missing folder along its path, as the engine's error table does.
static void RecordError(const std::string& resolved) {
    // Saved first, since the stat below may overwrite errno; it is put back at the end for callers
    // that read errno themselves.
    int e = errno;
    FileError kind = FileError::Other;
    switch (e) {
        case ENOENT: {
            struct stat st;
            std::string parent = ParentFolder(resolved);
            // For "data/x.bin" the kind is FileNotFound when "data" is a folder, and PathNotFound
            // when it is missing or a file.
            kind = (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? FileError::FileNotFound
                                                                           : FileError::PathNotFound;
            break;
        }
        case ENOTDIR: kind = FileError::PathNotFound; break;
        case EMFILE:
        case ENFILE: kind = FileError::TooManyOpenFiles; break;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: kind = FileError::AccessDenied; break;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: kind = FileError::DeviceNotReady; break;
        case ENOSPC:
        case EDQUOT: kind = FileError::DiskFull; break;
        case EEXIST: kind = FileError::AlreadyExists; break;
        default: break;
    }
    t_last_error = kind;
    t_last_code = e;
    errno = e;
}

// The engine lower-cases its paths with a table that also folds the Latin-1
// capitals, so names on disk are compared through the same folding.
static unsigned char FoldByte(unsigned char c) {
    // The lower-case forms sit 0x20 higher, so 0xC4 becomes 0xE4; 0xD0 and 0xD7 pass unchanged.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDD && c != 0xD0 && c != 0xD7)) return c + 0x20;
    return c;
}

static bool SameNameFolded(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The terminator is compared too, so a name that is only the start of the other one
        // differs here and neither pointer runs past its end.
        if (FoldByte(static_cast<unsigned char>(*a)) != FoldByte(static_cast<unsigned char>(*b))) return false;
        if (!*a) return true;
    }
}

// Returns the entry's spelling on disk, or an empty string when the folder cannot be opened or
// nothing matches. Among entries that differ only by case, the first one readdir delivers wins.
static std::string FindEntryNoCase(const std::string& folder, const std::string& name) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (SameNameFolded(e->d_name, name.c_str())) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Doubles the buffer while getcwd reports ERANGE. Other failures give an empty string, which makes
// ResolvePath skip its working-folder step.
static std::string CurrentFolderPath() {
    std::vector<char> buf(256);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

std::string ResolvePath(std::string_view native) {
    // A path that exists as written is used as it is.
    std::string path(native);
    if (path.empty() || PathExists(path)) return path;

    // The real path of the working folder (the game's own) is taken as it
    // is: a backslash or a letter's case in it is no separator and no
    // mistake. Only the part the data adds is mapped.
    std::string out;
    size_t pos = 0;
    const std::string cwd = CurrentFolderPath();
    // The prefix must end at a separator or at the end of the path: with /home/game as the working
    // folder, /home/game2/x does not count as inside it. A working folder of "/" is left to the
    // absolute-path branch below.
    if (cwd.size() > 1 && path.compare(0, cwd.size(), cwd) == 0 &&
        (path.size() == cwd.size() || path[cwd.size()] == '\\' || path[cwd.size()] == '/')) {
        out = cwd;
        pos = cwd.size();
    }
    for (size_t i = pos; i < path.size(); ++i) {
        if (path[i] == '\\') path[i] = '/';
    }
    // The separators may have been the only difference, in which case no folder needs scanning.
    if (PathExists(path)) return path;

    // Walk the components, matching each against the folder's entries.
    if (out.empty() && path[0] == '/') {
        out.assign(1, '/');  // GCC 12 -O3 takes `= "/"` for an overlapping copy
        pos = 1;
    }
    // Turns false at the first component without a match. Nothing can exist below a missing
    // folder, so the rest is appended as written.
    bool matching = true;
    // After the last component pos is size + 1, which ends the loop.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string comp = path.substr(pos, slash - pos);
        pos = slash + 1;
        // Empty components come from doubled or trailing slashes and from the separator right
        // after the working-folder prefix.
        if (comp.empty()) continue;
        std::string next = (out.empty() || out == "/") ? out + comp : out + "/" + comp;
        // With Data/maps on disk, "DATA\Maps\new.dat" grows to Data, then Data/maps, then
        // Data/maps/new.dat, where the last part is new and keeps its spelling.
        if (matching && comp != "." && comp != ".." && !PathExists(next)) {
            std::string folder = out.empty() ? "." : out;
            std::string found = FindEntryNoCase(folder, comp);
            if (!found.empty()) {
                next = (out.empty() || out == "/") ? out + found : out + "/" + found;
            } else {
                matching = false;
            }
        }
        out = next;
    }
    // The walk drops a trailing slash, so it is added back.
    if (!path.empty() && path.back() == '/' && out.back() != '/') out += '/';
    return out;
}

bool FileExists(std::string_view path) {
    struct stat st;
    return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view path) {
    struct stat st;
    return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EntryExists(std::string_view path) {
    struct stat st;
    return stat(ResolvePath(path).c_str(), &st) == 0;
}

bool DeleteFile(std::string_view path) {
    std::string p = ResolvePath(path);
    if (unlink(p.c_str()) == 0) return true;
    RecordError(p);
    return false;
}

bool CreateNewFolder(std::string_view path) {
    std::string p = ResolvePath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // mkdir itself checks for an existing entry, so one that appears at the last moment is still
    // reported as AlreadyExists.
    if (mkdir(p.c_str(), 0755) == 0) return true;
    RecordError(p);
    return false;
}

bool RemoveFolder(std::string_view path) {
    std::string p = ResolvePath(path);
    if (rmdir(p.c_str()) == 0) return true;
    RecordError(p);
    return false;
}

bool CreateFolder(std::string_view path) {
    std::string p = ResolvePath(path);
    // EEXIST also comes back when a plain file has the name, hence the second test. A failure here
    // is not recorded, so LastFileError keeps its earlier value.
    return mkdir(p.c_str(), 0755) == 0 || (errno == EEXIST && FolderExists(p));
}

bool RenameFile(std::string_view from, std::string_view to) {
    // The target is resolved as well, so an existing file spelled in another case is replaced
    // instead of gaining a twin.
    return rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

bool IsReadOnly(std::string_view path) {
    struct stat st;
    // Looks at the write bits of owner, group and others, not at whether this process may write:
    // 0444 counts as read-only, 0644 does not.
    return stat(ResolvePath(path).c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

// Bytes that may still be written, shared by all File objects: negative means no limit, 0 makes
// writes fail, even empty ones.
static int64_t g_write_budget = -1;

void InjectWriteFault(int64_t bytes) {
    g_write_budget = bytes;
}

// Cuts a write to what the injected budget still allows; false when nothing
// may be written any more.
static bool TakeWriteBudget(size_t& n) {
    if (g_write_budget < 0) return true;
    if (g_write_budget == 0) return false;
    // With 10 bytes left, a 16-byte write is cut to 10 and returns 10; the budget is then 0 and
    // the next write returns -1.
    if (static_cast<int64_t>(n) > g_write_budget) n = static_cast<size_t>(g_write_budget);
    g_write_budget -= static_cast<int64_t>(n);
    return true;
}

// The names come in readdir's order, unsorted. An empty list can mean an empty folder or one that
// could not be opened.
std::vector<std::string> ListFolder(std::string_view path) {
    std::vector<std::string> names;
    std::string p = ResolvePath(path);
    DIR* d = opendir(p.empty() ? "." : p.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far would leak if it were just overwritten.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool File::Open(std::string_view path, FileAccess access, FileDisposition disposition) {
    // Whatever was open is closed even if this Open then fails, so the object never goes on with
    // the previous file.
    Close();
    int flags = O_CLOEXEC;
    switch (access) {
        case FileAccess::Read: flags |= O_RDONLY; break;
        case FileAccess::Write: flags |= O_WRONLY; break;
        case FileAccess::ReadWrite: flags |= O_RDWR; break;
    }
    switch (disposition) {
        // O_EXCL lets open itself refuse an existing entry, with no gap between a check and the
        // creation.
        case FileDisposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
        case FileDisposition::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
        case FileDisposition::OpenExisting: break;
        case FileDisposition::OpenAlways: flags |= O_CREAT; break;
        case FileDisposition::TruncateExisting: flags |= O_TRUNC; break;
    }
    std::string p = ResolvePath(path);
    // Opened without blocking, so that a FIFO or a device in a file's place
    // cannot hold the game in open(); only regular files are kept.
    fd_ = open(p.c_str(), flags | O_NONBLOCK, 0644);
    if (fd_ >= 0) {
        // Zeroed so that after a failed fstat the mode does not read as a folder and the error
        // becomes EACCES.
        struct stat st{};
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            bool folder = S_ISDIR(st.st_mode);
            close(fd_);
            fd_ = -1;
            // Set after close, which may change errno. RecordError maps both values to
            // AccessDenied.
            errno = folder ? EISDIR : EACCES;
        } else {
            // Non-blocking mode was wanted for open alone; the flag is cleared and the others are
            // kept.
            fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (fd_ < 0) RecordError(p);
    return fd_ >= 0;
}

void File::Close() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

// Loops until n bytes are in or the file ends, so a smaller count means end of file. An error
// midway returns -1 and drops the count, although the file position has already moved past the
// bytes read.
int64_t File::Read(void* dst, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = read(fd_, static_cast<char*>(dst) + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

int64_t File::Write(const void* src, size_t n) {
    // This may lower n, so the returned count can be below the one asked for. The budget is
    // charged before the system call, whether or not that succeeds.
    if (!TakeWriteBudget(n)) return -1;
    size_t done = 0;
    while (done < n) {
        ssize_t r = write(fd_, static_cast<const char*>(src) + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

// pread leaves the file position alone, so each round adds what is done to the offset: after 100
// bytes from 4096 the next round asks at 4196.
int64_t File::ReadAt(void* dst, size_t n, uint64_t offset) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = pread(fd_, static_cast<char*>(dst) + done, n - done,
                          static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

int64_t File::WriteAt(const void* src, size_t n, uint64_t offset) {
    if (!TakeWriteBudget(n)) return -1;
    size_t done = 0;
    while (done < n) {
        ssize_t r = pwrite(fd_, static_cast<const char*>(src) + done, n - done,
                           static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

int64_t File::Seek(int64_t offset, int whence) {
    // Any value besides 0 and 1 counts from the end.
    int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    return lseek(fd_, static_cast<off_t>(offset), w);
}

int64_t File::Tell() {
    return lseek(fd_, 0, SEEK_CUR);
}

// Asks the descriptor rather than seeking to the end, so the file position does not move.
int64_t File::Size() {
    struct stat st;
    if (fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

// Can also lengthen the file, the added part reading as zeros. The file position stays where it
// was.
bool File::Truncate(uint64_t size) {
    return ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool File::Flush() {
    return fsync(fd_) == 0;
}

void File::AdviseSequential() {
    // Offset 0 with length 0 covers the whole file. The result is ignored because this is only a
    // hint.
    if (fd_ >= 0) (void)posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// Bits 0 to 25 set, 0x3FFFFFF, one for each letter from a to z.
uint32_t LogicalDriveMask() { return (1u << 26) - 1; }

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out, uint64_t max_size) {
    File f;
    if (!f.Open(path, FileAccess::Read, FileDisposition::OpenExisting)) return false;
    int64_t size = f.Size();
    // Checked before the buffer is sized, so an oversized file costs no memory and leaves out
    // untouched.
    if (size < 0 || static_cast<uint64_t>(size) > max_size) return false;
    out.resize(static_cast<size_t>(size));
    // A file that shrank since Size() gives a smaller count and so false; out then keeps its new
    // size with only part of it read.
    return f.Read(out.data(), out.size()) == size;
}

}  // namespace plat
