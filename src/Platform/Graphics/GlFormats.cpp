/*
 * Maps format codes to GL upload parameters and works out the sizes of mip levels. The entry that
 * FindFormat returns is what LevelPitch and LevelRows take, and their product is the byte size of
 * one level.
 */
#include "Platform/Graphics/GlFormats.h"

#include <GL/glcorearb.h>
#include <GL/glext.h>

#include "Platform/Graphics/GfxTypes.h"

namespace gfx {

namespace {

// Formats whose alpha is ignored have an internal format without alpha, so
// that sampling and destination-alpha blending read 1.
const FormatInfo kFormats[] = {
    {FMT_A8R8G8B8, 4, false, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true},
    {FMT_X8R8G8B8, 4, false, GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true},
    {FMT_R5G6B5, 2, false, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true},
    {FMT_X1R5G5B5, 2, false, GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false},
    {FMT_A1R5G5B5, 2, false, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false},
    {FMT_A4R4G4B4, 2, false, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false},
    {FMT_DXT1, 8, true, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, false},
    {FMT_DXT3, 16, true, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, false},
    {FMT_DXT5, 16, true, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false},
};

}  // namespace

// Returns null for a format not in the table; otherwise the pointer stays valid, as the table is
// static.
const FormatInfo* FindFormat(uint32_t format) {
    for (const FormatInfo& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

// For block formats `bytes` counts a whole 4x4 block and partial blocks round up: DXT1 at width 5
// gives 2 blocks, 16 bytes.
uint32_t LevelPitch(const FormatInfo& f, uint32_t width) {
    return f.block ? ((width + 3) / 4) * f.bytes : width * f.bytes;
}

uint32_t LevelRows(const FormatInfo& f, uint32_t height) {
    return f.block ? (height + 3) / 4 : height;
}

uint32_t FullChain(uint32_t width, uint32_t height) {
    uint32_t n = 1;
    while (width > 1 || height > 1) {
        // A side that reaches 1 stays there while the other halves: 8x2, 4x1, 2x1, 1x1 makes 4
        // levels.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++n;
    }
    return n;
}

}  // namespace gfx
