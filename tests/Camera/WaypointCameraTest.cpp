// The waypoint camera of type-3 zones: where on the line from the
// waypoint it stands, and how it gets there axis by axis.

#include <cmath>

#include "GameScripts/Camera/CAMwaypoint.h"
#include "ModesFixture.h"

namespace {

using namespace cammodes;

constexpr MATH_tdst_Vector kWaypointAt{0.0f, 10.0f, 0.0f};
constexpr float kAimHeight = 2.0f;

class WaypointCamera : public CameraModes {
protected:
    void Load() {
        const uint32_t waypoint_key = AddPlain("Waypoint", kWaypointAt);
        const uint32_t target_key = AddPlain("Target", {0.0f, 10.0f, 1.0f});
        const uint32_t zone_key = AddZone("Zone", {0.0f, 0.0f, 1.0f});
        World w;
        w.camera_values = {"mi_RequestedMode 1", "mi_CurrentMode 1"};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        zone = Object(zone_key);
        waypoint = Object(waypoint_key);
        SetInt(zone, "mi_ZoneType", 3);
        SetObject(zone, "mk_Waypoint", waypoint);
        SetObject(zone, "mk_TargetObject", Object(target_key));
        SetVector(zone, "mv_AimOffset", {0.0f, 0.0f, kAimHeight});
        SetObject(camera, "mk_CurrentZone", zone);
        SetObject(camera, "mk_FollowedActor", followed);
        SetClock(10.0f);
    }
    int32_t Frame() { return RunTrack(Camera_trk_WaypointCamera, Camera_C_Key_trk_WaypointCamera, 2); }
    // The camera placed at once for the actor at a point.
    MATH_tdst_Vector PlacedFor(MATH_tdst_Vector actor_at) {
        PutAt(followed, actor_at);
        SetInt(camera, "mi_ModeRestart", 1);
        Frame();
        return PositionOf(camera);
    }

    OBJ_tdst_GameObject* zone = nullptr;
    OBJ_tdst_GameObject* waypoint = nullptr;
};

TEST_F(WaypointCamera, TheCameraStaysFiveToFifteenFromTheWaypointBeyondTheActor) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const struct {
        float actor;   // the actor's distance from the waypoint, along -y
        float camera;  // the camera's
    } cases[] = {{4.0f, 5.0f}, {4.5f, 5.0f}, {10.0f, 10.5f}, {14.5f, 15.0f}, {20.0f, 15.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actor);
        const MATH_tdst_Vector at = PlacedFor({0.0f, kWaypointAt.y - c.actor, 1.0f});
        EXPECT_NEAR(at.x, 0.0f, 1e-4f);
        EXPECT_NEAR(kWaypointAt.y - at.y, c.camera, 1e-4f);
        EXPECT_NEAR(at.z, 1.0f + kAimHeight, 1e-5f);
    }
    // Straight above the waypoint the camera keeps the side it stands on.
    PutAt(camera, {3.0f, kWaypointAt.y, 4.0f});
    const MATH_tdst_Vector at = PlacedFor({kWaypointAt.x, kWaypointAt.y, 1.0f});
    EXPECT_NEAR(at.x, 5.0f, 1e-4f);
    EXPECT_NEAR(at.y, kWaypointAt.y, 1e-4f);
    EXPECT_FALSE(std::isnan(Sight(camera).x));
}

