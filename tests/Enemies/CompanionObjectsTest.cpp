// Objects that work with the companion: the cue object (its messages, its
// limit, the half-a-box pace, the delayed message by kind, the release),
// the face object at her head, and the objects she may be ordered to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/CompanionCue.h"
#include "GameScripts/Enemies/CompanionHold.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// The script clock, in the same unit as mf_CueTime and mf_Delay, so a stamp can be compared with
// it directly or set back from it.
float Now() { return AI_EvalFunc_TIMEGet_C(); }

// Resolves a function key to its engine address and then to a host pointer. The track slots hold
// such pointers, so comparing Track2() with the result tells which function was put there.
AI_Function* Function(uint32_t key) {
    return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
}

// Fixture for both groups of tests below. Build is called by each test and not from SetUp, because
// the cue's start values have to be given before the world is loaded.
class CompanionObjects : public EnemyTest {
protected:
    // The companion (main actor 1, her model's variables, no tracks) with a
    // head object, the director, the cue object, a sender and a cue object,
    // and the level's end-of-cue function.
    void Build(std::vector<std::string> cue_values = {}, bool level_function = true) {
        // The objects are only described here; they come into being in Load, so the pointers are
        // fetched after it.
        scriptmodel::ModelObject n;
        n.name = "Companion";
        n.layout = "Nalith";
        n.position = {0.0f, -5.0f, 0.0f};
        Add(n);
        scriptmodel::ModelObject d;
        d.name = "Director";
        d.layout = "ActorDirector";
        d.key = ActorDirector_C_ObjectKey;
        d.position = {0.0f, -15.0f, 0.0f};
        Add(d);
        // The function for the end cue is not one of the cue's own, so a recorder is bound under
        // its key before the cue lists that key among its functions.
        if (level_function) BindRecorder(CompanionCue_C_Key_LevelEndCue);
        scriptmodel::ModelObject c;
        c.name = "Cue";
        c.layout = "CompanionCue";
        c.position = {3.0f, 3.0f, 0.0f};
        c.functions = {CompanionCue_C_Key_trk_Messages, CompanionCue_C_Key_trk_Notify, CompanionCue_C_Key_trk_Init,
                       CompanionCue_C_Key_trk_Release};
        if (level_function) c.functions.push_back(CompanionCue_C_Key_LevelEndCue);
        c.values = std::move(cue_values);
        Add(c);
        AddPlain("Head", {0.0f, -5.0f, 1.7f});
        AddPlain("Sender", {5.0f, 5.0f, 0.0f});
        AddPlain("Thing", {6.0f, 5.0f, 0.0f});
        // A failed load returns from here with the pointers still null. The tests wrap Build in
        // the same macro, so they stop too instead of using them.
        ASSERT_NO_FATAL_FAILURE(Load());
        companion = Object("Companion");
        director = Object(ActorDirector_C_ObjectKey);
        cue = Object("Cue");
        head = Object("Head");
        sender = Object("Sender");
        thing = Object("Thing");
        // The cue and the face object reach the companion as main actor 1; tests that set this
        // actor to null show what happens without her.
        AI_EvalFunc_AIMainActorSet_C(companion, 1);
        // Her box has to be open, or the delayed messages could not be counted in it.
        AI_EvalFunc_MSGBoxEnable_C(companion);
        SetObject(companion, "mk_HeadObject", head);
        SetObject(cue, "mo_CueSender", sender);
        SetObject(cue, "mo_CueObject", thing);
        // Runs once the sender and the object are set. It opens the cue's box, which the message
        // tests need, and leaves a limit given through Build as it is.
        RunAs(cue, CompanionCue_trk_Init, 4);
    }
    // Track 2 is where the message track puts its follow-up: the notify track for a cue, the
    // level's function for an end cue.
    AI_Function* Track2() const { return InstanceOf(cue)->apst_Tracks[2]; }
    // The clear call takes only a track number and works on the current object, so the context
    // makes the cue current until the method returns.
    void ClearTrack2() {
        AI_ProcedureContext context(cue);
        AI_EvalFunc_AITrackClear_C(2);
    }
    void Send(int32_t type, int32_t id) { AI_EvalFunc_MSGSendId_C(cue, type, id); }
    // Runs the message track once by hand, which stands for one frame's share of the waiting
    // messages.
    void Messages() { RunAs(cue, CompanionCue_trk_Messages, 0); }

