// The event-track script functions 15200-15216, run as nodes on a target
// object whose list has a track in its second event, a stopped track and a
// running track without events.

#include <functional>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "ScriptRun/ScriptRunFixture.h"
#include "TrackBuilder.h"

namespace eventtest {
namespace {

// Runs small script programs against one object with three event tracks and checks what each does
// to the track states or leaves on the stack. SetUp builds the object and makes it the current
// one, so a program names no target and pushes only its arguments. The table test puts the list
// back to a known position, runs the optional preparation, walks the program, then calls the check
// with the fixture. The other two tests cover an object without a list and the C functions that
// take the object directly.
class Functions : public scriptrun::ScriptRunTest {
public:
    EVE_TrackState& S(int n) { return list->p_States[n]; }
    bool Running(int n) { return S(n).uw_Flags & EVE_C_State_Running; }
    bool Paused(int n) { return S(n).uw_Flags & EVE_C_State_Paused; }

protected:
    void SetUp() override {
        ScriptRunTest::SetUp();
        tracked = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Events);
        tracked->pst_Extended->pst_Ai = instance;
        Tr moving;
        moving.events = {Plain(6), Plain(6)};
        Tr stopped;
        stopped.flags = 0;
        stopped.events = {Plain(12)};
        Tr empty;
        list = Attach(tracked, Build({moving, stopped, empty}));
        // Track 0 stands 0.05 s into its second event, 0.15 s into the track, so a rewind, a seek
        // and no change each give a different result.
        list->p_States[0].uw_Index = 1;
        list->p_States[0].f_Time = 0.05f;
        SetCurrent(tracked);
    }
    void TearDown() override {
        // The AI instance is borrowed from the base fixture, so it is detached before the object
        // is removed.
        tracked->pst_Extended->pst_Ai = nullptr;
        OBJ_GameObject_Remove(tracked, 0);
        ScriptRunTest::TearDown();
    }

