#include <algorithm>

#include "fixtures/RecordingDriver.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/Events/EVEstate.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "fixtures/ScriptProbe.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "PCShell/PCtimer.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "UniverseFixture.h"

namespace universetest {
namespace {

using Names = std::vector<std::string>;

// What the watched hooks saw: the flags around the script and track passes,
// the events run, and a pass at which the test moves a father.
struct Seen {
    Names passes;
    uint32_t scripts_running_in_main_call = 0;
    float restored_by_late_pass = -1.0f;
    EVE_TrackState* tracked_state = nullptr;
    OBJ_tdst_GameObject* mover = nullptr;
    std::string move_at;
    MATH_tdst_Vector move_to{0, 0, 0};
};
Seen g_seen;

void Watch(const char* name) {
    const std::string n = name;
    if (n == "late pass apply" && g_seen.tracked_state) g_seen.restored_by_late_pass = g_seen.tracked_state->f_Time;
    if (g_seen.mover && n == g_seen.move_at) OBJ_SetPosition(g_seen.mover, &g_seen.move_to);
}

class Update : public UniverseTest {
protected:
    void SetUp() override {
        UniverseTest::SetUp();
        g_seen = {};
        scripttest::ClearProbes();
        TestTrace_gpfn_Observer = Watch;
        ENG_gpst_MainDisplay = display.get();
        world = WOR_World_Create();
        WOR_InitObjectTables(world, 8, 1);
        TAB_PushPair(&WOR_gst_WorldTable, world, WOR_C_WorldTableActive);
    }
    void TearDown() override {
        EventTrackPlayerManager::Destroy();
        AI_gpst_GlobalInstance = nullptr;
        scripttest::ClearProbes();
        for (auto [o, w] : objects) {
            scripttest::DetachProbe(o);
            OBJ_RemoveFromWorld(w, o);
            OBJ_GameObject_Remove(o, 0);
        }
        WOR_World_Destroy(world);
        if (other) WOR_World_Destroy(other);
        ENG_gpst_MainDisplay = nullptr;
        UniverseTest::TearDown();
    }

    OBJ_tdst_GameObject* Object(uint32_t identity, WOR_tdst_World* w) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        // Scripted objects get a probe whose functions report to the test.
        if ((identity & OBJ_C_IdentityFlag_AI) && o->pst_Extended) scripttest::AttachProbe(o);
        OBJ_AddToWorld(w, o, 0);
        objects.emplace_back(o, w);
        return o;
    }

