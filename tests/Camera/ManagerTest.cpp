// The camera manager: its zone array, the selection, forced zones and their
// return, and the states it carries out.

#include <cstring>

#include "CameraFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

namespace {

using camtest::CameraTest;
using camtest::Ref;

// Checks the manager's functions one call at a time: a test loads a small world, writes words
// straight into the models' variables, makes the call and reads the words, tracks and messages it
// left. No frame is run here, so a track that a call installs is seen installed but not yet at
// work. Selection is kept as an index into the manager's zone array, while the previous and
// current zones are kept as references, and the tests move between the two forms. Tables reuse the
// same loaded objects, so a case has to put back the words that an earlier one may have changed.
TEST_F(CameraTest, ManagerStoresAZoneOnceAndNeverAnAlternative) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(3));
    // The mark has to be in place before the zone is offered, because AddZone decides at the call
    // whether to store it.
    SetInt(zone[1], "mi_ZoneUsedAs", CameraZone_C_UsedAsAlternative);
    CAM_Manager_fn_AddZone(manager_object, Ref(zone[0]));
    // The second offer of zone 0 and the offer of the alternative take no slot, so zone 2 lands in
    // slot 1 directly behind zone 0, with no gap.
    CAM_Manager_fn_AddZone(manager_object, Ref(zone[0]));
    CAM_Manager_fn_AddZone(manager_object, Ref(zone[1]));
    CAM_Manager_fn_AddZone(manager_object, Ref(zone[2]));
    // Neither none nor an object of another model is a zone.
    CAM_Manager_fn_AddZone(manager_object, 0);
    CAM_Manager_fn_AddZone(manager_object, Ref(other));
    EXPECT_EQ(ZoneArray(), (std::vector<uint32_t>{Ref(zone[0]), Ref(zone[2])}));
    // Slot 2 is the first free one after two stored zones. Zero here shows that a refused offer
    // leaves no stray reference behind the used entries.
    EXPECT_EQ(GetReference(manager_object, "mk_Zones", 2), 0u);
}

TEST_F(CameraTest, ManagerRefusesThe301stZone) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    // 300 entries in use (words that name no loaded zone).
    for (int k = 0; k < 300; ++k) SetInt(manager_object, "mk_Zones", 0x00100000 + k * 16, k);
    // The next free slot would have index 300, one past the last valid index 299, so this add has
    // to be refused.
    SetInt(manager_object, "mi_ZoneCount", 300);
    CAM_Manager_fn_AddZone(manager_object, Ref(zone[0]));
    // The word after the array is the count: nothing was written past it.
    EXPECT_EQ(GetInt(manager_object, "mi_ZoneCount"), 300);
    // 299 * 16 is 0x12B0, so the last entry must still read 0x001012B0: the refused zone did not
    // replace it either.
    EXPECT_EQ(GetReference(manager_object, "mk_Zones", 299), 0x00100000u + 299 * 16);
    // A count beyond the array is read as the array's size.
    SetInt(manager_object, "mi_ZoneCount", 5000);
    CAM_Manager_fn_AddZone(manager_object, Ref(zone[0]));
    // The limit applies to the value the call works with. The stored count is not corrected, so it
    // still reads 5000 afterwards.
    EXPECT_EQ(GetInt(manager_object, "mi_ZoneCount"), 5000);
}

