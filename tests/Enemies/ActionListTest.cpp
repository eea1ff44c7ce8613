// The action list, the attack history and the look-ups over them.

#include <algorithm>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"

namespace {

using enemydecide::DecisionTest;

// These tests load an enemy, fill its action tables through SetActions or single add calls, and
// then read the raw arrays, counters and report texts back. The look-up tests depend on the tables
// filled first, since a number counts as a wait or an attack by what was registered. Array tests
// also watch the word just past the end. The engaged flag matters too: while it is set, numbers
// such as 250 are reduced by 150 before the look-up.
class ActionList : public DecisionTest {
protected:
    // Copies just the entries below the stored count, so leftovers from an earlier, longer list
    // are not seen.
    std::vector<int32_t> List() {
        std::vector<int32_t> codes;
        for (int i = 0; i < I(EnemyBrain_mi_ActionCount); ++i)
            codes.push_back(E<int32_t>(EnemyBrain_mai_ActionList_Data, i));
        return codes;
    }
};

TEST_F(ActionList, HoldsTheFixedCodesThenTheWaitsAndAttacks) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    const struct {
        // The count follows from 54 fixed codes plus the usable entries: 54 + 3 + 10 = 67 for the
        // first case, 54 + 1 + 2 = 57 for the last.
        std::vector<int32_t> waits, attacks;
        int count;
    } cases[] = {
        {{61, 62, 63}, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, 67},
        {{}, {}, 54},
        // An empty wait (-1) and an attack action 0 are left out.
        {{-1, 62}, {0, 101, 0, 103}, 57},
    };
    // The cases share one enemy, so SetActions must replace the former list. Were the first case's
    // 13 codes kept, the empty second case could not come out at 54.
    for (const auto& c : cases) {
        SetActions(c.waits, c.attacks);
        const std::vector<int32_t> list = List();
        EXPECT_EQ(int(list.size()), c.count);
        // Stops here on a short list, because the lines below index the first three entries and
        // call back() on it.
        ASSERT_GE(list.size(), 3u);
        EXPECT_EQ(list[0], 0x08000000);
        EXPECT_EQ(list[1], 0x08020001);
        EXPECT_EQ(list[2], 0x08020003);
        // The last code is the same in each case, so the waits and attacks lie before it and not
        // at the end.
        EXPECT_EQ(list.back(), 0x02040072);
        std::vector<int32_t> attacks;
        for (int32_t w : c.waits)
            if (w != -1) {
                // The number sits in the low bits under the class bits: wait 61 is stored as
                // 0x0800003d.
                EXPECT_NE(std::find(list.begin(), list.end(), w | 0x08000000), list.end()) << w;
            }
        for (int32_t a : c.attacks) {
            if (a == 0) continue;
            attacks.push_back(a);
            EXPECT_NE(std::find(list.begin(), list.end(), a | 0x04040000), list.end()) << a;
        }
        // Or-ing action 0 into the attack bits would give exactly 0x04040000, so that value shows
        // a 0 that slipped through.
        EXPECT_EQ(std::count(list.begin(), list.end(), 0x04040000), 0) << "no code for an attack action 0";
        EXPECT_EQ(I(EnemyBrain_mi_AttackHistoryCount), int(attacks.size()));
        // The history holds 11 rows of two words, the action and a 0. Skipped attacks leave no
        // gap: with {0, 101, 0, 103} row 1 holds 103, and rows 2 to 10 hold -1.
        for (int row = 0; row < 11; ++row) {
            const int32_t expected = row < int(attacks.size()) ? attacks[row] : -1;
            EXPECT_EQ(E<int32_t>(EnemyBrain_mai_AttackHistory_Data, 2 * row), expected) << "row " << row;
            EXPECT_EQ(E<int32_t>(EnemyBrain_mai_AttackHistory_Data, 2 * row + 1), 0);
        }
    }
}

