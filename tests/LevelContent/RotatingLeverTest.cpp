// The rotating lever: turns between limits and by quarter turns, the end of
// a movement, drive messages, limits set from outside, grab and release with
// their delay, locks, notifications and its save record.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Drives one lever through its functions, messages and tracks and checks angle, flags, messages
// sent and saved record. Build creates the lever with its partners and runs the set-up, which
// turns the limits from degrees into radians and counts the target lists; later angles are in
// radians. Turn moves mf_Angle and reports how much of the step was applied, while mi_Flags holds
// movement, stops, hold and lock. Track 2 ends a movement some frames after the last step and
// track 3 waits out the grab delay, so many tests depend on exactly how many frames run between
// calls. Receivers are checked through their message boxes.
constexpr float kQuarter = 1.570796f;
// Rounded, so 90 * kDeg is 1.57077 and not kQuarter's 1.570796. The difference exceeds the 1e-5
// tolerance used below: limits are compared through kDeg, quarter turns through kQuarter.
constexpr float kDeg = 0.017453f;

class Lever : public leveltest::LevelTest {
protected:
    // The lever (its message track on track 0) with the values, two targets
    // T1 and T2, a driven object D and a listener L of the registry; the
    // set-up runs once.
    // With `targets` T1 and T2 are its targets, with `driven` D its driven
    // object.
    void Build(std::vector<std::string> values, bool targets = false, bool driven = false) {
        AddGameState();
        AddRegistry();
        for (const char* n : {"T1", "T2", "D", "L", "Pusher"}) AddPlain(n, {0.0f, 3.0f, 0.0f});
        // A moon-rod puzzle that no track runs: the lever's calls reach it.
        scriptmodel::ModelObject puzzle;
        puzzle.name = "Puzzle";
        puzzle.layout = "GP13_MoonRods";
        Add(puzzle);
        scriptmodel::ModelObject lever;
        lever.name = "Lever";
        lever.layout = "IO_RotatingLever";
        lever.tracks[0] = IO_RotatingLever_C_Key_trk_Messages;
        lever.functions = {IO_RotatingLever_C_Key_trk_TurnEnd, IO_RotatingLever_C_Key_trk_GrabDelay,
                           IO_RotatingLever_C_Key_trk_Remove, IO_RotatingLever_C_Key_trk_Register,
                           IO_RotatingLever_C_Key_trk_Init};
        // Each entry is a variable name, a space and its starting value, as in "mf_FirstLimit 90".
        // Limits are given in degrees here.
        lever.values = std::move(values);
        lever_key = Add(lever);
        Load();
        RunFrames(1);
        lever_object = Object(lever_key);
        // The boxes are switched on so that the tests can count and read what these objects
        // receive.
        for (const char* n : {"T1", "T2", "D", "L"}) AI_EvalFunc_MSGBoxEnable_C(Object(std::string_view(n)));
        ObjectRegistry_fn_AddListener(Object(ObjectRegistry_C_ObjectKey), Object(std::string_view("L")));
        // The lists are filled before Init, because the set-up counts them into mi_TargetCount and
        // mi_DrivenCount.
        if (targets) {
            SetObject(lever_object, "mo_Targets_0", Object(std::string_view("T1")));
            SetObject(lever_object, "mo_Targets_1", Object(std::string_view("T2")));
        }
        if (driven) SetObject(lever_object, "mo_Driven_0", Object(std::string_view("D")));
        Init();
    }
    // Reports other than the missing owner key's.
    static size_t SetUpReports() { return Reports().size() - size_t(ReportsOf(LevelObj_sz_NoOwnerPosition)); }
    // Converts the limits in place, so calling it again needs them written in degrees first;
    // otherwise they would be scaled twice.
    void Init() { RunAs(lever_object, IO_RotatingLever_trk_Init); }
    uint32_t Word(const char* name) const { return plat::ToEngineAddress(Object(std::string_view(name))); }
    float Turn(float step, int32_t notify = 0) {
        // A value that no test expects, so a call that leaves the result unwritten shows up as a
        // failure.
        float applied = 99.0f;
        IO_RotatingLever_fn_Turn(lever_object, &applied, step, notify);
        return applied;
    }
    int32_t Flags() { return GetInt(lever_object, "mi_Flags"); }
    float Angle() { return GetFloat(lever_object, "mf_Angle"); }
    // The ids of the messages an object holds, oldest first; the box is emptied.
    std::vector<int32_t> Ids(const char* name) {
        std::vector<int32_t> ids;
        OBJ_tdst_GameObject* o = Object(std::string_view(name));
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) ids.push_back(AI_EvalFunc_MSGGet_C(o, i)->i_Id);
        // Emptying the box means the next call returns just what has arrived since.
        AI_EvalFunc_MSGBoxEmpty_C(o);
        return ids;
    }
    uint32_t lever_key = 0;
    OBJ_tdst_GameObject* lever_object = nullptr;
};

