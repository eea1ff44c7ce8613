// 2D text functions over the text module: missing texts, ranges by cursor
// and marks, global strings, the effect table, copies into a text bank and
// the entry and range edits.

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "TextParticleWriter.h"
#include "VisualFixture.h"
#include "fixtures/MeshFiles.h"

namespace vistest {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;

class TextFunctions : public VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        text = reinterpret_cast<TextObject2D*>(
            testsupport::LoadGraphicObjectFile(gobjtools::BuildTextObjectFile(256)));
        owner = Make(kBase | OBJ_C_IdentityFlag_Visual);
        owner->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&text->st_Header);
        bare = Make(kBase | OBJ_C_IdentityFlag_Visual);
    }
    void SetText(const char* s, int32_t entry = 0) {
        Int(entry);
        String(s);
        Call(owner, 8350);
    }
    std::string Entry(int32_t index = 0) const {
        std::string s;
        const TextEntry& e = text->dst_Entry[index];
        for (uint32_t i = 0; i < e.uw_Count; ++i) s += static_cast<char>(text->dst_Char[e.uw_First + i].ul_Word & 0xFF);
        return s;
    }
    uint32_t Color(int32_t i, int32_t entry = 0) const {
        return text->dst_Char[text->dst_Entry[entry].uw_First + i].ul_Color;
    }

    TextObject2D* text = nullptr;
    OBJ_tdst_GameObject* owner = nullptr;
    OBJ_tdst_GameObject* bare = nullptr;
};

TEST_F(TextFunctions, ObjectsWithoutATextGiveTheNoneValues) {
    struct Case {
        uint32_t id;
        int args;
        int32_t expected;
    };
    // CharCountGet -1, FlagsGet 0, LineStartGet -1, CharFlagsGet 0, ColorGet 0, FontGet 0.
    for (const Case& c : {Case{8357, 1, -1}, Case{8368, 1, 0}, Case{8364, 2, -1}, Case{8381, 2, 0}, Case{8385, 2, 0},
                          Case{8388, 3, 0}}) {
        for (int i = 0; i < c.args; ++i) Int(0);
        Call(bare, c.id);
        EXPECT_EQ(AI_gi_StackLevel, 1) << c.id;
        EXPECT_EQ(PopInt(), c.expected) << c.id;
    }
    Int(0);
    Call(bare, 8366);
    const MATH_tdst_Vector p = PopVector();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    // An entry out of range counts -1 as well, on a text that has one.
    SetText("abc");
    for (int32_t entry : {0, 64, -1}) {
        Int(entry);
        Call(owner, 8357);
        EXPECT_EQ(PopInt(), entry == 0 ? 3 : -1) << entry;
    }
}

TEST_F(TextFunctions, RangesStartAtTheCursorAndAtMarks) {
    // TextAtSet at -2 inserts at the shown range's start.
    SetText("abcdef");
    Int(0), Int(2), Int(2);
    Call(owner, 8378);
    Int(0), Int(-2), String("XY");
    Call(owner, 8355);
    EXPECT_EQ(Entry(), "abXYcdef");

    struct Case {
        const char* text;
        int32_t select_start, select_length;
        int32_t start, length;
        const char* red;  // 'r' where a character turned red
    };
    const Case cases[] = {
        {"abcdef", 1, 3, 1, -2, ".rrr.."},   // length -2 runs to the selection's end
        {"abcdef", 0, 6, -10, 1, ".r...."},  // marks are 0 unless set: after the first character
        {"ab\\m1\\cde", 0, 5, -11, 1, "...r."},  // after the first character marked 1
        {"abcdef", 0, 6, 4, 99, "....rr"},   // a length past the end takes the rest
    };
    for (const Case& c : cases) {
        SetText(c.text);
        Int(0), Int(c.select_start), Int(c.select_length);
        Call(owner, 8378);
        Int(0), Int(c.start), Int(c.length), Int(static_cast<int32_t>(kRed));
        Call(owner, 8352);
        std::string got;
        for (int32_t i = 0; i < static_cast<int32_t>(std::strlen(c.red)); ++i) got += Color(i) == kRed ? 'r' : '.';
        EXPECT_EQ(got, c.red) << c.text << " " << c.start << " " << c.length;
        EXPECT_EQ(AI_gi_StackLevel, 0);
    }
    // AlphaSet writes only the top byte.
    SetText("ab");
    Int(0), Int(1), Int(1), Int(0x40);
    Call(owner, 8386);
    EXPECT_EQ(Color(0), kWhite);
    EXPECT_EQ(Color(1), 0x40FFFFFFu);
}

