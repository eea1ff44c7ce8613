// The hero's event messages on the fight fixture: the weapon zone and trail
// switches with their slot rule, the streak cleared after a miss, the
// charge refill, the life upgrade, equipment wear and a few flags.

#include <vector>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Hero/TarvoEvents.h"
#include "Hero/FightFixture.h"
#include "Hero/WeaponSlots.h"

namespace {

class Events : public herofight::FightTest {
protected:
    void Load() {
        ASSERT_NO_FATAL_FAILURE(LoadFight());
        SetTrack(0, 0);
    }
    int32_t Send(int32_t id, int32_t parameter = 0, int32_t word1 = 0) {
        AI_Message m{};
        m.pst_Sender = hero;
        m.i_Type = 2;
        m.i_Id = id;
        m.i_Param = parameter;
        AI_SetMessageWord1(m, word1);
        int32_t handled = -1;
        Tarvo_ProcessEventMessages(hero, &handled, &m);
        return handled;
    }
    std::vector<int32_t> Slots() {
        const int32_t* s = heroslots::WeaponSlots(hero);
        return {s[0], s[1], s[2]};
    }
    void SlotsOff() {
        for (int i = 0; i < 3; ++i) heroslots::WeaponSlots(hero)[i] = 0;
    }
};

TEST_F(Events, TheZoneEventsSwitchTheSlotOfTheirParameter) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t move, parameter;
        std::vector<int32_t> on;
    } const cases[] = {
        {1101, 0, {1, 0, 0}},
        {1101, 1, {0, 0, 1}},   // a foot: slot 2
        {1101, 2, {0, 0, 1}},
        {1101, 3, {0, 1, 0}},
        {1101, -1, {1, 1, 1}},  // every slot
        {1140, 1, {0, 0, 0}},   // move 1140 blocks it
        {1101, 4, {0, 0, 0}},   // no such slot: nothing
        {1101, 9, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move << " " << c.parameter);
        SlotsOff();
        V<int32_t>(Tarvo_mi_MoveId) = c.move;
        V<int32_t>(Tarvo_mi_HitCount) = 2;
        Send(213, c.parameter);
        EXPECT_EQ(Slots(), c.on);
        const bool switched = c.on != std::vector<int32_t>{0, 0, 0};
        EXPECT_EQ(V<int32_t>(Tarvo_mi_HitCount), switched ? 0 : 2) << "the hit list emptied with the switch";
        // 214 with the same parameter switches it off again.
        if (switched) {
            Send(214, c.parameter);
            EXPECT_EQ(Slots(), (std::vector<int32_t>{0, 0, 0}));
        }
    }
    // 214 with a parameter naming no slot leaves the slots and the hit list.
    heroslots::ArmWeaponSlots(hero);
    V<int32_t>(Tarvo_mi_HitCount) = 1;
    Send(214, 7);
    EXPECT_EQ(Slots(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_HitCount), 1);
}

TEST_F(Events, TheStreakEndsOnlyAfterAnAttackThatHitNothing) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (int32_t hits : {0, 1}) {
        SCOPED_TRACE(hits);
        V<int32_t>(Tarvo_mi_HitStreak) = 3;
        V<int32_t>(Tarvo_mi_HitCount) = hits;
        Send(214, 0);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_HitStreak), hits ? 3 : 0);
    }
}

