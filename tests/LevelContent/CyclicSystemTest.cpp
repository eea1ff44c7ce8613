// The cyclic system and the staged reveal: phases drawn from the ranges made
// valid, a list-less system that cycles itself, the start at once, the total
// time, the state kept across a reload, the extra step while rewinding; the
// reveal's delays, its camera effect and pulse with the first object shown,
// its restart, its hiding, its gaps in the list and its reload.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/CyclicSystem.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "fixtures/RumbleManager.h"

namespace {

// Build gives the camera manager this key, so the object stands where code looking it up by key
// expects it.
constexpr uint32_t kCameraManagerKey = 0xB60024EDu;
// Generator i uses graphic base + i. The system's own visual takes 0x0B1E71FF, which is base +
// 255, so up to 255 generators can be built without a clash.
constexpr uint32_t kGraphicBase = 0x0B1E7100u;
constexpr int32_t kOwner = 184552001;

// Objects whose visual is a particle generator, so that their visual flags
// can be read back.
std::string Generator(const std::string& name, uint32_t key, uint32_t graphic) {
    // snprintf cuts the text at 319 characters. The fixed part takes roughly 160, so short names
    // such as G0 fit easily.
    char text[320];
    std::snprintf(text, sizeof text,
                  "[particles 0x%08X]\ncount = 4\nflags = 0x40\n\n[object 0x%08X]\nworld = 0x0B100003\n"
                  "name = \"%s\"\nidentity = BaseObject Visual\nposition = 0 0 0\ngraphic = 0x%08X\n",
                  graphic, key, name.c_str(), graphic);
    return text;
}

// Shown needs both conditions: bit 0x40000 clear and bit 64 set. It is not the exact opposite of
// Hidden, which looks at 0x40000 alone, so an object with both bits clear is neither.
bool Shown(OBJ_tdst_GameObject* o) {
    const uint32_t flags = AI_EvalFunc_OBJVisualFlagsGet_C(o);
    return (flags & 0x40000u) == 0 && (flags & 64u) != 0;
}
bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJVisualFlagsGet_C(o) & 0x40000u) != 0; }

// Common base for both scripts: Build loads the model object together with everything its effects
// reach. The derived fixtures add the script's function keys, fill its object list and run its
// set-up by hand.
class SystemsTest : public leveltest::LevelTest {
protected:
    // The model object, generators G0..G(n-1), the camera with its manager
    // (in the state that takes effects) and the rumble manager. With `self`
    // the model object's own visual is a generator too.
    void Build(const char* layout, std::vector<uint32_t> tracks, std::vector<uint32_t> functions,
               std::vector<std::string> values, int generators, bool self = false) {
        for (int i = 0; i < generators; ++i)
            AddManifest(Generator("G" + std::to_string(i), 0x0B1E7000u + i, kGraphicBase + i));
        scriptmodel::ModelObject camera;
        camera.name = "Camera";
        camera.layout = "Camera";
        camera.key = CyclicSystem_C_CameraKey;
        Add(camera);
        scriptmodel::ModelObject manager;
        manager.name = "CameraManager";
        manager.layout = "CAM_Manager";
        manager.key = kCameraManagerKey;
        manager.values = {"mi_RequestedState 1"};
        Add(manager);
        Add(rumbletest::Manager({0.0f, 0.0f, 0.0f}));
        scriptmodel::ModelObject m;
        m.name = "System";
        m.layout = layout;
        // Functions are put into the track slots from 0 upwards. Both fixtures pass only the
        // message track, so the set-up does not start by itself and a test can fill the list
        // first.
        for (size_t i = 0; i < tracks.size(); ++i) m.tracks[i] = tracks[i];
        m.functions = std::move(functions);
        m.values = std::move(values);
        // Needed when the list is empty and the system has to show and hide itself: without a
        // visual of its own it would have no flags to read back.
        if (self) {
            m.fields = "identity+ = Visual\ngraphic = 0x0B1E71FF\n";
            AddManifest("[particles 0x0B1E71FF]\ncount = 4\nflags = 0x40\n");
        }
        key = Add(m);
        Load();
        // One frame runs before the objects are looked up, so the message track has started by the
        // time a test sends something.
        RunFrames(1);
        me = Object(key);
        camera_object = Object(CyclicSystem_C_CameraKey);
    }
    OBJ_tdst_GameObject* G(int i) { return Object(uint32_t(0x0B1E7000u + i)); }
    // The tests ask for slot 4, where both scripts run their main work: it is null while nothing
    // is cycling or being revealed.
    AI_Function* Track(int t) { return InstanceOf(me)->apst_Tracks[t]; }
    void Send(int32_t type, int32_t id = 0) { AI_EvalFunc_MSGSendId_C(me, type, id); }

