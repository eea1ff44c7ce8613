// Image files read from memory (TGA, DDS, BMP), the BMP writer, the box filter
// of mip chains and the level-size helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ImageFileWriter.h"
#include "Platform/Graphics/Image.h"

using namespace gfx;
using qartools::Bytes;

namespace {

// A 5 x 3 picture (odd sizes: no power-of-two rounding may hide) with runs of
// equal pixels across row ends, so that run-length files use both packet kinds.
const std::vector<uint32_t> kPicture = {
    0x80102030, 0x80102030, 0x80102030, 0xFF405060, 0x00708090,
    0x00708090, 0x00708090, 0x11223344, 0x55667788, 0x99AABBCC,
    0xDDEEFF00, 0x01020304, 0x01020304, 0x01020304, 0x01020304,
};
constexpr uint32_t kW = 5, kH = 3;

// Pixel (x, y) of level 0 as 0xAARRGGBB.
uint32_t PixelAt(const Image& image, uint32_t x, uint32_t y) {
    // at() throws when the image has no levels, so a reader that returned an empty image fails the
    // test here.
    const ImageLevel& level = image.levels.at(0);
    // Rows lie pitch bytes apart and a pixel takes 4 bytes: with a pitch of 20, pixel (2, 1)
    // starts at byte 28.
    const uint8_t* p = &level.bytes.at(size_t{y} * level.pitch + x * 4);
    // The bytes are stored blue, green, red, alpha. Shifting them together gives the same value on
    // a host of either byte order: 30 20 10 80 becomes 0x80102030.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The image must have exactly one level with tightly packed rows. Pass alpha as false when the
// format has no alpha channel; the fourth byte is then expected to be 0xFF.
void ExpectPicture(const Image& image, bool alpha) {
    // A failed ASSERT in a helper returns from the helper, not from the calling test. Here it
    // keeps the lines below from indexing a missing level.
    ASSERT_EQ(image.levels.size(), 1u);
    EXPECT_EQ(image.Width(), kW);
    EXPECT_EQ(image.Height(), kH);
    EXPECT_EQ(image.levels[0].pitch, kW * 4);
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            uint32_t want = kPicture[y * kW + x];
            // The picture's own alpha values vary (0x80, 0x00, 0x11 and so on), so a reader that
            // let them through instead of filling in 0xFF would be caught.
            if (!alpha) want |= 0xFF000000;
            EXPECT_EQ(PixelAt(image, x, y), want) << "pixel " << x << "," << y;
        }
    }
}

// Fills a level with a pattern that depends on its seed, so that swapped or shifted levels compare
// unequal. Values wrap at 256: seed 200 gives 200, 207, 214, 221, and after 249 comes 0.
Bytes Level(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

struct TgaCase {
    const char* name;
    qartools::TgaOptions options;
};

class TgaRead : public ::testing::TestWithParam<TgaCase> {};

// Whatever the stored row order, depth or packing, the same picture must come out with its top row
// first. The depth alone decides the format: 32 bits keep alpha, 24 bits give the X format with
// 0xFF in the fourth byte.
TEST_P(TgaRead, GivesTheTopRowFirstInTheDevicesLayout) {
    const TgaCase& c = GetParam();
    Bytes file = qartools::BuildTga(kW, kH, kPicture, c.options);
    Image image;
    std::string error;
    ASSERT_TRUE(ReadImageFile(file, image, error)) << error;
    EXPECT_EQ(image.format, c.options.depth == 32 ? FMT_A8R8G8B8 : FMT_X8R8G8B8);
    ExpectPicture(image, c.options.depth == 32);
}

// The name function makes the case name part of the test name, so names must be unique and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, TgaRead,
    ::testing::Values(TgaCase{"d32_top", {32, true, false, 0}}, TgaCase{"d32_bottom", {32, false, false, 0}},
                      TgaCase{"d24_top", {24, true, false, 0}}, TgaCase{"d24_bottom", {24, false, false, 0}},
                      TgaCase{"d32_top_rle", {32, true, true, 0}}, TgaCase{"d32_bottom_rle", {32, false, true, 0}},
                      TgaCase{"d24_top_rle", {24, true, true, 0}}, TgaCase{"d24_bottom_rle", {24, false, true, 3}},
                      TgaCase{"d32_image_id", {32, false, false, 7}}),
    [](const ::testing::TestParamInfo<TgaCase>& info) { return std::string(info.param.name); });

