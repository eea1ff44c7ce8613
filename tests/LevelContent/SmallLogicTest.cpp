// The small logic objects: the AND gate's switching and one-shot, the track
// sequence's waiting, its told objects and its done state across a reload,
// the hit relay's chain, the proximity fader's value and weapon test, the
// type-13 registration, and the shared "play event" procedure.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/LevelContent/SmallLogicObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using leveltest::Hex;

// The sender is part of the comparison, so a message with the right type and id from the wrong
// object still fails. The parameter is not kept; a test that needs it reads the message itself.
struct Heard {
    int32_t type, id;
    OBJ_tdst_GameObject* sender;
    bool operator==(const Heard& o) const { return type == o.type && id == o.id && sender == o.sender; }
};
// Lets a failed comparison print its messages as type/id. Two messages that differ only in their
// sender print alike.
std::ostream& operator<<(std::ostream& os, const Heard& h) { return os << h.type << "/" << h.id; }

// The key resolves to an engine address word, which must be turned into a host pointer before it
// can be compared with a track slot. A zero word means the key did not resolve and gives null.
AI_Function* Fn(uint32_t key) {
    const uint32_t word = AI_ResolveKey(AI_REF_Function, key);
    return word ? static_cast<AI_Function*>(plat::FromEngineAddress(word)) : nullptr;
}

class Logic : public leveltest::LevelTest {
protected:
    // The value watch is a global and the main actors are set outside the fixture, so they are
    // cleared here, before the base class takes the level down. Otherwise the next test could
    // start with a watch or an actor of this one.
    void TearDown() override {
        IO_ProximityFader_gpfn_ValueWatch = nullptr;
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        LevelTest::TearDown();
    }
    // An object that only receives messages (its box is enabled after Load).
    void AddReceiver(const std::string& name, MATH_tdst_Vector at = {0.0f, 9.0f, 0.0f}) {
        // The receiver gets no functions or tracks here, so its messages stay in the box until
        // Drain takes them.
        scriptmodel::ModelObject o;
        o.name = name;
        o.layout = "RegistryMarker";
        o.position = at;
        Add(o);
        receivers_.push_back(name);
    }
    // Names are kept instead of pointers because the objects can be looked up only once loaded.
    // That also lets the same list be enabled again after a reload.
    void EnableReceivers() {
        for (const auto& n : receivers_) AI_EvalFunc_MSGBoxEnable_C(Named(n));
    }
    OBJ_tdst_GameObject* Named(const std::string& n) { return Object(std::string_view(n)); }
    // Every message in the box, newest first; the box is emptied.
    static std::vector<Heard> Drain(OBJ_tdst_GameObject* o) {
        std::vector<Heard> out;
        // The count guards each take, so the message pointer is used without a null check. Its
        // fields are copied out before the next take. Two messages sent as A, B come out as B, A.
        while (AI_EvalFunc_MSGCount_C(o) > 0) {
            const AI_Message* m = AI_EvalFunc_MSGTakeLast_C(o);
            out.push_back({m->i_Type, m->i_Id, m->pst_Sender});
        }
        return out;
    }
    // Unlike AI_EvalFunc_MSGSendId_C, this names a sender, which the gate needs to tell its inputs
    // apart. The fields not set here are zero.
    static void Send(OBJ_tdst_GameObject* to, int32_t type, int32_t id, OBJ_tdst_GameObject* from) {
        AI_Message m{};
        m.pst_Sender = from;
        m.i_Type = type;
        m.i_Id = id;
        AI_EvalFunc_MSGSend_C(to, &m);
    }
    std::vector<std::string> receivers_;
};

// ------------------------------------------------------------------ AND gate

