#pragma once
// A Freecam zone (type 4) round the followed actor, over the fixture's
// ground and wall (the slab 5 <= x <= 6) and blockers built by the
// collision tools; the camera runs the Freecam-zone camera on track 2 frame
// by frame, the clock and the frame time in the test's hands, the sticks
// written into Global's arrays as Global's track would.

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMfreecam.h"
#include "ModesFixture.h"

namespace camfree {

using namespace cammodes;

// The actor stands here, well clear of the fixture's wall; the camera
// starts south of him.
constexpr MATH_tdst_Vector kActorAt{-8.0f, 0.0f, 0.0f};
constexpr MATH_tdst_Vector kCameraAt{-8.0f, -8.0f, 2.0f};
// The zone's offsets: zMin -2, zMax' = 4.2 - 0.2 = 4.
constexpr float kZoneMin = -2.0f, kZoneMax = 4.2f, kZoneTop = 4.0f;

class Freecam : public CameraModes {
protected:
    void TearDown() override {
        AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
        CameraModes::TearDown();
    }
    // `blockers` are added before (AddBlocker); `camera_values` add to the
    // mode's model data.
    void Load(std::vector<std::string> camera_values = {}) {
        zone_key = AddZone("Free", {0.0f, 0.0f, 0.0f});
        World w;
        w.camera_at = kCameraAt;
        w.actor_at = kActorAt;
        w.player_at = {-10.0f, 10.0f, 0.0f};
        w.player_values = {"mi_MoveState 0", "mi_BehaviourState 0"};
        w.camera_values = {"mi_RequestedMode 1", "mi_CurrentMode 1", "mf_YawSpeed 1", "mf_Radius 0.3",
                           "mf_DefaultRadius 0.3", "mf_RaisedRadius 0.3", "mf_IdleDelay 3", "mi_TimeEffectFree 1",
                           "mi_PlacementIndex -1", "mi_TransitionType -1"};
        for (const std::string& v : camera_values) w.camera_values.push_back(v);
        ASSERT_NO_FATAL_FAILURE(Build(w));
        zone = Object(zone_key);
        SetInt(zone, "mi_ZoneType", 4);
        SetFloat(zone, "mf_MinDistance", kZoneMin);
        SetFloat(zone, "mf_MaxDistance", kZoneMax);
        SetFloat(zone, "mf_Fov", 1.0f);
        SetFloat(zone, "mf_BlendStart", 1.0f);
        // The target point is 1.5 above the actor's feet.
        SetVector(zone, "mv_TargetOffset", {0.0f, 0.0f, 1.5f});
        SetObject(camera, "mk_CurrentZone", zone);
        SetObject(camera, "mk_FollowedActor", followed);
        AI_gpst_MainActors[0] = followed;
        SetInt(camera, "mi_ModeRestart", 1);
        clock_ = 10.0f;
        SetClock(clock_);
        GiveTrack(2, Camera_C_Key_trk_FreecamZone);
    }
    // One frame of the mode: the clock moves on by `seconds`.
    int32_t Frame(float seconds = 1.0f / 60.0f) {
        clock_ += seconds;
        SetClock(clock_);
        SetFrameTime(seconds);
        return RunTrack(Camera_trk_FreecamZone, Camera_C_Key_trk_FreecamZone, 2);
    }
    // Frames until `seconds` have passed, or until the mode handed track 2
    // over.
    void Run(float seconds, float step = 1.0f / 60.0f) {
        const int n = int(seconds / step + 0.5f);
        for (int k = 0; k < n && TrackKey(2) == Camera_C_Key_trk_FreecamZone; ++k) Frame(step);
    }
    // The camera put straight north of the actor at a horizontal distance,
    // 3 above the ground, as the mode's own position.
    void PutNorth(float distance) {
        const MATH_tdst_Vector at{kActorAt.x, kActorAt.y + distance, 3.0f};
        PutAt(camera, at);
        SetVector(camera, "mv_Position", at);
        SetFloat(camera, "mf_Distance", distance);
        SetFloat(camera, "mf_DistanceOffset", distance - 8.0f);
        Look(camera, {0.0f, -1.0f, 0.0f});
    }
    float Offset() { return GetFloat(camera, "mf_DistanceOffset"); }
    float Flat() {
        const MATH_tdst_Vector c = PositionOf(camera), a = PositionOf(followed);
        return std::hypot(c.x - a.x, c.y - a.y);
    }

    uint32_t zone_key = 0;
    OBJ_tdst_GameObject* zone = nullptr;
    float clock_ = 10.0f;
};

}  // namespace camfree
