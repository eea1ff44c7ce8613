// Pixmap fonts: .mft files read whole or refused, shared by the font server
// under their stored names, and text drawn one quad per glyph.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "MenuFontWriter.h"
#include "MenuRenderer.h"
#include "Menus/Engine/FNT_PixmapFontVorl.h"

using namespace menutest;

namespace {

// Three glyphs over a 4 x 2 atlas: A (2 x 2, advance 3), B (1 x 2, advance
// 2, x offset 1) and @ (4 x 1, advance 5).
qartools::MenuFont Tiny(const std::string& name) {
    // The writer's values are real ones the tests below compute with, so changing a glyph or the
    // atlas here changes the expected numbers of most cases.
    qartools::MenuFont f;
    f.name = name;
    f.size = 10;
    // The first five numbers are width, height, x offset, top above the text line and advance; the
    // four floats are the texture rectangle. The drawing test reads them back: A placed at y 100
    // has its top at 100 + 2 = 102.
    f.glyphs['A'] = {2, 2, 0, 2, 3, 0.0f, 0.0f, 0.5f, 1.0f};
    f.glyphs['B'] = {1, 2, 1, 2, 2, 0.5f, 0.0f, 0.75f, 1.0f};
    f.glyphs['@'] = {4, 1, 0, 1, 5, 0.0f, 0.5f, 1.0f, 1.0f};
    f.atlas_width = 4;
    f.atlas_height = 2;
    // One alpha byte per texel, 4 x 2 = 8. All eight differ, so a swapped or skipped texel shows
    // up in the image test.
    f.atlas = {0, 10, 20, 30, 40, 50, 60, 255};
    return f;
}

std::string Str(const qartools::Bytes& b) { return std::string(b.begin(), b.end()); }

struct Fonts : MenuTest {
    std::unique_ptr<RecordingRenderer> renderer;
    FNT_CFontServer* server = nullptr;
    void SetUp() override {
        MenuTest::SetUp();
        renderer = std::make_unique<RecordingRenderer>();
        qartools::Bytes tiny = qartools::BuildMenuFont(Tiny("Tiny"));
        // One byte less than the header promises, which is enough for the whole file to be
        // refused.
        qartools::Bytes short_one(tiny.begin(), tiny.end() - 1);
        qartools::MenuFont flat = Tiny("Flat");
        flat.atlas_width = 0;
        flat.atlas.clear();
        qartools::MenuFont huge = Tiny("Huge");
        // Only the stated size grows; the atlas still holds eight bytes. 65535 x 65535 is
        // 4294836225, which does not fit a signed 32-bit integer, so a size check done in that
        // type would go wrong.
        huge.atlas_width = huge.atlas_height = 65535;
        // The pack holds lower-case paths with forward slashes while the tests ask through
        // "Menu\\Fonts\\", so the lookup has to treat both spellings as one. The file other.mft
        // stores the name "Inner" on purpose.
        UsePack({{"menu/fonts/tiny.mft", Str(tiny)},
                 {"menu/fonts/short.mft", Str(short_one)},
                 {"menu/fonts/flat.mft", Str(qartools::BuildMenuFont(flat))},
                 {"menu/fonts/huge.mft", Str(qartools::BuildMenuFont(huge))},
                 {"menu/fonts/other.mft", Str(qartools::BuildMenuFont(Tiny("Inner")))}});
        server = FNT_CFontServer::GetInstance();
        // The server puts this path straight in front of the font name, hence the closing
        // backslash; without it SetFontPath asserts.
        server->SetFontPath("Menu\\Fonts\\");
    }
    void TearDown() override {
        // The base fixture goes first, while the renderer still exists, so anything released there
        // can still reach it.
        MenuTest::TearDown();
        renderer.reset();
    }
    // Null means either that the server refused the font or that it returned a font of another
    // class.
    FNT_CPixmapFontVorl* Get(const char* name) { return dynamic_cast<FNT_CPixmapFontVorl*>(server->GetFont(name)); }
};

TEST_F(Fonts, TheSameFontIsLoadedOnceAndCounted) {
    FNT_CPixmapFontVorl* a = Get("Tiny");
    ASSERT_NE(a, nullptr);
    FNT_CPixmapFontVorl* b = Get("Tiny");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_nRefs, 2);
    EXPECT_EQ(server->GetFontCount(), 1u);
    // A single create call for two requests: the second one only raised the count.
    EXPECT_EQ(renderer->calls, (std::vector<TextureCall>{{"create", "Tiny", 1}}));
    EXPECT_EQ(a->GetFontSize(), 10);
    EXPECT_EQ(a->m_AtlasWidth, 4);
    // The count goes from 2 to 1 and the font stays listed; only the second release removes it and
    // lets its texture go. Each GetFont therefore needs its own ReleaseFont.
    server->ReleaseFont(a);
    EXPECT_EQ(server->GetFontCount(), 1u);
    server->ReleaseFont(b);
    EXPECT_EQ(server->GetFontCount(), 0u);
    EXPECT_EQ(renderer->RefCount("Tiny"), 0) << "the texture went with the font";
}

