// The hang trigger: it fires once per hang (its fire tracks, the targets'
// messages by kind and delay, the listeners), or when forced by 119 with
// the companion as second object and no listener told; a reset plays its
// reset tracks and switches the kind-2 targets off; delayed messages go
// through the timed queue whatever happens meanwhile. Its fired flag, kept
// bit and state are packed under its owner key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/LevelContent/IO_HangTrigger.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using leveltest::Hex;
using Strings = std::vector<std::string>;

constexpr uint32_t kTracks = 0x0B1D2510u;  // four tracks of 20 frames, stopped at start
constexpr uint32_t kOwner = 0x0B1D2511u;

class Hang : public leveltest::LevelTest {
protected:
    void TearDown() override {
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        LevelTest::TearDown();
    }

    // The trigger at (0, 0, 3) with event 30, fire tracks 1 and 3, reset
    // track 2; targets A (kind 0), B (kind 1), C (kind 2) at once and D
    // (kind 2) 0.5 s later. The hero H and the companion N hang nowhere;
    // L listens to the registry.
    void Build(std::vector<std::string> values = {}, const std::string& rewind = "0x9100") {
        AddManifest("[tracklist " + Hex(kTracks) +
                    "]\ntrack = stop\nwait = 20\ntrack = stop\nwait = 20\ntrack = stop\nwait = 20\n"
                    "track = stop\nwait = 20\n");
        AddGameState();
        AddRegistry();
        scriptmodel::ModelObject vcr;
        vcr.name = "VCR";
        vcr.layout = "VCR_Manager";
        vcr.key = VCR_Manager_C_ObjectKey;
        Add(vcr);
        scriptmodel::ModelObject hero;
        hero.name = "H";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        hero.position = {2.0f, 0.0f, 0.0f};
        Add(hero);
        for (const char* n : {"N", "A", "B", "C", "D", "L"}) AddPlain(n, {-2.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject t;
        t.name = "Trigger";
        t.layout = "IO_HangTrigger";
        t.position = {0.0f, 0.0f, 3.0f};
        t.tracks[2] = IO_HangTrigger_C_Key_trk_Init;
        t.functions = {IO_HangTrigger_C_Key_trk_Messages, IO_HangTrigger_C_Key_trk_Init,
                       IO_HangTrigger_C_Key_trk_Main, IO_HangTrigger_C_Key_trk_Remove};
        t.fields = "identity+ = Events\ntracks = " + Hex(kTracks) + "\nrewind = " + rewind + "\n";
        values.insert(values.begin(), {"mi_Event 30", "mi_FireTracks[0] 1", "mi_FireTracks[2] 3",
                                       "mi_ResetTracks[1] 2", "mi_Kinds[1] 1", "mi_Kinds[2] 2", "mi_Kinds[3] 2",
                                       "mf_Delays[3] 0.5",
                                       "mk_owner " + std::to_string(static_cast<int32_t>(kOwner))});
        t.values = std::move(values);
        Add(t);
        Load();
        me_ = Named("Trigger");
        for (const char* n : {"A", "B", "C", "D", "L"}) AI_EvalFunc_MSGBoxEnable_C(Named(n));
        AI_EvalFunc_AIMainActorSet_C(Named("N"), 1);
        const char* targets[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) SetObject(me_, "mo_Targets", Named(targets[i]), i);
        RunFrames(2);
        ObjectRegistry_fn_AddListener(Object(ObjectRegistry_C_ObjectKey), Named("L"));
    }
    OBJ_tdst_GameObject* Named(const char* n) const { return Object(std::string_view(n)); }
    // Every message held, as "NAME:type/id" ("/param" for 352, "+N" when the
    // companion is the second object), oldest first; the boxes are emptied.
    Strings Heard() {
        Strings out;
        for (const char* n : {"A", "B", "C", "D", "L"}) {
            OBJ_tdst_GameObject* o = Named(n);
            for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
                const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
                std::string text = std::string(n) + ":" + std::to_string(m->i_Type) + "/" + std::to_string(m->i_Id);
                if (m->i_Id == 352) text += "/" + std::to_string(m->i_Param);
                if (m->pst_Object2 == Named("N")) text += "+N";
                else if (m->pst_Object2 != nullptr) text += "+?";
                if (m->pst_Sender != me_) text += " from another";
                out.push_back(text);
            }
            AI_EvalFunc_MSGBoxEmpty_C(o);
        }
        return out;
    }
    int State() { return GetInt(me_, "mi_State"); }
    void Tell(int32_t type, int32_t id = 0) { AI_EvalFunc_MSGSendId_C(me_, type, id); }
    bool Running(int track) { return !EVE_TrackIsStopped(me_, track); }

    OBJ_tdst_GameObject* me_ = nullptr;
};

TEST_F(Hang, AHangFiresOnceUntilAReset) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_RewindLock 1", "mi_PadOff 1"}));
    SetInt(Named("H"), "mb_PadInputEnabled", 1);
    EXPECT_EQ(ReportsOf("IO Hang Trigger: the rewind flags 0x1000 and 0x100 are not both set"), 0);
    RunFrames(3);
    EXPECT_TRUE(Heard().empty());
    AI_EvalFunc_OBJFatherSet_C(Named("H"), me_);
    RunFrames(1);
    EXPECT_EQ(GetInt(me_, "mi_Fired"), 1);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Heard(), (Strings{"A:2/206", "B:2/207", "C:2/206", "L:2/352/30"}));
    EXPECT_TRUE(Running(0));
    EXPECT_FALSE(Running(1));
    EXPECT_TRUE(Running(2));
    EXPECT_FALSE(Running(3));
    EXPECT_FLOAT_EQ(GetFloat(Named("VCR"), "mf_RewindLock"), 1.0f);
    EXPECT_EQ(GetInt(Named("H"), "mb_PadInputEnabled"), 0);
    // It waits for its fire tracks, then waits again, fired.
    RunFrames(15);
    EXPECT_EQ(State(), 2);
    EXPECT_TRUE(Heard().empty());
    RunFrames(20);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Heard(), Strings{"D:2/206"});
    // Hanging on, letting go and the companion hanging fire nothing more.
    RunFrames(30);
    AI_EvalFunc_OBJFatherDetach_C(Named("H"));
    AI_EvalFunc_OBJFatherSet_C(Named("N"), me_);
    Tell(110);
    RunFrames(30);
    EXPECT_TRUE(Heard().empty());
    // The reset: its track, then only the kind-2 targets are switched off.
    AI_EvalFunc_OBJFatherDetach_C(Named("N"));
    Tell(111);
    RunFrames(1);
    EXPECT_EQ(State(), 5);
    EXPECT_TRUE(Running(1));
    EXPECT_TRUE(Heard().empty());
    RunFrames(25);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(GetInt(me_, "mi_Fired"), 0);
    EXPECT_EQ(Heard(), (Strings{"C:2/207"}));
    RunFrames(30);
    EXPECT_EQ(Heard(), (Strings{"D:2/207"}));
    EXPECT_EQ(ReportsOf("IO Hang Trigger: a reset came while it was busy"), 0);
    // Armed again: the next hang fires it.
    AI_EvalFunc_OBJFatherSet_C(Named("N"), me_);
    RunFrames(1);
    EXPECT_EQ(GetInt(me_, "mi_Fired"), 1);
    EXPECT_EQ(Heard(), (Strings{"A:2/206", "B:2/207", "C:2/206", "L:2/352/30"}));
}