class AndGate : public Logic {
protected:
    void Build(std::vector<std::string> values) {
        for (const char* n : {"In0", "In1", "Stranger"}) AddPlain(n, {0.0f, -5.0f, 0.0f});
        AddReceiver("Out0");
        AddReceiver("Out1");
        scriptmodel::ModelObject g;
        g.name = "Gate";
        g.layout = "IO_AndGate";
        g.functions = {IO_AndGate_C_Key_trk_Messages, IO_AndGate_C_Key_trk_Init, IO_AndGate_C_Key_trk_Start,
                       IO_AndGate_C_Key_fn_Remove};
        g.values = std::move(values);
        Add(g);
        Load();
        RunFrames(1);
        gate = Named("Gate");
        // The receivers are enabled before the gate runs so that none of its messages is missed.
        // Init runs before Start, while the links come later, from Wire, and must be set before
        // the first message is sent.
        EnableReceivers();
        RunAs(gate, IO_AndGate_trk_Init, 0);
        RunAs(gate, IO_AndGate_trk_Start, 0);
    }
    // Without the second input mo_Input1 stays empty, and an empty input must not hold the gate
    // back.
    void Wire(bool second_input) {
        SetObject(gate, "mo_Input0", Named("In0"));
        if (second_input) SetObject(gate, "mo_Input1", Named("In1"));
        SetObject(gate, "mo_Output0", Named("Out0"));
        SetObject(gate, "mo_Output1", Named("Out1"));
    }
    // One message from the sender, one frame; what each output heard.
    std::pair<std::vector<Heard>, std::vector<Heard>> Step(const std::string& from, int32_t type, int32_t id) {
        // Both boxes are emptied at the end of each step, so a result holds just the messages this
        // step caused. One frame is enough for the gate to read its message and answer.
        Send(gate, type, id, Named(from));
        RunFrames(1);
        return {Drain(Named("Out0")), Drain(Named("Out1"))};
    }
    OBJ_tdst_GameObject* gate = nullptr;
};

TEST_F(AndGate, SwitchesWhenEveryUsedInputAgreesAndOnlyThen) {
    // Kinds: on 2 (id 206) and 0 (type 110); off 3 (id 207) and 1 (type 111).
    ASSERT_NO_FATAL_FAILURE(Build({"mi_OnKind0 2", "mi_OnKind1 0", "mi_OffKind0 3", "mi_OffKind1 1"}));
    Wire(true);
    EXPECT_EQ(Fn(IO_AndGate_C_Key_trk_Messages), InstanceOf(gate)->apst_Tracks[0]);
    OBJ_tdst_GameObject* g = gate;
    // Each output has its own kinds, so the two lists differ for the same switch. The expected
    // sender is the gate, not the input that caused it.
    const std::vector<Heard> on0{{2, 206, g}}, on1{{110, 0, g}}, off0{{2, 207, g}}, off1{{111, 0, g}}, none{};
    // Each step starts from the state the one before left, so the order matters. In0 on is one of
    // two and gives nothing; In1 on switches the gate on. In0 off leaves it on, and only In1 off
    // as well switches it off. The last two steps repeat the start to show that the gate can
    // switch again.
    const struct {
        const char* what;
        std::string from;
        int32_t type, id;
        std::vector<Heard> out0, out1;
    } steps[] = {
        {"a stranger changes no input", "Stranger", 110, 0, none, none},
        {"one input on", "In0", 110, 0, none, none},
        {"both on: the gate goes on", "In1", 2, 206, on0, on1},
        {"on again: nothing new", "In1", 110, 0, none, none},
        {"type 111 is no input message", "In0", 111, 0, none, none},
        {"one off: still on", "In0", 2, 207, none, none},
        {"both off: the gate goes off", "In1", 2, 207, off0, off1},
        {"on and on again", "In0", 2, 206, none, none},
        {"the second time", "In1", 110, 0, on0, on1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const auto [out0, out1] = Step(s.from, s.type, s.id);
        EXPECT_EQ(out0, s.out0);
        EXPECT_EQ(out1, s.out1);
    }
}

// With no kinds given, the output hears type 110 for on and type 111 for off. The input's own off
// message is still type 2 with id 207.
TEST_F(AndGate, OneInputAloneSwitchesItOnAndOff) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Wire(false);
    EXPECT_EQ(Step("In0", 110, 0).first, (std::vector<Heard>{{110, 0, gate}}));
    EXPECT_EQ(Step("In0", 2, 207).first, (std::vector<Heard>{{111, 0, gate}}));
    EXPECT_NE(InstanceOf(gate)->apst_Tracks[0], nullptr);
}

