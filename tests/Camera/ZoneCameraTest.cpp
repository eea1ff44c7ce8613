// The zone camera of non-Freecam zones, its zone getters and the axis lock.

#include <cmath>

#include "GameScripts/Camera/CAMzoneCamera.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "ModesFixture.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using namespace cammodes;
using camplace::Distance;

// The axis lock takes its frame object as a 32-bit engine address, so a native pointer is
// converted before the call.
uint32_t Ref(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

constexpr MATH_tdst_Vector kWaypointAt{3.0f, 4.0f, 1.0f};
constexpr MATH_tdst_Vector kTargetAt{2.0f, 9.0f, 1.0f};
constexpr MATH_tdst_Vector kActorAt{2.0f, 1.0f, 1.0f};
// With the actor at (2, 1, 1) this offset puts the wanted camera point at (2, -5, 4), and the
// target then lies (0, 14, -3) away from it.
constexpr MATH_tdst_Vector kAimOffset{0.0f, -6.0f, 3.0f};

// A test calls Load once, and a table-driven one calls Reset at the start of each row. Reset
// restores the actor, the target, the player's move state, the stick and the clock, but no zone
// field and no object link, so a row that changes one of those has to set it again or put it back.
class ZoneCamera : public CameraModes {
protected:
    // A type-2 zone with its waypoint and target, the camera in it following
    // the plain actor; the zone's lock keeps the wanted point as it is.
    void Load(std::vector<std::string> zone_values = {}) {
        waypoint_key = AddPlain("Waypoint", kWaypointAt);
        target_key = AddPlain("Target", kTargetAt);
        zone_key = AddZone("Zone", {0.0f, 0.0f, 1.0f});
        World w;
        w.camera_values = {"mi_RequestedMode 1", "mi_CurrentMode 1", "mf_YawSpeed 1", "mf_DefaultSightRate 2",
                           "mf_DefaultFocusBlend 1"};
        w.player_values = {"mi_MoveState 0"};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        zone = Object(zone_key);
        waypoint = Object(waypoint_key);
        target = Object(target_key);
        SetInt(zone, "mi_ZoneType", 2);
        // Lock 7 returns the point unchanged, as the axis lock table below shows, so the expected
        // position is simply actor plus aim offset and the waypoint plays no part in it.
        SetInt(zone, "mi_AxisLock", 7);
        SetObject(zone, "mk_Waypoint", waypoint);
        SetObject(zone, "mk_TargetObject", target);
        SetVector(zone, "mv_AimOffset", kAimOffset);
        SetFloat(zone, "mf_Fov", 1.1f);
        // Blends start finished unless a test says otherwise.
        SetFloat(zone, "mf_BlendStart", 1.0f);
        SetFloat(zone, "mf_FovSpeed", 1.0f);
        SetVector(zone, "mv_QuickFollow", {4.0f, 4.0f, 4.0f});
        SetVector(zone, "mv_SettledFollow", {2.0f, 2.0f, 2.0f});
        SetFloat(zone, "mf_OrbitMin", -30.0f);
        SetFloat(zone, "mf_OrbitMax", 20.0f);
        for (const std::string& v : zone_values) {
            // An entry is a field name, one space and a number: "mf_Fov 0.9" would write 0.9 to
            // mf_Fov. The values are written as floats, after the defaults above, and so override
            // them.
            const size_t space = v.find(' ');
            SetFloat(zone, v.substr(0, space), std::stof(v.substr(space + 1)));
        }
        SetObject(camera, "mk_CurrentZone", zone);
        SetObject(camera, "mk_FollowedActor", followed);
        SetInt(camera, "mi_ModeRestart", 1);
        SetClock(10.0f);
    }
    // Back to the start of a row: the actor and the target where they
    // began, the player standing, the stick at rest, the camera placed
    // afresh on a restart frame.
    void Reset() {
        PutAt(followed, kActorAt);
        PutAt(target, kTargetAt);
        SetInt(player, "mi_MoveState", 0);
        Stick(true, 0.0f, 0.0f);
        SetFloat(camera, "mf_OrbitAngle", 0.0f);
        SetFrameTime(1.0f / 60.0f);
        SetClock(10.0f);
        // The restart flag goes in after the actor, target and angle are back, since the frame
        // below places the camera from them and clears the flag. The next frame of a test is then
        // an ordinary one.
        SetInt(camera, "mi_ModeRestart", 1);
        Frame();
    }
    int32_t Frame() { return RunTrack(Camera_trk_ZoneCamera, Camera_C_Key_ZoneCamera, 2); }
    // Reads the actor's present position, so it may be called again after he has moved. It leaves
    // out both the orbit turn and the axis lock, and therefore holds just for an orbit angle of 0
    // and lock 7.
    MATH_tdst_Vector Wanted() const {
        const MATH_tdst_Vector a = PositionOf(followed);
        return {a.x + kAimOffset.x, a.y + kAimOffset.y, a.z + kAimOffset.z};
    }

    uint32_t waypoint_key = 0, target_key = 0, zone_key = 0;
    OBJ_tdst_GameObject* zone = nullptr;
    OBJ_tdst_GameObject* waypoint = nullptr;
    OBJ_tdst_GameObject* target = nullptr;
};

// Divides by the length, so the vector must not be zero: a zero vector would give NaN on every
// axis.
MATH_tdst_Vector Unit(MATH_tdst_Vector v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

// Each argument is evaluated once, into a copy. A braced vector with commas must be wrapped in
// parentheses by the caller, or the preprocessor splits it into several arguments. A tolerance of
// 0 asks for exactly equal values.
#define EXPECT_VEC_NEAR(a, b, tol)   \
    do {                             \
        const MATH_tdst_Vector a_ = (a), b_ = (b); \
        EXPECT_NEAR(a_.x, b_.x, tol); \
        EXPECT_NEAR(a_.y, b_.y, tol); \
        EXPECT_NEAR(a_.z, b_.z, tol); \
    } while (0)

TEST_F(ZoneCamera, ARestartPlacesPositionFovAndSightAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The view starts at 0.6, away from the zone's 1.1, so that the value read back after the
    // frame shows the zone's field of view was applied in that one frame.
    AI_EvalFunc_VIEWFovSet_C(0, 0.6f);
    EXPECT_EQ(Frame(), AI_C_CodeCompiledEnd);
    const MATH_tdst_Vector at = PositionOf(camera);
    EXPECT_VEC_NEAR(at, Wanted(), 1e-4f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWFovGet_C(0), 1.1f);
    // From (2, -5, 4) the way to the target is (0, 14, -3), of length about 14.32, which makes the
    // expected sight about (0, 0.978, -0.210).
    EXPECT_VEC_NEAR(Sight(camera), Unit({kTargetAt.x - at.x, kTargetAt.y - at.y, kTargetAt.z - at.z}), 1e-3f);
    EXPECT_EQ(GetInt(camera, "mi_ModeRestart"), 0);
    EXPECT_EQ(GetInt(camera, "mi_ZoneChanged"), 0);
    // The actor walks on: the camera follows, without the restart.
    PutAt(followed, {2.0f, 3.0f, 1.0f});
    SetClock(10.5f);
    Frame();
    // The wanted point is now (2, -3, 4). The camera covers the whole 2 units in a single frame,
    // and its stored last position moves along with it.
    EXPECT_VEC_NEAR(PositionOf(camera), Wanted(), 1e-4f);
    EXPECT_VEC_NEAR(GetVector(camera, "mv_LastCameraPos"), Wanted(), 1e-4f);
}

TEST_F(ZoneCamera, ASettledTargetPushesTheSwitchTimeBackAndTakesTheSettledSpeeds) {
    const struct {
        const char* row;
        // The settled vector applies when the actor has moved by less than 0.001. If it is zero,
        // the follow scale stands in for it on all axes, giving 3 in the second row. An actor who
        // moves 1 unit gets the quick follow value 4 from Load instead, as the switch at 9 is just
        // 1 second old.
        float settled;  // the zone's settled vector on every axis (0: none)
        float scale;
        float moved;  // how far the actor moves after the first frame
        float switch_time_after;
        float speed;
    } cases[] = {
        {"moved within 0.001", 2.0f, 3.0f, 0.0005f, 4.0f, 2.0f},
        {"moved within 0.001, no settled vector", 0.0f, 3.0f, 0.0005f, 4.0f, 3.0f},
        {"moved on, fresh switch", 2.0f, 3.0f, 1.0f, 9.0f, 4.0f},
    };
    ASSERT_NO_FATAL_FAILURE(Load());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Reset();
        SetVector(zone, "mv_SettledFollow", {c.settled, c.settled, c.settled});
        SetFloat(zone, "mf_FollowScale", c.scale);
        Frame();
        // Written after the frame above, not before it: the actor has not moved in that frame, so
        // it counts as settled and would replace the 9 with 4.
        SetFloat(camera, "mf_ZoneSwitchTime", 9.0f);
        const MATH_tdst_Vector a = PositionOf(followed);
        PutAt(followed, {a.x + c.moved, a.y, a.z});
        Frame();
        EXPECT_FLOAT_EQ(GetFloat(camera, "mf_ZoneSwitchTime"), c.switch_time_after);
        EXPECT_VEC_NEAR(GetVector(camera, "mv_FollowSpeeds"), (MATH_tdst_Vector{c.speed, c.speed, c.speed}), 1e-6f);
    }
}

TEST_F(ZoneCamera, TheStickOrbitsOnlyOutsideTheBandAndWithinTheZoneLimits) {
    // The band includes 0.5 itself. Outside it the turn does not grow with the push, as 0.6
    // already gives the full 5 degrees. The result is then clamped to the limits set in Load: -28
    // - 5 = -33 becomes -30, and 18 + 5 = 23 becomes 20.
    const struct {
        const char* row;
        float stick_x;
        float angle_before;
        float angle_after;  // one frame of 0.1 s at yaw speed 1: 5 degrees
    } cases[] = {
        {"within the band", 0.5f, 0.0f, 0.0f},
        {"within the band, left", -0.5f, 0.0f, 0.0f},
        {"right", 0.6f, 0.0f, -5.0f},
        {"left", -0.6f, 0.0f, 5.0f},
        {"right, at the lower limit", 1.0f, -28.0f, -30.0f},
        {"left, at the upper limit", -1.0f, 18.0f, 20.0f},
    };
    ASSERT_NO_FATAL_FAILURE(Load());
    SetInt(zone, "mi_AllowOrbit", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Reset();
        // Frame time and angle are set after Reset, which would otherwise put them back to 1/60 s
        // and 0.
        SetFrameTime(0.1f);
        SetFloat(camera, "mf_OrbitAngle", c.angle_before);
        Stick(true, c.stick_x, 0.0f);
        Frame();
        EXPECT_NEAR(GetFloat(camera, "mf_OrbitAngle"), c.angle_after, 1e-4f);
        // The offset from the actor is the aim offset turned by the angle.
        const MATH_tdst_Vector a = PositionOf(followed), at = PositionOf(camera);
        // Degrees to radians. The aim offset has no x part, so the rotation is left with its y
        // terms: at -5 degrees the offset (0, -6) becomes about (-0.523, -5.977).
        const float turn = c.angle_after * 0.017453f;
        EXPECT_NEAR(at.x - a.x, -std::sin(turn) * kAimOffset.y, 1e-3f);
        EXPECT_NEAR(at.y - a.y, std::cos(turn) * kAimOffset.y, 1e-3f);
    }
}

TEST_F(ZoneCamera, TheSightToTheTargetHoldsWhileTheStickIsPushed) {
    // Each stick axis is compared on its own with 0.3: (0.29, -0.29) still counts as rest although
    // its length is about 0.41, while exactly 0.3 on one axis already holds the sight.
    const struct {
        float x, y;
        bool turns;
    } cases[] = {{0.0f, 0.0f, true}, {0.29f, -0.29f, true}, {0.3f, 0.0f, false}, {0.0f, -0.5f, false}};
    ASSERT_NO_FATAL_FAILURE(Load());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Reset();
        Frame();
        // The target moves aside; the sight follows only with the stick at rest.
        PutAt(target, {kTargetAt.x + 6.0f, kTargetAt.y, kTargetAt.z});
        SetFloat(camera, "mf_OrbitAngle", 0.0f);
        // Taken after the target has moved but before the next frame. The actor stands still and
        // orbiting is not switched on in this test, so a change of sight can come from the target
        // alone.
        const MATH_tdst_Vector before = Sight(camera);
        Stick(true, c.x, c.y);
        SetFrameTime(0.1f);
        Frame();
        const MATH_tdst_Vector after = Sight(camera);
        EXPECT_EQ(Distance(before, after) > 1e-3f, c.turns);
    }
}