    uint32_t key = 0;
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* camera_object = nullptr;
};

// ------------------------------------------------------------------ cyclic system
class Cyclic : public SystemsTest {
protected:
    // The list holds the generators in slots 0 to n-1. It is set after loading and before Init,
    // because Init counts the entries and hides them.
    void BuildSystem(std::vector<std::string> values, int generators = 2, bool self = false) {
        Build("CyclicSystem", {CyclicSystem_C_Key_trk_Messages},
              {CyclicSystem_C_Key_trk_Init, CyclicSystem_C_Key_trk_Cycle, CyclicSystem_C_Key_trk_Save,
               CyclicSystem_C_Key_trk_RewindStep},
              std::move(values), generators, self);
        SetList(generators);
    }
    // Kept apart from BuildSystem because a reload makes new objects, and the list must then be
    // filled again with those.
    void SetList(int generators) {
        for (int i = 0; i < generators; ++i) SetObject(me, "mo_List", G(i), i);
    }
    void Init() { RunAs(me, CyclicSystem_trk_Init, 3); }
};

// On 0.5 s, off 0.3 s, total 2 s, camera strength 1: each range given the
// wrong way round.
const std::vector<std::string> kPhases = {
    "mf_OnMin 0.5",     "mf_OnMax 0.2",  "mf_OffMin 0.3",     "mf_OffMax 0.1",     "mf_TotalMin 2",
    "mf_TotalMax 1",    "mi_ShowHide 1", "mi_UseCamera 1",    "mf_CameraRoll 0.25", "mf_CameraJitter 0.5",
    "mf_RampUp 0.125",  "mf_RampDown 0.0625"};

