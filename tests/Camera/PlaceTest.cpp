// The transition step, the placement candidates around the filmed actor,
// the placement into the current zone and the small placement helpers.

#include <array>
#include <cmath>

#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMtransitionPlacement.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "PlaceFixture.h"

namespace {

using namespace camplace;

constexpr float kPi = 3.14159265f;
// Where the filmed player stands, and the point the zone placements
// measure from (the focus offset lifts it by 1).
constexpr MATH_tdst_Vector kAnchor{-12.0f, 0.0f, 0.0f};
constexpr MATH_tdst_Vector kFocus{-12.0f, 0.0f, 1.0f};
// A screen just in front of a second stand, for the ray behind the head.
constexpr MATH_tdst_Vector kScreenStand{10.5f, 0.0f, 0.0f};

// The bearing of candidate k for a player looking along -Y (his default):
// 0 behind him, 1 before him, then the sides and the diagonals.
MATH_tdst_Vector CandidateDirection(int k) {
    const float phi[8] = {kPi, 0, kPi / 2, 3 * kPi / 2, 5 * kPi / 4, kPi / 4, 3 * kPi / 4, 7 * kPi / 4};
    const float turn = kPi - phi[k];
    return {-std::sin(turn), std::cos(turn), 0.0f};
}

class Place : public CameraProcedures {
protected:
    void LoadPlace() {
        AddCamera({0, 0, 5}, {"mv_FocusOffset 0 0 1", "mf_Radius 0.5", "mf_StartFov 40"});
        AddPlayer(kAnchor);
        zone_key = AddZone("Zone", {0, 0, 0}, {"mf_MinDistance 2", "mf_MaxDistance 10.2", "mf_Fov 55"});
        // A ring of eight blocks 3 from the focus, one across each candidate's bearing.
        for (int k = 0; k < 8; ++k) {
            const MATH_tdst_Vector d = CandidateDirection(k);
            const MATH_tdst_Vector c{kFocus.x + 3 * d.x, kFocus.y + 3 * d.y, 0};
            ring_keys[k] = AddBlocker("Ring" + std::to_string(k), {c.x - 0.4f, c.y - 0.4f, 0},
                                      {c.x + 0.4f, c.y + 0.4f, 3}, kWordPlain);
        }
        // Beyond the ring behind the player, 11.6 from the focus.
        far_key = AddBlocker("Far", {kFocus.x - 1, 11.6f, 0}, {kFocus.x + 1, 12.0f, 3}, kWordPlain);
        screen_key = AddBlocker("Screen", {10, -0.6f, 0}, {11, -0.4f, 3}, kWordPlain);
        AddBlocker("Post", {2, -0.4f, 0}, {2.5f, 0.4f, 3}, kWordPlain);
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        zone = Object(zone_key);
        for (int k = 0; k < 8; ++k) ring[k] = Object(ring_keys[k]);
        far = Object(far_key);
        ASSERT_NE(player, nullptr);
        SetObject(camera, "mk_FollowedActor", player);
        SetObject(camera, "mk_CurrentZone", zone);
        SetVector(camera, "mv_ActorAnchor", kAnchor);
    }
    // Makes a blocker inactive (rays pass it) or active again.
    void Open(OBJ_tdst_GameObject* o, bool open) {
        if (open) {
            o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
        } else {
            o->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
        }
    }
    int32_t Step(float rate) {
        int32_t done = -1;
        Camera_fn_bStepTransition(camera, rate, &done);
        return done;
    }
    void Transition(int32_t type, MATH_tdst_Vector from, MATH_tdst_Vector to, float progress = 0.0f) {
        PutAt(camera, from);
        SetVector(camera, "mv_StartPosition", from);
        SetVector(camera, "mv_DestPosition", to);
        SetInt(camera, "mi_TransitionType", type);
        SetFloat(camera, "mf_TransitionProgress", progress);
    }
    uint32_t zone_key = 0, far_key = 0, screen_key = 0;
    std::array<uint32_t, 8> ring_keys{};
    std::array<OBJ_tdst_GameObject*, 8> ring{};
    OBJ_tdst_GameObject* zone = nullptr;
    OBJ_tdst_GameObject* far = nullptr;
};

TEST_F(Place, ARateOfAQuarterLastsTwoSeconds) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    SetObject(camera, "mk_CurrentZone", nullptr);
    SetFloat(camera, "mf_DestFov", 60);
    Transition(5, {0, -4, 6}, {0, 4, 6});
    SetFrameTime(1.0f / 30.0f);
    int steps = 0;
    while (steps < 100 && Step(0.25f) == 0) {
        ++steps;
        if (steps == 30) {
            // Half-way in place and in field of view.
            EXPECT_NEAR(PositionOf(camera).y, 0.0f, 1e-3f);
            EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 50.0f, 1e-3f);
        }
    }
    ++steps;  // the step that gave 1
    // 60 frames of 1/30 s; the float sum of the steps may take one more.
    EXPECT_GE(steps, 60);
    EXPECT_LE(steps, 61);
    EXPECT_EQ(GetFloat(camera, "mf_TransitionProgress"), 1.0f);
    EXPECT_NEAR(PositionOf(camera).y, 4.0f, 1e-5f);
    EXPECT_EQ(GetVector(camera, "mv_PlacedPosition").y, PositionOf(camera).y);
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 60.0f, 1e-4f);
}

