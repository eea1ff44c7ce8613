// The hero's message track (run by his stick-and-powers track on track 0):
// cinematic starts and ends, saving his state, and the hurt dispatch.

#include <string>
#include <vector>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Hero/TarvoMessages.h"
#include "GameScripts/Hero/TarvoSetup.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

namespace {

// Filled through the watcher below, so a test can count how many errors the engine reported. It is
// global and outlives each test, hence the clearing in SetUp and again before each hurt case.
std::vector<std::string> g_errors;
void WatchErrors(const char* text) { g_errors.emplace_back(text); }

class Messages : public herofight::FightTest {
protected:
    void SetUp() override {
        FightTest::SetUp();
        // These three tracks only need to be there for him to be handed to or found on. The
        // messages track gets no recorder, because its own code is what runs here.
        BindRecorder(Tarvo_C_Key_trk_Movement);
        BindRecorder(Tarvo_C_Key_trk_FightStance);
        BindRecorder(Tarvo_C_Key_trk_PushRotatingLever);
        AI_gpfn_DiagErrorWatch = WatchErrors;
        g_errors.clear();
    }
    void TearDown() override {
        // The watch is a global pointer. Left set, it would keep feeding this list after the test
        // is over.
        AI_gpfn_DiagErrorWatch = nullptr;
        FightTest::TearDown();
    }
    void Load() {
        // The hold's visual, which a hurt hides.
        AddManifest(R"(
[particles 0x0B1F0020]
count = 4
flags = 0x40

[object 0x2E005825]
world = 0x0B100003
name = "HoldVisual"
identity = BaseObject Visual
position = 0 -16 0
graphic = 0x0B1F0020
)");
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_Messages, Tarvo_C_Key_trk_Movement,
                                           Tarvo_C_Key_trk_FightStance, Tarvo_C_Key_trk_PushRotatingLever}));
        V<int32_t>(Tarvo_mi_CinematicDepth) = 0;
    }
    // Only queues the message; it is handled when the message track next runs. The tests use type
    // 7 for the track's orders (id 1 saves, 2 starts a cinematic, 3 ends one) and type 1 for a
    // hurt, whose id is a packed attack id and whose value is the damage. Fields without an
    // argument stay zero.
    void Send(OBJ_tdst_GameObject* from, int32_t type, int32_t id, int32_t parameter = 0, float value = 0.0f) {
        AI_Message m{};
        m.pst_Sender = from;
        m.i_Type = type;
        m.i_Id = id;
        m.i_Param = parameter;
        m.f_Value1 = value;
        AI_EvalFunc_MSGSend_C(hero, &m);
    }
};

TEST_F(Messages, AStartAndItsEndRunInTheirOrderOnlyFromOneSender) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        bool same_sender;
        int32_t depth, pad, state;
    };
    // From one sender the depth goes 0, 1, 0 and pad input is back on. With two senders the end is
    // handled first, at depth 0, where it lowers nothing; the start then leaves depth 1, pad input
    // off and state 17.
    const Case cases[] = {
        {"start then end from A: the start runs first", true, 0, 1, 10},
        {"the end of another sender runs first", false, 1, 0, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        V<int32_t>(Tarvo_mi_CinematicDepth) = 0;
        V<int32_t>(Tarvo_mb_PadInputEnabled) = 1;
        V<int32_t>(Tarvo_mi_BehaviourState) = 3;
        // The end hands him to the fight stance (the movement track needs a
        // game state this fixture does not have).
        V<int32_t>(Tarvo_mi_RestoreMove) = 2;
        Send(actor_a, 7, 2);  // oldest
        Send(c.same_sender ? actor_a : actor_b, 7, 3);
        // One frame has to empty the queue: both messages are handled in the same run of the
        // track.
        RunFrames(1);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(hero), 0);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_CinematicDepth), c.depth);
        EXPECT_EQ(V<int32_t>(Tarvo_mb_PadInputEnabled), c.pad);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), c.state);
        SetTrack(2, 0);  // the movement the end handed him to is not run here
    }
}

