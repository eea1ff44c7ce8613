// Action choice: the attack pick, the category, the wait and move choices,
// the engagement track's next action, the direction classes and the first
// steps of the best combat action.

#include <set>

#include "Enemies/BrainStatus.h"
#include "Enemies/DecisionFixture.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainChoice.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"

namespace {

using enemydecide::DecisionTest;

class Choice : public DecisionTest {
protected:
    // The enemy holds a layout place whose slot it approaches off its line
    // (wants to move about it), or has no slot at all (does not).
    void Reposition(bool wanted) {
        I(EnemyBrain_mi_LayoutSlot) = wanted ? 0 : -1;
        V<MATH_tdst_Vector>(EnemyBrain_mv_LayoutDestination) = {2.0f, 1.0f, 0.0f};
        F(EnemyBrain_mf_SlotApproachDot) = 0.5f;
    }

    // An enemy with one wait and one attack, the fight music running.
    void LoadFightingEnemy() {
        ASSERT_NO_FATAL_FAILURE(LoadEnemy());
        SetActions({61}, {100});
        SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_MusicRunning", 1);
    }
    // The enemy's action code for the action number `action`.
    int32_t Code(int32_t action) {
        int32_t c = -1;
        EnemyBrain_fn_iGetActionCode(enemy, &c, action);
        return c;
    }

    // The attack actions the pick gives over many random draws.
    std::set<int32_t> Picks(int32_t mask) {
        std::set<int32_t> picks;
        MATH_srand(11);
        for (int draw = 0; draw < 60; ++draw) {
            int32_t code = 0;
            EnemyBrain_fn_iChooseAttackAction(enemy, &code, I(EnemyBrain_mi_ActionRequest), 0, mask);
            picks.insert(code == -1 ? -1 : code & 0xffff);
        }
        return picks;
    }
};

TEST_F(Choice, AttackPickTakesOneOfTheThreeBestAndNeverTheLastTwice) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // Reaches 0.2, 1.5, 1.6, 1.7 with the target 0.2 away: the distance
    // counts as 1.5, so the three best are 101, 102, 103.
    SetActions({}, {100, 101, 102, 103}, {0.2f, 1.5f, 1.6f, 1.7f}, {2, 2, 2, 2});
    TargetFoe();
    Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
    Vc(EnemyBrain_mv_TargetPosition) = {0.2f, 0.0f, 0.0f};
    I(EnemyBrain_mi_LastAttack) = -1;
    EXPECT_EQ(Picks(2), (std::set<int32_t>{101, 102, 103}));
    I(EnemyBrain_mi_LastAttack) = 102;
    EXPECT_EQ(Picks(2), (std::set<int32_t>{100, 101, 103}));
    // An attack that needs game flag 1 waits for it.
    E<int32_t>(EnemyBrain_mai_AttackFlags_Data, 3) = 0x22;
    EXPECT_EQ(Picks(2), (std::set<int32_t>{100, 101}));
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_GameFlags", 1);
    EXPECT_EQ(Picks(2), (std::set<int32_t>{100, 101, 103}));
    // No attack carries the mask: none is registered for it.
    Reports().clear();
    EXPECT_EQ(Picks(16), (std::set<int32_t>{-1}));
    EXPECT_FALSE(Reports().empty());
}

TEST_F(Choice, AttackPickFallsBackOnTheLastAttackWithOneRow) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    SetActions({}, {100}, {1.0f}, {2});
    TargetFoe();
    I(EnemyBrain_mi_LastAttack) = 100;
    EXPECT_EQ(Picks(2), (std::set<int32_t>{100}));
    I(EnemyBrain_mi_LastAttack) = -1;
    E<int32_t>(EnemyBrain_mai_AttackFlags_Data, 0) = 0;
    EXPECT_EQ(Picks(2), (std::set<int32_t>{100})) << "the first attack when none was made";
}

