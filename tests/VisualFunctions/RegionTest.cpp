// Regions and visibility: registration and its limit, the per-frame
// assignment with overlapping and full regions, unregistering, removal of a
// member, group flag functions and the marking from a camera.

#include <memory>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_region.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "VisualFixture.h"

namespace vistest {
namespace {

// These tests cover the region registry, a set of global tables holding the regions, their members
// and member counts, while each object can be asked for its region slot and member slot. A region
// must be registered before AI_RegionAssign can place objects in it; removal then closes gaps by
// moving the last entry, so slots may change. The fixture clears the registry before and after
// each test because it outlives them. The last tests use the same visibility bit through groups
// and through a camera view.
constexpr uint32_t kVisible = 0x20000;
// Half the square root of two: a normal with two components of this size has length 1 and leans 45
// degrees.
constexpr float kR = 0.70710677f;

class Regions : public VisualTest {
protected:
    // Starting from an empty registry lets the tests expect exact indexes, the first region being
    // 0.
    void SetUp() override {
        VisualTest::SetUp();
        AI_RegionRegistryClear();
    }
    // The registry is emptied while the objects it points to still exist. The world's view is
    // restored only if Camera replaced it, since otherwise the saved values were never filled;
    // left in place, it would point into a destroyed fixture.
    void TearDown() override {
        AI_RegionRegistryClear();
        if (world->pst_View == &view_) {
            world->pst_View = saved_view_;
            world->ul_NbViews = saved_count_;
        }
        VisualTest::TearDown();
    }
    // An object with a box of half size h around its position.
    OBJ_tdst_GameObject* Boxed(MATH_tdst_Vector p, float h = 1.0f) {
        OBJ_tdst_GameObject* o = Make(kBase | kExt, p);
        if (!o->pst_BV) o->pst_BV = OBJ_BV_Alloc(o->ul_IdentityFlags);
        // Minimum corner first, then maximum, both relative to the object's position, so moving
        // the object moves its box.
        const float box[6] = {-h, -h, -h, h, h, h};
        std::memcpy(o->pst_BV, box, sizeof box);
        return o;
    }
    // The object is both the target of the call and its argument. The result is the new region's
    // index, or -1 when none was registered.
    int32_t Register(OBJ_tdst_GameObject* o) {
        Object(o);
        Call(o, 15350);
        return PopInt();
    }
    OBJ_tdst_GameObject* Grouped(const std::vector<OBJ_tdst_GameObject*>& members) {
        OBJ_tdst_GameObject* owner = Make(kBase | kExt);
        GRP_tdst_Group* g = GRP_CreateGroup();
        for (OBJ_tdst_GameObject* m : members) GRP_AddObject(g, m);
        GRP_SetObjectGroup(owner, g);
        // The group flag is set by hand here, after the group has been attached to its owner.
        owner->ul_IdentityFlags |= OBJ_C_IdentityFlag_Group;
        return owner;
    }
    // View 0 of the world: a camera at the origin looking along -y (the
    // camera turns the object's y round) with a right-angled view.
    void Camera() {
        saved_view_ = world->pst_View;
        saved_count_ = world->ul_NbViews;
        view_ = {};
        MATH_SetIdentityMatrix(&view_.st_CameraMatrix);
        display_ = std::make_unique<DisplayRecord>();
        DisplayCamera& c = display_->st_Camera;
        c.ul_Flags = DSP_C_CameraFlag_Perspective;
        // The normals form two mirrored pairs, each leaning 45 degrees, so opposite planes meet at
        // a right angle.
        c.ast_Planes[0] = {0, kR, kR};
        c.ast_Planes[1] = {0, -kR, kR};
        c.ast_Planes[2] = {-kR, 0, kR};
        c.ast_Planes[3] = {kR, 0, kR};
        view_.pst_Display = display_.get();
        world->pst_View = &view_;
        // With a single view, index 0 is the only valid one; the marking test relies on index 1
        // being missing.
        world->ul_NbViews = 1;
    }

