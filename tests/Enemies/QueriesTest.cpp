// Decision tests, the sight vector and selection flags, the life getter,
// the status getters of other models and the mode word.

#include <cmath>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/Enemies/EnemyBrainPerceptionTrack.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"

namespace {

using enemydecide::DecisionTest;

// A model of the test's own whose words sit where the other models keep
// their status, state, flags and mode.
const AI_tdst_LayoutVar kProbeVars[] = {
    {"mi_Word24", 24, AI_LayoutType::Int},
    {"mf_Word76", 76, AI_LayoutType::Float},
    {"mi_Word80", 80, AI_LayoutType::Int},
    {"mi_Word88", 88, AI_LayoutType::Int},
    {"mi_Word176", 176, AI_LayoutType::Int},
};
// The size of 180 bytes ends right after the four-byte word at offset 176, so a word added to
// kProbeVars beyond that needs a larger size too. A test object takes this layout by giving the
// name "StatusProbe".
const AI_tdst_ModelLayout kProbeLayout{"StatusProbe", 0, 180, kProbeVars};
// The null pointer ends the list. The foe's layout stands beside the probe's because this table is
// the one in force while these tests run, and their worlds hold a foe as well.
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kProbeLayout, &enemydecide::kFoeLayout, nullptr};

// Puts the test layouts in force for the length of one test and takes them away again. The tests
// write the enemy's variables directly, call one function of the brain and compare what it wrote
// through its output pointer.
class Queries : public DecisionTest {
protected:
    void SetUp() override {
        // Set ahead of the shared set-up, so that a world built there or later by LoadEnemy can
        // already find the probe's layout by name.
        AI_gppst_TestModelLayouts = kTestLayouts;
        DecisionTest::SetUp();
    }
    void TearDown() override {
        // The reverse of SetUp: the shared tear-down still runs with the layouts in force, and
        // then the global pointer is cleared so that a later fixture in the same process does not
        // pick up this table.
        DecisionTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
};

TEST_F(Queries, WantsANewTargetOnlyTenOrMoreAway) {
    // A failed ASSERT inside a helper returns from the helper alone. The wrapper ends the test
    // here, before the variable accessors would work on an enemy that was not loaded.
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    TargetFoe();
    F(EnemyBrain_mf_NewTargetChance) = 100.0f;
    I(EnemyBrain_mi_BehaviorState) = 0;
    I(EnemyBrain_mi_HeldByActor) = 0;
    // Both limits belong to the accepted side. The offset (6, 8, 0) has length 10 and wants a new
    // target, while 9.9 does not. With a chance of 100 a roll of 100 still passes and 100.5 fails,
    // even at a distance of 30.
    const struct {
        MATH_tdst_Vector from;
        float r;
        int32_t wants;
    } cases[] = {
        {{10.0f, 0.0f, 0.0f}, 100.0f, 1}, {{6.0f, 8.0f, 0.0f}, 1.0f, 1},   {{9.9f, 0.0f, 0.0f}, 1.0f, 0},
        {{0.0f, 0.0f, 0.0f}, 50.0f, 0},   {{30.0f, 0.0f, 0.0f}, 100.5f, 0},
    };
    for (const auto& c : cases) {
        Vc(EnemyBrain_mv_AwayFromTarget) = c.from;
        // Starting from -1, which is neither answer, makes a call that writes nothing fail the
        // comparison. The other tests start their outputs the same way.
        int32_t wants = -1;
        EnemyBrain_fn_bWantsNewTarget(enemy, &wants, c.r);
        EXPECT_EQ(wants, c.wants) << c.from.x << "," << c.from.y << " r " << c.r;
    }
    // A distance of 20 and a roll of 1 would pass both limits, so the answer 0 below can come from
    // the lock alone. The lock is given by two words, one that enables it and one that holds it.
    Vc(EnemyBrain_mv_AwayFromTarget) = {20.0f, 0.0f, 0.0f};
    I(EnemyBrain_mi_TargetLockEnabled) = 1;
    I(EnemyBrain_mi_TargetLocked) = 1;
    int32_t wants = -1;
    EnemyBrain_fn_bWantsNewTarget(enemy, &wants, 1.0f);
    EXPECT_EQ(wants, 0) << "a locked target stays";
}

// The reach tests of the decision loops, from one enemy 2.6 by the mean
// of its offset from its foe, of reach 3 and reach bonus 1, changed one
// condition at a time.
TEST_F(Queries, AttackRangeAndNearRangeByTheMeanDistance) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // The mean distances sit close around the limits. Reach 3 takes 2.6; with the margin 2.5 still
    // passes and 2.6 does not; reach plus bonus is 4, so 3.9 is near and 4.1 is not. The refusals
    // use a mean of 1.0, so that distance cannot be what turns them down.
    const struct {
        const char* what;
        float mean;
        int32_t state, zone, slot, reserved;
        float own_height;
        bool target;
        int32_t in, in_margin, near;
    } cases[] = {
        {"within reach", 2.6f, 0, 0, 0, 0, 0.0f, true, 1, 0, 1},
        {"within reach and its margin", 2.5f, 0, 0, 0, 0, 0.0f, true, 1, 1, 1},
        {"a state that takes the margin", 2.6f, 11, 0, 0, 0, 0.0f, true, 0, 0, 1},
        {"beyond reach, within the bonus", 3.9f, 0, 0, 0, 0, 0.0f, true, 0, 0, 1},
        {"beyond the bonus", 4.1f, 0, 0, 0, 0, 0.0f, true, 0, 0, 0},
        {"in a zone", 1.0f, 0, 1, 0, 0, 0.0f, true, 0, 0, 0},
        {"another place of the ring", 1.0f, 0, 0, 2, 0, 0.0f, true, 0, 0, 0},
        {"the target reserved", 1.0f, 0, 0, 0, 0x18, 0.0f, true, 0, 0, 0},
        {"above its node's band", 1.0f, 0, 0, 0, 0, 1.5f, true, 0, 0, 0},
        {"no target", 1.0f, 0, 0, 0, 0, 0.0f, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        I(EnemyBrain_mo_Target) = 0;
        PlaceInAttackRange(true);
        // The target is cleared after PlaceInAttackRange, and the row's other values are written
        // after it too, so that they have the last word over whatever the helper has set.
        if (!c.target) I(EnemyBrain_mo_Target) = 0;
        F(EnemyBrain_mf_MeanTargetDistance) = c.mean;
        F(EnemyBrain_mf_ReachBonus) = 1.0f;
        I(EnemyBrain_mi_BehaviorState) = c.state;
        I(EnemyBrain_mb_InZone) = c.zone;
        I(EnemyBrain_mi_LayoutSlot) = c.slot;
        Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, c.own_height};
        // The value word with index 0 describes the actor in mk_Target0. The foe has to stand
        // there for the row's 0x18 to count against it.
        SetObject(director, "mk_Target0", foe);
        SetDirectorInt("mi_TargetCellValue0", c.reserved);
        int32_t in = -1, in_margin = -1, near = -1;
        EnemyBrain_fn_bIsInAttackRange(enemy, &in, 0);
        // The last argument is all that differs between the two calls. With 0 the mean is held
        // against the full reach, with 1 against the reach less its margin, except that state 11
        // takes the margin in either case: its 2.6 fails both.
        EnemyBrain_fn_bIsInAttackRange(enemy, &in_margin, 1);
        EnemyBrain_fn_bIsNearAttackRange(enemy, &near);
        EXPECT_EQ(in, c.in);
        EXPECT_EQ(in_margin, c.in_margin);
        EXPECT_EQ(near, c.near);
    }
}

