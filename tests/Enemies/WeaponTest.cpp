// The enemy's weapons: the packing of its blows, the probe's choice of
// victims (front limit, half circle, allies, one hit per attack) and the
// parried blow's recoil.

#include <cmath>
#include <string>

#include "Enemies/BrainStatus.h"
#include "Enemies/DecisionFixture.h"
#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

namespace {

using enemydecide::DecisionTest;

constexpr float kPi = 3.14159265f;

class Weapons : public DecisionTest {
public:
    // Victims round the enemy at 3 units, by their angle from its sight
    // (+x), and one straight above it: enemies of another team (3) with 10
    // life points. The foe is a creature, which the director never puts on
    // a side.
    void Start() {
        auto victim = [this](const std::string& name, MATH_tdst_Vector at) {
            scriptmodel::ModelObject o;
            o.name = name;
            o.layout = "EnemyBrain";
            o.position = at;
            Add(o);
        };
        for (int degrees : {15, 25, 80, 100}) {
            const float r = float(degrees) * kPi / 180.0f;
            victim("At" + std::to_string(degrees), {3.0f * std::cos(r), 3.0f * std::sin(r), 0.0f});
        }
        victim("Above", {0.0f, 0.0f, 2.0f});
        ASSERT_NO_FATAL_FAILURE(LoadEnemy());
        for (const char* name : {"At15", "At25", "At80", "At100", "Above"}) {
            SetInt(Object(name), "mi_Team", 3);
            SetInt(Object(name), "mi_Life", 10);
        }
        SetActions({61}, {100});
        Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
        Vc(EnemyBrain_mv_Sight) = {1.0f, 0.0f, 0.0f};
        TestRecorder_Reset();
    }
    void ClearHistory() { EnemyBrain_fn_ClearHitHistory(enemy); }
    // The victim ready to fight in an action of that bit, which the director
    // gives as its attack value.
    void Acting(OBJ_tdst_GameObject* victim, int32_t bit) { enemytest::SetBrainStatus(victim, enemy, bit); }
    // What the last delivered contact learnt of its victim; -7 before any.
    int32_t& VictimValue() { return I(EnemyBrain_mi_VictimAttackValue); }
    bool InHistory(OBJ_tdst_GameObject* o) {
        for (int i = 0; i < EnemyBrain_C_HitHistorySize; ++i)
            if (E<uint32_t>(EnemyBrain_ai_HitHistory_Data, i) == Ref(o)) return true;
        return false;
    }
    int HistoryCount() {
        int n = 0;
        for (int i = 0; i < EnemyBrain_C_HitHistorySize; ++i) n += E<uint32_t>(EnemyBrain_ai_HitHistory_Data, i) != 0;
        return n;
    }
    void Probe(std::initializer_list<OBJ_tdst_GameObject*> touched, float limit) {
        std::vector<uint32_t> words;
        for (OBJ_tdst_GameObject* o : touched) words.push_back(Ref(o));
        EnemyBrain_ProbeTouched(enemy, words.data(), int32_t(words.size()), limit);
    }
};

TEST_F(Weapons, ABlowIsPackedFieldByField) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AI_EvalFunc_MSGBoxEmpty_C(enemy);
    const MATH_tdst_Vector v{1.0f, 2.0f, 3.0f};
    // Sent to the enemy itself, whose box the test reads.
    EnemyBrain_fn_SendAttackMessage(enemy, enemy, 3, 1, 5, 2, 1, 2, 7.5f, &v, 0.0f);
    AI_Message* m = AI_EvalFunc_MSGGet_C(enemy, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->i_Type, 1);
    EXPECT_EQ(m->i_Id, 0x14d314);
    EXPECT_EQ(m->i_Param, 0x800);
    EXPECT_EQ(AI_f_AttackDamage(*m), 7.5f);
    EXPECT_EQ(m->st_Vector2.z, 3.0f);
    EXPECT_EQ(m->pst_Sender.get(), enemy) << "mo_Me names the sender";
    const AI_tdst_AttackId id = AI_st_UnpackAttackId(m->i_Id);
    EXPECT_EQ(id.i_Category, 4);
    EXPECT_EQ(id.i_SubKind, 1);
    EXPECT_EQ(id.i_Strength, 3);
    EXPECT_EQ(id.i_Direction, 5);
    EXPECT_EQ(id.i_DescA, 1);
    EXPECT_EQ(id.i_DescB, 2);
    EXPECT_EQ(id.i_BlockType, 1);
    EXPECT_EQ(AI_st_UnpackAttackParam(m->i_Param).i_Strength, 2);
}

