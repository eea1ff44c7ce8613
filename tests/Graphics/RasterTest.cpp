// Orientation, rasterisation, depth, blending, alpha test and write masks of
// the device, read back from llvmpipe.

#include <gtest/gtest.h>

#include <cstring>

#include "fixtures/GraphicsFixture.h"

namespace {

using namespace gfx;
using gfxtest::FromArgb;
using gfxtest::Image;
using gfxtest::Near;
using gfxtest::Pixel;

// Draws simple shapes with one piece of pipeline state varied at a time, reads the target back and
// compares chosen pixels, or whole images, with values worked out by hand or by a small model in
// the test. The fixture supplies the device, the drawing helpers and a 64 x 64 target that starts
// opaque black. Table-driven tests loop over cases on one device, so state set for one case lasts
// into the next, and each loop resets what its result depends on. Pre-transformed, fixed-function
// and vertex-shader drawing are held to the same edge and winding rules.
class Raster : public gfxtest::DeviceTest {};

TEST_F(Raster, ClearCoversTheViewportOnly) {
    Viewport vp{10, 5, 20, 12, 0.0f, 1.0f};
    ASSERT_EQ(dev_->SetViewport(vp), S_OK);
    ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), S_OK);
    Image img = ReadBack();
    Keep("clear_viewport", img);
    for (uint32_t y = 0; y < img.height; ++y) {
        for (uint32_t x = 0; x < img.width; ++x) {
            // The viewport is half-open: x 10 + 20 ends before column 30 and y 5 + 12 ends before
            // row 17.
            bool inside = x >= 10 && x < 30 && y >= 5 && y < 17;
            ASSERT_TRUE(Near(img.At(x, y), inside ? FromArgb(0xFFFF0000u) : FromArgb(0xFF000000u), 0))
                << x << "," << y;
        }
    }
    // Rectangles are clipped to the viewport.
    Rect r{0, 0, 15, 8};
    // The rectangle meets the viewport in columns 10-14 and rows 5-7. So (12, 6) turns green, (16,
    // 6) keeps the earlier red, and (5, 2), though inside the rectangle, stays black because it is
    // outside the viewport.
    ASSERT_EQ(dev_->Clear(1, &r, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);
    img = ReadBack();
    EXPECT_TRUE(Near(img.At(12, 6), FromArgb(0xFF00FF00u), 0));
    EXPECT_TRUE(Near(img.At(16, 6), FromArgb(0xFFFF0000u), 0));
    EXPECT_TRUE(Near(img.At(5, 2), FromArgb(0xFF000000u), 0));
}

TEST_F(Raster, RowZeroIsTheTopRow) {
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Pixel centres sit at whole coordinates, so edges at -0.5 and 9.5 enclose rows 0 to 9 with no
    // centre on an edge. An upside-down read-back would put the blue in row 63 instead.
    DrawRect(-0.5f, -0.5f, 63.5f, 9.5f, 0.5f, 0xFF0000FFu);
    Image img = ReadBack();
    EXPECT_TRUE(Near(img.At(3, 0), FromArgb(0xFF0000FFu)));
    EXPECT_TRUE(Near(img.At(3, 63), FromArgb(0xFF000000u)));
}

class PixelRules : public gfxtest::DeviceTest {
protected:
    // The size has to be set before the base SetUp runs, since that is where the device and its
    // target are made.
    void SetUp() override {
        width_ = 420;
        height_ = 180;
        DeviceTest::SetUp();
    }
};

TEST_F(PixelRules, PreTransformedRectangleCoversExactlyItsPixels) {
    DiffuseOnly();
    DrawRect(9.5f, 19.5f, 409.5f, 169.5f, 0.0f, 0xFFFFFFFFu);
    Image img = ReadBack();
    Keep("pixel_rules", img);
    for (uint32_t y = 0; y < img.height; ++y) {
        for (uint32_t x = 0; x < img.width; ++x) {
            // 409.5 - 9.5 gives 400 columns, 10 to 409, and 169.5 - 19.5 gives 150 rows, 20 to
            // 169. Every pixel is checked, so one extra or missing row or column fails the test.
            bool inside = x >= 10 && x <= 409 && y >= 20 && y <= 169;
            ASSERT_EQ(img.At(x, y).r, inside ? 255 : 0) << x << "," << y;
        }
    }
}

