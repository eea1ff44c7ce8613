/*
 * Lays out an event-track list as bytes. BuildTrackList makes one pass over the tracks and their
 * events, and each track's encoding bits decide which fields are written for every event and which
 * only for the first. DataSize works out the size word in front of a track's events, which counts
 * what the events take in memory and not their length in the file. Both go through FlagsOf and
 * StoredSize, so a change to either one moves the size and the layout together. The small
 * functions at the end build payload bytes for key events.
 */
#include "TrackListWriter.h"

#include <cstring>

namespace tracktools {

using worldtools::ByteWriter;

namespace {

// Bit 0x0100 is not tested by itself, but Encoding keeps it, so a compact track with that bit
// alone has a nonzero encoding and is written without its compactValue.
constexpr uint16_t kEncByteDuration = 0x0200, kEncSharedFlags = 0x0800,
                   kEncSharedType = 0x1000, kEncOneSize = 0x2000;
constexpr uint16_t kCompact = 0x8000;
// The mask leaves out the mirrored bit, so a mirrored key event still compares equal to kTypeKeys:
// 0x00A0 & 0x17C0 is 0x0080. Code that handles keys has to test kMirrored separately.
constexpr uint32_t kTypeMask = 0x17C0, kTypeNodes = 0x0040, kTypeKeys = 0x0080, kMirrored = 0x0020;

uint16_t Encoding(const Track& t) { return t.flags & 0x3F00; }

// The 4 covers the 16-bit size and type words in front of the payload, so a 12-byte payload gives
// 16. An override is returned as it is, even where it disagrees with the payload.
uint16_t StoredSize(const Event& e) {
    return e.size ? *e.size : static_cast<uint16_t>(4 + e.payload.size());
}

// The flags an event is read with: a track sharing its flags gives every
// event the first one's.
uint32_t FlagsOf(const Track& t, size_t i) {
    // Event 0 keeps its own flags, and later events take them without bit 0x0004. That bit lies
    // outside kTypeMask, so the kind of event stays the same.
    if ((Encoding(t) & kEncSharedFlags) && i > 0 && !t.events.empty()) return t.events[0].flags & ~0x0004u;
    return t.events[i].flags;
}

bool Rotation(uint16_t type) { return (type & 0x0010) && !(type & 0x0004); }
bool CompressedRotation(uint16_t type) { return Rotation(type) && (type & 0x0780); }
// Compressed rotation wins when a type has both sets of bits: 0x0891 counts as rotation and takes
// 12 bytes, while 0x0811 has none of the 0x0780 bits and counts as position with 16.
bool CompressedPosition(uint16_t type) { return (type & 0x0003) && (type & 0xF800) && !CompressedRotation(type); }

// What a key's block takes in memory.
uint32_t KeyBlock(const Event& e, uint16_t type, Form form) {
    if (CompressedRotation(type)) return 12;
    if (CompressedPosition(type)) return 16;
    // An uncompressed rotation has a fixed block only in the file form; in the stream form it
    // falls through to its stored size.
    if (Rotation(type) && form == Form::File) return 12;
    return StoredSize(e);
}

}  // namespace

uint32_t DataSize(const Track& t, Form form) {
    if (t.events.empty()) return 0;
    const uint16_t enc = Encoding(t);
    // With one size for the whole track, the first event stands for all of them, whatever their
    // kinds, and 4 bytes are taken off each. Three events whose first has a 12-byte payload and
    // none of the type bits below give 3 * (16 - 4) = 36.
    if (enc & kEncOneSize) {
        const Event& first = t.events[0];
        uint32_t s = StoredSize(first);
        if ((first.keyType & 0x0010) && !(first.keyType & 0x0004)) {
            s = 12;
        } else if ((first.keyType & 0x0003) && (first.keyType & 0xF800)) {
            s = 16;
        }
        return static_cast<uint32_t>(t.events.size()) * (s - 4);
    }
    uint32_t used = 0;
    for (size_t i = 0; i < t.events.size(); ++i) {
        const Event& e = t.events[i];
        const uint32_t flags = FlagsOf(t, i);
        const uint32_t type = flags & kTypeMask;
        if (type == kTypeNodes) {
            // An empty node list takes no memory although its zero count is still written to the
            // file. Two nodes take 4 + 2 * 8 = 20 bytes.
            if (e.nodes.size()) used += 4 + 8 * static_cast<uint32_t>(e.nodes.size());
        } else if (type == kTypeKeys && !(flags & kMirrored)) {
            // Mirrored events never get here and add nothing, since they hold only a reference.
            // With a shared type the first event's type decides the block size, as it is the only
            // one stored.
            const uint16_t key = (enc & kEncSharedType) && i > 0 ? t.events[0].keyType : e.keyType;
            used += KeyBlock(e, key, form);
        }
    }
    return used;
}

Bytes BuildTrackList(const TrackList& list, Form form) {
    ByteWriter w(form);
    const uint16_t count = list.trackCount ? *list.trackCount : static_cast<uint16_t>(list.tracks.size());
    // The version word comes before the count, and its presence also widens each stored event
    // flags field from 16 to 32 bits further down.
    if (list.version) {
        w.U16(*list.version);
        w.U16(count);
    } else {
        w.U16(count);
    }
    w.U16(list.flags);
    for (const Track& t : list.tracks) {
        const uint16_t enc = Encoding(t);
        w.U16(t.flags);
        w.U16(t.bone);
        w.U32(t.dataSize ? *t.dataSize : DataSize(t, form));
        // A compact track has neither object key nor name. It has a value word in their place only
        // when no encoding bit is set.
        if (!(t.flags & kCompact)) {
            w.U32(t.objectKey);
            if (form == Form::File) {
                w.Text(t.name, 15);
                w.U8(0);
            }
        } else if (enc == 0) {
            w.U32(t.compactValue);
        }
        // The override changes only this word; the loop still writes the events that are there.
        w.U32(t.eventCount ? *t.eventCount : static_cast<uint32_t>(t.events.size()));
        for (size_t i = 0; i < t.events.size(); ++i) {
            const Event& e = t.events[i];
            // Only the low 8 bits fit here, so a duration of 300 is stored as 44.
            if (enc & kEncByteDuration) {
                w.U8(static_cast<uint8_t>(e.duration));
            } else {
                w.U16(e.duration);
            }
            if (!(enc & kEncSharedFlags) || i == 0) {
                if (list.version) {
                    w.U32(e.flags);
                } else {
                    w.U16(static_cast<uint16_t>(e.flags));
                }
            }
            const uint32_t flags = FlagsOf(t, i);
            const uint32_t type = flags & kTypeMask;
            if (type == kTypeNodes) {
                w.U32(static_cast<uint32_t>(e.nodes.size()));
                for (const Node& n : e.nodes) {
                    w.U32(static_cast<uint32_t>(n.value));
                    w.U16(static_cast<uint16_t>(n.param));
                    w.U8(n.flags);
                    w.U8(n.category);
                }
            } else if (type == kTypeKeys) {
                if (flags & kMirrored) {
                    // The reference is the whole of a mirrored event's data, so size, type and
                    // payload are skipped, even for the first event of a track that shares them.
                    w.U32(e.reference);
                    continue;
                }
                // The first event carries the shared size or type for the rest. Payloads are still
                // written at their own lengths, so with one size they need to be as long as the
                // first for the file to be consistent.
                if (!(i > 0 && (enc & kEncOneSize))) w.U16(StoredSize(e));
                if (!(i > 0 && (enc & kEncSharedType))) w.U16(e.keyType);
                w.Bytes(e.payload);
            }
        }
    }
    return w.take();
}

Bytes Floats(std::initializer_list<float> values) {
    ByteWriter w;
    for (float v : values) w.F32(v);
    return w.take();
}

// The cast keeps the bit pattern, so -1 is stored as 0xFFFF.
Bytes Shorts(std::initializer_list<int16_t> values) {
    ByteWriter w;
    for (int16_t v : values) w.U16(static_cast<uint16_t>(v));
    return w.take();
}

Bytes Chars(std::initializer_list<int8_t> values) {
    ByteWriter w;
    for (int8_t v : values) w.U8(static_cast<uint8_t>(v));
    return w.take();
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes MatrixBytes(const worldtools::Matrix& m) {
    ByteWriter w;
    w.Mat(m);
    return w.take();
}

}  // namespace tracktools
