#pragma once
// The sound bank tests' fixture: a sound engine with its manager on the
// stepped clock and a "BANK" project over packs holding the given banks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/Renderers/RDSound3D/RDSound3D.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBankWriter.h"
#include "SoundProjectWriter.h"

namespace banktest {
namespace audio = plat::audio;
using qartools::SoundBank;


constexpr uint32_t kRate = 22050;
// A bound for the pack-stream reads of one tick: generous, as only a
// stalled request thread comes near it.
constexpr uint32_t kStreamReadWaitMs = 10000;

// A sound engine with its manager on the stepped clock and a "BANK" project
// whose bank sets the test gives, over packs holding the given banks.
class Banks : public ::testing::Test {
protected:
    void Start(const std::vector<qartools::SoundProject::BankSet>& sets,
               const std::vector<std::pair<std::string, std::vector<uint8_t>>>& banks, const char* capture = nullptr) {
        qartools::SoundProject p;
        p.bank_sets = sets;
        p.channels = channels_;
        for (const auto& b : banks) p.toc.push_back({b.first, false});
        qartools::PackFileWriter main;
        main.Add("sound/gamesnd.sp0", qartools::BuildSoundProject(p));
        for (const auto& b : banks) main.Add("sound/" + b.first, b.second);
        folder_.WritePacks(main);
        snd::ResetBanksForTests();
        snd::ResetResourcesForTests();
        snd::ResetManagerForTests();
        SND_fn_vInitThreadSnd();
        SND_fn_vSetSoftDirectory("Sound/");
        SND_fn_vSetMasterDirectory("sound/");
        ASSERT_TRUE(SND_fn_bReadOptionsIni());
        ASSERT_TRUE(SND_fn_bInitSndToc());
        QuitCriticalSectionTool();
        audio::UseSteppedClock(true);
        if (capture) setenv("QAR_AUDIO_CAPTURE", capture, 1);
        ASSERT_EQ(SND_fn_lInitSoundManager(nullptr), 1);
        unsetenv("QAR_AUDIO_CAPTURE");
        // The renderer's thread arms its first tick.
        for (int i = 0; i < 2000 && audio::PendingTimerEvents() == 0; ++i) plat::SleepMs(1);
        ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
        started_ = true;
    }
    void TearDown() override {
        if (started_) {
            SND_fn_bUnloadProject();
            SND_fn_vDesInitSoundManager();
            SND_fn_vQuitCriticalSectionThreadSnd();
        }
        snd::ResetBanksForTests();
        audio::UseSteppedClock(false);
    }
    // Lets the renderer run for `ms` milliseconds of the stepped clock. Each
    // tick finds the stream data that the ticks before it asked for: the clock
    // waits for the request thread's reads, which a loaded machine runs late.
    static void Run(uint32_t ms) {
        for (uint32_t i = 0; i < ms / 10; ++i) {
            SND_fn_vSynchroTool();
            ASSERT_TRUE(snd::WaitForStreamReads(kStreamReadWaitMs)) << "stream reads still in flight";
            audio::Step(441);
        }
    }
    static SND_tdst_SoundParams Flat() {
        SND_tdst_SoundParams p{};
        p.rPitch = SND_C_ONE;
        p.ulPan = 64;
        p.ulFlags = SND_C_PARAM_2D;
        return p;
    }
    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
    bool started_ = false;
    // The project's multitrack channels, set before Start.
    std::vector<qartools::SoundProject::Channel> channels_;
};

}  // namespace banktest
