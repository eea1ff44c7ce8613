// The position blend, the field-of-view easing, the transition starts and
// the camera's small combat and hang tests.

#include <cmath>
#include <vector>

#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "PlaceFixture.h"

namespace {

using namespace camplace;

// Steps the camera's position blend and field of view frame by frame, and calls the transition
// starts and the small state tests directly, checking the variables and the function left on track
// 2. LoadBlend comes first in each test and supplies two zones, a cinematic shot and a mark. A
// blend has to be started before it is stepped, and takes its acceleration from the current zone
// if there is one. The transition starts write their goal into the camera's variables and put the
// transition function on track 2.
class Blend : public CameraProcedures {
protected:
    void LoadBlend() {
        AddCamera({0, 0, 5});
        AddPlayer({-3, 0, 0});
        zone_key = AddZone("Zone", {0, 0, 0},
                           {"mf_BlendAcceleration 5", "mf_Fov 60", "mf_FovSpeed 20", "mv_FarOffset 0 0 1"});
        other_key = AddZone("Other", {5, 5, 3});
        scriptmodel::ModelObject cinematic;
        cinematic.name = "Shot";
        cinematic.layout = "Cinematic";
        cinematic.position = {-4, 2, 6};
        cinematic.values = {"mf_CameraFov 35"};
        Add(cinematic);
        AddPlain("Mark", {5, 9, 3});
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        zone = Object(zone_key);
        other = Object(other_key);
        // Objects of one model start with the first one's values.
        SetFloat(other, "mf_Fov", 70);
        // A target zone looking at the mark, and an alternative field of
        // view for the combat orbit.
        SetInt(other, "mi_ZoneType", 3);
        SetObject(other, "mk_TargetObject", Object("Mark"));
        // The zone now holds two fields of view, 60 and 40; which one is the goal depends on the
        // function on track 2.
        SetInt(zone, "mi_UseAltFov", 1);
        SetFloat(zone, "mf_AltFov", 40);
        shot = Object("Shot");
    }
    // The key resolves to an engine address, which has to become a host pointer before it can be
    // put on a track or compared with one.
    AI_Function* Function(uint32_t key) const {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_C_Type_Function, key)));
    }
    AI_Function* Track2() const { return InstanceOf(camera)->apst_Tracks[2]; }
    // Frames of a blend from 0.1 towards (0, 10, 5); the distance covered
    // by each, and the frame count until the camera stands at the goal.
    std::vector<float> RunBlend() {
        PutAt(camera, {0, 0, 5});
        SetVector(camera, "mv_GoalPosition", {0, 10, 5});
        // A start leaves a running blend alone unless the zone changed, so the flag is cleared to
        // make each run begin afresh.
        SetInt(camera, "mi_BlendActive", 0);
        Camera_fn_StartBlend(camera, 0.1f);
        std::vector<float> moves;
        for (int frame = 0; frame < 200; ++frame) {
            const MATH_tdst_Vector before = PositionOf(camera);
            // The -1 counts as reached: a step that wrote nothing would end the loop at once and
            // leave no moves.
            int32_t at_goal = -1;
            Camera_fn_bStepBlend(camera, &at_goal);
            // The step that reports the goal is not in the list, so the size is the number of
            // frames before it.
            if (at_goal) break;
            moves.push_back(Distance(before, PositionOf(camera)));
        }
        return moves;
    }
    uint32_t zone_key = 0, other_key = 0;
    OBJ_tdst_GameObject* zone = nullptr;
    OBJ_tdst_GameObject* other = nullptr;
    OBJ_tdst_GameObject* shot = nullptr;
};

TEST_F(Blend, MovesFurtherEachFrameAndEndsExactlyAtTheGoal) {
    ASSERT_NO_FATAL_FAILURE(LoadBlend());
    SetObject(camera, "mk_CurrentZone", zone);
    const std::vector<float> moves = RunBlend();
    ASSERT_GT(moves.size(), 10u);
    // The first frame takes the starting tenth at once; then the blend
    // accelerates until its progress passes 1, and the last frame puts the
    // camera on the goal from past it.
    EXPECT_NEAR(moves[0], 1.0f, 0.05f);
    // The comparison starts at the third move, since the second follows the opening jump of about
    // 1 unit and need not be larger.
    for (size_t i = 2; i + 1 < moves.size(); ++i) EXPECT_GT(moves[i], moves[i - 1]) << "frame " << i;
    const MATH_tdst_Vector at = PositionOf(camera);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 10.0f);
    EXPECT_EQ(at.z, 5.0f);
    // The end also resets the state: no blend is active, so the next start is taken up, and no
    // speed is left over.
    EXPECT_EQ(GetInt(camera, "mi_BlendActive"), 0);
    EXPECT_EQ(GetFloat(camera, "mf_BlendProgress"), 1.0f);
    EXPECT_EQ(GetFloat(camera, "mf_BlendSpeed"), 0.0f);
    EXPECT_EQ(GetFloat(camera, "mf_SightBlend"), 1.0f);
    // Without a zone the acceleration is the same 5; a zone's faster one
    // takes fewer frames.
    SetObject(camera, "mk_CurrentZone", nullptr);
    EXPECT_EQ(RunBlend().size(), moves.size());
    SetObject(camera, "mk_CurrentZone", zone);
    SetFloat(zone, "mf_BlendAcceleration", 20);
    EXPECT_LT(RunBlend().size(), moves.size());
}

