// Feeds arbitrary bytes to the group loaders. The first byte chooses what the
// rest is:
//   0  a group file;  1  an object list read as from the archive;
//   2  the same read as from a speed-mode stream.
// Groups and lists go through the operations that walk them (members by
// index, a duplicate's father mapping), then are freed again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"

namespace {

struct Fatal {};

void Throw(const char*, int, const char*, const char*, const char*) { throw Fatal{}; }

// Every entry by index, one past the end included.
void Walk(const GRP_tdst_Group* g) {
    const uint32_t n = GRP_ul_GetNbEntries(g);
    for (uint32_t i = 0; i <= n; ++i) {
        if (OBJ_tdst_GameObject* o = GRP_GetObjectByIndex(g, i)) (void)o->ul_IdentityFlags;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    MATH_InitModule();
    BIG_SetFailureHandler(Throw);
    TAB_InitRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int which = data[0] % 3;
    const std::vector<uint8_t> input(data + 1, data + size);
    const auto length = static_cast<uint32_t>(input.size());
    LOA_InitTables();
    try {
        if (which == 0) {
            auto* g = static_cast<GRP_tdst_Group*>(GRP_LoadGroupFromBuffer(input.data(), length));
            LOA_Resolve();  // no archive: the list names nothing
            Walk(g);
            GRP_Free(g);
        } else {
            if (which == 2) {
                LOA_gb_DynamicLoading = 1;
                BIG_gi_SpeedModeState = BIG_C_SpeedModeReading;
            }
            GRP_tdst_Group* g = GRP_CreateGroup();
            TAB_FreeTable(g->pst_AllObjects);
            OBJ_Free(g->pst_AllObjects);
            g->pst_AllObjects = static_cast<TAB_tdst_PFTable*>(GRP_LoadObjectListFromBuffer(input.data(), length));
            LOA_gb_DynamicLoading = 0;
            BIG_gi_SpeedModeState = 0;
            LOA_Resolve();
            Walk(g);
            GRP_AddObject(g, nullptr);
            GRP_tdst_Group* copy = GRP_CreateGroup();
            GRP_RemapFathers(g, copy);
            Walk(copy);
            GRP_Free(copy);
            GRP_Free(g);
        }
    } catch (const Fatal&) {
    }
    LOA_gb_DynamicLoading = 0;
    BIG_gi_SpeedModeState = 0;
    LOA_FreeTables();
    return 0;
}
