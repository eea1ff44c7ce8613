// Where a teleporting enemy reappears: the walk toward the wanted place and
// the ring search behind it on the navigation grid, the choice of that
// place about the target, and the drop onto the ground.

#include <cmath>
#include <string>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainTeleport.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using enemydecide::DecisionTest;

// 16 x 16 cells of one unit over -8..8.
constexpr const char* kOpenGrid = "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\n";

class TeleportSpot : public DecisionTest {
protected:
    void Load(const std::string& walls = "") {
        SetWorldGrid(std::string(kOpenGrid) + walls);
        ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    }
    MATH_tdst_Vector Spot(MATH_tdst_Vector from, MATH_tdst_Vector to, float radius = 25.0f) {
        MATH_tdst_Vector out{-1.0f, -1.0f, -1.0f};
        EnemyBrain_fn_FindTeleportSpot(enemy, &out, radius, &from, &to);
        return out;
    }
    MATH_tdst_Vector At() const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(enemy, &p);
        return p;
    }
    bool Reported(const std::string& text) {
        for (const std::string& r : Reports())
            if (r == text) return true;
        return false;
    }
};

#define EXPECT_VEC(v, ex, ey, ez)          \
    do {                                   \
        EXPECT_NEAR((v).x, (ex), 1e-4f);   \
        EXPECT_NEAR((v).y, (ey), 1e-4f);   \
        EXPECT_NEAR((v).z, (ez), 1e-4f);   \
    } while (0)

TEST_F(TeleportSpot, AFreeLineEndsAtTheLastPointTestedShortOfTheDestination) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Four units in steps of 0.9: the last free point is 3.6 along.
    EXPECT_VEC(Spot({0.5f, 0.5f, 0.0f}, {4.5f, 0.5f, 0.0f}), 4.1f, 0.5f, 0.0f);
    // Less than a step away: the first point is the answer, the start itself.
    EXPECT_VEC(Spot({0.5f, 0.5f, 0.0f}, {1.2f, 0.5f, 0.0f}), 0.5f, 0.5f, 0.0f);
}

// A wall from world x 2 to the grid's edge with the destination inside it:
// the walk from the start stops at the wall and the rings behind the
// destination are searched back toward the start; within a ring the widest
// free point wins, the first of equals.
TEST_F(TeleportSpot, ABlockedLineSearchesRingsBehindTheDestination) {
    const struct {
        const char* what;
        float radius;
        MATH_tdst_Vector spot;
    } cases[] = {
        {"the first free ring is 5 units back", 25.0f, {1.5f, -4.5f, 0.0f}},
        {"the rings end before a free one", 5.0f, {0.0f, 0.0f, 0.0f}},
    };
    ASSERT_NO_FATAL_FAILURE(Load("wall = 10 0 15 15\n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MATH_tdst_Vector s = Spot({0.5f, 0.5f, 0.0f}, {6.5f, 0.5f, 0.0f}, c.radius);
        EXPECT_VEC(s, c.spot.x, c.spot.y, c.spot.z);
    }
}

TEST_F(TeleportSpot, AWallOnTheWayMakesTheFirstRingTakeItsWidestFreePoint) {
    // One wall cell at world (2..3, 0..1) between start and destination.
    ASSERT_NO_FATAL_FAILURE(Load("wall = 10 8 10 8\n"));
    // Ring 0 is the destination itself and never wins; ring 1 is the column
    // one unit back, whose two ends are equally wide: the first (k = -1).
    EXPECT_VEC(Spot({0.5f, 0.5f, 0.0f}, {4.5f, 0.5f, 0.0f}), 3.5f, -0.5f, 0.0f);
}

TEST_F(TeleportSpot, TheSamePointTwiceGivesTheNullVector) {
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_VEC(Spot({0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}), 0.0f, 0.0f, 0.0f);
}

struct PlaceCase {
    const char* what;
    std::string walls;
    MATH_tdst_Vector layout;  // relative to the target
    float reach;
    MATH_tdst_Vector spot;    // relative to the target
};

class TeleportPlace : public TeleportSpot, public testing::WithParamInterface<PlaceCase> {};

// The target at (-4.5, -4.5), the enemy at the origin (its layout position
// there is the null vector, so its path point is the anchor).
TEST_P(TeleportPlace, TheEnemyLandsNearTheTargetAtItsReach) {
    const PlaceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(c.walls));
    const MATH_tdst_Vector t{-4.5f, -4.5f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(foe, &t);
    TargetFoe();
    I(EnemyBrain_mi_PathIndex) = -1;
    Vc(EnemyBrain_mv_LayoutDestination) = {t.x + c.layout.x, t.y + c.layout.y, 0.0f};
    F(EnemyBrain_mf_AttackReach) = c.reach;
    F(EnemyBrain_mf_ReachBonus) = 0.0f;
    EnemyBrain_fn_TeleportToTarget(enemy);
    EXPECT_VEC(At(), t.x + c.spot.x, t.y + c.spot.y, 0.0f);
    EXPECT_VEC(Vc(EnemyBrain_mv_Position), t.x + c.spot.x, t.y + c.spot.y, 0.0f);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), 0);
    EXPECT_FALSE(Reported("AI Error: Bad Path Destination"));
}

