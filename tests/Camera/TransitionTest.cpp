// The transition camera: its destination types, their lengths, sounds and
// completions, the about-turn, the look-at and the close-up field of view.
#include <cmath>
#include <map>
#include <vector>

#include "GameScripts/Camera/CAMtransition.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "ModesFixture.h"

namespace cammodes {
namespace {

using camplace::Distance;

constexpr float kThirtieth = 1.0f / 30.0f;
// Above the ground, so that no destination lies in it.
constexpr MATH_tdst_Vector kPlayerAt{-8.0f, 0.0f, 1.0f};
constexpr MATH_tdst_Vector kStart{-8.0f, -6.0f, 4.0f};

std::vector<uint32_t>& Sounds() {
    static std::vector<uint32_t> sounds;
    return sounds;
}

class TransitionCamera : public CameraModes {
protected:
    void SetUp() override {
        CameraModes::SetUp();
        Sounds().clear();
        Camera_gpfn_TransitionSoundWatch = [](uint32_t event) { Sounds().push_back(event); };
    }
    void TearDown() override {
        Camera_gpfn_TransitionSoundWatch = nullptr;
        TIM_gf_TimeFactor = 1.0f;
        CameraModes::TearDown();
    }

    void Load() {
        aim_key = AddZone("Aim", {-8.0f, -3.0f, 2.0f});
        free_key = AddZone("Free", {-8.0f, 3.0f, 2.0f});
        fixed_key = AddZone("Fixed", {-2.0f, -6.0f, 2.5f});
        World w;
        w.camera_at = kStart;
        w.hero = true;
        w.player_at = kPlayerAt;
        w.player_values = {"mi_Life 70", "mb_PadInputEnabled 1"};
        w.camera_values = {"mi_RequestedMode 1", "mf_Radius 0.5", "mv_FocusOffset 0 0 1", "mi_PlacementIndex -1"};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        aim = Object(aim_key);
        free_zone = Object(free_key);
        fixed = Object(fixed_key);
        // The zones share their model's initial values: each gets its own here.
        SetInt(aim, "mi_ZoneType", 2);
        SetFloat(aim, "mf_Fov", 0.5f);
        SetInt(free_zone, "mi_ZoneType", 4);
        SetFloat(free_zone, "mf_MinDistance", 2.0f);
        SetFloat(free_zone, "mf_MaxDistance", 10.2f);
        SetFloat(free_zone, "mf_Fov", 0.9f);
        SetInt(fixed, "mi_ZoneType", 2);
        SetFloat(fixed, "mf_Fov", 0.7f);
        SetObject(free_zone, "mk_AimZone", aim);
        SetObject(fixed, "mk_AimZone", aim);
        SetObject(camera, "mk_FollowedActor", player);
        SetVector(camera, "mv_ActorAnchor", kPlayerAt);
    }

    // A transition of `type` asked for from the fixed start, in `zone`.
    void Ask(int32_t type, OBJ_tdst_GameObject* zone) {
        PutAt(camera, kStart);
        Look(camera, {0.0f, 1.0f, 0.0f});
        AI_EvalFunc_VIEWFovSet_C(0, 1.0f);
        SetObject(camera, "mk_CurrentZone", zone);
        SetInt(camera, "mi_TransitionType", type);
        SetInt(camera, "mi_TransitionRequested", 1);
        SetInt(camera, "mi_PlacementIndex", -1);
        SetFloat(camera, "mf_TransitionProgress", 0.0f);
        SetFloat(camera, "mf_TransitionTime", 0.0f);
        SetInt(camera, "mi_TransitionSound", 0);
        SetInt(camera, "mi_LookAtEnd", 0);
        SetInt(camera, "mi_LookAtActive", 0);
        SetInt(camera, "mi_CurrentMode", 1);
        SetVector(camera, "mv_DestPosition", {-6.0f, -5.0f, 2.0f});
        SetVector(camera, "mv_DestSight", {1.0f, 0.0f, 0.0f});
        SetVector(camera, "mv_ReturnPosition", {-7.0f, -5.0f, 2.0f});
        SetVector(camera, "mv_ReturnSight", {0.0f, 1.0f, 0.0f});
        SetFloat(camera, "mf_SavedFov", 0.8f);
        GiveTrack(2, Camera_C_Key_trk_Transition);
        Sounds().clear();
    }
    // Frames of 1/30 s until the blend has ended or the type changed; 999
    // when neither happened within 200.
    int FramesToEnd(int32_t type, float frame = kThirtieth) {
        for (int n = 1; n <= 200; ++n) {
            Transition(frame);
            if (GetFloat(camera, "mf_TransitionProgress") == 1.0f || GetInt(camera, "mi_TransitionType") != type)
                return n;
        }
        return 999;
    }