TEST_F(Messages, NestedStartsNeedTwoEndsAndAnEndWithParameter2KeepsHimFrozen) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Send(actor_a, 7, 2);
    RunFrames(1);
    Send(actor_a, 7, 2);
    // Each start gets a frame of its own, and the depth counts both.
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_CinematicDepth), 2);
    // Neither of the handler's two answers, so the checks below prove that it wrote one.
    int32_t handled = -1;
    AI_Message end{};
    end.i_Type = 7;
    end.i_Id = 3;
    // Passed straight to the handler instead of being queued, so that its answer can be read. This
    // end carries no sender.
    AsTrack2([&] { Tarvo_fn_ProcessControlMessage(hero, &handled, &end); });
    EXPECT_EQ(handled, 0) << "the first end only lowers the depth";
    EXPECT_EQ(V<int32_t>(Tarvo_mi_CinematicDepth), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 17);
    // The last end, parameter 2: pad input stays off, nothing else moves.
    E<int32_t>(Tarvo_ab_WeaponActive_Data, 0) = 1;
    // Noted before the call: an end that hands him on would change this track, and parameter 2
    // must leave it alone.
    AI_Function* track2 = TrackOf(2);
    end.i_Param = 2;
    AsTrack2([&] { Tarvo_fn_ProcessControlMessage(hero, &handled, &end); });
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_CinematicDepth), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_PadInputEnabled), 0);
    EXPECT_EQ(E<int32_t>(Tarvo_ab_WeaponActive_Data, 0), 1);
    EXPECT_EQ(TrackOf(2), track2);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 17);
}

TEST_F(Messages, HurtsAreIgnoredSwallowedOrTaken) {
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* visual = Object(Tarvo_C_Obj_EffectVisual);
    const int32_t melee = AI_i_PackAttackId({4, 1, 0, 1, 0, 0, 0});
    struct Case {
        const char* what;
        int32_t pad, action, state, id;
        bool lever;
        bool released;  // the held object let go and the hold visual hidden
        int32_t life;
        size_t reports;
    };
    // Three outcomes: an ignored hurt leaves the held object and the life alone, a swallowed one
    // makes him let go but costs no life, and a taken one does both, 100 - 10 = 90. Only the
    // unknown category also reports an error.
    const Case cases[] = {
        {"pad input off", 0, 1, 10, melee, false, false, 100, 0},
        {"in action 382", 1, 382, 10, melee, false, false, 100, 0},
        {"in action 383", 1, 383, 10, melee, false, false, 100, 0},
        {"on the lever track", 1, 1, 25, melee, true, false, 100, 0},
        {"dead (state 21): swallowed", 1, 1, 21, melee, false, true, 100, 0},
        {"state 23: swallowed", 1, 1, 23, melee, false, true, 100, 0},
        {"sub-kind 2: ignored silently", 1, 1, 3, AI_i_PackAttackId({4, 2, 0, 1, 0, 0, 0}), false, false, 100, 0},
        {"category 3: reported", 1, 1, 3, AI_i_PackAttackId({3, 1, 0, 1, 0, 0, 0}), false, false, 100, 1},
        {"a melee hit is taken", 1, 1, 3, melee, false, true, 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_errors.clear();
        V<int32_t>(Tarvo_mi_Life) = 100;
        V<int32_t>(Tarvo_mb_PadInputEnabled) = c.pad;
        V<int32_t>(Tarvo_mi_CurrentAction) = c.action;
        V<int32_t>(Tarvo_mi_BehaviourState) = c.state;
        V<int32_t>(Tarvo_mi_MoveId) = 0;
        V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(actor_b);
        SetTrack(2, c.lever ? Tarvo_C_Key_trk_PushRotatingLever : 0);
        // The bit starts clear in each case, so finding it set afterwards means that this hurt hid
        // the visual.
        AI_EvalFunc_OBJVisualFlagsSet_C(visual, 0, 0x40000);
        Send(actor_a, 1, c.id, 0, 10.0f);
        // The track's own frame would run the pad-driven tracks too: call
        // it as track 0 does, once.
        {
            // The context has to stay alive during the call. The current track is a global, so it
            // is put back afterwards for the code that runs next.
            AI_ProcedureContext context(hero);
            const int32_t track = AI_gi_CurrentTrack;
            AI_gi_CurrentTrack = 0;
            Tarvo_trk_Messages();
            AI_gi_CurrentTrack = track;
        }
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), c.released ? 0u : plat::ToEngineAddress(actor_b));
        EXPECT_EQ((AI_EvalFunc_OBJVisualFlagsGet_C(visual) & 0x40000) != 0, c.released);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), c.life);
        EXPECT_EQ(g_errors.size(), c.reports);
    }
}

