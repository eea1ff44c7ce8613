// Elements, strips, cached index buffers, the glow queue and sprites drawn
// through the driver slots and read back.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "DrawFixture.h"
#include "Source/PCGraphics/PCGlowQueue.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"

namespace {

using namespace gfx;
using drawtest::FromArgb;
using drawtest::Near;
using drawtest::Pixel;

constexpr int kSize = 32;

// Texel colours (A R G B) of the 4 x 1 strip texture, left to right.
constexpr uint32_t kTexels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
float U(int texel) { return (static_cast<float>(texel) + 0.5f) / 4.0f; }

class Elements : public drawtest::DrawTest {
protected:
    void SetUp() override {
        width_ = height_ = kSize;
        DrawTest::SetUp();
        if (HasFatalFailure()) return;
        display()->ul_CurrentDrawFlags = 0x800;  // no culling, no depth test
        display()->ul_DisplayFlags = 0;
        wb()->ul_ConstantColor = 0xFF808080;
        wb()->pul_VertexColors = nullptr;
        g_GlowQueue.Clear();
    }
    void TearDown() override {
        if (texture_) {
            if (dev_) dev_->SetTexture(0, nullptr);
            texture_->Release();
        }
        g_GlowQueue.Clear();
        DrawTest::TearDown();
    }
    DSP_tdst_WorkBuffer* wb() { return display()->pst_WorkBuffer; }

    // Binds a texture of A R G B texels on stage 0 (the texture manager's
    // bind is not this test's).
    void BindTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
        std::vector<uint8_t> bytes(argb.size() * 4);
        std::memcpy(bytes.data(), argb.data(), bytes.size());
        texture_ = MakeTexture(w, h, FMT_A8R8G8B8, bytes);
        ASSERT_NE(texture_, nullptr);
        dev_->SetTexture(0, texture_);
    }
    Pixel At(int x, int y) { return ReadBack().At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)); }

    // The whole target as clip-space corners (z 0.5): top-left, top-right,
    // bottom-right, bottom-left; two triangles over them.
    MATH_tdst_Vector points_[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}, {-1, -1, 0.5f}};
    PCElementTriangle triangles_[2] = {{{0, 1, 2}, {4, 5, 6}, 0}, {{0, 2, 3}, {4, 6, 5}, 0}};
    Texture* texture_ = nullptr;
};

TEST_F(Elements, TextureCoordinatesAndColoursByTheDisplayFlags) {
    BindTexture(4, 1, {kTexels[0], kTexels[1], kTexels[2], kTexels[3]});
    g_BlendState.Set(0, 0, 7);  // a texture number: modulate by two
    // Dark per-point colours: the constant grey of flag 0x2000 replaces them.
    uint32_t colours[4] = {0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020};
    wb()->pul_VertexColors = colours;
    // Entries 0-3 per point, 4-6 by the triangles' indices; per corner 0-5.
    float uvs[7][2];
    for (int i = 0; i < 7; ++i) uvs[i][1] = 0.5f;
    struct Case {
        uint32_t flags;
        int texel_per_point, texel_by_index, texel_per_corner;
        Pixel want;
    } cases[] = {
        {0x0, 0, 1, 2, {0, 64, 0, 0}},       // the triangles' indices: green, colour 0x20 doubled
        {0x2, 0, 1, 2, {64, 0, 0, 0}},       // per point: red
        {0x2000, 2, 1, 2, {0, 0, 255, 0}},   // per corner: blue at full intensity
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) uvs[i][0] = U(c.texel_per_point);
        for (int i = 4; i < 7; ++i) uvs[i][0] = U(c.texel_by_index);
        if (c.flags & 0x2000)
            for (int i = 0; i < 6; ++i) uvs[i][0] = U(c.texel_per_corner);
        display()->ul_DisplayFlags = c.flags;
        PCElement e{2, 0, triangles_, nullptr, nullptr};
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Xbox_l_DrawElement(&e, points_, uvs, 4);
        for (auto [x, y] : {std::pair{24, 8}, std::pair{8, 24}}) {
            Pixel got = At(x, y);
            got.a = 0;
            EXPECT_TRUE(Near(got, c.want, 3)) << "flags 0x" << std::hex << c.flags << " at " << std::dec << x << ", " << y;
        }
    }
}

