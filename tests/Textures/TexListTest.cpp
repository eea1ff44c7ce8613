// The global texture and palette lists: sharing by key, reuse of positions,
// the fatal limits, reference counts and the driver's delete slots.
#include "Textures/TextureFixture.h"

namespace texturetest {
namespace {

using TexList = TextureTest;

// The low bits of ul_State hold the reference count and the rest hold flags such as
// TEX_C_Uploaded, so the word is masked before a count is compared.
int32_t Count(const TextureListEntry* e) { return static_cast<int32_t>(e->ul_State & TEX_C_CountMask); }

TEST_F(TexList, SharedAddsReuseTheEntryAndPrivateAddsDoNot) {
    const int16_t a = TEX_AddTexture(0x100, 0, 0);
    // This one reference is what the count check below expects: a shared add that took a reference
    // of its own would make it 2.
    TEX_AddRef(a);
    // Cleared here so that the changed flag seen below can only come from the second add, which
    // finds an entry and still reports a change.
    TEX_ClearChanged();
    EXPECT_EQ(TEX_AddTexture(0x100, 0, 0), a);
    EXPECT_TRUE(TEX_HasChanged());
    EXPECT_EQ(Count(TEX_GetTexture(a)), 1);  // no reference added by the add
    // A last argument of 1 asks for a private entry: two such adds with one key take two
    // positions, and neither joins the entry at a.
    const int16_t b = TEX_AddTexture(0x100, 0, 1);
    const int16_t c = TEX_AddTexture(0x100, 0, 1);
    EXPECT_NE(b, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(TEX_FindByKey(0x100), TEX_GetTexture(a));  // lowest position with the key
    EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 3);
    // The invalid key is refused with -1 by both lists, and the texture count stays at 3.
    EXPECT_EQ(TEX_AddTexture(BIG_C_InvalidKey, 0, 0), -1);
    EXPECT_EQ(TEX_AddPalette(BIG_C_InvalidKey, 0), -1);
    EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 3);
    // Only the shared entry waits for upload.
    EXPECT_EQ(TEX_gst_GlobalTexList.st_PendingTextures.i_Count, 1);
}

TEST_F(TexList, AReleasedPositionIsTakenByTheNextAdd) {
    // The list starts empty, so the ten keys land on positions 0 to 9. One reference each means
    // that a single release takes a count to 0 and frees the position.
    for (uint32_t i = 0; i < 10; ++i) TEX_AddRef(TEX_AddTexture(0x200 + i, 0, 0));
    TEX_Release(3);
    EXPECT_FALSE(TEX_Exists(3));
    EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 9);
    // The hole at 3 is filled first. With no hole left, the add after it extends the list to
    // position 10.
    EXPECT_EQ(TEX_AddTexture(0x300, 0, 0), 3);
    EXPECT_EQ(TEX_AddTexture(0x301, 0, 0), 10);
}

TEST_F(TexList, PendingListsAreAscendingByKeyAndMarkingUnlinks) {
    // The keys are added out of order. 0xF0000000 would come first if keys were compared as signed
    // numbers, so finding it last shows an unsigned order.
    for (uint32_t key : {0x50u, 0x10u, 0x30u, 0xF0000000u}) TEX_AddTexture(key, 0, 0);
    LST_tdst_Node* cursor;
    TEX_ResetPendingCursor(&cursor, false);
    std::vector<uint32_t> keys;
    while (TextureListEntry* e = TEX_NextPendingTexture(&cursor)) {
        keys.push_back(e->ul_Key);
        TEX_MarkUploaded(e->w_Index);  // the cursor is already past it
    }
    EXPECT_EQ(keys, (std::vector<uint32_t>{0x10, 0x30, 0x50, 0xF0000000u}));
    EXPECT_EQ(TEX_gst_GlobalTexList.st_PendingTextures.i_Count, 0);
    // Position 0 holds 0x50, the first key added: the pending order by key does not change the
    // positions.
    EXPECT_TRUE(TEX_GetTexture(0)->ul_State & TEX_C_Uploaded);
}

TEST_F(TexList, TheCursorWalksEntriesInUseInPositionOrder) {
    // Entries 1 and 3 are released below, leaving holes between used positions that the walk has
    // to step over without stopping.
    for (uint32_t i = 0; i < 5; ++i) TEX_AddRef(TEX_AddTexture(0x400 + i, 0, 0));
    TEX_Release(1);
    TEX_Release(3);
    int16_t cursor;
    TEX_ResetCursor(&cursor);
    std::vector<int16_t> seen;
    while (TextureListEntry* e = TEX_NextTexture(&cursor)) seen.push_back(e->w_Index);
    EXPECT_EQ(seen, (std::vector<int16_t>{0, 2, 4}));
}

