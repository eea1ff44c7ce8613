// Texture formats, stages, sampling, fog and texture copies of the device.

#include <gtest/gtest.h>

#include <cstring>

#include "fixtures/GraphicsFixture.h"

namespace {

using namespace gfx;
using gfxtest::FromArgb;
using gfxtest::Image;
using gfxtest::Near;
using gfxtest::Pixel;

// Draws small textures over the render target and compares single pixels read back with values
// worked out by hand. The base fixture supplies the device, the drawing and the read-back, and the
// helpers here build texel bytes in memory order for the upload. A test sets its states, binds a
// texture or shader, draws, then reads the result, and a bound texture is taken off its stage
// before it is released. The later tests cover fog, render targets, copies between pools and the
// locking rules of levels, where the return codes matter as much as the pixels.
class Textures : public gfxtest::DeviceTest {
protected:
    // Colour and alpha both take argument 1 alone, so the vertex colour passed to DrawRect has no
    // effect on the result. Culling is off so that the winding of the rectangle does not matter.
    void TextureOnly() {
        dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        dev_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    }
};

// Low byte first, as 16-bit texels lie in memory: 0xF800 becomes 00 F8.
std::vector<uint8_t> Words16(std::initializer_list<uint16_t> w) {
    std::vector<uint8_t> b;
    for (uint16_t v : w) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    return b;
}

// Low byte first as well, so an A8R8G8B8 word lands as blue, green, red, alpha: 0xFF406080 becomes
// 80 60 40 FF.
std::vector<uint8_t> Words32(std::initializer_list<uint32_t> w) {
    std::vector<uint8_t> b;
    for (uint32_t v : w)
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return b;
}

// One 4x4 colour block of a single 5:6:5 colour (index 0 everywhere).
void ColourBlock(std::vector<uint8_t>& out, uint16_t c0) {
    // The block is eight bytes: two for each end colour and four for sixteen 2-bit indices. With
    // the indices at 0 each texel takes c0, whatever colour 1 holds.
    out.push_back(static_cast<uint8_t>(c0));
    out.push_back(static_cast<uint8_t>(c0 >> 8));
    out.insert(out.end(), {0, 0, 0, 0, 0, 0});  // colour 1 = 0, indices 0
}

// Level 0 of an 8x8 DXT texture: four blocks, row by row.
std::vector<uint8_t> DxtLevel(uint32_t format, const uint16_t colours[4], const uint8_t alphas[4]) {
    // DXT3 and DXT5 put an eight-byte alpha block before each colour block, so their level is 64
    // bytes. DXT1 gets the colour blocks alone, 32 bytes, and the alphas go unread.
    std::vector<uint8_t> out;
    for (int b = 0; b < 4; ++b) {
        if (format == FMT_DXT3) {
            // DXT3 keeps four bits of alpha per texel, two texels to a byte. 0x80 is cut to 8 and
            // stored as 0x88 for a pair; when sampled, 8 widens to 0x88, which is why the DXT3
            // case wants 0x88 and not 0x80.
            uint8_t nibble = static_cast<uint8_t>(alphas[b] >> 4);
            for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(nibble | (nibble << 4)));
        } else if (format == FMT_DXT5) {
            // DXT5 keeps two 8-bit end alphas and sixteen 3-bit indices. With the indices at 0
            // each texel takes the first alpha, so 0x80 comes through unchanged.
            out.insert(out.end(), {alphas[b], 0, 0, 0, 0, 0, 0, 0});
        }
        ColourBlock(out, colours[b]);
    }
    return out;
}