TEST_F(Cyclic, PhasesComeFromTheRangesMadeValid) {
    std::vector<std::string> values = kPhases;
    // Added to the shared phases: a first delay whose whole range is negative, and two negative
    // ramp settings. All of them have to come out as 0.
    values.insert(values.end(), {"mf_FirstDelayMin -3", "mf_FirstDelayMax -4", "mi_UseFirstDelay 1",
                                 "mi_RampLevel -2", "mi_SecondRamp -1"});
    ASSERT_NO_FATAL_FAILURE(BuildSystem(values));
    // A maximum below its minimum is raised to it: on 0.5 to 0.2 becomes 0.5 to 0.5. The random
    // draw then has a single possible result, which is why exact lengths can be expected here.
    Init();
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_OnMax"), 0.5f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_OffMax"), 0.3f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_TotalTime"), 2.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_CameraMin"), 1.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_CameraMax"), 1.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_FirstDelay"), 0.0f);
    EXPECT_EQ(GetInt(me, "mi_RampLevel"), 0);
    EXPECT_EQ(GetInt(me, "mi_SecondRamp"), 0);
    EXPECT_EQ(GetInt(me, "mi_ListCount"), 2);
    EXPECT_TRUE(Hidden(G(0)) && Hidden(G(1)));
    // Not activated: nothing cycles.
    RunFrames(10);
    EXPECT_TRUE(Hidden(G(0)));
    // Message 110 activates the system. Two frames later the first on phase has begun, its lengths
    // are drawn and the camera effect is set to last as long as the phase, 0.5 s.
    Send(110);
    RunFrames(2);
    EXPECT_EQ(GetInt(me, "mi_Activated"), 1);
    EXPECT_TRUE(Shown(G(0)) && Shown(G(1)));
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_OnLength"), 0.5f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_OffLength"), 0.3f);
    EXPECT_EQ(GetInt(camera_object, "mi_ShakeActive"), 1);
    EXPECT_FLOAT_EQ(GetFloat(camera_object, "mf_ShakeDuration"), 0.5f);
    EXPECT_FLOAT_EQ(GetFloat(camera_object, "mf_ShakeRoll"), 0.25f);
    EXPECT_FLOAT_EQ(GetFloat(camera_object, "mf_ShakeJitter"), 0.5f);
    EXPECT_FLOAT_EQ(GetFloat(camera_object, "mf_ShakeRampIn"), 0.125f);
    // With the two frames above this makes 32, or 0.53 s, just past the on length of 0.5 s.
    RunFrames(30);  // 0.53 s into the on phase
    EXPECT_TRUE(Hidden(G(0)) && Hidden(G(1)));
    EXPECT_FLOAT_EQ(GetFloat(camera_object, "mf_ShakeDuration"), 0.0f) << "the camera effect is switched off";
    // Now 52 frames or 0.87 s in all, past the 0.8 s that one on and one off phase take together,
    // so the second on phase has begun.
    RunFrames(20);  // 0.33 s into the off phase
    EXPECT_TRUE(Shown(G(0)) && Shown(G(1)));
    EXPECT_NE(Track(4), nullptr);
    // A second activation while running changes nothing; a stop hides them.
    Send(111);
    RunFrames(1);
    EXPECT_TRUE(Hidden(G(0)) && Hidden(G(1)));
    // Stopping clears the track as well as hiding the objects, so no later phase can show them
    // again.
    EXPECT_EQ(Track(4), nullptr);
    EXPECT_EQ(GetInt(me, "mi_Activated"), 0);
}

TEST_F(Cyclic, TheTotalTimeEndsTheCycleAndItCanStartAgain) {
    std::vector<std::string> values = kPhases;
    // The total is drawn in any case, but only mi_LimitTotal makes it end the cycle. Its range of
    // 2 to 1 is made valid as 2 to 2.
    values.push_back("mi_LimitTotal 1");
    ASSERT_NO_FATAL_FAILURE(BuildSystem(values));
    Init();
    Send(110);
    RunFrames(100);  // 1.67 s
    // At 1.67 s the cycle has been through its second on and off phases and must still be running,
    // so the end seen below is due to the total time and not to a finished phase.
    EXPECT_NE(Track(4), nullptr);
    RunFrames(30);  // 2.17 s
    EXPECT_EQ(Track(4), nullptr);
    EXPECT_TRUE(Hidden(G(0)));
    // The end by time has to leave the system ready: a new activation starts the cycle from its on
    // phase.
    Send(110);
    RunFrames(2);
    EXPECT_NE(Track(4), nullptr);
    EXPECT_TRUE(Shown(G(0)));
}

TEST_F(Cyclic, AnEmptyListCyclesTheSystemItself) {
    ASSERT_NO_FATAL_FAILURE(BuildSystem(kPhases, 0, true));
    Init();
    // With nothing in the list, Init puts the system itself into slot 0 and counts it as one. The
    // rest of the cycle then needs no special case.
    EXPECT_EQ(GetInt(me, "mi_ListCount"), 1);
    EXPECT_EQ(GetObject(me, "mo_List", 0), me);
    EXPECT_TRUE(Hidden(me));
    // Type 2 with id 206 is a second way to activate the system, with the same effect as type 110
    // in the other tests.
    Send(2, 206);
    RunFrames(2);
    EXPECT_TRUE(Shown(me));
    RunFrames(30);
    EXPECT_TRUE(Hidden(me));
}

