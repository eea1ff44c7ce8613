// The antagonist's set-up messages, the hero's blows on him, the
// animation's requests and drone spawning, his answers to the director,
// enabling, placing and turning, the message sender, the skip button and
// the speaker's cue.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Enemies/OskarnFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using oskarntest::OskarnTest;

constexpr uint32_t kHiddenFlag = 0x200000u;

// The mask picks one bit of the status word, so other status flags don't disturb the answer.
bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & kHiddenFlag) != 0; }

// The track getter takes no object; it works on the one the current procedure context names. The
// context therefore has to stay alive until the call returns.
bool TrackSet(OBJ_tdst_GameObject* o, int track) {
    AI_ProcedureContext context(o);
    return AI_EvalFunc_AITrackGet_C(track) != nullptr;
}

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

AI_Message Message(int32_t type, int32_t id, int32_t param = 0, float value = 0.0f) {
    // Zeroing first leaves the sender null. Attack fills it in afterwards, because the hit action
    // depends on where the sender stands.
    AI_Message m{};
    m.i_Type = type;
    m.i_Id = id;
    m.i_Param = param;
    m.f_Value1 = value;
    return m;
}

// Calls his message handlers directly instead of going through the queue, so no frame passes and
// the handler's answer can be checked at once. The answer starts at -1, which no test expects, so
// a handler that writes nothing is noticed.
class OskarnSetup : public OskarnTest {
protected:
    void SetUp() override {
        OskarnTest::SetUp();
        Build();
    }
    int32_t SetupMessage(int32_t id) {
        const AI_Message m = Message(7, id);
        int32_t out = -1;
        Oskarn_fn_iProcessSetupMessage(oskarn, &out, &m);
        return out;
    }
    int32_t Event(int32_t id, int32_t param, float value = 0.0f) {
        const AI_Message m = Message(2, id, param, value);
        int32_t out = -1;
        Oskarn_fn_iProcessEventMessage(oskarn, &out, &m);
        return out;
    }
    int32_t Attack(int32_t category, int32_t variant, OBJ_tdst_GameObject* from) {
        // The category sits in the low bits and the variant starts at bit 12: category 4 with
        // variant 1 gives 4 | 4096 = 4100.
        AI_Message m = Message(1, category | (variant << 12), 0, 10.0f);
        m.pst_Sender = from;
        int32_t out = -1;
        Oskarn_fn_iReceiveAttack(oskarn, &out, &m);
        return out;
    }
};

// Looks at what Init and Disable left behind in Build; no message has been sent yet.
TEST_F(OskarnSetup, TheSetUpFindsHisPeopleHidesTheShieldAndTakesMessagesOnTrackZero) {
    EXPECT_EQ(GetObject(oskarn, "mo_Player"), hero);
    EXPECT_EQ(GetObject(oskarn, "mo_Partner"), partner);
    EXPECT_EQ(GetObject(oskarn, "mo_Shield"), shield);
    EXPECT_TRUE(Hidden(shield));
    EXPECT_TRUE(TrackSet(oskarn, 0));
    EXPECT_TRUE(Hidden(oskarn)) << "disabled";
    EXPECT_EQ(GetInt(oskarn, "mb_Active"), 0);
}