// Each format holds the same picture of red, green, blue and white quadrants, so one set of sample
// points serves them all.
TEST_F(Textures, EveryFormatUploadsAndSamples) {
    struct Case {
        uint32_t format;
        std::vector<uint8_t> texels;  // 2x2, or 8x8 DXT
        Pixel want[4];                // top-left, top-right, bottom-left, bottom-right
    };
    const uint16_t dxt_colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const uint8_t dxt_alphas[4] = {0xFF, 0x80, 0xFF, 0x00};
    // The colour channels are either 0 or full scale, so they widen to 0 or 255 exactly and the
    // formats differ in alpha. X formats must read as 255 even though their unused bits are 0
    // here. In A1R5G5B5, 0x03E0 has its top bit clear and gives 0; in A4R4G4B4 the leading 8 of
    // 0x80F0 widens to 0x88.
    std::vector<Case> cases = {
        {FMT_A8R8G8B8, Words32({0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0x00FFFFFFu}),
         {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {255, 255, 255, 0}}},
        {FMT_X8R8G8B8, Words32({0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu}),
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
        {FMT_R5G6B5, Words16({0xF800, 0x07E0, 0x001F, 0xFFFF}),
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
        {FMT_X1R5G5B5, Words16({0x7C00, 0x03E0, 0x001F, 0x7FFF}),
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
        {FMT_A1R5G5B5, Words16({0xFC00, 0x03E0, 0x801F, 0xFFFF}),
         {{255, 0, 0, 255}, {0, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
        {FMT_A4R4G4B4, Words16({0xFF00, 0x80F0, 0xF00F, 0x0FFF}),
         {{255, 0, 0, 255}, {0, 255, 0, 0x88}, {0, 0, 255, 255}, {255, 255, 255, 0}}},
        {FMT_DXT1, DxtLevel(FMT_DXT1, dxt_colours, dxt_alphas),
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
        {FMT_DXT3, DxtLevel(FMT_DXT3, dxt_colours, dxt_alphas),
         {{255, 0, 0, 255}, {0, 255, 0, 0x88}, {0, 0, 255, 255}, {255, 255, 255, 0}}},
        {FMT_DXT5, DxtLevel(FMT_DXT5, dxt_colours, dxt_alphas),
         {{255, 0, 0, 255}, {0, 255, 0, 0x80}, {0, 0, 255, 255}, {255, 255, 255, 0}}},
    };
    TextureOnly();
    for (const Case& c : cases) {
        // Block formats need 8x8 to have one 4x4 block per quadrant, where the others need just
        // one texel.
        uint32_t size = IsBlockFormat(c.format) ? 8 : 2;
        EXPECT_EQ(sys_->CheckDeviceFormat(0, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, c.format), S_OK) << c.format;
        Texture* t = MakeTexture(size, size, c.format, c.texels);
        ASSERT_NE(t, nullptr) << c.format;
        dev_->SetTexture(0, t);
        // The half-pixel shift puts pixel centres in line with the texture: pixels 0 to 63 run
        // evenly over the coordinates 0 to 1.
        DrawRect(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0xFFFFFFFFu);
        Image img = ReadBack();
        Keep("format_" + std::to_string(c.format), img);
        // These points lie in the middle of the 32-pixel quadrants, far from the edges where two
        // colours meet.
        const uint32_t at[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(Near(img.At(at[k][0], at[k][1]), c.want[k], 3)) << "format " << c.format << " texel " << k;
        // Unbind first, so stage 0 is not left with a texture the test has given up.
        dev_->SetTexture(0, nullptr);
        t->Release();
    }
    // The layer never makes palettised textures.
    EXPECT_EQ(sys_->CheckDeviceFormat(0, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_P8), D3DERR_NOTAVAILABLE);
    // Creation must refuse the format too, not just the query above.
    Texture* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(4, 4, 1, 0, FMT_P8, POOL_MANAGED, &t), D3DERR_INVALIDCALL);
    // Being usable as a texture does not make a format usable as a target: both of these were
    // sampled above, yet only 5:6:5 may be rendered to.
    EXPECT_EQ(sys_->CheckDeviceFormat(0, FMT_X8R8G8B8, USAGE_RENDERTARGET, RTYPE_TEXTURE, FMT_R5G6B5), S_OK);
    EXPECT_EQ(sys_->CheckDeviceFormat(0, FMT_X8R8G8B8, USAGE_RENDERTARGET, RTYPE_TEXTURE, FMT_A4R4G4B4),
              D3DERR_NOTAVAILABLE);
}

// Walks one texture through several stage set-ups. States carry over from one step to the next, so
// each step sets just what changes and its expected value depends on the steps before it.
TEST_F(Textures, Modulate2xWithHalfGreyLeavesTheTextureUnchanged) {
    Texture* t = MakeTexture(2, 2, FMT_A8R8G8B8, Words32({0xFF406080u, 0xFF406080u, 0xFF406080u, 0xFF406080u}));
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->SetTexture(0, t);
    // Grey 0x80 is 128/255, and doubled it is about 1.004, so 0x40, 0x60 and 0x80 come back within
    // the tolerance. Alpha uses the plain product, 0xFF times 0xFF.
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE2X);
    dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    dev_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    DrawRect(0, 0, 64, 64, 0.5f, 0xFF808080u);
    EXPECT_TRUE(Near(ReadBack().At(20, 20), FromArgb(0xFF406080u), 2));
    // Stage 1 disabled by default; the texture factor as argument 2.
    dev_->SetRenderState(RS_TEXTUREFACTOR, 0x80FF8000u);
    // The factor 0x80FF8000 has red 0xFF, green 0x80 and blue 0. Red stays 0x40, green becomes
    // 0x60 * 0x80 / 0xFF = 0x30 and blue drops to 0. Alpha is the factor's own 0x80.
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_TFACTOR);
    dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);
    dev_->SetTextureStageState(0, TSS_ALPHAARG2, TA_TFACTOR);
    DrawRect(0, 0, 64, 64, 0.5f, 0xFFFFFFFFu);
    EXPECT_TRUE(Near(ReadBack().At(20, 20), {0x40, 0x30, 0x00, 0x80}, 2));
    // Selecting the diffuse colour alone ignores the texture.
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG2);
    // Alpha still selects the texture factor from the step before, hence 0x80 in the expected
    // pixel and not the 0xFF of the vertex colour.
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    DrawRect(0, 0, 64, 64, 0.5f, 0xFF123456u);
    EXPECT_TRUE(Near(ReadBack().At(20, 20), {0x12, 0x34, 0x56, 0x80}, 1));
    // A second stage adds the texture's alpha replicated.
    dev_->SetTextureStageState(1, TSS_COLOROP, TOP_ADD);
    dev_->SetTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
    // The modifiers stack: take the factor's alpha 0x80, spread it over red, green and blue, then
    // invert it to 0xFF - 0x80 = 0x7F. Stage 0 hands on black, so the sum is 0x7F in each colour
    // channel, while alpha passes through as 0x80.
    dev_->SetTextureStageState(1, TSS_COLORARG2, TA_TFACTOR | TA_ALPHAREPLICATE | TA_COMPLEMENT);
    dev_->SetTextureStageState(1, TSS_ALPHAOP, TOP_SELECTARG1);
    dev_->SetTextureStageState(1, TSS_ALPHAARG1, TA_CURRENT);
    DrawRect(0, 0, 64, 64, 0.5f, 0xFF000000u);
    EXPECT_TRUE(Near(ReadBack().At(20, 20), {0x7F, 0x7F, 0x7F, 0x80}, 2));
    dev_->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    dev_->SetTexture(0, nullptr);
    t->Release();
}

// Border colour 0 must come out as transparent black, which a pixel left undrawn would not show.
TEST_F(Textures, BorderAddressingWithColourZero) {
    Texture* t = MakeTexture(2, 2, FMT_A8R8G8B8, Words32({0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    TextureOnly();
    dev_->SetTexture(0, t);
    dev_->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_BORDER);
    dev_->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_BORDER);
    dev_->SetSamplerState(0, SAMP_BORDERCOLOR, 0);
    // Green marks what the draw did not touch, so a border pixel that was skipped could not pass
    // for 0.
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    // Texture coordinates -1 to 2 across the target: the middle third is the texture.
    DrawRect(-0.5f, -0.5f, 62.5f, 62.5f, 0.5f, 0xFFFFFFFFu, -1, -1, 2, 2);
    // The rectangle is 63 pixels wide, three times 21, so the texture covers pixels 21 to 41.
    // Pixel 31 samples at -1 + 3 * 31.5 / 63 = 0.5, the very middle, and pixel 5 at about -0.74,
    // outside.
    Image img = ReadBack();
    Keep("border", img);
    EXPECT_TRUE(Near(img.At(31, 31), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(Near(img.At(5, 5), {0, 0, 0, 0}, 0));
    // Here only the horizontal coordinate is out of range, at about 1.79, which is enough to give
    // the border.
    EXPECT_TRUE(Near(img.At(58, 31), {0, 0, 0, 0}, 0));
    // Wrap repeats it instead.
    dev_->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
    dev_->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_WRAP);
    DrawRect(-0.5f, -0.5f, 62.5f, 62.5f, 0.5f, 0xFFFFFFFFu, -1, -1, 2, 2);
    // The same pixel now wraps from about -0.74 to 0.26 and lands on white.
    EXPECT_TRUE(Near(ReadBack().At(5, 5), {255, 255, 255, 255}, 0));
    dev_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(Textures, TableFogFromDepth) {
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    // The rectangles are drawn over each other at growing depth with no clear between them, so a
    // depth test could hide the later ones behind the first.
    dev_->SetRenderState(RS_ZENABLE, 0);
    dev_->SetRenderState(RS_FOGENABLE, 1);
    dev_->SetRenderState(RS_FOGCOLOR, 0xFFFF0000u);
    dev_->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    // Render states are 32-bit integers, so a float is passed as its bit pattern and not converted
    // to a whole number.
    dev_->SetRenderState(RS_FOGSTART, FloatBits(0.0f));
    dev_->SetRenderState(RS_FOGEND, FloatBits(1.0f));
    struct Case {
        float z;
        double fog;  // share of the fog colour
    } cases[] = {{0.0f, 0.0}, {0.25f, 0.25}, {0.5f, 0.5}, {0.9f, 0.9}};
    // With start 0 and end 1 the share of fog equals the depth. At z 0.25 red is 0.25 * 255 =
    // 63.75, rounded to 64, and blue keeps 191.
    for (const Case& c : cases) {
        DrawRect(0, 0, 64, 64, c.z, 0xFF0000FFu);
        Pixel p = ReadBack().At(10, 10);
        int red = static_cast<int>(c.fog * 255 + 0.5);
        EXPECT_TRUE(Near(p, {red, 0, 255 - red, 255}, 2)) << "z " << c.z;
    }
    // With fog off, the colour must come back exactly, even at a depth that gave half fog before.
    dev_->SetRenderState(RS_FOGENABLE, 0);
    DrawRect(0, 0, 64, 64, 0.5f, 0xFF0000FFu);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {0, 0, 255, 255}, 0));
}

// The shader's fog output is the share of the drawn colour that is kept, the reverse of the share
// listed in the table fog test. With 0.25, blue is 64 and red 191.
TEST_F(Textures, VertexFogFromTheShadersFogOutput) {
    VertexShader* vs = nullptr;
    ShaderError err;
    ASSERT_EQ(dev_->CreateVertexShader("vs_1_1\ndcl_position v0\ndcl_color0 v3\nmov oPos, v0\nmov oD0, v3\n"
                                       "mov oFog, c0.x\n",
                                       &vs, &err),
              S_OK)
        << err.message;
    const float c0[4] = {0.25f, 0, 0, 0};
    dev_->SetVertexShaderConstantF(0, c0, 1);
    DiffuseOnly();
    dev_->SetRenderState(RS_FOGENABLE, 1);
    dev_->SetRenderState(RS_FOGCOLOR, 0xFFFF0000u);
    // Table mode off lets the shader's oFog decide instead of the depth.
    dev_->SetRenderState(RS_FOGTABLEMODE, FOG_NONE);
    DrawClipQuad(vs, nullptr, 0xFF0000FFu);
    // Fog 0.25 keeps a quarter of the colour.
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {191, 0, 64, 255}, 2));
    // With a pixel shader, fog still applies after it.
    PixelShader* ps = nullptr;
    ASSERT_EQ(dev_->CreatePixelShader("ps.1.1\nmov r0, v0\n", &ps, &err), S_OK) << err.message;
    DrawClipQuad(vs, ps, 0xFF0000FFu);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {191, 0, 64, 255}, 2));
    dev_->SetRenderState(RS_FOGENABLE, 0);
    ps->Release();
    vs->Release();
}

