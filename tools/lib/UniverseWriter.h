#pragma once
// Writers of the universe's data files: world lists (.wol), the world-list
// index, text lists and text banks with their offsets and text files, the
// line-event list that ends a cob file, and the waypoint network files
// (network list, network, waypoint links). Files that speed-mode streams
// carry in a slimmer form can be written in either form (WorldWriter.h).
//
// The descriptions default to valid files; tests change the fields they care
// about, and the overrides write counts that disagree with the data that
// follows, to build damaged files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "WorldWriter.h"

namespace universetools {

using Bytes = std::vector<uint8_t>;
using worldtools::Form;
using worldtools::Vec3;

constexpr uint32_t kWorldListIndexKey = 0x0D0A899Fu;
constexpr uint32_t kCommonTextListKey = 1;

// Type words of list entries: the four characters as stored.
constexpr uint32_t kTypeWol = 0x6C6F772Eu;  // ".wol"
constexpr uint32_t kTypeWow = 0x776F772Eu;  // ".wow"
constexpr uint32_t kTypeTxg = 0x6778742Eu;  // ".txg"
constexpr uint32_t kTypeBra = 0x6172622Eu;  // ".bra"

// ------------------------------------------------------------------ world lists

struct ListEntry {
    uint32_t key;
    uint32_t type;
};
inline ListEntry World(uint32_t key) { return {key, kTypeWow}; }
inline ListEntry SubList(uint32_t key) { return {key, kTypeWol}; }

// A .wol file: its entries in order (the same bytes in both forms).
Bytes BuildWol(const std::vector<ListEntry>& entries);

struct IndexedList {
    uint32_t listKey;
    std::vector<uint32_t> worldKeys;  // the last is the list's main world
    std::optional<uint32_t> worldCountOverride;
};
// The world-list index (archive key kWorldListIndexKey).
Bytes BuildWorldListIndex(const std::vector<IndexedList>& lists, std::optional<uint32_t> countOverride = {});

// ------------------------------------------------------------------ texts

// A text list: bank entries (type .txg or .bra) and any others.
Bytes BuildTextList(const std::vector<ListEntry>& entries);

// One language of a bank: its offsets file and its text file.
struct BankLanguage {
    uint32_t offsetsKey;
    uint32_t textKey;
};
// A bank file: one entry per language in language order; an offsets key of
// 0 or -1 makes an entry that does not count as a language. The stream form
// ends with the byte length of the chosen offsets file in its archive form.
Bytes BuildTextBank(const std::vector<BankLanguage>& languages, Form form = Form::File,
                    uint32_t streamOffsetsLength = 0);

// The texts of one language, each zero-terminated, and where each starts.
struct TextFile {
    Bytes data;
    std::vector<uint32_t> offsets;
};
TextFile BuildTexts(const std::vector<std::string>& texts);
// An offsets file: per text its offset, followed in the archive form by a
// 64-byte name.
Bytes BuildTextOffsets(const std::vector<uint32_t>& offsets, Form form = Form::File);
// Byte length of an offsets file of n texts in the archive form.
inline uint32_t TextOffsetsFileLength(size_t n) { return static_cast<uint32_t>(n * 68); }

// ------------------------------------------------------------------ line events

struct LineEventDesc {
    uint32_t kind = 1;  // 1 plain, 2 movable
    uint32_t flags = 0;
    Vec3 start, end;
    Vec3 normal{0, 0, 1};
    uint32_t value = 0;
    std::optional<uint32_t> extra;  // written with bit 31 of the flags set
};
// A line-event list as it ends a cob file: count, then kind and record of each.
Bytes BuildLineEventList(const std::vector<LineEventDesc>& events, std::optional<uint32_t> countOverride = {});

// ------------------------------------------------------------------ waypoint networks

// A world's network list: one network key per entry (and a padding word in
// the archive form).
Bytes BuildNetworkList(const std::vector<uint32_t>& networkKeys, Form form = Form::File);
// A network: its root waypoint key and its word.
Bytes BuildNetwork(uint32_t rootKey, uint32_t word = 0);

struct WaypointLinkDesc {
    uint16_t flags = 0;
    uint32_t targetKey = 0;
    uint8_t byte = 0;
    uint16_t value = 0;
};
struct WaypointEntryDesc {
    uint32_t networkKey;
    std::vector<WaypointLinkDesc> links;
};
// A waypoint's links file: entry count, then per entry the network key, the
// link count and 9-byte links.
Bytes BuildWaypointLinks(const std::vector<WaypointEntryDesc>& entries);

}  // namespace universetools
