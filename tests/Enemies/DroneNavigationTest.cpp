// The boss drone's way over the navigation grid: the straight line, the
// thinning of the search's cells, its own cell during the search, the walk
// and its watchdogs.

#include <gtest/gtest.h>

#include "Enemies/DroneFixture.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"

namespace {

using dronetest::DroneTest;

std::pair<int32_t, int32_t> Msg(int32_t type, int32_t id) { return {type, id}; }

// 16 x 16 cells over -8..8; a wall column at grid x 10 (world 2..3) from
// grid y 4 to 11 (world -4..4).
constexpr const char* kGrid =
    "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\nwall = 10 4 10 11";

class DroneNav : public DroneTest {
protected:
    void SetUp() override {
        DroneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadDrone(kGrid));
    }
    MATH_tdst_Vector Point(int i) { return GetVector(drone, "mav_Path", i); }
    void SetPoint(int i, MATH_tdst_Vector p) { SetVector(drone, "mav_Path", p, i); }
    int32_t Smooth(int32_t n) {
        int32_t out = -1;
        Oskarn_Boss_fn_iSmoothPath(drone, &out, n, nullptr);
        return out;
    }
    int32_t Find(MATH_tdst_Vector to) {
        int32_t out = 0;
        Oskarn_Boss_fn_iFindPath(drone, &out, &to);
        return out;
    }
};

TEST_F(DroneNav, AClearLineIsOneWaypointAndTheApproachStopsWithin4Units) {
    PlaceDrone({-5.5f, -5.5f, 0.0f});
    PlaceFoe({-5.5f, 5.5f, 0.0f});
    EXPECT_EQ(Find({-5.5f, 5.5f, 0.0f}), 1);
    EXPECT_FLOAT_EQ(Point(0).y, 5.5f);
    EXPECT_EQ(GetInt(drone, "mi_PathFlags") & 1, 1);
    // The final approach ends at squared distance below 16, wherever the point was.
    struct Case {
        float y;
        int32_t done;
    };
    for (const Case& c : {Case{1.5f, 0}, Case{1.6f, 1}}) {
        PlaceDrone({-5.5f, c.y, 0.0f});
        int32_t done = -1;
        Oskarn_Boss_fn_bApproachTarget(drone, &done, 16.0f);
        EXPECT_EQ(done, c.done) << c.y;
    }
}

TEST_F(DroneNav, StraightRunsThinToTheirFirstPoint) {
    // Five points on one line: only the end at the target stays.
    for (int i = 0; i < 5; ++i) SetPoint(i, {float(i), 0.5f, 0.0f});
    EXPECT_EQ(Smooth(5), 1);
    EXPECT_FLOAT_EQ(Point(0).x, 0.0f);
    // Three collinear points: the same.
    for (int i = 0; i < 3; ++i) SetPoint(i, {0.5f, float(i), 0.0f});
    EXPECT_EQ(Smooth(3), 1);
    EXPECT_FLOAT_EQ(Point(0).y, 0.0f);
    // A corner is kept; the drone's own cell (the last point) never is.
    const MATH_tdst_Vector l[] = {{0.5f, 0.5f, 0.0f}, {1.5f, 0.5f, 0.0f}, {2.5f, 0.5f, 0.0f},
                                  {2.5f, 1.5f, 0.0f}, {2.5f, 2.5f, 0.0f}};
    for (int i = 0; i < 5; ++i) SetPoint(i, l[i]);
    EXPECT_EQ(Smooth(5), 2);
    EXPECT_FLOAT_EQ(Point(0).x, 0.5f);
    EXPECT_FLOAT_EQ(Point(1).x, 2.5f);
    EXPECT_FLOAT_EQ(Point(1).y, 0.5f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetInt(drone, "mai_PathKeep", i), 0) << "flags cleared between uses";
}

TEST_F(DroneNav, AWayAroundTheWallKeepsTheOwnCellsValue) {
    PlaceDrone({0.5f, 0.5f, 0.0f});
    PlaceFoe({5.5f, 0.5f, 0.0f});
    const MATH_tdst_Vector here{0.5f, 0.5f, 0.0f};
    AI_EvalFunc_GRIDCellSet_C(&here, 5);
    const int32_t r = Find({5.5f, 0.5f, 0.0f});
    EXPECT_GE(r, 1);
    EXPECT_LE(r, Oskarn_Boss_C_PathSize);
    EXPECT_EQ(GetInt(drone, "mi_PathFlags") & 1, 0) << "not a straight line";
    EXPECT_NEAR(Point(0).x, 5.5f, 0.5f);
    // Its cell was marked for the search and holds what it held before.
    EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&here), 5);
    // No kept point lies on the grid's wall.
    for (int i = 0; i < r; ++i) {
        const MATH_tdst_Vector p = Point(i);
        EXPECT_NE(AI_EvalFunc_GRIDCellGet_C(&p), 32) << i;
    }
}