TEST_F(Cyclic, AnEmptySlotInTheCountedListIsReportedAndSkipped) {
    ASSERT_NO_FATAL_FAILURE(BuildSystem(kPhases, 2));
    SetObject(me, "mo_List", nullptr, 0);
    SetObject(me, "mo_List", G(1), 1);
    // Init counts the objects that are set, not the highest slot in use, so the count is 1 and the
    // cycle visits slot 0 only. G(1) in slot 1 lies beyond the count and is not shown.
    Init();
    // One set object, counted as one: the empty slot 0 is within the count.
    Send(110);
    RunFrames(2);
    EXPECT_EQ(ReportsOf("Invalid object!   Make sure that there is no empty slots in the system list"), 1);
    EXPECT_TRUE(Hidden(G(1)));
}

// The parameter is the value of mi_StartAtOnce.
class CyclicStart : public Cyclic, public testing::WithParamInterface<int> {};

TEST_P(CyclicStart, StartingAtOnceLeavesTheMessageBoxOff) {
    const int at_once = GetParam();
    {
        std::vector<std::string> values = kPhases;
        values.push_back("mi_StartAtOnce " + std::to_string(at_once));
        ASSERT_NO_FATAL_FAILURE(BuildSystem(values));
        // Without a box of its own, as the data gives it.
        AI_EvalFunc_OBJIdentityFlagsSet_C(me, 0, OBJ_C_IdentityFlag_Msg);
        // The box was taken away above, so if the object has one afterwards it was Init that gave
        // it.
        Init();
        EXPECT_EQ(Track(4) != nullptr, at_once == 1);
        Send(7, 1);
        // Counted before any frame runs, while the message track has not yet taken the message
        // out. A system started at once has no box, so the message is lost and the count is 0.
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(me), at_once ? 0 : 1);
        RunFrames(2);
        EXPECT_EQ(Shown(G(0)), at_once == 1);
    }
}
INSTANTIATE_TEST_SUITE_P(AtOnce, CyclicStart, testing::Values(0, 1));

// Saved while running (0), before activation (1), after a stop (2).
class CyclicReload : public Cyclic, public testing::WithParamInterface<int> {};

TEST_P(CyclicReload, ASystemSavedWhileCyclingRunsAgainAfterAReload) {
    const int when = GetParam();
    {
        std::vector<std::string> values = kPhases;
        values.push_back("mk_owner " + std::to_string(kOwner));
        ASSERT_NO_FATAL_FAILURE(BuildSystem(values));
        Init();
        // Case 1 skips the activation, so a system that has been set up but never started is
        // saved. Case 2 starts it and then stops it again.
        if (when != 1) Send(110);
        RunFrames(2);
        if (when == 2) {
            Send(111);
            RunFrames(1);
        }
        // Message 7 with id 1 makes the system write its state, which needs a frame to be handled.
        // Only then is the stored data committed and the world put back to its start.
        Send(7, 1);
        RunFrames(1);
        AI_EvalFunc_FACTCommitAll_C();
        ENG_ReinitAllWorlds();
        // The reload makes the old pointer useless, so the object is fetched again by its key. The
        // list was set by the test and not by the level data, so it has to be set again before
        // Init.
        me = Object(key);
        SetList(2);
        Init();
        RunFrames(2);
        // Nothing is sent after the reload. If the track runs, it is because Init read the saved
        // state and started the system itself.
        EXPECT_EQ(Track(4) != nullptr, when == 0);
        EXPECT_EQ(Shown(G(0)), when == 0);
    }
}
INSTANTIATE_TEST_SUITE_P(When, CyclicReload, testing::Values(0, 1, 2));

