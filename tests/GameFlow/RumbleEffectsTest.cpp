// The rumble manager's effect messages: the visual flag and modifiers of the
// sender, the camera shakes, the visual entries of the ground-particle
// generators, the hero's teleport to a checkpoint, and the reset while the
// recorder rewinds.

#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/GameFlow/RumbleEmitter.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "fixtures/FlowFixture.h"
#include "fixtures/GlobalFixture.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using scriptmodel::ScriptModelTest;

// Must be the key under which AddPlayer adds the hero, since both fixtures look him up by it.
constexpr uint32_t kPlayerKey = 0xcc000431u;

// Loads the rumble manager with its message track, the hero, two plain objects, a camera and the
// particle generators. A test sends the manager a message, runs a frame so that the track handles
// it, and reads the effect on the sender, the second object or the generators.
class RumbleEffects : public flowtest::FlowTest {
protected:
    // The message track takes slot 0 and the extra tracks follow from slot 1 on. All objects must
    // be added before Load, and the pointers are valid only after it.
    void Build(std::vector<uint32_t> extra_tracks = {}) {
        AddGameState(0);
        ModelObject m;
        m.name = "Rumble";
        m.layout = "PadRumbleManager";
        m.key = PadRumbleManager_C_ObjectKey;
        m.tracks[0] = PadRumbleManager_C_Key_trk_Messages;
        for (size_t i = 0; i < extra_tracks.size(); ++i) m.tracks[1 + i] = extra_tracks[i];
        Add(m);
        AddPlayer({0.0f, -5.0f, 0.0f});
        ModelObject listener;
        listener.name = "Camera";
        listener.layout = "StartPoint";
        listener.position = {0.0f, 9.0f, 0.0f};
        Add(listener);
        AddPlain("Spot", {4.0f, 3.0f, 0.0f});
        AddPlain("Plain", {5.0f, 3.0f, 0.0f});
        // Brings in the generators that the tests find by key, such as 0x2e004f22.
        AddManifest(globalfix::ParticleGenerators());
        Load();
        me = Object(PadRumbleManager_C_ObjectKey);
        player_ = Object(kPlayerKey);
        // The teleport message names no hero, so main actor 0 has to be set before it is sent.
        AI_EvalFunc_AIMainActorSet_C(player_, 0);
        AI_EvalFunc_MSGBoxEnable_C(Object("Camera"));
        // The plain object gets a message box too. When it receives no camera shake, the reason is
        // then that it runs no script, not that it has no box.
        AI_EvalFunc_MSGBoxEnable_C(Object("Plain"));
        RunFrames(1);
    }
    // Builds a type 8 message, in which the id selects the effect. The message is cleared first so
    // that the fields not set here hold no leftovers. The second object is the place or target of
    // some effects, and the parameter carries a world key for the teleport.
    void Send(int32_t id, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* second = nullptr, int32_t param = 0) {
        AI_Message m{};
        AI_EvalFunc_MSGClear_C(&m);
        m.i_Type = 8;
        m.i_Id = id;
        m.i_Param = param;
        m.pst_Sender = sender;
        m.pst_Object2 = second;
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* player_ = nullptr;
};

TEST_F(RumbleEffects, VisualFlagOffAndOnOnTheSender) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* generator = Object(0x2e004f22u);
    ASSERT_NE(generator, nullptr);
    // The whole flag word is kept and compared, so a message that touched any bit besides 0x40000
    // would fail the test.
    const uint32_t before = AI_EvalFunc_OBJVisualFlagsGet_C(generator);
    // Id 2 sets the bit 0x40000 and id 1, sent next, clears it.
    Send(2, generator);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_OBJVisualFlagsGet_C(generator), before | 0x40000u);
    Send(1, generator);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_OBJVisualFlagsGet_C(generator), before & ~0x40000u);
}

