/*
 * Writes world lists, text banks, line events and waypoint networks, each function turning one
 * description into one file's bytes in a single pass. Functions that take a Form leave the choice
 * of fields to ByteWriter's file-only calls or test the form themselves. Count overrides replace
 * only the count word, while the entries that follow are written in full. Text files take two
 * steps: BuildTexts gives the text bytes and the offsets, which BuildTextOffsets then turns into a
 * file of their own.
 */
#include "UniverseWriter.h"

namespace universetools {

using worldtools::ByteWriter;

namespace {

constexpr uint32_t kExtraFollows = 0x80000000u;
constexpr size_t kOffsetNameSize = 64;

// World lists and text lists share this layout of 8 bytes an entry, with no count in front, so the
// number of entries follows from the file's length.
Bytes Entries(const std::vector<ListEntry>& entries) {
    ByteWriter w;
    for (const ListEntry& e : entries) {
        w.U32(e.key);
        w.U32(e.type);
    }
    return w.take();
}

}  // namespace

Bytes BuildWol(const std::vector<ListEntry>& entries) { return Entries(entries); }

Bytes BuildWorldListIndex(const std::vector<IndexedList>& lists, std::optional<uint32_t> countOverride) {
    ByteWriter w;
    w.U32(countOverride.value_or(static_cast<uint32_t>(lists.size())));
    for (const IndexedList& l : lists) {
        w.U32(l.listKey);
        // Each list has its own count override, apart from the one for the number of lists.
        w.U32(l.worldCountOverride.value_or(static_cast<uint32_t>(l.worldKeys.size())));
        for (uint32_t key : l.worldKeys) w.U32(key);
    }
    return w.take();
}

Bytes BuildTextList(const std::vector<ListEntry>& entries) { return Entries(entries); }

// Each language takes 16 bytes in both forms, as each key is followed by a zero word. Only the
// stream form adds a last word, so a stream bank of two languages is 36 bytes long.
Bytes BuildTextBank(const std::vector<BankLanguage>& languages, Form form, uint32_t streamOffsetsLength) {
    ByteWriter w(form);
    for (const BankLanguage& l : languages) {
        w.U32(l.offsetsKey);
        w.U32(0);
        w.U32(l.textKey);
        w.U32(0);
    }
    if (form == Form::Stream) w.U32(streamOffsetsLength);
    return w.take();
}

TextFile BuildTexts(const std::vector<std::string>& texts) {
    TextFile f;
    for (const std::string& t : texts) {
        // The offset is taken before the text is added, so it points at the first character. "ab"
        // and "c" give offsets 0 and 3 and 5 bytes of data; an empty text still takes its zero
        // byte.
        f.offsets.push_back(static_cast<uint32_t>(f.data.size()));
        f.data.insert(f.data.end(), t.begin(), t.end());
        f.data.push_back(0);
    }
    return f;
}

Bytes BuildTextOffsets(const std::vector<uint32_t>& offsets, Form form) {
    ByteWriter w(form);
    for (uint32_t o : offsets) {
        w.U32(o);
        // The name field brings an archive entry to 4 + 64 = 68 bytes, the figure
        // TextOffsetsFileLength relies on; change both together.
        w.FileZeros(kOffsetNameSize);
    }
    return w.take();
}

Bytes BuildLineEventList(const std::vector<LineEventDesc>& events, std::optional<uint32_t> countOverride) {
    ByteWriter w;
    w.U32(countOverride.value_or(static_cast<uint32_t>(events.size())));
    for (const LineEventDesc& e : events) {
        w.U32(e.kind);
        // Bit 31 follows from extra alone: a caller's own bit 31 is cleared when there is no extra
        // word, so the flags always agree with the length of the record.
        w.U32(e.extra ? (e.flags | kExtraFollows) : (e.flags & ~kExtraFollows));
        w.Vec(e.start);
        w.Vec(e.end);
        w.Vec(e.normal);
        w.U32(e.value);
        if (e.extra) w.U32(*e.extra);
    }
    return w.take();
}

Bytes BuildNetworkList(const std::vector<uint32_t>& networkKeys, Form form) {
    ByteWriter w(form);
    for (uint32_t key : networkKeys) {
        w.U32(key);
        w.FileU32(0);
    }
    return w.take();
}

Bytes BuildNetwork(uint32_t rootKey, uint32_t word) {
    ByteWriter w;
    w.U32(rootKey);
    w.U32(word);
    return w.take();
}

Bytes BuildWaypointLinks(const std::vector<WaypointEntryDesc>& entries) {
    ByteWriter w;
    w.U32(static_cast<uint32_t>(entries.size()));
    for (const WaypointEntryDesc& e : entries) {
        w.U32(e.networkKey);
        w.U32(static_cast<uint32_t>(e.links.size()));
        for (const WaypointLinkDesc& l : e.links) {
            // The four fields are written without padding, 2 + 4 + 1 + 2 = 9 bytes a link.
            w.U16(l.flags);
            w.U32(l.targetKey);
            w.U8(l.byte);
            w.U16(l.value);
        }
    }
    return w.take();
}

}  // namespace universetools
