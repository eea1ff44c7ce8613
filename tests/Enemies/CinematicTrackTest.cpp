// The attack stopped where it meets its target, the behaviour of an enemy
// held by a cinematic (its scripted action at the hold's end, the release,
// the hand-back once the cinematic is over), and whether the enemy's
// director still has others in play.

#include <string>
#include <vector>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainShortTracks.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using enemydecide::DecisionTest;

// Start loads the enemy. The tests then write its fields directly, run a track on it or ask it a
// question, and read back both the brain's fields and the engine's own state (action, layer mode,
// speed, position).
class CinematicTrack : public DecisionTest {
protected:
    // A fatal assertion in here only leaves Start itself, so each test wraps the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Start() {
        Setup setup;
        setup.fields = "identity+ = Dyna\n";  // a speed to stop
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(setup));
        SetActions({61}, {100});
        // Drops whatever loading reported, so that a report found later comes from the track under
        // test.
        Reports().clear();
    }
    // The count is kept on the global object, not on the enemy; the release waits while it is 1
    // and goes on at 0.
    void SetCinematics(int32_t count) { SetInt(global, "mi_CinematicCount", count); }
    int32_t Run() { return RunAs(enemy, EnemyBrain_trk_CinematicAction, 2); }
};

TEST_F(CinematicTrack, AnAttackStopsWhereItMeetsItsTarget) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        int32_t contact, action;
        bool stops;
    } cases[] = {
        {"an attack against the target stops", 1, 100, true},
        {"an attack without the contact runs on", 0, 100, false},
        {"a wait action against the target runs on", 1, 61, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Action, layer mode and speed are set again for each row, because the row that stops
        // leaves mode 3 and speed 0 behind.
        AI_EvalFunc_ACTActionSet_C(enemy, c.action);
        AI_EvalFunc_ANILayerModeSet_C(enemy, 0, 0);
        const MATH_tdst_Vector run{2.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNSpeedSet_C(enemy, &run);
        I(EnemyBrain_mi_TargetContact) = c.contact;
        RunAs(enemy, EnemyBrain_trk_StopAtTargetContact, 3);
        MATH_tdst_Vector speed{};
        AI_EvalFunc_DYNSpeedGet_C(enemy, &speed);
        EXPECT_EQ(speed.x, c.stops ? 0.0f : 2.0f);
        EXPECT_EQ(AI_EvalFunc_ANILayerModeGet_C(enemy, 0), c.stops ? 3 : 0);
    }
}

TEST_F(CinematicTrack, AReleasedEnemyWaitsForTheCinematicThenResumesItsSavedAction) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_HeldByCinematic) = 0;
    I(EnemyBrain_mi_SavedAction) = 61;
    // The path index 4 and flags 0x10 differ from the -1 and 0x8000000 expected after the
    // hand-back, so a field left untouched would show.
    I(EnemyBrain_mi_PathIndex) = 4;
    I(EnemyBrain_mi_ActionFlags) = 0x10;
    // Starts at 1 so that the first run has to clear it and the second has to set it again.
    I(EnemyBrain_mi_ActionDone) = 1;
    SetCinematics(1);
    Run();
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 0) << "nothing while the cinematic runs";
    EXPECT_EQ(I(EnemyBrain_mi_SavedAction), 61);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), 4);
    // Nothing else is set up again: the second run goes on from the state the first one left.
    SetCinematics(0);
    Run();
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 1);
    EXPECT_EQ(I(EnemyBrain_mi_ScriptedActionStarted), 1);
    EXPECT_EQ(I(EnemyBrain_mi_SavedAction), -1);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(enemy), 61) << "the saved action is resumed";
    EXPECT_EQ(I(EnemyBrain_mi_ActionFlags), 0x8000000);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), -1);
}