// Builds the file by hand, so the packet rules are checked without relying on BuildTga. As a plain
// TEST it runs as TgaRead.*, while the parameterized cases run as Files/TgaRead.*; a filter for
// one does not pick up the other.
TEST(TgaRead, RunPacketRepeatsOnePixelAndRawPacketCopiesItsPixels) {
    // 3 x 2, top-left origin, 32 bits: run packet 0x83 (4 pixels), raw packet 0x01 (2 pixels).
    Bytes file(18, 0);
    // Image type 10 is run-length encoded true colour.
    file[2] = 10;
    // Width and height are 16-bit little-endian fields at offsets 12 and 14. Their high bytes stay
    // 0 from the fill above.
    file[12] = 3;
    file[14] = 2;
    file[16] = 32;
    // 0x20 puts the origin at the top left and the low four bits give 8 alpha bits per pixel.
    file[17] = 0x28;
    // The top bit marks a run and the low seven bits hold the count less one: 0x83 is a run of 4,
    // 0x01 is 2 raw pixels, together the 6 pixels of 3 x 2. The run is longer than a row, so it
    // has to carry on into the second one.
    const uint8_t packets[] = {0x83, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 9, 10, 11, 12};
    file.insert(file.end(), std::begin(packets), std::end(packets));
    Image image;
    std::string error;
    ASSERT_TRUE(ReadImageFile(file, image, error)) << error;
    const uint32_t want[6] = {0x04030201, 0x04030201, 0x04030201, 0x04030201, 0x08070605, 0x0C0B0A09};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(PixelAt(image, i % 3, i / 3), want[i]) << i;
}

// Compressed data must pass through byte for byte, without decoding. Sizes round up to whole 4 x 4
// blocks, so the 3 x 2 and 1 x 1 levels still take one block.
TEST(DdsRead, BlockCompressedLevelsKeepTheirBlocks) {
    struct Case {
        uint32_t format, blockBytes;
    };
    for (Case c : {Case{FMT_DXT1, 8}, Case{FMT_DXT3, 16}, Case{FMT_DXT5, 16}}) {
        // 12 x 8: levels 12x8 (3x2 blocks), 6x4 (2x1), 3x2 (1x1), 1x1 (1x1).
        const uint32_t blocks[4] = {6, 2, 1, 1};
        std::vector<Bytes> levels;
        // Seeds 0, 50, 100 and 150 tell the levels apart, even the last two, which have equal
        // sizes. For DXT1 the sizes are 48, 16, 8 and 8 bytes.
        for (uint32_t l = 0; l < 4; ++l) levels.push_back(Level(blocks[l] * c.blockBytes, static_cast<uint8_t>(l * 50)));
        Image image;
        std::string error;
        ASSERT_TRUE(ReadImageFile(qartools::BuildDds(c.format, 12, 8, levels), image, error)) << error;
        EXPECT_EQ(image.format, c.format);
        ASSERT_EQ(image.levels.size(), 4u);
        const uint32_t sizes[4][2] = {{12, 8}, {6, 4}, {3, 2}, {1, 1}};
        // Counted in blocks per row, so the pitch is that of a row of blocks: 3 x 8 = 24 bytes for
        // the top level in DXT1, 3 x 16 = 48 in DXT3 and DXT5.
        const uint32_t pitches[4] = {3, 2, 1, 1};
        for (uint32_t l = 0; l < 4; ++l) {
            EXPECT_EQ(image.levels[l].width, sizes[l][0]);
            EXPECT_EQ(image.levels[l].height, sizes[l][1]);
            EXPECT_EQ(image.levels[l].pitch, pitches[l] * c.blockBytes);
            EXPECT_EQ(image.levels[l].bytes, levels[l]) << "level " << l;
        }
    }
}

