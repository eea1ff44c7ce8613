#include "DataPackWriter.h"

#include <cstring>

#include "Platform/Kernel/Files.h"

namespace qartools {

namespace {

void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

void DataPackWriter::Add(std::string name, Bytes bytes) {
    files_.push_back({std::move(name), std::move(bytes)});
}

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
    Bytes out;
    PutU32(out, static_cast<uint32_t>(index.size()));
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool DataPackWriter::WriteSingle(const std::string& base) const {
    return WriteFileBytes(base + ".BF", BuildSingle());
}

bool DataPackWriter::WritePair(const std::string& base) const {
    return WriteFileBytes(base + ".FAT", BuildIndex()) && WriteFileBytes(base + ".BIG", BuildData());
}

LocalSettingsText& LocalSettingsText::Section(std::string_view name) {
    lines_.push_back("[" + std::string(name) + "]");
    return *this;
}

LocalSettingsText& LocalSettingsText::Key(std::string_view key, std::string_view value) {
    lines_.push_back(std::string(key) + "=" + std::string(value));
    return *this;
}

LocalSettingsText& LocalSettingsText::Comment(std::string_view text) {
    lines_.push_back(";" + std::string(text));
    return *this;
}

LocalSettingsText& LocalSettingsText::Line(std::string_view raw) {
    lines_.emplace_back(raw);
    return *this;
}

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
        std::memcpy(&bits, &d.f_Scale, 4);
        PutU32(out, bits);
        out.insert(out.end(), std::begin(d.auc_Controls), std::end(d.auc_Controls));
    }
    return out;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
    plat::File f;
    if (!f.Open(path, plat::FileAccess::Write, plat::FileDisposition::CreateAlways)) return false;
    return f.Write(bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
}

}  // namespace qartools
