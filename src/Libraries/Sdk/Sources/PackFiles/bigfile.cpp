/*
 * Loads a pack's index into a map, checks each range against the data file's size, then serves
 * named entries as streams confined to their own range. PackFile owns the data file and the index
 * entries. A PackStream borrows that file and the shared stream reader, so streams have to be
 * closed before their pack is cleared, reopened or destroyed. StartRead() or Seek() sets the
 * length and position that Read() and Sync() then work against, and the reader advances when
 * Update() is called on it.
 */
#include "Libraries/Sdk/Sources/PackFiles/bigfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Extern/Base/common/src/base/bytestreamreader.h"
#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/Kernel.h"

namespace {

// Four 32-bit words and the name length: 4 * 4 + 4 = 20 bytes before the name.
constexpr uint32_t kEntryHeaderSize = 20;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// Throws the damaged-index error for the index file, with what was wrong.
[[noreturn]] void ThrowDamaged(const char* fat_path, const char* what, uint32_t entry) {
    char message[160];
    std::snprintf(message, sizeof message, "Damaged pack index: entry %u %s", entry, what);
    ResolvedPath resolved;
    FileManager::GetInstance()->ResolvePath(fat_path, resolved);
    throw zun::FileException(message, resolved.m_szVirtualPath, resolved.m_szDevicePath, resolved.m_pDevice,
                             zun::FILE_ERROR_OTHER, 0);
}

}  // namespace

// ---------------------------------------------------------------- PackFile

bool PackFile::NameLess::operator()(const char* a, const char* b) const {
    // Bytes compare as unsigned, so the order does not depend on whether char is signed. A name
    // that is a prefix of another sorts first, because its terminator is lower than any other
    // byte: "ab" comes before "abc".
    for (;; ++a, ++b) {
        char x = FoldAscii(*a), y = FoldAscii(*b);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        if (!x) return false;
    }
}

PackFile::~PackFile() { Clear(); }

void PackFile::Clear() {
    // The map keys are the entries' own psz_Name pointers, so they dangle once this loop is done.
    // Nothing may look up a name between here and m_Index.clear(), which does not call the
    // comparison.
    for (auto& [name, entry] : m_Index) {
        FreeToOwner(entry->psz_Name);
        FreeToOwner(entry);
    }
    m_Index.clear();
    delete m_pBigFile;
    m_pBigFile = nullptr;
    m_ullBigSize = 0;
}

void PackFile::Open(const char* name) {
    Clear();
    char big[kVirtualPathRoom];
    char fat[kVirtualPathRoom];
    std::snprintf(big, sizeof big, "/disks/%s.big", name);
    std::snprintf(fat, sizeof fat, "/disks/%s.fat", name);
    m_pBigFile = FileManager::GetInstance()->OpenFile(big, FILE_MODE_READ | FILE_MODE_OPEN_EXISTING);
    if (!m_pBigFile) return;
    // The size has to be known before ReadIndex(), which checks each entry's range against it.
    m_ullBigSize = m_pBigFile->GetSize();
    try {
        ReadIndex(fat);
    } catch (...) {
        // Entries accepted before the damaged one are already in the map, so a failed load drops
        // them all and closes the data file before the exception goes on.
        Clear();
        throw;
    }
}

bool PackFile::ReadEntry(zun::ValueReader& reader, Entry* entry, uint64_t left, uint32_t* name_length) {
    // Set before the first early return, so that the caller's cleanup never meets an uninitialised
    // pointer.
    entry->psz_Name = nullptr;
    *name_length = 0;
    // This also keeps left - kEntryHeaderSize from wrapping below. With 30 bytes left, a name may
    // take at most 10.
    if (left < kEntryHeaderSize) return false;
    if (reader.ReadArray(entry->aul_Words, 4) != 4) return false;
    uint32_t n = reader.Read<uint32_t>();
    *name_length = n;
    // The length comes from the file: it must fit in what the index has left.
    if (n == 0 || n > left - kEntryHeaderSize) return false;
    entry->psz_Name = static_cast<char*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), n));
    return reader.ReadArray(entry->psz_Name, n) == n;
}