TEST_F(Lever, SetUpConvertsLimitsAndCountsLists) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_FirstLimit 90", "mf_SecondLimit -45", "mi_DriveKind 1"}));
    EXPECT_FLOAT_EQ(GetFloat(lever_object, "mf_FirstLimit"), 90.0f * kDeg);
    EXPECT_FLOAT_EQ(GetFloat(lever_object, "mf_SecondLimit"), -45.0f * kDeg);
    EXPECT_EQ(GetInt(lever_object, "mi_TargetCount"), 0);
    EXPECT_EQ(SetUpReports(), 0u);
}

TEST_F(Lever, SetUpReportsBadLimitsAndARatioDriveWithoutThem) {
    const struct {
        std::vector<std::string> values;
        size_t reports;
    } cases[] = {
        {{"mi_DriveKind 1"}, 0},
        {{"mi_DriveKind 0"}, 1},
        {{"mf_FirstLimit -10", "mf_SecondLimit 10", "mi_DriveKind 1"}, 2},
    };
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1"}));
    for (const auto& c : cases) {
        // Drops the reports of Build and of earlier cases, so the count below belongs to one Init.
        Reports().clear();
        // Back to a lever without complaints, since values of the previous case, already converted
        // to radians, would otherwise carry over.
        SetFloat(lever_object, "mf_FirstLimit", 0);
        SetFloat(lever_object, "mf_SecondLimit", 0);
        SetInt(lever_object, "mi_DriveKind", 1);
        for (const std::string& v : c.values) {
            const size_t space = v.find(' ');
            const std::string name = v.substr(0, space);
            // Splits at the first space: "mf_FirstLimit -10" gives the name and " -10", whose
            // leading space the number parsing skips.
            if (name == "mi_DriveKind") SetInt(lever_object, name, std::stoi(v.substr(space)));
            else SetFloat(lever_object, name, std::stof(v.substr(space)));
        }
        Init();
        EXPECT_EQ(SetUpReports(), c.reports) << c.values[0];
    }
}

TEST_F(Lever, TurnsBetweenItsLimits) {
    // Flags are the expected bits after the last step. 0x08 goes with a stop at the first limit,
    // 0x10 at the second, 0x04 at a quarter, and 0x02 with a movement under way. A single step
    // that runs straight into its stop starts no movement, hence 0x10 or 0x04 without 0x02.
    const struct {
        const char* what;
        float first, second;  // degrees
        int mode;
        std::vector<float> steps;
        float angle, applied;
        int32_t flags;
    } cases[] = {
        {"both limits 0: free", 0, 0, 0, {1.0f, 1.0f, 1.0f}, 3.0f, 1.0f, 0x02},
        {"free backwards past -pi", 0, 0, 0, {-2.0f, -2.0f}, -4.0f, -2.0f, 0x02},
        {"first 0, second negative: a stop at 0", 0, -90, 0, {0.5f}, 0.0f, 0.0f, 0x08},
        {"away from that stop", 0, -90, 0, {-0.5f}, -0.5f, -0.5f, 0x02},
        {"onto the first limit", 90, 0, 0, {1.0f, 1.0f}, 90 * kDeg, 90 * kDeg - 1.0f, 0x0A},
        {"pushing against the reached limit", 90, 0, 0, {1.0f, 1.0f, 0.5f}, 90 * kDeg, 0.0f, 0x0A},
        {"onto the second limit", 90, -30, 0, {-1.0f}, -30 * kDeg, -30 * kDeg, 0x10},
        {"quarter turn by 0.6", 0, 0, 1, {0.6f, 0.6f, 0.6f}, kQuarter, kQuarter - 1.2f, 0x06},
        {"quarter turn backwards by 1", 0, 0, 1, {-1.0f, -1.0f}, -kQuarter, 1.0f - kQuarter, 0x06},
        {"quarter turn in one long step", 0, 0, 1, {5.0f}, kQuarter, kQuarter, 0x04},
    };
    // Built once for all cases; each then writes its own limits, mode, angle and flags before
    // running the set-up again.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFloat(lever_object, "mf_FirstLimit", c.first);
        SetFloat(lever_object, "mf_SecondLimit", c.second);
        SetInt(lever_object, "mi_Mode", c.mode);
        SetFloat(lever_object, "mf_Angle", 0.0f);
        SetInt(lever_object, "mi_Flags", 0);
        Init();
        float applied = 0.0f;
        // No frame runs between the steps, so the end track cannot end the movement in between.
        // `applied` keeps the last step's result: three pushes of 0.6 towards 1.570796 apply 0.6,
        // 0.6 and 0.370796.
        for (float step : c.steps) applied = Turn(step);
        EXPECT_NEAR(Angle(), c.angle, 1e-5f);
        EXPECT_NEAR(applied, c.applied, 1e-5f);
        EXPECT_EQ(Flags(), c.flags);
        EXPECT_NEAR(GetFloat(lever_object, "mf_AppliedStep"), c.applied, 1e-5f);
    }
}

