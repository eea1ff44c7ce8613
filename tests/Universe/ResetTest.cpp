#include "fixtures/Effects.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "fixtures/ScriptProbe.h"
#include "fixtures/RecordingDriver.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "UniverseFixture.h"
#include "Collision/GridFixture.h"

namespace universetest {
namespace {

constexpr uint32_t kBlocked = OBJ_C_StatusFlag_CannotActivate;

bool InVisibleList(const WOR_tdst_World* w, const OBJ_tdst_GameObject* o) {
    for (const LST_tdst_Node* n = w->st_VisibleList.pst_First; n; n = n->pst_Next) {
        if (n->p_Data == o) return true;
    }
    return false;
}

class Reset : public UniverseTest {
protected:
    void SetUp() override {
        UniverseTest::SetUp();
        ENG_gpst_MainDisplay = display.get();
    }
    void TearDown() override {
        for (WOR_tdst_World* w : worlds) {
            for (OBJ_tdst_GameObject* o : Objects(w->st_AllWorldObjects)) {
                OBJ_RemoveFromWorld(w, o);
                OBJ_GameObject_Remove(o, 0);
            }
            WOR_World_Destroy(w);
        }
        ENG_gpst_MainDisplay = nullptr;
        UniverseTest::TearDown();
    }

    WOR_tdst_World* World(uint32_t table_flags = WOR_C_WorldTableActive) {
        WOR_tdst_World* w = WOR_World_Create();
        WOR_InitObjectTables(w, 8, 1);
        TAB_PushPair(&WOR_gst_WorldTable, w, table_flags);
        worlds.push_back(w);
        WOR_gpst_CurrentWorld = w;
        return w;
    }
    // An object placed at (9, 9, 9) whose initial place is (1, 2, 3).
    OBJ_tdst_GameObject* Object(WOR_tdst_World* w, uint32_t identity, uint32_t status = 0) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity | OBJ_C_IdentityFlag_HasInitialMatrix);
        o->pst_Matrices[1].T = {1, 2, 3};
        o->pst_Matrices[1].ul_Type = MATH_Ci_TypeTranslation;
        o->pst_Matrices[0].T = {9, 9, 9};
        o->ul_StatusFlags |= status | OBJ_C_StatusFlag_Live;
        OBJ_AddToWorld(w, o, 0);
        return o;
    }
    static bool AtStart(const OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T.x == 1.0f; }

    testsupport::TestDisplay display;
    std::vector<WOR_tdst_World*> worlds;
};

