// The camera's zone bookkeeping: history, active zones, references dropped
// with a zone, the followed actor, and the change of zone.

#include "CameraFixture.h"
#include "GameScripts/Camera/CAMcameraZones.h"

namespace {

using camtest::CameraTest;
using camtest::Ref;

// Changes the camera's zone lists through its bookkeeping functions and reads back the raw
// references, in which 0 is an empty entry. The history keeps ten zones, oldest first, and closes
// its gaps; the active list holds eight and leaves a gap for the next zone to fill. A change of
// zone either cuts, which sets the current zone and records it in the history, or hands over to
// the switcher on track 2 and leaves both as they were.
class Bookkeeping : public CameraTest {
protected:
    std::vector<uint32_t> History() const { return Array("mk_ZoneHistory", 10); }
    std::vector<uint32_t> Active() const { return Array("mk_ActiveZones", 8); }
    std::vector<uint32_t> Array(const char* name, int count) const {
        std::vector<uint32_t> out;
        for (int k = 0; k < count; ++k) out.push_back(GetReference(camera, name, k));
        return out;
    }
};

TEST_F(Bookkeeping, HistoryKeepsTheLastTen) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(11));
    Camera_fn_PushZoneHistory(camera, Ref(zone[0]));
    // A zone pushed twice takes two entries: repeats are not merged.
    Camera_fn_PushZoneHistory(camera, Ref(zone[0]));
    // None and an object that has no loaded record are not zones.
    Camera_fn_PushZoneHistory(camera, 0);
    Camera_fn_PushZoneHistory(camera, 0x00100000u);
    std::vector<uint32_t> expected(10, 0);
    expected[0] = expected[1] = Ref(zone[0]);
    EXPECT_EQ(History(), expected);
    for (int k = 1; k <= 9; ++k) Camera_fn_PushZoneHistory(camera, Ref(zone[k]));
    // Eleven pushes: the oldest went.
    expected.clear();
    expected.push_back(Ref(zone[0]));
    for (int k = 1; k <= 9; ++k) expected.push_back(Ref(zone[k]));
    EXPECT_EQ(History(), expected);
    // Setting the current zone also pushes it, so the remaining zone[0] drops out of the full list
    // and zone[10] comes last.
    Camera_fn_SetCurrentZone(camera, Ref(zone[10]));
    EXPECT_EQ(GetObject(camera, "mk_CurrentZone"), zone[10]);
    expected.erase(expected.begin());
    expected.push_back(Ref(zone[10]));
    EXPECT_EQ(History(), expected);
}

TEST_F(Bookkeeping, ForgettingTakesOutTheFirstEntryOnly) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(3));
    for (int k : {0, 1, 0, 2}) Camera_fn_PushZoneHistory(camera, Ref(zone[k]));
    // The history 0, 1, 0, 2 becomes 1, 0, 2: the later entries move down and the second zone[0]
    // stays.
    Camera_fn_ForgetZone(camera, Ref(zone[0]));
    std::vector<uint32_t> expected(10, 0);
    expected[0] = Ref(zone[1]);
    expected[1] = Ref(zone[0]);
    expected[2] = Ref(zone[2]);
    EXPECT_EQ(History(), expected);
    // A full history: the last entry is cleared.
    for (int k = 0; k < 10; ++k) SetObject(camera, "mk_ZoneHistory", zone[k % 3], k);
    Camera_fn_ForgetZone(camera, Ref(zone[2]));
    EXPECT_EQ(GetReference(camera, "mk_ZoneHistory", 1), Ref(zone[1]));
    EXPECT_EQ(GetReference(camera, "mk_ZoneHistory", 2), Ref(zone[0]));
    EXPECT_EQ(GetReference(camera, "mk_ZoneHistory", 9), 0u);
    // Index 9 is empty by now, yet forgetting 0 leaves the entry before it in place.
    Camera_fn_ForgetZone(camera, 0);
    EXPECT_EQ(GetReference(camera, "mk_ZoneHistory", 8), Ref(zone[0]));
}

TEST_F(Bookkeeping, ActiveZonesHoldEight) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(10));
    SetObject(camera, "mk_CurrentZone", zone[9]);
    int32_t added = -1;
    // The current zone is refused even though the active list is still empty.
    Camera_fn_AddActiveZone(camera, Ref(zone[9]), &added);
    EXPECT_EQ(added, 0);
    int32_t has = -1;
    Camera_fn_bHasActiveZone(camera, &has);
    EXPECT_EQ(has, 0);
    for (int k = 0; k < 8; ++k) {
        Camera_fn_AddActiveZone(camera, Ref(zone[k]), &added);
        EXPECT_EQ(added, 1) << k;
    }
    Camera_fn_AddActiveZone(camera, Ref(zone[3]), &added);
    EXPECT_EQ(added, 0);
    // Cleared first, so that the refused add can be seen to leave the flag alone.
    SetInt(camera, "mi_NewActiveZone", 0);
    Camera_fn_AddActiveZone(camera, Ref(zone[8]), &added);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(GetInt(camera, "mi_NewActiveZone"), 0);
    Camera_fn_bHasActiveZone(camera, &has);
    EXPECT_EQ(has, 1);
    // A freed entry takes the next zone.
    Camera_fn_RemoveZoneReferences(camera, Ref(zone[2]), 0);
    // The removal emptied entry 2 without moving the others, so the new zone lands there and not
    // at the end.
    Camera_fn_AddActiveZone(camera, Ref(zone[8]), &added);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(GetInt(camera, "mi_NewActiveZone"), 1);
    EXPECT_EQ(GetReference(camera, "mk_ActiveZones", 2), Ref(zone[8]));
}