TEST_F(Weapons, TheProbeHitsWithinItsFrontLimit) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Enemies of another team: every one in the limit is hit.
    const struct {
        const char* victim;
        float limit;
        bool hit;
    } cases[] = {
        {"At15", 0.939693f, true}, {"At25", 0.939693f, false}, {"At25", 0.0f, true},
        {"At80", 0.0f, true},      {"At100", 0.0f, false},     {"Above", 0.0f, false},
        {"Above", -1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.victim << " limit " << c.limit);
        ClearHistory();
        OBJ_tdst_GameObject* victim = Object(c.victim);
        Probe({victim}, c.limit);
        EXPECT_EQ(InHistory(victim), c.hit);
        for (int i = 0; i < EnemyBrain_C_ContactListSize; ++i)
            EXPECT_EQ(E<uint32_t>(EnemyBrain_ai_ContactList_Data, i), 0u) << "emptied after the probe";
    }
}

TEST_F(Weapons, AlliesAreSparedByAnUnarmouredEnemy) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        bool other_team;
        int32_t life;
        float armour;
        int32_t engagement;
        bool hit;
    } cases[] = {
        {false, 9, 0.0f, 0, false}, {false, 10, 0.0f, 0, true}, {false, 9, 1.0f, 0, true},
        {true, 1, 0.0f, 0, true},   {true, 50, 1.0f, 2, false},
    };
    // Of another team: the enemy at 15 degrees, its engagement word at
    // 0x880; else the foe, whose creature model has no side.
    OBJ_tdst_GameObject* other = Object("At15");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "team " << c.other_team << " life " << c.life << " armour " << c.armour);
        ClearHistory();
        TestRecorder_Reset();
        OBJ_tdst_GameObject* victim = c.other_team ? other : foe;
        if (c.other_team) {
            SetInt(other, "mi_Life", c.life);
            aivars::Var<int32_t>(AI_pst_GetInstance(other), 0x880) = c.engagement;
        } else {
            SetFoeLife(float(c.life));
        }
        F(EnemyBrain_mf_Armour) = c.armour;
        Probe({victim}, 0.939693f);
        EXPECT_EQ(InHistory(victim), c.hit);
    }
}

TEST_F(Weapons, OneAttackHitsAnActorOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* victim = Object("At25");
    Acting(victim, 16);
    Acting(Object("At15"), 4);
    // Touched twice in one probe and again in the next frames. A delivered
    // contact asks the director for the victim's attack value, which it
    // takes from the victim's status.
    VictimValue() = -7;
    Probe({victim, victim, Object("At15")}, 0.0f);
    EXPECT_EQ(VictimValue(), 4) << "the last contact delivered";
    VictimValue() = -7;
    Probe({victim}, 0.0f);
    Probe({victim}, 0.0f);
    EXPECT_EQ(VictimValue(), -7) << "no second contact";
    EXPECT_EQ(HistoryCount(), 2);
    // A new attack forgets them.
    ClearHistory();
    Probe({victim}, 0.0f);
    EXPECT_EQ(VictimValue(), 16);
}

TEST_F(Weapons, AFullHitHistoryIsNeverWrittenPastItsEnd) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int i = 0; i < EnemyBrain_C_HitHistorySize; ++i)
        E<uint32_t>(EnemyBrain_ai_HitHistory_Data, i) = Ref(Object("At100"));
    const uint32_t after = E<uint32_t>(EnemyBrain_ai_HitHistory_Data, EnemyBrain_C_HitHistorySize);
    Acting(Object("At15"), 16);
    VictimValue() = -7;
    Probe({Object("At15")}, 0.0f);
    EXPECT_EQ(E<uint32_t>(EnemyBrain_ai_HitHistory_Data, EnemyBrain_C_HitHistorySize), after);
    bool reported = false;
    for (const std::string& r : Reports()) reported |= r.find("ZDE history is out of bound") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(VictimValue(), 16) << "the hit is still delivered";
}

TEST_F(Weapons, AParriedBlowRecoils) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        int32_t value;
        int32_t action;
    } cases[] = {{70, 92}, {230, 92}, {512, 92}, {0, 61}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ClearHistory();
        TestRecorder_Reset();
        AI_EvalFunc_ACTActionSet_C(enemy, 61);
        I(EnemyBrain_mb_FullHitCheck) = 1;
        // The victim's status is the value of its action.
        OBJ_tdst_GameObject* victim = Object("At15");
        Acting(victim, c.value);
        SetInt(victim, "mi_Life", 50);
        Probe({victim}, 0.0f);
        EXPECT_EQ(I(EnemyBrain_mi_VictimAttackValue), c.value);
        EXPECT_EQ(KitAction(), c.action);
    }
}

}  // namespace
