#pragma once
// Writer of the sound project file "<name>.SP0": the 160-byte header, then the
// data block holding the reverb, multitrack-channel and bank-set tables with
// their bank lists, the SNDTOC (256 buckets keyed by the engine's own key
// function) and the renderer tables. All words little-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace qartools {

struct SoundProject {
    uint32_t version = 0x000A0004;
    std::string load_kind = "BANK";  // "BANK" or "MAP "
    uint32_t localised = 0;
    uint32_t setting10 = 0, stream_cap = 4, setting18 = 0, setting1C = 0, stream_setting = 0;
    // Reverb effects: the id, then the rest of the 236-byte record (zeros).
    std::vector<uint32_t> reverb_ids;
    struct Channel {
        std::string name;
        uint32_t id;
    };
    std::vector<Channel> channels;
    struct BankSet {
        std::string name;
        std::vector<std::string> banks;
    };
    std::vector<BankSet> bank_sets;
    struct TocEntry {
        std::string name;
        bool localised;
    };
    std::vector<TocEntry> toc;
    uint32_t renderer_mode = 0;
    std::vector<uint8_t> renderer_table1, renderer_table2;
    uint32_t default_first[6] = {0, 0, 0, 0, 0, 0};
    uint32_t default_second[6] = {0, 0, 0, 0, 0, 0};
    int32_t roll_off[4] = {0x8000, -1, -1, -1};
    // Writes an SNDTOC size of 0 (a damaged project).
    bool zero_toc_size = false;
};

// Header word offsets, for tests that damage a file.
enum SoundProjectField : uint32_t {
    kSpVersion = 0x00,
    kSpDataOffset = 0x20,
    kSpDataSize = 0x24,
    kSpReverb = 0x2C,
    kSpChannels = 0x34,
    kSpBankSets = 0x3C,
    kSpSndToc = 0x44,
    kSpRendererMode = 0x4C,
};
constexpr uint32_t kSoundProjectHeaderSize = 160;

std::vector<uint8_t> BuildSoundProject(const SoundProject& project);

// The file name of a project name: "gamesnd" gives "gamesnd.SP0".
std::string SoundProjectFileName(const std::string& name);

// Reads and writes a little-endian word of a built file.
uint32_t GetWord(const std::vector<uint8_t>& bytes, uint32_t offset);
void SetWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value);

}  // namespace qartools
