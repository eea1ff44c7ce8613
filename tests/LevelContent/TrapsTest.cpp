// The traps: switched on they arm, strike (hurting each character their zone
// touches once per hit-slot lifetime, with the kind's subtype, damage and
// reach), pause and strike again until stopped, then reset; kind 1 arms only
// while the hero is close and able; kinds 5, 8 and 9 slide out along local
// -Y and back; the BladeWall strikes to the side the activator stands on;
// weapons hang on bones 10 and 20 and are made once.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/IO_TrapKinds.h"
#include "GameScripts/LevelContent/IO_Traps.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/GlobalFixture.h"

namespace {

using leveltest::Hex;

// Characters the trap may hurt (message boxes, zone 2).
const AI_tdst_LayoutVar kVictimVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kVictimLayout = {"TrapVictim", 0, 4, kVictimVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kVictimLayout, nullptr};

constexpr uint32_t kHeroKey = 0xCC000431u;
constexpr uint32_t kTrapZones = 0x0B1D1000u;  // zonedef, set at + 1
constexpr uint32_t kBodyZones = 0x0B1D1010u;  // zonedefs at +0, +2, +4..., sets at + 1
constexpr uint32_t kSkeleton = 0x0B1D1040u;   // group, list, bone table, two bones
constexpr uint32_t kKit = 0x0B1D1080u;        // action kit, then its actions and track lists
constexpr uint32_t kOwner = 0x0B1D10F0u;

class Traps : public leveltest::LevelTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        LevelTest::SetUp();
    }

    // Body zones: zone 2 a box around the body.
    std::string Body(int i) {
        const uint32_t key = kBodyZones + 2u * uint32_t(i);
        AddManifest("[zonedef " + Hex(key) +
                    "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.3 -0.3 0 0.3 0.3 1.7 tested\n\n"
                    "[zoneset " + Hex(key + 1) + "]\ndefinition = " + Hex(key) + "\n");
        return "identity+ = ZDE\nzones = " + Hex(key + 1) + "\n";
    }

    // The trap at the origin (sight along -Y): zone 2 a small box, zone 3
    // (the blade) 12 wide along X; bones 10 and 20 at x -1 and 1; eight
    // actions of 0.25 s that end. E1 and E2 stand in its zone,
    // E3 too; the hero H at `hero`. Delays: arming 0.1, strike 0.1, pause
    // 0.3, reset 0.1; slot life 1; slide 1 at 4 per second.
    void Build(int kind, MATH_tdst_Vector hero, std::vector<std::string> values = {}, bool bones = true) {
        AddManifest("[zonedef " + Hex(kTrapZones) +
                    "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.5 -0.5 0 0.5 0.5 0.5 tested\n"
                    "zone = box -6 -0.5 0 6 0.5 2 tested\n\n[zoneset " + Hex(kTrapZones + 1) + "]\ndefinition = " +
                    Hex(kTrapZones) + "\n");
        // The skeleton: bones with the ids 10 and 20.
        const uint32_t group = kSkeleton, list = kSkeleton + 1, table = kSkeleton + 2, bone = kSkeleton + 3;
        std::string text = "[group " + Hex(group) + "]\nlist = " + Hex(list) + "\nword = 0\nmember = " + Hex(bone) +
                           "\nmember = " + Hex(bone + 1) + "\n\n[bonetable " + Hex(table) +
                           "]\nbone = 0 10 253\nbone = 1 20 253\n";
        for (int b = 0; b < 2; ++b)
            text += "\n[object " + Hex(bone + uint32_t(b)) + "]\nworld = 0x0B100003\nname = \"TrapBone" +
                    std::to_string(b) +
                    "\"\nidentity = BaseObject ExtendedObject HasInitialMatrix\nstatus = HiddenAtLoad\nposition = " +
                    (b == 0 ? "-1" : "1") + " 0 1\n";
        // The kit: actions 0-7, each one item of 15 frames that ends.
        std::string kit = "\n[actionkit " + Hex(kKit) + "]\n";
        for (uint32_t a = 0; a < 8; ++a) {
            const uint32_t action = kKit + 1 + 2 * a, animation = action + 1;
            kit += "action = " + Hex(action) + "\n";
            text += "\n[action " + Hex(action) + "]\nitem = " + Hex(animation) + "\n\n[tracklist " + Hex(animation) +
                    "]\ntrack = running bone 10\nkey = 15 tilt 0\n";
        }
        AddManifest(text + kit);
        // Weapon templates: plain objects at their keys.
        for (uint32_t key : {0x32001D1Eu, 0x32001D17u, 0x32001D1Bu, 0x3200317Eu, 0x32001D26u, 0x32001D29u})
            AddPlain("Weapon" + Hex(key), {0.0f, 0.0f, -5.0f}, key);
        Add(globalfix::GlobalObject({0.0f, -15.0f, 0.0f}));
        scriptmodel::ModelObject h;
        h.name = "H";
        h.layout = "Tarvo";
        h.key = kHeroKey;
        h.position = hero;
        h.fields = Body(0);
        h.values = {"mi_BehaviourState 0"};
        Add(h);
        const MATH_tdst_Vector places[3] = {{-2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}};
        for (int i = 0; i < 3; ++i) {
            scriptmodel::ModelObject e;
            e.name = "E" + std::to_string(i + 1);
            e.layout = "TrapVictim";
            e.position = places[i];
            e.fields = Body(i + 1);
            Add(e);
        }
        scriptmodel::ModelObject trap;
        trap.name = "Trap";
        trap.layout = "IO_Traps";
        trap.tracks[1] = IO_Traps_C_Key_trk_Follow;
        trap.tracks[4] = IO_Traps_C_Key_trk_KindSetup;
        trap.functions = {IO_Traps_C_Key_trk_Messages, IO_Traps_C_Key_trk_KindSetup, IO_Traps_C_Key_trk_Active,
                          IO_Traps_C_Key_trk_Remove,   IO_Traps_C_Key_trk_Init,      IO_Traps_C_Key_trk_Init2,
                          IO_Traps_C_Key_trk_Arming,   IO_Traps_C_Key_trk_Reset,     IO_Traps_C_Key_trk_Follow,
                          IO_Traps_C_Key_trk_Save};
        trap.fields = "identity+ = ZDE Anims\nzones = " + Hex(kTrapZones + 1) + "\nactions = " + Hex(kKit) + "\n";
        if (bones) trap.fields += "skeleton = " + Hex(group) + "\nbones = " + Hex(table) + "\n";
        values.insert(values.begin(),
                      {"mi_Kind " + std::to_string(kind), "mf_ArmDelay 0.1", "mf_StrikeDelay 0.1", "mf_Pause 0.3",
                       "mf_ResetDelay 0.1", "mf_SlotLife 1", "mf_Travel 1", "mf_SlideSpeed 4", "mf_RearmDelay 0.5",
                       "mk_owner " + std::to_string(static_cast<int32_t>(kOwner))});
        trap.values = std::move(values);
        Add(trap);
        Load();
        trap_ = Named("Trap");
        hero_ = Named("H");
        for (const char* n : {"H", "E1", "E2", "E3"}) {
            OBJ_tdst_GameObject* o = Named(n);
            AI_EvalFunc_MSGBoxEnable_C(o);
            o->uc_CustomBits = n[0] == 'H' ? 1 : 2;
            AI_EvalFunc_COLZDEValueSet_C(o, 2, 1);
        }
        RunFrames(1);
        RunAs(trap_, IO_Traps_trk_Init);
        RunAs(trap_, IO_Traps_trk_Init2);
        Reports().clear();
    }
    OBJ_tdst_GameObject* Named(const char* n) const { return Object(std::string_view(n)); }
    int State() { return GetInt(trap_, "mi_State"); }
    void Activate(const char* by = "H") {
        AI_Message m = LevelObj_Message(110, 0, Named(by));
        m.pst_Object2 = Named(by);
        AI_EvalFunc_MSGSend_C(trap_, &m);
    }
    void Tell(int32_t type, int32_t id = 0, int32_t param = 0) {
        AI_Message m = LevelObj_Message(type, id, Named("H"));
        m.i_Param = param;
        AI_EvalFunc_MSGSend_C(trap_, &m);
    }
    // The hurt messages in its box (which is emptied).
    std::vector<AI_Message> Hurts(const char* name) {
        std::vector<AI_Message> out;
        AI_Message m{};
        while (AI_TakeNewestMessage(Named(name), &m))
            if (m.i_Type == 1) out.push_back(m);
        return out;
    }
    // Runs frames until the state (at most `limit`); the states passed
    // through, each once in a row.
    std::vector<int> RunUntil(int state, int limit = 600) {
        std::vector<int> seen{State()};
        for (int i = 0; i < limit && State() != state; ++i) {
            RunFrames(1);
            if (State() != seen.back()) seen.push_back(State());
        }
        return seen;
    }
    bool Zone3On(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_COLZDEActiveGet_C(o) & 8) != 0; }

    OBJ_tdst_GameObject* trap_ = nullptr;
    OBJ_tdst_GameObject* hero_ = nullptr;
};

