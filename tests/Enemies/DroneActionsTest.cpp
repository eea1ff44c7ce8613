// The boss drone's action tracks, its blade's message, and its set-up,
// registration and removal.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "Enemies/DroneFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/DroneCombatManager.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using dronetest::DroneTest;

// Builds the (type, id) pair that the tests compare with what Box() returns for the drone's
// received messages.
std::pair<int32_t, int32_t> Msg(int32_t type, int32_t id) { return {type, id}; }

// Fixture for running one action track at a time. A test puts the track's key in place, sets the
// fields the track reads, runs it by hand, and then checks the phase, the current action and the
// message box.
class DroneActions : public DroneTest {
protected:
    void SetUp() override {
        // The base set-up runs first, then the load. The wrapper leaves SetUp if loading fails, so
        // the manager is not looked up in a model that never loaded.
        DroneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadDrone());
        manager = Object("Manager");
    }
    // A combat manager for the drone to register with.
    void AddMore() override {
        // The name has to stay the one SetUp looks up, or manager will not point at this object.
        scriptmodel::ModelObject m;
        m.name = "Manager";
        m.layout = "Oskarn_Combat_Manager";
        m.position = {0.0f, -20.0f, 0.0f};
        Add(m);
    }
    // The count starts at -1, so a call that writes nothing cannot pass for an empty manager's 0.
    int32_t DroneCount() const {
        int32_t n = -1;
        Oskarn_Combat_Manager_fn_iGetDroneCount(manager, &n);
        return n;
    }
    OBJ_tdst_GameObject* manager = nullptr;
    // The attack a close attack facing the foe at distance d picks.
    int32_t ChosenAt(float d) {
        // The foe goes on the y axis, and phase 2, the one that picks, is set after PutAction so
        // the track starts there whatever PutAction left. Reaching phase 3 shows that a pick was
        // made. The pick overwrites mi_AttackAction, which is also an input, so callers must set
        // that field again before each call if they depend on it.
        PlaceFoe({0.0f, d, 0.0f});
        PutAction(Oskarn_Boss_C_Key_trk_CloseAttack);
        SetInt(drone, "mi_ActionPhase", 2);
        RunTrack(Oskarn_Boss_trk_CloseAttack);
        EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), 3);
        return GetInt(drone, "mi_AttackAction");
    }
    // Collects the distinct attacks picked over 40 fixed seeds. Comparing the whole set checks
    // both ways: an attack that should not occur fails the test, and so does one that no seed
    // produced.
    std::set<int32_t> ChoicesAt(float d) {
        std::set<int32_t> seen;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            // The last pick is wiped so it cannot influence the next one; this same field can
            // carry the forced mark -10.
            SetInt(drone, "mi_AttackAction", 0);
            // The product wraps in unsigned arithmetic, which is well defined, and gives widely
            // separated seeds from 1 to 40.
            MATH_srand(seed * 0x9E3779B9u);
            seen.insert(ChosenAt(d));
        }
        return seen;
    }
};

TEST_F(DroneActions, TheCloseAttackPicksItsAttackByDistance) {
    // The nearest distance leaves no choice. Attack 23 is possible at 2.2 units but gone by 3.0,
    // while 24 and 25 stay possible out to 5.0.
    EXPECT_EQ(ChoicesAt(1.0f), (std::set<int32_t>{21}));
    EXPECT_EQ(ChoicesAt(2.2f), (std::set<int32_t>{23, 24, 25}));
    EXPECT_EQ(ChoicesAt(3.0f), (std::set<int32_t>{24, 25}));
    EXPECT_EQ(ChoicesAt(5.0f), (std::set<int32_t>{24, 25}));
    // A guard breaker in the player's hands, or the forced mark: 24.
    SetInt(drone, "mi_PlayerStrength", 220);
    EXPECT_EQ(ChosenAt(1.0f), 24);
    // Strength goes back to 0 first, so the second 24 can come from the mark alone. At this
    // distance the plain pick would be 21.
    SetInt(drone, "mi_PlayerStrength", 0);
    SetInt(drone, "mi_AttackAction", -10);
    EXPECT_EQ(ChosenAt(1.0f), 24);
}

