// Pixel converters, the memory plan, palette files and the upload of one
// texture to the display's texture-create slot.
#include "Textures/TextureFixture.h"

namespace texturetest {
namespace {

namespace tt = texturetools;
using TexUpload = TextureTest;

// Reads pixel i as one 32-bit word, so that four channels are compared at once; i counts pixels,
// not bytes.
uint32_t Px(const uint8_t* p, size_t i) { return Word(p + 4 * i); }

TEST(TexSizes, MemoryOfAMipChain) {
    struct Case {
        uint16_t w, h, flags;
        // Flag 0x08 adds the levels down to 1 x 1. For 256 x 64 they run 16384 + 4096 + 1024 + 256
        // + 64 + 16 + 4 + 2 + 1 = 21847 pixels, 87388 bytes at 4 each: the shorter side stays at 1
        // while the longer one goes on halving.
        uint32_t bytes;
    } cases[] = {{256, 256, 0x08, 349524}, {256, 64, 0x08, 87388}, {256, 256, 0, 262144}, {256, 64, 0, 65536}};
    for (const Case& c : cases) {
        TextureFileDesc r{};
        r.uw_TargetWidth = c.w;
        r.uw_TargetHeight = c.h;
        r.uc_TargetDepth = 32;
        r.uw_Flags = c.flags;
        EXPECT_EQ(TEX_TextureMemorySize(&r), c.bytes) << c.w << "x" << c.h << " " << c.flags;
    }
    // The base level is not counted. The 256 x 64 case at half a byte a pixel is 128 x 32 (2048
    // bytes) plus 64 x 16 (512), 2560 in all. In the 16 x 16 case each of the three levels counts
    // 256 bytes, the size of 8 x 8, although the last two would be smaller.
    EXPECT_EQ(TEX_MipChainSize(16, 16, 4.0f, 3), 768u);
    EXPECT_EQ(TEX_MipChainSize(256, 64, 0.5f, 2), 2560u);
    EXPECT_EQ(TEX_MipChainSize(64, 64, 4.0f, 0), 0u);
}

TEST(TexSizes, NextPowerOfTwo) {
    // The two ends are special: 0 gives 1, and a number too large for any 32-bit power of two
    // gives 1 << 30.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 1}, {3, 4}, {64, 64}, {65, 128}, {0xFFFFFFFFu, 1u << 30}};
    for (auto [n, p] : cases) EXPECT_EQ(TEX_NextPowerOfTwo(n), p) << n;
}

TEST(TexConvert, HalvingAveragesWithShiftsAndDoublingRepeats) {
    // Two 32-bit pixels a row, two rows.
    std::vector<uint32_t> px = {0xFFFFFFFFu, 0xFFFFFFFFu, 0x03010400u, 0x01030004u};
    std::vector<uint32_t> out(2);
    TEX_HalveWidth32(reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(px.data()), 2, 2);
    EXPECT_EQ(out[0], 0xFCFCFCFCu);  // (63 + 63) x 2 per channel: the two low bits go
    EXPECT_EQ(out[1], 0x00000202u);  // (0 + 1) x 2, (1 + 0) x 2, 1 div 4 = 0
    TEX_HalveHeight32(reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(px.data()), 2, 2);
    EXPECT_EQ(out[0], 0x7E7E807Eu);  // (63 + 0) x 2 and (63 + 1) x 2
    std::vector<uint8_t> row = {1, 2, 3, 4};
    std::vector<uint8_t> wide(8);
    std::copy(row.begin(), row.end(), wide.begin());
    // Source and destination are one buffer. Writing from the front would put the second 1 over
    // the 2 before it was read, so the row has to be doubled from its end.
    TEX_DoubleWidth8(wide.data(), wide.data(), 4, 1);
    EXPECT_EQ(wide, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3, 4, 4}));
    std::vector<uint8_t> nibbles = {0x12, 0x34, 0, 0};
    // The width is in pixels, two to a byte with the high nibble first: 0x12 becomes 0x11, 0x22.
    TEX_DoubleWidth4(nibbles.data(), nibbles.data(), 4, 1);
    EXPECT_EQ(nibbles, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    std::vector<uint8_t> four = {0x12, 0x34, 0x56, 0x78};
    // Four-bit pixels are palette indices, so a blend of two would mean nothing: every second one
    // is kept, 1, 3, 5 and 7 here.
    TEX_HalveWidth4(four.data(), four.data(), 8, 1);
    EXPECT_EQ(four[0], 0x13);
    EXPECT_EQ(four[1], 0x57);
    std::vector<uint8_t> unpacked(4);
    // The count is in source bytes, so 2 gives four pixels.
    TEX_Unpack4To8(unpacked.data(), four.data(), 2);
    EXPECT_EQ(unpacked, (std::vector<uint8_t>{1, 3, 5, 7}));
}

TEST(TexConvert, ExpansionWorksInPlace) {
    std::vector<uint8_t> p = {10, 20, 30, 40, 50, 60, 0, 0};
    // Pixel 1 lies in bytes 3 to 5 and goes to bytes 4 to 7, while pixel 0 writes its alpha to
    // byte 3. The last pixel must be expanded first or the 40 is lost, and the buffer needs room
    // for the 32-bit result.
    TEX_Expand24To32(p.data(), p.data(), 2);
    EXPECT_EQ(p, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    std::vector<uint8_t> q = {10, 20, 30, 40, 50, 60, 0, 0};
    TEX_Expand24To32Swap(q.data(), q.data(), 2);
    EXPECT_EQ(q, (std::vector<uint8_t>{30, 20, 10, 255, 60, 50, 40, 255}));
    // Exchanging red and blue a second time restores the order and leaves alpha alone.
    TEX_SwapRedBlue32(q.data(), 2);
    EXPECT_EQ(q, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    // Separate buffers, five pixels.
    std::vector<uint8_t> src(15), out(20), swapped(20);
    // All fifteen bytes differ, so a byte taken from a wrong pixel or channel shows up.
    for (uint8_t i = 0; i < 15; ++i) src[i] = static_cast<uint8_t>(i + 1);
    TEX_Expand24To32(out.data(), src.data(), 5);
    TEX_Expand24To32Swap(swapped.data(), src.data(), 5);
    for (size_t p = 0; p < 5; ++p) {
        const uint8_t b0 = src[3 * p], b1 = src[3 * p + 1], b2 = src[3 * p + 2];
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4 * p, out.begin() + 4 * p + 4), (std::vector<uint8_t>{b0, b1, b2, 255})) << p;
        EXPECT_EQ(std::vector<uint8_t>(swapped.begin() + 4 * p, swapped.begin() + 4 * p + 4), (std::vector<uint8_t>{b2, b1, b0, 255})) << p;
    }
}

TEST(TexConvert, PaletteIndicesBeyondThePaletteGiveColourZero) {
    const uint32_t colors[16] = {0x11223344u, 0xAABBCCDDu, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01020304u};
    // Indices 15 and 16 stand on both sides of the palette's end; 200 lies far beyond it.
    const uint8_t src8[4] = {1, 200, 15, 16};
    std::vector<uint8_t> out(16);
    TEX_Palette8To32(out.data(), src8, 4, colors, 16);
    EXPECT_EQ(Px(out.data(), 0), 0xAABBCCDDu);
    EXPECT_EQ(Px(out.data(), 1), 0u);
    EXPECT_EQ(Px(out.data(), 2), 0x01020304u);
    EXPECT_EQ(Px(out.data(), 3), 0u);
    // The swapping form exchanges the lowest and third bytes and keeps the top one: 0xAABBCCDD
    // becomes 0xAADDCCBB.
    TEX_Palette8To32Swap(out.data(), src8, 1, colors, 16);
    EXPECT_EQ(Px(out.data(), 0), 0xAADDCCBBu);
    // In place, and the 4-bit form (high nibble first).
    std::vector<uint8_t> inplace = {1, 15, 0, 0, 0, 0, 0, 0};
    // Two index bytes grow to eight. Writing pixel 0 first would destroy the 15 in byte 1, so this
    // too relies on working from the end.
    TEX_Palette8To32(inplace.data(), inplace.data(), 2, colors, 16);
    EXPECT_EQ(Px(inplace.data(), 0), 0xAABBCCDDu);
    EXPECT_EQ(Px(inplace.data(), 1), 0x01020304u);
    const uint8_t src4[1] = {0xF1};
    TEX_Palette4To32Swap(out.data(), src4, 2, colors, 16);
    EXPECT_EQ(Px(out.data(), 0), 0x01040302u);
    EXPECT_EQ(Px(out.data(), 1), 0xAADDCCBBu);
}

// A record together with the memory it describes. r points into bytes, so the Image must outlive
// every use of r, and a copied Image would still have a record pointing at the first one's pixels.
struct Image {
    std::vector<uint8_t> bytes;
    TextureFileDesc r{};
    Image(uint16_t w, uint16_t h, uint8_t depth, size_t room = 0) {
        // A nonzero room replaces the computed size, which lets an image with a side of 0 still
        // have bytes to check.
        bytes.assign(room ? room : size_t{w} * h * depth / 8, 0);
        r.uw_Width = w;
        r.uw_Height = h;
        r.uc_Depth = depth;
        r.puc_Pixels = bytes.data();
        r.ul_PixelBytes = static_cast<uint32_t>(bytes.size());
        r.ul_RedMask = 0x00FF0000u;
        r.ul_GreenMask = 0x0000FF00u;
        r.ul_BlueMask = 0x000000FFu;
        // Only 32-bit pixels have a byte left for alpha, so other depths get an empty mask.
        r.ul_AlphaMask = depth == 32 ? 0xFF000000u : 0;
    }
};

TEST(TexConvert, ResamplingWeighsTheSpans) {
    Image src(3, 1, 32), dst(2, 1, 32);
    const uint32_t reds[3] = {30, 60, 90};
    for (int i = 0; i < 3; ++i) {
        const uint32_t v = reds[i] << 16 | 0xFF000000u;
        std::memcpy(&src.bytes[4 * i], &v, 4);
    }
    TEX_Resample(&src.r, &dst.r);
    // Columns 0 and 1 weigh 256 and 128; columns 1 and 2 weigh 128 and 255
    // (the last column is forced); divided by the step 384.
    EXPECT_EQ((Px(dst.bytes.data(), 0) >> 16) & 0xFF, (30u * 256 + 60 * 128) / 384);
    // (7680 + 22950) / 384 is 79 after truncation. An even weight of 256 for the last column would
    // give 80, so this value pins the forced 255.
    EXPECT_EQ((Px(dst.bytes.data(), 1) >> 16) & 0xFF, (60u * 128 + 90 * 255) / 384);
    // A side of 0 leaves the destination as it is.
    Image none(0, 4, 32, 16);
    // The 7s are a marker: a single byte written in spite of the width of 0 would break the
    // comparison.
    std::fill(none.bytes.begin(), none.bytes.end(), 7);
    TEX_Resample(&src.r, &none.r);
    EXPECT_EQ(none.bytes, std::vector<uint8_t>(16, 7));
}

TEST(TexConvert, NearestScalingWorksAtAnyWidth) {
    Image src(2, 2, 32), dst(2000, 3, 32);
    // Each source pixel holds its own number, 0 to 3, so a value in the output names the pixel it
    // came from.
    for (uint32_t i = 0; i < 4; ++i) std::memcpy(&src.bytes[4 * i], &i, 4);
    TEX_ScaleNearest32(&src.r, &dst.r);
    EXPECT_EQ(Px(dst.bytes.data(), 0), 0u);
    // The change from source column 0 to 1 is due near column 1000. The probes at 990 and 1010
    // leave some room for rounding in the step.
    EXPECT_EQ(Px(dst.bytes.data(), 990), 0u);
    EXPECT_EQ(Px(dst.bytes.data(), 1010), 1u);
    EXPECT_EQ(Px(dst.bytes.data(), 1999), 1u);
    // Row 2 of 3 falls in source row 1 (2 x 2 div 3), and its last column gives pixel 3.
    EXPECT_EQ(Px(dst.bytes.data(), 2 * 2000 + 1999), 3u);
}

TEST_F(TexUpload, PowerOfTwoConversionHalvesAndDoubles) {
    TextureFileDesc* r = Record();
    r->uw_Width = r->uw_Height = 64;
    r->uc_Depth = 32;
    // The width has to be halved and the height doubled, so one call covers both directions.
    r->uw_TargetWidth = 32;
    r->uw_TargetHeight = 128;
    r->ul_PixelBytes = 64 * 64 * 4;
    r->puc_Pixels = static_cast<uint8_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), r->ul_PixelBytes));
    for (uint32_t i = 0; i < 64 * 64; ++i) {
        // The ramp ends at 63 x 4 = 252, so it stays within the lowest channel.
        const uint32_t v = (i % 64) * 4;  // a ramp along x: 0, 4, 8, ...
        std::memcpy(r->puc_Pixels + 4 * i, &v, 4);
    }
    ASSERT_TRUE(TEX_ConvertPixels(r));
    EXPECT_EQ(r->uw_Width, 32);
    EXPECT_EQ(r->uw_Height, 128);
    // Output x averages columns 2x and 2x + 1: (8x div 4 + (8x + 4) div 4) x 2.
    for (uint32_t y : {0u, 1u, 127u}) {
        // For x = 5 the source columns hold 40 and 44: (10 + 11) x 2 = 42. The ramp does not
        // depend on y, so the repeated rows must give the same values.
        for (uint32_t x : {0u, 5u, 31u}) EXPECT_EQ(Px(r->puc_Pixels, y * 32 + x), (2 * x + 2 * x + 1) * 2) << x << "," << y;
    }
    // 48 cannot reach 32 by halving or doubling, so the conversion reports failure and resampling
    // is left to the caller.
    r->uw_Width = 48;
    r->uw_TargetWidth = 32;
    EXPECT_FALSE(TEX_ConvertPixels(r));
}