using States = std::vector<int>;

// ------------------------------------------------------------------ per kind
struct KindCase {
    int kind;
    int subtype;
    float damage;
    MATH_tdst_Vector hero;  // where the hero stands: within the kind's reach, or just outside it
    bool reached;           // the hero is hurt there
};

class TrapKinds : public Traps, public testing::WithParamInterface<KindCase> {};

// Each kind: 110 arms it (1, 3), it strikes (4, 5) hurting the hero with
// the kind's subtype and damage when he is within its reach, and a 111 in
// the strike ends it after the animation (6, 7, 9) back to idle.
TEST_P(TrapKinds, ArmStrikeHurtAndResetToIdle) {
    const KindCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(c.kind, c.hero));
    Activate();
    const States armed = RunUntil(5);
    EXPECT_EQ(armed, (States{0, 1, 3, 4, 5}));
    EXPECT_EQ(GetInt(trap_, "mi_Kind"), c.kind == 12 ? 6 : c.kind) << "kind 12 becomes 6";
    EXPECT_EQ(GetInt(trap_, "mi_Subtype"), c.subtype);
    RunFrames(6);
    const std::vector<AI_Message> hurts = Hurts("H");
    if (!c.reached) {
        EXPECT_TRUE(hurts.empty());
    } else {
        ASSERT_EQ(hurts.size(), 1u) << "once per slot lifetime";
        const int side = GetInt(trap_, "mi_SideCode");
        EXPECT_EQ(hurts[0].i_Id, (c.subtype * 16 + 1) + (side + 512) * 4096);
        EXPECT_FLOAT_EQ(hurts[0].f_Value1, c.damage);
        EXPECT_EQ(hurts[0].pst_Sender.get(), trap_);
    }
    Tell(111);
    const States rest = RunUntil(0);
    EXPECT_EQ(rest.back(), 0);
    EXPECT_EQ(std::vector<int>(rest.end() - 3, rest.end()), (States{7, 9, 0}));
    EXPECT_EQ(InstanceOf(trap_)->apst_Tracks[2], nullptr);
    EXPECT_FALSE(Zone3On(trap_));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TrapKinds,
    testing::Values(KindCase{1, 2, 30.0f, {1.2f, 0.6f, 0.0f}, true}, KindCase{3, 5, 40.0f, {9.0f, 0.0f, 0.0f}, false},
                    KindCase{4, 8, 50.0f, {5.5f, 0.0f, 0.0f}, true}, KindCase{5, 6, 20.0f, {2.9f, 0.0f, 0.0f}, true},
                    KindCase{5, 6, 20.0f, {3.1f, 0.0f, 0.0f}, false}, KindCase{6, 4, 75.0f, {5.5f, 0.0f, 0.0f}, true},
                    KindCase{8, 3, 50.0f, {3.9f, 0.0f, 0.0f}, true}, KindCase{9, 11, 30.0f, {1.9f, 0.0f, 0.0f}, true},
                    KindCase{9, 11, 30.0f, {2.1f, 0.0f, 0.0f}, false}, KindCase{12, 4, 75.0f, {5.5f, 0.0f, 0.0f}, true}),
    [](const testing::TestParamInfo<KindCase>& info) {
        return "Kind" + std::to_string(info.param.kind) + (info.param.reached ? "Within" : "Beyond");
    });

