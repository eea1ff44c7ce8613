/*
 * Plays events from the sample game's sound bank through the 3D sound layer and measures the
 * captured WAV output. The audio clock is stepped by hand, so the test decides how much sound is
 * produced: half a second of creak, then half a second of ambience. A position callback puts the
 * creak beside the microphone, and the samples read back after shutdown must be louder on that
 * side. The current folder, the clock and the sound managers are shared by the process, so they
 * are set before the engine starts and given back after it stops.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sndobjtp.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Sample/SampleFolder.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBankWriter.h"

namespace audio = plat::audio;

namespace {

// The lever's place in the harbour: four metres to the listener's left.
constexpr float kLever[3] = {-4.0f, 0.0f, 0.0f};
constexpr int32_t kLeverObject = 0x20000;

// Root mean square level of one channel of interleaved stereo, 0 for left and 1 for right. A
// window that runs past the end is cut there, and one without frames gives 0 instead of dividing
// by zero.
double Rms(const std::vector<int16_t>& s, size_t from_frame, size_t frames, int channel) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from_frame; i < from_frame + frames && 2 * i + 1 < s.size(); ++i, ++n)
        sum += double(s[2 * i + channel]) * s[2 * i + channel];
    return n ? std::sqrt(sum / n) : 0;
}

// The harbour's events sent through the sound engine's 3D layer, started in
// the sample game's folder, with the listener at the origin looking along +y
// (its side along +x) and the creak sent on an object at the lever.
TEST(SampleEvents, TheHarbourEventsPlayWithTheCreakOnTheLeft) {
    sampletest::SampleFolder& game = sampletest::SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    std::string previous = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(game.path()));
    std::string wav = game.dir() / "events.wav";
    soundtest::SoundFolder::Reset();
    snd::ResetResourcesForTests();
    snd::ResetManagerForTests();
    audio::UseSteppedClock(true);
    // The capture path is present only while the engine starts. It is removed before the result is
    // asserted, so a failed start does not leave it set for later tests.
    setenv("QAR_AUDIO_CAPTURE", wav.c_str(), 1);
    SND_tdst_StartRecord start{nullptr, nullptr, "Sound/"};
    bool started = SND_fn_bInitSound3D(&start);
    unsetenv("QAR_AUDIO_CAPTURE");
    ASSERT_TRUE(started);
    for (int i = 0; i < 2000 && audio::PendingTimerEvents() == 0; ++i) plat::SleepMs(1);
    SND_fn_vSetMasterDirectory("sound/");
    SND_fn_vSetCurrentLangDirectory("english");
    ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("0x02000010"));
    SND_tdpfnMicroCallback mic[4] = {
        [](intptr_t, float* o) { o[0] = o[1] = o[2] = 0; },
        [](intptr_t, float* o) { o[0] = o[1] = o[2] = 0; },
        [](intptr_t, float* o) { o[0] = 0, o[1] = 1, o[2] = 0; },
        [](intptr_t, float* o) { o[0] = 1, o[1] = 0, o[2] = 0; },
    };
    SND_fn_vSetMicrophoneCallbacks(mic);
    ASSERT_NE(SND_fn_lCreateMicrophone(), -1);
    SND_tdst_ObjectTypeCallbacks c{};
    c.pfn_vPosition = [](int32_t o, float* out) {
        for (int k = 0; k < 3; ++k) out[k] = o == kLeverObject ? kLever[k] : 0.0f;
    };
    int32_t type = SND_fn_lRegisterObjectType(&c, SND_fn_pCreateVolumeLine());
    auto event = [](uint32_t editor_id) {
        return static_cast<SND_tdst_BinEvent*>(
            plat::FromEngineAddress(SND_fn_hGetSoundEventHandleFromEditorId(editor_id)));
    };
    // Advances the sound by ms in slices of 10 ms, 441 frames at 44100 Hz, with an engine update
    // before each slice; run(500) makes 50 slices, or 22050 frames.
    auto run = [](uint32_t ms) {
        for (uint32_t i = 0; i < ms / 10; ++i) {
            SynchroSound();
            audio::Step(441);
        }
    };
    SND_tdhInstance creak = SND_fn_hSendEvent(kLeverObject, type, event(qartools::kHarbourEventCreak), 0.0f);
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(creak));
    run(500);
    // Stopped here so that the second half second can be measured without the creak.
    SND_fn_vStopSoundInstanceNow(creak);
    SND_tdhInstance ambience = SND_fn_hSendEvent(-1, type, event(qartools::kHarbourEventAmbience), 0.0f);
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(ambience));
    run(500);
    // Every event of the bank plays; the looping ones stay.
    for (uint32_t id : {uint32_t{qartools::kHarbourEventBell}, uint32_t{qartools::kHarbourEventGulls}})
        EXPECT_GT(SND_fn_hSendEvent(-1, type, event(id), 0.0f), 0) << id;
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(ambience));
    SND_fn_vDesInitSound3D();
    audio::UseSteppedClock(false);
    snd::ResetLocksForTests();
    soundtest::SoundFolder::Reset();
    plat::SetCurrentFolder(previous);

    std::string bytes = game.dir().Read("events.wav");
    std::vector<int16_t> s(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    ASSERT_GE(s.size(), 2u * 44100);  // a second of stereo frames
    size_t first = 0;
    while (first < s.size() / 2 && s[2 * first] == 0 && s[2 * first + 1] == 0) ++first;
    // The window opens 2205 frames (50 ms) after the first sound and spans 11025 (250 ms), so it
    // ends at frame 13230, inside the creak's 22050.
    double left = Rms(s, first + 2205, 11025, 0), right = Rms(s, first + 2205, 11025, 1);
    EXPECT_GT(left, 300.0);
    EXPECT_GT(left, 1.5 * right);
    EXPECT_GT(Rms(s, first + 22050 + 4410, 11025, 0), 1000.0);  // the ambience
}

}  // namespace
