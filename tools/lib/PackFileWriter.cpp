/*
 * Collects named blocks of bytes in memory and writes them as a data file plus an index of
 * offsets, sizes and names. Adding only appends to entries_; BuildData and BuildIndex then walk
 * that list in the same order, which is what makes the index offsets match the data. Write creates
 * the folders first, then writes the data file, and goes on to the index only if that succeeded.
 */
#include "PackFileWriter.h"

#include "Platform/Kernel/Files.h"

namespace qartools {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    plat::File f;
    if (!f.Open(path, plat::FileAccess::Write, plat::FileDisposition::CreateAlways) ||
        f.Write(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

void MakeFolders(const std::string& path) {
    // Starting at 1 skips a leading '/', which would give an empty folder name. The part after the
    // last slash is not created: "a/b/c" makes "a", then "a/b".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        plat::CreateFolder(path.substr(0, slash));
    }
}

}  // namespace

void PackFileWriter::Add(std::string name, std::vector<uint8_t> bytes) {
    entries_.push_back({std::move(name), std::move(bytes)});
}

void PackFileWriter::Add(std::string name, std::string_view text) {
    Add(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> PackFileWriter::BuildIndex() const {
    std::vector<uint8_t> out;
    uint32_t offset = 0;
    for (const Entry& e : entries_) {
        PutU32(out, 0);
        PutU32(out, offset);
        PutU32(out, static_cast<uint32_t>(e.bytes.size()));
        PutU32(out, 0);
        PutU32(out, static_cast<uint32_t>(e.name.size() + 1));
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        // Running sum of the sizes so far: entries of 5 and 3 bytes get offsets 0 and 5.
        offset += static_cast<uint32_t>(e.bytes.size());
    }
    return out;
}

std::vector<uint8_t> PackFileWriter::BuildData() const {
    std::vector<uint8_t> out;
    for (const Entry& e : entries_) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return out;
}

bool PackFileWriter::Write(const std::string& base, std::string* error) const {
    MakeFolders(base);
    return WriteWhole(base + ".BIG", BuildData(), error) && WriteWhole(base + ".FAT", BuildIndex(), error);
}

}  // namespace qartools
