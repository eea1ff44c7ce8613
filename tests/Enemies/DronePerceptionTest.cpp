// The boss drone's turning, its clear directions and the points it walks to.

#include <gtest/gtest.h>

#include <cmath>

#include "Enemies/DroneFixture.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using dronetest::DroneTest;

class DroneSenses : public DroneTest {
protected:
    void SetUp() override {
        DroneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadDrone());
    }
    MATH_tdst_Vector Sight() {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(drone, &s);
        return s;
    }
    MATH_tdst_Vector Point(int32_t mode) {
        // No case expects this point, so a function that writes nothing is noticed.
        MATH_tdst_Vector p{9, 9, 9};
        Oskarn_Boss_fn_vGetCombatPoint(drone, &p, mode);
        return p;
    }
    // The free directions as they stand (not computed again).
    void Directions(int32_t bits) {
        SetInt(drone, "mi_FreeDirections", bits);
        // Stamping the bits with the current time makes them count as fresh; otherwise the
        // function could compute its own and replace the ones under test.
        SetFloat(drone, "mf_FreeDirTime", AI_EvalFunc_TIMEGet_C());
    }
};

void ExpectNear(MATH_tdst_Vector a, MATH_tdst_Vector b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

// Straight behind is the awkward case for a turn: sight and target are exactly opposite, so
// neither side is nearer and the direction of turning is undefined. Hence the check for finite
// values at every step.
TEST_F(DroneSenses, TurningToAPointStraightBehindClosesInAndSnapsExactly) {
    const MATH_tdst_Vector behind{0.0f, -2.0f, 0.0f};
    int32_t done = 0;
    int calls = 0;
    // Larger than pi, the greatest angle possible, so the first comparison passes.
    float last_angle = 4.0f;
    while (!done && calls < 1000) {
        RunFrames(1);  // the turn is a share of the frame's time
        // The kept sight is refreshed by hand, since no track does it here and the next step has
        // to start from where the last one ended.
        SetVector(drone, "mv_Sight", Sight());
        Oskarn_Boss_fn_bTurnTo(drone, &done, &behind, 1.0f);
        const MATH_tdst_Vector s = Sight();
        ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << calls;
        // The angle to the -y direction: a sight of (0, 1) gives acos(-1), about 3.14. The clamp
        // keeps rounding from pushing the cosine past 1, which would make acos return NaN.
        const float angle = std::acos(std::clamp(-s.y / std::hypot(s.x, s.y), -1.0f, 1.0f));
        if (!done) {
            EXPECT_LT(angle, last_angle) << "it turns at every call";
            // 0.017453 is one degree in radians, and the factor 0.99 leaves room for rounding.
            EXPECT_GE(angle, 0.017453f * 0.99f) << "done only within the last degree";
        }
        last_angle = angle;
        ++calls;
    }
    EXPECT_EQ(done, 1);
    EXPECT_GT(calls, 10) << "a share of the angle a frame, not at once";
    ExpectNear(Sight(), {0.0f, -1.0f, 0.0f});
    // A point at its own place: nothing to turn to, done.
    const MATH_tdst_Vector here{0.0f, 0.0f, 0.0f};
    // Reset so that the 1 below comes from this call and not from the loop.
    done = 0;
    Oskarn_Boss_fn_bTurnTo(drone, &done, &here, 1.0f);
    EXPECT_EQ(done, 1);
    ExpectNear(Sight(), {0.0f, -1.0f, 0.0f});
}

TEST_F(DroneSenses, CombatPointsByModeAndDistance) {
    struct Case {
        const char* what;
        int32_t mode;
        float foe_y;
        MATH_tdst_Vector motion;
        int32_t bits;
        MATH_tdst_Vector point;
    };
    // The drone stands at the origin, so each expected point is also its offset from the drone. A
    // foe moving 0.1 along x shifts the intercept point by 9, ninety times the motion. On the far
    // ring a foe at 6 gives 3, three units short of it; on the far side mode it gives 2.5.
    const Case cases[] = {
        {"intercept, standing", 1, 5.0f, {0, 0, 0}, 0, {0, 5, 0}},
        {"intercept, moving", 1, 5.0f, {0.1f, 0, 0}, 0, {9, 5, 0}},
        {"ring, between 3 and 4", 4, 3.5f, {0, 0, 0}, 0x200, {0, 0, 0}},
        {"ring, far", 4, 6.0f, {0, 0, 0}, 0, {0, 3, 0}},
        {"ring, near, behind clear", 4, 2.0f, {0, 0, 0}, 0x200, {0, -2, 0}},
        {"ring, near, behind blocked", 4, 2.0f, {0, 0, 0}, 0, {0, 0, 0}},
        {"side, near", 2, 2.0f, {0, 0, 0}, 0x200, {0, -1.5f, 0}},
        {"side, far", 2, 6.0f, {0, 0, 0}, 0, {0, 2.5f, 0}},
        {"side, between, moving", 2, 3.5f, {0, 0.2f, 0}, 0x1000, {0, 3, 0}},
        {"another mode", 3, 2.0f, {0, 0, 0}, 0x200, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceFoe({0.0f, c.foe_y, 0.0f});
        SetVector(drone, "mv_TargetMotion", c.motion);
        // Set anew for each case, as the bits of the previous one would otherwise still decide
        // which points are open.
        Directions(c.bits);
        ExpectNear(Point(c.mode), c.point);
    }
}

TEST_F(DroneSenses, AStandingTargetTestsTheSidesAMovingOneItsWay) {
    // Beside the fixture's wall (x 5 to 6): one side of the drone is blocked.
    PlaceDrone({3.5f, 0.0f, 0.0f});
    PlaceFoe({3.5f, 2.0f, 0.0f});
    SetVector(drone, "mv_TargetMotion", {0, 0, 0});
    int32_t bits = 0;
    Oskarn_Boss_fn_iGetFreeDirections(drone, &bits);
    // Both the line to the target (0x100) and the way behind (0x200) run along y, parallel to the
    // wall, and are open.
    EXPECT_EQ(bits & 0x300, 0x300);
    EXPECT_EQ(bits & 0x5000, 0);
    // Exactly one of 0x400 and 0x800 is set; the test leaves open which bit stands for which side.
    EXPECT_EQ(__builtin_popcount(unsigned(bits & 0xC00)), 1) << "the wall's side is shut";
    EXPECT_EQ(GetInt(drone, "mi_FreeDirections"), bits);
    SetVector(drone, "mv_TargetMotion", {0.0f, 1.0f, 0.0f});
    Oskarn_Boss_fn_iGetFreeDirections(drone, &bits);
    // With the target moving, 0x1000 and 0x4000 are tested in place of the two side bits, which
    // stay 0.
    EXPECT_EQ(bits & 0x5000, 0x5000);
    EXPECT_EQ(bits & 0xC00, 0);
    // The target behind the wall: its line is shut.
    PlaceFoe({7.0f, 0.0f, 0.0f});
    // The line from x 3.5 to x 7 crosses the wall at 5 to 6.
    Oskarn_Boss_fn_iGetFreeDirections(drone, &bits);
    EXPECT_EQ(bits & 0x100, 0);
}

TEST_F(DroneSenses, TheHorizontalDistanceIgnoresHeight) {
    const MATH_tdst_Vector a{1.0f, 2.0f, 3.0f}, b{1.0f, 2.0f, -7.0f}, c{4.0f, 6.0f, 0.0f};
    float d = -1.0f;
    // The points a and b differ only in height, by 10, so the result is exactly 0. From a to c the
    // steps are 3 and 4, giving 9 + 16 = 25 squared and 5 as the plain distance.
    fn_fDistanceSquaredXY(drone, &d, &a, &b);
    EXPECT_EQ(d, 0.0f);
    fn_fDistanceSquaredXY(drone, &d, &a, &c);
    EXPECT_FLOAT_EQ(d, 25.0f);
    Oskarn_Boss_fn_fDistanceXY(drone, &d, &a, &c);
    EXPECT_FLOAT_EQ(d, 5.0f);
}

}  // namespace