TEST_F(AndGate, OneShotStopsListeningAfterItsFirstSwitch) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_OneShot 1"}));
    Wire(false);
    EXPECT_EQ(Step("In0", 110, 0).first, (std::vector<Heard>{{110, 0, gate}}));
    // The switch itself empties the message track, so the off message sent next is not read and
    // the output hears nothing.
    EXPECT_EQ(InstanceOf(gate)->apst_Tracks[0], nullptr);
    EXPECT_TRUE(Step("In0", 2, 207).first.empty());
}

// In0 sends but is not linked, so the gate has no used input. A plain "all inputs agree" would
// hold for none at all; the gate must not take that as a reason to switch on.
TEST_F(AndGate, AGateWithoutInputsNeverSwitches) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    SetObject(gate, "mo_Output0", Named("Out0"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Step("In0", 110, 0).first.empty());
    EXPECT_EQ(GetInt(gate, "mi_Output"), 0);
}

// Message 7 with id 1 asks for a save. Without an owner key the gate gives one report, and the
// request must not count as an input: the output stays 0.
TEST_F(AndGate, ASaveRequestOnlyReportsAMissingOwnerKey) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Wire(true);
    Send(gate, 7, 1, nullptr);
    RunFrames(1);
    EXPECT_EQ(ReportsOf(IO_AndGate_sz_NoOwner), 1);
    EXPECT_EQ(GetInt(gate, "mi_Output"), 0);
}

// ------------------------------------------------------------ track sequence

class Sequence : public Logic {
protected:
    static constexpr uint32_t kShortTracks = 0x0B1D0E00u;  // two tracks of 10 and 30 frames
    static constexpr uint32_t kOwner = 0x0B1D0E10u;
    void Build(int32_t owner = int32_t(kOwner)) {
        AddManifest("[tracklist " + Hex(kShortTracks) + "]\ntrack = stop\nwait = 10\ntrack = stop\nwait = 30\n");
        for (int i = 0; i < 2; ++i)
            AddManifest("[object " + Hex(0x0B1D0E02u + uint32_t(i)) + "]\nworld = 0x0B100003\nname = \"Played" +
                        std::to_string(i) + "\"\nidentity = BaseObject ExtendedObject Events\nposition = 0 3 0\ntracks = " +
                        Hex(kShortTracks) + "\n");
        AddReceiver("Told0");
        AddReceiver("Told1");
        scriptmodel::ModelObject s;
        s.name = "Sequence";
        s.layout = "IO_TrackSequence";
        s.functions = {IO_TrackSequence_C_Key_trk_Check, IO_TrackSequence_C_Key_trk_LoadAndStart,
                       IO_TrackSequence_C_Key_trk_Sequence, IO_TrackSequence_C_Key_trk_Messages};
        s.values = {"mk_owner " + std::to_string(owner)};
        Add(s);
        Load();
        Prepare();
    }
    // Kept apart from Build because a world reset calls for it again: the pointers are looked up
    // anew and the links and boxes set once more, without loading the level a second time.
    void Prepare() {
        RunFrames(1);
        seq = Named("Sequence");
        EnableReceivers();
        SetObject(seq, "mo_Object0", Played(0));
        // Slot 1 stays empty on purpose, so the sequence has to pass over a gap to reach the
        // second object. The index 2 in mi_TwoTracks belongs to this same slot.
        SetObject(seq, "mo_Object2", Played(1));
        SetInt(seq, "mi_TwoTracks", 1, 2);  // Played1 plays only its tracks 0 and 1
        SetObject(seq, "mo_Told0", Named("Told0"));
        SetObject(seq, "mo_Told1", Named("Told1"));
        RunAs(seq, IO_TrackSequence_trk_Check, 0);
        RunAs(seq, IO_TrackSequence_trk_LoadAndStart, 0);
    }
    // The keys 0x0B1D0E02 and 0x0B1D0E03 are those written into the manifest in Build; the two
    // places must change together.
    OBJ_tdst_GameObject* Played(int i) { return Object(0x0B1D0E02u + uint32_t(i)); }
    OBJ_tdst_GameObject* seq = nullptr;
};

