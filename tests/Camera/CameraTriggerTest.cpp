// The camera trigger: its start and end messages, delays, the camera
// transition and shot on the way in and out, the frozen world, its uses and
// their save under the owner key.

#include <gtest/gtest.h>

#include <cstdint>

#include "CameraFixture.h"
#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/AIcompiled.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using camtest::Ref;

// Models that only the keys of their senders matter for.
const AI_tdst_LayoutVar kPlainVars[] = {{"mi_Word", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kIgnoredSender = {"IgnoredSender", CameraTrigger_C_Key_IgnoredSenderModel, 4, kPlainVars};
const AI_tdst_ModelLayout kHangSequence = {"HangSequence", CameraTrigger_C_Key_HangSequenceModel, 4, kPlainVars};
// The list is handed over as a bare pointer with no count, so the closing null marks its end.
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kIgnoredSender, &kHangSequence, nullptr};

// The trigger's start and end keys can match a message in two ways. This one is compared with the
// message's type, so a start needs no id. kEndId is carried as the id of a type 2 message instead,
// which is how End sends it.
constexpr int32_t kStartType = 110;
constexpr int32_t kEndId = 500;
constexpr uint32_t kOwner = 0x0B1E9101u;
// Read from an object's status flags to tell whether the frozen world has stopped that object.
constexpr uint32_t kSuspended = 0x4000000u;

class Triggers : public camtest::CameraTest {
protected:
    // The test layouts have to be in place before Build, which adds objects by the layout names
    // "IgnoredSender" and "HangSequence". Facts are cleared here and again in TearDown, so uses
    // saved under kOwner by one test cannot be restored in the next.
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        CameraTest::SetUp();
        AI_EvalFunc_FACTClearAll_C();
    }
    void TearDown() override {
        CameraTest::TearDown();
        AI_EvalFunc_FACTClearAll_C();
        AI_gppst_TestModelLayouts = nullptr;
    }
    // Adds its own three objects before LoadWorld, because LoadWorld ends by loading and an object
    // added later would miss the world. It leaves the trigger armed with one use, zone 0 selected
    // and zone 1 as its target. Tests change the trigger's variables after this call.
    void Build() {
        scriptmodel::ModelObject vcr;
        vcr.name = "VCR";
        vcr.layout = "VCR_Manager";
        vcr.key = VCR_Manager_C_ObjectKey;
        Add(vcr);
        scriptmodel::ModelObject ignored;
        ignored.name = "Ignored";
        ignored.layout = "IgnoredSender";
        Add(ignored);
        scriptmodel::ModelObject hang;
        hang.name = "Hang";
        hang.layout = "HangSequence";
        Add(hang);
        // A failed ASSERT only returns from the function it stands in, so each level wraps the
        // call below it. Without this, Build would go on with null object pointers.
        ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
        // The order matters: mi_SelectedZone is an index into this array, so zone[1] has to land
        // in slot 1 for Shown to recognise the target.
        Register({zone[0], zone[1]});
        SetInt(manager_object, "mi_SelectedZone", 0);
        SetInt(trigger, "mi_UsesLeft", 1);
        SetObject(trigger, "mk_Target", zone[1]);
        SetInt(trigger, "mi_StartKey", kStartType);
        SetInt(trigger, "mi_EndKey", kEndId);
        SetInt(trigger, "mi_OwnerKey", int32_t(kOwner));
        // The data sets the rewind flag on every trigger.
        AI_EvalFunc_OBJExtFlags2Set_C(trigger, 0x1000, 0);
        // With a use left, the arming track replaces itself by trk_Main within one frame. With
        // none left it empties the track, so mi_UsesLeft must be set before this line.
        GiveTrack(trigger, 0, CameraTrigger_C_Key_trk_Arm);
        RunFrames(1);
        ASSERT_EQ(TrackOf(trigger, 0), Fn(CameraTrigger_C_Key_trk_Main));
    }
    // Puts one message in the trigger's box and returns. Fields not given stay zero, and the
    // trigger's track reacts only when a frame is run, so Begin and End both run one.
    void Send(int32_t type, int32_t id = 0, int32_t parameter = 0, float value = 0.0f,
              OBJ_tdst_GameObject* sender = nullptr, OBJ_tdst_GameObject* second = nullptr) {
        AI_Message m{};
        m.i_Type = type;
        m.i_Id = id;
        m.i_Param = parameter;
        m.f_Value1 = value;
        m.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>(sender);
        m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>(second);
        AI_EvalFunc_MSGSend_C(trigger, &m);
    }
    void Begin() {
        Send(kStartType);
        RunFrames(1);
    }
    // A parameter other than zero makes the trigger skip mf_HoldTime and finish at once.
    void End(int32_t parameter = 0) {
        Send(2, kEndId, parameter);
        RunFrames(1);
    }
    // The target zone is the manager's selected zone while shown.
    bool Shown() const { return GetInt(manager_object, "mi_SelectedZone") == 1; }
    int State() const { return GetInt(trigger, "mi_State"); }
    float RewindLock() const { return GetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock"); }
};

TEST_F(Triggers, OneUseFiresOnceAndTheArmingEndsTheTrackAfterTheRelease) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Begin();
    // With no start delay and no approach, the held state and the switch to the target zone both
    // come in the frame that reads the start message.
    EXPECT_EQ(State(), CameraTrigger_C_StateHeld);
    EXPECT_TRUE(Shown());
    RunFrames(1);
    EXPECT_EQ(TrackOf(trigger, 0), Fn(CameraTrigger_C_Key_trk_Main));
    // An end message of another id changes nothing.
    Send(2, kEndId + 1);
    RunFrames(1);
    EXPECT_EQ(State(), CameraTrigger_C_StateHeld);
    End();
    EXPECT_EQ(State(), CameraTrigger_C_StateWaitStart);
    // The use is spent when the trigger is released and not when it starts: it was 1 while held
    // and is 0 only now.
    EXPECT_EQ(GetInt(trigger, "mi_UsesLeft"), 0);
    EXPECT_FALSE(Shown());
    EXPECT_FLOAT_EQ(RewindLock(), CameraTrigger_C_RewindLock);
    EXPECT_EQ(GetInt(camera, "mi_ModeRestart"), 1);
    // The release itself leaves the track in place. It is the arming in the following frame that
    // finds no uses and ends it.
    RunFrames(1);
    EXPECT_EQ(TrackOf(trigger, 0), nullptr);
    // No track is left to read this start message, so the selected zone stays as it was.
    Begin();
    EXPECT_FALSE(Shown());
}