// Edges through pixel centres: the top and left rows are in, the bottom and
// right ones out, whichever way the vertices reach the rasteriser. Each path
// draws the pixel rectangle (4, 4)-(12, 12) and then the whole target.
TEST_F(Raster, EdgesThroughPixelCentresKeepTopAndLeft) {
    VertexShader* vs = nullptr;
    ShaderError err;
    // The shader passes position and colour straight through, so the values from clip_x and clip_y
    // reach the rasteriser unchanged.
    ASSERT_EQ(dev_->CreateVertexShader("vs_1_1\ndcl_position v0\ndcl_color0 v3\nmov oPos, v0\nmov oD0, v3\n", &vs, &err),
              S_OK)
        << err.message;
    // The colour lies at byte 12 and the stride is 16. Both the FVF and the vertex declaration in
    // draw_clip describe this layout, so the three must change together.
    struct XyzVertex {
        float x, y, z;
        uint32_t colour;
    };
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(6 * sizeof(XyzVertex), USAGE_DYNAMIC | USAGE_WRITEONLY, FVF_XYZ | FVF_DIFFUSE,
                                       POOL_DEFAULT, &vb),
              S_OK);
    // Clip space puts pixel centre p at p * 2 / size - 1 (x) and 1 - p * 2 / size (y).
    auto clip_x = [&](float px) { return px * 2.0f / static_cast<float>(width_) - 1.0f; };
    auto clip_y = [&](float py) { return 1.0f - py * 2.0f / static_cast<float>(height_); };
    // Draws one rectangle from pixel coordinates, by shader or by the fixed-function path. The
    // latter sets no matrices and relies on the transforms being identity, so that both paths
    // receive the same clip positions. A failed ASSERT in here leaves the lambda, not the test.
    auto draw_clip = [&](bool shader, float x0, float y0, float x1, float y1) {
        const float cx0 = clip_x(x0), cy0 = clip_y(y0), cx1 = clip_x(x1), cy1 = clip_y(y1);
        if (shader) {
            const VertexElement elements[] = {
                {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                {0, 12, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                DECL_END,
            };
            VertexDeclaration* decl = nullptr;
            ASSERT_EQ(dev_->CreateVertexDeclaration(elements, &decl), S_OK);
            dev_->SetVertexDeclaration(decl);
            dev_->SetVertexShader(vs);
            // The draw below still uses the declaration, so the device has to hold its own
            // reference until the declaration is unset after drawing.
            decl->Release();
        } else {
            dev_->SetFVF(FVF_XYZ | FVF_DIFFUSE);
        }
        const uint32_t c = 0xFFFFFFFFu;
        // Both triangles run clockwise on screen, so they are front faces. They share the diagonal
        // from (x0, y0) to (x1, y1).
        const XyzVertex v[6] = {{cx0, cy0, 0.5f, c}, {cx1, cy0, 0.5f, c}, {cx1, cy1, 0.5f, c},
                                {cx0, cy0, 0.5f, c}, {cx1, cy1, 0.5f, c}, {cx0, cy1, 0.5f, c}};
        void* p = nullptr;
        // The one buffer is refilled for each draw; discarding lets the old contents go without
        // waiting for an earlier draw that may still read them.
        ASSERT_EQ(vb->Lock(0, 0, &p, LOCK_DISCARD), S_OK);
        std::memcpy(p, v, sizeof v);
        ASSERT_EQ(vb->Unlock(), S_OK);
        dev_->SetStreamSource(0, vb, 0, sizeof(XyzVertex));
        EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLELIST, 0, 2), S_OK);
        // Unbinding the stream, shader and declaration leaves nothing of this path set for a later
        // case or for the final releases.
        dev_->SetStreamSource(0, nullptr, 0, 0);
        dev_->SetVertexShader(nullptr);
        dev_->SetVertexDeclaration(nullptr);
    };
    enum class Path { Pretransformed, FixedFunction, VertexShader };
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    struct Case {
        Path path;
        float x0, y0, x1, y1;
        // One range serves both x and y, which requires a square target. Edges at 4 and 12 cover 4
        // to 11: centre 4 lies on the left or top edge and counts, centre 12 lies on the right or
        // bottom edge and does not.
        uint32_t first, last;  // covered pixels in each direction
    } cases[] = {
        {Path::Pretransformed, 4, 4, 12, 12, 4, 11}, {Path::FixedFunction, 4, 4, 12, 12, 4, 11},
        {Path::VertexShader, 4, 4, 12, 12, 4, 11},   {Path::FixedFunction, 0, 0, w, h, 0, width_ - 1},
        {Path::VertexShader, 0, 0, w, h, 0, width_ - 1},
    };
    DiffuseOnly();
    for (const Case& c : cases) {
        dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        if (c.path == Path::Pretransformed)
            DrawRect(c.x0, c.y0, c.x1, c.y1, 0.0f, 0xFFFFFFFFu);
        else
            draw_clip(c.path == Path::VertexShader, c.x0, c.y0, c.x1, c.y1);
        Image img = ReadBack();
        for (uint32_t y = 0; y < img.height; ++y) {
            for (uint32_t x = 0; x < img.width; ++x) {
                bool inside = x >= c.first && x <= c.last && y >= c.first && y <= c.last;
                ASSERT_EQ(img.At(x, y).r, inside ? 255 : 0)
                    << "path " << static_cast<int>(c.path) << " to " << c.x1 << ": " << x << "," << y;
            }
        }
    }
    vb->Release();
    vs->Release();
}

