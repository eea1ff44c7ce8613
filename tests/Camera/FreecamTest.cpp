// The Freecam-zone camera: zoom, the flip at the closest zoom, the blocked
// view, the companion, the idle orbit and the blend restarts, over the
// collision tools' ground and blockers.

#include <cmath>

#include "FreecamFixture.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace {

using namespace camfree;
using camplace::Distance;

constexpr float kFrame = 1.0f / 60.0f;

TEST_F(Freecam, TheFirstFramePlacesTheCameraAtTheMiddleOffset) {
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(Frame(), AI_C_CodeCompiledEnd);
    EXPECT_FLOAT_EQ(Offset(), (kZoneMin + kZoneMax) / 2.0f);
    EXPECT_NEAR(Flat(), 8.0f + Offset(), 1e-3f);
    EXPECT_EQ(GetInt(camera, "mi_ModeRestart"), 0);
    // It stays there while nothing moves.
    const MATH_tdst_Vector at = PositionOf(camera);
    Run(1.0f);
    EXPECT_LT(Distance(PositionOf(camera), at), 1e-4f);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_FreecamZone);
}

TEST_F(Freecam, TheStickZoomsAtFiveUnitsASecondAndTheDistanceFollowsOnlyInside) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    const struct {
        const char* row;
        float offset, distance, stick;
        float offset_after, distance_after;
    } cases[] = {
        {"out", 1.1f, 10.0f, 1.0f, 1.1f + 5.0f * kFrame, 10.0f + 5.0f * kFrame},
        {"in", 1.1f, 10.0f, -1.0f, 1.1f - 5.0f * kFrame, 10.0f - 5.0f * kFrame},
        {"half way out", 1.1f, 10.0f, 0.65f, 1.1f + 2.5f * kFrame, 10.0f + 2.5f * kFrame},
        {"out past the top", 3.95f, 10.0f, 1.0f, kZoneTop, 8.0f + kZoneTop},
        {"in past the bottom", -1.95f, 10.0f, -1.0f, kZoneMin, 8.0f + kZoneMin},
        {"at rest", 1.1f, 10.0f, 0.29f, 1.1f, 9.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        SetFloat(camera, "mf_DistanceOffset", c.offset);
        SetFloat(camera, "mf_Distance", c.distance);
        Stick(true, 0.0f, c.stick);
        Frame();
        EXPECT_NEAR(Offset(), c.offset_after, 1e-4f);
        EXPECT_NEAR(GetFloat(camera, "mf_Distance"), c.distance_after, 1e-4f);
        EXPECT_NEAR(Flat(), c.distance_after, 1e-3f);
    }
    // Half a second at full stick: 2.5 units.
    SetFloat(camera, "mf_DistanceOffset", 0.0f);
    SetFloat(camera, "mf_Distance", 8.0f);
    Stick(true, 0.0f, 1.0f);
    Run(0.5f);
    EXPECT_NEAR(Offset(), 2.5f, 1e-3f);
    EXPECT_NEAR(Flat(), 10.5f, 1e-2f);
}

TEST_F(Freecam, HoldingTheClosestZoomFlipsOnlyAfterAFreshPush) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    // Zoomed in to zMin by a push that began above it: no fresh push there.
    Stick(true, 0.0f, -1.0f);
    Run(1.0f);
    ASSERT_FLOAT_EQ(Offset(), kZoneMin);
    Run(1.0f);
    EXPECT_EQ(GetInt(camera, "mi_TransitionType"), -1);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_FreecamZone);
    // Let go and push again at zMin: fresh.
    Stick(true, 0.0f, 0.0f);
    Frame();
    Stick(true, 0.0f, -1.0f);
    const MATH_tdst_Vector before = PositionOf(camera);
    Run(0.7f);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_FreecamZone);
    Run(0.1f);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_Transition);
    EXPECT_EQ(GetInt(camera, "mi_TransitionType"), 8);
    EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 1);
    // The flip's destination lies across the actor from the camera.
    const MATH_tdst_Vector dest = GetVector(camera, "mv_DestPosition");
    EXPECT_LT((dest.y - kActorAt.y) * (before.y - kActorAt.y), 0.0f);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_MinZoomTimer"), -1.5f);
    // The second flip needs 2.25 s more of holding.
    GiveTrack(2, Camera_C_Key_trk_FreecamZone);
    SetInt(camera, "mi_TransitionType", -1);
    Run(2.2f);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_FreecamZone);
    Run(0.1f);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_Transition);
    EXPECT_EQ(GetInt(camera, "mi_TransitionType"), 8);
}

