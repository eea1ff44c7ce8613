// The network spawner: its placement on the network, the start message
// taken once, its copies made and destroyed, the speed phases, the turn,
// the box arrival with its pause, and the player's nearness.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/NetSpawner.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// The functions the spawner object is given in Build. The start and stop tests rely on the
// message, spawn and destroy tracks being among them, since those run inside RunFrames rather than
// through a direct RunAs.
const std::vector<uint32_t> kKeys = {
    NetSpawner_C_Key_trk_Init, NetSpawner_C_Key_trk_Place, NetSpawner_C_Key_trk_Messages,
    NetSpawner_C_Key_trk_Fly,  NetSpawner_C_Key_trk_Spawn, NetSpawner_C_Key_trk_DestroySpawned,
};

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}
float Now() { return AI_EvalFunc_TIMEGet_C(); }

// A fixture that drives the flight by hand: Build leaves the spawner initialised and placed, and
// the tests then write its variables directly and step it with Fly.
class NetSpawner : public EnemyTest {
protected:
    // A network A (0,0,1) -> B (0,10,1) -> C (10,10,1) (C without a link
    // out), the player far away, two templates and the spawner with them.
    void Build(std::vector<std::string> values = {}) {
        SetWorldNetwork({{"WpA", {0, 0, 1}, {"WpB"}}, {"WpB", {0, 10, 1}, {"WpC"}}, {"WpC", {10, 10, 1}, {}}});
        scriptmodel::ModelObject hero;
        hero.name = "Player";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        hero.position = {-15.0f, -15.0f, 0.0f};
        Add(hero);
        scriptmodel::ModelObject spawner;
        spawner.name = "Spawner";
        spawner.layout = "NetSpawner";
        // Well off the root waypoint (0,0,1), so the placement test can tell a real move from a
        // spawner that simply stayed where it was loaded.
        spawner.position = {5.0f, -5.0f, 1.0f};
        spawner.functions = kKeys;
        // Strings of the form "name value" that set the spawner's variables at load, so they are
        // in force before Init and Place run.
        spawner.values = std::move(values);
        Add(spawner);
        AddPlain("TemplateA", {-10.0f, 5.0f, 0.0f});
        AddPlain("TemplateB", {-10.0f, 6.0f, 0.0f});
        // A fatal assertion leaves just the function it stands in. The wrapper passes the failure
        // on, so Build stops before it uses objects that were not loaded.
        ASSERT_NO_FATAL_FAILURE(Load());
        player = Object(Tarvo_C_Obj_Hero);
        me = Object("Spawner");
        AI_EvalFunc_AIMainActorSet_C(player, 0);
        network = AI_EvalFunc_NETOfWaypointGet_C(Object("WpA"));
        ASSERT_NE(network, nullptr);
        // The variable is a 32-bit word, so the network goes in as an engine address and not as a
        // host pointer. It must be set before Place, which finds the root waypoint through it.
        SetInt(me, "mo_SpawnNetwork", int32_t(plat::ToEngineAddress(network)));
        SetObject(me, "mao_SpawnTemplates", Object("TemplateA"), 0);
        // Slot 3 and not slot 1, which leaves a gap. The copies are expected under the same index
        // as their template, so a copy in slot 1 would show that the gap was closed up.
        SetObject(me, "mao_SpawnTemplates", Object("TemplateB"), 3);
        // Init comes before Place. Both must reach the end of their code in one run, or the
        // spawner would not be standing on the network when a test begins.
        ASSERT_EQ(RunAs(me, NetSpawner_trk_Init, 0), AI_C_CodeCompiledEnd);
        ASSERT_EQ(RunAs(me, NetSpawner_trk_Place, 0), AI_C_CodeCompiledEnd);
    }
    // Goes from the stored word to a live object, so a copy that was destroyed reads as null even
    // while its word is still in the slot.
    OBJ_tdst_GameObject* Copy(int i) const { return AI_pst_LiveObject(GetReference(me, "mao_Spawned", i)); }
    // Puts a message into the spawner's box. Nothing reacts until a frame is run, so a test
    // follows it with RunFrames.
    void Send(int32_t type, int32_t id) {
        AI_Message m{};
        m.i_Type = type;
        m.i_Id = id;
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    // One step is a frame, which moves the clock on, followed by one run of the flight track. The
    // expected values in the tests take a step as 1/60 s.
    void Fly(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            ASSERT_EQ(RunAs(me, NetSpawner_trk_Fly, 2), AI_C_CodeCompiledEnd);
        }
    }

    OBJ_tdst_GameObject* player = nullptr;
    OBJ_tdst_GameObject* me = nullptr;
    NET_tdst_Network* network = nullptr;
};