// Beyond the reach R (4) the place is 2 from the target, nearer it is at
// R - 0.5; the walk then stops up to 0.9 short of it (1.8 and 2.7). A taken
// cell there turns the place 1.5 to the side.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeleportPlace,
    testing::Values(PlaceCase{"beyond the reach", "", {6.0f, 0.0f, 0.0f}, 4.0f, {1.8f, 0.0f, 0.0f}},
                    PlaceCase{"within the reach", "", {3.0f, 0.0f, 0.0f}, 4.0f, {2.7f, 0.0f, 0.0f}},
                    PlaceCase{"a taken cell", "wall = 5 3 5 3\n", {6.0f, 0.0f, 0.0f}, 4.0f, {0.0f, -0.9f, 0.0f}}));

TEST_F(TeleportSpot, AnEnemyWithin1Point5OfItsDestinationStays) {
    ASSERT_NO_FATAL_FAILURE(Load());
    TargetFoe();
    I(EnemyBrain_mi_PathIndex) = 0;
    E<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0) = {1.4f, 0.0f, 0.0f};
    EnemyBrain_fn_TeleportToTarget(enemy);
    EXPECT_VEC(At(), 0.0f, 0.0f, 0.0f);
    EXPECT_VEC(E<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0), 1.4f, 0.0f, 0.0f);
}

TEST_F(TeleportSpot, TooCloseADestinationIsReportedOnTheTarget) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector t{-4.5f, -4.5f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(foe, &t);
    TargetFoe();
    I(EnemyBrain_mi_PathIndex) = -1;
    Vc(EnemyBrain_mv_LayoutDestination) = {-4.0f, -4.5f, 0.0f};
    // Within R = 1: the place is R - 0.5 from the target, less than a step.
    F(EnemyBrain_mf_AttackReach) = 1.0f;
    EnemyBrain_fn_TeleportToTarget(enemy);
    EXPECT_TRUE(Reported("AI Error: The Teleport Target position is ON the target"));
}

// Without a target or a goal object no place is found: the enemy stays
// where it vanished instead of dropping near the world's origin.
TEST_F(TeleportSpot, NoPlaceLeavesTheEnemyWhereItWas) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector here{0.0f, 0.0f, 0.0f};
    I(EnemyBrain_mo_Target) = 0;
    I(EnemyBrain_mo_NavNode) = 0;
    I(EnemyBrain_mi_PathIndex) = -1;
    Vc(EnemyBrain_mv_LayoutDestination) = {-4.5f, -4.5f, 0.0f};
    const MATH_tdst_Vector start{3.0f, 3.0f, 0.5f};
    AI_EvalFunc_OBJPosSet_C(enemy, &start);
    Vc(EnemyBrain_mv_Position) = here;
    EnemyBrain_fn_TeleportToTarget(enemy);
    EXPECT_TRUE(Reported("AI Error: Bad Path Destination"));
    EXPECT_VEC(At(), 3.0f, 3.0f, 0.5f);
}

TEST_F(TeleportSpot, TheDropNeedsGroundBelowAndStepsOutOfAWallCell) {
    ASSERT_NO_FATAL_FAILURE(Load("wall = 8 8 8 8\n"));
    const uint32_t self = Ref(enemy);
    int32_t out = -1;
    const MATH_tdst_Vector off{30.0f, 0.0f, 0.0f};
    EnemyBrain_fn_bDropOnGround(enemy, &out, self, &off, 15.0f);
    EXPECT_EQ(out, 0) << "no ground out there";
    EXPECT_VEC(At(), 0.0f, 0.0f, 0.0f);
    const MATH_tdst_Vector free_place{-2.5f, -2.5f, 1.0f};
    EnemyBrain_fn_bDropOnGround(enemy, &out, self, &free_place, 15.0f);
    EXPECT_EQ(out, 1);
    EXPECT_VEC(At(), -2.5f, -2.5f, 0.0f);
    // Landing in the wall cell at world (0..1, 0..1) moves one unit aside,
    // to the enemy's right first.
    const MATH_tdst_Vector wall_place{0.5f, 0.5f, 0.0f};
    EnemyBrain_fn_bDropOnGround(enemy, &out, self, &wall_place, 15.0f);
    EXPECT_EQ(out, 1);
    const MATH_tdst_Vector p = At();
    EXPECT_NEAR(std::hypot(p.x - 0.5f, p.y - 0.5f), 1.0f, 1e-4f);
    EXPECT_EQ(I(EnemyBrain_mi_CellHere) & 0x20, 0) << "out of the wall";
}

}  // namespace
