/*
 * Builds the data pack, the settings text and the gamepad records in memory, and stores packs
 * through WriteFileBytes. DataPackWriter keeps the added files in files_, and BuildIndex and
 * BuildData both walk that list in order, which is what makes the offsets in the index fit the
 * data area. BuildSingle joins the two behind a size word, while WritePair stores them as separate
 * files. LocalSettingsText gathers lines through chained calls and turns them into one string in
 * Text.
 */
#include "DataPackWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/Kernel/Files.h"

namespace qartools {

namespace {

// Sized first and then filled: GCC 12 at -O3 takes a vector's growth from
// empty, and a literal put before a string, for bad copies (-Werror).
void PutU32(Bytes& out, uint32_t v) {
    const size_t at = out.size();
    out.resize(at + 4);
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string Joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string s;
    s.reserve(a.size() + b.size() + c.size());
    s.append(a).append(b).append(c);
    return s;
}

}  // namespace

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

void DataPackWriter::Add(std::string name, Bytes bytes) {
    files_.push_back({std::move(name), std::move(bytes)});
}

// Each entry is five u32 words and then the name without a terminator. Offsets count from the
// start of the data area, so the same index serves both forms: files of 10 and 5 bytes get offsets
// 0 and 10.
Bytes DataPackWriter::BuildIndex() const {
    Bytes out;
    uint32_t offset = 0;
    for (size_t i = 0; i < files_.size(); ++i) {
        const File& f = files_[i];
        PutU32(out, static_cast<uint32_t>(i));  // free for the writer: the entry's number
        PutU32(out, offset);
        PutU32(out, static_cast<uint32_t>(f.bytes.size()));
        PutU32(out, 0);
        PutU32(out, static_cast<uint32_t>(f.name.size()));
        out.insert(out.end(), f.name.begin(), f.name.end());
        offset += static_cast<uint32_t>(f.bytes.size());
    }
    return out;
}

Bytes DataPackWriter::BuildData() const {
    Bytes out;
    for (const File& f : files_) out.insert(out.end(), f.bytes.begin(), f.bytes.end());
    return out;
}

Bytes DataPackWriter::BuildSingle() const {
    Bytes index = BuildIndex();
    Bytes data = BuildData();
    // The leading size tells where the data begins, at 4 + n. One 3-byte file named A gives an
    // index of 21 bytes, data at 25 and 28 bytes in all.
    Bytes out(4 + index.size() + data.size());
    const auto n = static_cast<uint32_t>(index.size());
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
    std::copy(index.begin(), index.end(), out.begin() + 4);
    std::copy(data.begin(), data.end(), out.begin() + 4 + static_cast<std::ptrdiff_t>(index.size()));
    return out;
}

bool DataPackWriter::WriteSingle(const std::string& base) const {
    return WriteFileBytes(base + ".BF", BuildSingle());
}

bool DataPackWriter::WritePair(const std::string& base) const {
    // The .BIG is not tried once the .FAT has failed, and nothing here removes a written .FAT if
    // the .BIG fails.
    return WriteFileBytes(base + ".FAT", BuildIndex()) && WriteFileBytes(base + ".BIG", BuildData());
}

LocalSettingsText& LocalSettingsText::Section(std::string_view name) {
    lines_.push_back(Joined("[", name, "]"));
    return *this;
}

LocalSettingsText& LocalSettingsText::Key(std::string_view key, std::string_view value) {
    lines_.push_back(Joined(key, "=", value));
    return *this;
}

LocalSettingsText& LocalSettingsText::Comment(std::string_view text) {
    lines_.push_back(Joined(";", text));
    return *this;
}

LocalSettingsText& LocalSettingsText::Line(std::string_view raw) {
    lines_.emplace_back(raw);
    return *this;
}

// Puts eol after every line, the last included; no lines give an empty string.
std::string LocalSettingsText::Text(std::string_view eol) const {
    std::string out;
    for (const std::string& l : lines_) {
        out += l;
        out += eol;
    }
    return out;
}

LocalSettingsText DefaultLocalSettings() {
    LocalSettingsText t;
    t.Section("General").Key("Language", "English").Key("Region", "EMEA");
    t.Section("Messages").Key("SafeMode", "The game did not end normally last time. Start with the safe settings?");
    t.Section("P_MainMenu").Key("Version", "1.0");
    return t;
}

Bytes BuildGamepads(const std::vector<PCGamepadDesc>& records) {
    Bytes out;
    for (const PCGamepadDesc& d : records) {
        out.push_back(static_cast<uint8_t>(d.uw_VendorId));
        out.push_back(static_cast<uint8_t>(d.uw_VendorId >> 8));
        out.push_back(static_cast<uint8_t>(d.uw_ProductId));
        out.push_back(static_cast<uint8_t>(d.uw_ProductId >> 8));
        uint32_t bits;
        // Copies the float's bits so PutU32 can store them low byte first; writing the fields
        // singly keeps struct padding out of the record.
        std::memcpy(&bits, &d.f_Scale, 4);
        PutU32(out, bits);
        out.insert(out.end(), std::begin(d.auc_Controls), std::end(d.auc_Controls));
    }
    return out;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
    plat::File f;
    if (!f.Open(path, plat::FileAccess::Write, plat::FileDisposition::CreateAlways)) return false;
    // A short write counts as failure too.
    return f.Write(bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
}

}  // namespace qartools
