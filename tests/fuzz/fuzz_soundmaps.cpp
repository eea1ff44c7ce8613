// Sound maps: arbitrary bytes as "MAPS.SM0" of a "MAP " project in a
// tool-built sound pack. Every map it names is loaded with each of its
// SubMaps in turn; each event that loaded is sent once and the 3D layer
// synchronised a few times on the stepped clock.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/snddata.h"
#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Extern/Ruxa/engine/common/src/sndldmap.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "FuzzSupport.h"
#include "PackFileWriter.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "SoundProjectWriter.h"

namespace {
// Walks loaded map blocks through their stored words: Word reads a field at a byte offset, and At
// turns an engine address held in such a field into a pointer. SendEvents uses both to find a
// block's event table, sends the events, lets the clock run and stops what started. For each input
// the pack is rebuilt and the project loaded, then SendEvents runs once per loaded map block and
// again after each successful SubMap change.
uint32_t Word(const uint8_t* p, uint32_t at) { return SND_fn_ulStoredWord(p, at); }
const uint8_t* At(uint32_t address) { return static_cast<const uint8_t*>(plat::FromEngineAddress(address)); }

void SendEvents(const uint8_t* block) {
    const uint8_t* events = At(Word(block, 4));
    const uint32_t count = Word(block, 8);
    // The count comes from the loaded block, so it is capped at 32, and a null table sends
    // nothing.
    for (uint32_t i = 0; events && i < count && i < 32; ++i) {
        const uint8_t* e = events + size_t{i} * SND_C_BIN_EVENT_SIZE;
        // Events whose word at offset 72 is not 1 are passed over and never reach the sender.
        if (Word(e, 72) != 1) continue;
        SND_fn_hSendEvent(-1, 0, reinterpret_cast<SND_tdst_BinEvent*>(const_cast<uint8_t*>(e)), 0);
    }
    for (int t = 0; t < 3; ++t) {
        SND_fn_vSynchroTool();
        plat::audio::Step(441);
        SynchroSound();
    }
    SND_fn_vStopAllInstancesNow();
    // One more pass after the stop lets the 3D layer see the stopped instances before the caller
    // moves on to another SubMap or map.
    SynchroSound();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    // The clock is switched before the 3D layer is initialised, so that its start-up already runs
    // on stepped time.
    plat::audio::UseSteppedClock(true);
    SND_tdst_StartRecord start{nullptr, nullptr, "Sound/"};
    SND_fn_bInitSound3D(&start);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qartools::SoundProject project;
    project.load_kind = "MAP ";
    project.toc = {{"maps.sm0", false}};
    qartools::PackFileWriter main;
    main.Add("sound/gamesnd.sp0", qartools::BuildSoundProject(project));
    main.Add("sound/maps.sm0", std::vector<uint8_t>(data, data + size));
    main.Write("Sound/Sound");
    snd::ClosePacks();
    snd::ResetProjectForTests();
    SND_fn_bInitSndToc();
    SND_fn_vSetMasterDirectory("sound/");
    if (!SND_fn_bLoadProject("gamesnd")) return 0;
    // The names are copied: a failed load empties the descriptor cache.
    std::vector<std::vector<char>> names;
    if (const SND_tdst_MapDescriptor* d = SND_fn_pReadMapsDescriptors(false)) {
        // The descriptor count depends on the input; eight names are enough and keep one input
        // from loading maps for a long time.
        for (uint32_t i = 0; i < snd::MapsDescriptorCount(false) && i < 8; ++i)
            names.emplace_back(d[i].szName, d[i].szName + SND_C_MAP_NAME_SIZE);
    }
    for (const std::vector<char>& name : names) {
        // A map that fails to load is skipped and the next name is still tried.
        if (!SND_fn_bLoadMapByName(name.data(), nullptr, 0, nullptr, 0)) continue;
        // Both map records are looked at after each load, as either may hold a block. A record
        // with no map id or no block is passed over.
        for (bool fix : {false, true}) {
            const SND_tdst_MapSlot& s = snd::MapRecord(fix).ast_Half[0];
            if (s.lMapId == SND_C_MAP_NONE || !s.pBlock) continue;
            SendEvents(s.pBlock);
            // The block keeps the address of its SubMap table at offset 20 and the number of
            // entries at offset 24. The first word of each entry is the id passed to the change
            // below.
            const uint8_t* maps = At(Word(s.pBlock, 20));
            const uint32_t count = Word(s.pBlock, 24);
            for (uint32_t k = 0; maps && k < count && k < 8; ++k) {
                const int32_t id = static_cast<int32_t>(Word(maps + size_t{k} * SND_C_SUBMAP_SIZE, 0));
                // The fixed SubMap is not a target for a change, so its entry is skipped.
                if (id == SND_C_SUBMAP_FIX) continue;
                if (SND_fn_bChangeSubMap(id)) SendEvents(s.pBlock);
            }
        }
    }
    SND_fn_bUnloadProject();
    return 0;
}
