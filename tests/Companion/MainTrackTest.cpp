// The companion on foot: her main track on a generated grid and ground, and
// her falls, landings and obstacle climbs.

#include <gtest/gtest.h>

#include <cmath>

#include "GameScripts/GameFlow/Menus.h"
#include "Companion/CompanionFixture.h"
#include "GameScripts/Companion/NALfall.h"
#include "GameScripts/Companion/NALmain.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Companion/NALtransition.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

// 32 x 32 cells of 1 m over -16..16 at height 0, open.
constexpr const char* kWideGrid = "origin = -16 -16\nheight = 0\nblocks = 4 4\nblock_size = 8\nwindow = 4 4";
constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// These tests run her real tracks frame by frame. State that a test writes after Start therefore
// lasts only until the next frame in which a track changes it.
class OnFoot : public CompanionTest {
protected:
    void Start(MATH_tdst_Vector at, MATH_tdst_Vector player_at, int orders = 1) {
        World w;
        w.grid = kWideGrid;
        w.at = at;
        w.player_at = player_at;
        w.orders = orders;
        // Index 2 holds the track that TrackOf(2) reads in the tests, and index 4 keeps the upkeep
        // running beside it.
        w.tracks = {0, 0, Nalith_C_Key_trk_Main, 0, Nalith_C_Key_trk_Upkeep};
        // Long in play: no start-up grace for remarks.
        w.values = {"mf_StartTime -100"};
        Build(w);
        const MATH_tdst_Vector east{1.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJSightBankingSet_C(her, &east, &kUp);
        RunFrames(2);
    }
};

// The wait is counted down in the order's own mf_WaitTime. Its 2 s are about 120 frames: the first
// check comes after 112, with time left and her standing, and the second after 132, when it has
// run out.
TEST_F(OnFoot, AnOrderWaitHoldsHerStanding) {
    Start({-10.5f, 0.5f, 0.0f}, {10.5f, 0.5f, 0.0f});
    SetInt(orders[0], "mi_OrderPriority", 10);
    SetInt(orders[0], "mi_OrderType", 0);
    SetObject(orders[0], "mk_OrderDestination", target);
    SetFloat(orders[0], "mf_WaitTime", 2.0f);
    SetSlot(0, orders[0]);
    RunFrames(2);
    ASSERT_EQ(GetInt(her, "mi_CurrentOrder"), 0);
    // A path step other than -1 shows that a path is already planned, so it is the wait and not a
    // lack of path that holds her.
    ASSERT_NE(GetInt(her, "mi_PathStep"), -1);
    RunFrames(60 * 2 - 10);
    EXPECT_TRUE(Action() == 1 || Action() == 2) << Action();
    EXPECT_GT(GetFloat(orders[0], "mf_WaitTime"), 0.0f);
    RunFrames(20);
    EXPECT_LE(GetFloat(orders[0], "mf_WaitTime"), 0.0f);
    EXPECT_TRUE(Action() >= 3 && Action() <= 5) << "walks on: " << Action();
}

// With an arrival distance of 2.5 the limit is 3.75 m. From x = 0.5 the player at 3.5 is 3 m away
// and she stays arrived; at 4.5 he is 4 m away, so the arrived flag is dropped and a path is
// planned.
TEST_F(OnFoot, FollowingPlansAgainOnlyBeyondOneAndAHalfArrivals) {
    Start({0.5f, 0.5f, 0.0f}, {3.5f, 0.5f, 0.0f});
    const struct {
        float player_x;
        bool plans;
    } cases[] = {{3.5f, false}, {4.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player_x);
        // The whole following state is written again for each case, since a frame that plans
        // changes the flags, the path and its step.
        SetObject(her, "mk_Destination", player);
        SetInt(her, "mi_Flags", Nalith_C_Flag_Following | Nalith_C_Flag_Arrived);
        SetFloat(her, "mf_ArrivalDistance", 2.5f);
        SetInt(her, "mi_PathStep", -1);
        Place(player, {c.player_x, 0.5f, 0.0f});
        RunFrames(1);
        EXPECT_EQ((GetInt(her, "mi_Flags") & Nalith_C_Flag_Arrived) == 0, c.plans);
        if (c.plans) {
            EXPECT_FLOAT_EQ(GetVector(her, "mv_Path", 0).x, 4.5f);
            EXPECT_FLOAT_EQ(GetFloat(her, "mf_ArrivalDistance"), 2.5f) << "set again by the planning";
        }
    }
}

// They start 27 m apart. The talk is polled after every frame, and only remarks of about 1.5 s are
// counted, so other talk does not disturb the count.
TEST_F(OnFoot, OneFarRemarkPerRun) {
    Start({-14.5f, 0.5f, 0.0f}, {12.5f, 0.5f, 0.0f});
    Nalith_fn_FollowTarvo(her);
    int far_remarks = 0;
    for (int frame = 0; frame < 40; ++frame) {
        RunFrames(1);
        float seconds = 0.0f;
        if (TakeTalk(&seconds) && std::fabs(seconds - 1.5f) < 0.01f) ++far_remarks;
    }
    EXPECT_EQ(Action(), 5) << "runs";
    EXPECT_EQ(GetInt(her, "mi_FarRemarkSaid"), 1);
    EXPECT_EQ(far_remarks, 1);
}

// The action she turns with depends on how she was moving: 3 gives 6, while 4 and 2 give 7. From a
// run, 5, she goes on running and the alert time is set to 1 instead.
TEST_F(OnFoot, AWaypointBehindTurnsHerRound) {
    const struct {
        int move, action;
    } cases[] = {{3, 6}, {4, 7}, {2, 7}, {5, 5}};
    Start({0.5f, 0.5f, 0.0f}, {-12.5f, 0.5f, 0.0f}, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        // A path straight behind her (she faces +x).
        for (int i = 0; i < 4; ++i) SetVector(her, "mv_Path", {-3.5f - float(i), 0.5f, 0.0f}, i);
        SetInt(her, "mi_PathLength", 4);
        // Step 3 and the waypoint have to agree: path point 3 is at x = -3.5 - 3 = -6.5.
        SetInt(her, "mi_PathStep", 3);
        SetVector(her, "mv_Waypoint", {-6.5f, 0.5f, 0.0f});
        SetObject(her, "mk_Destination", player);
        SetInt(her, "mi_Flags", 0);
        SetInt(her, "mi_NoPath", 0);
        SetFloat(her, "mf_ArrivalDistance", 0.5f);
        SetInt(her, "mi_MoveAction", c.move);
        // The move is kept both in her variable and as the object's current action, so both are
        // set to the same value.
        AI_EvalFunc_ACTActionSet_C(her, c.move);
        const MATH_tdst_Vector east{1.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJSightBankingSet_C(her, &east, &kUp);
        SetVector(her, "mv_Sight", east);
        // Zeroed first, so that the 1.0 expected in the running case can only come from this
        // frame.
        SetFloat(her, "mf_AlertTime", 0.0f);
        RunFrames(1);
        EXPECT_EQ(Action(), c.action);
        if (c.move == 5) {
            EXPECT_FLOAT_EQ(GetFloat(her, "mf_AlertTime"), 1.0f);
        }
    }
}

// The ground still carries her at x = 19.9 but no longer at 21. Both places lie outside the 16 m
// grid, so the fall does not hang on the grid's edge.
TEST_F(OnFoot, SteppingOffTheEdgeStartsAFall) {
    Start({19.9f, 0.5f, 0.0f}, {-3.5f, 0.5f, 0.0f}, 0);
    Place(her, {21.0f, 0.5f, 0.0f});
    AI_EvalFunc_ACTActionSet_C(her, 3);
    RunFrames(1);
    EXPECT_EQ(Action(), 20);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Fall));
    EXPECT_EQ(GetInt(her, "mi_State"), 2);
}

