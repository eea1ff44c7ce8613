// The renderer's texture manager on a headless device: list textures made
// through the driver slots, palettes expanded at bind time, mip levels, the
// shadow render textures, named textures, indices outside the tables and
// animated textures showing their current frame.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "ImageFileWriter.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCtimer.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"
#include "fixtures/GraphicsFixture.h"

namespace {

using namespace gfx;
using gfxtest::Near;
using gfxtest::Pixel;

// Engine colour (red in the low byte) as a read-back pixel.
Pixel FromEngine(uint32_t c) {
    // Takes the bytes from the lowest up: 0x80FF4020 gives red 0x20, green 0x40, blue 0xFF and
    // alpha 0x80.
    return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF),
            static_cast<int>(c >> 24)};
}

// Runs the tests on the renderer's global device and the global texture manager, because the
// driver functions called here take no manager and are checked through g_TextureMgr.
class TextureMgr : public gfxtest::DeviceTest {
protected:
    void SetUp() override {
        PC_CreateGameSettings();
        // The size and window mode are stored before Create, which receives neither of them as an
        // argument.
        Settings().m.st_Video.l_Width = static_cast<int32_t>(width_);
        Settings().m.st_Video.l_Height = static_cast<int32_t>(height_);
        Settings().m.st_Video.l_FullScreen = 0;
        // The renderer's own device, headless, as the driver's init makes it.
        ASSERT_EQ(g_PCRender.Create(nullptr, nullptr), 0) << "no headless GL device (llvmpipe through EGL is needed)";
        dev_ = g_PCRender.GetDevice();
        // This reference is the fixture's own, on top of the one the renderer holds for its
        // device.
        dev_->AddRef();
        ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), S_OK);
        Settings().m.ul_Capabilities2 = 0;
        Settings().m.st_Video.al_Option[GSM_OPT_FULL_TEXTURES] = 1;
        // Room for 500 textures and 150 palettes, so the last valid indices are 499 and 149. The
        // test of outside indices relies on both limits.
        g_TextureMgr.Init(dev_, 500, 150);
    }
    void TearDown() override {
        // googletest runs TearDown even when an assertion in SetUp failed, so dev_ can still be
        // null here.
        if (dev_) {
            // The texture is unbound and the back buffer made the target again before the manager
            // closes, so the device no longer uses anything the manager is about to free.
            dev_->SetTexture(0, nullptr);
            Surface* bb = nullptr;
            if (dev_->GetBackBuffer(&bb) == S_OK) {
                dev_->SetRenderTarget(0, bb);
                // GetBackBuffer hands out a reference, which has to be given back once the target
                // is set.
                bb->Release();
            }
        }
        g_TextureMgr.Close();
        PC_DestroyGameSettings();
        DeviceTest::TearDown();
        // The renderer goes last: the manager and the base fixture are closed while its device
        // still exists.
        g_PCRender.Destroy();
    }

    static GameSettingsMgr& Settings() { return *PC_GetGameSettings(); }

    // A description as the texture pass hands it to slot 15.
    static TextureFileDesc Desc(uint16_t w, uint16_t h, uint8_t depth, uint8_t format, std::vector<uint8_t>& pixels,
                                uint16_t flags = 0, uint8_t mips = 0) {
        // The description only points at the caller's pixels, so the vector must outlive each call
        // that gets it. Taking it by non-const reference keeps temporaries out.
        TextureFileDesc d{};
        d.uw_Width = w;
        d.uw_Height = h;
        d.uc_Depth = depth;
        d.uc_TargetDepth = depth;
        d.uc_Format = format;
        d.uw_Flags = flags;
        d.uc_MipLevels = mips;
        d.puc_Pixels = pixels.data();
        d.ul_PixelBytes = static_cast<uint32_t>(pixels.size());
        return d;
    }

    static PaletteListEntry Palette(std::vector<uint32_t>& colors, uint16_t flags) {
        // The entry carries a pointer and no colour count, so the vector has to be long enough for
        // the texture's indices: 16 colours for 4-bit texels, 256 for 8-bit ones.
        PaletteListEntry p{};
        p.pul_Colors = colors.data();
        p.uw_Flags = flags;
        return p;
    }

    // Draws texture `number` over the whole 64 x 64 target, texels as they are.
    void DrawTexture(int32_t number) {
        // Colour and alpha both come straight from the texture, with blending and filtering off,
        // so the pixels read back are the texels themselves. A 2 x 2 texture becomes four squares
        // of 32 pixels, a 4 x 4 one sixteen squares of 16.
        dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        dev_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        dev_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
        dev_->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
        dev_->SetSamplerState(0, SAMP_MIPFILTER, TEXF_NONE);
        dev_->SetRenderState(RS_ALPHABLENDENABLE, 0);
        dev_->SetRenderState(RS_ZENABLE, 0);
        // The bind is also where a texture with a changed palette is converted, so drawing is
        // enough to bring an entry up to date.
        g_TextureMgr.BindTexture(0, number);
        DrawRect(0, 0, 64, 64, 0.5f, 0xFFFFFFFFu);
    }

    // The first 32-bit texel of a level of the entry's system-memory copy.
    static uint32_t SysTexel(const PCTexture* t, uint32_t level, uint32_t x = 0, uint32_t y = 0) {
        LockedRect lr;
        // A fatal assertion needs a function that returns void, so this helper can only use
        // EXPECT.
        EXPECT_EQ(t->mp_SysTexture->LockRect(level, lr, nullptr, LOCK_READONLY), S_OK);
        uint32_t v = 0;
        // Rows are stepped by the pitch, which may be larger than the width times four. The value
        // comes back in the device's order: engine red 0xFF0000FF reads as 0xFFFF0000.
        std::memcpy(&v, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
        t->mp_SysTexture->UnlockRect(level);
        return v;
    }

    // A 2 x 2 palettised 8-bit texture in entry `index` showing palette `palette`.
    void PalettisedEntry(int32_t index, int32_t palette, std::vector<uint8_t> indices = {0, 1, 2, 3}) {
        // The indices are taken by value, so the description points at a copy that lives until
        // both driver calls are done.
        TextureFileDesc d = Desc(2, 2, 8, TEX_C_Fmt8, indices);
        Xbox_l_TextureCreate(nullptr, nullptr, &d, index);
        // The palette is attached by number in a second call, and the final -1 says that no other
        // entry serves as source.
        Xbox_l_TextureSetPalette(nullptr, index, index, palette, -1);
    }
};

