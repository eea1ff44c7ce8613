#include "SoundMapsWriter.h"

#include <cstring>

namespace qartools {

namespace {
void Append(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t w[4];
    PutWord(w, v);
    out.insert(out.end(), w, w + 4);
}
uint32_t Size(size_t n) { return static_cast<uint32_t>(n); }

// One map's data block; the sub-blocks' file offsets are filled in later, at
// the places `fixups` gives ({offset in the block, index in `stored`}).
std::vector<uint8_t> Block(const SoundMap& m, std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>>& fixups) {
    const uint32_t events = 36;
    const uint32_t stored = events + Size(m.events.size()) * 100;
    const uint32_t table = stored + Size(m.resources.size()) * 128;
    uint32_t lists = Size(m.sub_maps.size()) * 20;  // from the SubMap table
    std::vector<uint8_t> list_bytes;
    std::vector<uint8_t> records;
    for (const SoundMap::SubMap& s : m.sub_maps) {
        const uint32_t refs_at = lists + Size(list_bytes.size());
        for (const auto& [id, offset] : s.refs) {
            Append(list_bytes, static_cast<uint32_t>(id));
            Append(list_bytes, offset);
        }
        const uint32_t blocks_at = lists + Size(list_bytes.size());
        for (const SoundMap::SubBlock& b : s.blocks) {
            Append(list_bytes, b.kind);
            Append(list_bytes, b.memory ? b.memory : Size(b.bytes.size()));
            Append(list_bytes, Size(b.bytes.size()));
            fixups.push_back({table + blocks_at + Size(&b - s.blocks.data()) * 16 + 12, &b.bytes});
            Append(list_bytes, 0);
        }
        Append(records, static_cast<uint32_t>(s.id));
        Append(records, refs_at);
        Append(records, Size(s.refs.size()));
        Append(records, blocks_at);
        Append(records, Size(s.blocks.size()));
    }
    const uint32_t area = table + Size(records.size() + list_bytes.size());
    std::vector<uint8_t> out;
    Append(out, 0);
    Append(out, events);
    Append(out, Size(m.events.size()));
    Append(out, stored);
    Append(out, Size(m.resources.size()));
    Append(out, table);
    Append(out, Size(m.sub_maps.size()));
    Append(out, area);
    Append(out, Size(m.data.size()));
    for (const auto& e : m.events) out.insert(out.end(), e.begin(), e.end());
    for (const auto& r : m.resources) out.insert(out.end(), r.begin(), r.end());
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), list_bytes.begin(), list_bytes.end());
    out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}
}  // namespace

std::vector<uint8_t> BuildSoundMaps(const SoundMaps& maps) {
    std::vector<uint8_t> out(12, 0);
    std::vector<std::array<uint32_t, 2>> placed;  // {offset, size} of each block
    for (const SoundMap& m : maps.maps) {
        std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>> fixups;
        std::vector<uint8_t> block = Block(m, fixups);
        const uint32_t at = Size(out.size());
        // The sub-blocks follow their map's block.
        uint32_t next = at + Size(block.size());
        for (const auto& [where, bytes] : fixups) {
            PutWord(&block[where], next);
            next += Size(bytes->size());
        }
        out.insert(out.end(), block.begin(), block.end());
        for (const auto& f : fixups) out.insert(out.end(), f.second->begin(), f.second->end());
        placed.push_back({at, Size(block.size())});
    }
    const uint32_t table = Size(out.size());
    for (size_t i = 0; i < maps.maps.size(); ++i) {
        const SoundMap& m = maps.maps[i];
        Append(out, m.fix ? 1 : 0);
        Append(out, m.map_id);
        Append(out, placed[i][0]);
        Append(out, placed[i][1]);
        uint8_t name[36] = {};
        std::memcpy(name, m.name.data(), m.name.size() < 35 ? m.name.size() : 35);
        out.insert(out.end(), name, name + 36);
    }
    PutWord(&out[0], maps.version);
    PutWord(&out[4], table);
    PutWord(&out[8], Size(maps.maps.size()));
    return out;
}

}  // namespace qartools