TEST_F(Textures, RenderToTextureAndStretchRect) {
    Texture* rt = nullptr;
    ASSERT_EQ(dev_->CreateTexture(32, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt), S_OK);
    // The level surface and the back buffer come with references of their own, released at the end
    // along with the texture.
    Surface* rts = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &rts), S_OK);
    Surface* bb = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(&bb), S_OK);
    ASSERT_EQ(dev_->SetRenderTarget(0, rts), S_OK);
    Viewport vp;
    // Setting a target also resets the viewport to the size of that target.
    dev_->GetViewport(vp);
    EXPECT_EQ(vp.width, 32u);
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    // This stays unset to the end of the test, which is why the depth surface query near the end
    // has nothing to return.
    dev_->SetDepthStencilSurface(nullptr);
    ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);
    DrawRect(-0.5f, -0.5f, 15.5f, 15.5f, 0.5f, 0xFFFF0000u);  // top-left quarter red
    Surface* ds = nullptr;
    // The target is taken off the output before it is bound as a texture, so it is not read and
    // written at once.
    ASSERT_EQ(dev_->SetRenderTarget(0, bb), S_OK);
    // Draw the target as a texture over the whole back buffer.
    dev_->SetTexture(0, rt);
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    // The 32x32 target is stretched to twice its size, so its 16x16 red corner covers pixels 0 to
    // 31. Checking the right and the lower side for green would show a flip in either direction.
    DrawRect(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0xFFFFFFFFu);
    Image img = ReadBack();
    Keep("render_to_texture", img);
    EXPECT_TRUE(Near(img.At(10, 10), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(img.At(50, 10), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(Near(img.At(10, 50), {0, 255, 0, 255}, 0));
    dev_->SetTexture(0, nullptr);
    // StretchRect the target's top-left quarter over the bottom-right
    // quarter of the back buffer, doubled.
    ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0), S_OK);
    // Right and bottom edges are exclusive. The copy fills pixels 32 to 63, so (63,63) is the last
    // one covered and (31,31) is just outside.
    Rect src{0, 0, 16, 16}, dst{32, 32, 64, 64};
    ASSERT_EQ(dev_->StretchRect(rts, &src, bb, &dst, TEXF_POINT), S_OK);
    img = ReadBack();
    EXPECT_TRUE(Near(img.At(40, 40), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(img.At(63, 63), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(img.At(31, 31), {0, 0, 0, 255}, 0));
    // 40 is past the 32-pixel width of the source, and such a rectangle is refused, not clipped.
    Rect outside{0, 0, 40, 16};
    EXPECT_EQ(dev_->StretchRect(rts, &outside, bb, &dst, TEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->GetDepthStencilSurface(&ds), D3DERR_NOTAVAILABLE);
    bb->Release();
    rts->Release();
    rt->Release();
}

// Edits go into a system memory texture that cannot be drawn, and reach the default pool texture
// that can be drawn only through UpdateTexture.
TEST_F(Textures, UpdateTextureCopiesTheDirtyRegion) {
    Texture* sys = nullptr;
    Texture* drawn = nullptr;
    ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys), S_OK);
    ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &drawn), S_OK);
    LockedRect lr;
    EXPECT_EQ(drawn->LockRect(0, lr, nullptr, 0), D3DERR_INVALIDCALL);  // default pool: not lockable
    ASSERT_EQ(sys->LockRect(0, lr, nullptr, 0), S_OK);
    // Eight texels of four bytes each. Rows are addressed through the pitch.
    EXPECT_EQ(lr.pitch, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, "\xFF\xFF\xFF\xFF", 4);
    ASSERT_EQ(sys->UnlockRect(0), S_OK);
    // The first copy brings over the whole white level, so the drawn texture has known contents
    // before the partial edit.
    ASSERT_EQ(dev_->UpdateTexture(sys, drawn), S_OK);
    // Paint the top-left 4x4 red through a locked rectangle.
    Rect r{0, 0, 4, 4};
    // With a rectangle, bits points to its top-left texel while the pitch stays that of the level.
    // The bytes written are blue, green, red, alpha, so 00 00 FF FF is opaque red.
    ASSERT_EQ(sys->LockRect(0, lr, &r, 0), S_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, "\x00\x00\xFF\xFF", 4);
    ASSERT_EQ(sys->UnlockRect(0), S_OK);
    EXPECT_EQ(dev_->SetTexture(0, sys), D3DERR_INVALIDCALL);  // system memory is never drawn
    TextureOnly();
    dev_->SetTexture(0, drawn);
    DrawRect(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0xFFFFFFFFu);
    EXPECT_TRUE(Near(ReadBack().At(10, 10), {255, 255, 255, 255}, 0));  // not yet copied
    ASSERT_EQ(dev_->UpdateTexture(sys, drawn), S_OK);
    DrawRect(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0xFFFFFFFFu);
    Image img = ReadBack();
    // Each texel covers eight pixels: pixel 10 falls in texel 1, inside the repainted corner, and
    // pixel 50 in texel 6, outside it.
    EXPECT_TRUE(Near(img.At(10, 10), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(img.At(50, 50), {255, 255, 255, 255}, 0));
    // Mismatched textures are refused.
    Texture* other = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &other), S_OK);
    // The first pair differs in size, 8x8 against 4x4. The second has the right size but runs the
    // wrong way, from the default pool to system memory.
    EXPECT_EQ(dev_->UpdateTexture(sys, other), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->UpdateTexture(drawn, sys), D3DERR_INVALIDCALL);
    dev_->SetTexture(0, nullptr);
    other->Release();
    drawn->Release();
    sys->Release();
}

