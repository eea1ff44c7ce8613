#pragma once
// Writer of pack files: the data file "<base>.BIG" holding the entries back to
// back, and the index "<base>.FAT" naming them. Index entry, little-endian:
// u32 0, u32 offset in the data file, u32 size, u32 0, u32 name length n
// (terminator included), then the n bytes of the zero-terminated name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qartools {

class PackFileWriter {
public:
    // Adds an entry; entries keep the order they were added in.
    void Add(std::string name, std::vector<uint8_t> bytes);
    void Add(std::string name, std::string_view text);

    // The index alone (.FAT).
    std::vector<uint8_t> BuildIndex() const;
    // The data alone (.BIG).
    std::vector<uint8_t> BuildData() const;
    // Writes base + ".BIG" and base + ".FAT", making missing folders; false
    // (with a message in `error` when given) when a file cannot be written.
    bool Write(const std::string& base, std::string* error = nullptr) const;

private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Entry> entries_;
};

}  // namespace qartools
