// The enemy brain's start-up and its message track: the values start-up
// gives, the attack reach, the message track taking over track 1; windows,
// life, turn time, trails, orders, cinematics, camera shakes and the dead.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "fixtures/CallRecorder.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::BrainTest;

uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

class BrainStart : public BrainTest {};

TEST_F(BrainStart, StartUpGivesItsValuesAndLeavesTheMessageTrack) {
    AddGuard({1.0f, 2.0f, 0.0f},
             {"mi_KnockLife 30", "mi_KnockHitsInit 2", "mf_Armour 1.5", "mi_LoopActionInit 4",
              "mf_AttackRollBase 3", "mf_BlockRollBase -2", "mai_AttackActions[0] 20", "maf_AttackReach[0] 1.5",
              "mai_AttackActions[3] 23", "maf_AttackReach[3] 2.25", "maf_AttackReach[5] 9", "mi_ActionRequest 6",
              "mi_SelectFlags 1", "mf_TargetDistance 6", "mf_TargetDot 0.5"},
             {0, EnemyBrain_C_Key_trk_Init, 0, 0, 0});
    // Objects of one layout share the tracks; these differ in their attacks.
    const struct {
        const char* name;
        std::vector<int> actions;  // of attacks 0-3
        std::vector<float> ranges;
        float reach;
    } reaches[] = {
        {"ShortReach", {0, 21, 22, 0}, {1.5f, 0.4f, 0.4f, 2.25f}, 0.0f},
        {"NoAttack", {0, 0, 0, 0}, {1.5f, 5.0f, 0.0f, 2.25f}, 0.0f},
    };
    for (const auto& r : reaches) {
        scriptmodel::ModelObject o;
        o.name = r.name;
        o.layout = "EnemyBrain";
        Add(o);
    }
    ASSERT_NO_FATAL_FAILURE(LoadWorld());
    for (const auto& r : reaches) {
        for (int i = 0; i < 4; ++i) {
            SetInt(Object(r.name), "mai_AttackActions", r.actions[i], i);
            SetFloat(Object(r.name), "maf_AttackReach", r.ranges[i], i);
        }
    }
    const float before = AI_EvalFunc_TIMEGet_C();
    RunFrames(1);
    EXPECT_EQ(Track(1), Function(EnemyBrain_C_Key_trk_Messages));
    EXPECT_EQ(GetObject(guard, "mo_Me"), guard);
    EXPECT_EQ(GetInt(guard, "mi_Life"), 30);
    EXPECT_EQ(GetInt(guard, "mi_KnockHits"), 2);
    EXPECT_EQ(GetFloat(guard, "mf_AltBodyEffectsLeft"), 1.5f);
    EXPECT_EQ(GetInt(guard, "mi_LoopAction"), 4);
    EXPECT_EQ(GetInt(guard, "mi_ActionRequest"), -1);
    EXPECT_EQ(GetInt(guard, "mi_SelectFlags"), 4363);
    EXPECT_EQ(GetInt(guard, "mi_Mode"), 2);
    EXPECT_EQ(GetInt(guard, "mi_PathIndex"), -1);
    EXPECT_EQ(GetInt(guard, "mi_MoveFlags"), 3);
    EXPECT_FLOAT_EQ(GetFloat(guard, "mf_TargetRange"), 0.001f);
    EXPECT_EQ(GetFloat(guard, "mf_SideDamageFactor"), 1.0f);
    EXPECT_EQ(GetFloat(guard, "mf_TimeFactor"), 1.0f);
    EXPECT_EQ(GetFloat(guard, "mf_LieDuration"), 7.0f);
    EXPECT_EQ(GetInt(guard, "mi_LandingPending"), 1);
    // The reach of the enabled attacks less 0.5; the steps of the rolls.
    EXPECT_FLOAT_EQ(GetFloat(guard, "mf_AttackReach"), 1.75f);
    EXPECT_EQ(GetFloat(guard, "mf_AttackRollStep"), 3.0f);
    EXPECT_EQ(GetFloat(guard, "mf_BlockRollStep"), 0.0f);
    const float roll = GetFloat(guard, "mf_AttackRoll");
    EXPECT_TRUE(roll >= 0.0f && roll <= 100.0f) << roll;
    const float wait = GetFloat(guard, "mf_WaitUntil");
    EXPECT_TRUE(wait >= before && wait <= AI_EvalFunc_TIMEGet_C() + 1.0f) << wait;
    // No grid in this world: no cell is held.
    EXPECT_EQ(GetInt(guard, "mi_GridMarking"), 0);
    EXPECT_EQ(GetInt(guard, "mi_HoldsGridCell"), 0);
    for (const auto& r : reaches) EXPECT_FLOAT_EQ(GetFloat(Object(r.name), "mf_AttackReach"), r.reach) << r.name;
    EXPECT_EQ(ReportsOf("EnemyBrain->trk_Init : no attack reach"), 1);
    // A body without a skeleton: both bones reported, start-up went on.
    EXPECT_EQ(ReportsOf("EnemyBrain->trk_Init : no head bone"), 3);
    // Each took its own place and sight (the held cell's marking is
    // watched on a grid below).
    const MATH_tdst_Vector kept = GetVector(guard, "mv_Position");
    EXPECT_EQ(kept.x, 1.0f);
    EXPECT_EQ(kept.y, 2.0f);
    const MATH_tdst_Vector sight = GetVector(guard, "mv_Sight");
    EXPECT_NEAR(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z, 1.0, 1e-5) << "the object's sight";
    // Each registered its actions: the 54 fixed codes, its wait actions and
    // one code per attack it has, the list opening with standing.
    auto registered = [&](OBJ_tdst_GameObject* o) {
        int32_t n = 54;
        for (int i = 0; i < 3; ++i) n += GetInt(o, "mai_WaitActions", i) != -1 ? 1 : 0;
        for (int i = 0; i < 10; ++i) n += GetInt(o, "mai_AttackActions", i) != 0 ? 1 : 0;
        return n;
    };
    for (OBJ_tdst_GameObject* o : {guard, Object("ShortReach"), Object("NoAttack")}) {
        EXPECT_EQ(GetInt(o, "mi_ActionCount"), registered(o));
        EXPECT_EQ(GetInt(o, "mai_ActionList", 0), 0x08000000);
    }
    EXPECT_EQ(GetInt(Object("ShortReach"), "mi_ActionCount"), GetInt(Object("NoAttack"), "mi_ActionCount") + 2)
        << "its two attacks";
    // The target data for no target: nothing to measure.
    EXPECT_EQ(GetReference(guard, "mo_Target"), 0u);
    EXPECT_EQ(GetFloat(guard, "mf_TargetDistance"), 0.0f);
    EXPECT_EQ(GetFloat(guard, "mf_TargetDot"), 0.0f);
    // Once only: the next frame runs the message track.
    const int32_t count = GetInt(guard, "mi_ActionCount");
    RunFrames(1);
    EXPECT_EQ(GetInt(guard, "mi_ActionCount"), count);
}

