// Preallocation of the recorder's ring tracks by event type, and playing a
// ring track backwards through the player.

#include "Libraries/AIinterp/Sources/Events/EVEstate.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptRun/ScriptRunFixture.h"
#include "TrackBuilder.h"

namespace eventtest {
namespace {

// Owns the track list a test allocates: a test stores it in rings, and TearDown frees it even when
// a failed ASSERT leaves the test early.
class Prealloc : public scriptrun::ScriptRunTest {
protected:
    void TearDown() override {
        // The list goes before the base class takes down its own setup. A null rings means that no
        // list was made.
        if (rings) EVE_FreeTrackListEvents(rings);
        ScriptRunTest::TearDown();
    }
    EVE_TrackList* rings = nullptr;
};

TEST_F(Prealloc, EachEventGetsItsSliceByType) {
    // Tracks 0 and 1 get four events each and track 2 gets three, which is why the loops below
    // count to 4, 3 and 4.
    rings = EVE_AllocTrackList(2, 4, 1, 3);
    EVE_Track* tracks = rings->pst_SharedData->pst_AllTracks;
    // Keys: slices of the key type's size.
    EVE_PreallocTrackEvent(&tracks[0], &rings->p_States[0], EVE_C_EventType_Keys, 0x0011, nullptr);
    for (int i = 0; i < 4; ++i) {
        const EVE_Event& e = tracks[0].pst_AllEvents[i];
        EXPECT_EQ(e.uw_Flags, EVE_C_EventType_Keys);
        EXPECT_EQ(EVE_EventTypeGet(&tracks[0], &e), 0x0011);
        uint16_t size;
        // The slices lie back to back in the track's data block: event 3 starts at byte 96.
        EXPECT_EQ(EVE_EventBlock(&tracks[0], &e, &size), tracks[0].p_DataBlock + i * 32);
        EXPECT_EQ(size, 32);
    }
    // Track states: a record naming the array of the object's list's
    // states, which follows it in the slice.
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Events);
    Tr t;
    t.events = {Plain(6)};
    // The object's list gets three tracks, so the preallocation, which is handed the object, has
    // three states to make room for in each slice.
    Attach(o, Build({t, t, t}));
    EVE_PreallocTrackEvent(&tracks[2], &rings->p_States[2], EVE_C_EventType_TrackStates, 0, o);
    // The sum is rounded up to a multiple of 8, so that the next slice starts aligned: 50 bytes
    // would take 56.
    const size_t states_slice = (sizeof(EVE_tdst_TrackStatesData) + 3 * sizeof(EVE_tdst_SavedTrackState) + 7) & ~size_t{7};
    for (int i = 0; i < 3; ++i) {
        const EVE_Event& e = tracks[2].pst_AllEvents[i];
        EXPECT_EQ(e.uw_Flags, EVE_C_EventType_TrackStates | EVE_C_EventFlag_OneShot);
        const uint8_t* slice = tracks[2].p_DataBlock + i * states_slice;
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(e.ul_Data), slice);
        const auto* record = reinterpret_cast<const EVE_tdst_TrackStatesData*>(slice);
        EXPECT_EQ(record->st_Header.uw_Size, sizeof(EVE_tdst_TrackStatesData));
        EXPECT_EQ(record->st_Header.uw_Type, EVE_C_EventType_TrackStates);
        EXPECT_EQ(record->ul_NbStates, 3u);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(record->dst_States), slice + sizeof(EVE_tdst_TrackStatesData));
    }
    OBJ_GameObject_Remove(o, 0);
    // Recorded states: slices of the sub-type's record.
    EVE_PreallocTrackEvent(&tracks[1], &rings->p_States[1], EVE_C_EventType_Recorded, 3, nullptr);
    for (int i = 0; i < 4; ++i) {
        const EVE_Event& e = tracks[1].pst_AllEvents[i];
        EXPECT_EQ(e.uw_Flags, EVE_C_EventType_Recorded);
        EXPECT_EQ(EVE_EventTypeGet(&tracks[1], &e), 3);
        uint16_t size;
        EXPECT_NE(EVE_EventBlock(&tracks[1], &e, &size), nullptr);
        EXPECT_EQ(size, sizeof(EVE_tdst_DynamicsState));
    }
}