TEST(DdsRead, ThirtyTwoBitLevelsWithAndWithoutAlpha) {
    // 4 x 2 -> 2 x 1 -> 1 x 1.
    std::vector<Bytes> levels = {Level(4 * 2 * 4, 1), Level(2 * 1 * 4, 100), Level(4, 200)};
    // Both formats are built from the same level bytes, so a difference in the result can come
    // just from how the fourth byte is treated.
    for (uint32_t format : {FMT_A8R8G8B8, FMT_X8R8G8B8}) {
        Image image;
        std::string error;
        ASSERT_TRUE(ReadImageFile(qartools::BuildDds(format, 4, 2, levels), image, error)) << error;
        EXPECT_EQ(image.format, format);
        ASSERT_EQ(image.levels.size(), 3u);
        for (uint32_t l = 0; l < 3; ++l) {
            Bytes want = levels[l];
            if (format == FMT_X8R8G8B8) {
                // Without alpha the reader has to overwrite the fourth byte of a pixel: 200, 207,
                // 214, 221 in the last level must come back as 200, 207, 214, 255.
                for (size_t i = 3; i < want.size(); i += 4) want[i] = 0xFF;
            }
            EXPECT_EQ(image.levels[l].bytes, want) << "format " << format << " level " << l;
            EXPECT_EQ(image.levels[l].pitch, image.levels[l].width * 4);
        }
        EXPECT_EQ(image.levels[2].width, 1u);
        EXPECT_EQ(image.levels[2].height, 1u);
    }
}

// Both depths are expected as X8R8G8B8 with 0xFF in the fourth byte, so a 32-bit BMP does not gain
// an alpha channel. The width of 5 makes 24-bit rows 15 bytes long, which tests the skipping of
// the padding byte.
TEST(BmpRead, RowOrdersAndDepths) {
    struct Case {
        uint32_t bits;
        bool topDown;
    };
    for (Case c : {Case{24, false}, Case{24, true}, Case{32, false}, Case{32, true}}) {
        Image image;
        std::string error;
        ASSERT_TRUE(ReadImageFile(qartools::BuildBmp(kW, kH, c.bits, c.topDown, kPicture), image, error)) << error;
        EXPECT_EQ(image.format, FMT_X8R8G8B8) << c.bits;
        ExpectPicture(image, false);
    }
}

TEST(BmpWrite, TwentyFourBitsBottomUpAndReadBack) {
    const Bytes bgra = qartools::PixelsAsBgra(kPicture);
    Bytes file;
    ASSERT_TRUE(EncodeBmp(bgra.data(), kW * 4, FMT_A8R8G8B8, kW, kH, file));
    const uint32_t stride = 16;  // 5 pixels x 3 bytes, padded to 4
    // 14 bytes of file header and 40 of information header, then three rows of 16: 102 bytes in
    // all.
    ASSERT_EQ(file.size(), 54u + stride * kH);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(file[22], kH);  // positive height: bottom-up
    // The first stored row is the picture's bottom row (0xDDEEFF00 first: blue, green, red).
    EXPECT_EQ(file[54], 0x00);
    EXPECT_EQ(file[55], 0xFF);
    EXPECT_EQ(file[56], 0xEE);
    Image image;
    std::string error;
    ASSERT_TRUE(ReadImageFile(file, image, error)) << error;
    // Alpha is lost in a 24-bit file, so the source's alpha bytes must not be expected back.
    ExpectPicture(image, false);

    // A padded source pitch and the 16-bit back-buffer format.
    const uint16_t rgb565[2] = {0xF800, 0x07E0};
    // Rows are 8 bytes apart but hold 4 bytes of pixels. An encoder that took the width for the
    // pitch would read the zero padding as the second row.
    uint8_t src[2][8] = {};
    std::memcpy(src[0], rgb565, 4);
    // Copies the green pixel alone, leaving pixel (1, 1) at zero. The picture is red, green over
    // green, black, so a swapped row or column shows up.
    std::memcpy(src[1], rgb565 + 1, 2);
    // The vector still holds the first BMP, so the pixel checks below also require that encoding
    // replaces its contents.
    ASSERT_TRUE(EncodeBmp(&src[0][0], 8, FMT_R5G6B5, 2, 2, file));
    ASSERT_TRUE(ReadImageFile(file, image, error)) << error;
    // Full 5-bit and 6-bit channels must widen to 0xFF: red 31 and green 63 both become 255, not
    // 248 or 252.
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(image, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(image, 0, 1), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(image, 1, 1), 0xFF000000u);

    // Block-compressed input and a zero width are refused by the return value.
    EXPECT_FALSE(EncodeBmp(bgra.data(), kW * 4, FMT_DXT1, kW, kH, file));
    EXPECT_FALSE(EncodeBmp(bgra.data(), kW * 4, FMT_A8R8G8B8, 0, kH, file));
}

