// The sound project: arbitrary bytes as gamesnd.SP0 inside a sound pack, then
// names resolved through the SNDTOC the project brings.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Extern/Ruxa/engine/common/src/snddata.h"
#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "FuzzSupport.h"
#include "PackFileWriter.h"

// Setup creates the thread-side sound state and then quits both critical sections before any input
// runs. Each input becomes the project file of a new pack beside two small fixed banks; after a
// reset the project is loaded and names are looked up, which has to happen before the unload.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    SND_fn_vInitThreadSnd();
    QuitCriticalSectionTool();
    SND_fn_vQuitCriticalSectionThreadSnd();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qartools::PackFileWriter main;
    main.Add("sound/gamesnd.sp0", std::vector<uint8_t>(data, data + size));
    main.Add("sound/harbour.sb0", std::string("bank"));
    main.Add("sound/english/voice.sb0", std::string("voice"));
    main.Write("Sound/Sound");
    snd::ClosePacks();
    snd::ResetProjectForTests();
    SND_fn_bInitSndToc();
    SND_fn_vSetMasterDirectory("sound/");
    // The first byte serves twice: it stays part of the project, and its low bit selects the
    // english folder, where voice.sb0 lies. Testing size first keeps an empty input from being
    // read.
    SND_fn_vSetCurrentLangDirectory(size > 0 && (data[0] & 1) ? "english" : "");
    if (SND_fn_bLoadProject("gamesnd")) {
        char out[256];
        // The names cover a bank in the master folder, one in the language folder, a different
        // case, an absent file, an empty name and a parent path.
        for (const char* name : {"harbour.sb0", "voice.sb0", "HARBOUR.SB0", "missing", "", "../x"}) {
            SND_fn_vResolveFileName(name, out, sizeof out);
            SND_fn_lFindInSndToc(name);
        }
        SND_fn_pFindReverbEffect(1);
        SND_fn_pGetMttChannel(1);
        SND_fn_bUnloadProject();
    }
    return 0;
}
