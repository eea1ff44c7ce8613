// The attack-sequence view: the views of each kind, their holds and ends,
// the view given back, and the requests refused or dropped.
#include <cmath>

#include "GameScripts/Camera/CAMsequence.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "ModesFixture.h"

namespace cammodes {
namespace {

using camplace::Distance;

// The rest pose and field of view. Load puts the camera here and ExpectGivenBack asks for the same
// values back, so a changed constant moves both sides together.
constexpr MATH_tdst_Vector kStart{-8.0f, -6.0f, 4.0f};
constexpr MATH_tdst_Vector kStartSight{0.0f, 1.0f, 0.0f};
constexpr float kStartFov = 0.9f;
// The default points for Ask. A is a unit vector along +x, so a turned copy times a length is
// directly an offset in metres from B.
constexpr MATH_tdst_Vector kB{-6.0f, 2.0f, 1.0f};
constexpr MATH_tdst_Vector kA{1.0f, 0.0f, 0.0f};

// Turns v about the vertical axis by a radians, counterclockwise seen from above, and leaves z as
// it is. Turning (1, 0, 0) by -0.87265, which is -50 degrees, gives about (0.643, -0.766, 0).
MATH_tdst_Vector TurnZ(MATH_tdst_Vector v, float a) {
    return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z};
}
// The length must not be zero, as it is the divisor.
MATH_tdst_Vector Unit(MATH_tdst_Vector v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// Load builds the world, Ask writes a request into the camera's variables, and Frame runs the
// sequence track once at the clock the test has set. A test therefore moves the clock first and
// calls Frame after it.
class SequenceView : public CameraModes {
protected:
    // The time factor and the time scale are not part of the fixture, so a test that stops while
    // time runs at 0.75 would hand the slow time on to the next one.
    void TearDown() override {
        TIM_gf_TimeFactor = 1.0f;
        AI_EvalFunc_TIMEScaleSet_C(1.0f);
        CameraModes::TearDown();
    }

    // The plain blocker crosses the line from B to the place of the kind 1 view, about (-4.875,
    // 0.659, 2.2). At 0.4 of the way the line is at about (-5.55, 1.46, 1.48), inside the box.
    void Load(bool blocker = false, bool upper_blockers = false) {
        if (blocker) AddBlocker("Block", {-5.6f, 1.2f, 0.0f}, {-5.3f, 1.5f, 3.0f}, camplace::kWordPlain);
        // The line from B to a point at y 0 and z 4 enters this box at y 0.5, z 3.25. The points
        // on the other side have y 4, so their lines lead away from it.
        if (upper_blockers) {
            // Over the two points on the -y side of B.
            AddBlocker("Low", {-9.0f, 0.2f, 2.5f}, {-3.0f, 0.5f, 4.5f}, camplace::kWordPlain);
        }
        World w;
        w.camera_at = kStart;
        w.hero = true;
        w.player_at = {-6.0f, 0.0f, 0.0f};
        w.player_actions = 4;
        w.player_values = {"mi_Life 70", "mb_PadInputEnabled 1"};
        w.camera_values = {"mi_RequestedMode 1", "mi_CurrentMode 1", "mf_Radius 0.5"};
        // A fatal assertion returns from the helper it stands in and no further, so the tests wrap
        // Load in the same macro.
        ASSERT_NO_FATAL_FAILURE(Build(w));
        Look(camera, kStartSight);
        AI_EvalFunc_VIEWFovSet_C(0, kStartFov);
        AI_EvalFunc_ACTActionSet_C(player, 1);
        // Sequence times count from this clock: 11.5 in a test means 1.5 s after the request.
        SetClock(10.0f);
    }
    // Writes the request straight into the variables, without the request functions and their
    // refusal. Tests of a refusal make the second request through a function instead.
    void Ask(int32_t kind, MATH_tdst_Vector a = kA, MATH_tdst_Vector b = kB, int32_t id = 0) {
        SetInt(camera, "mi_SequenceRequest", 1);
        SetInt(camera, "mi_SequenceKind", kind);
        SetVector(camera, "mv_SequenceA", a);
        SetVector(camera, "mv_SequenceB", b);
        SetInt(camera, "mi_SequenceId", id);
    }
    void Frame() { RunTrack(Camera_trk_AttackSequence, kAttackSequenceKey, 2); }
    void ExpectNear(MATH_tdst_Vector got, MATH_tdst_Vector want, float tolerance = 0.01f) {
        EXPECT_LT(Distance(got, want), tolerance)
            << got.x << " " << got.y << " " << got.z << " against " << want.x << " " << want.y << " " << want.z;
    }
    // The end of a sequence must clear the request and the phase, restore the pose and field of
    // view from Load, and put the zone camera back on track 2, the track the sequence ran on.
    void ExpectGivenBack() {
        EXPECT_EQ(GetInt(camera, "mi_SequenceRequest"), 0);
        EXPECT_EQ(GetInt(camera, "mi_SequencePhase"), 0);
        ExpectNear(PositionOf(camera), kStart, 0.001f);
        ExpectNear(Sight(camera), kStartSight, 0.001f);
        EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), kStartFov, 1e-5f);
        // The mode that ran before starts again.
        EXPECT_EQ(GetInt(camera, "mi_CurrentMode"), 1);
        EXPECT_EQ(TrackKey(2), Camera_C_Key_ZoneCamera);
    }
    // Without a current world there is no list of effects to search, and the answer is false.
    bool Flashed() {
        return WOR_gpst_CurrentWorld &&
               GFX_FindById(&WOR_gpst_CurrentWorld->pst_ScreenEffects, AI_C_ScreenFadeEffectId) != nullptr;
    }
    // Looks through the player's message box without taking anything out, so a test can ask again
    // after a later frame. A missing box counts as not told.
    bool Told(int32_t type, int32_t id) {
        const AI_MessageBox* box = AI_pst_GetMessageBox(player);
        for (uint32_t i = 0; box && i < box->ul_Count; ++i)
            if (box->ast_Messages[i].i_Type == type && box->ast_Messages[i].i_Id == id) return true;
        return false;
    }
};