TEST_F(TextureMgr, AFourBitSixteenColourTextureDrawsThroughItsPalette) {
    // 4 x 4 texels, indices 0-15 row by row, two a byte, high nibble first.
    std::vector<uint8_t> pixels = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::vector<uint32_t> colors(16);
    // Each index gets a colour of its own, so a wrong nibble order shows: index 3 has red 48,
    // green 207, blue 24 and alpha 0x40.
    for (uint32_t i = 0; i < 16; ++i) colors[i] = 0x40000000u | (i * 16) | ((255 - i * 16) << 8) | ((i * 8) << 16);
    struct Case {
        uint16_t flags;
        int alpha;
    } cases[] = {
        {TEX_C_Pal16, 255},                   // no alpha in the file: every colour opaque
        {TEX_C_Pal16 | TEX_C_PalAlpha, 0x40}, // alpha kept as the file gave it
    };
    for (const Case& c : cases) {
        // Both cases use texture 7 and palette 3, so the second also checks that new data replaces
        // the old in both tables.
        TextureFileDesc d = Desc(4, 4, 4, TEX_C_Fmt4, pixels);
        Xbox_l_TextureCreate(nullptr, nullptr, &d, 7);
        PaletteListEntry p = Palette(colors, c.flags);
        Xbox_l_PaletteSet(nullptr, &p, 3);
        Xbox_l_TextureSetPalette(nullptr, 7, 7, 3, -1);
        ASSERT_TRUE(g_TextureMgr.GetTexture(7)->ml_Palettised);
        DrawTexture(7);
        const gfxtest::Image img = ReadBack();
        for (uint32_t i = 0; i < 16; ++i) {
            Pixel want = FromEngine(colors[i]);
            // Only alpha depends on the flags; red, green and blue must match the palette in both
            // cases.
            want.a = c.alpha;
            // Samples the middle of each 16-pixel square: texel 6 is column 2 of row 1, read at
            // (40, 24).
            EXPECT_TRUE(Near(img.At(8 + 16 * (i % 4), 8 + 16 * (i / 4)), want, 1)) << "texel " << i << " flags "
                                                                                   << c.flags;
        }
    }
}

TEST_F(TextureMgr, StoringAPaletteAgainDirtiesExactlyItsTexturesUntilTheirNextBind) {
    // In engine order these are red, green and blue, each filling a whole palette, so any texel
    // tells which palette was used.
    std::vector<uint32_t> first(256, 0xFF0000FFu), second(256, 0xFF00FF00u), other(256, 0xFFFF0000u);
    PaletteListEntry p3 = Palette(first, 0), p5 = Palette(other, 0);
    Xbox_l_PaletteSet(nullptr, &p3, 3);
    Xbox_l_PaletteSet(nullptr, &p5, 5);
    PalettisedEntry(1, 3);
    PalettisedEntry(2, 3);
    PalettisedEntry(4, 5);
    // Binding all three clears their dirty flags, so a flag seen later must come from the second
    // store of palette 3.
    for (int32_t i : {1, 2, 4}) g_TextureMgr.BindTexture(0, i);
    for (int32_t i : {1, 2, 4}) ASSERT_EQ(g_TextureMgr.GetTexture(i)->ml_Dirty, 0) << i;
    EXPECT_EQ(SysTexel(g_TextureMgr.GetTexture(1), 0), 0xFFFF0000u);  // red as the device holds it

    p3 = Palette(second, 0);
    // Entries 1 and 2 show palette 3 and must be marked. Entry 4 shows palette 5 and must stay as
    // it is.
    Xbox_l_PaletteSet(nullptr, &p3, 3);
    EXPECT_EQ(g_TextureMgr.GetTexture(1)->ml_Dirty, 1);
    EXPECT_EQ(g_TextureMgr.GetTexture(2)->ml_Dirty, 1);
    EXPECT_EQ(g_TextureMgr.GetTexture(4)->ml_Dirty, 0);
    // Nothing is converted before the bind.
    EXPECT_EQ(SysTexel(g_TextureMgr.GetTexture(1), 0), 0xFFFF0000u);

    // Drawing entry 1 converts that entry alone: entry 2 shares the palette but keeps its flag and
    // its old red texels until it is bound itself.
    DrawTexture(1);
    EXPECT_EQ(g_TextureMgr.GetTexture(1)->ml_Dirty, 0);
    EXPECT_EQ(SysTexel(g_TextureMgr.GetTexture(1), 0), 0xFF00FF00u);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {0, 255, 0, 255}));
    EXPECT_EQ(g_TextureMgr.GetTexture(2)->ml_Dirty, 1);
    EXPECT_EQ(SysTexel(g_TextureMgr.GetTexture(2), 0), 0xFFFF0000u);
}

