// The companion in the air on the fixture's real ground and wall: landings
// by the height of the drop, the push off an edge she lands half over, and
// the climbs over obstacles of different heights.

#include <gtest/gtest.h>

#include <cmath>

#include "Companion/CompanionFixture.h"
#include "GameScripts/Companion/NALfall.h"
#include "GameScripts/Companion/NALtransition.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

constexpr int32_t kGround = 64;
constexpr int32_t kDynOnGround = 0x40000000;
constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
constexpr MATH_tdst_Vector kEast{1.0f, 0.0f, 0.0f};

class InTheAir : public CompanionTest {
protected:
    void Start(const World& w = {}) {
        World world = w;
        world.orders = 0;
        ASSERT_NO_FATAL_FAILURE(Build(world));
        const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
        AI_EvalFunc_DYNFlagsSet_C(her, 0x40021004, 0);
        AI_EvalFunc_DYNGravitySet_C(her, &gravity);
        AI_EvalFunc_OBJSightBankingSet_C(her, &kEast, &kUp);
        SetVector(her, "mv_Sight", kEast);
        // Somewhere to go on after a landing.
        SetObject(her, "mk_Destination", target);
        RunFrames(2);
    }
    MATH_tdst_Vector Pos() const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(her, &p);
        return p;
    }
    MATH_tdst_Vector Speed() const {
        MATH_tdst_Vector v{};
        AI_EvalFunc_DYNSpeedGet_C(her, &v);
        return v;
    }
    // She falls from `at` (still) on her fall track; the frames until the
    // ground reports her (0: never within two seconds).
    int FallFrom(MATH_tdst_Vector at, int state = 2) {
        TestRecorder_Reset();
        const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(her, &at);
        AI_EvalFunc_DYNSpeedSet_C(her, &still);
        Nalith_fn_StartJumpOrFall(her, 20, 0, 0, -1, 0, 0);
        SetInt(her, "mi_State", state);
        for (int frame = 1; frame <= 120; ++frame) {
            RunFrames(1);
            if (AI_EvalFunc_COLReportTest_C(her, kGround)) return frame;
        }
        return 0;
    }
};

// The drop as the fall track measures it (the height of the first frame
// going down less her height when the ground stops her), set once she
// rests, before the track reads the report.
TEST_F(InTheAir, TheLandingFollowsTheDrop) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Where the ground holds her.
    ASSERT_NE(FallFrom({0.0f, 0.0f, 0.6f}), 0);
    RunFrames(1);
    const float rest = Pos().z;
    ASSERT_NEAR(rest, 0.0f, 0.05f);
    ASSERT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main)) << "back on her way";

    const struct {
        float drop;
        int state;
        int action;  // after the landing (20: none played)
        bool dies;
    } cases[] = {
        {0.9f, 2, 20, false},  {2.5f, 2, 109, false}, {5.0f, 2, 21, false}, {9.1f, 2, 22, false},
        {9.2f, 2, 23, true},   {9.2f, 4, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drop << " m in state " << c.state);
        SetInt(her, "mi_Life", 3);
        ASSERT_NE(FallFrom({0.0f, 0.0f, rest + 0.6f}, c.state), 0);
        ASSERT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Fall));
        ASSERT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Descending, 0);
        // The start height that the track's subtraction turns into the
        // drop, or the float just short of it: each drop is at most its
        // limit.
        const float z = Pos().z;
        float start = z + c.drop;
        while (start - z > c.drop) start = std::nextafter(start, -1000.0f);
        ASSERT_NEAR(start - z, c.drop, 1e-5f);
        SetFloat(her, "mf_FallStartZ", start);
        const int to_camera = Waiting(camera, 120);
        RunFrames(1);
        EXPECT_EQ(Action(), c.action);
        if (c.dies) {
            EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Dead));
            EXPECT_EQ(GetInt(her, "mi_State"), 4);
            EXPECT_EQ(Waiting(camera, 120), to_camera + 1);
            continue;
        }
        EXPECT_EQ(Waiting(camera, 120), to_camera);
        if (c.state == 4) {
            // fn_Die does nothing once she is out of play: still in the fall.
            EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Fall));
            continue;
        }
        // Landed: held on the ground, no friction, idle as her move, and
        // on her way to the destination again.
        EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
        EXPECT_NE(AI_EvalFunc_DYNFlagsGet_C(her) & kDynOnGround, 0);
        MATH_tdst_Vector friction{9.0f, 9.0f, 9.0f};
        AI_EvalFunc_DYNFrictionVectorGet_C(her, &friction);
        EXPECT_FLOAT_EQ(friction.x, 0.0f);
        EXPECT_FLOAT_EQ(friction.y, 0.0f);
        EXPECT_EQ(GetInt(her, "mi_State"), c.state) << "the landing leaves the state";
        EXPECT_EQ(GetInt(her, "mi_MoveAction"), 2) << "idle, still alert from the fall";
    }
}