TEST_F(Hang, AForcedFiringCarriesTheCompanionAndTellsNoListener) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Tell(119);
    RunFrames(1);
    EXPECT_EQ(Heard(), (Strings{"A:2/206+N", "B:2/207+N", "C:2/206+N"}));
    EXPECT_EQ(GetInt(me_, "mi_Forced"), 0);
    RunFrames(35);
    EXPECT_EQ(Heard(), Strings{"D:2/206+N"});
    // Fired: a second 119 does nothing.
    Tell(119);
    RunFrames(30);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Hang, DelayedMessagesArriveAfterTheirDelayEvenAcrossAReset) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_EvalFunc_OBJFatherSet_C(Named("H"), me_);
    RunFrames(1);
    Heard();
    AI_EvalFunc_OBJFatherDetach_C(Named("H"));
    // A reset while the fire tracks run is reported and goes on.
    Tell(2, 207);
    RunFrames(6);
    EXPECT_EQ(ReportsOf("IO Hang Trigger: a reset came while it was busy"), 1);
    EXPECT_TRUE(Heard().empty()) << "D's switch-on still waits";
    RunFrames(28);
    // The reset's own switch-offs: C at once, D after its delay.
    EXPECT_EQ(Heard(), (Strings{"C:2/207", "D:2/206"}));
    RunFrames(30);
    EXPECT_EQ(Heard(), Strings{"D:2/207"});
    EXPECT_EQ(GetInt(me_, "mi_Fired"), 0);
}

