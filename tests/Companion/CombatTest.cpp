// The companion's fights: the interception point, the aim offset by the
// target's model, the missile speed by distance, and the combat track's
// cycle, aim, feet turn and shot (a copy of her missile template told by a
// launch message).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Companion/CompanionFixture.h"
#include "GameScripts/Companion/NALcombat.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
constexpr MATH_tdst_Vector kEast{1.0f, 0.0f, 0.0f};

// Objects of the low-aimed model (a model of the test's own under its key).
const AI_tdst_LayoutVar kLowVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kLow = {"LowTarget", Nalith_C_Model_LowTarget, 4, kLowVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kLow, nullptr};

TEST(Intercept, ThePointAShotOfSpeed40Meets) {
    const MATH_tdst_Vector S{0.0f, 0.0f, 0.0f}, T{10.0f, 0.0f, 0.0f};
    const struct {
        const char* what;
        MATH_tdst_Vector velocity;
        MATH_tdst_Vector expected;
    } cases[] = {
        {"standing", {0.0f, 0.0f, 0.0f}, T},
        // t = 10 / sqrt(40^2 - 5^2): led along its way.
        {"crossing at 5 m/s", {0.0f, 5.0f, 0.0f}, {10.0f, 5.0f * 10.0f / std::sqrt(1575.0f), 0.0f}},
        // As fast as the shot (a = 0): one root, t = d^2 / 800.
        {"coming at 40 m/s", {-40.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}},
        {"going away at 40 m/s", {40.0f, 0.0f, 0.0f}, T},
        // Faster than the shot across her line: no time (D < 0).
        {"crossing at 50 m/s", {0.0f, 50.0f, 0.0f}, T},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MATH_tdst_Vector out{-1.0f, -1.0f, -1.0f};
        Nalith_fn_PredictInterceptPoint(nullptr, &out, &S, &T, 40.0f, &c.velocity);
        EXPECT_NEAR(out.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-3f);
    }
}

TEST(Intercept, MissileSpeedByDistance) {
    const struct {
        float distance, speed;
    } cases[] = {{2.9f, 10.0f}, {3.0f, 20.0f}, {9.9f, 20.0f}, {10.0f, 30.0f}, {19.9f, 30.0f}, {20.0f, 60.0f}};
    for (const auto& c : cases) EXPECT_EQ(Nalith_MissileSpeed(c.distance), c.speed) << c.distance;
}

class Combat : public CompanionTest {
protected:
    void TearDown() override {
        AI_gppst_TestModelLayouts = nullptr;
        CompanionTest::TearDown();
    }
    void Start() {
        AI_gppst_TestModelLayouts = kTestLayouts;
        scriptmodel::ModelObject missile;
        missile.name = "Missile";
        missile.layout = "NalithOrder";
        missile.key = Nalith_C_Obj_MissileTemplate;
        missile.position = {-10.0f, -10.0f, 0.0f};
        Add(missile);
        scriptmodel::ModelObject low;
        low.name = "Low";
        low.layout = "LowTarget";
        low.position = {8.0f, -8.0f, 0.0f};
        Add(low);
        World w;
        w.orders = 0;
        w.player_at = {-3.0f, 0.0f, 0.0f};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        AI_EvalFunc_OBJSightBankingSet_C(her, &kEast, &kUp);
        SetVector(her, "mv_Sight", kEast);
        SetInt(her, "mi_CombatAllowed", 1);
        RunFrames(1);
    }
    // The copies of her missile template now in the world.
    static std::vector<OBJ_tdst_GameObject*> Missiles() {
        std::vector<OBJ_tdst_GameObject*> found;
        WOR_tdst_World* w = WOR_gpst_CurrentWorld;
        for (TAB_tdst_PFElem* e = w->st_AllWorldObjects.p_Table; e < w->st_AllWorldObjects.p_NextElem; ++e) {
            auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
            if (!TAB_IsFreeSlot(o) && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) found.push_back(o);
        }
        return found;
    }
    // A launch message waiting in an object's box; null without one.
    static const AI_Message* Launch(OBJ_tdst_GameObject* o) {
        for (int i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
            if (m->i_Type == 2 && m->i_Id == 500) return m;
        }
        return nullptr;
    }
    int Sub() const { return GetInt(her, "mi_SubState"); }
};

