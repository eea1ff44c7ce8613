// The software sound path against SDL2: 64 sample voices (11025 to 48000 Hz,
// mono and stereo, pitch 1.3, gains, half of them fading) through their chains
// and the mixer into 10 s of 16-bit stereo at 44100 Hz; the peer converts the
// same inputs with an SDL_AudioStream (from rate x 1.3, the same pitch) and
// sums them with SDL_MixAudioFormat at the same gains (SDL has no fades).
// Also decodes 60 s of 4-bit stereo ADPCM and reports the decode rate.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/AdpcmDecoder.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/ToolVoices.h"
#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "SoundCodecWriter.h"

namespace {

constexpr int kVoices = 64;
// Output frames per second. The master resampler and the mixer both get this rate through kOut,
// and the SDL streams convert to it.
constexpr uint32_t kOutRate = 44100;
constexpr uint32_t kSeconds = 10;
constexpr double kPitch = 1.3;
const SoundFormat kOut{1, 16, 2, kOutRate};

// One voice's PCM and the resource that describes it. The resource points into bytes, so the
// vector must not be resized afterwards, and a copied Input would still point at the original's
// samples.
struct Input {
    uint32_t rate;
    uint16_t channels;
    SndReal volume;  // dB
    std::vector<uint8_t> bytes;
    SND_tdst_BinRes res;
};

// Built on the first call and shared by both sides, which call it before their timed loops, so
// synthesis is not measured.
std::vector<Input>& Inputs() {
    static std::vector<Input> inputs = [] {
        const uint32_t rates[] = {11025, 22050, 32000, 44100, 48000};
        std::vector<Input> out(kVoices);
        for (int i = 0; i < kVoices; ++i) {
            Input& in = out[i];
            // Rate, channels and gain cycle with different periods to mix the combinations. Voice
            // 7 gets 32000 Hz, stereo and -7 dB.
            in.rate = rates[i % 5];
            in.channels = static_cast<uint16_t>(1 + i % 2);
            in.volume = -SND_C_ONE * (i % 12);
            // Enough for ten seconds at the raised pitch.
            uint32_t frames = static_cast<uint32_t>(in.rate * kSeconds * kPitch) + 1024;
            // At 44100 Hz this is 573,300 frames for ten seconds at pitch 1.3, plus 1,024 to
            // spare. The pitch of the tone rises by 7 Hz per voice, from 100 to 541 Hz.
            in.bytes = qartools::PcmBytes(qartools::SynthTone(frames, in.channels, in.rate, 100.0 + 7 * i, 3000));
            in.res = SND_tdst_BinRes{};
            in.res.ulType = SND_C_TYPE_SAMPLE;
            in.res.lId = i;
            in.res.stSample.ulRate = in.rate;
            in.res.stSample.uwBits = 16;
            in.res.stSample.uwChannels = in.channels;
            in.res.stSample.ulDecoderType = 1;
            in.res.stSample.stDesc.pData = in.bytes.data();
            // Size in bytes, not in frames or samples.
            in.res.stSample.stDesc.ulSize = static_cast<uint32_t>(in.bytes.size());
        }
        return out;
    }();
    return inputs;
}

// Building and destroying the chains is inside the timed loop, as making and freeing the streams
// is for the peer. Fresh chains also start the inputs and fades from the beginning in each
// iteration.
void BM_SoftwareVoices(benchmark::State& state) {
    std::vector<Input>& inputs = Inputs();
    std::vector<int16_t> block(256 * 2);
    for (auto _ : state) {
        MixerSource* mixer = nullptr;
        Resampler* master = nullptr;
        SND_fn_lCreateMixer(&mixer, &kOut);
        SND_fn_lCreateResampler(&master, &kOut);
        // Sound is pulled: asking the master for data makes it draw on the mixer, which draws on
        // the voices connected below.
        master->Connect(mixer);
        std::vector<ToolVoice*> voices;
        for (int i = 0; i < kVoices; ++i) {
            SND_tdst_SoundParams p{};
            // Pitch in 16.16 fixed point: 1.3 x 65536 is 85196.8, cut to 85196.
            p.rPitch = static_cast<SndReal>(kPitch * 65536.0);
            p.rVolume = inputs[i].volume;
            // Pans run from 0 to 126 in steps of 2, so the voices differ in placement.
            p.ulPan = static_cast<uint32_t>(i * 2);
            p.ulFlags = SND_C_PARAM_2D;
            ToolVoice* v = nullptr;
            SND_fn_bCreateToolVoice(&v, &inputs[i].res.stSample.stDesc, &kOut, &inputs[i].res, &p);
            // Odd voices fade, which are also the stereo ones: 32 of the 64.
            if (i % 2) v->Fade(SndRealFrom(4.0), 0, SndRealFrom(-20.0));
            mixer->Connect(v->GetOutput());
            voices.push_back(v);
        }
        // Blocks of 1024 bytes, as the renderer asks for them.
        for (uint32_t at = 0; at < kOutRate * kSeconds; at += 256) {
            // 441,000 frames in steps of 256 take 1,723 requests; the last one runs 88 frames past
            // the ten seconds. The same block is overwritten each time.
            AudioRequest r{256, block.data()};
            uint32_t got = 0;
            master->GetData(&r, &got, nullptr);
            benchmark::DoNotOptimize(block.data());
        }
        for (ToolVoice*& v : voices) SND_fn_vDestroyToolVoice(&v);
        delete master;
        delete mixer;
    }
}
// The fixed count becomes part of the reported name, "/iterations:3", which Finalize looks up.
// Change the count and the keys there must change too.
BENCHMARK(BM_SoftwareVoices)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SdlStreamAndMix(benchmark::State& state) {
    std::vector<Input>& inputs = Inputs();
    // Counted in 16-bit samples, two per frame. The byte sizes passed to SDL below are therefore
    // twice these lengths.
    std::vector<int16_t> out(size_t{kOutRate} * kSeconds * 2), converted(out.size() + 256);
    for (auto _ : state) {
        // SDL_MixAudioFormat adds to what the target holds, so the last iteration's sum has to be
        // cleared.
        std::fill(out.begin(), out.end(), 0);
        for (const Input& in : inputs) {
            // Declaring a faster source raises the pitch: 44100 Hz input is announced as 57330 Hz.
            // Its 574,324 frames become about 441,787 at the output, enough for the 441,000
            // wanted.
            SDL_AudioStream* stream =
                SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(in.channels),
                                   static_cast<int>(in.rate * kPitch), AUDIO_S16SYS, 2, static_cast<int>(kOutRate));
            SDL_AudioStreamPut(stream, in.bytes.data(), static_cast<int>(in.bytes.size()));
            // Without the flush the stream may hold back the end of its input while waiting for
            // more.
            SDL_AudioStreamFlush(stream);
            int got = SDL_AudioStreamGet(stream, converted.data(), static_cast<int>(out.size() * 2));
            // Decibels to SDL's linear 0 to 128 scale: -6 dB gives 128 x 0.501, cut to 64.
            int volume = static_cast<int>(128.0 * std::pow(10.0, SndRealTo(in.volume) / 20.0));
            // The result is a byte count, or negative on failure, in which case the voice is left
            // out of the sum.
            if (got > 0)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<Uint8*>(converted.data()),
                                   AUDIO_S16SYS, static_cast<Uint32>(std::min<size_t>(got, out.size() * 2)), volume);
            SDL_FreeAudioStream(stream);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SdlStreamAndMix)->Unit(benchmark::kMillisecond)->Iterations(3);

// 60 s of 4-bit stereo at 22050 Hz: two encoded seconds' groups repeated (the
// decoder's work does not depend on what the codes say).
std::vector<uint8_t> SixtySeconds() {
    qartools::AdpcmOptions o;
    o.codes_per_block = 1024;
    o.blocks_per_group = 8;
    std::vector<uint8_t> two = qartools::EncodeAdpcm(qartools::SynthStereoTones(44100, 22050, 440, 660, 8000), 2, o);
    // Bytes in a group: two records, then eight blocks of 1,024 four-bit codes (512 bytes) with
    // one extra byte each. It has to agree with the options set above.
    const size_t group = 2 * ADPCM_C_RECORD_SIZE + 8 * (1024 * 4 / 8 + 1);
    // The division drops a partial group at the end, so only whole groups are repeated.
    const size_t groups_in_two = (two.size() - ADPCM_C_STREAM_HEAD) / group;
    // 2,646,000 codes for both channels need 2,584 blocks, which make 323 groups. That is
    // 1,323,008 frames, 8 more than 60 s.
    const uint32_t blocks_needed = 22050 * 60 * 2 / 1024 + 1;
    const uint32_t groups = (blocks_needed + 7) / 8;
    std::vector<uint8_t> out(two.begin(), two.begin() + ADPCM_C_STREAM_HEAD);
    for (uint32_t g = 0; g < groups; ++g) {
        size_t from = ADPCM_C_STREAM_HEAD + (g % groups_in_two) * group;
        out.insert(out.end(), two.begin() + static_cast<std::ptrdiff_t>(from),
                   two.begin() + static_cast<std::ptrdiff_t>(from + group));
    }
    // Overwrites a 32-bit word of the head, counted from byte 8. The copied head still describes
    // the two-second stream, so frames, blocks and codes per block are set for the long one.
    auto put = [&](int word, uint32_t v) { std::memcpy(out.data() + 8 + 4 * word, &v, 4); };
    put(1, groups * 8 * 1024 / 2);
    put(2, groups * 8);
    put(3, 1024);
    return out;
}

void BM_AdpcmDecode60s(benchmark::State& state) {
    // Static, so encoding happens once and before the timed loop.
    static const std::vector<uint8_t> stream = SixtySeconds();
    std::vector<int16_t> block(2048 * 2);
    uint64_t frames = 0;
    for (auto _ : state) {
        SND_tdst_SampleDescriptor d{};
        d.pData = stream.data();
        d.ulSize = static_cast<uint32_t>(stream.size());
        SoundSource* s = nullptr;
        SND_fn_bCreateSource(&s, &d, nullptr);
        SoundFormat f{1, 16, 2, 22050};
        TDecoder* dec = nullptr;
        Create_TDecoder(&dec, &f, 2, nullptr);
        dec->Connect(s);
        int32_t code = C_OK;
        // Reset per iteration, so the counters below describe one pass over the stream.
        frames = 0;
        // Any other code ends the pass, be it the end of the stream or an error. Frames delivered
        // along with that last code are still counted.
        while (code == C_OK || code == C_PREFETCH) {
            AudioRequest r{2048, block.data()};
            uint32_t got = 0;
            code = dec->GetData(&r, &got, nullptr);
            frames += got;
            benchmark::DoNotOptimize(block.data());
        }
        // The decoder reads from the source, so it goes first.
        delete dec;
        delete s;
    }
    state.counters["frames"] = static_cast<double>(frames);
    // The seconds of sound in one pass, scaled by the iterations and divided by the elapsed time.
    state.counters["seconds_per_s"] =
        benchmark::Counter(static_cast<double>(frames) / 22050.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AdpcmDecode60s)->Unit(benchmark::kMillisecond)->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Times are in milliseconds because the benchmarks ask for that unit. A benchmark that was
        // filtered out reads as 0 and its line is skipped.
        double ours = times_["BM_SoftwareVoices/iterations:3"], sdl = times_["BM_SdlStreamAndMix/iterations:3"];
        if (ours > 0 && sdl > 0)
            std::printf("10 s of 64 voices: software path %.1f ms, SDL stream and mix %.1f ms, ours : SDL = %.2f\n",
                        ours, sdl, ours / sdl);
        // 60,000 ms of sound over the decode time: 120 ms would print 500 x real time.
        double adpcm = times_["BM_AdpcmDecode60s/iterations:3"];
        if (adpcm > 0)
            std::printf("60 s of 4-bit stereo ADPCM decoded in %.1f ms: %.0f x real time\n", adpcm,
                        60000.0 / adpcm);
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
