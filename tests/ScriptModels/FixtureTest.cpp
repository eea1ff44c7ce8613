// The kit's own test: a compiled test model laid out by its table and bound
// through the test key table runs as a track on a loaded world, calls a
// procedure of another object with the context restored, reads the pad the
// fixture holds, and asks a stand-in for its answer.

#include <cmath>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using T = AI_LayoutType;

// The Probe model's variables, at the offsets its compiled code uses.
enum : uint32_t {
    kFrames = 0,
    kLife = 4,
    kOther = 8,
    kMark = 12,
    kMarked = 16,
    kContextKept = 20,
    kButton = 24,
    kStick = 28,
    kStarted = 40,
    kHome = 44,
    kTable = 56,
};
const AI_tdst_LayoutVar kProbeVars[] = {
    {"mi_Frames", kFrames, T::Int},
    {"mi_Life", kLife, T::Int, 0, 0, {100, {}}},
    {"mo_Other", kOther, T::Object},
    {"mi_Mark", kMark, T::Int},
    {"mi_Marked", kMarked, T::Int},
    {"mi_ContextKept", kContextKept, T::Int},
    {"mi_Button", kButton, T::Int},
    {"mv_Stick", kStick, T::Vector},
    {"mi_Started", kStarted, T::Int},
    {"mv_Home", kHome, T::Vector, 0, 0, {0, {1.0f, 2.0f, 3.0f}}},
    {"maf_Table", kTable, T::Float, 4, 0, {0, {0.5f, 0, 0}}},
};
const AI_tdst_ModelLayout kProbe = {"Probe", 0, 80, kProbeVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kProbe, nullptr};

constexpr uint32_t kTrackKey = 0x0B300001u;

template <typename X>
X& At(AI_Instance* i, uint32_t offset) {
    return *reinterpret_cast<X*>(i->pc_VarsBuffer + offset);
}

// Probe->fn_Mark: writes the value into the object's own mi_Mark.
struct Seen {
    OBJ_tdst_GameObject* object;
    AI_Instance* instance;
};
Seen g_in_procedure{};
void Probe_fn_Mark(OBJ_tdst_GameObject* o, int32_t value, int32_t* done) {
    AI_ProcedureContext context(o);
    g_in_procedure = {AI_gpst_CurrentGameObject, AI_gpst_CurrentInstance};
    *done = 0;
    if (!AI_gpst_CurrentInstance) return;  // not a scripted object: nothing done
    At<int32_t>(AI_gpst_CurrentInstance, kMark) = value;
    *done = 1;
}

// A stand-in of the usual shape (an object, an answer through a pointer,
// values), kept here so that the recorder is tested whatever stand-ins the
// game still has.
void Probe_fn_Start(OBJ_tdst_GameObject* o, int32_t* started, float seconds, int32_t a, int32_t b) {
    TestRecorder_Record("Probe_fn_Start", {TestRecorder_Object(o), seconds, double(a), double(b)});
    *started = TestRecorder_AnswerInt("Probe_fn_Start", 0);
}
// A choice whose "nothing found" is -1, not 0: the caller's fallback.
void Probe_fn_iPick(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t mode) {
    TestRecorder_Record("Probe_fn_iPick", {TestRecorder_Object(o), double(current), double(mode)});
    *out = TestRecorder_AnswerInt("Probe_fn_iPick", 0, -1);
}
// A question that records nothing but the asker and answers through one out
// argument.
void Probe_fn_bAsk(OBJ_tdst_GameObject* o, int32_t* out) {
    TestRecorder_Record("Probe_fn_bAsk", {TestRecorder_Object(o)});
    *out = TestRecorder_AnswerInt("Probe_fn_bAsk", 0);
}

// Probe's track 0: counts its frames, marks the other object through the
// procedure, keeps what the pad reads, and starts something through a
// start through a stand-in while button 4 is held.
int32_t Probe_trk_Main() {
    AI_Instance* self = AI_gpst_CurrentInstance;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const int32_t frames = ++At<int32_t>(self, kFrames);
    if (OBJ_tdst_GameObject* other = AI_pst_KeptObject(&At<uint32_t>(self, kOther))) {
        Probe_fn_Mark(other, frames, &At<int32_t>(self, kMarked));
        At<int32_t>(self, kContextKept) = AI_gpst_CurrentGameObject == me && AI_gpst_CurrentInstance == self &&
                                          AI_gpst_TargetGameObject == me && AI_gpst_TargetInstance == self;
    }
    At<int32_t>(self, kButton) = INO_IsButtonDown(0, 4);
    INO_GetStick(0, &At<MATH_tdst_Vector>(self, kStick), 0);
    if (At<int32_t>(self, kButton)) Probe_fn_Start(me, &At<int32_t>(self, kStarted), 0.0f, 1, 0);
    return AI_C_CodeCompiledEnd;
}