TEST_F(Lever, AtAReachedLimitThePushAppliesExactlyNothing) {
    // Frame-sized pushes as the hero gives them: whatever the rounding of
    // the overshoot, a lever at its limit reports no turn at all.
    const struct {
        float first, second;  // degrees
        float step;
    } cases[] = {
        {90, 0, 0.0083335f}, {90, 0, 0.1f}, {37, 0, 0.37f}, {0, -90, -0.0083335f}, {0, -53, -0.11f},
    };
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        SetFloat(lever_object, "mf_FirstLimit", c.first);
        SetFloat(lever_object, "mf_SecondLimit", c.second);
        SetInt(lever_object, "mi_Mode", 0);
        SetFloat(lever_object, "mf_Angle", 0.0f);
        SetInt(lever_object, "mi_Flags", 0);
        Init();
        // Read back after Init, in radians, so the exact comparisons below use the very float the
        // lever clamps to.
        const float limit = c.step > 0.0f ? GetFloat(lever_object, "mf_FirstLimit")
                                          : GetFloat(lever_object, "mf_SecondLimit");
        // The smallest step needs about 189 pushes for 1.57077 (1.57077 / 0.0083335). The bound of
        // 2000 just keeps a lever that never arrives from looping forever.
        for (int i = 0; i < 2000 && Angle() != limit; ++i) Turn(c.step);
        ASSERT_EQ(Angle(), limit);
        for (int i = 0; i < 3; ++i) {
            // Exact zero matters: a rounding rest such as 1e-8 would count as a turn for a caller
            // that tests for no movement.
            EXPECT_EQ(Turn(c.step), 0.0f);
            EXPECT_EQ(Angle(), limit);
        }
    }
}

TEST_F(Lever, AQuarterTurnEndsExactlyAndTheNextStartsOnlyAfterTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1", "mi_Mode 1"}));
    Turn(0.6f);
    Turn(0.6f);
    // Two pushes have used 1.2 of 1.570796, so the third is cut to the remaining 0.370796.
    EXPECT_NEAR(Turn(0.6f), 0.370796f, 1e-5f);
    EXPECT_EQ(Angle(), kQuarter);
    EXPECT_EQ(Flags() & IO_RotatingLever_C_QuarterStop, IO_RotatingLever_C_QuarterStop);
    int32_t blocked = 0;
    IO_RotatingLever_fn_bIsBlocked(lever_object, &blocked);
    // The answer is the quarter-stop bit itself, 4, and not a plain 1.
    EXPECT_EQ(blocked, 4);
    // Still moving: a further push starts nothing.
    EXPECT_EQ(Turn(0.6f), 0.0f);
    EXPECT_EQ(Angle(), kQuarter);
    // The end track ends the movement in the next frame.
    RunFrames(1);
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Moving, 0);
    EXPECT_EQ(InstanceOf(lever_object)->apst_Tracks[2], nullptr);
    EXPECT_NEAR(Turn(0.6f), 0.6f, 1e-6f);
    // The next target is counted on from the one just reached, so it lies at two quarters,
    // 3.141592, although this push has turned just 0.6.
    EXPECT_NEAR(GetFloat(lever_object, "mf_QuarterTarget"), 2.0f * kQuarter, 1e-5f);
    IO_RotatingLever_fn_bIsBlocked(lever_object, &blocked);
    EXPECT_EQ(blocked, 0);
}

