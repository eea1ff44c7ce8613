#pragma once
// Writer of event-track list files, in the archive form or the slimmer form
// of speed-mode streams (the track's name field is left out).
//
// Events are described as the file stores them: the writer lays out the
// header, the track records and each event's duration, flags and data by the
// track's encoding bits (0x0100 inline descriptors, 0x0200 8-bit durations,
// 0x0800 shared flags, 0x1000 shared key type, 0x2000 one data size). A key
// event's payload is given as its bytes (the helpers below build the stored
// forms); a track's data size defaults to what the loader allocates for it.
// The optional overrides write counts and sizes that disagree with the data,
// to build damaged files.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "WorldWriter.h"

namespace tracktools {

using Bytes = std::vector<uint8_t>;
using worldtools::Form;

struct Node {
    int32_t value = 0;
    int16_t param = 0;
    uint8_t flags = 0;
    uint8_t category = 31;
};

struct Event {
    uint16_t duration = 0;
    uint32_t flags = 0;  // 16 bits, or 32 in a versioned file
    // Script events (type 0x0040): the node list, its end node included.
    std::vector<Node> nodes;
    // Key events (type 0x0080): the type word and the payload as stored.
    uint16_t keyType = 0;
    Bytes payload;
    std::optional<uint16_t> size;  // the stored size field; default 4 + payload
    // Mirrored key events (flag 0x0020): (event << 16) | track.
    uint32_t reference = 0;
};

struct Track {
    uint16_t flags = 0;  // with the encoding bits 0x3F00 and the compact bit 0x8000
    uint16_t bone = 0xFFFF;
    uint32_t objectKey = 0;
    std::string name = "track";
    uint32_t compactValue = 0;  // compact record with encoding 0
    std::vector<Event> events;
    // Damaged files.
    std::optional<uint32_t> dataSize;
    std::optional<uint32_t> eventCount;
};

struct TrackList {
    std::optional<uint16_t> version;  // 0x8000 or above: a versioned file
    uint16_t flags = 0;
    std::vector<Track> tracks;
    std::optional<uint16_t> trackCount;  // damaged files
};

Bytes BuildTrackList(const TrackList& list, Form form = Form::File);
// The bytes the loader gives the track's data block (its events' data).
uint32_t DataSize(const Track& track, Form form = Form::File);

// Payload helpers: values as the files store them.
Bytes Floats(std::initializer_list<float> values);
Bytes Shorts(std::initializer_list<int16_t> values);
Bytes Chars(std::initializer_list<int8_t> values);
Bytes Join(std::initializer_list<Bytes> parts);
Bytes MatrixBytes(const worldtools::Matrix& m);

}  // namespace tracktools