// The attack test, from an enemy that may attack its foe 3 away on its
// level, changed one condition at a time.
TEST_F(Queries, CanAttackTheTargetOnlyWhenEveryConditionHolds) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    SetActions({}, {100, 101}, {2.0f, 4.0f});
    TargetFoe();
    ASSERT_NO_FATAL_FAILURE(HoldFoeSlot(1));
    AllowAttacksOnTarget0();
    // The first row passes everything and each later one spoils a condition. A roll of 10 is
    // within the chance of 50 and 60 is not; a height of 1.5 is above the maximum of 1. A distance
    // of 3.6 is still within the longer attack range of 4 but past the reach of 3.5.
    const struct {
        const char* what;
        float distance, height, roll;
        int32_t ready, zone;
        MATH_tdst_Vector sight;
        bool held;
        int32_t can;
    } cases[] = {
        {"all hold", 3.0f, 0.0f, 10.0f, 1, 0, {1.0f, 0.0f, 0.0f}, true, 1},
        {"the meter not ready", 3.0f, 0.0f, 10.0f, 0, 0, {1.0f, 0.0f, 0.0f}, true, 0},
        {"in a zone", 3.0f, 0.0f, 10.0f, 1, 1, {1.0f, 0.0f, 0.0f}, true, 0},
        {"the target too high", 3.0f, 1.5f, 10.0f, 1, 0, {1.0f, 0.0f, 0.0f}, true, 0},
        {"turned away from it", 3.0f, 0.0f, 10.0f, 1, 0, {-1.0f, 0.0f, 0.0f}, true, 0},
        {"beyond every attack", 4.2f, 0.0f, 10.0f, 1, 0, {1.0f, 0.0f, 0.0f}, true, 0},
        {"beyond the reach", 3.6f, 0.0f, 10.0f, 1, 0, {1.0f, 0.0f, 0.0f}, true, 0},
        {"the roll lost", 3.0f, 0.0f, 60.0f, 1, 0, {1.0f, 0.0f, 0.0f}, true, 0},
        {"not its place in the layout", 3.0f, 0.0f, 10.0f, 1, 0, {1.0f, 0.0f, 0.0f}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The limits are written again for each row, so that nothing a call may have changed
        // carries over into the next one.
        F(EnemyBrain_mf_AttackReach) = 3.5f;
        F(EnemyBrain_mf_AttackChance) = 50.0f;
        F(EnemyBrain_mf_AttackMinHeight) = -1.0f;
        F(EnemyBrain_mf_AttackMaxHeight) = 1.0f;
        I(EnemyBrain_mb_AttackReady) = c.ready;
        I(EnemyBrain_mb_InZone) = c.zone;
        Vc(EnemyBrain_mv_Sight) = c.sight;
        // This direction points from the target to the enemy, so the target lies towards positive
        // x. A sight of (1, 0, 0) therefore looks at it, and (-1, 0, 0) looks away.
        Vc(EnemyBrain_mv_AwayFromTargetDir) = {-1.0f, 0.0f, 0.0f};
        // The enemy may attack from the place it holds itself. In the last row the foe is entered
        // as the holder, which leaves the slot taken but not by the enemy.
        SetObject(director, "mak_SlotHolder", c.held ? enemy : foe, 0);
        int32_t can = -1;
        EnemyBrain_fn_bCanAttack(enemy, &can, c.distance, c.height, c.roll);
        EXPECT_EQ(can, c.can);
    }
}