TEST_F(CameraTest, ManagerRemovalMovesTheLastZoneIntoTheGap) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(4));
    const struct {
        const char* what;
        int removed;
        std::vector<int> left;  // zone numbers in array order
    } cases[] = {
        {"slot 0 of three", 0, {2, 1}},
        {"the last slot", 2, {0, 1}},
        {"a zone not held", 3, {0, 1, 2}},
    };
    // Removal does not keep the array's order. From {0, 1, 2}, taking out zone 0 moves zone 2 into
    // slot 0 and gives {2, 1}; taking out zone 2 moves nothing and gives {0, 1}; zone 3 is not in
    // the array, so the three entries stay as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The array is filled again for each case, as the case before may have reordered and
        // shortened it.
        Register({zone[0], zone[1], zone[2]});
        SetInt(manager_object, "mi_SelectedZone", 2);
        // Set even for the zone that is not in the array: forgetting the previous zone does not
        // depend on finding a slot to free.
        SetObject(manager_object, "mk_PreviousZone", zone[c.removed]);
        CAM_Manager_fn_RemoveZone(manager_object, Ref(zone[c.removed]));
        std::vector<uint32_t> expected;
        for (int k : c.left) expected.push_back(Ref(zone[k]));
        EXPECT_EQ(ZoneArray(), expected);
        // The slot just behind the remaining zones must be zero: slot 2 after a real removal,
        // since the moved zone's old entry is wiped, and slot 3 when nothing was removed.
        EXPECT_EQ(GetReference(manager_object, "mk_Zones", int(c.left.size())), 0u);
        // The selection is a plain index and removal does not adjust it, even when the zone that
        // was in slot 2 now sits in slot 0.
        EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 2);
        // A removed zone is no zone to return to.
        EXPECT_EQ(GetReference(manager_object, "mk_PreviousZone"), 0u);
    }
}

TEST_F(CameraTest, ManagerRemovalCleansTheCamerasBookkeeping) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
    Register({zone[0], zone[1]});
    SetObject(camera, "mk_CurrentZone", zone[0]);
    // Slot 3 is used with the lower slots left unset, so the clean-up has to look through the
    // slots and cannot stop at the first empty one.
    SetObject(camera, "mk_ActiveZones", zone[0], 3);
    SetObject(camera, "mk_ZoneHistory", zone[1], 0);
    // The removed zone is put behind another one in the history. Its entry is emptied where it
    // stands, and zone 1 in entry 0 has to survive.
    SetObject(camera, "mk_ZoneHistory", zone[0], 1);
    CAM_Manager_fn_RemoveZone(manager_object, Ref(zone[0]));
    EXPECT_EQ(GetReference(camera, "mk_CurrentZone"), 0u);
    EXPECT_EQ(GetReference(camera, "mk_ActiveZones", 3), 0u);
    EXPECT_EQ(GetReference(camera, "mk_ZoneHistory", 0), Ref(zone[1]));
    EXPECT_EQ(GetReference(camera, "mk_ZoneHistory", 1), 0u);
}

TEST_F(CameraTest, ManagerSelectsOnlyRegisteredZones) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(3));
    Register({zone[0], zone[1]});
    SetInt(manager_object, "mi_SelectedZone", 0);
    // The call takes a reference and stores the array slot in which it finds that zone: zone 1
    // sits in slot 1, so the selection becomes 1.
    CAM_Manager_fn_SetSelectedZone(manager_object, Ref(zone[1]));
    EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 1);
    // Zone 2 is loaded but not registered, and 0 names no zone. Both leave the earlier selection
    // of 1 standing instead of resetting it to -1.
    CAM_Manager_fn_SetSelectedZone(manager_object, Ref(zone[2]));
    CAM_Manager_fn_SetSelectedZone(manager_object, 0);
    EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 1);
}

