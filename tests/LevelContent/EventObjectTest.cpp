// The event object: a start runs its slots by kind and waits for the
// active ones, then applies the end state; type 111 jumps to the end; a
// finished one restored at start-up applies its end state silently; a
// running one may be saved as finished; the rewind puts an unfinished one
// back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/EventObject.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using leveltest::Hex;

constexpr uint32_t kTracks = 0x0B1D0D00u;   // the event-track slot's list: one track of 20 frames
constexpr uint32_t kTracked = 0x0B1D0D01u;  // the event-track slot
constexpr uint32_t kOwner = 0x0B1D0D10u;

// One message as a receiver got it. Objects are held as engine address words, 0 for none, so rows
// can be written as plain numbers; second is pst_Object2.
struct Heard {
    int32_t type, id;
    uint32_t sender, second;
    bool operator==(const Heard& o) const {
        return type == o.type && id == o.id && sender == o.sender && second == o.second;
    }
};
// Test output shows type and id only, so two rows that differ in sender or second object look
// alike in a failure.
std::ostream& operator<<(std::ostream& os, const Heard& h) { return os << h.type << "/" << h.id; }

// Turns a function key into the pointer a track slot holds, for comparing with apst_Tracks; an
// unresolved key gives null.
AI_Function* Fn(uint32_t key) {
    const uint32_t word = AI_ResolveKey(AI_REF_Function, key);
    return word ? static_cast<AI_Function*>(plat::FromEngineAddress(word)) : nullptr;
}

