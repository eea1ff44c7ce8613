/*
 * Checks the sound renderer from creation to destruction, along with the DirectSound result check
 * and the blending of reverb settings. Most renderer tests run on a stepped clock, so device time
 * moves when the test steps it and buffer offsets can be compared exactly; one test uses the real
 * timer thread to exercise locking. A sine stage stands in for the mixer: the renderer pulls
 * samples from it into a ring buffer, and they can be read back from a capture file. The fixture's
 * setup has to come before creation, because it releases the sound locks and supplies the options
 * and log path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Renderers/RDSound3D/RDSound3D.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Sound/SoundTestSupport.h"

namespace audio = plat::audio;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A stage that plays a sine of `hz` at half scale, 16-bit, at the format's
// rate and channels.
class ToneStage final : public AudioStage {
public:
    ToneStage(double hz, const SoundFormat& f) : hz_(hz) { SetFormat(&f); }
    int32_t Connect(AudioStage*) override { return -1; }
    int32_t Reconnect(AudioStage*, int32_t) override { return 0; }
    int32_t Disconnect(int32_t) override { return 0; }
    bool IsInputFormatSupported(const SoundFormat*) override { return false; }
    // Fills ulCount frames, so the buffer must hold ulCount times the channel count of 16-bit
    // samples. The phase comes from frame_, which runs on between calls; restarting it for each
    // request would put a jump at every block boundary and fail the capture test.
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) override {
        auto* out = static_cast<int16_t*>(request->pBuffer);
        for (uint32_t i = 0; i < request->ulCount; ++i, ++frame_) {
            auto v = static_cast<int16_t>(16384.0 * std::sin(2 * kPi * hz_ * frame_ / m_stFormat.ulRate));
            for (uint32_t c = 0; c < m_stFormat.uwChannels; ++c) *out++ = v;
        }
        *delivered = request->ulCount;
        return C_OK;
    }

private:
    double hz_;
    uint64_t frame_ = 0;
};

const SoundFormat kStereo44{1, 16, 2, 44100};

class Renderer : public ::testing::Test {
protected:
    // Initialisation leaves the calling thread holding both locks, so both are released here;
    // otherwise the renderer's ticks on another thread would wait for ever. The options file is
    // written empty so that a test can tell which defaults the renderer adds.
    void SetUp() override {
        SND_fn_vInitThreadSnd();
        SND_fn_vQuitCriticalSectionThreadSnd();
        QuitCriticalSectionTool();
        folder_.dir().Write("Sound/RUXA.INI", "");
        SND_fn_vSetSoftDirectory("Sound/");
        SND_fn_bReadOptionsIni();
        log_path_ = folder_.dir() / "debug.log";
        setenv("QAR_DEBUG_LOG", log_path_.c_str(), 1);
    }
    // The renderer goes first, while the locks and the chosen clock still exist. Tests that
    // destroyed it themselves left the pointer null, so nothing is destroyed twice.
    void TearDown() override {
        if (renderer_) RDSound3D_Destroy(&renderer_);
        unsetenv("QAR_DEBUG_LOG");
        unsetenv("QAR_AUDIO_CAPTURE");
        audio::UseSteppedClock(false);
        snd::ResetLocksForTests();
    }
    // Creates the renderer on the stepped clock and waits for its first event.
    void Create(const SoundFormat& f = kStereo44) {
        // The clock is chosen before creation so that the renderer's first timer event is already
        // under the test's control. The wait polls for about two seconds at least before the
        // assertion fails.
        audio::UseSteppedClock(true);
        ASSERT_EQ(RDSound3D_Create(&renderer_, &f, nullptr), 0);
        for (int i = 0; i < 2000 && audio::PendingTimerEvents() == 0; ++i) plat::SleepMs(1);
        ASSERT_EQ(audio::PendingTimerEvents(), 1u);
    }
    // Counts log lines that start with the lag message: rfind from position 0 can match only at
    // the start, and each match adds 1. The file is opened anew on each call to pick up later
    // lines, and a log that does not exist yet counts as 0.
    size_t LagLines() {
        std::ifstream in(log_path_);
        std::string line;
        size_t n = 0;
        while (std::getline(in, line)) n += line.rfind("Lag in RDSound3D tool buffer Driver:", 0) == 0;
        return n;
    }

    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
    std::string log_path_;
    RDSound3D* renderer_ = nullptr;
};

TEST_F(Renderer, ToolBufferHoldsFourHundredMilliseconds) {
    struct Case {
        SoundFormat format;
        uint32_t bytes;
    };
    // 400 ms rounded down to whole blocks of 1024 bytes. Stereo: 44100 x 4 x 0.4 = 70560, which is
    // 68 blocks or 69632 bytes. Mono: 22050 x 2 x 0.4 = 17640, which is 17 blocks or 17408 bytes.
    for (const Case& c : {Case{kStereo44, 69632}, Case{{1, 16, 1, 22050}, 17408}}) {
        Create(c.format);
        EXPECT_EQ(renderer_->ToolBufferSize(), c.bytes);
        EXPECT_EQ(renderer_->GetToolBufferTime(), SndRealFrom(0.4));
        RDSound3D_Destroy(&renderer_);
        EXPECT_EQ(renderer_, nullptr);
        EXPECT_EQ(RDSound3D_gpoInstance, nullptr);
    }
    // Options written back when missing.
    char value[64];
    // The options file began empty, so a value found here was put there by the renderer.
    ASSERT_TRUE(SND_fn_bGetOptions("Renderer DS3D Options", "DS3D_CACHE_SIZE", value, sizeof value));
    EXPECT_STREQ(value, "2097152");
}

TEST_F(Renderer, InputsConnectOnlyInTheOutputFormat) {
    Create();
    // The first stage differs from the output only in its rate, which is enough to have it
    // refused.
    ToneStage other(1000, {1, 16, 2, 22050}), tone(1000, kStereo44), second(500, kStereo44);
    EXPECT_EQ(renderer_->Connect(&other), -1);
    EXPECT_EQ(renderer_->Connect(&tone), 0);
    EXPECT_EQ(renderer_->Connect(&second), -1);  // one input at most
    EXPECT_EQ(renderer_->Reconnect(&other, 0), 0);  // refused: the tone is connected again
    EXPECT_EQ(renderer_->Disconnect(1), 0);
    // Returning 1 here also proves that the tone survived the refused reconnection; the next call
    // finds the input empty.
    EXPECT_EQ(renderer_->Disconnect(0), 1);
    EXPECT_EQ(renderer_->Disconnect(0), 0);
    EXPECT_TRUE(renderer_->SetOutputMode(3));
    EXPECT_FALSE(renderer_->SetOutputMode(2));
    EXPECT_EQ(renderer_->GetOutputMode(), 3);
}

TEST_F(Renderer, TicksKeepALeadAndOverrunsResynchronise) {
    Create();
    ToneStage tone(1000, kStereo44);
    ASSERT_EQ(renderer_->Connect(&tone), 0);
    // A tick that finds the write cursor where it was writes nothing.
    uint32_t before = renderer_->NextWriteOffset();
    // The clock has not been stepped since creation, so the device's cursor cannot have moved.
    renderer_->RefillToolBuffer();
    EXPECT_EQ(renderer_->NextWriteOffset(), before);
    audio::Step(44100);  // one second of ticks
    // The lead must be at least 75 ms: 44100 x 4 x 0.075 = 13230 bytes.
    EXPECT_GE(renderer_->WantedLead(), static_cast<uint32_t>(44100 * 4 * 0.075));
    EXPECT_EQ(LagLines(), 0u);
    // Move the device's write cursor past the renderer's write offset.
    uint32_t O = renderer_->NextWriteOffset();
    // The jump below must not run off the end of the buffer. When the offset is too near the end,
    // a fifth of a second more (8820 frames, 35280 bytes, about half the buffer) carries it round
    // to the front part.
    if (O + 8192 >= renderer_->ToolBufferSize()) {
        audio::Step(44100 / 5);
        O = renderer_->NextWriteOffset();
    }
    // With an offset of 20480, for example, the cursor jumps to 25480 and writing restarts at 24 x
    // 1024 = 24576.
    uint32_t jumped = O + 5000;
    ASSERT_EQ(renderer_->ToolBuffer()->SetCurrentPosition(jumped), audio::kOk);
    renderer_->RefillToolBuffer();
    EXPECT_EQ(LagLines(), 1u);
    // Writing restarted at the cursor rounded down to 1024: the first
    // irregular advance sets the jitter whole, so the lead grows to the
    // whole buffer and the renderer wrote it all round to that point.
    uint32_t restart = jumped / 1024 * 1024;
    EXPECT_EQ(renderer_->WantedLead(), renderer_->ToolBufferSize());
    EXPECT_EQ(renderer_->NextWriteOffset(), restart);
    renderer_->RefillToolBuffer();  // same cursor: nothing, no second line
    EXPECT_EQ(LagLines(), 1u);
}

TEST_F(Renderer, ToneReachesTheCaptureWithoutADiscontinuity) {
    std::string wav = folder_.dir() / "tone.wav";
    // Set before creation, since the capture is set up with the device.
    setenv("QAR_AUDIO_CAPTURE", wav.c_str(), 1);
    Create();
    ToneStage tone(1000, kStereo44);
    ASSERT_EQ(renderer_->Connect(&tone), 0);
    audio::Step(44100 * 2 + 44100 * 6 / 10);  // the buffer's silence first, then two seconds of tone
    // Destroying the renderer ends the capture before the file is read.
    RDSound3D_Destroy(&renderer_);
    std::string bytes = folder_.dir().Read("tone.wav");
    ASSERT_GT(bytes.size(), 44u);
    // Skips the 44-byte WAV header; what follows is 16-bit samples, left and right in turn.
    std::vector<int16_t> s((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    // The sine's first frame is itself zero, so this stops at the left sample of its second frame.
    // Both channels carry the same value, which keeps the index on a left sample.
    size_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    ASSERT_LT(first, s.size());
    size_t frames = (s.size() - first) / 2;
    ASSERT_GE(frames, 44100u * 2);
    int peak = 0, crossings = 0, max_step = 0;
    for (size_t i = 0; i < 44100 * 2; ++i) {
        int l = s[first + 2 * i], r = s[first + 2 * i + 1];
        EXPECT_EQ(l, r) << i;
        peak = std::max(peak, std::abs(l));
        if (i > 0) {
            int prev = s[first + 2 * (i - 1)];
            max_step = std::max(max_step, std::abs(l - prev));
            // Zero counts as positive, so a sample exactly on the axis does not add a crossing of
            // its own.
            crossings += (prev < 0) != (l < 0);
        }
    }
    // 1 kHz: two zero crossings a millisecond; half scale; the steepest step
    // of the sine is 16384 x 2 pi x 1000 / 44100 = 2334.
    std::printf("tone capture: peak %d, zero crossings in 2 s %d, largest step %d\n", peak, crossings, max_step);
    // The tolerances allow for truncation to whole numbers and for where the two-second window
    // starts. A dropped or repeated block would normally show as a step above 2340.
    EXPECT_NEAR(peak, 16384, 16);
    EXPECT_NEAR(crossings, 4000, 4);
    EXPECT_LE(max_step, 2340);
}

TEST_F(Renderer, ListenerDopplerAndRollOff) {
    Create();
    // Factors are held within 0 to 10: -1 becomes 0 and 12 becomes 10.
    renderer_->SetDopplerFactor(-SND_C_ONE);
    EXPECT_EQ(renderer_->LastDopplerFactor(), 0.0f);
    renderer_->SetDopplerFactor(12 * SND_C_ONE);
    EXPECT_EQ(renderer_->LastDopplerFactor(), 10.0f);
    SND_tdst_ListenerRecord rec{{SND_C_ONE, 0, 2 * SND_C_ONE}, {}, {0, 0, SND_C_ONE}, {SND_C_ONE, 0, 0}};
    renderer_->SetListener(&rec);  // inactive: nothing
    // A size of 0 shows that no listener has been passed on yet.
    EXPECT_EQ(renderer_->LastListener().dwSize, 0u);
    renderer_->ActivateListener(&rec);
    EXPECT_EQ(renderer_->ActiveListener(), 1);
    const audio::Listener3D& l = renderer_->LastListener();
    EXPECT_EQ(l.vPosition.x, 1.0f);
    EXPECT_EQ(l.vPosition.z, -2.0f);  // z negated
    EXPECT_EQ(l.vOrientFront.z, -1.0f);
    EXPECT_EQ(l.vOrientTop.y, -1.0f);  // side x front = (1,0,0) x (0,0,1) = (0,-1,0); top x front is then +x
    renderer_->DeactivateListener();
    EXPECT_EQ(renderer_->ActiveListener(), -1);
    // While rTransitLinear is negative, the maximum distance is the huge default and the 20 is
    // ignored; once it is set to 10, the 20 takes effect.
    SND_tdst_RollOff r{SND_C_ONE / 2, -1, -1, 20 * SND_C_ONE};
    renderer_->SetDefaultRollOff(&r);
    EXPECT_EQ(renderer_->DefaultMinDistance(), 0.5f);
    EXPECT_EQ(renderer_->DefaultMaxDistance(), 1.0e9f);
    r.rTransitLinear = 10 * SND_C_ONE;
    renderer_->SetDefaultRollOff(&r);
    EXPECT_EQ(renderer_->DefaultMaxDistance(), 20.0f);
    uint32_t frames = renderer_->FrameCounter();
    renderer_->Synchronize();
    EXPECT_EQ(renderer_->FrameCounter(), frames + 1);
}

TEST_F(Renderer, EaxIsAbsent) {
    Create();
    EXPECT_EQ(renderer_->DummyListenerBuffer(), nullptr);  // a plain device carries no reverb
    EXPECT_FALSE(renderer_->IsEaxCompatible());
    EXPECT_FALSE(renderer_->EnableEax(true));
    EXPECT_TRUE(log_.Has(0, "Cannot enable EAX, EAX is not supported on this sound card"));
    EXPECT_TRUE(renderer_->EnableEax(false));
    renderer_->SetReverb(5);
    EXPECT_TRUE(log_.Has(8, "Invalid reverb effect Id."));
    // Cleared so that the last check sees only what SetReverb(0) reports.
    log_.entries.clear();
    renderer_->SetReverb(0);
    EXPECT_TRUE(log_.entries.empty());
}

// A device from the reverb library gets the listener's 1024-byte dummy 3D
// buffer and asks its property sets; ours support nothing, so EAX stays off.
TEST_F(Renderer, ADeviceFromTheReverbLibraryAsksItsDummyListener) {
    // The switch matters only while the device is created, and is put back at once so that later
    // tests get a plain device.
    audio::SetEaxLibraryForTests(true);
    Create();
    audio::SetEaxLibraryForTests(false);
    audio::SoundBuffer* dummy = renderer_->DummyListenerBuffer();
    ASSERT_NE(dummy, nullptr);
    EXPECT_NE(renderer_->EaxListenerSet(), nullptr);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // Locking 1024 bytes works and 1026 fails, which pins the buffer's size from both sides. A
    // lock may come back in two pieces, hence the sum.
    ASSERT_EQ(dummy->Lock(0, 1024, &p1, &n1, &p2, &n2, 0), audio::kOk);
    EXPECT_EQ(n1 + n2, 1024u);
    dummy->Unlock(p1, n1, p2, n2);
    EXPECT_NE(dummy->Lock(0, 1026, &p1, &n1, &p2, &n2, 0), audio::kOk);
    EXPECT_FALSE(renderer_->IsEaxSupported());
    EXPECT_FALSE(renderer_->IsEaxCompatible());
    EXPECT_FALSE(renderer_->EnableEax(true));
    EXPECT_TRUE(log_.Has(0, "Cannot enable EAX, EAX is not supported on this sound card"));
}

TEST_F(Renderer, OptionsAndTheirDamagedValues) {
    struct Case {
        const char* cache;
        uint32_t capacity;
    };
    // A negative size, or one beyond the arena, falls back to the default.
    for (const Case& c : {Case{"-5", 2097152}, Case{"99999999999", 2097152}, Case{"65536", 65536}}) {
        // The size is read at creation, so each value needs a new renderer. 99999999999 does not
        // even fit in 32 bits.
        SND_fn_vSetOptions("Renderer DS3D Options", "DS3D_CACHE_SIZE", c.cache);
        Create();
        EXPECT_EQ(renderer_->CacheCapacity(), c.capacity) << c.cache;
        RDSound3D_Destroy(&renderer_);
    }
    Create();
    EXPECT_EQ(renderer_->GetNbAudibleVoices(), 20);
    char value[64];
    ASSERT_TRUE(SND_fn_bGetOptions("Sound Manager Options", "NB_AUDIBLE_VOICES", value, sizeof value));
    EXPECT_STREQ(value, "20");
    renderer_->SetNbAudibleVoices(-4);
    EXPECT_EQ(renderer_->GetNbAudibleVoices(), 0);
    renderer_->SetNbAudibleVoices(12);
    int32_t count = 0;
    // The single pool follows the count set just above.
    EXPECT_EQ(renderer_->GetVoicePools(&count)[0], 12);
    EXPECT_EQ(count, 1);
}

TEST_F(Renderer, DriverBusyBoxRetriesThenGivesUp) {
    audio::UseSteppedClock(true);
    audio::SetOutputFailureForTests(true);
    // The first failure is answered with retry and the second with cancel, so creation is tried
    // again before it gives up with -1 and a null pointer.
    setenv("QAR_MSGBOX", "retry,cancel", 1);
    RDSound3D* r = nullptr;
    EXPECT_EQ(RDSound3D_Create(&r, &kStereo44, nullptr), -1);
    EXPECT_EQ(r, nullptr);
    unsetenv("QAR_MSGBOX");
    audio::SetOutputFailureForTests(false);
}

TEST_F(Renderer, DestructionUnderTheToolLockWithTicksPending) {
    // The real timer thread and the clock sink.
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(RDSound3D_Create(&renderer_, &kStereo44, nullptr), 0);
        // Lives on the stack, so the renderer must be destroyed before the round ends.
        ToneStage tone(1000, kStereo44);
        // The sound manager reaches the renderer under the tool lock.
        EnterCriticalSectionTool_();
        ASSERT_EQ(renderer_->Connect(&tone), 0);
        QuitCriticalSectionTool();
        plat::SleepMs(50);
        EnterCriticalSectionTool_();
        plat::SleepMs(25);  // ticks now wait for the lock
        // Destroyed while this thread holds the lock that ticks are waiting for. If destruction
        // waited for such a tick to finish, neither thread could go on.
        RDSound3D_Destroy(&renderer_);
        QuitCriticalSectionTool();
        EXPECT_EQ(renderer_, nullptr);
    }
    // Leaves time for a tick that was held up by the lock to run out.
    plat::SleepMs(30);
    EXPECT_EQ(audio::PendingTimerEvents(), 0u);  // the chain is not re-armed
}

TEST(DirectSoundCheck, ResultsAndTheirTexts) {
    soundtest::ErrorLog log;
    EXPECT_EQ(SND_fn_bCheckDirectSound(audio::kOk, "x"), 1);
    // This code is not plain success, yet it is accepted and logs nothing.
    EXPECT_EQ(SND_fn_bCheckDirectSound(audio::kNoVirtualization, "x"), 1);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(SND_fn_bCheckDirectSound(audio::kBufferLost, "m_lpDSSecondBuff8->Stop()"), 0);
    EXPECT_TRUE(log.Has(8, "Direct Sound : Buffer lost and must be restored\non calling\nm_lpDSSecondBuff8->Stop()"));
    EXPECT_EQ(SND_fn_bCheckDirectSound(audio::kObjectNotFound, "call"), 0);
    // A result without a text of its own is reported as its signed decimal value.
    EXPECT_TRUE(log.Has(8, "Direct Sound : Undetermined error (-2005397151)\non calling\ncall"));
}

TEST(EaxInterpolation, MembersByTheirRule) {
    // Both start from the same preset, so only the members changed below can differ.
    EaxListener a = SND_fn_stEaxDisabledPreset(), b = a;
    b.ulEnvironment = 3;
    b.flEnvironmentSize = 400.0f;   // geometric: 100 -> 400 gives 200 at half
    b.lRoom = 0;                    // linear, truncated: -10000 -> 0 gives -5000
    b.flEchoDepth = 1.0f;           // linear: 0.5
    b.flReflectionsDelay = 0.9f;    // geometric with 0.0001 added (and kept)
    b.vReverbPan[0] = 3.0f;         // scaled down to length 1, then mixed: 0.5
    b.ulFlags = 0x21;
    EaxListener r{};
    SND_fn_vEaxListenerInterpolate(&a, &b, 0.5f, &r);
    EXPECT_EQ(r.ulEnvironment, 26u);
    EXPECT_NEAR(r.flEnvironmentSize, 200.0f, 0.01f);
    EXPECT_EQ(r.lRoom, -5000);
    EXPECT_NEAR(r.flEchoDepth, 0.5f, 1e-6f);
    EXPECT_NEAR(r.flReflectionsDelay, std::sqrt(0.0001 * 0.9001), 1e-6);
    EXPECT_NEAR(r.vReverbPan[0], 0.5f, 1e-6f);
    EXPECT_EQ(r.flDecayTime, a.flDecayTime);  // equal values untouched
    EXPECT_EQ(r.ulFlags, 63u & 0x21u);
    // Factors outside 0 to 1 are held at the ends; without that, 1.5 would give a room value of
    // 5000 and -1 would give -20000.
    SND_fn_vEaxListenerInterpolate(&a, &b, 1.5f, &r);
    EXPECT_EQ(r.lRoom, 0);
    SND_fn_vEaxListenerInterpolate(&a, &b, -1.0f, &r);
    EXPECT_EQ(r.lRoom, -10000);
    // The delays are limited to 0.3 and 0.1.
    a.flReflectionsDelay = 0.5f;
    b.flReflectionsDelay = 0.9f;
    // The geometric mean would be about 0.67, so the limit of 0.3 decides the result.
    SND_fn_vEaxListenerInterpolate(&a, &b, 0.5f, &r);
    EXPECT_FLOAT_EQ(r.flReflectionsDelay, 0.3f);
    a = SND_fn_stEaxDisabledPreset();
    b = a;
    b.flReverbDelay = 0.01f;
    SND_fn_vEaxListenerInterpolate(&a, &b, 0.5f, &r);
    // About 0.001, well under the limit of 0.1, so the geometric rule shows unaltered.
    EXPECT_NEAR(r.flReverbDelay, std::sqrt(0.0001 * 0.0101), 1e-6);
}

}  // namespace
