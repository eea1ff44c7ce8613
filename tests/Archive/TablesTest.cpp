/*
 * Exercises sorted key arrays, growable pointer tables and linked lists by changing them through
 * their functions and then reading their fields directly. Three globals carry state between calls:
 * the hint left by the last key search, the switch between sorted and appending inserts, and the
 * registry through which pointer tables are compacted together. The registry is opened before a
 * pointer test creates its tables and closed after it, while key arrays and lists need no such
 * setup. Some tests write into table slots by hand, and then they must keep the element counts
 * right themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/Sdk/Sources/TABles/TABkey.h"
#include "Libraries/Sdk/Sources/TABles/TABlist.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"

namespace {

// ------------------------------------------------------------------ key arrays

struct KeyArray : testing::Test {
    TAB_tdst_KeyArray a{};
    // The 4 is the growth step that the capacity check in the sorting test relies on.
    void SetUp() override { TAB_KeyArrayInit(&a, 4); }
    void TearDown() override { TAB_KeyArrayFree(&a); }
};

// Reads the pairs in storage order, so a comparison checks the order as well as the contents.
std::vector<uint32_t> KeysOf(const TAB_tdst_KeyArray& a) {
    std::vector<uint32_t> k;
    for (int32_t i = 0; i < a.i_Count; ++i) k.push_back(a.p_Pairs[i].ul_Key);
    return k;
}

TEST_F(KeyArray, KeepsKeysSortedAsUnsignedAndGrowsByItsStep) {
    // Seven inserts leave six pairs because 50 comes twice, so a step of 4 grows the capacity to
    // 8. The two keys with the top bit set would come first if they were compared as signed
    // numbers.
    for (uint32_t k : {50u, 0xF0000000u, 7u, 50u, 0x80000000u, 1u, 9u}) TAB_KeyArrayInsert(k, k + 1, &a);
    EXPECT_EQ(KeysOf(a), (std::vector<uint32_t>{1, 7, 9, 50, 0x80000000u, 0xF0000000u}));
    EXPECT_EQ(a.i_Capacity, 8);
    for (uint32_t k : {1u, 9u, 0xF0000000u}) EXPECT_EQ(TAB_KeyArraySearch(k, &a), k + 1);
    EXPECT_EQ(TAB_KeyArraySearch(8, &a), 0xFFFFFFFFu);
    EXPECT_EQ(LOA_gpst_LastSearch, &a.p_Pairs[1]);  // the last pair below 8
}

TEST_F(KeyArray, ReplacesTheValueOfAnExistingKey) {
    TAB_KeyArrayInsert(5, 1, &a);
    TAB_KeyArrayInsert(5, 2, &a);
    EXPECT_EQ(a.i_Count, 1);
    EXPECT_EQ(TAB_KeyArraySearch(5, &a), 2u);
}

TEST_F(KeyArray, SearchFindsEveryKeyOfEverySize) {
    for (uint32_t n = 0; n < 20; ++n) {
        TAB_tdst_KeyArray b;
        // With a step of 1 the array has to grow again and again while it is filled, so growth is
        // tested at every size too.
        TAB_KeyArrayInit(&b, 1);
        for (uint32_t i = 0; i < n; ++i) TAB_KeyArrayInsert(10 * i + 10, i, &b);
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(TAB_KeyArraySearch(10 * i + 10, &b), i) << n;
            // A match leaves the hint on the pair before it.
            EXPECT_EQ(LOA_gpst_LastSearch, i ? &b.p_Pairs[i - 1] : nullptr) << n;
            // 10 * i + 15 lies just above key i and below the next one, or past the end for the
            // last i. The search must miss and leave its hint on pair i, the one after which such
            // a key would belong.
            EXPECT_EQ(TAB_KeyArraySearch(10 * i + 15, &b), 0xFFFFFFFFu);
            EXPECT_EQ(LOA_gpst_LastSearch, &b.p_Pairs[i]) << n;
        }
        EXPECT_EQ(TAB_KeyArraySearch(5, &b), 0xFFFFFFFFu);
        EXPECT_EQ(LOA_gpst_LastSearch, nullptr);
        TAB_KeyArrayFree(&b);
    }
}

TEST_F(KeyArray, RemovesInOrderAndHandsBackTheValue) {
    for (uint32_t k : {3u, 1u, 2u}) TAB_KeyArrayInsert(k, k * 10, &a);
    uint32_t value = 99;
    TAB_KeyArrayRemove(1, &a, &value);
    EXPECT_EQ(value, 10u);
    EXPECT_EQ(KeysOf(a), (std::vector<uint32_t>{2, 3}));
    // Removing an absent key overwrites the caller's value with 0 and leaves the count alone, so a
    // result of 0 does not prove that a pair was removed.
    TAB_KeyArrayRemove(7, &a, &value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(a.i_Count, 2);
}

TEST_F(KeyArray, AnEmptyArraySearchesAndRemovesNothing) {
    TAB_tdst_KeyArray empty;
    TAB_KeyArrayInit(&empty, 0);
    EXPECT_EQ(TAB_KeyArraySearch(1, &empty), 0xFFFFFFFFu);
    EXPECT_EQ(LOA_gpst_LastSearch, nullptr);
    uint32_t value = 5;
    TAB_KeyArrayRemove(1, &empty, &value);
    EXPECT_EQ(value, 0u);
    // An array never given room still takes a pair safely.
    TAB_KeyArrayInsert(4, 40, &empty);
    EXPECT_EQ(TAB_KeyArraySearch(4, &empty), 40u);
    TAB_KeyArrayFree(&empty);
}

TEST_F(KeyArray, BulkAppendThenSort) {
    // The switch is global, so it must go back to 1 before the test ends, or later tests would
    // append where they expect sorted inserts.
    TAB_gb_SortedInsert = 0;
    for (uint32_t k : {9u, 0x90000000u, 3u, 5u, 1u}) TAB_KeyArrayInsert(k, k, &a);
    TAB_gb_SortedInsert = 1;
    EXPECT_EQ(KeysOf(a), (std::vector<uint32_t>{9, 0x90000000u, 3, 5, 1}));
    TAB_KeyArraySort(&a);
    EXPECT_EQ(KeysOf(a), (std::vector<uint32_t>{1, 3, 5, 9, 0x90000000u}));
}

// ------------------------------------------------------------------ pointer tables

int g_objects[16];
// Only the addresses matter, as distinct pointers to store. There are 16 objects, so loops that go
// further wrap the index with % 16.
void* Obj(int i) {
    return &g_objects[i];
}

struct PointerTables : testing::Test {
    void SetUp() override { TAB_InitRegistry(); }
    void TearDown() override { TAB_CloseRegistry(); }
};

TEST_F(PointerTables, InitMakesAtLeastTwoElementsAndRegistersUnlessTheRatioIsOne) {
    TAB_tdst_PTable t, one;
    TAB_PTableInit(&t, 0, 0.5f);
    TAB_PTableInit(&one, 10, 1.0f);
    // p_LastPointer points at the last slot itself, not past it, so a difference of 1 means two
    // slots. p_NextElem is one past the used part.
    EXPECT_EQ(t.p_LastPointer - t.p_Table, 1);
    EXPECT_EQ(t.p_NextElem, t.p_Table);
    EXPECT_EQ(t.uc_Kind, TAB_C_PTable);
    EXPECT_EQ(TAB_gst_Registry.i_Count, 1);
    EXPECT_EQ(TAB_gst_Registry.pst_First->p_Table, &t);
    TAB_FreeTable(&t);
    TAB_FreeTable(&one);
    EXPECT_EQ(TAB_gst_Registry.i_Count, 0);
    EXPECT_EQ(t.p_Table, nullptr);
}

// Starting from 100 slots, a request less than 50 away gives 150, even when it asks for the same
// size or a smaller one: 60 is only 40 away. Requests further off are taken exactly, as with 20,
// but never below two slots, so 1 gives 2.
TEST_F(PointerTables, ResizeMovesByAtLeastFifty) {
    struct Case {
        int32_t to;
        int32_t capacity;
    } cases[] = {{120, 150}, {20, 20}, {100, 150}, {60, 150}, {1, 2}};
    for (const Case& c : cases) {
        TAB_tdst_PFTable t;
        TAB_PFTableInit(&t, 100, 1.0f);
        for (int i = 0; i < 10; ++i) TAB_PushPair(&t, Obj(i), i);
        TAB_PFTableResize(&t, c.to);
        EXPECT_EQ(t.p_LastPointer - t.p_Table + 1, c.capacity) << c.to;
        // Ten pairs do not fit into the two-slot case, so only its capacity is checked.
        if (c.capacity >= 10) {
            EXPECT_EQ(t.p_NextElem - t.p_Table, 10) << c.to;
            EXPECT_EQ(t.p_Table[9].p_Pointer, Obj(9)) << c.to;
            EXPECT_EQ(t.p_Table[9].ul_Flags, 9u) << c.to;
        }
        TAB_FreeTable(&t);
    }
}

TEST_F(PointerTables, ShrinkingToTheUsedLengthKeepsTheLastElement) {
    TAB_tdst_PTable t;
    TAB_PTableInit(&t, 100, 1.0f);
    for (int i = 0; i < 40; ++i) *t.p_NextElem++ = Obj(i % 16);
    // Writing through p_NextElem bypasses the count, which TAB_PushPair would have kept.
    t.i_NbElems = 40;
    // 40 is 60 away from 100, so the size is taken exactly and the table ends up full, with
    // p_NextElem one past p_LastPointer.
    TAB_PTableResize(&t, 40);
    EXPECT_EQ(t.p_NextElem - t.p_Table, 40);
    EXPECT_EQ(t.p_Table[39], Obj(39 % 16));
    TAB_FreeTable(&t);
}

TEST_F(PointerTables, PushPairGrowsAFullTableByATenth) {
    TAB_tdst_PFTable t;
    TAB_PFTableInit(&t, 10, 1.0f);
    for (int i = 0; i < 10; ++i) TAB_PushPair(&t, Obj(i), 0);
    EXPECT_EQ(t.p_LastPointer - t.p_Table + 1, 10);
    TAB_tdst_PFElem* end = TAB_PushPair(&t, Obj(10), 77);
    EXPECT_EQ(t.p_LastPointer - t.p_Table + 1, 60);  // 12 asked, within 50 of 10
    // The push returns the new end, not the pair just stored, which sits one slot before it.
    EXPECT_EQ(end, t.p_NextElem);
    EXPECT_EQ(t.i_NbElems, 11);
    EXPECT_EQ(TAB_PFTableFindIndex(&t, Obj(10)), 10);
    EXPECT_EQ(TAB_PFTableFind(&t, Obj(10))->ul_Flags, 77u);
    EXPECT_EQ(TAB_PFTableFindIndex(&t, Obj(15)), -1);
    TAB_FreeTable(&t);
}

TEST_F(PointerTables, RemovingTheLastElementMovesTheEndBack) {
    TAB_tdst_PTable t;
    TAB_PTableInit(&t, 8, 1.0f);
    for (int i = 0; i < 4; ++i) *t.p_NextElem++ = Obj(i);
    t.i_NbElems = 4;
    TAB_PTableRemove(&t, Obj(3));
    EXPECT_EQ(t.p_NextElem - t.p_Table, 3);
    EXPECT_EQ(t.i_NbFreeElems, 0);
    EXPECT_EQ(t.i_NbElems, 3);
    // An element in the middle leaves a free slot and the others keep their places, so Obj(2) is
    // still found at index 2 below.
    TAB_PTableRemove(&t, Obj(1));
    EXPECT_TRUE(TAB_IsFreeSlot(t.p_Table[1]));
    EXPECT_EQ(t.i_NbFreeElems, 1);
    TAB_PTableRemoveElem(&t, &t.p_Table[1]);  // already free: nothing changes
    EXPECT_EQ(t.i_NbFreeElems, 1);
    EXPECT_EQ(t.i_NbElems, 2);
    TAB_PTableRemove(&t, Obj(9));  // absent
    EXPECT_EQ(TAB_PTableFind(&t, Obj(2)), &t.p_Table[2]);
    TAB_PTableRewind(&t);
    EXPECT_EQ(t.p_NextElem, t.p_Table);
    TAB_FreeTable(&t);
}

TEST_F(PointerTables, PointerFlagsRemovalClearsTheFlags) {
    TAB_tdst_PFTable t;
    TAB_PFTableInit(&t, 4, 1.0f);
    TAB_PushPair(&t, Obj(0), 5);
    TAB_PushPair(&t, Obj(1), 6);
    TAB_tdst_PFElem* e = TAB_PFTableRemove(&t, Obj(0));
    EXPECT_EQ(e, &t.p_Table[0]);
    EXPECT_EQ(e->ul_Flags, 0u);
    EXPECT_TRUE(TAB_IsFreeSlot(e->p_Pointer));
    TAB_PFTableRemove(&t, Obj(1));  // the last: the end moves back, the slot is freed
    EXPECT_EQ(t.p_NextElem, &t.p_Table[1]);
    EXPECT_TRUE(TAB_IsFreeSlot(t.p_Table[1].p_Pointer));
    // An absent pointer gives the end of the used part rather than null, so a caller has to
    // compare the result with p_NextElem.
    EXPECT_EQ(TAB_PFTableRemove(&t, Obj(7)), t.p_NextElem);
    TAB_FreeTable(&t);
}

TEST_F(PointerTables, CompactionSqueezesOutFreeElementsInOrder) {
    TAB_tdst_PFTable t;
    TAB_PFTableInit(&t, 8, 1.0f);
    for (int i = 0; i < 5; ++i) TAB_PushPair(&t, Obj(i), 10 + i);
    TAB_PFTableRemove(&t, Obj(1));
    TAB_PFTableRemove(&t, Obj(3));
    TAB_PFTableCompact(&t);
    EXPECT_EQ(t.p_NextElem - t.p_Table, 3);
    EXPECT_EQ(t.i_NbFreeElems, 0);
    EXPECT_EQ(t.p_Table[0].p_Pointer, Obj(0));
    EXPECT_EQ(t.p_Table[1].p_Pointer, Obj(2));
    // Flags move with their pointer: Obj(2) was pushed with 10 + 2.
    EXPECT_EQ(t.p_Table[1].ul_Flags, 12u);
    EXPECT_EQ(t.p_Table[2].p_Pointer, Obj(4));
    TAB_FreeTable(&t);

    // A slot freed by writing into it directly is squeezed out too.
    TAB_tdst_PTable p;
    TAB_PTableInit(&p, 8, 1.0f);
    for (int i = 0; i < 3; ++i) *p.p_NextElem++ = Obj(i);
    p.i_NbElems = 3;
    // This write does not touch i_NbFreeElems, so compaction has to go by the slots' contents
    // rather than by the count.
    p.p_Table[1] = TAB_C_FreeSlot;
    TAB_PTableCompact(&p);
    EXPECT_EQ(p.p_NextElem - p.p_Table, 2);
    EXPECT_EQ(p.p_Table[1], Obj(2));
    TAB_FreeTable(&p);
}

TEST_F(PointerTables, TheRegistryCompactsTablesAboveTheirRatio) {
    // Frees slots at the front, so the surviving elements have to move when the table is
    // compacted.
    auto make = [](TAB_tdst_PTable* t, int used, int freed, float ratio) {
        TAB_PTableInit(t, 20, ratio);
        for (int i = 0; i < used + freed; ++i) *t->p_NextElem++ = Obj(i % 16);
        for (int i = 0; i < freed; ++i) t->p_Table[i] = TAB_C_FreeSlot;
        t->i_NbElems = used;
        t->i_NbFreeElems = freed;
    };
    TAB_tdst_PTable above, at, never, all_free, empty;
    // The ratio compares free elements with live ones: 6 / 10 = 0.6 is above 0.5 and compacts,
    // while 5 / 10 in the next table only equals it and stays.
    make(&above, 10, 6, 0.5f);
    make(&at, 10, 5, 0.5f);
    // Five times as many free as live, yet left alone, because a ratio of 1 keeps the table out of
    // the registry.
    make(&never, 2, 10, 1.0f);
    // With no live elements there is nothing to divide by, but the table must still be emptied;
    // the next one has neither live nor free elements.
    make(&all_free, 0, 3, 0.5f);
    make(&empty, 0, 0, 0.5f);
    TAB_CompactAllTables();
    EXPECT_EQ(above.i_NbFreeElems, 0);
    EXPECT_EQ(above.p_NextElem - above.p_Table, 10);
    EXPECT_EQ(at.i_NbFreeElems, 5);
    EXPECT_EQ(never.i_NbFreeElems, 10);
    EXPECT_EQ(all_free.i_NbFreeElems, 0);
    EXPECT_EQ(all_free.p_NextElem, all_free.p_Table);
    EXPECT_EQ(empty.p_NextElem, empty.p_Table);
    for (TAB_tdst_PTable* t : {&above, &at, &never, &all_free, &empty}) TAB_FreeTable(t);
}

TEST_F(PointerTables, TablesFreedAfterTheRegistryClosedAreLeftAlone) {
    TAB_tdst_PTable t;
    TAB_PTableInit(&t, 4, 0.5f);
    // TearDown closes the registry again, so closing must also work when it is already empty.
    TAB_CloseRegistry();
    EXPECT_EQ(TAB_gst_Registry.pst_First, nullptr);
    TAB_FreeTable(&t);  // finds no node to unlink
    EXPECT_EQ(TAB_gst_Registry.i_Count, 0);
}

// ------------------------------------------------------------------ lists

int Ascending(LST_tdst_Node* a, LST_tdst_Node* b) {
    // Negative, zero or positive as a sorts before, with or after b; the subtraction relies on
    // values close enough together not to overflow an int.
    return *static_cast<int*>(a->p_Data) - *static_cast<int*>(b->p_Data);
}

// Returns the pointers rather than the numbers, so that equal values can be told apart.
std::vector<int*> DataOf(const LST_tdst_List& l) {
    std::vector<int*> d;
    for (LST_tdst_Node* n = l.pst_First; n; n = n->pst_Next) d.push_back(static_cast<int*>(n->p_Data));
    return d;
}

TEST(Lists, InsertBeforeTheFirstNodeThatIsNotSmaller) {
    int v[] = {1, 3, 3, 5, 3, 6};
    LST_tdst_List l;
    LST_InitSortedList(&l, Ascending);
    for (int i = 0; i < 4; ++i) LST_InsertSorted(&l, &v[i]);
    // The result is the count after the insert, not the position of the new node.
    EXPECT_EQ(LST_InsertSorted(&l, &v[4]), 5);
    LST_InsertSorted(&l, &v[5]);
    // Each 3 went before the 3s already there.
    EXPECT_EQ(DataOf(l), (std::vector<int*>{&v[0], &v[4], &v[2], &v[1], &v[3], &v[5]}));
    EXPECT_EQ(l.pst_Last->p_Data, &v[5]);
    // Removing the last node and then the first checks that both ends of the list are moved to
    // their neighbours.
    LST_RemoveData(&l, &v[5]);
    EXPECT_EQ(l.pst_Last->p_Data, &v[3]);
    LST_RemoveData(&l, &v[0]);
    LST_RemoveData(&l, &v[0]);  // absent
    EXPECT_EQ(l.i_Count, 4);
    EXPECT_EQ(l.pst_First->p_Data, &v[4]);
    LST_FreeList(&l);
    EXPECT_EQ(l.pst_First, nullptr);
    EXPECT_EQ(l.i_Count, 0);
    // Freeing empties the list but keeps its order callback.
    EXPECT_EQ(l.pfn_Order, &Ascending);
}

TEST(Lists, WithoutACallbackInsertsAppend) {
    int v[] = {5, 1, 3};
    LST_tdst_List l;
    LST_InitSortedList(&l, nullptr);
    for (int& x : v) LST_InsertSorted(&l, &x);
    EXPECT_EQ(DataOf(l), (std::vector<int*>{&v[0], &v[1], &v[2]}));
    LST_FreeList(&l);
}

}  // namespace