TEST_F(Hang, WithoutEventTracksOrRewindFlagsItSaysSoAndStillFires) {
    ASSERT_NO_FATAL_FAILURE(Build({}, "0x1000"));
    EXPECT_EQ(ReportsOf("IO Hang Trigger: the rewind flags 0x1000 and 0x100 are not both set"), 1);
    EXPECT_EQ(ReportsOf("IO Hang Trigger: the rewind flag 0x8000 is not set"), 1);
    Tell(119);
    RunFrames(1);
    EXPECT_EQ(GetInt(me_, "mi_Fired"), 1);
}

TEST_F(Hang, ItsStateIsPackedUnderItsOwnerKey) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Kept 1"}));
    AI_EvalFunc_OBJFatherSet_C(Named("H"), me_);
    RunFrames(1);
    ASSERT_EQ(State(), 2);
    Tell(7, 1);
    RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
    EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 2 | 1 | (2 << 16));
    ASSERT_TRUE(AI_EvalFunc_FACTFlagTest_C(LevelObj_C_FactPosition));
    MATH_tdst_Vector kept{};
    AI_EvalFunc_FACTPositionGet_C(&kept);
    EXPECT_FLOAT_EQ(kept.z, 3.0f);
    // Restored: bit 0 the kept bit, bit 1 fired, the state from bit 16; a
    // state it does not know comes back as waiting.
    struct Case {
        int32_t packed;
        int kept, fired, state;
    };
    for (const Case c : {Case{2 | (3 << 16), 0, 1, 3}, Case{1, 1, 0, 0}, Case{2 | (9 << 16), 0, 1, 0},
                         Case{static_cast<int32_t>(0xFFFF0000u), 0, 0, 0}}) {
        SCOPED_TRACE(c.packed);
        SetInt(me_, "mi_State", 5);
        ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
        AI_EvalFunc_FACTIntSet_C(c.packed);
        const MATH_tdst_Vector there{4.0f, 0.0f, 1.0f};
        AI_EvalFunc_FACTPositionSet_C(&there);
        IO_HangTrigger_fn_RestoreState(me_);
        EXPECT_EQ(GetInt(me_, "mi_Kept"), c.kept);
        EXPECT_EQ(GetInt(me_, "mi_Fired"), c.fired);
        EXPECT_EQ(State(), c.state);
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(me_, &p);
        EXPECT_FLOAT_EQ(p.x, 4.0f);
    }
}

TEST_F(Hang, WithoutAnOwnerKeyNothingIsKept) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner -1"}));
    const int at_start = ReportsOf(LevelObj_sz_NoOwnerTrapeze);
    EXPECT_GE(at_start, 1);
    Tell(7, 1);
    RunFrames(1);
    EXPECT_EQ(ReportsOf(LevelObj_sz_NoOwnerTrapeze), at_start + 1);
    EXPECT_FALSE(AI_EvalFunc_FACTSelect_C(kOwner));
}

}  // namespace