TEST_F(TexUpload, PaletteFilesByLength) {
    struct Case {
        uint32_t length;
        uint32_t colors;
        uint16_t flags;
        uint32_t first, second;  // the first two colours as stored, exchanged
    } cases[] = {
        {48, 16, 0x19, 0xFF030201u, 0xFF060504u},  {64, 16, 0x1B, 0x04030201u, 0x08070605u},
        {256, 16, 0x1B, 0x04030201u, 0x08070605u}, {768, 256, 0x18, 0xFF030201u, 0xFF060504u},
        {1024, 256, 0x1A, 0x04030201u, 0x08070605u}, {2176, 256, 0x1A, 0x04030201u, 0x08070605u},
        {100, 0, 0x04, 0, 0},
    };
    // The files take consecutive keys in the order of the cases. The second loop starts from the
    // same key and must walk them in that order.
    uint32_t key = 0x500;
    for (const Case& c : cases) {
        Bytes file(c.length);
        for (uint32_t i = 0; i < c.length; ++i) file[i] = static_cast<uint8_t>(i + 1);
        Add(key++, file);
    }
    OpenFiles();
    key = 0x500;
    for (const Case& c : cases) {
        PaletteListEntry* p = TEX_GetPalette(TEX_AddPalette(key++, 0));
        // A length that fits no known layout, 100 here, makes the load fail, and the entry keeps
        // flags that say so and no colour block.
        EXPECT_EQ(TEX_LoadPalette(p, true), c.colors != 0) << c.length;
        EXPECT_EQ(p->uw_Flags, c.flags) << c.length;
        if (!c.colors) {
            EXPECT_EQ(p->pul_Colors, nullptr);
            continue;
        }
        // Exchanged: first and third bytes of every colour.
        auto exchange = [](uint32_t v) { return (v & 0xFF00FF00u) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16); };
        // For the 48-byte file, the stored 0xFF030201 must come out as 0xFF010203.
        EXPECT_EQ(p->pul_Colors[0], exchange(c.first)) << c.length;
        EXPECT_EQ(p->pul_Colors[1], exchange(c.second)) << c.length;
    }
}