    testsupport::TestDisplay display;
    WOR_tdst_World* world = nullptr;
    WOR_tdst_World* other = nullptr;
    std::vector<std::pair<OBJ_tdst_GameObject*, WOR_tdst_World*>> objects;
};

// The trace with the view callbacks recorded in place.
Names Trace() {
    Names out;
    for (const auto& s : TestTrace_Log()) out.push_back(s);
    return out;
}

TEST_F(Update, EveryPassRunsInItsPlaceForEveryActiveWorld) {
    // Views: 0 and 2 have a display and a callback; 1 has no display.
    WOR_AddView(world);
    WOR_AddView(world);
    for (uint32_t i = 0; i < 3; ++i) world->pst_View[i].pfn_Callback = [](WOR_tdst_View* v) {
        TestTrace(v == &WOR_gpst_CurrentWorld->pst_View[0] ? "view 0" : "view 2");
    };
    world->pst_View[1].pst_Display = nullptr;
    // A world in the table without its active bit is not updated.
    other = WOR_World_Create();
    WOR_InitObjectTables(other, 2, 1);
    TAB_PushPair(&WOR_gst_WorldTable, other, 0);

    // The global instance runs first (it has no model here, so it does
    // nothing); a scripted object's track runs inside the script pass.
    static AI_Instance instance;
    AI_gpst_GlobalInstance = &instance;
    OBJ_tdst_GameObject* scripted = Object(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_ExtendedObject, world);
    scripttest::g_OnTrack = [](OBJ_tdst_GameObject*) { g_seen.scripts_running_in_main_call = ENG_gb_ScriptsRunning; };
    // An object with a world-pass and a late-pass modifier whose callbacks
    // report to the trace.
    MDF_InitTypeTable();
    ModifierTypeTable[0].pfn_Apply = [](MDF_tdst_Modifier*, void*) { TestTrace("world pass apply"); };
    ModifierTypeTable[0].pfn_Unapply = [](MDF_tdst_Modifier*, void*) { TestTrace("world pass unapply"); };
    ModifierTypeTable[1].pfn_Apply = [](MDF_tdst_Modifier*, void*) { TestTrace("late pass apply"); };
    ModifierTypeTable[0].pfn_Create = ModifierTypeTable[1].pfn_Create =
        [](OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void*) { m->p_Data = nullptr; };
    ModifierTypeTable[0].pfn_Destroy = ModifierTypeTable[1].pfn_Destroy = MDF_FreeData;
    OBJ_tdst_GameObject* passer = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    MDF_tdst_Modifier* first = MDF_Create(passer, 0, nullptr);
    MDF_tdst_Modifier* second = MDF_Create(passer, 1, nullptr);
    first->ul_Flags = MDF_C_WorldPass;
    second->ul_Flags = MDF_C_LatePass;
    first->pst_Next = second;
    second->pst_Prev = first;
    // An object whose running track holds a track-state event: the player
    // gives the saved time back to the track while it plays the world's
    // tracks, before the late pass.
    OBJ_tdst_GameObject* tracked = Object(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Events, world);
    EVE_AllocObjectTrackList(tracked);
    EVE_TrackList* list = tracked->pst_Extended->pst_Events;
    ASSERT_NE(list, nullptr);
    EVE_FreeTrackData(list->pst_SharedData);
    auto* data = OBJ_New<EVE_TrackData>();
    data->l_NbRefs = 1;
    data->uw_NumTracks = 1;
    data->pst_AllTracks = OBJ_New<EVE_Track>();
    data->pst_AllTracks->uw_Flags = EVE_C_Track_RunningInit;
    data->pst_AllTracks->uw_Gizmo = 0xFFFF;
    data->pst_AllTracks->uw_NumEvents = 1;
    data->pst_AllTracks->pst_AllEvents = OBJ_New<EVE_Event>();
    data->pst_AllTracks->pst_AllEvents->uw_NumFrames = 60;
    data->pst_AllTracks->pst_AllEvents->uw_Flags = EVE_C_EventType_TrackStates | EVE_C_EventFlag_OneShot;
    struct {
        EVE_tdst_TrackStatesData record;
        EVE_tdst_SavedTrackState saved;
    } states{};
    states.record = {{sizeof(EVE_tdst_TrackStatesData), EVE_C_EventType_TrackStates}, 1, &states.saved};
    states.saved = {0.5f, 0, EVE_C_State_Running};
    data->pst_AllTracks->pst_AllEvents->ul_Data = reinterpret_cast<uintptr_t>(&states.record);
    EVE_TrackListSetData(list, data);
    EVE_TrackListResetAll(list);
    g_seen.tracked_state = &list->p_States[0];
    passer->pst_Extended->pst_Modifiers = first;
    passer->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
    OBJ_AddToWorld(world, passer, 0);
    objects.emplace_back(passer, world);
    COL_gb_RefreshBroadPhase = 1;
    world->b_TablesChanged = 1;
    TestTrace_Log().clear();
    AI_gul_NbDestroyed = 2;

    ENG_UpdateWorlds();
    EXPECT_EQ(Trace(), (Names{"world pass apply", "late pass apply", "view 0", "view 2", "world pass unapply"}));
    EXPECT_EQ(g_seen.restored_by_late_pass, 0.5f);
    // The dynamics pass counted its pass; the collision step took the world.
    EXPECT_EQ(world->ul_DynamicsFrame, 1u);
    EXPECT_EQ(COL_gst_Context.pst_World, world);
    // After the worlds, the frame's destroyed list is emptied.
    EXPECT_EQ(AI_gul_NbDestroyed, 0u);
    // The global instance ran first, then the world's pass ran the object.
    EXPECT_EQ(AI_gpst_CurrentInstance, scripted->pst_Extended->pst_Ai);
    EXPECT_EQ(g_seen.scripts_running_in_main_call, 1u);
    EXPECT_EQ(ENG_gb_ScriptsRunning, 0u);
    EXPECT_EQ(COL_gb_RefreshBroadPhase, 0u);
    EXPECT_EQ(world->b_TablesChanged, 0u);
    EXPECT_EQ(WOR_gpst_CurrentWorld, world);

    // Next frame: nothing to re-sort or rebuild.
    TestTrace_Log().clear();
    ENG_UpdateWorlds();
    EXPECT_EQ(world->b_TablesChanged, 0u);
    g_seen.scripts_running_in_main_call = 0;
    ENG_UpdateWorlds();
    EXPECT_EQ(g_seen.scripts_running_in_main_call, 1u);
}

TEST_F(Update, WhileTheRecorderRewindsItsStepReplacesTheSimulation) {
    // A recorder with one recorded second, rewinding.
    EventTrackPlayerManager::Create();
    OBJ_tdst_GameObject* o = Object(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject, world);
    o->pst_Extended->uw_RecorderFlags = 0x100;
    EventTrackPlayerManager::AddObject(o);
    EventTrackPlayerManager::StartRecording();
    for (int i = 0; i < 50; ++i) {
        TIM_gull_CurrentTime += 20000;
        TIM_gull_FrameDelta = 20000;
        EventTrackPlayerManager::Update();
    }
    EventTrackPlayerManager::StartRewind();
    ASSERT_TRUE(EventTrackPlayerManager::IsRewinding());
    const int64_t stored = EventTrackPlayerManager_gpst->ll_StoredTime;
    world->b_TablesChanged = 0;
    TestTrace_Log().clear();
    WOR_UpdateWorld(world);
    // No simulation ran; the rewind took a step back.
    EXPECT_EQ(world->ul_DynamicsFrame, 0u);
    // 20 ms back, truncated through the step's seconds.
    EXPECT_NEAR(static_cast<double>(EventTrackPlayerManager_gpst->ll_StoredTime), static_cast<double>(stored - 20000), 1.0);
}

TEST_F(Update, FathersAreUpdatedBeforeTheirChildrenAfterEveryMovingPass) {
    OBJ_tdst_GameObject* father = Object(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Dyna, world);
    father->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
    DYN_tdst_Dynamics* dyna = father->pst_Base->pst_Dyna;
    dyna->ul_DynFlags |= DYN_C_Flag_NoAveraging;
    TIM_gf_FrameTime = 0.5f;
    OBJ_tdst_GameObject* child = Object(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy, world);
    OBJ_tdst_HierarchyLink* link = child->pst_Base->pst_Hierarchy;
    link->pst_Father = link->pst_FatherInit = father;
    link->st_LocalMatrix.T = {1, 0, 0};
    link->st_LocalMatrix.ul_Type = MATH_Ci_TypeTranslation;

    struct Case {
        const char* pass;
        int world_event_ran;
        float x;
    } cases[] = {
        {"DYN_UpdateWorld", 0, 10},          // dynamics, then the hierarchy
        {"event 2", 1, 30},                  // the world event, when it ran, then the hierarchy
    };
    // The world event runs on a scripted object once the world is ready.
    Object(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_ExtendedObject, world);
    scripttest::g_OnEvent = [](OBJ_tdst_GameObject*, int e) {
        if (e == 2 && g_seen.mover && g_seen.move_at == "event 2") OBJ_SetPosition(g_seen.mover, &g_seen.move_to);
    };
    for (const Case& c : cases) {
        // The dynamics pass moves the father by its own speed; the others
        // move it at their trace.
        const bool by_dynamics = std::string(c.pass) == "DYN_UpdateWorld";
        g_seen.mover = by_dynamics ? nullptr : father;
        g_seen.move_at = c.pass;
        g_seen.move_to = {c.x, 0, 0};
        dyna->st_Momentum = {0, 0, 0};
        if (by_dynamics) dyna->st_Momentum = {(c.x - OBJ_GetGlobalPosRef(father)->x) / TIM_gf_FrameTime, 0, 0};
        ENG_gb_InMainLoop = c.world_event_ran;
        WOR_UpdateWorld(world);
        dyna->st_Momentum = {0, 0, 0};
        EXPECT_FLOAT_EQ(OBJ_GetGlobalPosRef(child)->x, c.x + 1) << c.pass;
    }
}

TEST_F(Update, AListChangeRunsEventFiveThenFourOnEveryScriptedObjectOfEveryWorld) {
    other = WOR_World_Create();
    WOR_InitObjectTables(other, 2, 1);
    TAB_PushPair(&WOR_gst_WorldTable, other, 0);  // not active: still told
    OBJ_tdst_GameObject* a = Object(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_ExtendedObject, world);
    OBJ_tdst_GameObject* plain = Object(0, world);
    OBJ_tdst_GameObject* b = Object(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_ExtendedObject, other);
    EventTrackPlayerManager::Create();
    a->pst_Extended->uw_RecorderFlags = b->pst_Extended->uw_RecorderFlags = 0x100;
    ENG_gb_InMainLoop = 0;
    WOR_gb_ListChanged = 1;
    TestTrace_Log().clear();

    ENG_UpdateWorlds();
    using Event = std::pair<OBJ_tdst_GameObject*, int>;
    EXPECT_EQ(scripttest::Events(), (std::vector<Event>{{a, 5}, {b, 5}, {a, 4}, {b, 4}}));
    // Every object is offered to the recorder: those with rewind tracks got players.
    EXPECT_EQ(EventTrackPlayerManager_gpst->players.size(), 2u);
    EXPECT_EQ(ENG_gb_InMainLoop, 0u);
    EXPECT_EQ(WOR_gb_ListChanged, 0u);
    (void)plain;

    // Nothing pending: no events.
    scripttest::Events().clear();
    WOR_RunPostLoadEvents();
    EXPECT_TRUE(scripttest::Events().empty());
}

TEST_F(Update, WhenAListChangeAndARestartArePendingOnlyTheRestartRuns) {
    OBJ_tdst_GameObject* a = Object(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_ExtendedObject, world);
    ENG_gb_InMainLoop = 1;
    WOR_gb_ListChanged = 1;
    ENG_gb_RestartRequest = 1;
    EventTrackPlayerManager::Create();
    a->pst_Extended->uw_RecorderFlags = 0x100;
    EventTrackPlayerManager::AddObject(a);
    EventTrackPlayerManager::StartRecording();
    EventTrackPlayerManager_gpst->ll_StoredTime = 5000;
    TestTrace_Log().clear();

    ENG_UpdateWorlds();
    EXPECT_EQ(EventTrackPlayerManager_gpst->ll_StoredTime, 0);  // restarted
    // The restart runs the events itself, once (the world's own event 2
    // follows in its update).
    using Event = std::pair<OBJ_tdst_GameObject*, int>;
    EXPECT_EQ(scripttest::Events(), (std::vector<Event>{{a, 5}, {a, 4}, {a, 2}}));
    EXPECT_EQ(WOR_gb_ListChanged, 0u);
    EXPECT_EQ(ENG_gb_RestartRequest, 0u);
}

}  // namespace
}  // namespace universetest