TEST_F(Triggers, StartAndEndMessagesBySenderTypeAndValue) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // With the track gone, the direct call in the loop is the only reader of the trigger's box.
    GiveTrack(trigger, 0, 0);
    SetFloat(trigger, "mf_MinMessageValue", 1.5f);
    OBJ_tdst_GameObject* ignored = Object("Ignored");
    OBJ_tdst_GameObject* hang = Object("Hang");
    // Both variables are set to 9 before each case, so an expected 9 means the call left that
    // variable alone. A refused message touches neither. An accepted one writes mi_WaitSequence, 1
    // if the second object is of the hanging model and 0 otherwise, and only type 2 also writes
    // mi_EndParam. The least value is inclusive: 1.4 is refused against 1.5, while 1.5 passes.
    const struct {
        const char* what;
        int32_t type, id, parameter;
        float value;
        OBJ_tdst_GameObject* sender;
        OBJ_tdst_GameObject* second;
        int32_t key;
        int result, wait_sequence, end_parameter;
    } cases[] = {
        {"213 below the least value", 213, 600, 0, 1.4f, nullptr, nullptr, 600, 0, 9, 9},
        {"213 at the least value", 213, 600, 0, 1.5f, nullptr, nullptr, 600, 1, 0, 9},
        {"213 of another id", 213, 601, 0, 2.0f, nullptr, nullptr, 600, 0, 9, 9},
        {"from a sender of the ignored model", kStartType, 0, 0, 0.0f, ignored, nullptr, kStartType, 0, 9, 9},
        {"with a hanging sequence", kStartType, 0, 0, 0.0f, zone[0], hang, kStartType, 1, 1, 9},
        {"plain start", kStartType, 0, 0, 0.0f, zone[0], zone[1], kStartType, 1, 0, 9},
        {"type 2 carries its parameter", 2, 600, 3, 0.0f, zone[0], nullptr, 600, 1, 0, 3},
        {"another type", 111, 0, 0, 0.0f, zone[0], nullptr, kStartType, 0, 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AI_EvalFunc_MSGBoxEmpty_C(trigger);
        SetInt(trigger, "mi_WaitSequence", 9);
        SetInt(trigger, "mi_EndParam", 9);
        Send(c.type, c.id, c.parameter, c.value, c.sender, c.second);
        // Starts at neither valid answer, so a call that refuses a message without writing its
        // result would fail the check for 0.
        int32_t result = -1;
        CameraTrigger_fn_bWaitMessage(trigger, &result, c.key);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(GetInt(trigger, "mi_WaitSequence"), c.wait_sequence);
        EXPECT_EQ(GetInt(trigger, "mi_EndParam"), c.end_parameter);
        // Whatever it was, the message is used up.
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(trigger), 0);
        // The sender is noted even though its message is refused.
        if (c.sender == ignored) {
            EXPECT_EQ(GetObject(trigger, "mk_Sender"), ignored);
        }
    }
}

