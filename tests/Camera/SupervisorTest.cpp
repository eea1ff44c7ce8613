// The camera's supervisor: its target list and combat values, the
// time-effect requests, the sub-modes the player's buttons choose, the
// recentre button, the look-at, the rewind and the fall back to the orbit
// camera without a zone.
#include <bit>
#include <cstdint>
#include <cmath>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMsupervisor.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "ModesFixture.h"

namespace cammodes {
namespace {

using camplace::Distance;

// Sits at the origin in x and y, so the target tests can read an enemy's horizontal distance
// straight from its coordinates. With the focus offset of (0, 0, 1) that Load gives the camera,
// the focus comes out at height 2.
constexpr MATH_tdst_Vector kPlayerAt{0.0f, 0.0f, 1.0f};

// Fixture shared by the tests below. Load comes first in each test, because the object pointers
// are null until it has built the world. After that a test either runs frames, with Settle or
// GiveTrack to put the camera in a known state, or calls one camera function directly on values it
// has set by hand.
class Supervisor : public CameraModes {
protected:
    // The camera runs the supervisor on track 1 and the Freecam zone camera
    // (a recorder) on track 2, in the Freecam zone; `enemies` plain actors
    // stand where the registry may name them.
    void Load(std::vector<MATH_tdst_Vector> enemies = {}) {
        // Zones and enemies are added before Build and known only by key until then; the keys are
        // turned into objects afterwards. A test that needs more in the world, such as the
        // blockers of the look-at test, must likewise add it before it calls Load.
        aim_key = AddZone("Aim", {4.0f, -3.0f, 2.0f});
        free_key = AddZone("Free", {0.0f, 3.0f, 2.0f});
        fixed_key = AddZone("Fixed", {-6.0f, -6.0f, 2.5f});
        for (size_t k = 0; k < enemies.size(); ++k)
            enemy_keys.push_back(AddPlain("Enemy" + std::to_string(k), enemies[k]));
        World w;
        w.camera_at = {0.0f, -6.0f, 3.0f};
        w.hero = true;
        w.player_at = kPlayerAt;
        w.tracks = {0, Camera_C_Key_trk_Supervisor, Camera_C_Key_FreecamZone, 0, 0};
        w.camera_values = {"mi_RequestedMode 1", "mi_CurrentMode 1", "mf_Radius 0.5", "mf_DefaultRadius 0.5",
                           "mv_FocusOffset 0 0 1", "mi_PlacementIndex -1", "mi_TransitionType -1",
                           "mf_MaxDistanceOffset 4", "mf_MinDistanceOffset -4", "mf_HeightAtMinOffset 1.2",
                           "mf_HeightAtMaxOffset 3", "mv_AnchorOffset 0 0 2"};
        // A fatal failure inside a helper ends that helper alone. The wrapper makes Load return as
        // well, before it resolves keys in a world that was not built, and the tests wrap Load for
        // the same reason.
        ASSERT_NO_FATAL_FAILURE(Build(w));
        aim = Object(aim_key);
        free_zone = Object(free_key);
        fixed = Object(fixed_key);
        // Same order as the positions passed in, so enemy[k] stands at enemies[k]; the expected
        // target lists rely on this.
        for (uint32_t key : enemy_keys) enemy.push_back(Object(key));
        // The zones share their model's initial values: each gets its own here.
        SetInt(aim, "mi_ZoneType", 2);
        // The two filming zones differ in type, 4 here and 2 for the fixed one. The button test
        // needs both: leaving the aim view gives transition 2 in the first and 13 in the second.
        SetInt(free_zone, "mi_ZoneType", 4);
        SetFloat(free_zone, "mf_MinDistance", 2.0f);
        SetFloat(free_zone, "mf_MaxDistance", 10.2f);
        SetInt(fixed, "mi_ZoneType", 2);
        SetObject(free_zone, "mk_AimZone", aim);
        SetObject(fixed, "mk_AimZone", aim);
        SetObject(camera, "mk_FollowedActor", player);
        SetObject(camera, "mk_CurrentZone", free_zone);
        // The player plays no action (-1), which no interaction slot names:
        // he may start one.
        for (int k = 0; k < 3; ++k) SetInt(player, "mai_InteractionActions", 0, k);
    }
    // The registry lists these actors as its active enemies (group 1), and
    // these after them in group 2's row; `count` the enemies' count it gives.
    static constexpr int kListed = INT32_MIN;  // the list's own length
    // Rewrites all fifty slots of both rows, with null beyond the end of each list, so nothing
    // from an earlier call stays behind. The count is stored apart from the slots, which lets a
    // test give one that does not match the row.
    void Enemies(const std::vector<OBJ_tdst_GameObject*>& list, int count = kListed,
                 const std::vector<OBJ_tdst_GameObject*>& group2 = {}) {
        for (int g : {1, 2}) {
            const std::vector<OBJ_tdst_GameObject*>& row = g == 1 ? list : group2;
            for (int s = 0; s < 50; ++s) {
                OBJ_tdst_GameObject* o = s < int(row.size()) ? row[s] : nullptr;
                // Group g's row begins at slot 50 * g: group 1 fills 50 to 99 and group 2 fills
                // 100 to 149. A reader that runs past the end of group 1 therefore lands on group
                // 2's first actor.
                SetObject(registry, "mk_ActiveActors", o, s + 50 * g);
            }
        }
        // The default is INT32_MIN rather than -1 so that a small negative count, such as the -3
        // used below, can be passed on as a real value.
        SetInt(registry, "mi_ActiveCount", count == kListed ? int(list.size()) : count, 1);
        SetInt(registry, "mi_ActiveCount", int(group2.size()), 2);
    }
    // References in the camera's variables read back as 32-bit engine addresses, so a pointer has
    // to be converted before the two can be compared.
    static uint32_t camtest_Ref(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }
    // Reads the whole array of eight, not just the first mi_TargetCount entries, so a comparison
    // also shows that the unused slots are 0.
    std::vector<uint32_t> Targets() {
        std::vector<uint32_t> out;
        for (int k = 0; k < 8; ++k) out.push_back(GetReference(camera, "mk_Targets", k));
        return out;
    }
    // A quiet frame: no button, the sticks at rest, the player where he
    // stands (the supervisor keeps his place for the next frame).
    void Settle() {
        // Releases each button the tests press, then centres the movement stick. The camera stick
        // is left as it is; the test that pushes it lets it go itself.
        for (int b : {0, 5, 6, 7, 10}) HoldButton(b, false);
        Stick(false, 0.0f, 0.0f);
        RunFrames(1);
    }
    // The button is down for exactly one frame. The release comes after that frame, so it is first
    // seen by the next one that runs, and the checks after a Press look at the state the pressed
    // frame left.
    void Press(int button) {
        HoldButton(button, true);
        RunFrames(1);
        HoldButton(button, false);
    }

