// Many small draws from one dynamic vertex buffer with state changes between
// them, through the graphics device and straight to GL in the same run, on
// the headless (llvmpipe) context. Each iteration draws kDraws quads and
// reads the target back, so both sides wait for the same rendering. Prints
// the draws per second of both and the device's cost as a ratio.

#include <benchmark/benchmark.h>

#include "RateReporter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Platform/Graphics/GfxDevice.h"
#include "Platform/Graphics/GlYardstick.h"

namespace {

constexpr uint32_t kSize = 64;
constexpr uint32_t kDraws = 400;
constexpr uint32_t kRing = 4096;  // vertices of the dynamic buffer

struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
};

gfx::System* g_system = nullptr;
gfx::Device* g_device = nullptr;

bool Ready() {
    if (g_device) return true;
    g_system = gfx::CreateSystem();
    gfx::PresentParams p;
    p.width = p.height = kSize;
    return g_system && gfx::Succeeded(g_system->CreateDevice(0, p, &g_device));
}

void ThroughTheDevice(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no GL device");
        return;
    }
    gfx::Device* d = g_device;
    gfx::VertexBuffer* vb = nullptr;
    d->CreateVertexBuffer(kRing * sizeof(Vertex), gfx::USAGE_DYNAMIC | gfx::USAGE_WRITEONLY, 0x044,
                          gfx::POOL_DEFAULT, &vb);
    gfx::Surface* bb = nullptr;
    d->GetBackBuffer(&bb);
    d->SetFVF(gfx::FVF_XYZRHW | gfx::FVF_DIFFUSE);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex));
    d->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    d->SetRenderState(gfx::RS_SRCBLEND, gfx::BLEND_SRCALPHA);
    d->SetRenderState(gfx::RS_DESTBLEND, gfx::BLEND_INVSRCALPHA);
    d->SetTextureStageState(0, gfx::TSS_COLOROP, gfx::TOP_MODULATE);
    d->SetTextureStageState(0, gfx::TSS_COLORARG1, gfx::TA_DIFFUSE);
    d->SetTextureStageState(0, gfx::TSS_COLORARG2, gfx::TA_TFACTOR);
    d->SetTextureStageState(0, gfx::TSS_ALPHAOP, gfx::TOP_SELECTARG1);
    d->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_DIFFUSE);
    std::string pixels;
    uint32_t w = 0, h = 0;
    for (auto _ : state) {
        d->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0, 1.0f, 0);
        uint32_t cursor = 0;
        for (uint32_t i = 0; i < kDraws; ++i) {
            float x0 = static_cast<float>(i % 8) * 8.0f - 0.5f, y0 = static_cast<float>((i / 8) % 8) * 8.0f - 0.5f;
            float x1 = x0 + 8.0f, y1 = y0 + 8.0f, z = static_cast<float>(i % 7) / 8.0f;
            uint32_t c = 0x80000000u | (i * 2654435761u >> 8);
            const Vertex v[6] = {{x0, y0, z, 1, c}, {x1, y0, z, 1, c}, {x1, y1, z, 1, c},
                                 {x0, y0, z, 1, c}, {x1, y1, z, 1, c}, {x0, y1, z, 1, c}};
            if (cursor + 6 > kRing) cursor = 0;
            void* p = nullptr;
            vb->Lock(cursor * sizeof(Vertex), sizeof v, &p, cursor == 0 ? gfx::LOCK_DISCARD : gfx::LOCK_NOOVERWRITE);
            std::memcpy(p, v, sizeof v);
            vb->Unlock();
            d->SetRenderState(gfx::RS_ALPHABLENDENABLE, i & 1);
            if (0) d->SetRenderState(gfx::RS_ZFUNC, i & 2 ? gfx::CMP_ALWAYS : gfx::CMP_LESSEQUAL);
            uint32_t f = (i & 3) * 255 / 3;
            d->SetRenderState(gfx::RS_TEXTUREFACTOR, 0xFF00FFFFu | (f << 16));
            d->DrawPrimitive(gfx::PT_TRIANGLELIST, cursor, 2);
            cursor += 6;
        }
        gfx::seams::ReadPixels(d, bb, pixels, w, h);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDraws));
    d->SetStreamSource(0, nullptr, 0, 0);
    bb->Release();
    vb->Release();
}

void StraightToGl(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no GL device");
        return;
    }
    // The yardstick leaves its own GL bindings behind: the device is not
    // used again after it.
    gfx::GlYardstick gl(kSize, kSize);
    for (auto _ : state) gl.Run(kDraws);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDraws));
}

BENCHMARK(ThroughTheDevice)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(StraightToGl)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double device = reporter.rates["ThroughTheDevice"], gl = reporter.rates["StraightToGl"];
    if (device > 0 && gl > 0)
        std::printf("device: %.0f draws/s, plain GL: %.0f draws/s, plain GL / device %.2f\n", device, gl,
                    gl / device);
    if (g_device) g_device->Release();
    if (g_system) g_system->Release();
    benchmark::Shutdown();
    return 0;
}
