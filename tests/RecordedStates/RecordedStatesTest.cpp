// Recorded states: each kind is stored into a ring track the way the
// recorder does it, then played forwards and backwards through the player,
// which gives the stored state back to the object.
#include "Actions/ActionsFixture.h"
#include "Libraries/AIinterp/Sources/Events/EVEstate.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"

namespace recordtest {
namespace {

using acttest::Animation;
using acttest::KitBuilder;

// Events of 6 frames (0.1 s of track time) unless a test says otherwise.
constexpr uint16_t kFrames = 6;

// Gives the tests ring tracks to store into and objects to play them on. A test makes an object,
// makes a ring for it, stores one or more events, changes the live object, then plays the ring and
// checks what came back.
class RecordedStates : public acttest::ActionsTest {
protected:
    // The lists go first, while the objects their tracks point at still exist. The globals are put
    // back here because some tests finish with the switch off or with blend weights filled in, and
    // the next test expects neither.
    void TearDown() override {
        for (EVE_TrackList* l : rings_) EVE_FreeTrackListEvents(l);
        EVE_gb_TrackStateEvents = 1;
        EVE_gst_WeightBlend = {};
        acttest::ActionsTest::TearDown();
    }

    // A ring track of 8 events of the kind, played for the object.
    struct Ring {
        EVE_TrackData* data;
        EVE_Track* track;
        EVE_TrackState* state;
        OBJ_tdst_GameObject* o;
        // The new event goes in at the current event count, so the first call fills event 0 and
        // the second event 1. A frame count of 0 makes an event with no length.
        EVE_Event* Add(uint16_t frames = kFrames) {
            EVE_Event* e = EVE_AddKeyEvent(track, state, track->uw_NumEvents);
            e->uw_NumFrames = frames;
            return e;
        }
        EVE_Event* At(uint32_t i) { return EVE_GetKeyEvent(track, state, i); }
        // A negative t plays backwards.
        void Play(float t) { EVE_PlayTrackListForObject(o, data, state, track, t); }
        // Puts the state at an event and a time inside it.
        void Stand(uint16_t index, float time) {
            state->uw_Index = index;
            state->f_Time = time;
            // Replaces the flags instead of adding to them, so a Started bit from an earlier play
            // is gone and the event counts as not yet started.
            state->uw_Flags = EVE_C_State_Running;
        }
    };
    // The slices for the records are allocated here, before any store, because the store functions
    // write into the block their event already points at. Some kinds size their record from the
    // object, so its modifiers must be in place first. The returned pointers lead into the list
    // and hold until TearDown.
    Ring MakeRing(OBJ_tdst_GameObject* o, uint16_t type, uint16_t sub_type) {
        EVE_TrackList* l = EVE_AllocTrackList(1, 8, 0, 0);
        rings_.push_back(l);
        Ring r{l->pst_SharedData, l->pst_SharedData->pst_AllTracks, l->p_States, o};
        r.track->pst_GO = o;
        EVE_PreallocTrackEvent(r.track, r.state, type, sub_type, o);
        return r;
    }
    // The extended and base parts are always requested, since the tests reach through pst_Extended
    // and pst_Base without checking them.
    OBJ_tdst_GameObject* Plain(uint32_t identity = 0) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject |
                                                       identity);
        owned_.push_back(o);
        return o;
    }
    // Puts the modifier at the head of the object's list, so the old head needs its back link set.
    // Tests should change the modifier's own p_Data afterwards, not the source it was created
    // from.
    MDF_tdst_Modifier* Give(OBJ_tdst_GameObject* o, uint32_t type, void* source) {
        MDF_tdst_Modifier* m = MDF_Create(o, type, source);
        m->pst_Next = o->pst_Extended->pst_Modifiers;
        if (m->pst_Next) m->pst_Next->pst_Prev = m;
        o->pst_Extended->pst_Modifiers = m;
        return m;
    }

    // Lists to free in TearDown; a Ring only borrows from them.
    std::vector<EVE_TrackList*> rings_;
};

