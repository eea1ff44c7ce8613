// The director's answers about an actor by its model: one table per
// question over the models it knows (also by the enemy's second key), in
// the order it tests them, the report for a model it does not know, and
// the player's hanging test.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Director/DirectorFixture.h"
#include "Enemies/BrainStatus.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using directortest::DirectorTest;

// Models of the tests' own under the keys the director knows, each with
// the variable it reads at its place.
const AI_tdst_LayoutVar kCompanionVars[] = {{"mi_Life", 0xfc, AI_LayoutType::Int}};
// A float in the last word of the creature's block: 0x78 + 4 = 0x7c, the size given to its layout
// below.
const AI_tdst_LayoutVar kCreatureVars[] = {{"mf_Life", 0x78, AI_LayoutType::Float}};
const AI_tdst_LayoutVar kBirdVars[] = {{"mf_Life", 76, AI_LayoutType::Float},
                                       {"mi_Status", 176, AI_LayoutType::Int},
                                       {"mi_RetrieveRequested", 184, AI_LayoutType::Int}};
// Again the last word of its block: 0x5c + 4 = 0x60, the size k0f85 declares.
const AI_tdst_LayoutVar kFlaggedVars[] = {{"mi_Value", 0x5c, AI_LayoutType::Int}};
// One placeholder word for the models that the tests recognise by key alone; nothing here sets or
// reads it by name.
const AI_tdst_LayoutVar kNoVars[] = {{"mi_Word", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kCompanion = {"CompanionProbe", 0x3300068eu, 0x100, kCompanionVars};
const AI_tdst_ModelLayout kCreature = {"CreatureProbe", 0x33000a8du, 0x7c, kCreatureVars};
// The bird's own interaction handler answers: its whole block is there.
const AI_tdst_ModelLayout kBird = {"BirdProbe", 0x33000908u, DrellBird_C_VarBufferSize, kBirdVars};
// The boss drone: its own model's variables and handlers.
AI_tdst_ModelLayout g_boss = {"BossProbe", 0x7000046au, 0, {}};
const AI_tdst_ModelLayout k011b = {"Probe011b", 0x3300011bu, 4, kNoVars};
const AI_tdst_ModelLayout k116d = {"Probe116d", 0x3300116du, 4, kNoVars};
const AI_tdst_ModelLayout k2a41 = {"Probe2a41", 0x32002a41u, 4, kNoVars};
const AI_tdst_ModelLayout k0f85 = {"Probe0f85", 0x32000f85u, 0x60, kFlaggedVars};
// The enemy under its second key: the enemy's own variables.
AI_tdst_ModelLayout g_brain_other = {"BrainOtherKey", 0x0800146eu, 0, {}};
// The antagonist's own variables.
AI_tdst_ModelLayout g_oskarn = {"OskarnProbe", 0x6c0000d0u, 0, {}};
// The table carries no count, so the closing nullptr marks its end and new probes go before it.
const AI_tdst_ModelLayout* const kLayouts[] = {&kCompanion, &kCreature, &kBird,         &g_oskarn, &g_boss, &k011b,
                                               &k116d,      &k2a41,     &g_brain_other, &k0f85,   nullptr};

// Puts one object of each probe model, and the hero, into the director's world. The layouts that
// borrow a real model's variables start empty and are completed in SetUp, so the probes follow the
// real tables when those change.
class Dispatch : public DirectorTest {
protected:
    // The order matters: the borrowed layouts are completed first, then the table is published,
    // and only then does Build load objects that name those layouts.
    void SetUp() override {
        const AI_tdst_ModelLayout* brain = AI_pst_FindModelLayout("EnemyBrain");
        ASSERT_NE(brain, nullptr);
        // Size and variables come from the real enemy while the key stays 0x0800146e, so the two
        // brains differ to the director only by their key.
        g_brain_other.ul_BufferSize = brain->ul_BufferSize;
        g_brain_other.vars = brain->vars;
        const AI_tdst_ModelLayout* boss = AI_pst_FindModelLayout("Oskarn_Boss");
        ASSERT_NE(boss, nullptr);
        g_boss.ul_BufferSize = boss->ul_BufferSize;
        g_boss.vars = boss->vars;
        const AI_tdst_ModelLayout* oskarn = AI_pst_FindModelLayout("Oskarn");
        ASSERT_NE(oskarn, nullptr);
        g_oskarn.ul_BufferSize = oskarn->ul_BufferSize;
        g_oskarn.vars = oskarn->vars;
        AI_gppst_TestModelLayouts = kLayouts;
        DirectorTest::SetUp();
        for (const char* layout : {"Tarvo", "CompanionProbe", "CreatureProbe", "BirdProbe", "OskarnProbe", "BossProbe",
                                   "Probe011b", "Probe116d", "Probe2a41", "BrainOtherKey", "Probe0f85"}) {
            scriptmodel::ModelObject o;
            o.name = layout;
            o.layout = layout;
            // The vector's growing size spreads the objects along x: the hero stands at 0,
            // CompanionProbe at 1 and Probe0f85 at 10, all at y = 5.
            o.position = {float(more.size()), 5.0f, 0.0f};
            // The hero's actions and secondary actions, up to 440.
            if (std::string(layout) == "Tarvo") {
                o.actions = 440;
                o.fields = "identity+ = SecondaryAction\n";
            }
            more.push_back(o);
        }
        Build();
        TakeReports();
    }
    void TearDown() override {
        DirectorTest::TearDown();
        // Withdrawn only after the base has torn the world down, since the world's objects were
        // loaded from these layouts. Leaving it set would carry the probes into later tests.
        AI_gppst_TestModelLayouts = nullptr;
    }
};

// Each row prepares its actor, then checks the model found, the life answered and the reports
// made. An enemy's life is mi_Life plus mi_KnockHits, a creature's is rounded, and Probe011b,
// OskarnProbe and Probe116d answer constants. BossProbe and Probe2a41 are recognised models, yet
// the life question reports them like an unknown one and answers 0.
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
             // Both words count towards the answer: 4 + 3 = 7. Reading mi_Life alone would give 4
             // and fail the row.
             SetInt(o, "mi_Life", 4);
             SetInt(o, "mi_KnockHits", 3);
         },
         7, ActorModel::Brain, false},
        {"BrainOtherKey",
         [this](OBJ_tdst_GameObject* o) {
             // The same sum under the second key, 2 + 0 = 2, with the knock hits written out so
             // that the result rests on no initial value.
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
        // The row without an actor passes null here, which is why its setup must be the one that
        // does nothing.
        c.setup(o);
        EXPECT_EQ(ActorDirector_ModelOf(o), c.model);
        // No row expects -1, so a function that left its result unwritten would be caught. The
        // other tests start their results the same way.
        int32_t life = -1;
        ActorDirector_fn_iGetActorLife(director, &life, o);
        EXPECT_EQ(life, c.life);
        const std::vector<std::string> reports = TakeReports();
        // Whole vectors are compared, so a doubled report fails as well as a missing or a
        // differently worded one.
        EXPECT_EQ(reports, c.reported ? std::vector<std::string>{"AI Error: Unknown actor model to use"}
                                      : std::vector<std::string>{});
    }
}