TEST_F(Place, APresetProgressPlacesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    Transition(5, {0, -4, 6}, {1, 4, 7}, 1.0f);
    EXPECT_EQ(Step(2.0f), 1);
    EXPECT_NEAR(Distance(PositionOf(camera), {1, 4, 7}), 0.0f, 1e-5f);
}

TEST_F(Place, ABlockedViewMidwayFinishesTheStep) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    // Through the post at x 2..2.5: a look-at holds the ray test off.
    Transition(5, {0.5f, 0, 1}, {3.5f, 0, 1});
    SetInt(camera, "mi_LookAtActive", 1);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Step(0.25f), 0);
    const float progress = GetFloat(camera, "mf_TransitionProgress");
    EXPECT_NEAR(progress, 10.0f / 120.0f, 1e-4f);
    EXPECT_LT(PositionOf(camera).x, 1.0f);
    SetInt(camera, "mi_LookAtActive", 0);
    EXPECT_EQ(Step(0.25f), 1);
    EXPECT_NEAR(PositionOf(camera).x, 3.5f, 1e-5f);
    EXPECT_EQ(GetInt(camera, "mi_RayHit", Camera_C_StepRaySlot), 0) << "placing resets the slots";
}

TEST_F(Place, AllCandidatesBlockedLeavesTheCameraWhereItIs) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    const MATH_tdst_Vector before = PositionOf(camera);
    Camera_fn_PlaceInZone(camera);
    EXPECT_EQ(GetInt(camera, "mi_PlacementIndex"), -1);
    EXPECT_EQ(Distance(PositionOf(camera), before), 0.0f);
}

TEST_F(Place, TheFirstFreeCandidateInTheirOrderTakesTheCamera) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    // One gap at a time; where two are open the earlier candidate wins.
    const struct {
        std::vector<int> open;
        int chosen;
    } cases[] = {
        {{0}, 0}, {{1}, 1}, {{2}, 2}, {{3}, 3}, {{4}, 4}, {{5}, 5}, {{6}, 6}, {{7}, 7}, {{7, 2}, 2}, {{5, 6}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chosen " << c.chosen);
        for (int k = 0; k < 8; ++k) Open(ring[k], false);
        for (int k : c.open) Open(ring[k], true);
        PutAt(camera, {0, 0, 5});
        SetFloat(camera, "mf_DistanceOffset", 0);
        SetVector(camera, "mv_TransitionStartSight", {1, 0, 0});
        Camera_fn_PlaceInZone(camera);
        EXPECT_EQ(GetInt(camera, "mi_PlacementIndex"), c.chosen);
        // 8 + the zone's minimum 2 out along the candidate's bearing, at
        // once, with the zone's field of view.
        const MATH_tdst_Vector d = CandidateDirection(c.chosen);
        const MATH_tdst_Vector expected{kFocus.x + 10 * d.x, kFocus.y + 10 * d.y, kFocus.z};
        EXPECT_NEAR(Distance(PositionOf(camera), expected), 0.0f, 1e-4f);
        EXPECT_EQ(GetFloat(camera, "mf_DistanceOffset"), 2.0f);
        EXPECT_EQ(GetFloat(camera, "mf_TransitionProgress"), 1.0f);
        EXPECT_EQ(GetInt(camera, "mi_TransitionType"), -1);
        EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 55.0f, 1e-4f);
        // The camera looks back at the anchor.
        const MATH_tdst_Vector sight = GetVector(camera, "mv_Sight");
        EXPECT_NEAR(sight.x, -d.x * 10 / std::sqrt(101.0f), 1e-4f);
        EXPECT_NEAR(sight.y, -d.y * 10 / std::sqrt(101.0f), 1e-4f);
    }
}