TEST_F(Lever, AFrameWithoutAStepEndsTheMovementWithAStopNotice) {
    ASSERT_NO_FATAL_FAILURE(
        Build({"mi_DriveKind 1", "mi_ChoiceStop_0 2", "mi_ChoiceStop_1 1", "mi_StopEvent 41"}, true));
    // Checked first, because with uncounted targets the message checks below would fail for
    // another reason.
    ASSERT_EQ(GetInt(lever_object, "mi_TargetCount"), 2);
    Turn(0.1f);
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Moving, IO_RotatingLever_C_Moving);
    ASSERT_NE(InstanceOf(lever_object)->apst_Tracks[2], nullptr);
    RunFrames(1);  // a step came since: it goes on
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Moving, IO_RotatingLever_C_Moving);
    EXPECT_TRUE(Ids("T1").empty());
    RunFrames(1);  // none came
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Moving, 0);
    EXPECT_EQ(InstanceOf(lever_object)->apst_Tracks[2], nullptr);
    // The choice picks the message for each target: 2 sends 207 to T1 and 1 sends 206 to T2.
    EXPECT_EQ(Ids("T1"), std::vector<int32_t>{207});
    EXPECT_EQ(Ids("T2"), std::vector<int32_t>{206});
    // L is not a target but a listener of the registry, so the stop event gets one more frame to
    // be passed on to it.
    RunFrames(1);
    const std::vector<int32_t> heard = Ids("L");
    EXPECT_EQ(heard, std::vector<int32_t>{352});
}

TEST_F(Lever, DrivenObjectsGetTheRatioOrTheStep) {
    // The limits lie on both sides of 0, which the ratio drive needs. The factor 2 has no part in
    // the ratio and shows in the step drive further down.
    ASSERT_NO_FATAL_FAILURE(
        Build({"mf_FirstLimit 90", "mf_SecondLimit -90", "mi_DriveKind 0", "mf_StepFactor 2"}, false, true));
    ASSERT_EQ(GetInt(lever_object, "mi_DrivenCount"), 1);
    OBJ_tdst_GameObject* driven = Object(std::string_view("D"));
    const float first = 90 * kDeg, second = -90 * kDeg;
    Turn(0.5f, 1);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(driven), 1);
    const AI_Message* m = AI_EvalFunc_MSGGet_C(driven, 0);
    EXPECT_EQ(m->i_Type, 213);
    EXPECT_EQ(m->i_Id, 1);
    // The ratio is 0 at the first limit and 1 at the second. At 0.5 it is (1.57077 - 0.5) /
    // 3.14154, about 0.341.
    EXPECT_NEAR(m->f_Value1, (first - 0.5f) / (first - second), 1e-6f);
    Turn(0.25f, 0);  // without notify: nothing
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(driven), 1);
    AI_EvalFunc_MSGBoxEmpty_C(driven);
    SetInt(lever_object, "mi_DriveKind", 1);
    Turn(0.25f, 1);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(driven), 1);
    // Fetched again, because the box was emptied after the earlier message was read.
    m = AI_EvalFunc_MSGGet_C(driven, 0);
    EXPECT_EQ(m->i_Id, 3);
    // The step drive sends the step times mf_StepFactor: 0.25 * 2 = 0.5.
    EXPECT_NEAR(m->f_Value1, 0.5f, 1e-6f);
}

TEST_F(Lever, LimitsSetFromOutsideFollowTheCurrentAngle) {
    // The values are distances in radians from the current angle, 0.3. A positive one opens its
    // side: a = kQuarter puts the first limit at 0.3 + kQuarter, and b = 0.5 puts the second at
    // 0.3 - 0.5 = -0.2. A negative one closes its side at 0.3, and the lever then counts as
    // standing at that limit. Two zeros remove both limits.
    const struct {
        float a, b;
        float first, second;  // relative to the angle 0.3, or 0
        bool first_absolute, second_absolute;
        int32_t flags;
    } cases[] = {
        {kQuarter, -1.0f, 0.3f + kQuarter, 0.3f, true, true, 0x10},
        {0.0f, 0.0f, 0.0f, 0.0f, true, true, 0x00},
        {-1.0f, 0.5f, 0.3f, 0.3f - 0.5f, true, true, 0x08},
    };
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1"}));
    for (const auto& c : cases) {
        SetFloat(lever_object, "mf_Angle", 0.3f);
        // Both limit bits are set beforehand, so the check also shows that bits which no longer
        // hold are cleared.
        SetInt(lever_object, "mi_Flags", 0x18);
        IO_RotatingLever_fn_SetTurnLimits(lever_object, c.a, c.b);
        EXPECT_NEAR(GetFloat(lever_object, "mf_FirstLimit"), c.first, 1e-6f) << c.a << " " << c.b;
        EXPECT_NEAR(GetFloat(lever_object, "mf_SecondLimit"), c.second, 1e-6f) << c.a << " " << c.b;
        EXPECT_EQ(Flags(), c.flags) << c.a << " " << c.b;
    }
}