TEST_F(DroneActions, Attack26ComesOnlyAfterAGuardOf5Seconds) {
    // Attack 26 needs both a long enough guard and a lucky draw. The three steps are a short guard
    // with a good draw, a long guard with a bad draw, and then both together; the first two fall
    // back to 21, the usual pick at 1 unit.
    const float now = AI_EvalFunc_TIMEGet_C();
    SetInt(drone, "mb_PlayerGuarding", 1);
    SetFloat(drone, "mf_GuardSince", now - 4.5f);
    NextDrawIn(0, 33);
    EXPECT_EQ(ChosenAt(1.0f), 21);
    SetFloat(drone, "mf_GuardSince", now - 5.0f);
    NextDrawIn(33, 100);
    EXPECT_EQ(ChosenAt(1.0f), 21) << "the draw failed";
    NextDrawIn(0, 33);
    EXPECT_EQ(ChosenAt(1.0f), 26);
}

TEST_F(DroneActions, TheCloseAttackTellsTheMasterTurnsPlaysAndReportsDone) {
    // The master must be linked before the first run, because that run is the one expected to
    // raise the flag on it.
    SetObject(drone, "mo_Master", master);
    PutAction(Oskarn_Boss_C_Key_trk_CloseAttack);
    RunTrack(Oskarn_Boss_trk_CloseAttack);
    EXPECT_EQ(GetInt(master, "mb_DroneCloseAttack"), 1);
    EXPECT_EQ(GetInt(drone, "mi_ActionKind"), 16);
    RunTrack(Oskarn_Boss_trk_CloseAttack);  // facing already: 21 at 2 units? 23 (squared 4)
    RunTrack(Oskarn_Boss_trk_CloseAttack);
    // Compared with the stored pick rather than a fixed number, so the test holds whichever attack
    // was drawn.
    EXPECT_EQ(CurrentAction(), GetInt(drone, "mi_AttackAction"));
    // Marks the running animation as finished, which lets the track move on to phase 5.
    SetLayerEnded(true);
    RunTrack(Oskarn_Boss_trk_CloseAttack);
    EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), 5);
    // Clearing the box here leaves just the messages of the next two runs. Two equal entries show
    // that the finished track reports again on each pass, not once.
    EmptyBox();
    RunTrack(Oskarn_Boss_trk_CloseAttack);
    RunTrack(Oskarn_Boss_trk_CloseAttack);
    EXPECT_EQ(Box(), (std::vector<std::pair<int32_t, int32_t>>{Msg(10002, 100003), Msg(10002, 100003)}));
}

TEST_F(DroneActions, TheBladeMessageIsAMeleeHitOf10) {
    AI_Message m{};
    // A junk value, so that the 0 expected below proves the builder clears the field rather than
    // leaving it alone.
    m.i_Param = 77;
    Oskarn_Boss_fn_BuildAttackMessage(drone, &m);
    EXPECT_EQ(m.pst_Sender.address(), plat::ToEngineAddress(drone));
    EXPECT_EQ(m.i_Type, 1);
    // Just the low byte of the id is checked; the upper bits are left open here.
    EXPECT_EQ(m.i_Id & 0xFF, 0x14);
    EXPECT_FLOAT_EQ(m.f_Value1, 10.0f);
    EXPECT_FLOAT_EQ(m.st_Vector1.x, 1.0f);
    EXPECT_FLOAT_EQ(m.st_Vector1.z, 1.0f);
    EXPECT_EQ(m.i_Param, 0);
}

TEST_F(DroneActions, TheSidestepReportsAMovingTargetOrNoPoint) {
    struct Case {
        const char* what;
        float foe_y;
        MATH_tdst_Vector motion;
        std::pair<int32_t, int32_t> sent;
    };
    // Both cases keep the foe at 3.5 units and differ in its motion alone, so the change of id
    // from 100006 to 100007 comes from the motion.
    const Case cases[] = {
        {"between 3 and 4 units, standing: no side point", 3.5f, {0, 0, 0}, Msg(10007, 100006)},
        {"the target moves", 3.5f, {0.5f, 0, 0}, Msg(10007, 100007)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceFoe({0.0f, c.foe_y, 0.0f});
        SetVector(drone, "mv_TargetMotion", c.motion);
        PutAction(Oskarn_Boss_C_Key_trk_Sidestep);
        RunTrack(Oskarn_Boss_trk_Sidestep);
        EXPECT_EQ(GetInt(drone, "mi_ActionKind"), 32);
        EXPECT_EQ(CurrentAction(), 54);
        // The first run starts action 54 and the second decides. Emptying the box between them
        // keeps the comparison to what the decision sends.
        EmptyBox();
        RunTrack(Oskarn_Boss_trk_Sidestep);
        EXPECT_EQ(Box(), (std::vector<std::pair<int32_t, int32_t>>{c.sent}));
        EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), 3);
    }
    // Beyond 4 units a point 3.5 from the target: it walks without a word.
    PlaceFoe({0.0f, 6.0f, 0.0f});
    // The second case left a motion on the same drone; without this reset the track could report a
    // moving target again.
    SetVector(drone, "mv_TargetMotion", {0, 0, 0});
    PutAction(Oskarn_Boss_C_Key_trk_Sidestep);
    RunTrack(Oskarn_Boss_trk_Sidestep);
    EmptyBox();
    RunTrack(Oskarn_Boss_trk_Sidestep);
    EXPECT_TRUE(Box().empty());
    // The foe stands at y = 6.0 and the point lies 3.5 short of it, so y = 6.0 - 3.5 = 2.5.
    EXPECT_NEAR(GetVector(drone, "mv_Destination").y, 2.5f, 1e-4);
}