TEST_F(Sequence, PlaysTheTracksWaitsForThemAndTellsItsObjects) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_EQ(InstanceOf(seq)->apst_Tracks[0], Fn(IO_TrackSequence_C_Key_trk_Messages));
    EXPECT_TRUE(EVE_TrackIsStopped(Played(0), 0));
    Send(seq, 2, 206, nullptr);
    RunFrames(3);
    EXPECT_EQ(GetInt(seq, "mi_Step"), 16);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(EVE_TrackIsStopped(Played(i), 0)) << i;
        EXPECT_FALSE(EVE_TrackIsStopped(Played(i), 1)) << i;
    }
    // With the 3 frames before, 18 have passed since the start message: more than the 10 of track
    // 0, fewer than the 30 of track 1. The sequence must wait for the longer one.
    RunFrames(15);
    // Track 1 still runs: nobody is told yet.
    EXPECT_TRUE(Drain(Named("Told0")).empty());
    EXPECT_EQ(GetInt(seq, "mi_State"), 6);
    // Now 48 frames have passed, enough for the 30-frame track to end and the told objects to hear
    // of it.
    RunFrames(30);
    EXPECT_EQ(Drain(Named("Told0")), (std::vector<Heard>{{110, 0, seq}}));
    EXPECT_EQ(Drain(Named("Told1")), (std::vector<Heard>{{110, 0, seq}}));
    EXPECT_EQ(GetInt(seq, "mi_State"), 8);
    // The sequence runs on track 2 and clears that slot when done, so a filled slot means it is
    // playing.
    EXPECT_EQ(InstanceOf(seq)->apst_Tracks[2], nullptr);
    // Done: a further start plays nothing.
    Send(seq, 110, 0, nullptr);
    RunFrames(2);
    EXPECT_TRUE(EVE_TrackIsStopped(Played(0), 0));
    EXPECT_EQ(InstanceOf(seq)->apst_Tracks[2], nullptr);
}

TEST_F(Sequence, AStopHoldsTheRemainingMessagesForAFrame) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Drained newest first: the stop comes before the start.
    Send(seq, 110, 0, nullptr);
    Send(seq, 111, 0, nullptr);
    RunFrames(1);
    EXPECT_EQ(InstanceOf(seq)->apst_Tracks[2], nullptr);
    // The stop was sent last and is read first. It ends the reading for this frame, so the start
    // is still in the box, and the next frame takes it and puts the sequence on track 2.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(seq), 1);
    RunFrames(1);
    EXPECT_EQ(InstanceOf(seq)->apst_Tracks[2], Fn(IO_TrackSequence_C_Key_trk_Sequence));
}

TEST_F(Sequence, ADoneSequenceRestoredFromItsSaveNeverPlaysAgain) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Send(seq, 110, 0, nullptr);
    RunFrames(50);
    ASSERT_EQ(GetInt(seq, "mi_State"), 8);
    // The order matters: the save request needs a frame to be read, then the facts are committed,
    // and only then are the worlds reset. A reset before that would leave the set-up no done state
    // to restore.
    Send(seq, 7, 1, nullptr);
    RunFrames(1);
    AI_EvalFunc_FACTCommitAll_C();
    ENG_ReinitAllWorlds();
    // The reset makes the old pointers unfit for use, so Prepare looks the objects up again and
    // runs the set-up that restores the state.
    ASSERT_NO_FATAL_FAILURE(Prepare());
    EXPECT_EQ(GetInt(seq, "mi_State"), 8);
    // No message track: a start is never read.
    EXPECT_EQ(InstanceOf(seq)->apst_Tracks[0], nullptr);
    Send(seq, 110, 0, nullptr);
    RunFrames(2);
    EXPECT_EQ(InstanceOf(seq)->apst_Tracks[2], nullptr);
    EXPECT_TRUE(EVE_TrackIsStopped(Played(0), 0));
}

// ---------------------------------------------------------------- hit relay

