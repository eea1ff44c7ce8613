/*
 * Writes a menu font as one block with fixed offsets, and makes a sample font to feed it.
 * BuildMenuFont sizes the whole buffer first and then puts each field at its place, so the order
 * of its writes does not matter but the offsets do. SampleMenuFont goes through a table of letter
 * shapes, draws each into its own cell of an alpha atlas and records the matching glyph metrics
 * and texture coordinates. Its result is an ordinary MenuFont that can go straight to
 * BuildMenuFont.
 */
#include "MenuFontWriter.h"

#include <algorithm>
#include <cstring>

namespace qartools {

namespace {
// Little-endian fields written at an offset of a buffer sized beforehand.
void Put(Bytes& b, size_t at, const void* v, size_t n) { std::memcpy(b.data() + at, v, n); }
// Stores at a given offset without growing the buffer; the caller has to make sure that the bytes
// exist.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Goes through bytes because the glyph floats lie at odd offsets such as record + 7, where a
// direct float store could be misaligned.
void PutF(Bytes& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, at, v);
}
}  // namespace

Bytes BuildMenuFont(const MenuFont& font) {
    // The 224 records of 23 bytes run from 84 to 5235. The atlas width and height stand at 5244
    // and 5246, just before the atlas at 5248.
    constexpr size_t kGlyphs = 84, kAtlas = 5248;
    // Filled with zeros, so every byte that no later line writes, such as 3 to 14, 80 to 83 and
    // 5236 to 5243, comes out as 0.
    Bytes b(kAtlas + font.atlas.size(), 0);
    Put(b, 0, "MFT", 3);
    // The name field covers bytes 15 to 78. A shorter name is followed by zeros, a name of 64
    // characters or more fills the field with no zero at its end, and the size byte comes next at
    // 79.
    Put(b, 15, font.name.data(), std::min<size_t>(font.name.size(), 64));
    b[79] = font.size;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int code = 32; code < 256; ++code) {
        MenuGlyph g;
        // A code missing from the map keeps the default glyph, so its record still carries the
        // code but zero metrics. Map entries below 32 are not written.
        if (auto it = font.glyphs.find(static_cast<uint8_t>(code)); it != font.glyphs.end()) g = it->second;
        // The position follows from the code alone: 'A' (65) lies at 84 + 33 * 23 = 843.
        const size_t at = kGlyphs + static_cast<size_t>(code - 32) * 23;
        Put16(b, at, static_cast<uint16_t>(code));
        b[at + 2] = g.width;
        b[at + 3] = g.height;
        // The cast keeps the bits of a negative offset, so -1 is stored as 0xFF.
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
    // An empty vector may return a null pointer from data(), which memcpy must not be given even
    // for zero bytes. The length copied is the vector's own, so the caller keeps it equal to width
    // x height.
    if (!font.atlas.empty()) Put(b, kAtlas, font.atlas.data(), font.atlas.size());
    return b;
}

namespace {
// 5 x 7 shapes, one row a string, '#' set. Small letters take the shapes of
// the capitals.
struct Shape {
    char c;
    // Seven strings of exactly five characters; the drawing loop indexes them without looking for
    // their end.
    const char* rows[7];
};
// The order here sets the order of the atlas cells. A new entry needs no other change, as the
// atlas height is worked out from the number of glyphs.
const Shape kShapes[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
};
}  // namespace

// With the present 47 shapes, 26 of them used twice, there are 73 glyphs in 5 rows of 16 cells.
// Each cell is 12 x 16 pixels, which gives an atlas of 192 x 80.
MenuFont SampleMenuFont(const std::string& name) {
    // Each shape drawn twice its size in a cell of a 16-cell-wide atlas.
    constexpr int kScale = 2, kW = 5 * kScale, kH = 7 * kScale, kCellW = kW + 2, kCellH = kH + 2, kPerRow = 16;
    std::vector<std::pair<uint8_t, const Shape*>> glyphs;
    for (const Shape& shape : kShapes) {
        glyphs.emplace_back(static_cast<uint8_t>(shape.c), &shape);
        // The small letter gets a cell of its own with the same picture, so the cells run A, a, B,
        // b and so on.
        if (shape.c >= 'A' && shape.c <= 'Z') glyphs.emplace_back(static_cast<uint8_t>(shape.c - 'A' + 'a'), &shape);
    }
    MenuFont font;
    font.name = name;
    font.size = static_cast<uint8_t>(kCellH);
    // Division rounded up: (73 + 15) / 16 = 5, where plain division would give 4 and leave the
    // last glyphs outside the atlas.
    const int rows = static_cast<int>((glyphs.size() + kPerRow - 1) / kPerRow);
    font.atlas_width = kCellW * kPerRow;
    font.atlas_height = static_cast<uint16_t>(kCellH * rows);
    font.atlas.assign(static_cast<size_t>(font.atlas_width) * font.atlas_height, 0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // The + 1 leaves an empty pixel on each side of the 10 x 14 glyph, which keeps neighbours
        // apart when the texture is filtered. Glyph 17 is in column 1 of row 1 and starts at (13,
        // 17).
        const int cx = static_cast<int>(i % kPerRow) * kCellW + 1, cy = static_cast<int>(i / kPerRow) * kCellH + 1;
        const Shape& shape = *glyphs[i].second;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // Integer division maps each 2 x 2 block of pixels to one character, so x = 4 and
                // x = 5 both read column 2.
                if (shape.rows[y / kScale][x / kScale] != '#') continue;
                font.atlas[static_cast<size_t>(cy + y) * font.atlas_width + static_cast<size_t>(cx + x)] = 255;
            }
        }
        MenuGlyph g;
        g.width = kW;
        g.height = kH;
        g.y_offset = kH;
        // The glyph's width plus one shape pixel at the drawn scale, 10 + 2 = 12, as the gap to
        // the next letter.
        g.advance = kW + kScale;
        // The cast makes this a float division; with integers the result would be 0. The
        // coordinates lie on pixel edges, so the first glyph spans 1/192 to 11/192 across.
        g.tu0 = static_cast<float>(cx) / font.atlas_width;
        g.tv0 = static_cast<float>(cy) / font.atlas_height;
        g.tu1 = static_cast<float>(cx + kW) / font.atlas_width;
        g.tv1 = static_cast<float>(cy + kH) / font.atlas_height;
        font.glyphs[glyphs[i].first] = g;
    }
    // The space has no shape in the table and takes no atlas cell. It needs an entry all the same,
    // since a missing code would be written with an advance of 0 and words would run together.
    MenuGlyph space;
    space.advance = 3 * kScale;
    font.glyphs[' '] = space;
    return font;
}

}  // namespace qartools
