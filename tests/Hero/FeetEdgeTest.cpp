// The hero at an edge under his feet: he hangs from it, jumps down, teeters
// or does nothing by the drop below and his pace; and he steps onto a ledge.

#include <algorithm>

#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;

// A tower far from the other blocks: -14 <= x <= -12, its top `height`
// above the floor, its edge at x = -12 facing +x (over the drop).
Block Tower(float height) {
    char line[96];
    std::snprintf(line, sizeof line, "-12 2 %g -12 -2 %g 0x1000A 1 0 0", height, height);
    return {"Tower", {-14, -2, 0}, {-12, 2, height}, {line}};
}

struct FeetCase {
    const char* what;
    float height;
    int32_t move_class;
    bool post;  // something 0.3 back from the edge, above the top
    int32_t result, action;
    bool teeters;
};
class HeroFeetEdge : public EdgeWorldTest, public testing::WithParamInterface<FeetCase> {};

TEST_P(HeroFeetEdge, TheDropAndThePaceDecide) {
    const FeetCase& c = GetParam();
    extra.push_back(Tower(c.height));
    if (c.post) extra.push_back({"Post", {-12.8f, -0.2f, c.height + 0.3f}, {-12.5f, 0.2f, c.height + 1.5f}, {}});
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero({}, 240), {-13.0f, 0.0f, c.height}, {1, 0, 0}));
    Place({-12.1f, 0.0f, c.height}, {1, 0, 0});
    SetInt(hero, "mi_MoveClass", c.move_class);
    AI_EvalFunc_ACTActionSet_C(hero, 1);
    int32_t r = -1;
    Tarvo_fn_bCheckFeetEdge(hero, &r, 0);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), c.action);
    const std::vector<int32_t> told = CompanionMessages();
    EXPECT_EQ(std::count(told.begin(), told.end(), 353), c.teeters || c.action == 116 ? 1 : 0)
        << "the companion hears of a teeter and a jump";
    if (c.result && !c.teeters) {
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 7);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1073);
    } else {
        EXPECT_NE(GetInt(hero, "mi_BehaviourState"), 7);
    }
    if (c.teeters) {
        EXPECT_EQ(GetInt(hero, "mi_MoveClass"), 0);
        EXPECT_EQ(GetInt(hero, "mi_PrevMoveClass"), -2);
        EXPECT_NEAR(GetVector(hero, "mv_DesiredDir").x, 1.0f, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeroFeetEdge,
    testing::Values(FeetCase{"a runner at 8.75 jumps down", 8.75f, 2, false, 1, 116, false},
                    FeetCase{"a runner at 8.7 does not", 8.7f, 2, false, 0, 1, false},
                    FeetCase{"standing at 3.1 with nothing back teeters", 3.1f, 0, false, 1, 20, true},
                    FeetCase{"standing at 3.1 with something back hangs", 3.1f, 0, true, 1, 115, false},
                    FeetCase{"standing at 3.0 does nothing", 3.0f, 0, false, 0, 1, false},
                    FeetCase{"walking at 3.1 hangs", 3.1f, 1, false, 1, 115, false}));

TEST_F(HeroFeetEdge, AnEdgeMoreThan015AwayIsLeftUnlessForced) {
    extra.push_back(Tower(4.0f));
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero({}, 240), {-13.0f, 0.0f, 4.0f}, {1, 0, 0}));
    Place({-12.3f, 0.0f, 4.0f}, {1, 0, 0});
    SetInt(hero, "mi_MoveClass", 1);
    int32_t r = -1;
    Tarvo_fn_bCheckFeetEdge(hero, &r, 0);
    EXPECT_EQ(r, 0);
    Tarvo_fn_bCheckFeetEdge(hero, &r, 1);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 115);
}

TEST_F(HeroFeetEdge, FacingAwayFromTheEdgeHeDoesNotHang) {
    extra.push_back(Tower(4.0f));
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero({}, 240), {-13.0f, 0.0f, 4.0f}, {-1, 0, 0}));
    Place({-12.1f, 0.0f, 4.0f}, {-1, 0, 0});
    SetInt(hero, "mi_MoveClass", 1);
    int32_t r = -1;
    Tarvo_fn_bCheckFeetEdge(hero, &r, 0);
    EXPECT_EQ(r, 0);
}