TEST_F(ActionList, NeverStoresPastItsLastEntry) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // Starting from 0 makes the numbers line up with the entries: entry i gets action 300 + i, so
    // the last one, 219, gets 519.
    I(EnemyBrain_mi_ActionCount) = 0;
    // The word after the list's 220 entries belongs to another variable.
    int32_t& after = E<int32_t>(EnemyBrain_mai_ActionList_Data, 220);
    // The reference above follows the memory, so the old value needs a copy of its own to compare
    // with.
    const int32_t before = after;
    for (int i = 0; i < 225; ++i) EnemyBrain_fn_AddActionListEntry(enemy, 0x08000000 | (300 + i));
    EXPECT_EQ(I(EnemyBrain_mi_ActionCount), 220);
    EXPECT_EQ(E<int32_t>(EnemyBrain_mai_ActionList_Data, 219), 0x08000000 | 519);
    EXPECT_EQ(after, before);
    // Of the 225 calls 220 fit; the other five are refused, with one report apiece.
    EXPECT_EQ(std::count(Reports().begin(), Reports().end(), "Array is full"), 5);
    // A count above the array (as the data might hold) is read to the end of
    // the array only.
    I(EnemyBrain_mi_ActionCount) = 5000;
    int32_t code = 0;
    // Action 519 sits in the very last entry, so the search has to reach the end but not go beyond
    // it.
    EnemyBrain_fn_iGetActionCode(enemy, &code, 519);
    EXPECT_EQ(code, 0x08000000 | 519);
    // No entry holds 4000, so the search runs the full array despite the count of 5000 and must
    // overwrite the old code with -1.
    EnemyBrain_fn_iGetActionCode(enemy, &code, 4000);
    EXPECT_EQ(code, -1);
}

TEST_F(ActionList, AttackHistoryFillsElevenRowsAndNoMore) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    EnemyBrain_fn_ClearAttackHistory(enemy);
    I(EnemyBrain_mi_AttackHistoryCount) = 0;
    // Eleven rows of two words fill words 0 to 21, which makes word 22 the first one outside the
    // array.
    const int32_t after = E<int32_t>(EnemyBrain_mai_AttackHistory_Data, 22);
    EnemyBrain_fn_AddAttackHistory(enemy, 0);
    EXPECT_EQ(I(EnemyBrain_mi_AttackHistoryCount), 0) << "action 0 is ignored";
    // Actions 100 to 110 take the eleven rows; the twelfth, 111, must change neither the count nor
    // the word behind them.
    for (int i = 0; i < 12; ++i) EnemyBrain_fn_AddAttackHistory(enemy, 100 + i);
    EXPECT_EQ(I(EnemyBrain_mi_AttackHistoryCount), 11);
    for (int row = 0; row < 11; ++row) EXPECT_EQ(E<int32_t>(EnemyBrain_mai_AttackHistory_Data, 2 * row), 100 + row);
    EXPECT_EQ(E<int32_t>(EnemyBrain_mai_AttackHistory_Data, 22), after);
    EXPECT_NE(std::find(Reports().begin(), Reports().end(), "Missing some space to fill the attack history"),
              Reports().end());
    EXPECT_NE(std::find(Reports().begin(), Reports().end(), "Attack History array is Too Small"), Reports().end());
}