TEST_F(Bookkeeping, RemovingReferencesToAZone) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
    for (int all : {0, 1}) {
        SCOPED_TRACE(all);
        for (const char* name : {"mk_CurrentZone", "mk_AlternativeZone", "mk_PreviousCameraZone"})
            SetObject(camera, name, zone[0]);
        SetObject(camera, "mk_ActiveZones", zone[1], 0);
        SetObject(camera, "mk_ActiveZones", zone[0], 1);
        // The zone is entered twice to show that only its first match in the active list is
        // cleared.
        SetObject(camera, "mk_ActiveZones", zone[0], 4);
        // With 0 the three single references keep the zone, with 1 they are cleared as well; the
        // active list is treated alike in both.
        Camera_fn_RemoveZoneReferences(camera, Ref(zone[0]), all);
        for (const char* name : {"mk_CurrentZone", "mk_AlternativeZone", "mk_PreviousCameraZone"})
            EXPECT_EQ(GetReference(camera, name), all ? 0u : Ref(zone[0])) << name;
        EXPECT_EQ(GetReference(camera, "mk_ActiveZones", 0), Ref(zone[1]));
        EXPECT_EQ(GetReference(camera, "mk_ActiveZones", 1), 0u);
        EXPECT_EQ(GetReference(camera, "mk_ActiveZones", 4), Ref(zone[0]));
    }
}

TEST_F(Bookkeeping, ChangeZoneCutsOrHandsOver) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(3));
    // The order of registering gives the index: zone[2] gets 2, the value mi_SelectedZone takes on
    // a cut.
    Register({zone[0], zone[1], zone[2]});
    const struct {
        const char* what;
        bool old_zone;
        int relation;  // of the old zone towards the new one
        int forced;
        bool cut;
    } cases[] = {
        {"relation 1: a cut", true, 1, 0, true},           {"relation 2: the switcher", true, 2, 0, false},
        {"relation 3: the switcher", true, 3, 0, false},   {"forced: a cut", true, 3, 1, true},
        {"no old zone: the switcher", false, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(zone[0], "mi_DefaultRelation", c.relation);
        SetObject(camera, "mk_CurrentZone", zone[0]);
        SetObject(camera, "mk_PreviousCameraZone", nullptr);
        SetInt(camera, "mi_ZoneCut", 0);
        SetInt(manager_object, "mi_SelectedZone", 0);
        GiveTrack(camera, 2, Camera_C_Key_OrbitCamera);
        // The switcher starts on track 3 and has to be gone from there either way; without a cut
        // it ends up on track 2 in place of the orbit.
        GiveTrack(camera, 3, Camera_C_Key_ZoneSwitcher);
        for (int k = 0; k < 10; ++k) SetInt(camera, "mk_ZoneHistory", 0, k);

        // Forcing turns relation 3 into a cut, but with no old zone even a forced change goes to
        // the switcher.
        Camera_fn_ChangeZone(camera, Ref(zone[2]), c.old_zone ? Ref(zone[0]) : 0, c.forced);

        EXPECT_EQ(TrackOf(camera, 2), Fn(c.cut ? Camera_C_Key_ZoneChange : Camera_C_Key_ZoneSwitcher));
        EXPECT_EQ(TrackOf(camera, 3), nullptr);
        EXPECT_EQ(GetObject(camera, "mk_CurrentZone"), c.cut ? zone[2] : zone[0]);
        EXPECT_EQ(GetObject(camera, "mk_PreviousCameraZone"), c.cut ? zone[0] : nullptr);
        EXPECT_EQ(GetInt(camera, "mi_ZoneCut"), c.cut ? 1 : 0);
        EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), c.cut ? 2 : 0);
        EXPECT_EQ(GetReference(camera, "mk_ZoneHistory", 0), c.cut ? Ref(zone[2]) : 0u);
    }
}

TEST_F(Bookkeeping, FollowedActor) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    Camera_fn_SetFollowedActor(camera, Ref(actor));
    EXPECT_EQ(GetObject(camera, "mk_FollowedActor"), actor);
    // The number is stored as it stands, unlike the history, which turns away a reference with no
    // loaded record.
    Camera_fn_SetFollowedActor(camera, 2);
    EXPECT_EQ(GetReference(camera, "mk_FollowedActor"), 2u);
}

}  // namespace
