// The orbit camera of mode 2 and the two fly cameras.
#include <cmath>

#include "GameScripts/Camera/CAMfly.h"
#include "GameScripts/Camera/CAMorbit.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ModesFixture.h"

namespace cammodes {
namespace {

constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
// Must equal the mf_YawSpeed text given to the camera in OrbitCamera::Start, since the expected
// yaw steps are computed from this constant and not read back from the object.
constexpr float kYawSpeed = 1.5f;
// The plain actor's position is the focus point (no zone, no focus offset).
constexpr MATH_tdst_Vector kFocus{2.0f, 1.0f, 1.0f};

// Puts the orbit function on track 2 of a camera already in mode 2, so no mode change has to run
// first. The followed actor stands at kFocus, and the distance the tests expect is 8 plus
// mf_DistanceOffset: the default offset of -5 gives 3.
class OrbitCamera : public CameraModes {
protected:
    // The camera of mode 2 at `at`; `entered` as the dispatcher leaves it.
    void Start(MATH_tdst_Vector at, bool entered, float offset = -5.0f) {
        World w;
        w.camera_at = at;
        w.tracks = {0, 0, Camera_C_Key_OrbitCamera, 0, 0};
        w.camera_values = {"mi_CurrentMode 2", "mi_RequestedMode 2", "mf_YawSpeed 1.5"};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        // These are set after Build because the followed actor is only known once the world is
        // loaded, and no frame has run yet, so the first frame of the test already sees them.
        SetObject(camera, "mk_FollowedActor", followed);
        SetInt(camera, "mi_Mode2Entered", entered ? 1 : 0);
        SetFloat(camera, "mf_DistanceOffset", offset);
    }
};

// The start values differ from the results on purpose: offset 1 must become -5, and a camera 10
// units out at height 9 must land at x = 2 + 3 = 5 and z = (1 + 3) / 2 = 2. Its own height has no
// part in the result.
TEST_F(OrbitCamera, EntryWithoutZoneStandsAtDistanceThreeAtTheMeanHeight) {
    ASSERT_NO_FATAL_FAILURE(Start({12.0f, 1.0f, 9.0f}, true, 1.0f));
    Stick(true, 1.0f, 1.0f);  // the entry frame reads no stick
    RunFrames(1);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_DistanceOffset"), -5.0f);
    EXPECT_EQ(GetInt(camera, "mi_Mode2Entered"), 0);
    // Compared exactly: with the stick fully pushed, a single stick read in the entry frame would
    // leave a step other than zero.
    EXPECT_EQ(GetFloat(camera, "mf_YawStep"), 0.0f);
    const MATH_tdst_Vector at = PositionOf(camera);
    EXPECT_NEAR(at.x, kFocus.x + 3.0f, 1e-4f) << "the bearing from the focus is kept";
    EXPECT_NEAR(at.y, kFocus.y, 1e-4f);
    EXPECT_NEAR(at.z, (kFocus.z + 3.0f) / 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_Distance"), 3.0f);
    const MATH_tdst_Vector sight = Sight(camera);
    // Camera and focus share the same y, so x and z alone give the length: hypot(3, 1) is about
    // 3.162, and the sight is about (-0.949, 0, -0.316).
    const float len = std::hypot(kFocus.x - at.x, kFocus.z - at.z);
    EXPECT_NEAR(sight.x, (kFocus.x - at.x) / len, 1e-4f) << "it looks at the focus point";
    EXPECT_NEAR(sight.z, (kFocus.z - at.z) / len, 1e-4f);
}

// Past the dead zone the stick is rescaled to the full range: strength = (|s| - 0.3) / 0.7 with
// the sign kept. So 0.3 gives 0, 0.65 gives 0.5 and 1 gives 1, without a jump at the edge.
TEST_F(OrbitCamera, StickTurnsAndZoomsOnlyBeyondTheDeadZone) {
    struct Case {
        float x, y;
        float strength_x, strength_y;
    };
    const Case cases[] = {
        {0.29f, 0.0f, 0.0f, 0.0f},  {-0.29f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.29f, 0.0f, 0.0f},
        {0.0f, -0.29f, 0.0f, 0.0f}, {0.3f, 0.3f, 0.0f, 0.0f},   {1.0f, 0.0f, 1.0f, 0.0f},
        {-1.0f, 0.0f, -1.0f, 0.0f}, {0.65f, 0.0f, 0.5f, 0.0f},  {0.0f, 1.0f, 0.0f, 1.0f},
        {0.0f, -0.65f, 0.0f, -0.5f},
    };
    // Not entered, because an entry frame would ignore the stick and reset the offset.
    ASSERT_NO_FATAL_FAILURE(Start({7.0f, 1.0f, 2.0f}, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.x << ", " << c.y);
        // Offset and position are restored for each case so that steps do not add up. The position
        // agrees with the offset (8 - 5 = 3) and lies at bearing 0 from the focus, so after the
        // frame the bearing is the yaw step itself.
        SetFloat(camera, "mf_DistanceOffset", -5.0f);
        PutAt(camera, {kFocus.x + 3.0f, kFocus.y, 2.0f});
        Stick(true, c.x, c.y);
        RunFrames(1);
        // Read after the frame, so the expected values use the time step that frame really ran
        // with.
        const float dt = FrameTime();
        // At a frame time of 1/60 a full stick turns by 1.5 * 2 / 60 = 0.05 radians, and the minus
        // sign makes a push to the right lower the bearing. The zoom in the same time is 5 / 60,
        // about 0.083 units.
        EXPECT_NEAR(GetFloat(camera, "mf_YawStep"), -(dt * kYawSpeed * c.strength_x * 2.0f), 1e-6f);
        EXPECT_NEAR(GetFloat(camera, "mf_DistanceOffset"), -5.0f + dt * 5.0f * c.strength_y, 1e-6f);
        const MATH_tdst_Vector at = PositionOf(camera);
        const float distance = std::hypot(at.x - kFocus.x, at.y - kFocus.y);
        EXPECT_NEAR(distance, 3.0f + dt * 5.0f * c.strength_y, 1e-4f);
        EXPECT_NEAR(Bearing(kFocus, at), -(dt * kYawSpeed * c.strength_x * 2.0f), 1e-5f);
    }
}

// The offset is held in [-7.5, 2], so the distance runs from 0.5 to 10 and cannot reach zero or
// change sign. The first two cases start 0.01 inside a bound and would cross it in one step; the
// third starts on the bound.
TEST_F(OrbitCamera, DistanceOffsetStaysWithinItsBounds) {
    struct Case {
        float start, y, end;
    };
    const Case cases[] = {{1.99f, 1.0f, 2.0f}, {-7.49f, -1.0f, -7.5f}, {2.0f, 1.0f, 2.0f}};
    ASSERT_NO_FATAL_FAILURE(Start({7.0f, 1.0f, 2.0f}, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SetFloat(camera, "mf_DistanceOffset", c.start);
        Stick(true, 0.0f, c.y);
        // More than one frame, to show that the offset rests on the bound while the stick stays
        // pushed.
        RunFrames(3);
        EXPECT_FLOAT_EQ(GetFloat(camera, "mf_DistanceOffset"), c.end);
        EXPECT_NEAR(GetFloat(camera, "mf_Distance"), 8.0f + c.end, 1e-5f);
    }
}

// Straight above the focus the horizontal offset has zero length and so no bearing to turn or
// scale. The camera must stay on the focus axis even though the offset asks for distance 3 and the
// stick asks for a turn.
TEST_F(OrbitCamera, CameraAboveTheFocusKeepsNoHorizontalOffset) {
    ASSERT_NO_FATAL_FAILURE(Start({kFocus.x, kFocus.y, 6.0f}, false));
    Stick(true, 1.0f, 0.0f);
    RunFrames(1);
    const MATH_tdst_Vector at = PositionOf(camera);
    EXPECT_FLOAT_EQ(at.x, kFocus.x);
    EXPECT_FLOAT_EQ(at.y, kFocus.y);
}

// The entered flag doubles as the sign that the orbit ran: the entry frame clears it, so a value
// still at 1 means the track waited. Each blocking condition is tried alone, and the entry must
// survive both waits.
TEST_F(OrbitCamera, WaitsWhileACinematicIsAskedForOrNothingIsFollowed) {
    ASSERT_NO_FATAL_FAILURE(Start({7.0f, 1.0f, 2.0f}, true));
    SetInt(manager_object, "mi_RequestedState", 4);
    RunFrames(2);
    EXPECT_EQ(GetInt(camera, "mi_Mode2Entered"), 1);
    // An entry would have moved the camera to x = 2 + 3 = 5.
    EXPECT_FLOAT_EQ(PositionOf(camera).x, 7.0f);
    SetInt(manager_object, "mi_RequestedState", 1);
    SetObject(camera, "mk_FollowedActor", nullptr);
    RunFrames(2);
    EXPECT_EQ(GetInt(camera, "mi_Mode2Entered"), 1);
    SetObject(camera, "mk_FollowedActor", followed);
    // With both conditions lifted, one frame is enough for the postponed entry.
    RunFrames(1);
    EXPECT_EQ(GetInt(camera, "mi_Mode2Entered"), 0);
}

// ------------------------------------------------------------ mode 3

class FlyCamera : public CameraModes {
protected:
    // The speeds are given as text here and repeated as numbers in kTurn and kSpeed, so both
    // places must change together.
    void Start() {
        World w;
        w.tracks = {0, 0, Camera_C_Key_DebugFlyCamera, 0, 0};
        w.camera_values = {"mi_CurrentMode 3", "mi_RequestedMode 3", "mf_YawSpeed 0.5", "mf_DebugMoveSpeed 2.0",
                           "mf_DebugSpeedScale 0.5"};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        SetObject(camera, "mk_FollowedActor", followed);
    }
    // Turn and move per frame: speed times debug scale, 0.25 radians and 1 unit. No frame time
    // enters, so the expected values in mode 3 do not depend on the frame length.
    static constexpr float kTurn = 0.5f * 0.5f;
    static constexpr float kSpeed = 2.0f * 0.5f;
};

// The button places the camera at the focus plus (6, 3, 4.5), looking back at the focus. An exact
// match proves that the pushed sticks add nothing in that frame.
TEST_F(FlyCamera, ButtonOnePlacesTheCameraNearTheActorEvenWithSticksPushed) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Stick(true, 1.0f, 1.0f);
    Stick(false, 1.0f, 1.0f);
    HoldButton(1, true);
    RunFrames(1);
    const MATH_tdst_Vector at = PositionOf(camera);
    EXPECT_NEAR(at.x, kFocus.x + 6.0f, 1e-5f);
    EXPECT_NEAR(at.y, kFocus.y + 3.0f, 1e-5f);
    EXPECT_NEAR(at.z, kFocus.z + 4.5f, 1e-5f);
    const MATH_tdst_Vector sight = Sight(camera);
    const float n = std::sqrt(36.0f + 9.0f + 4.5f * 4.5f);
    EXPECT_NEAR(sight.x, -6.0f / n, 1e-4f);
    EXPECT_NEAR(sight.z, -4.5f / n, 1e-4f);
    // Held on, the button places no more: the sticks fly the camera.
    RunFrames(1);
    EXPECT_NE(PositionOf(camera).x, at.x);
}

// Here the dead zone is subtracted without rescaling, unlike in the orbit camera: a full stick
// gives 1 - 0.3 = 0.7, and 0.5 gives 0.2. A movement stick at -1 thus turns by -0.7 * 0.25 =
// -0.175 radians.
TEST_F(FlyCamera, SticksActFromTheDeadZoneOnShiftedTowardsZero) {
    struct Case {
        bool camera_stick;
        float x, y;
        float side, forward, yaw;
    };
    // Camera stick: side and forward; movement stick x: the turn.
    const Case cases[] = {
        {true, 0.29f, 0.29f, 0.0f, 0.0f, 0.0f},          {true, 0.3f, -0.3f, 0.0f, 0.0f, 0.0f},
        {true, 1.0f, 0.0f, 0.7f * kSpeed, 0.0f, 0.0f},   {true, 0.0f, -1.0f, 0.0f, -0.7f * kSpeed, 0.0f},
        {false, 0.29f, 0.0f, 0.0f, 0.0f, 0.0f},          {false, -1.0f, 0.0f, 0.0f, 0.0f, -0.7f * kTurn},
        {false, 0.5f, 0.0f, 0.0f, 0.0f, 0.2f * kTurn},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.camera_stick ? "camera " : "movement ") << c.x << ", " << c.y);
        // Each case starts over the origin, so the horizontal length of the new position is the
        // distance moved.
        PutAt(camera, {0.0f, 0.0f, 3.0f});
        const MATH_tdst_Vector looking{0.0f, 1.0f, 0.0f};
        AI_EvalFunc_OBJSightBankingSet_C(camera, &looking, &kUp);
        Stick(c.camera_stick, c.x, c.y);
        RunFrames(1);
        // Centred again because the next case may use the other stick, and a stick left pushed
        // would act there too.
        Stick(c.camera_stick, 0.0f, 0.0f);
        const MATH_tdst_Vector at = PositionOf(camera);
        const float moved = std::hypot(at.x, at.y);
        EXPECT_NEAR(moved, std::hypot(c.side, c.forward), 1e-5f);
        EXPECT_NEAR(HeadingOf(Sight(camera)) - HeadingOf(looking), c.yaw, 1e-5f);
    }
}

// Buttons 12 and 14 move the camera up and down by kSpeed, from height 3 to 4 or 2, and buttons 5
// and 4 roll it. With 7 held as well, none of them has an effect.
TEST_F(FlyCamera, ButtonSevenDisablesRiseSinkAndRoll) {
    struct Case {
        int button;
        bool shift;
        float up;
        bool rolls;
    };
    const Case cases[] = {
        {12, false, kSpeed, false}, {12, true, 0.0f, false}, {14, false, -kSpeed, false},
        {14, true, 0.0f, false},    {5, false, 0.0f, true},  {5, true, 0.0f, false},
        {4, false, 0.0f, true},     {4, true, 0.0f, false},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << (c.shift ? " with 7" : ""));
        PutAt(camera, {0.0f, 0.0f, 3.0f});
        const MATH_tdst_Vector looking{0.0f, 1.0f, 0.0f};
        AI_EvalFunc_OBJSightBankingSet_C(camera, &looking, &kUp);
        HoldButton(c.button, true);
        HoldButton(7, c.shift);
        RunFrames(1);
        HoldButton(c.button, false);
        HoldButton(7, false);
        EXPECT_NEAR(PositionOf(camera).z, 3.0f + c.up, 1e-5f);
        MATH_tdst_Vector z;
        AI_EvalFunc_OBJAxisZGet_C(camera, &z);
        // The sight is level, so the object's own z axis points straight up unless the camera
        // rolled; a roll by angle a lowers z.z to cos(a).
        EXPECT_EQ(std::fabs(z.z - 1.0f) > 1e-4f, c.rolls);
    }
}

