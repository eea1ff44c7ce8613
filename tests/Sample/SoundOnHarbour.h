#pragma once
// A scripted harbour with sound on over the game's own packs and a stepped
// audio device. The sound timers read either a clock held still, so that
// what plays is read from the sound engine's instances as it started, or
// the steps' own clock, so that what is queued plays and ends.

#include <cstdint>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Interim/StandIns.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Platform/Audio/AudioDevice.h"
#include "ScriptedHarbour.h"
#include "Sound/SoundTestSupport.h"

namespace sampletest {

enum class SoundClock { Held, Steps };

class SoundOnHarbour : public ScriptedHarbour {
protected:
    explicit SoundOnHarbour(SoundClock clock) : sound_clock_(clock) {}

    void SetUp() override {
        Interim_StandInReset();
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
        RUXA_InitSound();
        sound_ = true;
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        if (sound_) RUXA_CloseSound();
        ruxa::ResetForTests();
        soundtest::SoundFolder::Reset();
        snd::ResetLocksForTests();
        plat::audio::UseSteppedClock(false);
        snd::SetTimerCounter(nullptr, 0);
        steps_clock_ = nullptr;
        RUXA_gb_SoundOn = 0;
        Interim_StandInReset();
    }

private:
    // The timers' counter is a plain function: it reads the running case's
    // clock through here.
    static inline const uint64_t* steps_clock_ = nullptr;
    const SoundClock sound_clock_;
    bool sound_ = false;
};

}  // namespace sampletest