// Triangles of each winding under each cull mode. Front faces are clockwise
// on screen.
TEST_F(Raster, WindingsAndCullModes) {
    struct Case {
        uint32_t cull;
        bool clockwise;
        bool drawn;
    } cases[] = {
        {CULL_NONE, true, true}, {CULL_NONE, false, true}, {CULL_CCW, true, true},
        {CULL_CCW, false, false}, {CULL_CW, true, false}, {CULL_CW, false, true},
    };
    DiffuseOnly();
    for (const Case& c : cases) {
        // Depth is not cleared, so after the first drawn case the buffer already holds 0.5. Later
        // triangles at the same depth appear because the depth function in force lets equal values
        // pass; LESS would hide them.
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev_->SetRenderState(RS_CULLMODE, c.cull);
        uint32_t colour = 0xFF00FF00u;
        // On screen: (8,8) -> (56,8) -> (8,56) runs clockwise (y grows downwards).
        std::vector<gfxtest::ScreenVertex> v = {{8, 8, 0.5f, 1, colour, 0, 0},
                                                {56, 8, 0.5f, 1, colour, 0, 0},
                                                {8, 56, 0.5f, 1, colour, 0, 0}};
        // Swapping the last two vertices reverses the winding but covers the same area, so the
        // cull mode alone decides the result.
        if (!c.clockwise) std::swap(v[1], v[2]);
        DrawScreen(PT_TRIANGLELIST, v, 1);
        // The vertex shader path keeps the same rule.
        Image img = ReadBack();
        // (16, 16) is well inside the triangle, whose slanted edge runs along x + y = 64.
        EXPECT_EQ(img.At(16, 16).g, c.drawn ? 255 : 0) << "cull " << c.cull << " clockwise " << c.clockwise;
    }
}

TEST_F(Raster, WindingsThroughAVertexShader) {
    VertexShader* vs = nullptr;
    ShaderError err;
    ASSERT_EQ(dev_->CreateVertexShader("vs_1_1\ndcl_position v0\ndcl_color0 v3\nmov oPos, v0\nmov oD0, v3\n", &vs, &err),
              S_OK)
        << err.message;
    DiffuseOnly();
    // DrawClipQuad's triangles run (-1,1) (1,1) (1,-1): clockwise on screen.
    struct Case {
        uint32_t cull;
        bool drawn;
    } cases[] = {{CULL_NONE, true}, {CULL_CCW, true}, {CULL_CW, false}};
    for (const Case& c : cases) {
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev_->SetRenderState(RS_CULLMODE, c.cull);
        // The quad has a fixed winding, so three cull modes are enough: clockwise faces survive
        // NONE and CCW and vanish under CW.
        DrawClipQuad(vs, nullptr, 0xFFFF0000u);
        EXPECT_EQ(ReadBack().At(32, 32).r, c.drawn ? 255 : 0) << "cull " << c.cull;
    }
    vs->Release();
}