TEST_F(Cyclic, OnlyBitZeroOfTheSavedIntegerRestarts) {
    ASSERT_NO_FATAL_FAILURE(BuildSystem({"mk_owner " + std::to_string(kOwner)}));
    // 2 is binary 10, with bit 0 clear, and must not restart the system; 3 is binary 11 and must.
    // The higher bit is set in both, so it cannot be what decides.
    for (const auto& [saved, runs] : {std::pair{2, false}, std::pair{3, true}}) {
        {
            // The store calls work on the current object, so the context is held just for this
            // block and is gone before the load runs.
            AI_ProcedureContext context(me);
            ASSERT_TRUE(LevelObj_bSaveSelect(uint32_t(kOwner), nullptr));
            LevelObj_StoreInt(saved);
        }
        // A restart shows up as one message the system sends to itself, so it needs a box to
        // receive it. The box is emptied after each case so that the next count starts from 0.
        AI_EvalFunc_MSGBoxEnable_C(me);
        CyclicSystem_fn_Load(me);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(me), runs ? 1 : 0) << saved;
        AI_EvalFunc_MSGBoxEmpty_C(me);
    }
}

TEST_F(Cyclic, TheRewindStepRunsTheCycleOnlyInRewindState5) {
    ASSERT_NO_FATAL_FAILURE(BuildSystem(kPhases));
    Init();
    // The event manager is created only if there is none, and destroyed below only if it was
    // created here, so one that existed before outlives the test.
    const bool created = !EventTrackPlayerManager::Exists() && EventTrackPlayerManager::Create();
    // State 4 comes first on purpose: mi_On is still 0 then, and once state 5 has turned it on, it
    // could no longer show that state 4 does nothing.
    for (uint32_t state : {4u, 5u}) {
        EventTrackPlayerManager_gpst->ul_State = state;
        RunAs(me, CyclicSystem_trk_RewindStep, 1);
        EXPECT_EQ(GetInt(me, "mi_On"), state == 5 ? 1 : 0) << state;
    }
    // The state is put back to 0 even when the manager stays, so that no later test starts in the
    // middle of a rewind.
    EventTrackPlayerManager_gpst->ul_State = 0;
    if (created) EventTrackPlayerManager::Destroy();
}

// ------------------------------------------------------------------ staged reveal
class Reveal : public SystemsTest {
protected:
    // Objects in slots 0, 2 and 5 (a gap before each of the last two), with
    // delays 0.5, 1 and 1.5 s.
    void BuildReveal(std::vector<std::string> values, int objects = 3, bool self = false) {
        // The delays use the same indices as the object slots, so the object in slot 2 appears
        // after 1 s. The unused indices 1, 3 and 4 are given no delay.
        values.insert(values.end(), {"mf_Delays[0] 0.5", "mf_Delays[2] 1", "mf_Delays[5] 1.5"});
        Build("StagedReveal", {StagedReveal_C_Key_trk_Messages},
              {StagedReveal_C_Key_trk_Init, StagedReveal_C_Key_trk_Reveal, StagedReveal_C_Key_trk_Save},
              std::move(values), objects, self);
        SetSlots(objects);
    }
    // Takes at most three objects, one for each listed slot. With one object only slot 0 is used
    // and the list has no gaps.
    void SetSlots(int objects) {
        const int slots[] = {0, 2, 5};
        for (int i = 0; i < objects; ++i) SetObject(me, "mo_Objects", G(i), slots[i]);
    }
    void Init() { RunAs(me, StagedReveal_trk_Init, 3); }
    // Reads G(0) to G(2), so it is only for tests that built all three objects; tests with fewer
    // ask for Shown(G(0)) or the object itself.
    int ShownCount() {
        int n = 0;
        for (int i = 0; i < 3; ++i) n += Shown(G(i)) ? 1 : 0;
        return n;
    }
};

const std::vector<std::string> kEffect = {"mf_Duration 0.4", "mf_CameraRoll 0.3", "mf_CameraJitter 0.2",
                                          "mf_CameraRampIn 0.1", "mf_CameraRampOut 0.05"};

