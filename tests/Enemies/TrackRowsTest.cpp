// Rows of the decision code that need the world's collision reports, a
// special state or a striker's weapon to show: the interrupt rule on this
// frame's reports, the end of a knock-down (its slot timers, its body
// switched off and the action it hands over to), the parry watch, and the
// forward step's two blend channels.

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/EnemyBrainActionTracks.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

using enemydecide::DecisionTest;

constexpr uint32_t kWallReport = 0x80, kGroundReport = 0x40;

class ReportRows : public DecisionTest {
protected:
    // One report of this frame between the enemy and the foe, or none.
    void SetReport(uint32_t flags) {
        WOR_tdst_World* world = WOR_gpst_CurrentWorld;
        ASSERT_NE(world, nullptr);
        ASSERT_NE(world->pst_Reports, nullptr);
        world->ul_NbReports = 0;
        if (!flags) return;
        COL_tdst_Report& r = world->pst_Reports[world->ul_NbReports++];
        r = {};
        r.pst_A = enemy;
        r.pst_B = foe;
        r.st_Normal = {0.0f, 0.0f, 1.0f};
        r.ul_Flags = flags;
    }
};

// Bit 0 of the report flags lets a wall report switch at the normal
// points, bit 1 a ground report; neither acts without its bit, nor on a
// report of another kind, nor lowers a level the rule set lower.
TEST_F(ReportRows, ThisFramesReportsLetTheCandidateThrough) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    SetActions({61}, {100});
    constexpr int32_t kStep19 = 0x02020013, kStep20 = 0x02020014;
    const struct {
        const char* name;
        int32_t report_bits;
        uint32_t report;
        float ground_age;  // a level of 2 from the air, with hit bits
        int32_t level;
    } cases[] = {
        {"no report", 3, 0, 0.0f, 20},
        {"wall report, bit 0", 1, kWallReport, 0.0f, 5},
        {"wall report without bit 0", 2, kWallReport, 0.0f, 20},
        {"ground report, bit 1", 2, kGroundReport, 0.0f, 5},
        {"ground report without bit 1", 1, kGroundReport, 0.0f, 20},
        {"both reports and bits", 3, kWallReport | kGroundReport, 0.0f, 5},
        {"a report and the air: the air wins", 1, kWallReport, 1.0f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecorder_Reset();
        SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
        ASSERT_NO_FATAL_FAILURE(SetReport(c.report));
        I(EnemyBrain_mi_ActionRequest) = kStep19;
        I(EnemyBrain_mi_ActionStatus) = 0x08000000;
        I(EnemyBrain_mi_StateFlags) = c.ground_age > 0.0f ? 0x100 : 0;
        I(EnemyBrain_mi_BehaviorState) = 90;
        I(EnemyBrain_mi_CellFront) = 0;
        I(EnemyBrain_mi_ApproachFlags) = 0;
        I(EnemyBrain_mi_ReportInterruptFlags) = c.report_bits;
        F(EnemyBrain_mf_LastGroundTime) = Now() - c.ground_age;
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
        int32_t level = -1;
        EnemyBrain_fn_iGetInterruptLevel(enemy, &level, kStep20);
        EXPECT_EQ(level, c.level);
    }
    ASSERT_NO_FATAL_FAILURE(SetReport(0));
}

class DownEnd : public DecisionTest {
protected:
    void SetUp() override {
        DecisionTest::SetUp();
        AddPlain("Player", {0.0f, -6.0f, 0.0f}, EnemyBrain_C_Obj_Player);
    }
    // The down-end track back on track 3 (an action it starts may replace
    // it) for one more frame.
    void RunDownEnd() {
        AI_Instance* ai = InstanceOf(enemy);
        ai->apst_Tracks[3] = FunctionOf(EnemyBrain_C_Key_trk_DownEnd);
        ai->aul_NodeWords[3] = AI_C_NodeWord_Native;
        RunFrames(1);
    }
};