TEST_F(ZoneCamera, MoveState1042KeepsTheHeightUnlessTheZoneFollowsJumps) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (int follow : {0, 1}) {
        SCOPED_TRACE(follow);
        Reset();
        SetInt(zone, "mi_FollowHeightInJump", follow);
        Frame();
        const float height = PositionOf(camera).z;
        // The state changes after a standing frame, so there is a height to keep. The actor then
        // goes up by 2, which raises the wanted height from 4 to 6: without height following the
        // camera stays at 4, with it the camera goes to 6. Along x it follows him in both cases.
        SetInt(player, "mi_MoveState", 1042);
        const MATH_tdst_Vector a = PositionOf(followed);
        PutAt(followed, {a.x + 1.0f, a.y, a.z + 2.0f});
        Frame();
        Frame();
        const MATH_tdst_Vector at = PositionOf(camera);
        EXPECT_NEAR(at.x, Wanted().x, 1e-3f);
        EXPECT_NEAR(at.z, follow ? Wanted().z : height, 1e-3f);
    }
}

TEST_F(ZoneCamera, NothingMovesWithoutAZoneOrActorOrInTheCinematicState) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        Reset();
        // Reset's own frame has used up the restart, so it is asked for again. A frame that does
        // its work clears the flag; finding it still 1 afterwards shows that the frame stopped
        // before handling the restart.
        SetInt(camera, "mi_ModeRestart", 1);
        const MATH_tdst_Vector before = PositionOf(camera);
        if (row == 0) SetObject(camera, "mk_CurrentZone", nullptr);
        if (row == 1) SetObject(camera, "mk_FollowedActor", nullptr);
        if (row == 2) SetInt(manager_object, "mi_RequestedState", 4);
        Frame();
        EXPECT_VEC_NEAR(PositionOf(camera), before, 0.0f);
        EXPECT_EQ(GetInt(camera, "mi_ModeRestart"), 1);
        // Reset does not restore these links or the manager's state, so they are put back here
        // before the next row.
        SetObject(camera, "mk_CurrentZone", zone);
        SetObject(camera, "mk_FollowedActor", followed);
        SetInt(manager_object, "mi_RequestedState", 1);
    }
}

