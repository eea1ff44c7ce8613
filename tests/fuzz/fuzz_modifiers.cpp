// Feeds arbitrary bytes to the modifier chain loader and the waypoint network
// loaders. The first byte chooses what the rest is:
//   0  a modifier chain read as from the archive;
//   1  the same read as from a speed-mode stream;
//   2  a network list; 3  a network; 4  a waypoint-link file.
// Whatever was made is freed again. The archive's fatal errors (the sound
// modifier's version check among them) count as rejected inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/NETworks/NETload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"

namespace {

struct Fatal {};

void Throw(const char*, int, const char*, const char*, const char*) { throw Fatal{}; }

void LoadChain(const std::vector<uint8_t>& input, bool stream) {
    OBJ_tdst_GameObject* owner = OBJ_GameObject_Create(0x2000);
    if (stream) {
        LOA_gb_DynamicLoading = 1;
        BIG_gi_SpeedModeState = BIG_C_SpeedModeReading;
    }
    try {
        MDF_LoadChain(&owner->pst_Extended->pst_Modifiers, input.data(), static_cast<uint32_t>(input.size()), 1,
                      owner);
    } catch (const Fatal&) {
    }
    LOA_gb_DynamicLoading = 0;
    BIG_gi_SpeedModeState = 0;
    LOA_Resolve();  // no archive: every reference finds nothing
    MDF_ReinitChain(owner);
    OBJ_GameObject_Remove(owner, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    MATH_InitModule();
    BIG_SetFailureHandler(Throw);
    TAB_InitRegistry();
    MDF_InitTypeTable();
    WindList_Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int which = data[0] % 5;
    const std::vector<uint8_t> input(data + 1, data + size);
    const auto length = static_cast<uint32_t>(input.size());
    LOA_InitTables();
    // Each input starts with an empty texture list: textures named by earlier
    // inputs would otherwise fill it and end the run on its size limit.
    TEX_CloseList();
    TEX_InitList();
    switch (which) {
        case 0:
        case 1:
            LoadChain(input, which == 1);
            break;
        case 2: {
            void* list = NET_LoadNetworkListFromBuffer(input.data(), length);
            LOA_Resolve();
            NET_FreeNetworkList(&list);
            break;
        }
        case 3: {
            auto* n = static_cast<NET_tdst_Network*>(NET_LoadNetworkFromBuffer(input.data(), length));
            LOA_Resolve();
            OBJ_Free(n);
            break;
        }
        default: {
            auto* l = static_cast<NET_tdst_Links*>(NET_LoadWaypointLinksFromBuffer(input.data(), length));
            LOA_Resolve();
            if (l) NET_FreeLinkRecord(l);
            break;
        }
    }
    LOA_FreeTables();
    return 0;
}