TEST_F(BrainStart, OnAGridStartUpHoldsItsCellUnlessItIsMarkedAlready) {
    SetWorldGrid("origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\nwall = 12 12 12 12");
    AddGuard({0.5f, 0.5f, 0.0f}, {}, {0, EnemyBrain_C_Key_trk_Init, 0, 0, 0});
    scriptmodel::ModelObject walled;
    walled.name = "Walled";
    walled.layout = "EnemyBrain";
    walled.position = {4.5f, 4.5f, 0.0f};
    Add(walled);
    AddPlain("Target", {3.3f, -2.7f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(LoadWorld());
    // The own position is what start-up reads; the upkeep keeps it later.
    SetVector(guard, "mv_Position", {0.5f, 0.5f, 0.0f});
    SetVector(Object("Walled"), "mv_Position", {4.5f, 4.5f, 0.0f});
    RunFrames(1);
    const MATH_tdst_Vector free_cell{0.5f, 0.5f, 0.0f};
    const MATH_tdst_Vector wall_cell{4.5f, 4.5f, 0.0f};
    EXPECT_EQ(GetInt(guard, "mi_GridMarking"), 1);
    EXPECT_EQ(GetInt(guard, "mi_CellHere"), 0);
    EXPECT_EQ(GetInt(guard, "mi_HoldsGridCell"), 1);
    EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&free_cell), 32);
    EXPECT_FLOAT_EQ(GetVector(guard, "mv_HeldCell").x, 0.5f);
    EXPECT_FLOAT_EQ(GetVector(guard, "mv_StartCell").y, 0.5f);
    OBJ_tdst_GameObject* other = Object("Walled");
    EXPECT_EQ(GetInt(other, "mi_CellHere"), 32);
    EXPECT_EQ(GetInt(other, "mi_SavedCell"), 32);
    EXPECT_EQ(GetInt(other, "mi_HoldsGridCell"), 0);
    EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&wall_cell), 32);
    // The target's cell is the centre of the cell it stands on.
    EnemyBrain_fn_SetTarget(guard, plat::ToEngineAddress(Object("Target")));
    const MATH_tdst_Vector cell = GetVector(guard, "mv_TargetCell");
    EXPECT_FLOAT_EQ(cell.x, 3.5f);
    EXPECT_FLOAT_EQ(cell.y, -2.5f);
}