TEST_F(ZoneCamera, TheAxisLockTakesTheNamedLocalAxesFromTheReference) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The waypoint is turned a quarter turn: its local x and y lie along
    // the world's y and x.
    Look(waypoint, {1.0f, 0.0f, 0.0f});
    // The two points differ on every axis, so each component of the result tells which of them it
    // came from.
    const MATH_tdst_Vector p{1.0f, 2.0f, 3.0f}, r{10.0f, 20.0f, 30.0f};
    // Lock 0 takes everything from r. Locks 1, 2 and 3 keep p along local x, y and z. Locks 4, 5
    // and 6 keep two local axes: x and y, y and z, x and z. Both 7 and -1 return p whole. With the
    // waypoint turned, lock 1 keeps the world's y: (10, 2, 30).
    const struct {
        int32_t lock;
        MATH_tdst_Vector out;
    } cases[] = {
        {0, {10.0f, 20.0f, 30.0f}}, {1, {10.0f, 2.0f, 30.0f}}, {2, {1.0f, 20.0f, 30.0f}},
        {3, {10.0f, 20.0f, 3.0f}},  {4, {1.0f, 2.0f, 30.0f}},  {5, {1.0f, 20.0f, 3.0f}},
        {6, {10.0f, 2.0f, 3.0f}},   {7, {1.0f, 2.0f, 3.0f}},   {-1, {1.0f, 2.0f, 3.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        MATH_tdst_Vector out{};
        CameraZone_fn_vLockAxes(zone, &out, Ref(waypoint), &p, &r, c.lock);
        EXPECT_VEC_NEAR(out, c.out, 1e-4f);
    }
    // Without a frame object the point comes back, reported.
    Reports().clear();
    MATH_tdst_Vector out{};
    // Lock 0 would normally give r entirely, so getting p back shows that the missing frame object
    // overrides the lock.
    CameraZone_fn_vLockAxes(zone, &out, 0u, &p, &r, 0);
    EXPECT_VEC_NEAR(out, p, 0.0f);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(ZoneCamera, TheWaypointGettersAnswerByZoneType) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // With lock 0 the constrained point is the waypoint's own position whatever p is, so both
    // getters can be held against the same expected value.
    SetInt(zone, "mi_AxisLock", 0);
    const MATH_tdst_Vector p{1.0f, 2.0f, 3.0f};
    for (int32_t type : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(type);
        SetInt(zone, "mi_ZoneType", type);
        // Types 2, 3 and 4 have a waypoint to answer with. For the types on either side the
        // expected answer is (0, 0, 0).
        const bool has = type >= 2 && type <= 4;
        MATH_tdst_Vector at{}, locked{};
        CameraZone_fn_vGetWaypointPosition(zone, &at);
        CameraZone_fn_vConstrainToWaypoint(zone, &locked, &p);
        EXPECT_VEC_NEAR(at, has ? kWaypointAt : MATH_tdst_Vector{}, 1e-5f);
        EXPECT_VEC_NEAR(locked, has ? kWaypointAt : MATH_tdst_Vector{}, 1e-4f);
    }
}

TEST_F(ZoneCamera, TheGettersFallBackToTheirDefaults) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The getters differ on negative values: a focus blend time of -2 is passed on as it is and
    // just 0 gives the default, while a sight rate of -1 gives the default as 0 does.
    const struct {
        const char* name;
        float value;
        float expected;  // with the default 7
        void (*get)(OBJ_tdst_GameObject*, float*, float);
    } cases[] = {
        {"mf_FocusBlendTime", 0.0f, 7.0f, CameraZone_fn_fGetFocusBlendTime},
        {"mf_FocusBlendTime", -2.0f, -2.0f, CameraZone_fn_fGetFocusBlendTime},
        {"mf_FollowScale", 0.0f, 7.0f, CameraZone_fn_fGetFollowScale},
        {"mf_FollowScale", 1.5f, 1.5f, CameraZone_fn_fGetFollowScale},
        {"mf_SightRate", 0.0f, 7.0f, CameraZone_fn_fGetSightRate},
        {"mf_SightRate", -1.0f, 7.0f, CameraZone_fn_fGetSightRate},
        {"mf_SightRate", 0.25f, 0.25f, CameraZone_fn_fGetSightRate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.value);
        SetFloat(zone, c.name, c.value);
        float out = 0.0f;
        c.get(zone, &out, 7.0f);
        EXPECT_FLOAT_EQ(out, c.expected);
    }
    // A settled vector of (0, 0, 0) follows at the follow scale.
    SetFloat(zone, "mf_FollowScale", 2.5f);
    SetVector(zone, "mv_SettledFollow", {0.0f, 0.0f, 0.0f});
    MATH_tdst_Vector v{};
    CameraZone_fn_vGetSettledFollow(zone, &v);
    EXPECT_VEC_NEAR(v, (MATH_tdst_Vector{2.5f, 2.5f, 2.5f}), 0.0f);
    // One component other than zero is enough for the vector to be used as it stands; its zero
    // axes are not filled in from the follow scale.
    SetVector(zone, "mv_SettledFollow", {0.0f, 1.0f, 0.0f});
    CameraZone_fn_vGetSettledFollow(zone, &v);
    EXPECT_VEC_NEAR(v, (MATH_tdst_Vector{0.0f, 1.0f, 0.0f}), 0.0f);
}

