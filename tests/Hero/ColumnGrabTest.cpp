// Taking hold of columns, poles and ropes in the edge world: a post 6 high
// standing on the floor at (0, 10) whose surface has game material flag 8, a
// column 6 long hanging from z = 2.5 at (-8, 10), a pole at (8, 10) and a
// rope's line at (12, 10) on an object without a rope.

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoColumnGrab.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "fixtures/RumbleManager.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;

// Key of the object whose position Marker() reads; the tests expect it at the point where he takes
// hold.
constexpr uint32_t kMarker = 0xBB0000DDu;

std::vector<std::string> g_errors;
// Installed as the error hook by Load, so a test can compare the messages raised during its grab
// with the ones it expects.
void Watch(const char* text) { g_errors.emplace_back(text); }

// The collision line runs up the post's axis at (0, 10) from z = 0 to 6, and its last number, 0.3,
// is half the width of the box. Only the walk-in test passes other material flags.
Block Post(uint32_t material_flags = 8) {
    Block b{"Post", {-0.3f, 9.7f, 0}, {0.3f, 10.3f, 6}, {"0 10 0 0 10 6 0x10 0 0 1 0 0.3"}};
    b.material_flags = material_flags;
    return b;
}
// Nothing stands under the foot at z = 2.5, which is what sets it apart from the post on the
// floor.
Block Hanging() {
    return {"Hanging", {-8.3f, 9.7f, 2.5f}, {-7.7f, 10.3f, 8.5f}, {"-8 10 2.5 -8 10 8.5 0x10 0 0 1 0 0.3"}};
}
// The line carries 0x20 where the two columns carry 0x10, and a grab of it ends in move 1091
// instead of 1093.
Block Pole() { return {"Pole", {7.9f, 9.9f, 0}, {8.1f, 10.1f, 6}, {"8 10 0 8 10 6 0x20 0 0 1 0 0.1"}}; }
Block RopeLine() {
    return {"RopeLine", {11.95f, 9.95f, 1}, {12.05f, 10.05f, 6}, {"12 10 1 12 10 6 0x40 0 0 1 0 0.05"}};
}
// Thin blocks high on the post's side towards the hero (y < 10) and away.
Block NearSide() { return {"NearSide", {-0.1f, 9.45f, 5.6f}, {0.1f, 9.55f, 5.95f}, {}}; }
// Mirrors NearSide about the axis at y = 10. Each block keeps 0.15 clear of the post: this one
// starts at 10.45, while the surface is at 10.3.
Block FarSide() { return {"FarSide", {-0.1f, 10.45f, 5.6f}, {0.1f, 10.55f, 5.95f}, {}}; }

class HeroColumnGrab : public EdgeWorldTest {
protected:
    // The blocks and the rumble manager must be added before LoadEdgeHero builds the world. Move 0
    // and action 59 are the baseline that ExpectUntouched compares with, so changing them here
    // means changing them there. The assertion inside returns only from Load, hence the
    // ASSERT_NO_FATAL_FAILURE around its calls.
    void Load(MATH_tdst_Vector at, int32_t state, std::vector<Block> blocks) {
        for (Block& b : blocks) extra.push_back(b);
        Add(rumbletest::Manager({-15, 15, 0}));
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero({}, 420), {0, 0, 0}, {0, 1, 0}));
        Place(at, {0, 1, 0});
        // Far in the past, so that the 0.4 s wait after a release cannot refuse the grab in tests
        // about something else.
        SetFloat(hero, "mf_ReleaseTime", -100.0f);
        SetInt(hero, "mi_BehaviourState", state);
        SetInt(hero, "mi_MoveId", 0);
        AI_EvalFunc_ACTActionSet_C(hero, 59);
        g_errors.clear();
        AI_gpfn_DiagErrorWatch = Watch;
    }
    // The hook is a global pointer, so it is cleared before the base class takes the world down
    // and does not stay set for later tests.
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        EdgeWorldTest::TearDown();
    }
    // The answer starts at -1, so a procedure that writes none fails both the tests that expect 0
    // and those that expect 1.
    int32_t Grab() {
        int32_t r = -1;
        Tarvo_fn_bGrabColumnOrPole(hero, &r, -2);
        return r;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    // Relies on ExtraBlock using the same index as `extra`. A name that no block has gives null.
    OBJ_tdst_GameObject* Named(const std::string& name) const {
        for (size_t i = 0; i < extra.size(); ++i)
            if (extra[i].name == name) return ExtraBlock(i);
        return nullptr;
    }
    MATH_tdst_Vector Marker() const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(Object(kMarker), &p);
        return p;
    }
    // State 9 is shared by columns and poles; the move id tells them apart. The check for no
    // father makes this unsuitable for a column that moves.
    void ExpectOnColumn(const char* name, int32_t move_id) {
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 9);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), move_id);
        EXPECT_EQ(GetObject(hero, "mo_HeldObject"), Named(name));
        // Only a column that moves carries him.
        EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), nullptr);
    }
    void ExpectUntouched() {
        // Only state 9 is ruled out, because the tests that use this start in different states: 3
        // on the ground, 4 in the air and 7 in a hang.
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState") == 9, false);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 0);
        EXPECT_EQ(Action(), 59);
        EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), nullptr);
    }
};

