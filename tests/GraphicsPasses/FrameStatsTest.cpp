#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PassFixture.h"
#include "Platform/Graphics/FrameStats.h"
#include "Source/PCGraphics/PCScreenMgr.h"

namespace {

constexpr uint32_t kGlow = 21, kSoftFocus = 22;

struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
};

class FrameStatsTest : public passtest::PassTest {
protected:
    void PostEffects(bool glow, bool soft_focus) {
        for (int32_t& o : Words().st_Video.al_Option) o = 0;
        Words().st_Video.al_Option[GSM_OPT_COLOR_DIFFUSION] = glow ? 1 : 0;
        Words().st_Video.al_Option[GSM_OPT_SMART_BLUR] = soft_focus ? 1 : 0;
        if (glow) Words().ul_Capabilities |= GSM_CAP_COLOR_DIFFUSION;
        for (uint32_t s = 0; s < PCScreenMgr::kSlots; ++s) PCPostFX_Enable(s, s == kSoftFocus && soft_focus);
        ASSERT_EQ(PCPostFX_IsEnabled(kGlow), true);  // the glow's slot stays on; its option rules
    }
    // A small mesh: two triangles in the middle of the screen.
    void DrawMesh() {
        const Vertex v[6] = {{10, 10, 0.5f, 1, 0xFFFF0000u}, {30, 10, 0.5f, 1, 0xFFFF0000u},
                             {30, 30, 0.5f, 1, 0xFFFF0000u}, {10, 10, 0.5f, 1, 0xFFFF0000u},
                             {30, 30, 0.5f, 1, 0xFFFF0000u}, {10, 30, 0.5f, 1, 0xFFFF0000u}};
        gfx::VertexBuffer* vb = nullptr;
        ASSERT_EQ(dev_->CreateVertexBuffer(sizeof v, gfx::USAGE_WRITEONLY, 0, gfx::POOL_MANAGED, &vb), gfx::S_OK);
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), gfx::S_OK);
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
        dev_->SetFVF(gfx::FVF_XYZRHW | gfx::FVF_DIFFUSE);
        dev_->SetStreamSource(0, vb, 0, sizeof(Vertex));
        dev_->SetTexture(0, nullptr);
        EXPECT_EQ(dev_->DrawPrimitive(gfx::PT_TRIANGLELIST, 0, 2), gfx::S_OK);
        dev_->SetStreamSource(0, nullptr, 0, 0);
        vb->Release();
    }
    // Ends the frame and returns its record, its timers waited for.
    gfx::FrameStats EndFrame() {
        dev_->Present();
        std::vector<gfx::FrameStats> done;
        gfx::TakeFrameStats(dev_, done, true);
        EXPECT_FALSE(done.empty());
        return done.empty() ? gfx::FrameStats{} : done.back();
    }
    static std::vector<std::string> Targets(const gfx::FrameStats& f) {
        std::vector<std::string> out;
        for (const gfx::PassStats& p : f.passes) out.push_back(p.target);
        return out;
    }
};

// The glow's chain: the frame weighted into 256 x 256, then each smaller
// level shrunk and blurred across and down.
std::vector<std::string> GlowPasses() {
    std::vector<std::string> p = {"256x256"};
    for (const char* level : {"128x128", "64x64", "32x32", "16x16", "8x8"}) p.insert(p.end(), 3, level);
    return p;
}

struct Scene {
    const char* name;
    bool mesh, glow, soft_focus;
    uint32_t draws, fullscreen, clears, copies;
    std::vector<std::string> passes;
};

std::vector<Scene> Scenes() {
    std::vector<std::string> glow = {"back"};
    for (const std::string& p : GlowPasses()) glow.push_back(p);
    glow.push_back("back");
    return {
        {"nothing drawn", false, false, false, 0, 0, 0, 0, {}},
        {"one mesh", true, false, false, 1, 0, 1, 0, {"back"}},
        // 16 quads down the chain, 3 added back over the screen; the frame's copy.
        {"one mesh with glow", true, true, false, 20, 19, 1, 1, glow},
        // Into A (whole), B (a quarter), two filter passes, then blended back.
        {"soft focus on", true, false, true, 6, 2, 1, 1, {"back", "512x512", "512x512", "512x512", "512x512", "back"}},
        {"soft focus off", true, false, false, 1, 0, 1, 0, {"back"}},
    };
}

TEST_F(FrameStatsTest, SmallScenesCountTheirDrawsPassesAndClears) {
    for (const Scene& s : Scenes()) {
        SCOPED_TRACE(s.name);
        PostEffects(s.glow, s.soft_focus);
        EndFrame();  // what the set-up did
        // The second of two frames: buffers an effect makes at its first
        // use are made then, and never again.
        gfx::FrameStats f;
        for (int frame = 0; frame < 2; ++frame) {
            if (s.mesh) {
                dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
                DrawMesh();
            }
            if (s.glow || s.soft_focus) g_ScreenMgr.RenderPostEffects();
            f = EndFrame();
        }
        EXPECT_EQ(f.draws, s.draws);
        EXPECT_EQ(f.fullscreen_draws, s.fullscreen);
        EXPECT_EQ(f.clears, s.clears);
        EXPECT_EQ(f.pixels_cleared, s.clears ? uint64_t{width_} * height_ : 0u);
        EXPECT_EQ(f.copies, s.copies);
        EXPECT_EQ(Targets(f), s.passes);
        EXPECT_EQ(f.read_backs, 0u);
        // Only the mesh's own buffer is new.
        EXPECT_EQ(f.resources_created, s.mesh ? 1u : 0u);
    }
}