class BrainMessages : public BrainTest {
protected:
    void Build(std::vector<std::string> values = {}) {
        AddGuard({0.0f, 0.0f, 0.0f}, std::move(values), {0, EnemyBrain_C_Key_trk_Messages, 0, 0, 0}, 0, true);
        // The camera and its manager in the zone state, which takes shakes.
        scriptmodel::ModelObject camera;
        camera.name = "Camera";
        camera.layout = "Camera";
        camera.key = EnemyBrain_C_Obj_CombatCamera;
        Add(camera);
        scriptmodel::ModelObject manager;
        manager.name = "CameraManager";
        manager.layout = "CAM_Manager";
        manager.key = 0xB60024EDu;
        manager.values = {"mi_RequestedState 1"};
        Add(manager);
        {
            scriptmodel::ModelObject cinematic;
            cinematic.name = "Cinematic";
            cinematic.layout = "Cinematic";
            Add(cinematic);
        }
        {
            scriptmodel::ModelObject director_object;
            director_object.name = "Director";
            director_object.layout = "ActorDirector";
            director_object.position = {0.0f, 0.0f, 0.0f};
            director_object.key = EnemyBrain_C_Obj_ActorDirector;
            // Another model's frame: the director is not idle unless a test says so.
            director_object.values = {"mi_Busy 1"};
            Add(director_object);
        }
        LoadWorld();
        RunFrames(1);
        SetObject(guard, "mo_Me", guard);
        TestRecorder_Reset();
    }
    void Send(int32_t type, int32_t id, float f1 = 0.0f, int32_t param = 0) {
        AI_Message m{};
        m.i_Type = type;
        m.i_Id = id;
        m.f_Value1 = f1;
        m.i_Param = param;
        Send(m);
    }
    void Send(AI_Message m) { AI_EvalFunc_MSGSend_C(guard, &m); }
    // Arms the marks the windows leave: a hit remembered and weapon 0 (a
    // weapon of its own) active. The guard's kit holds no item that opens a
    // window, so an opening only forgets the hits.
    void ArmWindows() {
        SetObject(guard, "mab_WeaponSlot", guard, 0);
        SetObject(guard, "ai_HitHistory", guard, 0);
        SetInt(guard, "mab_WeaponActive", 1, 0);
    }
    // What the frame's last window call was: 'o' an opening, 'c' a closing,
    // '-' none.
    char LastWindow() const {
        const bool forgot = GetReference(guard, "ai_HitHistory", 0) == 0;
        const bool closed = GetInt(guard, "mab_WeaponActive", 0) == 0;
        return !forgot ? '-' : closed ? 'c' : 'o';
    }
};