// ------------------------------------------------------------ the debug fly camera's own model

class DebugFlyModel : public CameraModes {
protected:
    // Uses Load and not LoadWorld, which asserts that a camera object exists; this world holds the
    // flyer alone. The flight function is listed with the object so that the start track can find
    // it, and the one frame run here lets that track finish its work.
    void Start() {
        scriptmodel::ModelObject fly;
        fly.name = "Flyer";
        fly.layout = "DebugFlyCamera";
        fly.position = {0.0f, 0.0f, 2.0f};
        fly.tracks[0] = DebugFlyCamera_C_Key_trk_Start;
        fly.functions = {DebugFlyCamera_C_Key_trk_Fly};
        fly.values = {"mf_FlyMoveSpeed 6.0", "mf_FlyTurnSpeed 3.0", "mf_FlyFov 0.9", "mi_FlyView 0"};
        Add(fly);
        ASSERT_NO_FATAL_FAILURE(Load());
        flyer = Object("Flyer");
        RunFrames(1);
    }
    OBJ_tdst_GameObject* flyer = nullptr;
};

TEST_F(DebugFlyModel, StartTakesTheViewAndHandsTheTrackToTheFlight) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(AI_EvalFunc_VIEWCameraGet_C(0), flyer);
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWFovGet_C(0), 0.9f);
    AI_Function* fly = InstanceOf(flyer)->apst_Tracks[0];
    ASSERT_NE(fly, nullptr);
    // The track slot holds a pointer while the key resolves to an engine address, so the address
    // is converted before the two are compared.
    const uint32_t address = AI_ResolveKey(AI_C_Type_Function, DebugFlyCamera_C_Key_trk_Fly);
    EXPECT_EQ(fly, plat::FromEngineAddress(address));
}