TEST_F(Lever, GrabMessagesWaitForTheDelayAndAnEarlyReleaseSendsNeither) {
    // At 60 frames a second, 30 frames are half a second, short of the delay of 1; 40 frames are
    // 0.67 seconds, past the delay of 0.5. A release sends 261 only if 260 went out before it.
    const struct {
        const char* what;
        float delay;
        int frames_held;
        std::vector<int32_t> ids;
    } cases[] = {
        {"no delay", 0.0f, 2, {260, 261}},
        {"released before the delay", 1.0f, 30, {}},
        {"held past the delay", 0.5f, 40, {260, 261}},
    };
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1", "mi_GrabMessages 1"}, true));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFloat(lever_object, "mf_GrabDelay", c.delay);
        int32_t grabbed = -1;
        IO_RotatingLever_fn_bGrab(lever_object, &grabbed);
        EXPECT_EQ(grabbed, 1);
        // A second grab while held is refused with 0 and must not send the grab message again, as
        // the id lists below confirm.
        IO_RotatingLever_fn_bGrab(lever_object, &grabbed);
        EXPECT_EQ(grabbed, 0) << "held already";
        RunFrames(c.frames_held);
        int32_t released = 0;
        IO_RotatingLever_fn_Release(lever_object, &released);
        EXPECT_EQ(released, 1);
        EXPECT_EQ(Flags() & (IO_RotatingLever_C_Held | IO_RotatingLever_C_Moving), 0);
        // Slot 3 holds the delay track. The release has to clear it, or 260 could still go out
        // after the lever was let go.
        EXPECT_EQ(InstanceOf(lever_object)->apst_Tracks[3], nullptr);
        RunFrames(2);
        // Reading also empties the boxes, so the next case starts without old messages.
        EXPECT_EQ(Ids("T1"), c.ids);
        EXPECT_EQ(Ids("T2"), c.ids);
    }
}

TEST_F(Lever, ALockGivesNoStepsUntilFreed) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1", "mf_FirstLimit 90", "mi_LockAtLimit 1"}));
    OBJ_tdst_GameObject* pusher = Object(std::string_view("Pusher"));
    float step = 0.0f;
    IO_RotatingLever_fn_fGetTurnStep(lever_object, &step, pusher, 0.6f, 1);
    // 0.75 radians a second gives 0.0125 per frame. The sign depends on where the pusher faces and
    // is left to the turn step test.
    EXPECT_NEAR(std::fabs(step), 0.75f / 60.0f, 1e-4f);
    // The angle is now 1.0, still short of the limit at 1.57077, so nothing locks yet.
    Turn(1.0f);
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Locked, 0);
    Turn(1.0f);  // reaches the first limit: locked there
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Locked, IO_RotatingLever_C_Locked);
    IO_RotatingLever_fn_fGetTurnStep(lever_object, &step, pusher, 0.6f, 1);
    EXPECT_EQ(step, 0.0f);
    // Starts at a value that is neither answer, so the 0 below must have been written by the call.
    int32_t can = -1;
    const MATH_tdst_Vector along{1, 0, 0};
    IO_RotatingLever_fn_bCanTurnTowards(lever_object, &can, &along);
    EXPECT_EQ(can, 0);
    // Leaving the limit does not free it; message 110 does.
    Turn(-0.5f);
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Locked, IO_RotatingLever_C_Locked);
    AI_EvalFunc_MSGSendId_C(lever_object, 110, 0);
    RunFrames(1);
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Locked, 0);
    AI_EvalFunc_MSGSendId_C(lever_object, 111, 0);
    RunFrames(1);
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Locked, IO_RotatingLever_C_Locked);
    IO_RotatingLever_fn_SetLocked(lever_object, 0);
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Locked, 0);
    // Lock kind 2 locks at the second limit only.
    SetInt(lever_object, "mi_LockAtLimit", 2);
    // From about 1.07 this push reaches the first limit again, which with kind 1 would lock.
    Turn(1.0f);
    EXPECT_EQ(Flags() & IO_RotatingLever_C_Locked, 0);
}

