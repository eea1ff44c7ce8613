// Camera zones: the start-up box and waypoint, the message track and
// registration, relations, target points, clamping, offsets and heights by
// distance, and the triggers' activation and release.

#include <cmath>

#include "CameraFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using camtest::CameraTest;
using camtest::Ref;

// EXPECT_NEAR passes when the difference is at most the tolerance, so the default of 0 demands
// exact equality. Callers pass a tolerance where rotation or division brings rounding. A NaN
// component fails at any tolerance.
void ExpectVector(const MATH_tdst_Vector& v, float x, float y, float z, float tolerance = 0.0f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST_F(CameraTest, ZoneBoxFromItsBoundingVolume) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
    // Zone 0: a sphere of radius 2 (its centre off the origin counts for
    // nothing); zone 1: a box.
    const MATH_tdst_Vector at = {10.0f, 0.0f, 0.0f}, centre = {0.5f, 0.0f, 0.0f}, unit = {1.0f, 1.0f, 1.0f};
    // The zone is moved before the frame runs, because the box is built from the zone's place at
    // that moment: 10 - 2 = 8 and 10 + 2 = 12 on x. Had the centre's 0.5 counted, the edges would
    // be 8.5 and 12.5.
    AI_EvalFunc_OBJPosSet_C(zone[0], &at);
    OBJ_BV_InitSphere(zone[0]->pst_BV, &centre, 2.0f, &unit);
    float* box = zone[1]->pst_BV;
    const float corners[6] = {-1.0f, -2.0f, 0.0f, 3.0f, 2.0f, 5.0f};
    // The volume is written as raw floats, the same six corner values going into floats 0 to 5 and
    // again into 6 to 11, so both halves agree whichever is read.
    for (int k = 0; k < 6; ++k) box[k] = box[6 + k] = corners[k];
    SetInt(zone[1], "mi_TagDetectionZone", 1);
    RunFrames(1);
    ExpectVector(GetVector(zone[0], "mv_BoxMin"), 8.0f, -2.0f, -2.0f);
    ExpectVector(GetVector(zone[0], "mv_BoxMax"), 12.0f, 2.0f, 2.0f);
    // The expected box is the corner pair shifted by (-4, 8, 0): -1 - 4 = -5 and -2 + 8 = 6 for
    // the minimum, 3 - 4 = -1 and 2 + 8 = 10 for the maximum.
    ExpectVector(GetVector(zone[1], "mv_BoxMin"), -5.0f, 6.0f, 0.0f);
    ExpectVector(GetVector(zone[1], "mv_BoxMax"), -1.0f, 10.0f, 5.0f);
    EXPECT_NE(zone[0]->ul_IdentityFlags & OBJ_C_IdentityFlag_Msg, 0u);
}

TEST_F(CameraTest, ZoneStartUpByType) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    // A waypoint turned a quarter about Z, at (4, 0, 2).
    const MATH_tdst_Vector at = {4.0f, 0.0f, 2.0f}, quarter = {0.0f, 0.0f, 1.5707964f};
    AI_EvalFunc_OBJPosSet_C(other, &at);
    AI_EvalFunc_OBJRotateLocal_C(other, &quarter);
    MATH_tdst_Vector other_sight{};
    // Read after the turn and before the loop, so the sight stored by the zone is compared with
    // the turned one.
    AI_EvalFunc_OBJSightGet_C(other, &other_sight);
    const struct {
        const char* what;
        int type;
        bool waypoint;
        bool computed;  // waypoint position and sight taken
    } cases[] = {
        {"type 2", 2, true, true},  {"type 2 without waypoint", 2, false, false},
        {"type 3", 3, true, true},  {"type 3 without waypoint", 3, false, false},
        {"type 4", 4, true, false}, {"type 7", 7, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(zone[0], "mi_ZoneType", c.type);
        SetObject(zone[0], "mk_Waypoint", c.waypoint ? other : nullptr);
        // The nines are markers. If they are still there after the frame, the start-up left the
        // vectors alone; otherwise it wrote them.
        SetVector(zone[0], "mv_WaypointLocal", {9, 9, 9});
        SetVector(zone[0], "mv_WaypointSight", {9, 9, 9});
        GiveTrack(zone[0], 0, 0);
        // The start key has to be given again for each case, since running it takes it off track 2
        // and puts the message key on track 0, as checked after the frame.
        GiveTrack(zone[0], 2, CameraZone_C_Key_Start);
        InstanceOf(zone[0])->aul_NodeWords[2] = AI_C_NodeWord_Native;
        RunFrames(1);
        EXPECT_EQ(TrackOf(zone[0], 0), Fn(CameraZone_C_Key_Messages));
        EXPECT_EQ(TrackOf(zone[0], 2), nullptr);
        const MATH_tdst_Vector local = GetVector(zone[0], "mv_WaypointLocal");
        const MATH_tdst_Vector s = GetVector(zone[0], "mv_WaypointSight");
        if (c.computed) {
            // The position turned by the inverse of the waypoint's quarter
            // turn: turned forward again it is the position.
            MATH_tdst_Vector back{};
            AI_EvalFunc_MATHVecLocalToGlobal_C(other, &local, &back);
            ExpectVector(back, at.x, at.y, at.z, 1e-4f);
            // A quarter turn of (4, 0, 2) moves the 4 from x to y, while a plain copy of the
            // position would leave y at 0. The sign is left to the turn back above.
            EXPECT_NEAR(std::fabs(local.y), 4.0f, 1e-4f);
            ExpectVector(s, other_sight.x, other_sight.y, other_sight.z, 1e-6f);
        } else {
            // Types 4 and 7 keep the markers although they have a waypoint, and types 2 and 3 keep
            // them when they have none.
            ExpectVector(local, 9, 9, 9);
            ExpectVector(s, 9, 9, 9);
        }
    }
}

