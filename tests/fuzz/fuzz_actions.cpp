// Feeds arbitrary bytes to the action loaders. The first byte chooses what
// the rest is:
//   0, 1  an action-kit file, as from the archive / from a speed-mode stream;
//   2, 3  an action file, likewise;
//   4     a bone geometry table;
//   5     the action of a kit that an animated object of a small world names:
//         the world is loaded from a tool-built archive, which activates the
//         object (its kit counted, action 0 set), plays a few frames of it
//         and frees it all.
// Loaded records are walked (items, transition searches) and freed again.
// For the world, the keys of its own files are chosen so that the input does
// not name them, and an input naming their archive positions is passed over:
// a key that names a file of another kind is a fault of the data the loader
// tables cannot see.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "ActionWriter.h"
#include "FuzzSupport.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "PCShell/PCtimer.h"
#include "WorldWriter.h"
#include "archive/ArchiveWriter.h"

namespace {

struct Fatal {};

void Throw(const char*, int, const char*, const char*, const char*) { throw Fatal{}; }
void Quiet(uint32_t, const char*, uint32_t) {}

void Walk(ACT_tdst_Action* a) {
    if (!a) return;
    ACT_tdst_ActionKit kit{};
    ACT_tdst_Action* slots[1] = {a};
    kit.uw_NbActions = 1;
    kit.dpst_Actions = slots;
    for (uint32_t i = 0; i <= a->uc_NbItems; ++i) {
        for (uint32_t key : {0u, 1u, 7u, 0xFFFDu, 0xFFFEu}) (void)ACT_FindTransition(&kit, 0, i, key);
    }
    (void)ACT_ActionAllowsLookAt(&kit, 0);
}

void LoadWorld(const std::vector<uint8_t>& input) {
    uint32_t base = 0;
    for (uint32_t candidate = 0x41000000; candidate < 0x4F000000 && !base; candidate += 0x01000000) {
        bool clear = true;
        for (uint32_t offset = 0; offset < 6; ++offset) clear = clear && !fuzzsupport::Mentions(input, candidate + offset);
        if (clear) base = candidate;
    }
    if (!base) return;
    const uint32_t world = base, list = base + 1, keys = base + 2, object = base + 3, kit = base + 4, action = base + 5;
    worldtools::WowDesc wow;
    wow.objectCount = 1;
    wow.name = "Actions";
    wow.keyListKey = keys;
    wow.objectListKey = list;
    worldtools::GaoDesc gao;
    gao.identity = 0x1000 | 0x2000 | 0x2;
    gao.actionKitKey = kit;
    const uint32_t key_list[] = {0x10};
    archive::ArchiveWriter writer;
    writer.AddFile(world, worldtools::BuildWow(wow));
    writer.AddFile(list, worldtools::BuildObjectList(std::vector<uint32_t>{object}));
    writer.AddFile(keys, worldtools::BuildKeyList(key_list));
    writer.AddFile(object, worldtools::BuildGao(gao));
    writer.AddFile(kit, acttools::BuildActionKit({action}));
    writer.AddFile(action, input);
    const std::string path = (fuzzsupport::EnterWorkFolder() / "actions.bf").string();
    const archive::Bytes bytes = writer.Build();
    fuzzsupport::WriteFile(path, bytes.data(), bytes.size());
    try {
        BIG_Open(path.c_str());
        for (uint32_t offset = 0; offset < 6; ++offset) {
            uint32_t position = 0;
            if (BIG_b_FindKey(base + offset, &position) && fuzzsupport::Mentions(input, position)) {
                BIG_Close();
                return;
            }
        }
        if (WOR_tdst_World* w = WOR_World_Load(world, 1)) {
            WOR_ResolveLoadedObjects(w);
            const float saved = TIM_gf_FrameTime;
            for (int frame = 0; frame < 3; ++frame) {
                TIM_gf_FrameTime = 0.05f;
                ANI_UpdateWorld(w);
            }
            TIM_gf_FrameTime = saved;
            std::set<OBJ_tdst_GameObject*> objects;
            for (TAB_tdst_PFElem* e = w->st_AllWorldObjects.p_Table; e && e < w->st_AllWorldObjects.p_NextElem; ++e) {
                if (!TAB_IsFreeSlot(e->p_Pointer)) objects.insert(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
            }
            WOR_World_Destroy(w);
            for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, 0);
        }
    } catch (const Fatal&) {
    }
    BIG_Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    MATH_InitModule();
    BIG_SetFailureHandler(Throw);
    LOA_SetRedirectIndex(4);
    TAB_InitRegistry();
    MDF_InitTypeTable();
    ACT_SetLoadReportHandler(Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int which = data[0] % 6;
    const std::vector<uint8_t> input(data + 1, data + size);
    const auto length = static_cast<uint32_t>(input.size());
    LOA_InitTables();
    const bool stream = which == 1 || which == 3;
    if (stream) {
        LOA_gb_DynamicLoading = 1;
        BIG_gi_SpeedModeState = BIG_C_SpeedModeReading;
    }
    try {
        if (which <= 1) {
            ACT_tdst_ActionKit* kit = ACT_LoadActionKitFromBuffer(input.data(), length, 1);
            LOA_gb_DynamicLoading = 0;
            BIG_gi_SpeedModeState = 0;
            LOA_Resolve();  // no archive: the actions name nothing
            ACT_FreeActionKit(&kit, 0);
        } else if (which <= 3) {
            ACT_tdst_Action* a = ACT_LoadActionFromBuffer(input.data(), length, 2);
            LOA_gb_DynamicLoading = 0;
            BIG_gi_SpeedModeState = 0;
            LOA_Resolve();
            Walk(a);
            ACT_FreeAction(&a, 0);
        } else if (which == 4) {
            OBJ_Free(ANI_LoadBoneTableFromBuffer(input.data(), length, 3));
        } else {
            LoadWorld(input);
        }
    } catch (const Fatal&) {
    }
    LOA_gb_DynamicLoading = 0;
    BIG_gi_SpeedModeState = 0;
    LOA_FreeTables();
    return 0;
}
