// The scatter layer mode: a layer whose texture is a texture description
// covers its element with quads, one per texel of a 32 x 32 grid, sent to
// the driver between requests 18 and 20.
#include <bit>
#include <cmath>

#include "Meshes/DrawFixture.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

namespace drawtest {
namespace {

using meshtools::MeshDesc;

struct Sent {
    uint32_t id;
    MTL_tdst_ScatterQuad quad;
};
std::vector<Sent> g_Sent;

uint32_t Capture(uint32_t id, uintptr_t parameter) {
    Sent s{id, {}};
    if (id == MTL_C_Request_ScatterQuad) s.quad = *reinterpret_cast<const MTL_tdst_ScatterQuad*>(parameter);
    g_Sent.push_back(s);
    return 0;
}

uint32_t Bits32(float f) { return std::bit_cast<uint32_t>(f); }

class Scatter : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        TEX_InitList();
        // The camera at the origin looking along +z with a 90 degree view.
        DisplayCamera& c = display->st_Camera;
        c.ul_Flags = DSP_C_CameraFlag_Perspective;
        c.f_FieldOfView = 1.5707964f;
        MATH_SetIdentityMatrix(&c.st_Matrix);
        MATH_SetIdentityMatrix(&c.st_ViewMatrix);
        DSP_CameraComputeFrustum(&c);
        DSP_MatrixStack_Init(&display->st_MatrixStack, &c.st_ViewMatrix);
        display->st_Driver.pfn_Request = Capture;
        g_Sent.clear();

        description_ = OBJ_New<TextureDescription>();
        description_->w_BaseIndex = 7;
        description_->aul_Params[0] = Bits32(1.0f);  // base size
        description_->aul_Params[5] = Bits32(10.0f);   // band factor
        description_->aul_Params[6] = Bits32(1.2f);    // stretch limit
        texture_ = TEX_AddTexture(0x26000001, 0, 0);
        TextureListEntry* e = TEX_GetTexture(texture_);
        e->uw_Flags |= TEX_C_Description;
        TEX_SetEntryDescription(e, description_);
        layer_.w_Texture = texture_;
    }
    void TearDown() override {
        if (mesh_) MESH_Release(&mesh_->st_Header);
        OBJ_Free(description_);
        TEX_CloseList();
        DrawTest::TearDown();
    }

    // A square of two triangles from (x0, -1) to (x0 + 2, 1) at depth z,
    // its UVs the unit square, every point of the colour.
    void Square(float x0, float z, uint32_t colour = 0xFF808080u, bool normals = true) {
        MeshDesc d;
        d.points = {{x0, -1, z}, {x0 + 2, -1, z}, {x0 + 2, 1, z}, {x0, 1, z}};
        if (normals) d.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        d.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        meshtools::Element e;
        e.triangles = {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {0, 2, 3}}};
        d.elements = {e};
        mesh_ = reinterpret_cast<MeshRecord*>(testsupport::LoadGraphicObjectFile(meshtools::BuildMesh(d)));
        ASSERT_NE(mesh_, nullptr);
        display->pst_CurrentPoints = mesh_->dst_Point;
        display->pst_WorkBuffer->paf_UVs = mesh_->dst_UV;
        display->pst_WorkBuffer->pul_VertexColors = nullptr;
        display->pst_WorkBuffer->ul_ConstantColor = colour;
    }
    int32_t Draw() {
        g_Sent.clear();
        RecordingDriver::Clear();
        return MTL_ScatterLayer(display.get(), mesh_, &layer_, &mesh_->dst_Element[0]);
    }
    std::vector<MTL_tdst_ScatterQuad> Quads() const {
        std::vector<MTL_tdst_ScatterQuad> out;
        for (const Sent& s : g_Sent)
            if (s.id == MTL_C_Request_ScatterQuad) out.push_back(s.quad);
        return out;
    }
    static MATH_tdst_Vector Centre(const MTL_tdst_ScatterQuad& q) {
        return {(q.ast_Corner[0].x + q.ast_Corner[2].x) / 2, (q.ast_Corner[0].y + q.ast_Corner[2].y) / 2,
                (q.ast_Corner[0].z + q.ast_Corner[2].z) / 2};
    }
    static float HalfSize(const MTL_tdst_ScatterQuad& q) {
        return std::fabs(q.ast_Corner[0].y - q.ast_Corner[2].y) / 2;
    }

    TextureDescription* description_ = nullptr;
    int16_t texture_ = -1;
    MaterialLayer layer_{};
    MeshRecord* mesh_ = nullptr;
};

