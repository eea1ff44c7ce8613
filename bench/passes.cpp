// One frame's post pass at 800 x 600 with the soft focus and the glow on (the
// renderer's device, managers and targets as the driver's init makes them,
// headless on llvmpipe) and, in the same run on the same device, a plain
// stretch copy of the back buffer into a texture. Each iteration reads its
// result back, so both sides wait for the same rendering. Prints the frames
// per second of both (wall time: llvmpipe draws on threads of its own) and
// the post pass's cost as a ratio.

#include <benchmark/benchmark.h>

#include "RateReporter.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCgamesettings.h"
#include "Platform/Graphics/GfxDevice.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCGraphics/PCScreenMgr.h"

namespace {

constexpr uint32_t kWidth = 800, kHeight = 600;

DisplayRecord* g_display = nullptr;
gfx::Device* g_device = nullptr;

bool Ready() {
    if (g_device) return true;
    MATH_InitModule();
    PC_CreateGameSettings();
    GameSettingsMgr::Words& w = PC_GetGameSettings()->m;
    w.st_Video.l_Width = kWidth;
    w.st_Video.l_Height = kHeight;
    w.st_Video.l_Depth = 32;
    w.st_Video.l_FullScreen = 0;
    for (int32_t& o : w.st_Video.al_Option) o = 0;
    w.st_Video.al_Option[GSM_OPT_SMART_BLUR] = 1;
    w.st_Video.al_Option[GSM_OPT_COLOR_DIFFUSION] = 1;
    w.ul_Capabilities = GSM_CAP_SHADERS_0 | GSM_CAP_SHADERS_1 | GSM_CAP_STREAMS | GSM_CAP_COLOR_DIFFUSION;
    g_display = DSP_CreateDisplayData();
    CurrentDisplay = g_display;
    g_display->l_Width = kWidth;
    g_display->l_Height = kHeight;
    if (Xbox_l_Init(nullptr, g_display) != 0) return false;
    g_device = g_PCRender.GetDevice();
    return g_device != nullptr;
}

// A picture with a glow mask over its right half, as a frame leaves it.
void DrawFrame() {
    g_device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0x00604030u, 1.0f, 0);
    const gfx::Rect right{kWidth / 2, 0, kWidth, kHeight};
    g_device->Clear(1, &right, gfx::CLEAR_TARGET, 0xFF806040u, 1.0f, 0);
}

void PostPass(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no GL device");
        return;
    }
    if (!g_ScreenMgr.IsEnabled(21) || !g_ScreenMgr.IsEnabled(22)) {
        state.SkipWithError("the glow or the soft focus is off");
        return;
    }
    gfx::Surface* back = nullptr;
    g_device->GetBackBuffer(&back);
    std::string pixels;
    uint32_t w = 0, h = 0;
    for (auto _ : state) {
        DrawFrame();
        g_ScreenMgr.RenderPostEffects();
        gfx::seams::ReadPixels(g_device, back, pixels, w, h);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    back->Release();
}

void StretchCopy(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no GL device");
        return;
    }
    gfx::Surface* target = nullptr;
    gfx::Texture* texture = g_ScreenMgr.MakeTarget(kWidth, kHeight, &target);
    if (!texture || !target) {
        state.SkipWithError("no render-target texture");
        return;
    }
    gfx::Surface* back = nullptr;
    g_device->GetBackBuffer(&back);
    std::string pixels;
    uint32_t w = 0, h = 0;
    for (auto _ : state) {
        DrawFrame();
        g_device->StretchRect(back, nullptr, target, nullptr, gfx::TEXF_LINEAR);
        gfx::seams::ReadPixels(g_device, target, pixels, w, h);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    back->Release();
    target->Release();
    texture->Release();
}

BENCHMARK(PostPass)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(StretchCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double post = reporter.rates["PostPass"], copy = reporter.rates["StretchCopy"];
    if (post > 0 && copy > 0)
        std::printf("post pass: %.1f frames/s, stretch copy: %.1f frames/s, post pass / copy %.2f\n", post, copy,
                    copy / post);
    if (g_device) Xbox_l_Close(g_display);
    if (g_display) DSP_DestroyDisplayData(g_display);
    PC_DestroyGameSettings();
    benchmark::Shutdown();
    return 0;
}