TEST_F(TexUpload, A24BitTgaReachesTheDriverSwappedWithAlpha) {
    AddTexture(0x600, Tr(tt::kTga, tt::kFmt24, 2, 1), tt::BuildTga(2, 1, 24, {10, 20, 30, 40, 50, 60}, false));
    OpenFiles();
    const int16_t index = TEX_AddTexture(0x600, 0, 0);
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(0x600, r, false));
    ASSERT_EQ(index, 0);
    TEX_PlanTextureMemory(Settings(), r, 1, 0);
    EXPECT_EQ(r->uc_TargetDepth, 32);
    // Two pixels at the target depth of 32 bits take 8 bytes. Settings word 4 shows the amount
    // planned, and word 3 is lower by the same amount.
    EXPECT_EQ(Settings()[4], 8u);
    EXPECT_EQ(Settings()[3], 0x1000000u - 8);
    TEX_UploadTexture(CurrentDisplay, TEX_GetTexture(index), r, index);
    ASSERT_EQ(testsupport::RecordingDriver::Uploads().size(), 1u);
    const testsupport::DriverUpload& call = testsupport::RecordingDriver::Uploads()[0];
    EXPECT_EQ(call.slot, 15);
    EXPECT_EQ(call.depth, 32);
    // Each pixel reaches the driver with its first and third bytes exchanged and an alpha of 255
    // added: 10, 20, 30 becomes 30, 20, 10, 255.
    EXPECT_EQ(Bytes(call.pixels.begin(), call.pixels.begin() + 8), (Bytes{30, 20, 10, 255, 60, 50, 40, 255}));
    TextureListEntry* e = TEX_GetTexture(index);
    EXPECT_TRUE(e->ul_State & TEX_C_Uploaded);
    EXPECT_EQ(e->w_Palette, 2);  // the uploaded width and height
    EXPECT_EQ(e->w_Linked, 1);
    // The record no longer holds pixels after the upload, so nothing may read them through it from
    // here on.
    EXPECT_EQ(r->puc_Pixels, nullptr);
}