TEST_F(DroneActions, TheRepositionArrivesWithin3UnitsButNotOnTheTargetsPlace) {
    struct Case {
        float foe_y;
        bool done;
    };
    // 2.9 is inside the 3 unit limit and 3.1 outside it. Distance 0 is also inside, yet must not
    // count as arrived.
    for (const Case& c : {Case{2.9f, true}, Case{0.0f, false}, Case{3.1f, false}}) {
        SCOPED_TRACE(c.foe_y);
        PlaceFoe({0.0f, c.foe_y, 0.0f});
        SetInt(drone, "mi_FreeDirections", 0x100);
        SetFloat(drone, "mf_FreeDirTime", AI_EvalFunc_TIMEGet_C());
        PutAction(Oskarn_Boss_C_Key_trk_Reposition);
        SetInt(drone, "mi_ActionPhase", 2);
        EmptyBox();
        RunTrack(Oskarn_Boss_trk_Reposition);
        // The empty test comes first, because indexing an empty box would be undefined behaviour.
        const bool done = !Box().empty() && Box()[0] == Msg(10002, 100003);
        EXPECT_EQ(done, c.done);
        // On arrival the track stays in phase 2 and reports; otherwise it goes on to phase 3.
        EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), c.done ? 2 : 3);
    }
}

TEST_F(DroneActions, TheStaggerHoldsFor3SecondsAfterItsFirstAction) {
    PutAction(Oskarn_Boss_C_Key_trk_Stagger);
    RunTrack(Oskarn_Boss_trk_Stagger);
    EXPECT_EQ(GetInt(drone, "mi_ActionKind"), 1);
    EXPECT_EQ(CurrentAction(), 88);
    SetLayerEnded(true);
    RunTrack(Oskarn_Boss_trk_Stagger);
    EXPECT_EQ(CurrentAction(), 43);
    EXPECT_FLOAT_EQ(GetFloat(drone, "mf_StaggerWait"), 3.0f);
    EmptyBox();
    // The second action has ended too, but the 3 seconds have not passed, so the end of the
    // animation alone must not bring a report.
    SetLayerEnded(true);
    RunTrack(Oskarn_Boss_trk_Stagger);
    EXPECT_TRUE(Box().empty());
    // Moves the recorded start back instead of waiting: 3.1 seconds have now passed against a wait
    // of 3.0.
    SetFloat(drone, "mf_StaggerStart", AI_EvalFunc_TIMEGet_C() - 3.1f);
    RunTrack(Oskarn_Boss_trk_Stagger);
    EXPECT_EQ(Box(), (std::vector<std::pair<int32_t, int32_t>>{Msg(10002, 100003)}));
}

TEST_F(DroneActions, TheHitReactionAndTheRecoilTellTheMaster) {
    SetObject(drone, "mo_Master", master);
    SetInt(drone, "mi_HitAction", 41);
    // Starts above zero so that the reaction's reset of this counter can be seen.
    SetInt(drone, "mi_ReactionsInWindow", 2);
    PutAction(Oskarn_Boss_C_Key_trk_HitReaction);
    RunTrack(Oskarn_Boss_trk_HitReaction);
    EXPECT_EQ(CurrentAction(), 41);
    EXPECT_EQ(GetInt(drone, "mi_ReactionsInWindow"), 0);
    EXPECT_EQ(GetInt(master, "mb_DroneHurt"), 1);
    // The recoil runs with attack 25 as the current one, and action 33 is what it plays for it.
    SetInt(drone, "mi_AttackAction", 25);
    PutAction(Oskarn_Boss_C_Key_trk_Recoil);
    RunTrack(Oskarn_Boss_trk_Recoil);
    EXPECT_EQ(CurrentAction(), 33);
    EXPECT_EQ(GetInt(drone, "mi_ActionKind"), 512);
    EXPECT_EQ(GetInt(master, "mb_Effect7"), 1) << "its recoil's effect";
}

