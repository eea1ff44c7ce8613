// The driven turner: absolute ratios and relative steps of the drive
// message, its limits and flags, the sight it takes from the angle, and its
// record under the owner key across a reload and a removal.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_DrivenTurner.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"

namespace {

// Rounded factor from degrees to radians, so 90 degrees is 1.57077 here. The exact comparison of
// restored angles holds just because the limits are converted with this same factor.
constexpr float kDeg = 0.017453f;
constexpr const char* kNoOwner = "IO_DrivenTurner : The owner key is not set for this object";

// Build sets up one turner, Drive sends it one message and lets a frame handle it, so flags, angle
// and sight can be checked right after. The key is kept beside the pointer because a reload needs
// a fresh lookup.
class Turner : public leveltest::LevelTest {
protected:
    // The turner (its message track on track 0), facing +x, with the
    // values, and a plain lever L that sends it the drive messages; the
    // set-up runs once.
    void Build(std::vector<std::string> values) {
        AddGameState();
        AddRegistry();
        AddPlain("L", {0.0f, 3.0f, 0.0f});
        scriptmodel::ModelObject turner;
        turner.name = "Turner";
        turner.layout = "IO_DrivenTurner";
        turner.tracks[0] = IO_DrivenTurner_C_Key_trk_Messages;
        turner.functions = {IO_DrivenTurner_C_Key_trk_Init, IO_DrivenTurner_C_Key_trk_Remove};
        turner.values = std::move(values);
        key = Add(turner);
        Load();
        RunFrames(1);
        me = Object(key);
        const MATH_tdst_Vector x{1, 0, 0}, up{0, 0, 1};
        // The sight is set before Init, because Init takes it as the direction of angle 0 and may
        // already turn from there to a restored angle.
        AI_EvalFunc_OBJSightBankingSet_C(me, &x, &up);
        RunAs(me, IO_DrivenTurner_trk_Init);
    }
    // A drive message from L, handled in the next frame.
    void Drive(int32_t id, float value) {
        // The id selects the kind of drive: 1 is a ratio between the limits, 3 is a step to add,
        // and 2 is unknown to the turner.
        AI_Message m = LevelObj_Message(213, id, Object(std::string_view("L")));
        m.f_Value1 = value;
        AI_EvalFunc_MSGSend_C(me, &m);
        RunFrames(1);
    }
    int32_t Flags() { return GetInt(me, "mi_Flags"); }
    float Angle() { return GetFloat(me, "mf_Angle"); }
    // The sight is the zero-angle sight (+x) turned by -angle about the vertical.
    void ExpectFacing(float angle) {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(me, &s);
        // At an angle of 90 degrees the sight is (0, -1, 0): a positive angle turns +x towards -y.
        EXPECT_NEAR(s.x, std::cos(angle), 1e-4f);
        EXPECT_NEAR(s.y, -std::sin(angle), 1e-4f);
        EXPECT_NEAR(s.z, 0.0f, 1e-4f);
    }
    uint32_t key = 0;
    OBJ_tdst_GameObject* me = nullptr;
};

TEST_F(Turner, TheRatioPlacesItBetweenItsLimits) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 1", "mf_Minimum -45", "mf_Maximum 90", "mk_owner 184550001"}));
    EXPECT_NEAR(GetFloat(me, "mf_Maximum"), 90 * kDeg, 1e-6f);
    EXPECT_NEAR(GetFloat(me, "mf_Minimum"), -45 * kDeg, 1e-6f);
    // Ratio r gives minimum + r * (maximum - minimum): 0.5 makes -45 + 0.5 * 135 = 22.5 degrees.
    // At a limit the limit flag stands alone, without the moving flag.
    const struct {
        float ratio, angle;
        int32_t flags;
    } cases[] = {
        {1.0f, 90 * kDeg, IO_DrivenTurner_C_AtMaximum},
        {0.0f, -45 * kDeg, IO_DrivenTurner_C_AtMinimum},
        {0.5f, 22.5f * kDeg, IO_DrivenTurner_C_Moving},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        Drive(1, c.ratio);
        EXPECT_NEAR(Angle(), c.angle, 1e-5f);
        EXPECT_EQ(Flags(), c.flags);
        ExpectFacing(Angle());
    }
}

