// Walking beams in the edge world: beams 1 high (value 0x400) running +y
// from y = 10 to y = 16, at x = 0 ending in nothing, at x = 10 joined at its
// far end to a ground edge (value 0x4) and at x = -10 joined to a ledge
// (value 0x2). The hero stands on a beam facing +y.

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoBeamWalk.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;

constexpr float kPi = 3.14159265f;

Block Beam(float x, const std::string& join = "") {
    const std::string sx = std::to_string(x);
    std::vector<std::string> lines{sx + " 10 1 " + sx + " 16 1 0x400 1 0 0"};
    if (!join.empty()) lines.push_back(sx + " 16 1 " + sx + " 18 1 " + join + " 1 0 0");
    Block b{"Beam" + sx, {x - 0.1f, 10, 0}, {x + 0.1f, 16, 1}, lines};
    b.bv_min = {x - 0.2f, 9.9f, -0.1f};
    b.bv_max = {x + 0.2f, 18.1f, 1.1f};
    return b;
}

class HeroBeam : public EdgeWorldTest {
protected:
    void Load(MATH_tdst_Vector at) {
        extra = {Beam(0.0f), Beam(10.0f, "0x4"), Beam(-10.0f, "0x2")};
        scriptmodel::ModelObject h = Hero({}, 420);
        h.functions = {Tarvo_C_Key_trk_BeamWalk,       Tarvo_C_Key_trk_Airborne,  Tarvo_C_Key_trk_Movement,
                       Tarvo_C_Key_trk_Hang,           Tarvo_C_Key_trk_LedgeShimmy, Tarvo_C_Key_trk_BeamAttack,
                       Tarvo_C_Key_trk_OrientToObject, Tarvo_C_Key_trk_JumpTakeOff};
        BindRecorder(Tarvo_C_Key_trk_LedgeShimmy);
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, at, {0, 1, 0}));
        Place(at, {0, 1, 0});
        SetInt(hero, "mi_BehaviourState", 15);
        SetInt(hero, "mi_MoveId", 1501);
        AI_EvalFunc_ACTActionSet_C(hero, 323);
        SetFloat(hero, "mf_BeamSwayPeriod", 100.0f);
        SetFloat(hero, "mf_BeamSwayTime", Now());
        SetTrack(Tarvo_C_Key_trk_BeamWalk);
    }
    void SetTrack(uint32_t key) { InstanceOf(hero)->apst_Tracks[2] = key ? Fn(key) : nullptr; }
    AI_Function* Track() const { return InstanceOf(hero)->apst_Tracks[2]; }
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    void Stick(float magnitude, float angle) {
        SetFloat(hero, "mf_StickMagnitudeSmooth", magnitude);
        SetFloat(hero, "mf_StickAngleSmooth", angle);
    }
    void Press(int b) {
        HoldButton(b, true);
        RunFrames(1);
    }
    int32_t Run() {
        uintptr_t node = 0;
        uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
        AI_gpul_CurrentNodeHolder = &node;
        const int32_t code = RunAs(hero, Tarvo_trk_BeamWalk, 2);
        AI_gpul_CurrentNodeHolder = previous;
        return code;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
};

// No line event within 1.0, or only ones that are no beam: he falls.
class HeroBeamFall : public HeroBeam, public testing::WithParamInterface<MATH_tdst_Vector> {};

TEST_P(HeroBeamFall, WithoutABeamUnderHimHeFalls) {
    ASSERT_NO_FATAL_FAILURE(Load(GetParam()));
    Run();
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Airborne));
    EXPECT_EQ(Action(), 59);
}

INSTANTIATE_TEST_SUITE_P(Places, HeroBeamFall,
                         testing::Values(MATH_tdst_Vector{0, 5, 1},          // nothing near
                                         MATH_tdst_Vector{3.5f, 0, 2.3f}));  // a ledge's edge only