// Messages reach the zone one per frame (a box is emptied newest first).
TEST_F(CameraTest, ZoneMessagesAndRegistration) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    struct Msg {
        int type, id;
    };
    const struct {
        const char* what;
        // With mi_AutoRegister set, message 7 with id 5 takes the zone off the list and id 6 puts
        // it back. A zone with mi_ZoneUsedAs 2 stays off the list even for message 110.
        int auto_register, used_as;
        std::vector<Msg> messages;
        bool registered;
        // The step ends as the id of the last 5 or 6 received, whether or not the list changed. In
        // "on without off" the step goes from 0 to 6 and the zone stays unregistered, because no 5
        // came before it. Message 111 also clears mi_AutoRegister, so a later 5 and 6 move the
        // step and nothing else.
        int auto_after, step;
    } cases[] = {
        {"110 registers", 0, 0, {{110, 0}}, true, 0, 0},
        {"110 then 111", 1, 0, {{110, 0}, {111, 0}}, false, 0, 0},
        {"an alternative never", 1, 2, {{110, 0}, {7, 5}, {7, 6}}, false, 1, 6},
        {"switched off", 1, 0, {{110, 0}, {7, 5}}, false, 1, 5},
        {"off and on again", 1, 0, {{7, 5}, {7, 6}}, true, 1, 6},
        {"on without off", 1, 0, {{7, 6}}, false, 1, 6},
        {"111 then off and on", 1, 0, {{110, 0}, {111, 0}, {7, 5}, {7, 6}}, false, 0, 6},
        {"not auto: off and on", 0, 0, {{110, 0}, {7, 5}, {7, 6}}, true, 0, 6},
        {"other ids and types", 1, 0, {{7, 1}, {7, 9}, {3, 5}}, false, 1, 0},
    };
    SetInt(game_state, "mi_CamManagerPresent", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // List, switches and step are reset for each case, as they outlive the frames of the one
        // before.
        Register({});
        SetInt(zone[0], "mi_AutoRegister", c.auto_register);
        SetInt(zone[0], "mi_ZoneUsedAs", c.used_as);
        SetInt(zone[0], "mi_SwitchStep", 0);
        for (const Msg& m : c.messages) {
            AI_EvalFunc_MSGSendId_C(zone[0], m.type, m.id);
            // One frame per message keeps the order of the table. If they were all sent first, the
            // newest would be handled first and "110 then 111" would run backwards.
            RunFrames(1);
        }
        EXPECT_EQ(ZoneArray(), c.registered ? std::vector<uint32_t>{Ref(zone[0])} : std::vector<uint32_t>{});
        EXPECT_EQ(GetInt(zone[0], "mi_AutoRegister"), c.auto_after);
        EXPECT_EQ(GetInt(zone[0], "mi_SwitchStep"), c.step);
        // The box must be empty even after messages the zone does not act on, such as type 3 with
        // id 5.
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(zone[0]), 0);
    }
}

