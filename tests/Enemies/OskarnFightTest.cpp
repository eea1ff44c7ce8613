// The antagonist's fight: the intro, the drone fights and their dialogue,
// the interludes, the vulnerable state and the defeat, driven by scripted
// drone deaths, spawns and blows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <cmath>
#include <vector>

#include "Enemies/OskarnFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using oskarntest::OskarnTest;

// Status bit tested through a mask, so other bits in the word don't matter. It is set on the
// antagonist before the start and clear once he shows for the intro; the shield's is clear once
// the defeat is armed.
constexpr uint32_t kHiddenFlag = 0x200000u;

// The newest message waiting in the object's box, taken out (type -1: none).
AI_Message TakeMessage(OBJ_tdst_GameObject* o) {
    // Zeroed first, so the fields other than the type have defined values even when no message was
    // there.
    AI_Message m{};
    m.i_Type = -1;
    AI_TakeNewestMessage(o, &m);
    return m;
}

// The helpers move the fight on through the drone reports and messages the script reacts to, not
// by writing its state. They assume the test has already called Build and StartFight; SetUp is not
// overridden here, so each test calls Build itself.
class OskarnFight : public OskarnTest {
protected:
    // The kill is reported with a null drone, so a test can win a fight without having a drone
    // object.
    void KillDrone() { Oskarn_fn_NotifyDroneKilled(oskarn, nullptr); }
    // The animation asks for a new drone (it clears the kill).
    void SpawnDrone() {
        Send(2, 1, 4);
        // The message is acted on in a frame, so one is run before the caller goes on.
        RunFrames(1);
    }
    // The track query takes a track number and no object; the context makes the antagonist the
    // object asked about for as long as it is in scope.
    bool TrackEmpty(int track) {
        AI_ProcedureContext context(oskarn);
        return AI_EvalFunc_AITrackGet_C(track) == nullptr;
    }
    // Runs until the drone fight of the state has opened (reactions allowed).
    int OpenFight(int32_t state) {
        // The state number alone is too early: a state is entered with its opening still playing,
        // and a kill is not taken before mb_CanReact is 1. The result is negative when the limit
        // runs out.
        return RunUntil([&] { return State() == state && GetInt(oskarn, "mb_CanReact") == 1; });
    }
    // Runs into a drone fight state, kills the drone and runs into the
    // next state.
    void WinDroneFight(int32_t state) {
        // A fatal assertion needs a function that returns void, and it leaves this helper, not the
        // test that called it.
        ASSERT_GE(OpenFight(state), 0) << "state " << state;
        KillDrone();
        ASSERT_GE(RunUntil([&] { return State() != state; }), 0) << "state " << state << " never ends";
    }
    // Three drone fights won: the vulnerable state waits for the blow.
    void ReachStateSix() {
        // The states go 1, 2, then 3 after the spawn, 4, then 5 after the second spawn. The third
        // fight is written out because its wait must reach phase 2 of state 6, where a blow
        // counts, and not merely the end of state 5.
        WinDroneFight(1);
        SpawnDrone();
        WinDroneFight(3);
        SpawnDrone();
        ASSERT_GE(OpenFight(5), 0);
        KillDrone();
        ASSERT_GE(RunToState(6, 2), 0);
    }
};

