// The Freecam-zone camera's procedures and the services' distance height:
// the radius by Z shift, pad input, the aim raise, the height table, the
// player facing the camera; and the cut into a zone.

#include <cmath>

#include "FreecamFixture.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMservices.h"
#include "GameScripts/Camera/CAMzoneSwitch.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

namespace {

using namespace camfree;
using camplace::Distance;

TEST_F(Freecam, TheRadiusFollowsTheZShiftBetweenItsBounds) {
    ASSERT_NO_FATAL_FAILURE(Load({"mf_DefaultRadius 0.3", "mf_RaisedRadius 0.8"}));
    const struct {
        float lo, hi, shift, radius;
    } cases[] = {
        {0.5f, 1.5f, 0.2f, 0.3f},  {0.5f, 1.5f, 0.5f, 0.3f},  {0.5f, 1.5f, 1.0f, 0.55f},
        {0.5f, 1.5f, 1.5f, 0.8f},  {0.5f, 1.5f, 2.0f, 0.8f},
        // Bounds without room between them: raised from the lower one on.
        {1.0f, 1.0f, 0.9f, 0.3f},  {1.0f, 1.0f, 1.0f, 0.8f},  {1.0f, 0.5f, 1.0f, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " at " << c.shift);
        SetFloat(camera, "mf_RadiusShiftMin", c.lo);
        SetFloat(camera, "mf_RadiusShiftMax", c.hi);
        // The procedure hands its result back twice, in the field and through the pointer. Both
        // start at -1, a radius no case expects, so a value left by the row before can't pass.
        SetFloat(camera, "mf_Radius", -1.0f);
        float r = -1.0f;
        Camera_fn_fUpdateRadius(camera, c.shift, &r);
        EXPECT_NEAR(r, c.radius, 1e-6f);
        EXPECT_NEAR(GetFloat(camera, "mf_Radius"), c.radius, 1e-6f);
        // With both bounds at 1 and the shift at 1, a plain share would be 0 / 0.
        EXPECT_FALSE(std::isnan(r));
    }
}

// Each stick axis counts by its size, so -0.3 is input as much as 0.3 is, and one axis is enough.
// Button 7 held alone leaves the answer at 0.
TEST_F(Freecam, PadInputIsAButtonOtherThan7OrAStickAtThreeTenths) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const struct {
        const char* row;
        int button;  // -1 none
        float look_x, look_y, move_x, move_y;
        int32_t input;
    } cases[] = {
        {"nothing", -1, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {"button 7 only", 7, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {"every axis below 0.3", -1, 0.29f, -0.29f, 0.29f, -0.29f, 0},
        {"button 3", 3, 0.0f, 0.0f, 0.0f, 0.0f, 1},
        {"look stick at 0.3", -1, 0.0f, -0.3f, 0.0f, 0.0f, 1},
        {"move stick at 0.3", -1, 0.0f, 0.0f, 0.3f, 0.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // A press or release gets a frame to take effect. The release at the end of the row
        // matters as well: button 3 still held would make the two stick rows after it pass by
        // itself.
        if (c.button >= 0) HoldButton(c.button, true);
        RunFrames(1);
        Stick(true, c.look_x, c.look_y);
        Stick(false, c.move_x, c.move_y);
        int32_t input = -1;
        Camera_fn_bHasPadInput(camera, &input);
        EXPECT_EQ(input, c.input);
        if (c.button >= 0) HoldButton(c.button, false);
        RunFrames(1);
    }
}

// Behaviour states 4 and 5 keep the raise, while 0 and 7 clear it. A pending mode restart clears
// it even in state 4, which is why the last row repeats that state.
TEST_F(Freecam, TheAimRaiseClearsOutsideFightingAndClimbing) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // One whole frame first uses up the restart that Load requests and places the camera, so the
    // direct calls below start from a running mode.
    Frame();
    const struct {
        int32_t behaviour, restart;
        bool cleared;
    } cases[] = {{4, 0, false}, {5, 0, false}, {0, 0, true}, {7, 0, true}, {4, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.behaviour << " " << c.restart);
        SetInt(player, "mi_BehaviourState", c.behaviour);
        SetInt(camera, "mi_ModeRestart", c.restart);
        // Planted anew for each row, since a clearing row leaves 0 behind. A kept raise is only
        // required to stay above 0, not to remain 5.
        SetFloat(camera, "mf_AimRaise", 5.0f);
        Camera_fn_AimAtTarget(camera);
        if (c.cleared)
            EXPECT_FLOAT_EQ(GetFloat(camera, "mf_AimRaise"), 0.0f);
        else
            EXPECT_GT(GetFloat(camera, "mf_AimRaise"), 0.0f);
    }
}

// The table's two heights are joined by a straight line: 9 across with offsets -2 to 4.2 gives t =
// (9 - 8 + 2) / 6 = 0.5 and a height of 1 + 0.5 * 2 = 2. In the last two rows the divisor is 0 and
// -0.7, where the formula can't be used.
TEST_F(Freecam, TheDistanceHeightSpreadsTheTableOverTheOffsets) {
    ASSERT_NO_FATAL_FAILURE(Load({"mf_HeightAtMinOffset 1", "mf_HeightAtMaxOffset 3"}));
    const struct {
        float min_offset, max_offset;
        float across;  // horizontal distance of the point from the actor
        float height;
    } cases[] = {
        // t = (d - 8 - min) / (max - min - 0.2)
        {-2.0f, 4.2f, 6.0f, 1.0f},   // t 0
        {-2.0f, 4.2f, 12.0f, 3.0f},  // t 1
        {-2.0f, 4.2f, 9.0f, 2.0f},   // t 0.5
        // No room between the offsets: the height at the smallest.
        {1.0f, 1.2f, 9.0f, 1.0f},
        {1.0f, 0.5f, 9.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min_offset << ".." << c.max_offset << " at " << c.across);
        SetFloat(camera, "mf_MinDistanceOffset", c.min_offset);
        SetFloat(camera, "mf_MaxDistanceOffset", c.max_offset);
        // The point lies 5 up, yet only its horizontal distance may count. Measured in space, the
        // 9 across would become about 10.3 and the height about 2.4 instead of 2.
        const MATH_tdst_Vector point{kActorAt.x + c.across, kActorAt.y, 5.0f};
        float h = -1.0f;
        Camera_fn_fGetDistanceHeight(camera, &h, &point);
        EXPECT_NEAR(h, c.height, 1e-5f);
        // (0, 0, 0) measures from the camera.
        PutAt(camera, point);
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        Camera_fn_fGetDistanceHeight(camera, &h, &none);
        EXPECT_NEAR(h, c.height, 1e-5f);
    }
}

// The far half is judged by the offset's share of the zone's range: from -2, an offset of 2 is
// about two thirds of the way up and loses 0.5, while 0.5 is only about 0.4 of the way and stays.
TEST_F(Freecam, APlayerWalkingAtTheCameraZoomsItInOnlyFromTheFarHalf) {
    // Something just behind the camera.
    AddBlocker("Behind", {kActorAt.x - 5.0f, kActorAt.y + 8.5f, 0.0f}, {kActorAt.x + 5.0f, kActorAt.y + 9.0f, 6.0f},
               camplace::kWordPlain);
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    // The camera will stand north of the actor, so a player looking along +y with some speed is
    // walking towards it.
    Look(player, {0.0f, 1.0f, 0.0f});
    SetFloat(player, "mf_MoveSpeed", 2.0f);
    const struct {
        const char* row;
        float zone_min, zone_max;
        float offset, after;
    } cases[] = {
        {"in the far half", kZoneMin, kZoneMax, 2.0f, 1.5f},
        {"in the near half", kZoneMin, kZoneMax, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        SetFloat(zone, "mf_MinDistance", c.zone_min);
        SetFloat(zone, "mf_MaxDistance", c.zone_max);
        // PutNorth also writes the offset, here 8 - 8 = 0, so the row's own offset has to be set
        // after it.
        PutNorth(8.0f);
        SetFloat(camera, "mf_DistanceOffset", c.offset);
        Camera_fn_ResetRaySlots(camera);
        Frame();
        EXPECT_NEAR(Offset(), c.after, 1e-5f);
    }
    // Equal zone distances (the offset is then bounded to 0.2 below them):
    // the share counts as 0, no zoom-in by 0.5 and no division by nothing.
    SetFloat(zone, "mf_MinDistance", 0.0f);
    SetFloat(zone, "mf_MaxDistance", 0.0f);
    PutNorth(8.0f);
    SetFloat(camera, "mf_DistanceOffset", -0.2f);
    Camera_fn_ResetRaySlots(camera);
    Frame();
    // A zoom-in step from -0.2 would end at -0.7 and fail here.
    EXPECT_GE(Offset(), -0.2f - 1e-5f);
    EXPECT_FALSE(std::isnan(PositionOf(camera).x));
    EXPECT_FALSE(std::isnan(Sight(camera).x));
}

TEST_F(Freecam, TheCutIntoAZoneStandsAtItsWaypointAndHandsTrack2ToItsCamera) {
    // The objects are added before Load and can be fetched by key only after it, hence the keys
    // kept here.
    const uint32_t waypoint_key = AddPlain("Waypoint", {3.0f, -6.0f, 2.0f});
    const uint32_t target_key = AddPlain("Target", {3.0f, 4.0f, 2.0f});
    const uint32_t gate_key = AddZone("Gate", {3.0f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* gate = Object(gate_key);
    SetObject(gate, "mk_Waypoint", Object(waypoint_key));
    SetObject(gate, "mk_TargetObject", Object(target_key));
    SetFloat(gate, "mf_Fov", 0.7f);
    const struct {
        int32_t type;
        uint32_t track;
    } cases[] = {{2, Camera_C_Key_ZoneCamera}, {3, kWaypointCameraKey}, {4, Camera_C_Key_trk_FreecamZone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SetInt(gate, "mi_ZoneType", c.type);
        SetObject(camera, "mk_CurrentZone", gate);
        // Every field the cut must change starts at the opposite of what is checked below: no
        // restart, a cut pending and a snap vector other than zero.
        SetInt(camera, "mi_ModeRestart", 0);
        SetInt(camera, "mi_ZoneCut", 1);
        SetVector(camera, "mv_SnapVector", {1.0f, 2.0f, 3.0f});
        // The round before left track 2 with another camera's key, so the zone change is put back
        // each time.
        GiveTrack(2, Camera_C_Key_ZoneChange);
        const int32_t code = RunTrack(Camera_trk_ZoneChange, Camera_C_Key_ZoneChange, 2);
        EXPECT_NE(code, AI_C_CodeCompiledEnd);
        EXPECT_EQ(TrackKey(2), c.track);
        EXPECT_LT(Distance(PositionOf(camera), {3.0f, -6.0f, 2.0f}), 1e-5f);
        // Waypoint and target differ only in y, from -6 to 4, so looking from one to the other is
        // exactly +y.
        const MATH_tdst_Vector sight = Sight(camera);
        EXPECT_NEAR(sight.y, 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWFovGet_C(0), 0.7f);
        EXPECT_EQ(GetInt(camera, "mi_ModeRestart"), 1);
        EXPECT_EQ(GetInt(camera, "mi_ZoneCut"), 0);
        EXPECT_EQ(Distance(GetVector(camera, "mv_SnapVector"), {0.0f, 0.0f, 0.0f}), 0.0f);
    }
    // In the cinematic state nothing happens.
    SetInt(manager_object, "mi_RequestedState", 4);
    // A place far from the waypoint, so that a cut carried out after all would show in the
    // position.
    PutAt(camera, {0.0f, 0.0f, 9.0f});
    GiveTrack(2, Camera_C_Key_ZoneChange);
    EXPECT_EQ(RunTrack(Camera_trk_ZoneChange, Camera_C_Key_ZoneChange, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_ZoneChange);
    EXPECT_LT(Distance(PositionOf(camera), {0.0f, 0.0f, 9.0f}), 1e-6f);
}

}  // namespace
