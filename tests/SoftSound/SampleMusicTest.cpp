/*
 * Plays one streamed ADPCM sample from end to end and compares what reaches the WAV capture with
 * the phrase it stands for. The test starts the sound layer on the sample game's folder, fills in
 * a streamed resource by hand, joins voice, mixer, master resampler and renderer, and moves a
 * stepped clock until the voice ends. The captured signal is then lined up with the phrase and
 * judged by its error, its silences and its zero crossings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Renderers/RDSound3D/RDSound3D.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/ToolVoices.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Sample/SampleFolder.h"
#include "SoftSound/SoftSoundSupport.h"
#include "Sound/SoundTestSupport.h"
#include "SoundCodecWriter.h"

namespace audio = plat::audio;

namespace {

// The harbour's music of the sample game, streamed from its sound pack through
// a sample voice, the mixer and the master resampler into the renderer.
TEST(SampleMusic, TheHarbourPhrasePlaysFromItsStreamWithoutGaps) {
    sampletest::SampleFolder& game = sampletest::SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    std::string previous = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(game.path()));
    soundtest::SoundFolder::Reset();
    snd::ResetStreamsForTests();
    soundtest::ErrorLog log;
    SND_fn_vInitThreadSnd();
    SND_fn_vSetSoftDirectory("Sound/");
    SND_fn_vSetMasterDirectory("sound/");
    SND_fn_vSetCurrentLangDirectory("english");
    ASSERT_TRUE(SND_fn_bReadOptionsIni());
    ASSERT_TRUE(SND_fn_bInitSndToc());
    QuitCriticalSectionTool();
    ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
    SND_fn_vQuitCriticalSectionThreadSnd();
    char path[256];
    SND_fn_vResolveFileName("harbour.str", path, sizeof path);
    EXPECT_STREQ(path, "sound/harbour.str");

    const std::vector<int16_t> phrase = qartools::HarbourPhrase();
    // The phrase is encoded here for its byte count alone; the data played comes from harbour.str.
    // The descriptor needs both units: ulSize in encoded bytes and ulLength in samples.
    const size_t encoded = qartools::EncodeAdpcm(phrase, 1).size();
    SND_tdst_BinRes res{};
    res.lId = 0x700;
    res.ulType = SND_C_TYPE_SAMPLE;
    res.ulLoaded = 1;
    res.stSample.ulRate = qartools::kSampleMusicRate;
    res.stSample.uwBits = 16;
    res.stSample.uwChannels = 1;
    res.stSample.ulDecoderType = 2;
    res.stSample.ulSoftware = 1;
    auto& d = res.stSample.stDesc;
    d.ulStreamed = 1;
    std::strcpy(d.szFileName, "harbour.str");
    d.ulSize = static_cast<uint32_t>(encoded);
    d.ulBufferSize = 32768;
    d.ulLength = static_cast<uint32_t>(phrase.size());

    std::string wav = game.dir() / "music.wav";
    // An environment variable lasts for the whole process, so it is set just around the creation
    // of the renderer and removed before anything else can pick it up.
    setenv("QAR_AUDIO_CAPTURE", wav.c_str(), 1);
    audio::UseSteppedClock(true);
    const SoundFormat out{1, 16, 2, 44100};
    RDSound3D* renderer = nullptr;
    ASSERT_EQ(RDSound3D_Create(&renderer, &out, nullptr), 0);
    unsetenv("QAR_AUDIO_CAPTURE");
    // Waits up to 2000 sleeps of 1 ms for a timer event to be pending, so that the first step of
    // the clock has something to run.
    for (int i = 0; i < 2000 && audio::PendingTimerEvents() == 0; ++i) plat::SleepMs(1);
    MixerSource* mixer = nullptr;
    Resampler* master = nullptr;
    ASSERT_EQ(SND_fn_lCreateMixer(&mixer, &out), 0);
    ASSERT_EQ(SND_fn_lCreateResampler(&master, &out), 0);
    ASSERT_EQ(master->Connect(mixer), 0);
    ASSERT_EQ(renderer->Connect(master), 0);
    SND_tdst_SoundParams p{};
    p.rPitch = SND_C_ONE;
    p.ulPan = 64;
    p.ulFlags = SND_C_PARAM_2D;
    ToolVoice* voice = nullptr;
    ASSERT_EQ(SND_fn_bCreateToolVoice(&voice, &d, &out, &res, &p), 0);
    ASSERT_GT(mixer->Connect(voice->GetOutput()), 0);
    // The stream is read on the request thread: each step of the clock waits
    // for the reads the steps before it asked for.
    for (int i = 0; i < 600 && !voice->IsEnded(); ++i) {
        ASSERT_TRUE(snd::WaitForStreamReads(10000)) << "stream reads still in flight";
        audio::Step(441);
    }
    EXPECT_TRUE(voice->IsEnded());
    // The voice has ended, but its last frames may still be on their way to the output; half a
    // second more carries them into the capture.
    audio::Step(44100 / 2);
    // The renderer goes first because it pulls from the master resampler, which pulls from the
    // mixer. The capture is read after that.
    RDSound3D_Destroy(&renderer);
    audio::UseSteppedClock(false);
    SND_fn_vDestroyToolVoice(&voice);
    delete master;
    delete mixer;

    std::string bytes = game.dir().Read("music.wav");
    // The samples start after a 44-byte WAV header. A shorter file gives an empty vector, which
    // the size assertion below turns into a failure.
    std::vector<int16_t> s(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!s.empty()) std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    size_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    first /= 2;  // frames
    ASSERT_GE(s.size() / 2, first + 2 * phrase.size());
    // Output frame 2k is input sample k (half steps); find where sample 1 lies.
    size_t best = first, best_err = SIZE_MAX;
    // The first nonzero value need not belong to sample 0, so the offsets up to four frames either
    // side are tried and the one with the smallest summed error over 2000 samples wins. The phrase
    // must hold at least 2000 samples.
    for (size_t at = first >= 4 ? first - 4 : 0; at <= first + 4; ++at) {
        size_t err = 0;
        for (size_t k = 0; k < 2000; ++k) err += std::abs(s[2 * (at + 2 * k)] - phrase[k]);
        if (err < best_err) best_err = err, best = at;
    }
    int worst = 0, zero_run = 0, longest_zero_run = 0, crossings = 0;
    double sum = 0;
    for (size_t k = 0; k < phrase.size(); ++k) {
        int v = s[2 * (best + 2 * k)];
        worst = std::max(worst, std::abs(v - phrase[k]));
        sum += double(v - phrase[k]) * (v - phrase[k]);
        zero_run = v == 0 ? zero_run + 1 : 0;
        longest_zero_run = std::max(longest_zero_run, zero_run);
        // Sample k - 1 lies two frames before sample k. Zero counts as positive, so 5, 0, -3 makes
        // one crossing.
        if (k) crossings += (s[2 * (best + 2 * k - 2)] < 0) != (v < 0);
    }
    int expected_crossings = 0;
    for (size_t k = 1; k < phrase.size(); ++k) expected_crossings += (phrase[k - 1] < 0) != (phrase[k] < 0);
    std::printf("harbour music: largest error %d, rms %.1f, longest silence %d samples, zero crossings %d of %d\n",
                worst, std::sqrt(sum / phrase.size()), longest_zero_run, crossings, expected_crossings);
    EXPECT_LT(worst, 1500);
    EXPECT_LT(std::sqrt(sum / phrase.size()), 150);
    // A gap in the stream would show as a run of zeros longer than the phrase itself makes.
    EXPECT_LE(longest_zero_run, 2);
    EXPECT_NEAR(crossings, expected_crossings, 10);
    EXPECT_TRUE(log.entries.empty()) << log.entries.front().second;

    ASSERT_TRUE(SND_fn_bUnloadProject());
    snd::ResetLocksForTests();
    snd::ResetStreamsForTests();
    soundtest::SoundFolder::Reset();
    plat::SetCurrentFolder(previous);
}

}  // namespace
