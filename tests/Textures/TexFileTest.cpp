// Texture files: the trailer and its marks, the information and data passes
// of every type, palettised references, shared descriptions, and damaged
// files whose sizes do not fit their bodies.
#include "Textures/TextureFixture.h"

namespace texturetest {
namespace {

namespace tt = texturetools;
using TexFile = TextureTest;

// The two passes share one record: the information pass fills in type, size, depth and masks and
// leaves the pixel pointer null, then the data pass, given the same key and record, attaches the
// pixels.
TEST_F(TexFile, ATgaLoadsInTwoPasses) {
    const Bytes pixels = tt::Checker(4, 2, 32, 0xFF102030u, 0x80405060u, 1);
    AddTexture(1, Tr(tt::kTga, tt::kFmt32, 4, 2, tt::kFlagMipmaps), tt::BuildTga(4, 2, 32, pixels, false));
    OpenFiles();
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(1, r, false));
    EXPECT_EQ(r->uc_Type, TEX_C_Tga);
    EXPECT_EQ(r->uw_Width, 4);
    EXPECT_EQ(r->uw_Height, 2);
    EXPECT_EQ(r->uc_Depth, 32);
    EXPECT_EQ(r->ul_AlphaMask, 0xFF000000u);
    // Only bit 0x10 is compared, so other loader flags may be set without failing the test.
    EXPECT_EQ(r->uw_LoaderFlags & 0x10, 0x10);
    EXPECT_EQ(r->puc_Pixels, nullptr);
    ASSERT_TRUE(TEX_LoadFileData(1, r));
    ASSERT_NE(r->puc_Pixels, nullptr);
    EXPECT_EQ(Bytes(r->puc_Pixels, r->puc_Pixels + pixels.size()), pixels);
}

TEST_F(TexFile, MarksInAnotherOrderMakeAFileWithoutMarks) {
    // The trailer claims 2 by 2 at 32 bits while the image below is 3 by 1 at 24 bits. The two
    // disagree on purpose, so the values expected later show which source won.
    tt::Trailer t = Tr(tt::kTga, tt::kFmt32, 2, 2);
    t.marks = false;
    t.flags = 0x0008;
    t.unmarked[0] = 0x00FF00FFu;  // the right words in the wrong places
    t.unmarked[1] = 0xCAD01234u;
    t.unmarked[2] = 0xC0DEC0DEu;
    const Bytes pixels = tt::Checker(3, 1, 24, 0x010203, 0x040506, 1);
    AddTexture(2, t, tt::BuildTga(3, 1, 24, pixels, false));
    OpenFiles();
    TextureFileDesc* r = Record();
    // The information-only option does not apply to a file without marks.
    ASSERT_TRUE(TEX_LoadFileInfo(2, r, true));
    // The third argument asks for information only, yet the width of 3 can only come from the
    // image header, so the body was read.
    EXPECT_EQ(r->uc_Type, TEX_C_Tga);
    // The flags still come from the trailer and are kept as written, bit 0x0008 included.
    EXPECT_EQ(r->uw_Flags, 0x0008);
    EXPECT_EQ(r->uc_Format, TEX_C_Fmt24);  // set from the image's depth after the load
    // Even the trailer size in the record is replaced: the trailer said 2 by 2 and the record ends
    // with 3 by 1.
    EXPECT_EQ(r->uw_TrailerWidth, 3);
    EXPECT_EQ(r->uw_TrailerHeight, 1);
    EXPECT_EQ(r->uw_Width, 3);
}

TEST_F(TexFile, InformationOnlyStopsAfterTheTrailerExceptForReferenceTypes) {
    // Trailer and image differ again, 16 by 8 at 24 bits against 2 by 2 at 32 bits, so a width of
    // 16 and a depth of 24 prove that the image header was left alone.
    AddTexture(3, Tr(tt::kTga, tt::kFmt24, 16, 8), tt::BuildTga(2, 2, 32, Bytes(16, 7), false));
    AddTexture(4, Tr(tt::kPaletted, tt::kFmt8, 16, 8), tt::BuildPalettedRef(0x50, 0x51));
    OpenFiles();
    TextureFileDesc* tga = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(3, tga, true));
    EXPECT_EQ(tga->uw_Width, 16);  // from the trailer: the header was not read
    EXPECT_EQ(tga->uc_Depth, 24);
    TextureFileDesc* ref = Record();
    // A reference keeps its keys in the body, so stopping at the trailer would leave them unknown.
    // With two keys in the body, the third, l_TrueColorKey, stays -1.
    ASSERT_TRUE(TEX_LoadFileInfo(4, ref, true));
    EXPECT_EQ(ref->l_RawKey, 0x50);
    EXPECT_EQ(ref->l_PaletteKey, 0x51);
    EXPECT_EQ(ref->l_TrueColorKey, -1);
}

