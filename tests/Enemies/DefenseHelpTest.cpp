// The enemy's part in a group's defence: the help attack the director asks
// of it, the tests of whether it may help and whether its unanswered hits
// reached the stagger count; and the death action a stagger ends in.

#include <string>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainHurt.h"
#include "GameScripts/Enemies/EnemyBrainInteractions.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"

namespace {

using enemydecide::DecisionTest;

// Gives each test the same enemy with two attacks whose flag bits differ, so the bits asked for
// decide which one fits. The tests call the brain's functions directly and run no frames, so the
// variables keep what a test wrote until the called function changes them.
class DefenseHelp : public DecisionTest {
protected:
    // Call it through ASSERT_NO_FATAL_FAILURE: a failed load returns from here only, and the test
    // would go on with null objects.
    void Start() {
        ASSERT_NO_FATAL_FAILURE(LoadEnemy());
        // Attack 100 helps a defence of bits 64, attack 101 one of bits 2.
        SetActions({61}, {100, 101}, {2.0f, 2.0f}, {0x40, 0x02});
        TargetFoe();
        I(EnemyBrain_mi_LastAttack) = -1;
        I(EnemyBrain_mi_DefenseHelpActive) = 0;
        // Cleared last, so that messages from loading and from building the action list cannot
        // satisfy or spoil a later Reported check.
        Reports().clear();
    }
    int32_t Kit() const { return AI_EvalFunc_ACTCurrentActionGet_C(enemy); }
    // Looks for a part of a message, so a test need not spell out what surrounds it.
    bool Reported(const std::string& text) const {
        for (const std::string& r : Reports())
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
};

// 64 is 0x40, the flag word of attack 100; it shares no bit with the 0x02 of attack 101, so only
// 100 can be chosen. The kit starts on 61 to make the change visible.
TEST_F(DefenseHelp, TheHelpPlaysAnAttackWithTheAskedBitsAndMarksItActive) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AI_EvalFunc_ACTActionSet_C(enemy, 61);
    // Results start at -1 here and in the tests below, a value none of them expects, so a function
    // that leaves its result unwritten fails the check.
    int32_t started = -1;
    EnemyBrain_fn_iGetDefenseHelp(enemy, &started, 64);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(Kit(), 100);
    // The low 16 bits of a request hold the action number and the top byte its flags. A request
    // 0x02020013, for example, is action 0x13, or 19, with flags 0x02000000.
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest) & 0xffff, 100);
    EXPECT_EQ(I(EnemyBrain_mi_ActionFlags), int32_t(uint32_t(I(EnemyBrain_mi_ActionRequest)) & 0xff000000u));
    EXPECT_EQ(I(EnemyBrain_mi_DefenseHelpActive), 1);
    int32_t attacking = 0;
    EnemyBrain_fn_bIsAttacking(enemy, &attacking);
    EXPECT_EQ(attacking, 1) << "the director sees the help running";
    EXPECT_FALSE(Reported("cannot be of any help"));
}

// A block starts when the block roll reaches 100 and spends that much of
// it, never leaving it below 0.
TEST_F(DefenseHelp, ABlockSpendsItsCostFromTheBlockRoll) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        float roll, left;
    } cases[] = {{150.0f, 50.0f}, {100.0f, 0.0f}, {40.0f, 0.0f}, {0.0f, 0.0f}};
    // 150 - 100 leaves 50, while 40 - 100 would give -60 and is held at 0.
    for (const auto& c : cases) {
        F(EnemyBrain_mf_BlockRoll) = c.roll;
        EnemyBrain_fn_SpendBlockCost(enemy);
        EXPECT_EQ(F(EnemyBrain_mf_BlockRoll), c.left) << c.roll;
    }
    // Starting a block spends it.
    F(EnemyBrain_mf_BlockRoll) = 120.0f;
    // The count starts at 1, so that 2 shows it was raised and not merely set. The roll going from
    // 120 to 20 shows that the cost was taken exactly once.
    I(EnemyBrain_mi_BlockCount) = 1;
    EnemyBrain_fn_StartBlock(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_Blocking), 1);
    EXPECT_EQ(I(EnemyBrain_mi_BlockCount), 2);
    EXPECT_EQ(F(EnemyBrain_mf_BlockRoll), 20.0f);
}