TEST_F(CameraTest, ForcedZoneAndItsReturn) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(3));
    const struct {
        const char* what;
        int requested_state;
        int selected;         // before the force
        int no_return;        // of the forced zone
        bool zone_actor;      // the forced zone names an actor
        int expect_previous;  // zone number remembered, -1 none
        int expect_back;      // selection after the return
    } cases[] = {
        {"forced and back", 1, 0, 0, true, 0, 0},
        {"no return: back to itself", 1, 0, 1, true, 2, 2},
        {"nothing selected yet", 1, -1, 0, false, -1, 2},
        {"a selection past the zones", 1, 7, 0, false, -1, 2},
    };
    // With slot 0 selected, zone 0 is remembered and the return goes back to 0. When the forced
    // zone has mi_NoReturn set, it is remembered itself, so the return ends on 2 again. The
    // indexes -1 and 7 name no entry of a three-zone array, so nothing is remembered and the
    // selection stays on 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Register({zone[0], zone[1], zone[2]});
        SetInt(manager_object, "mi_RequestedState", c.requested_state);
        SetInt(manager_object, "mi_SelectedZone", c.selected);
        // Emptied so that a zone remembered in an earlier case cannot pass for one remembered in
        // the two cases that expect none.
        SetObject(manager_object, "mk_PreviousZone", nullptr);
        SetObject(manager_object, "mk_FollowedActor", other);
        SetObject(camera, "mk_FollowedActor", other);
        SetInt(zone[2], "mi_NoReturn", c.no_return);
        SetObject(zone[2], "mk_ZoneActor", c.zone_actor ? actor : nullptr);
        SetInt(camera, "mi_ZoneCut", 0);

        // The last argument 0 allows the cut into the zone; ForcingWaitsForTheZoneCamera passes 1
        // to hold it back.
        CAM_Manager_fn_SelectZoneForActor(manager_object, Ref(zone[2]), 0);
        EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 2);
        EXPECT_EQ(GetInt(manager_object, "mi_ZoneForced"), 1);
        EXPECT_EQ(GetReference(manager_object, "mk_PreviousZone"),
                  c.expect_previous < 0 ? 0u : Ref(zone[c.expect_previous]));
        // The actor followed before the force is saved even if the forced zone names no actor of
        // its own. It must be saved before the followed actor is replaced, or the return would
        // have nothing to give back.
        EXPECT_EQ(GetObject(manager_object, "mk_PreviousActor"), other);
        OBJ_tdst_GameObject* followed = c.zone_actor ? actor : other;
        EXPECT_EQ(GetObject(manager_object, "mk_FollowedActor"), followed);
        EXPECT_EQ(GetObject(camera, "mk_FollowedActor"), followed);
        // Forced: a cut into the zone.
        EXPECT_EQ(GetObject(camera, "mk_CurrentZone"), zone[2]);
        EXPECT_EQ(GetInt(camera, "mi_ZoneCut"), 1);

        // Passing 1 is the counterpart of the forced cut; ReturnChangesZoneByTheRelation covers 0,
        // where the change goes through the zone switcher.
        CAM_Manager_fn_RestorePreviousZone(manager_object, 1);
        EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), c.expect_back);
        EXPECT_EQ(GetInt(manager_object, "mi_ZoneForced"), 0);
        EXPECT_EQ(GetObject(manager_object, "mk_FollowedActor"), other);
        EXPECT_EQ(GetObject(camera, "mk_FollowedActor"), other);
    }
}

TEST_F(CameraTest, ForcingWaitsForTheZoneCamera) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
    Register({zone[0], zone[1]});
    SetInt(manager_object, "mi_SelectedZone", 0);
    // The requested state decides, not the state already reached. With 4 requested, the call
    // leaves both the selection and the forced flag as they were.
    SetInt(manager_object, "mi_RequestedState", 4);
    CAM_Manager_fn_SelectZoneForActor(manager_object, Ref(zone[1]), 0);
    EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 0);
    EXPECT_EQ(GetInt(manager_object, "mi_ZoneForced"), 0);
    // noCut: selected, but the camera is not cut in.
    SetInt(manager_object, "mi_RequestedState", 1);
    CAM_Manager_fn_SelectZoneForActor(manager_object, Ref(zone[1]), 1);
    EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 1);
    // Without the cut the zone is selected but not marked as forced. The difference matters to the
    // zone state, which stops scanning for touched zones while that flag is set.
    EXPECT_EQ(GetInt(manager_object, "mi_ZoneForced"), 0);
    EXPECT_EQ(GetReference(camera, "mk_CurrentZone"), 0u);
}