// The loops' facing: the path point being walked, else the target; no way
// to face on the target itself.
TEST_F(Queries, TheCombatUpkeepFacesThePathOrTheTarget) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    I(EnemyBrain_mo_Target) = int32_t(Ref(foe));
    Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
    Vc(EnemyBrain_mv_Sight) = {1.0f, 0.0f, 0.0f};
    // Facing is worked out on the ground plane. The offset (3, 4, 1) loses its height, has length
    // 5 and gives (0.6, 0.8, 0). Against a sight of (1, 0, 0) the dot product is 0.6, so the angle
    // left to turn is acos(0.6), about 0.927 radians.
    Vc(EnemyBrain_mv_TargetPosition) = {3.0f, 4.0f, 1.0f};
    I(EnemyBrain_mi_PathIndex) = -1;
    EnemyBrain_fn_CombatUpkeep(enemy);
    EXPECT_NEAR(Vc(EnemyBrain_mv_WantedSight).x, 0.6f, 1e-5f);
    EXPECT_NEAR(Vc(EnemyBrain_mv_WantedSight).y, 0.8f, 1e-5f);
    EXPECT_EQ(Vc(EnemyBrain_mv_WantedSight).z, 0.0f);
    EXPECT_NEAR(F(EnemyBrain_mf_TurnAngleLeft), std::acos(0.6f), 1e-4f);

    // A point takes three floats, or 12 bytes, so this offset is the second point, the one that
    // index 1 selects. The target stays at (3, 4, 1), which shows that a walked path goes before
    // it: (0, -2, 0) normalises to (0, -1, 0).
    Vc(EnemyBrain_mav_PathPoints_Data + 12) = {0.0f, -2.0f, 0.0f};
    I(EnemyBrain_mi_PathIndex) = 1;
    EnemyBrain_fn_CombatUpkeep(enemy);
    EXPECT_NEAR(Vc(EnemyBrain_mv_WantedSight).x, 0.0f, 1e-5f);
    EXPECT_NEAR(Vc(EnemyBrain_mv_WantedSight).y, -1.0f, 1e-5f);

    // Index -1 means that no path is walked, so the target counts again. It now lies straight
    // above the enemy, and without its height the offset has length 0. Normalising that would
    // divide by zero, so the wanted sight must keep the -1 left by the step before.
    I(EnemyBrain_mi_PathIndex) = -1;
    Vc(EnemyBrain_mv_TargetPosition) = {0.0f, 0.0f, 2.0f};
    EnemyBrain_fn_CombatUpkeep(enemy);
    EXPECT_NEAR(Vc(EnemyBrain_mv_WantedSight).y, -1.0f, 1e-5f) << "nothing to face on the target";
    EXPECT_FALSE(std::isnan(Vc(EnemyBrain_mv_WantedSight).x));
}

