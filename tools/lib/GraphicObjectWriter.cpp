/*
 * Puts two words, type then version, low byte first into a header and appends the caller's record
 * unchanged; version 0x102 becomes 02 01 00 00.
 */
#include "GraphicObjectWriter.h"

namespace gobjtools {

Bytes BuildGraphicObjectHeader(uint32_t type, uint32_t version) {
    Bytes b;
    for (uint32_t word : {type, version}) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    return b;
}

Bytes BuildGraphicObjectFile(uint32_t type, uint32_t version, const Bytes& record) {
    Bytes b = BuildGraphicObjectHeader(type, version);
    b.insert(b.end(), record.begin(), record.end());
    return b;
}

}  // namespace gobjtools