// Walks the whole fight in one run, so each block depends on the state the block before it left
// behind.
TEST_F(OskarnFight, TheFightRunsFromTheIntroToItsEndOnDroneDeathsAndBlows) {
    Build();
    EXPECT_NE(AI_EvalFunc_OBJStatusFlagsGet_C(oskarn) & kHiddenFlag, 0u) << "disabled before the fight";
    StartFight();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(GetInt(oskarn, "mi_Status"), 128);
    EXPECT_EQ(AI_EvalFunc_OBJStatusFlagsGet_C(oskarn) & kHiddenFlag, 0u) << "he shows for the intro";
    int32_t fighters = 0;
    ActorDirector_fn_iGetCombatEnemyCount(director, &fighters);
    EXPECT_EQ(fighters, 1);
    ASSERT_GE(RunToState(1), 0);
    EXPECT_EQ(LinesOf(TakeLines(), oskarn), (std::vector<int32_t>{1, 16}));

    // Starts with state 1, so the intro's state 0, checked above, is not in the list. A state is
    // added when it differs from the last one noted, so repeated calls add nothing, but a state
    // passed between two calls would be missed.
    std::vector<int32_t> states{State()};
    auto note = [&] {
        if (states.back() != State()) states.push_back(State());
    };
    WinDroneFight(1);
    note();
    SpawnDrone();
    // Right after the spawn the state can still be 2; waiting for the opened fight makes the next
    // note record 3. WinDroneFight(3) then finds the fight already open.
    ASSERT_GE(OpenFight(3), 0);
    note();
    WinDroneFight(3);
    note();
    SpawnDrone();
    ASSERT_GE(OpenFight(5), 0);
    note();
    KillDrone();
    ASSERT_GE(RunToState(6, 2), 0);
    note();
    EXPECT_EQ(GetInt(oskarn, "mi_Status"), 8);
    EXPECT_EQ(GetInt(oskarn, "mb_Active"), 1) << "open to the blow";

    // The decisive blow in state 6 is not counted; it ends the state.
    Blow();
    RunFrames(2);
    note();
    EXPECT_EQ(State(), 7);
    EXPECT_EQ(GetInt(oskarn, "mi_HitCount"), 0);
    EXPECT_EQ(GetInt(oskarn, "mi_Status"), 0);
    EXPECT_EQ(GetInt(hero, "mb_PadInputEnabled"), 0);
    EXPECT_TRUE(TrackEmpty(3));
    const AI_Message told = TakeMessage(end_notify);
    EXPECT_EQ(told.i_Type, 110);
    EXPECT_EQ(told.pst_Sender.get(), oskarn);

    // The level arms the defeat; the fourth counted blow ends the fight.
    Send(7, 3);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_OBJStatusFlagsGet_C(shield) & kHiddenFlag, 0u) << "the shield shows";
    // The count starts from 0, since the blow that ended state 6 was left out of it. After blow 3
    // the status is 8, and blow 4, given below, brings state 8.
    for (int hit = 1; hit <= 3; ++hit) {
        Blow();
        RunFrames(1);
    }
    EXPECT_EQ(GetInt(oskarn, "mi_Status"), 8) << "the third counted hit allows the finishing interaction";
    // Accepting interaction 6 does not itself end the fight: the state is still not 8 and the
    // defeat target has no message until the fourth blow.
    int32_t accepted = 0;
    Oskarn_fni_Action_ActionInterraction(oskarn, &accepted, 6);
    EXPECT_EQ(accepted, 1);
    EXPECT_NE(State(), 8);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(defeat_target), 0);
    Blow();
    ASSERT_GE(RunToState(8), 0);
    note();
    const AI_Message defeat = TakeMessage(defeat_target);
    EXPECT_EQ(defeat.i_Type, 110);
    EXPECT_EQ(defeat.i_Id, 0);
    // The lines gathered since the intro are all in this list, so the check looks at the last one.
    EXPECT_EQ(LinesOf(TakeLines(), oskarn).back(), 31);
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(OskarnFight, StateSixTauntsEveryTwoThenThreeOrFourSecondsAndFallsBackAfterFifteen) {
    Build();
    StartFight();
    ReachStateSix();
    // Taken as phase 2 is reached; the vulnerable time and the first taunt are measured from here.
    // Lines said on the way are then thrown away.
    const double opened = Seconds();
    TakeLines();
    std::vector<double> taunts;
    // The limit is 1200 frames, 20 seconds at 60 frames a second, which leaves 5 seconds beyond
    // the expected 15. The tolerance of 0.05 s is three frames.
    const int frames = RunUntil(
        [&] {
            // The lines are emptied at every check, so a taunt is stamped with the time at which
            // it was said and is not seen twice.
            for (const oskarntest::Line& l : TakeLines())
                if (l.speaker == oskarn && l.line == 30) taunts.push_back(Seconds());
            return Phase() != 2;
        },
        20 * 60);
    ASSERT_GE(frames, 0);
    EXPECT_NEAR(Seconds() - opened, 15.0, 0.05) << "the vulnerable time";
    EXPECT_EQ(GetInt(oskarn, "mb_Active"), 0);
    ASSERT_GE(taunts.size(), 3u);
    EXPECT_NEAR(taunts[0] - opened, 2.0, 0.05);
    // With gaps of 4 the taunts fall at 2, 6, 10 and 14 seconds; with gaps of 3 at 2, 5, 8, 11 and
    // 14. Either way there are more than the three asked for above.
    for (size_t i = 1; i < taunts.size(); ++i) {
        const double gap = taunts[i] - taunts[i - 1];
        EXPECT_TRUE(std::fabs(gap - 3.0) < 0.05 || std::fabs(gap - 4.0) < 0.05) << "gap " << gap;
    }

    // A blow after the time ran out is deflected and does not end the fight.
    Blow();
    RunFrames(1);
    // mb_FinalHit is what would let the blow end the fight; it stays 0, and the run falls back to
    // state 5 without telling the end object.
    EXPECT_EQ(GetInt(oskarn, "mb_FinalHit"), 0);
    EXPECT_EQ(GetInt(oskarn, "mb_Effect11"), 1) << "the spark of the deflected blow";
    ASSERT_GE(RunToState(5), 0);
    EXPECT_EQ(LinesOf(TakeLines(), oskarn), (std::vector<int32_t>{14}));
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(end_notify), 0);
}

