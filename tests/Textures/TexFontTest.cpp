// Font descriptors: FONTDESC files, the glyph rule, the table by texture key
// and by material, and the alias queue.
#include <cmath>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Textures/TextureFixture.h"
#include "fixtures/MeshFiles.h"

namespace texturetest {
namespace {

namespace tt = texturetools;
using TexFont = TextureTest;

constexpr uint32_t kFont = 0x700, kDesc = 0x701;

class TexFontFiles : public TextureTest {
protected:
    // A 256 x 128 font texture naming kDesc, and the FONTDESC file given.
    void WithFontDesc(const Bytes& fontdesc) {
        tt::Trailer t = Tr(tt::kRaw, tt::kFmt8, 256, 128, tt::kFlagFont);
        t.word4 = kDesc;
        AddTexture(kFont, t, Bytes(256 * 128, 1));
        Add(kDesc, fontdesc);
        OpenFiles();
    }

    FontDescriptor* Load() {
        TextureFileDesc* r = Record();
        EXPECT_TRUE(TEX_LoadFileInfo(kFont, r, false));
        EXPECT_TRUE(TEX_LoadFileData(kFont, r));
        for (int32_t i = 0; i < TEX_gl_NumberOfFontDesc; ++i) {
            if (TEX_gdst_FontDesc[i].ul_TextureKey == kFont) return &TEX_gdst_FontDesc[i];
        }
        return nullptr;
    }
};

TEST_F(TexFontFiles, AnEntryGivesTheGlyphWithHalfTexelOffsets) {
    WithFontDesc(tt::BuildFontDesc({{65, {10, 20, 30, 40}}}));
    FontDescriptor* f = Load();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->uw_Width, 256);
    EXPECT_EQ(f->uw_Height, 128);
    const float* g = f->af_Glyph[65 - 32];
    EXPECT_EQ(g[0], 10.001953125f);
    EXPECT_EQ(g[1], 30.0f);
    EXPECT_EQ(g[2], 20.00390625f);
    EXPECT_EQ(g[3], 40.0f);
    EXPECT_EQ(f->af_Glyph[0][0], 0.0f);
}

TEST_F(TexFontFiles, LoadingTwiceReusesTheRecordAndRereads) {
    WithFontDesc(tt::BuildFontDesc({{32, {1, 2, 3, 4}}}));
    FontDescriptor* f = Load();
    ASSERT_NE(f, nullptr);
    f->af_Glyph[0][1] = 99.0f;
    f->af_Glyph[5][0] = 7.0f;
    FontDescriptor* again = Load();
    EXPECT_EQ(TEX_gl_NumberOfFontDesc, 1);
    EXPECT_EQ(again->af_Glyph[0][1], 3.0f);
    EXPECT_EQ(again->af_Glyph[5][0], 0.0f);  // zeroed before the reread
}

TEST_F(TexFont, DamagedFontDescFilesLeaveTheGlyphsAsReadSoFar) {
    Bytes good = tt::BuildFontDesc({{33, {1, 1, 1, 1}}, {34, {2, 2, 2, 2}}});
    Bytes no_end = tt::BuildFontDesc({{33, {1, 1, 1, 1}}}, false);
    Bytes bad_magic = good;
    bad_magic[0] = 'X';
    Bytes cut = good;  // the last entry runs into the end word
    cut.erase(cut.end() - 8, cut.end() - 4);
    struct Case {
        const char* what;
        Bytes file;
        bool whole;
        float glyph33, glyph34;
        uint16_t width = 1, height = 1;  // the font texture's
    } cases[] = {
        {"whole", good, true, 1, 2},
        {"11 bytes", Bytes(good.begin(), good.begin() + 11), false, 0, 0},
        {"no end word", no_end, false, 0, 0},
        {"not FONTDESC", bad_magic, false, 0, 0},
        {"code 31 after one entry", tt::BuildFontDesc({{33, {1, 1, 1, 1}}, {31, {5, 5, 5, 5}}, {34, {2, 2, 2, 2}}}),
         false, 1, 0},
        {"code 256", tt::BuildFontDesc({{256, {5, 5, 5, 5}}}), false, 0, 0},
        {"entry cut", cut, false, 1, 0},
        {"no entries", tt::BuildFontDesc({}), true, 0, 0},
        {"a texture of width 0", good, false, 0, 0, 0, 1},
        {"a texture of height 0", good, false, 0, 0, 1, 0},
    };
    uint32_t key = 0x800;
    for (const Case& c : cases) Add(key++, c.file);
    OpenFiles();
    key = 0x800;
    for (const Case& c : cases) {
        FontDescriptor f{};
        f.uw_Width = c.width;
        f.uw_Height = c.height;
        EXPECT_EQ(TEX_LoadFontDesc(&f, key++), c.whole) << c.what;
        for (const auto& g : f.af_Glyph)
            for (float v : g) EXPECT_TRUE(std::isfinite(v)) << c.what;
        EXPECT_EQ(f.af_Glyph[1][1], c.glyph33) << c.what;
        EXPECT_EQ(f.af_Glyph[2][1], c.glyph34) << c.what;
    }
    FontDescriptor f{};
    EXPECT_FALSE(TEX_LoadFontDesc(&f, 0x7777));  // not in the archive
}

TEST_F(TexFont, MaterialsFindTheirFontByTextureOrGetTheirOwnRecord) {
    const int16_t font = TEX_AddTexture(kFont, 0, 0);
    GraphicObject* plain = &testsupport::LoadTestMaterial()->st_Header;
    GraphicObject* textured = &testsupport::LoadTestMaterial(0x10, kFont)->st_Header;
    GraphicObject* multi = &testsupport::NewTestMultiMaterial({textured, plain})->st_Header;
    EXPECT_EQ(MTL_GetFirstLayerTexture(textured), font);
    TextureFileDesc r{};
    r.uw_Width = 64;
    r.uw_Height = 32;
    TEX_FontDescAdd(kFont, &r);  // value A 0: no FONTDESC
    FontDescriptor* by_key = &TEX_gdst_FontDesc[0];
    EXPECT_EQ(TEX_GetFontDesc(textured, 0), by_key);
    EXPECT_EQ(TEX_GetFontDesc(multi, 0), by_key);
    EXPECT_EQ(TEX_GetFontDesc(multi, 9), by_key);  // out of range: the first entry
    FontDescriptor* own = TEX_GetFontDesc(plain, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, by_key);
    EXPECT_EQ(own->af_Glyph[10][3], 1.0f);
    EXPECT_EQ(own->af_Glyph[10][0], 0.0f);
    const int32_t count = TEX_gl_NumberOfFontDesc;
    EXPECT_EQ(TEX_GetFontDesc(plain, 0), TEX_GetFontDesc(multi, 1));
    EXPECT_EQ(TEX_gl_NumberOfFontDesc, count);
    // A palettised texture that shows the font's pixels through its link.
    const int16_t p = TEX_AddTexture(0x900, 0, 0);
    TEX_Link(p, font);
    TEX_GetTexture(p)->uw_Flags |= TEX_C_Paletted;
    GraphicObject* paletted = &testsupport::LoadTestMaterial(0x10, 0x900)->st_Header;
    EXPECT_EQ(TEX_GetFontDesc(paletted, 0), &TEX_gdst_FontDesc[0]);
    // Neither no material nor a multi-material without entries takes the
    // font texture's record (which holds no material either), nor each other's.
    GraphicObject* empty = &testsupport::NewTestMultiMaterial({})->st_Header;
    struct Case {
        const char* what;
        GraphicObject* material;
    } cases[] = {{"no material", nullptr}, {"a multi-material without entries", empty}};
    for (const Case& c : cases) {
        const int32_t before = TEX_gl_NumberOfFontDesc;
        FontDescriptor* f = TEX_GetFontDesc(c.material, 0);
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(TEX_gl_NumberOfFontDesc, before + 1) << c.what;
        EXPECT_NE(f, &TEX_gdst_FontDesc[0]) << c.what;
        EXPECT_EQ(f->af_Glyph[10][3], 1.0f) << c.what;
        EXPECT_EQ(f->pst_Material, c.material) << c.what;
    }
    const int32_t count_after = TEX_gl_NumberOfFontDesc;
    // Records move when the table grows: they are compared by index.
    EXPECT_EQ(TEX_GetFontDesc(nullptr, 0) - TEX_gdst_FontDesc, count_after - 2);
    EXPECT_EQ(TEX_GetFontDesc(empty, 3) - TEX_gdst_FontDesc, count_after - 1);
    EXPECT_EQ(TEX_gl_NumberOfFontDesc, count_after);
    GOBJ_CallRelease(empty);
    GOBJ_CallRelease(multi);  // and the two it holds
    GOBJ_CallRelease(paletted);
}

TEST_F(TexFont, TheAliasQueueHoldsSixteenPairs) {
    TextureFileDesc r{};
    for (uint32_t i = 0; i < 17; ++i) TEX_FontDescAdd(0xA00 + i, &r);
    for (uint32_t i = 0; i < 17; ++i) TEX_QueueFontKeyAlias(0xA00 + i, 0xB00 + i);
    TEX_ApplyFontKeyAliases();
    EXPECT_EQ(TEX_gdst_FontDesc[0].ul_SecondKey, 0xB00u);
    EXPECT_EQ(TEX_gdst_FontDesc[15].ul_SecondKey, 0xB0Fu);
    EXPECT_EQ(TEX_gdst_FontDesc[16].ul_SecondKey, BIG_C_InvalidKey);  // the seventeenth was dropped
    TEX_QueueFontKeyAlias(0xA10, 0xB10);  // the queue was emptied
    TEX_ApplyFontKeyAliases();
    EXPECT_EQ(TEX_gdst_FontDesc[16].ul_SecondKey, 0xB10u);
}

// The data tools' bitmap font: each character drawn in the cell that the
// FONTDESC grid gives it, opaque dots on a clear ground of the one colour,
// its foot at the cell's first v (the glyph's bottom).
TEST(GridFont, LettersSitInTheCellsOfTheGridGlyphs) {
    constexpr uint32_t kW = 96, kH = 128, kColumns = 16, kRows = 16;  // cells of 6 x 8: dots unscaled
    const Bytes px = tt::GridFont(kW, kH, kColumns, kRows, 32, 224, 0x123456);
    ASSERT_EQ(px.size(), size_t{kW} * kH * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        ASSERT_EQ(px[i], 0x56) << i;
        ASSERT_EQ(px[i + 1], 0x34) << i;
        ASSERT_EQ(px[i + 2], 0x12) << i;
        ASSERT_TRUE(px[i + 3] == 0 || px[i + 3] == 0xFF) << i;
    }
    const std::vector<tt::Glyph> glyphs = tt::GridGlyphs(32, 224, kColumns, kRows);
    // The cell's alpha, a row of '#' (opaque) and '.' a pixel row, from the
    // cell's first v on.
    auto cell = [&](uint32_t code) {
        const tt::Glyph& g = glyphs.at(code - 32);
        const auto x0 = static_cast<uint32_t>(g.c[0] * kW), y0 = static_cast<uint32_t>(g.c[1] * kH);
        std::vector<std::string> rows;
        for (uint32_t y = y0; y < y0 + kH / kRows; ++y) {
            std::string row;
            for (uint32_t x = x0; x < x0 + kW / kColumns; ++x) row += px[(size_t{y} * kW + x) * 4 + 3] ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    };
    const std::string clear = "......";
    struct Case {
        uint32_t code;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {'T', {"..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "#####.", clear}},
        {'l', {".###..", "..#...", "..#...", "..#...", "..#...", "..#...", ".##...", clear}},
        {'.', {".##...", ".##...", clear, clear, clear, clear, clear, clear}},
        {' ', std::vector<std::string>(8, clear)},
        {127, std::vector<std::string>(8, clear)},  // past the printable characters
        {255, std::vector<std::string>(8, clear)},
    };
    for (const Case& c : cases) EXPECT_EQ(cell(c.code), c.rows) << c.code;
    // Twice the cell size draws every dot as 2 x 2 pixels.
    const Bytes big = tt::GridFont(2 * kW, 2 * kH, kColumns, kRows, 32, 224, 0);
    const tt::Glyph& t = glyphs.at('T' - 32);
    const auto x0 = static_cast<uint32_t>(t.c[0] * 2 * kW), y0 = static_cast<uint32_t>(t.c[1] * 2 * kH);
    auto opaque = [&](uint32_t x, uint32_t y) { return big[(size_t{y0 + y} * 2 * kW + x0 + x) * 4 + 3] != 0; };
    // Cells of 12 x 16 hold the 10 x 14 letter a dot in from each side: the
    // bar of the T at pixel rows 13-14, its stem down to row 1.
    EXPECT_TRUE(opaque(1, 14));
    EXPECT_TRUE(opaque(10, 13));
    EXPECT_FALSE(opaque(10, 12));
    EXPECT_FALSE(opaque(0, 14));
    EXPECT_FALSE(opaque(1, 15));
    EXPECT_TRUE(opaque(5, 1));
    EXPECT_FALSE(opaque(4, 1));
    EXPECT_FALSE(opaque(5, 0));
}

}  // namespace
}  // namespace texturetest
