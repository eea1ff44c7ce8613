#pragma once
// Writers of player profiles ("QAR4" header, name, chunks with their CRC-32)
// and saved games ("SAV4" header and the scripts' buffer), with the bodies of
// the video, audio, game-option and input chunks. Every part can be given
// wrong on purpose, so tests can build damaged files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DataPackWriter.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCinputdata.h"
#include "Platform/Kernel/Kernel.h"

namespace qartools {

// CRC-32 from 0xFFFFFFFF without the final inversion, bit by bit (kept apart
// from the game's table-driven routine on purpose).
uint32_t Crc32Jam(const uint8_t* data, size_t size);

struct ProfileChunk {
    ProfileChunk(uint32_t t, Bytes b, std::optional<uint32_t> len = std::nullopt,
                 std::optional<uint32_t> c = std::nullopt)
        : type(t), body(std::move(b)), length(len), crc(c) {}
    uint32_t type = 0;
    Bytes body;
    std::optional<uint32_t> length;  // a length other than the body's
    std::optional<uint32_t> crc;     // a CRC other than the body's
};

struct ProfileFile {
    uint32_t magic = 0x34524151;  // "QAR4"
    std::u16string name;          // at most 10 characters are written
    std::vector<ProfileChunk> chunks;

    Bytes Build() const;
};

Bytes VideoChunkBody(const GameSettingsVideo& video, uint16_t version = 256);
Bytes AudioChunkBody(const GameSettingsAudio& audio, uint16_t version = 256);
Bytes GameChunkBody(int32_t look, int32_t nav, int32_t frequency, int32_t tutorials,
                    uint16_t version = 256);
Bytes InputChunkBody(const std::vector<PCInputBindingRecord>& records, float sensitivity,
                     uint16_t version = 256);

// A video block with every default value.
GameSettingsVideo DefaultVideo();
GameSettingsAudio DefaultAudio();

struct SaveFile {
    uint32_t magic = 0x34564153;  // "SAV4"
    uint32_t savePoint = 0;
    uint32_t gameSeconds = 0;
    plat::LocalTime date{2024, 5, 3, 16, 12, 30, 45, 0};
    Bytes data;
    std::optional<uint32_t> crc;   // a CRC other than the data's
    std::optional<uint32_t> size;  // a size field other than the data's

    Bytes Build() const;
};

}  // namespace qartools
