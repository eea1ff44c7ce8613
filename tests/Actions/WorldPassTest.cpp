// The per-object animation step: play modes that hand the displacement to
// the dynamics or take it back, the object time factor of blends, the
// secondary action's masks and fade weights.
#include "ActionsFixture.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"

namespace acttest {
namespace {

class WorldPass : public ActionsTest {
protected:
    // An action whose root goes from x = 0 to x = 10 in 60 frames.
    OBJ_tdst_GameObject* Walker(uint8_t mode, uint32_t extra = 0) {
        KitBuilder k(1);
        Tr t;
        t.events = {Key(60, 0x0001, {0, 0, 0}), Key(60, 0x0001, {10, 0, 0})};
        k.Add(0, {Build({t})});
        k.kit->dpst_Actions[0]->dst_Items[0].uc_Mode = mode;
        OBJ_tdst_GameObject* o = Animated(k.kit, extra);
        ACT_SetAction(o, 0, 0, nullptr);
        return o;
    }
};

TEST_F(WorldPass, ModeSixKeepsThePlaceAndShiftsTheReferences) {
    OBJ_tdst_GameObject* o = Walker(6);
    Frame(o, 0.5f);
    EXPECT_NEAR(o->pst_Matrices[0].T.x, 0.0f, 1e-4f);
    ASSERT_TRUE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix);
    EXPECT_NEAR(OBJ_GetSecondMatrix(o)->T.x, -5.0f, 1e-3f);
}

TEST_F(WorldPass, ModeZeroGivesTheDisplacementToTheDynamics) {
    OBJ_tdst_GameObject* o = Walker(0, OBJ_C_IdentityFlag_Dyna);
    Frame(o, 0.0f);  // no time: nothing changes
    EXPECT_FLOAT_EQ(o->pst_Base->pst_Dyna->st_Momentum.x, 0.0f);
    Frame(o, 0.5f);
    EXPECT_NEAR(o->pst_Matrices[0].T.x, 0.0f, 1e-4f);
    EXPECT_NEAR(o->pst_Base->pst_Dyna->st_Momentum.x, 10.0f, 1e-2f);  // 5 units in 0.5 s
}

TEST_F(WorldPass, OtherModesMoveTheObject) {
    OBJ_tdst_GameObject* o = Walker(1);
    Frame(o, 0.5f);
    EXPECT_NEAR(o->pst_Matrices[0].T.x, 5.0f, 1e-3f);
}

TEST_F(WorldPass, TheObjectTimeFactorStretchesABlend) {
    for (float factor : {1.0f, 0.5f}) {
        SCOPED_TRACE(factor);
        KitBuilder k(2);
        k.Add(0, {Animation({60})});
        k.Add(1, {Animation({60})});
        k.Transition(0, 0, 1, 1, 0, 5);  // 6 frames: 0.1 s
        OBJ_tdst_GameObject* o = Animated(k.kit);
        o->pst_Extended->f_TimeFactor = factor;
        ACT_SetAction(o, 0, 0, nullptr);
        ACT_SetAction(o, 1, 0, nullptr);
        ASSERT_TRUE(Data(o)->uw_Flags & ANI_C_Flag_Blending);
        Frame(o, 0.06f);
        Frame(o, 0.06f);
        EXPECT_EQ((Data(o)->uw_Flags & ANI_C_Flag_Blending) != 0, factor < 1.0f);
    }
}

TEST_F(WorldPass, SecondaryMasksAndFades) {
    KitBuilder k(2);
    k.Add(0, {Animation({60})});
    Tr root, b3, b35;
    root.events = {Key(60, 0x0001, {0, 0, 0})};
    b3.bone = 3;
    b3.events = {Key(60, 0x0001, {0, 0, 0})};
    b35.bone = 35;
    b35.events = {Key(60, 0x0001, {0, 0, 0})};
    k.Add(1, {Build({root, b3, b35})});
    k.Transition(1, 0, ACT_C_Key_FadeIn, 1, 0, 0x45);  // 6 frames, ease-in
    OBJ_tdst_GameObject* o = Animated(k.kit, OBJ_C_IdentityFlag_SecondaryAction);
    ACT_SetAction(o, 0, 0, nullptr);
    ANI_tdst_SecondaryState* s = Data(o)->pst_Secondary;
    ASSERT_NE(s, nullptr);
    ACT_SetSecondaryAction(s, o, 1, 0);
    EXPECT_TRUE(ANI_HasSecondaryAction(Data(o)));
    EXPECT_EQ(s->aul_BoneMask[0], 0x8u);
    EXPECT_EQ(s->aul_BoneMask[1], 0x8u);
    EXPECT_EQ(s->uc_FadeIn, 0x45);
    EXPECT_EQ(s->uc_FadeOut, 0);
    // At c = 0.05 s into the 0.1 s fade: (c / 0.1)^2.
    TIM_gf_FrameTime = 0.05f;
    EXPECT_NEAR(ANI_SecondaryBlendWeight(s), 0.25f, 1e-4f);
    // Set again without force while it runs: nothing; negative: restarts.
    ANI_SetLayerTime(s, 0.5f);
    ACT_SetSecondaryAction(s, o, 1, 0);
    EXPECT_NEAR(Time(s), 0.5f, 1e-5f);
    ACT_SetSecondaryAction(s, o, static_cast<int>(0x80000001u), 0);
    EXPECT_NEAR(Time(s), 0.0f, 1e-5f);
    EXPECT_TRUE(s->uc_BlendFlags & ANI_C_LayerStopped);  // set while one was active: incremental fade
    ACT_EndSecondaryAction(o);
    EXPECT_FALSE(ANI_HasSecondaryAction(Data(o)));
}

}  // namespace
}  // namespace acttest