MATH_tdst_Matrix Translation(float x) {
    MATH_tdst_Matrix m;
    // The matrix starts uninitialised, so this has to run before the type bit is or-ed in.
    MATH_SetIdentityMatrix(&m);
    m.T = {x, 0, 0};
    m.ul_Type |= MATH_Ci_TypeTranslation;
    return m;
}

// Sub-types 4 and 9 share one record type; the others each have their own.
TEST_F(RecordedStates, EveryKindGetsSlicesOfItsRecord) {
    struct Case {
        uint16_t sub_type;
        uint16_t size;
    };
    const Case cases[] = {
        {1, sizeof(EVE_tdst_AnimState)},    {2, sizeof(EVE_tdst_ScriptState)},   {3, sizeof(EVE_tdst_DynamicsState)},
        {4, sizeof(EVE_tdst_FatherState)},  {5, sizeof(EVE_tdst_RopeState)},     {6, sizeof(EVE_tdst_SurfaceState)},
        {7, sizeof(EVE_tdst_WeightsState)}, {8, sizeof(EVE_tdst_SecondaryState)}, {9, sizeof(EVE_tdst_FatherState)},
        {16, sizeof(EVE_tdst_PoseState)},
    };
    OBJ_tdst_GameObject* o = Plain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub_type);
        Ring r = MakeRing(o, EVE_C_EventType_Recorded, c.sub_type);
        // Nothing has been added yet, so the events are read straight from the array: all 8 must
        // have their slice and sub-type from preallocation alone.
        for (uint32_t i = 0; i < 8; ++i) {
            uint16_t size = 0;
            ASSERT_NE(EVE_EventBlock(r.track, &r.track->pst_AllEvents[i], &size), nullptr);
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(EVE_EventTypeGet(r.track, &r.track->pst_AllEvents[i]), c.sub_type);
        }
    }
    // Preallocated "none" values: no action, no secondary action, no link.
    Ring anim = MakeRing(o, EVE_C_EventType_Recorded, 1);
    const auto* a = reinterpret_cast<const EVE_tdst_AnimState*>(anim.track->pst_AllEvents[3].ul_Data);
    EXPECT_EQ(a->l_Action, -1);
    EXPECT_EQ(a->ul_Pending & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(a->f_Frequency, -1.0f);
    Ring sec = MakeRing(o, EVE_C_EventType_Recorded, 8);
    EXPECT_EQ(reinterpret_cast<const EVE_tdst_SecondaryState*>(sec.track->pst_AllEvents[7].ul_Data)->l_Action, -1);
    // Sub-types without a record get nothing.
    for (uint16_t none : {0, 10, 15, 17}) {
        Ring r = MakeRing(o, EVE_C_EventType_Recorded, none);
        EXPECT_EQ(r.track->p_DataBlock, nullptr);
        EXPECT_EQ(r.track->pst_AllEvents[0].ul_Data, 0u);
    }
}

TEST_F(RecordedStates, FatherEventsLinkAndDetachBothWays) {
    OBJ_tdst_GameObject* father = Plain();
    OBJ_tdst_GameObject* o = Plain(OBJ_C_IdentityFlag_Hierarchy);
    for (uint16_t sub : {EVE_C_State_Father, EVE_C_State_FatherLink}) {
        SCOPED_TRACE(sub);
        // The first pass leaves the object detached, so the second has to restore the hierarchy
        // bit before it can use the link.
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)) {
            OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy, 0xFFFFFFFFu);
        }
        OBJ_pst_GetLink(o)->pst_Father = father;
        OBJ_pst_GetLink(o)->st_LocalMatrix = Translation(3.0f);
        Ring r = MakeRing(o, EVE_C_EventType_Recorded, sub);
        // Event 0 records the linked state with its father and matrix; event 1, stored after the
        // bit is cleared, records the detached one.
        EVE_EventStoreFather(r.Add(), o);
        // Detached: the store keeps the "no link" flag, not a magic pointer.
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~uint32_t{OBJ_C_IdentityFlag_Hierarchy}, 0xFFFFFFFFu);
        EVE_EventStoreFather(r.Add(), o);
        const auto* stored = reinterpret_cast<const EVE_tdst_FatherState*>(r.At(1)->ul_Data);
        EXPECT_EQ(stored->ul_NoLink, 1u);
        // Back to the first event's start: linked again with its matrix.
        r.Stand(1, 0.0f);
        // Six frames are 0.1 s, so this runs back over the whole of event 0 and stops at its
        // start.
        r.Play(-0.1f);
        ASSERT_TRUE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy);
        EXPECT_EQ(OBJ_pst_GetLink(o)->pst_Father, father);
        EXPECT_FLOAT_EQ(OBJ_pst_GetLink(o)->st_LocalMatrix.T.x, 3.0f);
        // Forwards just into the second (early enough for sub-type 4): detached.
        r.Play(0.1005f);
        EXPECT_EQ(r.state->uw_Index, 1);
        EXPECT_FALSE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy);
    }
}