    uint32_t aim_key = 0, free_key = 0, fixed_key = 0;
    std::vector<uint32_t> enemy_keys;
    std::vector<OBJ_tdst_GameObject*> enemy;
    OBJ_tdst_GameObject* aim = nullptr;
    OBJ_tdst_GameObject* free_zone = nullptr;
    OBJ_tdst_GameObject* fixed = nullptr;
};

// The second and third enemies differ from the anchor by 3 in height: in three dimensions they
// would be about 6.7 away, yet they count. The fourth has both coordinates under 6 but lies
// sqrt(36.125), about 6.01, out, so a test of each axis by itself would wrongly accept it.
TEST_F(Supervisor, TargetsAreEnemiesNearerThanSixHorizontally) {
    // Around the anchor (0, 0, 1): exactly 6 out is too far; heights do
    // not count.
    const std::vector<MATH_tdst_Vector> at = {
        {6.0f, 0.0f, 1.0f}, {5.99f, 0.0f, 4.0f}, {0.0f, -5.99f, -2.0f}, {4.25f, 4.25f, 1.0f}, {-3.0f, 0.0f, 1.0f},
    };
    ASSERT_NO_FATAL_FAILURE(Load(at));
    // No frame is run before the list is updated, so the anchor the distances are measured from is
    // set by hand.
    SetVector(camera, "mv_ActorAnchor", kPlayerAt);
    Enemies(enemy);
    Camera_fnv_UpdateTargetList(camera);
    EXPECT_EQ(GetInt(camera, "mi_TargetCount"), 3);
    // Accepted enemies keep the registry's order and are packed from slot 0; the rejected first
    // and fourth leave no gaps.
    EXPECT_EQ(Targets(), (std::vector<uint32_t>{camtest_Ref(enemy[1]), camtest_Ref(enemy[2]), camtest_Ref(enemy[4]), 0, 0,
                                                 0, 0, 0}));
}

TEST_F(Supervisor, TargetListHoldsEightAndSkipsWhatDoesNotResolve) {
    std::vector<MATH_tdst_Vector> at;
    // Places ten enemies from x = -2 to x = 2.5 at y = 1. The farthest is about 2.7 away, so
    // distance rules none of them out and the limit of eight alone decides.
    for (int k = 0; k < 10; ++k) at.push_back({float(k) * 0.5f - 2.0f, 1.0f, 1.0f});
    ASSERT_NO_FATAL_FAILURE(Load(at));
    SetVector(camera, "mv_ActorAnchor", kPlayerAt);
    // A stale slot before them: reported and skipped.
    std::vector<OBJ_tdst_GameObject*> list = {nullptr};
    list.insert(list.end(), enemy.begin(), enemy.end());
    // Eleven entries now: the null in slot 0, then the ten enemies. The null must not use up one
    // of the eight places, so the first eight enemies are expected in full.
    Enemies(list);
    Reports().clear();
    Camera_fnv_UpdateTargetList(camera);
    EXPECT_EQ(GetInt(camera, "mi_TargetCount"), 8) << "a ninth enemy in range is not counted";
    std::vector<uint32_t> first;
    for (int k = 0; k < 8; ++k) first.push_back(camtest_Ref(enemy[k]));
    EXPECT_EQ(Targets(), first);
    // One report, for the null entry. The two enemies that no longer fit are dropped without a
    // message.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "Invalid gao in fnv_UpdateTargetList() of Camera, enemy list not valid");
    // A count beyond the row's fifty slots reads fifty: group 2's row,
    // which follows, is not taken for enemies.
    Enemies({}, 400, enemy);
    Reports().clear();
    Camera_fnv_UpdateTargetList(camera);
    // Group 1's row is empty here, while the ten enemies, all within reach, begin at the very next
    // slot. Reading even one slot too far would make this count 1. It also shows that the eight
    // targets of the previous call are dropped.
    EXPECT_EQ(GetInt(camera, "mi_TargetCount"), 0);
    EXPECT_EQ(Reports().size(), 50u) << "each empty slot of the row is reported";
    // A negative count reads none.
    Enemies(enemy, -3);
    // The row holds ten enemies within reach again, so the zero can come only from the negative
    // count.
    Camera_fnv_UpdateTargetList(camera);
    EXPECT_EQ(GetInt(camera, "mi_TargetCount"), 0);
}

TEST_F(Supervisor, CombatValuesFollowTheZoneExceptInHeldMoveStates) {
    ASSERT_NO_FATAL_FAILURE(Load({{1.0f, 1.0f, 1.0f}}));
    SetVector(camera, "mv_ActorAnchor", kPlayerAt);
    Enemies(enemy);
    SetInt(free_zone, "mi_UseAltFov", 1);
    SetInt(free_zone, "mi_CombatSettings", 1);
    // The combat values differ from those Load gives the camera (6 against 4, -2 against -4, far
    // height 4 against 3, anchor height 2.5 against 2), so a loaded value cannot be mistaken for
    // one left alone.
    SetFloat(free_zone, "mf_Combat_TrajMax", 6.0f);
    SetFloat(free_zone, "mf_Combat_TrajMin", -2.0f);
    SetFloat(free_zone, "mf_Combat_ZShiftExponent", 2.0f);
    SetFloat(free_zone, "mf_Combat_ZShiftSoftness", 0.5f);
    SetFloat(free_zone, "mf_Combat_NearHeight", 1.0f);
    SetFloat(free_zone, "mf_Combat_FarHeight", 4.0f);
    SetVector(free_zone, "mv_Combat_AnchorOffset", {0.0f, 0.0f, 2.5f});
    // Tries the held ranges at both ends and just outside: 1601 and 1603 hold while 1600 and 1604
    // load, and 2201 and 2203 hold while 2200 and 2204 load. 1042 holds by itself, and 1031 is an
    // ordinary state that loads.
    const struct {
        int32_t move;
        bool loads;
    } cases[] = {{1042, false}, {1601, false}, {1603, false}, {2201, false}, {2203, false},
                 {1600, true},  {1604, true},  {2200, true},  {2204, true},  {1031, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        // These two offsets and the flag are put back for each row, so a held row can show them
        // untouched. The other values are not put back and are therefore checked only in the rows
        // that load.
        SetFloat(camera, "mf_MaxDistanceOffset", 4.0f);
        SetFloat(camera, "mf_MinDistanceOffset", -4.0f);
        SetInt(camera, "mi_EnteredFromCombat", 0);
        SetInt(player, "mi_MoveId", c.move);
        Camera_fnv_UpdateTargetList(camera);
        EXPECT_EQ(GetFloat(camera, "mf_MaxDistanceOffset"), c.loads ? 6.0f : 4.0f);
        EXPECT_EQ(GetFloat(camera, "mf_MinDistanceOffset"), c.loads ? -2.0f : -4.0f);
        EXPECT_EQ(GetInt(camera, "mi_EnteredFromCombat"), c.loads ? 1 : 0);
        if (c.loads) {
            EXPECT_EQ(GetFloat(camera, "mf_ZShiftExponent"), 2.0f);
            EXPECT_EQ(GetFloat(camera, "mf_HeightAtMaxOffset"), 4.0f);
            EXPECT_EQ(GetVector(camera, "mv_AnchorOffset").z, 2.5f);
            EXPECT_EQ(GetInt(camera, "mi_KeepDistance"), 1);
        }
    }
    // A zone whose maximum lies below its minimum is reported and turned round.
    SetInt(player, "mi_MoveId", 1031);
    // Only the maximum changes: -3 now lies below the minimum of -2. The camera gets the two
    // exchanged, -2 as maximum and -3 as minimum.
    SetFloat(free_zone, "mf_Combat_TrajMax", -3.0f);
    Reports().clear();
    Camera_fnv_UpdateTargetList(camera);
    EXPECT_EQ(GetFloat(camera, "mf_MaxDistanceOffset"), -2.0f);
    EXPECT_EQ(GetFloat(camera, "mf_MinDistanceOffset"), -3.0f);
    EXPECT_EQ(Reports().size(), 1u);
    // Without combat settings the defaults come back, unless held.
    SetInt(free_zone, "mi_CombatSettings", 0);
    // A held state blocks the return to the defaults just as it blocks loading: the -2 from the
    // exchanged pair stays until the move changes to 1031. Then 4 and 2.0 come back, the same
    // values Load starts with.
    SetInt(player, "mi_MoveId", 1042);
    Camera_fnv_UpdateTargetList(camera);
    EXPECT_EQ(GetFloat(camera, "mf_MaxDistanceOffset"), -2.0f);
    SetInt(player, "mi_MoveId", 1031);
    Camera_fnv_UpdateTargetList(camera);
    EXPECT_EQ(GetFloat(camera, "mf_MaxDistanceOffset"), 4.0f);
    EXPECT_EQ(GetFloat(camera, "mf_ZShiftExponent"), 1.5f);
    EXPECT_EQ(GetVector(camera, "mv_AnchorOffset").z, 2.0f);
}

TEST_F(Supervisor, ButtonsMoveBetweenTheSubModes) {
    ASSERT_NO_FATAL_FAILURE(Load());
    enum Zone { kFree, kFixed };
    constexpr int32_t kSame = -99;
    // Each row starts in sub-mode `from`, runs one frame with the given input and names the
    // sub-mode and transition type that follow. A usable aim zone is needed to enter sub-mode 2
    // but not to leave 3: button 6 without one does nothing from 0 or 1, yet still leads from 3 to
    // 0.
    const struct {
        const char* row;
        int32_t from;
        Zone zone;
        bool aim_usable;
        int button;       // -1 none
        float stick;      // movement stick x
        float aim_time;
        int32_t to;
        int32_t type;     // kSame: unchanged (-1)
    } cases[] = {
        {"button 7 from 0", 0, kFree, true, 7, 0.0f, 0.0f, 1, 0},
        {"button 7 from 2", 2, kFree, true, 7, 0.0f, 0.0f, 1, 4},
        {"button 7 from 3", 3, kFree, true, 7, 0.0f, 0.0f, 0, 3},
        {"button 7 while moving", 0, kFree, true, 7, 0.5f, 0.0f, 0, kSame},
        {"moving in the close view", 1, kFree, true, -1, 0.5f, 0.0f, 0, 3},
        {"exit button in the close view", 1, kFree, true, 0, 0.0f, 0.0f, 0, 3},
        {"button 7 in the close view", 1, kFree, true, 7, 0.0f, 0.0f, 0, 3},
        {"button 6 from 0", 0, kFree, true, 6, 0.0f, 0.0f, 2, 5},
        {"button 6 from 0 without an aim zone", 0, kFree, false, 6, 0.0f, 0.0f, 0, kSame},
        {"button 6 from 1", 1, kFree, true, 6, 0.0f, 0.0f, 2, 1},
        {"button 6 from 1 without an aim zone", 1, kFree, false, 6, 0.0f, 0.0f, 1, kSame},
        {"button 6 from 2", 2, kFree, true, 6, 0.0f, 0.0f, 0, 2},
        {"button 6 from 2 in a zone of type 2", 2, kFixed, true, 6, 0.0f, 0.0f, 0, 13},
        {"button 6 from 3", 3, kFree, false, 6, 0.0f, 0.0f, 0, 2},
        {"ten seconds in the aim view", 2, kFree, true, -1, 0.0f, 10.5f, 0, 2},
        {"under ten seconds in the aim view", 2, kFree, true, -1, 0.0f, 9.9f, 2, kSame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        OBJ_tdst_GameObject* zone = c.zone == kFree ? free_zone : fixed;
        // The zones are shared by the rows, so the link is written each time; otherwise a row
        // without an aim zone would spoil the ones after it.
        SetObject(zone, "mk_AimZone", c.aim_usable ? aim : nullptr);
        SetObject(camera, "mk_CurrentZone", zone);
        // The quiet frame runs in sub-mode 0 with the Freecam zone camera on track 2, so a
        // transition begun by the previous row does not run on into this one.
        SetInt(camera, "mi_SubMode", 0);
        GiveTrack(2, Camera_C_Key_FreecamZone);
        Settle();
        // Set after the quiet frame, not before it, so the frame under test is the first to see
        // the starting sub-mode and the aim time. In the last row one frame of 1/60 s still leaves
        // 9.9 below ten seconds.
        SetInt(camera, "mi_SubMode", c.from);
        SetInt(camera, "mi_TransitionType", -1);
        SetFloat(camera, "mf_AimTime", c.aim_time);
        GiveTrack(2, Camera_C_Key_FreecamZone);
        Stick(false, c.stick, 0.0f);
        if (c.button >= 0) {
            Press(c.button);
        } else {
            RunFrames(1);
        }
        EXPECT_EQ(GetInt(camera, "mi_SubMode"), c.to);
        // A refused input must leave no trace: the type keeps the -1 written above and track 2
        // keeps its mode. An accepted one sets the type and hands track 2 to the transition in the
        // same frame.
        if (c.type == kSame) {
            EXPECT_EQ(GetInt(camera, "mi_TransitionType"), -1);
            EXPECT_EQ(TrackKey(2), Camera_C_Key_FreecamZone);
        } else {
            EXPECT_EQ(GetInt(camera, "mi_TransitionType"), c.type);
            EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_Transition);
        }
    }
}

TEST_F(Supervisor, WithoutAZoneTheOrbitCameraFilms) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Settle();
    SetObject(camera, "mk_CurrentZone", nullptr);
    // Starting from the close view shows that losing the zone overrides whatever sub-mode was
    // chosen and forces 3.
    SetInt(camera, "mi_SubMode", 1);
    SetInt(camera, "mi_Mode2Entered", 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(camera, "mi_SubMode"), 3);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_OrbitCamera);
    // The orbit camera ran after the supervisor and took the entry.
    EXPECT_EQ(GetInt(camera, "mi_Mode2Entered"), 0);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_DistanceOffset"), -5.0f);
}

TEST_F(Supervisor, WithoutAZoneTheStickTurnsTheOrbitForThreeHundredFrames) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // With this speed a full stick turns the camera about 0.01 radians a frame, which makes the
    // 3.0 expected after 300 frames.
    SetFloat(camera, "mf_YawSpeed", 0.3f);
    SetObject(camera, "mk_CurrentZone", nullptr);
    RunFrames(1);
    // Focus: the player's place raised by the focus offset.
    const MATH_tdst_Vector focus{kPlayerAt.x, kPlayerAt.y, kPlayerAt.z + 1.0f};
    const float start = Bearing(focus, PositionOf(camera));
    // Global keeps the camera stick negated: pushed right, x is -1.
    Stick(true, -1.0f, 0.0f);
    float turned = 0.0f, previous = start;
    for (int n = 0; n < 300; ++n) {
        RunFrames(1);
        const MATH_tdst_Vector at = PositionOf(camera);
        // The orbit must keep its horizontal radius of 3 in each frame, not just at the end. The
        // height expected next is halfway between the focus at 2 and 3, that is 2.5. Asserting
        // stops at the first bad frame instead of repeating the failure up to 300 times.
        ASSERT_NEAR(std::hypot(at.x - focus.x, at.y - focus.y), 3.0f, 1e-3f) << "frame " << n;
        ASSERT_NEAR(at.z, (focus.z + 3.0f) / 2.0f, 1e-4f);
        const float b = Bearing(focus, at);
        // The remainder brings the difference into the range from -pi to pi. Without it, the frame
        // in which the bearing jumps from one end of its range to the other would add or take away
        // a whole turn.
        turned += std::remainder(b - previous, 2.0f * 3.14159265f);
        previous = b;
    }
    EXPECT_EQ(GetInt(camera, "mi_SubMode"), 3);
    // 300 frames of 1/60 s at full stick: 300 x (1/60) x 0.3 x 2.
    EXPECT_NEAR(turned, 3.0f, 0.03f);
    // Let go, it stays.
    Stick(true, 0.0f, 0.0f);
    RunFrames(30);
    EXPECT_NEAR(std::remainder(Bearing(focus, PositionOf(camera)) - previous, 2.0f * 3.14159265f), 0.0f, 1e-4f);
}