TEST_F(TexFile, TrailerFlagsFourReadAsSix) {
    struct Case {
        // 0x0004 becomes 0x0006, and 0x000C gives the same result, losing its 0x0008 bit. With
        // 0x0200, 0x0040 or 0x0001 set beside the 4, the value is left as it was.
        uint16_t written, read;
    } cases[] = {{0x0004, 0x0006}, {0x0204, 0x0204}, {0x0044, 0x0044}, {0x000C, 0x0006}, {0x0005, 0x0005}};
    uint32_t key = 10;
    // Keys run from 10 in table order, and the second loop starts again at 10 to match each file
    // with its row. Flags sit in the trailer, so the information-only option is enough.
    for (const Case& c : cases) AddTexture(key++, Tr(tt::kTga, tt::kFmt32, 1, 1, c.written), tt::BuildTga(1, 1, 32, Bytes(4, 1), false));
    OpenFiles();
    key = 10;
    for (const Case& c : cases) {
        TextureFileDesc* r = Record();
        ASSERT_TRUE(TEX_LoadFileInfo(key++, r, true));
        EXPECT_EQ(r->uw_Flags, c.read) << std::hex << c.written;
    }
}

TEST_F(TexFile, ARunPacketWritesItsPixelCountTimes) {
    // The builder gets no pixels, which leaves room for packets written by hand after the header.
    Bytes body = tt::BuildTga(6, 1, 32, {}, true);
    // A head byte with the top bit set is a run: 0x83 means (0x83 & 0x7F) + 1 = 4 copies of the
    // next pixel. 0x01 is a literal packet of 1 + 1 = 2 pixels. Together they give the 6 pixels of
    // the row, 24 bytes at 32 bits.
    const uint8_t packets[] = {0x83, 1, 2, 3, 4, 0x01, 9, 9, 9, 9, 8, 8, 8, 8};
    body.insert(body.end(), std::begin(packets), std::end(packets));
    AddTexture(5, Tr(tt::kTga, tt::kFmt32, 6, 1), body);
    OpenFiles();
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(5, r, false));
    ASSERT_TRUE(TEX_LoadFileData(5, r));
    const Bytes expected = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 9, 9, 9, 9, 8, 8, 8, 8};
    EXPECT_EQ(Bytes(r->puc_Pixels, r->puc_Pixels + 24), expected);
}

TEST_F(TexFile, RunLengthTgasRoundTripAtEveryDepth) {
    uint32_t key = 20;
    for (uint8_t depth : {8, 16, 24, 32}) {
        Bytes pixels = tt::Checker(8, 4, depth, 0x11223344u, 0x55667788u, 3);
        // Only the 8-bit image has a colour map: 256 entries of 3 bytes, matching the entry size
        // of 24 bits passed to the builder.
        const Bytes map = depth == 8 ? Bytes(3 * 256, 5) : Bytes{};
        AddTexture(key++, Tr(tt::kTga, tt::kFmt32, 8, 4), tt::BuildTga(8, 4, depth, pixels, true, map, 24));
    }
    OpenFiles();
    key = 20;
    for (uint8_t depth : {8, 16, 24, 32}) {
        TextureFileDesc* r = Record();
        ASSERT_TRUE(TEX_LoadFileInfo(key, r, false)) << int{depth};
        // The key advances only here, after both passes have used it for the same file.
        ASSERT_TRUE(TEX_LoadFileData(key++, r)) << int{depth};
        const Bytes pixels = tt::Checker(8, 4, depth, 0x11223344u, 0x55667788u, 3);
        // Pixels come back at their stored depth, with no widening to the 32 bits named in the
        // trailer: 8 by 4 gives 32, 64, 96 and 128 bytes.
        EXPECT_EQ(Bytes(r->puc_Pixels, r->puc_Pixels + pixels.size()), pixels) << int{depth};
    }
}