TEST_F(CameraTest, ZoneSwitchedOffOnlyWhileTheManagerIsThere) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    // The same message 7 with id 5 is sent both times. With the flag at 0 the zone stays
    // registered and the count is 1; with the flag at 1 it is removed and the count is 0.
    for (int present : {0, 1}) {
        SCOPED_TRACE(present);
        SetInt(game_state, "mi_CamManagerPresent", present);
        Register({zone[0]});
        SetInt(zone[0], "mi_AutoRegister", 1);
        AI_EvalFunc_MSGSendId_C(zone[0], 7, 5);
        RunFrames(1);
        EXPECT_EQ(GetInt(manager_object, "mi_ZoneCount"), present ? 0 : 1);
    }
}

TEST_F(CameraTest, ZoneMessage3DropsTheOlderMessages) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    Register({});
    AI_EvalFunc_MSGSendId_C(zone[0], 110, 0);
    // Sent last, so it is read first, while 110 is still waiting in the box. It empties the box:
    // 110 neither registers the zone nor remains for a later frame, hence both checks after a
    // single frame.
    AI_EvalFunc_MSGSendId_C(zone[0], 7, 3);
    RunFrames(1);
    EXPECT_EQ(ZoneArray(), std::vector<uint32_t>{});
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(zone[0]), 0);
}

TEST_F(CameraTest, ZoneMessagesForceAndEndTheZone) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
    Register({zone[0], zone[1]});
    // Zone 0 is the selection to come back to. Message 2 with id 206 selects zone 1 with the
    // forced flag set, and id 207 restores index 0 and clears the flag.
    SetInt(manager_object, "mi_SelectedZone", 0);
    AI_EvalFunc_MSGSendId_C(zone[1], 2, 206);
    RunFrames(1);
    EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 1);
    EXPECT_EQ(GetInt(manager_object, "mi_ZoneForced"), 1);
    EXPECT_EQ(GetObject(camera, "mk_CurrentZone"), zone[1]);
    AI_EvalFunc_MSGSendId_C(zone[1], 2, 207);
    RunFrames(1);
    EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 0);
    EXPECT_EQ(GetInt(manager_object, "mi_ZoneForced"), 0);
}

TEST_F(CameraTest, ZoneRelations) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(3));
    // Main actors are set by an index from 0 but named in the relation entries by a number from 1:
    // index 0 is the entry value 1, index 1 is the entry value 2.
    AI_EvalFunc_AIMainActorSet_C(actor, 0);
    SetInt(zone[0], "mi_DefaultRelation", 3);
    SetObject(zone[0], "mk_RelatedZones", zone[1], 0);
    SetInt(zone[0], "mi_Relations", 1, 0);
    // Written as a plain integer into an object slot, so the entry holds the number instead of a
    // reference. The lookup has to match it both against the number and against the address of
    // that main actor.
    SetInt(zone[0], "mk_RelatedZones", 1, 2);  // main actor 1, unresolved
    SetInt(zone[0], "mi_Relations", 2, 2);
    AI_EvalFunc_AIMainActorSet_C(manager_object, 1);
    SetInt(zone[0], "mk_RelatedZones", 2, 3);  // main actor 2, unresolved
    SetInt(zone[0], "mi_Relations", 0, 3);
    // Slots 1 and 4 are left without an entry, so the search must carry on past a gap to reach
    // slot 5. Its relation, 7, is returned unchanged rather than limited or replaced by the
    // default.
    SetObject(zone[0], "mk_RelatedZones", other, 5);
    SetInt(zone[0], "mi_Relations", 7, 5);
    const struct {
        const char* what;
        uint32_t other_zone;
        int relation;
    } cases[] = {
        {"listed", Ref(zone[1]), 1},
        {"not listed", Ref(zone[2]), 3},
        {"main actor 1 by its address", Ref(actor), 2},
        {"main actor 1 as 1", 1, 2},
        {"main actor 2 by its address", Ref(manager_object), 0},
        {"main actor 2 as 2", 2, 0},
        {"above 3 given all the same", Ref(other), 7},
        {"none is not an empty entry", 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t relation = -1;
        // An object without an entry gets mi_DefaultRelation, here 3. Asking for 0 gives the
        // default too, instead of matching one of the unfilled slots.
        CameraZone_fn_iGetRelation(zone[0], c.other_zone, &relation);
        EXPECT_EQ(relation, c.relation);
    }
    int32_t alternative = -1;
    // Slot 4 is filled while the ones before it are not, so the search may not stop at the first
    // empty slot. A query for 0 must still answer 0.
    SetObject(zone[0], "mk_AlternativeZones", zone[2], 4);
    CameraZone_fn_bIsAlternative(zone[0], Ref(zone[2]), &alternative);
    EXPECT_EQ(alternative, 1);
    CameraZone_fn_bIsAlternative(zone[0], Ref(zone[1]), &alternative);
    EXPECT_EQ(alternative, 0);
    CameraZone_fn_bIsAlternative(zone[0], 0, &alternative);
    EXPECT_EQ(alternative, 0);
}