// The dead zone only cuts here: beyond it the raw value counts, so 0.5 stays 0.5 and -0.31 moves
// by 0.31. Button 6 multiplies by 4 (0.5 becomes 2), and button 7 held with it takes the factor
// away again.
TEST_F(DebugFlyModel, StickDeadZoneAndFastFactor) {
    struct Case {
        int stick;
        float x, y;
        int fast;  // 0 none, 1 button 6, 2 buttons 6 and 7
        float turn_factor, move_factor;
    };
    // Stick 0 x turns (yaw = -t x speed x a); stick 1 moves.
    const Case cases[] = {
        {0, 0.29f, 0.0f, 0, 0.0f, 0.0f}, {0, 0.0f, -0.29f, 0, 0.0f, 0.0f}, {1, 0.29f, 0.29f, 0, 0.0f, 0.0f},
        {0, 0.5f, 0.0f, 0, 0.5f, 0.0f},  {0, 0.5f, 0.0f, 1, 2.0f, 0.0f},   {0, 0.5f, 0.0f, 2, 0.5f, 0.0f},
        {1, 0.0f, 0.5f, 0, 0.0f, 0.5f},  {1, 0.0f, 0.5f, 1, 0.0f, 2.0f},   {1, -0.31f, 0.0f, 0, 0.0f, 0.31f},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.stick << ": " << c.x << ", " << c.y << " fast " << c.fast);
        PutAt(flyer, {0.0f, 0.0f, 2.0f});
        const MATH_tdst_Vector looking{0.0f, 1.0f, 0.0f};
        AI_EvalFunc_OBJSightBankingSet_C(flyer, &looking, &kUp);
        // Set on the pad itself, since this world has no Global object whose stick arrays could be
        // written.
        SetStick(c.stick, c.x, c.y);
        HoldButton(6, c.fast >= 1);
        HoldButton(7, c.fast == 2);
        RunFrames(1);
        SetStick(c.stick, 0.0f, 0.0f);
        HoldButton(6, false);
        HoldButton(7, false);
        const float t = FrameTime();
        const float turned = std::atan2(Sight(flyer).y, Sight(flyer).x) - std::atan2(1.0f, 0.0f);
        // Speeds are per second in this model: at 1/60 a stick of 0.5 turns by 3 * 0.5 / 60 =
        // 0.025 radians, or 0.1 with the fast factor.
        EXPECT_NEAR(std::fabs(turned), t * 3.0f * c.turn_factor, 2e-4f);
        const MATH_tdst_Vector at = PositionOf(flyer);
        EXPECT_NEAR(std::hypot(at.x, at.y), t * 6.0f * c.move_factor, 2e-4f);
    }
}

}  // namespace
}  // namespace cammodes