TEST_F(Lever, TheTurnStepFollowsTheSidesAndTheDirection) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1"}));
    OBJ_tdst_GameObject* pusher = Object(std::string_view("Pusher"));
    const MATH_tdst_Vector up{0, 0, 1};
    const MATH_tdst_Vector lever_sight{0, -1, 0};
    AI_EvalFunc_OBJSightBankingSet_C(lever_object, &lever_sight, &up);
    // Sights along x put the pusher on opposite sides of the lever's sight. A sight equal to the
    // lever's gives an angle of 0, which counts with the negative side.
    const struct {
        MATH_tdst_Vector pusher_sight;
        int32_t direction;
        int mode;
    } cases[] = {
        {{1, 0, 0}, 1, 0}, {{1, 0, 0}, -1, 0}, {{-1, 0, 0}, 1, 0}, {{-1, 0, 0}, -1, 0},
        {{0, -1, 0}, 1, 0}, {{0, -1, 0}, -1, 0}, {{1, 0, 0}, -1, 1}, {{-1, 0, 0}, 1, 1},
    };
    int positive_sides = 0, negative_sides = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pusher_sight.x << " " << c.pusher_sight.y << " dir " << c.direction
                                        << " mode " << c.mode);
        SetInt(lever_object, "mi_Mode", c.mode);
        AI_EvalFunc_OBJSightBankingSet_C(pusher, &c.pusher_sight, &up);
        MATH_tdst_Vector mine{}, theirs{};
        AI_EvalFunc_OBJSightGet_C(lever_object, &mine);
        AI_EvalFunc_OBJSightGet_C(pusher, &theirs);
        // The side is measured with the engine's own signed angle, so the expectation does not
        // rest on an assumed sense of rotation.
        const float theta = AI_EvalFunc_MATHVecAngleSigned_C(&mine, &theirs, &up);
        (theta > 0.0f ? positive_sides : negative_sides)++;
        // Positive for a pusher on the positive side unless he pushes with
        // direction 1, and the other way round.
        const bool positive = (theta > 0.0f && c.direction != 1) || (theta <= 0.0f && c.direction == 1);
        // Quarter turns go slower: 0.5 / 60 is about 0.0083 a frame against 0.0125 in mode 0.
        const float magnitude = (c.mode == 1 ? 0.5f : 0.75f) / 60.0f;
        float step = 0.0f;
        IO_RotatingLever_fn_fGetTurnStep(lever_object, &step, pusher, 0.6f, c.direction);
        EXPECT_NEAR(step, positive ? magnitude : -magnitude, 1e-4f);
    }
    // Guards the cases themselves: if all sights fell on one side, half of the sign rule would go
    // untested.
    EXPECT_GT(positive_sides, 0);
    EXPECT_GT(negative_sides, 0);
    // Starts at 1 so that the 0 expected without a pusher must come from the call, which also
    // reports the invalid actor.
    float step = 1.0f;
    IO_RotatingLever_fn_fGetTurnStep(lever_object, &step, nullptr, 0.6f, 1);
    EXPECT_EQ(step, 0.0f);
    EXPECT_EQ(ReportsOf("IO_RotatingLever : Invalid Actor"), 1);
}