TEST_F(DroneActions, DeathTellsTheMasterAndDestroysTheDrone5SecondsAfterItsLastAction) {
    SetObject(drone, "mo_Master", master);
    SetInt(drone, "mi_PlayerAttackClass", 2);
    PutAction(Oskarn_Boss_C_Key_trk_Death);
    RunTrack(Oskarn_Boss_trk_Death);
    EXPECT_EQ(GetInt(drone, "mi_ActionKind"), 64);
    EXPECT_EQ(GetInt(master, "mb_DroneKilled"), 1);
    RunTrack(Oskarn_Boss_trk_Death);
    EXPECT_EQ(CurrentAction(), 45);
    // Fills slot 0 with a live track, so that the null expected after the next run shows death
    // clearing it.
    InstanceOf(drone)->apst_Tracks[0] = Function(Oskarn_Boss_C_Key_trk_Perception);
    SetLayerEnded(true);
    RunTrack(Oskarn_Boss_trk_Death);
    EXPECT_EQ(CurrentAction(), 52);
    EXPECT_EQ(Track(0), nullptr);
    // While the wait runs, the track returns the normal end code and the drone stays active.
    EXPECT_EQ(RunTrack(Oskarn_Boss_trk_Death), AI_C_CodeCompiledEnd);
    EXPECT_EQ(drone->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated, 0u);
    // Puts the time mark 5 seconds back, so the next run finds the wait over. That run returns
    // something other than the end code, and the drone is then both deactivated and hidden.
    SetFloat(drone, "mf_TimeMark", AI_EvalFunc_TIMEGet_C() - 5.0f);
    EXPECT_NE(RunTrack(Oskarn_Boss_trk_Death), AI_C_CodeCompiledEnd) << "it destroyed itself";
    EXPECT_NE(drone->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated, 0u);
    EXPECT_NE(drone->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
}

TEST_F(DroneActions, RegisterSetUpAndRemove) {
    SetObject(drone, "mo_CombatManager", manager);
    // Registering, set-up and removal share slot 4. Register replaces itself there with Setup,
    // while Setup and Remove leave the slot empty when done.
    InstanceOf(drone)->apst_Tracks[4] = Function(Oskarn_Boss_C_Key_trk_Register);
    RunTrack(Oskarn_Boss_trk_Register, 4);
    ASSERT_EQ(DroneCount(), 1);
    EXPECT_EQ(GetObject(manager, "mo_Drone0"), drone);
    EXPECT_EQ(Track(4), Function(Oskarn_Boss_C_Key_trk_Setup));
    // Set before Setup runs, since it makes Setup put the behaviour track in slot 2 straight away.
    SetInt(drone, "mb_StartAtOnce", 1);
    RunTrack(Oskarn_Boss_trk_Setup, 4);
    EXPECT_EQ(Track(4), nullptr);
    EXPECT_EQ(Track(1), Function(Oskarn_Boss_C_Key_trk_Messages));
    EXPECT_EQ(Track(2), Function(Oskarn_Boss_C_Key_trk_Behaviour)) << "started at once";
    InstanceOf(drone)->apst_Tracks[4] = Function(Oskarn_Boss_C_Key_trk_Remove);
    RunTrack(Oskarn_Boss_trk_Remove, 4);
    EXPECT_EQ(DroneCount(), 0);
    EXPECT_EQ(GetObject(manager, "mo_Drone0"), nullptr);
    EXPECT_EQ(Track(4), nullptr) << "one pass";
}

}  // namespace