// Request 22 hands the driver the palette list's entry again, so textures
// showing it take its new colours; an index the list lacks changes nothing.
TEST_F(TextureMgr, RequestTwentyTwoSendsTheListsPaletteAgain) {
    TEX_InitList();
    // The list index returned here also serves as the driver's palette number, which is how
    // request 22 can name both with one value.
    const int16_t index = TEX_AddPalette(0x0A0000F1u, 1);
    PaletteListEntry* entry = TEX_GetPalette(index);
    ASSERT_NE(entry, nullptr);
    std::vector<uint32_t> red(256, 0xFF0000FFu), green(256, 0xFF00FF00u);
    entry->pul_Colors = red.data();
    Xbox_l_PaletteSet(nullptr, entry, index);
    PalettisedEntry(1, index);
    DrawTexture(1);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {255, 0, 0, 255}));

    // Only the list entry changes here. The driver still shows the red it was given until the
    // request passes the entry on again.
    entry->pul_Colors = green.data();
    Xbox_l_Request(22, static_cast<uintptr_t>(index));
    DrawTexture(1);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {0, 255, 0, 255}));

    // The list holds one palette, so its last index has no entry, and the picture must stay green.
    Xbox_l_Request(22, static_cast<uintptr_t>(TEX_C_MaxPalettes - 1));
    DrawTexture(1);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {0, 255, 0, 255}));
    entry->pul_Colors = nullptr;  // the test's own colours, not the list's to free
    TEX_CloseList();
}

TEST_F(TextureMgr, MipLevelsAndTheFullSizeSetting) {
    // Level n of the file is filled with the engine colour 0xFF0000(10 n).
    auto chain = [](uint32_t side, uint32_t levels) {
        std::vector<uint8_t> bytes;
        // The side halves with each level, so nine levels from 256 run down to a single texel.
        for (uint32_t n = 0; n < levels; ++n, side /= 2) {
            const uint32_t c = 0xFF000000u | (10 * n);
            // Bytes go in engine order, red first, so the level number sits in the red byte: level
            // 3 has red 30.
            for (uint32_t i = 0; i < side * side; ++i) bytes.insert(bytes.end(), {uint8_t(c), 0, 0, 0xFF});
        }
        return bytes;
    };
    struct Case {
        // Counts the levels below the largest one, so the file holds one more: 8 stands for nine
        // levels, 256 down to 1.
        uint8_t mips;
        int32_t full_size;
        // What the made texture must have. With mips 2 and full_size 0 the 256 level is dropped,
        // which leaves 128 and 64: side 128, two levels, first red 10.
        uint32_t side, levels;
        uint32_t first_red;  // red of the first level made
    } cases[] = {
        {8, 0, 128, 8, 10},   // the largest level is dropped
        {8, 1, 256, 9, 0},
        {1, 0, 256, 2, 0},    // too few levels to drop one
        {2, 0, 128, 2, 10},
    };
    for (const Case& c : cases) {
        Settings().m.st_Video.al_Option[GSM_OPT_FULL_TEXTURES] = c.full_size;
        std::vector<uint8_t> pixels = chain(256, c.mips + 1u);
        TextureFileDesc d = Desc(256, 256, 32, TEX_C_Fmt32, pixels, TEX_C_FlagMipmaps, c.mips);
        Xbox_l_TextureCreate(nullptr, nullptr, &d, 11);
        const PCTexture* t = g_TextureMgr.GetTexture(11);
        ASSERT_NE(t->mp_Texture, nullptr);
        SurfaceDesc level0;
        ASSERT_EQ(t->mp_Texture->GetLevelDesc(0, level0), S_OK);
        EXPECT_EQ(level0.width, c.side) << int(c.mips) << " " << c.full_size;
        EXPECT_EQ(level0.height, c.side);
        EXPECT_EQ(t->mp_Texture->GetLevelCount(), c.levels);
        // Alpha is masked off and red is looked for in bits 16 to 23, so a first red of 10 reads
        // as 0x000A0000.
        EXPECT_EQ(SysTexel(t, 0) & 0x00FFFFFFu, c.first_red << 16);  // red and blue exchanged
        // The next level is 10 higher whether or not the largest was dropped, which shows that the
        // later levels moved up along with the first.
        EXPECT_EQ(SysTexel(t, 1) & 0x00FFFFFFu, (c.first_red + 10) << 16);
    }
}

