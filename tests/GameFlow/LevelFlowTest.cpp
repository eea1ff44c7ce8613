// The small level-side models of the game flow: the checkpoint trigger, the
// map-change trigger, the level exit, start points, the fixed menu-map
// request, the post-effect reset, the shared message-box body and the
// camera scripts' slot pair.

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIenablemessages.h"
#include "GameScripts/Camera/CAMslotPair.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/LevelFlow.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "fixtures/FlowFixture.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using scriptmodel::ScriptModelTest;

constexpr uint32_t kPlayerKey = 0xcc000431u;
// The game state starts on kHarbour. kElsewhere only has to be a different map, so that a request
// for it can be told from the start value.
constexpr int32_t kHarbour = 0x0B1E7101;
constexpr int32_t kElsewhere = 0x0B1E7102;

// A test model with the camera scripts' two slots.
const AI_tdst_LayoutVar kSlotVars[] = {
    {"mo_SlotA", CAM_C_SlotPairFirst, AI_LayoutType::Object},
    {"mo_SlotB", CAM_C_SlotPairSecond, AI_LayoutType::Object},
};
// The block ends four bytes after the second slot begins, so it just holds both references.
const AI_tdst_ModelLayout kSlotLayout = {"SlotPairTest", 0, CAM_C_SlotPairSecond + 4, kSlotVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kSlotLayout, nullptr};

std::map<std::pair<int32_t, int32_t>, float> g_post;  // (effect, parameter) -> value, "on" requests
std::vector<int32_t> g_off;
void WatchPost(int32_t number, int32_t on, int32_t parameter, float value) {
    if (on) g_post[{number, parameter}] = value;
    else g_off.push_back(number);
}

using flowtest::Seen;

// Build sets up a small level around one subject. The plain objects Spot, Other and Ear serve as a
// place, a sender and a receiver, and the tests read the outcome from the player, the game state,
// the tracks and the message boxes.
class LevelFlow : public flowtest::FlowTest {
protected:
    void SetUp() override {
        // Set before the base SetUp and taken back only after the base TearDown, so the test
        // layout is known for as long as the world that uses it exists.
        AI_gppst_TestModelLayouts = kTestLayouts;
        FlowTest::SetUp();
    }
    void TearDown() override {
        AI_gpfn_PostEffectWatch = nullptr;
        FlowTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }

    // The game state, Global, the rewind and rumble managers (the rumble
    // manager a plain object whose box the test reads), the player, and the
    // object the test is about.
    void Build(const ModelObject& subject) {
        AddGameState(kHarbour);
        ModelObject global;
        global.name = "Global";
        global.layout = "Global";
        global.key = Global_C_ObjectKey;
        global.position = {0.0f, 12.0f, 0.0f};
        // Listed but not started, so that the level exit can put the restart on Global's track 2.
        global.functions = {Global_C_Key_trk_Restart};
        Add(global);
        AddRewindManager({0.0f, 13.0f, 0.0f});
        AddPlayer({0.0f, -10.0f, 0.0f});
        ModelObject camera;
        camera.name = "CameraSlots";
        camera.layout = "SlotPairTest";
        // The trigger finds its camera object by this key, so an object of the test layout can
        // take that part here.
        camera.key = CheckpointTrigger_C_CameraObjectKey;
        camera.position = {0.0f, 15.0f, 0.0f};
        Add(camera);
        ModelObject registry;
        registry.name = "Registry";
        registry.layout = "ObjectRegistry";
        registry.key = ObjectRegistry_C_ObjectKey;
        registry.position = {0.0f, 16.0f, 0.0f};
        Add(registry);
        AddPlain("Rumble", {0.0f, 14.0f, 0.0f}, PadRumbleManager_C_ObjectKey);
        spot_key_ = AddPlain("Spot", {6.0f, 6.0f, 0.0f});
        other_key_ = AddPlain("Other", {7.0f, 6.0f, 0.0f});
        ear_key_ = AddPlain("Ear", {8.0f, 6.0f, 0.0f});
        Add(subject);
        ASSERT_NO_FATAL_FAILURE(Load());
        me_ = Object(subject.name);
        player_ = Object(kPlayerKey);
        gs_ = Object(GameState_C_ObjectKey);
        AI_EvalFunc_AIMainActorSet_C(player_, 0);
        // A message to an object without an enabled box is lost, so the receivers get theirs here.
        // Spot is left out because TheSharedBodyEnablesTheMessageBox starts from an object that
        // has none.
        for (const char* name : {"Rumble", "Other", "Ear", "Player"}) AI_EvalFunc_MSGBoxEnable_C(Object(name));
    }