// ------------------------------------------------------------------ the cycle
TEST_F(Traps, WithoutAStopItPausesAndStrikesAgainAndTheArmingAndResetActionsPlay) {
    ASSERT_NO_FATAL_FAILURE(Build(3, {9.0f, 0.0f, 0.0f}, {"mi_PlayArm 1", "mi_PlayReset 1", "mi_SideA 1"}));
    Activate();
    EXPECT_EQ(RunUntil(5), (States{0, 1, 2, 3, 4, 5}));
    // Side A: the strike ends with its animation, pauses, strikes again.
    EXPECT_EQ(RunUntil(6), (States{5, 6}));
    const double paused = Seconds();
    EXPECT_EQ(RunUntil(5), (States{6, 5}));
    EXPECT_NEAR(Seconds() - paused, 0.3, 0.05);
    EXPECT_EQ(GetInt(trap_, "mi_HurtParam"), 1);
    EXPECT_TRUE(Zone3On(trap_));
    Tell(111);
    EXPECT_EQ(RunUntil(0), (States{5, 6, 7, 8, 9, 0}));
}

TEST_F(Traps, ActivationsAndStopsWhileItRuns) {
    ASSERT_NO_FATAL_FAILURE(Build(3, {9.0f, 0.0f, 0.0f}));
    Activate();
    RunFrames(1);
    EXPECT_EQ(GetInt(trap_, "mi_Pending"), 1) << "the start counts one";
    Activate();
    RunFrames(1);
    EXPECT_EQ(GetInt(trap_, "mi_Pending"), 1) << "ignored without a stop";
    // A 110 while a stop is pending in the arming or strike cancels it.
    Tell(111);
    RunFrames(1);
    EXPECT_EQ(GetInt(trap_, "mi_StopAsked"), 1);
    EXPECT_EQ(GetInt(trap_, "mi_Pending"), 0);
    Activate();
    RunFrames(1);
    EXPECT_EQ(GetInt(trap_, "mi_StopAsked"), 0);
    EXPECT_EQ(RunUntil(5).back(), 5);
    // Stopped, a 110 during the reset arms it again after.
    Tell(111);
    EXPECT_EQ(RunUntil(7).back(), 7);
    Activate();
    RunFrames(1);
    EXPECT_EQ(GetInt(trap_, "mi_Pending"), 1);
    EXPECT_EQ(RunUntil(1, 120), (States{7, 9, 1}));
    EXPECT_EQ(GetInt(trap_, "mi_Pending"), 0);
    // Two stops in the reset: the second drops a pending start.
    EXPECT_EQ(RunUntil(5).back(), 5);
    Tell(111);
    EXPECT_EQ(RunUntil(7).back(), 7);
    Activate();
    RunFrames(1);
    Tell(111);
    RunFrames(1);
    EXPECT_EQ(GetInt(trap_, "mi_StopsWhileResetting"), 1);
    EXPECT_EQ(GetInt(trap_, "mi_Pending"), 0);
    EXPECT_EQ(RunUntil(0), (States{7, 9, 0}));
}

