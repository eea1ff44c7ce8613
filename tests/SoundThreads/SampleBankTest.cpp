#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/SoundSource.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Sample/SampleFolder.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBankWriter.h"

namespace audio = plat::audio;

namespace {

SND_tdst_SoundParams Flat() {
    SND_tdst_SoundParams p{};
    p.rPitch = SND_C_ONE;
    p.ulPan = 64;
    p.ulFlags = SND_C_PARAM_2D;
    return p;
}

// The sound engine started in the sample game's folder, its project loaded
// and the harbour's bank set loaded through the bank manager.
class SampleBank : public ::testing::Test {
protected:
    void SetUp() override {
        sampletest::SampleFolder& game = sampletest::SampleFolder::Shared();
        ASSERT_TRUE(game.Built()) << game.output();
        previous_ = plat::CurrentFolder();
        ASSERT_TRUE(plat::SetCurrentFolder(game.path()));
        wav_ = game.dir() / "bank.wav";
        soundtest::SoundFolder::Reset();
        snd::ResetResourcesForTests();
        snd::ResetManagerForTests();
        SND_fn_vInitThreadSnd();
        SND_fn_vSetSoftDirectory("Sound/");
        SND_fn_vSetMasterDirectory("sound/");
        SND_fn_vSetCurrentLangDirectory("english");
        ASSERT_TRUE(SND_fn_bReadOptionsIni());
        ASSERT_TRUE(SND_fn_bInitSndToc());
        QuitCriticalSectionTool();
        SND_fn_vQuitCriticalSectionThreadSnd();
    }
    void Begin(bool stepped) {
        audio::UseSteppedClock(stepped);
        setenv("QAR_AUDIO_CAPTURE", wav_.c_str(), 1);
        ASSERT_EQ(SND_fn_lInitSoundManager(nullptr), 1);
        unsetenv("QAR_AUDIO_CAPTURE");
        for (int i = 0; i < 2000 && audio::PendingTimerEvents() == 0; ++i) plat::SleepMs(1);
        ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
        ASSERT_TRUE(SND_fn_bLoadBankSetSync("0x02000010"));
        bank_ = SND_fn_pFindOrCreateBank("harbour", false);
        ASSERT_NE(bank_, nullptr);
        started_ = true;
    }
    void End() {
        if (!started_) return;
        started_ = false;
        SND_fn_bUnloadProject();
        SND_fn_vDesInitSoundManager();
        audio::UseSteppedClock(false);
    }
    void TearDown() override {
        End();
        snd::ResetLocksForTests();
        soundtest::SoundFolder::Reset();
        plat::SetCurrentFolder(previous_);
    }
    SND_tdst_BinRes* Res(uint32_t i) { return &bank_->pResources[i]; }
    // Each tick finds the stream data the ticks before it asked for.
    static void Run(uint32_t ms) {
        for (uint32_t i = 0; i < ms / 10; ++i) {
            SND_fn_vSynchroTool();
            ASSERT_TRUE(snd::WaitForStreamReads(10000)) << "stream reads still in flight";
            audio::Step(441);
        }
    }
    std::vector<int16_t> Capture() {
        std::string bytes = sampletest::SampleFolder::Shared().dir().Read("bank.wav");
        std::vector<int16_t> s(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
        std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
        return s;
    }
    static double Rms(const std::vector<int16_t>& s, size_t from_frame, size_t frames, int channel) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = from_frame; i < from_frame + frames && 2 * i + 1 < s.size(); ++i, ++n)
            sum += double(s[2 * i + channel]) * s[2 * i + channel];
        return n ? std::sqrt(sum / n) : 0;
    }
    std::string previous_, wav_;
    SND_tdst_Bank* bank_ = nullptr;
    bool started_ = false;
    soundtest::ErrorLog log_;
};