TEST_F(Turner, TheGainScalesTheDrivenValue) {
    // Gain 2 with wide limits: a ratio puts it at twice the driven angle, a
    // step adds twice the value.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 2", "mf_Minimum -90", "mf_Maximum 180", "mk_owner 184550002"}));
    Drive(1, 0.0f);
    EXPECT_NEAR(Angle(), -90 * kDeg, 1e-5f) << "2 x -90 stops at the minimum";
    // -90 + 0.5 * 270 is 45 degrees, which the gain doubles to 90, well inside the maximum of 180.
    Drive(1, 0.5f);
    EXPECT_NEAR(Angle(), 2 * 45 * kDeg, 1e-5f);
    // 0.25 doubled adds 0.5 radians to 90 degrees, about 2.07 and short of the 3.14 of the
    // maximum, so it still counts as moving.
    Drive(3, 0.25f);
    EXPECT_NEAR(Angle(), 90 * kDeg + 0.5f, 1e-5f);
    EXPECT_EQ(Flags(), IO_DrivenTurner_C_Moving);
}

TEST_F(Turner, AStepPastTheMaximumStopsThere) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 1", "mf_Minimum -45", "mf_Maximum 90", "mk_owner 184550003"}));
    Drive(3, 1.0f);
    EXPECT_NEAR(Angle(), 1.0f, 1e-6f);
    EXPECT_EQ(Flags(), IO_DrivenTurner_C_Moving);
    Drive(3, 1.0f);
    EXPECT_NEAR(Angle(), 90 * kDeg, 1e-6f);
    EXPECT_EQ(Flags(), IO_DrivenTurner_C_AtMaximum) << "at the maximum and not moving";
    ExpectFacing(90 * kDeg);
    // Back off the limit, then a zero step: neither moving nor at a limit.
    Drive(3, -0.5f);
    EXPECT_EQ(Flags(), IO_DrivenTurner_C_Moving);
    Drive(3, 0.0f);
    EXPECT_EQ(Flags(), 0);
    // The minimum alike.
    Drive(3, -5.0f);
    EXPECT_NEAR(Angle(), -45 * kDeg, 1e-6f);
    EXPECT_EQ(Flags(), IO_DrivenTurner_C_AtMinimum);
}

TEST_F(Turner, LimitsBothZeroClampNothing) {
    // No limits are given, so both are 0, which means an unlimited turner and not one fixed at 0.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 3", "mk_owner 184550004"}));
    SetInt(me, "mi_Flags", IO_DrivenTurner_C_AtMaximum | IO_DrivenTurner_C_AtMinimum);
    Drive(3, 2.0f);
    EXPECT_NEAR(Angle(), 6.0f, 1e-6f);
    // The limit flags stay as they were; being at a "limit" stops the moving flag.
    EXPECT_EQ(Flags(), IO_DrivenTurner_C_AtMaximum | IO_DrivenTurner_C_AtMinimum);
    SetInt(me, "mi_Flags", 0);
    // 6 + 3 * -4 is -6 radians; the angle is kept as it is, not wrapped into one turn.
    Drive(3, -4.0f);
    EXPECT_NEAR(Angle(), -6.0f, 1e-6f);
    EXPECT_EQ(Flags(), IO_DrivenTurner_C_Moving);
    ExpectFacing(-6.0f);
}

TEST_F(Turner, AnUnknownDriveIsReportedAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 1", "mf_Minimum -45", "mf_Maximum 90", "mk_owner 184550005"}));
    Drive(3, 0.5f);
    ASSERT_EQ(Flags(), IO_DrivenTurner_C_Moving);
    // The first step left the moving flag set, so this also shows that a drive with an unknown id
    // clears it while its 0.7 goes unused.
    Drive(2, 0.7f);
    EXPECT_EQ(ReportsOf("IO_DrivenTurner : Unknown drive message"), 1);
    EXPECT_NEAR(Angle(), 0.5f, 1e-6f);
    EXPECT_EQ(Flags(), 0) << "d is 0: no longer moving";
}

TEST_F(Turner, LimitsOnTheWrongSideAreReported) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 1", "mf_Minimum 10", "mf_Maximum -10", "mk_owner 184550006"}));
    EXPECT_EQ(ReportsOf("IO_DrivenTurner : The maximum angle is below 0"), 1);
    EXPECT_EQ(ReportsOf("IO_DrivenTurner : The minimum angle is above 0"), 1);
}