TEST_F(Textures, LevelsHalveDownToOnePixel) {
    Texture* t = nullptr;
    // A level count of 0 asks for the full chain: 16x4, 8x2, 4x1, 2x1, 1x1. A side that has
    // reached 1 stays there while the other goes on halving.
    ASSERT_EQ(dev_->CreateTexture(16, 4, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), S_OK);
    ASSERT_EQ(t->GetLevelCount(), 5u);
    SurfaceDesc d;
    ASSERT_EQ(t->GetLevelDesc(4, d), S_OK);
    EXPECT_EQ(d.width, 1u);
    EXPECT_EQ(d.height, 1u);
    EXPECT_EQ(t->GetLevelDesc(5, d), D3DERR_INVALIDCALL);
    LockedRect lr;
    EXPECT_EQ(t->LockRect(5, lr, nullptr, 0), D3DERR_INVALIDCALL);
    // Level 1 is 8x2, so a right edge of 9 is one too far. The refused call must leave the level
    // unlocked, as the next lock has to succeed.
    Rect past{0, 0, 9, 2};
    EXPECT_EQ(t->LockRect(1, lr, &past, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(t->LockRect(1, lr, nullptr, 0), S_OK);
    EXPECT_EQ(lr.pitch, 32);
    // A level takes one lock at a time, and each unlock needs a lock before it.
    EXPECT_EQ(t->LockRect(1, lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(t->UnlockRect(1), S_OK);
    EXPECT_EQ(t->UnlockRect(1), D3DERR_INVALIDCALL);
    t->Release();
    // DXT levels are locked by whole blocks.
    ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, FMT_DXT5, POOL_MANAGED, &t), S_OK);
    // A DXT5 block is 16 bytes and a row holds two, so the pitch of 32 steps one row of blocks,
    // four texel rows. Left edge 4 falls on a block boundary; left edge 2 below does not and is
    // refused.
    Rect half{4, 0, 8, 4};
    ASSERT_EQ(t->LockRect(0, lr, &half, 0), S_OK);
    EXPECT_EQ(lr.pitch, 32);
    t->UnlockRect(0);
    Rect odd{2, 0, 8, 4};
    EXPECT_EQ(t->LockRect(0, lr, &odd, 0), D3DERR_INVALIDCALL);
    t->Release();
    // The size of the top level must also be made of whole blocks, and 6 is not a multiple of 4.
    EXPECT_EQ(dev_->CreateTexture(6, 8, 1, 0, FMT_DXT1, POOL_MANAGED, &t), D3DERR_INVALIDCALL);
}

}  // namespace
