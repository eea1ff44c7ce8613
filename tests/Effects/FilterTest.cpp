#include <map>

#include "EffectsFixture.h"
#include "Source/PCGraphics/PCScreenMgr.h"

namespace fxtest {
namespace {

// Remembers what the filter sets; post effect 21 answers parameter 7 with
// the last value written to its parameter 8, as the renderer's does.
struct PostRecorder {
    std::map<std::pair<uint32_t, uint32_t>, float> values;
    std::map<uint32_t, bool> enabled;
    std::vector<float> glow8;  // every value written to 21/8, in order
};
PostRecorder g_post;

void RecEnable(uint32_t i, bool on) { g_post.enabled[i] = on; }
void RecSet(uint32_t i, uint32_t p, float v) {
    g_post.values[{i, p}] = v;
    if (i == 21 && p == 8) g_post.glow8.push_back(v);
}
float RecGet(uint32_t i, uint32_t p) {
    if (i == 21 && p == 7) p = 8;
    auto it = g_post.values.find({i, p});
    return it == g_post.values.end() ? 0.0f : it->second;
}

class Filter : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        saved_ = GFX_gst_PostEffects;
        GFX_gst_PostEffects = {RecEnable, RecSet, RecGet};
        g_post = {};
    }
    void TearDown() override {
        EffectsTest::TearDown();
        GFX_gst_PostEffects = saved_;
    }
    ScreenFilterEffect* Make(int mode) {
        EXPECT_EQ(GFX_CreateWithId(&screen, 26, 1, nullptr), 1);
        GFX_SetIntParam(&screen, 1, 26101, mode);
        return static_cast<ScreenFilterEffect*>(GFX_SelectById(&screen, 1)->p_Data);
    }
    void Command(int c) { GFX_SetIntParam(&screen, 1, 26100, c); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) GFX_RenderAll(&screen, 1);
    }
    static float Value(uint32_t i, uint32_t p) { return g_post.values[{i, p}]; }
    GFX_tdst_PostEffects saved_{};
};

TEST_F(Filter, Mode1RisesHoldsAndFalls) {
    Make(1);
    TIM_gf_FrameTime = 0.05f;
    Command(1);
    Frames(5);  // the fifth render runs at t = 0.2
    EXPECT_TRUE(g_post.enabled[1]);
    EXPECT_NEAR(Value(1, 0), 0.35f, 1e-4f);
    Frames(20);
    EXPECT_FLOAT_EQ(Value(1, 0), 0.7f);
    EXPECT_EQ(GFX_GetIntParam(&screen, 1, 26100), 0);  // consumed
    Command(2);
    Frames(5);
    EXPECT_NEAR(Value(1, 0), 0.35f, 1e-4f);
    Frames(3);  // t = 0.35
    EXPECT_TRUE(g_post.enabled[1]);
    EXPECT_NEAR(Value(1, 0), 0.0875f, 1e-4f);
    Frames(2);  // 0.4 reached (within the sum's rounding): off, finished
    EXPECT_FALSE(g_post.enabled[1]);
    Frames(1);  // removed on the pass after its end
    EXPECT_EQ(screen, nullptr);
}

TEST_F(Filter, Mode2LongPulse) {
    Make(2);
    TIM_gf_FrameTime = 0.05f;
    Command(1);
    Frames(10);
    EXPECT_FLOAT_EQ(Value(5, 0), 0.1f);
    Command(3);
    Frames(4);  // pulse age 0.15 at the fourth render
    EXPECT_NEAR(Value(5, 0), 0.7f, 1e-4f);
    Frames(3);  // age 0.3
    EXPECT_NEAR(Value(5, 0), 0.1f, 1e-4f);
    Frames(2);
    EXPECT_NEAR(Value(5, 0), 0.1f, 1e-4f);
    // The short pulse: one frame of 21/0 = 0, 21/7 = 2.
    Command(4);
    Frames(1);
    EXPECT_EQ(Value(21, 0), 0.0f);
    Frames(1);
    EXPECT_EQ(Value(21, 0), 1.0f);
}