TEST_F(SequenceView, ABlowIsFilmedFromBesideThePointUntilThePlayersActionChanges) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Ask(1);
    Frame();
    // -0.87265 is -50 degrees. With A along +x the place is (-6 + 1.125, 2 - 1.341, 1 + 1.2),
    // about (-4.875, 0.659, 2.2).
    const MATH_tdst_Vector p = {kB.x + 1.75f * TurnZ(kA, -0.87265f).x, kB.y + 1.75f * TurnZ(kA, -0.87265f).y,
                                kB.z + 1.2f};
    ExpectNear(PositionOf(camera), p);
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 1.4f, 1e-5f);
    // Phase 2 is the hold. The mode to return to and the player's action are kept at the start,
    // since the end of the hold depends on that action changing.
    EXPECT_EQ(GetInt(camera, "mi_SequencePhase"), 2);
    EXPECT_EQ(GetInt(camera, "mi_SequenceReturnMode"), 1);
    EXPECT_EQ(GetInt(camera, "mi_SequenceAction"), 1);
    // The view looks 10 degrees past the point half a metre above B.
    const MATH_tdst_Vector s = TurnZ(Unit({kB.x - p.x, kB.y - p.y, kB.z + 0.5f - p.z}), -0.17453f);
    // The headings alone are compared, so the rise or fall of the sight is not tested here.
    EXPECT_NEAR(HeadingOf(Sight(camera)), HeadingOf(s), 0.01f);
    SetClock(11.0f);
    Frame();
    EXPECT_EQ(GetInt(camera, "mi_SequenceRequest"), 1) << "held while the action lasts";
    // The first hold frame after a change ends it.
    AI_EvalFunc_ACTActionSet_C(player, 2);
    // The clock still stands at 11, so the changed action is the one thing that can end the hold.
    Frame();
    ExpectGivenBack();
}