// Follows mi_SetupStep through its course: arm, start (step 1), arm again, start again (step 2). A
// start beyond that is refused.
TEST_F(OskarnSetup, ArmingHaltsAndOnlyTheFirstTimeTakesTheWeapons) {
    EXPECT_EQ(SetupMessage(2), 1);
    EXPECT_EQ(GetObject(oskarn, "mo_Weapon2"), weapon2);
    EXPECT_FALSE(Hidden(weapon2));
    OBJ_tdst_GameObject* blade = GetObject(oskarn, "mo_Blade");
    ASSERT_NE(blade, nullptr) << "a copy of the blade";
    // He must get a copy of his own, since the template has to remain for later copies.
    EXPECT_NE(blade, Object(std::string_view("BladeTemplate")));
    EXPECT_FALSE(TrackSet(oskarn, 1));
    EXPECT_FALSE(TrackSet(oskarn, 3));

    EXPECT_EQ(SetupMessage(3), 1);
    EXPECT_EQ(GetInt(oskarn, "mi_SetupStep"), 1);
    EXPECT_TRUE(TrackSet(oskarn, 1)) << "the per-frame watch";
    EXPECT_TRUE(TrackSet(oskarn, 3)) << "the intro";
    EXPECT_FALSE(TrackSet(oskarn, 2));

    // Arming once the fight runs only halts him.
    EXPECT_EQ(SetupMessage(2), 1);
    // The same pointer as before shows that the second arming made no second copy.
    EXPECT_EQ(GetObject(oskarn, "mo_Blade"), blade);
    EXPECT_FALSE(TrackSet(oskarn, 1));
    EXPECT_FALSE(TrackSet(oskarn, 3));

    // The same message means something else at step 1: it now shows the shield and sets track 2
    // instead of starting the intro.
    EXPECT_EQ(SetupMessage(3), 1);
    EXPECT_EQ(GetInt(oskarn, "mi_SetupStep"), 2);
    EXPECT_FALSE(Hidden(shield));
    EXPECT_TRUE(TrackSet(oskarn, 2)) << "the defeat waits";
    // With step 2 reached there is nothing left to start, so the answer is 0, the same as for id
    // 5.
    EXPECT_EQ(SetupMessage(3), 0);
    EXPECT_EQ(SetupMessage(5), 0);
}

// The answer tells the cases apart: 2 for a deflected blow, 1 for one that lands. Neither blow
// here raises mi_HitCount, for different reasons.
TEST_F(OskarnSetup, BlowsAreDeflectedWhileInactiveAndDecisiveInStateSix) {
    EXPECT_EQ(Attack(4, 0, hero), 2);
    EXPECT_EQ(GetInt(oskarn, "mb_Effect11"), 1);
    EXPECT_EQ(GetInt(oskarn, "mi_HitCount"), 0);
    Oskarn_fn_SetActive(oskarn, 1);
    // The state is written directly, which skips the whole fight leading up to it.
    SetInt(oskarn, "mi_State", 6);
    // The lock is read beforehand because the test asks only that the blow raises it, not by how
    // much.
    const float lock = aivars::Float(AI_pst_GetInstance(vcr), VCR_Manager_mf_RewindLock);
    EXPECT_EQ(Attack(4, 0, hero), 1);
    EXPECT_EQ(GetInt(oskarn, "mb_FinalHit"), 1);
    EXPECT_EQ(GetInt(oskarn, "mi_HitCount"), 0) << "not counted";
    EXPECT_GT(aivars::Float(AI_pst_GetInstance(vcr), VCR_Manager_mf_RewindLock), lock);
}

// The side is judged by the sender's angle from his sight, and the variant shifts the limit. With
// variant 0 the action changes somewhere between -1 and 0 and again between 2 and 3. With variant
// 1 the lower change lies between 0.5 and 1. The angles 3.0 and -3.1 are neighbours across the
// wrap at pi, so both give 42.
TEST_F(OskarnSetup, TheHitActionFollowsWhereTheBlowCameFrom) {
    Oskarn_fn_SetActive(oskarn, 1);
    SetInt(oskarn, "mi_State", 1);
    // He stands at the origin looking along +x; the sender stands at the angle.
    SetVector(oskarn, "mv_Pos", {0.0f, 0.0f, 0.0f});
    // His kept position and sight are set without moving the object, so the handler has to work
    // from these variables for the angles to come out right.
    SetVector(oskarn, "mv_Sight", {1.0f, 0.0f, 0.0f});
    OBJ_tdst_GameObject* from = Object(std::string_view("Anchor"));
    struct Case {
        float angle;
        int32_t category, variant, action;  // action -1: none played
    };
    const Case cases[] = {
        {0.0f, 4, 0, 41},  {0.0f, 4, 1, 42},   {0.5f, 4, 1, 42},  {1.0f, 4, 1, 41}, {2.0f, 4, 0, 41},
        {3.0f, 4, 0, 42},  {-3.1f, 4, 0, 42},  {-1.0f, 4, 0, 42}, {0.0f, 2, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " category " << c.category << " variant " << c.variant);
        // Places the sender 3 units away at the angle. For 2.0 that is about (-1.25, 2.73), behind
        // him and to his left.
        const MATH_tdst_Vector at{3.0f * std::cos(c.angle), 3.0f * std::sin(c.angle), 0.0f};
        AI_EvalFunc_OBJPosSet_C(from, &at);
        // A known action is set first, so a case with action -1 can be recognised by action 1
        // still playing.
        AI_EvalFunc_ACTActionSet_C(oskarn, 1);
        // Without the reset the third case would be a third counted hit, which the next test shows
        // to have effects of its own.
        SetInt(oskarn, "mi_HitCount", 0);
        EXPECT_EQ(Attack(c.category, c.variant, from), 1);
        EXPECT_EQ(CurrentAction(), c.action < 0 ? 1 : c.action);
        EXPECT_EQ(GetInt(oskarn, "mi_HitCount"), 1) << "every category counts";
    }
}

