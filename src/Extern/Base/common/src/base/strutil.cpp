/*
 * Copies C strings within a fixed room, either unchanged or lowered through a 256-entry table
 * built at compile time, so that no start-up code has to run before the table can be used.
 */
#include "Extern/Base/common/src/base/strutil.h"

namespace {
constexpr bool Lowered(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDD && c != 0xD0 && c != 0xD7);
}
struct Table {
    uint8_t v[256];
    constexpr Table() : v() {
        // A lowered byte moves up by 0x20: 'A' (0x41) becomes 0x61 and 0xC0 becomes 0xE0.
        for (unsigned c = 0; c < 256; ++c) v[c] = static_cast<uint8_t>(Lowered(c) ? c + 0x20 : c);
    }
};
constexpr Table kTable;
}  // namespace

const uint8_t g_aucLowerCaseTable[256] = {
#define ROW(i) kTable.v[i], kTable.v[i + 1], kTable.v[i + 2], kTable.v[i + 3], kTable.v[i + 4], \
               kTable.v[i + 5], kTable.v[i + 6], kTable.v[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

uint32_t StrCopyBounded(char* destination, const char* source, uint32_t most, uint32_t room) {
    if (room == 0) return 0;
    // A room of 0 has already returned, so room - 1 cannot wrap; most 10 with room 4 gives a limit
    // of 3.
    uint32_t limit = most < room - 1 ? most : room - 1;
    uint32_t n = 0;
    while (n < limit && source[n]) {
        destination[n] = source[n];
        ++n;
    }
    if (n < room - 1) {
        destination[n] = 0;
        return n;
    }
    destination[room - 1] = 0;
    return room - 1;
}

uint32_t StrCopyLower(char* destination, const char* source, uint32_t room) {
    uint32_t n = 0;
    for (; n < room; ++n) {
        // Unsigned, since a plain char from 0x80 up could be negative and index before the table.
        auto c = static_cast<uint8_t>(source[n]);
        if (!c) {
            destination[n] = 0;
            return n;
        }
        destination[n] = static_cast<char>(g_aucLowerCaseTable[c]);
    }
    return n;
}
