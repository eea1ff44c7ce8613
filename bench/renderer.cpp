// A thousand elements of a hundred triangles each, drawn through the display
// driver's element slot (colours, texture coordinates and vertices built into
// the renderer's ring every draw, state cache and blend stage applied) and,
// in the same run on the same headless (llvmpipe) context, the same vertices
// drawn straight to GL. Each iteration draws the thousand elements and reads
// the target back, so both sides wait for the same rendering. Prints the
// elements per second of both (wall time: llvmpipe draws on threads of its
// own) and the renderer's cost as a ratio.

#include <benchmark/benchmark.h>

#include "RateReporter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCgamesettings.h"
#include "Platform/Graphics/GfxDevice.h"
#include "Platform/Graphics/GlElementYardstick.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCStream.h"
#include "Source/PCGraphics/VertexShaderMgr.h"

namespace {

constexpr uint32_t kSize = 256;
constexpr uint32_t kElements = 1000;
constexpr uint32_t kTriangles = 100;
constexpr uint32_t kPoints = 3 * kTriangles;  // each element's own points

gfx::System* g_system = nullptr;
gfx::Device* g_device = nullptr;
DisplayRecord* g_display = nullptr;

// The scene: per element its points, colours and texture coordinates, and
// the triangles that index them.
struct Scene {
    std::vector<MATH_tdst_Vector> points;  // kElements x kPoints
    std::vector<uint32_t> colours;         // engine colours, kElements x kPoints
    std::vector<float> uvs;                // pairs, kPoints
    std::vector<PCElementTriangle> triangles;
    std::vector<PCElement> elements;
};

uint32_t Hash(uint32_t i) { return i * 2654435761u; }
float Unit(uint32_t h) { return static_cast<float>(h >> 8) / static_cast<float>(1u << 24); }

Scene& TheScene() {
    static Scene s;
    if (!s.elements.empty()) return s;
    s.points.resize(static_cast<size_t>(kElements) * kPoints);
    s.colours.resize(s.points.size());
    for (size_t i = 0; i < s.points.size(); ++i) {
        // Small triangles spread over the screen (clip space).
        const uint32_t t = static_cast<uint32_t>(i / 3);
        const float cx = Unit(Hash(2 * t + 1)) * 1.8f - 0.9f, cy = Unit(Hash(2 * t + 2)) * 1.8f - 0.9f;
        const float dx = (i % 3 == 1) ? 0.05f : 0.0f, dy = (i % 3 == 2) ? 0.05f : 0.0f;
        s.points[i] = {cx + dx, cy + dy, 0.5f};
        s.colours[i] = 0xFF000000u | (Hash(static_cast<uint32_t>(i)) >> 8);
    }
    s.uvs.resize(2 * kPoints);
    for (uint32_t p = 0; p < kPoints; ++p) s.uvs[2 * p] = s.uvs[2 * p + 1] = static_cast<float>(p) / kPoints;
    s.triangles.resize(kTriangles + 1);
    for (uint32_t t = 0; t < kTriangles; ++t) {
        const auto a = static_cast<uint16_t>(3 * t);
        s.triangles[t] = {{a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2)},
                          {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2)},
                          0};
    }
    s.elements.assign(kElements, PCElement{static_cast<int32_t>(kTriangles), 0, s.triangles.data(), nullptr, nullptr});
    return s;
}

bool Ready() {
    if (g_device) return true;
    g_system = gfx::CreateSystem();
    gfx::PresentParams p;
    p.width = p.height = kSize;
    if (!g_system || gfx::Failed(g_system->CreateDevice(0, p, &g_device))) return false;
    MATH_InitModule();
    PC_CreateGameSettings();
    g_display = DSP_CreateDisplayData();
    CurrentDisplay = g_display;
    g_display->ul_CurrentDrawFlags = 0x800;
    g_BufferMgr.SetDevice(g_device);
    g_Stream.Init(g_device);
    g_BlendState.SetDevice(g_device);
    g_VertexShaderMgr.SetDevice(g_device);
    g_RenderStateMgr.SetDevice(g_device);
    g_RenderStateMgr.SetWorldMatrix(PCMatrix4_Identity());
    g_RenderStateMgr.SetProjection(PCMatrix4_Identity());
    const float constants[4] = {0.0f, 1.0f, 0.5f, 2.0f};
    g_device->SetVertexShaderConstantF(16, constants, 1);
    g_BlendState.Set(0, 0, -1);
    g_device->BeginScene();
    return true;
}

void ThroughTheRenderer(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no GL device");
        return;
    }
    Scene& s = TheScene();
    gfx::Surface* bb = nullptr;
    g_device->GetBackBuffer(&bb);
    std::string pixels;
    uint32_t w = 0, h = 0;
    for (auto _ : state) {
        Xbox_v_Clear(3, 0);
        for (uint32_t e = 0; e < kElements; ++e) {
            g_display->pst_WorkBuffer->pul_VertexColors = &s.colours[static_cast<size_t>(e) * kPoints];
            Xbox_l_DrawElement(&s.elements[e], &s.points[static_cast<size_t>(e) * kPoints], s.uvs.data(), kPoints);
        }
        gfx::seams::ReadPixels(g_device, bb, pixels, w, h);
        g_BufferMgr.OnFlip();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kElements));
    bb->Release();
}

void StraightToGl(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no GL device");
        return;
    }
    // The same vertices as the renderer builds them, made once.
    Scene& s = TheScene();
    std::vector<PCElementVertex> vertices(static_cast<size_t>(kElements) * kPoints);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const uint32_t c = s.colours[i];
        const size_t p = i % kPoints;
        vertices[i] = {s.points[i].x, s.points[i].y, s.points[i].z, 0, 0, 0,
                       (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF), s.uvs[2 * p], s.uvs[2 * p + 1]};
    }
    const PCMatrix4 identity = PCMatrix4_Identity();
    // The yardstick leaves its own GL bindings behind: the device is not
    // used again after it.
    gfx::GlElementYardstick gl(kSize, kSize);
    for (auto _ : state) gl.Run(vertices.data(), kElements, kPoints, &identity.m[0][0]);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kElements));
}

BENCHMARK(ThroughTheRenderer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(StraightToGl)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double renderer = reporter.rates["ThroughTheRenderer"], gl = reporter.rates["StraightToGl"];
    if (renderer > 0 && gl > 0)
        std::printf("renderer: %.0f elements/s, plain GL: %.0f elements/s, plain GL / renderer %.2f\n", renderer, gl,
                    gl / renderer);
    if (g_device) {
        g_Stream.Release();
        g_BufferMgr.Close();
        g_VertexShaderMgr.Release();
        g_RenderStateMgr.SetDevice(nullptr);
        g_BlendState.SetDevice(nullptr);
        g_device->Release();
    }
    if (g_display) DSP_DestroyDisplayData(g_display);
    if (g_system) g_system->Release();
    benchmark::Shutdown();
    return 0;
}
