// The pull lever: held and dragged it fires at its full distance, let go it
// slides home (reporting its ratio while fired), locks at full pull unless
// told not to, and keeps its state packed under its owner key.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_PullLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Fixture for the pull lever. The tests call Build with their own values, take the handle with
// message 213 through Grab and let the lever return with message 252. The lever is moved by
// writing its position or by moving the hero while he is its father, and the outcome is read from
// its variables and from the boxes of T and D.
class PullLever : public leveltest::LevelTest {
protected:
    // The lever at the origin (full distance 2) with target T and driven
    // object D, the hero H beside it; both set-up functions run.
    void Build(std::vector<std::string> values) {
        AddGameState();
        AddRegistry();
        for (const char* n : {"T", "D", "H"}) AddPlain(n, {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject lever;
        lever.name = "Pull";
        lever.layout = "IO_PullLever";
        lever.functions = {IO_PullLever_C_Key_trk_Messages, IO_PullLever_C_Key_trk_Motion,
                           IO_PullLever_C_Key_trk_Remove, IO_PullLever_C_Key_trk_InitVars, IO_PullLever_C_Key_trk_Init};
        // Added to whatever the test passes in, so the ratios and speeds in all tests are worked
        // out from a full distance of 2.
        values.push_back("mf_FullDistance 2");
        lever.values = std::move(values);
        lever_key = Add(lever);
        Load();
        RunFrames(1);
        pull = Object(lever_key);
        for (const char* n : {"T", "D"}) AI_EvalFunc_MSGBoxEnable_C(Object(std::string_view(n)));
        SetObject(pull, "mo_Targets0_0", Object(std::string_view("T")));
        SetObject(pull, "mo_Driven_0", Object(std::string_view("D")));
        // InitVars works out the return speed from the duration and the full distance. The target
        // and the driven object are set before both functions run.
        RunAs(pull, IO_PullLever_trk_InitVars);
        RunAs(pull, IO_PullLever_trk_Init, 1);
    }
    OBJ_tdst_GameObject* Named(const char* n) const { return Object(std::string_view(n)); }
    // The messages an object holds as "type/id", oldest first; the box is emptied.
    std::vector<std::string> Got(const char* name) {
        std::vector<std::string> out;
        OBJ_tdst_GameObject* o = Named(name);
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
            out.push_back(std::to_string(m->i_Type) + "/" + std::to_string(m->i_Id));
        }
        AI_EvalFunc_MSGBoxEmpty_C(o);
        return out;
    }
    MATH_tdst_Vector Where() {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(pull, &p);
        return p;
    }
    void Put(MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(pull, &p); }
    // The hero takes the handle: message 213 with himself as second object.
    void Grab() {
        // The message is only sent here and is handled when the lever's message function next
        // runs, so the tests step a frame before they look at the result.
        AI_Message m = LevelObj_Message(213, 0, Named("H"));
        m.pst_Object2 = Named("H");
        AI_EvalFunc_MSGSend_C(pull, &m);
    }
    // Slot 2 holds the motion function from a grab until the lever is home again or locked.
    bool Moving() { return InstanceOf(pull)->apst_Tracks[2] != nullptr; }

    uint32_t lever_key = 0;
    OBJ_tdst_GameObject* pull = nullptr;
};

TEST_F(PullLever, SetUpRegistersAndSetsItsSpeed) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_ReturnDuration 0.5", "mi_EventNumber 33"}));
    // The full distance of 2 covered in 0.5 s gives a speed of 4. A duration of 0 cannot be
    // divided by, which is why the last check below expects the distance itself as the speed.
    EXPECT_FLOAT_EQ(GetFloat(pull, "mf_ReturnSpeed"), 4.0f);
    EXPECT_EQ(GetInt(pull, "mi_Six"), 6);
    int32_t type = 0;
    OBJ_tdst_GameObject* registry = Object(ObjectRegistry_C_ObjectKey);
    ObjectRegistry_fn_iGetTypeOfObject(registry, pull, &type);
    EXPECT_EQ(type, 9);
    OBJ_tdst_GameObject* found = nullptr;
    // The event number doubles as the id under which the registry finds the lever.
    ObjectRegistry_fn_oGetById(registry, 33, &found);
    EXPECT_EQ(found, pull);
    EXPECT_NE(InstanceOf(pull)->apst_Tracks[0], nullptr);
    EXPECT_EQ(ReportsOf(LevelObj_sz_NoOwnerPosition), 1);
    // Without a duration the speed is the full distance a second.
    SetFloat(pull, "mf_ReturnDuration", 0.0f);
    RunAs(pull, IO_PullLever_trk_InitVars);
    EXPECT_FLOAT_EQ(GetFloat(pull, "mf_ReturnSpeed"), 2.0f);
}