TEST_F(ActionList, ClassesOfActionNumbers) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // Leaves 63 and 102 unregistered, so the cases below can ask for numbers just outside the
    // registered ones.
    SetActions({61, 62}, {100, 101});
    using Fn = void (*)(OBJ_tdst_GameObject*, int32_t*, int32_t);
    const struct {
        Fn fn;
        const char* name;
        int32_t action;
        // Decides whether a high number is reduced: 250 is attack 100 while engaged and no attack
        // otherwise, and 211 becomes wait 61.
        int32_t engaged;
        int32_t expected;
    } cases[] = {
        {EnemyBrain_fn_bIsAttackAction, "attack", 100, 0, 1},
        {EnemyBrain_fn_bIsAttackAction, "attack", 250, 1, 1},
        {EnemyBrain_fn_bIsAttackAction, "attack", 250, 0, 0},
        {EnemyBrain_fn_bIsAttackAction, "attack", 0, 0, 0},
        {EnemyBrain_fn_bIsAttackAction, "attack", 102, 0, 0},
        {EnemyBrain_fn_bIsHurtAction, "hurt", 23, 0, 1},
        {EnemyBrain_fn_bIsHurtAction, "hurt", 28, 0, 1},
        {EnemyBrain_fn_bIsHurtAction, "hurt", 174, 1, 1},
        {EnemyBrain_fn_bIsHurtAction, "hurt", 25, 0, 0},
        {EnemyBrain_fn_bIsWaitAction, "wait", 0, 0, 1},
        {EnemyBrain_fn_bIsWaitAction, "wait", 62, 0, 1},
        {EnemyBrain_fn_bIsWaitAction, "wait", 211, 1, 1},
        {EnemyBrain_fn_bIsWaitAction, "wait", 63, 0, 0},
        {EnemyBrain_fn_bIsWaitAction, "wait", -1, 0, 0},
        {EnemyBrain_fn_bIsLockedAction, "locked", 122, 0, 1},
        {EnemyBrain_fn_bIsLockedAction, "locked", 196, 1, 1},
        {EnemyBrain_fn_bIsLockedAction, "locked", 24, 0, 0},
    };
    for (const auto& c : cases) {
        I(EnemyBrain_mb_Engaged) = c.engaged;
        // Neither answer is -7, so a function that leaves its result unwritten fails the check.
        int32_t out = -7;
        c.fn(enemy, &out, c.action);
        EXPECT_EQ(out, c.expected) << c.name << " " << c.action << " engaged " << c.engaged;
    }
}

TEST_F(ActionList, AttackTablesByActionNumber) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // The position in this list is the index into the attack tables: 100 uses entry 0, 101 entry 1
    // and 102 entry 2.
    SetActions({}, {100, 101, 102});
    E<int32_t>(EnemyBrain_mai_FollowUpActions_Data, 0) = 101;
    E<int32_t>(EnemyBrain_mai_FollowUpActions_Data, 1) = 0;
    E<float>(EnemyBrain_maf_AttackLayoutValue_Data, 2) = 1.75f;
    E<int32_t>(EnemyBrain_mai_AttackFlags_Data, 1) = 0x22;
    int32_t follow = 0;
    EnemyBrain_fn_iGetFollowUpAction(enemy, &follow, 100);
    EXPECT_EQ(follow, 101);
    EnemyBrain_fn_iGetFollowUpAction(enemy, &follow, 101);
    EXPECT_EQ(follow, -1) << "a follow-up of 0 is none";
    EnemyBrain_fn_iGetFollowUpAction(enemy, &follow, 30);
    EXPECT_EQ(follow, -1);
    I(EnemyBrain_mb_Engaged) = 1;
    // 250 - 150 = 100, which leads to entry 0 and its follow-up 101.
    EnemyBrain_fn_iGetFollowUpAction(enemy, &follow, 250);
    EXPECT_EQ(follow, 101) << "engaged numbers are reduced";
    int32_t flags = 0;
    EnemyBrain_fn_iGetAttackFlags(enemy, &flags, 251);
    EXPECT_EQ(flags, 0x22);
    I(EnemyBrain_mb_Engaged) = 0;
    // The variable still holds 0x22, so the 0 for a non-attack has to be written.
    EnemyBrain_fn_iGetAttackFlags(enemy, &flags, 30);
    EXPECT_EQ(flags, 0);
    float value = -1.0f;
    EnemyBrain_fn_fGetAttackLayoutValue(enemy, &value, 102);
    EXPECT_EQ(value, 1.75f);
    EnemyBrain_fn_fGetAttackLayoutValue(enemy, &value, 30);
    EXPECT_EQ(value, 0.0f);
    int32_t code = 0;
    EnemyBrain_fn_iGetActionCode(enemy, &code, 102);
    EXPECT_EQ(code, 0x04040066);
    // Emptied first, because the whole report list is compared below and must hold the one
    // message.
    Reports().clear();
    EnemyBrain_fn_iGetActionCode(enemy, &code, 150);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(Reports(), std::vector<std::string>{"Action was not registered as a valid action"});
}