// Being inactive does not silence the life question: 9 + 0 = 9 still comes back. The status
// question differs, as the end of the next test shows.
TEST_F(Dispatch, AnInactiveEnemyStillAnswersItsLife) {
    OBJ_tdst_GameObject* brain = Object("Brain");
    SetInt(brain, "mi_Life", 9);
    SetInt(brain, "mi_KnockHits", 0);
    AI_EvalFunc_OBJStatusFlagsSet_C(brain, 0, 0x40000);
    int32_t life = -1;
    ActorDirector_fn_iGetActorLife(director, &life, brain);
    EXPECT_EQ(life, 9);
}


// The questions below take an object by name (null: no actor) and answer
// through the model's getter, handler or constant.
struct Row {
    const char* object;
    int32_t answer;
    bool reported;
};

// The answers come from different places: OskarnProbe and BirdProbe give their mi_Status,
// BossProbe its mi_ActionKind, and the creature translates its state 8 into 4. The hero and the
// companion answer 0 without a report. Probe011b is reported here although its life is known, so
// each question has its own set of models.
TEST_F(Dispatch, TheStatusOfAnActiveActorByItsModel) {
    // The helper puts the enemy into a condition in which its own getter answers 256. The last
    // check of this test relies on that value too.
    enemytest::SetBrainStatus(Object("Brain"), director, 256);
    SetInt(Object("OskarnProbe"), "mi_Status", 9);
    SetInt(Object("BirdProbe"), "mi_Status", 8);
    SetInt(Object("BossProbe"), "mi_ActionKind", 3);
    // The creature in its state 8 (its state word at 24).
    aivars::Var<int32_t>(AI_pst_GetInstance(Object("CreatureProbe")), 24) = 8;
    // The enemy under its second key is out of the fight: 64.
    const Row rows[] = {
        {nullptr, 0, false},       {"Tarvo", 0, false},       {"CompanionProbe", 0, false},
        {"Brain", 256, false},     {"BirdProbe", 8, false},   {"CreatureProbe", 4, false},
        {"OskarnProbe", 9, false}, {"BossProbe", 3, false},   {"Probe116d", 0, false},
        {"Probe2a41", 0, false},   {"BrainOtherKey", 64, false}, {"Probe011b", 0, true},
        {"Actor0", 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.object ? r.object : "none");
        int32_t status = -1;
        ActorDirector_fn_iGetActorStatus(director, &status, r.object ? Object(r.object) : nullptr);
        EXPECT_EQ(status, r.answer);
        // Only the number of reports is checked here; the text for an unknown model is pinned by
        // the life test.
        EXPECT_EQ(TakeReports().size(), r.reported ? 1u : 0u);
    }
    // An inactive enemy has no status: its own answer (256) is not asked for.
    AI_EvalFunc_OBJStatusFlagsSet_C(Object("Brain"), 0, 0x40000);
    // The brain answered 256 in the loop above, so a 0 now can only come from its being inactive.
    int32_t status = -1;
    ActorDirector_fn_iGetActorStatus(director, &status, Object("Brain"));
    EXPECT_EQ(status, 0);
}