TEST_F(Place, ACandidateBeyondABlockerMovesInFrontOfIt) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    Open(ring[0], true);
    // Distance offset 6: the candidate would stand 14 out; the far block
    // begins 11.6 out, past 8 + 2 + 0.5, so the camera stands in front of it.
    const struct {
        int32_t store;
        float offset_after;
    } cases[] = {{0, 6.0f}, {1, 11.6f - 0.5f - 8.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        SetFloat(camera, "mf_DistanceOffset", 6.0f);
        SetVector(camera, "mv_Position", {0, 0, 0});
        int32_t usable = -1;
        Camera_fn_bTryPlacement(camera, 0, 0, c.store, &usable);
        EXPECT_EQ(usable, 1);
        EXPECT_NEAR(GetFloat(camera, "mf_DistanceOffset"), c.offset_after, 1e-4f);
        EXPECT_NEAR(GetVector(camera, "mv_Position").y, c.store ? 11.6f - 0.5f : 0.0f, 1e-4f);
    }
    // Closer than 8 + minimum + radius the candidate is blocked, and the
    // kept offset goes back.
    SetFloat(camera, "mf_Radius", 2.0f);
    SetFloat(camera, "mf_DistanceOffset", 6.0f);
    int32_t usable = -1;
    Camera_fn_bTryPlacement(camera, 0, 0, 1, &usable);
    EXPECT_EQ(usable, 0);
    EXPECT_EQ(GetFloat(camera, "mf_DistanceOffset"), 6.0f);
    // Candidates outside 0..7 (a kept index of -1 or 8) name no place.
    for (int32_t k : {-1, 8}) {
        Camera_fn_bTryPlacement(camera, k, 0, 1, &usable);
        EXPECT_EQ(usable, 0);
    }
}

TEST_F(Place, TheOwnCurveMeasuresFromTheAnchorOffset) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    Open(ring[1], true);
    SetVector(camera, "mv_AnchorOffset", {0, 0, 1});
    SetFloat(camera, "mf_MinDistanceOffset", 1.0f);
    SetFloat(camera, "mf_DistanceOffset", 4.0f);
    SetObject(camera, "mk_CurrentZone", nullptr);
    int32_t usable = -1;
    Camera_fn_bTryPlacement(camera, 1, 1, 1, &usable);
    EXPECT_EQ(usable, 1);
    EXPECT_EQ(GetFloat(camera, "mf_DistanceOffset"), 1.0f) << "the own curve starts at its minimum";
    const MATH_tdst_Vector p = GetVector(camera, "mv_Position");
    EXPECT_NEAR(p.y, -9.0f, 1e-4f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    // The zone's curve needs a zone.
    usable = -1;
    Camera_fn_bTryPlacement(camera, 1, 0, 1, &usable);
    EXPECT_EQ(usable, 0);
}

TEST_F(Place, ClampDistanceOffset) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    const struct {
        float offset;
        int32_t restart, replace;
        float after;
        int32_t answer;
    } cases[] = {
        {12, 0, 0, 10, 0},  // lowered to hi even without a restart
        {1, 0, 0, 1, 0},
        {1, 1, 0, 2, 1},
        {1, 0, 1, 2, 1},
        {5, 1, 0, 5, 1},
        {12, 0, 1, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.restart << c.replace);
        SetFloat(camera, "mf_DistanceOffset", c.offset);
        SetInt(camera, "mi_ModeRestart", c.restart);
        SetInt(camera, "mi_Replace", c.replace);
        int32_t answer = -1;
        Camera_fn_bClampDistanceOffset(camera, 2, 10, &answer);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(GetFloat(camera, "mf_DistanceOffset"), c.after);
    }
}