uint32_t W(const OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

// Slots: 0 animated (kind 1, active), 1 event tracks (kind 2, active),
// 2 scripted and inactive (kind 3: sent its start message), 3 scripted and
// active (sends nothing, done at once), 4 animated and inactive.
class Event : public leveltest::LevelTest {
protected:
    void Build(std::vector<std::string> values = {}) {
        // The track's 20 frames of waiting are what the tests count against: 7 frames in it still
        // runs, after 25 it is over.
        AddManifest("[tracklist " + Hex(kTracks) + "]\ntrack = stop\nwait = 20\n\n[object " + Hex(kTracked) +
                    "]\nworld = 0x0B100003\nname = \"Tracked\"\nidentity = BaseObject ExtendedObject Events\n"
                    "position = 0 4 0\ntracks = " + Hex(kTracks) + "\n");
        // These two have actions, as the event plays action 1 on an animated slot and the rewind
        // goes back to action 0. The others just need a message box.
        for (const char* n : {"Animated", "Idle"}) Receiver(n, 3);
        for (const char* n : {"Scripted", "Quiet", "EndTarget", "Notified"}) Receiver(n, 0);
        AddPlain("Fx", {0.0f, -8.0f, 0.0f});
        AddPlain("Waypoint", {3.0f, 3.0f, 0.0f});
        scriptmodel::ModelObject e;
        e.name = "Event";
        e.layout = "EventObject";
        e.functions = {EventObject_C_Key_trk_Check,    EventObject_C_Key_trk_Init, EventObject_C_Key_trk_WaitDone,
                       EventObject_C_Key_trk_Messages, EventObject_C_Key_trk_Save, EventObject_C_Key_trk_RewindReset};
        values.push_back("mk_owner " + std::to_string(kOwner));
        e.values = std::move(values);
        Add(e);
        Load();
        Prepare();
    }
    void Receiver(const std::string& name, int actions) {
        scriptmodel::ModelObject o;
        o.name = name;
        o.layout = "RegistryMarker";
        o.position = {0.0f, 6.0f, 0.0f};
        o.actions = actions;
        Add(o);
        names_.push_back(name);
    }
    // Wires the slots and runs the start-up functions.
    void Prepare() {
        // Apart from Build because a reload brings back objects without this wiring; the reload
        // tests call it again.
        RunFrames(1);
        me = Named("Event");
        for (const auto& n : names_) AI_EvalFunc_MSGBoxEnable_C(Named(n));
        const struct {
            OBJ_tdst_GameObject* o;
            int kind, active;
        } slots[] = {{Named("Animated"), 1, 1},
                     {Object(kTracked), 2, 1},
                     {Named("Scripted"), 3, 0},
                     {Named("Quiet"), 3, 1},
                     {Named("Idle"), 1, 0}};
        for (int i = 0; i < 5; ++i) {
            SetObject(me, "mo_Slots", slots[i].o, i);
            SetInt(me, "mi_Kind", slots[i].kind, i);
            SetInt(me, "mi_Active", slots[i].active, i);
            // Start message 2/500 + i, end message 2/600 + i.
            SetInt(me, "mi_StartMessage", 2, 2 * i);
            // Pairs of type and id: slot 2 uses entries 4 and 5, holding 2 and 502.
            SetInt(me, "mi_StartMessage", 500 + i, 2 * i + 1);
            SetInt(me, "mi_EndMessage", 2, 2 * i);
            SetInt(me, "mi_EndMessage", 600 + i, 2 * i + 1);
            SetInt(me, "mi_EndHidden200000", 1, i);
        }
        SetObject(me, "mo_EndTarget", Named("EndTarget"));
        SetObject(me, "mo_Notified0", Named("Notified"));
        // The wiring must stand before these run, since Init may load a finished record and apply
        // the end state to the slots at once.
        RunAs(me, EventObject_trk_Check, 0);
        RunAs(me, EventObject_trk_Init, 0);
    }
    OBJ_tdst_GameObject* Named(const std::string& n) { return Object(std::string_view(n)); }
    static std::vector<Heard> Drain(OBJ_tdst_GameObject* o) {
        std::vector<Heard> out;
        // Each message is copied out before the next one is taken, and the box is empty
        // afterwards, so a later check sees new messages alone.
        while (AI_EvalFunc_MSGCount_C(o) > 0) {
            const AI_Message* m = AI_EvalFunc_MSGTakeLast_C(o);
            out.push_back({m->i_Type, m->i_Id, W(m->pst_Sender), W(m->pst_Object2)});
        }
        return out;
    }
    void Send(int32_t type, int32_t id = 0, OBJ_tdst_GameObject* from = nullptr) {
        AI_Message m{};
        m.i_Type = type;
        m.i_Id = id;
        m.pst_Sender = from;
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    void EndAnimation(OBJ_tdst_GameObject* o) {
        // Raises the ended flag of layer 0 in place of a real animation running out; without such
        // a layer nothing happens.
        if (ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(o), 0)) l0->uw_Flags |= ANI_C_LayerEnded;
    }
    static bool Hidden200000(OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & 0x200000u) != 0; }
    // (A message sent without a sender carries the running object, the event
// object, as its sender.)
// The end state's traces on the receivers: true when it was applied loudly.
    void ExpectEnd(bool loud) {
        using V = std::vector<Heard>;
        // A silent end sends these receivers nothing, but the hidden flag checked at the bottom is
        // set either way. The checks drain the boxes, so start messages still lying there have to
        // be taken out before the call.
        const V scripted = loud ? V{{2, 602, W(me), 0}} : V{};
        const V quiet = loud ? V{{2, 603, W(me), 0}} : V{};
        const V notified = loud ? V{{110, 0, W(me), W(me)}} : V{};
        EXPECT_EQ(Drain(Named("Scripted")), scripted);
        EXPECT_EQ(Drain(Named("Quiet")), quiet);
        EXPECT_EQ(Drain(Named("EndTarget")).size(), loud ? 1u : 0u);
        EXPECT_EQ(Drain(Named("Notified")), notified);
        for (const char* n : {"Animated", "Scripted", "Quiet", "Idle"}) EXPECT_TRUE(Hidden200000(Named(n))) << n;
    }
    OBJ_tdst_GameObject* me = nullptr;
    std::vector<std::string> names_;
};

