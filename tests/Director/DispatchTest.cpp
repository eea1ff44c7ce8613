// The director's answers about an actor by its model: the life of every
// model it knows (also by the enemy's second key), in the order it tests
// them, and the report for a model it does not know.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Director/DirectorFixture.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Interim/StandIns.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using directortest::DirectorTest;

// Models of the tests' own under the keys the director knows, each with
// the variable it reads at its place.
const AI_tdst_LayoutVar kCompanionVars[] = {{"mi_Life", 0xfc, AI_LayoutType::Int}};
const AI_tdst_LayoutVar kCreatureVars[] = {{"mf_Life", 0x78, AI_LayoutType::Float}};
const AI_tdst_LayoutVar kBirdVars[] = {{"mf_Life", 76, AI_LayoutType::Float}};
const AI_tdst_LayoutVar kNoVars[] = {{"mi_Word", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kCompanion = {"CompanionProbe", 0x3300068eu, 0x100, kCompanionVars};
const AI_tdst_ModelLayout kCreature = {"CreatureProbe", 0x33000a8du, 0x7c, kCreatureVars};
const AI_tdst_ModelLayout kBird = {"BirdProbe", 0x33000908u, 80, kBirdVars};
const AI_tdst_ModelLayout kOskarn = {"OskarnProbe", 0x6c0000d0u, 4, kNoVars};
const AI_tdst_ModelLayout kBoss = {"BossProbe", 0x7000046au, 4, kNoVars};
const AI_tdst_ModelLayout k011b = {"Probe011b", 0x3300011bu, 4, kNoVars};
const AI_tdst_ModelLayout k116d = {"Probe116d", 0x3300116du, 4, kNoVars};
const AI_tdst_ModelLayout k2a41 = {"Probe2a41", 0x32002a41u, 4, kNoVars};
// The enemy under its second key: the enemy's own variables.
AI_tdst_ModelLayout g_brain_other = {"BrainOtherKey", 0x0800146eu, 0, {}};
const AI_tdst_ModelLayout* const kLayouts[] = {&kCompanion, &kCreature, &kBird, &kOskarn,      &kBoss,
                                               &k011b,      &k116d,     &k2a41, &g_brain_other, nullptr};

class Dispatch : public DirectorTest {
protected:
    void SetUp() override {
        const AI_tdst_ModelLayout* brain = AI_pst_FindModelLayout("EnemyBrain");
        ASSERT_NE(brain, nullptr);
        g_brain_other.ul_BufferSize = brain->ul_BufferSize;
        g_brain_other.vars = brain->vars;
        AI_gppst_TestModelLayouts = kLayouts;
        DirectorTest::SetUp();
        for (const char* layout : {"Tarvo", "CompanionProbe", "CreatureProbe", "BirdProbe", "OskarnProbe", "BossProbe",
                                   "Probe011b", "Probe116d", "Probe2a41", "BrainOtherKey"}) {
            scriptmodel::ModelObject o;
            o.name = layout;
            o.layout = layout;
            o.position = {float(more.size()), 5.0f, 0.0f};
            more.push_back(o);
        }
        Build();
        TakeReports();
    }
    void TearDown() override {
        DirectorTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
};

TEST_F(Dispatch, TheLifeComesFromEachModelsOwnPlaceOrIsItsConstant) {
    struct Case {
        const char* object;  // null: no actor
        std::function<void(OBJ_tdst_GameObject*)> setup;
        int32_t life;
        ActorModel model;
        bool reported;
    };
    auto none = [](OBJ_tdst_GameObject*) {};
    const Case cases[] = {
        {nullptr, none, 0, ActorModel::None, false},
        {"Tarvo", [this](OBJ_tdst_GameObject* o) { SetInt(o, "mi_Life", 7); }, 7, ActorModel::Hero, false},
        {"CompanionProbe", [this](OBJ_tdst_GameObject* o) { SetInt(o, "mi_Life", 12); }, 12,
         ActorModel::Companion, false},
        {"Brain",
         [this](OBJ_tdst_GameObject* o) {
             SetInt(o, "mi_Life", 4);
             SetInt(o, "mi_KnockHits", 3);
         },
         7, ActorModel::Brain, false},
        {"BrainOtherKey",
         [this](OBJ_tdst_GameObject* o) {
             SetInt(o, "mi_Life", 2);
             SetInt(o, "mi_KnockHits", 0);
         },
         2, ActorModel::Brain, false},
        {"BirdProbe", [this](OBJ_tdst_GameObject* o) { SetFloat(o, "mf_Life", 6.4f); }, 6,
         ActorModel::Bird, false},
        {"CreatureProbe", [this](OBJ_tdst_GameObject* o) { SetFloat(o, "mf_Life", 7.6f); }, 8,
         ActorModel::Creature, false},
        {"CreatureProbe", [this](OBJ_tdst_GameObject* o) { SetFloat(o, "mf_Life", 2.4f); }, 2,
         ActorModel::Creature, false},
        {"Probe011b", none, 1, ActorModel::Key011b, false},
        {"OskarnProbe", none, 1, ActorModel::Oskarn, false},
        {"Probe116d", none, 100, ActorModel::Key116d, false},
        {"BossProbe", none, 0, ActorModel::OskarnBoss, true},
        {"Probe2a41", none, 0, ActorModel::Key2a41, true},
        {"Actor0", none, 0, ActorModel::Unknown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object ? c.object : "none");
        OBJ_tdst_GameObject* o = c.object ? Object(c.object) : nullptr;
        if (c.object) {
            ASSERT_NE(o, nullptr);
        }
        c.setup(o);
        EXPECT_EQ(ActorDirector_ModelOf(o), c.model);
        int32_t life = -1;
        ActorDirector_fn_iGetActorLife(director, &life, o);
        EXPECT_EQ(life, c.life);
        const std::vector<std::string> reports = TakeReports();
        EXPECT_EQ(reports, c.reported ? std::vector<std::string>{"AI Error: Unknown actor model to use"}
                                      : std::vector<std::string>{});
    }
}

TEST_F(Dispatch, AnInactiveEnemyStillAnswersItsLife) {
    OBJ_tdst_GameObject* brain = Object("Brain");
    SetInt(brain, "mi_Life", 9);
    SetInt(brain, "mi_KnockHits", 0);
    AI_EvalFunc_OBJStatusFlagsSet_C(brain, 0, 0x40000);
    int32_t life = -1;
    ActorDirector_fn_iGetActorLife(director, &life, brain);
    EXPECT_EQ(life, 9);
}

}  // namespace
