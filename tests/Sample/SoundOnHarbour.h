#pragma once
// A scripted harbour with sound on over the game's own packs and a stepped
// audio device. The sound timers read either a clock held still, so that
// what plays is read from the sound engine's instances as it started, or
// the steps' own clock, so that what is queued plays and ends. The device's
// mix can be captured, as QAR_AUDIO_CAPTURE has it, and read back once the
// sound is closed (Captured).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Platform/Audio/AudioDevice.h"
#include "SampleFolder.h"
#include "ScriptedHarbour.h"
#include "Sound/SoundTestSupport.h"

namespace sampletest {

enum class SoundClock { Held, Steps };

class SoundOnHarbour : public ScriptedHarbour {
protected:
    enum class Capture { Off, On };
    explicit SoundOnHarbour(SoundClock clock, Capture capture = Capture::Off)
        : sound_clock_(clock), capture_(capture) {}

    void SetUp() override {
        TestRecorder_Reset();
        soundtest::SoundFolder::Reset();
        snd::ResetResourcesForTests();
        snd::ResetManagerForTests();
        ruxa::ResetForTests();
        if (sound_clock_ == SoundClock::Steps) {
            steps_clock_ = &clock_;
            snd::SetTimerCounter([] { return *steps_clock_; }, 1000000);
        } else {
            snd::SetTimerCounter([] { return uint64_t{1000}; }, 65536);
        }
        plat::audio::UseSteppedClock(true);
        ScriptedHarbour::SetUp();
        // The device reads the capture's path as it is made.
        if (capture_ == Capture::On) {
            capture_dir_ = std::make_unique<testsupport::TempDir>();
            setenv("QAR_AUDIO_CAPTURE", (*capture_dir_ / "run.wav").c_str(), 1);
        }
        RUXA_InitSound();
        unsetenv("QAR_AUDIO_CAPTURE");
        sound_ = true;
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        if (sound_) RUXA_CloseSound();
        sound_ = false;
        // The banks went with the sound: the next harbour's world loads its
        // own again.
        WOR_gul_ListBankSetKey = BIG_C_InvalidKey;
        ruxa::ResetForTests();
        soundtest::SoundFolder::Reset();
        snd::ResetLocksForTests();
        plat::audio::UseSteppedClock(false);
        snd::SetTimerCounter(nullptr, 0);
        steps_clock_ = nullptr;
        RUXA_gb_SoundOn = 0;
        TestRecorder_Reset();
    }

    // The mix captured from the start of the sound, as interleaved stereo
    // frames at the output rate: complete once the device is closed, after
    // TearDown.
    std::vector<int16_t> Captured() const {
        return capture_dir_ && !sound_ ? WavFrames(capture_dir_->Read("run.wav")) : std::vector<int16_t>{};
    }
    // The captured WAV file, kept as `name`.wav under QAR_TEST_IMAGES.
    void KeepCapture(const std::string& name) const {
        if (const char* keep = std::getenv("QAR_TEST_IMAGES"); keep && capture_dir_ && !sound_)
            std::filesystem::copy_file(*capture_dir_ / "run.wav", std::string(keep) + "/" + name + ".wav",
                                       std::filesystem::copy_options::overwrite_existing);
    }

private:
    // The timers' counter is a plain function: it reads the running case's
    // clock through here.
    static inline const uint64_t* steps_clock_ = nullptr;
    const SoundClock sound_clock_;
    const Capture capture_;
    std::unique_ptr<testsupport::TempDir> capture_dir_;
    bool sound_ = false;
};

}  // namespace sampletest