// The loop sends interaction code 4 to each actor, and the part after it sends code 2 to the boss
// drone. Besides the answers, the test looks at what the handlers leave in their actors'
// variables, which shows that the question really reached them. The hero is refused with a report
// of his own, and the companion and Probe116d answer 0 silently.
TEST_F(Dispatch, InteractionsGoToEachModelsHandlerButNeverToTheHero) {
    struct Case {
        const char* object;
        // Set only for the creature, as the mark that its flag word is expected to change in that
        // row.
        const char* handler;  // null: none is asked
        int32_t answer;
        const char* report;  // null: none
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, nullptr},
        {"Tarvo", nullptr, 0, "Error. No Tarvo intearction allowed"},
        {"CompanionProbe", nullptr, 0, nullptr},
        {"BirdProbe", nullptr, 1, nullptr},
        {"CreatureProbe", "fn_iActionInteractionNone", 1, nullptr},
        {"OskarnProbe", nullptr, 0,
         "Oskarn : _Oskarn_Function : fni_Action_ActionInterraction(...) : Unsupported interraction type"},
        {"Probe116d", nullptr, 0, nullptr},
        {"Actor0", nullptr, 0, "AI Error: Unknown actor model to use"},
    };
    OBJ_tdst_GameObject* creature = Object("CreatureProbe");
    // Read by its raw place, 80, because the probe's layout names only mf_Life. The word still
    // lies within the block of 0x7c = 124 bytes.
    auto creature_flags = [&] { return aivars::Int(AI_pst_GetInstance(creature), 80); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object ? c.object : "none");
        // Cleared for each row; otherwise the 4 left by the creature's row would still be there
        // when the later actors are checked.
        aivars::Int(AI_pst_GetInstance(creature), 80) = 0;
        int32_t out = -1;
        ActorDirector_fn_iActorInteraction(director, &out, first, c.object ? Object(c.object) : nullptr, 4);
        EXPECT_EQ(out, c.answer);
        // Only the creature's own handler marks its retrieve request (flag 4).
        EXPECT_EQ(creature_flags(), c.handler ? 4 : 0);
        EXPECT_EQ(TakeReports(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
    // The bird took code 4 (a retrieve request) itself.
    EXPECT_EQ(GetInt(Object("BirdProbe"), "mi_RetrieveRequested"), 1);
    // The boss drone's own handler takes a walling attack and stores it.
    OBJ_tdst_GameObject* boss = Object("BossProbe");
    // Starts at 0 so that the 2 found afterwards must have been stored by this call.
    SetInt(boss, "mi_PlayerAttackClass", 0);
    int32_t out = -1;
    ActorDirector_fn_iActorInteraction(director, &out, first, boss, 2);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(GetInt(boss, "mi_PlayerAttackClass"), 2);
    // An inactive actor is not asked.
    SetInt(boss, "mi_PlayerAttackClass", 0);
    // From here the drone is inactive. Its attack class was put back to 0 first, so a handler that
    // still ran would show by storing 2 again.
    AI_EvalFunc_OBJStatusFlagsSet_C(boss, 0, 0x40000);
    out = -1;
    ActorDirector_fn_iActorInteraction(director, &out, first, boss, 2);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(GetInt(boss, "mi_PlayerAttackClass"), 0);
}

// The hero's value follows from his current move and the enemy's from its status. An absent actor
// is reported here, whereas the life and status questions answer 0 for it in silence. BossProbe is
// reported too, although it has a status.
TEST_F(Dispatch, TheAttackValueOfTheCurrentActionByModel) {
    SetInt(Object("Tarvo"), "mi_MoveId", 1103);  // a guard: 70
    // With the status 16 and the further argument 80 the enemy's attack value comes out as 512,
    // the number in its row.
    enemytest::SetBrainStatus(Object("Brain"), director, 16, 80);
    const Row rows[] = {
        {"Tarvo", 70, false},      {"Brain", 512, false},     {"BirdProbe", 0, false}, {"OskarnProbe", 0, false},
        {"Probe116d", 0, false},   {"Probe2a41", 0, false},   {"BossProbe", 0, true},  {"Actor0", 0, true},
        {nullptr, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.object ? r.object : "none");
        int32_t value = -1;
        ActorDirector_fn_iGetActorAttackValue(director, &value, r.object ? Object(r.object) : nullptr);
        EXPECT_EQ(value, r.answer);
        EXPECT_EQ(TakeReports().size(), r.reported ? 1u : 0u);
    }
}

// Four questions are put to the same actors. The reserve is not the life: the brain's is its 3
// knock hits alone, not 4 + 3, and Probe011b has 0 although its life is 1. The bird's 5.0 gives 5
// and the creature's 7.6 rounds to 8. Only Probe0f85 gives a flagged value, while the brain and
// OskarnProbe are refused it without a report.
TEST_F(Dispatch, EngagementReserveEnemyAndFlaggedValues) {
    // Written by raw place, like 0x528 further down: 0x880 holds the engagement and 0x528 the word
    // the enemy value is read from. A change of the enemy's layout has to be followed in both.
    aivars::Var<int32_t>(AI_pst_GetInstance(Object("Brain")), 0x880) = 2;
    SetInt(Object("Brain"), "mi_Life", 4);
    SetInt(Object("Brain"), "mi_KnockHits", 3);
    aivars::Var<int32_t>(AI_pst_GetInstance(Object("Brain")), 0x528) = 6;
    SetFloat(Object("BirdProbe"), "mf_Life", 5.0f);
    SetFloat(Object("CreatureProbe"), "mf_Life", 7.6f);
    SetInt(Object("Probe0f85"), "mi_Value", 11);
    struct Case {
        const char* object;
        int32_t engagement, reserve, flagged;
        bool flagged_reported;
    };
    const Case cases[] = {
        {"Brain", 2, 3, 0, false},         {"BirdProbe", 3, 5, 0, true},     {"CreatureProbe", 0, 8, 0, true},
        {"OskarnProbe", 0, 0, 0, false},   {"BossProbe", 0, 0, 0, true},     {"Probe116d", 0, 100, 0, true},
        {"Probe011b", 0, 0, 0, true},      {"Probe0f85", 0, 0, 11, false},   {"Tarvo", 0, 0, 0, true},
        {"Actor0", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        OBJ_tdst_GameObject* o = Object(c.object);
        int32_t engagement = -1, reserve = -1, flagged = -1, value = -1;
        ActorDirector_fn_iGetActorEngagement(director, &engagement, o);
        ActorDirector_fn_iGetActorLifeReserve(director, &reserve, o);
        // Taking the reports here also empties the list, so the count after the next question
        // belongs to that question alone.
        EXPECT_TRUE(TakeReports().empty()) << "neither reports";
        EXPECT_EQ(engagement, c.engagement);
        EXPECT_EQ(reserve, c.reserve);
        ActorDirector_fn_iGetFlaggedActorValue(director, &flagged, o);
        EXPECT_EQ(flagged, c.flagged);
        EXPECT_EQ(TakeReports().size(), c.flagged_reported ? 1u : 0u);
        // Only an enemy has a value word.
        ActorDirector_fn_iGetEnemyValue(director, &value, o);
        // The brain is recognised by comparing pointers. Each other actor must give 0 together
        // with one report, known model or not.
        EXPECT_EQ(value, o == Object("Brain") ? 6 : 0);
        EXPECT_EQ(TakeReports().size(), o == Object("Brain") ? 0u : 1u);
    }
    // An actor without a script has no flagged value and no report.
    int32_t flagged = -1;
    // Actor0 has a script and is reported in the loop above; `first` was added as a plain object
    // and gives the same 0 silently.
    ActorDirector_fn_iGetFlaggedActorValue(director, &flagged, first);
    EXPECT_EQ(flagged, 0);
    EXPECT_TRUE(TakeReports().empty());
}

// The result is 1 when the actor's side is not the given value. The hero and the companion stand
// for 2, OskarnProbe for 0 and BossProbe for 1, while the brain uses its mi_Team. The bird, Actor0
// and the plain object have no side to compare, so even 7 gives 0.
TEST_F(Dispatch, TheSideOfAnActorAgainstAValue) {
    // 5 is none of the fixed sides in the table (0, 1 and 2), so the brain's answers can only come
    // from this variable.
    SetInt(Object("Brain"), "mi_Team", 5);
    struct Case {
        const char* object;
        int32_t value;
        int32_t differs;
    };
    const Case cases[] = {
        {"Tarvo", 2, 0},       {"Tarvo", 1, 1},         {"CompanionProbe", 2, 0}, {"Brain", 5, 0},
        {"Brain", 1, 1},       {"OskarnProbe", 0, 0},   {"OskarnProbe", 1, 1},    {"BossProbe", 1, 0},
        {"BossProbe", 2, 1},   {"BirdProbe", 7, 0},     {"Actor0", 7, 0},         {"First", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object << " against " << c.value);
        int32_t out = -1;
        ActorDirector_fn_bActorStateDiffers(director, &out, Object(c.object), c.value);
        EXPECT_EQ(out, c.differs);
    }
    // One check after the loop is enough because nothing empties the list in between: no row may
    // report, not even Actor0, which other questions treat as unknown.
    EXPECT_TRUE(TakeReports().empty());
}

// Actors whose model has an attack handler answer through it and get no message. For the others
// the blow is put into their message box and the answer is 1. The last part repeats the blow on an
// inactive actor, which gets neither.
TEST_F(Dispatch, ABlowGoesToTheModelsHandlerOrIntoTheActorsBox) {
    AI_Message blow{};
    blow.pst_Sender = first;
    blow.i_Type = 1;
    blow.i_Id = 0x105514;
    blow.i_Param = 33;
    // This is the damage: the drone starts with 30 points and must end with 30 - 10 = 20.
    blow.f_Value1 = 10.0f;
    // The drone has points to spare: the blow hurts it.
    SetInt(Object("BossProbe"), "mi_HitPoints", 30);
    struct Case {
        const char* object;
        int32_t answer;
        const char* handler;  // a stand-in that takes it
        // Whether the blow is expected as one more message in the actor's box.
        bool boxed;
    };
    // The enemy without a spawner ignores the blow (its own handler's 0); the
    // antagonist, not yet active, deflects it (2) with a spark.
    const Case cases[] = {
        {"BossProbe", 1, nullptr, false},
        {"OskarnProbe", 2, nullptr, false},
        {"Brain", 0, nullptr, false},
        {"Tarvo", 1, nullptr, true},
        {"Actor0", 1, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        OBJ_tdst_GameObject* o = Object(c.object);
        // Taken as a baseline for each actor, so the check below measures the growth and does not
        // depend on the box being empty at the start.
        const int32_t waiting = AI_EvalFunc_MSGCount_C(o);
        int32_t answer = -1;
        ActorDirector_fn_iDeliverAttack(director, &answer, o, &blow);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(o), waiting + (c.boxed ? 1 : 0));
        if (c.handler) {
            const auto calls = CallsOf(c.handler);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0][0], TestRecorder_Object(o));
            EXPECT_EQ(calls[0][1], TestRecorder_Object(first));
            EXPECT_EQ(int32_t(calls[0][2]), 0x105514);
            EXPECT_EQ(int32_t(calls[0][3]), 33);
        }
    }
    EXPECT_EQ(GetInt(Object("BossProbe"), "mi_HitPoints"), 20) << "the drone took the blow's damage";
    // The answer 2 alone does not show what the handler did, so the effect it switches on is
    // checked as well.
    EXPECT_EQ(GetInt(Object("OskarnProbe"), "mb_Effect11"), 1) << "the spark of a deflected blow";
    // An inactive actor takes nothing.
    OBJ_tdst_GameObject* o = Object("Actor1");
    AI_EvalFunc_OBJStatusFlagsSet_C(o, 0, 0x40000);
    const int32_t waiting = AI_EvalFunc_MSGCount_C(o);
    int32_t answer = -1;
    ActorDirector_fn_iDeliverAttack(director, &answer, o, &blow);
    // Actor0 is built the same way and answered 1 to this very blow, so the 0 is due to Actor1
    // being inactive.
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(o), waiting);
}