TEST_F(Lever, NotificationsGoToTargetsOrToThePuzzle) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1", "mf_FirstLimit 45", "mi_ChoiceFirst_0 1", "mi_ChoiceFirst_1 7",
                                   "mi_LimitEvent 40", "mf_TargetDelays[1] 0.5"},
                                  true));
    // The limit is 45 degrees, about 0.785, so a single step of 1.0 runs past it.
    Turn(1.0f);  // reaches the first limit
    RunFrames(1);
    EXPECT_EQ(Ids("T1"), std::vector<int32_t>{206});
    // Another choice repeats the id before it; it comes after its delay.
    EXPECT_TRUE(Ids("T2").empty());
    // T2's delay of 0.5 seconds is 30 frames; with the frame above 36 have run.
    RunFrames(35);
    OBJ_tdst_GameObject* t2 = Object(std::string_view("T2"));
    // Stopped by the limit, no movement started: no stop message follows.
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(t2), 1);
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(t2, 0)->i_Id, 206);
    // The notice goes out as the limit is reached, before the angle is
    // clamped: it carries the angle the step gave.
    EXPECT_NEAR(AI_EvalFunc_MSGGet_C(t2, 0)->f_Value1, 1.0f, 1e-6f);
    const std::vector<int32_t> heard = Ids("L");
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0], 352);
    // Mode 0: the puzzle hears every notice, a mere stop too. It takes the
    // lever as stopped and, while its column still moves, locks its levers.
    OBJ_tdst_GameObject* puzzle = Object(std::string_view("Puzzle"));
    SetInt(puzzle, "mi_LeverTurning", 1);
    SetInt(puzzle, "mi_MoveRunning", 1);
    SetObject(puzzle, "mo_LeverA", lever_object);
    // The puzzle replaces T2 in the target list, while T1 stays in slot 0 to show that in mode 0
    // it receives nothing.
    SetObject(lever_object, "mo_Targets_1", puzzle);
    SetInt(lever_object, "mi_NotifyMode", 0);
    // Called just to empty the box before the check at the end.
    Ids("T1");
    Turn(-0.2f);
    // The movement goes on through the first frame after the step and ends in the second, which
    // sends the stop notice; the third leaves room for its effects.
    RunFrames(3);
    EXPECT_EQ(GetInt(puzzle, "mi_LeverTurning"), 0);
    EXPECT_NE(Flags() & IO_RotatingLever_C_Locked, 0);
    EXPECT_TRUE(Ids("T1").empty());
}

TEST_F(Lever, ItsStateComesBackAfterACheckpointReload) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1", "mf_FirstLimit 90", "mf_SecondLimit -90", "mk_owner 184549377"}));
    Turn(0.7f);
    IO_RotatingLever_fn_SetLocked(lever_object, 1);
    const int32_t flags = Flags();
    // Written by hand to a value that the turn would not produce, so finding it again proves that
    // the record brought it back.
    SetFloat(lever_object, "mf_QuarterTarget", 1.25f);
    AI_EvalFunc_MSGSendId_C(lever_object, 7, 1);
    RunFrames(1);
    // The saved state is committed before the worlds are reset; the reset puts the lever's
    // variables back to their starting values.
    AI_EvalFunc_FACTCommitAll_C();
    ENG_ReinitAllWorlds();
    // Looked up again by key, since the old pointer should not be relied on across the reset.
    lever_object = Object(lever_key);
    // Confirms that the reset really cleared the angle; without it the 0.7 below could be a
    // leftover and not a restored value.
    ASSERT_EQ(GetFloat(lever_object, "mf_Angle"), 0.0f);
    Init();
    EXPECT_NEAR(Angle(), 0.7f, 1e-6f);
    EXPECT_EQ(Flags(), flags);
    EXPECT_FLOAT_EQ(GetFloat(lever_object, "mf_QuarterTarget"), 1.25f);
    // With an owner key, neither the first set-up nor the one after the reload reports it missing.
    EXPECT_EQ(ReportsOf(LevelObj_sz_NoOwnerPosition), 0);
}

TEST_F(Lever, ARestoredAngleIsCheckedBeforeUse) {
    const struct {
        const char* what;
        float saved;
        float angle;
    } cases[] = {
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"infinite", std::numeric_limits<float>::infinity(), 0.0f},
        {"beyond the first limit", 3.0f, 90 * kDeg},
        {"beyond the second limit", -3.0f, -90 * kDeg},
        {"within", 0.4f, 0.4f},
    };
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1", "mf_FirstLimit 90", "mf_SecondLimit -90", "mk_owner 184549378"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The record calls act for the object of the current procedure context, so the lever
            // is made current for this block. The context ends before the restore is called.
            AI_ProcedureContext context(lever_object);
            ASSERT_TRUE(LevelObj_bSaveSelect(184549378u, nullptr));
            LevelObj_StoreInt(0);
            // The angle is kept in x. The same value goes into y, so the quarter target is put to
            // the test with a value that is not finite as well.
            LevelObj_StorePosition({c.saved, c.saved, 0.0f});
        }
        IO_RotatingLever_fn_RestoreState(lever_object);
        // Values that are not finite fall back to 0, and finite ones are clamped: 3.0 becomes 90 *
        // kDeg, about 1.571, and -3.0 its negative.
        EXPECT_EQ(Angle(), c.angle);
        EXPECT_TRUE(std::isfinite(GetFloat(lever_object, "mf_QuarterTarget")));
    }
}

