#include "SoundProjectWriter.h"

#include <algorithm>
#include <cstring>

#include "Extern/Ruxa/engine/common/src/sndldbin.h"

namespace qartools {

namespace {

void Put32(std::vector<uint8_t>& v, uint32_t w) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// A zero-filled text field of `size` bytes (cut to size - 1 characters).
void PutText(std::vector<uint8_t>& v, const std::string& text, size_t size) {
    size_t n = std::min(text.size(), size - 1);
    v.insert(v.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    v.insert(v.end(), size - n, 0);
}

}  // namespace

uint32_t GetWord(const std::vector<uint8_t>& b, uint32_t o) {
    return uint32_t{b[o]} | uint32_t{b[o + 1]} << 8 | uint32_t{b[o + 2]} << 16 | uint32_t{b[o + 3]} << 24;
}

void SetWord(std::vector<uint8_t>& b, uint32_t o, uint32_t w) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<uint8_t>(w >> (8 * i));
}

std::string SoundProjectFileName(const std::string& name) { return name + ".SP0"; }

std::vector<uint8_t> BuildSoundProject(const SoundProject& p) {
    std::vector<uint8_t> data;
    auto pair_of = [&](size_t count) { return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(data.size()),
                                                                             static_cast<uint32_t>(count)); };
    auto reverb = pair_of(p.reverb_ids.size());
    for (uint32_t id : p.reverb_ids) {
        Put32(data, id);
        data.insert(data.end(), SND_C_REVERB_SIZE - 4, 0);
    }
    auto channels = pair_of(p.channels.size());
    for (const auto& c : p.channels) {
        PutText(data, c.name, 256);
        Put32(data, c.id);
    }
    // Bank sets first, their bank lists after them.
    auto sets = pair_of(p.bank_sets.size());
    uint32_t lists = static_cast<uint32_t>(data.size() + p.bank_sets.size() * SND_C_BANK_SET_SIZE);
    for (const auto& s : p.bank_sets) {
        PutText(data, s.name, 36);
        Put32(data, 5);
        Put32(data, lists);
        Put32(data, static_cast<uint32_t>(s.banks.size()));
        lists += static_cast<uint32_t>(s.banks.size() * SND_C_BANK_REF_SIZE);
    }
    for (const auto& s : p.bank_sets) {
        for (const auto& b : s.banks) {
            PutText(data, b, 12);
            Put32(data, 0);
            Put32(data, 0);
        }
    }
    // The SNDTOC: 256 buckets in key order.
    uint32_t toc_offset = static_cast<uint32_t>(data.size());
    std::vector<std::vector<const SoundProject::TocEntry*>> buckets(SND_C_SNDTOC_BUCKETS);
    for (const auto& e : p.toc) {
        int32_t key = SND_fn_lGenerateSndTocKey(e.name.c_str());
        if (key >= 0) buckets[static_cast<size_t>(key)].push_back(&e);
    }
    for (const auto& b : buckets) {
        Put32(data, static_cast<uint32_t>(b.size()));
        for (const auto* e : b) {
            PutText(data, e->name, SND_C_SNDTOC_NAME_SIZE);
            Put32(data, e->localised ? 1 : 0);
        }
    }
    uint32_t toc_size = static_cast<uint32_t>(data.size()) - toc_offset;
    auto table1 = pair_of(p.renderer_table1.size());
    data.insert(data.end(), p.renderer_table1.begin(), p.renderer_table1.end());
    auto table2 = pair_of(p.renderer_table2.size());
    data.insert(data.end(), p.renderer_table2.begin(), p.renderer_table2.end());

    std::vector<uint8_t> out;
    Put32(out, p.version);
    char kind[4] = {' ', ' ', ' ', ' '};
    std::memcpy(kind, p.load_kind.data(), std::min<size_t>(4, p.load_kind.size()));
    out.insert(out.end(), kind, kind + 4);
    Put32(out, 0);
    Put32(out, p.localised);
    Put32(out, p.setting10);
    Put32(out, p.stream_cap);
    Put32(out, p.setting18);
    Put32(out, p.setting1C);
    Put32(out, kSoundProjectHeaderSize);
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, p.stream_setting);
    for (auto pr : {reverb, channels, sets}) {
        Put32(out, pr.first);
        Put32(out, pr.second);
    }
    Put32(out, p.zero_toc_size ? 0 : toc_size);
    Put32(out, toc_offset);
    Put32(out, p.renderer_mode);
    for (auto pr : {table1, table2}) {
        Put32(out, pr.first);
        Put32(out, pr.second);
    }
    for (uint32_t w : p.default_first) Put32(out, w);
    for (uint32_t w : p.default_second) Put32(out, w);
    for (int32_t w : p.roll_off) Put32(out, static_cast<uint32_t>(w));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace qartools