TEST_F(Reveal, ObjectsAppearAtTheirDelaysTheFirstWithTheEffects) {
    std::vector<std::string> values = kEffect;
    values.push_back("mi_Strength 200");
    ASSERT_NO_FATAL_FAILURE(BuildReveal(values));
    Init();
    // The count is 3 although the last object sits in slot 5, so gaps are not counted as objects
    // and do not cut the list short.
    EXPECT_EQ(GetInt(me, "mi_Count"), 3);
    EXPECT_EQ(GetInt(me, "mi_NoList"), 0);
    // A strength of 200 is stored as 255 and, in the cases below, 20 as 120, while 0 stays 0: the
    // set-up raises any strength that is not zero, and 255 is the top.
    EXPECT_EQ(GetInt(me, "mi_Strength"), 255);
    EXPECT_EQ(ShownCount(), 0);
    Send(110);
    RunFrames(2);
    EXPECT_EQ(ShownCount(), 0);
    EXPECT_EQ(GetInt(camera_object, "mi_ShakeActive"), 0) << "the effects wait for the first object";
    EXPECT_TRUE(rumbletest::Pulses(Object(PadRumbleManager_C_ObjectKey)).empty());
    // 32 frames since the start, 0.53 s: past the first delay of 0.5 s but well short of the
    // second at 1 s.
    RunFrames(30);  // 0.53 s
    EXPECT_TRUE(Shown(G(0)));
    EXPECT_EQ(ShownCount(), 1);
    EXPECT_FLOAT_EQ(GetFloat(camera_object, "mf_ShakeDuration"), 0.4f);
    EXPECT_FLOAT_EQ(GetFloat(camera_object, "mf_ShakeRoll"), 0.3f);
    EXPECT_FLOAT_EQ(GetFloat(camera_object, "mf_ShakeJitter"), 0.2f);
    EXPECT_FLOAT_EQ(GetFloat(camera_object, "mf_ShakeRampOut"), 0.05f);
    const auto pulses = rumbletest::Pulses(Object(PadRumbleManager_C_ObjectKey));
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_FLOAT_EQ(pulses[0].strength, 255.0f);
    RunFrames(30);  // 1.03 s
    EXPECT_TRUE(Shown(G(1)));
    EXPECT_EQ(ShownCount(), 2);
    // The third object is still to come at 1.5 s, so the track must not end after the second.
    EXPECT_NE(Track(4), nullptr);
    RunFrames(30);  // 1.53 s: the object behind the gaps too
    EXPECT_EQ(ShownCount(), 3);
    EXPECT_EQ(Track(4), nullptr);
    EXPECT_EQ(rumbletest::Pulses(Object(PadRumbleManager_C_ObjectKey)).size(), 1u) << "one pulse only";
    // A stop hides every set object.
    Send(2, 207);
    RunFrames(1);
    EXPECT_EQ(ShownCount(), 0);
    EXPECT_TRUE(Hidden(G(2)));
}

// The two texts go into the model's values as they stand. `stored` is the strength after the
// set-up, `pulses` the number of pulses held and `shake` the camera's mi_ShakeActive.
struct PulseCase {
    const char* strength;
    const char* duration;
    int32_t stored;
    size_t pulses;
    int32_t shake;
};
class RevealPulse : public Reveal, public testing::WithParamInterface<PulseCase> {};

TEST_P(RevealPulse, StrengthAndDurationDecideThePulseAndTheEffect) {
    const PulseCase& c = GetParam();
    {
        ASSERT_NO_FATAL_FAILURE(BuildReveal({c.strength, c.duration}, 1));
        Init();
        EXPECT_EQ(GetInt(me, "mi_Strength"), c.stored);
        Send(110);
        // 35 frames are 0.58 s, enough for the only object, whose delay is 0.5 s. The effects come
        // together with it.
        RunFrames(35);
        EXPECT_TRUE(Shown(G(0)));
        EXPECT_EQ(rumbletest::Pulses(Object(PadRumbleManager_C_ObjectKey)).size(), c.pulses);
        EXPECT_EQ(GetInt(camera_object, "mi_ShakeActive"), c.shake);
    }
}
// No strength means no pulse, but the camera still shakes. A duration of 0 stops both, even though
// the strength has been stored as 120.
INSTANTIATE_TEST_SUITE_P(Cases, RevealPulse,
                         testing::Values(PulseCase{"mi_Strength 0", "mf_Duration 0.4", 0, 0, 1},
                                         PulseCase{"mi_Strength 20", "mf_Duration 0.4", 120, 1, 1},
                                         PulseCase{"mi_Strength 20", "mf_Duration 0", 120, 0, 0}));