TEST_F(SequenceView, ASecondBlowViewFromAboveFollowsAfterOneAndAHalfSeconds) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Ask(2);
    Frame();
    const MATH_tdst_Vector first = PositionOf(camera);
    // One hundredth of a second before the change the first view must still stand, and the tight
    // tolerance below would show a slow drift. At 11.5 exactly the second view is due.
    SetClock(11.49f);
    Frame();
    ExpectNear(PositionOf(camera), first, 0.0001f);
    SetClock(11.5f);
    Frame();
    // 2.79248 is 160 degrees, so the second place is about (-6.47, 2.17, 4.0), nearly over B. This
    // view looks straight at B, without the raised point and the extra turn of the first.
    const MATH_tdst_Vector d = TurnZ(kA, 2.79248f);
    const MATH_tdst_Vector p{kB.x + 0.5f * d.x, kB.y + 0.5f * d.y, kB.z + 3.0f};
    ExpectNear(PositionOf(camera), p);
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 1.7f, 1e-5f);
    ExpectNear(Sight(camera), Unit({kB.x - p.x, kB.y - p.y, kB.z - p.z}), 0.001f);
    EXPECT_EQ(GetInt(camera, "mi_SequenceStep"), 2);
    AI_EvalFunc_ACTActionSet_C(player, 3);
    Frame();
    ExpectGivenBack();
}

TEST_F(SequenceView, ABlockedBlowViewSkipsTheHoldAndGivesTheViewBackAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Load(true));
    Ask(1);
    Frame();
    // The one frame that started the sequence has also ended it, with no change of the player's
    // action.
    ExpectGivenBack();
    // Shows that the ray met this blocker, and not some other object on the way.
    EXPECT_EQ(GetObject(camera, "mk_LastRayObject"), Object("Block"));
}

TEST_F(SequenceView, TheOverviewTakesTheFirstFreePointAboveInOrder) {
    ASSERT_NO_FATAL_FAILURE(Load(false, true));
    Ask(7);
    Frame();
    // (-2, -2, 3) and (2, -2, 3) are hidden by the blocker: (-2, 2, 3) is next.
    ExpectNear(PositionOf(camera), {kB.x - 2.0f, kB.y + 2.0f, kB.z + 3.0f}, 0.001f);
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 1.4f, 1e-5f);
    EXPECT_EQ(GetInt(camera, "mi_SequencePhase"), 2);
    // Five seconds after the start. The player's action has not changed, so time ends this view.
    SetClock(15.0f);
    Frame();
    ExpectGivenBack();
}

TEST_F(SequenceView, TheOverviewWithIdOneWidensItsFieldOfViewWithTheTimeItRan) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Ask(7, kA, kB, 1);
    Frame();
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 1.1f + 0.0f, 1e-5f) << "no time passed yet";
    // Id 1 also chooses another place than the corner points of id 0: 1.5 along +x from B and 1.5
    // up.
    ExpectNear(PositionOf(camera), {kB.x + 1.5f, kB.y, kB.z + 1.5f}, 0.001f);
    float before = AI_EvalFunc_VIEWFovGet_C(0);
    // Stays short of the 5 s at which the overview ends. The expected values are 1.12, 1.14 and
    // 1.16; adding onto the last frame's value would give 1.22 at the third.
    for (float t : {1.0f, 2.0f, 3.0f}) {
        SetClock(10.0f + t);
        Frame();
        // The placement sets 1.1 each frame before the widening.
        EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 1.1f + t / 5.0f * 0.1f, 1e-5f);
        EXPECT_GT(AI_EvalFunc_VIEWFovGet_C(0), before);
        before = AI_EvalFunc_VIEWFovGet_C(0);
    }
}

