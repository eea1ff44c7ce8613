// What the creature models answer the director: the DrellKomodo's
// interaction handler and the enemy brain's status value.

#include <string>
#include <vector>

#include "BrainStatus.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/DrellKomodo.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "KomodoFixture.h"

namespace {

using komodotest::KomodoTest;

class KomodoHandler : public KomodoTest {
protected:
    // The base set-up has to run before Build. Each test then starts with the komodo's world
    // loaded.
    void SetUp() override {
        KomodoTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Build());
    }
};

TEST_F(KomodoHandler, RetrieveAndFrozenStatusAreTakenTheRequestIsAFlagAndOthersRefused) {
    // Codes 3 to 6 are accepted with 1, and only 4 and 5 touch the flags: 4 turns 1 into 1 | 4 =
    // 5, and 5 turns 13 into 13 without 4 = 9. Codes 1, 2, 7 and 8 are refused silently, while
    // those outside 1 to 8 are also reported, with the code first.
    const struct Case {
        int32_t code, flags_before;
        int32_t out, flags_after;
        std::vector<std::string> reports;
    } cases[] = {
        {3, 0, 1, 0, {}},
        {6, 0, 1, 0, {}},
        {4, 1, 1, 5, {}},   // the request sets flag 4 and keeps the others
        {5, 13, 1, 9, {}},  // the cancel clears it
        {5, 0, 1, 0, {}},
        {1, 4, 0, 4, {}},
        {2, 4, 0, 4, {}},
        {7, 4, 0, 4, {}},
        {8, 4, 0, 4, {}},
        {9, 4, 0, 4, {"9", "Interaction not supported"}},
        {0, 4, 0, 4, {"0", "Interaction not supported"}},
        {-2, 4, 0, 4, {"-2", "Interaction not supported"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SetInt(komodo, "mi_Flags", c.flags_before);
        Reports().clear();
        // -1 is not a possible answer, so a handler that left the result unwritten would be
        // noticed.
        int32_t out = -1;
        fn_iActionInteractionNone(komodo, &out, c.code);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(GetInt(komodo, "mi_Flags"), c.flags_after);
        EXPECT_EQ(Reports(), c.reports);
    }
}

TEST_F(KomodoHandler, AnotherModelsObjectIsLeftAlone) {
    AI_Instance* vars = InstanceOf(hero);
    // A reference to the word in the hero's variables that lies where a komodo keeps its flags.
    // Request 4 would set a bit there if the handler did not check the model first.
    int32_t& word = aivars::Int(vars, DrellKomodo_mi_Flags);
    word = 0;
    int32_t out = -1;
    fn_iActionInteractionNone(hero, &out, 4);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(word, 0);
}

class BrainStatusValue : public enemytest::BrainTest {
protected:
    // The guard and the leader must both be added before the world is loaded.
    void SetUp() override {
        BrainTest::SetUp();
        AddGuard();
        AddPlain("Leader", {4.0f, 4.0f, 0.0f});
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
    }
    int32_t Status(OBJ_tdst_GameObject* o) {
        // Starts at -1 so that a status of 0 can be told from no answer at all.
        int32_t out = -1;
        EnemyBrain_fn_iGetStatusValue(o, &out);
        return out;
    }
};

TEST_F(BrainStatusValue, AnEnemyOutOfTheFightIs64ElseItsActionWithTwoExceptions) {
    AI_Instance* vars = InstanceOf(guard);
    // Being out of the fight is decided first, so the first four rows give 64 despite action 16.
    // Then priority 80 gives 512 whatever the action, even for a held block. A block, 256, counts
    // as such only while it is held and becomes 2 when free. Other actions are returned as they
    // are.
    const struct Case {
        const char* what;
        int32_t bit, priority, held;
        const char* unready;  // the variable that keeps it out of the fight
        int32_t status;
    } cases[] = {
        {"no director", 16, 0, 1, "director", 64},
        {"no trails", 16, 0, 1, "trails", 64},
        {"out of combat", 16, 0, 1, "combat", 64},
        {"not standing", 16, 0, 1, "body", 64},
        {"a plain action", 16, 0, 1, nullptr, 16},
        {"a free block", 256, 0, 0, nullptr, 2},
        {"a held block", 256, 10, 1, nullptr, 256},
        {"a held block of priority 80", 256, 80, 1, nullptr, 512},
        {"priority 80", 16, 80, 0, nullptr, 512},
        {"512 itself", 512, 80, 1, nullptr, 512},
        {"512 of another priority", 512, 3, 1, nullptr, 512},
        {"nothing", 0, 0, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run for each case because it also puts back what the case before spoiled. If the
        // director stayed cleared, for example, every later row would give 64.
        enemytest::SetBrainStatus(guard, Object("Leader"), c.bit, c.priority);
        // Set after SetBrainStatus, as are the variables below, so that the case's own values are
        // the ones in force when the status is read.
        aivars::Int(vars, EnemyBrain_mi_ActionBlockHeld) = c.held;
        const std::string unready = c.unready ? c.unready : "";
        if (unready == "director") aivars::Ref(vars, EnemyBrain_mk_Director) = 0;
        if (unready == "trails") aivars::Int(vars, EnemyBrain_mi_TrailsAvailable) = 0;
        if (unready == "combat") aivars::Int(vars, EnemyBrain_mi_InCombat) = 0;
        if (unready == "body") aivars::Int(vars, EnemyBrain_mi_BodyState) = 1;
        EXPECT_EQ(Status(guard), c.status);
    }
    // An object without the brain's variables has no status.
    EXPECT_EQ(Status(Object("Leader")), 0);
}

}  // namespace
