// Loads arbitrary bytes as a graphic object file through the loader
// callback, from a tool-built archive or from a speed-mode stream of it. The
// first byte chooses the form (bit 0); the rest is the file (8-byte header,
// then the kind's record: meshes, materials, lights, level-of-detail
// selectors, screen texts, particle generators, triangle lists and the type
// 6 and 13 records). A prebuilt vertex and index data file lies beside
// it under a key the input cannot name otherwise than on purpose, so that a
// mesh's prebuilt-data reference may find it. The object is released again.
// The file's own key is chosen so that the input never names it: a
// multi-material that named itself would hold itself, which no release can
// undo.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/streamreader.h"
#include "FuzzSupport.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "MeshWriter.h"
#include "archive/ArchiveWriter.h"

namespace {

struct Fatal {};

void Throw(const char*, int, const char*, const char*, const char*) { throw Fatal{}; }

constexpr uint32_t kPrebuilt = 0x4E000010;

meshtools::Bytes Prebuilt() {
    meshtools::Prebuilt p;
    p.count = 3;
    p.size = 4;
    p.vertices.assign(12, 7);
    p.indices = {{0, 1, 2}};
    return meshtools::BuildPrebuilt(p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    MATH_InitModule();
    BIG_SetFailureHandler(Throw);
    BIG_CreateStreamReader();
    LOA_SetRedirectIndex(4);
    TAB_InitRegistry();
    GOBJ_InitTypeTable();
    MTL_InitModule();
    MESH_InitModule();
    LGT_InitModule();
    LOD_InitModule();
    GOBJ_InitType6();
    GOBJ_InitType12();
    GOBJ_InitType13();
    TXO_InitModule();
    PART_InitModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool stream = data[0] & 1;
    const std::vector<uint8_t> input(data + 1, data + size);
    uint32_t key = 0;
    for (uint32_t candidate = 0x4F000001; candidate < 0x4F100000 && !key; candidate += 0x1001) {
        if (!fuzzsupport::Mentions(input, candidate)) key = candidate;
    }
    if (!key) return 0;
    archive::ArchiveWriter writer;
    writer.AddFile(kPrebuilt, Prebuilt());
    if (stream) {
        archive::StreamWriter s;
        s.AddFile(key, input);
        writer.AddStream(0xFF000000u | LOA_GetBinKeyIndex(key), s.Finish());
    } else {
        writer.AddFile(key, input);
    }
    const std::string path = (fuzzsupport::EnterWorkFolder() / "graphics.bf").string();
    const archive::Bytes bytes = writer.Build();
    fuzzsupport::WriteFile(path, bytes.data(), bytes.size());
    LOA_InitTables();
    TEX_InitList();
    try {
        BIG_Open(path.c_str());
        uint32_t position = 0;
        // A key the loader tables would take as the archive position of the file.
        if (!(BIG_b_FindKey(key, &position) && fuzzsupport::Mentions(input, position))) {
            if (stream) {
                LOA_gb_DynamicLoading = 1;
                LOA_BeginSpeedMode(key, 0);
            }
            GraphicObject* go = nullptr;
            LOA_MakeFileRef(key, reinterpret_cast<void**>(&go), GOBJ_LoadFromKey, LOA_C_MustExist);
            LOA_Resolve();
            if (stream && LOA_IsSpeedModeReading()) LOA_EndSpeedMode();
            if (go) GOBJ_CallRelease(GOBJ_CallAddRef(go));
        }
    } catch (const Fatal&) {
    }
    if (LOA_IsSpeedModeReading()) LOA_EndSpeedMode();
    LOA_gb_DynamicLoading = 0;
    LOA_gul_CurrentStreamKey = 0;
    LOA_InitKeyIndexTable(0);
    BIG_Close();
    TEX_CloseList();
    LOA_FreeTables();
    return 0;
}