TEST_F(TexUpload, ATextureOfTheAlternativeSetIsOfferedToSlot16First) {
    AddTexture(0x601, Tr(tt::kTga, tt::kFmt32, 2, 2, tt::kFlagAlternative), tt::BuildTga(2, 2, 32, Bytes(16, 9), false));
    OpenFiles();
    Settings()[0] |= TEX_C_DspAlternative;
    // With 0, slot 16 declines and a second call follows, which marks the entry uploaded. With 1,
    // slot 16 takes the texture: there is no second call and the entry is not marked.
    for (int answer : {0, 1}) {
        testsupport::RecordingDriver::Clear();
        testsupport::RecordingDriver::alt_path = answer;
        // A private add gives every round a new entry. A shared one would return the first round's
        // entry, already marked uploaded, and spoil the last check.
        const int16_t index = TEX_AddTexture(0x601, 0, 1);
        TextureFileDesc* r = Record();
        ASSERT_TRUE(TEX_LoadFileInfo(0x601, r, false));
        TEX_PlanTarget(Settings()[0], r);
        TEX_UploadTexture(CurrentDisplay, TEX_GetTexture(index), r, index);
        ASSERT_GE(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].slot, 16);
        EXPECT_EQ(Calls().size(), answer ? 1u : 2u);
        EXPECT_EQ((TEX_GetTexture(index)->ul_State & TEX_C_Uploaded) != 0, answer == 0);
    }
}