namespace {

// The drone's blade and two objects of the player's model whose body zones
// (ZDE 2) hold the tip of the blade's segment.
class DroneBlade : public DroneTest {
protected:
    void AddMore() override {
        // One definition with three spheres serves all three objects. The last, with radius 0.5
        // and centred 0.5 up the z axis, is the one that matters to the blade.
        AddManifest("[zonedef 0x0C5000A0]\nzone = sphere 0 0 0.5 0.2\nzone = sphere 0 0 0.5 0.2\n"
                    "zone = sphere 0 0 0.5 0.5 tested\n");
        uint32_t zones = 0x0C5000A1u;
        for (const char* name : {"Blade", "Player 1", "Player 2"}) {
            char set[64];
            // The number is raised before it is printed, so the sets are 0x0C5000A2, A3 and A4,
            // one per object, and o.zones below names the set just written.
            std::snprintf(set, sizeof set, "[zoneset 0x%08X]\ndefinition = 0x0C5000A0\n", ++zones);
            AddManifest(set);
            scriptmodel::ModelObject o;
            o.name = name;
            o.layout = std::string(name) == "Blade" ? "Oskarn_Boss" : "Tarvo";
            o.position = {3.0f, 0.0f, 0.0f};
            o.body = true;
            o.zones = zones;
            o.fields = "identity+ = ZDE\n";
            Add(o);
        }
    }
    void SetUp() override {
        DroneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadDrone());
        blade = Object("Blade");
        players[0] = Object("Player 1");
        players[1] = Object("Player 2");
        SetObject(drone, "mo_Weapon", blade);
        SetObject(drone, "mo_Master", master);
        for (OBJ_tdst_GameObject* p : players) {
            // Turns on zone 2 of each player object, the zone the blade's segment is tested
            // against, and the next call gives it a box in which blows can be counted.
            AI_EvalFunc_COLZDEValueSet_C(p, 2, 1);
            AI_EvalFunc_MSGBoxEnable_C(p);
        }
        RunFrames(1);
        // The blade's segment, 1 each way along its z axis, ends inside both bodies.
        const MATH_tdst_Vector at[] = {{3.0f, 0.0f, 0.5f}, {3.0f, 0.0f, 1.0f}, {3.1f, 0.0f, 1.0f}};
        AI_EvalFunc_OBJPosSet_C(blade, &at[0]);
        AI_EvalFunc_OBJPosSet_C(players[0], &at[1]);
        AI_EvalFunc_OBJPosSet_C(players[1], &at[2]);
    }
    // Runs one weapon check with the boxes emptied beforehand, so that Blows and Box afterwards
    // describe this check alone. The result starts at -1, which neither expected answer uses.
    int32_t Hit() {
        for (OBJ_tdst_GameObject* p : players) AI_EvalFunc_MSGBoxEmpty_C(p);
        EmptyBox();
        TestRecorder_Reset();
        int32_t out = -1;
        Oskarn_Boss_fn_bWeaponHit(drone, &out);
        return out;
    }
    // Adds up both boxes, because the tests do not depend on which body the blade finds first.
    size_t Blows() const {
        return size_t(AI_EvalFunc_MSGCount_C(players[0]) + AI_EvalFunc_MSGCount_C(players[1]));
    }
    OBJ_tdst_GameObject* blade = nullptr;
    OBJ_tdst_GameObject* players[2] = {};
};

TEST_F(DroneBlade, OneWindowGivesOneBlowOf10ToTheFirstPlayerObject) {
    uint32_t found[5] = {};
    const MATH_tdst_Vector tail{0.0f, 0.0f, -1.0f}, tip{0.0f, 0.0f, 1.0f};
    // Checks the geometry first. Without two bodies on the segment, the single blow below would
    // prove nothing about limiting a swing to one message.
    ASSERT_EQ(AI_EvalFunc_COLObjectsOnSegmentCollect_C(blade, found, 5, &tail, &tip, 2, -1, 0, 1), 2)
        << "both bodies are on the blade";
    SetInt(drone, "mb_AttackWindow", 1);
    SetInt(drone, "mi_AttackAction", 23);
    EXPECT_EQ(Hit(), 1);
    ASSERT_EQ(Blows(), 1u) << "two objects of the player's model on the blade: one message";
    OBJ_tdst_GameObject* struck = AI_EvalFunc_MSGCount_C(players[0]) ? players[0] : players[1];
    const AI_Message* m = AI_EvalFunc_MSGGet_C(struck, 0);
    EXPECT_EQ(m->i_Type, 1);
    EXPECT_FLOAT_EQ(m->f_Value1, 10.0f);
    EXPECT_EQ(m->i_Id & 0xFF, 0x14);
    EXPECT_EQ(m->pst_Sender.address(), plat::ToEngineAddress(drone));
    // The hit itself shuts the window, which is why the second check finds nothing although the
    // blade has not moved.
    EXPECT_EQ(GetInt(drone, "mb_AttackWindow"), 0);
    EXPECT_EQ(GetInt(master, "mb_DroneHitPlayer"), 1);
    // The window shut: nothing more.
    EXPECT_EQ(Hit(), 0);
    EXPECT_EQ(Blows(), 0u);
}