TEST_F(WaypointCamera, EachAxisSpeedsUpAndBrakesAndTheFarthestSetsTheFraction) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector p = PlacedFor({0.0f, 0.0f, 1.0f});
    SetFrameTime(0.1f);
    const struct {
        const char* row;
        MATH_tdst_Vector offset;  // camera minus goal at the frame's start
        MATH_tdst_Vector speed0, follow;
        MATH_tdst_Vector speed;  // after the frame
        float fraction;          // of the way to the goal, on every axis
    } cases[] = {
        // Acceleration 1 x 0.1 s: each axis far enough gains 0.1.
        {"speeding up", {8.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 3.0f}, {0.1f, 0.1f, 0.0f}, 0.1f / 8.0f},
        {"at most a fifth of the distance", {10.0f, 0.0f, 0.0f}, {2.3f, 0.0f, 0.0f}, {30.0f, 30.0f, 30.0f},
         {2.0f, 0.0f, 0.0f}, 0.2f},
        {"at most the frame's follow value", {8.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.5f, 3.0f, 3.0f},
         {0.05f, 0.1f, 0.0f}, 0.05f / 8.0f},
        {"y the farthest axis", {1.0f, -6.0f, 0.5f}, {0.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 3.0f}, {0.0f, 0.1f, 0.0f},
         0.1f / 6.0f},
        // A fraction beyond the goal stops at the goal.
        {"braking", {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {30.0f, 30.0f, 30.0f}, {1.95f, 0.0f, 0.0f}, 1.0f},
        {"dying away", {1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {30.0f, 30.0f, 30.0f}, {0.4f, 0.0f, 0.0f}, 0.4f},
    };
    SetFloat(zone, "mf_QuickAccel", 1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const MATH_tdst_Vector start{p.x + c.offset.x, p.y + c.offset.y, p.z + c.offset.z};
        PutAt(camera, start);
        SetVector(camera, "mv_ZoneOffsetAbs", c.speed0);
        SetVector(zone, "mv_QuickFollow", c.follow);
        SetFloat(camera, "mf_ZoneSwitchTime", 9.0f);
        Frame();
        const MATH_tdst_Vector s = GetVector(camera, "mv_ZoneOffsetAbs");
        EXPECT_NEAR(s.x, c.speed.x, 1e-5f);
        EXPECT_NEAR(s.y, c.speed.y, 1e-5f);
        EXPECT_NEAR(s.z, c.speed.z, 1e-5f);
        const MATH_tdst_Vector at = PositionOf(camera);
        EXPECT_NEAR(at.x, start.x - c.fraction * c.offset.x, 1e-4f);
        EXPECT_NEAR(at.y, start.y - c.fraction * c.offset.y, 1e-4f);
        EXPECT_NEAR(at.z, start.z - c.fraction * c.offset.z, 1e-4f);
        EXPECT_NEAR(GetFloat(camera, "mf_BlendSpeed"), c.speed.x / 0.1f, 1e-3f);
        EXPECT_FLOAT_EQ(GetFloat(camera, "mf_ZoneSwitchTime"), 9.0f);
    }
}

TEST_F(WaypointCamera, AGoalWithinAThousandthTakesTheSettledValuesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector p = PlacedFor({0.0f, 0.0f, 1.0f});
    SetVector(zone, "mv_QuickFollow", {5.0f, 5.0f, 5.0f});
    SetVector(zone, "mv_SettledFollow", {1.0f, 2.0f, 3.0f});
    for (float gap : {0.0005f, 0.5f}) {
        SCOPED_TRACE(gap);
        SetFloat(camera, "mf_ZoneSwitchTime", 9.0f);
        PutAt(camera, {p.x + gap, p.y, p.z});
        Frame();
        const bool settled = gap < 0.001f;
        EXPECT_FLOAT_EQ(GetFloat(camera, "mf_ZoneSwitchTime"), settled ? 4.0f : 9.0f);
        EXPECT_FLOAT_EQ(GetVector(camera, "mv_FollowSpeeds").y, settled ? 2.0f : 5.0f);
    }
}

TEST_F(WaypointCamera, ALookPointOnTheCameraKeepsTheLastSight) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetFloat(zone, "mf_FollowScale", 1.0f);
    // The actor 10 from the waypoint: the camera stands at (0, -0.5, 3).
    const MATH_tdst_Vector at = PlacedFor({0.0f, 0.0f, 1.0f});
    ASSERT_NEAR(at.y, -0.5f, 1e-4f);
    const MATH_tdst_Vector before = Sight(camera);
    // The focus point (actor + focus offset + look offset) on the camera.
    SetInt(zone, "mi_LookAtFocus", 1);
    SetVector(camera, "mv_FocusOffset", {0.0f, 0.0f, 2.0f});
    SetVector(zone, "mv_TargetOffset", {0.0f, 0.0f, 2.0f});
    SetVector(zone, "mv_NearOffset", {0.0f, -0.5f, 0.0f});
    SetVector(zone, "mv_FarOffset", {0.0f, -0.5f, 0.0f});
    SetInt(camera, "mi_ModeRestart", 1);
    Frame();
    const MATH_tdst_Vector after = Sight(camera);
    EXPECT_FALSE(std::isnan(after.x));
    EXPECT_NEAR(after.x, before.x, 1e-5f);
    EXPECT_NEAR(after.y, before.y, 1e-5f);
    EXPECT_NEAR(after.z, before.z, 1e-5f);
    // A focus point away from the camera turns the sight to it.
    SetVector(zone, "mv_NearOffset", {0.0f, 3.5f, 0.0f});
    SetVector(zone, "mv_FarOffset", {0.0f, 3.5f, 0.0f});
    SetInt(camera, "mi_ModeRestart", 1);
    Frame();
    EXPECT_NEAR(Sight(camera).y, 1.0f, 1e-4f);
}

}  // namespace