    uint32_t aim_key = 0, free_key = 0, fixed_key = 0;
    OBJ_tdst_GameObject* aim = nullptr;
    OBJ_tdst_GameObject* free_zone = nullptr;
    OBJ_tdst_GameObject* fixed = nullptr;
};

TEST_F(TransitionCamera, EveryTypeLastsItsFramesAndEndsInItsMode) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // What track 2 runs at the end: the mode dispatcher gives the zone's
    // own mode (the Freecam zone camera in a zone of type 4, the zone camera
    // in one of type 2).
    constexpr uint32_t kDispatcher = 1;
    constexpr uint32_t kStays = Camera_C_Key_trk_Transition;
    const struct {
        int32_t type;
        int frames;
        uint32_t then;
        int32_t type_after;
    } cases[] = {
        {0, 8, Camera_C_Key_CloseView, -1},  {1, 15, Camera_C_Key_AimView, -1}, {2, 15, kDispatcher, -1},
        {3, 15, kDispatcher, -1},            {4, 8, Camera_C_Key_CloseView, -1}, {5, 15, Camera_C_Key_AimView, -1},
        {6, 15, Camera_C_Key_CombatOrbit, -1}, {7, 8, kDispatcher, -1},          {8, 20, kDispatcher, -1},
        {9, 10, kStays, 9},                  {10, 8, kStays, -1},                {11, 8, 0, -1},
        {12, 15, kDispatcher, -1},           {13, 15, kDispatcher, -1},          {14, 20, kDispatcher, -1},
        {15, 8, Camera_C_Key_FreecamZone, -1}, {16, 8, kDispatcher, -1},
    };
    for (OBJ_tdst_GameObject* zone : {free_zone, fixed}) {
        const bool freecam = zone == free_zone;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << (freecam ? " in a Freecam zone" : " in a zone of type 2"));
            Ask(c.type, zone);
            const int frames = FramesToEnd(c.type);
            // The float sum of the steps may take one frame more.
            EXPECT_GE(frames, c.frames);
            EXPECT_LE(frames, c.frames + 1);
            EXPECT_EQ(GetInt(camera, "mi_TransitionType"), c.type_after);
            EXPECT_EQ(GetInt(camera, "mi_PlacementIndex"), -1);
            uint32_t then = c.then;
            if (then == kDispatcher || (c.type == 11 && !freecam)) {
                then = freecam ? Camera_C_Key_FreecamZone : Camera_C_Key_ZoneCamera;
            } else if (c.type == 11) {
                then = Camera_C_Key_FreecamZone;
            }
            EXPECT_EQ(TrackKey(2), then);
        }
    }
}

