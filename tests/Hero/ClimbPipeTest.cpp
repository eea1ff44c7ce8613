// The hero on a post whose object stands at its top (3, -8, 6), 6 long,
// radius 0.3: jumping and letting go, moving round it, climbing up to its
// top and stepping off at its foot; drawing the sword there, attacking from
// it and putting the sword away.

#include <cmath>

#include "GameScripts/Hero/TarvoClimbPipe.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Hero/AirFixture.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

constexpr uint32_t kPost = 0x0B3F0030u;
constexpr float kTop = 6.0f;
// The second gesture's codes: the stick pushed up, pulled down.
constexpr int32_t kUp = 1, kDown = 2;

class HeroClimbPipe : public heroair::HeroTest {
protected:
    // On the post, his hand `above` below its top (his body 0.8 from its
    // axis, facing it), on action 296.
    void Load(float above) {
        AddCob(kPost + 1, {-0.3f, -0.3f, -6.0f}, {0.3f, 0.3f, 0.0f}, {"0 0 -6 0 0 0 0x10 0 0 1 0 0.3"});
        AddManifest("[object 0x0B3F0030]\nworld = 0x0B100003\nname = \"Post\"\n"
                    "identity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\nposition = 3 -8 6\n"
                    "box = -0.3 -0.3 -6 0.3 0.3 0\ncobs = 0x0B3F0032\n");
        ASSERT_NO_FATAL_FAILURE(LoadHero(0, {3.0f, -8.8f, 1.0f},
                                         {Tarvo_C_Key_trk_Airborne, Tarvo_C_Key_trk_PipeAround,
                                          Tarvo_C_Key_trk_Movement, Tarvo_C_Key_trk_ClimbPipe,
                                          Tarvo_C_Key_trk_PipeArmed}));
        post = Object(kPost);
        ASSERT_NE(post, nullptr);
        // The hand lies 0.25 from the axis.
        At(above);
        AI_EvalFunc_OBJFatherSet_C(hero, post);
        V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(post);
        V<float>(Tarvo_mf_PipeLength) = 6.0f;
        V<int32_t>(Tarvo_mi_BhvState) = 9;
        V<int32_t>(Tarvo_mi_ActionId) = 1093;
        AI_EvalFunc_ACTActionSet_C(hero, 296);
        SetTrack(2, Tarvo_C_Key_trk_ClimbPipe);
    }
    void At(float above) {
        const float z = kTop - std::sqrt(above * above - 0.25f * 0.25f);
        const MATH_tdst_Vector p{3.0f, -8.8f, z}, sight{0, 1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJPosSet_C(hero, &p);
        AI_EvalFunc_OBJBankingSightSet_C(hero, &up, &sight);
    }
    void Stick(float magnitude, float x, int32_t gesture) {
        V<float>(Tarvo_mf_StickMagnitude) = magnitude;
        V<MATH_tdst_Vector>(Tarvo_mv_StickRaw) = {x, 0.0f, 0.0f};
        V<int32_t>(Tarvo_mi_Stick2QuarterEntered) = gesture;
    }
    // One run of the track as track 2 runs it (with a node word to end on).
    int32_t Run() {
        uintptr_t node = 0;
        uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
        AI_gpul_CurrentNodeHolder = &node;
        const int32_t code = RunAs(hero, Tarvo_trk_ClimbPipe, 2);
        AI_gpul_CurrentNodeHolder = previous;
        return code;
    }
    // One run of the armed hold as track 2 runs it.
    int32_t RunArmed() {
        uintptr_t node = 0;
        uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
        AI_gpul_CurrentNodeHolder = &node;
        const int32_t code = RunAs(hero, Tarvo_trk_PipeArmed, 2);
        AI_gpul_CurrentNodeHolder = previous;
        return code;
    }
    // On the post with the sword drawn, the draw (314) played out.
    void LoadArmed(float above) {
        hero_fields = "identity+ = SecondaryAction\n";
        ASSERT_NO_FATAL_FAILURE(Load(above));
        AI_EvalFunc_ACTActionSet_C(hero, 314);
        V<int32_t>(Tarvo_mi_ActionId) = 1094;
        V<int32_t>(Tarvo_mi_SwordDrawn) = 1;
        SetTrack(2, Tarvo_C_Key_trk_PipeArmed);
        EndLayer();
    }
    void EndLayer() {
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        ASSERT_NE(l0, nullptr);
        l0->uw_Flags |= ANI_C_LayerEnded;
    }
    OBJ_tdst_GameObject* post = nullptr;
};

TEST_F(HeroClimbPipe, AFreshJumpPressTakesHimOffBackwards) {
    ASSERT_NO_FATAL_FAILURE(Load(3.0f));
    PressedAgo(0, 0.15f);
    Run();
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_ClimbPipe)) << "a press 0.15 s old is too old";
    EXPECT_EQ(Action(), 296);
    PressedAgo(0, 0.1f);
    Run();
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Airborne));
    EXPECT_EQ(Action(), 249);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 4);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1043);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), plat::ToEngineAddress(post)) << "the post he held last";
    EXPECT_NEAR(V<float>(Tarvo_mf_ReleaseTime), Now(), 1e-4f);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), nullptr);
}

