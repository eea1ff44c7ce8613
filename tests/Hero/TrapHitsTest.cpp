// Trap hurts on the hero standing at the origin facing +y with 10 life: the
// refusals while dead, the fall trap, the drop from a hang, the damage
// rounding, the forced death and the facing a push gives him.

#include <cmath>

#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoTrapHits.h"
#include "Hero/AirFixture.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

constexpr float kPi = 3.14159265f;

class HeroTrap : public heroair::HeroTest {
protected:
    void Load() {
        ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f},
                                         {Tarvo_C_Key_trk_Dying, Tarvo_C_Key_trk_AnchoredMoveEnd,
                                          Tarvo_C_Key_trk_Crouch, Tarvo_C_Key_trk_Airborne}));
        Fresh();
    }
    // Standing, alive with 10 life, facing +y.
    void Fresh() {
        V<int32_t>(Tarvo_mi_Life) = 10;
        V<int32_t>(Tarvo_mi_BhvState) = 3;
        V<int32_t>(Tarvo_mi_ActionId) = 1031;
        AI_EvalFunc_ACTActionSet_C(hero, 2);
        // What his upkeep keeps of the action, and no hang action of his own.
        V<int32_t>(Tarvo_mi_CurrentAction) = 2;
        V<int32_t>(Tarvo_mi_HangAction) = 150;
        const MATH_tdst_Vector sight{0, 1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJBankingSightSet_C(hero, &up, &sight);
    }
    static AI_Message Trap(int32_t type, float damage, int32_t param = 0, MATH_tdst_Vector v1 = {},
                           MATH_tdst_Vector v2 = {}) {
        AI_Message m{};
        m.i_Type = 2;
        m.i_Id = (type << 4) | 1;
        m.f_Value1 = damage;
        m.i_Param = param;
        m.st_Vector1 = v1;
        m.st_Vector2 = v2;
        return m;
    }
    int32_t Hit(const AI_Message& m) {
        int32_t taken = -1;
        Tarvo_fn_bProcessTrapMessages(hero, &taken, &m);
        return taken;
    }
    MATH_tdst_Vector Facing() const {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(hero, &s);
        return s;
    }
};

// A type-2 trap of damage 2000.0 still reaches a dead hero unless he plays
// 405-407; of damage 10.0 it does not. Its death (405) is forced.
struct DeadCase {
    const char* what;
    float damage;
    int32_t action, taken;
};
class HeroTrapDead : public HeroTrap, public testing::WithParamInterface<DeadCase> {};

TEST_P(HeroTrapDead, OnlyTheSpecialTrapReachesADeadHero) {
    const DeadCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load());
    V<int32_t>(Tarvo_mi_BhvState) = 21;
    V<int32_t>(Tarvo_mi_ActionId) = 2102;
    AI_EvalFunc_ACTActionSet_C(hero, c.action);
    V<int32_t>(Tarvo_mi_CurrentAction) = c.action;
    EXPECT_EQ(Hit(Trap(2, c.damage)), c.taken);
    if (c.taken) {
        EXPECT_EQ(Action(), 405) << "the forced death";
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 0);
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Dying));
    } else {
        EXPECT_EQ(Action(), c.action);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroTrapDead,
                         testing::Values(DeadCase{"special", 2000.0f, 59, 1}, DeadCase{"plain", 10.0f, 59, 0},
                                         DeadCase{"special during 406", 2000.0f, 406, 0}));

TEST_F(HeroTrap, AFallTrapOnADeadHeroIsTakenWithoutDyingAgain) {
    ASSERT_NO_FATAL_FAILURE(Load());
    V<int32_t>(Tarvo_mi_BhvState) = 21;
    V<int32_t>(Tarvo_mi_ActionId) = 2102;
    V<int32_t>(Tarvo_mb_FallTrapHit) = 0;
    EXPECT_EQ(Hit(Trap(12, 0.0f)), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_FallTrapHit), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 2102) << "no second death (it would give 2101)";
    // A second fall trap is refused.
    EXPECT_EQ(Hit(Trap(12, 0.0f)), 0);
    // Alive, the fall trap kills at once.
    Fresh();
    V<int32_t>(Tarvo_mb_FallTrapHit) = 0;
    EXPECT_EQ(Hit(Trap(12, 0.0f)), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 21);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 2101);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_HitKind), 1);
}

TEST_F(HeroTrap, OnAHangHeDropsWithoutATrapReaction) {
    ASSERT_NO_FATAL_FAILURE(Load());
    V<int32_t>(Tarvo_mi_BhvState) = 7;
    AI_EvalFunc_ACTActionSet_C(hero, 123);
    EXPECT_EQ(Hit(Trap(4, 3.0f, 0, {}, {1, 0, 0})), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_KnockedOff), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 7);
    EXPECT_NE(Action(), 391);
}

TEST_F(HeroTrap, DamageIsRoundedToWholeLife) {
    const struct {
        float damage;
        int32_t life;
    } cases[] = {{0.4f, 10}, {0.6f, 9}, {12.0f, 0}};
    ASSERT_NO_FATAL_FAILURE(Load());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        Fresh();
        int32_t died = -1;
        Tarvo_fn_ApplyTrapDamage(hero, &died, c.damage, int32_t(391u | 0x80000000u), 393);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), c.life);
        EXPECT_EQ(died, c.life == 0 ? 1 : 0);
    }
}

// Pushed by type 3 with parameter 1 he faces the push and recovers (391,
// state 19, the anchored-move end).
TEST_F(HeroTrap, ATypeThreePushTurnsHimAlongItAndHeRecovers) {
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(Hit(Trap(3, 1.0f, 1, {0, 5, 0}, {1, 0, 0})), 1);
    EXPECT_NEAR(Facing().x, 1.0f, 1e-4f);
    EXPECT_EQ(Action(), 391);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 19);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1900);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_AnchoredMoveEnd));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 9);
}

// A type-6 trap pushing straight at him turns his facing at least a quarter
// of a half turn from the push's reverse.
TEST_F(HeroTrap, APushStraightAtHimTurnsHimAtLeastAnEighthOfATurn) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The trap north of him pushing south, straight at him.
    EXPECT_EQ(Hit(Trap(6, 1.0f, 0, {0, 3, 0}, {0, -1, 0})), 1);
    const MATH_tdst_Vector f = Facing();
    const float from_reverse = std::acos(std::fmax(-1.0f, std::fmin(1.0f, f.y)));  // against (0, 1, 0)
    EXPECT_GE(from_reverse, kPi / 4.0f - 1e-3f);
}

TEST_F(HeroTrap, ATypeFiveTrapOutsideItsVariantsIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(Hit(Trap(5, 1.0f, 4)), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 10);
    EXPECT_EQ(Action(), 2);
}

}  // namespace