TEST_F(HeroColumnGrab, AJumpingHeroNeverTakesTheColumnHeHeldLast) {
    ASSERT_NO_FATAL_FAILURE(Load({0, 9.2f, 2.0f}, 4, {Post(), Hanging()}));
    SetObject(hero, "mo_HeldObject", Named("Post"));
    EXPECT_EQ(Grab(), 0);
    ExpectUntouched();
    // His place and state are as before; only the column remembered as held last has changed, so
    // that alone accounts for the earlier refusal.
    SetObject(hero, "mo_HeldObject", Named("Hanging"));
    ASSERT_EQ(Grab(), 1);
    ExpectOnColumn("Post", 1093);
    EXPECT_EQ(Action(), 306);
    // Halfway up, on his side of the post, 0.5 off its surface.
    EXPECT_NEAR(Marker().z, 2.0f, 1e-4f);
    // The 0.8 is the post's radius of 0.3 plus the gap of 0.5, which puts the point at y = 9.2.
    EXPECT_NEAR(Marker().y, 10.0f - 0.8f, 1e-3f);
    EXPECT_EQ(GetInt(hero, "mi_PoleGrip"), 0);
    EXPECT_EQ(GetReference(hero, "mo_RopeObject"), 0u);
    EXPECT_FALSE(rumbletest::Pulses(Object(0x320031FAu)).empty());
}

TEST_F(HeroColumnGrab, AColumnThatMovesCarriesHim) {
    ASSERT_NO_FATAL_FAILURE(Load({0, 9.2f, 2.0f}, 4, {Post()}));
    // Needs the loaded object, so it follows Load. With this flag the post becomes his father,
    // which ExpectOnColumn would reject, so the father is checked directly.
    AI_EvalFunc_OBJExtFlagsSet_C(Named("Post"), 1, 0);
    ASSERT_EQ(Grab(), 1);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), Named("Post"));
}

TEST_F(HeroColumnGrab, SomethingBetweenHisChestAndTheColumnPreventsTheGrab) {
    // The crate fills y = 9.55 to 9.65, between him at 9.2 and the post's surface at 9.7, and
    // reaches from 0.3 to 1.2 above his position.
    ASSERT_NO_FATAL_FAILURE(
        Load({0, 9.2f, 2.0f}, 4, {Post(), {"Crate", {-0.3f, 9.55f, 2.3f}, {0.3f, 9.65f, 3.2f}, {}}}));
    EXPECT_EQ(Grab(), 0);
    ExpectUntouched();
}

// Near the top in the air: the sides of the post below its top decide.
struct TopCase {
    const char* what;
    bool near_blocked, far_blocked;
    // When the result is 0 the test returns early, and the action and the grab point of the case
    // are not read.
    int32_t result, action;
    float y, z;  // where the grab point lies
};
class HeroColumnTop : public HeroColumnGrab, public testing::WithParamInterface<TopCase> {};

