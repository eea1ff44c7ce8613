#pragma once
// Universe tests: world lists, worlds and objects are built with the data
// writers, packed into a temporary archive and loaded by the engine; the
// loader thread runs for real. The archive's fatal errors throw here; the
// tear down closes the universe (stopping the loader), the archive and the
// loader tables, and puts the globals back.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/streamreader.h"
#include "fixtures/CallTrace.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORsector.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/Kernel.h"
#include "TextureWriter.h"
#include "UniverseWriter.h"
#include "WorldWriter.h"
#include "archive/ArchiveWriter.h"
#include "fixtures/TestSupport.h"

namespace universetest {

using Bytes = std::vector<uint8_t>;
using Keys = std::vector<uint32_t>;
using universetools::ListEntry;
using universetools::SubList;
using universetools::World;

constexpr uint32_t kUniverseKey = 0x00A00001u;

struct Fatal {
    std::string message;
};

inline void ThrowFatal(const char*, int, const char*, const char* message, const char*) {
    throw Fatal{message ? message : ""};
}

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

inline size_t Count(const std::vector<std::string>& names, const std::string& name) {
    size_t n = 0;
    for (const auto& s : names) n += s == name;
    return n;
}

// The game's log written into a folder of its own for the scope.
class CapturedLog {
public:
    CapturedLog() : old_(plat::CurrentFolder()) {
        plat::SetCurrentFolder(dir_.path());
        PC_OpenLog();
        banner_ = dir_.Read("QAR.LOG").size();
    }
    ~CapturedLog() {
        PC_CloseLog();
        plat::SetCurrentFolder(old_);
    }
    std::string Text() const { return dir_.Read("QAR.LOG").substr(banner_); }

private:
    testsupport::TempDir dir_;
    std::string old_;
    size_t banner_ = 0;
};

class UniverseTest : public testing::Test {
protected:
    void SetUp() override {
        BIG_CreateStreamReader();  // speed mode reads through it
        BIG_SetFailureHandler(ThrowFatal);
        LOA_SetRedirectIndex(4);
        LOA_InitTables();
        TAB_InitRegistry();
        NET_InitModule();
        WOR_InitModule();
        TEXT_InitLanguage();
        TEX_InitList();  // visuals take shared textures
        TestTrace_Log().clear();
        TestTrace_Enable(true);
    }

    void TearDown() override {
        TestTrace_Enable(false);
        TestTrace_gpfn_Observer = nullptr;
        CloseUniverseWithObjects();
        TEXT_FreeAllBanks(1);
        WOR_FreeWorldListIndex();
        NET_CloseModule();
        if (LOA_IsSpeedModeReading()) LOA_EndSpeedMode();
        LOA_gb_DynamicLoading = 0;
        LOA_gul_CurrentStreamKey = 0;
        LOA_InitKeyIndexTable(0);
        BIG_Close();
        ENG_gb_Quit = 1;
        BIG_FreeGlobalBuffers();
        ENG_gb_Quit = 0;
        LOA_FreeTables();
        TAB_CloseRegistry();
        TEX_CloseList();
        BIG_SetFailureHandler(nullptr);
        WOR_gpst_CurrentWorld = nullptr;
        WOR_gpst_DefaultWorld = nullptr;
        WOR_gpst_WorldBeingLoaded = nullptr;
        WOR_gpst_DisplayWorld = nullptr;
        WOR_gpst_CurrentSector = nullptr;
        AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
        WOR_gb_FirstList = 1;
        WOR_gb_ResetScripts = 1;
        WOR_gb_ListChanged = 0;
        WOR_gul_ListBankSetKey = BIG_C_InvalidKey;
        WOR_gul_MainWorldKey = BIG_C_InvalidKey;
        ENG_gb_RestartRequest = 0;
        ENG_gb_InMainLoop = 0;
        TEXT_gul_CurrentListKey = BIG_C_InvalidKey;
        LOA_gpfn_PerformanceCounter = plat::PerformanceCounter;
        LoaderThread_gst_Platform = LoaderThread_gst_DefaultPlatform;
        TIM_gb_ReuseFrameDelta = 0;
    }

    // Without dynamic loading nothing frees the worlds the main thread
    // merged, nor (by design of the world close) their objects: the tests
    // free them, each once, so that no block outlives the test.
    static void CloseUniverseWithObjects() {
        std::set<OBJ_tdst_GameObject*> objects;
        std::vector<WOR_tdst_World*> worlds;
        if (!LOA_gb_DynamicLoading && WOR_gpst_LoadedWorldKeys) {
            for (uint32_t key : *WOR_gpst_LoadedWorldKeys) {
                if (WOR_tdst_World* w = WOR_pst_GetLoadedWorld(key)) worlds.push_back(w);
            }
            if (WOR_gpst_SuperWorld) worlds.push_back(WOR_gpst_SuperWorld);
            for (WOR_tdst_World* w : worlds) {
                for (OBJ_tdst_GameObject* o : Objects(w->st_AllWorldObjects)) objects.insert(o);
            }
            worlds.pop_back();
        }
        WOR_CloseUniverse();
        for (WOR_tdst_World* w : worlds) WOR_World_Destroy(w);
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, 0);
    }

    // ---------------------------------------------------------------- files
    void Add(uint32_t key, Bytes data) { files_[key] = std::move(data); }

    // A world of plain objects: its .wow, its object list (key + 0x10) and
    // one .gao per object key given.
    void AddWorld(uint32_t key, const Keys& objects, worldtools::WowDesc d = {}) {
        d.objectCount = static_cast<uint32_t>(objects.size());
        d.objectListKey = key + 0x10;
        Add(key, worldtools::BuildWow(d));
        Add(key + 0x10, worldtools::BuildObjectList(objects));
        for (uint32_t o : objects) {
            if (!files_.count(o)) AddObject(o, {});
        }
    }
    void AddObject(uint32_t key, worldtools::GaoDesc d) { Add(key, worldtools::BuildGao(d)); }
    // An object whose visual shares the texture of key `texture` (a 2 x 2
    // picture the archive holds): the texture pass of the first world
    // loaded with it uploads that texture through the display driver.
    void AddTexturedObject(uint32_t key, uint32_t texture) {
        worldtools::GaoDesc d;
        d.identity = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual;
        d.visual.textureKey = texture;
        AddObject(key, d);
        texturetools::Trailer t;
        t.width = t.height = 2;
        Add(texture, texturetools::BuildTextureFile(t, texturetools::BuildTga(2, 2, 32, Bytes(16, 0xFF), false)));
    }
    void AddList(uint32_t key, const std::vector<ListEntry>& entries) { Add(key, universetools::BuildWol(entries)); }

    // Writes the archive with every file added and opens it.
    void Open(uint32_t universe = kUniverseKey) {
        archive::ArchiveOptions options;
        options.universe_key = universe;
        archive::ArchiveWriter writer(options);
        for (auto& [key, data] : files_) writer.AddFile(key, data);
        for (auto& [key, data] : streams_) writer.AddStream(key, data);
        dir_.Write("test.bf", writer.Build());
        BIG_Open((dir_ / "test.bf").c_str());
    }

    static OBJ_tdst_GameObject* Loaded(uint32_t key) { return static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(key)); }

    std::map<uint32_t, Bytes> files_;
    std::map<uint32_t, Bytes> streams_;
    testsupport::TempDir dir_;
};

}  // namespace universetest
