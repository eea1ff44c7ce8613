#include "Libraries/AIinterp/Sources/AIengine.h"
#include <algorithm>

#include "Libraries/AIinterp/Sources/AIload.h"
#include "ScriptWriter.h"
#include "UniverseFixture.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "fixtures/RecordingDriver.h"

namespace universetest {
namespace {

constexpr uint32_t kW1 = 0x00C10000u, kW2 = 0x00C20000u, kW3 = 0x00C30000u, kW4 = 0x00C40000u;
constexpr uint32_t kO1 = 0x00D00001u, kO2 = 0x00D00002u, kO3 = 0x00D00003u, kO4 = 0x00D00004u;
constexpr uint32_t kListA = 0x00B0000Au, kListB = 0x00B0000Bu, kListC = 0x00B0000Cu, kListD = 0x00B0000Du;
constexpr uint32_t kListE = 0x00B0000Eu, kListF = 0x00B0000Fu;

using WorldLists = UniverseTest;

WOR_tdst_KeySet Set(const Keys& keys) { return WOR_tdst_KeySet(keys.begin(), keys.end()); }

TEST_F(WorldLists, ExpansionCollectsEveryWorldAndFindsTheMainWorld) {
    AddList(kListA, {World(kW1), World(kW2)});
    // A list entry after the last world makes the sub-list's main world the main world.
    AddList(kListB, {World(kW3), SubList(kListA)});
    // A world after the sub-lists stays the main world.
    AddList(kListC, {SubList(kListA), World(kW4)});
    // A list that names itself does not expand again.
    AddList(kListD, {World(kW4), SubList(kListD)});
    Open();
    struct Case {
        uint32_t list;
        uint32_t main;
        Keys worlds;
    } cases[] = {
        {kListA, kW2, {kW1, kW2}},
        {kListB, kW2, {kW1, kW2, kW3}},
        {kListC, kW4, {kW1, kW2, kW4}},
        {kListD, kW4, {kW4}},
    };
    for (const Case& c : cases) {
        WOR_tdst_KeySet set;
        EXPECT_EQ(WOR_ExpandWorldList(c.list, &set), c.main) << std::hex << c.list;
        EXPECT_EQ(set, Set(c.worlds)) << std::hex << c.list;
    }
}

TEST_F(WorldLists, ListsThatNameEachOtherInACycleAreRefused) {
    // E -> F -> E, and a longer one: A -> B -> C -> A.
    AddList(kListE, {World(kW1), SubList(kListF)});
    AddList(kListF, {World(kW2), SubList(kListE)});
    AddList(kListA, {World(kW1), SubList(kListB)});
    AddList(kListB, {World(kW2), SubList(kListC)});
    AddList(kListC, {SubList(kListA), World(kW3)});
    Open();
    CapturedLog log;

    WOR_tdst_KeySet set;
    // The cycle's closing entry is refused: no main world comes back through it.
    EXPECT_EQ(WOR_ExpandWorldList(kListE, &set), 0u);
    EXPECT_EQ(set, Set({kW1, kW2}));
    set.clear();
    EXPECT_EQ(WOR_ExpandWorldList(kListA, &set), kW3);
    EXPECT_EQ(set, Set({kW1, kW2, kW3}));

    const std::string text = log.Text();
    EXPECT_NE(text.find("World list 0x00B0000F names world list 0x00B0000E, which names it back"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("World list 0x00B0000C names world list 0x00B0000A, which names it back"),
              std::string::npos)
        << text;
}

TEST_F(WorldLists, TheIndexReplacesListFilesAndRefusesWhatItCannotHold) {
    using universetools::IndexedList;
    struct Case {
        const char* name;
        Bytes index;
        Keys found;  // lists the index then holds
        const char* error;
    } cases[] = {
        {"good", universetools::BuildWorldListIndex({{kListA, {kW1, kW2}, {}}, {kListB, {kW3}, {}}}),
         {kListA, kListB}, nullptr},
        {"count past the end", universetools::BuildWorldListIndex({{kListA, {kW1}, {}}}, 0x40000000u),
         {kListA}, "names 1073741824 lists but holds at most"},
        {"world count past the end",
         universetools::BuildWorldListIndex({{kListA, {kW1}, {}}, {kListB, {kW2}, 1000}}), {kListA},
         "World list 0x00B0000B names 1000 worlds past the end of the index"},
    };
    for (const Case& c : cases) {
        files_.clear();
        Add(universetools::kWorldListIndexKey, c.index);
        CapturedLog log;
        Open();  // the archive's open reads the index
        for (uint32_t list : {kListA, kListB}) {
            const bool expected = std::count(c.found.begin(), c.found.end(), list) > 0;
            EXPECT_EQ(WOR_FindListInIndex(list) != nullptr, expected) << c.name << std::hex << " " << list;
        }
        if (const WOR_tdst_ListIndexRecord* r = WOR_FindListInIndex(kListA)) {
            EXPECT_EQ(r->pul_Keys[r->ul_NbWorlds - 1], c.found.size() == 2 ? kW2 : kW1) << c.name;
        }
        if (c.error) {
            EXPECT_NE(log.Text().find(c.error), std::string::npos) << c.name << log.Text();
        }
        BIG_Close();
    }
}

TEST_F(WorldLists, TheUniverseComesFromTheArchiveHeaderWithAnEmptySuperWorld) {
    Add(kUniverseKey, scripttools::BuildInstance(0, 0));  // the global instance
    Open();
    WOR_LoadUniverse(BIG_gst.st_ToSave.ul_UniverseKey);
    ASSERT_NE(WOR_gpst_SuperWorld, nullptr);
    EXPECT_NE(AI_gpst_GlobalInstance, nullptr);
    EXPECT_EQ(WOR_guc_PendingWorldChange, 254);
    EXPECT_EQ(WOR_GetWorldTableIndex(WOR_gpst_SuperWorld), 0);
    EXPECT_EQ(WOR_gpst_DefaultWorld, WOR_gpst_SuperWorld);
    const std::string first = WOR_gpst_SuperWorld->sz_Name;

    // Loading again replaces the merged world: the table never keeps the old one.
    WOR_LoadUniverse(BIG_C_InvalidKey);
    EXPECT_EQ(AI_gpst_GlobalInstance, nullptr);
    EXPECT_EQ(Objects(WOR_gst_WorldTable).size(), 1u);
    EXPECT_EQ(WOR_GetWorldTableIndex(WOR_gpst_SuperWorld), 0);
    EXPECT_NE(first, WOR_gpst_SuperWorld->sz_Name);
    EXPECT_EQ(first.rfind("SuperWorld ", 0), 0u);
}

TEST_F(WorldLists, MainThreadLoadsMergeWorldsAndKeepWhatTheNextListShares) {
    // The loaded worlds' textures go to the main display: the texture pass
    // of W3 uploads the texture its object shares.
    testsupport::TestDisplay display;
    testsupport::RecordingDriver::Install(display.get());
    ENG_gpst_MainDisplay = display.get();
    constexpr uint32_t kT4 = 0x00E00004u;
    AddTexturedObject(kO4, kT4);
    AddWorld(kW1, {kO1, kO2});
    AddWorld(kW2, {kO2, kO3});
    AddWorld(kW3, {kO3, kO4});
    AddList(kListA, {World(kW1), World(kW2)});
    AddList(kListB, {World(kW2), World(kW3)});
    Open();
    WOR_LoadUniverse(kUniverseKey);
    WOR_tdst_World* super = WOR_gpst_SuperWorld;

    EXPECT_EQ(WOR_LoadWorldList(kListA, 0), super);
    EXPECT_EQ(WOR_gul_MainWorldKey, kW2);
    EXPECT_EQ(*WOR_gpst_LoadedWorldKeys, (Keys{kW1, kW2}));
    EXPECT_EQ(WOR_gpst_DisplayWorld, super);
    EXPECT_EQ(WOR_gb_ListChanged, 1u);
    OBJ_tdst_GameObject* o1 = Loaded(kO1);
    OBJ_tdst_GameObject* o2 = Loaded(kO2);
    OBJ_tdst_GameObject* o3 = Loaded(kO3);
    ASSERT_TRUE(o1 && o2 && o3);
    // An object of two worlds is merged once and counted twice.
    EXPECT_EQ(Objects(super->st_AllWorldObjects).size(), 3u);
    EXPECT_EQ(o2->l_WorldCount, 2);
    EXPECT_EQ(o1->l_WorldCount, 1);
    EXPECT_TRUE(o1->ul_StatusFlags & OBJ_C_StatusFlag_Live);

    // Without dynamic loading every list goes through the main-thread load.
    testsupport::RecordingDriver::Clear();
    WOR_tdst_World* main = WOR_RequestWorldList(kListB);
    EXPECT_EQ(main, WOR_pst_GetLoadedWorld(kW3));
    EXPECT_NE(main, nullptr);
    EXPECT_EQ(*WOR_gpst_LoadedWorldKeys, (Keys{kW2, kW3}));
    EXPECT_EQ(WOR_pst_GetLoadedWorld(kW1), nullptr);
    ASSERT_EQ(testsupport::RecordingDriver::Uploads().size(), 1u);
    EXPECT_EQ(testsupport::RecordingDriver::Uploads()[0].index, TEX_FindByKey(kT4)->w_Index);
    OBJ_tdst_GameObject* o4 = Loaded(kO4);
    ASSERT_NE(o4, nullptr);
    const auto merged = Objects(super->st_AllWorldObjects);
    EXPECT_FALSE(std::count(merged.begin(), merged.end(), o1));
    EXPECT_EQ(std::count(merged.begin(), merged.end(), o2), 1);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), o3), 1);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), o4), 1);
    EXPECT_EQ(o2->l_WorldCount, 1);
    EXPECT_EQ(o3->l_WorldCount, 2);
    // Without dynamic loading a world's close leaves its objects alone: the
    // object of the world that left is the test's to free.
    OBJ_GameObject_Remove(o1, 0);

    // The same list again loads nothing but prepares and attaches again.
    testsupport::RecordingDriver::Clear();
    WOR_gb_ListChanged = 0;
    // A definition node waiting to be bound: the load binds the nodes.
    AI_Node definition = {0, 9999, 0, AI_C_Category_DynAIDef};
    AI_gpst_DynAINodeStack[0][0] = &definition;
    AI_gi_DynAINodeLevel[0] = 1;
    DSP_DetachWorld(display.get());
    WOR_LoadWorldList(kListB, 0);
    EXPECT_TRUE(testsupport::RecordingDriver::Uploads().empty());
    EXPECT_EQ(AI_gi_DynAINodeLevel[0], 0);
    EXPECT_EQ(WOR_gb_ListChanged, 1u);
    // The forced attach: with a main display it happens at once.
    EXPECT_EQ(display->pst_AttachedWorld, super);
}