    OBJ_tdst_GameObject* tracked = nullptr;
    EVE_TrackList* list = nullptr;
};

struct Case {
    const char* program;
    // Null when the case needs no preparation; the loop tests it before the call.
    std::function<void(EVE_TrackList*)> before;
    // Gets the fixture itself, which is why S, Running and Paused are public.
    std::function<void(Functions&)> check;
};

TEST_F(Functions, EachActsOnTheTargetsList) {
    // Flag 2 is the pause: 1 sets it on the tracks, 0 clears it.
    const auto pause_all = [](EVE_TrackList* l) { EVE_TrackListSetFlag2(l, 1); };
    const Case cases[] = {
        {"func 15200", nullptr,
         [](Functions& f) {
             // Running tracks stay where they are; the stopped one starts.
             EXPECT_EQ(f.S(0).uw_Index, 1);
             EXPECT_NEAR(f.S(0).f_Time, 0.05f, 1e-6f);
             // Track 1 was built with flags 0, so only this call can have set it running.
             EXPECT_TRUE(f.Running(1));
         }},
        {"func 15201", nullptr,
         [](Functions& f) {
             EXPECT_FALSE(f.Running(0) || f.Running(1) || f.Running(2));
             // A stop keeps the position; it does not rewind.
             EXPECT_EQ(f.S(0).uw_Index, 1);
         }},
        {"func 15202", nullptr, [](Functions& f) { EXPECT_TRUE(f.Paused(0) && f.Paused(1) && f.Paused(2)); }},
        {"func 15203", pause_all, [](Functions& f) { EXPECT_FALSE(f.Paused(0) || f.Paused(1) || f.Paused(2)); }},
        {"const int 1\nfunc 15204", nullptr,
         [](Functions& f) {
             EXPECT_TRUE(f.Running(1));
             // Starting track 1 leaves the position of track 0 alone.
             EXPECT_EQ(f.S(0).uw_Index, 1);
         }},
        {"const int 0\nfunc 15204", nullptr, [](Functions& f) { EXPECT_NEAR(f.S(0).f_Time, 0.05f, 1e-6f); }},
        {"const int 0\nfunc 15205", nullptr,
         [](Functions& f) {
             EXPECT_FALSE(f.Running(0));
             EXPECT_TRUE(f.Running(2));
         }},
        {"const int 0\nfunc 15206", nullptr,
         [](Functions& f) {
             EXPECT_TRUE(f.Paused(0));
             EXPECT_FALSE(f.Paused(2));
         }},
        {"const int 2\nfunc 15207", pause_all,
         [](Functions& f) {
             EXPECT_FALSE(f.Paused(2));
             EXPECT_TRUE(f.Paused(0));
         }},
        {"func 15208", nullptr,
         [](Functions& f) {
             // Tracks that run go back to event 0 at time 0, while the stopped one is not started.
             // This is where 15208 differs from 15200.
             EXPECT_EQ(f.S(0).uw_Index, 0);
             EXPECT_EQ(f.S(0).f_Time, 0.0f);
             EXPECT_TRUE(f.Running(0));
             EXPECT_FALSE(f.Running(1));
         }},
        {"const int 0\nfunc 15209", pause_all,
         [](Functions& f) {
             EXPECT_EQ(f.S(0).uw_Index, 0);
             // A restart also lifts the pause, but only on the track named by the argument.
             EXPECT_FALSE(f.Paused(0));
             EXPECT_TRUE(f.Paused(1));
         }},
        {"const int 1\nfunc 15210", nullptr, [](Functions&) { EXPECT_EQ(scriptrun::TopInt(), 1); }},
        {"const int 0\nfunc 15210", nullptr, [](Functions&) { EXPECT_EQ(scriptrun::TopInt(), 0); }},
        // Out of range: no track runs there.
        {"const int 9\nfunc 15210", nullptr, [](Functions&) { EXPECT_EQ(scriptrun::TopInt(), 1); }},
        {"func 15211", nullptr, [](Functions&) { EXPECT_EQ(scriptrun::TopInt(), 0); }},
        // Only the track without events runs: ended.
        {"func 15211", [](EVE_TrackList* l) { EVE_TrackSetRunning(&l->p_States[0], 0); },
         [](Functions&) { EXPECT_EQ(scriptrun::TopInt(), 1); }},
        {"const int 0\nfunc 15212", nullptr,
         [](Functions& f) {
             EXPECT_EQ(f.S(0).uw_Index, 1);
             // The end of a track is its last event at that event's full length, 6 frames or 0.1
             // s, not an index past the last event.
             EXPECT_NEAR(f.S(0).f_Time, 0.1f, 1e-6f);
         }},
        {"const int 2\nfunc 15212", nullptr, [](Functions& f) { EXPECT_EQ(f.S(2).uw_Index, 0); }},
        {"const float 0.15\nfunc 15213", nullptr,
         [](Functions& f) {
             EXPECT_EQ(f.S(0).uw_Index, 1);
             // 0.15 s into the track, less the 0.1 s of event 0, leaves 0.05 s in event 1.
             EXPECT_NEAR(f.S(0).f_Time, 0.05f, 1e-5f);
             EXPECT_NEAR(f.S(1).f_Time, 0.15f, 1e-5f);
             // The seek marks the stopped track as started and moves it to 0.15 s, yet does not
             // set it running.
             EXPECT_TRUE(f.S(1).uw_Flags & EVE_C_State_Started);
             EXPECT_FALSE(f.Running(1));
         }},
        {"func 15214", nullptr, [](Functions&) { EXPECT_NEAR(scriptrun::TopFloat(), 0.2f, 1e-6f); }},
        {"func 15215", nullptr, [](Functions&) { EXPECT_NEAR(scriptrun::TopFloat(), 0.15f, 1e-6f); }},
        // No music (sound is off): the base is -1; 0.5 leaves the tracks, 3 puts them at 2 s.
        {"const float 0.5\nfunc 15216", nullptr, [](Functions& f) { EXPECT_NEAR(f.S(0).f_Time, 0.05f, 1e-6f); }},
        {"const float 3.0\nfunc 15216", nullptr,
         [](Functions& f) {
             EXPECT_EQ(f.S(0).uw_Index, 1);
             EXPECT_EQ(f.S(0).f_Time, 0.0f);
             EXPECT_EQ(f.S(1).uw_Index, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The cases share one list and change its flags and positions, so each begins with a
        // reset. The position is set after the reset, which would undo it, and the preparation
        // comes last so that its flags are still there when the program runs.
        EVE_TrackListResetAll(list);
        S(0).uw_Index = 1;
        S(0).f_Time = 0.05f;
        if (c.before) c.before(list);
        Walk(Function(c.program));
        c.check(*this);
    }
}

TEST_F(Functions, AnObjectWithoutAListIsLeftAlone) {
    SetCurrent(object);
    Walk(Function("func 15211"));
    // Without a list the queries answer as for a finished track: ended 1, stopped 1, time 0.
    EXPECT_EQ(scriptrun::TopInt(), 1);
    Walk(Function("const int 0\nfunc 15210"));
    EXPECT_EQ(scriptrun::TopInt(), 1);
    Walk(Function("func 15215"));
    EXPECT_EQ(scriptrun::TopFloat(), 0.0f);
    Walk(Function("func 15200\nconst float 1.0\nfunc 15213\nconst int 0\nfunc 15212"));
    // The program pushes 1.0 and 0 as arguments. Level 0 shows that both were taken off the stack
    // though there was no list to act on.
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

TEST_F(Functions, DirectBodiesTakeTheirObject) {
    EVE_TrackListStop(tracked);
    EXPECT_EQ(AI_EvalFunc_EVETracksEnded_C(tracked), 1);
    EVE_TrackStart(tracked, 0);
    EXPECT_EQ(EVE_TrackIsStopped(tracked, 0), 0);
    // SetUp left track 0 in event 1; after the stop and the start it is back at event 0.
    EXPECT_EQ(S(0).uw_Index, 0);
    AI_EvalFunc_EVETrackToEnd_C(tracked, 0);
    // The time counts from the start of the track: 0.1 s of event 0 plus 0.1 s of event 1.
    EXPECT_NEAR(AI_EvalFunc_EVETrackTimeGet_C(tracked), 0.2f, 1e-6f);
    EVE_TrackListRestartAll(tracked);
    // RestartAll passes over the stopped track 1, and Restart, called next, sets it running. The
    // names do not tell the two apart.
    EXPECT_FALSE(Running(1));
    EVE_TrackListRestart(tracked);
    EXPECT_TRUE(Running(1));
}

}  // namespace
}  // namespace eventtest