TEST_F(Place, BehindThePlayersHead) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    const struct {
        bool zone;
        int32_t move_state;
        MATH_tdst_Vector anchor;
        int32_t placed;
        float dy;  // from the head, along +Y (he looks along -Y)
    } cases[] = {
        {false, 0, kAnchor, 0, 0},
        {true, 1091, kAnchor, 1, 0.5f},
        {true, 1092, kAnchor, 1, 0.25f},
        {true, 1093, kAnchor, 1, 0.25f},
        {true, 0, kAnchor, 1, 0},               // nothing before him
        {true, 0, kScreenStand, 1, 0.75f},      // the screen before him
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.move_state << " " << c.anchor.x);
        SetObject(camera, "mk_CurrentZone", c.zone ? zone : nullptr);
        SetInt(player, "mi_MoveState", c.move_state);
        SetVector(camera, "mv_ActorAnchor", c.anchor);
        SetVector(camera, "mv_TransitionStartSight", {0, 1, 0});
        int32_t placed = -1;
        Camera_fn_bPlaceBehindPlayer(camera, &placed);
        EXPECT_EQ(placed, c.placed);
        const MATH_tdst_Vector dest = GetVector(camera, "mv_DestPosition");
        EXPECT_NEAR(dest.x, c.anchor.x, 1e-5f);
        EXPECT_NEAR(dest.y, c.anchor.y + c.dy, 1e-5f);
        EXPECT_NEAR(dest.z, 1.5f, 1e-5f);
        EXPECT_NEAR(GetVector(camera, "mv_DestSight").y, -1.0f, 1e-5f);
        // A start sight straight against the destination's is turned aside.
        const MATH_tdst_Vector start = GetVector(camera, "mv_TransitionStartSight");
        EXPECT_NEAR(start.x, c.zone ? -std::sin(0.45f) : 0.0f, 1e-4f);
    }
}

TEST_F(Place, TheStepHidesAndShowsThePlayerNearHisHead) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    SetObject(camera, "mk_CurrentZone", nullptr);
    const MATH_tdst_Vector head{kAnchor.x, kAnchor.y, 1.5f};
    const MATH_tdst_Vector near{head.x + 0.5f, head.y, head.z}, away{head.x + 3, head.y, head.z};
    const struct {
        int32_t type;
        MATH_tdst_Vector at;
        float progress;
        int shown;  // -1 hidden, 1 shown, 0 untouched
    } cases[] = {
        {0, near, 0.5f, -1}, {4, away, 0.95f, -1}, {0, away, 0.5f, 0},
        {1, away, 0.5f, 1},  {3, near, 0.95f, 1},  {1, near, 0.5f, 0}, {5, near, 0.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " progress " << c.progress);
        Transition(c.type, c.at, c.at, c.progress);
        // Marked hidden-close with the opposite of what the step should
        // leave: a step that shows or hides the player clears the mark.
        const bool before = c.shown > 0;
        AI_EvalFunc_OBJStatusFlag200000Set_C(player, before ? 1 : 0);
        SetInt(camera, "mi_PlayerHiddenClose", 1);
        Step(0.0f);
        if (c.shown == 0) {
            EXPECT_EQ(Hidden(player), before) << "untouched";
            EXPECT_EQ(GetInt(camera, "mi_PlayerHiddenClose"), 1);
        } else {
            EXPECT_EQ(Hidden(player), c.shown < 0);
            EXPECT_EQ(GetInt(camera, "mi_PlayerHiddenClose"), 0);
        }
    }
}

TEST_F(Place, StepSightsAndDestinations) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    // A look-at turns the sight towards the anchor by its yaw.
    const MATH_tdst_Vector at{kAnchor.x, kAnchor.y - 4, 0.75f};
    SetFloat(camera, "mf_LookAtYaw", 90);
    Transition(9, at, at, 1.0f);
    EXPECT_EQ(Step(1.0f), 1);
    MATH_tdst_Vector sight = GetVector(camera, "mv_Sight");
    EXPECT_NEAR(sight.x, -1.0f, 1e-4f);
    EXPECT_NEAR(sight.y, 0.0f, 1e-4f);
    EXPECT_NEAR(GetVector(camera, "mv_DestSight").x, -1.0f, 1e-4f);

    // Other types blend the start sight to the destination's.
    SetVector(camera, "mv_TransitionStartSight", {1, 0, 0});
    SetVector(camera, "mv_DestSight", {0, 1, 0});
    Transition(5, at, at, 0.5f);
    Step(0.0f);
    sight = GetVector(camera, "mv_Sight");
    EXPECT_NEAR(sight.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(sight.y, std::sqrt(0.5f), 1e-4f);

    // Type 8 takes only the height of the focus.
    SetVector(camera, "mv_ActorAnchor", {kAnchor.x, kAnchor.y, 2});
    Transition(8, at, {5, 6, 7}, 1.0f);
    Step(0.0f);
    const MATH_tdst_Vector dest = GetVector(camera, "mv_DestPosition");
    EXPECT_EQ(dest.x, 5.0f);
    EXPECT_EQ(dest.z, 3.0f);
}

