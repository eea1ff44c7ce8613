// The companion's reactions to the player: stepping aside from him, the
// call-out while he looks at her through the close view (the camera's
// view 0 filming from the camera object), the remark window, and the
// camera's two services for her.

#include <gtest/gtest.h>

#include "Companion/CompanionFixture.h"
#include "GameScripts/Camera/CAMnalith.h"
#include "GameScripts/Companion/NALreactions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

class Reactions : public CompanionTest {
protected:
    void Start(World w = {}) {
        w.orders = 1;
        ASSERT_NO_FATAL_FAILURE(Build(w));
        AI_EvalFunc_ACTActionSet_C(her, 1);
    }
    // The camera object and view 0's camera 6 m north of her, level with
    // her head, looking south at it (the display camera's unturned way).
    void Film() {
        MATH_tdst_Vector at{};
        AI_EvalFunc_OBJPosGet_C(her, &at);
        const MATH_tdst_Vector from{at.x, at.y + 6.0f, at.z + 1.5f};
        const MATH_tdst_Vector south{0.0f, -1.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(camera, &from);
        AI_EvalFunc_OBJSightBankingSet_C(camera, &south, &kUp);
        WOR_tdst_View* v = AI_ViewOfIndex(0);
        ASSERT_NE(v, nullptr);
        ASSERT_NE(v->pst_Display, nullptr);
        MATH_tdst_Matrix placement;
        MATH_SetIdentityMatrix(&placement);
        placement.T = from;
        DSP_CameraSetFromMatrix(&v->pst_Display->st_Camera, &placement);
        DSP_CameraComputeView(&v->pst_Display->st_Camera);
    }
    void CloseView(bool on) { SetInt(camera, "mi_SubMode", on ? 1 : 0); }
    int OnScreen() {
        int32_t out = -1;
        Camera_fn_bIsNalithOnScreen(camera, &out);
        return out;
    }
    // The call-out for a time, frame by frame; the talks she started.
    int CallOut(float seconds) {
        int talks = 0;
        for (int frame = 0; frame < int(seconds * 60.0f + 0.5f); ++frame) {
            RunFrames(1);
            Nalith_fn_UpdateCallOut(her);
            if (TakeTalk()) ++talks;
        }
        return talks;
    }
};

TEST_F(Reactions, SheStepsAwayFromThePlayerAboveHer) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        MATH_tdst_Vector her_at, player_at, direction;
    } cases[] = {
        // The player on her head, 1 m east: she steps west.
        {"free behind", {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.8f}, {-1.0f, 0.0f, 0.0f}},
        // The wall (x 5..6) right behind her: to the side.
        {"wall behind", {6.8f, 0.0f, 0.0f}, {7.8f, 0.0f, 1.8f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(her, c.her_at);
        Place(player, c.player_at);
        AI_EvalFunc_ACTActionSet_C(her, 1);
        SetInt(her, "mi_Turning", 0);
        Nalith_fn_UpdatePlayerProximity(her);
        EXPECT_EQ(Action(), 95);
        EXPECT_EQ(GetInt(her, "mi_Turning"), 1);
        const MATH_tdst_Vector d = GetVector(her, "mv_Direction");
        EXPECT_NEAR(d.x, c.direction.x, 1e-4f);
        EXPECT_NEAR(d.y, c.direction.y, 1e-4f);
    }
    // Not with her reactions off, nor while she already steps.
    SetInt(her, "mi_Turning", 0);
    AI_EvalFunc_ACTActionSet_C(her, 1);
    SetInt(her, "mi_ReactionsEnabled", 0);
    Nalith_fn_UpdatePlayerProximity(her);
    EXPECT_EQ(Action(), 1);
    EXPECT_EQ(GetInt(her, "mi_Turning"), 0);
}

TEST_F(Reactions, TheCameraSeesHerInTheMiddleOfTheCloseView) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Film());
    CloseView(true);
    EXPECT_EQ(OnScreen(), 1) << "in the middle";
    CloseView(false);
    EXPECT_EQ(OnScreen(), 0) << "another view";
    CloseView(true);
    // Her head at screen x 0.2 at the same depth.
    MATH_tdst_Vector head{}, s{}, side{};
    AI_EvalFunc_OBJPosGet_C(her, &head);
    head.z += 1.5f;
    AI_EvalFunc_VIEWScreenProject_C(0, &head, &s);
    ASSERT_NEAR(s.x, 0.5f, 0.01f);
    const MATH_tdst_Vector aside{0.2f, s.y, s.z};
    AI_EvalFunc_VIEWScreenUnproject_C(0, &aside, &side);
    Place(her, {side.x, side.y, side.z - 1.5f});
    EXPECT_EQ(OnScreen(), 0) << "at x 0.2";
    // Behind the camera.
    Place(her, {head.x, head.y + 12.0f, head.z - 1.5f});
    const MATH_tdst_Vector behind{head.x, head.y + 12.0f, head.z};
    AI_EvalFunc_VIEWScreenProject_C(0, &behind, &s);
    EXPECT_EQ(OnScreen(), 0) << "behind: " << s.x << " " << s.y << " " << s.z;
}

