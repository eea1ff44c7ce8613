// Feeds arbitrary bytes to the collision loaders. The first byte chooses the
// file (its value / 2 modulo 6) and the form (bit 0):
//   0 game-material list, 1 cob, 2 cob set, 3 zone definition, 4 zone set,
//   5 object list of a group.
// In the archive form the bytes replace that file in a small tool-built
// world, which is then loaded from its archive, its objects resolved as the
// game resolves them, and destroyed. In the stream form (read as from a
// speed-mode stream) the bytes are loaded from memory and attached to game
// objects beside tool-built partners (a zone definition for a zone set, a
// zone set for a definition), resolved, looked up, duplicated, reset and
// freed.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "CollisionWriter.h"
#include "FuzzSupport.h"
#include "Libraries/ENGine/Sources/COLlision/COLcob.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "GroupWriter.h"
#include "MeshWriter.h"
#include "WorldWriter.h"
#include "archive/ArchiveWriter.h"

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

// The tool-built world's files, as offsets from a base key. The seeds name
// the base 0x53000000: materials, the triangle cob, the box cob and the zone
// definition sit where they point.
enum : uint32_t {
    kMaterials = 0x01, kTriangleCob = 0x02, kBoxCob = 0x03, kDefinition = 0x04,
    kWorld = 0x10, kObjectList = 0x11, kKeyList = 0x12,
    kObjectA = 0x20, kObjectB = 0x21,
    kCobSet = 0x30, kZoneSet = 0x31, kMesh = 0x32, kGroup = 0x33, kMembers = 0x34, kZoneSetB = 0x35,
};
constexpr uint32_t kAllFiles[] = {kMaterials, kTriangleCob, kBoxCob, kDefinition, kWorld, kObjectList, kKeyList,
                                  kObjectA, kObjectB, kCobSet, kZoneSet, kMesh, kGroup, kMembers, kZoneSetB};
// The file each choice replaces, and the files of the kind its references
// may name (any other key it names could be read as a file of another kind,
// a fault of the data the loader tables cannot see).
struct Choice {
    uint32_t replaced;
    std::vector<uint32_t> namable;
};
const Choice kChoices[6] = {
    {kMaterials, {}},
    {kTriangleCob, {kMaterials}},
    {kCobSet, {kTriangleCob, kBoxCob}},
    {kDefinition, {}},
    {kZoneSet, {kDefinition}},
    {kMembers, {kObjectA, kObjectB}},
};

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> ToolWorld(uint32_t base) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> files;
    worldtools::WowDesc wow;
    wow.objectCount = 2;
    wow.name = "Collision";
    wow.keyListKey = base + kKeyList;
    wow.objectListKey = base + kObjectList;
    files.push_back({base + kWorld, worldtools::BuildWow(wow)});
    const uint32_t objects[] = {base + kObjectA, base + kObjectB};
    files.push_back({base + kObjectList, worldtools::BuildObjectList(objects)});
    const uint32_t keys[] = {0x10, 0x20};
    files.push_back({base + kKeyList, worldtools::BuildKeyList(keys)});
    files.push_back({base + kMembers, worldtools::BuildObjectList(objects)});
    files.push_back({base + kGroup, grptools::BuildGroup(base + kMembers, 1)});

    // A mesh object with cobs and zones, and a member of a group with zones
    // of its own (a zone set belongs to one object).
    worldtools::GaoDesc a;
    a.identity = 0x1000 | 0x2000 | 0x4000 | 0x100 | 0x200;
    a.visual.graphicKey = base + kMesh;
    a.volume = {worldtools::Vec3{-1, -1, -1}, {1, 1, 1}, {}, {}};
    a.cobSetKey = base + kCobSet;
    a.collisionKey = base + kZoneSet;
    files.push_back({base + kObjectA, worldtools::BuildGao(a)});
    worldtools::GaoDesc b;
    b.identity = 0x2000 | 0x200 | 0x800000;
    b.groupKey = base + kGroup;
    b.collisionKey = base + kZoneSetB;
    files.push_back({base + kObjectB, worldtools::BuildGao(b)});

    files.push_back({base + kMesh, meshtools::BuildMesh(meshtools::BoxMesh(1, 2, 3))});
    files.push_back({base + kMaterials, coltools::BuildGameMaterials({{.id = 0}, {.id = 7, .flags = 0x1000}})});
    coltools::CobDesc triangles = coltools::CobFromMesh(meshtools::GridMesh(4, 4));
    triangles.materialsKey = base + kMaterials;
    coltools::FillNeighbours(triangles);
    files.push_back({base + kTriangleCob, coltools::BuildCob(triangles)});
    coltools::CobDesc box;
    box.kind = 1;
    box.shape = {1, 1, 1, -1, -1, -1};
    files.push_back({base + kBoxCob, coltools::BuildCob(box)});
    files.push_back({base + kCobSet, coltools::BuildCobSet({base + kTriangleCob, base + kBoxCob})});
    coltools::ZoneDefinitionDesc def;
    def.zones = {{.flags = 1, .shape = 2, .data = {0, 0, 1, 0.5f}}, {.shape = 1, .data = {1, 1, 1, 0, 0, 0}}};
    def.zdeToZone[0] = 0;
    files.push_back({base + kDefinition, coltools::BuildZoneDefinition(def)});
    files.push_back({base + kZoneSet, coltools::BuildZoneSet({.definitionKey = base + kDefinition, .slots = {0, 1}})});
    // Both zone sets share the definition, as objects of one kind do.
    files.push_back({base + kZoneSetB, coltools::BuildZoneSet({.definitionKey = base + kDefinition, .slots = {0}})});
    return files;
}