TEST_F(Raster, DepthFunctions) {
    struct Case {
        uint32_t func;
        float z;  // of the second quad; the first is at 0.5
        bool drawn;
    } cases[] = {
        {CMP_LESS, 0.5f, false},      {CMP_LESS, 0.25f, true},        {CMP_LESSEQUAL, 0.5f, true},
        {CMP_GREATER, 0.75f, true},   {CMP_GREATER, 0.25f, false},    {CMP_EQUAL, 0.5f, true},
        {CMP_NEVER, 0.25f, false},    {CMP_ALWAYS, 0.9f, true},       {CMP_NOTEQUAL, 0.5f, false},
        {CMP_GREATEREQUAL, 0.5f, true},
    };
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    for (const Case& c : cases) {
        dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        // ALWAYS makes the first quad store 0.5 whatever function the previous case left behind.
        // The tested function then compares the new depth with the stored one: GREATER draws 0.75
        // because 0.75 > 0.5, and rejects 0.25.
        dev_->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
        DrawRect(0, 0, 64, 64, 0.5f, 0xFF0000FFu);
        dev_->SetRenderState(RS_ZFUNC, c.func);
        DrawRect(0, 0, 64, 64, c.z, 0xFFFF0000u);
        Pixel p = ReadBack().At(20, 20);
        EXPECT_EQ(p.r, c.drawn ? 255 : 0) << "func " << c.func << " z " << c.z;
    }
    // Depth test off: any value with bit patterns other than 1 counts as on.
    dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 0.0f, 0);
    dev_->SetRenderState(RS_ZFUNC, CMP_LESS);
    // The buffer was cleared to 0.0, and 0.5 < 0.0 is false, so LESS hides the quad while testing
    // is on. The same quad shows once the state is 0, which ties the difference to the enable
    // value.
    dev_->SetRenderState(RS_ZENABLE, 255);
    DrawRect(0, 0, 64, 64, 0.5f, 0xFFFF0000u);
    EXPECT_EQ(ReadBack().At(5, 5).r, 0);
    dev_->SetRenderState(RS_ZENABLE, 0);
    DrawRect(0, 0, 64, 64, 0.5f, 0xFFFF0000u);
    EXPECT_EQ(ReadBack().At(5, 5).r, 255);
}

TEST_F(Raster, DepthBiasMovesCoplanarGeometry) {
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->SetRenderState(RS_ZFUNC, CMP_LESS);
    DrawRect(0, 0, 64, 64, 0.5f, 0xFF0000FFu);
    // Coplanar and LESS: hidden without bias, shown pulled forward.
    DrawRect(0, 0, 32, 64, 0.5f, 0xFFFF0000u);
    // The bias is a float handed over as its bit pattern. It moves 0.5 to about 0.499, which is
    // LESS than the stored 0.5, so the right half turns red while the unbiased left half stays
    // blue.
    dev_->SetRenderState(RS_DEPTHBIAS, FloatBits(-0.001f));
    DrawRect(32, 0, 64, 64, 0.5f, 0xFFFF0000u);
    Image img = ReadBack();
    EXPECT_EQ(img.At(10, 10).r, 0);
    EXPECT_EQ(img.At(50, 10).r, 255);
    // Depth writes off leave the depth of the first quad.
    dev_->SetRenderState(RS_DEPTHBIAS, 0);
    dev_->SetRenderState(RS_ZWRITEENABLE, 0);
    // Green passes the test at 0.25 but must not store that depth.
    DrawRect(0, 0, 64, 64, 0.25f, 0xFF00FF00u);
    dev_->SetRenderState(RS_ZWRITEENABLE, 1);
    // 0.4 passes against the 0.5 still stored at (10, 10); had 0.25 been written it would fail.
    // Green has no blue, so a blue value of 255 proves that white was drawn.
    DrawRect(0, 0, 64, 64, 0.4f, 0xFFFFFFFFu);
    EXPECT_EQ(ReadBack().At(10, 10).b, 255);
}