class FreecamBlocked : public Freecam {
protected:
    // A wall 3 north of the actor across the whole field, or one that ends
    // just east of him (a turn towards +x passes it); with `round`, walls on
    // all four sides of him, so that no turn frees the view; with
    // `overhang`, the north wall only from 2.2 up (the flat ray from 0.5
    // above the target passes under it).
    void LoadBehind(bool narrow, bool round = false, bool overhang = false) {
        const float x = kActorAt.x, y = kActorAt.y;
        AddBlocker("North", {x - 20.0f, y + 2.8f, overhang ? 2.2f : 0.0f},
                   {narrow ? x + 0.02f : x + 20.0f, y + 3.2f, 6.0f}, camplace::kWordPlain);
        if (round) {
            AddBlocker("South", {x - 3.2f, y - 3.2f, 0.0f}, {x + 3.2f, y - 2.8f, 6.0f}, camplace::kWordPlain);
            AddBlocker("East", {x + 2.8f, y - 3.2f, 0.0f}, {x + 3.2f, y + 3.2f, 6.0f}, camplace::kWordPlain);
            AddBlocker("West", {x - 3.2f, y - 3.2f, 0.0f}, {x - 2.8f, y + 3.2f, 6.0f}, camplace::kWordPlain);
        }
        ASSERT_NO_FATAL_FAILURE(Load());
        Frame();
        SetVector(camera, "mv_ActorAnchor", kActorAt);
        PutNorth(8.0f);
    }
    void TurnsAtTheClosestZoom(bool narrow);
};

TEST_F(FreecamBlocked, ABlockedViewHandsOverByTheStateTheActorIsIn) {
    ASSERT_NO_FATAL_FAILURE(LoadBehind(false, true));
    const struct {
        const char* row;
        int32_t behaviour, move_state, action;
        float not_yet, by;  // seconds blocked
        int32_t type;
    } cases[] = {
        {"at rest", 0, 0, 0, 0.7f, 0.8f, 7},
        {"climbing", 7, 0, 0, 0.1f, 0.2f, 16},
        {"at rest in a climbing action", 0, 0, 150, 0.7f, 0.8f, 16},
        {"held in the air", 0, 1042, 0, 0.0f, kFrame, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        GiveTrack(2, Camera_C_Key_trk_FreecamZone);
        PutNorth(8.0f);
        SetInt(camera, "mi_TransitionType", -1);
        SetFloat(camera, "mf_BlockedTime", 0.0f);
        SetInt(camera, "mi_SightRayFromTarget", 1);
        SetInt(player, "mi_BehaviourState", c.behaviour);
        SetInt(player, "mi_MoveState", c.move_state);
        SetInt(camera, "mi_PlayerAction", c.action);
        Camera_fn_ResetRaySlots(camera);
        if (c.not_yet > 0.0f) {
            Run(c.not_yet);
            EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_FreecamZone);
        }
        Run(c.by - c.not_yet);
        EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_Transition);
        EXPECT_EQ(GetInt(camera, "mi_TransitionType"), c.type);
        EXPECT_FLOAT_EQ(GetFloat(camera, "mf_BlockedTime"), 0.0f);
    }
}

// Blocked at zMin + 0.1 the camera turns (a full push) instead of coming
// closer, the same way whatever the inversion: away from the wall's end
// when the turn is blocked too (-), past it when the turn is free (+).
void FreecamBlocked::TurnsAtTheClosestZoom(bool narrow) {
    ASSERT_NO_FATAL_FAILURE(LoadBehind(narrow));
    for (int invert : {0, 1}) {
        SCOPED_TRACE(invert);
        SetInt(game_state, "mi_InvertCameraX", invert);
        SetFloat(camera, "mf_BlockedTime", 0.0f);
        PutNorth(8.0f + kZoneMin + 0.1f);
        Camera_fn_ResetRaySlots(camera);
        const float before = Offset();
        Frame();
        EXPECT_FLOAT_EQ(Offset(), before);
        const float full = kFrame * 1.0f * 2.0f;
        EXPECT_NEAR(GetFloat(camera, "mf_YawStep"), narrow ? full : -full, 1e-6f);
    }
}

TEST_F(FreecamBlocked, AtTheClosestZoomTheCameraTurnsAwayWhenTheTurnIsBlockedToo) { TurnsAtTheClosestZoom(false); }

TEST_F(FreecamBlocked, AtTheClosestZoomTheCameraTurnsPastTheWallsEnd) { TurnsAtTheClosestZoom(true); }

