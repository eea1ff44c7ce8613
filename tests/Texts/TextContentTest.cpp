/*
 * Checks how the text module turns escaped strings into character records, and how its range,
 * line, page, size and mesh functions then read or change those records. Tests load a text object
 * with a given capacity, give it an owner, write entries through the owner and inspect the stored
 * characters. The entries of one text share a packed buffer, so a change to one can move or cut
 * those after it. Expected pixel values follow from a 640 x 480 screen and a default character of
 * 32 x 24.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "PCShell/PClocalsettings.h"
#include "TextFixture.h"
#include "fixtures/RecordingDriver.h"

namespace texttest {
namespace {

using TextContent = TextTest;

// In the expected strings a bar follows the character that ends a line. A line feed is no
// character of its own but marks the one before it; where there is none, or that one is already
// marked, a blank is added to carry the mark.
TEST_F(TextContent, EscapesAndLineBreaks) {
    TXO_SetGlobalString(1, "gs");
    TXO_SetGlobalString(0, "");
    struct Case {
        const char* text;
        const char* codes;
    };
    const Case cases[] = {
        {"AB\nC", "AB|C"},
        {"\nA", " |A"},
        {"A\n\nB", "A| |B"},
        {"A\n\n\nB", "A| |B"},  // further line feeds add nothing while one is pending
        {"A\n", "A|"},          // a pending blank is lost at the end
        {"\\nA", " |A"},
        {"A\\n\\nB", "A| |B"},
        {"A\rB", "AB"},
        {"a\\qb", "aqb"},
        {"\\a65\\B", "AB"},
        {"\\d9XY", "XY"},
        {"\\d1XY", "gsY"},
        {"\\d0XY", "Y"},  // an empty string still swallows a byte
        {"\\u\x03" "ABC", "\xF7" "C"},
        {"\\u\x01" "ABC", "\xF7" "BC"},
        // Texts that end inside an escape.
        {"A\\", "A"},
        {"A\\c12", "A"},
        {"A\\d", "A"},
        {"A\\d1", "Ags"},
        {"A\\p5", "A"},
        {"A\\p5\\", "A"},
        {"A\\u", "A"},
        {"A\\u\x03", "A\xF7"},
    };
    TextObject2D* t = Load(64);
    OBJ_tdst_GameObject* o = Owner(t);
    for (const Case& c : cases) {
        TXO_SetEntryText(o, 0, c.text);
        EXPECT_EQ(Text(t, 0), c.codes) << c.text;
        // The counting function parses the same escapes without storing anything, so it must agree
        // with the stored count for each case, cut-off escapes included.
        EXPECT_EQ(TXO_CountTextChars(c.text), t->dst_Entry[0].uw_Count) << c.text;
        // Setting a text also resets the shown range to the full entry.
        EXPECT_EQ(t->dst_Entry[0].w_ShownCount, t->dst_Entry[0].uw_Count);
    }
}

TEST_F(TextContent, EscapesSetColourSizePositionMarkFontAndFlags) {
    TextObject2D* t = Load(64);
    OBJ_tdst_GameObject* o = Owner(t);
    TXO_SetEntryText(o, 0, "\\c00FF00FF\\A");
    // The colour is read as eight hex digits.
    EXPECT_EQ(Char(t, 0, 0).ul_Color, 0x00FF00FFu);
    TXO_SetEntryText(o, 0, "\\w0.1\\A");
    // Width is a fraction of 640, so 0.1 gives 64; the height is left at its default of 24.
    EXPECT_EQ(Char(t, 0, 0).w_W, 64);
    EXPECT_EQ(Char(t, 0, 0).w_H, 24);
    TXO_SetEntryText(o, 0, "\\x0.5\\AB");
    EXPECT_EQ(Char(t, 0, 0).w_X, 320);
    // The next character follows at 320 + 32, as the pen moves on from the place that was set.
    EXPECT_EQ(Char(t, 0, 1).w_X, 352);
    // A place too far for any integer (the digits overflow to infinity) is the farthest one.
    TXO_SetEntryText(o, 0, ("\\x" + std::string(40, '9') + "\\A").c_str());
    EXPECT_EQ(Char(t, 0, 0).w_X, INT16_MAX);
    TXO_SetEntryText(o, 0, "\\m3\\AB\\P2\\C\\-D");
    // Bits 16 to 19 of the word hold the mark, bits 8 to 15 the font and the top byte the flags. A
    // mark applies to the next character alone: A gets 3 and B is back at 0.
    EXPECT_EQ((Char(t, 0, 0).ul_Word >> 16) & 0xF, 3u);
    EXPECT_EQ((Char(t, 0, 1).ul_Word >> 16) & 0xF, 0u);
    EXPECT_EQ((Char(t, 0, 2).ul_Word >> 8) & 0xFF, 2u);
    // A font number longer than any integer keeps the largest one.
    TXO_SetEntryText(o, 0, ("\\P" + std::string(30, '9') + "\\A").c_str());
    EXPECT_EQ((Char(t, 0, 0).ul_Word >> 8) & 0xFF, 0xFFu);
    EXPECT_EQ(Char(t, 0, 3).ul_Word >> 24, TXO_C_Flag_Hanging);
    // The hanging character hangs left of the margin; the pen does not move.
    TXO_SetEntryText(o, 0, "A\\-BC");
    EXPECT_EQ(Char(t, 0, 1).w_X, -36);
    EXPECT_EQ(Char(t, 0, 2).w_X, 32);
    // Lines: the second starts at the margin below the tallest of the first.
    TXO_SetEntryText(o, 0, "A\\h0.1\\B\nC");
    EXPECT_EQ(Char(t, 0, 2).w_X, 0);
    // B is 0.1 x 480 = 48 high and A only 24, so the taller one decides where the second line
    // starts.
    EXPECT_EQ(Char(t, 0, 2).w_Y, 48);
}

TEST_F(TextContent, PadButtonNameReplacesTheEscape) {
    TextObject2D* t = Load(64);
    OBJ_tdst_GameObject* o = Owner(t);
    // The letter after the escape picks the button and is consumed with it. The expected name is
    // asked from the key settings, so the test does not depend on how the key is called.
    TXO_SetEntryText(o, 0, "Load Map - \\p5\\B : more");
    const std::string name = PC_GetActionKeyText('B');
    EXPECT_EQ(Text(t, 0), "Load Map - " + name + " : more");
    TXO_SetEntryText(o, 0, "\\p5\\x!");
    EXPECT_EQ(Text(t, 0), " !");  // not a button letter: one space
}

TEST_F(TextContent, RangeResolution) {
    TextObject2D* t = Load(64);
    OBJ_tdst_GameObject* o = Owner(t);
    TXO_SetEntryText(o, 0, "AB\\m2\\CDEF");
    TXO_SetSelection(o, 0, 1, 2);
    struct Start {
        int32_t in, out;
    };
    // The indices are A0 B1 C2 D3 E4 F5, with mark 2 on C and 1 as the shown start. -1 is the end
    // and -2 the shown start; -10 - n is the place after the first character with mark n, so -12
    // gives 3, and -13 finds none and gives the end. Marks have four bits, so -26 (16) acts as
    // mark 0. Larger starts are cut to the count.
    for (const Start& s : {Start{0, 0}, {5, 5}, {6, 6}, {-1, 6}, {-2, 1}, {-12, 3}, {-13, 6}, {-10, 1}, {-26, 1},
                           {100, 6}}) {
        EXPECT_EQ(TXO_ResolveRangeStart(t, 0, s.in), s.out) << s.in;
    }
    struct Length {
        int32_t start, in, out;
    };
    // 0 and -1 reach to the end, -2 is the shown count, and a length that is too long is cut to
    // what is left. -10 - n stops before the next character with mark n: from 1, -12 gives 1
    // because C is at 2; from 3 there is no such mark, so the remaining 3 are taken.
    for (const Length& l : {Length{1, 2, 2}, {1, 5, 5}, {1, 6, 5}, {1, -2, 2}, {1, -12, 1}, {3, -12, 3}, {1, 0, 5},
                            {1, -1, 5}, {4, -2, 2}}) {
        EXPECT_EQ(TXO_ResolveRangeLength(t, 0, l.start, l.in), l.out) << l.start << " " << l.in;
    }
}

TEST_F(TextContent, InsertingKeepsEntriesPackedAndCutsAtTheCapacity) {
    // The capacity of 10 is shared by all entries. The first three texts use 2 + 3 + 2 = 7, so
    // inserting three more fills it exactly.
    TextObject2D* t = Load(10);
    OBJ_tdst_GameObject* o = Owner(t);
    TXO_SetEntryText(o, 0, "AB");
    TXO_SetEntryText(o, 1, "CDE");
    TXO_SetEntryText(o, 2, "FG");
    TXO_SetCharsColor(t, 0, 1, 1, 0xFF00FF00u);
    TXO_SetEntryTextAt(o, 0, 1, "xyz");
    EXPECT_EQ(Text(t, 0), "AxyzB");
    EXPECT_EQ(Char(t, 0, 1).ul_Color, 0xFF00FF00u);  // the colour at the insertion point
    EXPECT_EQ(Text(t, 1), "CDE");
    EXPECT_EQ(Text(t, 2), "FG");
    // Five characters in entry 0 and three in entry 1 come before it, so its start moved from 5 to
    // 8.
    EXPECT_EQ(t->dst_Entry[2].uw_First, 8);
    // Over the capacity: entry 2 empties before entry 1 is cut.
    TXO_SetEntryTextAt(o, 0, -1, "pq");
    EXPECT_EQ(Text(t, 0), "AxyzBpq");
    EXPECT_EQ(Char(t, 0, 6).ul_Color, 0xFF00FF00u);  // at the end: the colour before it
    EXPECT_EQ(Text(t, 1), "CDE");
    EXPECT_EQ(t->dst_Entry[2].uw_Count, 0);
    // An entry pushed out starts at the capacity itself, one past the last character, with a count
    // of zero.
    EXPECT_EQ(t->dst_Entry[2].uw_First, 10);
    TXO_SetEntryTextAt(o, 0, -1, "rs");
    EXPECT_EQ(Text(t, 0), "AxyzBpqrs");
    // Nine characters of entry 0 leave room for one, so CDE loses its last two.
    EXPECT_EQ(Text(t, 1), "C");
    // Ten characters inserted at the front fill the buffer, which drops the old text of the same
    // entry as well.
    TXO_SetEntryTextAt(o, 0, 0, "0123456789");
    EXPECT_EQ(Text(t, 0), "0123456789");
    EXPECT_EQ(t->dst_Entry[1].uw_Count, 0);
    // Deleting packs the rest down again.
    TXO_SetEntryText(o, 0, "AB");
    TXO_SetEntryText(o, 1, "CDE");
    TXO_DeleteChars(o, 1, 1, 1);
    EXPECT_EQ(Text(t, 1), "CE");
    TXO_DeleteChars(o, 0, 0, -1);
    EXPECT_EQ(Text(t, 0), "");
    EXPECT_EQ(Text(t, 1), "CE");
    EXPECT_EQ(t->dst_Entry[1].uw_First, 0);
    // Zero-filled, so the two copied characters compare as a string whether or not the call writes
    // a terminator.
    char buffer[4] = {};
    EXPECT_EQ(TXO_GetChars(o, 1, 0, -1, buffer), 2);
    EXPECT_STREQ(buffer, "CE");
}

TEST_F(TextContent, NumbersNeverBuildAFormatFromTheirDecimals) {
    TextObject2D* t = Load(32);
    OBJ_tdst_GameObject* o = Owner(t);
    struct Case {
        int32_t decimals;
        const char* text;
    };
    // Decimals are held to 0..9: -1 acts as 0 and 40 as 9. 2.25 is exact in binary, so nine digits
    // show no rounding noise.
    for (const Case& c : {Case{0, "2"}, {3, "2.250"}, {9, "2.250000000"}, {-1, "2"}, {40, "2.250000000"}}) {
        TXO_SetEntryNumber(o, 0, 2.25f, c.decimals);
        EXPECT_EQ(Text(t, 0), c.text) << c.decimals;
    }
    TXO_SetEntryText(o, 0, "[]");
    // Inserted at index 1, between the brackets; the next number goes to the same index and so
    // lands before this one.
    TXO_SetEntryIntAt(o, 0, 1, -42);
    EXPECT_EQ(Text(t, 0), "[-42]");
    TXO_SetEntryNumberAt(o, 0, 1, 1.5f, 1);
    EXPECT_EQ(Text(t, 0), "[1.5-42]");
}

TEST_F(TextContent, TextOnAMeshWritesGlyphCoordinates) {
    GraphicObject* font = FontMaterial();
    FontDescriptor* f = Font();
    ASSERT_NE(f, nullptr);
    // A glyph is stored as left u, right u, then the two v values, in a table that starts at
    // character 32. This order shows in the expected corners below, where A has u 0.1 or 0.2 and v
    // 0.3 or 0.4.
    const float a[4] = {0.1f, 0.2f, 0.3f, 0.4f}, b[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    std::memcpy(f->af_Glyph['A' - 32], a, sizeof a);
    std::memcpy(f->af_Glyph['B' - 32], b, sizeof b);
    MeshRecord* m = MESH_Create(4, 12, 1, 0);
    m->dst_Element[0].l_NbTriangles = 4;
    MESH_InitElements(&m->dst_Element[0]);
    for (uint16_t i = 0; i < 4; ++i) {
        // Each corner gets a UV index of its own, 3 x i + k from 0 to 11, so no write can hide
        // another.
        for (uint16_t k = 0; k < 3; ++k) m->dst_Element[0].dst_Triangle[i].auw_UV[k] = static_cast<uint16_t>(3 * i + k);
    }
    // The value 9 occurs in no glyph, so a coordinate that was not written would stand out.
    for (int32_t i = 0; i < 12; ++i) m->dst_UV[i][0] = m->dst_UV[i][1] = 9.0f;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    objects_.push_back(o);
    // The object holds references of its own to the mesh and the material.
    o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&m->st_Header);
    o->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(font);
    TXO_DrawTextOnObjectAll(o, "AB");
    const float want[12][2] = {{0.1f, 0.4f}, {0.1f, 0.3f}, {0.2f, 0.4f}, {0.2f, 0.4f}, {0.1f, 0.3f}, {0.2f, 0.3f},
                               {0.5f, 0.8f}, {0.5f, 0.7f}, {0.6f, 0.8f}, {0.6f, 0.8f}, {0.5f, 0.7f}, {0.6f, 0.7f}};
    // Two triangles carry one character, so A fills UVs 0 to 5 and B fills 6 to 11. Exact
    // comparison works because the values are copied, not computed.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(m->dst_UV[i][0], want[i][0]) << i;
        EXPECT_EQ(m->dst_UV[i][1], want[i][1]) << i;
    }
    // At most one character: the later triangles get (0, 0).
    TXO_DrawTextOnObject(o, "AB", 1);
    EXPECT_EQ(m->dst_UV[0][0], 0.1f);
    EXPECT_EQ(m->dst_UV[6][0], 0.0f);
    EXPECT_EQ(m->dst_UV[11][1], 0.0f);
}

using TextRanges = TextTest;

TEST_F(TextRanges, ShownRangeMarksAndFonts) {
    TextObject2D* t = Load(64);
    OBJ_tdst_GameObject* o = Owner(t);
    TXO_SetEntryText(o, 0, "ABCDE");
    TXO_SetSelection(o, 0, 1, 2);
    // As start and length, -2 means the shown range, here characters 1 and 2.
    TXO_SetCharsColor(t, 0, -2, -2, 0xFF0000FFu);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(TXO_ReadCharColor(t, 0, i), i == 1 || i == 2 ? 0xFF0000FFu : 0xFFFFFFFFu) << i;
    }
    // From the character after the first mark-0 one.
    TXO_SetCharsAlpha(t, 0, -10, 1, 0x12);
    EXPECT_EQ(TXO_ReadCharColor(t, 0, 1), 0x120000FFu);
    TXO_SetCharsColorBits(t, 0, 0, 1, 0x00ABCDEFu, 0x0000FF00u);
    // Only the bits of the mask are replaced: CD comes from the new colour and the rest of the
    // white stays.
    EXPECT_EQ(TXO_ReadCharColor(t, 0, 0), 0xFFFFCDFFu);

    TXO_SetEntryText(o, 1, "\\P3\\AB\\P1\\C");
    // The last argument picks characters by their present font. 3 takes those in font 3, and 259
    // (256 + 3) takes those in another font; with 512, character 2 keeps its font.
    TXO_SetCharsFont(t, 1, 0, -1, 5, 3);
    EXPECT_EQ(TXO_GetCharCode(t, 1, 0) >> 8, 5u);
    EXPECT_EQ(TXO_GetCharCode(t, 1, 2) >> 8, 1u);
    TXO_SetEntryText(o, 1, "\\P3\\AB\\P1\\C");
    TXO_SetCharsFont(t, 1, 0, -1, 5, 259);
    EXPECT_EQ(TXO_GetCharCode(t, 1, 0) >> 8, 3u);
    EXPECT_EQ(TXO_GetCharCode(t, 1, 2) >> 8, 5u);
    TXO_SetCharsFont(t, 1, 0, -1, 7, 512);
    EXPECT_EQ(TXO_GetCharCode(t, 1, 2) >> 8, 5u);
    TXO_SetCharCode(t, 1, 2, 'z');
    // The whole code is compared, so this also shows that the font bits, 5 before, were cleared.
    EXPECT_EQ(TXO_GetCharCode(t, 1, 2), static_cast<uint32_t>('z'));
    EXPECT_EQ(TXO_GetCharCode(t, 1, 3), 0u);  // outside the entry
    TXO_UpperCaseRange(o, 1, 0, -1);
    EXPECT_EQ(TXO_GetCharCode(t, 1, 2), static_cast<uint32_t>('Z'));
    TXO_SetCharsFlagByte(o, 1, 1, 1, 0x21);
    EXPECT_EQ(TXO_GetCharFlagByte(o, 1, 1), 0x21);
    EXPECT_EQ(TXO_GetCharFlagByte(o, 1, 0), 0);
}

TEST_F(TextRanges, LinesAndPages) {
    TextObject2D* t = Load(64);
    OBJ_tdst_GameObject* o = Owner(t);
    TXO_SetEntryText(o, 5, "AB\nCD\nE");
    // Both counting functions give one more than the matches: two line ends give 3 lines, and
    // below, five characters with mark 0 give 6.
    EXPECT_EQ(TXO_CountFlaggedChars(o, 5, 0, -1), 3);
    EXPECT_EQ(TXO_GetLineLength(t, 5, 0), 2);
    EXPECT_EQ(TXO_GetLineLength(t, 5, 2), 1);
    // Past the last line the length is 0.
    EXPECT_EQ(TXO_GetLineLength(t, 5, 3), 0);
    EXPECT_EQ(TXO_GetLineLength(t, 5, -1), 2);
    EXPECT_EQ(TXO_CountChars(o, 5, 0, -1, 0), 6);
    TXO_SetEntryText(o, 0, "AB\nCD");
    TXO_ShowLines(o, 0, 1, 1);
    EXPECT_EQ(t->dst_Entry[0].w_ShownStart, 2);
    EXPECT_EQ(t->dst_Entry[0].w_ShownCount, 2);
    TXO_ShowLines(o, 0, 2, 1);  // no character after a second line end: nothing
    EXPECT_EQ(t->dst_Entry[0].w_ShownStart, 2);
    TXO_ShowLines(o, 0, 0, 1);
    EXPECT_EQ(t->dst_Entry[0].w_ShownStart, 0);
    EXPECT_EQ(t->dst_Entry[0].w_ShownCount, 2);

    TXO_SetEntryText(o, 1, "ABC\\m15\\DEFG\\m15\\HIJ");
    // Mark 15 sits on the first character of a new page, D and H here, so two marks make three
    // pages.
    EXPECT_EQ(TXO_CountChars(o, 1, 0, -1, 15), 3);
    TXO_ShowPages(o, 1, 1, 1);
    EXPECT_EQ(t->dst_Entry[1].w_ShownStart, 3);
    EXPECT_EQ(t->dst_Entry[1].w_ShownCount, 4);
    TXO_ShowPages(o, 1, 3, 1);  // no third page: unchanged
    EXPECT_EQ(t->dst_Entry[1].w_ShownStart, 3);
    TXO_SetEntryText(o, 2, "AB\\m15\\C");
    TXO_SetSelection(o, 2, 0, 1);
    TXO_ShowPages(o, 2, 1, 1);  // the last character: only the start moves
    EXPECT_EQ(t->dst_Entry[2].w_ShownStart, 2);
    EXPECT_EQ(t->dst_Entry[2].w_ShownCount, 1);
}

TEST_F(TextRanges, BoundsAndExtents) {
    TextObject2D* t = Load(64);
    OBJ_tdst_GameObject* o = Owner(t);
    TXO_SetEntryText(o, 0, "AB\nC");
    int32_t mn[2], mx[2];
    TXO_GetRangeBounds(t, 0, 0, -1, mn, mx);
    EXPECT_EQ(mn[0], 0);
    EXPECT_EQ(mn[1], 0);
    EXPECT_EQ(mx[0], 64);
    EXPECT_EQ(mx[1], 48);
    // Start 4 lies beyond the three characters, so the range is empty and all four bounds become
    // zero.
    TXO_GetRangeBounds(t, 0, 4, 1, mn, mx);  // empty
    EXPECT_EQ(mn[0] | mn[1] | mx[0] | mx[1], 0);
    MATH_tdst_Vector v;
    TXO_GetRangeMax(o, 0, 0, -1, &v);
    // The same bounds as screen fractions: 64 / 640 and 48 / 480.
    EXPECT_FLOAT_EQ(v.x, 0.1f);
    EXPECT_FLOAT_EQ(v.y, 0.1f);
    TXO_GetRangeSize(o, 0, 2, 1, &v);
    EXPECT_FLOAT_EQ(v.x, 0.05f);
    TXO_GetLineExtent(t, 0, 0, -1, mn, mx, 0);
    EXPECT_EQ(mn[0], 0);
    EXPECT_EQ(mx[0], 64);
    TXO_SetCharsPosition(o, 0, 2, 1, 0.5f, 0.5f);
    EXPECT_EQ(Char(t, 0, 2).w_X, 320);
    EXPECT_EQ(Char(t, 0, 2).w_Y, 240);
}

TEST_F(TextRanges, SizeRules) {
    GraphicObject* font = FontMaterial();
    TextObject2D* t = Load(64);
    OBJ_tdst_GameObject* o = Owner(t, font);
    TXO_SetEntryText(o, 0, "AB");
    TXO_SetCharsSize(o, 0, 0, 1, 0.1f, 0.2f);
    EXPECT_EQ(Char(t, 0, 0).w_W, 64);
    EXPECT_EQ(Char(t, 0, 0).w_H, 96);
    EXPECT_EQ(Char(t, 0, 1).w_X, 64);  // laid out again
    // Keep the glyph's shape: height from its aspect (v 0.5, u 0.25).
    TXO_SetCharsSize(o, 0, 0, 1, 0.1f, 0.0f);
    // A glyph twice as high as wide turns the width 0.1 into a height of 0.2, and 0.2 x 480 is 96.
    EXPECT_EQ(Char(t, 0, 0).w_W, 64);
    EXPECT_EQ(Char(t, 0, 0).w_H, 96);
    // Glyph-relative against the first view's viewport (twice 640 x 480).
    testsupport::TestDisplay display;
    display->st_Camera.f_Width = 1280.0f;
    display->st_Camera.f_Height = 960.0f;
    WOR_tdst_View view{};
    view.pst_Display = display.get();
    WOR_tdst_World world{};
    world.pst_View = &view;
    // The world and view built here are locals, so the global must be put back before they go out
    // of scope.
    WOR_tdst_World* saved = WOR_gpst_CurrentWorld;
    WOR_gpst_CurrentWorld = &world;
    TXO_SetCharsSize(o, 0, 0, 1, -2.0f, 0.0f);
    EXPECT_EQ(Char(t, 0, 0).w_W, 64);  // 2 x 64 x 0.25 x 2
    EXPECT_EQ(Char(t, 0, 0).w_H, 64);  // 2 x 32 x 0.5 x 2
    WOR_gpst_CurrentWorld = nullptr;
    TXO_SetCharsSize(o, 0, 0, 1, -1.0f, 0.0f);  // no first view: kept
    EXPECT_EQ(Char(t, 0, 0).w_W, 64);
    WOR_gpst_CurrentWorld = saved;
    // Without a descriptor a negative width gives negative sizes.
    OBJ_tdst_GameObject* plain = Owner(t);
    TXO_SetCharsSize(plain, 0, 1, 1, -0.1f, 0.0f);
    EXPECT_EQ(Char(t, 0, 1).w_W, -64);
    // The height copies the width in pixels, -0.1 x 640; scaled by the screen height it would be
    // -48.
    EXPECT_EQ(Char(t, 0, 1).w_H, -64);
}

}  // namespace
}  // namespace texttest
