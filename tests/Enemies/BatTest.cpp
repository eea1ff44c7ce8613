// The bats: arrival and seek steering, banking, the swarm's distance check,
// the swoop's conditions, the flock's commands, hurts and the end of a path
// flight; and the flock manager's member list, generation, wake, messages
// and swarm attack.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/AIkeytable.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/Bat.h"
#include "GameScripts/Enemies/BatLayout.h"
#include "GameScripts/Enemies/FlockManager.h"
#include "GameScripts/Enemies/NetSpawner.h"
#include "GameScripts/Enemies/PoseFlock.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// This list goes to each object built with the Bat layout: the bats Build makes, the wall bat, the
// striker, the generation template and the object used as a sword. A procedure that a test binds
// to a track or starts by message has its key here.
const std::vector<uint32_t> kBatKeys = {
    Bat_C_Key_trk_Swoop,  Bat_C_Key_trk_Frame,   Bat_C_Key_trk_Approach,    Bat_C_Key_trk_VanishAtAnimEnd,
    Bat_C_Key_trk_Fall,   Bat_C_Key_trk_FlockWander, Bat_C_Key_trk_Hover,   Bat_C_Key_trk_FlockFlight,
    Bat_C_Key_trk_Swarm,  Bat_C_Key_trk_Start,   Bat_C_Key_trk_Destroy,     Bat_C_Key_trk_Register,
    Bat_C_Key_trk_Activate, Bat_C_Key_trk_Messages,
};
const std::vector<uint32_t> kFlockKeys = {
    FlockManager_C_Key_trk_SwarmStart, FlockManager_C_Key_trk_SwarmAttack, FlockManager_C_Key_trk_Messages,
    FlockManager_C_Key_trk_Generate,   FlockManager_C_Key_trk_Wake,
};