TEST_F(TextFunctions, EntryPlacesFlagsFontsAndLines) {
    SetText("ab\ncd");
    Int(0), Int(1);
    Call(owner, 8364);
    EXPECT_EQ(PopInt(), 2);  // line 1 begins after the line end of 'b'
    Int(0), Int(5);
    Call(owner, 8364);
    EXPECT_EQ(PopInt(), 4);  // no such line: the entry's end

    Int(0), Vector(0.25f, 0.5f, 0.0f);
    Call(owner, 8365);
    Int(0);
    Call(owner, 8366);
    const MATH_tdst_Vector p = PopVector();
    EXPECT_EQ(p.x, 0.25f);
    EXPECT_EQ(p.y, 0.5f);

    // Flags are taken as a signed 16-bit value.
    Int(0), Int(0x18001);
    Call(owner, 8367);
    Int(0);
    Call(owner, 8368);
    EXPECT_EQ(PopInt(), 0x8001);

    // FontSet with selector -1 sets every character's font; FontGet reads it
    // back and CharFlagsGet gives the code with the font above it.
    Int(0), Int(0), Int(-1), Int(3), Int(-1);
    Call(owner, 8382);
    Int(0), Int(1), Int(77);
    Call(owner, 8388);
    EXPECT_EQ(PopInt(), 3);
    Int(0), Int(0);
    Call(owner, 8381);
    EXPECT_EQ(PopInt(), 'a' | 3 << 8);
    // CharFlagsSet writes the low 16 bits of the code word.
    Int(0), Int(0), Int(0x7005A);
    Call(owner, 8351);
    EXPECT_EQ(Entry(), "Zb" "cd");
}

TEST_F(TextFunctions, GlobalStringsKeepThirtyOneCharactersAndEightSlots) {
    const std::string forty(40, 'g');
    Int(0), String(forty.c_str());
    Call(nullptr, 8394);
    EXPECT_EQ(std::string(TXO_GetGlobalString(0)), forty.substr(0, 31));
    struct Case {
        int32_t slot;
        bool changes_slot_0;
    };
    for (const Case& c : {Case{8, false}, Case{0x108, false}, Case{0x100, true}}) {
        Int(0), String("x");
        Call(nullptr, 8394);  // back to "x" in slot 0
        Int(c.slot), String("new");
        Call(nullptr, 8394);
        EXPECT_EQ(std::string(TXO_GetGlobalString(0)), c.changes_slot_0 ? "new" : "x") << c.slot;
    }
    Int(0), Int(1), Int(0x141);  // the character's low 8 bits
    Call(owner, 8395);
    EXPECT_EQ(TXO_GetGlobalString(0)[1], 'A');
    // The target pair is left alone by the functions that use no object.
    EXPECT_EQ(AI_gpst_TargetGameObject, owner);
}

TEST_F(TextFunctions, TheThirtyThirdEffectIsRefused) {
    SetText("abc");
    int32_t last = -1;
    for (uint32_t i = 0; i < TXO_C_MaxEffects; ++i) {
        Int(1), Int(0), Int(0), Int(3);
        Call(owner, 8390);
        const int32_t id = PopInt();
        EXPECT_GT(id, last);
        last = id;
    }
    Int(1), Int(0), Int(0), Int(3);
    Call(owner, 8390);
    EXPECT_EQ(PopInt(), -1);
    Int(1), Int(0), Int(0), Int(3);
    Call(bare, 8390);
    EXPECT_EQ(PopInt(), -1);
    // A negative id removes them all.
    Int(-1);
    Call(owner, 8391);
    EXPECT_EQ(text->uc_NbEffects, 0);
}

class TextBankCopy : public TextFunctions {
protected:
    static constexpr uint32_t kKey = 0x06000200;
    void SetUp() override {
        TextFunctions::SetUp();
        // Two entries: "Yes" (4 bytes with its end) and "No".
        const char data[] = "Yes\0No";
        bank = OBJ_New<TEXT_tdst_Bank>();
        bank->ul_Key = kKey;
        bank->ul_NbEntries = 2;
        bank->pul_Offsets = static_cast<uint32_t*>(OBJ_p_Alloc(12));
        const uint32_t offsets[] = {2, 0, 4};
        std::memcpy(bank->pul_Offsets, offsets, 12);
        bank->puc_Text = static_cast<uint8_t*>(OBJ_p_Alloc(4 + sizeof data));
        const uint32_t length = sizeof data;
        std::memcpy(bank->puc_Text, &length, 4);
        std::memcpy(bank->puc_Text + 4, data, sizeof data);
        LOA_AddAddress(kKey, plat::ToEngineAddress(bank));
    }
    void TearDown() override {
        LOA_DeleteAddress(plat::ToEngineAddress(bank));
        OBJ_Free(bank->pul_Offsets);
        OBJ_Free(bank->puc_Text);
        OBJ_Free(bank);
        TextFunctions::TearDown();
    }
    void CharsGet(uint32_t key, uint32_t index, int32_t start, int32_t length) {
        Int(0), Int(start), Int(length);
        const AI_TextRef r{key, index};
        AI_PushValue(&r, AI_C_TypeIndex_Text);
        Call(owner, 8383);
    }
    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(bank->puc_Text + 4), 7); }
    TEXT_tdst_Bank* bank = nullptr;
};

