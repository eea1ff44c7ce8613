// The display's expansion of raw-with-palette textures before their upload.
#include <gtest/gtest.h>

#include "Libraries/GraphicDK/Sources/DISplay/DSPtextures.h"
#include "TextureFixture.h"

namespace texturetest {
namespace {

namespace tt = texturetools;
using testsupport::RecordingDriver;

// kMissing is never added to the archive; a reference naming it points at no file.
constexpr uint32_t kRef = 0x700, kRaw = 0x701, kPal = 0x702, kMissing = 0x7FF;

// Palette colour i as the file stores it: bytes i, 2i, 3i, 0x80.
uint32_t FileColor(uint32_t i) { return (i & 0xFF) | ((2 * i) & 0xFF) << 8 | ((3 * i) & 0xFF) << 16 | 0x80u << 24; }

// Each test calls Build to write the archive, then Prepare to bring the records to the state the
// expansion expects, and only then DSP_UploadPalettedTexture. The reference, its raw pixels and
// its palette are three separate files joined by their keys.
class PalettedUpload : public TextureTest {
protected:
    // The raw texture is stored as 2 x 2 under kRaw whatever the arguments say. raw_key changes
    // only the key the reference names, and side only the size in the reference's own trailer, so
    // a test can make the two disagree.
    void Build(uint8_t raw_format, const Bytes& raw_pixels, uint32_t palette_length, uint16_t raw_flags = 0,
               uint32_t raw_key = kRaw, uint16_t side = 2) {
        // A new writer drops files added before, so the archive holds just this call's three.
        writer_ = archive::ArchiveWriter();
        AddTexture(kRaw, Tr(tt::kRaw, raw_format, 2, 2, raw_flags), raw_pixels);
        std::vector<uint32_t> colors(256);
        for (uint32_t i = 0; i < 256; ++i) colors[i] = FileColor(i);
        // The length is in bytes at four a colour: 1024 keeps all 256 colours and 64 keeps the
        // first 16.
        Add(kPal, tt::BuildPalette(colors, palette_length));
        AddTexture(kRef, Tr(tt::kPaletted, tt::kFmt8, side, side), tt::BuildPalettedRef(raw_key, kPal));
        OpenFiles();
    }

    // What the texture pass has done before the expansion: the reference
    // resolved, its palette read, the raw texture's information read and its
    // size taken.
    void Prepare() {
        index_ = TEX_AddTexture(kRef, 0, 0);
        desc_ = Record();
        ASSERT_TRUE(TEX_LoadFileInfo(kRef, desc_, true));
        // This must come before the reads below: afterwards l_RawKey serves as a texture list
        // index, from which the file key is looked up.
        ASSERT_NE(TEX_ResolvePaletted(Settings()[0], desc_, index_), -1);
        TEX_LoadPalette(TEX_GetPalette(desc_->l_PaletteKey), (Settings()[0] & TEX_C_DspSwap) != 0);
        raw_ = Record();
        // The answer is not checked, so a reference to kMissing still gets as far as the
        // expansion.
        TEX_LoadFileInfo(TEX_GetTexture(desc_->l_RawKey)->ul_Key, raw_, true);
    }