TEST_F(TexList, ReleasingTalksToTheDriverOnlyForUploadedEntriesWhileADisplayIsCurrent) {
    DisplayRecord* display = Display();
    // No display is current while the entries are set up; it is put back before the first release,
    // so each call recorded below belongs to a release.
    CurrentDisplay = nullptr;
    const int16_t pending = TEX_AddTexture(0x10, 0, 0);
    const int16_t uploaded = TEX_AddTexture(0x11, 0, 0);
    const int16_t quiet = TEX_AddTexture(0x12, 0, 0);
    for (int16_t i : {pending, uploaded, quiet}) TEX_AddRef(i);
    TEX_MarkUploaded(uploaded);
    TEX_MarkUploaded(quiet);
    CurrentDisplay = display;
    // This entry was never marked uploaded, so the driver hears nothing, but it must still leave
    // the pending list.
    TEX_Release(pending);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(TEX_gst_GlobalTexList.st_PendingTextures.i_Count, 0);
    TEX_Release(uploaded);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].slot, 20);
    EXPECT_EQ(Arg(Calls()[0], 1), uploaded);
    TEX_Release(uploaded);  // already free: nothing
    CurrentDisplay = nullptr;
    // An uploaded entry released without a current display is freed in the list alone: the call
    // count stays at 1.
    TEX_Release(quiet);
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 0);
}

TEST_F(TexList, ASelfLinkedPalettisedTextureIsFreedAtItsFirstRelease) {
    const int16_t p = TEX_AddPalette(0x90, 0);
    const int16_t t = TEX_AddTexture(0x91, 0, 0);
    const int16_t other = TEX_AddTexture(0x92, 0, 0);
    TEX_AddRef(t);
    TEX_SetPalette(t, p);
    TEX_Link(t, t);  // count 2: the user's reference and the self-link
    TEX_GetTexture(t)->uw_Flags |= TEX_C_Paletted;
    ASSERT_EQ(Count(TEX_GetTexture(t)), 2);
    // One release takes the count from 2 to 1. What is left is the texture's own link to itself,
    // which nobody else could ever drop, so the entry has to be freed now.
    TEX_Release(t);
    EXPECT_FALSE(TEX_Exists(t));
    EXPECT_TRUE(TEX_Exists(other));
    EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 1);
    EXPECT_EQ(TEX_GetPalette(p), nullptr);  // its only reference went with it
    EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfPalettes, 0);
}

// Bit 0 selects 16 colours instead of 256, at 4 bytes each: 64 or 1024 bytes. Bit 0x40 adds 128
// bytes to either, giving 192 or 1152. The bits 0x02 to 0x10 leave the size alone.
TEST_F(TexList, PaletteBlockSizesFollowFlags) {
    struct Case {
        uint16_t flags;
        uint32_t size;
    } cases[] = {{0x00, 1024}, {0x40, 1152}, {0x41, 192}, {0x01, 64}, {0x1F & ~0x01, 1024}};
    for (const Case& c : cases) {
        PaletteListEntry p{};
        p.uw_Flags = c.flags;
        EXPECT_EQ(TEX_PaletteSize(&p), c.size) << std::hex << c.flags;
    }
}

TEST_F(TexList, DuplicatingWithoutRoomReturnsTheIndexGiven) {
    const int16_t p = TEX_AddPalette(0x90, 0);
    const int16_t t = TEX_AddTexture(0x91, 0, 0);
    TEX_SetPalette(t, p);
    TEX_GetTexture(t)->uw_Flags |= TEX_C_Paletted;
    // The loop adds 497 private entries to the one at t, which makes 498 of the 500 positions that
    // the list can hold.
    for (int i = 1; i < 498; ++i) TEX_AddTexture(0x1000 + i, 0, 1);
    ASSERT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 498);
    EXPECT_EQ(TEX_DuplicateWithOwnPalette(t), t);
    // The unchanged count shows that the refusal leaves no half-made duplicate behind.
    EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 498);
    // A texture that is not palettised is returned as it is too.
    EXPECT_EQ(TEX_DuplicateWithOwnPalette(5), 5);
}