TEST_F(Choice, CategoryByTheTargetsAttackValue) {
    // The target is an enemy of another side: the director gives its status
    // as the value of its action.
    scriptmodel::ModelObject rival;
    rival.name = "Rival";
    rival.layout = "EnemyBrain";
    rival.position = {3.0f, 1.0f, 0.0f};
    Add(rival);
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // Its one attack reaches 5; the attack may start whenever its meter is
    // ready: the enemy holds the rival's attacking place in the director's
    // layout, faces it on its level and always wins the roll.
    SetActions({}, {100}, {5.0f});
    OBJ_tdst_GameObject* target = Object("Rival");
    ASSERT_NO_FATAL_FAILURE(HoldSlotOn(target, 1));
    AllowAttacksOnTarget0();
    F(EnemyBrain_mf_AttackReach) = 5.0f;
    F(EnemyBrain_mf_AttackChance) = 100.0f;
    F(EnemyBrain_mf_AttackMinHeight) = -1.0f;
    F(EnemyBrain_mf_AttackMaxHeight) = 1.0f;
    I(EnemyBrain_mb_InZone) = 0;
    // A special attack needs game flag 1, the attack gate open and an attack
    // with the special bit; facing each other needs act readiness and the
    // target's facing against the enemy's sight.
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_GameFlags", 1);
    E<int32_t>(EnemyBrain_mai_AttackFlags_Data, 0) |= 1;
    I(EnemyBrain_mi_PelvisModifiers) = 0;
    auto face = [&](int32_t facing) {
        I(EnemyBrain_mb_ActReady) = facing;
        Vc(EnemyBrain_mv_Sight) = {1.0f, 0.0f, 0.0f};
        Vc(EnemyBrain_mv_TargetFacing) = {-1.0f, 0.0f, 0.0f};
    };
    const struct {
        int32_t value;
        int32_t reposition, attack, special, facing;
        int32_t category;
    } cases[] = {
        {50, 0, 1, 0, 0, 50},  {50, 0, 1, 0, 1, 70},  {50, 1, 1, 0, 1, 90},  {50, 0, 0, 0, 0, 210},
        {70, 0, 1, 0, 0, 50},  {70, 1, 1, 0, 0, 90},  {0, 0, 0, 0, 0, 210},  {110, 0, 1, 0, 1, 50},
        {190, 0, 1, 1, 1, 210}, {190, 1, 0, 0, 0, 90}, {220, 0, 1, 1, 0, 51}, {230, 0, 1, 0, 0, 210},
        {220, 1, 0, 1, 0, 90}, {999, 1, 1, 1, 1, 0},
    };
    TargetFoe();
    I(EnemyBrain_mo_Target) = int32_t(Ref(target));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " R" << c.reposition << " A" << c.attack << " S"
                                        << c.special << " F" << c.facing);
        TestRecorder_Reset();
        enemytest::SetBrainStatus(target, enemy, c.value);
        Reposition(c.reposition != 0);
        I(EnemyBrain_mb_AttackReady) = c.attack;
        I(EnemyBrain_mi_AttackGate) = c.special;
        face(c.facing);
        int32_t category = -1;
        EnemyBrain_fn_iChooseCategory(enemy, &category, 0, 10.0f);
        EXPECT_EQ(category, c.category);
        EXPECT_EQ(I(EnemyBrain_mi_TargetAttackValue), c.value);
    }
    // Facing a target whose action has value 50, with a next item that
    // allows it, the enemy blocks before it would reposition.
    TestRecorder_Reset();
    enemytest::SetBrainStatus(target, enemy, 50);
    Reposition(true);
    face(1);
    ASSERT_NO_FATAL_FAILURE(SetItemValues(0x8000));
    int32_t blocked = -1;
    EnemyBrain_fn_iChooseCategory(enemy, &blocked, 0, 10.0f);
    EXPECT_EQ(blocked, 70);
    ASSERT_NO_FATAL_FAILURE(SetItemValues(0));

    I(EnemyBrain_mo_Target) = 0;
    int32_t category = -1;
    EnemyBrain_fn_iChooseCategory(enemy, &category, 0, 10.0f);
    EXPECT_EQ(category, 210) << "without a target";
}