class HitRelay : public Logic {
protected:
    // Four relays in a cycle A-B-C-D-A (each names the next in its table and
    // D names A again); each starts in another state and plays 10 + state
    // when destroyed.
    void Build() {
        for (int i = 0; i < 4; ++i) {
            scriptmodel::ModelObject r;
            r.name = std::string(1, char('A' + i));
            r.layout = "IO_HitRelay";
            r.position = {float(i), 0.0f, 0.0f};
            r.tracks[0] = IO_HitRelay_C_Key_trk_Messages;
            // The highest action a relay can play here is 13, so 20 actions cover them all.
            r.actions = 20;
            Add(r);
        }
        Load();
        RunFrames(1);
        // The links need a second loop because each relay names one that must already be loaded. A
        // and C use slot 2, which is (2, 0), and B and D use slot 5, which is (1, 1).
        for (int i = 0; i < 4; ++i) {
            OBJ_tdst_GameObject* r = Relay(i);
            AI_EvalFunc_MSGBoxEnable_C(r);
            SetInt(r, "mi_State", i);
            for (int s = 0; s < 4; ++s) SetInt(r, "mi_Actions", 10 + s, s);
            // Slot (i, j) = i + 4 j; spread the links over both columns.
            SetObject(r, "mo_Neighbours", Relay((i + 1) % 4), i % 2 ? 5 : 2);
            // Action 0 is none of the actions 10 to 13 set above, so a later 10 + i proves that
            // the relay played its own.
            AI_EvalFunc_ACTActionSet_C(r, 0);
        }
    }
    OBJ_tdst_GameObject* Relay(int i) { return Named(std::string(1, char('A' + i))); }
};

// The right id is 0x114: type 4, subtype 1 and 1 in bits 8-10. Each id in the loop misses in one
// part: 0x104 and 0x124 in the subtype, 0x113 in the type, and 0x014, 0x214 and 0x314 in the upper
// bits.
TEST_F(HitRelay, OnlyTheRightHitDestroysIt) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Hurt type 4, subtype 1, bits 8-10 equal to 1.
    for (const int32_t id : {0x104, 0x314, 0x124, 0x113, 0x014, 0x214}) {
        Send(Relay(2), 1, id, nullptr);
        RunFrames(1);
        EXPECT_EQ(GetInt(Relay(2), "mi_State"), 2) << std::hex << id;
    }
    // The id is right, but the message has type 2 instead of 1, so it is no hit.
    Send(Relay(2), 2, 0x114, nullptr);
    RunFrames(1);
    EXPECT_EQ(GetInt(Relay(2), "mi_State"), 2);
}

TEST_F(HitRelay, AHitDestroysTheWholeCycleInOneFrameEachOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The hit enters at B and goes on to C, D and A, which names B again. B is in state 4 by then,
    // and that ends the chain instead of letting it go round for ever.
    Send(Relay(1), 1, 0x114, nullptr);
    RunFrames(1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(GetInt(Relay(i), "mi_State"), 4) << i;
        // The action of the state each was in; a second destruction would
        // have found state 4 and played nothing further.
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(Relay(i)), 10 + i) << i;
    }
    // Destroyed relays ignore further hits.
    AI_EvalFunc_ACTActionSet_C(Relay(0), 0);
    Send(Relay(0), 1, 0x114, nullptr);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(Relay(0)), 0);
}

// ----------------------------------------------------------- proximity fader

TEST(ProximityFaderValue, FullNearNoneFarLinearBetween) {
    // The argument is the squared distance: full up to 2 units (4), nothing from 10 (100), and
    // linear in the square between. For 52 that is (100 - 52) / 96 * 255 = 127.5, cut to 127, so
    // half light falls at about 7.2 units, not at 6.
    const std::pair<float, int32_t> cases[] = {{0.0f, 255}, {4.0f, 255}, {52.0f, 127}, {100.0f, 0}, {400.0f, 0}};
    for (const auto& [d2, value] : cases) EXPECT_EQ(IO_ProximityFader_iValue(d2), value) << d2;
}