TEST_F(Traps, KindOneArmsOnlyWhileTheHeroIsCloseAndAbleAndReArmsByItself) {
    ASSERT_NO_FATAL_FAILURE(Build(1, {3.5f, 0.0f, 0.0f}));
    OBJ_tdst_GameObject* global = Object(Global_C_ObjectKey);
    const struct {
        const char* what;
        MATH_tdst_Vector at;
        int move_class, behaviour, life;
        bool arms;
    } rows[] = {
        {"too far", {3.5f, 0.0f, 0.0f}, 0, 0, 100, false},
        {"standing in state 3", {1.2f, 0.6f, 0.0f}, 0, 3, 100, false},
        {"move class 2 in state 3", {1.2f, 0.6f, 0.0f}, 2, 3, 100, true},
        {"dead", {1.2f, 0.6f, 0.0f}, 0, 0, 0, false},
        {"close and able", {1.2f, 0.6f, 0.0f}, 0, 0, 100, true},
    };
    Activate();
    RunFrames(12);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        AI_EvalFunc_OBJPosSet_C(hero_, &r.at);
        SetInt(hero_, "mi_MoveClass", r.move_class);
        SetInt(hero_, "mi_BehaviourState", r.behaviour);
        SetInt(hero_, "mi_Life", r.life);
        SetInt(global, "mi_FrameFlag", 0);
        RunFrames(8);
        EXPECT_EQ(State() != 1, r.arms);
        EXPECT_EQ(GetInt(global, "mi_FrameFlag"), r.at.x < 3.0f ? 1 : 0) << "zones meet";
        if (r.arms) {
            // It strikes for 0.5 s at most, resets and re-arms 0.5 s after
            // its reset began.
            EXPECT_EQ(RunUntil(7, 120).back(), 7);
            const double idle = Seconds();
            EXPECT_EQ(RunUntil(1, 120).back(), 1);
            EXPECT_NEAR(Seconds() - idle, 0.5, 0.05);
            EXPECT_EQ(GetInt(trap_, "mi_Pending"), 1) << "kind 1 leaves the count";
            AI_EvalFunc_MSGBoxEmpty_C(hero_);
        }
    }
    // Stopped while waiting to arm: idle once the arming delay is over.
    AI_EvalFunc_OBJPosSet_C(hero_, &rows[0].at);
    RunFrames(2);
    ASSERT_EQ(State(), 1);
    Tell(111);
    RunFrames(8);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(InstanceOf(trap_)->apst_Tracks[2], nullptr);
}

