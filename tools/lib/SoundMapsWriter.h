#pragma once
// Writer of maps files "MAPS.SM0" / "MAPS.LM0": the 12-byte header, each map's
// data block (its header, 100-byte events, 128-byte stored resources, SubMap
// records with their reference and sub-block lists, the data area), the
// stored bytes of every sub-block, and the 52-byte descriptors at the end.
// Little-endian.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SoundBankWriter.h"

namespace qartools {

struct SoundMap {
    std::string name;
    uint32_t map_id = 0;
    bool fix = false;
    std::vector<EventRecord> events;
    std::vector<StoredRecord> resources;
    std::vector<uint8_t> data;  // the data area
    struct SubBlock {
        uint32_t kind = 0;
        std::vector<uint8_t> bytes;
        uint32_t memory = 0;  // the memory it is read into; 0: its size
    };
    struct SubMap {
        int32_t id = -1;  // -1: the map's SubMap fix
        // {resource id (-2 none), offset of its data in its sub-block}
        std::vector<std::pair<int32_t, uint32_t>> refs;
        std::vector<SubBlock> blocks;
    };
    std::vector<SubMap> sub_maps;
};

struct SoundMaps {
    uint32_t version = 0x000A0004;
    std::vector<SoundMap> maps;
};

std::vector<uint8_t> BuildSoundMaps(const SoundMaps& maps);

// The id of a map's resource or event as events and references hold it.
constexpr uint32_t MapItemId(uint32_t index, bool fix, bool localised) {
    return index | (fix ? 0x80000000u : 0u) | (localised ? 0x40000000u : 0u);
}

}  // namespace qartools
