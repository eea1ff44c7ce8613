// The display's world texture pass over a texture list: which textures reach
// the driver, with what, and what the list and the display keep of it.
#include <gtest/gtest.h>

#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPtextures.h"
#include "TextureFixture.h"

namespace texturetest {
namespace {

namespace tt = texturetools;
using testsupport::RecordingDriver;

// Puts tiny textures into an archive, marks some of them as used by world objects and runs
// DSP_LoadWorldTextures. The results are read from the recording driver's calls and uploads, and
// from the states and links in the texture list. Textures are added first, then OpenFiles is
// called, then Use, and last the pass. Use keeps each shared texture so that the tear-down can
// release it before the base class closes the list.
class WorldTexturePass : public TextureTest {
protected:
    void TearDown() override {
        for (SharedTexture* s : used_) GOBJ_ReleaseSharedTexture(s);
        used_.clear();
        TextureTest::TearDown();
    }
    void AddTga(uint32_t key, uint32_t color) {
        Bytes px(16);
        for (size_t i = 0; i < px.size(); i += 4) {
            // The low byte of color is stored first, and a TGA stores blue first. 0x030201 is
            // therefore blue 1, green 2, red 3, and the driver should receive 3, 2, 1, 255.
            px[i] = uint8_t(color);
            px[i + 1] = uint8_t(color >> 8);
            px[i + 2] = uint8_t(color >> 16);
            px[i + 3] = 0xFF;
        }
        AddTexture(key, Tr(tt::kTga, tt::kFmt32, 2, 2), tt::BuildTga(2, 2, 32, px, false));
    }
    // Makes three files: the raw indices 0 to 3, a palette whose colour i has the value i in its
    // lowest byte, blue, and a reference that names both by key. Only the reference is passed to
    // Use; the pass has to find the other two through it.
    void AddPalettised(uint32_t ref, uint32_t raw, uint32_t palette) {
        AddTexture(raw, Tr(tt::kRaw, tt::kFmt8, 2, 2), Bytes{0, 1, 2, 3});
        std::vector<uint32_t> colors(256);
        for (uint32_t i = 0; i < 256; ++i) colors[i] = 0xFF000000u | i;
        Add(palette, tt::BuildPalette(colors, 1024));
        AddTexture(ref, Tr(tt::kPaletted, tt::kFmt8, 2, 2), tt::BuildPalettedRef(raw, palette));
    }
    // A shared texture the world's objects use.
    int16_t Use(uint32_t key) {
        SharedTexture* s = GOBJ_AddSharedTexture(key, 1, 1, 0);
        used_.push_back(s);
        return s->w_Texture;
    }
    std::vector<int> Slots() const { return RecordingDriver::Slots(); }
    const testsupport::DriverCall* Call(int slot, size_t nth = 0) const {
        for (const testsupport::DriverCall& c : Calls()) {
            // nth is counted down only for calls of the wanted slot, so 0 means the first of them.
            // The result is null if there are too few, and it points into the recorder's own list,
            // so it must not be used after a Clear.
            if (c.slot == slot && nth-- == 0) return &c;
        }
        return nullptr;
    }