TEST_F(TexFile, BmpAndRawPixelsAreTakenAsStored) {
    const Bytes pixels = tt::Checker(4, 4, 24, 0x0A0B0C, 0x0D0E0F, 2);
    // A row of 4 pixels at 24 bits is 12 bytes, already a multiple of four, so the BMP rows need
    // no padding and the 48 bytes compare directly.
    AddTexture(30, Tr(tt::kBmp, tt::kFmt24, 4, 4), tt::BuildBmp(4, 4, 24, pixels));
    // A raw body is nothing but pixels, so its size and depth have to come from the trailer.
    AddTexture(31, Tr(tt::kRaw, tt::kFmt24, 4, 4), pixels);
    OpenFiles();
    for (uint32_t key : {30u, 31u}) {
        TextureFileDesc* r = Record();
        ASSERT_TRUE(TEX_LoadFileInfo(key, r, false));
        EXPECT_EQ(r->uc_Depth, 24);
        ASSERT_TRUE(TEX_LoadFileData(key, r));
        EXPECT_EQ(Bytes(r->puc_Pixels, r->puc_Pixels + pixels.size()), pixels) << key;
    }
}

// Both passes report success although no pixels are attached, so a true result from the data pass
// does not by itself mean that puc_Pixels may be read.
TEST_F(TexFile, NativeVersionZeroAndFormatsAboveTwelveReadNothing) {
    AddTexture(40, Tr(tt::kNative, tt::kFmt32, 4, 4), tt::BuildNative(0, 0, 4, 4, 0, {}));
    AddTexture(41, Tr(tt::kNative, tt::kFmt32, 4, 4), tt::BuildNative(2, 13, 4, 4, 0, {}));
    OpenFiles();
    for (uint32_t key : {40u, 41u}) {
        TextureFileDesc* r = Record();
        ASSERT_TRUE(TEX_LoadFileInfo(key, r, false)) << key;
        ASSERT_TRUE(TEX_LoadFileData(key, r)) << key;
        EXPECT_EQ(r->puc_Pixels, nullptr) << key;
    }
}

TEST_F(TexFile, NativeFormatElevenIsStoredInverted) {
    AddTexture(42, Tr(tt::kNative, tt::kFmt4, 2, 2), tt::BuildNative(3, 11, 2, 2, 0, {0x0F, 0xF0}));
    OpenFiles();
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(42, r, false));
    // The body holds only pixels; the palette key is a fixed constant set for this format, with
    // 32-bit entries.
    EXPECT_EQ(r->l_PaletteKey, static_cast<int32_t>(TEX_C_NativePalette11));
    EXPECT_EQ(r->uc_ColorMapEntrySize, 32);
    ASSERT_TRUE(TEX_LoadFileData(42, r));
    // The stored bytes 0x0F and 0xF0 come back as 0xF0 and 0x0F, so the loaded pixels are not a
    // plain copy of the body.
    EXPECT_EQ(r->puc_Pixels[0], 0xF0);
    EXPECT_EQ(r->puc_Pixels[1], 0x0F);
}

TEST_F(TexFile, NativeDxt1WithMipsNeedsItsWholeBlock) {
    // DXT1 takes half a byte per pixel, and a mip count of 2 means two levels below the base: 256
    // x 64 / 2 = 8192, 128 x 32 / 2 = 2048 and 64 x 16 / 2 = 512, which add up to 10752.
    EXPECT_EQ(TEX_NativeDataSize(5, 256, 64, 2), 10752u);
    const Bytes data = tt::SolidDxt1(256, 64, 0x204080);
    Bytes whole = data;
    // The filler only brings the body to the full size; the test compares sizes, not the contents
    // of the smaller levels.
    whole.resize(10752, 0x55);
    Bytes short_by_one = whole;
    short_by_one.pop_back();
    AddTexture(43, Tr(tt::kNative, 0, 256, 64, tt::kFlagMipmaps), tt::BuildNative(2, 5, 256, 64, 2, whole));
    AddTexture(44, Tr(tt::kNative, 0, 256, 64, tt::kFlagMipmaps), tt::BuildNative(2, 5, 256, 64, 2, short_by_one));
    OpenFiles();
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(43, r, false));
    // The trailer's format field is 0 here, so the DXT1 format and its 4 bits per pixel come from
    // the native header.
    EXPECT_EQ(r->uc_Format, TEX_C_FmtDxt1);
    EXPECT_EQ(r->uc_Depth, 4);
    ASSERT_TRUE(TEX_LoadFileData(43, r));
    EXPECT_EQ(r->uc_MipLevels, 2);
    EXPECT_EQ(r->ul_PixelBytes, 10752u);
    TextureFileDesc* s = Record();
    // The header is intact, so the information pass succeeds. The missing byte is noticed only
    // when the data pass compares the body with the computed size.
    ASSERT_TRUE(TEX_LoadFileInfo(44, s, false));
    EXPECT_FALSE(TEX_LoadFileData(44, s));
}