// ------------------------------------------------------------------ hits
TEST_F(Traps, HitSlotsHoldTwoActorsEachHurtOncePerLifetime) {
    // Kind 4 with side B: it strikes again and again in state 5.
    ASSERT_NO_FATAL_FAILURE(Build(4, {5.5f, 0.0f, 0.0f}, {"mi_SideB 1"}));
    // E1, E2 and E3 all stand in zone 3; only two slots.
    Activate();
    EXPECT_EQ(RunUntil(5).back(), 5);
    RunFrames(3);
    int hurt = 0;
    for (const char* n : {"H", "E1", "E2", "E3"}) hurt += static_cast<int>(Hurts(n).size());
    EXPECT_EQ(hurt, 2) << "a third and fourth actor wait for a free slot";
    EXPECT_NE(GetReference(trap_, "mo_Slots_0"), 0u);
    EXPECT_NE(GetReference(trap_, "mo_Slots_1"), 0u);
    // Within the lifetime nobody is hurt again; after it two more are.
    RunFrames(40);
    hurt = 0;
    for (const char* n : {"H", "E1", "E2", "E3"}) hurt += static_cast<int>(Hurts(n).size());
    EXPECT_EQ(hurt, 0);
    RunFrames(25);
    hurt = 0;
    for (const char* n : {"H", "E1", "E2", "E3"}) hurt += static_cast<int>(Hurts(n).size());
    EXPECT_EQ(hurt, 2);
    // 752 empties the slots at once.
    Tell(2, 752);
    RunFrames(1);
    hurt = 0;
    for (const char* n : {"H", "E1", "E2", "E3"}) hurt += static_cast<int>(Hurts(n).size());
    EXPECT_EQ(hurt, 2);
}

TEST_F(Traps, ZoneMessagesAndTheHurtParameter) {
    ASSERT_NO_FATAL_FAILURE(Build(8, {3.0f, 0.0f, 0.0f}));
    RunFrames(4);
    EXPECT_FALSE(Zone3On(trap_));
    Tell(2, 213);
    RunFrames(1);
    EXPECT_TRUE(Zone3On(trap_));
    EXPECT_EQ(GetInt(trap_, "mi_ZonesWanted"), 1);
    Tell(2, 214);
    RunFrames(1);
    EXPECT_FALSE(Zone3On(trap_));
    Tell(2, 751, 9);
    RunFrames(1);
    EXPECT_EQ(GetInt(trap_, "mi_HurtParam"), 9);
    // Kind 8 carries it in its hurts, with the trap's place and sight.
    AI_Message m{};
    IO_Traps_fn_BuildHurtMessage(trap_, &m, hero_);
    EXPECT_EQ(m.i_Param, 9);
    EXPECT_EQ(m.i_Id, (3 * 16 + 1) + 512 * 4096);
    EXPECT_FLOAT_EQ(m.f_Value1, 50.0f);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(trap_, &sight);
    EXPECT_FLOAT_EQ(m.st_Vector2.y, sight.y);
    EXPECT_FLOAT_EQ(m.st_Vector1.x, 0.0f);
}

TEST_F(Traps, TheAnimationSpeedEasesTowardsItsTargetByHalfASecond) {
    ASSERT_NO_FATAL_FAILURE(Build(3, {9.0f, 0.0f, 0.0f}, {"mf_ActiveSpeed 2"}));
    IO_Traps_fn_StartAction(trap_, IO_Traps_C_Action_StrikeA);
    const float base = GetFloat(trap_, "mf_Frequency");
    ASSERT_GT(base, 0.0f);
    SetFloat(trap_, "mf_SpeedTarget", 2.0f);
    RunFrames(60);
    EXPECT_NEAR(GetFloat(trap_, "mf_Speed"), 1.5f, 0.02f);
    EXPECT_NEAR(AI_EvalFunc_ANILayerFrequencyGet_C(trap_, 0), 1.5f * base, 0.02f * base);
    RunFrames(60);
    EXPECT_FLOAT_EQ(GetFloat(trap_, "mf_Speed"), 2.0f) << "never past the target";
    SetFloat(trap_, "mf_SpeedTarget", -1.0f);
    RunFrames(300);
    EXPECT_FLOAT_EQ(GetFloat(trap_, "mf_Speed"), 0.0f) << "never below 0";
}