void PackFile::ReadIndex(const char* path) {
    DeviceFile* fat = FileManager::GetInstance()->OpenFile(path, FILE_MODE_READ | FILE_MODE_OPEN_EXISTING);
    // Closes the index file on normal exit and on a throw. Declared before the source and the
    // readers, it is destroyed after them, so the file outlives what reads from it.
    struct Closer {
        DeviceFile* file;
        ~Closer() { delete file; }
    } closer{fat};
    uint64_t size = fat->GetSize();
    zun::FileBlockSource source(fat);
    zun::ByteStreamReader stream(&source);
    zun::ValueReader reader(stream);
    for (uint32_t number = 0; stream.GetPosition() < size; ++number) {
        auto* entry = static_cast<Entry*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), sizeof(Entry)));
        uint32_t n = 0;
        const char* fault = nullptr;
        uint64_t left = size - stream.GetPosition();
        if (!ReadEntry(reader, entry, left, &n)) {
            // A length of 0 also comes back when the header itself does not fit, hence the test on
            // left: 12 bytes left gives "runs past the end", 40 bytes left with a stored length of
            // 0 gives "has an empty name".
            fault = source.HasFailed()                  ? "could not be read"
                    : left >= kEntryHeaderSize && n == 0 ? "has an empty name"
                                                         : "runs past the end of the index";
        } else if (!std::memchr(entry->psz_Name, 0, n)) {
            // NameLess reads up to the zero byte, so a name lacking one within its n bytes would
            // send lookups past the allocation.
            fault = "has a name without its terminator";
        } else if (static_cast<uint64_t>(entry->Offset()) + m_uiBaseOffset + entry->Size() > m_ullBigSize) {
            // Nothing is ever read outside the data file.
            fault = "lies outside the data file";
        }
        // The range sum is made in 64 bits: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010
        // instead of wrapping to 0x10 and passing. A rejected entry is not in the map yet, so
        // Clear() would not find it and it is freed here.
        if (fault) {
            FreeToOwner(entry->psz_Name);
            FreeToOwner(entry);
            ThrowDamaged(path, fault, number);
        }
        // The key points into the entry, so the two must be freed together. Names differing only
        // in ASCII case count as duplicates.
        if (!m_Index.emplace(entry->psz_Name, entry).second) {
            // The first entry of a name stays.
            FreeToOwner(entry->psz_Name);
            FreeToOwner(entry);
        }
    }
}

// The result belongs to the map and is valid until the pack is cleared, reopened or destroyed.
const PackFile::Entry* PackFile::FindEntry(const char* name) const {
    auto it = m_Index.find(name);
    return it == m_Index.end() ? nullptr : it->second;
}

bool PackFile::EntryExists(const char* name) const { return FindEntry(name) != nullptr; }

PackStream* PackFile::OpenEntry(const char* name, uint32_t buffer_size) {
    const Entry* entry = FindEntry(name);
    if (!entry || !m_pBigFile) return nullptr;
    // The shared reader is created on the first open. The new stream has length 0, so reads return
    // nothing until StartRead() or Seek() gives it a range.
    if (!BIG_gpst_StreamReader) BIG_CreateStreamReader();
    zun::StreamReader* reader = BIG_gpst_StreamReader;
    zun::ReadStream* stream = reader->CreateStream(m_pBigFile, buffer_size);
    return new (GetMainGameAllocator())
        PackStream(m_pBigFile, reader, stream, entry->Offset() + m_uiBaseOffset, entry->Size());
}

// ---------------------------------------------------------------- PackStream

PackStream::PackStream(DeviceFile* file, zun::StreamReader* reader, zun::ReadStream* stream, uint32_t start,
                       uint32_t size)
    : m_pFile(file), m_pReader(reader), m_pStream(stream), m_uiEntryStart(start), m_uiEntrySize(size) {}

PackStream::~PackStream() { Close(); }

// Does no clamping itself: both callers cut start and length to the entry first. The request uses
// a data file offset, so start 200 in an entry beginning at 1000 asks for byte 1200.
void PackStream::Restart(uint32_t start, uint32_t length) {
    m_uiLength = length;
    m_uiPosition = 0;
    m_pReader->RequestRead(m_pStream, m_uiEntryStart + start, length);
    m_pReader->Update();
}

void PackStream::StartRead(uint32_t start, uint32_t length) {
    if (!m_pStream) return;
    // An entry's bytes come only from its own range of the data file.
    start = std::min(start, m_uiEntrySize);
    // start is clamped first so this subtraction cannot wrap. In an entry of 100 bytes, start 80
    // with length 50 gives 20 bytes, and start 150 becomes 100 with length 0.
    length = std::min(length, m_uiEntrySize - start);
    Restart(start, length);
}