TEST_F(Place, TheZonePresetStandsOnTheZonesYawOrTheCamerasBearing) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    for (int k = 0; k < 8; ++k) Open(ring[k], true);
    Open(far, true);
    const struct {
        float yaw, setup, default_offset;
        float offset;
        MATH_tdst_Vector direction;
    } cases[] = {
        {0, 0, 0, 6.1f, {0, -1, 0}},     // the middle of the zone's range, on the camera's bearing
        {90, 0, 0, 6.1f, {0, 1, 0}},     // the zone's X axis turned by its yaw
        {0, 1, 20, 10.0f, {0, -1, 0}},   // its default offset, lowered to the range
        {0, 0.6f, 3, 3.0f, {0, -1, 0}},  // a switch kept as a float: 0.6 reads 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " setup " << c.setup);
        SetFloat(zone, "mf_ViewYaw", c.yaw);
        SetFloat(zone, "mi_ZoneSetup", c.setup);
        SetFloat(zone, "mf_DefaultOffset", c.default_offset);
        SetInt(camera, "mi_PlacementIndex", 77);
        // The camera stands on the far side of the focus from the zone's yaw.
        Transition(2, {kFocus.x, -20, 5}, {kFocus.x, -20, 5});
        Step(0.5f);
        EXPECT_NEAR(GetFloat(camera, "mf_DistanceOffset"), c.offset, 1e-4f);
        const MATH_tdst_Vector p = GetVector(camera, "mv_Position");
        EXPECT_NEAR(p.x, kFocus.x + (8 + c.offset) * c.direction.x, 1e-3f);
        EXPECT_NEAR(p.y, kFocus.y + (8 + c.offset) * c.direction.y, 1e-3f);
        EXPECT_NEAR(GetFloat(camera, "mf_Distance"), 8 + c.offset, 1e-3f);
        EXPECT_EQ(GetFloat(camera, "mf_DestFov"), 55.0f);
        EXPECT_EQ(GetInt(camera, "mi_PlacementIndex"), 77) << "a free view keeps the index";
    }
}

TEST_F(Place, InAFreecamZoneTheStepFollowsTheChosenCandidateAndAimsAtTheAnchor) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    Open(ring[0], true);
    Open(far, true);
    SetInt(zone, "mi_ZoneType", 4);
    SetInt(camera, "mi_PlacementIndex", 0);
    SetVector(camera, "mv_TransitionStartSight", {1, 0, 0});
    // The zone's aim offset 1.5 up and its height 0.5 at every distance.
    SetVector(zone, "mv_NearOffset", {0, 0, 1.5f});
    SetVector(zone, "mv_FarOffset", {0, 0, 1.5f});
    SetFloat(zone, "mf_NearHeight", 0.5f);
    SetFloat(zone, "mf_FarHeight", 0.5f);
    const MATH_tdst_Vector from{kFocus.x, 20, 5};
    const struct {
        int32_t type;
        int32_t ignore_move;
        float move_speed;
        bool follows;       // the destination is the candidate's place
        bool sight_is_dir;  // else the start sight (progress 0)
    } cases[] = {
        {3, 1, 0, true, false},
        {16, 0, 2, true, false},
        {3, 0, 0, false, false},  // a still player in a zone that minds him
        {14, 1, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SetInt(zone, "mi_IgnorePlayerMove", c.ignore_move);
        SetFloat(player, "mf_MoveSpeed", c.move_speed);
        Transition(c.type, from, {0, 0, 2});
        Step(0.0f);
        const MATH_tdst_Vector dest = GetVector(camera, "mv_DestPosition");
        EXPECT_NEAR(dest.y, c.follows ? 10.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(dest.x, c.follows ? kFocus.x : 0.0f, 1e-4f);
        // Towards the anchor lifted by the zone's offset and height.
        const float n = std::sqrt(20.0f * 20.0f + 3.0f * 3.0f);
        const MATH_tdst_Vector want = GetVector(camera, "mv_DestSight");
        if (c.type != 16) {
            EXPECT_NEAR(want.y, -20 / n, 1e-5f);
            EXPECT_NEAR(want.z, -3 / n, 1e-5f);
        }
        const MATH_tdst_Vector sight = GetVector(camera, "mv_Sight");
        EXPECT_NEAR(sight.x, c.sight_is_dir ? 0.0f : 1.0f, 1e-5f);
        EXPECT_NEAR(sight.y, c.sight_is_dir ? -20 / n : 0.0f, 1e-5f);
    }
}

TEST_F(Place, PlaceAtMovesTheCameraAndMakesEverySlotDue) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    SetFloat(camera, "mf_RayFramesSince", 2.0f, 13);
    const MATH_tdst_Vector to{1, 2, 3};
    Camera_fn_PlaceAt(camera, &to);
    EXPECT_EQ(Distance(PositionOf(camera), to), 0.0f);
    EXPECT_EQ(GetVector(camera, "mv_PlacedPosition").z, 3.0f);
    EXPECT_EQ(GetFloat(camera, "mf_RayFramesSince", 13), 9999.0f);
}

