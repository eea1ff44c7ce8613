/*
 * Checks the angle helpers, the look-at limits, and the pose and look-at calls on a small skeleton
 * built by hand. The angle and limit tests are tables of cases that need no objects. The others
 * share a fixture that makes an animated owner at x 10 with an empty group. Bones join that group
 * in the order they are made, and bone i is expected in the owner's matrix slot i. So a test makes
 * its bones, and its slots where it reads poses, before it runs the call and looks at matrices,
 * flags or the look-at counter.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "fixtures/ScriptProbe.h"
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "fixtures/CallTrace.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJskeleton.h"
#include "gtest/gtest.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

// Gives a unit vector: yaw turns from +x toward +y, elevation lifts toward +z. Dir(90, 0) is about
// (0, 1, 0).
MATH_tdst_Vector Dir(float yaw_degrees, float elevation_degrees) {
    const float y = yaw_degrees * kDegree, e = elevation_degrees * kDegree;
    return {std::cos(e) * std::cos(y), std::cos(e) * std::sin(y), std::sin(e)};
}

// Both angles are signed. The horizontal one goes from a to b, so yaw 0 to 90 gives +90. The
// vertical one is a's elevation less b's, so level against 30 up gives -30. Past 90 degrees it is
// folded: 80 - (-30) = 110 becomes 180 - 110 = 70.
TEST(SkeletonAngles, HorizontalAndVerticalAnglesBetweenDirections) {
    struct Case {
        MATH_tdst_Vector a, b;
        float horizontal, vertical;  // degrees
    } cases[] = {
        {Dir(0, 0), Dir(90, 0), 90, 0},
        {Dir(0, 0), Dir(-90, 30), -90, -30},
        {Dir(170, 0), Dir(-170, 0), 20, 0},    // wrapped through pi
        {Dir(0, 80), Dir(0, 0), 0, 80},        // 80 degrees up against level
        {Dir(0, 80), Dir(0, -30), 0, 70},      // 110 degrees apart, folded back
        {Dir(0, -80), Dir(0, 30), 0, -70},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(OBJ_HorizontalAngle(nullptr, &c.a, &c.b), c.horizontal * kDegree, 1e-4f);
        EXPECT_NEAR(OBJ_VerticalAngle(nullptr, &c.a, &c.b), c.vertical * kDegree, 1e-4f);
    }
}

// The free flag opens both yaw ranges to pi but keeps the type's pitch offset. Otherwise pitch
// runs from 45 degrees below the offset to 25 above it: type 1, with offset 0.5236, gets about
// -0.262 to 0.960.
TEST(SkeletonAngles, LookAtLimitsByType) {
    struct Case {
        int type;
        int free;
        float head_yaw, neck_yaw, offset;
    } cases[] = {
        {0, 0, 2.0943952f, 1.0471976f, 0.0f},  // 120 and 60 degrees
        {1, 0, 1.5707964f, 0.7853982f, 0.5235988f},
        {2, 0, 1.5707964f, 0.7853982f, 0.6108653f},
        {3, 0, 1.5707964f, 0.7853982f, 0.37088245f},
        {5, 0, 1.5707964f, 0.7853982f, 0.0f},
        {1, 1, 3.14159265f, 3.14159265f, 0.5235988f},
    };
    for (const auto& c : cases) {
        const ANI_tdst_LookAtLimits l = ANI_LookAtLimits(c.type, c.free);
        EXPECT_FLOAT_EQ(l.f_HeadYawMax, c.head_yaw) << c.type;
        EXPECT_FLOAT_EQ(l.f_HeadYawMin, -c.head_yaw) << c.type;
        EXPECT_FLOAT_EQ(l.f_NeckYawMax, c.neck_yaw) << c.type;
        EXPECT_FLOAT_EQ(l.f_PitchOffset, c.offset) << c.type;
        if (!c.free) {
            EXPECT_FLOAT_EQ(l.f_PitchMin, c.offset - 0.7853982f) << c.type;
            EXPECT_FLOAT_EQ(l.f_PitchMax, c.offset + 0.43633232f) << c.type;
        }
    }
}

// An animated owner at (10, 0, 0) with a skeleton of bones, and attached
// matrices for `slots` of them.
class Skeleton : public testing::Test {
protected:
    void SetUp() override {
        owner = OBJ_GameObject_Create(OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_BaseObject |
                                      OBJ_C_IdentityFlag_AdditionalMatrix);
        const MATH_tdst_Vector at = {10, 0, 0};
        OBJ_SetPosition(owner, &at);
        data = OBJ_pst_GetAnimData(owner);
        group = GRP_CreateGroup();
        data->pst_Group = group;
        TestTrace_Enable(true);
    }
    // The action kit is a local of the test body and is gone by now, and the group is freed here,
    // so both pointers are cleared before the owner is removed.
    void TearDown() override {
        TestTrace_Enable(false);
        data->pst_Group = nullptr;
        data->pst_ActionKit = nullptr;
        for (uint32_t i = 0; i < count; ++i) OBJ_GameObject_Remove(bones[i], 0);
        GRP_Free(group);
        OBJ_GameObject_Remove(owner, 0);
    }
    // A bone under a father (the owner or an earlier bone), placed locally.
    OBJ_tdst_GameObject* Bone(OBJ_tdst_GameObject* father, MATH_tdst_Vector local) {
        // The hierarchy flag goes only to bones with a father, because the branch below writes
        // through the link.
        OBJ_tdst_GameObject* b = OBJ_GameObject_Create(OBJ_C_IdentityFlag_Bone | OBJ_C_IdentityFlag_BaseObject |
                                                       (father ? uint32_t{OBJ_C_IdentityFlag_Hierarchy} : 0u));
        if (father) {
            OBJ_tdst_HierarchyLink* link = b->pst_Base->pst_Hierarchy;
            link->pst_Father = link->pst_FatherInit = father;
            link->st_LocalMatrix.T = local;
            link->st_LocalMatrix.ul_Type = MATH_Ci_TypeTranslation;
        } else {
            // Without a father the given place is a world position, not an offset.
            OBJ_SetPosition(b, &local);
        }
        // The array has room for eight bones, which is the most a test may make.
        bones[count++] = b;
        GRP_AddObject(group, b);
        return b;
    }
    // Relies on the additional matrix flag that SetUp gives the owner.
    MATH_tdst_Matrix* Slots(uint32_t n) {
        OBJ_SetRecordFlags(owner, n, 0);
        return static_cast<MATH_tdst_Matrix*>(owner->pst_Base->pst_AddMatrix->p_Entries);
    }

    OBJ_tdst_GameObject* owner = nullptr;
    ANI_tdst_Data* data = nullptr;
    OBJ_tdst_GameObject* bones[8] = {};
    uint32_t count = 0;
    GRP_tdst_Group* group = nullptr;
};

TEST_F(Skeleton, EachBoneIsStoredRelativeToItsOwnerAndPlacedFromIt) {
    OBJ_tdst_GameObject* a = Bone(owner, {0, 1, 0});
    OBJ_tdst_GameObject* b = Bone(a, {0, 0, 2});
    Bone(nullptr, {13, 0, 0});  // no link
    OBJ_tdst_GameObject* frozen = Bone(owner, {5, 5, 5});
    frozen->ul_StatusFlags |= ANI_C_BoneStatus_Frozen;
    MATH_tdst_Matrix* slot = Slots(4);

    // Expected slots: a at (0, 1, 0), b at a's place plus its own, (0, 1, 2), and the loose bone
    // at 13 - 10 = 3 on x.
    ANI_UpdateSkeletonPose(owner);
    EXPECT_FLOAT_EQ(slot[0].T.y, 1.0f);  // under the owner: its local matrix
    EXPECT_FLOAT_EQ(slot[1].T.y, 1.0f);  // under a bone: through the bone's slot
    EXPECT_FLOAT_EQ(slot[1].T.z, 2.0f);
    EXPECT_FLOAT_EQ(slot[2].T.x, 3.0f);  // no link: its global matrix in the owner's space
    EXPECT_FLOAT_EQ(OBJ_GetGlobalPosRef(b)->x, 10.0f);
    EXPECT_FLOAT_EQ(OBJ_GetGlobalPosRef(b)->z, 2.0f);
    // Placed, it would stand at x 10 + 5 = 15.
    EXPECT_FLOAT_EQ(OBJ_GetGlobalPosRef(frozen)->x, 0.0f);  // not placed
    EXPECT_EQ(data->uw_Flags & ANI_C_Flag_PoseComputed, ANI_C_Flag_PoseComputed);
}

// Five bones stand at y 0 to 4 but only two slots exist, so bones[4] must not reach y 4.
TEST_F(Skeleton, APoseWritesNoMoreBoneMatricesThanTheOwnerHolds) {
    for (int i = 0; i < 5; ++i) Bone(owner, {0, static_cast<float>(i), 0});
    MATH_tdst_Matrix* slot = Slots(2);
    ANI_UpdateSkeletonPose(owner);
    EXPECT_FLOAT_EQ(slot[1].T.y, 1.0f);
    // Bones past the slots are not placed either.
    EXPECT_FLOAT_EQ(OBJ_GetGlobalPosRef(bones[4])->y, 0.0f);
}

TEST_F(Skeleton, TheSkipByteHoldsBackTheBoneModifiersAndEventThreeOnce) {
    Bone(owner, {0, 1, 0});
    Slots(1);
    // A script on the owner shows the event.
    OBJ_ChangeIdentityFlags(owner, owner->ul_IdentityFlags | OBJ_C_IdentityFlag_ExtendedObject, 0xFFFFFFFFu);
    scripttest::AttachProbe(owner);
    scripttest::ClearProbes();
    // The bit works for one update: the first call finds it, raises no event and clears it, and
    // the second raises event 3.
    data->ul_Flags2 |= ANI_C_Flags2_BoneModifiersDone;
    ANI_UpdateSkeletonPose(owner);
    EXPECT_TRUE(scripttest::Events().empty());
    EXPECT_EQ(data->ul_Flags2 & ANI_C_Flags2_BoneModifiersDone, 0u);
    ANI_UpdateSkeletonPose(owner);
    EXPECT_EQ(scripttest::Events(), (scripttest::EventLog{{owner, 3}}));
    scripttest::DetachProbe(owner);
}

TEST_F(Skeleton, WithoutTheLookAtBitTheLookAtRunsFiveMoreCallsThenRests) {
    OBJ_tdst_GameObject* head = Bone(nullptr, {10, 0, 2});
    Bone(nullptr, {10, 0, 1.5f});
    // Action 0 of the kit plays; its first item's script flag 0x4 allows the look-at.
    ACT_tdst_ActionItem item{};
    // The kit reaches the item through pointers, so changing the item's script flags later takes
    // effect at the next look-at call.
    ACT_tdst_Action action{1, 0, 0, &item};
    ACT_tdst_Action* slots[1] = {&action};
    ACT_tdst_ActionKit kit{1, 0, nullptr, slots};
    data->pst_ActionKit = &kit;
    data->uw_CurrentAction = 0;
    const MATH_tdst_Vector target = {20, 10, 2};

    item.uc_ScriptFlags = 0x4;
    // The target is level with the head and 45 degrees to its side, (10, 10, 0) away, so following
    // it must change the matrix.
    const MATH_tdst_Matrix before = head->pst_Matrices[0];
    ANI_LookAtTarget(owner, &target, 0.5f, 0, 0, 0, 0, 0);
    EXPECT_EQ(data->uc_LookAtCounter, 0);
    // Turned toward the target.
    EXPECT_NE(std::memcmp(&before, &head->pst_Matrices[0], sizeof before), 0);

    item.uc_ScriptFlags = 0;
    // The counter goes 1, 2, 3, 4, 5, 6 and then stays at 6, which the seventh call shows.
    for (int call = 1; call <= 7; ++call) {
        ANI_LookAtTarget(owner, &target, 0.5f, 0, 0, 0, 0, 0);
        EXPECT_EQ(data->uc_LookAtCounter, call <= 6 ? call : 6) << call;
    }
    // Resting: the bones are left as the animation puts them.
    MATH_RotateMatrixGlobalZ(&head->pst_Matrices[0], 0.7f);
    // Taken after the turn by hand, so any write by the resting look-at would show as a
    // difference.
    const MATH_tdst_Matrix animated = head->pst_Matrices[0];
    ANI_LookAtTarget(owner, &target, 0.5f, 0, 0, 0, 0, 0);
    EXPECT_EQ(std::memcmp(&animated, &head->pst_Matrices[0], sizeof animated), 0);
    // The look-at bit again: following at once.
    item.uc_ScriptFlags = 0x4;
    ANI_LookAtTarget(owner, &target, 0.5f, 0, 0, 0, 0, 0);
    EXPECT_EQ(data->uc_LookAtCounter, 0);
    EXPECT_NE(std::memcmp(&animated, &head->pst_Matrices[0], sizeof animated), 0);
}

}  // namespace