bool PackStream::HasFailed() const {
    // m_uiPosition counts bytes handed to the caller, so a stream that ended with some of the
    // requested length untaken is a failure, while one read to its full length is not.
    return m_pStream && (m_pStream->HasFailed() || (m_pStream->HasEnded() && m_uiPosition < m_uiLength));
}

uint32_t PackStream::Read(uint32_t n, void* destination) {
    if (!m_pStream) return 0;
    // With length 100 and position 90, a request for 50 bytes waits for 10 only.
    uint32_t want = std::min(n, m_uiLength - m_uiPosition);
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t got = 0;
    for (;;) {
        got += m_pReader->Read(m_pStream, want - got, out + got);
        m_pReader->Update();
        // Tested before failure and end, so a read that got all its bytes is not reported as
        // failed merely because the stream has ended.
        if (got == want) break;
        if (m_pStream->HasFailed() || m_pStream->HasEnded()) {
            PC_DebugPrintf("PackStream::Read() - Read failed at byte %u of an entry of %u bytes\n",
                           m_uiPosition + got, m_uiEntrySize);
            break;
        }
        plat::SleepMs(1);
    }
    m_uiPosition += got;
    return got;
}

uint32_t PackStream::Seek(uint32_t offset, int32_t origin) {
    switch (origin) {
        case 0: break;
        case 1:
            ERR_AssertFailed(0, "Libraries\\Sdk\\Sources\\PackFiles\\bigfile", __LINE__, "0",
                             "SeekFile_Current not supported", nullptr, 1);
        // The offset counts back from the end: in 100 bytes, 30 gives 70 and 150 gives 0.
        case 2: offset = offset < m_uiEntrySize ? m_uiEntrySize - offset : 0; break;
        default: return 0xFFFFFFFFu;
    }
    offset = std::min(offset, m_uiEntrySize);
    if (m_pStream) {
        // The old request is cancelled before the new one is made. The length becomes the whole
        // rest of the entry, even if StartRead() had set a shorter one.
        m_pReader->CancelStream(m_pStream);
        Restart(offset, m_uiEntrySize - offset);
    }
    return offset;
}

int32_t PackStream::Sync(uint32_t n, void* destination, uint32_t* count, bool ready_test) {
    *count = 0;
    // Answered before the stream is looked at, so a zero-byte call is a pure end test and works on
    // a closed stream too.
    if (n == 0) return m_uiPosition == m_uiLength ? SYNC_COMPLETE : SYNC_PARTIAL;
    if (!m_pStream) return SYNC_END_SHORT;
    uint32_t copied = 0;
    m_pReader->Settle();
    // Counted bytes are not yet takeable bytes: the all-or-nothing read asks
    // the reader whether every block it needs is done.
    if (ready_test && (!m_pStream->HasData(n) || !m_pReader->ReadAllReady(m_pStream, n, destination, copied))) {
        m_pReader->Update();
        // A failed stream never gets ready: it answers as at its end.
        return HasFailed() ? SYNC_END_SHORT : SYNC_NOT_READY;
    }
    if (!ready_test) copied = m_pReader->Read(m_pStream, n, destination);
    m_pReader->Update();
    m_uiPosition += copied;
    *count = copied;
    bool at_end = m_uiPosition == m_uiLength;
    if (ready_test) {
        if (at_end) return copied == n ? SYNC_COMPLETE : SYNC_END_SHORT;
        return HasFailed() ? SYNC_END_SHORT : SYNC_PARTIAL;
    }
    // With length 100 and position 90, a plain read of 20 that gets 10 bytes is at the end and
    // answers SYNC_END_SHORT. At position 0, getting 4 of 10 answers SYNC_SHORT and the caller may
    // ask again.
    if (copied < n) return (at_end || HasFailed()) ? SYNC_END_SHORT : SYNC_SHORT;
    return at_end ? SYNC_COMPLETE : SYNC_PARTIAL;
}

void PackStream::Abort() {
    // The stream object stays, unlike in Close(), and length and position keep their values.
    if (m_pStream) m_pReader->CancelStream(m_pStream);
}

bool PackStream::IsDone() { return !m_pStream || m_pReader->IsDone(m_pStream); }

void PackStream::Close() {
    if (!m_pStream) return;
    // Cancelled before deletion, so no request is left on a stream that is gone. Clearing the
    // pointer makes a second Close(), such as the destructor's, do nothing.
    m_pReader->CancelStream(m_pStream);
    delete m_pStream;
    m_pStream = nullptr;
}
