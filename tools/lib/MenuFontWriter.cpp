#include "MenuFontWriter.h"

#include <algorithm>
#include <cstring>

namespace qartools {

namespace {
// Little-endian fields written at an offset of a buffer sized beforehand.
void Put(Bytes& b, size_t at, const void* v, size_t n) { std::memcpy(b.data() + at, v, n); }
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF(Bytes& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, at, v);
}
}  // namespace

Bytes BuildMenuFont(const MenuFont& font) {
    constexpr size_t kGlyphs = 84, kAtlas = 5248;
    Bytes b(kAtlas + font.atlas.size(), 0);
    Put(b, 0, "MFT", 3);
    Put(b, 15, font.name.data(), std::min<size_t>(font.name.size(), 64));
    b[79] = font.size;
    for (int code = 32; code < 256; ++code) {
        MenuGlyph g;
        if (auto it = font.glyphs.find(static_cast<uint8_t>(code)); it != font.glyphs.end()) g = it->second;
        const size_t at = kGlyphs + static_cast<size_t>(code - 32) * 23;
        Put16(b, at, static_cast<uint16_t>(code));
        b[at + 2] = g.width;
        b[at + 3] = g.height;
        b[at + 4] = static_cast<uint8_t>(g.x_offset);
        b[at + 5] = static_cast<uint8_t>(g.y_offset);
        b[at + 6] = g.advance;
        PutF(b, at + 7, g.tu0);
        PutF(b, at + 11, g.tv0);
        PutF(b, at + 15, g.tu1);
        PutF(b, at + 19, g.tv1);
    }
    Put16(b, 5244, font.atlas_width);
    Put16(b, 5246, font.atlas_height);
    if (!font.atlas.empty()) Put(b, kAtlas, font.atlas.data(), font.atlas.size());
    return b;
}

MenuFont SampleMenuFont(const std::string& name) {
    // Each glyph a 5 x 7 cell of a 16-cell-wide atlas; the shapes are plain
    // blocks with a gap per glyph code, enough to tell lines of text apart.
    const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz.,:!?-'()";
    constexpr int kCellW = 6, kCellH = 8, kPerRow = 16;
    MenuFont font;
    font.name = name;
    font.size = 8;
    const int rows = static_cast<int>((chars.size() + kPerRow - 1) / kPerRow);
    font.atlas_width = kCellW * kPerRow;
    font.atlas_height = static_cast<uint16_t>(kCellH * rows);
    font.atlas.assign(static_cast<size_t>(font.atlas_width) * font.atlas_height, 0);
    for (size_t i = 0; i < chars.size(); ++i) {
        const int cx = static_cast<int>(i % kPerRow) * kCellW, cy = static_cast<int>(i / kPerRow) * kCellH;
        const uint8_t c = static_cast<uint8_t>(chars[i]);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 5; ++x) {
                // A frame with a notch whose place follows the code.
                const bool edge = x == 0 || x == 4 || y == 0 || y == 6;
                const bool notch = y == 1 + c % 5 && x == 4;
                if (edge && !notch) font.atlas[static_cast<size_t>(cy + y) * font.atlas_width + cx + x] = 255;
            }
        }
        MenuGlyph g;
        g.width = 5;
        g.height = 7;
        g.y_offset = 7;
        g.advance = 6;
        g.tu0 = static_cast<float>(cx) / font.atlas_width;
        g.tv0 = static_cast<float>(cy) / font.atlas_height;
        g.tu1 = static_cast<float>(cx + 5) / font.atlas_width;
        g.tv1 = static_cast<float>(cy + 7) / font.atlas_height;
        font.glyphs[c] = g;
    }
    MenuGlyph space;
    space.advance = 4;
    font.glyphs[' '] = space;
    return font;
}

}  // namespace qartools