TEST_F(ZoneCamera, TheMoveFollowsTheBlendUntilItsEnd) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetFloat(zone, "mf_BlendAcceleration", 2.0f);
    PutAt(camera, {0.0f, 0.0f, 0.0f});
    SetInt(camera, "mi_BlendActive", 1);
    // The blend measures from this point and not from where the camera has got to. At progress
    // 0.875 it gives 0.875 x 8 = 7, whereas measuring from the 3 reached by the first call would
    // give 7.375.
    SetVector(camera, "mv_BlendFrom", {0.0f, 0.0f, 0.0f});
    SetFloat(camera, "mf_BlendSpeed", 1.0f);
    SetFloat(camera, "mf_BlendProgress", 0.0f);
    // Each call raises the speed first and then adds speed x frame time to the progress, so the
    // first step is already made at 1.5 and not at 1.
    SetFrameTime(0.25f);
    const MATH_tdst_Vector t{8.0f, 0.0f, 0.0f};
    MATH_tdst_Vector out{};
    // Speed 1 + 0.25 x 2 = 1.5; progress 0.375.
    Camera_fn_vMoveTo(camera, &out, &t);
    EXPECT_NEAR(out.x, 3.0f, 1e-4f);
    EXPECT_NEAR(PositionOf(camera).x, 3.0f, 1e-4f);
    EXPECT_NEAR(GetFloat(camera, "mf_SightBlend"), 0.375f, 1e-5f);
    // Speed 2, progress 0.875; then speed 2.5, progress above 1: the end.
    Camera_fn_vMoveTo(camera, &out, &t);
    EXPECT_NEAR(out.x, 7.0f, 1e-4f);
    Camera_fn_vMoveTo(camera, &out, &t);
    // Progress would be 0.875 + 2.5 x 0.25 = 1.5. The move stops exactly at the goal without
    // overshooting to 12, the blend is switched off and the sight blend is left at 1.
    EXPECT_VEC_NEAR(out, t, 0.0f);
    EXPECT_EQ(GetInt(camera, "mi_BlendActive"), 0);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_SightBlend"), 1.0f);
}

}  // namespace