TEST_F(OskarnFight, ADroneDeathCutsTheDialogueShort) {
    Build();
    StartFight();
    ASSERT_GE(RunToState(1, 2), 0);
    TakeLines();
    Oskarn_fn_NotifyDroneHit(oskarn, nullptr);
    ASSERT_GE(RunToState(1, 5), 0) << "the hero's first line is queued";
    KillDrone();
    ASSERT_GE(RunToState(2), 0);
    const std::vector<oskarntest::Line> lines = TakeLines();
    EXPECT_EQ(LinesOf(lines, partner), (std::vector<int32_t>{4}));
    EXPECT_EQ(LinesOf(lines, oskarn), (std::vector<int32_t>{5}));
    EXPECT_EQ(LinesOf(lines, hero), (std::vector<int32_t>{6})) << "lines 7 to 13 never come";
}

TEST_F(OskarnFight, ADroneKilledBeforeTheFirstFightOpensStillEndsIt) {
    Build();
    StartFight();
    ASSERT_GE(RunToState(1, 0), 0);
    // Holds the opening's animation, so the kill is certain to arrive while reactions are still
    // off. The kill is kept, and takes effect after the animation is allowed to end.
    layer_ends = false;
    KillDrone();
    RunFrames(3);
    EXPECT_EQ(Phase(), 0) << "the opening waits for its animation";
    EXPECT_EQ(GetInt(oskarn, "mb_CanReact"), 0);
    layer_ends = true;
    TakeLines();
    ASSERT_GE(RunToState(2), 0);
    // The watch takes the kill as soon as reactions are allowed: no dialogue.
    const std::vector<oskarntest::Line> lines = TakeLines();
    EXPECT_TRUE(LinesOf(lines, partner).empty());
    EXPECT_TRUE(LinesOf(lines, hero).empty());
}