TEST_F(Reactions, LookedAtFor5SecondsFromCloseSheCalls) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(her, "mi_VoiceBank", 3);
    ASSERT_NO_FATAL_FAILURE(Film());
    CloseView(true);
    const struct {
        float distance;
        bool calls;
    } cases[] = {{9.0f, false}, {7.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        Place(player, {-c.distance, 0.0f, 0.0f});
        SetInt(her, "mi_CallOutState", 0);
        SetFloat(her, "mf_TimeSeenClose", 0.0f);
        EXPECT_EQ(CallOut(4.9f), 0);
        EXPECT_EQ(CallOut(0.3f), c.calls ? 1 : 0);
        EXPECT_EQ(GetInt(her, "mi_CallOutState"), c.calls ? 1 : 0);
    }
    // Seen 8 s more: her second line and the player's, no camera move for
    // her third and fourth banks; done.
    EXPECT_EQ(CallOut(8.1f), 1);
    EXPECT_EQ(GetInt(her, "mi_CallOutState"), 3);
    EXPECT_EQ(GetInt(camera, "mi_SubMode"), 1);
    // Done: looked at again nothing; only after 30 s unseen it starts over.
    EXPECT_EQ(CallOut(6.0f), 0);
    CloseView(false);
    CallOut(29.0f);
    EXPECT_EQ(GetInt(her, "mi_CallOutState"), 3);
    CallOut(1.1f);
    EXPECT_EQ(GetInt(her, "mi_CallOutState"), 0);
    CloseView(true);
    EXPECT_EQ(CallOut(5.2f), 1);
}

// After her call the player looks away and back: for 1.5 s more the lines
// by her bank, with the camera moving onto her for banks 1 to 4.
TEST_F(Reactions, TheVariantsByHerBank) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Place(player, {-5.0f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Film());
    for (int bank = 1; bank <= 6; ++bank) {
        SCOPED_TRACE(bank);
        SetInt(her, "mi_VoiceBank", bank);
        SetInt(her, "mi_CallOutState", 1);
        SetInt(camera, "mi_TransitionType", 0);
        SetInt(camera, "mi_TransitionRequested", 0);
        CloseView(true);
        CallOut(0.1f);
        CloseView(false);
        CallOut(0.1f);
        EXPECT_EQ(GetInt(her, "mi_CallOutState"), 2) << "looked away";
        CloseView(true);
        const int talks = CallOut(1.6f);
        EXPECT_EQ(GetInt(her, "mi_CallOutState"), 3);
        EXPECT_EQ(talks, bank <= 4 ? 1 : 0) << "her talking face (the player speaks first for 5 and 6)";
        const bool moved = bank <= 4;
        EXPECT_EQ(GetInt(camera, "mi_TransitionType"), moved ? 3 : 0);
        EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), moved ? 1 : 0);
        EXPECT_EQ(GetInt(camera, "mi_SubMode"), moved ? 0 : 1);
    }
}

TEST_F(Reactions, TheRemarkWindowOnlyWhileSheStandsIdle) {
    World w;
    w.cob = true;
    w.tracks = {0, 0, Nalith_C_Key_trk_Main, 0, 0};
    ASSERT_NO_FATAL_FAILURE(Start(w));
    Place(player, {3.0f, 0.0f, 0.0f});
    RunFrames(60 * 6);
    // Walking: the window passes without a remark.
    RunAs(her, Nalith_trk_StartRemarkWindow);
    EXPECT_FLOAT_EQ(GetFloat(her, "mf_RemarkWindow"), 1.0f);
    Place(target, {-15.0f, 0.0f, 0.0f});
    SetObject(her, "mk_Destination", target);
    for (int i = 0; i < 6; ++i) SetVector(her, "mv_Path", {-15.0f, 0.0f, 0.0f}, i);
    SetInt(her, "mi_PathLength", 6);
    SetInt(her, "mi_PathStep", 5);
    TakeTalk();
    int said = 0;
    for (int frame = 0; frame < 60; ++frame) {
        RunFrames(1);
        float seconds = 0.0f;
        if (TakeTalk(&seconds) && std::abs(seconds - 3.0f) < 0.05f) ++said;
    }
    EXPECT_EQ(said, 0);
    EXPECT_NE(GetInt(her, "mi_PathStep"), -1) << "still on her way";
    EXPECT_FLOAT_EQ(GetFloat(her, "mf_RemarkWindow"), 1.0f);
    // Standing idle: the remark (a 3 s talking face) and the window closes.
    SetInt(her, "mi_PathStep", -1);
    SetObject(her, "mk_Destination", nullptr);
    Place(her, {0.0f, 0.0f, 0.0f});
    SetFloat(her, "mf_AlertTime", 0.0f);
    AI_EvalFunc_ACTActionSet_C(her, 1);
    RunAs(her, Nalith_trk_StartRemarkWindow);
    for (int frame = 0; frame < 60; ++frame) {
        RunFrames(1);
        float seconds = 0.0f;
        if (TakeTalk(&seconds) && std::abs(seconds - 3.0f) < 0.05f) ++said;
    }
    EXPECT_EQ(said, 1);
    EXPECT_FLOAT_EQ(GetFloat(her, "mf_RemarkWindow"), 0.0f);
}

TEST_F(Reactions, ThePlayerHearsHerWithinTheDistanceAndInSight) {
    World w;
    w.cob = true;
    ASSERT_NO_FATAL_FAILURE(Start(w));
    Place(player, {-4.0f, 0.0f, 0.0f});
    int32_t can = -1;
    Nalith_fn_bCanTalkToTarvo(her, &can, 5.0f, 1, 1.5f);
    EXPECT_EQ(can, 1);
    Nalith_fn_bCanTalkToTarvo(her, &can, 3.0f, 0, 1.5f);
    EXPECT_EQ(can, 0) << "too far";
    // The wall (x 5..6) between them.
    Place(her, {4.0f, 0.0f, 0.0f});
    Place(player, {7.0f, 0.0f, 0.0f});
    Nalith_fn_bCanTalkToTarvo(her, &can, 5.0f, 1, 1.5f);
    EXPECT_EQ(can, 0) << "the wall between";
    Nalith_fn_bCanTalkToTarvo(her, &can, 5.0f, 0, 1.5f);
    EXPECT_EQ(can, 1) << "sight not needed";
}

}  // namespace