TEST_F(Supervisor, RecentreButtonIsRefusedWhileAViewOfItsOwnRuns) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // From the close and the aim view the button simply leaves the view, with the same types 3 and
    // 2 that buttons 7 and 6 give in the sub-mode test. Type 16 belongs to recentring from the
    // normal view.
    const struct {
        const char* row;
        uint32_t track2;
        int32_t action_shot, debug, from;
        int32_t type;  // -1: refused
        int32_t to;
    } cases[] = {
        {"in the Freecam zone camera", Camera_C_Key_FreecamZone, 0, 0, 0, 16, 0},
        {"from the close view", Camera_C_Key_FreecamZone, 0, 0, 1, 3, 0},
        {"from the aim view", Camera_C_Key_FreecamZone, 0, 0, 2, 2, 0},
        {"during a transition", Camera_C_Key_trk_Transition, 0, 0, 0, -1, 0},
        {"during an action shot", Camera_C_Key_FreecamZone, 1, 0, 0, -1, 0},
        {"with the debug camera", Camera_C_Key_FreecamZone, 0, 1, 0, -1, 0},
        {"in the zone camera", Camera_C_Key_ZoneCamera, 0, 0, 0, -1, 0},
        {"in the hold mode", Camera_C_Key_Hold, 0, 0, 0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        GiveTrack(2, Camera_C_Key_FreecamZone);
        SetInt(camera, "mi_SubMode", 0);
        Settle();
        // A transition that holds (a look-at) stands for any running one.
        SetInt(camera, "mi_TransitionType", c.track2 == Camera_C_Key_trk_Transition ? 9 : -1);
        SetInt(camera, "mi_LookAtActive", c.track2 == Camera_C_Key_trk_Transition ? 1 : 0);
        SetFloat(camera, "mf_TransitionProgress", 1.0f);
        SetInt(camera, "mi_TransitionRequested", 0);
        SetInt(camera, "mi_ActionShot", c.action_shot);
        SetInt(game_state, "mi_DebugCamera", c.debug);
        SetInt(camera, "mi_SubMode", c.from);
        // Not zero, so the reset checked below can be seen, and well under ten seconds, so the aim
        // view does not end through its time limit instead of the button.
        SetFloat(camera, "mf_AimTime", 3.0f);
        // Given last, after the quiet frame and the other values, so the pressed frame is the
        // first to run with this mode on track 2.
        GiveTrack(2, c.track2);
        Press(10);
        if (c.type < 0) {
            EXPECT_EQ(TrackKey(2), c.track2);
            EXPECT_EQ(GetInt(camera, "mi_SubMode"), c.from);
            // Compared with 16 rather than -1, because the row with a running transition holds
            // type 9.
            EXPECT_NE(GetInt(camera, "mi_TransitionType"), 16);
        } else {
            EXPECT_EQ(GetInt(camera, "mi_TransitionType"), c.type);
            EXPECT_EQ(GetInt(camera, "mi_SubMode"), c.to);
            EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_Transition);
            if (c.from == 2) {
                EXPECT_EQ(GetFloat(camera, "mf_AimTime"), 0.0f);
            }
        }
    }
}