TEST_F(TexUpload, A24BitTextureDoubledToItsTargetIsStillWidened) {
    AddTexture(0x603, Tr(tt::kTga, tt::kFmt24, 2, 2), tt::BuildTga(2, 2, 24, tt::Checker(2, 2, 24, 0x030201, 0x060504, 1), false));
    OpenFiles();
    const int16_t index = TEX_AddTexture(0x603, 0, 0);
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(0x603, r, false));
    TEX_PlanTarget(TEX_C_DspRenderer, r);
    // Set after TEX_PlanTarget, which chooses targets of its own, so that the 2 x 2 image has to
    // be doubled both ways.
    r->uw_TargetWidth = r->uw_TargetHeight = 4;
    ASSERT_TRUE(TEX_PrepareUpload(TEX_C_DspRenderer, TEX_GetTexture(index), r));
    EXPECT_EQ(r->uw_Width, 4);
    EXPECT_EQ(r->uc_Depth, 32);
    // 4 x 4 pixels at 4 bytes: the buffer must have grown for the doubling and the widening
    // together.
    ASSERT_GE(r->ul_PixelBytes, 64u);
    // Row 0: pixels 0, 0, 1, 1; row 1 the same; then row 2 from source row 1.
    EXPECT_EQ(Px(r->puc_Pixels, 0), 0xFF010203u);
    EXPECT_EQ(Px(r->puc_Pixels, 3), 0xFF040506u);
    EXPECT_EQ(Px(r->puc_Pixels, 4), 0xFF010203u);
    // Pixel 8 opens row 2, which comes from source row 1, where the checker starts with the other
    // colour.
    EXPECT_EQ(Px(r->puc_Pixels, 8), 0xFF040506u);
}