TEST_F(DroneNav, AWaypointPassedSidewaysStillAdvances) {
    SetPoint(0, {0.0f, 6.0f, 0.0f});
    SetPoint(1, {0.0f, 3.0f, 0.0f});
    SetInt(drone, "mi_WaypointIndex", 1);
    SetInt(drone, "mb_PathActive", 0);
    SetFloat(drone, "mf_WaypointDist2", 1.0e9f);
    // Passing beside waypoint 1 at x = 2: closer, closer, then farther.
    const float ys[] = {1.0f, 3.0f, 4.0f};
    int32_t done = -1;
    for (float y : ys) {
        PlaceDrone({2.0f, y, 0.0f});
        Oskarn_Boss_fn_bFollowPath(drone, &done);
        EXPECT_EQ(done, 0);
    }
    EXPECT_EQ(GetInt(drone, "mi_WaypointIndex"), 0);
    EXPECT_EQ(GetInt(drone, "mi_PathFlags"), 4) << "the new waypoint is faced";
    EXPECT_EQ(GetFloat(drone, "mf_WaypointDist2"), 1.0e9f);
    // The last one passed: done.
    PlaceDrone({2.0f, 6.0f, 0.0f});
    Oskarn_Boss_fn_bFollowPath(drone, &done);
    PlaceDrone({2.0f, 7.0f, 0.0f});
    Oskarn_Boss_fn_bFollowPath(drone, &done);
    EXPECT_EQ(done, 1);
}

TEST_F(DroneNav, TheWatchdogsRunOnceIn11Frames) {
    // The frame counter is a byte and 256 frames are no whole number of
    // 11-frame rounds: counted from 0, neither run of 22 frames crosses its
    // wrap, whatever ran in the process before.
    AI_guc_FrameCounter = 0;
    // The target is far from the path's end and out of the last straight line.
    SetPoint(0, {0.0f, 6.0f, 0.0f});
    PlaceFoe({-6.0f, -6.0f, 0.0f});
    SetInt(drone, "mi_WaypointIndex", 0);
    SetInt(drone, "mb_PathActive", 1);
    int far = 0;
    for (int frame = 0; frame < 22; ++frame) {
        EmptyBox();
        SetFloat(drone, "mf_WaypointDist2", 1.0e9f);
        int32_t done = 0;
        Oskarn_Boss_fn_bFollowPath(drone, &done);
        for (const auto& m : Box()) far += m == Msg(Oskarn_Boss_C_EvNav, Oskarn_Boss_C_IdFar);
        RunFrames(1);
    }
    EXPECT_EQ(far, 2);
    // The direct line behind the wall is lost: the same rhythm.
    PlaceDrone({0.5f, 0.5f, 0.0f});
    PlaceFoe({5.5f, 0.5f, 0.0f});
    int lost = 0;
    for (int frame = 0; frame < 22; ++frame) {
        EmptyBox();
        int32_t done = 0;
        Oskarn_Boss_fn_bApproachTarget(drone, &done, 16.0f);
        for (const auto& m : Box()) lost += m == Msg(Oskarn_Boss_C_EvNav, Oskarn_Boss_C_IdLineLost);
        RunFrames(1);
    }
    EXPECT_EQ(lost, 2);
}

TEST_F(DroneNav, TheTrackWalksAStraightLineToTheFinalApproachAndReportsDone) {
    PlaceDrone({-5.5f, -5.5f, 0.0f});
    PlaceFoe({-5.5f, 5.5f, 0.0f});
    PutAction(Oskarn_Boss_C_Key_trk_NavToTarget);
    for (int i = 0; i < 4; ++i) RunTrack(Oskarn_Boss_trk_NavToTarget);
    EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), 4);
    EXPECT_EQ(GetInt(drone, "mi_PathResult"), 1);
    EXPECT_EQ(GetInt(drone, "mi_ActionKind"), 32);
    EXPECT_EQ(CurrentAction(), 6);
    PlaceDrone({-5.5f, 2.0f, 0.0f});  // squared 12.25 from the target
    RunTrack(Oskarn_Boss_trk_NavToTarget);
    EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), 5);
    EXPECT_EQ(GetInt(drone, "mb_PathActive"), 0);
    RunTrack(Oskarn_Boss_trk_NavToTarget);
    EmptyBox();
    RunTrack(Oskarn_Boss_trk_NavToTarget);
    ASSERT_EQ(Box().size(), 1u);
    EXPECT_EQ(Box()[0], Msg(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone));
}

}  // namespace