TEST_F(Supervisor, ALookAtIsGivenUpWhenEitherRayHits) {
    // The look-at point (4, 0, 0) along -x, the camera looking along +y: the
    // turn is to the left, so the side ray runs 0.8 from (4, 0, 0.75) along
    // -x turned by 0.5; the camera then needs a clear line to its end p.
    const MATH_tdst_Vector from{4.0f, 0.0f, 0.75f};
    // The direction (-1, 0) turned left by 0.5 and made 0.8 long, about (-0.70, -0.38). The end p
    // then lies near (3.30, -0.38, 0.75).
    const MATH_tdst_Vector w{-0.8f * std::cos(0.5f), -0.8f * std::sin(0.5f), 0.0f};
    const MATH_tdst_Vector p{from.x + w.x, from.y + w.y, from.z};
    const MATH_tdst_Vector cam_at{0.0f, -6.0f, 3.0f};
    const MATH_tdst_Vector mid1{from.x + w.x / 2, from.y + w.y / 2, from.z};
    const MATH_tdst_Vector mid2{(cam_at.x + p.x) / 2, (cam_at.y + p.y) / 2, (cam_at.z + p.z) / 2};
    // Each box is small and centred on the middle of one ray, clear of the other, so a row can
    // block either ray by itself. Both are added before Load, which builds the world.
    const uint32_t side_key = AddBlocker("Side", {mid1.x - 0.1f, mid1.y - 0.1f, 0.5f}, {mid1.x + 0.1f, mid1.y + 0.1f, 1.0f},
                                         camplace::kWordPlain);
    const uint32_t line_key = AddBlocker("Line", {mid2.x - 0.2f, mid2.y - 0.2f, mid2.z - 0.2f},
                                         {mid2.x + 0.2f, mid2.y + 0.2f, mid2.z + 0.2f}, camplace::kWordPlain);
    ASSERT_NO_FATAL_FAILURE(Load({{-3.0f, 1.0f, 1.0f}}));
    OBJ_tdst_GameObject* side = Object(side_key);
    OBJ_tdst_GameObject* line = Object(line_key);
    // Clearing the active flag takes a box out of the rays' way and setting it puts the box back,
    // so one built world serves all four rows.
    auto open = [](OBJ_tdst_GameObject* o, bool open) {
        if (open) {
            o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
        } else {
            o->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
        }
    };
    const struct {
        const char* row;
        bool side_open, line_open, target;
        bool looks;
    } cases[] = {
        {"free rays", true, true, false, true},
        {"the side ray hits", false, true, false, false},
        {"the line to the camera hits", true, false, false, false},
        {"the camera has a target", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        open(side, c.side_open);
        open(line, c.line_open);
        // Handed over before the quiet frame, so the camera's target list can already be up to
        // date when the look-at is requested. The enemy stands about 3.2 from the player, within
        // the limit of 6.
        Enemies(c.target ? enemy : std::vector<OBJ_tdst_GameObject*>{});
        GiveTrack(2, Camera_C_Key_FreecamZone);
        // Position and direction are put back for each row, because p and the middle of the second
        // ray were worked out from this place and from a view along +y.
        PutAt(camera, cam_at);
        Look(camera, {0.0f, 1.0f, 0.0f});
        Settle();
        SetInt(camera, "mi_TransitionType", -1);
        SetInt(camera, "mi_LookAtRequest", 1);
        SetVector(camera, "mv_LookAtDir", {-1.0f, 0.0f, 0.0f});
        SetVector(camera, "mv_LookAtPoint", {4.0f, 0.0f, 0.0f});
        RunFrames(1);
        // The request is used up whether it is granted or refused, so a refused look-at is not
        // tried again in later frames.
        EXPECT_EQ(GetInt(camera, "mi_LookAtRequest"), 0);
        if (c.looks) {
            EXPECT_EQ(GetInt(camera, "mi_TransitionType"), 9);
            EXPECT_NEAR(Distance(GetVector(camera, "mv_DestPosition"), p), 0.0f, 1e-4f);
            EXPECT_EQ(GetVector(camera, "mv_LookAtSide").z, 30.0f);
            EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_Transition);
        } else {
            EXPECT_EQ(GetInt(camera, "mi_TransitionType"), -1);
            EXPECT_EQ(TrackKey(2), Camera_C_Key_FreecamZone);
        }
    }
}