// Calls the level lookup and the send function directly rather than through a message, so each id
// can be checked against its exact vector.
TEST_F(RumbleEffects, TheSixShakeLevelsReachAScriptedCameraOnly) {
    struct Level {
        int32_t id;
        MATH_tdst_Vector first;
    };
    const Level levels[] = {{10, {0.3f, 1.05f, 1.05f}}, {11, {0.5f, 1.1f, 1.2f}},  {12, {0.7f, 1.1f, 1.3f}},
                            {13, {0.9f, 1.2f, 1.4f}},   {14, {1.5f, 1.3f, 1.45f}}, {15, {2.0f, 1.35f, 0.8f}}};
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* camera = Object("Camera");
    for (const Level& l : levels) {
        SCOPED_TRACE(l.id);
        // The second vector is zero while the first is not, which shows that the two are not
        // swapped on the way to the camera.
        MATH_tdst_Vector first{}, second{0.0f, 0.0f, 0.0f};
        ASSERT_TRUE(PadRumbleManager_bShakeLevel(l.id, &first));
        PadRumbleManager_fn_SendCameraShake(me, camera, &first, &second);
        AI_Message got{};
        // Takes the message out of the box, so the next round reads its own shake and not this
        // one.
        ASSERT_TRUE(AI_TakeNewestMessage(camera, &got));
        EXPECT_EQ(got.i_Type, 115);
        EXPECT_EQ(got.pst_Sender.get(), me);
        EXPECT_FLOAT_EQ(got.st_Vector1.x, l.first.x);
        EXPECT_FLOAT_EQ(got.st_Vector1.y, l.first.y);
        EXPECT_FLOAT_EQ(got.st_Vector1.z, l.first.z);
        EXPECT_FLOAT_EQ(got.st_Vector2.x, 0.0f);
    }
    MATH_tdst_Vector first{};
    // 9 and 16 lie just outside the accepted range of 10 to 15, so the lookup must refuse both.
    EXPECT_FALSE(PadRumbleManager_bShakeLevel(9, &first));
    EXPECT_FALSE(PadRumbleManager_bShakeLevel(16, &first));
    // An object that runs no script hears nothing.
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    PadRumbleManager_fn_SendCameraShake(me, Object("Plain"), &zero, &zero);
    AI_Message got{};
    EXPECT_FALSE(AI_TakeNewestMessage(Object("Plain"), &got));
}

TEST_F(RumbleEffects, VisualEntriesGoToTheirGeneratorsAtTheSecondObject) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* spot = Object("Spot");
    struct Case {
        int32_t id;
        std::vector<uint32_t> generators;
    };
    // Ids 30 and 32 feed the same generator, while 40 feeds two at once, and each of those must
    // get its own entry.
    const Case cases[] = {{30, {0x2e004f22u}}, {32, {0x2e004f22u}}, {40, {0x2e005831u, 0x2e005836u}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<size_t> before;
        // Counted afresh for each case because two cases share a generator. The check is then for
        // exactly one more entry, whatever was there before.
        for (uint32_t g : c.generators) before.push_back(globalfix::EmissionsSinceLoad(Object(g)).size());
        Send(c.id, Object("Plain"), spot);
        RunFrames(1);
        for (size_t i = 0; i < c.generators.size(); ++i) {
            const std::vector<MATH_tdst_Vector> got = globalfix::EmissionsSinceLoad(Object(c.generators[i]));
            ASSERT_EQ(got.size(), before[i] + 1);
            // The second object stands at x = 4 and the sender at x = 5, so this shows whose
            // position was used.
            EXPECT_FLOAT_EQ(got.back().x, 4.0f);
            EXPECT_FLOAT_EQ(got.back().y, 3.0f);
        }
    }
    // Without a second object nothing is added.
    const size_t n = globalfix::EmissionsSinceLoad(Object(0x2e004f22u)).size();
    Send(31, Object("Plain"));
    Send(40, Object("Plain"));
    RunFrames(1);
    EXPECT_EQ(globalfix::EmissionsSinceLoad(Object(0x2e004f22u)).size(), n);
    // The single entry is the one from case 40 above; the message without a second object added
    // none.
    EXPECT_EQ(globalfix::EmissionsSinceLoad(Object(0x2e005831u)).size(), 1u);
}

TEST_F(RumbleEffects, TheTeleportPutsTheSuspendedHeroBackAtTheSpot) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Puts the hero into the state the teleport has to undo: the dynamics flag 0x40000 set and the
    // object deactivated, which shows as status bit 0x4000000.
    AI_EvalFunc_DYNFlagsSet_C(player_, 0x40000, 0);
    AI_EvalFunc_OBJDeactivate_C(player_);
    ASSERT_NE(player_->ul_StatusFlags & 0x4000000u, 0u);
    // Without a second object: nothing.
    Send(110, Object("Plain"), nullptr, -1);
    RunFrames(1);
    EXPECT_FLOAT_EQ(At(player_).x, 0.0f);
    EXPECT_NE(player_->ul_StatusFlags & 0x4000000u, 0u);
    // A world key that is not loaded leaves him in his world.
    WOR_tdst_World* world = player_->pst_World;
    Send(110, Object("Plain"), Object("Spot"), 0x0B1E7FFF);
    RunFrames(1);
    EXPECT_FLOAT_EQ(At(player_).x, 4.0f);
    EXPECT_FLOAT_EQ(At(player_).y, 3.0f);
    EXPECT_EQ(player_->pst_World, world);
    EXPECT_EQ(player_->ul_StatusFlags & 0x4000000u, 0u) << "back in the world";
    EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(player_) & 0x40000, 0);
    // The white flash fading out in a second.
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, AI_C_ScreenFadeEffectId, 25100), 0x00FFFFFF);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, AI_C_ScreenFadeEffectId, 25002), 1.0f);
}

