/*
 * These tests load text objects from built files, change them through the TXO calls, and read the
 * results back from the records or the matching getters. Most calls reach a text either directly
 * or through an owner object whose visual shows it. A freshly loaded text has a reference count of
 * 0, so a test either gives it to Owner, whose object TearDown removes, or counts and releases
 * references itself. The global strings, the key table and the current effect belong to the module
 * and not to a text, so tests that depend on their starting state reset them first.
 */
#include <cstring>

#include "TextFixture.h"

namespace texttest {
namespace {

using TextObjects = TextTest;

TEST_F(TextObjects, LoadGivesEmptyEntriesAndCapacityZeroIsInert) {
    TextObject2D* t = Load(16);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ul_NbChars, 16u);
    EXPECT_NE(t->dst_Char, nullptr);
    EXPECT_EQ(t->uc_NbEntries, 64);
    EXPECT_EQ(t->uc_MaxEffects, 32);
    EXPECT_EQ(t->w_FontCache, -1);
    EXPECT_EQ(t->uw_ScreenWidth, 640);
    EXPECT_EQ(t->uw_ScreenHeight, 480);
    EXPECT_EQ(t->dst_Entry[63].uw_Count, 0);

    TextObject2D* empty = Load(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->dst_Char, nullptr);
    EXPECT_EQ(TXO_GetEntry(empty, 0), nullptr);
    EXPECT_EQ(TXO_GetEntryPositionPtr(empty, 0), nullptr);
    OBJ_tdst_GameObject* o = Owner(empty);
    // The entry array exists even at capacity 0, so each call has an entry it could damage. The
    // checks below show that the count and flags stay 0.
    TXO_SetEntryText(o, 0, "ABC");
    TXO_SetEntryTextAt(o, 0, 0, "ABC");
    TXO_DeleteChars(o, 0, 0, 1);
    TXO_SetEntryFlags(empty, 0, 0x400);
    EXPECT_EQ(TXO_GetEntryFlags(empty, 0), 0u);
    EXPECT_EQ(empty->dst_Entry[0].uw_Count, 0);
    EXPECT_EQ(empty->dst_Entry[0].uw_Flags, 0);
    // Owner takes a reference, and TearDown removes the object that holds it.
    Owner(t);
}

TEST_F(TextObjects, ShortFileGivesNull) {
    gobjtools::Bytes file = gobjtools::BuildTextObjectFile(8);
    // One missing byte is enough for the whole load to fail, so there is no object to release.
    file.resize(file.size() - 1);
    EXPECT_EQ(testsupport::LoadGraphicObjectFile(file), nullptr);
}

TEST_F(TextObjects, CapacityAboveTheEntryOffsetsIsCut) {
    TextObject2D* t = Load(70000);
    ASSERT_NE(t, nullptr);
    // Too large a capacity does not fail the load; the count is lowered to the limit.
    EXPECT_EQ(t->ul_NbChars, TXO_C_MaxChars);
    Owner(t);
}

TEST_F(TextObjects, GlobalStrings) {
    const char* forty = "0123456789012345678901234567890123456789";
    TXO_SetGlobalString(3, forty);
    // Of the 40 digits the first 31 are kept, so the string ends with the '0' at index 30.
    EXPECT_EQ(std::string(TXO_GetGlobalString(3)), std::string(forty, 31));
    EXPECT_EQ(TXO_GetGlobalStringLength(3), 31);
    // The slot is its low byte: 8 and above do nothing.
    TXO_SetGlobalString(8, "x");
    EXPECT_EQ(TXO_GetGlobalString(8), nullptr);
    EXPECT_EQ(TXO_GetGlobalStringLength(8), 0);
    // 0x103 has the low byte 3, so this replaces the digits in slot 3.
    TXO_SetGlobalString(0x103, "low byte");
    EXPECT_STREQ(TXO_GetGlobalString(3), "low byte");
    // Position 31 only writes the terminator.
    TXO_SetGlobalString(4, "abc");
    TXO_SetGlobalStringChar(4, 31, 'z');
    EXPECT_STREQ(TXO_GetGlobalString(4), "abc");
    TXO_SetGlobalStringChar(4, 1, 'Q');
    EXPECT_STREQ(TXO_GetGlobalString(4), "aQc");
    TXO_SetGlobalStringChar(8, 0, 'Q');
    // Init empties them.
    DSP_InitModules();
    EXPECT_STREQ(TXO_GetGlobalString(4), "");
}

TEST_F(TextObjects, KeyTableAnswersZeroOnceFull) {
    TXO_ResetKeyTable();
    EXPECT_EQ(TXO_RegisterKey(0x500), 0);
    EXPECT_EQ(TXO_RegisterKey(0x501), 1);
    EXPECT_EQ(TXO_RegisterKey(0x500), 0);
    // Keys 0x502 to 0x53F take slots 2 to 63, which fills the table.
    for (uint32_t k = 2; k < 64; ++k) EXPECT_EQ(TXO_RegisterKey(0x500 + k), static_cast<int32_t>(k));
    // Full: the test comes before the search.
    EXPECT_EQ(TXO_RegisterKey(0x501), 0);
    EXPECT_EQ(TXO_RegisterKey(0x999), 0);
    TXO_ResetKeyTable();
    // Here 0 is a real slot, the first of the emptied table. The same answer above meant a full
    // table, so a caller cannot tell the two apart.
    EXPECT_EQ(TXO_RegisterKey(0x999), 0);
    EXPECT_EQ(TXO_RegisterKey(0x501), 1);
}

TEST_F(TextObjects, ReleaseAtCountOneFreesAndOtherTypesAreIgnored) {
    TextObject2D* t = Load(4);
    GOBJ_CallAddRef(&t->st_Header);
    GOBJ_CallAddRef(&t->st_Header);
    // The load leaves the count at 0 and the two references make it 2, so this release answers the
    // 1 that remains.
    EXPECT_EQ(TXO_Release(&t->st_Header), 1);
    EXPECT_EQ(TXO_Release(&t->st_Header), 0);  // count 1: freed
    GraphicObject* material = &testsupport::LoadTestMaterial()->st_Header;
    GOBJ_CallAddRef(material);
    EXPECT_EQ(TXO_Release(material), 0);
    EXPECT_EQ(material->l_RefCount, 1);  // not ours: untouched
    EXPECT_EQ(TXO_Release(nullptr), 0);
    GOBJ_CallRelease(material);
}

TEST_F(TextObjects, ResetEmptiesEntriesAndEffects) {
    TextObject2D* t = Load(16);
    OBJ_tdst_GameObject* o = Owner(t);
    TXO_SetEntryText(o, 2, "AB");
    const int32_t id = TXO_AddEffect(o, 1, 2, 0, -1);
    ASSERT_GE(id, 0);
    // Checked before the clear, so that the null at the end proves a change.
    EXPECT_NE(TXO_GetCurrentEffect(), nullptr);
    TXO_ClearAll(o);
    EXPECT_EQ(t->dst_Entry[2].uw_Count, 0);
    EXPECT_EQ(t->uc_NbEffects, 0);
    // The current effect went with them.
    EXPECT_EQ(TXO_GetCurrentEffect(), nullptr);
}

TEST_F(TextObjects, EntryAccessorsAndBoxSetters) {
    TextObject2D* t = Load(8);
    OBJ_tdst_GameObject* o = Owner(t);
    // Entries run from 0 to 63. An index past them answers -1, which differs from the 0 of an
    // empty entry.
    EXPECT_EQ(TXO_GetEntryCharCount(t, 64), -1);
    EXPECT_EQ(TXO_GetEntry(t, 64), nullptr);
    const MATH_tdst_Vector p{0.25f, 0.5f, 2.0f};
    TXO_SetEntryPosition(t, 1, &p);
    EXPECT_EQ(TXO_GetEntryPositionPtr(t, 1)[1], 0.5f);
    TXO_SetEntryFlags(t, 1, 0x10304);
    // Flags keep 16 bits: 0x10304 loses bit 16 and reads back as 0x0304.
    EXPECT_EQ(TXO_GetEntryFlags(t, 1), 0x0304u);
    const MATH_tdst_Vector mn{-0.1f, -0.2f, 0}, mx{0.3f, 0.4f, 0};
    TXO_SetEntryBox(o, 1, &mn, &mx);
    TXO_SetEntryBoxGlyph(o, 1, 2, 'X');
    TXO_SetEntryBoxColors(o, 1, 1, 2, 3, 4);
    const TextEntry& e = t->dst_Entry[1];
    EXPECT_EQ(e.f_BoxLeft, -0.1f);
    EXPECT_EQ(e.f_BoxTop, -0.2f);
    EXPECT_EQ(e.f_BoxRight, 0.3f);
    EXPECT_EQ(e.f_BoxBottom, 0.4f);
    EXPECT_EQ(e.uc_BoxFont, 2);
    EXPECT_EQ(e.uc_BoxGlyph, 'X');
    EXPECT_EQ(e.aul_BoxColor[3], 4u);
    TXO_SetEntryBoxColor(o, 64, 9);  // out of range: nothing
    // One colour goes to all the corners checked here, replacing the 1 and 4 set above.
    TXO_SetEntryBoxColor(o, 1, 9);
    EXPECT_EQ(e.aul_BoxColor[0], 9u);
    EXPECT_EQ(e.aul_BoxColor[3], 9u);
}

}  // namespace
}  // namespace texttest