TEST_F(Turner, ItsAngleAndFlagsComeBackAfterAReload) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 1", "mf_Minimum -45", "mf_Maximum 90", "mk_owner 184550007"}));
    Drive(3, 5.0f);
    ASSERT_EQ(Flags(), IO_DrivenTurner_C_AtMaximum);
    // 7/1 saves the turner; the commit follows it and comes before the reload, so that Init finds
    // the record afterwards.
    AI_EvalFunc_MSGSendId_C(me, 7, 1);
    RunFrames(1);
    AI_EvalFunc_FACTCommitAll_C();
    ENG_ReinitAllWorlds();
    me = Object(key);
    // Angle 0 here shows that the 90 degrees below come from the record and not from what the
    // object held before.
    ASSERT_EQ(GetFloat(me, "mf_Angle"), 0.0f);
    const MATH_tdst_Vector x{1, 0, 0}, up{0, 0, 1};
    AI_EvalFunc_OBJSightBankingSet_C(me, &x, &up);
    RunAs(me, IO_DrivenTurner_trk_Init);
    EXPECT_NEAR(Angle(), 90 * kDeg, 1e-6f);
    EXPECT_EQ(Flags(), IO_DrivenTurner_C_AtMaximum);
    ExpectFacing(90 * kDeg);
    EXPECT_EQ(ReportsOf(kNoOwner), 0);
}

TEST_F(Turner, ARestoredAngleIsCheckedBeforeUse) {
    // Not-a-number and infinite angles fall back to 0; finite ones outside the limits move to the
    // nearer limit, so 3 radians become 90 degrees.
    const struct {
        const char* what;
        float saved, angle;
    } cases[] = {
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"infinite", -std::numeric_limits<float>::infinity(), 0.0f},
        {"beyond the maximum", 3.0f, 90 * kDeg},
        {"beyond the minimum", -3.0f, -45 * kDeg},
        {"within", 0.4f, 0.4f},
    };
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 1", "mf_Minimum -45", "mf_Maximum 90", "mk_owner 184550008"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            AI_ProcedureContext context(me);
            ASSERT_TRUE(LevelObj_bSaveSelect(184550008u, nullptr));
            // The record holds the flags first and the angle second, as x of a position; storing
            // and reading have to keep this order.
            LevelObj_StoreInt(1);
            LevelObj_StorePosition({c.saved, 0.0f, 0.0f});
        }
        IO_DrivenTurner_fn_RestoreState(me);
        EXPECT_EQ(Angle(), c.angle);
        // The flags are taken over from the record as stored, even where the angle was replaced.
        EXPECT_EQ(Flags(), 1);
    }
}

TEST_F(Turner, RemovalSavesAndLeavesTheRegistry) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 1", "mf_Minimum -45", "mf_Maximum 90", "mk_owner 184550009"}));
    OBJ_tdst_GameObject* registry = Object(ObjectRegistry_C_ObjectKey);
    // Listed with type 5 first, so that the 0 found later shows the removal took it out.
    ObjectRegistry_fn_AddTyped(registry, 5, me);
    Drive(3, 0.3f);
    // Message 7 with id 5 asks for removal, which writes the record on the way out.
    AI_EvalFunc_MSGSendId_C(me, 7, 5);
    RunFrames(1);
    int32_t type = -1;
    ObjectRegistry_fn_iGetTypeOfObject(registry, me, &type);
    EXPECT_EQ(type, 0);
    {
        AI_ProcedureContext context(me);
        ASSERT_TRUE(LevelObj_bLoadSelect(184550009u, nullptr));
        MATH_tdst_Vector saved{};
        int32_t flags = -1;
        ASSERT_TRUE(LevelObj_bReadInt(&flags));
        ASSERT_TRUE(LevelObj_bReadPosition(&saved));
        EXPECT_NEAR(saved.x, 0.3f, 1e-6f);
        EXPECT_EQ(flags, IO_DrivenTurner_C_Moving);
    }
    // A removal of an object the registry does not list reports nothing.
    const size_t before = Reports().size();
    RunAs(me, IO_DrivenTurner_trk_Remove);
    EXPECT_EQ(Reports().size(), before);
}

TEST_F(Turner, WithoutAnOwnerKeyTheSaveIsReported) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Gain 1"}));
    EXPECT_EQ(ReportsOf(kNoOwner), 1) << "the set-up's restore";
    // Save and restore each report the missing key, so the count goes from 1 to 2.
    IO_DrivenTurner_fn_SaveState(me);
    EXPECT_EQ(ReportsOf(kNoOwner), 2);
}

}  // namespace