TEST_F(TexFile, APalettisedReferenceResolvesByTheDisplaysPaletteSupport) {
    AddTexture(50, Tr(tt::kPaletted, tt::kFmt8, 8, 8, tt::kFlagKeepPalette), tt::BuildPalettedRef(0x60, 0x61));
    OpenFiles();
    struct Case {
        // The second row clears bit 0x1000 and nothing else, so that bit alone moves the
        // resolution from 1 to 5. With no stand-by key in the file, both rows still end at the raw
        // texture and its palette.
        uint32_t flags;
        uint32_t resolution;
    } cases[] = {{TEX_C_DspRenderer, 1}, {TEX_C_DspRenderer & ~0x1000u, 5}};
    for (const Case& c : cases) {
        // The list is emptied for each row; otherwise the raw texture and palette added by the
        // first row would still be there for the second.
        TEX_CloseList();
        TEX_InitList();
        const int16_t index = TEX_AddTexture(50, 0, 0);
        TextureFileDesc* r = Record();
        ASSERT_TRUE(TEX_LoadFileInfo(50, r, false));
        const int16_t raw = TEX_ResolvePaletted(c.flags, r, index);
        EXPECT_EQ(r->ul_Resolution, c.resolution);
        ASSERT_NE(TEX_GetTexture(raw), nullptr);
        EXPECT_EQ(TEX_GetTexture(raw)->ul_Key, 0x60u);
        // The reference's own entry ties the parts together: w_Linked leads to the raw texture and
        // w_Palette to the palette. The record keeps the raw index as well, in ul_ValueA.
        EXPECT_EQ(TEX_GetTexture(index)->w_Linked, raw);
        PaletteListEntry* p = TEX_GetPalette(TEX_GetTexture(index)->w_Palette);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ul_Key, 0x61u);
        EXPECT_EQ(p->uw_Flags & 0x18, 0x18);  // trailer flag 0x100 keeps the colours
        EXPECT_EQ(r->ul_ValueA, static_cast<uint32_t>(raw));
    }
}

TEST_F(TexFile, AReferenceWithAStandByOnADisplayWithoutPalettesTakesTheStandBy) {
    // A third key makes the body 12 bytes long and names the stand-by, which is taken when the
    // display flags are 0.
    AddTexture(51, Tr(tt::kPaletted, tt::kFmt8, 8, 8), tt::BuildPalettedRef(0x60, 0x61, 0x62));
    AddTexture(52, Tr(tt::kPaletted, tt::kFmt8, 8, 8), Bytes(9, 0));  // neither 8 nor 12 bytes
    OpenFiles();
    const int16_t index = TEX_AddTexture(51, 0, 0);
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(51, r, false));
    const int16_t stand_by = TEX_ResolvePaletted(0, r, index);
    EXPECT_EQ(r->ul_Resolution, 2u);
    EXPECT_EQ(TEX_GetTexture(stand_by)->ul_Key, 0x62u);
    TextureFileDesc* bad = Record();
    // A body of the wrong length does not fail the load. Its keys stay at -1, and the trouble
    // shows only when resolving returns -1, even for a display that supports palettes.
    ASSERT_TRUE(TEX_LoadFileInfo(52, bad, false));
    EXPECT_EQ(bad->l_RawKey, -1);
    EXPECT_EQ(bad->l_PaletteKey, -1);
    EXPECT_EQ(TEX_ResolvePaletted(TEX_C_DspRenderer, bad, TEX_AddTexture(52, 0, 0)), -1);
}

