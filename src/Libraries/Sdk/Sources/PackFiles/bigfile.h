#pragma once
// Pack files: a data file "<name>.big" whose contents are named by an index
// file "<name>.fat" beside it. The index is loaded into a map from entry name
// to its range in the data file; named entries open as read-ahead streams of
// the stream reader. The sound data lives in two packs, "sound/sound" and
// "sound/soundlocal".
//
// Index entry (little-endian): u32 not read, u32 offset in the data file,
// u32 size, u32 not read, u32 name length n (terminator included), n bytes of
// name, zero-terminated within them. Entries follow each other to the end of
// the index.

#include <cstdint>
#include <map>

#include "Extern/Base/common/src/base/heapobject.h"

class DeviceFile;
class PackStream;

namespace zun {
class ReadStream;
class StreamReader;
class ValueReader;
}  // namespace zun

class PackFile {
public:
    // One index entry (main allocator).
    struct Entry {
        uint32_t aul_Words[4];  // not read, offset, size, not read
        char* psz_Name;         // main allocator
        uint32_t Offset() const { return aul_Words[1]; }
        uint32_t Size() const { return aul_Words[2]; }
    };

    PackFile() = default;
    ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    // Opens "/disks/<name>.big" and reads "/disks/<name>.fat" whole. A missing
    // file throws the file manager's or the device's exception; an index
    // whose entries do not fit in the index or whose ranges leave the data
    // file throws zun::FileException "Damaged pack index" (code 9), and the
    // pack stays closed.
    void Open(const char* name);
    bool IsOpen() const { return m_pBigFile != nullptr; }

    // Names compare with ASCII letters folded. Thread safe once open.
    bool EntryExists(const char* name) const;
    const Entry* FindEntry(const char* name) const;
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_Index.size()); }
    // An idle stream on the entry with the given read-ahead buffer size (main
    // allocator; the caller closes and deletes it), null when the name is not
    // in the index.
    PackStream* OpenEntry(const char* name, uint32_t buffer_size);

    // Reads one entry of the index; false when the entry does not fit in the
    // `left` bytes of the index that remain. The name length read (its n
    // bytes) comes back through name_length.
    bool ReadEntry(zun::ValueReader& reader, Entry* entry, uint64_t left, uint32_t* name_length);

private:
    struct NameLess {
        bool operator()(const char* a, const char* b) const;
    };
    void ReadIndex(const char* path);
    void Clear();

    std::map<const char*, Entry*, NameLess> m_Index;
    DeviceFile* m_pBigFile = nullptr;
    uint32_t m_uiBaseOffset = 0;  // entry offsets are absolute
    uint64_t m_ullBigSize = 0;
};

// One open entry of a pack. Used by one thread at a time.
class PackStream : public zun::HeapObject {
public:
    enum SyncResult : int32_t {
        SYNC_PARTIAL = 0,    // bytes copied, the requested length not complete
        SYNC_COMPLETE = 1,   // the last bytes copied, exactly n of them
        SYNC_END_SHORT = 2,  // the end of the requested length with fewer than n bytes
        SYNC_NOT_READY = 3,  // ready-tested read: fewer than n bytes ready, nothing copied
        SYNC_SHORT = 4,      // plain read: fewer than n bytes copied, more to come
    };

    PackStream(DeviceFile* file, zun::StreamReader* reader, zun::ReadStream* stream, uint32_t start,
               uint32_t size);
    ~PackStream() override;

    // Restarts the stream on length bytes from start within the entry (cut
    // to the entry), position 0.
    void StartRead(uint32_t start, uint32_t length);
    // min(n, length - position) bytes, waiting for them. A stream whose block
    // reads fail ends the read early: fewer bytes come back and HasFailed()
    // tells why.
    uint32_t Read(uint32_t n, void* destination);
    // Origin 0 from the entry's start, 2 from its end; origin 1 is a fatal
    // assertion; other origins give 0xFFFFFFFF. Restarts the stream there for
    // the rest of the entry and returns the new offset.
    uint32_t Seek(uint32_t offset, int32_t origin);
    // A read that does not wait; results above. A failed stream answers
    // SYNC_END_SHORT with what it could copy.
    int32_t Sync(uint32_t n, void* destination, uint32_t* count, bool ready_test);
    void Abort();
    bool IsDone();
    // Cancels and deletes the read-ahead stream.
    void Close();
    // A block read of the entry failed, or its data ended before its size.
    bool HasFailed() const;

    uint32_t GetLength() const { return m_uiLength; }
    uint32_t GetPosition() const { return m_uiPosition; }
    uint32_t GetEntryStart() const { return m_uiEntryStart; }
    uint32_t GetEntrySize() const { return m_uiEntrySize; }
    zun::ReadStream* GetStream() const { return m_pStream; }

private:
    void Restart(uint32_t start, uint32_t length);

    DeviceFile* m_pFile;
    zun::StreamReader* m_pReader;
    zun::ReadStream* m_pStream;
    uint32_t m_uiEntryStart;
    uint32_t m_uiEntrySize;
    uint32_t m_uiLength = 0;
    uint32_t m_uiPosition = 0;
};