TEST_F(RecordedStates, StateEventsApplyOnlyEarlyAndWhenSwitchedOn) {
    // Father-link events (4) stand for the state kinds; 9 always applies.
    OBJ_tdst_GameObject* father = Plain();
    struct Case {
        uint16_t sub_type;
        float time;
        int switch_on;
        bool applied;
    };
    const Case cases[] = {
        {EVE_C_State_FatherLink, 0.0f, 1, true},   {EVE_C_State_FatherLink, 0.001f, 1, true},
        {EVE_C_State_FatherLink, 0.05f, 1, false}, {EVE_C_State_FatherLink, 0.0f, 0, false},
        {EVE_C_State_Father, 0.05f, 1, true},      {EVE_C_State_Father, 0.05f, 0, true},
    };
    // Each case gets a new object. Its father is cleared after the store, so only the event can
    // bring it back.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub_type << " at " << c.time << " switch " << c.switch_on);
        OBJ_tdst_GameObject* o = Plain(OBJ_C_IdentityFlag_Hierarchy);
        OBJ_pst_GetLink(o)->pst_Father = father;
        Ring r = MakeRing(o, EVE_C_EventType_Recorded, c.sub_type);
        EVE_EventStoreFather(r.Add(), o);
        OBJ_pst_GetLink(o)->pst_Father = nullptr;
        EVE_gb_TrackStateEvents = c.switch_on;
        r.Stand(0, c.time);
        // The event is played without the player, so the test names the object in the context
        // itself.
        EVE_gpst_Context->pst_GO = o;
        EVE_PlaySpecialEvent(r.At(0), r.state);
        EXPECT_EQ(OBJ_pst_GetLink(o)->pst_Father == father, c.applied);
        // An event that was refused must not be marked as started either.
        EXPECT_EQ((r.state->uw_Flags & EVE_C_State_Started) != 0, c.applied);
    }
}

