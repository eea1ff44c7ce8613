// The combat orbit camera: the stick's dead zone, the distance by the
// stick in real time and its bounds, the look height held in some moves,
// the blocked view's re-placement, a held action shot, and the ways out.
#include <cmath>

#include "CombatFixture.h"
#include "GameScripts/Camera/CAMtransition.h"

namespace cammodes {
namespace {

using camplace::Distance;

// Drives the combat orbit on track 2 frame by frame and reads the result from the camera's script
// values, its placement and the key left on that track. Load starts each fight with the clock at
// 10, a frame time of 0.1 s, an offset of -2 and a distance of 6; the clock stands still unless a
// test sets it, so times such as mf_SteerTime can be compared exactly. Zones and blockers are
// added before Load. The last test calls the zone check directly instead of running the track.
TEST_F(CombatCamera, AnAxisCountsFromThreeTenths) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Stick(true, 0.0f, 0.29f);
    Frame();
    EXPECT_EQ(GetInt(camera, "mi_Steering"), 0);
    Stick(true, 0.0f, 0.3f);
    Frame();
    EXPECT_EQ(GetInt(camera, "mi_Steering"), 1);
    EXPECT_EQ(GetFloat(camera, "mf_SteerTime"), 10.0f);
}

// A full stick for 0.1 s of real time moves the offset by 5 * 0.1 = 0.5, from -2 to -1.5, and the
// distance follows as 8 + offset = 6.5. Without the division by the time scale, the slowed case
// would move only 0.125.
TEST_F(CombatCamera, FullVerticalStickMovesTheOffsetFiveUnitsPerRealSecond) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        float scale, frame;
    };
    // At a quarter of the time scale a frame of 0.025 s is 0.1 s of real time.
    for (const Case c : {Case{1.0f, 0.1f}, Case{0.25f, 0.025f}}) {
        SCOPED_TRACE(c.scale);
        // The scale outlives the loop; the fixture's TearDown sets it back to 1 so that later
        // tests run at normal speed.
        AI_EvalFunc_TIMEScaleSet_C(c.scale);
        SetFrameTime(c.frame);
        SetFloat(camera, "mf_DistanceOffset", -2.0f);
        Stick(true, 0.0f, 1.0f);
        Frame();
        EXPECT_NEAR(GetFloat(camera, "mf_DistanceOffset"), -1.5f, 1e-5f);
        EXPECT_NEAR(GetFloat(camera, "mf_Distance"), 6.5f, 1e-5f);
        Stick(true, 0.0f, -1.0f);
        Frame();
        EXPECT_NEAR(GetFloat(camera, "mf_DistanceOffset"), -2.0f, 1e-5f);
    }
}

// The upper stop is 0.2 short of kMaxOffset, while the lower one is kMinOffset itself. One step is
// 0.5, so 1.75 would reach 2.25 and is held at 1.8, and -3.95 would reach -4.45 and is held at -4.
// The distances then end at 9.8 and 4.
TEST_F(CombatCamera, TheStickKeepsTheOffsetWithinItsBounds) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        float start, stick, bound;
    };
    for (const Case c : {Case{kMaxOffset - 0.25f, 1.0f, kMaxOffset - 0.2f}, Case{kMinOffset + 0.05f, -1.0f, kMinOffset}}) {
        SetFloat(camera, "mf_DistanceOffset", c.start);
        Stick(true, 0.0f, c.stick);
        // The bounds are checked after each frame, so an overshoot that a later frame corrects
        // still fails.
        for (int i = 0; i < 10; ++i) {
            Frame();
            EXPECT_GE(GetFloat(camera, "mf_DistanceOffset"), kMinOffset);
            EXPECT_LE(GetFloat(camera, "mf_DistanceOffset"), kMaxOffset - 0.2f);
        }
        EXPECT_FLOAT_EQ(GetFloat(camera, "mf_DistanceOffset"), c.bound);
        EXPECT_FLOAT_EQ(GetFloat(camera, "mf_Distance"), 8.0f + c.bound);
    }
}