TEST_F(Elements, WithAndWithoutNormalsTheSamePicture) {
    wb()->ul_ConstantColor = 0xFF30C0F0;  // engine colour: red 0xF0, green 0xC0, blue 0x30
    g_BlendState.Set(0, 0, -1);
    // The normals come from the mesh being drawn.
    MeshRecord* mesh = MESH_Create(4, 0, 0, 0);
    for (int i = 0; i < 4; ++i) mesh->dst_PointNormal[i] = {0, 0, 1};
    PCElement e{2, 0, triangles_, nullptr, nullptr};
    for (GraphicObject* n : {static_cast<GraphicObject*>(nullptr), &mesh->st_Header}) {
        display()->pst_CurrentGraphicObject = n;
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Xbox_l_DrawElement(&e, points_, nullptr, 4);
        Pixel got = At(16, 16);
        got.a = 0;
        EXPECT_TRUE(Near(got, {0xF0, 0xC0, 0x30, 0}, 2)) << (n ? "with normals" : "without normals");
    }
    // Lighting is switched off while elements are built, and back on after.
    g_RenderStateMgr.SetLighting(true);
    Xbox_l_DrawElement(&e, points_, nullptr, 4);
    EXPECT_TRUE(g_RenderStateMgr.IsLightingOn());
    EXPECT_TRUE(Near(At(16, 16), {0xF0, 0xC0, 0x30, At(16, 16).a}, 2));
    display()->pst_CurrentGraphicObject = nullptr;
    MESH_Release(&mesh->st_Header);
}

TEST_F(Elements, StripsDrawVertexCountLessTwoTriangles) {
    wb()->ul_ConstantColor = 0x000000FF;  // red
    g_BlendState.Set(0, 0, -1);
    // Top-left, top-right, bottom-left, bottom-right: a strip of two triangles.
    uint16_t pairs[4][2] = {{0, 0}, {1, 0}, {3, 0}, {2, 0}};
    PCElementStrip strip{4, pairs};
    // A strip of 2 vertices draws nothing and is passed over.
    uint16_t short_pairs[2][2] = {{0, 0}, {1, 0}};
    PCElementStrip strips[2] = {strip, {2, short_pairs}};
    PCElementStripSet set{1, 2, strips};
    PCElement e{0, 0, nullptr, &set, nullptr};
    Xbox_l_DrawElement(&e, points_, nullptr, 4);
    for (auto [x, y] : {std::pair{2, 2}, std::pair{29, 29}, std::pair{29, 2}, std::pair{2, 29}}) {
        Pixel got = At(x, y);
        got.a = 0;
        EXPECT_TRUE(Near(got, {255, 0, 0, 0}, 1)) << x << ", " << y;
    }
    // The flip gives the ring a new frame.
    EXPECT_NE(g_BufferMgr.FindDynVertexBuffer(FVF_ELEMENT)->mul_Cursor, 0u);
    Xbox_v_Flip();
    EXPECT_EQ(g_BufferMgr.FindDynVertexBuffer(FVF_ELEMENT)->mul_Cursor, 0u);
}

// The water surface's flat quad: its four corners make a strip over exactly
// the rectangle, in colour 0.
TEST_F(Elements, AFlatQuadCoversItsRectangleInColourZero) {
    g_BlendState.Set(0, 0, -1);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    const PCQuadRecord quad{-1.0f, 0.0f, -1.0f, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}};
    PCGraphics_DrawQuad(&quad);
    // Clip y -1..0.5 is rows 8..31 of 32; x -1..0 columns 0..15.
    for (auto [x, y] : {std::pair{1, 9}, std::pair{14, 9}, std::pair{1, 30}, std::pair{14, 30}}) {
        Pixel got = At(x, y);
        got.a = 0;
        EXPECT_TRUE(Near(got, {0, 0, 0, 0}, 1)) << x << ", " << y;
    }
    for (auto [x, y] : {std::pair{17, 20}, std::pair{30, 30}, std::pair{8, 6}}) {
        Pixel got = At(x, y);
        got.a = 0;
        EXPECT_TRUE(Near(got, {255, 255, 255, 0}, 1)) << x << ", " << y;
    }
}

