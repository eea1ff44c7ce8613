#pragma once
// Writers of the texture data of the archive: texture files of every type
// (a body and the 32-byte trailer, with or without the marks, in the file
// form or the speed-mode stream form), palette files of every length and
// FONTDESC files. Used by the tests, the fuzz seeds and makegame.

#include <cstdint>
#include <optional>
#include <vector>

namespace texturetools {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kTga = 1, kBmp = 2, kJpeg = 3, kDescription = 4, kProcedural = 5, kRaw = 6, kPaletted = 7,
                  kAnimated = 9, kNative = 10;
constexpr uint8_t kFmt32 = 16, kFmt24 = 32, kFmt1555 = 48, kFmt4444 = 49, kFmt8 = 64, kFmt4 = 80, kFmtDxt1 = 96,
                  kFmtDxt3 = 112, kFmtDxt5 = 128;
constexpr uint16_t kFlagMipmaps = 0x08, kFlagFont = 0x40, kFlagKeepPalette = 0x100, kFlagAlternative = 0x200;

struct Trailer {
    uint8_t type = kTga;
    uint8_t format = kFmt32;
    uint16_t flags = 0;
    uint16_t width = 0, height = 0;
    uint32_t word0 = 0;
    uint32_t word3 = 0;
    uint32_t word4 = 0;  // font textures: key of the FONTDESC file
    // Without marks word 0 carries the flags (low 16 bits) and the type
    // (bits 28-31), and the three mark words are written as given below.
    bool marks = true;
    uint32_t unmarked[3] = {0, 0, 0};
};

Bytes BuildTrailer(const Trailer& t);
// The file as the archive holds it: body, then trailer.
Bytes BuildTextureFile(const Trailer& t, const Bytes& body);
// The same file in a speed-mode stream: key, trailer, body.
Bytes BuildTextureStreamFile(uint32_t key, const Trailer& t, const Bytes& body);

// TGA body: 18-byte header, colour map, pixels (run-length encoded with
// rle, image type 10 or 9; else 2 or 1). Depth 8 takes a colour map.
Bytes BuildTga(uint16_t width, uint16_t height, uint8_t depth, const Bytes& pixels, bool rle,
               const Bytes& color_map = {}, uint8_t map_entry_bits = 0);
// TGA run-length packets of pixels at depth / 8 bytes each.
Bytes EncodeTgaRle(const Bytes& pixels, uint32_t pixel_bytes);
// BMP body: 54-byte header, then the pixels given (rows bottom first, without
// padding) stored with each row padded to a whole 32-bit word.
Bytes BuildBmp(uint16_t width, uint16_t height, uint8_t depth, const Bytes& pixels);

struct Description {
    uint32_t word0 = 0xC0DE1999u, word1 = 0xC0DE2000u;
    uint32_t base_key = 0xFFFFFFFFu;
    uint16_t word12 = 0;
    uint32_t params[11] = {};  // offsets 16-44 and 52-60
};
Bytes BuildDescription(const Description& d);

Bytes BuildProcedural(uint16_t flags, uint16_t width, uint16_t height, uint16_t kind, const Bytes& data,
                      uint32_t header_length = 12);
Bytes BuildPalettedRef(uint32_t raw_key, uint32_t palette_key, std::optional<uint32_t> true_color_key = {});

struct Frame {
    uint32_t key;
    uint16_t duration;
};
// File form: 8 bytes a frame after an 8-byte header; stream form: 6 bytes a
// frame after 7.
Bytes BuildAnimated(uint16_t flags, const std::vector<Frame>& frames, bool stream = false);

// Native body: version, format, width, height, mip levels, a spare word from
// version 3, the palette key for formats 1 and 2, then the data.
Bytes BuildNative(uint32_t version, uint32_t format, uint32_t width, uint32_t height, uint32_t mips,
                  const Bytes& data, uint32_t palette_key = 0xFFFFFFFFu);
// Bytes of a native block for the format, mip levels included.
uint64_t NativeDataSize(uint32_t format, uint32_t width, uint32_t height, uint32_t mips);
// DXT1 blocks of one colour each (both end colours the block's 565 colour),
// for a w x h level.
Bytes SolidDxt1(uint32_t width, uint32_t height, uint32_t rgb);

// A palette file of the given length from 32-bit colours (bytes as stored in
// the word, first byte first): 48 and 768 bytes keep three bytes a colour,
// 64, 256, 1024 and 2176 four; other lengths are filled with the colours'
// bytes as far as they go.
Bytes BuildPalette(const std::vector<uint32_t>& colors, uint32_t length);

struct Glyph {
    uint32_t code;
    float c[4];
};
// "FONTDESC", a spare word, 20-byte entries and the end word 0xFFFFFFFF.
Bytes BuildFontDesc(const std::vector<Glyph>& glyphs, bool end_word = true);
// Glyphs of a grid of cells over the texture, characters first..first+count-1
// row by row, coordinates as fractions of the texture (u0, v0, u1, v1).
std::vector<Glyph> GridGlyphs(uint32_t first, uint32_t count, uint32_t columns, uint32_t rows);

// 32-bit pixels (bytes b, g, r, a) of a bitmap font laid out as GridGlyphs
// lays out its glyphs: characters first..first+count-1 row by row in a grid
// of columns x rows cells, each printable ASCII character drawn in the
// colour (alpha 255) from a 5 x 7 dot pattern scaled to fit its cell, upside
// down in v (a glyph's first v is its bottom), every
// other pixel of the colour with alpha 0, so that filtering gives no dark
// fringe. The sides must be whole multiples of the grid.
Bytes GridFont(uint32_t width, uint32_t height, uint32_t columns, uint32_t rows, uint32_t first, uint32_t count,
               uint32_t color);

// Pixels of a checkerboard at 32 (bytes b, g, r, a of each colour word) or
// 24 bits, or of indices at 8 bits (two colours as indices).
Bytes Checker(uint32_t width, uint32_t height, uint32_t depth, uint32_t a, uint32_t b, uint32_t cell);

}  // namespace texturetools