TEST_P(HeroColumnTop, TheSidesBelowTheTopDecideTheHold) {
    const TopCase& c = GetParam();
    std::vector<Block> blocks{Post()};
    if (c.near_blocked) blocks.push_back(NearSide());
    if (c.far_blocked) blocks.push_back(FarSide());
    // At z = 4.5 he is 1.5 below the post's top at 6, near enough for the top to matter.
    ASSERT_NO_FATAL_FAILURE(Load({0, 9.2f, 4.5f}, 4, blocks));
    EXPECT_EQ(Grab(), c.result);
    if (c.result == 0) {
        ExpectUntouched();
        // Comparing the whole vector also demands that the message comes exactly once and alone.
        EXPECT_EQ(g_errors, std::vector<std::string>{"No room in front or in back... panicking!!!"});
        return;
    }
    ExpectOnColumn("Post", 1093);
    EXPECT_EQ(Action(), c.action);
    EXPECT_NEAR(Marker().y, c.y, 1e-3f);
    EXPECT_NEAR(Marker().z, c.z, 1e-4f);
    EXPECT_TRUE(g_errors.empty());
}

// The near side wins whenever it is free: z = 6 - 2 = 4 and y = 10 - 0.8 = 9.2. Only when it is
// blocked does he go over to y = 10 + 0.8 = 10.8, half a unit below the top at 5.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroColumnTop,
    testing::Values(TopCase{"both sides free: hangs 2 below the top", false, false, 1, 306, 9.2f, 4.0f},
                    TopCase{"far side blocked: the same", false, true, 1, 306, 9.2f, 4.0f},
                    TopCase{"near side blocked: onto the far side", true, false, 1, 295, 10.8f, 5.5f},
                    TopCase{"both blocked: nothing", true, true, 0, 0, 0, 0}));

TEST_F(HeroColumnGrab, AtTheFootWithNothingBelowHeHangsUnderIt) {
    ASSERT_NO_FATAL_FAILURE(Load({-8, 9.2f, 2.5f}, 4, {Post(), Hanging()}));
    ASSERT_EQ(Grab(), 1);
    ExpectOnColumn("Hanging", 1093);
    EXPECT_EQ(Action(), 310);
    EXPECT_NEAR(Marker().z, 1.5f, 1e-4f) << "one below the column's foot";
}

TEST_F(HeroColumnGrab, AtTheFootOfAStandingPostHeTakesItAtTheFoot) {
    // From z = 0.2 the point drops to the foot at 0 and no further; the floor leaves no room for
    // the hang one below that the other column gets.
    ASSERT_NO_FATAL_FAILURE(Load({0, 9.2f, 0.2f}, 4, {Post()}));
    ASSERT_EQ(Grab(), 1);
    EXPECT_EQ(Action(), 306);
    EXPECT_NEAR(Marker().z, 0.0f, 1e-4f);
}

TEST_F(HeroColumnGrab, NoGrabWithinFourTenthsOfASecondOfARelease) {
    ASSERT_NO_FATAL_FAILURE(Load({0, 9.2f, 2.0f}, 4, {Post()}));
    // 0.39 and 0.41 lie on either side of the limit. The second try counts only because the
    // refused one left him unchanged.
    SetFloat(hero, "mf_ReleaseTime", Now() - 0.39f);
    EXPECT_EQ(Grab(), 0);
    ExpectUntouched();
    SetFloat(hero, "mf_ReleaseTime", Now() - 0.41f);
    EXPECT_EQ(Grab(), 1);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 9);
}

// Walking into the post: its surface (material flag 8) makes the column
// procedure look for it without a caller's query.
class HeroColumnWalkIn : public HeroColumnGrab, public testing::WithParamInterface<uint32_t> {};

