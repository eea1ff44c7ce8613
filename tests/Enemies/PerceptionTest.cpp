// The enemy brain's perception body steps: the push out of a wall cell, the
// cells it samples, the turn rates, the sight turn frame by frame and the
// animation frequency follower.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EnemyFixture.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainPerception.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using enemytest::BrainTest;

// 16 x 16 cells over -8..8; a wall cell at grid (10, 8) (world 2..3, 0..1)
// and a block of three walls in a row at grid (4..6, 8) (world -4..-1, 0..1).
constexpr const char* kGrid =
    "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\nwall = 10 8 10 8\nwall = 4 8 6 8";

class Perception : public BrainTest {
protected:
    void Start() {
        SetWorldGrid(kGrid);
        AddGuard({0.5f, 0.5f, 0.0f}, {}, {}, 10, true);
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        SetInt(guard, "mi_GridMarking", 1);
        SetInt(guard, "mi_BehaviorState", 10);
    }
    MATH_tdst_Vector At() const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(guard, &p);
        return p;
    }
    void Put(MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(guard, &p); }
    static int Cell(MATH_tdst_Vector p) { return AI_EvalFunc_GRIDCellGet_C(&p); }
};

TEST_F(Perception, AnEnemyInAWallCellIsPutJustOutsideOnItsSide) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        MATH_tdst_Vector from;
        int state, link_wait;
        MATH_tdst_Vector to;  // where it ends
    } cases[] = {
        // The wall cell spans x 2..3; entered from the left, it goes back left.
        {"from the left", {2.2f, 0.5f, 0.0f}, 10, 0, {1.99995f, 0.5f, 0.0f}},
        {"from below", {2.5f, 0.1f, 0.0f}, 10, 0, {2.5f, -0.00005f, 0.0f}},
        // k = 0.50005 / 0.4 along (0.4, 0.3) from the centre.
        {"a corner", {2.1f, 0.2f, 0.0f}, 10, 0, {1.99995f, 0.124963f, 0.0f}},
        {"behaviour state 13 stays", {2.2f, 0.5f, 0.0f}, 13, 0, {2.2f, 0.5f, 0.0f}},
        {"behaviour state 14 stays", {2.2f, 0.5f, 0.0f}, 14, 0, {2.2f, 0.5f, 0.0f}},
        {"a link wait stays", {2.2f, 0.5f, 0.0f}, 10, 1, {2.2f, 0.5f, 0.0f}},
        // On the centre there is no side: the last free position.
        {"on the cell centre", {2.5f, 0.5f, 0.0f}, 10, 0, {0.5f, 0.5f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetVector(guard, "mv_LastFreePosition", {0.5f, 0.5f, 0.0f});
        SetInt(guard, "mi_BehaviorState", c.state);
        SetInt(guard, "mb_LinkWait", c.link_wait);
        Put(c.from);
        EnemyBrain_fn_ResolveBlockedCell(guard);
        const MATH_tdst_Vector p = At();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_NEAR(p.x, c.to.x, 1e-4f);
        EXPECT_NEAR(p.y, c.to.y, 1e-4f);
        if (c.state == 10 && !c.link_wait) {
            EXPECT_EQ(Cell(p) & 0x20, 0) << "out of the wall";
            const MATH_tdst_Vector kept = GetVector(guard, "mv_Position");
            EXPECT_EQ(kept.x, p.x) << "the place is refreshed";
        }
    }
}

TEST_F(Perception, WhenBothPushesMeetWallsTheSearchOrTheLastFreePlaceWins) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // In the middle wall of three, entered from the right: the first push
    // lands in the left wall, the second toward the middle of both cells
    // stays inside them; the radial search from there finds a free point.
    SetVector(guard, "mv_LastFreePosition", {7.5f, 7.5f, 0.0f});
    Put({-2.4f, 0.5f, 0.0f});
    EnemyBrain_fn_ResolveBlockedCell(guard);
    MATH_tdst_Vector p = At();
    EXPECT_NE(Cell(p), 32) << p.x << ", " << p.y;
    // Every point within reach taken by enemies (value 32): back to the
    // last free position.
    for (int x = 3; x <= 7; ++x)
        for (int y = 7; y <= 9; ++y) {
            const MATH_tdst_Vector cell{float(x) - 7.5f, float(y) - 7.5f, 0.0f};
            AI_EvalFunc_GRIDCellSet_C(&cell, 32);
        }
    Put({-2.4f, 0.5f, 0.0f});
    EnemyBrain_fn_ResolveBlockedCell(guard);
    p = At();
    EXPECT_FLOAT_EQ(p.x, 7.5f);
    EXPECT_FLOAT_EQ(p.y, 7.5f);
}

