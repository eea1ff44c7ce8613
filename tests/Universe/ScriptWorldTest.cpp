// Scripts on loaded worlds: the world functions run through their node
// handlers on worlds loaded from a tool-built archive, and objects whose
// files name one script instance.

#include <algorithm>
#include <cstring>

#include "GameScripts/AIkeytable.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "ScriptRun/ScriptRunFixture.h"
#include "ScriptWriter.h"
#include "UniverseFixture.h"
#include "PCShell/PCvideo.h"
#include "PCShell/PCvideoplayer.h"

namespace universetest {
namespace {

constexpr uint32_t kW1 = 0x00C10000u, kW2 = 0x00C20000u;
constexpr uint32_t kO1 = 0x00D00001u, kO2 = 0x00D00002u, kO3 = 0x00D00003u, kO9 = 0x00D00009u;
constexpr uint32_t kListA = 0x00B0000Au, kListB = 0x00B0000Bu;
constexpr uint32_t kScriptBase = 0x00E00000u;  // the sample script's files
constexpr uint32_t kIdentityScripted = 0x20 | 0x2000;

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

class ScriptWorld : public UniverseTest {
protected:
    void SetUp() override {
        UniverseTest::SetUp();
        AI_InitTables();
        AI_SetRunFailureHandler(scriptrun::ThrowFatal);
        AI_SetLoadFailureHandler(scriptrun::ThrowFatal);
        AI_ResetContext();
    }
    void TearDown() override {
        for (AI_Function* f : functions_) scriptrun::FreeFunction(f);
        AI_ResetContext();
        UniverseTest::TearDown();
        AI_ResetDynAIFunctions();
        AI_ClearDynAINodeStacks();
        AI_SetRunFailureHandler(nullptr);
        AI_SetLoadFailureHandler(nullptr);
    }

    // Walks the assembled program on the object (its instance, if any, is
    // the current one); the stack stays as the program left it.
    void Run(const std::string& text, OBJ_tdst_GameObject* on) {
        AI_Function* f = scriptrun::AssembleFunction(text);
        functions_.push_back(f);
        AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = on;
        AI_gpst_CurrentInstance = AI_gpst_TargetInstance = on ? AI_pst_GetInstance(on) : nullptr;
        uintptr_t word = 0;
        scriptrun::WalkFunction(f, &word);
    }

    std::vector<AI_Function*> functions_;
};

TEST_F(ScriptWorld, ChangingTheListLoadsItThenTakesTheLoadingMovieFromThePlayer) {
    AddWorld(kW1, {kO1, kO2});
    AddList(kListA, {World(kW1)});
    Open();
    WOR_LoadUniverse(kUniverseKey);
    CapturedLog log;
    TestTrace_Log().clear();
    Run("const int " + Hex(kListA) + "\nfunc 8006", nullptr);
    ASSERT_EQ(AI_gi_StackLevel, 1);
    EXPECT_EQ(scriptrun::TopInt(), 0);
    EXPECT_EQ(scriptrun::TopType(), AI_C_TypeIndex_Int);
    EXPECT_NE(WOR_pst_GetLoadedWorld(kW1), nullptr);
    EXPECT_EQ(WOR_gul_MainWorldKey, kW1);
    EXPECT_NE(log.Text().find("Loading WOL: 0X" + Hex(kListA).substr(2)), std::string::npos) << log.Text();
    // The player was asked for its movie and stopped; it had none open, so
    // the video layer gets none.
    ASSERT_NE(PCVideoPlayer::Existing(), nullptr);
    EXPECT_FALSE(PCVideoPlayer_IsThreadRunning());
    EXPECT_EQ(VIDEO_GetMovieHandle(), nullptr);
}

TEST_F(ScriptWorld, ResolveKeyAnswersOnlyForLoadedObjects) {
    AddWorld(kW1, {kO1, kO2});
    AddObject(kO9, {});
    AddList(kListA, {World(kW1)});
    Open();
    WOR_LoadUniverse(kUniverseKey);
    WOR_LoadWorldList(kListA, 0);
    struct Case {
        uint32_t key;
        uint32_t expected;
    } cases[] = {
        {kO1, plat::ToEngineAddress(Loaded(kO1))},
        {kO2, plat::ToEngineAddress(Loaded(kO2))},
        {kO9, BIG_C_InvalidKey},         // in the archive, not loaded
        {0x00D0FFFFu, BIG_C_InvalidKey},  // not in the archive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.key));
        Run("const int " + Hex(c.key) + "\nfunc 8025", nullptr);
        ASSERT_EQ(AI_gi_StackLevel, 1);
        EXPECT_EQ(static_cast<uint32_t>(scriptrun::TopInt()), c.expected);
        EXPECT_EQ(scriptrun::TopType(), AI_C_TypeIndex_GameObject);
    }
}

// A portal object of the loaded world with a spherical volume, and a
// scripted stand-in whose variables hold an array of two objects (dimension
// word, then elements): its script registers the portal through ".".
class Portals : public ScriptWorld {
protected:
    void SetUp() override {
        ScriptWorld::SetUp();
        AddWorld(kW1, {kO1, kO2, kO3});
        AddList(kListA, {World(kW1)});
        Open();
        WOR_LoadUniverse(kUniverseKey);
        WOR_LoadWorldList(kListA, 0);
        world = WOR_pst_GetLoadedWorld(kW1);
        ASSERT_NE(world, nullptr);
        portal = Loaded(kO3);
        ASSERT_NE(portal, nullptr);
        const MATH_tdst_Vector centre = {0, 0, 0}, scale = {1, 1, 1};
        OBJ_BV_InitSphere(portal->pst_BV, &centre, 5.0f, &scale);
        ASSERT_EQ(OBJ_BV_GetType(portal->pst_BV), OBJ_C_BV_Sphere);
        model = scriptrun::NewModel();
        instance = scriptrun::NewInstance(model);
        const uint32_t words[3] = {2, plat::ToEngineAddress(Loaded(kO1)), plat::ToEngineAddress(Loaded(kO2))};
        std::memcpy(instance->pc_VarsBuffer, words, sizeof words);
        scripted = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
        scripted->pst_Extended->pst_Ai = instance;
    }
    void TearDown() override {
        if (scripted) {
            scripted->pst_Extended->pst_Ai = nullptr;
            OBJ_GameObject_Remove(scripted, 0);
            scriptrun::FreeInstance(instance);
            scriptrun::FreeModel(model);
        }
        ScriptWorld::TearDown();
    }

