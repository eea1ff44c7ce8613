// The whole frame. The sample game runs headless as a user starts it (the
// launcher in the game folder, a child process) for a fixed number of
// frames, writing its frame profile; from it come the time per harbour frame,
// the GPU time of each pass and the time to the first harbour frame. The same
// run captures one harbour frame's back-buffer draws, and the yardstick draws
// those triangles with one plain GL program in this process. Prints the
// engine frame : yardstick frame ratio.
//
// QAR_BENCH_FRAMES sets the frames of the run (default 600 harbour frames
// after the logo movies); QAR_BENCH_KEEP=1 keeps the profile and capture.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Graphics/FrameStats.h"
#include "Platform/Graphics/GfxDevice.h"
#include "Platform/Graphics/GlFrameYardstick.h"
#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"

namespace {

constexpr uint32_t kHarbourFrames = 600;
// The logo movies take the first presents; the harbour's frames draw more.
constexpr uint32_t kHarbourDraws = 10;
// Frames after the harbour's first that are left out of the mean: shaders
// are compiled and textures made in the first few.
constexpr uint32_t kSettle = 30;

struct EngineRun {
    bool ok = false;
    std::string error;
    double frame_ms = 0.0;      // mean wall time of a harbour frame
    double startup_ms = 0.0;    // process start to the first harbour frame, logos excluded
    double logos_ms = 0.0;
    double run_s = 0.0;
    uint32_t frames = 0;
    uint32_t layout_frames = 0;  // frames with the passes averaged
    std::vector<std::pair<std::string, double>> passes;  // mean GPU ms, in frame order
    gfx::FrameCapture capture;
};

EngineRun g_engine;
double g_yardstick_ms = 0.0;

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string item; std::getline(ss, item, sep);) out.push_back(item);
    return out;
}

uint32_t FramesToRun() {
    const char* text = std::getenv("QAR_BENCH_FRAMES");
    long n = text ? std::strtol(text, nullptr, 10) : 0;
    return n > 0 ? static_cast<uint32_t>(n) : kHarbourFrames;
}

void RunEngine() {
    EngineRun& r = g_engine;
    const std::string game = QAR_GAME_FOLDER;
    const std::string work = "/tmp/qar-bench-frame-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    plat::CreateFolder(work);
    const std::string stats = work + "/stats.tsv", capture = work + "/capture.bin";
    // The logos come first, and the profile numbers every present: the
    // harbour's first present (where the capture's frame is counted from) is
    // found from the profile of a first short run.
    const uint32_t frames = FramesToRun();
    setenv("QAR_HEADLESS", "1", 1);
    // The game makes its runtime folder closed to others.
    const std::string runtime = work + "/rt";
    setenv("QAR_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QAR_FRAME_STATS", stats.c_str(), 1);
    unsetenv("QAR_SCREENSHOT_AT");
    unsetenv("QAR_INPUT_SCRIPT");
    auto clean = [&] {
        const char* keep = std::getenv("QAR_BENCH_KEEP");
        if (keep && std::string(keep) == "1") {
            std::printf("profile: %s, capture: %s\n", stats.c_str(), capture.c_str());
            return;
        }
        plat::DeleteFile(stats);
        plat::DeleteFile(capture);
        for (const std::string& name : plat::ListFolder(runtime)) plat::DeleteFile(runtime + "/" + name);
        plat::RemoveFolder(runtime);
        plat::RemoveFolder(work);
    };
    const std::string here = plat::CurrentFolder();
    plat::SetCurrentFolder(game);
    // Short run: where the harbour starts.
    setenv("QAR_FRAMES", "5", 1);
    unsetenv("QAR_FRAME_CAPTURE");
    int status = plat::RunProgramAndWait(game + "/TarvoOfOstrel", {});
    uint64_t harbour = 0;
    if (status == 0) {
        std::ifstream in(stats);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<std::string> f = Split(line, '\t');
            if (f.size() > 2 && std::stoul(f[1]) >= kHarbourDraws) {
                harbour = std::stoull(f[0]);
                break;
            }
        }
    }
    if (!harbour) {
        plat::SetCurrentFolder(here);
        r.error = "the sample did not reach the harbour (is the game folder built?)";
        clean();
        return;
    }
    // The captured frame: half way through the measured ones.
    const std::string at = std::to_string(harbour + kSettle + frames / 2) + ":" + capture;
    setenv("QAR_FRAME_CAPTURE", at.c_str(), 1);
    // The frame limit counts the game's frames, which start with the harbour.
    setenv("QAR_FRAMES", std::to_string(frames + kSettle).c_str(), 1);
    auto start = std::chrono::steady_clock::now();
    status = plat::RunProgramAndWait(game + "/TarvoOfOstrel", {});
    r.run_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    plat::SetCurrentFolder(here);
    if (status != 0) {
        r.error = "the sample run ended with " + std::to_string(status);
        clean();
        return;
    }
    std::ifstream in(stats);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = Split(line, '\t');
    auto column = [&](const char* name) {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return i;
        return header.size();
    };
    const size_t wall_at = column("wall_ms"), uptime_at = column("uptime_ms"), passes_at = header.size() - 1;
    // Frames differ in their passes (the water's pass comes and goes): the
    // passes are averaged over the frames of the most common list.
    struct Frame {
        double wall_ms;
        std::vector<std::string> names;
        std::vector<double> gpu_ms;
    };
    std::vector<Frame> kept;
    double first_uptime = -1.0, logos = 0.0;
    while (std::getline(in, line)) {
        std::vector<std::string> f = Split(line, '\t');
        if (f.size() != header.size() || wall_at >= f.size() || uptime_at >= f.size()) continue;
        const uint64_t frame = std::stoull(f[0]);
        const double wall_ms = std::stod(f[wall_at]);
        if (frame < harbour) {
            if (frame > 1) logos += wall_ms;
            continue;
        }
        if (frame == harbour) first_uptime = std::stod(f[uptime_at]);
        if (frame < harbour + kSettle) continue;
        Frame k{wall_ms, {}, {}};
        for (const std::string& pass : Split(f[passes_at], ' ')) {
            std::vector<std::string> p = Split(pass, ':');
            if (p.size() != 5) continue;
            k.names.push_back(p[0]);
            k.gpu_ms.push_back(p[4] == "-" ? 0.0 : std::stod(p[4]));
        }
        kept.push_back(std::move(k));
    }
    std::map<std::vector<std::string>, uint32_t> layouts;
    double wall = 0.0;
    for (const Frame& k : kept) {
        ++layouts[k.names];
        wall += k.wall_ms;
    }
    const uint32_t counted = static_cast<uint32_t>(kept.size());
    std::vector<std::string> common;
    uint32_t best = 0;
    for (const auto& [names, n] : layouts)
        if (n > best) best = n, common = names;
    std::vector<double> sums(common.size(), 0.0);
    for (const Frame& k : kept)
        if (k.names == common)
            for (size_t i = 0; i < sums.size(); ++i) sums[i] += k.gpu_ms[i];
    if (!counted || !gfx::ReadFrameCapture(capture, r.capture)) {
        r.error = "no profile or capture from the run";
        clean();
        return;
    }
    r.frames = counted;
    r.frame_ms = wall / counted;
    r.logos_ms = logos;
    r.startup_ms = first_uptime - logos;
    r.layout_frames = best;
    for (size_t i = 0; i < sums.size(); ++i) r.passes.push_back({common[i], sums[i] / best});
    r.ok = true;
    clean();
}

