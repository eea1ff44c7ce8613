/*
 * Runs script instances through the engine's per-world pass, its event calls and a few world
 * functions, and compares what ran with what was expected. Compiled track functions append the
 * current object's letter and the track number to g_log, so a test reads order and omissions
 * straight from that list. The fixture builds a world, registers it in the world table and gives
 * scripted objects a shared model with two such tracks. Tests steer track 0 through g_code and
 * g_next_code, and put back the engine globals they change, because those outlive a test.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/CallTrace.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "PCShell/PCtimer.h"
#include "ScriptRunFixture.h"
#include "fixtures/ScriptProbe.h"

namespace scriptrun {
namespace {

// What the compiled test functions saw: "<object name>:<track>".
std::vector<std::string> g_log;
// Objects in the order Scripted made them. The position gives the letter, so a test's first
// scripted object is "a" and its third is "c".
std::vector<OBJ_tdst_GameObject*> g_names;
// The code track 0 returns; a second code for the next call when set.
int32_t g_code = 1000;
// Negative means no second code is waiting.
int32_t g_next_code = -1;

// Gives "?" for an object that Scripted did not make, so a run on a wrong object shows up in the
// log instead of crashing the test.
std::string Name(OBJ_tdst_GameObject* o) {
    for (size_t i = 0; i < g_names.size(); ++i) {
        if (g_names[i] == o) return std::string(1, char('a' + i));
    }
    return "?";
}

// Native code is called without arguments. The track number is therefore built into each
// function's type, and the object has to come from the engine's current-object global.
template <int Track>
int32_t Logged() {
    g_log.push_back(Name(AI_gpst_CurrentGameObject) + ":" + std::to_string(Track));
    if (Track != 0) return 1000;
    const int32_t code = g_code;
    // The waiting code takes over only after this call's own code was copied, and only once. With
    // g_code 5 and g_next_code 1000 the first call returns 5 and later ones return 1000; otherwise
    // a code that repeats the track would repeat it forever.
    if (g_next_code >= 0) {
        g_code = g_next_code;
        g_next_code = -1;
    }
    return code;
}

// Hands the engine function's own answer back as the track code, so the pass reacts to it as to
// any compiled script.
int32_t Reload() {
    g_log.push_back(Name(AI_gpst_CurrentGameObject) + ":reload");
    return AI_EvalFunc_WORRequestReload_C();
}

// Owns the world, the track model, the scripted objects and the compiled functions. The base
// fixture's own object and instance stay outside this world.
class RunTime : public ScriptRunTest {
protected:
    void SetUp() override {
        ScriptRunTest::SetUp();
        g_log.clear();
        g_names.clear();
        g_code = 1000;
        g_next_code = -1;
        LOA_InitTables();
        TAB_InitRegistry();
        WOR_InitModule();
        world = WOR_World_Create();
        WOR_InitObjectTables(world, 16, 1);
        // Tests look the world up with WOR_GetWorldTableIndex, which needs this entry. TearDown
        // removes it before the world is destroyed, so the table never keeps a pointer to a freed
        // world.
        TAB_PushPair(&WOR_gst_WorldTable, world, WOR_C_WorldTableActive);
        track_model = NewModel();
        // The functions go into the model's variable set, not into one instance, so all scripted
        // objects share them. A test that wants another function for one object replaces the
        // pointer in that object's instance.
        AI_tdpfi_NativeCode codes[2] = {Logged<0>, Logged<1>};
        for (int t = 0; t < 2; ++t) {
            AI_Function* f = OBJ_New<AI_Function>();
            f->uw_NbRefs = 1;
            f->pfn_NativeCode = codes[t];
            track_model->pst_VarSet->apst_Tracks[t] = f;
            compiled_.push_back(f);
        }
    }

    void TearDown() override {
        for (OBJ_tdst_GameObject* o : scripted_) {
            AI_Instance* i = o->pst_Extended->pst_Ai;
            // The instance is detached before it is freed, so neither removal call below can reach
            // it through the object.
            o->pst_Extended->pst_Ai = nullptr;
            if (i) FreeInstance(i);
            OBJ_RemoveFromWorld(world, o);
            OBJ_GameObject_Remove(o, 0);
        }
        TAB_PFTableRemove(&WOR_gst_WorldTable, world);
        WOR_World_Destroy(world);
        WOR_CloseModule();
        LOA_FreeTables();
        TAB_CloseRegistry();
        // FreeModel does not free the track functions, hence the separate list. They go after the
        // instances that point at them.
        for (AI_Function* f : compiled_) OBJ_Free(f);
        FreeModel(track_model);
        scripttest::ClearProbes();
        ScriptRunTest::TearDown();
    }

    // A live scripted object of the world running the two logged tracks.
    OBJ_tdst_GameObject* Scripted(uint32_t identity = 0) {
        // The AI and extended parts are needed for the instance pointer set below. An object that
        // is to get a father must also ask for the base and hierarchy parts.
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_ExtendedObject | identity);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        AI_Instance* i = NewInstance(track_model);
        o->pst_Extended->pst_Ai = i;
        // NewInstance fills in only the model and the two buffers, so the instance is
        // reinitialised before a pass may run it.
        AI_ReinitInstance(i, 0);
        OBJ_AddToWorld(world, o, 0);
        scripted_.push_back(o);
        g_names.push_back(o);
        return o;
    }

    // The child must have been created with the base and hierarchy flags, as both pointers are
    // followed unchecked. The father needs neither.
    static void SetFather(OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* father) {
        child->pst_Base->pst_Hierarchy->pst_Father = father;
    }

    WOR_tdst_World* world = nullptr;
    AI_Model* track_model = nullptr;
    std::vector<OBJ_tdst_GameObject*> scripted_;
    std::vector<AI_Function*> compiled_;
};

// The child is created and added first, so plain creation order would log "a" before "b". The
// expected order can only come from following the father link.
TEST_F(RunTime, FathersRunBeforeTheirChildrenAndSwitchedOffObjectsOnlyGetMarked) {
    OBJ_tdst_GameObject* child = Scripted(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy);  // a
    OBJ_tdst_GameObject* father = Scripted();                                                            // b
    OBJ_tdst_GameObject* off = Scripted();                                                               // c
    SetFather(child, father);
    off->ul_StatusFlags |= OBJ_C_StatusFlag_Deactivated;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        g_log.clear();
        // Read before the call, since both later checks use the value the pass started with: the
        // answer is one more, and the switched-off object's bits are tested against the old value.
        const uint32_t c = world->aul_ControlMasks[0];
        EXPECT_EQ(AI_MainCall(world), c + 1);
        EXPECT_EQ(g_log, (std::vector<std::string>{"b:0", "b:1", "a:0", "a:1"}));
        EXPECT_TRUE(OBJ_TestControlBits(off, c, 0x20));
    }
}

TEST_F(RunTime, AFatherCycleDoesNotHoldThePass) {
    OBJ_tdst_GameObject* a = Scripted(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy);
    OBJ_tdst_GameObject* b = Scripted(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy);
    SetFather(a, b);
    SetFather(b, a);
    AI_MainCall(world);
    // Two objects with two tracks each make four entries. Which of the two runs first is left
    // open, as each is the other's father.
    EXPECT_EQ(g_log.size(), 4u);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a:0"), 1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "b:0"), 1);
}

// One return code of track 0 and what running the instance must do with it.
struct CodeCase {
    int32_t code;
    bool word_reset;       // track 0's node word back to its start
    bool next_track_runs;  // track 1 ran after it
    int result;            // AI_RunInstance's answer
};

TEST_F(RunTime, TrackCodesDecideWhatRunsNext) {
    // Codes 0 and 6 leave the node word alone, the others reset it. Codes 1, 3 and 6 keep track 1
    // from running, and only 3 makes the answer 0, which is what ends a whole world's pass.
    const CodeCase cases[] = {
        {0, false, true, 1}, {1, true, false, 1}, {2, true, true, 1},  {3, true, false, 0},
        {4, true, true, 1},  {6, false, false, 1}, {1000, true, true, 1},
    };
    OBJ_tdst_GameObject* o = Scripted();
    AI_Instance* i = o->pst_Extended->pst_Ai;
    SetCurrent(o);  // as the pass does before it runs an instance
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        g_log.clear();
        g_code = c.code;
        i->aul_NodeWords[0] = 77;  // a resume label of compiled code
        EXPECT_EQ(AI_RunInstance(i), c.result);
        EXPECT_EQ(i->aul_NodeWords[0], c.word_reset ? AI_C_NodeWord_Native : 77u);
        const bool ran = std::find(g_log.begin(), g_log.end(), "a:1") != g_log.end();
        EXPECT_EQ(ran, c.next_track_runs);
    }
    // Code 5 runs the same track again at once.
    g_log.clear();
    // The first call returns 5 and puts 1000 in place, the repeat returns 1000, and then track 1
    // follows.
    g_code = 5;
    g_next_code = 1000;
    AI_RunInstance(i);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:0", "a:0", "a:1"}));
}

TEST_F(RunTime, CodeThreeEndsTheWorldsPass) {
    Scripted();
    OBJ_tdst_GameObject* b = Scripted();
    Scripted();
    AI_Function reload{};
    reload.uw_NbRefs = 1;
    reload.pfn_NativeCode = Reload;
    // Only b's instance is changed; a and the third object keep the logged function from the
    // model.
    b->pst_Extended->pst_Ai->apst_Tracks[0] = &reload;
    ENG_gb_RestartRequest = 0;
    AI_MainCall(world);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:0", "a:1", "b:reload"}));
    EXPECT_EQ(ENG_gb_RestartRequest, 1u);
    ENG_gb_RestartRequest = 0;
    // The function lives on this test's stack, so the instance must let go of it before the test
    // returns.
    b->pst_Extended->pst_Ai->apst_Tracks[0] = nullptr;
}

TEST_F(RunTime, AWalkedReinitRequestEndsTheWorldsPass) {
    Scripted();
    OBJ_tdst_GameObject* b = Scripted();
    Scripted();
    AI_Instance* i = b->pst_Extended->pst_Ai;
    AI_Function* reinit = Function("func 8009\nconst int 5");
    i->apst_Tracks[0] = reinit;
    // The word still holds the start value for compiled code from Scripted. A walked track needs
    // the address of a node there.
    i->aul_NodeWords[0] = reinterpret_cast<uintptr_t>(reinit->pst_Nodes);
    ENG_gb_RestartRequest = 0;
    AI_MainCall(world);
    // b's walk stopped at 8009: its track 1 and the third object never ran.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:0", "a:1"}));
    EXPECT_EQ(ENG_gb_RestartRequest, 1u);
    // The track starts again from its first node.
    EXPECT_EQ(i->aul_NodeWords[0], reinterpret_cast<uintptr_t>(reinit->pst_Nodes));
    ENG_gb_RestartRequest = 0;
    i->apst_Tracks[0] = nullptr;
}

// A delay is reduced first and then tested, so one that runs out in this frame lets the track run
// in the same call: 0.05 less 0.1 is held at 0 and runs, while 0.3 less 0.1 leaves 0.2 and waits.
TEST_F(RunTime, DelaysCountDownByTheFrameTime) {
    struct Case {
        float delay, frame, after;
        bool runs;
    } cases[] = {
        {0.05f, 0.1f, 0.0f, true},
        {0.1f, 0.1f, 0.0f, true},
        {0.3f, 0.1f, 0.2f, false},
        {-0.5f, 0.1f, -0.5f, true},  // a timer's negative delay is left alone
    };
    const float saved = TIM_gf_FrameTime;
    OBJ_tdst_GameObject* o = Scripted();
    AI_Instance* i = o->pst_Extended->pst_Ai;
    SetCurrent(o);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        g_log.clear();
        TIM_gf_FrameTime = c.frame;
        i->af_Delays[0] = c.delay;
        AI_RunInstance(i);
        EXPECT_FLOAT_EQ(i->af_Delays[0], c.after);
        // Track 1 has a delay of its own and may log while track 0 waits, so the first entry is
        // checked and not just whether the log is empty.
        EXPECT_EQ(!g_log.empty() && g_log[0] == "a:0", c.runs);
    }
    TIM_gf_FrameTime = saved;
}

TEST_F(RunTime, EventRulesForActivationAndSwitchedOffObjects) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    scripttest::AttachProbe(o);
    scripttest::ClearProbes();
    // Event 4 twice runs once.
    EXPECT_EQ(AI_RunEventCallbacks(o, 4), 1);
    EXPECT_EQ(AI_RunEventCallbacks(o, 4), 0);
    // Switched off: only 6 (once activated) and 8 pass.
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Deactivated;
    EXPECT_EQ(AI_RunEventCallbacks(o, 2), 0);
    EXPECT_EQ(AI_RunEventCallbacks(o, 8), 1);
    EXPECT_EQ(AI_RunEventCallbacks(o, 6), 1);
    // Event 6 was accepted just before with this bit in place. Clearing it is the only change
    // before the same call is refused.
    o->uc_ExtraFlags &= ~0x01;
    EXPECT_EQ(AI_RunEventCallbacks(o, 6), 0);
    // Six calls leave three entries: the repeated 4, the 2 and the last 6 never reached the probe.
    EXPECT_EQ(scripttest::Events(), (scripttest::EventLog{{o, 4}, {o, 8}, {o, 6}}));
    // The context of the caller comes back.
    EXPECT_EQ(AI_gpst_CurrentGameObject, object);
    EXPECT_EQ(AI_gpst_TargetInstance, instance);
    scripttest::DetachProbe(o);
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(RunTime, CallbacksRunAfterTheModelsFunctionInTheirOrder) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_tdst_GameObject* p = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    AI_Instance* io = scripttest::AttachProbe(o);
    AI_Instance* ip = scripttest::AttachProbe(p);
    scripttest::ClearProbes();
    // Callbacks for event 3 run the probe's event-7 function on p, then on o.
    AI_Function* seven = io->pst_Model->pst_VarSet->ppst_EventFunctions[7];
    io->pst_Callbacks = OBJ_NewArray<AI_EventCallback>(3);
    io->pst_Callbacks[0] = {seven, 3, p};
    // Registered for event 5, so sending 3 must skip it without stopping the search; the entry
    // after it still runs.
    io->pst_Callbacks[1] = {seven, 5, p};
    io->pst_Callbacks[2] = {seven, 3, o};
    io->i_NbCallbacks = 3;
    EXPECT_EQ(AI_RunEventCallbacks(o, 3), 1);
    EXPECT_EQ(scripttest::Events(), (scripttest::EventLog{{o, 3}, {p, 7}, {o, 7}}));
    (void)ip;
    for (OBJ_tdst_GameObject* x : {o, p}) {
        scripttest::DetachProbe(x);
        OBJ_GameObject_Remove(x, 0);
    }
}

TEST_F(RunTime, SendEventToWorldWaitsForTheWorldToBeReady) {
    OBJ_tdst_GameObject* o = Scripted();
    AI_Instance* mine = o->pst_Extended->pst_Ai;
    // An object holds one instance, so the tracked one steps aside for the probe and is put back
    // at the end for TearDown to free.
    o->pst_Extended->pst_Ai = nullptr;
    scripttest::AttachProbe(o);
    scripttest::ClearProbes();
    ENG_gb_InMainLoop = 0;
    // Refused outside the main loop, and not kept for later: the log ends with a single event
    // although it was sent twice.
    EXPECT_EQ(AI_SendEventToWorld(world, 2), 0);
    ENG_gb_InMainLoop = 1;
    EXPECT_EQ(AI_SendEventToWorld(world, 2), 1);
    ENG_gb_InMainLoop = 0;
    EXPECT_EQ(scripttest::Events(), (scripttest::EventLog{{o, 2}}));
    scripttest::DetachProbe(o);
    o->pst_Extended->pst_Ai = mine;
}

TEST_F(RunTime, ReinitRestoresVariablesAndTheGlobalInstanceOnlyItsFlaggedOnes) {
    AI_VarSet* set = model->pst_VarSet;
    // Two ints at byte offsets 0 and 4; only the second carries the flag that lets an ordinary
    // reinit touch it in the global instance.
    AI_VarDes des[2] = {{0, 1, AI_C_TypeIndex_Int, 0}, {4, 1, AI_C_TypeIndex_Int, AI_C_VarFlag_ResetGlobal}};
    set->pst_VarsDes = des;
    set->ul_NbVars = 2;
    const int32_t init[2] = {5, 6};
    std::memcpy(instance->pc_VarsBufferInit, init, 8);
    struct Case {
        bool global;
        int all;
        int32_t first, second;
    } cases[] = {{false, 0, 5, 6}, {true, 0, 9, 6}, {true, 1, 5, 6}};
    for (const Case& c : cases) {
        const int32_t live[2] = {9, 9};
        std::memcpy(instance->pc_VarsBuffer, live, 8);
        AI_gpst_GlobalInstance = c.global ? instance : nullptr;
        AI_ReinitInstance(instance, c.all);
        EXPECT_EQ(VarInt(instance, 0), c.first);
        EXPECT_EQ(VarInt(instance, 4), c.second);
    }
    AI_gpst_GlobalInstance = nullptr;
    // The descriptions are a local array, so the model must drop the pointer before the test ends.
    set->pst_VarsDes = nullptr;
    set->ul_NbVars = 0;
}

TEST_F(RunTime, ACopyGetsItsOwnBuffersAndNoCallbacks) {
    OBJ_tdst_GameObject* o = Scripted();
    AI_Instance* src = o->pst_Extended->pst_Ai;
    src->pc_VarsBufferInit[0] = 42;
    src->pst_Callbacks = OBJ_NewArray<AI_EventCallback>(1);
    // The source needs a callback of its own, or a count of zero in the copy would prove nothing.
    src->i_NbCallbacks = 1;
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    const uint16_t refs = track_model->uw_NbRefs;
    AI_CopyInstance(o, copy, 0);
    AI_Instance* c = copy->pst_Extended->pst_Ai;
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, src);
    EXPECT_EQ(c->i_NbCallbacks, 0);
    EXPECT_NE(c->pc_VarsBufferInit, src->pc_VarsBufferInit);
    EXPECT_EQ(c->pc_VarsBufferInit[0], 42);
    // The model is shared and counted, in contrast to the buffers, which the copy owns.
    EXPECT_EQ(track_model->uw_NbRefs, refs + 1);
    EXPECT_EQ(c->apst_Tracks[0], track_model->pst_VarSet->apst_Tracks[0]);
    // The copy is not in scripted_, so the test releases it itself, in the same order as TearDown.
    copy->pst_Extended->pst_Ai = nullptr;
    FreeInstance(c);
    OBJ_GameObject_Remove(copy, 0);
}

// ------------------------------------------------------------------ world functions
TEST_F(RunTime, SuspendingAndResumingByMaskKeepsProtectedObjects) {
    OBJ_tdst_GameObject* a = Scripted();
    OBJ_tdst_GameObject* kept = Scripted();
    // This bit is the only difference between the two objects; both match the AI mask used below.
    kept->ul_StatusFlags |= 0x8000000;
    a->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
    kept->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
    const int32_t n = WOR_GetWorldTableIndex(world);
    AI_EvalFunc_WORObjectsDeactivate_C(n, OBJ_C_IdentityFlag_AI);
    EXPECT_NE(a->ul_StatusFlags & 0x4000000, 0u);
    EXPECT_EQ(kept->ul_StatusFlags & 0x4000000, 0u);
    EXPECT_EQ(world->b_TablesChanged, 1u);
    AI_EvalFunc_WORObjectsActivate_C(n, OBJ_C_IdentityFlag_AI);
    EXPECT_EQ(a->ul_StatusFlags & 0x4000000, 0u);
}

TEST_F(RunTime, WorldIndexAndCinematicBarsWithoutADisplay) {
    WOR_tdst_World* saved = WOR_gpst_CurrentWorld;
    struct Case {
        WOR_tdst_World* current;
        const char* text;
    } cases[] = {{world, "func 8012"}, {nullptr, "func 8012"}};
    // The number of entries in use, which is one past the last valid index. That is the answer
    // expected when no world is current.
    const int32_t count = static_cast<int32_t>(WOR_gst_WorldTable.p_NextElem - WOR_gst_WorldTable.p_Table);
    for (const Case& c : cases) {
        WOR_gpst_CurrentWorld = c.current;
        Walk(Function(c.text));
        EXPECT_EQ(TopInt(), c.current ? WOR_GetWorldTableIndex(world) : count);
    }
    WOR_gpst_CurrentWorld = saved;
    Walk(Function("const float 0.1\nfunc 8028\nfunc 8029"));
    EXPECT_EQ(TopType(), AI_C_TypeIndex_Float);
    EXPECT_FLOAT_EQ(TopFloat(), 0.0f);
}

}  // namespace
}  // namespace scriptrun
