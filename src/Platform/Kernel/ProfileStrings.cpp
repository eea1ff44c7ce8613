#include "Platform/Kernel/ProfileStrings.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "Platform/Kernel/Files.h"

namespace plat {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Settings files are a few kilobytes; a larger one is not read, so that a
// huge file cannot be loaded whole at every lookup.
constexpr uint64_t kMaxProfileFileSize = 1 << 20;

// The lines of the file; false when the file is there but cannot be read or
// is too large (a missing file reads as empty).
bool ReadLines(std::string_view file, std::vector<std::string>& lines) {
    lines.clear();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes, kMaxProfileFileSize)) return !EntryExists(file);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        pos = end + 1;
    }
    return true;
}

// The section a line opens, or false when it is not a section line.
bool SectionOf(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    size_t close = line.find(']');
    name = Trim(line.substr(0, close));
    return true;
}

// Splits "key = value"; false for lines that hold no key.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// Index range [first, last) of the lines of a section, first being the
// header; false when the section is missing.
bool FindSection(const std::vector<std::string>& lines, std::string_view section, size_t& first,
                 size_t& last) {
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionOf(lines[i], name) && SameName(name, section)) {
            first = i;
            last = i + 1;
            std::string_view other;
            while (last < lines.size() && !SectionOf(lines[last], other)) ++last;
            return true;
        }
    }
    return false;
}

bool FindValue(std::string_view file, std::string_view section, std::string_view key,
               std::string& value) {
    std::vector<std::string> lines;
    (void)ReadLines(file, lines);
    size_t first, last;
    if (!FindSection(lines, section, first, last)) return false;
    for (size_t i = first + 1; i < last; ++i) {
        std::string_view k, v;
        if (KeyOf(lines[i], k, v) && SameName(k, key)) {
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
                v = v.substr(1, v.size() - 2);
            }
            value = std::string(v);
            return true;
        }
    }
    return false;
}

}  // namespace

uint32_t GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view def, char* out, uint32_t size) {
    if (size == 0 || out == nullptr) return 0;
    std::string value;
    if (!FindValue(file, section, key, value)) value = std::string(Trim(def));
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return static_cast<uint32_t>(n);
}

std::string GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view def, uint32_t max_len) {
    std::string value;
    if (!FindValue(file, section, key, value)) value = std::string(Trim(def));
    if (value.size() > max_len) value.resize(max_len);
    return value;
}

int32_t GetProfileInt(std::string_view file, std::string_view section, std::string_view key,
                      int32_t def) {
    std::string value;
    if (!FindValue(file, section, key, value) || value.empty()) return def;
    const char* p = value.c_str();
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint32_t result = 0;  // wraps like the 32-bit conversion it stands for
    for (;; ++p) {
        uint32_t digit;
        if (*p >= '0' && *p <= '9') {
            digit = static_cast<uint32_t>(*p - '0');
        } else if (base == 16 && *p >= 'a' && *p <= 'f') {
            digit = static_cast<uint32_t>(*p - 'a' + 10);
        } else if (base == 16 && *p >= 'A' && *p <= 'F') {
            digit = static_cast<uint32_t>(*p - 'A' + 10);
        } else {
            break;
        }
        result = result * base + digit;
    }
    if (negative) result = 0u - result;
    return static_cast<int32_t>(result);
}

bool WriteProfileString(std::string_view file, std::string_view section, const char* key,
                        const char* value) {
    // A file that is there but cannot be read is left alone rather than
    // replaced by the one section written here.
    std::vector<std::string> lines;
    if (!ReadLines(file, lines)) return false;
    size_t first, last;
    bool have_section = FindSection(lines, section, first, last);
    if (key == nullptr) {
        if (!have_section) return true;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                    lines.begin() + static_cast<std::ptrdiff_t>(last));
    } else {
        std::string entry = std::string(key) + "=" + (value ? value : "");
        if (!have_section) {
            if (value == nullptr) return true;
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
            // Appended piece by piece: GCC 12 at -O3 takes "[" + string for
            // an overlapping copy (-Werror=restrict).
            std::string header;
            header.reserve(section.size() + 2);
            header += '[';
            header += section;
            header += ']';
            lines.push_back(std::move(header));
            lines.push_back(entry);
        } else {
            size_t found = last;
            for (size_t i = first + 1; i < last; ++i) {
                std::string_view k, v;
                if (KeyOf(lines[i], k, v) && SameName(k, key)) {
                    found = i;
                    break;
                }
            }
            if (found != last) {
                if (value == nullptr) {
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found));
                } else {
                    lines[found] = entry;
                }
            } else if (value != nullptr) {
                // After the section's last line that is not blank.
                size_t at = last;
                while (at > first + 1 && Trim(lines[at - 1]).empty()) --at;
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
            }
        }
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";

    std::string temp = std::string(file) + ".new";
    File f;
    if (!f.Open(temp, FileAccess::Write, FileDisposition::CreateAlways)) return false;
    bool ok = f.Write(text.data(), text.size()) == static_cast<int64_t>(text.size()) && f.Flush();
    f.Close();
    if (!ok || !RenameFile(temp, file)) {
        DeleteFile(temp);
        return false;
    }
    return true;
}

}  // namespace plat
