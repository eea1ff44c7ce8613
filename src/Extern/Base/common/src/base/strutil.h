#pragma once
// Bounded string copies of the base library.

#include <cstdint>

// Byte -> lower-case byte: ASCII capitals and the Latin-1 capitals (but 0xD0,
// 0xD7 and 0xDE) map to their small letters, every other byte to itself.
extern const uint8_t g_aucLowerCaseTable[256];

// Copies at most min(most, room - 1) characters of `source` and terminates the
// copy. Returns the number copied; when the room was filled, the terminator
// lands in its last place and room - 1 is returned (0 for a room of 0, which
// writes nothing).
uint32_t StrCopyBounded(char* destination, const char* source, uint32_t most, uint32_t room);

// Copies `source` through the lower-case table, at most `room` characters; the
// terminator is written only when the source ends within the room. Returns the
// number of source characters consumed. Destination and source may be the same.
uint32_t StrCopyLower(char* destination, const char* source, uint32_t room);