// The fixture's wall is the slab 5 <= x <= 6, 3 m high: she comes down on
// its far edge with her middle a quarter metre past it.
TEST_F(InTheAir, LandingHalfOverAnEdgePushesHerOff) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(FallFrom({6.25f, 0.0f, 3.6f}), 0) << "the wall's edge holds her";
    ASSERT_GT(Pos().z, 2.5f);
    RunFrames(1);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Fall)) << "not a landing";
    EXPECT_EQ(Action(), 20);
    MATH_tdst_Vector friction{};
    AI_EvalFunc_DYNFrictionVectorGet_C(her, &friction);
    EXPECT_FLOAT_EQ(friction.x, 3.0f);
    EXPECT_FLOAT_EQ(friction.y, 3.0f);
    EXPECT_FLOAT_EQ(friction.z, 0.0f);
    EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(her) & kDynOnGround, 0);
    // Off it, she comes down on the ground beyond the wall.
    for (int frame = 0; frame < 120 && TrackOf(2) == Fn(Nalith_C_Key_trk_Fall); ++frame) RunFrames(1);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    EXPECT_GT(Pos().x, 6.0f);
    EXPECT_LT(Pos().z, 0.5f);
}

// The push itself: 0.2 m/s away from the contact (along her sight when the
// contact is straight below her), then, unless she walks (action 3), the
// speed scaled by 0.7, friction 3 in x and y and off the ground.
TEST_F(InTheAir, ThePushOffAnEdgeByTheContactAndHerAction) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        MATH_tdst_Vector from, sight, away;
        int action;
        bool slowed;
    } cases[] = {
        {"on the wall's edge", {6.25f, 0.0f, 3.6f}, kEast, kEast, 20, true},
        {"walking on it", {6.25f, 0.0f, 3.6f}, kEast, kEast, 3, false},
        {"straight above the contact", {-3.0f, 0.0f, 0.6f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutTrack(2, 0);
        const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(her, &c.from);
        AI_EvalFunc_DYNSpeedSet_C(her, &still);
        AI_EvalFunc_OBJSightBankingSet_C(her, &c.sight, &kUp);
        int frames = 0;
        do RunFrames(1);
        while (++frames < 120 && !AI_EvalFunc_COLReportTest_C(her, kGround));
        ASSERT_LT(frames, 120);
        AI_EvalFunc_ACTActionSet_C(her, c.action);
        AI_EvalFunc_DYNFlagsSet_C(her, kDynOnGround, 0);
        AI_EvalFunc_DYNFrictionVectorSet_C(her, &still);
        const MATH_tdst_Vector before = Speed();
        Nalith_fn_PushOffEdge(her);
        const float scale = c.slowed ? 0.7f : 1.0f;
        const MATH_tdst_Vector after = Speed();
        EXPECT_NEAR(after.x, (before.x + 0.2f * c.away.x) * scale, 1e-5f);
        EXPECT_NEAR(after.y, (before.y + 0.2f * c.away.y) * scale, 1e-5f);
        EXPECT_NEAR(after.z, before.z * scale, 1e-5f);
        MATH_tdst_Vector friction{};
        AI_EvalFunc_DYNFrictionVectorGet_C(her, &friction);
        EXPECT_FLOAT_EQ(friction.x, c.slowed ? 3.0f : 0.0f);
        EXPECT_FLOAT_EQ(friction.y, c.slowed ? 3.0f : 0.0f);
        EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(her) & kDynOnGround, c.slowed ? 0 : kDynOnGround);
    }
}

