// The rewind manager's start-up, its rewind screen effect messages, and the
// rewind: its start, the speed that follows the stick, and its end.

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using scriptmodel::ScriptModelTest;

// Build gives this key to the game state object and then finds the object by it, so both uses must
// share one value.
constexpr uint32_t kGameStateKey = 0xcc00008eu;

// Loads a game state and one manager into a small scene. Tests drive the manager by running
// frames, sending it messages or calling its functions, then read the result back from its
// variables and track slots. The rewind tests derive from this class but load a scene of their
// own.
class RewindManager : public ScriptModelTest {
protected:
    // Objects have to be added before Load, and the two pointers can be looked up only after it. A
    // test must therefore call this before it touches me or game_state.
    void Build() {
        ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        state.key = kGameStateKey;
        Add(state);
        ModelObject vcr;
        vcr.name = "Rewind";
        vcr.layout = "VCR_Manager";
        vcr.key = VCR_Manager_C_ObjectKey;
        // Only slot 1 is filled. What later stands in slots 0 and 4 must have been put there by
        // the start-up itself.
        vcr.tracks[1] = VCR_Manager_C_Key_trk_Init;
        // These two get no slot. The start-up is expected to put the lock track in slot 4 and the
        // message track in slot 0, and the test finds both by key.
        vcr.functions = {VCR_Manager_C_Key_trk_UpdateLock, VCR_Manager_C_Key_trk_Messages};
        Add(vcr);
        Load();
        me = Object(VCR_Manager_C_ObjectKey);
        game_state = Object(kGameStateKey);
    }
    // Reads the slot directly, so the result is null while no track runs there. The index is not
    // checked.
    AI_Function* TrackOf(int track) { return InstanceOf(me)->apst_Tracks[track]; }
    // Resolves the key to an engine address and turns that into a host pointer, which can be
    // compared directly with what TrackOf returns.
    static AI_Function* Function(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    // The manager's message track does the work, so a frame has to run before a test reads the
    // outcome.
    void Send(int32_t type) { AI_EvalFunc_MSGSendId2_C(me, type, 0, 0); }
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* game_state = nullptr;
};

TEST_F(RewindManager, StartUpMarksTheGameStateAndHandsOverToTheLockAndMessageTracks) {
    Build();
    // Slot 4 must be empty here, or the check after the frame would also pass with a track that
    // the start-up did not install.
    ASSERT_EQ(TrackOf(4), nullptr);
    RunFrames(1);
    EXPECT_EQ(GetInt(game_state, "mi_RewindManagerStarted"), 1);
    // If the key did not resolve, an empty slot would equal a null function and the next check
    // would pass for the wrong reason.
    ASSERT_NE(Function(VCR_Manager_C_Key_trk_UpdateLock), nullptr);
    EXPECT_EQ(TrackOf(4), Function(VCR_Manager_C_Key_trk_UpdateLock));
    EXPECT_EQ(TrackOf(0), Function(VCR_Manager_C_Key_trk_Messages));
    // The lock now counts down.
    VCR_Manager_fn_SetRewindLock(me, 1.0f);
    // Six frames of 1/60 s take 0.1 off the lock: 1.0 becomes 0.9.
    RunFrames(6);
    EXPECT_NEAR(GetFloat(me, "mf_RewindLock"), 0.9f, 1e-3);
}

TEST_F(RewindManager, EffectMessagesCreateAndEndTheRewindScreenEffect) {
    Build();
    RunFrames(1);
    // A value set by hand shows that the effect takes its parameter 26000 from the speed held when
    // it is created.
    SetFloat(me, "mf_RewindSpeed", 0.7f);
    // Two creations in a row: two effects, the last id kept.
    Send(150);
    RunFrames(1);
    const int32_t first = GetInt(me, "mi_EffectId");
    // -1 is the value for no effect, so anything else means that one was created.
    ASSERT_NE(first, -1);
    Send(150);
    RunFrames(1);
    const int32_t second = GetInt(me, "mi_EffectId");
    ASSERT_NE(second, -1);
    EXPECT_NE(second, first);
    // Both ids are checked because the second creation must not end the first effect: its
    // parameter 26100 still has to read 1, not 2.
    for (int32_t id : {first, second}) {
        EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, id, 26100), 1) << id;
        EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, id, 26101), 0) << id;
        EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, id, 26000), 0.7f) << id;
    }
    struct Case {
        int32_t type;
        bool ends;
    };
    // Types 151 and 3 end the effect, while 2 and 152 leave it running. For 151 the stored id goes
    // from the new effect to -1 and parameter 26100 goes from 1 to 2; for 2 both stay as they
    // were.
    const Case cases[] = {{151, true}, {3, true}, {2, false}, {152, false}};
    for (const Case& c : cases) {
        // Every round creates its own effect, so one left running by an earlier round does not
        // disturb the next.
        Send(150);
        RunFrames(1);
        // The id is kept locally because an ending message sets mi_EffectId to -1, and the
        // effect's parameters are still read afterwards.
        const int32_t id = GetInt(me, "mi_EffectId");
        ASSERT_NE(id, -1) << c.type;
        Send(c.type);
        RunFrames(1);
        EXPECT_EQ(GetInt(me, "mi_EffectId"), c.ends ? -1 : id) << c.type;
        EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, id, 26100), c.ends ? 2 : 1) << c.type;
    }
    // An end without an effect changes nothing.
    SetInt(me, "mi_EffectId", -1);
    Send(151);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_EffectId"), -1);
}