TEST_F(DroneBlade, AGuardBlocksEveryAttackBut26AndStillTakesTheMessage) {
    struct Case {
        int32_t attack, hit;
        bool blocked;
    };
    // Blocked attack 23 returns 0 and reports 10006/100005 to the drone, while 26 returns 1
    // without that report. Both still deliver one message to the player.
    for (const Case& c : {Case{23, 0, true}, Case{26, 1, false}}) {
        SCOPED_TRACE(c.attack);
        // Opened again for each case, since a hit shuts it and a closed window would give no blow.
        SetInt(drone, "mb_AttackWindow", 1);
        SetInt(drone, "mb_PlayerGuarding", 1);
        SetInt(drone, "mi_AttackAction", c.attack);
        EXPECT_EQ(Hit(), c.hit);
        EXPECT_EQ(Blows(), 1u);
        const bool reported = !Box().empty() && Box()[0] == Msg(10006, 100005);
        EXPECT_EQ(reported, c.blocked);
    }
}

}  // namespace

namespace {

class DroneStart : public DroneTest {
protected:
    void SetUp() override {
        DroneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadDrone());
    }
};

TEST_F(DroneStart, TheInitialTrackFillsTheHitPointsAndForgetsThePath) {
    // The hit points, waypoint and distance all start at values other than those expected, so a
    // field the track failed to set would show up.
    SetInt(drone, "mi_HitPointsInit", 25);
    SetInt(drone, "mi_HitPoints", 3);
    SetInt(drone, "mi_WaypointIndex", 7);
    SetFloat(drone, "mf_WaypointDist2", 2.0f);
    SetInt(drone, "mb_Order", 0);
    RunTrack(Oskarn_Boss_trk_Init, 0);
    EXPECT_EQ(GetInt(drone, "mi_HitPoints"), 25);
    EXPECT_EQ(GetInt(drone, "mi_WaypointIndex"), -1);
    // An exact comparison is enough, as the value is a stored constant and not the result of a
    // calculation.
    EXPECT_EQ(GetFloat(drone, "mf_WaypointDist2"), 1.0e9f);
}

TEST_F(DroneStart, TheDodgeAndTheCounterTellTheMasterAndPlayTheirActions) {
    SetObject(drone, "mo_Master", master);
    struct Case {
        uint32_t key;
        int32_t (*track)();
        int32_t action;
    };
    const Case cases[] = {
        {Oskarn_Boss_C_Key_trk_Dodge, Oskarn_Boss_trk_Dodge, 35},
        {Oskarn_Boss_C_Key_trk_Counter, Oskarn_Boss_trk_Counter, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TestRecorder_Reset();
        // Reactions start shut so that the 1 expected below has to come from this track.
        SetInt(drone, "mb_ReactionsEnabled", 0);
        PutAction(c.key);
        RunTrack(c.track);
        EXPECT_EQ(CurrentAction(), c.action);
        EXPECT_EQ(GetInt(drone, "mi_ActionKind"), 512);
        EXPECT_EQ(GetInt(drone, "mb_ReactionsEnabled"), 1);
        EXPECT_EQ(GetInt(master, "mb_DroneSpecial"), 1);
        // Lowered again so that the next case must raise the flag itself.
        SetInt(master, "mb_DroneSpecial", 0);
        SetLayerEnded(true);
        EmptyBox();
        RunTrack(c.track);
        EXPECT_EQ(Box(), (std::vector<std::pair<int32_t, int32_t>>{Msg(10002, 100003)}));
        // Without this the next case would start with its animation already marked as finished.
        SetLayerEnded(false);
    }
    // The follow-up of a dodge shuts reactions and plays the running action out.
    PutAction(Oskarn_Boss_C_Key_trk_DodgeFollow);
    RunTrack(Oskarn_Boss_trk_DodgeFollow);
    EXPECT_EQ(GetInt(drone, "mb_ReactionsEnabled"), 0);
    // Action 30 is left over from the counter, the last case in the table, and the follow-up must
    // not replace it. Reordering the cases would change the number expected here.
    EXPECT_EQ(CurrentAction(), 30);
}

}  // namespace