class Fader : public Logic {
protected:
    void Build(int32_t weapon) {
        scriptmodel::ModelObject hero;
        hero.name = "Hero";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        hero.position = {0.0f, -30.0f, 0.0f};
        Add(hero);
        scriptmodel::ModelObject f;
        f.name = "Fader";
        f.layout = "IO_ProximityFader";
        // The waiting function starts on track 1, and the fade replaces it in the same slot.
        // Track1 therefore tells which of the two is running.
        f.tracks[1] = IO_ProximityFader_C_Key_trk_Wait;
        f.functions = {IO_ProximityFader_C_Key_trk_Fade, IO_ProximityFader_C_Key_trk_CopyVisual};
        // The fader wants weapon 3; the weapon passed to Build is the one the hero holds, so the
        // tests choose a match or a mismatch there.
        f.values = {"mi_Weapon 3"};
        Add(f);
        Load();
        RunFrames(1);
        hero_ = Object(Tarvo_C_Obj_Hero);
        AI_EvalFunc_AIMainActorSet_C(hero_, 0);
        SetInt(hero_, "mi_WeaponIndex", weapon);
        fader = Named("Fader");
        // The watch is a plain function pointer, so the lambda can capture nothing and stores its
        // values through the static Values. That list outlives a test and has to be emptied for
        // each one.
        IO_ProximityFader_gpfn_ValueWatch = [](OBJ_tdst_GameObject*, int32_t v) { Values().push_back(v); };
        Values().clear();
    }
    static std::vector<int32_t>& Values() {
        static std::vector<int32_t> v;
        return v;
    }
    // The hero moves along y alone, so the size of y serves as the distance to the fader.
    void HeroAt(float y) {
        const MATH_tdst_Vector p{0.0f, y, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero_, &p);
    }
    AI_Function* Track1() { return InstanceOf(fader)->apst_Tracks[1]; }
    OBJ_tdst_GameObject* hero_ = nullptr;
    OBJ_tdst_GameObject* fader = nullptr;
};

TEST_F(Fader, LightsUpNearTheHeroWithTheWeaponAndGoesBackBeyondTen) {
    ASSERT_NO_FATAL_FAILURE(Build(3));
    // 11 units is just beyond the reach of 10, so after 22 frames the fader must still be waiting
    // and no value may have been set.
    HeroAt(-11.0f);
    RunFrames(22);
    EXPECT_EQ(Track1(), Fn(IO_ProximityFader_C_Key_trk_Wait));
    EXPECT_TRUE(Values().empty());
    HeroAt(-2.0f);
    RunFrames(12);
    ASSERT_EQ(Track1(), Fn(IO_ProximityFader_C_Key_trk_Fade));
    ASSERT_FALSE(Values().empty());
    EXPECT_EQ(Values().front(), 0);  // switched on at 0, then faded by distance
    EXPECT_EQ(Values().back(), 255);
    // This distance squares to 52, the middle case of the value test. Rounding in the root does no
    // harm, as a value near 127.5 is cut to 127 from either side.
    HeroAt(-std::sqrt(52.0f));
    RunFrames(1);
    EXPECT_EQ(Values().back(), 127);
    // 10.5 squared is 110.25, beyond 100. In one frame the fader must both set 0 and go back to
    // waiting, so that it is not left partly lit.
    HeroAt(-10.5f);
    RunFrames(1);
    EXPECT_EQ(Values().back(), 0);
    EXPECT_EQ(Track1(), Fn(IO_ProximityFader_C_Key_trk_Wait));
}

TEST_F(Fader, AnotherWeaponLeavesItDark) {
    ASSERT_NO_FATAL_FAILURE(Build(2));
    HeroAt(-1.0f);
    // At 1 unit the right weapon would give full light, and 24 frames is twice what the other test
    // allows for switching on. Only the weapon can keep it dark.
    RunFrames(24);
    EXPECT_EQ(Track1(), Fn(IO_ProximityFader_C_Key_trk_Wait));
    EXPECT_TRUE(Values().empty());
}

// ------------------------------------------------------ registry type 13

class Marker : public Logic {
protected:
    void Build(bool registry_alive) {
        AddGameState();
        AddRegistry();
        scriptmodel::ModelObject m;
        m.name = "Marker";
        m.layout = "RegistryMarker";
        m.functions = {RegistryMarker_C_Key_trk_Add, RegistryMarker_C_Key_trk_Remove};
        m.values = {"mi_EventId 42"};
        Add(m);
        AddReceiver("Listener");
        Load();
        RunFrames(1);
        registry = Object(ObjectRegistry_C_ObjectKey);
        marker = Named("Marker");
        EnableReceivers();
        // Only the flag in the game state is cleared. The registry object still exists, so the
        // test can ask it whether anything was added.
        if (!registry_alive) SetInt(Object(GameState_C_ObjectKey), "mi_RegistryAlive", 0);
    }
    // Looks up the id 42 that Build gave the marker. The result starts as null, so it never holds
    // an unset pointer.
    OBJ_tdst_GameObject* Registered() {
        OBJ_tdst_GameObject* out = nullptr;
        ObjectRegistry_fn_oGetById(registry, 42, &out);
        return out;
    }
    OBJ_tdst_GameObject* registry = nullptr;
    OBJ_tdst_GameObject* marker = nullptr;
};