TEST_F(TextureMgr, DxtLevelsCountWholeBlocks) {
    Texture* probe = nullptr;
    // Creating a small texture asks the device whether it takes the format. Where it does not, the
    // test is skipped and not failed.
    if (dev_->CreateTexture(8, 8, 1, 0, FMT_DXT1, POOL_SYSTEMMEM, &probe) != S_OK) {
        GTEST_SKIP() << "no DXT1 textures on this device";
    }
    probe->Release();
    // 8 x 8 with three levels below it: 4 + 1 + 1 + 1 blocks of 8 bytes; the
    // 2 x 2 and 1 x 1 levels still take one block each.
    std::vector<uint8_t> pixels;
    // Each of the seven blocks is filled with its own value, 0x10 to 0x16, so one byte tells which
    // block was copied.
    for (uint8_t block = 0; block < 7; ++block) pixels.insert(pixels.end(), 8, uint8_t(0x10 + block));
    TextureFileDesc d = Desc(8, 8, 4, TEX_C_FmtDxt1, pixels, TEX_C_FlagMipmaps, 3);
    Xbox_l_TextureCreate(nullptr, nullptr, &d, 12);
    const PCTexture* t = g_TextureMgr.GetTexture(12);
    ASSERT_NE(t->mp_SysTexture, nullptr);
    ASSERT_EQ(t->mp_SysTexture->GetLevelCount(), 4u);
    // Level 0 takes blocks 0x10 to 0x13, so the next levels start at 0x14, 0x15 and 0x16. Counting
    // less than a block for a small level would shift the ones after it.
    const uint8_t first_block[] = {0x10, 0x14, 0x15, 0x16};
    for (uint32_t level = 0; level < 4; ++level) {
        LockedRect lr;
        ASSERT_EQ(t->mp_SysTexture->LockRect(level, lr, nullptr, LOCK_READONLY), S_OK);
        EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[0], first_block[level]) << level;
        // The eighth byte is the last of the block, so with the first it shows that a whole block
        // arrived.
        EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[7], first_block[level]) << level;
        t->mp_SysTexture->UnlockRect(level);
    }
}

TEST_F(TextureMgr, ShadowTexturesFollowTheSettings) {
    struct Case {
        uint32_t caps2;
        int32_t quality;
        uint32_t size;
    } cases[] = {{0, 2, 0}, {1, 0, 0}, {1, 1, 128}, {1, 2, 256}, {1, 5, 256}};
    for (const Case& c : cases) {
        Settings().m.ul_Capabilities2 = c.caps2;
        Settings().m.st_Video.al_Quality[3] = c.quality;
        // Freeing first makes each case start without shadow textures, so a size left from the
        // case before cannot pass for a new one.
        g_TextureMgr.FreeShadowTextures();
        g_TextureMgr.CreateShadowTextures();
        EXPECT_EQ(g_TextureMgr.GetShadowSize(), c.size) << c.caps2 << " " << c.quality;
        const PCTexture* last = g_TextureMgr.GetShadow(15);
        // Sixteen textures exist or none do: number 15 must be there exactly when the size is not
        // zero, and number 16 must be missing in either case.
        ASSERT_EQ(last != nullptr, c.size != 0);
        if (!last) continue;
        EXPECT_EQ(g_TextureMgr.GetShadow(16), nullptr);
        SurfaceDesc sd;
        ASSERT_EQ(last->mp_Texture->GetLevelDesc(0, sd), S_OK);
        EXPECT_EQ(sd.width, c.size);
        EXPECT_EQ(sd.format, static_cast<uint32_t>(FMT_R5G6B5));
        EXPECT_EQ(sd.usage, static_cast<uint32_t>(USAGE_RENDERTARGET));
    }
    // Made between frames, they leave the frame drawing where it drew.
    ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);
    EXPECT_TRUE(Near(ReadBack().At(40, 40), {0, 255, 0, 255}));
    Viewport vp;
    ASSERT_EQ(dev_->GetViewport(vp), S_OK);
    // The pixel check alone would miss a viewport left at shadow size, since one of 256 also
    // covers pixel (40, 40).
    EXPECT_EQ(vp.width, width_);
}