// The file is built by a function that runs inside the test, so setting up the table creates no
// files. The reason ties a case to the check it is meant to reach; a refusal for another cause
// fails the test.
struct DamagedCase {
    const char* name;
    std::function<Bytes()> build;
    const char* reason;  // part of the error text
};

Bytes Tga32() { return qartools::BuildTga(kW, kH, kPicture, {32, true, false, 0}); }
Bytes TgaRle() { return qartools::BuildTga(kW, kH, kPicture, {32, true, true, 0}); }
// An 8 x 8 picture with its full chain: 2 x 2 blocks of 8 bytes make 32, and the 4 x 4, 2 x 2 and
// 1 x 1 levels take one block of 8 each.
Bytes Dxt1() { return qartools::BuildDds(FMT_DXT1, 8, 8, {Level(32, 1), Level(8, 2), Level(8, 3), Level(8, 4)}); }
Bytes Bmp24() { return qartools::BuildBmp(kW, kH, 24, false, kPicture); }
// Overwrites bytes in a copy and does not grow it, so at plus the number of new bytes must stay
// within the file. Calls can be nested to change several fields.
Bytes With(Bytes b, size_t at, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
    return b;
}
// Shortens a copy to its first keep bytes. A keep beyond the size would pad with zeros instead.
Bytes Cut(Bytes b, size_t keep) {
    b.resize(keep);
    return b;
}

