// The geometry the hero's tracks share: crossings with planes, projections,
// sides of ledges and objects, bounded interpolation, travel times and the
// reach along a rope.

#include <cmath>
#include <limits>

#include "GameScripts/Hero/TarvoGeometry.h"
#include "Hero/HeroBodyFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using herobody::HeroBodyTest;

// Comparisons with NaN are false, so a range test written the wrong way round would let it
// through. The cases using it pin down the refusal.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The answer that stands for no crossing at all; callers have to compare against it before using
// the point.
constexpr MATH_tdst_Vector kNoPoint = {100000, 100000, 100000};

void ExpectNear(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Geometry, SegmentsAndLinesCrossAPlaneOnlyWhereTheyReachIt) {
    // The plane is z = 1. The segment from z = 2 to z = 3 stops above it, so only the endless
    // line, followed backwards, reaches (1, 1, 1). A segment whose end lies on the plane does
    // count as crossing.
    const MATH_tdst_Vector p = {0, 0, 1}, up = {0, 0, 1};
    const struct {
        const char* name;
        MATH_tdst_Vector a, b, segment, line;
    } cases[] = {
        {"crossing", {2, 0, 0}, {2, 0, 4}, {2, 0, 1}, {2, 0, 1}},
        {"parallel", {0, 0, 3}, {5, 1, 3}, kNoPoint, kNoPoint},
        {"short of it", {1, 1, 2}, {1, 1, 3}, kNoPoint, {1, 1, 1}},
        {"ending on it", {0, 3, 1}, {0, 3, 2}, {0, 3, 1}, {0, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MATH_tdst_Vector r{};
        Tarvo_fn_vIntersectSegmentPlane(nullptr, &r, &p, &up, &c.a, &c.b);
        ExpectNear(r, c.segment);
        Tarvo_fn_vIntersectLinePlane(nullptr, &r, &p, &up, &c.a, &c.b);
        ExpectNear(r, c.line);
    }
}

TEST(Geometry, APointMovesAlongTheDirectionOntoThePlane) {
    // Only a normal is passed, so the plane goes through the origin. The point may travel against
    // the direction: from (1, 2, 3) along (1, 0, 1) it takes -3 steps and lands on (-2, 2, 0). A
    // direction parallel to the plane never meets it, and the point comes back unchanged.
    const MATH_tdst_Vector n = {0, 0, 1};
    const struct {
        const char* name;
        MATH_tdst_Vector q, d, result;
    } cases[] = {
        {"straight down", {1, 2, 3}, {0, 0, 1}, {1, 2, 0}},
        {"slanted", {1, 2, 3}, {1, 0, 1}, {-2, 2, 0}},
        {"along the plane", {1, 2, 3}, {1, 0, 0}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MATH_tdst_Vector r{};
        Tarvo_fn_vProjectAlongOnPlane(nullptr, &r, &c.q, &n, &c.d);
        ExpectNear(r, c.result);
    }
}

TEST(Geometry, TheSideOfALedgeIsAQuarterTurnClockwiseOnTheGround) {
    MATH_tdst_Vector a = {0, 0, 5}, b = {3, 0, -2}, r{};
    Tarvo_fn_vGetSideDirection(nullptr, &r, &a, &b);
    // Once the heights are dropped, the ledge runs along +x, and a clockwise quarter turn gives
    // -y. The result has length 1 although the points are 3 apart.
    ExpectNear(r, {0, -1, 0});
    EXPECT_EQ(a.z, 0.0f);  // the caller's points are flattened
    EXPECT_EQ(b.z, 0.0f);
}

TEST(Geometry, WithinABoxOfTheDistanceOnEveryAxis) {
    const MATH_tdst_Vector a = {1, 1, 1};
    const struct {
        MATH_tdst_Vector b;
        float distance;
        int32_t within;
    } cases[] = {
        {{1.5f, 0.5f, 1.5f}, 0.5f, 1},
        {{1.5f, 0.5f, 1.6f}, 0.5f, 0},
        {{1, 1, 1}, 0.0f, 1},
        {{1, 1, kNaN}, 10.0f, 0},
    };
    for (const auto& c : cases) {
        int32_t r = -1;
        Tarvo_fn_bIsWithinBox(nullptr, &r, &a, &c.b, c.distance);
        EXPECT_EQ(r, c.within) << c.b.x << " " << c.b.y << " " << c.b.z << " within " << c.distance;
    }
}

TEST(Geometry, BoundedInterpolationAndTravelTimeRefuseWhatTheyCannotMean) {
    // The result is lo + coef * (hi - lo), so 0.5 between 2 and 6 gives 4. A coefficient outside 0
    // to 1 is not clamped to the nearer bound: it gives 0, which can lie outside the bounds, as do
    // reversed bounds and NaN.
    const struct {
        float coef, lo, hi, result;
    } bounded[] = {
        {0.5f, 2, 6, 4}, {1.5f, 2, 6, 0}, {-0.1f, 2, 6, 0}, {0.5f, 6, 2, 0}, {kNaN, 2, 6, 0}, {1.0f, 2, 6, 6},
    };
    for (const auto& c : bounded) {
        float r = -1;
        Tarvo_fn_fGetCoefNormWithBoundary(nullptr, &r, c.coef, c.lo, c.hi);
        EXPECT_EQ(r, c.result) << c.coef << " in [" << c.lo << ", " << c.hi << "]";
    }
    // 10 at speed 4 takes 2.5. A negative distance, a NaN speed or a speed as low as 0.0009 gives
    // 0 rather than a negative, undefined or enormous time, so a caller can't tell a refusal from
    // having arrived.
    const struct {
        float distance, speed, result;
    } travel[] = {
        {10, 4, 2.5f}, {-1, 4, 0}, {10, 0.0009f, 0}, {10, kNaN, 0}, {0, 0.001f, 0},
    };
    for (const auto& c : travel) {
        float r = -1;
        Tarvo_fn_fGetTimeToTravelAtSpeed(nullptr, &r, c.distance, c.speed);
        EXPECT_EQ(r, c.result) << c.distance << " at " << c.speed;
    }
}

class ObjectGeometry : public HeroBodyTest {};

TEST_F(ObjectGeometry, ADirectionSnapsToTheNearestSideOfTheObject) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    // The axes are read from the loaded hero rather than written down, so the cases hold whichever
    // way he faces.
    MATH_tdst_Vector sight{}, x{};
    AI_EvalFunc_OBJSightGet_C(hero, &sight);
    AI_EvalFunc_OBJAxisXGet_C(hero, &x);
    const auto scaled = [](const MATH_tdst_Vector& v, float f) { return MATH_tdst_Vector{v.x * f, v.y * f, v.z * f}; };
    // Leans the first axis toward the second by a share below 1, so the first stays the nearest
    // side: 0.9 is about 42 degrees off, just under the 45 where the sides would swap. The added
    // height of 3 makes the flattening matter.
    const auto mix = [](const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float fb) {
        return MATH_tdst_Vector{a.x + b.x * fb, a.y + b.y * fb, a.z + 3.0f};
    };
    const struct {
        const char* name;
        MATH_tdst_Vector direction, result;
    } cases[] = {
        {"ahead", mix(sight, x, 0.3f), sight},
        {"along x", mix(x, sight, -0.5f), x},
        {"against x", mix(scaled(x, -1), sight, 0.9f), scaled(x, -1)},
        {"behind", mix(scaled(sight, -1), x, 0.2f), scaled(sight, -1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call changes the direction it is given, so it works on a copy and the table stays as
        // written.
        MATH_tdst_Vector direction = c.direction, r{};
        Tarvo_fn_vSnapToObjectSide(hero, &r, hero, &direction);
        ExpectNear(r, c.result);
        EXPECT_EQ(direction.z, 0.0f);  // flattened and normalised in place
        EXPECT_NEAR(std::hypot(direction.x, direction.y), 1.0f, 1e-5f);
    }
}

TEST_F(ObjectGeometry, TheReachAlongARopeIsItsClampedLengthOrTheDistanceOverTen) {
    AddManifest("[object 0x0B1A0020]\nworld = 0x0B100003\nname = \"Rope\"\n"
                "identity = BaseObject ExtendedObject\nposition = 12 0 0\n");
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    OBJ_tdst_GameObject* rope_object = Object(0x0B1A0020u);
    ASSERT_NE(rope_object, nullptr);
    MDF_tdst_Modifier* m = MDF_Create(rope_object, MDF_C_Type_Rope2D, nullptr);
    ASSERT_NE(m, nullptr);
    // The rope goes in at the head of the object's doubly linked list of modifiers. The old head
    // is linked both ways before the head pointer moves, and the check covers a list that was
    // empty.
    m->pst_Next = rope_object->pst_Extended->pst_Modifiers;
    if (m->pst_Next) m->pst_Next->pst_Prev = m;
    rope_object->pst_Extended->pst_Modifiers = m;
    auto* rope = static_cast<MDF_tdst_Rope2D*>(m->p_Data);
    rope->f_SegmentLength = 2.0f;
    rope->ul_SegmentCount = 10;  // 20 long: taken as 10
    const struct {
        MATH_tdst_Vector at;  // from the hero
        float result;
    } cases[] = {
        {{12, 0, 0}, 1.0f},  // beyond the rope's reach
        {{2, 0, 0}, 0.3f},   // nearer than 3
        {{6, 0, 0}, 0.6f},
    };
    for (const auto& c : cases) {
        MATH_tdst_Vector here{};
        AI_EvalFunc_OBJPosGet_C(hero, &here);
        // The rope is moved relative to the hero's current position, so the offset in the table is
        // the distance between them.
        here.x += c.at.x;
        AI_EvalFunc_OBJPosSet_C(rope_object, &here);
        float r = -1;
        Tarvo_fn_fGetRopeSwingCoef(hero, &r, rope_object);
        EXPECT_NEAR(r, c.result, 1e-4f) << "at " << c.at.x;
    }
}

}  // namespace