TEST_F(FreecamBlocked, AboveTheClosestZoomTheCameraComesCloser) {
    ASSERT_NO_FATAL_FAILURE(LoadBehind(false, false, true));
    PutNorth(9.0f);
    Camera_fn_ResetRaySlots(camera);
    Frame();
    EXPECT_NEAR(Offset(), 0.9f, 1e-5f);
    EXPECT_NEAR(GetFloat(camera, "mf_Distance"), 8.9f, 1e-5f);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_YawStep"), 0.0f);
}

TEST_F(Freecam, TheCompanionTooCloseTurnsTheCamera) {
    const uint32_t companion_key = AddPlain("Companion", {0.0f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    OBJ_tdst_GameObject* companion = Object(companion_key);
    AI_gpst_MainActors[1] = companion;
    const struct {
        const char* row;
        float side;   // her place across the sight, seen from the camera (+: right of it)
        float stick;  // the stick as the pad gives it, before any inversion
        float turn;   // the turn that acts (0: none)
    } cases[] = {
        {"on the right, stick at rest", 0.3f, 0.0f, 0.0f},
        {"on the right, stick pushed right", 0.3f, 0.5f, 1.0f},
        {"on the right, stick pushed left", 0.3f, -0.5f, 0.0f},
        {"on the left, stick at rest", -0.3f, 0.0f, -1.0f},
        {"on the left, stick pushed left", -0.3f, -0.5f, -1.0f},
        {"on the left, stick pushed right", -0.3f, 0.5f, 0.0f},
    };
    for (const auto& c : cases) {
        for (int invert : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.row << (invert ? ", inverted" : ""));
            SetInt(game_state, "mi_InvertCameraX", invert);
            const MATH_tdst_Vector at = PositionOf(camera);
            const MATH_tdst_Vector sight = Sight(camera);
            // Right of the sight is the sight turned a quarter clockwise.
            const MATH_tdst_Vector right{sight.y, -sight.x, 0.0f};
            PutAt(companion, {at.x + right.x * c.side, at.y + right.y * c.side, at.z - 1.8f});
            SetFloat(camera, "mf_DistanceOffset", 1.0f);
            Stick(true, c.stick, 0.0f);
            Frame();
            EXPECT_NEAR(Offset(), 1.5f, 1e-5f);
            // Her turns are full pushes and turn the same way on screen
            // whatever the inversion.
            EXPECT_NEAR(GetFloat(camera, "mf_YawStep"), c.turn * kFrame * 2.0f, 1e-6f);
        }
    }
    AI_gpst_MainActors[1] = nullptr;
}

TEST_F(Freecam, TheIdleOrbitWaitsForTheDelayRoomAllRoundAndNoClimbing) {
    ASSERT_NO_FATAL_FAILURE(Load({"mi_IdleOrbit 1"}));
    Frame();
    const struct {
        const char* row;
        int32_t behaviour;
        bool starts;
    } cases[] = {{"standing", 0, true}, {"climbing", 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        SetInt(player, "mi_BehaviourState", c.behaviour);
        SetFloat(camera, "mf_IdleTime", 0.0f);
        SetFloat(camera, "mf_DistanceOffset", 1.0f);
        Run(2.9f);
        EXPECT_FLOAT_EQ(GetFloat(camera, "mf_YawStep"), 0.0f);
        Run(0.2f);
        if (c.starts) {
            EXPECT_FLOAT_EQ(Offset(), kZoneMin);
            EXPECT_NEAR(GetFloat(camera, "mf_YawStep"), -kFrame * 2.0f * (0.1f / 0.7f), 1e-6f);
            EXPECT_FLOAT_EQ(GetFloat(camera, "mf_IdleTime"), 4.0f);
        } else {
            EXPECT_FLOAT_EQ(GetFloat(camera, "mf_YawStep"), 0.0f);
            EXPECT_LT(GetFloat(camera, "mf_IdleTime"), 3.0f);
        }
    }
    // A stick push counts as input: the idle time starts again.
    SetInt(player, "mi_BehaviourState", 0);
    Stick(false, 0.5f, 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_IdleTime"), 0.0f);
}

TEST_F(Freecam, TheIdleOrbitNeedsRoomForEveryPlacement) {
    // A wall close behind the actor leaves no room on that side.
    AddBlocker("Close", {kActorAt.x - 20.0f, kActorAt.y + 1.0f, 0.0f}, {kActorAt.x + 20.0f, kActorAt.y + 1.5f, 6.0f},
               camplace::kWordPlain);
    ASSERT_NO_FATAL_FAILURE(Load({"mi_IdleOrbit 1"}));
    Frame();
    int32_t ok = 1;
    bool all = true;
    for (int n = 0; n < 8; ++n) {
        Camera_fn_bTryPlacement(camera, n, 0, 0, &ok);
        all = all && ok;
    }
    ASSERT_FALSE(all);
    Run(3.1f);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_YawStep"), 0.0f);
    EXPECT_LT(GetFloat(camera, "mf_IdleTime"), 3.0f);
}

TEST_F(Freecam, SomeActionsRestartTheBlendEveryFrame) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetFloat(zone, "mf_BlendStart", 0.0f);
    SetFloat(zone, "mf_BlendAcceleration", 0.0f);
    Frame();
    for (int32_t action : {292, 295, 296, 0}) {
        SCOPED_TRACE(action);
        SetInt(camera, "mi_PlayerAction", action);
        SetInt(camera, "mi_BlendActive", 0);
        std::vector<MATH_tdst_Vector> from;
        for (int k = 0; k < 4; ++k) {
            // The actor walks on; the camera starts every frame's blend
            // afresh from where it stands.
            const MATH_tdst_Vector a = PositionOf(followed);
            PutAt(followed, {a.x + 0.2f, a.y, a.z});
            const MATH_tdst_Vector c = PositionOf(camera);
            Frame();
            from.push_back(GetVector(camera, "mv_BlendFrom"));
            if (action) {
                EXPECT_LT(Distance(from.back(), c), 1e-5f);
            }
        }
        if (!action) {
            // Without them the blend started once goes on from its start.
            EXPECT_LT(Distance(from.front(), from.back()), 1e-5f);
        }
    }
}

}  // namespace

namespace {

using namespace camfree;

// A wall report of the camera, put into the world's reports as the
// collision step would: the wall's face looks along `normal`, its material
// carries `word`.
class FreecamWall : public Freecam {
protected:
    void TearDown() override {
        if (world_) world_->ul_NbReports = saved_count_;
        Freecam::TearDown();
    }
    void Touch(MATH_tdst_Vector normal, uint32_t word) {
        world_ = WOR_gpst_CurrentWorld;
        ASSERT_NE(world_, nullptr);
        ASSERT_NE(world_->pst_Reports, nullptr);
        saved_count_ = world_->ul_NbReports;
        material_.ul_Flags = word;
        COL_tdst_Report& r = world_->pst_Reports[0];
        r = COL_tdst_Report{};
        r.pst_A = camera;
        r.st_Normal = normal;
        r.pst_Material = &material_;
        r.ul_Flags = COL_C_Report_Wall;
        world_->ul_NbReports = 1;
    }

    WOR_tdst_World* world_ = nullptr;
    uint32_t saved_count_ = 0;
    COL_tdst_GameMaterial material_{};
};

TEST_F(FreecamWall, SlidingAlongAWallForFiftyMillisecondsMarksTheContact) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    const struct {
        const char* row;
        MATH_tdst_Vector normal;
        uint32_t word;
        float turn;  // the camera's turn each frame (0: no slide)
    } cases[] = {
        // The sight looks along -y: a wall facing +x lies at a negative angle.
        {"a wall facing +x", {1.0f, 0.0f, 0.0f}, 0xe, 1.0f},
        {"a wall facing -x", {-1.0f, 0.0f, 0.0f}, 0x200, -1.0f},
        {"a plain wall", {1.0f, 0.0f, 0.0f}, 0x1, 0.0f},
    };
    for (const auto& c : cases) {
        for (int invert : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.row << (invert ? ", inverted" : ""));
            SetInt(game_state, "mi_InvertCameraX", invert);
            PutNorth(8.0f);
            SetInt(camera, "mi_WallContact", 0);
            SetFloat(camera, "mf_WallSlideTime", 0.0f);
            ASSERT_NO_FATAL_FAILURE(Touch(c.normal, c.word));
            // Against a wall the turn is its sign, halved.
            const float step = 1.0f / 60.0f;
            Frame(step);
            EXPECT_NEAR(GetFloat(camera, "mf_YawStep"), c.turn * step, 1e-6f);
            EXPECT_EQ(GetFloat(camera, "mf_WallSlideTime") != 0.0f, c.turn != 0.0f);
            Frame(step);
            Frame(step);
            EXPECT_EQ(GetInt(camera, "mi_WallContact"), 0) << "0.033 s";
            Frame(step);
            Frame(step);
            EXPECT_EQ(GetInt(camera, "mi_WallContact"), c.turn != 0.0f ? 1 : 0) << "0.067 s";
        }
    }
}

}  // namespace
