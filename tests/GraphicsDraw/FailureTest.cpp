// What the renderer does when the device refuses a buffer, when a strip
// element asks for face mapping, and with formats it cannot select; and the
// camera slot's viewport and projection.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DrawFixture.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "PCShell/PCexit.h"
#include "PCShell/PClog.h"
#include "Source/PCGraphics/PCDraw.h"
#include "fixtures/TestSupport.h"

namespace {

using namespace gfx;
namespace fs = std::filesystem;

class Failures : public drawtest::DrawTest {
protected:
    void SetUp() override {
        width_ = 800;
        height_ = 600;
        DrawTest::SetUp();
    }
};

TEST_F(Failures, RefusedBufferSetsExitCode1002AndReportsTheCall) {
    testsupport::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    PC_gi_ExitCode = 0;
    PC_OpenLog();
    {
        PCBufferMgr mgr;
        mgr.SetDevice(dev_);
        // The device refuses buffers of no bytes.
        PCVertexBuffer* vb = mgr.CreateVertexBuffer(0, 12, 0x002);
        PCIndexBuffer* ib = mgr.CreateIndexBuffer(0);
        PCDynVertexBuffer* ring = mgr.GetDynVertexBuffer(0, 24, 0x142);
        // The objects stay, without device buffers.
        EXPECT_EQ(vb->mp_Buffer, nullptr);
        EXPECT_EQ(ib->mp_Buffer, nullptr);
        EXPECT_EQ(ring->mp_Buffer, nullptr);
        vb->Upload();  // nothing to send to
        mgr.Close();
    }
    PC_CloseLog();
    EXPECT_EQ(PC_GetExitCode(), PC_EXIT_BUFFER_FAILED);
    std::ifstream log(dir / "QAR.LOG");
    std::stringstream text;
    text << log.rdbuf();
    for (const char* line :
         {"[D3DError] PCVertexBuffer::Init() - Call to IDirect3DDevice9::CreateVertexBuffer() failed "
          "[D3DERR_INVALIDCALL]",
          "[D3DError] PCIndexBuffer::Init() - Call to IDirect3DDevice9::CreateIndexBuffer() failed "
          "[D3DERR_INVALIDCALL]",
          "[D3DError] PCDynVertexBuffer::Init() - Call to IDirect3DDevice9::CreateVertexBuffer() failed "
          "[D3DERR_INVALIDCALL]"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
    PC_gi_ExitCode = 0;
    fs::current_path(before);
}

TEST_F(Failures, FaceMappedStripEndsTheProcessWithTheAssertion) {
    // The driver's threads make a plain fork unsafe: the child runs anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("QAR_HEADLESS", "1", 1);
    MATH_tdst_Vector points[3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}};
    uint16_t pairs[3][2] = {{0, 0}, {1, 1}, {2, 2}};
    PCElementStrip strip{3, pairs};
    PCElementStripSet set{1, 1, &strip};
    PCElement e{0, 0, nullptr, &set, nullptr};
    float uvs[3][2] = {};
    display()->ul_DisplayFlags = 0x10;
    EXPECT_EXIT(Xbox_l_DrawElement(&e, points, uvs, 3), testing::ExitedWithCode(255),
                "pas de chance, on n'a pas facemap \\+ strip en magasin");
    // Per-point coordinates take precedence over face mapping.
    display()->ul_DisplayFlags = 0x12;
    Xbox_l_DrawElement(&e, points, uvs, 3);
}

TEST_F(Failures, FormatsWithoutTheirBuffersChangeNothing) {
    PCVertexBuffer* vb = g_BufferMgr.CreateVertexBuffer(4, 20, 0x002);
    g_Stream.SetVertexFormat(PCSTREAM_ELEMENT, nullptr, nullptr);
    const uint32_t word = g_RenderStateMgr.GetStateWord();
    for (uint32_t format : {0u, 1u, 4u, 5u}) {
        g_Stream.SetVertexFormat(format, vb, nullptr);
        EXPECT_EQ(g_Stream.GetFormat(), static_cast<uint32_t>(PCSTREAM_ELEMENT)) << format;
    }
    g_Stream.SetVertexFormat(PCSTREAM_LIT, nullptr, nullptr);
    g_Stream.SetVertexFormat(12, vb, vb);
    EXPECT_EQ(g_Stream.GetFormat(), static_cast<uint32_t>(PCSTREAM_ELEMENT));
    EXPECT_EQ(g_RenderStateMgr.GetStateWord(), word);
    // With both buffers format 0 is taken: colour input, no normal, two sets.
    g_Stream.SetVertexFormat(0, vb, vb);
    EXPECT_EQ(g_Stream.GetFormat(), 0u);
    const uint32_t now = g_RenderStateMgr.GetStateWord();
    EXPECT_EQ(now & (RSM_COLOUR_INPUT | RSM_NORMAL_INPUT | RSM_TRANSFORMED | RSM_TEXCOORD_MASK),
              RSM_COLOUR_INPUT | RSM_TRANSFORMED | (2u << RSM_TEXCOORD_SHIFT));
    for (uint32_t f = 0; f < PCSTREAM_FORMATS; ++f) EXPECT_TRUE(g_Stream.HasDeclaration(f)) << f;
    vb->Release();
}

TEST_F(Failures, CameraSlotSetsViewportAndProjection) {
    // An 800 x 600 screen on the default fit (aspect index 2), a quarter
    // offset and half scale.
    settings->m.st_Video.l_Width = 800;
    settings->m.st_Video.l_Height = 600;
    DisplayCamera& c = display()->st_Camera;
    c.f_ViewportScaleX = 0.0f;
    EXPECT_EQ(c.f_FieldOfView, 1.5707964f);
    Xbox_v_SetCamera(&c);
    EXPECT_EQ(c.f_ViewportScaleX, 1.0f);
    EXPECT_EQ(c.f_ViewportScaleY, 1.0f);
    EXPECT_EQ(c.l_ViewportX, 0);
    EXPECT_EQ(c.l_ViewportY, 0);
    // Registers 21-24 hold the transposed projection.
    const float* r21 = g_RenderStateMgr.GetRegister(21);
    const float* r22 = g_RenderStateMgr.GetRegister(22);
    const float* r23 = g_RenderStateMgr.GetRegister(23);
    const float* r24 = g_RenderStateMgr.GetRegister(24);
    EXPECT_NEAR(r21[0], 1.0f, 1e-6);           // 1 / tan(fov / 2)
    EXPECT_NEAR(r22[1], -1.0f / 0.75f, 1e-5);  // -m00 / aspect
    EXPECT_NEAR(r23[2], 500001.0f / 499999.0f, 1e-6);
    EXPECT_EQ(r23[3], -0.05f);
    EXPECT_EQ(r24[2], 1.0f);

    c.f_ViewportOffsetX = 0.25f;
    c.f_ViewportOffsetY = 0.5f;
    c.f_ViewportScaleX = 0.5f;
    c.f_ViewportScaleY = 0.5f;
    Xbox_v_SetCamera(&c);
    EXPECT_EQ(c.l_ViewportX, 200);
    EXPECT_EQ(c.l_ViewportY, 300);
    Viewport vp;
    ASSERT_EQ(dev_->GetViewport(vp), S_OK);
    EXPECT_EQ(vp.x, 200u);
    EXPECT_EQ(vp.y, 300u);
    EXPECT_EQ(vp.width, 400u);
    EXPECT_EQ(vp.height, 300u);
}

}  // namespace