class RevealRestart : public Reveal, public testing::WithParamInterface<int> {};

TEST_P(RevealRestart, ItStartsAgainOnlyWhenRestartable) {
    const int restartable = GetParam();
    {
        ASSERT_NO_FATAL_FAILURE(BuildReveal({"mi_Restartable " + std::to_string(restartable)}, 1));
        Init();
        Send(110);
        RunFrames(35);
        // The first reveal must be over, so that the second message meets a finished reveal and
        // not a running one.
        ASSERT_EQ(Track(4), nullptr);
        EXPECT_EQ(GetInt(me, "mi_Shown", 0), 1);
        Send(110);
        RunFrames(1);
        EXPECT_EQ(Track(4) != nullptr, restartable == 1);
        // A restart clears the mark of the object already shown. One frame after the message its
        // delay of 0.5 s is still running, so the mark has to be 0; without a restart it stays 1.
        EXPECT_EQ(GetInt(me, "mi_Shown", 0), restartable ? 0 : 1);
    }
}
INSTANTIATE_TEST_SUITE_P(Restartable, RevealRestart, testing::Values(0, 1));

TEST_F(Reveal, WithoutAListItRevealsItself) {
    ASSERT_NO_FATAL_FAILURE(BuildReveal({}, 0, true));
    // Puts the object into the state that Shown rejects, bit 0x40000 set and bit 64 clear, so that
    // being shown later can only come from the reveal.
    AI_EvalFunc_OBJVisualFlagsSet_C(me, 0x40000, 64);
    Init();
    EXPECT_EQ(GetInt(me, "mi_NoList"), 1);
    Send(110);
    // Two frames are far less than the 0.5 s given for slot 0, so without a list the object
    // appears at once and no reveal track is left running.
    RunFrames(2);
    EXPECT_TRUE(Shown(me));
    EXPECT_EQ(Track(4), nullptr);
}

class RevealReload : public Reveal, public testing::WithParamInterface<bool> {};

TEST_P(RevealReload, ARevealSavedWhileRunningRevealsAgainAfterAReload) {
    const bool running = GetParam();
    {
        ASSERT_NO_FATAL_FAILURE(BuildReveal({"mk_owner " + std::to_string(kOwner)}));
        Init();
        Send(110);
        // 40 frames are 0.67 s, with one object shown and two waiting. 100 frames are 1.67 s, past
        // the last delay, so the reveal is over when it is saved.
        RunFrames(running ? 40 : 100);
        EXPECT_EQ(Track(4) != nullptr, running);
        Send(7, 1);
        RunFrames(1);
        AI_EvalFunc_FACTCommitAll_C();
        ENG_ReinitAllWorlds();
        me = Object(key);
        SetSlots(3);
        Init();
        // The reload does not bring back the object that was already visible: the reveal starts
        // from the beginning, with all three hidden.
        EXPECT_EQ(ShownCount(), 0);
        RunFrames(100);
        // Again 1.67 s, so a reveal that restarted has gone through all its delays. One that was
        // finished when saved does not run again and its objects stay hidden.
        EXPECT_EQ(ShownCount(), running ? 3 : 0);
        // The owner key is set in this test, so the complaint about a missing one must not appear,
        // either before or after the reload.
        EXPECT_EQ(ReportsOf("StagedReveal : The owner key is not set for this object"), 0);
    }
}
INSTANTIATE_TEST_SUITE_P(Running, RevealReload, testing::Bool());

}  // namespace