TEST_F(RecordedStates, ScriptStateComesBackEarlyWithItsVariables) {
    OBJ_tdst_GameObject* o = Plain();
    AI_VarSet set{};
    // The variable buffer is 8 bytes, which is the size the record must report and copy.
    set.ul_SizeBufferInit = 8;
    AI_Model model{};
    model.pst_VarSet = &set;
    uint8_t vars[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    AI_Instance ai{};
    ai.pst_Model = &model;
    ai.pc_VarsBuffer = vars;
    ai.aul_NodeWords[2] = 42;
    o->pst_Extended->pst_Ai = &ai;
    Ring actions = MakeRing(o, EVE_C_EventType_Recorded, 1);
    EVE_Event* action = actions.Add();
    reinterpret_cast<EVE_tdst_AnimState*>(action->ul_Data)->l_Action = 5;
    Ring r = MakeRing(o, EVE_C_EventType_Recorded, 2);
    TIM_gull_CurrentTime = 3500000;
    // The script record also takes in the action record of another event, here action 5. Its time
    // is the current time less the start passed in: 3500000 - 1000000 = 2500000 microseconds, or
    // 2.5 s.
    EVE_EventStoreScriptState(r.Add(), o, action, 1000000);
    const auto* s = reinterpret_cast<const EVE_tdst_ScriptState*>(r.At(0)->ul_Data);
    EXPECT_EQ(s->st_Action.l_Action, 5);
    EXPECT_FLOAT_EQ(s->f_Seconds, 2.5f);
    EXPECT_EQ(s->ul_VarSize, 8u);
    // The copy lies in the slice, after the record.
    EXPECT_EQ(s->pc_Vars, reinterpret_cast<const uint8_t*>(s) + sizeof(EVE_tdst_ScriptState));
    // The live values now differ from the stored ones, so the 1 and 42 expected below can only
    // come from the record.
    vars[0] = 99;
    ai.aul_NodeWords[2] = 7;
    // By the end bit 0x4000 must be gone while bit 0x0001 stays.
    o->pst_Extended->uw_CustomFlags = 0x4001;
    EVE_gpst_Context->pst_GO = o;
    r.Stand(0, 0.05f);
    EVE_PlaySpecialEvent(r.At(0), r.state);
    EXPECT_EQ(vars[0], 99);  // late in the event: nothing
    r.Stand(0, 0.0f);
    EVE_PlaySpecialEvent(r.At(0), r.state);
    EXPECT_EQ(vars[0], 1);
    EXPECT_EQ(ai.aul_NodeWords[2], 42u);
    EXPECT_EQ(o->pst_Extended->uw_CustomFlags, 0x0001);
    // The instance lives on this test's stack and the object outlives the test body, so the
    // pointer is taken off before teardown.
    o->pst_Extended->pst_Ai = nullptr;
}

TEST_F(RecordedStates, DynamicsAndCollisionMasksComeBack) {
    OBJ_tdst_GameObject* o = Plain(OBJ_C_IdentityFlag_Dyna);
    DYN_tdst_Dynamics* dy = o->pst_Base->pst_Dyna;
    ASSERT_NE(dy, nullptr);
    // The forces block is needed before gravity can be set. The flags are read back after the
    // change, so the snapshot includes the forces bit.
    DYN_ChangeFlags(dy, dy->ul_DynFlags | DYN_C_Flag_Forces, dy->ul_DynFlags);
    const uint32_t flags = dy->ul_DynFlags;
    dy->st_Momentum = {1, 2, 3};
    dy->pst_Forces->st_Gravity = {0, 0, -9};
    Ring r = MakeRing(o, EVE_C_EventType_Recorded, 3);
    EVE_EventStoreObjectRecord(r.Add(), o);
    EVE_EventStoreObjectRecord(r.Add(), o);
    // With the forces bit off and the momentum zeroed, the record has to bring back the flags, a
    // usable forces block and its gravity.
    DYN_ChangeFlags(dy, flags & ~DYN_C_Flag_Forces, flags);
    dy->st_Momentum = {0, 0, 0};
    // Backwards from the second event into the first, whose start it reaches.
    r.Stand(1, 0.05f);
    // 0.05 s leads back to the start of event 1 and the other 0.1 s covers event 0, which ends
    // exactly at its start.
    r.Play(-0.15f);
    EXPECT_EQ(r.state->uw_Index, 0);
    EXPECT_EQ(dy->ul_DynFlags, flags);
    ASSERT_NE(dy->pst_Forces, nullptr);
    EXPECT_FLOAT_EQ(dy->pst_Forces->st_Gravity.z, -9.0f);
    EXPECT_FLOAT_EQ(dy->st_Momentum.y, 2.0f);
}

TEST_F(RecordedStates, TrackStatesComeBackToTheObjectsList) {
    OBJ_tdst_GameObject* o = Plain(OBJ_C_IdentityFlag_Events);
    eventtest::Tr t;
    t.events = {eventtest::Plain(30), eventtest::Plain(30)};
    EVE_TrackList* list = eventtest::Attach(o, eventtest::Build({t, t}));
    // Only the second track's state is set: 0.25 s into its event 1, and running. The store must
    // keep states for the whole list, not just the first track.
    list->p_States[1] = {0.25f, 0, 0, 1, EVE_C_State_Running};
    Ring r = MakeRing(o, EVE_C_EventType_TrackStates, 0);
    EVE_EventStoreTrackStates(r.Add(), o);
    // Wiped after the store, so that the values checked below come from the event.
    list->p_States[1] = {0.0f, 0, 0, 0, 0};
    r.Stand(0, 0.0f);
    r.Play(0.05f);
    EXPECT_FLOAT_EQ(list->p_States[1].f_Time, 0.25f);
    EXPECT_EQ(list->p_States[1].uw_Index, 1);
    EXPECT_EQ(list->p_States[1].uw_Flags, EVE_C_State_Running);
    // Switched off, the event leaves the list alone.
    list->p_States[1] = {0.0f, 0, 0, 0, 0};
    EVE_gb_TrackStateEvents = 0;
    r.Stand(0, 0.0f);
    r.Play(0.05f);
    EXPECT_EQ(list->p_States[1].uw_Index, 0);
}

TEST_F(RecordedStates, ARopeKeepsItsFirstTwentySegments) {
    OBJ_tdst_GameObject* o = Plain();
    MDF_tdst_Rope2D source{};
    MDF_tdst_Rope2DSegment segments[25]{};
    for (uint32_t i = 0; i < 25; ++i) segments[i].ul_Kind = MDF_C_Rope2DSegPoint;
    source.ul_SegmentCount = 25;
    source.dst_Segments = segments;
    source.f_Damping = 0.25f;
    source.ul_Flags = MDF_C_Rope2DHeld;
    auto* rope = static_cast<MDF_tdst_Rope2D*>(Give(o, MDF_C_Type_Rope2D, &source)->p_Data);
    // Segment 0 gets a kind of its own, which shows that segments come back one by one and not as
    // a single shared value.
    rope->dst_Segments[0].ul_Kind = MDF_C_Rope2DSegAnchor;
    // Taken from the live rope after creation, since its flags need not equal those of the source.
    const uint32_t held = rope->ul_Flags;
    ASSERT_TRUE(held & MDF_C_Rope2DHeld);
    Ring r = MakeRing(o, EVE_C_EventType_Recorded, 5);
    EVE_EventStoreLink20(r.Add(), o);
    EXPECT_EQ(reinterpret_cast<const EVE_tdst_RopeState*>(r.At(0)->ul_Data)->ul_NbSegments, 20u);
    // Everything the record covers is overwritten, and all 25 segments are made free. After
    // playback segment 19 is the last one restored and 20 is still free.
    rope->ul_Flags = MDF_C_Rope2DFree;
    rope->f_Damping = 1.0f;
    for (uint32_t i = 0; i < 25; ++i) rope->dst_Segments[i].ul_Kind = MDF_C_Rope2DSegFree;
    r.Stand(0, 0.05f);
    // Ends exactly at the start of event 0, early enough for a state event to apply.
    r.Play(-0.05f);
    EXPECT_EQ(rope->ul_Flags, held);
    EXPECT_FLOAT_EQ(rope->f_Damping, 0.25f);
    EXPECT_EQ(rope->dst_Segments[0].ul_Kind, MDF_C_Rope2DSegAnchor);
    EXPECT_EQ(rope->dst_Segments[19].ul_Kind, MDF_C_Rope2DSegPoint);
    EXPECT_EQ(rope->dst_Segments[20].ul_Kind, MDF_C_Rope2DSegFree);  // beyond the slice: untouched
    // Switched off, nothing comes back; an object without a rope stores nothing.
    rope->ul_Flags = 0;
    EVE_gb_TrackStateEvents = 0;
    r.Stand(0, 0.05f);
    r.Play(-0.05f);
    EXPECT_EQ(rope->ul_Flags, 0u);
    Ring other = MakeRing(Plain(), EVE_C_EventType_Recorded, 5);
    EVE_EventStoreLink20(other.Add(), other.o);
    EXPECT_EQ(reinterpret_cast<const EVE_tdst_RopeState*>(other.At(0)->ul_Data)->ul_NbSegments, 0u);
}

TEST_F(RecordedStates, SpringSurfacePointsBlendTowardTheNextEvent) {
    OBJ_tdst_GameObject* o = Plain();
    MATH_tdst_Vector points[2] = {{0, 0, 0}, {10, 0, 0}};
    MDF_tdst_SpringSurface source{};
    source.ul_PointCount = 2;
    source.dst_Positions = points;
    auto* ss = static_cast<MDF_tdst_SpringSurface*>(Give(o, MDF_C_Type_SpringSurface, &source)->p_Data);
    Ring r = MakeRing(o, EVE_C_EventType_Recorded, 6);
    // The count is there before any store: preallocation reads it from the surface, which is why
    // the modifier is given before the ring is made.
    EXPECT_EQ(reinterpret_cast<const EVE_tdst_SurfaceState*>(r.track->pst_AllEvents[0].ul_Data)->ul_Count, 2u);
    EVE_EventStoreModifier29(r.Add(), o);
    ss->dst_Positions[1] = {20, 0, 0};
    EVE_EventStoreModifier29(r.Add(), o);
    // A quarter into the first event: a quarter of the way to the second.
    r.Stand(1, 0.0f);
    // 0.1 - 0.075 = 0.025 s into event 0, so a = 0.25 and x = 10 + 0.25 * (20 - 10) = 12.5. The
    // next step moves to 0.075 s, which gives 17.5.
    r.Play(-0.075f);
    EXPECT_EQ(r.state->uw_Index, 0);
    EXPECT_NEAR(ss->dst_Positions[1].x, 12.5f, 1e-4f);
    r.Play(0.05f);
    EXPECT_NEAR(ss->dst_Positions[1].x, 17.5f, 1e-4f);
}

TEST_F(RecordedStates, ChannelWeightsBlendWithTheNextEvent) {
    KitBuilder k(1);
    k.Add(0, {Animation({60})});
    OBJ_tdst_GameObject* o = Animated(k.kit, OBJ_C_IdentityFlag_BlendedAnims);
    ACT_SetAction(o, 0, 1, nullptr);
    ANI_tdst_Layer* l0 = L0(o);
    // Index 7, used below, is the last of these channels.
    ASSERT_EQ(ANI_GetBlendChannelCount(l0), 8);
    Ring r = MakeRing(o, EVE_C_EventType_Recorded, 7);
    l0->dst_Channels[1].f_Weight = 0.2f;
    l0->dst_Channels[7].f_Weight = 0.1f;
    EVE_EventStoreShape(r.Add(), o);
    l0->dst_Channels[1].f_Weight = 0.6f;
    // With no length there is no fraction to work out, so this event must yield 0 and not divide
    // by its duration.
    EVE_EventStoreShape(r.Add(0), o);
    struct Case {
        uint16_t index;
        float time;
        float a;
    };
    // Half-way through the first: a = 0.5; the second has no length: a = 0
    // (and, the last of a track that does not loop, no next: its own).
    for (const Case& c : {Case{0, 0.05f, 0.5f}, Case{1, 0.0f, 0.0f}}) {
        r.Stand(c.index, c.time);
        // Played without the player again. This kind also looks at the following event, so the
        // track and state are set along with the object.
        EVE_gpst_Context->pst_GO = o;
        EVE_gpst_Context->pst_CurrentTrack = r.track;
        EVE_gpst_Context->pst_CurrentState = r.state;
        EVE_PlaySpecialEvent(r.At(c.index), r.state);
        EXPECT_FLOAT_EQ(EVE_gst_WeightBlend.f_A, c.a);
        EXPECT_FLOAT_EQ(EVE_gst_WeightBlend.af_Next[1], 0.6f);
        EXPECT_FLOAT_EQ(EVE_gst_WeightBlend.af_This[7], 0.1f);
    }
    // Still holds the result of the last case, event 1, whose own weight is 0.6; event 0 would
    // have left 0.2.
    EXPECT_FLOAT_EQ(EVE_gst_WeightBlend.af_This[1], 0.6f);
}

TEST_F(RecordedStates, ScriptedPoseKeepsTenEntriesAndInterpolates) {
    OBJ_tdst_GameObject* o = Plain();
    MDF_tdst_ScriptedPose source{};
    source.l_Count = 12;
    auto* pose = static_cast<MDF_tdst_ScriptedPose*>(Give(o, MDF_C_Type_ScriptedPose, &source)->p_Data);
    ASSERT_EQ(pose->l_Capacity, 12);
    // Each slot number equals its index, so a restored entry can be told from its neighbours.
    for (int i = 0; i < 12; ++i) pose->dst_Entries[i] = {Translation(0.0f), i, 1};
    Ring r = MakeRing(o, EVE_C_EventType_Recorded, 16);
    EVE_EventStoreModifier31(r.Add(), o);
    EXPECT_EQ(reinterpret_cast<const EVE_tdst_PoseState*>(r.At(0)->ul_Data)->l_Count, 10);
    for (int i = 0; i < 12; ++i) pose->dst_Entries[i].st_Matrix = Translation(4.0f);
    EVE_EventStoreModifier31(r.Add(), o);
    // Matrices are blended between the two events, but the slot is expected back as the whole
    // number stored, 3.
    pose->dst_Entries[3].l_Slot = -7;
    r.Stand(1, 0.0f);
    // Half-way into event 0, so x = 0 + 0.5 * 4 = 2. Playback also lowers the live count from 12
    // to the 10 entries the record holds, and leaves entries 10 and 11 as they were.
    r.Play(-0.05f);
    EXPECT_EQ(pose->l_Count, 10);
    EXPECT_NEAR(pose->dst_Entries[9].st_Matrix.T.x, 2.0f, 1e-4f);
    EXPECT_EQ(pose->dst_Entries[3].l_Slot, 3);
    EXPECT_FLOAT_EQ(pose->dst_Entries[11].st_Matrix.T.x, 4.0f);  // beyond the slice
}

TEST_F(RecordedStates, SecondaryActionsStartAndEndBothWays) {
    KitBuilder k(2);
    k.Add(0, {Animation({60})});
    k.Add(1, {Animation({60})});
    OBJ_tdst_GameObject* o = Animated(k.kit, OBJ_C_IdentityFlag_SecondaryAction);
    ANI_tdst_Data* d = Data(o);
    ASSERT_NE(d->pst_Secondary, nullptr);
    ACT_SetSecondaryAction(d->pst_Secondary, o, 1, 1);
    ASSERT_TRUE(ANI_HasSecondaryAction(d));
    Ring r = MakeRing(o, EVE_C_EventType_Recorded, 8);
    // Event 0 records secondary action 1 as running. Event 1, stored after it was ended, records
    // -1 for none.
    EVE_EventStoreSecondaryAction(r.Add(), o);
    ACT_EndSecondaryAction(o);
    EVE_EventStoreSecondaryAction(r.Add(), o);
    EXPECT_EQ(reinterpret_cast<const EVE_tdst_SecondaryState*>(r.At(1)->ul_Data)->l_Action, -1);
    // Cleared so that the 1 expected after playing back must come from event 0.
    d->pst_Secondary->uw_BlendAction = 0;
    r.Stand(1, 0.0f);
    r.Play(-0.05f);
    EXPECT_TRUE(ANI_HasSecondaryAction(d));
    EXPECT_EQ(d->pst_Secondary->uw_BlendAction, 1);
    // From 0.05 s in event 0 this reaches 0.05 s in event 1, and its -1 ends the action even that
    // far into the event.
    r.Play(0.1f);
    EXPECT_FALSE(ANI_HasSecondaryAction(d));
}

TEST_F(RecordedStates, AnimationEventsSetTheRecordedActionBothWays) {
    KitBuilder k(2);
    k.Add(0, {Animation({60})});
    k.Add(1, {Animation({30})});
    OBJ_tdst_GameObject* o = Animated(k.kit);
    ANI_tdst_Data* d = Data(o);
    ACT_SetAction(o, 0, 1, nullptr);
    d->uw_NextAction = ANI_C_NoAction;
    Ring r = MakeRing(o, EVE_C_EventType_Recorded, 1);
    EVE_EventStoreAnimation(r.Add(60), d);
    ACT_SetAction(o, 1, 1, nullptr);
    // The two events differ in the next action as well as the current one: none in event 0 and 0
    // in event 1. Each direction therefore has both to change.
    d->uw_NextAction = 0;
    EVE_EventStoreAnimation(r.Add(60), d);
    EVE_EventResetAnim(r.Add(60));
    EXPECT_EQ(reinterpret_cast<const EVE_tdst_AnimState*>(r.At(2)->ul_Data)->l_Action, -1);
    // Back into the first: action 0, 0.5 s of the recorder's scale into it.
    r.Stand(1, 0.0f);
    const float back = 0.5f * EVE_RecorderSpeed();
    // Makes event 0 last twice the distance played back, so the player stops in its middle.
    // Dividing the recorder's speed out again gives 0.5 s on the layer; at a speed of 1 the event
    // would have 60 frames and the step would be 0.5 s.
    r.track->pst_AllEvents[0].uw_NumFrames = static_cast<uint16_t>(2 * back * 60.0f);
    r.Play(-back);
    EXPECT_EQ(r.state->uw_Index, 0);
    EXPECT_EQ(d->uw_CurrentAction, 0);
    EXPECT_NEAR(Time(L0(o)), 0.5f, 1e-3f);
    EXPECT_EQ(d->uw_NextAction, ANI_C_NoAction);
    // Forwards into the second: action 1; a "none" event changes nothing.
    r.Stand(1, 0.0f);
    r.Play(0.001f);
    EXPECT_EQ(d->uw_CurrentAction, 1);
    EXPECT_EQ(d->uw_NextAction, 0);
    r.Stand(2, 0.0f);
    // Event 2 holds -1, so action 1 from the step before must still be current.
    r.Play(0.001f);
    EXPECT_EQ(d->uw_CurrentAction, 1);
}

// At 60 frames a second item 0 takes 0.5 s per repeat, 1 s in all, and item 1 takes 1 s, so a full
// pass is 2 s. A time of 0.75 lies 0.25 s into the second repeat, and 2.25 is 0.25 s past the end:
// back in item 0 when it loops, or held at 1 s of item 1 when it does not.
TEST_F(RecordedStates, ReplayWalksItemsRepeatsAndTheLoopItem) {
    // Item 0: 30 frames twice; item 1: 60 frames once; loop item 0, or none.
    struct Case {
        uint8_t loop;
        float t;
        uint8_t item;
        uint8_t repeats_left;
        float time;
    };
    const Case cases[] = {
        {0, 0.25f, 0, 2, 0.25f},   // first repeat of item 0
        {0, 0.75f, 0, 1, 0.25f},   // its second repeat
        {0, 1.5f, 1, 1, 0.5f},     // item 1
        {0, 2.25f, 0, 3, 0.25f},   // looped back: repeats + 1 loop - 0 done
        {255, 2.25f, 1, 1, 1.0f},  // no loop: the end of the last item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << int(c.loop) << " t " << c.t);
        KitBuilder k(1);
        ACT_tdst_Action* a = k.Add(0, {Animation({30}), Animation({60})}, c.loop);
        a->dst_Items[0].uc_Repeats = 2;
        // Bits above the low four are set on purpose: only the 3 may reach the layer flags.
        a->dst_Items[1].uc_Mode = 0x23;
        OBJ_tdst_GameObject* o = Animated(k.kit);
        ANI_tdst_Data* d = Data(o);
        ACT_SetAction(o, 0, 1, nullptr);
        // The replay must work out its position from t alone, so the layer starts at zero.
        ANI_SetLayerTime(L0(o), 0.0f);
        EVE_ReplayAction(o, d, c.t);
        EXPECT_EQ(d->uc_CurrentItem, c.item);
        EXPECT_EQ(d->uc_RepeatsLeft, c.repeats_left);
        EXPECT_NEAR(Time(L0(o)), c.time, 1e-3f);
        // The mask keeps the four mode bits and 0x80, so this also checks that 0x80 is clear.
        EXPECT_EQ(L0(o)->uw_Flags & 0x8F, a->dst_Items[c.item].uc_Mode & 0xF);
    }
}

}  // namespace
}  // namespace recordtest