void RemoveObject(std::set<OBJ_tdst_GameObject*>& done, OBJ_tdst_GameObject* o) {
    if (!o || !done.insert(o).second) return;
    OBJ_GameObject_Remove(o, 0);
}

void LoadWorld(int which, const std::vector<uint8_t>& input) {
    const Choice& choice = kChoices[which];
    auto forbidden = [&](uint32_t offset) {
        if (offset == choice.replaced) return false;
        for (uint32_t n : choice.namable)
            if (n == offset) return false;
        return true;
    };
    uint32_t base = 0;
    for (uint32_t candidate = 0x53000000; candidate < 0x7F000000 && !base; candidate += 0x01000000) {
        bool clear = true;
        for (uint32_t offset : kAllFiles) clear = clear && !(forbidden(offset) && fuzzsupport::Mentions(input, candidate + offset));
        if (clear) base = candidate;
    }
    if (!base) return;
    archive::ArchiveWriter writer;
    for (auto& [key, bytes] : ToolWorld(base)) writer.AddFile(key, key == base + choice.replaced ? input : bytes);
    const std::string path = (fuzzsupport::EnterWorkFolder() / "collision.bf").string();
    const archive::Bytes archive_bytes = writer.Build();
    fuzzsupport::WriteFile(path, archive_bytes.data(), archive_bytes.size());

    try {
        BIG_Open(path.c_str());
        // A key the archive lacks is taken as its own locator, so a number
        // naming a file's position aliases that file.
        for (uint32_t offset : kAllFiles) {
            uint32_t position = 0;
            if (forbidden(offset) && BIG_b_FindKey(base + offset, &position) && fuzzsupport::Mentions(input, position)) {
                BIG_Close();
                return;
            }
        }
        if (WOR_tdst_World* w = WOR_World_Load(base + kWorld, 1)) {
            WOR_ResolveLoadedObjects(w);
            std::vector<OBJ_tdst_GameObject*> objects;
            for (TAB_tdst_PFElem* e = w->st_AllWorldObjects.p_Table; e && e < w->st_AllWorldObjects.p_NextElem; ++e) {
                if (TAB_IsFreeSlot(e->p_Pointer)) continue;
                auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
                Lookup(o);
                objects.push_back(o);
            }
            WOR_World_Destroy(w);
            std::set<OBJ_tdst_GameObject*> done;
            for (OBJ_tdst_GameObject* o : objects) RemoveObject(done, o);
            for (uint32_t key : {base + kObjectA, base + kObjectB})
                RemoveObject(done, static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(key)));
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
    // The mesh object's visual loads its mesh.
    GOBJ_InitTypeTable();
    MTL_InitModule();
    MESH_InitModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int which = (data[0] / 2) % 6;
    const bool stream = data[0] & 1;
    const std::vector<uint8_t> input(data + 1, data + size);
    const auto length = static_cast<uint32_t>(input.size());
    LOA_InitTables();
    if (!stream) {
        TEX_InitList();
        LoadWorld(which, input);
        TEX_CloseList();
        LOA_FreeTables();
        return 0;
    }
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
            ++def->uw_NbRefs;  // a set counts the definition it holds
            Exercise(o);
            break;
        }
        case 4: {
            COL_tdst_ZoneSet* set = COL_LoadZoneSetFromBuffer(input.data(), length);
            SpeedMode(false);
            LOA_Resolve();
            if (!set) break;
            if (!set->pst_Definition) {
                set->pst_Definition = ToolDefinition();
                if (set->pst_Definition) ++set->pst_Definition->uw_NbRefs;  // a set counts what it holds
            }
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