// The spawner must go from (5,-5,1) to A at (0,0,1) and look at B at (0,10,1). The way there is
// (0,10,0), so its sight has to be (0,1,0).
TEST_F(NetSpawner, ItIsPlacedOnTheRootFacingItsFirstLink) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const MATH_tdst_Vector at = PositionOf(me), sight = SightOf(me);
    EXPECT_NEAR(at.x, 0.0f, 1e-5f);
    EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    EXPECT_NEAR(sight.y, 1.0f, 1e-5f);
    EXPECT_EQ(GetObject(me, "mo_HomeWaypoint"), Object("WpA"));
    EXPECT_EQ(GetObject(me, "mo_CurrentWaypoint"), Object("WpA"));
    // Current and next waypoint are both the root after placing, which is why the first flight
    // step chooses B as the next one.
    EXPECT_EQ(GetObject(me, "mo_NetWaypoint"), Object("WpA"));
}

TEST_F(NetSpawner, TheStartMessageMakesTheCopiesOnceAndStopDestroysThem) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The box is switched on before anything is sent, because the whole test depends on the
    // messages being received.
    AI_EvalFunc_MSGBoxEnable_C(me);
    Send(110, 0);
    RunFrames(2);  // the message track, then the spawn track
    EXPECT_EQ(GetInt(me, "mb_AutoSpawn"), 1);
    OBJ_tdst_GameObject* a = Copy(0);
    OBJ_tdst_GameObject* b = Copy(3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Copy(1), nullptr);
    // The copy must be an object of its own. If the slot held the template, the stop would destroy
    // the template.
    EXPECT_NE(a, Object("TemplateA"));
    EXPECT_NEAR(PositionOf(a).x, PositionOf(me).x, 1e-4f);
    // A copy destroyed elsewhere reads as none; a second start does not
    // make the copies again.
    AI_EvalFunc_OBJDestroy_C(a);
    Send(110, 0);
    RunFrames(2);
    EXPECT_EQ(Copy(0), nullptr);
    // The same object as before: a new copy in slot 3 would have another address, even if it
    // looked the same.
    EXPECT_EQ(Copy(3), b);
    // The stop destroys what is left.
    Send(7, 5);
    RunFrames(1);
    EXPECT_EQ(Copy(3), nullptr);
    EXPECT_EQ(GetReference(me, "mao_Spawned", 0), 0u);
    EXPECT_EQ(GetReference(me, "mao_Spawned", 3), 0u);
    // The pointer b is dead by now, so it is not followed. Its address alone is looked up, to show
    // that the object is gone and not merely dropped from the slot.
    EXPECT_EQ(AI_pst_LiveObject(plat::ToEngineAddress(b)), nullptr);
}

TEST_F(NetSpawner, ItsCopiesGoWhenItLeavesItsWorld) {
    ASSERT_NO_FATAL_FAILURE(Build({"mb_AutoSpawn 1"}));
    RunFrames(1);  // the placement put the spawn track on
    OBJ_tdst_GameObject* a = Copy(0);
    ASSERT_NE(a, nullptr);
    // The address is taken while the copy still lives, so the check after the callbacks does not
    // depend on the slot, which is cleared.
    const uint32_t word = plat::ToEngineAddress(a);
    // What the world runs when the spawner leaves it.
    AI_RunEventCallbacks(me, 6);
    EXPECT_EQ(AI_pst_LiveObject(word), nullptr);
    EXPECT_EQ(GetReference(me, "mao_Spawned", 0), 0u);
}