// Hits add up over the loop and nothing is reset, so the order of the steps matters. Hits 1 and 2
// change nothing visible, hit 3 sets status 8, which makes interaction 6 acceptable, and hit 4
// sets mb_FinalHit and takes the hero's pad input away.
TEST_F(OskarnSetup, TheThirdCountedHitAllowsTheFinishAndTheFourthDefeats) {
    Oskarn_fn_SetActive(oskarn, 1);
    SetInt(oskarn, "mi_State", 7);
    // Input has to start enabled, or the drop to 0 at the fourth hit could not be seen.
    SetInt(hero, "mb_PadInputEnabled", 1);
    struct Step {
        int32_t status, final_hit, pad, finish;
    };
    const Step steps[] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {8, 0, 1, 1}, {8, 1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(Attack(4, 0, hero), 1);
        EXPECT_EQ(GetInt(oskarn, "mi_Status"), steps[i].status);
        EXPECT_EQ(GetInt(oskarn, "mb_FinalHit"), steps[i].final_hit);
        EXPECT_EQ(GetInt(hero, "mb_PadInputEnabled"), steps[i].pad);
        int32_t accepted = -1;
        // Asked after each hit, so the interaction is seen refused at status 0 and accepted from
        // status 8 on.
        Oskarn_fni_Action_ActionInterraction(oskarn, &accepted, 6);
        EXPECT_EQ(accepted, steps[i].finish);
    }
}

