// The hero's scans among the edge world's ledges: the direction scan, the
// grab-point search and the two jump target scans.

#include <cmath>

#include "GameScripts/Hero/TarvoScans.h"
#include "Hero/EdgeWorld.h"

namespace {

using edgeworld::EdgeWorldTest;

void ExpectNear(const MATH_tdst_Vector& v, MATH_tdst_Vector w, float tolerance = 1e-3f) {
    EXPECT_NEAR(v.x, w.x, tolerance);
    EXPECT_NEAR(v.y, w.y, tolerance);
    EXPECT_NEAR(v.z, w.z, tolerance);
}
constexpr MATH_tdst_Vector kFar{100000.0f, 100000.0f, 100000.0f};

class HeroScans : public EdgeWorldTest {
protected:
    void Load(MATH_tdst_Vector at, MATH_tdst_Vector sight, std::array<uint32_t, 5> tracks = {}) {
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero(tracks), at, sight));
    }
};

TEST_F(HeroScans, TheWorldsLedgeIsALineEventFacingAwayFromItsWall) {
    ASSERT_NO_FATAL_FAILURE(Load({2.0f, 0.0f, 0.0f}, {1, 0, 0}));
    // Lifted 1 (the scan looks at most 2 above his feet).
    Place({2.0f, 0.0f, 1.0f}, {1, 0, 0});
    MATH_tdst_Vector found{};
    const MATH_tdst_Vector ahead{1, 0, 0};
    Tarvo_fn_vScanForNearbyAutoOrientObject(hero, &found, &ahead, 1.0f, 6.0f, 1.0f, 0x1000A);
    ExpectNear(found, {1, 0, 0});
    // The ledge is not a pole: the mask of poles and ropes finds nothing.
    Tarvo_fn_vScanForNearbyAutoOrientObject(hero, &found, &ahead, 1.0f, 6.0f, 1.0f, 0x270);
    ExpectNear(found, {0, 0, 0});
}

// The direction scan from 3 in front of the ledge and 1.3 below its top
// (its nearest point 3.27 away, 23.4 degrees above the facing).
struct OrientCase {
    const char* what;
    float range, max_angle;
    MATH_tdst_Vector expected;
};
class HeroOrientScan : public HeroScans, public testing::WithParamInterface<OrientCase> {};

TEST_P(HeroOrientScan, AnswersTheDirectionOnlyWithinRangeAndAngle) {
    const OrientCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({0.0f, 0.0f, 0.0f}, {1, 0, 0}));
    Place({0.0f, 0.0f, 1.0f}, {1, 0, 0});
    MATH_tdst_Vector found{9, 9, 9};
    const MATH_tdst_Vector ahead{1, 0, 0};
    Tarvo_fn_vScanForNearbyAutoOrientObject(hero, &found, &ahead, 1.0f, c.range, c.max_angle, 0x1000A);
    ExpectNear(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroOrientScan,
                         testing::Values(OrientCase{"within", 5.0f, 0.45f, {1, 0, 0}},
                                         OrientCase{"beyond the range", 3.2f, 0.45f, {0, 0, 0}},
                                         OrientCase{"wider than the angle", 5.0f, 0.4f, {0, 0, 0}}));

// The grab search 0.8 in front of the ledge: its point straight ahead at the
// ledge's top, unless the height band leaves it out. A diagonal edge crosses
// the box nearer to him, 50 degrees off his facing.
struct GrabCase {
    const char* what;
    float lowest, highest;
    MATH_tdst_Vector expected;
};
class HeroGrabSearch : public HeroScans, public testing::WithParamInterface<GrabCase> {};