TEST_F(ActionList, FixedPickersByState) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    SetActions({}, {100});
    const MATH_tdst_Vector toward{1.0f, 0.0f, 0.0f}, away{-1.0f, 0.0f, 0.0f};
    const struct {
        int32_t special;
        float armour;
        MATH_tdst_Vector sight;
        int32_t stagger;
    } staggers[] = {
        {1, 1.0f, toward, 0x02040079},   // 121
        {1, 0.0f, toward, 0x0208007d},   // 125
        {0, 1.0f, away, 0x02040019},     // 25: facing the target
        {0, 0.0f, toward, 0x02040078},   // 120
    };
    // With both vectors along +x, a sight of +x looks away from the target and a sight of -x looks
    // at it.
    Vc(EnemyBrain_mv_AwayFromTargetXY) = toward;
    Vc(EnemyBrain_mv_AwayFromTargetDir) = toward;
    for (const auto& c : staggers) {
        I(EnemyBrain_mi_SpecialState) = c.special;
        F(EnemyBrain_mf_Armour) = c.armour;
        Vc(EnemyBrain_mv_Sight) = c.sight;
        int32_t code = 0;
        EnemyBrain_fn_iChooseStaggerAction(enemy, &code);
        EXPECT_EQ(code, c.stagger);
        // In these cases the knockdown follows the sight alone: 125 when facing the target, 124
        // otherwise, whatever the armour and special state.
        EnemyBrain_fn_iGetKnockdownAction(enemy, &code);
        EXPECT_EQ(code, c.sight.x < 0 ? 0x0208007d : 0x0208007c);
    }
    const struct {
        // Directions 1 and 2 have their own blocks, 59 and 58; others, such as 0 and 7, fall back
        // to 60.
        int32_t direction;
        int32_t code;
    } blocks[] = {{1, 0x0404003b}, {2, 0x0404003a}, {0, 0x0404003c}, {7, 0x0404003c}};
    F(EnemyBrain_mf_ActMeterBase) = 1.0f;
    for (const auto& b : blocks) {
        I(EnemyBrain_mi_HitDirection) = b.direction;
        int32_t code = 0;
        EnemyBrain_fn_iGetBlockDirectionAction(enemy, &code);
        EXPECT_EQ(code, b.code) << b.direction;
    }
    EXPECT_TRUE(Reports().empty());
    // The direction is still 7, which gives block 60 anyway, so the single report is what tells
    // the zero base apart.
    F(EnemyBrain_mf_ActMeterBase) = 0.0f;
    int32_t code = 0;
    EnemyBrain_fn_iGetBlockDirectionAction(enemy, &code);
    EXPECT_EQ(code, 0x0404003c);
    EXPECT_EQ(Reports().size(), 1u);
    // Evade only with state bit 0x2000, which also drops the re-evaluation
    // delay.
    F(EnemyBrain_mf_ReevaluateDelay) = 4.0f;
    I(EnemyBrain_mi_StateFlags) = 0;
    EnemyBrain_fn_iGetEvadeAction(enemy, &code);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(F(EnemyBrain_mf_ReevaluateDelay), 4.0f);
    I(EnemyBrain_mi_StateFlags) = 0x2000;
    EnemyBrain_fn_iGetEvadeAction(enemy, &code);
    EXPECT_EQ(code, 0x04080027);
    EXPECT_EQ(F(EnemyBrain_mf_ReevaluateDelay), 0.0f);
    EnemyBrain_fn_iGetAttackMask(enemy, &code);
    EXPECT_EQ(code, 2);
    I(EnemyBrain_mb_Engaged) = 1;
    EnemyBrain_fn_iGetAttackMask(enemy, &code);
    EXPECT_EQ(code, 16);
}

}  // namespace
