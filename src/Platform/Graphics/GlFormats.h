#pragma once
// Pixel formats the layer creates, with their GL upload forms and sizes.

#include <cstddef>
#include <cstdint>

namespace gfx {

struct FormatInfo {
    uint32_t format;
    uint32_t bytes;        // per pixel, or per 4x4 block
    bool block;            // DXT
    uint32_t internal;     // GL internal format
    uint32_t gl_format;    // GL pixel format (uncompressed)
    uint32_t gl_type;      // GL pixel type (uncompressed)
    bool render_target;    // can be a render target
};

// Null for a format the layer does not create.
const FormatInfo* FindFormat(uint32_t format);

// Row pitch and row count (rows of blocks for DXT) of a level.
uint32_t LevelPitch(const FormatInfo& f, uint32_t width);
uint32_t LevelRows(const FormatInfo& f, uint32_t height);

// Levels of the full chain down to 1x1.
uint32_t FullChain(uint32_t width, uint32_t height);

}  // namespace gfx