TEST_P(HeroGrabSearch, TakesTheEdgeMostStraightAheadWithinTheHeights) {
    const GrabCase& c = GetParam();
    const float s = std::sin(0.872665f), k = std::cos(0.872665f);
    char line[160];
    std::snprintf(line, sizeof line, "%g %g 2.3 %g %g 2.3 0x1000A %g %g 0", 2.6f - 2 * s, -2 * k, 2.6f + 2 * s, 2 * k,
                  -k, s);
    extra.push_back({"Diagonal", {0.9f, -1.5f, -0.9f}, {4.2f, 1.5f, -0.8f}, {line}, {0.9f, -1.5f, -0.9f}, {4.2f, 1.5f, 2.5f}});
    ASSERT_NO_FATAL_FAILURE(Load({2.2f, 0.0f, 0.0f}, {1, 0, 0}));
    MATH_tdst_Vector found{};
    Tarvo_fn_vFindJumpGrabPoint(hero, &found, -0.5f, 1.5f, c.lowest - Where().z, c.highest - Where().z);
    ExpectNear(found, c.expected);
    ExpectNear(GetVector(hero, "mv_GrabPoint"), c.expected);
    if (c.expected.x != kFar.x) {
        ExpectNear(GetVector(hero, "mv_GrabNormal"), {-1, 0, 0});
        EXPECT_EQ(GetInt(hero, "mi_GrabKind"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroGrabSearch,
                         testing::Values(GrabCase{"in the band", 2.0f, 2.5f, {3.0f, 0.0f, 2.3f}},
                                         GrabCase{"below the lowest", 2.4f, 3.0f, kFar},
                                         GrabCase{"above the highest", 1.0f, 2.2f, kFar}));

TEST_F(HeroScans, TheGrabSearchKeepsNothingBehindTheNearestArgument) {
    // Standing past the low wall's edge with his back to it: the edge lies
    // 0.6 behind him, beyond -0.5.
    ASSERT_NO_FATAL_FAILURE(Load({-4.4f, 0.0f, 0.0f}, {1, 0, 0}));
    MATH_tdst_Vector found{};
    Tarvo_fn_vFindJumpGrabPoint(hero, &found, -0.5f, 1.5f, 2.0f, 3.2f);
    ExpectNear(found, kFar);
    Tarvo_fn_vFindJumpGrabPoint(hero, &found, -1.0f, 1.5f, 2.0f, 3.2f);
    EXPECT_NEAR(found.x, -5.0f, 1e-3f);
}

// The downward jump target scan, run as his track: the far point stays
// unless an edge less than 2 ahead has a drop behind it.
struct DownCase {
    const char* what;
    MATH_tdst_Vector at, sight;
    bool shelf;  // a lower shelf in front of the ledge block
    bool drop;
};
class HeroScanDown : public HeroScans, public testing::WithParamInterface<DownCase> {};

TEST_P(HeroScanDown, GivesATargetOnlyNearADrop) {
    const DownCase& c = GetParam();
    if (c.shelf) extra.push_back({"Shelf", {2.0f, -4.0f, 0.0f}, {3.0f, 4.0f, 2.0f}, {}});
    ASSERT_NO_FATAL_FAILURE(Load(c.at, c.sight, {0, 0, 0, 0, Tarvo_C_Key_trk_JumpTargetScanDown}));
    SetFloat(hero, "mf_JumpScanLength", 6.0f);
    SetFloat(hero, "mf_JumpBlendMaxDist", 3.0f);
    RunFrames(1);
    const MATH_tdst_Vector p = Where();
    const MATH_tdst_Vector t = GetVector(hero, "mv_JumpTarget");
    if (c.drop) {
        ExpectNear(t, {p.x + 3.0f * c.sight.x, p.y + 3.0f * c.sight.y, p.z}, 0.05f);
    } else {
        ExpectNear(t, kFar);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroScanDown,
                         testing::Values(DownCase{"on the ledge facing its edge", {3.5f, 0, 2.3f}, {-1, 0, 0}, false, true},
                                         DownCase{"a shelf below the edge", {3.5f, 0, 2.3f}, {-1, 0, 0}, true, false},
                                         DownCase{"on the floor facing the ledge", {1.0f, 0, 0}, {1, 0, 0}, false, false}));

TEST_F(HeroScans, TheFirstJumpScanAimsAtAGrabbableEdgeWithinItsLength) {
    ASSERT_NO_FATAL_FAILURE(Load({1.0f, 0.0f, 0.0f}, {1, 0, 0}, {0, 0, 0, 0, Tarvo_C_Key_trk_JumpTargetScan}));
    SetFloat(hero, "mf_JumpScanLength", 6.0f);
    SetFloat(hero, "mf_JumpBlendMaxDist", 3.0f);
    SetFloat(hero, "mf_JumpBlendMinDist", 1.0f);
    RunFrames(1);
    // The ledge 2.3 above is not within 0.5 of his feet: the default.
    const MATH_tdst_Vector p = Where();
    ExpectNear(GetVector(hero, "mv_JumpTarget"), {p.x + 3.0f, p.y, p.z}, 0.05f);
}

}  // namespace