TEST_F(BrainMessages, WindowClosingsWaitForTheirOpening) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        const char* what;
        std::vector<int> ids;  // sent in this order: the last is the newest
        std::string first, second;  // the window calls of each frame ('o' open, 'c' close)
    } cases[] = {
        {"an opening, then its closing", {213, 214}, "o", "c"},
        {"a closing, then an opening", {214, 213}, "oc", "c"},
        {"a lone closing", {214}, "c", ""},
        // Any 2-message whose id shares a bit with 213 holds a closing back,
        // another closing too.
        {"two closings", {214, 214}, "c", "c"},
        {"an opening and three closings", {213, 214, 214, 214}, "o", "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AI_EvalFunc_MSGBoxEmpty_C(guard);
        TestRecorder_Reset();
        Reports().clear();
        for (int id : c.ids) Send(2, id);
        ArmWindows();
        RunFrames(1);
        EXPECT_EQ(LastWindow(), c.first.empty() ? '-' : c.first.back());
        ArmWindows();
        RunFrames(1);
        EXPECT_EQ(LastWindow(), c.second.empty() ? '-' : c.second.back());
    }
    // The box holds five messages, the kept list four: it is never full.
    EXPECT_EQ(ReportsOf("EnemyBrain->trk_Messages : the kept list is full"), 0);
}

TEST_F(BrainMessages, EventsSetLifeTurnTimeTrailsAndTheDirector) {
    // The guard's hold id (the zone key its spawner gave) is 9.
    ASSERT_NO_FATAL_FAILURE(Build({"mf_AnimSpeed 0.5", "mi_KnockLife 20", "mi_Life 20", "mk_ZoneKey 9"}));
    const struct {
        const char* what;
        int id;
        float f1;
        int param;
        const char* called;  // a stand-in called with `value`, or null
        double value;
        int life;  // afterwards
        int reports;
        float turn_time;  // afterwards, before this frame's turning counts it down
        int held;         // held by another actor afterwards
    } cases[] = {
        {"a turn time", 552, 2.0f, 0, nullptr, 0, 20, 0, 4.0f, 0},
        {"a turn time of 0", 552, 0.0f, 0, nullptr, 0, 20, 1, 0.0f, 0},
        {"a negative turn time", 552, -1.0f, 0, nullptr, 0, 20, 1, 0.0f, 0},
        {"a life", 556, 37.6f, 0, nullptr, 0, 38, 0, 0.0f, 0},
        {"a life that rounds to 0", 556, 0.4f, 0, nullptr, 0, 38, 1, 0.0f, 0},
        {"a hold by another id", 527, 0.0f, 8, nullptr, 0, 38, 0, 0.0f, 0},
        {"a hold by another actor", 527, 0.0f, 9, nullptr, 0, 38, 0, 0.0f, 1},
        {"a release by another id", 528, 0.0f, 8, nullptr, 0, 38, 0, 0.0f, 1},
        {"a release", 528, 0.0f, 9, nullptr, 0, 38, 0, 0.0f, 0},
        {"a trail check", 558, 0.0f, 0, nullptr, 0, 38, 0, 0.0f, 0},
        {"an unknown id", 999, 5.0f, 0, nullptr, 0, 38, 0, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        Reports().clear();
        SetFloat(guard, "mf_TurnBoostTime", 0.0f);
        Send(2, c.id, c.f1, c.param);
        RunFrames(1);
        // The speed-up time is the message's time over the animation speed;
        // the frame's turning may already have taken one frame off it.
        EXPECT_LE(GetFloat(guard, "mf_TurnBoostTime"), c.turn_time);
        EXPECT_GT(GetFloat(guard, "mf_TurnBoostTime"), c.turn_time - 0.05f);
        std::vector<std::string> handlers;
        for (const TestRecorder_tdst_Call& call : TestRecorder_Calls()) handlers.push_back(call.name);
        if (c.called) {
            ASSERT_EQ(handlers, std::vector<std::string>{c.called});
            EXPECT_FLOAT_EQ(TestRecorder_CallsOf(c.called)[0][1], c.value);
        } else {
            EXPECT_TRUE(handlers.empty());
        }
        EXPECT_EQ(GetInt(guard, "mi_Life"), c.life);
        EXPECT_EQ(GetInt(guard, "mi_KnockLife"), c.life);
        EXPECT_EQ(int(Reports().size()), c.reports);
        EXPECT_EQ(GetInt(guard, "mb_InZone"), c.held);
    }
    // The director named by message 236 or 551.
    AI_Message m{};
    m.i_Type = 2;
    m.i_Id = 551;
    m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(Word(Object("Director")));
    Send(m);
    RunFrames(1);
    EXPECT_EQ(GetObject(guard, "mo_Spawner"), Object("Director"));
}

// A hold with the wave's end id hides the guard and kills it silently.
TEST_F(BrainMessages, AHoldWithTheWaveEndIdKillsTheGuardHidden) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_ZoneKey 9", "mi_Life 20"}));
    Send(2, 527, 0.0f, int32_t(0x32000000u));
    RunFrames(1);
    EXPECT_EQ(GetInt(guard, "mb_Dead"), 1);
    EXPECT_EQ(GetInt(guard, "mb_InZone"), 0) << "not held: it is gone";
    EXPECT_NE(uint32_t(AI_EvalFunc_OBJStatusFlagsGet_C(guard)) & 0x200000u, 0u) << "hidden";
}