TEST_F(Events, TheChargeRefillGrowsTheMaximumEveryEighthTime) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t kind, fill, max, charges_after, max_after, fill_after, element;
    } const cases[] = {
        {2, 7, 4, 5, 5, 0, 2},
        {2, 3, 4, 4, 4, 4, 1},
        {2, 5, 10, 10, 10, 5, -1},  // at ten: only the refill
        {1, 7, 4, 0, 4, 7, -1},     // another interaction: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fill << " " << c.max);
        Interim_StandInReset();
        V<int32_t>(Tarvo_mi_InteractionKind) = c.kind;
        V<int32_t>(Tarvo_mi_TimeChargeFill) = c.fill;
        V<int32_t>(Tarvo_mi_MaxTimeCharges) = c.max;
        V<int32_t>(Tarvo_mi_TimeCharges) = 0;
        V<int32_t>(Tarvo_mi_MaxTimeUnits) = 8;
        V<int32_t>(Tarvo_mi_TimeUnits) = 1;
        Send(217);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeCharges), c.charges_after);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MaxTimeCharges), c.max_after);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeChargeFill), c.fill_after);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), c.kind == 2 ? 8 : 1);
        const auto shown = CallsOf("GameInterfaceManager_fn_ShowElements");
        if (c.element < 0) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0][1], c.element);
        }
    }
}

TEST_F(Events, TheLifeUpgradeStopsAt250AndFillsTheLife) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t max, max_after;
    } const cases[] = {{100, 115}, {235, 250}, {245, 250}, {250, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        V<int32_t>(Tarvo_mi_LifeMax) = c.max;
        V<int32_t>(Tarvo_mi_Life) = 20;
        Send(249);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_LifeMax), c.max_after);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), c.max_after);
    }
}

TEST_F(Events, WearLowersTheSlotsOfItsParameter) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t parameter;
        std::vector<int32_t> worn;  // slots lowered by the amount
    } const cases[] = {{0, {2, 4}}, {1, {0, 3}}, {2, {5}}, {3, {1}}, {4, {}}, {-1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        for (int i = 0; i < 6; ++i) E<float>(Tarvo_af_EquipmentWear_Data, i) = 50.0f;
        Send(245, c.parameter, 20);
        for (int i = 0; i < 6; ++i) {
            bool worn = false;
            for (int32_t s : c.worn) worn = worn || s == i;
            if (worn) {
                EXPECT_LT(E<float>(Tarvo_af_EquipmentWear_Data, i), 50.0f) << i;
            } else {
                EXPECT_EQ(E<float>(Tarvo_af_EquipmentWear_Data, i), 50.0f) << i;
            }
        }
    }
}

TEST_F(Events, FlagsAndHandledAnswers) {
    ASSERT_NO_FATAL_FAILURE(Load());
    V<int32_t>(Tarvo_mb_Event700) = 0;
    V<int32_t>(Tarvo_mb_Event266) = 0;
    EXPECT_EQ(Send(700), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_Event700), 1);
    Send(266);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_Event266), 1);
    Send(236, 42);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Event236Value), 42);
    Send(255);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_FootEffectMode), 2);
    Send(256);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_FootEffectMode), 0);
    // The strike object is forgotten only by its own notice.
    V<uint32_t>(Tarvo_mo_StrikeObject) = plat::ToEngineAddress(actor_a);
    Send(242);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_StrikeObject), plat::ToEngineAddress(actor_a));
    AI_Message m{};
    m.pst_Sender = actor_a;
    m.i_Type = 2;
    m.i_Id = 242;
    int32_t handled = -1;
    Tarvo_ProcessEventMessages(hero, &handled, &m);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_StrikeObject), 0u);
    EXPECT_EQ(handled, 0);
    // The walk to an object answers handled and takes the pad away.
    V<int32_t>(Tarvo_mi_BehaviourState) = 3;
    V<int32_t>(Tarvo_mb_PadInputEnabled) = 1;
    m.i_Id = 241;
    m.i_Param = 19;
    m.pst_Object2 = actor_b;
    m.st_Vector2 = {0.0f, -1.0f, 0.0f};
    Tarvo_ProcessEventMessages(hero, &handled, &m);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_WalkToObject), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_WalkToFlags), 19);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), plat::ToEngineAddress(actor_b));
    EXPECT_NEAR(V<MATH_tdst_Vector>(Tarvo_mv_DesiredDir).x, -1.0f, 1e-4);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_PadInputEnabled), 0);
}

}  // namespace