TEST_F(OskarnFight, ADroneHitTalksOverTheHerosLineAndSaysLineTwoWhenAsked) {
    // The fight is not started: the report is called directly and its effects are checked without
    // running a frame.
    Build();
    struct Case {
        int player_line, line_on_hit;
        std::vector<int32_t> said;
    };
    const Case cases[] = {
        {0, 0, {}},
        {1, 0, {38}},
        {0, 1, {2}},
        {1, 1, {38, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player_line << " " << c.line_on_hit);
        SetInt(oskarn, "mb_PlayerLine", c.player_line);
        SetInt(oskarn, "mb_LineOnNextHit", c.line_on_hit);
        // Cleared for each case, so the 1 found below comes from this call.
        SetInt(oskarn, "mb_DroneHitPlayer", 0);
        TakeLines();
        Oskarn_fn_NotifyDroneHit(oskarn, nullptr);
        const std::vector<oskarntest::Line> lines = TakeLines();
        EXPECT_EQ(LinesOf(lines, oskarn), c.said);
        for (const oskarntest::Line& l : lines) {
            EXPECT_EQ(l.mode, 2);
            EXPECT_FLOAT_EQ(l.delay, l.line == 38 ? 0.0f : 1.0f);
        }
        EXPECT_EQ(GetInt(oskarn, "mb_DroneHitPlayer"), 1);
        EXPECT_EQ(GetInt(oskarn, "mb_LineOnNextHit"), 0) << "line 2 comes once";
    }
}

TEST_F(OskarnFight, ReportsStartOneReactionEachAndTheStateResumesWhereItStood) {
    Build();
    StartFight();
    ASSERT_GE(RunToState(1, 2), 0);
    // Animations must not end by themselves here, or a reaction could be over before its action is
    // read. EndLayer ends them one at a time.
    layer_ends = false;
    Oskarn_fn_NotifyDroneHurt(oskarn, nullptr);
    Oskarn_fn_NotifySpecial(oskarn, nullptr);
    Oskarn_fn_NotifyCloseAttack(oskarn, nullptr);
    EXPECT_EQ(GetInt(oskarn, "mb_Effect12"), 1) << "the hurt drone's flash";
    std::vector<int32_t> actions;
    // The reactions play as close attack (76), special (80) and hurt (72), the reverse of the
    // order in which they were reported. Between two of them the state's own action 94 is back for
    // a frame.
    for (int reaction = 0; reaction < 3; ++reaction) {
        RunFrames(1);
        EXPECT_EQ(GetInt(oskarn, "mb_Reacting"), 1);
        actions.push_back(CurrentAction());
        RunFrames(2);
        EXPECT_EQ(GetInt(oskarn, "mb_Reacting"), 1) << "the reaction plays to its end";
        EndLayer();
        RunFrames(1);
        EXPECT_EQ(CurrentAction(), 94) << "the state's action again";
        EXPECT_EQ(GetInt(oskarn, "mb_Reacting"), 0);
        EXPECT_EQ(Phase(), 2) << "the dialogue stands where it stood";
    }
    EXPECT_EQ(actions, (std::vector<int32_t>{76, 80, 72}));
    for (const char* flag : {"mb_DroneCloseAttack", "mb_DroneSpecial", "mb_DroneHurt"}) EXPECT_EQ(GetInt(oskarn, flag), 0);
}

TEST_F(OskarnFight, TheReactionActionFollowsTheStateAndNoneOutsideTheFights) {
    Build();
    struct Case {
        int32_t state;
        const char* flag;
        int32_t action;  // -1: none
    };
    // The action rises by one from fight to fight: a close attack gives 76 in state 1, 77 in state
    // 3 and 78 in state 5.
    const Case cases[] = {
        {1, "mb_DroneCloseAttack", 76}, {3, "mb_DroneCloseAttack", 77}, {5, "mb_DroneCloseAttack", 78},
        {1, "mb_DroneSpecial", 80},     {3, "mb_DroneSpecial", 81},     {5, "mb_DroneSpecial", 82},
        {1, "mb_DroneHurt", 72},        {3, "mb_DroneHurt", 73},        {5, "mb_DroneHurt", 74},
        {2, "mb_DroneCloseAttack", -1}, {4, "mb_DroneHurt", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.flag);
        // Action 1 is none of the reactions, so finding it again proves that no action was chosen.
        AI_EvalFunc_ACTActionSet_C(oskarn, 1);
        SetInt(oskarn, "mi_State", c.state);
        SetInt(oskarn, "mb_Reacting", 0);
        SetInt(oskarn, c.flag, 1);
        RunAs(oskarn, Oskarn_trk_React, 3);
        EXPECT_EQ(CurrentAction(), c.action < 0 ? 1 : c.action);
        // Outside the fights the flag is still used up and mb_Reacting still raised, although no
        // action is set.
        EXPECT_EQ(GetInt(oskarn, c.flag), 0);
        EXPECT_EQ(GetInt(oskarn, "mb_Reacting"), 1);
    }
}

TEST_F(OskarnFight, InTheInterludesReportsWaitForTheNextFight) {
    Build();
    StartFight();
    ASSERT_GE(OpenFight(1), 0);
    KillDrone();
    ASSERT_GE(RunToState(2, 1), 0);
    // Holds the interlude in place while the report waits.
    layer_ends = false;
    Oskarn_fn_NotifyCloseAttack(oskarn, nullptr);
    RunFrames(3);
    EXPECT_EQ(GetInt(oskarn, "mb_Reacting"), 0);
    EXPECT_EQ(GetInt(oskarn, "mb_DroneCloseAttack"), 1) << "kept for state 3";
    layer_ends = true;
    SpawnDrone();
    // The flag drops when the watch takes the report, so the state and the action checked next
    // belong to that reaction.
    ASSERT_GE(RunUntil([&] { return GetInt(oskarn, "mb_DroneCloseAttack") == 0; }), 0);
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(CurrentAction(), 77);
}

TEST_F(OskarnFight, TheDefeatArmedMidFightWaitsForTheDecisiveBlow) {
    Build();
    StartFight();
    ASSERT_GE(OpenFight(1), 0);
    Oskarn_fn_NotifyDroneHit(oskarn, nullptr);
    // Phase 9 is well past 0, so a defeat that read the state's phase word in place of
    // mi_DefeatStep would show up below.
    ASSERT_GE(RunToState(1, 9), 0);
    Send(7, 3);  // the second start: the shield and the defeat
    RunFrames(5);
    EXPECT_EQ(State(), 1) << "the state's phase word is not the defeat's";
    EXPECT_EQ(GetInt(oskarn, "mi_DefeatStep"), 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(defeat_target), 0);
    // Set directly, without a blow, to show that this flag is what the armed defeat waits for,
    // even from state 1.
    SetInt(oskarn, "mb_FinalHit", 1);
    ASSERT_GE(RunToState(8), 0);
    EXPECT_EQ(TakeMessage(defeat_target).i_Type, 110);
}

TEST_F(OskarnFight, EachStateTrackReportsARunInAnotherState) {
    Build();
    struct Case {
        int32_t (*track)();
        int32_t own;
        size_t reports;
    };
    const Case cases[] = {
        {Oskarn_trk_State1, 1, 1}, {Oskarn_trk_State2, 2, 1}, {Oskarn_trk_State3, 3, 1}, {Oskarn_trk_State4, 4, 1},
        {Oskarn_trk_Intro, 0, 2},  {Oskarn_trk_Phase5, 5, 2}, {Oskarn_trk_Phase6, 6, 2},
    };
    layer_ends = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        SetInt(oskarn, "mi_State", c.own);
        // The same phase is set before both runs, so the state number is the difference between
        // them.
        SetInt(oskarn, "mi_Phase", 99);
        Reports().clear();
        RunAs(oskarn, c.track, 3);
        EXPECT_TRUE(Reports().empty());
        // The foreign state is 6, except for the track that owns 6, which gets 2.
        SetInt(oskarn, "mi_State", c.own == 6 ? 2 : 6);
        SetInt(oskarn, "mi_Phase", 99);
        RunAs(oskarn, c.track, 3);
        EXPECT_EQ(Reports().size(), c.reports);
    }
}