TEST_F(TexList, DuplicatingMakesPrivateEntriesWithACopyOfThePalette) {
    const int16_t p = TEX_AddPalette(0x90, 0);
    const int16_t t = TEX_AddTexture(0x91, 0, 0);
    const int16_t raw = TEX_AddTexture(0x92, 0, 0);
    TEX_SetPalette(t, p);
    TEX_Link(t, raw);
    TEX_GetTexture(t)->uw_Flags |= TEX_C_Paletted;
    PaletteListEntry* source = TEX_GetPalette(p);
    // 0x200 lies above the low byte, so it must be missing from the copy's flags.
    source->uw_Flags = TEX_C_Pal16 | TEX_C_PalKeep | 0x200;
    // 64 bytes are 16 colours of 4 bytes, the block size that goes with TEX_C_Pal16.
    source->pul_Colors = static_cast<uint32_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), 64));
    // Every colour gets a value of its own, colour 3 being 0x03030303, so a short or shifted copy
    // fails the memcmp below.
    for (uint32_t i = 0; i < 16; ++i) source->pul_Colors[i] = 0x01010101u * i;

    const int16_t a = TEX_DuplicateWithOwnPalette(t);
    ASSERT_NE(a, t);
    TextureListEntry* dup = TEX_GetTexture(a);
    EXPECT_EQ(dup->ul_Key, 0x91u);
    EXPECT_EQ(dup->uw_Flags, TEX_C_Paletted | TEX_C_OwnPalette);
    EXPECT_EQ(TEX_FindByKey(0x91), TEX_GetTexture(t));  // private entries are never found by key
    PaletteListEntry* own = TEX_GetPalette(dup->w_Palette);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, source);
    EXPECT_EQ(own->uw_Flags, TEX_C_Pal16 | TEX_C_PalKeep);  // the low byte of the source's flags
    ASSERT_NE(own->pul_Colors, nullptr);
    EXPECT_EQ(std::memcmp(own->pul_Colors, source->pul_Colors, 64), 0);
    EXPECT_TRUE(own->ul_State & TEX_C_Uploaded);
    EXPECT_TRUE(TEX_GetTexture(dup->w_Linked)->ul_State & TEX_C_Uploaded);
    // The order matters as well as the count: slot 17 receives the new palette before slot 18
    // receives the texture that names it.
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].slot, 17);
    EXPECT_EQ(Calls()[0].args[1], reinterpret_cast<uintptr_t>(own));
    EXPECT_EQ(Arg(Calls()[0], 2), dup->w_Palette);
    EXPECT_EQ(Calls()[1].slot, 18);
    EXPECT_EQ(Arg(Calls()[1], 1), a);
    EXPECT_EQ(Arg(Calls()[1], 2), dup->w_Linked);
    EXPECT_EQ(Arg(Calls()[1], 3), dup->w_Palette);
    // The last argument is the texture that the source was linked to, while the three before it
    // name the duplicate's own entries.
    EXPECT_EQ(Arg(Calls()[1], 4), raw);
}

TEST(TexListFatal, The501stTextureAndThe151stPaletteStopTheProgram) {
    // In this style the child process runs the test again from its start instead of going on from
    // a fork, so it doesn't depend on threads or state of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // There is no fixture here, so the list is initialised by hand. Filling goes exactly to the
    // limit, with private adds that cannot share a position.
    auto fill = [](bool palettes) {
        TEX_InitList();
        for (uint32_t i = 0; i < (palettes ? 150u : 500u); ++i) {
            if (palettes) TEX_AddPalette(0x100 + i, 1);
            else TEX_AddTexture(0x100 + i, 0, 1);
        }
    };
    // The line printed between filling and the last add is part of the expected output. It proves
    // that 500 entries were accepted and that the 501st alone ended the program.
    EXPECT_EXIT(
        {
            fill(false);
            std::fprintf(stderr, "500 in use\n");
            TEX_AddTexture(0x9999, 0, 0);
        },
        testing::ExitedWithCode(255), "500 in use\n.*Error detected: Too many referenced textures, check your multi-materials");
    // The same proof for palettes, whose limit is 150 and whose message ends earlier.
    EXPECT_EXIT(
        {
            fill(true);
            std::fprintf(stderr, "150 in use\n");
            TEX_AddPalette(0x9999, 0);
        },
        testing::ExitedWithCode(255), "150 in use\n.*Error detected: Too many referenced textures");
}

}  // namespace
}  // namespace texturetest