TEST_F(Fonts, TheAtlasBecomesAWhiteImageWithItsAlpha) {
    ASSERT_NE(Get("Tiny"), nullptr);
    ASSERT_EQ(renderer->created_bytes.size(), 1u);
    const std::vector<uint8_t>& tga = renderer->created_bytes[0];
    ASSERT_EQ(tga.size(), 18u + 8u * 4u);
    const std::vector<uint8_t> header(tga.begin(), tga.begin() + 18);
    // The 4 and the 2 are the atlas size, and 32 is the bit count of the four-byte pixels checked
    // below.
    EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 32, 0x20}));
    const uint8_t alpha[] = {0, 10, 20, 30, 40, 50, 60, 255};
    for (size_t i = 0; i < 8; ++i) {
        // Pixel i takes the bytes from 18 + 4i up to 22 + 4i. For i = 1 these are bytes 22 to 25,
        // expected as 255, 255, 255, 10.
        EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 18 + i * 4, tga.begin() + 22 + i * 4),
                  (std::vector<uint8_t>{255, 255, 255, alpha[i]}))
            << i;
    }
}

TEST_F(Fonts, BrokenFilesAreRefused) {
    // The texts are searched for as parts of the log, so those without a closing quote also match
    // when the message goes on. A path climbing out of the folder is expected to report a failed
    // load, not a missing file.
    struct Case {
        const char* name;
        const char* log;
    } cases[] = {
        {"Short", "Unable to load 'Menu\\Fonts\\Short.mft"},
        {"Flat", "Unable to load 'Menu\\Fonts\\Flat.mft"},
        {"Huge", "Unable to load 'Menu\\Fonts\\Huge.mft"},
        {"Missing", "Font file 'Menu\\Fonts\\Missing.mft' was not found"},
        {"..\\..\\Outside", "Unable to load 'Menu\\Fonts\\..\\..\\Outside.mft"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server->GetFont(c.name), nullptr) << c.name;
        EXPECT_NE(Log().find(c.log), std::string::npos) << c.name << "\n" << Log();
    }
    EXPECT_EQ(server->GetFontCount(), 0u);
    EXPECT_TRUE(renderer->calls.empty()) << "no texture for a broken file";
    // Bytes of any kind never make it read beyond them.
    FNT_CPixmapFontVorl font;
    std::vector<uint8_t> junk(FNT_CPixmapFontVorl::kHeaderSize, 0xFF);
    EXPECT_FALSE(font.Parse(junk)) << "65535 x 65535 atlas with no bytes";
    // Bytes 5244 to 5247 hold the atlas width and height, low byte first, now 1 x 1. That needs
    // one pixel byte, so Parse still fails until the 7 is added. The rest of the header stays 0xFF
    // and does not make it fail.
    junk[5244] = 1, junk[5245] = 0, junk[5246] = 1, junk[5247] = 0;
    EXPECT_FALSE(font.Parse(junk));
    junk.push_back(7);
    EXPECT_TRUE(font.Parse(junk));
    EXPECT_EQ(font.m_Pixels, std::vector<uint8_t>{7});
}

TEST_F(Fonts, AStoredNameOtherThanTheRequestedReloadsEachTime) {
    // The server compares the requested name with the name stored in the font. "Other" never
    // equals "Inner", so each request reads the file again and makes a separate font with its own
    // count.
    FNT_CFont* a = server->GetFont("Other");
    FNT_CFont* b = server->GetFont("Other");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->GetName(), "Inner");
    EXPECT_EQ(server->GetFontCount(), 2u);
    // The pack has no inner.mft, so this can only come from the fonts already loaded. It also
    // counts as a second reference to a, which is why a is released twice below and b once.
    EXPECT_EQ(server->GetFont("Inner"), a) << "found by its stored name";
    server->ReleaseFont(a);
    server->ReleaseFont(a);
    server->ReleaseFont(b);
    EXPECT_EQ(server->GetFontCount(), 0u);
}