TEST_F(TexUpload, AnUploadResamplesWhatCannotBeConverted) {
    Bytes pixels;
    for (int i = 0; i < 48 * 32; ++i) {
        // Blue, green, red and alpha all differ, so an exchange of channels can be told from an
        // image left as it was.
        for (uint8_t b : {uint8_t{0x40}, uint8_t{0x80}, uint8_t{0xC0}, uint8_t{0xFF}}) pixels.push_back(b);
    }
    AddTexture(0x602, Tr(tt::kTga, tt::kFmt32, 48, 32), tt::BuildTga(48, 32, 32, pixels, false));
    OpenFiles();
    const int16_t index = TEX_AddTexture(0x602, 0, 0);
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(0x602, r, false));
    TEX_PlanTarget(TEX_C_DspRenderer, r);
    // 48 to 32 is a ratio of 1.5, which halving cannot reach. TEX_PrepareUpload must fall back on
    // resampling and still succeed.
    r->uw_TargetWidth = 32;
    ASSERT_TRUE(TEX_PrepareUpload(TEX_C_DspRenderer, TEX_GetTexture(index), r));
    EXPECT_EQ(r->uw_Width, 32);
    EXPECT_EQ(r->uw_Height, 32);
    // A flat image stays flat (up to the weights' rounding), red and blue exchanged.
    const uint32_t p = Px(r->puc_Pixels, 5 * 32 + 7);
    // The lowest byte was 0x40 in the file and is 0xC0 now. The margin of 2 covers truncated
    // division by the weights.
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xC0, 2);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x40, 2);
    EXPECT_NEAR(static_cast<int>(p >> 24), 0xFF, 2);
}

TEST_F(TexUpload, PalettisedExpansionIsBoundedByItsInputs) {
    TextureFileDesc* raw = Record();
    raw->uw_Width = raw->uw_Height = 2;
    raw->uc_Depth = 8;
    raw->ul_PixelBytes = 4;
    raw->puc_Pixels = static_cast<uint8_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), 4));
    // Index 15 is the last colour of a 16-colour palette and 16 the first beyond it, so the limit
    // is tested from both sides.
    const uint8_t indices[4] = {0, 1, 15, 16};
    std::memcpy(raw->puc_Pixels, indices, 4);
    PaletteListEntry palette{};
    uint32_t colors[16] = {0x000000FFu, 0x0000FF00u};
    colors[15] = 0x00FF0000u;
    palette.pul_Colors = colors;
    palette.uw_Flags = TEX_C_Pal16;
    // Only the size is given: the expansion fills in the depth and the pixels.
    TextureFileDesc* r = Record();
    r->uw_Width = r->uw_Height = 2;
    // The last argument asks for red and blue to be exchanged, so colour 0, 0x000000FF, arrives as
    // 0x00FF0000.
    ASSERT_TRUE(TEX_ExpandPaletted(r, raw, &palette, true));
    EXPECT_EQ(r->uc_Depth, 32);
    EXPECT_EQ(Px(r->puc_Pixels, 0), 0x00FF0000u);
    EXPECT_EQ(Px(r->puc_Pixels, 1), 0x0000FF00u);
    EXPECT_EQ(Px(r->puc_Pixels, 2), 0x000000FFu);
    EXPECT_EQ(Px(r->puc_Pixels, 3), 0u);  // beyond the 16 colours
    // Refusals: no colours, too few raw pixels, another depth.
    TextureFileDesc* big = Record();
    // 3 x 3 needs nine indices and raw holds four bytes; the expansion must refuse instead of
    // reading past them.
    big->uw_Width = big->uw_Height = 3;
    EXPECT_FALSE(TEX_ExpandPaletted(big, raw, &palette, false));
    PaletteListEntry empty{};
    empty.uw_Flags = TEX_C_PalNoData;
    EXPECT_FALSE(TEX_ExpandPaletted(r, raw, &empty, false));
    // 16-bit pixels are not palette indices, so the same raw texture is refused although its size
    // and palette still fit.
    raw->uc_Depth = 16;
    EXPECT_FALSE(TEX_ExpandPaletted(r, raw, &palette, false));
}

}  // namespace
}  // namespace texturetest