TEST_F(CombatCamera, TheLookHeightHoldsInJumpsAndRolls) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Stick(true, 0.5f, 0.0f);
    Frame();
    const float held = GetVector(camera, "mv_VerticalRef").z;
    // Move 1000 comes last as the counter-example: with the same shift of the anchor, its height
    // rises by the full 1.0, while the other moves keep the held height exactly. The sideways
    // shift of 0.5 has to come through in every case, so only the height is frozen.
    for (int32_t move : {1601, 1602, 1603, 1042, 2201, 2202, 2203, 1000}) {
        SCOPED_TRACE(move);
        SetInt(player, "mi_MoveId", move);
        // The hero's point is the anchor the supervisor keeps.
        SetVector(camera, "mv_ActorAnchor", {kHeroAt.x + 0.5f, kHeroAt.y, kHeroAt.z + 1.0f});
        Frame();
        const MATH_tdst_Vector ref = GetVector(camera, "mv_VerticalRef");
        EXPECT_NEAR(ref.x, kHeroAt.x + 0.5f, 1e-4f);
        if (move == 1000)
            EXPECT_NEAR(ref.z, held + 1.0f, 1e-4f);
        else
            EXPECT_EQ(ref.z, held);
        // A frame in move 1000 at the original anchor brings the reference back to the held
        // height, so one case does not carry over into the next.
        SetVector(camera, "mv_ActorAnchor", kHeroAt);
        SetInt(player, "mi_MoveId", 1000);
        Frame();
    }
}

// Adds a pillar around y = -3, halfway between the hero at y = 0 and the camera at y = -6, and 4
// high, so the view is blocked from the first frame. The pillar must exist before Load builds the
// world.
class BlockedCombatCamera : public CombatCamera {
protected:
    void SetUp() override {
        CombatCamera::SetUp();
        // Between the hero and the camera.
        AddBlocker("Pillar", {-6.5f, -3.2f, 0.0f}, {-5.5f, -2.8f, 4.0f}, camplace::kWordPlain);
        ASSERT_NO_FATAL_FAILURE(Load());
        // The player steered a moment ago: no automatic framing moves it.
        SetInt(camera, "mi_Steering", 1);
        // Equal to the clock that Load sets, so the steering counts as having just happened.
        SetFloat(camera, "mf_SteerTime", 10.0f);
    }
};

// The first blocked frame stamps the clock, 10.0, in mf_BlockedTime. At 10.7 only 0.7 s have
// passed and the orbit stays; at 10.75 the limit is reached and the transition starts.
TEST_F(BlockedCombatCamera, ThreeQuartersOfASecondBlockedWithTheStickAtRestReplacesTheCamera) {
    Frame();
    EXPECT_EQ(GetFloat(camera, "mf_BlockedTime"), 10.0f);
    SetClock(10.7f);
    Frame();
    EXPECT_NE(TrackKey(2), Camera_C_Key_trk_Transition);
    SetClock(10.75f);
    // Set just before the deciding frame, so finding 0.85 in mf_SavedFov shows that the field of
    // view was saved as the orbit was left.
    AI_EvalFunc_VIEWFovSet_C(0, 0.85f);
    Frame();
    EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_Transition);
    EXPECT_EQ(GetInt(camera, "mi_TransitionType"), Camera_C_Trans_CombatReturn);
    EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 1);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_SavedFov"), 0.85f);
}

TEST_F(BlockedCombatCamera, NoReplacementWhileThePlayerSteers) {
    Stick(true, 0.6f, 0.0f);
    Frame();
    SetClock(11.5f);
    Frame();
    EXPECT_NE(TrackKey(2), Camera_C_Key_trk_Transition);
    EXPECT_EQ(GetFloat(camera, "mf_BlockedTime"), 10.0f) << "counted from the first blocked frame";
    // Let go, still blocked: the count already ran out.
    Stick(true, 0.0f, 0.0f);
    SetClock(11.6f);
    Frame();
    EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_Transition);
}

TEST_F(CombatCamera, AHeldActionShotIgnoresTheSticks) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector shot{-4.0f, -1.0f, 1.5f};
    SetInt(camera, "mi_ActionShot", 3);
    SetInt(player, "mi_MoveId", 1602);
    SetFloat(camera, "mf_ShotCooldown", 0.0f);
    SetVector(camera, "mv_ShotPosition", shot);
    SetVector(camera, "mv_ShotSight", {-1.0f, 0.0f, 0.0f});
    // Without the shot, this deflection would raise mi_Steering and move the offset by 0.5 a
    // frame; two frames must leave both untouched and the camera exactly on the shot.
    Stick(true, 1.0f, 1.0f);
    Frame();
    Frame();
    EXPECT_LT(Distance(PositionOf(camera), shot), 1e-5f);
    EXPECT_LT(Distance(Sight(camera), {-1.0f, 0.0f, 0.0f}), 1e-5f);
    EXPECT_EQ(GetFloat(camera, "mf_DistanceOffset"), -2.0f);
    EXPECT_EQ(GetInt(camera, "mi_Steering"), 0);
}