TEST_F(Filter, Mode0StopCountsTheGlowBackToFour) {
    ScreenFilterEffect* f = Make(0);
    f->f_Intensity = 0.5f;
    TIM_gf_FrameTime = 0.1f;
    Command(1);
    Frames(8);
    EXPECT_EQ(f->i_State, 1);
    EXPECT_TRUE(g_post.enabled[17]);
    RecSet(21, 8, 1.0f);
    g_post.glow8.clear();
    Command(2);
    Frames(4);  // the fall: t = 0 to 0.3
    EXPECT_TRUE(g_post.glow8.empty());
    EXPECT_TRUE(g_post.enabled[17]);
    Frames(1);  // t = 0.4: fall over: lens and turn off, the count goes up by one a frame
    EXPECT_FALSE(g_post.enabled[17]);
    EXPECT_FALSE(g_post.enabled[24]);
    EXPECT_EQ(g_post.glow8, (std::vector<float>{2.0f}));
    Frames(2);
    EXPECT_EQ(g_post.glow8, (std::vector<float>{2.0f, 3.0f, 4.0f}));
    EXPECT_FALSE(screen->uw_Flags & GFX_Flag_Finished);
    Frames(1);  // reads 4: finished
    EXPECT_TRUE(screen->uw_Flags & GFX_Flag_Finished);
    EXPECT_EQ(Value(21, 5), 128.0f);
}

TEST_F(Filter, EndBurstOfMode1) {
    ScreenFilterEffect* f = Make(1);
    TIM_gf_FrameTime = 0.0625f;
    Command(1);
    Frames(2);
    Command(5);
    Frames(1);
    EXPECT_EQ(f->i_Mode, 0);
    EXPECT_EQ(f->i_State, 3);
    EXPECT_TRUE(g_post.enabled[17]);
    Frames(3);  // t = 0.1875: the burst near its peak
    EXPECT_NEAR(Value(17, 9), 200.0f * 0.8535534f, 0.1f);
    Frames(1);  // t = 0.25: still running
    EXPECT_FALSE(screen->uw_Flags & GFX_Flag_Finished);
    Frames(1);  // t = 0.3125: over
    EXPECT_TRUE(screen->uw_Flags & GFX_Flag_Finished);
    EXPECT_FALSE(g_post.enabled[17]);
}

TEST_F(Filter, TheFreeSwitchesThePostEffectsOff) {
    struct Case {
        int mode;
        std::vector<uint32_t> off;
    };
    for (const Case& c : {Case{0, {24, 17}}, Case{1, {1}}, Case{2, {5}}}) {
        SCOPED_TRACE(c.mode);
        g_post = {};
        Make(c.mode);
        for (uint32_t i : c.off) g_post.enabled[i] = true;
        GFX_Unlink(&screen, 1);
        for (uint32_t i : c.off) EXPECT_FALSE(g_post.enabled[i]);
        if (c.mode == 0) {
            EXPECT_EQ(Value(21, 0), 1.0f);
            EXPECT_EQ(Value(21, 5), 128.0f);
            EXPECT_EQ(Value(21, 8), 4.0f);
        }
    }
}

TEST_F(Filter, TheRenderersGlowEndsTheRewindLook) {
    // The renderer's own post effects, without a device.
    GFX_gst_PostEffects = saved_;
    PCScreenMgr_Init(nullptr, display.get());
    ScreenFilterEffect* f = Make(0);
    TIM_gf_FrameTime = 0.1f;
    Command(1);
    Frames(8);
    Command(2);
    int frames = 0;
    while (!(screen->uw_Flags & GFX_Flag_Finished) && frames < 50) {
        Frames(1);
        ++frames;
    }
    EXPECT_LT(frames, 50);
    EXPECT_EQ(static_cast<int>(PCPostFX_GetParam(21, 7)), 4);
    EXPECT_FALSE(PCPostFX_IsEnabled(17));
    EXPECT_EQ(f->i_State, 2);
    PCScreenMgr_Close();
}

}  // namespace
}  // namespace fxtest
