#include <cstring>

#include "GameScripts/AIkeytable.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "ScriptWriter.h"
#include "UniverseFixture.h"

namespace universetest {
namespace {

constexpr uint32_t kW1 = 0x00C10000u;
constexpr uint32_t kO1 = 0x00D00001u, kO2 = 0x00D00002u;
constexpr uint32_t kList = 0x00B0000Au;
constexpr uint32_t kScriptBase = 0x00E00000u;  // the sample script's files
constexpr uint32_t kIdentityScripted = 0x20 | 0x2000;

uint64_t g_counter = 0;
uint64_t RacingCounter() { return g_counter += LOA_gull_SliceTicks + 1; }

// The loader thread loads a world whose objects have scripts: the script
// files load and resolve on whichever thread holds the turn, and the
// objects end up with resolved instances that share one model.
TEST_F(UniverseTest, ScriptedObjectsLoadThroughTheLoaderThread) {
    const std::vector<Bytes> script = scripttools::BuildSampleScript(kScriptBase);
    for (uint32_t place = 0; place < scripttools::kSampleCount; ++place) Add(kScriptBase + place, script[place]);
    // The second object's instance has no instance variable set.
    const uint32_t plain_instance = kScriptBase + 0x100;
    Add(plain_instance, scripttools::BuildInstance(kScriptBase + scripttools::SampleFile::Model, 0));
    worldtools::GaoDesc scripted;
    scripted.identity = kIdentityScripted;
    scripted.instanceKey = kScriptBase + scripttools::SampleFile::Instance;
    AddObject(kO1, scripted);
    scripted.instanceKey = plain_instance;
    AddObject(kO2, scripted);
    AddWorld(kW1, {kO1, kO2});
    AddList(kList, {World(kW1)});
    Open();
    LOA_gb_DynamicLoading = 1;
    // Every yield point hands the turn back: the load is cut into many turns.
    LOA_gpfn_PerformanceCounter = RacingCounter;
    WOR_LoadUniverse(kUniverseKey);
    ASSERT_NE(WOR_gpst_Loader, nullptr);
    ASSERT_NE(WOR_RequestWorldList(kList), nullptr);
    EXPECT_NE(WOR_gpst_Loader->pst_Thread->ThreadId(), plat::CurrentThreadId());

    AI_Instance* a = Loaded(kO1)->pst_Extended->pst_Ai;
    AI_Instance* b = Loaded(kO2)->pst_Extended->pst_Ai;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->pst_Model, nullptr);
    EXPECT_EQ(a->pst_Model, b->pst_Model);
    EXPECT_EQ(a->pst_Model->uc_Resolved, 1);
    // One per instance (the game's key table holds compiled code).
    EXPECT_EQ(a->pst_Model->uw_NbRefs, 2);
    ASSERT_NE(a->pc_VarsBufferInit, nullptr);
    ASSERT_NE(b->pc_VarsBufferInit, nullptr);
    int32_t life_a, life_b;
    std::memcpy(&life_a, a->pc_VarsBufferInit, 4);
    std::memcpy(&life_b, b->pc_VarsBufferInit, 4);
    EXPECT_EQ(life_a, 4);  // from the instance variable set
    EXPECT_EQ(life_b, 3);  // the model's
    const AI_Function* track = a->pst_Model->ppst_Functions[0];
    ASSERT_NE(track, nullptr);
    EXPECT_NE(track->pst_Nodes[0].uc_Flags & AI_C_NodeFlag_Resolved, 0);
    // The world list's load bound the script-defined call to its record.
    const AI_DynAIFunctionTT* r = AI_FindDynAIFunction(7);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pst_Definition, &track->pst_Nodes[2]);
    EXPECT_EQ(track->pst_Nodes[4].w_Param, r->i_Index);
    EXPECT_EQ(AI_gi_DynAINodeLevel[0], 0);
    EXPECT_EQ(AI_gi_DynAINodeLevel[1], 0);
}

}  // namespace
}  // namespace universetest
