// TGA and BMP texture bodies made by other programs (tests/data/textures:
// ImageMagick 6.9 and FFmpeg 5.1 wrote them once from one 3 x 2 picture),
// read by the texture readers and compared with the picture FFmpeg decodes
// from each of them; and the forms the readers refuse.
#include <fstream>
#include <iterator>
#include <string>

#include "Textures/TextureFixture.h"
#include "fixtures/TestSupport.h"

namespace texturetest {
namespace {

namespace tt = texturetools;
using OutsideImages = TextureTest;

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Rgba& c) {
    return o << '(' << int{c.r} << ',' << int{c.g} << ',' << int{c.b} << ',' << int{c.a} << ')';
}

// The picture, top row first. Files without alpha hold it opaque.
constexpr uint32_t kW = 3, kH = 2;
constexpr Rgba kPicture[kH][kW] = {{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}},
                                   {{10, 20, 30, 255}, {200, 100, 50, 64}, {255, 255, 255, 255}}};

Bytes Fixture(const std::string& name) {
    std::ifstream in(testsupport::SourceDir() + "/tests/data/textures/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint8_t FormatOf(uint8_t depth) {
    return depth == 32 ? tt::kFmt32 : depth == 24 ? tt::kFmt24 : depth == 16 ? tt::kFmt1555 : tt::kFmt8;
}

// The loaded pixel (x, y counted from the top) as colours; 8-bit indices go
// through the colour table given (B, G, R entries `entry` bytes apart).
Rgba PixelAt(const TextureFileDesc* r, uint32_t x, uint32_t y, const uint8_t* table, uint32_t entry) {
    // The texture's rows run bottom first.
    const uint32_t row = r->uw_Height - 1 - y;
    const uint8_t* p = r->puc_Pixels + (size_t{row} * r->uw_Width + x) * (r->uc_Depth / 8);
    switch (r->uc_Depth) {
        case 32: return {p[2], p[1], p[0], p[3]};
        case 24: return {p[2], p[1], p[0], 255};
        case 16: {
            const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
            auto five = [](uint32_t f) { return static_cast<uint8_t>(f << 3); };
            return {five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31), static_cast<uint8_t>(v & 0x8000 ? 255 : 0)};
        }
        default: {
            const uint8_t* c = table + size_t{p[0]} * entry;
            return {c[2], c[1], c[0], 255};
        }
    }
}

TEST_F(OutsideImages, EveryAcceptedFormGivesThePicture) {
    struct Case {
        const char* file;
        uint8_t type, depth;
        bool alpha;        // the file keeps the picture's alpha
        bool five_bits;    // 1-5-5-5: compare the five bits each channel keeps
    };
    const Case cases[] = {
        {"tga24_id.tga", tt::kTga, 24, false, false},           // image-ID field, bottom-left origin
        {"tga32_bottomleft.tga", tt::kTga, 32, true, false},
        {"tga32_topleft.tga", tt::kTga, 32, true, false},       // top-left origin
        {"ff_tga32.tga", tt::kTga, 32, true, false},            // top-left, with the 2.0 footer
        {"tga24_rle.tga", tt::kTga, 24, false, false},          // run-length
        {"tga8_mapped.tga", tt::kTga, 8, false, false},         // image ID and colour map
        {"bmp24_bmp3.bmp", tt::kBmp, 24, false, false},         // classic header, padded rows
        {"bmp24_v5.bmp", tt::kBmp, 24, false, false},           // V5 header
        {"bmp32_v5.bmp", tt::kBmp, 32, true, false},            // V5 with channel masks
        {"ff_bmp32.bmp", tt::kBmp, 32, true, false},
        {"bmp16_555_v5.bmp", tt::kBmp, 16, false, true},        // masks without alpha: opaque
        {"ff_bmp8.bmp", tt::kBmp, 8, false, false},             // colour table, padded rows
    };
    uint32_t key = 0x700;
    std::vector<Bytes> bodies;
    for (const Case& c : cases) {
        bodies.push_back(Fixture(c.file));
        AddTexture(key++, Tr(c.type, FormatOf(c.depth), kW, kH), bodies.back());
    }
    OpenFiles();
    key = 0x700;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        TextureFileDesc* r = Record();
        ASSERT_TRUE(TEX_LoadFileInfo(key, r, false));
        EXPECT_EQ(r->uw_Width, kW);
        EXPECT_EQ(r->uw_Height, kH);
        ASSERT_EQ(r->uc_Depth, c.depth);
        ASSERT_TRUE(TEX_LoadFileData(key++, r));
        ASSERT_GE(r->ul_PixelBytes, kW * kH * c.depth / 8);
        // The colour table of an 8-bit file: the TGA's as the reader noted
        // it (24-bit entries), the BMP's after its 40-byte header.
        const uint8_t* table = c.type == tt::kTga ? r->puc_ColorMapInFile : bodies[i].data() + 54;
        if (c.depth == 8 && c.type == tt::kTga) {
            EXPECT_EQ(r->uc_ColorMapEntrySize, 24);
        }
        const uint32_t entry = c.type == tt::kTga ? 3 : 4;
        for (uint32_t y = 0; y < kH; ++y) {
            for (uint32_t x = 0; x < kW; ++x) {
                Rgba want = kPicture[y][x];
                if (!c.alpha) want.a = 255;
                Rgba got = PixelAt(r, x, y, table, entry);
                if (c.five_bits) {
                    // FFmpeg's decoding of the file is the picture at five bits a channel.
                    // (ImageMagick scaled each channel down to 0-31).
                    for (uint8_t* v : {&want.r, &want.g, &want.b}) *v = static_cast<uint8_t>(*v * 31 / 255 << 3);
                }
                EXPECT_EQ(got, want) << "pixel " << x << ", " << y;
            }
        }
    }
}