TEST_F(RumbleEffects, ARewindInItsLastStateDropsThePulses) {
    ASSERT_NO_FATAL_FAILURE(Build());
    bool created = false;
    // Uses an existing recorder if there is one. Only a recorder created here is destroyed at the
    // end.
    if (!EventTrackPlayerManager::Exists()) created = EventTrackPlayerManager::Create();
    // After these two calls mi_PulseCount is 1, not 2. That is why the test also checks that
    // mf_HoldTime returns to 0.
    PadRumbleManager_fn_AddPulse(me, 1, 5.0f, 100.0f, 0.0f);
    PadRumbleManager_fn_AddPulse(me, 0, 5.0f, 0.0f, 0.0f);
    // The track runs during the rewind (the manager is a script-only player
    // of the recorder in the level data); run here as its track would.
    auto run = [&] { RunAs(me, PadRumbleManager_trk_ResetOnRewind, 1); };
    EventTrackPlayerManager_gpst->ul_State = 4;
    run();
    EXPECT_EQ(GetInt(me, "mi_PulseCount"), 1) << "state 4 keeps them";
    EventTrackPlayerManager_gpst->ul_State = 5;
    run();
    EXPECT_EQ(GetInt(me, "mi_PulseCount"), 0);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_HoldTime"), 0.0f);
    // Put back for a recorder that existed before, since later tests would otherwise find it in
    // state 5.
    EventTrackPlayerManager_gpst->ul_State = 0;
    if (created) EventTrackPlayerManager::Destroy();
}

}  // namespace

// ------------------------------------------------------------------ emitters