    void Send(OBJ_tdst_GameObject* to, int32_t type, int32_t id = 0) {
        AI_Message m = LevelObj_Message(type, id, Object("Other"));
        AI_EvalFunc_MSGSend_C(to, &m);
    }
    void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(o, &p); }

    uint32_t spot_key_ = 0, other_key_ = 0, ear_key_ = 0;
    OBJ_tdst_GameObject* me_ = nullptr;
    OBJ_tdst_GameObject* player_ = nullptr;
    OBJ_tdst_GameObject* gs_ = nullptr;
};

// Track 0 waits for the 110 and track 1 enables the message box. The activation is only listed, as
// the trigger itself starts it on track 2. The object references are set by the tests after
// loading.
ModelObject Checkpoint(std::vector<std::string> values) {
    ModelObject c;
    c.name = "Checkpoint";
    c.layout = "CheckpointTrigger";
    c.position = {3.0f, 3.0f, 0.0f};
    c.tracks[0] = CheckpointTrigger_C_Key_trk_Wait;
    c.tracks[1] = AI_C_Key_CheckpointTriggerEnableMessages;
    c.functions = {CheckpointTrigger_C_Key_trk_Activate};
    c.values = std::move(values);
    return c;
}

TEST_F(LevelFlow, ACheckpointActivatesATenthOfASecondAfterIts110) {
    ASSERT_NO_FATAL_FAILURE(Build(Checkpoint({})));
    SetObject(me_, "mo_Position", Object("Spot"));
    SetObject(me_, "mo_PadObject", Object("Other"));
    SetObject(me_, "mo_Notified", Object("Ear"));
    SetInt(me_, "mi_PlayerParam", 12);
    SetInt(me_, "mi_PadParam", 34);
    SetInt(me_, "mi_RegistryParam", 5);
    // Other plays two parts: it is the registry's listener, which gets the 352, and the pad
    // object, which is only named in the message to the rumble manager. So its box must hold
    // exactly one message.
    ObjectRegistry_fn_AddListener(Object(ObjectRegistry_C_ObjectKey), Object("Other"));
    // One frame lets track 1 enable the trigger's box before the 110 is sent.
    RunFrames(1);
    Send(me_, 110);
    // At 60 frames a second these 3 frames are 0.05 s, and with the next 4 it is about 0.117 s, so
    // the two checks lie on either side of 0.1 s.
    RunFrames(3);
    EXPECT_FLOAT_EQ(At(player_).x, 0.0f) << "not before 0.1 s";
    RunFrames(4);
    const MATH_tdst_Vector at = At(player_);
    EXPECT_FLOAT_EQ(at.x, 6.0f);
    EXPECT_FLOAT_EQ(at.y, 6.0f);
    // An activation uses up its place, so a further 110 has no effect until a new one is set.
    EXPECT_EQ(GetReference(me_, "mo_Position"), 0u) << "used";
    EXPECT_NE(player_->ul_StatusFlags & 0x4000000u, 0u) << "suspended";
    EXPECT_FLOAT_EQ(GetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock"), 20.0f);
    std::vector<Seen> got = Drain(player_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 2);
    EXPECT_EQ(got[0].id, 254);
    EXPECT_EQ(got[0].param, 12);
    got = Drain(Object("Ear"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 110);
    got = Drain(Object("Other"));
    ASSERT_EQ(got.size(), 1u) << "the registry's listener";
    EXPECT_EQ(got[0].id, 352);
    EXPECT_EQ(got[0].param, 5);
    EXPECT_EQ(got[0].sender, me_);
    EXPECT_EQ(InstanceOf(me_)->apst_Tracks[2], nullptr) << "the activation ends";
    // The pad message reaches the rumble manager 0.9 s later.
    EXPECT_TRUE(Drain(Object("Rumble")).empty());
    // 52 frames are about 0.87 s and 55 about 0.92 s, on either side of the delay. The
    // activation's track is already empty, so the message does not need it to arrive.
    RunFrames(52);
    EXPECT_TRUE(Drain(Object("Rumble")).empty());
    RunFrames(3);
    got = Drain(Object("Rumble"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 8);
    EXPECT_EQ(got[0].id, 110);
    EXPECT_EQ(got[0].param, 34);
    EXPECT_EQ(got[0].second, Object("Other"));
}

TEST_F(LevelFlow, ASecondCheckpointSetsTheLockAgainAndOneWithoutAPlaceNeverActivates) {
    ASSERT_NO_FATAL_FAILURE(Build(Checkpoint({})));
    Send(me_, 110);
    // Ten frames are well past 0.1 s, so the activation is not just late: without a place neither
    // the player nor the lock changes.
    RunFrames(10);
    EXPECT_FLOAT_EQ(At(player_).x, 0.0f) << "no position object: nothing";
    EXPECT_FLOAT_EQ(GetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock"), 0.0f);
    // Given its place, it activates; a lock above 20 is set back to 20.
    SetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock", 25.0f);
    SetObject(me_, "mo_Position", Object("Spot"));
    Send(me_, 110);
    RunFrames(8);
    EXPECT_FLOAT_EQ(At(player_).x, 6.0f);
    EXPECT_NEAR(GetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock"), 20.0f, 0.1f);
}

TEST_F(LevelFlow, TheCheckpointsCameraTrackTakesASlotEachFrame) {
    ModelObject c = Checkpoint({});
    // Added before Build, which loads the model. The track registers again each frame even though
    // its object already has a slot, so after two frames it holds both.
    c.tracks[3] = CheckpointTrigger_C_Key_trk_Camera;
    ASSERT_NO_FATAL_FAILURE(Build(c));
    OBJ_tdst_GameObject* slots = Object(CheckpointTrigger_C_CameraObjectKey);
    RunFrames(1);
    EXPECT_EQ(GetObject(slots, "mo_SlotA"), me_);
    EXPECT_EQ(GetReference(slots, "mo_SlotB"), 0u);
    RunFrames(1);
    EXPECT_EQ(GetObject(slots, "mo_SlotB"), me_) << "a second registration takes the second slot";
}

TEST_F(LevelFlow, TheSlotPairStoresInTheFirstFreeSlot) {
    ASSERT_NO_FATAL_FAILURE(Build(Checkpoint({})));
    OBJ_tdst_GameObject* slots = Object(CheckpointTrigger_C_CameraObjectKey);
    // Neither 0 nor 1, so the first result must come from the call.
    int32_t stored = -1;
    fn_RegisterInSlotPair(slots, &stored, Object("Other"));
    EXPECT_EQ(stored, 1);
    fn_RegisterInSlotPair(slots, &stored, Object("Ear"));
    EXPECT_EQ(stored, 1);
    fn_RegisterInSlotPair(slots, &stored, Object("Spot"));
    EXPECT_EQ(stored, 0) << "both taken";
    EXPECT_EQ(GetObject(slots, "mo_SlotA"), Object("Other"));
    EXPECT_EQ(GetObject(slots, "mo_SlotB"), Object("Ear"));
    // A slot naming the companion, who does not exist, counts as free.
    SetInt(slots, "mo_SlotA", 2);
    fn_RegisterInSlotPair(slots, &stored, Object("Spot"));
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(GetObject(slots, "mo_SlotA"), Object("Spot"));
    // An object of a shorter block keeps nothing.
    fn_RegisterInSlotPair(Object(VCR_Manager_C_ObjectKey), &stored, Object("Spot"));
    EXPECT_EQ(stored, 0);
}

TEST_F(LevelFlow, TheSharedBodyEnablesTheMessageBox) {
    ASSERT_NO_FATAL_FAILURE(Build(Checkpoint({})));
    OBJ_tdst_GameObject* spot = Object("Spot");
    // This message is lost, not held back: once the box is enabled, only the second one is found
    // in it.
    Send(spot, 77);
    EXPECT_TRUE(Drain(spot).empty()) << "a plain object has no box";
    {
        // The body works on the object that is running, so the context makes Spot that object for
        // a direct call. The braces end the context before the next message is sent.
        AI_ProcedureContext context(spot);
        EXPECT_EQ(AI_trk_EnableMessages(), AI_C_CodeCompiledEnd);
    }
    Send(spot, 77);
    EXPECT_EQ(Drain(spot).size(), 1u);
}

TEST_F(LevelFlow, AMapChangeTriggerAsksItsMapWhenThePlayerTouchesIt) {
    ModelObject t;
    t.name = "MapChange";
    t.layout = "MapChangeTrigger";
    t.position = {4.0f, 0.0f, 0.0f};
    // The box is relative to the trigger and spans (3, -1, 0) to (5, 1, 2) in the world. The point
    // (4, 0, 0.5) lies inside it, the player's start at (0, -10, 0) outside.
    t.fields = "box = -1 -1 0 1 1 2";
    t.tracks[1] = MapChangeTrigger_C_Key_trk_Main;
    t.values = {"mk_Map " + std::to_string(kElsewhere)};
    ASSERT_NO_FATAL_FAILURE(Build(t));
    RunFrames(3);
    EXPECT_EQ(GetInt(gs_, "mk_MapToLoad"), kHarbour);
    Place(player_, {4.0f, 0.0f, 0.5f});
    RunFrames(1);
    EXPECT_EQ(GetInt(gs_, "mk_MapToLoad"), kElsewhere);
    // The track clears itself after the request, so the map is asked for once.
    EXPECT_EQ(InstanceOf(me_)->apst_Tracks[1], nullptr);
}

ModelObject Exit() {
    ModelObject t;
    t.name = "Exit";
    t.layout = "LevelExitTrigger";
    t.position = {-4.0f, 0.0f, 0.0f};
    t.fields = "box = -1 -1 0 1 1 2";
    t.tracks[0] = LevelExitTrigger_C_Key_trk_Messages;
    // The watch is on no track at load: a 110 puts it on track 2 and a 111 takes it off again.
    t.functions = {LevelExitTrigger_C_Key_trk_Watch};
    t.values = {"mk_Map " + std::to_string(kHarbour), "mi_StartPoint 2"};
    return t;
}

TEST_F(LevelFlow, TheLevelExitRestartsWhenArmedAndThePlayerFallsIn) {
    ASSERT_NO_FATAL_FAILURE(Build(Exit()));
    // Unlike the checkpoint, the exit has no track here that enables its message box, so the test
    // does it.
    AI_EvalFunc_MSGBoxEnable_C(me_);
    // The player stands in the box before the exit is armed, which shows that his position alone
    // starts nothing. A start point of -1 means that none is pending.
    Place(player_, {-4.0f, 0.0f, 0.5f});
    RunFrames(2);
    EXPECT_EQ(GetInt(gs_, "mi_StartPoint"), -1) << "not armed";
    Send(me_, 110);
    RunFrames(2);
    EXPECT_EQ(GetInt(me_, "mb_Armed"), 1);
    EXPECT_EQ(GetInt(gs_, "mi_StartPoint"), 2);
    EXPECT_EQ(GetInt(gs_, "mk_CheckpointMap"), kHarbour);
    EXPECT_EQ(InstanceOf(me_)->apst_Tracks[2], nullptr) << "restart asked once";
    EXPECT_NE(InstanceOf(Object(Global_C_ObjectKey))->apst_Tracks[2], nullptr) << "Global's restart track";
}

TEST_F(LevelFlow, TheLevelExitsMessagesArmDisarmAndActivate) {
    ASSERT_NO_FATAL_FAILURE(Build(Exit()));
    AI_EvalFunc_MSGBoxEnable_C(me_);
    Send(me_, 110);
    RunFrames(1);
    EXPECT_NE(InstanceOf(me_)->apst_Tracks[2], nullptr);
    // Disarming clears both the flag and the watch, so the player can then stand in the box
    // without a restart.
    Send(me_, 111);
    RunFrames(1);
    EXPECT_EQ(GetInt(me_, "mb_Armed"), 0);
    EXPECT_EQ(InstanceOf(me_)->apst_Tracks[2], nullptr);
    Place(player_, {-4.0f, 0.0f, 0.5f});
    RunFrames(2);
    EXPECT_EQ(GetInt(gs_, "mi_StartPoint"), -1);
    // The rearm track arms a watch again from the saved flag.
    SetInt(me_, "mb_Armed", 1);
    RunAs(me_, LevelExitTrigger_trk_Rearm, 1);
    EXPECT_NE(InstanceOf(me_)->apst_Tracks[2], nullptr);
    // 2/206 restarts at once, wherever the player is.
    Place(player_, {0.0f, -10.0f, 0.5f});
    // The watch is armed again here, but the player was moved out of the box, so the restart can
    // only come from this message. It also disarms the exit.
    Send(me_, 2, 206);
    RunFrames(1);
    EXPECT_EQ(GetInt(me_, "mb_Armed"), 0);
    EXPECT_EQ(GetInt(gs_, "mi_StartPoint"), 2);
}

// Actor 0 is the player, whom Build makes the main actor; actor 1 does not exist in this level.
ModelObject Start(int32_t actor) {
    ModelObject s;
    s.name = "Start";
    s.layout = "StartPoint";
    s.position = {5.0f, -5.0f, 0.0f};
    s.tracks[1] = StartPoint_C_Key_trk_Main;
    s.values = {"mb_Enabled 1", "mi_Actor " + std::to_string(actor)};
    return s;
}

TEST_F(LevelFlow, AStartPointPlacesItsActorWhileNoCheckpointStartIsPending) {
    ASSERT_NO_FATAL_FAILURE(Build(Start(0)));
    // Set by hand so that the test can see it go: the mask 0x600000 checked below covers this bit
    // and 0x400000. The start point itself ends up with 0x400000 set.
    player_->ul_StatusFlags |= 0x200000u;
    RunFrames(1);
    EXPECT_FLOAT_EQ(At(player_).x, 5.0f);
    EXPECT_FLOAT_EQ(At(player_).y, -5.0f);
    EXPECT_EQ(player_->ul_StatusFlags & 0x600000u, 0u);
    EXPECT_NE(me_->ul_StatusFlags & 0x400000u, 0u);
}

TEST_F(LevelFlow, AStartPointDoesNothingWhileACheckpointStartIsPending) {
    ASSERT_NO_FATAL_FAILURE(Build(Start(0)));
    // With 3 in place of -1 a checkpoint start is pending, and that goes before the level's own
    // start point.
    SetInt(gs_, "mi_StartPoint", 3);
    RunFrames(1);
    EXPECT_FLOAT_EQ(At(player_).x, 0.0f);
    EXPECT_NE(me_->ul_StatusFlags & 0x400000u, 0u) << "its own flag in every case";
}

TEST_F(LevelFlow, AStartPointOfAnActorThatDoesNotExistDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(Build(Start(1)));
    RunFrames(1);
    EXPECT_FLOAT_EQ(At(player_).x, 0.0f);
    EXPECT_NE(me_->ul_StatusFlags & 0x400000u, 0u);
}

TEST_F(LevelFlow, TheFixedRequestAndThePostEffectResetWriteEveryFrame) {
    ModelObject f;
    f.name = "Fixed";
    // One object carries both functions, on tracks 1 and 2, so a single frame runs them both.
    f.layout = "StartPoint";
    f.tracks[1] = FixedMapRequest_C_Key_trk_Main;
    f.tracks[2] = PostEffectReset_C_Key_trk_Main;
    ASSERT_NO_FATAL_FAILURE(Build(f));
    g_post.clear();
    g_off.clear();
    AI_gpfn_PostEffectWatch = WatchPost;
    for (int i = 0; i < 2; ++i) {
        // The map is put back before each frame, so the second round shows that the request is
        // written again and not just left over.
        SetInt(gs_, "mk_MapToLoad", kHarbour);
        RunFrames(1);
        EXPECT_EQ(GetInt(gs_, "mk_MapToLoad"), 0x0E00016C);
    }
    // The extra brackets keep the macro from splitting its arguments at the comma inside the
    // braces. A parameter that was not requested would be created as 0 by the map and fail the
    // check.
    EXPECT_FLOAT_EQ((g_post[{21, 5}]), 128.0f);
    EXPECT_FLOAT_EQ((g_post[{21, 7}]), 4.0f);
    EXPECT_FLOAT_EQ((g_post[{21, 0}]), 1.0f);
    EXPECT_NE(std::find(g_off.begin(), g_off.end(), 17), g_off.end());
    EXPECT_NE(std::find(g_off.begin(), g_off.end(), 4), g_off.end());
}

}  // namespace