TEST_F(Marker, RegistersAsTypeThirteenUnderItsIdAndLeavesAgain) {
    ASSERT_NO_FATAL_FAILURE(Build(true));
    RunAs(marker, RegistryMarker_trk_Add, 3);
    // The -1 is neither answer the test expects, so the type read back must have been written by
    // the registry. Later the variable still holds 13, and the 0 for an unregistered object has to
    // replace it.
    int32_t type = -1;
    ObjectRegistry_fn_iGetTypeOfObject(registry, marker, &type);
    EXPECT_EQ(type, 13);
    EXPECT_EQ(Registered(), marker);
    RunAs(marker, RegistryMarker_trk_Remove, 3);
    ObjectRegistry_fn_iGetTypeOfObject(registry, marker, &type);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(Registered(), nullptr);
}

TEST_F(Marker, WithoutALiveRegistryNothingIsRegistered) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    RunAs(marker, RegistryMarker_trk_Add, 3);
    int32_t type = -1;
    ObjectRegistry_fn_iGetTypeOfObject(registry, marker, &type);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(Registered(), nullptr);
}

TEST_F(Marker, PlayEventTellsEveryListenerTheObjectsEventId) {
    ASSERT_NO_FATAL_FAILURE(Build(true));
    // The listener goes into slot 1 with slot 0 left unset here, so the procedure must look past
    // an empty slot.
    SetObject(registry, "mo_Listeners", Named("Listener"), 1);
    fn_PlayEventOnListeners(marker);
    const std::vector<Heard> heard = Drain(Named("Listener"));
    ASSERT_EQ(heard, (std::vector<Heard>{{2, 352, marker}}));
    // The parameter is the object's +0x08 word.
    SetInt(marker, "mi_EventId", 7);
    fn_PlayEventOnListeners(marker);
    // The count is a fatal check because the next line uses the taken message without testing for
    // null. It is 1 because Drain emptied the box after the first event.
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(Named("Listener")), 1);
    EXPECT_EQ(AI_EvalFunc_MSGTakeLast_C(Named("Listener"))->i_Param, 7);
}

// ------------------------------------------------------------ curve display

TEST_F(Logic, TheCurveDisplayDrawsOnlyWhenAsked) {
    // The two objects are alike except for mi_Shown, so any difference in their tracks comes from
    // that value.
    for (const char* n : {"Shown", "Hidden"}) {
        scriptmodel::ModelObject c;
        c.name = n;
        c.layout = "CurveDisplay";
        c.functions = {CurveDisplay_C_Key_trk_Init, CurveDisplay_C_Key_trk_Draw};
        Add(c);
    }
    Load();
    RunFrames(1);
    SetInt(Named("Shown"), "mi_Shown", 1);
    for (const char* n : {"Shown", "Hidden"}) {
        // Init is put on track 1 by hand, as RunAs is given the function directly. For the hidden
        // object an empty slot afterwards then shows that Init cleared it, not that it was empty
        // all along.
        InstanceOf(Named(n))->apst_Tracks[1] = Fn(CurveDisplay_C_Key_trk_Init);
        RunAs(Named(n), CurveDisplay_trk_Init, 1);
    }
    EXPECT_EQ(InstanceOf(Named("Shown"))->apst_Tracks[4], Fn(CurveDisplay_C_Key_trk_Draw));
    EXPECT_EQ(InstanceOf(Named("Hidden"))->apst_Tracks[4], nullptr);
    EXPECT_EQ(InstanceOf(Named("Hidden"))->apst_Tracks[1], nullptr);
}

}  // namespace