TEST_F(Reset, EachReasonPutsBackWhatItNamesAndGeneratedObjectsAlwaysGo) {
    struct Case {
        uint32_t reason;
        bool plain_back;      // an ordinary object is put back to its start
        bool blocked_back;    // an object that cannot be activated is put back
        bool blocked_keeps;   // ... and is again unable to be activated
        size_t script_resets; // scripted objects reset
    } cases[] = {
        {WOR_C_Reset_KeepMatrices, false, false, false, 1},
        {WOR_C_Reset_Restart, true, true, false, 1},
        {WOR_C_Reset_Partial, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        WOR_tdst_World* w = World();
        OBJ_tdst_GameObject* plain = Object(w, 0);
        OBJ_tdst_GameObject* blocked = Object(w, 0, kBlocked);
        OBJ_tdst_GameObject* scripted = Object(w, OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_ExtendedObject);
        // A waiting track shows whether the reset reinitialised the instance.
        AI_Instance* instance = scripttest::AttachProbe(scripted);
        instance->af_Delays[0] = 5.0f;
        OBJ_tdst_GameObject* generated = Object(w, OBJ_C_IdentityFlag_Generated);
        OBJ_tdst_GameObject* generated_blocked = Object(w, OBJ_C_IdentityFlag_Generated, kBlocked);
        ASSERT_FALSE(InTable(w->st_ActivObjects, blocked));
        for (EffectRecord** list : {&w->pst_SceneEffects, &w->pst_ScreenEffects, &w->pst_LateEffects})
            testsupport::PushEffect(list, 25, 1, sizeof(ScreenFadeEffect));
        TestTrace_Log().clear();

        WOR_ReinitWorld(w, c.reason);
        EXPECT_EQ(AtStart(plain), c.plain_back);
        EXPECT_EQ(AtStart(blocked), c.blocked_back);
        EXPECT_EQ((blocked->ul_StatusFlags & kBlocked) != 0, c.blocked_keeps);
        EXPECT_EQ(instance->af_Delays[0] == 0.0f ? 1u : 0u, c.script_resets);
        if (c.reason != WOR_C_Reset_KeepMatrices) {
            // Put back, it may be activated again (and enters the active tables).
            EXPECT_TRUE(InTable(w->st_ActivObjects, blocked));
        }
        EXPECT_FALSE(InTable(w->st_AllWorldObjects, generated));
        EXPECT_FALSE(InTable(w->st_AllWorldObjects, generated_blocked));
        // Ownerless effects go whatever the reason.
        EXPECT_EQ(w->pst_SceneEffects, nullptr);
        EXPECT_EQ(w->pst_ScreenEffects, nullptr);
        EXPECT_EQ(w->pst_LateEffects, nullptr);
        EXPECT_EQ(WOR_gb_ReinitInProgress, 0u);
    }
}

TEST_F(Reset, ViewsHiddenAndActiveStatesAndLinksGoBackToTheirLoadedState) {
    WOR_tdst_World* w = World();
    for (int i = 0; i < 3; ++i) WOR_AddView(w);
    ASSERT_EQ(w->ul_NbViews, 4u);
    OBJ_tdst_GameObject* followed = Object(w, 0);
    w->pst_View[0].pst_Father = followed;

    const uint32_t visual = OBJ_C_IdentityFlag_Visual | OBJ_C_IdentityFlag_BaseObject;
    // Hidden at load, shown by a script since: hidden again, flag only.
    OBJ_tdst_GameObject* hidden_at_load = Object(w, visual, OBJ_C_StatusFlag_HiddenAtLoad);
    // Shown at load, hidden since: shown again, back in the visible list.
    OBJ_tdst_GameObject* shown_at_load = Object(w, visual);
    OBJ_SetStatusFlags(shown_at_load, shown_at_load->ul_StatusFlags | OBJ_C_StatusFlag_Hidden);
    ASSERT_FALSE(InVisibleList(w, shown_at_load));
    // A child whose link names no initial father leaves the hierarchy.
    OBJ_tdst_GameObject* child = Object(w, OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy);
    child->pst_Base->pst_Hierarchy->pst_Father = followed;

    WOR_ReinitWorld(w, WOR_C_Reset_Restart);
    EXPECT_EQ(w->ul_NbViews, 1u);
    EXPECT_EQ(w->pst_View[0].pst_Father, nullptr);
    EXPECT_EQ(w->pst_View[0].uc_Flags & WOR_C_ViewFlag_Reset, WOR_C_ViewFlag_Reset);
    EXPECT_EQ(WOR_AddView(w), 1u);  // the freed records are appended again

    EXPECT_TRUE(hidden_at_load->ul_StatusFlags & OBJ_C_StatusFlag_Hidden);
    EXPECT_TRUE(InVisibleList(w, hidden_at_load));
    EXPECT_FALSE(shown_at_load->ul_StatusFlags & OBJ_C_StatusFlag_Hidden);
    EXPECT_TRUE(InVisibleList(w, shown_at_load));

    EXPECT_FALSE(child->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy);
    EXPECT_EQ(child->pst_Base->pst_Hierarchy, nullptr);
    EXPECT_FALSE(InTable(w->ast_FlagTables[WOR_Table_Hierarchy], child));
}

TEST_F(Reset, TheGridsInPlayGoBackToTheirLoadedCellsThoughTheWorldHoldsNoGridList) {
    // As the SuperWorld: no grid list of its own, the merged world's grid in
    // play. A cell loaded as a wall stays one; the mark an enemy set since
    // the load goes, or after the reload its new brain, which remembers no
    // mark, would find its own cell taken.
    WOR_tdst_World* w = World();
    ASSERT_EQ(w->pst_AllGrids, nullptr);
    std::vector<uint8_t> cells(64, 0);
    cells[2 * 8 + 5] = 0x20;
    GRID_tdst_Grid* g = coltest::MakeGrid({.cells = cells});
    ASSERT_NE(g, nullptr);
    GRID_gapst_AllGrids[0] = g;
    GRID_guc_AllGrids_Count = 1;
    const MATH_tdst_Vector marked = coltest::At(g, 1, 1), wall = coltest::At(g, 5, 2);
    GRID_SetCellAtPosition(g, &marked, 0x20);
    ASSERT_EQ(GRID_GetCellAtPosition(g, &marked) & GRID_C_CostMask, 0x20);

    WOR_ReinitWorld(w, WOR_C_Reset_Restart);
    EXPECT_EQ(GRID_GetCellAtPosition(g, &marked) & GRID_C_CostMask, 0);
    EXPECT_EQ(GRID_GetCellAtPosition(g, &wall) & GRID_C_CostMask, 0x20);
    GRID_guc_AllGrids_Count = 0;
    GRID_gapst_AllGrids[0] = nullptr;
    GRID_Free(g);
}

TEST_F(Reset, ARestartResetsEveryWorldOfTheTableWithReasonFifteen) {
    WOR_tdst_World* active = World();
    WOR_tdst_World* idle = World(0);
    OBJ_tdst_GameObject* a = Object(active, 0);
    OBJ_tdst_GameObject* b = Object(idle, 0);
    OBJ_tdst_GameObject* gen =
        Object(idle, OBJ_C_IdentityFlag_Generated | OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_ExtendedObject);
    scripttest::AttachProbe(gen);
    // Deactivated since the load: the reset activates it again.
    OBJ_RemoveFromActiveTables(b, idle);
    b->ul_StatusFlags |= OBJ_C_StatusFlag_Deactivated;
    WOR_gpst_CurrentWorld = active;
    const uint32_t counter = WOR_gul_LoadCounter;
    ENG_gb_InMainLoop = 0;
    scripttest::ClearProbes();
    // A script menu open on a's behalf, which the restart forgets.
    ScriptMenuManager::Create();
    const int32_t menu = g_pScriptMenuManager->CreateMenu(plat::ToEngineAddress(a));
    g_pScriptMenuManager->GetMenu(menu)->Open(0, 0, nullptr);

    ENG_ReinitAllWorlds();
    EXPECT_TRUE(AtStart(a));
    EXPECT_TRUE(AtStart(b));
    EXPECT_EQ(Objects(idle->st_AllWorldObjects), std::vector<OBJ_tdst_GameObject*>{b});
    EXPECT_EQ(WOR_gul_LoadCounter, counter + 2);
    EXPECT_EQ(g_pScriptMenuManager->GetMenu(menu), nullptr);
    EXPECT_EQ(g_pScriptMenuManager->GetTopMenu(), nullptr);
    ScriptMenuManager::Destroy();
    // Outside the main loop no post-load event runs: only the generated
    // object's removal event.
    std::vector<int> events;
    for (const auto& e : scripttest::Events()) events.push_back(e.second);
    EXPECT_EQ(events, std::vector<int>{6});
    // Each world's objects went back into that world's own tables.
    EXPECT_TRUE(InTable(idle->st_ActivObjects, b));
    EXPECT_FALSE(InTable(active->st_ActivObjects, b));
    EXPECT_EQ(WOR_gpst_CurrentWorld, active);
}

}  // namespace
}  // namespace universetest
