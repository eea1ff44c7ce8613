#pragma once
// Writer of graphic-object files: the 8-byte file header (type number and
// file version, little-endian u32 each) followed by the kind's own record.

#include <cstdint>
#include <vector>

namespace gobjtools {

using Bytes = std::vector<uint8_t>;

Bytes BuildGraphicObjectHeader(uint32_t type, uint32_t version);
// The header and the kind's record.
Bytes BuildGraphicObjectFile(uint32_t type, uint32_t version, const Bytes& record);

}  // namespace gobjtools