TEST_F(Choice, RepositionAboutTheLayoutPlace) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // The target stands at the origin, the enemy 2 east of it.
    V<MATH_tdst_Vector>(EnemyBrain_mv_TargetPosition) = {0.0f, 0.0f, 0.0f};
    V<MATH_tdst_Vector>(EnemyBrain_mv_Position) = {2.0f, 0.0f, 0.0f};
    const struct {
        const char* what;
        int32_t slot;
        MATH_tdst_Vector place;
        int32_t side_step;
        float approach_dot;
        int32_t in_range;
        int32_t answer;
    } cases[] = {
        {"no slot", -1, {2.0f, 1.0f, 0.0f}, 1, 0.0f, 0, 0},
        {"no place", 0, {0.0f, 0.0f, 0.0f}, 1, 0.0f, 0, 0},
        {"a side-step stored", 0, {2.0f, 1.0f, 0.0f}, 1, 1.0f, 1, 1},
        {"the slot approached off its line", 0, {2.0f, 1.0f, 0.0f}, 0, 0.5f, 1, 1},
        {"the target out of range", 0, {2.0f, 1.0f, 0.0f}, 0, 1.0f, 0, 1},
        {"the place beyond the target", 0, {-2.0f, 0.5f, 0.0f}, 0, 1.0f, 1, 1},
        {"in range on its side", 0, {2.0f, 1.0f, 0.0f}, 0, 1.0f, 1, 0},
        {"a place on the target itself", 0, {0.0f, 0.0f, 0.001f}, 0, 1.0f, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        I(EnemyBrain_mi_LayoutSlot) = c.slot;
        V<MATH_tdst_Vector>(EnemyBrain_mv_LayoutDestination) = c.place;
        I(EnemyBrain_mi_SightMode) = c.side_step;
        F(EnemyBrain_mf_SlotApproachDot) = c.approach_dot;
        PlaceInAttackRange(c.in_range != 0);
        int32_t answer = -1;
        EnemyBrain_fn_bShouldReposition(enemy, &answer, 2.0f, 50.0f);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(Choice, WaitVariantsChangeOnlyAfterFifteenSeconds) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    SetActions({61, 62, 63}, {100});
    MATH_srand(7);
    // While the director's state value is 0 and no link wait runs: idle.
    int32_t code = 0;
    EnemyBrain_fn_iChooseWaitAction(enemy, &code);
    EXPECT_EQ(code, 0x08000000);

    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_MusicRunning", 1);
    I(EnemyBrain_mi_ActionRequest) = 0x0800003d;
    F(EnemyBrain_mf_NextWaitVariantTime) = Now();
    for (int second = 0; second < 14; ++second) {
        RunFrames(60);
        EnemyBrain_fn_iChooseWaitAction(enemy, &code);
        ASSERT_EQ(code, 0x0800003d) << "after " << second + 1 << " s";
    }
    std::set<int32_t> seen;
    for (int tries = 0; tries < 30; ++tries) {
        F(EnemyBrain_mf_NextWaitVariantTime) = Now() - 15.5f;
        EnemyBrain_fn_iChooseWaitAction(enemy, &code);
        seen.insert(code);
        const float next = F(EnemyBrain_mf_NextWaitVariantTime);
        EXPECT_GE(next, Now());
        EXPECT_LE(next, Now() + 15.0f);
    }
    EXPECT_TRUE(seen.count(0x0800003e) || seen.count(0x0800003f));
    for (int32_t c : seen) EXPECT_TRUE(c == 0x0800003d || c == 0x0800003e || c == 0x0800003f) << std::hex << c;

    // From an action that is no wait, a wait variant with its next time
    // within 10 s.
    I(EnemyBrain_mi_ActionRequest) = 0x02020013;
    EnemyBrain_fn_iChooseWaitAction(enemy, &code);
    EXPECT_TRUE(code == 0x0800003d || code == 0x0800003e || code == 0x0800003f) << std::hex << code;
    EXPECT_LE(F(EnemyBrain_mf_NextWaitVariantTime), Now() + 10.0f);
}

TEST_F(Choice, MoveChoiceByDistanceToThePathPoint) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    SetActions({61}, {100});
    I(EnemyBrain_mi_CellFront) = 0;  // nothing in the way
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_MusicRunning", 1);
    Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
    const struct {
        bool target;
        float distance;
        int32_t at_point;
        int32_t code;
    } cases[] = {
        {true, 2.0f, 0, int32_t(0x82020013u)},  // a step 19 with the restart bit
        {true, 3.0f, 0, 0x08020003},            // run
        {false, 2.0f, 0, 0x08020001},           // walk without a target
        {true, 2.0f, 1, 0x0800003d},            // at the point: the wait choice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        I(EnemyBrain_mo_Target) = c.target ? int32_t(Ref(foe)) : 0;
        Vc(EnemyBrain_mv_TargetPosition) = {9.0f, 9.0f, 0.0f};
        E<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0) = {c.distance, 0.0f, 4.0f};
        I(EnemyBrain_mi_ActionRequest) = 0x0800003d;
        I(EnemyBrain_mi_PathIndex) = c.at_point ? -1 : 0;  // at the point: no path left
        int32_t code = 0;
        EnemyBrain_fn_iChooseMoveAction(enemy, &code);
        EXPECT_EQ(code, c.code) << std::hex << code;
    }
    // A teleport attack is wanted when the enemy, active and holding its
    // target's attacking place, finds a free attacker slot on a target that
    // rested long enough, and its path point lies 8.5 or more away.
    I(EnemyBrain_mi_PathIndex) = 0;
    I(EnemyBrain_mo_Target) = int32_t(Ref(foe));
    I(EnemyBrain_mi_Active) = 1;
    I(EnemyBrain_mi_AbilityFlags) = 0;
    I(EnemyBrain_mi_BehaviorState) = 10;
    I(EnemyBrain_mi_LayoutSlot) = 0;
    F(EnemyBrain_mf_DirectAttackRange) = 0.0f;
    int32_t ring = -1;
    MatrixLayout_AddActor(director, &ring, foe);
    ASSERT_EQ(ring, 0);
    FreeFoeSlots();
    SetFloat(director, "mf_MarkedAttack0", Now() - 3.0f);
    const struct {
        float distance;
        int32_t code;
    } teleports[] = {{9.0f, 0x0408005e}, {3.0f, 0x08020003}};
    for (const auto& c : teleports) {
        SCOPED_TRACE(c.distance);
        E<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0) = {c.distance, 0.0f, 4.0f};
        int32_t code = 0;
        EnemyBrain_fn_iChooseMoveAction(enemy, &code);
        EXPECT_EQ(code, c.code) << std::hex << code;
    }
    I(EnemyBrain_mi_Active) = 0;
    E<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0) = {9.0f, 0.0f, 4.0f};
    int32_t code = 0;
    EnemyBrain_fn_iChooseMoveAction(enemy, &code);
    EXPECT_EQ(code, 0x08020003) << "an inactive enemy never teleports";
}

