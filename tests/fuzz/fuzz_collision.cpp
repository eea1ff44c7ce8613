// Feeds arbitrary bytes to the collision loaders. The first byte chooses the
// file (its value / 2 modulo 6) and the form (bit 0: read as from a
// speed-mode stream):
//   0 game-material list, 1 cob, 2 cob set, 3 zone definition, 4 zone set,
//   5 object list of a group.
// What loads is attached to game objects beside tool-built partners (a zone
// definition for a zone set, a zone set for a definition), resolved as a
// world load resolves them, looked up, duplicated, reset and freed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CollisionWriter.h"
#include "FuzzSupport.h"
#include "Libraries/ENGine/Sources/COLlision/COLcob.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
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

void SpeedMode(bool on) {
    LOA_gb_DynamicLoading = on ? 1 : 0;
    BIG_gi_SpeedModeState = on ? BIG_C_SpeedModeReading : 0;
}

// Reads every material of every element of every cob of the object.
void Lookup(OBJ_tdst_GameObject* o) {
    COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
    for (uint32_t i = 0; set && set->dpst_Cob && i < set->uc_NbCobs; ++i) {
        COL_tdst_Cob* cob = set->dpst_Cob[i];
        if (!cob) continue;
        COL_GetElementMaterial(cob, nullptr);
        const COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
        for (uint32_t e = 0; g && g->dst_Element && e < g->l_NbElements; ++e)
            COL_GetElementMaterial(cob, &g->dst_Element[e]);
    }
}

// Resolves the object, then duplicates, resets and frees it with its copy.
void Exercise(OBJ_tdst_GameObject* o) {
    COL_CreateObjectCobs(o);
    Lookup(o);
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Duplicate(nullptr, o, 0, 0, nullptr);
    COL_ResetObjectCollision(o);
    if (copy) OBJ_GameObject_Remove(copy, 0);
    OBJ_GameObject_Remove(o, 0);
}

COL_tdst_ZoneDefinition* ToolDefinition() {
    coltools::ZoneDefinitionDesc d;
    d.zones = {{.flags = 1, .shape = 2, .data = {0, 0, 0, 1}}, {.shape = 3, .data = {0, 0, 0, 1, 2}}};
    d.zdeToZone[0] = 0;
    const std::vector<uint8_t> file = coltools::BuildZoneDefinition(d);
    return COL_LoadZoneDefinitionFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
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
    const int which = (data[0] / 2) % 6;
    const bool stream = data[0] & 1;
    const std::vector<uint8_t> input(data + 1, data + size);
    const auto length = static_cast<uint32_t>(input.size());
    LOA_InitTables();
    try {
        SpeedMode(stream);
        switch (which) {
        case 0: {
            COL_tdst_GameMaterialList* list = COL_LoadGameMaterialsFromBuffer(input.data(), length);
            SpeedMode(false);
            if (!list) break;
            COL_tdst_Cob cob{};
            cob.uc_Kind = COL_C_Cob_Triangles;
            cob.pst_GameMaterials = list;
            COL_tdst_CobElement element{};
            for (uint32_t i = 0; i < list->ul_NbMaterials && i < 64; ++i) {
                element.ul_MaterialId = list->pul_Id[i];
                COL_GetElementMaterial(&cob, &element);
                element.ul_MaterialId = list->pul_Id[i] + 1;
                COL_GetElementMaterial(&cob, &element);
            }
            COL_FreeGameMaterialList(list);
            break;
        }
        case 1: {
            COL_tdst_Cob* cob = COL_LoadCobFromBuffer(input.data(), length);
            SpeedMode(false);
            LOA_Resolve();  // no archive: a material list names nothing
            if (!cob) break;
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2100);
            COL_tdst_CobSet* set = COL_CreateCobSet(o);
            set->uc_NbCobs = 1;
            set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(1);
            set->dpst_Cob[0] = cob;
            Exercise(o);
            break;
        }
        case 2: {
            COL_tdst_CobSet* set = COL_LoadCobSetFromBuffer(input.data(), length);
            SpeedMode(false);
            LOA_Resolve();
            if (!set) break;
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2100);
            OBJ_pst_GetCollision(o)->pst_CobSet = set;
            Exercise(o);
            break;
        }
        case 3: {
            COL_tdst_ZoneDefinition* def = COL_LoadZoneDefinitionFromBuffer(input.data(), length);
            SpeedMode(false);
            if (!def) break;
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2600);
            COL_CreateZoneSet(o);
            OBJ_pst_GetCollision(o)->pst_ZoneSet->pst_Definition = def;
            Exercise(o);
            break;
        }
        case 4: {
            COL_tdst_ZoneSet* set = COL_LoadZoneSetFromBuffer(input.data(), length);
            SpeedMode(false);
            LOA_Resolve();
            if (!set) break;
            if (!set->pst_Definition) set->pst_Definition = ToolDefinition();
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2600);
            OBJ_pst_GetCollision(o)->pst_ZoneSet = set;
            Exercise(o);
            break;
        }
        default: {
            GRP_tdst_Group* g = GRP_CreateGroup();
            TAB_FreeTable(g->pst_AllObjects);
            OBJ_Free(g->pst_AllObjects);
            g->pst_AllObjects = static_cast<TAB_tdst_PFTable*>(GRP_LoadObjectListFromBuffer(input.data(), length));
            SpeedMode(false);
            LOA_Resolve();
            for (uint32_t i = 0; i <= GRP_ul_GetNbEntries(g); ++i) GRP_GetObjectByIndex(g, i);
            GRP_Free(g);
            break;
        }
        }
    } catch (const Fatal&) {
    }
    SpeedMode(false);
    LOA_FreeTables();
    return 0;
}