TEST_F(TexFile, DescriptionsAreSharedByKeyAndEachLoadReferencesTheBase) {
    tt::Description d;
    d.base_key = 0x70;
    d.params[0] = 0x3F800000u;
    AddTexture(53, Tr(tt::kDescription, 0, 0, 0), tt::BuildDescription(d));
    AddTexture(54, Tr(tt::kDescription, 0, 0, 0), {});
    OpenFiles();
    TextureFileDesc* a = Record();
    TextureFileDesc* b = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(53, a, true));
    // The second load finds the description already made for key 53, so both records return the
    // same pointer.
    ASSERT_TRUE(TEX_LoadFileInfo(53, b, true));
    TextureDescription* shared = TEX_RecordDescription(a);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(TEX_RecordDescription(b), shared);
    EXPECT_EQ(shared->aul_Params[0], 0x3F800000u);
    TextureListEntry* base = TEX_GetTexture(shared->w_BaseIndex);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->ul_Key, 0x70u);
    // One description exists, but the base was referenced once per load, which makes the count 2.
    // It is masked out of the state word before comparing.
    EXPECT_EQ(base->ul_State & TEX_C_CountMask, 2u);
    // An empty body gives the defaults.
    TextureFileDesc* e = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(54, e, true));
    TextureDescription* def = TEX_RecordDescription(e);
    EXPECT_EQ(def->ul_Word0, 0xC0DE1999u);
    EXPECT_EQ(def->ul_BaseKey, BIG_C_InvalidKey);
    // With an invalid base key there is no texture to reference, so the index stays -1.
    EXPECT_EQ(def->w_BaseIndex, -1);
    EXPECT_EQ(def->aul_Params[2], 0x80000000u);
}

TEST_F(TexFile, AnimatedListsReadTheirFramesInBothForms) {
    const std::vector<tt::Frame> frames = {{0x80, 2}, {0x81, 5}};
    AddTexture(55, Tr(tt::kAnimated, 0, 8, 8), tt::BuildAnimated(0x3, frames));
    OpenFiles();
    TextureFileDesc* r = Record();
    // The frame list is read even with information only, as with the other reference types.
    // ul_ValueA then holds the number of frames and ul_ValueC the first value given to the
    // builder.
    ASSERT_TRUE(TEX_LoadFileInfo(55, r, true));
    EXPECT_TRUE(r->uw_Options & TEX_C_OptNoPixels);
    ASSERT_EQ(r->ul_ValueA, 2u);
    EXPECT_EQ(r->ul_ValueC, 3u);
    TEX_tdst_AnimFrame* f = TEX_RecordFrames(r);
    EXPECT_EQ(f[1].ul_Key, 0x81u);
    EXPECT_EQ(f[1].w_Duration, 5);
    // Loading stores the frame's key but does not look it up in the texture list, so the index is
    // still -1.
    EXPECT_EQ(f[1].w_Index, -1);
    // The frame array is a separate block that the test must release itself, after its last read.
    FreeToOwner(f);
    // The stream form: frames of 6 bytes from offset 7.
    const Bytes stream = tt::BuildAnimated(0x3, frames, true);
    TextureFileDesc s{};
    // The loader is called directly here, without TEX_LoadFileInfo, so the record is zeroed and
    // given its option by hand. The last argument of the call selects the stream form.
    s.uw_Options = TEX_C_OptInfo;
    ASSERT_TRUE(TEX_LoadAnimated(stream.data(), static_cast<uint32_t>(stream.size()), &s, true));
    EXPECT_EQ(TEX_RecordFrames(&s)[1].ul_Key, 0x81u);
    FreeToOwner(TEX_RecordFrames(&s));
}