TEST_F(Blend, ARunningBlendRestartsOnlyAfterAZoneChange) {
    ASSERT_NO_FATAL_FAILURE(LoadBlend());
    PutAt(camera, {0, 0, 5});
    SetVector(camera, "mv_Sight", {1, 0, 0});
    Camera_fn_StartBlend(camera, 0.1f);
    EXPECT_EQ(GetInt(camera, "mi_BlendActive"), 1);
    // The speed starts as the opening progress over 60: 0.1 / 60 = 0.00167.
    EXPECT_NEAR(GetFloat(camera, "mf_BlendSpeed"), 0.1f / 60.0f, 1e-7f);
    PutAt(camera, {1, 1, 5});
    SetFloat(camera, "mf_BlendProgress", 0.5f);
    // Without a zone change this start is ignored: the origin stays at x 0 although the camera now
    // stands at 1, and the progress stays at 0.5 instead of 0.2.
    Camera_fn_StartBlend(camera, 0.2f);
    EXPECT_EQ(GetVector(camera, "mv_BlendFrom").x, 0.0f);
    EXPECT_EQ(GetFloat(camera, "mf_BlendProgress"), 0.5f);
    SetInt(camera, "mi_ZoneChanged", 1);
    SetVector(camera, "mv_Sight", {0, 1, 0});
    // Now the origin and the sight are taken again from the camera's present state, while the 0.2
    // is still not used for the progress.
    Camera_fn_StartBlend(camera, 0.2f);
    EXPECT_EQ(GetVector(camera, "mv_BlendFrom").x, 1.0f);
    EXPECT_EQ(GetVector(camera, "mv_BlendFromSight").y, 1.0f);
    EXPECT_EQ(GetFloat(camera, "mf_BlendProgress"), 0.5f) << "the progress runs on";
}

TEST_F(Blend, TheFieldOfViewEasesToTheZones) {
    ASSERT_NO_FATAL_FAILURE(LoadBlend());
    SetObject(camera, "mk_CurrentZone", zone);
    // At 20 a second each frame moves the field of view by 1, so 5 frames take 50 to 55 and 10
    // reach 60.
    SetFrameTime(0.05f);
    const struct {
        float from;
        float after_quarter, after_half, after_second;
    } cases[] = {
        {50, 55, 60, 60},  // 20 a second up to the zone's 60
        {70, 65, 60, 60},  // and down to it
        {60, 60, 60, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        AI_EvalFunc_VIEWFovSet_C(0, c.from);
        for (int i = 0; i < 5; ++i) Camera_fn_UpdateFov(camera);
        EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), c.after_quarter, 1e-4f);
        for (int i = 0; i < 5; ++i) Camera_fn_UpdateFov(camera);
        // Compared exactly, as the easing has to stop on the goal and not swing about it.
        EXPECT_EQ(AI_EvalFunc_VIEWFovGet_C(0), c.after_half);
        for (int i = 0; i < 10; ++i) Camera_fn_UpdateFov(camera);
        EXPECT_EQ(AI_EvalFunc_VIEWFovGet_C(0), c.after_second);
    }
    // In the combat orbit the zone's active field of view is the goal.
    InstanceOf(camera)->apst_Tracks[2] = Function(kCombatOrbitKey);
    // The last case left 60, and 20 frames of 1 are just enough to come down to the alternative
    // 40.
    for (int i = 0; i < 20; ++i) Camera_fn_UpdateFov(camera);
    EXPECT_EQ(AI_EvalFunc_VIEWFovGet_C(0), 40.0f);
    // Without a zone nothing moves it.
    SetObject(camera, "mk_CurrentZone", nullptr);
    AI_EvalFunc_VIEWFovSet_C(0, 33);
    Camera_fn_UpdateFov(camera);
    EXPECT_EQ(AI_EvalFunc_VIEWFovGet_C(0), 33.0f);
}

