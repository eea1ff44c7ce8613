// The combat orbit camera's automatic framing: the turn away from walls,
// the side and screen tests of the targets, the zoom when all is well
// inside, and a refused turn.
#include <cmath>
#include <cstring>
#include <vector>

#include "CombatFixture.h"
#include "GameScripts/Camera/CAMautoFrame.h"

namespace cammodes {
namespace {

// Puts the camera, walls and targets in place by hand, calls one framing function at a time and
// compares its result or the variables it wrote. Walls writes the wall flags directly, so the turn
// tests do not depend on the probe, which has a test of its own. The tests that judge the screen
// need the display filmed after the camera is placed. The bounds q1 to q7 are steps of an eighth
// of a turn, in radians.
constexpr float q1 = 0.785398f, q2 = 1.570796f, q3 = 2.356194f, q4 = 3.141593f;
constexpr float q5 = 3.926991f, q6 = 4.712389f, q7 = 5.497787f, kTwoPi = 6.283185f;

struct Span {
    float lo, hi;
};
// The flags e, s, w and n stand for walls towards +x, -y, -x and +y. A bearing in neither list
// means no turn, as with walls all round.
struct Row {
    int e, s, w, n;
    std::vector<Span> minus, plus;
};

// The turn-away table: where the camera turns -1 and +1 for each set of walls.
const Row kRows[] = {
    {0, 0, 0, 1, {{q2, q4}}, {{0.0f, q2}}},
    {0, 0, 1, 0, {{q4, q6}}, {{q2, q4}}},
    {0, 0, 1, 1, {{q3, q6}}, {{0.0f, q3}}},
    {0, 1, 0, 0, {{q6, kTwoPi}}, {{q4, q6}}},
    {0, 1, 0, 1, {}, {}},
    {0, 1, 1, 0, {{q5, kTwoPi}}, {{q2, q5}}},
    {0, 1, 1, 1, {{q4, q7}}, {{q1, q4}}},
    {1, 0, 0, 0, {{0.0f, q2}}, {{q6, kTwoPi}}},
    {1, 0, 0, 1, {{q1, q4}}, {{q6, kTwoPi}, {0.0f, q1}}},
    {1, 0, 1, 0, {{0.0f, q1}, {q4, q5}}, {{q7, kTwoPi}, {q3, q4}}},
    {1, 0, 1, 1, {{q2, q5}}, {{q7, kTwoPi}, {0.0f, q2}}},
    {1, 1, 0, 0, {{q7, kTwoPi}, {0.0f, q2}}, {{q4, q7}}},
    {1, 1, 0, 1, {{0.0f, 2.356195f}}, {{q5, kTwoPi}}},
    {1, 1, 1, 0, {{q6, kTwoPi}, {0.0f, q1}}, {{q3, q6}}},
    {1, 1, 1, 1, {}, {}},
};

// Open at both ends. A range across the zero bearing is written as two spans, such as q6 to kTwoPi
// and 0 to q1, so exactly 0 would match neither; the bearings tested run from 0.775 to 5.508.
bool Within(const std::vector<Span>& spans, float b) {
    for (const Span& s : spans)
        if (b > s.lo && b < s.hi) return true;
    return false;
}

class AutoFrame : public CombatCamera {
protected:
    void Walls(int e, int s, int w, int n) {
        SetInt(camera, "mi_WallPosX", e);
        SetInt(camera, "mi_WallNegY", s);
        SetInt(camera, "mi_WallNegX", w);
        SetInt(camera, "mi_WallPosY", n);
    }
    // The 9 is none of the expected turns, so a result left unwritten fails the test.
    int32_t Turn() {
        int32_t t = 9;
        Camera_fn_iGetTurnAwayFromWalls(camera, &t);
        return t;
    }
    // Films first because the side is judged on the screen, and the display's camera has to match
    // where the camera now stands.
    int32_t Side() {
        Film();
        int32_t s = 9;
        Camera_fn_iGetTargetsSide(camera, &s);
        return s;
    }
    // A target at the given screen offset straight ahead of the camera,
    // which looks along +y from the hero's side.
    void Targets(std::vector<float> xs) {
        // All eight entries are cleared so that a shorter list leaves none of a longer one behind.
        // At most three offsets fit: the enemy and the two extras.
        for (int k = 0; k < 8; ++k) SetObject(camera, "mk_Targets", nullptr, k);
        for (size_t k = 0; k < xs.size(); ++k) {
            OBJ_tdst_GameObject* t = k == 0 ? enemy : extra[k - 1];
            PutAt(t, {kHeroAt.x + xs[k], kHeroAt.y + 4.0f, 2.0f});
            SetObject(camera, "mk_Targets", t, static_cast<int>(k));
        }
    }
    void LoadFraming() {
        // The extras have to be added before Load builds the world; their objects are looked up
        // afterwards.
        for (int k = 0; k < 2; ++k) AddPlain("Extra" + std::to_string(k), {0.0f, 10.0f, 1.0f}, 0x0b300010u + k);
        ASSERT_NO_FATAL_FAILURE(Load());
        for (int k = 0; k < 2; ++k) extra.push_back(Object(0x0b300010u + k));
        // At the targets' height and 10 behind them, so an offset of 0 falls on the middle of the
        // screen.
        PutAt(camera, {kHeroAt.x, kHeroAt.y - 6.0f, 2.0f});
        Look(camera, {0.0f, 1.0f, 0.0f});
    }
    std::vector<OBJ_tdst_GameObject*> extra;
};

TEST_F(AutoFrame, TheTurnAwayFollowsTheTableJustInsideAndOutsideEachBound) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const float bounds[] = {q1, q2, q3, q4, q5, q6, q7};
    for (const Row& row : kRows) {
        Walls(row.e, row.s, row.w, row.n);
        for (float bound : bounds) {
            // With a wall at +y alone, 1.561 lies under q2 and turns +1, while 1.581 lies over it
            // and turns -1.
            for (float b : {bound - 0.01f, bound + 0.01f}) {
                SCOPED_TRACE(std::to_string(row.e) + std::to_string(row.s) + std::to_string(row.w) +
                             std::to_string(row.n) + " at " + std::to_string(b));
                AtBearing(b);
                const int32_t want = Within(row.minus, b) ? -1 : Within(row.plus, b) ? 1 : 0;
                EXPECT_EQ(Turn(), want);
            }
        }
    }
    Walls(0, 0, 0, 0);
    AtBearing(1.0f);
    EXPECT_EQ(Turn(), 0);
}

TEST_F(AutoFrame, TheSideOfTheTargetsCountsTheMiddleAsRight) {
    ASSERT_NO_FATAL_FAILURE(LoadFraming());
    Targets({0.0f});
    EXPECT_EQ(Side(), 1);
    Targets({-1.0f});
    EXPECT_EQ(Side(), 0);
    Targets({-1.0f, -0.5f});
    EXPECT_EQ(Side(), 0);
    Targets({-1.0f, 0.0f});
    EXPECT_EQ(Side(), 0) << "the middle is not in the right half's open range";
    // The order matters: the middle comes first and counts as right, and the -1.0 after it
    // contradicts that, so the answer is -1. An empty list gives -1 too.
    Targets({0.0f, -1.0f});
    EXPECT_EQ(Side(), -1);
    Targets({-1.0f, 1.0f});
    EXPECT_EQ(Side(), -1);
    Targets({});
    EXPECT_EQ(Side(), -1);
}

TEST_F(AutoFrame, WithoutTargetsEachStepComesCloserDownToTheLeastOffset) {
    ASSERT_NO_FATAL_FAILURE(LoadFraming());
    Targets({});
    // The count is a variable of its own, which Targets does not touch.
    SetInt(camera, "mi_TargetCount", 0);
    int32_t inside = 0;
    Camera_fn_bTargetsWellInside(camera, &inside);
    EXPECT_EQ(inside, 1);
    SetFloat(camera, "mf_DistanceOffset", -3.4f);
    SetFloat(camera, "mf_Distance", 4.6f);
    SetVector(camera, "mv_Position", PositionOf(camera));
    // Steps of 0.25 from -3.4; the third would reach -4.15 and is held at -4.0, which leaves a
    // distance of 4.0.
    const float want[] = {-3.65f, -3.9f, -4.0f, -4.0f};
    for (float w : want) {
        Camera_fn_AutoFrame(camera);
        EXPECT_NEAR(GetFloat(camera, "mf_DistanceOffset"), w, 1e-5f);
        EXPECT_NEAR(GetFloat(camera, "mf_Distance"), 8.0f + w, 1e-5f);
        EXPECT_EQ(GetFloat(camera, "mf_YawStep"), 0.0f);
    }
}

TEST_F(AutoFrame, ARefusedTurnLeavesThePlaceBitForBitAndStartsNoBlend) {
    ASSERT_NO_FATAL_FAILURE(LoadFraming());
    Walls(1, 1, 1, 1);
    // The goal stands 0.5 above the place, so one copied over the other would show.
    const MATH_tdst_Vector position{-6.3f, -5.7f, 2.1f}, goal{-6.3f, -5.7f, 2.6f};
    SetVector(camera, "mv_Position", position);
    SetVector(camera, "mv_GoalPosition", goal);
    SetFloat(camera, "mf_YawStep", 0.1f);
    Camera_fn_ApplyOrbit(camera, 1);
    const MATH_tdst_Vector p = GetVector(camera, "mv_Position"), g = GetVector(camera, "mv_GoalPosition");
    EXPECT_EQ(std::memcmp(&p, &position, sizeof p), 0);
    EXPECT_EQ(std::memcmp(&g, &goal, sizeof g), 0);
    EXPECT_EQ(GetInt(camera, "mi_BlendActive"), 0);
    // Without walls the same turn is taken, and blended.
    Walls(0, 0, 0, 0);
    // The test changes nothing but the wall flags between the two calls.
    Camera_fn_ApplyOrbit(camera, 1);
    EXPECT_GT(camplace::Distance(GetVector(camera, "mv_Position"), position), 0.1f);
    EXPECT_EQ(GetInt(camera, "mi_BlendActive"), 1);
}

TEST_F(AutoFrame, OffScreenCodesStayAfterTheTargetComesBack) {
    ASSERT_NO_FATAL_FAILURE(LoadFraming());
    struct Case {
        MATH_tdst_Vector at;
        int32_t code;
    };
    // Off the left, the right, the top; then back in the middle.
    const Case cases[] = {{{kHeroAt.x - 40.0f, kHeroAt.y + 4.0f, 2.0f}, Camera_C_OffLeft},
                          {{kHeroAt.x + 40.0f, kHeroAt.y + 4.0f, 2.0f}, Camera_C_OffRight},
                          {{kHeroAt.x, kHeroAt.y + 4.0f, 60.0f}, Camera_C_OffTopBottom}};
    // Filming once is enough: the camera stays and only the target moves.
    Film();
    for (const Case& c : cases) {
        PutAt(enemy, c.at);
        int32_t none = 9;
        Camera_fn_bMarkTargetsOffScreen(camera, &none);
        EXPECT_EQ(none, 0);
        EXPECT_EQ(GetInt(camera, "mi_TargetSide", 0), c.code);
        PutAt(enemy, {kHeroAt.x, kHeroAt.y + 4.0f, 2.0f});
        // The result goes back to 1 but the code stays, so the code alone does not tell whether
        // the target is still off the screen.
        Camera_fn_bMarkTargetsOffScreen(camera, &none);
        EXPECT_EQ(none, 1);
        EXPECT_EQ(GetInt(camera, "mi_TargetSide", 0), c.code) << "kept";
    }
}

TEST_F(AutoFrame, TheWallProbeFlagsTheSidesWithAWallWithinReach) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The fixture's wall stands at x 5-6: rays of 8 + the least offset (4)
    // from 2 above the anchor.
    struct Case {
        float x;
        int32_t pos_x;
    };
    // The rays reach 4 from the anchor: from 1.5 to 5.5, inside the wall, and from 0.5 to 4.5,
    // short of its face at 5.
    for (const Case c : {Case{1.5f, 1}, Case{0.5f, 0}}) {
        SCOPED_TRACE(c.x);
        SetVector(camera, "mv_ActorAnchor", {c.x, 0.0f, 0.0f});
        Camera_fn_ProbeWallsAroundTarget(camera);
        EXPECT_EQ(GetInt(camera, "mi_WallPosX"), c.pos_x);
        EXPECT_EQ(GetInt(camera, "mi_WallNegX"), 0);
        EXPECT_EQ(GetInt(camera, "mi_WallPosY"), 0);
        EXPECT_EQ(GetInt(camera, "mi_WallNegY"), 0);
    }
}

}  // namespace
}  // namespace cammodes
