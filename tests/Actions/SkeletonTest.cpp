// Skeletons: bones found by their ids through the bone table, hidden and
// shown again, borrowed and returned.
#include "ActionsFixture.h"

namespace acttest {
namespace {

// Gives animated objects a bone table that is a member of the fixture and is shared by all objects
// made with WithTable. Entries set by a test therefore apply to each of them, and a later
// WithTable call wipes them.
class Skeleton : public ActionsTest {
protected:
    ANI_tdst_BoneTable table_{};
    OBJ_tdst_GameObject* WithTable(int bones) {
        OBJ_tdst_GameObject* o = Animated(nullptr, 0, bones);
        // 255 stands for no entry. The zeroes the table starts with would read as real ids.
        std::memset(table_.auc_Ids, 255, sizeof table_.auc_Ids);
        std::memset(table_.auc_Geometries, 255, sizeof table_.auc_Geometries);
        Data(o)->pst_CurrentBoneTable = &table_;
        return o;
    }
    // Takes the table out of each object before the base class cleans up, because the table
    // belongs to the fixture and not to the objects. Objects without animation data are passed
    // over.
    void TearDown() override {
        for (OBJ_tdst_GameObject* o : owned_) {
            if (ANI_tdst_Data* d = OBJ_pst_GetAnimData(o)) {
                d->pst_CurrentBoneTable = nullptr;
                d->pst_SavedGroup = nullptr;
            }
        }
        ActionsTest::TearDown();
    }
};

// The slot that holds an id is the bone's index: id 7 in slot 2 leads to the group's object 2. An
// unknown id gives a null object, or 255 as an index.
TEST_F(Skeleton, BonesAreFoundByTheirIds) {
    OBJ_tdst_GameObject* o = WithTable(4);
    table_.auc_Ids[2] = 7;
    EXPECT_EQ(ANI_GetBoneObject(o, 7), GRP_GetObjectByIndex(Data(o)->pst_Group, 2));
    EXPECT_EQ(ANI_GetBoneIndex(o, 7), 2);
    EXPECT_EQ(ANI_GetBoneObject(o, 3), nullptr);
    EXPECT_EQ(ANI_GetBoneIndex(o, 3), 255);
    Data(o)->pst_CurrentBoneTable = nullptr;  // no table: no bone
    EXPECT_EQ(ANI_GetBoneObject(o, 7), nullptr);
}

// Code 253 hides, 254 shows and 255 leaves the bone alone. The last argument tells how the bone is
// named: with 1 the number is an id, here 5, and with 0 it is an index, here 1. Both calls reach
// the same bone, and both hidden flags change together.
TEST_F(Skeleton, HideAndShowABone) {
    OBJ_tdst_GameObject* o = WithTable(2);
    table_.auc_Ids[1] = 5;
    OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(Data(o)->pst_Group, 1);
    ANI_SetBoneGeometry(o, 5, 253, 1);
    EXPECT_EQ(bone->ul_StatusFlags & (OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_HiddenAtLoad),
              uint32_t{OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_HiddenAtLoad});
    ANI_SetBoneGeometry(o, 1, 254, 0);
    EXPECT_EQ(bone->ul_StatusFlags & (OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_HiddenAtLoad), 0u);
    ANI_SetBoneGeometry(o, 1, 255, 0);  // none: nothing
    EXPECT_EQ(bone->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
}

// Object a borrows from b and then from c without returning b's skeleton in between. The saved
// group must stay a's own; if the second borrowing overwrote it with b's group, the return would
// give a the wrong skeleton.
TEST_F(Skeleton, BorrowingTwiceKeepsTheFirstSavedGroup) {
    OBJ_tdst_GameObject* a = WithTable(1);
    OBJ_tdst_GameObject* b = Animated(nullptr, 0, 2);
    OBJ_tdst_GameObject* c = Animated(nullptr, 0, 3);
    GRP_tdst_Group* own = Data(a)->pst_Group;
    ANI_BorrowSkeleton(a, b);
    EXPECT_EQ(Data(a)->pst_Group, Data(b)->pst_Group);
    EXPECT_EQ(Data(a)->pst_SavedGroup, own);
    OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(Data(b)->pst_Group, 0);
    // Borrowing also hangs the lender's first bone under the borrower, and returning puts it back
    // under its owner.
    EXPECT_EQ(OBJ_pst_GetLink(bone)->pst_Father, a);
    ANI_BorrowSkeleton(a, c);
    EXPECT_EQ(Data(a)->pst_SavedGroup, own);
    ANI_ReturnSkeleton(a, c);
    EXPECT_EQ(Data(a)->pst_Group, own);
    EXPECT_EQ(Data(a)->pst_SavedGroup, nullptr);
    EXPECT_EQ(OBJ_pst_GetLink(GRP_GetObjectByIndex(Data(c)->pst_Group, 0))->pst_Father, c);
}

// An entry names an owner and a matrix index, and relinking turns that into an address. Index
// 0xFFFFFFFF means the owner's main matrix, 1 its second additional one, and an index out of range
// gives 0.
TEST_F(Skeleton, AttachedMatrixEntriesAreRelinked) {
    OBJ_tdst_GameObject* owner = Animated(nullptr, 0, 1);
    OBJ_SetRecordFlags(owner, 2, 0);
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    owned_.push_back(o);
    OBJ_SetRecordFlags(o, 3, 1);
    auto* e = static_cast<OBJ_tdst_AttachedObject*>(o->pst_Base->pst_AddMatrix->p_Entries);
    // The 7 in each first field is a mark that is neither 0 nor a right address, so an entry left
    // untouched would show.
    e[0] = {7, owner, 0xFFFFFFFFu};
    e[1] = {7, owner, 1};
    e[2] = {7, owner, 5};  // past the owner's matrices
    ACT_RelinkAttachedMatrices(o);
    // The field holds an engine address, which has to be converted before it can be compared with
    // a pointer.
    EXPECT_EQ(plat::FromEngineAddress(e[0].ul_First), &owner->pst_Matrices[0]);
    EXPECT_EQ(plat::FromEngineAddress(e[1].ul_First),
              static_cast<MATH_tdst_Matrix*>(owner->pst_Base->pst_AddMatrix->p_Entries) + 1);
    EXPECT_EQ(e[2].ul_First, 0u);
}

}  // namespace
}  // namespace acttest
