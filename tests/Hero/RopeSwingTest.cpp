// Swinging on a rope in the edge world: a boom 5 above the hero carries the
// rope's modifier and is the rope's pivot he holds by; the rope object
// hangs from it straight above him. The ledge block's face (x = 3) and the low wall's face
// (x = -5, a value with bit 1) are the edges a jump off can reach.

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoRopeSwing.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using edgeworld::EdgeWorldTest;

constexpr float kPi = 3.14159265f;
constexpr uint32_t kBoom = 0x0B1D0001u, kRope = 0x0B1D0002u;

void ExpectNear(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

class HeroRope : public EdgeWorldTest {
protected:
    void Load(MATH_tdst_Vector at, MATH_tdst_Vector sight) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "[object 0x%08X]\nworld = 0x0B100003\nname = \"Boom\"\n"
                      "identity = BaseObject ExtendedObject\nposition = %g %g %g\n\n"
                      "[object 0x%08X]\nworld = 0x0B100003\nname = \"Rope\"\n"
                      "identity = BaseObject ExtendedObject Hierarchy\nfather = 0x%08X\nlocal = 0 0 -1\n",
                      kBoom, at.x, at.y, at.z + 5.0f, kRope, kBoom);
        AddManifest(text);
        scriptmodel::ModelObject h = Hero({}, 420);
        h.functions = {Tarvo_C_Key_trk_RopeSwing, Tarvo_C_Key_trk_Hold, Tarvo_C_Key_trk_Airborne,
                       Tarvo_C_Key_trk_JumpTakeOff, Tarvo_C_Key_trk_Movement};
        BindRecorder(Tarvo_C_Key_trk_Hold);
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, at, sight));
        boom = Object(kBoom);
        rope_object = Object(kRope);
        ASSERT_NE(boom, nullptr);
        ASSERT_NE(rope_object, nullptr);
        MDF_tdst_Modifier* m = MDF_Create(boom, MDF_C_Type_Rope2D, nullptr);
        ASSERT_NE(m, nullptr);
        m->pst_Next = boom->pst_Extended->pst_Modifiers;
        if (m->pst_Next) m->pst_Next->pst_Prev = m;
        boom->pst_Extended->pst_Modifiers = m;
        rope = static_cast<MDF_tdst_Rope2D*>(m->p_Data);
        Place(at, sight);
        SetObject(hero, "mo_RopeObject", rope_object);
        SetObject(hero, "mo_HeldObject", boom);
        SetInt(hero, "mi_RopeSoundHandle", -2);
        SetInt(hero, "mi_RopeSwingSide", 1);
        SetFloat(hero, "mf_RopeBackSwingTime", -1.0f);
        SetInt(hero, "mi_BehaviourState", 9);
        SetInt(hero, "mi_MoveId", 1092);
        AI_EvalFunc_ACTActionSet_C(hero, 261);
        SetTrack(Tarvo_C_Key_trk_RopeSwing);
    }
    void SetTrack(uint32_t key) { InstanceOf(hero)->apst_Tracks[2] = key ? Fn(key) : nullptr; }
    AI_Function* Track() const { return InstanceOf(hero)->apst_Tracks[2]; }
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    // The rope swinging one way (+1 forward, -1 backward) at full ramp.
    void Swing(float sense) {
        rope->ul_Flags = 0;
        rope->st_Swing.m_fRamp = 1.0f;
        rope->st_Swing.m_fAmplitude = 1.0f;
        rope->st_Swing.m_fPrevPosition = 0.0f;
        rope->st_Swing.m_fPosition = 0.1f * sense;
    }
    void Press(int b) {
        HoldButton(b, true);
        RunFrames(1);
    }
    int32_t Run() {
        uintptr_t node = 0;
        uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
        AI_gpul_CurrentNodeHolder = &node;
        const int32_t code = RunAs(hero, Tarvo_trk_RopeSwing, 2);
        AI_gpul_CurrentNodeHolder = previous;
        return code;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }

    OBJ_tdst_GameObject* boom = nullptr;
    OBJ_tdst_GameObject* rope_object = nullptr;
    MDF_tdst_Rope2D* rope = nullptr;
};

// Jump pressed while the rope swings back: within half a second of the
// back swing's start he jumps off, later he holds on.
struct JumpCase {
    float back;  // seconds the rope has swung back
    bool jumps;
};
class HeroRopeJump : public HeroRope, public testing::WithParamInterface<JumpCase> {};

TEST_P(HeroRopeJump, TheJumpOffComesOnlyEarlyInTheBackSwing) {
    const JumpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({0, 10, 1}, {0, 1, 0}));
    SetInt(hero, "mi_RopeSoundHandle", 77);
    RunFrames(60);  // the clock past the back swing's start
    Press(0);
    Swing(-1.0f);
    SetFloat(hero, "mf_RopeBackSwingTime", Now() - c.back);
    Run();
    if (c.jumps) {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Airborne));
        EXPECT_EQ(Action(), 268);
        EXPECT_EQ(GetInt(hero, "mi_RopeSoundHandle"), -2);
        EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), nullptr);
        MATH_tdst_Vector speed{};
        AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
        EXPECT_GT(speed.y, 1.0f) << "nothing to reach ahead: straight along his sight";
        EXPECT_NEAR(speed.x, 0.0f, 1e-3f);
    } else {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_RopeSwing));
        EXPECT_EQ(Action(), 261);
        EXPECT_EQ(GetInt(hero, "mi_RopeSoundHandle"), 77);
    }
}

INSTANTIATE_TEST_SUITE_P(Times, HeroRopeJump, testing::Values(JumpCase{0.4f, true}, JumpCase{0.6f, false}));