    OBJ_tdst_GameObject* companion = nullptr;
    OBJ_tdst_GameObject* director = nullptr;
    OBJ_tdst_GameObject* cue = nullptr;
    OBJ_tdst_GameObject* head = nullptr;
    OBJ_tdst_GameObject* sender = nullptr;
    OBJ_tdst_GameObject* thing = nullptr;
};

using CompanionCueModel = CompanionObjects;

TEST_F(CompanionCueModel, LayoutIsSoundAndSetUpOpensTheBox) {
    EXPECT_TRUE(AI_LayoutFaults(CompanionCue_gst_Layout).empty());
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(cue->pst_Extended->uc_ScriptOrder, 130);
    // -1 stands for no limit: four cues in a row are all counted with it further down.
    EXPECT_EQ(GetInt(cue, "mi_CueLimit"), -1);
    // A message that stays in the box shows that the init track has opened it.
    Send(2, 206);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(cue), 1);
}

TEST_F(CompanionCueModel, WithLimitTwoTheThirdCueStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_CueLimit 2"}));
    struct Step {
        int32_t type, id;
        int32_t count;
        bool starts;
    };
    // Type 2 with id 206 and type 110 with either id are both cues and share one count. With limit
    // 2 the first two raise it to 1 and 2 and start the notify track; the third and fourth leave
    // it at 2 and start nothing.
    const Step steps[] = {{2, 206, 1, true}, {110, 0, 2, true}, {2, 206, 2, false}, {110, 5, 2, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.type << "/" << s.id);
        // Without this a track started in the step before would pass for one started now. The
        // frame that follows moves the clock on, so an old stamp cannot equal Now().
        ClearTrack2();
        RunFrames(1);
        Send(s.type, s.id);
        Messages();
        EXPECT_EQ(GetInt(cue, "mi_CueCount"), s.count);
        EXPECT_EQ(Track2(), s.starts ? Function(CompanionCue_C_Key_trk_Notify) : nullptr);
        EXPECT_EQ(GetFloat(cue, "mf_CueTime"), Now()) << "stamped on every cue";
    }
}

TEST_F(CompanionCueModel, WithoutALimitEveryCueCounts) {
    ASSERT_NO_FATAL_FAILURE(Build());
    for (int i = 0; i < 4; ++i) {
        Send(2, 206);
        Messages();
    }
    EXPECT_EQ(GetInt(cue, "mi_CueCount"), 4);
}

TEST_F(CompanionCueModel, HalfOfTheWaitingMessagesAreTakenEachFrame) {
    ASSERT_NO_FATAL_FAILURE(Build());
    struct Case {
        int waiting, first, second;
    };
    // Each run takes half of the waiting messages, rounded up. With 5 waiting the first run takes
    // 3 and leaves 2, and the second takes 1, so the count ends at 4 and one message remains.
    const Case cases[] = {{1, 1, 0}, {2, 1, 1}, {3, 2, 1}, {4, 2, 1}, {5, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        SetInt(cue, "mi_CueCount", 0);
        for (int i = 0; i < c.waiting; ++i) Send(2, 206);
        Messages();
        EXPECT_EQ(GetInt(cue, "mi_CueCount"), c.first);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(cue), c.waiting - c.first);
        Messages();
        EXPECT_EQ(GetInt(cue, "mi_CueCount"), c.first + c.second);
        // Up to two runs may leave a message behind, which would add to the next case's number.
        AI_EvalFunc_MSGBoxEmpty_C(cue);
    }
}