TEST_F(CinematicTrack, TheScriptedActionPlaysInPlaceAtTheHoldsEnd) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AI_EvalFunc_ACTActionSet_C(enemy, 61);
    I(EnemyBrain_mi_HeldByCinematic) = 1;
    I(EnemyBrain_mi_ScriptedActionStarted) = 0;
    I(EnemyBrain_mi_CinematicCode) = 100;
    Vc(EnemyBrain_mv_CinematicPosition) = {4.0f, 5.0f, 0.0f};
    F(EnemyBrain_mf_CinematicFrequency) = 2.5f;
    F(EnemyBrain_mf_SavedAnimFrequency) = 0.0f;
    // Read before the track runs, since starting the scripted action replaces the layer's
    // frequency with 2.5.
    const float before = AI_EvalFunc_ANILayerFrequencyGet_C(enemy, 0);
    F(EnemyBrain_mf_HoldEndTime) = Now() + 1.0f;
    Run();
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(enemy), 61) << "the hold lasts";
    EXPECT_EQ(I(EnemyBrain_mi_ScriptedActionStarted), 0);
    // An end time equal to the present already counts as reached.
    F(EnemyBrain_mf_HoldEndTime) = Now();
    Run();
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(enemy), 100);
    EXPECT_EQ(I(EnemyBrain_mi_ScriptedActionStarted), 1);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(enemy, &at);
    EXPECT_EQ(at.x, 4.0f);
    EXPECT_EQ(at.y, 5.0f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_ANILayerFrequencyGet_C(enemy, 0), 2.5f);
    EXPECT_FLOAT_EQ(F(EnemyBrain_mf_SavedAnimFrequency), before);
    // Played once only.
    AI_EvalFunc_ACTActionSet_C(enemy, 61);
    // The started flag is still 1, so the end time, though past, does not bring action 100 back
    // over the 61 just set.
    Run();
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(enemy), 61);
    // A release ends the hold and gives the frequency back.
    I(EnemyBrain_mi_ReleaseRequested) = 1;
    Run();
    EXPECT_EQ(I(EnemyBrain_mi_HeldByCinematic), 0);
    EXPECT_EQ(I(EnemyBrain_mi_CinematicCode), -1);
    // The frequency comes back from the value saved when the scripted action started.
    EXPECT_FLOAT_EQ(AI_EvalFunc_ANILayerFrequencyGet_C(enemy, 0), before);
}

TEST_F(CinematicTrack, AHoldWithoutActionIsReported) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_HeldByCinematic) = 1;
    I(EnemyBrain_mi_CinematicCode) = -1;
    F(EnemyBrain_mf_HoldEndTime) = Now();
    Run();
    // The flag is set even with no action to play, so this hold's end counts as dealt with.
    EXPECT_EQ(I(EnemyBrain_mi_ScriptedActionStarted), 1);
    EXPECT_FALSE(Reports().empty());
}

TEST_F(CinematicTrack, TheDirectorHasOthersOnlyForAGroupEnemyWithMoreThanOneLeft) {
    // The enemy's director word names its spawner, whose wave of 5 has
    // some killed.
    scriptmodel::ModelObject s;
    s.name = "Wave";
    s.layout = "Spawner";
    s.position = {0.0f, -18.0f, 0.0f};
    s.values = {"mi_Total 5"};
    // Added before Start loads the enemy, so that the wave can be looked up by name afterwards.
    Add(s);
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* wave = Object("Wave");
    const struct {
        const char* what;
        int32_t flags;
        bool director;
        int32_t remaining, answer;
    } cases[] = {
        {"two left", 0x2000000, true, 2, 1},
        {"the last one", 0x2000000, true, 1, 0},
        {"not a group enemy", 0, true, 5, 0},
        {"no director", 0x2000000, false, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        I(EnemyBrain_mi_ModelFlags) = c.flags;
        I(EnemyBrain_mk_Director) = c.director ? int32_t(Ref(wave)) : 0;
        // Two left means 3 of the 5 killed, one left means 4. The last two rows leave all five
        // alive, so only the missing flag or director can make their answer 0.
        SetInt(wave, "mi_Killed", 5 - c.remaining);
        // Starts at -1, which is neither answer, so a 0 must have been written by the call.
        int32_t out = -1;
        EnemyBrain_fn_bDirectorHasOthers(enemy, &out);
        EXPECT_EQ(out, c.answer);
    }
}

}  // namespace