TEST_F(Perception, TheCellsAroundAreSampledWithoutTheOwnMark) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Facing +x at (1.5, 0.5): the wall cell lies ahead.
    Put({1.5f, 0.5f, 0.0f});
    const MATH_tdst_Vector ahead{1.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(guard, &ahead, &up);
    SetVector(guard, "mv_Position", {1.5f, 0.5f, 0.0f});
    EnemyBrain_fn_UpdateHeldGridCell(guard);
    ASSERT_EQ(Cell({1.5f, 0.5f, 0.0f}), 32);
    EnemyBrain_fn_UpdateSelf(guard);
    EXPECT_EQ(GetInt(guard, "mi_CellHere"), 0) << "its own mark is not seen";
    EXPECT_EQ(GetInt(guard, "mi_CellFront"), 32);
    EXPECT_EQ(GetInt(guard, "mi_CellBack"), 0);
    EXPECT_EQ(Cell({1.5f, 0.5f, 0.0f}), 32) << "marked again";
    int32_t near = -1;
    EnemyBrain_fn_bIsNearBlockedCell(guard, &near);
    EXPECT_EQ(near, 1);
}

TEST_F(Perception, TurnRatesFollowTheActionKind) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetFloat(guard, "mf_TurnSpeedNormal", 1.0f);
    SetFloat(guard, "mf_TurnAccelNormal", 10.0f);
    SetFloat(guard, "mf_TurnSpeedSpecial", 3.0f);
    SetFloat(guard, "mf_TurnAccelSpecial", 30.0f);
    const struct {
        const char* what;
        int request, previous, link_wait, ability, near_wall;
        float speed, accel;
        int fast;
    } cases[] = {
        {"normal", 5, 6, 0, 0, 0, 1.0f, 10.0f, 1},
        {"waiting on a link with the ability", 5, 6, 1, 0x1000000, 0, 3.0f, 30.0f, 1},
        {"next to a wall: 1.5 times", 5, 6, 0, 0, 1, 1.5f, 15.0f, 1},
        {"the same request: unchanged", 5, 5, 0, 0, 0, -1.0f, -1.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(guard, "mi_ActionRequest", c.request);
        SetInt(guard, "mi_PrevActionRequest", c.previous);
        SetInt(guard, "mb_LinkWait", c.link_wait);
        SetInt(guard, "mi_AbilityFlags", c.ability);
        SetInt(guard, "mi_CellFront", c.near_wall ? 32 : 0);
        SetFloat(guard, "mf_MaxTurnSpeed", -1.0f);
        SetFloat(guard, "mf_TurnAcceleration", -1.0f);
        SetInt(guard, "mb_FastTurn", 0);
        EnemyBrain_fn_SetTurnRates(guard, 1);
        EXPECT_FLOAT_EQ(GetFloat(guard, "mf_MaxTurnSpeed"), c.speed);
        EXPECT_FLOAT_EQ(GetFloat(guard, "mf_TurnAcceleration"), c.accel);
        EXPECT_EQ(GetInt(guard, "mb_FastTurn"), c.fast);
        EXPECT_EQ(GetFloat(guard, "mf_TurnFactor"), c.near_wall ? 1.5f : 1.0f);
    }
}