TEST_F(Fonts, GlyphsAreDrawnOneQuadEachBoldTwice) {
    FNT_CPixmapFontVorl* font = Get("Tiny");
    ASSERT_NE(font, nullptr);
    // Twice the 640 x 480 space the menu coordinates use, so each unit becomes two pixels both
    // ways.
    renderer->screen_width = 1280;
    renderer->screen_height = 960;
    font->DrawText(u"AB", 10, 100, 1.0f, 0x80FF0000u, false, false, false, 2);
    ASSERT_EQ(renderer->quads.size(), 2u);
    const Quad& a = renderer->quads[0];
    // A: left 10 x 2 = 20, right 24; top (480 - 102) x 2 = 756, bottom 760.
    EXPECT_EQ(std::vector<float>({a.x0, a.y0, a.x1, a.y1}), std::vector<float>({19.5f, 755.5f, 23.5f, 759.5f}));
    EXPECT_EQ(std::vector<float>({a.tu0, a.tv0, a.tu1, a.tv1}), std::vector<float>({0.0f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(a.blend, 1u);
    EXPECT_EQ(a.angle, 0.0f);
    EXPECT_EQ(std::vector<uint32_t>(a.c, a.c + 4), std::vector<uint32_t>(4, 0x80FF0000u));
    EXPECT_EQ(a.texture, font->GetTexture());
    // B after A's advance of 3, with its x offset of 1: (10 + 3 + 1) x 2.
    EXPECT_FLOAT_EQ(renderer->quads[1].x0, 27.5f);

    renderer->quads.clear();
    font->DrawText(u"AB", 10, 100, 2.0f, 0xFFFFFFFFu, true, false, false, 2);
    ASSERT_EQ(renderer->quads.size(), 4u);
    // Each bold glyph gives two neighbouring quads, so quads 0 and 1 are both the A. Their
    // distance is scale 2 x 2 pixels per unit = 4.
    EXPECT_FLOAT_EQ(renderer->quads[1].x0 - renderer->quads[0].x0, 4.0f) << "scale x sx to the right";
    EXPECT_FLOAT_EQ(renderer->quads[1].y0, renderer->quads[0].y0);
    // Italic: shifted by the width of @ x sx / 4, not slanted.
    renderer->quads.clear();
    font->DrawText(u"A", 10, 100, 1.0f, 0xFFFFFFFFu, false, true, false, 1);
    ASSERT_EQ(renderer->quads.size(), 1u);
    EXPECT_FLOAT_EQ(renderer->quads[0].x0, 19.5f + 4.0f * 2.0f * 0.25f);
    // The count limits the characters drawn.
    renderer->quads.clear();
    font->DrawText(u"ABAB", 0, 0, 1.0f, 0xFFFFFFFFu, false, false, false, 3);
    EXPECT_EQ(renderer->quads.size(), 3u);
}

TEST_F(Fonts, CharactersWithoutAGlyphAreNothing) {
    FNT_CPixmapFontVorl* font = Get("Tiny");
    ASSERT_NE(font, nullptr);
    struct Case {
        char16_t c;
        int width;
    } cases[] = {{u'A', 3}, {u'B', 2}, {u' ', 0}, {u'\t', 0}, {u'\n', 0}, {0x20AC, 0}, {0xFFFF, 0}, {0x100, 0}, {255, 0}};
    for (const Case& c : cases) EXPECT_EQ(font->GlyphWidth(c.c), c.width) << int(c.c);
    const char16_t tabbed[] = {u'A', u'\t', u'B', 0x20AC, u'A', 0};
    // Drawing skips the tab and the euro sign and goes on, leaving A, B and A. TextWidth differs:
    // it ends at the tab, so the same string measures only 3.
    font->DrawText(tabbed, 0, 0, 1.0f, 0xFFFFFFFFu, false, false, false, 5);
    EXPECT_EQ(renderer->quads.size(), 3u);
    // Widths stop at the first control character, not at a character past 255.
    EXPECT_EQ(font->TextWidth(u"AB\nAB"), 5);
    const char16_t euro[] = {u'A', 0x20AC, u'B', 0};
    EXPECT_EQ(font->TextWidth(euro), 5);
    EXPECT_EQ(font->TextWidth(tabbed), 3);
}

TEST_F(Fonts, ServerPreconditions) {
    EXPECT_EQ(server->GetFont(nullptr), nullptr);
    EXPECT_EQ(server->GetFont(std::string(65, 'x').c_str()), nullptr);
    server->ReleaseFont(nullptr);
    server->SetFontPath("Menu\\Fonts");
    // One entry per call above, in the order of the calls. The refused calls return after the
    // assertion instead of going on.
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"szFontName", "strlen(szFontName) <= FNT_CFont::MAX_NAME_STRLEN",
                                                       "pFont", "strFontPath[strFontPath.size() - 1] == '\\\\'"}));
    FNT_CExternalFont external;
    EXPECT_FALSE(external.Load("Menu\\Fonts\\", "Ext"));
    EXPECT_EQ(external.TextWidth(u"abc"), 0);
}

}  // namespace