TEST_F(Messages, SavingWritesLifeAndTheMendedProgressWord) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The record the save writes to; the same key selects it again below.
    V<uint32_t>(Tarvo_mk_FactoryKey) = 0x0B1F0001u;
    V<int32_t>(Tarvo_mi_BehaviourState) = 24;
    V<int32_t>(Tarvo_mi_LifeMax) = 240;
    V<int32_t>(Tarvo_mi_Life) = 30;
    V<int32_t>(Tarvo_mi_TimeUnitFill) = 40;
    V<int32_t>(Tarvo_mi_WeaponIndex) = 3;
    V<int32_t>(Tarvo_mi_TimeCharges) = 2;
    V<int32_t>(Tarvo_mi_MaxTimeCharges) = 4;
    V<int32_t>(Tarvo_mi_TimeUnits) = 8;
    V<int32_t>(Tarvo_mi_MaxTimeUnits) = 8;
    V<int32_t>(Tarvo_mi_TimeChargeFill) = 5;
    Send(actor_a, 7, 1);
    RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(0x0B1F0001u));
    // Both life values are saved as 250, although he was given 30 of 240: neither number is copied
    // as it stands.
    EXPECT_EQ(AI_EvalFunc_FACTValueGet_C(0), 250);
    EXPECT_EQ(AI_EvalFunc_FACTValueGet_C(1), 250);
    // The fields checked here were all given different values, so two swapped fields would show.
    const Tarvo_tdst_TimePowerWord w = Tarvo_UnpackTimePowerWord(AI_EvalFunc_FACTValueGet_C(2));
    EXPECT_EQ(w.i_UnitFill, 40);
    EXPECT_EQ(w.i_WeaponIndex, 3);
    EXPECT_EQ(w.i_Charges, 2);
    EXPECT_EQ(w.i_MaxCharges, 4);
    EXPECT_EQ(w.i_Units, 8);
    EXPECT_EQ(w.i_ChargeFill, 5);
}

TEST(ProgressWord, FieldsAreClampedToTheirWidthsAndNeverRunIntoTheNext) {
    struct Case {
        Tarvo_tdst_ProgressFields in;
        int32_t word;
    };
    // The oversized inputs tell clamping from cutting off high bits: 9 cut to 3 bits would give 1,
    // not 7, and 300 cut to 8 bits would give 44, not 255. A weapon index of 5 written whole at
    // bit 29 would reach the sign bit; held to 3, it keeps the word positive.
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0}, 1},
        {{9, 0, 0, 0, 0, 0, 0}, 7},                       // fill 3 bits: 9 clamps to 7
        {{0, 20, 0, 0, 0, 0, 0}, 15 << 3},                // charges 4 bits
        {{0, 0, 0, 0, 0, 300, 0}, 255 << 21},             // unit fill 8 bits
        {{0, 0, 0, 0, 0, 40, 3}, (40 << 21) | (3 << 29)},  // the fill the old reader lost
        {{0, 0, 0, 0, 0, 0, 5}, 3 << 29},                 // weapon index in 2 of its 3 bits
        {{0, 0, 0, 40, 0, 0, 0}, 31 << 11},
        {{-3, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Tarvo_PackProgressWord(c.in), c.word) << std::hex << c.word;
}

}  // namespace
