#pragma once
// Images on the CPU side of the graphics layer: the readers of the image files
// the game keeps in memory (TGA, DDS, BMP), the BMP writer of screenshots and
// saved surfaces, and the box filter that builds mip chains. No GL here: the
// device uploads what these give it. Every function is a pure computation on
// its arguments and may be called from any thread.
//
// Pixels are kept as the device lays them out: row 0 is the top row; the
// 32-bit formats hold each pixel as the bytes blue, green, red, alpha; the
// 16-bit formats as one little-endian word; the block-compressed formats as
// their 4x4 blocks, row of blocks after row of blocks.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Platform/Graphics/GfxTypes.h"

namespace gfx {

struct ImageLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;  // bytes from one row (of blocks, when compressed) to the next
    std::vector<uint8_t> bytes;
};

struct Image {
    uint32_t format = 0;  // a surface format number (GfxTypes.h)
    std::vector<ImageLevel> levels;

    uint32_t Width() const { return levels.empty() ? 0 : levels[0].width; }
    uint32_t Height() const { return levels.empty() ? 0 : levels[0].height; }
};

enum class ImageFileKind { Unknown, Tga, Dds, Bmp };

// Which reader takes the file: DDS and BMP by their magic words, anything
// else as a TGA (the format has no magic).
ImageFileKind DetectImageFile(std::span<const uint8_t> file);

// Reads an image file held in memory: TGA (true colour, 24 or 32 bits, either
// origin, plain or run-length), DDS (DXT1, DXT3, DXT5 or 32-bit colour, with
// its mip levels) or BMP (uncompressed, 24 or 32 bits, either row order).
// The image keeps the file's own size. 24-bit and BMP images become X8R8G8B8
// with alpha 255, 32-bit TGA A8R8G8B8, DDS keeps its format. Every header
// field is checked against the bytes given: a damaged file or one of a kind
// not taken gives false, `error` saying why, and leaves `out` empty.
bool ReadImageFile(std::span<const uint8_t> file, Image& out, std::string& error);

// Bytes of one level of the given format and size; 0 for a format the layer
// does not hold in memory.
uint64_t ImageLevelSize(uint32_t format, uint32_t width, uint32_t height);
// Bytes per row (of blocks, for the compressed formats).
uint32_t ImageLevelPitch(uint32_t format, uint32_t width);
// Number of levels of a full mip chain down to 1 x 1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

// Writes a BMP file (uncompressed, 24 bits, rows bottom-up) of a rectangle of
// pixels whose row 0 is the top row. Source formats: A8R8G8B8, X8R8G8B8
// (alpha dropped) and R5G6B5. False for any other format or an empty size.
bool EncodeBmp(const uint8_t* pixels, uint32_t pitch, uint32_t format, uint32_t width,
               uint32_t height, std::vector<uint8_t>& out);

// One box-filtered level: each destination pixel is the rounded mean of the
// 2x2 source pixels under it (clamped at an edge of width or height 1). The
// destination is max(1, w / 2) x max(1, h / 2). Formats: the 32-bit and
// 16-bit colour formats; false for the others (block-compressed ones).
bool BoxFilterLevel(uint32_t format, const uint8_t* src, uint32_t src_pitch, uint32_t width,
                    uint32_t height, uint8_t* dst, uint32_t dst_pitch);

// Fills levels 1 .. count-1 of the image from level 0 with the box filter
// (the mip generation of the texture upload); count 0 means the full chain.
// False for a format the filter does not take; the image is then unchanged.
bool BuildMipChain(Image& image, uint32_t count);

}  // namespace gfx
