#pragma once
// Pixel converters of the texture upload. Each works over one pixel buffer;
// where a converter grows the data (24 to 32 bits, doubling, palette
// expansion) it runs from the end backwards, so that source and destination
// may be the same buffer. Halving averages with shifts and masks only: each
// channel is (a div 4 + b div 4) x 2. Sizes are in pixels unless named
// bytes; 4-bit rows hold two pixels a byte, high nibble first. Any thread,
// on buffers it owns.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

// 24 to 32 bits: b0 b1 b2 -> b0 b1 b2 255, or with Swap b2 b1 b0 255.
void TEX_Expand24To32(uint8_t* dst, const uint8_t* src, uint32_t pixels);
void TEX_Expand24To32Swap(uint8_t* dst, const uint8_t* src, uint32_t pixels);
// Exchanges the first and third bytes of every 32-bit pixel.
void TEX_SwapRedBlue32(uint8_t* pixels, uint32_t count);

// Halving: the output is width / 2 wide (or height / 2 high); dst may be src.
void TEX_HalveWidth32(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_HalveHeight32(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_HalveWidth24(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_HalveHeight24(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
// 8 bits: the even pixels, or the even rows.
void TEX_HalveWidth8(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_HalveHeight8(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
// 4 bits: the first pixel of each pair (high nibbles of two bytes), or the
// even rows.
void TEX_HalveWidth4(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_HalveHeight4(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);

// Doubling, backwards: every pixel (or row) written twice; dst may be src.
void TEX_DoubleWidth32(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_DoubleWidth24(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_DoubleWidth8(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
// Each byte (pixels h, l) becomes hh, ll.
void TEX_DoubleWidth4(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_DoubleHeight32(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_DoubleHeight24(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_DoubleHeight8(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void TEX_DoubleHeight4(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);

// Each byte becomes two index bytes, high nibble first.
void TEX_Unpack4To8(uint8_t* dst, const uint8_t* src, uint32_t bytes);

// Palette expansion to 32-bit colours; an index at or beyond color_count
// gives colour 0. Swap forms exchange the colour's first and third bytes.
// The 4-bit forms take a pixel count (two a byte, high nibble first).
void TEX_Palette8To32(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors,
                      uint32_t color_count);
void TEX_Palette8To32Swap(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors,
                          uint32_t color_count);
void TEX_Palette4To32(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors,
                      uint32_t color_count);
void TEX_Palette4To32Swap(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors,
                          uint32_t color_count);

// Brings the record's pixels to the target size by halving and doubling
// when all four sides are powers of two; false (nothing changed) otherwise,
// or for a depth other than 4, 8, 24 or 32.
bool TEX_ConvertPixels(TextureFileDesc* record);
// Area-weighted resampling into the destination's size, depth and masks
// (8.8 fixed-point spans); the destination's buffer must hold its pixels and
// is zero-filled first. A side of 0 does nothing.
void TEX_Resample(const TextureFileDesc* source, TextureFileDesc* destination);
// Nearest-neighbour scaling of 32-bit pixels to the destination's size, at
// any width; the destination's buffer must hold its pixels.
void TEX_ScaleNearest32(const TextureFileDesc* source, TextureFileDesc* destination);