TEST_F(Combat, TheAimOffsetByTheTargetsModel) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        OBJ_tdst_GameObject* target;
        float z;
    } cases[] = {{Object("Low"), 0.5f}, {target, 1.0f}, {nullptr, 1.0f}};
    for (const auto& c : cases) {
        SetObject(her, "mk_CombatTarget", c.target);
        MATH_tdst_Vector offset{};
        Nalith_fn_GetAimOffset(her, &offset, c.target);
        EXPECT_FLOAT_EQ(offset.z, c.z);
        EXPECT_FLOAT_EQ(offset.x, 0.0f);
        Nalith_fn_JoinCombat(her, 28);
        EXPECT_FLOAT_EQ(GetVector(her, "mv_AimOffset").z, c.z) << "taken on joining";
        EXPECT_EQ(GetInt(her, "mi_SubState"), 5001);
        EXPECT_EQ(GetInt(her, "mi_State"), 5);
        EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Combat));
    }
}

// A still target 8 m ahead: she waits, draws, aims for 5.5 s and shoots;
// then ready again and drawing at once.
TEST_F(Combat, TheCycleAndTheShot) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Place(target, {8.0f, 0.0f, 0.0f});
    SetObject(her, "mk_CombatTarget", target);
    Nalith_fn_JoinCombat(her, 79);
    EXPECT_EQ(Sub(), 5005);
    RunFrames(1);
    EXPECT_EQ(Sub(), 5002);
    EXPECT_EQ(Action(), 28);
    int frames = 0;
    while (Sub() == 5002 && frames < 400) {
        RunFrames(1);
        ++frames;
        EXPECT_TRUE(Missiles().empty() || Sub() == 5003);
    }
    ASSERT_EQ(Sub(), 5003);
    EXPECT_NEAR(frames / 60.0, 5.5, 0.1) << "the wait before a shot";
    EXPECT_GE(Action(), 120);
    EXPECT_LE(Action(), 123);
    const std::vector<OBJ_tdst_GameObject*> missiles = Missiles();
    ASSERT_EQ(missiles.size(), 1u);
    const AI_Message* m = Launch(missiles[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->pst_Sender, her);
    EXPECT_EQ(m->pst_Object2, target);
    EXPECT_FLOAT_EQ(m->st_Vector1.x, 20.0f) << "8 m away";
    EXPECT_FLOAT_EQ(m->st_Vector1.y, 25.0f);
    EXPECT_FLOAT_EQ(m->st_Vector1.z, 15.0f);
    EXPECT_NEAR(m->st_Vector2.x, 8.0f, 1e-4f);
    EXPECT_NEAR(m->st_Vector2.y, 0.0f, 1e-4f);
    EXPECT_NEAR(m->st_Vector2.z, 1.0f, 1e-4f) << "its position and the offset";
    EXPECT_FLOAT_EQ(m->f_Value1, 15.0f);
    EXPECT_FLOAT_EQ(m->f_Value2, 0.2f);
    EXPECT_EQ(m->i_Param, 0);
    RunFrames(1);
    EXPECT_EQ(Sub(), 5001);
    EXPECT_EQ(GetVector(her, "mv_AimDir").x, 0.0f);
    RunFrames(1);
    EXPECT_EQ(Sub(), 5002);
    EXPECT_TRUE(Action() == 31 || Action() == 83) << Action();
}