TEST_F(OskarnFight, TheIntroAndTheLastTwoStatesLockTheRewindUnlessAnActionBlocksIt) {
    Build();
    struct Case {
        int32_t (*track)();
        int32_t state;
        int32_t blocked;
        float lock;
    };
    const Case cases[] = {
        {Oskarn_trk_Intro, 0, 0, 1.0f},  {Oskarn_trk_Intro, 0, 1, 0.0f},  {Oskarn_trk_Phase5, 5, 0, 1.0f},
        {Oskarn_trk_Phase5, 5, 1, 0.0f}, {Oskarn_trk_Phase6, 6, 0, 1.0f}, {Oskarn_trk_Phase6, 6, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " blocked " << c.blocked);
        // Reset for each case, so a lock of 1 must come from this run and not from the case
        // before.
        SetFloat(vcr, "mf_RewindLock", 0.0f);
        SetInt(director, "mi_ActionBlock", c.blocked);
        SetInt(oskarn, "mi_State", c.state);
        SetInt(oskarn, "mi_Phase", 0);
        RunAs(oskarn, c.track, 3);
        EXPECT_FLOAT_EQ(GetFloat(vcr, "mf_RewindLock"), c.lock);
    }
}

TEST_F(OskarnFight, TheWatchKeepsHisViewTurnsToTheDroneAndCarriesTheGlows) {
    Build();
    OBJ_tdst_GameObject* glows[2] = {Object(std::string_view("Glow1")), Object(std::string_view("Glow2"))};
    EXPECT_EQ(GetObject(oskarn, "mo_Glow1"), glows[0]);
    EXPECT_EQ(GetObject(oskarn, "mo_Glow2"), glows[1]);
    StartFight();
    ASSERT_GE(OpenFight(1), 0);
    auto position = [](OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(o, &p);
        return p;
    };
    // Cosine of the angle between his sight and the direction to the point, with height left out:
    // 1 is straight at it, and 0.999 is about 2.6 degrees off. The point must not share his x and
    // y, or the distance divided by is zero.
    auto facing = [&](MATH_tdst_Vector at) {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(oskarn, &s);
        const MATH_tdst_Vector me = position(oskarn);
        const float dx = at.x - me.x, dy = at.y - me.y;
        return (s.x * dx + s.y * dy) / std::sqrt(dx * dx + dy * dy) / std::sqrt(s.x * s.x + s.y * s.y);
    };
    // Two seconds at 60 frames a second, time for the turn to finish before the angle is measured.
    RunFrames(120);
    const MATH_tdst_Vector me = position(oskarn);
    const MATH_tdst_Vector hero_at = position(hero);
    EXPECT_FLOAT_EQ(GetVector(oskarn, "mv_TargetPos").x, hero_at.x);
    EXPECT_FLOAT_EQ(GetVector(oskarn, "mv_TargetPos").y, hero_at.y);
    EXPECT_GT(facing(hero_at), 0.999f) << "no drone: he watches the hero";
    for (OBJ_tdst_GameObject* glow : glows) {
        const MATH_tdst_Vector g = position(glow);
        EXPECT_FLOAT_EQ(g.x, me.x);
        EXPECT_FLOAT_EQ(g.y, me.y);
        EXPECT_FLOAT_EQ(g.z, me.z + 1.5f);
    }
    // The defeat target serves as the drone here, since the watch needs just an object with a
    // position to follow.
    OBJ_tdst_GameObject* drone = Object(std::string_view("DefeatTarget"));
    SetObject(oskarn, "mo_Drone", drone);
    RunFrames(120);
    EXPECT_GT(facing(position(drone)), 0.999f) << "he watches the drone";
    EXPECT_FLOAT_EQ(GetVector(oskarn, "mv_DronePos").x, position(drone).x);
}

}  // namespace