TEST_F(Supervisor, AfterARewindTheZonesAreFoundAfreshUntilTheSwitcherTakesOver) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Settle();
    SetInt(camera, "mi_SubMode", 1);
    // Fills one slot of the active zones so that its clearing can be seen; the first pass through
    // the loop must empty it.
    SetObject(camera, "mk_ActiveZones", fixed, 3);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Whatever made a zone current meanwhile is forgotten again, every
        // frame the flag is up.
        SetInt(camera, "mi_RewindView", 1);
        SetObject(camera, "mk_CurrentZone", free_zone);
        Reports().clear();
        RunFrames(1);
        EXPECT_EQ(GetReference(camera, "mk_CurrentZone"), 0u);
        EXPECT_EQ(GetReference(camera, "mk_ActiveZones", 3), 0u);
        EXPECT_EQ(GetInt(camera, "mi_SubMode"), 0);
        // The close view hid him; from the normal view he is shown again.
        EXPECT_EQ(GetInt(camera, "mi_PlayerHiddenClose"), n == 1 ? 1 : 0);
        EXPECT_EQ(TrackKey(2), Camera_C_Key_ZoneSwitcher);
        // The switcher ran in the same frame: he touches no zone, none is
        // registered and none was followed, so it reports that it has no
        // zone to return to and lowers the flag.
        EXPECT_EQ(GetInt(camera, "mi_RewindView"), 0);
        EXPECT_EQ(Reports().size(), 1u);
    }
    // The supervisor goes on (no zone now).
    RunFrames(1);
    // With the flag down and no current zone, the supervisor falls back to the orbit camera and
    // sub-mode 3, as it does when a zone is lost in ordinary play.
    EXPECT_EQ(GetInt(camera, "mi_SubMode"), 3);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_OrbitCamera);
}

