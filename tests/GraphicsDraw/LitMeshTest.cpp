// A mesh with prebuilt vertex and index buffers drawn by the object drawing
// through the renderer: its lights go to the renderer's hardware lighting,
// its elements are drawn from their index buffers, and the result is read
// back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DrawFixture.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTvertex.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Source/PCGraphics/PCDraw.h"
#include "fixtures/MeshFiles.h"

namespace {

using drawtest::Pixel;

constexpr int kSize = 32;

// The renderer's lit vertex (kind 2): position, normal, texture coordinates.
struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};

class LitMesh : public drawtest::DrawTest {
protected:
    void SetUp() override {
        width_ = height_ = kSize;
        DrawTest::SetUp();
        if (HasFatalFailure()) return;
        DSP_InitModules();
        DisplayRecord* d = display();
        DSP_MatrixStack_Init(&d->st_MatrixStack, nullptr);  // world = object = clip space
        d->ul_DisplayFlags = 0;
        LGT_gst_Shared = {0, 0, 0, 1.0f};
        LGT_ResetList(&d->st_LightList);
        LGT_ResetList(&d->st_AmbientZones);
    }
    void TearDown() override {
        if (display()) LGT_ResetList(&display()->st_LightList);
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        DSP_CloseModules();
        DrawTest::TearDown();
    }

    // Two quads over the target (clip space, z 0.5): the left one's normals
    // point left (-x), the right one's right; one element of both, its
    // triangles in an index buffer.
    MeshRecord* TwoFacedQuad() {
        MeshRecord* m = testsupport::LoadTestMesh({{-1, 1, 0.5f}, {0, 1, 0.5f}, {0, -1, 0.5f}});
        std::vector<LitVertex> v;
        for (float side : {-1.0f, 1.0f}) {
            const float x0 = side < 0 ? -1.0f : 0.0f, x1 = x0 + 1.0f;
            for (auto [x, y] : {std::pair{x0, 1.0f}, std::pair{x1, 1.0f}, std::pair{x1, -1.0f}, std::pair{x0, -1.0f}})
                v.push_back({x, y, 0.5f, side, 0, 0, 0, 0});
        }
        m->pst_VertexBuffer = g_BufferMgr.CreateVertexBuffer(8, sizeof(LitVertex), 0);
        std::memcpy(m->pst_VertexBuffer->mp_Data.get(), v.data(), v.size() * sizeof(LitVertex));
        m->pst_VertexBuffer->muc_Dirty = 1;
        m->b_NoVertexBuffer = 0;
        m->l_VertexKind = PCSTREAM_LIT;
        const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        m->dst_Element[0].pst_IndexBuffer = OBJ_New<PCIndexBufferRef>();
        m->dst_Element[0].pst_IndexBuffer->Init(4, indices);
        return m;
    }
    // An object showing the mesh with a material of lit vertex colours (one
    // layer, colour source 0, no texture); drawn, textured, lit, ambient,
    // not culled.
    OBJ_tdst_GameObject* Object(MeshRecord* m) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5000);
        OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
        v->pst_GO = GOBJ_CallAddRef(&m->st_Header);
        v->pst_Material = GOBJ_CallAddRef(&testsupport::LoadTestMaterial(0x1)->st_Header);
        v->ul_DrawMask = 0x0D2255BF | 0x800;
        objects_.push_back(o);
        return o;
    }
    // An omni light object at a position, in the display's light list.
    OBJ_tdst_GameObject* Omni(MATH_tdst_Vector at, uint32_t colour) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x1000 | 0x2010 | 0x4000);
        o->pst_Extended->pst_Light =
            GOBJ_CallAddRef(&testsupport::NewTestLight(0x00200200, 5.0f, 10.0f, colour)->st_Header);
        MATH_SetIdentityMatrix(&o->pst_Matrices[0]);
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
        LGT_AddToList(&display()->st_LightList, o);
        objects_.push_back(o);
        return o;
    }
    Pixel At(int x, int y) {
        Pixel p = ReadBack().At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        p.a = 0;
        return p;
    }

    std::vector<OBJ_tdst_GameObject*> objects_;
};

TEST_F(LitMesh, OmniLightBrightensTheSideFacingItThroughTheRenderersLights) {
    MeshRecord* m = TwoFacedQuad();
    OBJ_tdst_GameObject* o = Object(m);
    // Warm light (engine colour, red low) left of the quad, within its near
    // radius: full strength.
    Omni({-3, 0, 0.5f}, 0x0060B0FF);
    DSP_DrawObject(o);
    // Lighting is off again after the mesh.
    EXPECT_FALSE(g_RenderStateMgr.IsLightingOn());
    for (int y : {4, 16, 27}) {
        SCOPED_TRACE(y);
        const Pixel lit = At(8, y), dark = At(24, y);
        // Facing the light: its colour, a little less where the light meets
        // the surface at a slant.
        EXPECT_GT(lit.r, 220);
        EXPECT_NEAR(lit.g, lit.r * 0xB0 / 0xFF, 4);
        EXPECT_NEAR(lit.b, lit.r * 0x60 / 0xFF, 4);
        // Facing away, with no ambient colour: black.
        EXPECT_TRUE(drawtest::Near(dark, {0, 0, 0, 0}, 2)) << int(dark.r) << " " << int(dark.g) << " " << int(dark.b);
    }
}

TEST_F(LitMesh, BeyondItsFarRadiusTheLightAddsNothing) {
    MeshRecord* m = TwoFacedQuad();
    OBJ_tdst_GameObject* o = Object(m);
    Omni({-13, 0, 0.5f}, 0x00FFFFFF);
    DSP_DrawObject(o);
    EXPECT_TRUE(drawtest::Near(At(8, 16), {0, 0, 0, 0}, 2));
}

}  // namespace