TEST_F(Queries, ShouldAttackAtExactlyEightAndAHalfTakesTheFarBranch) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    TargetFoe();
    I(EnemyBrain_mi_Active) = 1;
    I(EnemyBrain_mi_AbilityFlags) = 0;
    I(EnemyBrain_mi_ActionRequest) = 0x08000000;
    I(EnemyBrain_mi_BehaviorState) = 10;
    I(EnemyBrain_mi_LayoutSlot) = 0;
    // With a range of 0 no distance used in this test counts as a direct attack, which leaves the
    // distance and layout rules to decide.
    F(EnemyBrain_mf_DirectAttackRange) = 0.0f;
    Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
    Vc(EnemyBrain_mv_LayoutDestination) = {1.0f, 0.0f, 0.0f};
    // The foe has a ring with free slots, and its last marked attack is 3 s old.
    int32_t ring = -1;
    MatrixLayout_AddActor(director, &ring, foe);
    // The words set below end in index 0, as mf_MarkedAttack0 does, so they describe the foe only
    // if its ring is the first one.
    ASSERT_EQ(ring, 0);
    FreeFoeSlots();
    // Three seconds are enough rest for the foe, while the one second set at the end of the test
    // is not.
    SetFloat(director, "mf_MarkedAttack0", Now() - 3.0f);
    // At 8.5 and beyond the enemy attacks. Just inside, at 8.49, it does not while its place in
    // the layout is on its own level, but it does when that place is 1.6 higher.
    const struct {
        float distance;
        float layout_height;
        int32_t expected;
    } cases[] = {{8.5f, 0.0f, 1}, {8.49f, 0.0f, 0}, {8.49f, 1.6f, 1}, {20.0f, 0.0f, 1}};
    for (const auto& c : cases) {
        // Only the height changes from row to row; the place itself stays at x = 1.
        Vc(EnemyBrain_mv_LayoutDestination).z = c.layout_height;
        const MATH_tdst_Vector p{0.0f, c.distance, 0.0f};
        int32_t out = -1;
        EnemyBrain_fn_bShouldAttack(enemy, &out, &p, 100.0f);
        EXPECT_EQ(out, c.expected) << c.distance << " " << c.layout_height;
    }
    // A distance of 9 is on the far side of 8.5, where the table has just answered 1. The two
    // refusals below thus come from the director's state and not from the distance.
    const MATH_tdst_Vector p{0.0f, 9.0f, 0.0f};
    int32_t out = -1;
    // The director reserves every slot of the foe's ring.
    for (int slot = 0; slot < 4; ++slot) SetObject(director, "mak_SlotHolder", director, slot);
    EnemyBrain_fn_bShouldAttack(enemy, &out, &p, 100.0f);
    EXPECT_EQ(out, 0) << "no free attacker slot";
    // Free again, but an attack on the foe was marked a second ago.
    for (int slot = 0; slot < 4; ++slot) SetObject(director, "mak_SlotHolder", nullptr, slot);
    SetFloat(director, "mf_MarkedAttack0", Now() - 1.0f);
    // The previous answer was also 0, so without this reset a call that wrote nothing would pass.
    out = -1;
    EnemyBrain_fn_bShouldAttack(enemy, &out, &p, 100.0f);
    EXPECT_EQ(out, 0) << "the foe still rests";
}

// A contact with a character counts for a second; cleared contact times
// (0) are no contact at all.
TEST_F(Queries, ACharacterContactCountsForASecondUntilCleared) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // Right after the start a cleared time would lie within the second.
    ASSERT_LT(Now(), 1.0f);
    F(EnemyBrain_mf_CharContactTime) = Now();
    // A cleared time is 0, and with the clock still below 1 s that is less than a second ago. The
    // test for a recent contact must therefore treat 0 as a value of its own and not merely as an
    // old time.
    EnemyBrain_fn_ClearContactTimes(enemy);
    int32_t early = -1;
    EnemyBrain_fn_bRecentCharContact(enemy, &early);
    EXPECT_EQ(early, 0) << "cleared at the start";
    // Three seconds at 60 frames each. From here on the times just inside and outside the limit,
    // such as Now() - 0.99, are well above 0 and cannot be mistaken for cleared ones.
    RunFrames(3 * 60);
    const struct {
        float ago;
        int32_t recent;
    } cases[] = {{0.0f, 1}, {0.5f, 1}, {0.99f, 1}, {1.01f, 0}, {5.0f, 0}};
    for (const auto& c : cases) {
        F(EnemyBrain_mf_CharContactTime) = Now() - c.ago;
        int32_t out = -1;
        EnemyBrain_fn_bRecentCharContact(enemy, &out);
        EXPECT_EQ(out, c.recent) << c.ago;
    }
    F(EnemyBrain_mf_CharContactTime) = Now();
    F(EnemyBrain_mf_ObjectContactTime) = Now();
    // One call clears both kinds of contact. Both times were set to the present just before, so
    // the zeros below must come from it.
    EnemyBrain_fn_ClearContactTimes(enemy);
    EXPECT_EQ(F(EnemyBrain_mf_CharContactTime), 0.0f);
    EXPECT_EQ(F(EnemyBrain_mf_ObjectContactTime), 0.0f);
    int32_t out = -1;
    EnemyBrain_fn_bRecentCharContact(enemy, &out);
    EXPECT_EQ(out, 0) << "cleared";
}

