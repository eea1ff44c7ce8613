#pragma once
// Files and folders of the platform layer. Every path is a native path as the
// engine writes it: backslashes separate folders, and since the data names mix
// cases, a path that does not exist as written is looked up case-insensitively,
// one component at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Maps `\` to `/` and, when the path does not exist as written, finds each
// component case-insensitively. Components that match nothing are kept as
// written, so the result names where a new file would be created.
std::string ResolvePath(std::string_view native);

bool FileExists(std::string_view path);  // a regular file
bool FolderExists(std::string_view path);
// Any entry, file or folder.
bool EntryExists(std::string_view path);
bool DeleteFile(std::string_view path);
// True when the folder exists afterwards (made now or already there).
bool CreateFolder(std::string_view path);
// Makes a folder that must not exist yet; fails with AlreadyExists otherwise.
bool CreateNewFolder(std::string_view path);
// Removes an empty folder; false when it is missing or not empty.
bool RemoveFolder(std::string_view path);
// Moves `from` over `to` in one step (replacing `to`).
bool RenameFile(std::string_view from, std::string_view to);
// True when the file exists and carries no write permission at all (the
// read-only attribute of the game's original platform).
bool IsReadOnly(std::string_view path);
// Names of the entries of a folder (files and folders, without "." and "..").
std::vector<std::string> ListFolder(std::string_view path);

// What went wrong in the last failed file call of the calling thread. The
// kinds are the conditions the engine tells apart; the system's own number
// stays available beside them.
enum class FileError {
    None,
    FileNotFound,      // the folder exists, the entry does not
    PathNotFound,      // a folder along the path is missing
    TooManyOpenFiles,
    AccessDenied,      // permissions, a read-only system, or a folder opened as a file
    DeviceNotReady,
    DiskFull,
    AlreadyExists,
    Other,
};
// Kind and system error number of the calling thread's last failed call of
// this file layer (DeleteFile, CreateNewFolder, RemoveFolder, File::Open).
FileError LastFileError();
int LastFileErrorCode();

enum class FileAccess : uint32_t { Read = 1, Write = 2, ReadWrite = 3 };
enum class FileDisposition {
    CreateNew,         // fails when the file exists
    CreateAlways,      // creates or truncates
    OpenExisting,      // fails when the file is missing
    OpenAlways,        // opens or creates
    TruncateExisting,  // fails when missing, else truncates
};

// An open file. Not thread safe: one owner at a time.
class File {
public:
    File() = default;
    ~File() { Close(); }
    File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens regular files only: a folder, a FIFO or a device fails at once
    // (AccessDenied), without waiting on the other end of a pipe.
    bool Open(std::string_view path, FileAccess access, FileDisposition disposition);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Reads up to n bytes; returns the count read, or -1 on error.
    int64_t Read(void* dst, size_t n);
    // Writes n bytes; returns the count written, or -1 on error.
    int64_t Write(const void* src, size_t n);
    // Positional forms that leave the file position alone.
    int64_t ReadAt(void* dst, size_t n, uint64_t offset);
    int64_t WriteAt(const void* src, size_t n, uint64_t offset);
    // Seeks from the start (0), the current position (1) or the end (2);
    // returns the new position or -1.
    int64_t Seek(int64_t offset, int whence);
    int64_t Tell();
    int64_t Size();
    bool Truncate(uint64_t size);
    bool Flush();  // data reaches the disk
    // Tells the system the file will be read front to back.
    void AdviseSequential();

private:
    int fd_ = -1;
};

// Fault injection for tests: once `bytes` more bytes have been written
// through File::Write or File::WriteAt, every later write fails (-1). A
// negative value turns it off. Not thread safe.
void InjectWriteFault(int64_t bytes);

// The drive letters the system offers, one bit per letter from a (bit 0).
// There are no drives here: every letter names the file-system root, so that
// a path written with any drive letter lands there.
uint32_t LogicalDriveMask();

// Reads a whole file; false when it cannot be opened or read, or when it is
// larger than max_size bytes (each caller states what its format can hold).
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out, uint64_t max_size);

}  // namespace plat