TEST_F(TextureMgr, ShadowTextureFifteenBindsAndSixteenStopsTheProgram) {
    Settings().m.ul_Capabilities2 = 1;
    Settings().m.st_Video.al_Quality[3] = 1;
    g_TextureMgr.CreateShadowTextures();
    // Shadow 15 cleared to black, drawn over a white target.
    ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), S_OK);
    // Shadow textures are bound through the same call as list textures: the bit marks the number
    // as a shadow, and the rest picks one of the sixteen.
    DrawTexture(static_cast<int32_t>(PCTextureMgr::kShadowBit | 15));
    EXPECT_TRUE(Near(ReadBack().At(30, 30), {0, 0, 0, 255}));

    // In this style googletest starts the test program anew for the child process instead of
    // carrying on in a plain fork, which suits a process whose graphics driver may run threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One past the last shadow ends the process with code 255, and the message is matched against
    // what the child wrote to its error stream.
    EXPECT_EXIT(g_TextureMgr.BindTexture(0, static_cast<int32_t>(PCTextureMgr::kShadowBit | 16)),
                testing::ExitedWithCode(255), "Maximum number of shadows exceeded");
}

TEST_F(TextureMgr, TheSettingsSwitchReachesTheShadowTextures) {
    Settings().m.ul_Capabilities2 = 1;
    // Quality starts at 0 and the copy is taken afterwards, so the shadow quality is the one field
    // that differs when ApplyVideo is called.
    Settings().m.st_Video.al_Quality[3] = 0;
    GameSettingsVideo v = Settings().m.st_Video;
    v.al_Quality[3] = 2;
    Settings().ApplyVideo(v);
    EXPECT_EQ(g_TextureMgr.GetShadowSize(), 256u);
    ASSERT_NE(g_TextureMgr.GetShadow(0), nullptr);
    // Going back to 0 must also free the textures, not just stop new ones from being made.
    v.al_Quality[3] = 0;
    Settings().ApplyVideo(v);
    EXPECT_EQ(g_TextureMgr.GetShadow(0), nullptr);
}

