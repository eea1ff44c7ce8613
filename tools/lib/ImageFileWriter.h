#pragma once
// Writers of the image files the graphics layer reads from memory: TGA (24 or
// 32 bits, either origin, plain or run-length), DDS (block-compressed or
// 32-bit, with levels) and BMP (24 or 32 bits, either row order). Pixels are
// given top row first as 0xAARRGGBB words.

#include <cstdint>
#include <vector>

#include "DataPackWriter.h"

namespace qartools {

struct TgaOptions {
    uint32_t depth = 32;      // 24 or 32
    bool topLeft = true;      // descriptor bit 5: rows stored top first
    bool runLength = false;   // image type 10 instead of 2
    uint8_t idLength = 0;     // bytes of image id written after the header
};
Bytes BuildTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, const TgaOptions& options);

// A DDS file of the given format (21 or 22 for 32-bit colour, or a DXT
// four-character code) whose levels are the given byte blocks, stored as they
// are; the header's mip count is the number of levels when above 1.
Bytes BuildDds(uint32_t format, uint32_t width, uint32_t height, const std::vector<Bytes>& levels);

// 24 or 32 bits, rows bottom-up unless topDown (negative height).
Bytes BuildBmp(uint32_t width, uint32_t height, uint32_t bits, bool topDown, const std::vector<uint32_t>& pixels);

// The 32-bit pixels as bytes blue, green, red, alpha (the device's layout of
// A8R8G8B8), row after row.
Bytes PixelsAsBgra(const std::vector<uint32_t>& pixels);

}  // namespace qartools