// The same picture stored the other ways round: a BMP with its rows top
// first (negative height), a TGA whose rows run right to left.
TEST_F(OutsideImages, RowsStoredTheOtherWayRoundGiveThePicture) {
    Bytes bmp = Fixture("bmp24_bmp3.bmp");
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    Bytes top_down = bmp;
    std::copy(bmp.begin() + 54, bmp.begin() + 66, top_down.begin() + 66);
    std::copy(bmp.begin() + 66, bmp.begin() + 78, top_down.begin() + 54);
    const int32_t minus_two = -2;
    std::memcpy(top_down.data() + 22, &minus_two, 4);

    Bytes tga = Fixture("tga24_id.tga");
    const size_t pixels_at = 18 + tga[0];
    ASSERT_EQ(tga.size(), pixels_at + kW * kH * 3);
    Bytes mirrored = tga;
    mirrored[17] |= 0x10;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            std::copy_n(tga.begin() + static_cast<long>(pixels_at + (y * kW + x) * 3), 3,
                        mirrored.begin() + static_cast<long>(pixels_at + (y * kW + kW - 1 - x) * 3));

    AddTexture(0x720, Tr(tt::kBmp, tt::kFmt24, kW, kH), top_down);
    AddTexture(0x721, Tr(tt::kTga, tt::kFmt24, kW, kH), mirrored);
    OpenFiles();
    for (uint32_t key : {0x720u, 0x721u}) {
        SCOPED_TRACE(key);
        TextureFileDesc* r = Record();
        ASSERT_TRUE(TEX_LoadFileInfo(key, r, false));
        ASSERT_TRUE(TEX_LoadFileData(key, r));
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                Rgba want = kPicture[y][x];
                want.a = 255;
                EXPECT_EQ(PixelAt(r, x, y, nullptr, 0), want) << x << ", " << y;
            }
    }
}

// Forms whose pixels the texture layouts cannot hold fail the load instead of
// giving another picture.
TEST_F(OutsideImages, FormsTheReadersCannotHoldAreRefused) {
    Bytes rle8 = Fixture("ff_bmp8.bmp");
    rle8[30] = 1;  // run-length rows
    Bytes masks_missing = Fixture("bmp24_bmp3.bmp");
    masks_missing[28] = 16;
    masks_missing[30] = 3;  // channel masks that would sit where the pixels are
    Bytes not_bmp = Fixture("bmp24_bmp3.bmp");
    not_bmp[0] = 'X';
    Bytes grey_rle = Fixture("tga_grey.tga");
    grey_rle[2] = 11;
    Bytes interleaved = Fixture("tga24_id.tga");
    interleaved[17] |= 0x40;
    Bytes stray_map = Fixture("tga24_id.tga");
    stray_map[5] = 2;  // map entries without a map
    stray_map[7] = 24;
    struct Case {
        const char* what;
        uint8_t type;
        Bytes body;
    };
    const Case cases[] = {
        {"grey-scale tga", tt::kTga, Fixture("tga_grey.tga")},
        {"run-length grey-scale tga", tt::kTga, grey_rle},
        {"interleaved tga", tt::kTga, interleaved},
        {"tga with map entries but no map", tt::kTga, stray_map},
        {"bmp with 5-6-5 masks", tt::kBmp, Fixture("bmp16_565_v5.bmp")},
        {"4-bit bmp", tt::kBmp, Fixture("bmp4_palette.bmp")},
        {"bmp with the OS/2 core header", tt::kBmp, Fixture("bmp24_os2.bmp")},
        {"run-length bmp", tt::kBmp, rle8},
        {"bmp whose masks are missing", tt::kBmp, masks_missing},
        {"bmp without its signature", tt::kBmp, not_bmp},
    };
    uint32_t key = 0x740;
    for (const Case& c : cases) AddTexture(key++, Tr(c.type, tt::kFmt24, kW, kH), c.body);
    // A record sized by the trailer alone, other than the header.
    AddTexture(0x760, Tr(tt::kTga, tt::kFmt24, 2, 3), Fixture("tga24_id.tga"));
    OpenFiles();
    key = 0x740;
    for (const Case& c : cases) {
        TextureFileDesc* r = Record();
        EXPECT_FALSE(TEX_LoadFileInfo(key++, r, false)) << c.what;
    }
    TextureFileDesc* r = Record();
    ASSERT_TRUE(TEX_LoadFileInfo(0x760, r, true));
    EXPECT_EQ(r->uw_Width, 2);
    EXPECT_FALSE(TEX_LoadFileData(0x760, r));
}

}  // namespace
}  // namespace texturetest