// The blend factor pairs of the renderer's blend modes, against a known
// destination colour.
TEST_F(Raster, BlendFactorPairs) {
    const uint32_t dst = 0x80204060u;  // a 0x80, r 0x20, g 0x40, b 0x60
    const uint32_t src = 0x40C08000u;  // a 0x40, r 0xC0, g 0x80, b 0x00
    // Takes one channel of a packed ARGB colour as 0 to 1; the shift is 24 for alpha, 16 for red,
    // 8 for green and 0 for blue.
    auto ch = [](uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFF) / 255.0; };
    // Models the blend factor for one channel. Alpha factors are the same for every channel, while
    // colour factors follow the shift, so on the alpha channel SRCCOLOR yields source alpha. The
    // default of -1.0 lies outside the range of a real factor.
    auto factor = [&](uint32_t f, int shift) {
        double sa = ch(src, 24), da = ch(dst, 24);
        switch (f) {
            case BLEND_ZERO: return 0.0;
            case BLEND_ONE: return 1.0;
            case BLEND_SRCALPHA: return sa;
            case BLEND_INVSRCALPHA: return 1.0 - sa;
            case BLEND_DESTALPHA: return da;
            case BLEND_INVDESTALPHA: return 1.0 - da;
            case BLEND_SRCCOLOR: return ch(src, shift);
            case BLEND_INVSRCCOLOR: return 1.0 - ch(src, shift);
            default: return -1.0;
        }
    };
    struct Pair {
        uint32_t s, d;
    } pairs[] = {
        {BLEND_ONE, BLEND_ZERO},           {BLEND_SRCALPHA, BLEND_INVSRCALPHA}, {BLEND_INVSRCALPHA, BLEND_SRCALPHA},
        {BLEND_ONE, BLEND_SRCALPHA},       {BLEND_ONE, BLEND_DESTALPHA},        {BLEND_ZERO, BLEND_SRCALPHA},
        {BLEND_ZERO, BLEND_INVSRCALPHA},   {BLEND_ZERO, BLEND_DESTALPHA},       {BLEND_ZERO, BLEND_INVDESTALPHA},
        {BLEND_ONE, BLEND_ONE},            {BLEND_ZERO, BLEND_INVSRCCOLOR},     {BLEND_SRCALPHA, BLEND_ONE},
        {BLEND_DESTALPHA, BLEND_ONE},      {BLEND_ZERO, BLEND_SRCCOLOR},
    };
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Both quads lie at 0.5, so the depth test is switched off to keep it from affecting the blend
    // result.
    dev_->SetRenderState(RS_ZENABLE, 0);
    for (const Pair& p : pairs) {
        // The destination is drawn unblended so that its exact colour, including alpha 0x80, is in
        // the target before the tested pair is applied.
        dev_->SetRenderState(RS_ALPHABLENDENABLE, 0);
        DrawRect(0, 0, 64, 64, 0.5f, dst);
        dev_->SetRenderState(RS_ALPHABLENDENABLE, 1);
        dev_->SetRenderState(RS_SRCBLEND, p.s);
        dev_->SetRenderState(RS_DESTBLEND, p.d);
        DrawRect(0, 0, 64, 64, 0.5f, src);
        Pixel got = ReadBack().At(30, 30);
        int want[4];
        // Order red, green, blue, alpha, to match the fields of Pixel.
        const int shifts[4] = {16, 8, 0, 24};
        for (int k = 0; k < 4; ++k) {
            // For SRCALPHA with INVSRCALPHA, red is 192 * 64 / 255 + 32 * 191 / 255 = 72.2, stored
            // as 72. The clamp below mirrors the saturation of the target, though these colours
            // reach at most 192 + 32 = 224. A tolerance of 2 absorbs rounding in the device.
            double v = ch(src, shifts[k]) * factor(p.s, shifts[k]) + ch(dst, shifts[k]) * factor(p.d, shifts[k]);
            want[k] = static_cast<int>(std::min(1.0, v) * 255.0 + 0.5);
        }
        EXPECT_TRUE(Near(got, {want[0], want[1], want[2], want[3]}, 2)) << "src " << p.s << " dst " << p.d;
    }
    dev_->SetRenderState(RS_ALPHABLENDENABLE, 0);
}