float Len(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Reads the engine's position of the object, which is separate from the bat's own mv_Position
// variable. The steering tests set mv_Position, while the generation and reuse tests look at the
// engine's position.
MATH_tdst_Vector Position(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
// Engine time. The tests place stamps such as mf_LastBiteTime relative to it, so a rest or an
// interval can be over or pending without running frames for seconds.
float Now() { return AI_EvalFunc_TIMEGet_C(); }

// Build ends the set-up by loading the world, so a test or derived fixture that needs more objects
// must call Add before it calls Build. The object pointers below are valid only after that load.
class Bats : public EnemyTest {
protected:
    // The player (the hero's model) at the origin, a flock, and bats at
    // the positions given (tracks of their own), with the steering values
    // every bat shares.
    void Build(std::vector<MATH_tdst_Vector> bats, std::array<uint32_t, 5> bat_tracks = {},
               std::array<uint32_t, 5> flock_tracks = {}) {
        scriptmodel::ModelObject hero;
        hero.name = "Player";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        Add(hero);
        scriptmodel::ModelObject flock;
        flock.name = "Flock";
        flock.layout = "FlockManager";
        flock.position = {0.0f, 0.0f, 6.0f};
        flock.functions = kFlockKeys;
        // A slot's index is the track's number: a test that wants a procedure on track 2 passes
        // two zeros before its key. Tests that leave the array at its default mostly call
        // procedures directly or through RunAs, so they control exactly how often each one runs.
        flock.tracks = flock_tracks;
        Add(flock);
        for (size_t i = 0; i < bats.size(); ++i) {
            scriptmodel::ModelObject bat;
            bat.name = "B" + std::to_string(i);
            bat.layout = "Bat";
            bat.position = bats[i];
            bat.functions = kBatKeys;
            bat.tracks = bat_tracks;
            bat.actions = 14;
            // Several expected numbers rest on these values. Cruise 8 with brake radius 4 gives
            // the arrival speed 2 / 4 * 8 = 4 at distance 2, and a life of 2 is what the hurt test
            // takes off in hits of 1.5. Changing one means reworking those cases.
            bat.values = {"mf_CruiseSpeed 8", "mf_BrakeRadius 4", "mf_MinCruiseSpeed 1", "mf_MinSpeed 2",
                          "mf_MaxSpeed 6",    "mf_MinFollowSpeed 1", "mf_MaxFollowSpeed 3", "mf_MaxLeaderSpeed 5",
                          "mf_SeparationRadius 1", "mf_Life 2"};
            Add(bat);
        }
        // One object more than the member list's 25 slots, so that the list can be overfilled.
        // Object i stands at x = i on the line y = 10, which makes the offsets in the separation
        // test whole numbers.
        for (int i = 0; i < 26; ++i) AddPlain("P" + std::to_string(i), {float(i), 10.0f, 0.0f});
        // A fatal assertion leaves only the function it stands in. Build returns early here when
        // the load fails, and callers wrap Build in the same macro so that they stop too instead
        // of using null pointers.
        ASSERT_NO_FATAL_FAILURE(Load());
        player = Object(Tarvo_C_Obj_Hero);
        // The local ModelObject named flock hides the member of the same name, so this-> is needed
        // both here and in the loop below.
        this->flock = Object("Flock");
        AI_EvalFunc_AIMainActorSet_C(player, 0);
        RunFrames(1);
        // The links to the flock are set only after the first frame has run. A bat that was given
        // a track of its own therefore goes through that frame before this loop sets its mo_Flock.
        for (size_t i = 0; i < bats.size(); ++i) {
            OBJ_tdst_GameObject* b = Object("B" + std::to_string(i));
            SetObject(b, "mo_Flock", this->flock);
            // The frame track keeps it; set here for the procedures run alone.
            SetVector(b, "mv_Position", bats[i]);
        }
    }
    // Looked up by name on every call. Build names the bats B0, B1 and so on in the order of the
    // positions it was given, so Bat(i) is the bat at bats[i].
    OBJ_tdst_GameObject* Bat(int i) const { return Object("B" + std::to_string(i)); }
    OBJ_tdst_GameObject* Plain(int i) const { return Object("P" + std::to_string(i)); }
    // Goes through the manager's own AddMember, so the count and the slots are kept as in play.
    // The result is not checked here: a refused object shows only in what the test reads
    // afterwards. The list order is the order of the argument.
    void List(std::vector<OBJ_tdst_GameObject*> members) {
        for (OBJ_tdst_GameObject* m : members) {
            int32_t ok = 0;
            FlockManager_fn_AddMember(flock, &ok, m, 1);
        }
    }
    // Reads as many slots as mi_MemberCount says, with no bound of its own, so it must not be
    // called while a test has put a count beyond 25 there. Slots past the count are not returned;
    // tests that care about them read mao_Members directly.
    std::vector<OBJ_tdst_GameObject*> Members() const {
        std::vector<OBJ_tdst_GameObject*> out;
        for (int i = 0; i < GetInt(flock, "mi_MemberCount"); ++i) out.push_back(GetObject(flock, "mao_Members", i));
        return out;
    }
    static int32_t Action(OBJ_tdst_GameObject* o) { return AI_EvalFunc_ACTCurrentActionGet_C(o); }

    OBJ_tdst_GameObject* player = nullptr;
    OBJ_tdst_GameObject* flock = nullptr;
};

// ------------------------------------------------------------------ steering

TEST_F(Bats, ArrivalCapsBrakesAndRaisesTheSpeed) {
    ASSERT_NO_FATAL_FAILURE(Build({{0.0f, 0.0f, 0.0f}}));
    OBJ_tdst_GameObject* b = Bat(0);
    // The bat is at the origin, so each target is also the offset. In the last case the pull
    // toward the target adds 0.25 for the frame to the velocity of 6, giving 6.25, which is under
    // the cruise cap of 8. In the slow case 0.1 + 0.25 = 0.35 is still below the floor and becomes
    // 1.
    const struct {
        const char* what;
        MATH_tdst_Vector target, velocity;
        float brake_radius;
        float speed;  // of the result; -1 for the null vector with the velocity unchanged
    } cases[] = {
        {"far away, fast: the cruise cap", {20, 0, 0}, {12, 0, 0}, 4.0f, 8.0f},
        {"near: the braking speed", {2, 0, 0}, {6, 0, 0}, 4.0f, 2.0f / 4.0f * 8.0f},
        {"slow and far: raised to the floor", {20, 0, 0}, {0.1f, 0, 0}, 4.0f, 1.0f},
        {"on the target: nothing", {0.00005f, 0, 0}, {3, 0, 0}, 4.0f, -1.0f},
        {"no brake radius: the capped speed", {2, 0, 0}, {6, 0, 0}, 0.0f, 6.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFloat(b, "mf_BrakeRadius", c.brake_radius);
        // The output starts at a value no case expects, so a null result has to be written by the
        // call. The velocity is copied because the call may change it.
        MATH_tdst_Vector v = c.velocity, out{9, 9, 9};
        Bat_fn_vArrive(b, &out, &c.target, &v);
        if (c.speed < 0.0f) {
            EXPECT_EQ(Len(out), 0.0f);
            // Compared exactly: on the target the velocity must be left as it came in, not
            // recomputed to something close. Only the output vector is zeroed.
            EXPECT_EQ(v.x, c.velocity.x);
        } else {
            // Outside the null case the arrival hands its result back twice, as the output vector
            // and in the velocity passed in. Both must have the limited speed.
            EXPECT_NEAR(Len(out), c.speed, 1e-3f);
            EXPECT_NEAR(Len(v), c.speed, 1e-3f);
            EXPECT_GT(out.x, 0.0f);
        }
    }
}

TEST_F(Bats, SeekIsClippedToAQuarterPerSixtiethOfASecond) {
    ASSERT_NO_FATAL_FAILURE(Build({{0.0f, 0.0f, 0.0f}}));
    // The expected values below are scaled by the measured frame time, and the assertion makes
    // sure the frame really is about a sixtieth of a second. At that length the limit comes to
    // 0.25 per call.
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    ASSERT_NEAR(dt, 1.0f / 60.0f, 1e-4f);
    MATH_tdst_Vector out{};
    // One target is far beyond the limit and one is inside it. The offset of 30 is clipped to
    // 0.25, while the offset of 0.1 is shorter than the limit and comes through whole.
    const MATH_tdst_Vector far{0, 30, 0}, near{0.1f, 0, 0};
    Bat_fn_vSeek(Bat(0), &out, &far);
    EXPECT_NEAR(out.y, 0.25f * 60.0f * dt, 1e-4f);
    // The length equals the y part checked just above, so clipping has shortened the vector
    // without turning it.
    EXPECT_NEAR(Len(out), 0.25f * 60.0f * dt, 1e-4f);
    Bat_fn_vSeek(Bat(0), &out, &near);
    EXPECT_NEAR(out.x, 0.1f * 60.0f * dt, 1e-4f);
}

TEST_F(Bats, TheBankFollowsATurnButNeverPassesAQuarterTurn) {
    ASSERT_NO_FATAL_FAILURE(Build({{0.0f, -10.0f, 3.0f}}));
    OBJ_tdst_GameObject* b = Bat(0);
    // Both sides are tried because the limit has to hold for the absolute angle. The bank is
    // cleared between them so that the second turn does not start from the angle the first one
    // built up.
    for (float side : {1.0f, -1.0f}) {
        SetFloat(b, "mf_BankAngle", 0.0f);
        float most = 0.0f;
        for (int frame = 0; frame < 60; ++frame) {
            // Flying along x with the goal (above the player) off to one side: a hard turn each frame.
            SetVector(b, "mv_Direction", {side * 0.2f, 0.0f, 0.0f});
            // Position and direction are put back before each run, since the procedure changes the
            // direction as it steers. Without this the bat would soon line up with its goal and
            // the hard turn would end.
            SetVector(b, "mv_Position", {0.0f, -10.0f, 3.0f});
            ASSERT_EQ(RunAs(b, Bat_trk_Swarm, 2), AI_C_CodeCompiledEnd);
            most = std::max(most, std::fabs(GetFloat(b, "mf_BankAngle")));
        }
        // The bound is pi / 4, or 45 degrees. The second check is as important as the first: over
        // 60 frames the bank must build up past 0.7, so a bat that never banks does not pass.
        EXPECT_LE(most, 0.785398f);
        EXPECT_GT(most, 0.7f);
    }
}

TEST_F(Bats, ASwarmingBatFarFromThePlayerLeavesItsFlockWithinElevenFrames) {
    // The two bats stand on either side of a distance of 20 from the player at the origin. Both
    // have the swarm procedure on track 2, so here frames drive them and not RunAs.
    ASSERT_NO_FATAL_FAILURE(Build({{20.5f, 0.0f, 0.0f}, {19.5f, 0.0f, 0.0f}}, {0, 0, Bat_C_Key_trk_Swarm}));
    List({Bat(0), Bat(1)});
    for (int i = 0; i < 2; ++i) SetInt(Bat(i), "mi_State", Bat_C_StateSwarm);
    for (int frame = 0; frame < 11; ++frame) {
        // The positions are set again every frame. The distance check need not happen on each
        // frame, and in between the steering could carry a bat over the limit it is supposed to be
        // measured against.
        for (int i = 0; i < 2; ++i) SetVector(Bat(i), "mv_Position", {i == 0 ? 20.5f : 19.5f, 0.0f, 0.0f});
        RunFrames(1);
    }
    // The far bat vanishes and is also taken off the flock's list. The near one stays listed and
    // in its state, which shows that the distance decides and not the number of frames.
    EXPECT_EQ(GetInt(Bat(0), "mi_State"), Bat_C_StateGone);
    EXPECT_EQ(GetInt(Bat(0), "mi_StateCode"), 600);
    EXPECT_EQ(Members(), (std::vector<OBJ_tdst_GameObject*>{Bat(1)}));
    EXPECT_EQ(GetInt(Bat(1), "mi_State"), Bat_C_StateSwarm);
}

TEST_F(Bats, TheSwoopWaitsForItsRestItsReachAndAPlayerItMayReach) {
    // Without the director the hover point is 3.5 above the player.
    ASSERT_NO_FATAL_FAILURE(Build({{0.0f, 0.0f, 3.5f}}));
    OBJ_tdst_GameObject* b = Bat(0);
    // Each failing case differs from the first one in a single value, so it shows one condition at
    // a time. The height limit is exclusive: 3 above or below the hover point does not swoop, 2.9
    // does. A rest of 0 is over at once, and 100 is not over within the test.
    const struct {
        const char* what;
        int32_t behaviour;
        float dz;
        float rest;
        bool swoops;
    } cases[] = {
        {"rested, level with the point", 0, 0.0f, 0.0f, true},
        {"the player in behaviour state 21", 21, 0.0f, 0.0f, false},
        {"3 above the point", 0, 3.0f, 0.0f, false},
        {"3 below the point", 0, -3.0f, 0.0f, false},
        {"2.9 below the point", 0, -2.9f, 0.0f, true},
        {"not rested yet", 0, 0.0f, 100.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(player, "mi_BehaviourState", c.behaviour);
        SetVector(b, "mv_Position", {0.0f, 0.0f, 3.5f + c.dz});
        SetVector(b, "mv_Direction", {1.0f, 0.0f, 0.0f});
        SetFloat(b, "mf_Speed", 5.0f);
        SetFloat(b, "mf_LastAttackTime", Now());
        SetFloat(b, "mf_AttackInterval", c.rest);
        // A fresh arrival with a hover time of 1000 keeps the hover from running out, so the only
        // change of action to expect is the swoop.
        SetFloat(b, "mf_ArrivalTime", Now());
        SetFloat(b, "mf_HoverDuration", 1000.0f);
        AI_EvalFunc_ACTActionSet_C(b, 11);
        // The frame lets time move on after the stamps were taken, so with an interval of 0 the
        // time since the last attack is already above it.
        RunFrames(1);
        ASSERT_EQ(RunAs(b, Bat_trk_Hover, 2), AI_C_CodeCompiledEnd);
        EXPECT_EQ(Action(b), c.swoops ? 12 : 11);
        // Starting a swoop sets the speed to 0, and the charge then builds it up from there. In
        // the cases that do not swoop, the speed of 5 must not have become 0.
        EXPECT_EQ(GetFloat(b, "mf_Speed") == 0.0f, c.swoops);
    }
}

TEST_F(Bats, ASwarmingBatAtAWallStartsFromItsNormalAtHalfItsSpeed) {
    scriptmodel::ModelObject bat;
    bat.name = "Bouncer";
    bat.layout = "Bat";
    bat.functions = kBatKeys;
    bat.body = true;
    bat.position = {4.3f, 0.0f, 2.0f};
    // The minimum speed is 1 here and not the 2 that Build gives its bats. The speed expected
    // after the wall is 1.75, which a minimum of 2 would not allow.
    bat.values = {"mf_CruiseSpeed 8", "mf_BrakeRadius 4", "mf_MinCruiseSpeed 1", "mf_MinSpeed 1", "mf_MaxSpeed 6"};
    // Added before Build because Build loads the world. Build is then called with no bats of its
    // own, so the links it sets in its loop do not reach this one.
    Add(bat);
    ASSERT_NO_FATAL_FAILURE(Build({}));
    OBJ_tdst_GameObject* b = Object("Bouncer");
    // The player beyond the wall: without the wall the bat would keep on.
    const MATH_tdst_Vector beyond{10.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJPosSet_C(player, &beyond);
    const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f}, into{6.0f, 0.0f, 0.0f};
    // With gravity off, the only motion is the push along x that the loop renews, so the bat meets
    // the wall at the height it started from.
    AI_EvalFunc_DYNGravitySet_C(b, &none);
    bool touched = false;
    for (int frame = 0; frame < 30 && !touched; ++frame) {
        // The speed is set anew before every frame so that the bat keeps pressing forward until a
        // contact is reported. The loop gives up after 30 frames, and the assertion after it turns
        // that into a failure.
        AI_EvalFunc_DYNSpeedSet_C(b, &into);
        RunFrames(1);
        touched = AI_EvalFunc_COLReportTest_C(b, 128) || AI_EvalFunc_COLReportTest_C(b, 64) ||
                  AI_EvalFunc_COLReportTest_C(b, 0x100000);
    }
    ASSERT_TRUE(touched);
    // The frame track that would keep mv_Position is not running, so the place reached by the
    // physics is copied over by hand before the swarm procedure reads it.
    SetVector(b, "mv_Position", Position(b));
    // Half of this speed of 4 is 2, taken along the wall's normal, away from the wall. The pull of
    // 0.25 points back toward the player beyond it, which leaves about 2 - 0.25 = 1.75.
    SetVector(b, "mv_Direction", {4.0f, 0.0f, 0.0f});
    ASSERT_EQ(RunAs(b, Bat_trk_Swarm, 2), AI_C_CodeCompiledEnd);
    const MATH_tdst_Vector dir = GetVector(b, "mv_Direction");
    // The wall's normal (-x) at 2, then the pull toward the player (0.25).
    EXPECT_LT(dir.x, 0.0f);
    EXPECT_NEAR(Len(dir), 1.0f, 1e-3f);  // normalised by the bank
    // The length of mv_Direction says nothing about speed any more, as it has been normalised, so
    // the speed is read from the body's dynamics. The tolerance leaves room for the part of the
    // pull that does not lie along x.
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(b, &speed);
    EXPECT_NEAR(Len(speed), 1.75f, 0.05f);
    EXPECT_LT(speed.x, 0.0f);
}

TEST_F(Bats, TheChargeSpeedsUpUntilThePlayerIsInReachThenStrikes) {
    ASSERT_NO_FATAL_FAILURE(Build({{0.0f, 10.0f, 3.0f}}));
    OBJ_tdst_GameObject* b = Bat(0);
    AI_EvalFunc_ACTActionSet_C(b, 12);
    SetFloat(b, "mf_Speed", 0.0f);
    ASSERT_EQ(RunAs(b, Bat_trk_Swoop, 2), AI_C_CodeCompiledEnd);
    // The charge gains 20 a second. Starting from 0, one frame of a sixtieth gives 20 / 60, about
    // 0.333, and the direction vector has that same length.
    EXPECT_NEAR(GetFloat(b, "mf_Speed"), 20.0f / 60.0f, 1e-4f);
    const MATH_tdst_Vector v = GetVector(b, "mv_Direction");
    EXPECT_NEAR(Len(v), 20.0f / 60.0f, 1e-4f);
    EXPECT_LT(v.y, 0.0f);  // toward the player
    EXPECT_EQ(Action(b), 12);
    // Level with the player's chest (his z + 0.5) and within 3: the strike.
    SetVector(b, "mv_Position", {0.0f, 2.9f, 0.6f});
    ASSERT_EQ(RunAs(b, Bat_trk_Swoop, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(Action(b), 9);
    // The strike slows it by 20 a second, never below 0.
    SetFloat(b, "mf_Speed", 0.1f);
    // One frame would take off 20 / 60, about 0.333, from a speed of 0.1, so the result would be
    // negative without the limit at 0.
    ASSERT_EQ(RunAs(b, Bat_trk_Swoop, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetFloat(b, "mf_Speed"), 0.0f);
}

TEST_F(Bats, TheSwarmStartSquaresItsRadiusAndReportsMoreThanTheListHolds) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    SetFloat(flock, "mf_WakeRadiusSq", 6.0f);
    SetInt(flock, "mi_WantedCount", 25);
    ASSERT_EQ(RunAs(flock, FlockManager_trk_SwarmStart, 0), AI_C_CodeCompiledEnd);
    // The square replaces the radius in the same field, so this is read after the first run and
    // not after the second. The wake test relies on the same meaning and sets the field to an
    // already squared value.
    EXPECT_EQ(GetFloat(flock, "mf_WakeRadiusSq"), 36.0f);
    EXPECT_EQ(GetInt(flock, "mb_Dissolved"), 1);
    EXPECT_EQ(ReportsOf(""), 0);
    // The list has 25 slots: a wanted count of 25 still fits and passes quietly, while 26 is the
    // first that cannot fit.
    SetInt(flock, "mi_WantedCount", 26);
    ASSERT_EQ(RunAs(flock, FlockManager_trk_SwarmStart, 0), AI_C_CodeCompiledEnd);
    EXPECT_EQ(ReportsOf(""), 1);
}

// ------------------------------------------------------------------ messages

TEST_F(Bats, TheDispersalVanishesScattersOrAnswersByWhatTheBatIsDoing) {
    ASSERT_NO_FATAL_FAILURE(Build({{0.0f, 0.0f, 2.0f}}));
    OBJ_tdst_GameObject* b = Bat(0);
    // The three cases share one bat, so state and flags are reset for each. The first two both
    // have the bat waiting and differ only in the message's value: 1.0 vanishes with the answer 0,
    // and 0.0 vanishes with the answer 1.
    const struct {
        const char* what;
        float value;
        bool waiting;  // track 2 on the start track
        int32_t state;
        int32_t out;
    } cases[] = {
        {"value 1.0 always vanishes", 1.0f, true, Bat_C_StateGone, 0},
        {"waiting on the network: vanishes and answers 1", 0.0f, true, Bat_C_StateGone, 1},
        {"flying: scatters", 0.0f, false, Bat_C_StateLeaving, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(b, "mi_State", Bat_C_StateFlock);
        SetInt(b, "mi_Flags", 0);
        AI_Message m{};
        m.i_Type = 2;
        m.i_Id = Bat_C_MsgFlock;
        m.i_Param = Bat_C_FlockWait;
        m.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>(flock);
        int32_t out = -1;
        if (c.waiting) {
            // The wait command is sent first because it is what puts the start procedure on track
            // 2, and the frame after it lets that take effect. The dispersal is then answered as
            // by a bat still waiting.
            Bat_fn_OnFlockMessage(b, &out, &m);
            RunFrames(1);
        } else {
            // The cases before this one left the start procedure on track 2, so it has to be
            // cleared for the bat to count as flying. The clear call takes only a track number;
            // the context says whose track it is.
            AI_ProcedureContext context(b);
            AI_EvalFunc_AITrackClear_C(2);
        }
        // Set again because the wait command may have changed the state. The dispersal must be
        // judged from the flock state in every case.
        SetInt(b, "mi_State", Bat_C_StateFlock);
        m.i_Param = Bat_C_FlockDisperse;
        m.f_Value1 = c.value;
        Bat_fn_OnFlockMessage(b, &out, &m);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(GetInt(b, "mi_State"), c.state);
        // The leaving flag goes with scattering only. A bat that vanishes at once must not carry
        // it.
        EXPECT_EQ((GetInt(b, "mi_Flags") & Bat_C_FlagLeaving) != 0, c.state == Bat_C_StateLeaving);
    }
}

TEST_F(Bats, ASlowingHitNeverWoundsAndTheKillingHitDropsTheBatOnce) {
    ASSERT_NO_FATAL_FAILURE(Build({{0.0f, 0.0f, 2.0f}, {1.0f, 0.0f, 2.0f}}));
    OBJ_tdst_GameObject* b = Bat(0);
    List({Bat(0), Bat(1)});
    AI_Message hit{};
    hit.i_Type = 1;
    hit.i_Id = 0x32;  // ends in the 4-bit value 2
    hit.f_Value1 = 50.0f;
    int32_t out = -1;
    Bat_fn_bOnHurtMessage(b, &out, &hit);
    // The answer is 0 for a hit that does not kill, even one with a value of 50. The slowing hit
    // sets the slowed flag and leaves the life of 2 alone.
    EXPECT_EQ(out, 0);
    EXPECT_EQ(GetFloat(b, "mf_Life"), 2.0f);
    EXPECT_NE(GetInt(b, "mi_Flags") & Bat_C_FlagSlowed, 0);
    hit.i_Id = 0x31;
    hit.f_Value1 = 1.5f;
    Bat_fn_bOnHurtMessage(b, &out, &hit);
    EXPECT_EQ(out, 0);
    // The first wounding hit leaves 2 - 1.5 = 0.5, and the bat stays in its flock's list. The same
    // hit again would give -1, which is held at 0.
    EXPECT_FLOAT_EQ(GetFloat(b, "mf_Life"), 0.5f);
    EXPECT_EQ(Members().size(), 2u);
    Bat_fn_bOnHurtMessage(b, &out, &hit);
    // The answer 1 marks the killing hit. With it come the dead state, the fall's action, the end
    // of the slowing and the removal from the flock, so the list is left with the other bat alone.
    EXPECT_EQ(out, 1);
    EXPECT_EQ(GetFloat(b, "mf_Life"), 0.0f);
    EXPECT_EQ(GetInt(b, "mi_State"), Bat_C_StateDead);
    EXPECT_EQ(GetInt(b, "mi_StateCode"), 401);
    EXPECT_EQ(GetInt(b, "mi_Flags") & Bat_C_FlagSlowed, 0);
    EXPECT_EQ(Action(b), 6);
    EXPECT_EQ(Members(), (std::vector<OBJ_tdst_GameObject*>{Bat(1)}));
    // Dead already: a further hit changes nothing.
    Bat_fn_bOnHurtMessage(b, &out, &hit);
    EXPECT_EQ(out, 0);
}

TEST_F(Bats, APathFlightEndsAtIndexMinusOneAndANullVelocityWaitsAFrame) {
    ASSERT_NO_FATAL_FAILURE(Build({{0.0f, 0.0f, 2.0f}, {5.0f, 5.0f, 2.0f}}));
    List({Bat(0), Bat(1)});
    OBJ_tdst_GameObject* b = Bat(1);
    SetVector(b, "mv_Target", {50.0f, 5.0f, 2.0f});
    // A null velocity has no direction to steer from. The flight then sets a small upward velocity
    // of 0.1 and does nothing more with it in this frame: the previous direction still holds the
    // null vector.
    SetVector(b, "mv_Direction", {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(RunAs(b, Bat_trk_FlockFlight, 2), AI_C_CodeCompiledEnd);
    const MATH_tdst_Vector v = GetVector(b, "mv_Direction");
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.1f);
    EXPECT_EQ(GetVector(b, "mv_PreviousDirection").z, 0.0f);
    // At its target with the last waypoint behind it.
    SetInt(b, "mi_PathIndex", 0);
    SetVector(b, "mv_Target", {5.0f, 5.0f, 2.0f});
    ASSERT_EQ(RunAs(b, Bat_trk_FlockFlight, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetInt(b, "mi_PathIndex"), -1);
    EXPECT_EQ(GetInt(b, "mi_State"), Bat_C_StateGone);
    EXPECT_EQ(Members(), (std::vector<OBJ_tdst_GameObject*>{Bat(0)}));
}

TEST_F(Bats, AFlockFlightWithoutItsFlockReportsAndVanishes) {
    ASSERT_NO_FATAL_FAILURE(Build({{0.0f, 0.0f, 2.0f}}));
    OBJ_tdst_GameObject* b = Bat(0);
    // Build has linked the bat to the flock, so the link is removed here. The wander procedure
    // must then report the loss and let the bat vanish, not follow a null flock.
    SetObject(b, "mo_Flock", nullptr);
    SetVector(b, "mv_Target", {50.0f, 0.0f, 2.0f});
    SetVector(b, "mv_Direction", {1.0f, 0.0f, 0.0f});
    ASSERT_EQ(RunAs(b, Bat_trk_FlockWander, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(ReportsOf("Bat : no flock object for the flock flight"), 1);
    EXPECT_EQ(GetInt(b, "mi_State"), Bat_C_StateGone);
}

// A striking bat (its weapon zone 3 a sphere of 2 around it) among five
// bodies whose zone 2 it touches: four that take hits, one that does not.
class BatStrike : public Bats {
protected:
    void SetUp() override {
        // The base set-up comes first, and the manifests and objects added after it are picked up
        // when the test calls Build, which loads the world.
        Bats::SetUp();
        // Zones are numbered from 0 in the order written. The fourth line is therefore zone 3, the
        // weapon, with a radius of 2, and the bodies' third line is their zone 2.
        AddManifest("[zonedef 0x0B1E0051]\nzone = sphere 0 0 0 0.1 tested\nzone = sphere 0 0 0 0.1 tested\n"
                    "zone = sphere 0 0 0 0.1 tested\nzone = sphere 0 0 0 2 tested\n\n"
                    "[zoneset 0x0B1E0052]\ndefinition = 0x0B1E0051\n\n"
                    "[zonedef 0x0B1E0053]\nzone = sphere 0 0 0 0.3 tested\nzone = sphere 0 0 0 0.3 tested\n"
                    "zone = sphere 0 0 0 0.3 tested\n\n"
                    "");
        // Each body its own copies of the zones, which follow it.
        for (int i = 0; i < 5; ++i)
            AddManifest("[zoneset 0x0B1E006" + std::to_string(i) +
                        "]\ndefinition = 0x0B1E0053\nzone = sphere 0 0 0 0.3 tested\nzone = sphere 0 0 0 0.3 tested\n"
                        "zone = sphere 0 0 0 0.3 tested\n");
        scriptmodel::ModelObject bat;
        bat.name = "Striker";
        bat.layout = "Bat";
        bat.position = {0.0f, 0.0f, 3.0f};
        bat.functions = kBatKeys;
        bat.body = true;
        bat.zones = 0x0B1E0052;
        bat.fields = "identity+ = ZDE\n";
        bat.values = {"mi_Damage 3"};
        Add(bat);
        for (int i = 0; i < 5; ++i) {
            scriptmodel::ModelObject t;
            t.name = "T" + std::to_string(i);
            t.layout = "Tarvo";
            // The bodies stand in a row at x = -1 to 1, one unit in front of the striker. The
            // farthest are sqrt(2), about 1.41, away, well inside the weapon's 2, so all five are
            // touched and the choice among them falls to the strike.
            t.position = {float(i) * 0.5f - 1.0f, 1.0f, 3.0f};
            t.body = true;
            // Adding i to this key gives the same keys as the digit appended to the zoneset names
            // above. The two ways of building it agree only while i is a single digit.
            t.zones = 0x0B1E0060u + uint32_t(i);
            t.fields = "identity+ = ZDE\n";
            Add(t);
        }
    }
    // The bodies listed by the strike, in the order hit.
    std::vector<OBJ_tdst_GameObject*> Hits(OBJ_tdst_GameObject* b) const {
        std::vector<OBJ_tdst_GameObject*> out;
        for (int i = 0; i < GetInt(b, "mi_HitCount"); ++i) out.push_back(GetObject(b, "mk_HitList", i));
        return out;
    }
};

TEST_F(BatStrike, AStrikeHitsThreeBodiesOnceEachAndReportsTheFourth) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    OBJ_tdst_GameObject* b = Object("Striker");
    for (int i = 0; i < 5; ++i) {
        OBJ_tdst_GameObject* t = Object("T" + std::to_string(i));
        AI_EvalFunc_OBJCustomBitsSet_C(t, 1, 0);
        // The fifth body is touched like the others but has another zone value, so it must never
        // be hit. That leaves four that can be hit for a strike that lists at most three.
        AI_EvalFunc_COLZDEValueSet_C(t, 2, i == 4 ? 0x80 : 0x02);
        AI_EvalFunc_MSGBoxEnable_C(t);
    }
    int32_t out = -1;
    // The weapon zone off: nothing.
    AI_EvalFunc_COLZDEActiveSet_C(b, 0, 8);
    // The masks name zones by bit: 8 is 1 << 3, zone 3. The first call has that bit in the
    // argument that switches zones off, the second call in the one that switches them on. With the
    // weapon off, nothing is listed although the spheres overlap.
    Bat_fn_CheckForWeaponCollision(b, &out);
    EXPECT_EQ(out, 0);
    AI_EvalFunc_COLZDEActiveSet_C(b, 8, 0);
    Bat_fn_CheckForWeaponCollision(b, &out);
    EXPECT_EQ(out, 3);
    const std::vector<OBJ_tdst_GameObject*> hit = Hits(b);
    ASSERT_EQ(hit.size(), 3u);
    EXPECT_EQ(ReportsOf("DrellBird->fn_CheckForWeaponCollision : Too many objects hit during this attack. Ignoring "
                        "excedent ones"),
              1);
    // A second check during the same strike finds the same bodies. They are already on the list,
    // so the answer and the order stay as they were and no new message may go out.
    Bat_fn_CheckForWeaponCollision(b, &out);
    EXPECT_EQ(out, 3);
    EXPECT_EQ(Hits(b), hit);
    int messages = 0;
    for (int i = 0; i < 5; ++i) {
        OBJ_tdst_GameObject* t = Object("T" + std::to_string(i));
        AI_Message m{};
        int got = 0;
        // The box is emptied completely, not just looked at once, so a second message to the same
        // body would be counted. The value of 3 is the striker's mi_Damage.
        while (AI_TakeNewestMessage(t, &m)) {
            ++got;
            EXPECT_EQ(m.i_Type, 1);
            EXPECT_EQ(m.i_Id, Bat_C_MsgStrike);
            EXPECT_EQ(m.f_Value1, 3.0f);
        }
        EXPECT_LE(got, 1) << i;  // never twice in one strike
        if (i == 4) {
            EXPECT_EQ(got, 0);
        }
        messages += got;
    }
    EXPECT_EQ(messages, 3);
    // The next strike starts a new list.
    Bat_fn_ClearHits(b);
    EXPECT_EQ(GetInt(b, "mi_HitCount"), 0);
    EXPECT_EQ(GetReference(b, "mk_HitList", 0), 0u);
}

// ------------------------------------------------------------------ the flock's list

TEST_F(Bats, TheMemberListStaysPackedAndKeepsItsLeaderIndex) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    const auto p = [&](int i) { return Plain(i); };
    List({p(0), p(1), p(2)});
    // The index names the last of the three. Removing the first shifts the others down one slot,
    // so p(2) moves to slot 1 while the index stays at 2, which is now equal to the count.
    SetInt(flock, "mi_LeaderIndex", 2);
    SetInt(flock, "mi_GeneratedCount", 3);
    int32_t out = -1;
    FlockManager_fn_RemoveMember(flock, &out, p(0));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(Members(), (std::vector<OBJ_tdst_GameObject*>{p(1), p(2)}));
    // The slot freed at the end is cleared too, so the list has no gap and no stale entry behind
    // its count.
    EXPECT_EQ(GetReference(flock, "mao_Members", 2), 0u);
    EXPECT_EQ(GetInt(flock, "mi_LeaderIndex"), 2);
    EXPECT_EQ(GetInt(flock, "mi_GeneratedCount"), 2);
    // The leader index now points past the list: no leader.
    OBJ_tdst_GameObject* leader = p(5);
    // The pointer starts at some other object, so the null has to be written by the call and
    // cannot be left over.
    FlockManager_fn_oGetLeader(flock, &leader);
    EXPECT_EQ(leader, nullptr);
    // A bat not listed changes nothing; no count goes below 0.
    FlockManager_fn_RemoveMember(flock, &out, p(7));
    EXPECT_EQ(Members().size(), 2u);
    // This time the object is listed, so the member count drops as usual, but the generated count
    // is already 0 and must stay there.
    SetInt(flock, "mi_GeneratedCount", 0);
    FlockManager_fn_RemoveMember(flock, &out, p(1));
    EXPECT_EQ(GetInt(flock, "mi_GeneratedCount"), 0);
    EXPECT_EQ(Members(), (std::vector<OBJ_tdst_GameObject*>{p(2)}));
}

TEST_F(Bats, TheListRefusesTheTwentySixthAndATwiceListedBat) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    int32_t ok = 0;
    FlockManager_fn_AddMember(flock, &ok, Plain(0), 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(GetInt(flock, "mi_LeaderIndex"), 0);
    FlockManager_fn_AddMember(flock, &ok, Plain(0), 1);
    EXPECT_EQ(ok, 0);
    // With the object added above, these 24 fill the list to exactly 25.
    for (int i = 1; i < 25; ++i) {
        FlockManager_fn_AddMember(flock, &ok, Plain(i), 1);
        ASSERT_EQ(ok, 1) << i;
    }
    // The list is full, so the object is refused although it has not been listed before. It is
    // offered with the same last argument as the first one, and the leader index must still be 0
    // afterwards.
    FlockManager_fn_AddMember(flock, &ok, Plain(25), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(GetInt(flock, "mi_MemberCount"), 25);
    EXPECT_EQ(GetInt(flock, "mi_LeaderIndex"), 0);
    // A count beyond the list in the data is read as a full list.
    SetInt(flock, "mi_MemberCount", 40);
    FlockManager_fn_AddMember(flock, &ok, Plain(25), 1);
    EXPECT_EQ(ok, 0);
}

TEST_F(Bats, SeparationSumsOnlyOtherMembersStrictlyWithinTheRadius) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    // P0 at (0,10,0), P1 at (1,10,0), P2 at (2,10,0), P3 at (3,10,0).
    List({Plain(1), Plain(0), Plain(2), Plain(3)});
    MATH_tdst_Vector sep{};
    // The last argument is compared with the squared distance. Both neighbours of P1 have a
    // squared distance of 1, which is not less than 1.0, so they count only once the value rises
    // to 1.01.
    FlockManager_fn_vGetSeparation(flock, &sep, Plain(1), 1.0f);
    EXPECT_EQ(sep.x, 0.0f);  // both neighbours exactly at the radius
    FlockManager_fn_vGetSeparation(flock, &sep, Plain(1), 1.01f);
    EXPECT_NEAR(sep.x, 0.0f, 1e-6f);  // one each side
    // The squared distances from P0 are 1, 4 and 9, so 4.01 takes in P1 and P2. Their offsets away
    // from P1 and P2 are -1 and -2 and are summed without scaling, giving -3. If plain distances
    // were compared, P3 would count as well and the sum would be -6.
    FlockManager_fn_vGetSeparation(flock, &sep, Plain(0), 4.01f);
    EXPECT_NEAR(sep.x, -3.0f, 1e-5f);  // P1 and P2, not P3 (9) nor itself
    // The value of 100 would cover all four members, the farthest having a squared distance of 81,
    // so the null result comes from the object not being listed and not from the distance.
    FlockManager_fn_vGetSeparation(flock, &sep, Plain(9), 100.0f);
    EXPECT_EQ(Len(sep), 0.0f);  // not listed
}

TEST_F(Bats, DissolvingSendsTheDispersalAndClearsTheList) {
    ASSERT_NO_FATAL_FAILURE(Build({{0, 0, 2}, {1, 0, 2}}, {}, {FlockManager_C_Key_trk_Messages}));
    List({Bat(0), Bat(1)});
    SetInt(flock, "mi_LeaderIndex", 1);
    SetInt(flock, "mi_GeneratedCount", 2);
    SetInt(flock, "mi_FlockMode", 1);
    AI_EvalFunc_MSGBoxEnable_C(flock);
    // The bats run no message procedure of their own here, so what the flock sends stays in their
    // boxes until the test takes it out.
    for (int i = 0; i < 2; ++i) AI_EvalFunc_MSGBoxEnable_C(Bat(i));
    AI_Message stop{};
    stop.i_Type = 111;
    // Both stops are sent before the frame runs. The first dissolves the flock and empties the
    // list, and the second must not send the bats another dispersal.
    AI_EvalFunc_MSGSend_C(flock, &stop);
    AI_EvalFunc_MSGSend_C(flock, &stop);
    RunFrames(1);
    EXPECT_EQ(GetInt(flock, "mb_Dissolved"), 1);
    EXPECT_TRUE(Members().empty());
    // All 25 slots are looked at, since Members() stops at the count and would not show a
    // reference left behind it.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(GetReference(flock, "mao_Members", i), 0u);
    EXPECT_EQ(GetInt(flock, "mi_GeneratedCount"), 0);
    EXPECT_EQ(GetInt(flock, "mi_LeaderIndex"), -1);
    // One dispersal each (the second stop found the flock dissolved), with
    // the value of the network mode.
    for (int i = 0; i < 2; ++i) {
        int found = 0;
        AI_Message m{};
        while (AI_TakeNewestMessage(Bat(i), &m)) {
            ++found;
            EXPECT_EQ(m.i_Id, Bat_C_MsgFlock);
            EXPECT_EQ(m.i_Param, Bat_C_FlockDisperse);
            EXPECT_EQ(m.f_Value1, 1.0f);
            EXPECT_EQ(m.pst_Sender.address(), plat::ToEngineAddress(flock));
        }
        EXPECT_EQ(found, 1) << i;
    }
}

// ------------------------------------------------------------------ generation and wake

TEST_F(Bats, GenerationMakesListedBatsLedByTheFirstAndStopsAtTheWantedCount) {
    // Generation needs a bat to copy, found under the template key. It stands at a height of 30,
    // far from the flock's 6, so a new bat left at the template's place would fail the position
    // check.
    scriptmodel::ModelObject templ;
    templ.name = "Template";
    templ.layout = "Bat";
    templ.key = Bat_C_TemplateKey;
    templ.position = {0.0f, 0.0f, 30.0f};
    templ.functions = kBatKeys;
    Add(templ);
    ASSERT_NO_FATAL_FAILURE(Build({}));
    SetInt(flock, "mi_FlockMode", 1);
    SetInt(flock, "mi_WantedCount", 4);
    SetInt(flock, "mb_FirstIsLeader", 1);
    int32_t out = -1;
    SetInt(flock, "mi_GeneratedCount", 4);
    // Three more are asked for while the generated count already equals the wanted 4, so none may
    // be made.
    FlockManager_fn_iGenerateInVolume(flock, &out, 3);
    EXPECT_EQ(out, 0);
    SetInt(flock, "mi_GeneratedCount", 0);
    ASSERT_EQ(RunAs(flock, FlockManager_trk_Generate, 2), AI_C_CodeCompiledEnd);
    // One run makes at most three bats. The second run makes only the one still missing to reach
    // 4, which shows that the batch is cut down to what is wanted.
    EXPECT_EQ(GetInt(flock, "mi_GeneratedCount"), 3);
    ASSERT_EQ(RunAs(flock, FlockManager_trk_Generate, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetInt(flock, "mi_GeneratedCount"), 4);
    const std::vector<OBJ_tdst_GameObject*> members = Members();
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(GetInt(flock, "mi_LeaderIndex"), 0);
    for (OBJ_tdst_GameObject* m : members) {
        ASSERT_NE(m, nullptr);
        const MATH_tdst_Vector p = Position(m);
        // Within 1 of the volume's centre (the flock itself here), level with it.
        EXPECT_LE(std::hypot(p.x, p.y), 1.0f + 1e-4f);
        EXPECT_FLOAT_EQ(p.z, 6.0f);
    }
    // The wanted count is met: nothing more is made.
    ASSERT_EQ(RunAs(flock, FlockManager_trk_Generate, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetInt(flock, "mi_GeneratedCount"), 4);
    EXPECT_EQ(Members().size(), 4u);
}

TEST_F(Bats, AReusedBatIsMovedOnlyWhenItHadGone) {
    ASSERT_NO_FATAL_FAILURE(Build({{1, 1, 6}, {2, 2, 6}}));
    List({Bat(0), Bat(1)});
    for (int i = 0; i < 2; ++i) AI_EvalFunc_MSGBoxEnable_C(Bat(i));
    SetInt(Bat(0), "mi_State", Bat_C_StateGone);
    SetInt(Bat(1), "mi_State", Bat_C_StateSwarm);
    // The word of the separation radius holds the integer 6: the state
    // decides, not that word.
    aivars::Int(AI_pst_GetInstance(Bat(1)), Bat_mf_SeparationRadius) = 6;
    // This place differs from where both bats start, so moving and not moving can be told apart by
    // x alone.
    const MATH_tdst_Vector there{-3.0f, -3.0f, 7.0f};
    for (int i = 0; i < 2; ++i) FlockManager_fn_ReuseBat(flock, Bat(i), &there);
    EXPECT_EQ(Position(Bat(0)).x, -3.0f);
    EXPECT_EQ(Position(Bat(1)).x, 2.0f);
    for (int i = 0; i < 2; ++i) {
        AI_Message m{};
        // Both bats get the command, whether they were moved or not, and since they are already
        // listed the reuse must not add them a second time.
        ASSERT_TRUE(AI_TakeNewestMessage(Bat(i), &m)) << i;
        EXPECT_EQ(m.i_Id, Bat_C_MsgFlock);
        EXPECT_EQ(m.i_Param, Bat_C_FlockWait);  // the ceiling mode
    }
    EXPECT_EQ(Members().size(), 2u);
}

TEST_F(Bats, TheWakeWaitsForThePlayerThenStartsTheMembers) {
    ASSERT_NO_FATAL_FAILURE(Build({{0, 0, 6}, {1, 0, 6}}, {}, {0, 0, FlockManager_C_Key_trk_Wake}));
    List({Bat(0), Bat(1)});
    SetFloat(flock, "mf_WakeRadiusSq", 25.0f);
    const MATH_tdst_Vector edge{0.0f, 0.0f, 5.0f};
    // The flock is moved and the player stays at the origin. At a distance of 5 the square is
    // exactly 25, which is not below the limit, so three frames pass without a wake. At 4.5 the
    // square is 20.25 and a single frame is enough.
    AI_EvalFunc_OBJPosSet_C(flock, &edge);
    RunFrames(3);
    EXPECT_EQ(GetInt(Bat(0), "mb_Awake"), 0);
    EXPECT_EQ(GetInt(flock, "mi_WakeFlags"), 0);
    const MATH_tdst_Vector near{0.0f, 0.0f, 4.5f};
    AI_EvalFunc_OBJPosSet_C(flock, &near);
    RunFrames(1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetInt(Bat(i), "mb_Awake"), 1);
        EXPECT_EQ(GetInt(Bat(i), "mb_Start"), 1);
    }
    EXPECT_EQ(GetInt(flock, "mi_WakeFlags") & 1, 1);
}

// ------------------------------------------------------------------ the swarm attack

class SwarmAttack : public Bats {
protected:
    // Takes any number of distances, up to the number of bats built, and places each bat that far
    // along x from the player. The list order is the order given, which matters because the attack
    // walks the members in order. It does not empty the list first.
    void Members3(std::vector<float> distances) {
        std::vector<OBJ_tdst_GameObject*> list;
        for (size_t i = 0; i < distances.size(); ++i) {
            OBJ_tdst_GameObject* b = Bat(int(i));
            const MATH_tdst_Vector at{distances[i], 0.0f, 1.0f};
            AI_EvalFunc_OBJPosSet_C(b, &at);
            list.push_back(b);
        }
        List(list);
    }
    // Runs the attack with a bite due; the bites the player got.
    std::vector<AI_Message> RunDue() {
        // The last bite lies 10 seconds back against an interval of 2, so a bite is due on every
        // call. Both are set each time because a bite changes them.
        SetFloat(flock, "mf_LastBiteTime", Now() - 10.0f);
        SetFloat(flock, "mf_BiteInterval", 2.0f);
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(RunAs(flock, FlockManager_trk_SwarmAttack, 2), AI_C_CodeCompiledEnd);
        std::vector<AI_Message> bites;
        AI_Message m{};
        // Empties the player's whole box and keeps only the bites, so the next call does not see
        // messages from this one.
        while (AI_TakeNewestMessage(player, &m))
            if (m.i_Id == FlockManager_C_MsgBite) bites.push_back(m);
        return bites;
    }
};

TEST_F(SwarmAttack, ABiteIsHalfTheNearMembersJudgedOnTheCountsSoFar) {
    ASSERT_NO_FATAL_FAILURE(Build({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    AI_EvalFunc_MSGBoxEnable_C(player);
    SetInt(flock, "mi_WantedCount", 3);
    // The value is half the number of near members: one gives 0.5 and two give 1.0. In the last
    // case the only near member is the last of the list, and no bite comes from it.
    const struct {
        const char* what;
        std::vector<float> distances;
        int bites;
        float value;
    } cases[] = {
        {"one near member first", {0.5f, 9.0f, 9.0f}, 1, 0.5f},
        {"two near of three", {0.5f, 1.0f, 9.0f}, 1, 1.0f},
        {"the first two far, the third near", {9.0f, 9.0f, 0.5f}, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t unused = 0;
        // Takes off the members the case before had listed; AddMember would refuse them otherwise.
        // In the first case nobody is listed yet and the calls change nothing.
        for (int i = 0; i < 3; ++i) FlockManager_fn_RemoveMember(flock, &unused, Bat(i));
        Members3(c.distances);
        const std::vector<AI_Message> bites = RunDue();
        ASSERT_EQ(int(bites.size()), c.bites);
        if (c.bites == 0) continue;
        EXPECT_EQ(bites[0].i_Type, 1);
        EXPECT_EQ(bites[0].f_Value1, c.value);
        EXPECT_NE(bites[0].pst_Sender.address(), plat::ToEngineAddress(Bat(2)));
        // The bite also shortens the interval by a quarter of a second, from the 2 that RunDue
        // sets to 1.75.
        EXPECT_FLOAT_EQ(GetFloat(flock, "mf_BiteInterval"), 1.75f);
    }
}

TEST_F(SwarmAttack, TheLastMemberNeverBites) {
    ASSERT_NO_FATAL_FAILURE(Build({{0, 0, 0}, {0, 0, 0}}));
    AI_EvalFunc_MSGBoxEnable_C(player);
    SetInt(flock, "mi_WantedCount", 2);
    Members3({0.5f, 0.5f});
    // Both members are equally near, so distance gives no reason to prefer one. The run is
    // repeated so that a sender that varied from one run to the next would show itself.
    for (int k = 0; k < 40; ++k) {
        const std::vector<AI_Message> bites = RunDue();
        ASSERT_EQ(bites.size(), 1u);
        ASSERT_EQ(bites[0].pst_Sender.address(), plat::ToEngineAddress(Bat(0)));
    }
}

TEST_F(SwarmAttack, TheFlockIsReleasedBelowAQuarterOfItsWantedCount) {
    ASSERT_NO_FATAL_FAILURE(Build({{0, 0, 0}, {0, 0, 0}}, {}, {0, 0, FlockManager_C_Key_trk_SwarmAttack}));
    // A quarter of 8 is 2. Two members are not below that and the flock goes on; removing one
    // leaves 1, and the next frame releases it. The members are 9 away, so no bites are involved.
    SetInt(flock, "mi_WantedCount", 8);
    Members3({9.0f, 9.0f});
    RunFrames(2);
    EXPECT_EQ(Members().size(), 2u);
    EXPECT_EQ(GetInt(flock, "mb_Dissolved"), 0);
    int32_t unused = 0;
    FlockManager_fn_RemoveMember(flock, &unused, Bat(1));
    RunFrames(1);
    EXPECT_TRUE(Members().empty());
    EXPECT_EQ(GetInt(flock, "mb_Dissolved"), 1);
    EXPECT_EQ(GetInt(flock, "mi_LeaderIndex"), -1);
}

TEST_F(SwarmAttack, AStrikeDrivesTheSwarmOffForFiveSeconds) {
    scriptmodel::ModelObject sword;
    sword.name = "Sword";
    sword.layout = "Bat";  // any object whose zones the test switches
    sword.functions = kBatKeys;
    sword.body = true;
    sword.position = {-10.0f, -10.0f, 0.0f};
    Add(sword);
    ASSERT_NO_FATAL_FAILURE(Build({{0, 0, 0}}));
    AI_EvalFunc_MSGBoxEnable_C(player);
    SetObject(player, "mo_Sword", Object("Sword"));
    SetObject(player, "ao_WeaponZoneObjects", Object("Sword"), 0);
    // With a wanted count of 1, this single bat is enough to keep the flock from being released. A
    // flock of one does bite, as the checks below expect, unlike the second of two members.
    SetInt(flock, "mi_WantedCount", 1);
    Members3({0.5f});
    // A sword as it loads, every zone but the strike's on, is no strike.
    AI_EvalFunc_COLZDEActiveSet_C(Object("Sword"), 0xFFFF, 0);
    Tarvo_fn_SetWeaponActivation(player, 0, 0);
    // Makes sure the sword still has active zones at this point. Otherwise the next check would
    // pass simply because nothing was switched on, and would not show that the strike's own zone
    // is what counts.
    ASSERT_NE(AI_EvalFunc_COLZDEActiveGet_C(Object("Sword")), 0);
    EXPECT_EQ(RunDue().size(), 1u);
    EXPECT_EQ(GetInt(flock, "mi_SwarmFlags"), 0) << "driven off by a sword at rest";
    // His strike, switched on as his swings switch it: the due bite goes
    // first, then the swarm is driven off.
    Tarvo_fn_SetWeaponActivation(player, 0, 1);
    EXPECT_EQ(RunDue().size(), 1u);
    EXPECT_EQ(GetInt(flock, "mi_SwarmFlags"), 1);
    // Being driven off widens the separation and raises the top speed of the members, so the swarm
    // spreads out and gets away faster.
    EXPECT_EQ(GetFloat(Bat(0), "mf_SeparationRadius"), 3.0f);
    EXPECT_EQ(GetFloat(Bat(0), "mf_MaxSpeed"), 10.0f);
    Tarvo_fn_SetWeaponActivation(player, 0, 0);
    // The bite is due again, yet none comes while the swarm is driven off. The strike is over by
    // now, so the flag is held by time and not by the sword.
    EXPECT_TRUE(RunDue().empty());
    EXPECT_EQ(GetInt(flock, "mi_SwarmFlags"), 1);
    // The time of the change is moved back to just over five seconds ago, in place of running that
    // many frames. This run ends the retreat and gives the members their closer, slower values,
    // but does not bite yet.
    SetFloat(flock, "mf_ModeTime", Now() - 5.1f);
    EXPECT_TRUE(RunDue().empty());
    EXPECT_EQ(GetInt(flock, "mi_SwarmFlags"), 2);
    EXPECT_EQ(GetFloat(Bat(0), "mf_SeparationRadius"), 0.5f);
    EXPECT_EQ(GetFloat(Bat(0), "mf_MinSpeed"), 2.0f);
    EXPECT_EQ(GetFloat(Bat(0), "mf_MaxSpeed"), 7.0f);
}

}  // namespace

namespace {

TEST(BatTables, TheLayoutsAreSoundAndEveryTrackIsBoundToItsKey) {
    for (const AI_tdst_ModelLayout* t : {&Bat_gst_Layout, &FlockManager_gst_Layout, &PoseFlock_gst_Layout,
                                         &NetSpawner_gst_Layout}) {
        SCOPED_TRACE(t->sz_Name);
        // An empty list of faults means the layout passed the check. The lookup by name must then
        // return this very table, not merely one with equal contents.
        EXPECT_EQ(AI_LayoutFaults(*t), std::vector<std::string>{});
        EXPECT_EQ(AI_pst_FindModelLayout(t->sz_Name), t);
    }
    // Most keys are written as numbers and not through the headers' constants, so a constant
    // changed by mistake would show up here as a procedure no longer bound to its key. Two of the
    // PoseFlock rows do use the constants and check only the binding.
    const struct {
        uint32_t key;
        AI_tdpfi_NativeCode code;
    } rows[] = {
        {0x6C000098u, Bat_trk_Swoop},        {0x6C000099u, Bat_trk_Frame},       {0x6C00009Bu, Bat_trk_Approach},
        {0x6C00009Cu, Bat_trk_VanishAtAnimEnd}, {0x6C00009Du, Bat_trk_Fall},     {0x6C00009Eu, Bat_trk_FlockWander},
        {0x6C00009Fu, Bat_trk_Hover},        {0x6C0000A0u, Bat_trk_FlockFlight}, {0x6C0000A1u, Bat_trk_Swarm},
        {0x6C0000A2u, Bat_trk_Start},        {0x6C0000A3u, Bat_trk_Destroy},     {0x6C0000A5u, Bat_trk_Register},
        {0x6C0000A6u, Bat_trk_Activate},     {0x6C0000A7u, Bat_trk_Messages},
        {0x0A00060Eu, FlockManager_trk_SwarmStart}, {0x0A00061Cu, FlockManager_trk_SwarmAttack},
        {0x0A000668u, FlockManager_trk_Messages},   {0x33000AC1u, FlockManager_trk_Generate},
        {0x33000ABCu, FlockManager_trk_Wake},
        {0x33000D6Cu, PoseFlock_trk_Messages},      {0x33000D6Du, PoseFlock_trk_Init},
        {0x33000D74u, PoseFlock_trk_Trigger},       {0x33000D77u, PoseFlock_trk_Generate},
        {0x33000D78u, PoseFlock_trk_Attack},        {PoseFlock_C_Key_trk_Update, PoseFlock_trk_Update},
        {PoseFlock_C_Key_trk_Sound, PoseFlock_trk_Sound},
        {0x010000A1u, NetSpawner_trk_Init},         {0x010000A2u, NetSpawner_trk_Place},
        {0x010000A3u, NetSpawner_trk_Messages},     {0x010000A4u, NetSpawner_trk_Fly},
        {0x320029C1u, NetSpawner_trk_Spawn},        {0x32002EE0u, NetSpawner_trk_DestroySpawned},
        // The registry's start and removal rows, which the flock objects' worlds share.
        {0x320003A9u, Actor_Manager_trk_Start},     {0x32002FA0u, Actor_Manager_trk_OnRemoved},
    };
    for (const auto& r : rows) EXPECT_EQ(AI_pfn_FindNativeCode(r.key), r.code) << std::hex << r.key;
}

}  // namespace