TEST_F(TransitionCamera, CompletionsHandTheirValuesOn) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Into the close view: the player's life and sight are kept for it.
    Ask(0, free_zone);
    SetVector(camera, "mv_ExitSight", {0.6f, 0.8f, 0.0f});
    FramesToEnd(0);
    EXPECT_EQ(GetInt(camera, "mi_LifeAtExit"), 70);
    EXPECT_EQ(GetVector(camera, "mv_CloseUpSight").y, 0.8f);
    EXPECT_EQ(GetFloat(camera, "mf_CloseUpFov"), -1.0f);
    EXPECT_NEAR(GetFloat(camera, "mf_EndFov"), 0.9f, 1e-5f) << "the zone's field of view, reached";
    // Into the aim view: its time starts, its close-up field of view is searched.
    Ask(5, free_zone);
    SetFloat(camera, "mf_AimTime", 4.0f);
    FramesToEnd(5);
    EXPECT_EQ(GetFloat(camera, "mf_AimTime"), 0.0f);
    EXPECT_NE(GetFloat(camera, "mf_CloseUpFov"), -1.0f);
    EXPECT_NEAR(GetFloat(camera, "mf_EndFov"), 0.5f, 1e-5f) << "the aim zone's field of view";
    // Back to the combat orbit camera: its orbit starts afresh.
    Ask(6, free_zone);
    SetInt(camera, "mi_OrbitActive", 1);
    SetInt(camera, "mi_Steering", 1);
    FramesToEnd(6);
    EXPECT_EQ(GetInt(camera, "mi_OrbitActive"), 0);
    EXPECT_EQ(GetInt(camera, "mi_Steering"), 0);
    EXPECT_NEAR(Distance(PositionOf(camera), {-7.0f, -5.0f, 2.0f}), 0.0f, 1e-4f);
    // Into the Freecam zone camera, resuming.
    Ask(15, free_zone);
    SetInt(camera, "mi_ResumeFromFree", 0);
    FramesToEnd(15);
    EXPECT_EQ(GetInt(camera, "mi_ResumeFromFree"), 1);
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 0.9f, 1e-5f);
}

TEST_F(TransitionCamera, WithoutAZoneOrWhileACinematicIsPendingNothingMoves) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (int32_t type : {2, 6, 16}) {
        SCOPED_TRACE(type);
        Ask(type, nullptr);
        SetInt(camera, "mi_SubMode", 2);
        for (int n = 0; n < 30; ++n) Transition(kThirtieth);
        EXPECT_EQ(GetInt(camera, "mi_SubMode"), 0);
        EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 1);
        EXPECT_NEAR(Distance(PositionOf(camera), kStart), 0.0f, 1e-6f);
        EXPECT_EQ(TrackOf(2), Fn(Camera_C_Key_trk_Transition));
    }
    Ask(16, free_zone);
    SetInt(manager_object, "mi_RequestedState", 4);
    for (int n = 0; n < 30; ++n) Transition(kThirtieth);
    EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 1);
    // Once the cinematic's field of view is set, it goes on.
    SetInt(manager_object, "mi_CinematicFovDone", 1);
    EXPECT_LE(FramesToEnd(16), 9);
}

TEST_F(TransitionCamera, LengthsFollowTheTimeScaleAndTheRequestedTime) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const struct {
        int32_t type;
        float scale;  // of script time; the frames stay 1/30 s of real time
        float time;   // mf_TransitionTime
        int frames;
    } cases[] = {
        {6, 1.0f, 0.0f, 15}, {6, 0.5f, 0.0f, 60}, {10, 1.0f, 1.0f, 30},
        {11, 1.0f, 0.5f, 15}, {15, 1.0f, 2.0f, 60}, {15, 0.5f, 0.0f, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " scale " << c.scale << " time " << c.time);
        Ask(c.type, free_zone);
        SetFloat(camera, "mf_TransitionTime", c.time);
        TIM_gf_TimeFactor = c.scale;
        const int frames = FramesToEnd(c.type, kThirtieth * c.scale);
        TIM_gf_TimeFactor = 1.0f;
        EXPECT_GE(frames, c.frames);
        EXPECT_LE(frames, c.frames + 1);
    }
}

TEST_F(TransitionCamera, EachTypePlaysItsSound) {
    ASSERT_NO_FATAL_FAILURE(Load());
    constexpr uint32_t kAim = 0xf006002du, kPlain = 0xf006002eu, kClose = 0xf006002fu, kLeave = 0xf0060030u;
    // Types whose sound is the flag's play the plain sound only with it.
    const std::map<int32_t, uint32_t> fixed_sound = {
        {0, kClose}, {1, kAim}, {2, kPlain}, {3, kLeave}, {4, kPlain}, {5, kAim},
        {6, kPlain}, {8, kPlain}, {9, kPlain}, {13, kPlain}, {14, kPlain},
    };
    for (int32_t type = 0; type <= 16; ++type) {
        for (int flag : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " flag " << flag);
            // Of a zone of type 2 the start lies far enough from every
            // destination for the sound gate to let the sound through.
            Ask(type, fixed);
            SetInt(camera, "mi_TransitionSound", flag);
            Transition(kThirtieth);
            const auto it = fixed_sound.find(type);
            std::vector<uint32_t> expected;
            if (it != fixed_sound.end()) {
                expected = {it->second};
            } else if (flag) {
                expected = {kPlain};
                EXPECT_EQ(GetInt(camera, "mi_TransitionSound"), 0) << "the flag is used up";
            }
            EXPECT_EQ(Sounds(), expected);
        }
    }
}