// ------------------------------------------------------------------ kinds
TEST_F(Traps, SlidingKindsGoOutAlongLocalMinusYAndComeBackBeforeTheyStop) {
    ASSERT_NO_FATAL_FAILURE(Build(8, {3.0f, 0.0f, 0.0f}));
    MATH_tdst_Vector minus_y{};
    const MATH_tdst_Vector local{0.0f, -1.0f, 0.0f};
    AI_EvalFunc_MATHVecLocalToGlobal_C(trap_, &local, &minus_y);
    EXPECT_EQ(AI_EvalFunc_COLCobFlagsGet_C(trap_), 0) << "collision off at set-up";
    Activate();
    EXPECT_EQ(RunUntil(5).back(), 5);
    // Out 1 at 4 per second, back, out again.
    RunFrames(15);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(trap_, &at);
    EXPECT_NEAR(at.x, minus_y.x, 0.01f);
    EXPECT_NEAR(at.y, minus_y.y, 0.01f);
    RunFrames(15);
    AI_EvalFunc_OBJPosGet_C(trap_, &at);
    EXPECT_NEAR(at.x * at.x + at.y * at.y, 0.0f, 1e-4f);
    EXPECT_EQ(State(), 5) << "out again without a stop";
    RunFrames(5);
    // Told to stop half way out: it comes home first.
    Tell(111);
    RunFrames(2);
    EXPECT_EQ(State(), 5);
    EXPECT_EQ(RunUntil(6).back(), 6);
    AI_EvalFunc_OBJPosGet_C(trap_, &at);
    EXPECT_NEAR(at.x * at.x + at.y * at.y, 0.0f, 1e-4f);
    EXPECT_EQ(RunUntil(0).back(), 0);
    EXPECT_EQ(AI_EvalFunc_COLCobFlagsGet_C(trap_), 0) << "collision off after the reset";
}

TEST_F(Traps, TheBladeWallStrikesTowardsTheActivatorsSide) {
    ASSERT_NO_FATAL_FAILURE(Build(6, {5.5f, 0.0f, 0.0f}));
    // Sight -Y: x above 4 is side B, below -4 side A, between them the last.
    const struct {
        float x;
        int a, b;
        int bad;  // "Bad configuration" reports so far
    } rows[] = {{0.0f, 0, 0, 0}, {5.0f, 0, 1, 1}, {3.9f, 0, 1, 1}, {-3.9f, 0, 1, 1},
                {-4.5f, 1, 0, 1}, {-10.0f, 1, 0, 1}, {2.0f, 1, 0, 1}, {4.1f, 0, 1, 1}};
    SetObject(trap_, "mo_Activator", hero_);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        const MATH_tdst_Vector at{r.x, 3.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero_, &at);
        {
            AI_ProcedureContext context(trap_);
            IO_TrapKinds_SideTest(trap_);
        }
        EXPECT_EQ(GetInt(trap_, "mi_SideA"), r.a);
        EXPECT_EQ(GetInt(trap_, "mi_SideB"), r.b);
        EXPECT_EQ(ReportsOf("Bad configuration used for the BladeWall"), r.bad);
    }
    // Without an activator: reported, the side kept.
    SetObject(trap_, "mo_Activator", nullptr);
    {
        AI_ProcedureContext context(trap_);
        IO_TrapKinds_SideTest(trap_);
    }
    EXPECT_EQ(ReportsOf("The Trigger Actor is invalid"), 1);
    EXPECT_EQ(GetInt(trap_, "mi_SideB"), 1);
    // In play: each hurt carries the side's code (1 side A, 2 side B).
    SetObject(trap_, "mo_Activator", hero_);
    for (float x : {5.5f, -5.5f}) {
        const MATH_tdst_Vector at{x, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero_, &at);
        AI_EvalFunc_MSGBoxEmpty_C(hero_);
        Tell(2, 752);
        Activate();
        EXPECT_EQ(RunUntil(5).back(), 5);
        RunFrames(3);
        const std::vector<AI_Message> hurts = Hurts("H");
        ASSERT_EQ(hurts.size(), 1u) << x;
        EXPECT_EQ(hurts[0].i_Id, (4 * 16 + 1) + ((x > 0.0f ? 2 : 1) + 512) * 4096) << x;
        Tell(111);
        EXPECT_EQ(RunUntil(0).back(), 0);
    }
}