TEST_F(Queries, RecoveringWaitsTheSumOfTheLinkBitsTimes) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    I(EnemyBrain_mb_LinkWait) = 1;
    // Each of the two bits brings a waiting time of its own, and together they make 13 s. The
    // first run is 770 frames, about 12.8 s, which is still within the wait; 20 more frames make
    // about 13.2 s.
    I(EnemyBrain_mi_LinkFlags) = 0x400 | 0x2000;
    F(EnemyBrain_mf_LinkTime) = Now();
    int32_t out = -1;
    RunFrames(60 * 12 + 50);
    EnemyBrain_fn_bIsRecovering(enemy, &out);
    EXPECT_EQ(out, 1) << "within 13 s";
    RunFrames(20);
    EnemyBrain_fn_bIsRecovering(enemy, &out);
    EXPECT_EQ(out, 0) << "after 13 s";
    I(EnemyBrain_mb_LinkWait) = 0;
    // The link time is fresh again, so by the clock alone the enemy would still be recovering. The
    // cleared wait flag is what gives the 0.
    F(EnemyBrain_mf_LinkTime) = Now();
    EnemyBrain_fn_bIsRecovering(enemy, &out);
    EXPECT_EQ(out, 0) << "not on a link";
}

TEST_F(Queries, SightVectorBySpawnerModeAndLinkState) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    Vc(EnemyBrain_mv_Sight) = {0.0f, 1.0f, 0.0f};
    F(EnemyBrain_mf_OrderRange) = 8.0f;
    I(EnemyBrain_mo_Spawner) = int32_t(Ref(director));
    // The sight is a unit vector along y, so y shows the length directly. In mode 0 the order
    // range of 8 applies, cut to 4 on a link. In mode 1 ability 2 keeps the 8, and without it the
    // length is 100. On a link in mode 1, bit 0x80 keeps 100, bit 0x40 gives 4 and neither gives
    // 0.
    const struct {
        int32_t ability, mode, link_wait, link_flags;
        float length;
    } cases[] = {
        {0, 0, 0, 0, 8.0f},      {0, 0, 1, 0, 4.0f},      {2, 1, 0, 0, 8.0f},  {0, 1, 0, 0, 100.0f},
        {0, 1, 1, 0x80, 100.0f}, {0, 1, 1, 0x40, 4.0f},   {0, 1, 1, 0, 0.0f},
    };
    for (const auto& c : cases) {
        I(EnemyBrain_mi_AbilityFlags) = c.ability;
        ActorDirector_fn_SetMode(director, c.mode);  // the spawner's mode word
        I(EnemyBrain_mb_LinkWait) = c.link_wait;
        I(EnemyBrain_mi_LinkFlags) = c.link_flags;
        // Filled with 9 beforehand, so that a component left unwritten shows up, also in the row
        // where the whole vector must be 0.
        MATH_tdst_Vector v{9, 9, 9};
        EnemyBrain_fn_GetSightVector(enemy, &v);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, c.length) << c.ability << " " << c.mode << " " << c.link_wait << " " << c.link_flags;
        EXPECT_EQ(v.z, 0.0f);
    }
}