// Above the first case z is divided by asin(a) / acos(a): for 0.9 that is about 1.120 / 0.451 =
// 2.48, giving 0.201. At 1 the acos is zero and the quotient tends to 0; beyond 1 both functions
// would give NaN without the clamp.
TEST(LookDirection, NeverANaN) {
    const struct {
        float z, angle, expected;
    } cases[] = {
        {0.5f, 0.5f, 0.5f},                                           // a quarter turn at most: kept
        {0.5f, 0.9f, 0.5f / (std::asin(0.9f) / std::acos(0.9f))},    // divided
        {0.5f, 1.0f, 0.0f},                                           // the limit
        {0.5f, 1.3f, 0.0f},                                           // past it: clamped
    };
    for (const auto& c : cases) {
        const float z = Nalith_LookDirZ(c.z, c.angle);
        EXPECT_TRUE(std::isfinite(z)) << c.angle;
        EXPECT_NEAR(z, c.expected, 1e-5f) << c.angle;
    }
}

// The pairs stand close on both sides of each limit. For action 20 these lie just above 0.9, 2.5,
// 5 and 9.1 m, and -1 means no landing action. Action 18 gives 109 even for 0.2 m and keeps it at
// 6 m, unless the item is set, which gives 22.
TEST(Landing, ByTheHeightOfTheDrop) {
    const struct {
        float drop;
        int action, item, expected;
    } cases[] = {
        {0.5f, 20, 0, -1}, {0.9f, 20, 0, -1}, {0.95f, 20, 0, 109}, {2.5f, 20, 0, 109}, {2.6f, 20, 0, 21},
        {5.0f, 20, 0, 21}, {5.1f, 20, 0, 22},  {9.1f, 20, 0, 22},   {9.2f, 20, 0, 23},  {0.2f, 18, 0, 109},
        {6.0f, 18, 0, 109}, {6.0f, 18, 1, 22}, {9.5f, 18, 0, 23},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Nalith_LandingAction(c.drop, c.action, c.item), c.expected) << c.drop << " " << c.action << " " << c.item;
}

