#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace archivetest {
namespace {

// A loaded record: the locator it was loaded from, from the engine allocator.
struct Record {
    uint32_t locator;
};

std::vector<uint32_t> g_loads;  // locators handed to the callback, in order

void* LoadRecord(uint32_t locator) {
    g_loads.push_back(locator);
    auto* r = static_cast<Record*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), sizeof(Record)));
    r->locator = locator;
    return r;
}

void* LoadNothing(uint32_t locator) {
    g_loads.push_back(locator);
    return nullptr;
}

// Each record of key 0x10 queues two more, for keys 0x20 and 0x30.
void* g_children[2];
void* LoadParent(uint32_t locator) {
    LOA_MakeFileRef(0x20, &g_children[0], LoadRecord, 0);
    LOA_MakeFileRef(0x30, &g_children[1], LoadRecord, 0);
    return LoadRecord(locator);
}

std::vector<uint32_t> g_current_keys;
void* LoadNotingTheKey(uint32_t locator) {
    g_current_keys.push_back(LOA_GetCurrentRefKey());
    return LoadRecord(locator);
}

class Loader : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        LOA_InitTables();
        g_loads.clear();
        archive::ArchiveWriter w;
        for (uint32_t k : {0x10u, 0x20u, 0x30u, 0x40u}) w.AddFile(k, Text("file"));
        Open(w);
    }
    void TearDown() override {
        for (void* r : records_) {
            LOA_DeleteAddress(plat::ToEngineAddress(r));
            FreeToOwner(r);
        }
        LOA_FreeTables();
        ArchiveTest::TearDown();
    }
    // Frees the records made by the test at the end.
    void* Keep(void* r) {
        if (r) records_.push_back(r);
        return r;
    }
    std::vector<void*> records_;
};

TEST_F(Loader, KeysZeroAndNoneQueueNothing) {
    for (uint32_t key : {0u, 0xFFFFFFFFu}) {
        void* slot = &slot;
        LOA_MakeFileRef(key, &slot, LoadRecord, 0);
        EXPECT_EQ(slot, nullptr);
    }
    LOA_Resolve();
    EXPECT_TRUE(g_loads.empty());
}