// While bit 0x40000 holds it down, the first 25 s keep the player's layout
// slots waiting; after them the special end runs. Once nothing holds it and
// the layer has ended (or without 0x40000 at once) the body is switched off
// and state 8 stands up with action 90 unless bits 0x30000 are to be cleared
// first, while state 11 plays 97.
TEST_F(DownEnd, TheDownEndWaitsSwitchesTheBodyOffAndHandsOver) {
    Setup s;
    s.tracks = {0, 0, 0, EnemyBrain_C_Key_trk_DownEnd, 0};
    ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
    SetActions({61}, {100});
    OBJ_tdst_GameObject* player = Object(EnemyBrain_C_Obj_Player);
    ASSERT_NE(player, nullptr);
    int32_t ring = -1;
    MatrixLayout_AddActor(director, &ring, player);
    ASSERT_EQ(ring, 0);
    const struct {
        const char* name;
        int32_t flags;
        float special_age;
        bool ended;
        int32_t special_state;
        size_t slot_times;
        int32_t removed, allowed, flags_after, action_after;  // -1: the kit's action stays 41
    } cases[] = {
        {"held, before 25 s", 0x40000 | 0x8000, 10.0f, true, 8, 1, 0, 0, 0x40000 | 0x8000, -1},
        // The special end lets go of both holds, so the body goes at once.
        {"held, after 25 s, playing", 0x40000 | 0x8000 | 0x100, 30.0f, false, 8, 0, 1, 1, 0x100, 90},
        {"held, after 25 s, ended", 0x40000 | 0x100, 30.0f, true, 8, 0, 1, 1, 0x100, 90},
        {"free, state 8 stands up", 0, 0.0f, false, 8, 0, 1, 1, 0, 90},
        {"free, state 8 with bits to clear", 0x10000 | 0x100, 0.0f, false, 8, 0, 1, 0, 0x100, -1},
        {"free, state 11", 0x80000 | 0x100, 0.0f, false, 11, 0, 1, 0, 0x100, 97},
        {"free, another state", 0x100, 0.0f, false, 3, 0, 1, 0, 0x100, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecorder_Reset();
        SetFloat(Object(EnemyBrain_C_Obj_VcrManager), "mf_RewindLock", 0.0f);
        AI_EvalFunc_ACTActionSet_C(enemy, 41);
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(c.ended));
        I(EnemyBrain_mi_StateFlags) = c.flags;
        F(EnemyBrain_mf_SpecialTime) = Now() - c.special_age;
        I(EnemyBrain_mi_SpecialState) = c.special_state;
        I(EnemyBrain_mb_Removed) = 0;
        I(EnemyBrain_mb_DecisionAllowed) = 1;
        for (int i = 0; i < 4; ++i) SetFloat(director, "maf_AttackTimers", 0.0f, i);
        RunDownEnd();
        // Attacks on the player wait 2.5 s: his four timers end then.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(GetFloat(director, "maf_AttackTimers", i), c.slot_times ? Now() + 2.5f - 1.75f : 0.0f);
        EXPECT_EQ(I(EnemyBrain_mb_Removed), c.removed);
        EXPECT_EQ(GetFloat(Object(EnemyBrain_C_Obj_VcrManager), "mf_RewindLock"), c.removed ? 2.0f : 0.0f);
        EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), c.allowed);
        EXPECT_EQ(I(EnemyBrain_mi_StateFlags), c.flags_after);
        EXPECT_EQ(KitAction(), c.action_after == -1 ? 41 : c.action_after);
    }
}

}  // namespace