// The stick held straight across tips him over within a second, to a hang
// on the stick's side.
struct TipCase {
    float angle;
    int32_t action;
};
class HeroBeamTip : public HeroBeam, public testing::WithParamInterface<TipCase> {};

TEST_P(HeroBeamTip, TheStickAcrossForASecondTipsHimToAHang) {
    const TipCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({0, 12, 1}));
    Stick(1.0f, c.angle);
    const int frames = int(std::lround(1.0f / AI_EvalFunc_TIMEFrameGet_C()));
    for (int i = 0; i < frames - 1; ++i) Run();
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_BeamWalk)) << "still balancing just before the second";
    EXPECT_EQ(Action(), 323);
    Run();
    Run();
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 7);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1073);
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_OrientToObject));
    EXPECT_EQ(GetInt(hero, "mi_GrabKind"), 4);
    EXPECT_EQ(Action(), c.action);
}

INSTANTIATE_TEST_SUITE_P(Sides, HeroBeamTip,
                         testing::Values(TipCase{-kPi / 2.0f, 142}, TipCase{kPi / 2.0f, 143}));

// Button 1 lets him down only while his balance is within 0.5; with the
// sword drawn it only sheathes it.
struct DropCase {
    const char* what;
    float balance;
    int32_t sword;
    bool drops;
};
class HeroBeamDrop : public HeroBeam, public testing::WithParamInterface<DropCase> {};

TEST_P(HeroBeamDrop, ButtonOneDropsHimOnlyWhenSteady) {
    const DropCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({0, 12, 1}));
    SetTrack(0);
    Press(1);
    SetTrack(Tarvo_C_Key_trk_BeamWalk);
    SetFloat(hero, "mf_BeamBalance", c.balance);
    SetInt(hero, "mb_WeaponDrawn", c.sword);
    Stick(0.0f, 0.0f);
    Run();
    if (c.drops) {
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 7);
        EXPECT_EQ(Action(), 145);
        return;
    }
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 15);
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_BeamWalk));
    EXPECT_EQ(GetInt(hero, "mb_WeaponDrawn"), 0) << "the sword (if any) is put away";
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroBeamDrop,
                         testing::Values(DropCase{"steady", 0.4f, 0, true}, DropCase{"swaying", 0.6f, 0, false},
                                         DropCase{"with the sword", 0.4f, 1, false}));

// At the far end the stick forward: where nothing continues he stops, a
// ground edge takes him off onto the ground, a ledge onto the ledge.
struct EndCase {
    const char* what;
    float x;
    int32_t action, state;
};
class HeroBeamEnd : public HeroBeam, public testing::WithParamInterface<EndCase> {};

TEST_P(HeroBeamEnd, TheFarEndDecidesWhereHeGoes) {
    const EndCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({c.x, 15.7f, 1}));
    AI_EvalFunc_ACTActionSet_C(hero, 324);
    Stick(1.0f, 0.0f);
    Run();
    EXPECT_EQ(Action(), c.action);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), c.state);
}

INSTANTIATE_TEST_SUITE_P(Ends, HeroBeamEnd,
                         testing::Values(EndCase{"nothing", 0.0f, 323, 15}, EndCase{"ground", 10.0f, 330, 3},
                                         EndCase{"ledge", -10.0f, 331, 8}));

TEST_F(HeroBeam, TheStickFarBehindTurnsHimRound) {
    ASSERT_NO_FATAL_FAILURE(Load({0, 12, 1}));
    Stick(1.0f, 136.0f * kPi / 180.0f);
    Run();
    EXPECT_EQ(Action(), 326);
    SetInt(hero, "mb_WeaponDrawn", 1);
    AI_EvalFunc_ACTActionSet_C(hero, 339);
    Run();
    EXPECT_EQ(Action(), 327);
    // Well within the beam's line he walks.
    SetInt(hero, "mb_WeaponDrawn", 0);
    Stick(1.0f, 0.0f);
    Run();
    EXPECT_EQ(Action(), 324);
}

}  // namespace