TEST_F(Perception, TheSightTurnAcceleratesThenDecaysAndNeverOvershoots) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const MATH_tdst_Vector ahead{1.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(guard, &ahead, &up);
    SetVector(guard, "mv_Sight", ahead);
    SetVector(guard, "mv_WantedSight", {0.0f, 1.0f, 0.0f});
    SetFloat(guard, "mf_MaxTurnSpeed", 8.0f);
    SetFloat(guard, "mf_TurnAcceleration", 40.0f);
    SetFloat(guard, "mf_TurnSpeed", 0.0f);
    SetInt(guard, "mb_FastTurn", 1);
    const float dt = 1.0f / 60.0f;
    float previous_left = 3.2f;
    float speed = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(frame);
        RunFrames(1);
        if (frame == 10) SetInt(guard, "mb_FastTurn", 0);  // fast turning ends
        EnemyBrain_fn_UpdateSightTurn(guard);
        const float now = GetFloat(guard, "mf_TurnSpeed");
        if (frame < 10) {
            speed = std::min(speed + dt * 40.0f, 8.0f);
        } else {
            speed = std::max(speed - 90.0f * dt, 0.0f);
        }
        EXPECT_NEAR(now, speed, 1e-3f);
        const MATH_tdst_Vector s = GetVector(guard, "mv_Sight");
        // Never past the wanted sight: the angle from +x stays within 90°.
        EXPECT_GE(s.x, -1e-4f);
        EXPECT_GE(s.y, -1e-4f);
        const float left = GetFloat(guard, "mf_TurnAngleLeft");
        EXPECT_LE(left, previous_left + 1e-5f);
        previous_left = left;
    }
    EXPECT_EQ(GetFloat(guard, "mf_TurnSpeed"), 0.0f) << "the speed has decayed";
    // With sight mode 1 and no speed the sight still heads for the point
    // without moving.
    const MATH_tdst_Vector before = GetVector(guard, "mv_Sight");
    SetInt(guard, "mi_SightMode", 1);
    // The look-at point is the side-step request's first vector.
    *reinterpret_cast<MATH_tdst_Vector*>(InstanceOf(guard)->pc_VarsBuffer + EnemyBrain_mv_LookAtPoint) = {0.5f, -5.0f,
                                                                                                        0.0f};
    RunFrames(1);
    EnemyBrain_fn_UpdateSightTurn(guard);
    const MATH_tdst_Vector after = GetVector(guard, "mv_Sight");
    EXPECT_NEAR(after.x, before.x, 1e-5f);
    EXPECT_NEAR(after.y, before.y, 1e-5f);
}

TEST_F(Perception, AnimationFrequencyMovesAtMostFiftyASecondUpToItsCap) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AI_EvalFunc_ACTActionSet_C(guard, 2);
    SetFloat(guard, "mf_MaxAnimRatio", 1.5f);
    SetFloat(guard, "mf_AnimSpeedFactor", 1.0f);
    SetFloat(guard, "mf_BaseAnimFrequency", 0.0f);
    EnemyBrain_fn_ResetAnimFrequency(guard);
    const float base = GetFloat(guard, "mf_BaseAnimFrequency");
    ASSERT_GT(base, 0.0f);
    EXPECT_EQ(GetFloat(guard, "mf_AnimFrequency"), base);
    // Played fast: the target is the cap, which it reaches and never passes.
    SetInt(guard, "mb_FastAnim", 1);
    EnemyBrain_fn_ResetAnimFrequency(guard);
    EXPECT_FLOAT_EQ(GetFloat(guard, "mf_TargetAnimFrequency"), base * 1.5f);
    float f = base;
    for (int frame = 0; frame < 240; ++frame) {
        RunFrames(1);
        SetFloat(guard, "mf_AnimSpeedFactor", 1.0f);
        EnemyBrain_fn_UpdateAnimFrequency(guard);
        const float now = GetFloat(guard, "mf_AnimFrequency");
        ASSERT_LE(now - f, 50.0f / 60.0f + 1e-4f) << frame;
        ASSERT_LE(now, base * 1.5f) << frame;
        f = now;
    }
    EXPECT_EQ(f, base * 1.5f);
    EXPECT_EQ(ReportsOf("Invalid Anim Frequency Processing"), 0);
    EXPECT_NEAR(AI_EvalFunc_ANILayerFrequencyGet_C(guard, 0), f, 1e-5f);
    // Back down to the base when played normally.
    SetInt(guard, "mb_FastAnim", 0);
    AI_EvalFunc_ACTActionSet_C(guard, 3);
    for (int frame = 0; frame < 240; ++frame) {
        RunFrames(1);
        SetFloat(guard, "mf_AnimSpeedFactor", 1.0f);
        EnemyBrain_fn_UpdateAnimFrequency(guard);
    }
    EXPECT_NEAR(GetFloat(guard, "mf_AnimFrequency"), GetFloat(guard, "mf_BaseAnimFrequency"), 1e-4f);
}

}  // namespace