// The approach choice asks, in order, for the fall behind (7), the fall
// ahead (4) and a gesture (50) before it moves or waits.
TEST_F(Choice, ApproachChoiceAsksForTheFallsAndTheGestureFirst) {
    ASSERT_NO_FATAL_FAILURE(LoadFightingEnemy());
    const struct {
        const char* what;
        int32_t sense;      // the ground behind gone 0x800000, in the air 0x400000
        float threshold;    // the periodic check's threshold (gestures above any roll)
        int32_t action;     // the action of the code chosen
    } cases[] = {
        {"the ground behind gone", 0x800000, 0.0f, 7},
        {"both: the fall behind first", 0x800000 | 0x400000, 101.0f, 7},
        {"in the air", 0x400000, 101.0f, 4},
        {"a gesture", 0, 101.0f, 50},
        {"nothing asked: it goes on waiting", 0, 0.0f, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        I(EnemyBrain_mo_Target) = 0;
        I(EnemyBrain_mi_AbilityFlags) = 0;
        I(EnemyBrain_mi_PathIndex) = -1;
        I(EnemyBrain_mi_FallAheadGate) = 1;
        I(EnemyBrain_mi_BehaviorState) = 10;
        I(EnemyBrain_mi_SpecialState) = 0;
        I(EnemyBrain_mi_CellFront) = 0;
        I(EnemyBrain_mi_StateFlags) = c.sense;
        I(EnemyBrain_mi_ActionRequest) = Code(61);
        F(EnemyBrain_mf_CheckPeriod) = 0.0f;
        F(EnemyBrain_mf_LastCheckTime) = Now() - 1.0f;
        F(EnemyBrain_mf_CheckThreshold) = c.threshold;
        int32_t chosen = -1;
        EnemyBrain_fn_iGetBestApproachAction(enemy, &chosen, 0x08000000);
        EXPECT_EQ(chosen, Code(c.action)) << std::hex << chosen;
    }
    // Without the permission to fall neither fall is asked.
    I(EnemyBrain_mi_FallAheadGate) = 0;
    I(EnemyBrain_mi_StateFlags) = 0x800000 | 0x400000;
    F(EnemyBrain_mf_CheckThreshold) = 0.0f;
    int32_t chosen = -1;
    EnemyBrain_fn_iGetBestApproachAction(enemy, &chosen, 0x08000000);
    EXPECT_EQ(chosen, Code(61)) << std::hex << chosen;
}

// The engagement track's chooser keeps an attack, a hurt or a locked action
// while its animation runs, unless the choice is fresh; otherwise it asks,
// in turn, the fall behind, the periodic check, a link still recovering and
// the path point ahead.
TEST_F(Choice, NextActionKeepsWhatMustPlayOnAndElseAsksInTurn) {
    ASSERT_NO_FATAL_FAILURE(LoadFightingEnemy());
    const int32_t walk = Code(1);
    ASSERT_NE(walk, -1);
    enum Ask { kNothing, kFallBehind, kGesture, kRecovering, kRecovered, kAtPoint };
    const struct {
        const char* what;
        int32_t current;  // action number of the current code
        bool ended;       // its animation has ended
        int32_t fresh;
        Ask ask;
        int32_t action;   // action number of the answer (-2: the current code itself)
    } cases[] = {
        {"an attack playing is kept", 100, false, 0, kGesture, -2},
        {"a hurt action playing is kept", 23, false, 0, kGesture, -2},
        {"a locked action playing is kept", 25, false, 0, kGesture, -2},
        {"an attack that ended is not", 100, true, 0, kNothing, 1},
        {"nor one playing on a fresh choice", 100, false, 1, kNothing, 1},
        {"a wait playing is never kept", 61, false, 0, kNothing, 1},
        {"the fall behind first", 61, true, 1, kFallBehind, 7},
        {"the periodic check gestures", 61, true, 1, kGesture, 50},
        {"a link still recovering waits", 61, true, 1, kRecovering, 61},
        {"a link recovered walks on", 61, true, 1, kRecovered, 1},
        {"no target at its point waits", 61, true, 1, kAtPoint, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        I(EnemyBrain_mo_Target) = 0;
        I(EnemyBrain_mi_AbilityFlags) = 0;
        I(EnemyBrain_mi_SpecialState) = 0;
        I(EnemyBrain_mi_BehaviorState) = 10;
        I(EnemyBrain_mi_FallAheadGate) = 1;
        I(EnemyBrain_mi_CellFront) = 0;
        I(EnemyBrain_mi_StateFlags) = c.ask == kFallBehind ? 0x800000 : 0;
        F(EnemyBrain_mf_CheckPeriod) = 0.0f;
        F(EnemyBrain_mf_LastCheckTime) = Now() - 1.0f;
        F(EnemyBrain_mf_CheckThreshold) = c.ask == kGesture || c.ask == kFallBehind ? 101.0f : 0.0f;
        // On a link whose flags ask for 2 s of recovery, taken 1 s or 3 s ago.
        const bool link = c.ask == kRecovering || c.ask == kRecovered;
        I(EnemyBrain_mb_LinkWait) = link ? 1 : 0;
        I(EnemyBrain_mi_LinkFlags) = link ? 0x400 : 0;
        F(EnemyBrain_mf_LinkTime) = Now() - (c.ask == kRecovering ? 1.0f : 3.0f);
        // Its path point lies ahead, or it has no path left.
        I(EnemyBrain_mi_PathIndex) = c.ask == kAtPoint ? -1 : 0;
        Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
        E<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0) = {6.0f, 0.0f, 0.0f};
        const int32_t current = Code(c.current);
        ASSERT_NE(current, -1);
        I(EnemyBrain_mi_ActionRequest) = current;
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(c.ended));
        int32_t chosen = -1;
        EnemyBrain_fn_iChooseNextAction(enemy, &chosen, current, c.fresh);
        EXPECT_EQ(chosen, c.action == -2 ? current : Code(c.action)) << std::hex << chosen;
    }
}

