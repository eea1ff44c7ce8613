/*
 * Looks up files by name in one pack and returns each as a copy in memory. The constructor lets
 * ReadIndex fill the entry map and set the start of the data area, then opens the pack for later
 * reads. OpenFile turns a name into an entry, adds that start to the entry's offset and leaves the
 * range check and the read to PCDataFile. Open and read failures are recorded through the exit
 * code while construction still completes, so callers have to look at the result.
 */
#include "PCShell/PCdatapack.h"

#include <cstring>

#include "PCShell/PCexit.h"
#include "PCShell/PClog.h"

namespace {

uint32_t LoadU32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// The data pack's failures name the pack in the log before the exit code.
void Fail(int32_t code, const std::string& pack, const char* what) {
    PC_LogPrintf("[Error] PCDataPack - %s '%s'\n", what, pack.c_str());
    PC_SetExitCode(code);
}

int AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

}  // namespace

// ---------------------------------------------------------------- PCDataFile

PCDataFile::PCDataFile(plat::File& pack, uint64_t offset, uint32_t size) {
    // A range past the end of the pack is a short read; checked before the
    // block is taken, so a damaged size never asks for gigabytes.
    int64_t pack_size = pack.IsOpen() ? pack.Size() : -1;
    // A pack that is not open counts as size -1 and fails here. The offset has 64 bits, so data
    // start plus two 32-bit words from the index is summed without wrapping.
    if (pack_size < 0 || size > PC_MAX_DATA_FILE_SIZE ||
        offset + size > static_cast<uint64_t>(pack_size)) {
        PC_SetExitCode(PC_EXIT_DATA_PACK_DAMAGED);
        return;
    }
    data_.resize(size);
    if (pack.ReadAt(data_.data(), size, offset) != static_cast<int64_t>(size)) {
        // Emptied so that the size reveals the failure: OpenFile compares GetSize with the size in
        // the entry.
        data_.clear();
        PC_SetExitCode(PC_EXIT_DATA_PACK_DAMAGED);
    }
}

bool PCDataFile::Read(uint32_t n, void* destination) {
    if (n > data_.size() - position_) return false;
    if (n) std::memcpy(destination, data_.data() + position_, n);
    position_ += n;
    return true;
}

// ---------------------------------------------------------------- PCDataPack

bool PCDataPack::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    // Names that differ only in the case of A to Z compare equal and share one map entry; other
    // bytes keep their value. When one name is the beginning of the other, the shorter sorts
    // first: "menu" before "MENU2".
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = AsciiLower(static_cast<unsigned char>(a[i]));
        int cb = AsciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

PCDataPack::PCDataPack(std::string_view base_name, bool single_file)
    : base_name_(base_name), file_name_(base_name_ + (single_file ? ".BF" : ".BIG")) {
    ReadIndex(single_file);
    if (!pack_.Open(file_name_, plat::FileAccess::Read, plat::FileDisposition::OpenExisting)) {
        Fail(PC_EXIT_NO_DATA_PACK, file_name_, "Unable to open the file");
    }
}

PCDataPack::~PCDataPack() = default;

void PCDataPack::ReadIndex(bool single_file) {
    plat::File index;
    std::string index_name = base_name_ + (single_file ? ".BF" : ".FAT");
    if (!index.Open(index_name, plat::FileAccess::Read, plat::FileDisposition::OpenExisting)) {
        Fail(PC_EXIT_NO_DATA_PACK, index_name, "Unable to open the file");
        return;
    }

    uint64_t index_size;
    if (single_file) {
        uint8_t word[4];
        if (index.Read(word, 4) != 4) {
            Fail(PC_EXIT_DATA_PACK_DAMAGED, index_name, "Damaged index in");
            return;
        }
        index_size = LoadU32(word);
        // Entry offsets count from the end of the index: with an index of 100 bytes the data
        // starts at 104, after the size word.
        data_base_ = index_size + 4;
    } else {
        int64_t size = index.Size();
        index_size = size < 0 ? 0 : static_cast<uint64_t>(size);
        data_base_ = 0;
    }

    uint64_t consumed = 0;
    while (consumed < index_size) {
        uint8_t head[20];
        // Each break in this loop leaves consumed below index_size, which the test after the loop
        // reports as damage; entries already stored stay usable.
        if (index.Read(head, 20) != 20) break;
        Entry e{LoadU32(head), LoadU32(head + 4), LoadU32(head + 8), LoadU32(head + 12)};
        uint32_t name_length = LoadU32(head + 16);
        // The length limit also keeps the name inside the 256-byte array below.
        if (e.zero != 0 || name_length >= 256) break;
        // An entry must end inside the index; one that runs on into the data
        // area is damage, not a name.
        if (consumed + 20 + name_length > index_size) break;
        char name[256];
        if (index.Read(name, name_length) != static_cast<int64_t>(name_length)) break;
        consumed += 20 + name_length;
        // strnlen ends the name at its first zero byte, if it has one. A repeated name replaces
        // the earlier entry.
        entries_[std::string(name, strnlen(name, name_length))] = e;
    }
    if (consumed < index_size) Fail(PC_EXIT_DATA_PACK_DAMAGED, index_name, "Damaged index in");
}

const PCDataPack::Entry* PCDataPack::FindEntry(std::string_view name) const {
    auto it = entries_.find(std::string(name));
    return it == entries_.end() ? nullptr : &it->second;
}

std::unique_ptr<PCDataFile> PCDataPack::OpenFile(std::string_view name) {
    const Entry* e = FindEntry(name);
    if (!e) return nullptr;
    auto file = std::make_unique<PCDataFile>(pack_, data_base_ + e->offset, e->size);
    // A failed read is logged here, but the empty file is still returned; null is kept for a name
    // the index does not have.
    if (file->GetSize() != e->size) {
        Fail(PC_EXIT_DATA_PACK_DAMAGED, base_name_ + "/" + std::string(name), "Unable to read the entry");
    }
    return file;
}

// ---------------------------------------------------------------- singleton

namespace {
std::unique_ptr<PCDataPack> g_data_pack;
}

PCDataPack* PC_GetDataPack() {
    return g_data_pack.get();
}

void PC_CreateDataPack(std::string_view base_name) {
    g_data_pack = std::make_unique<PCDataPack>(base_name, true);
}

void PC_DestroyDataPack() {
    g_data_pack.reset();
}