TEST_F(Supervisor, SlowMotionRequestsBecomeTimeEffectMessages) {
    ASSERT_NO_FATAL_FAILURE(Load());
    AI_EvalFunc_MSGBoxEnable_C(camera);
    // Message 117 goes out when the player fights and no effect is held, 118 when an effect is
    // held but he has left state 5 or has the option set. The request is cleared together with
    // 118; in the other rows it keeps its value, even where the result is 0.
    const struct {
        const char* row;
        int32_t request, behaviour, option, held;
        int32_t message;  // type, 0 none
        float seconds;
        int32_t request_after, result;
    } cases[] = {
        {"a fighting player", 1, 5, 0, 0, 117, 10.0f, 1, 1},
        {"a fighting player, effect held", 1, 5, 0, 1, 0, 0.0f, 1, 1},
        {"another state, effect held", 1, 3, 0, 1, 118, 0.0f, 0, 1},
        {"an option set, effect held", 1, 5, 1, 1, 118, 0.0f, 0, 1},
        {"another state, no effect", 1, 3, 0, 0, 0, 0.0f, 1, 0},
        {"no request", 0, 5, 0, 0, 0, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        AI_Message m;
        // Empties the box first, so a message from an earlier row cannot be taken for this one's.
        while (AI_TakeNewestMessage(camera, &m)) {
        }
        SetInt(game_state, "mi_SlowMotionRequest", c.request);
        SetInt(player, "mi_BehaviourState", c.behaviour);
        SetInt(player, "mi_StateOption", c.option);
        // The camera's flag has the opposite sense to the table's: 1 means that no effect is held.
        SetInt(camera, "mi_TimeEffectFree", c.held ? 0 : 1);
        // Starts at a value no row expects, so a call that leaves the result unwritten fails the
        // check.
        int32_t result = -1;
        Camera_fn_CheckTimeEffectFlags(camera, &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(GetInt(game_state, "mi_SlowMotionRequest"), c.request_after);
        const bool sent = AI_TakeNewestMessage(camera, &m);
        EXPECT_EQ(sent, c.message != 0);
        if (sent) {
            EXPECT_EQ(m.i_Type, c.message);
            if (c.message == 117) {
                // The duration travels as the raw bits of a float in an integer field, so it is
                // cast back bit by bit; an ordinary conversion would give a meaningless number.
                EXPECT_EQ(std::bit_cast<float>(m.i_Id), c.seconds);
                EXPECT_EQ(m.i_Param, 0) << "the default scale";
            }
        }
    }
    // The player's requests let one pending five-second request through.
    SetInt(game_state, "mi_SlowMotionRequest", 0);
    SetInt(camera, "mi_TimeEffectFree", 1);
    SetInt(game_state, "mi_SlowMotionRequestB", 1);
    SetInt(game_state, "mi_SlowMotionRequestC", 1);
    SetInt(camera, "mi_PlayerRequestB", 1);
    int32_t result = -1;
    Camera_fn_CheckTimeEffectFlags(camera, &result);
    AI_Message m;
    ASSERT_TRUE(AI_TakeNewestMessage(camera, &m));
    EXPECT_EQ(m.i_Type, 117);
    EXPECT_EQ(std::bit_cast<float>(m.i_Id), 5.0f);
    // The request that was served is cleared. The camera's own mi_PlayerRequestB is cleared as
    // well, although the game state's B stays pending, and the last check shows that a single
    // message was sent.
    EXPECT_EQ(GetInt(game_state, "mi_SlowMotionRequestC"), 0);
    EXPECT_EQ(GetInt(game_state, "mi_SlowMotionRequestB"), 1) << "no request A: B waits";
    EXPECT_EQ(GetInt(camera, "mi_PlayerRequestB"), 0);
    EXPECT_FALSE(AI_TakeNewestMessage(camera, &m));
}

TEST_F(Supervisor, CombatOrbitIsWantedInFightingMoveStates) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The first row meets every condition and most others change one thing. Move 1133 counts only
    // together with action 140. Sub-modes 0 and 3 allow the orbit while 1 and 2 do not. Track 2
    // may hold the Freecam zone camera or nothing, but not the zone camera, the combat orbit
    // itself or the orbit camera.
    const struct {
        int32_t move, action, combat_view, targets, sub;
        uint32_t track2;
        bool wanted;
    } cases[] = {
        {1101, 0, 1, 1, 0, Camera_C_Key_FreecamZone, true},   {1145, 0, 1, 1, 0, Camera_C_Key_FreecamZone, true},
        {1603, 0, 1, 1, 0, Camera_C_Key_FreecamZone, true},   {1133, 0, 1, 1, 0, Camera_C_Key_FreecamZone, false},
        {1133, 140, 1, 1, 0, Camera_C_Key_FreecamZone, true}, {1101, 0, 0, 1, 0, Camera_C_Key_FreecamZone, false},
        {1101, 0, 1, 0, 0, Camera_C_Key_FreecamZone, false},  {1101, 0, 1, 1, 1, Camera_C_Key_FreecamZone, false},
        {1101, 0, 1, 1, 2, Camera_C_Key_FreecamZone, false},  {1101, 0, 1, 1, 3, Camera_C_Key_FreecamZone, true},
        {1101, 0, 1, 1, 0, Camera_C_Key_ZoneCamera, false},   {1101, 0, 1, 1, 0, Camera_C_Key_CombatOrbit, false},
        {1101, 0, 1, 1, 0, Camera_C_Key_OrbitCamera, false},  {1101, 0, 1, 1, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "move " << c.move << " action " << c.action << " view " << c.combat_view
                                        << " targets " << c.targets << " sub " << c.sub << " track " << c.track2);
        SetInt(player, "mi_MoveId", c.move);
        SetInt(player, "mi_CombatView", c.combat_view);
        SetInt(camera, "mi_PlayerAction", c.action);
        SetInt(camera, "mi_TargetCount", c.targets);
        SetInt(camera, "mi_SubMode", c.sub);
        // The function is called without running a frame, so the supervisor cannot change the
        // track or the values set here before they are read.
        GiveTrack(2, c.track2);
        int32_t wanted = -1;
        Camera_fn_bWantsCombatOrbit(camera, &wanted);
        EXPECT_EQ(wanted, c.wanted ? 1 : 0);
    }
}

TEST_F(Supervisor, AWallContactBlocksTheViewAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetInt(camera, "mi_WallContact", 1);
    // Starts at 0 so that the 1 expected afterwards must come from this call. The contact is used
    // up by it, which is why the second call, with nothing set again, returns 0.
    SetInt(camera, "mi_BlockedSide", 0);
    int32_t blocked = -1;
    Camera_fn_bIsViewBlocked(camera, &blocked);
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(GetInt(camera, "mi_WallContact"), 0);
    EXPECT_EQ(GetInt(camera, "mi_BlockedSide"), 1);
    // Without contact and without collision reports nothing blocks.
    Camera_fn_bIsViewBlocked(camera, &blocked);
    EXPECT_EQ(blocked, 0);
    // The blocked side is remembered: a call that finds nothing in the way leaves it at 1 instead
    // of clearing it.
    EXPECT_EQ(GetInt(camera, "mi_BlockedSide"), 1);
}

}  // namespace
}  // namespace cammodes
