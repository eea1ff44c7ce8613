#pragma once
// Writers of the PC layer's own files: the data pack QARData.BF (single file,
// or the .FAT/.BIG pair), the local settings text qar4pclocal.dat and the
// gamepad descriptions gamepads.dat.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PCShell/PCinputdata.h"

namespace qartools {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(std::string_view text);

class DataPackWriter {
public:
    // Adds a file; entries keep the order they were added in.
    void Add(std::string name, Bytes bytes);
    void Add(std::string name, std::string_view text) { Add(std::move(name), ToBytes(text)); }

    // The index entries alone (the .FAT of the pair form).
    Bytes BuildIndex() const;
    // The data area alone (the .BIG of the pair form).
    Bytes BuildData() const;
    // u32 index size, the index, the data (the .BF of the single-file form).
    Bytes BuildSingle() const;

    // Writes base + ".BF", or base + ".FAT" and base + ".BIG".
    bool WriteSingle(const std::string& base) const;
    bool WritePair(const std::string& base) const;

private:
    struct File {
        std::string name;
        Bytes bytes;
    };
    std::vector<File> files_;
};

// The INI-style text of qar4pclocal.dat, built line by line.
class LocalSettingsText {
public:
    LocalSettingsText& Section(std::string_view name);
    LocalSettingsText& Key(std::string_view key, std::string_view value);
    LocalSettingsText& Comment(std::string_view text);
    LocalSettingsText& Line(std::string_view raw);
    // Lines joined by `eol`.
    std::string Text(std::string_view eol = "\r\n") const;

private:
    std::vector<std::string> lines_;
};

// The smallest local settings a game folder needs: language, region and the
// start-up's safe-mode question.
LocalSettingsText DefaultLocalSettings();

// gamepads.dat: the records back to back, 31 bytes each.
Bytes BuildGamepads(const std::vector<PCGamepadDesc>& records);

// Writes a whole file; false when it cannot be written.
bool WriteFileBytes(const std::string& path, const Bytes& bytes);

}  // namespace qartools