class Fixture : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        ScriptModelTest::SetUp();
        g_in_procedure = {};
        Bind(kTrackKey, Probe_trk_Main);
    }
    void TearDown() override {
        ScriptModelTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    // Two probes of one model; the first names a plain object by key in its
    // initial values.
    void LoadTwo() {
        const uint32_t marker = AddPlain("Marker", {3, 0, 0});
        ModelObject a;
        a.name = "ProbeA";
        a.layout = "Probe";
        a.tracks[0] = kTrackKey;
        a.position = {-2, 0, 0};
        char other[32];
        std::snprintf(other, sizeof other, "mo_Other 0x%08X", marker);
        a.values = {"mi_Life 80", other, "maf_Table[2] 7.5", "mv_Home -1 0 0.25"};
        Add(a);
        ModelObject b = a;
        b.name = "ProbeB";
        b.values.clear();
        b.position = {2, 0, 0};
        Add(b);
        ASSERT_NO_FATAL_FAILURE(Load());
        probe_a = Object("ProbeA");
        probe_b = Object("ProbeB");
        marker_object = Object(marker);
        ASSERT_NE(marker_object, nullptr);
    }
    OBJ_tdst_GameObject* probe_a = nullptr;
    OBJ_tdst_GameObject* probe_b = nullptr;
    OBJ_tdst_GameObject* marker_object = nullptr;
};

TEST_F(Fixture, ObjectsStartWithTheirLayoutValuesAndTheKeysTheyName) {
    ASSERT_NO_FATAL_FAILURE(LoadTwo());
    for (OBJ_tdst_GameObject* o : {probe_a, probe_b}) {
        // One model, whose values the first object gave.
        EXPECT_EQ(InstanceOf(o)->pst_Model, InstanceOf(probe_a)->pst_Model);
        EXPECT_EQ(GetInt(o, "mi_Life"), 80);
        EXPECT_EQ(GetObject(o, "mo_Other"), marker_object);  // the key resolved at load
        EXPECT_EQ(GetFloat(o, "maf_Table", 2), 7.5f);
        EXPECT_EQ(GetFloat(o, "maf_Table", 3), 0.5f);
        const MATH_tdst_Vector home = GetVector(o, "mv_Home");
        EXPECT_EQ(home.x, -1.0f);
        EXPECT_EQ(home.z, 0.25f);
    }
    EXPECT_NEAR(probe_b->pst_Matrices[0].T.x, 2.0f, 1e-6f);
    // The helpers write where the compiled code reads.
    SetInt(probe_a, "mi_Life", -3);
    SetFloat(probe_a, "maf_Table", 1.25f, 0);
    SetVector(probe_a, "mv_Stick", {4, 5, 6});
    SetObject(probe_a, "mo_Other", probe_b);
    AI_Instance* i = InstanceOf(probe_a);
    EXPECT_EQ(At<int32_t>(i, kLife), -3);
    EXPECT_EQ(At<float>(i, kTable + 4), 1.25f);
    EXPECT_EQ(At<MATH_tdst_Vector>(i, kStick).y, 5.0f);
    EXPECT_EQ(At<uint32_t>(i, kOther), plat::ToEngineAddress(probe_b));
    EXPECT_EQ(GetInt(probe_b, "mi_Life"), 80) << "each object has its own variables";
}

TEST_F(Fixture, ACompiledTrackRunsEveryFrameAndAProcedureLeavesTheContextAsItFoundIt) {
    ASSERT_NO_FATAL_FAILURE(LoadTwo());
    SetObject(probe_a, "mo_Other", probe_b);
    SetObject(probe_b, "mo_Other", nullptr);
    RunFrames(3);
    EXPECT_EQ(GetInt(probe_a, "mi_Frames"), 3);
    EXPECT_EQ(GetInt(probe_b, "mi_Frames"), 3);
    // A marked B through B's own instance, and found its own context back.
    EXPECT_EQ(GetInt(probe_b, "mi_Mark"), 3);
    EXPECT_EQ(GetInt(probe_a, "mi_Marked"), 1);
    EXPECT_EQ(GetInt(probe_a, "mi_ContextKept"), 1);
    EXPECT_EQ(g_in_procedure.object, probe_b);
    EXPECT_EQ(g_in_procedure.instance, InstanceOf(probe_b));
    EXPECT_EQ(GetInt(probe_a, "mi_Mark"), 0);
    // Pointed at the plain marker, A's call does nothing, and still comes
    // back to its own context.
    SetObject(probe_a, "mo_Other", marker_object);
    RunFrames(1);
    EXPECT_EQ(GetInt(probe_a, "mi_Marked"), 0);
    EXPECT_EQ(g_in_procedure.object, marker_object);
    EXPECT_EQ(GetInt(probe_a, "mi_ContextKept"), 1);
    // A track that ran to its end starts from its beginning next frame.
    EXPECT_EQ(InstanceOf(probe_a)->aul_NodeWords[0], AI_C_NodeWord_Native);
    EXPECT_NEAR(Seconds(), 4.0 / 60.0, 1e-4);
}