    std::vector<SharedTexture*> used_;
};

TEST_F(WorldTexturePass, UsedWaitingTexturesReachTheDriver) {
    AddTga(0x800, 0x030201);
    AddTga(0x801, 0x060504);
    OpenFiles();
    const int16_t a = Use(0x800);
    const int16_t b = TEX_AddTexture(0x801, 0, 0);  // waiting, but no object uses it
    DSP_LoadWorldTextures(Display(), nullptr);
    EXPECT_EQ(Slots(), (std::vector<int>{15}));
    ASSERT_EQ(RecordingDriver::Uploads().size(), 1u);
    const testsupport::DriverUpload& up = RecordingDriver::Uploads()[0];
    EXPECT_EQ(up.index, a);
    EXPECT_EQ(up.depth, 32);
    EXPECT_EQ(Bytes(up.pixels.begin(), up.pixels.begin() + 4), (Bytes{3, 2, 1, 255}));  // red first
    EXPECT_TRUE(TEX_GetTexture(a)->ul_State & TEX_C_Uploaded);
    EXPECT_TRUE(TEX_GetTexture(a)->ul_State & TEX_C_Marked);
    EXPECT_FALSE(TEX_GetTexture(b)->ul_State & TEX_C_Uploaded);
    // 2 x 2 pixels of 4 bytes. The totals below are also 16, as the unused texture adds nothing.
    EXPECT_EQ(TEX_GetTexture(a)->ul_Size, 16u);
    EXPECT_EQ(TEX_gul_TextureMemory, 16u);
    EXPECT_EQ(Display()->al_UploadedCounts[0], 1);
    EXPECT_EQ(Settings()[4], 16u);
    EXPECT_FALSE(TEX_HasChanged());
    // The next pass finds nothing new and only clears the flag.
    RecordingDriver::Clear();
    // Adding a key that is already listed still raises the changed flag, which gives the pass a
    // reason to run with nothing to upload.
    TEX_AddTexture(0x800, 0, 0);
    ASSERT_TRUE(TEX_HasChanged());
    DSP_LoadWorldTextures(Display(), nullptr);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(TEX_HasChanged());
}

TEST_F(WorldTexturePass, APalettisedReferenceOnADisplayWithAndWithoutPalettes) {
    for (bool palettes : {true, false}) {
        SCOPED_TRACE(palettes ? "palettes" : "no palettes");
        // Each round needs an empty list and fresh display settings, so the fixture is taken down
        // and set up by hand. This works because TearDown clears used_, so no shared texture is
        // released twice. The writer is replaced as well, since SetUp leaves the first round's
        // files in it.
        TearDown();
        SetUp();
        writer_ = archive::ArchiveWriter();
        AddPalettised(0x900, 0x901, 0x902);
        OpenFiles();
        // Has to happen before the pass, which decides by this bit whether to send indices or
        // expanded colours.
        if (!palettes) Settings()[0] &= ~TEX_C_DspPalettes;
        const int16_t ref = Use(0x900);
        DSP_LoadWorldTextures(Display(), nullptr);
        const int16_t raw = TEX_FindByKey(0x901)->w_Index;
        const int16_t palette = TEX_FindPaletteByKey(0x902)->w_Index;
        EXPECT_EQ(TEX_GetTexture(ref)->w_Linked, raw);
        EXPECT_EQ(TEX_GetTexture(ref)->w_Palette, palette);
        // Uploaded or not, the raw pixels' entry tells their size.
        int32_t w = 0, h = 0;
        EXPECT_TRUE(TEX_GetSize(raw, &w, &h));
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        EXPECT_FALSE(TEX_GetSize(ref, &w, &h)) << "a palettised entry's fields name other entries";
        ASSERT_EQ(RecordingDriver::Uploads().size(), 1u);
        const testsupport::DriverUpload& up = RecordingDriver::Uploads()[0];
        const testsupport::DriverCall* set = Call(17);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(Arg(*set, 2), palette);
        EXPECT_TRUE(TEX_GetPalette(palette)->ul_State & TEX_C_Uploaded);
        if (palettes) {
            // The raw indices go up as they are; the reference shows them
            // through its palette, starting as a copy of the raw texture.
            EXPECT_EQ(up.index, raw);
            EXPECT_EQ(up.depth, 8);
            EXPECT_EQ(up.pixels, (Bytes{0, 1, 2, 3}));
            const testsupport::DriverCall* link = Call(18);
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(Arg(*link, 1), ref);
            EXPECT_EQ(Arg(*link, 2), raw);
            EXPECT_EQ(Arg(*link, 3), palette);
            EXPECT_EQ(Arg(*link, 4), raw);
        } else {
            // Expanded through the palette: 32 bits in the reference's own entry.
            EXPECT_EQ(up.index, ref);
            EXPECT_EQ(up.depth, 32);
            // Four indices become four pixels of 4 bytes. The last one, index 3, starts at byte
            // 12; its blue of 3 is now the third byte, which reads as 0xFF030000 in a
            // little-endian word.
            ASSERT_EQ(up.pixels.size(), 16u);
            // The palette file holds blue first: the driver gets red first.
            EXPECT_EQ(Word(up.pixels.data() + 12), 0xFF030000u);
            EXPECT_EQ(Call(18), nullptr);
            EXPECT_FALSE(TEX_GetTexture(raw)->ul_State & TEX_C_Uploaded);
        }
    }
}

TEST_F(WorldTexturePass, DescriptionsAndAnimatedTexturesUploadWhatTheyShow) {
    AddTga(0xA00, 0x0000FF);
    tt::Description d;
    d.base_key = 0xA00;
    AddTexture(0xA01, Tr(tt::kDescription, tt::kFmt32, 2, 2), tt::BuildDescription(d));
    AddTga(0xA10, 0x00FF00);
    AddTga(0xA11, 0xFF0000);
    AddTexture(0xA02, Tr(tt::kAnimated, tt::kFmt32, 2, 2), tt::BuildAnimated(0, {{0xA10, 2}, {0xA11, 5}}));
    OpenFiles();
    const int16_t description = Use(0xA01);
    const int16_t animated = Use(0xA02);
    DSP_LoadWorldTextures(Display(), nullptr);

    // None of these three was passed to Use. They are in the list because the description and the
    // animated texture refer to them.
    const int16_t base = TEX_FindByKey(0xA00)->w_Index;
    const int16_t f0 = TEX_FindByKey(0xA10)->w_Index;
    const int16_t f1 = TEX_FindByKey(0xA11)->w_Index;
    std::vector<int32_t> uploaded;
    for (const testsupport::DriverUpload& u : RecordingDriver::Uploads()) uploaded.push_back(u.index);
    // Both lists are sorted, so the test fixes which textures go up but not in which order.
    std::sort(uploaded.begin(), uploaded.end());
    std::vector<int32_t> want = {base, f0, f1};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(uploaded, want);
    EXPECT_TRUE(TEX_GetTexture(description)->uw_Flags & TEX_C_Description);
    EXPECT_EQ(TEX_EntryDescription(TEX_GetTexture(description))->w_BaseIndex, base);
    EXPECT_TRUE(TEX_GetTexture(animated)->uw_Flags & TEX_C_Animated);
    // After the pass the animated entry is linked to its first frame.
    EXPECT_EQ(TEX_GetTexture(animated)->w_Linked, f0);
    // Only what the driver holds counts: the base and the two frames.
    EXPECT_EQ(TEX_gul_TextureMemory, 3 * 16u);
}

}  // namespace
}  // namespace texturetest
