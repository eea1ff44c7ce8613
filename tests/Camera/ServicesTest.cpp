// The camera's services track and its helpers: the rewind hold, the head
// clearance, the steering bound, the shake and the debug state switch.

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMservices.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "ModesFixture.h"

namespace {

using namespace cammodes;
using camplace::Distance;

// Load builds a world whose camera carries the services track in its fifth slot, and Run calls
// that track by itself. The helper functions are also called directly, and the debug switch is
// tested through whole frames.
class Services : public CameraModes {
protected:
    void TearDown() override {
        // The event player's manager is a global that outlives the test, so its state is put back.
        // If a test had to create it, saved_state_ is still 0 and that is what it gets.
        if (EventTrackPlayerManager_gpst) EventTrackPlayerManager_gpst->ul_State = saved_state_;
        CameraModes::TearDown();
    }
    void Load() {
        // The zone is added before Build and its key kept, because the object can be looked up
        // only once the world is built.
        free_key = AddZone("Free", {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject menus;
        menus.name = "Menus";
        menus.layout = "Menus";
        menus.key = 0x0E0001F6u;
        menus.position = {-4.0f, -4.0f, 0.0f};
        Add(menus);
        World w;
        w.camera_at = {1.0f, -10.0f, 3.0f};
        // The fifth entry is track 4, the same number that Run passes.
        w.tracks = {0, 0, 0, 0, Camera_C_Key_trk_Services};
        // With a ramp of 0.5 at both ends of a shake of 2 s, full strength lasts from 0.5 to 1.5
        // s. The roll and jitter of 1 make the expected values plain shares.
        w.camera_values = {"mi_RequestedMode 1", "mi_CurrentMode 1", "mf_ShakeRampIn 0.5", "mf_ShakeRampOut 0.5",
                           "mf_ShakeDuration 2", "mf_ShakeRoll 1", "mf_ShakeJitter 1"};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        free_zone = Object(free_key);
        // Type 4 is the Freecam zone, which the steering test makes the current zone.
        SetInt(free_zone, "mi_ZoneType", 4);
        SetObject(camera, "mk_FollowedActor", followed);
        if (EventTrackPlayerManager_gpst) saved_state_ = EventTrackPlayerManager_gpst->ul_State;
    }
    int32_t Run() { return RunTrack(Camera_trk_Services, Camera_C_Key_trk_Services, 4); }

    uint32_t free_key = 0;
    OBJ_tdst_GameObject* free_zone = nullptr;
    uint32_t saved_state_ = 0;
};

TEST_F(Services, DuringARewindTheCameraStaysWhereItWasPlaced) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Created here if the world did not bring one, since the loop writes to its state.
    if (!EventTrackPlayerManager_gpst) EventTrackPlayerManager::Create();
    const MATH_tdst_Vector placed{2.0f, 3.0f, 4.0f}, moved{-5.0f, 1.0f, 2.0f};
    // In states 3 and 5 the camera must go back to the placed position. State 0 is the
    // counter-test, where the moved position stays.
    for (uint32_t state : {3u, 5u, 0u}) {
        SCOPED_TRACE(state);
        EventTrackPlayerManager_gpst->ul_State = state;
        SetVector(camera, "mv_PlacedPosition", placed);
        // Moved after the placed position is written, so the two differ when the track runs.
        PutAt(camera, moved);
        EXPECT_EQ(Run(), AI_C_CodeCompiledEnd);
        // Compared with exactly zero: the position must be the stored one, not one near it.
        EXPECT_EQ(Distance(PositionOf(camera), state ? placed : moved), 0.0f);
    }
}

TEST_F(Services, TheCameraKeepsClearOfTheHead) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetVector(camera, "mv_ActorAnchor", {0.0f, 0.0f, 0.0f});
    // The anchor is at the origin and the head 1.5 above it for a standing player. In the last row
    // the distance is the root of 0.36 + 0.16, or 0.7211, so the camera rises by 0.2789 from 1.9
    // to 2.1789. The rows for actions 150 and 130 share the first row's start but expect 3.0 and
    // 2.5 instead of 2.0, as the head is taken to be higher there.
    const struct {
        const char* row;
        int32_t action;
        MATH_tdst_Vector at;
        int32_t moved;
        float z;  // after the lift
    } cases[] = {
        {"0.5 from the head, below it", 0, {0.5f, 0.0f, 1.0f}, 1, 2.0f},
        {"1.5 from the head, below it", 0, {1.5f, 0.0f, 1.0f}, 1, 1.25f},
        {"2.5 from the head", 0, {2.5f, 0.0f, 1.0f}, 0, 1.0f},
        {"0.5 from a climber's head", 150, {0.5f, 0.0f, 1.0f}, 1, 3.0f},
        {"0.5 from a hanging head", 130, {0.5f, 0.0f, 1.0f}, 1, 2.5f},
        // 0.7211 from the head: raised by the rest of 1.
        {"above the head, within 1", 0, {0.0f, 0.6f, 1.9f}, 1, 2.178890f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        SetInt(camera, "mi_PlayerAction", c.action);
        PutAt(camera, c.at);
        // Neither of the two possible answers, so a call that leaves the result unwritten fails.
        int32_t moved = -1;
        Camera_fn_bLiftAboveAnchor(camera, &moved);
        EXPECT_EQ(moved, c.moved);
        const MATH_tdst_Vector at = PositionOf(camera);
        // The lift is upward, so x must stay as it was put.
        EXPECT_NEAR(at.x, c.at.x, 1e-6f);
        EXPECT_NEAR(at.z, c.z, 1e-4f);
    }
}

TEST_F(Services, TheCameraLooksAtTheHeadWhenNear) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetVector(camera, "mv_ActorAnchor", {0.0f, 0.0f, 0.0f});
    const MATH_tdst_Vector away{0.0f, -1.0f, 0.0f};
    // Within 1 of the head the camera turns to it fully, at 1.5 half way, and at 2.5 not at all.
    const struct {
        float distance;  // from the head, along +x
        int32_t turned;
        float share;  // of the way from the present sight to the head
    } cases[] = {{0.5f, 1, 1.0f}, {1.5f, 1, 0.5f}, {2.5f, 0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // At head height the way to the head is level, so the blended sight has no z part.
        PutAt(camera, {c.distance, 0.0f, 1.5f});
        Look(camera, away);
        int32_t turned = -1;
        Camera_fn_bLookAtHeadWhenNear(camera, &turned);
        EXPECT_EQ(turned, c.turned);
        // The head lies along -x: the sight's x grows with the share.
        const MATH_tdst_Vector blended{-c.distance * c.share, -(1.0f - c.share), 0.0f};
        // The way to the head goes into the blend at its full length and only the sum is made a
        // unit. At 1.5 with share 0.5 the sum is (-0.75, -0.5), its length 0.901, and the sight
        // about (-0.832, -0.555).
        const float n = std::hypot(blended.x, blended.y);
        const MATH_tdst_Vector sight = Sight(camera);
        EXPECT_NEAR(sight.x, blended.x / n, 1e-4f);
        EXPECT_NEAR(sight.y, blended.y / n, 1e-4f);
    }
}

TEST_F(Services, SteeringNeverLeavesTheOffsetAboveTheDistanceToTheAimPoint) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetObject(camera, "mk_CurrentZone", free_zone);
    // The bound applies while the Freecam mode is on track 2; the end of the test puts another
    // mode there.
    GiveTrack(2, Camera_C_Key_FreecamZone);
    // The aim point is the height reference (1, 0, 1): 10 from the camera
    // across, so the offset may be 2 at most.
    SetVector(camera, "mv_VerticalRef", {1.0f, 0.0f, 1.0f});
    // 13 below the camera and 10 across, far beyond the distances at which the head tests above
    // move or turn it.
    SetVector(camera, "mv_ActorAnchor", {1.0f, 0.0f, -10.0f});
    // The third row shows that the bound is an upper limit and does not pull a small offset up to
    // 2. A stick at 0.29 counts as resting and one at -0.3 as steering, so the last row keeps its
    // 5.
    const struct {
        const char* row;
        float stick_x, stick_y;
        float offset, after;
    } cases[] = {
        {"steering, offset above", 0.5f, 0.0f, 5.0f, 2.0f},
        {"steering in depth", 0.0f, -0.3f, 3.0f, 2.0f},
        {"steering, offset below", -0.9f, 0.0f, 1.0f, 1.0f},
        {"stick at rest", 0.29f, 0.0f, 5.0f, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The track may move the camera, so the start is the same again for each row.
        PutAt(camera, {1.0f, -10.0f, 3.0f});
        SetVector(camera, "mv_PlacedPosition", {1.0f, -10.0f, 3.0f});
        SetVector(camera, "mv_LastCameraPos", {0.0f, 0.0f, 0.0f});
        SetFloat(camera, "mf_DistanceOffset", c.offset);
        Stick(true, c.stick_x, c.stick_y);
        Run();
        EXPECT_NEAR(GetFloat(camera, "mf_DistanceOffset"), c.after, 1e-4f);
    }
    // Not in the Freecam mode: no bound.
    GiveTrack(2, Camera_C_Key_ZoneCamera);
    SetFloat(camera, "mf_DistanceOffset", 5.0f);
    // The stick is fully over, so the offset of 5 does not survive because of a resting stick.
    Stick(true, 1.0f, 0.0f);
    Run();
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_DistanceOffset"), 5.0f);
}

TEST_F(Services, TheShakeRampsInHoldsRampsOutAndEnds) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // A quarter of a second per frame makes the ramp of 0.5 s two frames and the whole shake
    // eight.
    SetFrameTime(0.25f);
    const struct {
        int32_t state;
        bool shown;
    } states[] = {{1, true}, {0, false}, {2, false}, {3, false}};
    // In manager states other than 1 the shake's time runs on and it ends at the same frame, but
    // roll and jitter stay at 0.
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        SetInt(manager_object, "mi_RequestedState", s.state);
        SetInt(camera, "mi_ShakeActive", 1);
        SetFloat(camera, "mf_ShakeTime", 0.0f);
        SetFloat(camera, "mf_ShakeRollNow", 0.0f);
        SetFloat(camera, "mf_ShakeJitterNow", 0.0f);
        SetVector(camera, "mv_Sight", {0.0f, 1.0f, 0.0f});
        // After 1 frame the time is 0.25 and the share 0.25 / 0.5 = 0.5. After 4 frames it is 1.0,
        // in the full part. After 7 it is 1.75, with 0.25 left of the ramp out, again 0.5.
        const struct {
            int frames;  // of 0.25 s since the last sample
            float roll;
        } samples[] = {{1, 0.5f}, {3, 1.0f}, {3, 0.5f}};
        for (const auto& k : samples) {
            for (int f = 0; f < k.frames; ++f) Run();
            EXPECT_NEAR(GetFloat(camera, "mf_ShakeRollNow"), s.shown ? k.roll : 0.0f, 1e-5f);
            EXPECT_NEAR(GetFloat(camera, "mf_ShakeJitterNow"), s.shown ? k.roll : 0.0f, 1e-5f);
            EXPECT_EQ(GetInt(camera, "mi_ShakeActive"), 1);
        }
        // The eighth frame brings the time to 2.0, the whole duration, and ends the shake.
        Run();
        EXPECT_EQ(GetInt(camera, "mi_ShakeActive"), 0);
    }
}