TEST_F(PullLever, ReleasedShortOfFullPullItSlidesHomeSendingNothing) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_ReturnDuration 1"}));
    Put({1.0f, 0.0f, 0.0f});
    Grab();
    AI_EvalFunc_MSGSendId_C(pull, 252, 0);
    RunFrames(1);
    ASSERT_TRUE(Moving());
    EXPECT_EQ(GetInt(pull, "mi_ReturnEnabled"), 1);
    EXPECT_EQ(GetReference(pull, "mo_Grabber"), plat::ToEngineAddress(Named("H")));
    // Half a second after the grab before it moves.
    RunFrames(25);
    EXPECT_FLOAT_EQ(Where().x, 1.0f);
    // The first 25 frames are about 0.42 s and lie inside the wait, while 35 are about 0.58 s and
    // lie past it. At a speed of 2 the way home from 1 takes another half second, so the 60 frames
    // after these are ample.
    RunFrames(10);
    EXPECT_LT(Where().x, 1.0f);
    RunFrames(60);
    EXPECT_EQ(Where().x, 0.0f);
    EXPECT_FALSE(Moving());
    EXPECT_EQ(GetInt(pull, "mi_State"), 0);
    EXPECT_EQ(GetInt(pull, "mi_ReturnEnabled"), 0);
    // The lever never came to its full distance, so there was no firing to undo and neither object
    // hears of the return.
    EXPECT_TRUE(Got("T").empty());
    EXPECT_TRUE(Got("D").empty());
}

TEST_F(PullLever, WithoutTheReturnEnabledItStaysWhereItWasLeft) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_ReturnDuration 1"}));
    Put({1.0f, 0.0f, 0.0f});
    Grab();
    // A full second, twice the wait. The grab alone starts the motion function, but without
    // message 252 mi_ReturnEnabled is not set, so the function keeps running and leaves the lever
    // in place.
    RunFrames(60);
    EXPECT_FLOAT_EQ(Where().x, 1.0f);
    EXPECT_TRUE(Moving());
}

TEST_F(PullLever, FullPullFiresOnceThenReportsItsRatioEveryFrame) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_ReturnDuration 1", "mi_NoLock 1", "mi_EventNumber -1"}));
    OBJ_tdst_GameObject* hero = Named("H");
    // With the hero as its father the lever follows him, so moving him to 2.5 pulls it to 2.5,
    // past the full distance, for a ratio of 2.5 / 2 = 1.25.
    AI_EvalFunc_OBJFatherSet_C(pull, hero);
    Grab();
    RunFrames(1);
    ASSERT_TRUE(Moving());
    const MATH_tdst_Vector away{2.5f, 0.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(hero, &away);
    RunFrames(1);
    ASSERT_NEAR(Where().x, 2.5f, 1e-5f);
    EXPECT_EQ(Got("T"), std::vector<std::string>{"110/0"});
    EXPECT_EQ(Got("D"), std::vector<std::string>{"2/206"});
    EXPECT_EQ(GetInt(pull, "mi_Fired"), 1);
    EXPECT_FLOAT_EQ(GetFloat(pull, "mf_FullRatio"), 1.25f);
    RunFrames(3);
    EXPECT_TRUE(Got("T").empty()) << "fired once";
    // One report for each of the three frames. The frame that fired sent 2/206 in place of a
    // report.
    const std::vector<std::string> ratios = Got("D");
    EXPECT_EQ(ratios, (std::vector<std::string>{"213/1", "213/1", "213/1"}));
    // Let go: home again, the targets are switched off until the delay ran.
    AI_EvalFunc_OBJFatherDetach_C(pull);
    const MATH_tdst_Vector home{0, 0, 0};
    // The lever is detached first and then put home by hand, so the 40 frames only have to cover
    // the wait of half a second and not a slide as well.
    Put(home);
    AI_EvalFunc_MSGSendId_C(pull, 252, 0);
    RunFrames(40);
    EXPECT_EQ(GetInt(pull, "mi_State"), 0);
    EXPECT_FALSE(Moving());
    const std::vector<std::string> off = Got("T");
    ASSERT_FALSE(off.empty());
    // Only the first message to T and the last one to D are compared, so repeated switch-offs and
    // ratio reports in between do not matter.
    EXPECT_EQ(off[0], "111/0");
    const std::vector<std::string> driven = Got("D");
    ASSERT_FALSE(driven.empty());
    EXPECT_EQ(driven.back(), "2/253");
}