// Types 1, 2 and 9 are accepted at status 0, type 6 depends on status 8, and type 7 is refused
// without a report. Types 3 and 0 are refused with one, even when status is 8.
TEST_F(OskarnSetup, InteractionsByType) {
    struct Case {
        int32_t code, status, accepted;
        bool reported;
    };
    const Case cases[] = {
        {1, 0, 1, false}, {2, 0, 1, false}, {9, 0, 1, false}, {6, 0, 0, false}, {6, 8, 1, false},
        {7, 8, 0, false}, {3, 0, 0, true},  {0, 8, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SetInt(oskarn, "mi_Status", c.status);
        // The whole list is compared below, so reports from the previous case have to go first.
        Reports().clear();
        int32_t out = -1;
        Oskarn_fni_Action_ActionInterraction(oskarn, &out, c.code);
        EXPECT_EQ(out, c.accepted);
        // Reading the status back shows that asking for an interaction does not change it.
        int32_t status = -1;
        Oskarn_fn_iGetStatus(oskarn, &status);
        EXPECT_EQ(status, c.status);
        // The adjacent literals join into one string, and the report must match it exactly,
        // spelling included.
        EXPECT_EQ(Reports(), c.reported ? std::vector<std::string>{"Oskarn : _Oskarn_Function : "
                                                                   "fni_Action_ActionInterraction(...) : Unsupported "
                                                                   "interraction type"}
                                        : std::vector<std::string>{});
    }
}

// Parameter 4 is missing from the table because under id 1 it spawns a drone, which the next test
// covers.
TEST_F(OskarnSetup, TheAnimationsRequestsStartEffectsAndSpawnDrones) {
    struct Case {
        int32_t param;
        const char* flag;
    };
    const Case cases[] = {{1, "mb_Effect5"}, {2, "mb_Effect1"}, {3, "mb_Effect3"}, {5, "mb_Effect2"},
                          {6, "mb_Effect4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        // Cleared first, so that a 1 afterwards comes from this request. The answer stays 0 even
        // though the effect was started.
        SetInt(oskarn, c.flag, 0);
        EXPECT_EQ(Event(1, c.param), 0);
        EXPECT_EQ(GetInt(oskarn, c.flag), 1);
    }
    for (const float value : {1.0f, 3.0f, 4.0f}) EXPECT_EQ(Event(550, 0, value), 1) << value;
    for (const float value : {0.0f, 2.0f, 5.0f}) EXPECT_EQ(Event(550, 0, value), 0) << value;
    // Parameter 4 again, but under another id, so the drone reference must still be empty below.
    EXPECT_EQ(Event(7, 4), 0) << "another id asks nothing";
    EXPECT_EQ(GetReference(oskarn, "mo_Drone"), 0u);
}

// Four requests give counts of 1, 2, 3 and 3: the fourth still makes a drone, but the count no
// longer moves.
TEST_F(OskarnSetup, EachSpawnedDroneFacesTheHeroKnowsItsMasterAndTheCountStopsAtThree) {
    // Set once before the first spawn, which must clear it; the later spawns must leave it at 0.
    SetInt(oskarn, "mb_DroneKilled", 1);
    std::vector<OBJ_tdst_GameObject*> drones;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Event(1, 4);
        OBJ_tdst_GameObject* drone = GetObject(oskarn, "mo_Drone");
        ASSERT_NE(drone, nullptr);
        EXPECT_NE(drone, drone_template);
        for (OBJ_tdst_GameObject* d : drones) EXPECT_NE(drone, d) << "a new copy each time";
        drones.push_back(drone);
        EXPECT_EQ(GetInt(oskarn, "mb_DroneKilled"), 0);
        EXPECT_EQ(GetInt(oskarn, "mi_DronesSpawned"), std::min(i + 1, 3));
        // It stands on the ground and looks from the spawn point at the hero.
        EXPECT_NEAR(PositionOf(drone).z, 0.0f, 1e-3f);
        MATH_tdst_Vector sight{};
        AI_EvalFunc_OBJSightGet_C(drone, &sight);
        const MATH_tdst_Vector want{-4.0f, -8.0f, 0.0f};  // hero (0, -4) less the point (4, 4)
        // A zero cross product says the two directions lie on one line, and the positive dot
        // product rules out looking the opposite way. Neither check needs the sight to have a
        // particular length.
        EXPECT_NEAR(sight.x * want.y - sight.y * want.x, 0.0f, 1e-3f);
        EXPECT_GT(sight.x * want.x + sight.y * want.y, 0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The copies are no fixture objects: their words are read directly.
        AI_Instance* ai = AI_pst_GetInstance(drones[i]);
        ASSERT_NE(ai, nullptr);
        // The master is kept as a 32-bit engine address, so the host pointer is converted before
        // comparing.
        EXPECT_EQ(aivars::Var<uint32_t>(ai, Oskarn_Boss_mo_Master), plat::ToEngineAddress(oskarn));
        // The four drones hold 0, 1, 2 and 3. The last 3 comes from the count that stopped there.
        EXPECT_EQ(aivars::Var<int32_t>(ai, Oskarn_Boss_mi_SpawnIndex), std::min(i, 3)) << "the index before it counts";
    }
}

// With no template there is nothing to copy. The old drone reference must be cleared and the
// attempt counted, while mb_DroneKilled keeps its 1.
TEST_F(OskarnSetup, AFailedCopyLeavesNoDroneButStillCounts) {
    SetObject(oskarn, "mo_DroneTemplate", nullptr);
    // Filled with something on purpose, so that the 0 below proves the failed copy cleared it.
    SetObject(oskarn, "mo_Drone", drone_template);
    SetInt(oskarn, "mb_DroneKilled", 1);
    Event(1, 4);
    EXPECT_EQ(GetReference(oskarn, "mo_Drone"), 0u);
    EXPECT_EQ(GetInt(oskarn, "mi_DronesSpawned"), 1);
    EXPECT_EQ(GetInt(oskarn, "mb_DroneKilled"), 1) << "no drone, no new fight";
    EXPECT_EQ(aivars::Var<uint32_t>(AI_pst_GetInstance(drone_template), Oskarn_Boss_mo_Master), 0u) << "the template is not a drone of his";
}

// Build has already disabled him once with no fighter counted, so the first reading checks that
// the count did not fall below 0.
TEST_F(OskarnSetup, EnablingShowsAndCountsHimDisablingTakesHimOut) {
    int32_t fighters = -1;
    ActorDirector_fn_iGetCombatEnemyCount(director, &fighters);
    EXPECT_EQ(fighters, 0) << "disabling with no fighter counted removes nothing";
    // Arming comes first because it gives him the second weapon and the blade that enabling shows
    // and disabling hides.
    SetupMessage(2);
    Oskarn_fn_SetEnabled(oskarn, 1);
    EXPECT_FALSE(Hidden(oskarn));
    EXPECT_FALSE(Hidden(weapon2));
    EXPECT_FALSE(Hidden(GetObject(oskarn, "mo_Blade")));
    ActorDirector_fn_iGetCombatEnemyCount(director, &fighters);
    EXPECT_EQ(fighters, 1);
    Oskarn_fn_SetEnabled(oskarn, 0);
    EXPECT_TRUE(Hidden(oskarn));
    EXPECT_TRUE(Hidden(weapon2));
    EXPECT_TRUE(Hidden(GetObject(oskarn, "mo_Blade")));
    ActorDirector_fn_iGetCombatEnemyCount(director, &fighters);
    EXPECT_EQ(fighters, 0);
}

TEST_F(OskarnSetup, PlacingTakesOnlyASpawnPointThatExists) {
    const MATH_tdst_Vector start = PositionOf(oskarn);
    // Build filled entry 0 alone, so 1 and 3 name no point, and -1 and 100 stand for indices far
    // from any filled entry. He must stay where he is for all four.
    for (const int32_t index : {-1, 1, 3, 100}) {
        Oskarn_fn_PlaceAtPoint(oskarn, index);
        const MATH_tdst_Vector p = PositionOf(oskarn);
        EXPECT_TRUE(p.x == start.x && p.y == start.y) << index;
    }
    Oskarn_fn_PlaceAtPoint(oskarn, 0);
    const MATH_tdst_Vector p = PositionOf(oskarn);
    // Entry 0 is the anchor, which Build stands at (0, 8).
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 8.0f);
}

TEST_F(OskarnSetup, TurningClosesInAndNeverMakesANaN) {
    SetVector(oskarn, "mv_Pos", {0.0f, 0.0f, 0.0f});
    struct Case {
        MATH_tdst_Vector point;
        int32_t done;
    };
    const Case cases[] = {
        {{5.0f, 0.0f, 0.0f}, 1},     // straight ahead
        {{5.0f, 0.05f, 3.0f}, 1},    // within the last step, whatever its height
        {{0.0f, 0.0f, 7.0f}, 1},     // where he stands
        {{-5.0f, 0.0f, 0.0f}, 0},    // straight behind
        {{0.0f, 5.0f, 0.0f}, 0},     // to his left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y);
        SetVector(oskarn, "mv_Sight", {1.0f, 0.0f, 0.0f});
        int32_t done = -1;
        Oskarn_fn_bTurnTo(oskarn, &done, &c.point, 1.0f);
        EXPECT_EQ(done, c.done);
        const MATH_tdst_Vector s = GetVector(oskarn, "mv_Sight");
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
        const float angle = std::atan2(s.y, s.x);
        const float wanted = std::atan2(c.point.y, c.point.x);
        // A point straight above him has no heading, so there is no angle to compare in that case.
        if (c.done && (c.point.x != 0.0f || c.point.y != 0.0f)) {
            EXPECT_NEAR(angle, wanted, 1e-5f) << "snapped";
        }
        if (!c.done) {
            // One frame turns 1/60 x 2.356194 of the way.
            EXPECT_NEAR(angle, wanted * (1.0f / 60.0f) * 2.356194f, 2e-3f);
        }
    }
    // A broken sight snaps to the point.
    SetVector(oskarn, "mv_Sight", {std::nanf(""), 0.0f, 0.0f});
    const MATH_tdst_Vector left{0.0f, 5.0f, 0.0f};
    int32_t snapped = 0;
    Oskarn_fn_bTurnTo(oskarn, &snapped, &left, 1.0f);
    EXPECT_EQ(snapped, 1);
    // He looks straight at (0, 5), so the snapped sight has length 1 and its y is 1.
    EXPECT_FLOAT_EQ(GetVector(oskarn, "mv_Sight").y, 1.0f);
    // Repeated, the turn reaches a point behind him.
    SetVector(oskarn, "mv_Sight", {1.0f, 0.0f, 0.0f});
    // The small y keeps the point from lying exactly opposite his sight, so one way round is the
    // shorter.
    const MATH_tdst_Vector behind{-5.0f, 0.01f, 0.0f};
    int32_t done = 0;
    // No frames run in between; repeated calls alone bring him round. The bound of 600 ends the
    // loop if he never arrives.
    for (int frame = 0; frame < 600 && !done; ++frame) Oskarn_fn_bTurnTo(oskarn, &done, &behind, 10.0f);
    EXPECT_EQ(done, 1);
}

TEST_F(OskarnSetup, TheSenderGivesTypeIdAndHimselfAndSkipsAGoneTarget) {
    // Counted beforehand because messages may already be waiting; the test asks for exactly one
    // more.
    const int32_t waiting = AI_EvalFunc_MSGCount_C(end_notify);
    fn_SendMessageToObject(oskarn, plat::ToEngineAddress(end_notify), 110, 7);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(end_notify), waiting + 1);
    AI_Message m{};
    ASSERT_TRUE(AI_TakeNewestMessage(end_notify, &m));
    EXPECT_EQ(m.i_Type, 110);
    EXPECT_EQ(m.i_Id, 7);
    EXPECT_EQ(m.pst_Sender.get(), oskarn);
    // 1 names the hero, main actor 0; a reference to nothing sends nothing.
    const int32_t hero_waiting = AI_EvalFunc_MSGCount_C(hero);
    fn_SendMessageToObject(oskarn, 1, 110, 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(hero), hero_waiting + 1);
    // These two calls have no check after them. They have to return without harm although neither
    // reference leads to an object.
    fn_SendMessageToObject(oskarn, 0, 110, 0);
    fn_SendMessageToObject(oskarn, 0x12345678u, 110, 0);
}

