// A sound bank: arbitrary bytes as the bank "harbour" of a tool-built sound
// pack, loaded through the bank manager's steps; every resource that loaded is
// then played for a few ticks of the stepped clock.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/snddata.h"
#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "FuzzSupport.h"
#include "PackFileWriter.h"
#include "Platform/Audio/AudioDevice.h"
#include "SoundProjectWriter.h"

// Setup brings up the sound manager on a stepped clock, so playback advances with the calls to
// plat::audio::Step. Each input is wrapped in a fresh pack on disk, then project, bank set and
// bank are loaded in that order, because each one names the next. Voices started from the bank run
// for a few ticks and are stopped before the project that owns their data is unloaded.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    SND_fn_vInitThreadSnd();
    QuitCriticalSectionTool();
    plat::audio::UseSteppedClock(true);
    SND_fn_lInitSoundManager(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qartools::SoundProject project;
    project.bank_sets = {{"harbourset", {"harbour"}}};
    project.toc = {{"harbour.sb0", false}};
    qartools::PackFileWriter main;
    main.Add("sound/gamesnd.sp0", qartools::BuildSoundProject(project));
    main.Add("sound/harbour.sb0", std::vector<uint8_t>(data, data + size));
    main.Write("Sound/Sound");
    // A pack's index is read when the pack opens, so the packs are closed after the write to make
    // this input's index take effect.
    snd::ClosePacks();
    snd::ResetProjectForTests();
    SND_fn_bInitSndToc();
    SND_fn_vSetMasterDirectory("sound/");
    if (!SND_fn_bLoadProject("gamesnd")) return 0;
    if (SND_fn_bLoadBankSetSync("harbourset")) {
        SND_tdst_Bank* bank = SND_fn_pFindOrCreateBank("harbour", false);
        SND_tdst_SoundParams p{};
        p.rPitch = SND_C_ONE;
        p.ulPan = 64;
        p.ulFlags = SND_C_PARAM_2D;
        std::vector<SND_tdhVoice> voices;
        // A null bank leaves the voice list empty. The cap of 64 bounds the work when the input
        // yields a very large resource count.
        for (uint32_t i = 0; bank && i < bank->ulResourceCount && i < 64; ++i)
            voices.push_back(SND_fn_hPlayResourceByType(&bank->pResources[i], 0, &p, 0, nullptr));
        for (int t = 0; t < 5; ++t) {
            SND_fn_vSynchroTool();
            plat::audio::Step(441);
            for (SND_tdhVoice v : voices) SND_fn_bIsVoiceStillPlaying(v);
        }
        for (SND_tdhVoice v : voices) SND_fn_vStopVoice(v);
    }
    SND_fn_bUnloadProject();
    return 0;
}