// 32 is 0x20, which has no bit in common with 0x40 or 0x02, so neither attack fits. The request is
// saved before the call to show that a refusal leaves it untouched, along with the kit's action.
TEST_F(DefenseHelp, WithoutAnAttackOfTheBitsNothingStartsAndItIsReported) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AI_EvalFunc_ACTActionSet_C(enemy, 61);
    const int32_t request = I(EnemyBrain_mi_ActionRequest);
    int32_t started = -1;
    EnemyBrain_fn_iGetDefenseHelp(enemy, &started, 32);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(Kit(), 61);
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), request);
    EXPECT_EQ(I(EnemyBrain_mi_DefenseHelpActive), 0);
    EXPECT_TRUE(Reported("AI Anim Error: Actor cannot be of any help for this defense"));
}

TEST_F(DefenseHelp, TheDirectorsFlagNamesReadAndClearTheDefenceFlags) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Engaged means ready and not yet done: 1, 0 gives 1, but 1, 1 gives 0.
    const struct {
        int32_t ready, done;
        int32_t engaged;
    } cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        I(EnemyBrain_mi_DefenseReady) = c.ready;
        I(EnemyBrain_mi_DefenseHelpDone) = c.done;
        int32_t engaged = -1;
        EnemyBrain_fn_bIsEngaged(enemy, &engaged);
        EXPECT_EQ(engaged, c.engaged) << c.ready << " " << c.done;
    }
    // All three flags are raised first, so that each zero below is the work of the clearing.
    I(EnemyBrain_mi_DefenseReady) = 1;
    I(EnemyBrain_mi_DefenseHelpDone) = 1;
    I(EnemyBrain_mi_DefenseHelpActive) = 1;
    EnemyBrain_fn_ClearAttackFlags(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_DefenseReady), 0);
    EXPECT_EQ(I(EnemyBrain_mi_DefenseHelpDone), 0);
    EXPECT_EQ(I(EnemyBrain_mi_DefenseHelpActive), 0);
    int32_t pending = -1;
    // This answer follows mi_DefenseHelpActive: 0 after the clearing, 1 once the flag is raised
    // again below.
    EnemyBrain_fn_bIsFlag24Set(enemy, &pending);
    EXPECT_EQ(pending, 0);
    // A running help is the attack tracks' pending contact; closing it
    // leaves the enemy ready but done.
    I(EnemyBrain_mi_DefenseHelpActive) = 1;
    EnemyBrain_fn_bIsFlag24Set(enemy, &pending);
    EXPECT_EQ(pending, 1);
    EnemyBrain_fn_ClosePendingContact(enemy);
    // Ready and done are now both 1, the pair for which the table above expects bIsEngaged to
    // answer 0.
    EXPECT_EQ(I(EnemyBrain_mi_DefenseReady), 1);
    EXPECT_EQ(I(EnemyBrain_mi_DefenseHelpDone), 1);
    EXPECT_EQ(I(EnemyBrain_mi_DefenseHelpActive), 0);
}

TEST_F(DefenseHelp, TheHitsReachTheStaggerCountAndTheirClearingStartsOver) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_HitsToStagger) = 3;
    // The count is reached at equality: against 3, two hits give 0, three give 1 and four still
    // give 1. The join test below is stricter and refuses three hits against 3 in hit state 2.
    for (const auto& [hits, reached] : {std::pair{2, 0}, std::pair{3, 1}, std::pair{4, 1}}) {
        I(EnemyBrain_mi_HitCount) = hits;
        int32_t out = -1;
        EnemyBrain_fn_bIsReadyForWave(enemy, &out);
        EXPECT_EQ(out, reached) << hits;
    }
    EnemyBrain_fn_ClearWaveReadiness(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_HitCount), 0);
}