TEST_F(TexFile, ASpeedModeStreamGivesTheKeyTrailerAndBody) {
    const Bytes pixels = tt::Checker(2, 2, 32, 0x01020304u, 0x05060708u, 1);
    const tt::Trailer tga = Tr(tt::kTga, tt::kFmt32, 2, 2);
    const tt::Trailer anim = Tr(tt::kAnimated, 0, 8, 8);
    const Bytes frames = tt::BuildAnimated(1, {{0x80, 2}, {0x81, 5}}, true);
    archive::StreamWriter stream;
    stream.AddFile(0x10, archivetest::Text("another file"));
    stream.AddFile(0x61, tt::BuildTextureStreamFile(0x61, tga, tt::BuildTga(2, 2, 32, pixels, false)));
    // The same file is written twice because a stream is read forward: the information pass takes
    // one copy and the data pass the next. The animated list needs one copy, since only its
    // information pass is run.
    stream.AddFile(0x61, tt::BuildTextureStreamFile(0x61, tga, tt::BuildTga(2, 2, 32, pixels, false)));
    stream.AddFile(0x62, tt::BuildTextureStreamFile(0x62, anim, frames));
    AddTexture(0x61, tga, tt::BuildTga(2, 2, 32, pixels, false));
    // The archive's version of this list has no frames, so a count of 2 below can only come from
    // the stream.
    AddTexture(0x62, anim, tt::BuildAnimated(1, {}));
    writer_.AddStream(0xFD000001u, stream.Finish());
    OpenFiles();
    LOA_gb_DynamicLoading = 1;
    LOA_gul_CurrentStreamKey = 0;
    LOA_BeginSpeedMode(0xFD000001u);
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(0x61, r, false));
    EXPECT_EQ(r->uw_Width, 2);
    ASSERT_TRUE(TEX_LoadFileData(0x61, r));
    EXPECT_EQ(Bytes(r->puc_Pixels, r->puc_Pixels + 16), pixels);
    TextureFileDesc* a = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(0x62, a, false));
    ASSERT_EQ(a->ul_ValueA, 2u);  // frames of 6 bytes in a stream
    EXPECT_EQ(TEX_RecordFrames(a)[1].ul_Key, 0x81u);
    EXPECT_EQ(TEX_RecordFrames(a)[1].w_Duration, 5);
    FreeToOwner(TEX_RecordFrames(a));
    // The stream is used up: a further read finds nothing.
    EXPECT_FALSE(TEX_LoadFileData(0x61, r));
}

TEST_F(TexFile, UnknownTypesAndJpegFail) {
    AddTexture(56, Tr(tt::kJpeg, 0, 4, 4), Bytes(10, 0));
    AddTexture(57, Tr(8, 0, 4, 4), Bytes(10, 0));
    AddTexture(58, Tr(0, 0, 4, 4), Bytes(10, 0));
    // Added without the trailer helper, so the 31 zero bytes are the whole file.
    Add(59, Bytes(31, 0));  // shorter than a trailer
    OpenFiles();
    // The last key was never added, which covers a file that cannot be found. All five fail in the
    // information pass.
    for (uint32_t key : {56u, 57u, 58u, 59u, 0x12345u}) {
        TextureFileDesc* r = Record();
        EXPECT_FALSE(TEX_LoadFileInfo(key, r, false)) << key;
    }
}

