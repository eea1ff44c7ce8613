// The rewind recorder: its states, the ring and the stored time, the rewind
// steps, the players' tracks and their samples, and a rewind that puts an
// object back where it stood.
#include "ActionsFixture.h"
#include "Libraries/AIinterp/Sources/Events/EVEstate.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "fixtures/ScriptProbe.h"

namespace acttest {
namespace {

using Mgr = EventTrackPlayerManager;

// Runs each test against a newly created manager and a clock that moves only when the test moves
// it. The manager and both clock values are globals, so TearDown has to undo what SetUp did or the
// next test would start from this one's leftovers.
class Recorder : public ActionsTest {
protected:
    void SetUp() override {
        ActionsTest::SetUp();
        // Destroy comes before Create so that players and ring contents of an earlier manager
        // cannot carry over.
        Mgr::Destroy();
        Mgr::Create();
        saved_now_ = TIM_gull_CurrentTime;
        saved_delta_ = TIM_gull_FrameDelta;
        TIM_gull_CurrentTime = 1000000;
        TIM_gull_FrameDelta = 0;
    }
    void TearDown() override {
        Mgr::Destroy();
        TIM_gull_CurrentTime = saved_now_;
        TIM_gull_FrameDelta = saved_delta_;
        ActionsTest::TearDown();
    }
    // Valid only between Create and Destroy. A test that makes a new manager must call R() again
    // instead of keeping the reference.
    static Mgr& R() { return *EventTrackPlayerManager_gpst; }

    // Makes an object with extended data, because the recorder flags live there, and offers it to
    // the manager. The flags are set before AddObject, which decides from them whether the object
    // gets a player and may even change them. FindPlayer can therefore return null afterwards, as
    // with 0x20 alone.
    OBJ_tdst_GameObject* Tracked(uint16_t flags, uint32_t identity = 0) {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject | identity);
        owned_.push_back(o);
        o->pst_Extended->uw_RecorderFlags = flags;
        Mgr::AddObject(o);
        return o;
    }
    // Frames of dt microseconds while recording; the object moves one unit a
    // second along x from where the recording began.
    void Record(uint64_t frames, uint64_t dt, OBJ_tdst_GameObject* mover = nullptr) {
        // Update comes last in each frame, so the sample it takes sees the new time, the new delta
        // and the moved object together. With dt 20000 the mover gains 0.02 units a frame, which
        // makes 3 units in 150 frames.
        for (uint64_t i = 0; i < frames; ++i) {
            TIM_gull_CurrentTime += dt;
            TIM_gull_FrameDelta = dt;
            if (mover) mover->pst_Matrices[0].T.x += static_cast<float>(dt) * 1e-6f;
            Mgr::Update();
        }
    }
    // An event keeps the address of its stored state as an integer. The caller has to name the
    // type that belongs to the track; nothing here checks it.
    template <typename T>
    static const T* Stored(const EVE_Event& e) {
        return reinterpret_cast<const T*>(e.ul_Data);
    }