void EngineFrame(benchmark::State& state) {
    if (!g_engine.ok && g_engine.error.empty()) RunEngine();
    if (!g_engine.ok) {
        state.SkipWithError(g_engine.error.c_str());
        return;
    }
    for (auto _ : state) state.SetIterationTime(g_engine.frame_ms / 1000.0);
    state.counters["frames"] = g_engine.frames;
    state.counters["fps"] = 1000.0 / g_engine.frame_ms;
    state.counters["startup_ms"] = g_engine.startup_ms;
    state.counters["logos_ms"] = g_engine.logos_ms;
    state.counters["draws"] = static_cast<double>(g_engine.capture.draws.size());
    state.counters["pass_frames"] = g_engine.layout_frames;
    for (size_t i = 0; i < g_engine.passes.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "pass%02zu_%s_ms", i, g_engine.passes[i].first.c_str());
        state.counters[name] = g_engine.passes[i].second;
    }
}

void YardstickFrame(benchmark::State& state) {
    if (!g_engine.ok) {
        state.SkipWithError("no capture (the engine run failed)");
        return;
    }
    gfx::System* system = gfx::CreateSystem();
    gfx::Device* device = nullptr;
    gfx::PresentParams p;
    p.width = g_engine.capture.width;
    p.height = g_engine.capture.height;
    if (!system || gfx::Failed(system->CreateDevice(0, p, &device))) {
        if (system) system->Release();
        state.SkipWithError("no GL device");
        return;
    }
    {
        gfx::GlFrameYardstick gl(g_engine.capture);
        gl.Run();  // textures and program made ready
        double total = 0.0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            gl.Run();
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(s);
            total += s;
        }
        g_yardstick_ms = total * 1000.0 / static_cast<double>(state.iterations());
        state.counters["triangles"] = static_cast<double>(gl.Triangles());
    }
    device->Release();
    system->Release();
}

BENCHMARK(EngineFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(YardstickFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_engine.ok && g_yardstick_ms > 0.0) {
        std::printf("engine frame %.2f ms (%.1f frames/s over %u harbour frames), yardstick frame %.2f ms: "
                    "engine : yardstick %.2f\n",
                    g_engine.frame_ms, 1000.0 / g_engine.frame_ms, g_engine.frames, g_yardstick_ms,
                    g_engine.frame_ms / g_yardstick_ms);
        std::printf("start-up to the first harbour frame %.0f ms (logo movies, %.0f ms, excluded)\n",
                    g_engine.startup_ms, g_engine.logos_ms);
    }
    benchmark::Shutdown();
    return 0;
}
