// The hero on a post whose object stands at its top (3, -8, 6), 6 long,
// radius 0.3: jumping and letting go, moving round it, climbing up to its
// top and stepping off at its foot.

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
                                          Tarvo_C_Key_trk_Movement, Tarvo_C_Key_trk_ClimbPipe}));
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

TEST_F(HeroClimbPipe, WhenThePostIsGoneHeLetsGo) {
    ASSERT_NO_FATAL_FAILURE(Load(3.0f));
    V<uint32_t>(Tarvo_mo_HeldObject) = 0;
    Run();
    EXPECT_NE(TrackOf(2), Function(Tarvo_C_Key_trk_ClimbPipe));
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), nullptr);
}

}  // namespace