TEST_F(TextBankCopy, CopiesStopAtTheEntrysEnd) {
    SetText("abcdefgh");
    struct Case {
        uint32_t key, index;
        int32_t start, length;
        std::string bytes;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 0, 0, 8, std::string("Yes\0No\0", 7)},  // key -1: nothing
        {0x06000999, 0, 0, 8, std::string("Yes\0No\0", 7)},   // not loaded: nothing
        {kKey, 0, 1, 2, std::string("bcs\0No\0", 7)},         // inside the entry
        {kKey, 0, 0, 8, std::string("abcdNo\0", 7)},          // the next entry stays
        {kKey, 1, 0, 8, std::string("Yes\0abc", 7)},          // the last ends with the bank
        {kKey, 2, 0, 8, std::string("Yes\0No\0", 7)},         // no such entry
    };
    for (const Case& c : cases) {
        std::memcpy(bank->puc_Text + 4, "Yes\0No", 7);
        CharsGet(c.key, c.index, c.start, c.length);
        EXPECT_EQ(Bytes(), c.bytes) << c.key << " " << c.index << " " << c.start;
        EXPECT_EQ(AI_gi_StackLevel, 0);
    }
}

// Alignment, scales, wrapping, moves, word selection, masked colours and
// offsets, each through its script function.
TEST_F(TextFunctions, EntrySettersAndRangeEditsShapeTheText) {
    SetText("abcdef");
    const TextEntry& e = text->dst_Entry[0];
    const TextChar* c = text->dst_Char + e.uw_First;
    // Align: horizontal into bits 0-1, vertical (0, 1, 2) into bits 2-3.
    Int(0), Int(1), Int(2);
    Call(owner, 8369);
    EXPECT_EQ(e.uw_Flags & 0xF, 0x9);
    Int(0), Int(2), Int(0);
    Call(owner, 8369);
    EXPECT_EQ(e.uw_Flags & 0xF, 0x2);
    // Scale: the four bytes, lowest first; ScaleXY: the four values' low bytes.
    Int(0), Int(0x04030201);
    Call(owner, 8371);
    EXPECT_EQ(std::vector<int>(e.auc_Scale, e.auc_Scale + 4), (std::vector<int>{1, 2, 3, 4}));
    Int(0), Int(5), Int(6), Int(7), Int(0x108);
    Call(owner, 8372);
    EXPECT_EQ(std::vector<int>(e.auc_Scale, e.auc_Scale + 4), (std::vector<int>{5, 6, 7, 8}));
    // Wrap at 0.15 of 640 pixels: three 32-pixel characters a line.
    Int(0), Float(0.15f);
    Call(owner, 8370);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c[i].w_X, 32 * (i % 3)) << i;
        EXPECT_EQ(c[i].w_Y, i < 3 ? 0 : 24) << i;
    }
    Int(0), Float(0.0f);
    Call(owner, 8370);
    EXPECT_EQ(c[5].w_X, 160);
    EXPECT_EQ(c[5].w_Y, 0);
    // Move: the character at 0 goes to 3, the others close up; laid out again.
    Int(0), Int(0), Int(3);
    Call(owner, 8376);
    EXPECT_EQ(Entry(), "bcdaef");
    EXPECT_EQ(c[3].w_X, 96);
    Int(0), Int(5), Int(1);
    Call(owner, 8376);
    EXPECT_EQ(Entry(), "bfcdae");
    Int(0), Int(1), Int(6);  // beyond the entry: nothing
    Call(owner, 8376);
    EXPECT_EQ(Entry(), "bfcdae");
    EXPECT_EQ(AI_gi_StackLevel, 0);

    // Word selection: after the first space, two words up to the second
    // space after it; fewer spaces than asked change nothing.
    SetText("one two three four");
    struct Case {
        int32_t words, count;
        int16_t start, length;
    };
    for (const Case& k : {Case{1, 2, 4, 9}, Case{0, 1, 0, 3}, Case{3, 1, 14, 4}, Case{2, 0, 8, 0}, Case{4, 1, 8, 0}}) {
        Int(0), Int(k.words), Int(k.count);
        Call(owner, 8377);
        EXPECT_EQ(AI_gi_StackLevel, 0);
        EXPECT_EQ(e.w_ShownStart, k.start) << k.words << " " << k.count;
        EXPECT_EQ(e.w_ShownCount, k.length) << k.words << " " << k.count;
    }
    EXPECT_EQ(TXO_GetCharsOffset(owner, 0, 9, 1), -1);
    EXPECT_EQ(TXO_GetCharsOffset(owner, 0, 2, 1), 8);

    // Masked colour: red, green and blue; each character keeps its alpha.
    SetText("ab");
    Int(0), Int(0), Int(1), Int(0x40);
    Call(owner, 8386);
    Int(0), Int(0), Int(2), Int(0x00123456);
    Call(owner, 8384);
    EXPECT_EQ(Color(0), 0x40123456u);
    EXPECT_EQ(Color(1), 0xFF123456u);
    // Offsets move the range from where the layout put it.
    Int(0), Int(1), Int(1), Int(5), Int(-3);
    Call(owner, 8389);
    EXPECT_EQ(c[0].w_X, 0);
    EXPECT_EQ(c[1].w_X, 37);
    EXPECT_EQ(c[1].w_Y, -3);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

}  // namespace
}  // namespace vistest