TEST_F(Lever, WithoutAnOwnerKeyNothingIsSavedAndTheTextIsReported) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1"}));
    EXPECT_EQ(ReportsOf(LevelObj_sz_NoOwnerPosition), 1) << "the set-up's restore";
    IO_RotatingLever_fn_SaveState(lever_object);
    // One report from the restore during set-up and one more from this save.
    EXPECT_EQ(ReportsOf(LevelObj_sz_NoOwnerPosition), 2);
}

TEST_F(Lever, PlacesThePusherBesideItsSightLine) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1"}));
    OBJ_tdst_GameObject* pusher = Object(std::string_view("Pusher"));
    const MATH_tdst_Vector up{0, 0, 1}, sight{0, -1, 0};
    AI_EvalFunc_OBJSightBankingSet_C(lever_object, &sight, &up);
    const MATH_tdst_Vector lever_at{0, 0, 0};
    AI_EvalFunc_OBJPosSet_C(lever_object, &lever_at);
    // One unit to the positive x side of the sight line, which decides the side he is placed on.
    const MATH_tdst_Vector from{1.0f, -2.0f, 0.5f};
    AI_EvalFunc_OBJPosSet_C(pusher, &from);
    IO_RotatingLever_fn_PlaceActor(lever_object, pusher, 1.5f, 0.6f);
    MATH_tdst_Vector at{}, faces{};
    AI_EvalFunc_OBJPosGet_C(pusher, &at);
    AI_EvalFunc_OBJSightGet_C(pusher, &faces);
    // 1.5 along the sight line, 0.6 out on his side, at his height.
    EXPECT_NEAR(at.x, 0.6f, 1e-5f);
    EXPECT_NEAR(at.y, -1.5f, 1e-5f);
    EXPECT_NEAR(at.z, 0.5f, 1e-5f);
    // He is turned to face back towards the line, along -x from his place at +0.6.
    EXPECT_NEAR(faces.x, -1.0f, 1e-5f);
    // On the line itself he stays where he stands.
    const MATH_tdst_Vector on_line{0.0f, -2.0f, 0.5f};
    AI_EvalFunc_OBJPosSet_C(pusher, &on_line);
    IO_RotatingLever_fn_PlaceActor(lever_object, pusher, 1.5f, 0.6f);
    AI_EvalFunc_OBJPosGet_C(pusher, &at);
    EXPECT_TRUE(AI_VecEqual(&at, &on_line));
}

TEST_F(Lever, RegistersAsTypeTwoAndLeavesAndSavesOnRemoval) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_DriveKind 1", "mi_Register 1", "mi_LimitEvent 12", "mk_owner 184549379"}));
    OBJ_tdst_GameObject* registry = Object(ObjectRegistry_C_ObjectKey);
    // Registration is a track of its own, so the set-up in Build has not entered the lever in the
    // registry yet.
    RunAs(lever_object, IO_RotatingLever_trk_Register);
    int32_t type = 0;
    ObjectRegistry_fn_iGetTypeOfObject(registry, lever_object, &type);
    EXPECT_EQ(type, 2);
    OBJ_tdst_GameObject* found = nullptr;
    // The lever is found under its mi_LimitEvent, 12, which serves as its id in the registry.
    ObjectRegistry_fn_oGetById(registry, 12, &found);
    EXPECT_EQ(found, lever_object);
    // Forced removal by message: out of both tables, state saved.
    Turn(0.3f);
    AI_EvalFunc_MSGSendId_C(lever_object, 7, 5);
    RunFrames(1);
    ObjectRegistry_fn_iGetTypeOfObject(registry, lever_object, &type);
    EXPECT_EQ(type, 0);
    // `found` still points at the lever from the first lookup, so null here means the failed
    // lookup wrote its result.
    ObjectRegistry_fn_oGetById(registry, 12, &found);
    EXPECT_EQ(found, nullptr);
    // Reading the record needs the lever as the current object, just as writing it does.
    AI_ProcedureContext context(lever_object);
    ASSERT_TRUE(LevelObj_bLoadSelect(184549379u, nullptr));
    MATH_tdst_Vector saved{};
    ASSERT_TRUE(LevelObj_bReadPosition(&saved));
    // The angle comes back in x, which shows that the removal saved the turn made just before it.
    EXPECT_NEAR(saved.x, 0.3f, 1e-6f);
}

}  // namespace
