// Channel blending: frequencies in proportion to lengths, normalised weights
// and the dominant channel, channels joining in step, the weighted mean of
// the root motion, no playback without a skeleton.
#include "ActionsFixture.h"

namespace acttest {
namespace {

class Blend : public ActionsTest {
protected:
    // An object with 8 channels playing action 0 whose item names the given
    // animations on channels 0, 1, 2...
    OBJ_tdst_GameObject* Blended(const std::vector<EVE_TrackData*>& animations) {
        KitBuilder k(1);
        k.Add(0, {animations[0]});
        for (size_t i = 1; i < animations.size(); ++i) k.kit->dpst_Actions[0]->dst_Items[0].apst_Animations[i] = animations[i];
        OBJ_tdst_GameObject* o = Animated(k.kit, OBJ_C_IdentityFlag_BlendedAnims);
        ACT_SetAction(o, 0, 0, nullptr);
        return o;
    }
};

TEST_F(Blend, FrequenciesFollowTheLengths) {
    OBJ_tdst_GameObject* o = Blended({Animation({30}), Animation({60})});
    ANI_tdst_Layer* l = L0(o);
    ASSERT_EQ(ANI_GetBlendChannelCount(l), 8);
    ANI_SetChannelWeight(l, 1, 0.5f);
    EXPECT_FLOAT_EQ(l->dst_Channels[0].f_Weight, 0.5f);
    EXPECT_FLOAT_EQ(l->dst_Channels[0].f_Frequency, 40.0f);
    EXPECT_FLOAT_EQ(l->dst_Channels[1].f_Frequency, 80.0f);
    EXPECT_EQ(ANI_ChannelsBlend(l), 1);
    // Setting the same layer frequency again redistributes nothing.
    l->dst_Channels[1].f_Frequency = 1.0f;
    AI_EvalFunc_ANIParamSet_C(l, 60.0f);
    EXPECT_FLOAT_EQ(l->dst_Channels[1].f_Frequency, 1.0f);
}

TEST_F(Blend, OneChannelObjectsLoopOnce) {
    KitBuilder k(1);
    k.Add(0, {Animation({30})});
    k.kit->dpst_Actions[0]->dst_Items[0].apst_Animations[1] = Animation({60});
    OBJ_tdst_GameObject* o = Animated(k.kit);
    ACT_SetAction(o, 0, 0, nullptr);
    EXPECT_EQ(ANI_GetBlendChannelCount(L0(o)), 1);
    EXPECT_EQ(ANI_ChannelsBlend(L0(o)), 0);
    EXPECT_EQ(ANI_ChannelHasAnimation(L0(o), 1), 0);
    // The layer time of a one-channel layer is channel 0's.
    ANI_SetLayerTime(L0(o), 0.25f);
    EXPECT_NEAR(Time(L0(o)), 0.25f, 1e-5f);
}

TEST_F(Blend, Dominance) {
    struct Case {
        const char* name;
        float w1, w2, w3;
        int dominant;
    };
    const Case cases[] = {
        {"channels 1 and 3 tie at 0.4: the lower index", 0.4f, 0.0f, 0.4f, 1},
        {"channel 0 ties channel 1 at 0.375: channel 0", 0.375f, 0.25f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = Blended({Animation({30}), Animation({30}), Animation({30}), Animation({30})});
        ANI_tdst_Layer* l = L0(o);
        ANI_SetChannelWeight(l, 1, c.w1);
        ANI_SetChannelWeight(l, 2, c.w2);
        ANI_SetChannelWeight(l, 3, c.w3);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ((l->dst_Channels[i].uw_Flags & ANI_C_ChannelFlag_NotDominant) == 0, i == c.dominant) << i;
        }
    }
}

TEST_F(Blend, AChannelJoinsAtChannelZerosFraction) {
    OBJ_tdst_GameObject* o = Blended({Animation({60}), Animation({100})});
    ANI_tdst_Layer* l = L0(o);
    ANI_SetLayerTime(l, 0.4f);  // 40 % of channel 0
    l->dst_Channels[1].uw_Flags |= ANI_C_ChannelFlag_Resync;
    ANI_SetChannelWeight(l, 1, 0.5f);
    EXPECT_NEAR(Time(l, 1), 0.4f * 100.0f / 60.0f, 1e-4f);
}

TEST_F(Blend, RootMotionIsTheWeightedMean) {
    // Each animation holds its root at x = 0, 10 or 20 for a whole second.
    auto still = [](float x) {
        Tr t;
        t.events = {Key(60, 0x0001, {x, 0, 0}), Key(60, 0x0001, {x, 0, 0})};
        return Build({t});
    };
    OBJ_tdst_GameObject* o = Blended({still(0), still(10), still(20)});
    ANI_tdst_Layer* l = L0(o);
    ANI_SetChannelWeight(l, 1, 0.3f);
    ANI_SetChannelWeight(l, 2, 0.5f);  // channel 0 holds 0.2
    EXPECT_NEAR(l->dst_Channels[0].f_Weight, 0.2f, 1e-6f);
    Frame(o, 0.1f);
    // Factors 1, 0.6 and 0.5 give 0.2 x 0 + 0.3 x 10 + 0.5 x 20.
    EXPECT_NEAR(o->pst_Matrices[0].T.x, 13.0f, 1e-3f);
}

TEST_F(Blend, NoSkeletonNoAdvance) {
    KitBuilder k(1);
    k.Add(0, {Animation({60})});
    OBJ_tdst_GameObject* o = Animated(k.kit);
    ACT_SetAction(o, 0, 0, nullptr);
    Data(o)->pst_Group = nullptr;
    Frame(o, 0.25f);
    EXPECT_NEAR(Time(L0(o)), 0.0f, 1e-6f);
}

}  // namespace
}  // namespace acttest