namespace {

constexpr uint32_t kStrikerKey = 0x0B1E5700u;

class ParryWatch : public DecisionTest {
protected:
    void SetUp() override {
        DecisionTest::SetUp();
        // A striker of the hero's model: its weapon objects lie at +4612.
        scriptmodel::ModelObject striker;
        striker.name = "Striker";
        striker.layout = "Tarvo";
        striker.position = {1.0f, 0.0f, 0.0f};
        striker.key = kStrikerKey;
        Add(striker);
        AddPlain("WeaponNear", {0.0f, 0.0f, 0.5f});
        AddPlain("WeaponFar", {0.0f, 9.0f, 0.5f});
    }
};

// While the parry watch plays it forbids decisions; past 35 % of its layer
// it reads the target's attack value, and only a value of 50, an enemy that
// may counter and the target's weapon inside the enemy's volume start the
// block for the hit's side at once. A fall it wants ends the watch first;
// the layer's end clears the block and hit counts.
TEST_F(ParryWatch, TheWatchBlocksOnlyAStrikeItCanMeet) {
    Setup s;
    s.tracks = {0, 0, 0, EnemyBrain_C_Key_trk_ParryWatch, 0};
    s.fields = "box = -0.5 -0.5 0 0.5 0.5 1.8\n";  // its volume: the near weapon lies in it
    ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
    SetActions({61}, {100});
    OBJ_tdst_GameObject* striker = Object("Striker");
    OBJ_tdst_GameObject* near = Object("WeaponNear");
    OBJ_tdst_GameObject* far = Object("WeaponFar");
    ASSERT_NE(striker, nullptr);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(InstanceOf(striker)->pc_VarsBuffer, nullptr);
    F(EnemyBrain_mf_ActMeterBase) = 1.0f;
    const struct {
        const char* name;
        bool target, late, ended;
        int32_t wants_fall, attack_value, counter;
        bool weapon_near;
        int32_t hit_direction;
        size_t value_asks;
        int32_t allowed, action_after;  // -1: the watch's action stays
    } cases[] = {
        {"early in the layer", true, false, false, 0, 50, 1, true, 1, 0, 0, -1},
        {"no target", false, true, false, 0, 50, 1, true, 1, 0, 0, -1},
        {"a fall wanted", true, true, false, 1, 50, 1, true, 1, 0, 1, -1},
        {"another attack value", true, true, false, 0, 70, 1, true, 1, 1, 0, -1},
        {"may not counter", true, true, false, 0, 50, 0, true, 1, 1, 0, -1},
        {"the weapon out of reach", true, true, false, 0, 50, 1, false, 1, 1, 0, -1},
        {"a strike it meets, from side 1", true, true, false, 0, 50, 1, true, 1, 1, 0, 59},
        {"a strike it meets, from side 2", true, true, false, 0, 50, 1, true, 2, 1, 0, 58},
        {"a strike it meets, from ahead", true, true, false, 0, 50, 1, true, 0, 1, 0, 60},
    };
    constexpr int32_t kWatch = 122;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AI_Instance* ai = InstanceOf(enemy);
        ai->apst_Tracks[3] = FunctionOf(EnemyBrain_C_Key_trk_ParryWatch);
        ai->aul_NodeWords[3] = AI_C_NodeWord_Native;
        AI_EvalFunc_ACTActionSet_C(enemy, kWatch | int32_t(0x80000000u));
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
        // Its one-second item at a sixth, or at half, of its 60 frames.
        AI_EvalFunc_ANIFrameSet_C(enemy, 0, c.late ? 30.0f : 10.0f, 0);
        ASSERT_EQ(AI_EvalFunc_ANIFrameCountGet_C(enemy, 0), 60);
        TestRecorder_Reset();
        // The fall is asked by the ground behind gone (sense bit 0x800000)
        // of an enemy allowed to fall.
        I(EnemyBrain_mi_FallAheadGate) = 1;
        if (c.wants_fall)
            I(EnemyBrain_mi_SenseFlags) |= 0x800000;
        else
            I(EnemyBrain_mi_SenseFlags) &= ~0x800000;
        // The director reads the striker's value off its move: 1101 is
        // worth 50, 1103 70.
        SetInt(striker, "mi_MoveId", c.attack_value == 50 ? 1101 : 1103);
        SetInt(striker, "mi_BehaviourState", 10);
        // Right after an evade (39) an enemy of model flag 0x1000000 may counter.
        I(EnemyBrain_mi_BlockAbility) = c.counter ? 0x1000000 : 0;
        I(EnemyBrain_mi_PrevActionRequest) = 39;
        I(EnemyBrain_mo_Target) = c.target ? int32_t(Ref(striker)) : 0;
        *reinterpret_cast<uint32_t*>(InstanceOf(striker)->pc_VarsBuffer + 4612) = Ref(c.weapon_near ? near : far);
        I(EnemyBrain_mi_HitDirection) = c.hit_direction;
        I(EnemyBrain_mi_TargetAttackValue) = -1;
        I(EnemyBrain_mb_DecisionAllowed) = 1;
        RunFrames(1);
        // Asked, the value is the striker's; else it stays as it was.
        EXPECT_EQ(I(EnemyBrain_mi_TargetAttackValue), c.value_asks ? c.attack_value : -1);
        EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), c.allowed);
        EXPECT_EQ(KitAction(), c.action_after == -1 ? kWatch : c.action_after);
        if (c.action_after != -1) {
            EXPECT_EQ(I(EnemyBrain_mi_BehaviorState), 70) << "the block behaviour";
            EXPECT_EQ(Track(3), FunctionOf(EnemyBrain_C_Key_trk_BlockStance));
        }
    }

    // The end of the watch's layer.
    AI_Instance* ai = InstanceOf(enemy);
    ai->apst_Tracks[3] = FunctionOf(EnemyBrain_C_Key_trk_ParryWatch);
    ai->aul_NodeWords[3] = AI_C_NodeWord_Native;
    AI_EvalFunc_ACTActionSet_C(enemy, kWatch);
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    TestRecorder_Reset();
    I(EnemyBrain_mi_BlockCount) = 2;
    I(EnemyBrain_mi_UnansweredHits) = 3;
    I(EnemyBrain_mi_StateFlags) = 0x2000 | 0x100;
    I(EnemyBrain_mb_DecisionAllowed) = 0;
    I(EnemyBrain_mb_ReevaluateOn) = 1;
    F(EnemyBrain_mf_ReappearDelay) = -100.0f;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_BlockCount), 0);
    EXPECT_EQ(I(EnemyBrain_mi_UnansweredHits), 0);
    EXPECT_EQ(I(EnemyBrain_mi_StateFlags), 0x100);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 1);
    EXPECT_EQ(F(EnemyBrain_mf_ReappearDelay), Now()) << "the re-evaluation is stamped";
}

}  // namespace