    uint64_t saved_now_ = 0, saved_delta_ = 0;
};

TEST_F(Recorder, StatesWithAndWithoutPlayers) {
    Mgr::StartRecording();
    EXPECT_EQ(R().ul_State, 0u);  // no player: idle
    Tracked(0x100);
    // The same call that left the recorder idle takes effect now that a player exists.
    Mgr::StartRecording();
    EXPECT_TRUE(Mgr::IsRecording());
    Mgr::StartRewind();  // nothing recorded yet
    EXPECT_TRUE(Mgr::IsRecording());
    // A hold is entered straight from recording, and the refused rewind before it has left no
    // trace in the state.
    EXPECT_EQ(Mgr::StartHold(), 1);
    EXPECT_TRUE(Mgr::IsHolding());
    Mgr::ResumeRecording();
    EXPECT_TRUE(Mgr::IsRecording());
    Mgr::StopRecording();
    EXPECT_EQ(R().ul_State, 0u);
}

// The step is the frame delta times the speed, negated and brought to whole milliseconds. 16666
// gives 17000, twice that is 33332 and gives 33000, and a hundredth is about 167, which would
// round to nothing but still moves back by 1000. A slow rewind therefore cannot stand still.
TEST_F(Recorder, RewindSteps) {
    struct Case {
        float speed;
        int64_t step;
    };
    for (const Case& c : {Case{1.0f, -17000}, Case{2.0f, -33000}, Case{0.01f, -1000}}) {
        SCOPED_TRACE(c.speed);
        // The previous case ends in the middle of a rewind, so each speed gets its own manager and
        // its own recording.
        Mgr::Destroy();
        Mgr::Create();
        Tracked(0x100);
        Mgr::StartRecording();
        // About two seconds of recording, since StartRewind is refused while nothing is stored.
        Record(120, 16666);
        Mgr::StartRewind();
        ASSERT_TRUE(Mgr::IsRewinding());
        // The speed is written after StartRewind, directly before the step that uses it.
        R().f_Speed = c.speed;
        TIM_gull_FrameDelta = 16666;
        Mgr::WorldStep(nullptr);
        EXPECT_EQ(R().ll_RewindStep, c.step);
    }
}

TEST_F(Recorder, StoredTimeIsCappedAndARewindStartsAtTheRestartPoint) {
    Tracked(0x100);
    Mgr::StartRecording();
    Record(1000, 20000);  // 20 s
    EXPECT_EQ(R().ll_StoredTime, Mgr::kStoredCap);
    // Read before the rewind starts, so that the slot checked at the end is the one recording had
    // reached, wherever the index stands by then.
    const uint32_t index = R().ul_RingIndex;
    Mgr::StartRewind();
    // Both divisions are integer divisions and drop their remainders, so the expected value has to
    // be computed in the same order to match exactly.
    EXPECT_EQ(R().ll_StoredTime, Mgr::kRestartPoint + R().ll_SlotTimeLeft / 1000 / 60);
    EXPECT_EQ(R().pul_Ring[index], 0u);
}

// Ten seconds pass during a hold. Resuming moves the last ring time and the player's last sample
// forward by the same ten seconds, so the distance from now to each is what it was before the
// hold. Without that shift the next update would take the pause for recorded time.
TEST_F(Recorder, APauseRecordsNothing) {
    OBJ_tdst_GameObject* o = Tracked(0x100);
    Mgr::StartRecording();
    Record(50, 20000);
    const int64_t stored = R().ll_StoredTime;
    const uint64_t ring = R().ull_LastRingTime;
    const uint64_t sample = Mgr::FindPlayer(o)->ull_LastSample;
    Mgr::StartHold();
    TIM_gull_CurrentTime += 10000000;
    Mgr::ResumeRecording();
    EXPECT_EQ(R().ll_StoredTime, stored);
    EXPECT_EQ(R().ull_LastRingTime, ring + 10000000);
    EXPECT_EQ(Mgr::FindPlayer(o)->ull_LastSample, sample + 10000000);
}

// Each slot gets a distinct value that is not zero, so a cleared slot and a moved one can both be
// told from a kept one. Slot 17 goes from 18 to 0, while slot 18 still holds 19.
TEST_F(Recorder, ResetKeepsTheLastRingSlots) {
    Tracked(0x100);
    for (uint32_t i = 0; i < Mgr::kRingSlots; ++i) R().pul_Ring[i] = i + 1;
    R().ll_StoredTime = 5;
    Mgr::Reset();
    for (uint32_t i = 0; i < Mgr::kRingSlots; ++i) EXPECT_EQ(R().pul_Ring[i], i < 18 ? 0u : i + 1) << i;
    EXPECT_EQ(R().ll_StoredTime, 0);
    EXPECT_EQ(R().ul_SampleNow, 1u);
}

// A player's flags follow from the object's recorder flags, and some bits count only together with
// others. 0x82 gives no player, but with 0x400 added the same two bits give shape and secondary
// tracks. The objects pile up in one manager, which does no harm because each lookup is by object.
TEST_F(Recorder, WhichObjectsGetPlayers) {
    struct Case {
        const char* name;
        uint16_t flags;
        bool player;
        uint32_t player_flags;
        uint16_t flags_after;
    };
    const Case cases[] = {
        {"position", 0x100, true, EVE_C_Player_Position, 0x100},
        {"0x800 with position loses 0x800", 0x900, true, EVE_C_Player_Position, 0x100},
        {"0x800 alone: script only", 0x800, true, EVE_C_Player_ScriptOnly, 0x800},
        {"0x20 without rope or type 31: nothing", 0x20, false, 0, 0x20},
        {"shape and secondary need the action track", 0x82, false, 0, 0x82},
        {"action, shape and secondary", 0x482, true, EVE_C_Player_Action | EVE_C_Player_Shape | EVE_C_Player_Secondary,
         0x482},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = Tracked(c.flags);
        EventTrackPlayer* p = Mgr::FindPlayer(o);
        ASSERT_EQ(p != nullptr, c.player);
        // The null cases have already been matched by the assertion above, so a missing player
        // here is an expected one.
        if (p) {
            EXPECT_EQ(p->ul_Flags, c.player_flags);
        }
        // Checked without a player too: a refused object keeps its flags as they were.
        EXPECT_EQ(o->pst_Extended->uw_RecorderFlags, c.flags_after);
    }
}

// A state that does not change is still cut into several events once it has lasted long enough,
// after 30 s on the secondary track and after 5 s on the father track. Event lengths here are in
// milliseconds.
TEST_F(Recorder, LongUnchangedStatesSplit) {
    OBJ_tdst_GameObject* o = Tracked(0x400 | 0x2 | 0x1);
    Mgr::StartRecording();
    // 1550 frames of 20 ms are 31 s, just enough for one split on the secondary track.
    Record(31 * 50, 20000);
    EventTrackPlayer* p = Mgr::FindPlayer(o);
    EVE_TrackData* data = p->pst_Tracks->pst_SharedData;
    const EVE_Track& secondary = data->pst_AllTracks[p->Track(EVE_C_Player_Secondary)];
    ASSERT_GE(secondary.uw_NumEvents, 3);
    // The first event is the one of the start, closed at once; the next is
    // split in the first frame past 30 s.
    EXPECT_EQ(secondary.pst_AllEvents[1].uw_NumFrames, 30020);
    // 251 frames of 20 ms make 5020, the first length past 5000. The 1550 frames hold six such
    // events, and the seventh is still running at the end.
    const EVE_Track& father = data->pst_AllTracks[p->Track(EVE_C_Player_Father)];
    EXPECT_GE(father.uw_NumEvents, 7);  // the first, then one past every 5 s
    EXPECT_EQ(father.pst_AllEvents[0].uw_NumFrames, 5020);
    // What the store functions wrote: no secondary action, no father.
    for (uint16_t i = 0; i < secondary.uw_NumEvents; ++i) {
        EXPECT_EQ(Stored<EVE_tdst_SecondaryState>(secondary.pst_AllEvents[i])->l_Action, -1);
    }
    // A split has to carry the state with it, so the later events are checked as well as the
    // first.
    for (uint16_t i = 0; i < father.uw_NumEvents; ++i) {
        EXPECT_EQ(Stored<EVE_tdst_FatherState>(father.pst_AllEvents[i])->ul_NoLink, 1u);
    }
}

// After FlagObject the next sample adds two events instead of one: a copy of length 0 and then an
// event of length 1.
TEST_F(Recorder, ASampleAfterFlagObjectCuts) {
    OBJ_tdst_GameObject* o = Tracked(0x100);
    Mgr::StartRecording();
    Record(20, 20000);
    EventTrackPlayer* p = Mgr::FindPlayer(o);
    // Held by reference, so the event count and the event array read further down are the current
    // ones after the extra frame.
    EVE_Track& track = p->pst_Tracks->pst_SharedData->pst_AllTracks[p->Track(EVE_C_Player_Position)];
    const uint16_t before = track.uw_NumEvents;
    Mgr::FlagObject(o);
    Record(1, 20000);
    ASSERT_EQ(track.uw_NumEvents, before + 2);
    EXPECT_EQ(track.pst_AllEvents[before].uw_NumFrames, 0);  // the copy
    EXPECT_EQ(track.pst_AllEvents[before + 1].uw_NumFrames, 1);
}

TEST_F(Recorder, ActionChangesAreSampledThroughTheStoreFunctions) {
    KitBuilder k(2);
    k.Add(0, {Animation({60})});
    k.Add(1, {Animation({60})});
    OBJ_tdst_GameObject* o = Animated(k.kit);
    o->pst_Extended->uw_RecorderFlags = 0x400;
    // Animated does not pass through Tracked, so the flags and AddObject are done by hand, in the
    // same order.
    Mgr::AddObject(o);
    Mgr::StartRecording();
    Record(10, 20000);
    EventTrackPlayer* p = Mgr::FindPlayer(o);
    const EVE_Track& track = p->pst_Tracks->pst_SharedData->pst_AllTracks[p->Track(EVE_C_Player_Action)];
    const uint16_t before = track.uw_NumEvents;
    // No Update follows. The new event has to come from the switch itself, and it lands at the
    // index that was the count before.
    ACT_SetAction(o, 1, 0, nullptr);
    ASSERT_EQ(track.uw_NumEvents, before + 1);
    EXPECT_EQ(Stored<EVE_tdst_AnimState>(track.pst_AllEvents[before])->l_Action, 1);
    EXPECT_EQ(track.pst_AllEvents[track.uw_NumEvents - 2].uw_NumFrames, 200);  // 10 frames of 20 ms
}

// The object moves at one unit a second for 3 s, is rewound by 1 s and must stand at 2. The clock
// has to go back by the same second, and recording goes on by itself when the rewind ends.
TEST_F(Recorder, ARewindPutsTheObjectBackWhereItStood) {
    OBJ_tdst_GameObject* o = Tracked(0x300);
    Mgr::StartRecording();
    Mgr::Update();  // the ring sample the new player asked for, at the start
    Record(150, 20000, o);
    EXPECT_NEAR(o->pst_Matrices[0].T.x, 3.0f, 1e-3f);
    const uint64_t end = TIM_gull_CurrentTime;
    Mgr::StartRewind();
    ASSERT_EQ(R().ul_State, 3u);
    TIM_gull_FrameDelta = 20000;
    int steps = 0;
    // The limit of 200 steps keeps a rewind that never ends from hanging the test.
    while (Mgr::IsRewinding() && steps < 200) {
        Mgr::WorldStep(nullptr);
        ++steps;
        // Step 26 is 0.52 s back. The rewind does not stop there but runs on to 1 s back, which is
        // step 50.
        if (steps == 26) Mgr::AdvanceRewindPhase();  // stop at the next slot boundary
    }
    EXPECT_EQ(steps, 50);
    EXPECT_TRUE(Mgr::IsRecording());
    EXPECT_EQ(TIM_gull_CurrentTime, end - 1000000);
    EXPECT_NEAR(o->pst_Matrices[0].T.x, 2.0f, 2e-3f);
}

// The first second is recorded with action 0 and a father, the next with action 1 and none. The
// rewind is told to stop only after 60 steps, 1.2 s back, so it has passed the switch and both the
// action and the link must be restored.
TEST_F(Recorder, ARewindGivesTheRecordedActionAndFatherBack) {
    KitBuilder k(2);
    k.Add(0, {Animation({600})});
    k.Add(1, {Animation({600})});
    OBJ_tdst_GameObject* o = Animated(k.kit);
    OBJ_tdst_GameObject* father = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    owned_.push_back(father);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy, 0xFFFFFFFFu);
    OBJ_pst_GetLink(o)->pst_Father = father;
    // Set before the object is added, so that the very first sample already holds action 0.
    ACT_SetAction(o, 0, 1, nullptr);
    o->pst_Extended->uw_RecorderFlags = 0x400 | 0x1;
    Mgr::AddObject(o);
    Mgr::StartRecording();
    Mgr::Update();
    Record(50, 20000);
    // One second in: another action, and no father any more.
    ACT_SetAction(o, 1, 1, nullptr);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~uint32_t{OBJ_C_IdentityFlag_Hierarchy}, 0xFFFFFFFFu);
    Record(50, 20000);
    ASSERT_EQ(Data(o)->uw_CurrentAction, 1);
    Mgr::StartRewind();
    ASSERT_EQ(R().ul_State, 3u);
    TIM_gull_FrameDelta = 20000;
    int steps = 0;
    while (Mgr::IsRewinding() && steps < 200) {
        Mgr::WorldStep(nullptr);
        ++steps;
        if (steps == 60) Mgr::AdvanceRewindPhase();
    }
    // Back before the switch: action 0 and the father again.
    EXPECT_FALSE(Mgr::IsRewinding());
    EXPECT_EQ(Data(o)->uw_CurrentAction, 0);
    // The flag is asserted first because the next line follows the link.
    ASSERT_TRUE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy);
    EXPECT_EQ(OBJ_pst_GetLink(o)->pst_Father, father);
}