class Falls : public CompanionTest {
protected:
    void Start() {
        World w;
        w.orders = 0;
        w.at = {0.0f, 0.0f, 0.0f};
        Build(w);
    }
};

// State 4 is the one her death leaves her in, and there the fall must not open the menu.
TEST_F(Falls, BelowTheWorldTheMenuOpensOutsideState4) {
    Start();
    const struct {
        int state;
        size_t menus;
    } cases[] = {{2, 1}, {4, 0}};
    for (const auto& c : cases) {
        // Each case starts from an empty recorder, so nothing noted in the one before can count.
        TestRecorder_Reset();
        const MATH_tdst_Vector deep{30.0f, 30.0f, -250.0f};
        AI_EvalFunc_OBJPosSet_C(her, &deep);
        SetInt(her, "mi_State", c.state);
        PutTrack(2, Nalith_C_Key_trk_Fall);
        RunFrames(1);
        OBJ_tdst_GameObject* menus = Object(companiontest::kMenuKey);
        EXPECT_EQ(size_t(GetInt(menus, "mb_RestartMenu")), c.menus) << c.state;
        // The restart menu paused the world: back to play for the next case.
        if (GetInt(menus, "mb_MenuOpen")) Menus_fn_ResumeGame(menus);
        // Both flags are cleared by hand, because the second case expects to find no restart menu.
        SetInt(menus, "mb_RestartMenu", 0);
        SetInt(menus, "mb_MenuOpen", 0);
    }
}

// Still in the air: the descent is noted once; with no ledge near she
// goes on falling.
TEST_F(Falls, InTheAirTheDescentAndLedgeCatching) {
    Start();
    const MATH_tdst_Vector high{0.0f, 0.0f, 30.0f};
    AI_EvalFunc_OBJPosSet_C(her, &high);
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    AI_EvalFunc_DYNFlagsSet_C(her, 0x40021004, 0);
    AI_EvalFunc_DYNGravitySet_C(her, &gravity);
    // Action 20 is the same fall that stepping off an edge starts.
    Nalith_fn_StartJumpOrFall(her, 20, 0, 0, -1, 0, 0);
    RunFrames(3);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Descending, 0);
    const float start = GetFloat(her, "mf_FallStartZ");
    EXPECT_GT(start, 29.0f);
    RunFrames(20);
    // Exact equality is meant here: in these 20 frames she drops more than a metre, so a height
    // noted a second time would be clearly lower.
    EXPECT_EQ(GetFloat(her, "mf_FallStartZ"), start) << "noted once";
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Fall));
    EXPECT_EQ(GetInt(her, "mi_State"), 2);
}

}  // namespace