TEST_F(Raster, AlphaTestGreaterAndLess) {
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->SetRenderState(RS_ZENABLE, 0);
    dev_->SetRenderState(RS_ALPHATESTENABLE, 1);
    // Both functions are strict, so alpha equal to the reference fails each of them. The cases
    // 0x7F, 0x80 and 0x81 pin down that boundary.
    dev_->SetRenderState(RS_ALPHAREF, 0x80);
    struct Case {
        uint32_t func;
        uint32_t alpha;
        bool drawn;
    } cases[] = {{CMP_GREATER, 0x81, true}, {CMP_GREATER, 0x80, false}, {CMP_GREATER, 0x10, false},
                 {CMP_LESS, 0x7F, true},    {CMP_LESS, 0x80, false},    {CMP_LESS, 0xF0, false}};
    for (const Case& c : cases) {
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev_->SetRenderState(RS_ALPHAFUNC, c.func);
        // The colour is white throughout, so red at 255 means the pixel passed and 0 means it was
        // discarded.
        DrawRect(0, 0, 64, 64, 0.5f, (c.alpha << 24) | 0x00FFFFFFu);
        EXPECT_EQ(ReadBack().At(10, 10).r, c.drawn ? 255 : 0) << "func " << c.func << " alpha " << c.alpha;
    }
    dev_->SetRenderState(RS_ALPHATESTENABLE, 0);
}

TEST_F(Raster, ColourWriteMasks) {
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    struct Case {
        uint32_t mask;
        Pixel want;
    } cases[] = {
        {0xF, {255, 255, 255, 255}}, {0x7, {255, 255, 255, 0x10}}, {0x8, {0x10, 0x10, 0x10, 255}},
        {0x1, {255, 0x10, 0x10, 0x10}}, {0x0, {0x10, 0x10, 0x10, 0x10}},
    };
    for (const Case& c : cases) {
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0x10101010u, 1.0f, 0);
        // Bit 0 is red, 1 green, 2 blue and 3 alpha. Mask 0x7 writes the colour and keeps the
        // cleared alpha of 0x10; mask 0x8 does the reverse.
        dev_->SetRenderState(RS_COLORWRITEENABLE, c.mask);
        DrawRect(0, 0, 64, 64, 0.5f, 0xFFFFFFFFu);
        // Restored at once, so that the read-back and the next clear run with all channels
        // writable.
        dev_->SetRenderState(RS_COLORWRITEENABLE, 0xF);
        EXPECT_TRUE(Near(ReadBack().At(3, 3), c.want, 0)) << "mask " << c.mask;
    }
}

TEST_F(Raster, SettingRenderTargetZeroResetsTheViewport) {
    Viewport vp{4, 4, 8, 8, 0.0f, 1.0f};
    ASSERT_EQ(dev_->SetViewport(vp), S_OK);
    Surface* bb = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(&bb), S_OK);
    // Setting the surface that is already the target still resets the viewport, here from 8 x 8 at
    // (4, 4) to the full 64 x 64.
    ASSERT_EQ(dev_->SetRenderTarget(0, bb), S_OK);
    Viewport now;
    dev_->GetViewport(now);
    EXPECT_EQ(now.x, 0u);
    EXPECT_EQ(now.width, 64u);
    EXPECT_EQ(now.height, 64u);
    bb->Release();
    // A viewport outside the target is refused.
    Viewport bad{60, 0, 8, 8, 0.0f, 1.0f};
    EXPECT_EQ(dev_->SetViewport(bad), D3DERR_INVALIDCALL);
}

}  // namespace