// Offsets are those of the format's header fields. Some cases need a second change to reach their
// check: bmp_rows_cut also clears the size field at offset 2, or the file-size check would refuse
// it first. tga_rle_huge_claim asks for 4096 x 4096 pixels from 6 bytes of packets,
// tga_rle_run_past_image turns the first packet into a run of 128 in a picture of 15, and
// dds_levels_past_chain claims 5 levels where 8 x 8 has 4.
const DamagedCase kDamaged[] = {
    {"empty", [] { return Bytes{}; }, "0 bytes"},
    {"tga_short_header", [] { return Cut(Tga32(), 10); }, "no header"},
    {"tga_pixels_cut", [] { return Cut(Tga32(), Tga32().size() - 1); }, "need"},
    {"tga_zero_width", [] { return With(Tga32(), 12, {0, 0}); }, "size"},
    {"tga_too_large", [] { return With(Tga32(), 12, {0xFF, 0xFF, 0xFF, 0xFF}); }, "larger"},
    {"tga_depth_16", [] { return With(Tga32(), 16, {16}); }, "depth"},
    {"tga_colour_mapped", [] { return With(Tga32(), 2, {1}); }, "image type"},
    {"tga_alpha_bits_in_24", [] { return With(qartools::BuildTga(kW, kH, kPicture, {24, true, false, 0}), 17, {0x28}); },
     "alpha bits"},
    {"tga_right_to_left", [] { return With(Tga32(), 17, {0x38}); }, "right-to-left"},
    {"tga_id_past_end", [] { return With(Cut(Tga32(), 40), 0, {200}); }, "pass the end"},
    {"tga_map_past_end", [] { return With(With(Tga32(), 1, {1}), 5, {0xFF, 0xFF, 32}); }, "pass the end"},
    {"tga_rle_run_past_image", [] { return With(TgaRle(), 18, {0xFF}); }, "passes the image end"},
    {"tga_rle_cut", [] { return Cut(TgaRle(), TgaRle().size() - 2); }, "cut short"},
    {"tga_rle_ends_early", [] { return Cut(TgaRle(), TgaRle().size() - 5); }, "ends after"},
    {"tga_rle_huge_claim", [] { return With(Cut(TgaRle(), 24), 12, {0x00, 0x10, 0x00, 0x10}); }, "cannot come"},
    {"dds_short_header", [] { return Cut(Dxt1(), 64); }, "no header"},
    {"dds_header_size", [] { return With(Dxt1(), 4, {100}); }, "header size"},
    {"dds_no_size_flags", [] { return With(Dxt1(), 8, {0x01, 0x10}); }, "no size"},
    {"dds_pixel_format_size", [] { return With(Dxt1(), 76, {0}); }, "pixel-format size"},
    {"dds_zero_height", [] { return With(Dxt1(), 12, {0}); }, "size"},
    {"dds_levels_past_chain", [] { return With(Dxt1(), 28, {5}); }, "levels for"},
    {"dds_level_missing", [] { return Cut(Dxt1(), Dxt1().size() - 8); }, "need"},
    {"dds_dxt2", [] { return With(Dxt1(), 84, {'D', 'X', 'T', '2'}); }, "four-character"},
    {"dds_cube_map", [] { return With(Dxt1(), 113, {0x02}); }, "cube"},
    {"dds_24_bit",
     [] {
         Bytes b = qartools::BuildDds(FMT_X8R8G8B8, 2, 2, {Level(16, 0)});
         // Offset 88 holds the bits per pixel. The 16 data bytes would be enough for 2 x 2 pixels
         // of 3 bytes, so the refusal must come from the depth, not from missing data.
         return With(b, 88, {24});
     },
     "not taken"},
    {"dds_abgr_masks",
     [] {
         Bytes b = qartools::BuildDds(FMT_A8R8G8B8, 2, 2, {Level(16, 0)});
         // Offset 92 is the red mask, stored little-endian. It becomes 0x000000FF in place of
         // 0x00FF0000, which puts red in the lowest byte.
         return With(b, 92, {0xFF, 0, 0, 0});
     },
     "not taken"},
    {"bmp_short_header", [] { return Cut(Bmp24(), 30); }, "no header"},
    {"bmp_file_size", [] { return With(Bmp24(), 2, {0xFF, 0xFF, 0, 0}); }, "file size"},
    {"bmp_info_size", [] { return With(Bmp24(), 14, {12}); }, "information header"},
    {"bmp_info_past_end", [] { return With(Bmp24(), 14, {0xFF, 0xFF}); }, "information header"},
    {"bmp_planes", [] { return With(Bmp24(), 26, {2}); }, "planes"},
    {"bmp_8_bits", [] { return With(Bmp24(), 28, {8}); }, "bits per pixel"},
    {"bmp_compressed", [] { return With(Bmp24(), 30, {1}); }, "compression"},
    {"bmp_zero_width", [] { return With(Bmp24(), 18, {0, 0, 0, 0}); }, "size"},
    {"bmp_negative_width", [] { return With(Bmp24(), 18, {0xFB, 0xFF, 0xFF, 0xFF}); }, "size"},
    {"bmp_zero_height", [] { return With(Bmp24(), 22, {0, 0, 0, 0}); }, "size"},
    {"bmp_pixels_in_headers", [] { return With(Bmp24(), 10, {20}); }, "inside the headers"},
    {"bmp_pixels_past_end", [] { return With(Bmp24(), 10, {60}); }, "pass the end"},
    {"bmp_rows_cut", [] { return With(Cut(Bmp24(), Bmp24().size() - 1), 2, {0, 0, 0, 0}); }, "pass the end"},
};

class DamagedImage : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedImage, IsRefusedWithItsReasonAndLeavesNoImage) {
    const DamagedCase& c = GetParam();
    Image image;
    // Starts from a used image, so the last two checks prove that a failed read clears old
    // contents and does not merely leave a fresh image alone.
    image.format = 99;
    image.levels.resize(2);
    std::string error;
    EXPECT_FALSE(ReadImageFile(c.build(), image, error));
    // Matches a part of the message, so the wording around it, such as numbers, can change without
    // touching the table.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(image.levels.empty());
    EXPECT_EQ(image.format, 0u);
}

INSTANTIATE_TEST_SUITE_P(Headers, DamagedImage, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ImageFiles, TheUntouchedFixturesOfTheDamagedTableAreRead) {
    // The table's cases fail because of their one change, not because of the base file.
    for (const Bytes& file : {Tga32(), TgaRle(), Dxt1(), Bmp24()}) {
        Image image;
        std::string error;
        EXPECT_TRUE(ReadImageFile(file, image, error)) << error;
    }
}

