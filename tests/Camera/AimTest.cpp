// The Z shift of the camera's own curve and the zone's, and the points the
// camera aims at.

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/Camera/CAMcameraAim.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "PlaceFixture.h"

namespace {

using namespace camplace;

class Aim : public CameraProcedures {
protected:
    void LoadAim() {
        AddCamera({0, 0, 5});
        AddPlayer({3, 4, 0}, {"mi_BehaviourState 7"});
        zone_key = AddZone("Zone", {0, 0, 0},
                           {"mf_MinDistance 1", "mf_MaxDistance 5", "mf_ZShiftSoftness 1", "mf_ZShiftExponent 2",
                            "mv_TargetOffset 0 0 1", "mv_AimOffset 0 0.5 1.5"});
        AddPlain("Crate", {-2, 6, 0.5f});
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        zone = Object(zone_key);
        crate = Object("Crate");
        ASSERT_NE(player, nullptr);
    }
    float Shift(int32_t curve) {
        float s = -1.0f;
        Camera_fnf_ComputeZShift(camera, 123.0f, curve, &s);
        return s;
    }
    // Runs a function of the camera's on track 2 (the context a track sets).
    void PutOnTrack2(uint32_t key) {
        AI_Instance* i = InstanceOf(camera);
        i->apst_Tracks[2] = static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_C_Type_Function, key)));
    }
    uint32_t zone_key = 0;
    OBJ_tdst_GameObject* zone = nullptr;
    OBJ_tdst_GameObject* crate = nullptr;
};

TEST_F(Aim, TheCamerasOwnCurve) {
    ASSERT_NO_FATAL_FAILURE(LoadAim());
    constexpr const char* kFirst = "ComputeZShift,fnf_ComputeZShift() Division by 0, first part of exponent";
    constexpr const char* kSecond = "ComputeZShift,fnf_ComputeZShift() Division by 0, second part of exponent";
    const float nan = std::nanf("");
    const struct {
        float lo, hi, s, e, d, shift;
        const char* report;
    } cases[] = {
        {2, 10, 0.5f, 1, 6, 1.6046f, nullptr},  // 3 x 4/8 + (1/4.5 - 1/8.5)
        {2, 10, 0.5f, 1, 2, 0, nullptr},        // at either end of the range
        {2, 10, 0.5f, 1, 10, 0, nullptr},
        {2, 10, 0.5f, 1, 1, 0, nullptr},        // outside it
        {2, 10, 0.5f, 2, 9, 3 * 7.0f / 8 + (1 / 2.25f - 1 / 72.25f), nullptr},
        {10, 2, 0.5f, 1, 6, 0, nullptr},        // the top below the foot: 0 everywhere, quietly
        {10, 2, 0.5f, 1, 1, 0, nullptr},
        // A negative softness that would divide by zero or less is reported
        // and gives 0 (unguarded these give 0.67 and 0.52). Inside the range
        // the first part always fails first; only a distance that is no
        // number reaches the second.
        {2, 10, -1, 1, 9.5f, 0, kFirst},
        {2, 10, -9, 1, 2.5f, 0, kFirst},
        {2, 10, -9, 1, nan, 0, kSecond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " s " << c.s << " e " << c.e << " d " << c.d);
        Reports().clear();
        SetFloat(camera, "mf_MinDistanceOffset", c.lo);
        SetFloat(camera, "mf_MaxDistanceOffset", c.hi);
        SetFloat(camera, "mf_ZShiftSoftness", c.s);
        SetFloat(camera, "mf_ZShiftExponent", c.e);
        SetFloat(camera, "mf_DistanceOffset", c.d);
        EXPECT_NEAR(Shift(1), c.shift, 1e-4f);
        EXPECT_EQ(Reports(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
}

TEST_F(Aim, TheZonesCurveNeedsAZoneAndAnUnknownCurveGivesNothing) {
    ASSERT_NO_FATAL_FAILURE(LoadAim());
    SetFloat(camera, "mf_DistanceOffset", 3.0f);
    // The camera's own curve differs, so that a wrong pick shows.
    SetFloat(camera, "mf_MinDistanceOffset", 0);
    SetFloat(camera, "mf_MaxDistanceOffset", 20);
    SetFloat(camera, "mf_ZShiftSoftness", 1);
    SetFloat(camera, "mf_ZShiftExponent", 1);
    EXPECT_EQ(Shift(0), 0.0f) << "no current zone";
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             "Cam Warning:fnf_ComputeZShift() No active zones, can't evaluate ZShift"}));
    SetObject(camera, "mk_CurrentZone", zone);
    // lo 1, hi 5, s 1, e 2, d 3: a = 3, b = 5.
    EXPECT_NEAR(Shift(0), 3 * 2.0f / 4 + (1 / 9.0f - 1 / 25.0f), 1e-5f);
    Reports().clear();
    EXPECT_EQ(Shift(2), 0.0f);
    EXPECT_EQ(Shift(-1), 0.0f);
    EXPECT_EQ(Reports(), (std::vector<std::string>(
                             2, "Cam Error:fnf_ComputeZShift() Unknown ZShift type, trying to recuperate")));
    // A zone reference that names no loaded zone counts as none.
    SetObject(camera, "mk_CurrentZone", crate);
    EXPECT_EQ(Shift(0), 0.0f);
}