TEST_F(TransitionCamera, ShortZoneMovesAreSilentUnlessTheRecentreButtonAskedForThem) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Where a recentre of the Freecam zone goes.
    Ask(16, free_zone);
    Transition(kThirtieth);
    const MATH_tdst_Vector dest = GetVector(camera, "mv_DestPosition");
    const struct {
        float distance;
        bool button;
        bool sound;
    } cases[] = {
        {0.05f, false, false}, {0.05f, true, false}, {0.5f, false, false},
        {0.5f, true, true},    {1.5f, false, true},  {1.5f, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.button ? " with button 10" : ""));
        GiveTrack(2, 0);
        HoldButton(10, false);
        RunFrames(1);
        Ask(16, free_zone);
        PutAt(camera, {dest.x + c.distance, dest.y, dest.z});
        SetInt(camera, "mi_TransitionSound", 1);
        HoldButton(10, c.button);
        RunFrames(1);
        EXPECT_EQ(Sounds().size(), c.sound ? 1u : 0u);
        EXPECT_EQ(GetInt(camera, "mi_TransitionSound"), 0);
    }
    HoldButton(10, false);
}

TEST_F(TransitionCamera, AnAboutTurnTurnsTheStartSightFirst) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Ask(16, free_zone);
    Transition(kThirtieth);
    const MATH_tdst_Vector d = GetVector(camera, "mv_DestSight");
    const float dest_heading = HeadingOf(d);
    const struct {
        float from_dest;  // start heading minus the destination's
        float turned;     // what the start sight is turned by
    } cases[] = {{3.14159265f, 0.45f}, {-2.8f, 0.45f}, {2.6f, 0.0f}, {1.57f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from_dest);
        Ask(16, free_zone);
        const float h = dest_heading + c.from_dest;
        Look(camera, {std::cos(h), std::sin(h), 0.0f});
        const float start_heading = HeadingOf(Sight(camera));
        Transition(kThirtieth);
        const float kept = HeadingOf(GetVector(camera, "mv_TransitionStartSight"));
        EXPECT_NEAR(std::remainder(kept - start_heading, 2.0f * 3.14159265f), c.turned, 1e-4f);
    }
}

TEST_F(TransitionCamera, ALookAtHoldsUntilItEndsThenTurnsBack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (OBJ_tdst_GameObject* zone : {free_zone, fixed}) {
        SCOPED_TRACE(zone == fixed ? "zone of type 2" : "Freecam zone");
        Ask(9, zone);
        EXPECT_EQ(FramesToEnd(9), 10);
        EXPECT_EQ(GetInt(camera, "mi_LookAtActive"), 1);
        const MATH_tdst_Vector back = GetVector(camera, "mv_LookAtReturnPos");
        EXPECT_NEAR(Distance(back, kStart), 0.0f, 1e-6f);
        for (int n = 0; n < 20; ++n) Transition(kThirtieth);
        EXPECT_EQ(GetInt(camera, "mi_TransitionType"), 9) << "it holds";
        EXPECT_EQ(TrackOf(2), Fn(Camera_C_Key_trk_Transition));
        SetInt(camera, "mi_LookAtEnd", 1);
        Transition(kThirtieth);
        EXPECT_EQ(GetInt(camera, "mi_TransitionType"), zone == fixed ? 12 : 14);
        EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 1);
        EXPECT_EQ(GetInt(camera, "mi_LookAtActive"), 0);
        EXPECT_NEAR(Distance(GetVector(camera, "mv_DestPosition"), back), 0.0f, 1e-6f);
        // The way back then runs as its own type.
        const int32_t back_type = GetInt(camera, "mi_TransitionType");
        EXPECT_EQ(FramesToEnd(back_type), back_type == 12 ? 15 : 20);
        EXPECT_NEAR(Distance(PositionOf(camera), back), 0.0f, 1e-4f);
    }
}