// The spawn lies 25 steps back and the loop allows 40, so the rewind goes past it. The generated
// object's player must then be gone, while the ordinary one added at the start stays.
TEST_F(Recorder, AGeneratedObjectGoesWhenTheRewindPassesItsSpawn) {
    Tracked(0x100);
    Mgr::StartRecording();
    Record(100, 20000);
    // Not entered in owned_, unlike the objects from Tracked, since the rewind is expected to take
    // it away. Afterwards the pointer serves only as a key for FindPlayer.
    OBJ_tdst_GameObject* spawned =
        OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject |
                              OBJ_C_IdentityFlag_Generated);
    spawned->pst_Extended->uw_RecorderFlags = 0x100;
    Mgr::AddObject(spawned);
    Record(25, 20000);  // 0.5 s after the spawn
    EXPECT_EQ(R().players.size(), 2u);
    Mgr::StartRewind();
    TIM_gull_FrameDelta = 20000;
    for (int i = 0; i < 40 && Mgr::IsRewinding(); ++i) Mgr::WorldStep(nullptr);
    EXPECT_EQ(Mgr::FindPlayer(spawned), nullptr);
    EXPECT_EQ(R().players.size(), 1u);
}

// During a rewind a script-only player's object runs its script once a step
// and hears event 7 twice (as a script-only player and as a player); a
// deactivated one runs nothing and hears nothing.
TEST_F(Recorder, AScriptOnlyPlayerRunsItsScriptInEveryRewindStep) {
    Tracked(0x100);
    struct Case {
        const char* name;
        uint32_t status;
        int runs, events;  // per step
    };
    // Both cases are live, so the deactivated bit alone makes the difference.
    const Case cases[] = {{"live", OBJ_C_StatusFlag_Live, 1, 2},
                          {"deactivated", OBJ_C_StatusFlag_Live | OBJ_C_StatusFlag_Deactivated, 0, 0}};
    std::vector<OBJ_tdst_GameObject*> scripted;
    for (const Case& c : cases) {
        OBJ_tdst_GameObject* o = Tracked(0x800, OBJ_C_IdentityFlag_AI);
        scripttest::AttachProbe(o);
        o->ul_StatusFlags |= c.status;
        ASSERT_EQ(Mgr::FindPlayer(o)->ul_Flags, uint32_t{EVE_C_Player_ScriptOnly}) << c.name;
        scripted.push_back(o);
    }
    Mgr::StartRecording();
    Record(50, 20000);
    int runs = 0;
    // Cleared here so that events heard while the recording was set up do not count.
    scripttest::ClearProbes();
    // The callback holds a reference to a local counter, so it must not be called after the test
    // returns.
    scripttest::g_OnTrack = [&](OBJ_tdst_GameObject*) { ++runs; };
    // Not while recording.
    Record(3, 20000);
    EXPECT_EQ(runs, 0);
    Mgr::StartRewind();
    ASSERT_EQ(R().ul_State, 3u);
    TIM_gull_FrameDelta = 20000;
    constexpr int kSteps = 5;
    for (int i = 0; i < kSteps; ++i) Mgr::WorldStep(nullptr);
    // Had the rewind ended early, fewer than five steps would have counted and the totals below
    // would mean nothing.
    ASSERT_TRUE(Mgr::IsRewinding());
    // Only the live one's script ran.
    EXPECT_EQ(runs, kSteps * (cases[0].runs + cases[1].runs));
    for (size_t k = 0; k < scripted.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        int events = 0;
        // Adds one for each event 7 heard by this object: ten for the live one over five steps,
        // none for the deactivated one.
        for (const auto& [o, e] : scripttest::Events()) events += o == scripted[k] && e == 7;
        EXPECT_EQ(events, kSteps * cases[k].events);
    }
    scripttest::ClearProbes();
    for (OBJ_tdst_GameObject* o : scripted) scripttest::DetachProbe(o);
}

}  // namespace
}  // namespace acttest