TEST_F(WorldLists, TheSuperWorldShowsTheMainWorldsBackgroundAlsoWhenTheListKeepsIt) {
    // The next list's main world was loaded with the list before, and so is
    // not merged again: the background of the world that left must not stay.
    worldtools::WowDesc quay, scene;
    quay.backgroundColor = 0x00304060u;
    scene.backgroundColor = 0x00000000u;
    AddWorld(kW1, {kO1}, quay);
    AddWorld(kW2, {kO2}, scene);
    AddList(kListA, {World(kW1), World(kW2)});
    AddList(kListB, {World(kW1)});
    Open();
    WOR_LoadUniverse(kUniverseKey);
    WOR_tdst_World* super = WOR_gpst_SuperWorld;

    WOR_LoadWorldList(kListA, 0);
    EXPECT_EQ(super->ul_BackgroundColor, 0x00000000u) << "the main world, merged last";
    OBJ_tdst_GameObject* o2 = Loaded(kO2);
    ASSERT_NE(o2, nullptr);
    WOR_LoadWorldList(kListB, 0);
    EXPECT_EQ(WOR_gul_MainWorldKey, kW1);
    EXPECT_EQ(super->ul_BackgroundColor, 0x00304060u);
    // Without dynamic loading the object of the world that left is the
    // test's to free.
    OBJ_GameObject_Remove(o2, 0);
}

TEST_F(WorldLists, TheSoundBankSetFollowsTheList) {
    AddWorld(kW1, {kO1});
    AddList(kListA, {World(kW1)});
    AddList(kListB, {World(kW1)});
    Open();
    WOR_LoadUniverse(kUniverseKey);
    const uint32_t none = WOR_gul_ListBankSetKey;
    // Sound off: the list's bank set is not asked for.
    WOR_LoadWorldList(kListA, 0);
    EXPECT_EQ(WOR_gul_ListBankSetKey, none);
    // Sound on (a sound engine without a project: the sets are only named).
    RUXA_gb_SoundOn = 1;
    WOR_LoadWorldList(kListB, 0);
    EXPECT_EQ(WOR_gul_ListBankSetKey, kListB);
    WOR_LoadWorldList(kListA, 0);
    EXPECT_EQ(WOR_gul_ListBankSetKey, kListA);
    RUXA_gb_SoundOn = 0;
}

}  // namespace
}  // namespace universetest