// Compressed sizes count whole blocks: DXT1 at 5 x 5 takes 2 x 2 blocks of 8 bytes, 32 in all with
// a pitch of 16, and DXT5 at 2 x 9 takes 1 x 3 blocks of 16, which is 48. Uncompressed rows get no
// padding, so three 16-bit pixels take 6 bytes. Format 41 must give 0 for both size and pitch.
TEST(LevelSizes, ByFormatAndSize) {
    struct Case {
        uint32_t format, width, height;
        uint64_t size;
        uint32_t pitch;
    };
    const Case cases[] = {
        {FMT_DXT1, 1, 1, 8, 8},       {FMT_DXT1, 5, 5, 32, 16},   {FMT_DXT3, 4, 4, 16, 16},
        {FMT_DXT5, 8, 8, 64, 32},     {FMT_DXT5, 2, 9, 48, 16},   {FMT_A8R8G8B8, 3, 3, 36, 12},
        {FMT_X8R8G8B8, 7, 1, 28, 28}, {FMT_R5G6B5, 3, 1, 6, 6},   {FMT_A4R4G4B4, 2, 2, 8, 4},
        {41, 4, 4, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageLevelSize(c.format, c.width, c.height), c.size) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(ImageLevelPitch(c.format, c.width), c.pitch) << c.format << " " << c.width;
    }
    EXPECT_EQ(FullMipCount(1, 1), 1u);
    // The larger side sets the count, halved and rounded down until it reaches 1: 256 takes 8
    // halvings, so 9 levels. 5 x 3 goes to 2 x 1 and then 1 x 1.
    EXPECT_EQ(FullMipCount(256, 1), 9u);
    EXPECT_EQ(FullMipCount(5, 3), 3u);
}

// Pixels of 16-bit formats sit in the low half of their 32-bit entries.
struct FilterCase {
    const char* name;
    uint32_t format, width, height;
    std::vector<uint32_t> src;   // pixels, 32 or 16 bits each
    std::vector<uint32_t> want;  // max(1, w/2) x max(1, h/2)
};

class BoxFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(BoxFilter, AveragesTheTwoByTwoPixelsUnderEachDestinationPixel) {
    const FilterCase& c = GetParam();
    const uint32_t bytes = c.format == FMT_A8R8G8B8 || c.format == FMT_X8R8G8B8 ? 4 : 2;
    Bytes src(c.src.size() * bytes);
    // Copies the first 2 or 4 bytes of the entry, which for 16-bit formats is the pixel value on a
    // little-endian host.
    for (size_t i = 0; i < c.src.size(); ++i) std::memcpy(&src[i * bytes], &c.src[i], bytes);
    const uint32_t out_w = std::max(1u, c.width / 2), out_h = std::max(1u, c.height / 2);
    Bytes dst(c.want.size() * bytes + 3, 0xEE);  // 3 guard bytes
    ASSERT_TRUE(BoxFilterLevel(c.format, src.data(), c.width * bytes, c.width, c.height, dst.data(), out_w * bytes));
    ASSERT_EQ(c.want.size(), size_t{out_w} * out_h);
    for (size_t i = 0; i < c.want.size(); ++i) {
        // Cleared first because a 16-bit pixel fills just two of its bytes; the others must be 0
        // for the comparison.
        uint32_t got = 0;
        std::memcpy(&got, &dst[i * bytes], bytes);
        EXPECT_EQ(got, c.want[i]) << "pixel " << i;
    }
    // The guard bytes must keep their 0xEE, which shows that the filter did not write past the
    // last pixel.
    for (size_t i = c.want.size() * bytes; i < dst.size(); ++i) EXPECT_EQ(dst[i], 0xEE);
}