TEST_P(HeroColumnWalkIn, APostWhoseSurfaceSaysSoIsTakenWhenWalkedInto) {
    const uint32_t flags = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({0, 9.3f, 0}, 3, {Post(flags)}));
    // The contact is reported by a frame's collision pass, so one frame has to run before the
    // procedure is called.
    RunFrames(1);
    // Without this check the case with flags 0 could pass merely because he never reached the
    // post.
    ASSERT_NE(AI_EvalFunc_COLReportTest_C(hero, 0x80), 0) << "he touches the post";
    SetFloat(hero, "mf_StickMagnitudeSmooth", 1.0f);
    SetFloat(hero, "mf_StickAngleSmooth", 0.0f);
    int32_t r = -1;
    Tarvo_fn_bGrabNearbyColumn(hero, &r, -1);
    if (flags & 8) {
        ASSERT_EQ(r, 1);
        ExpectOnColumn("Post", 1093);
        EXPECT_EQ(Action(), 305);
    } else {
        EXPECT_EQ(r, 0);
        ExpectUntouched();
    }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, HeroColumnWalkIn, testing::Values(8u, 0u));

TEST_F(HeroColumnGrab, OnTheGroundHeTakesAPoleHalfAUnitUp) {
    // He is on the ground in state 3, so the hold goes to z = 0.5; the jump at the same pole keeps
    // his own height of 2.
    ASSERT_NO_FATAL_FAILURE(Load({8, 9.2f, 0}, 3, {Post(), Pole()}));
    ASSERT_EQ(Grab(), 1);
    ExpectOnColumn("Pole", 1091);
    EXPECT_EQ(Action(), 226);
    const MATH_tdst_Vector dir = GetVector(hero, "mv_PoleGrabDir");
    EXPECT_NEAR(dir.y, 1.0f, 1e-4f) << "facing the pole along one of its axes";
    // 0.5 up, the pole's radius and half a unit off it towards him.
    EXPECT_NEAR(Marker().z, 0.5f, 1e-4f);
    EXPECT_NEAR(Marker().y, 10.0f - 0.6f, 1e-3f);
    // 32 is 0x20, the value in the pole's collision line.
    EXPECT_EQ(GetInt(hero, "mi_ClimbSubtype"), 32);
}

TEST_F(HeroColumnGrab, JumpingAtAPoleCatchesIt) {
    ASSERT_NO_FATAL_FAILURE(Load({8, 9.2f, 2.0f}, 4, {Pole()}));
    ASSERT_EQ(Grab(), 1);
    ExpectOnColumn("Pole", 1091);
    EXPECT_EQ(Action(), 248);
    EXPECT_NEAR(Marker().z, 2.0f, 1e-3f);
}

TEST_F(HeroColumnGrab, ARopeLineWithoutItsRopeIsNotTaken) {
    // He is 0.8 from the line at z = 2 in state 4, just as in the jump that catches the pole, so
    // distance does not explain the refusal.
    ASSERT_NO_FATAL_FAILURE(Load({12, 9.2f, 2.0f}, 4, {RopeLine()}));
    EXPECT_EQ(Grab(), 0);
    ExpectUntouched();
}

// Hanging in front of the post, the stick decides.
class HeroColumnFromHang : public HeroColumnGrab, public testing::WithParamInterface<float> {};

TEST_P(HeroColumnFromHang, AColumnInFrontIsTakenFromAHangWithTheStick) {
    const float stick = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({0, 9.4f, 2.0f}, 7, {Post()}));
    SetFloat(hero, "mf_StickMagnitude", stick);
    SetFloat(hero, "mf_StickAngle", 0.0f);
    int32_t r = -1;
    Tarvo_fn_bGrabColumnInFront(hero, &r);
    if (stick > 0.25f) {
        ASSERT_EQ(r, 1);
        ExpectOnColumn("Post", 1093);
        EXPECT_EQ(Action(), 306);
    } else {
        EXPECT_EQ(r, 0);
        ExpectUntouched();
    }
}

// One value on each side of 0.25; the limit itself is not tried.
INSTANTIATE_TEST_SUITE_P(Sticks, HeroColumnFromHang, testing::Values(0.2f, 1.0f));

}  // namespace