TEST_F(PullLever, ALeverThatLocksIgnoresFurtherGrabs) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_ReturnDuration 1", "mi_NoLock 0"}));
    OBJ_tdst_GameObject* hero = Named("H");
    AI_EvalFunc_OBJFatherSet_C(pull, hero);
    Grab();
    RunFrames(1);
    // Exactly the full distance, a ratio of 1, is enough to fire and to lock in state 7.
    const MATH_tdst_Vector away{2.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(hero, &away);
    RunFrames(1);
    EXPECT_EQ(GetInt(pull, "mi_State"), 7);
    EXPECT_FALSE(Moving());
    EXPECT_EQ(Got("T"), std::vector<std::string>{"110/0"});
    AI_EvalFunc_OBJFatherDetach_C(pull);
    // The grabber is cleared by hand so that a second grab, if it were taken, would show by
    // filling it again.
    SetObject(pull, "mo_Grabber", nullptr);
    Grab();
    RunFrames(1);
    EXPECT_FALSE(Moving());
    EXPECT_EQ(GetReference(pull, "mo_Grabber"), 0u);
}

TEST_F(PullLever, TheReturnLandsExactlyHomeAndItsStepIsCapped) {
    const struct {
        const char* what;
        float duration, time_scale, start;
        int frames;
        float at;
    } cases[] = {
        // Speed 200: the first step passes home by far.
        {"overshooting home", 0.01f, 1.0f, 1.0f, 1, 0.0f},
        // Speed 2, its frames 4/60 s long: the step is 2 x 0.05.
        {"a long frame", 1.0f, 4.0f, 1.0f, 1, 0.9f},
        {"a short frame", 1.0f, 1.0f, 1.0f, 1, 1.0f - 2.0f / 60.0f},
    };
    ASSERT_NO_FATAL_FAILURE(Build({"mf_ReturnDuration 1"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This is written straight into the speed, by the same division of full distance by
        // duration that InitVars uses, so the set-up need not run again. The first case gives 200,
        // a step of about 3.3 in one frame with only 1 to go.
        SetFloat(pull, "mf_ReturnSpeed", 2.0f / c.duration);
        Put({c.start, 0.0f, 0.0f});
        Grab();
        AI_EvalFunc_MSGSendId_C(pull, 252, 0);
        // This frame only takes the two messages. The lever has just been held, so the wait keeps
        // it at its start, as the next check makes sure.
        RunFrames(1);
        ASSERT_FLOAT_EQ(Where().x, c.start);
        // Let go long ago: the next frame moves it.
        SetFloat(pull, "mf_LastHeld", -10.0f);
        // The factor applies to the lever's own time. At 4 a frame would count as about 0.067 s,
        // which the cap cuts to 0.05 s, and it is set back to 1 so that the next case starts from
        // normal frames.
        AI_EvalFunc_OBJTimeFactorSet_C(pull, c.time_scale);
        RunFrames(c.frames);
        AI_EvalFunc_OBJTimeFactorSet_C(pull, 1.0f);
        EXPECT_NEAR(Where().x, c.at, 1e-5f);
        if (c.at == 0.0f) {
            EXPECT_EQ(Where().x, 0.0f);
        }
        // Putting the lever home lets its motion end before the next case grabs it.
        Put({0.0f, 0.0f, 0.0f});
        RunFrames(2);
    }
}

TEST_F(PullLever, SavePacksStateAndFlagsAndRestoreChecksThem) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_ReturnDuration 1", "mk_owner 184549400"}));
    // The state sits in the low bits and the flags above it: 0x100 active, 0x200 fired, 0x400
    // return enabled, 0x800 switched off, 0x1000 restart delay. In the last row the state 5 comes
    // back as 0, while its active flag is still restored.
    const struct {
        int32_t state, active, fired, ret, off, restart;
        int32_t packed;
        int32_t restored_state;
    } cases[] = {
        {7, 1, 1, 0, 1, 1, 7 + 0x100 + 0x200 + 0x800 + 0x1000, 7},
        {8, 0, 1, 1, 0, 0, 8 + 0x200 + 0x400, 8},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {5, 1, 0, 0, 0, 0, 5 + 0x100, 0},  // a state it never takes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        SetInt(pull, "mi_State", c.state);
        SetInt(pull, "mi_Active", c.active);
        SetInt(pull, "mi_Fired", c.fired);
        SetInt(pull, "mi_ReturnEnabled", c.ret);
        SetInt(pull, "mi_SwitchedOff", c.off);
        SetInt(pull, "mi_RestartDelay", c.restart);
        SetFloat(pull, "mf_LastHeld", 3.5f);
        SetFloat(pull, "mf_ReturnDelayStart", 4.5f);
        Put({0.5f, 0.0f, 0.0f});
        IO_PullLever_fn_SaveState(pull);
        {
            // The context lasts only for this block, so it is gone again before the restore below.
            // The packed number is read first and the position after it.
            AI_ProcedureContext context(pull);
            ASSERT_TRUE(LevelObj_bLoadSelect(184549400u, nullptr));
            int32_t packed = -1;
            ASSERT_TRUE(LevelObj_bReadInt(&packed));
            EXPECT_EQ(packed, c.packed);
            MATH_tdst_Vector slot{};
            ASSERT_TRUE(LevelObj_bReadPosition(&slot));
            EXPECT_FLOAT_EQ(slot.x, 3.5f);
            EXPECT_FLOAT_EQ(slot.y, 4.5f);
            // The position slot carries three plain numbers: the time last held, the start of the
            // return delay and the ratio, here 0.5 / 2 = 0.25.
            EXPECT_FLOAT_EQ(slot.z, 0.25f);
        }
        // Clearing the fields makes sure that a value found after the restore came from the saved
        // record.
        for (const char* n : {"mi_State", "mi_Active", "mi_Fired", "mi_ReturnEnabled", "mi_SwitchedOff", "mi_RestartDelay"})
            SetInt(pull, n, 0);
        IO_PullLever_fn_RestoreState(pull);
        EXPECT_EQ(GetInt(pull, "mi_State"), c.restored_state);
        EXPECT_EQ(GetInt(pull, "mi_Active"), c.active);
        EXPECT_EQ(GetInt(pull, "mi_Fired"), c.fired);
        EXPECT_EQ(GetInt(pull, "mi_ReturnEnabled"), c.ret);
        EXPECT_EQ(GetInt(pull, "mi_SwitchedOff"), c.off);
        EXPECT_EQ(GetInt(pull, "mi_RestartDelay"), c.restart);
    }
}

TEST_F(PullLever, TheHeroMayOnlyPlayTheAllowedActions) {
    // The first and the last entry of the list are filled, so the cases with 11 and 16 show that
    // the search covers both ends.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Actions_0 11", "mi_Actions_5 16", "mi_GrabValue 77"}));
    int32_t value = 0;
    IO_PullLever_fn_iGetGrabValue(pull, &value);
    EXPECT_EQ(value, 77);
    const struct {
        int32_t restrict, state;
        float previous;
        int32_t wanted, result;
    } cases[] = {
        {0, 0, 0.0f, 12, 12}, {1, 0, 0.0f, 12, 99}, {1, 0, 0.0f, 11, 11}, {1, 0, 0.0f, 16, 16},
        {0, 8, 0.0f, 12, 99}, {0, 0, 1.0f, 12, 99}, {0, 0, 0.99f, 12, 12},
    };
    for (const auto& c : cases) {
        SetInt(pull, "mi_RestrictActions", c.restrict);
        SetInt(pull, "mi_State", c.state);
        SetFloat(pull, "mf_PreviousRatio", c.previous);
        int32_t action = -1;
        IO_PullLever_fn_iFilterAction(pull, &action, c.wanted, 99);
        EXPECT_EQ(action, c.result) << c.restrict << " " << c.state << " " << c.previous << " " << c.wanted;
    }
}

}  // namespace
