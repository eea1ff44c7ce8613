// The knock-down track: the lying actions' hand-over to action 89, the
// get-up with its life and hits, the order taken after it, and the fall.

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/EnemyBrainActionTracks.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"

namespace {

using enemydecide::DecisionTest;

class KnockdownTrack : public DecisionTest {
public:
    // The enemy knocked down (action `action`), its animation ended or not.
    void Load(int32_t action, bool ended) {
        Setup s;
        s.tracks = {0, 0, 0, EnemyBrain_C_Key_trk_KnockdownPlay, 0};
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        // The rest action 16 is one of its registered actions.
        SetActions({16}, {100});
        AI_EvalFunc_ACTActionSet_C(enemy, action);
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(ended));
        I(EnemyBrain_mi_KnockLife) = 7;
        I(EnemyBrain_mi_Life) = 0;
        I(EnemyBrain_mi_KnockHits) = 0;
        I(EnemyBrain_mi_KnockHitsInit) = 4;
        I(EnemyBrain_mi_StateFlags) = 0xf01;
        I(EnemyBrain_mi_SpecialState) = 5;
        F(EnemyBrain_mf_TurnSpeed) = 3.0f;
        // The hit marks of its six slots are shown.
        I(EnemyBrain_mi_NoiseEffects) = 1;
        for (int k = 0; k < 6; ++k) E<int32_t>(EnemyBrain_mi_NoiseSlotState_Data, k) = 0x10;
    }
    int MarkedSlots() {
        int marked = 0;
        for (int k = 0; k < 6; ++k) marked += (E<int32_t>(EnemyBrain_mi_NoiseSlotState_Data, k) & 0x10) ? 1 : 0;
        return marked;
    }
    bool Reported(const std::string& part) {
        for (const std::string& r : Reports())
            if (r.find(part) != std::string::npos) return true;
        return false;
    }
};

class LyingEnd : public KnockdownTrack, public testing::WithParamInterface<int32_t> {};

TEST_P(LyingEnd, PlaysAction89BeforeGettingUp) {
    ASSERT_NO_FATAL_FAILURE(Load(GetParam(), true));
    RunFrames(1);
    EXPECT_EQ(KitAction(), 89);
    EXPECT_EQ(I(EnemyBrain_mi_Life), 0) << "no get-up yet";
    EXPECT_EQ(MarkedSlots(), 6) << "the hit marks stay while it lies";
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 0);
    EXPECT_EQ(F(EnemyBrain_mf_TurnSpeed), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Actions, LyingEnd, testing::Values(124, 125));

TEST_F(KnockdownTrack, GettingUpRestoresHitsAndAThirdOfTheLife) {
    ASSERT_NO_FATAL_FAILURE(Load(89, true));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_Life), 2) << "7 / 3";
    EXPECT_EQ(I(EnemyBrain_mi_KnockHits), 4);
    EXPECT_EQ(I(EnemyBrain_mi_StateFlags) & 0xf00, 0);
    EXPECT_EQ(I(EnemyBrain_mi_StateFlags) & 1, 1);
    EXPECT_EQ(I(EnemyBrain_mi_SpecialState), 0);
    EXPECT_EQ(MarkedSlots(), 0) << "getting up clears the hit marks";
    EXPECT_EQ(KitAction(), 16);
    EXPECT_FALSE(Reported("get-up life"));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(KnockdownTrack, AGetUpLifeBelowOneIsReported) {
    ASSERT_NO_FATAL_FAILURE(Load(89, true));
    I(EnemyBrain_mi_KnockLife) = 2;
    RunFrames(1);
    EXPECT_TRUE(Reported("get-up life"));
}

struct GetUpCase {
    bool target;
    int32_t idle;
    bool plans;
};

class GetUpOrders : public KnockdownTrack, public testing::WithParamInterface<GetUpCase> {};

// With a target the way goes back to the navigation node; without one only
// an idle director lets the enemy take its next order and a way.
TEST_P(GetUpOrders, PlansAWayToTheNodeWhenItMay) {
    const GetUpCase& c = GetParam();
    // An open grid to plan on; the node is the foe's place, 3 units away,
    // and so is the target's.
    SetWorldGrid("origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2");
    ASSERT_NO_FATAL_FAILURE(Load(89, true));
    I(EnemyBrain_mo_NavNode) = int32_t(Ref(foe));
    I(EnemyBrain_mi_PathIndex) = -1;
    if (c.target) TargetFoe();
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", c.idle != 0 ? 0 : 1);
    int32_t ring = -1;
    MatrixLayout_AddActor(director, &ring, foe);
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex) != -1, c.plans);
    if (c.plans) {
        EXPECT_EQ(E<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0).x, 3.5f) << "the foe's cell centre";
    }
    EXPECT_EQ(GetFloat(director, "mf_EngagedTime0"), 0.0f) << "the foe is not the companion: no engagement stamped";
}

INSTANTIATE_TEST_SUITE_P(Cases, GetUpOrders,
                         testing::Values(GetUpCase{true, 0, true}, GetUpCase{false, 1, true},
                                         GetUpCase{false, 0, false}));

TEST_F(KnockdownTrack, WhilePlayingTheFallTestStartsTheFall) {
    ASSERT_NO_FATAL_FAILURE(Load(89, false));
    RunFrames(1);
    EXPECT_EQ(KitAction(), 89) << "no fall asked";
    // The ground behind is gone and the enemy may fall.
    I(EnemyBrain_mi_FallAheadGate) = 1;
    I(EnemyBrain_mi_SenseFlags) |= 0x800000;
    RunFrames(1);
    EXPECT_EQ(KitAction(), 7);
    EXPECT_EQ(I(EnemyBrain_mi_Life), 0) << "no get-up";
}

}  // namespace