TEST_F(Fixture, ThePadReachesCompiledCodeAndStandInsAnswerWhatTheTestSet) {
    ASSERT_NO_FATAL_FAILURE(LoadTwo());
    RunFrames(1);
    EXPECT_EQ(GetInt(probe_a, "mi_Button"), 0);
    HoldButton(4, true);
    SetStick(0, 0.6f, -0.8f);
    RunFrames(1);
    EXPECT_EQ(GetInt(probe_a, "mi_Button"), 1);
    const MATH_tdst_Vector stick = GetVector(probe_a, "mv_Stick");
    EXPECT_NEAR(stick.x, 0.6f, 1e-3f);
    EXPECT_NEAR(stick.y, -0.8f, 1e-3f);
    EXPECT_EQ(stick.z, 0.0f);
    // Nothing set: the stand-in answers "not started".
    EXPECT_EQ(GetInt(probe_a, "mi_Started"), 0);
    ASSERT_EQ(CallsOf("Probe_fn_Start").size(), 2u);  // both probes
    EXPECT_EQ(CallsOf("Probe_fn_Start")[0],
              (std::vector<double>{double(plat::ToEngineAddress(probe_a)), 0, 1, 0}));
    Answer("Probe_fn_Start", {1});
    RunFrames(1);
    EXPECT_EQ(GetInt(probe_a, "mi_Started"), 1);
    // Released: no more calls.
    HoldButton(4, false);
    SetStick(0, 0, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(probe_a, "mi_Button"), 0);
    EXPECT_EQ(GetVector(probe_a, "mv_Stick").x, 0.0f);
    EXPECT_EQ(CallsOf("Probe_fn_Start").size(), 4u);
}

TEST_F(Fixture, RecordingTracksStandForTracksOfModelsNotBuiltYet) {
    constexpr uint32_t kHang = 0x0B300002u, kLater = 0x0B300003u;
    BindRecorder(kHang);
    BindRecorder(kLater, 0);  // waits, as a track that set a delay would
    ModelObject o;
    o.name = "Recorded";
    o.layout = "Probe";
    o.tracks[1] = kHang;
    o.tracks[3] = kLater;
    Add(o);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* recorded = Object("Recorded");
    RunFrames(2);
    const std::vector<TrackRun> hang = TrackRunsOf(kHang);
    ASSERT_EQ(hang.size(), 2u);
    EXPECT_EQ(hang[0].object, recorded);
    EXPECT_EQ(hang[0].track, 1);
    ASSERT_FALSE(TrackRunsOf(kLater).empty());
    EXPECT_EQ(TrackRunsOf(kLater)[0].track, 3);
    // The runs come in track order within a frame.
    EXPECT_EQ(TrackRuns()[0].key, kHang);
    EXPECT_EQ(InstanceOf(recorded)->aul_NodeWords[1], AI_C_NodeWord_Native);
}

TEST_F(Fixture, AnObjectGetsTheActionKitItAsksFor) {
    ModelObject o;
    o.name = "Actor";
    o.layout = "Probe";
    o.actions = 3;
    Add(o);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* actor = Object("Actor");
    const ANI_tdst_Data* d = OBJ_pst_GetAnimData(actor);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->pst_ActionKit, nullptr);
    EXPECT_EQ(d->pst_ActionKit->uw_NbActions, 3);
    AI_EvalFunc_ACTActionSet_C(actor, 2);
    RunFrames(2);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(actor), 2);
}

