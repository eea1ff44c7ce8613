/*
 * Brings the renderer's global managers up on one device before each drawing test and takes them
 * down afterwards. A derived fixture sets width_ and height_ first, then calls SetUp, which passes
 * those sizes to both the settings and the display record. Because the managers are globals shared
 * by successive tests, SetUp puts their state back to known values and TearDown detaches them from
 * the device.
 */
#pragma once
// Drawing tests: a headless device handed to the renderer's managers through
// their SetDevice entries, a display record as the shell makes it, the
// device's default states as the renderer sets them, and the settings
// record.

#include <gtest/gtest.h>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCStream.h"
#include "Source/PCGraphics/VertexShaderMgr.h"
#include "fixtures/GraphicsFixture.h"
#include "fixtures/RecordingDriver.h"

namespace drawtest {

using gfxtest::FromArgb;
using gfxtest::Near;
using gfxtest::Pixel;

class DrawTest : public gfxtest::DeviceTest {
protected:
    // A failed assertion here returns from this function only, so a derived SetUp that goes on to
    // use the display or device must check HasFatalFailure first.
    void SetUp() override {
        MATH_InitModule();
        PC_CreateGameSettings();
        settings = PC_GetGameSettings();
        settings->m.st_Video.l_Width = static_cast<int32_t>(width_);
        settings->m.st_Video.l_Height = static_cast<int32_t>(height_);
        settings->m.st_Video.l_FullScreen = 0;
        // The renderer's own device, headless, as the driver's init makes it.
        ASSERT_EQ(g_PCRender.Create(nullptr, nullptr), 0) << "no headless GL device (llvmpipe through EGL is needed)";
        dev_ = g_PCRender.GetDevice();
        // The fixture holds its own reference through dev_, apart from the renderer's.
        dev_->AddRef();
        ASSERT_EQ(dev_->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), gfx::S_OK);
        display_ = std::make_unique<testsupport::TestDisplay>();
        CurrentDisplay = display_->get();
        CurrentDisplay->l_Width = static_cast<int32_t>(width_);
        CurrentDisplay->l_Height = static_cast<int32_t>(height_);
        g_BufferMgr.SetDevice(dev_);
        g_Stream.Init(dev_);
        g_BlendState.SetDevice(dev_);
        g_VertexShaderMgr.SetDevice(dev_);
        g_RenderStateMgr.SetDevice(dev_);
        // State bits left by an earlier test would otherwise carry over into this one.
        g_RenderStateMgr.ResetStateBits();
        for (uint32_t bit : {RSM_SWAPPED_UVS, RSM_WATER, RSM_TEXGEN_0, RSM_TEXGEN_1, RSM_VIEW_OFFSET, RSM_POINT_SIZE,
                             RSM_SHADOW_UVS})
            g_RenderStateMgr.SetStateBit(bit, false);
        g_RenderStateMgr.SetLighting(false);
        g_RenderStateMgr.SetFog(false, 0, 1, 0);
        // With world and projection both identity, tests can give positions directly in clip
        // space: x -1 is the left edge, 1 the right.
        g_RenderStateMgr.SetWorldMatrix(PCMatrix4_Identity());
        g_RenderStateMgr.SetProjection(PCMatrix4_Identity());
        g_BlendState.Set(0, 0, -1);
        g_BlendState.SetFogEnabled(false);
        // The renderer's default states.
        dev_->SetRenderState(gfx::RS_ZFUNC, gfx::CMP_LESSEQUAL);
        dev_->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
        dev_->SetRenderState(gfx::RS_FOGTABLEMODE, gfx::FOG_LINEAR);
        const float constants[4] = {0.0f, 1.0f, 0.5f, 2.0f};
        // The last argument counts registers of four floats, so 1 sends the whole array.
        dev_->SetVertexShaderConstantF(16, constants, 1);
        dev_->BeginScene();
    }

    void TearDown() override {
        // TearDown also runs after a failed SetUp, when dev_ may still be null.
        if (dev_) {
            dev_->SetTexture(0, nullptr);
            dev_->SetIndices(nullptr);
            dev_->SetVertexShader(nullptr);
        }
        g_Stream.Release();
        g_BufferMgr.Close();
        g_VertexShaderMgr.Release();
        g_RenderStateMgr.SetDevice(nullptr);
        g_BlendState.SetDevice(nullptr);
        display_.reset();
        // CurrentDisplay only borrows the record display_ owned, so it must not outlive it.
        CurrentDisplay = nullptr;
        PC_DestroyGameSettings();
        DeviceTest::TearDown();
        g_PCRender.Destroy();
    }

    DisplayRecord* display() { return display_->get(); }

    // Borrowed from the settings module; not to be used after PC_DestroyGameSettings.
    GameSettingsMgr* settings = nullptr;
    std::unique_ptr<testsupport::TestDisplay> display_;
};

}  // namespace drawtest