TEST_F(Services, TheDebugSwitchCyclesTheManagerStates) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Both receivers need a message box, since the test reads the answers from there.
    AI_EvalFunc_MSGBoxEnable_C(manager_object);
    AI_EvalFunc_MSGBoxEnable_C(player);
    AI_gpst_MainActors[0] = player;
    // The states go 1, 2, 3 and back to 1. The player is told 1 when the next state is 2 or 1, and
    // 0 when it is 3. In the other rows neither receiver may get anything.
    const struct {
        const char* row;
        int32_t state;
        int32_t debug;
        bool shift, menu;
        int32_t next, flag;  // 0: nothing sent
    } cases[] = {
        {"1 to 2", 1, 1, false, false, 2, 1},
        {"2 to 3", 2, 1, false, false, 3, 0},
        {"3 to 1", 3, 1, false, false, 1, 1},
        {"not from 0", 0, 1, false, false, 0, 0},
        {"not from 4", 4, 1, false, false, 0, 0},
        {"button 7 held", 1, 1, true, false, 0, 0},
        {"the menu open", 1, 1, false, true, 0, 0},
        {"no debug camera", 1, 0, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        AI_Message m;
        // Taking a message removes it, so the loop empties the box. One left from the row before
        // would be read as this row's answer.
        while (AI_TakeNewestMessage(manager_object, &m)) {
        }
        while (AI_TakeNewestMessage(player, &m)) {
        }
        SetInt(manager_object, "mi_RequestedState", c.state);
        SetInt(game_state, "mi_DebugCamera", c.debug);
        SetInt(Object(0x0E0001F6u), "mb_MenuOpen", c.menu ? 1 : 0);
        HoldButton(7, c.shift);
        // The press has to fall in the frame that runs next. Button 7 is set first, as holding it
        // must suppress the switch.
        HoldButton(12, true);
        RunFrames(1);
        HoldButton(12, false);
        HoldButton(7, false);
        const bool to_manager = AI_TakeNewestMessage(manager_object, &m);
        EXPECT_EQ(to_manager, c.next != 0);
        if (to_manager) {
            EXPECT_EQ(m.i_Type, 114);
            EXPECT_EQ(m.i_Id, c.next);
            // The manager is named as the sender of its own message, and the camera travels as the
            // second object.
            EXPECT_EQ(m.pst_Sender.get(), manager_object);
            EXPECT_EQ(m.pst_Object2.get(), camera);
        }
        const bool to_player = AI_TakeNewestMessage(player, &m);
        EXPECT_EQ(to_player, c.next != 0);
        if (to_player) {
            EXPECT_EQ(m.i_Type, 2);
            EXPECT_EQ(m.i_Id, 234);
            EXPECT_EQ(m.i_Param, c.flag);
        }
        // A frame with both buttons up, so that the next row's press is a new one.
        RunFrames(1);
    }
}

}  // namespace