TEST_F(FrameStatsTest, PassTimesAreReadAFrameLater) {
    gfx::SetFrameTiming(dev_, true);
    // The driver's very first timer may answer with no start (then no time).
    DrawMesh();
    EndFrame();
    DrawMesh();
    dev_->Present();
    std::vector<gfx::FrameStats> done;
    // The frame just presented is not read yet: its timers would make this
    // frame wait for it.
    gfx::TakeFrameStats(dev_, done, false);
    for (const gfx::FrameStats& f : done) EXPECT_LT(f.frame + 1, gfx::CurrentFrameStats(dev_).frame);
    const uint64_t mesh_frame = gfx::CurrentFrameStats(dev_).frame - 1;
    gfx::TakeFrameStats(dev_, done, true);
    ASSERT_FALSE(done.empty());
    const gfx::FrameStats& f = done.back();
    EXPECT_EQ(f.frame, mesh_frame);
    ASSERT_EQ(f.passes.size(), 1u);
    EXPECT_GE(f.passes[0].gpu_ms, 0.0);
    EXPECT_NE(gfx::FrameStatsLine(f).find("back:1:0:0:"), std::string::npos);
}

TEST_F(FrameStatsTest, QueryReadsAreCountedByTheFrameThatReadsThem) {
    gfx::Query* q = nullptr;
    ASSERT_EQ(dev_->CreateQuery(gfx::QUERYTYPE_OCCLUSION, &q), gfx::S_OK);
    EndFrame();
    q->Issue(gfx::ISSUE_BEGIN);
    DrawMesh();
    q->Issue(gfx::ISSUE_END);
    uint32_t samples = 0;
    q->GetData(&samples, sizeof samples, 0);
    const gfx::FrameStats first = EndFrame();
    EXPECT_EQ(first.queries_issued, 1u);
    EXPECT_EQ(first.query_reads_same_frame, 1u);
    EXPECT_EQ(first.query_reads_later, 0u);
    EXPECT_EQ(q->GetData(&samples, sizeof samples, 0), gfx::S_OK);
    EXPECT_EQ(samples, 400u);
    const gfx::FrameStats second = EndFrame();
    EXPECT_EQ(second.queries_issued, 0u);
    EXPECT_EQ(second.query_reads_same_frame, 0u);
    EXPECT_EQ(second.query_reads_later, 1u);
    q->Release();
}

TEST_F(FrameStatsTest, ACaptureHoldsTheBackBuffersTrianglesAndSurvivesItsFile) {
    EndFrame();
    ASSERT_TRUE(gfx::CaptureFrame(dev_, gfx::CurrentFrameStats(dev_).frame));
    dev_->SetRenderState(gfx::RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(gfx::RS_SRCBLEND, gfx::BLEND_SRCALPHA);
    DrawMesh();
    gfx::FrameCapture c;
    EXPECT_FALSE(gfx::TakeFrameCapture(dev_, c));  // not before its present
    EndFrame();
    ASSERT_TRUE(gfx::TakeFrameCapture(dev_, c));
    EXPECT_EQ(c.width, width_);
    EXPECT_EQ(c.height, height_);
    ASSERT_EQ(c.draws.size(), 1u);
    const gfx::CapturedDraw& d = c.draws[0];
    ASSERT_EQ(d.corners.size(), 6u * 12);
    EXPECT_TRUE(d.blend);
    EXPECT_EQ(d.texture, -1);
    // Corner 2 is the mesh's (30, 30): clip x = (30 + 0.5) / 64 * 2 - 1 near
    // enough, red in the colour, inside the clip square.
    const float* corner = &d.corners[2 * 12];
    EXPECT_NEAR(corner[0] / corner[3], 30.0f / 32.0f - 1.0f, 0.05f);
    EXPECT_FLOAT_EQ(corner[4], 1.0f);
    EXPECT_FLOAT_EQ(corner[5], 0.0f);

    const std::string path = testing::TempDir() + "frame-capture.bin";
    ASSERT_TRUE(gfx::WriteFrameCapture(path, c));
    gfx::FrameCapture back;
    ASSERT_TRUE(gfx::ReadFrameCapture(path, back));
    ASSERT_EQ(back.draws.size(), 1u);
    EXPECT_EQ(back.draws[0].corners, d.corners);
    EXPECT_EQ(back.draws[0].blend_src, d.blend_src);
    // Cut short, the file is refused, whatever length it claims.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    std::string bytes(static_cast<size_t>(size), '\0');
    f = std::fopen(path.c_str(), "rb");
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    for (size_t keep : {size_t{4}, size_t{30}, bytes.size() - 1}) {
        f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, keep, f);
        std::fclose(f);
        EXPECT_FALSE(gfx::ReadFrameCapture(path, back)) << keep;
    }
    std::remove(path.c_str());
}

}  // namespace
