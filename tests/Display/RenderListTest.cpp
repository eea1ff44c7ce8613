// Render lists: slots from the depth key's bits, newest first within a slot,
// far to near within a bucket, bucket 7 first, bounded pools.

#include <bit>

#include "Display/DisplayFixture.h"
#include "fixtures/TestKinds.h"

namespace displaytest {
namespace {

class RenderList : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        DSP_BeginFrame(display.get());
        RecordingDriver::Clear();
    }
    // Defers a mesh object at the given key into a bucket, as its render slot would.
    OBJ_tdst_GameObject* Defer(float depth, uint32_t bucket = 4) {
        OBJ_tdst_GameObject* o = Visual(GOBJ_C_Type_Geometry, {0, 0, depth});
        RLIST_SetActiveBucket(bucket);
        display->ul_DisplayFlags &= ~DSP_C_DisplayFlag_Deferred;
        RLIST_AddObjectWithDepth(display.get(), o, depth);
        return o;
    }
};

TEST(RenderListSlot, KeyBitsGiveTheSlot) {
    struct Case {
        float key;
        int32_t slot;
    } cases[] = {{0.0f, 0}, {-3.0f, 0}, {0.5f, 0x3F000000 >> 18}, {1.0f, 0x3F800000 >> 18}, {3.4e38f, 8159}};
    for (const Case& c : cases) EXPECT_EQ(RLIST_SlotOfKey(c.key), c.slot) << c.key;
    // Keys that share the top five mantissa bits share a slot.
    EXPECT_EQ(RLIST_SlotOfKey(0.5f), RLIST_SlotOfKey(0.50001f));
    EXPECT_LT(RLIST_SlotOfKey(0.5f), RLIST_SlotOfKey(0.6f));
}

TEST_F(RenderList, SameSlotIsDrawnNewestFirstAndSlotsFarToNear) {
    // Depths 2 and 1/0.50001 share a slot; depth 1 is nearer; depth 0 gives key 0.
    OBJ_tdst_GameObject* a = Defer(2.0f);
    OBJ_tdst_GameObject* b = Defer(1.0f / 0.50001f);
    OBJ_tdst_GameObject* near = Defer(1.0f);
    OBJ_tdst_GameObject* zero = Defer(0.0f);
    RLIST_FlushAll();
    EXPECT_EQ(Drawn(), (std::vector<OBJ_tdst_GameObject*>{zero, b, a, near}));
    for (const TestKind_Drawn& d : TestKind_DrawnObjects()) EXPECT_TRUE(d.b_FromFlush);
    // Each deferred object's matrix went to the world-matrix slot; the
    // lists are empty afterwards.
    EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{8, 8, 8, 8}));
    TestKind_DrawnObjects().clear();
    RLIST_FlushAll();
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(RenderList, BucketSevenIsDrawnBeforeBucketZero) {
    OBJ_tdst_GameObject* low = Defer(1.0f, 0);
    OBJ_tdst_GameObject* high = Defer(1.0f, 7);
    OBJ_tdst_GameObject* mid = Defer(1.0f, 4);
    EXPECT_EQ(RLIST_gast_Buckets[5].l_Lowest, RLIST_C_Slots);  // untouched buckets stay empty
    EXPECT_EQ(RLIST_gast_Buckets[5].l_Highest, 0);
    RLIST_FlushAll();
    EXPECT_EQ(Drawn(), (std::vector<OBJ_tdst_GameObject*>{high, mid, low}));
}

TEST_F(RenderList, TheFiveHundredThirteenthObjectIsRefused) {
    OBJ_tdst_GameObject* o = Visual(GOBJ_C_Type_Geometry);
    for (int i = 0; i < 512; ++i) ASSERT_NE(RLIST_InsertByDepth(1.0f + static_cast<float>(i)), nullptr) << i;
    EXPECT_EQ(RLIST_InsertByDepth(1.0f), nullptr);
    // The refused object is marked deferred anyway and is not drawn this frame.
    display->ul_DisplayFlags &= ~DSP_C_DisplayFlag_Deferred;
    RLIST_AddCurrentObject(display.get(), o);
    EXPECT_NE(display->ul_DisplayFlags & DSP_C_DisplayFlag_Deferred, 0u);
    RLIST_Reset();
    for (int i = 0; i < 512; ++i) {
        display->ul_DisplayFlags &= ~DSP_C_DisplayFlag_Deferred;
        RLIST_AddObjectWithDepth(display.get(), o, 1.0f + static_cast<float>(i));
    }
    RLIST_FlushAll();
    EXPECT_EQ(TestKind_DrawnObjects().size(), 512u);
}

TEST_F(RenderList, AnObjectDeferredTwiceWhileFlaggedIsFiledOnce) {
    OBJ_tdst_GameObject* o = Visual(GOBJ_C_Type_Geometry);
    display->ul_DisplayFlags &= ~DSP_C_DisplayFlag_Deferred;
    RLIST_AddObjectWithDepth(display.get(), o, 3.0f);
    RLIST_AddObjectWithDepth(display.get(), o, 5.0f);
    RLIST_FlushAll();
    EXPECT_EQ(Drawn(), (std::vector<OBJ_tdst_GameObject*>{o}));
}

TEST_F(RenderList, ForgottenObjectLeavesItsSlotNeighbours) {
    OBJ_tdst_GameObject* a = Defer(2.0f);
    OBJ_tdst_GameObject* b = Defer(2.0f);
    OBJ_tdst_GameObject* c = Defer(2.0f);
    RLIST_ForgetObject(nullptr, b);
    RLIST_FlushAll();
    EXPECT_EQ(Drawn(), (std::vector<OBJ_tdst_GameObject*>{c, a}));
}

TEST_F(RenderList, SuspendFlagRefusesInsertions) {
    RLIST_SetDeferFlag();
    EXPECT_EQ(RLIST_InsertByDepth(1.0f), nullptr);
    RLIST_ClearDeferFlag();
    EXPECT_NE(RLIST_InsertByDepth(1.0f), nullptr);
}

TEST_F(RenderList, FlushDrawsWithTheNodeFlagsAndRestoresTheDisplayState) {
    OBJ_tdst_GameObject* o = Visual(GOBJ_C_Type_Geometry);
    display->ul_CurrentDrawFlags = 0x1234;
    // The matrix-stack top is copied: the key is 1 / its z.
    MATH_tdst_Matrix at;
    MATH_SetIdentityMatrix(&at);
    at.T = {1, 2, 4};
    at.ul_Type = MATH_Ci_TypeTranslation;
    DSP_MatrixStack_Init(&display->st_MatrixStack, &at);
    display->ul_DisplayFlags = 0;
    RLIST_AddCurrentObject(display.get(), o);
    EXPECT_NE(RLIST_gpst_ActiveBucket->apst_Slots[RLIST_SlotOfKey(0.25f)], nullptr);
    display->ul_CurrentDrawFlags = 0x99;
    display->ul_DisplayFlags = 0x2;
    RLIST_FlushAll();
    EXPECT_EQ(RecordingDriver::Calls(), (Calls{{8, {Bits(1), Bits(2), Bits(4)}}}));
    EXPECT_EQ(display->ul_CurrentDrawFlags, 0x99u);
    EXPECT_EQ(display->ul_DisplayFlags, 0x2u);
    EXPECT_EQ(display->pst_CurrentGO, o);
    // The stack's base is the one it had before the flush.
    EXPECT_FLOAT_EQ(display->st_MatrixStack.ast_Matrix[0].T.z, 4.0f);
    EXPECT_EQ(display->st_MatrixStack.uw_Depth, 0);
}

}  // namespace
}  // namespace displaytest
