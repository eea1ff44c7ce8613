// Loads arbitrary bytes as world data. The first byte chooses what the rest
// is:
//   0  a game object file, parsed from memory (its references find nothing);
//   1  the world file of a small tool-built world in a tool-built archive;
//   2  that world's object list;
//   3  that world's key list;
//   4  one of that world's game object files.
// The world is then loaded by key, its objects set up and resolved, and
// everything is freed again. Game object versions above 10 end the program
// by design; the version word of a game object is therefore taken modulo 11.
// The keys under which the world's own files are registered are chosen so
// that the input never names them, and an input that names their archive
// positions is passed over (the loader tables take a key the archive lacks
// as its own locator, so such a number aliases the file at that position):
// a key that names a file of another kind (a world where an object is
// expected) is a fault of the data that the loader tables cannot see.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "WorldWriter.h"
#include "archive/ArchiveWriter.h"

namespace {

struct Fatal {};

void Throw(const char*, int, const char*, const char*, const char*) { throw Fatal{}; }

std::vector<uint8_t> ClampGaoVersion(std::vector<uint8_t> bytes) {
    if (bytes.size() >= 8) {
        bytes[4] = static_cast<uint8_t>(bytes[4] % 11);
        bytes[5] = bytes[6] = bytes[7] = 0;
    }
    return bytes;
}

void RemoveObject(std::set<OBJ_tdst_GameObject*>& done, OBJ_tdst_GameObject* o) {
    if (!o || !done.insert(o).second) return;
    OBJ_GameObject_Remove(o, 0);
}

void LoadWorld(int which, const std::vector<uint8_t>& input) {
    // The registered files the input could name as another kind get keys it
    // does not name: for an object list the world and the key list; for a
    // world file or a game object file, whose keys also name collision data,
    // lights and the like, the objects too.
    std::vector<uint32_t> offsets = {0, 2, 16, 17, 18};
    if (which == 2) offsets = {0, 2};
    if (which == 3) offsets = {};
    uint32_t base = 0;
    for (uint32_t candidate = 0x31000000; candidate < 0x3F000000 && !base; candidate += 0x01000000) {
        bool clear = true;
        for (uint32_t offset : offsets) clear = clear && !fuzzsupport::Mentions(input, candidate + offset);
        if (clear) base = candidate;
    }
    if (!base) return;
    // A few bases serve every input: each sample world is built once.
    static std::map<uint32_t, worldtools::SampleWorld> worlds;
    auto built = worlds.find(base);
    if (built == worlds.end()) built = worlds.emplace(base, worldtools::BuildSampleWorld(base)).first;
    const worldtools::SampleWorld& sw = built->second;
    const uint32_t replaced[] = {sw.world, sw.objectList, sw.keyList, sw.objects[2]};
    archive::ArchiveWriter writer;
    for (const auto& [key, bytes] : sw.files) {
        if (key == replaced[which - 1]) writer.AddFile(key, which == 4 ? ClampGaoVersion(input) : input);
        else writer.AddFile(key, bytes);
    }
    const std::string path = (fuzzsupport::EnterWorkFolder() / "world.bf").string();
    const archive::Bytes archive_bytes = writer.Build();
    fuzzsupport::WriteFile(path, archive_bytes.data(), archive_bytes.size());

    try {
        BIG_Open(path.c_str());
        bool aliased = false;
        for (uint32_t offset : offsets) {
            uint32_t position = 0;
            if (BIG_b_FindKey(base + offset, &position)) aliased = aliased || fuzzsupport::Mentions(input, position);
        }
        if (aliased) {
            BIG_Close();
            return;
        }
        if (WOR_tdst_World* w = WOR_World_Load(sw.world, 1)) {
            WOR_ResolveLoadedObjects(w);
            std::set<OBJ_tdst_GameObject*> done;
            std::vector<OBJ_tdst_GameObject*> objects;
            for (TAB_tdst_PFElem* e = w->st_AllWorldObjects.p_Table; e && e < w->st_AllWorldObjects.p_NextElem; ++e) {
                if (!TAB_IsFreeSlot(e->p_Pointer)) objects.push_back(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
            }
            WOR_World_Destroy(w);
            for (OBJ_tdst_GameObject* o : objects) RemoveObject(done, o);
            // Objects loaded only as somebody's reference.
            for (uint32_t key : sw.objects) RemoveObject(done, static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(key)));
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
    // Objects' visuals load meshes and materials, and name textures.
    GOBJ_InitTypeTable();
    MTL_InitModule();
    MESH_InitModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int which = data[0] % 5;
    const std::vector<uint8_t> input(data + 1, data + size);
    LOA_InitTables();
    TEX_InitList();
    if (which == 0) {
        const std::vector<uint8_t> gao = ClampGaoVersion(input);
        OBJ_tdst_GameObject* o = OBJ_LoadGameObjectFromBuffer(gao.data(), static_cast<uint32_t>(gao.size()), 0x30000001);
        LOA_Resolve();  // no archive: every reference finds nothing
        if (o) OBJ_GameObject_Remove(o, 0);
    } else {
        LoadWorld(which, input);
    }
    TEX_CloseList();
    LOA_FreeTables();
    return 0;
}
