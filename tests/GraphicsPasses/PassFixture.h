#pragma once
// Pass tests: the renderer as its driver init makes it (device, managers,
// post-effect targets, pass managers), headless, on a display record made as
// the shell makes it; pixels are read back from the back buffer.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "fixtures/GraphicsFixture.h"
#include "fixtures/RecordingDriver.h"

namespace passtest {

using gfxtest::Image;
using gfxtest::Near;
using gfxtest::Pixel;

class PassTest : public ::testing::Test {
protected:
    void SetUp() override {
        MATH_InitModule();
        PC_CreateGameSettings();
        GameSettingsMgr::Words& w = Words();
        w.st_Video.l_Width = static_cast<int32_t>(width_);
        w.st_Video.l_Height = static_cast<int32_t>(height_);
        w.st_Video.l_Depth = 32;
        w.st_Video.l_FullScreen = 0;
        for (int32_t& o : w.st_Video.al_Option) o = 0;
        w.ul_Capabilities = GSM_CAP_SHADERS_0 | GSM_CAP_SHADERS_1 | GSM_CAP_STREAMS;
        w.ul_Capabilities2 = 0;
        PrepareSettings(w);
        display_ = std::make_unique<testsupport::TestDisplay>();
        CurrentDisplay = display_->get();
        CurrentDisplay->l_Width = static_cast<int32_t>(width_);
        CurrentDisplay->l_Height = static_cast<int32_t>(height_);
        CurrentDisplay->ul_CurrentDrawFlags = 0x800;  // no culling, no depth test
        CurrentDisplay->ul_DisplayFlags = 0;
        CurrentDisplay->f_FadeValue = 0.0f;
        ASSERT_EQ(Xbox_l_Init(nullptr, CurrentDisplay), 0) << "no headless GL device (llvmpipe through EGL)";
        dev_ = g_PCRender.GetDevice();
        dev_->SetRenderState(gfx::RS_ZENABLE, 0);
        g_BlendState.Invalidate();
    }
    void TearDown() override {
        Xbox_l_Close(nullptr);
        display_.reset();
        CurrentDisplay = nullptr;
        PC_DestroyGameSettings();
    }
    // Settings a test wants in place before the renderer starts.
    virtual void PrepareSettings(GameSettingsMgr::Words&) {}

    static GameSettingsMgr::Words& Words() { return PC_GetGameSettings()->m; }
    DisplayRecord* display() { return display_->get(); }

    Image ReadBack() {
        Image img;
        gfx::Surface* back = nullptr;
        EXPECT_EQ(dev_->GetBackBuffer(&back), gfx::S_OK);
        EXPECT_EQ(gfx::seams::ReadPixels(dev_, back, img.bgra, img.width, img.height), gfx::S_OK);
        back->Release();
        return img;
    }
    Pixel At(uint32_t x, uint32_t y) { return ReadBack().At(x, y); }
    // Fills a rectangle of the back buffer with an A8R8G8B8 colour.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb) {
        const gfx::Rect r{x0, y0, x1, y1};
        dev_->Clear(1, &r, gfx::CLEAR_TARGET, argb, 1.0f, 0);
    }

    uint32_t width_ = 64, height_ = 48;
    gfx::Device* dev_ = nullptr;
    std::unique_ptr<testsupport::TestDisplay> display_;
};

}  // namespace passtest
