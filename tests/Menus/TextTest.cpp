// The text widget: lines from line feeds, wrapping and the ellipsis,
// alignment, placement, clipping and the rectangle it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "Menus/Common/MNU_DisplayStack.h"

using namespace menutest;

namespace {

// Every glyph 10 font pixels wide, W 40 and '.' 2; size 10; draws are
// written down.
class StubFont : public FNT_CPixmapFont {
public:
    struct Line {
        std::string text;
        int x, y;
        float scale;
        uint32_t colour;
    };
    StubFont() {
        m_FontSize = 10;
        for (auto& g : m_Glyphs) g.advance = 10;
        m_Glyphs['W' - 32].advance = 40;
        m_Glyphs['.' - 32].advance = 2;
    }
    void DrawText(const char16_t* text, int x, int y, float scale, uint32_t colour, bool, bool, bool,
                  int length) override {
        lines.push_back({Narrow(std::u16string(text, static_cast<size_t>(length))), x, y, scale, colour});
    }
    std::vector<Line> lines;
};

struct Texts : MenuTest {
    StubFont font;
    MNU_CText text;
    void SetUp() override {
        MenuTest::SetUp();
        text.m_pFont = &font;
        Data().m_Rect = {0, 50, 100, 200};
        Data().m_fHeight = 10.0f;
    }
    MNU_CTextData& Data() { return *text.GetTextData(); }
    std::vector<std::string> Drawn() {
        std::vector<std::string> out;
        for (const auto& l : font.lines) out.push_back(l.text);
        font.lines.clear();
        return out;
    }
};

TEST_F(Texts, WrappingBreaksAtSpacesThenInsideWords) {
    struct Case {
        const char16_t* text;
        int16_t width;
        std::u16string wrapped;
        int lines;
    } cases[] = {
        {u"aaa bbb", 50, u"aaa\nbbb", 2},        // aaa, the space and one b fit
        {u"aaa bbb", 70, u"aaa bbb", 1},
        {u"abcdefg", 30, u"abc\ndef\ng", 3},     // one word longer than the box
        {u"aWb", 30, u"a\nW\nb", 3},            // one glyph wider than the box, alone
        {u"ab\ncd ef", 40, u"ab\ncd\nef", 3},   // line feeds start lines of their own
        {u"aaaa   bb", 40, u"aaaa\n  bb", 2},  // a space that does not fit becomes the break
        {u"", 10, u"", 1},
    };
    for (const Case& c : cases) {
        Data().m_Rect.right = c.width;
        std::u16string t = c.text;
        EXPECT_EQ(text.Wrap(t, Data()), c.lines) << Narrow(c.text);
        EXPECT_EQ(Narrow(t), Narrow(c.wrapped)) << Narrow(c.text);
    }
}

TEST_F(Texts, LinesAreDrawnOneHeightApartFromTheTop) {
    text.SetString(u"a\n\nb");
    text.Draw();
    ASSERT_EQ(font.lines.size(), 3u);
    // H 480, top 100, height 10: line L at 480 - 100 - 10 L.
    EXPECT_EQ(font.lines[0].y, 370);
    EXPECT_EQ(font.lines[1].text, "");
    EXPECT_EQ(font.lines[2].text, "b");
    EXPECT_EQ(font.lines[2].y, 350) << "the empty line keeps its place";
    EXPECT_TRUE(text.m_bLastLineDrawn);

    // OFFSETY 0.5 with three lines of height 10 raises the block by 15.
    font.lines.clear();
    text.SetString(u"a\nb\nc");
    Data().m_fOffsetY = 0.5f;
    Data().m_ExtraOffsetY = 2;
    text.Draw();
    ASSERT_EQ(font.lines.size(), 3u);
    EXPECT_EQ(font.lines[0].y, 370 + 15 + 2);
    // The scale is the text height over the font size.
    EXPECT_FLOAT_EQ(font.lines[0].scale, 1.0f);
    Data().m_fHeight = 20.0f;
    font.lines.clear();
    text.Draw();
    EXPECT_FLOAT_EQ(font.lines[0].scale, 2.0f);
}

TEST_F(Texts, EllipsisKeepsWhatFitsAndCutsTheRest) {
    struct Case {
        const char16_t* text;
        int16_t width;
        std::vector<std::string> shown;
    } cases[] = {
        {u"abc", 50, {"abc"}},          // fits
        {u"abcdefgh", 50, {"abcd..."}},  // 50 - 6 = 44: four letters
        {u"abcdefgh", 9, {"..."}},
        {u"ab\ncdefgh", 30, {"ab", "cdefgh"}},  // the first line fits: nothing is cut
    };
    text.m_bEllipsis = true;
    for (const Case& c : cases) {
        Data().m_Rect.right = c.width;
        text.SetString(c.text);
        text.Draw();
        EXPECT_EQ(Drawn(), c.shown) << Narrow(c.text);
    }
    EXPECT_EQ(text.GetString(), u"ab\ncdefgh") << "drawing never changes the text";
}

TEST_F(Texts, AlignmentAndAutosizedRectangles) {
    text.SetString(u"abcde");  // 50 wide
    struct Case {
        int align;
        bool autosized;
        int16_t left, right;  // reported
        int x;                // where the line is drawn
    } cases[] = {
        {MNU_ALIGN_LEFT, false, 300, 400, 300},   {MNU_ALIGN_CENTER, false, 300, 400, 325},
        {MNU_ALIGN_RIGHT, false, 300, 400, 350},  {MNU_ALIGN_LEFT, true, 300, 350, 300},
        {MNU_ALIGN_CENTER, true, 275, 325, 275},  {MNU_ALIGN_RIGHT, true, 250, 300, 250},
    };
    for (const Case& c : cases) {
        Data().m_Rect = {300, 400, 100, 200};
        text.m_eAlignment = c.align;
        text.m_bAutosized = c.autosized;
        MNU_SRect r;
        text.GetRect(r);
        EXPECT_EQ(r.left, c.left) << c.align << c.autosized;
        EXPECT_EQ(r.right, c.right) << c.align << c.autosized;
        EXPECT_EQ(r.top, 100);
        EXPECT_EQ(r.bottom, c.autosized ? 110 : 200);
        text.Draw();
        ASSERT_EQ(font.lines.size(), 1u);
        EXPECT_EQ(font.lines[0].x, c.x) << c.align << c.autosized;
        font.lines.clear();
    }
    // Two lines: the widest makes the width, each is aligned by itself.
    text.SetString(u"ab\nabcd");
    text.m_eAlignment = MNU_ALIGN_RIGHT;
    text.m_bAutosized = false;
    text.Draw();
    ASSERT_EQ(font.lines.size(), 2u);
    EXPECT_EQ(font.lines[0].x, 380);
    EXPECT_EQ(font.lines[1].x, 360);
    text.m_bAutosized = true;
    MNU_SRect r;
    text.GetRect(r);
    EXPECT_EQ(r, (MNU_SRect{260, 300, 100, 120}));
    // Without a font nothing is drawn and the rectangle is empty.
    text.m_pFont = nullptr;
    text.GetRect(r);
    EXPECT_EQ(r, (MNU_SRect{300, 300, 100, 100}));
    text.Draw();
}

TEST_F(Texts, ClippingDrawsTheLinesInsideAndReportsOverflow) {
    Data().m_Rect = {0, 100, 100, 125};  // two and a half lines of 10
    text.m_bClipping = true;
    text.SetString(u"a\nb\nc\nd");
    text.Draw();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(text.m_bOverflow);
    EXPECT_FALSE(text.m_bLastLineDrawn);
    // Lines above the rectangle (an offset moved them up) are skipped.
    Data().m_ExtraOffsetY = 10;
    text.Draw();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"b", "c"}));
    // A block that fits stays clear of the bottom.
    Data().m_ExtraOffsetY = 0;
    Data().m_Rect.bottom = 200;
    text.SetString(u"a");
    text.Draw();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(text.m_bOverflow);
    // Without clipping every line is drawn.
    text.m_bClipping = false;
    Data().m_Rect.bottom = 105;
    text.SetString(u"a\nb\nc");
    text.Draw();
    EXPECT_EQ(Drawn().size(), 3u);
}

TEST_F(Texts, OverrideShadowAndPlacement) {
    text.SetString(u"own");
    Data().m_ShadowOffsetX = 2;
    Data().m_ShadowOffsetY = -1;
    Data().m_Color = 0xFF00FF00u;
    Data().m_ShadowColor = 0x80000000u;
    const std::u16string label = u"label";
    MNU_CDisplayStack::Push(MNU_CPositionData(5, 7, 0.0f));
    MNU_CDisplayStack::m_pTextOverride = &label;
    text.Draw();
    MNU_CDisplayStack::m_pTextOverride = nullptr;
    MNU_CDisplayStack::Drop();
    ASSERT_EQ(font.lines.size(), 2u);
    EXPECT_EQ(font.lines[0].text, "label");
    EXPECT_EQ(font.lines[0].colour, 0x80000000u);
    EXPECT_EQ(font.lines[0].x, 5 + 2);
    EXPECT_EQ(font.lines[0].y, 480 - 107 - 10 - 1);
    EXPECT_EQ(font.lines[1].colour, 0xFF00FF00u);
    EXPECT_EQ(font.lines[1].x, 5);
}

}  // namespace