    // a, b, the list (element 0 of the array variable), count, e; then the
    // object the call acts on and ".".
    static std::string AddPortal(int32_t count, uint32_t on = kO3) {
        return "const int " + Hex(kW1 + 0x100) + "\nconst int " + Hex(kListB) +
               "\nconst int 0\nvar1 int 0\nconst int " + std::to_string(count) + "\nconst int 1\nconst object " +
               Hex(on) + "\nkw dot\nfunc 8026";
    }

    WOR_tdst_World* world = nullptr;
    OBJ_tdst_GameObject* portal = nullptr;
    OBJ_tdst_GameObject* scripted = nullptr;
    AI_Model* model = nullptr;
    AI_Instance* instance = nullptr;
};

TEST_F(Portals, AddingTwiceKeepsOneRecordWithTheListedObjects) {
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Run(AddPortal(2), scripted);
        EXPECT_EQ(AI_gi_StackLevel, 0);
        EXPECT_EQ(AI_gpst_TargetGameObject, scripted);
        ASSERT_EQ(world->ul_NbSectors, 1u);
        const WOR_tdst_Sector* s = world->dpst_Sectors[0];
        EXPECT_EQ(s->pst_Portal, portal);
        EXPECT_EQ(s->ul_WorldKey, kW1 + 0x100);
        EXPECT_EQ(s->ul_ListKey, kListB);
        EXPECT_EQ(s->ul_RemovalYields, 1u);
        ASSERT_EQ(s->i_NbNotified, 2);
        EXPECT_EQ(s->dpst_Notified[0], Loaded(kO1));
        EXPECT_EQ(s->dpst_Notified[1], Loaded(kO2));
    }
    // The direct body answers the record's index, a new one for another portal.
    EXPECT_EQ(AI_EvalFunc_AddPortal_C(portal, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(AI_EvalFunc_AddPortal_C(Loaded(kO1), 0, 0, nullptr, 0, 0), 1);
    EXPECT_EQ(world->ul_NbSectors, 2u);
    AI_EvalFunc_RemovePortal_C(Loaded(kO1));
    EXPECT_EQ(world->ul_NbSectors, 1u);
}

TEST_F(Portals, TheListIsReadOnlyInsideItsStorage) {
    // The array's elements start 4 bytes into the variables.
    const int32_t room = static_cast<int32_t>((scriptrun::kVarsSize - 4) / 4);
    struct Case {
        int32_t count;
        bool fatal;
        int32_t notified;
    } cases[] = {{0, false, 0}, {-3, false, 0}, {room, false, room}, {room + 1, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const std::string fatal = scriptrun::FatalOf([&] { Run(AddPortal(c.count), scripted); });
        if (c.fatal) {
            EXPECT_NE(fatal.find("address outside its storage"), std::string::npos) << fatal;
            EXPECT_EQ(world->ul_NbSectors, 0u);
            continue;
        }
        EXPECT_EQ(fatal, "");
        ASSERT_EQ(world->ul_NbSectors, 1u);
        EXPECT_EQ(world->dpst_Sectors[0]->i_NbNotified, c.notified);
        AI_EvalFunc_RemovePortal_C(portal);
    }
}

TEST_F(Portals, AnObjectWithoutASphereIsRefused) {
    EXPECT_NE(OBJ_BV_GetType(Loaded(kO2)->pst_BV), OBJ_C_BV_Sphere);
    EXPECT_EQ(scriptrun::FatalOf([&] { Run(AddPortal(2, kO2), scripted); }),
              "AddPortal: Object must have a spherical BV");
    EXPECT_EQ(world->ul_NbSectors, 0u);
}

// Two holders of one instance file: each object runs and frees an instance
// of its own, whatever held the file first.
class SharedInstance : public ScriptWorld {
protected:
    static constexpr uint32_t kInstance = kScriptBase + scripttools::SampleFile::Instance;

    void Load(uint32_t universe) {
        const std::vector<Bytes> script = scripttools::BuildSampleScript(kScriptBase);
        for (uint32_t place = 0; place < scripttools::kSampleCount; ++place) Add(kScriptBase + place, script[place]);
        worldtools::GaoDesc scripted;
        scripted.identity = kIdentityScripted;
        scripted.instanceKey = kInstance;
        AddObject(kO1, scripted);
        AddObject(kO2, scripted);
        AddWorld(kW1, {kO1, kO2});
        AddList(kListA, {World(kW1)});
        Open(universe);
        WOR_LoadUniverse(BIG_gst.st_ToSave.ul_UniverseKey);
        // The universe's own calls bind before the list drops the tables.
        AI_ResolveDynAINodes();
        WOR_LoadWorldList(kListA, 0);
    }

    void ExpectOwnInstances(int holders) {
        AI_Instance* a = Loaded(kO1)->pst_Extended->pst_Ai;
        AI_Instance* b = Loaded(kO2)->pst_Extended->pst_Ai;
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_NE(a, AI_gpst_GlobalInstance);
        EXPECT_NE(b, AI_gpst_GlobalInstance);
        EXPECT_EQ(a->pst_Owner, Loaded(kO1));
        EXPECT_EQ(b->pst_Owner, Loaded(kO2));
        ASSERT_EQ(a->pst_Model, b->pst_Model);
        // One per instance (the game's key table holds compiled code).
        EXPECT_EQ(a->pst_Model->uw_NbRefs, holders);
        // Buffers of their own, each with the instance set's value.
        ASSERT_NE(a->pc_VarsBuffer, nullptr);
        ASSERT_NE(b->pc_VarsBuffer, nullptr);
        EXPECT_NE(a->pc_VarsBuffer, b->pc_VarsBuffer);
        EXPECT_NE(a->pc_VarsBufferInit, b->pc_VarsBufferInit);
        int32_t life_a, life_b;
        std::memcpy(&life_a, a->pc_VarsBuffer, 4);
        std::memcpy(&life_b, b->pc_VarsBuffer, 4);
        EXPECT_EQ(life_a, 4);
        EXPECT_EQ(life_b, 4);
        // A change to one is not the other's.
        const int32_t changed = 11;
        std::memcpy(a->pc_VarsBuffer, &changed, 4);
        std::memcpy(&life_b, b->pc_VarsBuffer, 4);
        EXPECT_EQ(life_b, 4);
    }
};

TEST_F(SharedInstance, TwoObjectsNamingOneFile) {
    Load(kUniverseKey);
    // The first object keeps the loaded record.
    EXPECT_EQ(plat::ToEngineAddress(Loaded(kO1)->pst_Extended->pst_Ai),
              LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(kInstance)));
    ExpectOwnInstances(2);
}

TEST_F(SharedInstance, TheUniverseAndTwoObjectsNamingOneFile) {
    Load(kInstance);
    ASSERT_NE(AI_gpst_GlobalInstance, nullptr);
    EXPECT_EQ(plat::ToEngineAddress(AI_gpst_GlobalInstance), LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(kInstance)));
    ExpectOwnInstances(3);
}

// Freeing on the loader thread: a world whose objects have scripts leaves
// the loaded set in a background list load, and its instances and their
// model are freed with the loader's yield points on the way.
int32_t CompiledTrack() { return 1000; }
const AI_tdst_KeyToNativeCode kCompiled[] = {
    {kScriptBase + scripttools::SampleFile::Track, CompiledTrack},
    {AI_C_NativeKeyEnd, nullptr},
};
uint64_t g_counter = 0;
uint64_t RacingCounter() { return g_counter += LOA_gull_SliceTicks + 1; }
std::vector<std::string> g_yields;

class ScriptFreeing : public ScriptWorld {
protected:
    void TearDown() override {
        cLoader_gpfn_OnYield = nullptr;
        for (OBJ_tdst_GameObject* o : {portal_b, portal_c, actor}) {
            if (o) OBJ_GameObject_Remove(o, 0);
        }
        ScriptWorld::TearDown();
        AI_gpst_TestKeyToNativeCode = nullptr;
    }