// Channels are averaged separately and halves round up. In argb_4x2 the right half has blue 255,
// 255, 255 and 1: 766 / 4 = 191.5, so 0xC0. In argb4444 the single row is its own partner: alpha
// (15 + 1 + 15 + 1) / 4 = 8, and blue likewise, giving 0x8008.
INSTANTIATE_TEST_SUITE_P(
    Levels, BoxFilter,
    ::testing::Values(
        // (0x10+0x20+0x30+0x42)/4 = 0x28.8, rounded to 0x29, per byte.
        FilterCase{"argb_2x2", FMT_A8R8G8B8, 2, 2, {0x10101010, 0x20202020, 0x30303030, 0x42424242}, {0x29292929}},
        FilterCase{"argb_4x2",
                   FMT_A8R8G8B8,
                   4,
                   2,
                   {0xFF000000, 0xFF000000, 0x000000FF, 0x000000FF, 0xFF000000, 0xFF000000, 0x000000FF, 0x00000001},
                   {0xFF000000, 0x000000C0}},
        // Odd width: the last column has no partner and is left out.
        FilterCase{"argb_3x1_odd", FMT_X8R8G8B8, 3, 1, {0x00000010, 0x00000030, 0x000000FF}, {0x00000020}},
        // Width 1: the column is its own partner.
        FilterCase{"argb_1x4", FMT_A8R8G8B8, 1, 4, {0x00000000, 0x00000008, 0x00000010, 0x00000030}, {0x00000004, 0x00000020}},
        // R5G6B5: red 31,31,0,0 -> 16 (15.5 rounded up); green 63,0,0,0 -> 16; blue 1,1,1,0 -> 1.
        FilterCase{"rgb565", FMT_R5G6B5, 2, 2, {0xF801, 0xF801, 0x07E1, 0x0000}, {(16u << 11) | (16u << 5) | 1u}},
        // A1R5G5B5: alpha set in 2 of 4 -> 1; in 1 of 4 -> 0.
        FilterCase{"argb1555", FMT_A1R5G5B5, 4, 2, {0x8000, 0x8000, 0x8000, 0, 0, 0, 0, 0}, {0x8000, 0x0000}},
        FilterCase{"argb4444", FMT_A4R4G4B4, 2, 1, {0xF00F, 0x1001}, {0x8008}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(BoxFilter, BlockCompressedFormatsAreNotFiltered) {
    uint8_t block[16] = {};
    uint8_t out[16] = {};
    EXPECT_FALSE(BoxFilterLevel(FMT_DXT1, block, 8, 4, 4, out, 8));
    Image image;
    std::string error;
    ASSERT_TRUE(ReadImageFile(Dxt1(), image, error)) << error;
    const size_t levels = image.levels.size();
    EXPECT_FALSE(BuildMipChain(image, 0));
    // A refused chain must leave the levels that came from the file in place.
    EXPECT_EQ(image.levels.size(), levels);
}

TEST(MipChain, FullChainDownToOnePixelAndAShorterOne) {
    // 8 x 2 of a left half 0x00 and a right half 0xFF (per byte, alpha too).
    std::vector<uint32_t> pixels(16);
    // i % 8 is the column, so both rows get the same split in the middle.
    for (uint32_t i = 0; i < 16; ++i) pixels[i] = (i % 8) < 4 ? 0x00000000 : 0xFFFFFFFF;
    Image image;
    std::string error;
    ASSERT_TRUE(ReadImageFile(qartools::BuildTga(8, 2, pixels, {32, true, false, 0}), image, error)) << error;
    // A count of 0 asks for the full chain, here four levels: the height reaches 1 first and stays
    // there while the width goes on halving.
    ASSERT_TRUE(BuildMipChain(image, 0));
    ASSERT_EQ(image.levels.size(), 4u);
    const uint32_t sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (uint32_t l = 0; l < 4; ++l) {
        EXPECT_EQ(image.levels[l].width, sizes[l][0]);
        EXPECT_EQ(image.levels[l].height, sizes[l][1]);
        EXPECT_EQ(image.levels[l].bytes.size(), size_t{sizes[l][0]} * sizes[l][1] * 4);
    }
    // The edge between the halves falls on a pixel border down to this level, so no mixed pixel
    // may appear yet.
    EXPECT_EQ(image.levels[2].bytes, (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The last step mixes the halves: (0 + 255 + 0 + 255) / 4 = 127.5, rounded up to 0x80.
    EXPECT_EQ(image.levels[3].bytes, (Bytes{0x80, 0x80, 0x80, 0x80}));

    // The image already has four levels. Ending with two shows that the chain is rebuilt from
    // level 0 and not added to.
    ASSERT_TRUE(BuildMipChain(image, 2));
    EXPECT_EQ(image.levels.size(), 2u);
    EXPECT_EQ(image.levels[1].bytes, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