TEST_F(Prealloc, TypesItCannotPreallocateAreFatal) {
    rings = EVE_AllocTrackList(1, 2, 0, 0);
    EVE_Track* t = rings->pst_SharedData->pst_AllTracks;
    // EXPECT_EXIT runs the call in a child process, so the exit leaves this process and its rings
    // intact for the checks that follow and for TearDown.
    EXPECT_EXIT(EVE_PreallocTrackEvent(t, rings->p_States, EVE_C_EventType_Nodes, 0, nullptr), testing::ExitedWithCode(255),
                "Unsupported event type in EVE_PreallocTrackEvent");
    EXPECT_EXIT(EVE_PreallocTrackEvent(t, rings->p_States, EVE_C_EventType_GoToSeek, 0, nullptr), testing::ExitedWithCode(255),
                "Unsupported event type in EVE_PreallocTrackEvent");
    EXPECT_EXIT(EVE_PreallocTrackEvent(t, rings->p_States, 0x0800, 0, nullptr), testing::ExitedWithCode(255),
                "Unknown Event type in EVE_PreallocTrackEvent");
}

TEST_F(Prealloc, ARingTrackPlaysBackwardsThroughItsRing) {
    // Five keys recorded into a ring of four: the oldest is dropped.
    rings = EVE_AllocTrackList(1, 4, 0, 0);
    EVE_Track* t = rings->pst_SharedData->pst_AllTracks;
    EVE_TrackState* s = rings->p_States;
    EVE_PreallocTrackEvent(t, s, EVE_C_EventType_Keys, 0x0001, nullptr);
    // Index 4 is one past the ring's last slot, so the fifth add pushes out key 0 and leaves keys
    // 1 to 4 at indices 0 to 3.
    for (int k = 0; k < 5; ++k) {
        EVE_Event* e = EVE_AddKeyEvent(t, s, static_cast<uint32_t>(k < 4 ? k : 4));
        e->uw_NumFrames = 6;
        const float p[3] = {float(k), 0, 0};
        // The three floats follow a 4-byte header in the event's data. With x equal to k, the
        // object's position later tells which keys were blended.
        std::memcpy(reinterpret_cast<uint8_t*>(e->ul_Data) + 4, p, 12);
    }
    ASSERT_EQ(t->uw_NumEvents, 4);
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    t->pst_GO = o;
    // Playback starts at the newest key, key 4 at index 3, with 0.1 s already spent in it. Going
    // back uses up that 0.1 s first, and the remaining 0.05 s comes off the end of index 2.
    s->uw_Index = 3;
    s->f_Time = 0.1f;
    s->uw_Flags = EVE_C_State_Running;
    const float frame = TIM_gf_FrameTime;
    // Back by 0.15 s: the oldest surviving key is 1, so index 2 holds key 3
    // at 0.05 s into its 0.1 s toward key 4.
    EVE_PlayTrackListForObject(o, rings->pst_SharedData, s, t, -0.15f);
    EXPECT_EQ(TIM_gf_FrameTime, frame);
    EXPECT_EQ(s->uw_Index, 2);
    EXPECT_NEAR(s->f_Time, 0.05f, 1e-5f);
    // Half of the way from key 3 to key 4 gives x = 3 + 0.5.
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(o)->T.x, 3.5f, 1e-5f);
    EXPECT_EQ(EVE_gpst_Context->pst_CurrentTrack, nullptr);
    OBJ_GameObject_Remove(o, 0);
}

}  // namespace
}  // namespace eventtest
