// The audio device's mixer against SDL2's own conversion and mixing: 32
// buffers at mixed rates (mono and stereo, 11025 to 48000 Hz) and gains mixed
// into one second of 16-bit stereo output at 44100 Hz. The device mixes
// through its own rate conversion, gains and 32-bit sums; the peer converts
// each buffer with an SDL_AudioStream and sums with SDL_MixAudioFormat at the
// same gain. Prints both times and device : SDL.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <map>
#include <vector>

#include "Platform/Audio/AudioDevice.h"

namespace audio = plat::audio;

namespace {

constexpr int kBuffers = 32;
constexpr uint32_t kOut = audio::kOutputRate;

struct Source {
    uint32_t rate;
    uint16_t channels;
    int32_t volume;  // hundredths of a decibel
    std::vector<int16_t> samples;  // one second
};

std::vector<Source> Sources() {
    const uint32_t rates[] = {11025, 22050, 32000, 44100, 48000};
    std::vector<Source> out;
    for (int i = 0; i < kBuffers; ++i) {
        Source s{rates[i % 5], static_cast<uint16_t>(1 + i % 2), -100 * (i % 12), {}};
        s.samples.resize(size_t{s.rate} * s.channels);
        for (size_t k = 0; k < s.samples.size(); ++k)
            s.samples[k] = static_cast<int16_t>(4000.0 * std::sin(0.001 * (i + 1) * static_cast<double>(k)));
        out.push_back(std::move(s));
    }
    return out;
}

void BM_DeviceMixer(benchmark::State& state) {
    std::vector<Source> sources = Sources();
    audio::UseSteppedClock(true);
    audio::SoundDevice* device = nullptr;
    audio::CreateDevice(&device);
    std::vector<audio::SoundBuffer*> buffers;
    for (const Source& s : sources) {
        audio::WaveFormat wf{1, s.channels, s.rate, s.rate * s.channels * 2u, static_cast<uint16_t>(s.channels * 2), 16, 0};
        audio::BufferDesc d{};
        d.dwSize = sizeof d;
        d.dwFlags = audio::kCapsCtrlVolume | audio::kCapsCtrlFrequency;
        d.dwBufferBytes = static_cast<uint32_t>(s.samples.size() * 2);
        d.lpwfxFormat = &wf;
        audio::SoundBuffer* b = nullptr;
        device->CreateSoundBuffer(&d, &b, nullptr);
        void *p1, *p2;
        uint32_t n1, n2;
        b->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
        std::memcpy(p1, s.samples.data(), n1);
        b->Unlock(p1, n1, p2, n2);
        b->SetVolume(s.volume);
        buffers.push_back(b);
    }
    std::vector<int16_t> out(size_t{kOut} * 2);
    for (auto _ : state) {
        for (audio::SoundBuffer* b : buffers) {
            b->SetCurrentPosition(0);
            b->Play(0, 0, 0);
        }
        // One second in periods of 10 ms, as the sinks take it.
        for (uint32_t at = 0; at < kOut; at += kOut / 100) audio::MixInto(device, out.data() + 2 * at, kOut / 100);
        benchmark::DoNotOptimize(out.data());
    }
    for (audio::SoundBuffer* b : buffers) b->Release();
    device->Release();
    audio::UseSteppedClock(false);
}
BENCHMARK(BM_DeviceMixer)->Unit(benchmark::kMillisecond);

void BM_SdlStreamAndMix(benchmark::State& state) {
    std::vector<Source> sources = Sources();
    std::vector<int16_t> out(size_t{kOut} * 2), converted(size_t{kOut} * 2 + 64);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0);
        for (const Source& s : sources) {
            SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(s.channels),
                                                         static_cast<int>(s.rate), AUDIO_S16SYS, 2,
                                                         static_cast<int>(kOut));
            SDL_AudioStreamPut(stream, s.samples.data(), static_cast<int>(s.samples.size() * 2));
            SDL_AudioStreamFlush(stream);
            int got = SDL_AudioStreamGet(stream, converted.data(), static_cast<int>(out.size() * 2));
            // SDL's mix volume runs 0..128, linear.
            int volume = static_cast<int>(128.0 * std::pow(10.0, s.volume / 2000.0));
            if (got > 0)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<Uint8*>(converted.data()),
                                   AUDIO_S16SYS, static_cast<Uint32>(got), volume);
            SDL_FreeAudioStream(stream);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SdlStreamAndMix)->Unit(benchmark::kMillisecond);

// Prints the two times and their ratio after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double device = times_["BM_DeviceMixer"], sdl = times_["BM_SdlStreamAndMix"];
        if (device > 0 && sdl > 0)
            std::printf("one second of 32 buffers: device mixer %.3f ms, SDL stream and mix %.3f ms, device : SDL = %.2f\n",
                        device, sdl, device / sdl);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