// With the debug checks on, a trail message 559 without its 558 is reported,
// and only then.
TEST_F(BrainMessages, ATrailMessage559WithoutIts558IsReported) {
    ASSERT_NO_FATAL_FAILURE(Build({"mb_DebugChecks 1"}));
    const struct {
        const char* what;
        std::vector<int> ids;
        int reports;
    } cases[] = {
        {"559 alone", {559}, 1},
        {"558 then 559", {558, 559}, 0},
        {"558 alone", {558}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports().clear();
        for (int id : c.ids) Send(2, id);
        RunFrames(1);
        EXPECT_EQ(ReportsOf("EnemyBrain->fn_CheckHurtMessage : no trail message 558"), c.reports);
    }
}

// Messages 224 and 225 switch the trail of the weapon on the bone they name.
TEST_F(BrainMessages, TrailMessagesSwitchTheWeaponOnTheirBone) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_TrailsEnabled 1", "mb_Hurtable 1", "mai_WeaponBones[0] 3",
                                   "mai_WeaponBones[1] 4", "mai_WeaponBones[2] 5"}));
    SetObject(guard, "mab_WeaponSlot", guard, 2);
    const struct {
        const char* what;
        int id;
        int bone;
        int mode[3];  // the trail modes afterwards
        int reports;
    } cases[] = {
        {"off before it was ever on", 225, 5, {0, 0, 2}, 0},
        {"on", 224, 5, {0, 0, 1}, 0},
        {"off", 225, 5, {0, 0, 2}, 0},
        {"a bone no weapon hangs on", 224, 9, {0, 0, 2}, 1},
        {"the bone of a channel without weapon", 224, 3, {1, 0, 2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports().clear();
        Send(2, c.id, 0.0f, c.bone);
        RunFrames(1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(GetInt(guard, "mi_TrailMode", i), c.mode[i]) << i;
        EXPECT_EQ(int(Reports().size()), c.reports);
    }
}

TEST_F(BrainMessages, ACameraShakeIsSkippedOnceForEachHitKind70) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_HitKinds[2] 70", "mi_HitKinds[4] 70"}));
    AI_Message shake{};
    shake.i_Type = 115;
    shake.st_Vector1 = {0.5f, 0.1f, 0.2f};
    shake.st_Vector2 = {3.9f, 0.05f, 0.25f};
    OBJ_tdst_GameObject* camera = Object("Camera");
    Send(shake);
    RunFrames(1);
    EXPECT_EQ(GetInt(camera, "mi_ShakeActive"), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetInt(guard, "mi_HitKinds", i), 0) << i;
    // A shake runs already: the force word (3.9 read as 3) replaces it.
    SetInt(camera, "mi_ShakeActive", 1);
    SetFloat(camera, "mf_ShakeDuration", 9.0f);
    Send(shake);
    RunFrames(1);
    EXPECT_EQ(GetInt(camera, "mi_ShakeActive"), 1);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_ShakeDuration"), 0.5f);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_ShakeRoll"), 0.1f);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_ShakeJitter"), 0.2f);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_ShakeRampIn"), 0.05f);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_ShakeRampOut"), 0.25f);
}