// Moving round the post needs more than 2.9 of it below the hand and more
// than 0.4 above.
struct AroundCase {
    const char* what;
    float above;
    bool moves;
};
class HeroPipeAround : public HeroClimbPipe, public testing::WithParamInterface<AroundCase> {};

TEST_P(HeroPipeAround, OnlyWithRoomAlongThePostHeMovesRoundIt) {
    const AroundCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(c.above));
    Stick(1.0f, -1.0f, 3);
    Run();
    if (c.moves) {
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_PipeAround));
        EXPECT_EQ(Action(), 309);
    } else {
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_ClimbPipe));
        EXPECT_NE(Action(), 309);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroPipeAround,
                         testing::Values(AroundCase{"3.0 below, 3.0 above", 3.0f, true},
                                         AroundCase{"2.85 below", 3.15f, false},
                                         AroundCase{"0.35 above", 0.35f, false},
                                         AroundCase{"0.45 above", 0.45f, true}));

TEST_F(HeroClimbPipe, TheStickUpClimbsUntilTheTop) {
    ASSERT_NO_FATAL_FAILURE(Load(3.0f));
    Stick(1.0f, 0.0f, kUp);
    Run();
    EXPECT_EQ(Action(), 299) << "the step into the climb 300";
    AI_EvalFunc_ACTActionSet_C(hero, 300);
    At(0.35f);
    Run();
    EXPECT_EQ(Action(), 304) << "the top reached";
    // The stick let go: he stops.
    AI_EvalFunc_ACTActionSet_C(hero, 300);
    At(2.0f);
    Stick(0.0f, 0.0f, 0);
    Run();
    EXPECT_EQ(Action(), 285);
}

TEST_F(HeroClimbPipe, NearTheFootTheStickDownStepsHimOff) {
    ASSERT_NO_FATAL_FAILURE(Load(5.0f));
    Stick(1.0f, 0.0f, kDown);
    Run();
    EXPECT_EQ(Action(), 293) << "the step off 294 begins";
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1095);
    // Higher up the same stick steps down, and slides down from high enough.
    AI_EvalFunc_ACTActionSet_C(hero, 296);
    V<int32_t>(Tarvo_mi_ActionId) = 1093;
    Stick(0.5f, 0.0f, kDown);
    At(2.0f);
    Run();
    EXPECT_EQ(Action(), 286);
    AI_EvalFunc_ACTActionSet_C(hero, 296);
    Stick(1.0f, 0.0f, kDown);
    At(2.0f);
    Run();
    EXPECT_EQ(Action(), 288);
}

