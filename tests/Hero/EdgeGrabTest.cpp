// The hero catching an edge in the air, in front of the edge world's ledge
// (its top at x = 3, z = 2.3): the hang rows, the climb onto the edge, the
// rows from behind, the missed grab, the time windows after letting go, and
// a column near the grab point.

#include "GameScripts/Hero/TarvoEdgeGrab.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "fixtures/RumbleManager.h"

namespace {

using edgeworld::EdgeWorldTest;

constexpr uint32_t kRumbleKey = 0x320031FAu;

class HeroEdgeGrab : public EdgeWorldTest {
protected:
    // Loads, then holds him still at `at` facing `sight`, in the air.
    void Load(MATH_tdst_Vector at, MATH_tdst_Vector sight) {
        Add(rumbletest::Manager({-15, 15, 0}));
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero({}, 420), {0, 0, 0}, {1, 0, 0}));
        Place(at, sight);
        SetFloat(hero, "mf_ReleaseTime", -100.0f);
        SetFloat(hero, "mf_DropTime", -100.0f);
        SetFloat(hero, "mf_FallStartTime", -100.0f);
        AI_EvalFunc_ACTActionSet_C(hero, 59);
    }
    int32_t Grab() {
        int32_t r = -1;
        Tarvo_fn_bTryGrabEdge(hero, &r);
        return r;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
};

// Where he is against the ledge decides the row.
struct RowCase {
    const char* what;
    MATH_tdst_Vector at, sight;
    int32_t action, move_id;
};
class HeroGrabRow : public HeroEdgeGrab, public testing::WithParamInterface<RowCase> {};

TEST_P(HeroGrabRow, TheRowFollowsHeightAndSide) {
    const RowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(c.at, c.sight));
    ASSERT_EQ(Grab(), 1);
    EXPECT_EQ(Action(), c.action);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 7);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), c.move_id);
    EXPECT_EQ(GetInt(hero, "mi_HangIdleAction"), 123) << "the low kit of a wall edge";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeroGrabRow,
    testing::Values(RowCase{"1.5 below, facing the wall", {2.6f, 0, 0.8f}, {1, 0, 0}, 179, 1073},
                    RowCase{"1.0 below, facing the wall", {2.6f, 0, 1.3f}, {1, 0, 0}, 182, 1073},
                    RowCase{"at the edge, facing the wall: onto it", {2.7f, 0, 2.2f}, {1, 0, 0}, 185, 1071},
                    RowCase{"at the edge, his back to the wall", {2.7f, 0, 2.2f}, {-1, 0, 0}, 186, 1073}));

// A free-hanging edge needs 2.5 of room below it: the high-kit edge 2.3 above
// the floor has none, the same edge 3.5 above has.
TEST_F(HeroEdgeGrab, AFreeHangingEdgeNeedsRoomDownToTheFloor) {
    extra.push_back({"Tall", {3, 6, 0}, {4, 8, 3.5f}, {"3 6 3.5 3 8 3.5 0x80000 -1 0 0"}});
    ASSERT_NO_FATAL_FAILURE(Load({2.7f, -6, 2.2f}, {-1, 0, 0}));
    EXPECT_EQ(Grab(), 0);
    Place({2.7f, 7, 3.4f}, {-1, 0, 0});
    ASSERT_EQ(Grab(), 1);
    EXPECT_EQ(Action(), 188);
    EXPECT_EQ(GetInt(hero, "mi_HangIdleAction"), 152) << "the high kit";
    EXPECT_NEAR(GetVector(hero, "mv_HangHandOffset").y, -0.15f, 1e-5f) << "lowered for the kind 0x80000";
}

TEST_F(HeroEdgeGrab, FromBehindAHighEdgeTheFrontRowsNeverTakeIt) {
    // 1.5 below the edge with his back to it: neither in front nor low
    // enough for the rows from behind.
    ASSERT_NO_FATAL_FAILURE(Load({2.7f, 0, 0.8f}, {-1, 0, 0}));
    EXPECT_EQ(Grab(), 0);
    EXPECT_EQ(Action(), 59);
    EXPECT_NE(GetInt(hero, "mi_BehaviourState"), 7);
}

// The time windows: since a release, since letting go, and the fall height.
struct WindowCase {
    const char* what;
    const char* variable;
    float ago;  // seconds before now
    float below;  // how far below the edge his feet are
    int32_t result, action;
};
class HeroGrabWindow : public HeroEdgeGrab, public testing::WithParamInterface<WindowCase> {};