// ------------------------------------------------------------------ the rewind

std::vector<std::string> g_errors;
// The error hook is a plain function pointer and cannot carry a test object, which is why the
// texts are collected in a list at namespace scope.
void Watch(const char* text) { g_errors.emplace_back(text); }

// The recorder's states as the rewind sees them: 3 rewinding, 4 the phase
// after it, 0 idle.
class Rewind : public RewindManager {
protected:
    // Loads the interface and a manager without any start-up track, so slot 2 stays empty until a
    // rewind fills it. The recorder is set up after Load because its players are loaded objects. A
    // test must call this before Begin or State.
    void Start() {
        ModelObject ui;
        ui.name = "Interface";
        ui.layout = "GameInterfaceManager";
        ui.key = 0x0E00027Fu;
        ui.position = {0.0f, 5.0f, 0.0f};
        // Starts at 2 so that the reset to 0 at the end of a rewind can be seen.
        ui.values = {"mi_EffectMode 2"};
        Add(ui);
        ModelObject vcr;
        vcr.name = "Rewind";
        vcr.layout = "VCR_Manager";
        vcr.key = VCR_Manager_C_ObjectKey;
        vcr.functions = {VCR_Manager_C_Key_trk_Rewind};
        Add(vcr);
        Load();
        me = Object(VCR_Manager_C_ObjectKey);
        // Creates the recorder only when there is none and remembers that in created_, so TearDown
        // destroys just the one made here.
        if (!EventTrackPlayerManager::Exists()) {
            EventTrackPlayerManager::Create();
            created_ = true;
        }
        // The manager runs during a rewind as a script-only player of the
        // recorder, as the level data flags it.
        me->pst_Extended->uw_RecorderFlags |= 0x800;
        AI_EvalFunc_VCRPlayerFlagSet_C(me);
        // So does the interface, whose effect mode the rewind's end resets.
        OBJ_tdst_GameObject* interface_object = Object(0x0E00027Fu);
        interface_object->pst_Extended->uw_RecorderFlags |= 0x800;
        AI_EvalFunc_VCRPlayerFlagSet_C(interface_object);
        // Any value other than 0 would do: the tests tell a rewind that resets at its end from one
        // that does not by whether this becomes 0.
        EventTrackPlayerManager_gpst->ll_StoredTime = 8000000;
        // The list outlives a single test, so texts left by an earlier one are dropped before the
        // hook is set.
        g_errors.clear();
        AI_gpfn_DiagErrorWatch = Watch;
        RunFrames(1);
    }
    // The hook is cleared first, so nothing is collected during the teardown. The recorder goes
    // before the base class takes down the scene.
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        if (created_) EventTrackPlayerManager::Destroy();
        RewindManager::TearDown();
    }
    // Returns a reference, so a test can also write the state, as it does to make the record run
    // out.
    static uint32_t& State() { return EventTrackPlayerManager_gpst->ul_State; }
    // The answer starts at -1, which keeps a call that gives no answer apart from a refusal (0)
    // and a start (1).
    int32_t Begin(float seconds, int32_t stick, int32_t reset) {
        int32_t started = -1;
        VCR_Manager_fn_StartRewind(me, &started, seconds, stick, reset);
        return started;
    }
    // The flag 0x4000 is clear while a rewind runs and set again once it has ended.
    bool Idle() { return AI_EvalFunc_OBJExtFlagsTest_C(me, 0x4000u) != 0; }
    bool created_ = false;
};

TEST_F(Rewind, AStartSetsTheSpeedTheEffectAndTheTrack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A time of 0 asks for the default, which the next check shows to be a maximum of 10 seconds.
    EXPECT_EQ(Begin(0.0f, 1, 1), 1);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_MaxRewindTime"), 10.0f);
    EXPECT_EQ(GetInt(me, "mb_StickControl"), 1);
    EXPECT_EQ(GetInt(me, "mb_ResetAtEnd"), 1);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_RewindSpeed"), 0.01f);
    const int32_t id = GetInt(me, "mi_EffectId");
    ASSERT_NE(id, -1);
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, id, 26100), 1);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, id, 26000), 0.01f);
    EXPECT_EQ(TrackOf(2), Function(VCR_Manager_C_Key_trk_Rewind));
    EXPECT_FALSE(Idle());
    EXPECT_TRUE(g_errors.empty());
    // A start during the rewind answers 0 and changes nothing.
    EXPECT_EQ(Begin(3.0f, 0, 0), 0);
    // The refused call asked for 3 seconds without stick control. Neither value may replace those
    // of the running rewind.
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_MaxRewindTime"), 10.0f);
    EXPECT_EQ(GetInt(me, "mb_StickControl"), 1);
}