TEST_F(NetSpawner, ThePhasesAlternateWithRandomLengthsAndTheSpeedFollowsItsRate) {
    // The two phases have ranges that do not overlap (1 to 2 s against 3 to 4 s, speed 6 to 8
    // against 1 to 2), so a value drawn from the wrong phase fails. The timer at -1 makes the
    // first step start a phase.
    ASSERT_NO_FATAL_FAILURE(Build({"mf_Phase1TimeMin 1", "mf_Phase1TimeMax 2", "mf_Phase2TimeMin 3",
                                   "mf_Phase2TimeMax 4", "mf_Phase1SpeedMin 6", "mf_Phase1SpeedMax 8",
                                   "mf_Phase2SpeedMin 1", "mf_Phase2SpeedMax 2", "mf_SpeedUpRateMin 2",
                                   "mf_SpeedUpRateMax 3", "mf_SlowDownRateMin 4", "mf_SlowDownRateMax 5",
                                   "mf_PhaseTimer -1"}));
    Fly();
    EXPECT_EQ(GetInt(me, "mi_InPhase1"), 1);
    const float first = GetFloat(me, "mf_PhaseTimer");
    EXPECT_GE(first, 1.0f);
    EXPECT_LE(first, 2.0f);
    const float target = GetFloat(me, "mf_TargetSpeed");
    EXPECT_GE(target, 6.0f);
    EXPECT_LE(target, 8.0f);
    // The first frame of a phase only chooses the rate, a speed-up one here.
    EXPECT_EQ(GetFloat(me, "mf_Speed"), 0.0f);
    const float rate = GetFloat(me, "mf_RateTarget");
    EXPECT_GE(rate, 2.0f);
    EXPECT_LE(rate, 3.0f);
    EXPECT_EQ(GetFloat(me, "mf_Rate"), 0.0f);
    Fly();
    // The rate eases toward its target: dt x target on the first frame.
    EXPECT_NEAR(GetFloat(me, "mf_Rate"), rate / 60.0f, 1e-3f);
    // The rate is raised first and the speed then uses the new rate. With a target rate of 2.4 the
    // rate becomes 0.04 and the speed 0.04 / 60, about 0.00067. In the other order the speed would
    // still be 0.
    EXPECT_NEAR(GetFloat(me, "mf_Speed"), rate / 60.0f / 60.0f, 1e-4f);
    // The end of phase 1 starts phase 2 with its own ranges.
    SetFloat(me, "mf_PhaseTimer", 0.001f);
    // The timer was set to 0.001 s, less than one frame of about 0.0167 s, so the phase ends
    // within this step.
    Fly();
    EXPECT_EQ(GetInt(me, "mi_InPhase1"), 0);
    EXPECT_GE(GetFloat(me, "mf_PhaseTimer"), 3.0f);
    EXPECT_LE(GetFloat(me, "mf_PhaseTimer"), 4.0f);
    EXPECT_LE(GetFloat(me, "mf_TargetSpeed"), 2.0f);
    // Phase 2 only lowers the speed: a higher target is taken at once, on
    // the frame after the rate was chosen.
    EXPECT_LT(GetFloat(me, "mf_Speed"), GetFloat(me, "mf_TargetSpeed"));
    Fly();
    EXPECT_EQ(GetFloat(me, "mf_Speed"), GetFloat(me, "mf_TargetSpeed"));
}

TEST_F(NetSpawner, TheTurnRateStopsAtOneAndAHalfAndTheLastSpeedKeepsItMoving) {
    // A timer of 100 s keeps the phase from ending during the test, which would draw a new target
    // speed over the one set by hand.
    ASSERT_NO_FATAL_FAILURE(Build({"mf_PhaseTimer 100", "mi_InPhase1 1"}));
    SetFloat(me, "mf_Speed", 100.0f);
    // Speed and target are set alike, so the easing has nothing to change and the step runs at
    // exactly this speed.
    SetFloat(me, "mf_TargetSpeed", 100.0f);
    Fly();
    EXPECT_EQ(GetFloat(me, "mf_TurnRate"), 1.5f);
    SetFloat(me, "mf_Speed", 0.25f);
    SetFloat(me, "mf_TargetSpeed", 0.25f);
    Fly();
    // Speed 0.25 gives a turn rate of 0.5, which lies under the limit of 1.5 and so shows the
    // value before it is cut.
    EXPECT_NEAR(GetFloat(me, "mf_TurnRate"), 0.5f, 1e-6f);
    // At speed 0 it goes on at the last speed and turn rate.
    SetFloat(me, "mf_Speed", 0.0f);
    SetFloat(me, "mf_TargetSpeed", 0.0f);
    const float y = PositionOf(me).y;
    Fly();
    EXPECT_EQ(GetFloat(me, "mf_MoveSpeed"), 0.25f);
    // B lies along +y, so the way of one frame at the kept speed shows in y: 0.25 / 60, about
    // 0.0042.
    EXPECT_NEAR(PositionOf(me).y - y, 0.25f / 60.0f, 1e-4f);
}

TEST_F(NetSpawner, ItTurnsTowardItsWaypointByAFractionOfTheAngle) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_PhaseTimer 100", "mi_InPhase1 1"}));
    SetFloat(me, "mf_Speed", 1.0f);
    SetFloat(me, "mf_TargetSpeed", 1.0f);
    // Facing +x with the waypoint B straight ahead along +y: a quarter turn.
    const MATH_tdst_Vector east{1.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(me, &east, &up);
    // This step also chooses B, as the spawner still has A as both its waypoints, and then turns
    // toward it.
    Fly();
    const MATH_tdst_Vector s = SightOf(me);
    const float turned = std::atan2(s.y, s.x);
    // The angle is a quarter turn, 1.5708, and one frame takes 1/60 of it, about 0.026 rad or 1.5
    // degrees. A turn at the limit of 1.5 would give 0.039 and fail.
    EXPECT_NEAR(turned, 1.5707963f / 60.0f, 1e-3f);
}