TEST_F(OskarnSetup, TheSkipButtonSendsHimAMessageHisTrackDropsAndStartsTheWatch) {
    // The frame after this lets the held button register before the track runs, so that the track
    // sees a press.
    HoldButton(12, true);
    RunFrames(1);
    const int32_t state = GetInt(oskarn, "mi_State");
    RunAs(oskarn, Oskarn_trk_SkipButton, 2);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(oskarn), 1);
    EXPECT_TRUE(TrackSet(oskarn, 1));
    // The queue is emptied by his message track, which needs a frame. State is compared with the
    // value read before to show the message did nothing else.
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(oskarn), 0) << "type 110 is dropped";
    EXPECT_EQ(GetInt(oskarn, "mi_State"), state);
    // Held, the button is not pressed again.
    RunAs(oskarn, Oskarn_trk_SkipButton, 2);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(oskarn), 0);
}

TEST_F(OskarnSetup, TheSpeakersCueRateFollowsItsMode) {
    struct Case {
        int32_t mode;
        float rate;
    };
    const Case cases[] = {{0, 1.0f}, {4, 0.5f}, {2, 0.0f}};
    AI_Instance* speaker = AI_pst_GetInstance(partner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        aivars::Int(speaker, Speaker_mi_Mode) = c.mode;
        aivars::Int(speaker, Speaker_mb_CueRunning) = 0;
        // Starts at -1 because mode 2 gives a rate of 0, which a cleared word could not be told
        // from.
        aivars::Float(speaker, Speaker_mf_CueRate) = -1.0f;
        // Lets time move on between cases, so a start time left by the previous case cannot pass
        // for a new one.
        RunFrames(1);
        fn_CueSpeaker(partner);
        EXPECT_FLOAT_EQ(aivars::Float(speaker, Speaker_mf_CueRate), c.rate);
        EXPECT_EQ(aivars::Int(speaker, Speaker_mb_CueRunning), 1);
        EXPECT_FLOAT_EQ(aivars::Float(speaker, Speaker_mf_CueStart), AI_EvalFunc_TIMEGet_C());
    }
    fn_CueSpeaker(shield);  // no variables: nothing
}

}  // namespace