TEST_P(HeroGrabWindow, NoGrabWithinTheWindow) {
    const WindowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({2.6f, 0, 2.3f - c.below}, {1, 0, 0}));
    SetFloat(hero, c.variable, Now() - c.ago);
    EXPECT_EQ(Grab(), c.result);
    EXPECT_EQ(Action(), c.action);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeroGrabWindow,
    testing::Values(WindowCase{"0.3 s after a release", "mf_ReleaseTime", 0.3f, 1.5f, 0, 59},
                    WindowCase{"0.4 s after a release", "mf_ReleaseTime", 0.4f, 1.5f, 1, 179},
                    WindowCase{"1.3 above, 0.2 s after letting go", "mf_DropTime", 0.2f, 1.3f, 0, 59},
                    WindowCase{"1.3 above, 0.4 s after letting go", "mf_DropTime", 0.4f, 1.3f, 1, 182},
                    WindowCase{"1.1 above, 0.2 s after letting go", "mf_DropTime", 0.2f, 1.1f, 1, 182}));

class HeroGrabFall : public HeroEdgeGrab, public testing::WithParamInterface<float> {};

TEST_P(HeroGrabFall, AFallAboveSevenMissesTheGrab) {
    const float fall = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({2.6f, 0, 0.8f}, {1, 0, 0}));
    SetInt(hero, "mb_HitTaken", 1);
    SetFloat(hero, "mf_HitHeight", Where().z + fall);
    SetInt(hero, "mb_SkipTrapVoice", 1);
    ASSERT_EQ(Grab(), 1);
    const auto pulses = rumbletest::Pulses(Object(kRumbleKey));
    ASSERT_FALSE(pulses.empty());
    const float frame = 1.0f / 60.0f;
    if (fall > 7.0f) {
        EXPECT_EQ(Action(), 73) << "the transition into the missed grab 399";
        EXPECT_NE(GetInt(hero, "mi_BehaviourState"), 7);
        EXPECT_EQ(GetInt(hero, "mb_SkipTrapVoice"), 0);
        EXPECT_NEAR(GetFloat(hero, "mf_WallBumpTime"), Now(), 1e-4f);
        ASSERT_EQ(pulses.size(), 1u);
        EXPECT_NEAR(pulses[0].time, 0.15f - frame, 1e-4f);
        EXPECT_EQ(pulses[0].strength, 180.0f);
    } else {
        EXPECT_EQ(Action(), 179);
        EXPECT_NEAR(pulses[0].time, 0.1f - frame, 1e-4f) << "the hang's own pulse";
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, HeroGrabFall, testing::Values(7.0f, 7.05f));

TEST_F(HeroEdgeGrab, AColumnNearTheGrabPointWins) {
    extra.push_back({"Column", {2.45f, 0.25f, -0.9f}, {2.55f, 0.35f, -0.8f}, {"2.5 0.3 1 2.5 0.3 3 0x10 0 0 1 0 0.05"},
                     {2.45f, 0.25f, 0.0f}, {2.55f, 0.35f, 3.0f}});
    ASSERT_NO_FATAL_FAILURE(Load({2.6f, 0, 0.8f}, {1, 0, 0}));
    SetInt(hero, "mi_BehaviourState", 4);
    EXPECT_EQ(Grab(), 1);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 9) << "the column's grab took him, not the hang";
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1093);
    EXPECT_EQ(GetObject(hero, "mo_HeldObject"), ExtraBlock(0));
}

TEST_F(HeroEdgeGrab, WithoutAColumnTheHangGoesOn) {
    ASSERT_NO_FATAL_FAILURE(Load({2.6f, 0, 0.8f}, {1, 0, 0}));
    SetInt(hero, "mi_BehaviourState", 4);
    EXPECT_EQ(Grab(), 1);
    EXPECT_EQ(Action(), 179);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 7);
}

// The room probe below an edge point: an object in the body's way.
TEST_F(HeroEdgeGrab, TheRoomProbeSeesAnObjectUnderTheEdge) {
    extra.push_back({"Crate", {2.0f, 1.5f, 0.8f}, {2.6f, 2.5f, 1.4f}, {}});
    ASSERT_NO_FATAL_FAILURE(Load({0, 0, 0}, {1, 0, 0}));
    const MATH_tdst_Vector d{-1, 0, 0};
    int32_t room = -1;
    const MATH_tdst_Vector free_point{3, -2, 2.3f}, crate_point{3, 2, 2.3f};
    Tarvo_fn_bHasRoomAt(hero, &room, &free_point, &d, 1.5f);
    EXPECT_EQ(room, 1);
    Tarvo_fn_bHasRoomAt(hero, &room, &crate_point, &d, 1.5f);
    EXPECT_EQ(room, 0);
    // A crate lower than the body hanging 1.5 below does not matter.
    Tarvo_fn_bHasRoomAt(hero, &room, &crate_point, &d, 0.6f);
    EXPECT_EQ(room, 1);
}

}  // namespace