TEST_F(Triggers, AnEndParameterReleasesAtOnceDespiteTheHold) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(trigger, "mi_UsesLeft", 5);
    SetFloat(trigger, "mf_HoldTime", 2.0f);
    Begin();
    RunFrames(1);
    // The hold time is two seconds, but parameter 1 brings the trigger back to waiting in this
    // very frame and takes a use, 5 to 4.
    End(1);
    EXPECT_EQ(State(), CameraTrigger_C_StateWaitStart);
    EXPECT_EQ(GetInt(trigger, "mi_UsesLeft"), 4);
    // Without the parameter the hold runs its two seconds after the release.
    RunFrames(1);
    Begin();
    RunFrames(1);
    // The first release already set the lock. Zeroing it lets the last check show that the second
    // release sets it again.
    SetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock", 0.0f);
    End(0);
    EXPECT_EQ(State(), CameraTrigger_C_StateAfterRelease);
    EXPECT_EQ(GetInt(trigger, "mi_UsesLeft"), 4);
    // Two seconds are 120 frames. End ran one, so this reaches frame 116, still inside the hold,
    // and the 8 frames after it reach 124, past the end. The use is taken only then, 4 to 3.
    RunFrames(115);
    EXPECT_EQ(State(), CameraTrigger_C_StateAfterRelease);
    RunFrames(8);
    EXPECT_EQ(State(), CameraTrigger_C_StateWaitStart);
    EXPECT_EQ(GetInt(trigger, "mi_UsesLeft"), 3);
    EXPECT_FLOAT_EQ(RewindLock(), CameraTrigger_C_RewindLock);
}

TEST_F(Triggers, AStartDelayShowsTheTargetOnceItHasPassed) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetFloat(trigger, "mf_StartDelay", 1.5f);
    Begin();
    EXPECT_EQ(GetInt(trigger, "mi_StartWait"), 1);
    EXPECT_FALSE(Shown());
    // Starts at 1 for the frame Begin has run. The limit of 200 turns a target that is not shown
    // into a failed upper bound instead of an endless loop.
    int frames = 1;
    while (!Shown() && frames < 200) {
        RunFrames(1);
        ++frames;
    }
    // 1.5 s is 90 frames of 1/60 s.
    EXPECT_GE(frames, 90);
    EXPECT_LE(frames, 92);
    EXPECT_EQ(GetInt(trigger, "mi_StartWait"), 0);
    EXPECT_EQ(GetInt(trigger, "mi_TimerRunning"), 0);
}

