// The edit box: typing within the limit, the cursor keys, commit and
// restore, leaving the box, and the cursor placed by the pointer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "MenuPieces.h"

using namespace menutest;

namespace {

// Every glyph 10 wide (a space 6), size 10.
class TenFont : public FNT_CPixmapFont {
public:
    // Fixed advances make text widths simple sums without a font file. Glyph 0 is the space, and
    // it must be set after the loop, which would otherwise overwrite its 6 with 10.
    TenFont() {
        m_FontSize = 10;
        for (auto& g : m_Glyphs) g.advance = 10;
        m_Glyphs[0].advance = 6;
    }
};

// Members are built in the order they are declared: the log must come before the handler that
// writes to it, and the box before the element that wraps it.
struct EditBoxes : MenuTest {
    Lines log;
    LogFocusHandler handler{log, "F"};
    TenFont font;
    MNU_CArea field;  // its first text shows the box's text
    MNU_CArea cursor;
    MNU_CText* text = new MNU_CText;
    MNU_CEditBox* box = new MNU_CEditBox;
    MNU_CFocusable element{box};
    MNU_CPage page;
    MNU_CFocusable* below = nullptr;

    void SetUp() override {
        MenuTest::SetUp();
        text->m_pFont = &font;
        // Rectangles are given as left, right, top, bottom. This one is 200 wide and 20 high and
        // starts 5 to the right of the field's origin, an offset the click case counts on.
        text->GetTextData()->m_Rect = {5, 205, 0, 20};
        auto* e = new MNU_CElement(text);
        auto* key = new MNU_CTextData;
        key->m_Rect = {5, 205, 0, 20};
        e->AddKeyframe(new MNU_CKeyframe(key));
        field.AddElement(e);
        // The links are pointed at the two areas directly, so no package has to be loaded to
        // resolve them.
        box->m_FieldLink.m_pTarget = &field;
        box->m_CursorLink.m_pTarget = &cursor;
        box->GetData()->SetPosition(100, 50);
        element.SetName("box");
        element.AddHandler(&handler);
        below = AddLogElement(&page, log, "below", {});
        below->AddHandler(&handler);
        // All four directions lead to the same element, so whichever key moves the focus out of
        // the box, it lands in a known place.
        for (MNU_CFocusable*& n : element.m_Neighbors) n = below;
    }
    // The widget is called directly, so keys work without the focus being set first, as
    // CursorKeysAndDeletion relies on. The result tells whether the box consumed the key.
    bool Key(uint32_t code, char16_t c = 0) { return box->OnKeyDown(&element, {code, c}); }
    void Type(const std::u16string& s) {
        for (char16_t c : s) Key(0, c);
    }
    int Count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
};

TEST_F(EditBoxes, TypingStopsAtTheLimit) {
    box->m_Limit = 8;
    element.SetFocus();
    Type(u"abcdefgh");
    // The ninth letter is consumed although the text stays the same. SetText cuts instead: of
    // twelve characters the first eight remain, with the cursor behind them.
    EXPECT_TRUE(Key(0, u'i'));
    EXPECT_EQ(box->GetText(), u"abcdefgh");
    EXPECT_EQ(box->m_iCursor, 8);
    box->SetText(u"0123456789AB");
    EXPECT_EQ(box->GetText(), u"01234567");
    EXPECT_EQ(box->m_iCursor, 8);
    // Control characters are not typed.
    box->m_Limit = 0;
    EXPECT_FALSE(Key(0, u'\t'));
    EXPECT_FALSE(Key(0, 0));
    EXPECT_EQ(box->GetText(), u"01234567");
    EXPECT_FALSE(Key(33)) << "keys it does not know are left to others";
}

// The rows form one run, each starting from the text and cursor the row before left, so they
// cannot be reordered. For example, at cursor 2 in "xabc" key 127 removes the b and stays at 2,
// while key 8 at the end of "xac" removes the c before it. Keys with nothing to do, such as 8 at
// position 0, are still consumed.
TEST_F(EditBoxes, CursorKeysAndDeletion) {
    box->SetText(u"abc");
    struct Case {
        uint32_t key;
        char16_t c;
        const char16_t* text;
        int cursor;
    } cases[] = {
        {36, 0, u"abc", 0},   {8, 0, u"abc", 0},    {37, 0, u"abc", 0},  {0, u'x', u"xabc", 1},
        {39, 0, u"xabc", 2},  {127, 0, u"xac", 2},  {35, 0, u"xac", 3},  {127, 0, u"xac", 3},
        {39, 0, u"xac", 3},   {8, 0, u"xa", 2},     {37, 0, u"xa", 1},   {0, u'y', u"xya", 2},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Key(c.key, c.c)) << c.key;
        EXPECT_EQ(box->GetText(), c.text) << c.key;
        EXPECT_EQ(box->m_iCursor, c.cursor) << c.key;
    }
}

