/*
 * Checks the stages that turn 16-bit PCM inputs into a mix: mixer, resampler, gain, fader, and a
 * voice chain that sets the pan. Where a stage is pulled, a FrameStage supplies known frames and
 * Pull asks for a number of them; return code, delivered count and samples are then compared. The
 * kernel tests load frames straight into the resampler instead, and the pan test reads back gains.
 * Stages carry state between calls (phase, carried frames, fade level, angle), so the order of
 * calls within a test is part of what it expects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/VoiceStages.h"
#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "SoftSound/SoftSoundSupport.h"
#include "Sound/SoundTestSupport.h"
#include "SoundCodecWriter.h"

namespace {

using softsound::FrameStage;

const SoundFormat kMono{1, 16, 1, 22050};
const SoundFormat kStereo{1, 16, 2, 22050};

// n counts samples, not frames: Filled(200, 900) behind a stereo format is 100 frames.
std::vector<int16_t> Filled(size_t n, int16_t v) { return std::vector<int16_t>(n, v); }

// frames counts whole frames, so buf must already hold frames x channels samples; the request
// carries a bare pointer and no size. The stage writes the delivered frame count to got.
int32_t Pull(AudioStage& s, std::vector<int16_t>& buf, uint32_t frames, uint32_t* got) {
    AudioRequest r{frames, buf.data()};
    return s.GetData(&r, got, nullptr);
}

// The other two rows: -32768 - 5 clips at the bottom, while 1000 - 3000 + 500 + 7 = -1493 stays in
// range and must come out unchanged.
TEST(SoftwareMixer, SaturatesTwoInputsPerAdditionAndManyInputsOnce) {
    struct Case {
        std::vector<int16_t> values;
        int16_t expected;
    };
    // Two inputs: 16-bit saturating adds. Three: a 32-bit sum saturated once,
    // so 32767 + 32767 - 32767 is 32767 and not 0.
    for (const Case& c : {Case{{32767, 32767}, 32767}, Case{{32767, 32767, -32767}, 32767},
                          Case{{-32768, -5}, -32768}, Case{{1000, -3000, 500, 7}, -1493}}) {
        MixerSource mixer;
        mixer.SetFormat(&kMono);
        std::vector<std::unique_ptr<FrameStage>> inputs;
        for (int16_t v : c.values) {
            // The mixer is handed raw pointers, so each input sits behind a unique_ptr: its
            // address stays put when the vector grows.
            inputs.push_back(std::make_unique<FrameStage>(kMono, Filled(1000, v)));
            EXPECT_GT(mixer.Connect(inputs.back().get()), 0);
        }
        // Prefilled with 1, which no case expects, so a sample left unwritten shows up.
        std::vector<int16_t> out(64, 1);
        uint32_t got = 0;
        EXPECT_EQ(Pull(mixer, out, 64, &got), C_OK);
        EXPECT_EQ(got, 64u);
        for (int16_t v : out) ASSERT_EQ(v, c.expected) << c.values.size();
    }
}

TEST(SoftwareMixer, ShortInputsSilenceAndNoInputs) {
    MixerSource mixer;
    mixer.SetFormat(&kStereo);
    std::vector<int16_t> out(512, 7);
    // Starts at 5 to show that a count of 0 is written even when there is no input to read.
    uint32_t got = 5;
    EXPECT_EQ(Pull(mixer, out, 256, &got), C_PAUSED);
    EXPECT_EQ(got, 0u);
    // One input of 100 frames asked for 256: the rest is zero.
    FrameStage short_input(kStereo, Filled(200, 900));
    int32_t h = mixer.Connect(&short_input);
    // The end code comes together with the last frames: 100 stereo frames fill out[0] to out[199],
    // and the other 312 samples must be zeroed.
    EXPECT_EQ(Pull(mixer, out, 256, &got), C_END_OF_STREAM);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(out[199], 900);
    for (size_t i = 200; i < 512; ++i) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(mixer.Disconnect(h), 1);
    // A silence code writes nothing: the mixer zeroes and answers OK.
    FrameStage quiet(kStereo, Filled(1000, 5)), quiet2(kStereo, Filled(1000, 5));
    // One code is used per read: the first pull takes quiet's C_SILENCE, the second takes its
    // C_PREFETCH_SILENCE and the first code of quiet2, which is connected in between.
    quiet.script = {C_SILENCE, C_PREFETCH_SILENCE};
    quiet2.script = {C_SILENCE, C_END_OF_SILENCE};
    mixer.Connect(&quiet);
    // Refilled with a nonzero value, so the zeros checked below must come from this pull.
    std::fill(out.begin(), out.end(), int16_t{7});
    EXPECT_EQ(Pull(mixer, out, 256, &got), C_OK);
    for (int16_t v : out) ASSERT_EQ(v, 0);
    mixer.Connect(&quiet2);
    std::fill(out.begin(), out.end(), int16_t{7});
    EXPECT_EQ(Pull(mixer, out, 256, &got), C_OK);  // a prefetch silence, then a silence: OK
    for (int16_t v : out) ASSERT_EQ(v, 0);
}

// Handles are running numbers, counted separately in each mixer. The refused rate returns -1 and
// uses up no number, so after 1, 2, 3 the reconnected b gets 4 and not its old 2; a stale handle
// does not name a newer input.
TEST(SoftwareMixer, HandlesAreNeverReusedAndChannelsMustMatch) {
    MixerSource mixer;
    mixer.SetFormat(&kStereo);
    FrameStage a(kStereo, Filled(100, 1)), b(kStereo, Filled(100, 2)), c(kStereo, Filled(100, 3));
    FrameStage other_rate({1, 16, 2, 11025}, Filled(100, 1));
    EXPECT_EQ(mixer.Connect(&a), 1);
    EXPECT_EQ(mixer.Connect(&b), 2);
    EXPECT_EQ(mixer.Connect(&c), 3);
    EXPECT_EQ(mixer.Connect(&other_rate), -1);
    EXPECT_EQ(mixer.Disconnect(2), 1);
    EXPECT_EQ(mixer.Disconnect(2), 0);
    EXPECT_EQ(mixer.Connect(&b), 4);
    EXPECT_FALSE(mixer.IsInputFormatSupported(nullptr));
    // A mono input passes the format test (channels are not compared) but
    // fails the read.
    MixerSource m2;
    m2.SetFormat(&kStereo);
    FrameStage mono(kMono, Filled(100, 1));
    EXPECT_EQ(m2.Connect(&mono), 1);
    std::vector<int16_t> out(64);
    uint32_t got = 0;
    EXPECT_EQ(Pull(m2, out, 32, &got), C_ERROR);
}

// With equal rates, Step is the pitch with 12 fraction bits: 4096 is 1.0 and 8192 is 2.0. Pitches
// of 0.008 and 128.0 are refused with 0 and one logged error each, and the step stays as it was.
TEST(ResamplerPitch, DynamicPitchBoundsAndTheFastPathRule) {
    soundtest::ErrorLog log;
    Resampler r;
    r.SetFormat(&kStereo);
    FrameStage in(kStereo, Filled(100, 1));
    ASSERT_EQ(r.Connect(&in), 0);
    EXPECT_EQ(r.FastPath(), 1);
    for (SndReal bad : {SndRealFrom(0.008), SndRealFrom(128.0)}) {
        EXPECT_EQ(r.SetDynamicPitch(bad), 0);
        EXPECT_EQ(r.Step(), 4096);
    }
    EXPECT_EQ(log.Count("Dynamic Pitch is too high or too low."), 2u);
    EXPECT_TRUE(log.Has(29, "Dynamic Pitch is too high or too low."));
    EXPECT_NE(r.SetDynamicPitch(SndRealFrom(2.0)), 0);
    EXPECT_EQ(r.Step(), 8192);
    // The pitch change has switched the fast path off, so it has to be asked for again afterwards.
    EXPECT_EQ(r.FastPath(), 0);
    EXPECT_TRUE(r.SetFastPath(1));  // ratio 1 x step 8192: a multiple of 4096
    struct Case {
        uint32_t input_rate;
        SndReal pitch;
        bool fast;
    };
    // (ratio x step) >> 16: 0.5 x 2048 = 1024 passes; 1.5 x 6144 = 9216 does not.
    for (const Case& c : {Case{11025, SND_C_ONE, true}, Case{33075, SND_C_ONE, false}, Case{44100, SND_C_ONE, true}}) {
        Resampler q;
        q.SetFormat(&kStereo);
        FrameStage src({1, 16, 2, c.input_rate}, Filled(100, 1));
        ASSERT_EQ(q.Connect(&src), 0);
        q.SetDynamicPitch(c.pitch);
        // For 44100 against 22050 the ratio is 2 and the step 8192: 2 x 8192 = 16384, four times
        // 4096, so it passes.
        EXPECT_EQ(q.SetFastPath(1), c.fast) << c.input_rate;
    }
}

// The ramp's samples equal their frame numbers, so each output shows the source position it was
// read at, cut to a whole number. Twenty outputs at a step of two span 40 frames and need one more
// to interpolate towards: 41.
TEST(ResamplerFrames, InputFramesForAStepOfTwo) {
    Resampler r;
    r.SetFormat(&kMono);
    std::vector<int16_t> ramp(4000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    FrameStage in(kMono, ramp);
    ASSERT_EQ(r.Connect(&in), 0);
    r.SetDynamicPitch(SndRealFrom(2.0));
    std::vector<int16_t> out(64);
    uint32_t got = 0;
    const uint32_t n = 20;
    ASSERT_EQ(Pull(r, out, n, &got), C_OK);
    EXPECT_EQ(in.asked.back(), 2 * n + 1);  // nothing carried yet
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[19], 38);
    ASSERT_EQ(Pull(r, out, n, &got), C_OK);
    // The position is now 40 with phase 0, so frame 40, already read, is kept and 40 new frames
    // are asked for.
    EXPECT_EQ(in.asked.back() + 1, 2 * n + 1);  // phase 0: the newer frame carried
    EXPECT_EQ(out[0], 40);
    // Half a frame of phase: both carried frames, 2n + 2 in all.
    r.SetDynamicPitch(SndRealFrom(1.5));
    ASSERT_EQ(Pull(r, out, 1, &got), C_OK);
    // One output at 80, then 1.5 onwards: position 81.5, whose half is 2048 of 4096.
    EXPECT_EQ(r.Phase(), 2048u);
    r.SetDynamicPitch(SndRealFrom(2.0));
    ASSERT_EQ(Pull(r, out, n, &got), C_OK);
    // Position 81.5 lies between frames 81 and 82, so both are kept: 42 frames in all, 40 of them
    // new.
    EXPECT_EQ(in.asked.back() + 2, 2 * n + 2);
    // Continuity: 80 + 1.5 = 81.5, then steps of two.
    EXPECT_EQ(out[0], 81);
    EXPECT_EQ(out[1], 83);
}

TEST(ResamplerFrames, PitchOneHoldsNothingBackAndAnEndingInputGivesWhatItCan) {
    Resampler r;
    r.SetFormat(&kStereo);
    std::vector<int16_t> s = qartools::SynthTone(1000, 2, 22050, 300, 9000);
    FrameStage in(kStereo, s);
    ASSERT_EQ(r.Connect(&in), 0);
    std::vector<int16_t> out = softsound::Drain(r, 2, 128, 5000);
    EXPECT_EQ(out, s);
    // At pitch one no frame is read ahead, so requests reach the input with their size unchanged.
    for (uint32_t a : in.asked) EXPECT_EQ(a, 128u);

    // Step 8192 over 101 frames: 50 outputs, the last between frames 98 and 100.
    Resampler q;
    q.SetFormat(&kMono);
    std::vector<int16_t> ramp(101);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(10 * i);
    FrameStage src(kMono, ramp);
    ASSERT_EQ(q.Connect(&src), 0);
    q.SetDynamicPitch(SndRealFrom(2.0));
    std::vector<int16_t> buf(200);
    uint32_t got = 0;
    // The input runs out within this one read, so the end code arrives with the frames that could
    // be made. Samples are 10 x frame number: output 48, at frame 96, is 960.
    EXPECT_EQ(Pull(q, buf, 200, &got), C_END_OF_STREAM);
    EXPECT_EQ(got, 49u);  // (101 x 4096) / 8192 = 50, less one
    EXPECT_EQ(buf[48], 960);
}

// Differences of 3 tell the rules apart. At step 1024, three quarters from 7 to 10 is output 19,
// in a group: 7 + (3 >> 2) + (3 >> 1) = 8. The same point from 1000 to 1003 is output 35, past the
// 32 grouped ones: 1000 + ((3 x 3072) >> 12) = 1002.
TEST(ResamplerKernels, HalfAndQuarterStepsFollowTheirRule) {
    const std::vector<int16_t> frames = {0, 100, -32768, 32767, 7, 10, 3, -3, 1000, 1003, 0, 0};
    for (int32_t step : {2048, 1024}) {
        Resampler r;
        r.SetFormat(&kMono);
        r.LoadScratchForTests(frames.data(), static_cast<uint32_t>(frames.size()), 0, step, 1);
        // An output needs frames j and j + 1, so 12 frames give 11 intervals: 22 outputs at step
        // 2048, 44 at step 1024.
        const uint32_t m = (static_cast<uint32_t>(frames.size()) - 1) * 4096 / step;
        std::vector<int16_t> out(m);
        AudioRequest req{m, out.data()};
        ASSERT_EQ(r.InterpolateHalfQuarter(&req), m);
        for (uint32_t i = 0; i < m; ++i) {
            uint32_t p = i * step, j = p >> 12, f = p & 4095;
            // The difference is clamped before it is scaled: from -32768 to 32767 it is 65535 and
            // counts as 32767.
            int32_t a = frames[j], b = frames[j + 1], d = std::clamp(b - a, -32768, 32767);
            auto sat = [](int32_t v) { return std::clamp(v, -32768, 32767); };
            // Mono groups of four input samples; the outputs after the last
            // whole group take the exact rule.
            const uint32_t grouped = m / (4 * 4096 / step) * (4 * 4096 / step);
            // A group makes 8 outputs at step 2048 and 16 at step 1024, so 16 of 22 and 32 of 44
            // are grouped.
            int32_t expected = i >= grouped ? SND_fn_wInterpolateExact(a, b, f)
                               : f == 0      ? a
                               : f == 1024 ? sat(a + (d >> 2))
                               : f == 2048 ? sat(a + (d >> 1))
                                           : sat(sat((d >> 2) + (d >> 1)) + a);
            EXPECT_EQ(out[i], expected) << step << " output " << i;
        }
        EXPECT_EQ(r.Phase(), 0u);
    }
}

TEST(ResamplerKernels, InterpolationRulesAndWhereEachApplies) {
    // Rule E keeps the low 16 bits; rule V saturates the difference first.
    EXPECT_EQ(SND_fn_wInterpolateExact(100, 200, 2048), 150);
    EXPECT_EQ(SND_fn_wInterpolateExact(0, 3, 3072), 2);
    EXPECT_EQ(SND_fn_wInterpolatePacked(0, 3, 3072), 2);
    EXPECT_EQ(SND_fn_wInterpolatePacked(0, 1, 2048), 0);
    EXPECT_EQ(SND_fn_wInterpolateExact(-32768, 32767, 2048), -1);
    // Half of 32767 rounds down to 16383, yet the packed rule adds 16382: it loses one more low
    // bit.
    EXPECT_EQ(SND_fn_wInterpolatePacked(-32768, 32767, 2048), -16386);  // d saturated to 32767
    // The difference is kept whole here: (65535 x 4095) >> 12 = 65519, and -32768 + 65519 = 32751.
    EXPECT_EQ(SND_fn_wInterpolateExact(-32768, 32767, 4095), 32751);
    // Mono: four outputs at a time with V, the rest with E.
    std::vector<int16_t> frames(20);
    // Neighbours differ by 60001, more than a signed 16-bit difference can hold, so the two rules
    // give different outputs.
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i % 2 ? 30001 : -30000);
    Resampler r;
    r.SetFormat(&kMono);
    // From phase 1000 in steps of 5000, the six positions end at 26000 and touch frames 0 to 7 of
    // the 20 loaded.
    r.LoadScratchForTests(frames.data(), 20, 1000, 5000, 0);
    std::vector<int16_t> out(6);
    AudioRequest req{6, out.data()};
    ASSERT_EQ(r.Interpolate(&req), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        uint32_t p = 1000 + i * 5000, j = p >> 12, f = p & 4095;
        int16_t a = frames[j], b = frames[j + 1];
        EXPECT_EQ(out[i], i < 4 ? SND_fn_wInterpolatePacked(a, b, f) : SND_fn_wInterpolateExact(a, b, f)) << i;
    }
    // The next position is 31000, and its low 12 bits stay as the phase: 31000 - 7 x 4096 = 2328.
    EXPECT_EQ(r.Phase(), (1000u + 6 * 5000) & 4095);
}

// Unity on both sides is a plain copy: 1, 2, 3, 4 return intact, though the group rule would cut
// them to 0, 0, 0, 4. With unity on one side alone the group rule still applies, so 101 becomes
// 100 there.
TEST(GainStage, MonoToStereoUnityCopiesAndGains) {
    struct Case {
        SoundFormat input;
        SndReal left, right, master_db;
        std::vector<int16_t> in, out;
    };
    // In the shifts quoted below unity is 16384, so half is 8192: 101 x 8192 = 827392 gives
    // (827392 >> 16) << 2 = 48 in a group and 827392 >> 14 = 50 alone. Shifts round down, so -1001
    // becomes -126 << 2 = -504.
    const SndReal half = 0x8000;
    for (const Case& c : {
             Case{kMono, SND_C_ONE, SND_C_ONE, 0, {100, -200, 300, 400, 500}, {100, 100, -200, -200, 300, 300, 400, 400, 500, 500}},
             Case{kStereo, SND_C_ONE, SND_C_ONE, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
             // Groups of four mono samples drop the low bits: (s x g) >> 16 << 2;
             // the fifth sample keeps them: (s x g) >> 14.
             Case{kMono, half, SND_C_ONE, 0, {101, 101, 101, 101, 101}, {48, 100, 48, 100, 48, 100, 48, 100, 50, 101}},
             Case{kStereo, half, half, 0, {1001, -1001}, {500, -504}},
             // A gain far above unity clips at the sample range instead of wrapping.
             Case{kStereo, 25 * SND_C_ONE, 25 * SND_C_ONE, 0, {1492, -1492, 100, -100}, {32767, -32768, 2500, -2500}},
             Case{kMono, 25 * SND_C_ONE, SND_C_ONE, 0, {1492, 1492, 1492, 1492, -1492}, {32767, 1492, 32767, 1492, 32767, 1492, 32767, 1492, -32768, -1492}},
         }) {
        GainStage g;
        g.SetFormat(&kStereo);
        FrameStage in(c.input, c.in);
        ASSERT_EQ(g.Connect(&in), 0);
        g.SetGainsLR(c.left, c.right);
        g.SetGain(c.master_db);
        std::vector<int16_t> out(c.out.size() + 4, 0);
        uint32_t got = 0;
        Pull(g, out, static_cast<uint32_t>(c.out.size() / 2), &got);
        // Cut to what was delivered, two samples a frame, so a wrong count fails the comparison
        // too.
        out.resize(got * 2);
        EXPECT_EQ(out, c.out);
    }
}

TEST(FaderStage, ZeroDurationJumpsAndAFadeDuringAFadeContinues) {
    // Enough frames to outlast the 37785 pulled below, so the input's end does not disturb the
    // fades.
    FrameStage in(kMono, Filled(100000, 1000));
    GainStage g;
    g.SetFormat(&kStereo);
    ASSERT_EQ(g.Connect(&in), 0);
    FaderStage f;
    f.SetFormat(&kStereo);
    ASSERT_EQ(f.Connect(&g), 0);
    // 2205 frames are a tenth of a second at 22050 Hz, so the number of pulls measures time.
    std::vector<int16_t> out(2 * 2205);
    uint32_t got = 0;
    f.Fade(0, 0, SndRealFrom(-96.0));
    EXPECT_FALSE(f.Fading());
    EXPECT_EQ(f.Target(), SndRealFrom(-96.0));
    Pull(f, out, 100, &got);
    EXPECT_LE(std::abs(out[0]), 1);
    f.SetLevel(0);
    Pull(f, out, 100, &got);
    EXPECT_EQ(out[0], 1000);
    // One second to -40 dB; half-way a new fade starts from where it got.
    f.Fade(SND_C_ONE, 0, SndRealFrom(-40.0));
    for (int i = 0; i < 5; ++i) Pull(f, out, 2205, &got);
    SndReal midway = f.CurrentLevel();
    EXPECT_LT(midway, 0);
    EXPECT_GT(midway, SndRealFrom(-40.0));
    f.Fade(SND_C_ONE, 0, 0);
    Pull(f, out, 2205, &got);
    // The new fade must start from midway, not from -40 dB or 0: the level reported after its
    // first pull still lies within 0.1 dB of midway.
    EXPECT_NEAR(f.CurrentLevel(), midway, SndRealFrom(0.1));
    // With the pull above this makes 1.2 seconds, past the fade's one second.
    for (int i = 0; i < 11; ++i) Pull(f, out, 2205, &got);
    EXPECT_FALSE(f.Fading());
    Pull(f, out, 100, &got);
    EXPECT_EQ(out[0], 1000);
    SND_tdst_FadeState st{};
    f.SaveFadeState(&st);
    EXPECT_EQ(st.rTarget, 0);
    EXPECT_EQ(st.lFading, 0);
}

// Pan mode 2 pans by the surround angle: the chain's angle moves from its
// last value the short way round, and the gains are that angle's surround
// coefficients times the level's amplitude. Other modes silence both sides.
TEST(VoiceChainPan, SurroundAnglesTurnTheShortWayRound) {
    // One chain serves the whole table, so the rows depend on their order: each starts from the
    // angle the row before it left.
    VoiceChain* c = nullptr;
    ASSERT_EQ(SND_fn_bCreateVoiceChain(&c, &kMono, &kStereo, 1, nullptr), 0);
    struct Case {
        uint32_t mode, pan;
        double db;
        int32_t angle;
        double left, right;
    } cases[] = {
        {2, 90, 0.0, 90, 0.0, 1.0},            // cos and sin of 45 + 45 degrees
        {2, 350, 0.0, 710, 0.76604, 0.64279},  // back through 0: -10, that is 710
        {2, 10, 0.0, 10, 0.64279, 0.76604},    // forward from 710: 730, that is 10
        {2, 10, -6.0206, 10, 0.32139, 0.38302},
        {1, 64, 0.0, 10, 0.0, 0.0},
    };
    for (const Case& k : cases) {
        c->SetParams(SND_C_ONE, SndRealFrom(k.db), k.mode, k.pan);
        // Gains use half the angle plus 45 degrees, so the angle repeats after 720 and not 360:
        // 350 would give cos 220 = -0.766, while 710 gives cos 400 = cos 40 = 0.766. From 90 the
        // short way to 350 is 100 back, to -10, kept as 710. The mode 1 row leaves the angle at
        // 10.
        EXPECT_EQ(c->lDolbyAngle, k.angle) << k.pan;
        SndReal l = -1, r = -1;
        c->pGain->GetGainsLR(&l, &r);
        EXPECT_NEAR(l / 65536.0, k.left, 2e-3) << k.mode << " " << k.pan;
        EXPECT_NEAR(r / 65536.0, k.right, 2e-3) << k.mode << " " << k.pan;
    }
    SND_fn_vDestroyVoiceChain(&c);
}

}  // namespace