TEST_F(Aim, TargetAndActorPoints) {
    ASSERT_NO_FATAL_FAILURE(LoadAim());
    SetVector(camera, "mv_ActorAnchor", {7, 8, 9});
    MATH_tdst_Vector p;
    Camera_fn_GetTargetPoint(camera, &p);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);
    // With the player's point in use, the camera aims at the point he keeps
    // for it (his look offset), not at him.
    SetVector(player, "mv_LookOffset", {1, 2, 3});
    SetInt(camera, "mi_UsePlayerPoint", 1);
    Camera_fn_GetTargetPoint(camera, &p);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    SetInt(camera, "mi_UsePlayerPoint", 0);

    // The player's model gives the anchor; another object its place; none (0, 0, 0).
    Camera_fn_GetActorPoint(camera, plat::ToEngineAddress(player), &p);
    EXPECT_EQ(p.z, 9.0f);
    Camera_fn_GetActorPoint(camera, plat::ToEngineAddress(crate), &p);
    EXPECT_EQ(p.x, -2.0f);
    EXPECT_EQ(p.z, 0.5f);
    Camera_fn_GetActorPoint(camera, 0, &p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    AI_gpst_MainActors[0] = player;
    Camera_fn_GetActorPoint(camera, 1, &p);
    EXPECT_EQ(p.y, 8.0f) << "reference 1 is the player";
}

TEST_F(Aim, AimOffsetOfTheZoneWhileAnActorIsFollowed) {
    ASSERT_NO_FATAL_FAILURE(LoadAim());
    SetVector(camera, "mv_DefaultAimOffset", {0, 0, 2});
    MATH_tdst_Vector o;
    Camera_fn_GetAimOffset(camera, &o);
    EXPECT_EQ(o.z, 2.0f) << "no zone";
    SetObject(camera, "mk_CurrentZone", zone);
    Camera_fn_GetAimOffset(camera, &o);
    EXPECT_EQ(o.z, 2.0f) << "no followed actor";
    SetObject(camera, "mk_FollowedActor", player);
    Camera_fn_GetAimOffset(camera, &o);
    EXPECT_EQ(o.y, 0.5f);
    EXPECT_EQ(o.z, 1.5f);
    SetVector(zone, "mv_AimOffset", {0, 0, 0});
    Camera_fn_GetAimOffset(camera, &o);
    EXPECT_EQ(o.z, 2.0f) << "a zone offset of exactly zero gives the default";
}

TEST_F(Aim, ZoneTargetOffsetRaisedForTheClimbingPlayer) {
    ASSERT_NO_FATAL_FAILURE(LoadAim());
    const MATH_tdst_Vector fallback{0.25f, 0, 0.5f};
    struct Case {
        int32_t mode;
        bool zone;
        int32_t raise;
        int32_t behaviour;
        int32_t action;
        bool zone_camera_on_track2;
        float z;  // of the answer; the fallback's is 0.5
    } cases[] = {
        {0, true, 1, 7, 150, false, 0.5f},  // outside the zone mode: the argument
        {1, false, 1, 7, 150, false, 0.5f},
        {1, true, 0, 7, 150, false, 1.0f},  // the zone's offset
        {1, true, 1, 7, 150, false, 2.75f},
        {1, true, 1, 7, 157, false, 1.75f},
        {1, true, 1, 7, 148, false, 1.75f},
        {1, true, 1, 7, 178, false, 1.75f},
        {1, true, 1, 5, 150, false, 1.0f},
        {1, true, 1, 7, 150, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " zone " << c.zone << " raise " << c.raise
                                        << " state " << c.behaviour << " action " << c.action << " track2 "
                                        << c.zone_camera_on_track2);
        SetInt(camera, "mi_CurrentMode", c.mode);
        SetObject(camera, "mk_CurrentZone", c.zone ? zone : nullptr);
        SetInt(zone, "mi_RaiseFocus", c.raise);
        SetInt(player, "mi_BehaviourState", c.behaviour);
        SetInt(camera, "mi_PlayerAction", c.action);
        PutOnTrack2(c.zone_camera_on_track2 ? kZoneCameraKey : kCombatOrbitKey);
        MATH_tdst_Vector o;
        Camera_fn_GetZoneTargetOffset(camera, &fallback, &o);
        EXPECT_EQ(o.z, c.z);
        EXPECT_EQ(o.x, c.mode == 1 && c.zone ? 0.0f : 0.25f);
    }
    // A raised offset above the floor stays.
    PutOnTrack2(kCombatOrbitKey);
    SetVector(zone, "mv_TargetOffset", {0, 0, 3});
    MATH_tdst_Vector o;
    Camera_fn_GetZoneTargetOffset(camera, &fallback, &o);
    EXPECT_EQ(o.z, 3.0f);
}

}  // namespace