// ------------------------------------------------------------ the transition's placement search

TEST_F(Place, SearchTakesTheValidCandidateNearestTheCameraHorizontally) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    const struct {
        std::vector<int> open;
        int near;       // the camera stands 6 out towards this candidate (-1: at the focus)
        float height;   // above the focus; it does not count
        int chosen;
    } cases[] = {
        {{0, 1}, 1, 40.0f, 1},  {{0, 1}, 0, -40.0f, 0}, {{1, 0}, -1, 30.0f, 0},  // equally far: the lower index
        {{3, 5, 7}, 5, 5.0f, 5}, {{3, 5, 7}, 3, -5.0f, 3}, {{4}, 0, 5.0f, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chosen " << c.chosen);
        for (int k = 0; k < 8; ++k) Open(ring[k], false);
        for (int k : c.open) Open(ring[k], true);
        const MATH_tdst_Vector towards = c.near < 0 ? MATH_tdst_Vector{0, 0, 0} : CandidateDirection(c.near);
        PutAt(camera, {kFocus.x + 6 * towards.x, kFocus.y + 6 * towards.y, kFocus.z + c.height});
        SetFloat(camera, "mf_DistanceOffset", 0);
        int32_t index = -1;
        Camera_fn_iChooseZonePlacement(camera, &index);
        EXPECT_EQ(index, c.chosen);
        // The chosen candidate is the one applied: 8 + the zone's minimum out.
        const MATH_tdst_Vector d = CandidateDirection(c.chosen);
        const MATH_tdst_Vector p = GetVector(camera, "mv_Position");
        EXPECT_NEAR(p.x, kFocus.x + 10 * d.x, 1e-4f);
        EXPECT_NEAR(p.y, kFocus.y + 10 * d.y, 1e-4f);
        EXPECT_EQ(GetFloat(camera, "mf_DistanceOffset"), 2.0f);
    }
}

TEST_F(Place, SearchWithEveryCandidateBlockedForcesTheFirstBeforeItsBlocker) {
    ASSERT_NO_FATAL_FAILURE(LoadPlace());
    SetFloat(camera, "mf_DistanceOffset", 0);
    int32_t index = -1;
    Camera_fn_iChooseZonePlacement(camera, &index);
    EXPECT_EQ(index, 0);
    // The ring's block stands 3 - 0.4 from the focus: less the radius 0.5
    // and the base distance 8, far below the zone's minimum and below zero.
    const float offset = 2.6f - 0.5f - 8.0f;
    EXPECT_NEAR(GetFloat(camera, "mf_DistanceOffset"), offset, 1e-4f);
    const MATH_tdst_Vector d = CandidateDirection(0);
    const MATH_tdst_Vector p = GetVector(camera, "mv_Position");
    EXPECT_NEAR(p.x, kFocus.x + (8 + offset) * d.x, 1e-4f);
    EXPECT_NEAR(p.y, kFocus.y + (8 + offset) * d.y, 1e-4f);
    // Forced without storing, it changes nothing and still reports ok.
    SetFloat(camera, "mf_DistanceOffset", 3.0f);
    int32_t ok = 0;
    Camera_fn_ForcePlacementCandidate(camera, 2, 0, 0, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(GetFloat(camera, "mf_DistanceOffset"), 3.0f);
    // The plain try of the same candidate fails.
    Camera_fn_bTryPlacement(camera, 2, 0, 0, &ok);
    EXPECT_EQ(ok, 0);
}

}  // namespace