TEST_F(CombatCamera, TheFightsEndGivesTheCameraBack) {
    const uint32_t fixed = AddZone("Fixed", {-6.0f, 6.0f, 2.0f}, {"mi_ZoneType 2"});
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        bool zone;
        int32_t targets, combat_view, behaviour;
        uint32_t track;
    };
    // Each row breaks one condition of the fight and meets the others, so a wrong track points to
    // that condition. The type-2 zone leads to the zone change, the other three to the zone
    // camera.
    const Case cases[] = {
        {"in a type-2 zone", true, 1, 1, 4, Camera_C_Key_ZoneChange},
        {"no targets left", false, 0, 1, 4, Camera_C_Key_ZoneCamera},
        {"out of the combat view", false, 1, 0, 4, Camera_C_Key_ZoneCamera},
        {"behaviour 21", false, 1, 1, 21, Camera_C_Key_ZoneCamera},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GiveTrack(2, Camera_C_Key_CombatOrbit);
        SetInt(camera, "mi_CurrentMode", 1);
        // Raised beforehand so that the 0 expected after the frame shows it was cleared on the way
        // out.
        SetInt(camera, "mi_Steering", 1);
        SetObject(camera, "mk_CurrentZone", c.zone ? Object(fixed) : nullptr);
        SetInt(camera, "mi_TargetCount", c.targets);
        SetInt(player, "mi_CombatView", c.combat_view);
        SetInt(player, "mi_BehaviourState", c.behaviour);
        Frame();
        EXPECT_EQ(TrackKey(2), c.track);
        EXPECT_EQ(GetInt(camera, "mi_Steering"), 0);
    }
    // All conditions met: it stays.
    GiveTrack(2, Camera_C_Key_CombatOrbit);
    SetObject(camera, "mk_CurrentZone", nullptr);
    SetInt(camera, "mi_TargetCount", 1);
    SetInt(player, "mi_CombatView", 1);
    SetInt(player, "mi_BehaviourState", 4);
    Frame();
    EXPECT_EQ(TrackKey(2), Camera_C_Key_CombatOrbit);
    EXPECT_EQ(GetInt(camera, "mi_OrbitActive"), 1);
}


TEST_F(CombatCamera, AZoneThatAsksForItsAlternativeFieldOfViewTakesOverTheFight) {
    // Touch kind 2: the actor counts as touching neither zone.
    const uint32_t here = AddZone("Here", {-6.0f, 0.0f, 2.0f}, {"mi_ZoneType 4"});
    const uint32_t wide = AddZone("Wide", {-6.0f, 2.0f, 2.0f}, {"mi_ZoneType 4"});
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* z_here = Object(here);
    OBJ_tdst_GameObject* z_wide = Object(wide);
    for (OBJ_tdst_GameObject* z : {z_here, z_wide}) SetInt(z, "mi_TagDetectionZone", 2);
    SetInt(z_here, "mi_Priority", 1);
    SetInt(z_wide, "mi_Priority", 2);
    SetObject(camera, "mk_CurrentZone", z_here);
    SetObject(camera, "mk_ActiveZones", z_wide, 0);
    SetInt(camera, "mi_NewActiveZone", 1);
    // Just after a rewind the choice keeps zones the actor does not touch.
    SetInt(camera, "mi_RewindView", 1);
    // Without its switch the chosen zone does not take over.
    Camera_fn_CheckCombatZoneChange(camera);
    EXPECT_EQ(GetObject(camera, "mk_CurrentZone"), z_here);
    EXPECT_EQ(GetInt(camera, "mi_ZoneChanged"), 0);
    // The refused zone has to keep its slot although its priority is higher, since the second call
    // picks it from there.
    ASSERT_EQ(GetObject(camera, "mk_ActiveZones", 0), z_wide);
    // With it, it becomes current, the left one its alternative.
    SetInt(z_wide, "mi_UseAltFov", 1);
    Camera_fn_CheckCombatZoneChange(camera);
    EXPECT_EQ(GetObject(camera, "mk_CurrentZone"), z_wide);
    EXPECT_EQ(GetObject(camera, "mk_AlternativeZone"), z_here);
    EXPECT_EQ(GetInt(camera, "mi_ZoneChanged"), 1);
    EXPECT_EQ(GetObject(camera, "mk_ActiveZones", 0), nullptr);
    EXPECT_EQ(GetInt(camera, "mi_NewActiveZone"), 0) << "no active zone is left";
}

}  // namespace
}  // namespace cammodes