TEST_F(Loader, AKeyIsLoadedOnceAndShared) {
    void* a = nullptr;
    void* b = nullptr;
    LOA_MakeFileRef(0x10, &a, LoadRecord, LOA_C_MustExist);
    LOA_MakeFileRef(0x10, &b, LoadRecord, 0);
    LOA_Resolve();
    Keep(a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(g_loads, (std::vector<uint32_t>{Pos(0x10)}));
    uint32_t address = plat::ToEngineAddress(a);
    EXPECT_EQ(LOA_GetAddressFromKey(Pos(0x10)), address);
    EXPECT_EQ(LOA_GetKeyFromAddress(address), Pos(0x10));
    // A later resolution finds it too, without loading.
    void* c = nullptr;
    LOA_MakeFileRef(0x10, &c, LoadRecord, 0);
    LOA_Resolve();
    EXPECT_EQ(c, a);
    EXPECT_EQ(g_loads.size(), 1u);
}

// Another loader of the same record layout: a second kind of file.
void* LoadOtherKind(uint32_t locator) { return LoadRecord(locator); }

TEST_F(Loader, AKeyLoadedAsOneKindIsRefusedToAReferenceOfAnother) {
    void* a = nullptr;
    void* b = &b;
    LOA_MakeFileRef(0x10, &a, LoadRecord, LOA_C_MustExist);
    LOA_MakeFileRef(0x10, &b, LoadOtherKind, LOA_C_MustExist);
    LOA_Resolve();
    Keep(a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(g_loads, (std::vector<uint32_t>{Pos(0x10)}));
    // The first kind still shares it.
    void* c = nullptr;
    LOA_MakeFileRef(0x10, &c, LoadRecord, 0);
    LOA_Resolve();
    EXPECT_EQ(c, a);
    // Once the file is forgotten its key loads afresh, as either kind.
    LOA_DeleteAddress(plat::ToEngineAddress(a));
    void* e = nullptr;
    LOA_MakeFileRef(0x10, &e, LoadOtherKind, 0);
    LOA_Resolve();
    Keep(e);
    EXPECT_NE(e, nullptr);
    EXPECT_EQ(g_loads.size(), 2u);
    // An address registered without a loader is shared with every kind.
    void* f = nullptr;
    LOA_AddAddress(Pos(0x20), plat::ToEngineAddress(e));
    LOA_MakeFileRef(0x20, &f, LoadRecord, 0);
    LOA_Resolve();
    EXPECT_EQ(f, e);
}

TEST_F(Loader, AKeyTheArchiveLacksIsLoadedByItsKey) {
    void* a = nullptr;
    LOA_MakeFileRef(0x9999, &a, LoadRecord, 0);
    LOA_Resolve();
    Keep(a);
    EXPECT_EQ(g_loads, (std::vector<uint32_t>{0x9999u}));
    EXPECT_EQ(LOA_GetAddressFromKey(0x9999), plat::ToEngineAddress(a));
}

TEST_F(Loader, FlagsChangeWhatResolutionDoes) {
    // Only looked up: nothing loaded yet gives null.
    void* looked = &looked;
    LOA_MakeFileRef(0x20, &looked, LoadRecord, LOA_C_NoLoad);
    LOA_Resolve();
    EXPECT_EQ(looked, nullptr);
    EXPECT_TRUE(g_loads.empty());
    // Loaded by another reference, it gives the registered record.
    void* loaded = nullptr;
    LOA_MakeFileRef(0x20, &loaded, LoadRecord, 0);
    LOA_MakeFileRef(0x20, &looked, LoadRecord, LOA_C_NoLoad);
    LOA_Resolve();
    Keep(loaded);
    EXPECT_EQ(looked, loaded);
    // Not registered: loaded again at every resolution.
    void* first = nullptr;
    void* second = nullptr;
    LOA_MakeFileRef(0x30, &first, LoadRecord, LOA_C_NoRegister);
    LOA_Resolve();
    LOA_MakeFileRef(0x30, &second, LoadRecord, LOA_C_NoRegister);
    LOA_Resolve();
    Keep(first);
    Keep(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(LOA_GetAddressFromKey(Pos(0x30)), BIG_C_InvalidKey);
    // A callback that makes nothing registers nothing.
    void* none = &none;
    LOA_MakeFileRef(0x40, &none, LoadNothing, 0);
    LOA_Resolve();
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(LOA_GetAddressFromKey(Pos(0x40)), BIG_C_InvalidKey);
}

TEST_F(Loader, ReferencesQueuedByCallbacksResolveInQueueOrder) {
    void* parent = nullptr;
    void* other = nullptr;
    LOA_MakeFileRef(0x10, &parent, LoadParent, 0);
    LOA_MakeFileRef(0x40, &other, LoadRecord, 0);
    LOA_Resolve();
    Keep(parent);
    Keep(other);
    Keep(g_children[0]);
    Keep(g_children[1]);
    // Breadth first: the references waiting before the callback ran come first.
    EXPECT_EQ(g_loads, (std::vector<uint32_t>{Pos(0x10), Pos(0x40), Pos(0x20), Pos(0x30)}));
    EXPECT_EQ(static_cast<Record*>(g_children[0])->locator, Pos(0x20));
    EXPECT_EQ(static_cast<Record*>(g_children[1])->locator, Pos(0x30));
}

TEST_F(Loader, TheCurrentKeyIsTheReferenceBeingResolved) {
    g_current_keys.clear();
    void* slots[2];
    LOA_MakeFileRef(0x20, &slots[0], LoadNotingTheKey, LOA_C_NoRegister);
    LOA_MakeFileRef(0x9999, &slots[1], LoadNotingTheKey, LOA_C_NoRegister);
    LOA_Resolve();
    Keep(slots[0]);
    Keep(slots[1]);
    EXPECT_EQ(g_current_keys, (std::vector<uint32_t>{0x20u, 0x9999u}));
    EXPECT_EQ(LOA_GetCurrentRefKey(), 0u);
}

TEST_F(Loader, TheRingWrapsAndGrowsInsteadOfDroppingReferences) {
    std::vector<void*> slots(LOA_C_RingSize + 1000, nullptr);
    // Move the indexes near the end of the ring, then queue across the wrap.
    for (int i = 0; i < LOA_C_RingSize - 10; ++i) LOA_MakeFileRef(0x40, &slots[0], LoadRecord, 0);
    LOA_Resolve();
    Keep(slots[0]);
    EXPECT_EQ(LOA_gst_ReferenceRing.i_Read, LOA_C_RingSize - 10);
    g_loads.clear();
    for (int i = 0; i < 20; ++i) LOA_MakeFileRef(0x10000 + i, &slots[i], LoadRecord, 0);
    EXPECT_EQ(LOA_gst_ReferenceRing.i_Write, 10);
    LOA_Resolve();
    for (int i = 0; i < 20; ++i) Keep(slots[i]);
    ASSERT_EQ(g_loads.size(), 20u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(g_loads[i], 0x10000u + i);

    // More than a ring's worth waiting at once: every one is resolved, in order.
    g_loads.clear();
    for (uint32_t i = 0; i < slots.size(); ++i) {
        LOA_MakeFileRef(0x20000 + i, &slots[i], LoadRecord, LOA_C_NoRegister);
    }
    LOA_Resolve();
    for (void* s : slots) Keep(s);
    ASSERT_EQ(g_loads.size(), slots.size());
    for (uint32_t i = 0; i < slots.size(); ++i) {
        ASSERT_EQ(g_loads[i], 0x20000u + i);
        ASSERT_EQ(static_cast<Record*>(slots[i])->locator, 0x20000u + i);
    }
}

TEST_F(Loader, DeletingAnAddressForgetsBothDirections) {
    void* a = nullptr;
    LOA_MakeFileRef(0x10, &a, LoadRecord, 0);
    LOA_Resolve();
    uint32_t address = plat::ToEngineAddress(a);
    int32_t before = LOA_gst_AddressToKey.i_Count;
    LOA_DeleteAddress(address + 4);  // never registered
    EXPECT_EQ(LOA_gst_AddressToKey.i_Count, before);
    EXPECT_EQ(LOA_GetAddressFromKey(Pos(0x10)), address);
    LOA_DeleteAddress(address);
    EXPECT_EQ(LOA_GetAddressFromKey(Pos(0x10)), BIG_C_InvalidKey);
    EXPECT_EQ(LOA_GetKeyFromAddress(address), BIG_C_InvalidKey);
    FreeToOwner(a);
}

TEST_F(Loader, AnAddedPairReplacesTheOldValue) {
    LOA_AddAddress(0x500, 0x20000);
    LOA_AddAddress(0x500, 0x30000);
    EXPECT_EQ(LOA_GetAddressFromKey(0x500), 0x30000u);
    // Locators spread over the buckets by ((p >> 8) + p) & 0xFF.
    EXPECT_EQ(LOA_gast_KeyToAddress[(0x500 / 256 + 0x500) & 0xFF].i_Count, 1);
    LOA_DeleteAddress(0x20000);
    LOA_DeleteAddress(0x30000);
}

// ------------------------------------------------------------------ handles

class Handles : public Loader {
protected:
    // Every test starts from the table as it is at load.
    void SetUp() override {
        Loader::SetUp();
        LOA_gst_HandleTable = {};
        for (LOA_tdst_Handle& h : LOA_gst_HandleTable.ast_Handles) h.ul_Key = BIG_C_InvalidKey;
        LOA_gst_HandleTable.i_Highest = -1;
    }
};

TEST_F(Handles, AreSharedByKeyAndLimitedTo128) {
    LOA_tdst_Handle* first = LOA_GetHandleByKey(0x10);
    EXPECT_EQ(LOA_GetHandleByKey(0x10), first);
    EXPECT_EQ(first->i_RefCount, 2);
    for (uint32_t k = 1; k < 128; ++k) ASSERT_NE(LOA_GetHandleByKey(0x1000 + k), nullptr);
    EXPECT_EQ(LOA_gst_HandleTable.i_NumUsed, 128);
    EXPECT_EQ(LOA_GetHandleByKey(0x5000), nullptr);
    LOA_tdst_Handle* some = &LOA_gst_HandleTable.ast_Handles[40];
    LOA_ReleaseHandle(some);
    LOA_tdst_Handle* again = LOA_GetHandleByKey(0x5000);
    EXPECT_EQ(again, some);
    EXPECT_EQ(LOA_GetHandleKey(again), 0x5000u);
}

TEST_F(Handles, ReleasingTheHighestLowersTheHighestIndexByOne) {
    LOA_tdst_Handle* h[3];
    for (uint32_t i = 0; i < 3; ++i) h[i] = LOA_GetHandleByKey(0x100 + i);
    LOA_ReleaseHandle(h[1]);
    EXPECT_EQ(LOA_gst_HandleTable.i_Highest, 2);
    LOA_ReleaseHandle(h[2]);
    EXPECT_EQ(LOA_gst_HandleTable.i_Highest, 1);  // even though index 1 is free too
    EXPECT_EQ(h[2]->ul_Key, BIG_C_InvalidKey);
    LOA_ReleaseHandle(nullptr);
    EXPECT_EQ(LOA_GetHandleKey(nullptr), BIG_C_InvalidKey);
}

TEST_F(Handles, KeyedHandlesFollowTheirObjectThroughUnloads) {
    LOA_tdst_Handle* keyed = LOA_GetHandleByKey(0x20);
    int object;
    LOA_tdst_Handle* by_address = LOA_GetHandleByAddress(&object);
    EXPECT_EQ(by_address->ul_Key, BIG_C_InvalidKey);

    void* a = nullptr;
    LOA_MakeFileRef(0x20, &a, LoadRecord, 0);
    LOA_Resolve();
    void* got = nullptr;
    LOA_GetHandleAddress(keyed, &got);
    EXPECT_EQ(got, a);
    LOA_GetHandleAddress(by_address, &got);
    EXPECT_EQ(got, &object);

    // Freed: the handle keeps its key and loses the address until a reload.
    LOA_ForgetAddressInHandles(a);
    LOA_DeleteAddress(plat::ToEngineAddress(a));
    FreeToOwner(a);
    LOA_GetHandleAddress(keyed, &got);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(keyed->i_RefCount, 1);
    void* b = nullptr;
    LOA_MakeFileRef(0x20, &b, LoadRecord, 0);
    LOA_Resolve();
    Keep(b);
    LOA_GetHandleAddress(keyed, &got);
    EXPECT_EQ(got, b);
    LOA_GetHandleAddress(nullptr, &got);
    EXPECT_EQ(got, nullptr);
}

}  // namespace
}  // namespace archivetest