// His climbing action carries him along the post; at rest his hands take
// back the frame's pull.
TEST_F(HeroClimbPipe, TheClimbingActionSetsHisSpeedAlongThePost) {
    ASSERT_NO_FATAL_FAILURE(Load(3.0f));
    ASSERT_NO_FATAL_FAILURE(Gravity());
    MATH_tdst_Vector pull{};
    AI_EvalFunc_DYNGravityGet_C(hero, &pull);
    ASSERT_LT(pull.z, 0.0f);
    const float back = -pull.z * 0.5f * AI_EvalFunc_TIMEFrameGet_C();
    const struct {
        int32_t action;
        float along;
    } cases[] = {{300, 1.5f}, {299, 1.5f}, {287, -1.5f}, {288, -4.0f}, {296, 0.0f}, {285, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        AI_EvalFunc_ACTActionSet_C(hero, c.action);
        Stick(0.0f, 0.0f, 0);
        Run();
        MATH_tdst_Vector speed{};
        AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
        EXPECT_NEAR(speed.z, c.along + back, 1e-3f);
        EXPECT_NEAR(speed.x, 0.0f, 1e-5f);
        EXPECT_NEAR(speed.y, 0.0f, 1e-5f);
    }
}

// Button 2 held on the post draws the sword onto the armed hold, with room
// above his hand and not from under its foot.
struct DrawCase {
    const char* what;
    float above;
    int32_t action;
    bool draws;
};
class HeroPipeDraw : public HeroClimbPipe, public testing::WithParamInterface<DrawCase> {};

TEST_P(HeroPipeDraw, TheAttackButtonDrawsTheSwordOnThePost) {
    const DrawCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(c.above));
    AI_EvalFunc_ACTActionSet_C(hero, c.action);
    HoldButton(2, true);
    RunFrames(1);  // the column track runs as his track 2
    if (!c.draws) {
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_ClimbPipe));
        EXPECT_EQ(V<int32_t>(Tarvo_mi_SwordDrawn), 0);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1093);
        return;
    }
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_PipeArmed));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 9);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1094);
    EXPECT_EQ(Action(), 314) << "the draw of the hand without item flag 64";
    EXPECT_EQ(V<int32_t>(Tarvo_mi_SwordDrawn), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AttackLatch), 1) << "the press attacks once the draw has played";
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroPipeDraw,
                         testing::Values(DrawCase{"holding on, 3.0 above", 3.0f, 296, true},
                                         DrawCase{"climbing, 0.45 above", 0.45f, 300, true},
                                         DrawCase{"0.35 above", 0.35f, 296, false},
                                         DrawCase{"under its foot", 3.0f, 310, false},
                                         DrawCase{"onto its far side", 3.0f, 295, false}));

TEST_F(HeroClimbPipe, TheOtherHandDrawsWith313) {
    ASSERT_NO_FATAL_FAILURE(Load(3.0f));
    CurrentItem()->uc_ScriptFlags = 64;
    HoldButton(2, true);
    RunFrames(1);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_PipeArmed));
    EXPECT_EQ(Action(), 313);
}

// While the draw plays nothing more happens; then the latched press attacks
// by the stick (316 up, 317 down, 318 neither), and a later attack press
// within 0.2 s attacks again.
TEST_F(HeroClimbPipe, TheArmedHoldAttacksOnceTheDrawHasPlayed) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed(3.0f));
    ACT_tdst_ActionItem* item = CurrentItem();
    ASSERT_NE(item, nullptr);
    item->uc_ScriptFlags = 1;
    ANI_Layer(OBJ_pst_GetAnimData(hero), 0)->uw_Flags &= ~ANI_C_LayerEnded;
    V<int32_t>(Tarvo_mi_AttackLatch) = 1;
    V<int32_t>(Tarvo_mi_HitCount) = 2;
    RunArmed();
    EXPECT_EQ(Action(), 314) << "the draw plays on";
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AttackLatch), 1);
    item->uc_ScriptFlags = 0;
    const struct {
        int32_t gesture, attack;
    } cases[] = {{kUp, 316}, {kDown, 317}, {0, 318}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attack);
        AI_EvalFunc_ACTActionSet_C(hero, 315);
        V<int32_t>(Tarvo_mi_AttackLatch) = 1;
        V<int32_t>(Tarvo_mi_HitCount) = 2;
        Stick(0.0f, 0.0f, c.gesture);
        EXPECT_EQ(RunArmed(), AI_C_CodeCompiledEnd);
        EXPECT_EQ(Action(), c.attack);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_AttackLatch), 0);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_HitCount), 0) << "a new attack hits afresh";
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_PipeArmed));
    }
    // Without the latch an attack press 0.15 s old attacks, 0.25 s old does
    // not: the attack's end gives the armed idle 315.
    Stick(0.0f, 0.0f, 0);
    AI_EvalFunc_ACTActionSet_C(hero, 315);
    PressedAgo(2, 0.25f);
    EndLayer();
    RunArmed();
    EXPECT_EQ(Action(), 315);
    AI_EvalFunc_ACTActionSet_C(hero, 316);
    EndLayer();
    RunArmed();
    EXPECT_EQ(Action(), 315);
    PressedAgo(2, 0.15f);
    RunArmed();
    EXPECT_EQ(Action(), 318);
}