TEST_F(TextureMgr, NamedTexturesOfOneNameShareOneTexture) {
    const std::vector<uint32_t> px = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
    const qartools::Bytes file = qartools::BuildTga(3, 2, px, {});
    PCNamedTexture* a = g_TextureMgr.CreateTextureFromMemory("Menu\\Back.tga", file.data(),
                                                             static_cast<uint32_t>(file.size()), 1);
    PCNamedTexture* b = g_TextureMgr.CreateTextureFromMemory("Menu\\Back.tga", file.data(),
                                                             static_cast<uint32_t>(file.size()), 1);
    ASSERT_NE(a, nullptr);
    // The second call finds the name and returns the same record, raising its count to 2 instead
    // of making another texture.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->l_RefCount, 2);
    ASSERT_NE(a->p_Texture, nullptr);
    EXPECT_EQ(a->l_Width, 3);
    EXPECT_EQ(a->l_Height, 2);
    Texture* texture = a->p_Texture;
    texture->AddRef();  // to watch the manager's reference go
    // The count goes from 2 to 1 here, back to 2 through the find, and then to 0 through the two
    // releases that follow, after which the name is gone.
    g_TextureMgr.ReleaseTexture(a);
    EXPECT_EQ(g_TextureMgr.FindNamedTexture("Menu\\Back.tga"), b);
    g_TextureMgr.ReleaseTexture(b);  // the find's reference
    g_TextureMgr.ReleaseTexture(b);
    EXPECT_EQ(g_TextureMgr.FindNamedTexture("Menu\\Back.tga"), nullptr);
    // Release returns the references left. Zero means that the test held the last one and the
    // manager had let go of its own.
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(TextureMgr, ANamedTextureThatCannotBeMadeIsARecordWithoutTexture) {
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    PCNamedTexture* n = g_TextureMgr.CreateTextureFromMemory("Menu\\Broken.tga", junk, sizeof junk, 2);
    // Data that is no image still yields a record, so a caller has to look at p_Texture and not
    // just at the returned pointer.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->p_Texture, nullptr);
    EXPECT_EQ(n->l_Width, 0);
    EXPECT_EQ(n->l_Height, 0);
    EXPECT_EQ(n->s_Name, "Menu\\Broken.tga");
    EXPECT_EQ(g_TextureMgr.FindNamedTexture("Menu\\Broken.tga"), n);
    // Two releases are needed, one for the creation and one for the find just above.
    g_TextureMgr.ReleaseTexture(n);
    g_TextureMgr.ReleaseTexture(n);
    EXPECT_EQ(g_TextureMgr.FindNamedTexture("Menu\\Broken.tga"), nullptr);
}

TEST_F(TextureMgr, IndicesOutsideTheTablesAreIgnored) {
    std::vector<uint8_t> pixels(16, 0x7F);
    std::vector<uint32_t> colors(256, 0xFF123456u);
    TextureFileDesc d = Desc(2, 2, 32, TEX_C_Fmt32, pixels);
    PaletteListEntry p = Palette(colors, 0);
    // The last valid entry is filled first, so the loop has a real neighbour of index 500 that a
    // stray write could damage.
    Xbox_l_TextureCreate(nullptr, nullptr, &d, 499);
    // The first index past the table, -1, and both ends of the 16-bit range.
    for (int32_t bad : {500, -1, 32767, -32768}) {
        Xbox_l_TextureCreate(nullptr, nullptr, &d, bad);
        Xbox_l_TextureDelete(nullptr, bad);
        // The palette table is shorter, so 500 is swapped for 150, the first number past its end;
        // the other values lie outside both tables.
        Xbox_l_PaletteSet(nullptr, &p, bad == 500 ? 150 : bad);
        Xbox_l_PaletteDelete(nullptr, bad == 500 ? 150 : bad);
        Xbox_l_TextureSetPalette(nullptr, bad, -1, 0, -1);
        // The texture is valid here and the palette is not. The call must be dropped as a whole,
        // leaving entry 499 without a palette.
        Xbox_l_TextureSetPalette(nullptr, 499, -1, bad == 500 ? 150 : bad, -1);
        if (bad != -1) Xbox_l_TextureSetPalette(nullptr, 499, -1, 0, bad);  // -1: no source
        // Negative numbers other than -1 name shadow textures.
        if (bad >= 0) g_TextureMgr.BindTexture(0, bad);
        // The manager's own entries (the palette request reaches them directly).
        g_TextureMgr.UploadTexture(bad, &d);
        g_TextureMgr.DeleteTexture(bad);
        g_TextureMgr.StorePalette(bad == 500 ? 150 : bad, &p);
        g_TextureMgr.DeletePalette(bad == 500 ? 150 : bad);
        g_TextureMgr.SetTexturePalette(499, bad == 500 ? 150 : bad, -1);
        g_TextureMgr.SetTexturePalette(bad, 0, -1);
    }
    // After all the bad calls entry 499 still has its texture and shows no palette.
    const PCTexture* t = g_TextureMgr.GetTexture(499);
    EXPECT_NE(t->mp_Texture, nullptr);
    EXPECT_EQ(t->ml_Palette, -1);
    EXPECT_EQ(t->ml_Palettised, 0);
    // No valid palette number was stored, so the whole table must be empty; an index that wrapped
    // into it would show up here.
    for (int32_t i = 0; i < 150; ++i) EXPECT_EQ(g_TextureMgr.GetPalette(i), nullptr) << i;

    // A palette entry without colour data stores nothing.
    PaletteListEntry empty{};
    empty.uw_Flags = TEX_C_PalNoData;
    Xbox_l_PaletteSet(nullptr, &empty, 4);
    EXPECT_EQ(g_TextureMgr.GetPalette(4), nullptr);
}

TEST_F(TextureMgr, TextureColoursAndTheDeviceReset) {
    // Engine colours, red in the low byte; a 24-bit texture gets alpha 255.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    // Three bytes a texel with no alpha, so the fourth texel must come back with alpha 255 where
    // the 32-bit one keeps 128.
    std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    TextureFileDesc d32 = Desc(2, 2, 32, TEX_C_Fmt32, rgba);
    TextureFileDesc d24 = Desc(2, 2, 24, TEX_C_Fmt24, rgb);
    Xbox_l_TextureCreate(nullptr, nullptr, &d32, 20);
    Xbox_l_TextureCreate(nullptr, nullptr, &d24, 21);
    const Pixel want32[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
    const Pixel want24[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    auto check = [&](int32_t index, const Pixel* want) {
        DrawTexture(index);
        const gfxtest::Image img = ReadBack();
        for (uint32_t i = 0; i < 4; ++i) {
            // Each of the four texels covers 32 pixels, so the samples sit in the middle, at 16
            // and 48.
            EXPECT_TRUE(Near(img.At(16 + 32 * (i % 2), 16 + 32 * (i / 2)), want[i])) << index << " texel " << i;
        }
    };
    check(20, want32);
    check(21, want24);

    // A reset takes the device textures but leaves the system-memory copies, from which
    // RestoreAfterReset makes them again. The same colours are then drawn without a new upload.
    g_TextureMgr.ReleaseForReset();
    EXPECT_EQ(g_TextureMgr.GetTexture(20)->mp_Texture, nullptr);
    EXPECT_NE(g_TextureMgr.GetTexture(20)->mp_SysTexture, nullptr);
    g_TextureMgr.RestoreAfterReset();
    ASSERT_NE(g_TextureMgr.GetTexture(20)->mp_Texture, nullptr);
    check(20, want32);
    check(21, want24);

    // A delete drops both copies, unlike the release for a reset.
    Xbox_l_TextureDelete(nullptr, 20);
    EXPECT_EQ(g_TextureMgr.GetTexture(20)->mp_Texture, nullptr);
    EXPECT_EQ(g_TextureMgr.GetTexture(20)->mp_SysTexture, nullptr);
}

TEST_F(TextureMgr, ACopiedEntryShowsItsSourceThroughItsOwnPalette) {
    std::vector<uint32_t> red(256, 0xFF0000FFu), blue(256, 0xFFFF0000u);
    PaletteListEntry p1 = Palette(red, 0), p2 = Palette(blue, 0);
    Xbox_l_PaletteSet(nullptr, &p1, 1);
    Xbox_l_PaletteSet(nullptr, &p2, 2);
    PalettisedEntry(30, 1);
    // Entry 31 gets palette 2 and takes entry 30 as its source, so it shows the same indices in
    // other colours.
    Xbox_l_TextureSetPalette(nullptr, 31, 32, 2, 30);
    const PCTexture* copy = g_TextureMgr.GetTexture(31);
    EXPECT_EQ(copy->ml_Palettised, 1);
    EXPECT_EQ(copy->ml_Palette, 2);
    // The colours are expanded into the texture itself, so two entries with different palettes
    // cannot share one.
    EXPECT_NE(copy->mp_Texture, g_TextureMgr.GetTexture(30)->mp_Texture);
    DrawTexture(31);
    EXPECT_TRUE(Near(ReadBack().At(5, 5), {0, 0, 255, 255}));
    // Entry 30 is drawn after its copy, to show that converting the copy left the source red.
    DrawTexture(30);
    EXPECT_TRUE(Near(ReadBack().At(5, 5), {255, 0, 0, 255}));

    // A true-colour source is shared, not copied.
    std::vector<uint8_t> rgba(16, 0xFF);
    TextureFileDesc d = Desc(2, 2, 32, TEX_C_Fmt32, rgba);
    Xbox_l_TextureCreate(nullptr, nullptr, &d, 33);
    // Asking for palette 1 has no effect on the texels of a true-colour source, so both entries
    // can point at one texture.
    Xbox_l_TextureSetPalette(nullptr, 34, 33, 1, 33);
    EXPECT_EQ(g_TextureMgr.GetTexture(34)->mp_Texture, g_TextureMgr.GetTexture(33)->mp_Texture);

    // Deleting palette 1 takes the textures of the entries that show it.
    Xbox_l_PaletteDelete(nullptr, 1);
    EXPECT_EQ(g_TextureMgr.GetPalette(1), nullptr);
    // Entry 30 shows palette 1 and loses its texture. Entry 31 came from it but shows palette 2,
    // so it keeps its own.
    EXPECT_EQ(g_TextureMgr.GetTexture(30)->mp_Texture, nullptr);
    EXPECT_NE(g_TextureMgr.GetTexture(31)->mp_Texture, nullptr);
}

TEST_F(TextureMgr, RequestThirtySevenReplacesTheTexelsWithItsColours) {
    std::vector<uint32_t> red(256, 0xFF0000FFu);
    PaletteListEntry p = Palette(red, 0);
    Xbox_l_PaletteSet(nullptr, &p, 1);
    PalettisedEntry(40, 1);
    // Four colours of a 2 x 2 buffer, engine order (red in the low byte).
    const uint32_t colors[4] = {0xFFFF0000u, 0xFF00FF00u, 0x80FFFFFFu, 0xFF000000u};
    // The request names the colours, the texture entry, the width and the height, in that order.
    DSP_tdst_TextureColors r{colors, 40, 2, 2};
    EXPECT_EQ(Xbox_l_Request(DSP_C_RequestTextureColors, reinterpret_cast<uintptr_t>(&r)), 0u);
    const PCTexture* t = g_TextureMgr.GetTexture(40);
    // The entry stops being palettised, which is why storing palette 1 again further down must not
    // bring the red back.
    EXPECT_EQ(t->ml_Palettised, 0);
    EXPECT_EQ(SysTexel(t, 0, 0, 0), 0xFF0000FFu) << "stored with red and blue exchanged";
    // Column 0 of row 1 is the third colour. Its alpha of 0x80 has to come through unchanged.
    EXPECT_EQ(SysTexel(t, 0, 0, 1), 0x80FFFFFFu);
    DrawTexture(40);
    EXPECT_TRUE(Near(ReadBack().At(5, 5), FromEngine(colors[0])));
    EXPECT_TRUE(Near(ReadBack().At(40, 5), FromEngine(colors[1])));
    // The palette sent again no longer shows through.
    Xbox_l_PaletteSet(nullptr, &p, 1);
    DrawTexture(40);
    EXPECT_TRUE(Near(ReadBack().At(5, 5), FromEngine(colors[0])));

    // A buffer of another size remakes the texture at that size.
    std::vector<uint32_t> big(16, 0xFF00FF00u);
    // The last of the sixteen colours differs from the rest, so reading texel (3, 3) proves both
    // the new size and the row order.
    big[15] = 0xFF0000FFu;
    DSP_tdst_TextureColors r4{big.data(), 40, 4, 4};
    Xbox_l_Request(DSP_C_RequestTextureColors, reinterpret_cast<uintptr_t>(&r4));
    EXPECT_EQ(SysTexel(t, 0, 3, 3), 0xFFFF0000u);

    // An entry sharing another's textures gets its own: the other keeps its texels.
    std::vector<uint8_t> rgba(16, 0xFF);
    TextureFileDesc d = Desc(2, 2, 32, TEX_C_Fmt32, rgba);
    Xbox_l_TextureCreate(nullptr, nullptr, &d, 33);
    // Entry 34 now shares the texture of the true-colour entry 33, which makes the next request a
    // write to shared texels.
    Xbox_l_TextureSetPalette(nullptr, 34, 33, 1, 33);
    DSP_tdst_TextureColors shared{colors, 34, 2, 2};
    Xbox_l_Request(DSP_C_RequestTextureColors, reinterpret_cast<uintptr_t>(&shared));
    EXPECT_NE(g_TextureMgr.GetTexture(34)->mp_Texture, g_TextureMgr.GetTexture(33)->mp_Texture);
    // Entry 33 must still be white: writing into the shared texture would have put the first
    // colour here.
    EXPECT_EQ(SysTexel(g_TextureMgr.GetTexture(33), 0), 0xFFFFFFFFu);

    // No colours, no size or an index outside the table change nothing.
    DSP_tdst_TextureColors none{nullptr, 40, 2, 2}, empty{colors, 40, 0, 2}, outside{colors, 500, 2, 2};
    for (const DSP_tdst_TextureColors* bad : {&none, &empty, &outside})
        Xbox_l_Request(DSP_C_RequestTextureColors, reinterpret_cast<uintptr_t>(bad));
    // The red corner of the 4 x 4 buffer is still there, so none of the three requests touched
    // entry 40.
    EXPECT_EQ(SysTexel(t, 0, 3, 3), 0xFFFF0000u);
}

// An animated texture is never uploaded; binding its number shows the frame
// its list entry links to, and the next frame once the update moves on.
TEST_F(TextureMgr, AnAnimatedTextureShowsItsCurrentFrame) {
    TEX_InitList();
    TEX_AnimatedResetClock();
    auto entry = [](BIG_KEY key) {
        // The list index doubles as the driver's texture number below, so the list and the manager
        // speak of the same entry.
        const int16_t index = TEX_AddTexture(key, 0, 0);
        TEX_AddRef(index);
        return index;
    };
    const int16_t animated = entry(0x26000100u);
    const int16_t red = entry(0x26000101u), green = entry(0x26000102u);
    std::vector<uint8_t> red_px(16), green_px(16);
    for (int i = 0; i < 4; ++i) {
        // Four bytes a texel in the order red, green, blue, alpha.
        std::memcpy(&red_px[i * 4], "\xFF\x00\x00\xFF", 4);
        std::memcpy(&green_px[i * 4], "\x00\xFF\x00\xFF", 4);
    }
    TextureFileDesc dr = Desc(2, 2, 32, TEX_C_Fmt32, red_px), dg = Desc(2, 2, 32, TEX_C_Fmt32, green_px);
    Xbox_l_TextureCreate(nullptr, nullptr, &dr, red);
    Xbox_l_TextureCreate(nullptr, nullptr, &dg, green);
    // A true-colour entry's linked field holds its height, not a frame: point
    // it at the green texture to show it is not followed.
    TEX_GetTexture(red)->w_Linked = green;
    // The flag is what makes a bind follow the entry to its current frame. The red entry lacks it,
    // so its linked field is left alone.
    TEX_GetTexture(animated)->uw_Flags |= TEX_C_Animated;

    // The frame array comes from the main game allocator and goes to TEX_AnimatedAdd; the test
    // does not free it itself.
    auto* frames = static_cast<TEX_tdst_AnimFrame*>(
        zun::Allocator::MallocOrThrow(GetMainGameAllocator(), 2 * sizeof(TEX_tdst_AnimFrame)));
    // Each frame gives its texture key, how many ticks it is shown and its list index: red for two
    // ticks, then green for five.
    frames[0] = {0x26000101u, 2, red};
    frames[1] = {0x26000102u, 5, green};
    TEX_AnimatedAdd(animated, 2, 0, frames);

    // Nothing was uploaded under the animated number, so the red picture can come only from the
    // frame it links to.
    DrawTexture(animated);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {255, 0, 0, 255})) << "frame 0";
    DrawTexture(red);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {255, 0, 0, 255})) << "a frame texture drawn by itself";

    // At sixty ticks a second 0.0501 comes to 3.006, and the small surplus keeps the count at
    // three when it is cut to a whole number.
    TIM_gf_FrameTime = 0.0501f;  // three ticks: past frame 0's two
    TEX_AnimatedUpdateAll();
    DrawTexture(animated);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {0, 255, 0, 255})) << "frame 1";

    // One update brings three ticks, too few for frame 1's five. Two bring six, so the animation
    // passes its last frame and starts over.
    TEX_AnimatedUpdateAll();
    TEX_AnimatedUpdateAll();  // frame 1's five ticks run out
    DrawTexture(animated);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {255, 0, 0, 255})) << "frame 0 again";

    // The animation is released while its list entry still exists, and the list is closed after
    // it.
    TEX_AnimatedRelease(animated);
    TEX_CloseList();
}

}  // namespace