TEST_F(Traps, WeaponsHangOnBones10And20AndAreMadeOnce) {
    ASSERT_NO_FATAL_FAILURE(Build(12, {9.0f, 0.0f, 0.0f}, {"mi_StartActive 1"}));
    RunFrames(3);
    OBJ_tdst_GameObject* w10 = GetObject(trap_, "mo_Weapons_0");
    OBJ_tdst_GameObject* w20 = GetObject(trap_, "mo_Weapons_2");
    ASSERT_NE(w10, nullptr);
    ASSERT_NE(w20, nullptr);
    EXPECT_EQ(GetReference(trap_, "mo_Weapons_1"), 0u);
    EXPECT_NE(w10, Object(0x3200317Eu)) << "a copy of the kind-12 template";
    EXPECT_EQ(OBJ_pst_GetLink(w10)->pst_Father, AI_EvalFunc_ANIBoneObjectGet_C(trap_, 10));
    EXPECT_EQ(OBJ_pst_GetLink(w20)->pst_Father, AI_EvalFunc_ANIBoneObjectGet_C(trap_, 20));
    EXPECT_EQ(GetReference(trap_, "mo_Activator"), plat::ToEngineAddress(hero_)) << "start active: the player";
    // The set-up again: the same weapons.
    SetInt(trap_, "mi_Kind", 12);
    RunAs(trap_, IO_Traps_trk_KindSetup);
    EXPECT_EQ(GetObject(trap_, "mo_Weapons_0"), w10);
    EXPECT_EQ(GetObject(trap_, "mo_Weapons_2"), w20);
    // The removal destroys them.
    RunAs(trap_, IO_Traps_trk_Remove);
    EXPECT_EQ(GetReference(trap_, "mo_Weapons_0"), 0u);
    RunFrames(1);
    EXPECT_EQ(AI_pst_LiveObject(plat::ToEngineAddress(w10)), nullptr);
}

TEST_F(Traps, AWeaponWithoutItsBoneIsReportedAndNotMade) {
    ASSERT_NO_FATAL_FAILURE(Build(3, {9.0f, 0.0f, 0.0f}, {}, false));
    RunFrames(3);
    EXPECT_EQ(ReportsOf("Invalid WEAPON CHANNEL to attach the weapon to"), 2);
    EXPECT_EQ(GetReference(trap_, "mo_Weapons_0"), 0u);
    EXPECT_EQ(GetReference(trap_, "mo_Weapons_2"), 0u);
}

// ------------------------------------------------------------------ save
TEST_F(Traps, ItsStateIsSavedAndARunningTrapStartsAgainAfterAReload) {
    ASSERT_NO_FATAL_FAILURE(Build(3, {9.0f, 0.0f, 0.0f}));
    Activate();
    EXPECT_EQ(RunUntil(5).back(), 5);
    Tell(7, 1);
    RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
    EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 5);
    // A stop requested saves 0.
    Tell(111);
    RunFrames(1);
    Tell(7, 1);
    RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
    EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 0);
    // Restored: 1 to 9 restart the cycle, anything else leaves it idle.
    const struct {
        int32_t saved;
        bool starts;
    } rows[] = {{5, true}, {9, true}, {0, false}, {10, false}, {-3, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.saved);
        SetInt(trap_, "mi_State", 0);
        SetInt(trap_, "mi_StopAsked", 0);
        AI_EvalFunc_FACTSelect_C(kOwner);
        AI_EvalFunc_FACTIntSet_C(r.saved);
        IO_Traps_fn_RestoreState(trap_);
        EXPECT_EQ(State(), r.starts ? 1 : 0);
    }
    // No owner key: reported, nothing stored.
    SetInt(trap_, "mk_owner", -1);
    IO_Traps_fn_SaveState(trap_);
    EXPECT_EQ(ReportsOf("IO Traps: The owner key is not set for this object"), 1);
}

}  // namespace

