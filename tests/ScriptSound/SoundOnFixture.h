#pragma once
// Script sound tests: the script-library fixture's world and node runner with
// the engine's sound layer started on the stepped audio clock, over a project
// whose bank set "set" holds long pieces, a short one and a voice bank set.

#include <gtest/gtest.h>

#include <algorithm>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sndobjtp.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCtimer.h"
#include "Platform/Audio/AudioDevice.h"
#include "ScriptLibrary/LibraryFixture.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBankWriter.h"
#include "SoundProjectWriter.h"
#include "fixtures/SoundStage.h"

namespace sndscript {

enum : uint32_t {
    kLong = 0x300,   // 30 s of silence
    kLong2 = 0x301,
    kShort = 0x310,  // 0.2 s
    kTone = 0x320,   // 2 s of a tone: its voice reports where it plays
    kVoiceBank = 5,  // its bank set "VM_00005" holds the same bank
};

using soundstage::Ticks;

class SoundOn : public libtest::LibraryTest {
protected:
    void SetUp() override {
        libtest::LibraryTest::SetUp();
        qartools::SoundBank b;
        b.resources.push_back(qartools::StoredSilence(0, 30 * 0x10000));
        b.resources.push_back(qartools::StoredSilence(1, 0x10000 / 5));
        qartools::PlayEventSpec e;
        for (uint32_t id : {uint32_t{kLong}, uint32_t{kLong2}}) {
            e.editor_id = id;
            b.events.push_back(qartools::PlayEvent(e));
        }
        e.editor_id = kShort;
        e.resource = 1;
        b.events.push_back(qartools::PlayEvent(e));
        const std::vector<uint8_t> tone = qartools::ToneBytes(2 * 22050, 1, 440, 22050, 8000);
        qartools::StoredSampleSpec t;
        t.id = 2;
        t.attack_bytes = static_cast<uint32_t>(tone.size());
        b.resources.push_back(qartools::StoredSample(t));
        b.sub_blocks.push_back({0, tone});
        e.editor_id = kTone;
        e.resource = 2;
        b.events.push_back(qartools::PlayEvent(e));
        soundstage::WriteProject(folder_, {{"set", {"b"}}, {"VM_00005", {"b"}}}, b);
        soundstage::TakeClocks();
        ruxa::ResetForTests();
        saved_time_ = TIM_gull_CurrentTime;
        TIM_gull_CurrentTime = 100000000;
        RUXA_InitSound();
        ASSERT_TRUE(RUXA_IsSoundOn());
        ASSERT_TRUE(SND_fn_bLoadBankSetSync("set"));
        PCMenu_gl_VoiceHandle = -1;
    }
    void TearDown() override {
        RUXA_CloseSound();
        ruxa::ResetForTests();
        soundstage::GiveClocksBack();
        TIM_gull_CurrentTime = saved_time_;
        TIM_gf_CurrentTime = 0;
        TIM_gf_MusicClock = TIM_gf_MusicClockPrev = 0;
        PCMenu_gl_VoiceHandle = -1;
        libtest::LibraryTest::TearDown();
    }
    // Moves the sound timers and the audio clock on by `ms` (whole 10 ms
    // steps), updating music and voices as the frame step does.
    static void Frame(uint32_t ms) {
        for (uint32_t i = 0; i < ms / 10; ++i) {
            Ticks() += 65536 / 100;
            SND_fn_vSynchroTool();
            plat::audio::Step(441);
            SynchroSound();
            TIM_gf_CurrentTime += 0.01f;
            MusicManager::Update();
            CVoiceManager::Update();
        }
    }
    // Runs the text with no target and gives the int it leaves.
    int32_t Int32(const std::string& text) {
        Run(nullptr, text);
        return objtest::TopInt();
    }

    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
    uint64_t saved_time_ = 0;
};

}  // namespace sndscript