TEST_F(Blend, ATransitionTowardsAZoneKeepsItAndOneTowardsAShotForgetsIt) {
    ASSERT_NO_FATAL_FAILURE(LoadBlend());
    SetObject(camera, "mk_CurrentZone", zone);
    SetVector(camera, "mv_DestUp", {1, 2, 3});
    Camera_fn_StartTransitionToObject(camera, plat::ToEngineAddress(other), 1.5f, 1, 1);
    // Despite its name the variable takes the zone the transition goes to, not the current zone it
    // leaves.
    EXPECT_EQ(GetObject(camera, "mk_PreviousCameraZone"), other);
    MATH_tdst_Vector v = GetVector(camera, "mv_DestPosition");
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_EQ(v.z, 3.0f);
    // Towards the zone's target point lifted by the current zone's far offset.
    v = GetVector(camera, "mv_DestSight");
    // From the zone at (5, 5, 3) to the mark at (5, 9, 3) raised by 1 gives (0, 4, 1), whose
    // length is the root of 17.
    EXPECT_NEAR(v.y, 4 / std::sqrt(17.0f), 1e-5f);
    EXPECT_NEAR(v.z, 1 / std::sqrt(17.0f), 1e-5f);
    EXPECT_EQ(GetVector(camera, "mv_DestUp").z, 3.0f) << "kept";
    EXPECT_EQ(GetFloat(camera, "mf_DestFov"), 70.0f);
    EXPECT_EQ(GetFloat(camera, "mf_TransitionTime"), 1.5f);
    EXPECT_EQ(GetInt(camera, "mi_TransitionEffect"), 1);
    EXPECT_EQ(GetInt(camera, "mi_UpInCameraSpace"), 1);
    EXPECT_EQ(GetInt(camera, "mi_TransitionType"), 10);
    EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 1);
    EXPECT_EQ(Track2(), Function(kTransitionKey));

    // Emptied so that the check after the second start cannot pass on what the first one put
    // there.
    InstanceOf(camera)->apst_Tracks[2] = nullptr;
    Camera_fn_StartTransitionToObject(camera, plat::ToEngineAddress(shot), 2.0f, 0, 0);
    EXPECT_EQ(GetReference(camera, "mk_PreviousCameraZone"), 0u);
    EXPECT_EQ(GetVector(camera, "mv_DestPosition").x, -4.0f);
    // The shot was added without a rotation; its sight is then -y and its up vector +z.
    EXPECT_NEAR(GetVector(camera, "mv_DestSight").y, -1.0f, 1e-6f);
    EXPECT_NEAR(GetVector(camera, "mv_DestUp").z, 1.0f, 1e-6f);
    EXPECT_EQ(GetFloat(camera, "mf_DestFov"), 35.0f);
    EXPECT_EQ(Track2(), Function(kTransitionKey));

    // A target that is gone starts nothing.
    SetInt(camera, "mi_TransitionRequested", 0);
    // The request flag was cleared just before, as the earlier starts had set it and would hide
    // the difference.
    Camera_fn_StartTransitionToObject(camera, 0, 1.0f, 0, 0);
    EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 0);
}

TEST_F(Blend, ATransitionToAShotAndTheExternalTrack) {
    ASSERT_NO_FATAL_FAILURE(LoadBlend());
    Camera_fn_StartTransitionToShot(camera, 0.75f, 1, 15, 2);
    EXPECT_EQ(GetInt(camera, "mi_TransitionType"), 15);
    EXPECT_EQ(GetInt(camera, "mi_UpInCameraSpace"), 2);
    EXPECT_EQ(GetFloat(camera, "mf_TransitionTime"), 0.75f);
    EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 1);
    EXPECT_NEAR(GetVector(camera, "mv_StartAxisZ").z, 1.0f, 1e-6f);
    EXPECT_EQ(GetVector(camera, "mv_DestUp").z, 1.0f);
    EXPECT_EQ(Track2(), Function(kTransitionKey));

    // The sub-mode and the hidden player are set against the expected outcome, so that the start
    // has to undo both.
    SetInt(camera, "mi_SubMode", 2);
    Camera_fn_SetPlayerVisible(camera, 0);
    ASSERT_TRUE(Hidden(player));
    Camera_fn_StartExternalTrack(camera);
    EXPECT_EQ(GetInt(camera, "mi_SubMode"), 0);
    EXPECT_EQ(Track2(), Function(kExternalTrackKey));
    EXPECT_FALSE(Hidden(player)) << "the data's camera starts with the player shown";
}

TEST_F(Blend, CombatAndHangTests) {
    ASSERT_NO_FATAL_FAILURE(LoadBlend());
    // Targets, or the combat orbit on track 2, are each enough for combat. The hang sequence is
    // not over in one row alone, with the zone camera, request 1 and kind 8; the rows with request
    // 0 or kind 7 report it over.
    const struct {
        int32_t targets;
        uint32_t track2;
        int32_t request, kind;
        int32_t has_targets, in_combat, hang_over;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 1},
        {2, 0, 0, 0, 1, 1, 1},
        {0, kCombatOrbitKey, 0, 0, 0, 1, 1},
        {0, kZoneCameraKey, 1, 8, 0, 0, 0},
        {0, 0, 0, 8, 0, 0, 1},
        {0, 0, 1, 7, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targets << " " << c.track2 << " " << c.request << " " << c.kind);
        SetInt(camera, "mi_TargetCount", c.targets);
        InstanceOf(camera)->apst_Tracks[2] = c.track2 ? Function(c.track2) : nullptr;
        SetInt(camera, "mi_SequenceRequest", c.request);
        SetInt(camera, "mi_SequenceKind", c.kind);
        int32_t r = -1;
        Camera_fn_bHasTargets(camera, &r);
        EXPECT_EQ(r, c.has_targets);
        Camera_fn_bIsInCombat(camera, &r);
        EXPECT_EQ(r, c.in_combat);
        Camera_fn_bHangSequenceOver(camera, &r);
        EXPECT_EQ(r, c.hang_over);
    }
}

}  // namespace