namespace {

// The manager in this scene has no tracks, so what an emitter writes into it stays there until the
// test reads it. Tests move the hero, run a frame and compare the pair of hold request and
// strength.
class Emitters : public flowtest::FlowTest {
protected:
    // The strings set the emitter's variables before its start-up runs, so a test chooses mode,
    // output and codes here. The hero starts 10 away, outside the emitter's reach.
    void Build(std::vector<std::string> values) {
        ModelObject m;
        m.name = "Rumble";
        m.layout = "PadRumbleManager";
        m.key = PadRumbleManager_C_ObjectKey;
        Add(m);
        AddPlayer({10.0f, 0.0f, 0.0f});
        ModelObject e;
        e.name = "Emitter";
        e.layout = "RumbleEmitter";
        e.tracks[1] = RumbleEmitter_C_Key_trk_Init;
        e.tracks[3] = RumbleEmitter_C_Key_trk_Start;
        e.functions = {RumbleEmitter_C_Key_trk_Messages, RumbleEmitter_C_Key_trk_Emit};
        e.values = std::move(values);
        Add(e);
        Load();
        manager_ = Object(PadRumbleManager_C_ObjectKey);
        player_ = Object(kPlayerKey);
        me_ = Object("Emitter");
        // One frame lets the start-up tracks in slots 1 and 3 run. They compute the strengths and
        // the radius and may already start the emission.
        RunFrames(1);
        AI_Instance* self = InstanceOf(me_);
        // The start-ups ran once.
        self->apst_Tracks[1] = nullptr;
        self->apst_Tracks[3] = nullptr;
    }
    // The test moves the hero along x only, so his distance from the emitter is simply this value.
    void Place(float x) {
        const MATH_tdst_Vector p{x, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(player_, &p);
    }
    // This frame's emitter values at the manager, cleared for the next.
    std::pair<int32_t, int32_t> Frame() {
        RunFrames(1);
        const std::pair<int32_t, int32_t> got{GetInt(manager_, "mi_HoldRequest"), GetInt(manager_, "mi_Strength")};
        // Cleared after reading, so a value found in the next frame must have been written in that
        // frame.
        SetInt(manager_, "mi_HoldRequest", 0);
        SetInt(manager_, "mi_Strength", 0);
        SetInt(manager_, "mi_OwnerMode", 0);
        return got;
    }
    // The emission runs in slot 2, so the emitter is silent exactly when that slot is empty.
    bool Emitting() { return InstanceOf(me_)->apst_Tracks[2] != nullptr; }
    void Send(int32_t type, int32_t id) {
        AI_Message m{};
        AI_EvalFunc_MSGClear_C(&m);
        m.i_Type = type;
        m.i_Id = id;
        AI_EvalFunc_MSGSend_C(me_, &m);
    }
    OBJ_tdst_GameObject* manager_ = nullptr;
    OBJ_tdst_GameObject* player_ = nullptr;
    OBJ_tdst_GameObject* me_ = nullptr;
};

TEST_F(Emitters, TheStartUpSetsTheStrengthsAndRadius) {
    ASSERT_NO_FATAL_FAILURE(Build({"mb_EmitAtStart 1", "mi_Mode 2"}));
    // The distance tests below rest on these three results: 32 at the emitter, 64 at the edge, and
    // a reach of 3.
    EXPECT_EQ(GetInt(me_, "mi_StrengthNear"), 32);
    EXPECT_EQ(GetInt(me_, "mi_StrengthFar"), 64);
    EXPECT_FLOAT_EQ(GetFloat(me_, "mf_Radius"), 3.0f);
    EXPECT_TRUE(Emitting());
}

TEST_F(Emitters, CodesMatchTheirTypeAndAnIdOfZeroMatchesEveryId) {
    // 0x00320008: type 8, id 50 only; 0x00000008: every type-8 message.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_StartCode 0x00320008", "mi_StopCode 0x00000008", "mi_Mode 2"}));
    ASSERT_FALSE(Emitting());
    Send(8, 51);
    RunFrames(1);
    EXPECT_FALSE(Emitting()) << "another id";
    // This message fits both codes, as the stop code takes any id of type 8. An emitter that is
    // silent starts on it.
    Send(8, 50);
    RunFrames(1);
    EXPECT_TRUE(Emitting());
    Send(9, 50);
    RunFrames(1);
    EXPECT_TRUE(Emitting()) << "another type";
    // Id 77 does not fit the start code, but the id part of the stop code is 0 and so accepts it.
    Send(8, 77);
    RunFrames(1);
    EXPECT_FALSE(Emitting());
}

TEST_F(Emitters, ByDistanceWhileTheHeroMovesAndNothingBeyondThree) {
    ASSERT_NO_FATAL_FAILURE(Build({"mb_EmitAtStart 1", "mi_Mode 2", "mi_Output 2"}));
    EXPECT_EQ(Frame(), (std::pair<int32_t, int32_t>{0, 0})) << "the hero is 10 away";
    Place(1.5f);
    // Half the radius: halfway from the near strength 32 to the far one 64.
    EXPECT_EQ(Frame(), (std::pair<int32_t, int32_t>{1, 48}));
    // Standing still: last frame's values again.
    EXPECT_EQ(Frame(), (std::pair<int32_t, int32_t>{1, 48}));
    Place(0.0f);
    EXPECT_EQ(Frame(), (std::pair<int32_t, int32_t>{1, 32}));
    // Exactly at the radius already counts as out of reach, so neither a hold request nor a
    // strength is written.
    Place(3.0f);
    EXPECT_EQ(Frame(), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_NEAR(GetFloat(me_, "mf_Phase"), 5.0f / 60.0f, 1e-4f) << "the phase starts again beyond the reach";
}

TEST_F(Emitters, OutputZeroHoldsOnlyAndOutputOneGivesOnlyTheStrength) {
    ASSERT_NO_FATAL_FAILURE(Build({"mb_EmitAtStart 1", "mi_Mode 2", "mi_Output 0"}));
    Place(1.5f);
    EXPECT_EQ(Frame(), (std::pair<int32_t, int32_t>{1, 0}));
    SetInt(me_, "mi_Output", 1);
    // The hero has to move again, because an emitter repeats its last values while he stands still
    // and would not show the new output.
    Place(1.0f);
    const std::pair<int32_t, int32_t> got = Frame();
    EXPECT_EQ(got.first, 0);
    EXPECT_EQ(got.second, 43);  // 32 + 32 x 1/3, rounded
}

}  // namespace