TEST_F(TransitionCamera, AimTypesWithoutAnAimZoneEndAtOnceInTheZonesMode) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (int32_t type : {1, 5}) {
        for (bool none : {true, false}) {
            SCOPED_TRACE(testing::Message() << "type " << type << (none ? " no aim zone" : " aim zone of no zone"));
            SetObject(free_zone, "mk_AimZone", none ? nullptr : followed);
            Ask(type, free_zone);
            Transition(kThirtieth);
            EXPECT_EQ(GetInt(camera, "mi_TransitionType"), -1);
            EXPECT_EQ(TrackOf(2), Fn(Camera_C_Key_FreecamZone));
            EXPECT_NEAR(Distance(PositionOf(camera), kStart), 0.0f, 1e-6f) << "the camera stays";
        }
    }
}

TEST_F(TransitionCamera, CloseUpFovStopsWhereTheHeadLeavesTheTopOfTheScreen) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector anchor = kPlayerAt;
    const MATH_tdst_Vector head{anchor.x, anchor.y, anchor.z + 1.85f};
    const MATH_tdst_Vector at{anchor.x, anchor.y - 3.0f, anchor.z + 1.6f};
    // View 0 films from the camera, as in the game.
    if (WOR_tdst_View* v = AI_ViewOfIndex(0)) v->pst_Father = camera;
    PutAt(camera, at);
    Look(camera, {0.0f, 1.0f, 0.0f});
    RunFrames(1);
    const MATH_tdst_Vector kept = Sight(camera);
    // The search as its contract gives it, with the view's own projection:
    // the camera aimed 1.45 above the anchor, the field of view narrowed in
    // steps of 0.05 from the end one until the head is no more than 0.05
    // from the top; the answer one step wider than the last one tried.
    const float end = 1.2f;
    float expected = 0.0f;
    {
        const MATH_tdst_Vector d{anchor.x - at.x, anchor.y - at.y, anchor.z + 1.45f - at.z};
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        Look(camera, {d.x / n, d.y / n, d.z / n});
        float f = end + 0.05f;
        while (f >= 0.05f) {
            f -= 0.05f;
            AI_EvalFunc_VIEWFovSet_C(0, f);
            MATH_tdst_Vector s;
            AI_EvalFunc_VIEWScreenProject_C(0, &head, &s);
            if (!(s.y > 0.05f)) break;
        }
        expected = f + 0.05f;
        Look(camera, kept);
    }
    AI_EvalFunc_VIEWFovSet_C(0, end);
    SetFloat(camera, "mf_EndFov", end);
    SetFloat(camera, "mf_CloseUpFov", -1.0f);
    Camera_fn_ComputeCloseUpFov(camera);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_CloseUpFov"), expected);
    EXPECT_GE(GetFloat(camera, "mf_CloseUpFov"), 0.05f);
    EXPECT_EQ(AI_EvalFunc_VIEWFovGet_C(0), end) << "the view's field of view is given back";
    EXPECT_NEAR(Distance(Sight(camera), kept), 0.0f, 1e-5f) << "so is the sight";
    // Searched only when asked for; an end narrower than a step gives 0.05.
    SetFloat(camera, "mf_CloseUpFov", 0.7f);
    Camera_fn_ComputeCloseUpFov(camera);
    EXPECT_EQ(GetFloat(camera, "mf_CloseUpFov"), 0.7f);
    for (float narrow : {0.03f, -1.0f}) {
        SetFloat(camera, "mf_EndFov", narrow);
        SetFloat(camera, "mf_CloseUpFov", -1.0f);
        Camera_fn_ComputeCloseUpFov(camera);
        EXPECT_EQ(GetFloat(camera, "mf_CloseUpFov"), 0.05f);
    }
}

}  // namespace
}  // namespace cammodes
