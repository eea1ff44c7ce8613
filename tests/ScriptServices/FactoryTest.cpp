/*
 * Exercises a store of keyed entries and the fixed-size records that back them in the save buffer.
 * Each script instance points at its selected entry, and the AI_EvalFunc_ calls work on the
 * selection of the current instance, while the AI_FACT calls take an entry pointer. Data set on an
 * entry reaches its record only through a commit, and a restore or a later select reads it back
 * from there. Entries and records are global, so the tests rely on the fixture to empty both
 * before they start.
 */
#include <functional>
#include <string>

#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "ServicesFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define QAR_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test needs its own nested #if: a preprocessor without __has_feature could not parse
// the call, even behind a defined() check on the same line.
#define QAR_LEAK_CHECKER 1
#endif
#endif
#ifdef QAR_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace services {
namespace {

class Factory : public ServicesTest {
protected:
    // Copies the first four bytes of record i out of the save buffer; memcpy avoids an unaligned
    // or wrongly typed read. There is no range check, so i should stay below the record count.
    uint32_t RecordKey(uint32_t i) const {
        uint32_t k;
        std::memcpy(&k, AI_gac_SaveBuffer + AI_C_SaveFactoryOffset + i * AI_C_FactoryRecordSize, 4);
        return k;
    }
    // Reads the fixture's own instance, not the current one, so it does not follow
    // SetCurrent(other).
    AI_FactoryData* Selected() const { return instance->pst_FactoryData; }
};

TEST_F(Factory, SelectOrCreateMakesAZeroedEntryAndARecordHoldingOnlyTheKey) {
    Walk(Function("const int 0x4000105\nfunc 16007\n"));
    AI_FactoryData* e = Selected();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->uc_Flag, 0);
    for (uint32_t v : e->aul_Values) EXPECT_EQ(v, 0u);
    EXPECT_EQ(AI_FactoryRecordCount(), 1u);
    EXPECT_EQ(RecordKey(0), 0x4000105u);
    EXPECT_EQ(e->pc_Record, AI_gac_SaveBuffer + AI_C_SaveFactoryOffset);
    // Bytes 0 to 3 are the key; the other 32 of the 36 bytes stay zero until a commit.
    for (int i = 4; i < 36; ++i) EXPECT_EQ(AI_gac_SaveBuffer[AI_C_SaveFactoryOffset + i], 0) << i;

    // Selecting a key never created answers 0 and leaves nothing selected.
    Walk(Function("const int 0x4000999\nfunc 16009\n"));
    EXPECT_EQ(TopInt(), 0);
    EXPECT_EQ(Selected(), nullptr);
    // The failed select must not have created an entry as a side effect.
    EXPECT_EQ(AI_FactoryEntryCount(), 1u);
    Walk(Function("const int 0x4000105\nfunc 16009\n"));
    EXPECT_EQ(TopInt(), 1);
    // The same pointer comes back, so selecting finds the live entry and does not build a second
    // one.
    EXPECT_EQ(Selected(), e);
}

TEST_F(Factory, ARestartGivesCommittedEntriesTheirRecordAndZeroesTheOthers) {
    AI_EvalFunc_FACTSelectOrCreate_C(1);
    const MATH_tdst_Vector p{1, 2, 3}, q{7, 8, 9};
    AI_EvalFunc_FACTPositionSet_C(&p);
    AI_EvalFunc_FACTValueSet_C(6, 5);
    AI_EvalFunc_FACTCommit_C();
    // Set after the commit, so q exists only in the live entry and the restore must bring back p.
    AI_EvalFunc_FACTPositionSet_C(&q);
    AI_FactoryData* committed = Selected();
    AI_EvalFunc_FACTSelectOrCreate_C(2);
    // Key 2 is never committed, so this value has to vanish in the restore.
    AI_EvalFunc_FACTIntSet_C(44);
    AI_FactoryData* fresh = Selected();

    AI_FACTRestoreAll();
    MATH_tdst_Vector got;
    AI_FACTPositionGet(committed, &got);
    EXPECT_EQ(got.x, 1.0f);
    EXPECT_EQ(got.z, 3.0f);
    // Exact equality also shows that storing value 6 leaves no flag bit of its own.
    EXPECT_EQ(committed->uc_Flag, AI_C_FactCommitted | AI_C_FactPosition);
    EXPECT_EQ(AI_FACTValueGet(committed, 6), 5);
    EXPECT_EQ(fresh->uc_Flag, 0);
    EXPECT_EQ(AI_FACTValueGet(fresh, 6), 0);
    // Key 2 keeps the second record, 36 bytes after the first, although nothing was committed to
    // it.
    EXPECT_EQ(fresh->pc_Record, AI_gac_SaveBuffer + AI_C_SaveFactoryOffset + 36);

    // Floats and values by index.
    AI_EvalFunc_FACTSelectOrCreate_C(1);
    Walk(Function("const int 2\nconst float 1.5\nfunc 16013\nconst int 2\nfunc 16014\n"));
    EXPECT_EQ(TopFloat(), 1.5f);
    Walk(Function("const int 16\nfunc 16006\n"));
    EXPECT_EQ(TopInt(), 0);
    Walk(Function("const int 8\nfunc 16006\n"));
    EXPECT_EQ(TopInt(), 1);
}