TEST_F(CompanionCueModel, EndCuesHandTrackTwoToTheLevelAndOthersAreDropped) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Two messages end the cue: type 2 with id 207, and type 111. Either stamps the time and hands
    // over track 2 but does not raise the count.
    for (int32_t type : {2, 111}) {
        SCOPED_TRACE(type);
        ClearTrack2();
        RunFrames(1);
        Send(type, type == 2 ? 207 : 0);
        Messages();
        EXPECT_EQ(Track2(), Function(CompanionCue_C_Key_LevelEndCue));
        EXPECT_EQ(GetFloat(cue, "mf_CueTime"), Now());
        EXPECT_EQ(GetInt(cue, "mi_CueCount"), 0);
    }
    ClearTrack2();
    // The stamp is kept before the clock moves on, so a dropped message that stamped the time
    // anyway would show.
    const float stamp = GetFloat(cue, "mf_CueTime");
    RunFrames(1);
    // One has a cue's type with a foreign id, the other a cue's id with a foreign type; neither
    // half is enough by itself.
    Send(2, 208);
    Send(7, 206);
    // Two runs are needed to empty the box: of two messages the first run takes one, the second
    // the other.
    Messages();
    Messages();
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(cue), 0);
    EXPECT_EQ(Track2(), nullptr);
    EXPECT_EQ(GetFloat(cue, "mf_CueTime"), stamp);
}

TEST_F(CompanionCueModel, TheDelayedMessageByKind) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_Delay 2"}));
    struct Case {
        int32_t kind;
        bool from_thing;
        int32_t id;
        bool with_thing;
    };
    // The kind picks the id, the sender and whether the cue object goes along. Kinds 0 and 1 both
    // send 300 from the sender, but only kind 1 adds the object; kinds 3 and 4 name the object
    // itself as sender. Here 110 and 111 are ids of a type 2 message, while in the cue's own box
    // they are types.
    const Case cases[] = {
        {0, false, 300, false}, {1, false, 300, true}, {2, false, 301, false},
        {3, true, 110, false},  {4, true, 111, false}, {5, false, 303, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetInt(cue, "mi_CueKind", c.kind);
        AI_EvalFunc_MSGBoxEmpty_C(companion);
        {
            // Notify is put into its slot although it is called directly below; otherwise the slot
            // would be empty from the start and its clearing itself could not be seen.
            AI_ProcedureContext context(cue);
            AI_EvalFunc_AITrackSet_C(2, Function(CompanionCue_C_Key_trk_Notify));
        }
        // With a delay of 2, an age of 1.9 sends nothing and keeps the track, while an age of
        // exactly 2 sends.
        SetFloat(cue, "mf_CueTime", Now() - 1.9f);
        RunAs(cue, CompanionCue_trk_Notify, 2);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(companion), 0) << "not before the delay";
        EXPECT_NE(Track2(), nullptr);
        SetFloat(cue, "mf_CueTime", Now() - 2.0f);
        RunAs(cue, CompanionCue_trk_Notify, 2);
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(companion), 1);
        const AI_Message* m = AI_EvalFunc_MSGGet_C(companion, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->i_Type, 2);
        EXPECT_EQ(m->i_Id, c.id);
        EXPECT_EQ(m->pst_Sender.address(), plat::ToEngineAddress(c.from_thing ? thing : sender));
        EXPECT_EQ(m->pst_Object2.address(), c.with_thing ? plat::ToEngineAddress(thing) : 0u);
        EXPECT_EQ(Track2(), nullptr) << "the track clears itself";
    }
}

TEST_F(CompanionCueModel, WithoutTheCompanionOrWithAnUnknownKindTheTrackJustEnds) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The values just outside the known kinds 0 to 5, one on each side.
    for (int32_t kind : {6, -1}) {
        SetInt(cue, "mi_CueKind", kind);
        {
            AI_ProcedureContext context(cue);
            AI_EvalFunc_AITrackSet_C(2, Function(CompanionCue_C_Key_trk_Notify));
        }
        RunAs(cue, CompanionCue_trk_Notify, 2);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(companion), 0);
        EXPECT_EQ(Track2(), nullptr);
    }
    // The kind is a valid one again, so the missing main actor is the only reason left for sending
    // nothing.
    SetInt(cue, "mi_CueKind", 0);
    AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
    {
        AI_ProcedureContext context(cue);
        AI_EvalFunc_AITrackSet_C(2, Function(CompanionCue_C_Key_trk_Notify));
    }
    RunAs(cue, CompanionCue_trk_Notify, 2);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(companion), 0);
    EXPECT_EQ(Track2(), nullptr);
}

