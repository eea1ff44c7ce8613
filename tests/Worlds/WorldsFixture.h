#pragma once
// World and object tests: files are built with the world writers, packed into
// a temporary archive (or a speed-mode stream of it) and loaded by the
// engine. The archive's fatal errors throw here; the tear down closes the
// archive and the loader tables and forgets the world globals.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/streamreader.h"
#include "fixtures/CallTrace.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "WorldWriter.h"
#include "archive/ArchiveWriter.h"
#include "fixtures/TestSupport.h"

namespace worldtest {

using Bytes = std::vector<uint8_t>;
using worldtools::Form;
using worldtools::GaoDesc;
using worldtools::WowDesc;

struct Fatal {
    std::string message;
};

inline void ThrowFatal(const char*, int, const char*, const char* message, const char*) {
    throw Fatal{message ? message : ""};
}

// The objects of a table, in table order, free slots skipped.
inline std::vector<OBJ_tdst_GameObject*> Objects(const TAB_tdst_PFTable& t) {
    std::vector<OBJ_tdst_GameObject*> out;
    if (!t.p_Table) return out;
    for (const TAB_tdst_PFElem* e = t.p_Table; e < t.p_NextElem; ++e) {
        if (!TAB_IsFreeSlot(e->p_Pointer)) out.push_back(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
    }
    return out;
}

inline bool InTable(const TAB_tdst_PFTable& t, const OBJ_tdst_GameObject* o) {
    for (OBJ_tdst_GameObject* x : Objects(t)) {
        if (x == o) return true;
    }
    return false;
}

inline std::vector<OBJ_tdst_GameObject*> Objects(const LST_tdst_List& l) {
    std::vector<OBJ_tdst_GameObject*> out;
    for (LST_tdst_Node* n = l.pst_First; n; n = n->pst_Next) out.push_back(static_cast<OBJ_tdst_GameObject*>(n->p_Data));
    return out;
}

inline size_t TraceCount(const std::string& name) {
    size_t n = 0;
    for (const auto& s : TestTrace_Log()) n += s == name;
    return n;
}

class WorldsTest : public testing::Test {
protected:
    void SetUp() override {
        MATH_InitModule();
        BIG_CreateStreamReader();  // speed mode reads through it
        // The file devices run threads: death tests start a fresh child
        // rather than fork them.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        BIG_SetFailureHandler(ThrowFatal);
        LOA_SetRedirectIndex(4);
        LOA_InitTables();
        TAB_InitRegistry();
        TEX_InitList();  // visuals take shared textures
        MDF_InitTypeTable();
        TestTrace_Log().clear();
        TestTrace_Enable(true);
    }

    void TearDown() override {
        TestTrace_Enable(false);
        TestTrace_Log().clear();
        if (LOA_IsSpeedModeReading()) LOA_EndSpeedMode();
        LOA_gb_DynamicLoading = 0;
        LOA_gul_CurrentStreamKey = 0;
        LOA_InitKeyIndexTable(0);
        BIG_Close();
        ENG_gb_Quit = 1;
        BIG_FreeGlobalBuffers();
        ENG_gb_Quit = 0;
        LOA_FreeTables();
        TEX_CloseList();
        TAB_CloseRegistry();
        BIG_SetFailureHandler(nullptr);
        // Tests that start a graphics module (lights, meshes) leave its loader
        // in the shared type table: the next test starts from the defaults.
        GOBJ_InitTypeTable();
        WOR_gpst_CurrentWorld = nullptr;
        WOR_gpst_DefaultWorld = nullptr;
        WOR_gpst_WorldBeingLoaded = nullptr;
        AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    }

    // ---------------------------------------------------------------- files
    void Add(uint32_t key, Bytes data) { files_[key] = std::move(data); }
    void AddGao(uint32_t key, const GaoDesc& d, Form form = Form::File) { Add(key, worldtools::BuildGao(d, form)); }
    void AddWow(uint32_t key, const WowDesc& d, Form form = Form::File) { Add(key, worldtools::BuildWow(d, form)); }
    void AddObjectList(uint32_t key, const std::vector<uint32_t>& keys, Form form = Form::File) {
        Add(key, worldtools::BuildObjectList(keys, form));
    }

    // Writes the archive with every file added and opens it.
    void Open(archive::ArchiveWriter writer = archive::ArchiveWriter()) {
        for (auto& [key, data] : files_) writer.AddFile(key, data);
        dir_.Write("test.bf", writer.Build());
        BIG_Open((dir_ / "test.bf").c_str());
    }

    // Loads a .gao file through a reference, as the world loader does.
    OBJ_tdst_GameObject* LoadObject(uint32_t key) {
        OBJ_tdst_GameObject* o = nullptr;
        LOA_MakeFileRef(key, reinterpret_cast<void**>(&o), OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
        LOA_Resolve();
        return o;
    }

    // A full world (every table), as the SuperWorld or a world used directly.
    static WOR_tdst_World* FullWorld(uint32_t count = 16) {
        WOR_tdst_World* w = WOR_World_Create();
        WOR_InitObjectTables(w, count, 1);
        return w;
    }

    // Takes every object out of a world and frees it, then the world.
    static void DestroyWithObjects(WOR_tdst_World* w) {
        for (OBJ_tdst_GameObject* o : Objects(w->st_AllWorldObjects)) {
            OBJ_RemoveFromWorld(w, o);
            OBJ_GameObject_Remove(o, 0);
        }
        WOR_World_Destroy(w);
    }

    std::map<uint32_t, Bytes> files_;
    testsupport::TempDir dir_;
};

}  // namespace worldtest
