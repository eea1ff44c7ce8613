#pragma once
// Writer of the menus' pixmap font files (.mft): the font name and size,
// 224 glyph records for the codes 32 to 255 and an 8-bit alpha atlas.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ImageFileWriter.h"

namespace qartools {

struct MenuGlyph {
    uint8_t width = 0, height = 0;
    int8_t x_offset = 0, y_offset = 0;
    uint8_t advance = 0;
    float tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;
};

struct MenuFont {
    std::string name;  // at most 64 characters are stored
    uint8_t size = 0;
    std::map<uint8_t, MenuGlyph> glyphs;  // by code, 32..255; the others are empty
    uint16_t atlas_width = 0, atlas_height = 0;
    std::vector<uint8_t> atlas;  // width x height alpha values, row by row
};

// The whole file: 5248 bytes of header and glyphs, then the atlas.
Bytes BuildMenuFont(const MenuFont& font);

// A small font of our own for the sample menus: capitals (small letters
// drawn as capitals), digits and a few signs, 5 x 7 shapes drawn at twice
// their size in one atlas.
MenuFont SampleMenuFont(const std::string& name);

}  // namespace qartools