TEST_F(Factory, CommitAllClearsEverySelectionAndLaterLookupsReadTheRecords) {
    OBJ_tdst_GameObject* other = Boxed();
    AI_EvalFunc_FACTSelectOrCreate_C(10);
    AI_EvalFunc_FACTIntSet_C(3);
    SetCurrent(other);
    AI_EvalFunc_FACTSelectOrCreate_C(11);
    AI_Instance* global = scriptrun::NewInstance(model);
    AI_gpst_GlobalInstance = global;
    AI_FactoryData* e = nullptr;
    AI_FactoryGetOrCreate(12, &e);
    // This instance is never made current, so its selection is put in by hand.
    global->pst_FactoryData = e;
    Walk(Function("func 16010\n"));
    EXPECT_EQ(instance->pst_FactoryData, nullptr);
    EXPECT_EQ(other->pst_Extended->pst_Ai->pst_FactoryData, nullptr);
    EXPECT_EQ(global->pst_FactoryData, nullptr);
    // The entries are gone from the store, so e must not be used past this point.
    EXPECT_EQ(AI_FactoryEntryCount(), 0u);
    // The record of key 10 holds the committed integer.
    SetCurrent(object);
    // No live entry is left for key 10, so a result of 1 means that it was rebuilt from its
    // record.
    EXPECT_EQ(AI_EvalFunc_FACTSelect_C(10), 1);
    EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 3);
    EXPECT_NE(Selected()->uc_Flag & AI_C_FactCommitted, 0);
    // Clear-all forgets the records too.
    AI_EvalFunc_FACTClearAll_C();
    EXPECT_EQ(AI_FactoryRecordCount(), 0u);
    EXPECT_EQ(AI_EvalFunc_FACTSelect_C(10), 0);
    AI_gpst_GlobalInstance = nullptr;
    scriptrun::FreeInstance(global);
}

TEST_F(Factory, MoreThanAThousandKeysWorkWithoutRecords) {
    AI_FactoryData* e = nullptr;
    // Keys 100 to 1099 use up all 1000 records.
    for (uint32_t k = 0; k < 1000; ++k) AI_FactoryGetOrCreate(100 + k, &e);
    EXPECT_EQ(AI_FactoryRecordCount(), 1000u);
    // The 1001st key answers 0 but still hands back a usable entry, only without a record.
    EXPECT_EQ(AI_FactoryGetOrCreate(5000, &e), 0);
    EXPECT_EQ(e->pc_Record, nullptr);
    AI_FACTIntSet(e, 9);
    AI_FACTCommit(e);  // nothing to copy into
    EXPECT_EQ(AI_FACTIntGet(e), 9);
    EXPECT_EQ(AI_FactoryRecordCount(), 1000u);
    AI_FACTStoreSize();
    uint32_t size;
    std::memcpy(&size, AI_gac_SaveBuffer + AI_C_SaveFactorySizeOffset, 4);
    // The stored size counts bytes in use: 1000 records of 36 bytes.
    EXPECT_EQ(size, 36000u);
}

// Every check of the factory ends the program with its message.
TEST_F(Factory, MisuseIsFatal) {
    // The threadsafe style starts the test program afresh for each death test, so the code above a
    // case runs again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a handler a fatal error ends the process, which the exit checks need; the fixture's
    // handler would throw instead.
    AI_SetRunFailureHandler(nullptr);
    struct Case {
        const char* message;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Factory Not initialize", [] { AI_EvalFunc_FACTIntGet_C(); }},
        {"No Factory Data allocated. See an engineer", [] { AI_FACTIntSet(nullptr, 1); }},
        {"Invalid Key used", [] { AI_EvalFunc_FACTSelectOrCreate_C(0xFFFFFFFFu); }},
        {"Invalid Key used", [] { AI_EvalFunc_FACTSelect_C(0xFFFFFFFFu); }},
        {"Invalid Position to save", [] {
             // An entry is selected first so that the null vector, not a missing selection, is
             // what ends the program.
             AI_EvalFunc_FACTSelectOrCreate_C(1);
             AI_EvalFunc_FACTPositionSet_C(nullptr);
         }},
        {"Invalid Sighting to save", [] {
             AI_EvalFunc_FACTSelectOrCreate_C(1);
             AI_EvalFunc_FACTSightSet_C(nullptr);
         }},
        {"No position available in the factory", [] {
             AI_EvalFunc_FACTSelectOrCreate_C(1);
             MATH_tdst_Vector out;
             AI_EvalFunc_FACTPositionGet_C(&out);
         }},
        {"No sight available in the factory", [] {
             AI_EvalFunc_FACTSelectOrCreate_C(1);
             MATH_tdst_Vector out;
             AI_EvalFunc_FACTSightGet_C(&out);
         }},
        {"No Integer available in the factory", [] {
             AI_EvalFunc_FACTSelectOrCreate_C(1);
             AI_EvalFunc_FACTIntGet_C();
         }},
        {"Incorrect offset", [] {
             AI_EvalFunc_FACTSelectOrCreate_C(1);
             // Index 6 is accepted in the restart test, so 7 is the first one refused.
             AI_EvalFunc_FACTValueSet_C(7, 0);
         }},
        {"Incorrect offset", [] {
             AI_EvalFunc_FACTSelectOrCreate_C(1);
             AI_EvalFunc_FACTFloatGet_C(-1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SetCurrent(object);
        // Each case starts with nothing selected, which the first one depends on.
        instance->pst_FactoryData = nullptr;
        EXPECT_EXIT(
            {
#ifdef QAR_LEAK_CHECKER
                // A fatal end leaves the live factory entries behind, and the
                // engine memory that holds them is out of the leak checker's sight.
                __lsan_disable();
#endif
                c.run();
            },
            testing::ExitedWithCode(255), c.message);
    }
    // Puts the throwing handler back for whatever runs after this test in the same process.
    AI_SetRunFailureHandler(scriptrun::ThrowFatal);
}

}  // namespace
}  // namespace services