TEST_F(Rewind, AMaximumAboveTenSecondsIsReportedAndStillUsed) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // 12 is above the limit of 10: the call reports an error but still answers 1 and keeps 12, so
    // the value is not clamped.
    EXPECT_EQ(Begin(12.0f, 0, 0), 1);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_MaxRewindTime"), 12.0f);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "VCR_Manager : Invalid rewind time.");
}

TEST_F(Rewind, TheSpeedBlendsTowards07ThenTowardsTheStick) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // With stick control, a rewind ends when button 4 is not held. The button is therefore pressed
    // a frame before the start and stays down.
    HoldButton(4, true);
    RunFrames(1);
    Begin(0.0f, 1, 0);
    RunFrames(1);
    const float dt = 1.0f / 60.0f;
    // One step of the blend: the gap of 0.69 times 2 times 1/60 is 0.023, so the speed goes from
    // 0.01 to about 0.033.
    EXPECT_NEAR(GetFloat(me, "mf_RewindSpeed"), 0.01f + (0.7f - 0.01f) * 2.0f * dt, 1e-3f);
    // With the frame before, this makes 59 frames, just inside the first second. Each frame leaves
    // 29/30 of the gap to 0.7, so about 0.09 of it remains and the speed is near 0.61.
    RunFrames(58);
    EXPECT_GT(GetFloat(me, "mf_RewindSpeed"), 0.5f);
    EXPECT_LT(GetFloat(me, "mf_RewindSpeed"), 0.7f);
    // After the first second a full stick drives it towards 2.0.
    SetStick(0, 0.0f, 1.0f);
    RunFrames(180);
    EXPECT_NEAR(GetFloat(me, "mf_RewindSpeed"), 2.0f, 0.01f);
    // The screen effect and the recorder have to follow the manager's speed while it changes, not
    // just receive it at the start.
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, GetInt(me, "mi_EffectId"), 26000),
                    GetFloat(me, "mf_RewindSpeed"));
    EXPECT_FLOAT_EQ(EventTrackPlayerManager_gpst->f_Speed, GetFloat(me, "mf_RewindSpeed"));
    // A stick of 0.3 or less: towards 0.5.
    SetStick(0, 0.2f, 0.0f);
    RunFrames(120);
    EXPECT_NEAR(GetFloat(me, "mf_RewindSpeed"), 0.5f, 0.01f);
}

TEST_F(Rewind, ReleasingButtonFourEndsTheRewindInThatFrame) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HoldButton(4, true);
    RunFrames(1);
    Begin(0.0f, 1, 1);
    // Read before the release, because the end of the rewind sets the stored id to -1.
    const int32_t id = GetInt(me, "mi_EffectId");
    RunFrames(20);
    ASSERT_EQ(TrackOf(2), Function(VCR_Manager_C_Key_trk_Rewind));
    HoldButton(4, false);
    RunFrames(1);
    EXPECT_EQ(State(), 4u) << "the phase advanced";
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, id, 26100), 2);
    EXPECT_EQ(GetInt(me, "mi_EffectId"), -1);
    EXPECT_GT(GetFloat(me, "mf_LastRewindEnd"), 0.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_LastRewindEnd2"), GetFloat(me, "mf_LastRewindEnd"));
    EXPECT_EQ(EventTrackPlayerManager_gpst->ll_StoredTime, 0) << "reset at the end";
    EXPECT_EQ(GetInt(Object(0x0E00027Fu), "mi_EffectMode"), 0) << "the interface shows the recorder again";
    EXPECT_EQ(TrackOf(2), nullptr);
    EXPECT_TRUE(Idle());
}

TEST_F(Rewind, WithoutStickControlOnlyTheEndOfTheRecordEndsIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Begin(0.0f, 0, 0);
    // A full stick would drive the speed towards 2.0 if it were read. Here the speed still has to
    // settle near 0.5.
    SetStick(0, 0.0f, 1.0f);
    RunFrames(120);
    EXPECT_NEAR(GetFloat(me, "mf_RewindSpeed"), 0.5f, 0.02f) << "the stick is not read";
    EXPECT_EQ(TrackOf(2), Function(VCR_Manager_C_Key_trk_Rewind));
    State() = 0;  // the record ran out
    RunFrames(1);
    EXPECT_EQ(TrackOf(2), nullptr);
    EXPECT_NE(EventTrackPlayerManager_gpst->ll_StoredTime, 0) << "no reset asked";
}

}  // namespace