// A target running across her line of fire is aimed at ahead of it.
TEST_F(Combat, AMovingTargetIsLed) {
    AI_gppst_TestModelLayouts = kTestLayouts;
    scriptmodel::ModelObject runner;
    runner.name = "Runner";
    runner.layout = "LowTarget";
    // Its way stays on the fixture's ground until she shoots.
    runner.position = {12.0f, -12.0f, 0.0f};
    // Dynamics to carry its speed, no zones: nothing holds it up, so the
    // test keeps it level.
    runner.fields = "identity+ = Dyna\n";
    Add(runner);
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* r = Object("Runner");
    SetObject(her, "mk_CombatTarget", r);
    Nalith_fn_JoinCombat(her, 79);
    const MATH_tdst_Vector speed{0.0f, 3.0f, 0.0f};
    for (int frame = 0; frame < 400 && Missiles().empty(); ++frame) {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(r, &p);
        p.z = 0.0f;
        AI_EvalFunc_OBJPosSet_C(r, &p);
        AI_EvalFunc_DYNSpeedSet_C(r, &speed);
        RunFrames(1);
    }
    const std::vector<OBJ_tdst_GameObject*> missiles = Missiles();
    ASSERT_EQ(missiles.size(), 1u);
    const AI_Message* m = Launch(missiles[0]);
    ASSERT_NE(m, nullptr);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(r, &at);
    EXPECT_GT(m->st_Vector2.y, at.y + 0.5f) << "ahead of the runner";
    EXPECT_LT(at.y, 15.0f);
}

// Targets aside of where she aims from (5 m ahead of her): past 45 degrees
// she turns her feet first (0.533 s, no shot), past 105 she turns round.
TEST_F(Combat, TargetsFarAside) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        float degrees;
        bool turns;
        int action;
    } cases[] = {{100.0f, true, 0}, {106.0f, false, 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        Place(her, {0.0f, 0.0f, 0.0f});
        AI_EvalFunc_OBJSightBankingSet_C(her, &kEast, &kUp);
        SetVector(her, "mv_Sight", kEast);
        SetVector(her, "mv_AimDir", {0.0f, 0.0f, 0.0f});
        SetInt(her, "mi_AimTurning", 0);
        const float a = c.degrees * 0.017453f;
        Place(target, {5.0f + 8.0f * std::cos(a), 8.0f * std::sin(a), 0.25f});
        SetObject(her, "mk_CombatTarget", target);
        Nalith_fn_JoinCombat(her, 28);
        SetInt(her, "mi_SubState", 5002);
        SetFloat(her, "mf_CombatStartTime", -100.0f);
        const size_t shots = Missiles().size();
        RunFrames(1);
        EXPECT_EQ(GetInt(her, "mi_AimTurning"), c.turns ? 1 : 0);
        EXPECT_EQ(Missiles().size(), shots) << "no shot";
        if (!c.turns) {
            EXPECT_EQ(Action(), c.action);
            continue;
        }
        RunFrames(30);
        EXPECT_EQ(GetInt(her, "mi_AimTurning"), 1) << "still turning at 0.5 s";
        RunFrames(4);
        EXPECT_EQ(GetInt(her, "mi_AimTurning"), 0) << "turned after 0.533 s";
        // Facing the target now.
        MATH_tdst_Vector sight{}, at{};
        AI_EvalFunc_OBJSightGet_C(her, &sight);
        AI_EvalFunc_OBJPosGet_C(target, &at);
        const float to_target = std::atan2(at.y, at.x), facing = std::atan2(sight.y, sight.x);
        EXPECT_NEAR(facing, to_target, 0.1f);
    }
}

// The player as her target (after his hits): shot at as soon as she aims.
TEST_F(Combat, ThePlayerIsShotAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Place(player, {6.0f, 0.0f, 0.0f});
    SetObject(her, "mk_CombatTarget", player);
    Nalith_fn_JoinCombat(her, 79);
    RunFrames(1);
    EXPECT_EQ(Sub(), 5002);
    RunFrames(1);
    EXPECT_EQ(Sub(), 5003);
    ASSERT_EQ(Missiles().size(), 1u);
    RunFrames(2);
    EXPECT_EQ(GetReference(her, "mk_CombatTarget"), 0u) << "dropped once ready again";
}

TEST_F(Combat, LeavingWhenNoLongerAllowed) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Place(target, {8.0f, 0.0f, 0.0f});
    SetObject(her, "mk_CombatTarget", target);
    Nalith_fn_JoinCombat(her, 79);
    SetInt(her, "mi_CombatAllowed", 0);
    RunFrames(1);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    EXPECT_EQ(GetInt(her, "mi_State"), 1);
    EXPECT_EQ(GetReference(her, "mk_CombatTarget"), 0u);
}

}  // namespace