TEST_F(EditBoxes, EscapeRestoresAndReturnCommitsOnceAndMovesDown) {
    box->SetText(u"old");
    element.SetFocus();
    EXPECT_TRUE(box->m_isEditing);
    EXPECT_TRUE(cursor.m_bVisible);
    Type(u"er");
    log.clear();
    // Escape brings back the text as it was when the edit began, puts the cursor at its end and
    // tells the handlers once.
    Key(27);
    EXPECT_EQ(box->GetText(), u"old");
    EXPECT_EQ(box->m_iCursor, 3);
    EXPECT_FALSE(box->m_isEditing);
    EXPECT_EQ(Count("F:box cancelled"), 1);

    // Not editing after Escape: losing the focus commits nothing; the focus
    // coming back starts a new edit.
    log.clear();
    element.KillFocus();
    EXPECT_EQ(Count("F:box activated"), 0);
    element.SetFocus();
    EXPECT_TRUE(box->m_isEditing);
    Type(u"!");
    log.clear();
    // Return commits and then moves the focus down. Losing the focus also commits an open edit, so
    // the edit must be closed by then or the handlers would hear of it twice.
    Key(13);
    EXPECT_EQ(Count("F:box activated"), 1) << "committed once";
    EXPECT_TRUE(below->HasFocus());
    EXPECT_FALSE(element.HasFocus());
    EXPECT_FALSE(cursor.m_bVisible) << "the cursor shows only with the focus";
    EXPECT_EQ(box->GetText(), u"old!");
}

TEST_F(EditBoxes, LeavingTheBoxCommits) {
    element.SetFocus();
    Type(u"ab");
    log.clear();
    // Key 38 moves to the neighbour above, and the commit comes from leaving the box, not from
    // Return.
    Key(38);
    EXPECT_EQ(Count("F:box activated"), 1);
    EXPECT_FALSE(box->m_isEditing);
    EXPECT_EQ(box->m_iCursor, 2);
    // The focus comes back: a new edit from the text as it is now.
    element.SetFocus();
    Type(u"c");
    // The second edit began with "ab" already committed, so Escape takes back only the c.
    Key(27);
    EXPECT_EQ(box->GetText(), u"ab");
}

TEST_F(EditBoxes, ClicksPlaceTheCursor) {
    box->SetText(u"abcd");
    // The text starts at box x 100 + text left 5: character i spans 105 + 10 i.
    struct Case {
        int16_t x;
        int cursor;
    } cases[] = {{500, 4}, {50, 4}, {102, 0}, {109, 0}, {111, 1}, {131, 3}, {126, 2}, {144, 4}};
    // The cursor goes to the nearest gap between letters: 109 is 4 into the first letter and gives
    // 0, 111 is 6 into it and gives 1. Left of the text but inside the box, 102 gives 0, while 50
    // and 500 lie outside the box and give the end. Starting from 1 shows that the click set the
    // value, except in the row that expects 1.
    for (const Case& c : cases) {
        box->m_iCursor = 1;
        EXPECT_FALSE(box->OnPointerDown(&element, {1, c.x, 60})) << c.x;
        EXPECT_EQ(box->m_iCursor, c.cursor) << c.x;
    }
}

TEST_F(EditBoxes, RectangleIsTheFieldsAtTheBox) {
    MNU_SRect r;
    box->GetRect(r);
    // The field's rectangle is moved by the box's position: 100 + 205 = 305 and 50 + 20 = 70. The
    // left edge is the box's own 100, not the text's 105. Without a field only an empty rectangle
    // at the position remains.
    EXPECT_EQ(r, (MNU_SRect{100, 305, 50, 70}));
    box->m_FieldLink.m_pTarget = nullptr;
    box->GetRect(r);
    EXPECT_EQ(r, (MNU_SRect{100, 100, 50, 50}));
}

}  // namespace
