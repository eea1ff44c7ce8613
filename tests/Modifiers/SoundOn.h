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
#include "fixtures/SoundStage.h"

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
        soundstage::WriteProject(folder_, {{"set", {"b"}}}, bank);
        soundstage::TakeClocks();
        ruxa::ResetForTests();
        RUXA_InitSound();
        started_ = RUXA_IsSoundOn() && SND_fn_bLoadBankSetSync("set");
    }
    ~SoundOn() {
        RUXA_CloseSound();
        ruxa::ResetForTests();
        soundstage::GiveClocksBack();
        RUXA_gb_SoundOn = 0;
    }
    SoundOn(const SoundOn&) = delete;
    SoundOn& operator=(const SoundOn&) = delete;

    bool Started() const { return started_; }
    // Moves the sound timers and the audio clock on by `ms`, as the frame
    // step does (fades run their course).
    static void Advance(uint32_t ms) {
        for (uint32_t i = 0; i < ms / 10; ++i) {
            soundstage::Ticks() += 65536 / 100;
            SND_fn_vSynchroTool();
            plat::audio::Step(441);
            SynchroSound();
        }
    }

private:
    soundtest::SoundFolder folder_;
    bool started_ = false;
};

}  // namespace mdftest