TEST_F(CameraTest, ZoneTargetPoint) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    // These are the places where the fixture puts the objects used as target and waypoint; the
    // test does not move them. With the offset (0.5, 0, 2) the target gives (-6 + 0.5, 2, 1 + 2) =
    // (-5.5, 2, 3).
    const MATH_tdst_Vector target_at = {-6.0f, 2.0f, 1.0f}, waypoint_at = {1.0f, -3.0f, 0.0f};
    const struct {
        const char* what;
        int type;
        bool target, waypoint;
        MATH_tdst_Vector expected;
    } cases[] = {
        {"type 2: target and its offset", 2, true, true, {-5.5f, 2.0f, 3.0f}},
        {"type 2: the waypoint", 2, false, true, waypoint_at},
        {"type 2 without either", 2, false, false, {1, 1, 1}},
        {"type 4: target and its offset", 4, true, false, {-5.5f, 2.0f, 3.0f}},
        {"type 3: the target alone", 3, true, true, target_at},
        {"type 3 without target", 3, false, true, {1, 1, 1}},
        {"type 5", 5, true, true, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(zone[0], "mi_ZoneType", c.type);
        SetObject(zone[0], "mk_TargetObject", c.target ? other : nullptr);
        SetObject(zone[0], "mk_Waypoint", c.waypoint ? actor : nullptr);
        SetVector(zone[0], "mv_TargetOffset", {0.5f, 0.0f, 2.0f});
        // Starting from zero shows that the fallback (1, 1, 1) is written by the call. Type 3
        // ignores the offset and does not turn to the waypoint when it has no target, whereas type
        // 2 does.
        MATH_tdst_Vector p{};
        CameraZone_fn_GetTargetPoint(zone[0], &p);
        ExpectVector(p, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST_F(CameraTest, ZoneClampsAxisByAxis) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    SetVector(zone[0], "mv_BoxMin", {0, 0, 0});
    SetVector(zone[0], "mv_BoxMax", {10, 10, 4});
    // The margin widens the box before clamping: x and y may run from -1 to 11, while z keeps 0 to
    // 4 because its margin is 0. So (20, -20, -1) becomes (11, -1, 0), and -0.5 on x passes
    // unchanged.
    SetVector(zone[0], "mv_ClampMargin", {1, 1, 0});
    const struct {
        const char* what;
        int type, clamp;
        MATH_tdst_Vector point, expected;
    } cases[] = {
        {"inside", 2, 1, {5, 5, 2}, {5, 5, 2}},
        {"within the margin", 2, 1, {-0.5f, 10.5f, 2}, {-0.5f, 10.5f, 2}},
        {"beyond on x only", 3, 1, {-4, 5, 2}, {-1, 5, 2}},
        {"above on z only", 4, 1, {5, 5, 9}, {5, 5, 4}},
        {"beyond on all", 2, 1, {20, -20, -1}, {11, -1, 0}},
        {"not clamping", 2, 0, {20, -20, -1}, {20, -20, -1}},
        {"a type that never clamps", 5, 1, {20, -20, -1}, {20, -20, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(zone[0], "mi_ZoneType", c.type);
        SetInt(zone[0], "mi_ClampToBox", c.clamp);
        MATH_tdst_Vector out{};
        CameraZone_fn_ClampToZone(zone[0], &c.point, &out);
        ExpectVector(out, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST_F(CameraTest, ZoneOffsetForDistance) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    // The blend runs from the minimum distance to 0.2 short of the maximum. For 2 and 10.2 that is
    // 2 to 10, so distance 6 gives (6 - 2) / 8 = 0.5 and the mean (0, -7, 4).
    const MATH_tdst_Vector near = {0, -4, 2}, far = {0, -10, 6};
    const struct {
        const char* what;
        float min, max, distance;
        MATH_tdst_Vector far_offset, expected;
    } cases[] = {
        {"half way: the mean", 2.0f, 10.2f, 6.0f, far, {0, -7, 4}},
        {"at the minimum: near", 2.0f, 10.2f, 2.0f, far, near},
        {"below the minimum: near", 2.0f, 10.2f, 1.0f, far, near},
        {"beyond the far end: far", 2.0f, 10.2f, 10.5f, far, far},
        {"a range of no width: near", 2.0f, 2.2f, 2.0f, far, near},
        {"near and far alike", 2.0f, 10.2f, 9.0f, {0.000005f, -4, 2}, near},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFloat(zone[0], "mf_MinDistance", c.min);
        SetFloat(zone[0], "mf_MaxDistance", c.max);
        SetVector(zone[0], "mv_NearOffset", near);
        SetVector(zone[0], "mv_FarOffset", c.far_offset);
        // The call takes no distance; it reads the camera's mf_DistanceOffset, so this must be set
        // before it.
        SetFloat(camera, "mf_DistanceOffset", c.distance);
        MATH_tdst_Vector out{};
        CameraZone_fn_GetOffsetForDistance(zone[0], &out);
        // With a maximum of 2.2 the range is 2.2 - 0.2 - 2, about 0, and with near and far almost
        // alike their difference is about 0. Dividing by either could give infinity or NaN, which
        // this check names plainly.
        EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
        ExpectVector(out, c.expected.x, c.expected.y, c.expected.z, 1e-5f);
    }
}

TEST_F(CameraTest, ZoneHeightForDistance) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    SetFloat(zone[0], "mf_NearHeight", 1.0f);
    SetFloat(zone[0], "mf_FarHeight", 5.0f);
    const MATH_tdst_Vector camera_at = {0, -2, 4};
    AI_EvalFunc_OBJPosSet_C(camera, &camera_at);
    // The measured distance leaves height out. From (3, 2, 9) to the goal only y differs, by 12;
    // to the camera object at (0, -2, 4) it is 3 on x and 4 on y, so 5. Counting z would give 15
    // for the goal.
    SetVector(camera, "mv_GoalPosition", {3, 14, 0});
    const struct {
        const char* what;
        int type;
        float min, max, distance;
        // A distance of -1 asks for measuring, and this flag picks the object over the goal. Goal:
        // 12 - 8 = 4, which is 4 / 8 of the range 0 to 8, so 1 + 4 * 0.5 = 3. Object: 5 - 8 = -3,
        // which is 2 / 8 of the range -5 to 3, so 1 + 4 * 0.25 = 2.
        int use_position;
        float expected;
    } cases[] = {
        {"at the minimum", 4, 2.0f, 10.2f, 2.0f, 0, 1.0f},
        {"half way", 4, 2.0f, 10.2f, 6.0f, 0, 3.0f},
        {"at the far end", 4, 2.0f, 10.2f, 10.0f, 0, 5.0f},
        {"no range: near", 4, 2.0f, 2.2f, 6.0f, 0, 1.0f},
        {"an inverted range: near", 4, 6.0f, 2.0f, 6.0f, 0, 1.0f},
        {"not a Freecam zone", 2, 2.0f, 10.2f, 6.0f, 0, 0.0f},
        // Measured: the target point, the player's place (3, 2, 9), lies 12
        // from the goal and 5 from the object, less 8.
        {"measured from the goal", 4, 0.0f, 8.2f, -1.0f, 0, 3.0f},
        {"measured from the object", 4, -5.0f, 3.2f, -1.0f, 1, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(zone[0], "mi_ZoneType", c.type);
        SetFloat(zone[0], "mf_MinDistance", c.min);
        SetFloat(zone[0], "mf_MaxDistance", c.max);
        // Starts at -1 so that the 0 expected for type 2 must have been written by the call. That
        // 0 is not the near height, which is 1.
        float h = -1.0f;
        CameraZone_fn_fGetHeightForDistance(zone[0], c.distance, c.use_position, &h);
        EXPECT_NEAR(h, c.expected, 1e-4f);
    }
}

TEST_F(CameraTest, ZoneGetters) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    SetFloat(zone[0], "mf_Fov", 1.2f);
    SetFloat(zone[0], "mf_AltFov", 0.7f);
    // The alternative value counts when its switch is on and it is above 0. With 0 or -1 the
    // normal 1.2 is returned even though the switch is on.
    const struct {
        int use_alt;
        float alt, expected;
    } cases[] = {{0, 0.7f, 1.2f}, {1, 0.7f, 0.7f}, {1, 0.0f, 1.2f}, {1, -1.0f, 1.2f}};
    for (const auto& c : cases) {
        SetInt(zone[0], "mi_UseAltFov", c.use_alt);
        SetFloat(zone[0], "mf_AltFov", c.alt);
        float fov = 0;
        CameraZone_fn_fGetActiveFov(zone[0], &fov);
        EXPECT_EQ(fov, c.expected);
    }
    SetObject(zone[0], "mk_ZoneActor", actor);
    uint32_t zone_actor = 0;
    CameraZone_fn_oGetZoneActor(zone[0], &zone_actor);
    EXPECT_EQ(zone_actor, Ref(actor));
    // Asked of an object that is no zone: the safe answers.
    int32_t type = -1;
    // The -1 must be overwritten with 0: the getter answers for such an object too, rather than
    // leaving the result untouched.
    CameraZone_fn_iGetType(other, &type);
    EXPECT_EQ(type, 0);
}

TEST_F(CameraTest, TriggersForceAndReleaseTheZone) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
    Register({zone[0], zone[1]});
    const struct {
        const char* what;
        // Bit 0 of the flags sets mi_TriggerSnap on activation and bit 1 clears it on a plain
        // release. Flags 3 therefore go 0 to 1, then 1 to 0, while flags 1 leave the 1 standing
        // after the release.
        int flags, effect;
        const char* starter;  // "trigger", "other" (an object of no trigger) or none
        int snap_forced;  // mi_TriggerSnap after the activation (from 0)
        int keep;
        int snap_released;  // after the release (from 1)
    } cases[] = {
        {"flags 1", 1, 0, "trigger", 1, 0, 1},
        {"flags 3, plain release", 3, 0, "trigger", 1, 0, 0},
        {"flags 2, plain release", 2, 0, "trigger", 0, 0, 0},
        {"kept with the effect", 0, 1, "trigger", 0, 1, 1},
        {"kept without the effect", 3, 0, "trigger", 1, 1, 0},
        {"no trigger", 3, 1, "", 0, 0, 1},
        {"an object that is no trigger", 3, 1, "other", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(trigger, "mi_SnapFlags", c.flags);
        SetInt(trigger, "mi_SnapEffect", c.effect);
        // Zone 0 must be selected before the activation, since the release is expected to return
        // to it.
        SetInt(manager_object, "mi_SelectedZone", 0);
        SetInt(zone[1], "mi_TriggerSnap", 0);
        // Held as a std::string so that the comparisons below look at the text and not at the
        // addresses of the literals.
        const std::string starter = c.starter;
        const uint32_t by = starter == "trigger" ? Ref(trigger) : starter == "other" ? Ref(other) : 0;
        CameraZone_fn_ActivateForTrigger(zone[1], by, 1);
        EXPECT_EQ(GetInt(zone[1], "mi_TriggerSnap"), c.snap_forced);
        // The zone is selected whoever asks, even with a starter of 0 or an object that is no
        // trigger. Only the snap flag depends on a real trigger.
        EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 1);
        // noCut: no cut into the zone.
        EXPECT_EQ(GetInt(manager_object, "mi_ZoneForced"), 0);
        // Set to 1 whatever the activation left, so a release that clears the flag can be told
        // from one that leaves it alone.
        SetInt(zone[1], "mi_TriggerSnap", 1);
        CameraZone_fn_ReleaseForTrigger(zone[1], by, c.keep, 1);
        EXPECT_EQ(GetInt(zone[1], "mi_TriggerSnap"), c.snap_released);
        // The selection goes back to zone 0 in the keep cases as well.
        EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 0);
    }
}

}  // namespace