TEST_F(CompanionCueModel, ReleaseMakesHerDropItAsAnOrderObject) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The cue lies in slot 2 and another object in slot 3: the release must find its own entry and
    // leave the other one alone.
    SetObject(companion, "mk_OrderSlot", cue, 2);
    SetObject(companion, "mk_OrderSlot", thing, 3);
    RunAs(cue, CompanionCue_trk_Release, 4);
    EXPECT_EQ(GetReference(companion, "mk_OrderSlot", 2), 0u);
    EXPECT_EQ(GetObject(companion, "mk_OrderSlot", 3), thing);
}

// ------------------------------------------------------------------ face and targets
using CompanionFaceAndTargets = CompanionObjects;

TEST_F(CompanionFaceAndTargets, TheFaceObjectSitsAtHerHeadAndLeavesIt) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunAs(thing, CompanionHold_trk_Attach, 2);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(thing), head);
    EXPECT_EQ(GetObject(companion, "mk_FaceObject"), thing);
    const MATH_tdst_Matrix* m = OBJ_GetLocalMatrix(thing);
    ASSERT_NE(m, nullptr);
    // Its X axis along the head's Z and its Z along the head's X; the setter
    // makes the middle row the one of a right-handed frame.
    const float rows[3][3] = {{m->Ix, m->Iy, m->Iz}, {m->Jx, m->Jy, m->Jz}, {m->Kx, m->Ky, m->Kz}};
    // The middle row is the third crossed with the first: (1,0,0) x (0,0,1) = (0,-1,0).
    const float expected[3][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(rows[r][k], expected[r][k]) << r << "," << k;
    // No offset from the head, although the object stood at (6, 5, 0) before.
    EXPECT_EQ(m->T.x, 0.0f);
    EXPECT_EQ(m->T.y, 0.0f);
    EXPECT_EQ(m->T.z, 0.0f);
    RunAs(thing, CompanionHold_trk_Release, 2);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(thing), nullptr);
    EXPECT_EQ(GetReference(companion, "mk_FaceObject"), 0u);
}

TEST_F(CompanionFaceAndTargets, WithoutAHeadOrACompanionNothingIsAttached) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetObject(companion, "mk_HeadObject", nullptr);
    fn_AttachAsCompanionFace(thing);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(thing), nullptr);
    EXPECT_EQ(GetReference(companion, "mk_FaceObject"), 0u);
    // With the head back in place, only the missing companion can prevent the attachment now.
    SetObject(companion, "mk_HeadObject", head);
    AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
    fn_AttachAsCompanionFace(thing);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(thing), nullptr);
    // Leaving still detaches the object.
    AI_EvalFunc_OBJFatherSet_C(thing, head);
    // Both links are made by hand, since attaching is refused without a main actor. Detaching
    // works on the object itself and so still succeeds, but her reference stays because she can no
    // longer be looked up.
    SetObject(companion, "mk_FaceObject", thing);
    fn_DetachCompanionFace(thing);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(thing), nullptr);
    EXPECT_EQ(GetObject(companion, "mk_FaceObject"), thing) << "not her any more";
}

TEST_F(CompanionFaceAndTargets, TargetsJoinAndLeaveTheDirectorsListAndHerOrders) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The first place is taken beforehand, so joining has to find the next free one, and leaving
    // must not disturb this entry.
    SetObject(director, "mk_Short0", sender);
    RunAs(thing, fn_JoinCompanionTargets, 1);
    RunAs(thing, fn_JoinCompanionTargets, 1);
    EXPECT_EQ(GetObject(director, "mk_Short0"), sender);
    EXPECT_EQ(GetObject(director, "mk_Short1"), thing);
    EXPECT_EQ(GetReference(director, "mk_Short2"), 0u) << "listed once";
    // Both of her references are set to the object, because leaving has to clear them as well as
    // the place in the director's list.
    SetObject(companion, "mk_Destination", thing);
    SetObject(companion, "mk_Interaction", thing);
    RunAs(thing, fn_LeaveCompanionTargets, 1);
    EXPECT_EQ(GetReference(director, "mk_Short1"), 0u);
    EXPECT_EQ(GetObject(director, "mk_Short0"), sender);
    EXPECT_EQ(GetReference(companion, "mk_Destination"), 0u);
    EXPECT_EQ(GetReference(companion, "mk_Interaction"), 0u);
}

}  // namespace