TEST_F(Event, AStartRunsTheSlotsByKindWaitsForTheActiveOnesAndEnds) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_EQ(InstanceOf(me)->apst_Tracks[0], Fn(EventObject_C_Key_trk_Messages));
    Send(110);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Started"), 1);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(Named("Animated")), 1);
    EXPECT_NE(AI_EvalFunc_ACTCurrentActionGet_C(Named("Idle")), 1);
    EXPECT_FALSE(EVE_TrackIsStopped(Object(kTracked), 0));
    // Only the inactive scripted slot hears its start message.
    EXPECT_EQ(Drain(Named("Scripted")), (std::vector<Heard>{{2, 502, W(me), 0}}));
    EXPECT_TRUE(Drain(Named("Quiet")).empty());
    // State 2 means done: the inactive slots reach it right at the start, so the wait is for the
    // active ones.
    EXPECT_EQ(GetInt(me, "mi_SlotState", 2), 2);
    EXPECT_EQ(GetInt(me, "mi_SlotState", 4), 2);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[2], Fn(EventObject_C_Key_trk_WaitDone));
    // The animated slot is waited for even after the tracks end.
    RunFrames(30);
    EXPECT_EQ(GetInt(me, "mi_Finished"), 0);
    EXPECT_FALSE(Hidden200000(Named("Idle")));
    EndAnimation(Named("Animated"));
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Finished"), 1);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[2], nullptr);
    ExpectEnd(true);
    // A second start is ignored.
    Send(110);
    RunFrames(2);
    EXPECT_TRUE(Drain(Named("Scripted")).empty());
}

TEST_F(Event, TheTracksAreWaitedForToo) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // 2/206 starts the event just as 110 does.
    Send(2, 206);
    RunFrames(2);
    EndAnimation(Named("Animated"));
    // Reverse of the case above: the animation is over, but just 7 frames have passed since the
    // start message and the tracks need 20.
    RunFrames(5);
    EXPECT_EQ(GetInt(me, "mi_Finished"), 0);
    RunFrames(20);
    EXPECT_EQ(GetInt(me, "mi_Finished"), 1);
}

TEST_F(Event, TypeOneElevenJumpsToTheEndOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Send(110);
    RunFrames(1);
    // Takes away 2/502 so that ExpectEnd finds the end message alone.
    Drain(Named("Scripted"));
    Send(111);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Finished"), 1);
    // The jump marks each slot done, active or not, although animation and tracks had not run out.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetInt(me, "mi_SlotState", i), 2) << i;
    ExpectEnd(true);
    // Gives the waited-for slots their normal end as well; the box of EndTarget stays empty, so
    // the end does not run twice.
    EndAnimation(Named("Animated"));
    RunFrames(30);
    EXPECT_TRUE(Drain(Named("EndTarget")).empty());
}

TEST_F(Event, MessageOneOFourMarksItsSenderDone) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Send(110);
    // After 25 frames the tracks are through and the animated slot is the last one open.
    RunFrames(25);
    EXPECT_EQ(GetInt(me, "mi_Finished"), 0);
    // The animated slot never ends its action; its 104 marks it done, with a
    // report since it is no scripted slot.
    Send(104, 0, Named("Animated"));
    RunFrames(2);
    EXPECT_EQ(GetInt(me, "mi_Finished"), 1);
    EXPECT_EQ(ReportsOf("EventObject : message 104 from a slot that is not a scripted object"), 1);
}

TEST_F(Event, AFinishedOneRestoredAtStartUpEndsSilently) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Send(111);
    RunFrames(1);
    ExpectEnd(true);
    // Written by 7/1, committed, then read back by Init within Prepare, which finishes the event
    // without the wait track.
    Send(7, 1);
    RunFrames(1);
    AI_EvalFunc_FACTCommitAll_C();
    ENG_ReinitAllWorlds();
    ASSERT_NO_FATAL_FAILURE(Prepare());
    EXPECT_EQ(GetInt(me, "mi_Finished"), 1);
    ExpectEnd(false);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[2], nullptr);
}

