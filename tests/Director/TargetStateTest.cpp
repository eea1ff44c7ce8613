// The director's target state queries: reserved when the grid-cell word it
// keeps for the target holds both cost bits or is exactly 16; never locked.

#include "GameScripts/Director/ActorDirectorTargetState.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

// A director whose block stops one word short of its second target.
const AI_tdst_LayoutVar kShortVars[] = {
    {"mi_TargetCellValue0", ActorDirector_mi_TargetCellValue, AI_LayoutType::Int},
    {"mk_Target0", ActorDirector_mk_Targets, AI_LayoutType::Object},
};
// The block has room for one object word after the start of the targets. The first entry can be
// filled while the second would lie outside the block.
const AI_tdst_ModelLayout kShortLayout{"ShortDirector", 0, ActorDirector_mk_Targets + 4, kShortVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kShortLayout, nullptr};

class TargetState : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        ScriptModelTest::SetUp();
    }
    void TearDown() override {
        ScriptModelTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    // Hides the base class's Load, so the call inside has to be qualified or it would call itself
    // without end. Each test wraps this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT in a
    // helper leaves the helper and not the test.
    void Load() {
        scriptmodel::ModelObject d;
        d.name = "Director";
        d.layout = "ActorDirector";
        Add(d);
        scriptmodel::ModelObject s;
        s.name = "Short";
        s.layout = "ShortDirector";
        Add(s);
        AddPlain("Hero", {1.0f, 0.0f, 0.0f});
        AddPlain("Companion", {2.0f, 0.0f, 0.0f});
        AddPlain("Stranger", {3.0f, 0.0f, 0.0f});
        ASSERT_NO_FATAL_FAILURE(ScriptModelTest::Load());
        director = Object("Director");
        hero = Object("Hero");
        companion = Object("Companion");
        SetObject(director, "mk_Target0", hero);
        SetObject(director, "mk_Target1", companion);
    }
    int32_t Reserved(OBJ_tdst_GameObject* d, OBJ_tdst_GameObject* target) {
        // -1 is neither answer, so a query that wrote nothing would fail the check.
        int32_t out = -1;
        ActorDirector_fn_bIsTargetReserved(d, &out, target);
        return out;
    }
    int32_t Locked(OBJ_tdst_GameObject* d, OBJ_tdst_GameObject* target) {
        int32_t out = -1;
        ActorDirector_fn_bIsTargetLocked(d, &out, target);
        return out;
    }

    OBJ_tdst_GameObject* director = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* companion = nullptr;
};

// 0x38 and 0x1f hold both cost bits among others and count as reserved. 0x30 has 0x10 without 0x08
// and is not exactly 16, so it doesn't.
TEST_F(TargetState, ReservedByTheCellWordOfTheTarget) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const struct {
        int32_t word;
        int32_t reserved;
    } cases[] = {{0x18, 1}, {0x38, 1}, {0x1f, 1}, {16, 1}, {0x10 | 0x20, 0}, {0x08, 0}, {0x20, 0}, {0, 0}};
    for (const auto& c : cases) {
        // The word is read from the target's own entry: the companion's
        // (second) entry says the opposite.
        SetInt(director, "mi_TargetCellValue0", c.word);
        // For 0x30 the hero's entry is free while the companion's gets 0x18. A query that read the
        // wrong entry would then fail for both.
        SetInt(director, "mi_TargetCellValue1", c.reserved ? 0 : 0x18);
        EXPECT_EQ(Reserved(director, hero), c.reserved) << c.word;
        EXPECT_EQ(Reserved(director, companion), 1 - c.reserved) << c.word;
        EXPECT_EQ(Locked(director, hero), 0) << c.word;
        EXPECT_EQ(Locked(director, companion), 0) << c.word;
    }
}

TEST_F(TargetState, AnActorTheDirectorDoesNotHoldIsNeither) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Both words say reserved, so each 0 below must come from the target not being found.
    SetInt(director, "mi_TargetCellValue0", 0x18);
    SetInt(director, "mi_TargetCellValue1", 0x18);
    EXPECT_EQ(Reserved(director, Object("Stranger")), 0);
    EXPECT_EQ(Reserved(director, nullptr), 0);
    SetObject(director, "mk_Target0", nullptr);
    EXPECT_EQ(Reserved(director, hero), 0) << "an empty entry names nobody";
    // A director whose block stops short of the targets reads nothing.
    OBJ_tdst_GameObject* small = Object("Short");
    // The word and the target both match here, so the size of the block is the one thing left that
    // can make the answer 0.
    SetInt(small, "mi_TargetCellValue0", 0x18);
    SetObject(small, "mk_Target0", hero);
    EXPECT_EQ(Reserved(small, hero), 0);
    EXPECT_EQ(Locked(small, hero), 0);
}

}  // namespace