TEST_F(Scatter, EveryTexelOfTheSquareGetsACameraFacingQuadBetweenBeginAndEnd) {
    Square(-1, 5);
    const int32_t n = Draw();
    ASSERT_GE(g_Sent.size(), 3u);
    EXPECT_EQ(g_Sent.front().id, MTL_C_Request_ScatterBegin);
    EXPECT_EQ(g_Sent.back().id, MTL_C_Request_ScatterEnd);
    // The description's texture is bound first, with the layer's flags.
    const std::vector<DriverCall> blend = {{12, {7, 0, 0}}};
    EXPECT_EQ(RecordingDriver::Calls(), blend);
    const std::vector<MTL_tdst_ScatterQuad> quads = Quads();
    EXPECT_EQ(static_cast<int32_t>(quads.size()), n);
    // 33 x 33 grid points, the 33 on the shared diagonal drawn by both.
    EXPECT_GE(n, 33 * 33);
    EXPECT_LE(n, 33 * 33 + 33);
    // Texel size 2/32: the quad size is 0.01 x base x 200 x texel size.
    const float size = 1.0f * 200.0f * (2.0f / 32.0f) * 0.01f;
    for (const MTL_tdst_ScatterQuad& q : quads) {
        const MATH_tdst_Vector c = Centre(q);
        // Without jitter every centre sits on a texel of the square.
        const float u = (c.x + 1.0f) * 16.0f, v = (c.y + 1.0f) * 16.0f;
        EXPECT_NEAR(u, std::round(u), 1e-3f);
        EXPECT_NEAR(v, std::round(v), 1e-3f);
        EXPECT_NEAR(c.z, 5.0f, 1e-5f);
        // Facing the camera: all corners at the square's depth.
        for (const MATH_tdst_Vector& k : q.ast_Corner) EXPECT_NEAR(k.z, 5.0f, 1e-5f);
        EXPECT_NEAR(HalfSize(q), size, 1e-4f);
        // 0x80 x 0.9 + 0.05 in each channel, alpha 0xFF x 0.9 + 0.05.
        EXPECT_EQ(q.ul_Color, 0xE5737373u);
    }
}

TEST_F(Scatter, TheSameTexelGetsTheSameJitterEveryFrame) {
    description_->aul_Params[3] = Bits32(1.0f);  // jitter in the surface
    description_->aul_Params[4] = Bits32(0.5f);  // size variation
    Square(-1, 5);
    Draw();
    const std::vector<MTL_tdst_ScatterQuad> first = Quads();
    Draw();
    const std::vector<MTL_tdst_ScatterQuad> second = Quads();
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    bool moved = false, resized = false;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(MTL_tdst_ScatterQuad)), 0) << i;
        const MATH_tdst_Vector c = Centre(first[i]);
        const float u = (c.x + 1.0f) * 16.0f;
        moved |= std::fabs(u - std::round(u)) > 1e-3f;
        resized |= std::fabs(HalfSize(first[i]) - HalfSize(first[0])) > 1e-4f;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(resized);
}

