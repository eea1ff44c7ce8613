// The close view: looking round with the camera stick, the pitch limits,
// and the moves of the player that end it.
#include <cmath>

#include "GameScripts/Camera/CAMcloseView.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "ModesFixture.h"

namespace cammodes {
namespace {

// Runs the close view one frame at a time, with the camera 1.5 above a player at kPlayerAt. Load
// adds the zone, builds the world and puts both anchors on the player; a test then changes the
// stick, the player or script values and calls Frame, which runs the close view on track 2. Left
// recognises the end of the view by the transition key on that track. InZone looks up the built
// zone, so it comes after Load.
constexpr MATH_tdst_Vector kPlayerAt{-6.0f, 0.0f, 0.0f};

class CloseView : public CameraModes {
protected:
    // The zone has to be added before Build. The player's life equals mi_LifeAtExit (70) and the
    // anchors sit on him, so neither lost life nor drift ends the view until a test causes it.
    void Load(std::vector<std::string> zone_values = {}) {
        zone_key = AddZone("Zone", {-6.0f, 4.0f, 2.0f}, zone_values);
        World w;
        w.camera_at = {-6.0f, 0.0f, 1.5f};
        w.hero = true;
        w.player_at = kPlayerAt;
        w.player_values = {"mi_Life 70", "mi_MoveId 1000"};
        w.camera_values = {"mi_SubMode 1", "mi_LifeAtExit 70"};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        SetVector(camera, "mv_CloseViewAnchor", kPlayerAt);
        SetVector(camera, "mv_ActorAnchor", kPlayerAt);
        Look(camera, {1.0f, 0.0f, 0.0f});
        SetFrameTime(0.1f);
    }
    void InZone() { SetObject(camera, "mk_CurrentZone", Object(zone_key)); }
    void Frame() { RunTrack(Camera_trk_CloseView, Camera_C_Key_CloseView, 2); }
    bool Left() { return TrackKey(2) == Camera_C_Key_trk_Transition; }

    uint32_t zone_key = 0;
};

// Input past the threshold is not rescaled: a full stick turns 0.125 rad in the 0.1 s frame, and
// -0.3 gives 0.3 * 0.125 = 0.0375 instead of starting from zero.
TEST_F(CloseView, TheStickTurnsTheLookUnscaledFromThreeTenthsOn) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        float stick, turn;
    };
    // Stick x to the left turns the look to the left (counter-clockwise).
    for (const Case c : {Case{-1.0f, 0.125f}, Case{-0.3f, 0.0375f}, Case{-0.29f, 0.0f}, Case{0.5f, -0.0625f}}) {
        Look(camera, {1.0f, 0.0f, 0.0f});
        Stick(true, c.stick, 0.0f);
        Frame();
        EXPECT_NEAR(HeadingOf(Sight(camera)), c.turn, 1e-4f) << "stick " << c.stick;
        EXPECT_FALSE(Left());
    }
}

TEST_F(CloseView, ThePitchLimitsAreComparedWithTheArcCosineOfTheFlatPartSquared) {
    ASSERT_NO_FATAL_FAILURE(Load({"mf_LookMinPitch -60"}));
    InZone();
    // The look is raised 0.5 rad (28.6 degrees); its measure is
    // acos(cos(0.5)^2) = 0.692 rad (39.6 degrees).
    const float e = 0.5f;
    // Both limits are above the true 28.6 degrees, but only 35 is below the 39.6 degree measure. A
    // comparison with the plain elevation would let the look rise in both cases and fail the
    // first.
    for (float max_pitch : {35.0f, 45.0f}) {
        SCOPED_TRACE(max_pitch);
        SetFloat(Object(zone_key), "mf_LookMaxPitch", max_pitch);
        Look(camera, {std::cos(e), 0.0f, std::sin(e)});
        // Up: the stick's y is turned over while the view is not inverted.
        Stick(true, 0.0f, -1.0f);
        Frame();
        const MATH_tdst_Vector s = Sight(camera);
        const float raised = std::atan2(s.z, std::hypot(s.x, s.y));
        if (max_pitch < 39.6f)
            EXPECT_NEAR(raised, e, 1e-4f) << "refused: the measure is past the limit";
        else
            EXPECT_GT(raised, e + 0.05f);
    }
}

TEST_F(CloseView, DriftEndsTheViewByTheMoveStatesMargin) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t move;
        float dx;
        bool leaves;
    };
    for (const Case c : {Case{1092, 0.24f, false}, Case{1092, 0.26f, true}, Case{1000, 0.09f, false},
                         Case{1000, 0.11f, true}}) {
        SCOPED_TRACE(std::to_string(c.move) + " " + std::to_string(c.dx));
        // A case that ended the view leaves the transition on track 2 and mi_SubMode at 0, so the
        // starting state is put back each time; the type of -1 shows whether the frame wrote a new
        // one.
        GiveTrack(2, 0);
        SetInt(camera, "mi_SubMode", 1);
        SetInt(camera, "mi_TransitionType", -1);
        SetInt(player, "mi_MoveId", c.move);
        PutAt(player, {kPlayerAt.x + c.dx, kPlayerAt.y, kPlayerAt.z});
        Frame();
        EXPECT_EQ(Left(), c.leaves);
        if (c.leaves) {
            EXPECT_EQ(GetInt(camera, "mi_TransitionType"), Camera_C_Trans_LeaveClose);
            EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 1);
            EXPECT_EQ(GetInt(camera, "mi_SubMode"), 0);
        }
    }
}

TEST_F(CloseView, AZoneThatIgnoresMovesKeepsTheViewAtTheHeadUntilTheLifeChanges) {
    ASSERT_NO_FATAL_FAILURE(Load({"mi_IgnorePlayerMove 1"}));
    InZone();
    // About 3.16 from the start, sqrt(3^2 + 1^2), far beyond the 0.11 that ends the view without
    // such a zone.
    const MATH_tdst_Vector away{-3.0f, 1.0f, 0.0f};
    PutAt(player, away);
    SetVector(camera, "mv_ActorAnchor", away);
    Frame();
    EXPECT_FALSE(Left());
    EXPECT_LT(camplace::Distance(PositionOf(camera), {away.x, away.y, 1.5f}), 1e-4f);
    // This differs from the 70 in mi_LifeAtExit, a way out that the zone's setting leaves open.
    SetInt(player, "mi_Life", 60);
    Frame();
    EXPECT_TRUE(Left());
}

TEST_F(CloseView, AZoneThatIgnoresMovesTurnsTheLookWithThePlayer) {
    ASSERT_NO_FATAL_FAILURE(Load({"mi_IgnorePlayerMove 1"}));
    InZone();
    SetVector(camera, "mv_Sight", {1.0f, 0.0f, 0.0f});
    SetVector(camera, "mv_CloseUpSight", {1.0f, 0.0f, 0.0f});
    // He turned a quarter to the left: the look turns with him.
    SetVector(camera, "mv_ExitSight", {0.0f, 1.0f, 0.0f});
    Frame();
    EXPECT_NEAR(HeadingOf(GetVector(camera, "mv_Sight")), 1.570796f, 1e-4f);
    // The close-up sight has to end up on mv_ExitSight as well, so that the two no longer differ
    // by the quarter turn.
    const MATH_tdst_Vector kept = GetVector(camera, "mv_CloseUpSight");
    EXPECT_NEAR(kept.y, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace cammodes