// The water surface's ribbons leave colour unwritten, so the strips are
// drawn into the depth buffer only, and a black quad behind them then shows
// where they are not: a strip of four vertices covers the first column pair
// of its two walks, a two-vertex strip nothing, a set without its flag nothing.
TEST_F(Elements, RibbonStripsCoverTheSpanOfTheirVertexCount) {
    const MATH_tdst_Vector points[6] = {{-0.5f, -0.5f, 0.5f}, {0.0f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                        {-0.5f, 0.5f, 0.5f},  {0.0f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
    struct Case {
        uint32_t flags;
        PCRibbonStrip strip;
        bool left, right;  // the quarters x -0.5..0 and 0..0.5 covered
    } cases[] = {
        {1, {4, 0, 3}, true, false},
        {1, {6, 0, 3}, true, true},
        {1, {2, 0, 3}, false, false},
        {0, {6, 0, 3}, false, false},
    };
    g_BlendState.Set(0, 0, -1);
    for (const Case& c : cases) {
        PCRibbonStrip strip = c.strip;
        const PCRibbonStripSet set{c.flags, 1, &strip};
        dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
        dev_->SetRenderState(RS_ZENABLE, 1);
        dev_->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        dev_->SetRenderState(RS_ZWRITEENABLE, 1);
        dev_->SetRenderState(RS_COLORWRITEENABLE, 0);
        PCGraphics_DrawRibbonStrips(&set, points);
        dev_->SetRenderState(RS_ZWRITEENABLE, 0);
        dev_->SetRenderState(RS_COLORWRITEENABLE, 0xF);
        const PCQuadRecord behind{-1.0f, 1.0f, -1.0f, 1.0f, {0.75f, 0.75f, 0.75f, 0.75f}};
        PCGraphics_DrawQuad(&behind);
        // Clip x -0.5..0 is columns 8..15, 0..0.5 columns 16..23; y -0.5..0.5 rows 8..23.
        const auto white = [&](int x, int y) { return At(x, y).r == 255; };
        EXPECT_EQ(white(12, 16), c.left) << c.strip.l_NbVertices << " " << c.flags;
        EXPECT_EQ(white(20, 16), c.right) << c.strip.l_NbVertices << " " << c.flags;
        EXPECT_FALSE(white(4, 16)) << "outside every strip";
        EXPECT_FALSE(white(12, 28)) << "below the walks";
    }
    dev_->SetRenderState(RS_ZENABLE, 0);
    g_BlendState.Invalidate();
}

TEST_F(Elements, CachedIndexBufferDrawsFromTheSelectedStream) {
    struct LitVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    PCVertexBuffer* vb = g_BufferMgr.CreateVertexBuffer(4, sizeof(LitVertex), 0x112);
    auto* v = reinterpret_cast<LitVertex*>(vb->mp_Data.get());
    for (int i = 0; i < 4; ++i) v[i] = {points_[i].x, points_[i].y, 0.5f, 0, 0, 1, 0, 0};
    vb->muc_Dirty = 1;
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    PCIndexBufferRef ref;
    ref.Init(2, indices);
    EXPECT_EQ(ref.mp_Buffer->muc_Dirty, 1);

    // Lit without lights: the ambient colour is the diffuse colour.
    display()->ul_AmbientColor = 0xFF00C000;
    g_RenderStateMgr.SetLighting(true);
    g_BlendState.Set(0, 0, -1);
    g_Stream.SetVertexFormat(PCSTREAM_LIT, vb, nullptr);
    PCElement e{2, 0, nullptr, nullptr, &ref};
    Xbox_l_DrawElement(&e, points_, nullptr, 4);
    EXPECT_EQ(ref.mp_Buffer->muc_Dirty, 0);
    for (auto [x, y] : {std::pair{2, 2}, std::pair{29, 29}}) {
        Pixel got = At(x, y);
        got.a = 0;
        EXPECT_TRUE(Near(got, {0, 0xC0, 0, 0}, 2)) << x << ", " << y;
    }
    EXPECT_EQ(g_GlowQueue.GetCount(), 0u);
    ref.Release();
    vb->Release();
    g_RenderStateMgr.SetLighting(false);
}

TEST_F(Elements, GlowQueueTakesElementsOfBlendBitThreeWhenTheSettingsAllow) {
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    PCIndexBufferRef ref;
    ref.Init(2, indices);
    PCElement built{2, 0, triangles_, nullptr, nullptr};
    PCElement cached{2, 0, nullptr, nullptr, &ref};
    PCVertexBuffer* vb = g_BufferMgr.CreateVertexBuffer(4, 32, 0x112);
    struct Case {
        uint32_t mode;
        int option;
        uint32_t caps;
        bool queued;
    } cases[] = {
        {0x8, 1, 0x10000000, true},
        {0x0, 1, 0x10000000, false},
        {0x8, 0, 0x10000000, false},
        {0x8, 1, 0, false},
    };
    for (const Case& c : cases) {
        settings->m.st_Video.al_Option[GSM_OPT_COLOR_DIFFUSION] = c.option;
        settings->m.ul_Capabilities = c.caps;
        g_BlendState.Set(c.mode, 0, -1);
        g_GlowQueue.Clear();
        Xbox_l_DrawElement(&built, points_, nullptr, 4);
        g_Stream.SetVertexFormat(PCSTREAM_LIT, vb, nullptr);
        Xbox_l_DrawElement(&cached, points_, nullptr, 4);
        ASSERT_EQ(g_GlowQueue.GetCount(), c.queued ? 2u : 0u) << "mode 0x" << std::hex << c.mode;
        if (!c.queued) continue;
        const PCGlowQueue::Entry& first = *g_GlowQueue.GetEntry(0);
        EXPECT_EQ(first.l_Count, 2);
        EXPECT_EQ(first.pst_Geometry, nullptr);
        ASSERT_NE(first.p_Vertices, nullptr);
        // The built copy holds the triangles' corners: 0, 1, 2, then 0, 2, 3.
        const auto* v = reinterpret_cast<const PCElementVertex*>(first.p_Vertices.get());
        EXPECT_EQ(v[4].x, points_[2].x);
        EXPECT_EQ(v[5].y, points_[3].y);
        EXPECT_EQ(g_GlowQueue.GetEntry(1)->pst_Geometry, &ref);
        EXPECT_EQ(g_GlowQueue.GetEntry(1)->l_Count, 2);
        EXPECT_EQ(g_GlowQueue.GetEntry(1)->st_Blend.GetMode(), c.mode);
    }
    ref.Release();
    vb->Release();
}

class Sprites : public Elements {
protected:
    void DrawSprite(uint32_t entry, const MATH_tdst_Matrix& top) {
        DSP_MatrixStack_Init(&display()->st_MatrixStack, &top);
        uint32_t entries[1] = {entry};
        PCSpriteList list{1, 0, entries, 0.5f, 1.0f};
        dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        Xbox_l_DrawSprites(&list, points_, 4);
    }
};

TEST_F(Sprites, CornersFollowTheMatrixStackTop) {
    // Texels: (0, 0) red, (1, 0) green, (0, 1) blue, (1, 1) white.
    BindTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    g_BlendState.Set(0, 0, 7);
    points_[0] = {0.0f, 0.0f, 0.5f};
    // Entry 0x3F800000: point 0 at scale 1.0, a quad of half size 0.5.
    DrawSprite(0x3F800000, MATH_gst_IdentityMatrix);
    const gfxtest::Image plain = ReadBack();
    Keep("sprite_plain", plain);
    EXPECT_TRUE(Near(plain.At(22, 22), FromArgb(0xFFFF0000), 2));  // bottom right: texel (0, 0)
    EXPECT_TRUE(Near(plain.At(9, 22), FromArgb(0xFF00FF00), 2));
    EXPECT_TRUE(Near(plain.At(9, 9), FromArgb(0xFFFFFFFF), 2));
    EXPECT_TRUE(Near(plain.At(22, 9), FromArgb(0xFF0000FF), 2));
    EXPECT_TRUE(Near(plain.At(6, 16), {0, 0, 0, 255}, 2));  // outside the quad
    EXPECT_TRUE(Near(plain.At(26, 16), {0, 0, 0, 255}, 2));

    // A quarter turn about z turns the sprite with it.
    MATH_tdst_Matrix turned = MATH_gst_IdentityMatrix;
    turned.Ix = 0, turned.Iy = 1;
    turned.Jx = -1, turned.Jy = 0;
    turned.ul_Type = MATH_Ci_TypeRotation;
    DrawSprite(0x3F800000, turned);
    const gfxtest::Image image = ReadBack();
    EXPECT_TRUE(Near(image.At(9, 22), FromArgb(0xFFFF0000), 2));
    EXPECT_TRUE(Near(image.At(9, 9), FromArgb(0xFF00FF00), 2));
}

TEST_F(Sprites, EntryIndexesItsPointByItsLowHalf) {
    BindTexture(1, 1, {0xFFFFFFFF});
    g_BlendState.Set(0, 0, 7);
    points_[1] = {-0.5f, 0.5f, 0.5f};  // top-left quadrant
    // 1.0f with point index 1 in its low bits: scale just above 1.0.
    DrawSprite(0x3F800001, MATH_gst_IdentityMatrix);
    const gfxtest::Image image = ReadBack();
    EXPECT_TRUE(Near(image.At(8, 8), FromArgb(0xFFFFFFFF), 2));
    EXPECT_TRUE(Near(image.At(24, 24), {0, 0, 0, 255}, 2));
}

TEST_F(Sprites, PointSpriteModeDrawsOnePointAnEntry) {
    Caps big{};
    big.max_point_size = 2048.0f;
    gfx::seams::SetCapsOverride(big);
    g_RenderStateMgr.SetPointSpriteMode(true);
    gfx::seams::SetCapsOverride({});
    ASSERT_TRUE(g_RenderStateMgr.IsPointSpriteMode());
    dev_->SetRenderState(RS_POINTSPRITEENABLE, 1);
    dev_->SetRenderState(RS_POINTSIZE_MAX, FloatBits(100.0f));
    wb()->ul_ConstantColor = 0xFF00FF00;  // green
    g_BlendState.Set(0, 0, -1);
    points_[0] = {0.0f, 0.0f, 0.5f};
    uint32_t entries[1] = {0x3F800000};
    // Size 0.005 x 1.0 x 2000 = 10, doubled at distance 0.5 from the eye.
    PCSpriteList list{1, 0, entries, 0.005f, 1.0f};
    dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Xbox_l_DrawSprites(&list, points_, 4);
    const gfxtest::Image image = ReadBack();
    Keep("point_sprite", image);
    EXPECT_TRUE(Near(image.At(16, 16), {0, 255, 0, 255}, 2));
    EXPECT_TRUE(Near(image.At(16, 24), {0, 255, 0, 255}, 2));
    EXPECT_TRUE(Near(image.At(16, 29), {0, 0, 0, 255}, 2));
    EXPECT_TRUE(Near(image.At(2, 16), {0, 0, 0, 255}, 2));
    g_RenderStateMgr.SetStateBit(RSM_POINT_SIZE, false);
}

}  // namespace