TEST_F(SequenceView, TheLedgeMoveFlashesTellsThePlayerSlowsTimeAndGivesHisPadBack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Switched off beforehand, so that the value 1 at the end can come from the sequence alone.
    SetInt(player, "mb_PadInputEnabled", 0);
    SetVector(camera, "mv_ActorAnchor", {-6.0f, 0.0f, 0.5f});
    SetVector(camera, "mv_ExitSight", {0.0f, -1.0f, 0.0f});
    Ask(8);
    Frame();
    EXPECT_EQ(GetInt(camera, "mi_SequenceStep"), 1);
    SetClock(11.4f);
    Frame();
    EXPECT_FALSE(Flashed());
    SetClock(11.5f);
    Frame();
    EXPECT_TRUE(Flashed());
    EXPECT_EQ(GetInt(camera, "mi_SequenceStep"), 2);
    // The anchor moved 1.75 along the exit sight and raised by 1: (-6, 0 - 1.75, 0.5 + 1).
    ExpectNear(PositionOf(camera), {-6.0f, -1.75f, 1.5f}, 0.001f);
    // The flash at 1.5 s and the message at 2 s belong to different steps, so the message must not
    // be there yet.
    EXPECT_FALSE(Told(2, 263));
    SetClock(12.0f);
    Frame();
    EXPECT_TRUE(Told(2, 263));
    EXPECT_EQ(GetInt(camera, "mi_SequenceStep"), 3);
    EXPECT_NEAR(AI_EvalFunc_TIMEScaleGet_C(), 0.75f, 1e-6f);
    EXPECT_EQ(GetInt(player, "mb_PadInputEnabled"), 0) << "off until the end";
    // The sequence still runs at 3.7 s and is over at 3.8 s, counted from the start.
    SetClock(13.7f);
    Frame();
    EXPECT_EQ(GetInt(camera, "mi_SequenceRequest"), 1);
    SetClock(13.8f);
    Frame();
    EXPECT_EQ(GetInt(camera, "mi_SequenceRequest"), 0);
    EXPECT_EQ(GetInt(player, "mb_PadInputEnabled"), 1);
    EXPECT_NEAR(AI_EvalFunc_TIMEScaleGet_C(), 1.0f, 1e-6f);
    ExpectNear(PositionOf(camera), kStart, 0.001f);
}

TEST_F(SequenceView, ATrapHoldsUntilACinematicTakesTheCamera) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Camera_fn_RequestTrapSequence(camera);
    ASSERT_EQ(GetInt(camera, "mi_SequenceKind"), 10);
    Frame();
    // 490 seconds later the view still holds, so no time limit of that length applies to it.
    SetClock(500.0f);
    Frame();
    EXPECT_EQ(GetInt(camera, "mi_SequencePhase"), 2);
    EXPECT_EQ(GetInt(camera, "mi_SequenceRequest"), 1);
    // The request for mode 4 drops the sequence inside the call; no frame runs before the checks.
    Camera_fn_RequestMode(camera, 4);
    EXPECT_EQ(GetInt(camera, "mi_SequenceRequest"), 0);
    EXPECT_EQ(GetInt(camera, "mi_SequencePhase"), 0);
}

TEST_F(SequenceView, ACinematicDroppingTheLedgeMoveGivesThePadAndTheTimeBack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetInt(player, "mb_PadInputEnabled", 0);
    SetVector(camera, "mv_ActorAnchor", {-6.0f, 0.0f, 0.5f});
    SetVector(camera, "mv_ExitSight", {0.0f, -1.0f, 0.0f});
    Ask(8);
    Frame();
    SetClock(11.5f);
    Frame();
    SetClock(12.0f);
    Frame();
    // The drop must come after the step that slows time, or the last check would pass without
    // testing anything.
    ASSERT_NEAR(AI_EvalFunc_TIMEScaleGet_C(), 0.75f, 1e-6f);
    // The pad and the time scale must be back as soon as this call returns, since the sequence
    // track does not run again.
    Camera_fn_RequestMode(camera, 4);
    EXPECT_EQ(GetInt(camera, "mi_SequenceRequest"), 0);
    EXPECT_EQ(GetInt(player, "mb_PadInputEnabled"), 1);
    EXPECT_NEAR(AI_EvalFunc_TIMEScaleGet_C(), 1.0f, 1e-6f);
}

TEST_F(SequenceView, ASecondRequestDuringASequenceIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Ask(1);
    // The first sequence has to be under way before the second request is made. Its kind must stay
    // 1 and its hold must go on.
    Frame();
    Camera_fn_RequestTrapSequence(camera);
    EXPECT_EQ(GetInt(camera, "mi_SequenceKind"), 1);
    Frame();
    EXPECT_EQ(GetInt(camera, "mi_SequencePhase"), 2);
}

}  // namespace
}  // namespace cammodes