namespace {

// An action kit of the test's own: action 19, the forward step, blends
// three channels in its one looping item.
constexpr uint32_t kStepKit = 0x0B1E5801u, kStepAction = 0x0B1E5802u;
constexpr uint32_t kStepChannels[3] = {0x0B1E5803u, 0x0B1E5804u, 0x0B1E5805u};

class StepPlay : public DecisionTest {
protected:
    void SetUp() override {
        DecisionTest::SetUp();
        std::string m = "[actionkit " + Hex(kStepKit) + "]\nslot = 19 " + Hex(kStepAction) + "\nslot = 20 " +
                        Hex(kStepAction) + "\n\n[action " + Hex(kStepAction) + "]\nloop = 0\nitem =";
        for (uint32_t channel : kStepChannels) m += " " + Hex(channel);
        m += "\n";
        for (uint32_t channel : kStepChannels) m += "\n[tracklist " + Hex(channel) + "]\ntrack = running loop\nwait = 60\n";
        AddManifest(m);
    }
    static std::string Hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }
    float Weight(int channel) const { return AI_EvalFunc_ANIBlendWeightGet_C(enemy, channel); }
};

// While the forward step (19) plays with its turn blending on, channel 1
// goes toward the share of the turn still to make (of 45 degrees) by at
// most a frame's time, channel 2 fades by a frame's time, and channel 1
// gives way so that the two never pass 1.
TEST_F(StepPlay, TwoChannelsFollowTheTurnStillToMake) {
    Setup s;
    s.tracks = {0, 0, 0, EnemyBrain_C_Key_trk_StepPlay, 0};
    s.actions = 0;
    s.fields = "identity+ = Anims BlendedAnims\nactions = " + Hex(kStepKit) + "\n";
    ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
    SetActions({61}, {100});
    const float dt = 1.0f / 60.0f;
    const struct {
        const char* name;
        int32_t action, blend;
        float turn_left, w1, w2;
        float w1_after, w2_after;
    } cases[] = {
        {"a full turn ahead", 19, 1, 1.2f, 0.5f, 0.0f, 0.5f + dt, 0.0f},
        {"half the share, reached", 19, 1, 0.3535535f, 0.5f, 0.0f, 0.5f, 0.0f},
        {"no turn left", 19, 1, 0.0f, 0.01f, 0.0f, 0.0f, 0.0f},
        {"a short way down", 19, 1, 0.0f, 0.5f, 0.0f, 0.5f - dt, 0.0f},
        {"channel 2 fades, channel 1 gives way", 19, 1, 1.2f, 0.6f, 0.5f, 0.5f + dt, 0.5f - dt},
        {"channel 2 stops at 0", 19, 1, 1.2f, 0.2f, 0.01f, 0.2f + dt, 0.0f},
        {"blending off", 19, 0, 1.2f, 0.5f, 0.3f, 0.5f, 0.3f},
        {"another step", 20, 1, 1.2f, 0.5f, 0.3f, 0.5f, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AI_EvalFunc_ACTActionSet_C(enemy, c.action);
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
        I(EnemyBrain_mb_StepTurnBlend) = c.blend;
        F(EnemyBrain_mf_TurnAngleLeft) = c.turn_left;
        AI_EvalFunc_ANIBlendWeightSet_C(enemy, 1, c.w1);
        AI_EvalFunc_ANIBlendWeightSet_C(enemy, 2, c.w2);
        ASSERT_FLOAT_EQ(Weight(1), c.w1) << "the item blends three channels";
        RunFrames(1);
        ASSERT_NEAR(AI_EvalFunc_TIMEFrameGet_C(), dt, 1e-6f);
        EXPECT_NEAR(Weight(1), c.w1_after, 1e-5f);
        EXPECT_NEAR(Weight(2), c.w2_after, 1e-5f);
        EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 0);
    }

    // Its end: decisions open, the side-step request goes with a sight
    // mode, and track 3 is cleared.
    I(EnemyBrain_mi_SightMode) = 1;
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 1);
    EXPECT_EQ(Track(3), nullptr);
}

}  // namespace