TEST_F(HeroFeetEdge, TheGrabPointOfAnEdgeIsWhereItCrossesHisPath) {
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero({}, 240), {1.0f, 0.5f, 0.0f}, {1, 0, 0}));
    MATH_tdst_Vector p{};
    const MATH_tdst_Vector a{3, -4, 2.3f}, b{3, 4, 2.3f};
    Tarvo_fn_vGetEdgeGrabPoint(hero, &p, &a, &b);
    EXPECT_NEAR(p.x, 3.0f, 1e-3f);
    EXPECT_NEAR(p.y, Where().y, 1e-3f);
    EXPECT_NEAR(p.z, 2.3f, 1e-3f);
    // An edge along his path never crosses it.
    const MATH_tdst_Vector c{3, 2, 2.3f}, d{6, 2, 2.3f};
    Tarvo_fn_vGetEdgeGrabPoint(hero, &p, &c, &d);
    EXPECT_EQ(p.x, 100000.0f);
}

}  // namespace

namespace {

// A ramp of 63 degrees just past the tower's edge (both faces, so that the
// ray meets it whichever way the triangles turn).
constexpr const char* kSteepRamp = R"(
[mesh 0x0B1E0050]
point = -12 -1 2.5
point = -12 1 2.5
point = -11 -1 0.5
point = -11 1 0.5
element = 0
triangle = 0 1 2
triangle = 1 3 2
triangle = 0 2 1
triangle = 1 2 3

[cob 0x0B1E0051]
mesh = 0x0B1E0050
materials = 0x0B100018
material = 1

[cobset 0x0B1E0052]
cob = 0x0B1E0051

[object 0x0B1E0053]
world = 0x0B100003
name = "Ramp"
identity = BaseObject ExtendedObject ColMap
status = HasCobs
position = 0 0 0
box = -12 -1 0.5 -11 1 2.5
cobs = 0x0B1E0052
)";

class HeroSteepLanding : public EdgeWorldTest, public testing::WithParamInterface<bool> {};

TEST_P(HeroSteepLanding, ASteepLandingCountsAsATenUnitDrop) {
    const bool ramp = GetParam();
    extra.push_back(Tower(3.1f));
    if (ramp) AddManifest(kSteepRamp);
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero({}, 240), {-13.0f, 0.0f, 3.1f}, {1, 0, 0}));
    Place({-12.1f, 0.0f, 3.1f}, {1, 0, 0});
    SetInt(hero, "mi_MoveClass", 2);
    int32_t r = -1;
    Tarvo_fn_bCheckFeetEdge(hero, &r, 0);
    // A runner jumps down 10 units, not 3.1.
    EXPECT_EQ(r, ramp ? 1 : 0);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), ramp ? 116 : 0);
}

INSTANTIATE_TEST_SUITE_P(Below, HeroSteepLanding, testing::Bool());

}  // namespace

namespace {

// Landed next to a ledge of kind 0x1000A he steps onto it and walks it; an
// edge of another kind, or one further than 0.3, is left.
struct StepCase {
    const char* what;
    float x;
    const char* value;
    int32_t result;
};
class HeroStepOnto : public EdgeWorldTest, public testing::WithParamInterface<StepCase> {};

TEST_P(HeroStepOnto, OnlyALedgeWithinReach) {
    const StepCase& c = GetParam();
    char line[96];
    std::snprintf(line, sizeof line, "-12 2 1 -12 -2 1 %s 1 0 0", c.value);
    extra.push_back(Block{"Step", {-14, -2, 0}, {-12, 2, 1}, {line}});
    BindRecorder(Tarvo_C_Key_trk_LedgeShimmy);
    scriptmodel::ModelObject h = Hero({}, 240);
    h.functions = {Tarvo_C_Key_trk_LedgeShimmy};
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, {-13.0f, 0.0f, 1.0f}, {0, 1, 0}));
    Place({c.x, 0.5f, 1.0f}, {0, 1, 0});
    int32_t r = -1;
    Tarvo_fn_bStepOntoEdge(hero, &r);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), c.result ? 8 : 3);
    if (c.result) {
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1081);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroStepOnto,
                         testing::Values(StepCase{"a ledge at 0.2", -12.2f, "0x1000A", 1},
                                         StepCase{"a ledge at 0.4", -12.4f, "0x1000A", 0},
                                         StepCase{"a beam at 0.2", -12.2f, "0x80400", 0}));

}  // namespace