// Files whose sizes do not fit their bodies: every one is refused by the pass
// that would read past the body.
TEST_F(TexFile, DamagedFilesAreRefused) {
    // info_fails names the pass that must refuse the file. When it is false, the information pass
    // has to succeed and the data pass has to fail.
    struct Case {
        const char* what;
        tt::Trailer trailer;
        Bytes body;
        bool info_fails;
    };
    Bytes tga = tt::BuildTga(4, 4, 32, Bytes(64, 1), false);
    Bytes big_map = tga;
    big_map[1] = 1;
    big_map[5] = 0xFF;  // colour map of 255 entries
    // 255 entries of 32 bits need 1020 bytes, while only 64 bytes follow the 18-byte header.
    big_map[7] = 32;
    Bytes truncated_tga = tga;
    truncated_tga.resize(tga.size() - 1);
    Bytes rle = tt::BuildTga(4, 4, 32, Bytes(64, 1), true);
    // The header still describes a valid image; the last packet is what runs out of input.
    rle.pop_back();
    Bytes wide_tga = tga;
    // The width is little-endian in bytes 12 and 13, so 0x01 and 0x10 make 0x1001.
    wide_tga[12] = 0x01;
    wide_tga[13] = 0x10;  // 4097
    Bytes bmp = tt::BuildBmp(4, 4, 24, Bytes(48, 3));
    bmp.pop_back();
    Bytes tall_bmp = tt::BuildBmp(4, 4, 24, Bytes(48, 3));
    // The height is a 32-bit field starting at byte 22, so byte 24 adds 65536 to the 4 already
    // there. Read as 16 bits it would still look like 4.
    tall_bmp[24] = 1;  // height 65540
    Bytes native = tt::BuildNative(2, 0, 4, 4, 1, Bytes(64 + 64, 0));
    native.pop_back();
    Bytes native_wide = tt::BuildNative(2, 0, 8192, 1, 0, Bytes(64, 0));
    Bytes native_mips = tt::BuildNative(2, 0, 4, 4, 300, Bytes(64, 0));
    Bytes anim = tt::BuildAnimated(0, {{1, 1}, {2, 2}});
    anim[6] = 200;  // 200 frames in a body of two
    Bytes proc = tt::BuildProcedural(0, 16, 16, 1, Bytes(4, 0), 40);
    Bytes proc_wide = tt::BuildProcedural(0, 5000, 16, 1, {});
    // Some bodies fit exactly, so the refusal must come from the value itself: 4 x 4 pixels at 12
    // bits fill the 24 bytes given, and 1 x 4097 at 8 bits fills 4097. Others miss by a single
    // byte, such as 17 bytes for an 18-byte TGA header or 63 for 64 bytes of raw pixels.
    const Case cases[] = {
        {"tga header", Tr(tt::kTga, tt::kFmt32, 4, 4), Bytes(17, 0), true},
        {"tga colour map", Tr(tt::kTga, tt::kFmt32, 4, 4), big_map, true},
        {"tga pixels", Tr(tt::kTga, tt::kFmt32, 4, 4), truncated_tga, false},
        {"tga run-length input", Tr(tt::kTga, tt::kFmt32, 4, 4), rle, false},
        {"tga 4097 wide", Tr(tt::kTga, tt::kFmt32, 4, 4), wide_tga, true},
        {"tga depth 12", Tr(tt::kTga, tt::kFmt32, 4, 4), tt::BuildTga(4, 4, 12, Bytes(24, 0), false), true},
        {"bmp pixels", Tr(tt::kBmp, tt::kFmt24, 4, 4), bmp, true},  // the header gives the rows' place and size
        {"bmp height", Tr(tt::kBmp, tt::kFmt24, 4, 4), tall_bmp, true},
        {"raw pixels", Tr(tt::kRaw, tt::kFmt32, 4, 4), Bytes(63, 0), false},
        {"raw 4097 high", Tr(tt::kRaw, tt::kFmt8, 1, 4097), Bytes(4097, 0), false},
        {"native data", Tr(tt::kNative, tt::kFmt32, 4, 4), native, false},
        {"native header", Tr(tt::kNative, tt::kFmt32, 4, 4), Bytes{2, 0, 0, 0, 0, 0, 0, 0}, true},
        {"native 8192 wide", Tr(tt::kNative, tt::kFmt32, 4, 4), native_wide, true},
        {"native 300 mips", Tr(tt::kNative, tt::kFmt32, 4, 4), native_mips, true},
        {"native zero size", Tr(tt::kNative, tt::kFmt32, 4, 4), tt::BuildNative(2, 5, 2, 2, 0, {}), false},
        {"animated frames", Tr(tt::kAnimated, 0, 4, 4), anim, true},
        {"animated header", Tr(tt::kAnimated, 0, 4, 4), Bytes(5, 0), true},
        {"procedural header length", Tr(tt::kProcedural, 0, 4, 4), proc, true},
        {"procedural 5000 wide", Tr(tt::kProcedural, 0, 4, 4), proc_wide, true},
        {"description", Tr(tt::kDescription, 0, 4, 4), Bytes(40, 0), true},
    };
    // Keys follow the table order from 0x100, and the second loop relies on that to pair each file
    // with its row.
    uint32_t key = 0x100;
    for (const Case& c : cases) AddTexture(key++, c.trailer, c.body);
    OpenFiles();
    key = 0x100;
    for (const Case& c : cases) {
        TextureFileDesc* r = Record();
        const bool info = TEX_LoadFileInfo(key, r, false);
        if (c.info_fails) {
            EXPECT_FALSE(info) << c.what;
        } else {
            // An early refusal would also be an error here, and stopping keeps the data pass from
            // running on a record that was not filled in.
            ASSERT_TRUE(info) << c.what;
            EXPECT_FALSE(TEX_LoadFileData(key, r)) << c.what;
        }
        ++key;
    }
}

}  // namespace
}  // namespace texturetest