TEST_F(NetSpawner, ArrivalIsABoxTestAndAMarkedLinkPausesFiveSeconds) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_PhaseTimer 100", "mi_InPhase1 1"}));
    // Marks the link from A to B. The pause expected below depends on this mark on the link the
    // spawner arrives by.
    AI_EvalFunc_NETLinkFlagsSet_C(network, Object("WpA"), Object("WpB"), 1, 0);
    Fly();  // chooses B
    ASSERT_EQ(GetObject(me, "mo_NetWaypoint"), Object("WpB"));
    // The first offset is 0.9 on each axis, a distance of about 1.56, and still arrives, so the
    // test is made axis by axis and not by distance. One axis beyond 1 is enough to miss, in
    // either direction.
    const struct {
        MATH_tdst_Vector offset;
        bool arrives;
    } cases[] = {{{0.9f, 0.9f, 0.9f}, true}, {{1.1f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, -1.2f}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset.x + c.offset.z);
        // An arrival changes the waypoints and the pause, so they are put back before each case.
        // Otherwise the second case would begin paused at B.
        SetObject(me, "mo_CurrentWaypoint", Object("WpA"));
        SetObject(me, "mo_NetWaypoint", Object("WpB"));
        SetFloat(me, "mf_PauseLength", 0.0f);
        const MATH_tdst_Vector at{c.offset.x, 10.0f + c.offset.y, 1.0f + c.offset.z};
        AI_EvalFunc_OBJPosSet_C(me, &at);
        Fly();
        EXPECT_EQ(GetObject(me, "mo_CurrentWaypoint") == Object("WpB"), c.arrives);
        EXPECT_EQ(GetFloat(me, "mf_PauseLength"), c.arrives ? 5.0f : 0.0f);
    }
    // Paused: it stands still until the 5 s are over, and then flies on to C.
    const MATH_tdst_Vector held = PositionOf(me);
    SetObject(me, "mo_CurrentWaypoint", Object("WpB"));
    SetObject(me, "mo_NetWaypoint", Object("WpB"));
    SetFloat(me, "mf_PauseStart", Now());
    SetFloat(me, "mf_PauseLength", 5.0f);
    Fly(60);
    // The next waypoint C lies along +x from B, so x is the coordinate that would change if it
    // moved. Sixty frames are 1 s of the 5.
    EXPECT_EQ(PositionOf(me).x, held.x);
    // The start is moved back by 5.1 s instead of running some 300 frames, so the next step finds
    // the pause over.
    SetFloat(me, "mf_PauseStart", Now() - 5.1f);
    Fly();
    EXPECT_EQ(GetObject(me, "mo_NetWaypoint"), Object("WpC"));
}

TEST_F(NetSpawner, AWaypointWithoutALinkOutKeepsItThere) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_PhaseTimer 100", "mi_InPhase1 1"}));
    SetObject(me, "mo_CurrentWaypoint", Object("WpC"));
    SetObject(me, "mo_NetWaypoint", Object("WpC"));
    const MATH_tdst_Vector at{10.0f, 10.0f, 1.0f};
    // Exactly on the waypoint the way to it has no length. Normalising that would divide by zero,
    // which is what the NaN checks below look for.
    AI_EvalFunc_OBJPosSet_C(me, &at);
    const MATH_tdst_Vector before = GetVector(me, "mv_Direction");
    Fly(3);
    EXPECT_EQ(GetObject(me, "mo_NetWaypoint"), Object("WpC"));
    const MATH_tdst_Vector d = GetVector(me, "mv_Direction");
    EXPECT_FALSE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z));
    EXPECT_EQ(d.x, before.x);
}

TEST_F(NetSpawner, ThePlayersNearnessIsOneWithinThreeAndNothingFromTen) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(player, "mb_NearnessWatch", 1);
    const struct {
        float distance;
        // The level falls with the square of the distance: at 54.5 squared it is (100 - 54.5) /
        // (100 - 9) = 0.5. A fall with the distance itself would give about 0.37 there.
        float level;
    } cases[] = {{2.0f, 1.0f}, {std::sqrt(54.5f), 0.5f}, {10.0f, 0.0f}, {30.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // Put back to 0 so that a level from the case before cannot be taken for the result of
        // this one.
        SetFloat(player, "mf_NearnessLevel", 0.0f);
        const MATH_tdst_Vector at{PositionOf(me).x + c.distance, PositionOf(me).y, PositionOf(me).z};
        AI_EvalFunc_OBJPosSet_C(player, &at);
        NetSpawner_fn_SetPlayerNearness(me);
        EXPECT_NEAR(GetFloat(player, "mf_NearnessLevel"), c.level, 1e-4f);
    }
}

}  // namespace