TEST_F(Choice, DirectionClasses) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    const MATH_tdst_Vector ahead{0.0f, 1.0f, 0.0f};
    const struct {
        MATH_tdst_Vector direction;
        int32_t q;
    } cases[] = {
        {{0.0f, 5.0f, 3.0f}, 3}, {{1.0f, 0.0f, 0.0f}, 1}, {{-1.0f, 0.0f, 0.0f}, 2},
        {{0.0f, -1.0f, 0.0f}, 2}, {{1.0f, 1.2f, 0.0f}, 3}, {{1.0f, 0.9f, 0.0f}, 1},
    };
    for (const auto& c : cases) {
        int32_t q = 0;
        EnemyBrain_fn_iClassifyDirection(enemy, &q, &ahead, &c.direction, 1);
        EXPECT_EQ(q, c.q) << c.direction.x << " " << c.direction.y;
    }
}

TEST_F(Choice, BestCombatActionFirstSteps) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    SetActions({61}, {100});
    TargetFoe();
    const struct {
        const char* name;
        int32_t current;
        bool ended;
        int32_t flags, pending, preferred, right;
        int32_t fall;
        int32_t code;
    } cases[] = {
        {"hurt playing keeps", 0x02080017, false, 0, 1, 0, 0, 0, 0x02080017},
        {"hurt ended goes on", 0x02080017, true, 0, 1, 0, 0, 0, 0x02020013},
        {"evade", 0x08000000, true, 0x2000, 1, 0, 0, 0, 0x04080027},
        {"fall", 0x08000000, true, 0, 1, 0, 0, 1, 0x08040007},
        {"step left", 0x08000000, true, 0, 1, 1, 1, 0, 0x02020014},
        {"step right", 0x08000000, true, 0, 1, 0, 1, 0, 0x02020015},
        {"step forward", 0x08000000, true, 0, 1, 0, 0, 0, 0x02020013},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fall is asked by the ground behind gone (sense bit 0x800000)
        // of an enemy allowed to fall.
        I(EnemyBrain_mi_FallAheadGate) = 1;
        I(EnemyBrain_mi_BehaviorState) = 10;
        I(EnemyBrain_mi_ActionRequest) = c.current;
        I(EnemyBrain_mi_StateFlags) = c.flags | (c.fall ? 0x800000 : 0);
        I(EnemyBrain_mb_RequestPending) = c.pending;
        I(EnemyBrain_mb_StepPreferred) = c.preferred;
        I(EnemyBrain_mb_StepRight) = c.right;
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(c.ended));
        int32_t code = 0;
        EnemyBrain_fn_iGetBestCombatAction(enemy, &code);
        EXPECT_EQ(code, c.code) << std::hex << code;
    }
}

}  // namespace