TEST_F(Event, ARunningOneIsSavedAsFinishedOnlyWithItsFlag) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The order matters: the reload with flag 0 leaves an unfinished event that can start again,
    // whereas a finished one would ignore the second 110.
    for (const int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        SetInt(me, "mi_SaveRunningAsFinished", flag);
        Send(110);
        RunFrames(1);
        Send(7, 1);
        RunFrames(1);
        AI_EvalFunc_FACTCommitAll_C();
        ENG_ReinitAllWorlds();
        ASSERT_NO_FATAL_FAILURE(Prepare());
        EXPECT_EQ(GetInt(me, "mi_Finished"), flag);
    }
}

TEST_F(Event, TheEffectCopyStandsAtTheWaypointWhileItRunsAndGoesOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetObject(me, "mo_EffectTemplate", Named("Fx"));
    // Without a waypoint there is no place for the copy, so the start reports it and makes none.
    Send(110);
    RunFrames(1);
    EXPECT_EQ(ReportsOf("The FX has not reference WP to be applied to"), 1);
    EXPECT_EQ(GetReference(me, "mo_EffectCopy"), 0u);
    // Again with its waypoint.
    Send(111);
    RunFrames(1);
    // Clears both flags by hand, as a finished event ignores a start.
    SetInt(me, "mi_Started", 0);
    SetInt(me, "mi_Finished", 0);
    SetObject(me, "mo_Waypoint", Named("Waypoint"));
    Send(110);
    RunFrames(1);
    // The reference is read into a local, since the event clears its own field at the end and the
    // copy is looked up once more after that.
    const uint32_t copy = GetReference(me, "mo_EffectCopy");
    OBJ_tdst_GameObject* made = AI_pst_LiveObject(copy);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, Named("Fx"));
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(made, &at);
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(at.y, 3.0f);
    Send(111);
    RunFrames(1);
    EXPECT_EQ(GetReference(me, "mo_EffectCopy"), 0u);
    EXPECT_EQ(AI_pst_LiveObject(copy), nullptr);
    // A further end finds nothing left to destroy.
    EventObject_fn_Finish(me, 1);
    EXPECT_EQ(GetReference(me, "mo_EffectCopy"), 0u);
}

TEST_F(Event, AnyNonZeroSavedValueCountsAsFinished) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Whatever is not 0 ends up as exactly 1 in mi_Finished, so 7 and -1 come out as 1.
    for (const auto& [saved, finished] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{7, 1}, std::pair{-1, 1}}) {
        {
            AI_ProcedureContext context(me);
            ASSERT_TRUE(LevelObj_bSaveSelect(kOwner, nullptr));
            LevelObj_StoreInt(saved);
        }
        // Clears the flag from the previous row so that Load decides.
        SetInt(me, "mi_Finished", 0);
        EventObject_fn_Load(me);
        EXPECT_EQ(GetInt(me, "mi_Finished"), finished) << saved;
    }
}

TEST_F(Event, TheRewindPutsAnUnfinishedOneBack) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_ResetMode[0] 1"}));
    ASSERT_NE(EventTrackPlayerManager_gpst, nullptr);
    Send(110);
    RunFrames(1);
    ASSERT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(Named("Animated")), 1);
    ASSERT_FALSE(EVE_TrackIsStopped(Object(kTracked), 0));
    // This manager state is shared beyond the test, so it is changed through a reference and put
    // back at the end.
    uint32_t& state = EventTrackPlayerManager_gpst->ul_State;
    const uint32_t saved = state;
    // 4 comes first and must change nothing, which leaves the event running for 5, the state that
    // resets.
    for (const uint32_t s : {4u, 5u}) {
        state = s;
        RunAs(me, EventObject_trk_RewindReset, 3);
        // Reset mode 1 replays action 0; mode 0 stops the event tracks.
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(Named("Animated")), s == 5 ? 0 : 1) << s;
        EXPECT_EQ(EVE_TrackIsStopped(Object(kTracked), 0) != 0, s == 5) << s;
    }
    state = saved;
}

}  // namespace