TEST_F(CameraTest, ReturnWithoutASavedActorKeepsTheFollowedOne) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
    Register({zone[0], zone[1]});
    for (bool with_zone : {false, true}) {
        SCOPED_TRACE(with_zone);
        SetInt(manager_object, "mi_SelectedZone", 1);
        SetObject(manager_object, "mk_PreviousZone", with_zone ? zone[0] : nullptr);
        SetObject(manager_object, "mk_PreviousActor", nullptr);
        SetObject(manager_object, "mk_FollowedActor", actor);
        // The manager and the camera start out following different actors. With no saved actor,
        // the manager's own one wins and is passed on to the camera, so both end with the same
        // actor instead of none.
        SetObject(camera, "mk_FollowedActor", other);
        SetInt(manager_object, "mi_ZoneForced", 1);
        CAM_Manager_fn_RestorePreviousZone(manager_object, 1);
        EXPECT_EQ(GetObject(manager_object, "mk_FollowedActor"), actor);
        EXPECT_EQ(GetObject(camera, "mk_FollowedActor"), actor);
        EXPECT_EQ(GetInt(manager_object, "mi_ZoneForced"), 0);
        // Only the zone part depends on a remembered zone: with zone 0 remembered the selection
        // goes from 1 to 0, without one it stays 1. The forced flag is dropped either way.
        EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), with_zone ? 0 : 1);
    }
}

TEST_F(CameraTest, ReturnChangesZoneByTheRelation) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
    Register({zone[0], zone[1]});
    SetInt(manager_object, "mi_SelectedZone", 1);
    SetObject(manager_object, "mk_PreviousZone", zone[0]);
    SetObject(manager_object, "mk_PreviousActor", actor);
    // The relation is set on zone 1, the one being left, and not on zone 0, the one being returned
    // to.
    SetInt(zone[1], "mi_DefaultRelation", 3);
    CAM_Manager_fn_RestorePreviousZone(manager_object, 0);
    // The old zone blends: the zone switcher takes the change.
    EXPECT_EQ(TrackOf(camera, 2), Fn(Camera_C_Key_ZoneSwitcher));
    // The switcher sits on the camera's track 2 but has not run, so the camera has no new current
    // zone yet, while the manager's selection has already moved to slot 0.
    EXPECT_EQ(GetReference(camera, "mk_CurrentZone"), 0u);
    EXPECT_EQ(GetInt(manager_object, "mi_SelectedZone"), 0);
    // The remembered zone stays for the next return.
    EXPECT_EQ(GetObject(manager_object, "mk_PreviousZone"), zone[0]);
}