TEST_F(DefenseHelp, WhoMayHelpDependsOnItsHitStateItsPlaceAndItsTrack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AI_Function* combat = FunctionOf(EnemyBrain_C_Key_trk_Combat);
    // A null here would make the rows on the combat track look the same as the row on another
    // track.
    ASSERT_NE(combat, nullptr);
    // The first row is an enemy that may help, and the following rows in hit state 0 each depart
    // from it to show one condition. The limits belong to the allowed range: height 3.0 with
    // distance 6.0 passes, 3.5 or 6.5 does not. In hit state 1 the hits decide instead: 4 against
    // 3 passes despite the stacked slow motion, a height and distance of 9 and no combat track.
    const struct {
        const char* what;
        int32_t mode, hit_state, priority, stack;
        float height, distance;
        bool combat_track;
        int32_t hits, to_stagger;
        int32_t out;
    } cases[] = {
        {"free in the attack selection", 0, 0, 10, 0, 1.0f, 4.0f, true, 0, 3, 1},
        {"special mode 2", 2, 0, 10, 0, 1.0f, 4.0f, true, 0, 3, 0},
        {"another track", 0, 0, 10, 0, 1.0f, 4.0f, false, 0, 3, 0},
        {"slow motion stacked", 0, 0, 10, 1, 1.0f, 4.0f, true, 0, 3, 0},
        {"priority 13", 0, 0, 13, 0, 1.0f, 4.0f, true, 0, 3, 0},
        {"priority 14", 0, 0, 14, 0, 1.0f, 4.0f, true, 0, 3, 0},
        {"too high", 0, 0, 10, 0, 3.5f, 4.0f, true, 0, 3, 0},
        {"at the height limit", 0, 0, 10, 0, 3.0f, 6.0f, true, 0, 3, 1},
        {"too far", 0, 0, 10, 0, 1.0f, 6.5f, true, 0, 3, 0},
        {"hit state 1, more hits than the stagger count", 0, 1, 10, 1, 9.0f, 9.0f, false, 4, 3, 1},
        {"hit state 2, as many hits as the stagger count", 0, 2, 10, 0, 1.0f, 4.0f, true, 3, 3, 0},
        {"hit state 2, special mode 2", 2, 2, 10, 0, 1.0f, 4.0f, true, 4, 3, 0},
        {"hit state 3", 0, 3, 10, 0, 1.0f, 4.0f, true, 9, 3, 0},
    };
    for (const auto& c : cases) {
        // Adds the row's description to a failure message, since the checks of all rows share one
        // line.
        SCOPED_TRACE(c.what);
        I(EnemyBrain_mi_SpecialMode) = c.mode;
        I(EnemyBrain_mi_HitState) = c.hit_state;
        I(EnemyBrain_mi_ActionPriority) = c.priority;
        I(EnemyBrain_mi_TimeFactorCount) = c.stack;
        F(EnemyBrain_mf_TargetHeightDiff) = c.height;
        F(EnemyBrain_mf_TargetDistance) = c.distance;
        // The track slot is written directly, with null standing for any track other than combat.
        // This works because no frame runs that would use or replace it.
        InstanceOf(enemy)->apst_Tracks[2] = c.combat_track ? combat : nullptr;
        I(EnemyBrain_mi_HitCount) = c.hits;
        I(EnemyBrain_mi_HitsToStagger) = c.to_stagger;
        int32_t out = -1;
        EnemyBrain_fn_bMayJoinWave(enemy, &out);
        EXPECT_EQ(out, c.out);
    }
}

// Life and knock hits start above zero and the status at 0, so each value checked afterwards comes
// from the call.
TEST_F(DefenseHelp, TheDeathActionTakesTheLifeAndKeepsTheDispatchersStatus) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_Life) = 7;
    I(EnemyBrain_mi_KnockHits) = 2;
    I(EnemyBrain_mi_ActionStatus) = 0;
    // The low part 0x58 is action 88 and the top bit is the restart bit. The request keeps the
    // whole word, the status only 0x80000000, and the kit gets plain 88. The checks compare as
    // unsigned because the word is negative as an int32_t.
    EnemyBrain_fn_StartDeathAction(enemy, int32_t(0x80000058u));
    EXPECT_EQ(I(EnemyBrain_mi_Life), 0);
    EXPECT_EQ(I(EnemyBrain_mi_KnockHits), 0);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mi_ActionRequest)), 0x80000058u);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mi_ActionStatus)), 0x80000000u);
    EXPECT_EQ(Kit(), 88) << "the action without the restart bit";
}

}  // namespace