TEST_F(BrainMessages, AnOrderWithoutACurrentOneLeavesTheWaitTrack) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Send(2048, 3);
    RunFrames(1);
    EXPECT_EQ(GetInt(guard, "mi_OrderCount"), 0);
    EXPECT_EQ(Track(2), Function(EnemyBrain_C_Key_trk_Wait));
    // A hurt goes to the hurt procedure (which decodes it: no direction
    // reads as 3); a side-step request is stored.
    SetObject(guard, "mo_Spawner", Object("Camera"));
    SetInt(guard, "mb_Hurtable", 1);
    Send(1, 4);
    RunFrames(1);
    EXPECT_EQ(GetInt(guard, "mb_HurtSeen"), 1);
    EXPECT_EQ(GetInt(guard, "mi_HitDirection"), 3);
    // The hurt cleared any side-step request; a later one is kept.
    AI_Message side{};
    side.i_Type = 9345;
    side.i_Id = 6235;
    side.st_Vector1 = {4.0f, 0.0f, 0.0f};
    Send(side);
    RunFrames(1);
    EXPECT_EQ(GetInt(guard, "mi_SightMode"), 1);
}

TEST_F(BrainMessages, CinematicsTakeHoldAndReleaseTheEnemy) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* cinematic = Object("Cinematic");
    auto control = [&](int id) {
        AI_Message m{};
        m.i_Type = 7;
        m.i_Id = id;
        m.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(Word(cinematic));
        Send(m);
        RunFrames(1);
    };
    // An actor of the cinematic is held (timed); the physics stop.
    SetObject(cinematic, "mk_Actors", guard, 3);
    control(2);
    EXPECT_EQ(GetInt(guard, "mb_InTimedCinematic"), 1);
    EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(guard) & 0x40000004, 0);
    // A release while the held action waits is deferred one frame.
    SetInt(guard, "mi_CinematicCode", 5);
    control(3);
    EXPECT_EQ(GetInt(guard, "mi_ReleaseRequested"), 1);
    EXPECT_EQ(GetInt(guard, "mb_InTimedCinematic"), 1);
    EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(guard) & 0x40000004, 0x40000004);
    RunFrames(1);
    EXPECT_EQ(GetInt(guard, "mi_ReleaseRequested"), 0);
    // Without a held action the release is at once.
    SetInt(guard, "mi_CinematicCode", -1);
    control(3);
    EXPECT_EQ(GetInt(guard, "mb_InTimedCinematic"), 0);
    // Not one of its actors: an idle without hold.
    SetObject(cinematic, "mk_Actors", nullptr, 3);
    control(2);
    EXPECT_EQ(GetInt(guard, "mb_InTimedCinematic"), 0);
    EXPECT_EQ(GetInt(guard, "mi_Mode"), 2);
    // A start without parameters is reported; with them it holds.
    Reports().clear();
    control(10);
    EXPECT_EQ(ReportsOf("EnemyBrain->trk_Messages : a cinematic start without its parameters"), 1);
    EXPECT_EQ(GetInt(guard, "mb_InTimedCinematic"), 0);
    control(9);
    EXPECT_EQ(GetInt(guard, "mb_CinematicRequested"), 1);
    control(10);
    EXPECT_EQ(GetInt(guard, "mb_InTimedCinematic"), 1);
}

TEST_F(BrainMessages, TheDeadDropTheirWholeBoxAndTheTracksAreWatched) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // A behaviour on track 2 without its action track is reported.
    SetInt(guard, "mb_DecisionAllowed", 0);
    InstanceOf(guard)->apst_Tracks[2] = Function(EnemyBrain_C_Key_trk_Combat);
    RunFrames(1);
    EXPECT_EQ(ReportsOf("EnemyBrain->trk_Messages : a behaviour without its action track"), 1);
    InstanceOf(guard)->apst_Tracks[2] = Function(EnemyBrain_C_Key_trk_Corpse);
    RunFrames(1);
    EXPECT_EQ(ReportsOf("EnemyBrain->trk_Messages : a behaviour without its action track"), 1);
    // Dead: nothing is handled, the box is emptied.
    SetInt(guard, "mb_Dead", 1);
    Send(2, 556, 50.0f);
    Send(1, 4);
    Send(2, 214);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(guard), 0);
    EXPECT_TRUE(TestRecorder_Calls().empty());
    EXPECT_NE(GetInt(guard, "mi_Life"), 50);
}

}  // namespace