// The hold button let go: before the minimum hold he stays, after it he
// goes back to holding the rope still.
struct LetGoCase {
    float min_hold;
    bool lets_go;
};
class HeroRopeLetGo : public HeroRope, public testing::WithParamInterface<LetGoCase> {};

TEST_P(HeroRopeLetGo, ReleasingTheHoldButtonEndsTheSwingOnlyAfterTheMinimumHold) {
    const LetGoCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({0, 10, 1}, {0, 1, 0}));
    Swing(1.0f);
    SetInt(hero, "mb_RopeActive", 1);
    SetFloat(hero, "mf_RopeGrabTime", Now());
    SetFloat(hero, "mf_RopeMinHold", c.min_hold);
    Run();
    if (c.lets_go) {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Hold));
        EXPECT_EQ(Action(), 253);
        EXPECT_EQ(GetInt(hero, "mb_RopeActive"), 0);
    } else {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_RopeSwing));
        EXPECT_EQ(GetInt(hero, "mb_RopeActive"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, HeroRopeLetGo, testing::Values(LetGoCase{2.0f, false}, LetGoCase{0.0f, true}));

// The stick well off his facing (he faces +y) picks the world direction it
// points into as the swing's plane; one near his facing changes nothing.
struct SteerCase {
    float angle;                 // from his facing
    MATH_tdst_Vector raw;        // the stick
    MATH_tdst_Vector plane;      // the swing direction after
    int32_t action;
};
class HeroRopeSteer : public HeroRope, public testing::WithParamInterface<SteerCase> {};

TEST_P(HeroRopeSteer, TheStickTurnsTheSwingPlaneOnlyWhenWellOffTheFacing) {
    const SteerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({0, 10, 1}, {0, 1, 0}));
    Press(5);
    Swing(1.0f);
    SetInt(hero, "mb_RopeActive", 1);
    SetFloat(hero, "mf_RopeGrabTime", Now());
    SetVector(hero, "mv_PoleGrabDir", {0, 1, 0});
    SetFloat(hero, "mf_StickMagnitude", 1.0f);
    SetFloat(hero, "mf_StickAngle", c.angle);
    SetVector(hero, "mv_StickRaw", c.raw);
    Run();
    ExpectNear(GetVector(hero, "mv_PoleGrabDir"), c.plane);
    EXPECT_EQ(Action(), c.action);
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_RopeSwing));
}

INSTANTIATE_TEST_SUITE_P(
    Sticks, HeroRopeSteer,
    testing::Values(SteerCase{100.0f * kPi / 180.0f, {0.985f, -0.174f, 0}, {1, 0, 0}, 261},
                    SteerCase{-100.0f * kPi / 180.0f, {-0.985f, -0.174f, 0}, {-1, 0, 0}, 261},
                    SteerCase{170.0f * kPi / 180.0f, {0.174f, -0.985f, 0}, {0, -1, 0}, 265},
                    SteerCase{30.0f * kPi / 180.0f, {0.5f, 0.866f, 0}, {0, 1, 0}, 261}));

// While the rope turns, a wall across the swing within 3 slows the turn:
// to 0.5 at 2 away, not at all from 3 on, fully at 1 or nearer. He faces
// -y, so the ray runs +x toward the ledge block's face at x = 3.
struct DampCase {
    float x;
    float rate;
};
class HeroRopeDamp : public HeroRope, public testing::WithParamInterface<DampCase> {};

TEST_P(HeroRopeDamp, AWallAcrossTheSwingDampsTheTurn) {
    const DampCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({c.x, 0, 1}, {0, -1, 0}));
    Press(5);
    Swing(1.0f);
    rope->ul_Flags = MDF_C_Rope2DTurning;
    rope->f_TurnSpeed = 2.0f;
    rope->f_TurnRate = 0.25f;
    SetInt(hero, "mb_RopeActive", 1);
    SetFloat(hero, "mf_RopeGrabTime", Now());
    Run();
    EXPECT_NEAR(rope->f_TurnRate, c.rate, 1e-3f);
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_RopeSwing));
}

INSTANTIATE_TEST_SUITE_P(Distances, HeroRopeDamp,
                         testing::Values(DampCase{1.0f, 0.5f}, DampCase{0.0f, 1.0f}, DampCase{-3.0f, 1.0f},
                                         DampCase{2.5f, 0.0f}));

// Where a jump off the rope leads: below an edge ahead that faces him, 0.3
// out from it and 2 down; an edge of a value with bit 1 or 4 is no target,
// nor is open space.
struct TargetCase {
    MATH_tdst_Vector at, sight;
    MATH_tdst_Vector target;
};
class HeroRopeTarget : public HeroRope, public testing::WithParamInterface<TargetCase> {};

TEST_P(HeroRopeTarget, TheJumpTargetIsAHangPointUnderAnEdgeThatFacesHim) {
    const TargetCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(c.at, c.sight));
    MATH_tdst_Vector out{1, 1, 1};
    Tarvo_fn_vFindRopeJumpTarget(hero, &out, 4.0f);
    ExpectNear(out, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, HeroRopeTarget,
    testing::Values(TargetCase{{0, 1, 1}, {1, 0, 0}, {2.7f, 1, edgeworld::kLedgeTop - 2.0f}},  // the ledge
                    TargetCase{{-2, 1, 1}, {-1, 0, 0}, {0, 0, 0}},                              // the low wall
                    TargetCase{{0, 10, 1}, {0, 1, 0}, {0, 0, 0}}));                             // nothing

}  // namespace