// Hanging needs the state 3 or 10 together with the combat view. Even then action 243 rules it
// out, and so do the secondary actions 437 and 438, while 439 does not. Each row that expects 0
// breaks just one of these conditions, so a failure points at the condition concerned.
TEST_F(Dispatch, ThePlayerHangsInStates3And10InTheCombatView) {
    OBJ_tdst_GameObject* hero = Object("Tarvo");
    struct Case {
        int32_t state, view, action, secondary;
        int32_t hanging;
    };
    const Case cases[] = {
        {3, 1, 1, 0, 1},   {10, 1, 1, 0, 1},  {3, 0, 1, 0, 0},   {4, 1, 1, 0, 0},
        {3, 1, 243, 0, 0}, {10, 1, 1, 437, 0}, {10, 1, 1, 438, 0}, {10, 1, 1, 439, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " view " << c.view << " action " << c.action
                                        << " secondary " << c.secondary);
        SetInt(hero, "mi_BehaviourState", c.state);
        SetInt(hero, "mi_CombatView", c.view);
        AI_EvalFunc_ACTActionSet_C(hero, c.action);
        // Ends the secondary action of the row before. Without it, 437 would still be running in a
        // later row and could hide a wrong answer.
        AI_EvalFunc_ACTSecondaryActionEnd_C(hero, 0);
        if (c.secondary) {
            AI_EvalFunc_ACTSecondaryActionSet_C(hero, c.secondary);
        }
        // Checks the preparation itself: -1 means that no secondary action runs. If the hero had
        // been loaded without enough actions or without the secondary action identity, the test
        // would stop here and not blame the hanging test.
        ASSERT_EQ(AI_EvalFunc_ACTSecondaryActionGet_C(hero), c.secondary ? c.secondary : -1);
        int32_t hanging = -1;
        ActorDirector_fn_bIsPlayerHanging(hero, &hanging);
        EXPECT_EQ(hanging, c.hanging);
    }
    // An object that is not the hero never hangs.
    int32_t hanging = -1;
    // Called with the object itself and no director, unlike the questions above. A plain object
    // must still get a written 0.
    ActorDirector_fn_bIsPlayerHanging(first, &hanging);
    EXPECT_EQ(hanging, 0);
}

}  // namespace