TEST_F(Queries, SelectFlagsBySpawnerModeArmourAndAbility) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    I(EnemyBrain_mo_Spawner) = int32_t(Ref(director));
    // Bit 0x800 is added in each row, and 0x4 in mode 0 alone. In mode 1 bit 0x1 is lost unless
    // ability 2 is set, and armour takes away bit 0x2. So 0x3 becomes 0x807, 0x802, 0x803 or
    // 0x801. Bit 0x1000 passes through unchanged.
    const struct {
        int32_t select, mode, ability;
        float armour;
        int32_t flags;
    } cases[] = {
        {0x3, 0, 0, 0.0f, 0x807}, {0x3, 1, 0, 0.0f, 0x802}, {0x3, 1, 2, 0.0f, 0x803},
        {0x3, 1, 2, 1.0f, 0x801}, {0x1000, 1, 0, 1.0f, 0x1800},
    };
    for (const auto& c : cases) {
        I(EnemyBrain_mi_SelectFlags) = c.select;
        ActorDirector_fn_SetMode(director, c.mode);  // the spawner's mode word
        I(EnemyBrain_mi_AbilityFlags) = c.ability;
        F(EnemyBrain_mf_Armour) = c.armour;
        int32_t flags = 0;
        EnemyBrain_fn_GetSelectFlags(enemy, &flags);
        EXPECT_EQ(flags, c.flags) << std::hex << c.select << " mode " << c.mode;
    }
    // An enemy without a spawner is treated as in mode 0: even from empty select flags it gets
    // 0x800 and 0x4.
    I(EnemyBrain_mo_Spawner) = 0;
    I(EnemyBrain_mi_SelectFlags) = 0;
    int32_t flags = 0;
    EnemyBrain_fn_GetSelectFlags(enemy, &flags);
    EXPECT_EQ(flags, 0x804) << "without a spawner";
}

TEST_F(Queries, LayoutBeyondTargetNeverNormalisesANullDirection) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    TargetFoe();
    I(EnemyBrain_mi_LayoutSlot) = 0;
    I(EnemyBrain_mi_EventPending) = 0;
    F(EnemyBrain_mf_TargetDot) = 0.9f;
    F(EnemyBrain_mf_AttackReach) = 5.0f;
    F(EnemyBrain_mf_TargetRange) = 1.0f;
    I(EnemyBrain_mo_NavNode) = int32_t(Ref(foe));
    F(EnemyBrain_mf_NodeBandLow) = -1.0f;
    F(EnemyBrain_mf_NodeBandHigh) = 1.0f;
    Vc(EnemyBrain_mv_TargetPosition) = {3.0f, 0.0f, 0.0f};
    // Both directions are taken from the target at x = 3. For the first row the place is at +2 and
    // the enemy at -3, so they lie on opposite sides. In the third and fourth rows one of the two
    // offsets has length 0 and no direction, and the answer must be a plain 0.
    const struct {
        MATH_tdst_Vector layout, position;
        int32_t expected;
    } cases[] = {
        {{5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1},   // opposite sides
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0},   // same side
        {{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0},   // the place on the target
        {{5.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, 0},   // the enemy on the target
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0},   // no place
    };
    for (const auto& c : cases) {
        Vc(EnemyBrain_mv_LayoutDestination) = c.layout;
        Vc(EnemyBrain_mv_Position) = c.position;
        int32_t out = -1;
        EnemyBrain_fn_bLayoutBeyondTarget(enemy, &out);
        EXPECT_EQ(out, c.expected) << c.layout.x << " " << c.position.x;
    }
}

TEST_F(Queries, CanEngageOnlyWithoutALayoutCount) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    I(EnemyBrain_mb_Dead) = 0;
    I(EnemyBrain_mb_LinkWait) = 0;
    I(EnemyBrain_mi_HeldByActor) = 0;
    I(EnemyBrain_mo_Target) = 0;
    // The foe serves as the node, which only has to be an object here, since the height band is
    // written by hand as -1 to 1.
    I(EnemyBrain_mo_NavNode) = int32_t(Ref(foe));
    F(EnemyBrain_mf_NodeBandLow) = -1.0f;
    F(EnemyBrain_mf_NodeBandHigh) = 1.0f;
    F(EnemyBrain_mf_LeashDistance) = 50.0f;
    Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
    int32_t out = -1;
    EnemyBrain_fn_bCanEngage(enemy, &out, foe, 0);
    EXPECT_EQ(out, 1);
    // The 1 from the call before is still in the output, so the 0 expected here has to be written.
    // Only the layout count differs, 2 in place of 0.
    EnemyBrain_fn_bCanEngage(enemy, &out, foe, 2);
    EXPECT_EQ(out, 0);
    EnemyBrain_fn_bCanEngage(enemy, &out, nullptr, 0);
    EXPECT_EQ(out, 0);
    Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 1.5f};
    EnemyBrain_fn_bCanEngage(enemy, &out, foe, 0);
    EXPECT_EQ(out, 0) << "outside the height band";
    // Back on the node's level, so that the height cannot be what refuses the enemy in the last
    // check.
    Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
    // The director's word for the foe as one of its targets holds both
    // cost bits: the foe is unavailable.
    SetObject(director, "mk_Target0", foe);
    SetInt(director, "mi_TargetCellValue0", 0x18);
    EnemyBrain_fn_bCanEngage(enemy, &out, foe, 0);
    EXPECT_EQ(out, 0) << "an unavailable actor";
}

