#pragma once
// The PC data pack QARData.BF: the shell's own small files (local settings,
// gamepad descriptions, menu packages) in one pack, read once at start-up into
// a case-insensitive index and handed out as whole in-memory files.
//
// Single-file form (base name + ".BF"): u32 index size N, N bytes of index
// entries, then the data area that entry offsets count from. Pair form: the
// ".FAT" file holds only the entries, the ".BIG" file the data. An entry is
// u32 (unused), u32 offset, u32 size, u32 zero, u32 name length L < 256, L
// name bytes.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Kernel/Files.h"

// The largest file the pack hands out: local texts, gamepad descriptions and
// menu packages with their textures stay far below it, and a damaged size
// word never asks for gigabytes of a sparse pack.
constexpr uint32_t PC_MAX_DATA_FILE_SIZE = 64u << 20;

// A whole file of the pack, copied into memory. The caller owns it.
class PCDataFile {
public:
    // Reads `size` bytes at `offset` of the pack; a short read (or a range
    // past the end of the pack, or a size above PC_MAX_DATA_FILE_SIZE) sets
    // exit code 301 and leaves the file empty.
    PCDataFile(plat::File& pack, uint64_t offset, uint32_t size);

    // Copies the next n bytes and advances; false when fewer remain.
    bool Read(uint32_t n, void* destination);
    uint32_t GetSize() const { return static_cast<uint32_t>(data_.size()); }
    const uint8_t* GetData() const { return data_.data(); }
    uint32_t GetPosition() const { return position_; }

private:
    std::vector<uint8_t> data_;
    uint32_t position_ = 0;
};

class PCDataPack {
public:
    // The first four words of an index entry.
    struct Entry {
        uint32_t unused;
        uint32_t offset;
        uint32_t size;
        uint32_t zero;
    };

    // Reads the index and opens the data file. A pack that cannot be opened
    // sets exit code 300; a damaged index sets 301 and keeps the entries read
    // before the damage.
    PCDataPack(std::string_view base_name, bool single_file);
    ~PCDataPack();
    PCDataPack(const PCDataPack&) = delete;
    PCDataPack& operator=(const PCDataPack&) = delete;

    // The entry of a name, compared without regard to case; null when absent.
    const Entry* FindEntry(std::string_view name) const;
    // A new in-memory copy of the named file, or null when the pack has no
    // such entry. Reads share the pack's handle: one thread at a time.
    std::unique_ptr<PCDataFile> OpenFile(std::string_view name);

    bool IsOpen() const { return pack_.IsOpen(); }
    size_t GetEntryCount() const { return entries_.size(); }
    // The pack's file ("QARData.BF"), as log lines name it.
    const std::string& GetFileName() const { return file_name_; }

private:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    void ReadIndex(bool single_file);

    std::string base_name_;
    std::string file_name_;
    std::map<std::string, Entry, NoCaseLess> entries_;
    plat::File pack_;
    uint64_t data_base_ = 0;
};

// The shell's data pack, built by the start-up's data file checks from the
// base name "QARData" (single-file form); null before and after. Main thread.
PCDataPack* PC_GetDataPack();
void PC_CreateDataPack(std::string_view base_name);
void PC_DestroyDataPack();