    // Set by Prepare: the list index and record of the reference, then the record of the raw
    // texture.
    int16_t index_ = -1;
    TextureFileDesc* desc_ = nullptr;
    TextureFileDesc* raw_ = nullptr;
};

TEST_F(PalettedUpload, RawIndicesBecome32BitColoursThatReachTheDriver) {
    // Each case lists the palette index expected for each of the four pixels. Two 4-bit pixels
    // share a byte, high half first, so 0x2F gives 2 and 15. The value 0x100, which no 8-bit index
    // can reach, marks a pixel expected to be the plain word 0; palette entry 0 would be
    // 0x80000000.
    struct Case {
        const char* what;
        uint8_t format;
        Bytes raw;
        uint32_t palette_length;
        std::vector<uint32_t> indices;
    } cases[] = {
        {"8-bit", tt::kFmt8, {0, 1, 2, 200}, 1024, {0, 1, 2, 200}},
        {"4-bit", tt::kFmt4, {0x01, 0x2F}, 64, {0, 1, 2, 15}},
        // 8-bit indices past a 16-colour palette give colour 0.
        {"8-bit on 16 colours", tt::kFmt8, {3, 16, 255, 15}, 64, {3, 0x100, 0x100, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarting the fixture separates the cases, and the single upload counted below relies
        // on it. Ending the running setup before starting another keeps the calls paired with the
        // test framework's own.
        TearDown();
        SetUp();
        Build(c.format, c.raw, c.palette_length);
        Prepare();
        ASSERT_TRUE(DSP_UploadPalettedTexture(Display(), TEX_GetTexture(index_), desc_, raw_));
        EXPECT_EQ(desc_->uc_Depth, 32);
        // Four pixels of four bytes.
        ASSERT_EQ(desc_->ul_PixelBytes, 16u);
        // The palette was read with its colours exchanged and is expanded
        // exchanged again: the file's byte order.
        for (size_t i = 0; i < 4; ++i) {
            // Index 200, for example, gives the bytes 200, 144, 88 and 0x80, since 400 and 600 are
            // cut to their low byte; the word is 0x805890C8.
            const uint32_t want = c.indices[i] == 0x100 ? 0 : FileColor(c.indices[i]);
            EXPECT_EQ(Word(desc_->puc_Pixels + 4 * i), want) << i;
        }
        EXPECT_EQ(raw_->puc_Pixels, nullptr);  // the raw pixels are freed

        TEX_PlanTarget(Settings()[0], desc_);
        TEX_UploadTexture(Display(), TEX_GetTexture(index_), desc_, index_);
        // The expansion and the upload together reach the driver once.
        ASSERT_EQ(RecordingDriver::Uploads().size(), 1u);
        const testsupport::DriverUpload& up = RecordingDriver::Uploads()[0];
        EXPECT_EQ(up.slot, 15);
        EXPECT_EQ(up.index, index_);
        EXPECT_EQ(up.depth, 32);
        ASSERT_EQ(up.pixels.size(), 16u);
        // The renderer's display takes red first.
        const uint32_t last = c.indices[3] == 0x100 ? 0 : FileColor(c.indices[3]);
        // Bytes 12 to 15 are the last pixel. For index 200 they are 88, 144, 200, 128: first and
        // third exchanged, alpha in place.
        EXPECT_EQ(Bytes(up.pixels.begin() + 12, up.pixels.end()),
                  (Bytes{uint8_t(last >> 16), uint8_t(last >> 8), uint8_t(last), uint8_t(last >> 24)}));
    }
}

TEST_F(PalettedUpload, WhatCannotBeExpandedIsNotPrepared) {
    // A length of 100 is neither 64 nor 1024. In the last case a 4 x 4 texture needs 16 indices
    // and the raw file has four.
    struct Case {
        const char* what;
        uint32_t palette_length;
        uint32_t raw_key;
        uint16_t side;
    } cases[] = {
        {"a palette file of no known length", 100, kRaw, 2},
        {"a raw file the archive lacks", 1024, kMissing, 2},
        {"raw pixels smaller than the texture", 1024, kRaw, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Build(tt::kFmt8, {0, 1, 2, 3}, c.palette_length, 0, c.raw_key, c.side);
        Prepare();
        desc_->uw_Width = desc_->uw_Height = c.side;
        EXPECT_FALSE(DSP_UploadPalettedTexture(Display(), TEX_GetTexture(index_), desc_, raw_));
        // A refusal leaves no pixels in either record, including raw pixels that may have been
        // read before it.
        EXPECT_EQ(desc_->puc_Pixels, nullptr);
        EXPECT_EQ(raw_->puc_Pixels, nullptr);
    }
}

TEST_F(PalettedUpload, APalettisedFontNamesItselfToTheFont) {
    Build(tt::kFmt8, {0, 1, 2, 3}, 1024, tt::kFlagFont);
    Prepare();
    ASSERT_TRUE(DSP_UploadPalettedTexture(Display(), TEX_GetTexture(index_), desc_, raw_));
    // The second key is checked only after this call, which follows the expansion.
    TEX_ApplyFontKeyAliases();
    const FontDescriptor* font = nullptr;
    for (int32_t i = 0; i < TEX_gl_NumberOfFontDesc; ++i) {
        if (TEX_gdst_FontDesc[i].ul_TextureKey == kRaw) font = &TEX_gdst_FontDesc[i];
    }
    ASSERT_NE(font, nullptr);
    // The font record stays under the raw texture's key and holds the reference's key beside it.
    EXPECT_EQ(font->ul_SecondKey, kRef);
}

}  // namespace
}  // namespace texturetest