// Button 1 within 0.2 s or button 0 within 0.1 s puts the sword away and
// hands him back to the climb (action 285, id 1093); older presses do not.
struct SheatheCase {
    int32_t button;
    float ago;
    bool sheathes;
};
class HeroPipeSheathe : public HeroClimbPipe, public testing::WithParamInterface<SheatheCase> {};

TEST_P(HeroPipeSheathe, PuttingTheSwordAwayReturnsToTheClimb) {
    const SheatheCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadArmed(3.0f));
    AI_EvalFunc_ACTActionSet_C(hero, 315);
    PressedAgo(c.button, c.ago);
    RunArmed();
    if (!c.sheathes) {
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_PipeArmed));
        EXPECT_EQ(V<int32_t>(Tarvo_mi_SwordDrawn), 1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1094);
        return;
    }
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_ClimbPipe));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_SwordDrawn), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AttackLatch), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1093);
    EXPECT_EQ(Action(), 285);
    EXPECT_EQ(AI_EvalFunc_ACTSecondaryActionGet_C(hero), 319);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), post) << "still on the post";
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroPipeSheathe,
                         testing::Values(SheatheCase{1, 0.15f, true}, SheatheCase{1, 0.25f, false},
                                         SheatheCase{0, 0.05f, true}, SheatheCase{0, 0.15f, false}));

// Armed, he hangs on the nearest rung (his height along the post rounded to
// 0.5), reached at 10 x the frame time, his place round the post kept.
TEST_F(HeroClimbPipe, ArmedHeKeepsToTheNearestRung) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed(3.0f));
    AI_EvalFunc_ACTActionSet_C(hero, 315);
    ASSERT_NO_FATAL_FAILURE(Gravity());
    MATH_tdst_Vector p{3.0f, -8.8f, kTop - 2.8f};
    AI_EvalFunc_OBJPosSet_C(hero, &p);
    const float step = std::fmin(1.0f, 10.0f * AI_EvalFunc_TIMEFrameGet_C());
    RunArmed();
    AI_EvalFunc_OBJPosGet_C(hero, &p);
    EXPECT_NEAR(p.z, kTop - 2.8f - 0.2f * step, 1e-4f) << "a step of the blend toward 3.0 below the top";
    for (int i = 0; i < 60; ++i) RunArmed();
    AI_EvalFunc_OBJPosGet_C(hero, &p);
    EXPECT_NEAR(p.z, kTop - 3.0f, 1e-3f);
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, -8.8f, 1e-5f);
    // His hands take back the frame's pull.
    MATH_tdst_Vector pull{}, speed{};
    AI_EvalFunc_DYNGravityGet_C(hero, &pull);
    AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
    ASSERT_LT(pull.z, 0.0f);
    EXPECT_NEAR(speed.z, -pull.z * 0.5f * AI_EvalFunc_TIMEFrameGet_C(), 1e-4f);
}

TEST_F(HeroClimbPipe, ArmedWhenThePostIsGoneHeLetsGo) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed(3.0f));
    V<uint32_t>(Tarvo_mo_HeldObject) = 0;
    RunArmed();
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Airborne));
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), nullptr);
}

TEST_F(HeroClimbPipe, WhenThePostIsGoneHeLetsGo) {
    ASSERT_NO_FATAL_FAILURE(Load(3.0f));
    V<uint32_t>(Tarvo_mo_HeldObject) = 0;
    Run();
    EXPECT_NE(TrackOf(2), Function(Tarvo_C_Key_trk_ClimbPipe));
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), nullptr);
}

}  // namespace