TEST_F(Queries, LifeAndStatusGettersAndTheModeWord) {
    // The extra objects are described before LoadEnemy, and fetched by name with Object only after
    // it has loaded the world.
    scriptmodel::ModelObject probe;
    probe.name = "Probe";
    probe.layout = "StatusProbe";
    Add(probe);
    scriptmodel::ModelObject spawner;
    spawner.name = "Spawner";
    spawner.layout = "Spawner";
    Add(spawner);
    AddPlain("Plain", {0.0f, 30.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    OBJ_tdst_GameObject* p = Object("Probe");
    ASSERT_NE(p, nullptr);
    I(EnemyBrain_mi_Life) = 7;
    I(EnemyBrain_mi_KnockHits) = 3;
    int32_t life = 0;
    EnemyBrain_fn_iGetLife(enemy, &life);
    // This getter adds the knock hits to the life, 7 + 3, unlike the main life getter tested
    // further down, which leaves them out.
    EXPECT_EQ(life, 10);

    SetInt(p, "mi_Word88", 12);
    SetInt(p, "mi_Word176", 0x40);
    int32_t status = -1;
    // The getter is handed the probe and not an object of its own model. It finds the status
    // because the word lies at offset 88; the next getter reads the word at offset 176.
    Oskarn_Boss_fn_iGetStatus(p, &status);
    EXPECT_EQ(status, 12);
    DrellBird_fn_iGetStatus(p, &status);
    EXPECT_EQ(status, 0x40);
    // The status follows from the state word, with flag 8 as a second input. State 7 gives 128
    // with the flag and 2 without it, state 8 without it gives 4, state 9 with it gives 64, and
    // state 3 gives 0.
    const struct {
        int32_t state, flags, status;
    } komodo[] = {{7, 8, 128}, {7, 0, 2}, {8, 0, 4}, {9, 8, 64}, {3, 8, 0}};
    for (const auto& k : komodo) {
        SetInt(p, "mi_Word24", k.state);
        SetInt(p, "mi_Word80", k.flags);
        DrellKomodo_fn_iGetStatus(p, &status);
        EXPECT_EQ(status, k.status) << k.state << " " << k.flags;
    }
    OBJ_tdst_GameObject* s = Object("Spawner");
    ASSERT_NE(s, nullptr);
    int32_t mode = -1;
    // The mode is kept in mi_Activity. The setter writes that word, and the getters of both the
    // spawner and the director read it back.
    ActorDirector_fn_SetMode(s, 1);
    EXPECT_EQ(GetInt(s, "mi_Activity"), 1);
    Spawner_fn_iGetMode(s, &mode);
    EXPECT_EQ(mode, 1);
    ActorDirector_fn_SetMode(s, 0);
    EXPECT_EQ(GetInt(s, "mi_Activity"), 0);
    ActorDirector_fn_iGetMode(s, &mode);
    EXPECT_EQ(mode, 0);
    // An object without variables reads 0.
    mode = -1;
    ActorDirector_fn_iGetMode(Object("Plain"), &mode);
    EXPECT_EQ(mode, 0);
    // A plain object has no mode word: nothing is written.
    ActorDirector_fn_SetMode(foe, 1);
    DrellBird_fn_iGetStatus(foe, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(Queries, SmallStateTests) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    int32_t out = -1;
    I(EnemyBrain_mb_LifeCounts) = 1;
    I(EnemyBrain_mi_Life) = 0;
    I(EnemyBrain_mi_KnockHits) = 2;
    // While life counts, the number passed in does not decide. At 1000 the enemy is not defeated
    // because two knock hits remain, and at 0 it is, once both life and knock hits are 0.
    EnemyBrain_fn_bIsDefeated(enemy, &out, 1000.0f);
    EXPECT_EQ(out, 0) << "the reserve still counts";
    I(EnemyBrain_mi_KnockHits) = 0;
    EnemyBrain_fn_bIsDefeated(enemy, &out, 0.0f);
    EXPECT_EQ(out, 1);
    // When life does not count, the number passed in decides instead: 1000 is defeated and 999 is
    // not, with life, knock hits and the ready flag all at 0.
    I(EnemyBrain_mb_LifeCounts) = 0;
    I(EnemyBrain_mb_ActReady) = 0;
    EnemyBrain_fn_bIsDefeated(enemy, &out, 1000.0f);
    EXPECT_EQ(out, 1);
    EnemyBrain_fn_bIsDefeated(enemy, &out, 999.0f);
    EXPECT_EQ(out, 0);
    // With the same values bIsDefeated has just answered 0 for 999. This test takes no such number
    // and answers 1.
    EnemyBrain_fn_bIsLifeless(enemy, &out);
    EXPECT_EQ(out, 1);
    I(EnemyBrain_mb_LinkWait) = 1;
    I(EnemyBrain_mi_LinkFlags) = 0;
    EnemyBrain_fn_bCanSee(enemy, &out);
    EXPECT_EQ(out, 0) << "on a link without sight bits";
    I(EnemyBrain_mi_LinkFlags) = 0x40;
    EnemyBrain_fn_bCanSee(enemy, &out);
    EXPECT_EQ(out, 1);
}

}  // namespace

namespace {

// A flying creature's life rounds to the nearest whole number, halves to
// the even one; an enemy's main life is its life alone.
TEST_F(Queries, LivesOfTheOtherGetters) {
    scriptmodel::ModelObject probe;
    probe.name = "Probe";
    probe.layout = "StatusProbe";
    Add(probe);
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    OBJ_tdst_GameObject* p = Object("Probe");
    ASSERT_NE(p, nullptr);
    const struct {
        float life;
        int32_t got;
    } cases[] = {{70.4f, 70}, {70.6f, 71}, {70.5f, 70}, {71.5f, 72}, {0.5f, 0}, {-1.5f, -2}, {0.0f, 0}};
    for (const auto& c : cases) {
        SetFloat(p, "mf_Word76", c.life);
        // Negative lives are in the table, so the starting value lies outside the expected
        // answers.
        int32_t got = -99;
        DrellBird_fn_iGetLife(p, &got);
        EXPECT_EQ(got, c.got) << c.life;
    }
    I(EnemyBrain_mi_Life) = 7;
    I(EnemyBrain_mi_KnockHits) = 3;
    int32_t life = 0;
    EnemyBrain_fn_iGetMainLife(enemy, &life);
    EXPECT_EQ(life, 7);
    // A model too small for the enemy's variables reads 0.
    life = -1;
    EnemyBrain_fn_iGetMainLife(p, &life);
    EXPECT_EQ(life, 0);
}

TEST_F(Queries, TheActionTestComparesAlternativeActionsOneHundredFiftyLower) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // With the alternative set on, actions 113, 114, 150 and 265 are compared after taking off
    // 150, so 113 matches -37 and 265 matches 115. Actions 112 and 149 are compared as they are.
    // With the set off nothing is shifted, and 265 is not 115.
    const struct {
        int alt;
        int32_t current, wanted, is;
    } cases[] = {
        {0, 113, 113, 1}, {1, 113, 113, 0}, {1, 113, -37, 1}, {1, 265, 115, 1}, {1, 150, 0, 1},
        {1, 149, 149, 1}, {1, 114, -36, 1}, {0, 265, 115, 0}, {1, 112, 112, 1},
    };
    for (const auto& c : cases) {
        I(EnemyBrain_mi_AltActionSet) = c.alt;
        int32_t is = -1;
        EnemyBrain_fn_bIsAction(enemy, &is, c.current, c.wanted);
        EXPECT_EQ(is, c.is) << c.alt << " " << c.current << " " << c.wanted;
    }
}

TEST_F(Queries, TheBackLedgeTestByTheGroundBehind) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // With gate 0 the answer is 0 either way. With no ground behind, priority 12 passes and 13
    // does not. With ground behind, priority 14 passes during action 0 but not during action 6,
    // and priority 12 fails.
    const struct {
        bool no_ground_behind;
        int gate, priority, action, answer;
    } cases[] = {
        {true, 1, 12, 6, 1},  {true, 1, 13, 0, 0},  {true, 0, 12, 0, 0},  {false, 1, 14, 0, 1},
        {false, 1, 14, 6, 0}, {false, 1, 12, 0, 0}, {false, 0, 14, 0, 0},
    };
    for (const auto& c : cases) {
        I(EnemyBrain_mi_SenseFlags) = c.no_ground_behind ? 0x800000 : 0;
        I(EnemyBrain_mi_FallAheadGate) = c.gate;
        I(EnemyBrain_mi_ActionPriority) = c.priority;
        AI_EvalFunc_ACTActionSet_C(enemy, c.action);
        // Makes sure the action was really taken on, since a row's answer is meant for that
        // current action.
        ASSERT_EQ(KitAction(), c.action);
        int32_t answer = -1;
        EnemyBrain_fn_bBackLedgeTest(enemy, &answer);
        EXPECT_EQ(answer, c.answer) << c.no_ground_behind << " " << c.gate << " " << c.priority << " " << c.action;
    }
}

}  // namespace
