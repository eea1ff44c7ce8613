/*
 * Checks the ring that delays the freeing of visual records, by setting the display's frame
 * counter by hand and counting the GOBJ_Release entries in the call trace. A record made here owns
 * one graphic object, so one release stands for one freed record. The ring is global, so the
 * fixture empties it before and after a test, and tracing starts only after the first flush, which
 * keeps leftovers out of the counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/RecordingDriver.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "fixtures/CallTrace.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "fixtures/TestKinds.h"

namespace {

// pst_Base points into the same struct, so a copied or moved Obj would still refer to the old
// one's base. Keep instances where they were built.
struct Obj {
    OBJ_tdst_Base base{};
    OBJ_tdst_GameObject go{};
    explicit Obj(OBJ_tdst_Visual* v) {
        go.ul_IdentityFlags = OBJ_C_IdentityFlag_Visual;
        go.pst_Base = &base;
        base.pst_Visual = v;
    }
};

// A visual record holding the only reference to a graphic object, so that
// freeing the record releases (and traces) the graphic object once.
OBJ_tdst_Visual* NewVisual(uintptr_t) {
    OBJ_tdst_Visual* v = OBJ_CreateVisualRecord(OBJ_C_VisualRefFlag_Default);
    v->pst_GO = GOBJ_CallAddRef(TestKind_Create(GOBJ_C_Type_Geometry));
    return v;
}

struct DeferredFree : testing::Test {
    testsupport::TestDisplay display;
    void SetUp() override {
        ENG_gpst_MainDisplay = display.get();
        OBJ_FlushDeferredFrees(1);
        TestTrace_Enable(true);
    }
    void TearDown() override {
        OBJ_FlushDeferredFrees(1);
        TestTrace_Enable(false);
        ENG_gpst_MainDisplay = nullptr;
    }
    // Clears the trace as it counts, so a result covers only the releases since the previous call.
    size_t Freed() {
        size_t n = 0;
        for (const auto& name : TestTrace_Log()) n += name == "GOBJ_Release";
        TestTrace_Log().clear();
        return n;
    }
};

}  // namespace

TEST_F(DeferredFree, RecordsWaitFourDisplayFrames) {
    display->ul_FrameCounter = 10;
    Obj a(NewVisual(1));
    // Queueing detaches the record at once: the flag and the pointer are cleared although the
    // record itself lives on in the ring.
    OBJ_QueueVisualFree(&a.go);
    EXPECT_EQ(a.go.ul_IdentityFlags & OBJ_C_IdentityFlag_Visual, 0u);
    EXPECT_EQ(a.base.pst_Visual, nullptr);
    for (uint32_t frame = 10; frame < 14; ++frame) {
        display->ul_FrameCounter = frame;
        OBJ_FlushDeferredFrees(0);
        EXPECT_EQ(Freed(), 0u) << frame;
    }
    // Queued at frame 10, the record is due at 10 + 4 = 14.
    display->ul_FrameCounter = 14;
    OBJ_FlushDeferredFrees(0);
    EXPECT_EQ(Freed(), 1u);
    // An emptied ring puts both indexes back to 0 instead of leaving them at 1.
    EXPECT_EQ(OBJ_gst_DeferredFreeRing.ul_Read, 0u);
    EXPECT_EQ(OBJ_gst_DeferredFreeRing.ul_Write, 0u);
}

TEST_F(DeferredFree, FullRingLeavesTheRecordToTheCaller) {
    std::vector<Obj> objs;
    // Reserving up front keeps the vector from reallocating, which would break the inner pst_Base
    // pointers.
    objs.reserve(512);
    for (uintptr_t i = 0; i < 512; ++i) objs.emplace_back(NewVisual(i));
    for (int i = 0; i < 511; ++i) OBJ_QueueVisualFree(&objs[i].go);
    EXPECT_EQ(OBJ_DeferredFreeCount(), 511u);
    // The ring holds 511 records at most. The 512th stays attached to its object, so the test has
    // to free it itself at the end.
    OBJ_QueueVisualFree(&objs[511].go);
    EXPECT_EQ(OBJ_DeferredFreeCount(), 511u);
    EXPECT_NE(objs[511].go.ul_IdentityFlags & OBJ_C_IdentityFlag_Visual, 0u);
    OBJ_tdst_Visual* kept = objs[511].base.pst_Visual;
    EXPECT_NE(kept, nullptr);
    OBJ_FlushDeferredFrees(1);
    EXPECT_EQ(Freed(), 511u);
    EXPECT_EQ(OBJ_DeferredFreeCount(), 0u);
    OBJ_FreeVisualRecord(kept);
}

TEST_F(DeferredFree, IndexesWrapAroundTheRing) {
    std::vector<Obj> objs;
    objs.reserve(600);
    for (uintptr_t i = 0; i < 600; ++i) objs.emplace_back(NewVisual(i));
    // Queue 500 at frame 0, free 300 of them... all share one stamp, so free
    // them all but leave the ring's read index high by queueing in two waves.
    display->ul_FrameCounter = 0;
    for (int i = 0; i < 500; ++i) OBJ_QueueVisualFree(&objs[i].go);
    display->ul_FrameCounter = 2;
    for (int i = 500; i < 510; ++i) OBJ_QueueVisualFree(&objs[i].go);  // stamp 6
    display->ul_FrameCounter = 4;
    OBJ_FlushDeferredFrees(0);  // frees the first 500, stops at the stamp-6 entries
    EXPECT_EQ(Freed(), 500u);
    EXPECT_EQ(OBJ_gst_DeferredFreeRing.ul_Read, 500u);
    // 90 more entries take the write index from 510 to 600, which wraps to 600 - 512 = 88, below
    // the read index of 500. The count is then 10 + 90 = 100.
    for (int i = 510; i < 600; ++i) OBJ_QueueVisualFree(&objs[i].go);  // stamp 8, wraps
    EXPECT_LT(OBJ_gst_DeferredFreeRing.ul_Write, OBJ_gst_DeferredFreeRing.ul_Read);
    EXPECT_EQ(OBJ_DeferredFreeCount(), 100u);
    display->ul_FrameCounter = 6;
    OBJ_FlushDeferredFrees(0);
    EXPECT_EQ(Freed(), 10u);
    EXPECT_EQ(OBJ_DeferredFreeCount(), 90u);
    display->ul_FrameCounter = 8;
    OBJ_FlushDeferredFrees(0);
    EXPECT_EQ(Freed(), 90u);
    EXPECT_EQ(OBJ_gst_DeferredFreeRing.ul_Read, 0u);
}

// Queueing needs both the flag and a record: a has only the flag, b only the record. Since b keeps
// its record, the test frees it.
TEST_F(DeferredFree, ObjectsWithoutAVisualAreLeftAlone) {
    Obj a(nullptr);
    OBJ_QueueVisualFree(&a.go);
    Obj b(NewVisual(3));
    b.go.ul_IdentityFlags = 0;
    OBJ_QueueVisualFree(&b.go);
    EXPECT_EQ(OBJ_DeferredFreeCount(), 0u);
    OBJ_FreeVisualRecord(b.base.pst_Visual);
}