TEST_F(Triggers, TheApproachAndTheShotTakeTheirTime) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The way in: a type-10 transition while the camera is in another zone.
    SetInt(trigger, "mi_TargetMode", 1);
    SetFloat(trigger, "mf_ApproachTime", 0.5f);
    // The camera has to be in a zone other than the target, zone[1], for the approach to have a
    // transition to make.
    SetObject(camera, "mk_AlternativeZone", zone[0]);
    Begin();
    EXPECT_EQ(State(), CameraTrigger_C_StateApproach);
    EXPECT_EQ(GetInt(camera, "mi_TransitionType"), 10);
    EXPECT_FALSE(Shown());
    // Half a second is 30 frames. With Begin's frame this is frame 28, before the switch, and the
    // next 5 lead to frame 33, after it.
    RunFrames(27);
    EXPECT_FALSE(Shown());
    RunFrames(5);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(State(), CameraTrigger_C_StateHeld);
    // The way out: a type-11 shot, then the hold.
    SetInt(trigger, "mi_EndMode", 1);
    SetFloat(trigger, "mf_ShotTime", 0.5f);
    SetFloat(trigger, "mf_HoldTime", 1.0f);
    End();
    EXPECT_EQ(State(), CameraTrigger_C_StateShot);
    EXPECT_EQ(GetInt(camera, "mi_TransitionType"), 11);
    // Counting End's frame, this is frame 33, so the 30-frame shot is over and the 60-frame hold
    // has begun. The hold ends near frame 90: 55 more frames give 88, still held, and another 8
    // give 96, released.
    RunFrames(32);
    EXPECT_EQ(State(), CameraTrigger_C_StateAfterRelease);
    RunFrames(55);
    EXPECT_EQ(State(), CameraTrigger_C_StateAfterRelease);
    RunFrames(8);
    EXPECT_EQ(State(), CameraTrigger_C_StateWaitStart);
}

TEST_F(Triggers, TheFrozenWorldKeepsWhatTheTriggerNeeds) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(trigger, "mi_WorldFrozen", 1);
    // Slot 3 is used to show that an object named beyond the first slot is kept awake too.
    SetObject(trigger, "mk_KeepAwake", zone[0], 3);
    // The companion is main actor 2.
    AI_EvalFunc_AIMainActorSet_C(game_state, 1);
    Begin();
    // The cinematic has no part in this trigger, so it shows that the freeze really happened.
    // Without it the checks below would also pass in a world that was not frozen.
    EXPECT_NE(AI_EvalFunc_OBJStatusFlagsGet_C(cinematic) & kSuspended, 0u);
    for (OBJ_tdst_GameObject* o : {trigger, zone[1], manager_object, camera, zone[0], game_state}) {
        EXPECT_EQ(AI_EvalFunc_OBJStatusFlagsGet_C(o) & kSuspended, 0u) << o;
    }
    // The trigger still runs: it takes its end message.
    RunFrames(3);
    End();
    EXPECT_EQ(State(), CameraTrigger_C_StateWaitStart);
    const char* names[] = {"trigger", "target", "manager", "camera", "kept", "companion", "cinematic"};
    int k = 0;
    for (OBJ_tdst_GameObject* o : {trigger, zone[1], manager_object, camera, zone[0], game_state, cinematic}) {
        EXPECT_EQ(AI_EvalFunc_OBJStatusFlagsGet_C(o) & kSuspended, 0u) << names[k++];
    }
}

TEST_F(Triggers, UsesAreSavedUnderTheOwnerKeyAndRestoredOnlyFromAnIntegerEntry) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(trigger, "mi_UsesLeft", 3);
    // The save request is a message of type 7 with id 1, read by the running main track.
    Send(7, 1);
    RunFrames(1);
    {
        // Facts belong to the running instance, so the entry can be found only while the trigger
        // is made the current one.
        AI_ProcedureContext context(trigger);
        ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
        EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 3);
    }
    // A value different from the saved 3, so that the restore can be seen to write.
    SetInt(trigger, "mi_UsesLeft", 9);
    RunAs(trigger, CameraTrigger_trk_Restore);
    EXPECT_EQ(GetInt(trigger, "mi_UsesLeft"), 3);
    // An entry without its integer restores nothing.
    AI_EvalFunc_FACTClearAll_C();
    {
        AI_ProcedureContext context(trigger);
        // Creates the entry but gives it no integer. The restore must then keep the 9 and not read
        // a count from an empty entry.
        AI_EvalFunc_FACTSelectOrCreate_C(kOwner);
    }
    SetInt(trigger, "mi_UsesLeft", 9);
    RunAs(trigger, CameraTrigger_trk_Restore);
    EXPECT_EQ(GetInt(trigger, "mi_UsesLeft"), 9);
    // Without an owner key nothing is written.
    AI_EvalFunc_FACTClearAll_C();
    // -1 means no owner key. The lookup below still uses kOwner, whose entry was cleared just
    // before, so finding one would mean the save had written regardless.
    SetInt(trigger, "mi_OwnerKey", -1);
    RunAs(trigger, CameraTrigger_trk_Save);
    AI_ProcedureContext context(trigger);
    EXPECT_FALSE(AI_EvalFunc_FACTSelect_C(kOwner));
}

}  // namespace
