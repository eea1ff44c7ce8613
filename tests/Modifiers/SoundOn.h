#pragma once
// The engine's sound layer started, for the modifier tests that ask it to
// play: a project whose bank set "set" holds one bank of long silent events
// with the editor ids given, on the stepped audio clock and a timer counter
// moved by hand. Sound is off again when it goes.

#include <cstdint>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Platform/Audio/AudioDevice.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBankWriter.h"
#include "SoundProjectWriter.h"

namespace mdftest {

class SoundOn {
public:
    explicit SoundOn(const std::vector<uint32_t>& editor_ids) {
        qartools::SoundBank bank;
        bank.resources.push_back(qartools::StoredSilence(0, 60 * 0x10000));
        for (uint32_t id : editor_ids) {
            qartools::PlayEventSpec e;
            e.editor_id = id;
            bank.events.push_back(qartools::PlayEvent(e));
        }
        qartools::SoundProject p;
        p.bank_sets = {{"set", {"b"}}};
        p.toc.push_back({"b.sb0", false});
        qartools::PackFileWriter main;
        main.Add("sound/gamesnd.sp0", qartools::BuildSoundProject(p));
        main.Add("sound/b.sb0", qartools::BuildSoundBank(bank));
        folder_.WritePacks(main);
        snd::ResetBanksForTests();
        snd::ResetResourcesForTests();
        snd::ResetManagerForTests();
        ruxa::ResetForTests();
        Ticks() = 1000;
        snd::SetTimerCounter([] { return Ticks(); }, 65536);
        plat::audio::UseSteppedClock(true);
        RUXA_InitSound();
        started_ = RUXA_IsSoundOn() && SND_fn_bLoadBankSetSync("set");
    }
    ~SoundOn() {
        RUXA_CloseSound();
        ruxa::ResetForTests();
        snd::ResetBanksForTests();
        snd::ResetLocksForTests();
        plat::audio::UseSteppedClock(false);
        snd::SetTimerCounter(nullptr, 0);
        RUXA_gb_SoundOn = 0;
    }
    SoundOn(const SoundOn&) = delete;
    SoundOn& operator=(const SoundOn&) = delete;

    bool Started() const { return started_; }
    // Moves the sound timers and the audio clock on by `ms`, as the frame
    // step does (fades run their course).
    static void Advance(uint32_t ms) {
        for (uint32_t i = 0; i < ms / 10; ++i) {
            Ticks() += 65536 / 100;
            SND_fn_vSynchroTool();
            plat::audio::Step(441);
            SynchroSound();
        }
    }

private:
    static uint64_t& Ticks() {
        static uint64_t ticks = 0;
        return ticks;
    }
    soundtest::SoundFolder folder_;
    bool started_ = false;
};

}  // namespace mdftest
