/*
 * Tests whole voices by playing them through a real output chain on a stepped clock. A test builds
 * a resource in memory, creates a voice from it, connects the voice to the fixture's mixer and
 * steps the clock; it then checks the voice's state, its callbacks or the captured mix. The sounds
 * are tones of known frequency, so amplitudes, zero crossings and jumps between samples tell which
 * part was heard and whether it broke off. The parameter tests at the end need no renderer and
 * check limits of pitch and volume, refused records and the change of sources.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/PartVoices.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/Renderers/RDSound3D/RDSound3D.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "SoftSound/SoftSoundSupport.h"
#include "Sound/SoundTestSupport.h"
#include "SoundCodecWriter.h"
#include "SoundProjectWriter.h"

namespace audio = plat::audio;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The output is 16-bit stereo at 44100 frames a second. Steps of the clock below are counted in
// these frames, so 441 is 10 ms.
const SoundFormat kOut{1, 16, 2, 44100};

// Parameters for a plain 2D sound. The fields left at zero include rVolume, which is in decibels,
// so the volume is unchanged.
SND_tdst_SoundParams Params(SndReal pitch = SND_C_ONE) {
    SND_tdst_SoundParams p{};
    p.rPitch = pitch;
    p.ulPan = 64;
    p.ulFlags = SND_C_PARAM_2D;
    return p;
}

// Describes 16-bit PCM in memory. The descriptor points into `bytes`, so the vector must outlive
// each voice made from the result. The buffer size is one second of sound, 44100 bytes for mono at
// 22050, and 44100 bytes make a length of 22050 frames. No channels gives a length of 0 instead of
// a division by zero, which the tests of bad records need.
SND_tdst_BinRes MemorySample(const std::vector<uint8_t>& bytes, uint32_t rate, uint16_t channels, uint32_t type = 1) {
    SND_tdst_BinRes r{};
    r.lId = 0x500;
    r.ulType = SND_C_TYPE_SAMPLE;
    r.ulLoaded = 1;
    r.stSample.ulRate = rate;
    r.stSample.uwBits = 16;
    r.stSample.uwChannels = channels;
    r.stSample.ulDecoderType = type;
    r.stSample.stDesc = softsound::MemoryDescriptor(bytes, rate * channels * 2);
    r.stSample.stDesc.ulLength = channels ? static_cast<uint32_t>(bytes.size() / (2 * channels)) : 0;
    return r;
}

// The amplitude of one frequency in a channel of interleaved frames.
double Amplitude(const std::vector<int16_t>& s, uint32_t channels, uint32_t channel, size_t from, size_t frames,
                 double hz, uint32_t rate) {
    // Correlates the channel with a cosine and a sine of the wanted frequency, so the phase of the
    // tone does not matter. Other tones cancel out when the window holds whole cycles of both:
    // 22050 frames at 44100 hold 150 cycles of 300 Hz and 350 of 700 Hz. The window must lie
    // inside the signal, as nothing here checks it.
    double re = 0, im = 0;
    for (size_t i = 0; i < frames; ++i) {
        double v = s[(from + i) * channels + channel];
        re += v * std::cos(2 * kPi * hz * i / rate);
        im += v * std::sin(2 * kPi * hz * i / rate);
    }
    // A tone of peak A adds up to A * frames / 2, hence the factor 2.
    return 2 * std::sqrt(re * re + im * im) / frames;
}

// The renderer on the stepped clock with the output chain of the sound
// manager: voices -> mixer -> master resampler -> renderer; the mix goes to a
// WAV capture.
class SoftVoices : public ::testing::Test {
protected:
    void SetUp() override {
        SND_fn_vInitThreadSnd();
        SND_fn_vQuitCriticalSectionThreadSnd();
        QuitCriticalSectionTool();
        // An empty options file, written before the options are read from that directory.
        folder_.dir().Write("Sound/RUXA.INI", "");
        SND_fn_vSetSoftDirectory("Sound/");
        SND_fn_bReadOptionsIni();
        wav_ = folder_.dir() / "mix.wav";
        // The capture path and the stepped clock must both be in place before the renderer is
        // created, since it starts working from then on.
        setenv("QAR_AUDIO_CAPTURE", wav_.c_str(), 1);
        audio::UseSteppedClock(true);
        ASSERT_EQ(RDSound3D_Create(&renderer_, &kOut, nullptr), 0);
        // Creation can return before the renderer's timer event is pending. The wait ends after
        // about two seconds at the latest.
        for (int i = 0; i < 2000 && audio::PendingTimerEvents() == 0; ++i) plat::SleepMs(1);
        ASSERT_EQ(SND_fn_lCreateMixer(&mixer_, &kOut), 0);
        ASSERT_EQ(SND_fn_lCreateResampler(&master_, &kOut), 0);
        ASSERT_EQ(master_->Connect(mixer_), 0);
        ASSERT_EQ(renderer_->Connect(master_), 0);
    }
    void TearDown() override {
        // Capture may already have destroyed the renderer through this pointer, hence the check.
        // The stages are freed from the output end backwards, so none is left pulling from one
        // that is gone.
        if (renderer_) RDSound3D_Destroy(&renderer_);
        delete master_;
        delete mixer_;
        unsetenv("QAR_AUDIO_CAPTURE");
        audio::UseSteppedClock(false);
        snd::ResetLocksForTests();
    }
    // Stops the renderer and reads the capture from its first sound on.
    std::vector<int16_t> Capture() {
        // Ending the renderer completes the file before it is read. Nothing can be heard
        // afterwards, so a test calls Capture once, after its last step of the clock.
        RDSound3D_Destroy(&renderer_);
        std::string bytes = folder_.dir().Read("mix.wav");
        std::vector<int16_t> s(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
        if (!s.empty()) std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
        size_t first = 0;
        while (first < s.size() && s[first] == 0) ++first;
        // `first` counts single values, two to a frame. Clearing its lowest bit goes back to the
        // left value of the frame, 7 to 6, so the channels are not swapped when the sound begins
        // on the right.
        first &= ~size_t{1};
        return std::vector<int16_t>(s.begin() + static_cast<std::ptrdiff_t>(first), s.end());
    }

    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
    std::string wav_;
    RDSound3D* renderer_ = nullptr;
    MixerSource* mixer_ = nullptr;
    Resampler* master_ = nullptr;
};

// The tone has 22050 samples at 22050 Hz, one second of sound, so each sample has to fill two
// output frames. Played at the wrong rate, it would show a different number of zero crossings.
TEST_F(SoftVoices, ASampleAtHalfTheOutputRateIsHeardAsItsTone) {
    std::vector<int16_t> tone = qartools::SynthTone(22050, 1, 22050, 441, 10000);
    std::vector<uint8_t> bytes = qartools::PcmBytes(tone);
    SND_tdst_BinRes res = MemorySample(bytes, 22050, 1);
    SND_tdst_SoundParams p = Params();
    ToolVoice* v = nullptr;
    ASSERT_EQ(SND_fn_bCreateToolVoice(&v, &res.stSample.stDesc, &kOut, &res, &p), 0);
    EXPECT_EQ(v->GetPos(), 0);  // the output latency has not been played yet
    ASSERT_GT(mixer_->Connect(v->GetOutput()), 0);
    // Two seconds for one second of sound: room for the latency, the end of the voice and the
    // silence after it.
    audio::Step(44100 * 2);
    EXPECT_TRUE(v->IsEnded());
    std::vector<int16_t> s = Capture();
    ASSERT_GE(s.size(), 2u * 44100);
    softsound::SignalMeasure m = softsound::Measure(s, 2, 0, 100, 40000);
    std::printf("sample voice: peak %d, zero crossings in 40000 frames %d, largest step %d\n", m.peak, m.crossings,
                m.max_step);
    // These frames hold 400 cycles with two crossings each.
    EXPECT_NEAR(m.crossings, 800, 4);  // 441 Hz over 40000 frames
    EXPECT_GT(m.peak, 5000);
    EXPECT_LE(m.peak, 10001);
    // A sine of peak A changes by at most A * 2 * pi * f / rate from one frame to the next, here
    // about 628. A lost or repeated block would jump further; the 20 allows for rounding.
    EXPECT_LT(m.max_step, 10000 * 2 * kPi * 441 / 44100 + 20);
    // A mono sample with the pan of Params comes out the same on both sides.
    for (size_t i = 0; i < 44100; ++i) ASSERT_EQ(s[2 * i], s[2 * i + 1]);
    // After its second, the voice is silent.
    for (size_t i = 44100 + 200; i < s.size() / 2; ++i) ASSERT_EQ(s[2 * i], 0) << i;
    SND_fn_vDestroyToolVoice(&v);
    EXPECT_EQ(v, nullptr);
}

// One track is mono PCM at 300 Hz, the other stereo ADPCM at 700 Hz, so the mix covers both
// decoders and both channel counts. The records repeat the layout of the tracks, one second each.
TEST_F(SoftVoices, MultitrackTracksAreMixedAndSilenceCountsOut) {
    std::vector<int16_t> a = qartools::SynthTone(22050, 1, 22050, 300, 6000);
    std::vector<int16_t> b = qartools::SynthTone(22050, 2, 22050, 700, 4000);
    std::vector<qartools::MultiTrackTrack> tracks = {qartools::SplitTrack(qartools::PcmBytes(a), 1),
                                                     qartools::SplitTrack(qartools::EncodeAdpcm(b, 2), 2)};
    std::vector<uint8_t> file = qartools::WriteMultiTrack(tracks, 4096);
    SND_tdst_TrackRecord records[2] = {{22050, 16, 1, 1, 0, 22050}, {22050, 16, 2, 2, 0, 22050}};
    SND_tdst_BinRes res{};
    res.lId = 0x600;
    res.ulType = SND_C_TYPE_MULTITRACK;
    res.stMulti.ulTrackCount = 2;
    res.stMulti.pTracks = records;
    res.stMulti.ulTrackRecordCount = 2;
    res.stMulti.stDesc = softsound::MemoryDescriptor(file, 8192);
    // Asks for more than a multitrack may have. If the clamp to 1.0 failed, the 300 Hz tone would
    // be heard at 450 Hz and the amplitude checks below would miss it.
    SND_tdst_SoundParams p = Params(SndRealFrom(1.5));
    snd::ResetMultiTrackForTests();
    ToolVoice* v = nullptr;
    ASSERT_EQ(SND_fn_bCreateToolVoice(&v, &res.stMulti.stDesc, &kOut, &res, &p), 0);
    EXPECT_TRUE(log_.Has(29, "Pitch factor cannot be greater than 1.0 for MultiTrack resources.\nPitch ratio will be "
                             "clamp to 1.0)"));
    ASSERT_GT(mixer_->Connect(v->GetOutput()), 0);
    audio::Step(44100 / 2);
    // One and nine tracks are not for the software path.
    for (uint32_t n : {1u, 9u}) {
        res.stMulti.ulTrackCount = n;
        ToolVoice* w = nullptr;
        EXPECT_EQ(SND_fn_bCreateToolVoice(&w, &res.stMulti.stDesc, &kOut, &res, &p), -1);
    }
    // A silence of half a second.
    SND_tdst_BinRes silence{};
    silence.ulType = SND_C_TYPE_SILENCE;
    silence.stSilence.rDuration = SndRealFrom(0.5);
    ToolVoice* quiet = nullptr;
    // Silence has no data, so no descriptor is passed; its length comes from the resource.
    ASSERT_EQ(SND_fn_bCreateToolVoice(&quiet, nullptr, &kOut, &silence, &p), 0);
    ASSERT_GT(mixer_->Connect(quiet->GetOutput()), 0);
    audio::Step(44100);
    EXPECT_TRUE(quiet->IsEnded());
    std::vector<int16_t> s = Capture();
    ASSERT_GE(s.size(), 2u * 44100);
    // Half a second holds whole cycles of 300, 500 and 700 Hz, so the tones do not leak into each
    // other's measure. Nothing plays at 500 Hz: that value shows how much distortion the chain
    // adds.
    double a300 = Amplitude(s, 2, 0, 1000, 22050, 300, 44100), a700 = Amplitude(s, 2, 1, 1000, 22050, 700, 44100),
           a500 = Amplitude(s, 2, 0, 1000, 22050, 500, 44100);
    std::printf("multitrack voice: 300 Hz at %.0f, 700 Hz at %.0f, 500 Hz at %.0f\n", a300, a700, a500);
    EXPECT_GT(a300, 6000 * 0.5);
    EXPECT_LT(a300, 6000 * 1.05);
    EXPECT_GT(a700, 4000 * 0.5);
    EXPECT_LT(a500, 100);
    SND_fn_vDestroyToolVoice(&v);
    SND_fn_vDestroyToolVoice(&quiet);
}

TEST_F(SoftVoices, ALoopingVoicePlaysItsAttackThenLoopsWithoutAGap) {
    // 50 frames a cycle: the attack holds 110 cycles and the loop 110 more.
    std::vector<int16_t> tone = qartools::SynthTone(11000, 1, 22050, 441, 9000);
    std::vector<uint8_t> bytes = qartools::PcmBytes(tone);
    SND_tdst_BinRes res = MemorySample(bytes, 22050, 1);
    res.stSample.ulLoop = 1;
    // The loop start is given in frames and in bytes, and the two must agree: 5500 frames of 2
    // bytes are 11000 bytes.
    res.stSample.ulLoopStartFrames = 5500;
    res.stSample.ulLoopStartBytes = 11000;
    SND_tdst_SoundParams p = Params();
    LoopingVoice* v = nullptr;
    ASSERT_EQ(SND_fn_bCreateLoopingVoice(&v, &res.stSample.stDesc, &kOut, &res, &p), 0);
    EXPECT_FALSE(v->InLoop());
    ASSERT_GT(mixer_->Connect(v->GetOutput()), 0);
    audio::Step(44100 * 3);  // the sample lasts half a second
    EXPECT_TRUE(v->InLoop());
    EXPECT_FALSE(v->IsEnded());
    std::vector<int16_t> s = Capture();
    ASSERT_GE(s.size(), 2u * 44100 * 2);
    // Two seconds of output cross the point from attack to loop and several returns to the loop
    // start. Both joins fall on a whole cycle, so a clean join keeps the tone's own step size.
    softsound::SignalMeasure m = softsound::Measure(s, 2, 0, 10, 44100 * 2);
    std::printf("looping voice: peak %d, zero crossings in 2 s %d, largest step %d\n", m.peak, m.crossings,
                m.max_step);
    // 441 cycles a second with two crossings each make 1764 in two seconds.
    EXPECT_NEAR(m.crossings, 4 * 441 * 2 / 2, 6);
    EXPECT_LT(m.max_step, 9000 * 2 * kPi * 441 / 44100 + 20);
    SND_fn_vDestroyLoopingVoice(&v);

    // Without an attack the loop part plays at once.
    res.stSample.ulLoopStartFrames = res.stSample.ulLoopStartBytes = 0;
    ASSERT_EQ(SND_fn_bCreateLoopingVoice(&v, &res.stSample.stDesc, &kOut, &res, &p), 0);
    // True before the clock has moved, so the choice is made when the voice is created.
    EXPECT_TRUE(v->InLoop());
    SND_fn_vDestroyLoopingVoice(&v);
}

// The two vectors run in parallel: at[i] is the frame at which seen[i] arrived. The test moves
// `frame` on after each step, so a notice during the step from 4410 to 4851 is stamped 4410.
struct Notices {
    std::vector<std::pair<int, void*>> seen;  // 0 next part needed, 1 audible
    uint32_t frame = 0;
    std::vector<uint32_t> at;
};
// The callbacks capture nothing and reach the running test's notices through this pointer. It
// points to a local variable, so the callbacks must be removed before that test returns.
Notices* g_notices = nullptr;

// The switch to the second part happens inside the voice, ahead of what the listener hears. The
// test notes the frame of the switch and the frame of the audible notice, and expects the distance
// between them to be the renderer's latency.
TEST_F(SoftVoices, ATransitionFromASampleToAMultitrackIsHeardAfterTheLatency) {
    Notices notices;
    g_notices = &notices;
    SND_fn_vSetNextPartCallback([](void* h) {
        g_notices->seen.emplace_back(0, h);
        g_notices->at.push_back(g_notices->frame);
    });
    SND_fn_vSetPartAudibleCallback([](void* h) {
        g_notices->seen.emplace_back(1, h);
        g_notices->at.push_back(g_notices->frame);
    });
    audio::Step(44100 / 2);  // the renderer has its lead: a real latency
    std::vector<int16_t> tone = qartools::SynthTone(11025, 1, 22050, 441, 8000);
    std::vector<uint8_t> bytes = qartools::PcmBytes(tone);
    SND_tdst_BinRes first = MemorySample(bytes, 22050, 1);
    std::vector<int16_t> a = qartools::SynthTone(22050, 1, 22050, 300, 6000);
    std::vector<qartools::MultiTrackTrack> tracks = {qartools::SplitTrack(qartools::PcmBytes(a), 1),
                                                     qartools::SplitTrack(qartools::PcmBytes(a), 1)};
    std::vector<uint8_t> file = qartools::WriteMultiTrack(tracks, 4096);
    SND_tdst_TrackRecord records[2] = {{22050, 16, 1, 1, 0, 22050}, {22050, 16, 1, 1, 0, 22050}};
    SND_tdst_BinRes second{};
    second.ulType = SND_C_TYPE_MULTITRACK;
    second.stMulti.ulTrackCount = 2;
    second.stMulti.pTracks = records;
    second.stMulti.ulTrackRecordCount = 2;
    second.stMulti.stDesc = softsound::MemoryDescriptor(file, 8192);
    snd::ResetMultiTrackForTests();
    SND_tdst_SoundParams p = Params();
    TransitionVoice* v = nullptr;
    ASSERT_EQ(SND_fn_bCreateTransitionVoice(&v, &kOut, &first, &second, &p), 0);
    int handle = 0;
    // The address comes back as the argument of the callbacks, which is how an owner would tell
    // its voices apart.
    v->SetOwnerHandle(&handle);
    ASSERT_GT(mixer_->Connect(v->GetOutput()), 0);
    SndReal latency = renderer_->GetLatency();
    ASSERT_GT(latency, 0);
    uint32_t switched = 0;
    bool separate = false;
    // Ends with the second notice or after 200 steps, two seconds; the first part lasts half a
    // second.
    for (uint32_t step = 0; step < 200 && notices.seen.size() < 2; ++step) {
        audio::Step(441);
        notices.frame += 441;
        // Polled on each step and kept once seen, since the extra voice need not still be there
        // when the loop ends.
        separate |= v->SeparateNextVoice() != nullptr;
        // Takes only the first step at which the second part is current, so the switch is known to
        // within 441 frames.
        if (!switched && v->CurrentPart() == &second) switched = notices.frame;
    }
    ASSERT_EQ(notices.seen.size(), 2u);
    EXPECT_EQ(notices.seen[0].first, 0);
    EXPECT_EQ(notices.seen[1].first, 1);
    EXPECT_EQ(notices.seen[1].second, &handle);
    EXPECT_TRUE(separate);  // a multitrack part needs a voice of its own
    ASSERT_GT(switched, 0u);
    double heard_after = (notices.at[1] - switched) / 44100.0;
    std::printf("transition: latency %.3f s, part audible %.3f s after the switch\n", SndRealTo(latency),
                heard_after);
    // The tolerance of 0.03 s is three steps. It takes in the coarse time of the switch and the
    // notice being stamped with the start of its step.
    EXPECT_NEAR(heard_after, SndRealTo(latency), 0.03);
    // The loop stopped right after the notice, so the new part has hardly begun; a position
    // counted on from the first part would be near half a second.
    EXPECT_LT(v->GetPos(), SndRealFrom(0.05));  // the position restarts for the new part
    SND_fn_vDestroyTransitionVoice(&v);
    // The notices are about to go out of scope, so the callbacks must not run again.
    SND_fn_vSetNextPartCallback(nullptr);
    SND_fn_vSetPartAudibleCallback(nullptr);
}

// Two multitrack parts in a row play in one voice: at the end of the first
// the voice switches its stages to the second, which is heard whole.
TEST_F(SoftVoices, AMultitrackPartHandsOverToTheNextMultitrackInTheSameVoice) {
    // Builds a half-second multitrack of one tone. The resource points into `file` and `records`,
    // so both belong to the caller and must live as long as the voice.
    auto part = [](double hz, std::vector<uint8_t>* file, SND_tdst_TrackRecord* records) {
        const std::vector<uint8_t> pcm = qartools::PcmBytes(qartools::SynthTone(11025, 1, 22050, hz, 6000));
        *file = qartools::WriteMultiTrack({qartools::SplitTrack(pcm, 1), qartools::SplitTrack(pcm, 1)}, 4096);
        records[0] = records[1] = {22050, 16, 1, 1, 0, 11025};
        SND_tdst_BinRes r{};
        r.ulType = SND_C_TYPE_MULTITRACK;
        r.stMulti.ulTrackCount = r.stMulti.ulTrackRecordCount = 2;
        r.stMulti.pTracks = records;
        r.stMulti.stDesc = softsound::MemoryDescriptor(*file, 8192);
        return r;
    };
    std::vector<uint8_t> low_file, high_file;
    SND_tdst_TrackRecord low_records[2], high_records[2];
    SND_tdst_BinRes low = part(300, &low_file, low_records);
    SND_tdst_BinRes high = part(700, &high_file, high_records);
    snd::ResetMultiTrackForTests();
    SND_tdst_SoundParams p = Params();
    TransitionVoice* v = nullptr;
    ASSERT_EQ(SND_fn_bCreateTransitionVoice(&v, &kOut, &low, &high, &p), 0);
    ASSERT_GT(mixer_->Connect(v->GetOutput()), 0);
    bool separate = false, reached = false;
    // One and a half seconds cover both parts and the latency. The loop does not stop early,
    // because the capture needs the second part to be played to its end.
    for (uint32_t step = 0; step < 150; ++step) {
        audio::Step(441);
        separate |= v->SeparateNextVoice() != nullptr;
        reached |= v->CurrentPart() == &high;
    }
    EXPECT_FALSE(separate);
    EXPECT_TRUE(reached);
    std::vector<int16_t> s = Capture();
    ASSERT_GE(s.size(), 2u * 44100);
    // Each part lasts half a second: 22050 output frames.
    const double low_first = Amplitude(s, 2, 0, 1000, 11025, 300, 44100);
    const double high_second = Amplitude(s, 2, 0, 22050 + 1000, 11025, 700, 44100);
    const double low_second = Amplitude(s, 2, 0, 22050 + 1000, 11025, 300, 44100);
    std::printf("multitrack parts: 300 Hz at %.0f, then 700 Hz at %.0f (300 Hz at %.0f)\n", low_first, high_second,
                low_second);
    // Both tracks carry the same tone at 6000, so one track alone could not pass this limit; both
    // have to be in the mix.
    EXPECT_GT(low_first, 6000.0);
    EXPECT_GT(high_second, 6000.0);
    // The first part must not sound on under the second.
    EXPECT_LT(low_second, 300.0);
    SND_fn_vDestroyTransitionVoice(&v);
}

// A fade ends a transition voice once it is over: both parts go and the end
// callback runs once with its argument. A part added afterwards plays at once;
// one added while it plays waits as the next part.
TEST_F(SoftVoices, AFadedTransitionVoiceEndsAndTakesANewPart) {
    std::vector<uint8_t> low = qartools::PcmBytes(qartools::SynthTone(22050, 1, 22050, 300, 8000));
    std::vector<uint8_t> high = qartools::PcmBytes(qartools::SynthTone(22050, 1, 22050, 700, 8000));
    SND_tdst_BinRes first = MemorySample(low, 22050, 1);
    SND_tdst_BinRes second = MemorySample(high, 22050, 1);
    SND_tdst_SoundParams p = Params();
    TransitionVoice* v = nullptr;
    ASSERT_EQ(SND_fn_bCreateTransitionVoice(&v, &kOut, &first, nullptr, &p), 0);
    ASSERT_GT(mixer_->Connect(v->GetOutput()), 0);
    audio::Step(44100 / 5);
    int ends = 0;
    // The plus sign turns the lambda into a plain function pointer, which can then be cast to the
    // void pointer that Fade takes. The count travels as the callback's argument.
    auto end = +[](void* count) { ++*static_cast<int*>(count); };
    v->Fade(SndRealFrom(0.1), 0, SND_C_MIN_DB, reinterpret_cast<void*>(end), &ends);
    // 0.3 s is longer than the fade of 0.1 s, so the voice has had time to drop its part and
    // report the end.
    audio::Step(44100 * 3 / 10);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(v->CurrentPart(), nullptr);
    EXPECT_EQ(v->CurrentVoice(), nullptr);

    // The idle voice takes the part as its current one at once; the next call finds it busy and
    // leaves its part waiting.
    EXPECT_EQ(v->AddPart(&second), 1);
    EXPECT_EQ(v->CurrentPart(), &second);
    ASSERT_NE(v->CurrentVoice(), nullptr);
    EXPECT_EQ(v->AddPart(&first), 1);
    EXPECT_EQ(v->CurrentPart(), &second);
    EXPECT_EQ(v->NextPart(), &first);
    // The new part lasts one second, so after 0.8 s it is still playing and the 300 Hz part behind
    // it has not had its turn. The amplitudes below rely on that.
    audio::Step(44100 * 8 / 10);
    // The callback belonged to the fade and does not run again for the new part.
    EXPECT_EQ(ends, 1);
    std::vector<int16_t> s = Capture();
    const size_t frames = s.size() / 2;
    ASSERT_GT(frames, 2 * 8820u);
    // Measures the last 0.2 s, 140 cycles of 700 Hz and 60 of 300 Hz, well after the faded part.
    const double a700 = Amplitude(s, 2, 0, frames - 8820, 8820, 700, 44100);
    const double a300 = Amplitude(s, 2, 0, frames - 8820, 8820, 300, 44100);
    std::printf("transition voice after its fade: 700 Hz at %.0f, 300 Hz at %.0f\n", a700, a300);
    EXPECT_GT(a700, 8000 * 0.5);
    EXPECT_LT(a300, 200);
    SND_fn_vDestroyTransitionVoice(&v);
}

TEST(SoftVoiceParams, PitchOfStreamedSamplesVolumeFloorAndBadRecords) {
    soundtest::ErrorLog log;
    std::vector<uint8_t> bytes = qartools::PcmBytes(qartools::SynthTone(1000, 1, 22050, 441, 1000));
    SND_tdst_BinRes res = MemorySample(bytes, 22050, 1);
    SND_tdst_SoundParams p = Params(SndRealFrom(2.0));
    ToolVoice* v = nullptr;
    ASSERT_EQ(SND_fn_bCreateToolVoice(&v, &res.stSample.stDesc, &kOut, &res, &p), 0);
    auto* sv = static_cast<SampleVoice*>(v);
    // Pitch is held in steps of 1/4096, so 8192 is 2.0. The rate of 22050 against 44100 is not
    // part of this value.
    EXPECT_EQ(sv->Chain()->pResampler->Pitch(), 8192);  // in memory: 2.0
    // The resource's own volume takes it below -96 dB: -96 dB.
    res.rVolume = SndRealFrom(-100.0);
    p = Params();
    // Together with the resource's own -100 dB this asks for -120 dB, below the floor. The
    // resource is changed after the voice was made, so the voice has to look it up again.
    p.rVolume = SndRealFrom(-20.0);
    v->SetParams(&p);
    AudioRequest r{64, nullptr};
    std::vector<int16_t> out(128);
    r.pBuffer = out.data();
    uint32_t got = 0;
    // Runs the chain once for 64 stereo frames, 128 values, between the new parameters and the
    // reading of the gains.
    v->GetOutput()->GetData(&r, &got, nullptr);
    SndReal left = 0, right = 0;
    v->GetOutputGains(&left, &right);
    EXPECT_EQ(left, SND_fn_rDbToAmplitude(SND_C_MIN_DB));
    SND_fn_vDestroyToolVoice(&v);
    // Records the chain would divide by fail the voice.
    for (auto [rate, channels] : {std::pair<uint32_t, uint16_t>{0, 1}, {192001, 1}, {22050, 3}, {22050, 0}}) {
        SND_tdst_BinRes bad = MemorySample(bytes, rate, channels);
        EXPECT_EQ(SND_fn_bCreateToolVoice(&v, &bad.stSample.stDesc, &kOut, &bad, &p), -1) << rate << " " << channels;
    }
    SND_tdst_BinRes other = MemorySample(bytes, 22050, 1);
    // Starts from a record that is otherwise valid, so the refusal can only come from the resource
    // type.
    other.ulType = 4;
    EXPECT_EQ(SND_fn_bCreateToolVoice(&v, &other.stSample.stDesc, &kOut, &other, &p), -1);
}

// The same pitch of 2.0 that a sample in memory accepts is cut to 1.0 for a stream, and a message
// reports it. The test then queues a sample from memory behind the stream to follow the change of
// sources.
TEST(SoftVoiceParams, AStreamedSamplePlaysAtOneAtMost) {
    SND_fn_vInitThreadSnd();
    SND_fn_vQuitCriticalSectionThreadSnd();
    QuitCriticalSectionTool();
    snd::ResetStreamsForTests();
    {
        // The inner block destroys the folder and the log before the shared stream and lock state
        // is reset.
        soundtest::SoundFolder folder;
        SND_fn_bInitSndToc();
        soundtest::ErrorLog log;
        qartools::PackFileWriter main;
        qartools::SoundProject project;
        // A project has to be loaded even though the test does not look at it: without one the
        // stream cap is zero and the voice could not start.
        main.Add("sound/" + qartools::SoundProjectFileName("gamesnd"), qartools::BuildSoundProject(project));
        std::vector<uint8_t> bytes = qartools::PcmBytes(qartools::SynthTone(4000, 1, 22050, 441, 1000));
        main.Add("sound/music.str", bytes);
        folder.WritePacks(main);
        SND_fn_vSetMasterDirectory("sound/");
        ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
        SND_tdst_BinRes res = MemorySample(bytes, 22050, 1);
        res.lId = 0x321;
        // Turns the memory sample into a streamed one: the data pointer goes and a file name takes
        // its place, while size and length still fit, as the pack holds the same bytes.
        res.stSample.stDesc.ulStreamed = 1;
        res.stSample.stDesc.pData = nullptr;
        std::strcpy(res.stSample.stDesc.szFileName, "music.str");
        SND_tdst_SoundParams p = Params(SndRealFrom(2.0));
        ToolVoice* v = nullptr;
        ASSERT_EQ(SND_fn_bCreateToolVoice(&v, &res.stSample.stDesc, &kOut, &res, &p), 0)
            << (log.entries.empty() ? "" : log.entries.back().second);
        // 4096 is 1.0.
        EXPECT_EQ(static_cast<SampleVoice*>(v)->Chain()->pResampler->Pitch(), 4096);
        EXPECT_TRUE(log.Has(29, "Pitch factor cannot be greater than 1.0 for streamed resource 0x321.\nPitch ratio "
                                "will be clamp to 1.0)"));
        // A memory part queued behind the stream makes a second source, which
        // the switch puts in the stream's place.
        std::vector<uint8_t> more = qartools::PcmBytes(qartools::SynthTone(100, 1, 22050, 441, 1000));
        SND_tdst_BinRes next = MemorySample(more, 22050, 1);
        auto* sv = static_cast<SampleVoice*>(v);
        ASSERT_EQ(v->QueueNext(&next.stSample.stDesc, &next), 1);
        SoundSource* queued = sv->QueuedSource();
        ASSERT_NE(queued, nullptr);
        ASSERT_EQ(v->SwitchTo(&next.stSample.stDesc, &next), 1);
        // The same object that was queued must now be the source: the switch moves it into place
        // instead of making a new one, and the queue is left empty.
        EXPECT_EQ(sv->Source(), queued);
        EXPECT_EQ(sv->QueuedSource(), nullptr);
        SND_fn_vDestroyToolVoice(&v);
    }
    snd::ResetStreamsForTests();
    snd::ResetLocksForTests();
}

}  // namespace
