// Switching actions: transitions and their flags, pending and queued
// actions, item sequencing and loops, blends into layer 1, the blend curves.
#include "ActionsFixture.h"

namespace acttest {
namespace {

// Adds nothing to ActionsTest. The tests build small kits in which an animation of 60 frames lasts
// one second, so frame times can be read directly as shares of an action.
class Switch : public ActionsTest {};

// Setting an action copies the first item's repeats and mode to the object and its layer. The
// length is the sum of the animation's parts, 30 + 30 = 60. After that, only an ended layer or a
// negative action number makes the same action start over.
TEST_F(Switch, SetActionBindsItemZeroAndRepeatingIsIgnoredUnlessEnded) {
    KitBuilder k(2);
    EVE_TrackData* a0 = Animation({30, 30});
    k.Add(0, {a0});
    k.kit->dpst_Actions[0]->dst_Items[0].uc_Repeats = 3;
    k.kit->dpst_Actions[0]->dst_Items[0].uc_Mode = 0x16;
    OBJ_tdst_GameObject* o = Animated(k.kit);
    ACT_SetAction(o, 0, 0, nullptr);
    ANI_tdst_Data* d = Data(o);
    ASSERT_NE(L0(o), nullptr);
    EXPECT_EQ(d->uw_CurrentAction, 0);
    EXPECT_EQ(d->uc_CurrentItem, 0);
    EXPECT_EQ(d->uc_RepeatsLeft, 3);
    EXPECT_TRUE(d->uw_Flags & ANI_C_Flag_LayerActive);
    EXPECT_EQ(L0(o)->dst_Channels[0].p_Animation, a0);
    EXPECT_EQ(L0(o)->dst_Channels[0].uw_Length, 60);
    // Only the low four bits of the mode reach these flags: 0x16 & 0xF is 6.
    EXPECT_EQ(L0(o)->uw_Flags & 0xF, 6);
    EXPECT_FLOAT_EQ(L0(o)->f_Frequency, 60.0f);

    ANI_SetLayerTime(L0(o), 0.5f);
    ACT_SetAction(o, 0, 0, nullptr);  // same action, not ended: nothing
    EXPECT_NEAR(Time(L0(o)), 0.5f, 1e-5f);
    // The sign bit asks for the restart and the rest of the number is still action 0.
    ACT_SetAction(o, static_cast<int>(0x80000000u), 0, nullptr);  // negative: restarts
    EXPECT_NEAR(Time(L0(o)), 0.0f, 1e-5f);
    ANI_SetLayerTime(L0(o), 0.5f);
    L0(o)->uw_Flags |= ANI_C_LayerEnded;
    ACT_SetAction(o, 0, 0, nullptr);  // ended: set again
    EXPECT_FALSE(L0(o)->uw_Flags & ANI_C_LayerEnded);
    EXPECT_NEAR(Time(L0(o)), 0.0f, 1e-5f);
    ACT_SetAction(o, 5, 0, nullptr);  // past the kit: nothing
    EXPECT_EQ(d->uw_CurrentAction, 0);
}

TEST_F(Switch, DirectTransitionWithoutBlendLeavesNothingPending) {
    KitBuilder k(2);
    k.Add(0, {Animation({60})});
    k.Add(1, {Animation({30})});
    // Leaving action 0 for action 1 plays action 1 itself, so no intermediate is involved, and the
    // last argument, the blend code, is 0.
    k.Transition(0, 0, 1, 1, 0, 0);
    OBJ_tdst_GameObject* o = Animated(k.kit);
    ACT_SetAction(o, 0, 0, nullptr);
    ACT_SetAction(o, 1, 0, nullptr);
    EXPECT_EQ(Data(o)->uw_CurrentAction, 1);
    // 0xFFFF in the low half means that no transition is pending.
    EXPECT_EQ(Data(o)->ul_PendingTransition & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(Data(o)->uw_NextAction, ANI_C_NoAction);
}

// Asking for action 2 from action 0 plays action 1 first and queues 2. When action 1 ends, the
// next transition is looked up in its own table; with flag 0x40 on the first transition the entry
// transition of action 2 is used. In the first case action 2 has such an entry but the flag is
// missing, so it is not used and the switch has no blend.
TEST_F(Switch, IntermediateActionLeadsToTheRequestedOne) {
    struct Case {
        const char* name;
        uint8_t pending_flags;
        bool table_from_intermediate;  // a transition 1 -> 2 in action 1's table
        bool entry_of_target;           // action 2 has an entry transition
        int blend_expected;             // layer 1 blending after the end
    };
    const Case cases[] = {
        {"no further transition: immediate", 0, false, true, 0},
        {"the intermediate's own table is still used", 0, true, false, 1},
        {"flag 0x40: the requested action's entry applies", 0x40, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitBuilder k(3);
        k.Add(0, {Animation({60})});
        // Loop value 255 lets the intermediate end instead of looping. Its 6 frames last 0.1 s,
        // well inside the 0.2 s frame below.
        k.Add(1, {Animation({6})}, 255);
        k.Add(2, {Animation({30})});
        k.Transition(0, 0, 2, 1, c.pending_flags, 0);
        if (c.table_from_intermediate) k.Transition(1, 0, 2, 2, 0, 30);
        if (c.entry_of_target) k.Transition(2, 0, 2, 2, 0x10, 30);
        OBJ_tdst_GameObject* o = Animated(k.kit);
        ACT_SetAction(o, 0, 0, nullptr);
        ACT_SetAction(o, 2, 0, nullptr);
        ANI_tdst_Data* d = Data(o);
        EXPECT_EQ(d->uw_CurrentAction, 1);
        EXPECT_EQ(d->uw_NextAction, 2);
        EXPECT_EQ(d->ul_PendingTransition & 0xFFFF, 1u);
        // Asking again for the queued action changes nothing.
        ACT_SetAction(o, 2, 0, nullptr);
        EXPECT_EQ(d->uw_CurrentAction, 1);
        // The intermediate (6 frames) ends inside a frame of 0.2 s.
        Frame(o, 0.2f);
        EXPECT_EQ(d->uw_CurrentAction, 2);
        EXPECT_EQ(d->uw_NextAction, ANI_C_NoAction);
        EXPECT_EQ((d->uw_Flags & ANI_C_Flag_Blending) != 0, c.blend_expected != 0);
    }
}

// With transitions on, the switch blends and layer 1 remembers the action being left, 0, and the
// blend code 10. With them off, the entry leading back is passed over although it also has code
// 10, and the running blend is dropped.
TEST_F(Switch, WithoutTransitionsEverySwitchIsImmediateAndEndsABlend) {
    KitBuilder k(2);
    k.Add(0, {Animation({60})});
    k.Add(1, {Animation({60})});
    k.Transition(0, 0, 1, 1, 0, 10);
    k.Transition(1, 0, 0, 0, 0, 10);
    OBJ_tdst_GameObject* o = Animated(k.kit);
    ACT_SetAction(o, 0, 0, nullptr);
    ACT_SetAction(o, 1, 0, nullptr);
    EXPECT_TRUE(Data(o)->uw_Flags & ANI_C_Flag_Blending);
    ASSERT_NE(ANI_Layer(Data(o), 1), nullptr);
    EXPECT_EQ(ANI_Layer(Data(o), 1)->uw_BlendAction, 0);
    EXPECT_EQ(ANI_Layer(Data(o), 1)->uc_BlendCode, 10);
    ACT_gb_UseTransitions = 0;
    ACT_SetAction(o, 0, 0, nullptr);
    EXPECT_EQ(Data(o)->uw_CurrentAction, 0);
    EXPECT_FALSE(Data(o)->uw_Flags & ANI_C_Flag_Blending);
}

TEST_F(Switch, RatioFlagsCarryThePlayTime) {
    struct Case {
        uint8_t flags;
        float expected;  // seconds into the 120-frame target
    };
    // From 0.25 of a 60-frame action: 0x1 keeps the ratio, 0x2 inverts it,
    // both: the forward ratio wins.
    const Case cases[] = {{0x1, 0.5f}, {0x2, 1.5f}, {0x3, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        KitBuilder k(2);
        k.Add(0, {Animation({60})});
        k.Add(1, {Animation({60, 60})});
        k.Transition(0, 0, 1, 1, c.flags, 0);
        OBJ_tdst_GameObject* o = Animated(k.kit);
        ACT_SetAction(o, 0, 0, nullptr);
        // 0.25 s of a one-second action is a ratio of 0.25. The target lasts 2 s, so the kept
        // ratio starts it at 0.5 s and the inverted one, 0.75, at 1.5 s.
        ANI_SetLayerTime(L0(o), 0.25f);
        ACT_SetAction(o, 1, 0, nullptr);
        EXPECT_NEAR(Time(L0(o)), c.expected, 1e-4f);
    }
}

TEST_F(Switch, TransitionToAnActionTheKitLacksIsNotUsed) {
    KitBuilder k(2);
    k.Add(0, {Animation({60})});
    k.Add(1, {Animation({60})});
    // Action 9 lies outside a kit of two. The whole entry is ignored, its blend code 5 included,
    // and the requested action is set directly.
    k.Transition(0, 0, 1, 9, 0, 5);
    OBJ_tdst_GameObject* o = Animated(k.kit);
    ACT_SetAction(o, 0, 0, nullptr);
    ACT_SetAction(o, 1, 0, nullptr);
    EXPECT_EQ(Data(o)->uw_CurrentAction, 1);
    EXPECT_FALSE(Data(o)->uw_Flags & ANI_C_Flag_Blending);
    EXPECT_EQ(Data(o)->ul_PendingTransition & 0xFFFF, 0xFFFFu);
}

// Each item lasts 0.1 s, and one frame may run through several. At 0.25 s both items have ended
// and loop 0 leads back to the first. At 0.35 s with loop 9 the last item has been started again,
// while 255 stays on it and marks the layer as ended.
TEST_F(Switch, ItemsFollowAndLoop) {
    struct Case {
        const char* name;
        uint8_t loop;
        float frame;
        uint8_t item;
        bool ended;
    };
    const Case cases[] = {
        {"next item", 0, 0.15f, 1, false},
        {"two items ended in one frame, back to 0", 0, 0.25f, 0, false},
        {"loop item past the end loops to the last item", 9, 0.35f, 1, false},
        {"255 holds the last item", 255, 0.35f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitBuilder k(1);
        k.Add(0, {Animation({6}), Animation({6})}, c.loop);
        OBJ_tdst_GameObject* o = Animated(k.kit);
        ACT_SetAction(o, 0, 0, nullptr);
        Frame(o, c.frame);
        EXPECT_EQ(Data(o)->uc_CurrentItem, c.item);
        EXPECT_EQ((L0(o)->uw_Flags & ANI_C_LayerEnded) != 0, c.ended);
    }
}

// While event tracks run, a switch is only noted: the action goes to the next-action field and the
// marker becomes 255, but the current action stays. The following frame carries it out and clears
// the marker.
TEST_F(Switch, ActionChangeDuringTheEventTrackPassIsDeferred) {
    struct Case {
        uint8_t marker;
        float frequency;
    };
    for (const Case& c : {Case{255, 60.0f}, Case{30, 30.0f}}) {
        KitBuilder k(2);
        k.Add(0, {Animation({60})});
        k.Add(1, {Animation({60})});
        OBJ_tdst_GameObject* o = Animated(k.kit);
        ACT_SetAction(o, 0, 0, nullptr);
        ENG_gb_EventTracksRunning = 1;
        TIM_gf_FrameTime = 0.1f;
        ACT_SetAction(o, 1, 0, nullptr);
        ENG_gb_EventTracksRunning = 0;
        ANI_tdst_Data* d = Data(o);
        EXPECT_EQ(d->uc_DeferredAction, 255);
        EXPECT_EQ(d->uw_NextAction, 1);
        EXPECT_EQ(d->uw_CurrentAction, 0);
        // With 255 the new action keeps its own frequency of 60. Another value, here 30, becomes
        // the layer's frequency.
        d->uc_DeferredAction = c.marker;
        Frame(o, 0.1f);
        EXPECT_EQ(d->uw_CurrentAction, 1);
        EXPECT_EQ(d->uc_DeferredAction, 0);
        EXPECT_FLOAT_EQ(L0(o)->f_Frequency, c.frequency);
    }
}

TEST_F(Switch, BlendCurves) {
    struct Case {
        float t;
        int in, out;
        float expected;
    };
    const Case cases[] = {
        {0.25f, 1, 1, 0.125f}, {0.75f, 1, 1, 0.875f}, {1.2f, 1, 1, 1.2f}, {0.5f, 1, 0, 0.25f},
        {0.5f, 0, 1, 0.75f},   {0.3f, 0, 0, 0.3f},
    };
    for (const Case& c : cases) {
        // The curve works in place, so it gets a copy and the message can still show the input.
        float t = c.t;
        ANI_BlendCurve(&t, c.in, c.out);
        EXPECT_FLOAT_EQ(t, c.expected) << c.t << " " << c.in << c.out;
    }
}

}  // namespace
}  // namespace acttest
