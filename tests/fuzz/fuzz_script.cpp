// Loads arbitrary bytes as one script file of a small tool-built script in a
// tool-built archive. The first byte chooses the file and the form:
//   (byte % 5)      0 the instance file, 1 the model file, 2 the model's
//                   variable set, 3 its track function, 4 its translation
//                   table;
//   (byte / 5) % 2  0 the archive form, 1 the speed-mode stream form (the
//                   script's files in one stream, in the order they load).
// The instance is loaded and resolved, the calls of script-defined functions
// bound, its tracks run once (with a budget of nodes: a script may loop
// forever), and everything freed again. The keys of the script's own files are
// chosen so that the input never names them, and an input that names their
// archive positions is passed over: the loader tables take a key the archive
// lacks as its own locator, so such a number would alias the file there (a
// fault of the data that the loader tables cannot see).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/streamreader.h"
#include "FuzzSupport.h"
#include "GameScripts/AIkeytable.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "ScriptWriter.h"
#include "archive/ArchiveWriter.h"

namespace {

struct Fatal {};

void Throw(const char*, int, const char*, const char*, const char*) { throw Fatal{}; }

using scripttools::Form;

using scripttools::kSampleCount;
namespace SampleFile = scripttools::SampleFile;

// With compiled code present, models live exactly as long as their
// instances, so that freeing the instance frees everything it loaded.
int32_t Unused() { return 1000; }
const AI_tdst_KeyToNativeCode kTable_[] = {{0x0000FFFEu, Unused}, {AI_C_NativeKeyEnd, nullptr}};

void FreeLoaded(uint32_t instance_key) {
    const uint32_t address = LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(instance_key));
    if (address != BIG_C_InvalidKey) AI_FreeInstance(static_cast<AI_Instance*>(plat::FromEngineAddress(address)), 0);
}

constexpr uint64_t kNodeBudget = 20000;

// The instance's tracks, once, as the frame's script pass runs them.
void RunOneFrame(AI_Instance* instance) {
    if (!instance) return;
    AI_ResetContext();
    AI_gb_NodeBudgetOn = 1;
    AI_gull_NodeBudget = kNodeBudget;
    try {
        AI_gpst_CurrentInstance = AI_gpst_TargetInstance = instance;
        AI_RunInstance(instance);
    } catch (const Fatal&) {
    }
    AI_gb_NodeBudgetOn = 0;
    AI_ResetContext();
}

void LoadScript(uint32_t which, Form form, const std::vector<uint8_t>& input) {
    uint32_t base = 0;
    for (uint32_t candidate = 0x41000000; candidate < 0x4F000000 && !base; candidate += 0x01000000) {
        bool clear = true;
        for (uint32_t offset = 0; offset < kSampleCount; ++offset) clear = clear && !fuzzsupport::Mentions(input, candidate + offset);
        if (clear) base = candidate;
    }
    if (!base) return;
    std::vector<std::vector<uint8_t>> files = scripttools::BuildSampleScript(base, form);
    files[which] = input;

    archive::ArchiveWriter writer;
    if (form == Form::File) {
        for (uint32_t offset = 0; offset < kSampleCount; ++offset) writer.AddFile(base + offset, files[offset]);
    } else {
        archive::StreamWriter stream;
        for (uint32_t offset : {SampleFile::Instance, SampleFile::Model, SampleFile::OwnVars, SampleFile::Vars,
                                SampleFile::Track, SampleFile::Event, SampleFile::Table})
            stream.AddFile(base + offset, files[offset]);
        writer.AddStream(0xFF000000u | LOA_GetBinKeyIndex(base + SampleFile::Instance), stream.Finish());
    }
    const std::string path = (fuzzsupport::EnterWorkFolder() / "script.bf").string();
    const archive::Bytes bytes = writer.Build();
    fuzzsupport::WriteFile(path, bytes.data(), bytes.size());

    try {
        BIG_Open(path.c_str());
        bool aliased = false;
        for (uint32_t offset = 0; offset < kSampleCount; ++offset) {
            uint32_t position = 0;
            if (BIG_b_FindKey(base + offset, &position)) aliased = aliased || fuzzsupport::Mentions(input, position);
        }
        if (!aliased) {
            if (form == Form::Stream) {
                LOA_gb_DynamicLoading = 1;
                LOA_BeginSpeedMode(base + SampleFile::Instance, 0);
            }
            try {
                AI_Instance* instance = AI_pst_LoadInstance(base + SampleFile::Instance);
                AI_ResolveDynAINodes();
                RunOneFrame(instance);
            } catch (const Fatal&) {
            }
            if (LOA_IsSpeedModeReading()) LOA_EndSpeedMode();
            LOA_gb_DynamicLoading = 0;
            FreeLoaded(base + SampleFile::Instance);
        }
    } catch (const Fatal&) {
    }
    if (LOA_IsSpeedModeReading()) LOA_EndSpeedMode();
    LOA_gb_DynamicLoading = 0;
    BIG_Close();
    LOA_InitKeyIndexTable(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    BIG_CreateStreamReader();
    BIG_SetFailureHandler(Throw);
    AI_SetLoadFailureHandler(Throw);
    AI_SetRunFailureHandler(Throw);
    AI_InitTables();
    LOA_SetRedirectIndex(4);
    TAB_InitRegistry();
    AI_gpst_TestKeyToNativeCode = kTable_;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t which = data[0] % 5;
    const Form form = (data[0] / 5) % 2 ? Form::Stream : Form::File;
    const uint32_t file[] = {SampleFile::Instance, SampleFile::Model, SampleFile::Vars, SampleFile::Track, SampleFile::Table};
    const std::vector<uint8_t> input(data + 1, data + size);
    LOA_InitTables();
    LoadScript(file[which], form, input);
    LOA_FreeTables();
    LOA_gul_CurrentStreamKey = 0;
    AI_ClearDynAINodeStacks();
    AI_ResetDynAIFunctions();
    return 0;
}