TEST_F(CameraTest, SetStateCarriesOutTheRequestOnce) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    const struct {
        int requested;
        uint32_t track;  // the manager's track 2 after
        int message_id;  // of the type-114 message to the camera; 0 none
    } cases[] = {
        {0, CAM_Manager_C_Key_IdleState, 0},      {1, CAM_Manager_C_Key_ZoneState, 0},
        {2, CAM_Manager_C_Key_IdleState, 2},      {3, CAM_Manager_C_Key_IdleState, 3},
        {4, CAM_Manager_C_Key_CinematicState, 4},
    };
    // States 0, 2 and 3 share the idle track, so the track alone does not tell them apart. The
    // message does: 2, 3 and 4 send their own number as id, while 0 and 1 send nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        // Messages stay in the camera's box as no frame takes them out, so the exact count below
        // needs an empty box.
        AI_EvalFunc_MSGBoxEmpty_C(camera);
        // 9 differs from every requested state in the table, which guarantees a change for the
        // first call to carry out.
        SetInt(manager_object, "mi_State", 9);
        SetInt(manager_object, "mi_RequestedState", c.requested);
        SetInt(camera, "mi_RequestedMode", 0);
        SetInt(camera, "mi_CurrentMode", 0);
        // Track 2 is emptied so that the function found there afterwards was put there by this
        // call and not by the previous case.
        GiveTrack(manager_object, 2, 0);
        int32_t changed = -1;
        CAM_Manager_fn_SetState(manager_object, 2, &changed);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(GetInt(manager_object, "mi_State"), c.requested);
        EXPECT_EQ(TrackOf(manager_object, 2), Fn(c.track));
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(camera), c.message_id ? 1 : 0);
        if (c.message_id) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(camera, 0);
            EXPECT_EQ(m->i_Type, 114);
            EXPECT_EQ(m->i_Id, c.message_id);
            // The camera is named as sender of its own message, and the manager travels as the
            // second object.
            EXPECT_EQ(m->pst_Sender.get(), camera);
            EXPECT_EQ(m->pst_Object2.get(), manager_object);
            EXPECT_EQ(m->i_Param, 0);
        }
        if (c.requested == 1) {
            // The camera took its zone mode at once.
            EXPECT_EQ(GetInt(camera, "mi_RequestedMode"), 1);
            EXPECT_EQ(GetInt(camera, "mi_CurrentMode"), 1);
        }
        // Caught up (the camera asks for the mode the state names): nothing more.
        SetInt(camera, "mi_RequestedMode", c.requested);
        CAM_Manager_fn_SetState(manager_object, 2, &changed);
        // The result is written in both outcomes: it goes back from 1 to 0 here and does not keep
        // the value of the first call.
        EXPECT_EQ(changed, 0);
    }
    // 6 is none of the states carried out above. The request is ignored, so mi_State keeps the 4
    // that the table's last case left.
    SetInt(manager_object, "mi_RequestedState", 6);
    int32_t changed = -1;
    CAM_Manager_fn_SetState(manager_object, 2, &changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(GetInt(manager_object, "mi_State"), 4);
}

TEST_F(CameraTest, ManagerQueries) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(3));
    int32_t state = -1;
    // The query answers with the requested state, so a caller sees 3 before SetState has carried
    // it out.
    SetInt(manager_object, "mi_RequestedState", 3);
    CAM_Manager_fn_iGetZoneState(manager_object, &state);
    EXPECT_EQ(state, 3);

    // Started at 1 so that the 0 below must have been written by the call: with no zone of the
    // wanted type, the answer is an explicit none.
    uint32_t freecam = 1;
    CAM_Manager_fn_oGetFreecamZone(manager_object, &freecam);
    EXPECT_EQ(freecam, 0u);
    SetInt(zone[1], "mi_ZoneType", 4);
    SetInt(zone[2], "mi_ZoneType", 4);
    // Slot 1 is a hole and has to be skipped rather than end the search. Zones 2 and 1 both have
    // type 4, and zone 2 wins because it stands in slot 2, ahead of zone 1 in slot 3.
    Register({zone[0], nullptr, zone[2], zone[1]});
    CAM_Manager_fn_oGetFreecamZone(manager_object, &freecam);
    EXPECT_EQ(freecam, Ref(zone[2]));

    int32_t exit_mode = -1;
    CAM_Manager_fn_iGetCinematicExitMode(manager_object, &exit_mode);
    // With no cinematic given yet, the exit mode is 0, the same answer as for an object of another
    // model further down.
    EXPECT_EQ(exit_mode, 0);
    SetInt(cinematic, "mi_CameraExitMode", 1);
    // Starting stores the cinematic and requests state 4 but leaves the rest to the tracks. The
    // exit mode is then read from the stored cinematic.
    CAM_Manager_fn_StartCinematic(manager_object, Ref(cinematic));
    EXPECT_EQ(GetInt(manager_object, "mi_RequestedState"), 4);
    CAM_Manager_fn_iGetCinematicExitMode(manager_object, &exit_mode);
    EXPECT_EQ(exit_mode, 1);
    // An object that is no cinematic has no exit mode to give.
    CAM_Manager_fn_StartCinematic(manager_object, Ref(other));
    CAM_Manager_fn_iGetCinematicExitMode(manager_object, &exit_mode);
    EXPECT_EQ(exit_mode, 0);
}

}  // namespace