TEST_F(Fixture, ABodyFallsOntoTheGroundAndTheWallCarriesItsLineEvent) {
    ModelObject o;
    o.name = "Faller";
    o.layout = "Probe";
    o.body = true;
    o.position = {0, 0, 2};
    Add(o);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* faller = Object("Faller");
    DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(faller);
    ASSERT_NE(dyna, nullptr);
    // Gravity, as a model's start-up gives it.
    DYN_ChangeFlags(dyna, dyna->ul_DynFlags | DYN_C_Flag_Forces, dyna->ul_DynFlags);
    ASSERT_NE(dyna->pst_Forces, nullptr);
    dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, -9.81f};
    bool on_ground = false;
    for (int frame = 0; frame < 90 && !on_ground; ++frame) {
        RunFrames(1);
        const WOR_tdst_World* w = WOR_gpst_CurrentWorld;
        for (uint32_t i = 0; i < w->ul_NbReports; ++i) {
            const COL_tdst_Report& r = w->pst_Reports[i];
            on_ground |= r.pst_A == faller && r.pst_B == ground && (r.ul_Flags & COL_C_Report_Ground);
        }
    }
    ASSERT_TRUE(on_ground) << "still at z = " << faller->pst_Matrices[0].T.z;
    RunFrames(30);
    // Its sphere (radius 0.5 around z + 0.5) rests on the ground's top.
    EXPECT_NEAR(faller->pst_Matrices[0].T.z, 0.0f, 0.02f);

    const LineEvt_tdst_List* lines = COL_GetCobLineEvents(wall);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->ul_Count, 1u);
    EXPECT_FLOAT_EQ(lines->dpst_Events[0]->GetPoint(0)->x, scriptmodel::kWallX);
    EXPECT_EQ(COL_GetCobLineEvents(ground), nullptr);
}

TEST(StandIns, CallsAreRecordedInOrderAndAnswersFallBackToNothingDone) {
    TestRecorder_Reset();
    int32_t started = 7;
    Probe_fn_Start(nullptr, &started, 0.5f, 1, 0);
    EXPECT_EQ(started, 0);
    TestRecorder_SetAnswer("Probe_fn_Start", {1});
    Probe_fn_Start(nullptr, &started, 0.0f, 2, 3);
    EXPECT_EQ(started, 1);
    int32_t next = 5;
    Probe_fn_iPick(nullptr, &next, 3, 1);
    EXPECT_EQ(next, -1);
    int32_t status = 9;
    Probe_fn_bAsk(nullptr, &status);
    EXPECT_EQ(status, 0);
    const std::vector<TestRecorder_tdst_Call>& calls = TestRecorder_Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "Probe_fn_Start");
    EXPECT_EQ(calls[0].args, (std::vector<double>{0, 0.5, 1, 0}));
    EXPECT_EQ(calls[1].args, (std::vector<double>{0, 0, 2, 3}));
    EXPECT_EQ(calls[2].name, "Probe_fn_iPick");
    EXPECT_EQ(calls[2].args, (std::vector<double>{0, 3, 1}));
    EXPECT_EQ(TestRecorder_CallsOf("Probe_fn_bAsk").size(), 1u);
    // Answers by index, with the caller's fallback past what was set.
    TestRecorder_SetAnswer("Some_fn_Query", {3, 2.5});
    EXPECT_EQ(TestRecorder_AnswerInt("Some_fn_Query", 0), 3);
    EXPECT_EQ(TestRecorder_AnswerFloat("Some_fn_Query", 1), 2.5f);
    EXPECT_EQ(TestRecorder_AnswerInt("Some_fn_Query", 2, -1), -1);
    EXPECT_EQ(TestRecorder_AnswerObject("Some_fn_Query", 5), nullptr);
    TestRecorder_Reset();
    EXPECT_TRUE(TestRecorder_Calls().empty());
    Probe_fn_Start(nullptr, &started, 0.0f, 1, 0);
    EXPECT_EQ(started, 0) << "the reset forgot the answer";
    TestRecorder_Reset();
}

TEST(StandIns, AGameThatNeverResetsKeepsOnlyTheNewestCalls) {
    TestRecorder_Reset();
    const size_t kept = TestRecorder_C_CallsKept;
    int32_t started = 0;
    for (size_t i = 0; i < kept * 3; ++i) Probe_fn_Start(nullptr, &started, float(i), 1, 0);
    const std::vector<TestRecorder_tdst_Call>& calls = TestRecorder_Calls();
    ASSERT_LE(calls.size(), kept);
    ASSERT_GE(calls.size(), kept / 2);
    EXPECT_EQ(calls.back().args[1], double(kept * 3 - 1)) << "the newest call is kept";
    for (size_t i = 1; i < calls.size(); ++i) ASSERT_EQ(calls[i].args[1], calls[i - 1].args[1] + 1) << "in order";
    TestRecorder_Reset();
}

}  // namespace