    WOR_tdst_View view_{};
    std::unique_ptr<DisplayRecord> display_;
    WOR_tdst_View* saved_view_ = nullptr;
    uint32_t saved_count_ = 0;
};

TEST_F(Regions, RegistrationStopsAtFiftyRegions) {
    std::vector<OBJ_tdst_GameObject*> regions;
    // Each index equals the number of regions registered before it, so the last success is the
    // maximum less one.
    for (int32_t i = 0; i < AI_C_MaxRegions; ++i) {
        regions.push_back(Boxed({0, 0, 0}));
        EXPECT_EQ(Register(regions.back()), i);
    }
    EXPECT_EQ(Register(Boxed({0, 0, 0})), -1);
    EXPECT_EQ(AI_gi_NbRegions, AI_C_MaxRegions);
    // A null argument registers nothing.
    AI_RegionRegistryClear();
    Object(nullptr);
    // The target is a live object, yet the result is -1: the argument decides what is registered,
    // not the target.
    Call(regions[0], 15350);
    EXPECT_EQ(PopInt(), -1);
    EXPECT_EQ(AI_gi_NbRegions, 0);
    EXPECT_EQ(AI_EvalFunc_OBJRegister_C(regions[0], 0), -1);
}

TEST_F(Regions, AssignmentJoinsTheFirstRegionAndKeepsItsSlot) {
    // Along x this region spans -5 to 5 and the next one -3 to 7. An object at 1 lies in both and
    // takes the lower index; one at 6 lies beyond the first.
    OBJ_tdst_GameObject* first = Boxed({0, 0, 0}, 5.0f);
    OBJ_tdst_GameObject* second = Boxed({2, 0, 0}, 5.0f);  // overlaps the first
    ASSERT_EQ(Register(first), 0);
    ASSERT_EQ(Register(second), 1);
    OBJ_tdst_GameObject* a = Boxed({1, 0, 0});
    OBJ_tdst_GameObject* b = Boxed({6, 0, 0});  // only in the second
    // The mark is set before joining to show that entering a region clears it, and set again below
    // to show that a repeated assignment to the same region does not.
    a->ul_StatusFlags |= kVisible;
    AI_RegionAssign(a);
    AI_RegionAssign(b);
    EXPECT_EQ(AI_RegionSlotOf(a), 0);
    EXPECT_EQ(AI_RegionSlotOf(b), 1);
    EXPECT_EQ(a->ul_StatusFlags & kVisible, 0u);  // joining clears the mark
    a->ul_StatusFlags |= kVisible;
    AI_RegionAssign(a);  // stays: slot and mark kept
    EXPECT_EQ(AI_MemberSlotOf(a), 0);
    EXPECT_EQ(a->ul_StatusFlags & kVisible, kVisible);
    // Out of every region: both slots none, the region's count shrinks.
    const MATH_tdst_Vector far{50, 0, 0};
    OBJ_SetPosition(a, &far);
    AI_RegionAssign(a);
    EXPECT_EQ(AI_RegionSlotOf(a), AI_C_NoRegion);
    EXPECT_EQ(AI_MemberSlotOf(a), AI_C_NoRegion);
    EXPECT_EQ(AI_gai_RegionMemberCount[0], 0);
    // No region search: out of its region even when inside it.
    b->ul_StatusFlags |= 0x10000000;
    AI_RegionAssign(b);
    EXPECT_EQ(AI_RegionSlotOf(b), AI_C_NoRegion);
    EXPECT_EQ(AI_gai_RegionMemberCount[1], 0);
}

TEST_F(Regions, AFullRegionLeavesTheObjectOutside) {
    OBJ_tdst_GameObject* region = Boxed({0, 0, 0}, 5.0f);
    Register(region);
    // Every object sits at the region's centre, so capacity alone can keep the late one out.
    for (int32_t i = 0; i < AI_C_MaxRegionMembers; ++i) AI_RegionAssign(Boxed({0, 0, 0}));
    EXPECT_EQ(AI_gai_RegionMemberCount[0], AI_C_MaxRegionMembers);
    OBJ_tdst_GameObject* late = Boxed({0, 0, 0});
    AI_RegionAssign(late);
    EXPECT_EQ(AI_RegionSlotOf(late), AI_C_NoRegion);
    EXPECT_EQ(AI_gai_RegionMemberCount[0], AI_C_MaxRegionMembers);
}

TEST_F(Regions, LeavingAndUnregisteringKeepTheTableConsistent) {
    OBJ_tdst_GameObject* r0 = Boxed({0, 0, 0}, 5.0f);
    OBJ_tdst_GameObject* r1 = Boxed({100, 0, 0}, 5.0f);
    Register(r0);
    Register(r1);
    OBJ_tdst_GameObject* m[3] = {Boxed({0, 0, 0}), Boxed({1, 0, 0}), Boxed({100, 0, 0})};
    // The order of assignment fixes the member slots: the first two objects get slots 0 and 1 in
    // region 0, the third gets slot 0 in region 1.
    for (OBJ_tdst_GameObject* o : m) AI_RegionAssign(o);
    // A removed member's place goes to the region's last member.
    AI_ObjectRegistryRemove(m[0]);
    EXPECT_EQ(AI_gai_RegionMemberCount[0], 1);
    EXPECT_EQ(AI_gapst_RegionMembers[0][0], m[1]);
    // The moved member's own slot must follow it from 1 to 0, or a later removal would act on the
    // wrong table place.
    EXPECT_EQ(AI_MemberSlotOf(m[1]), 0);
    EXPECT_EQ(AI_RegionSlotOf(m[0]), AI_C_NoRegion);

    // Unregistering region 0: the last region moves into its place.
    m[1]->ul_StatusFlags |= kVisible;
    // Region 1 becomes region 0, so the member it brings along must have its region slot rewritten
    // from 1 to 0, and the member counts move with it. The old region's remaining member loses
    // both its slot and its visibility mark.
    Call(r0, 15354);
    EXPECT_EQ(AI_gi_NbRegions, 1);
    EXPECT_EQ(AI_gapst_Regions[0], r1);
    EXPECT_EQ(AI_gapst_Regions[1], nullptr);
    EXPECT_EQ(AI_RegionSlotOf(m[1]), AI_C_NoRegion);
    EXPECT_EQ(m[1]->ul_StatusFlags & kVisible, 0u);
    EXPECT_EQ(AI_RegionSlotOf(m[2]), 0);
    EXPECT_EQ(AI_gai_RegionMemberCount[0], 1);
    EXPECT_EQ(AI_gai_RegionMemberCount[1], 0);
    // Unregistering the last one empties its place; a non-region does nothing.
    Call(r1, 15354);
    EXPECT_EQ(AI_gi_NbRegions, 0);
    EXPECT_EQ(AI_gapst_Regions[0], nullptr);
    EXPECT_EQ(AI_RegionSlotOf(m[2]), AI_C_NoRegion);
    Call(r1, 15354);
    EXPECT_EQ(AI_gi_NbRegions, 0);
}

TEST_F(Regions, ARemovedRegionLeavesTheTable) {
    OBJ_tdst_GameObject* r0 = Boxed({0, 0, 0}, 5.0f);
    OBJ_tdst_GameObject* r1 = Boxed({100, 0, 0}, 5.0f);
    Register(r0);
    Register(r1);
    OBJ_tdst_GameObject* member = Boxed({0, 0, 0});
    AI_RegionAssign(member);
    ASSERT_EQ(AI_RegionSlotOf(member), 0);
    // Removing the object from the registries has the same effect on the table as unregistering it
    // as a region, including the release of its members.
    AI_ObjectRegistryRemove(r0);
    EXPECT_EQ(AI_gi_NbRegions, 1);
    EXPECT_EQ(AI_gapst_Regions[0], r1);
    EXPECT_EQ(AI_RegionSlotOf(member), AI_C_NoRegion);
    // The member still stands where the removed region was, but the one left spans 95 to 105 along
    // x, so no region takes it.
    AI_RegionAssign(member);  // reads only live regions
    EXPECT_EQ(AI_RegionSlotOf(member), AI_C_NoRegion);
}

TEST_F(Regions, GroupFlagFunctionsReachMembersAndRegions) {
    OBJ_tdst_GameObject* g1 = Boxed({0, 0, 0});
    OBJ_tdst_GameObject* g2 = Boxed({0, 0, 0});
    OBJ_tdst_GameObject* owner = Grouped({g1, g2});
    OBJ_tdst_GameObject* region = Boxed({100, 0, 0}, 5.0f);
    Register(region);
    OBJ_tdst_GameObject* inside = Boxed({100, 0, 0});
    AI_RegionAssign(inside);
    struct Case {
        int32_t region;
        bool region_member_marked;
    };
    // Only index 0 names a registered region. -1, 0xFFFF and the unused index 1 reach no region
    // member, but the group's own members are marked in every case.
    for (const Case& c : {Case{-1, false}, Case{0xFFFF, false}, Case{1, false}, Case{0, true}}) {
        // Marks are cleared before each row so that one left by an earlier row cannot pass for a
        // new one.
        for (OBJ_tdst_GameObject* o : {g1, g2, inside}) o->ul_StatusFlags &= ~kVisible;
        Int(c.region), Int(1);
        Call(owner, 15302);
        EXPECT_EQ(g1->ul_StatusFlags & kVisible, kVisible) << c.region;
        EXPECT_EQ(g2->ul_StatusFlags & kVisible, kVisible) << c.region;
        EXPECT_EQ((inside->ul_StatusFlags & kVisible) != 0, c.region_member_marked) << c.region;
    }
    // This function sets a different bit, 0x10000, and reaches the group only: the region's member
    // stays without it.
    Call(owner, 15353);
    EXPECT_EQ(g1->ul_StatusFlags & 0x10000, 0x10000u);
    EXPECT_EQ(inside->ul_StatusFlags & 0x10000, 0u);
    // Without a group nothing happens.
    Int(0), Int(1);
    Call(inside, 15302);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

TEST_F(Regions, VisibilityMarkingWithAndWithoutBlockers) {
    Camera();
    OBJ_tdst_GameObject* ahead = Boxed({0, -10, 0});
    OBJ_tdst_GameObject* behind = Boxed({0, 10, 0});
    OBJ_tdst_GameObject* owner = Grouped({ahead, behind});
    OBJ_tdst_GameObject* seen_blocker = Boxed({0, -20, 0});   // inside the view: no blocker
    OBJ_tdst_GameObject* side_blocker = Boxed({20, -1, 0});   // outside, far beside the sight
    const uint32_t none[1] = {0};
    // Blocker lists hold 32-bit engine addresses, not native pointers, and end with a 0.
    const uint32_t seen[2] = {plat::ToEngineAddress(seen_blocker), 0};
    const uint32_t side[2] = {plat::ToEngineAddress(side_blocker), 0};
    struct Case {
        const char* what;
        const uint32_t* blockers;
        bool marked;
    };
    for (const Case& c : {Case{"no blocker", none, true}, Case{"blocker in view", seen, true},
                          Case{"blocker beside the sight", side, false}}) {
        ahead->ul_StatusFlags &= ~kVisible;
        behind->ul_StatusFlags &= ~kVisible;
        AI_EvalFunc_OBJChildrenVisible_C(owner, c.blockers, 2, 0, -1);
        EXPECT_EQ((ahead->ul_StatusFlags & kVisible) != 0, c.marked) << c.what;
        // The object behind the camera is expected to match the one ahead in every row: the
        // outcome applies to the group as a whole, not to each member's own place in the view.
        EXPECT_EQ((behind->ul_StatusFlags & kVisible) != 0, c.marked) << c.what;
    }
    // Through the table: an empty list, and a view the world lacks.
    ahead->ul_StatusFlags &= ~kVisible;
    Int(0), Int(0), Int(-1);
    Call(owner, 15352);
    EXPECT_NE(ahead->ul_StatusFlags & kVisible, 0u);
    ahead->ul_StatusFlags &= ~kVisible;
    // The second argument is the view index. View 1 does not exist here, so nothing is marked,
    // though all three arguments are still taken.
    Int(0), Int(1), Int(-1);
    Call(owner, 15352);
    EXPECT_EQ(ahead->ul_StatusFlags & kVisible, 0u);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

}  // namespace
}  // namespace vistest