// Every resource of the harbour's bank plays; the capture holds the creak on
// the left of the microphone, then the ambience, then the music.
TEST_F(SampleBank, TheHarbourBankPlaysIntoTheCapture) {
    Begin(true);
    for (uint32_t i = 0; i < bank_->ulResourceCount; ++i) EXPECT_NE(Res(i)->ulLoaded, 0u) << i;
    SND_tdst_MicroVectors mic{};
    mic.stFront = {SND_C_ONE, 0, 0};
    mic.stSide = {0, SND_C_ONE, 0};
    SND_tdst_Microphone* microphone = SND_fn_hCreateMicroTool(&mic);
    ASSERT_NE(microphone, nullptr);
    SND_tdst_SoundParams creak{};
    creak.rPitch = SND_C_ONE;
    creak.ulPan = 64;
    // Opposite the microphone's side vector, which points to its right.
    creak.stPosition = {0, -2 * SND_C_ONE, 0};
    creak.ulMicroCount = 1;
    creak.ast_Micro[0] = {plat::ToEngineAddress(microphone), 1};
    SND_tdhVoice v = SND_fn_hPlayResourceByType(Res(qartools::kHarbourCreak), 0, &creak, 0, nullptr);
    ASSERT_NE(v, SND_C_NO_VOICE);
    Run(500);
    SND_fn_vStopVoice(v);
    SND_tdst_SoundParams flat = Flat();
    v = SND_fn_hPlayResourceByType(Res(qartools::kHarbourAmbience), 0, &flat, 0, nullptr);
    ASSERT_NE(v, SND_C_NO_VOICE);
    Run(500);
    SND_fn_vStopVoice(v);
    v = SND_fn_hPlayResourceByType(Res(qartools::kHarbourMusic), 0, &flat, 0, nullptr);
    ASSERT_NE(v, SND_C_NO_VOICE);
    // The music is streamed: it counts as a stream until its whole part has
    // been asked of the pack; the clock runs on 10 ms at a time till then.
    uint32_t waited = 0;
    for (; snd::StreamCount() != 0 && waited < 500; ++waited) Run(10);
    ASSERT_EQ(snd::StreamCount(), 0u);
    Run(1000);
    SND_fn_vStopVoice(v);
    for (uint32_t i : {uint32_t{qartools::kHarbourBell}, uint32_t{qartools::kHarbourGulls},
                       uint32_t{qartools::kHarbourTheme}}) {
        v = SND_fn_hPlayResourceByType(Res(i), 1, &flat, 0, nullptr);
        EXPECT_NE(v, SND_C_NO_VOICE) << i;
        Run(100);
        SND_fn_vStopVoice(v);
    }
    End();
    std::vector<int16_t> s = Capture();
    ASSERT_GT(s.size(), 2u * 44100 * 2);
    size_t first = 0;
    while (first < s.size() / 2 && s[2 * first] == 0 && s[2 * first + 1] == 0) ++first;
    double left = Rms(s, first + 2205, 11025, 0), right = Rms(s, first + 2205, 11025, 1);
    EXPECT_GT(left, 300.0);
    EXPECT_GT(left, 1.5 * right);
    EXPECT_GT(Rms(s, first + 22050 + 4410, 11025, 0), 1000.0);  // the ambience
    // The music is looked for anywhere after its wait, before the bell.
    double music = 0;
    size_t music_end = first + 88200 + 441 * waited;
    for (size_t at = first + 44100; at + 11025 <= music_end; at += 2205) music = std::max(music, Rms(s, at, 11025, 0));
    EXPECT_GT(music, 300.0);
}

// The bat swarm's flutter and squeak play one after the other, each heard at
// its own pitch and not at the other's; the flutter, looped, is still heard
// after three times its own length.
TEST_F(SampleBank, TheBatSwarmsFlutterLoopsAndItsSqueakPlaysAtAPitchOfItsOwn) {
    Begin(true);
    struct Squeak {
        uint32_t resource;
        double hz;
    };
    const Squeak squeaks[] = {{qartools::kBatSwarmRise, qartools::kBatSwarmRiseHz},
                              {qartools::kBatTaken, qartools::kBatTakenHz}};
    SND_tdst_SoundParams flat = Flat();
    for (const Squeak& q : squeaks) {
        ASSERT_LT(q.resource, bank_->ulResourceCount);
        SND_tdhVoice v = SND_fn_hPlayResourceByType(Res(q.resource), 1, &flat, 0, nullptr);
        ASSERT_NE(v, SND_C_NO_VOICE) << q.resource;
        Run(1200);
        SND_fn_vStopVoice(v);
    }
    End();
    std::vector<int16_t> s = Capture();
    size_t first = 0;
    while (first < s.size() / 2 && s[2 * first] == 0 && s[2 * first + 1] == 0) ++first;
    const size_t slot = 52920;  // 1.2 s
    ASSERT_GE(s.size() / 2, first + slot + 4410);
    for (size_t k = 0; k < std::size(squeaks); ++k) {
        // The first tenth of a second of its slot (the squeak lasts an
        // eighth).
        const size_t from = first + k * slot, to = from + 4410;
        const double own = sampletest::Tone(s, from, to, 0, squeaks[k].hz);
        EXPECT_GT(own, 1000.0) << k;
        const double other = sampletest::Tone(s, from, to, 0, squeaks[1 - k].hz);
        EXPECT_LT(other, own / 10) << k;
    }
    // The flutter a second into its slot; the squeak's slot silent by then.
    EXPECT_GT(sampletest::Tone(s, first + 44100, first + 48510, 0, qartools::kBatSwarmRiseHz), 1000.0);
    EXPECT_LT(sampletest::Tone(s, first + slot + 22050, first + slot + 26460, 0, qartools::kBatTakenHz), 100.0);
}

TEST_F(SampleBank, AThemePlaysOnTheRenderersThread) {
    Begin(false);
    SND_tdst_SoundParams flat = Flat();
    for (int round = 0; round < 3; ++round) {
        SND_fn_vEnterCriticalSectionThreadSnd_();
        SND_tdhVoice v = SND_fn_hPlayResourceByType(Res(qartools::kHarbourTheme), 7, &flat, 0, nullptr);
        SND_fn_vQuitCriticalSectionThreadSnd();
        ASSERT_NE(v, SND_C_NO_VOICE);
        for (int i = 0; i < 30; ++i) {
            SND_fn_vEnterCriticalSectionThreadSnd_();
            SND_fn_vSynchroTool();
            EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(v), 1);
            SND_fn_vQuitCriticalSectionThreadSnd();
            plat::SleepMs(10);
        }
        SND_fn_vEnterCriticalSectionThreadSnd_();
        SND_fn_vStopVoice(v);
        SND_fn_vQuitCriticalSectionThreadSnd();
    }
}

}  // namespace