// Obstacles across her way (facing +x), each a block whose top front edge
// carries a line event facing her: she climbs by the edge's height.
class Obstacles : public InTheAir {
protected:
    static constexpr float kHeights[] = {0.05f, 0.5f, 1.5f, 3.1f, 3.2f};
    static float Row(int i) { return -12.0f + 6.0f * float(i); }
    void StartWithObstacles() {
        uint32_t key = 0x0B1C0200u;
        for (int i = 0; i < 5; ++i) {
            const float h = kHeights[i];
            scriptmodel::ModelObject o;
            o.name = "Obstacle" + std::to_string(i);
            o.layout = "NalithOrder";
            o.position = {1.5f, Row(i), 0.0f};
            char line[120];
            std::snprintf(line, sizeof line, "0 -1 %.7g 0 1 %.7g 0x100 -1 0 0", h, h);
            o.fields = AddCob(key, {0.0f, -1.0f, 0.0f}, {0.6f, 1.0f, h}, {line});
            key += 2;
            Add(o);
        }
        ASSERT_NO_FATAL_FAILURE(Start());
    }
};

TEST_F(Obstacles, SheClimbsByTheHeightOfTheEdge) {
    ASSERT_NO_FATAL_FAILURE(StartWithObstacles());
    const struct {
        int action;  // 0: no climb
        float blend;
    } expected[] = {{0, 0.0f}, {84, 0.5f}, {85, 0.625f}, {86, 1.0f}, {0, 0.0f}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << kHeights[i] << " m");
        PutTrack(2, 0);
        AI_EvalFunc_ACTActionSet_C(her, 3);
        AI_EvalFunc_DYNFlagsSet_C(her, kDynOnGround, 0);
        SetInt(her, "mi_PathStep", 2);
        SetVector(her, "mv_ClimbLineDir", {0.0f, 0.0f, 0.0f});
        // Walking into it.
        const MATH_tdst_Vector at{1.05f, Row(i), 0.0f}, push{1.0f, 0.0f, 0.0f};
        Place(her, at);
        AI_EvalFunc_OBJSightBankingSet_C(her, &kEast, &kUp);
        SetVector(her, "mv_Sight", kEast);
        for (int frame = 0; frame < 5 && (frame == 0 || !AI_EvalFunc_COLReportTest_C(her, 128)); ++frame) {
            AI_EvalFunc_DYNSpeedSet_C(her, &push);
            RunFrames(1);
        }
        Place(her, Pos());
        if (expected[i].action) {
            ASSERT_NE(AI_EvalFunc_COLReportTest_C(her, 128), 0) << "she meets it";
        }
        int climbs = -1;
        Nalith_fn_bClimbObstacle(her, &climbs, 0x101);
        EXPECT_EQ(climbs, expected[i].action ? 1 : 0);
        if (!expected[i].action) {
            EXPECT_EQ(Action(), 3);
            EXPECT_EQ(TrackOf(2), nullptr);
            continue;
        }
        EXPECT_EQ(Action(), expected[i].action);
        EXPECT_NEAR(GetFloat(her, "mf_ClimbBlend"), expected[i].blend, 0.02f);
        EXPECT_EQ(GetInt(her, "mi_HangType"), 1);
        const MATH_tdst_Vector d = GetVector(her, "mv_ClimbLineDir");
        EXPECT_FLOAT_EQ(d.x, -1.0f);
        EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_ClimbObstacle));
        EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(her) & kDynOnGround, 0);
    }
}

// Without a path, or facing along the edge, there is nothing to climb.
TEST_F(Obstacles, OnlyOnAPathAndFacingTheEdge) {
    ASSERT_NO_FATAL_FAILURE(StartWithObstacles());
    const struct {
        const char* what;
        int path_step;
        MATH_tdst_Vector sight;
    } cases[] = {
        {"no path", -1, kEast},
        {"along the edge", 2, {0.6f, 0.8f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AI_EvalFunc_ACTActionSet_C(her, 3);
        SetInt(her, "mi_PathStep", c.path_step);
        const MATH_tdst_Vector push{1.0f, 0.0f, 0.0f};
        Place(her, {1.05f, Row(2), 0.0f});
        AI_EvalFunc_OBJSightBankingSet_C(her, &kEast, &kUp);
        for (int frame = 0; frame < 5 && (frame == 0 || !AI_EvalFunc_COLReportTest_C(her, 128)); ++frame) {
            AI_EvalFunc_DYNSpeedSet_C(her, &push);
            RunFrames(1);
        }
        Place(her, Pos());
        ASSERT_NE(AI_EvalFunc_COLReportTest_C(her, 128), 0);
        SetVector(her, "mv_Sight", c.sight);
        int climbs = -1;
        Nalith_fn_bClimbObstacle(her, &climbs, 0x101);
        EXPECT_EQ(climbs, 0);
        EXPECT_EQ(Action(), 3);
    }
}

}  // namespace