    // A portal object of the world toward the list and its world: sphere of
    // radius 5 at the origin, far side +y.
    OBJ_tdst_GameObject* Portal(uint32_t world_key, uint32_t list, uint32_t beyond) {
        WOR_tdst_World* w = WOR_pst_GetLoadedWorld(world_key);
        EXPECT_NE(w, nullptr);
        OBJ_tdst_GameObject* p = OBJ_GameObject_Create(0);
        p->pst_World = w;
        p->pst_BV[3] = 5.0f;
        const float box[6] = {-1.0f, -0.5f, 0.0f, 1.0f, 0.5f, 3.0f};
        std::copy(box, box + 6, p->pst_BV + 6);
        WOR_AddSectorObject(p, beyond, list, nullptr, 0, 1);
        return p;
    }
    void Place(float x, float y, float z) {
        const MATH_tdst_Vector at = {x, y, z};
        OBJ_SetPosition(actor, &at);
    }
    bool LoadInTheBackground() {
        for (int frame = 0; frame < 100000; ++frame) {
            WOR_TrackSector(actor, 1);
            if (WOR_gpst_Loader->IsIdle()) return true;
        }
        return false;
    }

    OBJ_tdst_GameObject* portal_b = nullptr;
    OBJ_tdst_GameObject* portal_c = nullptr;
    OBJ_tdst_GameObject* actor = nullptr;
};

TEST_F(ScriptFreeing, InstancesAndTheirModelYieldWhileTheLoaderFreesThem) {
    constexpr uint32_t kW3 = 0x00C30000u, kListC = 0x00B0000Cu;
    AI_gpst_TestKeyToNativeCode = kCompiled;
    const std::vector<Bytes> script = scripttools::BuildSampleScript(kScriptBase);
    for (uint32_t place = 0; place < scripttools::kSampleCount; ++place) Add(kScriptBase + place, script[place]);
    worldtools::GaoDesc scripted;
    scripted.identity = kIdentityScripted;
    scripted.instanceKey = kScriptBase + scripttools::SampleFile::Instance;
    AddObject(kO1, scripted);
    AddObject(kO2, scripted);
    AddWorld(kW1, {kO1, kO2});
    AddWorld(kW2, {kO3});
    AddWorld(kW3, {kO9});
    AddList(kListA, {World(kW1), World(kW2)});
    AddList(kListB, {World(kW2), World(kW3)});
    AddList(kListC, {World(kW3), World(kW2)});
    Open();
    LOA_gb_DynamicLoading = 1;
    WOR_LoadUniverse(kUniverseKey);
    ASSERT_NE(WOR_gpst_Loader, nullptr);
    ASSERT_NE(WOR_RequestWorldList(kListA), nullptr);
    AI_Model* model = Loaded(kO1)->pst_Extended->pst_Ai->pst_Model;
    ASSERT_NE(model, nullptr);
    // Compiled code is present: the model counts only its two instances.
    EXPECT_EQ(model->uw_NbRefs, 2);

    // List B loads behind the player's back; passing its portal switches
    // to it and keeps W1 loaded, outside the live set.
    portal_b = Portal(kW2, kListB, kW3);
    actor = OBJ_GameObject_Create(0);
    actor->pst_World = WOR_pst_GetLoadedWorld(kW2);
    AI_gpst_MainActors[0] = actor;
    Place(0, -1, 0);
    LOA_gpfn_PerformanceCounter = RacingCounter;
    ASSERT_TRUE(LoadInTheBackground());
    Place(0, 0.5f, 1);
    WOR_TrackSector(actor, 1);
    ASSERT_EQ(actor->pst_World, WOR_pst_GetLoadedWorld(kW3));
    ASSERT_NE(WOR_pst_GetLoadedWorld(kW1), nullptr);

    // List C no longer names W1: its load frees W1 on the loader thread,
    // every yield point handing the turn back.
    portal_c = Portal(kW3, kListC, kW3);
    Place(0, -1, 0);
    g_yields.clear();
    cLoader_gpfn_OnYield = [](const char* label) { g_yields.emplace_back(label); };
    ASSERT_TRUE(LoadInTheBackground());
    cLoader_gpfn_OnYield = nullptr;
    EXPECT_EQ(WOR_pst_GetLoadedWorld(kW1), nullptr);
    // Each instance: at its start and after its model (the instance sets
    // were applied and freed at load). The model, freed with the second:
    // after its variable set and after each of its two functions.
    EXPECT_EQ(Count(g_yields, "AI_FreeInstance"), 4u);
    EXPECT_EQ(Count(g_yields, "AI_FreeModel"), 3u);
}

}  // namespace
}  // namespace universetest