TEST_F(Scatter, WhatEmitsNothing) {
    struct Case {
        const char* what;
        bool normals;
        uint32_t colour;
        uint32_t blend;
        float z;
        uint16_t flags;
        bool requests;  // begin and end are still sent
    };
    const Case cases[] = {
        {"a mesh without normals", false, 0xFF808080u, 0, 5, 0, false},
        {"black with an additive blend mode", true, 0xFF000000u, 4, 5, 0, true},
        {"no alpha where alpha skips", true, 0x00808080u, 0, 5, 0x08, true},
        {"beyond the far band", true, 0xFF808080u, 0, 150, 0, true},
        {"behind the camera", true, 0xFF808080u, 0, -5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (mesh_) MESH_Release(&mesh_->st_Header);
        Square(-1, c.z, c.colour, c.normals);
        layer_.ul_Flags = c.blend << MTL_C_Layer_BlendShift;
        description_->uw_Word12 = c.flags;
        EXPECT_EQ(Draw(), 0);
        EXPECT_TRUE(Quads().empty());
        EXPECT_EQ(g_Sent.size(), c.requests ? 2u : 0u);
        EXPECT_EQ(RecordingDriver::Calls().empty(), !c.requests);
    }
}

TEST_F(Scatter, QuadsStopAtTheSideOfTheView) {
    // From x = 4 to 6 at depth 5: the view ends at x = 5.
    Square(4, 5);
    Draw();
    const std::vector<MTL_tdst_ScatterQuad> quads = Quads();
    ASSERT_FALSE(quads.empty());
    float right_most = -1e9f;
    for (const MTL_tdst_ScatterQuad& q : quads) right_most = std::max(right_most, Centre(q).x);
    EXPECT_LE(right_most, 5.01f);
    EXPECT_GE(right_most, 4.9f);
    // About half the texels.
    EXPECT_GT(quads.size(), 33u * 14);
    EXPECT_LT(quads.size(), 33u * 19);
}

TEST_F(Scatter, TheFarBandShrinksAndFadesItsQuads) {
    // Band factor 1: W1 = 12.5 x 0.8 = 10 and W2 = 12.5 x 0.125 = 1.5625;
    // at depth 5 every quad is in the far band with weight (10 - 5) / (10 - W2).
    description_->aul_Params[5] = Bits32(1.0f);
    description_->uw_Word12 = 0x01 | 0x02;
    Square(-1, 5);
    Draw();
    const std::vector<MTL_tdst_ScatterQuad> quads = Quads();
    ASSERT_FALSE(quads.empty());
    const float weight = (10.0f - 5.0f) / (10.0f - 1.5625f);
    const float alpha = (255.0f * 0.9f + 0.05f - 0.05f) * weight + 0.05f;
    for (const MTL_tdst_ScatterQuad& q : quads) {
        EXPECT_NEAR(HalfSize(q), 0.125f * weight, 2e-3f);
        EXPECT_NEAR(static_cast<float>(q.ul_Color >> 24), alpha, 1.0f);
        EXPECT_EQ(q.ul_Color & 0xFFFFFF, 0x737373u);
    }
}

TEST_F(Scatter, QuadsInTheSurfaceFollowTheTexelGradients) {
    description_->uw_Word12 = 0x100 | 0x40;  // in the surface, size unscaled
    Square(-1, 5);
    Draw();
    const std::vector<MTL_tdst_ScatterQuad> quads = Quads();
    ASSERT_FALSE(quads.empty());
    // Size 0.01 x base; corners at size x (gu + gv) with gu = gv = 1/16.
    const MTL_tdst_ScatterQuad& q = quads.front();
    const MATH_tdst_Vector c = Centre(q);
    EXPECT_NEAR(q.ast_Corner[0].x - c.x, 0.01f / 16.0f, 1e-6f);
    EXPECT_NEAR(q.ast_Corner[0].y - c.y, 0.01f / 16.0f, 1e-6f);
    EXPECT_NEAR(q.ast_Corner[1].x - c.x, 0.01f / 16.0f, 1e-6f);
    EXPECT_NEAR(q.ast_Corner[1].y - c.y, -0.01f / 16.0f, 1e-6f);
}

TEST_F(Scatter, TheMaterialDrawsADescriptionLayerAsQuadsInsteadOfTheElement) {
    Square(-1, 5);
    meshtools::MaterialDesc md;
    md.layers = {{0, 0, 0, 0, 0, 0x60000001}};
    auto* s = reinterpret_cast<SingleMaterial*>(testsupport::LoadGraphicObjectFile(meshtools::BuildSingleMaterial(md)));
    ASSERT_NE(s, nullptr);
    s->pst_FirstLayer->w_Texture = texture_;
    display->ul_CurrentDrawFlags = 0x1;
    g_Sent.clear();
    MTL_SetForElement(mesh_, &s->st_Header, &mesh_->dst_Element[0]);
    // No element draw (slot 10); the quads went through the request slot.
    for (int slot : RecordingDriver::Slots()) EXPECT_NE(slot, 10);
    EXPECT_GE(Quads().size(), 33u * 33);
    GOBJ_CallRelease(&s->st_Header);
}

}  // namespace
}  // namespace drawtest
