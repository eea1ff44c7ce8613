/*
 * Loads the sample game's sound project, checks what its tables and options give, then plays a
 * generated tone through the 3D renderer into a WAV capture. The renderer pulls frames from the
 * connected tone while the test steps the clock by one second. Peak and zero crossings of the
 * captured samples then show that level and pitch came through unchanged. The renderer must be
 * created with the stepped clock on and the capture path set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Extern/Ruxa/engine/common/src/ToolArch/Renderers/RDSound3D/RDSound3D.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Sample/SampleFolder.h"
#include "Sound/SoundTestSupport.h"

namespace audio = plat::audio;

namespace {

// A 440 Hz sine at a quarter of full scale.
class SampleTone final : public AudioStage {
public:
    explicit SampleTone(const SoundFormat& f) { SetFormat(&f); }
    int32_t Connect(AudioStage*) override { return -1; }
    int32_t Reconnect(AudioStage*, int32_t) override { return 0; }
    int32_t Disconnect(int32_t) override { return 0; }
    bool IsInputFormatSupported(const SoundFormat*) override { return false; }
    // Fills the whole request and never reports an end. The count is in frames, so the buffer must
    // hold two 16-bit samples, four bytes, for each.
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) override {
        auto* out = static_cast<int16_t*>(request->pBuffer);
        for (uint32_t i = 0; i < request->ulCount; ++i, ++frame_) {
            auto v = static_cast<int16_t>(8192.0 * std::sin(2 * 3.14159265358979 * 440.0 * frame_ / 44100.0));
            *out++ = v;
            *out++ = v;
        }
        *delivered = request->ulCount;
        return C_OK;
    }

private:
    // Carried from one request to the next so that the sine stays continuous; restarting it would
    // add jumps and false zero crossings at buffer borders.
    uint64_t frame_ = 0;
};

TEST(SampleSound, ProjectLoadsAndTheRendererPlaysIntoTheCapture) {
    sampletest::SampleFolder& game = sampletest::SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    std::string previous = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(game.path()));
    soundtest::SoundFolder::Reset();
    soundtest::ErrorLog log;
    // The directories as the engine's sound start sets them.
    SND_fn_vInitThreadSnd();
    SND_fn_vSetSoftDirectory("Sound/");
    SND_fn_vSetMasterDirectory("sound/");
    SND_fn_vSetCurrentLangDirectory("english");
    ASSERT_TRUE(SND_fn_bReadOptionsIni());
    ASSERT_TRUE(SND_fn_bInitSndToc());
    QuitCriticalSectionTool();
    ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
    SND_fn_vQuitCriticalSectionThreadSnd();
    EXPECT_EQ(snd::LoadMode(), 0);
    EXPECT_EQ(SND_fn_lFindInSndToc("HARBOUR.SB0"), 2);
    EXPECT_EQ(SND_fn_ulGetStreamCap(), 4u);
    EXPECT_EQ(SND_fn_ulGetDefaultPairFirst(3), 0x8000u);
    char value[64];
    ASSERT_TRUE(SND_fn_bGetOptions("Renderer options", "Output frequency", value, sizeof value));
    EXPECT_STREQ(value, "44100");
    char path[256];
    // The result takes the lower-case master directory, not the capitalised soft directory or the
    // language one.
    SND_fn_vResolveFileName("harbour.sb0", path, sizeof path);
    EXPECT_STREQ(path, "sound/harbour.sb0");

    std::string wav = game.dir() / "sample.wav";
    setenv("QAR_AUDIO_CAPTURE", wav.c_str(), 1);
    audio::UseSteppedClock(true);
    const SoundFormat format{1, 16, 2, 44100};
    RDSound3D* renderer = nullptr;
    ASSERT_EQ(RDSound3D_Create(&renderer, &format, nullptr), 0);
    unsetenv("QAR_AUDIO_CAPTURE");
    EXPECT_EQ(renderer->GetNbAudibleVoices(), 20);
    // Lives on the stack, yet outlives its use: the renderer is destroyed before this scope ends.
    SampleTone tone(format);
    ASSERT_EQ(renderer->Connect(&tone), 0);
    for (int i = 0; i < 2000 && audio::PendingTimerEvents() == 0; ++i) plat::SleepMs(1);
    audio::Step(44100);
    RDSound3D_Destroy(&renderer);
    audio::UseSteppedClock(false);

    std::string bytes = game.dir().Read("sample.wav");
    ASSERT_GT(bytes.size(), 44u + 44100 / 2 * 4);
    std::vector<int16_t> s((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    // Skips leading silence. The tone's own frame 0 is also zero, so its first sample that can be
    // found is frame 1, with the value 513.
    size_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    int peak = 0, crossings = 0;
    size_t frames = (s.size() - first) / 2;
    ASSERT_GE(frames, 44100u / 2);
    for (size_t i = 1; i < 44100 / 2; ++i) {
        int v = s[first + 2 * i], prev = s[first + 2 * i - 2];
        peak = std::max(peak, std::abs(v));
        // Zero counts as positive, so a sample of exactly 0 between two signs adds one crossing,
        // not two.
        crossings += (prev < 0) != (v < 0);
    }
    EXPECT_NEAR(peak, 8192, 8);
    EXPECT_NEAR(crossings, 440, 2);  // two a period over half a second

    ASSERT_TRUE(SND_fn_bUnloadProject());
    snd::ResetLocksForTests();
    soundtest::SoundFolder::Reset();
    plat::SetCurrentFolder(previous);
}

}  // namespace
